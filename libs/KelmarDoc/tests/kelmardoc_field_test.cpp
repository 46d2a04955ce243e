/*
 * Checks document fields with GoogleTest: numbering of repetitions, paths, storing and cutting of
 * values, emptiness, comparisons, the hierarchical flag, change of definition, the locus table and
 * reading while another thread writes. Most tests take a fresh document from the test support,
 * reach fields through its root block, change them and compare the outcome as text. Where the
 * order of notifications matters, several recorders write into one shared Log, so a single
 * comparison covers what was sent and in which sequence. The locus table is checked on its own,
 * without a document, against a plain list that serves as its model.
 */
#include "kelmardoc_TestSupport.h"

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>

namespace KelmarDocTest {

using namespace KelmarDoc;
using Log = std::vector<std::string>;

namespace {

// A document whose root block R (key 1) has three repetitions of T ("t0", "t1", "t2").
struct Repeated
{
    // The members below are initialised before this body runs, so the document and its root block
    // already exist here.
    Repeated()
    {
        root->SetChildFieldValue(u"KEY", u"1");
        for (const char16_t* value : {u"t0", u"t1", u"t2"})
            repetitions.push_back(root->CreateChildField(u"T", value));
    }
    DocumentPtr document = NewDocument();
    // Reads document in its initialiser, so it has to stay declared after it.
    BlockPtr root = document->GetRootBlock();
    std::vector<FieldPtr> repetitions;
};

// The result follows the order of the given vector, not of the tree; a moved field therefore shows
// up as a changed number at an unchanged place.
std::vector<int> Indexes(const std::vector<FieldPtr>& fields)
{
    std::vector<int> indexes;
    for (const FieldPtr& field : fields)
        indexes.push_back(field->GetRepeatedIndex());
    return indexes;
}

} // namespace

TEST(FieldNumbering, RepetitionsAreNumberedInTreeOrder)
{
    Repeated fixture;
    EXPECT_EQ(Indexes(fixture.repetitions), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Text(fixture.repetitions[2]->GetPathInBlock()), "T[2]");
    EXPECT_EQ(Text(fixture.repetitions[2]->GetPath()), "ARCH    00000001/T[2]");
    EXPECT_EQ(Text(fixture.repetitions[2]->GetURL()), "kelmar://T[2]/");

    const FieldPtr middle = fixture.repetitions[1];
    // Detaching "t1" closes the gap: "t2" drops from index 2 to 1, while the detached field reads
    // -1 and keeps its former index and path only in the BeforeDeletion getters.
    middle->Detach();
    EXPECT_EQ(fixture.repetitions[2]->GetRepeatedIndex(), 1);
    EXPECT_EQ(middle->GetRepeatedIndex(), -1);
    EXPECT_EQ(middle->GetRepeatedIndexBeforeDeletion(), 1);
    EXPECT_EQ(Text(middle->GetPathInBlockBeforeDeletion()), "T[1]");
    FieldPtr found;
    // T with index 1 meant "t1" until the detach. Comparing pointers afterwards proves that the
    // look-up follows the renumbering.
    EXPECT_TRUE(fixture.root->FindChildField(FieldLocus(String(u"T"), 1), found));
    EXPECT_EQ(found.Get(), fixture.repetitions[2].Get());
}

TEST(FieldNumbering, MovingARepetitionDownSwapsItWithTheNext)
{
    Repeated fixture;
    EXPECT_FALSE(fixture.repetitions[0]->CanMoveUp());
    EXPECT_FALSE(fixture.repetitions[2]->CanMoveDown());
    // Swaps "t1" and "t2" in the tree. The fixture's vector keeps its order, so the indexes read
    // 0, 2, 1, whereas the paths, taken in tree order, still count up.
    fixture.repetitions[1]->MoveDown();
    EXPECT_EQ(Indexes(fixture.repetitions), (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(FieldPaths(fixture.root), (std::vector<std::string>{"KEY", "T[0]", "T[1]", "T[2]"}));
    // KEY is child 0 and the repetitions are children 1 to 3, so child 3 is the last repetition,
    // now "t1".
    EXPECT_EQ(Text(fixture.root->GetChildFieldValue(3)), "t1");
    fixture.repetitions[1]->MoveUp();
    EXPECT_EQ(Indexes(fixture.repetitions), (std::vector<int>{0, 1, 2}));
    // A has no repetition beside it, so there is nothing to swap with in either direction.
    const FieldPtr plain = fixture.root->GetChildField(u"A");
    EXPECT_FALSE(plain->CanMoveDown());
    EXPECT_FALSE(plain->CanMoveUp());
}

TEST(FieldPaths, AMemberCarriesItsGroupsPath)
{
    // The definition reader marks every group repeated; a group read so carries the
    // index, one marked otherwise does not.
    for (const bool repeated : {true, false}) {
        const KelmarDef::DefinitionSetPtr set = LoadDefinitions();
        Holdwell::AutoPtr<KelmarDef::FieldDef> groupDef;
        ASSERT_TRUE(set->FindFieldDef(String(u"ARCH/G"), groupDef));
        // Set before the document exists, and on the same set that the root block's definition is
        // taken from below, so the group is created under the changed flag.
        groupDef->SetIsRepeated(repeated);
        const DocumentPtr document(new Document(false));
        const BlockPtr root = document->CreateRootBlock(BlockDef(u"FOND", set));
        root->SetChildFieldValue(u"KEY", u"5");
        const FieldPtr member = root->GetChildField(u"G")->CreateChildField(u"M", String(u"m"));
        const std::string path = repeated ? "G[0].M" : "G.M";
        EXPECT_EQ(Text(member->GetPathInBlock()), path);
        // The key "5" appears in the full path filled up to eight digits; the URL carries the path
        // in the block without the block's part.
        EXPECT_EQ(Text(member->GetPath()), "ARCH    00000005/" + path);
        EXPECT_EQ(Text(member->GetURL()), "kelmar://" + path + "/");
    }
    // Without a block there is no prefix to put in front, and the path is the bare tag.
    const FieldPtr loose(new Field(false));
    loose->SetFieldDef(FieldDef(u"A"));
    EXPECT_EQ(Text(loose->GetPath()), "A");
}

TEST(FieldValue, SetValueStoresAnnouncesAndCuts)
{
    // Sizes count UTF-16 units, and S5 holds five. The first five of "ab\r\r\r\ncde" are
    // "ab\r\r\r", but the carriage returns left at the cut go too, leaving "ab". In "abcd" plus an
    // emoji the fifth unit is half a pair, so four remain; "abc" plus the emoji makes exactly five
    // and stays whole. A and RT keep everything.
    struct Case
    {
        const char16_t* tag;
        std::u16string value;
        std::u16string stored;
    } const cases[] = {
        {u"S5", u"ab\r\r\r\ncde", u"ab"},
        {u"S5", u"abcdefg", u"abcde"},
        {u"S5", u"abcd\U0001F600x", u"abcd"}, // the cut never splits a surrogate pair
        {u"S5", u"abc\U0001F600x", u"abc\U0001F600"},
        {u"A", u"ab\r\r\r\ncde", u"ab\r\r\r\ncde"},
        {u"RT", u"{\\rtf1 abcdefg}", u"{\\rtf1 abcdefg}"},
    };
    for (const Case& c : cases) {
        const DocumentPtr document = NewDocument();
        const FieldPtr field = document->GetRootBlock()->GetChildField(c.tag);
        field->SetValue(String(c.value.c_str(), static_cast<int>(c.value.size())));
        // Compared as UTF-16, so a leftover half of a pair or a stray carriage return would show.
        EXPECT_EQ(KelmarTest::Wide(field->GetValue()), c.stored);
    }
}

// A rich text is never cut, also where its tag has a size; no text at all is empty
// in either kind, and a rich field's value that is no RTF is plain text.
TEST(FieldValue, RichTextKeepsItsLengthAndNoTextIsEmptyInEitherKind)
{
    const KelmarDef::DefinitionSetPtr set = LoadDefinitions();
    Holdwell::CoPtr<KelmarDef::ITag> tag;
    ASSERT_TRUE(set->FindTag(String(u"RT"), tag));
    // Gives the rich tag a size its values exceed: "{\\rtf1 abcdefg}" has 15 characters and must
    // still be stored whole. It must happen on the set that the block's definition comes from.
    tag->SetSize(5);
    DocumentPtr document(new KelmarDoc::Document(false));
    const BlockPtr root = document->CreateRootBlock(BlockDef(u"FOND", set));
    const FieldPtr rich = root->GetChildField(u"RT");
    const FieldPtr plain = root->GetChildField(u"S5");
    struct Case
    {
        const FieldPtr& field;
        const char16_t* value;
        const char* stored;
        // Judged by the visible text, not by the stored string: "{\\rtf1 \\par}" is stored in full
        // and still counts as empty.
        bool empty;
    } const cases[] = {
        {rich, u"{\\rtf1 abcdefg}", "{\\rtf1 abcdefg}", false},
        {rich, u"{\\rtf1 \\par}", "{\\rtf1 \\par}", true},
        {rich, u"", "", true},
        {rich, u"abcdefg", "abcdefg", false},
        {plain, u"abcdefg", "abcde", false},
        {plain, u"", "", true},
    };
    for (const Case& c : cases) {
        // The same two fields serve all cases, so each value replaces the one before.
        c.field->SetValue(c.value);
        EXPECT_EQ(Text(c.field->GetValue()), c.stored);
        EXPECT_EQ(c.field->ValueIsEmpty(), c.empty) << c.stored;
        EXPECT_EQ(c.field->IsEmpty(), c.empty) << c.stored;
    }
}

TEST(FieldValue, AnEffectiveChangeIsAnnouncedThroughTheDocumentThenOnTheField)
{
    const DocumentPtr document = NewDocument();
    const FieldPtr field = document->GetRootBlock()->GetChildField(u"A");
    field->SetValue(u"x");
    Log log;
    // Both recorders share one log, which makes the order between document and field receivers
    // visible.
    Recorder onDocument(log);
    Recorder onField(log);
    document->RegisterReceiver_Messages(&onDocument, true);
    field->RegisterReceiver_Messages(&onField, true);

    // Setting an equal value must send nothing, not even the dirty state.
    field->SetValue(u"x");
    EXPECT_TRUE(log.empty());
    field->SetValue(u"y");
    // The text behind a message is the value before the change, here "x".
    EXPECT_EQ(log, (Log{"DIRTY_STATE", "DOCUMENT_FIELD_VALUE_CHANGED x", "FIELD_VALUE_CHANGED x"}));

    // A throwing receiver: the old value comes back and is announced again.
    log.clear();
    // Limits the refusal to the first announcement; otherwise the one sent while the old value is
    // restored would be refused as well.
    bool thrown = false;
    onDocument.onReceive = [&thrown](const ZEPT::Notifications::Message& message) {
        if (message.id == MID_KELMARDOC_DOCUMENT_FIELD_VALUE_CHANGED && !thrown) {
            thrown = true;
            Faulter::ThrowException(u"refused");
        }
    };
    EXPECT_EQ(KelmarTest::RaisedText([&] { field->SetValue(u"z"); }), "refused");
    EXPECT_EQ(Text(field->GetValue()), "y");
    // The first two entries belong to the refused change from "y" to "z", which never reached the
    // field's receiver. The last three announce the way back, so their old value is "z".
    EXPECT_EQ(log, (Log{"DIRTY_STATE", "DOCUMENT_FIELD_VALUE_CHANGED y", "DIRTY_STATE",
                        "DOCUMENT_FIELD_VALUE_CHANGED z", "FIELD_VALUE_CHANGED z"}));
}

TEST(FieldValue, AFieldInNoDocumentTakesNoLockAndSendsNothing)
{
    Log log;
    Recorder onField(log);
    const FieldPtr field(new Field(false));
    field->SetFieldDef(FieldDef(u"A"));
    field->RegisterReceiver_Messages(&onField, true);
    // The value is stored, yet even the receiver registered on the field itself hears nothing:
    // announcing depends on belonging to a document, storing does not.
    field->SetValue(u"free");
    EXPECT_EQ(Text(field->GetValue()), "free");
    EXPECT_TRUE(log.empty());
}

TEST(FieldValue, EmptinessFollowsTheKindOfText)
{
    const DocumentPtr document = NewDocument();
    const BlockPtr root = document->GetRootBlock();
    const FieldPtr rich = root->GetChildField(u"RT");
    // Holds a font table and one paragraph mark but no visible text; the font's name must not be
    // taken for content.
    rich->SetValue(u"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\f0\\fs20\\par\r\n}");
    EXPECT_TRUE(rich->ValueIsEmpty());
    EXPECT_TRUE(rich->IsEmpty());
    // Passes for an empty string and for one made only of line breaks, since a paragraph mark may
    // leave a break in the plain text.
    EXPECT_TRUE(KelmarTest::Wide(rich->GetPlainValue()).find_first_not_of(u"\r\n") == std::u16string::npos);
    rich->SetValue(u"{\\rtf1 Acta}");
    EXPECT_FALSE(rich->ValueIsEmpty());
    EXPECT_EQ(Text(rich->GetPlainValue()), "Acta");

    const FieldPtr group = root->GetChildField(u"G");
    EXPECT_TRUE(group->IsEmpty());
    group->CreateChildField(u"N", String(u"n"));
    // The two questions part here: ValueIsEmpty looks at the group's own text, IsEmpty also at its
    // members.
    EXPECT_TRUE(group->ValueIsEmpty());
    EXPECT_FALSE(group->IsEmpty());
}

TEST(FieldComparisons, EmptyFieldsSortFirst)
{
    const DocumentPtr document = NewDocument();
    const BlockPtr root = document->GetRootBlock();
    const FieldPtr empty = root->GetChildField(u"A");
    const FieldPtr acta = root->GetChildField(u"B");
    acta->SetValue(u"Acta");
    EXPECT_EQ(CompareFieldValue(empty, String()), 0);
    EXPECT_EQ(CompareFieldValue(empty, String(u"x")), -1);
    // A null field pointer ranks as an empty field.
    EXPECT_EQ(CompareFieldValues(FieldPtrC(), empty), 0);
    EXPECT_EQ(CompareFieldValues(empty, acta), -1);
    EXPECT_EQ(CompareFieldValues(acta, empty), 1);
    // The argument is the beginning to look for: "Ac" matches "Acta", while the longer "Actament"
    // does not. Tags below follow the same rule.
    EXPECT_EQ(CompareFieldValuePartial(acta, String(u"Ac")), 0);
    EXPECT_NE(acta->CompareValuePartial(String(u"Actament")), 0);
    // The argument's RTF is reduced to its plain text before comparing.
    EXPECT_EQ(ComparePlainFieldValue(acta, String(u"{\\rtf1 Acta}")), 0);
    EXPECT_EQ(acta->CompareTagIDPartial(u"B"), 0);
    EXPECT_NE(acta->CompareTagIDPartial(u"BB"), 0);
}

TEST(FieldHierarchy, TheFlagReachesMembersAndClearsGroups)
{
    const DocumentPtr document = NewDocument();
    const FieldPtr group = document->GetRootBlock()->GetChildField(u"G");
    const FieldPtr m = group->CreateChildField(u"M", String(u"m"));
    const FieldPtr n = group->CreateChildField(u"N", String(u"n"));
    group->SetHierarchical(true);
    EXPECT_TRUE(m->IsHierarchical());
    EXPECT_TRUE(n->IsHierarchical());
    // Clearing a member clears its group, which clears every member.
    m->SetHierarchical(false);
    EXPECT_FALSE(group->IsHierarchical());
    EXPECT_FALSE(n->IsHierarchical());

    group->SetHierarchical(true);
    // While locked, the member ignores the call to clear its flag, so nothing reaches the group
    // either.
    n->LockHierarchical_();
    n->SetHierarchical(false);
    EXPECT_TRUE(n->IsHierarchical());
    EXPECT_TRUE(group->IsHierarchical());
    n->UnlockHierarchical_();
    // An edit clears the flag just as an explicit call does, and spreads the same way: from n to
    // the group and on to m. It needs the unlock above.
    n->SetValue(u"edited");
    EXPECT_FALSE(n->IsHierarchical());
    EXPECT_FALSE(group->IsHierarchical());
    EXPECT_FALSE(m->IsHierarchical());
}

TEST(FieldDefinition, AnotherDefinitionRemovesTheChildrenAndTheScriptAssociation)
{
    const DocumentPtr document = NewDocument();
    const FieldPtr group = document->GetRootBlock()->GetChildField(u"G");
    group->CreateChildField(u"M", String(u"m"));
    Log log;
    // The association writes its release into the same log, so its place among the messages can be
    // checked.
    group->SetScriptAssoc(Actwell::ScriptAssocPtr(new RecordingAssoc(u"G", log)));
    Recorder onDocument(log);
    Recorder onField(log);
    document->RegisterReceiver_Messages(&onDocument, true);
    group->RegisterReceiver_Messages(&onField, true);

    group->SetFieldDef(group->GetFieldDef());
    EXPECT_TRUE(log.empty());
    group->SetFieldDef(FieldDef(u"G"));
    EXPECT_TRUE(log.empty()); // the same object
    const Holdwell::AutoPtrC<KelmarDef::FieldDef> other = FieldDef(u"A");
    // A field of another definition under the block: only the tests do this.
    group->SetFieldDef(other);
    // The change of definition is announced last, when the child and the association are already
    // gone.
    EXPECT_EQ(log, (Log{"DIRTY_STATE", "FIELD_CHILD_REMOVED", "released G", "FIELD_DEFINITION_CHANGED"}));
    EXPECT_EQ(group->GetChildFieldCount(), 0);
    EXPECT_TRUE(group->GetScriptAssoc().IsNull());
}

// The locus table against a list of its fields in the order they joined: under random
// arrivals (new fields and ones in already), leavings (of fields in and out) and
// renumberings, with hundreds of repetitions of one tag on one chain and the table
// growing, it holds exactly the listed fields, refuses a second arrival, and a look-up
// (by locus and by a lent tag) gives the first listed field of the locus.
TEST(FieldLocusTable, HoldsItsFieldsOnceAndFindsTheFirstOfALocus)
{
    // The fixed seed repeats the same sequence in each run, so a step number from a failure can be
    // reached again.
    std::mt19937 random(268);
    // T fills four of seven places, so roughly 340 of the 600 fields share that tag.
    const char16_t* const tags[] = {u"T", u"T", u"T", u"T", u"A", u"B", u"RT"};
    std::vector<FieldPtr> fields; // every field made, in the table or not
    for (int i = 0; i < 600; ++i) {
        const FieldPtr field(new Field(false));
        field->SetFieldDef(FieldDef(tags[random() % std::size(tags)]));
        field->SetRepeatedIndex_(static_cast<int>(random() % 8));
        fields.push_back(field);
    }
    FieldLocusTable table;
    // Raw pointers are enough because the vector above holds every field until the test ends. The
    // order of joining matters, as it decides which field a look-up must return.
    std::vector<Field*> joined; // the model
    const auto in = [&](const Field* field) {
        return std::find(joined.begin(), joined.end(), field) != joined.end();
    };
    for (int step = 0; step < 6000; ++step) {
        Field* field = fields[random() % fields.size()].Get();
        // Three of six outcomes add and one removes, so the table tends to fill up.
        switch (random() % 6) {
        case 0:
        case 1:
        case 2: {
            const bool wasIn = in(field);
            ASSERT_EQ(table.Add(field), !wasIn) << "step " << step;
            if (!wasIn)
                joined.push_back(field);
            break;
        }
        case 3: {
            const bool wasIn = in(field);
            ASSERT_EQ(table.Remove(field), wasIn) << "step " << step;
            if (wasIn)
                joined.erase(std::find(joined.begin(), joined.end(), field));
            break;
        }
        case 4:
            // A renumbering moves no field between chains.
            field->SetRepeatedIndex_(static_cast<int>(random() % 8));
            break;
        default:
            // Needs this outcome at steps 999, 1999 and so on, so the table is emptied at most six
            // times.
            if (step % 1000 == 999) {
                table.RemoveAll();
                joined.clear();
            }
            break;
        }
        ASSERT_EQ(table.Contains(field), in(field)) << "step " << step;
        const String tag = String(tags[random() % std::size(tags)]);
        // Fields carry indexes 0 to 7, so an 8 drawn here must always miss.
        const int index = static_cast<int>(random() % 9);
        // Random numbering lets several fields share a locus. If two T fields both have index 3,
        // the one that joined earlier is expected, even when it got that index later.
        const auto first = std::find_if(joined.begin(), joined.end(), [&](const Field* stored) {
            return stored->GetRepeatedIndex() == index && stored->CompareTagID(tag) == 0;
        });
        const Field* expected = first == joined.end() ? nullptr : *first;
        // Fresh in each step, so a miss must leave them null to match the expected nullptr.
        FieldPtr byLocus, byText;
        ASSERT_EQ(table.Lookup(FieldLocus(tag, index), byLocus), expected != nullptr) << "step " << step;
        ASSERT_EQ(table.Lookup(Field::LightString(tag.c_str()), index, byText), expected != nullptr)
            << "step " << step;
        ASSERT_EQ(byLocus.Get(), expected) << "step " << step;
        ASSERT_EQ(byText.Get(), expected) << "step " << step;
        ASSERT_EQ(table.Contains(FieldLocus(tag, index)), expected != nullptr) << "step " << step;
    }
    // Each step checks only the field it drew; this last pass covers all of them.
    for (const FieldPtr& field : fields)
        ASSERT_EQ(table.Contains(field.Get()), in(field.Get()));
}

TEST(FieldConcurrency, ValuesSetOnOneThreadAreReadUnderTheDocumentsLockOnAnother)
{
    const DocumentPtr document = NewDocument(true);
    const BlockPtr root = document->GetRootBlock();
    // Fetched before the writer starts, so the threads meet only over values, not over the
    // creation of fields.
    std::vector<FieldPtr> fields = {root->GetChildField(u"A"), root->GetChildField(u"B"),
                                    root->GetChildField(u"RT")};
    std::atomic<bool> done{false};
    std::thread writer([&] {
        // Odd passes write RTF and even ones a number. The last pass is 299, which is odd, and
        // that fixes the value expected at the end.
        for (int i = 0; i < 300; ++i) {
            for (const FieldPtr& field : fields)
                field->SetValue(i % 2 ? String(u"{\\rtf1 odd}") : String::_Format(u"%d", i));
        }
        done = true;
    });
    int reads = 0;
    // The second condition forces at least one pass of reading, even if the writer finishes first.
    while (!done || reads == 0) {
        // Held for a whole pass, so value, plain text and emptiness of a field describe one state;
        // a write between the calls could make them disagree. It is released at the end of each
        // pass, which lets the writer go on.
        const Document::ReadLock lock(document.Get(), __FILE__, __LINE__);
        for (const FieldPtr& field : fields) {
            const String value = field->GetValue();
            const String plain = field->GetPlainValue();
            if (field->ValueIsEmpty()) {
                // Only a rich field may be empty with a stored string. An EXPECT lets the loop go
                // on to the join; an ASSERT would leave the function with the thread still
                // joinable, which ends the program.
                EXPECT_TRUE(value.IsEmpty() || field->IsRichText());
            }
            EXPECT_FALSE(plain.IsEmpty() && !value.IsEmpty() && !field->IsRichText());
        }
        ++reads;
    }
    // After the join no one writes any more, so the last check reads without a lock.
    writer.join();
    EXPECT_EQ(Text(fields[0]->GetValue()), "{\\rtf1 odd}");
}

} // namespace KelmarDocTest
