// The sink in force that decides what becomes of a problem (TProblem, of the run-time layer).
#pragma once

#include "platform/runtime.h"

namespace merk {

// Decides what becomes of each problem reported while it is in force.
class TProblemSink {
  public:
    virtual ~TProblemSink() = default;
    // May return: the object that reported goes on as well as it can (as after a derived
    // Error that returns).
    virtual void Report(const TProblem& problem) = 0;
};

// The sink in force when none is set: an error is raised (RaiseProblem) as it was found; a
// notice is ignored. Safe on any thread.
TProblemSink& DefaultProblemSink();

// The sink in force on the calling thread: its own (TThreadProblemSinkScope) while it has
// one, else the process's, which is set only where no helper thread reports.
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

// Puts `sink` in force on the calling thread alone for its lifetime (a helper thread's work
// whose problems travel with it), then the one before it again. Made without allocating.
class TThreadProblemSinkScope {
  public:
    explicit TThreadProblemSinkScope(TProblemSink& sink) noexcept;
    ~TThreadProblemSinkScope();
    TThreadProblemSinkScope(const TThreadProblemSinkScope&) = delete;
    TThreadProblemSinkScope& operator=(const TThreadProblemSinkScope&) = delete;

  private:
    TProblemSink* Saved_;
};

// Hands `problem` to the sink in force. An error without an address gets the caller's.
void ReportProblem(TProblem problem);

} // namespace merk
