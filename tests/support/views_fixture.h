// Test fixture of the view tests: an application on the test driver.
#pragma once

#include "test_driver.h"
#include "ui/program.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace merk::ui::test {

// An application with a given menu and status line that records the commands reaching it.
class TTestApp : public TApplication {
  public:
    explicit TTestApp(TDriver& driver, std::shared_ptr<TMenu> menu = nullptr,
                      std::vector<TStatusDef> status = {})
        : TApplication(driver), Menu_(std::move(menu)), Status_(std::move(status)) {
        InitViews();
    }

    std::vector<std::uint16_t> Commands;
    int IdleCalls = 0;

    std::unique_ptr<TMenuBar> InitMenuBar(const TRect& r) override {
        if (!Menu_) return TApplication::InitMenuBar(r);
        TRect m = r;
        m.B.Y = m.A.Y + 1;
        return std::make_unique<TMenuBar>(m, Menu_);
    }
    std::unique_ptr<TStatusLine> InitStatusLine(const TRect& r) override {
        if (Status_.empty()) return TApplication::InitStatusLine(r);
        TRect s = r;
        s.A.Y = s.B.Y - 1;
        return std::make_unique<TStatusLine>(s, Status_);
    }
    void HandleEvent(TEvent& event) override {
        TApplication::HandleEvent(event);
        if (event.What == evCommand) {
            Commands.push_back(event.Message.Command);
            ClearEvent(event);
        }
    }
    void Idle() override {
        ++IdleCalls;
        TApplication::Idle();
    }

  private:
    std::shared_ptr<TMenu> Menu_;
    std::vector<TStatusDef> Status_;
};

} // namespace merk::ui::test
