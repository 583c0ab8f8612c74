// The default sink and the sink in force.
#include "platform/problem.h"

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

} // namespace

TProblemSink& DefaultProblemSink() {
    return gRaising;
}

TProblemSink& ProblemSink() {
    return *gSink;
}

TProblemSinkScope::TProblemSinkScope(TProblemSink& sink) : Saved_(gSink) {
    gSink = &sink;
}

TProblemSinkScope::~TProblemSinkScope() {
    gSink = Saved_;
}

[[gnu::noinline]] void ReportProblem(TProblem problem) {
    if (!problem.Addr.Set) problem.Addr = ErrorAddrOf(__builtin_return_address(0));
    gSink->Report(problem);
}

} // namespace merk
