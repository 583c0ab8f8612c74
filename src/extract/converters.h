// The two converters: a Merkato product table and the Orvalo product table into an import
// text file in the current directory.
#pragma once

#include "extract/kind_conversion.h"
#include "extract/table_check.h"

#include <string>

namespace merk {

// The kinds' conversions, for the table of kinds.
extern const TKindConversion kMerkatoConversion;
extern const TKindConversion kOrvaloConversion;

// Full path of the import text file the last Merkato / Orvalo extraction wrote.
extern std::string MerkatoCreatedFile;
extern std::string OrvaloCreatedFile;

// Converts the table at `path` (a .DBF file). Failures end the program as run-time errors;
// the import text file then keeps its earlier content, if any.
void ExtractMerkato(const std::string& path);
void ExtractOrvalo(const std::string& path);

// Checks the table at `path` as ExtractMerkato / ExtractOrvalo would convert it, writing
// nothing (CheckTable): every problem a line to `report`.
TCheckCounts CheckMerkato(const std::string& path, TCheckReport& report);
TCheckCounts CheckOrvalo(const std::string& path, TCheckReport& report);

} // namespace merk
