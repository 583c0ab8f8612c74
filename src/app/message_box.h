// Message boxes, the sound routine and the file-existence test of the application shell.
#pragma once

#include "screen/rect.h"
#include "ui/message_box.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace merk::app {

using ui::mfCancelButton;
using ui::mfConfirmation;
using ui::mfError;
using ui::mfInformation;
using ui::mfInsertInApp;
using ui::mfNoButton;
using ui::mfOKButton;
using ui::mfOKCancel;
using ui::mfWarning;
using ui::mfYesButton;
using ui::mfYesNoCancel;

// Sound kinds: after a confirmation (the OK command), and otherwise.
enum : std::uint16_t {
    sndConfirm = 10,
    sndWarning = 11,
};

// One argument of a message text.
using TFormatArg = std::variant<std::string_view, long>;
using TFormatArgs = std::initializer_list<TFormatArg>;

// `format` with its arguments in order: "%s" a text, "%d" a number, "%x" / "%X" a number in
// hexadecimal, "%c" a character, each with an optional "-" (left-aligned), "0" (zero-filled)
// and width; "%%" a percent sign. A missing argument counts as empty or 0.
std::string FormatStr(std::string_view format, TFormatArgs params);

// Makes the framework's own views (the file dialog) show their messages through MessageBox
// below, with its sounds. The program calls it where it starts.
void InstallMessageBoxHandler();

// Shows `msg`, formatted with `params`, in a box of 40 x 9 cells centred on the desktop (or
// on the application with mfInsertInApp) and returns the command it was closed with.
std::uint16_t MessageBox(std::string_view msg, TFormatArgs params, std::uint16_t options);
// The same in the rectangle `r`: afterwards PlaySound(10) when it was closed with OK,
// otherwise PlaySound(11). Cancel when there is no program to run it in.
std::uint16_t MessageBoxRect(const ui::TRect& r, std::string_view msg, TFormatArgs params,
                             std::uint16_t options);

// The sound switch; off, and nothing in the program turns it on.
extern bool SoundEnabled;
// Plays the tone of `kind` while SoundEnabled is on; returns at once otherwise.
void PlaySound(std::uint16_t kind);
// Told of every PlaySound request before the switch is looked at (null: nobody).
extern void (*SoundObserver)(std::uint16_t kind);

// True when a file (not a directory) of that name exists where `name` points, the current
// directory when it has no directory part; the name is looked up regardless of case when it
// does not exist as written. No search path, no wildcards.
bool FileExists(std::string_view name);

} // namespace merk::app
