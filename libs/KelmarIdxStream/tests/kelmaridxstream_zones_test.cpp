#include "kelmaridxstream_TestSupport.h"

#include <kelmardoc_field.h>
#include <kelmardoc_indexterms_helpers.h>

#include <gmock/gmock.h>

namespace KelmarIdxStreamTest {
namespace {

using KelmarIdxStream::Zone;
using KelmarIdxStream::ZonePtr;
using KelmarIdxStream::ZonePtrC;
using KelmarIdxStream::ZoneSkipListTraits;

ZonePtr MakeZone(const KelmarIdxStream::Index* index, int id, const char16_t* path, const char16_t* label)
{
    auto* zone = new Holdwell::UnknownImplT<Zone>(const_cast<KelmarIdxStream::Index*>(index));
    ZonePtr element(zone);
    zone->SetID(id);
    zone->SetTermPath(String(path));
    zone->SetTagDisplayLabel(String(label));
    return element;
}

std::string Fields(const ZonePtr& zone)
{
    return std::to_string(zone->GetID()) + " '" + Text(zone->GetTermPath()) + "' '" +
           Text(zone->GetTagDisplayLabel()) + "'";
}

// The bytes as struct.pack('<i', id) and each string's count the same way followed by
// str.encode('utf-16-le') write them.
TEST(ZoneElementBytes, MatchTheStructPackTableAndReadBack)
{
    IndexFixture f;
    ZoneSkipListTraits& traits = f.index->ZoneTraits();
    const struct
    {
        ZonePtr zone;
        std::string bytes;
    } cases[] = {
        {MakeZone(f.index.Get(), 0, u"", u""), "00 00 00 00 00 00 00 00 00 00 00 00"},
        {MakeZone(f.index.Get(), 1, u"TI", u"Titel"),
         "01 00 00 00 02 00 00 00 54 00 49 00 05 00 00 00 54 00 69 00 74 00 65 00 6C 00"},
    };
    for (const auto& c : cases)
        ExpectElementBytes(traits, c.zone, c.bytes, Fields);
    EXPECT_EQ(Bytes(cases[0].bytes).size(), 12u);
    EXPECT_EQ(Bytes(cases[1].bytes).size(), 26u);

    for (const auto& [bytes, form] :
         {std::pair{"01 00", "sint32"}, std::pair{"01 00 00 00 02 00 00 00 54", "StringW"},
          std::pair{"01 00 00 00 00 00 00 00 FF FF FF 7F", "StringW"}})
        ExpectReadError(traits, bytes, form);
}

TEST(ZoneList, TermPathsOrderOrdinallySoCaseMakesTwoZones)
{
    IndexFixture f;
    for (const auto& [id, path] : {std::pair{1, u"ti"}, std::pair{2, u"TI"}, std::pair{3, u"TI.A"},
                                   std::pair{4, u"\u00C4"}, std::pair{5, u"T"}})
        f.index->AddZone(MakeZone(f.index.Get(), id, path, u""));
    std::vector<std::string> order;
    for (auto cursor = f.index->Zones().GetFirst(); !cursor.AtTail(); cursor.MoveNext())
        order.push_back(Text(cursor.GetElement()->GetTermPath()));
    EXPECT_EQ(order, (std::vector<std::string>{"T", "TI", "TI.A", "ti", "\xC4"}));

    ZonePtr found;
    EXPECT_TRUE(f.index->Zones().FindElement(String(u"ti"), found));
    EXPECT_EQ(found->GetID(), 1);
    EXPECT_TRUE(f.index->FindZoneByID(2, found));
    EXPECT_EQ(Text(found->GetTermPath()), "TI");
    EXPECT_FALSE(f.index->FindZoneByID(9, found));
    EXPECT_TRUE(found.IsNull());
}

TEST(ZoneCreation, TakesThePathAndLabelOfTheTermSourceWithNewIDs)
{
    IndexFixture f;
    const KelmarDoc::DocumentPtr document = NewDocument(u"42");
    const KelmarDoc::BlockPtr root = document->GetRootBlock();
    root->SetChildFieldValue(u"TI", u"Urkunden");
    KelmarDoc::FieldPtr field;
    ASSERT_TRUE(root->FindChildField(u"TI", field, false));
    KelmarDoc::IIndexTermSourcePtr source;
    KelmarDoc::IndexTermSource* term = KelmarDoc::IndexTermSource::Create(source);
    term->SetDocument(document);
    term->SetBlock(root);
    term->SetField(field);

    ZoneSkipListTraits& traits = f.index->ZoneTraits();
    const ZonePtr first = traits.CreateElement(source);
    EXPECT_EQ(Fields(first), "1 'TI' 'Titel'");
    EXPECT_EQ(traits.CreateElement(source)->GetID(), 2);
    EXPECT_EQ(traits.CreateElement()->GetID(), 0);
    f.index->AddZone(first);
    f.index->CloseLists();
    f.index->Open(f.folder.Root());
    EXPECT_EQ(f.index->ZoneTraits().CreateElement(source)->GetID(), 3);

    // The language is the index's: in English the tag has no label.
    const TestIndexPtr english = NewTestIndex(Definitions(), 1033);
    EXPECT_EQ(Fields(ZoneSkipListTraits::Create(english.Get())->CreateElement(source)), "1 'TI' ''");

    const ZonePtr copy(new Holdwell::UnknownImplT<Zone>(f.index.Get(), ZonePtrC(first)));
    EXPECT_EQ(Fields(copy), "1 'TI' 'Titel'");
    EXPECT_THAT(RaisedText([] { ZoneSkipListTraits::Create(nullptr); }),
                ::testing::StartsWith(KelmarTest::AssertionHead("pIndex != NULL") +
                                      "source\\kelmaridxstream_zones\r\n"));
}

TEST(ZoneComparisons, IDsBySubtractionPathsByTheUsersLocale)
{
    IndexFixture f;
    const ZonePtr a = MakeZone(f.index.Get(), 5, u"TI", u"");
    const ZonePtr b = MakeZone(f.index.Get(), 2, u"ti", u"");
    EXPECT_EQ(a->CompareID(ZonePtrC(b)), 3);
    EXPECT_EQ(a->CompareID(7), -2);
    EXPECT_EQ(a->CompareTermPath(String(u"TI")), 0);
    EXPECT_NE(a->CompareTermPath(ZonePtrC(b)), 0); // case-sensitive
    EXPECT_LT(a->CompareTermPath(String(u"U")), 0);
}

TEST(ZoneDebugText, NamesTheIDAndPath)
{
    IndexFixture f;
    const ZonePtr zone = MakeZone(f.index.Get(), 1, u"TI", u"Titel");
    EXPECT_EQ(Written([&](auto s) { f.index->ZoneTraits().DebugWriteElementContent(s, zone); }),
              "Zone(ID=1, TermPath=\"TI\")");
    EXPECT_EQ(KelmarIdxStream::DebugText(zone), "Zone(ID=1, TermPath=\"TI\")");
    EXPECT_EQ(Written([&](auto s) { f.index->ZoneTraits().DebugWriteElementContent(s, ZonePtr()); }), "NULL");
}

} // namespace
} // namespace KelmarIdxStreamTest
