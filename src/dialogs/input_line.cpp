// Editing and drawing of input lines.
#include "dialogs/input_line.h"

#include "screen/cp437.h"
#include "screen/name_cells.h"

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

// Positions are byte offsets into Data at the start of a character (see NameUnits); the
// screen shows the characters, each in its width.
int TInputLine::PrevPos(int pos) const {
    int prev = 0;
    for (const TNameUnit& u : NameUnits(Data)) {
        if (static_cast<int>(u.Begin) >= pos) break;
        prev = static_cast<int>(u.Begin);
    }
    return prev;
}

int TInputLine::NextPos(int pos) const {
    for (const TNameUnit& u : NameUnits(Data))
        if (static_cast<int>(u.Begin) >= pos) return static_cast<int>(u.Begin + u.Length);
    return static_cast<int>(Data.size());
}

int TInputLine::Cells(int from, int to) const {
    if (to <= from) return 0;
    return NameWidth(std::string_view(Data).substr(static_cast<std::size_t>(from),
                                                   static_cast<std::size_t>(to - from)));
}

bool TInputLine::CanScroll(int delta) const {
    if (delta < 0) return FirstPos > 0;
    return Cells(FirstPos, static_cast<int>(Data.size())) + 2 > Size.X;
}

void TInputLine::Draw() {
    const auto color = static_cast<std::uint8_t>(GetColor((State & sfFocused) ? 2 : 1));
    TDrawBuffer b;
    b.MoveChar(0, ' ', color, Size.X);
    if (FirstPos < static_cast<int>(Data.size()))
        b.MoveName(1, std::string_view(Data).substr(static_cast<std::size_t>(FirstPos)), color,
                   std::max(Size.X - 2, 0));
    const auto arrows = static_cast<std::uint8_t>(GetColor(4));
    if (CanScroll(1)) b.MoveChar(Size.X - 1, kRightArrow, arrows, 1);
    if (State & sfFocused) {
        if (CanScroll(-1)) b.MoveChar(0, kLeftArrow, arrows, 1);
        const int l = Cells(FirstPos, std::max(SelStart, FirstPos));
        const int r = std::min(Cells(FirstPos, SelEnd), Size.X - 2);
        for (int i = l; i < r; ++i)
            b.PutAttribute(i + 1, static_cast<std::uint8_t>(GetColor(3)));
    }
    WriteLine(0, 0, Size.X, 1, b);
    SetCursor(Cells(FirstPos, CurPos) + 1, 0);
}

void TInputLine::SetData(std::string_view text) {
    Data = std::string(text.substr(0, static_cast<std::size_t>(MaxLen)));
    SelectAll(true);
}

void TInputLine::ScrollToCursor() {
    if (FirstPos > CurPos) FirstPos = CurPos;
    while (FirstPos < CurPos && Cells(FirstPos, CurPos) > Size.X - 2)
        FirstPos = NextPos(FirstPos);
}

void TInputLine::SelectAll(bool enable) {
    SelStart = 0;
    CurPos = static_cast<int>(Data.size());
    SelEnd = enable ? CurPos : 0;
    FirstPos = 0;
    ScrollToCursor();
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

void TInputLine::Update() {
    const int len = static_cast<int>(Data.size());
    CurPos = std::clamp(CurPos, 0, len);
    FirstPos = std::clamp(FirstPos, 0, std::max(len, 0));
    ScrollToCursor();
    DrawView();
}

int TInputLine::MousePos(const TEvent& event) const {
    // The character under the mouse; left of the text, the one before the first shown.
    const int x = MakeLocal(event.Mouse.Where).X - 1;
    if (x < 0) return PrevPos(FirstPos);
    int cells = 0;
    for (const TNameUnit& u : NameUnits(Data)) {
        if (static_cast<int>(u.Begin) < FirstPos) continue;
        if (cells >= x) return static_cast<int>(u.Begin);
        cells += u.Width;
    }
    return static_cast<int>(Data.size());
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
        const int anchor = MousePos(event);
        CurPos = anchor;
        SelStart = SelEnd = 0;
        do {
            if (event.What == evMouseAuto) {
                // Held beyond an edge: scroll the text under the mouse.
                const int x = MakeLocal(event.Mouse.Where).X;
                if (x < 1 && CanScroll(-1)) FirstPos = PrevPos(FirstPos);
                if (x >= Size.X - 1 && CanScroll(1)) FirstPos = NextPos(FirstPos);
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
        CurPos = PrevPos(CurPos);
        break;
    case kbRight:
        if (CurPos < len) CurPos = NextPos(CurPos);
        break;
    case kbCtrlLeft:
        while (CurPos > 0 && !IsWordChar(Data[static_cast<std::size_t>(CurPos - 1)]))
            --CurPos;
        while (CurPos > 0 && IsWordChar(Data[static_cast<std::size_t>(CurPos - 1)]))
            --CurPos;
        break;
    case kbCtrlRight:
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
        else if (CurPos > 0) {
            const int prev = PrevPos(CurPos);
            Data.erase(static_cast<std::size_t>(prev), static_cast<std::size_t>(CurPos - prev));
            CurPos = prev;
        }
        break;
    case kbDel:
        if (hadSelection)
            DeleteSelection();
        else if (CurPos < len)
            Data.erase(static_cast<std::size_t>(CurPos),
                       static_cast<std::size_t>(NextPos(CurPos) - CurPos));
        break;
    case kbIns:
        SetState(sfCursorIns, !(State & sfCursorIns));
        break;
    case kbCtrlY:
        Data.clear();
        CurPos = 0;
        break;
    default: {
        // The text holds names as the system writes them: UTF-8.
        const std::uint8_t ch = event.Key.CharCode();
        std::string typed;
        if (event.Key.Text >= 0x80)
            AppendUtf8(typed, event.Key.Text);
        else if (ch >= 0x80)
            AppendUtf8(typed, Cp437ToUnicode(ch));
        else if (ch >= ' ' && ch != 0x7F && event.Key.KeyCode != kbCharOnly)
            typed.push_back(static_cast<char>(ch));
        else
            return;
        DeleteSelection();
        if ((State & sfCursorIns) && CurPos < static_cast<int>(Data.size()))
            Data.erase(static_cast<std::size_t>(CurPos),
                       static_cast<std::size_t>(NextPos(CurPos) - CurPos));
        if (Data.size() + typed.size() <= static_cast<std::size_t>(MaxLen)) {
            Data.insert(static_cast<std::size_t>(CurPos), typed);
            CurPos += static_cast<int>(typed.size());
        }
        break;
    }
    }
    SelStart = SelEnd = 0;
    Update();
    ClearEvent(event);
}

} // namespace merk::ui
