// TCustomTreeView and TTreeView: the window, its notices, custom drawing and sorting.
#include "platform/vcl/vcl_treeview.h"

#include "vcl_itemviews.h"

#include <platform/codepage.h>

#include <algorithm>

namespace Vcl {

using namespace platform;

namespace {

constexpr const char* kSortTypeIdentifiers[] = {"stNone", "stData", "stText", "stBoth"};
constexpr std::uintptr_t kChangeTimer = 0x7C4A;

TTreeNode* NodeOf(LPARAM lParam)
{
    return reinterpret_cast<TTreeNode*>(lParam);
}

} // namespace

const TTypeInfo kTSortTypeTypeInfo = EnumType("TSortType", kSortTypeIdentifiers);
const TTypeInfo kTTVChangingEventTypeInfo = MethodType<TTVChangingEvent>("TTVChangingEvent");
const TTypeInfo kTTVChangedEventTypeInfo = MethodType<TTVChangedEvent>("TTVChangedEvent");
const TTypeInfo kTTVExpandingEventTypeInfo = MethodType<TTVExpandingEvent>("TTVExpandingEvent");
const TTypeInfo kTTVCollapsingEventTypeInfo = MethodType<TTVCollapsingEvent>("TTVCollapsingEvent");
const TTypeInfo kTTVExpandedEventTypeInfo = MethodType<TTVExpandedEvent>("TTVExpandedEvent");
const TTypeInfo kTTVEditingEventTypeInfo = MethodType<TTVEditingEvent>("TTVEditingEvent");
const TTypeInfo kTTVEditedEventTypeInfo = MethodType<TTVEditedEvent>("TTVEditedEvent");
const TTypeInfo kTTVCompareEventTypeInfo = MethodType<TTVCompareEvent>("TTVCompareEvent");
const TTypeInfo kTTVCustomDrawEventTypeInfo = MethodType<TTVCustomDrawEvent>("TTVCustomDrawEvent");
const TTypeInfo kTTVCustomDrawItemEventTypeInfo =
    MethodType<TTVCustomDrawItemEvent>("TTVCustomDrawItemEvent");
const TTypeInfo kTTVAdvancedCustomDrawEventTypeInfo =
    MethodType<TTVAdvancedCustomDrawEvent>("TTVAdvancedCustomDrawEvent");
const TTypeInfo kTTVAdvancedCustomDrawItemEventTypeInfo =
    MethodType<TTVAdvancedCustomDrawItemEvent>("TTVAdvancedCustomDrawItemEvent");

// ---- class records -------------------------------------------------------------------------

TClass TCustomTreeView::ClassInfo()
{
    static constexpr TMessageEntry kMessages[] = {
        MessageHandler<&TCustomTreeView::CNNotify>(CN_NOTIFY),
        MessageHandler<&TCustomTreeView::WMLButtonDown>(WM_LBUTTONDOWN),
        MessageHandler<&TCustomTreeView::WMTimer>(WM_TIMER),
    };
    static constexpr TClassInfo kClass = {
        "TCustomTreeView", &TWinControl::ClassInfo, nullptr, nullptr, {}, {}, {}, {}, kMessages};
    return &kClass;
}

TClass TCustomTreeView::ClassType() const
{
    return ClassInfo();
}

namespace TreeProps {
using T = TCustomTreeView;
inline constexpr TPropInfo kProperties[] = {
    ControlProps::Align,
    ControlProps::Anchors,
    {"AutoExpand", &kBooleanTypeInfo, Read<&T::AutoExpand>, Write<&T::SetAutoExpand>, Default(false)},
    ControlProps::BevelEdges,
    ControlProps::BevelInner,
    ControlProps::BevelKind,
    ControlProps::BevelOuter,
    ControlProps::BevelWidth,
    ControlProps::BiDiMode,
    {"BorderStyle", &kTBorderStyleTypeInfo, Read<&T::BorderStyle>, Write<&T::SetBorderStyle>,
     Default(bsSingle)},
    ControlProps::BorderWidth,
    {"ChangeDelay", &kIntegerTypeInfo, Read<&T::ChangeDelay>, Write<&T::SetChangeDelay>, Default(0)},
    // Its own colour, clWindow, is not stored.
    {"Color", &kTColorTypeInfo, Read<&TControl::Color>, Write<&TControl::SetColor>, Default(clWindow),
     StoredBy<&T::IsColorStored_>},
    ControlProps::Constraints,
    ControlProps::Ctl3D,
    ControlProps::DragCursor,
    ControlProps::DragKind,
    ControlProps::DragMode,
    ControlProps::Enabled,
    ControlProps::Font,
    {"HideSelection", &kBooleanTypeInfo, Read<&T::HideSelection>, Write<&T::SetHideSelection>, Default(true)},
    {"HotTrack", &kBooleanTypeInfo, Read<&T::HotTrack>, Write<&T::SetHotTrack>, Default(false)},
    {"Images", &ClassTypeInfo<TCustomImageList>, Read<&T::Images>, Write<&T::SetImages>},
    {"Indent", &kIntegerTypeInfo, Read<&T::Indent>, Write<&T::SetIndent>, Default(19)},
    ControlProps::ParentBiDiMode,
    {"ParentColor", &kBooleanTypeInfo, Read<&TControl::ParentColor>, Write<&TControl::SetParentColor>,
     Default(false)},
    ControlProps::ParentCtl3D,
    ControlProps::ParentFont,
    ControlProps::ParentShowHint,
    ControlProps::PopupMenu,
    {"ReadOnly", &kBooleanTypeInfo, Read<&T::ReadOnly>, Write<&T::SetReadOnly>, Default(false)},
    {"RightClickSelect", &kBooleanTypeInfo, Read<&T::RightClickSelect>, Write<&T::SetRightClickSelect>,
     Default(false)},
    {"RowSelect", &kBooleanTypeInfo, Read<&T::RowSelect>, Write<&T::SetRowSelect>, Default(false)},
    {"ShowButtons", &kBooleanTypeInfo, Read<&T::ShowButtons>, Write<&T::SetShowButtons>, Default(true)},
    ControlProps::ShowHint,
    {"ShowLines", &kBooleanTypeInfo, Read<&T::ShowLines>, Write<&T::SetShowLines>, Default(true)},
    {"ShowRoot", &kBooleanTypeInfo, Read<&T::ShowRoot>, Write<&T::SetShowRoot>, Default(true)},
    {"SortType", &kTSortTypeTypeInfo, Read<&T::SortType>, Write<&T::SetSortType>, Default(stNone)},
    {"StateImages", &ClassTypeInfo<TCustomImageList>, Read<&T::StateImages>, Write<&T::SetStateImages>},
    ControlProps::TabOrder,
    {"TabStop", &kBooleanTypeInfo, Read<&TWinControl::TabStop>, Write<&TWinControl::SetTabStop>,
     Default(true)},
    {"ToolTips", &kBooleanTypeInfo, Read<&T::ToolTips>, Write<&T::SetToolTips>, Default(true)},
    ControlProps::Visible,
    {"OnAdvancedCustomDraw", &kTTVAdvancedCustomDrawEventTypeInfo, Read<&T::OnAdvancedCustomDraw>,
     Write<&T::OnAdvancedCustomDraw>},
    {"OnAdvancedCustomDrawItem", &kTTVAdvancedCustomDrawItemEventTypeInfo, Read<&T::OnAdvancedCustomDrawItem>,
     Write<&T::OnAdvancedCustomDrawItem>},
    {"OnChange", &kTTVChangedEventTypeInfo, Read<&T::OnChange>, Write<&T::OnChange>},
    {"OnChanging", &kTTVChangingEventTypeInfo, Read<&T::OnChanging>, Write<&T::OnChanging>},
    ControlProps::OnClick,
    {"OnCollapsed", &kTTVExpandedEventTypeInfo, Read<&T::OnCollapsed>, Write<&T::OnCollapsed>},
    {"OnCollapsing", &kTTVCollapsingEventTypeInfo, Read<&T::OnCollapsing>, Write<&T::OnCollapsing>},
    {"OnCompare", &kTTVCompareEventTypeInfo, Read<&T::OnCompare>, Write<&T::OnCompare>},
    ControlProps::OnContextPopup,
    {"OnCustomDraw", &kTTVCustomDrawEventTypeInfo, Read<&T::OnCustomDraw>, Write<&T::OnCustomDraw>},
    {"OnCustomDrawItem", &kTTVCustomDrawItemEventTypeInfo, Read<&T::OnCustomDrawItem>,
     Write<&T::OnCustomDrawItem>},
    ControlProps::OnDblClick,
    {"OnDeletion", &kTTVExpandedEventTypeInfo, Read<&T::OnDeletion>, Write<&T::OnDeletion>},
    ControlProps::OnDragDrop,
    ControlProps::OnDragOver,
    {"OnEdited", &kTTVEditedEventTypeInfo, Read<&T::OnEdited>, Write<&T::OnEdited>},
    {"OnEditing", &kTTVEditingEventTypeInfo, Read<&T::OnEditing>, Write<&T::OnEditing>},
    ControlProps::OnEndDock,
    ControlProps::OnEndDrag,
    ControlProps::OnEnter,
    ControlProps::OnExit,
    {"OnExpanding", &kTTVExpandingEventTypeInfo, Read<&T::OnExpanding>, Write<&T::OnExpanding>},
    {"OnExpanded", &kTTVExpandedEventTypeInfo, Read<&T::OnExpanded>, Write<&T::OnExpanded>},
    {"OnGetImageIndex", &kTTVExpandedEventTypeInfo, Read<&T::OnGetImageIndex>, Write<&T::OnGetImageIndex>},
    {"OnGetSelectedIndex", &kTTVExpandedEventTypeInfo, Read<&T::OnGetSelectedIndex>,
     Write<&T::OnGetSelectedIndex>},
    ControlProps::OnKeyDown,
    ControlProps::OnKeyPress,
    ControlProps::OnKeyUp,
    ControlProps::OnMouseDown,
    ControlProps::OnMouseMove,
    ControlProps::OnMouseUp,
    ControlProps::OnStartDock,
    ControlProps::OnStartDrag,
    {"Items", &ClassTypeInfo<TTreeNodes>, Read<&T::Items>, Write<&T::SetItems>},
};
} // namespace TreeProps

TClass TTreeView::ClassInfo()
{
    static constexpr TClassInfo kClass = {
        "TTreeView", &TCustomTreeView::ClassInfo, &ComponentFactory<TTreeView>, nullptr,
        {},          TreeProps::kProperties};
    return &kClass;
}

TClass TTreeView::ClassType() const
{
    return ClassInfo();
}

// ---- construction --------------------------------------------------------------------------

TCustomTreeView::TCustomTreeView(TComponent* owner) : TWinControl(owner)
{
    m_controlStyle.Exclude(csCaptureMouse);
    m_controlStyle.Exclude(csClickEvents);
    m_controlStyle.Exclude(csSetCaption);
    m_controlStyle.Include(csDisplayDragImage);
    SetBounds(Left(), Top(), 121, 97);
    SetTabStop(true);
    SetColor(clWindow);
    SetParentColor(false);
    m_nodes.reset(CreateNodes());
    m_canvas = CreateOwned<TCanvas>();
    m_imageLink = CreateOwned<TChangeLink>();
    m_imageLink->OnChange = TNotifyEvent(this, &TCustomTreeView::ImageListChange_);
    m_stateLink = CreateOwned<TChangeLink>();
    m_stateLink->OnChange = TNotifyEvent(this, &TCustomTreeView::ImageListChange_);
}

TCustomTreeView::~TCustomTreeView() = default;

TTreeNode* TCustomTreeView::CreateNode()
{
    return CreateOwned<TTreeNode>(m_nodes.get()).release();
}

TTreeNodes* TCustomTreeView::CreateNodes()
{
    return CreateOwned<TTreeNodes>(this).release();
}

void TCustomTreeView::Destroy()
{
    // OnDeletion runs for every node while the tree is still whole.
    if (m_nodes)
        m_nodes->Clear();
    if (HandleAllocated())
        KillTimer(Handle(), kChangeTimer);
    SetImages(nullptr);
    SetStateImages(nullptr);
    TWinControl::Destroy();
}

void TCustomTreeView::SetItems(TTreeNodes* value)
{
    m_nodes->Assign(value);
}

LRESULT TCustomTreeView::Send_(UINT msg, WPARAM wParam, LPARAM lParam) const
{
    return SendMessageW(const_cast<TCustomTreeView*>(this)->Handle(), msg, wParam, lParam);
}

// ---- the window ----------------------------------------------------------------------------

void TCustomTreeView::CreateParams(TCreateParams& params)
{
    const INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_TREEVIEW_CLASSES};
    InitCommonControlsEx(&init);
    TWinControl::CreateParams(params);
    CreateSubClass(params, WC_TREEVIEWW);
    if (m_showButtons)
        params.Style |= TVS_HASBUTTONS;
    if (m_showLines)
        params.Style |= TVS_HASLINES;
    if (m_showRoot)
        params.Style |= TVS_LINESATROOT;
    if (!m_readOnly)
        params.Style |= TVS_EDITLABELS;
    if (!m_hideSelection)
        params.Style |= TVS_SHOWSELALWAYS;
    if (!m_toolTips)
        params.Style |= TVS_NOTOOLTIPS;
    if (m_hotTrack)
        params.Style |= TVS_TRACKSELECT;
    if (m_rowSelect)
        params.Style |= TVS_FULLROWSELECT;
    if (m_borderStyle == bsSingle)
        params.ExStyle |= WS_EX_CLIENTEDGE;
    params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TCustomTreeView::CreateWnd()
{
    TWinControl::CreateWnd();
    if (m_indent != 19)
        Send_(TVM_SETINDENT, WPARAM(m_indent), 0);
    if (m_images)
        Send_(TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(m_images->Handle()));
    if (m_stateImages)
        Send_(TVM_SETIMAGELIST, TVSIL_STATE, reinterpret_cast<LPARAM>(m_stateImages->Handle()));
    if (!m_nodes->m_roots.empty()) {
        // The nodes come back as they were: the notices of the refill are no change.
        ++m_expanding;
        Send_(WM_SETREDRAW, 0, 0);
        try {
            for (TTreeNode* root : m_nodes->m_roots)
                InsertItems_(root, TVI_LAST);
            if (m_selected)
                Send_(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(m_selected->m_item));
            if (m_top)
                Send_(TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(m_top->m_item));
            if (m_dropTarget)
                Send_(TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(m_dropTarget->m_item));
        } catch (...) {
            --m_expanding;
            throw;
        }
        --m_expanding;
        if (m_nodes->m_updateCount == 0)
            Send_(WM_SETREDRAW, 1, 0);
    } else if (m_nodes->m_updateCount > 0) {
        Send_(WM_SETREDRAW, 0, 0);
    }
    // A change not yet told when the old window went is told from the new one.
    if (m_changePending)
        SetTimer(Handle(), kChangeTimer, UINT(std::max(m_changeDelay, 1)), nullptr);
}

void TCustomTreeView::DestroyWnd()
{
    if (HandleAllocated()) {
        // What only the window knew goes into the nodes.
        for (TTreeNode* n = m_nodes->GetFirstNode(); n; n = n->GetNext())
            n->m_expanded = n->Expanded();
        m_selected = Selected();
        m_top = TopItem();
        m_dropTarget = DropTarget();
    }
    m_destroyingItems = true;
    try {
        TWinControl::DestroyWnd();
    } catch (...) {
        m_destroyingItems = false;
        throw;
    }
    m_destroyingItems = false;
    for (TTreeNode* n = m_nodes->GetFirstNode(); n; n = n->GetNext())
        n->m_item = nullptr;
}

void TCustomTreeView::InsertItems_(TTreeNode* node, HTREEITEM after)
{
    const std::u16string text = Decode(
        kCp1252, std::string_view(node->m_text.c_str() ? node->m_text.c_str() : "", node->m_text.Length()));
    TVINSERTSTRUCTW in{};
    in.hParent = node->m_parent ? node->m_parent->m_item : TVI_ROOT;
    in.hInsertAfter = after;
    in.itemex.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE;
    in.itemex.pszText = const_cast<char16_t*>(text.c_str());
    // The images are asked for at each paint, so that OnGetImageIndex can choose them.
    in.itemex.iImage = I_IMAGECALLBACK;
    in.itemex.iSelectedImage = I_IMAGECALLBACK;
    in.itemex.lParam = reinterpret_cast<LPARAM>(node);
    in.itemex.state = node->ItemState_() | (node->m_expanded ? TVIS_EXPANDED | TVIS_EXPANDEDONCE : 0);
    in.itemex.stateMask =
        TVIS_CUT | TVIS_OVERLAYMASK | TVIS_STATEIMAGEMASK | TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    if (node->m_hasChildren) {
        in.itemex.mask |= TVIF_CHILDREN;
        in.itemex.cChildren = 1;
    }
    node->m_item = reinterpret_cast<HTREEITEM>(Send_(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
    if (!node->m_item)
        RaiseLastOSError();
    for (TTreeNode* child : node->m_children)
        InsertItems_(child, TVI_LAST);
}

void TCustomTreeView::SetStyle_(::DWORD bit, bool on)
{
    if (!HandleAllocated())
        return;
    const auto style = ::DWORD(GetWindowLongPtrW(Handle(), GWL_STYLE));
    SetWindowLongPtrW(Handle(), GWL_STYLE, LONG_PTR(on ? style | bit : style & ~bit));
    Invalidate();
}

void TCustomTreeView::SetBorderStyle(TBorderStyle value)
{
    if (m_borderStyle == value)
        return;
    m_borderStyle = value;
    RecreateWnd();
}

void TCustomTreeView::SetHideSelection(bool value)
{
    m_hideSelection = value;
    SetStyle_(TVS_SHOWSELALWAYS, !value);
}

void TCustomTreeView::SetHotTrack(bool value)
{
    m_hotTrack = value;
    SetStyle_(TVS_TRACKSELECT, value);
}

void TCustomTreeView::SetReadOnly(bool value)
{
    m_readOnly = value;
    SetStyle_(TVS_EDITLABELS, !value);
}

void TCustomTreeView::SetRowSelect(bool value)
{
    m_rowSelect = value;
    SetStyle_(TVS_FULLROWSELECT, value);
}

void TCustomTreeView::SetShowButtons(bool value)
{
    m_showButtons = value;
    SetStyle_(TVS_HASBUTTONS, value);
}

void TCustomTreeView::SetShowLines(bool value)
{
    m_showLines = value;
    SetStyle_(TVS_HASLINES, value);
}

void TCustomTreeView::SetShowRoot(bool value)
{
    m_showRoot = value;
    SetStyle_(TVS_LINESATROOT, value);
}

void TCustomTreeView::SetToolTips(bool value)
{
    m_toolTips = value;
    SetStyle_(TVS_NOTOOLTIPS, !value);
}

int TCustomTreeView::Indent() const
{
    return HandleAllocated() ? int(Send_(TVM_GETINDENT, 0, 0)) : m_indent;
}

void TCustomTreeView::SetIndent(int value)
{
    m_indent = value;
    if (HandleAllocated())
        Send_(TVM_SETINDENT, WPARAM(value), 0);
}

// ---- image lists ---------------------------------------------------------------------------

void TCustomTreeView::SetImages(TCustomImageList* value)
{
    SetImageListReference(m_images, value, m_imageLink.get(), this);
    if (HandleAllocated())
        Send_(TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(value ? value->Handle() : nullptr));
}

void TCustomTreeView::SetStateImages(TCustomImageList* value)
{
    SetImageListReference(m_stateImages, value, m_stateLink.get(), this);
    if (HandleAllocated())
        Send_(TVM_SETIMAGELIST, TVSIL_STATE, reinterpret_cast<LPARAM>(value ? value->Handle() : nullptr));
}

void TCustomTreeView::ImageListChange_(TObject* sender)
{
    if (!HandleAllocated())
        return;
    // A list changed (its handle may be new): the window gets it again.
    if (sender == m_images)
        Send_(TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(m_images->Handle()));
    else if (sender == m_stateImages)
        Send_(TVM_SETIMAGELIST, TVSIL_STATE, reinterpret_cast<LPARAM>(m_stateImages->Handle()));
}

void TCustomTreeView::Notification(TComponent* component, TOperation operation)
{
    TWinControl::Notification(component, operation);
    if (operation != opRemove)
        return;
    if (component == m_images)
        SetImages(nullptr);
    if (component == m_stateImages)
        SetStateImages(nullptr);
}

void TCustomTreeView::Loaded()
{
    TWinControl::Loaded();
    if (m_sortType != stNone)
        SortChildren_(nullptr, true, nullptr, 0);
}

// ---- selection, top item, drop target ------------------------------------------------------

TTreeNode* TCustomTreeView::Selected() const
{
    if (!HasItems_())
        return m_selected;
    return m_nodes->GetNode(reinterpret_cast<HTREEITEM>(Send_(TVM_GETNEXTITEM, TVGN_CARET, 0)));
}

void TCustomTreeView::SetSelected(TTreeNode* value)
{
    if (!HasItems_()) {
        m_selected = value;
        return;
    }
    Send_(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(value ? value->m_item : nullptr));
}

TTreeNode* TCustomTreeView::TopItem() const
{
    if (!HasItems_())
        return m_top;
    return m_nodes->GetNode(reinterpret_cast<HTREEITEM>(Send_(TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0)));
}

void TCustomTreeView::SetTopItem(TTreeNode* value)
{
    if (!HasItems_()) {
        m_top = value;
        return;
    }
    if (value)
        Send_(TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(value->m_item));
}

TTreeNode* TCustomTreeView::DropTarget() const
{
    if (!HasItems_())
        return m_dropTarget;
    return m_nodes->GetNode(reinterpret_cast<HTREEITEM>(Send_(TVM_GETNEXTITEM, TVGN_DROPHILITE, 0)));
}

void TCustomTreeView::SetDropTarget(TTreeNode* value)
{
    if (!HasItems_()) {
        m_dropTarget = value;
        return;
    }
    Send_(TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(value ? value->m_item : nullptr));
}

// ---- hit tests -----------------------------------------------------------------------------

TTreeNode* TCustomTreeView::GetNodeAt(int x, int y)
{
    TVHITTESTINFO info{{x, y}, 0, nullptr};
    const auto item = reinterpret_cast<HTREEITEM>(Send_(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
    if (!item)
        return nullptr;
    if (!m_rowSelect && !(info.flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)))
        return nullptr;
    return m_nodes->GetNode(item);
}

THitTests TCustomTreeView::GetHitTestInfoAt(int x, int y)
{
    TVHITTESTINFO info{{x, y}, 0, nullptr};
    Send_(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info));
    static constexpr std::pair<UINT, THitTest> kFlags[] = {
        {TVHT_ABOVE, htAbove},           {TVHT_BELOW, htBelow},         {TVHT_NOWHERE, htNowhere},
        {TVHT_ONITEMBUTTON, htOnButton}, {TVHT_ONITEMICON, htOnIcon},   {TVHT_ONITEMINDENT, htOnIndent},
        {TVHT_ONITEMLABEL, htOnLabel},   {TVHT_ONITEMRIGHT, htOnRight}, {TVHT_ONITEMSTATEICON, htOnStateIcon},
        {TVHT_TOLEFT, htToLeft},         {TVHT_TORIGHT, htToRight},
    };
    THitTests tests;
    for (const auto& [flag, test] : kFlags)
        if (info.flags & flag)
            tests.Include(test);
    if (info.flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON))
        tests.Include(htOnItem);
    return tests;
}

bool TCustomTreeView::IsEditing()
{
    return HandleAllocated() && Send_(TVM_GETEDITCONTROL, 0, 0) != 0;
}

void TCustomTreeView::FullExpand()
{
    for (std::size_t i = 0; i < m_nodes->m_roots.size(); ++i)
        m_nodes->m_roots[i]->Expand(true);
}

void TCustomTreeView::FullCollapse()
{
    for (std::size_t i = 0; i < m_nodes->m_roots.size(); ++i)
        m_nodes->m_roots[i]->Collapse(true);
}

TCustomImageList* TCustomTreeView::GetDragImages()
{
    if (!m_dragged || !HasItems_() || !m_dragged->m_item)
        return nullptr;
    const auto list = reinterpret_cast<HIMAGELIST>(
        Send_(TVM_CREATEDRAGIMAGE, 0, reinterpret_cast<LPARAM>(m_dragged->m_item)));
    if (!list)
        return nullptr;
    if (!m_dragImages)
        m_dragImages = CreateOwned<TCustomImageList>(nullptr);
    m_dragImages->SetHandle(list);
    return m_dragImages.get();
}

// ---- sorting -------------------------------------------------------------------------------

int TCustomTreeView::CompareNodes_(TTreeNode* a, TTreeNode* b, TTVCompare compare, std::intptr_t data)
{
    if (compare)
        return compare(reinterpret_cast<std::intptr_t>(a->m_data), reinterpret_cast<std::intptr_t>(b->m_data),
                       data);
    if (OnCompare) {
        int result = 0;
        OnCompare(this, a, b, data, result);
        return result;
    }
    return AnsiCompareText(a->m_text, b->m_text);
}

void TCustomTreeView::SortChildren_(TTreeNode* parent, bool recurse, TTVCompare compare, std::intptr_t data)
{
    std::deque<TTreeNode*>& children = m_nodes->ListOf_(parent);
    std::stable_sort(children.begin(), children.end(),
                     [&](TTreeNode* a, TTreeNode* b) { return CompareNodes_(a, b, compare, data) < 0; });
    m_nodes->Renumber_(parent, 0);
    m_nodes->Invalidate_();
    ReorderItems_(parent);
    if (recurse)
        for (TTreeNode* child : children)
            if (!child->m_children.empty())
                SortChildren_(child, true, compare, data);
}

void TCustomTreeView::ReorderItems_(TTreeNode* parent)
{
    if (!HasItems_() || (parent && !parent->m_item))
        return;
    // The nodes' indexes are the order.
    TVSORTCB sort{parent ? parent->m_item : TVI_ROOT,
                  [](LPARAM a, LPARAM b, LPARAM) -> int {
                      const int ka = NodeOf(a)->m_index;
                      const int kb = NodeOf(b)->m_index;
                      return ka < kb ? -1 : ka > kb ? 1 : 0;
                  },
                  0};
    Send_(TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort));
}

void TCustomTreeView::SortedPlace_(TTreeNode* node)
{
    SortChildren_(node->m_parent, false, nullptr, 0);
}

void TCustomTreeView::SetSortType(TSortType value)
{
    if (m_sortType == value)
        return;
    m_sortType = value;
    if (value != stNone && !ComponentState().Contains(csLoading))
        SortChildren_(nullptr, true, nullptr, 0);
}

bool TCustomTreeView::AlphaSort(bool recurse)
{
    return CustomSort(nullptr, 0, recurse);
}

bool TCustomTreeView::CustomSort(TTVCompare compare, std::intptr_t data, bool recurse)
{
    SortChildren_(nullptr, recurse, compare, data);
    return true;
}

void TCustomTreeView::SendExpand_(TTreeNode* node, WPARAM how)
{
    if (!HasItems_() || !node->m_item)
        return;
    ++m_expanding;
    try {
        Send_(TVM_EXPAND, how, reinterpret_cast<LPARAM>(node->m_item));
    } catch (...) {
        --m_expanding;
        throw;
    }
    --m_expanding;
}

// ---- the overridable steps -----------------------------------------------------------------

bool TCustomTreeView::CanChange(TTreeNode* node)
{
    bool allow = true;
    if (OnChanging)
        OnChanging(this, node, allow);
    return allow;
}

void TCustomTreeView::Change(TTreeNode* node)
{
    if (OnChange)
        OnChange(this, node);
}

bool TCustomTreeView::CanExpand(TTreeNode* node)
{
    bool allow = true;
    if (OnExpanding)
        OnExpanding(this, node, allow);
    return allow;
}

void TCustomTreeView::Expand(TTreeNode* node)
{
    if (OnExpanded)
        OnExpanded(this, node);
}

bool TCustomTreeView::CanCollapse(TTreeNode* node)
{
    bool allow = true;
    if (OnCollapsing)
        OnCollapsing(this, node, allow);
    return allow;
}

void TCustomTreeView::Collapse(TTreeNode* node)
{
    if (OnCollapsed)
        OnCollapsed(this, node);
}

bool TCustomTreeView::CanEdit(TTreeNode* node)
{
    bool allow = !m_readOnly;
    if (OnEditing)
        OnEditing(this, node, allow);
    return allow;
}

void TCustomTreeView::Edit(const TVITEMW& item)
{
    TTreeNode* node = m_nodes->GetNode(item.hItem);
    if (!node || !item.pszText)
        return;
    AnsiString text = Private::Narrow(item.pszText);
    if (OnEdited)
        OnEdited(this, node, text);
    node->SetText(text);
}

void TCustomTreeView::Delete(TTreeNode* node)
{
    if (OnDeletion)
        OnDeletion(this, node);
}

void TCustomTreeView::GetImageIndex(TTreeNode* node)
{
    if (OnGetImageIndex)
        OnGetImageIndex(this, node);
}

void TCustomTreeView::GetSelectedIndex(TTreeNode* node)
{
    if (OnGetSelectedIndex)
        OnGetSelectedIndex(this, node);
}

bool TCustomTreeView::IsCustomDrawn(TCustomDrawTarget target, TCustomDrawStage stage)
{
    if (target == dtControl)
        return stage == cdPrePaint ? bool(OnCustomDraw) || bool(OnAdvancedCustomDraw)
                                   : bool(OnAdvancedCustomDraw);
    return stage == cdPrePaint ? bool(OnCustomDrawItem) || bool(OnAdvancedCustomDrawItem)
                               : bool(OnAdvancedCustomDrawItem);
}

bool TCustomTreeView::CustomDraw(const TRect& rect, TCustomDrawStage stage)
{
    bool defaultDraw = true;
    if (stage == cdPrePaint && OnCustomDraw)
        OnCustomDraw(this, rect, defaultDraw);
    if (OnAdvancedCustomDraw)
        OnAdvancedCustomDraw(this, rect, stage, defaultDraw);
    return defaultDraw;
}

bool TCustomTreeView::CustomDrawItem(TTreeNode* node, TCustomDrawState state, TCustomDrawStage stage,
                                     bool& paintImages)
{
    bool defaultDraw = true;
    if (stage == cdPrePaint && OnCustomDrawItem)
        OnCustomDrawItem(this, node, state, defaultDraw);
    if (OnAdvancedCustomDrawItem)
        OnAdvancedCustomDrawItem(this, node, state, stage, paintImages, defaultDraw);
    return defaultDraw;
}

// ---- the notices ---------------------------------------------------------------------------

void TCustomTreeView::WMLButtonDown(TMessage& message)
{
    Private::PressWithoutAutomaticDrag(this, [&] { TWinControl::WMLButtonDown(message); });
}

void TCustomTreeView::WMTimer(TMessage& message)
{
    if (message.WParam != kChangeTimer) {
        DefaultHandler(message);
        return;
    }
    KillTimer(Handle(), kChangeTimer);
    m_changePending = false;
    Change(Selected());
}

void TCustomTreeView::CNNotify(TMessage& message)
{
    auto* header = reinterpret_cast<NMHDR*>(message.LParam);
    auto* tree = reinterpret_cast<NMTREEVIEWW*>(message.LParam);
    message.Result = 0;
    switch (header->code) {
    case TVN_SELCHANGINGW:
        if (!m_expanding)
            message.Result = CanChange(NodeOf(tree->itemNew.lParam)) ? 0 : 1;
        break;
    case TVN_SELCHANGEDW:
        if (m_expanding)
            break;
        if (m_changeDelay > 0) {
            // Only the last of a run of changes is told.
            m_changePending = true;
            SetTimer(Handle(), kChangeTimer, UINT(m_changeDelay), nullptr);
        } else {
            Change(NodeOf(tree->itemNew.lParam));
        }
        break;
    case TVN_ITEMEXPANDINGW:
        if (!m_expanding) {
            TTreeNode* node = NodeOf(tree->itemNew.lParam);
            const bool allow = (tree->action & TVE_EXPAND) ? CanExpand(node) : CanCollapse(node);
            message.Result = allow ? 0 : 1;
        }
        break;
    case TVN_ITEMEXPANDEDW:
        if (!m_expanding) {
            TTreeNode* node = NodeOf(tree->itemNew.lParam);
            if (tree->action & TVE_EXPAND)
                Expand(node);
            else
                Collapse(node);
        }
        break;
    case TVN_DELETEITEMW: {
        TTreeNode* node = NodeOf(tree->itemOld.lParam);
        if (!node)
            break;
        node->m_item = nullptr;
        // Descendants come first, so the node has no items below it by now.
        if (!m_destroyingItems)
            m_nodes->Remove_(node);
        break;
    }
    case TVN_BEGINLABELEDITW: {
        auto* info = reinterpret_cast<NMTVDISPINFOW*>(message.LParam);
        message.Result = CanEdit(NodeOf(info->item.lParam)) ? 0 : 1;
        break;
    }
    case TVN_ENDLABELEDITW: {
        auto* info = reinterpret_cast<NMTVDISPINFOW*>(message.LParam);
        if (info->item.pszText)
            Edit(info->item);
        break;
    }
    case TVN_GETDISPINFOW: {
        auto* info = reinterpret_cast<NMTVDISPINFOW*>(message.LParam);
        TTreeNode* node = NodeOf(info->item.lParam);
        if (!node)
            break;
        if (info->item.mask & TVIF_IMAGE) {
            GetImageIndex(node);
            info->item.iImage = node->m_imageIndex;
        }
        if (info->item.mask & TVIF_SELECTEDIMAGE) {
            GetSelectedIndex(node);
            info->item.iSelectedImage = node->m_selectedIndex;
        }
        break;
    }
    case TVN_BEGINDRAGW:
    case TVN_BEGINRDRAGW:
        m_dragged = NodeOf(tree->itemNew.lParam);
        if (header->code == TVN_BEGINDRAGW && DragMode() == dmAutomatic)
            BeginDrag(true);
        break;
    case NM_CLICK:
        Click();
        break;
    case NM_DBLCLK:
        DblClick();
        break;
    case NM_RCLICK:
        if (m_rightClickSelect) {
            POINT p{};
            GetCursorPos(&p);
            platform::ScreenToClient(Handle(), &p);
            if (TTreeNode* node = GetNodeAt(p.x, p.y))
                SetSelected(node);
        }
        break;
    case NM_CUSTOMDRAW:
        message.Result = CustomDrawNotice_(*reinterpret_cast<NMTVCUSTOMDRAW*>(message.LParam));
        break;
    default:
        break;
    }
}

LRESULT TCustomTreeView::CustomDrawNotice_(NMTVCUSTOMDRAW& draw)
{
    const auto nodeOf = [](const NMCUSTOMDRAW& nm) { return NodeOf(nm.lItemlParam); };
    Private::CustomDrawEvents events{
        [this](TCustomDrawTarget target, TCustomDrawStage stage) { return IsCustomDrawn(target, stage); },
        [this](const TRect& rect, TCustomDrawStage stage) { return CustomDraw(rect, stage); },
        [&](const NMCUSTOMDRAW& nm) { return nodeOf(nm) != nullptr; },
        [&](const NMCUSTOMDRAW& nm, int, TCustomDrawState state, TCustomDrawStage stage, bool& paintImages) {
            return CustomDrawItem(nodeOf(nm), state, stage, paintImages);
        },
        false,
        TVCDRF_NOIMAGES};
    return Private::CustomDrawNotice(events, {m_canvas.get(), Font(), Brush(), m_canvasChanged}, draw.nmcd,
                                     draw.clrText, draw.clrTextBk, -1);
}

} // namespace Vcl
