// The handler of framework requests and the events part, over real HTTP on loopback
// against a running server on an SQLite store: a raw client reads the answers' bytes.
// A test server makes readers whose caller is found (a logged-on client stands in
// until the server keeps its clients), and adds rows of its own.
#include "kelmarnetsrv_rawhttp.h"
#include "kelmarnetsrv_testing.h"

#include <kelmarnetsrv_netclienttoken.h>
#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>
#include <kelmarnetsrv_xmlrequestreader.h>

#include <Askwell_RequestInterfaces.h>
#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <KelmarNetBase_Errors.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Tablora_ConnectionPool.h>
#include <ZEPT_Properties.h>
#include <kelmar/testing/Raised.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

#include <atomic>
#include <fstream>
#include <map>
#include <thread>

namespace {

using namespace KelmarNetSrv;
using namespace KelmarNetSrvTest;

// ---- test rows, responses and body reader ---------------------------------------------

std::atomic<int> g_ReservedInExecute{0};
// The counters and the pool are globals because the server creates and destroys the responses on
// its own threads, out of the fixture's reach. They keep their values between tests, so a test
// that reads the counters sets them to 0 first.
std::atomic<int> g_ReservedAtRelease{0};
// Set by the fixture's Start and cleared in its destructor before the server stops, so that no
// reference to the pool outlasts the server.
Holdwell::CoPtr<Tablora::IConnectionPool> g_Pool;

// The answer is for the calling thread, so it means something only on the thread that serves the
// request. Without a pool it is false.
bool Reserved()
{
    Holdwell::CoPtr<Tablora::IConnection> connection;
    return g_Pool && g_Pool->FindReservedConnection(connection);
}

// Raises the document-not-found error with code 5, and tells whether the thread
// held a connection while it ran and when it went.
class RaisingResponse : public AuthenticResponse
{
public:
    using AuthenticResponse::AuthenticResponse;
    // The request's connection must have gone back before the response is destroyed, so the tests
    // expect this counter to stay at 0.
    ~RaisingResponse() override { g_ReservedAtRelease += Reserved() ? 1 : 0; }
    void Execute() override
    {
        g_ReservedInExecute += Reserved() ? 1 : 0;
        // The last argument fills the message's place for the key, which gives "Document with key
        // 'K' is not found in database."
        ThrowServerError(5, KelmarNet::ERROR_DOCUMENT_NOT_FOUND.c_str(), "'K'");
    }
};

// Keeps the element names its body reader meets, in document order, so that a test can see what
// was read. Execute does nothing, as the reading is what matters.
class BodyResponse : public AuthenticResponse
{
public:
    using AuthenticResponse::AuthenticResponse;
    void Execute() override {}
    std::vector<std::string> seen;
};

// Accepts "A" and "B" (pushed), "N" (not pushed), and nothing else; keeps the common
// end-element handling.
class TestBodyReader : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;
    // An unknown name raises before it is recorded. "N" is recorded but not pushed, so its end tag
    // finds no matching open element; the tests use it to reach both end-tag errors.
    void DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&, const Markwell::XMLView& qName,
                        Markwell::XMLAttributesPtr) override
    {
        const std::string name = U8(qName);
        if (name != "A" && name != "B" && name != "N")
            Markwell::ErrUnrecognizedElement(qName);
        // The cast holds because TestReader pairs this reader with BodyResponse and no other
        // response.
        static_cast<BodyResponse&>(*m_pResponse).seen.push_back(name);
        if (name != "N")
            PushElement(qName);
    }
};

// The reader of the tests: the calling thread has a caller, and two rows of its own.
class TestReader : public XMLRequestReader
{
public:
    using XMLRequestReader::XMLRequestReader;
    // Handles two extra type names, compared exactly as written, and passes the rest to the real
    // reader. So one server answers both the test types and the real ones.
    void BeginReadRequest(NetClientTokenPtr token, const Vexbind::COMID& id,
                          const Textura::LightStringT<char16_t>& type) override
    {
        const std::string name = U8(type);
        if (name == "TestRaise")
            BeginRead1<RaisingResponse>(id, token);
        else if (name == "TestBody")
            BeginRead2<BodyResponse, TestBodyReader>(id, token);
        else
            XMLRequestReader::BeginReadRequest(token, id, type);
    }

protected:
    // Reports a caller but leaves the token null: the request passes the authorisation check,
    // while a response built by this reader has no client to work with.
    bool FindCallerToken_(NetClientTokenPtr& token) override
    {
        token = nullptr;
        return true;
    }
};

// Replaces two factory methods of the server: one chooses which reader a request gets, the other
// records how save requests arrive before it hands them on.
class TestServer : public Server
{
public:
    using Server::Server;
    // Read anew for each framework request. With false the real reader is made, which accepts a
    // caller only when the request's session belongs to a registered client.
    bool withCaller = true;
    std::atomic<int> saves{0};
    bool saveWasProperty = false;
    bool saveWasNew = false;

    Holdwell::AutoPtr<XMLRequestReader> CreateXMLRequestReader(const Wirely::HttpRequest& request) override
    {
        if (!withCaller)
            return Server::CreateXMLRequestReader(request);
        return Holdwell::AutoPtr<XMLRequestReader>(new TestReader(this));
    }
    Holdwell::AutoPtr<Response>
    CreateSaveDocumentResponse(const NetClientTokenPtr& token,
                               const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& definitionSet,
                               bool isNewDocument) override
    {
        ++saves;
        // Compares the pointers, not the contents: the property set counts only if it is the
        // server's very object.
        saveWasProperty = definitionSet.Get() == GetPropertyDefinitionSet().Get();
        saveWasNew = isNewDocument;
        return Server::CreateSaveDocumentResponse(token, definitionSet, isNewDocument);
    }
};

// Runs a TestServer on loopback. The constructor prepares session and address without starting, so
// that a test can set the version, the caller switch or the SQL switch first and then call Start.
class RequestHandlerTest : public ::testing::Test, public ServerStore
{
protected:
    RequestHandlerTest()
    {
        // The raw pointer gives the tests the members of TestServer; it owns nothing and is valid
        // as long as `server` holds the object.
        raw = new Holdwell::UnknownImplT<TestServer>(false);
        server = Holdwell::CoPtr<TestServer>(raw);
        server->SetSession(server->CreateSession());
        server->SetBindAddress("127.0.0.1");
    }
    ~RequestHandlerTest() override
    {
        // Dropped before the stop, since this global would otherwise keep the pool of a finished
        // server alive into the next test.
        g_Pool = nullptr;
        server->Stop();
    }
    void Start()
    {
        // Port 0 lets the system pick a free port, so tests do not collide; the real number is
        // known only after the start. A test that stops and starts the server again must come
        // through here, so that port and pool are those of the new run.
        server->Start(0, LogonDef());
        port = server->_GetPortNumber();
        g_Pool = server->GetSession_()->GetConnectionService_()->GetConnectionPool();
    }

    // The token of a logged-on clerk with `sessionID`, registered at the server.
    NetClientTokenPtr AddClerk(const std::string& sessionID)
    {
        const NetClientTokenPtr token(new KelmarNetSrv::NetClientToken(
            server->GetSession()->GetServices().Get(), KelmarUser::UserID(String(u"U-CLERK")), W(sessionID)));
        // Needs a started server, because registration asserts a logged-on session. The returned
        // token is what RemoveClientToken takes later.
        server->AddClientToken(token);
        return token;
    }

    TestServer* raw;
    Holdwell::CoPtr<TestServer> server;
    int port = -1;
};

const std::string kNotKelmar = "HTTP request packet does not conform to Kelmar-Protocol";

// ---- recognition and versions --------------------------------------------------------------

TEST_F(RequestHandlerTest, OnlyAKelmarRequestInAnyLetterCaseIsHandled)
{
    server->SetProductVersion_("1.0.0");
    Start();
    // Taken, and refused for the missing protocol header, with the server's version.
    const Answer taken = Post(port, "", {{"X-Content-Kind", "kelmar-request"}, {"X-ClientVersion", "1.0.0"}},
                              Envelope("KeepAlive"));
    EXPECT_EQ(taken.status, 500);
    EXPECT_EQ(taken.Header("X-Content-Kind"), "Http-Response-Exception");
    EXPECT_EQ(taken.Header("X-Exception-Code"), "4");
    EXPECT_EQ(taken.Header("X-ServerVersion"), "1.0.0");
    EXPECT_EQ(taken.body, kNotKelmar);
    EXPECT_EQ(taken.body.size(), 55u);
    // A different content kind and no content kind at all are left alone by the handler: the
    // answer is the general one, without the version header.
    for (const Headers& headers : {Headers{{"X-Content-Kind", "Dynamic-Response"}}, Headers{}}) {
        const Answer left = Post(port, "", headers, Envelope("KeepAlive"));
        EXPECT_EQ(left.status, 500);
        EXPECT_EQ(left.body, "Request not handled");
        EXPECT_FALSE(left.Has("X-ServerVersion"));
    }
}

TEST_F(RequestHandlerTest, TheClientsVersionMustEqualTheServersExactly)
{
    server->SetProductVersion_("1.0.0-A");
    Start();
    struct Case
    {
        const char* client;
        std::string body;
    };
    // No version, a version that is merely the beginning of the server's, and one that differs in
    // letter case are all refused. The first gets a message of its own, because there is no client
    // version to quote.
    const Case cases[] = {
        {nullptr, "Client application is outdated and not compatible with server"},
        {"1.0.0", "Server and client are not compatible: server version '1.0.0-A', client version '1.0.0'"},
        {"1.0.0-a",
         "Server and client are not compatible: server version '1.0.0-A', client version '1.0.0-a'"},
    };
    for (const Case& c : cases) {
        Headers headers = Framework();
        if (c.client)
            headers.emplace_back("X-ClientVersion", c.client);
        const Answer answer = Post(port, "", headers, Envelope("KeepAlive"));
        EXPECT_EQ(answer.status, 500);
        EXPECT_EQ(answer.Header("X-Content-Kind"), "Http-Response-Exception");
        // A version mismatch is told by its text alone; unlike the protocol error above it has no
        // exception code.
        EXPECT_FALSE(answer.Has("X-Exception-Code")) << answer.Header("X-Exception-Code");
        EXPECT_EQ(answer.body, c.body);
    }
    Headers same = Framework();
    same.emplace_back("X-ClientVersion", "1.0.0-A");
    const Answer answer = Post(port, "", same, Envelope("KeepAlive", "", " ID=\"R1\""));
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.Header("X-ServerVersion"), "1.0.0-A");
}

// Every request thread keeps the version it last read: a version given while the
// server runs is what the next requests compare and answer, on whichever thread.
TEST_F(RequestHandlerTest, AVersionGivenWhileServingIsTheNextRequestsVersion)
{
    server->SetProductVersion_("1.0.0");
    Start();
    // Puts status and version into one text, such as "200 1.0.0". A refusal gives "500 " with
    // nothing behind the blank, as that answer has no version header.
    const auto ask = [&](const char* client) {
        Headers headers = Framework();
        headers.emplace_back("X-ClientVersion", client);
        const Answer answer = Post(port, "", headers, Envelope("KeepAlive", "", " ID=\"R1\""));
        return std::to_string(answer.status) + " " + answer.Header("X-ServerVersion");
    };
    // Repeated so that more than one request thread may have read the old version before it
    // changes.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ask("1.0.0"), "200 1.0.0");
    server->SetProductVersion_("2.0.0");
    // Old and new version alternate, so a thread still holding "1.0.0" would show up by accepting
    // the first request or refusing the second.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ask("1.0.0"), "500 ");
        EXPECT_EQ(ask("2.0.0"), "200 2.0.0");
    }
}

// ---- answers ------------------------------------------------------------------------------

TEST_F(RequestHandlerTest, AKeepAliveAnswersTheEmptyEnvelopeWithoutIndentation)
{
    server->SetProductVersion_("");
    Start();
    const Answer withID = Post(port, "", Framework(), Envelope("KeepAlive", "", " ID=\"R1\""));
    EXPECT_EQ(withID.status, 200);
    EXPECT_EQ(withID.Header("X-Content-Kind"), "Kelmar-Response");
    EXPECT_EQ(withID.Header("X-Kelmar-Protocol-Version"), "1.0");
    EXPECT_FALSE(withID.Has("X-ServerVersion"));
    EXPECT_EQ(withID.body, "<Response RequestID=\"R1\" Result=\"Success\">\r\n</Response>");
    // The sizes pin the bytes, with CR LF and without indentation. The answer without an id is 15
    // characters shorter, the length of the RequestID attribute with its leading blank: 55 - 15 =
    // 40.
    EXPECT_EQ(withID.body.size(), 55u);
    const Answer without = Post(port, "", Framework(), Envelope("KeepAlive"));
    EXPECT_EQ(without.body, "<Response Result=\"Success\">\r\n</Response>");
    EXPECT_EQ(without.body.size(), 40u);
    // While the flag is set even a KeepAlive is refused, with code 21. It is taken back at the
    // end, so that the fixture stops the server from its normal state.
    server->SetShuttingDown_(true);
    const Answer shuttingDown = Post(port, "", Framework(), Envelope("KeepAlive"));
    EXPECT_EQ(shuttingDown.status, 500);
    EXPECT_EQ(shuttingDown.Header("X-Exception-Code"), "21");
    EXPECT_EQ(shuttingDown.body, "Kelmar-Server is shutting down.\r\nPlease save your data and close Kelmar");
    server->SetShuttingDown_(false);
}

// Content stands one indentation step in when the stream indents, and is followed by
// a line end; the handler's stream does not indent.
TEST(ResponseTest, TheEnvelopeHoldsTheContentOneStepIn)
{
    // A response without a server, which works because writing the envelope needs only the id and
    // the content. Asking it for its definition set does need the server, and the last check
    // expects the assertion for that.
    class ItemResponse : public Response
    {
    public:
        ItemResponse() : Response(nullptr) {}
        void Execute() override {}
        void _DoWriteResponse(Markwell::XMLWriteStream& writer) override
        {
            writer.BeginWriteElement(u"Item", false);
            writer.EndWriteElement(u"");
        }
    };
    for (const bool noIndent : {false, true}) {
        const Holdwell::AutoPtr<Response> response(new ItemResponse);
        response->SetID(Vexbind::COMID(Textura::LightStringT<char16_t>(u"R2")));
        const auto stream = Streams::DynamicMemTextWriteStreamT<char>::Create();
        stream->SetNoIndent(noIndent);
        // Writes without calling Execute first: the writer puts the envelope around whatever
        // _DoWriteResponse emits.
        response->WriteResponse(TextWriteStreamPtr(stream));
        const Textura::StringT<char> text = stream->GetString();
        EXPECT_EQ(std::string(text.c_str(), text.Length()),
                  std::string("<Response RequestID=\"R2\" Result=\"Success\">\r\n") + (noIndent ? "" : "  ") +
                      "<Item/>\r\n</Response>");
    }
    EXPECT_EQ(KelmarTest::RaisedText([] { ItemResponse().GetDefinitionSet(); }).find("m_pServer != NULL") !=
                  std::string::npos,
              true);
}

TEST_F(RequestHandlerTest, ACodedFailureOfExecuteReachesTheClientAfterItsConnectionWasReleased)
{
    server->SetProductVersion_("");
    Start();
    g_ReservedInExecute = 0;
    g_ReservedAtRelease = 0;
    const Answer answer = Post(port, "", Framework(), Envelope("TestRaise"));
    EXPECT_EQ(answer.status, 500);
    EXPECT_EQ(answer.Header("X-Exception-Code"), "5");
    EXPECT_EQ(answer.body, "Document with key 'K' is not found in database.");
    // The counts show the order: the connection was reserved while Execute ran and was no longer
    // reserved when the response was destroyed, although Execute ended with an exception.
    EXPECT_EQ(g_ReservedInExecute.load(), 1);
    EXPECT_EQ(g_ReservedAtRelease.load(), 0);
}

// Requests on many threads at once: each answer is its own, and no failed request
// leaves its thread's connection reserved.
TEST_F(RequestHandlerTest, ConcurrencyRequestsOnManyThreadsAnswerEachTheirOwn)
{
    server->SetProductVersion_("");
    Start();
    g_ReservedInExecute = 0;
    g_ReservedAtRelease = 0;
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                const std::string id = "R" + std::to_string(t) + "-" + std::to_string(i);
                // Odd rounds fail, even ones succeed, so a connection left behind by a failure
                // would meet the next request. Ids such as "R2-4" are unique, which exposes an
                // answer sent to the wrong request.
                const bool raise = (i % 2) == 1;
                const Answer answer =
                    Post(port, "", Framework(),
                         Envelope(raise ? "TestRaise" : "KeepAlive", "", " ID=\"" + id + "\""));
                if (raise ? answer.Header("X-Exception-Code") == "5"
                          : answer.body ==
                                "<Response RequestID=\"" + id + "\" Result=\"Success\">\r\n</Response>")
                    ++good;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // Six threads with ten requests each make 60 good answers. Half of them raise, so Execute saw
    // a reserved connection 30 times.
    EXPECT_EQ(good.load(), 60);
    EXPECT_EQ(g_ReservedInExecute.load(), 30);
    EXPECT_EQ(g_ReservedAtRelease.load(), 0);
}

// ---- the reader over HTTP ----------------------------------------------------------------------

TEST_F(RequestHandlerTest, WithoutCallerOnlyLogonPassesTheAuthorisationCheck)
{
    server->SetProductVersion_("");
    raw->withCaller = false;
    Start();
    struct Case
    {
        std::string type;
        const char* code;
        std::string body;
    };
    // An unknown type gets code 17 here, not the 20 it gets with a caller: the authorisation check
    // comes before the lookup of the type, so a stranger cannot learn which types exist. Code 4
    // for the logon shows that it got past this check and failed on its missing body.
    const Case cases[] = {
        {"KeepAlive", "17", "Request is not authorized: 'KeepAlive'."},
        {"NoSuchType", "17", "Request is not authorized: 'NoSuchType'."},
        // The logon passes in any letter case and its body reader meets the envelope's
        // end tag.
        {"Logon", "4", "Missing opening tag for element 'Request'."},
        {"logon", "4", "Missing opening tag for element 'Request'."},
        {"LOGON", "4", "Missing opening tag for element 'Request'."},
    };
    for (const Case& c : cases) {
        const Answer answer = Post(port, "", Framework(), Envelope(c.type));
        EXPECT_EQ(answer.status, 500) << c.type;
        EXPECT_EQ(answer.Header("X-Exception-Code"), c.code) << c.type;
        EXPECT_EQ(answer.body, c.body);
    }
}

TEST_F(RequestHandlerTest, EnvelopeErrorsAnswerCodeFourWithTheLibrarysMessage)
{
    server->SetProductVersion_("");
    Start();
    struct Case
    {
        std::string body;
        std::string message;
    };
    // Attribute names are matched with their letter case, so "id" is refused where "ID" is right.
    // The last case is a type that expects a body and gets none: the envelope's end tag reaches
    // the body reader, which has no open element for it.
    const Case cases[] = {
        {"<Req Type=\"KeepAlive\"/>", "Element 'Req' is not valid as root element."},
        {"<Request id=\"1\" Type=\"KeepAlive\"/>", "Unrecognized attribute 'id' of 'Request' element."},
        {"<Request Type=\"KeepAlive\"><Request/></Request>", "Element 'Request' must be a root element."},
        {Envelope("KeepAlive", "<X/>"), "Element 'X' is not valid as root element."},
        {Envelope("TestBody"), "Missing opening tag for element 'Request'."},
    };
    for (const Case& c : cases) {
        const Answer answer = Post(port, "", Framework(), c.body);
        EXPECT_EQ(answer.status, 500) << c.body;
        EXPECT_EQ(answer.Header("X-Exception-Code"), "4") << c.body;
        EXPECT_EQ(answer.body, c.message);
    }
    // Text inside a body-less envelope, and any SessionID, change nothing.
    EXPECT_EQ(Post(port, "", Framework(), Envelope("KeepAlive", "text", " SessionID=\"x\"")).status, 200);
}

// ---- dynamic requests: a logged-on client, and the SQL switch -----------------------------

Headers Dynamic(const std::string& kind = "Dynamic-Request")
{
    // The headers of a dynamic request. Without a session id they describe a caller who is not
    // logged on.
    return {{"X-Content-Kind", kind}, {"X-Content-Format", "MoskXML"}};
}

TEST_F(RequestHandlerTest, ADynamicRequestWithoutALoggedOnClientIsRefusedBeforeItRuns)
{
    server->SetProductVersion_("");
    Start();
    Headers unknown = Dynamic();
    unknown.emplace_back("X-Kelmar-Session-ID", "{00000000-0000-0000-0000-000000000001}");
    for (const Headers& headers : {Dynamic(), unknown}) {
        const Answer answer = Post(port, "Kelmar/UserService", headers, "<Request/>");
        EXPECT_EQ(answer.status, 500);
        EXPECT_EQ(answer.Header("X-Content-Kind"), "Http-Response-Exception");
        EXPECT_EQ(answer.Header("X-Exception-Code"), "17");
        EXPECT_EQ(answer.body, "Request is not authorized: 'Kelmar/UserService'.");
    }
    Headers wait = Dynamic("Dynamic-Request-Wait");
    wait.emplace_back("X-Wait-Token", "T1");
    EXPECT_EQ(Post(port, "Kelmar/UserService", wait, "").body, "Wait token 'T1' not found");
    // SQL text of a client waits for the switch; other services do not depend on it.
    for (const char* uri : {"SQL", "sql"}) {
        // The switch is checked before the caller, in either letter case of the URI, and its
        // refusal has no exception code. With the switch on, the same request goes on to the
        // caller check and gets code 17.
        const Answer answer = Post(port, uri, Dynamic(), "<Request/>");
        EXPECT_EQ(answer.body, "The SQL request is not enabled for this service");
        EXPECT_FALSE(answer.Has("X-Exception-Code"));
    }
    EXPECT_EQ(Post(port, "SQLMetaData", Dynamic(), "<Request/>").Header("X-Exception-Code"), "17");
    // The switch is set between a stop and a new start. Start also refreshes the port, which the
    // next Post needs.
    server->Stop();
    server->SetSqlRequestsEnabled(true);
    Start();
    const Answer answer = Post(port, "SQL", Dynamic(), "<Request/>");
    EXPECT_EQ(answer.Header("X-Exception-Code"), "17");
    EXPECT_EQ(answer.body, "Request is not authorized: 'SQL'.");
}

// A handler of the tests bound at the session's request service: counts its calls.
class CountingHandler : public Holdwell::UnknownImplBase, public Askwell::IDynamicRequestHandler
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    // Keeps a reference, so the counter must outlive the handler and each binding of it.
    explicit CountingHandler(std::atomic<int>& calls) : m_calls(calls) {}

    void HandleRequest(Holdwell::CoPtr<ZEPT::IEditProperties>& results,
                       Holdwell::CoPtrC<Askwell::IDynamicRequest>, Holdwell::CoPtr<IUnknown>) override
    {
        ++m_calls;
        // Gives the service an empty result to answer with. Without it the results pointer would
        // stay as the caller passed it.
        results = ZEPT::CreateEditProperties();
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<Askwell::IDynamicRequestHandler>(iid, this, object))
            return S_OK;
        *object = nullptr;
        // By the rules of COM a refused interface comes with a null pointer, so the pointer is
        // cleared before this return.
        return E_NOINTERFACE;
    }

private:
    std::atomic<int>& m_calls;
};

// The refusal comes before the service: a handler bound to a URI never runs for a
// caller without a logged-on client, and runs once for one with.
TEST_F(RequestHandlerTest, ABoundHandlerRunsOnlyForALoggedOnClient)
{
    server->SetProductVersion_("");
    raw->withCaller = false;
    Start();
    std::atomic<int> calls{0};
    // The service is obtained under one interface and asked for its binder interface by this
    // conversion. The check that follows stops the test if the service does not offer it.
    const Holdwell::CoPtr<Askwell::IDynamicRequestHandlerBinder> binder(
        server->GetSession()->GetServices()->GetService<Askwell::IDynamicRequestService>());
    ASSERT_FALSE(binder.IsNull());
    binder->BindHandler(u"Test/Counted", Holdwell::CoPtr<Askwell::IDynamicRequestHandler>(
                                             new Holdwell::UnknownImplT<CountingHandler>(calls)));
    const std::string sessionID = "{6F9619FF-8B86-D011-B42D-00C04FC964FE}";
    const std::string kCounted = "<DynamicRequest Name=\"Count\"/>";
    Headers unknown = Dynamic();
    unknown.emplace_back("X-Kelmar-Session-ID", sessionID);
    // One caller sends no session id, the other an id that no client has yet. Neither reaches the
    // handler, so its counter stays at 0.
    for (const Headers& headers : {Dynamic(), unknown})
        EXPECT_EQ(Post(port, "Test/Counted", headers, kCounted).Header("X-Exception-Code"), "17");
    EXPECT_EQ(calls.load(), 0);

    const NetClientTokenPtr token(new KelmarNetSrv::NetClientToken(
        server->GetSession()->GetServices().Get(), KelmarUser::UserID(String(u"U-CLERK")), W(sessionID)));
    server->AddClientToken(token);
    // These are the very headers refused before. What changed is that a client with this session
    // id is now registered.
    const Answer passed = Post(port, "Test/Counted", unknown, kCounted);
    EXPECT_FALSE(passed.Has("X-Exception-Code")) << passed.body;
    EXPECT_EQ(calls.load(), 1);
    server->RemoveClientToken(token, true);
    // The handler refers to the local counter, so its binding is removed before the counter goes
    // out of scope.
    binder->UnbindHandler(u"Test/Counted");
}

// ---- the reader fed directly ---------------------------------------------------------------

class ReaderTest : public RequestHandlerTest
{
protected:
    ReaderTest()
    {
        server->SetProductVersion_("");
        Start();
    }
    // Takes ownership of a reader passed in and destroys it on return. By default each call gets a
    // fresh one, so no state of an earlier body is left over.
    Holdwell::AutoPtr<Response> Read(const std::string& body, XMLRequestReader* reader = nullptr)
    {
        Holdwell::AutoPtr<XMLRequestReader> owned(reader ? reader : new TestReader(raw));
        return owned->GetResponse(body.data(), static_cast<int>(body.size()), Markwell::XMLUTF8);
    }
    // Returns code and message of the failure. An error without a code also gives -1, so success
    // is recognised by the empty message, not by the number.
    std::pair<int, std::string> Failure(const std::string& body)
    {
        const Faulter::ExceptionInfoPtr info = KelmarTest::Raised([&] { Read(body); });
        if (!info)
            return {-1, std::string()};
        return {KelmarTest::CodeOf(info), info->GetMessage()};
    }
};

// The events part binds the client of the session id to the request's thread, where
// the reader finds it; once the client is removed its session id is refused.
TEST_F(RequestHandlerTest, ARegisteredClientsSessionIdPassesUntilTheClientIsRemoved)
{
    server->SetProductVersion_("");
    raw->withCaller = false;
    Start();
    const std::string sessionID = "{6F9619FF-8B86-D011-B42D-00C04FC964FF}";
    const NetClientTokenPtr token = AddClerk(sessionID);
    Headers headers = Framework();
    headers.emplace_back("X-Kelmar-Session-ID", sessionID);
    const Answer passed = Post(port, "", headers, Envelope("KeepAlive"));
    EXPECT_EQ(passed.status, 200) << passed.body;
    EXPECT_EQ(passed.body, "<Response Result=\"Success\">\r\n</Response>");
    Headers dynamic = Dynamic();
    dynamic.emplace_back("X-Kelmar-Session-ID", sessionID);
    // Dynamic requests use the same session id header and the same registry as framework requests,
    // so one logon opens both.
    EXPECT_FALSE(Post(port, "Kelmar/UserService", dynamic, "<Request/>").Has("X-Exception-Code"));
    // The binding belongs to the thread that served the request; the test's own thread gets none
    // from it.
    EXPECT_TRUE(server->GetCurrentThreadClientToken().IsNull());
    server->RemoveClientToken(token, true);
    const Answer refused = Post(port, "", headers, Envelope("KeepAlive"));
    EXPECT_EQ(refused.Header("X-Exception-Code"), "17");
    EXPECT_EQ(Post(port, "Kelmar/UserService", dynamic, "<Request/>").Header("X-Exception-Code"), "17");
}

// Nobody who has not logged on makes the server take a body of more than 64 KiB, of
// any kind of request: it is refused from its head.
TEST_F(RequestHandlerTest, ABodyBeyond64KiBNeedsTheSessionOfALoggedOnClient)
{
    server->SetProductVersion_("");
    raw->withCaller = false;
    Start();
    const std::string sessionID = "{6F9619FF-8B86-D011-B42D-00C04FC964FF}";
    const NetClientTokenPtr token = AddClerk(sessionID);
    // Fills the envelope with blanks in front of its end tag, whose ten characters are cut off and
    // put back, so the result has exactly `size` bytes. `size` must not be below the envelope's
    // own length, or the unsigned difference would wrap.
    const auto padded = [](std::size_t size) {
        const std::string envelope = Envelope("KeepAlive");
        return envelope.substr(0, envelope.size() - 10) + std::string(size - envelope.size(), ' ') +
               "</Request>";
    };
    const std::string refused = "Http body of 65537 bytes exceeds the limit of 65536 bytes";
    // Takes the headers by value and so leaves the caller's list unchanged.
    const auto with = [](Headers headers, const std::string& session) {
        if (!session.empty())
            headers.emplace_back("X-Kelmar-Session-ID", session);
        return headers;
    };
    // 64 KiB are 65536 bytes: that size is still taken and fails only at the authorisation, while
    // one byte more is refused for its size unless the session is known.
    const struct
    {
        const char* name;
        Headers headers;
        std::size_t size;
        std::string body; // of the answer
    } cases[] = {
        {"no session", Framework(), 65537, refused},
        {"an unknown session", with(Framework(), "{00000000-0000-0000-0000-000000000000}"), 65537, refused},
        {"a dynamic request", Dynamic(), 65537, refused},
        {"no session, 64 KiB", Framework(), 65536, "Request is not authorized: "},
        {"the session", with(Framework(), sessionID), 65537, "<Response Result=\"Success\">\r\n</Response>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer answer = Post(port, "", c.headers, padded(c.size));
        // Compares the beginning of the answer, because the authorisation message goes on after
        // the expected text.
        EXPECT_EQ(answer.body.substr(0, c.body.size()), c.body);
    }
    server->RemoveClientToken(token, true);
}

TEST_F(ReaderTest, OnlyTheTablesNamesAsWrittenReachTheirRows)
{
    const Holdwell::AutoPtr<Response> keepAlive = Read(Envelope("KeepAlive", "", " ID=\"R7\""));
    ASSERT_TRUE(keepAlive);
    // The cast shows that the row of this name made the right kind of response, which the answer's
    // bytes alone would not tell.
    EXPECT_NE(dynamic_cast<KeepAliveResponse*>(keepAlive.Get()), nullptr);
    EXPECT_EQ(U8(keepAlive->GetID().GetString()), "R7");
    for (const char* typeText :
         {"keepalive", "KEEPALIVE", "Transaction", "ReturnKeyRange", "logoff", "", "downloaddatalog"}) {
        const std::string type = typeText;
        // The message repeats the type as it was sent. Code 20 rather than 17 shows that the
        // caller check was passed and the lookup failed.
        EXPECT_EQ(Failure(Envelope(type)), std::make_pair(20, "Request is not recognized: '" + type + "'."));
    }
    // Fixes the number of rows: whoever adds or removes a request type has to change it here too.
    EXPECT_EQ(server->GetRequestTable_().Count(), 82);
}

// The save types reach the server's factory with their definition set and kind; the
// body is then the save reader's.
TEST_F(ReaderTest, ASaveRequestTakesItsDefinitionSetAndKind)
{
    // The error comes from the save reader, after the factory has made the response, so the
    // factory's records are set although the request fails. The code is -1 because this error has
    // none.
    EXPECT_EQ(
        Failure(Envelope("SaveNewPropertyDocument", "<SaveDocument/>")),
        std::make_pair(-1, std::string("Missing attribute 'DocumentStatus' for element 'SaveDocument'.")));
    EXPECT_EQ(raw->saves.load(), 1);
    EXPECT_TRUE(raw->saveWasProperty);
    EXPECT_TRUE(raw->saveWasNew);
    EXPECT_EQ(Failure(Envelope("SaveDocument", "<SaveDocument DocumentStatus=\"dsDone\"/>")).second,
              "Attribute 'DocumentStatus' of element 'SaveDocument' may not have value 'dsDone'.");
    // The second request overwrites both records, which shows that definition set and kind come
    // from the type name of each request.
    EXPECT_FALSE(raw->saveWasProperty);
    EXPECT_FALSE(raw->saveWasNew);
}

// Reading ends when the last open element is popped. In the first body that happens at the end tag
// of the outer "A", so the names seen are A, B, B, and the second "A" and the otherwise refused
// "C" are not reached.
TEST_F(ReaderTest, TheBodyReaderSeesOneTopLevelElementAndNothingAfterIt)
{
    // Nested elements pop at their own end tags; text is dropped; what follows the
    // body is never read, not even a malformed tail.
    const Holdwell::AutoPtr<Response> read =
        Read(Envelope("TestBody", "<A>text<B>x</B><B/></A><A/><C/><unclosed>"));
    ASSERT_TRUE(read);
    EXPECT_EQ(static_cast<BodyResponse&>(*read).seen, (std::vector<std::string>{"A", "B", "B"}));
    const Holdwell::AutoPtr<Response> malformedTail = Read("<Request Type=\"TestBody\"><A/><<<");
    EXPECT_TRUE(malformedTail);
    struct Case
    {
        std::string inside;
        std::string message;
    };
    // An unpushed "N" fails in two ways. Alone, its end tag finds nothing open and lacks an
    // opening tag; inside "A" it finds "A" on top, which then counts as not closed.
    const Case cases[] = {
        {"<N/>", "Missing opening tag for element 'N'."},
        {"<A><N/></A>", "Missing closing tag for element 'A'."},
        {"<A><Z/></A>", "Unrecognized element 'Z'."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Failure(Envelope("TestBody", c.inside)), std::make_pair(-1, c.message)) << c.inside;
}

// ---- responses and errors ------------------------------------------------------------------------

TEST(ServerErrorInfoTest, WritesItsClassCodeMessageAndContextAndCopiesItsMessage)
{
    const Faulter::ExceptionInfoPtr info(new ServerErrorInfo(4, "x", ""));
    EXPECT_EQ(KelmarTest::Written(*info), "KelmarNetSrv::ServerErrorInfo: ErrCode='4' Msg='x' Context=''");
    const Faulter::ExceptionInfoPtr longer(new ServerErrorInfo(17, "message", ""));
    // A buffer of one character has room for the terminator alone. The '?' must be replaced by it,
    // or the string made from the buffer below would read past its end.
    char one[1] = {'?'};
    longer->GetMessage(one, 1);
    EXPECT_EQ(std::string(one), "");
    char buffer[32];
    longer->GetMessage(buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), "message");
    EXPECT_EQ(KelmarTest::CodeOf(longer), 17);
}

TEST_F(ReaderTest, AFileIsCopiedUnchangedAndANameWithoutFileWritesNothing)
{
    std::string bytes;
    // Since 7 is odd, 256 steps run through every byte value: i = 37 gives 259, so byte 3. The
    // file thus holds zeros, line ends and values above 127, and a copy that converts text or
    // stops at a zero would differ.
    for (int i = 0; i < 5000; ++i)
        bytes += static_cast<char>(i * 7 % 256);
    const std::filesystem::path file = folder.Path("answer.bin");
    // The unnamed stream is destroyed at the end of the statement, which writes out and closes the
    // file before it is read.
    std::ofstream(file, std::ios::binary) << bytes;
    for (const std::string& name : {std::string(), folder.Path("missing.bin").string(), file.string()}) {
        const auto stream = Streams::DynamicMemTextWriteStreamT<char>::Create();
        Response::WriteResponseFromFile(TextWriteStreamPtr(stream), W(name));
        const Textura::StringT<char> written = stream->GetString();
        // Built with the length, because the bytes contain zeros that would end a plain C string
        // early.
        EXPECT_EQ(std::string(written.c_str(), written.Length()),
                  name == file.string() ? bytes : std::string());
    }
}

} // namespace
