// The file dialog and its list, name line and info pane.
#include "dialogs/file_dialog.h"

#include "dialogs/history.h"
#include "platform/ascii.h"
#include "ui/button.h"
#include "ui/fit_path.h"
#include "ui/label.h"
#include "ui/message_box.h"

#include <algorithm>
#include <array>

namespace merk::ui {

namespace {

// Entry 30 of a dialog's palette.
constexpr std::uint8_t kInfoPanePalette[] = {30};

// Indexed by month number less one, so the order of the names matters.
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The mask that lists every file by the rule of the file search.
constexpr const char* kEveryName = "*.*";

constexpr std::string_view kNoSuchDirectory = "This directory does not exist.";
constexpr std::string_view kUnreadableDirectory = "This directory cannot be read.";

// Keeps the last two digits of a number that must not be negative: 7 gives "07", 123 gives "23".
std::string TwoDigits(int n) {
    return std::string{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

// "Dec 20, 2026  03:19"
std::string FormatTime(const merk::TDirTime& t) {
    // A month outside 1 to 12 has no name in kMonths, so the whole time becomes an empty string
    // and the index below stays within 0 to 11.
    if (t.Month < 1 || t.Month > 12) return {};
    return std::string(kMonths[static_cast<std::size_t>(t.Month - 1)]) + " " + TwoDigits(t.Day) +
           ", " + std::to_string(t.Year) + "  " + TwoDigits(t.Hour) + ":" + TwoDigits(t.Minute);
}

std::string JoinMask(const std::string& dir, const std::string& mask) {
    return dir.back() == '/' ? dir + mask : dir + "/" + mask;
}

void Report(std::string_view text) {
    MessageBox(text, mfError | mfOKButton);
}

} // namespace

// Both the name line and TFileDialog::Valid build this text here. Valid compares the two to see
// whether the line still shows what the list put there, so a change of form must reach both.
std::string FileEntryText(const merk::TDirEntry& entry, const std::string& mask) {
    return entry.Directory ? entry.Name + "/" + mask : entry.Name;
}

// TFileList ----------------------------------------------------------------------------------

TFileList::TFileList(const TRect& bounds, TScrollBar* scrollBar)
    : TListViewer(bounds, 2, nullptr, scrollBar) {}

// The slash of a directory counts towards `maxLen` and is the first to go: "SRC/" with 3 gives
// "SRC". An item out of range gives an empty string; `maxLen` must not be negative.
std::string TFileList::GetText(int item, int maxLen) const {
    const auto& items = Model_.Items();
    if (item < 0 || item >= static_cast<int>(items.size())) return {};
    const merk::TDirEntry& e = items[static_cast<std::size_t>(item)];
    std::string text = e.Directory ? e.Name + "/" : e.Name;
    if (static_cast<int>(text.size()) > maxLen) text.resize(static_cast<std::size_t>(maxLen));
    return text;
}

void TFileList::DrawItemText(TDrawBuffer& b, int x, int item, int, int width,
                             std::uint8_t color) const {
    const auto& items = Model_.Items();
    if (item < 0 || item >= static_cast<int>(items.size())) return;
    const merk::TDirEntry& e = items[static_cast<std::size_t>(item)];
    // The slash goes to FitName apart from the name, so that shortening can spare it.
    b.MoveName(x, FitName(e.Name, e.Directory ? "/" : "", width), color, width);
}

// The base class goes first, because the name line and the info pane answer the broadcast by
// asking for FocusedEntry().
void TFileList::FocusItem(int item) {
    TListViewer::FocusItem(item);
    Message(Owner, evBroadcast, cmFileFocused, this);
}

void TFileList::SetState(std::uint16_t aState, bool enable) {
    TListViewer::SetState(aState, enable);
    // The name line ignores cmFileFocused while it has the focus itself, so the entry is announced
    // again when the list is entered. An empty list has no entry to announce.
    if (aState == sfSelected && enable && Range > 0)
        Message(Owner, evBroadcast, cmFileFocused, this);
}

// The item number is not needed: the dialog turns this broadcast into cmDefault, and Valid() then
// looks at the focused entry.
void TFileList::SelectItem(int) {
    Message(Owner, evBroadcast, cmFileDoubleClicked, this);
}

void TFileList::HandleEvent(TEvent& event) {
    // An empty list leaves its keys to the base class, which also keeps the remainder by Range
    // below from dividing by zero.
    if (event.What == evKeyDown && Range > 0) {
        const char ch = static_cast<char>(event.Key.CharCode());
        // Accepts 0x21 to 0x7E. Space goes on to the base class, and so do bytes from 0x80 up,
        // whether char is signed (negative, so not above ' ') or unsigned (stopped by the second
        // test).
        if (ch > ' ' && static_cast<unsigned char>(ch) < 0x7F) {
            // Next entry (after the focused one, round) whose name begins with the letter.
            const auto& items = Model_.Items();
            // Ends with k equal to Range, which is the focused entry itself. With 5 entries and
            // entry 3 focused, the order is 4, 0, 1, 2, 3.
            for (int k = 1; k <= Range; ++k) {
                const int i = (Focused + k) % Range;
                const std::string& name = items[static_cast<std::size_t>(i)].Name;
                if (!name.empty() && AsciiUpper(name.front()) == AsciiUpper(ch)) {
                    FocusItem(i);
                    break;
                }
            }
            // The letter is used up even when no name begins with it.
            ClearEvent(event);
            return;
        }
    }
    TListViewer::HandleEvent(event);
}

int TFileList::ReadDirectory(const std::string& dir, const std::string& mask) {
    const int err = Model_.Read(dir, mask);
    // The old position may lie beyond the end of the new list, so it is reset before the range is
    // set. An empty list still broadcasts cmFileFocused below, since the info pane has to show the
    // new directory and mask.
    Focused = 0;
    TopItem = 0;
    SetRange(static_cast<int>(Model_.Items().size()));
    if (Range > 0)
        FocusItem(0);
    else
        Message(Owner, evBroadcast, cmFileFocused, this);
    return err;
}

// The pointer leads into the model's vector, so it must not be kept across a ReadDirectory().
const merk::TDirEntry* TFileList::FocusedEntry() const {
    const auto& items = Model_.Items();
    if (Focused < 0 || Focused >= static_cast<int>(items.size())) return nullptr;
    return &items[static_cast<std::size_t>(Focused)];
}

// TFileInputLine -----------------------------------------------------------------------------

TFileInputLine::TFileInputLine(const TRect& bounds, int maxLen) : TInputLine(bounds, maxLen) {
    EventMask |= evBroadcast;
}

void TFileInputLine::HandleEvent(TEvent& event) {
    TInputLine::HandleEvent(event);
    // What is being typed is not overwritten while this line has the focus. For the same reason
    // TFileDialog::Valid sets the text itself after a new listing.
    if (event.What != evBroadcast || event.Message.Command != cmFileFocused || (State & sfSelected))
        return;
    // Relies on the sender passing a TFileList as InfoPtr, as TFileList does in its cmFileFocused
    // broadcasts.
    const auto* list = static_cast<const TFileList*>(event.Message.InfoPtr);
    const merk::TDirEntry* e = list ? list->FocusedEntry() : nullptr;
    if (!e) return;
    SetData(FileEntryText(*e, list->Model().Mask()));
    DrawView();
}

// TFileInfoPane ------------------------------------------------------------------------------

TFileInfoPane::TFileInfoPane(const TRect& bounds, const TFileList& list)
    : TView(bounds), List_(list) {
    EventMask |= evBroadcast;
}

TPalette TFileInfoPane::GetPalette() const {
    return TPalette(kInfoPanePalette);
}

void TFileInfoPane::Draw() {
    const auto color = static_cast<std::uint8_t>(GetColor(1));
    // One blank column is kept on each side. The lower limit of 0 matters because a negative width
    // would turn into a huge one in the cast to size_t below.
    const int width = std::max(Size.X - 2, 0);
    TDrawBuffer b;
    b.MoveChar(0, ' ', color, Size.X);
    const std::string path = FitPath(JoinMask(List_.Model().Directory(), List_.Model().Mask()),
                                     static_cast<std::size_t>(width));
    b.MoveName(1, path, color, width);
    WriteLine(0, 0, Size.X, 1, b);

    b.MoveChar(0, ' ', color, Size.X);
    if (const merk::TDirEntry* e = List_.FocusedEntry()) {
        // Name on the left; size and time in fixed columns on the right.
        const int timeCol = Size.X - 20;
        // In the dialog the pane is 48 columns wide: the time starts at 28 and its 19 characters
        // end at 46. Sizes end before column 26, so "12345" starts at 21 and the name gets 19
        // columns, 1 to 19.
        const int sizeEnd = timeCol - 2;
        const std::string size = e->Directory ? "<DIR>" : std::to_string(e->Size);
        const int sizeCol = sizeEnd - static_cast<int>(size.size());
        b.MoveName(1, e->Name, color, std::max(sizeCol - 2, 0));
        // The parent entry shows its name alone, without "<DIR>" or a time.
        if (e->Name != "..") {
            b.MoveStr(sizeCol, size, color);
            b.MoveStr(timeCol, FormatTime(e->Time), color);
        }
    }
    // Written for an empty list too, so that the entry shown before is wiped out.
    WriteLine(0, 1, Size.X, 1, b);
    for (int y = 2; y < Size.Y; ++y)
        WriteChar(0, y, ' ', color, Size.X);
}

void TFileInfoPane::HandleEvent(TEvent& event) {
    TView::HandleEvent(event);
    if (event.What == evBroadcast && event.Message.Command == cmFileFocused &&
        event.Message.InfoPtr == &List_)
        DrawView();
}

// TFileDialog --------------------------------------------------------------------------------

TFileDialog::TFileDialog(std::string_view wildCard, std::string_view title,
                         std::string_view inputName, std::uint16_t options, std::uint16_t historyId)
    : TDialog(TRect(0, 0, kWidth, kHeight), title) {
    Options |= ofCentered;
    // Set before the wildcard is looked at, because a relative directory part is expanded against
    // it.
    Directory_ = merk::CurrentDirectory();
    WildCard_ = std::string(wildCard);
    if (wildCard.find('/') != std::string_view::npos) {
        // The directory part says where to start; a directory alone lists everything.
        const std::string full = ExpandPath(Directory_, wildCard);
        if (InterpretFileInput(Directory_, kEveryName, wildCard).Kind ==
            TFileInputKind::ChangeDir) {
            Directory_ = full;
            WildCard_ = kEveryName;
        } else {
            Directory_ = ParentDir(full);
            WildCard_ = full.substr(full.rfind('/') + 1);
        }
    }

    // Inserted before the label and the history button, which both take the pointer that Insert
    // returns.
    FileName = Insert(std::make_unique<TFileInputLine>(TRect(3, 3, 33, 4), kMaxName));
    FileName->SetData(WildCard_);
    Insert(
        std::make_unique<TLabel>(TRect(2, 2, 3 + CStrLen(inputName) + 1, 3), inputName, FileName));
    Insert(std::make_unique<THistory>(TRect(33, 3, 36, 4), FileName, historyId));

    auto* bar = Insert(std::make_unique<TScrollBar>(TRect(3, 15, 36, 16)));
    FileList = Insert(std::make_unique<TFileList>(TRect(3, 6, 36, 15), bar));
    Insert(std::make_unique<TLabel>(TRect(2, 5, 10, 6), "F~i~les", FileList));

    int y = 3;
    // The first button made becomes the default one and the later ones are normal. Each takes 2
    // rows and leaves 1 free: with both options they stand at rows 3, 6 and 9.
    std::uint8_t flags = bfDefault;
    if (options & fdOpenButton) {
        Insert(std::make_unique<TButton>(TRect(38, y, 48, y + 2), "~O~pen", cmFileOpen, flags));
        flags = bfNormal;
        y += 3;
    }
    if (options & fdOKButton) {
        Insert(std::make_unique<TButton>(TRect(38, y, 48, y + 2), "O~K~", cmOK, flags));
        flags = bfNormal;
        y += 3;
    }
    Insert(std::make_unique<TButton>(TRect(38, y, 48, y + 2), "Cancel", cmCancel, flags));

    Insert(std::make_unique<TFileInfoPane>(TRect(1, 17, kWidth - 1, 19), *FileList));
    SelectNext(false);

    // Not through ReadDirectory: no message box before the dialog is even shown.
    if (!(options & fdNoLoadDir)) FileList->ReadDirectory(Directory_, WildCard_);
}

bool TFileDialog::ReadDirectory(const std::string& dir, const std::string& mask) {
    // Directory_ and WildCard_ change only after a successful read. A failed read has already
    // emptied the list, so the former directory is read again from them, unless that would repeat
    // the read that just failed.
    if (FileList->ReadDirectory(dir, mask) == 0) {
        Directory_ = dir;
        WildCard_ = mask;
        return true;
    }
    // Keep showing what was listed before.
    if (dir != Directory_ || mask != WildCard_) FileList->ReadDirectory(Directory_, WildCard_);
    Report(kUnreadableDirectory);
    return false;
}

void TFileDialog::HandleEvent(TEvent& event) {
    TDialog::HandleEvent(event);
    if (event.What == evCommand && event.Message.Command == cmFileOpen) {
        // Ending the modal state is only a request: Valid() is asked with this command and keeps
        // the dialog open by returning false.
        EndModal(event.Message.Command);
        ClearEvent(event);
    } else if (event.What == evBroadcast && event.Message.Command == cmFileDoubleClicked) {
        // As if Enter was pressed: the default button takes the name.
        TEvent e;
        e.What = evBroadcast;
        e.Message.Command = cmDefault;
        PutEvent(e);
        ClearEvent(event);
    }
}

// Decides whether a command may close the dialog. Only a file name lets it through to TDialog; a
// new mask or directory is listed and the answer is false. Cancel and cmValid skip this, so a
// half-typed name neither blocks them nor causes a read.
bool TFileDialog::Valid(std::uint16_t command) {
    if (command == cmValid || command == cmCancel) return TDialog::Valid(command);
    TFileInput in = InterpretFileInput(Directory_, WildCard_, FileName->Data);
    // A directory chosen in the list is entered whatever the mask: with a mask without
    // wildcards, its name and the mask would read as a file in it. Chosen in the list means
    // taken while the list has the focus, or while the name line still shows what the list
    // put there for it (a button clicked, or reached with Tab, has the focus by then).
    const merk::TDirEntry* chosen = FileList->FocusedEntry();
    if (chosen != nullptr && chosen->Directory &&
        ((FileList->State & sfSelected) ||
         FileName->Data == FileEntryText(*chosen, FileList->Model().Mask()))) {
        in.Kind = TFileInputKind::ChangeDir;
        // In "/data" with the mask "REPORT.TXT", choosing SRC lists "/data/SRC" with the same
        // mask, though the name line reads "SRC/REPORT.TXT". The entry ".." is resolved by
        // ExpandPath in the same way.
        in.Directory = ExpandPath(Directory_, chosen->Name);
        in.Mask = WildCard_;
    }
    switch (in.Kind) {
    case TFileInputKind::File:
        // Kept for GetFileName(), which then need not interpret the name line again.
        Chosen_ = in.Path;
        return TDialog::Valid(command);
    case TFileInputKind::BadDir:
        // The typed name stays, selected, to be corrected or typed over.
        Report(kNoSuchDirectory);
        FileName->Select();
        FileName->SelectAll(true);
        return false;
    case TFileInputKind::NewMask:
    case TFileInputKind::ChangeDir:
    case TFileInputKind::Reread:
        // These kinds differ only in the directory and mask they carry into the listing below.
        break;
    }
    // The focus stays where it is, so that a walk through the list can go on.
    if (ReadDirectory(in.Directory, in.Mask) && (FileName->State & sfSelected))
        FileName->SetData(WildCard_);
    return false;
}

// Before a file has been taken, the answer follows the name line as it is now, and is empty when
// that holds a mask or a directory.
std::string TFileDialog::GetFileName() const {
    if (!Chosen_.empty()) return Chosen_;
    const TFileInput in = InterpretFileInput(Directory_, WildCard_, FileName->Data);
    return in.Kind == TFileInputKind::File ? in.Path : std::string{};
}

} // namespace merk::ui
