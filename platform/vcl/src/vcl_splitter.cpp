// The splitter: the rule that finds the control it resizes, and the drag that
// resizes it.
#include "platform/vcl/vcl_extctrls.h"
#include "platform/vcl/vcl_forms.h"
#include "platform/vcl/vcl_messages.h"

#include <platform/gdi.h>
#include <platform/keyboard.h>
#include <platform/winuser.h>

#include <algorithm>

namespace Vcl {

namespace {
constexpr const char* kResizeStyleIdentifiers[] = {"rsNone", "rsLine", "rsUpdate", "rsPattern"};
} // namespace

const TTypeInfo kTResizeStyleTypeInfo = EnumType("TResizeStyle", kResizeStyleIdentifiers);
const TTypeInfo kTCanResizeSplitEventTypeInfo = MethodType<TCanResizeSplitEvent>("TCanResizeEvent");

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

TClass TSplitter::ClassInfo()
{
    using T = TSplitter;
    static constexpr TPropInfo kProperties[] = {
        {"Align", &kTAlignTypeInfo, Read<&T::Align>, Write<&T::SetAlign>, Default(alLeft)},
        {"AutoSnap", &kBooleanTypeInfo, Read<&T::AutoSnap>, Write<&T::SetAutoSnap>, Default(true)},
        {"Beveled", &kBooleanTypeInfo, Read<&T::Beveled>, Write<&T::SetBeveled>, Default(false)},
        ControlProps::Color,
        ControlProps::Constraints,
        {"MinSize", &kIntegerTypeInfo, Read<&T::MinSize>, Write<&T::SetMinSize>, Default(30)},
        ControlProps::ParentColor,
        {"ResizeStyle", &kTResizeStyleTypeInfo, Read<&T::ResizeStyle>, Write<&T::SetResizeStyle>,
         Default(rsPattern)},
        ControlProps::Visible,
        {"OnCanResize", &kTCanResizeSplitEventTypeInfo, Read<&T::OnCanResize>, Write<&T::OnCanResize>},
        {"OnMoved", &kTNotifyEventTypeInfo, Read<&T::OnMoved>, Write<&T::OnMoved>},
        {"OnMoving", &kTCanResizeSplitEventTypeInfo, Read<&T::OnMoving>, Write<&T::OnMoving>},
        {"OnPaint", &kTNotifyEventTypeInfo, Read<&T::OnPaint>, Write<&T::OnPaint>},
    };
    static constexpr TClassInfo kClass = {
        "TSplitter", &TGraphicControl::ClassInfo, &ComponentFactory<T>, nullptr, {}, kProperties};
    return &kClass;
}

TClass TSplitter::ClassType() const
{
    return ClassInfo();
}

TSplitter::TSplitter(TComponent* owner) : TGraphicControl(owner)
{
    TControl::SetAlign(alLeft);
    SetBounds(Left(), Top(), 3, Height());
    SetCursor(crHSplit);
}

TSplitter::~TSplitter() = default;

void TSplitter::Destroy()
{
    StopSizing_();
    TGraphicControl::Destroy();
}

void TSplitter::SetAlign(TAlign value)
{
    TControl::SetAlign(value);
    if (Cursor() == crHSplit || Cursor() == crVSplit)
        SetCursor(value == alTop || value == alBottom ? crVSplit : crHSplit);
}

void TSplitter::SetBeveled(bool value)
{
    if (m_beveled != value) {
        m_beveled = value;
        Invalidate();
    }
}

bool TSplitter::Horizontal_() const
{
    return Align() == alLeft || Align() == alRight;
}

void TSplitter::Paint()
{
    TCanvas* canvas = Canvas();
    const TRect r = ClientRect();
    canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(r);
    if (m_beveled) {
        // A lowered line along the length: the shadow, then the highlight beside it.
        const bool vertical = Horizontal_();
        const int at = ((vertical ? r.right : r.bottom) - 2) / 2;
        canvas->Brush()->SetColor(clBtnShadow);
        canvas->FillRect(vertical ? TRect{at, 0, at + 1, r.bottom} : TRect{0, at, r.right, at + 1});
        canvas->Brush()->SetColor(clBtnHighlight);
        canvas->FillRect(vertical ? TRect{at + 1, 0, at + 2, r.bottom} : TRect{0, at + 1, r.right, at + 2});
    }
    if (OnPaint)
        OnPaint(this);
}

void TSplitter::CalcSplitSize_(int x, int y, int& newSize, int& split) const
{
    split = Horizontal_() ? x - m_downPos.x : y - m_downPos.y;
    int size = 0;
    switch (Align()) {
    case alLeft:
        size = m_control->Width() + split;
        break;
    case alRight:
        size = m_control->Width() - split;
        break;
    case alTop:
        size = m_control->Height() + split;
        break;
    default:
        size = m_control->Height() - split;
        break;
    }
    newSize = std::clamp(size, std::min(m_minSize, m_maxSize), m_maxSize);
    // The bar stops where the size stops.
    if (size != newSize)
        split += (Align() == alRight || Align() == alBottom) ? size - newSize : newSize - size;
    // Below the minimum a snapping splitter closes the control.
    if (size < m_minSize && m_autoSnap)
        newSize = 0;
}

bool TSplitter::DoCanResize(int& newSize)
{
    bool accept = true;
    if (OnMoving)
        OnMoving(this, newSize, accept);
    if (accept && OnCanResize)
        OnCanResize(this, newSize, accept);
    return accept;
}

void TSplitter::DrawBar_()
{
    m_barVisible = !m_barVisible;
    int x = Left(), y = Top();
    (Horizontal_() ? x : y) += m_split;
    platform::PatBlt(m_barDC, x, y, Width(), Height(), platform::PATINVERT);
}

void TSplitter::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button != mbLeft || m_control)
        return;
    TWinControl* parent = Parent();
    m_control = parent ? SplitterDependentControl(this) : nullptr;
    if (!m_control)
        return;
    m_downPos = Point(x, y);
    // Room for the control: the parent's less the minimum left for the rest, less
    // every side-aligned control on the same axis (this one too), plus the control's
    // own. Never below zero, so that a crowded parent closes the control rather than
    // giving it a negative size.
    const bool horizontal = Horizontal_();
    m_maxSize = (horizontal ? parent->ClientWidth() : parent->ClientHeight()) - m_minSize;
    for (int i = 0; i < parent->ControlCount(); ++i) {
        TControl* c = parent->Controls(i);
        if (!c->Visible())
            continue;
        if (horizontal && (c->Align() == alLeft || c->Align() == alRight))
            m_maxSize -= c->Width();
        else if (!horizontal && (c->Align() == alTop || c->Align() == alBottom))
            m_maxSize -= c->Height();
    }
    m_maxSize = std::max(0, m_maxSize + (horizontal ? m_control->Width() : m_control->Height()));
    CalcSplitSize_(x, y, m_newSize, m_split);

    // Escape reaches the focused control (the top parent when none is): its OnKeyDown is
    // borrowed for the drag. A cancel of the mouse (WM_CANCELMODE) reaches the parent's window.
    TCustomForm* form = GetParentForm(this);
    m_keyControl = form && form->ActiveControl() ? form->ActiveControl() : parent;
    while (m_keyControl == parent && m_keyControl->Parent())
        m_keyControl = parent = m_keyControl->Parent();
    parent = Parent();
    m_oldKeyDown = m_keyControl->OnKeyDown;
    m_keyControl->OnKeyDown = TKeyEvent(this, &TSplitter::FocusKeyDown_);
    m_hookedParent = parent;
    m_oldParentProc = parent->WindowProc();
    parent->SetWindowProc(TWndMethod(this, &TSplitter::ParentWindowProc_));

    if (m_resizeStyle == rsLine || m_resizeStyle == rsPattern) {
        m_barWindow = parent->Handle();
        m_barDC = platform::GetDCEx(m_barWindow, nullptr, platform::DCX_CACHE | platform::DCX_CLIPSIBLINGS);
        if (m_resizeStyle == rsPattern) {
            // Alternating pixels; inverting with them twice restores the parent.
            static constexpr std::uint16_t kRows[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
            platform::HBITMAP pattern = platform::CreateBitmap(8, 8, 1, 1, kRows);
            m_barBrush = platform::CreatePatternBrush(pattern);
            platform::DeleteObject(pattern);
        } else {
            m_barBrush = platform::CreateSolidBrush(0xFFFFFF);
        }
        m_prevBrush = platform::SelectObject(m_barDC, m_barBrush);
        DrawBar_();
    }
}

void TSplitter::MouseMove(TShiftState shift, int x, int y)
{
    TGraphicControl::MouseMove(shift, x, y);
    if (!m_control)
        return;
    int newSize = 0, split = 0;
    CalcSplitSize_(x, y, newSize, split);
    if (!DoCanResize(newSize))
        return;
    if (m_barVisible)
        DrawBar_();
    m_newSize = newSize;
    m_split = split;
    if (m_resizeStyle == rsUpdate)
        UpdateControlSize_();
    else if (m_resizeStyle == rsLine || m_resizeStyle == rsPattern)
        DrawBar_();
}

void TSplitter::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TGraphicControl::MouseUp(button, shift, x, y);
    if (!m_control)
        return;
    if (m_barVisible)
        DrawBar_();
    UpdateControlSize_();
    StopSizing_();
}

void TSplitter::UpdateControlSize_()
{
    if (m_newSize == m_oldSize)
        return;
    TWinControl* parent = Parent();
    switch (Align()) {
    case alLeft:
        m_control->SetWidth(m_newSize);
        break;
    case alTop:
        m_control->SetHeight(m_newSize);
        break;
    case alRight:
        // Grows to the left: the left edge moves, the right one stays.
        parent->DisableAlign();
        m_control->SetBounds(m_control->Left() + m_control->Width() - m_newSize, m_control->Top(), m_newSize,
                             m_control->Height());
        parent->EnableAlign();
        break;
    default:
        parent->DisableAlign();
        m_control->SetBounds(m_control->Left(), m_control->Top() + m_control->Height() - m_newSize,
                             m_control->Width(), m_newSize);
        parent->EnableAlign();
        break;
    }
    Update();
    m_oldSize = m_newSize;
    if (OnMoved)
        OnMoved(this);
}

void TSplitter::StopSizing_()
{
    if (!m_control)
        return;
    if (m_barVisible)
        DrawBar_();
    m_control = nullptr;
    if (m_barDC) {
        platform::SelectObject(m_barDC, m_prevBrush);
        platform::ReleaseDC(m_barWindow, m_barDC);
        platform::DeleteObject(m_barBrush);
        m_barDC = nullptr;
        m_barBrush = nullptr;
    }
    if (m_keyControl) {
        m_keyControl->OnKeyDown = m_oldKeyDown;
        m_keyControl = nullptr;
    }
    // A parent that let the splitter go (its own end) no longer holds the hook.
    if (m_hookedParent && Parent() == m_hookedParent)
        m_hookedParent->SetWindowProc(m_oldParentProc);
    m_hookedParent = nullptr;
    if (MouseCapture())
        SetMouseCapture(false);
}

void TSplitter::FocusKeyDown_(TObject* sender, std::uint16_t& key, TShiftState shift)
{
    if (key == platform::VK_ESCAPE) {
        StopSizing_();
        return;
    }
    if (m_oldKeyDown)
        m_oldKeyDown(sender, key, shift);
}

void TSplitter::ParentWindowProc_(TMessage& message)
{
    TWndMethod old = m_oldParentProc;
    // Only the cancel: the capture itself ends at every release, before MouseUp.
    if (message.Msg == platform::WM_CANCELMODE)
        StopSizing_();
    old(message);
}

} // namespace Vcl
