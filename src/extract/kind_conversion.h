// What a source kind is to the conversion engine: the conversion that locates the fields the
// kind requires and writes each record's block, and where the name of its output goes. The
// table of kinds (app/source_kinds.cpp) holds one per kind; the command line and the
// extraction dialogs convert and check through it.
#pragma once

#include "extract/table_check.h"
#include "extract/table_walk.h"

#include <memory>
#include <string>

namespace merk {

struct TKindConversion {
    // A fresh conversion for one table: Prepare locates its required fields, WriteRecord
    // writes a record's block.
    std::unique_ptr<TConversion> (*Make)() = nullptr;
    // The full path of the import text file (the table's base name, .CVT) the last
    // conversion of this kind wrote.
    std::string* CreatedFile = nullptr;
};

// Make for a conversion class.
template <class TKind> std::unique_ptr<TConversion> MakeConversion() {
    return std::make_unique<TKind>();
}

// Converts the table at `path` as ConvertTable does with the kind's conversion.
// `memo`: the memo file's path, when it is not the table's with ".DBT".
void ConvertAs(const TKindConversion& kind, const std::string& path, const std::string& memo = {});
// Checks the table at `path` as CheckTable does with the kind's conversion.
TCheckCounts CheckAs(const TKindConversion& kind, const std::string& path, TCheckReport& report,
                     const std::string& memo = {});

} // namespace merk
