// The virtual tree's private parts: the implementation object that holds its state
// and answers its faces, the node objects, and the inner tree view.
#pragma once

#include "orvbasepkg_virtualtreeview.h"

#include <Holdwell_ComObj.h>
#include <knobwork_clipboardutils.h>
#include <vosk_HashMaps.h>
#include <vosk_Updatable.h>

#include <platform/vcl/vcl_extctrls.h>
#include <platform/vcl/vcl_treeview.h>

namespace orvBasePkg::VirtualTreeView_Impl {

// Raises the tree's assertion when the condition does not hold.
void Check(bool condition, const char* text, int line);

// The outermost control from `start` up its parent chain (`start` asked last) whose
// IUnknown answers I; empty when none does.
template <class I>
Holdwell::CoPtr<I> FindInParentChain(Vcl::TControl* start);
Holdwell::CoPtr<IUnknown> FindInParentChain_(Vcl::TControl* start, REFIID iid);
template <class I>
Holdwell::CoPtr<I> FindInParentChain(Vcl::TControl* start)
{
    Holdwell::CoPtr<I> result;
    Holdwell::CoPtr<IUnknown> found = FindInParentChain_(start, uuidT<I>::uuid());
    if (found)
        result.Attach(static_cast<I*>(static_cast<IUnknown*>(found.Detach())), false);
    return result;
}

class TTreeView_;

// The node object of one row. The row's Data holds a heap CoPtr<NodeData> (one
// reference); the row's deletion clears m_pTreeNode, so a node held elsewhere lives on
// detached.
class NodeData : public Holdwell::UnknownImplBase, public IVTNode
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    HRESULT QueryInterface_(REFIID iid, void** object) override;

    WideString GetCaption() const override;
    bool IsExpanded() const override;
    int GetImageIndex() const override;
    bool IsCut() const override;
    IVTNodePtr GetFirstChild() const override;
    IVTNodePtr GetNextSibling() const override;
    Holdwell::CoPtr<vosk::IHash> GetObject() const override { return m_pObject; }
    IVTNodePtr GetParent() const override;
    IVTNodePtr GetPrevSibling() const override;
    IVirtualTreeViewPtr GetTreeView() const override;
    int GetChildCount() const override { return m_nChildCount; }
    void Select() override;
    void SetExpanded(bool value) override;
    void SetImageIndex(int value) override;
    void SetCut(bool value) override;
    void SetCaption(const WideString& caption) override;

    // The node object of a row; null for a placeholder or no row.
    static NodeData* Of(const Vcl::TTreeNode* pTreeNode);
    static IVTNodePtr PtrOf(const Vcl::TTreeNode* pTreeNode);
    // The NodeData behind an IVTNode of a virtual tree (the cast error "Could not
    // cast from %s to %s" for any other); null for an empty one.
    static NodeData* From(const IVTNodePtrC& pNode);

    Vcl::TTreeNode* m_pTreeNode = nullptr;
    int m_nChildCount = 0;
    int m_nLockCount = 0;
    Holdwell::CoPtr<vosk::IHash> m_pObject;
    WideString m_Prefix;
    WideString m_Caption;

private:
    void CheckTreeNode_(int line) const;
};

using ObjectMap = vosk::HashMapT<Holdwell::CoPtrC<vosk::IHash>, Holdwell::CoPtr<IVTNode>>;

struct Impl final : public IActivateAfterLoad,
                    public IVirtualTreeView,
                    public Knobwork::IClipboardServer,
                    public Knobwork::IClipboardClient
{
    Impl(TCustomVirtualTreeView* pControl, IUnknown* pUnknown);
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    HRESULT QueryInterface(REFIID iid, void** out) override { return m_Unknown.QueryInterface(iid, out); }
    std::uint32_t AddRef() override { return m_Unknown.AddRef(); }
    std::uint32_t Release() override { return m_Unknown.Release(); }
    HRESULT QueryInterface_(REFIID iid, void** out);

    void ActivateAfterLoad() override;

    IVTNodePtr GetSelectedNode() override { return m_pControl->GetSelectedNode(); }
    Holdwell::CoPtr<vosk::IHash> GetSelectedObject() override { return m_pControl->GetSelectedObject(); }
    void RefreshNodes(IVTNodePtr pNode, bool bKeepExpanded, bool bKeepSelection) override;
    void SelectObject(IHashPtrC pObj) override { m_pControl->SelectObject(pObj); }
    IVTNodePtr ShowObject(IHashPtrC pObj, bool bSelect, bool bExpand) override
    {
        return m_pControl->ShowObject(pObj, bSelect, bExpand);
    }

    bool CanCopyToClipboard() override { return AskBool_(m_pControl->OnCanCopyToClipboard); }
    bool CanCutToClipboard() override { return AskBool_(m_pControl->OnCanCutToClipboard); }
    void CopyToClipboard() override { Notify_(m_pControl->OnCopyToClipboard); }
    void CutToClipboard() override { Notify_(m_pControl->OnCutToClipboard); }
    bool CanPasteFromClipboard() override { return AskBool_(m_pControl->OnCanPasteFromClipboard); }
    void PasteFromClipboard() override { Notify_(m_pControl->OnPasteFromClipboard); }

    // ---- nodes (the on-demand filling) ----
    // The row of a new node gets its placeholder, or loses its children.
    void SetCollapsedForm(Vcl::TTreeNode* pTreeNode);
    // After the inner tree expanded a row.
    void Expanded(Vcl::TTreeNode* pTreeNode);
    // Clears the node's children and asks the owner for them (empty: the top level).
    void Refill(const IVTNodePtr& pNode, const HashObjectTable* pExpanded, const IHashPtrC& pSelected);
    // The objects of the expanded rows below the node, depth first.
    void CollectExpanded(const IVTNodePtr& pNode, HashObjectTable& expanded) const;
    // The row is going: its node detaches and leaves the map when the map has it.
    void Deleted(Vcl::TTreeNode* pTreeNode);
    // The object map's entry, selected and expanded as asked; empty when none.
    IVTNodePtr Lookup(const IHashPtrC& pObj, bool bSelect, bool bExpand) const;

    // The whole tree refreshed, as a change announced outside a bracket asks.
    void ChangedNow();

    bool AskBool_(const TBoolValueEvent& event) const
    {
        bool value = false;
        if (event)
            event(value);
        return value;
    }
    void Notify_(const Vcl::TNotifyEvent& event) const
    {
        if (event)
            event(m_pControl);
    }

    Holdwell::AggregatedUnknown m_Unknown;
    // The update count and the change mark, with the bracket rules of IUpdatable.
    vosk::UpdatablePart m_Updatable;
    TCustomVirtualTreeView* m_pControl;
    TTreeView_* m_pTreeView;
    Holdwell::DPtr<ILoadSequensor, Holdwell::DeleteFunc<ILoadSequensor, &Delete_ILoadSequensor>> m_pSequensor;
    ObjectMap m_Objects;
};

// The class-library tree view inside the control.
class TTreeView_ : public Vcl::TTreeView
{
public:
    explicit TTreeView_(Vcl::TComponent* owner);

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    Impl* m_pImpl = nullptr;
    bool m_bSkipNextPress = false;
    Vcl::Set<Vcl::TMouseButton> m_PressedButtons;
    Vcl::TShiftState m_PressShift;
    int m_nPressX = 0;
    int m_nPressY = 0;
    int m_nSuppressSelection = 0;
    bool m_bScrollBarHiddenAtSelection = false;
    bool m_bDefaultDrawing = true;
    Vcl::TTimer* m_pScrollTimer;

    // While the tree is being designed the designer gets the mouse.
    void WMNCHitTest(Vcl::TMessage& message);
    // Posted by the control when it is entered.
    void WMTakeFocus(Vcl::TMessage& message);

    // The horizontal bar is hidden (false without a window).
    bool IsScrollBarHidden_() const;
    // Starts (or keeps) the auto-scroll timer.
    void StartScrollTimer_(Vcl::TNotifyEvent eventHandler, int nInterval);
    void StopScrollTimer_();
    void ScrollDown_(Vcl::TObject* sender);
    void ScrollUp_(Vcl::TObject* sender);
    void PostPaint_(Vcl::TCustomTreeView* sender, Vcl::TTreeNode* node, Vcl::TCustomDrawState state,
                    Vcl::TCustomDrawStage stage, bool& paintImages, bool& defaultDraw);

    void CreateWnd() override;
    void Change(Vcl::TTreeNode* node) override;
    void Collapse(Vcl::TTreeNode* node) override;
    void Expand(Vcl::TTreeNode* node) override;
    void DblClick() override;
    void Delete(Vcl::TTreeNode* node) override;
    void MouseDown(Vcl::TMouseButton button, Vcl::TShiftState shift, int x, int y) override;
    void MouseMove(Vcl::TShiftState shift, int x, int y) override;
    void MouseUp(Vcl::TMouseButton button, Vcl::TShiftState shift, int x, int y) override;
    void DoEndDrag(Vcl::TObject* target, int x, int y) override;
    void DragOver(Vcl::TObject* source, int x, int y, Vcl::TDragState state, bool& accept) override;
    void DragDrop(Vcl::TObject* source, int x, int y) override;
};

// The message the control posts to the inner tree when it is entered.
inline constexpr unsigned kTakeFocusMessage = 0x0400 + 100;

} // namespace orvBasePkg::VirtualTreeView_Impl
