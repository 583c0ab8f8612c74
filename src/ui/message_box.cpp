// Message boxes of the framework.
#include "ui/message_box.h"

#include "ui/button.h"
#include "ui/program.h"
#include "ui/static_text.h"

#include <array>

namespace merk::ui {

// Builds and runs modal boxes from one options word, which selects the title, the buttons and the
// owner. MessageBox gives the whole request to MessageBoxHandler when one is set; otherwise it
// finds the owner, centres the bounds on it, builds the dialog and returns the command that ended
// it.
TMessageBoxHandler MessageBoxHandler = nullptr;

namespace {

constexpr std::array<std::string_view, 4> kTitles = {"Warning", "Error", "Information", "Confirm"};

struct TBoxButton {
    std::string_view Text;
    std::uint16_t Command;
};
// Entry i belongs to option bit 0x0100 << i, so the order here must match the button flags.
constexpr std::array<TBoxButton, 4> kButtons = {TBoxButton{"~Y~es", cmYes},
                                                TBoxButton{"~N~o", cmNo}, TBoxButton{"O~K~", cmOK},
                                                TBoxButton{"Cancel", cmCancel}};

constexpr int kButtonWidth = 10;
constexpr int kButtonGap = 2;

} // namespace

std::string_view MessageBoxTitle(std::uint16_t options) {
    return kTitles[options & 3];
}

std::unique_ptr<TDialog> NewMessageBox(const TRect& bounds, std::string_view text,
                                       std::uint16_t options) {
    auto d = std::make_unique<TDialog>(bounds, MessageBoxTitle(options));
    const int w = d->Size.X;
    const int h = d->Size.Y;
    d->Insert(std::make_unique<TStaticText>(TRect(3, 2, w - 2, h - 3), text));
    // Starting at minus one gap leaves n - 1 gaps for n buttons: three give -2 + 36 = 34, so in a
    // box 40 wide the first starts at column 3.
    int width = -kButtonGap;
    for (std::size_t i = 0; i < kButtons.size(); ++i)
        if (options & (0x0100 << i)) width += kButtonWidth + kButtonGap;
    // Buttons wider than the box start at its left edge rather than outside it.
    int x = width > w ? 0 : (w - width) / 2;
    for (std::size_t i = 0; i < kButtons.size(); ++i) {
        if (!(options & (0x0100 << i))) continue;
        d->Insert(std::make_unique<TButton>(TRect(x, h - 3, x + kButtonWidth, h - 1),
                                            kButtons[i].Text, kButtons[i].Command, bfNormal));
        x += kButtonWidth + kButtonGap;
    }
    d->SelectNext(false);
    return d;
}

TGroup* MessageBoxOwner(std::uint16_t options) {
    if (options & mfInsertInApp) return Application;
    return DeskTop;
}

TRect MessageBoxBounds(std::uint16_t options) {
    TRect r(0, 0, 40, 9);
    // Without an owner the box stays at the origin.
    if (const TGroup* owner = MessageBoxOwner(options))
        r.Move((owner->Size.X - r.Width()) / 2, (owner->Size.Y - r.Height()) / 2);
    return r;
}

std::uint16_t MessageBox(std::string_view text, std::uint16_t options) {
    if (MessageBoxHandler) return MessageBoxHandler(text, options);
    TGroup* owner = MessageBoxOwner(options);
    // With no group to run in, the caller gets the same answer as from a cancelled box.
    if (!owner) return cmCancel;
    auto d = NewMessageBox(MessageBoxBounds(options), text, options);
    return owner->ExecView(d.get());
}

} // namespace merk::ui
