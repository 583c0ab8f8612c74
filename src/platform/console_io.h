// Whether the standard streams are terminals, and file names made safe to show on one.
#pragma once

#include <string>
#include <string_view>

namespace merk {

bool StderrIsTerminal();
bool StdoutIsTerminal();

// `text` with its control bytes (below 0x20, and 0x7F) written as a backslash and three octal
// digits and each backslash doubled, as `ls -b` shows names: a crafted file name cannot then
// retitle, clear or recolour the terminal it is shown on. For a stream that is no terminal the
// exact bytes are written instead, since scripts read the path.
std::string TerminalSafe(std::string_view text);

} // namespace merk
