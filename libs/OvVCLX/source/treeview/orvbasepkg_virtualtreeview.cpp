#include "orvbasepkg_virtualtreeview_impl.h"

#include "../base/ovcomponent_impl.h"

#include <Faulter_Errors.h>

#include <platform/vcl/vcl_classinfo.h>
#include <platform/vcl/vcl_registry.h>
#include <platform/winuser.h>

#include <vector>

namespace orvBasePkg {

namespace VirtualTreeView_Impl {

void Check(bool condition, const char* text, int line)
{
    if (!condition)
        Faulter::ThrowAssertException(text, "orvbasepkg_virtualtreeview", line);
}

Holdwell::CoPtr<IUnknown> FindInParentChain_(Vcl::TControl* start, REFIID iid)
{
    std::vector<Vcl::TControl*> chain;
    for (Vcl::TControl* control = start; control; control = control->Parent())
        chain.push_back(control);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        void* unknown = nullptr;
        if (!(*it)->GetInterface(IID_IUnknown, &unknown) || !unknown)
            continue;
        const Holdwell::CoPtr<IUnknown> held(static_cast<IUnknown*>(unknown), false);
        void* answer = nullptr;
        if (held->QueryInterface(iid, &answer) >= 0 && answer)
            return Holdwell::CoPtr<IUnknown>(static_cast<IUnknown*>(answer), false);
    }
    return {};
}

Impl::Impl(TCustomVirtualTreeView* pControl, IUnknown* pUnknown)
    : m_Unknown(pUnknown), m_Updatable(pUnknown), m_pControl(pControl),
      m_pTreeView(Vcl::Create<TTreeView_>(pControl)),
      m_pSequensor(CreateAggregatedLoadSequensor(pControl, pUnknown))
{
    m_pTreeView->SetAlign(Vcl::alClient);
    m_pTreeView->SetParent(pControl);
    m_pTreeView->m_pImpl = this;
    m_Updatable.OnChanged.Bind<Impl, &Impl::ChangedNow>(this);
}

Impl::~Impl()
{
    // The rows deleted from now on only release their node objects.
    m_pTreeView->m_pImpl = nullptr;
}

void Delete_Impl(const Impl* pImpl)
{
    delete pImpl;
}

HRESULT Impl::QueryInterface_(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (Holdwell::AnswerInterface<vosk::IUpdatable>(iid, &m_Updatable, out) ||
        Holdwell::AnswerInterface<IActivateAfterLoad>(iid, this, out) ||
        Holdwell::AnswerInterface<IVirtualTreeView>(iid, this, out) ||
        Holdwell::AnswerInterface<Knobwork::IClipboardServer>(iid, this, out) ||
        Holdwell::AnswerInterface<Knobwork::IClipboardClient>(iid, this, out))
        return S_OK;
    const HRESULT result = m_pSequensor->QueryInterface_(iid, out);
    if (result >= 0)
        return result;
    *out = nullptr;
    return E_NOINTERFACE;
}

void Impl::ActivateAfterLoad()
{
    if (!m_pControl->ActivateAfterLoad())
        return;
    // Changes announced while the tree fills are dropped: it is built exactly once.
    const vosk::UpdatableLock discard(&m_Updatable, 2);
    RefreshNodes(IVTNodePtr(), false, false);
}

void Impl::RefreshNodes(IVTNodePtr pNode, bool bKeepExpanded, bool bKeepSelection)
{
    m_pControl->RefreshNodes(pNode, bKeepExpanded, bKeepSelection);
}

void Impl::ChangedNow()
{
    // The part counts itself up around this call, so a Changed from the owner's
    // answer is only marked.
    RefreshNodes(IVTNodePtr(), false, false);
}

} // namespace VirtualTreeView_Impl

using VirtualTreeView_Impl::Impl;

// ---- TCustomVirtualTreeView ----------------------------------------------------------------

Vcl::TClass TCustomVirtualTreeView::ClassInfo()
{
    static constexpr Vcl::TClassInfo kClass = {"TCustomVirtualTreeView", &Vcl::TWinControl::ClassInfo};
    return &kClass;
}

Vcl::TClass TCustomVirtualTreeView::ClassType() const
{
    return ClassInfo();
}

TCustomVirtualTreeView::TCustomVirtualTreeView(Vcl::TComponent* Owner) : Vcl::TWinControl(Owner)
{
    m_pImpl.Reset(new Impl(this, GetUnknown_()));
    SetDragMode(Vcl::dmManual);
    // A tree's own colour, as the inner tree paints it (and so no longer the parent's).
    SetParentColor(false);
    SetColor(Vcl::clWindow);
}

TCustomVirtualTreeView::~TCustomVirtualTreeView() = default;

void TCustomVirtualTreeView::Destroy()
{
    // The map's references go and the inner tree detaches before the rows are
    // deleted with the inner tree.
    m_pImpl.Reset();
    Vcl::TWinControl::Destroy();
}

void TCustomVirtualTreeView::AfterConstruction()
{
    Vcl::TWinControl::AfterConstruction();
    m_pImpl->m_pTreeView->SetImages(GetTreeViewImages());
}

HRESULT TCustomVirtualTreeView::QueryInterface(REFIID iid, void** out)
{
    if (Private::IsClassLibraryId(iid))
        return Vcl::TWinControl::QueryInterface(iid, out);
    return QueryInterface_(iid, out);
}

HRESULT TCustomVirtualTreeView::QueryInterface_(REFIID iid, void** out)
{
    if (!m_pImpl) {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    return m_pImpl->QueryInterface_(iid, out);
}

IUnknown* TCustomVirtualTreeView::GetUnknown_()
{
    return Private::GetUnknownOf_(this);
}

const IUnknown* TCustomVirtualTreeView::GetUnknown_() const
{
    return const_cast<TCustomVirtualTreeView*>(this)->GetUnknown_();
}

Holdwell::CoPtr<IUnknown> TCustomVirtualTreeView::GetUnknown()
{
    return Holdwell::CoPtr<IUnknown>(GetUnknown_(), true);
}

Holdwell::CoPtrC<IUnknown> TCustomVirtualTreeView::GetUnknown() const
{
    return Holdwell::CoPtrC<IUnknown>(GetUnknown_(), true);
}

ILoadSequensorPtr TCustomVirtualTreeView::Sequensor_() const
{
    return ILoadSequensorPtr(const_cast<TCustomVirtualTreeView*>(this)->GetUnknown());
}

bool TCustomVirtualTreeView::IsCompletelyLoaded() const
{
    return Sequensor_()->IsCompletelyLoaded();
}

void TCustomVirtualTreeView::ReadState(Vcl::TReader* reader)
{
    Sequensor_()->BeginLoad();
    Vcl::TWinControl::ReadState(reader);
}

void TCustomVirtualTreeView::Loaded()
{
    Vcl::TWinControl::Loaded(); // clears csLoading, which the activation waits for
    Sequensor_()->AwakeAfterLoad();
    m_pImpl->m_pTreeView->SetImages(GetTreeViewImages());
}

void TCustomVirtualTreeView::DoEnter()
{
    Vcl::TWinControl::DoEnter();
    platform::PostMessageW(m_pImpl->m_pTreeView->Handle(), VirtualTreeView_Impl::kTakeFocusMessage, 0, 0);
}

bool TCustomVirtualTreeView::CanMoveNode(IVTNodePtrC, IVTNodePtrC) const
{
    return false;
}

void TCustomVirtualTreeView::DoDblClickNode(IVTNodePtr pNode)
{
    if (const IVirtualTreeViewEventsPtr events =
            VirtualTreeView_Impl::FindInParentChain<IVirtualTreeViewEvents>(this))
        events->NodeDblClicked(pNode);
}

void TCustomVirtualTreeView::DoSelectNode(IVTNodePtr pNode)
{
    if (const IVirtualTreeViewEventsPtr events =
            VirtualTreeView_Impl::FindInParentChain<IVirtualTreeViewEvents>(this))
        events->NodeSelected(pNode);
}

bool TCustomVirtualTreeView::GetShowNodeNumbers() const
{
    return false;
}

void TCustomVirtualTreeView::MoveNode(IVTNodePtr, IVTNodePtr) {}

bool TCustomVirtualTreeView::GetHideSelection() const
{
    return m_pImpl->m_pTreeView->HideSelection();
}

void TCustomVirtualTreeView::SetHideSelection(bool value)
{
    m_pImpl->m_pTreeView->SetHideSelection(value);
}

void TCustomVirtualTreeView::SetDefaultDrawing(bool value)
{
    if (m_pImpl) {
        m_pImpl->m_pTreeView->m_bDefaultDrawing = value;
        m_pImpl->m_pTreeView->Invalidate();
    }
}

Vcl::TCustomTreeView* TCustomVirtualTreeView::InnerTreeView() const
{
    return m_pImpl->m_pTreeView;
}

// ---- TVirtualTreeView ----------------------------------------------------------------------

namespace {

const Vcl::TTypeInfo kTBoolValueEventTypeInfo = Vcl::MethodType<TBoolValueEvent>("TBoolValueEvent");
const Vcl::TTypeInfo kTVTNodeEventTypeInfo = Vcl::MethodType<TVTNodeEvent>("TVTNodeEvent");
const Vcl::TTypeInfo kTVTGetImagesEventTypeInfo = Vcl::MethodType<TVTGetImagesEvent>("TVTGetImagesEvent");
const Vcl::TTypeInfo kTVTQueryChildNodesEventTypeInfo =
    Vcl::MethodType<TVTQueryChildNodesEvent>("TVTQueryChildNodesEvent");
const Vcl::TTypeInfo kTVTQuerySiblingNodesEventTypeInfo =
    Vcl::MethodType<TVTQuerySiblingNodesEvent>("TVTQuerySiblingNodesEvent");
const Vcl::TTypeInfo kTVTCanMoveNodeEventTypeInfo =
    Vcl::MethodType<TVTCanMoveNodeEvent>("TVTCanMoveNodeEvent");
const Vcl::TTypeInfo kTVTMoveNodeEventTypeInfo = Vcl::MethodType<TVTMoveNodeEvent>("TVTMoveNodeEvent");

} // namespace

Vcl::TClass TVirtualTreeView::ClassInfo()
{
    namespace P = Vcl::ControlProps;
    using Vcl::Default;
    using Vcl::Read;
    using Vcl::Write;
    using T = TVirtualTreeView;
    static constexpr Vcl::TPropInfo kProperties[] = {
        P::Align,
        P::Anchors,
        P::WindowColor,
        P::Constraints,
        P::Enabled,
        P::Font,
        P::ParentWindowColor,
        P::ParentFont,
        P::ParentShowHint,
        P::ShowHint,
        P::TabOrder,
        P::TabStop,
        P::Visible,
        {"ActivateAfterLoad", &Vcl::kBooleanTypeInfo, Read<&T::ActivateAfterLoad>,
         Write<&T::SetActivateAfterLoad>, Default(true)},
        {"HideSelection", &Vcl::kBooleanTypeInfo, Read<&T::GetHideSelection>, Write<&T::SetHideSelection>,
         Default(true)},
        {"OnCanCopyToClipboard", &kTBoolValueEventTypeInfo, Read<&T::OnCanCopyToClipboard>,
         Write<&T::OnCanCopyToClipboard>},
        {"OnCanCutToClipboard", &kTBoolValueEventTypeInfo, Read<&T::OnCanCutToClipboard>,
         Write<&T::OnCanCutToClipboard>},
        {"OnCanPasteFromClipboard", &kTBoolValueEventTypeInfo, Read<&T::OnCanPasteFromClipboard>,
         Write<&T::OnCanPasteFromClipboard>},
        {"OnCopyToClipboard", &Vcl::kTNotifyEventTypeInfo, Read<&T::OnCopyToClipboard>,
         Write<&T::OnCopyToClipboard>},
        {"OnCutToClipboard", &Vcl::kTNotifyEventTypeInfo, Read<&T::OnCutToClipboard>,
         Write<&T::OnCutToClipboard>},
        {"OnPasteFromClipboard", &Vcl::kTNotifyEventTypeInfo, Read<&T::OnPasteFromClipboard>,
         Write<&T::OnPasteFromClipboard>},
        {"OnDblClickNode", &kTVTNodeEventTypeInfo, Read<&T::OnDblClickNode>, Write<&T::OnDblClickNode>},
        {"OnGetTreeViewImages", &kTVTGetImagesEventTypeInfo, Read<&T::OnGetTreeViewImages>,
         Write<&T::OnGetTreeViewImages>},
        {"OnQueryChildNodes", &kTVTQueryChildNodesEventTypeInfo, Read<&T::OnQueryChildNodes>,
         Write<&T::OnQueryChildNodes>},
        {"OnQuerySiblingNodes", &kTVTQuerySiblingNodesEventTypeInfo, Read<&T::OnQuerySiblingNodes>,
         Write<&T::OnQuerySiblingNodes>},
        {"OnSelectNode", &kTVTNodeEventTypeInfo, Read<&T::OnSelectNode>, Write<&T::OnSelectNode>},
        {"OnCanMoveNodeEvent", &kTVTCanMoveNodeEventTypeInfo, Read<&T::OnCanMoveNodeEvent>,
         Write<&T::OnCanMoveNodeEvent>},
        {"OnMoveNodeEvent", &kTVTMoveNodeEventTypeInfo, Read<&T::OnMoveNodeEvent>,
         Write<&T::OnMoveNodeEvent>},
    };
    static constexpr Vcl::TClassInfo kClass = {"TVirtualTreeView",
                                               &TCustomVirtualTreeView::ClassInfo,
                                               &Vcl::ComponentFactory<TVirtualTreeView>,
                                               nullptr,
                                               {},
                                               kProperties};
    return &kClass;
}

Vcl::TClass TVirtualTreeView::ClassType() const
{
    return ClassInfo();
}

TVirtualTreeView::TVirtualTreeView(Vcl::TComponent* Owner) : TCustomVirtualTreeView(Owner) {}

TVirtualTreeView::~TVirtualTreeView() = default;

bool TVirtualTreeView::CanMoveNode(IVTNodePtrC pDstNode, IVTNodePtrC pSrcNode) const
{
    bool canMove = false;
    if (OnCanMoveNodeEvent)
        OnCanMoveNodeEvent(this, pDstNode, pSrcNode, canMove);
    return canMove;
}

void TVirtualTreeView::DoDblClickNode(IVTNodePtr pNode)
{
    if (OnDblClickNode)
        OnDblClickNode(this, pNode);
    TCustomVirtualTreeView::DoDblClickNode(pNode);
}

void TVirtualTreeView::DoSelectNode(IVTNodePtr pNode)
{
    if (OnSelectNode)
        OnSelectNode(this, pNode);
    TCustomVirtualTreeView::DoSelectNode(pNode);
}

Vcl::TImageList* TVirtualTreeView::GetTreeViewImages()
{
    Vcl::TImageList* pImageList = nullptr;
    if (OnGetTreeViewImages)
        OnGetTreeViewImages(this, pImageList);
    return pImageList;
}

void TVirtualTreeView::MoveNode(IVTNodePtr pDstNode, IVTNodePtr pSrcNode)
{
    if (OnMoveNodeEvent)
        OnMoveNodeEvent(this, pDstNode, pSrcNode);
}

void TVirtualTreeView::QueryChildNodes(IVTNodePtr pParentNode, const HashObjectTable* pExpanded,
                                       const IHashPtrC& pSelected)
{
    if (OnQueryChildNodes)
        OnQueryChildNodes(this, pParentNode, pExpanded, pSelected);
}

void TVirtualTreeView::QuerySiblingNodes(IHashPtrC pObj)
{
    if (OnQuerySiblingNodes)
        OnQuerySiblingNodes(this, pObj);
}

namespace Orvbasepkg_virtualtreeview {

void Register()
{
    Vcl::RegisterComponents("orv Std", {TVirtualTreeView::ClassInfo()});
}

} // namespace Orvbasepkg_virtualtreeview

} // namespace orvBasePkg
