// Progress of a conversion on the text screen, over the extraction dialog.
#include "extract/progress.h"

#include "ui/text_screen.h"

#include <string>

namespace merk {

namespace {

constexpr int kClearWidth = 53;
constexpr int kCounterColumn = 38;
constexpr int kCounterRow = 9;
constexpr int kCounterWidth = 28;
// From column 10 to the dialog's right frame at column 75, less "Created File: ".
constexpr std::size_t kFinalPathWidth = 65 - 14;

// A path shortened for the screen only: its end, where the file's name is, after "...".
std::string FitPath(const std::string& path, std::size_t width) {
    if (path.size() <= width) return path;
    return "..." + path.substr(path.size() - (width - 3));
}

// The Part's own positions on the text screen.
class TScreenProgress : public TProgressSink {
public:
    void Start(std::int32_t) override { ShowExtractionStart(); }
    void Counter(std::int32_t recNo) override { ShowRecordCounter(recNo); }
};

TScreenProgress gScreenProgress;
TProgressSink* gSink = nullptr;

} // namespace

void ClearLine(int column, int row) {
    ui::TTextScreen& screen = ui::TextScreen();
    screen.TextColor(ui::Black);
    screen.TextBackground(ui::LightGray);
    screen.GotoXY(column, row);
    screen.Write(std::string(kClearWidth, ' '));
    screen.GotoXY(column, row);
}

void ShowExtractionStart() {
    ClearLine(10, 10);
    ClearLine(10, 9);
    ui::TTextScreen& screen = ui::TextScreen();
    screen.TextColor(ui::Blue);
    screen.WriteLn("Extraction started:  Record 0");
}

void ShowRecordCounter(std::int32_t recNo) {
    ui::TTextScreen& screen = ui::TextScreen();
    screen.GotoXY(kCounterColumn, kCounterRow);
    screen.Write(std::string(kCounterWidth, ' '));
    screen.GotoXY(kCounterColumn, kCounterRow);
    screen.Write(std::to_string(recNo));
}

void ShowFinalMessage(const std::string& createdFile) {
    ClearLine(10, 10);
    ClearLine(10, 9);
    ui::TTextScreen& screen = ui::TextScreen();
    screen.WriteLn("Created File: " + FitPath(createdFile, kFinalPathWidth));
    ClearLine(10, 11);
    screen.WriteLn("Ok, finished !!!  Press a key.....");
}

void SetProgressSink(TProgressSink* sink) { gSink = sink; }

TProgressSink& Progress() { return gSink != nullptr ? *gSink : gScreenProgress; }

} // namespace merk
