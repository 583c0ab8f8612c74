// Where the full-screen program writes the report of a run-time error.
#pragma once

#include "errors/error_report.h"

namespace merk::app {

// Gives the terminal back before the first output, so the report stays readable after the
// program has ended, then writes through the text screen (as plain lines from then on).
class TScreenReportConsole : public TReportConsole {
  public:
    void ClearScreen() override;
    void SetColors(int foreground, int background) override;
    void Write(std::string_view text) override;
    void EndLine() override;
    void Bell() override;

  private:
    void Leave();
    bool Left_ = false;
};

} // namespace merk::app
