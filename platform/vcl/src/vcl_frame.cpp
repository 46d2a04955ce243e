// TCustomFrame and TFrame.
#include "platform/vcl/vcl_frame.h"
#include "platform/vcl/vcl_exceptions.h"
#include "platform/vcl/vcl_formresources.h"
#include "vcl_resources.h"

namespace Vcl {

// Describes the two frame classes to the class system and fills a derived frame from its form
// resources. The constructor sets control style and a starting size; AfterConstruction then has
// InitInheritedComponent read the resources of the instance's class and its ancestors below
// TFrame, base class first. TFrame adds the property table that TCustomFrame leaves out.
TClass TCustomFrame::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TCustomFrame", &TScrollingWinControl::ClassInfo,
                                          &ComponentFactory<TCustomFrame>};
    return &kClass;
}

TClass TCustomFrame::ClassType() const
{
    return ClassInfo();
}

TCustomFrame::TCustomFrame(TComponent* owner) : TScrollingWinControl(owner)
{
    SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks});
    // Just the size changes here; values read from a form resource come later and replace it.
    SetBounds(Left(), Top(), 320, 240);
}

void TCustomFrame::AfterConstruction()
{
    // ClassType is virtual and would still answer TCustomFrame inside the constructor above, so
    // the resources are looked up here. A plain TFrame skips the lookup. For a descendant, one
    // resource anywhere in its chain is enough; with none, EResNotFound carries the class name.
    if (ClassType() != TFrame::ClassInfo() && !InitInheritedComponent(this, TFrame::ClassInfo()))
        Private::ErrRes<EResNotFound>(Private::IDS_RES_NOT_FOUND, ClassName());
    // Comes after the read, so the base class works with the loaded values.
    TScrollingWinControl::AfterConstruction();
}

TClass TFrame::ClassInfo()
{
    namespace P = ControlProps;
    namespace S = ScrollingProps;
    static constexpr TPropInfo kProperties[] = {
        P::Align,
        P::Anchors,
        S::AutoScroll,
        P::AutoSize,
        P::BiDiMode,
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
        "TFrame", &TCustomFrame::ClassInfo, &ComponentFactory<TFrame>, nullptr, {}, kProperties};
    return &kClass;
}

TClass TFrame::ClassType() const
{
    return ClassInfo();
}

} // namespace Vcl
