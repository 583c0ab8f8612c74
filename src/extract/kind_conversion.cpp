// A source kind's conversion, run and checked.
#include "extract/kind_conversion.h"

namespace merk {

// Each call makes a fresh conversion object, used for one table and destroyed on return, so no
// state found in one table carries over to the next conversion or check.
void ConvertAs(const TKindConversion& kind, const std::string& path, const std::string& memo) {
    const std::unique_ptr<TConversion> conversion = kind.Make();
    ConvertTable(path, *kind.CreatedFile, *conversion, memo);
}

TCheckCounts CheckAs(const TKindConversion& kind, const std::string& path, TCheckReport& report,
                     const std::string& memo) {
    const std::unique_ptr<TConversion> conversion = kind.Make();
    return CheckTable(path, *conversion, report, memo);
}

} // namespace merk
