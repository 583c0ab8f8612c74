// The table of source kinds.
#include "app/source_kinds.h"

#include "extract/converters.h"

#include <array>

namespace merk::app {

namespace {

// The fields each converter cannot do without (its numbers and its memo; a text field the
// table lacks reads as empty). A test holds these lists to the converters.
constexpr std::array<std::string_view, 16> kMerkatoFields{
    "TAX",       "WARRANTY",   "FGDCOLOR1",  "BGDCOLOR1",  "FGDCOLOR2", "BGDCOLOR2",
    "ARTICLE",   "STORAGE",    "TRANSFER1",  "TRANSFER2",  "TRANSFER3", "TRANSFER4",
    "TRANSFER5", "BUY_PRICE1", "BUY_PRICE2", "BUY_PRICE3",
};
constexpr std::array<std::string_view, 3> kOrvaloFields{"MARKUP", "COST", "WEIGHT"};

const std::array<TSourceKind, 2> kKinds{{
    {"merkato", "Merkato", "DBF???.DBF", "~M~erkato Database", "Select Merkato-Database to Extract",
     "Merkato-Database Extracter", hcMerkato, cmMerkatoDatabase, &kMerkatoConversion,
     kMerkatoFields},
    {"orvalo", "Orvalo", "ORVALO.DBF", "~O~rvalo Database", "Select Orvalo-Database to Extract",
     "Orvalo-Database Extracter", hcOrvalo, cmOrvaloDatabase, &kOrvaloConversion, kOrvaloFields},
}};

} // namespace

std::span<const TSourceKind> SourceKinds() {
    return kKinds;
}

const TSourceKind* SourceKindOfCommand(std::uint16_t command, std::span<const TSourceKind> kinds) {
    for (const TSourceKind& k : kinds)
        if (k.Command == command) return &k;
    return nullptr;
}

const TSourceKind* SourceKindOfOption(std::string_view option, std::span<const TSourceKind> kinds) {
    for (const TSourceKind& k : kinds)
        if (k.Option == option) return &k;
    return nullptr;
}

} // namespace merk::app
