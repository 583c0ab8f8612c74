// The default sink and the sink in force.
#include "platform/problem.h"

#include <utility>

namespace merk {

namespace {

class TRaisingSink final : public TProblemSink {
  public:
    void Report(const TProblem& problem) override {
        if (problem.Kind != TProblemKind::Error) return;
        RaiseProblem(problem);
    }
};

TRaisingSink gRaising;
TProblemSink* gSink = &gRaising;
// A thread's own sink, over the process's; a plain pointer, so no thread registers a
// destructor for it.
thread_local TProblemSink* tSink = nullptr;

} // namespace

TProblemSink& DefaultProblemSink() {
    return gRaising;
}

TProblemSink& ProblemSink() {
    return tSink != nullptr ? *tSink : *gSink;
}

TProblemSinkScope::TProblemSinkScope(TProblemSink& sink) : Saved_(gSink) {
    gSink = &sink;
}

TProblemSinkScope::~TProblemSinkScope() {
    gSink = Saved_;
}

TThreadProblemSinkScope::TThreadProblemSinkScope(TProblemSink& sink) noexcept
    : Saved_(std::exchange(tSink, &sink)) {}

TThreadProblemSinkScope::~TThreadProblemSinkScope() {
    tSink = Saved_;
}

[[gnu::noinline]] void ReportProblem(TProblem problem) {
    if (!problem.Addr.Set) problem.Addr = ErrorAddrOf(__builtin_return_address(0));
    ProblemSink().Report(problem);
}

} // namespace merk
