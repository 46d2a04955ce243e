/*
 * Runs dynamic requests over HTTP on loopback and checks both ends of the exchange. One fixture
 * puts a real server, its redirector and an in-process service behind a client service; the other
 * sets the client service against a peer that plays fixed answers. A request that outlasts the
 * redirector's wait time gets a wait answer with a token, and follow-ups carrying that token fetch
 * the result later. Most timing checks rest on this, so the wait times, sleeps and poll intervals
 * set here belong together and should be changed together.
 */
#include "wirely_ScriptedPeer.h"
#include "wirely_TestSupport.h"

#include "dynamicrequests/wirely_dynamicrequest.h"
#include "dynamicrequests/wirely_workthread.h"
#include "wirely_dynamicrequestredirector.h"
#include "wirely_dynamicrequests.h"
#include "wirely_httpclient.h"
#include "wirely_httpserver.h"

#include <Askwell_QueryParam.h>
#include <Askwell_SOAP.h>
#include <Askwell_Sets.h>
#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Tablora_DynamicRequests.h>
#include <ZEPT_Properties.h>
#include <vosk_EventSource.h>
#include <vosk_XMLWriteStream.h>

#include <gtest/gtest.h>

#include <platform/thread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Wirely;
using Str = Textura::StringT<char>;
using WStr = Textura::StringT<char16_t>;
using RequestPtr = Holdwell::CoPtr<Askwell::IDynamicRequest>;
using Props = Holdwell::CoPtr<ZEPT::IEditProperties>;
using Askwell::QueryValue;
using WirelyTest::Answer;
using WirelyTest::Raised;
using WirelyTest::RaisedBy;
using WirelyTest::ScriptedPeer;
using WirelyTest::Step;
using WirelyTest::Text;
using namespace std::chrono_literals;

std::u16string U16(const WStr& s)
{
    return std::u16string(s.c_str(), static_cast<std::size_t>(s.Length()));
}

Str Narrow(const std::string& s)
{
    return Str(s.c_str(), static_cast<int>(s.size()));
}

// Offers what a test gives it by interface id.
class Environment : public Holdwell::UnknownImplBase, public vosk::IServiceEnvironment
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    void Offer(const GUID& iid, IUnknown* service)
    {
        // Kept in a CoPtr, so the service is held for as long as the environment lives. With two
        // offers under one id the earlier one answers.
        m_Offers.emplace_back(iid, Holdwell::CoPtr<IUnknown>(service, true));
    }
    HRESULT GetService(REFIID iid, void** service) override
    {
        *service = nullptr;
        for (const auto& offer : m_Offers)
            if (IsEqualGUID(iid, offer.first))
                return offer.second->QueryInterface(iid, service);
        // `*service` was set to null above, so a miss leaves no stale pointer behind. The last
        // test uses an environment without offers to reach this.
        return E_NOINTERFACE;
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<vosk::IServiceEnvironment>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    std::vector<std::pair<GUID, Holdwell::CoPtr<IUnknown>>> m_Offers;
};

using EnvironmentPtr = Holdwell::CoPtr<Environment>;

// A client environment whose HTTP client goes to 127.0.0.1:`port`.
EnvironmentPtr ClientEnvironment(int port)
{
    const EnvironmentPtr environment(new Holdwell::UnknownImplT<Environment>);
    const Holdwell::CoPtr<IHttpClient> client = CreateHttpClient();
    Lexmoor::ConnectionString settings;
    settings.SetValue(u"Host", WStr(Str(("127.0.0.1:" + std::to_string(port)).c_str())));
    // Bounds each receive of the client to 5 s, so that a server that stays silent fails the test
    // rather than hanging it.
    settings.SetValue(u"ReceiveTimeout", u"5000");
    client->SetConnectionString(settings);
    // The client service finds its HTTP client by this interface id, so the offer has to be made
    // under exactly this one.
    environment->Offer(uuidT<IHttpClientProvider>::uuid(),
                       Holdwell::CoPtr<IHttpClientProvider>(client).Get());
    return environment;
}

// A gate that handlers wait at (at most 5 s) until the test opens it.
class Gate
{
public:
    void Open()
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        // There is no way to close the gate again: handlers that come later pass at once, and a
        // second Open, as in TearDown after a test that opened it, changes nothing.
        m_bOpen = true;
        m_Changed.notify_all();
    }
    void Pass()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        // Counted before the wait and not taken back afterwards, so the number means handlers that
        // have reached the gate, including those that have left it. The notification wakes
        // AwaitWaiting, which shares the condition variable with Open.
        ++m_nWaiting;
        m_Changed.notify_all();
        m_Changed.wait_for(lock, 5s, [this] { return m_bOpen; });
    }
    // Waits (at most 5 s) until `count` handlers wait at the gate.
    bool AwaitWaiting(int count)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        // False when fewer than `count` handlers came within 5 s. Since a handler leaves the gate
        // by itself after 5 s, a true result is proof of waiting handlers just for a short while.
        return m_Changed.wait_for(lock, 5s, [&] { return m_nWaiting >= count; });
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_bOpen = false;
    int m_nWaiting = 0;
};

// The handler of "Test/Echo": "Echo" answers its parameters, "Fail" raises code 5
// "boom", "Sleep" sleeps "ms" and answers "Done", "Gate" waits at the gate.
class TestHandler : public Holdwell::UnknownImplBase, public Askwell::IDynamicRequestHandler
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    // The handler keeps a reference, so the gate has to outlive it and the threads that run it.
    explicit TestHandler(Gate& gate) : m_Gate(gate) {}

    void HandleRequest(Props& results, Holdwell::CoPtrC<Askwell::IDynamicRequest> request,
                       Holdwell::CoPtr<IUnknown>) override
    {
        const std::u16string name = U16(request->GetName());
        // Raises before `results` is set, so the error is the whole outcome of the request.
        if (name == u"Fail")
            Faulter::ThrowExceptionWithCode_(5, "boom", 4);
        if (name == u"Sleep")
            std::this_thread::sleep_for(
                std::chrono::milliseconds(ZEPT::GetIntProperty(request->GetParams(), u"ms", 0)));
        if (name == u"Gate")
            m_Gate.Pass();
        // Made after the sleep or the gate, so a waiting request has no result set yet.
        results = ZEPT::CreateEditProperties();
        if (name == u"Echo") {
            // A request that has had no parameter set holds a null parameter set; its echo is then
            // an empty result set.
            if (request->GetParams())
                ZEPT::CopyProperties(results, request->GetParams());
        } else {
            // Reached by "Sleep" and "Gate", and also by a name the handler does not know, so a
            // mistyped name in a test still answers "Done".
            results->SetProperty(u"Done", true);
        }
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<Askwell::IDynamicRequestHandler>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    Gate& m_Gate;
};

// Counts the client service's events.
class ServiceListener : public Holdwell::UnknownImplBase, public IDynamicRequestServiceEvents
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    void AfterExecute(RequestPtr) override { ++after; }
    void BeforeExecute(RequestPtr) override { ++before; }
    void WhileWaiting() override { ++waiting; }

    std::atomic<int> after{0}, before{0}, waiting{0};

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IDynamicRequestServiceEvents>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// A listener of the redirector that refuses with `code` (no code when 0) while `refuse`.
class RedirectorListener : public Holdwell::UnknownImplBase, public IHttpServerRequestHandlerEvents
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    void AfterHandleRequest(HttpRequest&, HttpResponse&) override { ++after; }
    void BeforeHandleRequest(HttpRequest&, HttpResponse&) override
    {
        // Counted before a refusal raises, so a refused request shows in `before` but has no part
        // in `after`.
        ++before;
        if (!refuse)
            return;
        // With a code the exception carries it to the client; without one the client must see the
        // same message and no code at all, not a code of 0.
        if (code != 0)
            Faulter::ThrowExceptionWithCode_(code, "no session", 10);
        Faulter::ThrowException_("no session", 10);
    }

    // The counters are atomic as the server's threads raise these events. `refuse` and `code` are
    // plain fields, so a test may change them just while no request is under way.
    std::atomic<int> after{0}, before{0};
    bool refuse = false;
    int code = 0;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IHttpServerRequestHandlerEvents>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// Registers `listener` (through its interface I) at the event source of `owner`.
template <class I, class O, class L>
void Listen(const Holdwell::CoPtr<O>& owner, const Holdwell::CoPtr<L>& listener)
{
    Holdwell::CoPtr<vosk::IEventSource>(owner)->RegisterListener(static_cast<I*>(listener.Get()));
}

// The HTTP server with a redirector over Tablora's in-process service (handler bound to
// "Test/Echo" and "Test/Tür"), and a client service going there, on loopback.
class DynamicRequestLoop : public ::testing::Test
{
protected:
    // The order follows what each part needs: handlers are bound before the server accepts
    // requests, the server must have started before its port is known, and the client environment
    // needs that port.
    void StartLoop(const DynamicRequestRedirectorSettings& settings)
    {
        m_pServerEnvironment = EnvironmentPtr(new Holdwell::UnknownImplT<Environment>);
        m_pServerService = Tablora::CreateDynamicRequestService(m_pServerEnvironment.Get());
        const Holdwell::CoPtr<Askwell::IDynamicRequestHandler> handler(
            new Holdwell::UnknownImplT<TestHandler>(m_Gate));
        const Holdwell::CoPtr<Askwell::IDynamicRequestHandlerBinder> binder(m_pServerService);
        binder->BindHandler(u"Test/Echo", handler);
        // One handler serves both URIs. This one holds a character outside ASCII, for the test
        // that sends it through the request line.
        binder->BindHandler(u"Test/T\u00FCr", handler);
        m_pRedirector = CreateDynamicRequestRedirector(m_pServerService, settings);
        m_pServer = CreateHttpServer();
        m_pServer->AttachRequestHandler(m_pRedirector, true);
        // Port 0 lets the platform choose, so tests that run side by side do not collide. The
        // address keeps the server on loopback.
        m_pServer->Start(0, "127.0.0.1");
        m_nPort = m_pServer->GetBoundPort();
        m_pClientEnvironment = ClientEnvironment(m_nPort);
        DynamicRequestServiceSettings client;
        // Short intervals in milliseconds: a long request is asked for again after 50 ms, and the
        // wait in between is cut into slices of 10 ms.
        client.PollInterval = 50;
        client.WaitSlice = 10;
        m_pClientService = CreateDynamicRequestService(m_pClientEnvironment.Get(), client);
    }
    void SetUp() override
    {
        DynamicRequestRedirectorSettings settings;
        // Divides the test requests in two kinds. An echo ends well within 200 ms and is answered
        // directly; the 600 ms sleep outlasts it and gets a wait answer.
        settings.WaitTime = 200;
        StartLoop(settings);
    }
    void TearDown() override
    {
        // Opened first so that handlers still held at the gate can end. Otherwise stopping the
        // server could have to sit out their 5 s.
        m_Gate.Open();
        StopLoop();
    }
    void StopLoop()
    {
        // There is nothing to stop when StartLoop did not get as far as making the server.
        if (!m_pServer)
            return;
        // Stop comes first so that no new response thread starts, then those under way get up to 5
        // s. The redirector is detached last, when they should be done with it.
        m_pServer->Stop();
        m_pServer->WaitForResponseThreads(5000);
        m_pServer->AttachRequestHandler(m_pRedirector, false);
    }
    void Restart(const DynamicRequestRedirectorSettings& settings)
    {
        // The gate is kept, while services, redirector, server and port are new. Sockets and
        // requests have to be made after this call, as earlier ones belong to the loop that was
        // stopped.
        StopLoop();
        StartLoop(settings);
    }

    RequestPtr NewRequest(const char16_t* name, const char16_t* uri = u"Test/Echo") const
    {
        const RequestPtr request = m_pClientService->CreateRequest();
        request->SetURI(uri);
        request->SetName(name);
        return request;
    }

    // A raw connection to the server (every receive bounded by 5 s).
    WirelyTest::SocketPtr Connect() const
    {
        const WirelyTest::SocketPtr socket = WirelyTest::WrapHandle(WirelyTest::ConnectLoopback(m_nPort));
        // Set here because the descriptor comes from a plain connect, which leaves receives
        // without a limit.
        socket->SetReceiveTimeout(5000);
        return socket;
    }
    static HttpRequest DynamicRequest(const char* format, const std::string& body)
    {
        HttpRequest request;
        request.SetURI("Test/Echo");
        request.SetHeader("X-Content-Kind", "Dynamic-Request");
        // The format is passed on just as the test gives it, so tests can try other letter cases
        // and formats the redirector does not know.
        request.SetHeader("X-Content-Format", format);
        request.SetBody(Narrow(body));
        return request;
    }
    static HttpRequest FollowUp(const Str& token)
    {
        HttpRequest request;
        request.SetURI("Test/Echo");
        // A follow-up has no body and names no request: the token alone ties it to the answer that
        // is waiting.
        request.SetHeader("X-Content-Kind", "Dynamic-Request-Wait");
        request.SetHeader("X-Wait-Token", token);
        return request;
    }
    static HttpResponse Exchange(const WirelyTest::SocketPtr& socket, const HttpRequest& request)
    {
        // The connection is left open afterwards, so a caller can send its follow-up on the same
        // socket.
        WriteHttpRequestToSocket(request, socket);
        HttpResponse response;
        ReadHttpResponseFromSocket(response, socket);
        return response;
    }
    // The raw answer to `request` on a new connection, until the server closes it.
    std::string RawAnswer(const HttpRequest& request) const
    {
        const int fd = WirelyTest::ConnectLoopback(m_nPort);
        const std::string text = Text(request.ToString());
        WirelyTest::SendText(fd, text);
        // Returns the bytes as they came, so status line, header lines and body can be checked
        // without the library's own reader. It comes back at the server's close or after 5 s of
        // silence.
        const std::string answer = WirelyTest::ReadUntilEnd(fd);
        ::close(fd);
        return answer;
    }

    // Declared before the services and the server. Members are destroyed in reverse order, so the
    // gate is still there when the handlers that refer to it go.
    Gate m_Gate;
    EnvironmentPtr m_pServerEnvironment;
    Holdwell::CoPtr<Askwell::IDynamicRequestService> m_pServerService;
    Holdwell::CoPtr<IHttpServerRequestHandler> m_pRedirector;
    Holdwell::CoPtr<IHttpServer> m_pServer;
    int m_nPort = 0;
    EnvironmentPtr m_pClientEnvironment;
    Holdwell::CoPtr<Askwell::IDynamicRequestService> m_pClientService;
};

// 600 ms is three times the fixture's wait time of 200 ms, so this request gets a wait answer
// first.
const char kSleepBody[] = "<DynamicRequest Name=\"Sleep\"><Params><Property Name=\"ms\" Type=\"Integer\" "
                          "Value=\"600\"/></Params></DynamicRequest>";
const char kEchoBody[] = "<DynamicRequest Name=\"Echo\"><Params><Property Name=\"A\" Type=\"Integer\" "
                         "Value=\"3\"/></Params></DynamicRequest>";

// ---- end to end -----------------------------------------------------------------------

// The parameters of the echo: scalars, a string set, and a data set whose column holds
// a data set.
Props EchoParams()
{
    const Props params = ZEPT::CreateEditProperties();
    // Letters outside ASCII test the encoding, and the characters that are markup in XML test the
    // escaping, on the way there and back.
    params->SetProperty(u"S", ZEPT::VariantValue(WStr(u"gr\u00FC\u00DFe <&>")));
    params->SetProperty(u"B", true);
    // Negative, so that the sign has to survive being written as text.
    params->SetProperty(u"I", -42);
    const Holdwell::CoPtr<Askwell::IStringset> strings = Askwell::CreateMemoryStringset();
    Holdwell::CoPtr<Askwell::IEditStringset>(strings)->Add(u"a");
    Holdwell::CoPtr<Askwell::IEditStringset>(strings)->Add(u"b\u00E4");
    params->SetProperty(u"Set", QueryValue(strings));
    const Holdwell::CoPtr<Askwell::IDataset> inner = Askwell::CreateMemoryDataset();
    const Props innerRow = ZEPT::CreateEditProperties();
    innerRow->SetProperty(u"N", 7);
    Holdwell::CoPtr<Askwell::IEditDataset>(inner)->Add(Holdwell::CoPtrC<ZEPT::IProperties>(innerRow));
    const Holdwell::CoPtr<Askwell::IDataset> outer = Askwell::CreateMemoryDataset();
    const Props row = ZEPT::CreateEditProperties();
    row->SetProperty(u"Name", ZEPT::VariantValue(WStr(u"row")));
    // A data set inside a column of another one makes the writer and the reader work recursively.
    row->SetProperty(u"Inner", QueryValue(inner));
    Holdwell::CoPtr<Askwell::IEditDataset>(outer)->Add(Holdwell::CoPtrC<ZEPT::IProperties>(row));
    params->SetProperty(u"Rows", QueryValue(outer));
    return params;
}

void ExpectEchoed(const Holdwell::CoPtrC<ZEPT::IProperties>& results)
{
    // The ASSERT macros leave just this function. The test that called it goes on, with the
    // failure recorded.
    ASSERT_TRUE(results);
    const Props sent = EchoParams();
    for (const char16_t* name : {u"S", u"B", u"I"}) {
        const QueryValue want = ZEPT::GetProperty(ZEPT::IPropertiesPtrC(sent), name);
        // The type names are compared besides the values checked below, so a number or a truth
        // value that came back as text fails here.
        const QueryValue got = ZEPT::GetProperty(results, name);
        EXPECT_EQ(Text(want.GetTypeName()), Text(got.GetTypeName())) << Text(Str(WStr(name)));
    }
    EXPECT_EQ(u"gr\u00FC\u00DFe <&>", U16(ZEPT::GetStringProperty(results, u"S", u"")));
    EXPECT_TRUE(ZEPT::GetBoolProperty(results, u"B", false));
    EXPECT_EQ(-42, ZEPT::GetIntProperty(results, u"I", 0));
    const auto strings = Askwell::ValueInterface<Askwell::IStringset>(ZEPT::GetProperty(results, u"Set"));
    ASSERT_TRUE(strings);
    ASSERT_EQ(2, strings->GetCount());
    // A set stands at its first element when it is received, so Peek comes before the first Next.
    // The strings have to come back in the order in which EchoParams added them.
    EXPECT_EQ(u"a", U16(strings->Peek()));
    strings->Next();
    EXPECT_EQ(u"b\u00E4", U16(strings->Peek()));
    const auto rows = Askwell::ValueInterface<Askwell::IDataset>(ZEPT::GetProperty(results, u"Rows"));
    ASSERT_TRUE(rows);
    ASSERT_EQ(1, rows->GetCount());
    EXPECT_EQ(u"row", U16(ZEPT::GetStringProperty(rows->Peek(), u"Name", u"")));
    const auto inner = Askwell::ValueInterface<Askwell::IDataset>(ZEPT::GetProperty(rows->Peek(), u"Inner"));
    ASSERT_TRUE(inner);
    ASSERT_EQ(1, inner->GetCount());
    // The default is 0, which differs from the 7 sent, so a missing property cannot pass for the
    // right one.
    EXPECT_EQ(7, ZEPT::GetIntProperty(inner->Peek(), u"N", 0));
}

template <class F>
Str WrittenXml(F&& write)
{
    const auto memory = Streams::DynamicMemTextWriteStreamT<char>::Create();
    // 65001 is the Windows code page number of UTF-8. The XML stream is a temporary that is gone
    // at the end of this statement, so it is let go before the text is read from memory.
    write(vosk::CreateXMLWriteStream(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(memory), 65001));
    return memory->GetString();
}

TEST_F(DynamicRequestLoop, EchoComesBackWithEqualValuesInMoskXMLAndSOAP)
{
    {
        SCOPED_TRACE("MoskXML through the client service");
        const RequestPtr request = NewRequest(u"Echo");
        request->SetParams(EchoParams());
        request->Execute();
        ExpectEchoed(request->GetResults());
    }
    {
        SCOPED_TRACE("SOAP over a raw connection");
        const RequestPtr request = NewRequest(u"Echo");
        // The SOAP form qualifies its elements, so the request needs a namespace here, which the
        // MoskXML run does without.
        request->SetNamespace(u"http://www.kelmar.org/Test/Echo/XMLSchema");
        request->SetParams(EchoParams());
        const Str body = WrittenXml([&](const vosk::IXMLWriteStreamPtr& stream) {
            Askwell::SOAP::WriteDynamicRequestToXML(stream,
                                                    Holdwell::CoPtrC<Askwell::IDynamicRequest>(request));
        });
        // Sent in small letters while the answer names the format "SOAP", which shows that the
        // redirector compares without regard to case and answers with its own spelling.
        const HttpResponse answer = Exchange(Connect(), DynamicRequest("soap", Text(body)));
        EXPECT_EQ(200, answer.GetStatusCode());
        EXPECT_EQ("Dynamic-Response", Text(answer.GetHeader("X-Content-Kind")));
        EXPECT_EQ("SOAP", Text(answer.GetHeader("X-Content-Format")));
        EXPECT_EQ("application/soap+xml; charset=\"utf-8\"", Text(answer.GetHeader("Content-Type")));
        const Props results = ZEPT::CreateEditProperties();
        const Str xml = answer.GetBody();
        // The request object that wrote the body is passed in again, so the results are read
        // against the same name and namespace. ExpectEchoed then applies the same checks to both
        // formats.
        Askwell::SOAP::ReadDynamicRequestResultsFromXML(
            results, Holdwell::CoPtrC<Askwell::IDynamicRequest>(request),
            Textura::LightStringT<char>(xml.c_str(), xml.Length()));
        ExpectEchoed(ZEPT::IPropertiesPtrC(results));
    }
}

TEST_F(DynamicRequestLoop, HandlerErrorReachesTheCallerWithItsCode)
{
    // The way through the client service: the exception raised in the handler on the server must
    // come out of Execute here with its text and its code.
    const Raised raised = RaisedBy([&] { NewRequest(u"Fail")->Execute(); });
    EXPECT_EQ("boom", raised.message);
    EXPECT_TRUE(raised.hasCode);
    EXPECT_EQ(5, raised.code);

    const std::string mosk = RawAnswer(DynamicRequest("MoskXML", "<DynamicRequest Name=\"Fail\"/>"));
    // A find that gives 0 means that the answer starts with this text.
    EXPECT_EQ(0u, mosk.find("HTTP/1.0 500 Internal Server Error\r\n")) << mosk;
    for (const char* line :
         {"\r\nX-Content-Kind: Dynamic-Response-Exception\r\n", "\r\nX-Exception-Code: 5\r\n",
          "\r\nContent-Length: 4\r\n", "\r\nContent-Type: text/xml; charset=\"utf-8\"\r\n"})
        EXPECT_NE(std::string::npos, mosk.find(line)) << line << mosk;
    // The last 8 characters are the empty line (4) and the message (4), which agrees with the
    // Content-Length of 4 above. The body is the bare message, with no XML around it.
    EXPECT_EQ("\r\n\r\nboom", mosk.substr(mosk.size() - 8)) << mosk;

    // In SOAP the same failure comes as a fault within an envelope, while kind and code stay in
    // the same headers as for MoskXML.
    const std::string soap = RawAnswer(DynamicRequest(
        "SOAP", "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Body>"
                "<Fail xmlns=\"urn:t\"/></env:Body></env:Envelope>"));
    EXPECT_EQ(0u, soap.find("HTTP/1.0 500 Internal Server Error\r\n")) << soap;
    EXPECT_NE(std::string::npos, soap.find("\r\nContent-Type: application/soap+xml; charset=\"utf-8\"\r\n"));
    EXPECT_NE(std::string::npos, soap.find("\r\nX-Content-Kind: Dynamic-Response-Exception\r\n"));
    EXPECT_NE(std::string::npos, soap.find("\r\nX-Exception-Code: 5\r\n"));
    // Leaves the namespace prefix open, as the closing bracket follows the element name whatever
    // prefix stands before it.
    EXPECT_NE(std::string::npos, soap.find("Fault>")) << soap;
    EXPECT_NE(std::string::npos, soap.find("boom")) << soap;
}

TEST_F(DynamicRequestLoop, SecondRunReadsIntoTheFirstRunsResultSetAndWideURIsRoundTrip)
{
    const RequestPtr request = NewRequest(u"Echo", u"Test/T\u00FCr");
    request->SetParam(u"A", 1);
    request->Execute();
    const Holdwell::CoPtrC<ZEPT::IProperties> first = request->GetResults();
    ASSERT_TRUE(first);
    // A new empty set drops A from what is sent. The A = 1 found after the second run can then
    // have come from the first run alone.
    request->SetParams(ZEPT::CreateEditProperties());
    request->SetParam(u"B", 2);
    request->Execute();
    // The same object, not an equal one: a caller who kept the results of the first run sees those
    // of the second arrive in it.
    EXPECT_EQ(first.Get(), request->GetResults().Get());
    EXPECT_EQ(1, ZEPT::GetIntProperty(first, u"A", 0));
    EXPECT_EQ(2, ZEPT::GetIntProperty(first, u"B", 0));
    auto* own = static_cast<Wirely_DynamicRequests_Impl::DynamicRequest*>(
        Holdwell::CoPtr<Wirely_DynamicRequests_Impl::DynamicRequest>(request).Get());
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->ContainsResult(u"B"));
    EXPECT_FALSE(own->ContainsResult(u"C"));
}

TEST_F(DynamicRequestLoop, LongRequestIsFollowedUpUntilItsResult)
{
    const Holdwell::CoPtr<ServiceListener> listener(new Holdwell::UnknownImplT<ServiceListener>);
    Listen<IDynamicRequestServiceEvents>(m_pClientService, listener);
    const RequestPtr request = NewRequest(u"Sleep");
    request->SetParam(u"ms", 600);
    // Returns with the result although the server answered "wait" at first: the follow-ups happen
    // inside this call.
    request->Execute();
    EXPECT_TRUE(ZEPT::GetBoolProperty(request->GetResults(), u"Done", false));
    // How many slices pass depends on the machine, so just one is demanded. The two events around
    // the call must come once, however many follow-ups it takes.
    EXPECT_GT(listener->waiting.load(), 0);
    EXPECT_EQ(1, listener->before.load());
    EXPECT_EQ(1, listener->after.load());
}

// ---- the redirector ---------------------------------------------------------------------

TEST_F(DynamicRequestLoop, WaitTokensAreRandomAndCollectedOnce)
{
    const WirelyTest::SocketPtr socket = Connect();
    // The 600 ms sleep outlasts the wait time, so this answer comes after about 200 ms and brings
    // a token in place of a result.
    const HttpResponse wait = Exchange(socket, DynamicRequest("MoskXML", kSleepBody));
    EXPECT_EQ(200, wait.GetStatusCode());
    EXPECT_EQ("Dynamic-Response-Wait", Text(wait.GetHeader("X-Content-Kind")));
    const Str token = wait.GetHeader("X-Wait-Token");
    EXPECT_TRUE(std::regex_match(Text(token), std::regex("[0-9a-f]{32}"))) << Text(token);
    EXPECT_EQ(0, wait.GetBody().Length());

    // Another text, a thread id included, never reaches the entry.
    for (const char* other : {"1", "0", "00000000000000000000000000000000"}) {
        const HttpResponse miss = Exchange(Connect(), FollowUp(other));
        EXPECT_EQ("Http-Response-Exception", Text(miss.GetHeader("X-Content-Kind")));
        EXPECT_EQ("Wait token '" + std::string(other) + "' not found", Text(miss.GetBody()));
        // An unknown token is a refusal by the redirector itself and not an error of a handler, so
        // it bears no code.
        EXPECT_FALSE(miss.ContainsHeader("X-Exception-Code"));
    }
    // The sleep should still be going on here, so the answer is another wait under the same token.
    // A much slower machine could find the result ready already.
    const HttpResponse before = Exchange(socket, FollowUp(token));
    EXPECT_EQ("Dynamic-Response-Wait", Text(before.GetHeader("X-Content-Kind")));
    EXPECT_EQ(Text(token), Text(before.GetHeader("X-Wait-Token")));

    // Longer than the whole 600 ms of the request, so its result is ready whatever time has gone
    // by before.
    std::this_thread::sleep_for(700ms);
    const HttpResponse result = Exchange(socket, FollowUp(token));
    EXPECT_EQ("Dynamic-Response", Text(result.GetHeader("X-Content-Kind")));
    EXPECT_NE(std::string::npos, Text(result.GetBody()).find("Done"));

    // The follow-up before this one took the entry out of the table, so the token is now as
    // unknown as a made-up one.
    const HttpResponse again = Exchange(Connect(), FollowUp(token));
    EXPECT_EQ("Wait token '" + Text(token) + "' not found", Text(again.GetBody()));
}

TEST_F(DynamicRequestLoop, QuickRequestIsAnsweredDirectlyAndFormatsAreChosenIgnoringCase)
{
    const HttpResponse direct = Exchange(Connect(), DynamicRequest("moskxml", kEchoBody));
    EXPECT_EQ("Dynamic-Response", Text(direct.GetHeader("X-Content-Kind")));
    EXPECT_EQ("MoskXML", Text(direct.GetHeader("X-Content-Format")));
    EXPECT_FALSE(direct.ContainsHeader("X-Wait-Token"));
    EXPECT_NE(std::string::npos, Text(direct.GetBody()).find("Value=\"3\""));
    // A request answered within the wait time leaves no entry behind that somebody would have to
    // collect.
    EXPECT_EQ(0, Wirely_DynamicRequests_Impl::PendingAnswers(m_pRedirector.Get()));

    // "XML" is no other spelling of a known format. The redirector declines the request, and the
    // refusal comes from the HTTP level, as the kind shows.
    const HttpResponse other = Exchange(Connect(), DynamicRequest("XML", kEchoBody));
    EXPECT_EQ("Http-Response-Exception", Text(other.GetHeader("X-Content-Kind")));
    EXPECT_EQ("Request not handled", Text(other.GetBody()));

    const HttpResponse noToken = Exchange(Connect(), FollowUp(""));
    // An empty token is caught by a check of its own before the table is searched, so the message
    // quotes the condition rather than "not found".
    EXPECT_NE(std::string::npos, Text(noToken.GetBody()).find("!strWaitToken.IsEmpty()"));
}

TEST_F(DynamicRequestLoop, ListenerThatRaisesBeforeTheRequestRefusesIt)
{
    const Holdwell::CoPtr<RedirectorListener> listener(new Holdwell::UnknownImplT<RedirectorListener>);
    Listen<IHttpServerRequestHandlerEvents>(m_pRedirector, listener);
    listener->refuse = true;
    // 17 stands for a refusal with a code and 0 for one without; RaisedBy leaves `code` at 0 for
    // the latter, so the comparison below fits both.
    for (const int code : {17, 0}) {
        listener->code = code;
        const Raised raised = RaisedBy([&] { NewRequest(u"Echo")->Execute(); });
        EXPECT_EQ("no session", raised.message);
        EXPECT_EQ(code != 0, raised.hasCode);
        EXPECT_EQ(code, raised.code);
    }
    EXPECT_EQ(2, listener->before.load());
    // A refused request does not reach the closing event, although the opening one ran for both.
    EXPECT_EQ(0, listener->after.load());
    listener->refuse = false;
    NewRequest(u"Echo")->Execute();
    // Read as soon as Execute returns, so the event has to have run before the client could have
    // its answer.
    EXPECT_EQ(1, listener->after.load());
}

TEST_F(DynamicRequestLoop, WorkThreadTerminatedBeforeItRanLeavesItsResponseEmpty)
{
    const Wirely_DynamicRequests_Impl::WorkThreadPtr thread = Wirely_DynamicRequests_Impl::MakeWorkThread(
        m_pRedirector.Get(), DynamicRequest("MoskXML", kEchoBody));
    // Terminate comes without a Resume before it, so the request must not be carried out. The
    // waits below still have to succeed, or a caller would hang on such a thread.
    thread->Terminate();
    ASSERT_TRUE(thread->WaitForRun(5000));
    ASSERT_TRUE(thread->WaitFor(5000));
    // 0 is the status of a response nobody has filled in; together with no headers and no body it
    // shows that the run was skipped.
    EXPECT_EQ(0, thread->GetResponse().GetStatusCode());
    EXPECT_EQ(0, thread->GetResponse().GetHeaders().GetCount());
    EXPECT_EQ(0, thread->GetResponse().GetBody().Length());
}

// The response thread takes the answer once the run has ended, which the system thread
// outlasts: not while the request runs, and then the whole answer.
TEST_F(DynamicRequestLoop, AWorkThreadsRunIsAwaitedUntilItsAnswerIsComplete)
{
    const Wirely_DynamicRequests_Impl::WorkThreadPtr thread = Wirely_DynamicRequests_Impl::MakeWorkThread(
        m_pRedirector.Get(), DynamicRequest("MoskXML", "<DynamicRequest Name=\"Gate\"/>"));
    thread->Resume();
    // Makes sure that the request is inside the handler. Without this the short wait below could
    // fail simply because the run had not begun.
    ASSERT_TRUE(m_Gate.AwaitWaiting(1));
    // A wait that times out returns false and leaves the run alone, so it can be waited for again.
    EXPECT_FALSE(thread->WaitForRun(20));
    m_Gate.Open();
    // Has no limit of its own. It ends because the gate is open, and a handler would leave the
    // gate after 5 s in any case.
    ASSERT_TRUE(thread->WaitForRun(platform::INFINITE));
    EXPECT_EQ("Dynamic-Response", Text(thread->GetResponse().GetHeader("X-Content-Kind")));
    EXPECT_NE(std::string::npos, Text(thread->GetResponse().GetBody()).find("DynamicRequestResults"));
    // WaitFor is about the system thread, which may end a little after the run whose answer was
    // read above.
    ASSERT_TRUE(thread->WaitFor(5000));
}

// After a request's run a thread is made ahead for the next one; the next request runs
// on it and is answered as the first was, and a spare no request took ends with the
// redirector.
TEST_F(DynamicRequestLoop, TheThreadMadeAheadAnswersTheNextRequestAsAnewOneWould)
{
    // The spare is not made along with the redirector, so before the first request there is none.
    EXPECT_FALSE(Wirely_DynamicRequests_Impl::HasSpareThread(m_pRedirector.Get()));
    const HttpResponse first = Exchange(Connect(), DynamicRequest("MoskXML", kEchoBody));
    bool spare = false;
    // The client can have its answer before the spare has been made, so the test looks again every
    // 10 ms, up to 500 times, which is about 5 s.
    for (int poll = 0; poll < 500 && !spare; ++poll) {
        spare = Wirely_DynamicRequests_Impl::HasSpareThread(m_pRedirector.Get());
        if (!spare)
            std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(spare);
    const HttpResponse second = Exchange(Connect(), DynamicRequest("MoskXML", kEchoBody));
    EXPECT_EQ("Dynamic-Response", Text(first.GetHeader("X-Content-Kind")));
    // The same request gives the same text, so a difference would mean that something of the first
    // request stayed with the thread or that the spare was set up differently.
    EXPECT_EQ(Text(first.GetBody()), Text(second.GetBody()));
    EXPECT_EQ(Text(first.GetHeader("Content-Type")), Text(second.GetHeader("Content-Type")));
    // The second request may have led to another spare or not yet; either way a thread taken
    // directly has to give the same answer.
    const Wirely_DynamicRequests_Impl::WorkThreadPtr thread = Wirely_DynamicRequests_Impl::MakeWorkThread(
        m_pRedirector.Get(), DynamicRequest("MoskXML", kEchoBody));
    thread->Resume();
    ASSERT_TRUE(thread->WaitForRun(5000));
    EXPECT_EQ(Text(first.GetBody()), Text(thread->GetResponse().GetBody()));
    ASSERT_TRUE(thread->WaitFor(5000));
}

TEST_F(DynamicRequestLoop, ConcurrencyWorkThreadsBeyondTheBoundGetTheBusyAnswer)
{
    DynamicRequestRedirectorSettings settings;
    // Short, so that the two requests held at the gate soon get their wait answers and the test
    // can go on.
    settings.WaitTime = 50;
    settings.MaxWorkThreads = 2;
    Restart(settings);
    const char gateBody[] = "<DynamicRequest Name=\"Gate\"/>";
    // Both connections stay open, as each request is followed up on the socket it was sent on.
    const WirelyTest::SocketPtr sockets[] = {Connect(), Connect()};
    Str tokens[2];
    for (int i = 0; i < 2; ++i) {
        const HttpResponse wait = Exchange(sockets[i], DynamicRequest("MoskXML", gateBody));
        EXPECT_EQ("Dynamic-Response-Wait", Text(wait.GetHeader("X-Content-Kind")));
        tokens[i] = wait.GetHeader("X-Wait-Token");
    }
    // Both work threads are now in use and stay so until the gate opens, which is what makes the
    // next request go over the bound.
    ASSERT_TRUE(m_Gate.AwaitWaiting(2));
    const HttpResponse busy = Exchange(Connect(), DynamicRequest("MoskXML", kEchoBody));
    EXPECT_EQ("Http-Response-Exception", Text(busy.GetHeader("X-Content-Kind")));
    // The busy answer bears a code, unlike the refusal of an unknown token, so a caller can tell
    // the two apart.
    EXPECT_EQ("10", Text(busy.GetHeader("X-Exception-Code")));
    EXPECT_FALSE(busy.GetBody().IsEmpty());
    // Both run to their end, and then the bound admits a request again.
    m_Gate.Open();
    for (int i = 0; i < 2; ++i) {
        HttpResponse answer;
        // Up to 100 tries with 50 ms between them, so at least 5 s for an answer that just has to
        // be fetched.
        for (int poll = 0; poll < 100; ++poll) {
            answer = Exchange(sockets[i], FollowUp(tokens[i]));
            // A further wait answer means trying again; another kind is final and is checked
            // below.
            if (answer.GetHeader("X-Content-Kind").CompareIC("Dynamic-Response-Wait") != 0)
                break;
            std::this_thread::sleep_for(50ms);
        }
        EXPECT_EQ("Dynamic-Response", Text(answer.GetHeader("X-Content-Kind")));
    }
    EXPECT_EQ("Dynamic-Response",
              Text(Exchange(Connect(), DynamicRequest("MoskXML", kEchoBody)).GetHeader("X-Content-Kind")));
}

TEST_F(DynamicRequestLoop, ConcurrencyAnswersNeverCollectedAreDropped)
{
    DynamicRequestRedirectorSettings settings;
    // 1 ms of waiting against a sleep of 20 ms makes nearly every request end in a wait answer
    // whose result nobody fetches.
    settings.WaitTime = 1;
    // Milliseconds an uncollected answer is kept. It must be shorter than the 400 ms pause below,
    // or the last check fails.
    settings.UncollectedAnswerTimeout = 200;
    Restart(settings);
    const char slowBody[] = "<DynamicRequest Name=\"Sleep\"><Params><Property Name=\"ms\" Type=\"Integer\" "
                            "Value=\"20\"/></Params></DynamicRequest>";
    constexpr int kClients = 1000;
    constexpr int kThreads = 16;
    std::atomic<int> waits{0};
    Str lastToken;
    std::mutex tokenMutex;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread takes every 16th number from its own on: thread 0 does 0, 16 up to 992,
            // which is 63 requests, and thread 8 does 8 up to 984, which is 62. Together they make
            // 1000.
            for (int i = t; i < kClients; i += kThreads) {
                const HttpResponse answer = Exchange(Connect(), DynamicRequest("MoskXML", slowBody));
                if (answer.GetHeader("X-Content-Kind").CompareIC("Dynamic-Response-Wait") == 0) {
                    ++waits;
                    // The counter is atomic but the token is a string, so the threads have to take
                    // turns in writing it. Which one comes last does not matter.
                    const std::lock_guard<std::mutex> lock(tokenMutex);
                    lastToken = answer.GetHeader("X-Wait-Token");
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // More than 500 of the 1000 are enough, as on a busy machine some requests may be finished
    // before the wait runs out.
    EXPECT_GT(waits.load(), kClients / 2);
    // Without this the final count of 0 would prove nothing, as there might have been no entries
    // to drop.
    EXPECT_GT(Wirely_DynamicRequests_Impl::PendingAnswers(m_pRedirector.Get()), 0);
    std::this_thread::sleep_for(400ms);
    // The next touch of the table drops every answer left behind.
    const HttpResponse late = Exchange(Connect(), FollowUp(lastToken));
    EXPECT_EQ("Wait token '" + Text(lastToken) + "' not found", Text(late.GetBody()));
    // Asks for one token but expects the whole table to be empty: the clearing covers the answers
    // of all clients, not just the one looked for.
    EXPECT_EQ(0, Wirely_DynamicRequests_Impl::PendingAnswers(m_pRedirector.Get()));
}

TEST_F(DynamicRequestLoop, ConcurrencySixteenThreadsThroughOneServiceGetEachTheirOwnAnswer)
{
    std::atomic<int> right{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) {
                const RequestPtr request = NewRequest(u"Echo");
                // Gives a number of its own to each request, such as 302 for the third request of
                // thread 3, so an answer that went to the wrong caller cannot match.
                request->SetParam(u"N", t * 100 + i);
                request->Execute();
                // The default of -1 is none of the numbers sent, so a missing result does not
                // count as right.
                if (ZEPT::GetIntProperty(request->GetResults(), u"N", -1) == t * 100 + i)
                    ++right;
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // 16 threads with 5 requests each.
    EXPECT_EQ(80, right.load());
}

// ---- the client against a scripted peer -------------------------------------------------

class DynamicRequestClient : public ::testing::Test
{
protected:
    RequestPtr RequestTo(ScriptedPeer& peer, const char16_t* uri = u"Kelmar/SecurityService")
    {
        // Environment and service are kept in the fixture so that they live as long as the request
        // is used. A second call replaces them, which lets one test go through several peers.
        m_pEnvironment = ClientEnvironment(peer.Port());
        DynamicRequestServiceSettings settings;
        // The spacing of follow-ups in milliseconds, on which the test with three wait answers
        // relies.
        settings.PollInterval = 100;
        settings.WaitSlice = 20;
        m_pService = CreateDynamicRequestService(m_pEnvironment.Get(), settings);
        const RequestPtr request = m_pService->CreateRequest();
        request->SetURI(uri);
        request->SetName(u"Q");
        return request;
    }

    EnvironmentPtr m_pEnvironment;
    Holdwell::CoPtr<Askwell::IDynamicRequestService> m_pService;
};

const char kResultsBody[] =
    "<DynamicRequestResults><Property Name=\"R\" Type=\"Integer\" Value=\"7\"/></DynamicRequestResults>";

HttpResponse WaitAnswer(const char* token)
{
    // A wait answer has no body: kind and token are the whole message.
    return Answer(200, "OK", {{"X-Content-Kind", "Dynamic-Response-Wait"}, {"X-Wait-Token", token}});
}

TEST_F(DynamicRequestClient, WireFormOfRequestAndFollowUpAndTheConnectionEnds)
{
    // The last value of the second step keeps it on the first connection, so the peer expects the
    // follow-up there and would not accept a new one.
    ScriptedPeer peer(
        {Step{WaitAnswer("tok 1")},
         Step{Answer(200, "OK", {{"X-Content-Kind", "Dynamic-Response"}, {"X-Content-Format", "MoskXML"}},
                     kResultsBody),
              false, true}});
    // Has to be set before the request runs, since the peer's thread looks at it when its script
    // is through.
    peer.AwaitClientEnd();
    const RequestPtr request = RequestTo(peer);
    request->SetParam(u"P", 1);
    // Sends the request, gets the wait answer, and asks again with the token until the second step
    // delivers the results.
    request->Execute();
    EXPECT_EQ(7, ZEPT::GetIntProperty(request->GetResults(), u"R", 0));
    const std::vector<std::string>& received = peer.Received();
    ASSERT_EQ(2u, received.size());
    const std::string& first = received[0];
    // Where the body starts: past the four characters of the empty line.
    const std::size_t body = first.find("\r\n\r\n") + 4;
    EXPECT_EQ(0u, first.find("POST /Kelmar/SecurityService HTTP/1.0\r\n"
                             "X-Content-Kind: Dynamic-Request\r\n"
                             "Content-Type: text/xml; charset=\"utf-8\"\r\n"
                             "X-Content-Format: MoskXML\r\n"
                             "Content-Length: " +
                             std::to_string(first.size() - body) + "\r\n"))
        << first;
    EXPECT_NE(std::string::npos, first.find("<DynamicRequest Name=\"Q\"", body)) << first;
    const std::string& second = received[1];
    EXPECT_EQ(0u, second.find("POST /Kelmar/SecurityService HTTP/1.0\r\n"
                              "Content-Type: text/xml; charset=\"utf-8\"\r\n"
                              "X-Content-Kind: Dynamic-Request-Wait\r\n"
                              "X-Wait-Token: tok 1\r\n"))
        << second;
    // The follow-up has no body and announces none, so it ends with the empty line.
    EXPECT_EQ(std::string::npos, second.find("Content-Length"));
    EXPECT_EQ("\r\n\r\n", second.substr(second.size() - 4));
    // The client ends the connection itself once it has the final answer, without waiting for the
    // peer to do so.
    EXPECT_TRUE(peer.ClientEnded());
}

TEST_F(DynamicRequestClient, WideURITravelsPercentEncoded)
{
    // An answer with no body and no format is enough for a run that succeeds without results.
    ScriptedPeer peer({Step{Answer(200, "OK", {{"X-Content-Kind", "Dynamic-Response"}})}});
    RequestTo(peer, u"Test/T\u00FCr")->Execute();
    ASSERT_EQ(1u, peer.Received().size());
    // U+00FC is the two bytes C3 BC in UTF-8, and each is sent as a percent sign with two hex
    // digits. The slash between the parts of the path stays as it is.
    EXPECT_EQ(0u, peer.Received()[0].find("POST /Test/T%C3%BCr HTTP/1.0\r\n")) << peer.Received()[0];
}

TEST_F(DynamicRequestClient, FinalAnswersAreReadOrRaisedByKind)
{
    const struct Case
    {
        const char* what;
        HttpResponse answer;
        std::string message; // empty: no raise
        int code;            // -1: no code
        bool results;        // a result set afterwards
    } cases[] = {
        {"kind in another letter case",
         Answer(200, "OK", {{"X-Content-Kind", "dynamic-response"}, {"X-Content-Format", "moskxml"}},
                kResultsBody),
         "", -1, true},
        {"empty body, no format", Answer(200, "OK", {{"X-Content-Kind", "Dynamic-Response"}}), "", -1, false},
        {"format XML",
         Answer(200, "OK", {{"X-Content-Kind", "Dynamic-Response"}, {"X-Content-Format", "XML"}},
                kResultsBody),
         "Response format='XML' could not be interpreted", -1, false},
        {"no kind", Answer(200, "OK", {}, "x"), "Response type='' could not be interpreted", -1, false},
        {"error with code 17",
         Answer(500, "Internal Server Error",
                {{"X-Content-Kind", "Dynamic-Response-Exception"}, {"X-Exception-Code", "17"}}, "denied"),
         "denied", 17, false},
        {"error without code",
         Answer(500, "Internal Server Error", {{"X-Content-Kind", "Dynamic-Response-Exception"}}, "denied"),
         "denied", -1, false},
        {"error with a code that is no number",
         Answer(500, "Internal Server Error",
                {{"X-Content-Kind", "Dynamic-Response-Exception"}, {"X-Exception-Code", "abc"}}, "denied"),
         "denied", -1, false},
        {"wait answer without token", Answer(200, "OK", {{"X-Content-Kind", "Dynamic-Response-Wait"}}),
         "!strWaitToken.IsEmpty()", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A peer and a service for each case, so nothing is left over from the case before.
        ScriptedPeer peer({Step{c.answer}});
        peer.AwaitClientEnd();
        const RequestPtr request = RequestTo(peer);
        if (c.message.empty()) {
            request->Execute();
        } else {
            const Raised raised = RaisedBy([&] { request->Execute(); });
            // Looks for the text within the message, as a failed check may put more around the
            // condition it quotes.
            EXPECT_NE(std::string::npos, raised.message.find(c.message)) << raised.message;
            // A code that is missing or is no number must come out as no code, and the message
            // must still reach the caller.
            EXPECT_EQ(c.code != -1, raised.hasCode);
            if (c.code != -1) {
                EXPECT_EQ(c.code, raised.code);
            }
        }
        // The result set is not made ahead: after a failure, and after an answer without a body,
        // the request still has none.
        EXPECT_EQ(c.results, static_cast<bool>(request->GetResults()));
        if (c.results) {
            EXPECT_EQ(7, ZEPT::GetIntProperty(request->GetResults(), u"R", 0));
        }
        // Holds for the cases that raise as well, so an error must not leave the connection open.
        EXPECT_TRUE(peer.ClientEnded());
    }
}

TEST_F(DynamicRequestClient, ThreeWaitAnswersGiveThreeSpacedFollowUpsWithTheFirstToken)
{
    // The peer changes the token with each wait answer, to show that the client does not take up a
    // later one.
    ScriptedPeer peer({Step{WaitAnswer("first")}, Step{WaitAnswer("second"), false, true},
                       Step{WaitAnswer("third"), false, true},
                       Step{Answer(200, "OK", {{"X-Content-Kind", "Dynamic-Response"}}), false, true}});
    peer.AwaitClientEnd();
    const RequestPtr request = RequestTo(peer);
    const Holdwell::CoPtr<ServiceListener> listener(new Holdwell::UnknownImplT<ServiceListener>);
    Listen<IDynamicRequestServiceEvents>(m_pService, listener);
    request->Execute();
    const std::vector<std::string>& received = peer.Received();
    ASSERT_EQ(4u, received.size());
    const auto& arrivals = peer.Arrivals();
    for (std::size_t i = 1; i < received.size(); ++i) {
        EXPECT_NE(std::string::npos, received[i].find("\r\nX-Wait-Token: first\r\n")) << received[i];
        // An arrival is noted before its answer goes out, so the gap to the next one includes the
        // client's full interval of 100 ms.
        EXPECT_GE(arrivals[i] - arrivals[i - 1], 100ms);
    }
    // At least one event for each of the three waits; the slices of 20 ms usually give more.
    EXPECT_GE(listener->waiting.load(), 3);
    EXPECT_TRUE(peer.ClientEnded());
}

TEST_F(DynamicRequestClient, ListenersRunOncePerCallAlsoAfterAFailure)
{
    ScriptedPeer peer({Step{Answer(200, "OK", {{"X-Content-Kind", "Dynamic-Response"}})},
                       Step{Answer(200, "OK", {{"X-Content-Kind", "Nonsense"}})}});
    const RequestPtr request = RequestTo(peer);
    const Holdwell::CoPtr<ServiceListener> listener(new Holdwell::UnknownImplT<ServiceListener>);
    Listen<IDynamicRequestServiceEvents>(m_pService, listener);
    request->Execute();
    EXPECT_EQ(1, listener->before.load());
    EXPECT_EQ(1, listener->after.load());
    // An unknown kind makes Execute raise, and RaisedBy fails the test if it does not. The closing
    // event has to come all the same, so listeners can pair the two.
    RaisedBy([&] { request->Execute(); });
    EXPECT_EQ(2, listener->before.load());
    EXPECT_EQ(2, listener->after.load());
}

// Takes a body when told to, and writes down each body it was offered.
class BodyReader : public IResultsBodyReader
{
public:
    explicit BodyReader(bool take) : m_bTake(take) {}
    virtual ~BodyReader() = default;
    bool ReadResultsBody(const Textura::LightStringT<char>& body) override
    {
        // Copies the text, since the argument just points at characters that belong to the caller.
        offered.emplace_back(body.c_str(), static_cast<std::size_t>(body.Length()));
        return m_bTake;
    }
    std::vector<std::string> offered;

private:
    bool m_bTake;
};

TEST_F(DynamicRequestClient, AResultsReaderIsOfferedTheFinalMoskXMLBodyFirst)
{
    const HttpResponse results = Answer(
        200, "OK", {{"X-Content-Kind", "Dynamic-Response"}, {"X-Content-Format", "MoskXML"}}, kResultsBody);
    const struct Case
    {
        const char* what;
        std::vector<Step> steps;
        bool take;
        // Differs from `take` where there was nothing to offer: a willing reader still gives false
        // when the answer has no body or is an error.
        bool taken;          // what the call returns
        int offered;         // bodies the reader saw
        bool requestResults; // the request holds the result "R" afterwards
        std::string raised;  // empty: no raise
    } cases[] = {
        {"taken", {Step{results}}, true, true, 1, false, ""},
        {"left to the request", {Step{results}}, false, false, 1, true, ""},
        {"taken after a wait", {Step{WaitAnswer("w")}, Step{results, false, true}}, true, true, 1, false, ""},
        {"no body",
         {Step{Answer(200, "OK", {{"X-Content-Kind", "Dynamic-Response"}})}},
         true,
         false,
         0,
         false,
         ""},
        {"an error",
         {Step{Answer(500, "Internal Server Error", {{"X-Content-Kind", "Dynamic-Response-Exception"}},
                      "denied")}},
         true,
         false,
         0,
         false,
         "denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPeer peer(c.steps);
        peer.AwaitClientEnd();
        const RequestPtr request = RequestTo(peer);
        const Holdwell::CoPtr<ServiceListener> listener(new Holdwell::UnknownImplT<ServiceListener>);
        Listen<IDynamicRequestServiceEvents>(m_pService, listener);
        BodyReader reader(c.take);
        bool taken = false;
        // In the raising case `taken` keeps its false, which is what the table expects for it.
        if (c.raised.empty())
            taken = ExecuteWithResultsReader(request, reader);
        else
            EXPECT_NE(std::string::npos,
                      RaisedBy([&] { ExecuteWithResultsReader(request, reader); }).message.find(c.raised));
        EXPECT_EQ(c.taken, taken);
        // Stops the test on a mismatch, so the access to the first body below is within range.
        ASSERT_EQ(static_cast<std::size_t>(c.offered), reader.offered.size());
        if (c.offered > 0) {
            EXPECT_EQ(std::string(kResultsBody), reader.offered[0]);
        }
        // Also asked where the request has no result set; the default 0 then counts as "no R".
        EXPECT_EQ(c.requestResults, ZEPT::GetIntProperty(request->GetResults(), u"R", 0) == 7);
        EXPECT_EQ(1, listener->before.load());
        EXPECT_EQ(1, listener->after.load());
        EXPECT_TRUE(peer.ClientEnded());
    }
    // The reader is offered nothing once its call is over.
    ScriptedPeer peer({Step{results}, Step{results}});
    const RequestPtr request = RequestTo(peer);
    BodyReader reader(true);
    // This reader takes the first body, so R can come into the request by the plain call that
    // follows alone.
    ExecuteWithResultsReader(request, reader);
    request->Execute();
    EXPECT_EQ(1u, reader.offered.size());
    EXPECT_EQ(7, ZEPT::GetIntProperty(request->GetResults(), u"R", 0));
}

TEST(DynamicRequestService, FreshRequestAndMissingClientProvider)
{
    // Nothing is sent in this test, so the port does not matter and nobody has to listen there.
    const EnvironmentPtr environment = ClientEnvironment(1);
    const Holdwell::CoPtr<Askwell::IDynamicRequestService> service =
        CreateDynamicRequestService(environment.Get());
    const RequestPtr request = service->CreateRequest();
    // Without a parameter set the two queries differ: ContainsParam raises, while GetParam gives a
    // null value.
    EXPECT_NE(std::string::npos, RaisedBy([&] {
                                     request->ContainsParam(u"X");
                                 }).message.find("Attempt to dereference null pointer"));
    EXPECT_TRUE(request->GetParam(u"X").IsNull());
    EXPECT_FALSE(request->GetParams());
    EXPECT_TRUE(Holdwell::CoPtr<Holdwell::IGetThreadMutex>(service)->GetThreadMutex());

    const EnvironmentPtr empty(new Holdwell::UnknownImplT<Environment>);
    // Making the service succeeds without a client provider. The lack shows at the first
    // CreateRequest, whose message has to name the interface that is missing.
    const Holdwell::CoPtr<Askwell::IDynamicRequestService> lonely = CreateDynamicRequestService(empty.Get());
    const std::string message = RaisedBy([&] { lonely->CreateRequest(); }).message;
    EXPECT_NE(std::string::npos, message.find("IHttpClientProvider")) << message;
}

} // namespace
