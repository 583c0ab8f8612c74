// exe-stamp FILE: writes the digest of an executable's read-only loaded bytes into its stamp
// object, as the last step of linking it.
#include "platform/exe_image.h"

#include <cstdio>
#include <fstream>
#include <vector>

// Reads the whole executable, finds the stamp in it and computes the digest, and only then opens
// the file for writing, so one that fails a check is left as it was. State and digest are
// overwritten in place. The exit status is 2 for wrong usage and 1 for a failed read, check or
// write.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: exe-stamp EXECUTABLE\n");
        return 2;
    }
    const char* path = argv[1];
    std::vector<std::uint8_t> bytes;
    {
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
        bytes.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
        in.seekg(0);
        if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) bytes.clear();
    }
    std::size_t at = 0;
    merk::TImageDigest digest;
    std::string problem;
    if (bytes.empty()) problem = "cannot read the file";
    if (!problem.empty() || !merk::FindStamp(bytes, at, problem) ||
        !merk::DigestLoadedImage(bytes, at, digest, problem)) {
        std::fprintf(stderr, "exe-stamp: %s: %s\n", path, problem.c_str());
        return 1;
    }
    std::uint8_t state[4] = {merk::kStampStamped, 0, 0, 0};
    // Opening for input and output keeps the existing contents; output alone would empty the file.
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(at + merk::kStampStateOffset));
    out.write(reinterpret_cast<const char*>(state), sizeof state);
    out.seekp(static_cast<std::streamoff>(at + merk::kStampDigestOffset));
    out.write(reinterpret_cast<const char*>(digest.data()), digest.size());
    // Closed before the test, so an error while flushing counts too.
    out.close();
    if (!out) {
        std::fprintf(stderr, "exe-stamp: %s: cannot write the stamp\n", path);
        return 1;
    }
    return 0;
}
