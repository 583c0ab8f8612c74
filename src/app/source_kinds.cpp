// The table of source kinds.
#include "app/source_kinds.h"

#include "extract/converters.h"

#include <array>

namespace merk::app {

namespace {

const std::array<TSourceKind, 2> kKinds{{
    {"merkato", "Merkato", "DBF???.DBF", "~M~erkato Database", "Select Merkato-Database to Extract",
     hcMerkato, cmMerkatoDatabase, ExtractMerkato, CheckMerkato,
     []() -> const std::string& { return MerkatoCreatedFile; }},
    {"orvalo", "Orvalo", "ORVALO.DBF", "~O~rvalo Database", "Select Orvalo-Database to Extract",
     hcOrvalo, cmOrvaloDatabase, ExtractOrvalo, CheckOrvalo,
     []() -> const std::string& { return OrvaloCreatedFile; }},
}};

} // namespace

std::span<const TSourceKind> SourceKinds() {
    return kKinds;
}

const TSourceKind* SourceKindOfCommand(std::uint16_t command) {
    for (const TSourceKind& k : kKinds)
        if (k.Command == command) return &k;
    return nullptr;
}

const TSourceKind* SourceKindOfOption(std::string_view option) {
    for (const TSourceKind& k : kKinds)
        if (k.Option == option) return &k;
    return nullptr;
}

} // namespace merk::app
