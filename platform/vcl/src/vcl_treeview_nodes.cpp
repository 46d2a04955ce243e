// TTreeNode and TTreeNodes: the node objects, their order, and the form file's
// "Items.Data".
#include "platform/vcl/vcl_filer.h"
#include "platform/vcl/vcl_streams.h"
#include "platform/vcl/vcl_treeview.h"
#include "vcl_resources.h"

#include <platform/codepage.h>
#include <platform/resources.h>

#include <algorithm>
#include <cstring>

namespace Vcl {

using namespace platform;

namespace Private {
namespace {

// Each entry gives an id its German and its English text; the %d in the last one is filled by
// ReadData_ with a byte offset counted from the start of the data.
constexpr ResourceString kStrings[] = {
    {IDS_INVALID_TREE_INDEX, u"Ung\u00FCltiger Index", u"Invalid index"},
    {IDS_MOVE_INTO_ITSELF, u"Ein Knoten kann nicht in sich selbst oder seine Nachkommen verschoben werden",
     u"A node cannot be moved into itself or its descendants"},
    {IDS_INVALID_TREE_DATA, u"Ung\u00FCltige Baumdaten bei Byte %d", u"Invalid tree data at byte %d"},
};
// Nothing refers to this constant by name; it is here for the effect of its constructor, which
// runs during static initialisation.
const ResourceRegistration kResources(kStrings, kLangIdEnglish);

} // namespace
} // namespace Private

namespace {

// Counts the node itself plus all descendants by recursion, so a leaf gives 1 and a node with two
// leaf children gives 3. Link_ and Unlink_ use it to keep m_count right when a whole branch moves.
int SubtreeSize(const TTreeNode* node)
{
    int size = 1;
    for (int i = 0; i < node->Count(); ++i)
        size += SubtreeSize(node->Item(i));
    return size;
}

// Turns 1252 text into UTF-16 for the wide tree view messages. A null c_str() is replaced by an
// empty literal, because a string_view should not be built on a null pointer here.
std::u16string Wide(const AnsiString& s)
{
    return Decode(kCp1252, std::string_view(s.c_str() ? s.c_str() : "", s.Length()));
}

} // namespace

// ---- TTreeNode -----------------------------------------------------------------------------

TClass TTreeNode::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TTreeNode", &TPersistent::ClassInfo, nullptr, nullptr};
    return &kClass;
}

TClass TTreeNode::ClassType() const
{
    return ClassInfo();
}

TTreeNode::TTreeNode(TTreeNodes* owner) : m_owner(owner) {}

TTreeNode::~TTreeNode() = default;

void TTreeNode::Destroy()
{
    TPersistent::Destroy();
}

TCustomTreeView* TTreeNode::TreeView() const noexcept
{
    return m_owner ? m_owner->Owner() : nullptr;
}

// Returns the list that holds this node: the parent's children, or the owner's roots when m_parent
// is null. A node without a parent therefore needs an owner.
std::deque<TTreeNode*>& TTreeNode::Siblings_() const
{
    return m_parent ? m_parent->m_children : m_owner->m_roots;
}

// Builds the state bits that belong to the node. The control numbers overlay and state images from
// 1 and takes 0 as none, so index 0 is sent as 1 and -1 sets no bits. Each field is four bits
// wide, which leaves room for indexes 0 to 14.
UINT TTreeNode::ItemState_() const
{
    UINT state = 0;
    if (m_cut)
        state |= TVIS_CUT;
    if (m_overlayIndex >= 0)
        state |= INDEXTOOVERLAYMASK(UINT(m_overlayIndex + 1) & 0xF);
    if (m_stateIndex >= 0)
        state |= INDEXTOSTATEIMAGEMASK(UINT(m_stateIndex + 1) & 0xF);
    return state;
}

// Pushes the parts named by mask from the node to its window item. Without an item it does
// nothing, and the values simply stay in the node's fields, so setters can call it at any time.
void TTreeNode::UpdateItem_(UINT mask)
{
    TCustomTreeView* tree = TreeView();
    if (!m_item || !tree || !tree->HasItems_())
        return;
    // Declared outside the if because item.pszText points into it and the buffer must live until
    // the message has been sent.
    std::u16string text;
    TVITEMW item{};
    item.mask = mask | TVIF_HANDLE;
    item.hItem = m_item;
    if (mask & TVIF_TEXT) {
        text = Wide(m_text);
        item.pszText = text.data();
    }
    if (mask & TVIF_STATE) {
        item.state = ItemState_();
        // The mask limits the change to the bits ItemState_ computes, so the control's own
        // expanded and selected bits are left as they are.
        item.stateMask = TVIS_CUT | TVIS_OVERLAYMASK | TVIS_STATEIMAGEMASK;
    }
    // The expand button shows for real children or when m_hasChildren announces some that have not
    // been added yet.
    if (mask & TVIF_CHILDREN)
        item.cChildren = m_hasChildren || !m_children.empty() ? 1 : 0;
    item.iImage = I_IMAGECALLBACK;
    item.iSelectedImage = I_IMAGECALLBACK;
    tree->Send_(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void TTreeNode::SetText(const AnsiString& value)
{
    m_text = value;
    UpdateItem_(TVIF_TEXT);
    // In a tree sorted by text a new text can mean a new position. The field and the item are
    // updated first, so the placing works with the new value.
    if (TCustomTreeView* tree = TreeView();
        tree && (tree->m_sortType == stText || tree->m_sortType == stBoth))
        tree->SortedPlace_(this);
}

void TTreeNode::SetData(void* value)
{
    m_data = value;
    // The data pointer has no counterpart in UpdateItem_, so only the position may need to change,
    // and only when the sort order involves data.
    if (TCustomTreeView* tree = TreeView();
        tree && (tree->m_sortType == stData || tree->m_sortType == stBoth))
        tree->SortedPlace_(this);
}

void TTreeNode::SetImageIndex(int value)
{
    m_imageIndex = value;
    // UpdateItem_ marks item images as I_IMAGECALLBACK, so there is no index to store in the
    // control; a repaint makes it ask for the image again.
    if (TCustomTreeView* tree = TreeView(); tree && tree->HasItems_() && m_item)
        tree->Invalidate();
}

void TTreeNode::SetSelectedIndex(int value)
{
    m_selectedIndex = value;
    if (TCustomTreeView* tree = TreeView(); tree && tree->HasItems_() && m_item)
        tree->Invalidate();
}

void TTreeNode::SetStateIndex(int value)
{
    m_stateIndex = value;
    UpdateItem_(TVIF_STATE);
}

void TTreeNode::SetOverlayIndex(int value)
{
    m_overlayIndex = value;
    UpdateItem_(TVIF_STATE);
}

void TTreeNode::SetCut(bool value)
{
    m_cut = value;
    UpdateItem_(TVIF_STATE);
}

void TTreeNode::SetHasChildren(bool value)
{
    m_hasChildren = value;
    UpdateItem_(TVIF_CHILDREN);
}

// While an item exists the window is the authority, since the control can change the state itself;
// m_expanded answers only when there is no item. The zeroed item makes a failed query read as
// collapsed.
bool TTreeNode::Expanded() const
{
    TCustomTreeView* tree = TreeView();
    if (!m_item || !tree || !tree->HasItems_())
        return m_expanded;
    TVITEMW item{};
    item.mask = TVIF_STATE | TVIF_HANDLE;
    item.hItem = m_item;
    item.stateMask = TVIS_EXPANDED;
    tree->Send_(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    return (item.state & TVIS_EXPANDED) != 0;
}

void TTreeNode::SetExpanded(bool value)
{
    if (value)
        Expand(false);
    else
        Collapse(false);
}

// Expands one level if there is something to expand and CanExpand agrees. The node must belong to
// a tree, because the tree pointer is used unchecked.
void TTreeNode::Expand(bool recurse)
{
    TCustomTreeView* tree = TreeView();
    if (HasChildren() && !Expanded() && tree->CanExpand(this)) {
        m_expanded = true;
        tree->SendExpand_(this, TVE_EXPAND);
        tree->Expand(this);
    }
    // This is outside the test above, so the recursion also goes through nodes that were already
    // expanded or whose expansion was refused. The size is read on each turn, so children added by
    // handlers along the way are reached too.
    if (recurse)
        for (std::size_t i = 0; i < m_children.size(); ++i)
            m_children[i]->Expand(true);
}

// Mirrors Expand, with CanCollapse able to refuse. The recursion closes descendants as well, so
// they do not show up open when this node is expanded again.
void TTreeNode::Collapse(bool recurse)
{
    TCustomTreeView* tree = TreeView();
    if (Expanded() && tree->CanCollapse(this)) {
        m_expanded = false;
        tree->SendExpand_(this, TVE_COLLAPSE);
        tree->Collapse(this);
    }
    if (recurse)
        for (std::size_t i = 0; i < m_children.size(); ++i)
            m_children[i]->Collapse(true);
}

bool TTreeNode::Selected() const
{
    return TreeView()->Selected() == this;
}

// Setting false clears the tree's selection only if this node holds it; otherwise another node's
// selection would be lost.
void TTreeNode::SetSelected(bool value)
{
    TCustomTreeView* tree = TreeView();
    if (value)
        tree->SetSelected(const_cast<TTreeNode*>(this));
    else if (Selected())
        tree->SetSelected(nullptr);
}

bool TTreeNode::Focused() const
{
    return Selected();
}

void TTreeNode::SetFocused(bool value)
{
    SetSelected(value);
}

bool TTreeNode::DropTarget() const
{
    return TreeView()->DropTarget() == this;
}

// Follows the rule of SetSelected: false gives up the drop target only when it is this node.
void TTreeNode::SetDropTarget(bool value)
{
    TCustomTreeView* tree = TreeView();
    if (value)
        tree->SetDropTarget(this);
    else if (DropTarget())
        tree->SetDropTarget(nullptr);
}

// Visible means that every ancestor is expanded. Scroll position plays no part, so a node outside
// the window area can still count, and a root always does.
bool TTreeNode::IsVisible() const
{
    for (const TTreeNode* p = m_parent; p; p = p->m_parent)
        if (!p->Expanded())
            return false;
    return true;
}

TTreeNode* TTreeNode::Item(int index) const
{
    if (index < 0 || index >= Count())
        Private::ErrRes<EListError>(Private::IDS_LIST_INDEX_ERROR, index);
    return m_children[std::size_t(index)];
}

int TTreeNode::IndexOf(const TTreeNode* child) const
{
    const auto it = std::find(m_children.begin(), m_children.end(), child);
    return it == m_children.end() ? -1 : int(it - m_children.begin());
}

// m_index is not the position itself but the position plus a base kept per sibling list. With base
// 3, a node whose m_index is 5 is at position 2. This lets Link_ and Unlink_ work at the front of
// a list without renumbering the rest.
int TTreeNode::Index() const
{
    return m_index - (m_parent ? m_parent->m_childBase : m_owner->m_rootBase);
}

// Walks back to the first root and counts the steps, starting at -1 so that the first node gives
// 0. The cost grows with the position, so avoid calling it in a loop over a large tree.
int TTreeNode::AbsoluteIndex() const
{
    int index = -1;
    for (const TTreeNode* n = this; n; n = n->GetPrev())
        ++index;
    return index;
}

int TTreeNode::Level() const
{
    int level = 0;
    for (const TTreeNode* p = m_parent; p; p = p->m_parent)
        ++level;
    return level;
}

// Tests strict ancestry: a node is not its own ancestor, and null gives false. MoveTo therefore
// compares with the node itself separately.
bool TTreeNode::HasAsParent(const TTreeNode* ancestor) const
{
    if (!ancestor)
        return false;
    for (const TTreeNode* p = m_parent; p; p = p->m_parent)
        if (p == ancestor)
            return true;
    return false;
}

TTreeNode* TTreeNode::GetFirstChild() const
{
    return m_children.empty() ? nullptr : m_children.front();
}

TTreeNode* TTreeNode::GetLastChild() const
{
    return m_children.empty() ? nullptr : m_children.back();
}

// Index() finds the node's place directly, so stepping to a neighbour needs no search of the list.
TTreeNode* TTreeNode::GetNextSibling() const
{
    const std::deque<TTreeNode*>& siblings = Siblings_();
    const std::size_t i = std::size_t(Index()) + 1;
    return i < siblings.size() ? siblings[i] : nullptr;
}

TTreeNode* TTreeNode::GetPrevSibling() const
{
    const int i = Index();
    return i > 0 ? Siblings_()[std::size_t(i - 1)] : nullptr;
}

// Steps in preorder: first child, else the next sibling of the node or of its nearest ancestor
// that has one. For roots A (children B, C) and D the sequence is A, B, C, D, then null.
TTreeNode* TTreeNode::GetNext() const
{
    if (!m_children.empty())
        return m_children.front();
    for (const TTreeNode* n = this; n; n = n->m_parent)
        if (TTreeNode* next = n->GetNextSibling())
            return next;
    return nullptr;
}

// The reverse of GetNext: the previous sibling's last descendant at the deepest level, or the
// parent when there is no previous sibling. With roots A (children B, C) and D, D leads to C and B
// leads to A.
TTreeNode* TTreeNode::GetPrev() const
{
    TTreeNode* prev = GetPrevSibling();
    if (!prev)
        return m_parent;
    while (!prev->m_children.empty())
        prev = prev->m_children.back();
    return prev;
}

// Like GetNext, but it enters children only if this node is expanded. It does not check the
// ancestors, so it should be started from a node that is visible itself.
TTreeNode* TTreeNode::GetNextVisible() const
{
    if (!m_children.empty() && Expanded())
        return m_children.front();
    for (const TTreeNode* n = this; n; n = n->m_parent)
        if (TTreeNode* next = n->GetNextSibling())
            return next;
    return nullptr;
}

// Descends into the previous sibling only as long as the nodes on the way are expanded, so a
// collapsed sibling is returned itself.
TTreeNode* TTreeNode::GetPrevVisible() const
{
    TTreeNode* prev = GetPrevSibling();
    if (!prev)
        return m_parent;
    while (!prev->m_children.empty() && prev->Expanded())
        prev = prev->m_children.back();
    return prev;
}

// Opens the collapsed ancestors from the nearest one upwards, each through Expand and so subject
// to CanExpand, and then has the control scroll to the item.
void TTreeNode::MakeVisible()
{
    for (TTreeNode* p = m_parent; p; p = p->m_parent)
        if (!p->Expanded())
            p->Expand(false);
    if (TCustomTreeView* tree = TreeView(); tree->HasItems_() && m_item)
        tree->Send_(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(m_item));
}

bool TTreeNode::EditText()
{
    TCustomTreeView* tree = TreeView();
    // The label editor is a child window of the control, so the window has to exist before the
    // message is sent. The reply is the editor's handle, and null means that editing did not
    // start.
    tree->HandleNeeded();
    return tree->Send_(TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(m_item)) != 0;
}

void TTreeNode::EndEdit(bool cancel)
{
    TCustomTreeView* tree = TreeView();
    if (tree->HasItems_())
        tree->Send_(TVM_ENDEDITLABELNOW, cancel ? 1 : 0, 0);
}

void TTreeNode::Delete()
{
    m_owner->Delete(this);
}

void TTreeNode::DeleteChildren()
{
    // Deletes from the back, so no remaining sibling has to be renumbered.
    while (!m_children.empty())
        m_owner->Delete(m_children.back());
    m_hasChildren = false;
    UpdateItem_(TVIF_CHILDREN);
}

TRect TTreeNode::DisplayRect(bool textOnly) const
{
    TCustomTreeView* tree = TreeView();
    RECT r{};
    if (!m_item || !tree->HasItems_())
        return TRect{};
    // TVM_GETITEMRECT takes the item in the rectangle's first bytes.
    std::memcpy(&r, &m_item, sizeof m_item);
    // The control also answers false when the item is hidden under a collapsed parent; callers
    // then get an empty rectangle, just as they do when there is no item.
    if (!tree->Send_(TVM_GETITEMRECT, textOnly ? 1 : 0, reinterpret_cast<LPARAM>(&r)))
        return TRect{};
    return TRect{r.left, r.top, r.right, r.bottom};
}

void TTreeNode::MoveTo(TTreeNode* destination, TNodeAttachMode mode)
{
    // Into itself or its own subtree would cut the subtree off the tree.
    const TTreeNode* newParent = mode == naAddChild || mode == naAddChildFirst ? destination
                                 : destination                                 ? destination->m_parent
                                                                               : nullptr;
    if (destination == this || (newParent && (newParent == this || newParent->HasAsParent(this))))
        Private::ErrRes<ETreeViewError>(Private::IDS_MOVE_INTO_ITSELF);
    TCustomTreeView* tree = TreeView();
    // Selection and expansion are read before the item is deleted, because Expanded() asks the
    // window as long as the item exists.
    const bool selected = tree->Selected() == this;
    const bool expanded = Expanded();
    // The items go without the nodes and come back where the node goes.
    if (tree->HasItems_() && m_item) {
        const HTREEITEM item = m_item;
        // Delete sends the same message to get rid of nodes; this flag marks that here only the
        // items go. It has to be reset on both paths, or later deletions would be taken for moves.
        tree->m_destroyingItems = true;
        try {
            tree->Send_(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
        } catch (...) {
            tree->m_destroyingItems = false;
            throw;
        }
        tree->m_destroyingItems = false;
    }
    m_expanded = expanded;
    // Unlinking comes before linking, so Link_ reads the destination's index with this node
    // already out of the list. Moving position 0 before position 3 of the same list thus inserts
    // at 2.
    m_owner->Unlink_(this);
    using Place = TTreeNodes::Place;
    // Link_ is called directly, not through AddNode_, so the requested place is kept even in a
    // tree sorted by text. A null destination means the roots in each mode, and naInsert then
    // appends.
    switch (mode) {
    case naAdd:
        m_owner->Link_(this, destination ? destination->m_parent : nullptr, Place::Last, nullptr);
        break;
    case naAddFirst:
        m_owner->Link_(this, destination ? destination->m_parent : nullptr, Place::First, nullptr);
        break;
    case naAddChild:
        m_owner->Link_(this, destination, Place::Last, nullptr);
        break;
    case naAddChildFirst:
        m_owner->Link_(this, destination, Place::First, nullptr);
        break;
    case naInsert:
        m_owner->Link_(this, destination ? destination->m_parent : nullptr,
                       destination ? Place::Before : Place::Last, destination);
        break;
    }
    if (selected)
        tree->SetSelected(this);
}

bool TTreeNode::AlphaSort(bool recurse)
{
    return CustomSort(nullptr, 0, recurse);
}

// A null compare, as passed by AlphaSort, is handed on to SortChildren_. The result is true in
// every case and says nothing about whether the order changed.
bool TTreeNode::CustomSort(TTVCompare compare, std::intptr_t data, bool recurse)
{
    TreeView()->SortChildren_(this, recurse, compare, data);
    return true;
}

// Copies the other node's fields and then its whole subtree; this node's former children are
// deleted. Its place among its siblings changes only if SetText moves it in a sorted tree.
void TTreeNode::Assign(TPersistent* source)
{
    auto* node = dynamic_cast<TTreeNode*>(source);
    if (!node) {
        TPersistent::Assign(source);
        return;
    }
    SetText(node->m_text);
    m_data = node->m_data;
    m_imageIndex = node->m_imageIndex;
    m_selectedIndex = node->m_selectedIndex;
    m_overlayIndex = node->m_overlayIndex;
    m_stateIndex = node->m_stateIndex;
    m_cut = node->m_cut;
    m_hasChildren = node->m_hasChildren;
    UpdateItem_(TVIF_STATE | TVIF_CHILDREN);
    DeleteChildren();
    for (TTreeNode* child : node->m_children) {
        // The text is given at creation so that a tree sorted by text can place the copy at once;
        // the recursive Assign then fills in the rest, including deeper levels.
        TTreeNode* copy = m_owner->AddChild(this, child->m_text);
        copy->Assign(child);
    }
    // Expansion comes last because Expand does nothing for a node without children. If there is no
    // window item, Expanded() already returns the new m_expanded and Expand leaves it at that.
    m_expanded = node->Expanded();
    if (m_expanded && HasChildren())
        Expand(false);
}

// ---- TTreeNodes ----------------------------------------------------------------------------

TClass TTreeNodes::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TTreeNodes", &TPersistent::ClassInfo, nullptr, nullptr};
    return &kClass;
}

TClass TTreeNodes::ClassType() const
{
    return ClassInfo();
}

TTreeNodes::TTreeNodes(TCustomTreeView* owner) : m_owner(owner) {}

TTreeNodes::~TTreeNodes() = default;

TPersistent* TTreeNodes::GetOwner()
{
    return m_owner;
}

TTreeNode* TTreeNodes::GetFirstNode() const
{
    return m_roots.empty() ? nullptr : m_roots.front();
}

// Finds a node by its preorder position, valid from 0 to m_count - 1, by stepping forward with
// GetNext.
TTreeNode* TTreeNodes::Item(int index) const
{
    if (index < 0 || index >= m_count)
        Private::ErrRes<ETreeViewError>(Private::IDS_INVALID_TREE_INDEX);
    TTreeNode* node = GetFirstNode();
    int at = 0;
    // The last result serves as a starting point if it is not past the index. After Item(5),
    // Item(6) takes one step, but Item(4) starts again from the first root, so loops should run
    // upwards.
    if (m_cacheNode && m_cacheIndex <= index) {
        node = m_cacheNode;
        at = m_cacheIndex;
    }
    for (; at < index; ++at)
        node = node->GetNext();
    m_cacheNode = node;
    m_cacheIndex = index;
    return node;
}

// The item's lParam carries the node pointer, which is how a window handle leads back to its node.
// A null handle, a tree without items or a failed query gives null.
TTreeNode* TTreeNodes::GetNode(HTREEITEM itemId) const
{
    if (!itemId || !m_owner->HasItems_())
        return nullptr;
    TVITEMW item{};
    item.mask = TVIF_PARAM | TVIF_HANDLE;
    item.hItem = itemId;
    if (!m_owner->Send_(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)))
        return nullptr;
    return reinterpret_cast<TTreeNode*>(item.lParam);
}

TTreeNode* TTreeNodes::Add(TTreeNode* sibling, const AnsiString& s)
{
    return AddObject(sibling, s, nullptr);
}
TTreeNode* TTreeNodes::AddFirst(TTreeNode* sibling, const AnsiString& s)
{
    return AddObjectFirst(sibling, s, nullptr);
}
TTreeNode* TTreeNodes::AddObject(TTreeNode* sibling, const AnsiString& s, void* ptr)
{
    // The sibling only selects the list, by its parent; the new node goes to the end of that list
    // and not next to the sibling. Null selects the roots.
    return AddNode_(sibling ? sibling->m_parent : nullptr, Place::Last, nullptr, s, ptr);
}
TTreeNode* TTreeNodes::AddObjectFirst(TTreeNode* sibling, const AnsiString& s, void* ptr)
{
    return AddNode_(sibling ? sibling->m_parent : nullptr, Place::First, nullptr, s, ptr);
}
TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, const AnsiString& s)
{
    return AddChildObject(parent, s, nullptr);
}
TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* parent, const AnsiString& s)
{
    return AddChildObjectFirst(parent, s, nullptr);
}
TTreeNode* TTreeNodes::AddChildObject(TTreeNode* parent, const AnsiString& s, void* ptr)
{
    return AddNode_(parent, Place::Last, nullptr, s, ptr);
}
TTreeNode* TTreeNodes::AddChildObjectFirst(TTreeNode* parent, const AnsiString& s, void* ptr)
{
    return AddNode_(parent, Place::First, nullptr, s, ptr);
}
TTreeNode* TTreeNodes::Insert(TTreeNode* sibling, const AnsiString& s)
{
    return InsertObject(sibling, s, nullptr);
}
TTreeNode* TTreeNodes::InsertObject(TTreeNode* sibling, const AnsiString& s, void* ptr)
{
    if (!sibling)
        return AddNode_(nullptr, Place::Last, nullptr, s, ptr);
    return AddNode_(sibling->m_parent, Place::Before, sibling, s, ptr);
}

// The other adding methods end here. It creates the node, chooses its place, links it and reports
// it through Added. Text and data are set before linking because the comparison and the new item
// may need them.
TTreeNode* TTreeNodes::AddNode_(TTreeNode* parent, Place place, TTreeNode* before, const AnsiString& s,
                                void* ptr)
{
    TTreeNode* node = m_owner->CreateNode();
    node->m_text = s;
    node->m_data = ptr;
    const TSortType sort = m_owner->m_sortType;
    try {
        // When sorting by text is on, place and before are ignored; with any other sort type the
        // caller's place is used.
        if (sort == stText || sort == stBoth) {
            // The first sibling that sorts after the new node.
            const std::deque<TTreeNode*>& siblings = ListOf_(parent);
            // The binary search relies on the siblings already being in order. As the upper bound,
            // it puts a new "b" among "a", "b", "b", "c" after both existing ones, so equal texts
            // keep their order of insertion.
            const auto it =
                std::upper_bound(siblings.begin(), siblings.end(), node, [&](TTreeNode* a, TTreeNode* b) {
                    return m_owner->CompareNodes_(a, b, nullptr, 0) < 0;
                });
            if (it == siblings.end())
                Link_(node, parent, Place::Last, nullptr);
            else
                Link_(node, parent, Place::Before, *it);
        } else {
            Link_(node, parent, place, before);
        }
    } catch (...) {
        // Linked, the node is the tree's (its item failed); otherwise nobody has it.
        const std::deque<TTreeNode*>& siblings = ListOf_(parent);
        if (std::find(siblings.begin(), siblings.end(), node) == siblings.end())
            node->Free();
        throw;
    }
    m_owner->Added(node);
    return node;
}

// Puts an unlinked node, with its subtree, into parent's list and creates its window items if the
// window has items. With Place::Before, before must be in that same list, since its index is used
// as the position.
void TTreeNodes::Link_(TTreeNode* node, TTreeNode* parent, Place place, TTreeNode* before)
{
    std::deque<TTreeNode*>& siblings = ListOf_(parent);
    std::size_t at = siblings.size();
    if (place == Place::First)
        at = 0;
    else if (place == Place::Before)
        at = std::size_t(before->Index());
    node->m_parent = parent;
    siblings.insert(siblings.begin() + std::ptrdiff_t(at), node);
    // At the front the base goes down by one and the others keep their m_index. With m_index
    // values 0, 1, 2 and base 0, a new first node gets -1 and the base becomes -1, so the
    // positions read 0, 1, 2, 3.
    if (at == 0 && siblings.size() > 1) {
        node->m_index = --BaseOf_(parent);
    } else {
        // The first node of an empty list resets the base to 0, dropping any drift left by earlier
        // insertions and removals at the front.
        if (siblings.size() == 1)
            BaseOf_(parent) = 0;
        Renumber_(parent, at);
    }
    m_count += SubtreeSize(node);
    Invalidate_();
    // If the parent has no item yet, there is nothing to attach to in the window, so only the node
    // structure changes.
    if (m_owner->HasItems_() && (!parent || parent->m_item)) {
        HTREEITEM after = TVI_LAST;
        if (at == 0)
            after = TVI_FIRST;
        else if (at < siblings.size() - 1)
            after = siblings[at - 1]->m_item;
        m_owner->InsertItems_(node, after);
        // Only the first child changes whether the parent shows an expand button.
        if (parent && parent->m_children.size() == 1)
            parent->UpdateItem_(TVIF_CHILDREN);
    }
}

// Takes the node out of its list but keeps its children attached, so m_count drops by the whole
// subtree. It neither frees the node nor touches the window; callers see to both.
void TTreeNodes::Unlink_(TTreeNode* node)
{
    TTreeNode* parent = node->m_parent;
    std::deque<TTreeNode*>& siblings = ListOf_(parent);
    // The index must be read while m_parent is still set, because Index() needs that list's base.
    const std::size_t at = std::size_t(node->Index());
    siblings.erase(siblings.begin() + std::ptrdiff_t(at));
    // With the first node gone, raising the base shifts all positions at once: m_index 1 and 2
    // with base 1 read as 0 and 1. Elsewhere the nodes behind the gap are renumbered.
    if (at == 0)
        ++BaseOf_(parent);
    else
        Renumber_(parent, at);
    m_count -= SubtreeSize(node);
    node->m_parent = nullptr;
    Invalidate_();
}

void TTreeNodes::Renumber_(TTreeNode* parent, std::size_t from)
{
    std::deque<TTreeNode*>& siblings = ListOf_(parent);
    const int base = BaseOf_(parent);
    for (std::size_t i = from; i < siblings.size(); ++i)
        siblings[i]->m_index = base + int(i);
}

// Frees a node and its subtree, children first, so each node is a leaf by the time the tree's
// Delete is called for it.
void TTreeNodes::Remove_(TTreeNode* node)
{
    // Set before any handler can run, so that a call of TTreeNodes::Delete for this node from
    // within its own removal returns at once.
    node->m_deleting = true;
    while (!node->m_children.empty())
        Remove_(node->m_children.front());
    TCustomTreeView* tree = m_owner;
    // The tree's pointers to this node are cleared before the call below, so no handler finds a
    // node there that is about to be freed.
    if (tree->m_selected == node)
        tree->m_selected = nullptr;
    if (tree->m_top == node)
        tree->m_top = nullptr;
    if (tree->m_dropTarget == node)
        tree->m_dropTarget = nullptr;
    if (tree->m_dragged == node)
        tree->m_dragged = nullptr;
    try {
        tree->Delete(node);
    } catch (...) {
        // An exception from the tree's Delete does not keep the node alive: it is unlinked and
        // freed first, and then the error goes on to the caller.
        Unlink_(node);
        node->Free();
        throw;
    }
    Unlink_(node);
    node->Free();
}

void TTreeNodes::Delete(TTreeNode* node)
{
    if (!node || node->m_deleting)
        return;
    // Remembered now because the node is gone after the deletion, yet the parent's expand button
    // may still need updating.
    TTreeNode* parent = node->m_parent;
    if (m_owner->HasItems_() && node->m_item) {
        // The window's notices, descendants first, remove the nodes.
        m_owner->Send_(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(node->m_item));
    } else {
        Remove_(node);
    }
    if (parent && parent->m_children.empty())
        parent->UpdateItem_(TVIF_CHILDREN);
}

void TTreeNodes::Clear()
{
    BeginUpdate();
    try {
        // With a window, one deletion of everything: the selection goes once, to
        // nothing, and the notices remove the nodes.
        if (m_owner->HasItems_() && !m_roots.empty())
            m_owner->Send_(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
        // Takes care of the case without window items and of any roots still left after the
        // message. Removing from the front costs no renumbering.
        while (!m_roots.empty())
            Remove_(m_roots.front());
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// Calls nest, and only the outermost pair switches redrawing. In Assign the count goes 1, then 2
// and back to 1 in Clear, then 0, so the window gets one message at each end. Each call needs its
// EndUpdate, also when an exception passes.
void TTreeNodes::BeginUpdate()
{
    if (m_updateCount++ == 0 && m_owner->HandleAllocated())
        m_owner->Send_(WM_SETREDRAW, 0, 0);
}

void TTreeNodes::EndUpdate()
{
    // The first test keeps a surplus call from driving the count below zero, which would stop the
    // next BeginUpdate from switching redrawing off.
    if (m_updateCount > 0 && --m_updateCount == 0 && m_owner->HandleAllocated())
        m_owner->Send_(WM_SETREDRAW, 1, 0);
}

bool TTreeNodes::AlphaSort(bool recurse)
{
    return CustomSort(nullptr, 0, recurse);
}

bool TTreeNodes::CustomSort(TTVCompare compare, std::intptr_t data, bool recurse)
{
    m_owner->SortChildren_(nullptr, recurse, compare, data);
    return true;
}

// Replaces all nodes with copies of the source's. Each root is created with its text only, and the
// node's Assign then brings over data, indexes and children.
void TTreeNodes::Assign(TPersistent* source)
{
    auto* nodes = dynamic_cast<TTreeNodes*>(source);
    if (!nodes) {
        TPersistent::Assign(source);
        return;
    }
    BeginUpdate();
    try {
        Clear();
        for (TTreeNode* root : nodes->m_roots)
            AddNode_(nullptr, Place::Last, nullptr, root->m_text, nullptr)->Assign(root);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

// "Items.Data": the number of roots, then each node before its children:
//   Size      Int32  the bytes of the record from Size to the text's end
//   ImageIndex, SelectedIndex, StateIndex, OverlayIndex  Int32 each
//   Data      Int32  written 0 and not read: a pointer means nothing in a file
//   Count     Int32  the children that follow
//   Text      a length byte and up to 255 bytes of 1252 text
void TTreeNodes::DefineProperties(TFiler* filer)
{
    bool hasData = m_count > 0;
    // In an inherited form, an empty tree is still written if its ancestor has nodes; otherwise
    // the ancestor's nodes would come back on loading.
    if (auto* ancestor = dynamic_cast<TTreeNodes*>(filer->Ancestor()))
        hasData = m_count > 0 || ancestor->m_count > 0;
    filer->DefineBinaryProperty("Data", TStreamProc(this, &TTreeNodes::ReadData_),
                                TStreamProc(this, &TTreeNodes::WriteData_), hasData);
}

namespace {

// Seven 4-byte fields and the length byte, 29 bytes, the size of a record without text.
constexpr std::int32_t kFixedSize = 7 * 4 + 1;

void WriteNode(TStream* stream, TTreeNode* node)
{
    const AnsiString& text = node->Text();
    // Text beyond 255 bytes is cut, since the length has to fit in one byte. A 5-byte text gives a
    // Size of 34, a 300-byte text is stored as 255 with a Size of 284.
    const std::uint8_t length = std::uint8_t(std::min<std::int64_t>(text.Length(), 255));
    const std::int32_t fields[7] = {kFixedSize + length,
                                    node->ImageIndex(),
                                    node->SelectedIndex(),
                                    node->StateIndex(),
                                    node->OverlayIndex(),
                                    0, // Data: a pointer means nothing outside the process
                                    node->Count()};
    stream->WriteBuffer(fields, sizeof fields);
    stream->WriteBuffer(&length, 1);
    if (length)
        stream->WriteBuffer(text.c_str(), length);
    // The children follow straight after their parent's record, so Count alone tells the reader
    // where each level ends.
    for (int i = 0; i < node->Count(); ++i)
        WriteNode(stream, node->Item(i));
}

} // namespace

void TTreeNodes::WriteData_(TStream* stream)
{
    const std::int32_t roots = std::int32_t(m_roots.size());
    stream->WriteBuffer(&roots, sizeof roots);
    for (TTreeNode* root : m_roots)
        WriteNode(stream, root);
}

// Replaces the tree with the nodes in the stream, checking each record before its node is created.
// Errors report how many bytes had been read by then.
void TTreeNodes::ReadData_(TStream* stream)
{
    const std::int64_t start = stream->Position();
    const auto fail = [&] {
        Private::ErrRes<EReadError>(Private::IDS_INVALID_TREE_DATA, int(stream->Position() - start));
    };
    const auto left = [&] { return stream->Size() - stream->Position(); };
    BeginUpdate();
    try {
        Clear();
        std::int32_t roots = 0;
        if (left() < 4)
            fail();
        stream->ReadBuffer(&roots, 4);
        // What is still to be read under each open parent, from the roots down.
        struct Open
        {
            TTreeNode* parent;
            std::int64_t left;
        };
        // An explicit stack takes the place of recursion, so the depth of the data does not use up
        // the call stack. It starts with one entry whose null parent stands for the roots.
        std::vector<Open> open{{nullptr, roots}};
        if (roots < 0)
            fail();
        while (!open.empty()) {
            // This parent has all its children, so reading goes on with the one that encloses it.
            if (open.back().left == 0) {
                open.pop_back();
                continue;
            }
            // Counted down before the node's own entry is pushed, as that push may move the
            // vector's elements and makes back() a different entry.
            --open.back().left;
            std::int32_t fields[7];
            if (left() < kFixedSize)
                fail();
            stream->ReadBuffer(fields, sizeof fields);
            std::uint8_t length = 0;
            stream->ReadBuffer(&length, 1);
            // Every child takes at least a fixed record, so a count the bytes left
            // cannot hold is false before anything is made for it.
            if (fields[0] != kFixedSize + length || left() < length || fields[6] < 0 ||
                fields[6] > (left() - length) / kFixedSize)
                fail();
            AnsiString text;
            if (length) {
                std::string bytes(length, '\0');
                stream->ReadBuffer(bytes.data(), length);
                text = AnsiString(bytes.c_str(), int(length));
            }
            // Data was a pointer of the process that wrote the file: never one here.
            TTreeNode* node = AddNode_(open.back().parent, Place::Last, nullptr, text, nullptr);
            // The fields are set directly and sent in one update. The image indexes need none,
            // since the control asks for them when painting.
            node->m_imageIndex = fields[1];
            node->m_selectedIndex = fields[2];
            node->m_stateIndex = fields[3];
            node->m_overlayIndex = fields[4];
            node->UpdateItem_(TVIF_STATE);
            if (fields[6] > 0)
                open.push_back({node, fields[6]});
        }
    } catch (...) {
        // Nothing of broken data stays.
        try {
            Clear();
        } catch (...) {
        }
        EndUpdate();
        throw;
    }
    EndUpdate();
}

} // namespace Vcl
