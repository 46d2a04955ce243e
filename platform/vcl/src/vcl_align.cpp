// Alignment and anchors of a windowed control's children.
#include "platform/vcl/vcl_controls.h"

#include <vector>

namespace Vcl {

namespace {

// Whether `a` goes before `b` among the children of the same alignment.
bool InsertBefore(TControl* a, TControl* b, TAlign align)
{
    switch (align) {
    case alTop:
        return a->Top() < b->Top();
    case alBottom:
        return a->Top() + a->Height() >= b->Top() + b->Height();
    case alLeft:
        return a->Left() < b->Left();
    case alRight:
        return a->Left() + a->Width() >= b->Left() + b->Width();
    default:
        return false;
    }
}

} // namespace

void TWinControl::EnableAlign()
{
    if (m_alignLevel > 0)
        --m_alignLevel;
    if (m_alignLevel == 0 && m_controlState.Contains(csAlignmentNeeded))
        Realign();
}

void TWinControl::AlignControl(TControl* control)
{
    if (ComponentState().Contains(csDestroying))
        return;
    // Inside DisableAlign, and while a form file is read, the alignment waits for
    // EnableAlign or Loaded.
    if (m_alignLevel != 0 || ComponentState().Contains(csLoading)) {
        m_controlState.Include(csAlignmentNeeded);
        return;
    }
    DisableAlign();
    try {
        m_controlState.Exclude(csAlignmentNeeded);
        TRect rect = ClientRect();
        AlignControls(control, rect);
        // A request made while the children were placed (the scroll bars that came
        // or went changed the client area under them) is run once more now. Only
        // once: bars that come and go in turn would otherwise align for ever.
        if (m_controlState.Contains(csAlignmentNeeded)) {
            m_controlState.Exclude(csAlignmentNeeded);
            rect = ClientRect();
            AlignControls(nullptr, rect);
        }
    } catch (...) {
        m_controlState.Exclude(csAlignmentNeeded);
        EnableAlign();
        throw;
    }
    m_controlState.Exclude(csAlignmentNeeded);
    EnableAlign();
    if (AutoSize())
        AdjustSize();
}

void TWinControl::AdjustClientRect(TRect& rect)
{
    rect.left += m_borderWidth;
    rect.top += m_borderWidth;
    rect.right -= m_borderWidth;
    rect.bottom -= m_borderWidth;
}

void TWinControl::CustomAlignPosition(TControl*, int&, int&, int&, int&, TRect&) {}

void TWinControl::AlignControls(TControl* control, TRect& rect)
{
    AdjustClientRect(rect);
    const bool designing = ComponentState().Contains(csDesigning);
    const auto shown = [&](TControl* c) {
        return c->Visible() || (designing && !c->ControlStyle().Contains(csNoDesignVisible));
    };

    // SetBounds from here marks the control as placed by its parent: its anchors'
    // rules stay as they were, and it asks for no alignment of its own.
    const auto place = [](TControl* c, int left, int top, int width, int height) {
        c->m_anchorMove = true;
        try {
            c->SetBounds(left, top, width, height);
        } catch (...) {
            c->m_anchorMove = false;
            throw;
        }
        c->m_anchorMove = false;
    };
    const auto position = [&](TControl* c, TAlign align) {
        if (align == alNone || c->m_anchors != AnchorAlign(align)) {
            if (c->m_originalParentSize.x != 0 && c->m_originalParentSize.y != 0) {
                int left = c->m_left, top = c->m_top, width = c->m_width, height = c->m_height;
                const TRect client = ClientRect();
                const TPoint parentSize = Point(client.right, client.bottom);
                const TPoint original = c->m_originalParentSize;
                const TPoint rules = c->m_anchorRules;
                if (c->m_anchors.Contains(akRight)) {
                    if (c->m_anchors.Contains(akLeft))
                        width = parentSize.x - (original.x - rules.x);
                    else
                        left = parentSize.x - (original.x - rules.x);
                } else if (!c->m_anchors.Contains(akLeft)) {
                    left = platform::MulDiv(rules.x, parentSize.x, original.x) - width / 2;
                }
                if (c->m_anchors.Contains(akBottom)) {
                    if (c->m_anchors.Contains(akTop))
                        height = parentSize.y - (original.y - rules.y);
                    else
                        top = parentSize.y - (original.y - rules.y);
                } else if (!c->m_anchors.Contains(akTop)) {
                    top = platform::MulDiv(rules.y, parentSize.y, original.y) - height / 2;
                }
                place(c, left, top, width, height);
            }
            if (align == alNone)
                return;
        }
        int width = rect.right - rect.left;
        if (width < 0 || align == alLeft || align == alRight || align == alCustom)
            width = c->m_width;
        int height = rect.bottom - rect.top;
        if (height < 0 || align == alTop || align == alBottom || align == alCustom)
            height = c->m_height;
        int left = rect.left, top = rect.top;
        switch (align) {
        case alTop:
            rect.top += height;
            break;
        case alBottom:
            rect.bottom -= height;
            top = rect.bottom;
            break;
        case alLeft:
            rect.left += width;
            break;
        case alRight:
            rect.right -= width;
            left = rect.right;
            break;
        case alCustom:
            left = c->m_left;
            top = c->m_top;
            CustomAlignPosition(c, left, top, width, height, rect);
            break;
        default:
            break;
        }
        place(c, left, top, width, height);
        // A control that did not take the size asked for leaves the rest of the area
        // as its own size does.
        if (c->m_width != width || c->m_height != height) {
            switch (align) {
            case alTop:
                rect.top -= height - c->m_height;
                break;
            case alBottom:
                rect.bottom += height - c->m_height;
                break;
            case alLeft:
                rect.left -= width - c->m_width;
                break;
            case alRight:
                rect.right += width - c->m_width;
                break;
            case alClient:
                rect.right += c->m_width - width;
                rect.bottom += c->m_height - height;
                break;
            default:
                break;
            }
        }
    };

    // One pass sorts the children into their alignments, each list in the order
    // InsertBefore gives (the control that changed first); children that come in that
    // order already, as they mostly do, go to the end without a scan.
    constexpr int kAligns = int(alCustom) + 1;
    std::vector<TControl*> lists[kAligns];
    const auto key = [](TControl* c, TAlign align) {
        switch (align) {
        case alTop:
            return c->m_top;
        case alBottom:
            return c->m_top + c->m_height;
        case alLeft:
            return c->m_left;
        case alRight:
            return c->m_left + c->m_width;
        default:
            return 0;
        }
    };
    int extreme[kAligns] = {};
    const auto add = [&](TControl* c) {
        const TAlign align = c->m_align;
        std::vector<TControl*>& list = lists[int(align)];
        const int k = key(c, align);
        // alTop and alLeft go before the first of a greater key, alBottom and alRight
        // before the first of a key not greater; past the extreme, before none.
        const bool ascending = align == alTop || align == alLeft;
        const bool last = list.empty() ||
                          (align != alTop && align != alBottom && align != alLeft && align != alRight) ||
                          (ascending ? k >= extreme[int(align)] : k < extreme[int(align)]);
        if (list.empty())
            list.reserve(std::size_t(ControlCount()));
        if (last) {
            list.push_back(c);
        } else {
            std::size_t j = 0;
            while (j < list.size() && !InsertBefore(c, list[j], align))
                ++j;
            list.insert(list.begin() + std::ptrdiff_t(j), c);
        }
        if (list.size() == 1 || (ascending ? k > extreme[int(align)] : k < extreme[int(align)]))
            extreme[int(align)] = k;
    };
    if (control && control->m_parent == this && shown(control))
        add(control);
    for (auto* group : {&m_controls, &m_winControls})
        for (TControl* c : *group)
            if (c != control && shown(c))
                add(c);
    for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient, alCustom, alNone})
        for (TControl* c : lists[int(align)])
            position(c, align);
}

// ---- scaling -------------------------------------------------------------------------------

void TControl::ScaleBy(int m, int d)
{
    ChangeScale(m, d);
}

void TControl::ChangeScale(int m, int d)
{
    if (m == d)
        return;
    const int left = platform::MulDiv(m_left, m, d);
    const int top = platform::MulDiv(m_top, m, d);
    const int width = platform::MulDiv(m_left + m_width, m, d) - left;
    const int height = platform::MulDiv(m_top + m_height, m, d) - top;
    SetBounds(left, top, width, height);
    if (!m_parentFont)
        m_font.SetHeight(platform::MulDiv(m_font.Height(), m, d));
}

void TWinControl::ScaleControls(int m, int d)
{
    for (int i = 0; i < ControlCount(); ++i)
        Controls(i)->ChangeScale(m, d);
}

void TWinControl::ChangeScale(int m, int d)
{
    if (m == d)
        return;
    DisableAlign();
    try {
        ScaleControls(m, d);
        TControl::ChangeScale(m, d);
    } catch (...) {
        EnableAlign();
        throw;
    }
    EnableAlign();
}

} // namespace Vcl
