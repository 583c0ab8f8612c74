// The application object: menus, status line, clock and free-memory display, context help,
// idle work and the handling of the program's own commands.
#pragma once

#include "app/source_kinds.h"
#include "ui/clock_view.h"
#include "ui/heap_view.h"
#include "ui/program.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace merk {
class TExtractDialog;
}

namespace merk::app {

// Commands of the program (those of the source kinds in source_kinds.h).
enum : std::uint16_t {
    cmInfo = 270,
    cmContextHelp = 271,
};

// Help contexts: the Info dialog (0 is the framework's "none"; the source kinds' in
// source_kinds.h).
enum : std::uint16_t {
    hcInfo = 2,
};

// The file-dialog history shared by both source kinds.
inline constexpr std::uint16_t kSourceHistory = 1;

// Process-wide state of the application shell.
// Full path of the table last chosen in the file dialog.
extern std::string SelectedFile;
// F1 may open the help window; the extraction dialogs clear it while they show their final
// message.
extern bool HelpAllowed;
// A help window is being opened or shown; F1 then does nothing more.
extern bool HelpActive;

// "EXTRACT.HLP" in the current directory, else in `programDir`, else in the installed data
// directory relative to `programDir` (../share/merkext), found regardless of case; empty
// when it is in none of them.
std::string SearchHelpFile(const std::string& programDir);
// The help file beside the program's own executable, or in the current directory first.
std::string HelpFileName();

// The extraction dialog of a kind for a chosen table: the kind's own dialog class where it has
// one (Merkato, Orvalo), else a generic one built from its row; null for a kind without a
// conversion. The dialogs are views, so the table of kinds, which the command line reads,
// leaves them to the shell.
std::unique_ptr<TExtractDialog> MakeExtractDialog(const TSourceKind& kind, std::string selectedFile,
                                                  bool& helpAllowed);

// Lets the user choose a table in the file dialog and puts its full path into SelectedFile
// (empty when cancelled). True when a file of that name exists.
bool SelectSourceFile(std::uint16_t helpContext, std::string_view mask, std::string_view title);

class TExtractApp : public ui::TApplication {
  public:
    explicit TExtractApp(ui::TDriver& driver);

    ui::TClockView* Clock = nullptr;
    ui::THeapView* Heap = nullptr;
    // From the end of the construction until the first event has been handled: that event,
    // whatever it is, opens the Info dialog.
    bool ShowInfoFirst = false;

    // Opens the help window on F1 wherever the event is fetched, also inside modal dialogs
    // and menus.
    void GetEvent(ui::TEvent& event) override;
    // The framework's palette for the screen mode, with the help window's entries.
    ui::TPalette GetPalette() const override;
    void HandleEvent(ui::TEvent& event) override;
    // Clock and free memory; tile and cascade only while something on the desktop tiles.
    void Idle() override;
    std::unique_ptr<ui::TMenuBar> InitMenuBar(const ui::TRect& r) override;
    std::unique_ptr<ui::TStatusLine> InitStatusLine(const ui::TRect& r) override;

    void ShowInfo();

  protected:
    // A mouse press with any button but the left one alone becomes no event, before even the
    // status line sees it, and so does every mouse event after it until all buttons are up:
    // the right button does nothing anywhere, also in an open menu, which acts on the release.
    void PreviewEvent(ui::TEvent& event) override;

  private:
    enum class TMouseDrop { None, All, AllButLeftRelease };
    TMouseDrop DropMouse_ = TMouseDrop::None;

    void ShowHelp(ui::TEvent& event);
    void RunExtraction(const TSourceKind& kind);
};

} // namespace merk::app
