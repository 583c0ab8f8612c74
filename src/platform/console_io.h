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

// `text` made safe to put into a line of text: each control byte (below 0x20, and 0x7F) is
// written as `\x` and two lower-case hexadecimal digits (`\x1b`), wherever the line goes, so
// a crafted table or file name can neither retitle, clear or recolour a terminal nor split a
// line of a log in two. For a terminal (`terminal`), each byte that is no UTF-8 is escaped the
// same way, and so is a C1 control character (U+0080 to U+009F), which some terminals act on;
// for a pipe or a file those bytes stay as they are, so a script can reuse a path. Backslashes
// are kept: what comes out has no control byte, so escaping it again changes nothing, and a
// line that passes two edges is never escaped twice.
std::string SafeText(std::string_view text, bool terminal);
// SafeText for a terminal.
std::string TerminalSafe(std::string_view text);

// Rings the bell of the controlling terminal `times` times; nothing without one.
void RingBell(int times);

// The full path of the running executable; empty when the system does not tell.
std::string ProgramPath();

} // namespace merk
