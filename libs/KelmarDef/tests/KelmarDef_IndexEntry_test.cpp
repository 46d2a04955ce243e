/*
 * Checks how an IndexEntry joins an IndexSection to a FieldDef, and how a Segment files such
 * entries by section ID. An entry is listed by both partners, and these lists keep it alive, while
 * the entry's own links back go null when a partner is destroyed. The tests rebind, drop and
 * destroy partners in varying order and then look at the lists, the segment's table and the
 * written XML. IDs compare with case in entries and fields but without it in the segment's table,
 * a difference several tests turn on.
 */
#include "KelmarDef_TestSupport.h"

#include <KelmarDef_FieldDef.h>
#include <KelmarDef_IndexEntry.h>
#include <KelmarDef_IndexSection.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_Tag.h>

#include <kelmar/testing/PinnedLocale.h>

#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace KelmarDef;
using String = Textura::StringT<char16_t>;

IndexSectionPtr Section(const char16_t* id)
{
    const IndexSectionPtr section = IndexSection::Create(false);
    section->SetID(String(id));
    return section;
}

// Walks one entry through its bindings: created on a and f, moved to b, moved to g, then released
// from both. After each step the counts on the old and new partner must agree with what the entry
// itself reports.
TEST(IndexEntry, BindsToSectionsAndFields)
{
    const IndexSectionPtr a = Section(u"A");
    const IndexSectionPtr b = Section(u"B");
    const FieldDefPtr f = FieldDef::Create(false);
    const FieldDefPtr g = FieldDef::Create(false);
    // Create puts the entry into the lists of both partners by itself; no separate Add is needed.
    IndexEntryPtr entry = IndexEntry::Create(false, a, f);
    EXPECT_EQ(a.Get(), entry->GetIndexSection().Get());
    EXPECT_EQ(f.Get(), entry->GetFieldDef().Get());
    EXPECT_EQ(1, a->GetIndexEntryCount());
    EXPECT_EQ(1, f->GetIndexEntryCount());

    // Binding to its own section again adds no second reference.
    entry->SetIndexSection(a.Get());
    a->Add(entry);
    EXPECT_EQ(1, a->GetIndexEntryCount());

    // Setting a new section also takes the entry out of the old one's list. If it stayed there, a
    // would hold an entry that names b.
    entry->SetIndexSection(b.Get());
    EXPECT_EQ(0, a->GetIndexEntryCount());
    ASSERT_EQ(1, b->GetIndexEntryCount());
    EXPECT_EQ(entry.Get(), b->GetIndexEntries()[0].Get());
    // Removing from a section it is not bound to changes nothing.
    a->Remove(entry);
    EXPECT_EQ(b.Get(), entry->GetIndexSection().Get());

    entry->SetFieldDef(g.Get());
    EXPECT_EQ(0, f->GetIndexEntryCount());
    EXPECT_EQ(1, g->GetIndexEntryCount());

    // Unbinding from both: the holders' references go, and with them the entry.
    IndexEntry* const raw = entry.Get();
    entry = IndexEntryPtr();
    raw->SetFieldDef(nullptr);
    EXPECT_EQ(0, g->GetIndexEntryCount());
    b->Remove(b->GetIndexEntries()[0]);
    EXPECT_EQ(0, b->GetIndexEntryCount());
}

// A copy takes the settings of the original but gets its ID and type from the arguments. It lists
// the same entry objects, and those stay bound to the original, so an entry found through the copy
// answers with section A, not B.
TEST(IndexEntry, ACopiedSectionSharesItsEntries)
{
    const IndexSectionPtr original = Section(u"A");
    original->SetFavorite(true);
    original->SetMaxTermLength(7);
    original->SetDisplayLabel(0x407, String(u"Anna"));
    const FieldDefPtr f = FieldDef::Create(false);
    const IndexEntryPtr entry = IndexEntry::Create(false, original, f);
    const IndexSectionPtr copy = original->CreateCopy(String(u"B"), ttInteger);
    EXPECT_EQ(u"B", KelmarTest::Wide(copy->GetID()));
    EXPECT_EQ(ttInteger, copy->GetType());
    EXPECT_TRUE(copy->IsFavorite());
    EXPECT_EQ(7, copy->GetMaxTermLength());
    EXPECT_EQ(u"Anna", KelmarTest::Wide(copy->GetDisplayLabel(0x407)));
    EXPECT_EQ(u"A", KelmarTest::Wide(original->GetID()));
    ASSERT_EQ(1, copy->GetIndexEntryCount());
    EXPECT_EQ(entry.Get(), copy->GetIndexEntries()[0].Get());
    EXPECT_EQ(original.Get(), entry->GetIndexSection().Get());
}

// Each call leaves out one partner, and the assertion names the one that is missing.
TEST(IndexEntry, CreateNeedsBothPartners)
{
    EXPECT_EQ("!pIndexSection.IsEmpty()", KelmarTest::AssertedCondition(KelmarTest::RaisedText([] {
                  IndexEntry::Create(false, IndexSectionPtr(), FieldDef::Create(false));
              })));
    EXPECT_EQ("!pFieldDef.IsEmpty()", KelmarTest::AssertedCondition(KelmarTest::RaisedText(
                                          [] { IndexEntry::Create(false, Section(u"A"), FieldDefPtr()); })));
}

// An entry has no ID of its own and answers with that of its section, hash value included.
// Comparison gives -1, 0 or 1.
TEST(IndexEntry, IDIsTheSectionsID)
{
    const FieldDefPtr f = FieldDef::Create(false);
    const IndexSectionPtr lower = Section(u"persons");
    const IndexSectionPtr upper = Section(u"Persons");
    const IndexEntryPtr a = IndexEntry::Create(false, lower, f);
    const IndexEntryPtr b = IndexEntry::Create(false, upper, f);
    EXPECT_EQ(u"persons", KelmarTest::Wide(a->GetID()));
    EXPECT_EQ(String(u"persons").GetHashValue(), a->GetIDHashValue());
    // Ordinal: case counts, and lower case comes after upper case.
    EXPECT_EQ(1, a->CompareID(IndexEntryPtrC(b)));
    EXPECT_EQ(-1, b->CompareIndexSectionID(IndexEntryPtrC(a)));
    EXPECT_EQ(0, a->CompareID(Textura::LightStringT<char16_t>(u"persons")));
    EXPECT_EQ(-1, a->CompareID(Textura::LightStringT<char16_t>(u"personsX")));

    // A section that goes leaves its entries without a section, not with a dangling one.
    IndexSectionPtr passing = Section(u"Passing");
    const IndexEntryPtr orphan = IndexEntry::Create(false, passing, f);
    passing = IndexSectionPtr();
    EXPECT_TRUE(orphan->GetIndexSection().IsNull());

    // Without a section the ID is unknown.
    const IndexEntryPtr loose(new Holdwell::AutoObjectBase<IndexEntry>(false));
    EXPECT_TRUE(loose->GetIndexSection().IsNull());
    EXPECT_TRUE(loose->GetFieldDef().IsNull());
    // RaisedText answers with this fixed text when the call raises nothing, so being unequal to it
    // means that GetID did raise. The message itself is left open.
    EXPECT_NE("<nothing raised>", KelmarTest::RaisedText([&] { loose->GetID(); }));
}

// The ampersand and the quotes in the ID must be escaped, or the attribute would end early. The
// two flags are written when true and left out when false.
TEST(IndexEntry, WritesItsElement)
{
    const FieldDefPtr f = FieldDef::Create(false);
    const IndexSectionPtr section = Section(u"P & \"Q\"");
    const IndexEntryPtr entry = IndexEntry::Create(false, section, f);
    EXPECT_EQ("<kx:IndexEntry Section=\"P &amp; &quot;Q&quot;\"/>", KelmarDefTest::Written(*entry));
    entry->SetCheckOnSave(true);
    EXPECT_EQ("<kx:IndexEntry Section=\"P &amp; &quot;Q&quot;\" CheckOnSave=\"true\"/>",
              KelmarDefTest::Written(*entry));
    entry->SetCheckOnSave(false);
    entry->SetVerificationOnly(true);
    EXPECT_EQ("<kx:IndexEntry Section=\"P &amp; &quot;Q&quot;\" VerificationOnly=\"true\"/>",
              KelmarDefTest::Written(*entry));
}

// A field is written under the ID of its tag, as in Tag="F", so the fields used with a segment
// each get a tag of their own.
FieldDefPtr Field(const char16_t* tagID)
{
    const FieldDefPtr field = FieldDef::Create(false);
    const TagPtr tag = CreateTag(false);
    tag->SetID(String(tagID));
    field->SetTag(tag);
    return field;
}

// The entry the segment's table holds for the ID (null: none).
const IndexEntry* Filed(const SegmentPtr& segment, const char16_t* id)
{
    Holdwell::AutoPtrC<IndexEntry> found;
    const bool result = segment->FindIndexEntry(Textura::LightStringT<char16_t>(id), found);
    // The return value and the pointer must agree in both directions: found means not null, not
    // found means null. Every lookup through this helper checks that too.
    EXPECT_EQ(result, !found.IsNull());
    return found.Get();
}

// The segment's table is keyed by section ID without regard to case and holds one entry per key.
// The steps move entries, fields and sections about and check after each one who holds the key.
TEST(IndexEntry, TheSegmentFilesEntriesBySectionIgnoringCase)
{
    const SegmentPtr segment = CreateSegment(false);
    const FieldDefPtr f = Field(u"F"), g = Field(u"G"), child = Field(u"C");
    // C becomes a child of G before G enters the segment. Entries on C must be filed as well, so
    // the table covers nested fields and not just those added directly.
    g->AddChild(child);
    segment->AddFieldDef(f);
    segment->AddFieldDef(g);
    const IndexSectionPtr upper = Section(u"Persons"), lower = Section(u"persons"),
                          places = Section(u"Places");

    const IndexEntryPtr first = IndexEntry::Create(false, upper, f);
    EXPECT_EQ(first.Get(), Filed(segment, u"PERSONS"));
    // Another case of the same ID shares the key; the first entry keeps it.
    const IndexEntryPtr second = IndexEntry::Create(false, lower, child);
    EXPECT_NE(0, first->CompareID(IndexEntryPtrC(second)));
    EXPECT_EQ(first.Get(), Filed(segment, u"persons"));

    // Leaving its field, an entry takes out only itself; the other one takes the key.
    first->SetFieldDef(nullptr);
    EXPECT_EQ(second.Get(), Filed(segment, u"Persons"));
    // Moves second from the child field to f within the same segment. It leaves the one list,
    // enters the other, and can still be found under the key.
    second->SetFieldDef(f.Get());
    EXPECT_EQ(second.Get(), Filed(segment, u"Persons"));
    EXPECT_EQ(0, child->GetIndexEntryCount());
    EXPECT_EQ(1, f->GetIndexEntryCount());
    // The field's own test counts case, unlike the segment's table: it knows persons but not
    // Persons, while the segment finds the entry under either.
    EXPECT_TRUE(f->ContainsIndexEntry(Textura::LightStringT<char16_t>(u"persons")));
    EXPECT_FALSE(f->ContainsIndexEntry(Textura::LightStringT<char16_t>(u"Persons")));

    // Moved to another section while bound, the entry leaves the old ID's key and
    // takes the new one's.
    second->SetIndexSection(places.Get());
    EXPECT_EQ(nullptr, Filed(segment, u"persons"));
    EXPECT_EQ(second.Get(), Filed(segment, u"places"));

    // A field that leaves the segment takes its entries along, one that enters brings them.
    const IndexEntryPtr third = IndexEntry::Create(false, upper, child);
    segment->RemoveFieldDef(g);
    EXPECT_EQ(nullptr, Filed(segment, u"Persons"));
    EXPECT_EQ(1, child->GetIndexEntryCount());
    segment->AddFieldDef(g);
    EXPECT_EQ(third.Get(), Filed(segment, u"Persons"));

    // A section that goes takes its entries' keys with it.
    const FieldDefPtr h = Field(u"H");
    segment->AddFieldDef(h);
    IndexSectionPtr passing = Section(u"Passing");
    const IndexEntryPtr orphan = IndexEntry::Create(false, passing, h);
    EXPECT_EQ(orphan.Get(), Filed(segment, u"Passing"));
    passing = IndexSectionPtr();
    EXPECT_EQ(nullptr, Filed(segment, u"Passing"));
    // The field goes on listing the orphaned entry; it is the key in the table that has gone.
    EXPECT_EQ(1, h->GetIndexEntryCount());
}

TEST(IndexEntry, FieldsWriteTheirEntriesBySectionID)
{
    const KelmarTest::PinnedLocale locale(0x409);
    const SegmentPtr segment = CreateSegment(false);
    const FieldDefPtr field = Field(u"F");
    segment->AddFieldDef(field);
    // Keeps the sections alive. The entries made below are held by nothing in this test itself,
    // just by their section and field.
    std::vector<IndexSectionPtr> sections;
    for (const char16_t* id : {u"b", u"C", u"a"}) {
        sections.push_back(Section(id));
        IndexEntry::Create(false, sections.back(), field);
    }
    // sections[0] is b, the first one created, which is why b carries CheckOnSave in the text
    // below.
    sections[0]->GetIndexEntries()[0]->SetCheckOnSave(true);
    field->AddChild(Field(u"X"));
    // Created as b, C, a and written as a, b, C. Ordinal order would put C first, since upper case
    // comes before lower case there. Entries come before child fields, whatever the order of
    // adding.
    EXPECT_EQ("<kx:FieldDef Tag=\"F\">\r\n"
              "  <kx:IndexEntry Section=\"a\"/>\r\n"
              "  <kx:IndexEntry Section=\"b\" CheckOnSave=\"true\"/>\r\n"
              "  <kx:IndexEntry Section=\"C\"/>\r\n"
              "  <kx:FieldDef Tag=\"X\"/>\r\n"
              "</kx:FieldDef>",
              KelmarDefTest::Written(*field));

    // An entry whose section has gone names nothing: the field still writes, without it.
    sections.erase(sections.begin());
    EXPECT_EQ("<kx:FieldDef Tag=\"F\">\r\n"
              "  <kx:IndexEntry Section=\"a\"/>\r\n"
              "  <kx:IndexEntry Section=\"C\"/>\r\n"
              "  <kx:FieldDef Tag=\"X\"/>\r\n"
              "</kx:FieldDef>",
              KelmarDefTest::Written(*field));
}

// The opposite case to a section that goes: here the field is destroyed first. The entry loses its
// link to the field but keeps the one to its section.
TEST(IndexEntry, AFieldThatGoesLeavesNoBackPointer)
{
    const IndexSectionPtr section = Section(u"A");
    FieldDefPtr field = FieldDef::Create(false);
    const IndexEntryPtr entry = IndexEntry::Create(false, section, field);
    field = FieldDefPtr();
    EXPECT_TRUE(entry->GetFieldDef().IsNull());
    EXPECT_EQ(section.Get(), entry->GetIndexSection().Get());

    // Nor one that drops its entries first.
    const SegmentPtr segment = CreateSegment(false);
    field = Field(u"F");
    segment->AddFieldDef(field);
    const IndexEntryPtr dropped = IndexEntry::Create(false, section, field);
    // Drops the entries from the field's list while the field is still in the segment, so the
    // segment's key for A must go as well. The entry must also forget the field, as the check
    // after the field is gone shows.
    field->RemoveIndexEntries();
    EXPECT_EQ(nullptr, Filed(segment, u"A"));
    // The segment holds the field too, so it has to give it up before clearing the local pointer
    // can destroy it.
    segment->RemoveFieldDef(field);
    field = FieldDefPtr();
    EXPECT_TRUE(dropped->GetFieldDef().IsNull());
    // Both entries outlived their fields and are still listed by the section.
    EXPECT_EQ(2, section->GetIndexEntryCount());
}

} // namespace
