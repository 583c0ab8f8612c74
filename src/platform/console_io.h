// Whether the standard streams are terminals.
#pragma once

namespace merk {

bool StdinIsTerminal();
bool StdoutIsTerminal();
bool StderrIsTerminal();

} // namespace merk
