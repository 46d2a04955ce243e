#include "kelmardoc_FieldsFixture.h"

#include <kelmardoc_blockhelpers.h>

namespace KelmarDocTest {

using namespace KelmarDoc;
using KelmarTest::AssertedCondition;
using KelmarTest::RaisedText;

namespace {

// Root R (key 1) with the group A (members B and C) and T; child blocks SA (key 2,
// holding the child block SA1, key 3, and the field NOTE) and SB (key 4).
struct Tree
{
    Tree()
    {
        const FieldPtr group = R->CreateChildField(u"A", String());
        group->SetChildFieldValue(u"B", u"b");
        group->SetChildFieldValue(u"C", u"c");
        R->SetChildFieldValue(u"T", u"t");
        SA->SetChildFieldValue(u"NOTE", u"n");
    }

    DocumentPtr document = NewFieldsDocument();
    BlockPtr R = document->GetRootBlock();
    BlockPtr SA = AddUnitBlock(R, u"U.SUB", u"2");
    BlockPtr SA1 = AddUnitBlock(SA, u"U.SUB.SUBSUB", u"3");
    BlockPtr SB = AddUnitBlock(R, u"U.SUB", u"4");
};

// The number of a block's key, or the field's path in its block after that number.
std::string Name(const DocNodePtr& node)
{
    if (const Block* block = node->AsBlock_())
        return Text(block->GetKeyFieldValue());
    const Field* field = node->AsField_();
    return Text(field->GetBlock_()->GetKeyFieldValue()) + "/" + Text(field->GetPathInBlock());
}

template <class I>
Names Forward(I it)
{
    Names names;
    for (; !it.AtEnd(); it.Next())
        names.push_back(Name(it.c_At()));
    return names;
}

template <class I>
Names Backward(I it)
{
    Names names;
    for (; !it.AtBegin(); it.Prev())
        names.push_back(Name(it.c_At()));
    return names;
}

} // namespace

TEST(BlockIterators, BlocksInDocumentOrderWhateverTheRecursionFlag)
{
    Tree t;
    for (const bool recursive : {true, false}) {
        EXPECT_EQ(Forward(BlockIterator(t.R, recursive, true)), (Names{"2", "3", "4"})) << recursive;
        const BlockIterator last(t.R, recursive, false);
        EXPECT_EQ(Name(last.c_At()), "4");
        EXPECT_EQ(Backward(last), (Names{"4", "3", "2"}));
        EXPECT_EQ(Forward(BlockIterator(t.document->GetDocNodes().Get(), recursive, true)),
                  (Names{"1", "2", "3", "4"}));
        EXPECT_EQ(Name(BlockIterator(t.document->GetDocNodes().Get(), recursive, false).c_At()), "4");
    }
    EXPECT_TRUE(BlockIterator(t.SB, true, true).AtEnd());
    EXPECT_TRUE(BlockIterator(t.SA1, true, false).AtBegin());
    // A block outside any document walks its own subtree.
    const BlockPtr loose(new Block(BlockDef(u"U", FieldsDefinitions()), false));
    EXPECT_TRUE(BlockIterator(loose, true, true).AtEnd());
}

TEST(BlockIterators, FieldsWithTheirMembersAndOnlyWithBlockRecursionThoseOfChildBlocks)
{
    Tree t;
    const Names own{"1/KEY", "1/A[0]", "1/A[0].B", "1/A[0].C", "1/T[0]"};
    Names all = own;
    for (const char* name : {"2/KEY", "2/NOTE", "3/KEY", "4/KEY"})
        all.push_back(name);
    for (const bool recurseFields : {true, false}) {
        EXPECT_EQ(Forward(BlockFieldIterator(t.R, false, recurseFields, true)), own);
        EXPECT_EQ(Forward(BlockFieldIterator(t.R, true, recurseFields, true)), all);
        Names reversed(all.rbegin(), all.rend());
        EXPECT_EQ(Backward(BlockFieldIterator(t.R, true, recurseFields, false)), reversed);
        reversed.assign(own.rbegin(), own.rend());
        EXPECT_EQ(Backward(BlockFieldIterator(t.R, false, recurseFields, false)), reversed);
    }
    EXPECT_EQ(Forward(BlockFieldIterator(t.SA, true, true, true)), (Names{"2/KEY", "2/NOTE", "3/KEY"}));
}

TEST(BlockIterators, CopiesAreEqualUntilOneSteps)
{
    Tree t;
    BlockIterator blocks(t.R, true, true);
    BlockIterator copy(blocks);
    EXPECT_TRUE(copy.Equal(blocks));
    EXPECT_TRUE(BlockIterator(t.R, true, true).Equal(blocks));
    EXPECT_FALSE(BlockIterator(t.R, false, true).Equal(blocks)) << "another flag";
    EXPECT_FALSE(BlockIterator(t.SA, true, true).Equal(blocks)) << "another start";
    copy.Next();
    EXPECT_FALSE(copy.Equal(blocks));
    EXPECT_TRUE(blocks.Equal(blocks));
    copy.Swap(blocks);
    EXPECT_EQ(Name(blocks.c_At()), "3");
    EXPECT_EQ(Name(copy.c_At()), "2");
    copy = blocks;
    EXPECT_TRUE(copy.Equal(blocks));

    BlockFieldIterator fields(t.R, true, true, true);
    BlockFieldIterator fieldCopy(fields);
    EXPECT_TRUE(fieldCopy.Equal(fields));
    EXPECT_FALSE(BlockFieldIterator(t.R, false, true, true).Equal(fields));
    fieldCopy.Next();
    EXPECT_FALSE(fieldCopy.Equal(fields));

    // A clone goes on from the same place with the same flags, on its own.
    fields.Next();
    fields.Next();
    const vosk::IteratorT_<DocNodePtr> clone(fields);
    fields.Next();
    Names rest;
    for (vosk::IteratorT_<DocNodePtr> it(clone); !it.AtEnd(); it.Next())
        rest.push_back(Name(it.c_At()));
    EXPECT_EQ(rest, (Names{"1/A[0].B", "1/A[0].C", "1/T[0]", "2/KEY", "2/NOTE", "3/KEY", "4/KEY"}));
    const Holdwell::RefPtr<vosk::BiIteratorT<DocNodePtr>> back =
        BlockIterator(t.R, false, false).CreateBiIteratorClone();
    back->Prev();
    EXPECT_EQ(Name(back->c_At()), "3");
}

TEST(BlockIterators, CanRecurseNeedsANode)
{
    Tree t;
    const BlockIterator blocks(t.R, true, true);
    const BlockFieldIterator fields(t.R, true, false, true);
    EXPECT_EQ(AssertedCondition(RaisedText([&] { blocks.CanRecurse(DocNodePtrC()); })), "!pNode.IsEmpty()");
    EXPECT_EQ(AssertedCondition(RaisedText([&] { fields.CanRecurse(DocNodePtrC()); })), "!pNode.IsEmpty()");
    EXPECT_TRUE(blocks.CanRecurse(DocNodePtrC(t.SA)));
    EXPECT_FALSE(blocks.CanRecurse(DocNodePtrC(t.R->GetChildField(u"T"))));
    EXPECT_TRUE(fields.CanRecurse(DocNodePtrC(t.SA)));
    EXPECT_FALSE(fields.CanRecurse(DocNodePtrC(t.R->GetChildField(u"T"))));
    EXPECT_FALSE(BlockIterator(t.R, false, true).CanRecurse(DocNodePtrC(t.SA)));
}

} // namespace KelmarDocTest
