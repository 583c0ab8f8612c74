// The program's console: whether standard error is a terminal, the terminal's bell, and the
// path of the program's own executable.
#pragma once

#include <string>

namespace merk {

// Whether standard error is a terminal (the command line's progress line needs one).
bool StderrIsTerminal();

// Rings the bell of the controlling terminal `times` times; nothing without one.
void RingBell(int times);

// The full path of the running executable; empty when the system does not tell.
std::string ProgramPath();

} // namespace merk
