/*
 * Checks what a document reports before it can be saved: required fields that are empty, and
 * fields whose terms an index does not confirm. The first group of tests collects paths of empty
 * required fields and compares them in order while values, groups and definitions change. The
 * second uses a fake index that records which terms it was asked for, first for one field, then
 * for a subtree, and last for a persistent document that must refuse with a full message.
 */
#include "kelmardoc_IndexingSupport.h"
#include "kelmardoc_MemoryStore.h"

#include <kelmardoc_persistentdocument.h>

#include <KelmarDef_FieldDef.h>
#include <KelmarDef_Segment.h>
#include <KelmarDef_Tag.h>

#include <platform/registry_testing.h>

#include <functional>

namespace KelmarDocTest {

using namespace KelmarDoc;
using Paths = std::vector<std::string>;

namespace {

// Returns the paths the block reports, in the order reported, which the tests compare as well.
Paths EmptyRequired(const BlockPtr& block)
{
    vosk::ArrayT<String> paths;
    // The first entry is put in beforehand and skipped when reading. If the call cleared the
    // array, its first path would land in that slot and be missing from the result.
    paths.Add(String(u"earlier")); // entries are appended
    block->CollectEmptyRequiredFields(paths);
    Paths texts;
    for (int i = 1; i < paths.Count(); ++i)
        texts.push_back(Text(paths[i]));
    return texts;
}

} // namespace

TEST(RequiredFields, MissingEmptyAndHierarchicalFieldsAreReported)
{
    const DocumentPtr document = NewUnitDocument();
    const BlockPtr root = document->GetRootBlock();
    const std::string key = Text(root->GetPath());
    // Q is missing; M belongs to a group that does not occur; P is required only
    // when A is "P".
    EXPECT_EQ(EmptyRequired(root), (Paths{key + "/Q"}));

    // A field that exists without a value is reported under the same path as one that does not
    // exist.
    const FieldPtr q = root->CreateChildField(u"Q", String());
    EXPECT_EQ(EmptyRequired(root), (Paths{key + "/Q"}));
    q->SetValue(String(u"filled"));
    EXPECT_EQ(EmptyRequired(root), Paths{});
    // The value "filled" is still there, yet the hierarchical state alone makes the field count as
    // empty.
    q->SetHierarchical(true);
    EXPECT_EQ(EmptyRequired(root), (Paths{key + "/Q"}));
    q->SetValue(String(u"again")); // a value change ends the hierarchical state

    // Q has its value again by now, so P is the one path left, and it appears solely because A now
    // reads "P".
    root->SetChildFieldValue(u"A", u"P");
    EXPECT_EQ(EmptyRequired(root), (Paths{key + "/P"}));
}

TEST(RequiredFields, GroupMembersAreCheckedPerOccurrence)
{
    const DocumentPtr document = NewUnitDocument();
    const BlockPtr root = document->GetRootBlock();
    const std::string key = Text(root->GetPath());
    root->SetChildFieldValue(u"Q", u"q");
    const FieldPtr first = root->CreateChildField(u"G", String());
    const FieldPtr member = first->CreateChildField(u"M", String(u"m"));
    // The second G has an N but no M. The M of the first group does not make up for it, so the
    // path names occurrence 1.
    const FieldPtr second = root->CreateChildField(u"G", String());
    second->CreateChildField(u"N", String(u"n"));
    EXPECT_EQ(EmptyRequired(root), (Paths{key + "/G[1].M"}));

    // Emptying the first M adds its path ahead of the other, as the occurrences are reported in
    // order.
    member->SetValue(String());
    EXPECT_EQ(EmptyRequired(root), (Paths{key + "/G[0].M", key + "/G[1].M"}));
    member->SetHierarchical(true); // a hierarchical member that exists is never reported
    EXPECT_EQ(EmptyRequired(root), (Paths{key + "/G[1].M"}));

    // Child blocks follow their parent.
    const BlockPtr child = root->CreateChildBlock(BlockDef(u"UNITS.SUB", IndexingDefinitions()));
    child->SetChildFieldValue(u"KEY", u"2");
    // The new child has no Q of its own and is reported under its own path; the parent's Q is
    // filled and does not count for it.
    EXPECT_EQ(EmptyRequired(root), (Paths{key + "/G[1].M", Text(child->GetPath()) + "/Q"}));
}

// A field is required by its own definition: one made from a definition that
// requires it is reported where the segment's definition of its tag requires
// nothing, among the block's fields and among a group's members.
TEST(RequiredFields, AFieldIsRequiredByItsOwnDefinition)
{
    // A second reading of the definitions, whose B and N are always required.
    const KelmarDef::DefinitionSetPtr other = LoadIndexingDefinitions();
    // Only the definitions of this second reading are changed. The documents below are built on
    // another set, so a reported B or N can only stem from the definition the field itself
    // carries.
    Holdwell::CoPtr<KelmarDef::ISegment> segment;
    ASSERT_TRUE(other->FindSegment(u"UNIT", segment));
    KelmarDef::FieldDefPtr b, n;
    ASSERT_TRUE(segment->FindRootFieldDef(u"B", b));
    ASSERT_TRUE(segment->FindFieldDef(u"N", n));
    const KelmarDef::ConditionExpressions::ExpressionPtr required(
        new KelmarDef::ConditionExpressions::BoolLiteral(true));
    b->SetRequiredCondition(required);
    n->SetRequiredCondition(required);

    {
        const DocumentPtr document = NewUnitDocument();
        const BlockPtr root = document->GetRootBlock();
        // Passing a definition instead of a tag gives the field that very definition, and not the
        // one its segment has for the tag.
        root->CreateChildField(KelmarDef::FieldDefPtrC(b), String());
        const std::string key = Text(root->GetPath());
        EXPECT_EQ(EmptyRequired(root), (Paths{key + "/B", key + "/Q"}));
    }
    const DocumentPtr document = NewUnitDocument();
    const BlockPtr root = document->GetRootBlock();
    root->CreateChildField(u"G", String())->CreateChildField(KelmarDef::FieldDefPtrC(n), String());
    const std::string key = Text(root->GetPath());
    // Making N in the group does not supply M, so the group reports both, before the Q the block
    // lacks.
    EXPECT_EQ(EmptyRequired(root), (Paths{key + "/G[0].M", key + "/G[0].N", key + "/Q"}));
}

// The definitions with a required condition are kept per segment between checks:
// every change of the definitions made after a check shows in the next one, each
// step on the definitions the one before left.
TEST(RequiredFields, ChangedDefinitionsShowInTheNextCheck)
{
    // The steps alter the definitions for good, so the test reads a set of its own and leaves the
    // shared one as it was.
    const KelmarDef::DefinitionSetPtr set = LoadIndexingDefinitions();
    Holdwell::CoPtr<KelmarDef::ISegment> segment;
    ASSERT_TRUE(set->FindSegment(u"UNIT", segment));
    // Looks the definition up at each use, so a step gets what the segment holds at that moment,
    // after earlier removals and additions.
    const auto def = [&](const char16_t* tag) {
        KelmarDef::FieldDefPtr found;
        EXPECT_TRUE(segment->FindFieldDef(tag, found)) << Text(String(tag));
        return found;
    };
    const KelmarDef::ConditionExpressions::ExpressionPtr always(
        new KelmarDef::ConditionExpressions::BoolLiteral(true));
    const DocumentPtr document = NewUnitDocument(set);
    const BlockPtr root = document->GetRootBlock();
    const std::string key = Text(root->GetPath());
    // Each step states the full expected result, not the difference. The first changes nothing: it
    // makes a check run on the definitions as read, so the later ones meet whatever that check
    // kept.
    const struct
    {
        const char* name;
        std::function<void()> change;
        Paths required;
    } steps[] = {
        {"as read", [] {}, {"/Q"}},
        {"a condition set", [&] { def(u"B")->SetRequiredCondition(always); }, {"/B", "/Q"}},
        {"a condition set on a member, another taken away",
         [&] {
             def(u"N")->SetRequiredCondition(always);
             // An empty expression takes the condition away again, so B drops out of the report
             // though it is still missing from the block.
             def(u"B")->SetRequiredCondition({});
         },
         {"/Q"}}, // G does not occur
        {"a definition with a condition removed", [&] { segment->RemoveFieldDef(def(u"Q")); }, {}},
        {"a definition with a condition added",
         [&] {
             const KelmarDef::TagPtr tag = KelmarDef::CreateTag(true);
             tag->SetID(String(u"Z"));
             const KelmarDef::FieldDefPtr added = KelmarDef::FieldDef::Create(true);
             added->SetTag(tag);
             // No field Z is ever created, so the added definition is reported as missing from
             // this step on.
             added->SetRequiredCondition(always);
             segment->AddFieldDef(added);
         },
         {"/Z"}},
        {"the group occurs", [&] { root->CreateChildField(u"G", String()); }, {"/G[0].M", "/G[0].N", "/Z"}},
    };
    for (const auto& step : steps) {
        step.change();
        Paths expected;
        for (const std::string& path : step.required)
            expected.push_back(key + path);
        // In the last step one new G brings two paths at once: M was required from the start and N
        // since the third step, but neither could be reported while no group occurred.
        EXPECT_EQ(EmptyRequired(root), expected) << step.name;
    }
}

// ---- fields against an index --------------------------------------------------------------

namespace {

// "Checked" holds "one" and "three" with a reliable hit, "two" with unreliable hits
// only; "Words" holds nothing.
FakeIndex::Sections CheckedSection()
{
    // Each flag is one hit, true for a reliable one. "three" has an unreliable hit before its
    // reliable one, so a check that looked at the first hit alone would fail it.
    return {{"Checked", {{"one", {true}}, {"two", {false, false}}, {"three", {false, true}}}}, {"Words", {}}};
}

} // namespace

TEST(IndexCheck, AFieldPassesWhenEveryTermHasAReliableHit)
{
    const DocumentPtr document = NewUnitDocument();
    const BlockPtr root = document->GetRootBlock();
    // The index owns the fake; this pointer is for reading and clearing its list of questions and
    // must not be used once the index is gone.
    FakeIndex* fake = nullptr;
    const Holdwell::CoPtrC<KelmarIdx::IIndex> index = FakeIndex::Create(CheckedSection(), fake);
    FakeIndex* other = nullptr;
    const Holdwell::CoPtrC<KelmarIdx::IIndex> withoutSection = FakeIndex::Create({{"Words", {}}}, other);
    // A null index stands for having none: fields that need no lookup must pass with it, and a C
    // with a term must fail.
    const Holdwell::CoPtrC<KelmarIdx::IIndex> none;

    struct Case
    {
        // Each case sets one value on the shared root and names the index to use, the verdict and
        // the terms asked in order. For "one;two;three" the lookup goes to "one", which passes,
        // then "two", whose hits are all unreliable, and ends there.
        const char16_t* tag;
        const char16_t* value;
        const Holdwell::CoPtrC<KelmarIdx::IIndex>* index;
        bool passes;
        std::vector<std::string> asked;
    };
    const Case cases[] = {
        {u"A", u"no check on save", &none, true, {}},
        {u"A", u"no check on save", &index, true, {}},
        {u"C", u"", &none, true, {}},
        {u"C", u"one", &none, false, {}},
        {u"C", u"one", &withoutSection, false, {}},
        {u"C", u"one;three", &index, true, {"one", "three"}},
        {u"C", u"one;two;three", &index, false, {"one", "two"}}, // the third is never asked
        {u"C", u"one;four", &index, false, {"one", "four"}},     // no descriptor
        {u"C", u"one;;three", &index, true, {"one", "three"}},   // no empty term between
    };
    for (const Case& c : cases) {
        root->SetChildFieldValue(c.tag, String(c.value));
        // Cleared for each case, otherwise the terms of earlier cases would still be in the list.
        fake->asked.clear();
        EXPECT_EQ(root->CheckFieldThroughIndex(*c.index, root->GetChildField(c.tag)), c.passes)
            << Text(String(c.tag)) << " '" << Text(String(c.value)) << "'";
        EXPECT_EQ(fake->asked, c.asked) << Text(String(c.value));
    }
    EXPECT_EQ(Asserted([&] { root->CheckFieldThroughIndex(index, FieldPtrC()); }), "!pField.IsEmpty()");
}

TEST(IndexCheck, UncheckedFieldsOfTheSubtreeAreCollectedAsPaths)
{
    const DocumentPtr document = NewUnitDocument();
    const BlockPtr root = document->GetRootBlock();
    // One confirmed term does not save the field: "two" has unreliable hits only, so the whole C
    // is reported, and once.
    root->SetChildFieldValue(u"C", u"one;two");
    // This M passes, so the first group is left out of the result, while the second is still named
    // by its own number, G[1].
    root->CreateChildField(u"G", String())->CreateChildField(u"M", String(u"three"));
    root->CreateChildField(u"G", String())->CreateChildField(u"M", String(u"four"));
    const BlockPtr child = root->CreateChildBlock(BlockDef(u"UNITS.SUB", IndexingDefinitions()));
    child->SetChildFieldValue(u"KEY", u"2");
    child->SetChildFieldValue(u"C", u"two");

    FakeIndex* fake = nullptr;
    const Holdwell::CoPtrC<KelmarIdx::IIndex> index = FakeIndex::Create(CheckedSection(), fake);
    vosk::ArrayT<String> paths;
    vosk::ArrayInserterT<String> inserter(&paths);
    root->CollectIndexUncheckedFields(index, inserter);
    Paths texts;
    for (int i = 0; i < paths.Count(); ++i)
        texts.push_back(Text(paths[i]));
    const std::string key = Text(root->GetPath());
    EXPECT_EQ(texts, (Paths{key + "/C", key + "/G[1].M", Text(child->GetPath()) + "/C"}));
}

TEST(IndexCheck, APersistentDocumentWithUncheckedFieldsIsRefusedNamingThemUnderTheirBlocks)
{
    // Declared first and so destroyed last: the temporary registry outlasts the session and the
    // document made below.
    platform::TemporaryRegistry registry;
    const KelmarDef::DefinitionSetPtr set = LoadIndexingDefinitions();
    set->SetLanguage(0x409);
    const Holdwell::AutoPtr<MemorySession> session(
        new MemorySession(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(set)));
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
    ASSERT_TRUE(set->FindDocumentDef(String(u"UNITS"), def));
    const PersistentDocumentPtr document =
        session->CreateDocument(def, KelmarDef::DocKey(u"UNITS   00000001"));
    const BlockPtr root = document->GetRootBlock();
    root->SetChildFieldValue(u"A", u"Fonds");
    const std::string rootKey = Text(root->GetPath());

    FakeIndex* fake = nullptr;
    const Holdwell::CoPtrC<KelmarIdx::IIndex> index = FakeIndex::Create(CheckedSection(), fake);
    // The same document is accepted while its terms are confirmed, which shows that the later
    // refusal comes from the values and not from the setup.
    root->SetChildFieldValue(u"C", u"one;three");
    EXPECT_NO_THROW(document->CheckFieldsAgainstIndex(index));

    root->SetChildFieldValue(u"C", u"one;two");
    const BlockPtr child = root->CreateChildBlock(BlockDef(u"UNITS.SUB", set));
    child->SetChildFieldValue(u"KEY", u"2");
    child->SetChildFieldValue(u"C", u"four");
    try {
        document->CheckFieldsAgainstIndex(index);
        // Reached only if the call returns normally; without it a check that raised nothing would
        // let the test pass.
        ADD_FAILURE() << "no error";
    } catch (const Faulter::InformativeException& e) {
        const auto* info = dynamic_cast<const EmptyRequiredFieldsErrorInfo*>(e.GetExceptionInfo().Get());
        ASSERT_NE(info, nullptr);
        // Each block is announced with its number in the tree, a title and its key, followed by
        // its failing fields. The titles are put together from the values: the root has A "Fonds"
        // and "one" as the first term of C, while the child has no A, so its title begins with the
        // dash.
        EXPECT_EQ(Text(info->GetMessage_()), "Couldn't save document with key UNITS   00000001 because it "
                                             "contains wrong descriptor(s).\r\n\r\n"
                                             "Block: 1. 'Fonds - one' (UNIT    00000001)\r\n - C - \r\n"
                                             "Block: 1.1. ' - four' (UNIT    00000002)\r\n - C - \r\n");
        // The message names both blocks, but the path holds a single field, the first one that
        // failed.
        EXPECT_EQ(Text(info->GetPath()), rootKey + "/C");
    }
}

} // namespace KelmarDocTest
