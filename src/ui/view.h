// The view: a rectangle of the screen that draws itself and handles events.
//
// Drawing. Draw() composes the view's cells, usually a TDrawBuffer per row, and writes them
// with WriteLine / WriteBuf / WriteChar / WriteStr in the view's own coordinates, with
// attributes from GetColor. The writes go to the owner group, which keeps in its buffer what
// no view in front of the writer covers, darkens what lies in their shadows and passes the
// cells on up; the application at the top writes them to the driver's screen. DrawView()
// draws only while the view is exposed (visible, and inserted up to the application), so a
// view may call it whenever its content changed. Nothing reaches the terminal until the event
// loop flushes, which it does each time before it waits for input.
//
// Colours. A view asks for colour numbers of its own palette (GetPalette); each entry is a
// colour number of the owner's palette, and so on up to the application's palette, which
// holds the attributes (see palette.h). A view without a palette passes numbers through.
//
// Events. The event loop of the modal view (TGroup::Execute) fetches events with GetEvent,
// which climbs to the application, and hands each to HandleEvent. A group passes keyboard and
// command events first to its views with ofPreProcess, then to its focused view (Current),
// then to its views with ofPostProcess; mouse events to the front-most view under the mouse;
// broadcasts to every view. A view only sees the kinds in its EventMask. A handler that
// consumes an event calls ClearEvent; an event no one consumed reaches EventError.
//
// Ownership. A group owns the views inserted with Insert (std::unique_ptr); ExecView and
// InsertView insert a view the caller keeps owning. A view's destructor removes it from its
// owner.
#pragma once

#include "screen/event.h"
#include "screen/rect.h"
#include "ui/command_set.h"
#include "ui/draw_buffer.h"
#include "ui/palette.h"

#include <cstdint>
#include <string_view>

namespace merk::ui {

class TGroup;

// State flags (TView::State).
enum : std::uint16_t {
    sfVisible = 0x001,
    sfCursorVis = 0x002,
    sfCursorIns = 0x004,
    sfShadow = 0x008,
    sfActive = 0x010,
    sfSelected = 0x020,
    sfFocused = 0x040,
    sfDragging = 0x080,
    sfDisabled = 0x100,
    sfModal = 0x200,
    sfDefault = 0x400,
    sfExposed = 0x800,
};

// Option flags (TView::Options).
enum : std::uint16_t {
    ofSelectable = 0x001,
    ofTopSelect = 0x002,
    ofFirstClick = 0x004,
    ofFramed = 0x008,
    ofPreProcess = 0x010,
    ofPostProcess = 0x020,
    ofBuffered = 0x040,
    ofTileable = 0x080,
    ofCenterX = 0x100,
    ofCenterY = 0x200,
    ofCentered = 0x300,
    ofValidate = 0x400,
};

// Grow modes: which edges follow a change of the owner's size.
enum : std::uint8_t {
    gfGrowLoX = 0x01,
    gfGrowLoY = 0x02,
    gfGrowHiX = 0x04,
    gfGrowHiY = 0x08,
    gfGrowAll = 0x0F,
    gfGrowRel = 0x10,
};

// Drag modes.
enum : std::uint8_t {
    dmDragMove = 0x01,
    dmDragGrow = 0x02,
    dmLimitLoX = 0x10,
    dmLimitLoY = 0x20,
    dmLimitHiX = 0x40,
    dmLimitHiY = 0x80,
    dmLimitAll = 0xF0,
};

// Help contexts of the framework.
enum : std::uint16_t {
    hcNoContext = 0,
    hcDragging = 1,
};

// Standard commands.
enum : std::uint16_t {
    cmValid = 0,
    cmQuit = 1,
    cmError = 2,
    cmMenu = 3,
    cmClose = 4,
    cmZoom = 5,
    cmResize = 6,
    cmNext = 7,
    cmPrev = 8,
    cmHelp = 9,
    cmOK = 10,
    cmCancel = 11,
    cmYes = 12,
    cmNo = 13,
    cmDefault = 14,
    cmCut = 20,
    cmCopy = 21,
    cmPaste = 22,
    cmUndo = 23,
    cmClear = 24,
    cmTile = 25,
    cmCascade = 26,
    // Broadcasts.
    cmReceivedFocus = 50,
    cmReleasedFocus = 51,
    cmCommandSetChanged = 52,
    cmScrollBarChanged = 53,
    cmScrollBarClicked = 54,
    cmSelectWindowNum = 55,
    cmListItemSelected = 56,
    cmRecordHistory = 60,
    cmGrabDefault = 61,
    cmReleaseDefault = 62,
};

// Event phases of a group (TGroup::EventPhase).
enum class TPhase { Focused, PreProcess, PostProcess };

// How TGroup::SetCurrent treats the selected state of the old and the new current view.
enum class TSelectMode { Normal, Enter, Leave };

class TView {
  public:
    explicit TView(const TRect& bounds);
    virtual ~TView();
    TView(const TView&) = delete;
    TView& operator=(const TView&) = delete;

    TGroup* Owner = nullptr;
    TPoint Origin;
    TPoint Size;
    TPoint Cursor;
    std::uint8_t GrowMode = 0;
    std::uint8_t DragMode = dmLimitLoY;
    std::uint16_t HelpCtx = hcNoContext;
    std::uint16_t State = sfVisible;
    std::uint16_t Options = 0;
    std::uint16_t EventMask = evMouseDown | evKeyDown | evCommand;

    // Geometry. Bounds are in the owner's coordinates, the extent in the view's own.
    TRect GetBounds() const;
    TRect GetExtent() const;
    void SetBounds(const TRect& bounds);
    virtual void ChangeBounds(const TRect& bounds);
    // The new bounds after the owner's size changed by `delta`, by the grow mode.
    virtual TRect CalcBounds(TPoint delta) const;
    virtual void SizeLimits(TPoint& min, TPoint& max) const;
    // Moves or resizes the view on the screen, within its size limits.
    void Locate(TRect bounds);
    void MoveTo(int x, int y);
    void GrowTo(int x, int y);
    // Lets the user move (dmDragMove) or resize (dmDragGrow) the view with the mouse, or with
    // the arrow keys (Enter ends, Esc restores), within `limits` of the owner.
    void DragView(TEvent& event, std::uint8_t mode, TRect limits, TPoint minSize, TPoint maxSize);

    TPoint MakeGlobal(TPoint local) const;
    TPoint MakeLocal(TPoint global) const;
    bool MouseInView(TPoint global) const;
    bool ContainsMouse(const TEvent& event) const;

    // Drawing.
    virtual void Draw();
    // Whether the view shows the cell at `local` of its extent. A view that draws only part
    // of its rectangle says so here; the views behind it then show through the rest, for
    // their drawing, the cursor and the mouse.
    virtual bool Covers(TPoint local) const;
    void DrawView();
    bool Exposed() const { return (State & sfExposed) != 0; }
    void WriteBuf(int x, int y, int w, int h, const TCell* cells);
    void WriteLine(int x, int y, int w, int h, const TDrawBuffer& b);
    void WriteChar(int x, int y, std::uint8_t ch, std::uint8_t color, int count);
    void WriteStr(int x, int y, std::string_view s, std::uint8_t color);

    // Colours: `color` holds one colour number in each byte (the high byte may be 0).
    virtual TPalette GetPalette() const;
    std::uint16_t GetColor(std::uint16_t color) const;
    std::uint8_t MapColor(std::uint8_t color) const;

    // State.
    virtual void SetState(std::uint16_t aState, bool enable);
    bool GetState(std::uint16_t aState) const { return (State & aState) == aState; }
    void Show();
    void Hide();
    void Select();
    // Selects the view and its owners, provided the view losing the focus agrees.
    bool Focus();
    void MakeFirst();
    // Moves the view in its owner's order directly in front of `target` (null: to the back).
    void PutInFrontOf(TView* target);
    TView* TopView();

    // The cursor: shown while the view is focused and sfCursorVis is set.
    void SetCursor(int x, int y);
    void ShowCursor() { SetState(sfCursorVis, true); }
    void HideCursor() { SetState(sfCursorVis, false); }
    void NormalCursor() { SetState(sfCursorIns, false); }
    void BlockCursor() { SetState(sfCursorIns, true); }

    // Events.
    virtual void HandleEvent(TEvent& event);
    virtual void GetEvent(TEvent& event);
    virtual void PutEvent(const TEvent& event);
    virtual void EventError(TEvent& event);
    void ClearEvent(TEvent& event);
    // Reads events until one of `mask` or a mouse-button release; false on the release.
    bool MouseEvent(TEvent& event, std::uint16_t mask);
    void KeyEvent(TEvent& event);

    virtual std::uint16_t GetHelpCtx() const;
    virtual bool Valid(std::uint16_t command);
    // The modal loop of a view run by ExecView; a plain view ends at once with cancel.
    virtual std::uint16_t Execute();
    virtual void EndModal(std::uint16_t command);

    // Commands 0..255 can be disabled; a change is broadcast at the next idle time.
    static bool CommandEnabled(std::uint16_t command);
    static void EnableCommand(std::uint16_t command);
    static void DisableCommand(std::uint16_t command);
    static void EnableCommands(const TCommandSet& commands);
    static void DisableCommands(const TCommandSet& commands);
    static TCommandSet GetCommands();
    static void SetCommands(const TCommandSet& commands);
    // The command set a program starts with: all but the window commands (zoom, close,
    // resize, next, previous), which come on while a window is selected.
    static TCommandSet InitialCommands();

    static TCommandSet CurCommandSet;
    static bool CommandSetChanged;
    // Shadow of views with sfShadow: offset and attribute (no shadow on monochrome screens).
    static TPoint ShadowSize;
    static std::uint8_t ShadowAttr;
    // Show focus markers where colours cannot tell (monochrome screens).
    static bool ShowMarkers;
    // The view run by the innermost ExecView.
    static TView* TheTopView;

  protected:
    // The bounds including the shadow, in the owner's coordinates.
    TRect ShadowedBounds() const;
    // Redraws what the view covers in its owner, with its shadow.
    void DrawUnderSelf(const TRect& area);

  private:
    void WriteCells(int x, int y, const TCell* cells, int n);
    void DrawShow();
    void DrawHide();
    void DragByKeys(std::uint8_t mode, const TRect& limits, TPoint minSize, TPoint maxSize);
};

// Sends an event to `receiver` and returns the InfoPtr of the view that consumed it, or null
// when no view did.
void* Message(TView* receiver, std::uint16_t what, std::uint16_t command, void* infoPtr);

} // namespace merk::ui
