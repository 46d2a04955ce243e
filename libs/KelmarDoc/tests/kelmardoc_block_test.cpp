/*
 * Checks how blocks take in, refuse, order, number and release their child fields and blocks. The
 * tests build small documents, change the tree through AddChild, CreateChildBlock, MoveTo_ and
 * Detach, then compare the result with expected texts, pointers and numbers. BrokenRule is the
 * common yardstick: it takes the linked child list as the truth and holds the field array, block
 * array, locus lookup and repetition numbers against it. The last test applies it after random
 * edits, so that a fault shows at the step that brought it in.
 */
#include "kelmardoc_TestSupport.h"

#include <algorithm>
#include <map>
#include <random>

namespace KelmarDocTest {

using namespace KelmarDoc;
using Log = std::vector<std::string>;

namespace {

// Answers the document's question whether a child may leave a block.
struct RemovalGate
{
    // Read anew at each question, so a test can switch from refusing to allowing without binding
    // the handler again.
    bool allow = true;
    void Ask(Document*, bool& allowed, const BlockPtrC&, const DocNodePtrC&) { allowed = allow; }
};

// The position of each child among its parent's children, fields and blocks alike.
std::vector<const DocNode*> Children(const DocNode* parent)
{
    // Plain pointers without ownership, meant for comparing identity; the nodes must be kept alive
    // by the tree or by a handle of the caller.
    std::vector<const DocNode*> children;
    for (auto it = parent->GetChildren().GetFirst(); it.IsValid(); it.Next())
        children.push_back(it.cref_At().Get());
    return children;
}

// Whether a block's children are in order and its arrays, locus table and numbering
// follow them (also for the members of its groups); the first broken rule, or "".
template <class Parent>
std::string BrokenRule(const Parent& parent, bool isBlock)
{
    // The child list is walked once and split into fields and blocks; both lists keep tree order,
    // so index i below must name the same node in the parent's own arrays.
    const std::vector<const DocNode*> children = Children(&parent);
    std::vector<const Field*> fields;
    std::vector<const Block*> blocks;
    for (const DocNode* child : children) {
        if (const Field* field = child->AsField_()) {
            if (!blocks.empty())
                return "a field follows a block";
            fields.push_back(field);
        } else {
            blocks.push_back(child->AsBlock_());
        }
    }
    // Sizes are compared before elements, so the indexed reads that follow stay inside the
    // parent's array.
    if (parent.GetChildFieldCount() != static_cast<int>(fields.size()))
        return "field array size";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (parent.GetChildField(static_cast<int>(i)).Get() != fields[i])
            return "field array order";
    }
    // The recursive call below instantiates this template for Field as well; there the condition
    // is false and the block comparison is dropped at compile time.
    if constexpr (std::is_same_v<Parent, Block>) {
        if (parent.GetChildBlockCount() != static_cast<int>(blocks.size()))
            return "block array size";
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            if (parent.GetChildBlock(static_cast<int>(i)).Get() != blocks[i])
                return "block array order";
        }
    }
    // Numbering: each run of same-tag siblings counts 0, 1, 2 ...
    std::map<std::pair<std::string, int>, int> loci;
    // Only the direct predecessor decides whether a run goes on. The fields T T A T must be
    // numbered 0, 1, 0, 0: the last T starts again because A stands before it. A field that is not
    // repeated must carry 0 even beside one of its own tag.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const bool continues = i > 0 && fields[i - 1]->CompareTagID(*fields[i]) == 0;
        const int expected = fields[i]->IsRepeated() && continues ? fields[i - 1]->GetRepeatedIndex() + 1 : 0;
        if (fields[i]->GetRepeatedIndex() != expected) {
            // The message lists every field with its number. For A T T where the second T wrongly
            // carries 0 it reads "numbering of T: A0 T0 T0".
            std::string seen;
            for (const Field* field : fields)
                seen += " " + Text(field->GetTagID()) + std::to_string(field->GetRepeatedIndex());
            return "numbering of " + Text(fields[i]->GetTagID()) + ":" + seen;
        }
        // Counts how many fields share a tag and number. Two separate runs of T both hold a T 0,
        // so a locus need not be unique within a parent.
        ++loci[{Text(fields[i]->GetTagID()), expected}];
    }
    for (const Field* field : fields) {
        FieldPtrC found;
        // A field with the right locus must be found even when several share it; which of them is
        // answered is judged by the next check.
        if (!parent.FindChildField(field->GetLocus(), found) || found->CompareLocus(field->GetLocus()) != 0)
            return "locus table misses " + Text(field->GetTagID());
        // The very same field is demanded only where its locus occurs once. With two fields
        // numbered T 0 either one is a valid answer, and insisting on one would fail a sound tree.
        if (loci[{Text(field->GetTagID()), field->GetRepeatedIndex()}] == 1 && found.Get() != field)
            return "locus table answers another field for " + Text(field->GetTagID());
        // Fields inside this field are put through the same rules. For a field without children
        // all loops are empty and the result is "".
        const std::string inGroup = BrokenRule(*field, false);
        if (!inGroup.empty())
            return "in group: " + inGroup;
    }
    (void)isBlock;
    return {};
}

// The index must lie from 0 to one below the child count, since the walk does not test whether it
// has run past the end. The random test draws it modulo the count.
DocNodeLocation Nth(const DocNode* parent, int index)
{
    // Index 0 returns the first location without a step.
    DocNodeLocation it = parent->GetChildren().GetFirst();
    while (index-- > 0)
        it.Next();
    return it;
}

} // namespace

TEST(BlockConstruction, ABlockWithoutDefinitionAndANewBlock)
{
    const BlockPtr bare(new Block(false));
    EXPECT_TRUE(bare->GetBlockDef().IsNull());
    EXPECT_TRUE(bare->GetSegment().IsNull());
    EXPECT_TRUE(bare->GetSegmentID().IsEmpty());
    // rfind with start position 0 answers 0 only if the text begins with the phrase, so whatever
    // follows it in the message is left open.
    EXPECT_EQ(KelmarTest::RaisedText([&] {
                  bare->GetBlockDefID();
              }).rfind("Attempt to dereference null pointer", 0),
              0u);

    // A definition alone gives the block no place: without parent and key it sits at level 0 with
    // an empty path, and being created does not make it dirty.
    const BlockPtr block(new Block(BlockDef(u"FOND.SER"), false));
    EXPECT_EQ(block->GetLevel(), 0);
    EXPECT_FALSE(block->IsDirty());
    EXPECT_FALSE(block->IsCloning());
    EXPECT_TRUE(block->IsEmpty());
    EXPECT_TRUE(block->GetPath().IsEmpty());
    EXPECT_EQ(Text(block->GetBlockDefID()), Text(BlockDef(u"FOND.SER")->GetID()));
}

TEST(BlockConstruction, ADestroyedBlockLeavesEachChildWithItsContent)
{
    const DocumentPtr document = NewDocument();
    const BlockPtr root = document->GetRootBlock();
    root->SetChildFieldValue(u"KEY", u"1");
    BlockPtr series = AddBlock(root, u"FOND.SER", u"2");
    series->SetChildFieldValue(u"A", u"kept");
    const BlockPtr file = AddBlock(series, u"FOND.SER.FILE", u"3");
    file->SetChildFieldValue(u"B", u"inner");
    // The handles a and file keep the two children alive past their parent, so they can be
    // examined once the block is gone.
    const FieldPtr a = series->GetChildField(u"A");
    // Detach ends the tree's hold on the block and Reset gives up the test's own. Without the
    // Detach the root would still hold it and nothing would be destroyed.
    series->Detach();
    series.Reset();
    EXPECT_EQ(a->GetParent_(), nullptr);
    EXPECT_EQ(file->GetParent_(), nullptr);
    EXPECT_EQ(Text(a->GetValue()), "kept");
    EXPECT_EQ(Text(file->GetChildFieldValue(u"B")), "inner");
    // The file's key does not depend on the lost parent: its text still shows the archive part
    // filled up to eight characters and the number 3 as eight digits.
    EXPECT_EQ(Text(file->GetKey().GetText()), "ARCH    00000003");
}

TEST(BlockConstruction, LeavingTheTreeReleasesTheSubtreesScriptAssociations)
{
    Log log;
    const DocumentPtr document = NewDocument();
    const BlockPtr root = document->GetRootBlock();
    root->SetChildFieldValue(u"KEY", u"1");
    const BlockPtr series = AddBlock(root, u"FOND.SER", u"2");
    const BlockPtr file = AddBlock(series, u"FOND.SER.FILE", u"3");
    series->SetScriptAssoc(Actwell::ScriptAssocPtr(new RecordingAssoc(u"series", log)));
    file->SetScriptAssoc(Actwell::ScriptAssocPtr(new RecordingAssoc(u"file", log)));
    series->CreateChildField(u"A", String(u"a"))
        ->SetScriptAssoc(Actwell::ScriptAssocPtr(new RecordingAssoc(u"field", log)));
    // The root gets an association too, to show that the release stops at the detached subtree.
    root->SetScriptAssoc(Actwell::ScriptAssocPtr(new RecordingAssoc(u"root", log)));
    series->Detach();
    // Sorting takes the order of release out of the comparison; what counts is that each of the
    // three is released exactly once.
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (Log{"released field", "released file", "released series"}));
    EXPECT_TRUE(series->GetScriptAssoc().IsNull());
    EXPECT_FALSE(root->GetScriptAssoc().IsNull());
}

TEST(BlockRefusals, ExactTextsAndNothingLinked)
{
    const DocumentPtr document = NewDocument();
    const BlockPtr root = document->GetRootBlock();
    root->SetChildFieldValue(u"KEY", u"1");
    // The foreign block is made in a second document and then detached, so it arrives without a
    // parent and its type is what the refusal names.
    const DocumentPtr other(new Document(false));
    const BlockPtr foreign = other->CreateRootBlock(BlockDef(u"OTH"));
    foreign->SetChildFieldValue(u"KEY", u"7");
    foreign->Detach();

    EXPECT_EQ(
        KelmarTest::RaisedText([&] { root->AddChild(foreign); }),
        "Could not add block with key='OTHER   00000007' to block with Key='ARCH    00000001', because this "
        "block may not contain blocks of type " +
            Text(BlockDef(u"OTH")->GetID()) + ".");
    EXPECT_EQ(foreign->GetParent_(), nullptr);

    // M is defined as a member of group G, so it may stand inside a G but not directly under the
    // root.
    const FieldPtr member(new Field(false));
    member->SetFieldDef(FieldDef(u"G.M"));
    EXPECT_EQ(
        KelmarTest::RaisedText([&] { root->AddChild(member); }),
        "Could not add field TagID='M' to block with Key='ARCH    00000001', because this block may not "
        "contain such fields.");
    const FieldPtr group = root->GetChildField(u"G");
    const BlockPtr series = AddBlock(root, u"FOND.SER", u"2");
    // A block offered to a field is refused for its kind, before any definition matters. The
    // series must still hang under the root afterwards, so the refusal has to come before the old
    // link is cut.
    EXPECT_EQ(KelmarTest::RaisedText([&] { group->AddChild(series); }),
              "Field may not contain children of type 'KelmarDoc::DocNode *'. The only valid child type is "
              "'Field'.");
    EXPECT_EQ(series->GetParent_(), root.Get());
    const FieldPtr plain(new Field(false));
    plain->SetFieldDef(FieldDef(u"A"));
    EXPECT_EQ(
        KelmarTest::RaisedText([&] { group->AddChild(plain); }),
        "Could not add field { TagID='A' } to field { TagID='G' }, because this field may not contain such "
        "fields.");
    EXPECT_EQ(member->GetParent_(), nullptr);
    EXPECT_EQ(plain->GetParent_(), nullptr);
    // The refused nodes left no trace in the arrays either: the group is still empty, and the
    // root's one block is the series added properly above.
    EXPECT_EQ(group->GetChildFieldCount(), 0);
    EXPECT_EQ(root->GetChildBlockCount(), 1);
}

// A child block made where its parent may not hold it is refused with the same text
// whether the document hears its announcements or not (a document nobody hears, or one
// inside an update, takes new blocks without a move), and nothing joins either way.
TEST(BlockRefusals, ACreatedChildBlockIsRefusedAlikeHeardOrNot)
{
    // The three states a document can be in when a child block is created; the loop below expects
    // the same outcome from each.
    enum class Road
    {
        Heard,
        Unheard,
        InsideUpdate
    };
    std::vector<std::string> texts;
    for (const Road road : {Road::Heard, Road::Unheard, Road::InsideUpdate}) {
        const DocumentPtr document = NewDocument();
        const BlockPtr root = document->GetRootBlock();
        root->SetChildFieldValue(u"KEY", u"1");
        ZEPT::Notifications::Receiver receiver;
        // Registering a receiver is what makes the document heard. The same receiver is taken off
        // again at the end of the round, before it goes out of scope.
        if (road == Road::Heard)
            document->RegisterReceiver_Messages(&receiver, true);
        if (road == Road::InsideUpdate)
            document->BeginUpdate();
        texts.push_back(KelmarTest::RaisedText([&] { root->CreateChildBlock(BlockDef(u"OTH")); }));
        // A permitted block is created right after the refused one and in the same state, so any
        // remnant of the refusal would show in the counts and positions checked below.
        const BlockPtr series = root->CreateChildBlock(BlockDef(u"FOND.SER"));
        if (road == Road::InsideUpdate)
            document->EndUpdate();
        if (road == Road::Heard)
            document->RegisterReceiver_Messages(&receiver, false);
        EXPECT_EQ(root->GetChildBlockCount(), 1);
        EXPECT_EQ(root->GetChildBlock(0).Get(), series.Get());
        EXPECT_EQ(Children(root.Get()).back(), series.Get());
        // The two blocks are the root and the series; the refused one must not have been counted.
        EXPECT_EQ(document->GetBlockCount(), 2);
        EXPECT_EQ(series->GetLevel(), 1);
    }
    // Ends the test here if a text is lacking, because the checks that follow index the vector
    // without a bounds check.
    ASSERT_EQ(texts.size(), 3u);
    // The later comparisons only show that the texts agree; this one shows that what they agree on
    // is the refusal.
    EXPECT_NE(texts[0].find("because this block may not contain blocks of type"), std::string::npos)
        << texts[0];
    EXPECT_EQ(texts[1], texts[0]);
    EXPECT_EQ(texts[2], texts[0]);
}

TEST(BlockRefusals, ARefusedRemovalLeavesTheNodeWhereItWas)
{
    const DocumentPtr document = NewDocument();
    const BlockPtr root = document->GetRootBlock();
    root->SetChildFieldValue(u"KEY", u"1");
    const FieldPtr keyField = root->GetKeyField();
    // Two repetitions are needed to catch a removal carried out halfway: taking out the first
    // would turn the second's number from 1 into 0.
    const std::vector<FieldPtr> repetitions = {root->CreateChildField(u"T", String(u"t0")),
                                               root->CreateChildField(u"T", String(u"t1"))};
    const BlockPtr series = AddBlock(root, u"FOND.SER", u"2");
    RemovalGate gate;
    gate.allow = false;
    document->OnCanRemoveBlockChild.Bind<RemovalGate, &RemovalGate::Ask>(&gate);
    const std::vector<const DocNode*> before = Children(root.Get());

    // One node of each sort that needs its own bookkeeping on removal: the key field the block
    // remembers, a numbered repetition and a child block the document finds by key.
    for (const DocNodePtr& node : {DocNodePtr(keyField), DocNodePtr(repetitions[0]), DocNodePtr(series)})
        EXPECT_EQ(KelmarTest::RaisedText([&] { node->Detach(); }), "Could not remove child node in block.");
    EXPECT_EQ(Children(root.Get()), before);
    EXPECT_EQ(root->GetKeyField().Get(), keyField.Get());
    EXPECT_EQ(repetitions[0]->GetRepeatedIndex(), 0);
    EXPECT_EQ(repetitions[1]->GetRepeatedIndex(), 1);
    EXPECT_EQ(BrokenRule(*root, true), "");
    BlockPtr found;
    EXPECT_TRUE(document->FindBlockByKey(series->GetKey(), found));

    gate.allow = true;
    // The same call succeeds once the gate is open, and now the remaining repetition does move
    // from 1 to 0.
    repetitions[0]->Detach();
    EXPECT_EQ(repetitions[1]->GetRepeatedIndex(), 0);
    EXPECT_EQ(BrokenRule(*root, true), "");
    // The gate is declared after the document and therefore destroyed before it, so the binding
    // has to go while the gate still exists.
    document->OnCanRemoveBlockChild.Clear();
}

TEST(BlockChildren, PlacementKeepsFieldsBeforeBlocks)
{
    const DocumentPtr document = NewDocument();
    const BlockPtr root = document->GetRootBlock();
    root->SetChildFieldValue(u"KEY", u"1");
    root->SetChildFieldValue(u"A", u"a");

    // A block put at the front goes behind the last field when there is no block.
    const BlockPtr first(new Block(BlockDef(u"FOND.SER"), false));
    // The location and true ask for the place before the first child. That would put a block ahead
    // of the fields, so the block has to correct the position.
    root->AddChild(first, root->GetChildren().GetFirst(), true);
    EXPECT_EQ(Children(root.Get()), (std::vector<const DocNode*>{root->GetChildField(0).Get(),
                                                                 root->GetChildField(1).Get(), first.Get()}));
    // ... and before the first child block when there is one.
    const BlockPtr second(new Block(BlockDef(u"FOND.SER"), false));
    root->AddChild(second, root->GetChildren().GetFirst(), true);
    EXPECT_EQ(root->GetChildBlock(0).Get(), second.Get());
    EXPECT_EQ(root->GetChildBlock(1).Get(), first.Get());
    // A field appended lands before the first child block.
    const FieldPtr b(new Field(false));
    b->SetFieldDef(FieldDef(u"B"));
    root->AddChild(b);
    EXPECT_EQ(Children(root.Get()),
              (std::vector<const DocNode*>{root->GetChildField(0).Get(), root->GetChildField(1).Get(),
                                           b.Get(), second.Get(), first.Get()}));
    EXPECT_EQ(BrokenRule(*root, true), "");
}

TEST(BlockChildren, RandomInsertionsMovesAndRemovalsKeepArraysLociAndNumbers)
{
    // A fixed seed gives the same sequence on every run, so the step number in a failure message
    // leads back to the same edit.
    std::mt19937 random(917);
    const DocumentPtr document = NewDocument();
    const BlockPtr root = document->GetRootBlock();
    root->SetChildFieldValue(u"KEY", u"1");
    // Repeated entries act as weights: T is drawn three times in seven and G twice, so runs that
    // need numbering come up often.
    const char16_t* const tags[] = {u"A", u"B", u"T", u"T", u"T", u"G", u"G"};
    // The root holds key 1; counting up from 2 gives each new block a key of its own.
    int nextKey = 2;
    // Picks a target as a location and a flag, where true means before it and false after it. An
    // empty parent has no location to name, so a default one is returned.
    const auto place = [&](const DocNode* parent) {
        const int count = static_cast<int>(parent->GetChildren().GetCount());
        const int where = static_cast<int>(random() % 3);
        if (count == 0 || where == 1) // at the end
            return std::make_pair(count == 0 ? DocNodeLocation() : parent->GetChildren().GetLast(), false);
        if (where == 0) // at the front
            return std::make_pair(parent->GetChildren().GetFirst(), true);
        return std::make_pair(Nth(parent, static_cast<int>(random() % count)), true); // before a node
    };
    for (int step = 0; step < 1500; ++step) {
        // Operations 0 and 1 insert a field, 2 a block, 3 moves a child, 4 removes one, and 5
        // works inside the first group. Insertion has the larger share, so the tree tends to grow.
        const int op = static_cast<int>(random() % 6);
        const int count = static_cast<int>(root->GetChildren().GetCount());
        if (op <= 1) {
            const FieldPtr field(new Field(false));
            field->SetFieldDef(FieldDef(tags[random() % std::size(tags)]));
            field->SetValue(String::_Format(u"v%d", step));
            const auto [at, before] = place(root.Get());
            DocNodeLocation location;
            field->MoveTo_(DocNodeInsertSpec(root->GetTree(), root.Get(), at, before), location);
        } else if (op == 2) {
            const BlockPtr block(new Block(BlockDef(u"FOND.SER"), false));
            const auto [at, before] = place(root.Get());
            DocNodeLocation location;
            block->MoveTo_(DocNodeInsertSpec(root->GetTree(), root.Get(), at, before), location);
            block->SetChildFieldValue(u"KEY", String::_Format(u"%d", nextKey++));
        } else if (op == 3 && count > 1) {
            const DocNodePtr node = Nth(root.Get(), static_cast<int>(random() % count)).cref_At();
            // The key field stays where it is, so the root keeps its key throughout. The step is
            // skipped whole, as nothing has changed that would need checking.
            if (node.Get() == root->GetKeyField().Get())
                continue;
            // The place is chosen while the node is still in the list, so it may be the node's own
            // location; a move to where it already stands is thus covered too.
            const auto [at, before] = place(root.Get());
            DocNodeLocation location;
            node->MoveTo_(DocNodeInsertSpec(root->GetTree(), root.Get(), at, before), location);
        } else if (op == 4 && count > 1) {
            const DocNodePtr node = Nth(root.Get(), static_cast<int>(random() % count)).cref_At();
            if (node.Get() != root->GetKeyField().Get())
                node->Detach();
        } else if (op == 5) {
            // Asks for the G numbered 0 and skips the step while the root has none.
            FieldPtr group;
            if (!root->FindChildField(FieldLocus(String(u"G"), 0), group))
                continue;
            const int members = group->GetChildFieldCount();
            // A group with members loses one in a third of the cases and gains one otherwise; an
            // empty group can only gain.
            if (members > 0 && random() % 3 == 0) {
                group->GetChildField(static_cast<int>(random() % members))->Detach();
            } else {
                const FieldPtr member(new Field(false));
                member->SetFieldDef(FieldDef(random() % 2 ? u"G.M" : u"G.N"));
                const auto [at, before] = place(group.Get());
                DocNodeLocation location;
                member->MoveTo_(DocNodeInsertSpec(root->GetTree(), group.Get(), at, before), location);
            }
        }
        // Checked after each edit, with an assertion that ends the test, since later steps on a
        // damaged tree would only hide the one that broke it.
        ASSERT_EQ(BrokenRule(*root, true), "") << "step " << step;
    }
}

} // namespace KelmarDocTest
