// Message boxes of the framework: the options, the box itself, and the hook through which
// the application shows them with its own additions (sounds after closing).
#pragma once

#include "ui/dialog.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace merk::ui {

// Options: bits 0-1 the kind, which chooses the title; mfInsertInApp runs the box in the
// application instead of the desktop; the button bits add buttons, in this order.
enum : std::uint16_t {
    mfWarning = 0x0000,
    mfError = 0x0001,
    mfInformation = 0x0002,
    mfConfirmation = 0x0003,
    mfInsertInApp = 0x0080,
    mfYesButton = 0x0100,
    mfNoButton = 0x0200,
    mfOKButton = 0x0400,
    mfCancelButton = 0x0800,
    mfYesNoCancel = mfYesButton | mfNoButton | mfCancelButton,
    mfOKCancel = mfOKButton | mfCancelButton,
};

// "Warning", "Error", "Information" or "Confirm", by the kind in `options`.
std::string_view MessageBoxTitle(std::uint16_t options);

// The box in `bounds`: the kind's title, `text` as static text from column 3, row 2 to
// column width - 2, row height - 3, and the buttons chosen by `options` ("~Y~es" yes,
// "~N~o" no, "O~K~" OK, "Cancel" cancel), 10 x 2 cells each, two columns apart, centred
// together on row height - 3, none of them the default; the first one has the focus.
std::unique_ptr<TDialog> NewMessageBox(const TRect& bounds, std::string_view text,
                                       std::uint16_t options);

// 40 x 9 cells centred on the desktop, or on the application with mfInsertInApp.
TRect MessageBoxBounds(std::uint16_t options);

// The group a box with these options runs in (null while there is no program).
TGroup* MessageBoxOwner(std::uint16_t options);

// The application's message box, used by MessageBox when installed.
using TMessageBoxHandler = std::uint16_t (*)(std::string_view text, std::uint16_t options);
extern TMessageBoxHandler MessageBoxHandler;

// Shows `text` in a message box and returns the command it was closed with (cancel also for
// Esc and the close icon). Through MessageBoxHandler when the application installed one;
// otherwise the box above, run modally as it is.
std::uint16_t MessageBox(std::string_view text, std::uint16_t options);

} // namespace merk::ui
