/*
 * Drives the HTTP client against scripted peers on the loopback interface and checks both ends of
 * a call: what the caller gets back or sees raised, and the bytes the peer received. A test
 * scripts a peer with the answers it is to give, points a client at it through a connection
 * string, sends, and then reads the peer's record of requests. Small builders make the settings,
 * the client and the request, and a listener object hooks a test's functions into the client's
 * events.
 */
#include "wirely_ScriptedPeer.h"
#include "wirely_TestSupport.h"

#include "wirely_httpclient.h"
#include "wirely_webproxy.h"

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <vosk_EventSource.h>

#include <poll.h>

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace Wirely;
using Str = Textura::StringT<char>;
using WStr = Textura::StringT<char16_t>;
using WirelyTest::Raised;
using WirelyTest::RaisedBy;
using WirelyTest::RaisedMessage;
using WirelyTest::SocketPtr;

namespace {

using WirelyTest::Answer;
using WirelyTest::ScriptedPeer;
using WirelyTest::Step;
using WirelyTest::Text;
using WirelyTest::Wide;

std::vector<Step> Oks(int count)
{
    return std::vector<Step>(static_cast<std::size_t>(count), Step{Answer(200, "OK", {}, "ok")});
}

Lexmoor::ConnectionString Settings(const std::string& host,
                                   const std::vector<std::pair<const char16_t*, std::string>>& more = {})
{
    Lexmoor::ConnectionString settings;
    settings.SetValue(u"Host", Wide(host));
    for (const auto& [key, value] : more)
        settings.SetValue(key, Wide(value));
    return settings;
}

Holdwell::CoPtr<IHttpClient> ClientFor(const Lexmoor::ConnectionString& settings)
{
    Holdwell::CoPtr<IHttpClient> client = CreateHttpClient();
    client->SetConnectionString(settings);
    return client;
}

// Without a body SetBody is not called, so the request starts with no Content-Length header, and a
// test that cares about header order can set the body where it wants it.
HttpRequest Request(const std::string& body = "")
{
    HttpRequest request;
    request.SetURI("Kelmar/SecurityService");
    if (!body.empty())
        request.SetBody(Str(body.c_str(), static_cast<int>(body.size())));
    return request;
}

// A listener whose operations run the test's functions.
class Listener : public Holdwell::UnknownImplBase, public IHttpClientEvents
{
public:
    // An empty function is skipped, so a test sets just the events it cares about. What onWrite
    // raises comes out of SendRequest, which the nested-send test relies on.
    std::function<void(const HttpResponse&)> onRead;
    std::function<void(HttpRequest&)> onWrite;
    std::function<void(const HttpRequest&, Faulter::ExceptionInfoPtr&)> onConnect;

    void OnResponseRead(const HttpResponse& response) override
    {
        if (onRead)
            onRead(response);
    }
    void OnRequestWrite(HttpRequest& request) override
    {
        if (onWrite)
            onWrite(request);
    }
    void OnConnectException(const HttpRequest& request, Faulter::ExceptionInfoPtr& error) override
    {
        if (onConnect)
            onConnect(request, error);
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        return Holdwell::AnswerInterface<IHttpClientEvents>(iid, this, object) ? S_OK : E_NOINTERFACE;
    }
};

using ListenerPtr = Holdwell::CoPtr<Holdwell::UnknownImplT<Listener>>;

// Registers a fresh listener and returns it for its functions to be set. The client's event source
// holds a reference of its own: tests write `Attach(client)->onRead = ...` and drop the returned
// pointer at once, and the 409 case still expects the function to run.
ListenerPtr Attach(const Holdwell::CoPtr<IHttpClient>& client)
{
    ListenerPtr listener(new Holdwell::UnknownImplT<Listener>);
    Holdwell::CoPtr<vosk::IEventSource> source(client);
    source->RegisterListener(static_cast<IHttpClientEvents*>(listener.Get()));
    return listener;
}

// A loopback port nobody listens on.
int ClosedPort()
{
    // The peer takes a port and gives it up when it goes out of scope on return, so a later
    // connect to that number is refused.
    ScriptedPeer peer(std::vector<Step>{});
    return peer.Port();
}

// The client sends a copy: headers the caller set keep their order and values, and the client
// appends those still missing. The first request brings its own X-Content-Kind and Content-Type,
// so neither is added again; the second gets both, with "Request" as the default kind.
TEST(WirelyHttpClient, FirstRequestCarriesTheCallersHeadersThenTheClientsAndLeavesTheRequestAlone)
{
    ScriptedPeer peer(Oks(2));
    const auto client = ClientFor(Settings(peer.Url()));

    HttpRequest request = Request();
    request.SetHeader("X-Content-Kind", "Dynamic-Request");
    request.SetHeader("Content-Type", "text/xml; charset=\"utf-8\"");
    request.SetHeader("X-Content-Format", "MoskXML");
    // Setting the body adds Content-Length at this point, so it comes fourth among the headers
    // here, but first in the second request, whose body was set before anything else.
    request.SetBody("<a/>");
    const std::string before = Text(request.ToString());
    // The response goes in filled, so a client that merely added to it would fail the checks
    // below.
    HttpResponse response = Answer(999, "Stale", {{"Stale", "1"}}, "old");
    client->SendRequest(request, response);
    EXPECT_EQ(before, Text(request.ToString()));
    EXPECT_EQ(200, response.GetStatusCode());
    EXPECT_FALSE(response.ContainsHeader("Stale"));
    EXPECT_EQ("ok", Text(response.GetBody()));

    client->SendRequest(Request("x"), response);
    const auto& received = peer.Received();
    ASSERT_EQ(2u, received.size());
    EXPECT_EQ("POST /Kelmar/SecurityService HTTP/1.0\r\n"
              "X-Content-Kind: Dynamic-Request\r\n"
              "Content-Type: text/xml; charset=\"utf-8\"\r\n"
              "X-Content-Format: MoskXML\r\n"
              "Content-Length: 4\r\n"
              "Accept-Encoding: identity;deflate\r\n"
              "X-Accept-Encoding: identity;deflate\r\n"
              "Host: 127.0.0.1\r\n\r\n<a/>",
              received[0]);
    EXPECT_EQ("POST /Kelmar/SecurityService HTTP/1.0\r\n"
              "Content-Length: 1\r\n"
              "X-Content-Kind: Request\r\n"
              "Content-Type: text/xml; charset=\"utf-8\"\r\n"
              "Accept-Encoding: identity;deflate\r\n"
              "X-Accept-Encoding: identity;deflate\r\n"
              "Host: 127.0.0.1\r\n\r\nx",
              received[1]);
}

// Whether a request is deflated follows from the answer before it. Send 1 has none to go by and is
// plain; its answer accepts deflate, so send 2 is deflated; answer 2 lacks X-Accept-Encoding, so
// send 3 is plain again. The fourth answer names a coding the client cannot undo, which raises.
TEST(WirelyHttpClient, DeflatesOnlyWhileTheLastAnswerAcceptedItAndInflatesAnswers)
{
    HttpResponse deflated = Answer(200, "OK", {}, std::string(1000, 'b'));
    deflated.CompressBody();
    ScriptedPeer peer({{Answer(200, "OK", {{"X-Accept-Encoding", "identity;deflate"}})},
                       {deflated},
                       {Answer(200, "OK")},
                       {Answer(200, "OK", {{"Content-Encoding", "br"}}, "x")}});
    const auto client = ClientFor(Settings(peer.Url()));
    const HttpRequest request = Request(std::string(1000, 'a'));
    HttpResponse response;
    client->SendRequest(request, response);
    client->SendRequest(request, response);
    EXPECT_EQ(std::string(1000, 'b'), Text(response.GetBody()));
    EXPECT_FALSE(response.ContainsHeader("Content-Encoding"));
    client->SendRequest(request, response);
    EXPECT_EQ("Content-Encoding is not supported: br",
              RaisedMessage([&] { client->SendRequest(request, response); }));

    const auto& received = peer.Received();
    ASSERT_EQ(4u, received.size());
    // The client's Accept-Encoding headers do not contain the text "Content-Encoding", so the
    // search finds just the header that marks a deflated body.
    const auto plain = [](const std::string& text) {
        return text.find("Content-Encoding") == std::string::npos &&
               text.find("Content-Length: 1000\r\n") != std::string::npos;
    };
    EXPECT_TRUE(plain(received[0])) << received[0];
    EXPECT_EQ(0u, received[1].find("POST /Kelmar/SecurityService HTTP/1.0\r\nContent-Encoding: deflate\r\n"))
        << received[1];
    EXPECT_NE(std::string::npos, received[1].find("Content-Length: 19\r\n"));
    EXPECT_EQ(19u, received[1].size() - received[1].find("\r\n\r\n") - 4);
    EXPECT_TRUE(plain(received[2])) << received[2];
}

// Four ways to name one target, and the peer must hear from all of them: a full URL, a bare host
// with its port, a Port setting that outranks the URL's port 1, and a Port that is no number,
// which leaves the URL's port in force. The unreadable ConnTimeout does not stop the send either.
TEST(WirelyHttpClient, TargetComesFromHostAndPortSettings)
{
    ScriptedPeer peer(Oks(4));
    const std::string port = std::to_string(peer.Port());
    const Lexmoor::ConnectionString cases[] = {
        Settings(peer.Url()),
        Settings("127.0.0.1:" + port),
        Settings("http://127.0.0.1:1", {{u"Port", port}}),
        Settings(peer.Url(), {{u"Port", "none"}, {u"ConnTimeout", "soon"}}),
    };
    for (const auto& settings : cases) {
        HttpResponse response;
        ClientFor(settings)->SendRequest(Request(), response);
        EXPECT_EQ(200, response.GetStatusCode()) << Text(Str(settings.ToString()));
    }
    EXPECT_EQ(4u, peer.Received().size());
}

// The target port is closed, so the request can arrive only by way of the proxy. The request line
// names the target's port, not the proxy's, since the proxy has to know where to forward; the Host
// header carries no port.
TEST(WirelyHttpClient, ThroughAProxyConnectsToItAndWritesTheAbsoluteUrl)
{
    ScriptedPeer proxy(Oks(1));
    const int target = ClosedPort();
    const auto client = ClientFor(Settings("http://127.0.0.1:" + std::to_string(target)));
    client->SetWebProxy(Holdwell::CoPtrC<IWebProxy>(CreateWebProxy(u"127.0.0.1", proxy.Port())));
    EXPECT_TRUE(client->GetWebProxy());
    HttpResponse response;
    client->SendRequest(Request(), response);
    ASSERT_EQ(1u, proxy.Received().size());
    EXPECT_EQ(0u, proxy.Received()[0].find("POST http://127.0.0.1:" + std::to_string(target) +
                                           "/Kelmar/SecurityService HTTP/1.0\r\n"))
        << proxy.Received()[0];
    EXPECT_NE(std::string::npos, proxy.Received()[0].find("\r\nHost: 127.0.0.1\r\n"));
}

// The protocol is fixed to http. An empty host or a port of 0 fails at creation, with the violated
// condition in the message.
TEST(WirelyWebProxy, HoldsHttpHostAndPortAndIsNeverBypassed)
{
    const auto proxy = CreateWebProxy(u"proxy", 8080);
    const Lexmoor::URLT<char> url = proxy->GetURL();
    EXPECT_EQ("http", Text(url.GetProtocol()));
    EXPECT_EQ("proxy", Text(url.GetHost()));
    EXPECT_EQ(8080, url.GetPort());
    EXPECT_FALSE(proxy->IsBypassed(url));
    EXPECT_FALSE(proxy->IsBypassed(Lexmoor::URLT<char>(Str("http://elsewhere"))));

    EXPECT_NE(std::string::npos, RaisedMessage([] { CreateWebProxy(u"", 8080); }).find("!host.IsEmpty()"));
    EXPECT_NE(std::string::npos, RaisedMessage([] { CreateWebProxy(u"proxy", 0); }).find("port > 0"));
    EXPECT_EQ("Not implemented yet.", RaisedMessage([] { CreateDefaultWebProxy(); }));
}

// X-Content-Kind decides what an error status becomes. Without it, status and explanation make the
// text. With Http-Response-Exception, compared without regard to case, the body is the text and
// X-Exception-Code, if present, the code. With Http-Error-Response nothing is raised: the listener
// is told and the caller gets the answer.
TEST(WirelyHttpClient, ErrorAnswersRaiseTheirTextAndCode)
{
    const struct
    {
        HttpResponse answer;
        bool proxy;
        const char* message;
        int code; // 0: none
    } cases[] = {
        {Answer(404, "Not Found"), false, "404: Not Found", 0},
        {Answer(404, ""), false, "404: ", 0},
        {Answer(404, "Not Found"), true, "Proxy server returned an error:\r\nStatus 404: Not Found", 0},
        {Answer(500, "Internal Server Error",
                {{"X-Content-Kind", "Http-Response-Exception"}, {"X-Exception-Code", "10"}}, "it failed"),
         false, "it failed", 10},
        {Answer(500, "Internal Server Error", {{"X-Content-Kind", "http-response-exception"}}, "no code"),
         false, "no code", 0},
        {Answer(302, "Found"), false, "302: Found", 0},
    };
    for (const auto& c : cases) {
        ScriptedPeer peer({{c.answer}});
        const auto client = ClientFor(Settings(peer.Url()));
        if (c.proxy)
            client->SetWebProxy(Holdwell::CoPtrC<IWebProxy>(CreateWebProxy(u"127.0.0.1", peer.Port())));
        int read = 0;
        Attach(client)->onRead = [&](const HttpResponse&) { ++read; };
        HttpResponse response;
        const Raised raised = RaisedBy([&] { client->SendRequest(Request(), response); });
        EXPECT_EQ(c.message, raised.message);
        EXPECT_EQ(c.code != 0, raised.hasCode) << c.message;
        EXPECT_EQ(c.code, raised.code) << c.message;
        EXPECT_EQ(0, read) << c.message;
    }

    ScriptedPeer peer({{Answer(409, "Conflict", {{"X-Content-Kind", "Http-Error-Response"}}, "details")}});
    const auto client = ClientFor(Settings(peer.Url()));
    int read = 0;
    // Adding the status instead of counting checks two things at once: 409 means the event came
    // once and carried this answer, while two events would give 818.
    Attach(client)->onRead = [&](const HttpResponse& response) { read += response.GetStatusCode(); };
    HttpResponse response;
    client->SendRequest(Request(), response);
    EXPECT_EQ(409, read);
    EXPECT_EQ("details", Text(response.GetBody()));
}

// Without a listener the connect error itself is raised, with code 10061. A listener that clears
// the error turns it into a user abort, and that it is asked once shows that clearing does not
// start another attempt.
TEST(WirelyHttpClient, RefusedConnectRaisesTheNetworkErrorOrAUserAbortAListenerChose)
{
    const auto client = ClientFor(Settings("http://127.0.0.1:" + std::to_string(ClosedPort())));
    HttpResponse response;
    const Raised refused = RaisedBy([&] { client->SendRequest(Request(), response); });
    EXPECT_EQ(10061, refused.code);
    EXPECT_FALSE(refused.abort);

    const auto listener = Attach(client);
    int asked = 0;
    listener->onConnect = [&](const HttpRequest& request, Faulter::ExceptionInfoPtr& error) {
        ++asked;
        EXPECT_EQ("Request", Text(request.GetHeader("X-Content-Kind"))); // the client's copy
        error = nullptr;
    };
    const Raised aborted = RaisedBy([&] { client->SendRequest(Request(), response); });
    EXPECT_TRUE(aborted.abort);
    EXPECT_EQ(1, asked);
}

// The inner send trips over the flag the outer send has set, and the error travels through the
// listener out of the outer call. The flag has to be cleared on that way too, or the second send
// would be refused as well. The peer records one request in all, so the refused send left nothing
// with it.
TEST(WirelyHttpClient, ANestedSendFromAListenerIsRefusedAndTheClientSendsAgainAfterwards)
{
    ScriptedPeer peer(Oks(1));
    const auto client = ClientFor(Settings(peer.Url()));
    const auto listener = Attach(client);
    listener->onWrite = [&](HttpRequest&) {
        HttpResponse inner;
        client->SendRequest(Request(), inner);
    };
    HttpResponse response;
    EXPECT_NE(std::string::npos,
              RaisedMessage([&] { client->SendRequest(Request(), response); }).find("!m_bSendingRequest"));
    listener->onWrite = [](HttpRequest& request) { request.SetHeader("X-Session", "7"); };
    client->SendRequest(Request(), response);
    ASSERT_EQ(1u, peer.Received().size());
    EXPECT_NE(std::string::npos, peer.Received()[0].find("\r\nX-Session: 7\r\n"));
}

// A redirect status with a Location raises whatever the target is: a live port, another host, a
// bare path or text with a quote in it. The body goes to the configured server alone, and the
// client's settings stay as they were.
TEST(WirelyHttpClient, ARedirectionIsAnErrorNamingItsLocationAndMovesTheClientNowhere)
{
    ScriptedPeer elsewhere(std::vector<Step>{});
    const struct
    {
        int status;
        const char* explanation;
        std::string location;
    } cases[] = {
        {302, "Found", elsewhere.Url() + "/logon"},
        {301, "Moved Permanently", "http://198.51.100.7:8080/"},
        {307, "Temporary Redirect", "/elsewhere"},
        {399, "", "x'y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        ScriptedPeer peer({{Answer(c.status, c.explanation, {{"Location", c.location.c_str()}})}});
        const Lexmoor::ConnectionString settings = Settings(peer.Url(), {{u"ConnTimeout", "7000"}});
        const auto client = ClientFor(settings);
        int read = 0;
        Attach(client)->onRead = [&](const HttpResponse&) { ++read; };
        HttpResponse response;
        const Raised raised = RaisedBy([&] { client->SendRequest(Request("credential"), response); });
        // An empty explanation leaves its place empty, so the last case starts "399: . The server
        // redirects". SQuote itself makes the expected quoting, so a quote inside the location
        // follows its rule.
        EXPECT_EQ(std::to_string(c.status) + ": " + c.explanation + ". The server redirects the request to " +
                      Text(Str(c.location.c_str()).SQuote()) + "; the client follows no redirection.",
                  raised.message);
        EXPECT_FALSE(raised.hasCode);
        EXPECT_EQ(0, read);
        EXPECT_EQ(1u, peer.Received().size());
        const Lexmoor::ConnectionString after = client->GetConnectionString();
        EXPECT_EQ(settings.GetCount(), after.GetCount());
        EXPECT_EQ(Text(Str(settings.GetValueByKey(u"Host"))), Text(Str(after.GetValueByKey(u"Host"))));
    }
}

// The sizes make the deadline fire first. With 20 ms between bytes the X-Pad value alone takes 100
// x 20 ms = 2 s, and the 390 body bytes left after the prompt ones take 7.8 s, both far beyond 300
// ms, while a single gap stays far below the 10,000 ms receive time-out.
TEST(WirelyHttpClient, AnAnswerDribbledPastItsDeadlineRaisesTheTimeOut)
{
    // Each byte comes well within the receive time-out: only the deadline of the head,
    // or of the body, ends the call.
    const HttpResponse answer =
        Answer(200, "OK", {{"X-Pad", std::string(100, 'p').c_str()}}, std::string(400, 'b'));
    const std::size_t head = Text(answer.ToString()).size() - 400;
    const struct
    {
        const char* name;
        std::size_t prompt; // sent at once
        std::pair<const char16_t*, std::string> deadline;
    } cases[] = {
        {"head", 10, {u"HeadTimeout", "300"}},
        {"body", head + 10, {u"BodyTimeout", "300"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Step step{answer};
        step.gap = std::chrono::milliseconds(20);
        step.prompt = c.prompt;
        ScriptedPeer peer({step});
        const auto client = ClientFor(Settings(peer.Url(), {{u"ReceiveTimeout", "10000"}, c.deadline}));
        SocketPtr socket;
        HttpResponse response;
        const Raised raised = RaisedBy([&] { client->SendRequest(Request(), response, socket); });
        EXPECT_EQ(10060, raised.code) << raised.message;
        socket = nullptr; // the peer stops once the client has gone
    }

    // Within the deadlines the same dribble is read whole.
    Step step{answer};
    // The head comes at once and 400 body bytes at 1 ms each take about 0.4 s, well inside the 60
    // s allowed.
    step.gap = std::chrono::milliseconds(1);
    step.prompt = head;
    ScriptedPeer peer({step});
    const auto client = ClientFor(Settings(peer.Url(), {{u"BodyTimeout", "60000"}}));
    HttpResponse response;
    client->SendRequest(Request(), response);
    EXPECT_EQ(std::string(400, 'b'), Text(response.GetBody()));
}

// A body is measured twice, by its length on the wire and again while it inflates, since a short
// deflated body passes the first check. Against a limit of 50, the plain 100 bytes fail the first
// and the deflated 1000 letters the second. A body of exactly the limit is accepted, as the last
// send shows.
TEST(WirelyHttpClient, MaxBodySizeBoundsAnswersReadAndInflated)
{
    HttpResponse deflated = Answer(200, "OK", {}, std::string(1000, 'b'));
    deflated.CompressBody();
    ScriptedPeer peer({{Answer(200, "OK", {}, std::string(100, 'a'))}, {deflated}, {deflated}});
    const auto client = ClientFor(Settings(peer.Url(), {{u"MaxBodySize", "50"}}));
    HttpResponse response;
    EXPECT_EQ("Http body of 100 bytes exceeds the limit of 50 bytes",
              RaisedMessage([&] { client->SendRequest(Request(), response); }));
    EXPECT_EQ("Http body inflates beyond the limit of 50 bytes",
              RaisedMessage([&] { client->SendRequest(Request(), response); }));
    client->SetConnectionString(Settings(peer.Url(), {{u"MaxBodySize", "1000"}}));
    client->SendRequest(Request(), response);
    EXPECT_EQ(1000, response.GetBody().Length());
}

// The new connection lands in the caller's slot although the call raises, so from then on the
// caller decides when it closes.
TEST(WirelyHttpClient, SilentServerTimesOutAndTheNewConnectionStaysInTheSlot)
{
    ScriptedPeer peer({{HttpResponse(), true}});
    const auto client = ClientFor(Settings(peer.Url(), {{u"ReceiveTimeout", "200"}}));
    SocketPtr socket;
    HttpResponse response;
    const Raised raised = RaisedBy([&] { client->SendRequest(Request(), response, socket); });
    EXPECT_EQ(10060, raised.code);
    EXPECT_TRUE(socket);
    socket = nullptr;
}

// The slot carries the connection between calls: the first send fills it, and the second finds it
// filled and sends over it.
TEST(WirelyHttpClient, AKeptConnectionCarriesTheNextRequest)
{
    ScriptedPeer peer({{Answer(200, "OK")}, {Answer(200, "OK"), false, true}});
    const auto client = ClientFor(Settings(peer.Url()));
    SocketPtr socket;
    HttpResponse response;
    client->SendRequest(Request("1"), response, socket);
    ASSERT_TRUE(socket);
    client->SendRequest(Request("2"), response, socket);
    socket = nullptr;
    EXPECT_EQ(2u, peer.Received().size());
}

// An object that aggregates a client and hands out its interfaces as its own.
class Outer : public Holdwell::UnknownImplBase
{
public:
    // The client is created with this object's IUnknown as its outer, and m_pInner keeps the
    // client's own IUnknown. By COM's aggregation rules the client's other interfaces pass queries
    // and reference counts on to the outer object.
    Outer() : m_pInner(CreateHttpClient(GetUnknown_())) {}

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        // This has to go to the inner object's own IUnknown: an interface that delegates would
        // send the query back here without end.
        return m_pInner->QueryInterface(iid, object);
    }

private:
    Holdwell::CoPtr<IUnknown> m_pInner;
};

// COM asks that a query for IUnknown give the same pointer from whichever interface of an object
// it starts, so the client's interface has to lead to the outer object.
TEST(WirelyHttpClient, AnAggregatedClientAnswersThroughItsOuterObject)
{
    Holdwell::CoPtr<IUnknown> outer(new Holdwell::UnknownImplT<Outer>);
    Holdwell::CoPtr<IHttpClient> client(outer);
    void* identity = nullptr;
    ASSERT_EQ(S_OK, client->QueryInterface(IID_IUnknown, &identity));
    EXPECT_EQ(outer.Get(), identity);
    // The query added a reference, and a raw pointer does not give it back by itself.
    static_cast<IUnknown*>(identity)->Release();
    Holdwell::CoPtr<IHttpClientProvider> provider(outer);
    EXPECT_EQ(client.Get(), provider->GetHttpClient().Get());
    Holdwell::CoPtr<vosk::IEventSource> source(outer);
    EXPECT_TRUE(source);
    void* none = nullptr;
    EXPECT_EQ(E_NOINTERFACE, outer->QueryInterface(uuidT<IWebProxy>::uuid(), &none));

    const auto standalone = CreateHttpClient();
    EXPECT_EQ(standalone.Get(), Holdwell::CoPtr<IHttpClientProvider>(standalone)->GetHttpClient().Get());
}

} // namespace
