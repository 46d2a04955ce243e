/*
 * Builds small trees of block definitions under a document definition and checks look-ups, written
 * XML, SQL column lists, scripts and refusals against them. Blocks and segments come from the
 * helpers at the top; Tree adds a ready document with five blocks. A document answers for its root
 * block, and the root for its segment, so many checks set a value at one end and read it at the
 * other. Document and definition set each keep a table of blocks by ID, and much of the code
 * checks that these tables follow when blocks are added, moved, renamed or detached. Neither a set
 * nor a document is kept alive from below, so a test must hold the pointers it still needs.
 */
#include "KelmarDef_TestSupport.h"
#include "support/KelmarDef_SnapshotIterator.h"

#include <KelmarDef_ColumnDefs.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_SqlDest.h>
#include <KelmarDef_Tag.h>

#include <Actwell_ScriptableObject.h>

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace KelmarDef;
using namespace KelmarDefTest;
using KelmarTest::RaisedText;
using KelmarTest::Wide;

namespace {

using String = Textura::StringT<char16_t>;
using BlockPtr = Holdwell::CoPtr<IBlockDef>;
using DocPtr = Holdwell::CoPtr<IDocumentDef>;

SegmentPtr Segment(const std::u16string& id)
{
    const SegmentPtr segment = CreateSegment(true);
    segment->SetID(S(id));
    return segment;
}

// An empty segment ID leaves the block without a segment instead of giving it one with an empty
// ID. The checks for the null-pointer error depend on that difference.
BlockPtr Block(const std::u16string& id, const std::u16string& segment = u"")
{
    const BlockPtr block = CreateBlockDef(true);
    block->SetID(S(id));
    if (!segment.empty())
        block->SetSegment(Segment(segment));
    return block;
}

TagPtr Tag(const std::u16string& id)
{
    const TagPtr tag = CreateTag(true);
    tag->SetID(S(id));
    return tag;
}

FieldDefPtr Field(const std::u16string& tagID)
{
    const FieldDefPtr field = FieldDef::Create(true);
    field->SetTag(Tag(tagID));
    return field;
}

// The SQL destination is set before the root, because setting the root gives the segment's table
// of that name its document key column. The caller must keep the result: the blocks do not keep
// their document alive.
DocPtr Document(const BlockPtr& root, const std::u16string& sqlDest = u"DOCS")
{
    const DocPtr doc = CreateDocumentDef(true);
    doc->SetSqlDest(S(sqlDest));
    doc->SetRootBlockDef(root);
    return doc;
}

// The IDs that a look-up finds, of those asked for.
template <class Owner>
std::vector<std::u16string> Finds(const Owner& owner, std::initializer_list<const char16_t*> ids)
{
    // The result follows the order of the IDs asked for, not that of the table, and holds each
    // block's own spelling. So a look-up that ignores case still shows which spelling is stored.
    std::vector<std::u16string> found;
    for (const char16_t* id : ids) {
        BlockPtr block;
        if (owner->FindBlockDef(id, block))
            found.push_back(Wide(block->GetID()));
    }
    return found;
}

// Keeps the order of the children, so a caller can also see that a rename left a block in its
// place among its siblings.
std::vector<std::u16string> ChildIDs(const BlockPtr& block)
{
    std::vector<std::u16string> ids;
    for (auto it = block->GetChildBlockDefs(); !it.AtEnd(); it.Next())
        ids.push_back(Wide(it.c_At()->GetID()));
    return ids;
}

// The root Fonds (segment FONDS) with the children Fonds.Series (SERIES) and
// Fonds.A.B (AB); below Fonds.Series the block Fonds.File (FILE) and a series nested
// in a series, again Fonds.Series (SERIES).
struct Tree
{
    BlockPtr root = Block(u"Fonds", u"FONDS");
    BlockPtr series = Block(u"Fonds.Series", u"SERIES");
    BlockPtr ab = Block(u"Fonds.A.B", u"AB");
    BlockPtr file = Block(u"Fonds.File", u"FILE");
    BlockPtr nested = Block(u"Fonds.Series", u"SERIES");
    // Members are initialised in the order they are declared, so root must stand above doc. The
    // document gets a root without children; its table has to pick up the other blocks as they are
    // added below.
    DocPtr doc = Document(root);

    Tree()
    {
        // The children join a root that already has its document, so adding them is what files
        // them. The checks are EXPECT because the ASSERT macros return from the function and
        // cannot be used in a constructor.
        EXPECT_TRUE(AddChildBlockDef(root, series));
        EXPECT_TRUE(AddChildBlockDef(root, ab));
        EXPECT_TRUE(AddChildBlockDef(series, file));
        EXPECT_TRUE(AddChildBlockDef(series, nested));
    }
};

// Without a root, the ID raises an error while title tags and their IDs come back empty. With one,
// the answers come from the root or from its segment.
TEST(DocumentDef, AnswersThroughItsRoot)
{
    const DocPtr doc = CreateDocumentDef(true);
    EXPECT_FALSE(doc->HasRootBlockDef());
    EXPECT_NE("", RaisedText([&] { doc->GetID(); })); // the null-pointer error
    EXPECT_TRUE(doc->GetTitleTag1().IsNull());
    EXPECT_EQ(u"", Wide(doc->GetTitleTag3ID()));

    const SegmentPtr segment = Segment(u"FONDSSEG");
    const BlockPtr root = Block(u"Fonds");
    root->SetSegment(segment);
    doc->SetRootBlockDef(root);
    EXPECT_EQ(0, doc->CompareID(u"FONDS"));
    EXPECT_TRUE(doc->ContainsBlockDef(u"fonds"));
    EXPECT_EQ(u"Fonds", Wide(doc->GetID()));
    EXPECT_EQ(0, doc->CompareID(DocPtr(Document(Block(u"fONDS")))));
    EXPECT_LT(doc->CompareID(Holdwell::CoPtrC<IDocumentDef>(Document(Block(u"Item")))), 0);
    // IDs that are equal when case is ignored must have equal hash values too, or a hashed look-up
    // would miss one of the spellings.
    EXPECT_EQ(doc->GetIDHashValue(), Block(u"FONDS")->GetIDHashValue());
    void* answer = nullptr;
    ASSERT_EQ(S_OK, doc->QueryInterface(uuidT<vosk::IObjectWithID>::uuid(), &answer));
    // The void pointer holds exactly the interface that was asked for, so it has to be cast to
    // that type and no other.
    const Holdwell::CoPtr<vosk::IObjectWithID> identity(static_cast<vosk::IObjectWithID*>(answer));
    EXPECT_EQ(0, identity->CompareID(u"fonds"));

    EXPECT_TRUE(doc->ContainsSegment(u"FONDSSEG"));
    // Filled beforehand, so that the null check further down proves that a failed look-up clears
    // the result.
    Holdwell::CoPtrC<ISegment> found = segment;
    EXPECT_FALSE(doc->FindSegment(u"fondsseg", found)); // respects case
    EXPECT_TRUE(found.IsNull());

    // Labels and tags are the root's.
    segment->SetDisplayLabel(0x407, String(u"Bestand"));
    // The label was set on the segment and is read through document and root, which has no label
    // of its own here.
    EXPECT_EQ(u"Bestand", Wide(doc->GetDisplayLabel(0x407)));
    EXPECT_EQ(nullptr, doc->GetKeyTag_());
    root->SetKeyTag(Tag(u"DOCKEY"));
    EXPECT_EQ(u"DOCKEY", Wide(doc->GetKeyTagID()));
    // The form with the underscore gives the raw pointer to the same tag object, and null where no
    // tag is set, as checked before the key tag was set.
    EXPECT_EQ(root->GetKeyTag().Get(), root->GetKeyTag_());
    EXPECT_EQ(root->GetKeyTag().Get(), doc->GetKeyTag_());
    // Title tags are set on the segment, while the key tag above was set on the block; the
    // document passes on both.
    segment->SetTitleTag2(Tag(u"TITLE"));
    EXPECT_EQ(u"TITLE", Wide(doc->GetTitleTag2ID()));
    EXPECT_EQ(u"TITLE", Wide(doc->GetTitleTag2()->GetID()));
}

// The list takes one column for each field that has a destination in the wanted table, in the
// order of the IDs asked for. A field without a destination there is passed over, but an ID that
// the segment does not know raises an error.
TEST(DocumentDef, SQLColumnList)
{
    const BlockPtr root = Block(u"Fonds", u"FONDSSEG");
    const DocPtr doc = Document(root);
    Holdwell::CoPtr<ISegment> segment = root->GetSegment();
    // TITLE and DATE in DOCS; OTHER only elsewhere; MULTI first elsewhere, then twice in DOCS.
    const std::pair<const char16_t*, std::vector<const char16_t*>> fields[] = {
        {u"TITLE", {u"DOCS.TITLE"}},
        {u"DATE", {u"DOCS.DATE"}},
        {u"OTHER", {u"ELSE.OTHER"}},
        {u"MULTI", {u"ELSE.M0", u"DOCS.M1", u"DOCS.M2"}},
    };
    for (const auto& [id, dests] : fields) {
        const FieldDefPtr field = Field(id);
        segment->AddFieldDef(field);
        for (const char16_t* dest : dests)
            field->AddSqlDest(String(dest), String(u""), String(u""), String(u""), String(u""), String(u""),
                              String(u""), String(u""), true, true, false);
    }
    // An empty table name stands for the document's own SQL destination, here DOCS.
    auto list = [&](std::vector<String> ids, const char16_t* table) {
        return Wide(doc->GetSQLColumnList(Private::Snapshot(std::move(ids)), String(table)));
    };
    EXPECT_EQ(u"DOCS.TITLE, DOCS.DATE", list({String(u"TITLE"), String(u"DATE")}, u""));
    // OTHER has a destination in ELSE only, so it drops out and leaves no empty item between the
    // commas.
    EXPECT_EQ(u"DOCS.TITLE, DOCS.DATE", list({String(u"TITLE"), String(u"OTHER"), String(u"DATE")}, u"DOCS"));
    // The first destination in the wanted table wins: ELSE.M0 comes earlier but is in another
    // table, and DOCS.M2 comes too late.
    EXPECT_EQ(u"DOCS.M1", list({String(u"MULTI")}, u""));
    EXPECT_EQ(u"ELSE.OTHER, ELSE.M0", list({String(u"TITLE"), String(u"OTHER"), String(u"MULTI")}, u"ELSE"));
    EXPECT_EQ(u"", list({}, u""));
    // TITLE is found first, yet the unknown X still ends the call with an error instead of a
    // shorter list.
    EXPECT_EQ("Could not find field definition with type 'X'.", RaisedText([&] {
                  list({String(u"TITLE"), String(u"X")}, u"");
              }));
}

TEST(DocumentDef, SettingTheRootGivesItsTableADocumentKeyColumn)
{
    struct Case
    {
        const char16_t* existing; // null: no entry for the table yet
        const char16_t* expected;
    };
    // With no entry for DOCS, one is made with DOCKEY; an entry whose column is empty gets DOCKEY;
    // an entry that already names DOCNO keeps it.
    const Case cases[] = {{nullptr, u"DOCKEY"}, {u"", u"DOCKEY"}, {u"DOCNO", u"DOCNO"}};
    for (const Case& c : cases) {
        const BlockPtr block = Block(u"Fonds", u"FONDSSEG");
        const SegmentPtr segment = block->GetSegment();
        if (c.existing) {
            const FieldDefPtr field = Field(u"F");
            segment->AddFieldDef(field);
            // The third argument is the document key column of the destination's table, the value
            // that the look-up at the end reads back.
            field->AddSqlDest(String(u"DOCS.F"), String(u""), String(c.existing), String(u""), String(u""),
                              String(u""), String(u""), String(u""), true, true, false);
        }
        // The returned pointer is dropped at once. The column is stored in the segment, which this
        // test holds, so it can still be checked afterwards.
        Document(block);
        Holdwell::AutoPtr<SqlDestTable> table;
        ASSERT_TRUE(segment->FindSqlDestTable(u"DOCS", table));
        EXPECT_EQ(c.expected, Wide(table->GetDocKeyColumn()));
    }
}

// Covers one tree without a definition set: children, levels, nesting, refused additions and the
// document's own table.
TEST(BlockDef, TheTreeOfADocument)
{
    Tree t;
    EXPECT_TRUE(t.root->ContainsChildBlockDef(u"FONDS.SERIES"));
    // The check by object looks at direct children only, like the one by ID, and a null block
    // gives false rather than an error.
    EXPECT_TRUE(t.root->ContainsChildBlockDef(t.series));
    EXPECT_FALSE(t.root->ContainsChildBlockDef(t.file)); // a grandchild
    EXPECT_FALSE(t.root->ContainsChildBlockDef(BlockPtr()));
    EXPECT_FALSE(t.root->ContainsChildBlockDef(u"Fonds.File"));
    EXPECT_EQ((std::vector<std::u16string>{u"Fonds.Series", u"Fonds.A.B"}), ChildIDs(t.root));
    EXPECT_EQ(2, t.series->GetChildBlockDefCount());
    EXPECT_EQ(0, t.file->GetChildBlockDefCount());

    // Levels, parents and the document.
    EXPECT_EQ(0, t.root->GetLevel());
    // The root is level 0, so Fonds.File below Fonds.Series is level 2. The maximum level is
    // counted from the root as well, not from the block that is asked: the leaf Fonds.A.B gives 1,
    // not 0.
    EXPECT_EQ(2, t.file->GetLevel());
    EXPECT_EQ(2, t.root->GetMaxLevel()); // a root with two further levels
    EXPECT_EQ(2, t.file->GetMaxLevel()); // a leaf: its own level
    EXPECT_EQ(1, t.ab->GetMaxLevel());
    EXPECT_EQ(t.series.Get(), t.file->GetParentBlockDef().Get());
    EXPECT_TRUE(t.root->GetParentBlockDef().IsNull());
    EXPECT_EQ(t.doc.Get(), t.file->GetDocumentDef().Get());
    EXPECT_TRUE(t.file->GetDefinitionSet().IsNull());
    EXPECT_TRUE(Block(u"Loose")->GetDocumentDef().IsNull());

    // A block type nested in itself; the first argument is not read.
    BlockPtr found = t.root;
    EXPECT_TRUE(t.series->FindChildBlockDef(u"anything", found));
    EXPECT_EQ(t.nested.Get(), found.Get());
    Holdwell::CoPtrC<IBlockDef> constFound;
    EXPECT_FALSE(Holdwell::CoPtrC<IBlockDef>(t.root)->FindChildBlockDef(u"Fonds", constFound));
    EXPECT_TRUE(constFound.IsNull());
    EXPECT_TRUE(t.series->FindChildBlockDefBySegmentID(u"SERIES", found));
    EXPECT_EQ(t.nested.Get(), found.Get());
    // Segment IDs respect case, unlike block IDs, and the miss clears the block found just before.
    EXPECT_FALSE(t.root->FindChildBlockDefBySegmentID(u"series", found));
    EXPECT_TRUE(found.IsNull());

    // Siblings are keyed ignoring case; a child goes to one parent at a time.
    EXPECT_FALSE(AddChildBlockDef(t.root, Block(u"FONDS.series")));
    EXPECT_EQ(2, t.root->GetChildBlockDefCount());
    EXPECT_NE("", RaisedText([&] { AddChildBlockDef(t.file, t.series); })); // its own descendant
    EXPECT_EQ("no sibling has the new ID",
              KelmarTest::AssertedCondition(RaisedText([&] { t.ab->SetID(u"FONDS.SERIES"); })));
    EXPECT_EQ(u"Fonds.A.B", Wide(t.ab->GetID()));
    // The check for siblings must leave out the block itself, or changing only the case of an ID
    // would be refused as a duplicate.
    t.ab->SetID(u"FONDS.A.B"); // its own ID in another case
    EXPECT_EQ((std::vector<std::u16string>{u"Fonds.Series", u"FONDS.A.B"}), ChildIDs(t.root));
    // Puts the old spelling back, because the sorted list of IDs further down compares it exactly.
    t.ab->SetID(u"Fonds.A.B");

    vosk::ArrayT<BlockPtr> children;
    // An entry put in beforehand must be gone after the call: the series has two children, so a
    // list that was only added to would count three.
    children.Add(t.file);
    vosk::ArrayInserterT<BlockPtr> inserter(&children);
    t.series->GetChildBlockDefs(inserter);
    ASSERT_EQ(2, children.Count());
    EXPECT_EQ(t.file.Get(), children[0].Get());

    // The document's table holds the first of two equal IDs.
    EXPECT_TRUE(t.doc->ContainsBlockDef(u"fonds.file"));
    BlockPtr series;
    // Two blocks in the tree have the ID Fonds.Series. The outer one was added first and keeps the
    // entry, so five blocks give four IDs.
    ASSERT_TRUE(t.doc->FindBlockDef(u"Fonds.Series", series));
    EXPECT_EQ(t.series.Get(), series.Get());
    vosk::ArrayT<String> ids;
    vosk::ArrayInserterT<String> idInserter(&ids);
    t.doc->GetBlockDefIDs(idInserter);
    std::vector<std::u16string> listed;
    for (int i = 0; i < ids.Count(); ++i)
        listed.push_back(Wide(ids[i]));
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ((std::vector<std::u16string>{u"Fonds", u"Fonds.A.B", u"Fonds.File", u"Fonds.Series"}), listed);

    vosk::ArrayT<SegmentPtr> segments;
    vosk::ArrayInserterT<SegmentPtr> segmentInserter(&segments);
    t.doc->GetSegments(segmentInserter);
    // The two series blocks have separate segment objects with the ID SERIES, so the segments are
    // counted by ID, not by object.
    EXPECT_EQ(4, segments.Count()); // FONDS, SERIES, AB, FILE: each once
    EXPECT_TRUE(t.doc->ContainsSegment(u"FILE"));
    EXPECT_FALSE(t.doc->ContainsSegment(u"file"));
}

// An ID is written without the document type in front, not without its parent's ID: the series
// inside Fonds.Series still becomes Series, and Fonds.A.B becomes A.B.
TEST(BlockDef, WritesItsElement)
{
    Tree t;
    t.root->SetKeyTag(Tag(u"DOCKEY"));
    t.series->SetLevelTag(Tag(u"LEVEL"));
    // Set in the opposite order to the one expected below: labels are written by ascending
    // language number, with the ampersand and the quotes escaped.
    t.root->SetDisplayLabel(0x409, u"Fonds & \"more\"");
    t.root->SetDisplayLabel(0x407, u"Bestand");
    // KeyTag is written even when it is empty, LevelTag only for the block that has one.
    EXPECT_EQ("<kx:DocumentDef SqlDest=\"DOCS\">\r\n"
              "  <kx:BlockDef ID=\"Fonds\" Segment=\"FONDS\" KeyTag=\"DOCKEY\">\r\n"
              "    <kx:DisplayLabel Language=\"0x407\" Value=\"Bestand\"/>\r\n"
              "    <kx:DisplayLabel Language=\"0x409\" Value=\"Fonds &amp; &quot;more&quot;\"/>\r\n"
              "    <kx:BlockDef ID=\"Series\" Segment=\"SERIES\" KeyTag=\"\" LevelTag=\"LEVEL\">\r\n"
              "      <kx:BlockDef ID=\"File\" Segment=\"FILE\" KeyTag=\"\"/>\r\n"
              "      <kx:BlockDef ID=\"Series\" Segment=\"SERIES\" KeyTag=\"\"/>\r\n"
              "    </kx:BlockDef>\r\n"
              "    <kx:BlockDef ID=\"A.B\" Segment=\"AB\" KeyTag=\"\"/>\r\n"
              "  </kx:BlockDef>\r\n"
              "</kx:DocumentDef>",
              Written(*t.doc));
    t.doc->SetSqlDest(u"");
    // Position 0 means that the text starts with this element, so an empty SQL destination drops
    // the attribute altogether.
    EXPECT_EQ(0u, Written(*t.doc).find("<kx:DocumentDef>"));
    // A document type that holds a point is cut off whole, whatever the case of the
    // child's copy of it: the readers join type and own name again.
    const BlockPtr dotted = Block(u"A.B", u"AB");
    const DocPtr dottedDoc = Document(dotted, u"AB");
    EXPECT_TRUE(AddChildBlockDef(dotted, Block(u"A.B.C", u"C")));
    // The type A.B is taken off the front ignoring case, so a.b.D.E leaves D.E. Cutting at the
    // first point would leave b.D.E.
    EXPECT_TRUE(AddChildBlockDef(dotted, Block(u"a.b.D.E", u"D")));
    EXPECT_EQ("<kx:DocumentDef SqlDest=\"AB\">\r\n"
              "  <kx:BlockDef ID=\"A.B\" Segment=\"AB\" KeyTag=\"\">\r\n"
              "    <kx:BlockDef ID=\"C\" Segment=\"C\" KeyTag=\"\"/>\r\n"
              "    <kx:BlockDef ID=\"D.E\" Segment=\"D\" KeyTag=\"\"/>\r\n"
              "  </kx:BlockDef>\r\n"
              "</kx:DocumentDef>",
              Written(*dottedDoc));
    // A detached block is written as a root; without segment nothing after the ID.
    EXPECT_EQ("<kx:BlockDef ID=\"Fonds.Loose\" Segment=\"S\" KeyTag=\"\"/>",
              Written(*Block(u"Fonds.Loose", u"S")));
    EXPECT_NE("", RaisedText([&] { Written(*Block(u"Fonds")); }));
}

TEST(BlockDef, TheTablesFollowTheTree)
{
    const DefinitionSetPtr a = CreateDefinitionSet(true), b = CreateDefinitionSet(true);
    Tree t;
    t.doc->SetDefinitionSet(a.Get());
    // Holds one ID that no block has yet, so the same list can show both its absence now and its
    // presence after the rename.
    const auto all = {u"Fonds", u"Fonds.Series", u"Fonds.A.B", u"Fonds.File", u"Fonds.Renamed"};
    const std::vector<std::u16string> whole{u"Fonds", u"Fonds.Series", u"Fonds.A.B", u"Fonds.File"};
    EXPECT_EQ(whole, Finds(t.doc, all));
    EXPECT_EQ(whole, Finds(a, all));
    BlockPtr found;
    ASSERT_TRUE(a->FindBlockDef(u"FONDS.SERIES", found));
    EXPECT_EQ(t.series.Get(), found.Get());

    // A move inside the tree changes no table; leaving takes out only the very object:
    // the nested series stays, and takes the entry when the first series goes.
    EXPECT_TRUE(AddChildBlockDef(t.ab, t.file));
    EXPECT_EQ(2, t.file->GetLevel());
    EXPECT_EQ(whole, Finds(a, all));
    // The nested series shares its ID with the filed one. Taking entries out by ID alone would
    // remove the wrong block here.
    DetachBlockDef(t.nested);
    ASSERT_TRUE(a->FindBlockDef(u"Fonds.Series", found));
    EXPECT_EQ(t.series.Get(), found.Get());
    // The nested series now hangs below Fonds.A.B, so it stays in the tree when the first series
    // leaves and can take over the entry.
    EXPECT_TRUE(AddChildBlockDef(t.ab, t.nested));
    DetachBlockDef(t.series);
    ASSERT_TRUE(a->FindBlockDef(u"Fonds.Series", found));
    EXPECT_EQ(t.nested.Get(), found.Get());
    ASSERT_TRUE(t.doc->FindBlockDef(u"Fonds.Series", found));
    EXPECT_EQ(t.nested.Get(), found.Get());
    EXPECT_TRUE(t.series->GetDocumentDef().IsNull());

    // A new ID is filed anew, in the tree's place; the root's ID files the document.
    t.file->SetID(u"Fonds.Renamed");
    EXPECT_EQ((std::vector<std::u16string>{u"Fonds", u"Fonds.Series", u"Fonds.A.B", u"Fonds.Renamed"}),
              Finds(a, all));
    EXPECT_EQ((std::vector<std::u16string>{u"Fonds.Renamed", u"Fonds.Series"}), ChildIDs(t.ab));
    // The set files a document under its root's ID, so renaming the root must move that entry too.
    // The count of 1 shows that the old entry did not stay behind.
    t.root->SetID(u"Bestand");
    DocPtr doc;
    EXPECT_FALSE(a->FindDocumentDef(u"Fonds", doc));
    ASSERT_TRUE(a->FindDocumentDef(u"bestand", doc));
    EXPECT_EQ(t.doc.Get(), doc.Get());
    EXPECT_EQ(1, a->GetDocumentDefCount());
    EXPECT_EQ(t.root.Get(), t.doc->GetRootBlockDef().Get());

    // A block that goes to another document's tree leaves this one's set.
    const BlockPtr itemRoot = Block(u"Item", u"ITEM");
    const DocPtr item = Document(itemRoot);
    item->SetDefinitionSet(b.Get());
    // The block takes its two children along, so three entries go from one set to the other and
    // only the renamed root remains in the first.
    EXPECT_TRUE(AddChildBlockDef(itemRoot, t.ab));
    EXPECT_EQ((std::vector<std::u16string>{u"Bestand"}),
              Finds(a, {u"Bestand", u"Fonds.A.B", u"Fonds.Renamed"}));
    EXPECT_EQ((std::vector<std::u16string>{u"Item", u"Fonds.A.B", u"Fonds.Renamed", u"Fonds.Series"}),
              Finds(b, {u"Item", u"Fonds.A.B", u"Fonds.Renamed", u"Fonds.Series"}));
    EXPECT_EQ(item.Get(), t.nested->GetDocumentDef().Get());

    // Moving the document moves every entry; null detaches.
    EXPECT_TRUE(AddChildBlockDef(t.root, t.series));
    // Giving a document a new set takes it out of the old one; no detour through null is needed.
    item->SetDefinitionSet(a.Get());
    EXPECT_EQ(0, b->GetDocumentDefCount());
    EXPECT_EQ((std::vector<std::u16string>{}), Finds(b, {u"Item", u"Fonds.A.B"}));
    EXPECT_EQ((std::vector<std::u16string>{u"Item", u"Fonds.A.B", u"Bestand", u"Fonds.Series"}),
              Finds(a, {u"Item", u"Fonds.A.B", u"Bestand", u"Fonds.Series"}));
    EXPECT_EQ(a.Get(), t.nested->GetDefinitionSet().Get());
    // Only the entries of this document go. Fonds.Series is still found, because the other
    // document has a block with that ID as well.
    item->SetDefinitionSet(nullptr);
    EXPECT_EQ(1, a->GetDocumentDefCount());
    EXPECT_EQ((std::vector<std::u16string>{u"Bestand", u"Fonds.Series"}),
              Finds(a, {u"Item", u"Fonds.A.B", u"Bestand", u"Fonds.Series"}));

    // A new root replaces the whole tree in both tables.
    t.doc->SetRootBlockDef(Block(u"Other", u"OTHER"));
    EXPECT_EQ((std::vector<std::u16string>{u"Other"}), Finds(a, {u"Bestand", u"Fonds.Series", u"Other"}));
    EXPECT_EQ((std::vector<std::u16string>{u"Other"}), Finds(t.doc, {u"Bestand", u"Fonds.Series", u"Other"}));
    EXPECT_TRUE(t.root->GetDocumentDef().IsNull());
    EXPECT_TRUE(a->FindDocumentDef(u"OTHER", doc));
    EXPECT_FALSE(a->FindDocumentDef(u"Bestand", doc));
    // Clearing the set must also reset the documents that were in it, or they would go on pointing
    // to a set that no longer lists them.
    a->Clear();
    EXPECT_TRUE(t.doc->GetDefinitionSet().IsNull());
}

// A block takes labels, title tags and fields from its segment, while key tag and level tag are
// its own.
TEST(BlockDef, LabelsTagsAndFields)
{
    const BlockPtr block = Block(u"Fonds", u"FONDS");
    const SegmentPtr segment = block->GetSegment();
    EXPECT_EQ(segment.Get(), block->GetSegment_());
    EXPECT_EQ(nullptr, Block(u"Series")->GetSegment_());
    segment->SetDisplayLabel(0x407, u"Bestand");
    // The segment's labels while the block has none of its own.
    EXPECT_EQ(u"Bestand", Wide(block->GetDisplayLabel(0x407)));
    EXPECT_EQ(1, block->GetDisplayLabelCount());
    // One label of its own is enough to hide the segment's labels, even for a language the block
    // has none for: 0x407 is then empty.
    block->SetDisplayLabel(0x409, u"Fonds");
    block->SetDisplayLabel(0x40C, u"Fonds");
    EXPECT_EQ(u"", Wide(block->GetDisplayLabel(0x407)));
    EXPECT_EQ(2, block->GetDisplayLabelCount());
    // Setting an empty label removes it. Once both are gone, the block falls back on the segment's
    // labels.
    block->SetDisplayLabel(0x409, u"");
    block->SetDisplayLabel(0x40C, u"");
    EXPECT_EQ(u"Bestand", Wide(block->GetDisplayLabel(0x407)));

    // The locale's order of the language, not the code units'.
    struct Case
    {
        const char16_t* mine;
        const char16_t* theirs;
        LCID language;
        int sign;
    };
    const Case cases[] = {{u"apple", u"Zebra", 0x409, -1},
                          {u"\u00C4pfel", u"Birne", 0x407, -1},
                          {u"Birne", u"apple", 0x409, 1},
                          {u"Same", u"Same", 0x409, 0}};
    for (const Case& c : cases) {
        const BlockPtr mine = Block(u"A"), theirs = Block(u"B");
        mine->SetDisplayLabel(c.language, c.mine);
        theirs->SetDisplayLabel(c.language, c.theirs);
        // Only the sign of the result is compared, so its size does not matter.
        const int result = mine->CompareDisplayLabel(theirs, c.language);
        EXPECT_EQ(c.sign, (result > 0) - (result < 0)) << Wide(String(c.mine)).size();
    }

    // Identity ignoring case.
    EXPECT_EQ(0, block->CompareID(u"FONDS"));
    EXPECT_EQ(0, block->CompareID(Block(u"fonds")));
    EXPECT_GT(block->CompareID(Holdwell::CoPtrC<IBlockDef>(Block(u"Bar"))), 0);
    EXPECT_EQ(block->GetIDHashValue(), Block(u"FONDS")->GetIDHashValue());
    // Two segment objects with the same ID count as equal, but the case must match.
    EXPECT_EQ(0, block->CompareSegmentID(Block(u"X", u"FONDS")));
    EXPECT_NE(0, block->CompareSegmentID(u"fonds"));

    // Tags: the key tag's field is a top-level one of the segment.
    EXPECT_NE("", RaisedText([&] { block->GetKeyFieldDef(); })); // no key tag
    EXPECT_EQ(u"", Wide(block->GetKeyTagID()));
    EXPECT_EQ(u"", Wide(block->GetLevelTagID()));
    const FieldDefPtr key = Field(u"KEY"), group = Field(u"G"), nested = Field(u"NESTED");
    group->AddChild(nested);
    segment->AddFieldDef(key);
    segment->AddFieldDef(group);
    block->SetKeyTag(key->GetTag());
    EXPECT_EQ(key.Get(), block->GetKeyFieldDef().Get());
    // A tag that belongs to a field inside a group gives null, not an error; the error is for a
    // block without any key tag.
    block->SetKeyTag(nested->GetTag());
    EXPECT_TRUE(block->GetKeyFieldDef().IsNull());
    block->SetLevelTag(Tag(u"LEVEL"));
    EXPECT_EQ(u"LEVEL", Wide(block->GetLevelTag()->GetID()));
    segment->SetTitleTag1(Tag(u"TITLE"));
    EXPECT_EQ(u"TITLE", Wide(block->GetTitleTag1ID()));

    vosk::ArrayT<FieldDefPtrC> roots;
    block->GetRootFieldDefs(roots);
    // KEY and G are at the top level. The captions below count three, since they include NESTED
    // inside the group.
    EXPECT_EQ(2, roots.Count());
    int tableCount = 0;
    for (auto it = block->GetRootFieldDefsTableIterator(); !it.AtEnd(); it.Next())
        ++tableCount;
    EXPECT_EQ(2, tableCount);
    vosk::ArrayT<String> captions;
    vosk::ArrayInserterT<String> inserter(&captions);
    block->GetFieldDefCaptions(inserter, 0x409);
    EXPECT_EQ(3, captions.Count());

    // Without segment: empty answers where they are allowed, the null-pointer error
    // elsewhere.
    const BlockPtr bare = Block(u"Bare");
    // The arrays still hold entries from above, so the zero counts show that a block without a
    // segment empties them too.
    bare->GetRootFieldDefs(roots);
    EXPECT_EQ(0, roots.Count());
    bare->GetFieldDefCaptions(inserter, 0x409);
    EXPECT_EQ(0, captions.Count());
    EXPECT_TRUE(bare->GetTitleTag2().IsNull());
    EXPECT_EQ(u"", Wide(bare->GetTitleTag3ID()));
    Holdwell::AutoPtrC<ColumnDefGroup> group2;
    EXPECT_FALSE(bare->FindColumnDefGroup(u"Default", group2));
    // Each call runs on its own, so an error raised by one cannot hide that another fails to
    // raise.
    for (const auto& call : std::initializer_list<std::function<void()>>{
             [&] { bare->GetSegmentID(); }, [&] { bare->GetDisplayLabel(0x409); },
             [&] { bare->GetRootFieldDefsTableIterator(); }, [&] { bare->CompareSegmentID(u"S"); }})
        EXPECT_NE("", RaisedText(call));
}

// Function names and paths are built from the root's ID. Language and group names respect case:
// vbscript gives a Sub where VBScript gives a Function, and everyone is a group with its own
// folder while Everyone leads to the common one.
TEST(DocumentDef, Scripts)
{
    const DefinitionSetPtr set = CreateDefinitionSet(true);
    const DocPtr doc = Document(Block(u"Fonds", u"FONDS"));
    const auto script = doc->GetScriptableObject();
    EXPECT_EQ(u"Fonds_OnSave", Wide(script->GetFunctionName(u"OnSave")));
    EXPECT_EQ(u"Function Fonds_OnAllowSave()\r\n  Fonds_OnAllowSave = True\r\nEnd Function",
              Wide(script->GenerateEmptyFunction(u"OnAllowSave", u"VBScript")));
    EXPECT_EQ(u"Sub Fonds_OnSave()\r\nEnd Sub", Wide(script->GenerateEmptyFunction(u"OnSave", u"VBScript")));
    EXPECT_EQ(u"Sub Fonds_OnAllowSave()\r\nEnd Sub",
              Wide(script->GenerateEmptyFunction(u"OnAllowSave", u"vbscript")));
    EXPECT_EQ(u"/Scripts/Documents/", Wide(script->GetScriptRootPath(u"")));
    EXPECT_EQ(u"/Scripts/Documents/", Wide(script->GetScriptRootPath(u"Everyone")));
    EXPECT_EQ(u"/Scripts/Groups/everyone/Documents/", Wide(script->GetScriptRootPath(u"everyone")));
    EXPECT_EQ(u"/Scripts/Groups/G/Documents/Fonds", Wide(script->GetScriptPath(u"G")));

    // The script object was taken before the document had a set. It asks for the storage at each
    // call, so the storage appears as soon as the document joins a set that has one.
    EXPECT_TRUE(script->GetScriptStorage().IsNull());
    const Actwell::ScriptStoragePtr storage(new Holdwell::AutoObjectBase<NoStorage>());
    set->SetScriptStorage(storage);
    doc->SetDefinitionSet(set.Get());
    EXPECT_EQ(storage.Get(), script->GetScriptStorage().Get());

    script->SetScriptEvents();
    script->SetScriptEvents(); // empties the names before it registers them again
    vosk::ArrayT<String> names;
    script->GetScriptCollection(u"", Actwell::ScriptStorageType{})->GetEventNames(names);
    std::vector<std::u16string> listed;
    for (int i = 0; i < names.Count(); ++i)
        listed.push_back(Wide(names[i]));
    // Public is registered along with the events. The names are compared unsorted, so their order
    // counts too.
    EXPECT_EQ((std::vector<std::u16string>{u"OnAllowSave", u"OnChange", u"OnDelete", u"OnOpen", u"OnSave",
                                           u"Public"}),
              listed);
    doc->SetDefinitionSet(nullptr);
}

// Names that reach SQL and the parts of keys are checked when they are set, and a
// refusal changes nothing.
TEST(DocumentDef, RefusesWhatCouldNotBeUsedSafely)
{
    const DocPtr doc = Document(Block(u"Fonds", u"FONDS"));
    EXPECT_EQ("SQL name 'DOCS; DROP TABLE X' of 'Fonds' is not allowed: it could change the statement it is "
              "used in.",
              RaisedText([&] { doc->SetSqlDest(u"DOCS; DROP TABLE X"); }));
    EXPECT_EQ(u"DOCS", Wide(doc->GetSqlDest()));
    // This document has no root and so no ID to put into the message; the check asks only that the
    // name is refused.
    EXPECT_NE("", RaisedText([&] { CreateDocumentDef(true)->SetSqlDest(u"A--B"); }));

    // NINECHARS has nine letters, one more than allowed.
    const std::string longType =
        "Document definition 'NINECHARS': its ID is the type of its document keys and "
        "may have at most 8 characters.";
    const std::string longSegment =
        "Segment 'NINECHARS' of the root block of document definition 'Fonds': its "
        "ID is the type of the root block's keys and may have at most 8 characters.";
    const BlockPtr root = doc->GetRootBlockDef();
    // The limits hold on both ways in: for a block that is about to become the root, and for a
    // change to the block that already is the root.
    EXPECT_EQ(longType, RaisedText([&] { doc->SetRootBlockDef(Block(u"NINECHARS", u"S")); }));
    EXPECT_EQ(longSegment, RaisedText([&] { doc->SetRootBlockDef(Block(u"Fonds", u"NINECHARS")); }));
    EXPECT_EQ(longType, RaisedText([&] { root->SetID(u"NINECHARS"); }));
    EXPECT_EQ(longSegment, RaisedText([&] { root->SetSegment(Segment(u"NINECHARS")); }));
    // After four refusals the root object, its ID, its segment and the document's table must all
    // be as before, so the checks have to come before the first change.
    EXPECT_EQ(root.Get(), doc->GetRootBlockDef().Get());
    EXPECT_EQ(u"Fonds", Wide(root->GetID()));
    EXPECT_EQ(u"FONDS", Wide(root->GetSegmentID()));
    EXPECT_TRUE(doc->ContainsBlockDef(u"Fonds"));

    // Below the root IDs are longer by nature; spaces at both ends do not count.
    const BlockPtr series = Block(u"Fonds.Series", u"SERIESSEGMENT");
    EXPECT_TRUE(AddChildBlockDef(root, series));
    series->SetID(u"Fonds.LongerName");
    // Ten characters with the spaces, eight without them, so the ID passes. It is stored as given,
    // spaces included.
    doc->SetRootBlockDef(Block(u" ABCDEFGH ", u"ABCDEFGH"));
    EXPECT_EQ(u" ABCDEFGH ", Wide(doc->GetID()));
}

// The links upwards, from document to set and from block to document, own nothing and must turn
// null when their target goes. The links from parent to child keep the blocks alive.
TEST(DocumentDef, OutlivingTheSetOrTheDocument)
{
    const BlockPtr root = Block(u"Fonds", u"FONDS"), child = Block(u"Fonds.Series", u"S");
    DocPtr doc = Document(root);
    AddChildBlockDef(root, child);
    {
        const DefinitionSetPtr set = CreateDefinitionSet(true);
        doc->SetDefinitionSet(set.Get());
    }
    EXPECT_TRUE(doc->GetDefinitionSet().IsNull());
    EXPECT_TRUE(doc->GetScriptableObject()->GetScriptStorage().IsNull());
    // Lets go of the document while both blocks are still held here, so the tree goes on without
    // one: the child stays below the root, and the root stays at level 0.
    doc = DocPtr();
    EXPECT_TRUE(child->GetDocumentDef().IsNull());
    EXPECT_EQ(child.Get(), root->GetChildBlockDefs().c_At().Get());
    EXPECT_EQ(0, root->GetLevel());
}

} // namespace
