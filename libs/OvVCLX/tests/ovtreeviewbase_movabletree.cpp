/*
 * Carries out on an ArchiveModel the moves, deletions, copies, pastes and renames that the tree
 * view base asks for. A change is made in the model first and then in the nodes, and the two must
 * end in the same order. The Can methods decide by node type: a series may go under a fonds, a
 * file only within its own parent. An entry's id is its index in entries, so entries are added but
 * never taken out here. Copy puts such an id on the clipboard, and paste turns it back into
 * entries and nodes.
 */
#include "ovtreeviewbase_movabletree.h"

#include <platform/clipboard.h>
#include <platform/globalmem.h>
#include <platform/vcl/vcl_classinfo.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

namespace OvVclxTest {

using Vcl::TTreeNode;

namespace {

// A name for the log: "-" for a node without an entry, and "?" for each character beyond ASCII.
std::string NameOf(const ArchiveModel& model, const TTreeNode* node)
{
    const int id = TArchiveTree::IdOf(node);
    if (id < 0)
        return "-";
    std::string out;
    for (const char16_t c : model.entries[std::size_t(id)].caption)
        out.push_back(c < 0x80 ? char(c) : '?');
    return out;
}

// A negative parent stands for the root list. The reference points into the model, so fetch it
// again after entries were added.
std::vector<int>& SiblingsOf(ArchiveModel& model, int parent)
{
    return parent < 0 ? model.roots : model.entries[std::size_t(parent)].children;
}

// The parent a node moved to the place would have: null for a root place.
TTreeNode* NewParentOf(TTreeNode* target, orvBasePkg::TOvTreeViewBase::MoveTypeEnum moveType)
{
    return moveType == orvBasePkg::TOvTreeViewBase::mtInsertBefore ? (target ? target->Parent() : nullptr)
                                                                   : target;
}

// A copy of the entry and its descendants under `parent` (last), with the map of old
// to new ids.
int CopyEntries(ArchiveModel& model, int id, int parent, std::map<int, int>& copies)
{
    // A copy and not a reference: Add may move the entries in memory, and the child list must stay
    // as it was while the recursion adds more.
    const ArchiveEntry entry = model.entries[std::size_t(id)];
    const int copy = model.Add(parent, entry.type, entry.caption);
    copies[id] = copy;
    for (const int child : entry.children)
        CopyEntries(model, child, copy, copies);
    return copy;
}

} // namespace

Vcl::TClass TMovableArchiveTree::ClassInfo()
{
    static constexpr Vcl::TClassInfo kClass = {"TMovableArchiveTree", &TArchiveTree::ClassInfo};
    return &kClass;
}

Vcl::TClass TMovableArchiveTree::ClassType() const
{
    return ClassInfo();
}

TMovableArchiveTree::TMovableArchiveTree(Vcl::TComponent* Owner, ArchiveModel& model)
    : TArchiveTree(Owner, model)
{}

unsigned TMovableArchiveTree::ClipboardFormat()
{
    // Registered at the first call and kept, so copy, paste and the tests use one number.
    static const unsigned format = platform::RegisterClipboardFormatW(u"Kelmar test archive series");
    return format;
}

bool TMovableArchiveTree::CanMoveNode_(TTreeNode* pSource, TTreeNode* pTarget, MoveTypeEnum moveType)
{
    // Logged before the decision, so refused moves appear too.
    Model().log.push_back("canmove " + NameOf(Model(), pSource) + " " +
                          (pTarget ? NameOf(Model(), pTarget) : "-") + " " + std::to_string(int(moveType)));
    // refuseMoves wins: with both set the answer is no.
    if (refuseMoves || acceptMoves)
        return acceptMoves && !refuseMoves;
    TTreeNode* parent = NewParentOf(pTarget, moveType);
    switch (GetNodeDataType(pSource)) {
    case kSeries:
        return parent && GetNodeDataType(parent) == kFonds;
    case kFile:
        return parent && parent == pSource->Parent();
    default:
        return false;
    }
}

void TMovableArchiveTree::MoveNode_(TTreeNode*& pSource, TTreeNode* pTarget, MoveTypeEnum moveType)
{
    ArchiveModel& model = Model();
    const int id = IdOf(pSource);
    std::vector<int>& from = SiblingsOf(model, model.entries[std::size_t(id)].parent);
    // Taken out before the new place is looked up, because both lists can be the same one. To put
    // 3 before 2 in 1, 2, 3: erasing gives 1, 2, and inserting at 2 gives 1, 3, 2.
    from.erase(std::find(from.begin(), from.end(), id));
    TTreeNode* parent = NewParentOf(pTarget, moveType);
    const int parentId = parent ? IdOf(parent) : -1;
    std::vector<int>& to = SiblingsOf(model, parentId);
    auto at = to.end();
    if (moveType == mtAddFirst)
        at = to.begin();
    else if (moveType == mtInsertBefore)
        at = std::find(to.begin(), to.end(), IdOf(pTarget));
    to.insert(at, id);
    model.entries[std::size_t(id)].parent = parentId;
    // The move may give another node, so the caller's pointer is replaced, and lastMoved keeps it
    // for MoveNodeUp and MoveNodeDown to select.
    pSource = InternalMoveNode(pSource, pTarget, moveType, true, true);
    lastMoved = pSource;
}

bool TMovableArchiveTree::CanMoveNodeUp(TTreeNode* pNode)
{
    // The first sibling has nothing to pass, so the answer is no without asking CanMoveNode.
    return pNode && pNode->GetPrevSibling() && CanMoveNode(pNode, pNode->GetPrevSibling(), mtInsertBefore);
}

bool TMovableArchiveTree::CanMoveNodeDown(TTreeNode* pNode)
{
    return pNode && pNode->GetNextSibling() && CanMoveNode(pNode, pNode->GetNextSibling(), mtInsertAfter);
}

void TMovableArchiveTree::MoveNodeUp(TTreeNode* pNode)
{
    // Needs a previous sibling, so call it only after CanMoveNodeUp agreed.
    MoveNode(pNode, pNode->GetPrevSibling(), mtInsertBefore);
    SetSelectedNode_(lastMoved);
}

void TMovableArchiveTree::MoveNodeDown(TTreeNode* pNode)
{
    MoveNode(pNode, pNode->GetNextSibling(), mtInsertAfter);
    SetSelectedNode_(lastMoved);
}

bool TMovableArchiveTree::SelectedIsSeries_()
{
    return GetSelectedNodeDataType() == kSeries;
}

bool TMovableArchiveTree::CanDeleteSelection()
{
    return !GetEffectiveReadOnly() && SelectedIsSeries_();
}

bool TMovableArchiveTree::DeleteSelection()
{
    // False tells the caller that nothing was deleted, which lets the Del key travel on.
    if (!CanDeleteSelection())
        return false;
    TTreeNode* node = GetSelectedNode_();
    ArchiveModel& model = Model();
    const int id = IdOf(node);
    std::vector<int>& siblings = SiblingsOf(model, model.entries[std::size_t(id)].parent);
    siblings.erase(std::find(siblings.begin(), siblings.end(), id));
    // The entry itself stays, or later ids would shift. -2 is neither an id nor the -1 of a root.
    model.entries[std::size_t(id)].parent = -2;
    node->Delete();
    return true;
}

bool TMovableArchiveTree::CanCopyToClipboard_()
{
    return SelectedIsSeries_();
}

bool TMovableArchiveTree::CanCutToClipboard_()
{
    return false;
}

void TMovableArchiveTree::CopyToClipboard_()
{
    const std::string text = std::to_string(IdOf(GetSelectedNode_()));
    // One byte more for the closing zero, which std::stoi needs when pasting: id 12 takes three
    // bytes.
    platform::HGLOBAL block = platform::GlobalAlloc(platform::GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(platform::GlobalLock(block), text.c_str(), text.size() + 1);
    platform::GlobalUnlock(block);
    platform::OpenClipboard(nullptr);
    platform::EmptyClipboard();
    // Once accepted, the block belongs to the system; only a refused one is freed here.
    if (!platform::SetClipboardData(ClipboardFormat(), block))
        platform::GlobalFree(block);
    platform::CloseClipboard();
}

void TMovableArchiveTree::CutToClipboard_() {}

bool TMovableArchiveTree::CanPasteFromClipboard_()
{
    return !GetEffectiveReadOnly() && GetSelectedNodeDataType() == kFonds &&
           platform::IsClipboardFormatAvailable(ClipboardFormat());
}

// The series under the selected fonds, first, its copy's nodes made by InternalCopyNode
// from the copied series' nodes.
void TMovableArchiveTree::PasteFromClipboard_()
{
    // Relies on CanPasteFromClipboard_ having agreed: the format is present and a fonds is
    // selected.
    int id = -1;
    platform::OpenClipboard(nullptr);
    if (platform::HGLOBAL block = platform::GetClipboardData(ClipboardFormat())) {
        id = std::stoi(static_cast<const char*>(platform::GlobalLock(block)));
        platform::GlobalUnlock(block);
    }
    platform::CloseClipboard();
    TTreeNode* source = NodeOf(Model().entries[std::size_t(id)].caption);
    TTreeNode* fonds = GetSelectedNode_();
    std::map<int, int> copies;
    CopyEntries(Model(), id, IdOf(fonds), copies);
    std::vector<int>& children = Model().entries[std::size_t(IdOf(fonds))].children;
    // CopyEntries adds the copy last, while the node goes in first. Rotating turns 1, 2, 3 into 3,
    // 1, 2, so both agree.
    std::rotate(children.begin(), children.end() - 1, children.end());

    struct Copier : orvBasePkg::OvTreeViewCopyData
    {
        TMovableArchiveTree* tree;
        std::map<int, int>* copies;
        void CopyNode(TTreeNode* pSource, TTreeNode* pNewNode) override
        {
            const int from = IdOf(pSource);
            if (from < 0)
                return; // a placeholder stays one
            // The new node gets data for the copied entry, not the original, so later changes to
            // one leave the other alone.
            auto data = tree->NewNodeData((*copies)[from]);
            data->SetTreeNode(pNewNode);
            pNewNode->SetData(data.release());
            tree->UpdateNodeCaption(pNewNode, false);
            tree->LinkNodeData(pNewNode);
        }
    } copier;
    copier.tree = this;
    copier.copies = &copies;
    InternalCopyNode(copier, source, fonds, mtAddFirst, true);
}

void TMovableArchiveTree::NodeCaptionEdited(TTreeNode* pNode, WideString& caption)
{
    std::u16string text(caption.c_str(), std::size_t(caption.Length()));
    // Keeps the text as typed, before the spaces at both ends are cut for the model and the node.
    // Nothing but spaces becomes an empty caption.
    edited.push_back(text);
    text.erase(0, text.find_first_not_of(u' '));
    text.erase(text.find_last_not_of(u' ') + 1);
    Model().entries[std::size_t(IdOf(pNode))].caption = text;
    caption = WideString(text.c_str());
}

orvBasePkg::OvDataInfo TMovableArchiveTree::GetSelectedObjectInfo1()
{
    return SelectedIsSeries_() ? orvBasePkg::OvDataInfo(u"Series", 2)
                               : TArchiveTree::GetSelectedObjectInfo1();
}

TMovableArchiveTree::WideString TMovableArchiveTree::GetSelectionTitle()
{
    return SelectedIsSeries_() ? GetNodeCaption(GetSelectedNode_()) : WideString();
}

} // namespace OvVclxTest
