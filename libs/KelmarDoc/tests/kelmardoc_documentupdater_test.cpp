/*
 * Runs an updater that writes expression results into the fields of a document's blocks, against a
 * sample document of three blocks. Item and Updater turn brace lists into a specification and an
 * updater, DoUpdate applies it, and Values reads one field back from the blocks as a single line.
 * The fixture saves the sample first and then empties the store's log, so writes counted later
 * come from the update. That clean starting state also decides what a failed update leaves behind:
 * a clean document is reloaded, one with unsaved changes keeps whatever was written before the
 * failure.
 */
#include "kelmardoc_EvalSupport.h"

#include <kelmardoc_documentupdater.h>

#include <Streams_MemTypedStreams.h>

namespace KelmarDocTest {

namespace {

using namespace KelmarDoc;
using namespace KelmarDoc::FieldAssociation;
using KelmarTest::RaisedText;
using LightString = Textura::LightStringT<char16_t>;

// An aggregate, so that tests can write a field reference as a brace list. The pointers are
// borrowed; the tests pass literals, which outlive the calls.
struct Assoc
{
    const char16_t* path;
    // The value to match in a condition, the value to write in a target. Quoted 'x' is literal
    // text, Field(A) yields the value of field A, and an empty mask means the empty text.
    const char16_t* mask;
    // Selects where path is looked up. In an item without a group, pfGroupField refers to the
    // block itself, which is how R and A are reached that way below.
    ParentOfFieldEnum parent;
};

// An empty group makes the item work on whole blocks, a name such as GRP on the instances of that
// group. The search fields are the item's conditions, the target fields are what it writes.
UpdateDocumentSpecItemPtr Item(const char16_t* group, std::initializer_list<Assoc> search,
                               std::initializer_list<Assoc> targets)
{
    const UpdateDocumentSpecItemPtr item(new UpdateDocumentSpecItem);
    item->SetTagPath(String(group));
    for (const Assoc& a : search)
        item->AddSearchFieldData(String(a.path), String(a.mask), a.parent);
    for (const Assoc& a : targets)
        item->AddTargetFieldData(String(a.path), String(a.mask), a.parent);
    return item;
}

// Keeps the order of the list, which matters because DoUpdate works through the items from the
// back. The document is handed to DoUpdate directly, so here the statement is just read back
// through GetSQL.
DocumentUpdaterPtr Updater(std::initializer_list<UpdateDocumentSpecItemPtr> items)
{
    const Holdwell::AutoPtr<UpdateDocumentSpec> spec(
        new UpdateDocumentSpec(String(u"SELECT DOCKEY FROM EVAL")));
    for (const UpdateDocumentSpecItemPtr& item : items)
        spec->Add(item);
    return DocumentUpdaterPtr(new DocumentUpdater(spec));
}

// The value of `path` in each block, "-" where there is no such field.
std::string Values(const KelmarDoc::PersistentDocumentPtr& document, const char16_t* path)
{
    std::string all;
    for (int b = 0; b < document->GetBlockCount(); ++b) {
        FieldPtr field;
        // The flag keeps a field with empty text apart from an absent one. In the fresh sample B
        // is absent, empty, absent, which gives "-  -" with two spaces.
        const bool found = document->GetBlock(b)->FindDescendantField(LightString(path), field, false);
        all += (b ? " " : "") + (found ? Text(field->GetPlainValue()) : std::string("-"));
    }
    return all;
}

} // namespace

class UpdaterFixture : public EvalFixture
{
protected:
    // The save leaves the document clean and gives Reload something to fetch. The logs are cleared
    // after it, or Writes would count this save too.
    UpdaterFixture()
    {
        document->Save(Markwell::XMLUTF8);
        Store().calls.clear();
        Store().savedEncodings.clear();
    }
    MemoryDocumentService& Store() const { return *session->documents; }
    int Writes() const
    {
        // With start position 0, rfind can match at the very front alone, so this is a prefix test
        // on the log entries.
        return static_cast<int>(
            std::count_if(Store().calls.begin(), Store().calls.end(),
                          [](const std::string& c) { return c.rfind("Write ", 0) == 0; }));
    }
};

TEST(ParentOfFieldEnum, TheTextsAreTheNamesBothWays)
{
    const std::pair<ParentOfFieldEnum, const char*> rows[] = {
        {pfGroupField, "pfGroupField"}, {pfCurrentBlock, "pfCurrentBlock"}, {pfRootBlock, "pfRootBlock"}};
    for (const auto& [value, name] : rows) {
        EXPECT_EQ(Text(EnumToStringA(value)), name);
        EXPECT_EQ(Text(EnumToStringW(value)), name);
        // The two presets differ, so a conversion that reports success without storing a value is
        // caught: this one shows it for the first two rows, pfGroupField below for the last two.
        ParentOfFieldEnum read = pfRootBlock;
        EXPECT_TRUE(StringAToEnum(Textura::LightStringT<char>(name), read));
        EXPECT_EQ(read, value);
        read = pfGroupField;
        EXPECT_TRUE(StringWToEnum(String(Textura::StringT<char>(name)), read));
        EXPECT_EQ(read, value);
    }
    ParentOfFieldEnum kept = pfCurrentBlock;
    // Names are matched with their case, and a failed conversion leaves the output variable as it
    // was.
    EXPECT_FALSE(StringAToEnum(Textura::LightStringT<char>("pfrootblock"), kept));
    EXPECT_EQ(kept, pfCurrentBlock);
    EXPECT_TRUE(EnumToStringA(static_cast<ParentOfFieldEnum>(7)).IsEmpty());
    int names = 0;
    for (auto it = ParentOfFieldEnum_GetEnumStringsW(); !it.AtEnd(); it.Next())
        ++names;
    EXPECT_EQ(names, 3);
}

TEST_F(UpdaterFixture, ItemsRunFromTheLastToTheFirstAndEachDocumentIsSavedOnce)
{
    // The second item runs first and writes 'second' to B, then the first item overwrites it with
    // 'first'. Run front to back, B would end as 'second'.
    const DocumentUpdaterPtr updater = Updater({
        Item(u"", {}, {{u"B", u"'first'", pfCurrentBlock}}),
        Item(u"", {}, {{u"B", u"'second'", pfCurrentBlock}, {u"R", u"Field(A)", pfGroupField}}),
    });
    updater->DoUpdate(document);
    EXPECT_EQ(Values(document, u"B"), "first first first");
    EXPECT_EQ(Values(document, u"R"), "root A mid A leaf A") << "R[0] of each block, from its own A";
    EXPECT_EQ(Writes(), 1);
    EXPECT_EQ(Store().savedEncodings, (std::vector<Markwell::XMLEncoding>{Markwell::XMLUTF8}));
    EXPECT_FALSE(document->IsDirty());
}

// Without a group, the empty mask on B selects the middle block, whose B is empty, and passes over
// the root and leaf, which have no B. In a group item an absent field counts as empty: in the last
// row the root has no B, yet the condition holds and Bob's instance gets its ROLE.
TEST_F(UpdaterFixture, ConditionsOfWholeBlocksNeedTheFieldThoseOfGroupsTakeEmptyForMissing)
{
    struct Row
    {
        const char* name;
        UpdateDocumentSpecItemPtr item;
        const char16_t* path;
        // Values' output for the root, middle and leaf block in that order. The dash in "Ann -
        // hit" shows that an item with conditions creates no instance in a block without one.
        const char* expected;
    } const rows[] = {
        {"whole block, empty value",
         Item(u"", {{u"B", u"", pfCurrentBlock}}, {{u"A", u"'hit'", pfCurrentBlock}}), u"A",
         "root A hit leaf A"},
        {"whole block, into a group",
         Item(u"", {{u"GRP.NAME", u"'n'", pfGroupField}}, {{u"A", u"'hit'", pfGroupField}}), u"A",
         "root A mid A hit"},
        {"whole block, root condition",
         Item(u"", {{u"A", u"'root A'", pfRootBlock}}, {{u"B", u"Field(A)", pfCurrentBlock}}), u"B",
         "root A mid A leaf A"},
        {"group, empty or missing",
         Item(u"GRP", {{u"ROLE", u"", pfGroupField}}, {{u"NAME", u"'hit'", pfGroupField}}), u"GRP[0].NAME",
         "Ann - hit"},
        {"group, every matching instance",
         Item(u"GRP", {{u"ROLE", u"", pfGroupField}}, {{u"NAME", u"'hit'", pfGroupField}}), u"GRP[2].NAME",
         "hit - -"},
        {"group, block condition fails",
         Item(u"GRP", {{u"B", u"'x'", pfCurrentBlock}}, {{u"NAME", u"'hit'", pfGroupField}}), u"GRP[0].NAME",
         "Ann - n"},
        {"group, empty block condition on a missing field",
         Item(u"GRP", {{u"B", u"", pfCurrentBlock}, {u"NAME", u"'Bob'", pfGroupField}},
              {{u"ROLE", u"'found'", pfGroupField}}),
         u"GRP[1].ROLE", "found - -"},
    };
    int n = 10;
    for (const Row& row : rows) {
        // Starts from a fresh sample, numbered from 11, because the expected texts assume its own
        // values: the first row leaves "hit" in the middle block's A, where the second expects
        // "mid A".
        Build(++n);
        Updater({row.item})->DoUpdate(document);
        EXPECT_EQ(Values(document, row.path), row.expected) << row.name;
    }
}

TEST_F(UpdaterFixture, AGroupItemWithoutConditionsWritesTheFirstInstanceAndCreatesIt)
{
    // The middle block has no GRP, so instance 0 is created there. Instance 1 is left alone: empty
    // in the root and absent in the others, hence " - -" with a leading space.
    Updater({Item(u"GRP", {}, {{u"ROLE", u"'first'", pfGroupField}, {u"A", u"", pfRootBlock}})})
        ->DoUpdate(document);
    EXPECT_EQ(Values(document, u"GRP[0].ROLE"), "first first first");
    EXPECT_EQ(Values(document, u"GRP[1].ROLE"), " - -");
    EXPECT_EQ(Values(document, u"A"), " mid A leaf A") << "an empty mask writes the empty text";
}

TEST_F(UpdaterFixture, AnItemWithoutTargetsIsRefusedBeforeTheDocumentIsTouched)
{
    const std::string before = Dump(root);
    // The item without targets would run last, after the other had written A. The unchanged dump
    // thus proves that the whole list is checked in advance. The message counts items from 1.
    const DocumentUpdaterPtr updater = Updater({Item(u"GRP", {{u"NAME", u"'Bob'", pfGroupField}}, {}),
                                                Item(u"", {}, {{u"A", u"'x'", pfCurrentBlock}})});
    EXPECT_EQ(RaisedText([&] { updater->DoUpdate(document); }),
              "Item 1 of the update (group 'GRP') has no target fields.");
    EXPECT_EQ(Dump(root), before);
    EXPECT_FALSE(document->IsDirty());
    EXPECT_EQ(Writes(), 0);
}

TEST_F(UpdaterFixture, AFailedUpdateReloadsADocumentThatWasClean)
{
    // Item 2 runs first and writes A; item 1 then names a field the segment lacks.
    const DocumentUpdaterPtr updater = Updater({
        Item(u"", {}, {{u"NOPE", u"'x'", pfCurrentBlock}}),
        Item(u"", {}, {{u"A", u"'changed'", pfCurrentBlock}}),
    });
    const char* const raised = "The update's target field 'NOPE' can be neither found nor created in block "
                               "'EVAL    000000R1'.";
    EXPECT_EQ(RaisedText([&] { updater->DoUpdate(document); }), raised);
    EXPECT_EQ(Values(document, u"A"), "root A mid A leaf A");
    EXPECT_FALSE(document->IsDirty());
    EXPECT_EQ(Writes(), 0);

    // A reload that fails too leaves the update's error.
    Store().failLoad = true;
    EXPECT_EQ(RaisedText([&] { updater->DoUpdate(document); }), raised);
    Store().failLoad = false;

    // Unsaved changes of the user's stay as they are.
    ASSERT_TRUE(document->Reload());
    // Makes the document dirty before the update starts; a reload after the failure would throw
    // this value away.
    document->GetBlock(2)->SetChildFieldValue(u"B", u"mine");
    EXPECT_EQ(RaisedText([&] { updater->DoUpdate(document); }), raised);
    // The items run through one block before the next is taken: item 2 changed the root's A, item
    // 1 failed there, and the other two blocks were not reached.
    EXPECT_EQ(Values(document, u"A"), "changed mid A leaf A") << "the root block failed";
    EXPECT_EQ(Values(document, u"B"), "-  mine");
    EXPECT_TRUE(document->IsDirty());
}

TEST_F(UpdaterFixture, AGroupTargetTheInstanceCannotHoldNamesItsPath)
{
    // Bob is the root's second instance, hence index 1 in the reported path. Once the condition
    // has picked an instance, a target it cannot hold is an error.
    const DocumentUpdaterPtr updater =
        Updater({Item(u"GRP", {{u"NAME", u"'Bob'", pfGroupField}}, {{u"A", u"'x'", pfGroupField}})});
    EXPECT_EQ(RaisedText([&] { updater->DoUpdate(document); }),
              "The update's target field 'GRP[1].A' can be neither found nor created in block "
              "'EVAL    000000R1'.");
    // Without conditions such a target is skipped.
    Updater({Item(u"GRP", {}, {{u"A", u"'x'", pfGroupField}, {u"B", u"'y'", pfCurrentBlock}})})
        ->DoUpdate(document);
    EXPECT_EQ(Values(document, u"B"), "y y y");
}

TEST_F(UpdaterFixture, ProgressPassesStepsAndTerminationIsAskedOnlyWhenPolled)
{
    struct Listener
    {
        void Progress(const DocumentUpdaterBase*, int step) { steps.push_back(step); }
        void Terminate(const DocumentUpdaterBase*, bool& stop)
        {
            ++asked;
            // Answers no to the first question and yes from the second on, so two polls show both
            // results.
            stop = asked > 1;
        }
        std::vector<int> steps;
        int asked = 0;
    } listener;
    const DocumentUpdaterPtr updater = Updater({Item(u"", {}, {{u"B", u"'b'", pfCurrentBlock}})});
    EXPECT_FALSE(updater->TerminateRequested()) << "no handler";
    updater->DoProgress(1) /* no handler: only the position moves */;
    // The listener is bound by address; it is declared before the updater and so outlives it.
    updater->OnProgress.Bind<Listener, &Listener::Progress>(&listener);
    updater->OnTerminate.Bind<Listener, &Listener::Terminate>(&listener);
    for (const int position : {2, 3, -1, 4})
        updater->DoProgress(position);
    // The position was 1, so 2 and 3 report steps of 1. The -1 is passed on as it is, not as -4,
    // yet it becomes the position, so 4 reports 4 - (-1) = 5.
    EXPECT_EQ(listener.steps, (std::vector<int>{1, 1, -1, 5}));

    updater->DoUpdate(document);
    EXPECT_EQ(listener.asked, 0) << "a document being updated is always finished";
    EXPECT_FALSE(updater->TerminateRequested());
    EXPECT_TRUE(updater->TerminateRequested());
    EXPECT_EQ(Text(updater->GetSQL()), "SELECT DOCKEY FROM EVAL");
}

TEST(UpdateDocumentSpec, PreconditionsAssert)
{
    const Holdwell::AutoPtr<UpdateDocumentSpec> spec(new UpdateDocumentSpec(String(u"sql")));
    EXPECT_EQ(spec->Count(), 0);
    // In an empty spec the check for the item list fires before the index check; after one Add, an
    // index equal to Count() is what fails.
    EXPECT_EQ(KelmarTest::AssertedCondition(RaisedText([&] { spec->At(0); })), "!m_pSpecItems.IsEmpty()");
    EXPECT_EQ(KelmarTest::AssertedCondition(RaisedText([&] { spec->Add({}); })), "!pItem.IsEmpty()");
    spec->Add(Item(u"GRP", {}, {{u"NAME", u"", pfGroupField}}));
    EXPECT_EQ(KelmarTest::AssertedCondition(RaisedText([&] { spec->At(1); })), "index < Count()");
    // The path is required, while an empty mask is accepted, as the Add above shows.
    EXPECT_EQ(KelmarTest::AssertedCondition(
                  RaisedText([&] { spec->At(0)->AddTargetFieldData({}, {}, pfGroupField); })),
              "!strPath.IsEmpty()");
    const DocumentUpdaterPtr updater(new DocumentUpdater(spec));
    EXPECT_EQ(KelmarTest::AssertedCondition(RaisedText([&] { updater->DoUpdate({}); })), "!pDoc.IsEmpty()");
    EXPECT_TRUE(UpdateDocumentSpecItemPtr(new UpdateDocumentSpecItem)->IsEmpty());
}

} // namespace KelmarDocTest
