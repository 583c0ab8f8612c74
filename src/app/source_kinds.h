// The kinds of source table the program converts, one row each: what the command line, the
// menu and the commands of the application read of a kind. A new kind is its converter, its
// extraction dialog (found by the application shell from the kind, extract_app.cpp), one row
// here and one help topic. The command line reads this table too, so it names no view.
#pragma once

#include "extract/table_check.h"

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
    std::string_view Option;      // the command line's long option, without "--"
    std::string_view Name;        // in the command line's texts ("Merkato")
    std::string_view FileMask;    // of the file dialog
    std::string_view MenuItem;    // in the "~E~xtracter" menu
    std::string_view SelectTitle; // of the file dialog
    std::uint16_t HelpContext = 0;
    std::uint16_t Command = 0;
    // Converts the table at a path into its import text file.
    void (*Convert)(const std::string& path) = nullptr;
    // Checks the table at a path as it would be converted, writing nothing (--check).
    TCheckCounts (*Check)(const std::string& path, TCheckReport& report) = nullptr;
    // The full path of the file the last conversion of this kind wrote.
    const std::string& (*CreatedFile)() = nullptr;
};

// Every kind, in the order of the menu and of the command line's help.
std::span<const TSourceKind> SourceKinds();
// The kind of a menu command, or of a command-line option; null when none.
const TSourceKind* SourceKindOfCommand(std::uint16_t command);
const TSourceKind* SourceKindOfOption(std::string_view option);

} // namespace merk::app
