// Menus: the modal menu loop, the menu bar and the menu boxes.
#include "ui/menu.h"

#include "platform/ascii.h"
#include "ui/group.h"

#include <algorithm>
#include <array>

namespace merk::ui {

namespace {

// Runs menus as nested modal loops over a shared tree of items. HandleEvent passes an opening
// click, key or cmMenu to DoSelect, which queues the event again and has the owner run Execute.
// Execute reads events and moves Current; for a sub-menu it runs a new box through the same
// Execute. A chosen command returns as the result through each open level, and DoSelect posts it
// as an evCommand. An event that belongs to an outer level is put back before the box closes, so
// that the parent's loop reads it next.
constexpr std::array<std::uint8_t, 6> kMenuPalette = {2, 3, 4, 5, 6, 7};

constexpr std::uint8_t kSubMenuMark = 0x10; // ►

bool IsLine(const TMenuItem& item) {
    return item.Name.empty();
}

// Searches depth first, so with duplicate shortcuts the first in item order wins. The KeyCode of
// an item that has a sub-menu is not compared; only its contents are. The kbNoKey test keeps items
// without a shortcut from matching.
const TMenuItem* FindHotKey(const TMenu& menu, std::uint16_t keyCode) {
    for (const TMenuItem& item : menu.Items) {
        if (item.SubMenu) {
            if (const TMenuItem* p = FindHotKey(*item.SubMenu, keyCode)) return p;
        } else if (!IsLine(item) && !item.Disabled && item.KeyCode != kbNoKey &&
                   item.KeyCode == keyCode) {
            return &item;
        }
    }
    return nullptr;
}

} // namespace

TMenuItem NewItem(std::string_view name, std::string_view param, std::uint16_t keyCode,
                  std::uint16_t command, std::uint16_t helpCtx) {
    TMenuItem item;
    item.Name = name;
    item.Param = param;
    item.KeyCode = keyCode;
    item.Command = command;
    item.HelpCtx = helpCtx;
    return item;
}

TMenuItem NewSubMenu(std::string_view name, std::uint16_t helpCtx, std::vector<TMenuItem> items,
                     std::uint16_t keyCode) {
    TMenuItem item;
    item.Name = name;
    item.HelpCtx = helpCtx;
    item.KeyCode = keyCode;
    item.SubMenu = NewMenu(std::move(items));
    return item;
}

TMenuItem NewLine() {
    return TMenuItem{};
}

std::shared_ptr<TMenu> NewMenu(std::vector<TMenuItem> items) {
    auto menu = std::make_shared<TMenu>();
    menu->Items = std::move(items);
    return menu;
}

// TMenuView ----------------------------------------------------------------------------------

TMenuView::TMenuView(const TRect& bounds, std::shared_ptr<TMenu> menu, TMenuView* parent)
    : TView(bounds), Menu(std::move(menu)), ParentMenu(parent) {
    // The broadcast mask lets cmCommandSetChanged arrive; the constructor marks the items once
    // itself, because commands may already be disabled by then.
    EventMask |= evBroadcast;
    if (Menu) UpdateMenu(*Menu);
}

TPalette TMenuView::GetPalette() const {
    return kMenuPalette;
}

bool TMenuView::UpdateMenu(TMenu& menu) {
    bool changed = false;
    for (TMenuItem& item : menu.Items) {
        if (item.SubMenu) {
            // The call stands left of the || so that it runs even when changed is already true;
            // the other way round, later sub-menus would keep old marks.
            changed = UpdateMenu(*item.SubMenu) || changed;
        } else if (!IsLine(item)) {
            bool disabled = !CommandEnabled(item.Command);
            if (disabled != item.Disabled) {
                item.Disabled = disabled;
                changed = true;
            }
        }
    }
    return changed;
}

int TMenuView::FindItem(char ch) const {
    // Callers pass the result of GetAltChar unchecked, so 0, meaning no Alt letter, has to find
    // nothing here.
    if (!Menu || ch == 0) return -1;
    char up = AsciiUpper(ch);
    for (std::size_t i = 0; i < Menu->Items.size(); ++i) {
        const TMenuItem& item = Menu->Items[i];
        if (!IsLine(item) && !item.Disabled && ui::HotKey(item.Name) == up)
            return static_cast<int>(i);
    }
    return -1;
}

const TMenuItem* TMenuView::HotKey(std::uint16_t keyCode) const {
    return Menu ? FindHotKey(*Menu, keyCode) : nullptr;
}

// Takes the innermost highlighted item that has a context, walking from this view to its parents.
// A parent's Current stays set while its box runs, so an item without a context falls back to the
// item that opened the box, and at last to the view's own HelpCtx.
std::uint16_t TMenuView::GetHelpCtx() const {
    for (const TMenuView* c = this; c; c = c->ParentMenu) {
        if (c->Current >= 0 && c->Menu) {
            const TMenuItem& item = c->Menu->Items[static_cast<std::size_t>(c->Current)];
            if (!IsLine(item) && item.HelpCtx != hcNoContext) return item.HelpCtx;
        }
    }
    return HelpCtx;
}

std::uint16_t TMenuView::ItemColor(int index, std::uint16_t normal, std::uint16_t select,
                                   std::uint16_t normDisabled, std::uint16_t selDisabled) const {
    bool disabled = Menu->Items[static_cast<std::size_t>(index)].Disabled;
    if (index == Current) return disabled ? selDisabled : select;
    return disabled ? normDisabled : normal;
}

TMenuView* TMenuView::TopMenu() {
    TMenuView* p = this;
    while (p->ParentMenu)
        p = p->ParentMenu;
    return p;
}

// Gives -1 for separators, borders and gaps, but does return disabled items: they can be
// highlighted, and Execute refuses them on selection.
int TMenuView::ItemAt(TPoint global) const {
    if (!Menu) return -1;
    TPoint m = MakeLocal(global);
    for (std::size_t i = 0; i < Menu->Items.size(); ++i) {
        if (IsLine(Menu->Items[i])) continue;
        if (GetItemRect(static_cast<int>(i)).Contains(m)) return static_cast<int>(i);
    }
    return -1;
}

bool TMenuView::MouseInParents(TPoint global) const {
    for (const TMenuView* p = ParentMenu; p; p = p->ParentMenu)
        if (p->MouseInView(global)) return true;
    return false;
}

void TMenuView::MoveTo(int index) {
    if (index != Current) {
        Current = index;
        DrawView();
    }
}

// Steps in the direction of delta, wrapping at the ends and skipping separators. At most n steps
// are tried, so a menu of nothing but separators leaves Current as it was.
void TMenuView::Move(int delta) {
    int n = static_cast<int>(Menu->Items.size());
    if (n == 0) return;
    // With no highlight the start is one step before the wanted end. For five items, delta 1
    // starts at 4 and lands on 0; delta -1 starts at 0 and lands on 4.
    int i = Current < 0 ? (delta > 0 ? n - 1 : 0) : Current;
    for (int k = 0; k < n; ++k) {
        // Adding n keeps the sum from going negative, since % would then give a negative index.
        i = (i + delta + n) % n;
        if (!IsLine(Menu->Items[static_cast<std::size_t>(i)])) {
            MoveTo(i);
            return;
        }
    }
}

// The corner A of the bounds is where the box should start and B is the limit it must stay within;
// BoxRect works out the real size. From a box at (5, 1) that is 20 wide, item 2 lies in row 3, so
// its sub-menu starts at (25, 4).
std::unique_ptr<TMenuView> TMenuView::NewSubView(int index) {
    const TMenuItem& item = Menu->Items[static_cast<std::size_t>(index)];
    TRect r = GetItemRect(index);
    TPoint limit = Owner ? Owner->Size : TPoint{Origin.X + Size.X, Origin.Y + Size.Y};
    TRect bounds = IsBar() ? TRect(Origin.X + r.A.X, Origin.Y + 1, limit.X, limit.Y)
                           : TRect(Origin.X + Size.X, Origin.Y + r.A.Y, limit.X, limit.Y);
    return std::make_unique<TMenuBox>(bounds, item.SubMenu, this);
}

// Turns a key into an action for Execute. It moves the highlight itself, sets autoSelect when the
// bar should go on opening boxes, and fills result only when a shortcut has named a command.
TMenuView::TAction TMenuView::TrackKey(TEvent& e, bool& autoSelect, std::uint16_t& result) {
    const std::uint16_t kc = e.Key.KeyCode;
    auto hasSub = [this] {
        return Current >= 0 && Menu->Items[static_cast<std::size_t>(Current)].SubMenu;
    };
    switch (kc) {
    case kbUp:
    case kbDown:
        if (IsBar()) {
            if (kc == kbDown && hasSub()) {
                autoSelect = true;
                return TAction::Select;
            }
            return TAction::None;
        }
        Move(kc == kbUp ? -1 : 1);
        return TAction::None;
    case kbLeft:
    case kbRight:
        if (IsBar()) {
            Move(kc == kbLeft ? -1 : 1);
            // Once a box has been opened from the bar, moving along it opens the next item's box
            // at once; before that only the highlight moves.
            return autoSelect && hasSub() ? TAction::Select : TAction::None;
        }
        if (kc == kbRight && hasSub()) return TAction::Select;
        // Left and Right in a box below the bar move along the bar.
        if (ParentMenu && ParentMenu->IsBar()) return TAction::ReturnPutBack;
        if (kc == kbLeft && ParentMenu) {
            // Marks the close as a step back, so the parent does not take it for a box closed by
            // an event that was put back.
            Escaped_ = true;
            return TAction::Return;
        }
        return TAction::None;
    case kbHome:
        // Clearing Current makes Move start from the end, and also makes MoveTo see a change and
        // redraw.
        Current = -1;
        Move(1);
        return TAction::None;
    case kbEnd:
        Current = -1;
        Move(-1);
        return TAction::None;
    case kbEnter:
        if (IsBar()) autoSelect = true;
        return TAction::Select;
    case kbEsc:
        Escaped_ = true;
        return TAction::Return;
    default:
        break;
    }
    TMenuView* target = this;
    // An Alt letter is meant for the outermost menu, whichever box is running; a plain character
    // is looked up in this menu only.
    char ch = GetAltChar(kc);
    if (ch != 0)
        target = TopMenu();
    else
        ch = static_cast<char>(e.Key.CharCode());
    int i = target->FindItem(ch);
    if (i < 0) {
        // Hot letters come first; only a key that matches none is tried as a shortcut, and then
        // through the whole tree from the top menu.
        if (const TMenuItem* p = TopMenu()->HotKey(kc)) {
            result = p->Command;
            return TAction::Return;
        }
        return TAction::None;
    }
    if (target == this) {
        MoveTo(i);
        if (IsBar()) autoSelect = true;
        return TAction::Select;
    }
    // Alt and the hot letter of another bar item: this box closes and the bar opens that one.
    if (ParentMenu != target || ParentMenu->Current != i) return TAction::ReturnPutBack;
    // This box already hangs from that bar item, so it stays open. A box nested deeper has a
    // different parent, so it closes and puts the key back until this level reads it.
    return TAction::None;
}

// Runs until an action ends the loop and returns the chosen command, or 0 when nothing was chosen.
// The highlight starts at Default if that is a valid item and no separator, otherwise at the first
// item that can be highlighted.
std::uint16_t TMenuView::Execute() {
    bool autoSelect = false; // the bar opens the sub-menu of each item it moves to
    std::uint16_t result = 0;
    int justClosed = -1; // bar item whose box the last event closed
    Escaped_ = false;
    Current = -1;
    if (Menu && !Menu->Items.empty()) {
        int d = Menu->Default;
        if (d >= 0 && d < static_cast<int>(Menu->Items.size()) &&
            !IsLine(Menu->Items[static_cast<std::size_t>(d)]))
            Current = d;
        else
            Move(1);
    }
    DrawView();
    for (;;) {
        TEvent e;
        GetEvent(e);
        TAction act = TAction::None;
        // The mark holds for one event only, the one the closing box put back. If bar item 1 is
        // open and is clicked, the box puts the click back and the bar finds 1 in closedBefore, so
        // it closes; after any other event the same click would open the box.
        const int closedBefore = justClosed;
        justClosed = -1;
        switch (e.What) {
        case evMouseDown:
            if (MouseInView(e.Mouse.Where)) {
                int i = ItemAt(e.Mouse.Where);
                if (i < 0) break;
                if (IsBar() && i == closedBefore) {
                    // A click on the item whose box is open closes the menu.
                    act = TAction::Return;
                    break;
                }
                MoveTo(i);
                if (IsBar() && Menu->Items[static_cast<std::size_t>(i)].SubMenu) {
                    autoSelect = true;
                    act = TAction::Select;
                }
            } else {
                // A box cannot tell whether an outer level wants the click, so it passes it up;
                // the outermost menu just closes and the click goes no further.
                act = ParentMenu ? TAction::ReturnPutBack : TAction::Return;
            }
            break;
        case evMouseMove:
            if (e.Mouse.Buttons == 0) break;
            if (MouseInView(e.Mouse.Where)) {
                int i = ItemAt(e.Mouse.Where);
                // Dragging within the highlighted item must do nothing, or each small movement on
                // the bar would open its box again.
                if (i >= 0 && i != Current) {
                    MoveTo(i);
                    if (IsBar() && Menu->Items[static_cast<std::size_t>(i)].SubMenu)
                        act = TAction::Select;
                }
            } else if (ParentMenu && ParentMenu->MouseInView(e.Mouse.Where)) {
                int i = ParentMenu->ItemAt(e.Mouse.Where);
                // The parent reads the same movement after this box closes and moves its own
                // highlight; staying on the item that opened the box keeps it open.
                if (i >= 0 && i != ParentMenu->Current) act = TAction::ReturnPutBack;
            }
            break;
        case evMouseUp:
            if (MouseInView(e.Mouse.Where)) {
                int i = ItemAt(e.Mouse.Where);
                if (i < 0) break;
                MoveTo(i);
                // A bar item with a sub-menu opens on the press or the drag, so the release must
                // not open it a second time. Other items, in the bar or in a box, are chosen here.
                if (!(IsBar() && Menu->Items[static_cast<std::size_t>(i)].SubMenu))
                    act = TAction::Select;
            }
            break;
        case evKeyDown:
            act = TrackKey(e, autoSelect, result);
            break;
        case evCommand:
            // A command from elsewhere (a status key) closes the menu and goes on.
            if (e.Message.Command != cmMenu) act = TAction::ReturnPutBack;
            break;
        default:
            break;
        }
        if (act == TAction::Select && Current >= 0) {
            const TMenuItem& item = Menu->Items[static_cast<std::size_t>(Current)];
            // Reset first, so that a disabled item or a sub-menu closed without a choice leaves
            // this loop running.
            act = TAction::None;
            if (item.SubMenu) {
                std::unique_ptr<TMenuView> box = NewSubView(Current);
                std::uint16_t r = Owner ? Owner->ExecView(box.get()) : 0;
                // Has to be read before the box is destroyed on the next line.
                bool escaped = box->Escaped_;
                box.reset();
                if (r != 0) {
                    result = r;
                    act = TAction::Return;
                } else if (escaped) {
                    // After Esc the bar stays active, but the arrows only move the highlight until
                    // a box is opened again.
                    autoSelect = false;
                } else {
                    justClosed = Current;
                }
            } else if (!item.Disabled && CommandEnabled(item.Command)) {
                // Disabled is only the mark from the last UpdateMenu, so the current command set
                // has been asked as well.
                result = item.Command;
                act = TAction::Return;
            }
        }
        if (act == TAction::ReturnPutBack) {
            PutEvent(e);
            break;
        }
        if (act == TAction::Return) break;
    }
    // Default is kept in the TMenu, which outlives the box, so the next box built for this menu
    // opens on the same item. It is stored on every way out of the loop, Esc included.
    if (Current >= 0 && Menu) Menu->Default = Current;
    Current = -1;
    DrawView();
    return result;
}

void TMenuView::DoSelect(TEvent& event) {
    // The menu loop starts with the event that opened it.
    PutEvent(event);
    std::uint16_t command = Owner ? Owner->ExecView(this) : 0;
    // The command is posted as a new event after the modal loop has ended, so it is dispatched as
    // if it came from anywhere else.
    if (command != 0 && CommandEnabled(command)) {
        TEvent e;
        e.What = evCommand;
        e.Message.Command = command;
        PutEvent(e);
    }
    ClearEvent(event);
}

void TMenuView::HandleEvent(TEvent& event) {
    if (!Menu) return;
    switch (event.What) {
    case evMouseDown:
        DoSelect(event);
        break;
    case evKeyDown:
        // An Alt letter that opens an item of this menu wins over a shortcut with the same key.
        if (FindItem(GetAltChar(event.Key.KeyCode)) >= 0) {
            DoSelect(event);
        } else if (const TMenuItem* p = HotKey(event.Key.KeyCode)) {
            if (CommandEnabled(p->Command)) {
                event.What = evCommand;
                event.Message.Command = p->Command;
                event.Message.InfoPtr = nullptr;
                PutEvent(event);
                ClearEvent(event);
            }
        }
        break;
    case evCommand:
        if (event.Message.Command == cmMenu) DoSelect(event);
        break;
    case evBroadcast:
        // UpdateMenu runs only for this broadcast, and the view is redrawn only when a mark
        // changed.
        if (event.Message.Command == cmCommandSetChanged && UpdateMenu(*Menu)) DrawView();
        break;
    default:
        break;
    }
}

// TMenuBar -----------------------------------------------------------------------------------

TMenuBar::TMenuBar(const TRect& bounds, std::shared_ptr<TMenu> menu)
    : TMenuView(bounds, std::move(menu), nullptr) {
    GrowMode = gfGrowHiX;
    // Lets the bar see Alt letters and shortcuts before the focused view can use them.
    Options |= ofPreProcess;
}

TMenuBar::TMenuBar(const TRect& bounds, std::vector<TMenuItem> items)
    : TMenuBar(bounds, NewMenu(std::move(items))) {}

// Each item takes its shown length plus a blank on either side, starting at column 1. Two names of
// four shown characters cover columns 1 to 6 and 7 to 12. Draw steps x in the same way, and the
// two must agree or clicks would hit the wrong item.
TRect TMenuBar::GetItemRect(int index) const {
    int x = 1;
    for (int i = 0; i < index; ++i)
        x += CStrLen(Menu->Items[static_cast<std::size_t>(i)].Name) + 2;
    int l = CStrLen(Menu->Items[static_cast<std::size_t>(index)].Name);
    return TRect(x, 0, x + l + 2, 1);
}

void TMenuBar::Draw() {
    std::uint16_t cNormal = GetColor(0x0301);
    std::uint16_t cSelect = GetColor(0x0604);
    std::uint16_t cNormDisabled = GetColor(0x0202);
    std::uint16_t cSelDisabled = GetColor(0x0505);
    TDrawBuffer b;
    b.MoveChar(0, ' ', static_cast<std::uint8_t>(cNormal), Size.X);
    if (Menu) {
        int x = 1;
        for (std::size_t i = 0; i < Menu->Items.size(); ++i) {
            const TMenuItem& item = Menu->Items[i];
            int l = CStrLen(item.Name);
            // An item that does not fit whole is left out, yet x still moves on below to keep step
            // with GetItemRect.
            if (!IsLine(item) && x + l + 2 <= Size.X) {
                std::uint16_t color =
                    ItemColor(static_cast<int>(i), cNormal, cSelect, cNormDisabled, cSelDisabled);
                b.MoveChar(x, ' ', static_cast<std::uint8_t>(color), 1);
                b.MoveCStr(x + 1, item.Name, color);
                b.MoveChar(x + l + 1, ' ', static_cast<std::uint8_t>(color), 1);
            }
            x += l + 2;
        }
    }
    WriteLine(0, 0, Size.X, 1, b);
}

// TMenuBox -----------------------------------------------------------------------------------

namespace {

// Items show with two blanks on either side inside the border.
constexpr int kBoxTextX = 3;

// Width is the longest item with its margins, at least 10; height is one row per item plus two
// borders. A name of 8 with a key text of 5 needs 8 + 6 + 5 + 2 = 21 columns.
TRect BoxRect(const TRect& bounds, const TMenu* menu) {
    int w = 10;
    int h = 2;
    if (menu) {
        for (const TMenuItem& item : menu->Items) {
            if (!IsLine(item)) {
                int l = CStrLen(item.Name) + 2 * kBoxTextX;
                if (!item.Param.empty()) l += CStrLen(item.Param) + 2;
                if (item.SubMenu) l += 2;
                w = std::max(w, l);
            }
            ++h;
        }
    }
    TRect r(bounds.A.X, bounds.A.Y, bounds.A.X + w, bounds.A.Y + h);
    // A box past the limit is shifted back, not cut: 21 columns starting at 70 with a limit of 80
    // move to 59. The 0 keeps the left edge in view when the box is wider than the limit.
    if (r.B.X > bounds.B.X) r.Move(std::max(bounds.B.X - w, 0) - r.A.X, 0);
    if (r.B.Y > bounds.B.Y) r.Move(0, std::max(bounds.B.Y - h, 0) - r.A.Y);
    return r;
}

} // namespace

// The menu is copied into the base call, not moved, because BoxRect reads it in the same argument
// list and the order of evaluation is not fixed.
TMenuBox::TMenuBox(const TRect& bounds, std::shared_ptr<TMenu> menu, TMenuView* parent)
    : TMenuView(BoxRect(bounds, menu.get()), menu, parent) {
    State |= sfShadow;
    Options |= ofPreProcess;
}

TRect TMenuBox::GetItemRect(int index) const {
    // Row 0 and the outer columns are border, so a mouse event there belongs to no item.
    return TRect(1, index + 1, Size.X - 1, index + 2);
}

void TMenuBox::Draw() {
    std::uint16_t cNormal = GetColor(0x0301);
    std::uint16_t cSelect = GetColor(0x0604);
    std::uint16_t cNormDisabled = GetColor(0x0202);
    std::uint16_t cSelDisabled = GetColor(0x0505);
    std::uint8_t frame = static_cast<std::uint8_t>(cNormal);
    auto border = [&](std::uint8_t left, std::uint8_t right) {
        TDrawBuffer b;
        b.MoveChar(0, 0xC4, frame, Size.X);
        b.PutChar(0, left);
        b.PutChar(Size.X - 1, right);
        return b;
    };
    WriteLine(0, 0, Size.X, 1, border(0xDA, 0xBF));
    // Row y stays at i + 1, as in GetItemRect, and after the loop it is the row of the bottom
    // border.
    int y = 1;
    if (Menu) {
        for (std::size_t i = 0; i < Menu->Items.size(); ++i, ++y) {
            const TMenuItem& item = Menu->Items[i];
            if (IsLine(item)) {
                WriteLine(0, y, Size.X, 1, border(0xC3, 0xB4));
                continue;
            }
            std::uint16_t color =
                ItemColor(static_cast<int>(i), cNormal, cSelect, cNormDisabled, cSelDisabled);
            TDrawBuffer b;
            b.MoveChar(0, ' ', static_cast<std::uint8_t>(color), Size.X);
            b.PutChar(0, 0xB3);
            // The row was filled in the item's colour, so both edges get the frame colour back and
            // the highlight stays inside the border.
            b.PutAttribute(0, frame);
            b.PutChar(Size.X - 1, 0xB3);
            b.PutAttribute(Size.X - 1, frame);
            b.MoveCStr(kBoxTextX, item.Name, color);
            if (!item.Param.empty())
                b.MoveStr(Size.X - kBoxTextX - CStrLen(item.Param), item.Param,
                          static_cast<std::uint8_t>(color));
            // The mark sits in the column just after the place where a key text would end: in a
            // box 21 wide, a key text of 5 fills columns 13 to 17 and the mark goes in 18.
            if (item.SubMenu) b.PutChar(Size.X - kBoxTextX, kSubMenuMark);
            WriteLine(0, y, Size.X, 1, b);
        }
    }
    WriteLine(0, y, Size.X, 1, border(0xC0, 0xD9));
}

} // namespace merk::ui
