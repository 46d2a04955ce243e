/*
 * Tests how blocks and fields are reproduced within and between documents: as clones, which keep
 * keys, stamps and history, as copies, which draw fresh keys, and as generation copies, whose
 * values may come from rules. The helpers turn a block, its subtree or its document into lines of
 * text, so that a test can compare two trees, or a tree with a literal, in one step. Most tests
 * build a source tree, reproduce it into a target and compare such lines; others bind events,
 * receivers or failing filters to watch the steps in between. The failure tests check that the
 * target reads as before and that its update count is back at zero. The last test compares two
 * ways of making the fields of a view.
 */
#include "kelmardoc_CopySupport.h"

#include <kelmardoc_dynamicview.h>
#include <kelmardoc_xmlblockwriter.h>

#include <Streams_DynamicMemTypedStreams.h>

#include <algorithm>

namespace KelmarDocTest {

using namespace KelmarDoc;
using Log = std::vector<std::string>;
using KelmarDef::BlockKey;

namespace {

// T0 is the time at which the sample tree is made, T1 that of its change of owner and T2 that of
// the clone or copy. As they differ, a stamp in the result shows whether it was carried over or
// newly taken.
const Chronel::DateTime T0 = At(1, 9);
const Chronel::DateTime T1 = At(2, 9);
const Chronel::DateTime T2 = At(3, 9);

// Appends to the string instead of returning one, so that a group and its members end up on the
// same line, the group first: a group G with member M gives " G[0]= G[0].M=m".
void FieldLines(const Field& field, std::string& out)
{
    out += " " + Text(field.GetPathInBlock()) + "=" + Text(field.GetValue());
    for (int i = 0; i < field.GetChildFieldCount(); ++i)
        FieldLines(*field.GetChildField(i), out);
}

// The block and its subtree in pre-order: definition, key and every field with its
// value, one block a line.
std::vector<std::string> Content(const Block& block)
{
    // A block outside any document, or one without a key, shows nothing between the definition and
    // the colon, as in "FOND : A=new".
    std::string line = Text(block.GetBlockDefID()) + " " + Text(block.GetKey().GetText()) + ":";
    for (int i = 0; i < block.GetChildFieldCount(); ++i)
        FieldLines(*block.GetChildField(i), line);
    std::vector<std::string> lines{line};
    for (int i = 0; i < block.GetChildBlockCount(); ++i) {
        // The recursion yields the whole subtree of the child, so the lines carry no depth: a
        // child and a grandchild differ just by their order and their definition.
        const std::vector<std::string> below = Content(*block.GetChildBlock(i));
        lines.insert(lines.end(), below.begin(), below.end());
    }
    return lines;
}

// An empty time reads "0", so an ownership period that has not ended shows as its start followed
// by "-0".
std::string Time(const Chronel::DateTime& time)
{
    return time.IsEmpty() ? "0" : std::to_string(time.GetValue());
}

// The stamps and the ownership history of the block and its subtree in pre-order.
std::vector<std::string> Persistent(const Block& block)
{
    // The changer is not part of the line. A clone does not take it over, and with it in the line
    // the comparison of a clone with its source would fail.
    std::string line = Time(block.GetCreationDate()) + " " + Text(block.GetCreatorID()) + " " +
                       Time(block.GetChangeDate()) + " " + Text(block.GetOwnerID()) + " [";
    // The implicit item of a history is listed too: a block whose owner has not been changed still
    // shows one period here, although IsOwnershipHistoryEmpty answers true for it.
    const OwnershipHistoryPtrC history = block.GetOwnershipHistory();
    for (int i = 0; i < history->GetCount(); ++i) {
        const OwnershipHistoryItemPtrC item = history->GetItem(i);
        line += " " + Text(item->GetOwnerID()) + " " + Time(item->GetStartDate()) + "-" +
                Time(item->GetEndDate());
    }
    std::vector<std::string> lines{line + " ]"};
    for (int i = 0; i < block.GetChildBlockCount(); ++i) {
        const std::vector<std::string> below = Persistent(*block.GetChildBlock(i));
        lines.insert(lines.end(), below.begin(), below.end());
    }
    return lines;
}

// Stops at the first block still marked as being cloned. A mark left behind deep in the tree
// counts as much as one on the root.
bool AnyCloning(const Block& block)
{
    if (block.IsCloning())
        return true;
    for (int i = 0; i < block.GetChildBlockCount(); ++i) {
        if (AnyCloning(*block.GetChildBlock(i)))
            return true;
    }
    return false;
}

// A stored fonds made at T0: root (key 1, A "fonds") with series S (key 2, A "s",
// T "t1" and "t2", G with M "m") holding file F (key 3), and series U (key 4); S was
// given to "B" at T1.
struct Fonds
{
    Fonds()
    {
        // The clock is fixed while the constructor runs, so every block below is stamped T0. It
        // ends with the constructor; a test that depends on the time of its own step sets up
        // another clock.
        const FixedClock clock(T0);
        document = NewStoredDocument();
        root = document->GetRootBlock();
        root->SetChildFieldValue(u"KEY", u"1");
        root->SetChildFieldValue(u"A", u"fonds");
        S = root->CreateChildBlock(CopyDef(u"FOND.SER"));
        S->SetChildFieldValue(u"KEY", u"2");
        S->SetChildFieldValue(u"A", u"s");
        // T is a repeated field, so a second CreateChildField adds a repetition instead of
        // replacing the first: the block then holds T[0]=t1 and T[1]=t2.
        S->CreateChildField(u"T", String(u"t1"));
        S->CreateChildField(u"T", String(u"t2"));
        // The group G has not been created before this line: looking it up by its tag yields a
        // field to which the member can be added. U, whose G is not looked up, shows no G in its
        // content.
        S->GetChildField(u"G")->CreateChildField(u"M", String(u"m"));
        F = S->CreateChildBlock(CopyDef(u"FOND.SER.FILE"));
        F->SetChildFieldValue(u"KEY", u"3");
        U = root->CreateChildBlock(CopyDef(u"FOND.SER"));
        U->SetChildFieldValue(u"KEY", u"4");
        // The creator differs from the "maker" found on fresh blocks, so a clone that stamped
        // itself anew would show in the comparison.
        S->SetCreatorID(User(u"C"));
        // The clock has to move before the owner changes. The history of S then has a change at a
        // time other than its creation, and a clone must reproduce both.
        clock.Set(T1);
        S->SetOwnerID(User(u"B"), true);
    }

    StoredDocumentPtr document;
    // These pointers keep the blocks alive on their own, even when a block leaves the document. A
    // test in which the document is to be the sole holder must reset all four.
    BlockPtr root, S, F, U;
};

// Names a node: a block by its key field's value, a field by its path in the block.
std::string Name(const DocNodePtr& node)
{
    // The key is read from the field and not from the block's key, which gives short names: "B2"
    // for the block with KEY=2, "G[0]" for a group.
    if (const Block* block = node->AsBlock_())
        return "B" + Text(block->GetChildFieldValue(u"KEY"));
    return Text(node->AsField_()->GetPathInBlock());
}

// The document's child-added event, which fires inside an update too, as "parent <
// child" once the tree is complete.
struct AddedEvents
{
    // The document's event points to this object from here until the destructor clears it, so the
    // object must not outlive the document. The tests declare it after the document, and it is
    // therefore destroyed first.
    explicit AddedEvents(Document& document) : m_Document(document)
    {
        document.OnBlockChildAdded.Bind<AddedEvents, &AddedEvents::Added>(this);
    }
    ~AddedEvents() { m_Document.OnBlockChildAdded.Clear(); }

    void Added(Document*, const BlockPtr& parent, const DocNodePtr& child)
    {
        // Keeps the nodes and not their names: a block is announced before its key field is, as
        // "B9 < B2" comes before "B2 < KEY", so at this moment its name would lack the key.
        events.emplace_back(parent, child);
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& [parent, child] : events)
            names.push_back(Name(DocNodePtr(parent)) + " < " + Name(child));
        return names;
    }

    Document& m_Document;
    std::vector<std::pair<BlockPtr, DocNodePtr>> events;
};

// Raises when asked about the node the predicate names; takes every other node.
IDocumentContentFilterPtrC FailingAt(std::function<bool(const DocNodePtrC&)> at)
{
    // The lambda takes its own copy of the predicate, because the filter lives on after FailingAt
    // has returned. The raised text is what the failure tests compare with, so it must stay the
    // same in both places.
    return Filter([at](const DocNodePtrC& node) {
        if (at(node))
            Faulter::ThrowException(u"refused here");
        return true;
    });
}

// False for every field, so a filter that negates it refuses one block and lets all fields
// through. It looks at the source node: in a copy, too, the key to name is the source's.
bool IsBlockWithKey(const DocNodePtrC& node, const char16_t* key)
{
    const Block* block = node->AsBlock_();
    return block && block->GetChildFieldValue(u"KEY") == String(key);
}

// False for every block. It compares the tag alone, so all repetitions of a field match, whatever
// their index.
bool IsFieldWithTag(const DocNodePtrC& node, const char16_t* tag)
{
    const Field* field = node->AsField_();
    return field && field->CompareTagID(String(tag)) == 0;
}

// What a clone must reproduce of a node, one line per node in pre-order: a block's
// definition, key, title, stamps, history, key field and whether it is still being
// cloned; a field's path, value, title text, flags, repetition, link state and whether
// its parent finds it by its locus.
void NodeLines(const DocNode& node, std::vector<std::string>& lines)
{
    if (const Block* block = node.AsBlock_()) {
        const FieldPtrC key = block->GetKeyField();
        // Persistent lists the whole subtree, but the loop at the end of this function already
        // visits each child. Its first line is therefore all that is needed for this block.
        lines.push_back(Text(block->GetBlockDefID()) + " " + Text(block->GetKey().GetText()) + " \"" +
                        Text(block->GetTitle(200)) + "\" " + Persistent(*block).front() + " key " +
                        (key.IsNull() ? "-" : Text(key->GetPathInBlock())) +
                        (block->IsCloning() ? " cloning" : ""));
    } else {
        const Field& field = *node.AsField_();
        FieldPtrC found;
        // The parent is used without a null check, so a field passed in must hang below a block or
        // a group.
        const DocNode* parent = field.GetParent_();
        // The lookup alone is not enough: the field found must also be this very object. Another
        // field filed under the same locus makes this one "NOT FILED".
        const bool filed = parent->AsBlock_() ? parent->AsBlock_()->FindChildField(field.GetLocus(), found)
                                              : parent->AsField_()->FindChildField(field.GetLocus(), found);
        lines.push_back("  " + Text(field.GetPathInBlock()) + "=" + Text(field.GetValue()) + " title \"" +
                        Text(field.GetTitlePlainValue()) + "\" h" + std::to_string(field.IsHierarchical()) +
                        " e" + std::to_string(field.IsEmpty()) + " r" +
                        std::to_string(field.GetRepeatedIndex()) + " l" +
                        std::to_string(static_cast<int>(field.GetLinkState())) +
                        (filed && found.Get() == &field ? " filed" : " NOT FILED"));
    }
    // Walks the children in their common order, blocks and fields mixed. Two trees whose fields
    // and blocks each match but are interleaved differently thus give different lines.
    for (auto it = node.GetChildren().GetFirst(); it.IsValid(); it.Next())
        NodeLines(*it.cref_At(), lines);
}

// The XML a block writer of its own writes of the document's root block, as UTF-8.
std::string RootXML(const DocumentPtr& document)
{
    const Streams::DynamicMemTextWriteStreamAPtr text = Streams::DynamicMemTextWriteStreamA::Create();
    KelmarDoc::XMLBlockWriter writer(false);
    // The text is complete only after EndWrite, so the string is taken from the stream last.
    writer.BeginWriteUTF8(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(text), false);
    writer.Write(document->GetRootBlock(), 0);
    writer.EndWrite();
    return Text(text->GetString());
}

std::vector<std::string> NodeLines(const Document& document)
{
    std::vector<std::string> lines;
    NodeLines(*document.GetRootBlock(), lines);
    // Adds the document's own state to that of its nodes: which blocks it counts as changed and
    // whether its status is dirty. Two ways of cloning must agree in these as well.
    std::string changed = "changed blocks:";
    for (auto it = document.GetChangedBlockKeys(); !it.AtEnd(); it.Next())
        changed += " " + Text(it.c_At());
    lines.push_back(changed + (document.IsDocumentStatusDirty() ? " status dirty" : ""));
    return lines;
}

// The general path of a block's clone, one node at a time: the block cloned without
// its children, then, inside the target's update and while the block is being
// cloned, each child through its own virtual clone, a child block in the same way.
BlockPtr CloneNodeByNode(const Block& source, const DocumentPtr& target, Block* parent)
{
    // The filter refuses every child, so CreateClone makes the bare block and the loop below adds
    // each child exactly once. With an empty filter the children would arrive twice.
    const IDocumentContentFilterPtrC none = Filter([](const DocNodePtrC&) { return false; });
    // Without a parent the clone becomes the root of the target document, which is the case for
    // the first call; the recursive calls pass the clone of the block above.
    const BlockPtr clone = parent ? source.CreateClone_(parent, none) : source.CreateClone(target, none);
    target->BeginUpdate();
    // The clone made above is already finished as far as CreateClone is concerned, so the mark has
    // to be set again for the children that follow. It is taken off before the update ends, so
    // that the end of the update meets a finished block.
    clone->SetCloning_(true);
    for (auto it = source.GetChildren().GetFirst(); it.IsValid(); it.Next()) {
        // A child block goes through this function again, with updates nested inside the current
        // one. A field brings its whole subtree in a single call, because the empty filter refuses
        // nothing.
        const DocNodePtr child = it.cref_At();
        if (const Block* block = child->AsBlock_())
            CloneNodeByNode(*block, target, clone.Get());
        else
            child->CreateClone(clone.Get(), IDocumentContentFilterPtrC());
    }
    clone->SetCloning_(false);
    target->EndUpdate();
    return clone;
}

} // namespace

// ---- clones -------------------------------------------------------------------------------

// A block's clone takes its childless fields by a way of their own (without a filter
// as a run filed later); a field with children, and every field below it, by the
// field's virtual clone. With or without a filter the clone is the one the general
// path makes, node by node, and writes the source's XML.
TEST(BlockClones, EveryNodeAsTheGeneralPathMakesItAndTheSourcesXML)
{
    // Three definition sets, each held by a pointer for the length of the test; the cases below
    // refer to them by reference and build their documents when called.
    const KelmarDef::DefinitionSetPtr archive = LoadDefinitions();
    archive->SetLanguage(0x409);
    const KelmarDef::DefinitionSetPtr references = LoadDefinitions("references.xml");
    references->SetLanguage(0x409);
    const KelmarDef::DefinitionSetPtr titled = LoadDefinitions("indexing.xml");
    titled->SetLanguage(0x409);
    const struct
    {
        const char* name;
        std::function<DocumentPtr()> source;
    } cases[] = {
        {"titles, repeats, groups, empty and hierarchical fields, histories",
         [&archive] {
             const DocumentPtr document(new KelmarDoc::Document(false));
             const BlockPtr root = document->CreateRootBlock(BlockDef(u"FOND", archive));
             root->SetChildFieldValue(u"KEY", u"1");
             root->SetChildFieldValue(u"A", u"Fonds title");
             root->CreateChildField(u"T", String(u"t0"));
             // An empty repetition between two filled ones: a clone that skipped empty fields
             // would move "t2" from T[2] to T[1].
             root->CreateChildField(u"T", String());
             root->CreateChildField(u"T", String(u"t2"));
             root->GetChildField(u"G")->CreateChildField(u"M", String(u"m"));
             root->GetChildField(u"G")->CreateChildField(u"N", String());
             root->CreateChildField(u"RT", String(u"{\\rtf1 rich}"));
             root->CreateChildField(u"C", String());
             root->SetChildFieldValue(u"B", u"b");
             const BlockPtr series = root->CreateChildBlock(BlockDef(u"FOND.SER", archive));
             series->SetChildFieldValue(u"KEY", u"2");
             series->SetChildFieldValue(u"A", u"Series");
             // The flag is set on the field itself, and NodeLines shows it after the "h", so a
             // clone that took the value alone would be noticed.
             series->GetChildField(u"A")->SetHierarchical(true);
             series->CreateChildField(u"T", String(u"s0"));
             series->SetOwnerID(User(u"B"), true);
             const BlockPtr file = series->CreateChildBlock(BlockDef(u"FOND.SER.FILE", archive));
             file->SetChildFieldValue(u"KEY", u"3");
             file->CreateChildField(u"DATE", String(u"2024"));
             // A block with a key field and nothing else, behind a sibling that has a subtree.
             root->CreateChildBlock(BlockDef(u"FOND.SER", archive))->SetChildFieldValue(u"KEY", u"4");
             return document;
         }},
        {"title fields",
         [&titled] {
             const DocumentPtr document(new KelmarDoc::Document(false));
             const BlockPtr root = document->CreateRootBlock(BlockDef(u"UNITS", titled));
             root->SetChildFieldValue(u"KEY", u"1");
             root->SetChildFieldValue(u"A", u"{\\rtf1 Rome}");
             root->SetChildFieldValue(u"B", u"Acta;Varia");
             root->CreateChildField(u"R", String(u"r0"));
             root->CreateChildField(u"R", String(u"r1"));
             root->GetChildField(u"G")->CreateChildField(u"M", String(u"m"));
             const BlockPtr sub = root->CreateChildBlock(BlockDef(u"UNITS.SUB", titled));
             sub->SetChildFieldValue(u"KEY", u"2");
             sub->SetChildFieldValue(u"C", u"Sub title");
             return document;
         }},
        {"a compound title",
         [&titled] {
             const DocumentPtr document(new KelmarDoc::Document(false));
             const BlockPtr root = document->CreateRootBlock(BlockDef(u"TITLED", titled));
             root->SetChildFieldValue(u"KEY", u"1");
             root->SetChildFieldValue(u"A", u"Paris");
             return document;
         }},
        {"links to another document, a group's link, a plain key",
         [&references] {
             const DocumentPtr document(new KelmarDoc::Document(false));
             const BlockPtr root = document->CreateRootBlock(BlockDef(u"VERWEIS", references));
             root->SetChildFieldValue(u"KEY", u"1");
             root->SetChildFieldValue(u"TITEL", u"Links");
             root->SetChildFieldValue(u"QUELLE", u"7");
             root->SetChildFieldValue(u"QTITEL", u"source title");
             root->SetChildFieldValue(u"PLAIN", u"8");
             // The linked field sits in a group, so it is reached by the clone of a field with
             // children and not by the way for childless fields.
             root->GetChildField(u"G")->CreateChildField(u"GREF", String(u"9"));
             const BlockPtr part = root->CreateChildBlock(BlockDef(u"VERWEIS.TEIL", references));
             part->SetChildFieldValue(u"KEY", u"2");
             part->SetChildFieldValue(u"NUR", u"7");
             return document;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DocumentPtr source = c.source();
        // Each way clones into a new document of its own, as each makes a root block. The three
        // results can then be compared with all of their document state.
        const DocumentPtr cloned(new KelmarDoc::Document(false));
        source->GetRootBlock()->CreateClone(cloned, IDocumentContentFilterPtrC());
        const DocumentPtr filtered(new KelmarDoc::Document(false));
        // This filter takes every node, so the result must equal the unfiltered clone although the
        // fields are taken in another way.
        source->GetRootBlock()->CreateClone(filtered, Filter([](const DocNodePtrC&) { return true; }));
        const DocumentPtr general(new KelmarDoc::Document(false));
        CloneNodeByNode(*source->GetRootBlock(), general, nullptr);

        const std::vector<std::string> lines = NodeLines(*cloned);
        EXPECT_EQ(lines, NodeLines(*general));
        EXPECT_EQ(NodeLines(*filtered), lines);
        // Comparing the clones with each other would not notice a field that every way fails to
        // file. This count demands that there is none.
        EXPECT_EQ(std::count_if(
                      lines.begin(), lines.end(),
                      [](const std::string& line) { return line.find("NOT FILED") != std::string::npos; }),
                  0);
        // The lines above compare the clones among themselves; the XML compares each of them with
        // the source, which also reveals a loss common to all ways.
        const std::string xml = RootXML(source);
        EXPECT_EQ(RootXML(cloned), xml);
        EXPECT_EQ(RootXML(general), xml);
        EXPECT_EQ(RootXML(filtered), xml);
    }
}

TEST(BlockClones, IntoANewDocumentKeepDefinitionsValuesStampsAndHistories)
{
    const Fonds f;
    // Nothing in the source carries T2. A clone that took the time of cloning for any stamp would
    // differ from the source in Persistent.
    const FixedClock clock(T2);
    const StoredDocumentPtr target(new StoredDocument);
    const BlockPtr clone = f.root->CreateClone(DocumentPtr(target), IDocumentContentFilterPtrC());
    ASSERT_EQ(target->GetRootBlock(), clone);
    EXPECT_EQ(Content(*clone), Content(*f.root));
    EXPECT_EQ(Persistent(*clone), Persistent(*f.root));
    EXPECT_EQ(Text(clone->GetChangerID()), "maker"); // the changer stays the new document's
    EXPECT_FALSE(AnyCloning(*clone));
    // A clone copies the history with its implicit item: the cloned blocks are not empty.
    EXPECT_EQ(clone->GetNonEmptyChildBlockCount(), 2);

    // RaisedText gives the text of what was raised, and AssertedCondition takes the failed
    // condition out of it, so the test pins down which check refused the call.
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText(
                  [&] { f.root->CreateClone(DocumentPtr(), IDocumentContentFilterPtrC()); })),
              "!pNewDocument.IsEmpty()");
    // The cast selects the overload that takes a parent node; a bare nullptr would not say which
    // one is meant.
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText(
                  [&] { f.S->CreateClone(static_cast<DocNode*>(nullptr), IDocumentContentFilterPtrC()); })),
              "pNewParent != NULL");
    // A block cannot be cloned below a field. This parent is not null, so it passes the first
    // check and is stopped by the second.
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] {
                  f.S->CreateClone(f.root->GetChildField(u"A").Get(), IDocumentContentFilterPtrC());
              })),
              "pNewParentBlock != NULL");
}

TEST(BlockReproductions, AFilterThatRefusesAChildLeavesOutItsSubtree)
{
    const Fonds f;
    // S is refused by its source key 2. Its file, key 3, would be let through, but it disappears
    // with S because the children of a refused node are not reached.
    const IDocumentContentFilterPtrC withoutS =
        Filter([](const DocNodePtrC& n) { return !IsBlockWithKey(n, u"2"); });
    const IDocumentContentFilterPtrC withoutT =
        Filter([](const DocNodePtrC& n) { return !IsFieldWithTag(n, u"T"); });
    // Each function returns the new node, and its content is compared from there, not from the
    // target's root. The clones keep the keys 1 to 4, the copies count from 901.
    struct Case
    {
        const char* name;
        std::function<BlockPtr(const DocumentPtr&)> reproduce;
        std::vector<std::string> content;
    } const cases[] = {
        {"a clone without S",
         [&](const DocumentPtr& d) { return f.root->CreateClone(d, withoutS); },
         {"FOND ARCH    00000001: KEY=1 A=fonds", "FOND.SER ARCH    00000004: KEY=4"}},
        {"a copy without S",
         [&](const DocumentPtr& d) { return f.root->CreateCopy(d, withoutS); },
         {"FOND ARCH    00000901: KEY=00000901 A=fonds", "FOND.SER ARCH    00000902: KEY=00000902"}},
        {"a clone of S without T",
         [&](const DocumentPtr& d) { return f.S->CreateClone_(d->GetRootBlock().Get(), withoutT); },
         {"FOND.SER ARCH    00000002: KEY=2 A=s G[0]= G[0].M=m", "FOND.FILE ARCH    00000003: KEY=3"}},
        {"a copy of S without T",
         [&](const DocumentPtr& d) { return f.S->CreateCopy_(d->GetRootBlock().Get(), withoutT); },
         {"FOND.SER ARCH    00000901: KEY=00000901 A=s G[0]= G[0].M=m",
          "FOND.FILE ARCH    00000902: KEY=00000902"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one source document, and it is the source that hands out keys. Setting
        // the counter back makes the first copied block of each case 901 and the next 902,
        // independent of the cases before.
        f.document->nextKey = 900;
        const DocumentPtr target = NewPlainDocument();
        EXPECT_EQ(Content(*c.reproduce(target)), c.content);
    }
}

TEST(BlockClones, TheOutermostUpdateAnnouncesTheSubtreeOnce)
{
    // The clone of S without T consists of two blocks and four fields. The test runs it once by
    // itself and once within an update that is already open.
    const Fonds f;
    for (const bool outer : {false, true}) {
        SCOPED_TRACE(outer ? "inside an outer update" : "alone");
        const DocumentPtr target = NewPlainDocument();
        const BlockPtr P = target->GetRootBlock();
        // The key is set before the events are bound, so that it adds no event, and it is needed
        // for P to be named "B9".
        P->SetChildFieldValue(u"KEY", u"9");
        Log messages;
        Recorder recorder(messages);
        target->RegisterReceiver_Messages(&recorder, true);
        AddedEvents added(*target);
        if (outer)
            target->BeginUpdate();
        f.S->CreateClone(P.Get(), Filter([](const DocNodePtrC& n) { return !IsFieldWithTag(n, u"T"); }));
        // Added during the update, in the order of creation: first the block to its parent, then
        // its fields, then the block below with its own field.
        std::vector<std::string> expected = {"B9 < B2",   "B2 < KEY", "B2 < A",
                                             "B2 < G[0]", "B2 < B3",  "B3 < KEY"};
        // When the clone's own update is the outermost, its end announces the subtree once more,
        // blocks only. Inside another update this is left to that update, so the list stays at six
        // entries.
        if (!outer)
            expected.insert(expected.end(), {"B9 < B2", "B2 < B3"}); // the subtree, announced once at the end
        EXPECT_EQ(added.Names(), expected);
        if (outer) {
            // The clone has closed just its own update: the count is back at 1, the one opened by
            // the test, and not at 0.
            EXPECT_EQ(target->GetUpdateCount(), 1);
            target->EndUpdate();
        }
        EXPECT_EQ(std::count(messages.begin(), messages.end(), "BLOCK_CHILD_ADDED"),
                  0); // the update held them
    }
}

TEST(FieldClones, UnderAGroupWithAFilterAndWithTheMessagesOfTheClonesBroadcasterDropped)
{
    const DocumentPtr source = NewPlainDocument();
    const FieldPtr G = source->GetRootBlock()->GetChildField(u"G");
    // The group has a value besides its members. The handler below overwrites that value in the
    // clone, which shows that the value is set before the members arrive.
    G->SetValue(u"g");
    G->CreateChildField(u"M", String(u"m"));
    G->CreateChildField(u"N", String(u"n"));

    const DocumentPtr target = NewPlainDocument();
    const BlockPtr P = target->GetRootBlock();
    Log log;
    Recorder recorder(log);
    struct DuringTheMembers
    {
        Recorder* recorder;
        FieldPtr clone;
        void Added(Document*, const FieldPtr& parent, const DocNodePtr&)
        {
            // The event fires for each member, but the handler must act on the first alone.
            // Otherwise the receiver would be registered again and the value set again.
            if (!clone.IsNull())
                return;
            clone = parent;
            // At this moment the clone has its first member and is not yet finished. The handler
            // registers a receiver and changes the value, a change that would normally send a
            // message.
            clone->RegisterReceiver_Messages(recorder, true);
            clone->SetValue(u"while the members arrive");
        }
    } during{&recorder, {}};
    target->OnFieldChildAdded.Bind<DuringTheMembers, &DuringTheMembers::Added>(&during);
    const DocNodePtr clone =
        G->CreateClone(P.Get(), Filter([](const DocNodePtrC& n) { return !IsFieldWithTag(n, u"N"); }));
    // The event is unbound before the checks, so that no later change reaches the local handler.
    target->OnFieldChildAdded.Clear();
    ASSERT_EQ(clone, DocNodePtr(during.clone));
    // The value set by the handler stays, and N is missing because the filter refused it; the
    // message belonging to the value is the only thing lost.
    EXPECT_EQ(Content(*P), std::vector<std::string>{"FOND : G[0]=while the members arrive G[0].M=m"});
    EXPECT_EQ(log, Log()); // dropped, not delivered later
    during.clone->SetValue(u"after");
    // The recorder writes the value the field had before the change, hence the old text and not
    // "after". That one message arrives shows that the clone's broadcaster is open again.
    EXPECT_EQ(log, Log{"FIELD_VALUE_CHANGED while the members arrive"});
    EXPECT_EQ(clone->AsField_()->GetFieldDef(), G->GetFieldDef());
}

// ---- copies -------------------------------------------------------------------------------

TEST(BlockCopies, IntoItsOwnDocumentANewKeyAndFreshStamps)
{
    const Fonds f;
    const FixedClock clock(T2);
    // Copying S below its own parent puts source and copy side by side in one document, so the
    // copy cannot keep the keys 2 and 3.
    const BlockPtr copy = f.S->CreateCopy_(f.root.Get(), IDocumentContentFilterPtrC());
    EXPECT_EQ(Text(f.S->GetKey().GetText()), "ARCH    00000002");
    EXPECT_EQ(Content(*copy),
              (std::vector<std::string>{
                  "FOND.SER ARCH    00000901: KEY=00000901 A=s T[0]=t1 T[1]=t2 G[0]= G[0].M=m",
                  "FOND.FILE ARCH    00000902: KEY=00000902"}));
    // Nothing of the source's history comes along: neither creator "C" nor owner "B" appears. The
    // single period starting at T2 is the implicit one, which is why the history counts as empty
    // on the next line.
    EXPECT_EQ(Persistent(*copy)[0], Time(T2) + " maker " + Time(T2) + " maker [ maker " + Time(T2) + "-0 ]");
    EXPECT_TRUE(copy->IsOwnershipHistoryEmpty());
    EXPECT_EQ(f.root->GetLastChildBlock(), copy);
}

TEST(BlockReproductions, UnderTheSourceItselfTheSubtreeIsTakenAsItWasBefore)
{
    // Not const, unlike in the other tests, because the pointers are reset further down.
    Fonds f;
    const BlockPtr S = f.U; // a series without child blocks
    S->SetChildFieldValue(u"A", u"u");
    // The copy becomes a child of the block being copied. If the children were read after it had
    // been added, the copy would contain itself; the expected result is exactly one new block.
    // Below a series that block has the file definition, FOND.FILE.
    const BlockPtr copy = S->CreateCopy_(S.Get(), IDocumentContentFilterPtrC());
    EXPECT_EQ(Content(*S), (std::vector<std::string>{"FOND.SER ARCH    00000004: KEY=4 A=u",
                                                     "FOND.FILE ARCH    00000901: KEY=00000901 A=u"}));
    const BlockPtr V = f.root->CreateChildBlock(CopyDef(u"FOND.SER"));
    V->SetChildFieldValue(u"KEY", u"5");
    // A clone normally keeps its key, but here key 5 is still in use by V in the same document, so
    // the new block shows the next fresh key, 902.
    const BlockPtr clone = V->CreateClone_(V.Get(), IDocumentContentFilterPtrC());
    EXPECT_EQ(Content(*V), (std::vector<std::string>{"FOND.SER ARCH    00000005: KEY=5",
                                                     "FOND.FILE ARCH    00000902: KEY=00000902"}));

    // A root cloned into its own document, held by nobody else while the document is
    // emptied for the clone.
    Block* root = f.root.Get();
    f.root.Reset();
    f.S.Reset();
    f.F.Reset();
    f.U.Reset();
    // Taken before the call, because the old root may no longer exist after it. The keys are the
    // same afterwards, as the old blocks have left the document.
    const std::vector<std::string> before = Content(*root);
    const BlockPtr own = root->CreateClone(DocumentPtr(f.document), IDocumentContentFilterPtrC());
    EXPECT_EQ(f.document->GetRootBlock(), own);
    EXPECT_EQ(Content(*own), before);
}

TEST(BlockCopies, AKeyFieldHoldsAKeyOfTheSourcesDocument)
{
    const Fonds f;
    const DocumentPtr target = NewPlainDocument(); // makes no keys of its own
    const FieldPtr key = f.S->GetKeyField();
    // The copied value is a fresh key from the source's document, 901, and not the field's own
    // "2". By receiving the key field, the target's root block gets that key as well.
    const DocNodePtr copy = key->CreateCopy(target->GetRootBlock().Get(), IDocumentContentFilterPtrC());
    EXPECT_EQ(Text(copy->AsField_()->GetValue()), "00000901");
    EXPECT_EQ(Text(target->GetRootBlock()->GetKey().GetText()), "ARCH    00000901");
    EXPECT_EQ(Text(key->GetValue()), "2");

    // Outside any document no fresh key can be made: the copy raises and makes nothing.
    f.U->Detach();
    // Makes sure that the detached block still has its key field, so that the refusal below comes
    // from the missing document and not from a missing field.
    ASSERT_FALSE(f.U->GetKeyField().IsNull());
    const DocumentPtr other = NewPlainDocument();
    for (const bool generation : {false, true}) {
        SCOPED_TRACE(generation ? "a generation copy" : "a copy");
        EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] {
                      if (generation)
                          f.U->GetKeyField()->CreateGenerationCopy(other->GetRootBlock().Get(), Rules({}),
                                                                   false, true);
                      else
                          f.U->GetKeyField()->CreateCopy(other->GetRootBlock().Get(),
                                                         IDocumentContentFilterPtrC());
                  })),
                  "!pDocument.IsEmpty()");
        // The refusal must come before anything is made in the target: no field in the root block
        // and no update left open.
        EXPECT_EQ(other->GetRootBlock()->GetChildFieldCount(), 0);
        EXPECT_EQ(other->GetUpdateCount(), 0);
    }
}

TEST(FieldCopies, IntoABlockByTagAndRepetition)
{
    // Each case prepares a target block, takes one field of a source block and names the target's
    // whole content after the copy. The outcome depends on whether the field is repeated and
    // whether the last repetition in the target is empty.
    struct Case
    {
        const char* name;
        std::function<void(Block& target)> prepare;
        std::function<FieldPtr(Block& source)> field;
        std::string content;
    } const cases[] = {
        {"a repeated group fills an empty last repetition, dropping its members",
         [](Block& t) {
             t.CreateChildField(u"R", String(u"r0"));
             // R[1] counts as empty although it has a member, because that member has no value.
             // The copy therefore goes into R[1] and not into a new R[2], and RM gives way to the
             // source's RN.
             t.CreateChildField(u"R", String())->CreateChildField(u"RM", String());
         },
         [](Block& s) {
             const FieldPtr r = s.CreateChildField(u"R", String());
             r->CreateChildField(u"RN", String(u"n"));
             return r;
         },
         "FOND : R[0]=r0 R[1]= R[1].RN=n"},
        {"an empty repeated field adds a repetition", [](Block& t) { t.CreateChildField(u"T", String()); },
         [](Block& s) { return s.CreateChildField(u"T", String()); }, "FOND : T[0]= T[1]="},
        {"a repeated field behind a filled last repetition",
         [](Block& t) { t.CreateChildField(u"T", String(u"old")); },
         [](Block& s) { return s.CreateChildField(u"T", String(u"new")); }, "FOND : T[0]=old T[1]=new"},
        {"a field that is not repeated overwrites", [](Block& t) { t.SetChildFieldValue(u"A", u"old"); },
         [](Block& s) { return s.CreateChildField(u"A", String(u"new")); }, "FOND : A=new"},
        {"a group, repeated as every group is, behind a filled last repetition",
         [](Block& t) { t.GetChildField(u"G")->CreateChildField(u"M", String(u"old")); },
         [](Block& s) {
             const FieldPtr g = s.GetChildField(u"G");
             g->SetValue(u"g");
             g->CreateChildField(u"M", String(u"new"));
             return g;
         },
         "FOND : G[0]= G[0].M=old G[1]=g G[1].M=new"},
        {"a member overwrites the group's member, into it",
         [](Block& t) {
             // N has no counterpart in what is copied and must survive: copying a member touches
             // that member alone, not the rest of the group.
             const FieldPtr g = t.GetChildField(u"G");
             g->CreateChildField(u"M", String(u"old"));
             g->CreateChildField(u"N", String(u"kept"));
         },
         [](Block& s) { return s.GetChildField(u"G")->CreateChildField(u"M", String(u"new")); },
         "FOND : G[0]= G[0].M=new G[0].N=kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DocumentPtr source = NewPlainDocument();
        const DocumentPtr target = NewPlainDocument();
        c.prepare(*target->GetRootBlock());
        const FieldPtr field = c.field(*source->GetRootBlock());
        // A member goes into the target's group, everything else into the block.
        DocNode* parent = target->GetRootBlock().Get();
        // A parent field means that the case returned a member of a group. Looking up G in the
        // target then gives the group that the case has prepared.
        if (field->GetParentField_())
            parent = target->GetRootBlock()->GetChildField(u"G").Get();
        const DocNodePtr copy = field->CreateCopy(parent, IDocumentContentFilterPtrC());
        EXPECT_EQ(Content(*target->GetRootBlock())[0], c.content);
        // Holds for an overwritten or filled field too: the call returns the node that is in the
        // target, not a detached one.
        EXPECT_TRUE(parent->ContainsChildNode(copy.Get()));
    }
}

TEST(FieldCopies, IntoFieldsOfABlockOutsideAnyDocument)
{
    // The target fields exist already: the copy fills them and has no document to
    // announce the change to.
    const DocumentPtr source = NewPlainDocument();
    // Three kinds of field are copied: a plain one, a repeated one and a member of a group. For
    // each of them the loose block has a field that can take the value.
    const BlockPtr from = source->GetRootBlock();
    const FieldPtr A = from->CreateChildField(u"A", String(u"new"));
    const FieldPtr T = from->CreateChildField(u"T", String(u"t"));
    const FieldPtr M = from->GetChildField(u"G")->CreateChildField(u"M", String(u"m"));

    const DocumentPtr holder = NewPlainDocument();
    const BlockPtr loose = holder->GetRootBlock()->CreateChildBlock(CopyDef(u"FOND.SER"));
    loose->SetChildFieldValue(u"A", u"old");
    // The empty repetition is there to be filled. The copy of T then ends up in T[0], and no new
    // field has to be made.
    loose->CreateChildField(u"T", String());
    loose->GetChildField(u"G")->CreateChildField(u"M", String(u"old"));
    // Detached only after its fields exist, because they are meant to be made within a document.
    // The line after the detaching confirms that the block has none any more.
    loose->Detach();
    ASSERT_TRUE(loose->GetDocument().IsNull());

    A->CreateCopy(loose.Get(), IDocumentContentFilterPtrC());
    T->CreateCopy(loose.Get(), IDocumentContentFilterPtrC());
    M->CreateCopy(loose->GetChildField(u"G").Get(), IDocumentContentFilterPtrC());
    // All three old values are replaced and no repetition is added. The key part is blank, as this
    // block was not given a key.
    EXPECT_EQ(Content(*loose)[0], "FOND.SER : A=new T[0]=t G[0]= G[0].M=m");
}

TEST(FieldCopies, IntoAnotherSegment)
{
    const Fonds f;
    // Another key tag: the key value moves into the target's key field.
    const DocumentPtr coded = NewPlainDocument(u"COD");
    const BlockPtr target = coded->GetRootBlock();
    const BlockPtr source = f.root->CreateChildBlock(CopyDef(u"FOND.SER"));
    source->SetChildFieldValue(u"KEY", u"5");
    source->SetChildFieldValue(u"A", u"a");
    source->CreateChildField(u"T", String(u"t"));
    // Takes over the fields of the source but not its place in the tree. KEY=5 becomes CODE with a
    // fresh key, 901, since a copy does not reuse the source's key.
    target->CopyContentFromBlock(source.Get(), IDocumentContentFilterPtrC());
    EXPECT_EQ(Content(*target), std::vector<std::string>{"COD CODED   00000901: CODE=00000901 A=a T[0]=t"});
    // The tag is the same in both segments, but the new field must belong to the definition in the
    // target's segment and not carry the source's along.
    EXPECT_EQ(target->GetChildField(u"T")->GetFieldDef()->GetSegment()->GetID(), String(u"CODED"));

    // A group member the target's definition lacks is left out without asking the filter.
    std::vector<std::string> asked;
    const FieldPtr G = f.S->GetChildField(u"G");
    // Now G has M and N. The target's segment knows the group with M alone, so N has nowhere to
    // go.
    G->CreateChildField(u"N", String(u"n"));
    G->CreateCopy(target.Get(), Filter([&](const DocNodePtrC& n) {
                      asked.push_back(Text(n->AsField_()->GetTagID()));
                      return true;
                  }));
    // The filter has not been asked about G itself either: it decides about what lies below the
    // node on which the copy was called.
    EXPECT_EQ(asked, std::vector<std::string>{"M"});
    EXPECT_EQ(Content(*target),
              std::vector<std::string>{"COD CODED   00000901: CODE=00000901 A=a T[0]=t G[0]= G[0].M=m"});

    // A repeated field into a segment without its tag.
    const DocumentPtr other = NewPlainDocument(u"OTH");
    // A repeated and a plain field fail differently when the tag is missing: this one raises a
    // message that names tag and block definition, the plain one below fails an assertion. Neither
    // leaves a field behind.
    EXPECT_EQ(KelmarTest::RaisedText([&] {
                  f.S->GetChildField(u"T")->CreateCopy(other->GetRootBlock().Get(),
                                                       IDocumentContentFilterPtrC());
              }),
              "Could not copy field with TagID='T' to block with BlockDef='OTH'");
    EXPECT_EQ(other->GetRootBlock()->GetChildFieldCount(), 0);
    EXPECT_EQ(other->GetUpdateCount(), 0);
    // A field that is not repeated into a segment without its tag.
    f.S->SetChildFieldValue(u"B", u"b");
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] {
                  f.S->GetChildField(u"B")->CreateCopy(other->GetRootBlock().Get(),
                                                       IDocumentContentFilterPtrC());
              })),
              "!pThisCopy.IsEmpty()");
    EXPECT_EQ(other->GetRootBlock()->GetChildFieldCount(), 0);
}

// ---- generation copies --------------------------------------------------------------------

TEST(GenerationCopies, ValuesByRuleKeysFreshEmptyFieldsDropped)
{
    // The two flags go to CreateGenerationCopy in this order. ruleSetOnly decides whether the
    // rules in the definitions apply besides those passed in; keepEmpty decides whether fields
    // without a value are copied.
    struct Case
    {
        const char* name;
        bool ruleSetOnly, keepEmpty;
        std::vector<std::string> content;
    } const cases[] = {
        {"the definitions' rules too, empty fields dropped",
         false,
         false,
         {"FOND.SER ARCH    00000901: KEY=00000901 A=rule B=second T[0]=t1 T[1]=t2",
          "FOND.FILE ARCH    00000902: KEY=00000902"}},
        {"the set's rules only, empty fields kept",
         true,
         true,
         {"FOND.SER ARCH    00000901: KEY=00000901 A=rule B=b T[0]=t1 T[1]=t2 G[0]= G[0].M= G[0].N=",
          "FOND.FILE ARCH    00000902: KEY=00000902"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Fonds f;
        f.S->SetChildFieldValue(u"B", u"b");
        const FieldPtr G = f.S->GetChildField(u"G");
        // Field 0 of G is its member M. With M emptied and N added empty, the group has no value
        // anywhere, so it is dropped as a whole or kept with both members.
        G->GetChildField(0)->SetValue(String()); // G: empty, with members M and N empty
        G->CreateChildField(u"N", String());
        ASSERT_TRUE(G->IsEmpty());
        f.document->nextKey = 900;
        const DocumentPtr target = NewPlainDocument();
        // The set has a rule for KEY as well, yet both results show 901: for the key field the
        // fresh key wins over the rule's 999. A becomes "rule" in both cases; B becomes "second"
        // only where the definitions' rules count, and otherwise keeps "b".
        f.S->CreateGenerationCopy(target->GetRootBlock().Get(), Rules({{u"KEY", u"999"}, {u"A", u"rule"}}),
                                  c.ruleSetOnly, c.keepEmpty);
        EXPECT_EQ(Content(*target->GetRootBlock()->GetChildBlock(0)), c.content);
    }

    // Into a new document: the root block even without children, and nothing answered.
    const DocumentPtr source = NewPlainDocument(u"OTH");
    const DocumentPtr target = NewPlainDocument();
    source->GetRootBlock()->CreateGenerationCopy(target, Rules({}), false, false);
    // A block without any field is still made as the root: the setting that drops empty fields
    // does not apply to it.
    EXPECT_EQ(Content(*target->GetRootBlock()), std::vector<std::string>{"OTH :"});
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] {
                  source->GetRootBlock()->CreateGenerationCopy(DocumentPtr(), Rules({}), false, false);
              })),
              "!pNewParent.IsEmpty()");
}

// ---- failures -----------------------------------------------------------------------------

TEST(Reproductions, AFailureLeavesNoNewNodeClosesTheUpdateAndUnlocksTheClone)
{
    const Fonds f;
    // Every filter raises below the top node, so by then a new node has already been started and
    // must be taken away again. In the block cases it raises at file F, in the field cases at
    // member M.
    struct Case
    {
        const char* name;
        std::function<void(Block& target)> reproduce;
    } const cases[] = {
        {"a block clone",
         [&](Block& t) {
             f.S->CreateClone(&t, FailingAt([](const DocNodePtrC& n) { return IsBlockWithKey(n, u"3"); }));
         }},
        {"a block copy",
         [&](Block& t) {
             // The predicate names the source's key 3, although the copy of that block would get a
             // fresh key.
             f.S->CreateCopy(&t, FailingAt([](const DocNodePtrC& n) { return IsBlockWithKey(n, u"3"); }));
         }},
        {"a field clone",
         [&](Block& t) {
             f.S->GetChildField(u"G")->CreateClone(
                 &t, FailingAt([](const DocNodePtrC& n) { return IsFieldWithTag(n, u"M"); }));
         }},
        {"a field copy",
         [&](Block& t) {
             f.S->GetChildField(u"G")->CreateCopy(
                 &t, FailingAt([](const DocNodePtrC& n) { return IsFieldWithTag(n, u"M"); }));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DocumentPtr target = NewPlainDocument();
        const BlockPtr P = target->GetRootBlock();
        P->SetChildFieldValue(u"KEY", u"9");
        const std::vector<std::string> before = Content(*P);
        // The document's own counts are compared besides the content: a node taken out of the tree
        // but still counted by the document would not show in the content.
        const int blocks = target->GetBlockCount();
        const int fields = target->GetFieldCount();
        EXPECT_EQ(KelmarTest::RaisedText([&] { c.reproduce(*P); }), "refused here");
        EXPECT_EQ(Content(*P), before);
        EXPECT_EQ(target->GetBlockCount(), blocks);
        EXPECT_EQ(target->GetFieldCount(), fields);
        // An update left open would keep holding back messages in the target, so the count must be
        // zero although the call ended by raising.
        EXPECT_EQ(target->GetUpdateCount(), 0);
    }
}

TEST(Reproductions, AFailedCloneOfAGroupLeavesItsBroadcasterUnlocked)
{
    const DocumentPtr source = NewPlainDocument();
    const FieldPtr G = source->GetRootBlock()->GetChildField(u"G");
    G->CreateChildField(u"M", String(u"m"));
    // The order matters: M is added and fires the event that catches the clone, then the filter
    // raises at N.
    G->CreateChildField(u"N", String(u"n"));
    const DocumentPtr target = NewPlainDocument();
    const BlockPtr P = target->GetRootBlock();
    struct FirstParent
    {
        FieldPtr clone;
        // Holding the parent keeps the half-made clone alive after the failed call has removed it
        // from the target, so the checks below can still look at it.
        void Added(Document*, const FieldPtr& parent, const DocNodePtr&) { clone = parent; }
    } first;
    target->OnFieldChildAdded.Bind<FirstParent, &FirstParent::Added>(&first);
    EXPECT_EQ(KelmarTest::RaisedText([&] {
                  G->CreateClone(P.Get(),
                                 FailingAt([](const DocNodePtrC& n) { return IsFieldWithTag(n, u"N"); }));
              }),
              "refused here");
    target->OnFieldChildAdded.Clear();
    ASSERT_FALSE(first.clone.IsNull());
    // The failed clone has been taken out of the document, not just out of sight.
    EXPECT_TRUE(first.clone->GetDocument().IsNull());

    // Back in the document, the clone's messages go out at once.
    P->AddField(first.clone);
    Log log;
    Recorder recorder(log);
    first.clone->RegisterReceiver_Messages(&recorder, true);
    first.clone->SetValue(u"x");
    // Nothing stands behind the space because the recorder writes the previous value, and this
    // clone's was empty. Had the broadcaster stayed locked, the log would be empty.
    EXPECT_EQ(log, Log{"FIELD_VALUE_CHANGED "});
}

TEST(Reproductions, AFailedCopyIntoANewStoredDocumentGivesTheRootsKeysBackFirst)
{
    // The same failure in a document marked as new and in one that is not. In both the tree is
    // removed, but keys are given back only for the new one.
    for (const bool isNew : {true, false}) {
        SCOPED_TRACE(isNew ? "a new document" : "a stored one");
        const Fonds f;
        const StoredDocumentPtr target(new StoredDocument);
        target->isNew = isNew;
        EXPECT_EQ(KelmarTest::RaisedText([&] {
                      // U, with key 4, is the last child of the root. When it is refused, the
                      // root, S and F have already been copied and have drawn keys; 901 is the
                      // root's, the first one drawn.
                      f.root->CreateCopy(DocumentPtr(target), FailingAt([](const DocNodePtrC& n) {
                                             return IsBlockWithKey(n, u"4");
                                         }));
                  }),
                  "refused here");
        const RecordingKeyGenerator& generator = target->session->Generator();
        // One entry stands for the whole tree: the keys are returned from the root's key downwards
        // and not block by block.
        EXPECT_EQ(generator.returned, isNew ? Log{"ARCH    00000901 and below"} : Log());
        EXPECT_EQ(generator.inDocument, isNew ? std::vector<bool>{true} : std::vector<bool>());
        // The outcome for the tree does not depend on isNew: no root block, no counted block and
        // no open update.
        EXPECT_FALSE(target->HasRootBlock());
        EXPECT_EQ(target->GetBlockCount(), 0);
        EXPECT_EQ(target->GetUpdateCount(), 0);
    }
}

// ---- the fields of a view -----------------------------------------------------------------

namespace {

// What a block's fields show, in order and below their groups: path, value, repetition
// number, whether the locus table finds the field, and the parent it names.
void Fields(const Block& block, const Field& field, std::string& out)
{
    FieldPtrC found;
    // The locus is built here from tag and repetition number, so the check covers both the number
    // and the table. A field directly in the block is looked up there, a member in its group.
    const bool filed =
        field.GetParent_() == &block
            ? block.FindChildField(FieldLocus(field.GetTagID(), field.GetRepeatedIndex()), found)
            : field.GetParent_()->AsField_()->FindChildField(
                  FieldLocus(field.GetTagID(), field.GetRepeatedIndex()), found);
    // One field reads like " T[1]=t2#1". A field that its parent does not find, or finds as
    // another object, gets the addition " (not filed)".
    out += " " + Text(field.GetPathInBlock()) + "=" + Text(field.GetValue()) + "#" +
           std::to_string(field.GetRepeatedIndex()) + (filed && found.Get() == &field ? "" : " (not filed)");
    for (int i = 0; i < field.GetChildFieldCount(); ++i)
        Fields(block, *field.GetChildField(i), out);
}

std::string Fields(const Block& block)
{
    std::string out;
    for (int i = 0; i < block.GetChildFieldCount(); ++i)
        Fields(block, *block.GetChildField(i), out);
    return out;
}

// The fields of a view made one by one: each root definition of the segment that the
// view holds looked up by its tag (made when missing), a group filled below.
void AllDefinedFieldsByTag(const BlockPtr& block, const Holdwell::AutoPtrC<DynamicView>& view)
{
    // This plain way serves as the yardstick for CreateAllDefinedFields on a block, so it must not
    // call that method for the block itself; it calls the field's method of that name for groups.
    for (auto it = block->GetSegment()->GetRootFieldDefsIterator(); !it.AtEnd(); it.Next()) {
        const KelmarDef::FieldDefPtrC fieldDef(it.c_At());
        if (!view->Contains(BlockPtrC(block), fieldDef))
            continue;
        FieldPtr field;
        // The last argument asks for a missing field to be made. A definition the view does not
        // contain is skipped before this, since the lookup alone would already create its field.
        if (block->FindChildField(fieldDef->GetTagID(), field, true) && field->IsGroup())
            field->CreateAllDefinedFields(view, true);
    }
}

// The segment is held as const, but FindRootFieldDef is called on a non-const pointer, hence the
// cast. A tag that is not found leaves the result as it was set up, empty.
KelmarDef::FieldDefPtr SeriesDef(const char16_t* tag)
{
    KelmarDef::FieldDefPtr found;
    const Holdwell::CoPtrC<KelmarDef::ISegment> segment = CopyDef(u"FOND.SER")->GetSegment();
    const_cast<KelmarDef::ISegment*>(segment.Get())->FindRootFieldDef(String(tag), found);
    return found;
}

KelmarDef::FieldDefPtr CodedDef(const char16_t* tag)
{
    // Gives a definition whose tag, such as A, also exists in the series' segment. Two definitions
    // with one tag are what the cases with a foreign field need.
    KelmarDef::FieldDefPtr found;
    const Holdwell::CoPtrC<KelmarDef::ISegment> segment = CopyDef(u"COD")->GetSegment();
    const_cast<KelmarDef::ISegment*>(segment.Get())->FindRootFieldDef(String(tag), found);
    return found;
}

} // namespace

TEST(BlockContent, TheFieldsOfAViewAreTheFieldsFoundByTagWhateverTheBlockHeld)
{
    struct Case
    {
        const char* name;
        std::function<void(Block&)> fill;
    };
    // The cases differ in what the block already holds, since missing fields must be put in among
    // present ones. The first has none, the second has them all in order, and the rest have gaps,
    // duplicates, foreign definitions or a removed repetition.
    const Case cases[] = {
        {"no field", [](Block&) {}},
        {"every definition in order, repetitions and groups",
         [](Block& b) {
             b.SetChildFieldValue(u"KEY", u"2");
             b.SetChildFieldValue(u"A", u"a");
             b.SetChildFieldValue(u"B", u"b");
             b.CreateChildField(u"T", String(u"t1"));
             b.CreateChildField(u"T", String(u"t2"));
             b.CreateChildField(u"T", String());
             b.GetChildField(u"G")->CreateChildField(u"M", String(u"m"));
             b.CreateChildField(u"R", String())->CreateChildField(u"RN", String(u"rn"));
             b.CreateChildField(u"R", String());
             b.SetChildFieldValue(u"E", u"e");
         }},
        {"definitions missing before, between and behind",
         [](Block& b) {
             b.CreateChildField(u"T", String(u"t1"));
             b.CreateChildField(u"R", String())->CreateChildField(u"RM", String(u"rm"));
         }},
        {"a plain field twice",
         [](Block& b) {
             b.SetChildFieldValue(u"KEY", u"2");
             b.CreateChildField(u"A", String(u"a1"));
             b.CreateChildField(u"A", String(u"a2"));
         }},
        {"a field of another segment's definition",
         [](Block& b) {
             b.SetChildFieldValue(u"KEY", u"2");
             // Passes the definition itself and not a tag: the tag "A" would be resolved in the
             // series' own segment.
             b.CreateChildField(KelmarDef::FieldDefPtrC(CodedDef(u"A")), String(u"coded"));
             b.CreateChildField(u"T", String(u"t1"));
         }},
        {"a field of another segment's definition before one of its own tag",
         [](Block& b) {
             b.CreateChildField(KelmarDef::FieldDefPtrC(CodedDef(u"A")), String(u"coded"));
             b.CreateChildField(u"A", String(u"own"));
             b.CreateChildField(u"T", String(u"t1"));
         }},
        {"a repetition taken out of the middle",
         [](Block& b) {
             b.CreateChildField(u"T", String(u"t1"));
             const FieldPtr middle = b.CreateChildField(u"T", String(u"t2"));
             b.CreateChildField(u"T", String(u"t3"));
             // The middle one of three repetitions leaves after T[2] exists, so the rest must
             // still be found by their numbers when the view's fields are made.
             middle->Detach();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two documents are filled by the same function. One gets its fields by the method under
        // test, the other by the tag lookups; the check on the state before shows that both start
        // alike.
        const StoredDocumentPtr made = NewStoredDocument();
        const StoredDocumentPtr byTag = NewStoredDocument();
        for (const StoredDocumentPtr& document : {made, byTag}) {
            const BlockPtr series = document->GetRootBlock()->CreateChildBlock(CopyDef(u"FOND.SER"));
            c.fill(*series);
        }
        const BlockPtr a = made->GetRootBlock()->GetChildBlock(0);
        const BlockPtr b = byTag->GetRootBlock()->GetChildBlock(0);
        const std::string before = Fields(*b);
        EXPECT_EQ(Fields(*a), before);
        a->CreateAllDefinedFields(KelmarDef::View::GetAllFieldsViewID(), false);
        AllDefinedFieldsByTag(
            b, DynamicViewPtrC(DynamicView::CreateView(b, KelmarDef::View::GetAllFieldsViewID())));
        EXPECT_EQ(Fields(*a), Fields(*b));
        // Without this the comparison would also pass if neither way made anything. Even the
        // fullest case gains something.
        EXPECT_NE(Fields(*a), before);
        // Compares from the root down, so a change outside the series would be noticed too.
        EXPECT_EQ(Content(*made->GetRootBlock()), Content(*byTag->GetRootBlock()));
    }

    // Views that hide fields, asked the same way: the non-empty fields only, and a list
    // of A, T and the repeated group R.
    const KelmarDef::ViewPtr listed = KelmarDef::View::Create(String(u"Listed"), false);
    for (const char16_t* tag : {u"A", u"T", u"R"})
        listed->AddFieldDef(SeriesDef(tag));
    struct Hiding
    {
        const char* name;
        // Called once for each of the two documents, so that each way works with a view object of
        // its own.
        std::function<DynamicViewPtr()> make;
    };
    const Hiding hiding[] = {
        {"non-empty fields", [] { return DynamicView::CreateCompressedView(); }},
        {"a list", [&] { return DynamicView::CreateView(KelmarDef::ViewPtrC(listed)); }},
    };
    for (const Case& c : cases) {
        for (const Hiding& view : hiding) {
            SCOPED_TRACE(std::string(c.name) + ", " + view.name);
            const StoredDocumentPtr made = NewStoredDocument();
            const StoredDocumentPtr byTag = NewStoredDocument();
            for (const StoredDocumentPtr& document : {made, byTag}) {
                const BlockPtr series = document->GetRootBlock()->CreateChildBlock(CopyDef(u"FOND.SER"));
                c.fill(*series);
            }
            const BlockPtr a = made->GetRootBlock()->GetChildBlock(0);
            const BlockPtr b = byTag->GetRootBlock()->GetChildBlock(0);
            // There is no check here that fields were added: a view of non-empty fields may well
            // have nothing to add. What counts is that both ways agree, including on the fields
            // they leave out.
            a->CreateAllDefinedFields(DynamicViewPtrC(view.make()), false);
            AllDefinedFieldsByTag(b, DynamicViewPtrC(view.make()));
            EXPECT_EQ(Fields(*a), Fields(*b));
            EXPECT_EQ(Content(*made->GetRootBlock()), Content(*byTag->GetRootBlock()));
        }
    }
}

} // namespace KelmarDocTest
