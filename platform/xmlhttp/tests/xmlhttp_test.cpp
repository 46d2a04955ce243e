/*
 * Drives the server-side XMLHTTP object against small servers on loopback and checks both the
 * results the caller sees and the raw bytes that went out. A RawServer gets a function that picks
 * the answer from the request text, and it records the requests so that tests can index them in
 * the order sent. One Request object is usually opened and sent several times within a test, so
 * state left from an earlier exchange would show up in a later check. The response limit and the
 * proxy environment variable belong to the whole process, so the tests that change them put the
 * old value back at their end.
 */
#include <kelmar/testing/Files.h>
#include <kelmar/testing/XmlHttpClient.h>
#include <platform/codepage.h>

#include <cstdlib>

namespace XmlHttpTest {
namespace {

// The extra header text is passed as a complete line, so it carries its own line break.
std::string Ok(std::string_view body, std::string_view contentType = "text/plain")
{
    return RawServer::Answer("200 OK", "Content-Type: " + std::string(contentType) + "\r\n", body);
}

// A loopback port that nothing listens on.
int DeadPort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, which makes bind choose a free one; getsockname then reads it back and
    // has to run before the close.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    // The socket was bound but never put into the listening state, so a connection to this port is
    // refused at once instead of waiting for a timeout.
    close(fd);
    return ntohs(address.sin_port);
}

bool StartsWith(std::u16string_view text, std::u16string_view prefix)
{
    // substr clamps to the length of the text, so a text shorter than the prefix compares unequal
    // and is never read past its end.
    return text.substr(0, prefix.size()) == prefix;
}

std::size_t Count(const std::string& text, std::string_view part)
{
    std::size_t n = 0;
    // The search resumes one character after each hit, so overlapping hits count too: "aa" occurs
    // twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(XmlHttp, FactoryAnswersTheClassIdOnly)
{
    // Starts as a non-null value, so the null check below proves that the failing call really
    // cleared the output.
    void* object = reinterpret_cast<void*>(1);
    constexpr CLSID other = {0x88D969C5, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}};
    EXPECT_EQ(CreateServerXMLHTTPRequest(other, uuidT<IServerXMLHTTPRequest2>::uuid(), &object),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(CreateServerXMLHTTPRequest(CLSID_ServerXMLHTTP40, IID_IStream, &object), E_NOINTERFACE);
    ASSERT_EQ(CreateServerXMLHTTPRequest(CLSID_ServerXMLHTTP40, IID_IUnknown, &object), S_OK);
    static_cast<IUnknown*>(object)->Release();
}

TEST(XmlHttp, OpenChecksMethodSchemeAndMode)
{
    Request request;
    // A method must be a single HTTP token; a space inside it would split the request line.
    EXPECT_EQ(request.Open(u"GE T", "http://127.0.0.1/"), E_INVALIDARG);
    EXPECT_EQ(request.Open(u"", "http://127.0.0.1/"), E_INVALIDARG);
    EXPECT_EQ(request.Open(u"GET", "ftp://127.0.0.1/"), E_INVALIDARG);
    EXPECT_EQ(request.Open(u"GET", "file:///etc/passwd"), E_INVALIDARG);
    Bstr method(u"GET");
    Bstr url(u"http://127.0.0.1/");
    OwnedVariant async;
    async.v.vt = VT_BOOL;
    async.v.boolVal = VARIANT_TRUE;
    // Asynchronous mode is turned down with E_NOTIMPL, apart from the E_INVALIDARG of malformed
    // arguments. The method and URL are valid here, so the mode alone decides.
    EXPECT_EQ(request->open(method.b, url.b, async.v, OwnedVariant().v, OwnedVariant().v), E_NOTIMPL);

    LONG state = -1;
    // A hyphen is allowed in a method, and the scheme is compared without regard to case. This
    // successful open also sets up the checks below, which look at the state between open and
    // send.
    EXPECT_EQ(request.Open(u"VERSION-CONTROL", "HTTP://127.0.0.1/x"), S_OK);
    EXPECT_EQ(request->get_readyState(&state), S_OK);
    EXPECT_EQ(state, READYSTATE_LOADING);
    // Nothing answered yet.
    LONG status = 0;
    Bstr text;
    VARIANT stream;
    platform::xml::Document document;
    EXPECT_EQ(request->get_status(&status), E_PENDING);
    EXPECT_EQ(request->get_responseText(text.Out()), E_PENDING);
    EXPECT_EQ(request->get_responseStream(&stream), E_PENDING);
    EXPECT_EQ(request->get_responseXML(&document), E_PENDING);
    EXPECT_EQ(request->getAllResponseHeaders(text.Out()), E_PENDING);
}

TEST(XmlHttp, RequestBytesAsTheServerReadsThem)
{
    RawServer server([](const std::string&) { return Ok("done"); });
    Request request;
    ASSERT_EQ(request.Open(u"PUT", server.Url("/put")), S_OK);
    EXPECT_EQ(request.Header(u"X-A", u"1"), S_OK);
    EXPECT_EQ(request.Header(u"x-a", u"2"), S_OK);
    // The call succeeds, but the value must not reach the wire: the checks below expect one
    // Content-Length, with the real body size.
    EXPECT_EQ(request.Header(u"Content-Length", u"99"), S_OK);
    // Line breaks and NUL in a name or a value are refused and nothing is stored.
    for (auto [name, value] :
         {std::pair<std::u16string_view, std::u16string_view>{u"X-Bad", u"v\r\nX-Evil: 1"},
          {u"X-Bad", u"v\nX-Evil: 1"},
          {u"X-Bad", std::u16string_view(u"v\0w", 3)},
          {u"X-Bad\r\nX-Evil", u"1"}}) {
        // The third pair gives its length of 3 explicitly, because a view built from the literal
        // alone would end at the NUL and hide it. The failures must leave the request usable, as
        // the send below still succeeds.
        EXPECT_EQ(request.Header(name, value), E_INVALIDARG);
        EXPECT_EQ(LastErrorText(), u"The header name or value contains a line break or a NUL character.");
    }
    // One character, but two bytes in UTF-8 (C3 A4), so the Content-Length has to be 2: the length
    // counts encoded bytes, not UTF-16 units.
    ASSERT_EQ(request.Send(OwnedVariant::Text(u"ä")), S_OK);
    EXPECT_EQ(request.Status(), 200);
    EXPECT_EQ(request.Text(), u"done");

    std::vector<std::string> seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    const std::string& bytes = seen[0];
    EXPECT_EQ(bytes.substr(0, 17), "PUT /put HTTP/1.1");
    // The line breaks on both sides pin a whole header line. The search is case-sensitive, so it
    // also shows that each name kept its spelling and that the two were neither merged nor
    // reordered.
    std::size_t first = bytes.find("\r\nX-A: 1\r\n");
    std::size_t second = bytes.find("\r\nx-a: 2\r\n");
    ASSERT_NE(first, std::string::npos) << bytes;
    ASSERT_NE(second, std::string::npos) << bytes;
    EXPECT_LT(first, second);
    EXPECT_EQ(Count(bytes, "Content-Length"), 1u) << bytes;
    EXPECT_NE(bytes.find("\r\nContent-Length: 2\r\n"), std::string::npos) << bytes;
    EXPECT_EQ(bytes.find("X-Bad"), std::string::npos);
    EXPECT_EQ(bytes.find("X-Evil"), std::string::npos);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\xC3\xA4");
}

TEST(XmlHttp, BodiesOfEveryKind)
{
    RawServer server([](const std::string&) { return Ok(""); });
    // Cuts off the headers at the first blank line and returns the rest. The index is the position
    // among all requests of this server, so adding a send to this test shifts the later ones; at()
    // throws if the request never arrived.
    auto bodyOf = [&](std::size_t index) {
        std::string request = server.Requests().at(index);
        return request.substr(request.find("\r\n\r\n") + 4);
    };
    Request request;
    // Bytes of an array.
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, 3);
    // The leading zero byte would end the body early if it were handled as a C string, which is
    // why the comparison below also states its length.
    std::memcpy(array->pvData, "\x00\x01\xFF", 3);
    OwnedVariant bytes;
    bytes.v.vt = VT_ARRAY | VT_UI1;
    bytes.v.parray = array;
    ASSERT_EQ(request.Open(u"POST", server.Url("/a")), S_OK);
    ASSERT_EQ(request.Send(bytes), S_OK);
    EXPECT_EQ(bodyOf(0), std::string("\x00\x01\xFF", 3));
    // A stream, from its position to its end, with its length.
    IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>("skip-streamed"), 13);
    LARGE_INTEGER five;
    // "skip-streamed" has 13 bytes. Seeking to 5 leaves the 8 of "streamed", the body and the
    // Content-Length expected below.
    five.QuadPart = 5;
    stream->Seek(five, STREAM_SEEK_SET, nullptr);
    OwnedVariant streamed = OwnedVariant::Unknown(stream);
    // The variant keeps a reference of its own, so the stream lives on until the send has used it.
    stream->Release();
    ASSERT_EQ(request.Open(u"PROPPATCH", server.Url("/b")), S_OK);
    ASSERT_EQ(request.Send(streamed), S_OK);
    EXPECT_EQ(bodyOf(1), "streamed");
    EXPECT_NE(server.Requests()[1].find("Content-Length: 8\r\n"), std::string::npos);
    // No body: nothing after the headers, and a length of 0 for methods that may carry one.
    for (const OwnedVariant& none : {OwnedVariant(), OwnedVariant::Null(), OwnedVariant::Omitted()}) {
        ASSERT_EQ(request.Open(u"MKCOL", server.Url("/c")), S_OK);
        ASSERT_EQ(request.Send(none), S_OK);
    }
    // Requests 0 and 1 were the array and the stream, so the three sends without a body are 2, 3
    // and 4.
    for (std::size_t i = 2; i < 5; ++i) {
        EXPECT_EQ(bodyOf(i), "");
        EXPECT_NE(server.Requests()[i].find("Content-Length: 0\r\n"), std::string::npos);
    }
    // Something that is no body.
    ASSERT_EQ(request.Open(u"POST", server.Url("/d")), S_OK);
    // The refusal comes before anything is sent. The server records no request for it, and so the
    // document below is number 5.
    EXPECT_EQ(request.Send(OwnedVariant::I4(5)), E_INVALIDARG);
    // A document: UTF-8 with its declaration and the XML content type, unless the caller set one.
    platform::xml::Document document;
    ASSERT_TRUE(document.LoadXml(u"<D:propfind xmlns:D=\"DAV:\"><D:allprop/></D:propfind>"));
    ASSERT_EQ(request.Open(u"PROPFIND", server.Url("/e")), S_OK);
    ASSERT_EQ(request->sendDocument(document), S_OK);
    std::string sent = server.Requests().back();
    EXPECT_NE(sent.find("\r\nContent-Type: text/xml; charset=utf-8\r\n"), std::string::npos) << sent;
    // 38 is the length of the XML declaration.
    EXPECT_EQ(bodyOf(5).substr(0, 38), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    ASSERT_EQ(request.Open(u"PROPFIND", server.Url("/f")), S_OK);
    ASSERT_EQ(request.Header(u"content-type", u"application/xml"), S_OK);
    ASSERT_EQ(request->sendDocument(document), S_OK);
    // The first letter is left out so that both "content-type" and "Content-Length" match. A
    // default content type added beside the caller's would make it 3.
    EXPECT_EQ(Count(server.Requests().back(), "ontent-"), 2u); // its type and the length
}

// A stream of unknown size that gives a few bytes, then fails.
class FailingStream final : public IStream
{
public:
    // Follows the COM rules: a reference is added for each pointer handed out, and the output is
    // null on failure.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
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
        // The count is copied first because the member is gone once the object has deleted itself.
        std::uint32_t left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT Read(void* buffer, ULONG count, ULONG* done) override
    {
        // The first call delivers data and each later one fails, so the error arrives when part of
        // the body has already been read.
        if (m_reads++ > 0)
            return STG_E_READFAULT;
        std::memcpy(buffer, "abc", std::min<ULONG>(count, 3));
        *done = std::min<ULONG>(count, 3);
        return S_OK;
    }
    HRESULT Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT Revert() override { return E_NOTIMPL; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    // With Stat and Seek both refused, the sender cannot learn the size in advance and has to find
    // the end by reading.
    HRESULT Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT Clone(IStream**) override { return E_NOTIMPL; }

private:
    // Private, so that the object can only live on the heap and end through Release.
    ~FailingStream() = default;
    // Starts at 1 for the reference of whoever creates the object, who must therefore call Release
    // once.
    std::uint32_t m_refs = 1;
    int m_reads = 0;
};

TEST(XmlHttp, AStreamThatFailsEndsTheSend)
{
    RawServer server([](const std::string&) { return Ok("stored"); });
    Request request;
    auto* stream = new FailingStream();
    OwnedVariant body = OwnedVariant::Unknown(stream);
    stream->Release();
    ASSERT_EQ(request.Open(u"PUT", server.Url("/x")), S_OK);
    // The stream's own error code comes back unchanged instead of a general transfer error.
    EXPECT_EQ(request.Send(body), STG_E_READFAULT);
    EXPECT_TRUE(StartsWith(LastErrorText(), u"The request body could not be read."));
    LONG status = 0;
    EXPECT_EQ(request->get_status(&status), E_PENDING);
}

TEST(XmlHttp, ResponseStreamAndDocument)
{
    std::string dtd = (std::filesystem::temp_directory_path() / "xmlhttp_test.dtd").string();
    // Both declarations leave a trace if the DTD is read: the root element would gain read="yes"
    // in the serialized text below.
    KelmarTest::WriteFile(dtd, "<!ATTLIST r read CDATA \"yes\">\n<!ENTITY e \"expanded\">\n");
    RawServer server([&](const std::string& request) -> std::optional<std::string> {
        // The spaces around the path match the whole target in the request line, so a longer path
        // with the same beginning does not match.
        if (request.find(" /plain ") != std::string::npos)
            return Ok("<r/>", "text/plain");
        if (request.find(" /broken ") != std::string::npos)
            return Ok("<r>\n<c></r>", "application/xml");
        if (request.find(" /dtd ") != std::string::npos)
            return Ok("<?xml version=\"1.0\"?>\n<!DOCTYPE r SYSTEM \"file://" + dtd +
                          "\">\n<r>\n  <c>x</c>\n</r>",
                      "application/xml");
        return Ok("abc");
    });
    Request request;
    ASSERT_EQ(request.Get(server.Url("/abc")), S_OK);
    VARIANT value;
    ASSERT_EQ(request->get_responseStream(&value), S_OK);
    ASSERT_EQ(value.vt, VT_UNKNOWN);
    IStream* stream = nullptr;
    ASSERT_EQ(value.punkVal->QueryInterface(IID_IStream, reinterpret_cast<void**>(&stream)), S_OK);
    VariantClear(&value);
    char buffer[16];
    // A value that neither read can produce, so the counts below must have been written by the
    // calls.
    ULONG done = 99;
    EXPECT_EQ(stream->Read(buffer, sizeof buffer, &done), S_OK); // short
    EXPECT_EQ(done, 3u);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    EXPECT_EQ(stream->Read(buffer, sizeof buffer, &done), S_OK); // at the end
    EXPECT_EQ(done, 0u);
    stream->Release();

    platform::xml::Document document;
    EXPECT_EQ(request->get_responseXML(&document), S_FALSE); // text/plain "abc"
    // This body is well-formed XML, unlike "abc", so here the content type alone decides that it
    // is not parsed.
    ASSERT_EQ(request.Get(server.Url("/plain")), S_OK);
    EXPECT_EQ(request->get_responseXML(&document), S_FALSE);
    EXPECT_FALSE(document.DocumentElement());
    EXPECT_EQ(document.LastParseError().code, 0); // not XML: nothing was parsed
    // An XML body that does not parse: the empty document says where and why.
    ASSERT_EQ(request.Get(server.Url("/broken")), S_OK);
    EXPECT_EQ(request->get_responseXML(&document), S_FALSE);
    EXPECT_FALSE(document.DocumentElement());
    EXPECT_NE(document.LastParseError().code, 0);
    // The body is "<r>", a line break, then "<c></r>": the wrong end tag stands on the second
    // line.
    EXPECT_EQ(document.LastParseError().line, 2);
    EXPECT_FALSE(document.LastParseError().reason.empty());
    // The external DTD is not read (no default attribute), white space is dropped.
    ASSERT_EQ(request.Get(server.Url("/dtd")), S_OK);
    ASSERT_EQ(request->get_responseXML(&document), S_OK);
    ASSERT_TRUE(document.DocumentElement());
    EXPECT_EQ(document.DocumentElement()->Xml(), u"<r><c>x</c></r>");
    std::filesystem::remove(dtd);
}

TEST(XmlHttp, RedirectsOnlyForGetAndNeverCredentialsToAnotherOrigin)
{
    // Declared before origin, whose function refers to it, so it is destroyed after origin and
    // outlasts every use.
    RawServer target([](const std::string&) { return Ok("target"); });
    RawServer origin([&](const std::string& request) -> std::optional<std::string> {
        if (request.find(" /away ") != std::string::npos)
            return RawServer::Answer("302 Found", "Location: " + target.Url("/t") + "\r\n", "");
        if (request.find(" /moved ") != std::string::npos)
            return RawServer::Answer("302 Found", "Location: /here\r\n", "moved");
        if (request.find(" /loop ") != std::string::npos)
            return RawServer::Answer("301 Moved Permanently", "Location: /loop\r\n", "");
        // Paths handled above never ask for credentials. Of the rest, only /guarded answers 401,
        // and only while the expected header is missing.
        if (request.find("Authorization: Basic YWxpY2U6c2VjcmV0") == std::string::npos &&
            request.find(" /guarded ") != std::string::npos)
            return RawServer::Answer("401 Unauthorized", "WWW-Authenticate: Basic realm=\"t\"\r\n", "");
        return Ok("here");
    });
    Request request;
    ASSERT_EQ(request.Get(origin.Url("/moved")), S_OK);
    EXPECT_EQ(request.Status(), 200);
    EXPECT_EQ(request.Text(), u"here");
    // The same address as before, but a method other than GET gets the 302 itself, with its body.
    ASSERT_EQ(request.Open(u"PROPFIND", origin.Url("/moved")), S_OK);
    ASSERT_EQ(request.Send(), S_OK);
    EXPECT_EQ(request.Status(), 302);
    EXPECT_EQ(request.Text(), u"moved");
    // At most 10 redirects are followed: the 11th answer comes back.
    std::size_t before = origin.Requests().size();
    ASSERT_EQ(request.Get(origin.Url("/loop")), S_OK);
    EXPECT_EQ(request.Status(), 301);
    // The first request plus 10 followed redirects make 11; the count before is subtracted because
    // the server has already served the earlier cases.
    EXPECT_EQ(origin.Requests().size() - before, 11u);

    // The caller's own Authorization stays at its origin.
    ASSERT_EQ(request.Open(u"GET", origin.Url("/away")), S_OK);
    ASSERT_EQ(request.Header(u"Authorization", u"Basic Wm/rOoB1cm8="), S_OK);
    ASSERT_EQ(request.Send(), S_OK);
    EXPECT_EQ(request.Text(), u"target");
    EXPECT_NE(origin.Requests().back().find("Authorization: Basic Wm/rOoB1cm8="), std::string::npos);
    EXPECT_EQ(target.Requests().back().find("Authorization"), std::string::npos) << target.Requests().back();
    // Credentials go after the challenge, and not to the other origin either.
    before = origin.Requests().size();
    ASSERT_EQ(request.Open(u"GET", origin.Url("/guarded"), OwnedVariant::Text(u"alice"),
                           OwnedVariant::Text(u"secret")),
              S_OK);
    ASSERT_EQ(request.Send(), S_OK);
    EXPECT_EQ(request.Status(), 200);
    std::vector<std::string> seen = origin.Requests();
    // The request without credentials draws the 401 and the second one carries them. A single
    // request would mean that they were sent unasked.
    ASSERT_EQ(seen.size() - before, 2u);
    EXPECT_EQ(seen[before].find("Authorization"), std::string::npos);
    EXPECT_NE(seen[before + 1].find("Authorization: Basic YWxpY2U6c2VjcmV0"), std::string::npos);
    ASSERT_EQ(request.Open(u"GET", origin.Url("/away"), OwnedVariant::Text(u"alice"),
                           OwnedVariant::Text(u"secret")),
              S_OK);
    ASSERT_EQ(request.Send(), S_OK);
    EXPECT_EQ(request.Status(), 200);
    EXPECT_EQ(target.Requests().back().find("Authorization"), std::string::npos);
}

TEST(XmlHttp, TransferFailuresKeepTheOriginalCodes)
{
    Request request;
    // Nothing listens on the port, so the connection is refused.
    EXPECT_EQ(request.Get("http://127.0.0.1:" + std::to_string(DeadPort()) + "/"), XMLHTTP_E_CANNOT_CONNECT);
    std::u16string text = LastErrorText();
    std::u16string_view expected = u"A connection with the server could not be established\n";
    EXPECT_TRUE(StartsWith(text, expected)) << platform::ToUtf8(text);
    EXPECT_GT(text.size(), expected.size()); // libcurl's own words follow
    LONG status = 0;
    EXPECT_EQ(request->get_status(&status), E_PENDING);

    // The top-level domain "invalid" is reserved and never resolves, so no real host can answer.
    EXPECT_EQ(request.Get("http://no-such-host.invalid/"), XMLHTTP_E_NAME_NOT_RESOLVED);
    EXPECT_TRUE(StartsWith(LastErrorText(), u"The server name or address could not be resolved\n"));

    RawServer silent([](const std::string&) { return std::nullopt; });
    // The arguments are the resolve, connect, send and receive timeouts in milliseconds. Only the
    // last one, 500, is short enough to end this wait.
    ASSERT_EQ(request->setTimeouts(0, 60000, 30000, 500), S_OK);
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(request.Get(silent.Url("/")), XMLHTTP_E_TIMEOUT);
    auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, std::chrono::milliseconds(500));
    // Wide enough for a slow machine, yet below the 30 and 60 second limits set above, so one of
    // those cannot have ended the wait.
    EXPECT_LT(waited, std::chrono::seconds(30));
    EXPECT_TRUE(StartsWith(LastErrorText(), u"The operation timed out\n"));

    // The headers promise 100 bytes but 3 arrive. The short body must be reported as a failure and
    // not as a complete answer.
    RawServer cut(
        [](const std::string&) { return std::string("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc"); });
    EXPECT_EQ(request.Get(cut.Url("/")), XMLHTTP_E_CONNECTION_ABORTED);
}

TEST(XmlHttp, AnswersOverTheLimitFailAndLeaveNoBody)
{
    std::string big(4096, 'x');
    RawServer server([&](const std::string& request) -> std::optional<std::string> {
        // Without a Content-Length the size is unknown until the connection closes, so the limit
        // has to be applied while the bytes come in.
        if (request.find(" /unsized ") != std::string::npos)
            return "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + big;
        return Ok(request.find(" /small ") != std::string::npos ? std::string(1024, 's') : big);
    });
    // The limit is shared by all requests of the process, so it is saved here and put back at the
    // end; 1024 would break later tests with larger answers.
    std::uint64_t limit = MaxResponseSize();
    EXPECT_EQ(limit, 256u * 1024 * 1024);
    SetMaxResponseSize(1024);
    Request request;
    for (const char* path : {"/sized", "/unsized"}) {
        EXPECT_EQ(request.Get(server.Url(path)), XMLHTTP_E_RESPONSE_TOO_LARGE) << path;
        EXPECT_TRUE(
            StartsWith(LastErrorText(), u"The server's answer is larger than the limit of 1024 bytes."));
        Bstr text;
        EXPECT_EQ(request->get_responseText(text.Out()), E_PENDING);
    }
    // The limit is inclusive: 1024 bytes pass. It also shows that the object works again after the
    // two failures.
    EXPECT_EQ(request.Get(server.Url("/small")), S_OK); // exactly the limit
    EXPECT_EQ(request.Text().size(), 1024u);
    SetMaxResponseSize(limit);
}

TEST(XmlHttp, ProxySettings)
{
    RawServer server([](const std::string&) { return Ok("direct"); });
    // Nobody listens at the proxy's address, so the result tells the route: success means a direct
    // connection, XMLHTTP_E_CANNOT_CONNECT means that the proxy was tried.
    std::string proxy = "http://127.0.0.1:" + std::to_string(DeadPort());
    const char* saved = std::getenv("http_proxy");
    // The value is copied because the pointer from getenv may become invalid when setenv changes
    // the variable.
    std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
    setenv("http_proxy", proxy.c_str(), 1);
    // An exception list in the environment could exempt the loopback address, and then the default
    // setting below would connect directly.
    unsetenv("no_proxy");
    unsetenv("NO_PROXY");
    Request request;
    ASSERT_EQ(request->setProxy(SXH_PROXY_SET_DIRECT, OwnedVariant().v, OwnedVariant().v), S_OK);
    EXPECT_EQ(request.Get(server.Url("/")), S_OK);
    EXPECT_EQ(request.Text(), u"direct");
    ASSERT_EQ(request->setProxy(SXH_PROXY_SET_DEFAULT, OwnedVariant().v, OwnedVariant().v), S_OK);
    // The default setting takes the proxy from http_proxy, which the direct setting ignored.
    EXPECT_EQ(request.Get(server.Url("/")), XMLHTTP_E_CANNOT_CONNECT);
    // A proxy of its own, bypassed for the server's address.
    std::u16string wide(proxy.begin() + 7, proxy.end());
    ASSERT_EQ(request->setProxy(SXH_PROXY_SET_PROXY, OwnedVariant::Text(wide).v, OwnedVariant::Text(u"").v),
              S_OK);
    EXPECT_EQ(request.Get(server.Url("/")), XMLHTTP_E_CANNOT_CONNECT);
    // Entries are separated by semicolons, and the match is the second one, so the list has to be
    // split and searched beyond its first entry.
    ASSERT_EQ(request->setProxy(SXH_PROXY_SET_PROXY, OwnedVariant::Text(wide).v,
                                OwnedVariant::Text(u"example.org;127.0.0.1").v),
              S_OK);
    EXPECT_EQ(request.Get(server.Url("/")), S_OK);
    EXPECT_EQ(request->setProxy(7, OwnedVariant().v, OwnedVariant().v), E_INVALIDARG);
    // A variable that was not set before is removed again, as an empty value would not be the same
    // state.
    if (previous)
        setenv("http_proxy", previous->c_str(), 1);
    else
        unsetenv("http_proxy");
}

} // namespace
} // namespace XmlHttpTest
