// The client session without the real server: a new session and its services, the
// environment's answers by interface id, the orders of making, of the logon events
// and of the discards (to recording stand-ins), the session's handling of a failed
// response, the two questions of services that only have an environment, and the
// closures that reach the session's receivers from a connection of its service on the
// scripted server.
#include "kelmarnetcli_SessionTestSupport.h"
#include "session/kelmarnetcli_typedservice.h"

#include <kelmarnetcli_clienterrorinfo.h>
#include <kelmarnetcli_request_keepalive.h>

#include <kelmardoc_datalogs.h>
#include <kelmardoc_documentlookupservice.h>
#include <kelmardoc_documentreferenceservice.h>
#include <kelmardoc_keyservice.h>
#include <kelmardoc_templateservice.h>
#include <kelmardoc_transactionservice.h>

#include <Askwell_RequestInterfaces.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_LogonEvents.h>
#include <vosk_DynamicServices.h>
#include <vosk_EventSource.h>
#include <wirely_httpclient.h>
#include <wirely_netsocket.h>

#include <map>
#include <optional>

namespace {

using namespace KelmarNetCliTest;
using namespace KelmarNetCli;
using KelmarTest::AssertionHead;
using KelmarTest::Raised;
using KelmarTest::RaisedText;
using KelmarTest::RaisedTextOr;

// The environment's answer for `iid`: its result and the identity of what it gave
// (the reference given is let go).
std::pair<HRESULT, IUnknown*> Answer(vosk::IServiceEnvironment& services, REFIID iid)
{
    // The pointer starts at a value that is not null, so that a refusal has to write null itself.
    // A lookup that failed and left its out parameter alone would not reach the early return below
    // and would not pass for a proper E_NOINTERFACE.
    void* service = reinterpret_cast<void*>(1);
    const HRESULT result = services.GetService(iid, &service);
    if (!service)
        return {result, nullptr};
    IUnknown* const unknown = static_cast<IUnknown*>(service);
    // The identity is read while the reference still keeps the object alive. What is returned
    // carries no reference, so callers compare it with other pointers and do not call through it.
    IUnknown* const identity = Identity(unknown);
    unknown->Release();
    return {result, identity};
}

// A connection service that is not the client's.
class OtherConnectionService : public KelmarDoc::ConnectionService, public Holdwell::RefObject
{
public:
    // The tests name this class as the target of a typed access that has to fail and make no
    // object of it, so the members are bare minimum answers that satisfy the interface.
    void CheckIsLoggedOn() const override {}
    void EnableLogging(bool) override {}
    KelmarDoc::ConnectionDef GetConnDef() const override { return {}; }
    bool GetLoggingEnabled() const override { return false; }
    bool IsLoggedOn() const override { return false; }
    void Logoff() override {}
    void Logon(const KelmarDoc::ConnectionDef&) override {}
    void SetConnDef(const KelmarDoc::ConnectionDef&) override {}
};

// An index service without the logon events.
class IndexWithoutEvents : public KelmarTest::Recording::FakeIndex
{
protected:
    // The answer does not fall back to the query of FakeIndex. Whatever AnswerInterface does not
    // accept for IIndexService, the logon events included, gets a null pointer and E_NOINTERFACE,
    // and that is what makes the environment's cast to the events fail.
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarDoc::IIndexService>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

class SessionTest : public SessionTestBase
{
protected:
    // The services are made during this call, so makers that a test replaces have to be in place
    // before it. On a second call the new session is made before the assignment lets the old one
    // go; a test that needs the two apart sets the pointer to null first.
    void Create() { session = Session::CreateSession(); }
    Holdwell::CoPtr<vosk::IServiceEnvironment> Services() const { return session->GetServices(); }
    // The reference holds no count of its own and is good for as long as the session keeps its
    // service. The accessor with the underscore gives the client's own class, which has the
    // members for adopting a connection that the document layer's interface lacks.
    NetConnectionService& Service() const { return *session->GetConnectionService_(); }
    // The session logged on by adopting a connection opened at the scripted server.
    void AdoptOpened()
    {
        // Handing over a connection that is already open is enough to make the session logged on;
        // Logon is not called. The server has to be running a script that answers a logon at this
        // point, because OpenAt needs one.
        Service().SetNetConnection(OpenAt(server));
        // An ASSERT in a helper ends the helper and not the calling test, which goes on with a
        // session that is not logged on after a failure here.
        ASSERT_TRUE(session->IsLoggedOn());
    }

    // A test that changes the script has to open its connections first, or use a script that still
    // lets a logon through.
    SessionTest() { server.SetScript(LogonScript()); }

    // The server is declared before the session, so the session is destroyed first and a logoff
    // during its release still finds the server there.
    ScriptedKelmarServer server;
    SessionPtr session;
};

TEST_F(SessionTest, ANewSessionIsLoggedOffWithAnUnopenedConnectionAndNoDatabaseService)
{
    Create();
    EXPECT_EQ(session->GetSessionType(), 1);
    EXPECT_FALSE(session->IsLoggedOn());
    ASSERT_FALSE(session->GetConnection().IsNull());
    EXPECT_FALSE(session->GetConnection()->IsOpen());
    // A connection made by the session leads back to both its service and its session, even before
    // it is opened.
    EXPECT_EQ(session->GetConnection()->GetConnectionService().Get(), &Service());
    EXPECT_EQ(session->GetConnection()->GetSession().Get(), session->Self().Get());
    // The question is put twice so that a first refusal cannot leave something behind that lets
    // the second one succeed.
    for (int time = 0; time < 2; ++time)
        EXPECT_EQ(RaisedText([&] { session->GetDatabaseService(); }),
                  "SessionBase::GetDatabaseService - method not implemented");
    // Both accessors have to give the same object. The cast brings the client's pointer to the
    // base class first, so that the two addresses can be compared.
    EXPECT_EQ(static_cast<KelmarDoc::ConnectionService*>(session->GetConnectionService_().Get()),
              session->GetConnectionService().Get());
    EXPECT_EQ(RaisedText([&] { Service().CheckIsLoggedOn(); }), "Session is not connected to the server.");
    EXPECT_EQ(RaisedText([&] { Service().GetBackendSessionID(); }),
              "Cannot acquire session ID. Session is not active.");

    // The session's service is the client's own class, so asking for an unrelated implementation
    // of the same interface has to raise instead of giving a wrongly typed pointer.
    const std::string cast =
        RaisedText([&] { Private::TypedService<OtherConnectionService>(session->GetConnectionService()); });
    // With the start position 0, rfind can match at the very beginning alone, so a result of 0
    // means that the message starts with this text. The class names that follow are printed on
    // failure but not compared.
    EXPECT_EQ(cast.rfind("Could not cast from ", 0), 0u) << cast;
    EXPECT_NE(cast.find(" to "), std::string::npos) << cast;

    // The two definition sets differ from the start: the ordinary one is null until somebody sets
    // it, while the storage one is there in a new session. Setting the first shows through the
    // session's interface at once and leaves the second in place.
    const Holdwell::CoPtr<KelmarDoc::ISession> face = Services()->GetService<KelmarDoc::ISession>();
    EXPECT_TRUE(face->GetDefinitionSet().IsNull());
    EXPECT_TRUE(session->GetDefinitionSet().IsNull());
    EXPECT_FALSE(face->GetStorageDefinitionSet().IsNull());
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> set(KelmarDef::CreateDefinitionSet(false));
    session->SetDefinitionSet(set);
    EXPECT_EQ(face->GetDefinitionSet().Get(), set.Get());
    EXPECT_FALSE(face->GetStorageDefinitionSet().IsNull());
    EXPECT_EQ(face->GetSession().Get(), static_cast<KelmarDoc::Session*>(session.Get()));
}

TEST_F(SessionTest, TheEnvironmentAnswersItselfItsMembersAndNothingElse)
{
    // The map keeps bare identities without references. They stay meaningful because the session
    // holds the services until the test ends.
    std::map<std::string, IUnknown*> made;
    Makers& makers = CurrentMakers();
    const Makers defaults = makers;
    // The maker is captured by value, so the wrapper put in its slot calls the maker that was
    // there before and not itself. The map is captured by reference, so the wrappers may run only
    // while this test's map exists.
    const auto remembering = [&made](const char* name, auto make) {
        return [=, &made](auto... arguments) {
            auto service = make(arguments...);
            made[name] = Identity(service.Get());
            return service;
        };
    };
    makers.dataLog = remembering("datalog", defaults.dataLog);
    makers.dynamicRequests = remembering("dynamic requests", defaults.dynamicRequests);
    makers.dynamicServices = remembering("dynamic services", defaults.dynamicServices);
    makers.users = remembering("users", defaults.users);
    makers.transactions = remembering("transactions", defaults.transactions);
    makers.remoteKeys = remembering("remote keys", defaults.remoteKeys);
    makers.keys = remembering("keys", defaults.keys);
    makers.thesaurus = remembering("thesaurus", defaults.thesaurus);
    makers.lookup = remembering("lookup", defaults.lookup);
    makers.references = remembering("references", defaults.references);
    makers.security = remembering("access control", defaults.security);
    makers.templates = remembering("templates", defaults.templates);
    makers.index = remembering("index", defaults.index);
    Create();
    // This has to stop the test on a mismatch. A maker that was not called would have no entry,
    // and made[...] in the rows would then insert a null, which the table reads as an expected
    // E_NOINTERFACE; the missing service would pass unnoticed.
    ASSERT_EQ(made.size(), 13u);
    const Holdwell::CoPtr<vosk::IServiceEnvironment> services = Services();
    IUnknown* const environment = Identity(services.Get());
    void* source = nullptr;
    // The expected identity of the event source comes from QueryInterface, a different way than
    // the GetService lookup under test, and the row does not presume that it is the environment's
    // own identity.
    ASSERT_EQ(services->QueryInterface(uuidT<vosk::IEventSource>::uuid(), &source), S_OK);
    IUnknown* const eventSource = Identity(static_cast<IUnknown*>(source));
    static_cast<IUnknown*>(source)->Release();

    struct Row
    {
        const char* name;
        GUID id;
        IUnknown* expected; // null: E_NOINTERFACE
    };
    const Row rows[] = {
        {"environment", uuidT<vosk::IServiceEnvironment>::uuid(), environment},
        {"HTTP client provider", uuidT<Wirely::IHttpClientProvider>::uuid(), environment},
        {"client agent", uuidT<KelmarUser::IClientAgent>::uuid(), environment},
        {"session", uuidT<KelmarDoc::ISession>::uuid(), environment},
        {"connection provider", uuidT<IConnectionProvider>::uuid(), environment},
        {"event source", uuidT<vosk::IEventSource>::uuid(), eventSource},
        {"datalog", uuidT<KelmarDoc::IDataLogService>::uuid(), made["datalog"]},
        {"dynamic requests", uuidT<Askwell::IDynamicRequestService>::uuid(), made["dynamic requests"]},
        {"dynamic services", uuidT<vosk::IDynamicServices>::uuid(), made["dynamic services"]},
        {"users", uuidT<KelmarUser::IUserService>::uuid(), made["users"]},
        {"transactions", uuidT<KelmarDoc::ITransactionService>::uuid(), made["transactions"]},
        {"keys", uuidT<KelmarDoc::IKeyService>::uuid(), made["keys"]},
        {"thesaurus", uuidT<KelmarThes::IThesService>::uuid(), made["thesaurus"]},
        {"lookup", uuidT<KelmarDoc::IDocumentLookupService>::uuid(), made["lookup"]},
        {"references", uuidT<KelmarDoc::IDocumentReferenceService>::uuid(), made["references"]},
        {"access control", uuidT<KelmarSecurity::ISecurityService>::uuid(), made["access control"]},
        {"templates", uuidT<KelmarDoc::ITemplateService>::uuid(), made["templates"]},
        {"definition set before one is set", uuidT<KelmarDef::IDefinitionSet>::uuid(), nullptr},
        // The network key service is the key generator too.
        {"remote keys", uuidT<KelmarDoc::IRemoteKeyService>::uuid(), made["remote keys"]},
        {"key generator", uuidT<KelmarDoc::IKeyGenerator>::uuid(), made["remote keys"]},
        {"index", uuidT<KelmarDoc::IIndexService>::uuid(), made["index"]},
        {"an unknown id", uuidT<Wirely::IHttpClient>::uuid(), nullptr},
    };
    // The result and the identity are checked separately, so a row also fails when S_OK comes with
    // the wrong object, such as the ordinary key service in place of the remote one.
    for (const Row& row : rows) {
        const auto [result, identity] = Answer(*services, row.id);
        EXPECT_EQ(result, row.expected ? S_OK : E_NOINTERFACE) << row.name;
        EXPECT_EQ(identity, row.expected) << row.name;
    }
    // The rows above had this same id refused. Once the session has a set the lookup answers it,
    // so the answer follows the session's present state and is not fixed when the session is made.
    const Holdwell::CoPtr<KelmarDef::IDefinitionSet> set = KelmarDef::CreateDefinitionSet(false);
    session->SetDefinitionSet(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(set));
    EXPECT_EQ(Answer(*services, uuidT<KelmarDef::IDefinitionSet>::uuid()),
              std::make_pair(S_OK, Identity(set.Get())));

    // The HTTP client is the held connection's; with none held the null-data error.
    const Holdwell::CoPtr<Wirely::IHttpClientProvider> provider =
        services->GetService<Wirely::IHttpClientProvider>();
    // The provider is the environment itself and holds no client of its own; each call goes to the
    // connection that the service holds at that moment. That is why the provider obtained before
    // the connection was dropped still exists, and the failure comes from the call on it.
    EXPECT_EQ(provider->GetHttpClient().Get(), session->GetConnection()->GetHttpClient().Get());
    Service().SetNetConnection(NetConnectionPtr());
    const std::string raised = RaisedText([&] { provider->GetHttpClient(); });
    EXPECT_NE(raised.find("Attempt to dereference NULL AutoPointer of class "
                          "Holdwell::AutoPtr<KelmarNetCli::NetConnection>."),
              std::string::npos)
        << raised;
}

// The slots that later services fill: the lookup gives what their makers made; the key
// generator is asked of the remote key service, and one without it is a failed cast.
TEST_F(SessionTest, TheRemoteKeyAndIndexSlotsAnswerWhatTheirMakersMade)
{
    Record();
    Create();
    const Holdwell::CoPtr<vosk::IServiceEnvironment> services = Services();
    const Holdwell::CoPtr<KelmarDoc::IRemoteKeyService> keys =
        services->GetService<KelmarDoc::IRemoteKeyService>();
    const Holdwell::CoPtr<KelmarDoc::IIndexService> index = services->GetService<KelmarDoc::IIndexService>();
    EXPECT_EQ(Answer(*services, uuidT<KelmarDoc::IRemoteKeyService>::uuid()),
              std::make_pair(S_OK, Identity(keys.Get())));
    EXPECT_EQ(Answer(*services, uuidT<KelmarDoc::IIndexService>::uuid()),
              std::make_pair(S_OK, Identity(index.Get())));
    const std::string raised =
        RaisedText([&] { Answer(*services, uuidT<KelmarDoc::IKeyGenerator>::uuid()); });
    EXPECT_EQ(raised.rfind("Could not cast from ", 0), 0u) << raised;
}

// The services of the session base, the environment's members, the document service:
// made in this order, slots not built yet included, and let go in the reverse order.
TEST_F(SessionTest, TheServicesAreMadeInTheirOrderAndReleasedInTheReverse)
{
    Record();
    Makers& makers = CurrentMakers();
    const auto journalling = [this](const char* name, auto make) {
        return [=, this](auto... arguments) {
            // The entry is written before the maker is looked at, so a slot with an empty maker
            // still shows its turn in the order.
            journal.push_back(std::string("make ") + name);
            using Made = decltype(make(arguments...));
            // An empty maker is not called; its slot gets an empty pointer of the type that the
            // maker would have returned, and the session has to cope with that.
            return make ? make(arguments...) : Made();
        };
    };
    makers.securityService = journalling("security", makers.securityService);
    makers.queryService = journalling("query", makers.queryService);
    makers.historyService = journalling("history", makers.historyService);
    makers.storageDefinitions = journalling("storage definitions", makers.storageDefinitions);
    makers.dataLog = journalling("datalog", makers.dataLog);
    makers.dynamicRequests = journalling("dynamic requests", makers.dynamicRequests);
    makers.users = journalling("users", makers.users);
    makers.transactions = journalling("transactions", makers.transactions);
    makers.remoteKeys = journalling("remote keys", makers.remoteKeys);
    makers.keys = journalling("keys", makers.keys);
    makers.index = journalling("index", makers.index);
    makers.thesaurus = journalling("thesaurus", makers.thesaurus);
    makers.lookup = journalling("lookup", makers.lookup);
    makers.references = journalling("references", makers.references);
    // Two makers have similar names: securityService is journalled as "security" and is made
    // first, while this one is journalled as "access control" and comes after the references. The
    // expected orders below depend on not mixing them up.
    makers.security = journalling("access control", makers.security);
    makers.templates = journalling("templates", makers.templates);
    makers.dynamicServices = journalling("dynamic services", makers.dynamicServices);
    makers.securityEvents = journalling("security events", makers.securityEvents);
    makers.documentService = journalling("documents", makers.documentService);
    Create();
    // The session asks all nineteen makers in this one call. A service that needs another one
    // while it is being made can count only on those further up in the list.
    EXPECT_EQ(Take(), (Journal{"make security", "make query", "make history", "make storage definitions",
                               "make datalog", "make dynamic requests", "make users", "make transactions",
                               "make remote keys", "make keys", "make index", "make thesaurus", "make lookup",
                               "make references", "make access control", "make templates",
                               "make dynamic services", "make security events", "make documents"}));
    session = nullptr;
    Journal released;
    for (const std::string& entry : Take())
        if (entry.find(" released") != std::string::npos)
            released.push_back(entry);
    EXPECT_EQ(released, (Journal{"documents released", "access control released", "thesaurus released",
                                 "index released", "remote keys released", "users released",
                                 "datalog released", "security released"}));
}

TEST_F(SessionTest, TheLogonEventsAndTheDiscardReachTheServicesInTheirOrders)
{
    Record();
    Create();
    // The events are asked of the environment through its IUnknown. The tests can then send them
    // directly, without a server or a logon.
    const Holdwell::CoPtr<KelmarDef::ILogonEvents> events{Holdwell::CoPtr<IUnknown>(Services())};
    const Holdwell::CoPtr<KelmarDoc::ISession> face = Services()->GetService<KelmarDoc::ISession>();
    // The journal is emptied so that the first row sees its own entries alone; later rows rely on
    // the Take in the row before.
    Take();
    struct Row
    {
        const char* name;
        std::function<void()> act;
        Journal expected;
    };
    // Three of the events go to the same four services, in the reverse of the order in which these
    // were made. For example, four("AfterLogon") expects the index first and the datalog last.
    const auto four = [](const std::string& event) {
        return Journal{"index " + event, "remote keys " + event, "users " + event, "datalog " + event};
    };
    // BeforeLogoff is the event with discards woven in: the thesaurus is emptied before the index
    // hears the event, the documents and the security service between the index and the remote
    // keys. A DiscardCache takes a different route: it reaches the access control as BeforeLogoff
    // and the remote keys as ResetKeyGenerators, and leaves the index and the datalog alone.
    const Row rows[] = {
        {"BeforeLogon", [&] { events->BeforeLogon(); }, four("BeforeLogon")},
        {"AfterLogon", [&] { events->AfterLogon(); }, four("AfterLogon")},
        {"AfterLogoff", [&] { events->AfterLogoff(); }, four("AfterLogoff")},
        {"BeforeLogoff",
         [&] { events->BeforeLogoff(); },
         {"thesaurus DiscardCache", "index BeforeLogoff", "documents DiscardCache", "security DiscardCache",
          "remote keys BeforeLogoff", "users BeforeLogoff", "datalog BeforeLogoff"}},
        {"DiscardCache",
         [&] { face->DiscardCache(); },
         {"thesaurus DiscardCache", "documents DiscardCache", "security DiscardCache",
          "access control BeforeLogoff", "remote keys ResetKeyGenerators", "users DiscardCache"}},
    };
    for (const Row& row : rows) {
        row.act();
        EXPECT_EQ(Take(), row.expected) << row.name;
    }

    // A service that raises ends the fan-out there.
    raiseAt["users"] = "AfterLogon";
    // The old session is let go on its own and its entries are thrown away. With Create alone they
    // would come after the new session had been made and mix with its own.
    session = nullptr;
    Take();
    Create();
    const Holdwell::CoPtr<KelmarDef::ILogonEvents> again{Holdwell::CoPtr<IUnknown>(Services())};
    Take();
    EXPECT_EQ(RaisedText([&] { again->AfterLogon(); }), "users refuses AfterLogon");
    // The refusing service has its own entry because it journals the call before it raises. The
    // datalog would be fourth and is missing, and nothing is undone for the index and the remote
    // keys, which have already heard the event.
    EXPECT_EQ(Take(), (Journal{"index AfterLogon", "remote keys AfterLogon", "users AfterLogon"}));
}

TEST_F(SessionTest, AServiceWithoutTheLogonEventsStopsTheEventWithTheCastError)
{
    Record();
    CurrentMakers().index = [this](vosk::IServiceEnvironment*) {
        return Make<IndexWithoutEvents, KelmarDoc::IIndexService>("index");
    };
    Create();
    const Holdwell::CoPtr<KelmarDef::ILogonEvents> events{Holdwell::CoPtr<IUnknown>(Services())};
    Take();
    // Both events fail at the index, and the journal is read once after the two. BeforeLogon asks
    // the index before the other services and so leaves no entry, which means that the single one
    // expected below comes from BeforeLogoff.
    for (const auto& act : {std::function<void()>([&] { events->BeforeLogon(); }),
                            std::function<void()>([&] { events->BeforeLogoff(); })}) {
        const std::string raised = RaisedText(act);
        EXPECT_EQ(raised.rfind("Could not cast from ", 0), 0u) << raised;
    }
    // BeforeLogoff empties the thesaurus first; nothing after the index.
    EXPECT_EQ(Take(), (Journal{"thesaurus DiscardCache"}));
}

TEST_F(SessionTest, TheSessionsHandlingOfAFailedResponseClosesForTheServerGoneOrNotKnowingTheSession)
{
    struct Row
    {
        const char* name;
        std::function<Faulter::ExceptionInfoPtr()> info;
        bool raise;
        const char* raised; // null: returns
        int code;
        std::string message;
        const char* closed; // null: the connection stays open
    };
    // Each row holds a function and not a finished error, so the info is made anew when the row
    // runs.
    const auto client = [](int code) {
        return [code] { return Faulter::ExceptionInfoPtr(new ClientErrorInfo(code, Str("gone"), Str())); };
    };
    // This info comes from a real throw that is caught again, so it is a general error and not one
    // of the client's own kind.
    const auto plain = [] { return Raised([] { Faulter::ThrowException("plain failure"); }); };
    const auto network = [] {
        return Faulter::ExceptionInfoPtr(new Wirely::NetworkErrorInfo(111, Str("Connection refused"), Str()));
    };
    // Code 17 closes the connection with reason 1 and is raised even when the caller asked for no
    // raise. The codes 21 and 18 and the plain error follow the flag, and the connection stays
    // open. The network failure is raised although the flag is false, closes with reason 2 and
    // reports no code or message to the caller.
    const Row rows[] = {
        {"17, not raised on request", client(17), false, "gone", 17, "gone", "closed 1 ''"},
        {"17, raised on request", client(17), true, "gone", 17, "gone", "closed 1 ''"},
        {"21, not raised on request", client(21), false, nullptr, 21, "gone", nullptr},
        {"21, raised on request", client(21), true, "gone", 21, "gone", nullptr},
        {"18, not raised on request", client(18), false, nullptr, 18, "gone", nullptr},
        {"18, raised on request", client(18), true, "gone", 18, "gone", nullptr},
        {"plain, not raised on request", plain, false, nullptr, 4, "plain failure", nullptr},
        {"plain, raised on request", plain, true, "plain failure", 4, "plain failure", nullptr},
        {"network failure", network, false, "Connection refused", 0, "", "closed 2 ''"},
    };
    // A row may close its connection, so each one starts with a new session and a newly adopted
    // connection.
    for (const Row& row : rows) {
        Create();
        AdoptOpened();
        Journal journal;
        // The recorder is local to the pass. It is gone before the next Create replaces the
        // session it refers to, and before the journal it writes to.
        const ClosureRecorder closures(*session, journal);
        // The network row expects exactly these starting values back, 0 and an empty text; the
        // other rows expect the error's own code and message, whether it is raised or not.
        int code = 0;
        Str message;
        const Faulter::ExceptionInfoPtr info = row.info();
        // A call that returns gives the empty text, so one comparison covers both outcomes. An
        // error raised with an empty message would look the same as a return.
        const std::string raised =
            RaisedTextOr([&] { session->HandleReadResponseException(info, row.raise, code, message); }, "");
        EXPECT_EQ(raised, row.raised ? row.raised : "") << row.name;
        EXPECT_EQ(code, row.code) << row.name;
        EXPECT_EQ(Text(message), row.message) << row.name;
        EXPECT_EQ(journal, row.closed ? Journal{row.closed} : Journal{}) << row.name;
        // Being logged on and having seen no closure have to go together: a closure without the
        // logoff, or a logoff without its closure, fails here.
        EXPECT_EQ(session->IsLoggedOn(), row.closed == nullptr) << row.name;
    }
    int code = 0;
    Str message;
    // An info has to be given. An empty one is refused by an assertion that arrives as an
    // exception, and its text starts with the violated condition. The session used here is the
    // last row's, closed by then.
    EXPECT_EQ(RaisedText([&] {
                  session->HandleReadResponseException(Faulter::ExceptionInfoPtr(), false, code, message);
              }).rfind(AssertionHead("!pXInfo.IsEmpty()"), 0),
              0u);
}

TEST_F(SessionTest, RequestsNeedAnEnvironmentAndAConnectionThatIsNotBrokenAndUserRequestsALogon)
{
    struct Row
    {
        const char* name;
        // This runs on a newly created session and brings it into the state that the row is about.
        std::function<vosk::IServiceEnvironment*()> prepare;
        bool logon;
        bool user;
    };
    // An unopened connection is enough for a logon request, since a logon is what opens it, but
    // not for a user request. The broken connection is logged on just like the last row's, so the
    // flag alone makes the difference between (false, false) and (true, true).
    const Row rows[] = {
        {"no environment", [] { return nullptr; }, false, false},
        {"no connection",
         [&] {
             Service().SetNetConnection(NetConnectionPtr());
             return Services().Get();
         },
         false, false},
        {"a broken connection",
         [&] {
             AdoptOpened();
             session->GetConnection()->SetConnectionBroken(true);
             return Services().Get();
         },
         false, false},
        {"an unopened connection", [&] { return Services().Get(); }, true, false},
        {"logged on",
         [&] {
             AdoptOpened();
             return Services().Get();
         },
         true, true},
    };
    for (const Row& row : rows) {
        Create();
        // The plain pointer comes from a temporary that is already gone; the environment lives on
        // because the session holds it. It must not be used after the next Create.
        vosk::IServiceEnvironment* const environment = row.prepare();
        EXPECT_EQ(CanSendLogonRequest(environment), row.logon) << row.name;
        EXPECT_EQ(CanSendUserRequests(environment), row.user) << row.name;
    }
}

TEST_F(SessionTest, ClosuresOfTheServicesConnectionsReachTheSessionsReceivers)
{
    Create();
    Journal journal;
    // The recorder hears the session's closures from here on, for connections that the session
    // holds as well as for others of its service.
    const ClosureRecorder closures(*session, journal);

    // A connection the caller made for the service of a fresh session, not held by it.
    const NetConnectionPtr own = CreateNetConnection(&Service());
    own->Open(ConnectionTo(server), u"UserLogon");
    own->Close(crNormal);
    EXPECT_EQ(journal, (Journal{"closed 0 ''"}));
    EXPECT_EQ(closures.fromSession, (std::vector<bool>{true}));
    // The closure was reported by the session although its own connection is a different one:
    // belonging to the service is what counts, not being held by it.
    EXPECT_NE(session->GetConnection().Get(), own.Get());
    // The connection was given the service by a plain pointer, so the link is cut before the test
    // lets the connection go.
    own->SetNetConnectionService(nullptr);

    // The server's "not logged on" answer: reason 1, and the request raises the
    // server's error whatever its flag.
    journal.clear();
    AdoptOpened();
    // The script is changed after the connection has been opened. It still lets a logon through
    // and gives the error to what follows, and the second pass of the loop depends on that.
    server.SetScript(AfterLogon([](const Wirely::HttpRequest&, Wirely::HttpResponse& response) {
        response = ScriptedKelmarServer::Answer("<Error Code=\"17\" Message=\"gone\"/>");
    }));
    for (bool raise : {false, true}) {
        // The first pass ends with the session closed, so the second has to adopt a new
        // connection. The journal is cleared after that, which leaves the closure of the request
        // as the one entry to be seen.
        if (!session->IsLoggedOn())
            AdoptOpened();
        journal.clear();
        Holdwell::AutoObject<Requests::KeepAlive::Request, Holdwell::RefObject> request(
            &*session->GetConnection());
        const Faulter::ExceptionInfoPtr info = Raised([&] { request.Execute(raise); });
        EXPECT_EQ(KelmarTest::CodeOf(info), 17) << raise;
        // The server's text "gone" arrives behind a heading line. Without an error the comparison
        // gets an empty text and fails, instead of reading through a null pointer.
        EXPECT_EQ(info.IsNull() ? "" : std::string(info->GetMessage()),
                  "Der Kelmar-Server erzeugte die folgende Meldung:\r\n\r\ngone")
            << raise;
        EXPECT_EQ(journal, (Journal{"closed 1 ''"})) << raise;
        EXPECT_FALSE(session->IsLoggedOn()) << raise;
    }
    // A later logoff has nothing to do.
    journal.clear();
    // The session was closed by the failed request, so this logoff finds nothing open and sends no
    // second closure.
    session->Logoff();
    EXPECT_TRUE(journal.empty());

    // The same answer on a connection of the service that it does not hold closes that
    // one, not the session's.
    server.SetScript(LogonScript());
    // The plain logon script is back before the session gets a working connection again; the error
    // script follows once the second connection is open as well.
    AdoptOpened();
    const NetConnectionPtr other = CreateNetConnection(&Service());
    other->Open(ConnectionTo(server), u"UserLogon");
    server.SetScript(AfterLogon([](const Wirely::HttpRequest&, Wirely::HttpResponse& response) {
        response = ScriptedKelmarServer::Answer("<Error Code=\"17\" Message=\"gone\"/>");
    }));
    journal.clear();
    Holdwell::AutoObject<Requests::KeepAlive::Request, Holdwell::RefObject> request(other.Get());
    EXPECT_EQ(KelmarTest::RaisedCode([&] { request.Execute(false); }), 17);
    // The session's receivers hear of this closure too, although the session itself stays logged
    // on. A receiver therefore cannot conclude from the event alone that the session has ended.
    EXPECT_EQ(journal, (Journal{"closed 1 ''"}));
    EXPECT_FALSE(other->IsOpen());
    EXPECT_TRUE(session->IsLoggedOn());
    other->SetNetConnectionService(nullptr);
}

// A discard that fails skips the session's logoff; the base's second logoff, after the
// session's part is gone, fails as well; both errors reach the logger and nothing
// leaves the release.
TEST_F(SessionTest, ReleasingASessionWhoseDiscardFailsLogsTheErrorsAndRaisesNothing)
{
    Record();
    raiseAt["access control"] = "BeforeLogoff";
    Create();
    AdoptOpened();
    // The logger is watched from after the logon on, so the errors found are those of the release.
    const LoggedErrors logged;
    session = nullptr;
    // The logger may hear an error more than once; the errors in their order.
    Journal errors;
    // Neighbouring repeats are folded into one: A, A, B becomes A, B. An error that came back
    // after another one would stay a third entry and fail the count below.
    for (const std::string& entry : logged.Logged())
        if (errors.empty() || errors.back() != entry)
            errors.push_back(entry);
    // The count is asserted, not just expected, because the next lines index both entries.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "access control refuses BeforeLogoff");
    EXPECT_EQ(errors[1].rfind("Attempt to dereference null pointer KelmarDef::ILogonEvents*.", 0), 0u)
        << errors[1];
}

} // namespace
