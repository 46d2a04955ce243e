// The block and field iterators and the image-reference pattern.
#include <kelmardoc_blockhelpers.h>

#include <Faulter_Errors.h>

namespace KelmarDoc {

namespace {

// Walks the document tree and lets through either blocks or fields, and decides whether a field
// counts as a usable image reference. In both iterators Match alone settles what is a result,
// while the recursion flags enter only through CanRecurse; EnterChildren combines the two. A
// public constructor first builds the walk and stores the flags, then moves to the first or last
// position. Copies, clones and comparisons take the flags along with the walk, since the same
// position under other flags can lead elsewhere.
constexpr const char kFile[] = "source\\kelmardoc_blockhelpers";

using Walk = vosk::Trees::TreeIteratorT<DocNodeTreeTraits>;

// The nodes strictly below `start`, standing nowhere.
Walk Below(const BlockPtr& start)
{
    // A null start is permitted: the tree is then passed as null too, so start is not
    // dereferenced.
    return Walk(start.IsNull() ? nullptr : start->GetTree(), DocNodePtr(start), DocNodePtr());
}

bool SameWalk(const Walk& a, const Walk& b)
{
    // Compares by identity, not content: the tree, the root and the current node must each be the
    // same object. Two walks over the same root that both have a null current node are therefore
    // equal.
    return a.GetTree() == b.GetTree() && a.GetRootNode().Get() == b.GetRootNode().Get() &&
           a.Current().Get() == b.Current().Get();
}

void CheckNode(const DocNodePtrC& node)
{
    if (node.IsNull())
        Faulter::ThrowAssertException("!pNode.IsEmpty()", kFile, __LINE__);
}

} // namespace

// ---- blocks ---------------------------------------------------------------------------------

BlockIterator::BlockIterator(ProtectedConstructorEnum, const BlockPtr& start, bool recursive)
    : Base(Below(start)), m_bRecursive(recursive)
{}

BlockIterator::BlockIterator(const BlockPtr& start, bool recursive, bool first)
    : BlockIterator(ProtectedConstructor, start, recursive)
{
    // Positioning waits until the delegated constructor has finished: by then m_bRecursive is set
    // and virtual calls reach this class's overrides, which is not so while Base is being
    // constructed.
    if (first)
        ResetToFirst();
    else
        ResetToLast();
}

BlockIterator::BlockIterator(DocNodeTree* tree, bool recursive, bool first)
    : Base(Walk(tree)), m_bRecursive(recursive)
{
    if (first)
        ResetToFirst();
    else
        ResetToLast();
}

BlockIterator::BlockIterator(const BlockIterator& other) = default;
BlockIterator& BlockIterator::operator=(const BlockIterator& other) = default;
BlockIterator::~BlockIterator() = default;

void BlockIterator::Swap(BlockIterator& other)
{
    // The copy must be taken before other is overwritten, or its position and flag would be lost.
    // Swapping an iterator with itself leaves it as it was.
    const BlockIterator held(other);
    other = *this;
    *this = held;
}

bool BlockIterator::Equal(const BlockIterator& other) const
{
    return this == &other ||
           (SameWalk(GetUnderlying(), other.GetUnderlying()) && m_bRecursive == other.m_bRecursive);
}

Holdwell::RefPtr<vosk::IteratorT<DocNodePtr>> BlockIterator::CreateIteratorClone() const
{
    return Holdwell::RefPtr<vosk::IteratorT<DocNodePtr>>(new BlockIterator(*this));
}

Holdwell::RefPtr<vosk::BiIteratorT<DocNodePtr>> BlockIterator::CreateBiIteratorClone() const
{
    return Holdwell::RefPtr<vosk::BiIteratorT<DocNodePtr>>(new BlockIterator(*this));
}

bool BlockIterator::CanRecurse(const DocNodePtrC& node) const
{
    // Match dereferences the node without this check, so a caller that goes to Match directly must
    // pass a node that is not null.
    CheckNode(node);
    return node->IsBlock() && m_bRecursive;
}

bool BlockIterator::Match(const DocNodePtrC& node) const
{
    return node->IsBlock();
}

bool BlockIterator::EnterChildren(const DocNodePtr& node) const
{
    return Match(node) || CanRecurse(node);
}

bool BlockIterator::AcceptNode(const DocNodePtr& node) const
{
    return Match(node);
}

// ---- fields ---------------------------------------------------------------------------------

BlockFieldIterator::BlockFieldIterator(ProtectedConstructorEnum, const BlockPtr& start, bool recurseBlocks,
                                       bool recurseFields)
    : Base(Below(start)), m_bRecurseBlocks(recurseBlocks), m_bRecurseFields(recurseFields)
{}

BlockFieldIterator::BlockFieldIterator(const BlockPtr& start, bool recurseBlocks, bool recurseFields,
                                       bool first)
    : BlockFieldIterator(ProtectedConstructor, start, recurseBlocks, recurseFields)
{
    if (first)
        ResetToFirst();
    else
        ResetToLast();
}

BlockFieldIterator::BlockFieldIterator(const BlockFieldIterator& other) = default;
BlockFieldIterator& BlockFieldIterator::operator=(const BlockFieldIterator& other) = default;
BlockFieldIterator::~BlockFieldIterator() = default;

void BlockFieldIterator::Swap(BlockFieldIterator& other)
{
    const BlockFieldIterator held(other);
    other = *this;
    *this = held;
}

bool BlockFieldIterator::Equal(const BlockFieldIterator& other) const
{
    return this == &other ||
           (SameWalk(GetUnderlying(), other.GetUnderlying()) && m_bRecurseBlocks == other.m_bRecurseBlocks &&
            m_bRecurseFields == other.m_bRecurseFields);
}

Holdwell::RefPtr<vosk::IteratorT<DocNodePtr>> BlockFieldIterator::CreateIteratorClone() const
{
    return Holdwell::RefPtr<vosk::IteratorT<DocNodePtr>>(new BlockFieldIterator(*this));
}

Holdwell::RefPtr<vosk::BiIteratorT<DocNodePtr>> BlockFieldIterator::CreateBiIteratorClone() const
{
    return Holdwell::RefPtr<vosk::BiIteratorT<DocNodePtr>>(new BlockFieldIterator(*this));
}

bool BlockFieldIterator::CanRecurse(const DocNodePtrC& node) const
{
    CheckNode(node);
    if (node->IsField())
        return m_bRecurseFields;
    return node->IsBlock() && m_bRecurseBlocks;
}

bool BlockFieldIterator::Match(const DocNodePtrC& node) const
{
    return node->IsField();
}

bool BlockFieldIterator::EnterChildren(const DocNodePtr& node) const
{
    // The two tests differ for a block: Match refuses it, since only fields are results, yet
    // CanRecurse admits it when m_bRecurseBlocks is set, so that fields inside nested blocks can
    // be reached.
    return Match(node) || CanRecurse(node);
}

bool BlockFieldIterator::AcceptNode(const DocNodePtr& node) const
{
    return Match(node);
}

// ---- image references -----------------------------------------------------------------------

bool FieldImageRefPattern::Match(const FieldPtrC& field) const
{
    // The null test must stay first, as the other two calls go through the pointer. An image
    // reference without a value does not match.
    return !field.IsNull() && field->IsImageRef() && !field->ValueIsEmpty();
}

} // namespace KelmarDoc
