// TPageControl and TTabSheet: a tab control whose tabs are its sheets.
//
// The active page is the one visible sheet, with the bounds of DisplayRect. Setting
// ActivePage from code shows the new sheet and hides the old one (their OnShow and
// OnHide) and fires neither OnChanging nor OnChange; a change by the user (a tab, Left
// and Right, Ctrl+Tab, the Alt+letter of a sheet's caption) asks OnChanging first and fires OnChange after
// the sheet changed. A sheet whose TabVisible is false stays a page and can be the active one, shown without
// a tab. Removing the active sheet activates the next one.
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_tabcontrol.h"

#include <vector>

namespace Vcl {

class TPageControl;

class TTabSheet : public TWinControl
{
public:
    explicit TTabSheet(TComponent* owner);
    ~TTabSheet() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    // Sets the parent and adds the sheet at the end of the pages.
    TPageControl* PageControl() const noexcept { return m_pageControl; }
    void SetPageControl(TPageControl* value);
    int PageIndex() const;
    void SetPageIndex(int value);
    bool TabVisible() const noexcept { return m_tabVisible; }
    void SetTabVisible(bool value);
    // The sheet's place among the visible tabs, -1 with its tab hidden.
    int TabIndex() const;
    int ImageIndex() const noexcept { return m_imageIndex; }
    void SetImageIndex(int value);
    bool Highlighted() const noexcept { return m_highlighted; }
    void SetHighlighted(bool value) { m_highlighted = value; }

    void SetParent(TWinControl* parent) override;

    TNotifyEvent OnShow;
    TNotifyEvent OnHide;

protected:
    void CMTextChanged(TMessage& message);

private:
    friend class TPageControl;

    TPageControl* m_pageControl = nullptr;
    bool m_tabVisible = true;
    int m_imageIndex = -1;
    bool m_highlighted = false;
};

class TPageControl : public TCustomTabControl
{
public:
    explicit TPageControl(TComponent* owner);
    ~TPageControl() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    int PageCount() const noexcept { return int(m_pages.size()); }
    TTabSheet* Pages(int index) const;
    TTabSheet* ActivePage() const noexcept { return m_activePage; }
    // A page of another page control is ignored.
    void SetActivePage(TTabSheet* page);
    int ActivePageIndex() const { return m_activePage ? m_activePage->PageIndex() : -1; }
    void SetActivePageIndex(int value);
    // The visible tab of the active page, -1 when its tab is hidden.
    int TabIndex() const { return m_activePage ? m_activePage->TabIndex() : -1; }

    // The next (or previous) page after `current`, round the end; with
    // `checkTabVisible` only pages with a visible tab.
    TTabSheet* FindNextPage(TTabSheet* current, bool forward, bool checkTabVisible);
    // The user's move to the next page: OnChanging, then OnChange.
    void SelectNextPage(bool forward, bool checkTabVisible = true);

protected:
    int TabCount_() override;
    AnsiString TabText_(int index) override;
    bool SelectTab_(int index) override;
    // The sheet's ImageIndex, or OnGetImageIndex's answer when it is set.
    int GetImageIndex(int tabIndex) override;
    void AlignControls(TControl* control, TRect& rect) override;
    void Loaded() override;
    // Ctrl+Tab and Ctrl+Shift+Tab while the focus is on the control or inside it: the
    // next or previous page with a visible tab, as the user's change.
    void CMDialogKey(TMessage& message);

private:
    friend class TTabSheet;
    void InsertPage_(TTabSheet* page);
    void RemovePage_(TTabSheet* page);
    void MovePage_(TTabSheet* page, int index);
    void PagesChanged_();
    // The sheet at visible tab `index`.
    TTabSheet* TabSheet_(int index) const;
    void ChangeActivePage_(TTabSheet* page);

    std::vector<TTabSheet*> m_pages;
    TTabSheet* m_activePage = nullptr;
};

} // namespace Vcl
