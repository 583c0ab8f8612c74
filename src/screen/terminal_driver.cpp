// The terminal driver: damaged rows to the terminal, bytes to events, the text screen.
#include "screen/terminal_driver.h"

#include "platform/char_cells.h"
#include "platform/runtime.h"
#include "screen/key_decoder.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace merk::ui {

namespace {

// Drives a real terminal from a grid of cells: FlushNow turns damaged columns into terminal cells
// for the screen mode and sends them with the cursor, and Flush limits how often that happens. In
// the other direction PollEvent gathers raw bytes in Input_, has DecodeInput take events off the
// front and passes mouse events through the tracker. Both meet in PollEvent's wait, which also
// ends when a put-off flush, an Esc timeout or a mouse repeat is due.
bool EnvSet(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
}

// The whole value must be a number from 0 to 10000, or the default stays: "250" gives 250, while
// "250ms" stops before `end` and gives kEscDelayMs.
int EscDelayFromEnv() {
    const char* v = std::getenv("ESCDELAY");
    int ms = kEscDelayMs;
    if (v != nullptr) {
        const char* end = v + std::strlen(v);
        int parsed = 0;
        auto [p, ec] = std::from_chars(v, end, parsed);
        if (ec == std::errc{} && p == end && parsed >= 0 && parsed <= 10000) ms = parsed;
    }
    return ms;
}
} // namespace

// The colour count is tested first, so a terminal with 2 colours is Monochrome even when `noColor`
// is set.
TScreenMode ChooseScreenMode(int colors, bool noColor) {
    if (colors < 8) return TScreenMode::Monochrome;
    return noColor ? TScreenMode::BlackWhite : TScreenMode::Color;
}

TTermCell ToTermCell(TCell cell, TScreenMode mode) {
    TTermCell out;
    out.Ch = cell.Ch;
    const std::uint8_t name = cell.Name ? tsName : 0;
    int fore = cell.Attr & 0x0F;
    int back = (cell.Attr >> 4) & 7;
    if (mode == TScreenMode::Color) {
        out.Fg = static_cast<std::uint8_t>(fore);
        out.Bg = static_cast<std::uint8_t>(back);
        out.Flags = tsColor | name;
        return out;
    }
    // Without colours the attribute's brightness decides: a light background is reverse
    // video, a bright foreground bold, dark grey dim; foreground equal to background hides.
    if ((fore & 7) == back && (fore & 8) == 0 && out.Ch != kWideTail) out.Ch = U' ';
    // Reverse comes first, so on a light background a bright foreground adds no bold. 0x70 gives
    // reverse, 0x08 dim and 0x0F bold; 0x01 gives underline in Monochrome only.
    if (back != 0) {
        out.Flags = tsReverse;
    } else if (fore == 8) {
        out.Flags = tsDim;
    } else {
        if ((fore & 8) != 0) out.Flags |= tsBold;
        if (mode == TScreenMode::Monochrome && (fore & 7) == 1) out.Flags |= tsUnderline;
    }
    // The mark of a hot letter (the palettes without colours set the blink bit for it).
    if ((cell.Attr & 0x80) != 0) out.Flags |= tsUnderline;
    out.Flags |= name;
    return out;
}

bool TMouseTracker::Apply(TEvent& ev, std::int64_t nowMs) {
    std::uint8_t which = ev.Mouse.Buttons;
    Where_ = ev.Mouse.Where;
    ev.Mouse.Double = false;
    switch (ev.What) {
    case evMouseDown:
        Buttons_ |= which;
        ev.Mouse.Buttons = Buttons_;
        // The whole set of held buttons must match, not just the one pressed. Presses at 1000 and
        // 1300 in one place make a double click; LastDown_ then lies far in the past, so a press
        // at 1500 is single again.
        ev.Mouse.Double = nowMs - LastDown_ <= kDoubleClickMs && LastDownButtons_ == Buttons_ &&
                          LastDownWhere_ == Where_;
        // A third click starts a new pair.
        LastDown_ = ev.Mouse.Double ? -1000000 : nowMs;
        LastDownButtons_ = Buttons_;
        LastDownWhere_ = Where_;
        NextAuto_ = nowMs + kAutoDelayMs;
        return true;
    case evMouseUp:
        // A report that names no button releases them all, as otherwise one could stay held and
        // repeat for good.
        Buttons_ = which == 0 ? 0 : static_cast<std::uint8_t>(Buttons_ & ~which);
        if (Buttons_ != 0) {
            // With another button still down, the release goes on as a move that carries the
            // remaining buttons.
            ev.What = evMouseMove;
            ev.Mouse.Buttons = Buttons_;
            return true;
        }
        ev.Mouse.Buttons = 0;
        return true;
    case evMouseMove:
        if (which != 0) Buttons_ |= which;
        ev.Mouse.Buttons = Buttons_;
        return true;
    case evMouseWheel:
        ev.Mouse.Buttons = Buttons_;
        return true;
    default:
        return false;
    }
}

TEvent TMouseTracker::Auto(std::int64_t nowMs) {
    TEvent ev;
    ev.What = evMouseAuto;
    ev.Mouse.Buttons = Buttons_;
    ev.Mouse.Where = Where_;
    // Counted from now rather than from the missed time, so a late poll gives one repeat and not a
    // burst. A press at 1000 repeats at 1400 at the earliest, then after 100 ms more.
    NextAuto_ = nowMs + kAutoRepeatMs;
    return ev;
}

// The initialisers rely on the order of the members: Terminal_ must exist before its size and
// colours are asked for, and Screen_ before Text_, which keeps a pointer to it. The hooks capture
// `this`, so the driver must stay where it is.
TTerminalDriver::TTerminalDriver(std::unique_ptr<TTerminalAdapter> terminal, TClock clock)
    : Terminal_(std::move(terminal)), Clock_(std::move(clock)),
      Screen_(std::max(Terminal_->Width(), kMinWidth), std::max(Terminal_->Height(), kMinHeight)),
      Mode_(ChooseScreenMode(Terminal_->Colors(), EnvSet("NO_COLOR"))), Text_(Screen_),
      EscDelay_(EscDelayFromEnv()) {
    const char* sync = std::getenv("MERK_TEST_SYNC");
    SyncMarks_ = sync != nullptr && std::strcmp(sync, "1") == 0;
    Text_.SetFlushHook([this] { Flush(); });
    Text_.SetUpdateHook([this] { FlushNow(); });
    Text_.SetBellHook([this] { Terminal_->Beep(); });
    SetTextScreen(&Text_);
    SetLeaveFullScreenHook([this] { EndFullScreen(); });
}

TTerminalDriver::~TTerminalDriver() {
    // The hook captures `this` and must go before the object does. The text screen is reset only
    // if it is still ours, as LeaveFullScreen or a later SetTextScreen may have replaced it.
    SetLeaveFullScreenHook({});
    if (&TextScreen() == &Text_) SetTextScreen(nullptr);
    Terminal_->EndFullScreen();
}

std::int64_t TTerminalDriver::Now() const {
    if (Clock_) return Clock_();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool TTerminalDriver::Damaged() const {
    for (int y = 0; y < Screen_.Height(); ++y)
        if (Screen_.RowDamaged(y)) return true;
    return false;
}

// Asks the terminal and not Screen_, whose size never falls below the minimum.
bool TTerminalDriver::TerminalTooSmall() const {
    return Terminal_->Width() < kMinWidth || Terminal_->Height() < kMinHeight;
}

// The clipped layout would lose the status line and the dialogs' edges without a word.
void TTerminalDriver::ShowSizeNotice() {
    // Damage is dropped even when the notice already stands; otherwise PollEvent would find it and
    // ask for a flush again and again. Nothing is lost, since FitTerminal damages the whole
    // screen.
    Screen_.ClearDamage();
    FlushPending_ = false;
    if (NoticeShown_) return;
    const std::string_view notice = kSizeNotice;
    for (int y = 0; y < Terminal_->Height(); ++y) {
        // Every row is written, blank but for the first, so that nothing of the old picture stays
        // around the notice.
        Row_.assign(static_cast<std::size_t>(std::max(Terminal_->Width(), 0)), TTermCell{});
        for (std::size_t x = 0; y == 0 && x < Row_.size() && x < notice.size(); ++x)
            Row_[x].Ch = static_cast<unsigned char>(notice[x]);
        Terminal_->WriteCells(0, y, Row_);
    }
    LastShape_ = TCursorShape::Hidden;
    Terminal_->SetCursor(0, 0, TCursorShape::Hidden);
    Terminal_->Flush();
    LastFlush_ = Now();
    FlushedSinceMark_ = true;
    NoticeShown_ = true;
}

// After the terminal changed its size: the screen keeps at least 80 x 24 cells, and when a
// notice stood in its place, all of it goes out again.
void TTerminalDriver::FitTerminal() {
    Screen_.Resize(std::max(Terminal_->Width(), kMinWidth),
                   std::max(Terminal_->Height(), kMinHeight));
    NoticeShown_ = false;
    Screen_.DamageAll();
    LastCursor_ = {-1, -1};
    FlushPending_ = true;
}

// A half of a wide character whose other half was drawn over shows as a blank.
TCell TTerminalDriver::WholeCell(int x, int y) const {
    TCell c = Screen_.At(x, y);
    if (c.Ch == kWideTail) {
        if (x == 0 || CharCells(Screen_.At(x - 1, y).Ch) != 2) c.Ch = U' ';
    } else if (CharCells(c.Ch) == 2 && Screen_.At(x + 1, y).Ch != kWideTail) {
        c.Ch = U' ';
    }
    return c;
}

void TTerminalDriver::FlushNow() {
    if (TerminalTooSmall()) {
        ShowSizeNotice();
        return;
    }
    bool wrote = false;
    for (int y = 0; y < Screen_.Height(); ++y) {
        if (!Screen_.RowDamaged(y)) continue;
        // Damage may cover just one half of a wide character. With one at columns 4 and 5 and "x"
        // put at 5, the range 5 to 6 grows to start at 4, and WholeCell turns the orphaned half
        // into a blank.
        int first = Screen_.DamageFirst(y);
        int last = std::min(Screen_.DamageLast(y), Screen_.Width());
        // A wide character goes out whole, with the cell it covers.
        if (first > 0 &&
            (Screen_.At(first, y).Ch == kWideTail || CharCells(Screen_.At(first - 1, y).Ch) == 2))
            --first;
        if (last < Screen_.Width() && Screen_.At(last, y).Ch == kWideTail) ++last;
        Row_.clear();
        for (int x = first; x < last; ++x)
            Row_.push_back(ToTermCell(WholeCell(x, y), Mode_));
        Terminal_->WriteCells(first, y, Row_);
        wrote = true;
    }
    Screen_.ClearDamage();
    TCursorShape shape = !Screen_.CursorVisible ? TCursorShape::Hidden
                         : Screen_.CursorBlock  ? TCursorShape::Block
                                                : TCursorShape::Underline;
    TPoint cursor{Screen_.CursorX, Screen_.CursorY};
    FlushPending_ = false;
    // A hidden cursor may move without output. This return leaves LastFlush_ alone, so a call that
    // sent nothing does not delay the next flush.
    if (!wrote && shape == LastShape_ && (shape == TCursorShape::Hidden || cursor == LastCursor_))
        return;
    LastShape_ = shape;
    LastCursor_ = cursor;
    Terminal_->SetCursor(cursor.X, cursor.Y, shape);
    Terminal_->Flush();
    LastFlush_ = Now();
    FlushedSinceMark_ = true;
}

// With the last flush at 1000, a call at 1010 only sets FlushPending_, and PollEvent writes at
// 1016 if it is waiting then.
void TTerminalDriver::Flush() {
    if (Now() - LastFlush_ >= kFlushIntervalMs)
        FlushNow();
    else
        FlushPending_ = true;
}

void TTerminalDriver::EndFullScreen() {
    Terminal_->EndFullScreen();
}

void TTerminalDriver::MaybeMark() {
    // A new mark needs input used or a flush since the last one, so idle rounds of the wait do not
    // repeat it.
    if (!SyncMarks_ || (Consumed_ == MarkedConsumed_ && !FlushedSinceMark_)) return;
    MarkedConsumed_ = Consumed_;
    FlushedSinceMark_ = false;
    Terminal_->WriteControl("\x1b]7770;sync;" + std::to_string(Consumed_) + "\x07");
}

bool TTerminalDriver::PollEvent(TEvent& ev, int timeoutMs) {
    CheckBreak();
    const std::int64_t deadline = Now() + std::max(timeoutMs, 0);
    // Makes sure the terminal is read at least once, so a call with a timeout of 0 still picks up
    // input that is ready.
    bool looked = false;
    for (;;) {
        std::int64_t now = Now();
        if (!Input_.empty()) {
            TDecoded d = DecodeInput(Input_, static_cast<int>(now - InputSince_), EscDelay_);
            if (d.Status != TDecoded::TStatus::Incomplete) {
                Input_.erase(0, d.Length);
                // Counted before the event is judged, so skipped and dropped bytes are in the sync
                // mark's total too.
                Consumed_ += d.Length;
                if (d.Status == TDecoded::TStatus::Skip) continue;
                // Behind the size notice the user sees nothing to act on.
                if (TerminalTooSmall()) continue;
                ev = d.Event;
                if ((ev.What & evMouse) != 0 && !Mouse_.Apply(ev, now)) continue;
                return true;
            }
        }
        // Comes after decoding, so a release already in Input_ ends the hold before another repeat
        // is made.
        if (Mouse_.Held() && now >= Mouse_.NextAutoMs() && !TerminalTooSmall()) {
            ev = Mouse_.Auto(now);
            return true;
        }

        // The earliest of the deadline, the end of the Esc wait, the next repeat and a put-off
        // flush. With 1000 ms to wait and an Esc that came just now, the sleep is EscDelay_ long,
        // and the next round decodes the Esc alone.
        std::int64_t wake = deadline;
        if (!Input_.empty()) wake = std::min(wake, InputSince_ + EscDelay_);
        if (Mouse_.Held()) wake = std::min(wake, Mouse_.NextAutoMs());
        // Drawing that nobody flushed still shows before a real wait; a mere look with timeout 0
        // does not force it out.
        if (timeoutMs > 0 && !FlushPending_ && Damaged()) FlushPending_ = true;
        if (FlushPending_) {
            if (now - LastFlush_ >= kFlushIntervalMs)
                FlushNow();
            else
                wake = std::min(wake, LastFlush_ + kFlushIntervalMs);
        }
        if (timeoutMs > 0 && Input_.empty() && !FlushPending_) MaybeMark();
        if (looked && now >= deadline) return false;

        bool wasEmpty = Input_.empty();
        // The cap only splits a long wait, as a timed-out read goes round the loop until the
        // deadline.
        int wait = static_cast<int>(std::clamp<std::int64_t>(wake - now, 0, 60000));
        TTermInput got = Terminal_->Read(Input_, wait);
        looked = true;
        switch (got) {
        case TTermInput::Data:
            // Later bytes do not restart the clock, so the Esc wait runs from the first byte of
            // the buffer.
            if (wasEmpty) InputSince_ = Now();
            break;
        case TTermInput::Resized:
            FitTerminal();
            // The caller gets a default event at once and can lay out for the new size; the flush
            // FitTerminal asked for waits until a later call.
            ev = TEvent{};
            return true;
        case TTermInput::Interrupted:
        case TTermInput::Closed:
            CheckBreak();
            return false;
        case TTermInput::Resumed:
        case TTermInput::Timeout:
            break;
        }
    }
}

void TTerminalDriver::DropInput() {
    TDriver::DropInput();
    // Dropped bytes count as used, which keeps the sync mark's total equal to the bytes read. The
    // size must be taken before the clear.
    Consumed_ += Input_.size();
    Input_.clear();
}

} // namespace merk::ui
