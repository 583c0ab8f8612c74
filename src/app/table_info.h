// The make-up of a table as text: its header, its fields and its memo file, read without a
// conversion.
#pragma once

#include <string>

namespace merk {

// The block of `Key: value` lines and the field table of the table at `path` (a .DBF file,
// found regardless of case, as a conversion finds it), into `out`. What cannot be read is
// said in its place. False when the file or its header cannot be read at all; `out` then holds
// one line saying why.
bool DescribeTable(const std::string& path, std::string& out);

} // namespace merk
