// The shape every request kind follows, shown on the session requests and on a small
// kind of the test's own over the library's attribute reader, all against the scripted
// server over HTTP on loopback.
#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"
#include "kelmarnetcli_TestSupport.h"

#include <KelmarNetBase_CursorEnums.h>
#include <Streams_Interfaces.h>
#include <kelmarnetcli_request_keepalive.h>
#include <kelmarnetcli_request_logoff.h>
#include <kelmarnetcli_request_logon.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlhelpers.h>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace {

using namespace KelmarNetCliTest;
using namespace KelmarNetCli;
using LogonRequest = Holdwell::AutoObject<Requests::Logon::Request, Holdwell::RefObject>;
using KeepAliveRequest = Holdwell::AutoObject<Requests::KeepAlive::Request, Holdwell::RefObject>;

// Runs requests against a scripted server that records what it receives, and compares the exact
// envelopes sent, the fields read back and the failures reported. A test scripts the logon answer,
// opens a connection, and then lets an Answering object supply the inner XML of later responses.
// The requests under test are the session requests and Probe::Request, whose DoReadResponse hands
// the bytes to a ResponseReaderImpl; that reader finds the request again through GetRequest() and
// stores the values in it. Because opening a connection sends a logon, the recorded messages begin
// with one and index 0 is not the request under test.
const std::string kG = "0A1B2C3D-0000-4000-8000-00000000ABCD";

TEST(KelmarNetCliRequests, TheSessionEnvelopesAsTheServerReceivesThem)
{
    ScriptedKelmarServer server;
    server.SetScript(LogonScript());
    const std::u16string url = server.Url();
    const Lexmoor::ConnectionString host(WStr(u"Host=") + WStr(url.c_str()));

    const NetConnectionPtr connection = CreateNetConnection();
    connection->Open(host, u"kim", u"", u"");
    ASSERT_TRUE(connection->IsOpen());
    // Opening a connection that is already open first ends its session, so this one call adds two
    // messages, a logoff at index 1 and a logon at index 2.
    connection->Open(host, u"kim", u"a\"b&c<", u"UserLogon");
    ASSERT_TRUE(connection->IsOpen());
    KeepAliveRequest keepAlive(connection.Get());
    EXPECT_TRUE(keepAlive.Execute(false));
    connection->Close(crNormal);

    // Logon, logoff of the first session at the second open, logon, keep-alive, logoff.
    const std::vector<std::string> received = server.Received();
    ASSERT_EQ(5u, received.size());
    // The first line of the body without its line end. Without a "\r\n" find gives npos and substr
    // returns the whole body, so a malformed message shows up as a failed comparison and not as an
    // exception.
    const auto envelope = [&](std::size_t i) {
        return BodyOf(received[i]).substr(0, BodyOf(received[i]).find("\r\n"));
    };
    // The test does not know the request IDs beforehand, so each is read out of the message it is
    // then compared with. The comparisons therefore fix where the ID stands and what surrounds it,
    // not its value.
    const auto id = [&](std::size_t i) {
        Wirely::HttpRequest r;
        r.SetBody(Str(BodyOf(received[i]).c_str()));
        return ScriptedKelmarServer::EnvelopeAttribute(r, "ID");
    };
    // A logon has no session yet, and comparing the whole line also proves that no SessionID
    // attribute is written.
    EXPECT_EQ("<Request ID=\"" + id(0) + "\" Type=\"Logon\">", envelope(0));
    EXPECT_EQ("  <Logon User=\"kim\" Password=\"\" AuthenticationMethod=\"\"/>", BodyLine(received[0]));
    EXPECT_EQ("<Request ID=\"" + id(2) + "\" Type=\"Logon\">", envelope(2));
    // The password a"b&c< has to arrive escaped as a&quot;b&amp;c&lt;, since a bare quote would
    // end the attribute and a bare < or & would break the XML.
    EXPECT_EQ("  <Logon User=\"kim\" Password=\"a&quot;b&amp;c&lt;\" AuthenticationMethod=\"UserLogon\"/>",
              BodyLine(received[2]));
    // Both remaining messages are compared in full, which shows that they carry the session's ID
    // and nothing between the opening and closing tags.
    for (const std::size_t i : {std::size_t(3), std::size_t(4)}) {
        const std::string type = i == 3 ? "KeepAlive" : "Logoff";
        SCOPED_TRACE(type);
        EXPECT_EQ("<Request ID=\"" + id(i) + "\" SessionID=\"" + kSession + "\" Type=\"" + type +
                      "\">\r\n</Request>\r\n\r\n",
                  BodyOf(received[i]));
    }
    EXPECT_EQ("Logoff", Type([&] {
                  Wirely::HttpRequest r;
                  r.SetBody(Str(BodyOf(received[1]).c_str()));
                  return r;
              }()));

    // Closed: a keep-alive sends nothing and reports 22.
    KeepAliveRequest late(connection.Get());
    // With false as argument the failure comes back as the result and is kept in the request,
    // where the code and the text are read afterwards.
    EXPECT_FALSE(late.Execute(false));
    EXPECT_EQ(22, late._GetErrorCode());
    EXPECT_EQ("Client is not connected.", Text(late._GetErrorMessage()));
    // The count is still the five from before, which is what proves that the late keep-alive never
    // reached the server.
    EXPECT_EQ(5u, server.Count());
}

TEST(KelmarNetCliRequests, TheLogonAnswerAsTheRequestReadsIt)
{
    // Common start of the refusals of an interval; a case adds the quoted value and the full stop,
    // such as "'0'.".
    const std::string bad = "Attribute 'KeepAliveInterval' of element 'Session' may not have value ";
    const struct
    {
        const char* name;
        std::string inner;  // inside the success "Response"
        std::string raised; // empty: none
        // Compared only when nothing is raised. The last case needs it: a success response without
        // a Session element gives false, yet raises nothing and leaves the error code at 0.
        bool result;
        std::string session; // what GetSessionID gives
        // -1 stands for no interval received, whether the attribute is absent, empty or refused.
        int interval;        // the request's
        // Changes only with an accepted interval: "60", "60s" and "0x3C" (3 * 16 + 12) all give
        // 60, while an answer without one leaves the 90 in place.
        double connection;   // the connection's, in seconds; 90 is the opening logon's
    } cases[] = {
        {"all", "<Session ID=\"" + kG + "\" KeepAliveInterval=\"60\"/>", "", true, kG, 60, 60},
        {"text after the number", "<Session ID=\"" + kG + "\" KeepAliveInterval=\"60s\"/>", "", true, kG, 60,
         60},
        {"hexadecimal", "<Session ID=\"" + kG + "\" KeepAliveInterval=\"0x3C\"/>", "", true, kG, 60, 60},
        {"empty interval", "<Session ID=\"" + kG + "\" KeepAliveInterval=\"\"/>", "", true, kG, -1, 90},
        {"no interval", "<Session ID=\"" + kG + "\"/>", "", true, kG, -1, 90},
        {"lower case id kept", "<Session ID=\"0a1b2c3d-0000-4000-8000-00000000abcd\"/>", "", true,
         "0a1b2c3d-0000-4000-8000-00000000abcd", -1, 90},
        {"zero", "<Session ID=\"" + kG + "\" KeepAliveInterval=\"0\"/>", bad + "'0'.", false, "", -1, 90},
        {"negative", "<Session ID=\"" + kG + "\" KeepAliveInterval=\"-5\"/>", bad + "'-5'.", false, "", -1,
         90},
        {"no number", "<Session ID=\"" + kG + "\" KeepAliveInterval=\"abc\"/>", bad + "'abc'.", false, "", -1,
         90},
        {"no id", "<Session KeepAliveInterval=\"60\"/>", "Missing attribute 'ID' for element 'Session'.",
         false, "", -1, 90},
        {"empty id", "<Session ID=\"\"/>", "Missing attribute 'ID' for element 'Session'.", false, "", -1,
         90},
        {"id that breaks an envelope", "<Session ID=\"x&quot; Type=&quot;y\"/>",
         "Attribute 'ID' of element 'Session' may not have value 'x\" Type=\"y'.", false, "", -1, 90},
        {"id in braces", "<Session ID=\"{" + kG + "}\"/>",
         "Attribute 'ID' of element 'Session' may not have value '{" + kG + "}'.", false, "", -1, 90},
        {"id without a hyphen", "<Session ID=\"0A1B2C3D00000-4000-8000-00000000ABCD\"/>",
         "Attribute 'ID' of element 'Session' may not have value '0A1B2C3D00000-4000-8000-00000000ABCD'.",
         false, "", -1, 90},
        {"id with a letter beyond F", "<Session ID=\"0A1B2C3D-0000-4000-8000-00000000ABCG\"/>",
         "Attribute 'ID' of element 'Session' may not have value '0A1B2C3D-0000-4000-8000-00000000ABCG'.",
         false, "", -1, 90},
        {"unknown attribute after a valid interval",
         "<Session ID=\"" + kG + "\" KeepAliveInterval=\"30\" Foo=\"1\"/>",
         "Unrecognized attribute 'Foo' of 'Session' element.", false, "", -1, 90},
        {"unknown element", "<Sessions ID=\"" + kG + "\"/>", "Unrecognized element 'Sessions'.", false, "",
         -1, 90},
        {"session inside another element", "<Other><Session ID=\"" + kG + "\"/></Other>",
         "Unrecognized element 'Other'.", false, "", -1, 90},
        {"success without a session", "", "", false, "", -1, 90},
    };
    // Each case gets its own server and connection, because an accepted interval changes the
    // connection. After the first case it would stand at 60, and the later cases that expect 90
    // would fail.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedKelmarServer server;
        server.SetScript(LogonScript(" KeepAliveInterval=\"90\""));
        const NetConnectionPtr connection = OpenAt(server);
        ASSERT_DOUBLE_EQ(90.0, connection->GetKeepAliveInterval().GetAsSeconds());
        // Takes over the answers only after the connection is open, so the opening logon still
        // gets the scripted 90 seconds.
        Answering answer(server);
        answer.Set(c.inner);
        LogonRequest logon(connection.Get());
        logon.SetLogonData(u"kim", u"", u"UserLogon");
        // Stays empty when Execute raises, which keeps a raised failure apart from a returned
        // false.
        std::optional<bool> result;
        const std::string raised = KelmarTest::RaisedTextOr([&] { result = logon.Execute(true); }, "");
        EXPECT_EQ(c.raised, raised);
        if (c.raised.empty()) {
            ASSERT_TRUE(result.has_value());
            EXPECT_EQ(c.result, *result);
            EXPECT_EQ(0, logon._GetErrorCode());
        }
        // Also checked after a failure: with a valid ID and interval 30 but an unknown attribute
        // "Foo", the session stays empty and the interval -1, so nothing of a refused element is
        // kept.
        EXPECT_EQ(c.session, Text(Str(logon.GetSessionID())));
        EXPECT_EQ(c.interval, logon.GetKeepAliveInterval());
        EXPECT_DOUBLE_EQ(c.connection, connection->GetKeepAliveInterval().GetAsSeconds());
        EXPECT_TRUE(connection->IsOpen());
    }
}

// A small kind of the test's own: root "R" with a required integer "N", an optional
// boolean "B" (default true) and a required edge status "E"; children "C" under "R"
// only, without attributes. Its body is written in text style: "ID" and "Count" (only
// when 0 or more).
namespace Probe {

class Request : public ClientRequest
{
public:
    // A negative count means that the body has no Count attribute; 0 is a real value and is
    // written.
    Request(const NetConnection* connection, const WStr& id, int count)
        : ClientRequest(connection), m_strID(id), m_nCount(count)
    {}

    Textura::StringT<char> GetRequestType() const override { return "Probe"; }
    bool RequestOutputExpected() const override { return true; }
    // Defined after ResponseReaderImpl, because it creates one and needs the complete type, while
    // the reader in turn needs this class for its cast.
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    // Writes the element alone. The enclosing Request tags and the two spaces the tests expect
    // before "<R" are not written here.
    void DoWriteRequest(Holdwell::CoPtr<Streams::TextWriteStreamT<char>> stream) override
    {
        stream->WriteChar('<');
        stream->WriteString("R ID=\"");
        // The ID is free text inside a quoted attribute, so it goes through the encoder; the fixed
        // parts around it are written as they are.
        WriteEncoded(m_strID, stream, false);
        stream->WriteChar('"');
        if (m_nCount >= 0) {
            stream->WriteString(" Count=\"");
            stream->WriteString(std::to_string(m_nCount).c_str());
            stream->WriteChar('"');
        }
        stream->WriteString("/>");
    }

    WStr m_strID;
    int m_nCount;
    int m_nN = 0;
    // Starts as false although the reader's default for an absent "B" is true. This lets a test
    // tell an element that was never stored (false) from one accepted without "B" (true).
    bool m_bB = false;
    KelmarNet::CursorEdgeStatusEnum m_E = KelmarNet::cesUnknown;
    // Counted up as the children are read, so after a failure it tells how many were accepted
    // before it.
    int m_nChildren = 0;
};

class ResponseReaderImpl : public XMLResponseReaderImplBase
{
public:
    void DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&, const Markwell::XMLView& qName,
                        Markwell::XMLAttributesPtr attributes) override
    {
        using Attributes = ResponseAttributeReader;
        Request* request =
            CastRequest<Request>(GetRequest().Get(), "tests/kelmarnetcli_requests_test", __LINE__);
        if (SameName(qName, u"R")) {
            // Looks at the stack before this element is added at the end of the method, so the
            // stack holds the ancestors only. An R inside an R is refused here.
            Attributes::MustBeRoot(qName, m_ElementStack);
            int n = 0;
            bool b = true;
            KelmarNet::CursorEdgeStatusEnum e = KelmarNet::cesUnknown;
            // The slots fill the locals above, and their order is the order of the value checks:
            // for N="x" E="y" the error names N. An absent or empty B leaves b at true.
            Attributes::Slot slots[] = {
                Attributes::Required(u"N", n),
                Attributes::Optional(u"B", b),
                Attributes::Required(u"E", e),
            };
            Attributes::Read(qName, *attributes, slots);
            // Reached only when Read has accepted the whole element. Reading into locals first
            // means that a refused R leaves the request's three fields at their initial values.
            request->m_nN = n;
            request->m_bB = b;
            request->m_E = e;
            SetSuccessStatus(true);
        } else if (SameName(qName, u"C")) {
            Attributes::MustBeChildOf(qName, u"R", m_ElementStack);
            // An empty slot list allows no attributes, so Z="1" on a C is refused as unrecognized.
            Attributes::Read(qName, *attributes, nullptr, 0);
            // Comes after both checks, so a refused child is not counted.
            ++request->m_nChildren;
        } else {
            Markwell::ErrUnrecognizedElement(qName);
        }
        // Pushed last, so that the checks above see the ancestors and the next nested element
        // finds this one as its parent. In <R><C><C/></C></R> the inner C therefore meets C, not
        // R, and is refused.
        m_ElementStack.Add(Markwell::XMLToken(WStr(qName)));
    }
};

bool Request::DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding)
{
    // The declaration order matters: locals are destroyed in reverse, so the response and the
    // pointer go before the reader they work with.
    Holdwell::AutoObject<ResponseReaderImpl, Holdwell::RefObject> reader;
    Holdwell::AutoPtr<XMLResponseReaderImplBase> readerPtr;
    readerPtr.Attach(&reader, true);
    XMLResponseReader response(Self());
    return response.ReadResponse(readerPtr, data, length, encoding);
}

using Object = Holdwell::AutoObject<Request, Holdwell::RefObject>;

} // namespace Probe

// Numbers are read as far as they go and in the base they name: "12abc" gives 12, "0x1F" 31, "010"
// 8 and "2r101" 4 + 1 = 5. Booleans ignore case, but the names of the edge status do not.
TEST(KelmarNetCliRequests, TheReadingRulesOfAKindsBody)
{
    const std::string invalidN = "Attribute 'N' of element 'R' may not have value ";
    const std::string invalidB = "Attribute 'B' of element 'R' may not have value ";
    const std::string invalidE = "Attribute 'E' of element 'R' may not have value ";
    const struct
    {
        std::string inner;
        std::string raised; // empty: none
        int n;
        bool b;
        KelmarNet::CursorEdgeStatusEnum e;
    } cases[] = {
        {"<R N=\"12\" E=\"cesAtEdge\"/>", "", 12, true, KelmarNet::cesAtEdge},
        {"<R N=\"  12\" E=\"cesAtEdge\"/>", "", 12, true, KelmarNet::cesAtEdge},
        {"<R N=\"12abc\" E=\"cesAtEdge\"/>", "", 12, true, KelmarNet::cesAtEdge},
        {"<R N=\"-7\" E=\"cesAtEdge\"/>", "", -7, true, KelmarNet::cesAtEdge},
        {"<R N=\"0x1F\" E=\"cesAtEdge\"/>", "", 31, true, KelmarNet::cesAtEdge},
        {"<R N=\"010\" E=\"cesAtEdge\"/>", "", 8, true, KelmarNet::cesAtEdge},
        {"<R N=\"2r101\" E=\"cesAtEdge\"/>", "", 5, true, KelmarNet::cesAtEdge},
        {"<R E=\"cesAtEdge\" N=\"3\"/>", "", 3, true, KelmarNet::cesAtEdge},
        {"<R N=\"0\" E=\"cesAtEdge\"/>", "", 0, true, KelmarNet::cesAtEdge},
        {"<R N=\"123456789\" E=\"cesAtEdge\"/>", "", 123456789, true, KelmarNet::cesAtEdge},
        {"<R N=\"2147483647\" E=\"cesAtEdge\"/>", "", 2147483647, true, KelmarNet::cesAtEdge},
        {"<R N=\"abc\" E=\"cesAtEdge\"/>", invalidN + "'abc'.", 0, false, KelmarNet::cesUnknown},
        {"<R N=\"\" E=\"cesAtEdge\"/>", "Missing attribute 'N' for element 'R'.", 0, false,
         KelmarNet::cesUnknown},
        {"<R E=\"cesAtEdge\"/>", "Missing attribute 'N' for element 'R'.", 0, false, KelmarNet::cesUnknown},
        {"<R N=\"1\" B=\"yes\" E=\"cesUnknown\"/>", "", 1, true, KelmarNet::cesUnknown},
        {"<R N=\"1\" B=\"T\" E=\"cesAtEdge\"/>", "", 1, true, KelmarNet::cesAtEdge},
        {"<R N=\"1\" B=\"7\" E=\"cesAtEdge\"/>", "", 1, true, KelmarNet::cesAtEdge},
        {"<R N=\"1\" B=\"no\" E=\"cesAtEdge\"/>", "", 1, false, KelmarNet::cesAtEdge},
        {"<R N=\"1\" B=\"false\" E=\"cesAtEdge\"/>", "", 1, false, KelmarNet::cesAtEdge},
        {"<R N=\"1\" B=\"FALSE\" E=\"cesAtEdge\"/>", "", 1, false, KelmarNet::cesAtEdge},
        {"<R N=\"1\" B=\"0\" E=\"cesAtEdge\"/>", "", 1, false, KelmarNet::cesAtEdge},
        {"<R N=\"1\" B=\"\" E=\"cesAtEdge\"/>", "", 1, true, KelmarNet::cesAtEdge},
        {"<R N=\"1\" B=\"maybe\" E=\"cesAtEdge\"/>", invalidB + "'maybe'.", 0, false, KelmarNet::cesUnknown},
        {"<R N=\"1\" E=\"CESATEDGE\"/>", invalidE + "'CESATEDGE'.", 0, false, KelmarNet::cesUnknown},
        {"<R N=\"1\"/>", "Missing attribute 'E' for element 'R'.", 0, false, KelmarNet::cesUnknown},
        // The checks go in the kind's order: "N" before "E".
        {"<R N=\"x\" E=\"y\"/>", invalidN + "'x'.", 0, false, KelmarNet::cesUnknown},
        {"<R N=\"1\" E=\"cesAtEdge\" Z=\"1\"/>", "Unrecognized attribute 'Z' of 'R' element.", 0, false,
         KelmarNet::cesUnknown},
        // Every name is walked before any value is checked.
        {"<R N=\"abc\" Z=\"1\"/>", "Unrecognized attribute 'Z' of 'R' element.", 0, false,
         KelmarNet::cesUnknown},
        {"<R N=\"1\" E=\"cesAtEdge\"><C/><C/></R>", "", 1, true, KelmarNet::cesAtEdge},
        {"<C/>", "Element 'C' is not valid as root element.", 0, false, KelmarNet::cesUnknown},
        {"<R N=\"1\" E=\"cesAtEdge\"><C><C/></C></R>", "'C' element must have parent element of type 'R'.", 1,
         true, KelmarNet::cesAtEdge},
        {"<R N=\"1\" E=\"cesAtEdge\"><R N=\"2\" E=\"cesAtEdge\"/></R>", "Element 'R' must be a root element.",
         1, true, KelmarNet::cesAtEdge},
        {"<R N=\"1\" E=\"cesAtEdge\"><C Z=\"1\"/></R>", "Unrecognized attribute 'Z' of 'C' element.", 1, true,
         KelmarNet::cesAtEdge},
        {"<R N=\"1\" E=\"cesAtEdge\"><D/></R>", "Unrecognized element 'D'.", 1, true, KelmarNet::cesAtEdge},
    };
    // One server and one connection serve all the cases, since a probe's answer changes only the
    // probe, which is new each time.
    ScriptedKelmarServer server;
    server.SetScript(LogonScript());
    const NetConnectionPtr connection = OpenAt(server);
    Answering answer(server);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inner);
        answer.Set(c.inner);
        Probe::Object probe(connection.Get(), u"p", -1);
        std::optional<bool> result;
        EXPECT_EQ(c.raised, KelmarTest::RaisedTextOr([&] { result = probe.Execute(true); }, ""));
        // A raised failure leaves the optional empty and counts as false, so this line demands
        // true from every case without an error text.
        EXPECT_EQ(c.raised.empty(), result.value_or(false));
        // The expected values show where a case failed: 0, false and cesUnknown when R itself was
        // refused, R's own values when a child was refused after R had been stored.
        EXPECT_EQ(c.n, probe.m_nN);
        EXPECT_EQ(c.b, probe.m_bB);
        EXPECT_EQ(c.e, probe.m_E);
        // The later cases use the same connection, so a closed one ends the test here instead of
        // failing each of them.
        ASSERT_TRUE(connection->IsOpen());
    }
}

TEST(KelmarNetCliRequests, ATextStyleBodyEscapesItsTextsAndLeavesOutANegativeCount)
{
    ScriptedKelmarServer server;
    server.SetScript(LogonScript());
    const NetConnectionPtr connection = OpenAt(server);
    Answering answer(server);
    answer.Set("<R N=\"1\" E=\"cesAtEdge\"/>");
    // The two sides of the limit: 0 is the smallest count that is written, -1 is left out.
    for (const int count : {0, -1}) {
        Probe::Object probe(connection.Get(), u"a\"b<c>&d;e\r\n", count);
        EXPECT_TRUE(probe.Execute(true));
    }
    const std::vector<std::string> received = server.Received();
    // The logon and the two probes, which is why the bodies compared below start at index 1.
    ASSERT_EQ(3u, received.size());
    // The semicolon and the line end become character references too, beside the usual quote,
    // angle brackets and ampersand.
    const std::string id = "a&quot;b&lt;c&gt;&amp;d&#x3b;e&#x0d;&#x0a;";
    EXPECT_EQ("  <R ID=\"" + id + "\" Count=\"0\"/>", BodyLine(received[1]));
    EXPECT_EQ("  <R ID=\"" + id + "\"/>", BodyLine(received[2]));
}

TEST(KelmarNetCliRequests, AReadersFailureKeepsWhatWasStoredAndIsTheRequestsFailure)
{
    ScriptedKelmarServer server;
    server.SetScript(LogonScript());
    const NetConnectionPtr connection = OpenAt(server);
    Answering answer(server);
    // R and the first C are accepted and the second C fails, so the request ends with R's values
    // and one child.
    answer.Set("<R N=\"7\" B=\"no\" E=\"cesAfterEdge\"><C/><C Z=\"1\"/></R>");
    const std::string message = "Unrecognized attribute 'Z' of 'C' element.";

    Probe::Object quiet(connection.Get(), u"p", -1);
    EXPECT_FALSE(quiet.Execute(false));
    EXPECT_EQ(4, quiet._GetErrorCode());
    EXPECT_EQ(message, Text(quiet._GetErrorMessage()));
    EXPECT_EQ(7, quiet.m_nN);
    EXPECT_FALSE(quiet.m_bB);
    EXPECT_EQ(KelmarNet::cesAfterEdge, quiet.m_E);
    EXPECT_EQ(1, quiet.m_nChildren);
    // The failure kept by the quiet call can still be raised later, with the same text and code.
    const Faulter::ExceptionInfoPtr later = KelmarTest::Raised([&] { quiet.ThrowLastError(); });
    EXPECT_EQ(message, Message(later));
    EXPECT_EQ(4, KelmarTest::CodeOf(later));

    Probe::Object loud(connection.Get(), u"p", -1);
    // Raising does not replace recording: the request holds the code and the values read so far,
    // just as after the quiet call.
    const Faulter::ExceptionInfoPtr raised = KelmarTest::Raised([&] { loud.Execute(true); });
    EXPECT_EQ(message, Message(raised));
    EXPECT_EQ(4, KelmarTest::CodeOf(raised));
    EXPECT_EQ(4, loud._GetErrorCode());
    EXPECT_EQ(7, loud.m_nN);
    EXPECT_EQ(1, loud.m_nChildren);
    EXPECT_TRUE(connection->IsOpen());
}

} // namespace
