// Editing and drawing of input lines.
#include "dialogs/input_line.h"

#include <algorithm>

namespace merk::ui {

namespace {

// Passive, active, selected text, arrows: entries 19 to 21 of a dialog's palette.
constexpr std::uint8_t kPalette[] = {19, 19, 20, 21};

constexpr std::uint8_t kLeftArrow = 0x11;
constexpr std::uint8_t kRightArrow = 0x10;

constexpr std::uint16_t kbCtrlY = 0x1519;

bool IsWordChar(char c) {
    return c != ' ';
}

} // namespace

// A limit below 1 is raised to 1, so that the line can hold at least one character.
TInputLine::TInputLine(const TRect& bounds, int maxLen)
    : TView(bounds), MaxLen(std::max(maxLen, 1)) {
    State |= sfCursorVis;
    Options |= ofSelectable | ofFirstClick;
}

TPalette TInputLine::GetPalette() const {
    return TPalette(kPalette);
}

// The first and last columns are kept for the arrows, so Size.X - 2 characters fit. With a width
// of 10 and FirstPos 0, 8 characters give 10 > 10 and no scrolling; 9 give 11 > 10 and the right
// arrow appears.
bool TInputLine::CanScroll(int delta) const {
    if (delta < 0) return FirstPos > 0;
    return static_cast<int>(Data.size()) - FirstPos + 2 > Size.X;
}

void TInputLine::Draw() {
    const auto color = static_cast<std::uint8_t>(GetColor((State & sfFocused) ? 2 : 1));
    TDrawBuffer b;
    b.MoveChar(0, ' ', color, Size.X);
    // substr throws when its start lies beyond the end of the text, so an offset at or past the
    // end just leaves the line blank.
    if (FirstPos < static_cast<int>(Data.size()))
        b.MoveStr(1, std::string_view(Data).substr(FirstPos, std::max(Size.X - 2, 0)), color);
    const auto arrows = static_cast<std::uint8_t>(GetColor(4));
    if (CanScroll(1)) b.MoveChar(Size.X - 1, kRightArrow, arrows, 1);
    if (State & sfFocused) {
        if (CanScroll(-1)) b.MoveChar(0, kLeftArrow, arrows, 1);
        // The selection is held in text positions. Subtracting FirstPos turns them into offsets
        // from the first text column, and the limits keep the highlight off both arrow columns; i
        // + 1 then skips the left one.
        const int l = std::max(SelStart - FirstPos, 0);
        const int r = std::min(SelEnd - FirstPos, Size.X - 2);
        for (int i = l; i < r; ++i)
            b.PutAttribute(i + 1, static_cast<std::uint8_t>(GetColor(3)));
    }
    WriteLine(0, 0, Size.X, 1, b);
    SetCursor(CurPos - FirstPos + 1, 0);
}

void TInputLine::SetData(std::string_view text) {
    Data = std::string(text.substr(0, static_cast<std::size_t>(MaxLen)));
    SelectAll(true);
}

void TInputLine::SelectAll(bool enable) {
    SelStart = 0;
    CurPos = static_cast<int>(Data.size());
    SelEnd = enable ? CurPos : 0;
    // Scrolls so that the end of the text shows with the cursor behind it. For 20 characters in a
    // width of 10, FirstPos is 12: characters 12 to 19 fill columns 1 to 8, and the cursor stands
    // in column 9.
    FirstPos = std::max(0, CurPos - Size.X + 2);
    if (!enable) SelStart = SelEnd = 0;
    DrawView();
}

// Gaining the selected state selects the whole text, and losing it clears the selection and leaves
// the cursor at the end. A change of the active state does the same, but just for a line that is
// selected at that moment.
void TInputLine::SetState(std::uint16_t aState, bool enable) {
    TView::SetState(aState, enable);
    if (aState == sfSelected || (aState == sfActive && (State & sfSelected))) SelectAll(enable);
    if (aState == sfFocused) DrawView();
}

// Leaves the cursor where the removed text began. With nothing selected, the text and the cursor
// stay as they are and the selection is merely reset to empty.
void TInputLine::DeleteSelection() {
    if (SelStart < SelEnd) {
        Data.erase(static_cast<std::size_t>(SelStart), static_cast<std::size_t>(SelEnd - SelStart));
        CurPos = SelStart;
    }
    SelStart = SelEnd = 0;
}

// CurPos is limited to the text first, because the scroll offset is derived from it. FirstPos then
// moves no further than needed: down to the cursor if that lies to the left, or up to CurPos -
// Size.X + 2, which puts the cursor in the last column.
void TInputLine::Update() {
    const int len = static_cast<int>(Data.size());
    CurPos = std::clamp(CurPos, 0, len);
    if (FirstPos > CurPos) FirstPos = CurPos;
    const int last = CurPos - Size.X + 2;
    if (FirstPos < last) FirstPos = last;
    FirstPos = std::clamp(FirstPos, 0, std::max(len, 0));
    DrawView();
}

// The reverse of the cursor column set in Draw: column 1 is the character at FirstPos. The limits
// turn a click left of the text into position 0 and one right of it into the position after the
// last character.
int TInputLine::MousePos(const TEvent& event) const {
    const int x = MakeLocal(event.Mouse.Where).X;
    return std::clamp(x + FirstPos - 1, 0, static_cast<int>(Data.size()));
}

void TInputLine::HandleEvent(TEvent& event) {
    TView::HandleEvent(event);
    if (!(State & sfSelected)) return;
    if (event.What == evMouseDown) {
        if (event.Mouse.Double) {
            SelectAll(true);
            ClearEvent(event);
            return;
        }
        // The anchor stays fixed while CurPos follows the mouse, so a drag to the left works as
        // well as one to the right; the smaller of the two becomes SelStart.
        const int anchor = MousePos(event);
        CurPos = anchor;
        SelStart = SelEnd = 0;
        do {
            if (event.What == evMouseAuto) {
                // Held beyond an edge: scroll the text under the mouse.
                const int x = MakeLocal(event.Mouse.Where).X;
                if (x < 1 && CanScroll(-1)) --FirstPos;
                if (x >= Size.X - 1 && CanScroll(1)) ++FirstPos;
            }
            CurPos = MousePos(event);
            SelStart = std::min(anchor, CurPos);
            SelEnd = std::max(anchor, CurPos);
            Update();
        } while (MouseEvent(event, evMouseMove | evMouseAuto));
        ClearEvent(event);
        return;
    }
    if (event.What != evKeyDown) return;
    const int len = static_cast<int>(Data.size());
    const std::uint16_t key = event.Key.KeyCode;
    const bool hadSelection = SelStart < SelEnd;
    switch (key) {
    case kbLeft:
        if (CurPos > 0) --CurPos;
        break;
    case kbRight:
        if (CurPos < len) ++CurPos;
        break;
    case kbCtrlLeft:
        // Blanks before the cursor are skipped first, then the word itself, so the cursor stops on
        // the first letter of a word. In "ab cd", position 3 goes to 2 and then to 0.
        while (CurPos > 0 && !IsWordChar(Data[static_cast<std::size_t>(CurPos - 1)]))
            --CurPos;
        while (CurPos > 0 && IsWordChar(Data[static_cast<std::size_t>(CurPos - 1)]))
            --CurPos;
        break;
    case kbCtrlRight:
        // The mirrored order, word first and blanks second, also ends on the start of a word: in
        // "ab cd", position 0 goes to 2 and then to 3.
        while (CurPos < len && IsWordChar(Data[static_cast<std::size_t>(CurPos)]))
            ++CurPos;
        while (CurPos < len && !IsWordChar(Data[static_cast<std::size_t>(CurPos)]))
            ++CurPos;
        break;
    case kbHome:
        CurPos = 0;
        break;
    case kbEnd:
        CurPos = len;
        break;
    case kbBack:
        if (hadSelection)
            DeleteSelection();
        else if (CurPos > 0)
            Data.erase(static_cast<std::size_t>(--CurPos), 1);
        break;
    case kbDel:
        if (hadSelection)
            DeleteSelection();
        else if (CurPos < len)
            Data.erase(static_cast<std::size_t>(CurPos), 1);
        break;
    case kbIns:
        SetState(sfCursorIns, !(State & sfCursorIns));
        break;
    case kbCtrlY:
        Data.clear();
        CurPos = 0;
        break;
    default: {
        const std::uint8_t ch = event.Key.CharCode();
        // Control characters are not text. Returning here skips ClearEvent, so the key stays
        // available to other handlers, and the selection survives.
        if (ch < ' ' || ch == 0x7F) return;
        // The selection goes before the length check, so a full line accepts a character that
        // replaces selected text.
        DeleteSelection();
        // Overwriting removes the character under the cursor and inserts the new one in its place,
        // which also works in a full line. At the end of the text there is nothing to remove, and
        // the character is appended.
        if ((State & sfCursorIns) && CurPos < static_cast<int>(Data.size()))
            Data.erase(static_cast<std::size_t>(CurPos), 1);
        if (static_cast<int>(Data.size()) < MaxLen) {
            Data.insert(Data.begin() + CurPos, static_cast<char>(ch));
            ++CurPos;
        }
        break;
    }
    }
    // Every key that gets this far drops the selection, cursor moves included. This also covers
    // Ctrl-Y, whose old selection would otherwise point into text that is gone.
    SelStart = SelEnd = 0;
    Update();
    ClearEvent(event);
}

} // namespace merk::ui
