/*
 * Connects a native tree view to the control behind m_pImpl: selection, expansion, collapse,
 * double click and deletion run the inherited handling and are passed on. MouseDown records a
 * press and MouseMove turns it into a drag; DragOver then decides on acceptance and scrolling, and
 * DragDrop carries out the move. Both read the dragged node as the selected node of the source
 * tree, so the drag has to select first. While m_pImpl is null, the handlers that need it keep to
 * the native behaviour. PostPaint_ draws the captions as UTF-16 text once the native painting of a
 * row is done.
 */
#include "orvbasepkg_virtualtreeview_impl.h"

#include <Faulter_Errors.h>
#include <Paneler_Geometry.h>

#include <platform/gdi.h>
#include <platform/vcl/vcl_classinfo.h>
#include <platform/winuser.h>

#include <algorithm>

namespace orvBasePkg::VirtualTreeView_Impl {

namespace {

// DT_NOPREFIX keeps an ampersand in a caption as a plain character instead of an underline mark,
// and DT_WORD_ELLIPSIS shortens text that is wider than the rectangle.
constexpr unsigned kCaptionFormat =
    0x00040860; // DT_SINGLELINE | DT_EXPANDTABS | DT_NOPREFIX | DT_WORD_ELLIPSIS
// The distance has to be exceeded: after a press at (10, 10) the pointer at (18, 10) is 8 away and
// starts nothing, while (19, 10) starts the drag.
constexpr double kDragDistance = 8.0;
// Timer intervals in milliseconds, so the smaller value scrolls faster.
constexpr int kFastScroll = 150;
constexpr int kSlowScroll = 500;

} // namespace

TTreeView_::TTreeView_(Vcl::TComponent* owner) : Vcl::TTreeView(owner)
{
    m_nPressX = 0;
    m_nPressY = 0;
    SetDragMode(Vcl::dmManual);
    SetReadOnly(true);
    m_pScrollTimer = Vcl::Create<Vcl::TTimer>(this);
    m_pScrollTimer->SetEnabled(false);
    OnAdvancedCustomDrawItem = {this, &TTreeView_::PostPaint_};
}

Vcl::TClass TTreeView_::ClassInfo()
{
    static constexpr Vcl::TMessageEntry kMessages[] = {
        Vcl::MessageHandler<&TTreeView_::WMNCHitTest>(platform::WM_NCHITTEST),
        Vcl::MessageHandler<&TTreeView_::WMTakeFocus>(kTakeFocusMessage),
    };
    static constexpr Vcl::TClassInfo kClass = {
        "TTreeView_", &Vcl::TTreeView::ClassInfo, nullptr, nullptr, {}, {}, {}, {}, kMessages};
    return &kClass;
}

Vcl::TClass TTreeView_::ClassType() const
{
    return ClassInfo();
}

void TTreeView_::WMNCHitTest(Vcl::TMessage& message)
{
    // In a form designer the hit goes through to the window underneath, so that a click picks the
    // control and not its inner tree.
    if (m_pImpl && m_pImpl->m_pControl->ComponentState().Contains(Vcl::csDesigning)) {
        message.Result = platform::HTTRANSPARENT;
        return;
    }
    Inherited(ClassInfo(), message);
}

void TTreeView_::WMTakeFocus(Vcl::TMessage&)
{
    // Posted: the tree may have been hidden or disabled since, and a refused focus
    // would raise out of the message loop.
    if (CanFocus())
        SetFocus();
}

bool TTreeView_::IsScrollBarHidden_() const
{
    // Asking for the handle would create the window, so a tree without one answers false before
    // that.
    if (!HandleAllocated())
        return false;
    platform::SCROLLBARINFO info{};
    info.cbSize = sizeof(info);
    if (!platform::GetScrollBarInfo(const_cast<TTreeView_*>(this)->Handle(), platform::OBJID_HSCROLL,
                                    &info)) {
        Faulter::CheckSysError(platform::GetLastError());
        return false;
    }
    // Element 0 of rgstate describes the scroll bar as a whole; the later elements describe its
    // buttons and shaft.
    return (info.rgstate[0] & platform::STATE_SYSTEM_INVISIBLE) != 0;
}

// ---- notices of the native tree ------------------------------------------------------------

void TTreeView_::CreateWnd()
{
    Vcl::TTreeView::CreateWnd();
    // A press before the first change of selection compares with the new window's bar.
    m_bScrollBarHiddenAtSelection = IsScrollBarHidden_();
}

void TTreeView_::Change(Vcl::TTreeNode* node)
{
    Vcl::TTreeView::Change(node);
    // MouseMove compares the bar with this state, so it is taken after the inherited call, with
    // the selection already changed.
    m_bScrollBarHiddenAtSelection = IsScrollBarHidden_();
    // RefreshNodes raises m_nSuppressSelection while it rebuilds rows, which keeps the control
    // from being told of selections made along the way. A row without NodeData, such as a
    // placeholder, is not reported either.
    if (m_pImpl && m_nSuppressSelection == 0 && NodeData::Of(node))
        m_pImpl->m_pControl->DoSelectNode(NodeData::PtrOf(node));
}

void TTreeView_::Collapse(Vcl::TTreeNode* node)
{
    Vcl::TTreeView::Collapse(node);
    if (m_pImpl)
        m_pImpl->SetCollapsedForm(node);
}

void TTreeView_::Expand(Vcl::TTreeNode* node)
{
    Vcl::TTreeView::Expand(node);
    if (m_pImpl)
        m_pImpl->Expanded(node);
}

void TTreeView_::DblClick()
{
    Vcl::TTreeView::DblClick();
    // The VCL calls DblClick before the MouseDown of the same second press, so the flag is set
    // here and used up there.
    m_bSkipNextPress = true;
    if (m_pImpl)
        if (Vcl::TTreeNode* selected = Selected())
            m_pImpl->m_pControl->DoDblClickNode(NodeData::PtrOf(selected));
}

void TTreeView_::Delete(Vcl::TTreeNode* node)
{
    // The row owns a heap-allocated smart pointer, not the NodeData itself. Freeing it drops the
    // tree's reference; callers that still hold the node keep a NodeData whose m_pTreeNode is
    // null.
    if (auto* held = static_cast<Holdwell::CoPtr<NodeData>*>(node->Data())) {
        if (m_pImpl)
            m_pImpl->Deleted(node);
        else
            (*held)->m_pTreeNode = nullptr;
        // Cleared before the pointer is freed, so that the inherited Delete does not find a
        // dangling value in the row.
        node->SetData(nullptr);
        delete held;
    }
    Vcl::TTreeView::Delete(node);
}

// ---- the mouse -----------------------------------------------------------------------------

void TTreeView_::MouseDown(Vcl::TMouseButton button, Vcl::TShiftState shift, int x, int y)
{
    Vcl::TTreeView::MouseDown(button, shift, x, y);
    if (m_bSkipNextPress) {
        // The press that belongs to a double click arms nothing.
        m_bSkipNextPress = false;
        return;
    }
    m_PressedButtons.Include(button);
    m_PressShift = shift;
    m_nPressX = x;
    m_nPressY = y;
    // A right press selects the row under the pointer, which the native tree does not do by
    // itself. Off any row, GetNodeAt gives null and the selection is cleared.
    if (shift.Contains(Vcl::ssRight))
        SetSelected(GetNodeAt(x, y));
}

void TTreeView_::MouseMove(Vcl::TShiftState shift, int x, int y)
{
    Vcl::TTreeView::MouseMove(shift, x, y);
    // Three conditions hold a drag back: the horizontal bar has appeared or gone since the last
    // change of selection, the left button was not recorded as pressed, or the pointer is still
    // within kDragDistance of the press.
    if (IsScrollBarHidden_() != m_bScrollBarHiddenAtSelection || !m_PressedButtons.Contains(Vcl::mbLeft) ||
        Paneler::Distance(m_nPressX, m_nPressY, x, y) <= kDragDistance)
        return;
    // Takes the row at the press, not at the present pointer, which may already be over a
    // neighbour. The drop handlers ask for the selected node, so this decides what is dragged.
    SetSelected(GetNodeAt(m_nPressX, m_nPressY));
    platform::POINT kept{};
    platform::GetCursorPos(&kept);
    const Vcl::TPoint press = ClientToScreen(Vcl::TPoint{m_nPressX, m_nPressY});
    // BeginDrag reads the cursor position, so the cursor is put back on the press for the length
    // of the call and returned afterwards, also when the call throws.
    platform::SetCursorPos(press.x, press.y);
    try {
        BeginDrag(true, -1);
    } catch (...) {
        platform::SetCursorPos(kept.x, kept.y);
        throw;
    }
    platform::SetCursorPos(kept.x, kept.y);
}

void TTreeView_::MouseUp(Vcl::TMouseButton button, Vcl::TShiftState shift, int x, int y)
{
    Vcl::TTreeView::MouseUp(button, shift, x, y);
    m_PressedButtons.Exclude(button);
    m_PressShift = {};
    m_nPressX = -1;
    m_nPressY = -1;
}

void TTreeView_::DoEndDrag(Vcl::TObject* target, int x, int y)
{
    Vcl::TTreeView::DoEndDrag(target, x, y);
    // Forgets the buttons all at once, where MouseUp takes out one. A button left in the set would
    // let the next MouseMove start another drag from the old press.
    m_PressedButtons = {};
    m_PressShift = {};
    m_nPressX = -1;
    m_nPressY = -1;
}

// ---- drops ---------------------------------------------------------------------------------

void TTreeView_::DragOver(Vcl::TObject* source, int x, int y, Vcl::TDragState state, bool& accept)
{
    bool handled = false;
    auto* control = dynamic_cast<Vcl::TWinControl*>(source);
    if (m_pImpl && control) {
        // Over empty space the target is an empty pointer, which CanMoveNode and CanMove receive
        // as it is.
        const IVTNodePtr target = NodeData::PtrOf(GetNodeAt(x, y));
        if (const IVirtualTreeViewPtr tree = FindInParentChain<IVirtualTreeView>(control)) {
            const IVTNodePtr dragged = tree->GetSelectedNode();
            // A node held over itself is accepted without asking CanMoveNode; DragDrop then leaves
            // it where it is.
            accept = target.Get() == dragged.Get() || m_pImpl->m_pControl->CanMoveNode(target, dragged);
            handled = true;
        } else if (const IVTMovePtr move = FindInParentChain<IVTMove>(m_pImpl->m_pControl)) {
            accept = move->CanMove(target, control);
            handled = true;
        }
    }
    if (!handled)
        Vcl::TTreeView::DragOver(source, x, y, state, accept);

    // Without this the timer would go on scrolling after the pointer has left the tree.
    if (state == Vcl::dsDragLeave) {
        StopScrollTimer_();
        return;
    }
    const int h = ClientHeight();
    // The scroll bands are a fifth of the height, at most 25 pixels. With h = 100, b is 20: y from
    // 80 scrolls down, slowly up to 90 and fast from 91; y up to 20 scrolls up, fast below 10.
    const int b = std::min(25, h / 5);
    if (y >= h - b)
        StartScrollTimer_({this, &TTreeView_::ScrollDown_}, y > h - b / 2 ? kFastScroll : kSlowScroll);
    else if (y <= b)
        StartScrollTimer_({this, &TTreeView_::ScrollUp_}, y < b / 2 ? kFastScroll : kSlowScroll);
    else
        StopScrollTimer_();
}

void TTreeView_::DragDrop(Vcl::TObject* source, int x, int y)
{
    auto* control = dynamic_cast<Vcl::TWinControl*>(source);
    if (m_pImpl && control) {
        if (const IVirtualTreeViewPtr tree = FindInParentChain<IVirtualTreeView>(control)) {
            const IVTNodePtr target = NodeData::PtrOf(GetNodeAt(x, y));
            const IVTNodePtr dragged = tree->GetSelectedNode();
            if (target.Get() != dragged.Get())
                m_pImpl->m_pControl->MoveNode(target, dragged);
            // A drag that came from a tree view ends here even if nothing moved, so IVTMove and
            // the native handler do not see it.
            return;
        }
        if (const IVTMovePtr move = FindInParentChain<IVTMove>(m_pImpl->m_pControl)) {
            move->Move(NodeData::PtrOf(GetNodeAt(x, y)), control);
            return;
        }
    }
    Vcl::TTreeView::DragDrop(source, x, y);
}

// ---- auto-scrolling ------------------------------------------------------------------------

void TTreeView_::StartScrollTimer_(Vcl::TNotifyEvent eventHandler, int nInterval)
{
    Check(!!eventHandler, "eventHandler != NULL", __LINE__);
    Check(nInterval > 0, "nInterval > 0", __LINE__);
    // DragOver asks again with each move inside a band; a timer already running at that interval
    // is left alone, so its countdown is not restarted.
    if (m_pScrollTimer->Enabled() && m_pScrollTimer->Interval() == unsigned(nInterval))
        return;
    m_pScrollTimer->SetInterval(unsigned(nInterval));
    m_pScrollTimer->SetOnTimer(eventHandler);
    m_pScrollTimer->SetEnabled(true);
}

void TTreeView_::StopScrollTimer_()
{
    m_pScrollTimer->SetEnabled(false);
}

void TTreeView_::ScrollDown_(Vcl::TObject*)
{
    platform::SendMessageW(Handle(), platform::WM_VSCROLL, platform::SB_LINEDOWN, 0);
    // Has the whole tree painted again, including the captions that PostPaint_ draws.
    Invalidate();
}

void TTreeView_::ScrollUp_(Vcl::TObject*)
{
    platform::SendMessageW(Handle(), platform::WM_VSCROLL, platform::SB_LINEUP, 0);
    Invalidate();
}

// ---- Unicode captions ----------------------------------------------------------------------

void TTreeView_::PostPaint_(Vcl::TCustomTreeView*, Vcl::TTreeNode* node, Vcl::TCustomDrawState,
                            Vcl::TCustomDrawStage stage, bool&, bool&)
{
    // Runs at the post-paint stage, since text drawn earlier would be covered by the native row.
    if (m_bDefaultDrawing || stage != Vcl::cdPostPaint)
        return;
    Vcl::TCanvas* canvas = Canvas();
    Vcl::TRect rect = node->DisplayRect(true);
    // The rectangle fits the row's native text; the extra 50 pixels give the wide caption more
    // room before it is cut with an ellipsis.
    rect.right += 50;
    if (node->DropTarget()) {
        canvas->Brush()->SetColor(Vcl::clHighlight);
        canvas->Font()->SetColor(Vcl::clHighlightText);
        canvas->FillRect(rect);
    } else if (!node->Selected()) {
        canvas->FillRect(rect);
    } else if (node->Focused()) {
        canvas->Pen()->SetColor(Vcl::clBlack);
        canvas->Brush()->SetColor(Vcl::clWindow);
        canvas->Pen()->SetStyle(Vcl::psDot);
        canvas->Rectangle(rect);
        canvas->Font()->SetColor(Vcl::clWindowText);
    } else {
        canvas->Pen()->SetColor(Vcl::clWhite);
        canvas->Pen()->SetStyle(Vcl::psDot);
        canvas->Rectangle(rect);
    }
    rect.top += 1;
    rect.left += 3;
    // A placeholder row has no NodeData and gets an empty caption.
    const NodeData* data = NodeData::Of(node);
    const WideString caption = data ? data->GetCaption() : WideString();
    platform::RECT r{rect.left, rect.top, rect.right, rect.bottom};
    platform::DrawTextExW(canvas->Handle(), caption.c_str(), caption.Length(), &r, kCaptionFormat, nullptr);
}

} // namespace orvBasePkg::VirtualTreeView_Impl
