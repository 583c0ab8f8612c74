// The file dialog: a name line with history, the list of the directory's matching files and
// sub-directories, an info pane, and the buttons that take the name or cancel.
#pragma once

#include "dialogs/file_list_model.h"
#include "dialogs/input_line.h"
#include "dialogs/list_viewer.h"
#include "ui/dialog.h"

#include <string>
#include <string_view>

namespace merk::ui {

// Options of the file dialog: which buttons it shows besides "Cancel".
enum : std::uint16_t {
    fdOKButton = 0x0001,   // "O~K~"
    fdOpenButton = 0x0002, // "~O~pen"
    fdNoLoadDir = 0x0100,  // the caller reads the directory itself (ReadDirectory)
};

// Commands of the file dialog.
enum : std::uint16_t {
    cmFileOpen = 1001,          // the "~O~pen" button
    cmFileFocused = 1002,       // broadcast: the file list focused another entry (InfoPtr: list)
    cmFileDoubleClicked = 1003, // broadcast: an entry of the list was chosen (InfoPtr: list)
};

// The list of one directory, in two columns, with a horizontal scroll bar for the position.
// A typed letter moves to the next entry beginning with it.
class TFileList : public TListViewer {
  public:
    TFileList(const TRect& bounds, TScrollBar* scrollBar);

    std::string GetText(int item, int maxLen) const override;
    void FocusItem(int item) override;
    void SelectItem(int item) override;
    void HandleEvent(TEvent& event) override;
    // Getting the focus shows the focused entry in the name line, so Enter takes it.
    void SetState(std::uint16_t aState, bool enable) override;

    // Reads `dir` with `mask`; returns 0 or the error number (the list is then empty).
    int ReadDirectory(const std::string& dir, const std::string& mask);
    // The focused entry, or null when the list is empty.
    const merk::TDirEntry* FocusedEntry() const;
    const TFileListModel& Model() const { return Model_; }

  protected:
    // A name as its characters; one too long for its column is cut with "…", and a
    // directory keeps its "/" after it.
    void DrawItemText(TDrawBuffer& b, int x, int item, int indent, int width,
                      std::uint8_t color) const override;

  private:
    TFileListModel Model_;
};

// What the name line shows for an entry of the list listed with `mask`: a file's name, a
// directory as "name/" followed by the mask.
std::string FileEntryText(const merk::TDirEntry& entry, const std::string& mask);

// The name line: while it does not have the focus it shows the entry focused in the list
// (FileEntryText, so that taking a directory opens it).
class TFileInputLine : public TInputLine {
  public:
    TFileInputLine(const TRect& bounds, int maxLen);
    void HandleEvent(TEvent& event) override;
};

// Two lines under the list: the directory with the mask, and the focused entry's name,
// size and time of last change.
class TFileInfoPane : public TView {
  public:
    TFileInfoPane(const TRect& bounds, const TFileList& list);

    void Draw() override;
    TPalette GetPalette() const override;
    void HandleEvent(TEvent& event) override;

  private:
    const TFileList& List_;
};

// Taking a name (a button, Enter, a double click in the list) decides by what was typed: a
// wildcard lists the files matching it, a directory is opened, a file name ends the dialog
// with the button's command and GetFileName() gives its full path. A file need not exist;
// a directory part that does not exist is reported in a message box and the dialog stays.
class TFileDialog : public TDialog {
  public:
    static constexpr int kWidth = 50;
    static constexpr int kHeight = 20;
    // Longest name the name line takes.
    static constexpr int kMaxName = 4095;

    // `wildCard` may hold a directory part ("/data/*.DBF"); the list starts in that directory,
    // else in the current one. `inputName` is the label of the name line ("~F~ile name").
    TFileDialog(std::string_view wildCard, std::string_view title, std::string_view inputName,
                std::uint16_t options, std::uint16_t historyId);

    void HandleEvent(TEvent& event) override;
    bool Valid(std::uint16_t command) override;

    // The full, expanded path of the file taken (or of what the name line holds now).
    std::string GetFileName() const;
    // Lists `dir` with `mask`; a directory that cannot be read is reported and the list
    // stays as it was. Returns true when it was read.
    bool ReadDirectory(const std::string& dir, const std::string& mask);

    const std::string& Directory() const { return Directory_; }
    const std::string& WildCard() const { return WildCard_; }

    TFileInputLine* FileName;
    TFileList* FileList;

  private:
    std::string Directory_;
    std::string WildCard_;
    std::string Chosen_;
};

} // namespace merk::ui
