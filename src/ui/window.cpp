// The window.
#include "ui/window.h"

#include "ui/frame.h"

#include <array>
#include <cstdint>

namespace merk::ui {

namespace {

// Runs a framed window: the base group gets first turn at each event, then the window acts on
// resize, close and zoom commands, Tab keys and the select-by-number broadcast. Flags decides both
// which of those commands are enabled when the window becomes selected and which the handler
// accepts. ZoomRect carries the bounds from one zoom to the next. Close and Zoom can also be
// called directly, and then Flags is not consulted.
constexpr std::array<std::uint8_t, 8> kBlueWindow = {8, 9, 10, 11, 12, 13, 14, 15};
constexpr std::array<std::uint8_t, 8> kCyanWindow = {16, 17, 18, 19, 20, 21, 22, 23};
constexpr std::array<std::uint8_t, 8> kGrayWindow = {24, 25, 26, 27, 28, 29, 30, 31};

} // namespace

TWindow::TWindow(const TRect& bounds, std::string_view title, short number)
    : TGroup(bounds), ZoomRect(bounds), Number(number), Title(title) {
    State |= sfShadow;
    Options |= ofSelectable | ofTopSelect;
    GrowMode = gfGrowAll | gfGrowRel;
    Frame = Insert(std::make_unique<TFrame>(GetExtent()));
}

TPalette TWindow::GetPalette() const {
    switch (Palette) {
    case wpCyanWindow:
        return kCyanWindow;
    case wpGrayWindow:
        return kGrayWindow;
    default:
        return kBlueWindow;
    }
}

std::string TWindow::GetTitle(int) const {
    return Title;
}

void TWindow::Close() {
    // Valid may refuse, and a window without an owner has nothing to be removed from. Destruction
    // is deferred because Close can run inside this window's own HandleEvent.
    if (!Valid(cmClose) || !Owner) return;
    DestroyLater(Owner->Remove(this));
}

void TWindow::Zoom() {
    TPoint min, max;
    SizeLimits(min, max);
    // With a maximum of 80 x 23, a 30 x 10 window stores its bounds and fills that area; the next
    // call finds Size equal to max and restores them.
    if (Size != max) {
        ZoomRect = GetBounds();
        Locate(TRect(0, 0, max.X, max.Y));
    } else {
        Locate(ZoomRect);
    }
}

void TWindow::HandleEvent(TEvent& event) {
    TGroup::HandleEvent(event);
    if (event.What == evCommand) {
        bool mine = !event.Message.InfoPtr || event.Message.InfoPtr == this;
        switch (event.Message.Command) {
        case cmResize:
            if ((Flags & (wfMove | wfGrow)) && Owner) {
                TPoint min, max;
                SizeLimits(min, max);
                DragView(event, static_cast<std::uint8_t>(DragMode | (Flags & (wfMove | wfGrow))),
                         Owner->GetExtent(), min, max);
                ClearEvent(event);
            }
            break;
        case cmClose:
            if ((Flags & wfClose) && mine) {
                // Consumed before Close, so the command goes no further even when Valid refuses.
                ClearEvent(event);
                if (!(State & sfModal)) {
                    Close();
                } else {
                    // A modal window closes as if cancelled.
                    TEvent e;
                    e.What = evCommand;
                    e.Message.Command = cmCancel;
                    PutEvent(e);
                }
            }
            break;
        case cmZoom:
            if ((Flags & wfZoom) && mine) {
                Zoom();
                ClearEvent(event);
            }
            break;
        default:
            break;
        }
    } else if (event.What == evKeyDown) {
        if (event.Key.KeyCode == kbTab) {
            FocusNext(false);
            ClearEvent(event);
        } else if (event.Key.KeyCode == kbShiftTab) {
            FocusNext(true);
            ClearEvent(event);
        }
    } else if (event.What == evBroadcast && event.Message.Command == cmSelectWindowNum &&
               event.Message.InfoPtr ==
                   reinterpret_cast<void*>(static_cast<std::intptr_t>(Number)) &&
               Number != wnNoNumber && (Options & ofSelectable)) {
        // The number travels as the pointer's value: window 3 answers an InfoPtr of 3. As
        // wnNoNumber is 0, an unnumbered window would otherwise answer a null pointer.
        Select();
        ClearEvent(event);
    }
}

void TWindow::SetState(std::uint16_t aState, bool enable) {
    TGroup::SetState(aState, enable);
    if (aState & sfSelected) {
        // Activation follows selection through a nested call, which also reaches overrides of
        // SetState.
        SetState(sfActive, enable);
        TCommandSet windowCommands{cmNext, cmPrev};
        if (Flags & (wfGrow | wfMove)) windowCommands += cmResize;
        if (Flags & wfClose) windowCommands += cmClose;
        if (Flags & wfZoom) windowCommands += cmZoom;
        if (enable)
            EnableCommands(windowCommands);
        else
            DisableCommands(windowCommands);
    }
}

void TWindow::SizeLimits(TPoint& min, TPoint& max) const {
    // The base call comes first because it writes both limits; its max is kept and only min is
    // replaced.
    TGroup::SizeLimits(min, max);
    min = kMinWinSize;
}

} // namespace merk::ui
