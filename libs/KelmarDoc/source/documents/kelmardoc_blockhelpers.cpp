// The block and field iterators and the image-reference pattern.
#include <kelmardoc_blockhelpers.h>

#include <Faulter_Errors.h>

namespace KelmarDoc {

namespace Private {

namespace {

// Reported with __LINE__ by the assertion in CheckNode.
constexpr const char kFile[] = "source\\kelmardoc_blockhelpers";

} // namespace

// A null start gives the iterator a null tree, so GetTree is not called through an empty pointer.
// The walk is not placed here: the public constructors do that afterwards through Position.
vosk::Trees::TreeIteratorT<DocNodeTreeTraits> WalkBelow(const BlockPtr& start)
{
    return vosk::Trees::TreeIteratorT<DocNodeTreeTraits>(start.IsNull() ? nullptr : start->GetTree(),
                                                         DocNodePtr(start), DocNodePtr());
}

// Throws on an empty node, so both CanRecurse methods can dereference their argument after this
// call.
void CheckNode(const DocNodePtrC& node)
{
    if (node.IsNull())
        Faulter::ThrowAssertException("!pNode.IsEmpty()", kFile, __LINE__);
}

} // namespace Private

// ---- blocks ---------------------------------------------------------------------------------

BlockIterator::BlockIterator(ProtectedConstructorEnum, const BlockPtr& start, bool recursive)
    : DocNodeIteratorT(Private::WalkBelow(start)), m_bRecursive(recursive)
{}

// The protected constructor sets up the walk and the flag but does not position it. Position comes
// last, when the flag that CanRecurse reads already has its value.
BlockIterator::BlockIterator(const BlockPtr& start, bool recursive, bool first)
    : BlockIterator(ProtectedConstructor, start, recursive)
{
    Position(first);
}

BlockIterator::BlockIterator(DocNodeTree* tree, bool recursive, bool first)
    : DocNodeIteratorT(Underlying(tree)), m_bRecursive(recursive)
{
    Position(first);
}

BlockIterator::BlockIterator(const BlockIterator& other) = default;
BlockIterator& BlockIterator::operator=(const BlockIterator& other) = default;
BlockIterator::~BlockIterator() = default;

// The flag counts as well as the place in the walk: two iterators on the same block with different
// flags would go on to different blocks.
bool BlockIterator::Equal(const BlockIterator& other) const
{
    return this == &other || (SameWalk(other) && m_bRecursive == other.m_bRecursive);
}

// Fields are not entered, and with m_bRecursive false the answer is false for blocks too.
bool BlockIterator::CanRecurse(const DocNodePtrC& node) const
{
    Private::CheckNode(node);
    return node->IsBlock() && m_bRecursive;
}

bool BlockIterator::Match(const DocNodePtrC& node) const
{
    // Dereferences without CheckNode, so the node passed must not be null.
    return node->IsBlock();
}

// ---- fields ---------------------------------------------------------------------------------

BlockFieldIterator::BlockFieldIterator(ProtectedConstructorEnum, const BlockPtr& start, bool recurseBlocks,
                                       bool recurseFields)
    : DocNodeIteratorT(Private::WalkBelow(start)), m_bRecurseBlocks(recurseBlocks),
      m_bRecurseFields(recurseFields)
{}

BlockFieldIterator::BlockFieldIterator(const BlockPtr& start, bool recurseBlocks, bool recurseFields,
                                       bool first)
    : BlockFieldIterator(ProtectedConstructor, start, recurseBlocks, recurseFields)
{
    Position(first);
}

BlockFieldIterator::BlockFieldIterator(const BlockFieldIterator& other) = default;
BlockFieldIterator& BlockFieldIterator::operator=(const BlockFieldIterator& other) = default;
BlockFieldIterator::~BlockFieldIterator() = default;

bool BlockFieldIterator::Equal(const BlockFieldIterator& other) const
{
    return this == &other || (SameWalk(other) && m_bRecurseBlocks == other.m_bRecurseBlocks &&
                              m_bRecurseFields == other.m_bRecurseFields);
}

// The two flags work independently. With blocks on and fields off, the walk reaches the fields of
// nested blocks but not the subfields of a field.
bool BlockFieldIterator::CanRecurse(const DocNodePtrC& node) const
{
    Private::CheckNode(node);
    if (node->IsField())
        return m_bRecurseFields;
    return node->IsBlock() && m_bRecurseBlocks;
}

// Blocks are only passed through on the way to fields; they are not results themselves.
bool BlockFieldIterator::Match(const DocNodePtrC& node) const
{
    return node->IsField();
}

// ---- image references -----------------------------------------------------------------------

bool FieldImageRefPattern::Match(const FieldPtrC& field) const
{
    // The null test must stay first, as the other two dereference the field. An image field
    // without a value does not match.
    return !field.IsNull() && field->IsImageRef() && !field->ValueIsEmpty();
}

} // namespace KelmarDoc
