// The run-time layer: exit-handler chain, run-time errors, error address and the user break.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace merk {

// An exit handler. Handlers form a chain the way a classic run-time library keeps it: the
// current handler is `ExitProc`; whoever installs one saves the current value and restores it
// as the first thing its own handler does, so the chain runs newest first.
using TExitProc = void (*)();

extern TExitProc ExitProc;

// Exit code of the program end in progress (0 normal, 255 user break, else the error code).
extern int ExitCode;

// Error address of a run-time error: the caller's address relative to the start of the
// executable image, split into a 16-bit "segment" (high word) and "offset" (low word).
struct TErrorAddr {
    bool Set = false;
    std::uint16_t Segment = 0;
    std::uint16_t Offset = 0;
};
extern TErrorAddr ErrorAddr;

// What a problem means for the work that met it.
enum class TProblemKind : std::uint8_t {
    Error,  // the work cannot go on as intended: a run-time error by default
    Notice, // damage the readers work around: nothing by default
};

// One problem of a file as a value, as the object that found it reports it and as the run-time
// error it raises carries it to whoever reports it: its text is made from it only there
// (DetailLine, the command line's failure line, the check's line).
struct TProblem {
    TProblemKind Kind = TProblemKind::Error;
    int Code = 0;            // the run-time error's code (0 for a notice)
    std::uint16_t Where = 0; // the location code of the place that found it
    std::string File;        // the file as its object names it (the path as opened), or none
    std::int32_t Record = 0; // the record it belongs to, 0 for none
    bool Header = false;     // about the file's header
    std::string Field;       // the field it belongs to, empty for none
    std::int64_t Block = -1; // the memo block it belongs to, -1 for none
    // What is wrong, without file, record, field or block. Empty: nothing said what failed,
    // only where (a run-time error raised by its code alone during a conversion).
    std::string What;
    // About the make-up of the file (a field that is missing, a file that is not open): the
    // same for every record it is met at, and named without one.
    bool Structural = false;
    // The file could not be opened at all: nothing more of it can be read. For a problem of
    // the make-up, the memo file a memo field needs is not there.
    bool NotOpened = false;
    // Raised again after the sink in force took it, only to end the work it stops: whoever
    // kept it from the sink must not count it twice.
    bool Reported = false;
    TErrorAddr Addr; // the error address of the place that found it
};

// The detail line of a problem: the file's name without its directories (when it names one),
// ": ", where in the file unless it is structural (record, memo block) and what is wrong:
// `DBF001.DBT: record 3, block 7: no memo signature 0xFF 0xFF`, `DBF001.DBF: no field "TAX"`,
// `DBF001.DBF: failed at record 12`. Empty for a problem that names nothing.
std::string DetailLine(const TProblem& problem);
// The detail line without the file's name: `record 3, block 7: no memo signature 0xFF 0xFF`.
std::string DetailText(const TProblem& problem);

// Saves the current handler in `saved` and makes `proc` current.
void InstallExitProc(TExitProc& saved, TExitProc proc);

// Ends the program as run-time error `code`, with the caller's address as error address.
// Unwinds to RunProgram (or the test helper), which runs the exit chain.
[[noreturn]] void RunError(int code);

// The problem of the run-time error the program ends with (its code and address are also in
// ExitCode and ErrorAddr); empty when none was raised, or after a report has used it.
const TProblem& RunErrorProblem();
// Its detail line, DetailLine(RunErrorProblem()): what the error report shows under the error.
std::string RunErrorDetail();
// Forgets the problem once a report has shown its detail line.
void ClearRunErrorDetail();

// A line about a file: its name without its directories, ": ", and `what` (the form of
// DetailLine, and of the lines the error report writes about its own files).
std::string FileErrorDetail(std::string_view path, std::string_view what);
// RunError(code) for a problem of the file at `path`: `what` failed.
[[noreturn]] void RunFileError(int code, std::string_view path, std::string_view what);
// Ends the program as run-time error problem.Code, raised at problem.Addr (the caller's when
// not set), with the problem as its detail; kept by CaptureRunError as RunError is. A problem
// that says nothing (no file, no What) names the file and record of the error context.
[[noreturn]] void RaiseProblem(TProblem problem);

// The file a long piece of work (a conversion) reads and the record it is at (0: none). A
// run-time error raised while it is set without a detail of its own gets one naming them,
// so that no failure of a conversion ends without saying where it happened.
struct TErrorContext {
    std::string File;
    std::int32_t Record = 0;
};
// The program's context, or the calling thread's own while a TThreadErrorContext lives on it;
// a thread other than the program's makes one before it raises errors.
TErrorContext& RunErrorContext();
// Gives the calling thread a context of its own for its lifetime (a helper names the record
// it works on), the one it replaces back afterwards. Made without allocating; no thread-local
// object with a destructor is ever made, so a thread never needs the system to register one.
class TThreadErrorContext {
  public:
    TThreadErrorContext() noexcept;
    ~TThreadErrorContext();
    TThreadErrorContext(const TThreadErrorContext&) = delete;
    TThreadErrorContext& operator=(const TThreadErrorContext&) = delete;

    TErrorContext Context;

  private:
    TErrorContext* Saved_;
};
// Sets the context's file for its lifetime.
class TErrorContextScope {
  public:
    explicit TErrorContextScope(std::string file);
    // Kept while an exception unwinds through it, so the error it ends with still names the
    // file.
    ~TErrorContextScope();
    TErrorContextScope(const TErrorContextScope&) = delete;
    TErrorContextScope& operator=(const TErrorContextScope&) = delete;

  private:
    int Unwinding_;
};

// Ends the program with exit code `code` and no error address.
[[noreturn]] void Halt(int code);

// A run-time error kept instead of ending the program: the problem it raises, with its code
// and error address.
using TRunFault = TProblem;

// A call of a callable made without allocating (a std::function of a lambda that captures
// more than a pointer or two allocates, and may fail where memory has run out). Valid while
// the callable lives: pass it straight to the call.
class TRunBody {
  public:
    template <typename F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, TRunBody>) TRunBody(F&& body)
    noexcept // NOLINT: converts like a std::function
        : Body_(const_cast<void*>(static_cast<const void*>(&body))),
          Call_([](void* b) { (*static_cast<std::remove_reference_t<F>*>(b))(); }) {}
    void operator()() const { Call_(Body_); }

  private:
    void* Body_;
    void (*Call_)(void*);
};

// Runs `body` on the calling thread, any thread; a run-time error raised in it is kept in
// `fault` (and true returned) instead of ending the program. While it runs, RunError and
// RaiseProblem on this thread touch no state of the program, so helper threads may run
// code that raises errors and the owner raises them later, in its own order. Another
// exception escaping `body` is kept as RunBody would report it (203, 216). Halt, the user
// break included, still ends the program.
// Nothing in the capture itself allocates: a failure to allocate is kept (203) like any other,
// so that it never escapes from a helper thread.
bool CaptureRunError(TRunBody body, TRunFault& fault);

// Runs `body` as a piece of the program's work that may fail alone (one table of a list): a
// run-time error that ends it (raised, kept and raised again, or an escaped exception) is
// kept in `fault` and true returned; the program goes on as before it (exit code, status,
// address, detail and error context untouched). Halt, the user break included, still ends
// the program.
bool RunRecoverable(const std::function<void()>& body, TRunFault& fault);

// Ends the program with a kept run-time error, as if it were raised now where it was raised.
[[noreturn]] void RaiseRunFault(const TRunFault& fault);

// The error address of a return address (`__builtin_return_address(0)` of a caller).
TErrorAddr ErrorAddrOf(const void* returnAddress);

// Runs `body` as the program: on return, Halt or RunError the exit chain runs and the
// process exit status is returned: 0 after a normal end, 255 after a user break, 1 when the
// program ended with any other non-zero exit code (even if a handler cleared it).
int RunProgram(const std::function<void()>& body);

// Runs `body`; true when it ended through RunError or Halt rather than by returning. An
// exception of any other kind that escapes `body` (or an exit handler) ends it as a run-time
// error too: 203 "Heap overflow error" when memory ran out, else 216, with a detail line.
bool RunBody(const std::function<void()>& body);

// Runs the exit chain until it is empty and returns the handlers in the order they ran. A
// run-time error raised inside a handler becomes the new exit code and error address, and
// the chain goes on.
std::vector<TExitProc> RunExitChain();

// The exit status RunProgram returns for the program end so far.
int ExitStatus();

// The user break: SIGINT and SIGTERM set a flag that CheckBreak turns into Halt(255).
// A second signal while the first is still pending ends the process at once, after the
// emergency hooks have run (they must be async-signal-safe).
void InstallBreakHandlers();
bool BreakPending();
void CheckBreak();
// Marks a break as pending, as the signal handlers do (used by tests and by the terminal
// layer when it reads a Ctrl-C as a byte).
void RequestBreak();

// The command line's endings, as the tools of a shell end: SIGHUP is a user break too, a
// second break signal kills the process by that signal, and SIGPIPE takes its default
// action again (a closed pipe ends the program quietly).
void EnableSignalEnds();
// The signal of the pending user break (0: none, or one requested without a signal).
int BreakSignal();
// Ends the process by the pending break signal with its default action, so that whoever
// started it sees it killed by that signal; returns when there is none.
void EndByBreakSignal();
// Ends the process quietly by SIGPIPE, as a write to a closed pipe does by default.
void EndByPipeSignal();

// Async-signal-safe hooks run before the process is killed abruptly (second break signal,
// crash signals): restore the terminal, remove a temporary file. At most 8.
using TEmergencyHook = void (*)();
void AddEmergencyHook(TEmergencyHook hook);
void RemoveEmergencyHook(TEmergencyHook hook);
void RunEmergencyHooks();

// Opens /dev/null onto each of the descriptors 0, 1 and 2 that is closed, so that no file
// the program opens later gets one of them and receives what is written to a standard
// stream. Standard output is opened for reading only: a write to it fails (EBADF), as it
// would on the closed descriptor. The first thing the program does.
void OpenStandardDescriptors();

// Initialises the run-time layer: break handlers, SIGXFSZ ignored (a file-size limit then
// fails the write instead of killing the process), SIGPIPE ignored.
void InitRuntime();

// Resets all run-time state (chain, codes, pending break); used by the test helper.
void ResetRuntime();

} // namespace merk
