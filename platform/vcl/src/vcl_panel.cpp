// The panel: its bevels, border and caption painted in the client area.
#include "platform/vcl/vcl_extctrls.h"
#include "vcl_change.h"

#include <platform/winuser.h>

#include <array>

namespace Vcl {

// Draws `width` one-pixel frames, each inside the last, and leaves `rect` as the area within them:
// 0, 0, 185, 41 with a width of 1 becomes 1, 1, 184, 40. A width of 0 or less draws nothing and
// keeps `rect`. The pen's width, and its colour once a frame is drawn, stay changed for the
// caller.
void Frame3D(TCanvas* canvas, TRect& rect, TColor top, TColor bottom, int width)
{
    canvas->Pen()->SetWidth(1);
    // Right and bottom lie just outside a rectangle, but the pen draws on the very coordinates it
    // is given. Both are moved in by one for the loop and back out after it.
    --rect.bottom;
    --rect.right;
    for (; width > 0; --width) {
        canvas->Pen()->SetColor(top);
        const std::array<TPoint, 3> upper{TPoint{rect.left, rect.bottom}, TPoint{rect.left, rect.top},
                                          TPoint{rect.right, rect.top}};
        canvas->Polyline(upper);
        canvas->Pen()->SetColor(bottom);
        // A polyline leaves out its last pixel, so this one runs to left - 1 to cover the bottom
        // left corner. The top right corner, left out by the upper line, is where this one starts.
        const std::array<TPoint, 3> lower{TPoint{rect.right, rect.top}, TPoint{rect.right, rect.bottom},
                                          TPoint{rect.left - 1, rect.bottom}};
        canvas->Polyline(lower);
        ++rect.left;
        ++rect.top;
        --rect.right;
        --rect.bottom;
    }
    ++rect.bottom;
    ++rect.right;
}

namespace PanelProps {
using T = TCustomPanel;
// Only TPanel hands this table to its class record; TCustomPanel's record has none. Color has its
// own entry here, for a default of clBtnFace and its own test of whether it is stored.
inline constexpr TPropInfo kProperties[] = {
    ControlProps::Align,
    {"Alignment", &kTAlignmentTypeInfo, Read<&T::Alignment>, Write<&T::SetAlignment>, Default(taCenter)},
    ControlProps::Anchors,
    {"BevelInner", &kTBevelCutTypeInfo, Read<&T::BevelInner>, Write<&T::SetBevelInner>, Default(bvNone)},
    {"BevelOuter", &kTBevelCutTypeInfo, Read<&T::BevelOuter>, Write<&T::SetBevelOuter>, Default(bvRaised)},
    {"BevelWidth", &kIntegerTypeInfo, Read<&T::BevelWidth>, Write<&T::SetBevelWidth>, Default(1)},
    ControlProps::BiDiMode,
    {"BorderStyle", &kTBorderStyleTypeInfo, Read<&T::BorderStyle>, Write<&T::SetBorderStyle>,
     Default(bsNone)},
    ControlProps::BorderWidth,
    ControlProps::Caption,
    {"Color", &kTColorTypeInfo, Read<&TControl::Color>, Write<&TControl::SetColor>, Default(clBtnFace),
     StoredBy<&T::IsColorStored_>},
    ControlProps::Constraints,
    ControlProps::Ctl3D,
    ControlProps::DragMode,
    ControlProps::Enabled,
    ControlProps::Font,
    {"FullRepaint", &kBooleanTypeInfo, Read<&T::FullRepaint>, Write<&T::SetFullRepaint>, Default(true)},
    {"Locked", &kBooleanTypeInfo, Read<&T::Locked>, Write<&T::SetLocked>, Default(false)},
    ControlProps::ParentBiDiMode,
    ControlProps::ParentColor,
    ControlProps::ParentCtl3D,
    ControlProps::ParentFont,
    ControlProps::ParentShowHint,
    ControlProps::PopupMenu,
    ControlProps::ShowHint,
    ControlProps::TabOrder,
    ControlProps::TabStop,
    ControlProps::Visible,
    ControlProps::OnClick,
    ControlProps::OnDblClick,
    ControlProps::OnMouseDown,
    ControlProps::OnMouseMove,
    ControlProps::OnMouseUp,
    ControlProps::OnResize,
};
} // namespace PanelProps

TClass TCustomPanel::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TCustomPanel", &TCustomControl::ClassInfo,
                                          &ComponentFactory<TCustomPanel>};
    return &kClass;
}

TClass TCustomPanel::ClassType() const
{
    return ClassInfo();
}

TClass TPanel::ClassInfo()
{
    static constexpr TClassInfo kClass = {
        "TPanel", &TCustomPanel::ClassInfo, &ComponentFactory<TPanel>, nullptr, {}, PanelProps::kProperties};
    return &kClass;
}

TClass TPanel::ClassType() const
{
    return ClassInfo();
}

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner)
{
    // csOpaque promises that the control covers its whole area itself. Paint keeps that by drawing
    // bevels, border ring and fill without a gap, and changes to it must do so too.
    m_controlStyle = TControlStyle{csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption,
                                   csOpaque,          csDoubleClicks, csReplicatable};
    SetBounds(Left(), Top(), 185, 41);
    SetColor(clBtnFace);
}

TCustomPanel::~TCustomPanel() = default;

// For changes that alter the room left for child controls: they are aligned again, since
// AdjustClientRect counts the bevels, and the panel is repainted.
void TCustomPanel::Changed_()
{
    Realign();
    Invalidate();
}

void TCustomPanel::SetAlignment(TAlignment value)
{
    // The caption's alignment does not enter AdjustClientRect, so a repaint is enough.
    if (Private::Change(m_alignment, value))
        Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut value)
{
    if (Private::Change(m_bevelInner, value))
        Changed_();
}

void TCustomPanel::SetBevelOuter(TBevelCut value)
{
    if (Private::Change(m_bevelOuter, value))
        Changed_();
}

void TCustomPanel::SetBevelWidth(int value)
{
    // The width never falls below 1; a bevel is switched off with bvNone instead.
    if (value < 1)
        value = 1;
    if (Private::Change(m_bevelWidth, value))
        Changed_();
}

void TCustomPanel::SetBorderStyle(TBorderStyle value)
{
    // The border is a window style that CreateParams supplies when the window is made, hence a new
    // window and not just a repaint.
    if (Private::Change(m_borderStyle, value))
        RecreateWnd();
}

void TCustomPanel::CreateParams(TCreateParams& params)
{
    TCustomControl::CreateParams(params);
    // Added to what the inherited call filled in, which therefore has to run first.
    if (m_borderStyle == bsSingle)
        params.ExStyle |= platform::WS_EX_CLIENTEDGE;
}

void TCustomPanel::AdjustClientRect(TRect& rect)
{
    TCustomControl::AdjustClientRect(rect); // BorderWidth
    // Must agree with the frames drawn in Paint, or aligned children would cover the bevels. Both
    // bevels at a width of 2 take 4 pixels from each side, on top of the border width.
    int bevels = 0;
    if (m_bevelOuter != bvNone)
        bevels += m_bevelWidth;
    if (m_bevelInner != bvNone)
        bevels += m_bevelWidth;
    rect.left += bevels;
    rect.top += bevels;
    rect.right -= bevels;
    rect.bottom -= bevels;
}

void TCustomPanel::Paint()
{
    TCanvas* canvas = Canvas();
    // Each Frame3D call below shrinks `r`, so the order of the calls is the layout from outside
    // in: outer bevel, border, inner bevel, fill. A 185 by 41 client area with one raised bevel of
    // width 1 leaves 1, 1, 184, 40 for fill and caption.
    TRect r = ClientRect();
    auto bevel = [&](TBevelCut cut) {
        if (cut == bvNone)
            return;
        const bool lowered = cut == bvLowered;
        // A lowered bevel is the raised one with its two colours swapped, dark at the top left.
        Frame3D(canvas, r, lowered ? clBtnShadow : clBtnHighlight, lowered ? clBtnHighlight : clBtnShadow,
                m_bevelWidth);
    };
    bevel(m_bevelOuter);
    // A ring in the panel's own colour; it also moves the inner bevel inwards by the border width.
    Frame3D(canvas, r, Color(), Color(), BorderWidth());
    bevel(m_bevelInner);
    canvas->Brush()->SetColor(Color());
    canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
    canvas->FillRect(r);
    const AnsiString caption = Caption();
    if (caption.IsEmpty())
        return;
    const WideString text(caption);
    const platform::HDC dc = canvas->Handle();
    // The previous font is kept and selected again at the end, so that the DC does not go on
    // holding the panel's font.
    const platform::HGDIOBJ oldFont = platform::SelectObject(dc, Font()->Handle());
    platform::SetTextColor(dc, platform::COLORREF(ColorToRGB(Font()->Color())));
    platform::SetBkMode(dc, platform::TRANSPARENT);
    platform::RECT tr{r.left, r.top, r.right, r.bottom};
    const UINT align = m_alignment == taLeftJustify    ? platform::DT_LEFT
                       : m_alignment == taRightJustify ? platform::DT_RIGHT
                                                       : platform::DT_CENTER;
    // DT_VCENTER works only together with DT_SINGLELINE, so a caption is not broken into lines.
    // Without DT_NOPREFIX an & underlines the character after it.
    platform::DrawTextExW(dc, text.c_str(), text.Length(), &tr,
                          platform::DT_SINGLELINE | platform::DT_VCENTER | platform::DT_EXPANDTABS | align,
                          nullptr);
    platform::SelectObject(dc, oldFont);
}

} // namespace Vcl
