// The run-time layer: exit chain, run-time errors and the user break.
#include "platform/runtime.h"

#include "platform/console_io.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

extern "C" char __executable_start; // NOLINT: provided by the linker

namespace merk {

TExitProc ExitProc = nullptr;
int ExitCode = 0;
TErrorAddr ErrorAddr;

namespace {

// Thrown by RunError and Halt to unwind to RunProgram; never seen by library code.
struct TProgramEnd {};

std::atomic<int> gBreakSignals{0};
std::atomic<int> gBreakSignalNo{0};
// Set by EnableSignalEnds: a second break signal kills by the signal, not with status 255.
std::atomic<bool> gSignalEnds{false};
// The break signals ignored when the program started (1 SIGINT, 2 SIGTERM).
int gIgnoredAtStart = 0;
std::array<std::atomic<TEmergencyHook>, 8> gEmergencyHooks{};
// Process exit status decided by the first non-zero program end: 255 for a user break,
// 1 for anything else; it survives handlers that clear ExitCode after reporting.
int gStatus = 0;

// The problem of the run-time error the program ends with.
TProblem gEnd;

// The fault kept by CaptureRunError on this thread, while it runs.
thread_local TRunFault* tCapture = nullptr;
// Told apart from Halt, which CaptureRunError lets through.
struct TCapturedError {};

constexpr int kHeapOverflow = 203;
// Any other escaped exception: a fault of the program, "General Protection fault".
constexpr int kEscapedCode = 216;

void NoteEnd(int code) {
    if (gStatus == 0 && code != 0) gStatus = code == 255 ? 255 : 1;
}

TErrorAddr AddressOf(const void* caller) {
    auto base = reinterpret_cast<std::uintptr_t>(&__executable_start);
    auto rel = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(caller) - base);
    TErrorAddr addr;
    addr.Set = true;
    addr.Segment = static_cast<std::uint16_t>(rel >> 16);
    addr.Offset = static_cast<std::uint16_t>(rel & 0xFFFF);
    return addr;
}

void KillBySignal(int sig) {
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

void OnBreakSignal(int sig) {
    int none = 0;
    gBreakSignalNo.compare_exchange_strong(none, sig);
    if (gBreakSignals.fetch_add(1) >= 1) {
        RunEmergencyHooks();
        if (gSignalEnds.load()) KillBySignal(sig);
        _exit(255);
    }
}

} // namespace

const TProblem& RunErrorProblem() {
    return gEnd;
}

std::string RunErrorDetail() {
    return DetailLine(gEnd);
}

void ClearRunErrorDetail() {
    gEnd = TProblem{};
}

std::string FileErrorDetail(std::string_view path, std::string_view what) {
    const std::size_t slash = path.rfind('/');
    std::string line(slash == path.npos ? path : path.substr(slash + 1));
    line += ": ";
    line += what;
    return line;
}

namespace {

// Raises the run-time error of `problem`: kept by CaptureRunError on this thread, or ending
// the program. A problem that says nothing names the file and record of the context.
[[noreturn]] void Raise(TProblem problem) {
    problem.Kind = TProblemKind::Error;
    if (problem.File.empty() && problem.What.empty()) {
        const TErrorContext& context = RunErrorContext();
        if (!context.File.empty()) {
            problem.File = context.File;
            problem.Record = context.Record;
        }
    }
    if (tCapture) {
        *tCapture = std::move(problem);
        throw TCapturedError{};
    }
    ErrorAddr = problem.Addr;
    ExitCode = problem.Code;
    NoteEnd(problem.Code == 255 ? 1 : problem.Code);
    gEnd = std::move(problem);
    throw TProgramEnd{};
}

TProblem ProblemOfCode(int code, const TErrorAddr& addr) {
    TProblem problem;
    problem.Code = code;
    problem.Addr = addr;
    return problem;
}

} // namespace

std::string DetailText(const TProblem& problem) {
    if (problem.What.empty())
        return problem.Record > 0 ? "failed at record " + std::to_string(problem.Record)
                                  : std::string("failed");
    std::string where;
    if (problem.Record > 0 && !problem.Structural)
        where = "record " + std::to_string(problem.Record);
    if (problem.Block >= 0) {
        if (!where.empty()) where += ", ";
        where += "block " + std::to_string(problem.Block);
    }
    return where.empty() ? problem.What : where + ": " + problem.What;
}

std::string DetailLine(const TProblem& problem) {
    if (problem.File.empty()) return problem.What.empty() ? std::string() : DetailText(problem);
    return FileErrorDetail(problem.File, DetailText(problem));
}

[[gnu::noinline]] void RunFileError(int code, std::string_view path, std::string_view what) {
    TProblem problem =
        ProblemOfCode(code, AddressOf(__builtin_extract_return_addr(__builtin_return_address(0))));
    problem.File = path;
    problem.What = what;
    Raise(std::move(problem));
}

[[gnu::noinline]] void RaiseProblem(TProblem problem) {
    if (!problem.Addr.Set)
        problem.Addr = AddressOf(__builtin_extract_return_addr(__builtin_return_address(0)));
    Raise(std::move(problem));
}

namespace {

// The program's context, and the one a thread gave itself (TThreadErrorContext). Only a
// pointer is thread-local: nothing the system would have to destroy at a thread's end.
TErrorContext gContext;
thread_local TErrorContext* tContext = nullptr;

} // namespace

TErrorContext& RunErrorContext() {
    return tContext != nullptr ? *tContext : gContext;
}

TThreadErrorContext::TThreadErrorContext() noexcept : Saved_(tContext) {
    tContext = &Context;
}

TThreadErrorContext::~TThreadErrorContext() {
    tContext = Saved_;
}

TErrorContextScope::TErrorContextScope(std::string file) : Unwinding_(std::uncaught_exceptions()) {
    RunErrorContext() = TErrorContext{std::move(file), 0};
}

TErrorContextScope::~TErrorContextScope() {
    if (std::uncaught_exceptions() == Unwinding_) RunErrorContext() = TErrorContext{};
}

void InstallExitProc(TExitProc& saved, TExitProc proc) {
    saved = ExitProc;
    ExitProc = proc;
}

[[gnu::noinline]] void RunError(int code) {
    Raise(
        ProblemOfCode(code, AddressOf(__builtin_extract_return_addr(__builtin_return_address(0)))));
}

TErrorAddr ErrorAddrOf(const void* returnAddress) {
    return AddressOf(__builtin_extract_return_addr(const_cast<void*>(returnAddress)));
}

void Halt(int code) {
    ExitCode = code;
    ErrorAddr = TErrorAddr{};
    NoteEnd(code);
    throw TProgramEnd{};
}

namespace {

// The run-time error of an exception that is not the run-time layer's own, inside its catch
// block: 203 when memory ran out, else 216, with a detail line naming the file and record of
// the context unless one was set.
TRunFault EscapedFault() {
    TRunFault fault;
    fault.Code = kEscapedCode;
    fault.Addr = TErrorAddr{true, 0, 0};
    bool memory = false;
    try {
        throw;
    } catch (const std::bad_alloc&) {
        memory = true;
    } catch (const std::length_error&) {
        memory = true;
    } catch (const std::system_error& e) {
        const std::error_code ec = e.code();
        if (ec == std::errc::not_enough_memory || ec == std::errc::resource_unavailable_try_again)
            fault.Code = kHeapOverflow;
    } catch (...) {
    }
    if (memory) fault.Code = kHeapOverflow;
    // The detail is made in memory that may just have run out: without it, the line says
    // only what failed (short enough to need no allocation).
    try {
        std::string what = "unexpected failure";
        try {
            throw;
        } catch (const std::bad_alloc&) {
            what = "out of memory";
        } catch (const std::length_error&) {
            what = "out of memory";
        } catch (const std::system_error& e) {
            what = std::string("system failure: ") + e.what();
        } catch (const std::exception& e) {
            what = std::string("unexpected failure: ") + e.what();
        } catch (...) {
        }
        const TErrorContext& context = RunErrorContext();
        fault.File = context.File;
        fault.Record = context.Record;
        fault.What = std::move(what);
    } catch (...) {
        fault.File.clear();
        fault.Record = 0;
        fault.What = memory ? "out of memory" : "failure";
    }
    return fault;
}

// An exception that escaped the program or a handler ends the program as a run-time error
// like any other failure.
void EscapedException() {
    const TRunFault fault = EscapedFault();
    ExitCode = fault.Code;
    ErrorAddr = fault.Addr;
    NoteEnd(fault.Code);
    gEnd = fault;
}

} // namespace

bool CaptureRunError(TRunBody body, TRunFault& fault) {
    fault = TRunFault{};
    TRunFault* const outer = tCapture;
    tCapture = &fault;
    try {
        body();
    } catch (const TCapturedError&) {
        tCapture = outer;
        return true;
    } catch (const TProgramEnd&) {
        tCapture = outer;
        throw;
    } catch (...) {
        fault = EscapedFault();
        tCapture = outer;
        return true;
    }
    tCapture = outer;
    return false;
}

bool RunRecoverable(const std::function<void()>& body, TRunFault& fault) {
    fault = TRunFault{};
    const int status = gStatus;
    const int code = ExitCode;
    const TErrorAddr addr = ErrorAddr;
    const TErrorContext context = RunErrorContext();
    try {
        body();
        return false;
    } catch (const TProgramEnd&) {
        if (!ErrorAddr.Set) throw; // Halt: the program ends
        fault = std::move(gEnd);
        fault.Code = ExitCode;
        fault.Addr = ErrorAddr;
    } catch (...) {
        fault = EscapedFault();
    }
    gStatus = status;
    ExitCode = code;
    ErrorAddr = addr;
    gEnd = TProblem{};
    RunErrorContext() = context;
    return true;
}

void RaiseRunFault(const TRunFault& fault) {
    ErrorAddr = fault.Addr;
    ExitCode = fault.Code;
    gEnd = fault;
    NoteEnd(fault.Code == 255 ? 1 : fault.Code);
    throw TProgramEnd{};
}

std::vector<TExitProc> RunExitChain() {
    std::vector<TExitProc> ran;
    while (ExitProc != nullptr) {
        TExitProc proc = ExitProc;
        ExitProc = nullptr;
        ran.push_back(proc);
        try {
            proc();
        } catch (const TProgramEnd&) {
            // The new code and address are set; the rest of the chain reports it.
        } catch (...) {
            EscapedException();
        }
    }
    return ran;
}

bool RunBody(const std::function<void()>& body) {
    try {
        body();
        return false;
    } catch (const TProgramEnd&) {
        return true;
    } catch (...) {
        EscapedException();
        return true;
    }
}

int ExitStatus() {
    return gStatus;
}

int RunProgram(const std::function<void()>& body) {
    RunBody(body);
    RunExitChain();
    if (ExitCode != 0 && ErrorAddr.Set) {
        std::fprintf(stderr, "Runtime error %d at %04X:%04X.\n", ExitCode, ErrorAddr.Segment,
                     ErrorAddr.Offset);
        if (const std::string detail = DetailLine(gEnd); !detail.empty())
            std::fprintf(stderr, "%s\n", SafeText(detail, StderrIsTerminal()).c_str());
    }
    std::fflush(stdout);
    return gStatus;
}

void InstallBreakHandlers() {
    struct sigaction sa {};
    sa.sa_handler = OnBreakSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0; // no SA_RESTART: a blocking wait returns so the break is seen at once
    struct sigaction old {};
    if (sigaction(SIGINT, &sa, &old) == 0 && old.sa_handler == SIG_IGN) gIgnoredAtStart |= 1;
    if (sigaction(SIGTERM, &sa, &old) == 0 && old.sa_handler == SIG_IGN) gIgnoredAtStart |= 2;
}

void EnableSignalEnds() {
    gSignalEnds.store(true);
    // A signal ignored by whoever started the program (a job in the background, nohup)
    // stays ignored, as the tools of a shell keep it.
    if ((gIgnoredAtStart & 1) != 0) signal(SIGINT, SIG_IGN);
    if ((gIgnoredAtStart & 2) != 0) signal(SIGTERM, SIG_IGN);
    struct sigaction sa {};
    sa.sa_handler = OnBreakSignal;
    sigemptyset(&sa.sa_mask);
    struct sigaction old {};
    if (sigaction(SIGHUP, &sa, &old) == 0 && old.sa_handler == SIG_IGN)
        sigaction(SIGHUP, &old, nullptr);
    signal(SIGPIPE, SIG_DFL);
}

int BreakSignal() {
    return gBreakSignalNo.load();
}

void EndByBreakSignal() {
    if (const int sig = gBreakSignalNo.load(); sig != 0) KillBySignal(sig);
}

void EndByPipeSignal() {
    std::fflush(stderr);
    KillBySignal(SIGPIPE);
}

bool BreakPending() {
    return gBreakSignals.load(std::memory_order_relaxed) > 0;
}

void CheckBreak() {
    if (BreakPending() && ExitCode != 255) Halt(255);
}

void RequestBreak() {
    gBreakSignals.fetch_add(1);
}

void AddEmergencyHook(TEmergencyHook hook) {
    for (auto& slot : gEmergencyHooks) {
        TEmergencyHook expected = nullptr;
        if (slot.compare_exchange_strong(expected, hook)) return;
    }
}

void RemoveEmergencyHook(TEmergencyHook hook) {
    for (auto& slot : gEmergencyHooks) {
        TEmergencyHook expected = hook;
        slot.compare_exchange_strong(expected, nullptr);
    }
}

void RunEmergencyHooks() {
    for (auto& slot : gEmergencyHooks) {
        if (TEmergencyHook hook = slot.load()) hook();
    }
}

void OpenStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor is `fd` itself: the ones below it are open by now.
        // Standard output is opened for reading only, so that what is meant for it fails as
        // a write to a full disk does (a script must not take a run whose output was lost
        // for one that succeeded); what goes to a closed standard error is lost quietly.
        const int opened = open("/dev/null", fd == 2 ? O_WRONLY : O_RDONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

void InitRuntime() {
    InstallBreakHandlers();
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
}

void ResetRuntime() {
    ExitProc = nullptr;
    ExitCode = 0;
    ErrorAddr = TErrorAddr{};
    gStatus = 0;
    gEnd = TProblem{};
    RunErrorContext() = TErrorContext{};
    gBreakSignals.store(0);
    gBreakSignalNo.store(0);
}

} // namespace merk
