// TToolButton.
#include "platform/vcl/vcl_toolbutton.h"

#include "platform/vcl/vcl_toolbar.h"
#include "vcl_bevels.h"

#include <platform/codepage.h>
#include <platform/winuser.h>

#include <algorithm>

namespace Vcl {

namespace {
constexpr const char* kStyleIdentifiers[] = {"tbsButton", "tbsCheck", "tbsDropDown", "tbsSeparator",
                                             "tbsDivider"};
constexpr int kSeparatorWidth = 8;
} // namespace

const TTypeInfo kTToolButtonStyleTypeInfo = EnumType("TToolButtonStyle", kStyleIdentifiers);

TClass TToolButton::ClassInfo()
{
    namespace P = ControlProps;
    using S = TToolButton;
    static constexpr TPropInfo kProperties[] = {
        {"AllowAllUp", &kBooleanTypeInfo, Read<&S::AllowAllUp>, Write<&S::SetAllowAllUp>,
         Vcl::Default(false)},
        {"AutoSize", &kBooleanTypeInfo, Read<&S::AutoSize>, Write<&S::SetAutoSize>, Vcl::Default(false)},
        P::Caption,
        {"Down", &kBooleanTypeInfo, Read<&S::Down>, Write<&S::SetDown>, Vcl::Default(false)},
        P::DragCursor,
        P::DragKind,
        P::DragMode,
        P::Enabled,
        {"Grouped", &kBooleanTypeInfo, Read<&S::Grouped>, Write<&S::SetGrouped>, Vcl::Default(false)},
        {"ImageIndex", &kIntegerTypeInfo, Read<&S::ImageIndex>, Write<&S::SetImageIndex>, Vcl::Default(-1)},
        {"Indeterminate", &kBooleanTypeInfo, Read<&S::Indeterminate>, Write<&S::SetIndeterminate>,
         Vcl::Default(false)},
        {"Marked", &kBooleanTypeInfo, Read<&S::Marked>, Write<&S::SetMarked>, Vcl::Default(false)},
        P::ParentShowHint,
        P::PopupMenu,
        P::ShowHint,
        {"Style", &kTToolButtonStyleTypeInfo, Read<&S::Style>, Write<&S::SetStyle>, Vcl::Default(tbsButton)},
        P::Visible,
        {"Wrap", &kBooleanTypeInfo, Read<&S::Wrap>, Write<&S::SetWrap>, Vcl::Default(false)},
        P::OnClick,
        P::OnContextPopup,
        P::OnDragDrop,
        P::OnDragOver,
        P::OnEndDock,
        P::OnEndDrag,
        P::OnMouseDown,
        P::OnMouseMove,
        P::OnMouseUp,
        P::OnStartDock,
        P::OnStartDrag,
    };
    static constexpr TMessageEntry kMessages[] = {
        MessageHandler<&TToolButton::CMMouseEnter>(CM_MOUSEENTER),
        MessageHandler<&TToolButton::CMMouseLeave>(CM_MOUSELEAVE),
        MessageHandler<&TToolButton::CMTextChanged>(CM_TEXTCHANGED),
    };
    static constexpr TClassInfo kClass = {"TToolButton",
                                          &TGraphicControl::ClassInfo,
                                          &ComponentFactory<TToolButton>,
                                          nullptr,
                                          {},
                                          kProperties,
                                          {},
                                          {},
                                          kMessages};
    return &kClass;
}

TClass TToolButton::ClassType() const
{
    return ClassInfo();
}

TToolButton::TToolButton(TComponent* owner) : TGraphicControl(owner)
{
    SetControlStyle({csCaptureMouse, csClickEvents, csSetCaption});
    TGraphicControl::SetBounds(0, 0, 23, 22);
}

TToolButton::~TToolButton()
{
    if (m_toolBar)
        m_toolBar->RemoveButton_(this);
}

void TToolButton::SetParent(TWinControl* parent)
{
    auto* bar = dynamic_cast<TToolBar*>(parent);
    if (m_toolBar && m_toolBar != bar)
        m_toolBar->RemoveButton_(this);
    TGraphicControl::SetParent(parent);
    if (bar && m_toolBar != bar)
        bar->InsertButton_(this);
}

void TToolButton::SetBounds(int left, int top, int width, int height)
{
    const bool moved = left != Left();
    TGraphicControl::SetBounds(left, top, width, height);
    if (moved && m_toolBar && !m_toolBar->m_laying && !m_toolBar->ComponentState().Contains(csLoading))
        m_toolBar->MoveButton_(this, left);
}

int TToolButton::Index() const
{
    if (!m_toolBar)
        return -1;
    const auto& buttons = m_toolBar->m_buttons;
    return int(std::find(buttons.begin(), buttons.end(), this) - buttons.begin());
}

void TToolButton::SetStyle(TToolButtonStyle value)
{
    if (value == m_style)
        return;
    const bool gap = value == tbsSeparator || value == tbsDivider;
    const bool wasGap = m_style == tbsSeparator || m_style == tbsDivider;
    m_style = value;
    if (gap && !wasGap && !ComponentState().Contains(csLoading))
        TGraphicControl::SetBounds(Left(), Top(), kSeparatorWidth, Height());
    if (m_toolBar)
        m_toolBar->Layout_();
    Invalidate();
}

void TToolButton::SetDown(bool value)
{
    if (value == m_down)
        return;
    m_down = value;
    if (value && m_grouped && m_style == tbsCheck)
        ReleaseGroup_();
    Invalidate();
}

void TToolButton::SetIndeterminate(bool value)
{
    m_indeterminate = value;
    Invalidate();
}

void TToolButton::SetMarked(bool value)
{
    m_marked = value;
    Invalidate();
}

void TToolButton::SetWrap(bool value)
{
    if (value == m_wrap)
        return;
    m_wrap = value;
    if (m_toolBar)
        m_toolBar->Layout_();
}

void TToolButton::SetImageIndex(int value)
{
    m_imageIndex = value;
    Invalidate();
}

void TToolButton::ReleaseGroup_()
{
    if (!m_toolBar)
        return;
    const auto& buttons = m_toolBar->m_buttons;
    const int at = Index();
    const auto grouped = [](TToolButton* b) { return b->m_grouped && b->m_style == tbsCheck; };
    for (int i = at - 1; i >= 0 && grouped(buttons[std::size_t(i)]); --i)
        buttons[std::size_t(i)]->SetDown(false);
    for (int i = at + 1; i < int(buttons.size()) && grouped(buttons[std::size_t(i)]); ++i)
        buttons[std::size_t(i)]->SetDown(false);
}

void TToolButton::Click()
{
    if (m_style == tbsCheck) {
        // A grouped button stays down unless the group may be all up.
        if (!m_down || !m_grouped || m_allowAllUp)
            SetDown(!m_down);
    }
    TGraphicControl::Click();
}

void TToolButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft && Enabled() && m_style != tbsSeparator && m_style != tbsDivider) {
        m_pressed = true;
        Invalidate();
    }
    TGraphicControl::MouseDown(button, shift, x, y);
}

void TToolButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (button == mbLeft && m_pressed) {
        m_pressed = false;
        Invalidate();
    }
    TGraphicControl::MouseUp(button, shift, x, y);
}

void TToolButton::CMMouseEnter(TMessage& message)
{
    TGraphicControl::CMMouseEnter(message);
    m_hot = true;
    if (m_toolBar && m_toolBar->Flat())
        Invalidate();
}

void TToolButton::CMMouseLeave(TMessage& message)
{
    TGraphicControl::CMMouseLeave(message);
    m_hot = false;
    if (m_toolBar && m_toolBar->Flat())
        Invalidate();
}

void TToolButton::CMTextChanged(TMessage&)
{
    if (m_toolBar && m_toolBar->ShowCaptions())
        Invalidate();
}

void TToolButton::Paint()
{
    TCanvas& canvas = *Canvas();
    TRect r{0, 0, Width(), Height()};
    platform::HDC dc = canvas.Handle();
    if (m_style == tbsSeparator)
        return;
    if (m_style == tbsDivider) {
        TRect line{Width() / 2 - 1, 2, Width() / 2 + 1, Height() - 2};
        platform::DrawEdge(dc, &line, platform::EDGE_ETCHED, platform::BF_LEFT);
        return;
    }
    const bool pushed = m_pressed || m_down;
    const bool flat = m_toolBar && m_toolBar->Flat();
    if (!flat) {
        platform::DrawFrameControl(dc, &r, platform::DFC_BUTTON,
                                   platform::DFCS_BUTTONPUSH | (pushed ? platform::DFCS_PUSHED : 0));
    } else if (pushed) {
        if (m_down && !m_hot) {
            // The checked look: face and highlight alternating inside the edge.
            Private::FillDownPattern(dc, platform::RECT{1, 1, r.right - 1, r.bottom - 1});
        }
        platform::DrawEdge(dc, &r, platform::BDR_SUNKENOUTER, platform::BF_RECT);
    } else if (m_hot && Enabled()) {
        platform::DrawEdge(dc, &r, platform::BDR_RAISEDINNER, platform::BF_RECT);
    }
    if (m_toolBar && m_toolBar->ShowCaptions() && !Caption().IsEmpty()) {
        canvas.SetFont(m_toolBar->Font());
        TRect text = r;
        if (pushed)
            platform::OffsetRect(&text, 1, 1);
        const std::u16string wide = AnsiToWindowText(Caption());
        dc = canvas.Handle();
        platform::SetBkMode(dc, platform::TRANSPARENT);
        platform::DrawTextExW(dc, wide.c_str(), int(wide.size()), &text,
                              platform::DT_SINGLELINE | platform::DT_CENTER | platform::DT_VCENTER, nullptr);
    }
}

} // namespace Vcl
