// The file session as the session component makes it: its services and their typed
// access, the environment's answers by interface id, the logon events and the discard
// relayed in their order (to recording stand-ins), a whole road on a temporary
// storage, the session's own security service, the guards under the file back end's
// name and the library's COM scope.
#include "kelmarfile_TestSession.h"
#include "session/kelmarfile_library.h"
#include "session/kelmarfile_serviceenvironment.h"

#include <kelmarfile_authguards.h>
#include <kelmarfile_fileconnection.h>
#include <kelmarfile_fileconnectionservice.h>
#include <kelmarfile_filedocumentservice.h>
#include <kelmarfile_filehistoryservice.h>
#include <kelmarfile_filesecurityservice.h>
#include <kelmarfile_filesession.h>

#include <kelmardoc_block.h>
#include <kelmardoc_documentlookupservice.h>
#include <kelmardoc_field.h>
#include <kelmardoc_templateservice.h>
#include <kelmardoc_transactionservice.h>

#include <Faulter_Factory.h>
#include <KelmarSecurity_Functions.h>
#include <KelmarUser_Functions.h>
#include <Tablora_Interfaces.h>
#include <vosk_DynamicServices.h>
#include <vosk_EventSource.h>

#include <kelmar/testing/RecordingServices.h>

#include <platform/comapi.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <thread>

namespace KelmarFileTest {
namespace {

using KelmarTest::AssertedCondition;
using KelmarTest::Recording::CollectingLogger;
using Makers = KelmarFile::Private::ServiceMakers;
using SessionPtr = Holdwell::AutoPtr<KelmarFile::FileSession>;

// The identity of a COM object (its IUnknown), without a reference kept.
IUnknown* Identity(IUnknown* object)
{
    // A null object has the null identity, so callers can pass a pointer without testing it first.
    if (!object)
        return nullptr;
    // COM gives one object the same IUnknown pointer through whichever interface it is asked, so
    // two identities are equal exactly when the objects are the same. The reference from the query
    // is dropped at once: the result is for comparing only, must not be called through, and means
    // something only while someone else keeps the object alive.
    void* identity = nullptr;
    object->QueryInterface(IID_IUnknown, &identity);
    static_cast<IUnknown*>(identity)->Release();
    return static_cast<IUnknown*>(identity);
}

// The environment's answer for `iid`: its result and the identity of what it gave
// (the reference given is let go).
std::pair<HRESULT, IUnknown*> Answer(vosk::IServiceEnvironment& services, REFIID iid)
{
    // Starts as a non-null value on purpose. A refusal must write null over it, so the pair
    // {E_NOINTERFACE, nullptr} proves that the environment cleared the output and did not just
    // leave it alone.
    void* service = reinterpret_cast<void*>(1);
    const HRESULT result = services.GetService(iid, &service);
    if (!service)
        return {result, nullptr};
    // Every COM interface begins with the methods of IUnknown, so the untyped pointer can be read
    // as one whatever `iid` was. The identity is taken before the release, while the reference
    // still keeps the object alive.
    IUnknown* const unknown = static_cast<IUnknown*>(service);
    IUnknown* const identity = Identity(unknown);
    unknown->Release();
    return {result, identity};
}

// Collects what reaches the error logger while it lives.
class LoggedErrors
{
public:
    // m_Logger has to stay declared before m_Previous. Members are built in declaration order, and
    // the initializer of m_Previous already hands out the address of m_Logger while it stores the
    // logger that was in place.
    LoggedErrors() : m_Previous(Faulter::SetErrorLogger(Faulter::ErrorLoggerPtr(&m_Logger))) {}
    // The earlier logger goes back before m_Logger is destroyed, so the library is not left
    // pointing at a dead collector. The list from Logged() lives in this object too and must be
    // read before the object goes.
    ~LoggedErrors() { Faulter::SetErrorLogger(m_Previous); }
    const std::vector<std::string>& Logged() const { return m_Logger.logged; }

private:
    CollectingLogger m_Logger;
    Faulter::ErrorLoggerPtr m_Previous;
};

// A security service of another class than the file store's.
class OtherSecurity : public KelmarDoc::SecurityService, public Holdwell::RefObject
{
public:
    // Only the pure interface is filled in, with empty bodies and null sessions. What matters to
    // the test is that the class derives from KelmarDoc::SecurityService and not from
    // KelmarFile::FileSecurityService.
    void DiscardCache() const override {}
    Holdwell::AutoPtr<KelmarDoc::Session> GetSession() override { return {}; }
    Holdwell::AutoPtrC<KelmarDoc::Session> GetSession() const override { return {}; }
    void InvalidateCachedSecurityInfo(const KelmarDef::DocKey&) const override {}
};

// The session's own services, journalling their discards.
class RecordingDocuments : public KelmarFile::FileDocumentService
{
public:
    // MTRefObject is a virtual base, so the most derived class has to initialize it here; the
    // initializer in FileDocumentService is not used for this object. The journal is borrowed and
    // has to outlive the service.
    RecordingDocuments(KelmarFile::FileSessionBase* session, Journal& journal)
        : Loomer::MTRefObject(false), KelmarFile::FileDocumentService(session), m_pJournal(&journal)
    {}
    void DiscardCache() const override
    {
        // Written before the base call, so the entry marks the moment the discard arrived, ahead
        // of anything the real discard may cause. The real discard still runs and the service
        // behaves as usual.
        m_pJournal->push_back("documents DiscardCache");
        KelmarFile::FileDocumentService::DiscardCache();
    }

private:
    Journal* m_pJournal;
};

// Unlike RecordingDocuments, its DiscardCache only writes the entry and does not pass the call on
// to FileSecurityService.
class RecordingSecurity : public KelmarFile::FileSecurityService
{
public:
    RecordingSecurity(KelmarFile::FileSessionBase* session, Journal& journal)
        : Loomer::MTRefObject(false), KelmarFile::FileSecurityService(session), m_pJournal(&journal)
    {}
    void DiscardCache() const override { m_pJournal->push_back("security DiscardCache"); }

private:
    Journal* m_pJournal;
};

// An index service without the logon events.
class IndexWithoutEvents : public KelmarTest::Recording::FakeIndex
{
protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        // The index interface is the one thing offered here. A query for the logon events falls
        // through to the null output and E_NOINTERFACE, which is what makes the session's cast of
        // this service fail.
        if (Holdwell::AnswerInterface<KelmarDoc::IIndexService>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// Fixture for the session tests. The service makers are shared by the whole process, so a test
// changes them first, then calls Create(), and the destructor puts the saved set back for the next
// test.
class FileSessionTest : public ::testing::Test, public KelmarTest::Recording::Recorder
{
protected:
    ~FileSessionTest() override
    {
        // The session is let go while the fixture is still whole: the recording services write to
        // its journal and the makers from Record() capture `this`. Restoring the makers afterwards
        // also drops those lambdas, which would otherwise point at a destroyed fixture.
        session = nullptr;
        KelmarFile::Private::CurrentServiceMakers() = m_Saved;
    }

    // Returns the shared set by reference, so an assignment through it lasts until the destructor
    // restores m_Saved.
    Makers& CurrentMakers() { return KelmarFile::Private::CurrentServiceMakers(); }
    void Create() { session = KelmarFile::FileSession::CreateSession(); }
    Holdwell::CoPtr<vosk::IServiceEnvironment> Services() const { return session->GetServices(); }

    // Recording stand-ins for the index, data-log and thesaurus services and for the
    // session's document and security services; the real user, local key and
    // access-control services behind forwarding ones that record their events.
    void Record()
    {
        Makers& makers = CurrentMakers();
        // Fills in the makers for the other services; the two set below belong to the session
        // itself and receive it as `owner`. A test that wants a different maker has to set it
        // after Record(), which would overwrite it.
        RecordServices(makers);
        makers.documentService = [this](KelmarFile::FileSessionBase* owner) {
            return Holdwell::AutoPtr<KelmarDoc::DocumentService>(new RecordingDocuments(owner, journal));
        };
        makers.securityService = [this](KelmarFile::FileSessionBase* owner) {
            return Holdwell::AutoPtr<KelmarDoc::SecurityService>(new RecordingSecurity(owner, journal));
        };
    }

    KelmarTest::TemporaryFolder folder{"kelmarfile-session"};
    // Built from `folder`, so it must stay declared after it. The path is only named here; the
    // first logon creates the storage under it.
    std::string root = folder.Path("store").string();
    SessionPtr session;

private:
    // Copied while the fixture is constructed, before a test body can change anything.
    Makers m_Saved = KelmarFile::Private::CurrentServiceMakers();
};

TEST_F(FileSessionTest, ANewSessionHasItsServicesAndNeitherADatabaseNorAQueryService)
{
    Create();
    EXPECT_EQ(session->GetSessionType(), 0);
    EXPECT_FALSE(session->GetHistoryService().IsNull());
    // Asked twice, so that a first refusal is shown to leave nothing behind that would make the
    // second call answer differently.
    for (int time = 0; time < 2; ++time) {
        EXPECT_EQ(RaisedText([&] { session->GetDatabaseService(); }),
                  "FileSessionBase::GetDatabaseService is not implemented");
        EXPECT_EQ(RaisedText([&] { session->GetQueryService(); }),
                  "FileSessionBase::GetQueryService is not implemented");
    }
    // Going through a const reference picks the const overloads of the typed accessors, which are
    // checked beside the non-const ones. Both sides are cast to the common base class, so the
    // comparison is between addresses of the same type.
    const KelmarFile::FileSessionBase& base = *session;
    EXPECT_EQ(static_cast<KelmarDoc::ConnectionService*>(session->GetConnectionService_().Get()),
              session->GetConnectionService().Get());
    EXPECT_EQ(static_cast<KelmarDoc::ConnectionService*>(base.GetConnectionService_().Get()),
              session->GetConnectionService().Get());
    EXPECT_EQ(static_cast<KelmarDoc::DocumentService*>(session->GetDocumentService_().Get()),
              session->GetDocumentService().Get());
    EXPECT_EQ(static_cast<KelmarDoc::DocumentService*>(base.GetDocumentService_().Get()),
              session->GetDocumentService().Get());
    EXPECT_EQ(static_cast<KelmarDoc::SecurityService*>(session->GetSecurityService_().Get()),
              session->GetSecurityService().Get());
    EXPECT_EQ(static_cast<KelmarDoc::SecurityService*>(base.GetSecurityService_().Get()),
              session->GetSecurityService().Get());
    EXPECT_EQ(static_cast<KelmarDoc::HistoryService*>(base.GetHistoryService_().Get()),
              session->GetHistoryService().Get());
    EXPECT_EQ(static_cast<KelmarFile::FileSessionBase*>(session.Get()), session->Self().Get());
    EXPECT_EQ(Identity(session->GetServices().Get()), Identity(session->GetServices().Get()));

    // The thread that loaded the library is in an apartment-threaded scope.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE);
    // S_FALSE means the thread was already initialized in this same model; a first initialization
    // would give S_OK and another model an error. It still counts as a success, so it needs its
    // own CoUninitialize.
    CoUninitialize();
}

TEST_F(FileSessionTest, AServiceOfAnotherClassIsAFailedCast)
{
    CurrentMakers().securityService = [](KelmarFile::FileSessionBase*) {
        return Holdwell::AutoPtr<KelmarDoc::SecurityService>(new OtherSecurity);
    };
    // Creating the session with the foreign service raises nothing. The cast is made, and fails,
    // when the typed accessor is called.
    Create();
    const KelmarFile::FileSessionBase& base = *session;
    for (const std::string& raised : {RaisedText([&] { session->GetSecurityService_(); }),
                                      RaisedText([&] { base.GetSecurityService_(); })})
        EXPECT_EQ(raised.rfind("Could not cast from ", 0), 0u) << raised;
    // The message is checked by its beginning and its " to " only, which leaves the class names in
    // it open.
    EXPECT_NE(RaisedText([&] { base.GetSecurityService_(); }).find(" to "), std::string::npos);
}

TEST_F(FileSessionTest, TheEnvironmentAnswersItsSeventeenServicesAndNothingElse)
{
    std::map<std::string, IUnknown*> made;
    Makers& makers = CurrentMakers();
    // A copy, while `makers` refers to the shared set that is about to be changed.
    const Makers defaults = makers;
    // Each maker as its default, remembering what it made.
    const auto remembering = [&made](const char* name, auto make) {
        // `name` and `make` are captured by value because the parameters of the outer lambda are
        // gone by the time the session calls the maker. `made` is captured by reference and must
        // outlive those calls.
        return [=, &made](auto... arguments) {
            auto service = make(arguments...);
            // Stores the identity without a reference; the session keeps the service alive while
            // the pointers are compared.
            made[name] = Identity(service.Get());
            return service;
        };
    };
    makers.users = remembering("users", defaults.users);
    makers.localKeys = remembering("localKeys", defaults.localKeys);
    makers.index = remembering("index", defaults.index);
    makers.thesaurus = remembering("thesaurus", defaults.thesaurus);
    makers.security = remembering("security", defaults.security);
    makers.dataLog = remembering("dataLog", defaults.dataLog);
    Create();
    const Holdwell::CoPtr<vosk::IServiceEnvironment> services = Services();
    vosk::IServiceEnvironment& env = *services;
    IUnknown* const self = Identity(services.Get());
    const Holdwell::CoPtr<KelmarDef::IDefinitionSet> set = LoadDefinitions();

    EXPECT_EQ(Answer(env, uuidT<KelmarDef::IDefinitionSet>::uuid()),
              (std::pair<HRESULT, IUnknown*>{E_NOINTERFACE, nullptr}))
        << "no definition set before one is set";
    session->SetDefinitionSet(set);
    EXPECT_EQ(session->KelmarDoc::Session::GetDefinitionSet().Get(), set.Get());

    // Services the document layer makes: held, so every answer is the same object.
    const auto held = [&env](REFIID iid) { return Answer(env, iid).second; };
    const struct
    {
        const char* what;
        GUID iid;
        // Worked out when the table is initialized, so the table has to come after Create() and
        // SetDefinitionSet(). If a maker never ran, made[...] yields null and the row fails,
        // because the loop requires an identity that is not null.
        IUnknown* expected;
    } cases[] = {
        {"environment", uuidT<vosk::IServiceEnvironment>::uuid(), self},
        {"client agent", uuidT<KelmarUser::IClientAgent>::uuid(), self},
        {"session face", uuidT<KelmarDoc::ISession>::uuid(), self},
        {"event source", uuidT<vosk::IEventSource>::uuid(), self},
        {"definition set", uuidT<KelmarDef::IDefinitionSet>::uuid(), Identity(set.Get())},
        {"data log", uuidT<KelmarDoc::IDataLogService>::uuid(), made["dataLog"]},
        {"dynamic services", uuidT<vosk::IDynamicServices>::uuid(),
         held(uuidT<vosk::IDynamicServices>::uuid())},
        {"key service", uuidT<KelmarDoc::IKeyService>::uuid(), held(uuidT<KelmarDoc::IKeyService>::uuid())},
        {"users", uuidT<KelmarUser::IUserService>::uuid(), made["users"]},
        {"transactions", uuidT<KelmarDoc::ITransactionService>::uuid(),
         held(uuidT<KelmarDoc::ITransactionService>::uuid())},
        {"local keys", uuidT<KelmarDoc::ILocalKeyService>::uuid(), made["localKeys"]},
        {"key generator", uuidT<KelmarDoc::IKeyGenerator>::uuid(), made["localKeys"]},
        {"index", uuidT<KelmarDoc::IIndexService>::uuid(), made["index"]},
        {"thesaurus", uuidT<KelmarThes::IThesService>::uuid(), made["thesaurus"]},
        {"lookup", uuidT<KelmarDoc::IDocumentLookupService>::uuid(),
         held(uuidT<KelmarDoc::IDocumentLookupService>::uuid())},
        {"access control", uuidT<KelmarSecurity::ISecurityService>::uuid(), made["security"]},
        {"templates", uuidT<KelmarDoc::ITemplateService>::uuid(),
         held(uuidT<KelmarDoc::ITemplateService>::uuid())},
    };
    // Seventeen rows give thirteen objects: four rows share the environment (three fewer) and the
    // local key and key generator rows share one service (one fewer), so 17 - 3 - 1 = 13.
    std::set<IUnknown*> distinct;
    for (const auto& c : cases) {
        const auto [result, identity] = Answer(env, c.iid);
        EXPECT_EQ(result, S_OK) << c.what;
        ASSERT_NE(identity, nullptr) << c.what;
        EXPECT_EQ(identity, c.expected) << c.what;
        distinct.insert(identity);
    }
    // The environment (with its event source), the set and eleven services of their own.
    EXPECT_EQ(distinct.size(), 13u);
    // The environment of a file session has no connection provider. The stored permissions test
    // further down relies on this same refusal.
    EXPECT_EQ(Answer(env, uuidT<Tablora::IConnectionProvider>::uuid()),
              (std::pair<HRESULT, IUnknown*>{E_NOINTERFACE, nullptr}));

    // The event source answers through the environment's own interface query.
    void* events = nullptr;
    ASSERT_EQ(services->QueryInterface(uuidT<vosk::IEventSource>::uuid(), &events), S_OK);
    void* given = nullptr;
    env.GetService(uuidT<vosk::IEventSource>::uuid(), &given);
    // Compares the raw interface pointers, not the identities, which is stricter: both ways must
    // lead to the very same event source interface. Each call gave a reference, hence the two
    // releases.
    EXPECT_EQ(events, given);
    static_cast<IUnknown*>(events)->Release();
    static_cast<IUnknown*>(given)->Release();
    // The security-service events object listens; nothing else does.
    int listeners = 0;
    for (vosk::ListenerIterator it = vosk::GetEventListeners(services.Get()); !it.AtEnd(); it.Next())
        ++listeners;
    EXPECT_EQ(listeners, 1);
}

TEST_F(FileSessionTest, TheClientIsAnAdministratorWithoutIdsWhetherLoggedOnOrNot)
{
    Create();
    const auto check = [&](const char* when) {
        // Fetched again at each stage, so the answer is the one the environment gives at that
        // moment and not one kept from before the logon.
        const Holdwell::CoPtr<KelmarUser::IClientAgent> agent =
            Services()->GetService<KelmarUser::IClientAgent>();
        EXPECT_TRUE(agent->IsClientAdmin()) << when;
        EXPECT_EQ(KelmarTest::U8(agent->GetClientSessionID()), "") << when;
        EXPECT_EQ(KelmarTest::U8(agent->GetClientUserID().Get()), "") << when;
        EXPECT_EQ(KelmarTest::U8(session->GetClientSessionID()), "") << when;
    };
    check("before logon");
    session->Logon(StorageDefinition(root));
    check("logged on");
    session->Logoff();
    check("after logoff");
}

TEST_F(FileSessionTest, TheLogonEventsAndTheDiscardReachTheServicesInTheirOrder)
{
    Record();
    Create();
    // Empties the journal of whatever the creation recorded, so that the first case compares only
    // its own entries.
    Take();
    // Goes through IUnknown so that the logon events are obtained by an interface query on the
    // environment object.
    const Holdwell::CoPtr<KelmarDef::ILogonEvents> events{Holdwell::CoPtr<IUnknown>(Services())};
    const Holdwell::CoPtr<KelmarDoc::ISession> face = Services()->GetService<KelmarDoc::ISession>();
    // The four services that get every logon event, in order. The trailing space joins the name to
    // the event: "index " and "AfterLogon" make "index AfterLogon". The thesaurus and the access
    // control are not among them and appear only in the rows written out in full.
    const Journal relayed = {"index ", "localkeys ", "users ", "datalog "};
    const auto each = [&](const char* event) {
        Journal expected;
        for (const std::string& service : relayed)
            expected.push_back(service + event);
        return expected;
    };
    // BeforeLogoff is more than a relay: cache discards are mixed in with the events, the
    // thesaurus being emptied before the index hears of the logoff. The last row comes in through
    // the session interface and sends no logon event, only discards and the release of the key
    // generators.
    const struct
    {
        const char* what;
        std::function<void()> call;
        Journal expected;
    } cases[] = {
        {"AfterLogon", [&] { events->AfterLogon(); }, each("AfterLogon")},
        {"AfterLogoff", [&] { events->AfterLogoff(); }, each("AfterLogoff")},
        {"BeforeLogon", [&] { events->BeforeLogon(); }, each("BeforeLogon")},
        {"BeforeLogoff",
         [&] { events->BeforeLogoff(); },
         {"thesaurus DiscardCache", "index BeforeLogoff", "documents DiscardCache", "security DiscardCache",
          "access control BeforeLogoff", "localkeys BeforeLogoff", "users BeforeLogoff",
          "datalog BeforeLogoff"}},
        {"DiscardSessionData",
         [&] { face->DiscardCache(); },
         {"thesaurus DiscardCache", "documents DiscardCache", "security DiscardCache",
          "localkeys ReleaseKeyGenerators", "users DiscardCache"}},
    };
    for (const auto& c : cases) {
        c.call();
        // Take() hands over the entries and clears the journal, so each case starts from an empty
        // one. The comparison is exact: an extra, missing or swapped entry fails.
        EXPECT_EQ(Take(), c.expected) << c.what;
    }
}

TEST_F(FileSessionTest, AServiceWithoutLogonEventsAbortsTheEvent)
{
    Record();
    // Set after Record(), which installs an index maker of its own.
    CurrentMakers().index = [this](vosk::IServiceEnvironment*) {
        return Make<IndexWithoutEvents, KelmarDoc::IIndexService>("index");
    };
    Create();
    Take();
    const Holdwell::CoPtr<KelmarDef::ILogonEvents> events{Holdwell::CoPtr<IUnknown>(Services())};
    for (const std::function<void()>& event : std::initializer_list<std::function<void()>>{
             [&] { events->AfterLogon(); }, [&] { events->BeforeLogoff(); }}) {
        const std::string raised = RaisedText(event);
        EXPECT_EQ(raised.rfind("Could not cast from ", 0), 0u) << raised;
    }
    // The journal holds both events together. AfterLogon reaches the index first and so leaves no
    // entry; BeforeLogoff discards the thesaurus before it gets to the index, and that one entry
    // is all that remains.
    EXPECT_EQ(Take(), (Journal{"thesaurus DiscardCache"})) << "nothing after the index";
}

TEST_F(FileSessionTest, AWholeRoadOnATemporaryStorage)
{
    Create();
    session->SetDefinitionSet(LoadDefinitions());
    session->Logon(StorageDefinition(root));
    EXPECT_TRUE(session->IsLoggedOn());
    EXPECT_TRUE(std::filesystem::exists(root + "/.kelmar")) << "the logon made the storage";

    Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
    ASSERT_TRUE(session->GetDefinitionSet()->FindDocumentDef(u"DOC", def));
    // The key is the document type padded with blanks to eight characters, followed by eight
    // digits. The blanks are kept in the file and folder names checked below.
    const KelmarDef::DocKey key(u"DOC     00000001");
    const KelmarDoc::PersistentDocumentPtr document = session->CreateDocument(def, key);
    document->GetRootBlock()->CreateChildField(u"TITLE", String(u"first"));
    KelmarFile::FileDocumentService& documents = *session->GetDocumentService_();
    documents.SaveDocument(document, Markwell::XMLUTF8);
    document->GetRootBlock()->GetChildField(String(u"TITLE"))->SetValue(String(u"second"));
    // The second save writes over an existing document. The two saves together leave one file
    // under docs and a single entry in its history folder.
    documents.SaveDocument(document, Markwell::XMLUTF8);
    EXPECT_TRUE(std::filesystem::exists(root + "/docs/DOCS/DOC     00000001.xml"));
    EXPECT_EQ(Listing(root + "/history/DOCS_HIST/DOC     00000001").size(), 1u) << "one snapshot";

    // Held across the logoff, so the test can see that the logoff itself closes the connection,
    // although a reference to it is still alive.
    const Holdwell::AutoPtr<KelmarFile::FileConnection> connection =
        session->GetConnectionService_()->GetConnection();
    session->Logoff();
    EXPECT_FALSE(session->IsLoggedOn());
    EXPECT_FALSE(connection->IsOpened());
}

TEST_F(FileSessionTest, DestroyingASessionLogsItOffAndRaisesNothing)
{
    // An optional lets the test choose when collecting ends and the earlier logger returns,
    // without a nested scope for each part.
    std::optional<LoggedErrors> errors(std::in_place);
    Create();
    session = nullptr; // never logged on

    Record();
    Create();
    session->Logon(StorageDefinition(root));
    const Holdwell::AutoPtr<KelmarFile::FileConnection> connection =
        session->GetConnectionService_()->GetConnection();
    // Drops the entries from creation and logon; what follows in the journal comes from the
    // destruction alone.
    Take();
    session = nullptr;
    EXPECT_TRUE(errors->Logged().empty());
    errors.reset();
    EXPECT_FALSE(connection->IsOpened());
    const Journal after = Take();
    // Gives the position of an entry, or the size of the journal when it is absent. The three
    // comparisons form a chain that ends below the size, so they prove that all three entries are
    // present as well as their order.
    const auto at = [&after](const char* entry) {
        return std::find(after.begin(), after.end(), entry) - after.begin();
    };
    // The session data goes first, then the logoff.
    EXPECT_LT(at("localkeys ReleaseKeyGenerators"), at("datalog BeforeLogoff"));
    EXPECT_LT(at("datalog BeforeLogoff"), at("datalog AfterLogoff"));
    EXPECT_LT(at("datalog AfterLogoff"), static_cast<long>(after.size()));

    // A logoff that fails is logged, and the session goes all the same.
    raiseAt["datalog"] = "BeforeLogoff";
    Record();
    Create();
    session->Logon(StorageDefinition(root));
    Take();
    // Collecting starts after the logon, so only errors from the destruction are caught.
    errors.emplace();
    EXPECT_EQ(KelmarTest::RaisedTextOr([&] { session = nullptr; }, "none"), "none");
    // Needed because the loop below would pass without checking anything if nothing had been
    // logged.
    ASSERT_FALSE(errors->Logged().empty());
    for (const std::string& entry : errors->Logged())
        EXPECT_EQ(entry, "datalog refuses BeforeLogoff");
    errors.reset();
    // The data log service is released last, after its own refusal, which shows that the failed
    // logoff did not keep the session from letting its services go.
    EXPECT_EQ(Take().back(), "datalog released");
}

// The access control of a file store stands over the SQL security store, which needs
// a database: the stored lists and the everyone checks report that, and do not answer
// as if nothing were stored.
TEST_F(FileSessionTest, TheStoredPermissionsOfAStoreWithoutADatabaseAreAReportedFailure)
{
    Create();
    session->SetDefinitionSet(LoadDefinitions());
    session->Logon(StorageDefinition(root));
    const Holdwell::CoPtr<vosk::IServiceEnvironment> services = Services();
    const Holdwell::CoPtr<KelmarSecurity::ISecurityService> security =
        services->GetService<KelmarSecurity::ISecurityService>();
    const KelmarDef::DocKey key(u"DOC     00000001");
    // The text names the pointer type that was asked for. It comes from the request for a
    // connection provider, which the environment of a file session does not answer.
    const std::string unsupported =
        "Service 'Holdwell::CoPtr<Tablora::IConnectionProvider>' is not supported.";
    // Two calls read stored lists through the service and two go through the free functions for
    // everyone. All four have to end in the same error and not in an empty list or a plain yes or
    // no.
    for (const std::function<void()>& call : std::initializer_list<std::function<void()>>{
             [&] { security->GetDocumentDACL(key); }, [&] { security->GetTableDACL(u"DOCS"); },
             [&] { KelmarSecurity::CanEveryoneReadDocument(services.Get(), key); },
             [&] { KelmarSecurity::CanEveryoneSaveDocument(services.Get(), key); }})
        EXPECT_EQ(RaisedText(call), unsupported);
    // The access checks pass for the session's administrator client.
    for (const bool isNew : {true, false})
        EXPECT_TRUE(session->CanSaveDocument(key, isNew, session->GetClientUserID())) << isNew;
}

TEST_F(FileSessionTest, TheSessionsSecurityServiceKeepsNothing)
{
    Create();
    KelmarFile::FileSecurityService& security = *session->GetSecurityService_();
    // The id comes back as it was given, though no user was ever stored. An empty id is refused by
    // an assertion, whose condition text is compared next.
    EXPECT_EQ(KelmarTest::U8(security.ResolveUserID(KelmarUser::UserID(u"Admin")).Get()), "Admin");
    EXPECT_EQ(AssertedCondition(RaisedText([&] { security.ResolveUserID(KelmarUser::UserID()); })),
              "!::IsEmpty(userID)");
    const KelmarDef::DocKey unknown(u"NONE    00000009");
    const KelmarUser::UserID nobody(u"nobody");
    // The three overloads, by document, by document and user, and by user, raise the same text, so
    // the message does not tell which one was called.
    for (const std::function<void()>& removal : std::initializer_list<std::function<void()>>{
             [&] { security.RemoveEffectiveUserDocumentPermission(unknown); },
             [&] { security.RemoveEffectiveUserDocumentPermission(unknown, nobody); },
             [&] { security.RemoveEffectiveUserDocumentPermission(nobody); }})
        EXPECT_EQ(RaisedText(removal),
                  "FileSecurityServiceBase::RemoveEffectiveUserDocumentPermission is not implemented");
    // There is no expectation inside the loop: an exception would fail the test. The second round
    // shows that discarding again, or for a key that was never seen, is harmless.
    for (int time = 0; time < 2; ++time) {
        security.DiscardCache();
        security.InvalidateCachedSecurityInfo(unknown);
    }
    // The plain and the typed accessor both lead back to the session that made the service.
    EXPECT_EQ(security.GetSession().Get(), static_cast<KelmarDoc::Session*>(session.Get()));
    EXPECT_EQ(security.GetSession_().Get(), static_cast<KelmarFile::FileSessionBase*>(session.Get()));
    EXPECT_EQ(AssertedCondition(RaisedText([] { KelmarFile::FileSecurityService(nullptr); })),
              "pSession != NULL");
}

TEST_F(FileSessionTest, TheGuardsUnderTheFileBackEndsName)
{
    Create();
    const Holdwell::CoPtr<KelmarUser::IUserService> users =
        Services()->GetService<KelmarUser::IUserService>();
    const KelmarDoc::AuthIDSpec credential =
        KelmarDoc::AuthIDSpec::Username(u"kim", KelmarUser::EncryptUserNamePassword(u"kim", u"right"));
    // The method name is matched without regard to case: "userlogon" here and "UserLogon" below
    // are both accepted, while an unknown name such as "X" raises an error.
    const KelmarDoc::AuthGuardPtr userLogon = KelmarFile::CreateAuthGuardByName(u"userlogon", users);
    EXPECT_NE(dynamic_cast<KelmarDoc::AGUserLogon*>(userLogon.Get()), nullptr);
    EXPECT_FALSE(userLogon->CheckCredential(credential)) << "a file store knows no user";
    EXPECT_FALSE(
        KelmarFile::CheckLogonCredential(Services().Get(), u"UserLogon", u"kim", credential.GetPassword()));
    // Works with an empty user service, and refuses the same credential.
    EXPECT_FALSE(KelmarFile::CreateAuthGuardByName(u"ForbiddenLogon", {})->CheckCredential(credential));
    EXPECT_EQ(RaisedText([&] { KelmarFile::CreateAuthGuardByName(u"X", users); }),
              "Unknown authentication method: 'X'");
}

TEST(FileLibrary, AThreadInAnotherModelKeepsItAndTheRefusalIsLogged)
{
    std::optional<LoggedErrors> errors(std::in_place);
    // Starts as the opposite of the expected value, as `opened` does below, so a thread that never
    // assigned it would fail the test.
    bool open = true;
    // The COM model belongs to a thread, so each case runs on a new one and leaves the test's own
    // thread alone. The join comes before the flag is read, which makes the plain bool enough.
    std::thread([&open] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        // The scope is a temporary that ends with this statement, before the thread gives up its
        // own initialization.
        open = KelmarFile::Private::LibraryComScope().IsOpen();
        CoUninitialize();
    }).join();
    EXPECT_FALSE(open);
    EXPECT_FALSE(errors->Logged().empty());
    errors.reset();
    bool opened = false;
    // A fresh thread has no model yet, so here the scope can open.
    std::thread([&opened] { opened = KelmarFile::Private::LibraryComScope().IsOpen(); }).join();
    EXPECT_TRUE(opened);
}

} // namespace
} // namespace KelmarFileTest
