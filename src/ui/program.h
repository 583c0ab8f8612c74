// The program: the top group on the screen, the event loop with its idle work, the application.
#pragma once

#include "screen/driver.h"
#include "ui/desktop.h"
#include "ui/dialog.h"
#include "ui/menu.h"
#include "ui/status_line.h"

#include <deque>
#include <memory>

namespace merk::ui {

// The event loop (Run, and every modal loop below it) fetches events through GetEvent: first
// the events put with PutEvent, in order; else input from the driver; when none is there,
// the idle work runs, the screen is flushed and the driver waits for input until just past
// the next full second (at most MaxIdleWaitMs), so idle work such as a clock runs about once
// a second without busy waiting. Keys, and clicks on the status line, go through the status
// line, which turns its keys into commands.
class TProgram : public TGroup {
  public:
    explicit TProgram(TDriver& driver);
    ~TProgram() override;

    // Builds the desktop, the status line and the menu bar through InitDeskTop,
    // InitStatusLine and InitMenuBar, each given the program's extent. A derived class calls
    // it from its constructor (a base class constructor cannot reach the derived class's
    // operations); Run calls it when no one did.
    void InitViews();
    virtual std::unique_ptr<TDeskTop> InitDeskTop(const TRect& r);
    virtual std::unique_ptr<TStatusLine> InitStatusLine(const TRect& r);
    virtual std::unique_ptr<TMenuBar> InitMenuBar(const TRect& r);

    void GetEvent(TEvent& event) override;
    void PutEvent(const TEvent& event) override;
    TPalette GetPalette() const override;
    // Alt-1..Alt-9 select the window of that number; the quit command ends Run.
    void HandleEvent(TEvent& event) override;
    void EventError(TEvent& event) override;
    // Follows the help context in the status line and broadcasts a changed command set.
    virtual void Idle();
    virtual void Run();

    // `p` when it is valid (Valid(cmValid)), else destroys it and gives null.
    template <class T> std::unique_ptr<T> ValidView(std::unique_ptr<T> p) {
        if (p && !p->Valid(cmValid)) p.reset();
        return p;
    }
    // Validates `w` and inserts it into the desktop; null when it was rejected.
    TWindow* InsertWindow(std::unique_ptr<TWindow> w);
    // Validates `d`, runs it modally in the desktop and destroys it; cancel when rejected.
    std::uint16_t ExecuteDialog(std::unique_ptr<TDialog> d);
    bool CanMoveFocus();

    TDriver& Driver() const { return Driver_; }
    TScreenMode Mode() const { return Driver_.Mode(); }
    // Places the cursor of the focused view and has the driver write the screen.
    void Flush();

    int MaxIdleWaitMs = 1000;

  protected:
    void WriteUp(int x, int y, const TCell* cells, int n) override;
    // Sees every event GetEvent fetches before the status line does; it may change the event
    // or empty it. Does nothing here.
    virtual void PreviewEvent(TEvent& event);

  private:
    void UpdateCursor();
    void CheckScreenSize();
    int IdleWaitMs() const;

    TDriver& Driver_;
    std::deque<TEvent> Pending_;
    bool ViewsBuilt_ = false;
};

// The program with the desktop's tile (cmTile) and cascade (cmCascade) commands.
class TApplication : public TProgram {
  public:
    explicit TApplication(TDriver& driver);

    void HandleEvent(TEvent& event) override;
    void Tile();
    void Cascade();
    virtual TRect GetTileRect();
};

// The running program and its standard views (null while there is none).
extern TProgram* Application;
extern TDeskTop* DeskTop;
extern TStatusLine* StatusLine;
extern TMenuBar* MenuBar;

} // namespace merk::ui
