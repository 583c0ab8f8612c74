// The extraction dialogs.
#include "extraction_dialogs/extract_dialog.h"

#include "extract/converters.h"
#include "extract/progress.h"
#include "extraction_dialogs/progress_view.h"
#include "extraction_dialogs/screen_progress.h"
#include "platform/dos_names.h"
#include "ui/button.h"
#include "ui/draw_buffer.h"
#include "ui/fit_path.h"
#include "ui/program.h"
#include "ui/static_text.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace merk {

namespace {

using ui::TRect;

constexpr int kRuleLength = 53;
constexpr std::string_view kSelectedLabel = "Selected File: ";
// Where the dialog's top-left corner stands on the screen (0-based) in the fixed positions of
// the progress display: (5, 3) of the desktop, which begins on the screen's second row.
constexpr ui::TPoint kProgressStandard{5, 4};

// "Selected File: " and the path, shortened to the row by the cells its characters take.
class TSelectedFileText : public ui::TStaticText {
  public:
    TSelectedFileText(const TRect& bounds, std::string path)
        : ui::TStaticText(bounds, kSelectedLabel), Path_(std::move(path)) {}

    void Draw() override {
        const auto color = static_cast<std::uint8_t>(GetColor(1));
        ui::TDrawBuffer b;
        b.MoveChar(0, ' ', color, Size.X);
        const int x = b.MoveStr(0, kSelectedLabel, color);
        const int room = std::max(Size.X - x, 0);
        b.MoveName(x, ui::FitPath(Path_, static_cast<std::size_t>(room)), color, room);
        WriteLine(0, 0, Size.X, 1, b);
        for (int y = 1; y < Size.Y; ++y)
            WriteChar(0, y, ' ', 1, Size.X);
    }

  private:
    std::string Path_;
};

// Keys and clicks that came while the converter ran were meant for no one: one of them would
// close the final message before it was seen. Dropped before the message shows, so that
// nothing typed after it is lost. A change of the terminal's size is kept: the
// driver has resized its screen, and the program redraws at its next event.
void DropInputSoFar() {
    if (ui::Application != nullptr) ui::Application->Driver().DropInput();
}

} // namespace

TExtractDialog::TExtractDialog(std::string_view title, std::string selectedFile, bool& helpAllowed)
    : ui::TDialog(TRect(5, 3, 75, 15), title), SelectedFile_(std::move(selectedFile)),
      HelpAllowed_(helpAllowed) {
    // A plain view over the upper rows, where the progress lines and the final message go.
    auto blank = std::make_unique<ui::TView>(TRect(5, 3, 60, 10));
    blank->Options |= ui::ofSelectable;
    Insert(std::move(blank));
    // An unbroken path longer than the row would wrap out of it and leave the row empty.
    Insert(std::make_unique<TSelectedFileText>(TRect(4, 2, 60, 3), SelectedFile_));
    Insert(std::make_unique<ui::TStaticText>(
        TRect(4, 4, 60, 5), "Start Extraction to a Merkato Database-Text file ???"));
    Insert(std::make_unique<ui::TStaticText>(TRect(4, 5, 60, 6), std::string(kRuleLength, '=')));
    Insert(
        std::make_unique<ui::TButton>(TRect(14, 8, 24, 10), "Cancel", ui::cmCancel, ui::bfDefault));
    Insert(std::make_unique<ui::TButton>(TRect(27, 8, 37, 10), "~O~K", ui::cmOK, ui::bfNormal));
    Progress_ = Insert(std::make_unique<TProgressView>(kProgressStandard));
}

TExtractDialog::~TExtractDialog() {
    HelpAllowed_ = true;
}

void TExtractDialog::Draw() {
    switch (Phase) {
    case phWaiting:
        ui::TDialog::Draw();
        break;
    case phFinished:
        HelpAllowed_ = false;
        // The file written: an earlier output under another case of its name was replaced
        // and kept that name.
        ShowFinalMessage(ResolveDosName(CreatedFile()));
        break;
    default:
        ui::TDialog::Draw();
        break;
    }
}

void TExtractDialog::HandleEvent(ui::TEvent& event) {
    if (event.What == ui::evCommand && event.Message.Command == ui::cmOK && Phase == phWaiting) {
        {
            // The conversion's progress goes onto the text screen, which the capture has
            // made the progress view's, for this conversion only.
            TProgressView::TCapture capture(*Progress_);
            {
                TScreenProgress screenProgress;
                const TProgressScope progress(screenProgress);
                RunConverter(SelectedFile_);
            }
            DropInputSoFar();
            Phase = phFinished;
            Draw();
        }
        Phase = phDone;
        ClearEvent(event);
    }
    ui::TDialog::HandleEvent(event);
}

bool TExtractDialog::Valid(std::uint16_t command) {
    if (command != ui::cmCancel && command != ui::cmValid && Phase != phDone) return false;
    return ui::TDialog::Valid(command);
}

TKindExtractDialog::TKindExtractDialog(std::string_view title, const TKindConversion& conversion,
                                       std::string selectedFile, bool& helpAllowed)
    : TExtractDialog(title, std::move(selectedFile), helpAllowed), Conversion_(conversion) {}

void TKindExtractDialog::RunConverter(const std::string& path) {
    ConvertAs(Conversion_, path);
}

const std::string& TKindExtractDialog::CreatedFile() const {
    return *Conversion_.CreatedFile;
}

TMerkatoDialog::TMerkatoDialog(std::string selectedFile, bool& helpAllowed)
    : TKindExtractDialog("Merkato-Database Extracter", kMerkatoConversion, std::move(selectedFile),
                         helpAllowed) {}

TOrvaloDialog::TOrvaloDialog(std::string selectedFile, bool& helpAllowed)
    : TKindExtractDialog("Orvalo-Database Extracter", kOrvaloConversion, std::move(selectedFile),
                         helpAllowed) {}

} // namespace merk
