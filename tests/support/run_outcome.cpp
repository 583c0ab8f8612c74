// Test helper: a statement run as the whole program.
#include "run_outcome.h"

namespace merk::test {

// Runs a body between two resets, so that no state passes from one run to the next; the outcome is
// copied out after the exit chain and before the second reset.
TRunOutcome RunAsProgram(const std::function<void()>& body, const std::function<void()>& setup) {
    ResetRuntime();
    if (setup) setup();
    TRunOutcome out;
    out.Ended = RunBody(body);
    out.Handlers = RunExitChain();
    out.Code = ExitCode;
    out.Addr = ErrorAddr;
    out.Status = ExitStatus();
    out.Detail = RunErrorDetail();
    ResetRuntime();
    return out;
}

int RunErrorOf(const std::function<void()>& body) {
    // The body may install handlers, which must not outlast this call.
    TExitProc saved = ExitProc;
    int code = RunBody(body) ? ExitCode : 0;
    ExitProc = saved;
    ExitCode = 0;
    ErrorAddr = TErrorAddr{};
    return code;
}

} // namespace merk::test
