// TPageControl and TTabSheet.
#include "platform/vcl/vcl_pagecontrol.h"

#include <platform/keyboard.h>
#include <platform/winuser.h>

#include <algorithm>

namespace Vcl {

// ---- TTabSheet -------------------------------------------------------------------------

TClass TTabSheet::ClassInfo()
{
    namespace P = ControlProps;
    using S = TTabSheet;
    static constexpr TPropInfo kProperties[] = {
        P::BorderWidth,
        P::Caption,
        P::DragMode,
        P::Enabled,
        P::Font,
        {"Highlighted", &kBooleanTypeInfo, Read<&S::Highlighted>, Write<&S::SetHighlighted>,
         Vcl::Default(false)},
        {"ImageIndex", &kIntegerTypeInfo, Read<&S::ImageIndex>, Write<&S::SetImageIndex>, Vcl::Default(-1)},
        P::ParentFont,
        P::ParentShowHint,
        P::PopupMenu,
        P::ShowHint,
        {"TabVisible", &kBooleanTypeInfo, Read<&S::TabVisible>, Write<&S::SetTabVisible>, Vcl::Default(true)},
        P::OnContextPopup,
        P::OnDragDrop,
        P::OnDragOver,
        P::OnEndDrag,
        P::OnEnter,
        P::OnExit,
        {"OnHide", &kTNotifyEventTypeInfo, Read<&S::OnHide>, Write<&S::OnHide>},
        P::OnMouseDown,
        P::OnMouseMove,
        P::OnMouseUp,
        P::OnResize,
        {"OnShow", &kTNotifyEventTypeInfo, Read<&S::OnShow>, Write<&S::OnShow>},
        P::OnStartDrag,
    };
    static constexpr TMessageEntry kMessages[] = {
        MessageHandler<&TTabSheet::CMTextChanged>(CM_TEXTCHANGED),
    };
    static constexpr TClassInfo kClass = {
        "TTabSheet", &TWinControl::ClassInfo, &ComponentFactory<TTabSheet>, nullptr, {}, kProperties, {}, {},
        kMessages};
    return &kClass;
}

TClass TTabSheet::ClassType() const
{
    return ClassInfo();
}

TTabSheet::TTabSheet(TComponent* owner) : TWinControl(owner)
{
    SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks, csSetCaption});
    SetVisible(false); // the page control shows its active page only
}

TTabSheet::~TTabSheet()
{
    if (m_pageControl)
        m_pageControl->RemovePage_(this);
}

void TTabSheet::SetParent(TWinControl* parent)
{
    auto* pageControl = dynamic_cast<TPageControl*>(parent);
    if (m_pageControl && m_pageControl != pageControl)
        m_pageControl->RemovePage_(this);
    TWinControl::SetParent(parent);
    if (pageControl && m_pageControl != pageControl)
        pageControl->InsertPage_(this);
}

void TTabSheet::SetPageControl(TPageControl* value)
{
    SetParent(value);
}

int TTabSheet::PageIndex() const
{
    if (!m_pageControl)
        return -1;
    const auto& pages = m_pageControl->m_pages;
    return int(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TTabSheet::SetPageIndex(int value)
{
    if (m_pageControl)
        m_pageControl->MovePage_(this, value);
}

void TTabSheet::SetTabVisible(bool value)
{
    if (value == m_tabVisible)
        return;
    m_tabVisible = value;
    if (m_pageControl)
        m_pageControl->PagesChanged_();
}

void TTabSheet::SetImageIndex(int value)
{
    if (value == m_imageIndex)
        return;
    m_imageIndex = value;
    if (m_pageControl)
        m_pageControl->PagesChanged_(); // the tab's width may change
}

int TTabSheet::TabIndex() const
{
    if (!m_pageControl || !m_tabVisible)
        return -1;
    int index = 0;
    for (TTabSheet* page : m_pageControl->m_pages) {
        if (page == this)
            return index;
        index += page->m_tabVisible;
    }
    return -1;
}

void TTabSheet::CMTextChanged(TMessage&)
{
    if (m_pageControl)
        m_pageControl->PagesChanged_();
}

// ---- TPageControl ----------------------------------------------------------------------

TClass TPageControl::ClassInfo()
{
    namespace P = ControlProps;
    namespace T = TabControlProps;
    using S = TPageControl;
    static constexpr TPropInfo kProperties[] = {
        {"ActivePage", &ClassTypeInfo<TTabSheet>, Read<&S::ActivePage>, Write<&S::SetActivePage>},
        P::Align,
        P::Anchors,
        P::BiDiMode,
        P::Constraints,
        P::DockSite,
        P::DragCursor,
        P::DragKind,
        P::DragMode,
        P::Enabled,
        P::Font,
        T::HotTrack,
        T::Images,
        T::MultiLine,
        T::OwnerDraw,
        P::ParentBiDiMode,
        P::ParentFont,
        P::ParentShowHint,
        P::PopupMenu,
        T::RaggedRight,
        T::ScrollOpposite,
        P::ShowHint,
        T::Style,
        T::TabHeight,
        P::TabOrder,
        T::TabPosition,
        T::TabStop,
        T::TabWidth,
        P::Visible,
        T::OnChange,
        T::OnChanging,
        T::OnDrawTab,
        T::OnGetImageIndex,
        P::OnContextPopup,
        P::OnDragDrop,
        P::OnDragOver,
        P::OnEndDrag,
        P::OnEnter,
        P::OnExit,
        P::OnMouseDown,
        P::OnMouseMove,
        P::OnMouseUp,
        P::OnResize,
        P::OnStartDrag,
    };
    static constexpr TMessageEntry kMessages[] = {
        MessageHandler<&TPageControl::CMDialogKey>(CM_DIALOGKEY),
    };
    static constexpr TClassInfo kClass = {"TPageControl",
                                          &TCustomTabControl::ClassInfo,
                                          &ComponentFactory<TPageControl>,
                                          nullptr,
                                          {},
                                          kProperties,
                                          {},
                                          {},
                                          kMessages};
    return &kClass;
}

TClass TPageControl::ClassType() const
{
    return ClassInfo();
}

TPageControl::TPageControl(TComponent* owner) : TCustomTabControl(owner) {}

TPageControl::~TPageControl()
{
    for (TTabSheet* page : m_pages)
        page->m_pageControl = nullptr;
    m_pages.clear();
    m_activePage = nullptr;
}

TTabSheet* TPageControl::Pages(int index) const
{
    return index >= 0 && index < PageCount() ? m_pages[std::size_t(index)] : nullptr;
}

void TPageControl::SetActivePage(TTabSheet* page)
{
    if (page && page->m_pageControl != this)
        return;
    ChangeActivePage_(page);
}

void TPageControl::SetActivePageIndex(int value)
{
    SetActivePage(Pages(value));
}

void TPageControl::ChangeActivePage_(TTabSheet* page)
{
    if (page == m_activePage)
        return;
    TTabSheet* old = std::exchange(m_activePage, page);
    if (!ComponentState().Contains(csLoading)) {
        if (old) {
            old->SetVisible(false);
            if (old->OnHide)
                old->OnHide(old);
        }
        if (page) {
            const TRect r = DisplayRect();
            page->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
            page->BringToFront();
            page->SetVisible(true);
            if (page->OnShow)
                page->OnShow(page);
        }
    }
    SetTabIndex_(TabIndex());
    Invalidate();
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* current, bool forward, bool checkTabVisible)
{
    const int count = PageCount();
    if (count == 0)
        return nullptr;
    int index = current && current->m_pageControl == this ? current->PageIndex() : (forward ? count - 1 : 0);
    for (int i = 0; i < count; ++i) {
        index = (index + (forward ? 1 : count - 1)) % count;
        TTabSheet* page = m_pages[std::size_t(index)];
        if (!checkTabVisible || page->TabVisible())
            return page;
    }
    return nullptr;
}

void TPageControl::SelectNextPage(bool forward, bool checkTabVisible)
{
    TTabSheet* page = FindNextPage(m_activePage, forward, checkTabVisible);
    if (!page || page == m_activePage || !CanChange())
        return;
    ChangeActivePage_(page);
    Change();
}

int TPageControl::TabCount_()
{
    return int(std::count_if(m_pages.begin(), m_pages.end(), [](TTabSheet* p) { return p->TabVisible(); }));
}

AnsiString TPageControl::TabText_(int index)
{
    TTabSheet* page = TabSheet_(index);
    return page ? page->Caption() : AnsiString();
}

int TPageControl::GetImageIndex(int tabIndex)
{
    if (OnGetImageIndex)
        return TCustomTabControl::GetImageIndex(tabIndex);
    TTabSheet* page = TabSheet_(tabIndex);
    return page ? page->ImageIndex() : -1;
}

TTabSheet* TPageControl::TabSheet_(int index) const
{
    for (TTabSheet* page : m_pages)
        if (page->TabVisible() && index-- == 0)
            return page;
    return nullptr;
}

bool TPageControl::SelectTab_(int index)
{
    TTabSheet* page = TabSheet_(index);
    if (!page || page == m_activePage || !CanChange())
        return false;
    ChangeActivePage_(page);
    Change();
    return true;
}

void TPageControl::AlignControls(TControl* control, TRect& rect)
{
    TCustomTabControl::AlignControls(control, rect);
    // Every sheet on the display area, the hidden ones too: a sheet shows without
    // moving, and the form file holds the same bounds for all.
    const TRect r = DisplayRect();
    for (TTabSheet* page : m_pages)
        page->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

void TPageControl::Loaded()
{
    TCustomTabControl::Loaded();
    for (TTabSheet* page : m_pages)
        page->SetVisible(page == m_activePage);
    PagesChanged_();
}

void TPageControl::CMDialogKey(TMessage& message)
{
    const bool ctrlTab =
        message.WParam == platform::VK_TAB && platform::GetKeyState(platform::VK_CONTROL) < 0;
    if (ctrlTab && HandleAllocated() && (Focused() || platform::IsChild(Handle(), platform::GetFocus()))) {
        SelectNextPage(platform::GetKeyState(platform::VK_SHIFT) >= 0);
        message.Result = 1;
        return;
    }
    TCustomTabControl::CMDialogKey(message);
}

void TPageControl::InsertPage_(TTabSheet* page)
{
    m_pages.push_back(page);
    page->m_pageControl = this;
    if (!ComponentState().Contains(csLoading))
        page->SetVisible(page == m_activePage);
    PagesChanged_();
}

void TPageControl::RemovePage_(TTabSheet* page)
{
    if (page == m_activePage) {
        // The next with a tab, else (every tab hidden) the next at all.
        TTabSheet* next = FindNextPage(page, true, true);
        if (!next || next == page)
            next = FindNextPage(page, true, false);
        ChangeActivePage_(next == page ? nullptr : next);
    }
    m_pages.erase(std::remove(m_pages.begin(), m_pages.end(), page), m_pages.end());
    page->m_pageControl = nullptr;
    PagesChanged_();
}

void TPageControl::MovePage_(TTabSheet* page, int index)
{
    auto it = std::find(m_pages.begin(), m_pages.end(), page);
    if (it == m_pages.end())
        return;
    m_pages.erase(it);
    index = std::clamp(index, 0, PageCount());
    m_pages.insert(m_pages.begin() + index, page);
    PagesChanged_();
}

void TPageControl::PagesChanged_()
{
    TabsChanged_();
    SetTabIndex_(TabIndex());
    // TabsChanged_ re-laid the display area; the sheets follow it.
    if (!ComponentState().Contains(csLoading)) {
        const TRect r = DisplayRect();
        for (TTabSheet* page : m_pages)
            page->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
}

} // namespace Vcl
