// The bevel: lines and frames in the shadow and highlight colours.
#include "platform/vcl/vcl_extctrls.h"
#include "vcl_change.h"

#include <array>

namespace Vcl {

namespace {
// Publishes a lightweight control's shape and style as properties and paints it from those two
// values. The setters store a value and invalidate the control when it differs, and Paint later
// turns the style into a pair of colours and the shape into outlines or one-pixel strips. Nothing
// drawn is kept between paints.
constexpr const char* kBevelShapeIdentifiers[] = {"bsBox",      "bsFrame",     "bsTopLine", "bsBottomLine",
                                                  "bsLeftLine", "bsRightLine", "bsSpacer"};
constexpr const char* kBevelStyleIdentifiers[] = {"bsLowered", "bsRaised"};
} // namespace

const TTypeInfo kTBevelShapeTypeInfo = EnumType("TBevelShape", kBevelShapeIdentifiers);
const TTypeInfo kTBevelStyleTypeInfo = EnumType("TBevelStyle", kBevelStyleIdentifiers);

namespace BevelProps {
using T = TBevel;
inline constexpr TPropInfo kProperties[] = {
    ControlProps::Align,
    ControlProps::Anchors,
    ControlProps::Constraints,
    ControlProps::ParentShowHint,
    {"Shape", &kTBevelShapeTypeInfo, Read<&T::Shape>, Write<&T::SetShape>, Default(bsBox)},
    ControlProps::ShowHint,
    {"Style", &kTBevelStyleTypeInfo, Read<&T::Style>, Write<&T::SetStyle>, Default(bsLowered)},
    ControlProps::Visible,
};
} // namespace BevelProps

TClass TBevel::ClassInfo()
{
    // The record is a constant with static storage, so repeated calls return the same address.
    static constexpr TClassInfo kClass = {
        "TBevel", &TGraphicControl::ClassInfo, &ComponentFactory<TBevel>, nullptr,
        {},       BevelProps::kProperties};
    return &kClass;
}

TClass TBevel::ClassType() const
{
    return ClassInfo();
}

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner)
{
    m_controlStyle.Include(csReplicatable);
    // Gives a new bevel a size of 50 by 50 and leaves its position as the base class set it.
    SetBounds(Left(), Top(), 50, 50);
}

TBevel::~TBevel() = default;

void TBevel::SetShape(TBevelShape value)
{
    if (Private::Change(m_shape, value))
        Invalidate();
}

void TBevel::SetStyle(TBevelStyle value)
{
    if (Private::Change(m_style, value))
        Invalidate();
}

void TBevel::Paint()
{
    TCanvas* canvas = Canvas();
    // The style only swaps the two colours; the geometry below is the same for both. Lowered puts
    // the shadow at the top and left, raised puts the highlight there.
    const TColor first = m_style == bsLowered ? clBtnShadow : clBtnHighlight;
    const TColor second = m_style == bsLowered ? clBtnHighlight : clBtnShadow;
    const int w = Width(), h = Height();
    canvas->Pen()->SetWidth(1);
    auto line = [&](TColor colour, TPoint a, TPoint b, TPoint c) {
        canvas->Pen()->SetColor(colour);
        const std::array<TPoint, 3> points{a, b, c};
        canvas->Polyline(points);
    };
    // The two paths of a box: bottom-left, top-left, top-right; top-right,
    // bottom-right, bottom-left.
    auto box = [&](TColor upper, TColor lower, int l, int t, int r, int b) {
        // Each path starts on the end point of the other, so the last pixel that a GDI polyline
        // leaves out is drawn as the start of the other path.
        line(upper, {l, b}, {l, t}, {r, t});
        line(lower, {r, t}, {r, b}, {l, b});
    };
    auto rows = [&](int y0, int x0, int x1, int y1) {
        // Two one-pixel lines, the first colour then the second, along the length.
        canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
        canvas->Brush()->SetColor(first);
        canvas->FillRect(TRect{x0, y0, x1, y1});
    };
    switch (m_shape) {
    case bsBox:
        // Polyline points name pixels, so the far corner is w - 1, h - 1. The filled strips below
        // use w and h because a rectangle's right and bottom are exclusive.
        box(first, second, 0, 0, w - 1, h - 1);
        break;
    case bsFrame:
        // Two outlines one pixel apart make a groove or ridge. The order matters where they cross:
        // at 50 by 50 both pass through (48, 1) and (1, 48), and the box drawn last wins there.
        box(second, second, 1, 1, w - 1, h - 1);
        box(first, first, 0, 0, w - 2, h - 2);
        break;
    case bsTopLine:
    case bsBottomLine: {
        // Two rows are needed, so the bottom line starts at h - 2: a height of 50 gives rows 48
        // and 49.
        const int y = m_shape == bsTopLine ? 0 : h - 2;
        rows(y, 0, w, y + 1);
        canvas->Brush()->SetColor(second);
        canvas->FillRect(TRect{0, y + 1, w, y + 2});
        break;
    }
    case bsLeftLine:
    case bsRightLine: {
        const int x = m_shape == bsLeftLine ? 0 : w - 2;
        rows(0, x, x + 1, h);
        canvas->Brush()->SetColor(second);
        canvas->FillRect(TRect{x + 1, 0, x + 2, h});
        break;
    }
    case bsSpacer:
        break;
    }
}

} // namespace Vcl
