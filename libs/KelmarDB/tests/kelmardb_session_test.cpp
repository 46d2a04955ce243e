// The two-tier SQL session on an SQLite store made by the local-database functions:
// the whole road from the first administrator to a saved document, the service query
// of its environment, the request handlers it binds, the order of the logon events
// and cache discards among its services, and its destruction while logged on.
#include "kelmardb_twotiertesting.h"
#include "twotier/kelmardb_serviceenvironment.h"

#include <kelmardb_dbdocumentservice.h>
#include <kelmardb_securityservice.h>

#include <kelmardoc_documentlookupservice.h>
#include <kelmardoc_documentreferenceservice.h>
#include <kelmardoc_templateservice.h>
#include <kelmardoc_transactionservice.h>

#include <Faulter_Factory.h>
#include <KelmarDef_LogonEvents.h>
#include <KelmarThes_Interfaces.h>
#include <Tablora_DynamicRequests.h>
#include <vosk_DynamicServices.h>
#include <vosk_EventSource.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/RecordingServices.h>
#include <kelmar/testing/ResourceLanguage.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace KelmarDBTest {
namespace {

using Journal = std::vector<std::string>;
using Makers = KelmarDB::Private::ServiceMakers;
// The stand-ins for the environment's services; the session's own services below.
using namespace KelmarTest::Recording;

// ---- recording stand-ins ----------------------------------------------------------------

class RecordingDocuments : public KelmarDB::DBDocumentService
{
public:
    // MTRefObject is a virtual base, so this most derived class has to construct it; whatever a
    // base class passes to it is ignored. The journal is kept by address and must outlive the
    // object.
    RecordingDocuments(KelmarDB::DBSessionBase* session, Journal& journal)
        : Loomer::MTRefObject(false), KelmarDB::DBDocumentService(session), m_pJournal(&journal)
    {}
    // The body runs before the base destructors, so the entry marks the start of the release. The
    // journal must still exist then, also when the session is destroyed late.
    ~RecordingDocuments() override { m_pJournal->push_back("documents released"); }
    void DiscardCache() const override
    {
        // Recorded first, then forwarded, so the real document cache is emptied as well.
        m_pJournal->push_back("documents DiscardCache");
        KelmarDB::DBDocumentService::DiscardCache();
    }

private:
    // A plain pointer, not owned; it also lets the const DiscardCache write to the journal.
    Journal* m_pJournal;
};

class RecordingSecurity : public KelmarDB::DBSecurityService
{
public:
    RecordingSecurity(KelmarDB::DBSessionBase* session, Journal& journal)
        : Loomer::MTRefObject(false), KelmarDB::DBSecurityService(session), m_pJournal(&journal)
    {}
    ~RecordingSecurity() override { m_pJournal->push_back("security released"); }
    void DiscardCache() const override { m_pJournal->push_back("security DiscardCache"); }

private:
    Journal* m_pJournal;
};

// Records the URIs bound on it and answers no request.
class RecordingRequests : public Holdwell::UnknownImplBase,
                          public Askwell::IDynamicRequestService,
                          public Askwell::IDynamicRequestHandlerBinder
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    Holdwell::CoPtr<Askwell::IDynamicRequest> CreateRequest() override
    {
        Faulter::ThrowException("no requests here");
    }
    // The handler is tested for null and let go on return, so the recorder holds no reference to
    // it. A null one adds a suffix, as in "Kelmar/KeyService (no handler)", which makes the
    // comparison with the plain URI fail.
    void BindHandler(const String& uri, Holdwell::CoPtr<Askwell::IDynamicRequestHandler> handler) override
    {
        bound.push_back(KelmarTest::U8(uri) + (handler ? "" : " (no handler)"));
    }
    // Does nothing, so the list of bound URIs stays complete even if a handler is unbound later.
    void UnbindHandler(const String&) override {}

    std::vector<std::string> bound;
    // Set by the test's maker after construction, from the flag the session passes to it.
    bool sqlRequestEnabled = false;

protected:
    // Offers the two interfaces in turn, the second when the first does not match. For an unknown
    // id the out pointer is cleared before the failure is returned, as COM requires.
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<Askwell::IDynamicRequestService>(iid, this, object) ||
            Holdwell::AnswerInterface<Askwell::IDynamicRequestHandlerBinder>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// ---- the fixture ------------------------------------------------------------------------------

class TwoTierSession : public ::testing::Test, public KelmarTest::Recording::Recorder
{
protected:
    // The order matters: the empty store file must exist before MakeStore fills it, and both come
    // before the fixture's own connection opens it. That connection is separate from the
    // session's, so tests can read rows after the session is gone.
    TwoTierSession()
    {
        KelmarTest::SetResourceLanguage(u"ENU");
        KelmarDB_MSAccessHelpers::CreateEmptyDatabase(Text(path.string()), u"system.mdw", u"admin");
        MakeStore(ConnString(), "sqlite.xsl");
        database = Tablora::DBConnection::Create(false);
        database->Open(ConnString());
    }
    // The session goes first, while the database is still open and the test's makers are in place.
    // The makers are then put back, because the test's own ones capture the fixture or locals of a
    // finished test body and must not reach the next test.
    ~TwoTierSession() override
    {
        session = nullptr;
        KelmarDB::Private::CurrentServiceMakers() = m_Saved;
        database->Close();
    }

    // Hides the namespace's Text inside the fixture and its tests: this one widens a std::string,
    // the other narrows a String.
    static String Text(const std::string& text) { return String(text.c_str()); }
    String ConnString() const
    {
        return KelmarDB_MSAccessHelpers::GenerateConnectionString(u"admin", Text(path.string()));
    }
    // A reference to state shared by the whole process. A change takes effect for sessions created
    // afterwards and lasts until the fixture's destructor restores the saved makers.
    Makers& CurrentMakers() { return KelmarDB::Private::CurrentServiceMakers(); }

    // Replaces the index, data log and thesaurus services and the session's document
    // and security services by recording ones, and puts the real user, local key and
    // access-control services behind forwarding ones that record their events.
    void Record()
    {
        Makers& makers = CurrentMakers();
        RecordServices(makers);
        // Captures the fixture, whose journal receives the entries; the maker must therefore not
        // be called once the fixture is gone.
        makers.documentService = [this](KelmarDB::DBSessionBase* owner) {
            return Holdwell::AutoPtr<KelmarDoc::DocumentService>(new RecordingDocuments(owner, journal));
        };
        makers.securityService = [this](KelmarDB::DBSessionBase* owner) {
            return Holdwell::AutoPtr<KelmarDoc::SecurityService>(new RecordingSecurity(owner, journal));
        };
    }
    // Makers have to be replaced before this call, since the session builds its services while it
    // is being created. The new session is not yet logged on.
    void Create() { session = KelmarDB::DBSession::CreateSession(); }
    void Logon() { session->Logon(AdminLogonDef(ConnString())); }

    KelmarTest::TemporaryFolder folder{"kelmardb-twotier"};
    // Must stay below folder, whose Path the initialiser calls: members are initialised in the
    // order of declaration.
    std::filesystem::path path = folder.Path("store.db");
    Holdwell::CoPtr<Tablora::DBConnection> database;
    KelmarDoc::SessionPtr session;

private:
    // Copied by its initialiser, before the constructor body and any test can change the makers.
    Makers m_Saved = KelmarDB::Private::CurrentServiceMakers();
};

TEST_F(TwoTierSession, TheFirstAdministratorLogsOnSavesAndFindsADocumentAndLogsOff)
{
    // The same check as on PostgreSQL; what differs is the connection string and the connection
    // used to inspect the store.
    CheckTwoTierRoad(ConnString(), *database);
}

TEST_F(TwoTierSession, TheServiceQueryAnswersEachServiceWithOneReferenceAndNothingElse)
{
    std::map<std::string, IUnknown*> made;
    Makers& makers = CurrentMakers();
    const Makers defaults = makers;
    // The identity of what the makers made, to compare the answers with.
    const auto remember = [&made](const char* name, IUnknown* service) {
        // COM promises one IUnknown pointer per object whichever interface is asked, so these
        // pointers can be compared. The reference is given back at once: the map holds bare
        // addresses and keeps no service alive.
        void* identity = nullptr;
        service->QueryInterface(IID_IUnknown, &identity);
        made[name] = static_cast<IUnknown*>(identity);
        static_cast<IUnknown*>(identity)->Release();
    };
    // Each maker as its default, remembering what it made.
    const auto remembering = [&remember](const char* name, auto make) {
        // Copies the name, the maker and remember, so the closure outlives this call. The copy of
        // remember still refers to made, which must exist whenever a maker runs.
        return [=](auto... arguments) {
            auto service = make(arguments...);
            remember(name, service.Get());
            return service;
        };
    };
    makers.users = remembering("users", defaults.users);
    makers.localKeys = remembering("localKeys", defaults.localKeys);
    makers.index = remembering("index", defaults.index);
    makers.thesaurus = remembering("thesaurus", defaults.thesaurus);
    makers.security = remembering("security", defaults.security);
    makers.dataLog = remembering("dataLog", defaults.dataLog);
    makers.requests = remembering("requests", defaults.requests);
    Create();
    const Holdwell::CoPtr<vosk::IServiceEnvironment> services = session->GetServices();
    // No maker produces the environment, so its identity is entered by hand for the cases that
    // expect it as their answer.
    void* self = nullptr;
    services->QueryInterface(IID_IUnknown, &self);
    made["environment"] = static_cast<IUnknown*>(self);
    static_cast<IUnknown*>(self)->Release();

    // The IUnknown of an answer names its object.
    const auto identity = [](void* answer) {
        void* id = nullptr;
        EXPECT_EQ(static_cast<IUnknown*>(answer)->QueryInterface(IID_IUnknown, &id), S_OK);
        static_cast<IUnknown*>(id)->Release();
        return static_cast<IUnknown*>(id);
    };
    struct Case
    {
        const char* name;
        GUID iid;
        const char* member; // the maker's object, or "" for one made without a seam
    };
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions(TwoTierDefinitions());
    // Needed before the loop: without a definition set the IDefinitionSet case would be answered
    // with E_NOINTERFACE, as the end of this test shows.
    session->SetDefinitionSet(definitions);
    std::map<std::string, IUnknown*> answered;
    for (const Case& c : std::vector<Case>{
             {"IServiceEnvironment", uuidT<vosk::IServiceEnvironment>::uuid(), "environment"},
             {"IConnectionProvider", uuidT<Tablora::IConnectionProvider>::uuid(), "environment"},
             {"IClientAgent", uuidT<KelmarUser::IClientAgent>::uuid(), "environment"},
             {"ISession", uuidT<KelmarDoc::ISession>::uuid(), "environment"},
             {"IEventSource", uuidT<vosk::IEventSource>::uuid(), "environment"},
             {"IDefinitionSet", uuidT<KelmarDef::IDefinitionSet>::uuid(), ""},
             {"IDataLogService", uuidT<KelmarDoc::IDataLogService>::uuid(), "dataLog"},
             {"IDynamicRequestService", uuidT<Askwell::IDynamicRequestService>::uuid(), "requests"},
             {"IDynamicServices", uuidT<vosk::IDynamicServices>::uuid(), ""},
             {"IKeyService", uuidT<KelmarDoc::IKeyService>::uuid(), ""},
             {"IUserService", uuidT<KelmarUser::IUserService>::uuid(), "users"},
             {"ITransactionService", uuidT<KelmarDoc::ITransactionService>::uuid(), ""},
             {"ILocalKeyService", uuidT<KelmarDoc::ILocalKeyService>::uuid(), "localKeys"},
             {"IKeyGenerator", uuidT<KelmarDoc::IKeyGenerator>::uuid(), "localKeys"},
             {"IIndexService", uuidT<KelmarDoc::IIndexService>::uuid(), "index"},
             {"IThesService", uuidT<KelmarThes::IThesService>::uuid(), "thesaurus"},
             {"IDocumentLookupService", uuidT<KelmarDoc::IDocumentLookupService>::uuid(), ""},
             {"IDocumentReferenceService", uuidT<KelmarDoc::IDocumentReferenceService>::uuid(), ""},
             {"ISecurityService", uuidT<KelmarSecurity::ISecurityService>::uuid(), "security"},
             {"ITemplateService", uuidT<KelmarDoc::ITemplateService>::uuid(), ""},
         }) {
        SCOPED_TRACE(c.name);
        void* first = nullptr;
        void* second = nullptr;
        ASSERT_EQ(services->GetService(c.iid, &first), S_OK);
        ASSERT_NE(first, nullptr);
        // Measures the count with one extra reference. If 3 are held, before is 4 and the release
        // returns to 3; the second answer makes 4 and the next AddRef returns 5, which is before +
        // 1. An answer without a reference would give 4, one with two would give 6.
        const std::uint32_t before = static_cast<IUnknown*>(first)->AddRef();
        static_cast<IUnknown*>(first)->Release();
        ASSERT_EQ(services->GetService(c.iid, &second), S_OK);
        EXPECT_EQ(second, first);
        EXPECT_EQ(static_cast<IUnknown*>(second)->AddRef(), before + 1) << "one reference per answer";
        // One release undoes the AddRef of the check, the next gives back the second answer's own
        // reference.
        static_cast<IUnknown*>(second)->Release();
        static_cast<IUnknown*>(second)->Release();
        // Taken before first is released, while the object is certain to be alive.
        IUnknown* const object = identity(first);
        static_cast<IUnknown*>(first)->Release();
        if (*c.member) {
            // A name that no maker recorded yields a null entry here, so the comparison fails
            // rather than passing unnoticed.
            EXPECT_EQ(object, made[c.member]);
        } else {
            answered[c.name] = object;
        }
    }
    // The services made without a seam are six different objects, none of them the
    // environment or a member made with one.
    for (const auto& [name, object] : answered) {
        EXPECT_NE(object, made["environment"]) << name;
        for (const auto& [other, otherObject] : answered) {
            // Skips the comparison of an object with itself; the remaining pairs are compared in
            // both directions.
            if (other != name) {
                EXPECT_NE(object, otherObject) << name << " and " << other;
            }
        }
    }
    void* definitionSet = nullptr;
    ASSERT_EQ(services->GetService(uuidT<KelmarDef::IDefinitionSet>::uuid(), &definitionSet), S_OK);
    // The answer must be the very set that was given, not a copy. The const_cast is there because
    // QueryInterface is not const.
    EXPECT_EQ(identity(definitionSet), identity(const_cast<KelmarDef::IDefinitionSet*>(definitions.Get())));
    static_cast<IUnknown*>(definitionSet)->Release();

    // Anything else: E_NOINTERFACE and an empty pointer, and no raise.
    int dummy = 0;
    for (const GUID& iid : {uuidT<KelmarDoc::IBackendAgent>::uuid(), uuidT<KelmarDef::ILogonEvents>::uuid(),
                            uuidT<Tablora::IDynamicRequestConnectionProvider>::uuid()}) {
        // Starts as a non-null address, so the null found afterwards proves that GetService wrote
        // to it.
        void* answer = &dummy;
        EXPECT_EQ(services->GetService(iid, &answer), E_NOINTERFACE);
        EXPECT_EQ(answer, nullptr);
    }
    // Before a definition set was given the query finds none.
    session = nullptr;
    Create();
    void* none = &dummy;
    EXPECT_EQ(session->GetServices()->GetService(uuidT<KelmarDef::IDefinitionSet>::uuid(), &none),
              E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_TRUE(session->GetDefinitionSet().IsNull());
}

TEST_F(TwoTierSession, TheSixHandlersAreBoundInOrderOnARequestServiceThatAnswersSQL)
{
    Holdwell::CoPtr<RecordingRequests> requests;
    // Keeps a reference in the test's own variable, so the recorder can be inspected after the
    // session has taken the service.
    CurrentMakers().requests = [&](vosk::IServiceEnvironment*, bool sqlRequestEnabled) {
        requests = Holdwell::CoPtr<RecordingRequests>(new Holdwell::UnknownImplT<RecordingRequests>);
        requests->sqlRequestEnabled = sqlRequestEnabled;
        return Holdwell::CoPtr<Askwell::IDynamicRequestService>(requests);
    };
    Create();
    // An ASSERT, since the next lines dereference the pointer; it is null if the maker was never
    // called.
    ASSERT_TRUE(requests);
    EXPECT_TRUE(requests->sqlRequestEnabled);
    EXPECT_EQ(requests->bound,
              (std::vector<std::string>{"Kelmar/ThesService", "Kelmar/TransactionService",
                                        "Kelmar/DocumentLookupService", "Kelmar/DocumentTemplateService",
                                        "Kelmar/DocumentReferenceService", "Kelmar/KeyService"}));
    // Released here, while the local that the maker refers to still exists; the fixture's
    // destructor runs after this body has ended.
    session = nullptr;
    requests = nullptr;
}

TEST_F(TwoTierSession, TheLogonEventsAndTheCacheDiscardsReachTheServicesInTheirOrder)
{
    Record();
    Create();
    Logon();
    // All four services hear BeforeLogon before the first hears AfterLogon, and both rounds run in
    // the same order. Take also has to empty the journal, as the later comparisons list new
    // entries alone.
    EXPECT_EQ(Take(), (Journal{"index BeforeLogon", "localkeys BeforeLogon", "users BeforeLogon",
                               "datalog BeforeLogon", "index AfterLogon", "localkeys AfterLogon",
                               "users AfterLogon", "datalog AfterLogon"}));
    const Journal discards{"thesaurus DiscardCache", "documents DiscardCache", "security DiscardCache",
                           "localkeys ReleaseKeyGenerators", "users DiscardCache"};
    session->GetService<KelmarDoc::ISession>()->DiscardCache();
    EXPECT_EQ(Take(), discards);
    // The caches go before the services that still write on the way out hear of it.
    const Journal logoff{"thesaurus DiscardCache", "index BeforeLogoff",          "documents DiscardCache",
                         "security DiscardCache",  "access control BeforeLogoff", "localkeys BeforeLogoff",
                         "users BeforeLogoff",     "datalog BeforeLogoff",        "index AfterLogoff",
                         "localkeys AfterLogoff",  "users AfterLogoff",           "datalog AfterLogoff"};
    // Unlike a plain discard, the logoff sends no separate discard to the users or local keys;
    // they are told through BeforeLogoff.
    session->Logoff();
    EXPECT_EQ(Take(), logoff);

    // Destroyed while logged on: the caches, the logoff (its row gone), then the
    // session's services and the environment's, each in the reverse order of making.
    Logon();
    // Drops the entries of the second logon, whose order was checked above.
    Take();
    session = nullptr;
    // Adds up to 25 entries: 5 discards, 12 of the logoff and 8 releases. The discards of
    // thesaurus, documents and security thus appear twice.
    Journal expected = discards;
    expected.insert(expected.end(), logoff.begin(), logoff.end());
    for (const char* service :
         {"security", "documents", "access control", "thesaurus", "index", "localkeys", "users", "datalog"})
        expected.push_back(std::string(service) + " released");
    EXPECT_EQ(Take(), expected);
    EXPECT_TRUE(Column(*database, u"SELECT ID FROM USERSESSIONS").empty());
}

// A factory that fails reaches the caller; what was built goes with it, nothing else
// happens on the way (no cache discard, no logoff, nothing logged).
TEST_F(TwoTierSession, AFailingFactoryReachesTheCallerOfCreateSession)
{
    Record();
    // Set after Record, which would otherwise overwrite it. The return type is spelled out because
    // a body that only throws would be deduced as void.
    CurrentMakers().securityService =
        [](KelmarDB::DBSessionBase*) -> Holdwell::AutoPtr<KelmarDoc::SecurityService> {
        Faulter::ThrowException("no security service");
    };
    CollectingLogger logger;
    const Faulter::ErrorLoggerPtr previous = Faulter::SetErrorLogger(Faulter::ErrorLoggerPtr(&logger));
    // RaisedText catches the exception, so the line that restores the logger is reached before the
    // local logger goes out of scope.
    EXPECT_EQ(KelmarTest::RaisedText([&] { Create(); }), "no security service");
    Faulter::SetErrorLogger(previous);
    EXPECT_EQ(logger.logged, (std::vector<std::string>{"no security service"})) << "logged once, as raised";
    EXPECT_TRUE(session.IsNull());
    // The security service was never made and has no entry. The documents were built last before
    // it and go first.
    EXPECT_EQ(Take(),
              (Journal{"documents released", "access control released", "thesaurus released",
                       "index released", "localkeys released", "users released", "datalog released"}));
}

TEST_F(TwoTierSession, AListenerThatRaisesEndsTheFanOutAndTheLogon)
{
    raiseAt["users"] = "BeforeLogon";
    Record();
    Create();
    EXPECT_EQ(KelmarTest::RaisedText([&] { Logon(); }), "users refuses BeforeLogon");
    // The data log, next in line, hears nothing, and the two services already told get no logoff
    // event to undo it.
    EXPECT_EQ(Take(), (Journal{"index BeforeLogon", "localkeys BeforeLogon", "users BeforeLogon"}));
    EXPECT_FALSE(session->IsLoggedOn());
    EXPECT_TRUE(Column(*database, u"SELECT ID FROM USERSESSIONS").empty());
}

TEST_F(TwoTierSession, ALogoffThatFailsInTheDestructorIsLoggedAndTheSessionStillGoes)
{
    // The data log is the last to hear BeforeLogoff, so the services before it have already been
    // told when it raises.
    raiseAt["datalog"] = "BeforeLogoff";
    Record();
    Create();
    Logon();
    Take();
    CollectingLogger logger;
    const Faulter::ErrorLoggerPtr previous = Faulter::SetErrorLogger(Faulter::ErrorLoggerPtr(&logger));
    session = nullptr;
    Faulter::SetErrorLogger(previous);
    // The default factory logs an error as it is raised; the destructor reports it
    // once more, and nothing else reaches the logger.
    ASSERT_FALSE(logger.logged.empty());
    // Checks the text of the entries, not their number.
    for (const std::string& entry : logger.logged)
        EXPECT_EQ(entry, "datalog refuses BeforeLogoff");
    const Journal after = Take();
    // The event is recorded before the raise, so the failed attempt counts as 1 and a retry would
    // make it 2.
    EXPECT_EQ(std::count(after.begin(), after.end(), "datalog BeforeLogoff"), 1) << "no second logoff";
    ASSERT_FALSE(after.empty());
    // The data log is released last, so this entry shows that the release ran to its end despite
    // the error.
    EXPECT_EQ(after.back(), "datalog released");
    EXPECT_EQ(Column(*database, u"SELECT ID FROM USERSESSIONS").size(), 1u)
        << "the row of the failed logoff stays, as after a crash";
}

} // namespace
} // namespace KelmarDBTest
