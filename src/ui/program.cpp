// The program and the application.
#include "ui/program.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace merk::ui {

// Runs the top-level view group on a screen driver. Modal loops pull events through GetEvent,
// which takes queued events before driver input and lets the status line turn keys into commands
// before the caller sees them; HandleEvent then passes them down to the subviews. Drawing goes the
// other way: cells end in the driver's screen buffer through WriteUp and reach the display at
// Flush, after the cursor is placed. The four globals are set while a program is built and cleared
// by its destructor, so other code must expect null outside that span.
TProgram* Application = nullptr;
TDeskTop* DeskTop = nullptr;
TStatusLine* StatusLine = nullptr;
TMenuBar* MenuBar = nullptr;

namespace {

// Alt-1 .. Alt-9.
constexpr std::uint16_t kAlt1 = 0x7800;
constexpr std::uint16_t kAlt9 = 0x8000;

} // namespace

TProgram::TProgram(TDriver& driver)
    : TGroup(TRect(0, 0, driver.Screen().Width(), driver.Screen().Height())), Driver_(driver) {
    Application = this;
    State = sfVisible | sfSelected | sfFocused | sfModal | sfExposed;
    Options = 0;
    TheTopView = nullptr;
    CurCommandSet = InitialCommands();
    CommandSetChanged = false;
    bool mono = driver.Mode() == TScreenMode::Monochrome;
    ShadowSize = mono ? TPoint{0, 0} : TPoint{2, 1};
    ShowMarkers = mono;
}

// The base class destroys the owned subviews only after this body, so their destructors already
// find the four globals null.
TProgram::~TProgram() {
    DestroyAllPending();
    Pending_.clear();
    Application = nullptr;
    DeskTop = nullptr;
    StatusLine = nullptr;
    MenuBar = nullptr;
}

void TProgram::InitViews() {
    if (ViewsBuilt_) return;
    // Insert puts each view in front of the earlier ones, so the desktop ends up at the back and
    // the menu bar foremost. An Init function that returns null leaves its global null.
    ViewsBuilt_ = true;
    TRect r = GetExtent();
    if (auto d = InitDeskTop(r)) DeskTop = Insert(std::move(d));
    if (auto s = InitStatusLine(r)) StatusLine = Insert(std::move(s));
    if (auto m = InitMenuBar(r)) MenuBar = Insert(std::move(m));
}

std::unique_ptr<TDeskTop> TProgram::InitDeskTop(const TRect& r) {
    TRect d = r;
    // Leaves the top row to the menu bar and the bottom row to the status line: on 25 rows the
    // desktop covers rows 1 to 23, as B is exclusive.
    d.A.Y += 1;
    d.B.Y -= 1;
    return std::make_unique<TDeskTop>(d);
}

std::unique_ptr<TStatusLine> TProgram::InitStatusLine(const TRect& r) {
    TRect s = r;
    s.A.Y = s.B.Y - 1;
    TStatusDef def{0, 0xFFFF, {{"~Alt-X~ Exit", kbAltX, cmQuit}}};
    for (TStatusItem& k : StdStatusKeys())
        def.Items.push_back(std::move(k));
    return std::make_unique<TStatusLine>(s, std::vector<TStatusDef>{std::move(def)});
}

std::unique_ptr<TMenuBar> TProgram::InitMenuBar(const TRect& r) {
    TRect m = r;
    m.B.Y = m.A.Y + 1;
    return std::make_unique<TMenuBar>(m, std::vector<TMenuItem>{});
}

void TProgram::GetEvent(TEvent& event) {
    // The previous event is finished by now, so views that closed themselves while handling it can
    // go.
    DestroyPending();
    if (!Pending_.empty()) {
        event = Pending_.front();
        Pending_.pop_front();
    } else {
        event = TEvent{};
        // Polls without waiting first, so idle work and the screen flush are put off while input
        // is queued.
        bool got = Driver_.PollEvent(event, 0);
        if (!got) {
            // A change of size that someone else's poll took (a conversion drops the input
            // that came while it ran) is laid out before the wait, not after it.
            CheckScreenSize();
            // Idle work comes before the flush so that what it redraws is visible during the wait.
            Idle();
            Flush();
            got = Driver_.PollEvent(event, IdleWaitMs());
        }
        if (!got) event = TEvent{};
        CheckScreenSize();
    }
    PreviewEvent(event);
    if (StatusLine) {
        bool onStatus = false;
        if (event.What & evMouseDown) {
            // Subviews run from back to front, so the reverse walk finds the foremost view under
            // the mouse; a view lying over the status line keeps its clicks.
            for (auto it = Subviews().rbegin(); it != Subviews().rend(); ++it) {
                if ((*it)->ContainsMouse(event)) {
                    onStatus = *it == StatusLine;
                    break;
                }
            }
        }
        if ((event.What & evKeyDown) || onStatus) StatusLine->HandleEvent(event);
    }
}

void TProgram::PreviewEvent(TEvent&) {}

void TProgram::PutEvent(const TEvent& event) {
    Pending_.push_back(event);
}

TPalette TProgram::GetPalette() const {
    return AppPalette(Driver_.Mode());
}

void TProgram::HandleEvent(TEvent& event) {
    if (event.What == evKeyDown) {
        std::uint16_t kc = event.Key.KeyCode;
        if ((kc & 0xFF) == 0 && kc >= kAlt1 && kc <= kAlt9) {
            // Alt-3 arrives as 0x7A00, giving 0x200 / 0x100 + 1 = 3. The number itself travels in
            // the pointer argument and must not be dereferenced.
            auto number = static_cast<std::intptr_t>((kc - kAlt1) / 0x100 + 1);
            if (Message(DeskTop, evBroadcast, cmSelectWindowNum, reinterpret_cast<void*>(number)))
                ClearEvent(event);
        }
    }
    TGroup::HandleEvent(event);
    // Checked after the group has handled the event, so a subview can consume the quit command
    // first.
    if (event.What == evCommand && event.Message.Command == cmQuit) {
        EndModal(cmQuit);
        ClearEvent(event);
    }
}

void TProgram::EventError(TEvent&) {}

void TProgram::Idle() {
    if (StatusLine) StatusLine->Update();
    if (CommandSetChanged) {
        // Cleared before the broadcast, so a change made by a receiver is kept for the next idle
        // round.
        CommandSetChanged = false;
        Message(this, evBroadcast, cmCommandSetChanged, nullptr);
    }
}

void TProgram::Run() {
    InitViews();
    Execute();
}

TWindow* TProgram::InsertWindow(std::unique_ptr<TWindow> w) {
    w = ValidView(std::move(w));
    if (!w || !DeskTop || !CanMoveFocus()) return nullptr;
    return DeskTop->Insert(std::move(w));
}

std::uint16_t TProgram::ExecuteDialog(std::unique_ptr<TDialog> d) {
    d = ValidView(std::move(d));
    if (!d || !DeskTop) return cmCancel;
    // ExecView gets a plain pointer; `d` keeps ownership and destroys the dialog on return.
    return DeskTop->ExecView(d.get());
}

bool TProgram::CanMoveFocus() {
    return !DeskTop || DeskTop->Valid(cmReleasedFocus);
}

void TProgram::WriteUp(int x, int y, const TCell* cells, int n) {
    TScreenBuffer& s = Driver_.Screen();
    for (int i = 0; i < n; ++i)
        s.Put(x + i, y, cells[i]);
}

void TProgram::Flush() {
    UpdateCursor();
    Driver_.Flush();
}

void TProgram::UpdateCursor() {
    TScreenBuffer& screen = Driver_.Screen();
    // Hidden first, so every early return below leaves the cursor off.
    screen.CursorVisible = false;
    // The focused view: the end of the chain of current views.
    TView* v = this;
    while (auto* g = dynamic_cast<TGroup*>(v)) {
        if (!g->Current) break;
        v = g->Current;
    }
    const std::uint16_t need = sfVisible | sfCursorVis | sfFocused | sfExposed;
    if (v == this || (v->State & need) != need || !v->GetExtent().Contains(v->Cursor)) return;
    // The cursor shows only where no view in front covers it, at every level.
    TPoint p = v->Cursor;
    for (const TView* c = v; c->Owner; c = c->Owner) {
        // Each round converts the point to the owner's coordinates: (3, 1) in a view at (10, 5)
        // becomes (13, 6).
        p.X += c->Origin.X;
        p.Y += c->Origin.Y;
        const TGroup* o = c->Owner;
        if (!o->GetExtent().Contains(p)) return;
        const auto& views = o->Subviews();
        auto at = std::find(views.begin(), views.end(), c);
        // Views after this one in the list are in front of it.
        for (auto it = at + 1; it < views.end(); ++it)
            if (((*it)->State & sfVisible) && (*it)->GetBounds().Contains(p) &&
                (*it)->Covers({p.X - (*it)->Origin.X, p.Y - (*it)->Origin.Y}))
                return;
    }
    screen.CursorX = p.X;
    screen.CursorY = p.Y;
    screen.CursorBlock = (v->State & sfCursorIns) != 0;
    screen.CursorVisible = true;
}

void TProgram::CheckScreenSize() {
    const TScreenBuffer& s = Driver_.Screen();
    if (s.Width() != Size.X || s.Height() != Size.Y)
        ChangeBounds(TRect(0, 0, s.Width(), s.Height()));
}

int TProgram::IdleWaitMs() const {
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() % 1000;
    // Just past the next full second, when a clock shows a new time.
    int wait = static_cast<int>(1000 - ms) + 1;
    // At 250 ms past the second the wait is 751; exactly on it, 1001 is cut to MaxIdleWaitMs. The
    // lower bound of 1 matters when that limit is zero or negative.
    return std::max(1, std::min(wait, MaxIdleWaitMs));
}

// TApplication -------------------------------------------------------------------------------

TApplication::TApplication(TDriver& driver) : TProgram(driver) {}

TRect TApplication::GetTileRect() {
    return DeskTop ? DeskTop->GetExtent() : GetExtent();
}

void TApplication::Tile() {
    if (DeskTop) DeskTop->Tile(GetTileRect());
}

void TApplication::Cascade() {
    if (DeskTop) DeskTop->Cascade(GetTileRect());
}

void TApplication::HandleEvent(TEvent& event) {
    // The base runs first, so only commands left unhandled reach the switch.
    TProgram::HandleEvent(event);
    if (event.What != evCommand) return;
    switch (event.Message.Command) {
    case cmTile:
        Tile();
        ClearEvent(event);
        break;
    case cmCascade:
        Cascade();
        ClearEvent(event);
        break;
    default:
        break;
    }
}

} // namespace merk::ui
