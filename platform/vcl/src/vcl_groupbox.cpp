// TCustomGroupBox and TGroupBox.
#include "platform/vcl/vcl_groupbox.h"

#include "platform/vcl/vcl_accel.h"

#include <platform/codepage.h>

namespace Vcl {

namespace {

// The height of "0" in the font, measured on the screen: the alignment asks for it
// also while the control has no window.
int ZeroHeight(TFont* font)
{
    platform::HDC dc = platform::GetDC(nullptr);
    int height = 0;
    {
        TCanvas canvas;
        canvas.SetHandle(dc);
        canvas.SetFont(font);
        height = canvas.TextHeight(AnsiString("0"));
        // The canvas only borrows the DC, so it gives it up here, and its scope ends before
        // ReleaseDC. The other order would leave the canvas holding a released DC.
        canvas.SetHandle(nullptr);
    }
    platform::ReleaseDC(nullptr, dc);
    return height;
}

} // namespace

TClass TCustomGroupBox::ClassInfo()
{
    static constexpr TMessageEntry kMessages[] = {
        MessageHandler<&TCustomGroupBox::CMDialogChar>(CM_DIALOGCHAR),
        MessageHandler<&TCustomGroupBox::CMTextChanged>(CM_TEXTCHANGED),
        MessageHandler<&TCustomGroupBox::CMCtl3DChanged>(CM_CTL3DCHANGED),
    };
    // The null factory means that no component can be made from this class through its TClass.
    // TGroupBox below supplies one.
    static constexpr TClassInfo kClass = {
        "TCustomGroupBox", &TCustomControl::ClassInfo, nullptr, nullptr, {}, {}, {}, {}, kMessages};
    return &kClass;
}

TClass TCustomGroupBox::ClassType() const
{
    return ClassInfo();
}

TClass TGroupBox::ClassInfo()
{
    namespace P = ControlProps;
    static constexpr TPropInfo kProperties[] = {
        P::Align,       P::Anchors,     P::BiDiMode,       P::Caption,        P::Color,
        P::Constraints, P::Ctl3D,       P::DockSite,       P::DragCursor,     P::DragKind,
        P::DragMode,    P::Enabled,     P::Font,           P::ParentBiDiMode, P::ParentColor,
        P::ParentCtl3D, P::ParentFont,  P::ParentShowHint, P::PopupMenu,      P::ShowHint,
        P::TabOrder,    P::TabStop,     P::Visible,        P::OnClick,        P::OnContextPopup,
        P::OnDblClick,  P::OnDockDrop,  P::OnDockOver,     P::OnDragDrop,     P::OnDragOver,
        P::OnEndDock,   P::OnEndDrag,   P::OnEnter,        P::OnExit,         P::OnGetSiteInfo,
        P::OnMouseDown, P::OnMouseMove, P::OnMouseUp,      P::OnStartDock,    P::OnStartDrag,
        P::OnUnDock,
    };
    static constexpr TClassInfo kClass = {
        "TGroupBox", &TCustomGroupBox::ClassInfo, &ComponentFactory<TGroupBox>, nullptr, {}, kProperties};
    return &kClass;
}

TClass TGroupBox::ClassType() const
{
    return ClassInfo();
}

TCustomGroupBox::TCustomGroupBox(TComponent* owner) : TCustomControl(owner)
{
    SetControlStyle(
        {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks, csReplicatable});
    SetBounds(Left(), Top(), 185, 105);
}

void TCustomGroupBox::AdjustClientRect(TRect& rect)
{
    // The caption's strip comes off the top first, then one pixel off each side, and a second one
    // in 3D for the double frame. With a zero 13 high, a 3D box of 185 by 105 whose inherited step
    // changes nothing leaves {2, 15, 183, 103} to its children.
    TCustomControl::AdjustClientRect(rect);
    rect.top += ZeroHeight(Font());
    platform::InflateRect(&rect, -1, -1);
    if (Ctl3D())
        platform::InflateRect(&rect, -1, -1);
}

void TCustomGroupBox::CreateParams(TCreateParams& params)
{
    TCustomControl::CreateParams(params);
    // With these class styles a change of size would invalidate the whole window. Without them
    // Windows invalidates just the part newly uncovered.
    params.WindowClass.style &= ~UINT(platform::CS_HREDRAW | platform::CS_VREDRAW);
}

void TCustomGroupBox::Paint()
{
    TCanvas& canvas = *Canvas();
    canvas.SetFont(Font());
    const int h = canvas.TextHeight(AnsiString("0"));
    // The frame's top edge runs through the middle of the caption: a text height of 13 puts it at
    // y = 5, while the caption itself starts at y = 0.
    TRect r{0, h / 2 - 1, Width(), Height()};
    if (Ctl3D()) {
        // The 3D frame is two rectangles one pixel apart. For 185 by 105 and a top of 5, the
        // highlight takes {1, 6, 185, 105} and the shadow {0, 5, 184, 104}. The shadow comes
        // second, so it wins where the two cross.
        ++r.left;
        ++r.top;
        canvas.Brush()->SetColor(clBtnHighlight);
        canvas.FrameRect(r);
        platform::OffsetRect(&r, -1, -1);
        canvas.Brush()->SetColor(clBtnShadow);
    } else {
        canvas.Brush()->SetColor(clWindowFrame);
    }
    canvas.FrameRect(r);
    const AnsiString text = Text();
    if (text.IsEmpty())
        return;
    const std::u16string wide = AnsiToWindowText(text);
    TRect caption{0, 0, 0, 0};
    platform::HDC dc = canvas.Handle();
    // DT_CALCRECT draws nothing and just sizes the rectangle to the text, which is then moved 8
    // pixels in from the left edge.
    platform::DrawTextExW(dc, wide.c_str(), int(wide.size()), &caption,
                          platform::DT_SINGLELINE | platform::DT_CALCRECT, nullptr);
    platform::OffsetRect(&caption, 8, 0);
    canvas.Brush()->SetColor(Color());
    dc = canvas.Handle();
    // The opaque background wipes out the piece of frame behind the caption, so the text has to be
    // drawn after the frame.
    platform::SetBkMode(dc, platform::OPAQUE);
    platform::SetBkColor(dc, platform::COLORREF(ColorToRGB(Color())));
    platform::DrawTextExW(dc, wide.c_str(), int(wide.size()), &caption, platform::DT_SINGLELINE, nullptr);
}

void TCustomGroupBox::CMDialogChar(TMessage& message)
{
    if (IsAccel(std::uint16_t(message.WParam), Caption()) && CanFocus()) {
        SelectFirst();
        // A result of 1 reports the character as taken. Without a match, or when the box can't
        // take the focus, the inherited handler gets the message.
        message.Result = 1;
        return;
    }
    TCustomControl::CMDialogChar(message);
}

void TCustomGroupBox::CMTextChanged(TMessage&)
{
    Invalidate();
    Realign();
}

void TCustomGroupBox::CMCtl3DChanged(TMessage& message)
{
    TCustomControl::CMCtl3DChanged(message);
    Invalidate();
    // Ctl3D decides how much AdjustClientRect takes off each side, so aligned children need a new
    // layout as well as the box a repaint.
    Realign();
}

} // namespace Vcl
