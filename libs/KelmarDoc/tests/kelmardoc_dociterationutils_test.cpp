/*
 * Walks a document node by node, first with the iterator directly and then through a collector
 * that gathers one item per node into a result array. Both are checked by turning nodes into short
 * labels and comparing lists, so a wrong order shows as readable text. The collector used here can
 * also be told to raise at a chosen node, which shows what a broken walk leaves behind.
 */
#include "kelmardoc_TestSupport.h"

#include <kelmardoc_dociterationutils.h>

#include <memory>

namespace KelmarDocTest {

using namespace KelmarDoc;
using Labels = std::vector<std::string>;

namespace {

// "block <key>" or "field <tag>"; "end" for an empty node.
std::string Label(const DocNodePtrC& node)
{
    // Must come first: an iterator at its end yields a null node, which the calls below could not
    // use.
    if (node.IsNull())
        return "end";
    if (node->IsBlock())
        return "block " + Text(node->AsBlock_()->GetChildFieldValue(u"KEY"));
    return "field " + Text(node->AsField_()->GetTagID());
}

// A root block R holding a field A and the child blocks S1 and S2, each with its key
// field.
struct TwoSeries
{
    TwoSeries()
    {
        const BlockPtr root = document->GetRootBlock();
        // A is set before KEY, yet the walk expects KEY first, so the order of these calls does
        // not decide the order of the fields.
        root->SetChildFieldValue(u"A", u"a");
        root->SetChildFieldValue(u"KEY", u"R");
        AddBlock(root, u"FOND.SER", u"S1");
        AddBlock(root, u"FOND.SER", u"S2");
    }
    DocumentPtr document = NewDocument();
};

// Works on its own copy of the iterator, so the caller's position does not move.
Labels Walk(DocIterationUtils::Iterator it)
{
    Labels labels;
    for (; it; ++it)
        labels.push_back(Label(*it));
    return labels;
}

// One item per node, labelled; raises on the node labelled `failAt`.
class LabelCollector : public DocCollectionUtils::Collector
{
public:
    struct LabelItem : DocCollectionUtils::Item, Holdwell::RefObject
    {
        explicit LabelItem(std::string text) : label(std::move(text)) {}
        std::string label;
    };

    static Labels Labelled(const DocCollectionUtils::ItemsArrayPtr& result)
    {
        Labels labels;
        // The cast is to a reference, so an item of another type raises std::bad_cast instead of
        // giving a null pointer.
        for (int i = 0; i < result->Count(); ++i)
            labels.push_back(dynamic_cast<const LabelItem&>(*(*result)[i]).label);
        return labels;
    }

    // Empty by default, which matches no node, as a label is never empty.
    std::string failAt;
    int visits = 0;

protected:
    void VisitNode(DocNodePtrC node) override
    {
        // Counted before the check, so a refused node is included in the visits but not in the
        // result.
        ++visits;
        if (Label(node) == failAt)
            Faulter::ThrowException("refused %s", failAt.c_str());
        GetResult()->Add(DocCollectionUtils::ItemPtr(new LabelItem(Label(node))));
    }
};

} // namespace

TEST(DocumentIteration, RunsRootThenItsFieldsThenEachChildBlockWithItsOwnSubtree)
{
    const TwoSeries f;
    const Labels order = {"block R",   "field KEY", "field A",  "block S1",
                          "field KEY", "block S2",  "field KEY"};
    EXPECT_EQ(Walk(f.document->GetIterator()), order);

    DocIterationUtils::Iterator it = f.document->GetIterator();
    // The postfix form hands back the position before the step: old stays on "block R" while it
    // moves to "field KEY". The prefix form below yields the new position, "field A".
    const DocIterationUtils::Iterator old = it++;
    EXPECT_EQ(Label(*old), "block R");
    EXPECT_EQ(Label(it.c_At()), "field KEY");
    EXPECT_EQ(Label(*++it), "field A");
    it.Restart();
    EXPECT_TRUE(it == old);
    EXPECT_FALSE(it != old);
    it.Next();
    EXPECT_TRUE(it != old);
}

TEST(DocumentIteration, AnEmptyDocumentStartsAtItsEndAndStepsThereRaise)
{
    const DocumentPtr empty(new Document(false));
    DocIterationUtils::Iterator it = empty->GetIterator();
    EXPECT_TRUE(it.AtEnd());
    EXPECT_FALSE(static_cast<bool>(it));
    EXPECT_TRUE((*it).IsNull());
    // Reading at the end gives a null node, but stepping on from there raises in both forms.
    EXPECT_NE(KelmarTest::RaisedText([&] { it.Next(); }).find("Attempt to dereference"), std::string::npos);
    EXPECT_NE(KelmarTest::RaisedText([&] { it++; }).find("Attempt to dereference"), std::string::npos);

    LabelCollector collector;
    EXPECT_TRUE(collector.ResultIsEmpty());
    // Before the first run there is no array at all; after a run over an empty document there is
    // one with no items. ResultIsEmpty() is true in both cases, so only the pointer tells them
    // apart.
    EXPECT_TRUE(collector.GetResult().IsNull());
    collector.Run(empty);
    EXPECT_EQ(collector.visits, 0);
    EXPECT_TRUE(collector.ResultIsEmpty());
    ASSERT_FALSE(collector.GetResult().IsNull());
}

TEST(DocumentIteration, IteratorsOfTwoDocumentsCannotBeComparedEvenAtTheirEnds)
{
    const TwoSeries f;
    const DocumentPtr other(new Document(false));
    DocIterationUtils::Iterator a = f.document->GetIterator();
    // Brings a to its end, where b already stands, so that only the documents differ. Comparing
    // them raises instead of answering false.
    while (!a.AtEnd())
        a.Next();
    const DocIterationUtils::Iterator b = other->GetIterator();
    const std::string file = "source\\kelmardoc_dociterationutils";
    EXPECT_EQ(KelmarTest::RaisedText([&] { (void)(a == b); }),
              KelmarTest::AssertionText("m_pDocument == it.m_pDocument", file, 37));
    EXPECT_EQ(KelmarTest::RaisedText([&] { (void)(a != b); }),
              KelmarTest::AssertionText("m_pDocument == it.m_pDocument", file, 44));
}

TEST(DocumentCollection, EachRunGivesANewResultAndHoldersKeepTheOldOne)
{
    const TwoSeries f;
    LabelCollector collector;
    collector.Run(f.document);
    const DocCollectionUtils::ItemsArrayPtr first = collector.GetResult();
    EXPECT_EQ(LabelCollector::Labelled(first).size(), 7u);

    // Removes S2 together with its key field, so the next run gives 7 - 2 = 5 labels. The array
    // held in first is not reused and keeps its 7.
    f.document->GetRootBlock()->RemoveChildNode(DocNodePtr(f.document->GetBlock(2)));
    collector.Run(f.document);
    EXPECT_EQ(LabelCollector::Labelled(first).size(), 7u);
    EXPECT_EQ(LabelCollector::Labelled(collector.GetResult()),
              (Labels{"block R", "field KEY", "field A", "block S1", "field KEY"}));

    // An error ends the walk; what was collected stays.
    collector.failAt = "block S1";
    EXPECT_EQ(KelmarTest::RaisedText([&] { collector.Run(f.document); }), "refused block S1");
    EXPECT_EQ(LabelCollector::Labelled(collector.GetResult()), (Labels{"block R", "field KEY", "field A"}));

    const DocCollectionUtils::ItemsArrayPtr last = collector.GetResult();
    // Only the collector lets go of its items; the array held in last still has the three gathered
    // before the error.
    collector.EmptyResult();
    EXPECT_TRUE(collector.ResultIsEmpty());
    EXPECT_EQ(last->Count(), 3);

    // Destroyed through its base: the derived part goes too (the sanitizers check).
    std::unique_ptr<DocCollectionUtils::Collector> owned(new LabelCollector);
    // Run before destruction, so the collector goes away while it holds a filled result.
    owned->Run(f.document);
}

} // namespace KelmarDocTest
