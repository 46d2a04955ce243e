// The splitter: the rule that finds the control it resizes.
#include "platform/vcl/vcl_extctrls.h"

namespace Vcl {

TControl* SplitterDependentControl(const TControl* splitter, bool farEdgesInside)
{
    TPoint probe = Point(splitter->Left(), splitter->Top());
    switch (splitter->Align()) {
    case alLeft:
        probe.x -= 1;
        break;
    case alRight:
        probe.x += splitter->Width();
        break;
    case alTop:
        probe.y -= 1;
        break;
    case alBottom:
        probe.y += splitter->Height();
        break;
    default:
        return nullptr;
    }
    TWinControl* parent = splitter->Parent();
    if (!parent)
        return nullptr;
    const int far = farEdgesInside ? 1 : 0;
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* sibling = parent->Controls(i);
        if (sibling == splitter || !sibling->Visible() || !sibling->Enabled())
            continue;
        TRect r = sibling->BoundsRect();
        const bool towardsStart = sibling->Align() == alTop || sibling->Align() == alLeft;
        if (r.right == r.left) {
            if (towardsStart)
                --r.left;
            else
                ++r.right;
        }
        if (r.bottom == r.top) {
            if (towardsStart)
                --r.top;
            else
                ++r.bottom;
        }
        if (probe.x >= r.left && probe.x < r.right + far && probe.y >= r.top && probe.y < r.bottom + far)
            return sibling;
    }
    return nullptr;
}

} // namespace Vcl
