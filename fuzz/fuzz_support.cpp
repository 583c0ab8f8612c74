// Support of the fuzz targets: the in-memory directory, a run of one input, input parts.
#include "fuzz_support.h"

#include "dbase/dates.h"
#include "dbase/disk_file.h"
#include "dbase/work_area.h"
#include "platform/runtime.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace merk::fuzz {

namespace {

std::string MakeDir() {
    std::error_code ec;
    std::filesystem::path base = "/dev/shm";
    if (!std::filesystem::is_directory(base, ec)) base = std::filesystem::temp_directory_path();
    std::string pattern = (base / "merkfuzz-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so the returned string holds the name really made.
    if (mkdtemp(pattern.data()) == nullptr) Fail("no private directory for the input files");
    return pattern;
}

// An atexit handler takes no argument, so the path waits here for RemoveDir.
std::string gDirToRemove;

// The error code form keeps a failed removal from throwing out of an exit handler. abort runs no
// such handlers, so the directory stays after Fail.
void RemoveDir() {
    std::error_code ec;
    std::filesystem::remove_all(gDirToRemove, ec);
}

} // namespace

TFuzzDir::TFuzzDir() : Dir_(MakeDir()) {
    gDirToRemove = Dir_;
    std::atexit(RemoveDir);
}

TFuzzDir& TFuzzDir::Get() {
    static TFuzzDir dir;
    return dir;
}

std::string TFuzzDir::Path(std::string_view name) const {
    return Dir_ + "/" + std::string(name);
}

void TFuzzDir::Put(std::string_view name, std::span<const std::uint8_t> bytes) const {
    std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) Fail("cannot write an input file");
}

void TFuzzDir::Remove(std::string_view name) const {
    std::error_code ec;
    std::filesystem::remove(Path(name), ec);
}

namespace {
std::string gLastDetail;
TErrorAddr gLastErrorAddr;
} // namespace

const std::string& LastDetail() {
    return gLastDetail;
}

const TErrorAddr& LastErrorAddr() {
    return gLastErrorAddr;
}

int RunInput(const std::function<void()>& body, const std::string& table) {
    ResetRuntime();
    DateInit();
    InitDiskFiles();
    InitWorkAreas();
    RunBody([&] {
        TErrorContextScope context(table);
        body();
    });
    // Must come before the checks below, which expect the tables and disk files to be gone by
    // then.
    RunExitChain();
    const int code = ExitCode;
    // Copied before the second ResetRuntime, so LastDetail and LastErrorAddr do not depend on what
    // that leaves.
    gLastDetail = RunErrorDetail();
    gLastErrorAddr = ErrorAddr;
    if (code != 0 && gLastDetail.empty()) Fail("a run-time error without a detail line");
    // For looking at what a corpus reaches: how each input ended.
    static const bool trace = std::getenv("MERK_FUZZ_TRACE") != nullptr;
    if (trace) std::fprintf(stderr, "input ended with exit code %d\n", code);
    for (int area = 1; area <= kMaxAreas; ++area) {
        if (AreaTable(area) != nullptr)
            Fail("a work area still holds a table after the exit chain");
    }
    if (OpenFiles().Count != 0) Fail("a disk file outlived the program end");
    ResetRuntime();
    return code;
}

void Fail(const char* what) {
    std::fprintf(stderr, "fuzz target: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

// At_ stops at Size_ once the input is used up, so Size_ - At_ in Take cannot wrap below zero.
std::uint8_t TInputReader::Byte() {
    return At_ < Size_ ? Data_[At_++] : 0;
}

std::uint16_t TInputReader::Le16() {
    // Read in its own statement, because the operands of | have no fixed order of evaluation.
    // Bytes 34 12 give 0x1234; a lone 34 gives 0x0034.
    const std::uint16_t lo = Byte();
    return static_cast<std::uint16_t>(lo | Byte() << 8);
}

std::uint32_t TInputReader::Le32() {
    const std::uint32_t lo = Le16();
    // Widened before the shift, since a high half of 0x8000 or more would not fit a signed int.
    return lo | std::uint32_t(Le16()) << 16;
}

std::span<const std::uint8_t> TInputReader::Take(std::size_t wanted) {
    // With 5 bytes left, asking for 8 gives 5. The part is a view into the caller's bytes and
    // lasts only as long as they do.
    const std::size_t n = std::min(wanted, Size_ - At_);
    std::span<const std::uint8_t> part(Data_ + At_, n);
    At_ += n;
    return part;
}

} // namespace merk::fuzz
