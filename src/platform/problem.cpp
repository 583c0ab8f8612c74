// Problems as values: the default sink, the sink in force and the problem being raised.
#include "platform/problem.h"

#include <utility>

namespace merk {

namespace {

class TRaisingSink final : public TProblemSink {
  public:
    void Report(const TProblem& problem) override {
        if (problem.Kind != TProblemKind::Error) return;
        SetRunErrorDetail(problem.Detail, problem.File);
        RunErrorAt(problem.Code, problem.Addr);
    }
};

TRaisingSink gRaising;
TProblemSink* gSink = &gRaising;
thread_local const TProblem* tPending = nullptr;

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

const TProblem* PendingProblem() {
    return tPending;
}

TPendingProblemScope::TPendingProblemScope(const TProblem& problem) : Saved_(tPending) {
    tPending = &problem;
}

TPendingProblemScope::~TPendingProblemScope() {
    tPending = Saved_;
}

[[gnu::noinline]] void ReportErrorCode(int code, std::uint16_t where) {
    if (const TProblem* p = tPending; p && p->Code == code && p->Where == where) {
        // Reported once: a handler further down the chain sees no pending problem.
        tPending = nullptr;
        struct TRestore {
            const TProblem* P;
            ~TRestore() { tPending = P; }
        } restore{p};
        gSink->Report(*p);
        return;
    }
    TProblem problem;
    problem.Code = code;
    problem.Where = where;
    problem.Detail = RunErrorDetail();
    problem.What = problem.Detail;
    problem.Addr = ErrorAddrOf(__builtin_return_address(0));
    gSink->Report(problem);
}

} // namespace merk
