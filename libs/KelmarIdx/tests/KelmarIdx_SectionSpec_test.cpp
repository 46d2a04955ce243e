/*
 * Checks how section specs are parsed, compared, cached and measured, how descriptor locations are
 * built from sections and descriptors, and how sections are sorted with or without favourites
 * first. No real index is needed: FakeSection answers from a SectionSpec and an index section, and
 * FakeDescriptor from its section and an ID, so the code under test meets them through ISection
 * and IDescriptor alone. MakeSection and MakeDescriptor build these objects, and the helpers Spec,
 * Sorted and RaisedHead turn results into short texts for comparison.
 */
#include <KelmarIdx_IndexInterfaces.h>
#include <KelmarIdx_SectionSpec.h>

#include <KelmarDef_IndexSection.h>

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <Holdwell_ComObj.h>
#include <Streams_DynamicMemTypedStreams.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace KelmarIdx;
using KelmarTest::Narrow;
using KelmarTest::Wide;
using StringA = Textura::StringT<char>;
using StringW = Textura::StringT<char16_t>;
using LightW = Textura::LightStringT<char16_t>;

namespace {

// A section that answers from its section spec and index section only.
class FakeSection : public Holdwell::UnknownImplBase, public ISection
{
public:
    // The index section may be null; the last test uses that to see which comparisons ask for it.
    FakeSection(const SectionSpec& spec, KelmarDef::IndexSectionPtr indexSection)
        : m_Spec(spec), m_pIndexSection(std::move(indexSection))
    {}

    // The comparisons go to the real SectionSpec, so the sorting tests see its true order and not
    // one made up here.
    int CompareID(const LightW& id) const override { return m_Spec.CompareID(id); }
    int CompareIDPartial(const LightW& id) const override { return m_Spec.CompareIDPartial(id); }
    int CompareKey(unsigned long language, const SectionSpec& spec) const override
    {
        return m_Spec.Compare(language, spec);
    }
    int CompareLabel(unsigned long language, const LightW& label) const override
    {
        return m_Spec.CompareLabel(language, label);
    }
    int CompareLabelPartial(unsigned long language, const LightW& label) const override
    {
        return m_Spec.CompareLabelPartial(language, label);
    }
    bool FindDescriptor(const TermUnit&, ComparisonCaseEnum, bool, Holdwell::CoPtr<IDescriptor>& descriptor,
                        bool) const override
    {
        // Nothing is ever found, and the output is cleared so that a caller does not go on with an
        // old descriptor.
        descriptor = nullptr;
        return false;
    }
    int GetDescriptorCount() const override { return 0; }
    Holdwell::CoPtr<IIndex> GetIndex() const override { return {}; }
    // Both cursors are null, in keeping with the count of 0, so code that walks the descriptors
    // cannot be tested with this class.
    Holdwell::CoPtr<IDescriptorCursor> GetDescriptorsBegin() const override { return {}; }
    Holdwell::CoPtr<IDescriptorCursor> GetDescriptorsEnd() const override { return {}; }
    StringW GetDisplayLabel() const override { return m_Spec.GetDisplayLabel(); }
    StringW GetID() const override { return m_Spec.GetID(); }
    Holdwell::AutoPtrC<KelmarDef::IndexSection> GetIndexSection() const override
    {
        // Passes on whatever was given at creation, null included. The comparers use it to find
        // out whether a section is a favourite.
        return Holdwell::AutoPtrC<KelmarDef::IndexSection>(m_pIndexSection);
    }
    SectionSpec GetSectionSpec() const override { return m_Spec; }
    KelmarDef::FieldTypeEnum GetType() const override { return KelmarDef::ttText; }

    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<ISection>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    SectionSpec m_Spec;
    KelmarDef::IndexSectionPtr m_pIndexSection;
};

// A descriptor that knows its ID and its section.
class FakeDescriptor : public Holdwell::UnknownImplBase, public IDescriptor
{
public:
    // Holds a reference to the section. The section knows nothing of its descriptors, so the two
    // do not keep each other alive.
    FakeDescriptor(Holdwell::CoPtr<ISection> section, int id) : m_pSection(std::move(section)), m_ID(id) {}

    // The comparisons that answer 0 exist only because the interface demands them; they would call
    // any two descriptors equal and must not be used for sorting tests.
    int CompareContent(unsigned long, ComparisonCaseEnum, const Holdwell::CoPtrC<IDescriptor>&) const override
    {
        return 0;
    }
    int CompareContent(unsigned long, ComparisonCaseEnum, const DescriptorLocation&,
                       const TermUnit&) const override
    {
        return 0;
    }
    // Negative when this descriptor's ID is the smaller one: 7 against 9 gives -2.
    int CompareID(int id) const override { return m_ID - id; }
    int CompareLocation(unsigned long, const DescriptorLocation&) const override { return 0; }
    int CompareSectionDisplayLabel(unsigned long, const LightW&) const override { return 0; }
    int CompareSectionDisplayLabelPartial(unsigned long, const LightW&) const override { return 0; }
    int SortCompareTermUnit(unsigned long, ComparisonCaseEnum, const TermUnit&) const override { return 0; }
    int SortCompareTermUnitPartial(unsigned long, ComparisonCaseEnum, const TermUnit&) const override
    {
        return 0;
    }
    int SearchCompareTermUnit(unsigned long, ComparisonCaseEnum, const TermUnit&) const override { return 0; }
    int SearchCompareTermUnitPartial(unsigned long, ComparisonCaseEnum, const TermUnit&) const override
    {
        return 0;
    }
    int GetTermHitCount() const override { return 0; }
    Holdwell::CoPtr<ITermHitCursor> GetTermHitsBegin() const override { return {}; }
    Holdwell::CoPtr<ITermHitCursor> GetTermHitsEnd() const override { return {}; }
    int GetID() const override { return m_ID; }
    // Reports a location at the top level, with parent 0, whatever the descriptor's own ID is.
    DescriptorLocation GetLocation() const override { return DescriptorLocation(GetSectionSpec(), 0); }
    int GetNestedDescriptorCount() const override { return 0; }
    Holdwell::CoPtr<IDescriptorCursor> GetNestedDescriptorsBegin() const override { return {}; }
    Holdwell::CoPtr<IDescriptorCursor> GetNestedDescriptorsEnd() const override { return {}; }
    int GetParentDescriptorID() const override { return 0; }
    Holdwell::CoPtr<IDescriptor> GetParentDescriptor() override { return {}; }
    Holdwell::CoPtrC<IDescriptor> GetParentDescriptor() const override { return {}; }
    Holdwell::CoPtr<ISection> GetSection() override { return m_pSection; }
    // Returns the stored pointer itself. The check in DescriptorLocation compares this address
    // with the section it is given, so a copy of the section would fail it.
    Holdwell::CoPtrC<ISection> GetSection() const override { return m_pSection; }
    // Label, ID and spec are asked of the section at each call, so a descriptor made with a null
    // section cannot answer them.
    StringW GetSectionDisplayLabel() const override { return m_pSection->GetDisplayLabel(); }
    StringW GetSectionID() const override { return m_pSection->GetID(); }
    SectionSpec GetSectionSpec() const override { return m_pSection->GetSectionSpec(); }
    TermUnit GetTermUnit() const override { return {}; }
    StringW GetTermUnitText() const override { return {}; }
    bool IsReversed() const override { return false; }

    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IDescriptor>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    Holdwell::CoPtr<ISection> m_pSection;
    int m_ID;
};

// Sets no label. Tests that need one add it for each language themselves.
KelmarDef::IndexSectionPtr MakeIndexSection(const char16_t* id, bool favorite)
{
    KelmarDef::IndexSectionPtr section = KelmarDef::IndexSection::Create(false);
    section->SetID(id);
    section->SetFavorite(favorite);
    return section;
}

// The ID goes into both the spec and the index section, so the two agree. The label is in the spec
// only.
Holdwell::CoPtr<ISection> MakeSection(const char16_t* label, const char16_t* id, bool favorite)
{
    return Holdwell::CoPtr<ISection>(
        new Holdwell::UnknownImplT<FakeSection>(SectionSpec(label, id), MakeIndexSection(id, favorite)));
}

Holdwell::CoPtr<IDescriptor> MakeDescriptor(const Holdwell::CoPtr<ISection>& section, int id)
{
    return Holdwell::CoPtr<IDescriptor>(new Holdwell::UnknownImplT<FakeDescriptor>(section, id));
}

// The start of the error raised, which for the smart pointers' error of an empty
// pointer is "Attempt to dereference " (the auto pointers raise it as an assertion).
std::string RaisedHead(const std::function<void()>& use)
{
    const std::string text = KelmarTest::RaisedText(use);
    // An assertion's message starts with its own heading, so the condition is taken out of it
    // first. Both ways end with the first 23 characters, the exact length of "Attempt to
    // dereference " with its final space, which cuts off the type name or whatever else follows. A
    // shorter text is returned whole.
    if (text.rfind("ASSERTION FAILED:", 0) == 0)
        return KelmarTest::AssertedCondition(text).substr(0, 23);
    return text.substr(0, 23);
}

// Gives "label[id]", for example "Orte[ORT]". The brackets are written even around an empty ID, so
// a missing label reads "[ORT]".
std::string Spec(const SectionSpec& spec)
{
    return Narrow(StringA(spec.GetDisplayLabel())) + "[" + Narrow(StringA(spec.GetID())) + "]";
}

// The IDs of the sections in the comparer's order.
template <class Comparer>
std::vector<std::string> Sorted(std::vector<Holdwell::CoPtrC<ISection>> sections, const Comparer& comparer)
{
    // The vector was passed by value, so the caller's order is left alone and the same list can be
    // sorted again by another comparer. std::sort needs a strict order, hence "< 0": equal
    // sections must not come before each other.
    std::sort(sections.begin(), sections.end(),
              [&](const auto& a, const auto& b) { return comparer.Compare(a, b) < 0; });
    std::vector<std::string> ids;
    for (const auto& section : sections)
        ids.push_back(Narrow(StringA(section->GetID())));
    return ids;
}

} // namespace

TEST(KelmarIdxSectionSpec, FromString)
{
    // Each text is paired with the expected label and ID. The ID is optional, and spaces inside
    // either part are kept.
    const std::pair<std::u16string, std::pair<std::u16string, std::u16string>> good[] = {
        {u"Orte", {u"Orte", u""}},
        {u"Orte[ORT]", {u"Orte", u"ORT"}},
        {u"Alte Orte[ORT 1]", {u"Alte Orte", u"ORT 1"}},
    };
    for (const auto& [text, expected] : good) {
        SectionSpec spec;
        spec.SetSectionFromString(StringW(text.c_str()));
        EXPECT_EQ(Wide(spec.GetDisplayLabel()), expected.first);
        EXPECT_EQ(Wide(spec.GetID()), expected.second);
    }
    // The refused forms are: empty, no label, empty brackets, text after the closing bracket, a
    // closing bracket without an opening one, and a second opening bracket.
    for (const char16_t* bad : {u"", u"[ORT]", u"Orte[]", u"Orte[ORT]x", u"Orte]ORT", u"Orte[O[RT]"}) {
        // Starts with values of its own, so the checks below show that a refused text changes
        // neither the label nor the ID.
        SectionSpec spec(u"L", u"I");
        EXPECT_EQ(KelmarTest::RaisedText([&] { spec.SetSectionFromString(StringW(bad)); }),
                  "Error: there is no indexsection - supported format is 'label' or 'label[id]' ");
        EXPECT_EQ(Wide(spec.GetDisplayLabel()), u"L");
        EXPECT_EQ(Wide(spec.GetID()), u"I");
    }
    SectionSpec spec;
    // A compound key separates label and ID by a carriage return. Without one, the whole key
    // serves as both.
    spec.SetSectionFromCompoundKey(u"Orte");
    EXPECT_EQ(Wide(spec.GetDisplayLabel()), u"Orte");
    EXPECT_EQ(Wide(spec.GetID()), u"Orte");
    // With the separator present but nothing after it, the ID is empty. It also has to replace the
    // "Orte" left from the call before.
    spec.SetSectionFromCompoundKey(u"Orte\r");
    EXPECT_EQ(Wide(spec.GetDisplayLabel()), u"Orte");
    EXPECT_EQ(Wide(spec.GetID()), u"");
    spec.SetSectionFromCompoundKey(u"Orte\rORT");
    EXPECT_EQ(Wide(spec.GetID()), u"ORT");
}

TEST(KelmarIdxSectionSpec, ComparisonsAndCache)
{
    const SectionSpec a(u"\u00c4pfel", u"a1");
    const SectionSpec b(u"Zwiebeln", u"B1");
    // IDs compare in one locale whatever the caller's language.
    EXPECT_EQ(a.CompareID(u"B1") < 0, b.CompareID(u"a1") > 0);
    // In German order the umlaut sorts with "A" and so before "Z". A comparison by character code
    // would give the opposite, as U+00C4 is greater than 'Z'.
    EXPECT_LT(a.CompareLabel(1031, b), 0);
    // Labels follow the caller's language: "ch" is a letter after "h" in Czech.
    const SectionSpec chata(u"Chata", u"C");
    const SectionSpec hrad(u"Hrad", u"H");
    EXPECT_LT(chata.CompareLabel(1031, hrad), 0);
    EXPECT_GT(chata.CompareLabel(1029, hrad), 0);
    // CompareID takes no language, so "C" comes before "H" here for every caller.
    EXPECT_LT(chata.CompareID(u"H"), 0);
    // A partial comparison answers 0 when the given text is the beginning of the label. Case is
    // ignored, so "orts" matches "Ortsnamen".
    EXPECT_EQ(
        SectionSpec(u"Ortsnamen", u"").CompareLabelPartial(1031, Textura::LightStringT<char16_t>(u"orts")),
        0);
    // For IDs case does count, even in a partial comparison: "ort" does not match "ORT1" but "ORT"
    // does.
    EXPECT_NE(SectionSpec(u"", u"ORT1").CompareIDPartial(u"ort"), 0);
    EXPECT_EQ(SectionSpec(u"", u"ORT1").CompareIDPartial(u"ORT"), 0);

    SectionSpec spec(u"Orte", u"ORT");
    // The sort key depends on the label alone. A new ID leaves it valid, whereas a new label has
    // to drop it, or later comparisons would go by the old label.
    spec.UpdateCachedSortKey(1031);
    spec.SetID(u"X");
    EXPECT_TRUE(spec.IsSortKeyValid());
    spec.SetDisplayLabel(u"Namen");
    EXPECT_FALSE(spec.IsSortKeyValid());
    // An ID without a label is enough for a spec not to be empty.
    EXPECT_FALSE(SectionSpec(u"", u"ID").IsEmpty());
    EXPECT_TRUE(SectionSpec().IsEmpty());
    // Each text takes 4 bytes plus 2 for each UTF-16 unit: 4 + 8 for "Orte" and 4 + 6 for "ORT",
    // 22 in all. A location adds 4 bytes for the parent's ID, which makes 26.
    EXPECT_EQ(SectionSpec(u"Orte", u"ORT").BinaryStreamSize(), (4 + 8) + (4 + 6));
    EXPECT_EQ(DescriptorLocation(SectionSpec(u"Orte", u"ORT"), 5).BinaryStreamSize(), (4 + 8) + (4 + 6) + 4);

    const Streams::DynamicMemTextWriteStreamAPtr text = Streams::DynamicMemTextWriteStreamA::Create();
    SectionSpec(u"Orte", u"ORT").dbg_WriteTo(Streams::ITextWriteStreamAPtr(text));
    EXPECT_EQ(Narrow(text->GetString()), "SectionSpec{ \"Orte\", \"ORT\" }");

    // Equal sections order by parent, the top (0) first.
    const DescriptorLocation top(SectionSpec(u"Orte", u"ORT"), 0);
    const DescriptorLocation child(SectionSpec(u"Orte", u"ORT"), 7);
    EXPECT_LT(top.Compare(1031, child), 0);
    EXPECT_GT(child.Compare(1031, top), 0);
    // The section decides before the parent does: 9 against 0 would put the first location last,
    // but its label sorts before "Zwiebeln".
    EXPECT_LT(DescriptorLocation(a, 9).Compare(1031, DescriptorLocation(b, 0)), 0);
}

TEST(KelmarIdxSectionSpec, FromIndexSection)
{
    // One index section with labels in German (1031) and English (1033). The language passed to
    // the SectionSpec constructor selects the label, while the ID is the same for each.
    KelmarDef::IndexSectionPtr section = MakeIndexSection(u"ORT", false);
    section->SetDisplayLabel(1031, u"Orte");
    section->SetDisplayLabel(1033, u"Places");
    const Holdwell::AutoPtrC<KelmarDef::IndexSection> constSection(section);
    EXPECT_EQ(Spec(SectionSpec(constSection, 1033)), "Places[ORT]");
    EXPECT_EQ(Spec(SectionSpec(constSection, 1031)), "Orte[ORT]");
    // No other language stands in for a missing one.
    EXPECT_EQ(Spec(SectionSpec(constSection, 1036)), "[ORT]");
    // An empty pointer raises at once and does not give an empty spec.
    EXPECT_EQ("Attempt to dereference ",
              RaisedHead([] { SectionSpec(Holdwell::AutoPtrC<KelmarDef::IndexSection>(), 1031); }));
}

TEST(KelmarIdxSectionSpec, LocationsOfSectionsAndDescriptors)
{
    const Holdwell::CoPtr<ISection> places = MakeSection(u"Orte", u"ORT", false);
    const Holdwell::CoPtr<IDescriptor> bern = MakeDescriptor(places, 7);

    // A location made from a section stands for its top level, so the parent is 0.
    const DescriptorLocation top{Holdwell::CoPtrC<ISection>(places)};
    EXPECT_EQ(Spec(top.GetSectionSpec()), "Orte[ORT]");
    EXPECT_EQ(top.GetParentDescriptorID(), 0);
    // A location made from a descriptor stands for the place of its children: the section is the
    // descriptor's own, and the parent is its ID, 7.
    const DescriptorLocation children{Holdwell::CoPtrC<IDescriptor>(bern)};
    EXPECT_EQ(Spec(children.GetSectionSpec()), "Orte[ORT]");
    EXPECT_EQ(children.GetParentDescriptorID(), 7);
    EXPECT_EQ(DescriptorLocation(places, bern).GetParentDescriptorID(), 7);
    // Here the descriptor may be null, which means the top level. The constructor that takes a
    // descriptor alone does not allow that, as the loop below shows.
    EXPECT_EQ(DescriptorLocation(places, Holdwell::CoPtrC<IDescriptor>()).GetParentDescriptorID(), 0);
    EXPECT_LT(top.Compare(1031, children), 0);

    // An equal section spec is not the same section.
    const Holdwell::CoPtr<ISection> twin = MakeSection(u"Orte", u"ORT", false);
    // The descriptor belongs to "places" and not to "twin". The two have equal labels and IDs, so
    // only a comparison of the pointers can tell them apart.
    const std::string message = KelmarTest::RaisedText([&] { DescriptorLocation(twin, bern); });
    EXPECT_EQ(KelmarTest::AssertedCondition(message), "pDescriptor->GetSection() == pSection");
    EXPECT_NE(message.find("FILE=kelmaridx_descriptorlocation"), std::string::npos);

    // A section or a descriptor given alone must not be null, and a descriptor does not make up
    // for a missing section. In the third case the error is the one for an empty pointer, not the
    // failed condition checked above.
    for (const auto& construct : std::vector<std::function<void()>>{
             [] { DescriptorLocation{Holdwell::CoPtrC<ISection>()}; },
             [] { DescriptorLocation{Holdwell::CoPtrC<IDescriptor>()}; },
             [&] { DescriptorLocation(Holdwell::CoPtrC<ISection>(), bern); },
         })
        EXPECT_EQ("Attempt to dereference ", RaisedHead(construct));
}

TEST(KelmarIdxSectionSpec, SectionOrdersWithFavoritesFirst)
{
    // Favourites: "Z1" and "O1". Labels run against the IDs.
    const std::vector<Holdwell::CoPtrC<ISection>> sections = {
        MakeSection(u"Autor", u"Z1", true),
        MakeSection(u"Zeit", u"A1", false),
        MakeSection(u"Ort", u"O1", true),
        MakeSection(u"Bild", u"B1", false),
    };
    using Ids = std::vector<std::string>;
    // By ID the order is simply A1, B1, O1, Z1. With favourites first, O1 and Z1 move to the
    // front, and each of the two groups is still ordered by ID.
    EXPECT_EQ(Sorted(sections, Section_CompareByID{false}), (Ids{"A1", "B1", "O1", "Z1"}));
    EXPECT_EQ(Sorted(sections, Section_CompareByID{true}), (Ids{"O1", "Z1", "A1", "B1"}));
    // By key the labels decide: Autor, Bild, Ort, Zeit, which is Z1, B1, O1, A1. With favourites
    // first, Autor and Ort lead, followed by Bild and Zeit.
    EXPECT_EQ(Sorted(sections, Section_CompareByKey{1031, false}), (Ids{"Z1", "B1", "O1", "A1"}));
    EXPECT_EQ(Sorted(sections, Section_CompareByKey{1031, true}), (Ids{"Z1", "O1", "B1", "A1"}));

    // Favourites are asked of the index section, which must be there.
    const Holdwell::CoPtrC<ISection> orphan(
        new Holdwell::UnknownImplT<FakeSection>(SectionSpec(u"Alt", u"X1"), KelmarDef::IndexSectionPtr()));
    // With the flag off the index section is not needed, so the orphan compares normally and "X1"
    // comes after "A1". With the flag on, the same section raises the error for an empty pointer,
    // so callers who want favourites first must have an index section for each section.
    EXPECT_GT(Section_CompareByID{false}.Compare(orphan, sections[1]), 0);
    EXPECT_EQ("Attempt to dereference ", RaisedHead([&] {
                  Section_CompareByKey{1031, true}.Compare(orphan, sections[1]);
              }));
}
