// Problems as values: the default sink raises an error as it was found and ignores a notice;
// a sink in force for a scope takes them instead.
#include "platform/problem.h"
#include "run_outcome.h"

#include <gtest/gtest.h>

#include <vector>

namespace merk {
namespace {

struct TKept final : TProblemSink {
    void Report(const TProblem& problem) override { Problems.push_back(problem); }
    std::vector<TProblem> Problems;
};

TProblem SomeError() {
    TProblem p;
    p.Code = 1005;
    p.Where = 6199;
    p.Detail = "DBF001.DBT: record 3, block 7: no memo signature";
    p.Addr = TErrorAddr{true, 0x12, 0x3456};
    return p;
}

TEST(Problem, TheDefaultSinkRaisesTheErrorWhereItWasFound) {
    const auto out = test::RunAsProgram([] { ReportProblem(SomeError()); });
    EXPECT_TRUE(out.Ended);
    EXPECT_EQ(out.Code, 1005);
    EXPECT_EQ(out.Addr.Segment, 0x12);
    EXPECT_EQ(out.Addr.Offset, 0x3456);
    EXPECT_EQ(out.Detail, "DBF001.DBT: record 3, block 7: no memo signature");

    // On a helper thread the error is kept, as a RunError there is.
    TRunFault fault;
    EXPECT_TRUE(CaptureRunError([] { ReportProblem(SomeError()); }, fault));
    EXPECT_EQ(fault.Code, 1005);
    EXPECT_EQ(fault.Addr.Offset, 0x3456);
    EXPECT_EQ(fault.Detail, "DBF001.DBT: record 3, block 7: no memo signature");

    TProblem notice = SomeError();
    notice.Kind = TProblemKind::Notice;
    EXPECT_FALSE(test::RunAsProgram([&] { ReportProblem(notice); }).Ended);
}

TEST(Problem, ASinkInForceTakesThemForItsScope) {
    TKept kept;
    {
        TProblemSinkScope scope(kept);
        ReportProblem(SomeError());
        TProblem plain;
        plain.Code = 2;
        ReportProblem(plain); // an error without an address gets the caller's
        // The end of an Error chain reports the pending problem whole, any other code plainly.
        const TProblem pending = SomeError();
        TPendingProblemScope scopeOfPending(pending);
        ReportErrorCode(1005, 6199);
        ReportErrorCode(1004, 2102);
    }
    ASSERT_EQ(kept.Problems.size(), 4u);
    EXPECT_EQ(kept.Problems[0].Addr.Offset, 0x3456);
    EXPECT_TRUE(kept.Problems[1].Addr.Set);
    EXPECT_EQ(kept.Problems[2].Detail, SomeError().Detail);
    EXPECT_EQ(kept.Problems[3].Code, 1004);
    EXPECT_EQ(kept.Problems[3].Where, 2102);
    EXPECT_EQ(&ProblemSink(), &DefaultProblemSink());
}

} // namespace
} // namespace merk
