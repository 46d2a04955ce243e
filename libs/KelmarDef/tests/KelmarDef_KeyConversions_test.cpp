#include "KelmarDef_SnapshotIterator.h"

#include <KelmarDef_DefinitionObjects.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_Keys.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_SqlDest.h>
#include <KelmarDef_Tag.h>

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <gtest/gtest.h>

using namespace KelmarDef;
using KelmarTest::AssertedCondition;
using KelmarTest::RaisedText;
using KelmarTest::Wide;

namespace {

using String = Textura::StringT<char16_t>;

// A set holding the document definition Fonds, whose root block definition Fonds
// holds the segment FONDSSEG.
struct Fixture
{
    DefinitionSetPtr set = CreateDefinitionSet(true);
    Holdwell::CoPtr<IDocumentDef> doc = CreateDocumentDef(true);
    Holdwell::CoPtr<IBlockDef> block = CreateBlockDef(true);

    Fixture()
    {
        SegmentPtr segment = CreateSegment(true);
        segment->SetID(String(u"FONDSSEG"));
        block->SetID(String(u"Fonds"));
        block->SetSegment(segment);
        doc->SetRootBlockDef(block);
        doc->SetDefinitionSet(set.Get());
    }
    ~Fixture() { doc->SetDefinitionSet(nullptr); }
};

TEST(KeyConversions, ExchangeOnlyTheType)
{
    Fixture f;
    // The document type is found ignoring case; number and suffix stay.
    const DocKey key(u"FONDS", u"00000042X1");
    const BlockKey root = DocKeyToRootBlockKey(key, f.set);
    EXPECT_EQ(u"FONDSSEG00000042X1", Wide(root.GetText()));
    EXPECT_EQ(u"Fonds   00000042X1", Wide(RootBlockKeyToDocKey(root, f.doc).GetText()));
    const DocKey exact(u"Fonds", u"7");
    EXPECT_TRUE(exact == RootBlockKeyToDocKey(DocKeyToRootBlockKey(exact, f.set), f.doc));
}

TEST(KeyConversions, MissingDefinitionsFail)
{
    Fixture f;
    EXPECT_EQ("!pDocDef.IsEmpty()",
              AssertedCondition(RaisedText([&] { DocKeyToRootBlockKey(DocKey(u"Item", u"1"), f.set); })));
    EXPECT_EQ("!pDocDef.IsEmpty()", AssertedCondition(RaisedText([&] {
                  RootBlockKeyToDocKey(BlockKey(u"FONDSSEG", u"1"), Holdwell::CoPtrC<IDocumentDef>());
              })));
    // A root block definition without segment fails as a null pointer.
    f.block->SetSegment(Holdwell::CoPtr<ISegment>());
    EXPECT_NE("", RaisedText([&] { DocKeyToRootBlockKey(DocKey(u"Fonds", u"1"), f.set); }));
}

TEST(DocumentDefs, AnswerThroughTheirRootAndFileInTheSet)
{
    Fixture f;
    EXPECT_EQ(0, f.doc->CompareID(u"FONDS"));
    EXPECT_TRUE(f.doc->ContainsBlockDef(u"fonds"));
    EXPECT_EQ(u"Fonds", Wide(f.doc->GetID()));
    EXPECT_TRUE(f.doc->ContainsSegment(u"FONDSSEG"));
    Holdwell::CoPtrC<ISegment> segment = f.block->GetSegment();
    EXPECT_FALSE(f.doc->FindSegment(u"fondsseg", segment)); // respects case
    EXPECT_TRUE(segment.IsNull());

    // Labels: the segment's while the block has none of its own.
    Holdwell::CoPtr<ISegment>(f.block->GetSegment())->SetDisplayLabel(0x407, String(u"Bestand"));
    EXPECT_EQ(u"Bestand", Wide(f.doc->GetDisplayLabel(0x407)));
    f.block->SetDisplayLabel(0x409, String(u"Fonds label"));
    EXPECT_EQ(u"", Wide(f.doc->GetDisplayLabel(0x407)));
    EXPECT_EQ(u"Fonds label", Wide(f.doc->GetDisplayLabel(0x409)));
    f.block->SetDisplayLabel(0x409, String());
    EXPECT_EQ(u"Bestand", Wide(f.doc->GetDisplayLabel(0x407)));

    // Attaching files the definition and its root; moving leaves the first set.
    Holdwell::CoPtr<IDocumentDef> found;
    Holdwell::CoPtr<IBlockDef> foundBlock;
    EXPECT_TRUE(f.set->FindDocumentDef(u"fonds", found));
    EXPECT_TRUE(f.set->FindBlockDef(u"FONDS", foundBlock));
    DefinitionSetPtr other = CreateDefinitionSet(true);
    f.doc->SetDefinitionSet(other.Get());
    EXPECT_FALSE(f.set->FindDocumentDef(u"fonds", found));
    EXPECT_FALSE(f.set->FindBlockDef(u"Fonds", foundBlock));
    EXPECT_TRUE(other->FindDocumentDef(u"Fonds", found));
    EXPECT_TRUE(other->FindBlockDef(u"Fonds", foundBlock));
    f.doc->SetDefinitionSet(nullptr);
    EXPECT_EQ(0, other->GetDocumentDefCount());
    EXPECT_FALSE(other->FindBlockDef(u"Fonds", foundBlock));

    // An SQL table by name, for the set's look-up.
    f.doc->SetSqlDest(String(u"DOCS"));
    f.doc->SetDefinitionSet(f.set.Get());
    EXPECT_TRUE(f.set->HasDocumentDefWithSqlDest(u"DOCS"));

    // Clearing the set detaches the definition.
    f.set->Clear();
    EXPECT_TRUE(f.doc->GetDefinitionSet().IsNull());
    EXPECT_FALSE(f.set->FindBlockDef(u"Fonds", foundBlock));
}

TEST(DocumentDefs, SQLColumnList)
{
    Fixture f;
    f.doc->SetSqlDest(String(u"DOCS"));
    Holdwell::CoPtr<ISegment> segment = f.block->GetSegment();
    // TITLE and DATE in DOCS; OTHER only elsewhere; MULTI first elsewhere, then twice in DOCS.
    const std::pair<const char16_t*, std::vector<const char16_t*>> fields[] = {
        {u"TITLE", {u"DOCS.TITLE"}},
        {u"DATE", {u"DOCS.DATE"}},
        {u"OTHER", {u"ELSE.OTHER"}},
        {u"MULTI", {u"ELSE.M0", u"DOCS.M1", u"DOCS.M2"}},
    };
    for (const auto& [id, dests] : fields) {
        const FieldDefPtr field = FieldDef::Create(true);
        const TagPtr tag = CreateTag(true);
        tag->SetID(id);
        field->SetTag(tag);
        segment->AddFieldDef(field);
        for (const char16_t* dest : dests)
            field->AddSqlDest(String(dest), String(u""), String(u""), String(u""), String(u""), String(u""),
                              String(u""), String(u""), true, true, false);
    }
    auto list = [&](std::vector<String> ids, const char16_t* table) {
        return Wide(f.doc->GetSQLColumnList(Private::Snapshot(std::move(ids)), String(table)));
    };
    EXPECT_EQ(u"DOCS.TITLE, DOCS.DATE", list({String(u"TITLE"), String(u"DATE")}, u""));
    EXPECT_EQ(u"DOCS.TITLE, DOCS.DATE", list({String(u"TITLE"), String(u"OTHER"), String(u"DATE")}, u"DOCS"));
    EXPECT_EQ(u"DOCS.M1", list({String(u"MULTI")}, u""));
    EXPECT_EQ(u"ELSE.OTHER, ELSE.M0", list({String(u"TITLE"), String(u"OTHER"), String(u"MULTI")}, u"ELSE"));
    EXPECT_EQ(u"", list({}, u""));
    EXPECT_EQ("Could not find field definition with type 'X'.", RaisedText([&] {
                  list({String(u"TITLE"), String(u"X")}, u"");
              }));
}

TEST(DocumentDefs, SettingTheRootGivesItsTableADocumentKeyColumn)
{
    struct Case
    {
        const char16_t* existing; // null: no entry for the table yet
        const char16_t* expected;
    };
    const Case cases[] = {{nullptr, u"DOCKEY"}, {u"", u"DOCKEY"}, {u"DOCNO", u"DOCNO"}};
    for (const Case& c : cases) {
        Holdwell::CoPtr<IBlockDef> block = CreateBlockDef(true);
        block->SetID(String(u"Fonds"));
        SegmentPtr segment = CreateSegment(true);
        segment->SetID(String(u"FONDSSEG"));
        block->SetSegment(segment);
        if (c.existing) {
            const FieldDefPtr field = FieldDef::Create(true);
            const TagPtr tag = CreateTag(true);
            tag->SetID(u"F");
            field->SetTag(tag);
            segment->AddFieldDef(field);
            field->AddSqlDest(String(u"DOCS.F"), String(u""), String(c.existing), String(u""), String(u""),
                              String(u""), String(u""), String(u""), true, true, false);
        }
        Holdwell::CoPtr<IDocumentDef> doc = CreateDocumentDef(true);
        doc->SetSqlDest(String(u"DOCS"));
        doc->SetRootBlockDef(block);
        Holdwell::AutoPtr<SqlDestTable> table;
        ASSERT_TRUE(segment->FindSqlDestTable(u"DOCS", table));
        EXPECT_EQ(c.expected, Wide(table->GetDocKeyColumn()));
    }
}

} // namespace
