/*
 * Runs HTTP requests through libcurl and keeps the last answer for the getters. `open` fills the
 * request fields, `send` or `sendDocument` wraps the body in a RequestBody, and Send calls Perform
 * once per redirect hop, each with a fresh Transfer that the static callbacks fill in. Only when a
 * hop ends the chain are its headers and bytes moved into the object, so the getters answer
 * E_PENDING until then. The body is held by shared pointer, which lets a BodyStream handed to a
 * caller outlive the request. The size limit and the added certificate authorities belong to the
 * whole process and are shared by all objects.
 */
#include "platform/xmlhttp.h"

#include "platform/codepage.h"
#include "platform/format.h"
#include "platform/xmlhttp_body.h"
#include "xmlhttp_errors.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace platform::xmlhttp {

namespace {

using Clock = std::chrono::steady_clock;

// Read afresh for each chunk that arrives, so a change also reaches transfers already running.
// Atomic because that happens without a lock.
std::atomic<std::uint64_t> g_maxResponseSize{256ull * 1024 * 1024};

// The authorities every transfer trusts: empty while only the system's store counts,
// else that store's bundle followed by the files added.
std::mutex g_authoritiesLock;
std::string g_authorities;

// Must run before other libcurl calls: global initialisation is not guaranteed to be thread-safe
// in every libcurl, so call_once lets one thread do it while the others wait.
void InitialiseCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Takes the length from the BSTR itself and not from a terminator, so embedded NULs stay visible
// to the checks that look for them. A null BSTR counts as empty text. The view borrows the memory
// and must not outlive the BSTR.
std::u16string_view View(BSTR text)
{
    return text ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view();
}

// Gives the caller a BSTR to free, with the length passed explicitly so that NULs inside the text
// survive.
HRESULT PutText(std::u16string_view text, BSTR* out)
{
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// The text of a VT_BSTR argument (through VT_BYREF too); nullopt for anything else.
std::optional<std::u16string> OptionalText(const VARIANT& value)
{
    // A VT_BSTR holding a null pointer is still a given text, an empty one, and differs from
    // nullopt: `open` then counts the user as given, while `setProxy` refuses an empty server.
    if (value.vt == VT_BSTR)
        return std::u16string(View(value.bstrVal));
    if (value.vt == (VT_BSTR | VT_BYREF) && value.pbstrVal)
        return std::u16string(View(*value.pbstrVal));
    // Follows a variant that refers to another variant, the form in which script engines often
    // pass their variables.
    if (value.vt == (VT_VARIANT | VT_BYREF) && value.pvarVal)
        return OptionalText(*value.pvarVal);
    return std::nullopt;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// With equal lengths a prefix match is a full match. As above, b must be in lower case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && StartsWithIgnoringCase(a, b);
}

// Scheme, host and port of a URL, lower case, as libcurl reads them.
std::optional<std::string> OriginOf(const std::string& url)
{
    // Parsing with libcurl's own URL parser makes the comparison agree with the host the transfer
    // will really connect to. A parser written here could read an odd URL differently and send
    // credentials to the wrong server.
    CURLU* parsed = curl_url();
    if (!parsed)
        return std::nullopt;
    std::optional<std::string> origin;
    if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
        // All three start as null because the chain of calls below stops at its first failure, and
        // curl_free accepts a null pointer for those never filled.
        char* scheme = nullptr;
        char* host = nullptr;
        char* port = nullptr;
        if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
            curl_url_get(parsed, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
            curl_url_get(parsed, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
            std::string text = std::string(scheme) + "://" + host + ":" + port;
            std::transform(text.begin(), text.end(), text.begin(), [](char c) {
                return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            });
            origin = std::move(text);
        }
        curl_free(scheme);
        curl_free(host);
        curl_free(port);
    }
    curl_url_cleanup(parsed);
    return origin;
}

// A read-only stream over an answer's body, shared by its clones. Read answers S_OK
// whatever it moved, as the original object's stream does.
class BodyStream final : public IStream
{
public:
    // Starts with one reference, which belongs to whoever created the stream. The shared pointer
    // keeps the body alive after the request object has moved on to another answer or is gone.
    explicit BodyStream(std::shared_ptr<const std::string> body) : m_body(std::move(body)) {}

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_ISequentialStream || iid == IID_IStream) {
            *object = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return ++m_refs; }
    std::uint32_t Release() override
    {
        std::uint32_t left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT Read(void* buffer, ULONG count, ULONG* done) override
    {
        if (!buffer && count)
            return STG_E_INVALIDPOINTER;
        // Seek may leave the position beyond the end, where a plain subtraction would wrap to a
        // huge number. With a 10-byte body and position 15, left is 0 and the read moves nothing.
        std::uint64_t left = m_position < m_body->size() ? m_body->size() - m_position : 0;
        ULONG moved = static_cast<ULONG>(std::min<std::uint64_t>(count, left));
        if (moved)
            std::memcpy(buffer, m_body->data() + m_position, moved);
        m_position += moved;
        if (done)
            *done = moved;
        return S_OK;
    }
    HRESULT Write(const void*, ULONG, ULONG* done) override
    {
        if (done)
            *done = 0;
        return STG_E_ACCESSDENIED;
    }
    // Positions past the end are accepted and simply read as empty; a target before the start is
    // refused and leaves the position where it was. An offset of -4 from the end of a 10-byte body
    // gives 6.
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override
    {
        std::int64_t base = 0;
        if (origin == STREAM_SEEK_CUR)
            base = static_cast<std::int64_t>(m_position);
        else if (origin == STREAM_SEEK_END)
            base = static_cast<std::int64_t>(m_body->size());
        else if (origin != STREAM_SEEK_SET)
            return STG_E_INVALIDFUNCTION;
        std::int64_t target = base + move.QuadPart;
        if (target < 0)
            return STG_E_INVALIDFUNCTION;
        m_position = static_cast<std::uint64_t>(target);
        if (newPosition)
            newPosition->QuadPart = m_position;
        return S_OK;
    }
    HRESULT SetSize(ULARGE_INTEGER) override { return STG_E_ACCESSDENIED; }
    HRESULT CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                   ULARGE_INTEGER* written) override
    {
        if (!target)
            return STG_E_INVALIDPOINTER;
        // The count is cut to what remains, so a caller can pass the largest possible value to
        // copy the rest of the body.
        std::uint64_t left = m_position < m_body->size() ? m_body->size() - m_position : 0;
        std::uint64_t moved = std::min<std::uint64_t>(count.QuadPart, left);
        std::uint64_t wrote = 0;
        HRESULT hr = S_OK;
        while (wrote < moved && SUCCEEDED(hr)) {
            // Write takes a 32-bit count, so a larger body goes out in pieces of at most 1 GiB.
            ULONG piece = static_cast<ULONG>(std::min<std::uint64_t>(moved - wrote, 1u << 30));
            ULONG done = 0;
            hr = target->Write(m_body->data() + m_position + wrote, piece, &done);
            wrote += done;
            // A target that reports success but accepts nothing would otherwise keep this loop
            // running for ever.
            if (done == 0)
                break;
        }
        // Moves on by what the target took, not by what was asked, so after a failure or a short
        // copy the caller can resume at the first byte not yet written. Both counters report that
        // same number.
        m_position += wrote;
        if (read)
            read->QuadPart = wrote;
        if (written)
            written->QuadPart = wrote;
        return FAILED(hr) ? hr : S_OK;
    }
    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT Stat(STATSTG* stat, DWORD) override
    {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        *stat = STATSTG{};
        // The name stays null whatever the flags ask, so the caller has no string to free.
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = m_body->size();
        stat->grfMode = STGM_READ;
        return S_OK;
    }
    HRESULT Clone(IStream** copy) override
    {
        if (!copy)
            return STG_E_INVALIDPOINTER;
        // The clone shares the bytes but has a position of its own: it starts where this stream
        // stands, and later moves of one don't affect the other.
        auto* clone = new (std::nothrow) BodyStream(m_body);
        if (!clone)
            return E_OUTOFMEMORY;
        clone->m_position = m_position;
        *copy = clone;
        return S_OK;
    }

private:
    // Private, so that the object can end only through Release and cannot be placed on the stack.
    ~BodyStream() = default;

    std::atomic<std::uint32_t> m_refs{1};
    std::shared_ptr<const std::string> m_body;
    std::uint64_t m_position = 0;
};

// What a send puts on the wire as the request body: bytes in memory or a stream read
// as it goes out.
struct RequestBody
{
    // Tells an empty body from none: an empty VT_BSTR sets this with size 0, while VT_EMPTY leaves
    // it false and no upload is set up.
    bool present = false;
    std::string bytes;
    IStream* stream = nullptr; // a reference of its own
    ULARGE_INTEGER start{};    // where the stream stood: a retry after a challenge starts there
    // Bytes still to send, counted from start. Without a value the length is unknown and libcurl
    // is told -1, which over HTTP/1.1 means chunked sending.
    std::optional<std::uint64_t> size;
    // Bytes handed to libcurl so far, counted from the start of the body and not from the start of
    // the stream.
    std::uint64_t offset = 0;
    // Set once the last byte has been handed over. It decides whether the send or the receive
    // time-out applies.
    bool done = false;
    // The error of the caller's stream. A libcurl callback can only say "abort", so the real code
    // waits here until Perform reports it.
    HRESULT failure = S_OK;

    RequestBody() = default;
    // A copy would release the same stream reference twice.
    RequestBody(const RequestBody&) = delete;
    RequestBody& operator=(const RequestBody&) = delete;
    ~RequestBody()
    {
        if (stream)
            stream->Release();
    }
};

struct Header
{
    std::string name;
    std::string value;
};

// Holds three groups of state: the request, which Reset clears; the answer, which each send clears
// as well; and the time-outs and proxy settings, which stay for the object's life until set again.
class ServerXMLHTTPRequest final : public IServerXMLHTTPRequest2
{
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == uuidT<IServerXMLHTTPRequest2>::uuid()) {
            *object = static_cast<IServerXMLHTTPRequest2*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return ++m_refs; }
    std::uint32_t Release() override
    {
        std::uint32_t left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT open(BSTR method, BSTR url, VARIANT async, VARIANT user, VARIANT password) override
    {
        std::string methodText = ToUtf8(View(method));
        if (!IsHttpToken(methodText))
            return Fail(E_INVALIDARG, "The method is no HTTP token.");
        std::string urlText = ToUtf8(View(url));
        if (!StartsWithIgnoringCase(urlText, "http://") && !StartsWithIgnoringCase(urlText, "https://"))
            return Fail(E_INVALIDARG, "The URL is neither an http nor an https URL.");
        // Needs no VariantClear, since a successful conversion leaves a plain VT_BOOL in it. An
        // argument left out (VT_ERROR), empty or null counts as false.
        VARIANT flag;
        VariantInit(&flag);
        if (async.vt != VT_EMPTY && async.vt != VT_NULL && async.vt != VT_ERROR) {
            if (FAILED(VariantChangeType(&flag, &async, 0, VT_BOOL)))
                return Fail(E_INVALIDARG, "The asynchronous flag is no truth value.");
            if (flag.boolVal != VARIANT_FALSE)
                return Fail(E_NOTIMPL, "Asynchronous requests are not supported.");
        }
        // Comes after all checks, so a refused `open` leaves the previous request and its answer
        // usable.
        Reset();
        m_method = std::move(methodText);
        m_url = std::move(urlText);
        m_user = OptionalText(user);
        m_password = OptionalText(password);
        m_state = READYSTATE_LOADING;
        return S_OK;
    }

    HRESULT setRequestHeader(BSTR name, BSTR value) override
    {
        if (m_state == READYSTATE_UNINITIALIZED)
            return Fail(E_UNEXPECTED, "The object must be opened before a header is set.");
        std::u16string_view nameText = View(name);
        std::u16string_view valueText = View(value);
        // A line break in a name or value would end the header early and turn the rest into
        // further header lines of the request. A NUL would cut the text short where it is passed
        // on as a C string.
        auto unsafe = [](char16_t c) { return c == u'\r' || c == u'\n' || c == u'\0'; };
        if (std::any_of(nameText.begin(), nameText.end(), unsafe) ||
            std::any_of(valueText.begin(), valueText.end(), unsafe))
            return Fail(E_INVALIDARG, "The header name or value contains a line break or a NUL character.");
        std::string nameBytes = ToUtf8(nameText);
        if (!IsHttpToken(nameBytes))
            return Fail(E_INVALIDARG, "The header name is no HTTP token.");
        m_headers.push_back({std::move(nameBytes), ToUtf8(valueText)});
        return S_OK;
    }

    HRESULT send(VARIANT body) override
    {
        // Owns the stream reference taken by TakeBody, so the reference is released on each way
        // out, also when TakeBody or Send fails.
        auto request = std::make_unique<RequestBody>();
        if (HRESULT hr = TakeBody(body, *request); FAILED(hr))
            return hr;
        return Send(*request);
    }

    HRESULT sendDocument(const platform::xml::Document& document) override
    {
        auto request = std::make_unique<RequestBody>();
        // The serialiser reports failure by exception. It is turned into an error code here
        // because the callers of this interface expect an HRESULT.
        try {
            request->bytes = document.SaveToBytes(u"UTF-8");
        } catch (const std::exception& error) {
            return Fail(E_INVALIDARG, "The document cannot be serialised.", error.what());
        }
        request->present = true;
        request->size = request->bytes.size();
        bool typed = std::any_of(m_headers.begin(), m_headers.end(), [](const Header& header) {
            return EqualsIgnoringCase(header.name, "content-type");
        });
        // The line joins the caller's own headers, so it stays for later sends until the next
        // `open` or `abort`. Before `open` nothing is added, and Send then refuses the call.
        if (!typed && m_state != READYSTATE_UNINITIALIZED)
            m_headers.push_back({"Content-Type", "text/xml; charset=utf-8"});
        return Send(*request);
    }

    HRESULT getResponseHeader(BSTR name, BSTR* value) override
    {
        return AnswerText(value, [&] { return FromUtf8(m_answer.Find(ToUtf8(View(name))).value_or("")); });
    }

    HRESULT getAllResponseHeaders(BSTR* headers) override
    {
        return AnswerText(headers, [&] { return FromUtf8(m_answer.All()); });
    }

    HRESULT get_status(LONG* status) override
    {
        if (!status)
            return E_POINTER;
        if (HRESULT hr = Answered(); FAILED(hr))
            return hr;
        *status = m_answer.Status();
        return S_OK;
    }

    HRESULT get_statusText(BSTR* text) override
    {
        return AnswerText(text, [&] { return FromUtf8(m_answer.Reason()); });
    }

    HRESULT get_responseText(BSTR* text) override
    {
        // m_body is never null, only empty, so it can be dereferenced without a check. The text is
        // decoded anew on each call.
        return AnswerText(text,
                          [&] { return DecodeBody(*m_body, m_answer.Find("Content-Type").value_or("")); });
    }

    HRESULT get_responseXML(platform::xml::Document* document) override
    {
        if (!document)
            return E_POINTER;
        *document = platform::xml::Document();
        // The caller's document has already been emptied, so a call made too early doesn't leave
        // an older result in it.
        if (HRESULT hr = Answered(); FAILED(hr))
            return hr;
        MediaType media = ParseContentType(m_answer.Find("Content-Type").value_or(""));
        if (!IsXmlMediaType(media.type))
            return S_FALSE;
        // A body that does not parse hands back its empty document all the same: its
        // LastParseError() tells the caller why.
        platform::xml::Document parsed;
        const bool loaded = parsed.LoadBytes(*m_body);
        *document = std::move(parsed);
        return loaded ? S_OK : S_FALSE;
    }

    HRESULT get_responseStream(VARIANT* stream) override
    {
        if (!stream)
            return E_POINTER;
        VariantInit(stream);
        if (HRESULT hr = Answered(); FAILED(hr))
            return hr;
        // The new stream's first reference passes to the variant, which the caller must clear.
        auto* body = new (std::nothrow) BodyStream(m_body);
        if (!body)
            return E_OUTOFMEMORY;
        stream->vt = VT_UNKNOWN;
        stream->punkVal = body;
        return S_OK;
    }

    HRESULT get_readyState(LONG* state) override
    {
        if (!state)
            return E_POINTER;
        *state = m_state;
        return S_OK;
    }

    HRESULT abort() override
    {
        Reset();
        return S_OK;
    }

    HRESULT setTimeouts(LONG resolve, LONG connect, LONG send, LONG receive) override
    {
        // Stored as given; the meaning of zero and negative values is applied where each limit is
        // used. The values hold for the sends that follow and survive `open` and `abort`.
        m_resolveTimeout = resolve;
        m_connectTimeout = connect;
        m_sendTimeout = send;
        m_receiveTimeout = receive;
        return S_OK;
    }

    HRESULT setProxy(LONG setting, VARIANT server, VARIANT bypass) override
    {
        if (setting != SXH_PROXY_SET_DEFAULT && setting != SXH_PROXY_SET_DIRECT &&
            setting != SXH_PROXY_SET_PROXY)
            return Fail(E_INVALIDARG, "The proxy setting is none of 0, 1 and 2.");
        // Both texts are built in locals and stored at the end, so a refused call keeps the former
        // proxy. Settings other than SXH_PROXY_SET_PROXY store them empty.
        std::string serverText;
        std::string bypassText;
        if (setting == SXH_PROXY_SET_PROXY) {
            std::optional<std::u16string> given = OptionalText(server);
            if (!given || given->empty())
                return Fail(E_INVALIDARG, "A proxy server must be given.");
            serverText = ToUtf8(*given);
            // "host1;host2 <local>" as libcurl's "host1,host2".
            std::string list = ToUtf8(OptionalText(bypass).value_or(u""));
            std::string item;
            // Ends the current item. Runs of separators produce empty items, which are dropped:
            // "a;; b" gives "a,b" and not "a,,,b". "<local>" has no counterpart in libcurl's list
            // and is left out.
            auto flush = [&] {
                if (!item.empty() && item != "<local>") {
                    if (!bypassText.empty())
                        bypassText += ',';
                    bypassText += item;
                }
                item.clear();
            };
            for (char c : list) {
                if (c == ';' || c == ',' || c == ' ' || c == '\t')
                    flush();
                else
                    item += c;
            }
            // The last item has no separator behind it, so it is added here.
            flush();
        }
        m_proxySetting = setting;
        m_proxyServer = std::move(serverText);
        m_proxyBypass = std::move(bypassText);
        return S_OK;
    }

private:
    ~ServerXMLHTTPRequest() = default;

    // Returns the object to its state before `open`, apart from time-outs and proxy. Credentials
    // are dropped too, so they cannot reach the next URL.
    void Reset()
    {
        m_state = READYSTATE_UNINITIALIZED;
        m_method.clear();
        m_url.clear();
        m_user.reset();
        m_password.reset();
        m_headers.clear();
        ClearAnswer();
    }

    void ClearAnswer()
    {
        m_answer.Clear();
        // Points to a new empty body and leaves the old one alone, since streams given out earlier
        // may still be reading it.
        m_body = std::make_shared<const std::string>();
        m_answered = false;
    }

    // The getters depend on this flag and not on m_state, because a send that fails after an
    // earlier success has already cleared the answer.
    HRESULT Answered() const { return m_answered ? S_OK : Fail(E_PENDING); }

    // A text of the answer into out, once there is an answer.
    template <class MakeText>
    HRESULT AnswerText(BSTR* out, MakeText make) const
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (HRESULT hr = Answered(); FAILED(hr))
            return hr;
        // make runs only after the check above, so the lambdas passed in may rely on a complete
        // answer.
        return PutText(make(), out);
    }

    HRESULT TakeBody(const VARIANT& body, RequestBody& request)
    {
        switch (body.vt) {
        case VT_EMPTY:
        case VT_NULL:
        case VT_ERROR:
            return S_OK;
        case VT_BSTR:
            // A length in UTF-8 bytes, not characters, is what goes out: "é" gives a body of 2
            // bytes.
            request.bytes = ToUtf8(View(body.bstrVal));
            break;
        case VT_ARRAY | VT_UI1: {
            SAFEARRAY* array = body.parray;
            // A null array or one without elements leaves the bytes empty, yet still counts as a
            // body that is present.
            if (array && SafeArrayGetDim(array) == 1 && array->rgsabound[0].cElements) {
                request.bytes.assign(static_cast<const char*>(array->pvData), array->rgsabound[0].cElements);
            }
            break;
        }
        case VT_VARIANT | VT_BYREF:
            if (!body.pvarVal)
                return Fail(E_INVALIDARG, "The body is a null reference.");
            return TakeBody(*body.pvarVal, request);
        case VT_UNKNOWN:
        case VT_DISPATCH: {
            IUnknown* object = body.vt == VT_UNKNOWN ? body.punkVal : body.pdispVal;
            IStream* stream = nullptr;
            if (!object || FAILED(object->QueryInterface(IID_IStream, reinterpret_cast<void**>(&stream))))
                return Fail(E_INVALIDARG, "The body object is no stream.");
            // QueryInterface has added a reference; storing it at once hands it to RequestBody's
            // destructor, whatever happens afterwards.
            request.stream = stream;
            LARGE_INTEGER none{};
            // A move of 0 from the current position changes nothing and reports where the stream
            // stands. A stream that cannot tell is taken to stand at 0.
            if (FAILED(stream->Seek(none, STREAM_SEEK_CUR, &request.start)))
                request.start.QuadPart = 0;
            STATSTG stat{};
            // Only the part from the current position on is sent: a stream of 1000 bytes standing
            // at 200 has a size of 800. A position past the end gives 0, where the unsigned
            // subtraction would wrap. If Stat fails, the size stays unknown.
            if (SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)))
                request.size = stat.cbSize.QuadPart > request.start.QuadPart
                                   ? stat.cbSize.QuadPart - request.start.QuadPart
                                   : 0;
            request.present = true;
            return S_OK;
        }
        default:
            return Fail(E_INVALIDARG, "The body is none of text, a byte array and a stream.");
        }
        request.present = true;
        request.size = request.bytes.size();
        return S_OK;
    }

    // What one transfer reports through libcurl's callbacks.
    struct Transfer
    {
        ServerXMLHTTPRequest* owner = nullptr;
        CURL* curl = nullptr;
        RequestBody* body = nullptr;
        std::string bytes;
        ResponseHeaders headers;
        bool tooLarge = false;
        bool timedOut = false;
        curl_off_t lastDown = 0;
        curl_off_t lastUp = 0;
        Clock::time_point lastActivity = Clock::now();
    };

    // libcurl hands over one complete header line per call, for each answer of a transfer. With a
    // challenge, the lines of the 401 come first and those of the final answer after them; the
    // status line tells them apart.
    static size_t OnHeader(char* data, size_t size, size_t count, void* context)
    {
        auto* transfer = static_cast<Transfer*>(context);
        std::string_view line(data, size * count);
        if (line.size() >= 5 && line.substr(0, 5) == "HTTP/")
            transfer->bytes.clear(); // a further answer: an earlier one's body is no part of it
        transfer->headers.AddLine(line);
        return size * count;
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* context)
    {
        auto* transfer = static_cast<Transfer*>(context);
        std::size_t n = size * count;
        // Guards answers that announce no length or a wrong one. With a limit of 100 and 90 bytes
        // held, a chunk of 10 is still accepted and one of 11 is not.
        if (transfer->bytes.size() + n > g_maxResponseSize.load()) {
            transfer->tooLarge = true;
            // Returning fewer bytes than were offered makes libcurl stop with a write error. The
            // flag set before it tells Perform the real cause.
            return 0;
        }
        // No exception may cross libcurl: memory that runs out ends the transfer as
        // a body too large would.
        try {
            // True for the first chunk of each answer, as OnHeader empties the buffer at a new
            // status line. An announced 10 MiB is reserved whole; of an announced 200 MiB, 64 MiB
            // are reserved and the string grows from there.
            if (transfer->bytes.empty()) {
                // One allocation for a body of announced length, not a doubling run of
                // copies into fresh pages. A server may announce more than it sends, so
                // the announcement buys at most kReserveLimit in advance.
                constexpr curl_off_t kReserveLimit = 64 << 20;
                curl_off_t announced = -1;
                if (curl_easy_getinfo(transfer->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) ==
                        CURLE_OK &&
                    announced > 0 && static_cast<std::uint64_t>(announced) <= g_maxResponseSize.load())
                    transfer->bytes.reserve(static_cast<std::size_t>(std::min(announced, kReserveLimit)));
            }
            transfer->bytes.append(data, n);
        } catch (const std::bad_alloc&) {
            transfer->tooLarge = true;
            return 0;
        }
        return n;
    }

    // Fills libcurl's buffer with the next piece of the body. Returning 0 means the end of the
    // body, so a failing stream must answer with the abort code instead, or the server would take
    // a cut body for a complete one.
    static size_t OnRead(char* buffer, size_t size, size_t count, void* context)
    {
        auto* transfer = static_cast<Transfer*>(context);
        RequestBody& body = *transfer->body;
        std::size_t room = size * count;
        std::size_t moved = 0;
        if (body.stream) {
            ULONG done = 0;
            HRESULT hr =
                body.stream->Read(buffer, static_cast<ULONG>(std::min<std::size_t>(room, 1u << 30)), &done);
            if (FAILED(hr)) {
                body.failure = hr;
                return CURL_READFUNC_ABORT;
            }
            moved = done;
        } else {
            moved = std::min<std::size_t>(room, body.bytes.size() - body.offset);
            std::memcpy(buffer, body.bytes.data() + body.offset, moved);
        }
        body.offset += moved;
        // With a known size the body is done as soon as its last byte is handed over, without
        // waiting for a further call that returns 0. With an unknown size only an empty read shows
        // the end.
        if (moved == 0 || (body.size && body.offset >= *body.size))
            body.done = true;
        return moved;
    }

    // Called when libcurl must send the body again within one transfer, typically after a
    // challenge. The offset counts from the start of the body: for a stream that stood at 100,
    // offset 0 means a seek to 100.
    static int OnSeek(void* context, curl_off_t offset, int origin)
    {
        auto* transfer = static_cast<Transfer*>(context);
        RequestBody& body = *transfer->body;
        if (origin != SEEK_SET || offset < 0)
            return CURL_SEEKFUNC_CANTSEEK;
        if (body.stream) {
            LARGE_INTEGER to;
            to.QuadPart = static_cast<std::int64_t>(body.start.QuadPart) + offset;
            if (FAILED(body.stream->Seek(to, STREAM_SEEK_SET, nullptr)))
                return CURL_SEEKFUNC_FAIL;
        } else if (static_cast<std::uint64_t>(offset) > body.bytes.size()) {
            return CURL_SEEKFUNC_FAIL;
        }
        body.offset = static_cast<std::uint64_t>(offset);
        // Going back to the start clears the flag, which puts the send time-out in force again. A
        // body of size 0 is done at once.
        body.done = body.size && body.offset >= *body.size;
        return CURL_SEEKFUNC_OK;
    }

    // The send and receive time-outs: the time since the last byte moved, counted once
    // the connection stands.
    static int OnProgress(void* context, curl_off_t, curl_off_t downNow, curl_off_t, curl_off_t upNow)
    {
        auto* transfer = static_cast<Transfer*>(context);
        Clock::time_point now = Clock::now();
        curl_off_t connected = 0;
        curl_easy_getinfo(transfer->curl, CURLINFO_CONNECT_TIME_T, &connected);
        // Until the connection stands, the clock is kept at now, because that phase has its own
        // limit in Perform. Afterwards a change in either byte count restarts it, so a slow but
        // steady transfer never times out however long it takes.
        if (connected == 0 || downNow != transfer->lastDown || upNow != transfer->lastUp) {
            transfer->lastDown = downNow;
            transfer->lastUp = upNow;
            transfer->lastActivity = now;
            return 0;
        }
        bool sending = transfer->body && transfer->body->present && !transfer->body->done;
        // While body bytes remain the send limit counts; after that, or without a body, the
        // receive limit. With the default 30000, the transfer ends once 30 seconds pass without a
        // byte in either direction.
        LONG limit = sending ? transfer->owner->m_sendTimeout : transfer->owner->m_receiveTimeout;
        if (limit > 0 && now - transfer->lastActivity >= std::chrono::milliseconds(limit)) {
            transfer->timedOut = true;
            // A non-zero return makes libcurl abort. The flag set before it lets Perform report a
            // time-out and not a general abort.
            return 1;
        }
        return 0;
    }

    HRESULT Send(RequestBody& body)
    {
        if (m_state == READYSTATE_UNINITIALIZED)
            return Fail(E_UNEXPECTED, "The object must be opened before it sends.");
        InitialiseCurl();
        // Done before the transfer, so after a failed send the getters report E_PENDING and not
        // the answer of an earlier send.
        ClearAnswer();
        // A copy, because redirects change it; m_url keeps the opened address for another send.
        std::string url = m_url;
        std::optional<std::string> origin = OriginOf(url);
        // Redirects of other methods are not followed, and the caller sees the 3xx answer itself.
        // The comparison is case-sensitive, as HTTP methods are.
        bool followable = m_method == "GET" || m_method == "HEAD";
        for (int hop = 0;; ++hop) {
            std::optional<std::string> here = OriginOf(url);
            // Compared anew at each hop against the opened URL, so credentials are left out on a
            // foreign host and used again if the chain returns. If either URL cannot be parsed,
            // they stay out.
            bool atOrigin = origin && here && *origin == *here;
            // New for each hop, so that headers, bytes and time-out clock of a redirect answer
            // don't mix with those of the next.
            Transfer transfer;
            std::string location;
            if (HRESULT hr = Perform(url, atOrigin, body, transfer, location); FAILED(hr))
                return hr;
            int status = transfer.headers.Status();
            bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
            // Follows at most 10 redirects, which makes 11 requests; the answer to the last is
            // handed over even if it redirects again. A step from https to http is not followed,
            // so a request begun encrypted never goes on in clear text.
            if (redirect && followable && hop < 10 && !location.empty() &&
                (StartsWithIgnoringCase(location, "https://") ||
                 (StartsWithIgnoringCase(location, "http://") && !StartsWithIgnoringCase(url, "https://")))) {
                url = std::move(location);
                continue;
            }
            m_answer = std::move(transfer.headers);
            m_body = std::make_shared<const std::string>(std::move(transfer.bytes));
            m_answered = true;
            m_state = READYSTATE_COMPLETE;
            return S_OK;
        }
    }

    // One request to url; credentials and the caller's "Authorization" only atOrigin.
    HRESULT Perform(const std::string& url, bool atOrigin, RequestBody& body, Transfer& transfer,
                    std::string& location)
    {
        // A new handle for each hop keeps options, cookies and authentication state of the
        // previous one from carrying over.
        std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
        if (!curl)
            return Fail(E_OUTOFMEMORY, "The transfer cannot be set up.");
        CURL* handle = curl.get();
        transfer.owner = this;
        transfer.curl = handle;
        transfer.body = &body;
        // A body an earlier request of this send read goes out from its start again.
        if (body.present && (body.offset != 0 || body.done) && FAILED(RewindBody(body)))
            return Fail(body.failure, "The request body cannot be read again from its start.");
        char errors[CURL_ERROR_SIZE] = {};

        curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errors);
        // Keeps libcurl from using signals for its time-outs, which would disturb a process with
        // several threads.
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
        // Redirects are left to Send, which decides about method, scheme and credentials at each
        // hop. libcurl only reports the target address.
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
        {
            std::lock_guard lock(g_authoritiesLock);
            if (!g_authorities.empty()) {
                // This option replaces the default certificate file, which is why g_authorities
                // begins with the system's bundle. CURL_BLOB_COPY gives libcurl its own copy, so
                // the lock can be released before the transfer and the string may change
                // meanwhile.
                curl_blob blob{g_authorities.data(), g_authorities.size(), CURL_BLOB_COPY};
                curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &blob);
            }
        }
        // libcurl has one limit for resolving and connecting together, so the two are added; a
        // negative value counts as 0. The defaults 0 and 60000 give 60 seconds.
        long connectLimit = std::max<LONG>(m_resolveTimeout, 0) + std::max<LONG>(m_connectTimeout, 0);
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, connectLimit);
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &OnProgress);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
        curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &OnHeader);
        curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &OnBody);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
        // Lets libcurl refuse an answer by its announced length before reading the body. OnBody
        // covers the answers that announce none.
        curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(g_maxResponseSize.load()));

        // For SXH_PROXY_SET_DEFAULT neither option is set, and libcurl then looks at the
        // environment by itself.
        if (m_proxySetting == SXH_PROXY_SET_DIRECT) {
            curl_easy_setopt(handle, CURLOPT_PROXY, "");
        } else if (m_proxySetting == SXH_PROXY_SET_PROXY) {
            curl_easy_setopt(handle, CURLOPT_PROXY, m_proxyServer.c_str());
            curl_easy_setopt(handle, CURLOPT_NOPROXY, m_proxyBypass.c_str());
        }

        // Changes only the method word in the request line. How libcurl handles the bodies still
        // depends on the options below.
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, m_method.c_str());
        // Without this libcurl would wait for the body whose length a HEAD answer announces but
        // which never follows.
        if (m_method == "HEAD")
            curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
        if (body.present) {
            curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(handle, CURLOPT_READFUNCTION, &OnRead);
            curl_easy_setopt(handle, CURLOPT_READDATA, &transfer);
            curl_easy_setopt(handle, CURLOPT_SEEKFUNCTION, &OnSeek);
            curl_easy_setopt(handle, CURLOPT_SEEKDATA, &transfer);
            // -1 stands for an unknown length.
            curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE,
                             body.size ? static_cast<curl_off_t>(*body.size) : static_cast<curl_off_t>(-1));
        }

        bool ownAuthorization = false;
        curl_slist* lines = nullptr;
        std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(nullptr, &curl_slist_free_all);
        // curl_slist_append returns the head of the list, or null while leaving the old list
        // intact. headerList must therefore let go of its pointer before it takes the head again:
        // a plain reset would free the very list it is about to own. It also frees the list on
        // early returns.
        auto addLine = [&](const std::string& line) {
            curl_slist* more = curl_slist_append(lines, line.c_str());
            if (more)
                lines = more;
            headerList.release();
            headerList.reset(lines);
            return more != nullptr;
        };
        for (const Header& header : m_headers) {
            if (EqualsIgnoringCase(header.name, "content-length"))
                continue;
            // The caller's own "Authorization" replaces the user and password of `open`; both obey
            // the same origin rule.
            if (EqualsIgnoringCase(header.name, "authorization")) {
                if (!atOrigin)
                    continue;
                ownAuthorization = true;
            }
            // libcurl takes "Name:" as "leave the header out"; "Name;" sends it empty.
            if (!addLine(header.value.empty() ? header.name + ";" : header.name + ": " + header.value))
                return Fail(E_OUTOFMEMORY, "The request headers cannot be set up.");
        }
        // With only the method word changed, libcurl sends no length for a request without a body,
        // and some servers refuse a POST or PUT that lacks one.
        if (!body.present && m_method != "GET" && m_method != "HEAD" && !addLine("Content-Length: 0"))
            return Fail(E_OUTOFMEMORY, "The request headers cannot be set up.");
        // Removes the "Expect: 100-continue" that libcurl may add to an upload, and with it the
        // pause while it waits for the server's interim answer.
        if (!addLine("Expect:"))
            return Fail(E_OUTOFMEMORY, "The request headers cannot be set up.");
        // libcurl keeps the pointer and doesn't copy the list, so headerList must live until the
        // transfer is over.
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, lines);

        std::string user;
        std::string password;
        if (atOrigin && !ownAuthorization && m_user) {
            // The original gives credentials in the ANSI code page.
            user = Encode(kCp1252, *m_user);
            password = Encode(kCp1252, m_password.value_or(u""));
            // With more than one scheme allowed, libcurl first asks without credentials and then
            // picks the stronger scheme the server offers. The repeat happens inside the same
            // curl_easy_perform, which is why OnHeader and OnSeek must cope with several answers
            // and a second sending.
            curl_easy_setopt(handle, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST));
            curl_easy_setopt(handle, CURLOPT_USERNAME, user.c_str());
            curl_easy_setopt(handle, CURLOPT_PASSWORD, password.c_str());
        }

        CURLcode result = curl_easy_perform(handle);
        if (result != CURLE_OK) {
            // The causes noted by the callbacks are checked before libcurl's result, which would
            // only show a write error or an abort for them.
            if (transfer.tooLarge || result == CURLE_FILESIZE_EXCEEDED)
                return Fail(XMLHTTP_E_RESPONSE_TOO_LARGE,
                            platform::Format("The server's answer is larger than the limit of %llu bytes.",
                                             static_cast<unsigned long long>(g_maxResponseSize.load())),
                            errors);
            if (transfer.timedOut)
                return Fail(XMLHTTP_E_TIMEOUT, TextOfError(XMLHTTP_E_TIMEOUT), errors);
            if (FAILED(body.failure))
                return Fail(body.failure, "The request body could not be read.", errors);
            HRESULT code = ErrorOfTransfer(result);
            return Fail(code, TextOfError(code), errors[0] ? errors : curl_easy_strerror(result));
        }
        char* redirect = nullptr;
        // libcurl gives the absolute address, also when the server's "Location" was relative. The
        // string belongs to the handle, so it is copied before the handle is cleaned up.
        if (curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect)
            location = redirect;
        return S_OK;
    }

    // Does between two requests what OnSeek does within one. A body in memory only needs its
    // counters set back; a stream must also return to the position at which it was handed over,
    // which may not be 0.
    static HRESULT RewindBody(RequestBody& body)
    {
        body.offset = 0;
        body.done = false;
        if (body.stream) {
            LARGE_INTEGER to;
            to.QuadPart = static_cast<std::int64_t>(body.start.QuadPart);
            HRESULT hr = body.stream->Seek(to, STREAM_SEEK_SET, nullptr);
            if (FAILED(hr)) {
                body.failure = hr;
                return hr;
            }
        }
        return S_OK;
    }

    std::atomic<std::uint32_t> m_refs{1};
    LONG m_state = READYSTATE_UNINITIALIZED;
    std::string m_method;
    std::string m_url;
    std::optional<std::u16string> m_user;
    std::optional<std::u16string> m_password;
    std::vector<Header> m_headers;
    LONG m_resolveTimeout = 0;
    LONG m_connectTimeout = 60000;
    LONG m_sendTimeout = 30000;
    LONG m_receiveTimeout = 30000;
    LONG m_proxySetting = SXH_PROXY_SET_DEFAULT;
    std::string m_proxyServer;
    std::string m_proxyBypass;
    ResponseHeaders m_answer;
    // Shared with the streams given out and never changed once set: a new answer replaces the
    // pointer, not the bytes.
    std::shared_ptr<const std::string> m_body = std::make_shared<const std::string>();
    bool m_answered = false;
};

} // namespace

HRESULT CreateServerXMLHTTPRequest(REFCLSID clsid, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (clsid != CLSID_ServerXMLHTTP40)
        return REGDB_E_CLASSNOTREG;
    auto* created = new (std::nothrow) ServerXMLHTTPRequest();
    if (!created)
        return E_OUTOFMEMORY;
    // QueryInterface adds the caller's reference and Release drops the one from construction. For
    // an unknown iid no reference was added, so the same Release destroys the object.
    HRESULT hr = created->QueryInterface(iid, object);
    created->Release();
    return hr;
}

HRESULT AddCertificateAuthorities(const char* path)
{
    if (!path)
        return E_POINTER;
    std::ifstream file(path, std::ios::binary);
    std::string pem((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A file that could not be opened has its fail bit set here; reading through the buffer
    // iterators to the end does not set it.
    if (!file.good() && !file.eof())
        return Fail(E_INVALIDARG, "The file of certificate authorities cannot be read.", path);
    if (pem.find("-----BEGIN CERTIFICATE-----") == std::string::npos)
        return Fail(E_INVALIDARG, "The file holds no certificate.", path);
    InitialiseCurl();
    std::lock_guard lock(g_authoritiesLock);
    // The system's bundle is read once, at the first successful call; later calls append to what
    // is there. Transfers that begin afterwards use the longer text, while running ones keep their
    // copy.
    if (g_authorities.empty()) {
        // The system's store first: the added authorities come beside it, not in its place.
        std::string bundle = "/etc/ssl/certs/ca-certificates.crt";
        // A short-lived handle, made only to ask libcurl for its default bundle; the fixed path
        // above serves when it names none.
        if (CURL* probe = curl_easy_init()) {
            char* defaultPath = nullptr;
            if (curl_easy_getinfo(probe, CURLINFO_CAINFO, &defaultPath) == CURLE_OK && defaultPath)
                bundle = defaultPath;
            curl_easy_cleanup(probe);
        }
        std::ifstream system(bundle, std::ios::binary);
        g_authorities.assign(std::istreambuf_iterator<char>(system), std::istreambuf_iterator<char>());
        // Keeps the end line of one certificate and the begin line of the next from running
        // together on one line.
        if (!g_authorities.empty() && g_authorities.back() != '\n')
            g_authorities += '\n';
    }
    g_authorities += pem;
    if (g_authorities.back() != '\n')
        g_authorities += '\n';
    return S_OK;
}

void SetMaxResponseSize(std::uint64_t bytes)
{
    g_maxResponseSize.store(bytes);
}

std::uint64_t MaxResponseSize()
{
    return g_maxResponseSize.load();
}

} // namespace platform::xmlhttp
