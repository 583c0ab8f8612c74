// A third source kind, for the tests only: a price list of the Lindo shop program.
#pragma once

#include "extract/kind_conversion.h"

#include <string>

namespace merk::test {

// The Lindo conversion: a header line, then for each record its NAME and its PRICE; the
// table must have the character field NAME and the numeric field PRICE.
extern const TKindConversion kLindoConversion;
extern std::string LindoCreatedFile;

} // namespace merk::test
