// The extraction dialogs: confirm the chosen table, run its converter on OK, show the result.
#pragma once

#include "extract/kind_conversion.h"
#include "ui/dialog.h"

#include <cstdint>
#include <string>

namespace merk {

// What an extraction dialog shows and does in each phase.
enum : std::uint16_t {
    phWaiting = 0,  // waiting for OK
    phFinished = 1, // the converter has returned; drawing shows the final message
    phDone = 2,     // the dialog with what the progress display wrote, as its own view
};

class TProgressView;

// The dialog of one source kind, at (5, 3)-(75, 15) of the desktop. OK runs the converter on
// `selectedFile` inside the event handling, so no event is handled and nothing else is drawn
// until it returns; meanwhile the conversion's progress goes to the screen's sink
// (screen_progress.h), which the dialog installs for that conversion alone. The start line, the
// counter and the final message become the dialog's own view at their place in it, so they
// survive any redraw and move with the dialog; keys and clicks that came during the conversion
// are dropped. Before that, only cancel ends the dialog; afterwards OK, cancel and Esc all close
// it. `helpAllowed`, the application's switch for F1, is cleared while the final message shows
// (it is written straight onto the screen and would be lost under a help window) and set again
// when the dialog closes.
class TExtractDialog : public ui::TDialog {
  public:
    ~TExtractDialog() override;

    std::uint16_t Phase = phWaiting;

    void Draw() override;
    void HandleEvent(ui::TEvent& event) override;
    bool Valid(std::uint16_t command) override;

  protected:
    TExtractDialog(std::string_view title, std::string selectedFile, bool& helpAllowed);
    virtual void RunConverter(const std::string& path) = 0;
    virtual const std::string& CreatedFile() const = 0;

  private:
    const std::string SelectedFile_;
    bool& HelpAllowed_;
    TProgressView* Progress_ = nullptr;
};

// The dialog of a kind's conversion under a title: for a kind that has no class of its own, its
// title and its conversion from the kind's row.
class TKindExtractDialog : public TExtractDialog {
  public:
    TKindExtractDialog(std::string_view title, const TKindConversion& conversion,
                       std::string selectedFile, bool& helpAllowed);

  protected:
    void RunConverter(const std::string& path) override;
    const std::string& CreatedFile() const override;

  private:
    const TKindConversion& Conversion_;
};

class TMerkatoDialog : public TKindExtractDialog {
  public:
    TMerkatoDialog(std::string selectedFile, bool& helpAllowed);
};

class TOrvaloDialog : public TKindExtractDialog {
  public:
    TOrvaloDialog(std::string selectedFile, bool& helpAllowed);
};

} // namespace merk
