#include "kelmardoc_MemoryStore.h"
#include "kelmardoc_TestSupport.h"

#include <kelmardoc_docnode.h>
#include <kelmardoc_interfaces.h>
#include <kelmardoc_session.h>

#include <Faulter_ExceptionInfo.h>

#include <kelmar/testing/SmallStack.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

namespace KelmarDocTest {

using namespace KelmarDoc;
using Log = std::vector<std::string>;

// A node that is neither block nor field (named in a message, so outside the
// anonymous namespace).
class OddNode : public Loomer::MTRefObject, public DocNode
{
public:
    OddNode() : Loomer::MTRefObject(false) {}
    DocNodePtr CreateClone(DocNode*, const IDocumentContentFilterPtrC&) const override { return {}; }
    DocNodePtr CreateCopy(DocNode*, const IDocumentContentFilterPtrC&) const override { return {}; }
    void CreateGenerationCopy(DocNode*, const Holdwell::CoPtr<KelmarDef::IGenerationRuleSet>&, bool,
                              bool) const override
    {}
    String GetPath() const override { return String(); }
    void Validate() override {}
};

namespace {

std::string NameOf(const DocNode* node);

// A block that logs the hooks it sees: as a parent, and for itself where the tree
// changes (the tree's Adding/Added before its children, Removing/Removed after).
class RecordingBlock : public Block
{
public:
    RecordingBlock(const char16_t* def, std::string name, Log& log)
        : Block(BlockDef(def), false), m_Name(std::move(name)), m_Log(log)
    {}

    const std::string& Name() const { return m_Name; }

    void ChildAdding(DocNode* node) override
    {
        m_Log.push_back(m_Name + " ChildAdding " + NameOf(node));
        Block::ChildAdding(node);
    }
    void ChildAdded(DocNode* node) override
    {
        m_Log.push_back(m_Name + " ChildAdded " + NameOf(node));
        Block::ChildAdded(node);
    }
    void ChildRemoving(DocNode* node) override
    {
        m_Log.push_back(m_Name + " ChildRemoving " + NameOf(node));
        Block::ChildRemoving(node);
    }
    void ChildRemoved(DocNode* node) override
    {
        m_Log.push_back(m_Name + " ChildRemoved " + NameOf(node));
        Block::ChildRemoved(node);
    }
    void RemovedFrom(Tree* tree) override
    {
        Block::RemovedFrom(tree);
        if (tree)
            m_Log.push_back(m_Name + " left");
    }

private:
    std::string m_Name;
    Log& m_Log;
};

std::string NameOf(const DocNode* node)
{
    if (const auto* recording = dynamic_cast<const RecordingBlock*>(node))
        return recording->Name();
    if (const Field* field = node->AsField_())
        return Text(field->GetTagID());
    return "?";
}

// A tree of its own over a document, logging its hooks with a prefix.
class RecordingTree : public DocNodeTree
{
public:
    RecordingTree(Document* document, std::string prefix, Log& log)
        : DocNodeTree(document), m_Prefix(std::move(prefix)), m_Log(log)
    {}

    void Adding(DocNode* node) override
    {
        m_Log.push_back(m_Prefix + "Adding " + NameOf(node));
        DocNodeTree::Adding(node);
    }
    void Added(DocNode* node) override
    {
        m_Log.push_back(m_Prefix + "Added " + NameOf(node));
        DocNodeTree::Added(node);
    }
    void Removing(DocNode* node) override
    {
        m_Log.push_back(m_Prefix + "Removing " + NameOf(node));
        DocNodeTree::Removing(node);
    }
    void Removed(DocNode* node) override
    {
        m_Log.push_back(m_Prefix + "Removed " + NameOf(node));
        DocNodeTree::Removed(node);
    }
    void RootAdding(DocNode* node) override
    {
        m_Log.push_back(m_Prefix + "RootAdding " + NameOf(node));
        DocNodeTree::RootAdding(node);
    }
    void RootAdded(DocNode* node) override
    {
        m_Log.push_back(m_Prefix + "RootAdded " + NameOf(node));
        DocNodeTree::RootAdded(node);
    }
    void RootRemoved(DocNode* node) override
    {
        m_Log.push_back(m_Prefix + "RootRemoved " + NameOf(node));
        DocNodeTree::RootRemoved(node);
    }

private:
    std::string m_Prefix;
    Log& m_Log;
};

DocNodeInsertSpec AsLastChild(vosk::Trees::TreeT<DocNodeTreeTraits>* tree, DocNode* parent)
{
    const auto& list = parent ? parent->GetChildren() : tree->GetRoots();
    return DocNodeInsertSpec(tree, parent, list.IsEmpty() ? DocNodeLocation() : list.GetLast(), false);
}

void Move(const DocNodePtr& node, vosk::Trees::TreeT<DocNodeTreeTraits>* tree, DocNode* parent)
{
    DocNodeLocation location;
    node->MoveTo_(AsLastChild(tree, parent), location);
}

class ContextSession : public MemorySession
{
public:
    ContextSession() : MemorySession({}) {}
    bool GetErrorContext(Faulter::ExceptionInfoPtr, Textura::StringT<char>& context) const override
    {
        context = "Document 'FOND'";
        return true;
    }
};

} // namespace

TEST(DocNodeTree, HooksRunInTheOrderOfTheMove)
{
    Log log;
    const DocumentPtr first(new Document(false));
    const DocumentPtr second(new Document(false));
    RecordingTree one(first.Get(), "1:", log);
    RecordingTree two(second.Get(), "2:", log);
    const DocNodePtr r1(new RecordingBlock(u"FOND", "R1", log));
    const DocNodePtr r2(new RecordingBlock(u"FOND", "R2", log));
    const DocNodePtr s(new RecordingBlock(u"FOND.SER", "S", log));
    const DocNodePtr s2(new RecordingBlock(u"FOND.SER", "S2", log));
    const DocNodePtr f(new RecordingBlock(u"FOND.SER.FILE", "F", log));

    Move(r1, &one, nullptr);
    EXPECT_EQ(log, (Log{"1:Adding R1", "1:RootAdding R1", "1:Added R1", "1:RootAdded R1"}));
    EXPECT_EQ(first->GetRootBlock().Get(), r1.Get());
    Move(r2, &two, nullptr);
    Move(s, &one, r1.Get());
    Move(s2, &one, r1.Get());
    log.clear();
    Move(f, &one, s.Get());
    EXPECT_EQ(log, (Log{"1:Adding F", "S ChildAdding F", "1:Added F", "S ChildAdded F"}));

    // Inside one document only the parents are told; the block list stays.
    const int blocks = first->GetBlockCount();
    log.clear();
    Move(f, &one, s2.Get());
    EXPECT_EQ(log, (Log{"S ChildRemoving F", "S2 ChildAdding F", "S ChildRemoved F", "S2 ChildAdded F"}));
    EXPECT_EQ(first->GetBlockCount(), blocks);

    // Between documents the trees see the whole subtree: leaving children first,
    // arriving parent first.
    log.clear();
    Move(s2, &two, r2.Get());
    EXPECT_EQ(log, (Log{"R1 ChildRemoving S2", "1:Removing F", "1:Removing S2", "2:Adding S2", "2:Adding F",
                        "R2 ChildAdding S2", "R1 ChildRemoved S2", "1:Removed F", "F left", "1:Removed S2",
                        "S2 left", "2:Added S2", "2:Added F", "R2 ChildAdded S2"}));
    EXPECT_EQ(first->GetBlockCount(), blocks - 2);
    EXPECT_EQ(second->GetBlockCount(), 3);
}

TEST(DocNodeTree, RefusedInsertionsLeaveTreeBlockListAndKeyTablesAsTheyWere)
{
    const DocumentPtr document = NewDocument();
    const BlockPtr root = document->GetRootBlock();
    root->SetChildFieldValue(u"KEY", u"1");
    const BlockPtr series = AddBlock(root, u"FOND.SER", u"7");
    const DocumentPtr other = NewDocument();
    const BlockPtr twin = AddBlock(other->GetRootBlock(), u"FOND.SER", u"7");
    AddBlock(twin, u"FOND.SER.FILE", u"8");
    const BlockPtr foreign(new Block(BlockDef(u"OTH"), false));

    const auto snapshot = [](const DocumentPtr& d) {
        std::vector<std::string> state;
        for (int i = 0; i < d->GetBlockCount(); ++i) {
            const BlockPtr block = d->GetBlock(i);
            BlockPtr found;
            state.push_back(Text(block->GetKey().GetText()) +
                            (d->FindBlockByKey(block->GetKey(), found) ? "+" : "-") +
                            (d->FindBlockByKeyFieldValue(block->GetKeyFieldValue(), found) ? "+" : "-"));
        }
        state.push_back(std::to_string(d->GetDocNodes()->GetNodeCount()));
        return state;
    };
    const auto before = snapshot(document);
    const auto otherBefore = snapshot(other);
    struct Case
    {
        const char* name;
        std::function<void()> refused;
        std::string text;
    } const cases[] = {
        {"a key the document holds (Adding)", [&] { Move(twin, document->GetDocNodes().Get(), root.Get()); },
         "Could not add block { Key='ARCH    00000007' } to document { Key='FOND    00000001' }, because "
         "document "
         "already has block with that key."},
        {"a second root (RootAdding)",
         [&] { Move(BlockPtr(new Block(BlockDef(u"FOND"), false)), document->GetDocNodes().Get(), nullptr); },
         "Document may have only one root block."},
        {"a block the parent refuses (ChildAdding)",
         [&] { Move(foreign, document->GetDocNodes().Get(), series.Get()); },
         "Could not add block with key='' to block with Key='ARCH    00000007', because this block may not "
         "contain "
         "blocks of type OTH."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KelmarTest::RaisedText(c.refused), c.text) << c.name;
        EXPECT_EQ(snapshot(document), before) << c.name;
        EXPECT_EQ(snapshot(other), otherBefore) << c.name;
        EXPECT_EQ(twin->GetDocument_(), other.Get()) << c.name;
    }
}

TEST(DocNodeTree, ASubtreeWithTwoBlocksOfOneKeyIsRefusedBeforeAnythingMoves)
{
    const DocumentPtr source = NewDocument();
    const BlockPtr series = AddBlock(source->GetRootBlock(), u"FOND.SER", u"3");
    // Two blocks of one key in one document arise when the key generation gives no
    // key: the second keeps its key outside the document's tables.
    const BlockPtr file = AddBlock(series, u"FOND.SER.FILE", u"3");
    EXPECT_EQ(Text(file->GetKey().GetText()), "ARCH    00000003");
    const DocumentPtr target = NewDocument();
    const int blocks = target->GetBlockCount();
    EXPECT_EQ(
        KelmarTest::RaisedText(
            [&] { Move(series, target->GetDocNodes().Get(), target->GetRootBlock().Get()); }),
        "Could not add block { Key='ARCH    00000003' } to document { Key='' }, because document already has "
        "block with that key.");
    EXPECT_EQ(target->GetBlockCount(), blocks);
    EXPECT_EQ(series->GetDocument_(), source.Get());
    EXPECT_EQ(source->GetBlockCount(), 3);
}

TEST(DocNodeTree, TheTypeAndRootTexts)
{
    struct Case
    {
        const char* name;
        std::function<void(const DocumentPtr&)> insert;
        std::string text;
    } const cases[] = {
        {"a node that is neither",
         [](const DocumentPtr& d) {
             Move(DocNodePtr(new OddNode), d->GetDocNodes().Get(), d->GetRootBlock().Get());
         },
         "Document may not contain elements of type 'KelmarDocTest::OddNode'. The only valid child types are "
         "'Block' "
         "and 'Field'."},
        {"a field as root",
         [](const DocumentPtr& d) {
             d->GetRootBlock()->Detach();
             const FieldPtr field(new Field(false));
             field->SetFieldDef(FieldDef(u"A"));
             Move(field, d->GetDocNodes().Get(), nullptr);
         },
         "Document may not have root element of type 'KelmarDoc::Field'. The only valid root element type is "
         "'Block'."},
        {"a second root",
         [](const DocumentPtr& d) {
             Move(BlockPtr(new Block(BlockDef(u"FOND"), false)), d->GetDocNodes().Get(), nullptr);
         },
         "Document may have only one root block."},
        {"a root without definition",
         [](const DocumentPtr& d) {
             d->GetRootBlock()->Detach();
             Move(BlockPtr(new Block(false)), d->GetDocNodes().Get(), nullptr);
         },
         "Document may have only root block related with BlockDef object."},
        {"a root of another segment",
         [](const DocumentPtr& d) {
             d->GetRootBlock()->Detach();
             Move(BlockPtr(new Block(BlockDef(u"OTH"), false)), d->GetDocNodes().Get(), nullptr);
         },
         "Could not assign block { Key='' } as root block in document { Key='' },because this document may "
         "not "
         "contain blocks of type OTH."},
    };
    for (const Case& c : cases) {
        const DocumentPtr document = NewDocument();
        EXPECT_EQ(KelmarTest::RaisedText([&] { c.insert(document); }), c.text) << c.name;
    }
}

TEST(DocNodeTree, ARootMadeInAnEmptyTreeStandsAsAMovedRootDoes)
{
    // The state a root leaves, read through the document and the tree.
    const auto state = [](const DocumentPtr& d, const BlockPtr& root) {
        BlockPtr found;
        return std::vector<std::string>{
            std::to_string(d->GetRootBlock().Get() == root.Get()),
            std::to_string(d->GetBlockCount()),
            std::to_string(d->GetBlockCount() > 0 && d->GetBlock(0).Get() == root.Get()),
            std::to_string(d->GetDocNodes()->GetNodeCount()),
            std::to_string(d->GetDocNodes()->GetRoots().GetCount()),
            std::to_string(root->GetLevel()),
            std::to_string(root->GetDocument_() == d.Get()),
            d->GetRootBlock().IsNull() ? std::string() : Text(d->GetDocumentDefID()),
            Text(root->GetKey().GetText()),
            std::to_string(d->FindBlockByKey(root->GetKey(), found) && found.Get() == root.Get()),
            Text(d->GetKey().GetText()),
        };
    };
    const DocumentPtr made(new Document(false));
    const BlockPtr madeRoot = made->CreateRootBlock(BlockDef(u"FOND"));
    const DocumentPtr moved(new Document(false));
    const BlockPtr movedRoot(new Block(BlockDef(u"FOND"), false));
    Move(movedRoot, moved->GetDocNodes().Get(), nullptr);
    EXPECT_EQ(state(made, madeRoot), state(moved, movedRoot));
    // Registered as a moved root is: its key enters the tables, and it is the document's.
    madeRoot->SetChildFieldValue(u"KEY", u"4");
    movedRoot->SetChildFieldValue(u"KEY", u"4");
    EXPECT_EQ(state(made, madeRoot), state(moved, movedRoot));
    EXPECT_EQ(Text(made->GetKey().GetText()), "FOND    00000004");

    // Refused as a moved root is, before anything changes.
    const DocumentPtr refusing(new Document(false));
    const std::vector<std::string> before = state(refusing, BlockPtr(new Block(false)));
    EXPECT_EQ(
        KelmarTest::RaisedText([&] { refusing->CreateRootBlock(Holdwell::CoPtrC<KelmarDef::IBlockDef>()); }),
        "Document may have only root block related with BlockDef object.");
    EXPECT_EQ(state(refusing, BlockPtr(new Block(false))), before);
}

TEST(DocNodeTree, DetachingTheRootLetsAnotherBlockTakeItsPlace)
{
    const DocumentPtr document = NewDocument();
    document->GetRootBlock()->Detach();
    EXPECT_FALSE(document->HasRootBlock());
    const BlockPtr series(new Block(BlockDef(u"FOND.SER"), false));
    Move(series, document->GetDocNodes().Get(), nullptr);
    // The same segment: the block takes the root definition.
    EXPECT_EQ(document->GetRootBlock().Get(), series.Get());
    EXPECT_EQ(Text(series->GetBlockDefID()), "FOND");
    EXPECT_EQ(Text(document->GetDocumentDefID()), "FOND");
}

TEST(DocNodeTree, TheKeyFieldIsTheRootBlocksOnly)
{
    const DocumentPtr document = NewDocument();
    const BlockPtr root = document->GetRootBlock();
    root->SetChildFieldValue(u"KEY", u"42");
    EXPECT_EQ(Text(document->GetKey().GetText()), "FOND    00000042");
    const BlockPtr series = AddBlock(root, u"FOND.SER", u"7");
    EXPECT_EQ(document->GetKeyField().Get(), root->GetKeyField().Get());
    series->GetKeyField()->Detach();
    EXPECT_EQ(Text(document->GetKey().GetText()), "FOND    00000042");
    root->GetKeyField()->Detach();
    EXPECT_TRUE(document->GetKeyField().IsNull());
    EXPECT_TRUE(document->GetKey().IsEmpty());
}

TEST(DocNodeTree, BlocksWithEmptyKeysAreListedButNeverIndexedOrCompared)
{
    const DocumentPtr document = NewDocument();
    AddBlock(document->GetRootBlock(), u"FOND.SER", nullptr);
    AddBlock(document->GetRootBlock(), u"FOND.SER", nullptr);
    EXPECT_EQ(document->GetBlockCount(), 3);
    BlockPtr found;
    EXPECT_FALSE(document->FindBlockByKey(KelmarDef::BlockKey(), found));
    const DocumentPtr other = NewDocument();
    const BlockPtr empty = AddBlock(other->GetRootBlock(), u"FOND.SER", nullptr);
    Move(empty, document->GetDocNodes().Get(), document->GetRootBlock().Get());
    EXPECT_EQ(document->GetBlockCount(), 4);
}

TEST(DocNodeTree, DestroyingADocumentLetsEveryNodeLeaveWithItsContent)
{
    Log log;
    const BlockPtr root(new RecordingBlock(u"FOND", "R", log));
    const BlockPtr series(new RecordingBlock(u"FOND.SER", "S", log));
    {
        const DocumentPtr document(new Document(false));
        BlockPtr keep = root;
        document->SetRootBlock(keep);
        Move(series, document->GetDocNodes().Get(), root.Get());
        root->SetChildFieldValue(u"A", u"kept");
        log.clear();
    }
    // The root left (its subtree with it, children first); no parent was told.
    EXPECT_EQ(log, (Log{"S left", "R left"}));
    EXPECT_TRUE(root->GetDocument().IsNull());
    EXPECT_EQ(series->GetParent_(), root.Get());
    EXPECT_EQ(Text(root->GetChildFieldValue(u"A")), "kept");
}

// The blocks that die with their document leave the children held elsewhere whole: in
// no tree, without parent, with their content and numbering, free to join another
// document.
TEST(DocNodeTree, ChildrenHeldElsewhereOutliveTheirDyingBlocksWhole)
{
    BlockPtr file;
    FieldPtr key;
    {
        const DocumentPtr document = NewDocument();
        const BlockPtr series = AddBlock(document->GetRootBlock(), u"FOND.SER", u"S1");
        file = AddBlock(series, u"FOND.SER.FILE", u"F1");
        key = series->GetKeyField();
    }
    for (const DocNode* node :
         {static_cast<const DocNode*>(file.Get()), static_cast<const DocNode*>(key.Get())}) {
        EXPECT_EQ(node->GetParent_(), nullptr);
        EXPECT_EQ(node->GetTree(), nullptr);
    }
    EXPECT_EQ(Text(key->GetValue()), "S1");
    EXPECT_EQ(key->GetRepeatedIndex(), 0);
    EXPECT_EQ(Text(file->GetChildFieldValue(u"KEY")), "F1");
    const DocumentPtr other = NewDocument();
    const BlockPtr series = AddBlock(other->GetRootBlock(), u"FOND.SER", u"S2");
    Move(file, other->GetDocNodes().Get(), series.Get());
    EXPECT_EQ(file->GetDocument().Get(), other.Get());
    EXPECT_EQ(other->GetBlockCount(), 3);
}

// A root held elsewhere outlives its document with its subtree: in no tree, its
// children under it with their counts and levels, free to be another document's root.
TEST(DocNodeTree, ARootHeldElsewhereOutlivesItsDocumentWithItsSubtree)
{
    BlockPtr root;
    BlockPtr file;
    {
        const DocumentPtr document = NewDocument();
        root = document->GetRootBlock();
        root->SetChildFieldValue(u"KEY", u"1");
        file = AddBlock(AddBlock(root, u"FOND.SER", u"2"), u"FOND.SER.FILE", u"3");
    }
    EXPECT_EQ(root->GetTree(), nullptr);
    EXPECT_EQ(file->GetTree(), nullptr);
    ASSERT_EQ(root->GetChildBlockCount(), 1);
    EXPECT_EQ(file->GetParent_(), root->GetChildBlock(0).Get());
    EXPECT_EQ(file->GetLevel(), 2);
    EXPECT_EQ(root->GetSubtreeCount(), 6); // three blocks and their key fields
    const DocumentPtr other(new Document(false));
    other->SetRootBlock(root);
    EXPECT_EQ(other->GetBlockCount(), 3);
    BlockPtr found;
    ASSERT_TRUE(other->FindBlockByKey(file->GetKey(), found));
    EXPECT_EQ(found.Get(), file.Get());
    EXPECT_EQ(file->GetLevel(), 2);
}

// The document's key field held elsewhere leaves its links to the document with it:
// changed after the document died, it tells nobody gone.
TEST(DocNodeTree, TheKeyFieldOutlivesItsDocumentUnlinked)
{
    FieldPtr key;
    {
        const DocumentPtr document = NewDocument();
        document->GetRootBlock()->SetChildFieldValue(u"KEY", u"42");
        key = document->GetKeyField();
        ASSERT_FALSE(key.IsNull());
    }
    EXPECT_EQ(key->GetTree(), nullptr);
    key->SetValue(u"43");
    EXPECT_EQ(Text(key->GetValue()), "43");
}

// Nodes held elsewhere give their script associations back when their document dies,
// as nodes that die with it do.
TEST(DocNodeTree, ADyingDocumentReleasesTheScriptAssociationsOfItsNodes)
{
    Log log;
    BlockPtr series;
    {
        const DocumentPtr document = NewDocument();
        series = AddBlock(document->GetRootBlock(), u"FOND.SER", u"2");
        series->SetScriptAssoc(Actwell::ScriptAssocPtr(new RecordingAssoc(u"series", log)));
        AddBlock(series, u"FOND.SER.FILE", u"3")
            ->SetScriptAssoc(Actwell::ScriptAssocPtr(new RecordingAssoc(u"file", log)));
    }
    std::sort(log.begin(), log.end());
    EXPECT_EQ(log, (Log{"released file", "released series"}));
    EXPECT_TRUE(series->GetScriptAssoc().IsNull());
}

TEST(DocNodeTree, RandomMovesKeepTheTreeAndTheDocumentsTablesRight)
{
    std::mt19937 random(20240917);
    const DocumentPtr documents[] = {NewDocument(), NewDocument()};
    std::vector<BlockPtr> blocks;
    std::map<const Block*, std::pair<int, const Block*>> model; // block: document, parent
    int nextKey = 1;
    for (int d = 0; d < 2; ++d) {
        const BlockPtr root = documents[d]->GetRootBlock();
        root->SetChildFieldValue(u"KEY", String::_Format(u"%d", nextKey++));
        blocks.push_back(root);
        model[root.Get()] = {d, nullptr};
    }
    const auto check = [&](int step) {
        for (int d = 0; d < 2; ++d) {
            const DocumentPtr& document = documents[d];
            std::multiset<const Block*> listed;
            for (int i = 0; i < document->GetBlockCount(); ++i)
                listed.insert(document->GetBlock(i).Get());
            std::multiset<const Block*> expected;
            for (const auto& [block, place] : model) {
                if (place.first == d)
                    expected.insert(block);
            }
            ASSERT_EQ(listed, expected) << "step " << step;
            for (const Block* block : expected) {
                const auto& place = model[block];
                ASSERT_EQ(block->GetParent_(), place.second) << "step " << step;
                ASSERT_EQ(block->GetLevel(), place.second ? place.second->GetLevel() + 1 : 0)
                    << "step " << step;
                int count = 1;
                for (auto it = block->GetChildren().GetFirst(); it.IsValid(); it.Next())
                    count += it.cref_At()->GetSubtreeCount();
                ASSERT_EQ(block->GetSubtreeCount(), count) << "step " << step;
                BlockPtr found;
                ASSERT_TRUE(document->FindBlockByKey(block->GetKey(), found)) << "step " << step;
                ASSERT_EQ(found.Get(), block) << "step " << step;
                ASSERT_FALSE(documents[1 - d]->FindBlockByKey(block->GetKey(), found)) << "step " << step;
            }
        }
    };
    for (int step = 0; step < 400; ++step) {
        const BlockPtr parent = blocks[random() % blocks.size()];
        const int op = static_cast<int>(random() % 3);
        if (op == 0 || blocks.size() < 4) {
            if (parent->GetLevel() >= 2)
                continue;
            const BlockPtr block = AddBlock(parent, parent->GetLevel() == 0 ? u"FOND.SER" : u"FOND.SER.FILE",
                                            String::_Format(u"%d", nextKey++).c_str());
            blocks.push_back(block);
            model[block.Get()] = {model[parent.Get()].first, parent.Get()};
        } else {
            const BlockPtr block = blocks[2 + random() % (blocks.size() - 2)];
            try {
                DocNodeLocation location;
                block->MoveTo_(AsLastChild(parent->GetTree(), parent.Get()), location);
                model[block.Get()] = {model[parent.Get()].first, parent.Get()};
                std::vector<const Block*> pending{block.Get()};
                while (!pending.empty()) {
                    const Block* b = pending.back();
                    pending.pop_back();
                    model[b].first = model[parent.Get()].first;
                    for (int i = 0; i < b->GetChildBlockCount(); ++i)
                        pending.push_back(b->GetChildBlock(i).Get());
                }
            } catch (const Faulter::InformativeException&) {
                // refused (own subtree, a depth the definitions do not allow): nothing moved
            }
        }
        check(step);
    }
}

namespace {

// A link of a chain that notes when it leaves a tree and when it dies.
class ChainBlock : public Block
{
public:
    struct Record
    {
        std::vector<int> removing, removed;
        int died = 0;
    };
    ChainBlock(int id, Record& record) : Block(false), m_nID(id), m_Record(record) {}
    ~ChainBlock() override { ++m_Record.died; }
    void RemovingFrom(Tree* tree) override
    {
        Block::RemovingFrom(tree);
        if (tree)
            m_Record.removing.push_back(m_nID);
    }
    void RemovedFrom(Tree* tree) override
    {
        Block::RemovedFrom(tree);
        if (tree)
            m_Record.removed.push_back(m_nID);
    }

private:
    int m_nID;
    Record& m_Record;
};

} // namespace

TEST(DocNodeTree, AChainDeeperThanRecursionAllowsLeavesChildrenFirstAndDies)
{
    constexpr int kDepth = 20000;
    ChainBlock::Record record;
    const DocumentPtr document = NewDocument();
    const BlockPtr root = document->GetRootBlock();
    // Linked outside the tree from the bottom up while each parent sorts: the links ask
    // nothing, and no count or level climbs the chain.
    BlockPtr top(new ChainBlock(kDepth - 1, record));
    Block* last = top.Get();
    for (int id = kDepth - 2; id >= 0; --id) {
        const BlockPtr parent(new ChainBlock(id, record));
        parent->SetSortingChildBlocks(true);
        parent->AddChild(top);
        parent->SetSortingChildBlocks(false);
        top = parent;
    }
    root->SetSortingChildBlocks(true);
    KelmarTest::RunOnSmallStack([&] { root->AddChild(top); });
    EXPECT_EQ(document->GetBlockCount(), kDepth + 1);
    EXPECT_EQ(last->GetLevel(), kDepth);

    KelmarTest::RunOnSmallStack([&] {
        top->Detach();
        top.Reset();
    });
    root->SetSortingChildBlocks(false);
    std::vector<int> childrenFirst(kDepth);
    for (int i = 0; i < kDepth; ++i)
        childrenFirst[static_cast<std::size_t>(i)] = kDepth - 1 - i;
    EXPECT_EQ(record.removing, childrenFirst);
    EXPECT_EQ(record.removed, childrenFirst);
    EXPECT_EQ(record.died, kDepth);
    EXPECT_EQ(document->GetBlockCount(), 1);
}

TEST(ContentFilters, AnswerNodeByNode)
{
    const DocumentPtr document = NewDocument();
    const BlockPtr root = document->GetRootBlock();
    root->SetChildFieldValue(u"KEY", u"1");
    root->SetChildFieldValue(u"A", u"a");
    const BlockPtr series = AddBlock(root, u"FOND.SER", u"2");
    series->SetChildFieldValue(u"A", u"a");
    series->SetChildFieldValue(u"B", u"b");
    const BlockPtr plain = AddBlock(root, u"FOND.SER", u"3");
    plain->SetChildFieldValue(u"A", u"a");
    TagPathSet defaults;
    defaults.Add(String(u"A"));
    TagPathSet onlyB;
    onlyB.Add(String(u"B"));
    TagPathSet onlyA;
    onlyA.Add(String(u"A"));

    const auto tagFilter = [&](bool blocks, bool keys) {
        auto* filter = new Holdwell::UnknownImplT<FieldTagsDocumentContentFilter>(BlockPtrC(root), defaults,
                                                                                  blocks, keys);
        filter->AddBlockFields(series, onlyB);
        return IDocumentContentFilterPtrC(filter);
    };
    const auto field = [](const BlockPtr& block, const char16_t* tag) {
        return DocNodePtrC(block->GetChildField(tag));
    };
    struct Case
    {
        const char* name;
        IDocumentContentFilterPtrC filter;
        DocNodePtrC node;
        bool answer;
    } const cases[] = {
        {"blocks taken",
         IDocumentContentFilterPtrC(new Holdwell::UnknownImplT<DocContentFilter>(true, false)),
         DocNodePtrC(series), true},
        {"blocks left", IDocumentContentFilterPtrC(new Holdwell::UnknownImplT<DocContentFilter>(false, true)),
         DocNodePtrC(series), false},
        {"key field left",
         IDocumentContentFilterPtrC(new Holdwell::UnknownImplT<DocContentFilter>(true, false)),
         field(root, u"KEY"), false},
        {"key field taken",
         IDocumentContentFilterPtrC(new Holdwell::UnknownImplT<DocContentFilter>(false, true)),
         field(root, u"KEY"), true},
        {"other field",
         IDocumentContentFilterPtrC(new Holdwell::UnknownImplT<DocContentFilter>(false, false)),
         field(root, u"A"), true},
        {"odd node", IDocumentContentFilterPtrC(new Holdwell::UnknownImplT<DocContentFilter>(true, true)),
         DocNodePtrC(new OddNode), false},
        {"tags: root uses the default set", tagFilter(true, false), field(root, u"A"), true},
        {"tags: key field by flag", tagFilter(true, true), field(root, u"KEY"), true},
        {"tags: key field not listed", tagFilter(true, false), field(root, u"KEY"), false},
        {"tags: own set", tagFilter(true, false), field(series, u"B"), true},
        {"tags: own set only", tagFilter(true, false), field(series, u"A"), false},
        {"tags: no entry falls back", tagFilter(true, false), field(plain, u"A"), true},
        {"tags: blocks", tagFilter(false, false), DocNodePtrC(plain), false},
        {"tags: odd node", tagFilter(true, true), DocNodePtrC(new OddNode), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.filter->CanCopyDocNode(c.node), c.answer) << c.name;

    // A set is replaced, not merged.
    auto* replaced = new Holdwell::UnknownImplT<FieldTagsDocumentContentFilter>(true, false);
    const IDocumentContentFilterPtrC holder(replaced);
    replaced->AddBlockFields(series, onlyB);
    replaced->AddBlockFields(series, onlyA);
    EXPECT_TRUE(replaced->CanCopyDocNode(field(series, u"A")));
    EXPECT_FALSE(replaced->CanCopyDocNode(field(series, u"B")));
}

TEST(ContentFilters, AnswerOnlyTheirInterface)
{
    const Holdwell::CoPtr<IUnknown> filters[] = {
        Holdwell::CoPtr<IUnknown>(static_cast<Holdwell::UnknownImplBase*>(
            new Holdwell::UnknownImplT<DocContentFilter>(true, true))),
        Holdwell::CoPtr<IUnknown>(static_cast<Holdwell::UnknownImplBase*>(
            new Holdwell::UnknownImplT<FieldTagsDocumentContentFilter>(true, true))),
    };
    for (const auto& filter : filters) {
        void* object = nullptr;
        ASSERT_EQ(filter->QueryInterface(uuidT<IDocumentContentFilter>::uuid(), &object), S_OK);
        ASSERT_NE(object, nullptr);
        static_cast<IDocumentContentFilter*>(object)->Release();
        object = reinterpret_cast<void*>(1);
        EXPECT_EQ(filter->QueryInterface(uuidT<KelmarDoc::IKeyGenerator>::uuid(), &object),
                  static_cast<HRESULT>(0x80004002));
        EXPECT_EQ(object, nullptr);
    }
}

TEST(DocNodeExceptionInfo, FullMessageContextAndWrittenForm)
{
    const DocumentPtr document = NewDocument();
    const FieldPtr field = document->GetRootBlock()->GetChildField(u"A");
    Faulter::ExceptionInfoPtr info;
    try {
        ThrowNodeException(field, "Input error in field %s.", "'A'");
    } catch (const Faulter::InformativeException& e) {
        info = e.GetExceptionInfo();
    }
    const zunt::Pointers::RefPtr<DocNodeExceptionInfo> node(info);
    ASSERT_FALSE(node.IsNull());
    EXPECT_EQ(node->GetDocNode().Get(), field.Get());
    EXPECT_STREQ(node->GetMessage(), "Input error in field 'A'.");
    EXPECT_EQ(Written(*node), "KelmarDoc::DocNodeExceptionInfo: Msg='Input error in field ''A''.'");

    node->SetErrorContext(SessionPtrC());
    EXPECT_STREQ(node->GetMessage(), "Input error in field 'A'.");
    const Holdwell::AutoPtr<ContextSession> session(new ContextSession);
    node->SetMessage_("Gone.", SessionPtrC(session));
    EXPECT_STREQ(node->GetMessage(), "Document 'FOND'\r\n\r\nGone.");
    EXPECT_EQ(node->GetMessageLength(), 24);
    char buffer[9];
    EXPECT_EQ(node->GetMessage(buffer, sizeof buffer), 8);
    EXPECT_STREQ(buffer, "Document");
    EXPECT_EQ(Written(*node), "KelmarDoc::DocNodeExceptionInfo: Context='Document ''FOND''' Msg='Gone.'");
    EXPECT_FALSE(node->IsAbortException());
}

} // namespace KelmarDocTest
