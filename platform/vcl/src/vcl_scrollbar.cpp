// TScrollBar.
#include "platform/vcl/vcl_scrollbar.h"

#include "platform/vcl/vcl_exceptions.h"
#include "vcl_resources.h"

#include <platform/resources.h>

#include <algorithm>

namespace Vcl {

namespace Private {
namespace {

constexpr platform::ResourceString kStrings[] = {
    {IDS_SCROLLBAR_RANGE, u"Eigenschaft der Bildlaufleiste au\u00DFerhalb des Bereichs",
     u"Scrollbar property out of range"},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

} // namespace
} // namespace Private

const TTypeInfo kTScrollEventTypeInfo = MethodType<TScrollEvent>("TScrollEvent");

TClass TScrollBar::ClassInfo()
{
    namespace P = ControlProps;
    using S = TScrollBar;
    static constexpr TPropInfo kProperties[] = {
        P::Align,
        P::Anchors,
        P::BiDiMode,
        P::Constraints,
        P::Ctl3D,
        P::DragCursor,
        P::DragKind,
        P::DragMode,
        P::Enabled,
        {"Kind", &kTScrollBarKindTypeInfo, Read<&S::Kind>, Write<&S::SetKind>, Vcl::Default(sbHorizontal)},
        {"LargeChange", &kTScrollBarIncTypeInfo, Read<&S::LargeChange>, Write<&S::SetLargeChange>,
         Vcl::Default(1)},
        {"Max", &kIntegerTypeInfo, Read<&S::Max>, Write<&S::SetMax>, Vcl::Default(100)},
        {"Min", &kIntegerTypeInfo, Read<&S::Min>, Write<&S::SetMin>, Vcl::Default(0)},
        {"PageSize", &kIntegerTypeInfo, Read<&S::PageSize>, Write<&S::SetPageSize>, Vcl::Default(0)},
        P::ParentBiDiMode,
        P::ParentCtl3D,
        P::ParentShowHint,
        P::PopupMenu,
        {"Position", &kIntegerTypeInfo, Read<&S::Position>, Write<&S::SetPosition>, Vcl::Default(0)},
        P::ShowHint,
        {"SmallChange", &kTScrollBarIncTypeInfo, Read<&S::SmallChange>, Write<&S::SetSmallChange>,
         Vcl::Default(1)},
        P::TabOrder,
        {"TabStop", &kBooleanTypeInfo, Read<&TWinControl::TabStop>, Write<&TWinControl::SetTabStop>,
         Vcl::Default(true)},
        P::Visible,
        {"OnChange", &kTNotifyEventTypeInfo, Read<&S::OnChange>, Write<&S::OnChange>},
        P::OnContextPopup,
        P::OnDragDrop,
        P::OnDragOver,
        P::OnEndDock,
        P::OnEndDrag,
        P::OnEnter,
        P::OnExit,
        P::OnKeyDown,
        P::OnKeyPress,
        P::OnKeyUp,
        {"OnScroll", &kTScrollEventTypeInfo, Read<&S::OnScroll>, Write<&S::OnScroll>},
        P::OnStartDock,
        P::OnStartDrag,
    };
    static constexpr TMessageEntry kMessages[] = {
        MessageHandler<&TScrollBar::CNScroll>(CN_HSCROLL),
        MessageHandler<&TScrollBar::CNScroll>(CN_VSCROLL),
    };
    static constexpr TClassInfo kClass = {"TScrollBar",
                                          &TWinControl::ClassInfo,
                                          &ComponentFactory<TScrollBar>,
                                          nullptr,
                                          {},
                                          kProperties,
                                          {},
                                          {},
                                          kMessages};
    return &kClass;
}

TClass TScrollBar::ClassType() const
{
    return ClassInfo();
}

TScrollBar::TScrollBar(TComponent* owner) : TWinControl(owner)
{
    SetControlStyle({csFramed, csDoubleClicks, csOpaque});
    SetBounds(Left(), Top(), 121, platform::GetSystemMetrics(platform::SM_CYHSCROLL));
    SetTabStop(true);
}

void TScrollBar::SetKind(TScrollBarKind value)
{
    if (m_kind == value)
        return;
    m_kind = value;
    if (!ComponentState().Contains(csLoading))
        SetBounds(Left(), Top(), Height(), Width());
    RecreateWnd();
}

void TScrollBar::SetPageSize(int value)
{
    if (m_pageSize == value)
        return;
    if (value < 0 || value > m_max)
        Private::ErrRes<EInvalidOperation>(Private::IDS_SCROLLBAR_RANGE);
    m_pageSize = value;
    UpdateWindow_();
}

void TScrollBar::SetParams(int position, int min, int max)
{
    if (max < min || max < m_pageSize)
        Private::ErrRes<EInvalidOperation>(Private::IDS_SCROLLBAR_RANGE);
    position = std::clamp(position, min, max);
    const bool moved = position != m_position;
    if (min == m_min && max == m_max && !moved)
        return;
    m_min = min;
    m_max = max;
    m_position = position;
    UpdateWindow_();
    if (moved)
        Change();
}

void TScrollBar::UpdateWindow_()
{
    if (!HandleAllocated())
        return;
    platform::SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = platform::SIF_RANGE | platform::SIF_PAGE | platform::SIF_POS;
    info.nMin = m_min;
    info.nMax = m_max;
    info.nPage = UINT(m_pageSize);
    info.nPos = m_position;
    platform::SetScrollInfo(Handle(), platform::SB_CTL, &info, 1);
}

void TScrollBar::Change()
{
    Changed();
    if (OnChange)
        OnChange(this);
}

void TScrollBar::Scroll(TScrollCode code, int& position)
{
    if (OnScroll)
        OnScroll(this, code, position);
}

void TScrollBar::CreateParams(TCreateParams& params)
{
    TWinControl::CreateParams(params);
    CreateSubClass(params, u"ScrollBar");
    params.Style |= m_kind == sbVertical ? platform::SBS_VERT : platform::SBS_HORZ;
}

void TScrollBar::CreateWnd()
{
    TWinControl::CreateWnd();
    UpdateWindow_();
}

void TScrollBar::CNScroll(TMessage& message)
{
    const auto code = TScrollCode(std::min<WORD>(message.WParamLo(), WORD(scEndScroll)));
    int position = m_position;
    switch (code) {
    case scLineUp:
        position -= m_smallChange;
        break;
    case scLineDown:
        position += m_smallChange;
        break;
    case scPageUp:
        position -= m_largeChange;
        break;
    case scPageDown:
        position += m_largeChange;
        break;
    case scPosition:
    case scTrack: {
        platform::SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = platform::SIF_ALL;
        platform::GetScrollInfo(Handle(), platform::SB_CTL, &info);
        position = info.nTrackPos;
        break;
    }
    case scTop:
        position = m_min;
        break;
    case scBottom:
        position = m_max;
        break;
    case scEndScroll:
        break;
    }
    position = std::clamp(position, m_min, m_max);
    Scroll(code, position);
    SetPosition(position);
}

} // namespace Vcl
