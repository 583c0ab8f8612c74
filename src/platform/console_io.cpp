// Whether standard error is a terminal.
#include "platform/console_io.h"

#include <unistd.h>

namespace merk {

bool StderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

} // namespace merk
