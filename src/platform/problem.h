// A problem of a file as a value, and the sink in force that decides what becomes of it.
#pragma once

#include "platform/runtime.h"

#include <cstdint>
#include <string>

namespace merk {

// What a problem means for the work that met it.
enum class TProblemKind : std::uint8_t {
    Error,  // the work cannot go on as intended: a run-time error by default
    Notice, // damage the readers work around: nothing by default
};

// One problem, as the object that found it reports it. `Detail` is the detail line of the
// run-time error the problem is by default ("DBF001.DBT: record 3, block 7: ..."); the other
// members state the same facts one by one.
struct TProblem {
    TProblemKind Kind = TProblemKind::Error;
    int Code = 0;            // the run-time error's code (0 for a notice)
    std::uint16_t Where = 0; // the location code of the place that found it
    std::string File;        // the file as its object names it
    std::int32_t Record = 0; // the record it belongs to, 0 for none
    bool Header = false;     // about the file's header
    std::string Field;       // the field it belongs to, empty for none
    std::int64_t Block = -1; // the memo block it belongs to, -1 for none
    std::string What;        // what is wrong, without file, record, field or block
    std::string Detail;
    // About the make-up of the file (a field that is missing, a file that is not open): the
    // same for every record it is met at.
    bool Structural = false;
    TErrorAddr Addr; // the error address of the place that found it
};

// Decides what becomes of each problem reported while it is in force.
class TProblemSink {
  public:
    virtual ~TProblemSink() = default;
    // May return: the object that reported goes on as well as it can (as after a derived
    // Error that returns).
    virtual void Report(const TProblem& problem) = 0;
};

// The sink in force when none is set: an error is raised as run-time error Code, with the
// problem's address and detail; a notice is ignored. Safe on any thread.
TProblemSink& DefaultProblemSink();

// The sink in force. One for the process: set only where no helper thread reports.
TProblemSink& ProblemSink();

// Puts `sink` in force for its lifetime, then the one before it again.
class TProblemSinkScope {
  public:
    explicit TProblemSinkScope(TProblemSink& sink);
    ~TProblemSinkScope();
    TProblemSinkScope(const TProblemSinkScope&) = delete;
    TProblemSinkScope& operator=(const TProblemSinkScope&) = delete;

  private:
    TProblemSink* Saved_;
};

// Hands `problem` to the sink in force. An error without an address gets the caller's.
void ReportProblem(TProblem problem);

// The problem a file object is raising through its Error chain, on this thread: set while
// the chain runs, so that its default end reports the whole value and not only the code.
// Null when none is raised that way.
const TProblem* PendingProblem();
class TPendingProblemScope {
  public:
    explicit TPendingProblemScope(const TProblem& problem);
    ~TPendingProblemScope();
    TPendingProblemScope(const TPendingProblemScope&) = delete;
    TPendingProblemScope& operator=(const TPendingProblemScope&) = delete;

  private:
    const TProblem* Saved_;
};

// The default end of an Error chain for run-time error `code` at `where`: the pending problem
// when it is the one being raised, else a problem of the code and the detail set so far,
// reported to the sink in force.
void ReportErrorCode(int code, std::uint16_t where);

} // namespace merk
