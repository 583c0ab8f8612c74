// The exit chain, run-time errors, exit status and the user break.
#include "run_outcome.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

namespace merk {
namespace {

// Runs small bodies through test::RunAsProgram and checks how they end: which exit handlers ran,
// with what code, address, detail line and process status. The handlers append a letter and mostly
// the current ExitCode to this shared trace, so one string shows both order and code. It must be
// emptied before a run, which InstallAB or the test does. Later tests check the detail line built
// from the table and record in force, and how foreign exceptions become run-time errors.
std::string gTrace;
TExitProc gSavedA = nullptr;
TExitProc gSavedB = nullptr;

// Puts the saved handler back first, so the chain goes on with the one installed before it.
void HandlerA() {
    ExitProc = gSavedA;
    gTrace += "A" + std::to_string(ExitCode);
}

void HandlerB() {
    ExitProc = gSavedB;
    gTrace += "B" + std::to_string(ExitCode);
}

// Clears the code after reporting, as the error report does.
void ClearingHandler() {
    ExitProc = gSavedB;
    gTrace += "C";
    ExitCode = 0;
    ErrorAddr = TErrorAddr{};
}

// The chain is moved on before the error is raised. Otherwise the new error would find this same
// handler at the head again.
void FailingHandler() {
    ExitProc = gSavedB;
    gTrace += "F";
    RunError(101);
}

// B is installed last and so runs first. Each handler needs its own saved pointer, or the link to
// the older one would be lost.
void InstallAB() {
    gTrace.clear();
    InstallExitProc(gSavedA, HandlerA);
    InstallExitProc(gSavedB, HandlerB);
}

TEST(Runtime, HandlersRunNewestFirstOnNormalEnd) {
    auto out = test::RunAsProgram([] {}, InstallAB);
    // Ended tells a body that was cut short from one that returned; the handlers run in both
    // cases.
    EXPECT_FALSE(out.Ended);
    EXPECT_EQ(gTrace, "B0A0");
    EXPECT_EQ(out.Handlers, (std::vector<TExitProc>{HandlerB, HandlerA}));
    EXPECT_EQ(out.Status, 0);
}

TEST(Runtime, RunErrorUnwindsAndSetsCodeAndAddress) {
    bool after = false;
    auto out = test::RunAsProgram(
        [&] {
            RunError(1006);
            after = true;
        },
        InstallAB);
    EXPECT_TRUE(out.Ended);
    EXPECT_FALSE(after);
    EXPECT_EQ(gTrace, "B1006A1006");
    EXPECT_EQ(out.Code, 1006);
    EXPECT_TRUE(out.Addr.Set);
    // The process status is 1, not the code 1006, which would not fit in the 8 bits of an exit
    // status.
    EXPECT_EQ(out.Status, 1);
}

// The address must be repeatable, so that two reports of one fault can be matched. Both runs use
// the same lambda and therefore the same call.
TEST(Runtime, SameFaultGivesSameAddress) {
    auto fault = [] { RunError(200); };
    auto a = test::RunAsProgram(fault);
    auto b = test::RunAsProgram(fault);
    EXPECT_EQ(a.Addr.Segment, b.Addr.Segment);
    EXPECT_EQ(a.Addr.Offset, b.Addr.Offset);
    EXPECT_NE(std::uint32_t(a.Addr.Segment) << 16 | a.Addr.Offset, 0u);
}

// A deliberate stop differs from a run-time error by the missing address; a code of 3 still gives
// status 1.
TEST(Runtime, HaltHasNoAddress) {
    auto out = test::RunAsProgram([] { Halt(3); });
    EXPECT_EQ(out.Code, 3);
    EXPECT_FALSE(out.Addr.Set);
    EXPECT_EQ(out.Status, 1);
}

TEST(Runtime, StatusStaysOneWhenAReportClearsTheCode) {
    gTrace.clear();
    auto out =
        test::RunAsProgram([] { RunError(2); }, [] { InstallExitProc(gSavedB, ClearingHandler); });
    EXPECT_EQ(gTrace, "C");
    EXPECT_EQ(out.Code, 0);
    EXPECT_EQ(out.Status, 1);
}

// A starts with no error pending, yet A sees 101: the code raised in the first handler reaches the
// next one, and the first is not run again.
TEST(Runtime, ErrorInsideHandlerGoesOnDownTheChain) {
    auto out = test::RunAsProgram([] {},
                                  [] {
                                      gTrace.clear();
                                      InstallExitProc(gSavedA, HandlerA);
                                      InstallExitProc(gSavedB, FailingHandler);
                                  });
    EXPECT_EQ(gTrace, "FA101");
    EXPECT_EQ(out.Code, 101);
    EXPECT_EQ(out.Status, 1);
}

TEST(Runtime, UserBreakEndsWith255) {
    auto out = test::RunAsProgram(
        [] {
            RequestBreak();
            CheckBreak();
        },
        InstallAB);
    EXPECT_EQ(gTrace, "B255A255");
    EXPECT_FALSE(out.Addr.Set);
    // Unlike the other failures here, a break keeps its code as the status.
    EXPECT_EQ(out.Status, 255);
}

TEST(Runtime, SigintIsTheUserBreak) {
    auto out = test::RunAsProgram([] {
        InstallBreakHandlers();
        // The signal is raised before CheckBreak, which is the point where the program ends with
        // the break.
        raise(SIGINT);
        CheckBreak();
    });
    EXPECT_EQ(out.Code, 255);
    EXPECT_EQ(out.Status, 255);
}

TEST(Runtime, ExpectRunErrorHelper) {
    EXPECT_RUN_ERROR(RunError(213), 213);
    // An expected code of 0 stands for a body that raises nothing.
    EXPECT_RUN_ERROR((void)0, 0);
}

// Every code a conversion can end with gets a detail line naming the table: its own where
// the raising layer knows more, else one with the record the conversion was at.
TEST(Runtime, EveryErrorOfAConversionNamesTheTable) {
    const int codes[] = {2,   3,   4,   5,    6,    12,   100,  101, 103,
                         203, 205, 213, 1003, 1004, 1005, 1007, 1008};
    for (int code : codes) {
        SCOPED_TRACE(code);
        // Starts each code from a clean state, so a detail left by the one before cannot pass for
        // a new one.
        ResetRuntime();
        TErrorContextScope context("/shop/DBF001.DBF");
        EXPECT_RUN_ERROR(RunError(code), code);
        EXPECT_EQ(RunErrorDetail(), "DBF001.DBF: failed");
        ClearRunErrorDetail();
        // With no record set the line ends at "failed"; with 12 it gains "at record 12".
        RunErrorContext().Record = 12;
        EXPECT_RUN_ERROR(RunError(code), code);
        EXPECT_EQ(RunErrorDetail(), "DBF001.DBF: failed at record 12");
        ClearRunErrorDetail();
        // The record is still 12 here, yet the file and text given with the error win over the
        // context.
        EXPECT_RUN_ERROR(RunFileError(code, "/out/DBF001.CVT", "write failed"), code);
        EXPECT_EQ(RunErrorDetail(), "DBF001.CVT: write failed");
    }
    ResetRuntime();
    EXPECT_RUN_ERROR(RunError(5), 5);
    EXPECT_EQ(RunErrorDetail(), ""); // outside a conversion nothing is made up
}

// Exceptions that are not the run-time layer's own end the program as run-time errors, with
// the exit chain run and status 1, instead of aborting it.
TEST(Runtime, EscapedExceptionsAreRunTimeErrors) {
    // A null Detail leaves the line unchecked, as the system's wording of that error may differ.
    struct TCase {
        const char* What;
        std::function<void()> Body;
        int Code;
        const char* Detail;
    };
    const TCase cases[] = {
        {"bad_alloc", [] { throw std::bad_alloc(); }, 203, "DBF001.DBF: out of memory"},
        {"thread start",
         [] {
             throw std::system_error(
                 std::make_error_code(std::errc::resource_unavailable_try_again), "thread");
         },
         203, nullptr},
        {"other", [] { throw std::runtime_error("odd"); }, 216,
         "DBF001.DBF: unexpected failure: odd"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        auto out = test::RunAsProgram(
            [&] {
                // The exception leaves through this scope, and the detail line must still name the
                // table afterwards.
                TErrorContextScope context("shop/DBF001.DBF");
                c.Body();
            },
            [] { InstallExitProc(gSavedA, HandlerA); });
        EXPECT_TRUE(out.Ended);
        EXPECT_EQ(out.Code, c.Code);
        EXPECT_EQ(out.Status, 1);
        EXPECT_EQ(out.Handlers.size(), 1u);
        if (c.Detail) {
            EXPECT_EQ(out.Detail, c.Detail);
        }
    }
}

} // namespace
} // namespace merk
