// Whether standard error is a terminal (the command line's progress line needs one).
#pragma once

namespace merk {

bool StderrIsTerminal();

} // namespace merk
