/*
 * Tests IndexSection by itself and inside an IndexDef: defaults, ordinal ID comparison, labels per
 * language, sorting with its Comparer, XML output, term bounds and script names. A section stores
 * its own settings and asks its index definition for bounds and delimiters it does not set itself;
 * the language of its labels comes from the set beyond that. Calls that need the definition or the
 * set raise an assertion when it is missing, so the InDef fixture supplies a definition where one
 * is needed. Helper functions reduce results to plain strings for comparison.
 */
#include "KelmarDef_TestSupport.h"

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_IndexDef.h>
#include <KelmarDef_IndexSection.h>
#include <KelmarDef_TermBounds.h>

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace KelmarDef;
using String = Textura::StringT<char16_t>;

// The Windows language ID of German, used for labels and for sorting by German rules.
constexpr unsigned long kGerman = 0x407;

// The texts compared here are ASCII, except where a case says otherwise.
std::string Ascii(const String& s)
{
    std::string out;
    // Goes by UTF-16 unit, so a character outside the basic plane turns into two question marks.
    // That is enough for failure messages; results that may hold such characters are compared with
    // Wide instead.
    for (const char16_t c : KelmarTest::Wide(s))
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// With the default label nothing is stored, since setting an empty label amounts to removing it.
// Such a section counts as having no German label.
IndexSectionPtr Section(const char16_t* id, bool favorite = false, const char16_t* germanLabel = u"")
{
    const IndexSectionPtr section = IndexSection::Create(false);
    section->SetID(String(id));
    section->SetFavorite(favorite);
    section->SetDisplayLabel(kGerman, String(germanLabel));
    return section;
}

// Sorts a copy, so the caller's vector keeps its order for the next comparer. Returns the IDs
// joined by commas, as in "C,D,A,B". Comparing with < 0 gives std::sort the strict order it needs:
// equal sections must not count as less.
std::string Sorted(std::vector<IndexSectionPtr> sections, const IndexSection::Comparer& comparer)
{
    std::sort(sections.begin(), sections.end(),
              [&](const IndexSectionPtr& a, const IndexSectionPtr& b) { return comparer.Compare(a, b) < 0; });
    std::string out;
    for (const IndexSectionPtr& s : sections)
        out += (out.empty() ? "" : ",") + Ascii(s->GetID());
    return out;
}

// Pins the defaults and then what a delimiter rule changes. The XML test leans on these defaults,
// because attributes with default values are not written.
TEST(IndexSection, NewSectionAndItsRule)
{
    const IndexSectionPtr section = IndexSection::Create(false);
    EXPECT_TRUE(section->GetID().IsEmpty());
    EXPECT_EQ(ttText, section->GetType());
    EXPECT_TRUE(section->GetDelimiterRule().IsNull());
    EXPECT_EQ(dmNoBlank, section->GetDelimiterMode());
    EXPECT_EQ(0, section->GetDelimiters().GetCount());
    EXPECT_TRUE(section->GetDelimitersAsString().IsEmpty());
    // -1 stands for not set, which lets the index definition's bound apply. It differs from 0,
    // which is a value of the section's own.
    EXPECT_EQ(-1, section->GetMinTermLength());
    EXPECT_EQ(-1, section->GetMaxTermLength());
    EXPECT_FALSE(section->IsFavorite());
    EXPECT_FALSE(section->GetAllowCheckAgainstCandidates());
    EXPECT_FALSE(section->IsIconClass());

    DelimiterSetW set;
    set.AddTail(u';');
    set.AddTail(u' ');
    // From now on, mode and delimiters are those of the rule. The section had dmNoBlank and no
    // delimiters without one.
    section->SetDelimiterRule(DelimiterRule::Create(false, set, dmBlank));
    EXPECT_EQ(dmBlank, section->GetDelimiterMode());
    EXPECT_EQ(2, section->GetDelimiters().GetCount());
    EXPECT_EQ(Ascii(section->GetDelimiterRule()->GetDelimitersAsString()),
              Ascii(section->GetDelimitersAsString()));
    // The exclude-symbols rule is a rule of its own, not the splitting rule.
    EXPECT_TRUE(section->GetExcludeSymbols().IsNull());
}

TEST(IndexSection, IDsCompareOrdinally)
{
    // Expected results are exactly -1, 0 or 1, not just a sign. The umlaut case shows that no
    // language rules apply: 0xC4 is greater than B, 0x42, although German sorting would put it
    // first.
    struct Case
    {
        const char16_t* a;
        const char16_t* b;
        int expected;
    };
    const Case cases[] = {
        {u"Persons", u"Persons", 0},
        {u"a", u"B", 1},
        {u"B", u"a", -1},
        {u"ab", u"abc", -1},
        {u"abc", u"ab", 1},
        {u"\u00C4", u"B", 1},
        {u"", u"a", -1},
        {u"", u"", 0},
        // A high surrogate (0xD83D) against a unit above it (0xFF21): unsigned units decide.
        {u"\U0001F600", u"\uFF21", -1},
    };
    for (const Case& c : cases) {
        const IndexSectionPtr a = Section(c.a);
        // Each case runs through both overloads, one taking a section and one taking a bare
        // string, which must agree.
        EXPECT_EQ(c.expected, a->CompareID(*Section(c.b))) << Ascii(String(c.a));
        EXPECT_EQ(c.expected, a->CompareID(Textura::LightStringT<char16_t>(c.b)));
    }
}

TEST(IndexSection, DisplayLabelsPerLanguage)
{
    const IndexSectionPtr section = Section(u"P", false, u"Personen");
    section->SetDisplayLabel(0x409, String(u"Persons"));
    EXPECT_EQ("Personen", Ascii(section->GetDisplayLabel(kGerman)));
    EXPECT_EQ("Persons", Ascii(section->GetDisplayLabel(0x409)));
    EXPECT_TRUE(section->GetDisplayLabel(0x40C).IsEmpty());
    ASSERT_EQ(2u, section->GetDisplayLabels().size());
    // The labels are kept in order of language number, so the first one is 0x407. Written output
    // relies on the same order.
    EXPECT_EQ(0x407u, section->GetDisplayLabels().begin()->first);

    // An empty label takes the entry out of the map; it does not remain as an entry with empty
    // text.
    section->SetDisplayLabel(0x409, String());
    EXPECT_EQ(1u, section->GetDisplayLabels().size());
    EXPECT_TRUE(section->GetDisplayLabel(0x409).IsEmpty());

    // German order puts the umlaut with its base letter and lower case with upper case,
    // unlike the order of code units.
    EXPECT_EQ(
        -1,
        Section(u"x", false, u"\u00C4pfel")->CompareDisplayLabel(*Section(u"y", false, u"Birnen"), kGerman));
    EXPECT_EQ(-1, Section(u"x", false, u"apfel")
                      ->CompareDisplayLabel(Textura::LightStringT<char16_t>(u"Birne"), kGerman));
    EXPECT_EQ(0, Section(u"x", false, u"Apfel")
                     ->CompareDisplayLabel(Textura::LightStringT<char16_t>(u"Apfel"), kGerman));
    // A missing label is empty and sorts first; two missing labels are equal.
    EXPECT_EQ(-1, Section(u"x")->CompareDisplayLabel(*Section(u"y", false, u"A"), kGerman));
    EXPECT_EQ(0, Section(u"x")->CompareDisplayLabel(*Section(u"y"), 0x409));
}

// Four sections, of which C and D are favourites. Favourites form a block of their own, and the
// direction applies within each block.
TEST(IndexSection, ComparerKeepsFavouritesOnTop)
{
    const std::vector<IndexSectionPtr> sections{Section(u"B"), Section(u"D", true), Section(u"A"),
                                                Section(u"C", true)};
    IndexSection::Comparer comparer(kGerman, IndexSection::cmpByID, true, false);
    // By ID the blocks are C, D and A, B. Reversed, they become D, C and B, A, with the favourites
    // still on top: a comparer that simply negated its result would put them last.
    EXPECT_EQ("C,D,A,B", Sorted(sections, comparer));
    comparer.ToggleDirection();
    EXPECT_TRUE(comparer.IsReversed());
    EXPECT_EQ("D,C,B,A", Sorted(sections, comparer));
    // Without the favourites rule, reversed order happens to give the same D, C, B, A. The switch
    // shows in the ascending order below, where A and B come before the favourites.
    comparer.SetKeepFavoriteSectionsOnTop(false);
    EXPECT_EQ("D,C,B,A",
              Sorted({Section(u"B"), Section(u"D", true), Section(u"A"), Section(u"C", true)}, comparer));
    EXPECT_EQ("D,C,B,A", Sorted(sections, comparer));
    comparer.SetReversed(false);
    EXPECT_EQ("A,B,C,D", Sorted(sections, comparer));

    // Mixed constness answers the same.
    EXPECT_EQ(-1, comparer.Compare(IndexSectionPtrC(sections[2]), sections[0]));
    EXPECT_EQ(-1, comparer.Compare(IndexSectionPtrC(sections[2]), IndexSectionPtrC(sections[0])));
}

// The IDs run against the labels, so the result shows which of the two was compared. Ascending by
// German label the order is 2, 3, 1, with the umlaut sorted as A and lower case birne before
// Zebra; the comparer starts reversed, hence 1,3,2.
TEST(IndexSection, ComparerByLabelAndItsType)
{
    const std::vector<IndexSectionPtr> sections{
        Section(u"1", false, u"Zebra"), Section(u"2", false, u"\u00C4rger"), Section(u"3", false, u"birne")};
    IndexSection::Comparer comparer(kGerman, IndexSection::cmpByDisplayLabel, false, true);
    EXPECT_EQ("1,3,2", Sorted(sections, comparer));

    // The same type keeps the direction; another type clears it.
    comparer.SetCompareType(IndexSection::cmpByDisplayLabel);
    EXPECT_TRUE(comparer.IsReversed());
    EXPECT_EQ("1,3,2", Sorted(sections, comparer));
    comparer.SetCompareType(IndexSection::cmpByID);
    EXPECT_FALSE(comparer.IsReversed());
    EXPECT_EQ("1,2,3", Sorted(sections, comparer));

    // A value outside the enum is accepted when set and raises at the first comparison. The
    // condition names cmpByDisplayLabel because a type that is not by ID is taken to be that one.
    comparer.SetCompareType(static_cast<IndexSection::CompareTypeEnum>(7));
    EXPECT_EQ("m_CompareType == IndexSection::cmpByDisplayLabel",
              KelmarTest::AssertedCondition(
                  KelmarTest::RaisedText([&] { comparer.Compare(sections[0], sections[1]); })));
}

// Indented output. With checksumText set, the section leaves out what must not affect the
// checksum, which is the exclude-symbols rule.
std::string Written(const IndexSection& section, bool checksumText = false)
{
    return KelmarDefTest::WrittenXML(
        [&](Markwell::XMLWriteStream& xml) { section.WriteXML(xml, true, checksumText); });
}

TEST(IndexSection, WritesItsElement)
{
    const IndexSectionPtr section = Section(u"P");
    EXPECT_EQ("<kx:IndexSection ID=\"P\"/>", Written(*section));

    DelimiterSetW set;
    set.AddTail(u' ');
    set.AddTail(u';');
    // This rule has no ID, so it is written out in place as mode and delimiters, the latter as
    // hexadecimal character references in the order they were added: space is 0x20, semicolon
    // 0x3b. A rule with an ID is written as a mere reference, as in the second half.
    section->SetDelimiterRule(DelimiterRule::Create(false, set, dmBlank));
    // 0 is written, since the unset value is -1. Leaving it out would bring the definition's
    // minimum back on reading.
    section->SetMinTermLength(0);
    // Set in the order 0x409, 0x407 and written the other way round, by language number.
    section->SetDisplayLabel(0x409, String(u"Persons"));
    section->SetDisplayLabel(kGerman, String(u"Personen"));
    EXPECT_EQ("<kx:IndexSection ID=\"P\" DelimiterMode=\"Blank\" Delimiters=\"&#x20;&#x3b;\" "
              "MinTermLength=\"0\">\r\n"
              "  <kx:DisplayLabel Language=\"0x407\" Value=\"Personen\"/>\r\n"
              "  <kx:DisplayLabel Language=\"0x409\" Value=\"Persons\"/>\r\n</kx:IndexSection>",
              Written(*section));

    const IndexSectionPtr full = Section(u"Q", true);
    full->SetType(ttTimeRange);
    full->SetThesName(String(u"Thes"));
    DelimiterSetW semicolon;
    semicolon.AddTail(u';');
    const DelimiterRulePtr named = DelimiterRule::Create(false, semicolon, dmNoBlank);
    // Naming the rule switches the output to DelimiterRule="semi", and its mode and delimiters no
    // longer appear on the section.
    named->SetID(String(u"semi"));
    full->SetDelimiterRule(named);
    full->SetAllowCheckAgainstCandidates(true);
    full->SetMaxTermLength(10);
    full->SetReversedSectionID(String(u"R"));
    full->SetHierarchicalDescriptorDelimiter(String(u"--"));
    full->SetIconClass(true);
    // The expected element is split at the place where ExcludeSymbols goes, between the delimiter
    // rule and Favorite, so one pair of strings serves for the output with and without it.
    const std::string head =
        "<kx:IndexSection ID=\"Q\" Type=\"TimeRange\" ThesaurusName=\"Thes\" DelimiterRule=\"semi\"";
    const std::string tail =
        " Favorite=\"true\" AllowVerification=\"true\" MaxTermLength=\"10\" ReversedTo=\"R\" "
        "HierarchicalDescriptorDelimiter=\"--\" IconClass=\"true\"/>";
    EXPECT_EQ(head + tail, Written(*full));

    // The exclude-symbols rule goes into files but not into checksum text.
    const DelimiterRulePtr exclude = DelimiterRule::Create(false, semicolon, dmNoBlank);
    exclude->SetID(String(u"punct"));
    full->SetExcludeSymbols(exclude);
    EXPECT_EQ(head + " ExcludeSymbols=\"punct\"" + tail, Written(*full));
    EXPECT_EQ(head + tail, Written(*full, true));
}

// A section at the root of an index definition.
struct InDef
{
    // The section is added to the definition in the constructor. The fixture holds both, which
    // matters because a section finds its definition through the tree and would lose it if the
    // definition went.
    explicit InDef(const char16_t* id = u"Persons") : def(IndexDef::Create(false)), section(Section(id))
    {
        def->SetID(String(u"Main"));
        def->Add(section);
    }
    IndexDefPtr def;
    IndexSectionPtr section;
};

TEST(IndexSection, TermsTrimmedToTheBoundsInForce)
{
    struct Case
    {
        // The section's bound counts unless it is -1; then the definition's applies. A maximum of
        // 0 or less that comes out of this means no limit.
        int sectionMin, sectionMax, defMin, defMax;
        std::u16string term, expected;
    };
    // With bounds 3 and 10, ab is too short and gives an empty term, while twelve letters are cut
    // to ten plus the mark. The mark is not counted, so the result has 15 characters. With the
    // section's own 1 and 4, ab is long enough and abcde becomes abcd and the mark.
    const Case cases[] = {
        {-1, -1, 3, 10, u"ab", u""},
        {-1, -1, 3, 10, u"abc", u"abc"},
        {-1, -1, 3, 10, u"abcdefghijkl", u"abcdefghij(...)"},
        {-1, -1, 3, 0, u"abcdefghijkl", u"abcdefghijkl"},
        {-1, -1, 3, -5, u"abcdefghijkl", u"abcdefghijkl"},
        {-1, 0, 3, 10, u"abcdefghijkl", u"abcdefghijkl"}, // the section's own 0: no limit
        {1, 4, 3, 10, u"ab", u"ab"},
        {1, 4, 3, 10, u"abcde", u"abcd(...)"},
        {0, -1, 3, 10, u"", u""},
        // Never half a character: a pair that the limit would cut stays out whole.
        {-1, -1, 0, 3, u"ab\U0001F600c", u"ab(...)"},
        {-1, -1, 0, 4, u"ab\U0001F600c", u"ab\U0001F600(...)"},
    };
    for (const Case& c : cases) {
        const InDef fixture;
        fixture.section->SetMinTermLength(c.sectionMin);
        fixture.section->SetMaxTermLength(c.sectionMax);
        fixture.def->SetMinTermLength(c.defMin);
        fixture.def->SetMaxTermLength(c.defMax);
        // Lengths are in UTF-16 units: the emoji takes two, so ab, the emoji and c make five. A
        // limit of 3 would fall inside the pair and keeps just ab; a limit of 4 falls behind it
        // and keeps the emoji.
        const String term(c.term.c_str(), static_cast<int>(c.term.size()));
        EXPECT_EQ(c.expected, KelmarTest::Wide(fixture.section->GetTermTrimmedToBounds(term))) << Ascii(term);
    }
    // Even a term that fits needs the definition, because the section in question has no bounds of
    // its own to go by.
    EXPECT_EQ("!pIndexDef.IsEmpty()", KelmarTest::AssertedCondition(KelmarTest::RaisedText(
                                          [] { Section(u"X")->GetTermTrimmedToBounds(String(u"a")); })));
}

// The cut in place: a term with a block of its own takes it there, and a term that
// shares its block leaves the sharer's text as it was.
TEST(IndexSection, TermCutInPlaceLeavesSharersAlone)
{
    // The same cut with and without a second string on the same text. Where the result outgrows
    // the term, as when the six units of abcdef become nine, writing in place needs more room than
    // the old text took.
    struct Case
    {
        std::u16string term;
        int maximum;
        bool shared;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"abcdefghijkl", 4, false, u"abcd(...)"},     {u"abcdefghijkl", 4, true, u"abcd(...)"},
        {u"abcdef", 4, false, u"abcd(...)"}, // longer after the cut than before
        {u"ab\U0001F600cdefgh", 3, false, u"ab(...)"}, {u"ab\U0001F600cdefgh", 3, true, u"ab(...)"},
    };
    for (const Case& c : cases) {
        String term(c.term.c_str(), static_cast<int>(c.term.size()));
        // Copied before the cut, so that it holds the original text at the time the term is
        // changed. In unshared cases it is an empty string and plays no part.
        const String sharer = c.shared ? term : String();
        KelmarDef::CutTermToMaximum(term, c.maximum);
        EXPECT_EQ(c.expected, KelmarTest::Wide(term)) << Ascii(term);
        if (c.shared) {
            EXPECT_EQ(c.term, KelmarTest::Wide(sharer)) << Ascii(sharer);
        }
    }
}

// The argument says whether the definition's delimiter may stand in. It matters while the section
// has none; once the section has its own, both calls return that.
TEST(IndexSection, HierarchicalDelimiterFallsBackOnlyWhenInherited)
{
    const InDef fixture;
    fixture.def->SetHierarchicalDescriptorDelimiter(String(u"/"));
    EXPECT_EQ("/", Ascii(fixture.section->GetHierarchicalDescriptorDelimiter(true)));
    EXPECT_EQ("", Ascii(fixture.section->GetHierarchicalDescriptorDelimiter(false)));
    fixture.section->SetHierarchicalDescriptorDelimiter(String(u"--"));
    EXPECT_EQ("--", Ascii(fixture.section->GetHierarchicalDescriptorDelimiter(true)));
    EXPECT_EQ("--", Ascii(fixture.section->GetHierarchicalDescriptorDelimiter(false)));

    // Without a definition, asking for the section's own delimiter works and gives an empty text.
    // Asking with inheritance raises, as there is nothing to inherit from.
    const IndexSectionPtr loose = Section(u"X");
    EXPECT_EQ("", Ascii(loose->GetHierarchicalDescriptorDelimiter(false)));
    EXPECT_EQ("!pIndexDef.IsEmpty()", KelmarTest::AssertedCondition(KelmarTest::RaisedText(
                                          [&] { loose->GetHierarchicalDescriptorDelimiter(true); })));
}

// The path from section to definition to set, first without a set and then with one. GetLanguage
// falls back to a default when there is no set, whereas GetDisplayLabel without a language raises.
TEST(IndexSection, LanguageAndLabelOfTheSet)
{
    const InDef fixture;
    fixture.section->SetDisplayLabel(kGerman, String(u"Personen"));
    EXPECT_EQ(LCID_KELMAR_DEFAULT, fixture.section->GetLanguage());
    EXPECT_TRUE(fixture.section->GetDefinitionSet().IsNull());
    EXPECT_TRUE(fixture.section->GetScriptStorage().IsNull());
    EXPECT_EQ("!pDefinitionSet.IsEmpty()", KelmarTest::AssertedCondition(KelmarTest::RaisedText(
                                               [&] { fixture.section->GetDisplayLabel(); })));
    const DefinitionSetPtr set = CreateDefinitionSet(false);
    // Attaching the definition is enough; the section needs no step of its own. It also follows
    // later changes of the set's language, and for 0x409, where it has no label, it answers with
    // an empty text.
    set->AttachIndexDef(fixture.def);
    set->SetLanguage(kGerman);
    EXPECT_EQ(kGerman, fixture.section->GetLanguage());
    EXPECT_EQ("Personen", Ascii(fixture.section->GetDisplayLabel()));
    set->SetLanguage(0x409);
    EXPECT_EQ("", Ascii(fixture.section->GetDisplayLabel()));
}

// Names and paths are put together from the IDs of the definition and the section, so renaming
// either changes where its scripts are looked for.
TEST(IndexSection, Scripts)
{
    const InDef fixture;
    const IndexSectionPtr& s = fixture.section;
    EXPECT_EQ("Persons_OnAddIndexTermManually", Ascii(s->GetFunctionName(String(u"OnAddIndexTermManually"))));
    // The VBScript body assigns the argument to the function's name, which is how that language
    // returns a value: left as generated, the function hands the term back unchanged. Public gives
    // an empty Sub with no parameter instead.
    EXPECT_EQ("Function Persons_OnAddIndexTermManually(IndexTerm)\r\n"
              "  Persons_OnAddIndexTermManually = IndexTerm\r\nEnd Function",
              Ascii(s->GenerateEmptyFunction(String(u"OnAddIndexTermManually"), String(u"VBScript"))));
    EXPECT_EQ("function Persons_OnAddIndexTermManually() {\r\n}",
              Ascii(s->GenerateEmptyFunction(String(u"OnAddIndexTermManually"), String(u"JScript"))));
    EXPECT_EQ("Sub Persons_Public()\r\nEnd Sub",
              Ascii(s->GenerateEmptyFunction(String(u"Public"), String(u"VBScript"))));
    // No group and Everyone share the general root; other groups get a folder of their own. The
    // comparison counts case, so everyone is treated as an ordinary group.
    const struct
    {
        const char16_t* group;
        const char* root;
    } roots[] = {
        {u"", "/Scripts/IndexSections/"},
        {u"Everyone", "/Scripts/IndexSections/"},
        {u"everyone", "/Scripts/Groups/everyone/IndexSections/"},
        {u"Staff", "/Scripts/Groups/Staff/IndexSections/"},
    };
    for (const auto& r : roots) {
        EXPECT_EQ(r.root, Ascii(s->GetScriptRootPath(String(r.group))));
        EXPECT_EQ(std::string(r.root) + "Main/Persons", Ascii(s->GetScriptPath(String(r.group))));
    }
    s->SetScriptEvents();
    // After SetScriptEvents the section offers itself as the scriptable object. The cast compares
    // the two as pointers to the same base.
    EXPECT_TRUE(s->GetScriptableObject().Get() == static_cast<Actwell::ScriptableObjectBase*>(s.Get()));

    const IndexSectionPtr loose = Section(u"X");
    // Both calls need the definition, the function name too, although the name seen above contains
    // just the section's ID.
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { loose->GetFunctionName(String(u"Public")); }, [&] { loose->GetScriptPath(String()); }})
        EXPECT_EQ("!pIndexDef.IsEmpty()", KelmarTest::AssertedCondition(KelmarTest::RaisedText(call)));
}

} // namespace
