// The run-time error report: screen lines, the ERROR.LOG line, the user break.
#include "errors/error_report.h"
#include "run_outcome.h"

#include "temp_dir.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <sys/stat.h>

namespace merk {
namespace {

namespace fs = std::filesystem;

// Records what the report writes, one string per call.
class TRecordingConsole : public TReportConsole {
  public:
    // Collects every call in order in a single string, control calls as tags such as <bell>, so
    // comparing the whole string checks the sequence as well as the text.
    std::string Log;
    void ClearScreen() override { Log += "<clear>"; }
    // Foreground comes first: SetColors(15, 0) is recorded as <15/0>.
    void SetColors(int fg, int bg) override {
        Log += "<" + std::to_string(fg) + "/" + std::to_string(bg) + ">";
    }
    void Write(std::string_view text) override { Log += text; }
    void EndLine() override { Log += "\n"; }
    void Bell() override { Log += "<bell>"; }
};

// The log prints the third value, then the second, then the year: {1997, 2, 1, 9, 5, 3} becomes
// "01/02/1997 09:05:03". The second and third values differ, so swapping them would show, and the
// single digits show the zero padding.
TClockReading FixedClock() {
    return {1997, 2, 1, 9, 5, 3};
}

using test::ReadFile;

// Points the report's global console, clock and log path at values the tests control, and runs
// each body with the report installed. The log file itself is not created here, so a test can tell
// from its existence whether anything was logged.
class ErrorReport : public ::testing::Test {
  protected:
    void SetUp() override {
        log_ = dir_ / "ERROR.LOG";
        SetReportConsole(&console_);
        SetReportClock(FixedClock);
        SetErrorLogPath(log_.string());
    }
    void TearDown() override {
        // The console is a member of the fixture, so the global pointer to it must be dropped
        // before the fixture is destroyed.
        SetReportConsole(nullptr);
        SetReportClock(nullptr);
        SetErrorLogPath("ERROR.LOG");
    }
    test::TRunOutcome Run(const std::function<void()>& body) {
        return test::RunAsProgram(body, [] { InstallErrorReport(); });
    }

    TRecordingConsole console_;
    // Must stay declared before dir_, which is initialised from its Path; members are initialised
    // in order of declaration.
    test::TTempDir tmp_{"merk_report"};
    const fs::path dir_ = tmp_.Path;
    fs::path log_;
};

TEST_F(ErrorReport, RunErrorIsShownAndLogged) {
    auto out = Run([] { Halt(1006); });
    // The space after \xFE also ends the hex escape, which would otherwise take in any hex digit
    // that followed.
    EXPECT_EQ(console_.Log, "<clear><15/0>\n"
                            "Murphy arround, please contact: Tandrel Developments !!!!!!\n"
                            "\n"
                            "\xFE Runtime error 1006 at 0000:0000 (Unknown error (#1006))"
                            "<bell><bell><bell>\n");
    EXPECT_EQ(ReadFile(log_),
              "01/02/1997 09:05:03 Runtime error 1006 at 0000:0000 (Unknown error (#1006))\r\n");
    // Once reported, the error is cleared: code 0 and no address, while the exit status still
    // tells of the failure.
    EXPECT_EQ(out.Code, 0);
    EXPECT_FALSE(out.Addr.Set);
    EXPECT_EQ(out.Status, 1);
}

TEST_F(ErrorReport, AddressAndDetailLineAreShown) {
    auto out = Run([] { RunFileError(1003, "/shop/DBF001.DBF", "no numeric field \"TAX\""); });
    ASSERT_TRUE(out.Handlers.size() == 1);
    std::string expectLog = ReadFile(log_);
    // The log keeps its layout: no detail there; the address is the caller's, non-zero.
    EXPECT_EQ(expectLog.find("DBF001"), std::string::npos);
    EXPECT_EQ(expectLog.find("0000:0000"), std::string::npos);
    // The detail line names the file without its directory: /shop/DBF001.DBF is shown as
    // DBF001.DBF.
    EXPECT_NE(console_.Log.find("(Unknown error (#1003))<bell><bell><bell>\n"
                                "DBF001.DBF: no numeric field \"TAX\"\n"),
              std::string::npos);
}

// The bytes of a crafted table and its name in the detail line: escaped, so the report's
// line is one line, ends with what failed and acts on no terminal; the log line is its own.
TEST_F(ErrorReport, DetailLineOfCraftedBytesIsOneLine) {
    Run([] {
        // The explicit length keeps the NUL in the string: 24 characters before it, the NUL and 17
        // after it make 42. Without the length the text would end at "of type ".
        RunFileError(1004, "/shop/A\nB\x1b]0;x\x07.DBF",
                     std::string("field \"ARTICLE\" of type \0 is no memo field", 42));
    });
    EXPECT_NE(console_.Log.find("<bell><bell><bell>\n"
                                "A\\x0aB\\x1b]0;x\\x07.DBF: field \"ARTICLE\" of type \\x00 is no "
                                "memo field\n"),
              std::string::npos)
        << console_.Log;
    const std::string log = ReadFile(log_);
    // The address between the two checked parts is left out, as it depends on where the caller's
    // code lies.
    EXPECT_TRUE(log.starts_with("01/02/1997 09:05:03 Runtime error 1004 at ")) << log;
    EXPECT_TRUE(log.ends_with(" (Unknown error (#1004))\r\n")) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
}

TEST_F(ErrorReport, ExistingLogGetsTheLineAtItsEnd) {
    // The temporary stream closes at the end of this statement, so the earlier line is in the file
    // before the report appends to it.
    std::ofstream(log_, std::ios::binary) << "earlier line\r\n";
    Run([] { Halt(200); });
    EXPECT_EQ(ReadFile(log_), "earlier line\r\n"
                              "01/02/1997 09:05:03 Runtime error 200 at 0000:0000 "
                              "(Division by zero)\r\n");
}

TEST_F(ErrorReport, UserBreakWritesOneLineAndNoLog) {
    auto out = Run([] {
        RequestBreak();
        CheckBreak();
    });
    // An exact comparison, so it also rules out a cleared screen, colours and bells.
    EXPECT_EQ(console_.Log, "User used ^C to abort program\n");
    EXPECT_FALSE(fs::exists(log_));
    EXPECT_EQ(out.Status, 255);
}

TEST_F(ErrorReport, NormalEndLeavesNoTrace) {
    auto out = Run([] {});
    EXPECT_EQ(console_.Log, "");
    EXPECT_FALSE(fs::exists(log_));
    EXPECT_EQ(out.Status, 0);
}

TEST_F(ErrorReport, RemovedReportIsNotCalled) {
    auto out = Run([] {
        RemoveErrorReport();
        Halt(3);
    });
    EXPECT_EQ(console_.Log, "");
    // With no report to clear it, the code given to Halt is still there at the end.
    EXPECT_EQ(out.Code, 3);
}

TEST_F(ErrorReport, FailedLogRaisesAnIoErrorAfterTheScreenReport) {
    // A log path whose directory is a plain file cannot be created, also for root.
    std::ofstream(dir_ / "plain") << "x";
    SetErrorLogPath((dir_ / "plain" / "ERROR.LOG").string());
    auto out = Run([] { Halt(200); });
    EXPECT_NE(console_.Log.find("(Division by zero)"), std::string::npos);
    // The code is now that of the failed log, 3, in place of the 200 the program halted with.
    EXPECT_EQ(out.Code, 3);
    EXPECT_EQ(out.Status, 1);
}

// An ERROR.LOG that is a link or a named pipe is neither followed nor waited for: nothing is
// logged, the report says so in one line, and the status is still 1.
TEST_F(ErrorReport, LogThatIsNoRegularFileIsLeftAlone) {
    const fs::path target = dir_ / "target.txt";
    struct TCase {
        const char* What;
        std::function<void()> Plant;
        const char* Line;
    };
    // Each case would betray a plain open in its own way: the first link would change target.txt,
    // the dangling one would create new.txt, and the pipe, having no reader, would block the open
    // for writing.
    const TCase cases[] = {
        {"link to a file",
         [&] {
             std::ofstream(target) << "keep";
             fs::create_symlink(target, log_);
         },
         "ERROR.LOG: not a regular file (symbolic link), nothing logged"},
        {"dangling link", [&] { fs::create_symlink(dir_ / "new.txt", log_); },
         "ERROR.LOG: not a regular file (symbolic link), nothing logged"},
        {"named pipe", [&] { ASSERT_EQ(mkfifo(log_.c_str(), 0644), 0); },
         "ERROR.LOG: not a regular file (named pipe), nothing logged"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        c.Plant();
        // Both link cases expect the same line, so text left from the first would let the second
        // pass.
        console_.Log.clear();
        auto out = Run([] { Halt(1006); });
        EXPECT_NE(console_.Log.find(std::string(c.Line) + "\n"), std::string::npos) << console_.Log;
        EXPECT_EQ(out.Status, 1);
        EXPECT_FALSE(fs::exists(dir_ / "new.txt"));
        // Removes the link itself, not its target, and frees the name: create_symlink and mkfifo
        // fail on one that exists.
        fs::remove(log_);
    }
    EXPECT_EQ(ReadFile(target), "keep");
}

// HexWord pads to four upper-case digits. TwoDigits pads to at least two but never cuts, so a year
// passes whole. A number without a text of its own, negative ones included, is quoted in the
// fallback.
TEST(ErrorReportTexts, Formatting) {
    EXPECT_EQ(HexWord(0), "0000");
    EXPECT_EQ(HexWord(0x2A3F), "2A3F");
    EXPECT_EQ(HexWord(0xFFFF), "FFFF");
    EXPECT_EQ(TwoDigits(0), "00");
    EXPECT_EQ(TwoDigits(9), "09");
    EXPECT_EQ(TwoDigits(10), "10");
    EXPECT_EQ(TwoDigits(1997), "1997");
    EXPECT_EQ(RunErrorText(2), "File not found");
    EXPECT_EQ(RunErrorText(213), "Collection index out of range");
    EXPECT_EQ(RunErrorText(216), "General Protection fault");
    EXPECT_EQ(RunErrorText(1006), "Unknown error (#1006)");
    EXPECT_EQ(RunErrorText(-3), "Unknown error (#-3)");
}

} // namespace
} // namespace merk
