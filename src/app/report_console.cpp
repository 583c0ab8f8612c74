// The report console of the full-screen program.
#include "app/report_console.h"

#include "screen/text_screen.h"

namespace merk::app {

// Sends a run-time error report to the text screen, with every output method calling Leave first
// so that whichever comes first restores the terminal.
void TScreenReportConsole::Leave() {
    if (Left_) return;
    // Set before the call, so output arriving during it cannot leave twice.
    Left_ = true;
    ui::LeaveFullScreen();
}

void TScreenReportConsole::ClearScreen() {
    Leave();
    ui::TextScreen().ClrScr();
}

void TScreenReportConsole::SetColors(int foreground, int background) {
    Leave();
    ui::TextScreen().TextColor(foreground);
    ui::TextScreen().TextBackground(background);
}

void TScreenReportConsole::Write(std::string_view text) {
    Leave();
    ui::TextScreen().Write(text);
}

void TScreenReportConsole::EndLine() {
    Leave();
    ui::TextScreen().WriteLn();
}

void TScreenReportConsole::Bell() {
    Leave();
    ui::TextScreen().Write("\a");
}

} // namespace merk::app
