/*
 * Checks how a field's stored value becomes display text, list entries and generated values.
 * LookupDocument overrides the two document calls that fetch data for a field, so a test sets what
 * is found through public members and then reads back the number of look-ups or the last
 * statement. Fields reach those overrides only while they belong to such a document; a field made
 * with new and given just a definition stands for the unlinked case. RuleSetImpl plays the rule
 * set handed to GenerateValue. Order matters within a test, because a field caches its display
 * values and a definition is shared by its fields.
 */
#include "kelmardoc_FieldsFixture.h"

#include <KelmarDef_GenerationRules.h>
#include <KelmarDef_ListSources.h>

#include <Holdwell_ComObj.h>

namespace KelmarDocTest {

using namespace KelmarDoc;
using KelmarTest::AssertedCondition;
using KelmarTest::RaisedText;
using StringArray = vosk::ArrayT<String>;

namespace {

// A document whose look-up finds `entries` (or, unless `found`, nothing) and whose SQL selects
// `selected`; it counts the look-ups and keeps the last statement.
class LookupDocument : public Document
{
public:
    LookupDocument() : Document(false) {}

    using Document::GetLookupArray;
    // Declaring this override hides any other base overload of the name, hence the
    // using-declaration above.
    bool GetLookupArray(const FieldPtrC&, unsigned long language, StringArray& displayTexts,
                        StringArray& keys) const override
    {
        EXPECT_EQ(language, kEnglish);
        // Counted before `found` is tested, so a look-up that finds nothing counts too.
        ++lookups;
        // Both arrays are emptied first, so a failed look-up hands back no old entries. `keys`
        // stays empty even on success; the tests judge the display texts alone.
        displayTexts.Empty();
        keys.Empty();
        if (!found)
            return false;
        for (const char16_t* entry : entries)
            displayTexts.Add(String(entry));
        return true;
    }
    void SelectColumnValues(const BlockPtrC& block, const String& sql, StringArray& values) const override
    {
        EXPECT_FALSE(block.IsNull());
        // Each call overwrites the last statement, so a test must clear it to prove that none ran.
        statement = Text(sql);
        values.Empty();
        for (const char16_t* value : selected)
            values.Add(String(value));
    }

    bool found = true;
    std::vector<const char16_t*> entries{u"Berlin", u"Bonn"};
    std::vector<const char16_t*> selected;
    // Mutable, as is `statement`, because the overrides that write them are const.
    mutable int lookups = 0;
    mutable std::string statement;
};

// Gives a document with one root block of segment U and KEY 1. The caller must hold the returned
// pointer for the whole test if it wants to change `entries` or `found` later on.
Holdwell::AutoPtr<LookupDocument> NewLookupDocument()
{
    Holdwell::AutoPtr<LookupDocument> document(new LookupDocument);
    document->CreateRootBlock(BlockDef(u"U", FieldsDefinitions()))->SetChildFieldValue(u"KEY", u"1");
    return document;
}

std::string Shown(const FieldPtrC& field, bool requery = false, bool useLookup = true)
{
    return Text(field->GetDisplayValue(kEnglish, requery, useLookup));
}

// The rules chosen by tag: a literal rule per tag.
class RuleSetImpl : public Holdwell::UnknownImplBase, public KelmarDef::IGenerationRuleSet
{
public:
    // The value is put into a String, but the tag is kept as a bare pointer, so it must outlive
    // the set; string literals do.
    void Add(const char16_t* tag, const char16_t* value)
    {
        const Holdwell::CoPtr<KelmarDef::LiteralRule> rule = KelmarDef::LiteralRule::Create();
        rule->SetValue(String(value));
        m_Rules.emplace_back(tag, KelmarDef::GenerationRulePtr(rule));
    }
    bool FindRule(const Textura::LightStringT<char16_t>& tagID,
                  KelmarDef::GenerationRulePtr& rule) const override
    {
        for (const auto& [tag, held] : m_Rules) {
            // Compares the characters, not the pointers. With the same tag added twice the first
            // entry wins.
            if (std::u16string(tag) == Textura::ToStdString(tagID)) {
                rule = held;
                return true;
            }
        }
        // Clears the caller's pointer on a miss, so a rule from an earlier call can't be taken for
        // this one's.
        rule = KelmarDef::GenerationRulePtr();
        return false;
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        return Holdwell::AnswerInterface<KelmarDef::IGenerationRuleSet>(iid, this, object) ? S_OK
                                                                                           : E_NOINTERFACE;
    }

private:
    std::vector<std::pair<const char16_t*, KelmarDef::GenerationRulePtr>> m_Rules;
};

using RuleSet = Holdwell::UnknownImplT<RuleSetImpl>;

} // namespace

TEST(DisplayValues, StoredValuesEmptyDisplayValuesAndLookUps)
{
    const Holdwell::AutoPtr<LookupDocument> document = NewLookupDocument();
    const BlockPtr root = document->GetRootBlock();
    root->SetChildFieldValue(u"NOTE", u"stored");
    EXPECT_EQ(Shown(root->GetChildField(u"NOTE")), "stored");
    // EMP holds no value and shows a text for that; T, empty as well, shows nothing.
    EXPECT_EQ(Shown(root->GetChildField(u"EMP")), "(none)");
    EXPECT_EQ(Shown(root->GetChildField(u"T")), "");

    // The second SQL form: what the document's look-up finds for the key.
    const FieldPtr place = root->GetChildField(u"L2");
    place->SetValue(u"7");
    EXPECT_EQ(Shown(place), "Berlin;Bonn");
    // Without useLookup the found texts give way to the stored key. The look-up still takes place:
    // the loop below gets the key-not-found text with either flag.
    EXPECT_EQ(Shown(place, true, false), "7");
    // From here on requery must be true, or the cached texts would hide the change.
    document->found = false;
    for (const bool useLookup : {true, false})
        EXPECT_EQ(Shown(place, true, useLookup), "7 (key not found)") << useLookup;

    // A definition but no document: there is nobody to ask for the texts, so the value is shown
    // with the reason.
    const FieldPtr loose(new Field(false));
    loose->SetFieldDef(UnitFieldDef(FieldsDefinitions(), u"L2"));
    loose->SetValue(u"7");
    EXPECT_EQ(Shown(loose), "7 (field not linked to document)");
    const FieldPtr emptyPlace = root->CreateChildField(u"L2", String());
    EXPECT_EQ(Shown(emptyPlace, true), "") << "an empty key is not looked up";
}

TEST(DisplayValues, TheCacheLivesUntilTheNextChangeOfTheValue)
{
    const Holdwell::AutoPtr<LookupDocument> document = NewLookupDocument();
    const FieldPtr place = document->GetRootBlock()->GetChildField(u"L2");
    // Neither this count nor the access by index two lines on starts a look-up when requery is
    // false; the total of 1 below includes them.
    EXPECT_EQ(place->GetDisplayValuesCount(kEnglish, false), 0);
    place->SetValue(u"7");
    EXPECT_EQ(Text(place->GetDisplayValueByIndex(0, kEnglish, false, true)), "") << "it never queries itself";
    EXPECT_EQ(Shown(place), "Berlin;Bonn");
    // The second call is served from the cache, which the count of 1 proves.
    EXPECT_EQ(Shown(place), "Berlin;Bonn");
    EXPECT_EQ(document->lookups, 1);
    EXPECT_EQ(place->GetDisplayValuesCount(kEnglish, false), 2);
    EXPECT_EQ(Text(place->GetDisplayValueByIndex(1, kEnglish, false, true)), "Bonn");
    // The two indexes just outside 0 to 1 give an empty text and raise nothing.
    for (const int index : {-1, 2})
        EXPECT_EQ(Text(place->GetDisplayValueByIndex(index, kEnglish, false, true)), "") << index;

    document->entries = {u"Köln"};
    EXPECT_EQ(Shown(place), "Berlin;Bonn") << "no change of the value: the cache stands";
    place->SetValue(u"7");
    EXPECT_EQ(document->lookups, 1) << "the same value is no change";
    // A real change drops the cache, so the next display asks again and sees the new entry.
    place->SetValue(u"8");
    EXPECT_EQ(Shown(place), "K\xF6ln"); // as Text() narrows it
    EXPECT_EQ(document->lookups, 2);
    // Requery makes even a count ask the document: this is the third look-up, and the access by
    // index on the next line the fourth, though it shows the stored key.
    EXPECT_EQ(place->GetDisplayValuesCount(kEnglish, true), 1);
    EXPECT_EQ(Text(place->GetDisplayValueByIndex(0, kEnglish, true, false)), "8");
    EXPECT_EQ(document->lookups, 4);
    EXPECT_EQ(Text(place->ComposeDisplayValue(kEnglish)), "8");
}

TEST(DisplayValues, AGroupsDisplayLineJoinsTheChosenMembersCleaned)
{
    const DocumentPtr document = NewFieldsDocument();
    const FieldPtr group = document->GetRootBlock()->GetChildField(u"CG");
    // Cleaning strips the outer blanks and folds inner runs into one: " a  b " becomes "a b".
    group->SetChildFieldValue(u"X", u" a  b ");
    group->SetChildFieldValue(u"Y", u"c");
    group->SetChildFieldValue(u"Z", u"not in the line");
    EXPECT_EQ(Text(GetConcatenatedDisplay(group, String(u" / "), kEnglish)), "a b / c");
    // An empty member drops out together with its separator, so the line is "c" and not " / c".
    group->SetChildFieldValue(u"X", String());
    EXPECT_EQ(Text(GetConcatenatedDisplay(group, String(u" / "), kEnglish)), "c");
    // The group's own value leads the line, ahead of its members, and its tab is cleaned to a
    // blank.
    group->SetValue(u" own\tline ");
    group->SetChildFieldValue(u"X", u"x");
    EXPECT_EQ(Text(GetConcatenatedDisplay(group, String(u"; "), kEnglish)), "own line; x; c");

    EXPECT_TRUE(group->IsChildInConcatenatedDisplay(group->GetChildField(u"X")));
    EXPECT_FALSE(group->IsChildInConcatenatedDisplay(group->GetChildField(u"Z")));
    // A field that is no group answers false before containment is checked: X is no child of NOTE
    // either, yet nothing is raised.
    const FieldPtr note = document->GetRootBlock()->GetChildField(u"NOTE");
    EXPECT_FALSE(note->IsChildInConcatenatedDisplay(group->GetChildField(u"X"))) << "no group";
    // IP sits in group IG, so asking CG about it breaks the precondition that the field is a
    // child.
    const FieldPtr other = document->GetRootBlock()->GetChildField(u"IG")->GetChildField(u"IP");
    // The expected text is the asserted expression itself, so renaming a parameter in the library
    // changes what this compares.
    EXPECT_EQ(AssertedCondition(RaisedText([&] { group->IsChildInConcatenatedDisplay(other); })),
              "ContainsChildNode(pChildField)");
    EXPECT_EQ(AssertedCondition(RaisedText([&] { group->IsChildInConcatenatedDisplay(FieldPtrC()); })),
              "!pChildField.IsEmpty()");
    EXPECT_EQ(AssertedCondition(RaisedText([&] { GetConcatenatedDisplay(FieldPtrC(), String(), kEnglish); })),
              "!groupField.IsEmpty()");
}

TEST(DisplayValues, LabelsListSourcesAndLookUpValues)
{
    // Kept in a variable because its language and its LE definition are needed again, and because
    // SetListSource below changes a definition in it.
    const KelmarDef::DefinitionSetPtr set = LoadFieldsDefinitions();
    const DocumentPtr document = NewFieldsDocument(set);
    const BlockPtr root = document->GetRootBlock();
    const FieldPtr note = root->GetChildField(u"NOTE");
    EXPECT_EQ(Text(note->GetDisplayLabel(0x407)), "Notiz");
    // Language 0 stands for the definition set's own language.
    EXPECT_EQ(Text(note->GetDisplayLabel(0)), Text(note->GetDisplayLabel(set->GetLanguage())));
    EXPECT_EQ(note->GetDisplayLabelCount(), 2);
    const FieldPtr bare(new Field(false));
    // Without a definition the label raises, whereas the list source is null and the sorting
    // false.
    EXPECT_EQ(AssertedCondition(RaisedText([&] { bare->GetDisplayLabel(kEnglish); })),
              "Attempt to dereference NULL AutoPointer of class Holdwell::AutoPtrC<KelmarDef::FieldDef>.");
    EXPECT_TRUE(bare->GetListSource(kEnglish).IsNull());
    EXPECT_FALSE(bare->IsLookupValuesSorted(kEnglish));

    // The list source is picked per language with no fall-back: LE is sorted in English but has no
    // list in 0x407, German, and LS gives opposite answers for the two.
    const struct
    {
        const char16_t* tag;
        unsigned long language;
        bool sorted;
    } sorting[] = {
        {u"LE", kEnglish, true},  // an enumeration
        {u"LE", 0x407, false},    // no list
        {u"LS", kEnglish, false}, // an SQL list without sort columns
        {u"LS", 0x407, true},     // the second SQL form with sort columns
        {u"NOTE", kEnglish, false},
    };
    for (const auto& c : sorting)
        EXPECT_EQ(root->GetChildField(c.tag)->IsLookupValuesSorted(c.language), c.sorted)
            << Text(String(c.tag));

    // A list source set on one field is its definition's, which every field shares.
    const FieldPtr first = root->CreateChildField(u"T", String());
    const FieldPtr second = root->CreateChildField(u"T", String());
    first->SetListSource(
        kEnglish, Holdwell::CoPtr<KelmarDef::IListSource>(KelmarDef::CreateEnumListSource(kEnglish, false)));
    ASSERT_FALSE(second->GetListSource(kEnglish).IsNull());
    EXPECT_EQ(second->GetListSource(kEnglish)->GetType(), KelmarDef::lstEnum);
    EXPECT_TRUE(second->IsLookupValuesSorted(kEnglish));

    StringArray displayTexts, defaults, values;
    // Stale entries go in beforehand to show that GetLookupValues empties its arrays and doesn't
    // append.
    defaults.Add(String(u"stale"));
    root->GetChildField(u"LE")->GetLookupValues(kEnglish, displayTexts, defaults, values);
    ASSERT_EQ(displayTexts.Count(), 2);
    EXPECT_EQ(Text(displayTexts[1]), "closed");
    EXPECT_EQ(defaults.Count(), 0);
    const FieldPtr loose(new Field(false));
    // Outside a document even an enumeration yields no texts, and the old ones are still removed.
    loose->SetFieldDef(UnitFieldDef(set, u"LE"));
    displayTexts.Add(String(u"stale"));
    loose->GetLookupValues(kEnglish, displayTexts, defaults, values);
    EXPECT_EQ(displayTexts.Count(), 0);
}

TEST(GeneratedValues, RuleSetsAndTheDefinitionsRules)
{
    const Holdwell::AutoPtr<LookupDocument> document = NewLookupDocument();
    const FieldPtr field = document->GetRootBlock()->GetChildField(u"GEN");
    const Holdwell::CoPtr<RuleSet> chosen(new RuleSet);
    chosen->Add(u"GEN", u"chosen");
    const Holdwell::CoPtr<RuleSet> others(new RuleSet);
    others->Add(u"NOTE", u"not for GEN");
    // "current" is the value passed in, so it marks the cases where no rule applied. The set's
    // rule comes first; the definition's rules run only if the set has none and ruleSetOnly is
    // false. With 41 and 99 selected the result is 41 + 5 = 46 and 99 is ignored; with nothing
    // selected it is 1.
    const struct
    {
        const char* name;
        Holdwell::CoPtr<RuleSet> rules;
        bool ruleSetOnly;
        std::vector<const char16_t*> selected;
        const char* value;
    } cases[] = {
        {"the set's rule, set only", chosen, true, {}, "chosen"},
        {"the set's rule", chosen, false, {}, "chosen"},
        {"no rule in the set, set only", others, true, {}, "current"},
        {"no set, set only", Holdwell::CoPtr<RuleSet>(), true, {}, "current"},
        // The definition's literal rule, then its increment rule, which stands last;
        // its input is the first value its statement selects.
        {"the definition's rules", others, false, {}, "1"},
        {"the definition's rules on a selected value",
         Holdwell::CoPtr<RuleSet>(),
         false,
         {u"41", u"99"},
         "46"},
    };
    for (const auto& c : cases) {
        document->selected = c.selected;
        // Cleared per case, or a statement from an earlier case would pass for this one's.
        document->statement.clear();
        String value(u"current");
        field->GenerateValue(value, c.ruleSetOnly, Holdwell::CoPtr<KelmarDef::IGenerationRuleSet>(c.rules));
        EXPECT_EQ(Text(value), c.value) << c.name;
        // Comparing with `chosen` is enough because it is the one set here with a rule for GEN. A
        // null set counts as having none.
        const bool definitionRules = !c.ruleSetOnly && c.rules.Get() != chosen.Get();
        EXPECT_EQ(document->statement, definitionRules ? "SELECT MAX(N) FROM {UNITS}" : "") << c.name;
    }
    // Outside a document no statement runs.
    const FieldPtr loose(new Field(false));
    loose->SetFieldDef(UnitFieldDef(FieldsDefinitions(), u"GEN"));
    String value;
    loose->GenerateValue(value, false, Holdwell::CoPtr<KelmarDef::IGenerationRuleSet>());
    // The same result as inside a document whose statement selects nothing.
    EXPECT_EQ(Text(value), "1");
}

} // namespace KelmarDocTest
