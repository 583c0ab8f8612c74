// The command-line mode: converting tables without the full-screen interface.
#pragma once

#include <string>
#include <vector>

namespace merk {

enum class TSourceKind { Merkato, Orvalo };

struct TCommandLine {
    enum class TAction { Interactive, Convert, Help, Version, Usage } Action = TAction::Interactive;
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

} // namespace merk
