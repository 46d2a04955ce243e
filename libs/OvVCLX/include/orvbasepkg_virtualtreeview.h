// TVirtualTreeView: a tree whose owner supplies the nodes on demand.
//
// The control keeps no model of its own. Each node carries an object (vosk::IHash)
// that identifies what it shows, a caption, an image and the number of children it
// announces. Only the top level and the children of expanded nodes exist: expanding
// a node clears its children and asks the owner for them (QueryChildNodes, which
// answers with AddNode); collapsing deletes them and leaves one placeholder child (no
// node object) so that the expand button stays. A map from object to node lets the
// tree find, select, show or remove the node of an object; an object without a node
// is made to exist by asking the owner (QuerySiblingNodes).
//
// An inner class-library tree view fills the client area and does the painting,
// mouse and keyboard work; the control turns its notices into node selection, double
// clicks, on-demand filling and node drags.
//
// Objects are compared and hashed only through vosk::IHash. When equal objects are
// shown by several nodes, the map holds the node added last; deleting another of
// them leaves that entry alone.
//
// Main thread only; nothing is locked.
#pragma once

#include "orvbasepkg_compload.h"

#include <Holdwell_CoPtr.h>
#include <Holdwell_DPtr.h>
#include <Textura_String.h>
#include <vosk_Hash.h>
#include <vosk_HashTables.h>
#include <vosk_Iterators.h>
#include <zunt_Match.h>

#include <platform/vcl/vcl_controls.h>
#include <platform/vcl/vcl_imagelist.h>

namespace Vcl {
class TCustomTreeView;
} // namespace Vcl

namespace vosk {

// Tables of objects hash and compare through the objects' own IHash. An empty
// pointer raises the null-pointer error.
template <>
struct HashTableTraits_Default<Holdwell::CoPtrC<IHash>>
{
    static int HashValue(const Holdwell::CoPtrC<IHash>& key) { return key->GetHashValue(); }
    static bool Equal(const Holdwell::CoPtrC<IHash>& element, const Holdwell::CoPtrC<IHash>& key)
    {
        const IHash* other = key.operator->();
        return element->IsEqual(Holdwell::CoPtr<IUnknown>(const_cast<IHash*>(other), true));
    }
};

} // namespace vosk

namespace orvBasePkg {

struct IVTNode;
struct IVirtualTreeView;
struct IVirtualTreeViewEvents;
struct IVTMove;
class TCustomVirtualTreeView;

using IVTNodePtr = Holdwell::CoPtr<IVTNode>;
using IVTNodePtrC = Holdwell::CoPtrC<IVTNode>;
using IHashPtrC = Holdwell::CoPtrC<vosk::IHash>;
using HashObjectTable = vosk::HashTableT<Holdwell::CoPtrC<vosk::IHash>>;
using IVirtualTreeViewPtr = Holdwell::CoPtr<IVirtualTreeView>;
using IVirtualTreeViewEventsPtr = Holdwell::CoPtr<IVirtualTreeViewEvents>;
using IVTMovePtr = Holdwell::CoPtr<IVTMove>;
using Vcl::WideString; // UTF-16 text

// A node of a virtual tree. Every operation but GetCaption, GetObject and
// GetChildCount needs the node to be in the tree (the assertion "m_pTreeNode !=
// NULL" once its row was deleted). The neighbours of a node are empty where there is
// none and where the neighbour is a placeholder.
struct IVTNode : IUnknown
{
    // SetCaption's text when set, else the row's text; empty for a detached node.
    virtual WideString GetCaption() const = 0;
    virtual bool IsExpanded() const = 0;
    virtual int GetImageIndex() const = 0;
    virtual bool IsCut() const = 0;
    virtual IVTNodePtr GetFirstChild() const = 0;
    virtual IVTNodePtr GetNextSibling() const = 0;
    virtual Holdwell::CoPtr<vosk::IHash> GetObject() const = 0;
    // Empty for a top-level node.
    virtual IVTNodePtr GetParent() const = 0;
    virtual IVTNodePtr GetPrevSibling() const = 0;
    virtual IVirtualTreeViewPtr GetTreeView() const = 0;
    // Non-zero when the node has children (loaded or not).
    virtual int GetChildCount() const = 0;
    virtual void Select() = 0;
    // Expanding asks the owner for the children unless the node is locked.
    virtual void SetExpanded(bool value) = 0;
    // SelectedIndex stays.
    virtual void SetImageIndex(int value) = 0;
    virtual void SetCut(bool value) = 0;
    // The row's text becomes the caption in the ANSI code page ("?" for what it
    // lacks); GetCaption answers the caption unchanged.
    virtual void SetCaption(const WideString& caption) = 0;

protected:
    ~IVTNode() = default;
};

struct IVirtualTreeView : IUnknown
{
    virtual IVTNodePtr GetSelectedNode() = 0;
    virtual Holdwell::CoPtr<vosk::IHash> GetSelectedObject() = 0;
    virtual void RefreshNodes(IVTNodePtr pNode, bool bKeepExpanded, bool bKeepSelection) = 0;
    virtual void SelectObject(IHashPtrC pObj) = 0;
    virtual IVTNodePtr ShowObject(IHashPtrC pObj, bool bSelect, bool bExpand) = 0;

protected:
    ~IVirtualTreeView() = default;
};

// Offered by a control that contains the tree (its form, as a rule): the outermost
// one of the parent chain is told.
struct IVirtualTreeViewEvents : IUnknown
{
    virtual void NodeDblClicked(IVTNodePtr pNode) = 0;
    virtual void NodeSelected(IVTNodePtr pNode) = 0;

protected:
    ~IVirtualTreeViewEvents() = default;
};

// Offered by a container of the tree: other controls dropped onto nodes. The node is
// empty where the point is over no row.
struct IVTMove : IUnknown
{
    virtual bool CanMove(IVTNodePtrC pDstNode, Vcl::TWinControl* source) = 0;
    virtual void Move(IVTNodePtr pDstNode, Vcl::TWinControl* source) = 0;

protected:
    ~IVTMove() = default;
};

// A node to add. ChildCount: any non-zero value for a node with children.
struct NodeSpec
{
    NodeSpec(const WideString& caption, int imageIndex, int childCount, const WideString& prefix = {})
        : Caption(caption), ImageIndex(imageIndex), ChildCount(childCount), Prefix(prefix)
    {}

    WideString Caption;
    int ImageIndex;
    int ChildCount;
    WideString Prefix; // shown before the caption with one blank between
};

namespace VirtualTreeView_Impl {
struct Impl;
void Delete_Impl(const Impl* pImpl);
class TTreeView_;
} // namespace VirtualTreeView_Impl

using TBoolValueEvent = Vcl::TEvent<void(bool& value)>;

class TCustomVirtualTreeView : public Vcl::TWinControl
{
public:
    explicit TCustomVirtualTreeView(Vcl::TComponent* Owner);
    ~TCustomVirtualTreeView() override;

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    void AfterConstruction() override;

    // ---- identity ----
    // IUnknown and the class library's two ids to TComponent, everything else to
    // QueryInterface_.
    HRESULT QueryInterface(REFIID iid, void** out) override;
    // IUpdatable, IActivateAfterLoad, IVirtualTreeView, IClipboardServer,
    // IClipboardClient, then the sequencer's faces; else E_NOINTERFACE, null *out.
    virtual HRESULT QueryInterface_(REFIID iid, void** out);
    Holdwell::CoPtr<IUnknown> GetUnknown();
    Holdwell::CoPtrC<IUnknown> GetUnknown() const;
    IUnknown* GetUnknown_();
    const IUnknown* GetUnknown_() const;
    Holdwell::CoPtr<IUnknown> Self() { return GetUnknown(); }
    Holdwell::CoPtrC<IUnknown> Self() const { return GetUnknown(); }
    // The interface of the control, empty for a null control.
    template <class P>
    static P SafeCast(TCustomVirtualTreeView* pTree)
    {
        return pTree ? P(pTree->GetUnknown()) : P();
    }
    bool IsCompletelyLoaded() const;

    // ---- the owner's part ----
    virtual bool CanMoveNode(IVTNodePtrC pDstNode, IVTNodePtrC pSrcNode) const;
    // Tell the outermost IVirtualTreeViewEvents of the parent chain.
    virtual void DoDblClickNode(IVTNodePtr pNode);
    virtual void DoSelectNode(IVTNodePtr pNode);
    virtual bool GetShowNodeNumbers() const;
    virtual Vcl::TImageList* GetTreeViewImages() = 0;
    virtual void MoveNode(IVTNodePtr pDstNode, IVTNodePtr pSrcNode);
    // Adds the children of pParentNode (the top level when empty) with AddNode,
    // handing pExpanded and pSelected on.
    virtual void QueryChildNodes(IVTNodePtr pParentNode, const HashObjectTable* pExpanded,
                                 const IHashPtrC& pSelected) = 0;
    // Makes the node of pObj exist.
    virtual void QuerySiblingNodes(IHashPtrC pObj) = 0;

    // ---- properties ----
    bool ActivateAfterLoad() const noexcept { return m_bActivateAfterLoad; }
    void SetActivateAfterLoad(bool value) { m_bActivateAfterLoad = value; }
    bool GetHideSelection() const;
    void SetHideSelection(bool value);
    // Off: each row's caption is drawn as Unicode text after the native painting.
    void SetDefaultDrawing(bool value);
    // The inner tree view, for the tests and the forms that need its window.
    Vcl::TCustomTreeView* InnerTreeView() const;

    // ---- nodes ----
    // pObj must not be empty (the null-pointer error, nothing added).
    IVTNodePtr AddNode(IVTNodePtr pParent, const NodeSpec& description, Holdwell::CoPtr<vosk::IHash> pObj,
                       const HashObjectTable* pExpanded, const IHashPtrC& pSelected);
    // Empty: every node.
    void ClearChildren(IVTNodePtr pParent);
    // Refills the node (empty: the whole tree), carrying the expanded nodes and the
    // selection over when asked; selection changes meanwhile are not reported.
    void RefreshNodes(IVTNodePtr pNode, bool bKeepExpanded, bool bKeepSelection);

    // ---- selection and lookup ----
    IVTNodePtr GetRootNode() const;
    IVTNodePtr GetTopNode() const;
    void SetTopNode(IVTNodePtr pNode);
    void SetTopObject(IHashPtrC pObj);
    IVTNodePtr GetSelectedNode() const;
    Holdwell::CoPtr<vosk::IHash> GetSelectedObject() const;
    bool IsAnyNodeSelected() const;
    // Empty clears the selection.
    void SelectNode(IVTNodePtr pNode);
    void SelectObject(IHashPtrC pObj);
    // The node of the object, asking the owner once (QuerySiblingNodes) when it has
    // none; selected, then expanded, as the flags say. Empty object: empty.
    IVTNodePtr ShowObject(IHashPtrC pObj, bool bSelect, bool bExpand);
    // The map's node of the object; nothing made, selected or expanded.
    bool FindCachedNode(const IHashPtrC& pObj, IVTNodePtr& result) const;
    // Deletes the object's row with its subtree.
    void RemoveObject(IHashPtrC pObj);
    // Among the existing children (the top level for an empty parent); a placeholder
    // met on the way raises the null-pointer error. A detached parent: false.
    bool FindChildNode(IVTNodePtr pParent, const zunt::MatchMethodT<Holdwell::CoPtrC<IUnknown>>& match,
                       IVTNodePtr& result);
    // Each node on the way expanded before its children are searched; the last one
    // neither expanded nor selected. An empty path: false.
    bool
    FindNodeByPath(vosk::IteratorT_<Holdwell::CoPtrC<IUnknown>> path,
                   const zunt::MatchMethod2T<Holdwell::CoPtrC<IUnknown>, Holdwell::CoPtrC<IUnknown>>& match,
                   IVTNodePtr& result);
    bool FindNodeByPath(vosk::IteratorT_<WideString> path,
                        const zunt::MatchMethod2T<Holdwell::CoPtrC<IUnknown>, WideString>& match,
                        IVTNodePtr& result);

    // A scope in which expanding and collapsing the node neither ask the owner nor
    // discard children. Empty node, or a placeholder: nothing.
    class LockExpandCollapse
    {
    public:
        explicit LockExpandCollapse(IVTNodePtrC pNode);
        ~LockExpandCollapse();
        LockExpandCollapse(const LockExpandCollapse&) = delete;
        LockExpandCollapse& operator=(const LockExpandCollapse&) = delete;

    private:
        IVTNodePtrC m_pNode;
    };

    TBoolValueEvent OnCanCopyToClipboard;
    TBoolValueEvent OnCanCutToClipboard;
    TBoolValueEvent OnCanPasteFromClipboard;
    Vcl::TNotifyEvent OnCopyToClipboard;
    Vcl::TNotifyEvent OnCutToClipboard;
    Vcl::TNotifyEvent OnPasteFromClipboard;

protected:
    void ReadState(Vcl::TReader* reader) override;
    void Loaded() override;
    void DoEnter() override;
    void Destroy() override;

private:
    friend struct VirtualTreeView_Impl::Impl;
    friend class VirtualTreeView_Impl::TTreeView_;

    ILoadSequensorPtr Sequensor_() const;

    Holdwell::DPtr<VirtualTreeView_Impl::Impl,
                   Holdwell::DeleteFunc<VirtualTreeView_Impl::Impl, &VirtualTreeView_Impl::Delete_Impl>>
        m_pImpl;
    bool m_bActivateAfterLoad = true;
};

// Every row added or deleted inside the scope is painted once, at its end. A null
// tree: nothing.
class VirtualTreeViewUpdateLock
{
public:
    explicit VirtualTreeViewUpdateLock(TCustomVirtualTreeView* pTree);
    ~VirtualTreeViewUpdateLock();
    VirtualTreeViewUpdateLock(const VirtualTreeViewUpdateLock&) = delete;
    VirtualTreeViewUpdateLock& operator=(const VirtualTreeViewUpdateLock&) = delete;

private:
    TCustomVirtualTreeView* m_pTree;
};

using TVTNodeEvent = Vcl::TEvent<void(Vcl::TObject* Sender, IVTNodePtr pNode)>;
using TVTGetImagesEvent = Vcl::TEvent<void(Vcl::TObject* Sender, Vcl::TImageList*& pImageList)>;
using TVTQueryChildNodesEvent =
    Vcl::TEvent<void(Vcl::TObject* Sender, IVTNodePtr pParentNode, const HashObjectTable* pExpanded,
                     const IHashPtrC& pSelected)>;
using TVTQuerySiblingNodesEvent = Vcl::TEvent<void(Vcl::TObject* Sender, IHashPtrC pObj)>;
using TVTCanMoveNodeEvent = Vcl::TEvent<void(const Vcl::TObject* Sender, const IVTNodePtrC pDstNode,
                                             const IVTNodePtrC pSrcNode, bool& canMove)>;
using TVTMoveNodeEvent =
    Vcl::TEvent<void(Vcl::TObject* Sender, const IVTNodePtr pDstNode, const IVTNodePtr pSrcNode)>;

// The published tree: the owner's part as events.
class TVirtualTreeView : public TCustomVirtualTreeView
{
public:
    explicit TVirtualTreeView(Vcl::TComponent* Owner);
    ~TVirtualTreeView() override;

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    bool CanMoveNode(IVTNodePtrC pDstNode, IVTNodePtrC pSrcNode) const override;
    void DoDblClickNode(IVTNodePtr pNode) override;
    void DoSelectNode(IVTNodePtr pNode) override;
    Vcl::TImageList* GetTreeViewImages() override;
    void MoveNode(IVTNodePtr pDstNode, IVTNodePtr pSrcNode) override;
    void QueryChildNodes(IVTNodePtr pParentNode, const HashObjectTable* pExpanded,
                         const IHashPtrC& pSelected) override;
    void QuerySiblingNodes(IHashPtrC pObj) override;

    TVTNodeEvent OnDblClickNode;
    TVTGetImagesEvent OnGetTreeViewImages;
    TVTQueryChildNodesEvent OnQueryChildNodes;
    TVTQuerySiblingNodesEvent OnQuerySiblingNodes;
    TVTNodeEvent OnSelectNode;
    TVTCanMoveNodeEvent OnCanMoveNodeEvent;
    TVTMoveNodeEvent OnMoveNodeEvent;
};

// ---- over nodes ----
WideString GetNodeCaption(IVTNodePtrC pNode);
Holdwell::CoPtr<vosk::IHash> GetNodeObject(IVTNodePtrC pNode);
// A top-level node; false for an empty one.
bool NodeIsRoot(const IVTNodePtrC& pNode);
// pAncestor (the same node object) lies above pNode; a node is not its own.
bool NodeIsDescendantOf(const IVTNodePtrC& pNode, const IVTNodePtrC& pAncestor);
bool NodeIsAncestorOf(const IVTNodePtrC& pAncestor, const IVTNodePtrC& pNode);
// The next sibling, else the previous one, else the parent.
IVTNodePtr GetNextNodeAfterDeletion(IVTNodePtrC pNode);

namespace Orvbasepkg_virtualtreeview {
// Puts TVirtualTreeView on the palette page "orv Std".
void Register();
} // namespace Orvbasepkg_virtualtreeview

} // namespace orvBasePkg

PLATFORM_DEFINE_UUID(orvBasePkg::IVTNode, 0xA48D0B72, 0xDC08, 0x4B4B, 0xB9, 0x35, 0x22, 0xA6, 0xF4, 0x23,
                     0xB7, 0xFD);
PLATFORM_DEFINE_UUID(orvBasePkg::IVirtualTreeView, 0x6D9057B1, 0x0C06, 0x4F2D, 0xA3, 0x2E, 0x8D, 0x10, 0xC4,
                     0xCA, 0x87, 0x29);
PLATFORM_DEFINE_UUID(orvBasePkg::IVirtualTreeViewEvents, 0x1CDCB300, 0x3BDA, 0x4466, 0xBC, 0x45, 0xA7, 0xFE,
                     0xBE, 0x06, 0x5A, 0x1E);
PLATFORM_DEFINE_UUID(orvBasePkg::IVTMove, 0xEB9B8279, 0x6487, 0x4ED9, 0xAC, 0x97, 0x28, 0xB8, 0xE7, 0xE5,
                     0x03, 0x3E);
