/*
 * Exercises Document through its public calls: the messages it sends, the sets of changed, created
 * and deleted block keys, its own key, its structure, moving content and locking. Most tests run
 * tables of small scenarios on a fixture, Watched or Keyed, that is filled and then made clean, so
 * a row sees just its own effects. The order of messages is checked by writing them and the test's
 * own marks into one log. The last test runs a writer and a reader thread against the same
 * document.
 */
#include "kelmardoc_SessionSupport.h"

#include <kelmardoc_interfaces.h>
#include <kelmardoc_persistentdocument.h>
#include <kelmardoc_session.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <set>
#include <thread>

namespace KelmarDocTest {

using namespace KelmarDoc;
using Log = std::vector<std::string>;
using KelmarDef::BlockKey;
using KelmarDef::DocKey;

namespace {

// Notes each call of OnChanged in a log (the changed broadcaster fires it before its
// receivers hear the message).
struct ChangedEvent
{
    Log* log = nullptr;
    void Fire(Document*) { log->push_back("OnChanged"); }
};

// A document with a root block R (key 1) holding fields A, B and C with values, made
// clean, and recorders on both broadcasters writing "C:" and "N:" entries.
struct Watched
{
    Watched()
    {
        root = document->GetRootBlock();
        root->SetChildFieldValue(u"KEY", u"1");
        for (const char16_t* tag : {u"A", u"B", u"C"})
            root->SetChildFieldValue(tag, String(tag));
        // Filling and clearing come before the receivers are registered, so none of the set-up
        // messages reach the log.
        document->SetClearState();
        changed.prefix = "C:";
        messages.prefix = "N:";
        document->RegisterReceiver_Changed(&changed, true);
        document->RegisterReceiver_Messages(&messages, true);
        event.log = &log;
        document->OnChanged.Bind<ChangedEvent, &ChangedEvent::Fire>(&event);
    }
    // The handler holds the address of the member event, while the document is reference counted
    // and may live on in another pointer. This body runs before the members are destroyed.
    ~Watched() { document->OnChanged.Clear(); }

    struct Prefixed : ZEPT::Notifications::Receiver
    {
        explicit Prefixed(Log& log) : log(log) {}
        // Unlinks here, while DoReceive is still this class's override and the log it writes to
        // still exists.
        ~Prefixed() override { UnlinkAllBroadcasters(); }
        void DoReceive(const ZEPT::Notifications::Message& message) const override
        {
            log.push_back(prefix + MessageName(message.id));
        }
        Log& log;
        std::string prefix;
    };

    // The order of these members matters. Destruction runs backwards, so both receivers unlink
    // while the log and the document are still there, and the log exists before the receivers bind
    // a reference to it.
    DocumentPtr document = NewDocument();
    BlockPtr root;
    Log log;
    Prefixed changed{log};
    Prefixed messages{log};
    ChangedEvent event;
};

std::vector<std::string> Sorted(vosk::IteratorT_<String> it)
{
    // Sorting makes the comparison independent of the iteration order. A vector is used instead of
    // a set so that a key delivered twice would show up as a difference.
    std::vector<std::string> texts;
    for (; !it.AtEnd(); it.Next())
        texts.push_back(Text(it.c_At()));
    std::sort(texts.begin(), texts.end());
    return texts;
}

// Root R (1) with A (2) holding A1 (3) and A2 (4), and B (5), made clean.
struct Keyed
{
    Keyed()
    {
        R = document->GetRootBlock();
        R->SetChildFieldValue(u"KEY", u"1");
        A = AddBlock(R, u"FOND.SER", u"2");
        A1 = AddBlock(A, u"FOND.SER.FILE", u"3");
        A2 = AddBlock(A, u"FOND.SER.FILE", u"4");
        B = AddBlock(R, u"FOND.SER", u"5");
        // The clear state also empties the three key sets, so whatever building the tree put into
        // them is gone before a row runs.
        document->SetClearState();
    }
    std::vector<std::string> Changed() const { return Sorted(document->GetChangedBlockKeys()); }
    std::vector<std::string> Created() const { return Sorted(document->GetCreatedBlockKeys()); }
    std::vector<std::string> Deleted() const { return Sorted(document->GetDeletedBlockKeys()); }

    DocumentPtr document = NewDocument();
    BlockPtr R, A, A1, A2, B;
};

std::vector<std::string> Keys(std::initializer_list<int> numbers)
{
    std::vector<std::string> keys;
    // The number is padded to eight digits behind the eight-character prefix, so 3 becomes "ARCH
    // 00000003", the form the block keys have.
    for (int n : numbers)
        keys.push_back(Text(String::_Format(u"ARCH    %08d", n)));
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Gives the persistent document a test session whose key generator a test can reach, to see which
// keys come back when blocks are removed. It reports itself as new and loads nothing.
class StoredDocument : public PersistentDocument
{
public:
    StoredDocument() : PersistentDocument(false), session(new TestSession) {}
    SessionPtr GetSession() override { return session; }
    SessionPtrC GetSession() const override { return session; }
    bool IsNew() const override { return true; }
    bool LoadByKey(const DocumentDefPtrC&, const DocKey&, const Holdwell::RefDataPtr<StringArray>&) override
    {
        return false;
    }
    void SetIsNew(bool) override {}
    Holdwell::AutoPtr<TestSession> session;
};

// Counts its key updates and shows the protected label.
class CountingDocument : public Document
{
public:
    CountingDocument() : Document(false) {}
    void UpdateKey() override
    {
        // Counted before the base class runs, so an update that raises an error is counted as
        // well.
        ++updates;
        Document::UpdateKey();
    }
    String Label(unsigned long language) const { return GetDisplayLabel_(BlockPtrC(), language, 0, nullptr); }
    int updates = 0;
};

} // namespace

TEST(DocumentMessages, EachScenarioSendsExactlyThis)
{
    struct Scenario
    {
        const char* name;
        std::function<void(Watched&)> run;
        Log expected;
    } const scenarios[] = {
        {"three field changes in an update",
         [](Watched& w) {
             // Three changes in one bracket collapse into one dirty message and one change report,
             // sent when the bracket closes, with the dirty state first.
             w.document->BeginUpdate();
             for (const char16_t* tag : {u"A", u"B", u"C"})
                 w.root->SetChildFieldValue(tag, String(u"new"));
             w.document->EndUpdate();
         },
         {"N:DIRTY_STATE", "OnChanged", "C:CHANGED"}},
        {"dirty then clear in an update",
         [](Watched& w) {
             // The later state replaces the waiting one, so the dirty message is not sent at all.
             // A state alone does not count as a change, hence no OnChanged.
             w.document->BeginUpdate();
             w.document->SetDirtyState();
             w.document->SetClearState();
             w.document->EndUpdate();
         },
         {"N:CLEAR_STATE"}},
        {"nested brackets",
         [](Watched& w) {
             w.document->BeginUpdate();
             w.document->BeginUpdate();
             w.root->SetChildFieldValue(u"A", String(u"new"));
             // The mark logged after this call shows that closing the inner bracket sends nothing;
             // the messages wait for the outermost EndUpdate.
             w.document->EndUpdate();
             w.log.push_back("inner end");
             w.document->EndUpdate();
         },
         {"inner end", "N:DIRTY_STATE", "OnChanged", "C:CHANGED"}},
        {"Changed outside an update",
         [](Watched& w) { w.document->Changed(true); },
         {"OnChanged", "C:CHANGED"}},
        {"SetDirtyState outside an update, twice",
         [](Watched& w) {
             // Without a bracket nothing is merged: the second call sends its message although the
             // document is already dirty.
             w.document->SetDirtyState();
             w.document->SetDirtyState();
         },
         {"N:DIRTY_STATE", "N:DIRTY_STATE"}},
        {"a locked changed broadcast",
         [](Watched& w) {
             // The lock ends with the lambda, before the log is compared. The empty expectation
             // therefore means that the change is dropped, not merely delayed.
             const Document::LockChangedBroadcast lock(w.document);
             w.document->Changed(true);
         },
         {}},
        {"a field without a value",
         [](Watched& w) {
             // Asking for a missing field creates it, which is what the two child messages report.
             // Having no value, the new field leaves the document clean.
             w.root->GetChildField(u"RT");
             EXPECT_FALSE(w.document->IsDirty());
         },
         {"N:BLOCK_CHILD_ADDING", "N:BLOCK_CHILD_ADDED"}},
        {"a locked dirty state",
         [](Watched& w) {
             // The lock keeps the document clean even though the field gets a value, but it does
             // not silence the messages about the added child.
             const Document::LockDirtyState lock(w.document);
             w.root->CreateChildField(u"RT", String(u"value"));
             EXPECT_FALSE(w.document->IsDirty());
         },
         {"N:BLOCK_CHILD_ADDING", "N:BLOCK_CHILD_ADDED"}},
        {"a field without a value in an update",
         [](Watched& w) {
             w.document->BeginUpdate();
             // Within a bracket the two child messages are replaced by a change report at the end.
             // The field still has no value, so no dirty message joins it.
             w.root->GetChildField(u"RT");
             EXPECT_FALSE(w.document->IsDirty());
             w.document->EndUpdate();
         },
         {"OnChanged", "C:CHANGED"}},
        {"a field with a value in an update",
         [](Watched& w) {
             w.document->BeginUpdate();
             w.root->CreateChildField(u"RT", String(u"value"));
             w.log.push_back("created");
             w.document->EndUpdate();
         },
         {"created", "N:DIRTY_STATE", "OnChanged", "C:CHANGED"}},
    };
    for (const Scenario& scenario : scenarios) {
        // A fresh fixture per scenario keeps the dirty state and the log of one from leaking into
        // the next.
        Watched watched;
        scenario.run(watched);
        EXPECT_EQ(watched.log, scenario.expected) << scenario.name;
    }
}

// The change an update reports reaches OnChanged and the receivers of the changed
// broadcaster that are there when the update ends, each alone as both; with nobody
// to hear it no message is made, and none waits for whoever comes later.
TEST(DocumentMessages, AChangeReachesWhoeverHearsWhenTheUpdateEnds)
{
    struct Case
    {
        const char* name;
        bool event, receiver, bindInUpdate;
        Log expected;
    } const cases[] = {
        {"both", true, true, false, {"OnChanged", "C:CHANGED"}},
        {"OnChanged alone", true, false, false, {"OnChanged"}},
        {"a receiver alone", false, true, false, {"C:CHANGED"}},
        {"nobody", false, false, false, {}},
        {"OnChanged bound inside the update", false, false, true, {"OnChanged"}},
    };
    for (const Case& c : cases) {
        Watched w;
        // The fixture starts with both hearers connected, so a case takes away those it does not
        // want.
        if (!c.event)
            w.document->OnChanged.Clear();
        if (!c.receiver)
            w.document->RegisterReceiver_Changed(&w.changed, false);
        // Taking this recorder off keeps the dirty messages out of the log, leaving the change
        // report by itself.
        w.document->RegisterReceiver_Messages(&w.messages, false);
        w.document->BeginUpdate();
        w.root->SetChildFieldValue(u"A", String(u"new"));
        if (c.bindInUpdate)
            w.document->OnChanged.Bind<ChangedEvent, &ChangedEvent::Fire>(&w.event);
        w.document->EndUpdate();
        EXPECT_EQ(w.log, c.expected) << c.name;
    }
    // Held back by a lock of the broadcaster, a change nobody hears is not kept for a
    // handler bound before the lock ends.
    Watched w;
    w.document->OnChanged.Clear();
    w.document->RegisterReceiver_Changed(&w.changed, false);
    {
        const Document::LockChangedBroadcast lock(w.document);
        w.document->Changed(true);
        // Checked while the lock is still held: no message is waiting, so there is nothing that
        // ending the lock could hand to the handler bound next.
        EXPECT_TRUE(w.document->GetChangedBroadcaster().GetPendingMessage().IsNull());
        w.document->OnChanged.Bind<ChangedEvent, &ChangedEvent::Fire>(&w.event);
    }
    EXPECT_EQ(w.log, Log{});
}

// Emptying a document that holds nothing, as a reader empties the document it fills,
// with only its messages heard: a message held back by a lock of them gives way to
// the clear state, and to nothing while the dirty state is locked; inside an update
// the clear state waits for its end; the key is updated every time.
TEST(DocumentMessages, EmptyingAnEmptyDocumentTellsOfTheClearStateAlone)
{
    struct Scenario
    {
        const char* name;
        bool locked;
        bool dirtyStateLocked;
        bool inUpdate;
        Log expected;
    } const scenarios[] = {
        {"unlocked", false, false, false, {"CLEAR_STATE"}},
        {"a dirty state held back", true, false, false, {"unlock", "CLEAR_STATE"}},
        {"a dirty state held back, the dirty state locked", true, true, false, {"unlock"}},
        {"in an update", false, false, true, {"end", "CLEAR_STATE"}},
    };
    for (const Scenario& scenario : scenarios) {
        const Holdwell::AutoPtr<CountingDocument> document(new CountingDocument);
        // This first call runs before the recorder is registered, so the call under test meets an
        // already emptied document and the log starts blank.
        document->Empty();
        Log log;
        Recorder messages(log);
        document->RegisterReceiver_Messages(&messages, true);
        ZEPT::Notifications::Broadcaster& broadcaster = document->GetNotificationBroadcaster();
        if (scenario.locked) {
            // The broadcaster is locked before the dirty state is set, so that message is held
            // back. Empty then has something to replace, and the log shows after UnLock which
            // message survived.
            broadcaster.Lock(__FILE__, __LINE__);
            document->SetDirtyState();
        }
        const int updates = document->updates;
        if (scenario.inUpdate)
            document->BeginUpdate();
        {
            // The optional allows the lock to be taken by condition yet bound to this block. It
            // ends right after Empty, before the update is closed or the broadcaster unlocked.
            const std::optional<Document::LockDirtyState> dirty =
                scenario.dirtyStateLocked ? std::optional<Document::LockDirtyState>(std::in_place, document)
                                          : std::nullopt;
            document->Empty();
        }
        // Exactly one update is demanded, even in the rows where messages are locked or deferred.
        EXPECT_EQ(document->updates, updates + 1) << scenario.name;
        if (scenario.inUpdate) {
            log.push_back("end");
            document->EndUpdate();
        }
        if (scenario.locked) {
            log.push_back("unlock");
            broadcaster.UnLock();
        }
        EXPECT_EQ(log, scenario.expected) << scenario.name;
        document->RegisterReceiver_Messages(&messages, false);
    }
}

TEST(DocumentBlockKeySets, TheRulesOfTheThreeSets)
{
    // A row runs on a fresh Keyed tree and is compared against all three sets, so a key that
    // strays into another set is noticed. The flag for changed blocks adds the ancestors: A1 (3)
    // brings in 2 and 1. Created and deleted blocks bring in their descendants instead: A (2)
    // brings in 3 and 4.
    struct Row
    {
        const char* name;
        std::function<void(Keyed&)> run;
        std::vector<std::string> changed, created, deleted;
    } const rows[] = {
        {"changed with ancestors",
         [](Keyed& k) { k.document->AddBlockToChangedCollection(k.A1, true); },
         Keys({1, 2, 3}),
         {},
         {}},
        {"changed alone",
         [](Keyed& k) { k.document->AddBlockToChangedCollection(k.A1, false); },
         Keys({3}),
         {},
         {}},
        {"created takes the children",
         [](Keyed& k) { k.document->AddBlockToCreatedCollection(k.A); },
         {},
         Keys({2, 3, 4}),
         {}},
        {"a locked key stays out, its children go in",
         [](Keyed& k) {
             // The lock is tied to the one key and not to the subtree, so 2 stays out while 3 and
             // 4 are added. It ends with the lambda, which the loop below checks for every row.
             const Document::LockCreatedBlockStatus lock(k.document, k.A->GetKey(), true);
             EXPECT_TRUE(k.document->IsCreatedBlockStatusLocked(k.A->GetKey()));
             k.document->AddBlockToCreatedCollection(k.A);
         },
         {},
         Keys({3, 4}),
         {}},
        {"deleted after changed",
         [](Keyed& k) {
             k.document->AddBlockToChangedCollection(k.A, false);
             k.document->AddBlockToCreatedCollection(k.A);
             // Deleting moves the keys: 2 leaves the changed set, 2, 3 and 4 leave the created
             // set, and all three end up deleted.
             k.document->AddBlockToDeletedCollection(k.A);
         },
         {},
         {},
         Keys({2, 3, 4})},
        {"changed after deleted takes the subtree out of the deleted set",
         [](Keyed& k) {
             k.document->AddBlockToDeletedCollection(k.A);
             // A1 (3) leaves the deleted set, while its parent (2) and sibling (4) remain there.
             // Marking a block as changed does not revive its surroundings.
             k.document->AddBlockToChangedCollection(k.A1, false);
         },
         Keys({3}),
         {},
         Keys({2, 4})},
        {"created after deleted stands in both",
         [](Keyed& k) {
             k.document->AddBlockToDeletedCollection(k.B);
             // Unlike a change, creation leaves the deleted entry standing, so key 5 is reported
             // as both deleted and created.
             k.document->AddBlockToCreatedCollection(k.B);
         },
         {},
         Keys({5}),
         Keys({5})},
        {"removal with and without descendants",
         [](Keyed& k) {
             k.document->AddBlockToCreatedCollection(k.R);
             // With false just key 2 goes and its children 3 and 4 stay. The next call removes 5
             // with its descendants, of which it has none, leaving 1, 3 and 4.
             k.document->RemoveBlockFromCreatedCollection(k.A, false);
             k.document->RemoveBlockFromCreatedCollection(k.B, true);
         },
         {},
         Keys({1, 3, 4}),
         {}},
        {"a clear state empties every set",
         [](Keyed& k) {
             k.document->AddBlockToChangedCollection(k.A, true);
             k.document->AddBlockToCreatedCollection(k.B);
             k.document->AddBlockToDeletedCollection(k.A2);
             k.document->SetClearState();
         },
         {},
         {},
         {}},
    };
    for (const Row& row : rows) {
        Keyed k;
        row.run(k);
        EXPECT_EQ(k.Changed(), row.changed) << row.name;
        EXPECT_EQ(k.Created(), row.created) << row.name;
        EXPECT_EQ(k.Deleted(), row.deleted) << row.name;
        EXPECT_FALSE(k.document->IsCreatedBlockStatusLocked(k.A->GetKey())) << row.name;
    }
}

TEST(DocumentBlockKeySets, TheCanRemoveEventsRefuseAndTheNodeStays)
{
    // Refuses every removal through the allowed flag, whatever the node. One handler serves
    // children of blocks, the other children of fields.
    struct Gate
    {
        void Block(Document*, bool& allowed, const BlockPtrC&, const DocNodePtrC&) { allowed = false; }
        void Field(Document*, bool& allowed, const FieldPtrC&, const DocNodePtrC&) { allowed = false; }
    } gate;
    Keyed k;
    const FieldPtr group = k.A->GetChildField(u"G");
    const FieldPtr member = group->CreateChildField(u"M", String(u"m"));
    k.document->OnCanRemoveBlockChild.Bind<Gate, &Gate::Block>(&gate);
    k.document->OnCanRemoveFieldChild.Bind<Gate, &Gate::Field>(&gate);
    EXPECT_EQ(KelmarTest::RaisedText([&] { k.A1->Detach(); }), "Could not remove child node in block.");
    EXPECT_EQ(KelmarTest::RaisedText([&] { member->Detach(); }), "Could not remove child node in field.");
    // The refusal must come before the tree is touched: parents, child count and repeated index
    // are all as they were.
    EXPECT_EQ(k.A1->GetParent_(), k.A.Get());
    EXPECT_EQ(member->GetParent_(), group.Get());
    EXPECT_EQ(group->GetChildFieldCount(), 1);
    EXPECT_EQ(member->GetRepeatedIndex(), 0);
    k.document->OnCanRemoveBlockChild.Clear();
    k.document->OnCanRemoveFieldChild.Clear();
}

TEST(DocumentKeys, TheKeyFollowsTheKeyField)
{
    const Holdwell::AutoPtr<CountingDocument> document(new CountingDocument);
    const BlockPtr root = document->CreateRootBlock(BlockDef(u"FOND"));
    // The value is trimmed and padded with zeros to eight characters, so " 42 " becomes 00000042
    // behind the prefix.
    root->SetChildFieldValue(u"KEY", u" 42 ");
    EXPECT_EQ(Text(document->GetKeyFromDocument().GetText()), "FOND    00000042");
    EXPECT_EQ(Text(document->GetKey().GetText()), "FOND    00000042");
    // The 43 digits exceed the room for the number, and the key keeps the first 40.
    root->SetChildFieldValue(u"KEY", u"1234567890123456789012345678901234567890123");
    EXPECT_EQ(Text(document->GetKey().GetText()), "FOND    1234567890123456789012345678901234567890");

    const FieldPtr keyField = document->GetKeyField();
    ASSERT_FALSE(keyField.IsNull());
    int updates = document->updates;
    keyField->SetValue(u"7");
    // Setting the value must update the key exactly once. The increment also brings the local
    // count up to date for the next comparison.
    EXPECT_EQ(document->updates, ++updates);
    // Another definition of the same tag.
    const Holdwell::AutoPtr<KelmarDef::FieldDef> twin(new KelmarDef::FieldDef(false));
    // The cast is needed because GetTag hands out a pointer to const, while SetTag takes a
    // non-const one. Sharing the tag keeps this a key field under its new definition.
    twin->SetTag(
        Holdwell::CoPtr<KelmarDef::ITag>(const_cast<KelmarDef::ITag*>(keyField->GetTag().Get()), true));
    keyField->SetFieldDef(Holdwell::AutoPtrC<KelmarDef::FieldDef>(twin));
    // Here, and after Changed below, at least one update is required, not an exact number.
    EXPECT_GT(document->updates, updates);
    updates = document->updates;
    keyField->Changed();
    EXPECT_GT(document->updates, updates);

    // Works in the other direction: the number part of the key is written back into the key field.
    // The root block's own key follows with the same number but keeps its ARCH prefix.
    document->SetKey(DocKey(String(u"FOND    00000042")));
    EXPECT_EQ(Text(root->GetChildFieldValue(u"KEY")), "00000042");
    EXPECT_EQ(Text(document->GetKey().GetText()), "FOND    00000042");
    EXPECT_EQ(Text(root->GetKey().GetText()), "ARCH    00000042");

    // Characters outside Windows-1252 stay in the key; the older form narrows them.
    root->SetChildFieldValue(u"KEY", u"42\u0416");
    // Padding counts characters: the value has three, so five zeros bring it to eight. The older
    // form puts a question mark in place of the letter that Windows-1252 lacks.
    EXPECT_EQ(KelmarTest::Wide(document->GetKeyFromDocument().GetText()), u"FOND    0000042\u0416");
    EXPECT_EQ(Text(document->GetLegacyKeyFromDocument().GetText()), "FOND    0000042?");
}

TEST(DocumentStructure, RootBlocksFieldPathsAndTheKeyRange)
{
    Keyed k;
    const DocumentPtr& document = k.document;
    const DocumentPtr other(new Document(false));
    const BlockPtr foreign = other->CreateRootBlock(BlockDef(u"OTH"));
    const BlockPtr fond(new Block(BlockDef(u"FOND"), false));
    const BlockPtr series(new Block(BlockDef(u"FOND.SER"), false));
    struct RootRow
    {
        const char* name;
        BlockPtrC block;
        bool expected;
    } const roots[] = {
        {"no block", BlockPtrC(), false},
        {"the root itself", k.R, true},
        {"a block of the root definition", fond, true},
        {"a block of the same segment that can take it", series, true},
        {"a block of another segment", foreign, false},
    };
    for (const RootRow& row : roots)
        EXPECT_EQ(document->CanContainRootBlock(row.block), row.expected) << row.name;
    // With no root block yet there is nothing to compare the candidate with, so even the block
    // refused above is accepted.
    const DocumentPtr untyped(new Document(false));
    EXPECT_TRUE(untyped->CanContainRootBlock(foreign));

    // The same tag holds different values in A and R, so the value found tells which block a path
    // led to.
    k.A->SetChildFieldValue(u"C", u"in A");
    k.R->SetChildFieldValue(u"C", u"in R");
    struct PathRow
    {
        const char16_t* path;
        bool found;
        const char* value;
    } const paths[] = {
        {u"", false, ""},
        {u"/", false, ""},
        {u"   /", false, ""},
        {u"/    /C", false, ""},
        {u"/ARCH    00000002/C", true, "in A"},
        {u"C", true, "in R"},
        {u"/ARCH    00000099/C", false, ""}, // no block of that key: resolved below the root
        {u"A", false, ""},
    };
    for (const PathRow& row : paths) {
        FieldPtr field;
        const bool found = document->FindFieldByPath(String(row.path), field, false);
        EXPECT_EQ(found, row.found) << Text(String(row.path));
        // The field is read only after a successful search, since a failed one may leave the
        // pointer null.
        EXPECT_EQ(found ? Text(field->GetValue()) : "", row.value) << Text(String(row.path));
    }

    document->UpdateMinMaxBlockKeys();
    EXPECT_EQ(Text(document->GetMinBlockKey().GetText()), "ARCH    00000001");
    EXPECT_EQ(Text(document->GetMaxBlockKey().GetText()), "ARCH    00000005");
    const BlockPtr big = AddBlock(k.B, u"FOND.SER.FILE", u"77");
    document->UpdateMinMaxBlockKeys();
    EXPECT_EQ(Text(document->GetMaxBlockKey().GetText()), "ARCH    00000077");
    // Lowering the largest key from 77 to 66 shows that the range is worked out anew by the update
    // and can shrink, not just widen.
    big->SetChildFieldValue(u"KEY", u"66");
    document->UpdateMinMaxBlockKeys();
    EXPECT_EQ(Text(document->GetMaxBlockKey().GetText()), "ARCH    00000066");
    big->Detach();
    // The root counts like the other blocks. With its key moved from 1 to 3000 the minimum becomes
    // 2, and the maximum is the root's own key.
    k.R->SetChildFieldValue(u"KEY", u"3000");
    document->UpdateMinMaxBlockKeys();
    EXPECT_EQ(Text(document->GetMinBlockKey().GetText()), "ARCH    00000002");
    EXPECT_EQ(Text(document->GetMaxBlockKey().GetText()), "ARCH    00003000");
    document->Empty();
    document->UpdateMinMaxBlockKeys();
    EXPECT_TRUE(document->GetMinBlockKey().IsEmpty());
    EXPECT_TRUE(document->GetMaxBlockKey().IsEmpty());
}

TEST(DocumentStructure, SettersLabelsTimeoutAndTheErrorOfEmptyRequiredFields)
{
    const DocumentPtr bare(new Document(false));
    const std::vector<std::function<void()>> setters = {
        [&] { bare->SetCreationDate(Chronel::DateTime()); },
        [&] { bare->SetChangeDate(Chronel::DateTime()); },
        [&] { bare->SetCreatorID(KelmarUser::UserID()); },
        [&] { bare->SetChangerID(KelmarUser::UserID()); },
        [&] { bare->SetOwnerID(KelmarUser::UserID(), true); },
    };
    // These values need a root block, so on a bare document each setter must raise the same error
    // instead of ignoring the call.
    for (const auto& setter : setters)
        EXPECT_EQ(KelmarTest::RaisedText(setter), "Document does not have root block");

    const KelmarDef::DefinitionSetPtr set = LoadDefinitions();
    set->SetLanguage(0x407);
    const Holdwell::AutoPtr<CountingDocument> document(new CountingDocument);
    document->CreateRootBlock(BlockDef(u"FOND", set));
    // Language 0 falls back on the language set on the definitions above, whereas an explicit one
    // overrides it.
    EXPECT_EQ(Text(document->Label(0)), "Bestand");
    EXPECT_EQ(Text(document->Label(0x409)), "Fonds");

    EXPECT_EQ(Document::GetWaitTimeout().GetAsSeconds(), 30.0);

    const EmptyRequiredFieldsErrorInfo info(Textura::StringT<char>("Required field is empty."),
                                            String(u"ARCH    00000001/A"));
    EXPECT_EQ(
        Written(info),
        "KelmarDoc::EmptyRequiredFieldsErrorInfo: Msg='Required field is empty.' Path='ARCH    00000001/A'");
}

TEST(DocumentContent, MovingContentNeedsTheSourcesKeyField)
{
    Keyed source;
    const DocumentPtr target = NewDocument();
    target->GetRootBlock()->SetChildFieldValue(u"KEY", u"9");
    target->MoveDocumentContentFrom(source.document.Get());
    // The very same block objects change owner, with no copying: root and key field are identical
    // pointers. The count of 5 shows that the target's former root is gone, otherwise there would
    // be 6.
    EXPECT_EQ(target->GetRootBlock(), source.R);
    EXPECT_FALSE(source.document->HasRootBlock());
    EXPECT_EQ(target->GetKeyField(), source.R->GetKeyField());
    EXPECT_EQ(target->GetBlockCount(), 5);

    // No key field in the source: both stay as they were.
    const DocumentPtr keyless = NewDocument();
    keyless->GetRootBlock()->SetChildFieldValue(u"A", u"a");
    // Remembered before the failing call, to prove that the missing key field is noticed before
    // the target gives up its content.
    const BlockPtr kept = target->GetRootBlock();
    EXPECT_EQ(KelmarTest::RaisedText([&] { target->MoveDocumentContentFrom(keyless.Get()); }),
              "Cannot find document key field.");
    EXPECT_EQ(target->GetRootBlock(), kept);
    EXPECT_EQ(target->GetBlockCount(), 5);
    EXPECT_TRUE(keyless->HasRootBlock());
    EXPECT_EQ(Text(keyless->GetRootBlock()->GetChildFieldValue(u"A")), "a");
}

TEST(DocumentContent, ARemovedBlockIsAnnouncedAlsoWhenItsKeysCannotGoBack)
{
    const Holdwell::AutoPtr<StoredDocument> document(new StoredDocument);
    const BlockPtr root = document->CreateRootBlock(BlockDef(u"FOND"));
    root->SetChildFieldValue(u"KEY", u"1");
    const BlockPtr kept = AddBlock(root, u"FOND.SER", u"2");
    const BlockPtr series = AddBlock(root, u"FOND.SER", u"3");
    const BlockPtr locked = AddBlock(root, u"FOND.SER", u"4");
    RecordingKeyGenerator& generator = document->session->Generator();

    // Detaching a newly created block gives its key and those below it back to the generator,
    // which records the request as one entry.
    kept->Detach();
    EXPECT_EQ(generator.returned, (std::vector<std::string>{"ARCH    00000002 and below"}));
    {
        // While the created status of this key is locked, the block can still be detached but its
        // key is not returned, so the record stays at one entry.
        const Document::LockCreatedBlockStatus lock(DocumentPtr(document), locked->GetKey(), true);
        locked->Detach();
    }
    EXPECT_EQ(generator.returned.size(), 1u);

    generator.refuse = true;
    // Clears the state before the recorder is registered, so the dirty state checked below can
    // come only from the failing Detach.
    document->SetClearState();
    Log log;
    Recorder messages(log);
    document->RegisterReceiver_Messages(&messages, true);
    // The error reaches the caller, yet the removal is complete: the block has no parent, the
    // document is dirty, and the receivers have heard of both. A caller must not take the error to
    // mean that the block is still in place.
    EXPECT_EQ(KelmarTest::RaisedText([&] { series->Detach(); }), "keys refused");
    EXPECT_EQ(series->GetParent_(), nullptr);
    EXPECT_TRUE(document->IsDirty());
    EXPECT_EQ(log, (Log{"DIRTY_STATE", "BLOCK_CHILD_REMOVED"}));
}

TEST(DocumentConcurrency, AWriterUnderTheWriteLockAndAReaderUnderTheReadLock)
{
    const DocumentPtr document = NewDocument(true);
    const BlockPtr root = document->GetRootBlock();
    {
        const Document::WriteLock lock(document.Get(), __FILE__, __LINE__);
        root->SetChildFieldValue(u"KEY", u"1");
    }
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 200; ++i) {
            // The lock is taken anew in every round, which gives the reader a chance to get in
            // between two changes.
            const Document::WriteLock lock(document.Get(), __FILE__, __LINE__);
            root->SetChildFieldValue(u"A", String::_Format(u"%d", i));
            // Holds for 0, 10, up to 190, so 20 blocks with the numbers 100 to 290 are added.
            // Together with the root that makes the 21 expected at the end.
            if (i % 10 == 0)
                AddBlock(root, u"FOND.SER", String::_Format(u"%d", 100 + i).c_str());
        }
        done = true;
    });
    int reads = 0;
    // The second condition guarantees at least one read, even if the writer finishes before this
    // loop begins.
    while (!done || reads == 0) {
        const Document::ReadLock lock(document.Get(), __FILE__, __LINE__);
        // Count, blocks and field are read under one lock, so they belong to the same state and
        // the indexes stay valid throughout the loop.
        const int blocks = document->GetBlockCount();
        for (int i = 0; i < blocks; ++i)
            EXPECT_FALSE(document->GetBlock(i)->GetKey().IsEmpty());
        (void)root->GetChildFieldValue(u"A");
        ++reads;
    }
    // After the join no other thread uses the document, so the count below needs no lock.
    writer.join();
    EXPECT_EQ(document->GetBlockCount(), 21);

    // A document built without thread safety hands out a mutex that locks nothing.
    const DocumentPtr plain = NewDocument(false);
    Holdwell::ThreadMutex* mutex = GetSyncObject(plain.Get());
    ASSERT_NE(mutex, nullptr);
    // This thread holds the mutex while the other acquires it. A mutex that really locks would
    // keep the other waiting until the ten seconds run out.
    mutex->Acquire();
    auto other = std::async(std::launch::async, [mutex] {
        mutex->Acquire();
        mutex->Release();
    });
    // An expectation that lets the test go on, so the release below is reached even on failure.
    // The future's destructor waits for its thread, which would otherwise hang on a mutex that
    // does lock.
    EXPECT_EQ(other.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    mutex->Release();
    EXPECT_FALSE(mutex->IsEnabled());
}

} // namespace KelmarDocTest
