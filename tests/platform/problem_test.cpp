// Problems as values: the default sink raises an error as it was found and ignores a notice;
// a sink in force for a scope takes them instead.
#include "platform/problem.h"
#include "run_outcome.h"

#include <gtest/gtest.h>

#include <thread>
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
    p.File = "/shop/DBF001.DBT";
    p.Record = 3;
    p.Block = 7;
    p.What = "no memo signature";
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
    // The value itself is kept, not only its text.
    EXPECT_EQ(fault.File, "/shop/DBF001.DBT");
    EXPECT_EQ(fault.Record, 3);
    EXPECT_EQ(fault.Block, 7);
    EXPECT_EQ(DetailLine(fault), "DBF001.DBT: record 3, block 7: no memo signature");

    TProblem notice = SomeError();
    notice.Kind = TProblemKind::Notice;
    EXPECT_FALSE(test::RunAsProgram([&] { ReportProblem(notice); }).Ended);
}

// Raised on a helper thread, kept, raised again on the program's: the value arrives whole at
// the table's end and at the program's, and its detail line is made only there.
TEST(Problem, TheRaisedValueTravelsWholeAcrossThreads) {
    TRunFault onHelper;
    bool failed = false;
    std::thread helper([&] {
        TProblem p = SomeError();
        p.Field = "ARTICLE";
        failed = CaptureRunError([&] { ReportProblem(p); }, onHelper);
    });
    helper.join();
    ASSERT_TRUE(failed);
    TRunFault back;
    EXPECT_TRUE(RunRecoverable([&] { RaiseRunFault(onHelper); }, back));
    EXPECT_EQ(back.Code, 1005);
    EXPECT_EQ(back.Where, 6199);
    EXPECT_EQ(back.File, "/shop/DBF001.DBT");
    EXPECT_EQ(back.Record, 3);
    EXPECT_EQ(back.Field, "ARTICLE");
    EXPECT_EQ(back.Block, 7);
    EXPECT_EQ(back.What, "no memo signature");
    EXPECT_EQ(back.Addr.Offset, 0x3456);
    EXPECT_EQ(RunErrorDetail(), ""); // the program goes on as before the table

    const auto out = test::RunAsProgram([&] { RaiseRunFault(onHelper); });
    EXPECT_EQ(out.Code, 1005);
    EXPECT_EQ(out.Detail, "DBF001.DBT: record 3, block 7: no memo signature");
}

TEST(Problem, ASinkInForceTakesThemForItsScope) {
    TKept kept;
    {
        TProblemSinkScope scope(kept);
        ReportProblem(SomeError());
        TProblem plain;
        plain.Code = 2;
        ReportProblem(plain); // an error without an address gets the caller's
    }
    ASSERT_EQ(kept.Problems.size(), 2u);
    EXPECT_EQ(kept.Problems[0].Addr.Offset, 0x3456);
    EXPECT_TRUE(kept.Problems[1].Addr.Set);
    EXPECT_EQ(&ProblemSink(), &DefaultProblemSink());
}

// The one rendering of a detail line, from the facts of the value.
TEST(Problem, TheDetailLineIsMadeFromTheValue) {
    struct TCase {
        const char* File;
        std::int32_t Record;
        std::int64_t Block;
        bool Structural;
        const char* What;
        const char* Line;
    };
    const TCase cases[] = {
        {"/shop/DBF001.DBT", 3, 7, false, "no memo signature",
         "DBF001.DBT: record 3, block 7: no memo signature"},
        {"DBF001.DBT", 0, 7, false, "bad", "DBF001.DBT: block 7: bad"},
        {"shop/DBF001.DBF", 12, -1, false, "computed number is NAN, not written",
         "DBF001.DBF: record 12: computed number is NAN, not written"},
        // A structural problem is named without the record it was met at.
        {"DBF001.DBF", 4, -1, true, "no field \"TAX\"", "DBF001.DBF: no field \"TAX\""},
        // Nothing said what failed: the line says where.
        {"/shop/DBF001.DBF", 12, -1, false, "", "DBF001.DBF: failed at record 12"},
        {"/shop/DBF001.DBF", 0, -1, false, "", "DBF001.DBF: failed"},
        {"", 2, -1, false, "out of memory", "record 2: out of memory"},
        {"", 0, -1, false, "", ""},
    };
    for (const TCase& c : cases) {
        TProblem p;
        p.File = c.File;
        p.Record = c.Record;
        p.Block = c.Block;
        p.Structural = c.Structural;
        p.What = c.What;
        EXPECT_EQ(DetailLine(p), c.Line);
    }
}

} // namespace
} // namespace merk
