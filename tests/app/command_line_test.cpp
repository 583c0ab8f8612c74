// The command line's parser, its failure lines and the progress line's fitting.
#include "app/command_line.h"
#include "app/progress_line.h"
#include "platform/char_cells.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string_view>
#include <vector>

namespace {

using merk::TCommandLine;
using TAction = TCommandLine::TAction;

// One row of the parser's table: the arguments without the program's name, the value of
// MERKEXT_JOBS, and what must come back. How many of the fields are compared depends on Action. A
// Usage row is judged by its Problem alone, and Interactive, Help and Version rows by nothing but
// the action.
struct TParseCase {
    std::vector<std::string> Args;
    // Null stands for a variable that is not set. The rows expect an empty string to give the same
    // result as null, with no warning.
    const char* JobsVariable;
    TAction Action;
    const char* Kind; // option of the kind, or ""
    bool Quiet;
    // 0 is expected both for an explicit "-j 0" and when no job count is on the command line. A
    // valid MERKEXT_JOBS, such as "3", leaves this at 0 too, so the field shows the option and not
    // the variable.
    int Jobs;
    const char* OutputDir;
    std::vector<std::string> Tables;
    const char* Problem; // for Usage; a warning otherwise ("" none)
};

// Arguments are judged from left to right, so order matters: "--help --bogus" gives Help, while
// "--bogus --help" fails at the first word. Options may follow tables, "--" ends the options, a
// lone "-" is a table, and a long option may be shortened while it stays unique.
TEST(CommandLine, ParsesAsGetoptLong) {
    // Single letters for the four actions that most rows use; Interactive, Help and Version are
    // spelled out in theirs.
    const TAction C = TAction::Convert, U = TAction::Usage, K = TAction::Check, I = TAction::Info;
    // The messages differ in how they name an option. "--qu=1" is reported by the full name
    // '--quiet', since the prefix was resolved first, while the ambiguous "--o=/tmp" is repeated
    // as typed, value included. In a cluster such as "-qj2", q is taken alone and the rest, "2",
    // becomes the value of j.
    const TParseCase cases[] = {
        {{}, nullptr, TAction::Interactive, "", false, 0, "", {}, ""},
        {{"--merkato", "A.DBF"}, nullptr, C, "merkato", false, 0, "", {"A.DBF"}, ""},
        {{"A.DBF", "--orvalo", "B.DBF"},
         nullptr,
         C,
         "orvalo",
         false,
         0,
         "",
         {"A.DBF", "B.DBF"},
         ""},
        {{"--merkato", "--", "-x.DBF"}, nullptr, C, "merkato", false, 0, "", {"-x.DBF"}, ""},
        {{"--merkato", "-", "x"}, nullptr, C, "merkato", false, 0, "", {"-", "x"}, ""},
        {{"--jobs=3", "--merkato", "a"}, nullptr, C, "merkato", false, 3, "", {"a"}, ""},
        {{"--jobs", "3", "--merkato", "a"}, nullptr, C, "merkato", false, 3, "", {"a"}, ""},
        {{"-j3", "--merkato", "a"}, nullptr, C, "merkato", false, 3, "", {"a"}, ""},
        {{"-qj2", "--orvalo", "a"}, nullptr, C, "orvalo", true, 2, "", {"a"}, ""},
        {{"-j", "0", "--orvalo", "a"}, nullptr, C, "orvalo", false, 0, "", {"a"}, ""},
        {{"--jobs=8", "--orvalo", "a"}, nullptr, C, "orvalo", false, 8, "", {"a"}, ""},
        {{"--merk", "a"}, nullptr, C, "merkato", false, 0, "", {"a"}, ""},
        {{"-o", "out", "--orvalo", "a"}, nullptr, C, "orvalo", false, 0, "out", {"a"}, ""},
        {{"--output-dir=o/p", "--orvalo", "a"}, nullptr, C, "orvalo", false, 0, "o/p", {"a"}, ""},
        {{"--merkato", "--merkato", "a"}, nullptr, C, "merkato", false, 0, "", {"a"}, ""},
        {{"--orvalo", "a"}, "3", C, "orvalo", false, 0, "", {"a"}, ""},
        {{"--orvalo", "a"}, "0", C, "orvalo", false, 0, "", {"a"}, ""},
        {{"--orvalo", "a"},
         "9",
         C,
         "orvalo",
         false,
         0,
         "",
         {"a"},
         "ignoring MERKEXT_JOBS='9' (not a number from 0 to 8)"},
        {{"--orvalo", "a"},
         "two",
         C,
         "orvalo",
         false,
         0,
         "",
         {"a"},
         "ignoring MERKEXT_JOBS='two' (not a number from 0 to 8)"},
        {{"--help", "--bogus"}, nullptr, TAction::Help, "", false, 0, "", {}, ""},
        {{"--orvalo", "a", "-V"}, nullptr, TAction::Version, "", false, 0, "", {}, ""},
        {{"--bogus", "--help"}, nullptr, U, "", false, 0, "", {}, "unrecognized option '--bogus'"},
        {{"--bogus", "x"}, nullptr, U, "", false, 0, "", {}, "unrecognized option '--bogus'"},
        {{"-x"}, nullptr, U, "", false, 0, "", {}, "invalid option -- 'x'"},
        {{"--orvalo", "-xq", "a"}, nullptr, U, "", false, 0, "", {}, "invalid option -- 'x'"},
        {{"a", "--orvalo", "b", "--bogus=1", "c"},
         nullptr,
         U,
         "",
         false,
         0,
         "",
         {},
         "unrecognized option '--bogus'"},
        {{"a", "--orvalo", "b", "--quiet=1"},
         nullptr,
         U,
         "",
         false,
         0,
         "",
         {},
         "option '--quiet' doesn't allow an argument"},
        {{"--orvalo", "a", "--jobs"},
         nullptr,
         U,
         "",
         false,
         0,
         "",
         {},
         "option '--jobs' requires an argument"},
        {{"--orvalo", "a", "-j"},
         nullptr,
         U,
         "",
         false,
         0,
         "",
         {},
         "option requires an argument -- 'j'"},
        {{"--o", "a"},
         nullptr,
         U,
         "",
         false,
         0,
         "",
         {},
         "option '--o' is ambiguous; possibilities: '--output-dir' '--orvalo'"},
        {{"--o=/tmp", "--orvalo", "a"},
         nullptr,
         U,
         "",
         false,
         0,
         "",
         {},
         "option '--o=/tmp' is ambiguous; possibilities: '--output-dir' '--orvalo'"},
        {{"--qu=1", "a"},
         nullptr,
         U,
         "",
         false,
         0,
         "",
         {},
         "option '--quiet' doesn't allow an argument"},
        // An empty MERKEXT_JOBS is one not set.
        {{"--orvalo", "a"}, "", C, "orvalo", false, 0, "", {"a"}, ""},
        // Options that --info or --check has no use for are mistakes, named.
        {{"--info", "-q", "a"},
         nullptr,
         U,
         "",
         false,
         0,
         "",
         {},
         "--quiet cannot be used with --info"},
        {{"-j2", "--info", "a"},
         nullptr,
         U,
         "",
         false,
         0,
         "",
         {},
         "--jobs cannot be used with --info"},
        {{"--info", "a", "--output-dir=o"},
         nullptr,
         U,
         "",
         false,
         0,
         "",
         {},
         "--output-dir cannot be used with --info"},
        {{"--check", "-o", "o", "--orvalo", "a"},
         nullptr,
         U,
         "",
         false,
         0,
         "",
         {},
         "--output-dir cannot be used with --check"},
        {{"--check", "-qj2", "--orvalo", "a"}, nullptr, K, "orvalo", true, 2, "", {"a"}, ""},
        {{"--quiet=1", "a"},
         nullptr,
         U,
         "",
         false,
         0,
         "",
         {},
         "option '--quiet' doesn't allow an argument"},
        {{"-j", "9", "--orvalo", "a"},
         nullptr,
         U,
         "",
         false,
         0,
         "",
         {},
         "invalid number of jobs '9' (0 to 8)"},
        {{"--jobs=-1", "--orvalo", "a"},
         nullptr,
         U,
         "",
         false,
         0,
         "",
         {},
         "invalid number of jobs '-1' (0 to 8)"},
        {{"--jobs", "two", "--orvalo", "a"},
         nullptr,
         U,
         "",
         false,
         0,
         "",
         {},
         "invalid number of jobs 'two' (0 to 8)"},
        {{"--merkato", "--orvalo", "a"},
         nullptr,
         U,
         "",
         false,
         0,
         "",
         {},
         "choose one kind of table: --merkato or --orvalo"},
        {{"x.dbf"},
         nullptr,
         U,
         "",
         false,
         0,
         "",
         {},
         "say which kind of table: --merkato or --orvalo"},
        {{"-q"},
         nullptr,
         U,
         "",
         false,
         0,
         "",
         {},
         "say which kind of table: --merkato or --orvalo"},
        {{"--merkato"}, nullptr, U, "", false, 0, "", {}, "no table given"},
        {{"-o", "", "--merkato", "a"}, nullptr, U, "", false, 0, "", {}, "empty output directory"},
        {{"--check", "--merkato", "a"}, nullptr, K, "merkato", false, 0, "", {"a"}, ""},
        {{"-q", "--orvalo", "--check", "a", "b"},
         nullptr,
         K,
         "orvalo",
         true,
         0,
         "",
         {"a", "b"},
         ""},
        {{"--info", "a", "b"}, nullptr, I, "", false, 0, "", {"a", "b"}, ""},
        {{"--orvalo", "--info", "a"}, nullptr, I, "orvalo", false, 0, "", {"a"}, ""},
        {{"--check", "a"},
         nullptr,
         U,
         "",
         false,
         0,
         "",
         {},
         "say which kind of table: --merkato or --orvalo"},
        {{"--check", "--merkato"}, nullptr, U, "", false, 0, "", {}, "no table given"},
        {{"--info"}, nullptr, U, "", false, 0, "", {}, "no table given"},
        {{"--check", "--info", "--orvalo", "a"},
         nullptr,
         U,
         "",
         false,
         0,
         "",
         {},
         "choose either --check or --info"},
    };
    for (const TParseCase& c : cases) {
        // Brackets around each argument make an empty one visible in a failure: the row for an
        // empty output directory shows as "[-o] [] [--merkato] [a]".
        std::string shown;
        for (const std::string& a : c.Args)
            shown += "[" + a + "] ";
        // The null test must stay, because adding a null char pointer to a std::string is
        // undefined.
        SCOPED_TRACE(shown + (c.JobsVariable ? std::string("MERKEXT_JOBS=") + c.JobsVariable : ""));
        const TCommandLine cmd = merk::ParseCommandLine(c.Args, c.JobsVariable);
        EXPECT_EQ(cmd.Action, c.Action);
        // A refused command line is judged by its message only. The other fields of such a row are
        // fillers and say nothing about what the parser leaves in them.
        if (c.Action == U) {
            EXPECT_EQ(cmd.Problem, c.Problem);
            continue;
        }
        // Interactive, Help and Version end here with only the action compared, so a Problem or
        // Jobs written in one of those rows would not be tested.
        if (c.Action != C && c.Action != K && c.Action != I) continue;
        // Of the rows that get this far, only one of --info has no kind; Convert and Check cannot
        // pass the parser without one. The absence is a null pointer and not an empty name.
        if (std::string_view(c.Kind).empty()) {
            EXPECT_EQ(cmd.Kind, nullptr);
        } else {
            // ASSERT and not EXPECT, since the next line follows the pointer. A null here ends the
            // whole test, so the rows after it do not run.
            ASSERT_NE(cmd.Kind, nullptr);
            EXPECT_EQ(cmd.Kind->Option, c.Kind);
        }
        EXPECT_EQ(cmd.Quiet, c.Quiet);
        EXPECT_EQ(cmd.Jobs, c.Jobs);
        EXPECT_EQ(cmd.OutputDir, c.OutputDir);
        EXPECT_EQ(cmd.Tables, c.Tables);
        // For these actions Problem holds the one warning expected. The whole list is compared, so
        // an extra warning fails as well as a missing one. With MERKEXT_JOBS='9' the command line
        // is still accepted, Jobs stays 0 and the list has exactly one entry.
        EXPECT_EQ(cmd.Warnings, std::string_view(c.Problem).empty()
                                    ? std::vector<std::string>{}
                                    : std::vector<std::string>{c.Problem});
    }
}

// A table is the file named: a .DBF file in any case, nothing else.
TEST(CommandLine, OnlyADbfFileIsATable) {
    // The directory rows need real entries on disk; the other rows are judged by their spelling
    // and name files that need not exist.
    const merk::test::TTempDir tmp("merk_names");
    std::filesystem::create_directories(tmp.Path / "dir");
    // The link's target is a directory, so the row for it passes only if the check follows links.
    std::filesystem::create_directory_symlink(tmp.Path / "dir", tmp.Path / "link");
    const std::string dir = tmp.Path.string();
    const std::string notTable =
        "not a table: a table is a .DBF file, with its memo file beside it as .DBT";
    struct TCase {
        std::string Name;
        std::string Problem;
    };
    // The directories have no .DBF ending, yet they must get the message about directories, so
    // that question is settled before the ending is looked at. A name that is nothing but the
    // ending, ".DBF" or "shop/.dbf", is refused, and so is a file name followed by a slash.
    const TCase cases[] = {
        {"shop/DBF001.DBF", ""},
        {"dbf001.dbf", ""},
        {"a.Dbf", ""},
        {"missing/X.DBF", ""}, // read, and reported as missing, by the conversion
        {"", "a table's name is empty"},
        {"shop.txt", notTable},
        {"shop", notTable},
        {"DBF001.DBT", notTable},
        {"DBF001.DBF.bak", notTable},
        {".DBF", notTable},
        {"shop/.dbf", notTable},
        {"shop/DBF001.DBF/", notTable},
        {dir + "/dir", "is a directory, not a table"},
        {dir + "/dir/", "is a directory, not a table"},
        {dir + "/link", "is a directory, not a table"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(merk::TableNameProblem(c.Name), c.Problem) << "[" << c.Name << "]";
}

// JSON is the report of --info and --check; a conversion writes files, so --json with one, or
// alone, is a mistake.
TEST(CommandLine, JsonGoesWithInfoOrCheck) {
    struct TCase {
        std::vector<std::string> Args;
        TAction Action;
    };
    // The last row has neither a kind nor a table, and "-q" alone is answered with the demand for
    // a kind. Here the complaint about --json must come first.
    const TCase cases[] = {
        {{"--json", "--info", "a"}, TAction::Info},
        {{"--check", "--orvalo", "--json", "a"}, TAction::Check},
        {{"--json", "--orvalo", "a"}, TAction::Usage},
        {{"--json"}, TAction::Usage},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Args.size());
        const TCommandLine cmd = merk::ParseCommandLine(c.Args);
        EXPECT_EQ(cmd.Action, c.Action);
        if (c.Action == TAction::Usage)
            EXPECT_EQ(cmd.Problem, "--json goes with --info or --check");
        else
            EXPECT_TRUE(cmd.Json);
    }
    // Without the option the flag is false, so the EXPECT_TRUE above cannot pass on a default
    // value.
    EXPECT_FALSE(merk::ParseCommandLine({"--info", "a"}).Json);
}

TEST(CommandLine, HelpFitsEightyColumnsAndNamesEveryKind) {
    const std::string help = merk::HelpText();
    EXPECT_TRUE(help.starts_with("Usage: merkext "));
    std::size_t at = 0;
    // Here at is the start of a line and end its newline. The walk relies on the last line having
    // a newline too: then end + 1 equals the size and the loop stops.
    while (at < help.size()) {
        const std::size_t end = help.find('\n', at);
        // The length is in bytes, which equals columns as long as the help is plain ASCII.
        EXPECT_LE(end - at, 80u) << help.substr(at, end - at);
        at = end + 1;
    }
    // The kinds come from the program's own list, so a new kind without a line in the help fails
    // here. The blank after the name keeps a longer option that begins the same from passing for
    // it.
    for (const auto& kind : merk::app::SourceKinds())
        EXPECT_NE(help.find("--" + std::string(kind.Option) + " "), std::string::npos);
    for (const char* part :
         {"--output-dir=DIR", "--jobs=N", "0 to 8", "Exit status:", "man merkext"})
        EXPECT_NE(help.find(part), std::string::npos) << part;
    EXPECT_NE(merk::VersionText().find("\nCopyright (c) 2026 the merkext authors\nLicense: MIT\n"),
              std::string::npos);
    EXPECT_EQ(merk::UsageProblemText("no table given"),
              "merkext: no table given\nTry 'merkext --help' for more information.\n");
}

// The file a failure names, as the user would: the table as typed, its memo file in the
// same directory form, the output as it is written.
TEST(CommandLine, FailureLinesNameTheFileAsGiven) {
    // The three names are the table as typed, the full path of the output as a fault reports it,
    // and the output as the user is to see it.
    const merk::TFailedFile names{"shop/DBF001.DBF", "/work/out/DBF001.CVT", "out/DBF001.CVT"};
    // Record 0 and Block -1 mean that the fault has none, and the line then leaves that part out.
    struct TCase {
        const char* File;
        std::int32_t Record;
        std::int64_t Block;
        const char* What;
        const char* Line;
    };
    // The fault's File is matched with the known names: "shop/dbf001.dbf" differs from the table
    // only in case and comes out as typed, and the full output path becomes the short one. With no
    // File the line falls back to the table. With no What it says "failed", plus the record if
    // there is one.
    const TCase cases[] = {
        {"shop/DBF001.DBT", 12, 7, "no memo signature 0xFF 0xFF",
         "shop/DBF001.DBT: record 12, block 7: no memo signature 0xFF 0xFF (run-time error 1005)"},
        {"shop/DBF001.DBF", 0, -1, "no field \"COST\"",
         "shop/DBF001.DBF: no field \"COST\" (run-time error 1005)"},
        {"shop/dbf001.dbf", 0, -1, "file not found",
         "shop/DBF001.DBF: file not found (run-time error 1005)"},
        {"/work/out/DBF001.CVT", 0, -1, "write failed (File too large)",
         "out/DBF001.CVT: write failed (File too large) (run-time error 1005)"},
        {"shop/DBF001.DBF", 3, -1, "", "shop/DBF001.DBF: failed at record 3 (run-time error 1005)"},
        {"", 0, -1, "", "shop/DBF001.DBF: failed (run-time error 1005)"},
        {"", 0, -1, "out of memory", "shop/DBF001.DBF: out of memory (run-time error 1005)"},
        // Bytes of a crafted file: one line that ends with its code.
        {"shop/A\nB.DBT", 2, -1, "block number \"\x1b[2J\r\"",
         "shop/A\\x0aB.DBT: record 2: block number \"\\x1b[2J\\x0d\" (run-time error 1005)"},
    };
    for (const TCase& c : cases) {
        // A new fault for each row, so that no field is carried over from the row before.
        merk::TRunFault fault;
        fault.Code = 1005;
        fault.File = c.File;
        fault.Record = c.Record;
        fault.Block = c.Block;
        fault.What = c.What;
        EXPECT_EQ(merk::FailureLine(names, fault), c.Line) << c.File;
    }
}

// KeepEnd limits cells, not bytes, and its three dots count towards the limit: 11 cells hold "..."
// and the 8 of "name.DBF". A text that already fits comes back unchanged.
TEST(ProgressLine, FitsTheTerminalKeepingTheNamesEnd) {
    EXPECT_EQ(merk::KeepEnd("very/long/name.DBF", 11), "...name.DBF");
    EXPECT_EQ(merk::KeepEnd("short", 11), "short");
    // Three characters of two cells make 6, over the limit of 5. The dots take 3, and the 2 left
    // hold one whole character.
    EXPECT_EQ(merk::KeepEnd("\xE6\x97\xA5\xE6\x9C\xAC\xE6\x97\xA5", 5), "...\xE6\x97\xA5");
    // The cells are the screen's: a watch (U+231A) takes two, a Cyrillic mark (U+0483) none,
    // and an overlong form is three bytes of one cell each.
    EXPECT_EQ(merk::KeepEnd("ab\xE2\x8C\x9A\xE2\x8C\x9A", 5), "...\xE2\x8C\x9A");
    // Six bytes but only four cells, so it fits a limit of 4 and is not shortened.
    EXPECT_EQ(merk::KeepEnd("abcd\xD2\x83", 4), "abcd\xD2\x83");
    EXPECT_EQ(merk::KeepEnd("ab\xE0\x80\xAF", 4), "...\xAF");

    // The arguments after the name are the count done, the total, the seconds elapsed and the
    // terminal's columns. 50 of 200 gives 25%, and 75 seconds give 1:15.
    EXPECT_EQ(merk::ProgressLineText("ORVALO.DBF", 50, 200, 75, 80),
              "ORVALO.DBF [######..................]  25% 50/200 1:15");
    const std::string longName(200, 'x');
    for (int columns : {80, 60, 40, 30, 20, 10, 1}) {
        SCOPED_TRACE(columns);
        const std::string line =
            merk::ProgressLineText(longName + "END.DBF", 1234, 200000, 3, columns);
        // One column is always left free, because a terminal may wrap once its last column is
        // filled, and "\r" would then return to the wrong row. With 1 column nothing can be drawn.
        EXPECT_LE(merk::TextCells(line), columns - 1);
        // At 40 columns there are 39 cells to use. The figures "   0%", " 1234/200000" and " 0:03"
        // take 22 of them, which leaves 17 for the name: the dots and its last 14 characters.
        // Below 40 only the width is checked here.
        if (columns >= 40) {
            EXPECT_TRUE(line.starts_with("...")) << line;
            EXPECT_NE(line.find("END.DBF"), std::string::npos) << line;
            EXPECT_NE(line.find("1234/200000 0:03"), std::string::npos) << line;
        }
    }
    // Wide characters of a name count twice.
    const std::string wide = merk::ProgressLineText(
        std::string(30, 'a') + "\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5", 1, 2, 0, 50);
    // The name is 30 cells of ASCII and three characters of two cells, 36 in all.
    EXPECT_LE(merk::TextCells(wide), 49);
}

// As the terminal narrows, the bar goes first, then the name; the figures are left out last,
// each whole, so no number is ever shown cut.
TEST(ProgressLine, ANarrowTerminalDropsBarThenNameBeforeAnyFigure) {
    // The name must hold no digit, slash, colon, percent sign or bracket, since the checks below
    // take those as signs of a figure or of the bar.
    const std::string name = std::string(40, 'n') + "-END.DBF";
    // Each figure carries its leading blanks, so that joined in this order they are the exact end
    // of a full line. 1234 of 200000 is under one percent and shows as 0%.
    const std::vector<std::string> figures = {"   0%", " 1234/200000", " 0:03"};
    // The range runs from a line with no room at all to one with room for the whole name of 48
    // cells, the 22 of the figures and a bar, so each step of the narrowing is crossed.
    for (int columns = 1; columns <= 90; ++columns) {
        SCOPED_TRACE(columns);
        const std::string line = merk::ProgressLineText(name, 1234, 200000, 3, columns);
        EXPECT_LE(merk::TextCells(line), columns - 1) << line;
        // The figures at the end are the first k of them, whole.
        std::size_t shown = 0;
        std::string tail, prefix;
        // The prefix grows to one, two and then three figures, and the last match wins. If none
        // matches, the tail stays empty and the whole line counts as head, where a cut figure is
        // caught by the next check.
        for (std::size_t k = 1; k <= figures.size(); ++k) {
            prefix += figures[k - 1];
            if (line.ends_with(prefix)) {
                tail = prefix;
                shown = k;
            }
        }
        const std::string head = line.substr(0, line.size() - tail.size());
        EXPECT_EQ(head.find_first_of("0123456789/:%"), std::string::npos) << line;
        const bool hasBar = head.find(" [") != std::string::npos;
        const std::string shownName = hasBar ? head.substr(0, head.find(" [")) : head;
        if (hasBar) {
            // The bar may only take room while the name still has 16 cells; below that it has to
            // give way.
            EXPECT_GE(merk::TextCells(shownName), 16) << line;
        }
        if (shownName.empty()) {
            EXPECT_FALSE(hasBar) << line;
        }
        // A figure may be missing only when name and bar are both gone. At 20 columns, for
        // example, 19 cells cannot hold all three figures' 22, so the line is the first two
        // figures, 17 cells, and nothing before them.
        if (shown < figures.size()) {
            EXPECT_EQ(head, "") << line;
        }
        // A name shown at all ends as the name does, after at least one of its characters.
        if (!shownName.empty()) {
            // Either the whole name or the dots and a true end of it; the size test rejects dots
            // standing alone.
            EXPECT_TRUE(name.ends_with(shownName) ||
                        (shownName.starts_with("...") && shownName.size() > 3 &&
                         name.ends_with(shownName.substr(3))))
                << line;
        }
    }
}

// A terminal of the test: its clock moves and its width changes when the test says so.
class TFakeTerminal final : public merk::TLineTerminal {
  public:
    // The code under test reads its time from here, so the tests can step over exact intervals
    // without sleeping.
    std::chrono::steady_clock::time_point Now() override { return Time; }
    int Columns() override { return Width; }
    // Output piles up in Out until Redraws or the test itself empties it.
    void Write(std::string_view bytes) override { Out += bytes; }
    bool ClearsToEnd() override { return Clears; }

    // The redraws written since the last call, each without its "\r" and "\x1b[K"; a line
    // cleared is an empty one.
    std::vector<std::string> Redraws() {
        // Works only for a terminal with Clears set, as it takes the output apart by its "\x1b[K"
        // endings. It also empties Out, so each call uses up what it returns.
        std::vector<std::string> lines;
        for (std::size_t at = 0; at < Out.size();) {
            EXPECT_EQ(Out[at], '\r') << Out;
            const std::size_t end = Out.find("\x1b[K", at);
            // Without an ending there is no next position to go to, so the failure is recorded and
            // the loop left. The lines found before it are still returned.
            if (end == std::string::npos) {
                ADD_FAILURE() << "a line not ended by clearing the rest: " << Out.substr(at);
                break;
            }
            // For "\rab\x1b[K", at is 0 and end is 3, so the text is the 2 bytes from 1; the next
            // line would start at 6, past the three bytes of the ending.
            lines.push_back(Out.substr(at + 1, end - at - 1));
            at = end + 3;
        }
        Out.clear();
        return lines;
    }

    std::chrono::steady_clock::time_point Time{std::chrono::hours(1000)};
    int Width = 50;
    bool Clears = true;
    std::string Out;
};

// Each redraw fits the width the terminal has at that moment, the name shortened keeping its
// end; redraws come at most every 100 ms of the line's clock, and Finish clears the line once.
TEST(ProgressLine, EachRedrawFitsTheTerminalAsItIsThen) {
    using std::chrono::milliseconds;
    using TLines = std::vector<std::string>;
    // Declared outside the inner block because the line writes to it once more when it is
    // destroyed, and that output is checked after the block.
    TFakeTerminal t;
    const std::string name = std::string(90, 'n') + "-END.DBF";
    {
        merk::TProgressLine line(name, t);
        // Start draws at once, with a count of 0, and that redraw starts the interval for the next
        // one.
        line.Start(200000);
        const TLines start = t.Redraws();
        ASSERT_EQ(start.size(), 1u);
        EXPECT_EQ(start[0], merk::ProgressLineText(name, 0, 200000, 0, 50));
        // The line above compares with the same function that the progress line is expected to
        // use, so these checks state the width and both ends on their own.
        EXPECT_LE(merk::TextCells(start[0]), 49) << start[0];
        EXPECT_TRUE(start[0].starts_with("...")) << start[0];
        EXPECT_NE(start[0].find("n-END.DBF"), std::string::npos) << start[0];
        EXPECT_TRUE(start[0].ends_with(" 0/200000 0:00")) << start[0];

        // Within 100 ms of the last redraw, nothing is drawn.
        t.Time += milliseconds(99);
        line.Counter(10);
        EXPECT_EQ(t.Redraws(), TLines{});
        // 99 and 1 make exactly 100 ms, which is enough for a redraw. The count of 10 that came
        // too early is dropped, not drawn later.
        t.Time += milliseconds(1);
        line.Counter(20);
        EXPECT_EQ(t.Redraws(), TLines{merk::ProgressLineText(name, 20, 200000, 0, 50)});
        // The clock has not moved since the redraw of 20, so this count is held back as well.
        line.Counter(30);
        EXPECT_EQ(t.Redraws(), TLines{});

        // A resize between two redraws: the next one has the new width, a wider one too, and
        // a width that cannot be told is taken as 80 columns.
        for (int width : {30, 12, 120, 0}) {
            SCOPED_TRACE(width);
            t.Width = width;
            // Far more than the interval, so each turn draws once. The time adds up over the
            // turns: after the third it is 100 + 3 * 75001 = 225103 ms, which is the 3:45 expected
            // at width 120.
            t.Time += milliseconds(75001);
            line.Counter(1234);
            const TLines drawn = t.Redraws();
            ASSERT_EQ(drawn.size(), 1u);
            EXPECT_LE(merk::TextCells(drawn[0]), (width == 0 ? 80 : width) - 1) << drawn[0];
            // The name's end is kept as far as the figures leave room.
            if (width == 30) {
                EXPECT_TRUE(drawn[0].starts_with("....DBF ")) << drawn[0];
            }
            // The name has 98 cells. Even at 120 columns the figures leave only 97 of 119, so it
            // is shortened there too, and the bar has to fit beside it.
            if (width == 0 || width > 50) {
                EXPECT_TRUE(drawn[0].starts_with("...n")) << drawn[0];
                EXPECT_NE(drawn[0].find("n-END.DBF ["), std::string::npos) << drawn[0];
            }
            if (width == 120) {
                EXPECT_NE(drawn[0].find("1234/200000 3:45"), std::string::npos) << drawn[0];
            }
        }

        line.Finish();
        EXPECT_EQ(t.Redraws(), TLines{""});
        // Nothing is on the screen any more, so a second Finish must write nothing.
        line.Finish();
        EXPECT_EQ(t.Redraws(), TLines{});
        // Drawn again after a line was cleared (as the check does for each line it lists),
        // and cleared once more when the line goes.
        t.Time += milliseconds(100);
        line.Counter(5000);
        // This call also empties the output, so that what is found after the block comes from the
        // destructor alone.
        EXPECT_EQ(t.Redraws().size(), 1u);
    }
    EXPECT_EQ(t.Redraws(), TLines{""});
}

// A terminal without ESC [ K (TERM unset, empty or "dumb") gets carriage returns and blanks:
// each redraw blanks what a longer one before it left, within the width the terminal has
// now, and Finish blanks the whole line.
TEST(ProgressLine, WithoutClearingToTheEndBlanksOverwriteTheLine) {
    for (const char* term : {"xterm", "vt100", "linux"})
        EXPECT_TRUE(merk::TermClearsToEnd(term)) << term;
    // The cast gives the list one element type; a bare nullptr beside string literals would not
    // let it be deduced. The message guards against null because streaming a null char pointer is
    // undefined.
    for (const char* term : {static_cast<const char*>(nullptr), "", "dumb"})
        EXPECT_FALSE(merk::TermClearsToEnd(term)) << (term ? term : "unset");

    using std::chrono::milliseconds;
    TFakeTerminal t;
    // From here Out is compared and emptied by hand, as Redraws expects an escape sequence that
    // this terminal never gets.
    t.Clears = false;
    const std::string name = "ORVALO.DBF";
    {
        merk::TProgressLine line(name, t);
        line.Start(200);
        const std::string first = merk::ProgressLineText(name, 0, 200, 0, 50);
        // No blanks follow the first line, since nothing was drawn before it.
        EXPECT_EQ(t.Out, "\r" + first);
        t.Out.clear();
        // Narrower: the shorter line, then blanks to the last column but one.
        t.Width = 20;
        t.Time += milliseconds(100);
        line.Counter(100);
        const std::string narrow = merk::ProgressLineText(name, 100, 200, 0, 20);
        // The figures "  50%", " 100/200" and " 0:00" take 18 of the 19 cells, so one blank is
        // due. The assertion also keeps the unsigned subtraction below from wrapping.
        ASSERT_LT(narrow.size(), 19u);
        EXPECT_EQ(t.Out, "\r" + narrow + std::string(19 - narrow.size(), ' '));
        t.Out.clear();
        // Wider again: the blanks reach as far as the widest line drawn.
        t.Width = 50;
        t.Time += milliseconds(100);
        line.Counter(150);
        const std::string wide = merk::ProgressLineText(name, 150, 200, 0, 50);
        // The min makes the count of blanks zero when the new line is at least as long as the
        // first, where a plain unsigned difference would wrap.
        EXPECT_EQ(t.Out, "\r" + wide +
                             std::string(first.size() - std::min(first.size(), wide.size()), ' '));
        t.Out.clear();
    }
    // The line drawn at 20 columns is left out, being shorter than 19 cells. All the text is
    // ASCII, so sizes in bytes equal cells.
    const std::size_t widest = std::max(merk::ProgressLineText(name, 0, 200, 0, 50).size(),
                                        merk::ProgressLineText(name, 150, 200, 0, 50).size());
    // Finish was not called, so this is the destructor's work: blanks over the widest line drawn,
    // then a return that leaves the cursor at the start for whatever is printed next.
    EXPECT_EQ(t.Out, "\r" + std::string(widest, ' ') + "\r");
    EXPECT_EQ(t.Out.find('\x1b'), std::string::npos);
}

} // namespace
