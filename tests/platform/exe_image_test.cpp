// The executable's integrity stamp over a small hand-made ELF file: what the digest covers,
// damaged headers, finding the stamp, and the check of a file.
#include "platform/exe_image.h"
#include "platform/little_endian.h"

#include "temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace merk {
namespace {

namespace fs = std::filesystem;
using TFile = std::vector<std::uint8_t>;

// Builds a tiny 64-bit ELF file in memory, damages it in known ways, and checks how the digest,
// the stamp search and the whole-file check respond. MakeElf lays the file out through the Put
// helpers, DigestOf hashes it, and the ExeCheck fixture writes it to a temporary directory with a
// matching stamp built by StampOf. The stamp is handed to the check as separate bytes, so the file
// on disk need not carry a finished one. Tests start from a fresh or copied image so that one
// damage does not leak into the next. The last test uses the running test program itself.
void Put(TFile& f, std::size_t at, std::uint64_t v, int width) {
    PutLE(&f[at], v, width);
}

// Layout: header; six program headers (read-only segment over the headers and constants,
// code, a note that is no segment, data with the stamp, and in the data the range sealed
// after relocation and the dynamic table); section names; section headers.
constexpr std::size_t kPhoff = 0x40;
// The six program headers end at 0x40 + 6 * 56 = 0x190, so constants at 0x1A0 stay clear of them
// and still lie in the first segment, which runs up to kCode.
constexpr std::size_t kConstants = 0x1A0;
constexpr std::size_t kCode = 0x200;
constexpr std::size_t kData = 0x300;
// 0x20 bytes of constants and 0x10 of dynamic table end at 0x330, 0x10 bytes short of the stamp.
// The stamp must stay outside this range, because sealed memory is not writable once relocation is
// done.
constexpr std::size_t kSealedEnd = kData + 0x30; // relocated constants, then the dynamic table
constexpr std::size_t kStampAt = 0x340;
// The data segment ends at 0x300 + 0x100 = 0x400, so the names and the section headers from here
// on belong to no loaded segment.
constexpr std::size_t kNames = 0x400;
constexpr std::size_t kShoff = 0x440;
constexpr std::size_t kFileSize = kShoff + 4 * 64;

// Fills one 56-byte entry. The address is the file offset plus 0x400000, and the sizes in file and
// in memory are equal, so no segment has a zero-filled tail. Physical address and alignment stay
// zero.
void PutPhdr(TFile& f, int i, std::uint32_t type, std::uint32_t flags, std::uint64_t offset,
             std::uint64_t size) {
    const std::size_t ph = kPhoff + static_cast<std::size_t>(i) * 56;
    Put(f, ph, type, 4);
    Put(f, ph + 4, flags, 4);
    Put(f, ph + 8, offset, 8);
    Put(f, ph + 16, 0x400000 + offset, 8);
    Put(f, ph + 32, size, 8);
    Put(f, ph + 40, size, 8);
}

// Sets just the name, offset and size of a 64-byte section header. The name is an offset into the
// section names, not text. The type and the remaining fields stay zero.
void PutShdr(TFile& f, int i, std::uint32_t name, std::uint64_t offset, std::uint64_t size) {
    const std::size_t sh = kShoff + static_cast<std::size_t>(i) * 64;
    Put(f, sh, name, 4);
    Put(f, sh + 0x18, offset, 8);
    Put(f, sh + 0x20, size, 8);
}

// Returns a new image on each call, so callers may damage it freely. The bytes not written here
// are zero, including section header 0, which ELF reserves as the null section.
TFile MakeElf() {
    TFile f(kFileSize, 0);
    const std::uint8_t ident[] = {0x7F, 'E', 'L', 'F', 2, 1, 1};
    std::memcpy(f.data(), ident, sizeof ident);
    Put(f, 0x10, 3, 2);  // a position-independent executable
    Put(f, 0x12, 62, 2); // x86-64
    // The header fields that follow give the place of both tables, then the header size, and the
    // entry size and count of each table. They must agree with kPhoff, kShoff and the numbers of
    // PutPhdr and PutShdr calls below.
    Put(f, 0x20, kPhoff, 8);
    Put(f, 0x28, kShoff, 8);
    Put(f, 0x34, 64, 2);
    Put(f, 0x36, 56, 2);
    Put(f, 0x38, 6, 2);
    Put(f, 0x3A, 64, 2);
    Put(f, 0x3C, 4, 2);
    // Index of the section that holds the names; it must match the PutShdr call for kNames.
    Put(f, 0x3E, 2, 2);
    // Flags are 4 for read, 2 for write and 1 for execute: 4 here is read-only, 5 is code and 6 is
    // writable data. Type 1 marks a segment that is loaded.
    PutPhdr(f, 0, 1, 4, 0, kCode);
    PutPhdr(f, 1, 1, 5, kCode, 0x100);
    PutPhdr(f, 2, 4, 4, kConstants, 0x20);
    PutPhdr(f, 3, 1, 6, kData, 0x100);
    // The range sealed after relocation. It overlaps the writable data segment, so the data's
    // flags alone cannot tell whether a place in it stays writable.
    PutPhdr(f, 4, 0x6474E552, 4, kData, 0x20);
    PutPhdr(f, 5, 2, 6, kData + 0x20, 0x10);
    // Non-zero filler, so that these bytes differ from untouched parts of the image.
    for (std::size_t i = kData; i < kSealedEnd; ++i)
        f[i] = static_cast<std::uint8_t>(i * 3);
    std::memcpy(f.data() + kConstants, "Created File: ", 14);
    for (std::size_t i = kCode; i < kData; ++i)
        f[i] = static_cast<std::uint8_t>(i * 7);
    std::memcpy(f.data() + kStampAt, kStampMarker.data(), kStampMarker.size());
    // The names start at offsets 1, 13 and 23: the leading zero takes offset 0, and ".merk_stamp"
    // with its zero takes 1 to 12. Renaming a section shifts the offsets passed to PutShdr below.
    const char names[] = "\0.merk_stamp\0.shstrtab\0.text";
    std::memcpy(f.data() + kNames, names, sizeof names);
    PutShdr(f, 1, 1, kStampAt, kStampSize);
    PutShdr(f, 2, 13, kNames, sizeof names);
    PutShdr(f, 3, 23, kCode, 0x100);
    return f;
}

// For images that must be accepted. A refusal is recorded as a test failure, but the function
// still returns whatever is in d.
TImageDigest DigestOf(const TFile& f) {
    TImageDigest d{};
    std::string problem;
    EXPECT_TRUE(DigestLoadedImage(f, kStampAt, d, problem)) << problem;
    return d;
}

TEST(ExeImage, DigestCoversEveryLoadedByteButTheStampAndNothingElse) {
    const TFile good = MakeElf();
    const TImageDigest base = DigestOf(good);
    // One bit is flipped at a time over the whole file. Byte 0x200 is code and must be noticed;
    // byte 0x340 is in the stamp and byte 0x400 in the names, so both must go unnoticed.
    for (std::size_t at = 0; at < kFileSize; ++at) {
        TFile f = good;
        f[at] ^= 0x01;
        // Every segment's bytes, the data's initial values too; the stamp holds the digest.
        const bool loaded = at < kData + 0x100 && !(at >= kStampAt && at < kStampAt + kStampSize);
        // What strip rewrites: the place and size of the section table.
        const bool stripField = (at >= 0x28 && at < 0x30) || (at >= 0x3A && at < 0x40);
        // The digest is compared only if the call succeeds, so a refused image does not depend on
        // what was left in d.
        TImageDigest d{};
        std::string problem;
        // A changed program header may leave no valid file: refused is as good as differing.
        const bool noticed = !DigestLoadedImage(f, kStampAt, d, problem) || d != base;
        EXPECT_EQ(noticed, loaded && !stripField) << "byte " << at;
    }
}

TEST(ExeImage, DamagedOrCutShortHeadersAreRefused) {
    struct TCase {
        const char* What;
        void (*Damage)(TFile&);
        const char* Problem;
    };
    // The damages reach the checks from several sides. An offset of 2^64 - 9 plus 336 bytes of
    // table wraps to a small number, so a plain sum would look as if it fitted. The cut at kPhoff
    // + 60 = 124 falls four bytes into the second entry, which starts at 120. The cut at kCode +
    // 0x80 leaves the headers whole but half of the code segment missing.
    const TCase cases[] = {
        {"shorter than a header", [](TFile& f) { f.resize(40); }, "not an ELF executable"},
        {"no magic", [](TFile& f) { f[1] = 'X'; }, "not an ELF executable"},
        {"32-bit", [](TFile& f) { f[4] = 1; }, "64-bit little-endian"},
        {"big-endian", [](TFile& f) { f[5] = 2; }, "64-bit little-endian"},
        {"entry size", [](TFile& f) { Put(f, 0x36, 32, 2); }, "damaged program headers"},
        {"no entries", [](TFile& f) { Put(f, 0x38, 0, 2); }, "damaged program headers"},
        {"extended count", [](TFile& f) { Put(f, 0x38, 0xFFFF, 2); }, "damaged program headers"},
        {"table past the end", [](TFile& f) { Put(f, 0x20, kFileSize - 100, 8); }, "cut short"},
        {"table offset wraps", [](TFile& f) { Put(f, 0x20, ~std::uint64_t{0} - 8, 8); },
         "cut short"},
        {"many entries", [](TFile& f) { Put(f, 0x38, 0xFFFE, 2); }, "cut short"},
        {"file cut in the table", [](TFile& f) { f.resize(kPhoff + 60); }, "cut short"},
        {"segment past the end", [](TFile& f) { Put(f, kPhoff + 56 + 32, kFileSize, 8); },
         "outside the file"},
        {"segment size wraps", [](TFile& f) { Put(f, kPhoff + 56 + 32, ~std::uint64_t{0}, 8); },
         "outside the file"},
        {"file cut in the code", [](TFile& f) { f.resize(kCode + 0x80); }, "outside the file"},
        {"sealed range past the end", [](TFile& f) { Put(f, kPhoff + 4 * 56 + 32, kFileSize, 8); },
         "outside the file"},
        {"all writable",
         [](TFile& f) {
             // The first two segments are the loadable ones without write permission. Adding it to
             // both, 4 to 6 and 5 to 7, leaves none, as the data is writable already.
             Put(f, kPhoff + 4, 6, 4);
             Put(f, kPhoff + 56 + 4, 7, 4);
         },
         "no read-only loadable segment"},
    };
    for (const TCase& c : cases) {
        TFile f = MakeElf();
        c.Damage(f);
        TImageDigest d{};
        std::string problem;
        EXPECT_FALSE(DigestLoadedImage(f, kStampAt, d, problem)) << c.What;
        EXPECT_NE(problem.find(c.Problem), std::string::npos) << c.What << ": " << problem;
        // Finding the stamp refuses the same headers for the same reason, without a digest.
        std::size_t at = 0;
        // Cleared so that the text left by the digest call cannot satisfy the search below.
        problem.clear();
        EXPECT_FALSE(FindStamp(f, at, problem)) << c.What;
        EXPECT_NE(problem.find(c.Problem), std::string::npos) << c.What << ": " << problem;
    }
}

TEST(ExeImage, StampIsFoundOnlyInAWritableSegmentBehindItsMarker) {
    TFile f = MakeElf();
    std::size_t at = 0;
    std::string problem;
    // The undamaged image must pass first; otherwise the refusals below would prove nothing about
    // the damage.
    ASSERT_TRUE(FindStamp(f, at, problem)) << problem;
    EXPECT_EQ(at, kStampAt);

    struct TCase {
        const char* What;
        void (*Damage)(TFile&);
        const char* Problem;
    };
    // Byte kNames + 2 is the 'm' of ".merk_stamp", since the name starts at offset 1. The cut at
    // kShoff + 100 falls inside section header 1, while the table needs 4 * 64 = 256 bytes.
    const TCase cases[] = {
        {"no marker", [](TFile& f) { f[kStampAt + 3] ^= 1; }, "marker"},
        {"renamed", [](TFile& f) { f[kNames + 2] = 'x'; }, "no section .merk_stamp"},
        {"too small", [](TFile& f) { Put(f, kShoff + 64 + 0x20, 32, 8); }, "too small"},
        {"in the code",
         [](TFile& f) {
             // The marker is copied along with the section, so the missing write permission is
             // what remains to refuse it.
             PutShdr(f, 1, 1, kCode + 0x10, kStampSize);
             std::memcpy(f.data() + kCode + 0x10, kStampMarker.data(), kStampMarker.size());
         },
         "writable segment"},
        {"in the sealed range",
         [](TFile& f) {
             // 0x310 lies in the writable data segment, but also in the sealed range 0x300 to
             // 0x31F. Looking at the segment flags alone would accept it.
             PutShdr(f, 1, 1, kData + 0x10, kStampSize);
             std::memcpy(f.data() + kData + 0x10, kStampMarker.data(), kStampMarker.size());
         },
         "writable segment"},
        {"past the end", [](TFile& f) { PutShdr(f, 1, 1, kFileSize - 8, kStampSize); },
         "outside the file"},
        {"section table cut", [](TFile& f) { f.resize(kShoff + 100); }, "section headers"},
        {"names outside", [](TFile& f) { Put(f, kShoff + 128 + 0x18, kFileSize, 8); },
         "section names"},
    };
    for (const TCase& c : cases) {
        TFile d = MakeElf();
        c.Damage(d);
        EXPECT_FALSE(FindStamp(d, at, problem)) << c.What;
        EXPECT_NE(problem.find(c.Problem), std::string::npos) << c.What << ": " << problem;
    }
}

class ExeCheck : public ::testing::Test {
  protected:
    // Reuses one path, so each call replaces the file written before. The stream is a temporary
    // that closes at the end of its statement, so the file is complete when the path is returned.
    std::string Write(const TFile& f) {
        const fs::path p = dir_ / "prog";
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
        return p.string();
    }
    // Takes the stamp's bytes with their marker from the image, then sets the state and digest in
    // the copy. The image stays unstamped, which does not matter because the digest leaves out the
    // stamp's bytes.
    static TFile StampOf(const TFile& f) {
        TFile stamp(f.begin() + kStampAt, f.begin() + kStampAt + kStampSize);
        Put(stamp, kStampStateOffset, kStampStamped, 4);
        const TImageDigest d = DigestOf(f);
        std::memcpy(stamp.data() + kStampDigestOffset, d.data(), d.size());
        return stamp;
    }
    // Must be declared before dir_, which is initialised from it.
    test::TTempDir tmp_{"merk_exe"};
    const fs::path dir_ = tmp_.Path;
};

TEST_F(ExeCheck, TheStampedFilePassesAndEveryOtherIsRefusedByName) {
    const TFile good = MakeElf();
    const TFile stamp = StampOf(good);
    std::string problem;
    EXPECT_TRUE(CheckExecutable(Write(good), stamp, problem)) << problem;

    // The digest in this copy is still right, so the state alone must cause the refusal.
    TFile unstamped = stamp;
    Put(unstamped, kStampStateOffset, kStampUnstamped, 4);
    TFile code = good;
    code[kCode + 0x42] ^= 0x80;
    TFile text = good;
    text[kConstants] = 'c';
    TFile table = good;
    // 0x324 is in the dynamic table, which runs from 0x320 to 0x32F.
    table[kData + 0x24] ^= 0x01;
    TFile data = good;
    data[kStampAt + kStampSize + 4] ^= 0x01; // an initial value of the data
    TFile cut = good;
    // The cut at 94 falls inside the first program header. No digest can be made, so the problem
    // speaks of a failed check and not of an alteration.
    cut.resize(kPhoff + 30);
    // File and Stamp are references to the locals above, which must outlive the table.
    struct TCase {
        const char* What;
        const TFile& File;
        const TFile& Stamp;
        const char* Problem;
    };
    const TCase cases[] = {
        {"unstamped", good, unstamped, "carries no integrity stamp"},
        {"a byte of code", code, stamp, "has been altered since it was built"},
        {"a byte of a constant text", text, stamp, "has been altered since it was built"},
        {"a byte of the dynamic table", table, stamp, "has been altered since it was built"},
        {"a byte of the data", data, stamp, "has been altered since it was built"},
        {"program headers cut short", cut, stamp, "cannot check the executable"},
    };
    for (const TCase& c : cases) {
        const std::string path = Write(c.File);
        EXPECT_FALSE(CheckExecutable(path, c.Stamp, problem)) << c.What;
        EXPECT_NE(problem.find(path), std::string::npos) << c.What << ": " << problem;
        EXPECT_NE(problem.find(c.Problem), std::string::npos) << c.What << ": " << problem;
        EXPECT_NE(problem.find("reinstall merkext"), std::string::npos) << c.What;
    }
    EXPECT_FALSE(CheckExecutable((dir_ / "missing").string(), stamp, problem));
    EXPECT_NE(problem.find("No such file"), std::string::npos) << problem;
    EXPECT_FALSE(CheckExecutable(dir_.string(), stamp, problem));
    EXPECT_NE(problem.find("not a regular file"), std::string::npos) << problem;
}

// A file that cannot be read for want of memory or descriptors is the system's state, not a
// damaged program: the problem says what is lacking and asks for no reinstall.
TEST_F(ExeCheck, ALackOfResourcesAsksForNoReinstall) {
    // File and stamp are prepared before the limit is lowered, because writing the file needs a
    // descriptor of its own.
    const TFile good = MakeElf();
    const std::string path = Write(good);
    const TFile stamp = StampOf(good);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int lowest = ::open("/dev/null", O_RDONLY | O_CLOEXEC); // the lowest free descriptor
    ASSERT_GE(lowest, 0);
    ::close(lowest);
    // The limit is one above the highest descriptor allowed. If 0 to 2 are in use, lowest is 3,
    // and a limit of 3 makes the next open fail while the open ones keep working. The hard limit
    // is kept, so the old value can be restored.
    rlimit none = saved;
    none.rlim_cur = static_cast<rlim_t>(lowest);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    std::string problem;
    const bool passed = CheckExecutable(path, stamp, problem);
    // Restored before the expectations, so that reporting a failure and removing the directory do
    // not run without descriptors.
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_FALSE(passed);
    EXPECT_NE(problem.find("cannot check the executable " + path + ": Too many open files"),
              std::string::npos)
        << problem;
    EXPECT_EQ(problem.find("reinstall"), std::string::npos) << problem;
}

// The running program's own file is checked only as the very file it was mapped from: a copy
// of it, or another file given its name after the start, is refused before it is read.
TEST_F(ExeCheck, TheStartedProgramIsCheckedOnlyAsTheFileItWasMappedFrom) {
    // With this digest a check that gets as far as comparing must answer "altered". That answer
    // therefore shows that the file was accepted as the running program, and no case here can
    // pass.
    TFile stamp(kStampSize, 0); // stamped, with a digest no file has
    std::memcpy(stamp.data(), kStampMarker.data(), kStampMarker.size());
    Put(stamp, kStampStateOffset, kStampStamped, 4);
    const fs::path copy = dir_ / "copy";
    fs::copy_file("/proc/self/exe", copy);
    fs::create_symlink("/proc/self/exe", dir_ / "link");
    auto check = [&](const fs::path& path, const char* expected) {
        std::string problem;
        EXPECT_FALSE(CheckStartedExecutable(path.string(), stamp, problem)) << path;
        EXPECT_NE(problem.find(expected), std::string::npos) << path << ": " << problem;
        EXPECT_NE(problem.find(path.string()), std::string::npos) << problem;
    };
    check("/proc/self/exe", "has been altered since it was built");
    check(dir_ / "link", "has been altered since it was built");
    // The bytes are the same but it is another file, so equal content is not enough.
    check(copy, "is not the file the program was started from");
    // A second name of the program's file, then another file renamed over that name.
    const fs::path name = dir_ / "name";
    std::error_code ec;
    // The link is resolved first, since a hard link needs the program's real path. It can still
    // fail, for instance across file systems; then the rest is skipped.
    fs::create_hard_link(fs::read_symlink("/proc/self/exe"), name, ec);
    if (ec) GTEST_SKIP() << "no hard link to the program here: " << ec.message();
    check(name, "has been altered since it was built");
    // The path accepted a moment ago now leads to the copy, so the answer must change although the
    // name does not.
    fs::rename(copy, name);
    check(name, "is not the file the program was started from");
}

} // namespace
} // namespace merk
