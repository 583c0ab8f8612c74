// The environment under which a program the tests start stops itself at a chosen moment
// (stop_shim.cpp, preloaded): a signal or a key the test sends while it is stopped lands there,
// however fast the machine. The test waits for the stop (waitpid with WUNTRACED, or the state
// in /proc), does what it does and sends SIGCONT.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace merk::test {

using TEnvironment = std::vector<std::pair<std::string, std::string>>;

// The library preloaded, with `settings` for it. A sanitizer build wants its run-time first
// among the libraries; the preloaded one is not instrumented, so the order does not matter.
inline TEnvironment StopLibrary(TEnvironment settings) {
    settings.emplace_back("LD_PRELOAD", MERK_STOP_SHIM);
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string before = asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : "";
    settings.emplace_back("ASAN_OPTIONS", before + "verify_asan_link_order=0");
    return settings;
}

// Stopped just before the program's first write to a file in `dir`, its unnamed temporary
// output included.
inline TEnvironment StopAtFirstWriteIn(const std::filesystem::path& dir) {
    return StopLibrary({{"MERK_TEST_STOP_AT_WRITE_IN", std::filesystem::canonical(dir).string()}});
}

// Stopped just before its first read of `file` at or past the byte offset `from`.
inline TEnvironment StopAtReadOf(const std::filesystem::path& file, std::uintmax_t from) {
    return StopLibrary({{"MERK_TEST_STOP_AT_READ_OF", std::filesystem::canonical(file).string()},
                        {"MERK_TEST_STOP_AT_READ_FROM", std::to_string(from)}});
}

// Every read of `file` that reaches the byte offset `from` fails with EIO.
inline TEnvironment FailReadsOf(const std::filesystem::path& file, std::uintmax_t from) {
    return StopLibrary({{"MERK_TEST_FAIL_READ_OF", std::filesystem::canonical(file).string()},
                        {"MERK_TEST_FAIL_READ_FROM", std::to_string(from)}});
}

} // namespace merk::test
