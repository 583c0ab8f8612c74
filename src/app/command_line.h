// The command-line mode: converting tables without the full-screen interface.
#pragma once

#include "app/source_kinds.h"
#include "platform/runtime.h"

#include <span>
#include <string>
#include <vector>

namespace merk {

struct TCommandLine {
    enum class TAction {
        Interactive,
        Convert,
        Salvage,
        Check,
        Info,
        Help,
        Version,
        Usage
    } Action = TAction::Interactive;
    const app::TSourceKind* Kind = nullptr;
    bool Quiet = false;
    bool Json = false;     // --info and --check: JSON Lines on stdout
    int Jobs = 0;          // threads that format record blocks; 0: the program chooses
    std::string OutputDir; // empty: the current directory
    std::string Memo;      // the one table's memo file named by hand; empty: beside it
    std::vector<std::string> Tables;
    std::string Problem;               // for Usage: what was wrong, one line
    std::vector<std::string> Warnings; // lines to show, the run going on
};

// Parses the arguments (without the program's name); `jobsVariable` is the value of
// MERKEXT_JOBS (null: not set), only checked here. The kind options are those of `kinds`,
// and the command's Kind points into it: the program passes SourceKinds(), a test a table of
// its own.
TCommandLine ParseCommandLine(const std::vector<std::string>& args,
                              const char* jobsVariable = nullptr,
                              std::span<const app::TSourceKind> kinds = app::SourceKinds());
// Why `table`, a table named on the command line, is not read at all (nothing else is read in
// its place): empty when it names a .DBF file (in any case), else "is a directory, ...", "not
// a table: ..." or that the name is empty. The table is the file given: its memo file is
// found beside it.
std::string TableNameProblem(const std::string& table);

// The text of --help, with a line for each of `kinds`.
std::string HelpText(std::span<const app::TSourceKind> kinds = app::SourceKinds());
std::string VersionText();
// The two lines after a usage mistake: the problem, and where to read more.
std::string UsageProblemText(const std::string& problem);

// The line that reports a failed table (without "merkext: " and the line end): the file
// that failed as the user would name it, what failed and the code.
struct TFailedFile {
    std::string Table;      // as given on the command line
    std::string OutputPath; // the full path the table's output was to have
    std::string OutputShown;
};
std::string FailureLine(const TFailedFile& names, const TRunFault& fault);

// Converts every table of `cmd` in order; each created file is announced on stdout, each
// failed table reported in one line on stderr and the next one converted. Returns the exit
// status: 0, or 1 when any table failed; a user break ends the process by its signal. With
// --salvage each table is salvaged instead (SalvageAs), its lines and summary on stderr:
// 3 when a table's output lacks something and none failed.
int RunConversions(const TCommandLine& cmd);

// --check: every problem of every table of `cmd` as its conversion would meet it, one line
// each on stdout, no file written. Returns 0 when no table would fail, 1 when one would; a
// user break ends the process by its signal.
int RunChecks(const TCommandLine& cmd);

// --info: the make-up of every table of `cmd` on stdout, a blank line between tables.
// Returns 0, or 1 when a table's file or header cannot be read at all (one line on stderr
// each).
int RunInfo(const TCommandLine& cmd);

} // namespace merk
