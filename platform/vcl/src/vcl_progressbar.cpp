// TProgressBar.
#include "platform/vcl/vcl_progressbar.h"

#include "platform/vcl/vcl_exceptions.h"
#include "vcl_resources.h"

#include <platform/resources.h>
#include <platform/winuser.h>

#include <algorithm>

namespace Vcl {

namespace Private {
namespace {

// The first text is German, the second English. The escape for the sharp s keeps the literal
// independent of the source file's encoding.
constexpr platform::ResourceString kStrings[] = {
    {IDS_PROGRESSBAR_RANGE, u"TProgressBar-Eigenschaft au\u00DFerhalb des Bereichs",
     u"TProgressBar property out of range"},
};
// An object at namespace scope, so that the texts are handed over during static initialisation.
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

} // namespace
} // namespace Private

namespace {
constexpr const char* kOrientationIdentifiers[] = {"pbHorizontal", "pbVertical"};
} // namespace

const TTypeInfo kTProgressBarOrientationTypeInfo =
    EnumType("TProgressBarOrientation", kOrientationIdentifiers);

TClass TProgressBar::ClassInfo()
{
    namespace P = ControlProps;
    using S = TProgressBar;
    static constexpr TPropInfo kProperties[] = {
        P::Align,
        P::Anchors,
        P::BorderWidth,
        P::Constraints,
        P::DragCursor,
        P::DragKind,
        P::DragMode,
        P::Enabled,
        {"Max", &kIntegerTypeInfo, Read<&S::Max>, Write<&S::SetMax>, Vcl::Default(100)},
        {"Min", &kIntegerTypeInfo, Read<&S::Min>, Write<&S::SetMin>, Vcl::Default(0)},
        {"Orientation", &kTProgressBarOrientationTypeInfo, Read<&S::Orientation>, Write<&S::SetOrientation>,
         Vcl::Default(pbHorizontal)},
        P::ParentShowHint,
        P::PopupMenu,
        {"Position", &kIntegerTypeInfo, Read<&S::Position>, Write<&S::SetPosition>, Vcl::Default(0)},
        P::ShowHint,
        {"Smooth", &kBooleanTypeInfo, Read<&S::Smooth>, Write<&S::SetSmooth>, Vcl::Default(false)},
        {"Step", &kIntegerTypeInfo, Read<&S::Step>, Write<&S::SetStep>, Vcl::Default(10)},
        P::TabOrder,
        P::TabStop,
        P::Visible,
        P::OnContextPopup,
        P::OnDragDrop,
        P::OnDragOver,
        P::OnEndDock,
        P::OnEndDrag,
        P::OnEnter,
        P::OnExit,
        P::OnMouseDown,
        P::OnMouseMove,
        P::OnMouseUp,
        P::OnStartDock,
        P::OnStartDrag,
    };
    static constexpr TClassInfo kClass = {
        "TProgressBar", &TCustomControl::ClassInfo, &ComponentFactory<TProgressBar>, nullptr, {},
        kProperties};
    return &kClass;
}

TClass TProgressBar::ClassType() const
{
    return ClassInfo();
}

TProgressBar::TProgressBar(TComponent* owner) : TCustomControl(owner)
{
    // csOpaque fits because Paint covers the whole client area itself, edge and background
    // included.
    SetControlStyle({csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque});
    SetBounds(Left(), Top(), 150, 16);
}

void TProgressBar::SetMin(int value)
{
    // The ends may meet but not cross, so the order of the calls matters: to go from 0..100 to
    // 200..300, Max has to be set first, since a Min of 200 is refused while Max is 100.
    if (value > m_max)
        Private::ErrRes<EInvalidOperation>(Private::IDS_PROGRESSBAR_RANGE);
    SetRange_(value, m_max);
}

void TProgressBar::SetMax(int value)
{
    if (value < m_min)
        Private::ErrRes<EInvalidOperation>(Private::IDS_PROGRESSBAR_RANGE);
    SetRange_(m_min, value);
}

void TProgressBar::SetRange_(int min, int max)
{
    if (min == m_min && max == m_max)
        return;
    m_min = min;
    m_max = max;
    // Keeps the position inside the range: 80 becomes 50 when Max drops to 50. The clamp needs min
    // <= max, which both callers have checked.
    m_position = std::clamp(m_position, m_min, m_max);
    Invalidate();
}

void TProgressBar::SetPosition(int value)
{
    // Unlike Min and Max, a position out of range raises no error; it ends at the nearer limit.
    value = std::clamp(value, m_min, m_max);
    if (value == m_position)
        return;
    m_position = value;
    Invalidate();
}

void TProgressBar::SetSmooth(bool value)
{
    if (value == m_smooth)
        return;
    m_smooth = value;
    Invalidate();
}

void TProgressBar::SetOrientation(TProgressBarOrientation value)
{
    if (value == m_orientation)
        return;
    m_orientation = value;
    // Turning the bar swaps its sides, so 150 by 16 becomes 16 by 150. While loading this is left
    // out, as the bounds being read already belong to the stored orientation.
    if (!ComponentState().Contains(csLoading))
        SetBounds(Left(), Top(), Height(), Width());
    Invalidate();
}

void TProgressBar::StepIt()
{
    const int range = m_max - m_min;
    // An empty range has no room to step and would make the remainder below divide by zero.
    if (range <= 0) {
        SetPosition(m_min);
        return;
    }
    // In 64 bits: Position + Step must not overflow near the int's ends.
    long long next = static_cast<long long>(m_position) + m_step;
    // Past the end it starts over with the excess: in 0..100, 95 and a step of 10 make 105, which
    // becomes 5. Exactly 100 is not past the end, so the full bar shows before the next step leads
    // to 10.
    if (next > m_max)
        next = m_min + (next - m_min) % range;
    // A negative step does not wrap; it stops at Min.
    SetPosition(static_cast<int>(std::max<long long>(next, m_min)));
}

void TProgressBar::StepBy(int delta)
{
    // Stops at both ends, where StepIt starts over: 95 and 10 give 100 here. The sum is made in 64
    // bits so that it cannot overflow before it is clamped.
    const long long next = static_cast<long long>(m_position) + delta;
    SetPosition(static_cast<int>(std::clamp<long long>(next, m_min, m_max)));
}

void TProgressBar::Paint()
{
    TCanvas& canvas = *Canvas();
    TRect r = ClientRect();
    // BF_ADJUST shrinks `r` to the area inside the one-pixel edge, and everything below measures
    // from that: 150 by 16 leaves 148 by 14.
    platform::DrawEdge(canvas.Handle(), &r, platform::BDR_SUNKENOUTER,
                       platform::BF_RECT | platform::BF_ADJUST);
    canvas.Brush()->SetColor(clBtnFace);
    canvas.FillRect(r);
    const long long range = static_cast<long long>(m_max) - m_min;
    // With Min equal to Max only the empty trough is drawn; going on would divide by zero.
    if (range <= 0)
        return;
    const bool vertical = m_orientation == pbVertical;
    const int inner = vertical ? r.bottom - r.top : r.right - r.left;
    const int across = vertical ? r.right - r.left : r.bottom - r.top;
    // The product is made in 64 bits, as pixels times position can exceed an int. At 50 in 0..100,
    // 148 pixels give 74.
    const int filled = static_cast<int>(inner * (static_cast<long long>(m_position) - m_min) / range);
    if (filled <= 0)
        return;
    // The part along the bar from `from` to `to` (in pixels from the start).
    auto part = [&](int from, int to) {
        // A vertical bar grows from the bottom up, so its distances are taken off r.bottom.
        return vertical ? TRect{r.left, r.bottom - to, r.right, r.bottom - from}
                        : TRect{r.left + from, r.top, r.left + to, r.bottom};
    };
    canvas.Brush()->SetColor(clHighlight);
    if (m_smooth) {
        canvas.FillRect(part(0, filled));
        return;
    }
    // Blocks are two thirds as long as the bar is thick, with gaps of 2 pixels, and at least 1
    // pixel so that a very thin bar still shows some. A thickness of 14 gives 14 * 2 / 3 = 9.
    const int block = std::max(1, across * 2 / 3);
    // Only blocks that fit completely are drawn. With 74 pixels filled, blocks of 9 start at 0,
    // 11, 22, 33, 44 and 55; one at 66 would end at 75 and is left out.
    for (int at = 0; at + block <= filled; at += block + 2)
        canvas.FillRect(part(at, at + block));
}

} // namespace Vcl
