// The text-screen unit over a screen of cells, with a line mode for after the full screen.
#include "screen/text_screen.h"

#include "platform/glyph_stand_in.h"
#include "platform/runtime.h"
#include "screen/cp437.h"
#include "screen/name_cells.h"

#include <algorithm>
#include <string>

namespace merk::ui {

namespace {
// Writes text at a cursor that counts from 1, either into a TScreenBuffer or as a stream of lines;
// just one of Screen_ and Lines_ is set, and that decides the path. Write and WriteLn pass each
// byte to Put, which handles control codes, wrapping and scrolling, and then call the flush hook
// once through Done. TextScreen() picks the current object, and LeaveFullScreen switches it to
// standard output.
constexpr int kDiskWriteError = 101;

TTextScreen* gCurrent = nullptr;
std::function<void()> gLeaveHook;

} // namespace

TTextScreen::TTextScreen(TScreenBuffer& screen) : Screen_(&screen) {}
TTextScreen::TTextScreen(std::FILE* lines) : Lines_(lines) {}

// Line mode has no screen to ask, so the cursor wraps as on one of 80 x 25.
int TTextScreen::Width() const {
    return Screen_ != nullptr ? Screen_->Width() : 80;
}
int TTextScreen::Height() const {
    return Screen_ != nullptr ? Screen_->Height() : 25;
}

void TTextScreen::GotoXY(int column, int row) {
    if (column < 1 || row < 1 || column > Width() || row > Height()) return;
    X_ = column;
    Y_ = row;
}

void TTextScreen::TextColor(int color) {
    // The blink bit belongs to the foreground here: on 0x97, TextColor(14) gives 0x1E and so ends
    // blinking, while TextBackground leaves it as it was.
    TextAttr = static_cast<std::uint8_t>((TextAttr & 0x70) | (color & 0x8F));
}

void TTextScreen::TextBackground(int color) {
    TextAttr = static_cast<std::uint8_t>((TextAttr & 0x8F) | ((color & 7) << 4));
}

void TTextScreen::Emit(std::string_view bytes) {
    if (Lines_ == nullptr || bytes.empty()) return;
    // The flush brings out a write error now rather than at some later call.
    if (std::fwrite(bytes.data(), 1, bytes.size(), Lines_) != bytes.size() ||
        std::fflush(Lines_) != 0)
        RunError(kDiskWriteError);
}

void TTextScreen::LineFeed() {
    if (Y_ < Height()) {
        ++Y_;
        return;
    }
    if (Screen_ == nullptr) return;
    // Rows are copied from the top down, so each is read before it is overwritten.
    for (int y = 0; y + 1 < Height(); ++y)
        for (int x = 0; x < Width(); ++x)
            Screen_->Put(x, y, Screen_->At(x, y + 1));
    Screen_->Fill(0, Height() - 1, Width(), 1, TCell{' ', TextAttr});
}

void TTextScreen::Put(std::uint8_t ch) {
    switch (ch) {
    case 7:
        if (Bell_) Bell_();
        if (Lines_ != nullptr) Emit("\a");
        return;
    case 8:
        if (X_ > 1) --X_;
        if (Lines_ != nullptr) Emit("\b");
        return;
    case 10:
        LineFeed();
        if (Lines_ != nullptr) Emit("\n");
        return;
    case 13:
        // Nothing goes to the stream for 13; the "\n" of 10 ends the line, so WriteLn sends just
        // one line end.
        X_ = 1;
        return;
    default:
        break;
    }
    if (Screen_ != nullptr) {
        Screen_->Put(X_ - 1, Y_ - 1, TCell{Cp437ToUnicode(ch), TextAttr});
    } else {
        // Lines go to a terminal that shows the locale's characters; without UTF-8, a glyph
        // is its ASCII look-alike.
        const char32_t glyph = Cp437ToUnicode(ch);
        std::string out;
        if (glyph >= 0x80 && !LocaleIsUtf8())
            out.push_back(AsciiLookAlike(glyph));
        else
            AppendUtf8(out, glyph);
        Emit(out);
    }
    // Wraps as soon as the last column is filled, so a character in the bottom right corner
    // scrolls the screen at once.
    if (++X_ > Width()) {
        X_ = 1;
        LineFeed();
        if (Lines_ != nullptr) Emit("\n");
    }
}

void TTextScreen::Done() {
    if (Flush_) Flush_();
}

void TTextScreen::Update() {
    if (Update_) Update_();
}

void TTextScreen::Write(std::string_view text) {
    for (char ch : text)
        Put(static_cast<std::uint8_t>(ch));
    Done();
}

void TTextScreen::WriteName(std::string_view utf8) {
    if (Screen_ == nullptr) {
        Emit(utf8);
        X_ = std::min(X_ + NameWidth(utf8), Width());
        Done();
        return;
    }
    for (const TNameUnit& u : NameUnits(utf8)) {
        // A wide character needs both its cells in the row: at column 80 of 80 it would end at 81,
        // so the name stops before it.
        if (X_ + u.Width - 1 > Width()) break;
        Screen_->Put(X_ - 1, Y_ - 1, TCell{u.Ch, TextAttr, true});
        // X_ counts from 1, so as a column from 0 it is already the cell to the right.
        if (u.Width == 2) Screen_->Put(X_, Y_ - 1, TCell{kWideTail, TextAttr, true});
        X_ = std::min(X_ + u.Width, Width());
    }
    Done();
}

void TTextScreen::WriteLn(std::string_view text) {
    for (char ch : text)
        Put(static_cast<std::uint8_t>(ch));
    Put(13);
    Put(10);
    Done();
}

void TTextScreen::ClrScr() {
    if (Screen_ != nullptr) Screen_->Clear(TCell{' ', TextAttr});
    X_ = 1;
    Y_ = 1;
    Done();
}

void TTextScreen::ClrEol() {
    if (Screen_ != nullptr)
        Screen_->Fill(X_ - 1, Y_ - 1, Width() - X_ + 1, 1, TCell{' ', TextAttr});
    Done();
}

TTextScreen& TextScreen() {
    // Made on first use and kept, so its cursor and colours last from one call to the next.
    static TTextScreen stdoutLines(stdout);
    return gCurrent != nullptr ? *gCurrent : stdoutLines;
}

void SetTextScreen(TTextScreen* screen) {
    gCurrent = screen;
}

void SetLeaveFullScreenHook(std::function<void()> hook) {
    gLeaveHook = std::move(hook);
}

void LeaveFullScreen() {
    // The terminal is given back first, so that later lines do not land in the full screen. The
    // hook stays set, and a second call runs it again.
    if (gLeaveHook) gLeaveHook();
    gCurrent = nullptr;
}

} // namespace merk::ui
