// Menus: items and sub-menus, the menu bar and the drop-down menu boxes.
#pragma once

#include "ui/view.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace merk::ui {

struct TMenu;

// A menu item: a command, or a sub-menu; an item without a name is a separator line.
// Command items whose command is disabled are drawn greyed and cannot be chosen.
struct TMenuItem {
    std::string Name;
    std::uint16_t Command = 0;
    bool Disabled = false;
    std::uint16_t KeyCode = kbNoKey; // a shortcut that chooses the item from anywhere
    std::uint16_t HelpCtx = hcNoContext;
    std::string Param; // the key text shown at the right
    std::shared_ptr<TMenu> SubMenu;
};

struct TMenu {
    std::vector<TMenuItem> Items;
    // The item highlighted when the menu opens; it follows the item chosen last.
    int Default = 0;
};

TMenuItem NewItem(std::string_view name, std::string_view param, std::uint16_t keyCode,
                  std::uint16_t command, std::uint16_t helpCtx = hcNoContext);
TMenuItem NewSubMenu(std::string_view name, std::uint16_t helpCtx, std::vector<TMenuItem> items,
                     std::uint16_t keyCode = kbNoKey);
TMenuItem NewLine();
std::shared_ptr<TMenu> NewMenu(std::vector<TMenuItem> items);

// What a menu view does while it runs modally (Execute): arrows move the highlight, Enter or
// the hot letter chooses, Esc closes one level, Alt and a hot letter of the bar switches to
// that menu; the mouse highlights what it is over and chooses on release. The result is the
// chosen command, or 0. The help context is that of the highlighted item.
// Colours: 1 normal, 2 disabled, 3 hot letter, 4..6 the same for the highlighted item.
class TMenuView : public TView {
  public:
    TMenuView(const TRect& bounds, std::shared_ptr<TMenu> menu, TMenuView* parent);

    std::shared_ptr<TMenu> Menu;
    TMenuView* ParentMenu;
    // The highlighted item while the menu runs, -1 otherwise.
    int Current = -1;

    std::uint16_t Execute() override;
    void HandleEvent(TEvent& event) override;
    std::uint16_t GetHelpCtx() const override;
    TPalette GetPalette() const override;

    // The item with hot letter `ch` (any case), -1 when none.
    int FindItem(char ch) const;
    // The enabled item, in this menu or its sub-menus, whose shortcut is `keyCode`.
    const TMenuItem* HotKey(std::uint16_t keyCode) const;
    // Where item `index` shows, in this view's coordinates.
    virtual TRect GetItemRect(int index) const = 0;
    // Marks the items of disabled commands; true when a mark changed.
    static bool UpdateMenu(TMenu& menu);

  protected:
    virtual bool IsBar() const = 0;
    // The view that shows a sub-menu of item `index` of this one.
    virtual std::unique_ptr<TMenuView> NewSubView(int index);
    std::uint16_t ItemColor(int index, std::uint16_t normal, std::uint16_t select,
                            std::uint16_t normDisabled, std::uint16_t selDisabled) const;

  private:
    enum class TAction { None, Select, Return, ReturnPutBack };
    void DoSelect(TEvent& event);
    int ItemAt(TPoint global) const;
    bool MouseInParents(TPoint global) const;
    TMenuView* TopMenu();
    void Move(int delta);
    void MoveTo(int index);
    TAction TrackKey(TEvent& e, bool& autoSelect, std::uint16_t& result);

    bool Escaped_ = false;
};

// The menu bar: one line of sub-menus and commands, opened by F10 (cmMenu), Alt and a hot
// letter, or a click.
class TMenuBar : public TMenuView {
  public:
    TMenuBar(const TRect& bounds, std::shared_ptr<TMenu> menu);
    TMenuBar(const TRect& bounds, std::vector<TMenuItem> items);

    void Draw() override;
    TRect GetItemRect(int index) const override;

  protected:
    bool IsBar() const override { return true; }
};

// A drop-down box of items below the bar or beside its parent box.
class TMenuBox : public TMenuView {
  public:
    // Takes its size from the items and its place from `bounds.A`, moved inside `bounds`.
    TMenuBox(const TRect& bounds, std::shared_ptr<TMenu> menu, TMenuView* parent);

    void Draw() override;
    TRect GetItemRect(int index) const override;

  protected:
    bool IsBar() const override { return false; }
};

} // namespace merk::ui
