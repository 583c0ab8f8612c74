// Progress of a conversion on the text screen, over the extraction dialog.
#include "extraction_dialogs/screen_progress.h"

#include "screen/text_screen.h"
#include "ui/fit_path.h"

#include <chrono>
#include <string>

namespace merk {

namespace {

constexpr int kClearWidth = 53;
constexpr int kCounterColumn = 38;
constexpr int kCounterRow = 9;
constexpr int kCounterWidth = 28;
// From column 10 to column 71, less "Created File: ": the dialog's frame stands at columns 6
// and 75, and its texts keep three blank columns from it on either side.
constexpr std::size_t kFinalPathWidth = 62 - 14;

// About 16 counter updates a second, readable. The clock is read once every 64 records,
// well within that time even for a record with a large memo, so that a table of short
// records pays next to nothing for its counter.
constexpr auto kCounterEvery = std::chrono::milliseconds(60);
constexpr int kRecordsPerClockRead = 64;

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
    // The number and the blanks after it in one write, so that no flush in between can
    // show the field blank; the cursor then stands after the number.
    const std::string number = std::to_string(recNo);
    std::string field = number;
    field.resize(kCounterWidth, ' ');
    ui::TTextScreen& screen = ui::TextScreen();
    screen.GotoXY(kCounterColumn, kCounterRow);
    screen.Write(field);
    screen.GotoXY(kCounterColumn + static_cast<int>(number.size()), kCounterRow);
}

void ShowFinalMessage(const std::string& createdFile) {
    ClearLine(10, 10);
    ClearLine(10, 9);
    ui::TTextScreen& screen = ui::TextScreen();
    screen.Write("Created File: ");
    screen.WriteName(ui::FitPath(createdFile, kFinalPathWidth));
    screen.WriteLn();
    ClearLine(10, 11);
    screen.WriteLn("Ok, finished !!!  Press a key.....");
    screen.Update();
}

void TScreenProgress::Start(std::int32_t) {
    ShowExtractionStart();
    ui::TextScreen().Update();
    Last_ = std::chrono::steady_clock::now();
    Pending_ = false;
    UntilClock_ = 1;
}

void TScreenProgress::Counter(std::int32_t recNo) {
    RecNo_ = recNo;
    Pending_ = true;
    if (--UntilClock_ > 0) return;
    UntilClock_ = kRecordsPerClockRead;
    auto now = std::chrono::steady_clock::now();
    if (now - Last_ < kCounterEvery) return;
    Last_ = now;
    Show();
}

void TScreenProgress::Finish() {
    if (Pending_) Show();
}

void TScreenProgress::Show() {
    Pending_ = false;
    ShowRecordCounter(RecNo_);
    ui::TextScreen().Update();
}

} // namespace merk
