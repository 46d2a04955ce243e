#include "kelmaridxstream_TestSupport.h"

#include <KelmarIdxStream_Sections.h>

#include <gmock/gmock.h>

namespace KelmarIdxStreamTest {
namespace {

using KelmarIdx::SectionSpec;
using KelmarIdxStream::SectionSkipListTraits;

const SectionSpec kTitelSpec(String(u"Titel"), String(u"TI"));

struct SectionFixture
{
    TestIndexPtr index = NewTestIndex(Definitions());
    KelmarIdxStream::SectionSkipListTraitsPtr traits = SectionSkipListTraits::Create(index.Get());

    // The section as the list reads it back from its element: label, ID, count.
    Holdwell::CoPtr<KelmarIdx::ISection> Read(const std::string& bytes)
    {
        SectionSkipListTraits::Element element;
        traits->ReadElement(Content(bytes), element);
        return element;
    }
    // The element bytes of a section.
    static std::string Element(const char16_t* label, const char16_t* id, int count)
    {
        std::string bytes;
        for (const char16_t* text : {label, id}) {
            const std::u16string s(text);
            const std::int32_t n = static_cast<std::int32_t>(s.size());
            bytes.append(reinterpret_cast<const char*>(&n), 4);
            bytes.append(reinterpret_cast<const char*>(s.data()), 2 * s.size());
        }
        bytes.append(reinterpret_cast<const char*>(&count), 4);
        return bytes;
    }
};

std::string Fields(const Holdwell::CoPtr<KelmarIdx::ISection>& s)
{
    return Text(s->GetSectionSpec().GetDisplayLabel()) + "|" + Text(s->GetID()) + "|" +
           std::to_string(s->GetDescriptorCount());
}

TEST(SectionElementBytes, AreLabelIDAndCountAndReadBack)
{
    SectionFixture f;
    const auto empty = Holdwell::CoPtr<KelmarIdx::ISection>(
        new Holdwell::UnknownImplT<KelmarIdxStream::Section>(f.index.Get()));
    ExpectElementBytes(*f.traits, empty, "00 00 00 00 00 00 00 00 00 00 00 00", Fields);
    const auto titel = KelmarIdxStream::Section::Create(f.index.Get(), Section(f.index, u"TI"));
    titel->SetDescriptorCount(3);
    ExpectElementBytes(*f.traits, Holdwell::CoPtr<KelmarIdx::ISection>(titel),
                       "05 00 00 00 54 00 69 00 74 00 65 00 6C 00 02 00 00 00 54 00 49 00 03 00 00 00",
                       Fields);
    EXPECT_EQ(Fields(Holdwell::CoPtr<KelmarIdx::ISection>(titel)), "Titel|TI|3");
}

TEST(SectionElementBytes, ATextOrCountCutShortIsAReadErrorNamingItsForm)
{
    SectionFixture f;
    const struct
    {
        const char* bytes;
        const char* form;
    } cases[] = {
        {"05 00 00 00 54 00 69 00", "StringW"},       // the label
        {"00 00 00 00 02 00 00 00 54 00", "StringW"}, // the ID
        {"FF FF FF 7F", "StringW"},                   // no room for the count
        {"00 00 00 00 00 00 00 00 03 00", "sint32"},  // the descriptor count
    };
    for (const auto& c : cases)
        ExpectReadError(*f.traits, c.bytes, c.form);
}

TEST(SectionKeys, RunByLabelThenIDInTheIndexLanguage)
{
    const auto key = [](const char16_t* label, const char16_t* id) {
        return KelmarIdxStream::GetSectionKey(1031, SectionSpec(String(label), String(id)));
    };
    EXPECT_LT(key(u"Titel", u"TI").CompareBinaryKey(key(u"Titel", u"TJ")), 0);
    EXPECT_NE(key(u"Titel", u"TI").CompareBinaryKey(key(u"Titel", u"IT")), 0); // no match by label alone
    EXPECT_LT(key(u"Orte", u"ZZ").CompareBinaryKey(key(u"Titel", u"AA")), 0);  // the label first
    EXPECT_LT(key(u"apfel", u"X").CompareBinaryKey(key(u"Birne", u"X")), 0);   // collation, not code units
    EXPECT_EQ(key(u"Titel", u"TI").CompareBinaryKey(key(u"Titel", u"TI")), 0);
    SectionFixture f;
    const auto titel = KelmarIdxStream::Section::Create(f.index.Get(), Section(f.index, u"TI"));
    EXPECT_EQ(Hex(f.traits->GetElementKey(Holdwell::CoPtr<KelmarIdx::ISection>(titel))),
              Hex(key(u"Titel", u"TI")));
}

TEST(SectionObjects, ShowTheDefinitionsLabelAndTypeAndTheirStoredSpec)
{
    SectionFixture f;
    // Stored under an older label: the key stays, the label shown is today's.
    const auto renamed = f.Read(SectionFixture::Element(u"Alt", u"TI", 2));
    EXPECT_EQ(Text(renamed->GetSectionSpec().GetDisplayLabel()), "Alt");
    EXPECT_EQ(Text(renamed->GetDisplayLabel()), "Titel");
    EXPECT_EQ(renamed->GetType(), KelmarDef::ttText);
    EXPECT_FALSE(renamed->GetIndexSection().IsNull());
    EXPECT_EQ(Hex(f.traits->GetElementKey(renamed)),
              Hex(KelmarIdxStream::GetSectionKey(1031, SectionSpec(String(u"Alt"), String(u"TI")))));
    EXPECT_EQ(
        Written([&](auto s) { Holdwell::CoPtr<Streams::ITextDebugStreamable>(renamed)->dbg_WriteTo(s); }),
        "Section(\"Alt\")");
    EXPECT_EQ(KelmarIdxStream::DebugText(renamed), "Section(\"Alt\")");
    EXPECT_EQ(renamed->GetIndex().Get(), static_cast<KelmarIdx::IIndex*>(f.index.Get()));
    EXPECT_TRUE(Holdwell::Supports<KelmarIdx::IReliableIndexItem>(renamed));
    EXPECT_TRUE(Holdwell::Supports<KelmarIdxStream::Section>(renamed));

    // A section whose index section is gone from the definition.
    const auto gone = f.Read(SectionFixture::Element(u"Weg", u"XX", 0));
    EXPECT_TRUE(gone->GetIndexSection().IsNull());
    EXPECT_EQ(Text(gone->GetDisplayLabel()), "");
    EXPECT_EQ(KelmarTest::AssertedCondition(RaisedText([&] { gone->GetType(); })),
              "!pIndexSection.IsEmpty()");

    // The comparisons are the spec's.
    EXPECT_EQ(renamed->CompareID(String(u"TI")), 0);
    EXPECT_EQ(renamed->CompareIDPartial(String(u"T")), 0);
    EXPECT_EQ(renamed->CompareKey(1031, SectionSpec(String(u"Alt"), String(u"TI"))), 0);
    EXPECT_LT(renamed->CompareLabel(1031, String(u"Titel")), 0);
    EXPECT_EQ(renamed->CompareLabelPartial(1031, String(u"al")), 0);
}

} // namespace
} // namespace KelmarIdxStreamTest

namespace KelmarIdxStreamTest {
namespace {

using KelmarIdx::SectionSpec;
using Sections = vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::ISection>>;
using SectionInserter = vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::ISection>>;

struct SectionListFixture : IndexFixture
{
    Sections found;
    SectionInserter inserter{&found};

    void Store(const char16_t* id, int count)
    {
        const auto section = KelmarIdxStream::Section::Create(index.Get(), Section(index, id));
        section->SetDescriptorCount(count);
        index->Sections().Insert(Holdwell::CoPtr<KelmarIdx::ISection>(section));
    }
    std::vector<std::string> IDs() const
    {
        std::vector<std::string> ids;
        for (int i = 0; i < found.Count(); ++i)
            ids.push_back(Text(found[i]->GetID()) + ":" + std::to_string(found[i]->GetDescriptorCount()));
        return ids;
    }
};

TEST(SectionCursors, WalkTheSectionsInTheOrderOfTheirSpecs)
{
    SectionListFixture f;
    // An empty list: both ends, searches find nothing and stay on the sentinels.
    const auto empty = f.index->GetSectionsBegin();
    EXPECT_TRUE(empty->AtEnd());
    EXPECT_FALSE(empty->FindNext(kTitelSpec));
    EXPECT_TRUE(empty->AtEnd());
    EXPECT_FALSE(empty->FindPrev(kTitelSpec));
    EXPECT_TRUE(empty->AtStart());

    f.Store(u"TI", 3);
    f.Store(u"PL", 1);
    f.Store(u"ITR", 0); // no label in German: first
    const auto c = f.index->GetSectionsBegin();
    EXPECT_TRUE(c->AtFirst());
    c->GetNextElements(f.inserter, 0);
    EXPECT_EQ(f.found.Count(), 0);
    c->PeekNextElements(f.inserter, 2);
    EXPECT_EQ(f.IDs(), (std::vector<std::string>{"ITR:0", "PL:1"}));
    c->GetNextElements(f.inserter, -1);
    EXPECT_EQ(f.IDs(), (std::vector<std::string>{"ITR:0", "PL:1", "TI:3"}));
    EXPECT_TRUE(c->AtEnd());
    EXPECT_EQ(c->MoveNext(-2), -2);
    EXPECT_EQ(Text(c->PeekSection()->GetID()), "PL");
    c->GetPrevElements(f.inserter, -1);
    EXPECT_EQ(f.IDs(), (std::vector<std::string>{"PL:1", "ITR:0"}));
    EXPECT_TRUE(c->AtStart());

    const struct
    {
        const char* label;
        const char* id;
        bool prev;
        bool found;
        const char* lands;
    } searches[] = {
        {"Titel", "TI", false, true, "TI"},   {"Titel", "TJ", false, false, "<end>"},
        {"Titel", "TA", false, false, "TI"},  {"Titel", "TA", true, false, "PL"},
        {"", "A", true, false, "<start>"}, // before the unlabelled ITR
    };
    for (const auto& s : searches) {
        SCOPED_TRACE(std::string(s.label) + "[" + s.id + "]");
        const SectionSpec spec(Wide(s.label), Wide(s.id));
        const bool found = s.prev ? c->FindPrev(spec) : c->FindNext(spec);
        EXPECT_EQ(found, s.found);
        const std::string lands = c->AtEnd()     ? "<end>"
                                  : c->AtStart() ? "<start>"
                                                 : Text(c->PeekSection()->GetID());
        EXPECT_EQ(lands, s.lands);
    }
    const auto last = f.index->GetSectionsEnd();
    EXPECT_TRUE(last->AtLast());
    const Holdwell::CoPtr<vosk::IObjectWithID> a(last);
    const Holdwell::CoPtr<vosk::IObjectWithID> b(last->CreateClone());
    EXPECT_NE(Text(a->GetID()), Text(b->GetID()));
}

TEST(SectionCursors, AClosedIndexDetachesThem)
{
    SectionListFixture f;
    f.Store(u"TI", 3);
    const auto c = f.index->GetSectionsBegin();
    f.index->Close();
    EXPECT_TRUE(c->AtEnd());
    EXPECT_TRUE(c->AtStart());
    EXPECT_FALSE(c->AtFirst());
    EXPECT_EQ(c->MoveNext(1), 0);
    EXPECT_FALSE(c->FindNext(kTitelSpec));
    c->GetNextElements(f.inserter, -1);
    EXPECT_EQ(f.found.Count(), 0);
    EXPECT_EQ(KelmarTest::AssertedCondition(RaisedText([&] { c->PeekSection(); })), "m_pIndex != NULL");
}

} // namespace
} // namespace KelmarIdxStreamTest
