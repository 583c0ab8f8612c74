// The program's console: whether the standard streams are terminals, file names made safe to
// show on one, the terminal's bell, and the path of the program's own executable.
#pragma once

#include <string>
#include <string_view>

namespace merk {

// Whether standard error is a terminal (the command line's progress line needs one).
bool StderrIsTerminal();
bool StdoutIsTerminal();
// The width of the terminal standard error is, in cells; 0 when it is none or does not say.
int StderrColumns();

// `text` with its control bytes (below 0x20, and 0x7F) written as a backslash and three octal
// digits and each backslash doubled, as `ls -b` shows names: a crafted file name cannot then
// retitle, clear or recolour the terminal it is shown on. For a stream that is no terminal the
// exact bytes are written instead, since scripts read the path.
std::string TerminalSafe(std::string_view text);

// Rings the bell of the controlling terminal `times` times; nothing without one.
void RingBell(int times);

// The full path of the running executable; empty when the system does not tell.
std::string ProgramPath();

} // namespace merk
