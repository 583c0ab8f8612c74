// Support of the fuzz targets: the private in-memory directory and one input run as a program.
#pragma once

#include "platform/runtime.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace merk::fuzz {

// A directory of this process's own under /dev/shm (the temporary directory where there is
// no /dev/shm), so that the files of an input never touch a disk. Made on first use and
// removed, with what it holds, when the process exits normally.
class TFuzzDir {
  public:
    static TFuzzDir& Get();

    // The path of `name` inside the directory.
    std::string Path(std::string_view name) const;
    // Writes `name` with exactly these bytes, replacing what it held.
    void Put(std::string_view name, std::span<const std::uint8_t> bytes) const;
    // Removes `name` if it is there.
    void Remove(std::string_view name) const;

  private:
    TFuzzDir();
    std::string Dir_;
};

// Runs `body` as the program's body: the run-time layer, the disk files and the work areas
// start afresh, a run-time error ends the body as it ends the program, and the exit chain
// then runs. Afterwards every work area must be empty and every disk file gone; anything
// else is reported as a fault, and so is a run-time error without a detail line. The body
// runs as a conversion of `table` does, so a failure that its layer does not describe is
// described by the table and record. Returns the exit code the body ended with; with
// MERK_FUZZ_TRACE set in the environment it is also printed.
int RunInput(const std::function<void()>& body, const std::string& table = "F.DBF");
// The detail line of the run-time error the last RunInput ended with (empty for none).
const std::string& LastDetail();
// The error address of the run-time error the last RunInput ended with (not Set for none).
const TErrorAddr& LastErrorAddr();

// Reports a broken expectation of a target and aborts, so that the fuzzer keeps the input.
[[noreturn]] void Fail(const char* what);

// Takes the parts of an input from its front; what the input lacks reads as bytes 0.
class TInputReader {
  public:
    TInputReader(const std::uint8_t* data, std::size_t size) : Data_(data), Size_(size) {}

    std::uint8_t Byte();
    std::uint16_t Le16();
    std::uint32_t Le32();
    // The next `N` bytes, fewer where the input ends first.
    std::span<const std::uint8_t> Take(std::size_t wanted);
    std::span<const std::uint8_t> Rest() { return Take(Size_ - At_); }

  private:
    const std::uint8_t* Data_;
    std::size_t Size_;
    std::size_t At_ = 0;
};

} // namespace merk::fuzz
