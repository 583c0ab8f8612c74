// Sets of commands: which of the commands 0..255 are enabled.
#pragma once

#include <bitset>
#include <cstdint>
#include <initializer_list>

namespace merk::ui {

// Commands 0..255 can be disabled; commands above 255 are always enabled.
class TCommandSet {
  public:
    TCommandSet() = default;
    TCommandSet(std::initializer_list<std::uint16_t> commands);

    bool Has(std::uint16_t cmd) const { return cmd > 255 || Bits_.test(cmd); }
    bool IsEmpty() const { return Bits_.none(); }
    void EnableCmd(std::uint16_t cmd);
    void DisableCmd(std::uint16_t cmd);
    void EnableCmd(const TCommandSet& s) { Bits_ |= s.Bits_; }
    void DisableCmd(const TCommandSet& s) { Bits_ &= ~s.Bits_; }
    // Every command 0..255.
    static TCommandSet All();

    TCommandSet& operator+=(std::uint16_t cmd) {
        EnableCmd(cmd);
        return *this;
    }
    TCommandSet& operator-=(std::uint16_t cmd) {
        DisableCmd(cmd);
        return *this;
    }
    bool operator==(const TCommandSet&) const = default;

  private:
    std::bitset<256> Bits_;
};

} // namespace merk::ui
