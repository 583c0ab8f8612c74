// The status line.
#include "ui/status_line.h"

#include <array>

namespace merk::ui {

namespace {

// Shows the items of one definition and turns their keys and clicks into commands. Update takes
// the help context from the top view, FindItems picks the definition for it, and drawing, hit
// testing and key lookup all work on that choice. A key is rewritten in place into its command,
// while a click queues a new command event. DrawSelect and ItemAt must lay out the items alike, or
// clicks would hit the wrong one.
constexpr std::array<std::uint8_t, 6> kStatusPalette = {2, 3, 4, 5, 6, 7};

// Keys of the standard set that the classic key codes leave unnamed.
constexpr std::uint16_t kCtrlF5 = 0x6200;
constexpr std::uint16_t kShiftF6 = 0x5900;

constexpr std::uint8_t kHintBar = 0xB3; // │

} // namespace

std::vector<TStatusItem> StdStatusKeys() {
    return {
        {"", kbAltX, cmQuit},    {"", kbF10, cmMenu}, {"", kbAltF3, cmClose}, {"", kbF5, cmZoom},
        {"", kCtrlF5, cmResize}, {"", kbF6, cmNext},  {"", kShiftF6, cmPrev},
    };
}

TStatusLine::TStatusLine(const TRect& bounds, std::vector<TStatusDef> defs)
    : TView(bounds), Defs(std::move(defs)) {
    Options |= ofPreProcess;
    EventMask |= evBroadcast;
    GrowMode = gfGrowLoY | gfGrowHiX | gfGrowHiY;
    FindItems();
}

TPalette TStatusLine::GetPalette() const {
    return kStatusPalette;
}

std::string TStatusLine::Hint(std::uint16_t) {
    return {};
}

void TStatusLine::FindItems() {
    // The first matching range wins, so narrow ranges must stand before wide ones in Defs.
    DefIndex_ = -1;
    for (std::size_t i = 0; i < Defs.size(); ++i) {
        if (ShownCtx_ >= Defs[i].Min && ShownCtx_ <= Defs[i].Max) {
            DefIndex_ = static_cast<int>(i);
            return;
        }
    }
}

const TStatusDef* TStatusLine::CurrentDef() const {
    // Defs is public and may have shrunk since the index was found.
    if (DefIndex_ < 0 || DefIndex_ >= static_cast<int>(Defs.size())) return nullptr;
    return &Defs[static_cast<std::size_t>(DefIndex_)];
}

void TStatusLine::Update() {
    TView* p = TopView();
    std::uint16_t h = hcNoContext;
    if (p) h = p->GetHelpCtx();
    // Redraws only when the context changes, which keeps the frequent idle calls cheap.
    if (h != ShownCtx_) {
        ShownCtx_ = h;
        FindItems();
        DrawView();
    }
}

void TStatusLine::Draw() {
    DrawSelect(nullptr);
}

void TStatusLine::DrawSelect(const TStatusItem* selected) {
    // Each pair holds the text colour in the low byte and the hot letter's colour in the high
    // byte: 0x0301 is colour 1 with hot letter 3.
    std::uint16_t cNormal = GetColor(0x0301);
    std::uint16_t cSelect = GetColor(0x0604);
    std::uint16_t cNormDisabled = GetColor(0x0202);
    std::uint16_t cSelDisabled = GetColor(0x0505);
    TDrawBuffer b;
    b.MoveChar(0, ' ', static_cast<std::uint8_t>(cNormal), Size.X);
    int x = 0;
    if (const TStatusDef* def = CurrentDef()) {
        for (const TStatusItem& item : def->Items) {
            if (item.Text.empty()) continue;
            int l = CStrLen(item.Text);
            if (x + l < Size.X) {
                bool enabled = CommandEnabled(item.Command);
                std::uint16_t color = &item == selected ? (enabled ? cSelect : cSelDisabled)
                                                        : (enabled ? cNormal : cNormDisabled);
                b.MoveChar(x, ' ', static_cast<std::uint8_t>(color), 1);
                b.MoveCStr(x + 1, item.Text, color);
                b.MoveChar(x + l + 1, ' ', static_cast<std::uint8_t>(color), 1);
            }
            // Advances even past an item that was not drawn, as ItemAt does. An item takes its
            // text length plus a blank on each side.
            x += l + 2;
        }
    }
    if (x < Size.X - 2) {
        std::string hint = Hint(ShownCtx_);
        if (!hint.empty()) {
            b.PutChar(x, kHintBar);
            b.MoveStr(x + 2, hint, static_cast<std::uint8_t>(cNormal));
        }
    }
    WriteLine(0, 0, Size.X, 1, b);
}

const TStatusItem* TStatusLine::ItemAt(TPoint global) const {
    TPoint m = MakeLocal(global);
    const TStatusDef* def = CurrentDef();
    if (!def || m.Y != 0) return nullptr;
    int x = 0;
    for (const TStatusItem& item : def->Items) {
        if (item.Text.empty()) continue;
        // With a text length of 10, the first item covers columns 0 to 11 and the next begins at
        // 12.
        int k = x + CStrLen(item.Text) + 2;
        if (m.X >= x && m.X < k) return &item;
        x = k;
    }
    return nullptr;
}

void TStatusLine::HandleEvent(TEvent& event) {
    TView::HandleEvent(event);
    switch (event.What) {
    case evMouseDown: {
        const TStatusItem* selected = nullptr;
        // Forces one draw at the press even when it hits no item and selected stays null.
        bool first = true;
        do {
            const TStatusItem* t = ItemAt(event.Mouse.Where);
            if (t != selected || first) {
                selected = t;
                DrawSelect(selected);
                first = false;
            }
        } while (MouseEvent(event, evMouseMove));
        // Looks again at the final position, so releasing the button off the items runs no
        // command.
        selected = ItemAt(event.Mouse.Where);
        if (selected && CommandEnabled(selected->Command)) {
            TEvent e;
            e.What = evCommand;
            e.Message.Command = selected->Command;
            // Queued, not handled here, so the command comes out of a later GetEvent like any
            // other event.
            PutEvent(e);
        }
        ClearEvent(event);
        // Removes the highlight.
        DrawView();
        break;
    }
    case evKeyDown: {
        const TStatusDef* def = CurrentDef();
        if (!def) break;
        for (const TStatusItem& item : def->Items) {
            // A disabled command leaves the key as it is, and the search goes on, so a later item
            // with the same key can still match.
            if (item.KeyCode != kbNoKey && item.KeyCode == event.Key.KeyCode &&
                CommandEnabled(item.Command)) {
                event.What = evCommand;
                event.Message.Command = item.Command;
                event.Message.InfoPtr = nullptr;
                return;
            }
        }
        break;
    }
    case evBroadcast:
        // Items may have become enabled or disabled, which changes their colours.
        if (event.Message.Command == cmCommandSetChanged) DrawView();
        break;
    default:
        break;
    }
}

} // namespace merk::ui
