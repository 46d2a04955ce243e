// The tree view base's mouse: presses recorded before the native tree sees them, the
// right button's selection, a drag started from the press point, and dragging nodes
// between the trees of this family with the red insert mark beside the target.
#include "ovtreeviewbase.h"
#include "ovvclx_controlhelpers.h"

#include <Paneler_Geometry.h>

#include <platform/vcl/vcl_forms.h>
#include <platform/vcl/vcl_screen.h>
#include <platform/winuser.h>

#include <array>

namespace orvBasePkg {

namespace {

constexpr const char* kUnit = "ovtreeviewbase";
// A press must travel farther than this before it drags.
constexpr double kDragDistance = 8;

int SignedLow(platform::LPARAM value)
{
    return static_cast<std::int16_t>(value & 0xFFFF);
}

int SignedHigh(platform::LPARAM value)
{
    return static_cast<std::int16_t>((value >> 16) & 0xFFFF);
}

} // namespace

using Vcl::TObject;
using Vcl::TTreeNode;

// ---- presses -------------------------------------------------------------------------------

void TOvTreeViewBase::TreeView_WndProc(Vcl::TMessage& Message)
{
    const auto press = [&](Vcl::TMouseButton button, bool bDown) {
        const Vcl::TShiftState shift = KeyStateMasksForMouseMessagesToShiftState(unsigned(Message.WParam));
        const int x = SignedLow(Message.LParam);
        const int y = SignedHigh(Message.LParam);
        if (bDown)
            TreeView_MouseDown(this, button, shift, x, y);
        else
            TreeView_MouseUp(this, button, shift, x, y);
        Message.Result = 0;
    };
    switch (Message.Msg) {
    case platform::WM_LBUTTONDOWN:
        press(Vcl::mbLeft, true);
        break;
    case platform::WM_RBUTTONDOWN:
        press(Vcl::mbRight, true);
        break;
    case platform::WM_LBUTTONUP:
        press(Vcl::mbLeft, false);
        break;
    case platform::WM_RBUTTONUP:
        press(Vcl::mbRight, false);
        break;
    default:
        break;
    }
    m_OldTreeViewWndProc(Message);
}

void TOvTreeViewBase::TreeView_MouseDown(TObject*, Vcl::TMouseButton Button, Vcl::TShiftState Shift, int X,
                                         int Y)
{
    if (m_bDblClicked) {
        // The press the system sends after a double click.
        m_bDblClicked = false;
        return;
    }
    if (Button == Vcl::mbLeft || Button == Vcl::mbRight || Button == Vcl::mbMiddle)
        m_MouseButtons.Include(Button);
    m_MouseShift = Shift;
    m_nMouseDownX = X;
    m_nMouseDownY = Y;
    if (Shift.Contains(Vcl::ssRight))
        SetSelectedNode_(m_pTreeView->GetNodeAt(X, Y));
}

void TOvTreeViewBase::TreeView_MouseUp(TObject*, Vcl::TMouseButton Button, Vcl::TShiftState, int, int)
{
    m_MouseButtons.Exclude(Button);
    m_MouseShift = Vcl::TShiftState();
    m_nMouseDownX = -1;
    m_nMouseDownY = -1;
}

void TOvTreeViewBase::MouseDown(Vcl::TMouseButton Button, Vcl::TShiftState Shift, int X, int Y)
{
    TreeView_MouseDown(this, Button, Shift, X, Y);
    TOvWinControl::MouseDown(Button, Shift, X, Y);
}

void TOvTreeViewBase::MouseUp(Vcl::TMouseButton Button, Vcl::TShiftState Shift, int X, int Y)
{
    TreeView_MouseUp(this, Button, Shift, X, Y);
    TOvWinControl::MouseUp(Button, Shift, X, Y);
}

void TOvTreeViewBase::ClearMouseRecord_()
{
    if (!m_MouseButtons.Contains(Vcl::mbLeft))
        return;
    m_MouseButtons = Vcl::Set<Vcl::TMouseButton>();
    m_MouseShift = Vcl::TShiftState();
    m_nMouseDownX = -1;
    m_nMouseDownY = -1;
}

void TOvTreeViewBase::TreeView_Exit(TObject*)
{
    ClearMouseRecord_();
}

void TOvTreeViewBase::WMAnotherControlLostFocus(Vcl::TMessage&)
{
    ClearMouseRecord_();
}

void TOvTreeViewBase::TreeView_Click(TObject*)
{
    Click();
}

void TOvTreeViewBase::TreeView_DblClick(TObject*)
{
    m_bDblClicked = true;
    DblClick();
}

// ---- starting a drag -----------------------------------------------------------------------

bool TOvTreeViewBase::CanBeginDrag()
{
    return m_bAllowDrag && IsHScrollInvisible() == m_bHScrollInvisible;
}

void TOvTreeViewBase::TreeView_MouseMove(TObject*, Vcl::TShiftState, int X, int Y)
{
    if (!CanBeginDrag() || !m_MouseButtons.Contains(Vcl::mbLeft) ||
        Paneler::Distance(X, Y, m_nMouseDownX, m_nMouseDownY) <= kDragDistance)
        return;
    SetSelectedNode_(m_pTreeView->GetNodeAt(m_nMouseDownX, m_nMouseDownY));
    platform::POINT kept{};
    platform::GetCursorPos(&kept);
    // The drag starts where the button went down, not where the pointer is now.
    Paneler::Point press(m_nMouseDownX, m_nMouseDownY);
    press.ClientToScreen(m_pTreeView->Handle());
    platform::SetCursorPos(press.x, press.y);
    try {
        m_pTreeView->BeginDrag(true, -1);
    } catch (...) {
        platform::SetCursorPos(kept.x, kept.y);
        throw;
    }
    platform::SetCursorPos(kept.x, kept.y);
}

void TOvTreeViewBase::TreeView_StartDrag(TObject*, Vcl::TDragObject*& DragObject)
{
    platform::SendMessageW(m_pTreeView->Handle(), platform::WM_HSCROLL, platform::SB_LEFT, 0);
    DoStartDrag(DragObject);
}

void TOvTreeViewBase::TreeView_EndDrag(TObject*, TObject* Target, int X, int Y)
{
    DoEndDrag(Target, X, Y);
}

// ---- dragging over and dropping ------------------------------------------------------------

TOvTreeViewBase* TOvTreeViewBase::SourceTree_(TObject* pSource)
{
    auto* control = dynamic_cast<Vcl::TControl*>(pSource);
    FAULTER_ASSERT(control != nullptr, kUnit, __LINE__);
    for (; control; control = control->Parent())
        if (auto* tree = dynamic_cast<TOvTreeViewBase*>(control))
            return tree;
    return nullptr;
}

void TOvTreeViewBase::TreeView_DragOver(TObject*, TObject* Source, int X, int Y, Vcl::TDragState State,
                                        bool& Accept)
{
    if (Vcl::TCustomForm* form = Vcl::GetParentForm(this); form && Vcl::Screen->ActiveForm() != form)
        form->Show();
    const bool bWasChild = m_bDropAsChild;
    const Vcl::THitTests hit = m_pTreeView->GetHitTestInfoAt(X, Y);
    m_bDropAsChild = hit.Contains(Vcl::htOnButton) || hit.Contains(Vcl::htOnIcon) ||
                     hit.Contains(Vcl::htOnIndent) || hit.Contains(Vcl::htOnStateIcon);
    const Paneler::Point mapped = Paneler::Point(X, Y).Map_(m_pTreeView->Handle(), Handle());
    DragOver(Source, mapped.x, mapped.y, State, Accept);
    if (!Accept) {
        HideInsertMark();
        return;
    }
    // A repaint when the arrow changes beside the same node, and when the mark goes to
    // another node (else the old mark stays and the new one waits for a paint).
    TTreeNode* pNode = m_pTreeView->GetNodeAt(X, Y);
    if (pNode != m_pInsertMarkNode || bWasChild != m_bDropAsChild)
        m_pTreeView->Invalidate();
    m_pInsertMarkNode = pNode;
}

void TOvTreeViewBase::DragOver(TObject* Source, int X, int Y, Vcl::TDragState State, bool& Accept)
{
    TOvWinControl::DragOver(Source, X, Y, State, Accept);
    // The node is looked up in the inner tree, below the tool bar when it shows.
    const Paneler::Point inner = Paneler::Point(X, Y).Map_(Handle(), m_pTreeView->Handle());
    Accept = AcceptDrop(Source, inner.x, inner.y, true);
}

bool TOvTreeViewBase::AcceptDrop(TObject* pSource, int x, int y, bool bShowMark)
{
    if (GetEffectiveReadOnly())
        return false;
    TOvTreeViewBase* pSourceTree = SourceTree_(pSource);
    if (!pSourceTree)
        return false;
    return AcceptDropNode(pSourceTree->GetSelectedNode_(), m_pTreeView->GetNodeAt(x, y), bShowMark);
}

bool TOvTreeViewBase::AcceptDropNode(TTreeNode* pSource, TTreeNode* pTarget, bool bShowMark)
{
    const MoveTypeEnum moveType = m_bDropAsChild ? mtAddFirst : mtInsertAfter;
    const bool bAccepted = CanMoveNode(pSource, pTarget, moveType);
    if (bShowMark)
        UpdateInsertMark(pTarget, bAccepted, moveType);
    return bAccepted;
}

void TOvTreeViewBase::UpdateInsertMark(TTreeNode* pNode, bool bShow, MoveTypeEnum)
{
    if (bShow)
        ShowInsertMark(pNode);
    else
        HideInsertMark();
}

void TOvTreeViewBase::ShowInsertMark(TTreeNode*) {}

void TOvTreeViewBase::HideInsertMark()
{
    if (!m_bShowInsertMark || !m_pInsertMarkNode)
        return;
    m_pInsertMarkNode = nullptr;
    m_pTreeView->Invalidate();
}

// A place refused at the drop, though accepted at the last drag-over (the derived
// tree's objects changed meanwhile, or the pointer's last move was not reported),
// drops nothing.
void TOvTreeViewBase::TreeView_DragDrop(TObject*, TObject* Source, int X, int Y)
{
    if (!AcceptDrop(Source, X, Y, false)) {
        HideInsertMark();
        return;
    }
    DoDrop(Source, X, Y);
}

void TOvTreeViewBase::DoDrop(TObject* pSource, int x, int y)
{
    TOvTreeViewBase* pSourceTree = SourceTree_(pSource);
    HideInsertMark();
    if (pSourceTree)
        DoDropNode(pSourceTree->GetSelectedNode_(), m_pTreeView->GetNodeAt(x, y));
}

void TOvTreeViewBase::DoDropNode(TTreeNode* pSource, TTreeNode* pTarget)
{
    MoveNode(pSource, pTarget, m_bDropAsChild ? mtAddFirst : mtInsertAfter);
}

// ---- the insert mark -----------------------------------------------------------------------

void TOvTreeViewBase::DoAdvancedCustomDrawItem(Vcl::TCustomTreeView*, TTreeNode* pNode, Vcl::TCustomDrawState,
                                               Vcl::TCustomDrawStage stage, bool&, bool&)
{
    if (stage != Vcl::cdPostPaint || !pNode || pNode != m_pInsertMarkNode || !m_bShowInsertMark ||
        !Vcl::Mouse->IsDragging())
        return;
    Vcl::TCanvas* canvas = m_pTreeView->Canvas();
    canvas->Pen()->SetColor(Vcl::clRed);
    canvas->Brush()->SetColor(Vcl::clRed);
    const Vcl::TRect row = pNode->DisplayRect(false);
    int x = row.left + pNode->Level() * m_pTreeView->Indent() + 1;
    if (m_pTreeViewImages)
        x += m_pTreeViewImages->Width();
    const int y = row.top + (row.bottom - row.top) / 2;
    using P = Vcl::TPoint;
    if (m_bDropAsChild) {
        const std::array<P, 7> right = {P{x, y - 3}, P{x, y - 1}, P{x - 3, y - 1}, P{x - 3, y + 1},
                                        P{x, y + 1}, P{x, y + 3}, P{x + 3, y}};
        canvas->Polygon(right);
    } else {
        const std::array<P, 7> down = {P{x - 1, y - 4}, P{x - 1, y + 1}, P{x - 3, y + 1}, P{x, y + 4},
                                       P{x + 3, y + 1}, P{x + 1, y + 1}, P{x + 1, y - 4}};
        canvas->Polygon(down);
    }
}

} // namespace orvBasePkg
