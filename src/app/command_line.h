// The command-line mode: converting tables without the full-screen interface.
#pragma once

#include <string>
#include <vector>

namespace merk {

enum class TSourceKind { Merkato, Orvalo };

struct TCommandLine {
    enum class TAction {
        Interactive,
        Convert,
        Check,
        Info,
        Help,
        Version,
        Usage
    } Action = TAction::Interactive;
    TSourceKind Kind = TSourceKind::Merkato;
    bool Quiet = false;
    int Jobs = 0; // threads that format record blocks; 0: the program chooses
    std::vector<std::string> Tables;
    std::string Problem; // for Usage: what was wrong
};

TCommandLine ParseCommandLine(const std::vector<std::string>& args);
std::string UsageText();

// Converts every table of `cmd` in order; each created file is announced on stdout. Runs as
// the whole program: returns the exit status (0, 1 after a reported run-time error, 255
// after a user break).
int RunConversions(const TCommandLine& cmd);

// --check: every problem of every table of `cmd` as a conversion would meet it, one line each
// on stdout, no file written. Returns 0 when no table would fail, 1 when one would, 255 after
// a user break.
int RunChecks(const TCommandLine& cmd);

// --info: the make-up of every table of `cmd` on stdout, a blank line between tables.
// Returns 0, or 1 when a table's file or header cannot be read at all.
int RunInfo(const TCommandLine& cmd);

} // namespace merk
