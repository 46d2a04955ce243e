// The lock rows, the lock-based rights, the event scripts, the document pool and
// the lock-record cache of the two-tier SQL document service, on an SQLite file.
#include "kelmardb_DocStoreTesting.h"

#include <kelmardoc_block.h>
#include <kelmardoc_documentreferenceservice.h>
#include <kelmardoc_field.h>

#include <Actwell_ScriptProcessor.h>
#include <Actwell_ScriptableObject.h>
#include <KelmarSecurity_Functions.h>
#include <Tablora_FieldValues.h>
#include <kelmarscript_documentscriptassocfactory.h>

#include <kelmar/testing/FakeRequestService.h>
#include <kelmar/testing/Raised.h>

#include <platform/messagebox.h>

namespace KelmarDBTest {
namespace {

using KelmarDoc::lsFree;
using KelmarDoc::lsNoReadWrite;
using KelmarDoc::lsReadOnly;
using KelmarTest::AssertedCondition;
using KelmarTest::RaisedText;
using UserID = KelmarUser::UserID;

// The hook below is a plain function without access to the fixture, so the texts it catches go
// into a global. It lives across tests: SetUp empties it, and a test that counts boxes for each
// case empties it again.
std::vector<std::string> g_boxes;

// Takes the place of the real message box: it notes the text and answers OK at once, so a failing
// script can't halt the test run with a dialog. The number of texts tells how many scripts
// reported an error.
int CaptureBox(void*, const char16_t* text, const char16_t*, std::uint32_t)
{
    g_boxes.push_back(Text(String(text)));
    return platform::IDOK;
}

// Extends the document store by three things the service tests share: caught message boxes, stored
// deeds free or locked, and a script processor that exists only after UseScripts.
class DocService : public DocStore
{
protected:
    void SetUp() override
    {
        // The base goes first, because it sets up the session and the connection the helpers use.
        DocStore::SetUp();
        g_boxes.clear();
        // The hook is shared by the whole process, so the one found here is kept for TearDown.
        previous = platform::SetMessageBoxHook(&CaptureBox);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse. The processor must go before the base is torn down, because
        // DropProcessor still calls the session.
        platform::SetMessageBoxHook(previous);
        DropProcessor();
        DocStore::TearDown();
    }

    static DocKey Key(int number)
    {
        // Adding to 10000000 always gives the eight digits the key field has for the numbers used
        // here: Key(1) is "DOC     10000001". These keys also stay clear of the literal ones such
        // as 00000099 that tests use for absent documents.
        return DocKey(String(u"DOC     ") + String(std::to_string(10000000 + number).c_str()));
    }

    // A stored deed of the number, free or locked.
    PersistentDocumentPtr Stored(int number, int lockState = 0, const char16_t* holder = u" ")
    {
        // Kept out of the pool, so that a later FindDocumentByKey has to read the row and can't be
        // served with this object.
        const PersistentDocumentPtr document = Unpooled(u"DOC", Key(number).GetText().c_str(), u"Deed");
        StoreRow(*connection, *document, lockState, holder);
        return document;
    }
    // "LOCKSTATE|LOCKSESSIONID|CHANGERID" of the deed's row.
    std::string Row(const DocKey& key)
    {
        // Asks the table with a statement of its own, past the service and its cached lock
        // records, so it shows what was really written.
        const auto rows = connection->OpenRecordset(
            String(u"SELECT LOCKSTATE, LOCKSESSIONID, CHANGERID, LOCKDATE FROM KDBDOC_DEEDS WHERE DOCKEY='") +
                key.GetText() + u"'",
            adOpenStatic, adLockReadOnly, adUseClient);
        const Tablora::FieldsC fields(rows->GetFields());
        return std::to_string(Tablora::GetIntValue(fields, 0)) + "|" +
               Text(Tablora::GetStringValue(fields, 1)) + "|" + Text(Tablora::GetStringValue(fields, 2));
    }
    // The associations and the objects published to the script hold the session,
    // the documents and the processor.
    void DropProcessor()
    {
        // Called by TearDown and at the start of each UseScripts, with or without a processor, so
        // having none is no error.
        if (processor.IsNull())
            return;
        // The stored scripts and the published objects are let go first, since they hold the
        // session and the documents; then the session drops its reference, and last the fixture
        // its own. Dropping the pointer alone would leave these objects holding each other.
        processor->EmptyScriptStorage();
        processor->Reset();
        session->SetScriptProcessor({});
        processor = nullptr;
    }
    // Each call starts with a new processor, so nothing registered by an earlier case remains. A
    // failing ASSERT in here leaves only this helper and not the test that called it.
    void UseScripts(std::initializer_list<std::pair<const char16_t*, const char16_t*>> scripts)
    {
        DropProcessor();
        processor = Actwell::NewScriptProcessor(true);
        session->SetScriptProcessor(processor);
        Holdwell::CoPtr<KelmarDef::IDocumentDef> def;
        ASSERT_TRUE(definitions->FindDocumentDef(u"DOC", def));
        const Actwell::EventScriptCollectionPtr collection =
            def->GetScriptableObject()->GetScriptCollection(String(), Actwell::sstCommonAndUser);
        // The scripts belong to the document definition, which outlives the processor. Without
        // emptying the collection the scripts of the case before would still be there.
        collection->Empty(false);
        for (const auto& [event, script] : scripts)
            collection->SetUserEventScript(event, script);
    }

    platform::MessageBoxHook previous = nullptr;
    // Null until a test calls UseScripts; the test without a processor relies on that.
    Actwell::ScriptProcessorPtr processor;
};

// ---- lock rows ------------------------------------------------------------------------------

TEST_F(DocService, LockRowsNameTheOptionalColumnsOnlyWhereTheTableHasThem)
{
    const PersistentDocumentPtr note = Make(u"NOTE", u"NOTE    00000001", u"Note");
    StoreRow(*connection, *note);
    const PersistentDocumentPtr deed = Stored(1);
    // Attached after the rows are stored, so that only the statements of the service are recorded.
    Statements statements;
    statements.Attach(*connection);
    KelmarDoc::DocumentLockInfo info;
    // The notes table has neither LOCKDATE nor CHANGERID, the deeds table has both. The service
    // must leave out what is missing, since a statement naming an unknown column would fail;
    // CHDATE is written in both.
    const struct
    {
        const char16_t* table;
        DocKey key;
        Strings run;
    } cases[] = {
        {u"KDBDOC_NOTES",
         note->GetKey(),
         {"SELECT DOCKEY, LOCKSTATE, LOCKSESSIONID FROM \"KDBDOC_NOTES\" WHERE DOCKEY=?",
          "UPDATE \"KDBDOC_NOTES\" SET LOCKSTATE=?, LOCKSESSIONID=?, CHDATE=? WHERE DOCKEY=?"}},
        {u"KDBDOC_DEEDS",
         deed->GetKey(),
         {"SELECT DOCKEY, LOCKSTATE, LOCKSESSIONID, LOCKDATE FROM \"KDBDOC_DEEDS\" WHERE DOCKEY=?",
          "UPDATE \"KDBDOC_DEEDS\" SET LOCKSTATE=?, LOCKSESSIONID=?, LOCKDATE=?, CHDATE=?, CHANGERID=? WHERE "
          "DOCKEY=?"}},
    };
    for (const auto& c : cases) {
        // Setting a lock takes two statements: the current lock is read first to decide whether
        // the change is allowed, then the row is updated.
        Service().SetDocumentLockToDatabase(c.table, c.key, lsReadOnly);
        EXPECT_EQ(statements.Take(), c.run);
        ASSERT_TRUE(Service().FindDocumentLockInfoInDatabase(c.table, c.key, info));
        EXPECT_EQ(info.GetLockState(), lsReadOnly);
        EXPECT_EQ(Text(info.GetUserID().Get()), "U-KIM");
        // Take hands over the statements and starts anew; this drops the read just made, so the
        // next case compares only its own.
        statements.Take();
    }
    // The info still holds the result of the last case, the deed.
    EXPECT_FALSE(info.GetCreationDate().IsEmpty()) << "the deed has a LOCKDATE";
}

// The lock read of a table follows the catalogue: a column added and the catalogue
// read again joins the read of the same table.
TEST_F(DocService, ALockReadNamesAColumnTheCatalogueFoundSinceTheLastRead)
{
    const PersistentDocumentPtr note = Make(u"NOTE", u"NOTE    00000001", u"Note");
    StoreRow(*connection, *note);
    // The row must be locked, because a free row reads without a date whatever LOCKDATE holds, and
    // the last check would then fail.
    Service().SetDocumentLockToDatabase(u"KDBDOC_NOTES", note->GetKey(), lsReadOnly);
    Statements statements;
    statements.Attach(*connection);
    KelmarDoc::DocumentLockInfo info;
    ASSERT_TRUE(Service().FindDocumentLockInfoInDatabase(u"KDBDOC_NOTES", note->GetKey(), info));
    EXPECT_EQ(statements.Take(),
              Strings{"SELECT DOCKEY, LOCKSTATE, LOCKSESSIONID FROM \"KDBDOC_NOTES\" WHERE DOCKEY=?"});
    // The table has no LOCKDATE yet, so even a locked row gives no date.
    EXPECT_TRUE(info.GetCreationDate().IsEmpty());

    connection->ExecuteCommand(String(u"ALTER TABLE KDBDOC_NOTES ADD COLUMN LOCKDATE DATETIME"));
    connection->ExecuteCommand(String(u"UPDATE KDBDOC_NOTES SET LOCKDATE='2020-01-01 10:00:00'"));
    // The column was added by a plain command; without this call the service would go on with the
    // columns it knows.
    connection->GetTableDefs()->Invalidate();
    // Drops the ALTER and the UPDATE from the record, so that the comparison below sees the lock
    // read alone.
    statements.Take();
    ASSERT_TRUE(Service().FindDocumentLockInfoInDatabase(u"KDBDOC_NOTES", note->GetKey(), info));
    EXPECT_EQ(statements.Take(),
              Strings{"SELECT DOCKEY, LOCKSTATE, LOCKSESSIONID, LOCKDATE FROM \"KDBDOC_NOTES\" WHERE DOCKEY=?"});
    EXPECT_FALSE(info.GetCreationDate().IsEmpty());
}

TEST_F(DocService, LockingStoresTheRepresentedUserAndReleasingABlank)
{
    const PersistentDocumentPtr deed = Stored(1);
    // U-DEPUTY acts for U-KIM, and the row must name U-KIM both as holder and as changer. A
    // released lock gets a single blank as its holder and not an empty text, which is the blank
    // between the bars of "0| |U-KIM".
    session->SetUser(u"U-DEPUTY");
    Service().SetDocumentLockToDatabase(u"KDBDOC_DEEDS", deed->GetKey(), lsNoReadWrite);
    EXPECT_EQ(Row(deed->GetKey()), "2|U-KIM|U-KIM");
    Service().SetDocumentLockToDatabase(u"KDBDOC_DEEDS", deed->GetKey(), lsFree);
    EXPECT_EQ(Row(deed->GetKey()), "0| |U-KIM");
    // Releasing a free document is no error.
    Service().SetDocumentLockToDatabase(u"KDBDOC_DEEDS", deed->GetKey(), lsFree);
    EXPECT_EQ(Row(deed->GetKey()), "0| |U-KIM");
}

TEST_F(DocService, AFreeRowReadsWithoutDateOrHolderWhateverItHolds)
{
    // State 0 with a holder and, after the next line, a date: leftovers that a reader of the row
    // must not report.
    const PersistentDocumentPtr deed = Stored(1, 0, u"U-ANNA");
    connection->ExecuteCommand(String(u"UPDATE KDBDOC_DEEDS SET LOCKDATE='2020-01-01 10:00:00'"));
    KelmarDoc::DocumentLockInfo info;
    // Filled beforehand, so the check shows that the read overwrites the user and doesn't just
    // leave it alone.
    info.SetUserID(UserID(u"stale"));
    ASSERT_TRUE(Service().FindDocumentLockInfoInDatabase(u"KDBDOC_DEEDS", deed->GetKey(), info));
    EXPECT_EQ(info.GetLockState(), lsFree);
    EXPECT_TRUE(info.GetCreationDate().IsEmpty());
    EXPECT_EQ(Text(info.GetUserID().Get()), "");
    EXPECT_EQ(Text(info.GetDocKey().GetText()), Text(deed->GetKey().GetText()));
    // When no row is found the info is emptied as well, so a caller can't go on with the record of
    // the document asked for before.
    EXPECT_FALSE(
        Service().FindDocumentLockInfoInDatabase(u"KDBDOC_DEEDS", DocKey(u"DOC     00000099"), info));
    EXPECT_EQ(Text(info.GetDocKey().GetText()), "");
}

TEST_F(DocService, ALockChangeThatIsRefusedWritesNothing)
{
    // Locked by U-ANNA in state 1, lsReadOnly, while the session user is neither she nor an
    // administrator.
    const PersistentDocumentPtr deed = Stored(1, 1, u"U-ANNA");
    Statements statements;
    statements.Attach(*connection);
    EXPECT_EQ(
        RaisedText([&] {
            Service().SetDocumentLockToDatabase(u"KDBDOC_DEEDS", DocKey(u"DOC     00000099"), lsReadOnly);
        }),
        "Could not retrieve document lock state:\r\nDocument with Key='DOC     00000099' does not exist in "
        "table 'KDBDOC_DEEDS'");
    // Neither releasing nor tightening is open to somebody else; both end in the same message,
    // which names the holder.
    for (const auto state : {lsFree, lsNoReadWrite})
        EXPECT_EQ(
            RaisedText([&] { Service().SetDocumentLockToDatabase(u"KDBDOC_DEEDS", deed->GetKey(), state); }),
            "Could not set lock on document with Key=DOC     10000001, because it is locked by user U-ANNA");
    // Reading the row is needed to find out about the lock, so SELECT statements are expected; an
    // UPDATE is not.
    for (const std::string& statement : statements.Take())
        EXPECT_EQ(statement.find("UPDATE"), std::string::npos) << statement;
    // The row is as it was stored, with an empty CHANGERID, so the refused user has left no trace
    // in it.
    EXPECT_EQ(Row(deed->GetKey()), "1|U-ANNA|");
}

TEST_F(DocService, AnAdministratorReleasesAnotherUsersLockAndAPooledDocumentFollows)
{
    const PersistentDocumentPtr stored = Stored(1, 2, u"U-ANNA");
    // The user is set before the document is looked up, because a lock of state 2 lets only its
    // holder, a deputy or an administrator read.
    session->SetUser(u"U-ADMIN");
    PersistentDocumentPtr pooled;
    // Brings the document into the pool, and the pointer keeps it there while the row is changed
    // below.
    ASSERT_TRUE(Service().FindDocumentByKey(Def(u"DOC"), stored->GetKey(), pooled, {}, false));
    Service().SetDocumentLockToDatabase(u"KDBDOC_DEEDS", stored->GetKey(), lsFree);
    EXPECT_EQ(Row(stored->GetKey()), "0| |U-ADMIN");
    // The change of the row is passed on to the pooled object without a reload. Otherwise it would
    // go on showing the old changer and date.
    EXPECT_EQ(Text(pooled->GetChangerID().Get()), "U-ADMIN");
    const auto rows = connection->OpenRecordset(String(u"SELECT CHDATE FROM KDBDOC_DEEDS"), adOpenStatic,
                                                adLockReadOnly, adUseClient);
    // Row and object must carry the same time exactly; two separate readings of the clock could
    // differ.
    EXPECT_EQ(pooled->GetChangeDate().GetValue(),
              Tablora::GetDateTimeValue(Tablora::FieldsC(rows->GetFields()), 0).GetValue());
}

// ---- rights ---------------------------------------------------------------------------------

TEST_F(DocService, TheLockFormOfTheChecksWeighsStateAndOwnership)
{
    // Read, save, delete, change lock: 1 allowed, 0 refused. U-DEPUTY represents
    // U-KIM, not the other way round.
    const struct
    {
        KelmarDoc::EnumLockState state;
        const char16_t* holder;
        const char16_t* caller;
        const char* allowed;
    } cases[] = {
        {lsFree, u"U-KIM", u"U-ANNA", "1111"},         {lsReadOnly, u"U-KIM", u"U-KIM", "1111"},
        {lsReadOnly, u"U-KIM", u"U-DEPUTY", "1111"},   {lsReadOnly, u"U-KIM", u"U-ADMIN", "1111"},
        {lsReadOnly, u"U-KIM", u"U-ANNA", "1000"},     {lsReadOnly, u"U-DEPUTY", u"U-KIM", "1000"},
        {lsNoReadWrite, u"U-KIM", u"U-KIM", "1111"},   {lsNoReadWrite, u"U-KIM", u"U-DEPUTY", "1111"},
        {lsNoReadWrite, u"U-KIM", u"U-ADMIN", "1111"}, {lsNoReadWrite, u"U-KIM", u"U-ANNA", "0000"},
    };
    for (const auto& c : cases) {
        // The lock is handed over as a value, so these checks need no row in the database.
        KelmarDoc::DocumentLockInfo lock(UserID(c.holder), c.state);
        lock.SetDocKey(DocKey(u"DOC     00000001"));
        const UserID caller(c.caller);
        // One sink for each check, so that the reason of one refusal can't be taken for that of
        // another.
        KelmarSecurity::AccessInfo infos[4];
        const bool answers[] = {Service().CanReadDocument(lock, caller, &infos[0]),
                                Service().CanSaveDocument(lock, caller, &infos[1]),
                                Service().CanDeleteDocument(lock, caller, &infos[2]),
                                Service().CanChangeDocumentLock(lock, caller, &infos[3])};
        // Skipping two characters removes the "U-" of the id: a lock of U-KIM is reported as held
        // by 'KIM'.
        const std::string reason =
            "Document with key='DOC     00000001' is locked by user '" + Text(String(c.holder + 2)) + "'.";
        std::string allowed, reasons, expected;
        for (int check = 0; check < 4; ++check) {
            allowed += answers[check] ? "1" : "0";
            reasons += Text(infos[check].GetReason()) + "|";
            // An allowed check must leave its reason empty. For "1000" the expected text is an
            // empty entry followed by the reason three times.
            expected += (c.allowed[check] == '1' ? std::string() : reason) + "|";
        }
        const std::string what =
            std::to_string(c.state) + " " + Text(String(c.holder)) + " " + Text(String(c.caller));
        EXPECT_EQ(allowed, c.allowed) << what;
        EXPECT_EQ(reasons, expected) << what;
        // Without a sink a refusal writes nowhere and still answers.
        EXPECT_EQ(Service().CanSaveDocument(lock, caller, nullptr), c.allowed[1] == '1') << what;
    }
}

TEST_F(DocService, TheKeyFormAsksTheDatabaseOnlyForAStoredDocument)
{
    Statements statements;
    statements.Attach(*connection);
    // No row has this key. The second argument of the checks tells whether the document is new,
    // and it decides whether the database is asked at all.
    const DocKey absent(u"DOC     00000099");
    const UserID anna(u"U-ANNA");
    EXPECT_TRUE(Service().CanSaveDocument(absent, true, anna, nullptr));
    EXPECT_TRUE(Service().CanReadDocument(absent, true, anna, nullptr));
    EXPECT_TRUE(Service().CanDeleteDocument(absent, true, anna, nullptr));
    // A new document has no row that could carry a lock, so this is the one right it does not
    // give.
    EXPECT_FALSE(Service().CanChangeDocumentLock(absent, true, anna, nullptr));
    // For a new document all four answers came without a statement.
    EXPECT_TRUE(statements.Take().empty());

    // Said to be stored but without a row: nothing can be locked, so reading, saving and deleting
    // are allowed. Changing the lock needs the row and raises an error.
    EXPECT_TRUE(Service().CanSaveDocument(absent, false, anna, nullptr));
    EXPECT_TRUE(Service().CanReadDocument(absent, false, anna, nullptr));
    EXPECT_TRUE(Service().CanDeleteDocument(absent, false, anna, nullptr));
    EXPECT_EQ(
        RaisedText([&] { Service().CanChangeDocumentLock(absent, false, anna, nullptr); }),
        "Could not retrieve document lock state:\r\nDocument with Key='DOC     00000099' is not found in "
        "database table 'KDBDOC_DEEDS'");

    const PersistentDocumentPtr locked = Stored(1, 1, u"U-KIM");
    KelmarSecurity::AccessInfo info;
    // The key form now reads the lock from the row and applies the same rules as the form that is
    // given a lock: state 1 refuses the save of another user and, as the last check shows, still
    // lets her read.
    EXPECT_FALSE(Service().CanSaveDocument(locked->GetKey(), false, anna, &info));
    EXPECT_EQ(Text(info.GetReason()), "Document with key='DOC     10000001' is locked by user 'KIM'.");
    EXPECT_TRUE(Service().CanReadDocument(locked->GetKey(), false, anna, nullptr));
}

// ---- event scripts ------------------------------------------------------------------------

TEST_F(DocService, OnlyTheBooleanFalseOfOnAllowSaveRefusesTheSave)
{
    // Refusal needs a result that is a Boolean and False. A 0, an empty text or Null would also
    // count as false after a conversion, and they must not block a save; neither must a script
    // that fails, which shows one message box instead.
    const struct
    {
        const char* what;
        const char16_t* body;
        bool allowed;
        int boxes;
    } cases[] = {
        {"False", u"DOC_OnAllowSave = False", false, 0},
        {"True", u"DOC_OnAllowSave = True", true, 0},
        {"0", u"DOC_OnAllowSave = 0", true, 0},
        {"an empty text", u"DOC_OnAllowSave = \"\"", true, 0},
        {"Null", u"DOC_OnAllowSave = Null", true, 0},
        {"nothing", u"Dim unused", true, 0},
        {"a raised error", u"Err.Raise 1000, \"test\", \"not today\"", true, 1},
        // Both objects are there under their names.
        {"the objects", u"DOC_OnAllowSave = Not (IsObject(Document) And IsObject(Session))", false, 0},
    };
    const PersistentDocumentPtr document = Make(u"DOC", u"DOC     00000001", u"Deed");
    for (const auto& c : cases) {
        // The boxes are counted for each case, so those of the case before must go.
        g_boxes.clear();
        // The body is wrapped into a function named after the document type and the event, which
        // is the name the service calls.
        UseScripts({{u"OnAllowSave",
                     (String(u"Function DOC_OnAllowSave()\n") + c.body + u"\nEnd Function\n").c_str()}});
        EXPECT_EQ(Service().AllowSaveDocument_DependOnScriptResult(document), c.allowed) << c.what;
        EXPECT_EQ(g_boxes.size(), static_cast<std::size_t>(c.boxes)) << c.what;
    }
}

TEST_F(DocService, WithoutProcessorOrScriptNothingRunsAndNothingIsRegistered)
{
    const PersistentDocumentPtr document = Make(u"DOC", u"DOC     00000001", u"Deed");
    // No processor is set yet: the save is allowed, and running the event gives an empty variant.
    EXPECT_TRUE(Service().AllowSaveDocument_DependOnScriptResult(document));
    EXPECT_EQ(Service().ExecuteDocumentEventScript(document, u"OnAllowSave").vt, VT_EMPTY);

    // Now there is a processor, but only a script for OnOpen, so the question about OnAllowSave
    // still finds nothing to run.
    UseScripts({{u"OnOpen", u"Function DOC_OnOpen()\nEnd Function\n"}});
    EXPECT_TRUE(Service().AllowSaveDocument_DependOnScriptResult(document));
    // Used only for its key, under which the association of this document would be registered.
    KelmarScript::DocumentScriptAssocFactory factory{Holdwell::AutoPtr<KelmarDoc::Document>(document),
                                                     String()};
    Actwell::ScriptAssocPtr assoc;
    // Asking for an event without a script must leave no association behind, since an association
    // holds the document. The first event that has a script creates it, as the check after OnOpen
    // shows.
    EXPECT_FALSE(processor->Find(factory.GetKey(), assoc));
    Service().ExecuteDocumentEventScript(document, u"OnOpen");
    EXPECT_TRUE(processor->Find(factory.GetKey(), assoc));
    EXPECT_TRUE(g_boxes.empty());
    EXPECT_EQ(AssertedCondition(RaisedText([&] { Service().ExecuteDocumentEventScript({}, u"OnOpen"); })),
              "!pDocument.IsEmpty()");
}

// ---- the pool -------------------------------------------------------------------------------

// The pool keeps a document while anybody holds it: the recent list the last 100
// added, the referenced set those pushed out of it.
TEST_F(DocService, TheHundredAndFirstDocumentPushesTheFirstIntoTheReferencedSet)
{
    // Holds all documents, because one pushed out of the recent list remains in the pool only as
    // long as somebody refers to it.
    std::vector<PersistentDocumentPtr> held(101);
    for (int n = 1; n <= 101; ++n) {
        Stored(n);
        ASSERT_TRUE(Service().FindDocumentByKey(Def(u"DOC"), Key(n), held[n - 1], {}, true));
    }
    // The list is full at 100. The 101 pooled objects are these and the first document, which the
    // last one pushed out.
    EXPECT_EQ(Service().GetPoolSize(), 100);
    EXPECT_EQ(Service().NumDocumentsInPool(), 100);
    EXPECT_EQ(Service().GetPooledObjectCount(), 101);
    PersistentDocumentPtr found;
    ASSERT_TRUE(Service().FindDocumentInPool(Key(1), found));
    // Found through the referenced set, and as the same object; a second copy of a document under
    // one key would let changes drift apart.
    EXPECT_EQ(found.Get(), held[0].Get());
    // Two references hold the first document, this one and held[0]. Only when both are gone does
    // it leave the referenced set, and the count falls from 101 to 100.
    found.Reset();
    held[0].Reset();
    EXPECT_EQ(Service().GetPooledObjectCount(), 100);

    // Shrinking to 0 empties the recent list, but the 100 documents still held must stay findable
    // and move to the referenced set.
    Service().SetPoolSize(0);
    EXPECT_EQ(Service().NumDocumentsInPool(), 0);
    EXPECT_EQ(Service().GetPooledObjectCount(), 100);
    // A negative size is stopped by the assertion before it is stored, so the size stays at the 0
    // set before.
    EXPECT_EQ(AssertedCondition(RaisedText([&] { Service().SetPoolSize(-1); })), "newValue >= 0");
    EXPECT_EQ(Service().GetPoolSize(), 0);
}

TEST_F(DocService, FindingInThePoolKeepsTheOrderOfAddition)
{
    // With room for two, the third document must push one out, and which one it is tells the
    // order.
    Service().SetPoolSize(2);
    std::vector<PersistentDocumentPtr> held(3);
    for (int n = 1; n <= 3; ++n)
        Stored(n);
    ASSERT_TRUE(Service().FindDocumentByKey(Def(u"DOC"), Key(1), held[0], {}, false));
    ASSERT_TRUE(Service().FindDocumentByKey(Def(u"DOC"), Key(2), held[1], {}, false));
    PersistentDocumentPtr found;
    // Looking up the first document must not count as a new addition. If it did, the third
    // document would push out the second and not the first, and the counts after the two removals
    // below would differ.
    ASSERT_TRUE(Service().FindDocumentInPool(Key(1), found));
    ASSERT_TRUE(Service().FindDocumentByKey(Def(u"DOC"), Key(3), held[2], {}, false));
    EXPECT_EQ(Service().NumDocumentsInPool(), 2);
    // Removing by key reaches the recent list only: the first left it, the second not.
    Service().RemoveDocumentFromPool(Key(1));
    // Still two, because the first document was no longer in the recent list when its key was
    // removed.
    EXPECT_EQ(Service().NumDocumentsInPool(), 2);
    Service().RemoveDocumentFromPool(Key(2));
    EXPECT_EQ(Service().NumDocumentsInPool(), 1);
    // Taken off the recent list, the second document is still held by the test and therefore still
    // counted with the other two.
    EXPECT_EQ(Service().GetPooledObjectCount(), 3);
    // Only this takes it out of the pool for good: afterwards it is not found, although held[1]
    // still refers to it.
    Service().RemoveDocumentFromPoolReferencedObjects(Key(2));
    EXPECT_FALSE(Service().FindDocumentInPool(Key(2), found));

    const PersistentDocumentPtr twin = Service().CreateDocument();
    // Set before the root block and the key field are created, so that the twin doesn't enter the
    // pool on its own under the key of the third document.
    twin->SetMayAddToDocumentPool(false);
    twin->CreateRootBlock(Def(u"DOC")->GetRootBlockDef())->CreateChildField(u"NUM", String(u"10000003"));
    // The pool already holds another object under this key, and two objects for one key would
    // break the rule that a key leads to one document.
    EXPECT_EQ(AssertedCondition(RaisedText([&] { Service().AddDocumentToPool(twin); })),
              "!FindDocumentInPool(pDoc->GetKey(), pDocument)");
    // A document without a root block and a null pointer are passed over silently: the count
    // remains 2, the first and the third document.
    Service().AddDocumentToPool(Service().CreateDocument());
    Service().AddDocumentToPool({});
    EXPECT_EQ(Service().GetPooledObjectCount(), 2);
}

TEST_F(DocService, AKeyOfAnotherTypeIsRefusedWithoutAQuery)
{
    const PersistentDocumentPtr stored = Stored(1);
    Statements statements;
    statements.Attach(*connection);
    // Starts with a document in it, so the checks can tell an output left alone from one that was
    // emptied.
    PersistentDocumentPtr out = stored;
    // The key belongs to DOC and the definition to NOTE. This can be seen from the key, so no
    // statement is needed, and an empty key is turned away just as early.
    EXPECT_FALSE(Service().FindDocumentByKey(Def(u"NOTE"), stored->GetKey(), out, {}, false));
    EXPECT_FALSE(Service().FindDocumentByKey(Def(u"DOC"), DocKey(), out, {}, false));
    // A request refused before the search leaves the output as it was.
    EXPECT_EQ(out.Get(), stored.Get());
    EXPECT_TRUE(statements.Take().empty());
    EXPECT_EQ(AssertedCondition(
                  RaisedText([&] { Service().FindDocumentByKey({}, stored->GetKey(), out, {}, false); })),
              "!pDocDef.IsEmpty()");
    // This key fits the definition, so the search does take place; when it finds no row it sets
    // the output to null, unlike the refusals above.
    EXPECT_FALSE(Service().FindDocumentByKey(Def(u"DOC"), DocKey(u"DOC     00000099"), out, {}, false));
    EXPECT_TRUE(out.IsNull());
}

TEST_F(DocService, OnOpenRunsOnEveryFindAndTheConstFormFindsTheSameObject)
{
    Stored(1);
    // The script fails on purpose: each run shows one message box, which makes the runs countable.
    UseScripts({{u"OnOpen", u"Function DOC_OnOpen()\nErr.Raise 1000, \"test\", \"opened\"\nEnd Function\n"}});
    PersistentDocumentPtr first, second;
    ASSERT_TRUE(Service().FindDocumentByKey(Def(u"DOC"), DocKey(u"DOC     10000001"), first, {}, true));
    // The second find is answered with the pooled object, and OnOpen must run for it all the same.
    ASSERT_TRUE(Service().FindDocumentByKey(Def(u"DOC"), DocKey(u"DOC     10000001"), second, {}, true));
    KelmarDoc::PersistentDocumentPtrC constant;
    const KelmarDB::DBDocumentService& service = Service();
    ASSERT_TRUE(service.FindDocumentByKey(Def(u"DOC"), DocKey(u"DOC     10000001"), constant, {}, true));
    // All three finds lead to one object, also the one through the constant service with its
    // constant pointer.
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(constant.Get(), first.Get());
    EXPECT_EQ(g_boxes.size(), 3u);
}

TEST_F(DocService, ALockRecordCountsForTenSeconds)
{
    const PersistentDocumentPtr stored = Stored(1);
    // Puts the time under the control of the test, so that no real waiting is needed.
    const SteadyClock clock;
    Statements statements;
    statements.Attach(*connection);
    KelmarDoc::DocumentLockInfo info;
    ASSERT_TRUE(Service().FindDocumentLockInfo(Def(u"DOC"), stored->GetKey(), info));
    // After 9 seconds the record still counts, so the two lookups together make one statement.
    clock.Advance(std::chrono::seconds(9));
    ASSERT_TRUE(Service().FindDocumentLockInfo(Def(u"DOC"), stored->GetKey(), info));
    EXPECT_EQ(statements.Take().size(), 1u);
    // The age is now 9 + 2 = 11 seconds and the row is read again. Had the lookup at 9 seconds
    // renewed the record, its age would be 2 and no statement would follow.
    clock.Advance(std::chrono::seconds(2));
    ASSERT_TRUE(Service().FindDocumentLockInfo(Def(u"DOC"), stored->GetKey(), info));
    EXPECT_EQ(statements.Take().size(), 1u);
    // An absent document is answered with false, and the info is emptied so that it doesn't keep
    // the key found before.
    EXPECT_FALSE(Service().FindDocumentLockInfo(Def(u"DOC"), DocKey(u"DOC     00000099"), info));
    EXPECT_EQ(Text(info.GetDocKey().GetText()), "");
}

TEST_F(DocService, SettingALockJournalsItAndDropsTheCachedRecord)
{
    const PersistentDocumentPtr stored = Stored(1);
    const std::string file = folder.Path("journal.xml").string();
    // The session's data log gets a file here, so that the lock changes are written somewhere the
    // test can read.
    session->dataLog->file = KelmarDoc::CreateDataLogWriteFile(
        String(std::u16string(file.begin(), file.end()).c_str()), String(u"test"));
    KelmarDoc::DocumentLockInfo info;
    // Fills the cache on purpose. No time is moved forward in this test, so a record left in place
    // would still say that the document is free after the lock is set.
    Service().FindDocumentLockInfo(Def(u"DOC"), stored->GetKey(), info);
    Service().SetDocumentLock(Def(u"DOC"), stored->GetKey(), lsReadOnly);
    ASSERT_TRUE(Service().FindDocumentLockInfo(Def(u"DOC"), stored->GetKey(), info));
    EXPECT_EQ(info.GetLockState(), lsReadOnly);
    // The same once more in the other direction: the record cached by the lookup above says locked
    // and must be dropped too.
    Service().SetDocumentLock(Def(u"DOC"), stored->GetKey(), lsFree);
    ASSERT_TRUE(Service().FindDocumentLockInfo(Def(u"DOC"), stored->GetKey(), info));
    EXPECT_EQ(info.GetLockState(), lsFree);
    // The journal is closed before it is read, so that both entries are in the file.
    session->dataLog->file->Close();
    const std::string journal = KelmarTest::ReadFile(file);
    const std::size_t locked = journal.find("<SetDocumentLock ");
    // One check of the second position is enough: if there is no first entry, locked is npos,
    // adding 1 wraps to 0, and the repeated search finds nothing either.
    const std::size_t freed = journal.find("<SetDocumentLock ", locked + 1);
    ASSERT_NE(freed, std::string::npos) << journal;
    // The text between the two positions is the first entry, which names the holder; the entry of
    // the release names none.
    EXPECT_NE(journal.substr(locked, freed - locked).find("LockUserID=\"U-KIM\""), std::string::npos)
        << journal;
    EXPECT_EQ(journal.substr(freed).find("LockUserID"), std::string::npos) << journal;

    // Where the Find form answers an absent document with false, this form raises an error, for
    // callers that take the row for granted.
    EXPECT_EQ(
        RaisedText([&] { Service().GetDocumentLockInfo(Def(u"DOC"), DocKey(u"DOC     00000099"), info); }),
        "Could not retrieve document lock state:\r\nDocument with Key='DOC     00000099' is not found in "
        "database table 'KDBDOC_DEEDS'");
}

TEST_F(DocService, ChangedDocumentsAndRevertingTouchOnlyWhatChanged)
{
    Stored(1);
    Stored(2);
    PersistentDocumentPtr clean, dirty;
    ASSERT_TRUE(Service().FindDocumentByKey(Def(u"DOC"), DocKey(u"DOC     10000001"), clean, {}, false));
    ASSERT_TRUE(Service().FindDocumentByKey(Def(u"DOC"), DocKey(u"DOC     10000002"), dirty, {}, false));
    // Never stored, but in the pool like the other two, so it has to turn up among the added
    // documents and not among the changed ones.
    const PersistentDocumentPtr created = Make(u"DOC", u"DOC     00000050", u"New");
    KelmarDoc::DocumentService::DocumentArray changed, added;
    Service().GetChangedDocumentsFromPool(changed, added);
    // Both loaded documents are unchanged at this point, so being in the pool is not enough to be
    // listed.
    EXPECT_EQ(changed.Count(), 0);
    ASSERT_EQ(added.Count(), 1);
    EXPECT_EQ(added[0].Get(), created.Get());

    // Changes one of the two loaded documents and so splits them into a clean and a dirty one.
    dirty->GetRootBlock()->CreateChildField(u"TITLE", String(u"changed"));
    ASSERT_TRUE(dirty->IsDirty());
    Service().GetChangedDocumentsFromPool(changed, added);
    ASSERT_EQ(changed.Count(), 1);
    EXPECT_EQ(changed[0].Get(), dirty.Get());

    Statements statements;
    statements.Attach(*connection);
    Service().RevertAllDocuments();
    // The clean document has nothing to revert and the new one has no row to read, which leaves
    // one statement.
    EXPECT_EQ(statements.Take().size(), 1u) << "only the dirty document is read again";
    EXPECT_FALSE(dirty->IsDirty());
    // Back to the two fields of the stored deed, its key and its title.
    EXPECT_EQ(dirty->GetRootBlock()->GetChildFieldCount(), 2);
    // Unlike reverting, this reads the clean document again as well: two statements, and again
    // none for the new document.
    Service().ReloadAllDocuments();
    EXPECT_EQ(statements.Take().size(), 2u) << "both held documents";
}

TEST_F(DocService, BeforeASaveNewDocumentsAreStampedAndCleanOnesKeepTheirStamps)
{
    // U-DEPUTY represents U-KIM, so the stamps show which of the two is used for which column.
    session->SetUser(u"U-DEPUTY");
    const PersistentDocumentPtr created = Make(u"DOC", u"DOC     00000050", u"New");
    // A creator set by hand must not survive the first save; the owner is emptied so that the
    // service has to fill it.
    created->SetCreatorID(UserID(u"U-NOBODY"));
    created->SetOwnerID(UserID(), false);
    Service().DoBeforeSaveDocument(created);
    // Creator and changer are the user who really acts, while the owner is the one represented.
    EXPECT_EQ(Text(created->GetCreatorID().Get()), "U-DEPUTY");
    EXPECT_EQ(Text(created->GetOwnerID().Get()), "U-KIM");
    EXPECT_EQ(Text(created->GetChangerID().Get()), "U-DEPUTY");
    EXPECT_FALSE(created->GetCreationDate().IsEmpty());
    EXPECT_FALSE(created->GetChangeDate().IsEmpty());

    const PersistentDocumentPtr source = Unpooled(u"DOC", u"DOC     10000001", u"Old");
    // No BLOBENCODING is given, so the blob is read as UTF-16, which is how it is written here.
    InsertRow(*connection, u"KDBDOC_DEEDS",
              {{u"DOCKEY", ZEPT::VariantValue(source->GetKey().GetText())},
               {u"LOCKSTATE", ZEPT::VariantValue(0)},
               {u"CHDATE", ZEPT::VariantValue(Date(2020, 5, 6))},
               {u"CHANGERID", ZEPT::VariantValue(String(u"U-ANNA"))},
               {u"BLOB", Blob(*source, Markwell::XMLUTF16, true)}});
    PersistentDocumentPtr stored;
    ASSERT_TRUE(Service().FindDocumentByKey(Def(u"DOC"), source->GetKey(), stored, {}, false));
    Service().DoBeforeSaveDocument(stored);
    // Nothing was changed in the loaded document, so the date and the changer of its row must
    // stay, even though another user asks for the save.
    EXPECT_EQ(stored->GetChangeDate().GetValue(), Date(2020, 5, 6).GetValue());
    EXPECT_EQ(Text(stored->GetChangerID().Get()), "U-ANNA");
}

TEST_F(DocService, AfterASaveTheKeysAreBookedTheStateClearedAndTheReferencesStored)
{
    // Records the requests instead of sending them, so the test can check what would go out.
    const Holdwell::CoPtr<KelmarTest::FakeRequestService> requests = KelmarTest::FakeRequestService::Create();
    // Offered first, because the reference service is created from this environment and sends its
    // requests through it.
    session->environment->Offer(uuidT<Askwell::IDynamicRequestService>::uuid(),
                                static_cast<Askwell::IDynamicRequestService*>(requests.Get()));
    const Holdwell::CoPtr<KelmarDoc::IDocumentReferenceService> references =
        KelmarDoc::Create_DocumentReferenceService(session->environment.Get());
    session->environment->Offer(uuidT<KelmarDoc::IDocumentReferenceService>::uuid(), references.Get());
    const PersistentDocumentPtr saved = Make(u"DOC", u"DOC     00000050", u"Saved");
    // Makes sure there is a state to clear; without this the later check for a clean document
    // would prove nothing.
    ASSERT_TRUE(saved->IsDirty());
    Service().DoAfterSaveDocument(saved);
    // The key is booked as used only after the save, and exactly once.
    EXPECT_EQ(session->keys->used, (Strings{"DOC     00000050"}));
    EXPECT_FALSE(saved->IsDirty());
    Strings sent;
    for (const KelmarTest::FakeRequestService::Executed& executed : requests->GetExecuted())
        sent.push_back(KelmarTest::FakeRequestService::Describe(executed));
    // The order matters: first the links of the saved document are stored, then the cache for it
    // is discarded. The other way round, a read in between could fill the cache again with the old
    // links.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(sent[0].find("StoreReferenceLinks"), std::string::npos) << sent[0];
    EXPECT_NE(sent[0].find("DOC     00000050"), std::string::npos) << sent[0];
    EXPECT_NE(sent[1].find("DiscardCacheForSource"), std::string::npos) << sent[1];
}

TEST_F(DocService, LocksOfTwoSessionsOnOneFile)
{
    // A second connection to the same file plays the other session, so the locks meet in the
    // database and not in one session's memory.
    const Holdwell::CoPtr<Tablora::DBConnection> other = Tablora::DBConnection::Create(false);
    other->Open(SQLiteConnString(path));
    CheckLocksAcrossSessions(connection, other);
    // This connection belongs to the test and not to the fixture, so it is closed here, before the
    // fixture is torn down.
    other->Close();
}

} // namespace
} // namespace KelmarDBTest
