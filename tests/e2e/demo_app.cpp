// A small application of the framework, built for the end-to-end tests and not shipped: a
// menu, a dialog with an input line, history and list, the file dialog, message boxes and the
// context help from EXTRACT.HLP in the current directory.
#include "dialogs/file_dialog.h"
#include "dialogs/help_window.h"
#include "dialogs/history.h"
#include "dialogs/list_viewer.h"
#include "platform/runtime.h"
#include "platform/terminal.h"
#include "screen/terminal_driver.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/message_box.h"
#include "ui/program.h"
#include "ui/static_text.h"

#include <cstdio>

using namespace merk;
using namespace merk::ui;

namespace {

// Menu items and status keys carry these numbers. HandleEvent acts on them, except cmDemoHelp,
// which GetEvent takes first.
enum : std::uint16_t {
    cmDemoOpen = 300,
    cmDemoDialog = 301,
    cmDemoMessage = 302,
    cmDemoHelp = 303,
    cmDemoContents = 304,
    cmDemoFail = 305,
};

// The help contexts of EXTRACT.HLP: 0 the start page, 2 the Info dialog, 4 Merkato tables.
enum : std::uint16_t {
    hcDemoDialog = 2,
    hcDemoOpen = 4,
};

// Passed to the file dialog as its history number. The THistory in NameDialog uses 2, so the two
// fields do not share a number.
constexpr std::uint16_t kNameHistory = 1;

class TDemoApp : public TApplication {
  public:
    // InitViews is called here because virtual calls made while the base class is being
    // constructed would not reach the overrides below.
    explicit TDemoApp(TDriver& driver) : TApplication(driver) { InitViews(); }

    std::unique_ptr<TMenuBar> InitMenuBar(const TRect& r) override {
        TRect m = r;
        // B is exclusive: with A.Y at 0, B.Y becomes 1 and the bar covers row 0 alone.
        m.B.Y = m.A.Y + 1;
        return std::make_unique<TMenuBar>(
            m, NewMenu({
                   NewSubMenu("~F~ile", hcNoContext,
                              {
                                  NewItem("~O~pen table...", "", kbNoKey, cmDemoOpen, hcDemoOpen),
                                  NewItem("~D~ialog...", "", kbNoKey, cmDemoDialog, hcDemoDialog),
                                  NewItem("~M~essage", "", kbNoKey, cmDemoMessage),
                                  NewItem("~F~ail", "", kbNoKey, cmDemoFail),
                                  NewLine(),
                                  NewItem("E~x~it", "Alt-X", kbAltX, cmQuit),
                              }),
                   NewSubMenu("~H~elp", hcNoContext,
                              {NewItem("~C~ontents", "", kbNoKey, cmDemoContents)}),
               }));
    }

    std::unique_ptr<TStatusLine> InitStatusLine(const TRect& r) override {
        TRect s = r;
        // The bottom row only: on a 25-row screen B.Y is 25, so the line covers row 24.
        s.A.Y = s.B.Y - 1;
        std::vector<TStatusItem> items = {
            {"~Alt-X~ Exit", kbAltX, cmQuit},
            {"~Alt-F3~ Close", kbAltF3, cmClose},
            {"~F1~ Help", kbF1, cmDemoHelp},
        };
        for (TStatusItem& k : StdStatusKeys())
            items.push_back(std::move(k));
        // One definition spans help contexts 0 to 0xFFFF, so the same items show whatever view is
        // active.
        return std::make_unique<TStatusLine>(s, std::vector<TStatusDef>{{0, 0xFFFF, items}});
    }

    TPalette GetPalette() const override { return AppPaletteWithHelp(Mode()); }

    // Help is handled where every event passes, so that F1 works in menus and dialogs.
    void GetEvent(TEvent& event) override {
        TApplication::GetEvent(event);
        // ShowHelp runs a modal loop that comes back through GetEvent. HelpActive_ keeps F1
        // pressed there from opening a second help window on top of the first.
        if (event.What == evCommand && event.Message.Command == cmDemoHelp && !HelpActive_) {
            const std::uint16_t context = GetHelpCtx();
            ClearEvent(event);
            ShowHelp(context);
        }
    }

    void HandleEvent(TEvent& event) override {
        TApplication::HandleEvent(event);
        // The base class goes first and may consume the event, so its type is tested only
        // afterwards.
        if (event.What != evCommand) return;
        switch (event.Message.Command) {
        case cmDemoOpen:
            OpenTable();
            break;
        case cmDemoDialog:
            NameDialog();
            break;
        case cmDemoMessage: {
            // The literal is split because a hex escape takes every hex digit that follows:
            // "\x03Do" would be read as \x03D and then "o".
            const std::uint16_t answer = MessageBox("\x03"
                                                    "Do you like the demo?",
                                                    mfConfirmation | mfYesButton | mfNoButton);
            MessageBox(answer == cmYes  ? "Answer: yes"
                       : answer == cmNo ? "Answer: no"
                                        : "Answer: none",
                       mfInformation | mfOKButton);
            break;
        }
        case cmDemoContents:
            ShowHelp(hcNoContext);
            break;
        case cmDemoFail:
            RunError(204);
        default:
            // Leaves before ClearEvent, so a command not known here stays unhandled.
            return;
        }
        ClearEvent(event);
    }

  private:
    // HelpActive_ stays set while the error box is up too. The window is declared after the file,
    // so it is destroyed first.
    void ShowHelp(std::uint16_t context) {
        HelpActive_ = true;
        const THelpFile file("EXTRACT.HLP");
        if (!file.IsOpen()) {
            MessageBox("Could not open help file.", mfError | mfOKButton);
        } else {
            THelpWindow window(file, context);
            DeskTop->ExecView(&window);
        }
        HelpActive_ = false;
    }

    void OpenTable() {
        auto d = std::make_unique<TFileDialog>("*.DBF", "Open a Table", "~F~ile name",
                                               fdOKButton | fdOpenButton, kNameHistory);
        // F1 pressed inside the dialog gets this context through GetHelpCtx.
        d->HelpCtx = hcDemoOpen;
        TFileDialog* dialog = d.get();
        if (DeskTop->ExecView(dialog) == cmCancel) return;
        // Wide enough for a whole path on one line.
        TRect r(0, 0, 76, 9);
        // The box starts at 0,0, so the shift is also its final corner: a desktop of 80 by 23
        // gives (80 - 76) / 2 = 2 and (23 - 9) / 2 = 7.
        r.Move((DeskTop->Size.X - r.Width()) / 2, (DeskTop->Size.Y - r.Height()) / 2);
        auto box = NewMessageBox(r, "Chosen: " + dialog->GetFileName(), mfInformation | mfOKButton);
        DeskTop->ExecView(box.get());
    }

    void NameDialog() {
        auto d = std::make_unique<TDialog>(TRect(0, 0, 44, 15), "Name and Fruit");
        d->Options |= ofCentered;
        d->HelpCtx = hcDemoDialog;
        // Insert hands the view to the dialog and returns a plain pointer, valid only while d
        // lives. The label and the history button need it, so the input line comes first.
        auto* name = d->Insert(std::make_unique<TInputLine>(TRect(3, 3, 28, 4), 40));
        d->Insert(std::make_unique<TLabel>(TRect(2, 2, 10, 3), "~N~ame", name));
        d->Insert(std::make_unique<THistory>(TRect(28, 3, 31, 4), name, 2));
        // Created before the list, which takes it as an argument. It stands in column 28, right
        // beside the list, over the same five rows; the seven fruits need scrolling.
        auto* bar = d->Insert(std::make_unique<TScrollBar>(TRect(28, 6, 29, 11)));
        auto* list = d->Insert(std::make_unique<TListBox>(TRect(3, 6, 28, 11), 1, bar));
        list->NewList({"Apple", "Banana", "Cherry", "Date", "Elderberry", "Fig", "Grape"});
        d->Insert(std::make_unique<TLabel>(TRect(2, 5, 10, 6), "F~r~uit", list));
        d->Insert(std::make_unique<TButton>(TRect(31, 3, 41, 5), "O~K~", cmOK, bfDefault));
        d->Insert(std::make_unique<TButton>(TRect(31, 6, 41, 8), "Cancel", cmCancel, bfNormal));
        d->Insert(std::make_unique<TStaticText>(TRect(3, 12, 41, 13), "Tab moves, Enter takes."));
        // Done after all inserts, so that the name field has the focus on opening and typing goes
        // straight into it.
        d->SelectNext(false);
        // The fields are read after the modal loop ends, while d still owns them. Focused is an
        // index from 0: one Down from the top gives 1, "Banana".
        if (DeskTop->ExecView(d.get()) == cmOK)
            MessageBox("Name: " + name->Data + ", fruit: " + list->GetText(list->Focused, 40),
                       mfInformation | mfOKButton);
    }

    bool HelpActive_ = false;
};

// The locals are destroyed in reverse order: the application, then the driver it draws through,
// which owns the terminal. Halt must not return, since the code after it needs a terminal.
void Body() {
    std::string error;
    auto terminal = OpenTerminal(error);
    if (!terminal) {
        std::fprintf(stderr, "demo_app: %s\n", error.c_str());
        Halt(1);
    }
    TTerminalDriver driver(std::move(terminal));
    TDemoApp app(driver);
    app.Run();
}

} // namespace

// The result becomes the exit status: the end-to-end tests expect 0 after Alt-X, 1 after the Fail
// command and 255 after SIGTERM.
int main() {
    InitRuntime();
    return RunProgram(Body);
}
