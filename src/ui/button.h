// The button: a title with a hot letter between "~", pressed by mouse, hot letter or Enter.
#pragma once

#include "ui/view.h"

#include <string>
#include <string_view>

namespace merk::ui {

// Button flags.
enum : std::uint8_t {
    bfNormal = 0x00,
    bfDefault = 0x01,
    bfLeftJust = 0x02,
    bfBroadcast = 0x04,
};

// A button draws its face on all rows but the last and all columns but the last, with a
// shadow on the right and below; pressed, the face moves right onto the shadow.
// It is pressed by a mouse click on its face, by Alt and its hot letter, by the hot letter
// alone when the focused view does not take it, by the space bar while focused, and by
// Enter (the cmDefault broadcast) while it is the default button. A normal button becomes
// the default while it has the focus; the default button takes it back afterwards.
// Pressing it puts its command (InfoPtr: the button) or, with bfBroadcast, broadcasts it.
// Colours: 1 normal, 2 default, 3 selected, 4 disabled, 5..7 the hot letter in those
// states, 8 shadow.
class TButton : public TView {
  public:
    TButton(const TRect& bounds, std::string_view title, std::uint16_t command, std::uint8_t flags);

    std::string Title;
    std::uint16_t Command;
    std::uint8_t Flags;
    bool AmDefault;

    void Draw() override;
    void DrawState(bool down);
    TPalette GetPalette() const override;
    void HandleEvent(TEvent& event) override;
    void SetState(std::uint16_t aState, bool enable) override;
    void MakeDefault(bool enable);
    virtual void Press();
};

} // namespace merk::ui
