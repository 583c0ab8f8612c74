// Test helper: runs a statement as if it were the whole program and reports how it ended.
#pragma once

#include "platform/runtime.h"

#include <functional>
#include <string>
#include <vector>

namespace merk::test {

struct TRunOutcome {
    bool Ended = false;              // ended through RunError or Halt
    int Code = 0;                    // exit code when the chain had run
    TErrorAddr Addr;                 // error address then
    int Status = 0;                  // process exit status it would give
    std::vector<TExitProc> Handlers; // exit handlers in the order they ran
    std::string Detail;              // the detail line of the run-time error, if any
};

// Resets the run-time layer, runs `setup` (which may install handlers), then `body` and the
// exit chain as RunProgram would; the test process goes on.
TRunOutcome RunAsProgram(const std::function<void()>& body,
                         const std::function<void()>& setup = {});

// Code of the run-time error `body` ends with, or 0 when it returns normally. Only the code
// is observed; the exit chain is left as it was.
int RunErrorOf(const std::function<void()>& body);

} // namespace merk::test

// Expects `stmt` to end with run-time error `code`.
#define EXPECT_RUN_ERROR(stmt, code) EXPECT_EQ(::merk::test::RunErrorOf([&] { stmt; }), (code))
