// The table of source kinds.
#include "app/source_kinds.h"

#include "extract/converters.h"

#include <array>

namespace merk::app {

namespace {

const std::array<TSourceKind, 2> kKinds{{
    {"merkato", "Merkato", "DBF???.DBF", "~M~erkato Database", "Select Merkato-Database to Extract",
     "Merkato-Database Extracter", hcMerkato, cmMerkatoDatabase, &kMerkatoConversion},
    {"orvalo", "Orvalo", "ORVALO.DBF", "~O~rvalo Database", "Select Orvalo-Database to Extract",
     "Orvalo-Database Extracter", hcOrvalo, cmOrvaloDatabase, &kOrvaloConversion},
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
