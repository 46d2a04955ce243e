// Walks over the nodes below a block in document order (a node, its children first
// to last, then its next sibling): BlockIterator yields the blocks, BlockFieldIterator
// the fields (group members included), FilteredBlockFieldIterator the fields a
// pattern accepts. A block's children list its fields before its blocks, so a block's
// own fields come before those of its child blocks.
//
// Each is a filtered tree walk (vosk_TreeIterators.h) with two hooks: Match (may the walk stop on a node)
// and CanRecurse (may the walk search the children of a node it passes over). The
// walk always goes on into the children of a node it stops on; the children of a
// refused node are searched only when CanRecurse accepts it. So the recursion flag of
// BlockIterator and the field flag of BlockFieldIterator never narrow what is
// yielded (every block, every field matches), while the block flag of
// BlockFieldIterator decides whether the fields of child blocks are reached.
#pragma once

#include <kelmardoc_block.h>
#include <kelmardoc_docnode.h>
#include <kelmardoc_field.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefPtr.h>
#include <vosk_TreeIterators.h>

namespace KelmarDoc {

namespace Private {

// What the two iterators share: the hooks of the walk through Match and CanRecurse,
// the positioning, the comparison of walks and the copies.
template <class Derived>
class DocNodeIteratorT : public vosk::Trees::FilteredTreeIteratorT<DocNodeTreeTraits>
{
public:
    using Base = vosk::Trees::FilteredTreeIteratorT<DocNodeTreeTraits>;

    enum ProtectedConstructorEnum
    {
        ProtectedConstructor
    };

    // Whether the walk searches the children of a node it passes over; asserts
    // "!pNode.IsEmpty()".
    virtual bool CanRecurse(const DocNodePtrC& node) const = 0;
    // Whether the walk stops on a node.
    virtual bool Match(const DocNodePtrC& node) const = 0;

    bool EnterChildren(const DocNodePtr& node) const override { return Match(node) || CanRecurse(node); }
    bool AcceptNode(const DocNodePtr& node) const override { return Match(node); }

    Holdwell::RefPtr<vosk::IteratorT<DocNodePtr>> CreateIteratorClone() const override
    {
        return Holdwell::RefPtr<vosk::IteratorT<DocNodePtr>>(new Derived(static_cast<const Derived&>(*this)));
    }
    Holdwell::RefPtr<vosk::BiIteratorT<DocNodePtr>> CreateBiIteratorClone() const override
    {
        return Holdwell::RefPtr<vosk::BiIteratorT<DocNodePtr>>(
            new Derived(static_cast<const Derived&>(*this)));
    }

    void Swap(Derived& other)
    {
        Derived& self = static_cast<Derived&>(*this);
        const Derived held(other);
        other = self;
        self = held;
    }

protected:
    explicit DocNodeIteratorT(const Underlying& walk) : Base(walk) {}
    DocNodeIteratorT(const DocNodeIteratorT&) = default;
    DocNodeIteratorT& operator=(const DocNodeIteratorT&) = default;
    ~DocNodeIteratorT() override = default;

    void Position(bool first)
    {
        if (first)
            ResetToFirst();
        else
            ResetToLast();
    }
    // The same tree, start node and current node.
    bool SameWalk(const DocNodeIteratorT& other) const
    {
        const Underlying& a = GetUnderlying();
        const Underlying& b = other.GetUnderlying();
        return a.GetTree() == b.GetTree() && a.GetRootNode().Get() == b.GetRootNode().Get() &&
               a.Current().Get() == b.Current().Get();
    }
};

// The nodes strictly below `start`, standing nowhere.
vosk::Trees::TreeIteratorT<DocNodeTreeTraits> WalkBelow(const BlockPtr& start);
// The assertion of CanRecurse.
void CheckNode(const DocNodePtrC& node);

} // namespace Private

class BlockIterator : public Private::DocNodeIteratorT<BlockIterator>
{
public:
    // The blocks strictly below `start`, standing on the first (else the last).
    BlockIterator(const BlockPtr& start, bool recursive, bool first);
    // Every block of the tree, the root block first.
    BlockIterator(DocNodeTree* tree, bool recursive, bool first);
    BlockIterator(const BlockIterator& other);
    BlockIterator& operator=(const BlockIterator& other);
    ~BlockIterator() override;

    // The same object, or the same tree, start node, current node and flag.
    bool Equal(const BlockIterator& other) const;

    // The recursion flag for a block, else false.
    bool CanRecurse(const DocNodePtrC& node) const override;
    bool Match(const DocNodePtrC& node) const override;

protected:
    // The range of the first constructor, standing nowhere: a derived iterator
    // positions itself once its own Match is in place.
    BlockIterator(ProtectedConstructorEnum, const BlockPtr& start, bool recursive);

private:
    bool m_bRecursive;
};

class BlockFieldIterator : public Private::DocNodeIteratorT<BlockFieldIterator>
{
public:
    // The fields strictly below `start`, standing on the first (else the last).
    BlockFieldIterator(const BlockPtr& start, bool recurseBlocks, bool recurseFields, bool first);
    BlockFieldIterator(const BlockFieldIterator& other);
    BlockFieldIterator& operator=(const BlockFieldIterator& other);
    ~BlockFieldIterator() override;

    // The same object, or the same tree, start node, current node and flags.
    bool Equal(const BlockFieldIterator& other) const;

    // The field flag for a field, the block flag for a block, else false.
    bool CanRecurse(const DocNodePtrC& node) const override;
    bool Match(const DocNodePtrC& node) const override;

protected:
    BlockFieldIterator(ProtectedConstructorEnum, const BlockPtr& start, bool recurseBlocks,
                       bool recurseFields);

private:
    bool m_bRecurseBlocks;
    bool m_bRecurseFields;
};

// A field iterator narrowed by a pattern: `pattern.Match(const FieldPtrC&)` decides
// for each field.
template <class Pattern>
class FilteredBlockFieldIterator : public BlockFieldIterator
{
public:
    FilteredBlockFieldIterator(const BlockPtr& start, const Pattern& pattern, bool recurseBlocks,
                               bool recurseFields, bool first)
        : BlockFieldIterator(ProtectedConstructor, start, recurseBlocks, recurseFields), m_Pattern(pattern)
    {
        Position(first);
    }
    FilteredBlockFieldIterator(const FilteredBlockFieldIterator&) = default;
    FilteredBlockFieldIterator& operator=(const FilteredBlockFieldIterator&) = default;
    ~FilteredBlockFieldIterator() override = default;

    bool Match(const DocNodePtrC& node) const override
    {
        if (!BlockFieldIterator::Match(node))
            return false;
        FieldPtrC field;
        field.Attach(node->AsField_(), true);
        return m_Pattern.Match(field);
    }

    Holdwell::RefPtr<vosk::IteratorT<DocNodePtr>> CreateIteratorClone() const override
    {
        return Holdwell::RefPtr<vosk::IteratorT<DocNodePtr>>(new FilteredBlockFieldIterator(*this));
    }
    Holdwell::RefPtr<vosk::BiIteratorT<DocNodePtr>> CreateBiIteratorClone() const override
    {
        return Holdwell::RefPtr<vosk::BiIteratorT<DocNodePtr>>(new FilteredBlockFieldIterator(*this));
    }

private:
    Pattern m_Pattern;
};

// An image reference: a field whose definition is an image-reference definition and
// whose value is not empty. An empty pointer never matches.
struct FieldImageRefPattern
{
    bool Match(const FieldPtrC& field) const;
};

using ImageRefIterator = FilteredBlockFieldIterator<FieldImageRefPattern>;

} // namespace KelmarDoc
