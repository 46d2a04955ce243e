/*
 * Sends one HTTP request and reads its answer over a socket, directly or through a proxy. A call
 * reads its target and limits from the connection string, completes a copy of the request,
 * connects unless the caller brought a connection, writes, reads, and turns redirects and error
 * answers into exceptions. Listeners are told before the write, when connecting fails and after an
 * answer that raised nothing. Whether a request body is compressed carries over between calls: it
 * follows what the previous answer said it accepts. The client takes no lock, and a call made
 * while another is running meets an assertion.
 */
#include "wirely_httpclient.h"

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <Textura_Functions.h>
#include <vosk_EventSource.h>
#include <zunt_TempAssignment.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace Wirely_HttpClient_Impl {

using namespace Wirely;
using Str = Textura::StringT<char>;
using WStr = Textura::StringT<char16_t>;
using Url = Lexmoor::URLT<char>;

const char kUnit[] = "wirely_httpclient";
constexpr int kDefaultConnectTimeout = 20000;
constexpr int kDefaultReceiveTimeout = 300000;
constexpr int kDefaultHeadTimeout = 30000;
constexpr int kDefaultBodyTimeout = 300000;

// The setting's leading decimal number; `fallback` when absent or no digit leads.
template <class V>
V NumberSetting(const Lexmoor::ConnectionString& settings, const char16_t* key, V fallback)
{
    WStr text;
    if (!settings.FindValueByKey(key, text) || text.IsEmpty())
        return fallback;
    const Str narrow(text);
    char* end = nullptr;
    // strtoll stops at the first character that is no digit and saturates on overflow, and the
    // clamp then fits the number to V. For an int setting "80x" gives 80, "99999999999" gives
    // 2147483647 and "abc" gives the fallback.
    const long long value = std::strtoll(narrow.c_str(), &end, 10);
    if (end == narrow.c_str())
        return fallback;
    return static_cast<V>(
        std::clamp<long long>(value, std::numeric_limits<V>::min(), std::numeric_limits<V>::max()));
}

// The text of `s` for a "%s" (an empty string has no text, which prints "(null)").
const char* TextOf(const Str& s)
{
    return s.IsEmpty() ? "" : s.c_str();
}

// Where one call goes, read from the settings at its start.
struct Target
{
    Url url;
    int connectTimeout = kDefaultConnectTimeout;
    int receiveTimeout = kDefaultReceiveTimeout;
    HttpMessageLimits limits;
};

// Runs once per call, so a changed connection string counts from the next request on.
Target ReadTarget(const Lexmoor::ConnectionString& settings)
{
    Target target;
    target.url.ParseURL(Str(settings.GetValueByKey(u"Host")));
    // -1 stands for "no port given" and leaves the port that came with Host; a Port of 0 or more
    // replaces it.
    const int port = NumberSetting(settings, u"Port", -1);
    if (port >= 0)
        target.url.SetPort(port);
    target.connectTimeout = NumberSetting(settings, u"ConnTimeout", kDefaultConnectTimeout);
    // A negative value falls back to the default here, while 0 is passed on to the socket as it
    // is.
    const int receive = NumberSetting(settings, u"ReceiveTimeout", kDefaultReceiveTimeout);
    target.receiveTimeout = receive < 0 ? kDefaultReceiveTimeout : receive;
    // Absent, zero or negative, the setting leaves the limit HttpMessageLimits starts with.
    const std::int64_t maxBody = NumberSetting<std::int64_t>(settings, u"MaxBodySize", 0);
    if (maxBody > 0)
        target.limits.maxBodyBytes = maxBody;
    // These two treat a negative value differently from ReceiveTimeout: it becomes 0, not the
    // default.
    target.limits.headTimeout = std::max(0, NumberSetting(settings, u"HeadTimeout", kDefaultHeadTimeout));
    target.limits.bodyTimeout = std::max(0, NumberSetting(settings, u"BodyTimeout", kDefaultBodyTimeout));
    return target;
}

// Works alone or as a part of an outer COM object. The state kept between calls is the settings,
// the proxy and the compression flag; the connection is not kept, it belongs to the caller or ends
// with the call.
class HttpClient : public Holdwell::AggregatableUnknownImplBase,
                   public IHttpClient,
                   public IHttpClientProvider
{
public:
    explicit HttpClient(IUnknown* outer)
        : AggregatableUnknownImplBase(outer), m_Inner(*this),
          m_pEvents(vosk::CreateEventSource(GetUnknown_()))
    {}

    // The non-delegating IUnknown an outer object holds.
    IUnknown* Inner() { return &m_Inner; }

    Lexmoor::ConnectionString GetConnectionString() const override { return m_Settings; }
    Holdwell::CoPtrC<IWebProxy> GetWebProxy() const override { return m_pProxy; }
    void SetConnectionString(const Lexmoor::ConnectionString& settings) override { m_Settings = settings; }
    void SetWebProxy(Holdwell::CoPtrC<IWebProxy> proxy) override { m_pProxy = proxy; }
    Holdwell::CoPtr<IHttpClient> GetHttpClient() override
    {
        // `this` brings no reference of its own, so the pointer has to add one.
        return Holdwell::CoPtr<IHttpClient>(static_cast<IHttpClient*>(this), true);
    }

    void SendRequest(const HttpRequest& request, HttpResponse& response) override
    {
        // The only reference: the connection closes with it when the call ends.
        Holdwell::CoPtr<INetSocket> socket;
        SendRequest(request, response, socket);
    }

    // `socket` goes in and out: a connection passed in is used as it is, without connecting or
    // setting time-outs, and an empty pointer receives the new one. This is how a caller keeps a
    // connection for its next request.
    void SendRequest(const HttpRequest& request, HttpResponse& response,
                     Holdwell::CoPtr<INetSocket>& socket) override
    {
        // The flag catches re-entry, such as a listener that sends on the same client from inside
        // its event. It is a plain bool and no protection between threads.
        FAULTER_ASSERT(!m_bSendingRequest, kUnit, __LINE__);
        const zunt::TempAssignmentT<bool> sending(m_bSendingRequest, true);
        Exchange_(request, response, socket);
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IHttpClient>(iid, this, object) ||
            Holdwell::AnswerInterface<IHttpClientProvider>(iid, this, object))
            return S_OK;
        // Interfaces the client does not have itself are looked for on the event source, which is
        // how a caller reaches it to attach listeners.
        return m_pEvents->QueryInterface(iid, object);
    }

private:
    // Counts the client itself when an outer object aggregates it.
    class InnerUnknown final : public IUnknown
    {
    public:
        explicit InnerUnknown(HttpClient& client) : m_Client(client) {}

        HRESULT QueryInterface(REFIID iid, void** object) override
        {
            if (!object)
                return E_POINTER;
            // IUnknown must be answered with this object and not with the outer one: the outer
            // object owns the client through this count, and a delegating pointer would make it
            // count itself.
            if (IsEqualGUID(iid, IID_IUnknown)) {
                AddRef();
                *object = static_cast<IUnknown*>(this);
                return S_OK;
            }
            *object = nullptr;
            return m_Client.QueryInterface_(iid, object);
        }
        std::uint32_t AddRef() override { return m_nCount.fetch_add(1, std::memory_order_relaxed) + 1; }
        std::uint32_t Release() override
        {
            // The result is kept in a local because Destroy_ ends the client and this member
            // object with it; nothing of either may be touched after that.
            const std::int32_t count = m_nCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
            if (count == 0)
                m_Client.Destroy_();
            return static_cast<std::uint32_t>(count);
        }

    private:
        HttpClient& m_Client;
        // Starts at 1, the reference CreateHttpClient hands to the outer object.
        std::atomic<std::int32_t> m_nCount{1};
    };

    template <class F>
    void ForEachListener_(F&& call)
    {
        vosk::ForEachListener<IHttpClientEvents>(m_pEvents.Get(), call);
    }

    // One request and its answer.
    void Exchange_(const HttpRequest& request, HttpResponse& response, Holdwell::CoPtr<INetSocket>& socket)
    {
        Target target = ReadTarget(m_Settings);
        // The headers, the compression and the proxy's URI go into a copy, so the caller's request
        // stays unchanged and can be sent again.
        HttpRequest copy = request;
        if (!copy.ContainsHeader("X-Content-Kind"))
            copy.SetHeader("X-Content-Kind", "Request");
        if (!copy.ContainsHeader("Content-Type"))
            copy.SetHeader("Content-Type", "text/xml; charset=\"utf-8\"");
        copy.SetHeader("Accept-Encoding", "identity;deflate");
        copy.SetHeader("X-Accept-Encoding", "identity;deflate");
        copy.SetHeader("Host", target.url.GetHost());
        // Comes before the compression, so that listeners see the body as plain text.
        ForEachListener_([&](IHttpClientEvents& listener) { listener.OnRequestWrite(copy); });
        // False for a client's first request, because no answer has yet told whether the server
        // takes deflate.
        if (m_bCompress)
            copy.CompressBody();

        Url connectTo = target.url;
        if (m_pProxy) {
            Url hostOnly;
            // The proxy decides on the host alone; protocol and port are left out of the question.
            hostOnly.SetHost(target.url.GetHost());
            if (!m_pProxy->IsBypassed(hostOnly)) {
                target.url.SetProtocol("http");
                // A proxy needs the absolute URI to know where to forward the request. The Host
                // header was set above and still names the target, while the connection goes to
                // the proxy's own address.
                copy.SetURI(target.url.GetURL() + copy.GetURI());
                connectTo = m_pProxy->GetURL();
            }
        }
        if (!socket)
            Connect_(copy, connectTo, target, socket);

        WriteHttpRequestToSocket(copy, socket);
        ReadHttpResponseFromSocket(response, socket, target.limits);
        if (!response.DecompressBody(target.limits.maxBodyBytes))
            Faulter::ThrowException("Content-Encoding is not supported: %s",
                                    response.GetHeader("Content-Encoding").c_str());
        // Taken from each answer before its status is looked at, so an error answer counts too,
        // and an answer without the header turns compression off again. 7 is the length of
        // "deflate", which is found anywhere in the list and in any case: "identity;Deflate"
        // matches.
        const Str accepted = response.GetHeader("X-Accept-Encoding");
        m_bCompress = Textura::ContainsIC(accepted.c_str(), accepted.Length(), "deflate", 7);

        const int status = response.GetStatusCode();
        Str location;
        // Following would hand the request, the logon's credential included, to
        // whatever host the answer names; the system's own server never redirects.
        if (status / 100 == 3 && response.FindHeader("location", location) && !location.IsEmpty())
            Faulter::ThrowException("%d: %s. The server redirects the request to %s; the client follows no "
                                    "redirection.",
                                    status, TextOf(response.GetStatusExplanation()),
                                    location.SQuote().c_str());
        // May return without raising: an error status with an X-Content-Kind of its own, such as
        // the redirector's 500 with "Dynamic-Response-Exception", is passed to the listeners and
        // the caller as a normal response, and the caller has to look at it.
        if (status / 100 != 2)
            RaiseErrorStatus_(response);
        ForEachListener_([&](IHttpClientEvents& listener) { listener.OnResponseRead(response); });
    }

    // Failure is caught first so that the listeners hear of it before the caller does.
    void Connect_(const HttpRequest& copy, const Url& connectTo, const Target& target,
                  Holdwell::CoPtr<INetSocket>& socket)
    {
        Faulter::ExceptionInfoPtr error;
        const Str host = connectTo.GetHost();
        Faulter::SafeExecuteCall(
            [&] { socket = CreateClientSocket(host.c_str(), connectTo.GetPort(), target.connectTimeout); },
            error);
        if (error) {
            // `error` is tested again for each listener: once one has emptied it, the remaining
            // ones are not called, and the call ends through Abort instead of with the connect
            // error.
            ForEachListener_([&](IHttpClientEvents& listener) {
                if (error)
                    listener.OnConnectException(copy, error);
            });
            if (!error)
                Faulter::Abort();
            Faulter::ThrowInformativeException(error);
        }
        // CreateClientSocket returns a non-blocking socket, on which Receive would give -1 instead
        // of waiting and the receive time-out would have no effect.
        socket->SetBlocking(true);
        socket->SetReceiveTimeout(target.receiveTimeout);
    }

    // Sorts a status outside 2xx by X-Content-Kind. Without that header the answer did not come
    // from a handler that marks its content, so only the status line is reported;
    // "Http-Response-Exception" carries the server's exception; any other kind is left to the
    // caller.
    void RaiseErrorStatus_(const HttpResponse& response) const
    {
        const Str kind = response.GetHeader("X-Content-Kind");
        if (kind.IsEmpty()) {
            if (m_pProxy)
                Faulter::ThrowException("Proxy server returned an error:\r\nStatus %d: %s",
                                        response.GetStatusCode(), TextOf(response.GetStatusExplanation()));
            Faulter::ThrowException("%d: %s", response.GetStatusCode(),
                                    TextOf(response.GetStatusExplanation()));
        }
        if (kind.CompareIC("Http-Response-Exception") != 0)
            return;
        const Str codeText = response.GetHeader("X-Exception-Code");
        char* end = nullptr;
        // A missing header or a text without a leading number gives 0, which means an exception
        // without a code. "10061" gives 10061, and the exception raised here carries it.
        const long code = codeText.IsEmpty() ? 0 : std::strtol(codeText.c_str(), &end, 10);
        const Str body = response.GetBody();
        if (code != 0)
            Faulter::ThrowExceptionWithCode_(static_cast<int>(code), body.c_str(), body.Length());
        Faulter::ThrowException_(body.c_str(), body.Length());
    }

    InnerUnknown m_Inner;
    Lexmoor::ConnectionString m_Settings;
    Holdwell::CoPtrC<IWebProxy> m_pProxy;
    bool m_bCompress = false;
    // The event source's inner IUnknown: it counts the source, which ends with it.
    Holdwell::CoPtr<IUnknown> m_pEvents;
    bool m_bSendingRequest = false;
};

} // namespace Wirely_HttpClient_Impl

namespace Wirely {

Holdwell::CoPtr<IHttpClient> CreateHttpClient()
{
    using Wirely_HttpClient_Impl::HttpClient;
    return Holdwell::CoPtr<IHttpClient>(new Holdwell::UnknownImplT<HttpClient>(nullptr));
}

// With an outer object the result is the inner IUnknown, which the outer one must hold and use to
// query the client's interfaces. Without one it is an ordinary client, seen as IUnknown.
Holdwell::CoPtr<IUnknown> CreateHttpClient(IUnknown* outer)
{
    using Wirely_HttpClient_Impl::HttpClient;
    if (!outer) {
        const Holdwell::CoPtr<IHttpClient> client = CreateHttpClient();
        return Holdwell::CoPtr<IUnknown>(client);
    }
    auto* client = new Holdwell::UnknownImplT<HttpClient>(outer);
    return Holdwell::CoPtr<IUnknown>(client->Inner()); // adopts the inner count of 1
}

} // namespace Wirely
