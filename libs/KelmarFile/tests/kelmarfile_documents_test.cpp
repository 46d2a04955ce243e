// The document services of a file store: where the files lie, saving (the gate, the
// stamps, the snapshot, the commit that ends old or new), the pool and the finds,
// deletion, the lock records that a file store does not keep.
#include "kelmarfile_documenttesting.h"

#include <kelmarfile_filedocument.h>

#include <Pathwise_Files.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace KelmarFileTest {
namespace {

using KelmarTest::AssertedCondition;
namespace fs = std::filesystem;

// ---- files -----------------------------------------------------------------------------

TEST_F(DocumentStore, ADocumentIsOneFileOfItsTypeFolderAndReadsBackEqual)
{
    // The type prefix fills eight characters, so "DOC" is followed by five blanks and then the
    // eight-digit number. The blanks are kept in the file name.
    EXPECT_EQ(KelmarTest::U8(Docs().GetDocumentFolder(Def())), root + "/docs/DOCS");
    EXPECT_EQ(KelmarTest::U8(Docs().GetDocumentFileName(Key(1))), "DOC     00000001.xml");

    const DocPtr document = Make(1, u"Urkunde");
    // Making a document works in memory; the type folder appears with the first save.
    EXPECT_FALSE(fs::exists(root + "/docs/DOCS"));
    Docs().SaveDocument(document, Markwell::XMLUTF16);
    EXPECT_FALSE(document->IsNew());
    EXPECT_EQ(Names(root + "/docs/DOCS"), std::vector<std::string>{"DOC     00000001.xml"});
    // UTF-8 whatever the caller asked for.
    EXPECT_EQ(KelmarTest::ReadFile(FileOf(1)).substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_FALSE(fs::exists(SnapshotFolder(1))) << "a new document has no earlier version";

    // A separate object loads the key, so the title comes from the file and not from the object
    // just saved.
    const DocPtr read = Docs().CreateDocument();
    ASSERT_TRUE(read->LoadByKey(Def(), Key(1), {}));
    EXPECT_FALSE(read->IsNew());
    EXPECT_EQ(Title(*read), "Urkunde");
    EXPECT_EQ(KelmarTest::U8(read->GetKey().GetText()), "DOC     00000001");

    Retitle(document, u"Urkunde 2");
    Docs().SaveDocument(document, Markwell::XMLUTF8);
    const std::vector<std::string> snapshots = Names(SnapshotFolder(1));
    ASSERT_EQ(snapshots.size(), 1u);
    const std::string snapshot = KelmarTest::ReadFile(SnapshotFolder(1) + "/" + snapshots[0]);
    EXPECT_NE(snapshot.find("Urkunde"), std::string::npos) << snapshot;
    // "Urkunde 2" contains "Urkunde", so the search before this one would succeed on either
    // version. Only the absence of the longer title proves that the snapshot holds the earlier
    // state.
    EXPECT_EQ(snapshot.find("Urkunde 2"), std::string::npos) << snapshot;
    ASSERT_TRUE(read->LoadByKey(Def(), Key(1), {}));
    EXPECT_EQ(Title(*read), "Urkunde 2");
    EXPECT_EQ(Names(root + "/docs/DOCS").size(), 1u) << "no temporary file is left";
}

TEST_F(DocumentStore, AStoredDocumentThatIsNotDirtyIsNotWrittenAndNoHookRuns)
{
    Store(1, u"Urkunde");
    const DocPtr document = Find(1);
    ASSERT_FALSE(document.IsNull());
    // Two signs would betray a write: a changed file time, and the exception that the refusing
    // hook would raise out of SaveDocument.
    const auto written = fs::last_write_time(FileOf(1));
    // A hook that ran would refuse the save.
    UseScripts({{u"OnAllowSave", u"Function DOC_OnAllowSave()\nDOC_OnAllowSave = False\nEnd Function\n"}});
    Docs().SaveDocument(document, Markwell::XMLUTF8);
    EXPECT_EQ(fs::last_write_time(FileOf(1)), written);
    EXPECT_FALSE(fs::exists(SnapshotFolder(1)));
}

TEST_F(DocumentStore, ANewDocumentOfAKeyHoldsTheKeysNumberInItsKeyTag)
{
    const struct
    {
        const char16_t* key;
        const char* value;
    } cases[] = {{u"00000001", "00000001"}};
    for (const auto& c : cases) {
        // Creating by key already fills the key field, yet the document counts as new and not
        // dirty: the number is part of its identity and no edit. The leading zeros stay in the
        // value.
        const DocPtr document = Docs().CreateDocument(Def(), DocKey(String(u"DOC"), String(c.key)));
        EXPECT_TRUE(document->IsNew());
        EXPECT_FALSE(document->IsDirty()) << KelmarTest::U8(c.key);
        const KelmarDoc::BlockPtrC root = document->GetRootBlock();
        ASSERT_EQ(root->GetChildFieldCount(), 1) << KelmarTest::U8(c.key);
        EXPECT_EQ(KelmarTest::U8(root->GetChildField(0)->GetTagID()), "NUM");
        EXPECT_EQ(KelmarTest::U8(root->GetChildField(0)->GetValue()), c.value)
            << KelmarTest::U8(document->GetKey().GetText());
    }
    // Without a key there is no number to put in a field, so not even a root block is made.
    EXPECT_TRUE(Docs().CreateDocument(Def(), DocKey()).Get()->GetRootBlock().IsNull());
}

TEST_F(DocumentStore, LoadByKeyWithoutKeyOrDefinitionAnswersFalseAndLeavesTheDocumentEmpty)
{
    Store(1, u"Urkunde");
    // The document starts out with content, so the null root block afterwards shows that the
    // failed load emptied it.
    const DocPtr document = Make(2, u"Akte");
    EXPECT_FALSE(document->LoadByKey(Def(), DocKey(), {}));
    EXPECT_TRUE(document->GetRootBlock().IsNull());
    const DocPtr other = Make(2, u"Akte");
    EXPECT_FALSE(other->LoadByKey({}, Key(1), {}));
    EXPECT_TRUE(other->GetRootBlock().IsNull());
    EXPECT_FALSE(Docs().CreateDocument()->LoadByKey(Def(), Key(9), {})) << "no file";
    // Created without a document service, this one fails an assertion where the cases above answer
    // false: a missing service is a caller's mistake, a missing key or file an ordinary result.
    const DocPtr orphan(new KelmarFile::FileDocument(false));
    EXPECT_EQ(AssertedCondition(RaisedText([&] { orphan->LoadByKey(Def(), Key(1), {}); })),
              "!m_pDocumentService.IsEmpty()");
}

TEST_F(DocumentStore, KeysAndTablesThatCannotNameAFileAreRefusedBeforeAnyFileIsTouched)
{
    Store(1, u"Urkunde");
    const std::vector<std::string> before = Listing(root);
    // Each key has the valid padded prefix, so what gets it refused is the separator or colon in
    // its number part. The colon counts because these are keys; CheckStoreNamePart lets it pass in
    // a table name.
    for (const char16_t* key : {u"DOC     ../../x", u"DOC     a/b", u"DOC     a\\b", u"DOC     c:d"}) {
        const DocPtr document = Docs().CreateDocument(Def(), DocKey(key));
        document->GetRootBlock()->CreateChildField(u"TITLE", String(u"x"));
        const std::string text = RaisedText([&] { Docs().SaveDocument(document, Markwell::XMLUTF8); });
        EXPECT_NE(text.find("cannot name a file or folder of the store"), std::string::npos) << text;
        EXPECT_TRUE(document->IsNew()) << "a failed save restores the new flag";
    }
    // The listing includes folders, so even an empty folder left behind by a refused save would
    // show.
    EXPECT_EQ(Listing(root), before);
}

// ---- the save gate and the stamps ------------------------------------------------------

TEST_F(DocumentStore, ARefusedRightRaisesItsReasonAndWritesNothing)
{
    // The agent becomes a user the user store does not know; the refusal has to name him.
    session->environment->Agent().userID = u"ghost";
    const DocPtr document = Make(1, u"Urkunde");
    const std::string text = RaisedText([&] { Docs().SaveDocument(document, Markwell::XMLUTF8); });
    EXPECT_NE(text.find("ghost"), std::string::npos) << text;
    EXPECT_TRUE(document->IsNew());
    // The missing type folder shows that the right is checked before anything is created on disk.
    EXPECT_FALSE(fs::exists(root + "/docs/DOCS"));
}

TEST_F(DocumentStore, OnlyABooleanFalseOfOnAllowSaveAbortsAndAFailingScriptIsShown)
{
    // `saved` is the expected outcome and `boxes` the number of message boxes the save shows. The
    // number 0 does not abort, although a script would treat it as false in a condition. The last
    // body yields Not (True And True), that is False, when both objects are visible to the script;
    // if one were missing it would yield True and the document would be saved.
    const struct
    {
        const char* what;
        const char16_t* body;
        bool saved;
        std::size_t boxes;
    } cases[] = {
        {"False", u"DOC_OnAllowSave = False", false, 0},
        {"0", u"DOC_OnAllowSave = 0", true, 0},
        {"nothing", u"Dim unused", true, 0},
        {"a raised error", u"Err.Raise 1000, \"test\", \"not today\"", true, 1},
        {"the objects", u"DOC_OnAllowSave = Not (IsObject(Document) And IsObject(Session))", false, 0},
    };
    int number = 0;
    for (const auto& c : cases) {
        // The boxes gather in a global list, so each case starts from an empty one.
        g_boxes.clear();
        UseScripts({{u"OnAllowSave",
                     (String(u"Function DOC_OnAllowSave()\n") + c.body + u"\nEnd Function\n").c_str()}});
        // A new number per case keeps a file saved by an earlier case from causing a refusal of
        // its own.
        const DocPtr document = Make(++number, u"Urkunde");
        Faulter::ExceptionInfoPtr error;
        Faulter::SafeExecuteCall([&] { Docs().SaveDocument(document, Markwell::XMLUTF8); }, error);
        EXPECT_EQ(fs::exists(FileOf(number)), c.saved) << c.what;
        EXPECT_EQ(document->IsNew(), !c.saved) << c.what;
        // A veto arrives as an abort exception, which sets it apart from an error. The raising
        // script yields no exception here: it shows its box and the save goes on.
        EXPECT_EQ(!error.IsNull() && error->IsAbortException(), !c.saved) << c.what;
        EXPECT_EQ(g_boxes.size(), c.boxes) << c.what;
    }
}

TEST_F(DocumentStore, ANewDocumentOfAnUnknownCreatorIsStampedWithTheClientAndTheUserHeRepresents)
{
    const DocPtr document = Make(1, u"Urkunde");
    document->SetCreatorID(KelmarUser::UserID(u"ghost"));
    Docs().SaveDocument(document, Markwell::XMLUTF8);
    // Creator and changer are the client u4, while the owner is u1, whom he represents. The
    // unknown "ghost" is replaced, not kept.
    EXPECT_EQ(KelmarTest::U8(document->GetCreatorID().Get()), "u4");
    EXPECT_EQ(KelmarTest::U8(document->GetChangerID().Get()), "u4");
    EXPECT_EQ(KelmarTest::U8(document->GetOwnerID().Get()), "u1");
    EXPECT_FALSE(document->GetCreationDate().IsEmpty());
    EXPECT_FALSE(document->GetChangeDate().IsEmpty());
}

// ---- saves end old or new ---------------------------------------------------------------

TEST_F(DocumentStore, ANewDocumentWhoseFileExistsIsRefusedAndTheFileStays)
{
    Store(1, u"Erste Sitzung");
    const std::string stored = KelmarTest::ReadFile(FileOf(1));
    // The second document is made in memory without looking at the disk, so the clash comes to
    // light at the save.
    const DocPtr second = Make(1, u"Zweite Sitzung");
    EXPECT_EQ(
        RaisedText([&] { Docs().SaveDocument(second, Markwell::XMLUTF8); }),
        "Document with key='DOC     00000001' already exists in database.\r\nPlease check your selected "
        "KeyRange");
    // Staying new matters: the caller can still tell that this document was not stored. The
    // unchanged file, the single name and the missing snapshot folder show that the refused save
    // left nothing behind.
    EXPECT_TRUE(second->IsNew());
    EXPECT_EQ(KelmarTest::ReadFile(FileOf(1)), stored);
    EXPECT_EQ(Names(root + "/docs/DOCS").size(), 1u);
    EXPECT_FALSE(fs::exists(SnapshotFolder(1)));
}

TEST_F(DocumentStore, ConcurrencyOfTwoProcessesSavingOneNewKeyLetsExactlyOneWin)
{
    // Both children start together at a pipe, each with a document of its own.
    int gate[2];
    // The pipe carries no data. Its end of file is the starting signal.
    ASSERT_EQ(::pipe(gate), 0);
    pid_t children[2];
    for (int i = 0; i < 2; ++i) {
        const DocPtr document = Make(1, i == 0 ? u"first" : u"second");
        children[i] = ::fork();
        ASSERT_GE(children[i], 0);
        if (children[i] == 0) {
            ::close(gate[1]);
            // The read returns once the last write end is closed. Each child therefore closes its
            // inherited copy first, or it would wait for itself; the parent closes its own after
            // both forks and so releases the two together.
            char c;
            (void)!::read(gate[0], &c, 1);
            Faulter::ExceptionInfoPtr error;
            // The exit code carries the result: 0 for saved, 1 for an exception. _exit skips
            // destructors and exit handlers, so a child does not tear down the fixture that the
            // parent still uses.
            Faulter::SafeExecuteCall([&] { Docs().SaveDocument(document, Markwell::XMLUTF8); }, error);
            ::_exit(error.IsNull() ? 0 : 1);
        }
    }
    ::close(gate[0]);
    ::close(gate[1]);
    int won = 0;
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child that died of a signal fails the test here and is not mistaken for the loser.
        ASSERT_TRUE(WIFEXITED(status));
        won += WEXITSTATUS(status) == 0 ? 1 : 0;
    }
    EXPECT_EQ(won, 1);
    // The loser must leave no temporary file, and the title read below must be one of the two
    // whole texts.
    EXPECT_EQ(Names(root + "/docs/DOCS"), std::vector<std::string>{"DOC     00000001.xml"});
    const DocPtr read = Docs().CreateDocument();
    ASSERT_TRUE(read->LoadByKey(Def(), Key(1), {}));
    EXPECT_TRUE(Title(*read) == "first" || Title(*read) == "second") << Title(*read);
}

TEST_F(DocumentStore, ASaveKilledAtAnyWriteStepLeavesTheOldOrTheNewVersion)
{
    Store(1, u"version 0");
    bool finished = false;
    int kills = 0;
    // The title the file is known to hold before the next attempt.
    std::string last = "version 0";
    // Each round forks a child that is killed one write step later than the child before, until
    // one gets through its save. The bound of 40 stops the loop if no child ever succeeds, and
    // `finished` then fails the test.
    for (int stop = 1; !finished && stop < 40; ++stop) {
        const std::string next = "version " + std::to_string(stop);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The hook is a lambda without captures, so its counters have to be static. They and
            // the hook live in the child alone; the parent's own saves run undisturbed.
            static int s_target;
            static int s_seen;
            s_target = stop;
            s_seen = 0;
            Pathwise::SetCopyStepHook([](int) {
                // SIGKILL cannot be caught, so no destructor or handler gets to tidy up, much as
                // when a process is ended from outside. With stop = 3 the first two steps complete
                // and the child dies in the hook of the third.
                if (++s_seen == s_target)
                    ::raise(SIGKILL);
            });
            const DocPtr document = Find(1);
            Retitle(document, String(next.c_str()).c_str());
            Docs().SaveDocument(document, Markwell::XMLUTF8);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // An exit with a failure code counts neither as finished nor as a kill, so the loop goes
        // on.
        finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        kills += WIFSIGNALED(status) ? 1 : 0;
        // Loads through a new document in the parent, so the answer comes from what the killed
        // child left on disk.
        const DocPtr read = Docs().CreateDocument();
        ASSERT_TRUE(read->LoadByKey(Def(), Key(1), {})) << "after the kill at step " << stop;
        // In round 3 the title is "version 3" if the commit took place before the kill, and
        // otherwise whatever round 2 left. A load that fails or shows a third text means a torn
        // file.
        EXPECT_TRUE(Title(*read) == last || Title(*read) == next) << stop << ": " << Title(*read);
        // A kill after the commit leaves the new version, which is then the old one for the next
        // round.
        last = Title(*read);
        // Snapshots count only complete "*.xml" files.
        for (const std::string& name : Names(SnapshotFolder(1))) {
            // A kill may leave a partial copy under another name, which is allowed. A name ending
            // in ".xml" claims to be a finished snapshot, so it must reach the closing tag of its
            // root element.
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0) {
                const std::string snapshot = KelmarTest::ReadFile(SnapshotFolder(1) + "/" + name);
                EXPECT_NE(snapshot.find("</kx:DocumentSet>"), std::string::npos) << name;
            }
        }
    }
    EXPECT_TRUE(finished);
    // Guards against an empty success: if the hook were no longer called, the first child would
    // finish at once and the checks above would prove nothing.
    EXPECT_GE(kills, 8) << "the snapshot's copy and the document's commit report their steps";
    // The next save in this process succeeds.
    const DocPtr document = Find(1);
    // Whatever the killed children left lying around must not block a later save.
    Retitle(document, u"after");
    Docs().SaveDocument(document, Markwell::XMLUTF8);
    const DocPtr read = Docs().CreateDocument();
    ASSERT_TRUE(read->LoadByKey(Def(), Key(1), {}));
    EXPECT_EQ(Title(*read), "after");
}

// ---- the pool and the finds ---------------------------------------------------------------

TEST_F(DocumentStore, AKeyOfAnotherTypeIsRefusedWithoutTouchingAFile)
{
    Store(1, u"Urkunde");
    DocPtr found;
    // The key is stored and valid but belongs to Doc, so asking for it as a Note finds nothing.
    EXPECT_FALSE(Docs().FindDocumentByKey(Def(u"Note"), Key(1), found, {}, true));
    EXPECT_TRUE(found.IsNull());
    // "DOCX" begins with "DOC", so this catches a comparison that looks at the first letters alone
    // instead of the whole type prefix.
    EXPECT_FALSE(Docs().FindDocumentByKey(Def(), DocKey(u"DOCX    00000001"), found, {}, true));
    EXPECT_FALSE(Docs().FindDocumentByKey(Def(), DocKey(), found, {}, true));
    EXPECT_EQ(Docs().GetPooledObjectCount(), 0);
    // A missing definition is an assertion, unlike an unsuitable or empty key, which just answers
    // false.
    EXPECT_EQ(AssertedCondition(RaisedText([&] { Docs().FindDocumentByKey({}, Key(1), found, {}, true); })),
              "!pDocDef.IsEmpty()");
}

TEST_F(DocumentStore, ASecondFindServesThePoolAndRunsOnOpenAgain)
{
    Store(1, u"Urkunde");
    // Each run of the script shows a box.
    UseScripts({{u"OnOpen", u"Function DOC_OnOpen()\nErr.Raise 1000, \"test\", \"opened\"\nEnd Function\n"}});
    const DocPtr first = Find(1);
    ASSERT_FALSE(first.IsNull());
    // With the file gone, a second read would fail, so the second find can succeed from the pool
    // alone.
    fs::remove(FileOf(1));
    const DocPtr second = Find(1);
    EXPECT_EQ(second.Get(), first.Get()) << "the file is read once";
    // One box per find: the script runs for a pooled document too, and its error does not stop the
    // find.
    EXPECT_EQ(g_boxes.size(), 2u);
}

TEST_F(DocumentStore, APoolOfTwoPushesTheFirstOutWhileItsHolderKeepsItKnown)
{
    for (int i = 1; i <= 3; ++i)
        Store(i, u"Urkunde");
    Docs().SetPoolSize(2);
    // The pool keeps a document while something outside holds it.
    const DocPtr first = Find(1);
    const DocPtr second = Find(2);
    const DocPtr third = Find(3);
    EXPECT_FALSE(third.IsNull());
    // The two counts differ on purpose. Two documents occupy the pool's places, while three are
    // known to the service, since `first` was pushed out but is still held by this test.
    EXPECT_EQ(Docs().NumDocumentsInPool(), 2) << Docs().GetPooledObjectCount();
    EXPECT_EQ(Docs().GetPooledObjectCount(), 3) << Docs().NumDocumentsInPool();
    DocPtr again;
    ASSERT_TRUE(Docs().FindDocumentInPool(Key(1), again));
    // Getting the same object back matters: a second object for one key would let two sets of
    // edits drift apart.
    EXPECT_EQ(again.Get(), first.Get());
    EXPECT_EQ(AssertedCondition(RaisedText([&] { Docs().SetPoolSize(-1); })), "newValue >= 0");
}

TEST_F(DocumentStore, DeletingANewPooledDocumentDeletesNoFileAndAStoredOneItsFile)
{
    Store(1, u"Urkunde");
    const DocPtr fresh = Make(2, u"neu");
    // A document joins the pool once it has a key and changes.
    DocPtr pooled;
    // `fresh` has not been saved, yet it can be found by its key.
    ASSERT_TRUE(Docs().FindDocumentInPool(Key(2), pooled));
    // A file of the new document's key that another session wrote stays.
    KelmarTest::WriteFile(FileOf(2), "not mine");
    // The document is new, so the deletion ends with the pool and leaves the foreign file of that
    // name alone.
    Docs().DeleteDocument(Def(), Key(2));
    EXPECT_TRUE(fs::exists(FileOf(2)));
    // Forgotten at once, although `fresh` and `pooled` still held the object during the deletion.
    EXPECT_FALSE(Docs().FindDocumentInPool(Key(2), pooled));

    // Brings the stored document into the pool, so that the deletion has both a pooled object and
    // a file to remove.
    ASSERT_FALSE(Find(1).IsNull());
    Docs().DeleteDocument(Def(), Key(1));
    EXPECT_FALSE(fs::exists(FileOf(1)));
    EXPECT_FALSE(Docs().FindDocumentInPool(Key(1), pooled));
    Docs().DeleteDocument(Def(), Key(1)); // a missing file is no error
}

TEST_F(DocumentStore, ChangedDocumentsAreTheDirtyStoredOnesAndNewOnesApart)
{
    Store(1, u"dirty");
    Store(2, u"clean");
    const DocPtr dirty = Find(1);
    const DocPtr clean = Find(2);
    Retitle(dirty, u"changed");
    const DocPtr fresh = Make(3, u"new");
    KelmarDoc::DocumentService::DocumentArray changed, created;
    // The first array takes stored documents with unsaved edits, the second new ones. `clean`
    // belongs in neither, and `fresh` must not turn up among the changed ones although it was
    // edited.
    Docs().GetChangedDocumentsFromPool(changed, created);
    ASSERT_EQ(changed.Count(), 1);
    EXPECT_EQ(changed[0].Get(), dirty.Get());
    ASSERT_EQ(created.Count(), 1);
    EXPECT_EQ(created[0].Get(), fresh.Get());
}

TEST_F(DocumentStore, RevertRereadsOnlyTheDirtyStoredDocumentsInUse)
{
    Store(1, u"one");
    Store(2, u"two");
    const DocPtr dirty = Find(1);
    const DocPtr clean = Find(2);
    Retitle(dirty, u"unsaved");
    const DocPtr fresh = Make(3, u"new");
    // The files change behind the pool's back.
    {
        const DocPtr other = Docs().CreateDocument();
        ASSERT_TRUE(other->LoadByKey(Def(), Key(2), {}));
        Retitle(other, u"two on disk");
        // Keeps this second object for key 2 out of the pool, where `clean` already stands for
        // that key.
        other->SetMayAddToDocumentPool(false);
        Docs().SaveDocument(other, Markwell::XMLUTF8);
    }
    Docs().RevertAllDocuments();
    // The edit "unsaved" is lost and the stored title returns.
    EXPECT_EQ(Title(*dirty), "one");
    EXPECT_FALSE(dirty->IsDirty());
    // The file says "two on disk" by now, so the old title proves that no reread took place.
    EXPECT_EQ(Title(*clean), "two") << "a clean document is not reread";
    EXPECT_EQ(Title(*fresh), "new");
    // The pool is emptied even though the test still holds all three documents.
    EXPECT_EQ(Docs().NumDocumentsInPool(), 0);
}

// ---- lock records ----------------------------------------------------------------------------

TEST_F(DocumentStore, ALockChangeIsJournalledAndNoLockRecordIsKept)
{
    Store(1, u"Urkunde");
    const std::string journal = folder.Path("journal.xml").string();
    // Lock changes go to the data log, so the test gives it a file to write to.
    dataLog->file = KelmarDoc::CreateDataLogWriteFile(W(journal), String(u"files"));
    Docs().SetDocumentLock(Def(), Key(1), KelmarDoc::lsReadOnly);
    KelmarDoc::DocumentLockInfo info;
    // The change above succeeded and is still not found: the journal entry is its one trace.
    EXPECT_FALSE(Docs().FindDocumentLockInfo(Def(), Key(1), info));
    // Closed before reading, so that the whole text has reached the file.
    dataLog->file->Close();
    const std::string text = KelmarTest::ReadFile(journal);
    const std::size_t entry = text.find("<SetDocumentLock ");
    // Has to be an ASSERT, because the position is the starting point of the searches below.
    ASSERT_NE(entry, std::string::npos) << text;
    for (const char* attribute :
         {"DocKey=\"DOC     00000001\"", "LockState=", "LockUserID=\"u4\"", "Timestamp="})
        EXPECT_NE(text.find(attribute, entry), std::string::npos) << attribute << "\n" << text;
    // Asking for the info outright raises an error where the find answers false. Key and table
    // fill the two placeholders in that order, each in quotes.
    EXPECT_EQ(
        RaisedText([&] { Docs().GetDocumentLockInfo(Def(), Key(1), info); }),
        "Could not retrieve document lock state:\r\nDocument with Key='DOC     00000001' is not found in "
        "database table 'DOCS'");
    // Without lock records a lock cannot be changed, but neither does one stand in the way of a
    // save.
    EXPECT_FALSE(Docs().CanChangeDocumentLock(Key(1), true, KelmarUser::UserID(u"u4"), nullptr));
    EXPECT_TRUE(Docs().CanSaveDocument(Key(1), false, KelmarUser::UserID(u"u4"), nullptr));
}

TEST_F(DocumentStore, WhatAFileStoreCannotServeRaisesItsText)
{
    // Left empty on purpose for the assertion on key ranges further down.
    KelmarDoc::KeyRangeSet ranges;
    const struct
    {
        const char* expected;
        std::function<void()> call;
    } cases[] = {
        {"FileDocumentServiceBase::FindMaxDocKey is not implemented",
         [&] {
             DocKey key;
             Docs().FindMaxDocKey(Def(), {}, key);
         }},
        {"FileDocumentServiceBase::_GetDocumentCount is not implemented",
         [&] { Docs().GetDocumentCount(Def(), {}, KelmarDoc::arRead); }},
        {"FileDocumentServiceBase::GetDocumentStatus is not implemented",
         [&] { Docs().GetDocumentStatus(Key(1)); }},
        {"FileDocumentService::CreateDocumentLockStateProcessor is not implemented",
         [&] { Docs().CreateDocumentLockStateProcessor(KelmarDoc::lsFree, false); }},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RaisedText(c.call), c.expected);
    // The empty range set is caught by an assertion before the unimplemented count is reached, so
    // the text differs from the one in the table.
    EXPECT_EQ(AssertedCondition(RaisedText([&] { Docs().GetDocumentCount(ranges, {}, KelmarDoc::arRead); })),
              "!keyRangeSet.IsEmpty()");
    // The index query is the exception in this test: it raises nothing and answers 0, even for a
    // key that was not stored.
    EXPECT_EQ(Docs().GetDocumentIndex(Def(), Key(1), KelmarDef::BlockKey(), {}, String(), KelmarDoc::arRead),
              0);
}

} // namespace
} // namespace KelmarFileTest
