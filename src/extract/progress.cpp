// Progress of a conversion on the text screen, over the extraction dialog.
#include "extract/progress.h"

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

// Over the extraction dialog. Each step goes to the terminal at once: no event loop runs
// during a conversion to do a flush the terminal driver has put off.
class TScreenProgress : public TProgressSink {
  public:
    void Start(std::int32_t) override {
        ShowExtractionStart();
        ui::TextScreen().Update();
        Last_ = std::chrono::steady_clock::now();
        Pending_ = false;
        UntilClock_ = 1;
    }
    void Counter(std::int32_t recNo) override {
        RecNo_ = recNo;
        Pending_ = true;
        if (--UntilClock_ > 0) return;
        UntilClock_ = kRecordsPerClockRead;
        auto now = std::chrono::steady_clock::now();
        if (now - Last_ < kCounterEvery) return;
        Last_ = now;
        Show();
    }
    void Finish() override {
        if (Pending_) Show();
    }

  private:
    void Show() {
        Pending_ = false;
        ShowRecordCounter(RecNo_);
        ui::TextScreen().Update();
    }

    std::chrono::steady_clock::time_point Last_;
    std::int32_t RecNo_ = 0;
    int UntilClock_ = 1;
    bool Pending_ = false;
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

void SetProgressSink(TProgressSink* sink) {
    gSink = sink;
}

TProgressSink& Progress() {
    return gSink != nullptr ? *gSink : gScreenProgress;
}

} // namespace merk
