#pragma once
// Menus: TMenuItem, TMainMenu (a form's menu bar) and TPopupMenu, with the
// menu mode that runs while one is open.
//
// A form with a menu bar shows it in a strip above its client area; its
// drop-down menus and pop-up menus are drawn over the form's surface (a
// pop-up that would leave the form opens towards the other side). While a
// menu is open it takes all mouse and keyboard input of its form: a click
// outside closes it and does nothing else, Up and Down choose an item,
// Enter runs it, Escape closes. Alt or F10 puts the menu bar in menu mode
// from the keyboard. An item's OnClick runs after its menu has closed.
//
// Items are components of their own (the form owns them); a menu or an item
// only lists its sub-items. One level of drop-down per menu-bar item.

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"

namespace zemtor {

class TCustomForm;

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;  // leaves its parent item; its sub-items lose theirs

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& s) { caption_ = s; }
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v) { enabled_ = v; }
    bool Visible() const { return visible_; }
    void SetVisible(bool v) { visible_ = v; }
    // A caption of "-" is a separator line.
    bool IsLine() const { return caption_ == "-"; }

    void Add(TMenuItem* item);
    void Insert(int index, TMenuItem* item);
    void Remove(TMenuItem* item);
    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int index) const { return items_.at(static_cast<size_t>(index)); }
    TMenuItem* Parent() const { return parent_; }

    // Runs OnClick (what choosing the item does).
    virtual void Click();
    TNotifyEvent OnClick;

private:
    std::string caption_;
    bool enabled_ = true, visible_ = true;
    TMenuItem* parent_ = nullptr;
    std::vector<TMenuItem*> items_;
};

class TMenu : public TComponent {
public:
    explicit TMenu(TComponent* AOwner);
    ~TMenu() override;
    // The invisible root whose sub-items are the menu's items.
    TMenuItem* Items() const { return root_; }

private:
    TMenuItem* root_;
};

class TMainMenu : public TMenu {
public:
    using TMenu::TMenu;
};

class TPopupMenu : public TMenu {
public:
    explicit TPopupMenu(TComponent* AOwner);
    // Opens the menu with its top-left corner at a screen position, over the
    // form of PopupComponent (or the active form); returns at once.
    void Popup(int X, int Y);
    // The control the menu was last opened for.
    TComponent* PopupComponent() const { return popupComponent_; }
    void SetPopupComponent(TComponent* c) { popupComponent_ = c; }
    TNotifyEvent OnPopup;

private:
    TComponent* popupComponent_ = nullptr;
};

// Menu mode: the one open menu of the program (menus are modal, so there is
// never more than one). The form hands it its input first and lets it paint
// over everything else.
namespace menus {

// Height of a menu-bar strip, and of one item row in a menu.
constexpr int kBarHeight = 19;
constexpr int kItemHeight = 17;

// Whether a menu of this form is open or its bar is in keyboard menu mode.
bool Active(const TCustomForm* form);
// The rectangle of the open menu box, in the form's surface coordinates
// (empty when none).
TRect OpenBox(const TCustomForm* form);
// The bar item under a point of the surface, -1 for none.
int BarItemAt(const TCustomForm* form, TPoint surfacePoint);
// The rectangle of a bar item in surface coordinates.
TRect BarItemRect(const TCustomForm* form, int index);
// The row of the open box under a point (enabled or not), -1 for none.
int BoxItemAt(const TCustomForm* form, TPoint surfacePoint);
// The item that is highlighted in the open box, or nullptr.
TMenuItem* HotItem(const TCustomForm* form);

// Input of a form, in surface coordinates. True when the menu took it (the
// form then does nothing else with it).
bool MouseInput(TCustomForm* form, UINT msg, TPoint surfacePoint);
bool KeyInput(TCustomForm* form, UINT msg, uint16_t key, TShiftState shift);
// The form lost the focus or is going away: menu mode ends.
void Cancel(TCustomForm* form);
// Paints the bar (when the form has one) and the open box over a region of
// the surface that was just painted.
void Paint(TCustomForm* form, TBitmap& surface, const TRect& region);

// Opens a pop-up at a point of the form's surface.
void OpenPopup(TCustomForm* form, TPopupMenu* menu, TPoint surfacePoint);

}  // namespace menus

}  // namespace zemtor
