// A third source kind, added as a kind is added: its converter in a file of its own
// (lindo_kind.cpp) and one row in a table of kinds, which the command line's entry is given.
#include "app/command_line.h"
#include "dbase/disk_file.h"
#include "dbase/work_area.h"
#include "extract/table_walk.h"
#include "lindo_kind.h"
#include "platform/dos_files.h"
#include "platform/runtime.h"
#include "tablegen/table_gen.h"
#include "temp_dir.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>

namespace merk {
namespace {

using app::TSourceKind;

// The program's two kinds and the third one's row.
const std::array<TSourceKind, 3> kThreeKinds{
    app::SourceKinds()[0],
    app::SourceKinds()[1],
    TSourceKind{"lindo",
                "Lindo",
                "LINDO.DBF",
                "~L~indo Database",
                "Select Lindo-Database to Extract",
                "Lindo-Database Extracter",
                6,
                274,
                &test::kLindoConversion,
                {}},
};

// What a run of the command line wrote to standard output and standard error.
struct TOutput {
    int Status = 0;
    std::string Out;
    std::string Err;
};

// Runs `body` with standard output and standard error going into files of `dir`.
TOutput Captured(const test::TTempDir& dir, const std::function<int()>& body) {
    std::fflush(stdout);
    std::fflush(stderr);
    const int savedOut = dup(1);
    const int savedErr = dup(2);
    const int out = open((dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open((dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(out, 1);
    dup2(err, 2);
    TOutput r;
    r.Status = body();
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    for (int fd : {out, err, savedOut, savedErr})
        close(fd);
    r.Out = test::ReadFile(dir / "stdout");
    r.Err = test::ReadFile(dir / "stderr");
    return r;
}

class ThirdKind : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetRuntime();
        InitDiskFiles();
        InitWorkAreas();
        DosGetDir(savedDir_);
        DosChDir(tmp_.Path.string());
    }
    void TearDown() override {
        AreaCloseAll();
        DosChDir(savedDir_);
        SetConversionJobs(0);
        ResetRuntime();
    }

    // A Lindo table of three records; without the PRICE field when `withPrice` is false.
    std::string WriteTable(const std::string& name, bool withPrice) {
        tablegen::TGenTable table;
        table.Fields = {{"NAME", 'C', 12, 0}};
        if (withPrice) table.Fields.push_back({"PRICE", 'N', 8, 2});
        const std::vector<tablegen::TGenRecord> records = {
            {"Keyboard", "19.90"}, {"Mouse", "7.5"}, {"Cable", "0"}};
        const std::string path = tmp_ / name;
        EXPECT_TRUE(tablegen::WriteFile(path, tablegen::BuildDbf(table, records)));
        return path;
    }

    // The command line of `args` parsed against the three kinds, then run as main runs it.
    TOutput Run(const std::vector<std::string>& args) {
        const TCommandLine cmd = ParseCommandLine(args, nullptr, kThreeKinds);
        EXPECT_EQ(cmd.Kind, &kThreeKinds[2]);
        return Captured(tmp_, [&] {
            return cmd.Action == TCommandLine::TAction::Check ? RunChecks(cmd)
                                                              : RunConversions(cmd);
        });
    }

    test::TTempDir tmp_{"kind3"};
    std::string savedDir_;
};

TEST_F(ThirdKind, ConvertsAndChecksThroughTheCommandLine) {
    const std::string table = WriteTable("LINDO.DBF", true);
    const TOutput converted = Run({"--lindo", "-q", "LINDO.DBF"});
    EXPECT_EQ(converted.Status, 0) << converted.Err;
    EXPECT_EQ(converted.Out, "Created File: " + (tmp_ / "LINDO.CVT") + "\n");
    EXPECT_EQ(converted.Err, "");
    EXPECT_EQ(test::ReadFile(tmp_ / "LINDO.CVT"), "@SHOPTYPE=LIST\r\n"
                                                  "Keyboard\r\n@PRICE=19.90\r\n@\r\n"
                                                  "Mouse\r\n@PRICE=7.50\r\n@\r\n"
                                                  "Cable\r\n@PRICE=0.00\r\n@\r\n");

    const TOutput checked = Run({"--check", "--lindo", "LINDO.DBF"});
    EXPECT_EQ(checked.Status, 0);
    EXPECT_EQ(checked.Out, "LINDO.DBF: 3 records read, 0 errors, 0 notices\n");
}

// The kind's required fields are its conversion's: a table without one fails in both modes,
// and the earlier output is kept.
TEST_F(ThirdKind, AMissingRequiredFieldFailsTheTable) {
    WriteTable("PRICES.DBF", false);
    ASSERT_TRUE(tablegen::WriteFile(tmp_ / "PRICES.CVT", {'o', 'l', 'd'}));
    const TOutput converted = Run({"--lindo", "-q", "PRICES.DBF"});
    EXPECT_EQ(converted.Status, 1);
    EXPECT_EQ(converted.Out, "");
    EXPECT_EQ(converted.Err, "merkext: PRICES.DBF: no field \"PRICE\" (run-time error 1003)\n");
    EXPECT_EQ(test::ReadFile(tmp_ / "PRICES.CVT"), "old");

    const TOutput checked = Run({"--check", "--lindo", "PRICES.DBF"});
    EXPECT_EQ(checked.Status, 1);
    EXPECT_NE(checked.Out.find("PRICES.DBF: "), std::string::npos) << checked.Out;
    EXPECT_NE(checked.Out.find("no field \"PRICE\" (run-time error 1003)\n"), std::string::npos)
        << checked.Out;
    EXPECT_NE(checked.Out.find("1 error, 0 notices"), std::string::npos) << checked.Out;
}

// The help and the usage mistakes name the kinds of the table they were given.
TEST_F(ThirdKind, TheHelpAndTheMistakesNameIt) {
    const std::string help = HelpText(kThreeKinds);
    EXPECT_NE(help.find("      --orvalo            Orvalo product tables (ORVALO.DBF)\n"
                        "      --lindo             Lindo product tables (LINDO.DBF)\n"),
              std::string::npos)
        << help;
    EXPECT_EQ(HelpText(app::SourceKinds()).find("lindo"), std::string::npos);
    const TCommandLine none = ParseCommandLine({"A.DBF"}, nullptr, kThreeKinds);
    EXPECT_EQ(none.Problem, "say which kind of table: --merkato, --orvalo or --lindo");
    const TCommandLine two =
        ParseCommandLine({"--lindo", "--orvalo", "A.DBF"}, nullptr, kThreeKinds);
    EXPECT_EQ(two.Problem, "choose one kind of table: --merkato, --orvalo or --lindo");
    // Not a kind of the program's own table.
    EXPECT_EQ(ParseCommandLine({"--lindo", "A.DBF"}).Action, TCommandLine::TAction::Usage);
}

} // namespace
} // namespace merk
