// The Info dialog and the credits.
#include "app/info_dialog.h"

#include "app/message_box.h"
#include "ui/button.h"
#include "ui/program.h"
#include "ui/static_text.h"

#include <memory>
#include <string_view>

namespace merk::app {

namespace {

using ui::TRect;

// Builds two modal dialogs from fixed text: the product information and, behind its second button,
// the team credits. That button sends cmCredits to the first dialog, whose HandleEvent runs the
// credits nested inside it. The constant team table becomes fixed-width rows through PadTo, and
// ShowCredits gives each row its own static text.
struct TCredit {
    std::string_view Name;
    std::string_view Country;
    std::string_view Contribution;
};

// Names are code page 437 bytes.
constexpr TCredit kTeam[] = {
    {"Hartmut Kessler", "Germany", "design and programming"},
    {"Ingrid Vollmer", "Germany", "database library"},
    {"J\x94rg Brandst\x84tter", "Austria", "import text format"},
    {"Marieke de Vries", "Netherlands", "Dutch translation"},
    {"Pascal Lemoine", "France", "French translation"},
    {"Giulia Marchetti", "Italy", "Italian translation"},
    {"Lars Holmqvist", "Sweden", "Swedish translation"},
    {"Ana Ribeiro", "Portugal", "Portuguese translation"},
    {"Tom\xA0s Castillo", "Spain", "Spanish translation"},
    {"Reto B\x81hler", "Switzerland", "beta-testing, shop tables"},
    {"Dorota Nowak", "Poland", "beta-testing, network locks"},
    {"Sean O'Rourke", "Ireland", "beta-testing, manuals"},
    {"Katrin Sommer", "Germany", "screen design and colours"},
    {"Mikko Virtanen", "Finland", "help texts"},
    {"Eleni Papadaki", "Greece", "memo text wrapping"},
    {"Frank Ostermann", "Germany", "support and distribution"},
};

// Cuts a longer text and fills a shorter one with blanks, so the result is exactly `width` bytes.
// Columns line up because a code page 437 character is one byte.
std::string PadTo(std::string_view text, std::size_t width) {
    std::string s(text.substr(0, width));
    s.resize(width, ' ');
    return s;
}

// Closes with the confirming sound on OK and the warning one otherwise.
void Sound(std::uint16_t result) {
    // Only cmCancel counts as a refusal; another closing command gets the confirming sound.
    PlaySound(result == ui::cmCancel ? sndWarning : sndConfirm);
}

} // namespace

std::string InfoText() {
    // A hex escape takes in every hexadecimal digit after it, so a line beginning with a digit or
    // A to F needs its literal split after \x03.
    return "\x03\n"
           "\x03Merkato Extracter v2.20\n"
           "\x03\n"
           "\x03Shop product tables to Merkato import text files\n"
           "\x03\n"
           "\x03Tandrel Developments\n"
           "\x03Software Design & Distribution Office";
}

std::array<std::string, 16> CreditLines() {
    std::array<std::string, 16> lines;
    // Counts the result lines, not the table, so kTeam must hold at least 16 entries; an
    // additional one appears only when the array type grows too.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const TCredit& c = kTeam[i];
        lines[i] = PadTo(c.Name, 21) + PadTo("(" + std::string(c.Country) + ")", 16) + ": " +
                   PadTo(c.Contribution, 32);
    }
    return lines;
}

TInfoDialog::TInfoDialog() : ui::TDialog(TRect(0, 0, 60, 13), "Info") {
    Options |= ui::ofCentered;
    Insert(std::make_unique<ui::TStaticText>(TRect(1, 1, 59, 9), InfoText()));
    Insert(std::make_unique<ui::TButton>(TRect(10, 10, 20, 12), "O~K", ui::cmOK, ui::bfDefault));
    Insert(std::make_unique<ui::TButton>(TRect(25, 10, 52, 12), "~T~andrel Developments", cmCredits,
                                         ui::bfNormal));
    SelectNext(false);
}

TInfoDialog::~TInfoDialog() = default;

void TInfoDialog::HandleEvent(ui::TEvent& event) {
    if (event.What == ui::evCommand && event.Message.Command == cmCredits) ShowCredits();
    ui::TDialog::HandleEvent(event);
}

void ShowCredits() {
    auto d = std::make_unique<ui::TDialog>(TRect(0, 1, 74, 22), "Tandrel Developments");
    d->Options |= ui::ofCentered;
    d->HelpCtx = ui::hcNoContext;
    d->Insert(std::make_unique<ui::TStaticText>(TRect(2, 2, 73, 3),
                                                PadTo("Many thanks to our team:", 75)));
    d->Insert(std::make_unique<ui::TStaticText>(TRect(1, 3, 73, 4), std::string(72, '\xCD')));
    const std::array<std::string, 16> lines = CreditLines();
    // Line i sits in row 4 + i, so the 16 lines take rows 4 to 19; columns 2 to 72 give the 71
    // cells a line needs.
    for (int i = 0; i < static_cast<int>(lines.size()); ++i)
        d->Insert(std::make_unique<ui::TStaticText>(TRect(2, 4 + i, 73, 5 + i),
                                                    lines[static_cast<std::size_t>(i)]));
    d->Insert(std::make_unique<ui::TButton>(TRect(60, 18, 70, 20), "O~K", ui::cmOK, ui::bfDefault));
    // ExecView returns when the dialog has been closed; `d` keeps ownership and destroys it
    // afterwards. Without a desktop there is neither dialog nor sound.
    if (ui::DeskTop) Sound(ui::DeskTop->ExecView(d.get()));
}

} // namespace merk::app
