#include "KelmarDef_TestSupport.h"

#include <KelmarDef_FieldDef.h>
#include <KelmarDef_IndexEntry.h>
#include <KelmarDef_IndexSection.h>

#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace KelmarDef;
using String = Textura::StringT<char16_t>;

IndexSectionPtr Section(const char16_t* id)
{
    const IndexSectionPtr section = IndexSection::Create(false);
    section->SetID(String(id));
    return section;
}

TEST(IndexEntry, BindsToSectionsAndFields)
{
    const IndexSectionPtr a = Section(u"A");
    const IndexSectionPtr b = Section(u"B");
    const FieldDefPtr f = FieldDef::Create(false);
    const FieldDefPtr g = FieldDef::Create(false);
    IndexEntryPtr entry = IndexEntry::Create(false, a, f);
    EXPECT_EQ(a.Get(), entry->GetIndexSection().Get());
    EXPECT_EQ(f.Get(), entry->GetFieldDef().Get());
    EXPECT_EQ(1, a->GetIndexEntryCount());
    EXPECT_EQ(1, f->GetIndexEntryCount());

    // Binding to its own section again adds no second reference.
    entry->SetIndexSection(a.Get());
    a->Add(entry);
    EXPECT_EQ(1, a->GetIndexEntryCount());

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

TEST(IndexEntry, CreateNeedsBothPartners)
{
    EXPECT_EQ("!pIndexSection.IsEmpty()", KelmarTest::AssertedCondition(KelmarTest::RaisedText([] {
                  IndexEntry::Create(false, IndexSectionPtr(), FieldDef::Create(false));
              })));
    EXPECT_EQ("!pFieldDef.IsEmpty()", KelmarTest::AssertedCondition(KelmarTest::RaisedText(
                                          [] { IndexEntry::Create(false, Section(u"A"), FieldDefPtr()); })));
}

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
    EXPECT_NE("<nothing raised>", KelmarTest::RaisedText([&] { loose->GetID(); }));
}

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

} // namespace
