// The kinds of source table the program converts, one row each: everything the command line,
// the menu, the commands and the extraction dialogs of the application read of a kind. This
// table is the one place the kinds are listed. A new kind is its converter (a conversion and
// its TKindConversion, in a file of its own, declared in extract/converters.h), one row in
// source_kinds.cpp and one help topic; the shell gives it a generic extraction dialog built
// from its row (extract_app.cpp). The completion script and the manual page list the kinds
// too; a test holds them to this table. The command line reads this table, so it names no
// view.
#pragma once

#include "extract/kind_conversion.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace merk::app {

// Commands and help contexts of the source kinds.
enum : std::uint16_t {
    cmMerkatoDatabase = 272,
    cmOrvaloDatabase = 273,
};
enum : std::uint16_t {
    hcMerkato = 4,
    hcOrvalo = 5,
};

struct TSourceKind {
    std::string_view Option;       // the command line's long option, without "--"
    std::string_view Name;         // in the command line's texts ("Merkato")
    std::string_view FileMask;     // of the file dialog
    std::string_view MenuItem;     // in the "~E~xtracter" menu
    std::string_view SelectTitle;  // of the file dialog
    std::string_view DialogTitle;  // of the extraction dialog
    std::uint16_t HelpContext = 0; // of the menu item, the file dialog and the extraction dialog
    std::uint16_t Command = 0;     // of the menu item
    // Converts and checks (--check) a table; names the file the last conversion wrote.
    const TKindConversion* Conversion = nullptr;
    // The fields its conversion cannot do without: a table that lacks one fails, one that has
    // them all is taken for one of this kind (kind_guess.h).
    std::span<const std::string_view> Fields;
};

// Every kind, in the order of the menu and of the command line's help.
std::span<const TSourceKind> SourceKinds();
// The kind of a menu command, or of a command-line option, among `kinds`; null when none.
const TSourceKind* SourceKindOfCommand(std::uint16_t command,
                                       std::span<const TSourceKind> kinds = SourceKinds());
const TSourceKind* SourceKindOfOption(std::string_view option,
                                      std::span<const TSourceKind> kinds = SourceKinds());

} // namespace merk::app
