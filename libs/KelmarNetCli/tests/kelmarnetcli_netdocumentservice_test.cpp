// The client's document service against the real document server on loopback, with
// two logged-on users, kim and lee: creating, saving, loading, deleting and counting
// documents, the pool, the rights checks on the server's lock records, the lock cache,
// locks with their data-log entry, the document clients and uploads; and what the
// operations do when the connection is not open or the server answers without success.
#include "kelmarnetcli_SessionTestSupport.h"

#include <kelmarnetcli_clienterrorinfo.h>
#include <kelmarnetcli_netdocument.h>
#include <kelmarnetcli_netdocumentlockstateprocessor.h>
#include <kelmarnetcli_netdocumentservice.h>
#include <kelmarnetcli_netdocumentstatusprocessor.h>
#include <kelmarnetcli_request_getkeyrange.h>
#include <kelmarnetcli_request_keepalive.h>
#include <kelmarnetcli_request_mergeuserkeyranges.h>
#include <kelmarnetcli_request_returnkeyrange.h>

#include <kelmardoc_block.h>
#include <kelmardoc_datalogs.h>
#include <kelmardoc_documentinserter.h>
#include <kelmardoc_field.h>
#include <kelmardoc_keyrange.h>
#include <kelmardoc_keyrangecollector.h>
#include <kelmardoc_xmldocreader.h>

#include <Actwell_ScriptProcessor.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_XMLDefReader.h>
#include <KelmarSecurity_Functions.h>
#include <Tablora_Connection.h>
#include <kelmar/testing/Files.h>
#include <kelmar/testing/LoopbackKelmarServer.h>
#include <platform/messagebox.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace KelmarNetCliTest;
using namespace KelmarNetCli;
using DocKey = KelmarDef::DocKey;
using KelmarDoc::PersistentDocumentPtr;
using KelmarTest::LoopbackKelmarServer;
using KelmarTest::Raised;
using KelmarTest::RaisedText;

constexpr Markwell::XMLEncoding kUTF8 = Markwell::XMLUTF8;

// Builds a key of type "DOC" from a number. The type is padded with spaces to eight characters and
// the number with zeros to eight digits, so Key(4711) becomes "DOC     00004711". Tests that
// search requests or journals for key text depend on exactly this padding.
DocKey Key(int number)
{
    // Sixteen characters of key and the closing null. A number of more than eight digits would be
    // cut off by snprintf, so the tests stay below that.
    char text[17];
    std::snprintf(text, sizeof text, "DOC     %08d", number);
    return DocKey(Wide(text));
}

// A data log whose write file the test opens, or none.
class FileDataLog : public KelmarTest::Recording::ListeningService<KelmarDoc::IDataLogService>
{
public:
    // The write file doubles as the switch. While a test has put one into `file` the log reports
    // itself usable, and resetting `file` to null turns journalling off again for the operations
    // that follow.
    bool CanInitDataLogFile() override { return !file.IsNull(); }
    Holdwell::CoPtr<KelmarDoc::IDataLogWriteFile> GetDataLogWriteFile() override { return file; }
    void InitDataLogFile() override {}

    Holdwell::CoPtr<KelmarDoc::IDataLogWriteFile> file;
};

// Counts the session's two delete hooks.
class DeleteHooks : public ZEPT::Notifications::Receiver
{
public:
    // Registers with the session's broadcaster on construction, so only deletions made after this
    // object exists are counted. The destructor unlinks it, and without that the session would go
    // on holding a pointer to a dead receiver.
    explicit DeleteHooks(KelmarDoc::Session& session) { session.m_Broadcaster.RegisterReceiver(this, true); }
    ~DeleteHooks() override { UnlinkAllBroadcasters(); }
    // Mutable because the receiving method is const in the base class, yet it has to count.
    mutable int before = 0;
    mutable int after = 0;

protected:
    void DoReceive(const ZEPT::Notifications::Message& message) const override
    {
        if (message.id == KelmarDoc::MID_KELMARDOC_SESSION_BEFORE_DELETE_DOCUMENT)
            ++before;
        if (message.id == KelmarDoc::MID_KELMARDOC_SESSION_AFTER_DELETE_DOCUMENT)
            ++after;
    }
};

// Records the message boxes shown.
struct ShownBoxes
{
    // Static because the hook is a plain function without an object to write to. The list
    // therefore outlives a test, and it has to be cleared before each case that counts boxes.
    static inline std::vector<std::u16string> texts;
    // Stores the text and answers as if OK had been pressed, so no real box appears and the code
    // that asked carries on.
    static int Hook(void*, const char16_t* text, const char16_t*, std::uint32_t)
    {
        texts.emplace_back(text);
        return platform::IDOK;
    }
};

// The error `call` raised, empty when it returned.
Faulter::ExceptionInfoPtr Outcome(const std::function<void()>& call)
{
    // Stays null when `call` returns normally. A test can therefore run an operation that may or
    // may not fail and decide afterwards, which the table-driven cases need.
    Faulter::ExceptionInfoPtr error;
    Faulter::SafeExecuteCall(call, error);
    return error;
}

// Keeps the low byte of each UTF-16 unit. That is exact for the ASCII keys, names and titles used
// here, but other characters would come out changed.
std::string Narrow(const WStr& text)
{
    std::string narrow;
    for (int i = 0; i < text.Length(); ++i)
        narrow += static_cast<char>(text[i]);
    return narrow;
}

std::string FieldText(const PersistentDocumentPtr& document, const char16_t* tag)
{
    const KelmarDoc::BlockPtr root = document->GetRootBlock();
    KelmarDoc::FieldPtr field;
    return root && root->FindChildField(tag, field, false) ? Narrow(field->GetValue()) : "<none>";
}

// Fixture with a running loopback server and two sessions that share one definition set. Each
// session has its own document service, pool and lock cache, so lee can check what really reached
// the server after kim has acted.
class NetDocuments : public SessionTestBase
{
protected:
    NetDocuments()
    {
        Makers& makers = CurrentMakers();
        // Set before anybody logs on, because the sessions made further down are to get this
        // recording log. The lambda holds `this` and fills `logs` as the services are made.
        makers.dataLog = [this](vosk::IServiceEnvironment*) {
            const Holdwell::CoPtr<KelmarDoc::IDataLogService> log =
                Make<FileDataLog, KelmarDoc::IDataLogService>("datalog");
            // A plain pointer without ownership. Services are appended in the order they are made
            // and kim's session comes first, which is why the tests take logs.front() as kim's
            // log. Logging lee on first would break them.
            logs.push_back(static_cast<FileDataLog*>(log.Get()));
            return log;
        };
        // The keys the session's key service hands out: kim's from 100 on, lee's from 1000.
        server.Execute(
            "INSERT INTO KEY_RANGES (USERID, BLOCKTYPE, MINKEY, MAXKEY, CURRENTKEY, ACTIVE, SUFFIX) "
            "VALUES ('U-KIM', 'DOC', 'DOC     00000001', 'DOC     00000999', 'DOC     00000099', 1, "
            "' ')");
        // A blank current key means that nothing of this range has been used, so lee starts at its
        // lower end, 1000.
        server.Execute(
            "INSERT INTO KEY_RANGES (USERID, BLOCKTYPE, MINKEY, MAXKEY, CURRENTKEY, ACTIVE, SUFFIX) "
            "VALUES ('U-LEE', 'DOC', 'DOC     00001000', 'DOC     00001999', ' ', 1, ' ')");
        // The key ranges are in the database before the server starts, and the definitions are
        // read before the logons because LogOn hands them to each new session.
        server.Start();
        definitions = server.ReadDefinitions();
        kim = LogOn("kim");
        lee = LogOn("lee");
        EXPECT_TRUE(definitions->FindDocumentDef(u"DOC", def));
    }
    // The box texts are static, so they are emptied here to keep one test's boxes from being
    // counted in the next.
    ~NetDocuments() override
    {
        if (!ShownBoxes::texts.empty())
            platform::SetMessageBoxHook(nullptr);
        ShownBoxes::texts.clear();
    }

    // Makes a session, gives it the shared definitions and logs it on with the password the server
    // was set up with. A failed logon is reported with the user's name, but the session is still
    // returned.
    SessionPtr LogOn(const std::string& user)
    {
        const SessionPtr session = Session::CreateSession();
        session->SetDefinitionSet(definitions);
        KelmarDoc::ConnectionDef logon;
        logon.m_strName = Wide(user);
        logon.m_ConnString = server.ConnectionString(user, "secret");
        logon.m_strAuthenticationMethod = u"UserLogon";
        session->Logon(logon);
        EXPECT_TRUE(session->IsLoggedOn()) << user;
        return session;
    }
    // Casts to a reference, so a session with a document service of another class throws
    // std::bad_cast here and does not hand a null pointer to the test.
    static NetDocumentServiceBase& Service(const SessionPtr& session)
    {
        return dynamic_cast<NetDocumentServiceBase&>(*session->GetDocumentService());
    }
    // A document of kim's (or the session's) with a title, stored.
    PersistentDocumentPtr Stored(const char16_t* title) { return Stored(kim, title); }
    // Creates, titles and saves a document whose key comes from the session's own range. The
    // returned document is the session's live one and remains in its pool, so a test that wants
    // the server's view has to load it through the other session.
    PersistentDocumentPtr Stored(const SessionPtr& session, const char16_t* title)
    {
        const PersistentDocumentPtr document = Service(session).CreateDocument(def);
        document->GetRootBlock()->CreateChildField(u"TITLE", WStr(title));
        Service(session).SaveDocument(document, kUTF8);
        return document;
    }
    // The document as another session of lee's loads it anew from the server.
    PersistentDocumentPtr LoadedByLee(const DocKey& key)
    {
        // Empties lee's cache first. Without this the pool could answer with a copy loaded
        // earlier, and the test would not see what the server holds now.
        Service(lee).DiscardCache();
        PersistentDocumentPtr loaded;
        EXPECT_TRUE(Service(lee).FindDocumentByKey(def, key, loaded, {}, false));
        return loaded;
    }
    // The "OnAllowSave" script of the type answers `answer` (a VBScript expression), or
    // raises with an empty answer.
    void AllowSave(const std::string& answer)
    {
        // One processor is made on first use and kept for later answers. It is attached to kim's
        // session only, so lee's saves are not given it.
        if (processor.IsNull()) {
            processor = Actwell::NewScriptProcessor(true);
            kim->SetScriptProcessor(processor);
        }
        // The definition is held as const, but its script storage has to be changed, hence the
        // cast. The scripts stay with the shared definition until DropScripts or the next call
        // replaces them.
        const Holdwell::CoPtr<KelmarDef::IDocumentDef> writable(
            const_cast<KelmarDef::IDocumentDef*>(def.Get()), true);
        const Actwell::EventScriptCollectionPtr collection =
            writable->GetScriptableObject()->GetScriptCollection(WStr(), Actwell::sstCommonAndUser);
        // Removes the script of the previous answer, since the table of answers calls this method
        // again and again on the same definition.
        collection->Empty(false);
        // The answer is pasted in as the function's result: "False" gives the line DOC_OnAllowSave
        // = False, and "0" gives DOC_OnAllowSave = 0. An empty string gives a line that raises an
        // error in place of a result.
        const std::string body = answer.empty() ? "Err.Raise 5, \"Script\", \"refused by the script\""
                                                : "DOC_OnAllowSave = " + answer;
        collection->SetUserEventScript(u"OnAllowSave",
                                       Wide("Function DOC_OnAllowSave()\n" + body + "\nEnd Function\n"));
        // Resets the processor after the text has changed, so that the next save runs the new
        // script and not one it has already taken in.
        processor->Reset();
    }
    // Undoes AllowSave: empties the stored scripts, detaches the processor from kim and forgets
    // it, so a later AllowSave starts with a new one. Does nothing when no script was ever set.
    void DropScripts()
    {
        if (processor.IsNull())
            return;
        processor->EmptyScriptStorage();
        processor->Reset();
        kim->SetScriptProcessor({});
        processor = nullptr;
    }
    void Close(const SessionPtr& session) { session->GetConnection()->Close(crNormal); }

    // Declared before the sessions. Members are destroyed in reverse order, so both sessions are
    // gone before the server they talk to.
    LoopbackKelmarServer server{{{"U-KIM", "kim", "secret"}, {"U-LEE", "lee", "secret"}}};
    std::vector<FileDataLog*> logs;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions;
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
    SessionPtr kim;
    SessionPtr lee;
    Actwell::ScriptProcessorPtr processor;
};

// The service belongs to its session and points back to it, two sessions never share one, and it
// offers no pool mutex. Reading XML through the service's own factory is not available and raises
// a fixed text.
TEST_F(NetDocuments, TheSessionMakesOneNetDocumentServiceOfItsOwn)
{
    const Holdwell::AutoPtr<KelmarDoc::DocumentService> service = kim->GetDocumentService();
    ASSERT_NE(dynamic_cast<NetDocumentService*>(service.Get()), nullptr);
    EXPECT_EQ(service->GetSession().Get(), static_cast<KelmarDoc::Session*>(kim.Get()));
    EXPECT_EQ(service->GetDocumentPoolMutex(), nullptr);
    EXPECT_NE(lee->GetDocumentService().Get(), service.Get());
    EXPECT_EQ(RaisedText([&] { service->CreateXMLDocReader(); }),
              "NetDocumentServiceBase::CreateXMLDocReader - not implemented.");
}

// Follows one document through its whole life. Lee reloads it after each save, so the checks on
// title, users and dates read the server's copy and not kim's object.
TEST_F(NetDocuments, ADocumentIsCreatedSavedLoadedChangedAndSavedAgain)
{
    const PersistentDocumentPtr document = Service(kim).CreateDocument(def);
    EXPECT_TRUE(document->IsNew());
    EXPECT_EQ(Narrow(document->GetKey().GetText()), "DOC     00000100");
    // The number field is filled from the key when the document is made: the key "DOC
    // 00000100" gives "00000100". This does not count as a change, so the new document is still
    // clean.
    EXPECT_EQ(FieldText(document, u"NUM"), "00000100");
    EXPECT_FALSE(document->IsDirty());
    document->GetRootBlock()->CreateChildField(u"TITLE", WStr(u"Charter of the mill"));

    Service(kim).SaveDocument(document, kUTF8);
    EXPECT_FALSE(document->IsNew());
    PersistentDocumentPtr pooled;
    EXPECT_TRUE(Service(kim).FindDocumentInPool(document->GetKey(), pooled));
    PersistentDocumentPtr loaded = LoadedByLee(document->GetKey());
    EXPECT_FALSE(loaded->IsNew());
    EXPECT_EQ(FieldText(loaded, u"TITLE"), "Charter of the mill");
    // The first save enters the saving user as creator, changer and owner alike.
    for (const KelmarUser::UserID& user :
         {loaded->GetCreatorID(), loaded->GetChangerID(), loaded->GetOwnerID()})
        EXPECT_EQ(Narrow(user.Get()), "U-KIM");
    EXPECT_LE(loaded->GetCreationDate().GetValue(), loaded->GetChangeDate().GetValue());
    const auto firstChange = loaded->GetChangeDate().GetValue();

    // Puts a clear gap between the two saves. The later check wants a change date strictly greater
    // than the first, which two saves within one tick of the clock could not give.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    KelmarDoc::FieldPtr title;
    ASSERT_TRUE(document->GetRootBlock()->FindChildField(u"TITLE", title, false));
    title->SetValue(WStr(u"Charter of the new mill"));
    Service(kim).SaveDocument(document, kUTF8);
    loaded = nullptr;
    loaded = LoadedByLee(document->GetKey());
    EXPECT_EQ(FieldText(loaded, u"TITLE"), "Charter of the new mill");
    EXPECT_EQ(Narrow(loaded->GetCreatorID().Get()), "U-KIM");
    EXPECT_EQ(Narrow(loaded->GetChangerID().Get()), "U-KIM");
    EXPECT_GT(loaded->GetChangeDate().GetValue(), firstChange);

    // Unchanged: nothing is sent and no script runs (this one would refuse).
    AllowSave("False");
    const int before = server.RequestCount();
    // The document was saved just before and is clean, so the service returns early. The equal
    // request count shows that nothing went out, and the absence of an error shows that the script
    // was not asked.
    Service(kim).SaveDocument(document, kUTF8);
    EXPECT_EQ(server.RequestCount(), before);
    DropScripts();
}

// Only the Boolean False stops a save. The number 0, an empty string and Empty all let it pass,
// and so does a script that raises: its error is shown in one message box and the document is
// stored anyway.
TEST_F(NetDocuments, TheOnAllowSaveScriptStopsTheSaveOnlyWithABooleanFalse)
{
    platform::SetMessageBoxHook(&ShownBoxes::Hook);
    const struct
    {
        const char* answer;
        bool saved;
        std::size_t boxes;
    } cases[] = {
        {"False", false, 0}, {"0", true, 0}, {"\"\"", true, 0}, {"Empty", true, 0}, {"", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("answer ") + (*c.answer ? c.answer : "raises"));
        // The list is shared by all cases, so each one starts from zero boxes.
        ShownBoxes::texts.clear();
        AllowSave(c.answer);
        const PersistentDocumentPtr document = Service(kim).CreateDocument(def);
        document->GetRootBlock()->CreateChildField(u"TITLE", WStr(u"Gated"));
        // Taken after the document has been made, so that the difference counts the requests of
        // the save alone.
        const int before = server.RequestCount();
        const Faulter::ExceptionInfoPtr raised = Outcome([&] { Service(kim).SaveDocument(document, kUTF8); });
        EXPECT_EQ(ShownBoxes::texts.size(), c.boxes);
        if (c.saved) {
            EXPECT_TRUE(raised.IsNull()) << Message(raised);
            EXPECT_FALSE(document->IsNew());
            continue;
        }
        ASSERT_FALSE(raised.IsNull());
        // A refusal arrives as an abort exception, not as an ordinary error. Nothing was sent and
        // the document is still new and dirty, so the same object can be saved once the script
        // allows it.
        EXPECT_TRUE(raised->IsAbortException());
        EXPECT_EQ(server.RequestCount(), before);
        EXPECT_TRUE(document->IsNew());
        EXPECT_TRUE(document->IsDirty());
    }
    DropScripts();
}

// The key 4711 lies outside both users' ranges and is given explicitly. Kim's session does not
// know of lee's document, so the clash is first noticed by the server.
TEST_F(NetDocuments, ASaveTheServerRefusesCarriesTheKeyAndLeavesTheDocumentNew)
{
    // A second new document of a key the server has.
    const PersistentDocumentPtr twin = Service(lee).CreateDocument(def, Key(4711));
    twin->GetRootBlock()->CreateChildField(u"TITLE", WStr(u"Twin"));
    Service(lee).SaveDocument(twin, kUTF8);
    const PersistentDocumentPtr again = Service(kim).CreateDocument(def, Key(4711));
    again->GetRootBlock()->CreateChildField(u"TITLE", WStr(u"Again"));

    const Faulter::ExceptionInfoPtr raised = Raised([&] { Service(kim).SaveDocument(again, kUTF8); });
    // The server's answer is raised as a ClientErrorInfo that carries the key of the document
    // concerned, so a caller can say which one failed. The flags stay as they were, and lee's text
    // on the server is not overwritten.
    const auto* answered = dynamic_cast<const ClientErrorInfo*>(raised.Get());
    ASSERT_NE(answered, nullptr) << Message(raised);
    EXPECT_EQ(Narrow(answered->GetDocKey().GetText()), "DOC     00004711");
    EXPECT_TRUE(again->IsNew());
    EXPECT_TRUE(again->IsDirty());
    EXPECT_EQ(FieldText(LoadedByLee(Key(4711)), u"TITLE"), "Twin");
}

// Walks through the ways a load can end: from the server, from the pool, false with the caller's
// pointer kept, and false with the pointer cleared. Callers have to know the last two apart, so
// each is checked.
TEST_F(NetDocuments, LoadingUsesThePoolAndAnswersFalseWhereTheServerHasNothing)
{
    const PersistentDocumentPtr stored = Stored(u"Pooled");
    const DocKey key = stored->GetKey();
    PersistentDocumentPtr first;
    ASSERT_TRUE(Service(lee).FindDocumentByKey(def, key, first, {}, false));
    EXPECT_FALSE(first->IsNew());

    // Another type's key and an unknown key.
    const int before = server.RequestCount();
    // Starts as a valid pointer, to show whether a failed load touches it.
    PersistentDocumentPtr other = first;
    // The key's type "BOX" does not fit the definition "DOC", so the answer is false without a
    // request, and the caller's pointer keeps its old document.
    EXPECT_FALSE(Service(lee).FindDocumentByKey(def, DocKey(u"BOX     00000001"), other, {}, false));
    EXPECT_EQ(server.RequestCount(), before);
    EXPECT_EQ(other.Get(), first.Get());
    // This key fits the type, so the server is asked once. It has no such document, and this time
    // the caller's pointer is set to null.
    EXPECT_FALSE(Service(lee).FindDocumentByKey(def, Key(999), other, {}, false));
    EXPECT_TRUE(other.IsNull());

    // A document of no definition or key is emptied and not asked for.
    const NetDocumentPtr empty(Service(lee).CreateDocument(def, Key(5)));
    // An empty key makes the load fail at once. The document loses its root block, and the request
    // count is still one above the start, the one being the lookup of 999.
    EXPECT_FALSE(empty->LoadByKey(def, DocKey(), {}));
    EXPECT_TRUE(empty->GetRootBlock().IsNull());
    EXPECT_EQ(server.RequestCount(), before + 1);

    // Reloaded past the pool.
    const NetDocumentPtr reloaded(Service(lee).CreateDocument());
    // Calling LoadByKey on a document asks the server even though the session's pool already has
    // this key. The pool is consulted by the service's FindDocumentByKey, not here.
    EXPECT_TRUE(reloaded->LoadByKey(def, key, {}));
    EXPECT_FALSE(reloaded->IsNew());
    EXPECT_EQ(FieldText(PersistentDocumentPtr(reloaded), u"TITLE"), "Pooled");

    // The server gone, the pool answers; the connection closed, nothing does.
    server.Stop();
    PersistentDocumentPtr second;
    // The connection still counts as open although nobody answers, so the pooled object itself is
    // returned: the same pointer, not a copy.
    ASSERT_TRUE(Service(lee).FindDocumentByKey(def, key, second, {}, false));
    EXPECT_EQ(second.Get(), first.Get());
    Close(lee);
    PersistentDocumentPtr untouched = first;
    // With the connection closed the pool is not used either, although the document is still held.
    // The answer is false and the caller's pointer stays unchanged.
    EXPECT_FALSE(Service(lee).FindDocumentByKey(def, key, untouched, {}, false));
    EXPECT_EQ(untouched.Get(), first.Get());
}

// Three deletions in a row share one hook counter. The one only in the pool and the stored one
// succeed and bring the "after" count to two, and the one that lee has locked must leave it there.
TEST_F(NetDocuments, DeletingSendsOnlyForStoredDocumentsAndChangesNothingWhenRefused)
{
    const DeleteHooks hooks(*kim);
    // New and only pooled: removed, both hooks called, nothing stored.
    const PersistentDocumentPtr fresh = Service(kim).CreateDocument(def);
    // The test still holds the document, yet it is no longer found in the pool. Deleting therefore
    // removes the pool's entry and does not wait for the last holder.
    Service(kim).DeleteDocument(def, fresh->GetKey());
    PersistentDocumentPtr pooled;
    EXPECT_FALSE(Service(kim).FindDocumentInPool(fresh->GetKey(), pooled));
    EXPECT_EQ(hooks.before, 1);
    EXPECT_EQ(hooks.after, 1);

    const PersistentDocumentPtr stored = Stored(u"Gone");
    Service(kim).DeleteDocument(def, stored->GetKey());
    EXPECT_FALSE(Service(lee).DocumentExists(def, stored->GetKey(), false));
    EXPECT_FALSE(Service(kim).FindDocumentInPool(stored->GetKey(), pooled));

    const PersistentDocumentPtr locked = Stored(u"Locked");
    Service(lee).SetDocumentLock(def, locked->GetKey(), KelmarDoc::lsNoReadWrite);
    // The refusal names the document's key and the user who holds the lock, so that the message
    // tells kim whom to ask.
    const std::string refusal = RaisedText([&] { Service(kim).DeleteDocument(def, locked->GetKey()); });
    EXPECT_NE(refusal.find(Narrow(locked->GetKey().GetText())), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("lee"), std::string::npos) << refusal;
    EXPECT_TRUE(Service(lee).DocumentExists(def, locked->GetKey(), false));
    // A refused deletion must not take the document out of kim's pool, since it still exists on
    // the server.
    EXPECT_TRUE(Service(kim).FindDocumentInPool(locked->GetKey(), pooled));
    EXPECT_EQ(hooks.after, 2);
}

// The ranges overlap the stored keys in part: 100-101 holds two, 200-300 none and 103-105 three,
// which makes 5. Document 102 lies in no range, so a count over the whole type would give 6 and be
// noticed.
TEST_F(NetDocuments, CountsOverAKeyRangeSetAddTheCountsOfItsRanges)
{
    for (int i = 0; i < 6; ++i)
        Stored(u"Counted");
    // 100..105 stored: ranges holding 2, 0 and 3 of them.
    KelmarDoc::KeyRangeSet ranges;
    const auto range = [](int low, int high) {
        return KelmarDoc::KeyRange(KelmarDef::BlockKey(Key(low).GetText()),
                                   KelmarDef::BlockKey(Key(high).GetText()));
    };
    ranges.AddRange(range(100, 101));
    ranges.AddRange(range(200, 300));
    ranges.AddRange(range(103, 105));
    const int before = server.RequestCount();
    EXPECT_EQ(Service(kim).GetDocumentCount(ranges, {}, KelmarDoc::arAny), 5);
    // One request for each range, the empty one included. The set passed in is left with its three
    // ranges.
    EXPECT_EQ(server.RequestCount(), before + 3);
    EXPECT_EQ(ranges.Count(), 3);
    EXPECT_EQ(Service(kim).GetDocumentCount(def, {}, KelmarDoc::arAny), 6);
    // An empty set is a broken precondition and raises. It is not counted as zero documents and
    // not taken to mean all of them.
    EXPECT_NE(RaisedText([&] {
                  Service(kim).GetDocumentCount(KelmarDoc::KeyRangeSet(), {}, KelmarDoc::arAny);
              }).find("!keyRangeSet.IsEmpty()"),
              std::string::npos);
}

// First the limit of the pool, then the lists of unsaved work it gives out. The second half starts
// from an emptied pool so that the hundred documents of the first do not appear in its lists.
TEST_F(NetDocuments, ThePoolKeepsAHundredAndHandsOutChangedAndCreatedDocuments)
{
    NetDocumentServiceBase& service = Service(lee);
    // A document with a key enters its session's pool when it is made.
    PersistentDocumentPtr first = service.CreateDocument(def, Key(1));
    std::vector<PersistentDocumentPtr> others;
    // Makes a hundred more, 2 to 101, so that together with number 1 there is one document too
    // many. Number 1 is the oldest.
    for (int i = 2; i <= 101; ++i)
        others.push_back(service.CreateDocument(def, Key(i)));
    PersistentDocumentPtr found;
    // Although newer documents have pushed it beyond the limit, number 1 is still found as long as
    // somebody outside holds it. The session thus does not get two objects for one document in
    // use.
    EXPECT_TRUE(service.FindDocumentInPool(Key(1), found));
    EXPECT_EQ(found.Get(), first.Get());
    // The lookup above made `found` a holder too. Both pointers have to go before the document can
    // leave the pool.
    found = nullptr;
    first = nullptr;
    EXPECT_FALSE(service.FindDocumentInPool(Key(1), found));
    EXPECT_TRUE(service.FindDocumentInPool(Key(2), found));
    EXPECT_TRUE(service.FindDocumentInPool(Key(101), found));
    // Adding a document whose key is already pooled breaks a precondition, so a caller has to look
    // it up first.
    EXPECT_NE(RaisedText([&] { service.AddDocumentToPool(found); }).find("!FindDocumentInPool("),
              std::string::npos);

    others.clear();
    found = nullptr;
    service.DiscardCache();
    // Makes a pooled document in a chosen state. Adding a field is what makes it dirty, and the
    // new flag is set by hand because a document that was just created is new.
    const auto make = [&](int number, bool isNew, bool dirty) {
        const PersistentDocumentPtr document = service.CreateDocument(def, Key(number));
        document->SetIsNew(isNew);
        if (dirty)
            document->GetRootBlock()->CreateChildField(u"TITLE", WStr(u"Changed"));
        return document;
    };
    // The four combinations: 301 new and changed, 302 neither, 303 stored and changed, 304 new but
    // unchanged.
    const PersistentDocumentPtr n1 = make(301, true, true), c = make(302, false, false),
                                d = make(303, false, true), n2 = make(304, true, false);
    KelmarDoc::DocumentService::DocumentArray changed, created;
    // A new document counts as created whether or not it is dirty, so 301 is missing from the
    // changed list and 303 is alone there. The created list begins with the latest, 304 before
    // 301, and 302 is in neither.
    service.GetChangedDocumentsFromPool(changed, created);
    ASSERT_EQ(changed.Count(), 1);
    EXPECT_EQ(changed[0].Get(), d.Get());
    ASSERT_EQ(created.Count(), 2);
    EXPECT_EQ(created[0].Get(), n2.Get());
    EXPECT_EQ(created[1].Get(), n1.Get());

    const PersistentDocumentPtr keyed = service.CreateDocument(def, DocKey(u"DOC     00000042"));
    EXPECT_TRUE(keyed->IsNew());
    EXPECT_FALSE(keyed->IsDirty());
    EXPECT_EQ(FieldText(keyed, u"NUM"), "00000042");
}

// An answer of zero or false would look like a real result, for example that a document does not
// exist. Each of the operations in the table therefore raises code 22 when the connection is
// closed.
TEST_F(NetDocuments, OnAClosedConnectionTheOperationsRaiseInsteadOfAnsweringNothing)
{
    const PersistentDocumentPtr stored = Stored(u"Kept");
    // Made while the connection is open, so that the later save fails because of the closed
    // connection and nothing else.
    const PersistentDocumentPtr unsaved = Service(kim).CreateDocument(def);
    unsaved->GetRootBlock()->CreateChildField(u"TITLE", WStr(u"Unsaved"));
    Close(kim);
    NetDocumentServiceBase& service = Service(kim);
    const struct
    {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        {"count", [&] { service.GetDocumentCount(def, {}, KelmarDoc::arAny); }},
        {"status", [&] { service.GetDocumentStatus(stored->GetKey()); }},
        {"exists", [&] { service.DocumentExists(def, stored->GetKey(), false); }},
        {"index", [&] { service.GetDocumentIndex(def, stored->GetKey(), {}, {}, WStr(), KelmarDoc::arAny); }},
        {"clients",
         [&] {
             vosk::ArrayT<KelmarUser::UserID> users;
             vosk::ArrayInserterT<KelmarUser::UserID> inserter(&users);
             service.GetDocumentClients(stored->GetKey(), inserter, KelmarDoc::dctAny);
         }},
        {"lock", [&] { service.SetDocumentLock(def, stored->GetKey(), KelmarDoc::lsReadOnly); }},
        {"save", [&] { service.SaveDocument(unsaved, kUTF8); }},
        {"delete", [&] { service.DeleteDocument(def, stored->GetKey()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Faulter::ExceptionInfoPtr raised = Raised(c.call);
        EXPECT_EQ(KelmarTest::CodeOf(raised), 22);
        EXPECT_EQ(Message(raised), "Client is not connected.");
    }
    EXPECT_TRUE(unsaved->IsNew());
    EXPECT_TRUE(unsaved->IsDirty());
    PersistentDocumentPtr pooled;
    // The failed deletion has not removed the document from the pool, just as the failed save has
    // left the unsaved document new and dirty.
    EXPECT_TRUE(service.FindDocumentInPool(stored->GetKey(), pooled));
    DocKey bound(u"DOC     00000001");
    // This lookup differs from those in the table: it returns false without raising, and it
    // empties the key passed in, so a caller cannot take the old value for a result.
    EXPECT_FALSE(service.FindMaxDocKey(def, {}, bound));
    EXPECT_TRUE(bound.IsEmpty());
}

// A "DeleteDocument" answered without success and without an error: nothing of the
// document changes, on the client or in its journal.
TEST_F(NetDocuments, ADeletionTheServerDoesNotConfirmChangesNothing)
{
    KelmarTest::TemporaryFolder folder{"kelmarnetcli-netdocuments"};
    const PersistentDocumentPtr stored = Stored(u"Kept");
    const DeleteHooks hooks(*kim);
    ScriptedKelmarServer peer;
    // Answers three kinds of request differently: the document is reported as existing, its
    // deletion gets the result "Failure" without an error element, and the rest succeeds.
    peer.SetScript(AfterLogon([](const Wirely::HttpRequest& request, Wirely::HttpResponse& response) {
        // Answers have to repeat the request's ID, which is how the client matches them.
        const std::string id = ScriptedKelmarServer::EnvelopeAttribute(request, "ID");
        if (Type(request) == "GetDocumentInfo")
            response = ScriptedKelmarServer::Success(request, "<DocumentInfo Value=\"true\"/>");
        else if (Type(request) == "DeleteDocument")
            response =
                ScriptedKelmarServer::Answer("<Response RequestID=\"" + id + "\" Result=\"Failure\"/>");
        else
            response = ScriptedKelmarServer::Success(request);
    }));
    // Moved to the scripted peer only now, because the document had to be stored on the real
    // server first.
    kim->GetConnectionService_()->SetNetConnection(OpenAt(peer));
    const std::string file = folder.Path("journal.xml").string();
    // The journal is opened after the save, so the file can contain nothing but what the deletion
    // writes.
    logs.front()->file = KelmarDoc::CreateDataLogWriteFile(Wide(file), WStr(u"kim"));

    const Faulter::ExceptionInfoPtr raised =
        Outcome([&] { Service(kim).DeleteDocument(def, stored->GetKey()); });
    // A failure without an error of its own becomes code 11, an improper answer. The document
    // stays pooled and the "after" hook is not called, since the deletion was never confirmed.
    EXPECT_EQ(KelmarTest::CodeOf(raised), 11);
    EXPECT_EQ(Message(raised), "Server does not answer properly.");
    PersistentDocumentPtr pooled;
    EXPECT_TRUE(Service(kim).FindDocumentInPool(stored->GetKey(), pooled));
    EXPECT_EQ(hooks.after, 0);
    // Closed and detached before it is read, so that the whole content is on disk.
    logs.front()->file->Close();
    logs.front()->file = nullptr;
    EXPECT_EQ(KelmarTest::ReadFile(file).find("DeleteDocument"), std::string::npos);
}

// A "GetDocument" the server answers with an error other than "not found" raises its
// text; "not found" is an ordinary answer.
TEST_F(NetDocuments, ALoadTheServerFailsRaisesItsMessage)
{
    ScriptedKelmarServer peer;
    peer.SetScript(AfterLogon([](const Wirely::HttpRequest& request, Wirely::HttpResponse& response) {
        const std::string id = ScriptedKelmarServer::EnvelopeAttribute(request, "ID");
        // The peer decides by the key in the request: 5 gets error code 5, which the client treats
        // as not found, and another key gets code 3, a real failure. Both answers carry the same
        // message text.
        const bool missing = BodyOf(request.ToString().c_str()).find("00000005") != std::string::npos;
        response = ScriptedKelmarServer::Answer("<Response RequestID=\"" + id +
                                                "\" Result=\"Error\"><Error Code=\"" + (missing ? "5" : "3") +
                                                "\" Message=\"store unavailable\"/></Response>");
    }));
    kim->GetConnectionService_()->SetNetConnection(OpenAt(peer));
    PersistentDocumentPtr loaded = Service(kim).CreateDocument();
    const std::string raised =
        RaisedText([&] { Service(kim).FindDocumentByKey(def, Key(4), loaded, {}, false); });
    // The server's text follows the client's own after a blank line. When the load raises, the
    // caller's pointer is kept, while the ordinary "not found" below sets it to null.
    EXPECT_NE(raised.find("\r\n\r\nstore unavailable"), std::string::npos) << raised;
    EXPECT_FALSE(loaded.IsNull());
    EXPECT_FALSE(Service(kim).FindDocumentByKey(def, Key(5), loaded, {}, false));
    EXPECT_TRUE(loaded.IsNull());
}

// Through the service the save type follows the new flag that the first save clears,
// and the definition set's exact name (to the scripted peer, which takes every save).
TEST_F(NetDocuments, TheFirstSaveGoesOutAsNewTheNextAsStored)
{
    const std::string text = KelmarTest::ReadFile(server.DefinitionFile().string());
    const struct
    {
        const char* set;
        int key;
        std::vector<std::string> saves;
    } cases[] = {
        {"KelmarStorageDefinitionSet", 7, {"SaveNewPropertyDocument", "SavePropertyDocument"}},
        {"kelmarstoragedefinitionset", 8, {"SaveNewDocument", "SaveDocument"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        std::string renamed = text;
        // The 15 is the length of the text replaced, Name="Loopback" with its quotes. If the
        // definition file no longer contained it, find would give npos and replace would throw.
        renamed.replace(renamed.find("Name=\"Loopback\""), 15, std::string("Name=\"") + c.set + "\"");
        const KelmarDef::DefinitionSetPtr set = KelmarDef::CreateDefinitionSet(false);
        KelmarDef::XMLDefReader reader(false);
        ASSERT_TRUE(reader.ReadFromString(
            Textura::LightStringT<char>(renamed.c_str(), static_cast<int>(renamed.size())), set));
        // Set before the document is made, since the service looks at the session's definition set
        // when it chooses the type of the save.
        kim->SetDefinitionSet(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(set));
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> typeDef;
        ASSERT_TRUE(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(set)->FindDocumentDef(u"DOC", typeDef));
        const PersistentDocumentPtr document = Service(kim).CreateDocument(typeDef, Key(c.key));
        document->GetRootBlock()->CreateChildField(u"TITLE", WStr(u"Settings"));

        ScriptedKelmarServer peer;
        peer.SetScript(LogonScript());
        kim->GetConnectionService_()->SetNetConnection(OpenAt(peer));
        Service(kim).SaveDocument(document, kUTF8);
        KelmarDoc::FieldPtr title;
        ASSERT_TRUE(document->GetRootBlock()->FindChildField(u"TITLE", title, false));
        // The second save needs a real change, because an unchanged document is not sent at all.
        title->SetValue(WStr(u"Settings, changed"));
        Service(kim).SaveDocument(document, kUTF8);
        std::vector<std::string> saves;
        for (const std::string& received : peer.Received()) {
            const std::string body = BodyOf(received);
            // Cuts out the value of the Type attribute. The searched text up to its quote is seven
            // characters long, so the value starts at `at + 7` and ends at the next quote.
            // Requests of other types do not match and are skipped.
            const std::size_t at = body.find(" Type=\"Save");
            if (at != std::string::npos)
                saves.push_back(body.substr(at + 7, body.find('"', at + 7) - at - 7));
        }
        EXPECT_EQ(saves, c.saves);
        // The peer lives only until the end of this pass, so kim's session lets go of the
        // connection to it first.
        kim->GetConnectionService_()->SetNetConnection(NetConnectionPtr());
    }
}

// Asks the four checks about a document locked by another user, one locked by the caller, a new
// one and one without a record, then repeats with the connection broken. The answers come in the
// order read, save, delete, change lock.
TEST_F(NetDocuments, TheRightsFollowTheServersLockRecords)
{
    const PersistentDocumentPtr readOnly = Stored(u"Read only");
    const PersistentDocumentPtr own = Stored(u"Own");
    Service(lee).SetDocumentLock(def, readOnly->GetKey(), KelmarDoc::lsReadOnly);
    Service(kim).SetDocumentLock(def, own->GetKey(), KelmarDoc::lsNoReadWrite);
    NetDocumentServiceBase& service = Service(kim);
    const KelmarUser::UserID user = kim->GetClientUserID();
    using Check = bool (NetDocumentServiceBase::*)(const DocKey&, bool, const KelmarUser::UserID&,
                                                   KelmarSecurity::AccessInfo*) const;
    // Not const, because the last entry is exchanged for a while further down.
    struct
    {
        const char* name;
        Check check;
    } checks[] = {
        {"read", &NetDocumentServiceBase::CanReadDocument},
        {"save", &NetDocumentServiceBase::CanSaveDocument},
        {"delete", &NetDocumentServiceBase::CanDeleteDocument},
        {"change lock", &NetDocumentServiceBase::CanChangeDocumentLock},
    };
    // Runs every check on one key and collects the answers, and on request the reasons, in the
    // order of the table. Position 0 is therefore reading in both lists.
    const auto answers = [&](const DocKey& key, bool isNew, std::vector<std::string>* reasons = nullptr) {
        std::vector<bool> allowed;
        for (const auto& c : checks) {
            KelmarSecurity::AccessInfo info;
            allowed.push_back((service.*c.check)(key, isNew, user, &info));
            if (reasons)
                reasons->push_back(Narrow(info.GetReason()));
        }
        return allowed;
    };
    std::vector<std::string> reasons;
    // Lee's read-only lock leaves kim the reading alone. The permitted check has an empty reason,
    // and the three refused ones name the key and lee.
    EXPECT_EQ(answers(readOnly->GetKey(), false, &reasons), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(reasons[0], "");
    for (std::size_t i = 1; i < reasons.size(); ++i) {
        EXPECT_NE(reasons[i].find(Narrow(readOnly->GetKey().GetText())), std::string::npos) << reasons[i];
        EXPECT_NE(reasons[i].find("lee"), std::string::npos) << reasons[i];
    }
    // The strictest lock does not bind its own holder: kim may do everything with the document kim
    // has locked.
    EXPECT_EQ(answers(own->GetKey(), false), (std::vector<bool>{true, true, true, true}));
    const int before = server.RequestCount();
    // A new document has no record on the server, so the answers come without a request. Its lock
    // cannot be changed, because there is nothing stored to lock.
    EXPECT_EQ(answers(Key(77), true), (std::vector<bool>{true, true, true, false}));
    EXPECT_EQ(server.RequestCount(), before);

    // A record that cannot be had: the connection is not open.
    Close(kim);
    const DocKey missing(u"DOC     00000009");
    // Changing a lock needs the record, so this check raises when it cannot be had. The key 9 has
    // not been asked for before and so cannot come from the cache.
    EXPECT_EQ(
        RaisedText([&] { service.CanChangeDocumentLock(missing, false, user, nullptr); }),
        "Could not retrieve document lock state:\r\nDocument with Key='DOC     00000009' is not found in "
        "database table 'KNS_DEEDS'");
    // The check that raises is replaced by the deletion check for one call. Reading, saving and
    // deleting are allowed when no record is found, so four times true is expected.
    checks[3] = checks[2];
    EXPECT_EQ(answers(missing, false), (std::vector<bool>{true, true, true, true}));

    // Broken: reading only, nothing asked, nothing written; the throwing checks pass.
    checks[3] = {"change lock", &NetDocumentServiceBase::CanChangeDocumentLock};
    kim->GetConnection()->SetConnectionBroken(true);
    const int asked = server.RequestCount();
    std::vector<std::string> untouched;
    EXPECT_EQ(answers(readOnly->GetKey(), false, &untouched), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(untouched, (std::vector<std::string>{"", "", "", ""}));
    // On a broken connection CanDeleteDocument has just answered false, yet the throwing
    // CheckCanDeleteDocument lets the call pass. The two forms are not interchangeable in this
    // state.
    EXPECT_TRUE(Outcome([&] {
                    service.CheckCanReadDocument(readOnly->GetKey(), false);
                    service.CheckCanDeleteDocument(readOnly->GetKey(), false);
                }).IsNull());
    EXPECT_EQ(server.RequestCount(), asked);
}

// Measures the cache by counting requests: a lookup that costs one request had no record, and one
// that costs none was answered from the cache.
TEST_F(NetDocuments, LockRecordsAreCachedUntilALockChangeOrADiscard)
{
    KelmarTest::TemporaryFolder folder{"kelmarnetcli-netdocuments"};
    const PersistentDocumentPtr stored = Stored(u"Cached");
    const DocKey key = stored->GetKey();
    NetDocumentServiceBase& service = Service(kim);
    KelmarDoc::DocumentLockInfo info;
    const auto asked = [&] {
        const int before = server.RequestCount();
        EXPECT_TRUE(service.FindDocumentLockInfo(def, key, info));
        return server.RequestCount() - before;
    };
    // Storing the document may already have brought its record in, so the cache is emptied to make
    // the first lookup a certain miss.
    service.DiscardLockData();
    EXPECT_EQ(asked(), 1);
    EXPECT_EQ(asked(), 0);

    const std::string file = folder.Path("journal.xml").string();
    logs.front()->file = KelmarDoc::CreateDataLogWriteFile(Wide(file), WStr(u"kim"));
    service.SetDocumentLock(def, key, KelmarDoc::lsReadOnly);
    // Kim's own change throws the cached record away, so the next lookup asks the server and sees
    // the new state. The journal was open for this one change and must contain exactly one entry
    // for it.
    EXPECT_EQ(asked(), 1);
    EXPECT_EQ(info.GetLockState(), KelmarDoc::lsReadOnly);
    logs.front()->file->Close();
    logs.front()->file = nullptr;
    const std::string journal = KelmarTest::ReadFile(file);
    const std::size_t entry = journal.find("<SetDocumentLock ");
    ASSERT_NE(entry, std::string::npos) << journal;
    EXPECT_EQ(journal.find("<SetDocumentLock ", entry + 1), std::string::npos) << journal;
    EXPECT_NE(journal.find("LockUserID=\"U-KIM\"", entry), std::string::npos) << journal;
    service.SetDocumentLock(def, key, KelmarDoc::lsFree);
    EXPECT_EQ(asked(), 1);

    // Discarding the lock data or the whole cache has the same effect on the records: the next
    // lookup asks again, and the one after that does not.
    service.DiscardLockData();
    EXPECT_EQ(asked(), 1);
    service.DiscardCache();
    EXPECT_EQ(asked(), 1);
    EXPECT_EQ(asked(), 0);

    // lee's lock change the server refuses: lee's record stays cached.
    service.SetDocumentLock(def, key, KelmarDoc::lsNoReadWrite);
    KelmarDoc::DocumentLockInfo leeInfo;
    EXPECT_TRUE(Service(lee).FindDocumentLockInfo(def, key, leeInfo));
    // The server refuses lee because the lock is kim's. A failed change must not drop lee's
    // record, so the next lookup sends nothing and still shows kim's lock.
    EXPECT_FALSE(Outcome([&] { Service(lee).SetDocumentLock(def, key, KelmarDoc::lsFree); }).IsNull());
    const int before = server.RequestCount();
    EXPECT_TRUE(Service(lee).FindDocumentLockInfo(def, key, leeInfo));
    EXPECT_EQ(server.RequestCount(), before);
    EXPECT_EQ(leeInfo.GetLockState(), KelmarDoc::lsNoReadWrite);
}

// The order matters: kim has to look up the record while lee's lock stands, and lee frees it only
// afterwards. Kim's cache is then out of date, and it is this old record that refuses the load.
TEST_F(NetDocuments, ARefusedLoadLeavesNothingInThePool)
{
    // kim's cached record still has lee's lock when the server already hands the
    // document out.
    const DocKey key = Stored(lee, u"Secret")->GetKey();
    Service(lee).SetDocumentLock(def, key, KelmarDoc::lsNoReadWrite);
    KelmarDoc::DocumentLockInfo info;
    ASSERT_TRUE(Service(kim).FindDocumentLockInfo(def, key, info));
    Service(lee).SetDocumentLock(def, key, KelmarDoc::lsFree);
    PersistentDocumentPtr loaded;
    const std::string refusal =
        RaisedText([&] { Service(kim).FindDocumentByKey(def, key, loaded, {}, true); });
    EXPECT_NE(refusal.find("lee"), std::string::npos) << refusal;
    // The refusal leaves the caller's pointer null and the pool without the key. Otherwise a later
    // lookup in the pool would hand out the document that has just been refused.
    EXPECT_TRUE(loaded.IsNull());
    PersistentDocumentPtr pooled;
    EXPECT_FALSE(Service(kim).FindDocumentInPool(key, pooled));
}

// Hears a document's messages, its changed messages and its changed event, in order.
class DocumentEar : public ZEPT::Notifications::Receiver
{
public:
    ~DocumentEar() override { UnlinkAllBroadcasters(); }
    // Listens on any combination of the three channels. The event stores a pointer to this object,
    // so the ear must outlive the document or call Stop first.
    void Listen(KelmarDoc::Document& document, bool messages, bool changed, bool event)
    {
        if (messages)
            document.RegisterReceiver_Messages(this, true);
        if (changed)
            document.RegisterReceiver_Changed(this, true);
        if (event)
            document.OnChanged.Bind<DocumentEar, &DocumentEar::Changed>(this);
    }
    // Takes the ear off all three channels, whichever were chosen in Listen, and clears the
    // changed event altogether.
    void Stop(KelmarDoc::Document& document)
    {
        document.RegisterReceiver_Messages(this, false);
        document.RegisterReceiver_Changed(this, false);
        document.OnChanged.Clear();
    }
    // The event has no message id, so it is recorded as -1 among the ids. One list can thus be
    // compared for content and order.
    void Changed(KelmarDoc::Document*) { heard.push_back(-1); }
    mutable std::vector<int> heard;

protected:
    void DoReceive(const ZEPT::Notifications::Message& message) const override
    {
        heard.push_back(message.id);
    }
};

// A document let go is emptied as it dies wherever anyone could hear that, and let go
// quietly where nobody could: either way a listener hears what emptying it makes heard,
// a field held beyond it ends as emptying leaves it, and the pool keeps what it holds
// until it lets it go.
TEST_F(NetDocuments, ADocumentLetGoIsHeardAndEndsAsWhenItIsEmptied)
{
    const DocKey key = Stored(u"Let go")->GetKey();
    // Loads a separate copy from the server each time, directly through the document. It does not
    // come from the pool, so the caller is its only holder and its end is under the test's
    // control.
    const auto load = [&] {
        const NetDocumentPtr document(Service(lee).CreateDocument());
        EXPECT_TRUE(document->LoadByKey(def, key, {}));
        return document;
    };
    struct Case
    {
        const char* name;
        bool messages, changed, event;
    };
    const Case cases[] = {{"nobody", false, false, false},
                          {"a receiver of its messages", true, false, false},
                          {"a receiver of its changes", false, true, false},
                          {"its changed event", false, false, true},
                          {"all of them", true, true, true}};
    // Each case runs the same load twice, once emptied by hand and once simply dropped, and
    // compares what was heard. The expected list is measured and not written down, so it follows
    // changes in what emptying sends.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old road: the document emptied, then let go.
        DocumentEar emptiedEar;
        KelmarDoc::FieldPtr emptiedTitle;
        {
            NetDocumentPtr emptied = load();
            ASSERT_TRUE(emptied->GetRootBlock()->FindChildField(u"TITLE", emptiedTitle, false));
            emptiedEar.Listen(*emptied, c.messages, c.changed, c.event);
            emptied->Empty();
            // Stops listening before the document itself dies, so that only the messages of Empty
            // are in the list used for comparison.
            emptiedEar.Stop(*emptied);
        }
        // The document let go as it stands.
        DocumentEar droppedEar;
        KelmarDoc::FieldPtr droppedTitle;
        {
            NetDocumentPtr dropped = load();
            ASSERT_TRUE(dropped->GetRootBlock()->FindChildField(u"TITLE", droppedTitle, false));
            droppedEar.Listen(*dropped, c.messages, c.changed, c.event);
        }
        EXPECT_EQ(droppedEar.heard, emptiedEar.heard);
        // Only the messages tell of the nodes' leaving; the document is not changed.
        EXPECT_EQ(droppedEar.heard.empty(), !c.messages);
        // The field is still held by the test, so it survives its document. It has lost both
        // document and parent block but keeps its value, and this is the same on both roads.
        for (const KelmarDoc::FieldPtr& title : {emptiedTitle, droppedTitle}) {
            EXPECT_TRUE(title->GetDocument().IsNull());
            EXPECT_TRUE(title->GetParentBlock().IsNull());
            EXPECT_EQ(Narrow(title->GetValue()), "Let go");
        }
    }

    // Pooled, it leaves the pool with its last outside holder, heard as a document
    // emptied is.
    DocumentEar emptiedEar;
    {
        NetDocumentPtr emptied = load();
        emptiedEar.Listen(*emptied, true, true, true);
        emptied->Empty();
        emptiedEar.Stop(*emptied);
    }
    DocumentEar pooledEar;
    {
        // Both pointers in this block hold the one pooled object, and the pool must give it up
        // when they go. The ear stands outside the block and hears that end.
        PersistentDocumentPtr pooled;
        ASSERT_TRUE(Service(lee).FindDocumentByKey(def, key, pooled, {}, false));
        PersistentDocumentPtr again;
        ASSERT_TRUE(Service(lee).FindDocumentInPool(key, again));
        EXPECT_EQ(again.Get(), pooled.Get());
        pooledEar.Listen(*pooled, true, true, true);
    }
    PersistentDocumentPtr again;
    EXPECT_FALSE(Service(lee).FindDocumentInPool(key, again));
    EXPECT_EQ(pooledEar.heard, emptiedEar.heard);
    EXPECT_FALSE(pooledEar.heard.empty());
}

TEST_F(NetDocuments, DocumentClientsAreRegisteredOnlyWhenTheHookSaysSo)
{
    const PersistentDocumentPtr stored = Stored(u"Shared");
    const DocKey key = stored->GetKey();
    // Asks on behalf of one session for the users who have this document open in the given way,
    // and returns their IDs as plain text.
    const auto clients = [&](const SessionPtr& asking, KelmarDoc::DocumentClientType type) {
        vosk::ArrayT<KelmarUser::UserID> users;
        vosk::ArrayInserterT<KelmarUser::UserID> inserter(&users);
        Service(asking).GetDocumentClients(key, inserter, type);
        std::vector<std::string> names;
        for (int i = 0; i < users.Count(); ++i)
            names.push_back(Narrow(users[i].Get()));
        return names;
    };
    Service(lee).RegisterDocumentClient(key, KelmarDoc::dctEdit);
    EXPECT_EQ(clients(kim, KelmarDoc::dctAny), std::vector<std::string>{"U-LEE"});
    // A client is registered as either reading or editing. "Any" is meant for queries only and
    // breaks a precondition here.
    EXPECT_NE(RaisedText([&] {
                  Service(lee).RegisterDocumentClient(key, KelmarDoc::dctAny);
              }).find("type == dctReadOnly || type == dctEdit"),
              std::string::npos);
    Service(lee).UnRegisterDocumentClient(key);
    EXPECT_EQ(clients(kim, KelmarDoc::dctAny), std::vector<std::string>{});

    // Without a hook, loading announces nothing.
    PersistentDocumentPtr loaded;
    // Emptied so that the following call really loads from the server, because opening a document
    // from there is what could be announced.
    Service(lee).DiscardCache();
    ASSERT_TRUE(Service(lee).FindDocumentByKey(def, key, loaded, {}, false));
    EXPECT_EQ(clients(kim, KelmarDoc::dctAny), std::vector<std::string>{});

    struct Hook
    {
        void Answer(NetDocumentServiceBase*, bool& result, const KelmarDoc::DocumentService::DocumentDefPtrC&)
        {
            result = true;
        }
    } hook;
    NetDocumentServiceBase::OnCanRegisterOpenedDocument announce;
    // With the hook answering true, a load announces the user as a read-only client. The hook
    // object is bound by pointer and has to live as long as documents are loaded through it.
    announce.Bind<Hook, &Hook::Answer>(&hook);
    Service(lee).SetOnCanRegisterOpenedDocument(announce);
    Service(lee).DiscardCache();
    loaded = nullptr;
    ASSERT_TRUE(Service(lee).FindDocumentByKey(def, key, loaded, {}, false));
    EXPECT_EQ(clients(kim, KelmarDoc::dctReadOnly), std::vector<std::string>{"U-LEE"});
    // Closing takes the announcement back, so the query by kim finds no client any more.
    Service(lee).DoAfterCloseDocument(KelmarDoc::DocumentPtrC(loaded));
    EXPECT_EQ(clients(kim, KelmarDoc::dctAny), std::vector<std::string>{});
}

TEST_F(NetDocuments, AnUploadedDocumentIsStoredUnderItsKey)
{
    // Made by lee, uploaded by kim; the server stores it locked for kim.
    PersistentDocumentPtr document = Service(lee).CreateDocument(def, Key(500));
    const std::u16string title(100, u'x');
    document->GetRootBlock()->CreateChildField(u"TITLE", WStr(title.c_str()));
    kim->UploadDocument(KelmarDoc::DocumentPtrC(document));
    PersistentDocumentPtr loaded;
    // Loaded with the last argument true, as in the refused load above. Here it succeeds, because
    // the lock the server has set is kim's own. The creator is the user who uploaded the document,
    // not lee who made it.
    ASSERT_TRUE(Service(kim).FindDocumentByKey(def, Key(500), loaded, {}, true));
    EXPECT_EQ(FieldText(loaded, u"TITLE"), std::string(100, 'x'));
    EXPECT_EQ(Narrow(loaded->GetCreatorID().Get()), "U-KIM");
}

// ---- the batch processors and the key ranges ---------------------------------------------

using Processor = Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor>;
using BlockKey = KelmarDef::BlockKey;

// Both ends belong to the range, so Range(100, 102) covers three keys.
KelmarDoc::KeyRange Range(int first, int last)
{
    return KelmarDoc::KeyRange(BlockKey(Key(first).GetText()), BlockKey(Key(last).GetText()));
}

// Receives the processors' log messages.
struct LogLines
{
    void Write(const KelmarDoc::IKeyRangeProcessor* from, const WStr& line)
    {
        senders.push_back(from);
        lines.push_back(Narrow(line));
    }
    void Before(KelmarDoc::IKeyRangeProcessor*, const KelmarDoc::KeyRange&, vosk::InserterT<const DocKey&>&)
    {
        ++befores;
    }
    // The handler keeps a pointer to this object, which must be alive whenever a processor may
    // still write.
    KelmarDoc::IKeyRangeProcessor::LogHandler Handler()
    {
        KelmarDoc::IKeyRangeProcessor::LogHandler handler;
        handler.Bind<LogLines, &LogLines::Write>(this);
        return handler;
    }
    std::vector<const KelmarDoc::IKeyRangeProcessor*> senders;
    std::vector<std::string> lines;
    int befores = 0;
};

// kim's connection moved to a scripted peer that answers both batch kinds with the
// next of `answers` (attributes of the answer's element) and records their bodies.
class BatchPeer
{
public:
    // The script captures `this` and is installed before the session is connected, so the first
    // batch already finds its answer. Requests that are not batches simply succeed and use up no
    // answer.
    BatchPeer(const SessionPtr& session, std::vector<std::string> answers) : m_Answers(std::move(answers))
    {
        m_Peer.SetScript(
            AfterLogon([this](const Wirely::HttpRequest& request, Wirely::HttpResponse& response) {
                const std::string type = Type(request);
                if (type == "ChangeDocumentStatus" || type == "ChangeDocumentLockState") {
                    // The peer runs the script away from the test's own thread, so the index of
                    // the next answer is guarded.
                    const std::lock_guard<std::mutex> lock(m_Mutex);
                    // When the list is used up, the element is sent without attributes, that is,
                    // without counts and message.
                    const std::string attributes = m_Next < m_Answers.size() ? m_Answers[m_Next++] : "";
                    response = ScriptedKelmarServer::Success(request, "<" + type + " " + attributes + "/>");
                } else {
                    response = ScriptedKelmarServer::Success(request);
                }
            }));
        session->GetConnectionService_()->SetNetConnection(OpenAt(m_Peer));
    }
    // The bodies of the batch requests received, in order.
    std::vector<std::string> Batches() const
    {
        std::vector<std::string> bodies;
        for (const std::string& received : m_Peer.Received()) {
            const std::string body = BodyLines(received);
            // The start of the element name is common to both batch kinds, so status and lock
            // changes are collected in one list.
            if (body.find("<ChangeDocument") != std::string::npos)
                bodies.push_back(body);
        }
        return bodies;
    }
    std::vector<std::string> Received() const { return m_Peer.Received(); }

private:
    std::mutex m_Mutex;
    std::vector<std::string> m_Answers;
    std::size_t m_Next = 0;
    // Declared last and so destroyed first: the server stops before the mutex and the answers that
    // its script uses are gone.
    ScriptedKelmarServer m_Peer;
};

// Adds four documents of kim's, a scratch folder and helpers for processors and journals. The
// titles matter: the filter on a leading T used below fits "Two" and "Three" but not "One" and
// "Four".
class Processors : public NetDocuments
{
protected:
    Processors()
    {
        for (const char16_t* title : {u"One", u"Two", u"Three", u"Four"})
            pooled.push_back(Stored(title));
    }
    Processor Status(const SessionPtr& session, bool forcibly = true, bool detailed = true)
    {
        return Service(session).CreateDocumentStatusProcessor(KelmarDoc::dsPublished, forcibly, detailed);
    }
    Processor LockState(const SessionPtr& session)
    {
        return Service(session).CreateDocumentLockStateProcessor(KelmarDoc::lsReadOnly, true);
    }
    // The statuses of the pooled documents, one letter each (N, U, R, P), and '*' after
    // a dirty one.
    std::string PoolStatuses() const
    {
        std::string statuses;
        for (const PersistentDocumentPtr& document : pooled) {
            // Uses the status value as an index into the four letters, so "PPPN" means that the
            // first three are published and the last is new, and "N*" would be a new status on a
            // dirty document.
            statuses += "NURP"[document->GetDocumentStatus()];
            if (document->IsDirty())
                statuses += '*';
        }
        return statuses;
    }
    std::string OpenJournal()
    {
        // Every call gets a new file name, so a case never finds the entries of an earlier one.
        const std::string file = folder.Path("journal" + std::to_string(++journals) + ".xml").string();
        logs.front()->file = KelmarDoc::CreateDataLogWriteFile(Wide(file), WStr(u"kim"));
        return file;
    }
    std::string CloseJournal(const std::string& file)
    {
        // Closes and detaches the write file before reading it. Each OpenJournal needs this call,
        // or the later operations would go on being journalled.
        logs.front()->file->Close();
        logs.front()->file = nullptr;
        return KelmarTest::ReadFile(file);
    }

    KelmarTest::TemporaryFolder folder{"kelmarnetcli-processors"};
    // DOC 100 to 103, in kim's pool; the range 100-102 holds the first three.
    std::vector<PersistentDocumentPtr> pooled;
    const KelmarDoc::KeyRange range = Range(100, 102);
    int journals = 0;
};

// Both processors answer the shared interface and their own class ID, and refuse the other's. Code
// that casts through QueryInterface depends on these IDs being kept apart.
TEST_F(Processors, EachAnswersItsInterfaceAndItsOwnClassOnly)
{
    const struct
    {
        const char* name;
        Processor processor;
        GUID own;
        GUID other;
    } cases[] = {
        {"lock state", LockState(kim), uuidT<NetDocumentLockStateProcessor>::uuid(),
         uuidT<NetDocumentStatusProcessor>::uuid()},
        {"status", Status(kim), uuidT<NetDocumentStatusProcessor>::uuid(),
         uuidT<NetDocumentLockStateProcessor>::uuid()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IUnknown* const object = c.processor.Get();
        for (const GUID& iid : {uuidT<KelmarDoc::IKeyRangeProcessor>::uuid(), c.own}) {
            void* answered = nullptr;
            EXPECT_EQ(S_OK, object->QueryInterface(iid, &answered));
            ASSERT_NE(nullptr, answered);
            EXPECT_EQ(Identity(object), Identity(static_cast<IUnknown*>(answered)));
            // The expected 3 also shows that a successful query has added exactly one reference.
            // The two releases give back this one and the answer's, leaving the holder's.
            EXPECT_EQ(3u, object->AddRef()); // the holder's, the answer's and this one
            object->Release();
            object->Release();
        }
        // Set to a non-null value first, so that the check below proves that a refused query
        // clears the pointer.
        void* answered = &answered;
        EXPECT_EQ(E_NOINTERFACE, object->QueryInterface(c.other, &answered));
        EXPECT_EQ(nullptr, answered);
        void* unknown = nullptr;
        EXPECT_EQ(S_OK, object->QueryInterface(IID_IUnknown, &unknown));
        static_cast<IUnknown*>(unknown)->Release();
    }
}

// Three answers are added up: 3 and 2 give 5 processed, and the third makes it 9, while the
// problematic ones go 1, 1, 3. Only "done" is logged, since the second message is empty and the
// third comes after the handler was removed.
TEST_F(Processors, CountsAddUpAndOnlyAMessageReachesTheHandler)
{
    LogLines log;
    KelmarDoc::DocumentLockInfo info;
    // Brings the lock record into the cache while the real server is still connected. The lookup
    // after the batches can then show whether they have thrown it away.
    EXPECT_TRUE(Service(kim).FindDocumentLockInfo(def, pooled[0]->GetKey(), info));
    const BatchPeer peer(kim, {"ProcessedCount=\"3\" ProblematicCount=\"1\" LogMessage=\"done\"",
                               "ProcessedCount=\"2\" ProblematicCount=\"0\" LogMessage=\"\"",
                               "ProcessedCount=\"4\" ProblematicCount=\"2\" LogMessage=\"quiet\""});
    const Processor processor = LockState(kim);
    processor->SetWriteToLog(log.Handler());
    processor->ProcessKeyRange(range, {});
    processor->ProcessKeyRange(range, {});
    EXPECT_EQ(5, processor->GetProcessedCount());
    EXPECT_EQ(1, processor->GetProblematicCount());
    EXPECT_EQ(std::vector<std::string>{"done"}, log.lines);
    EXPECT_EQ(std::vector<const KelmarDoc::IKeyRangeProcessor*>{processor.Get()}, log.senders);
    processor->SetWriteToLog({});
    EXPECT_TRUE(processor->GetWriteToLog().IsEmpty());
    processor->ProcessKeyRange(range, {});
    EXPECT_EQ(9, processor->GetProcessedCount());
    EXPECT_EQ(3, processor->GetProblematicCount());
    EXPECT_EQ(1u, log.lines.size());
    EXPECT_NE(RaisedText([&] {
                  processor->ProcessKeyRange(KelmarDoc::KeyRange(), {});
              }).find("!keyRange.IsEmpty()"),
              std::string::npos);
    EXPECT_EQ(3u, peer.Batches().size());
    // Neither the pool nor the lock records: no "GetDocumentAccessInfo" follows.
    const std::size_t before = peer.Received().size();
    // No request follows, so the record is still the cached one. A batch change of locks does not
    // refresh it, and a caller who needs the new state has to discard the lock data.
    EXPECT_TRUE(Service(kim).FindDocumentLockInfo(def, pooled[0]->GetKey(), info));
    EXPECT_EQ(before, peer.Received().size());
    EXPECT_EQ("NNNN", PoolStatuses());
}

TEST_F(Processors, TheStatusChangeIsJournalledAndShownInThePoolWithoutDirtying)
{
    const Holdwell::CoPtrC<Askwell::IFilter> filter(Askwell::Filter::Create(u"TITLE LIKE 'T%'"));
    const struct
    {
        const char* name;
        bool forcibly;
        bool journal;
        std::string sent;
        std::string entry; // empty: no entry
    } cases[] = {
        {"forcibly", true, true, "Status=\"dsPublished\" Forcibly=\"true\" DetailedLogFile=\"true\"",
         "ForcedChange=\"true\""},
        {"not forcibly", false, true, "Status=\"dsPublished\" Forcibly=\"false\" DetailedLogFile=\"true\"",
         "Status=\"dsPublished\""},
        {"no write file", true, false, "Status=\"dsPublished\" Forcibly=\"true\"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const PersistentDocumentPtr& document : pooled) {
            // While this object lives, setting the status does not mark the document dirty. It has
            // to stand before the change, or the later comparison would find an asterisk in the
            // letters.
            const KelmarDoc::Document::LockDirtyState clean{KelmarDoc::DocumentPtr(document)};
            document->SetDocumentStatus(KelmarDoc::dsNew);
        }
        const BatchPeer peer(kim, {"ProcessedCount=\"3\" ProblematicCount=\"0\""});
        const std::string file = c.journal ? OpenJournal() : "";
        const Processor processor = Status(kim, c.forcibly, true);
        processor->ProcessKeyRange(range, filter);
        const std::string journal = c.journal ? CloseJournal(file) : "";
        EXPECT_EQ(3, processor->GetProcessedCount());
        // The pool is updated by key range alone. Document 100, titled "One", shows the new status
        // although the filter does not fit it, and 103 lies outside the range and stays new.
        EXPECT_EQ("PPPN", PoolStatuses());
        ASSERT_EQ(1u, peer.Batches().size());
        const std::string sent = peer.Batches()[0];
        EXPECT_NE(sent.find(c.sent), std::string::npos) << sent;
        EXPECT_NE(sent.find("MinKey=\"DOC     00000100\" MaxKey=\"DOC     00000102\""), std::string::npos)
            << sent;
        EXPECT_NE(sent.find("TITLE LIKE 'T%'"), std::string::npos) << sent;
        if (!c.journal)
            continue;
        const std::size_t entry = journal.find("<ChangeDocumentStatus");
        ASSERT_NE(entry, std::string::npos) << journal;
        EXPECT_EQ(journal.find("<ChangeDocumentStatus", entry + 1), std::string::npos) << journal;
        const std::string tail = journal.substr(entry);
        EXPECT_NE(tail.find(c.entry), std::string::npos) << tail;
        // The forced flag is written to the journal only when it is set; a change without force
        // has no such attribute. The wish for a detailed log belongs to the request and does not
        // appear in the entry.
        EXPECT_EQ(tail.find("ForcedChange") != std::string::npos, c.forcibly) << tail;
        EXPECT_EQ(tail.find("DetailedLogFile"), std::string::npos) << tail;
        EXPECT_NE(tail.find("DOC     00000102"), std::string::npos) << tail;
        EXPECT_NE(tail.find("TITLE LIKE 'T%'"), std::string::npos) << tail;
    }
}

// When nothing reaches the server, nothing may look as if it had: the counts stay zero, the
// handler is silent, the pool keeps its states and the journal gets no entry.
TEST_F(Processors, AChangeNotSentRaisesAndChangesNothing)
{
    const struct
    {
        const char* name;
        std::function<Processor()> make;
        std::function<void()> prepare;
        int code;
    } cases[] = {
        {"lock state, not connected", [&] { return LockState(kim); }, [&] { Close(kim); }, 22},
        {"status, not connected", [&] { return Status(kim); }, [&] { Close(kim); }, 22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Processor processor = c.make();
        LogLines log;
        processor->SetWriteToLog(log.Handler());
        // Runs after the processor has been made, so the processor comes from an open session and
        // meets the closed connection only when it is used.
        c.prepare();
        const std::string file = OpenJournal();
        const Faulter::ExceptionInfoPtr raised = Outcome([&] { processor->ProcessKeyRange(range, {}); });
        EXPECT_EQ(c.code, KelmarTest::CodeOf(raised));
        EXPECT_EQ("Client is not connected.", Message(raised));
        EXPECT_EQ(0, processor->GetProcessedCount());
        EXPECT_EQ(0, processor->GetProblematicCount());
        EXPECT_TRUE(log.lines.empty());
        EXPECT_EQ("NNNN", PoolStatuses());
        EXPECT_EQ(CloseJournal(file).find("<ChangeDocumentStatus"), std::string::npos);
    }
    // An answer without its result element: code 11, nothing changed.
    ScriptedKelmarServer peer;
    // The request succeeds, but the element with the counts is missing. The processor takes this
    // as an improper answer and leaves the pool alone.
    peer.SetScript(AfterLogon([](const Wirely::HttpRequest& request, Wirely::HttpResponse& response) {
        response = ScriptedKelmarServer::Success(request);
    }));
    kim->GetConnectionService_()->SetNetConnection(OpenAt(peer));
    const Processor processor = Status(kim);
    const Faulter::ExceptionInfoPtr raised = Outcome([&] { processor->ProcessKeyRange(range, {}); });
    EXPECT_EQ(11, KelmarTest::CodeOf(raised));
    EXPECT_EQ("Server does not answer properly.", Message(raised));
    EXPECT_EQ("NNNN", PoolStatuses());
}

TEST_F(Processors, TheFactoriesHandOutProcessorsThatKeepTheirHookAndTheirFlags)
{
    LogLines hook;
    KelmarDoc::IKeyRangeProcessor::BeforeRangeHandler before;
    before.Bind<LogLines, &LogLines::Before>(&hook);
    const BatchPeer peer(
        kim, {"ProcessedCount=\"1\" ProblematicCount=\"0\"", "ProcessedCount=\"1\" ProblematicCount=\"0\""});
    for (const Processor& processor : {LockState(kim), Status(kim)}) {
        EXPECT_TRUE(processor->GetBeforeKeyRangeProcessing().IsEmpty());
        processor->SetBeforeKeyRangeProcessing(before);
        EXPECT_FALSE(processor->GetBeforeKeyRangeProcessing().IsEmpty());
        processor->ProcessKeyRange(range, {});
    }
    // The handler set before each range is stored and handed back, but processing a single range
    // does not call it.
    EXPECT_EQ(0, hook.befores);
    ASSERT_EQ(2u, peer.Batches().size());
    // The lock processor was made first, so its request is the first received. It carries the flag
    // for a detailed log although no journal file is open here.
    EXPECT_NE(
        peer.Batches()[0].find("<ChangeDocumentLockState LockState=\"lsReadOnly\" DetailedLogFile=\"true\""),
        std::string::npos)
        << peer.Batches()[0];
    Holdwell::CoPtr<NetDocumentLockStateProcessor> own;
    // The processor asked is a temporary that is gone after this statement. The reference from the
    // query keeps the object alive in `own`.
    EXPECT_EQ(S_OK, LockState(kim)->QueryInterface(uuidT<NetDocumentLockStateProcessor>::uuid(),
                                                   reinterpret_cast<void**>(&own)));
    EXPECT_FALSE(own.IsNull());
}

// The maker is replaced before the session is created, so the session has no document service. The
// raised text has to contain the failed condition and the module, which shows which of the two
// factories complained; a missing session is noticed before a missing service.
TEST_F(Processors, ASessionWithoutADocumentServiceHasNoProcessors)
{
    CurrentMakers().documentService = [](SessionBase*) {
        return Holdwell::AutoPtr<KelmarDoc::DocumentService>();
    };
    const Holdwell::AutoPtr<SessionBase> bare(Session::CreateSession());
    const struct
    {
        const char* name;
        std::function<void()> make;
        std::string condition;
        std::string module;
    } cases[] = {
        {"status", [&] { CreateDocumentStatusProcessor(bare, KelmarDoc::dsNew, false, false); },
         "!m_pDocService.IsEmpty()", "netdocumentstatusprocessor"},
        {"lock state", [&] { CreateDocumentLockStateProcessor(bare, KelmarDoc::lsFree, false); },
         "!m_pDocService.IsEmpty()", "netdocumentlockstateprocessor"},
        {"no session", [&] { CreateDocumentLockStateProcessor({}, KelmarDoc::lsFree, false); },
         "!m_pSession.IsEmpty()", "netdocumentlockstateprocessor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string raised = RaisedText(c.make);
        EXPECT_NE(raised.find(c.condition), std::string::npos) << raised;
        EXPECT_NE(raised.find(c.module), std::string::npos) << raised;
    }
}

// Uses the requests directly on kim's connection: reserve twice, give one range back, try to give
// back one that was never kim's, and merge a range with a moved current key.
TEST_F(Processors, KimsKeyRangesComeFromTheServerGoBackAndMerge)
{
    namespace R = Requests;
    const NetConnection* connection = kim->GetConnection().Get();
    BlockKey first[2];
    BlockKey last[2];
    for (int i = 0; i < 2; ++i) {
        Holdwell::AutoObject<R::GetKeyRange::Request, Holdwell::RefObject> request(connection, 10);
        request.SetType(u"DOC");
        EXPECT_TRUE(request.Execute(true));
        request.GetKeys(first[i], last[i]);
        // The server reserves what its key service hands out: valid ranges of "DOC".
        EXPECT_TRUE(KelmarDoc::KeyRange(first[i], last[i]).IsValidRange()) << Narrow(first[i].GetText());
        EXPECT_EQ("DOC", Narrow(first[i].GetType()));
    }
    // Two reservations in a row must not share a key, or two documents could be created under the
    // same one.
    EXPECT_FALSE(KelmarDoc::KeyRange(first[0], last[0]).Intersects(KelmarDoc::KeyRange(first[1], last[1])));

    Holdwell::AutoObject<R::ReturnKeyRange::Request, Holdwell::RefObject> back(connection);
    back.AddRange(KelmarDoc::KeyRangePtr(new KelmarDoc::KeyRange(first[1], last[1])));
    EXPECT_TRUE(back.Execute(true));
    Holdwell::AutoObject<R::ReturnKeyRange::Request, Holdwell::RefObject> outside(connection);
    // Kim's range ends at 999, so 5000-5009 is refused with code 18. The refusal concerns this
    // request alone, and the connection stays open for the merge.
    outside.AddRange(KelmarDoc::KeyRangePtr(new KelmarDoc::KeyRange(Range(5000, 5009))));
    EXPECT_EQ(18, KelmarTest::CodeOf(Outcome([&] { outside.Execute(true); })));
    EXPECT_TRUE(kim->GetConnection()->IsOpen());

    const KelmarUser::UserID user(u"U-KIM");
    // kim's stored range with its current key moved on past what the server handed out.
    const BlockKey moveOn(Key(120).GetText());
    R::MergeUserKeyRanges::Request::RangeArray ranges;
    ranges.Add(KelmarDoc::UserKeyRangePtr(new KelmarDoc::UserKeyRange(
        user, BlockKey(u"DOC     00000001"), BlockKey(u"DOC     00000999"), moveOn, true)));
    Holdwell::AutoObject<R::MergeUserKeyRanges::Request, Holdwell::RefObject> merge(connection, user, ranges);
    EXPECT_TRUE(merge.Execute(true));
    EXPECT_TRUE(merge.GetResult());
    const auto merged = merge.GetUserKeyRanges();
    // The server may answer with more than one range. All must belong to kim, and at least one
    // must carry the current key 120 that was sent, which shows that the merge took it over.
    ASSERT_GE(merged.Count(), 1);
    bool moved = false;
    for (int i = 0; i < merged.Count(); ++i) {
        EXPECT_EQ("U-KIM", Narrow(merged[i]->GetUserID().Get()));
        moved = moved || merged[i]->GetCurrentKey() == moveOn;
    }
    EXPECT_TRUE(moved);
}

} // namespace
