// TScrollBox.
#include "platform/vcl/vcl_scrollbox.h"

namespace Vcl {

TClass TScrollBox::ClassInfo()
{
    namespace P = ControlProps;
    namespace S = ScrollingProps;
    static constexpr TPropInfo kProperties[] = {
        P::Align,
        P::Anchors,
        S::AutoScroll,
        P::AutoSize,
        P::BevelEdges,
        P::BevelInner,
        P::BevelOuter,
        P::BevelKind,
        P::BevelWidth,
        P::BiDiMode,
        {"BorderStyle", &kTBorderStyleTypeInfo, Read<&TScrollBox::BorderStyle>,
         Write<&TScrollBox::SetBorderStyle>, Default(bsSingle)},
        P::BorderWidth,
        P::Constraints,
        P::DockSite,
        P::DragCursor,
        P::DragKind,
        P::DragMode,
        P::Enabled,
        P::Color,
        P::Ctl3D,
        P::Font,
        S::HorzScrollBar,
        P::ParentBiDiMode,
        P::ParentColor,
        P::ParentCtl3D,
        P::ParentFont,
        P::ParentShowHint,
        P::PopupMenu,
        P::ShowHint,
        P::TabOrder,
        P::TabStop,
        P::UseDockManager,
        S::VertScrollBar,
        P::Visible,
        P::OnCanResize,
        P::OnClick,
        P::OnConstrainedResize,
        P::OnContextPopup,
        P::OnDblClick,
        P::OnDockDrop,
        P::OnDockOver,
        P::OnDragDrop,
        P::OnDragOver,
        P::OnEndDock,
        P::OnEndDrag,
        P::OnEnter,
        P::OnExit,
        P::OnGetSiteInfo,
        P::OnKeyDown,
        P::OnKeyPress,
        P::OnKeyUp,
        P::OnMouseDown,
        P::OnMouseMove,
        P::OnMouseUp,
        P::OnMouseWheel,
        P::OnMouseWheelDown,
        P::OnMouseWheelUp,
        P::OnResize,
        P::OnStartDock,
        P::OnStartDrag,
        P::OnUnDock,
    };
    static constexpr TClassInfo kClass = {
        "TScrollBox", &TScrollingWinControl::ClassInfo, &ComponentFactory<TScrollBox>, nullptr, {},
        kProperties};
    return &kClass;
}

TClass TScrollBox::ClassType() const
{
    return ClassInfo();
}

TScrollBox::TScrollBox(TComponent* owner) : TScrollingWinControl(owner)
{
    SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks});
    SetBounds(Left(), Top(), 185, 41);
}

void TScrollBox::SetBorderStyle(TBorderStyle value)
{
    if (m_borderStyle == value)
        return;
    m_borderStyle = value;
    RecreateWnd();
}

void TScrollBox::CreateParams(TCreateParams& params)
{
    TScrollingWinControl::CreateParams(params);
    if (m_borderStyle == bsSingle)
        params.ExStyle |= platform::WS_EX_CLIENTEDGE;
}

} // namespace Vcl
