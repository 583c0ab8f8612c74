// Whether the standard streams are terminals.
#include "platform/console_io.h"

#include <unistd.h>

namespace merk {

bool StdinIsTerminal() { return isatty(STDIN_FILENO) == 1; }
bool StdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }
bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

} // namespace merk
