// The application object and its command handling.
#include "app/extract_app.h"

#include "app/build_config.h"
#include "app/info_dialog.h"
#include "app/message_box.h"
#include "dialogs/file_dialog.h"
#include "dialogs/help_file.h"
#include "dialogs/help_window.h"
#include "extraction_dialogs/extract_dialog.h"
#include "platform/console_io.h"
#include "platform/dos_names.h"
#include "ui/menu.h"
#include "ui/status_line.h"

#include <array>
#include <filesystem>
#include <memory>

namespace merk::app {

// Carries a table from the menu to its conversion and keeps the screen's side jobs running
// meanwhile. A kind's command reaches HandleEvent, the file dialog leaves its choice in
// SelectedFile, and RunExtraction passes that name to the dialog made for the kind. GetEvent acts
// on F1 as the event is fetched, before any view handles it, and PreviewEvent drops unwanted mouse
// events. HelpAllowed and HelpActive are shared state that GetEvent tests before it opens help,
// and ShowInfoFirst makes the first pass through the event loop open the Info dialog.
std::string SelectedFile;
bool HelpAllowed = true;
bool HelpActive = false;

namespace {

using ui::TRect;

constexpr const char* kHelpName = "EXTRACT.HLP";
// Options of the file dialog: the "~O~pen" and "O~K~" buttons.
constexpr std::uint16_t kFileDialogOptions = ui::fdOKButton | ui::fdOpenButton;
// Menu line and status line gadgets are nine columns wide.
constexpr int kGadgetWidth = 9;

void Sound(std::uint16_t result) {
    PlaySound(result == ui::cmCancel ? sndWarning : sndConfirm);
}

// A constructor has no address to store, so each instantiation supplies an ordinary function whose
// signature fits TKindDialog::Make.
template <class TDialogKind>
std::unique_ptr<TExtractDialog> MakeDialogOf(std::string selectedFile, bool& helpAllowed) {
    return std::make_unique<TDialogKind>(std::move(selectedFile), helpAllowed);
}

// The kinds that have an extraction dialog class of their own, by the kind's menu command.
struct TKindDialog {
    std::uint16_t Command;
    std::unique_ptr<TExtractDialog> (*Make)(std::string selectedFile, bool& helpAllowed);
};

// The size must match the rows: a larger one would compile and add entries with Command 0 and a
// null Make.
constexpr std::array<TKindDialog, 2> kKindDialogs{{
    {cmMerkatoDatabase, MakeDialogOf<TMerkatoDialog>},
    {cmOrvaloDatabase, MakeDialogOf<TOrvaloDialog>},
}};

} // namespace

std::unique_ptr<TExtractDialog> MakeExtractDialog(const TSourceKind& kind, std::string selectedFile,
                                                  bool& helpAllowed) {
    // This search comes before the Conversion test, so a kind listed in kKindDialogs gets its own
    // dialog even when its Conversion is null.
    for (const TKindDialog& d : kKindDialogs)
        if (d.Command == kind.Command) return d.Make(std::move(selectedFile), helpAllowed);
    if (kind.Conversion == nullptr) return nullptr;
    return std::make_unique<TKindExtractDialog>(kind.DialogTitle, *kind.Conversion,
                                                std::move(selectedFile), helpAllowed);
}

std::string SearchHelpFile(const std::string& programDir) {
    TSearchRec rec;
    // The name returned is the one found, not kHelpName, because the letter case on disk may
    // differ.
    if (FindFirst(kHelpName, 0, rec) == 0) return rec.Name;
    // Must precede the next line: back() on an empty string is undefined.
    if (programDir.empty()) return {};
    const std::string dir = programDir.back() == '/' ? programDir : programDir + "/";
    if (FindFirst(dir + kHelpName, 0, rec) == 0) return dir + rec.Name;
    // An installed program keeps its data apart, at the same place relative to itself.
    const std::string data = dir + kDataDirFromProgram + "/";
    // With "/usr/bin" as programDir this looks in "/usr/bin/../share/merkext/".
    if (FindFirst(data + kHelpName, 0, rec) == 0) return data + rec.Name;
    return {};
}

std::string HelpFileName() {
    return SearchHelpFile(std::filesystem::path(ProgramPath()).parent_path().string());
}

bool SelectSourceFile(std::uint16_t helpContext, std::string_view mask, std::string_view title) {
    // Cleared before the dialog opens, so a cancelled choice can't leave the previous table's name
    // behind.
    SelectedFile.clear();
    auto d = ui::Application->ValidView(std::make_unique<ui::TFileDialog>(
        mask, title, "~F~ile name", kFileDialogOptions, kSourceHistory));
    if (!d || !ui::DeskTop) return false;
    d->HelpCtx = helpContext;
    bool result = false;
    if (ui::DeskTop->ExecView(d.get()) == ui::cmCancel) {
        PlaySound(sndWarning);
    } else {
        PlaySound(sndConfirm);
        SelectedFile = d->GetFileName();
        // A name without a file stays in SelectedFile while the result is false, so callers must
        // go by the result and not by the string.
        result = FileExists(SelectedFile);
    }
    return result;
}

TExtractApp::TExtractApp(ui::TDriver& driver) : ui::TApplication(driver) {
    // Virtual calls made from here reach this class's InitMenuBar and InitStatusLine; during the
    // base constructor they would not.
    InitViews();
    TRect r = GetExtent();
    // The right edge is exclusive: on a screen 80 columns wide the clock takes columns 71 to 79 of
    // the top row.
    r.A.X = r.B.X - kGadgetWidth;
    r.B.Y = r.A.Y + 1;
    Clock = Insert(std::make_unique<ui::TClockView>(r));
    r = GetExtent();
    // Leaves the last column free: at 80 columns the display covers columns 70 to 78 of the bottom
    // row.
    r.B.X -= 1;
    r.A.X = r.B.X - kGadgetWidth;
    r.A.Y = r.B.Y - 1;
    Heap = Insert(std::make_unique<ui::THeapView>(r));
    ShowInfoFirst = true;
    SelectedFile.clear();
    HelpAllowed = true;
}

std::unique_ptr<ui::TMenuBar> TExtractApp::InitMenuBar(const TRect& r) {
    TRect m = r;
    m.B.Y = m.A.Y + 1;
    std::vector<ui::TMenuItem> kindItems;
    // Each item sends its kind's own command, which HandleEvent maps back with
    // SourceKindOfCommand, so a new row in the table of kinds needs no change here.
    for (const TSourceKind& kind : SourceKinds())
        kindItems.push_back(
            ui::NewItem(kind.MenuItem, "", ui::kbNoKey, kind.Command, kind.HelpContext));
    return std::make_unique<ui::TMenuBar>(
        m, ui::NewMenu({
               ui::NewSubMenu("~\xF0~", ui::hcNoContext,
                              {ui::NewItem("~I~nfo", "", ui::kbNoKey, cmInfo, hcInfo)}),
               ui::NewSubMenu("~E~xtracter", ui::hcNoContext, std::move(kindItems)),
           }));
}

std::unique_ptr<ui::TStatusLine> TExtractApp::InitStatusLine(const TRect& r) {
    TRect s = r;
    s.A.Y = s.B.Y - 1;
    std::vector<ui::TStatusItem> items = {
        {"~Alt-X~ Exit", ui::kbAltX, ui::cmQuit},
        {"~Alt-F3~ Close", ui::kbAltF3, ui::cmClose},
        {"~F1~ Help", ui::kbF1, cmContextHelp},
    };
    for (ui::TStatusItem& k : ui::StdStatusKeys())
        items.push_back(std::move(k));
    // The single definition spans help contexts 0 to 0xEFFF, so these keys hold for hcInfo too.
    return std::make_unique<ui::TStatusLine>(
        s, std::vector<ui::TStatusDef>{{ui::hcNoContext, 0xEFFF, std::move(items)}});
}

ui::TPalette TExtractApp::GetPalette() const {
    return ui::AppPaletteWithHelp(Mode());
}

void TExtractApp::GetEvent(ui::TEvent& event) {
    // The first fetch returns at once with no event, so that the Info dialog opens as soon as
    // the event loop starts rather than with the first key or tick of the clock.
    if (ShowInfoFirst) {
        // The flag stays set here; HandleEvent clears it when this empty event arrives.
        event = ui::TEvent{};
        return;
    }
    ui::TApplication::GetEvent(event);
    // The help window fetches its own events through this method, so without the HelpActive test
    // F1 would open a second window from inside the first.
    if (event.What == ui::evCommand && event.Message.Command == cmContextHelp && !HelpActive &&
        HelpAllowed)
        ShowHelp(event);
}

void TExtractApp::PreviewEvent(ui::TEvent& event) {
    if ((event.What & ui::evMouse) == 0) return;
    // A further press during a drop doesn't change the state, so the choice made at the first one
    // holds until the release.
    if (event.What == ui::evMouseDown && event.Mouse.Buttons != ui::mbLeftButton &&
        DropMouse_ == TMouseDrop::None) {
        // A view that follows a left press already held waits for its release.
        DropMouse_ = (event.Mouse.Buttons & ui::mbLeftButton) != 0 ? TMouseDrop::AllButLeftRelease
                                                                   : TMouseDrop::All;
    }
    if (DropMouse_ == TMouseDrop::None) return;
    if (event.What == ui::evMouseUp) {
        const bool keep = DropMouse_ == TMouseDrop::AllButLeftRelease;
        // Reset before the return below, so the release that is let through also ends the drop.
        DropMouse_ = TMouseDrop::None;
        if (keep) return;
    }
    event.What = ui::evNothing;
}

void TExtractApp::ShowHelp(ui::TEvent& event) {
    // Covers the error box as well as the window, so F1 does nothing in either.
    HelpActive = true;
    // Declared outside the block of the window, so the file outlives the window that was given it.
    const ui::THelpFile file(HelpFileName());
    if (!file.IsOpen()) {
        MessageBox("Could not open help file.", {}, mfError | mfOKButton);
    } else {
        if (auto w = ValidView(std::make_unique<ui::THelpWindow>(file, GetHelpCtx())))
            Sound(ExecView(w.get()));
        ClearEvent(event);
    }
    HelpActive = false;
}

void TExtractApp::HandleEvent(ui::TEvent& event) {
    if (ShowInfoFirst) {
        // Must be cleared before ShowInfo: the dialog's modal loop also fetches through GetEvent
        // and would otherwise receive nothing but empty events.
        ShowInfoFirst = false;
        ShowInfo();
        ClearEvent(event);
        return;
    }
    // The framework goes first; an event it has used up is no longer evCommand and ends at the
    // next test.
    ui::TApplication::HandleEvent(event);
    if (event.What != ui::evCommand) return;
    if (const TSourceKind* kind = SourceKindOfCommand(event.Message.Command)) {
        if (SelectSourceFile(kind->HelpContext, kind->FileMask, kind->SelectTitle))
            RunExtraction(*kind);
        // Cleared after a cancelled choice or a missing file too, since the command has been dealt
        // with either way.
        ClearEvent(event);
        return;
    }
    switch (event.Message.Command) {
    case cmInfo:
        ShowInfo();
        ClearEvent(event);
        break;
    default:
        break;
    }
}

void TExtractApp::RunExtraction(const TSourceKind& kind) {
    // HelpAllowed goes in by reference, so when the dialog clears it, the test in GetEvent sees
    // the change at once.
    if (auto d = ValidView(MakeExtractDialog(kind, SelectedFile, HelpAllowed))) {
        d->HelpCtx = kind.HelpContext;
        ui::DeskTop->ExecView(d.get());
    }
}

void TExtractApp::ShowInfo() {
    auto d = std::make_unique<TInfoDialog>();
    d->HelpCtx = hcInfo;
    if (auto valid = ValidView(std::move(d))) ui::DeskTop->ExecView(valid.get());
}

void TExtractApp::Idle() {
    ui::TApplication::Idle();
    Clock->Update();
    Heap->Update();
    // Worked out afresh on every idle pass, so the two commands follow windows opening and closing
    // without those having to report it.
    const ui::TCommandSet tiling{ui::cmTile, ui::cmCascade};
    if (ui::DeskTop->HasTileable())
        EnableCommands(tiling);
    else
        DisableCommands(tiling);
}

} // namespace merk::app
