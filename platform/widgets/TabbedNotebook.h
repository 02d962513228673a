#pragma once
// TTabbedNotebook: a stack of pages with a row of tabs along its top edge.
// Only the page whose tab is in front is visible, and with it its controls.
// A click on a tab brings that page to the front and gives the notebook the
// focus; with the focus on the notebook, Left and Right step through the
// tabs; Ctrl+Tab and Ctrl+Shift+Tab do so from anywhere on the form.
//
// Each page is a TTabPage owned by the notebook; the form puts the page's
// controls on it (their Parent is the page). A page's top-left corner lies
// 4 pixels right of and 24 below the notebook's.

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"

namespace zemtor {

class TTabPage : public TWinControl {
public:
    explicit TTabPage(TComponent* AOwner);
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& s) { caption_ = s; }

protected:
    void Paint() override;

private:
    std::string caption_;
};

using TTabChangeEvent = std::function<void(TObject* Sender, int NewTab, bool& AllowChange)>;

class TTabbedNotebook : public TWinControl {
public:
    explicit TTabbedNotebook(TComponent* AOwner);

    // Adds a page with its tab caption at the end.
    TTabPage* AddPage(const std::string& caption);
    int PageCount() const { return static_cast<int>(pages_.size()); }
    TTabPage* Page(int index) const;
    // The page in front. Setting it fires no event; a focused control on
    // the page that goes away hands the focus to the new page.
    int PageIndex() const { return pageIndex_; }
    void SetPageIndex(int v);
    std::string ActivePage() const;

    TFont& TabFont() { return tabFont_; }
    const TFont& TabFont() const { return tabFont_; }
    void SetTabFont(const TFont& f);
    // Tabs in one row share its width equally.
    int TabsPerRow() const { return tabsPerRow_; }
    void SetTabsPerRow(int v);

    // A tab's rectangle (at rest, as when it is not in front), and the tab
    // under a point or -1, both in the notebook's coordinates.
    TRect TabRect(int index) const;
    int TabAtPos(TPoint p) const;
    // The rectangle pages occupy.
    TRect PageRect() const;

    // Brings the next (or previous) page to the front, wrapping round, as
    // the user does; false when there is no other page or OnChange refused.
    bool SelectNextPage(bool forward);

    // Asked before the user changes the page; AllowChange false keeps it.
    TTabChangeEvent OnChange;

    void MouseDown(TMouseButton b, TShiftState s, int x, int y) override;
    void KeyDown(uint16_t& key, TShiftState s) override;
    bool DialogKey(uint16_t key, TShiftState shift) override;
    void DoEnter() override;
    void DoExit() override;

protected:
    void Paint() override;
    void BoundsChanged() override;

private:
    bool UserChange(int index);
    void LayoutPages();
    std::vector<TTabPage*> pages_;
    int pageIndex_ = -1;
    int tabsPerRow_ = 3;
    TFont tabFont_;
};

}  // namespace zemtor
