// Palettes: how a view's colour numbers become text attributes, and the application's tables.
//
// A view asks for colour number i (from 1) of its own palette; the entry found there is a
// colour number of its owner's palette, and so on up the owner chain to the application,
// whose palette holds the attributes. A view without a palette passes the number on as it is.
// A number outside a palette gives the error attribute.
//
// The application palette (127 entries):
//   1        desktop background
//   2..7     menu bar, menu boxes and status line: normal text, disabled text, hot letter,
//            then the same three for the highlighted item
//   8..15    blue window, 16..23 cyan window, 24..31 gray window (see TWindow's palette)
//   32..63   gray dialog, 64..95 blue dialog, 96..127 cyan dialog (see TDialog's palette)
// With the help window's entries (AppPaletteWithHelp) it has 135: 128..135 the help window's
// frame passive, frame active, frame icons, scroll bar page, scroll bar arrows, text,
// cross-reference, selected cross-reference.
#pragma once

#include "screen/driver.h"

#include <cstdint>
#include <span>

namespace merk::ui {

using TPalette = std::span<const std::uint8_t>;

// Attribute given for a colour number that a palette does not have.
inline constexpr std::uint8_t kErrorAttr = 0xCF;

inline constexpr int kAppPaletteSize = 127;
inline constexpr int kHelpPaletteSize = 8;
// First application palette entry of the help window's eight.
inline constexpr std::uint8_t kHelpPaletteBase = 128;

// The framework's application palette for a screen mode (127 entries).
TPalette AppPalette(TScreenMode mode);
// The same, extended by the help window's eight entries (135 entries).
TPalette AppPaletteWithHelp(TScreenMode mode);

} // namespace merk::ui
