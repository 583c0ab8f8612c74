// Message boxes, the sound routine and the file-existence test.
#include "app/message_box.h"

#include "platform/dos_names.h"
#include "ui/program.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace merk::app {

// Turns a format and its arguments into text, runs it as a modal box and answers the closing
// command with a sound. MessageBox only picks the default rectangle and MessageBoxRect does the
// work, while a handler set during static initialisation leads the framework's own messages the
// same way. The two sound variables are shared state that PlaySound reads at each request. The
// file test stands apart from the boxes.
bool SoundEnabled = false;
void (*SoundObserver)(std::uint16_t kind) = nullptr;

namespace {

// Takes digits from the low end and puts each in front, so 255 in base 16 gives "ff". The loop
// runs once even for 0, which gives "0" and not an empty text. `base` must lie between 2 and 16.
std::string Digits(unsigned long v, unsigned base, bool upper) {
    const char* d = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string s;
    do {
        s.insert(s.begin(), d[v % base]);
        v /= base;
    } while (v != 0);
    return s;
}

// Never shortens: a text of `width` or more comes back whole. Left alignment wins over zero
// filling, and zeros go behind a minus sign, so "-5" in width 4 becomes "-005".
std::string Pad(std::string s, std::size_t width, bool left, bool zero) {
    if (s.size() >= width) return s;
    std::size_t n = width - s.size();
    if (left) return s + std::string(n, ' ');
    if (zero) {
        std::size_t sign = (!s.empty() && s[0] == '-') ? 1 : 0;
        return s.insert(sign, n, '0');
    }
    return std::string(n, ' ') + s;
}

std::uint16_t ShowThroughApp(std::string_view text, std::uint16_t options) {
    return MessageBox(text, {}, options);
}

// The framework's own views (the file dialog) ask through the application's message box.
const bool kInstalled = [] {
    ui::MessageBoxHandler = &ShowThroughApp;
    return true;
}();

} // namespace

std::string FormatStr(std::string_view format, TFormatArgs params) {
    std::string out;
    auto arg = params.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        std::size_t j = i + 1;
        bool left = false;
        bool zero = false;
        // Zeros are flags only before the first other digit: "%05d" sets `zero` and width 5, so 42
        // gives "00042", while "%10d" is simply width 10.
        for (; j < format.size() && (format[j] == '-' || format[j] == '0'); ++j)
            (format[j] == '-' ? left : zero) = true;
        std::size_t width = 0;
        for (; j < format.size() && format[j] >= '0' && format[j] <= '9'; ++j)
            width = width * 10 + static_cast<std::size_t>(format[j] - '0');
        // The text ended before a conversion letter: the unfinished piece is copied as written.
        if (j >= format.size()) {
            out.append(format.substr(i));
            break;
        }
        char conv = format[j];
        if (conv == '%') {
            out += '%';
            i = j;
            continue;
        }
        // Taken before the letter is looked at, so an unknown conversion uses up an argument too;
        // "%%" has already left the loop and uses none.
        const TFormatArg* a = arg != params.end() ? &*arg++ : nullptr;
        auto text = [&] {
            if (!a) return std::string();
            if (const auto* s = std::get_if<std::string_view>(a)) return std::string(*s);
            return std::to_string(std::get<long>(*a));
        };
        // A text given to a numeric conversion counts as 0, whereas text() above writes a number
        // given to "%s" in decimal.
        auto number = [&]() -> long {
            if (!a) return 0;
            if (const auto* n = std::get_if<long>(a)) return *n;
            return 0;
        };
        std::string piece;
        switch (conv) {
        case 's':
        case 'd':
            piece = text();
            break;
        case 'x':
        case 'X':
            piece = Digits(static_cast<unsigned long>(number()), 16, conv == 'X');
            break;
        case 'c':
            piece = std::string(1, static_cast<char>(number()));
            break;
        default:
            // Not a conversion: kept as written.
            piece = std::string(format.substr(i, j - i + 1));
            width = 0;
            break;
        }
        out += Pad(piece, width, left, zero && conv != 's' && conv != 'c');
        i = j;
    }
    return out;
}

std::uint16_t MessageBoxRect(const ui::TRect& r, std::string_view msg, TFormatArgs params,
                             std::uint16_t options) {
    // With no owner the box is never built and no sound is requested.
    ui::TGroup* owner = ui::MessageBoxOwner(options);
    if (!owner) return ui::cmCancel;
    std::unique_ptr<ui::TDialog> box = ui::NewMessageBox(r, FormatStr(msg, params), options);
    std::uint16_t result = owner->ExecView(box.get());
    PlaySound(result == ui::cmOK ? sndConfirm : sndWarning);
    return result;
}

std::uint16_t MessageBox(std::string_view msg, TFormatArgs params, std::uint16_t options) {
    return MessageBoxRect(ui::MessageBoxBounds(options), msg, params, options);
}

void PlaySound(std::uint16_t kind) {
    // The observer comes first so that it hears requests even while sound is off.
    if (SoundObserver) SoundObserver(kind);
    if (!SoundEnabled) return;
    // The terminal's bell: once to confirm, twice to warn.
    if (std::FILE* tty = std::fopen("/dev/tty", "w")) {
        std::fputs(kind == sndConfirm ? "\a" : "\a\a", tty);
        std::fclose(tty);
    }
}

bool FileExists(std::string_view name) {
    if (name.empty()) return false;
    std::error_code ec;
    // status follows symbolic links, so a link to a regular file passes. The error code form
    // reports a failed lookup through `ec`, which counts as no file.
    auto st = std::filesystem::status(ResolveDosName(std::string(name)), ec);
    // Only a regular file can be converted; a pipe or device could block the reader.
    return !ec && std::filesystem::is_regular_file(st);
}

} // namespace merk::app
