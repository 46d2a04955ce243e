/*
 * Runs client requests against a scripted server and checks both directions: the envelopes and
 * headers sent, and how answers turn into a result, a recorded error, an exception or a closed
 * connection. A test usually scripts the logon, opens the connection with OpenAt, replaces the
 * script and then executes a keep-alive. The script must be in place before the call that needs
 * it, since opening already sends a request. Execute's flag chooses between returning false and
 * raising, but some failures are raised whatever the flag. The last two tests use the response
 * readers without a server.
 */
#include "kelmarnetcli_TestSupport.h"

#include <KelmarNetBase_Errors.h>
#include <kelmar/testing/Files.h>
#include <kelmarnetcli_clienterrorinfo.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_request_keepalive.h>
#include <kelmarnetcli_request_logon.h>
#include <kelmarnetcli_xmlresponsereader.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

using namespace KelmarNetCliTest;
using namespace KelmarNetCli;
using KeepAliveRequest = Holdwell::AutoObject<Requests::KeepAlive::Request, Holdwell::RefObject>;

// regex_match must cover the whole text, so braces, lower case digits or surrounding blanks make
// it fail.
bool IsGuidText(const std::string& text)
{
    return std::regex_match(text, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"));
}

TEST(KelmarNetCliClientRequest, EnvelopesOfTheLogonAndOfAKeepAliveAfterIt)
{
    ScriptedKelmarServer server;
    // OpenAt sends the logon at once, so its answer has to be scripted first.
    server.SetScript(LogonScript());
    const NetConnectionPtr connection = OpenAt(server);
    ASSERT_TRUE(connection->IsOpen());
    EXPECT_EQ(kSession, Text(Str(connection->GetSessionID())));
    // Made after the logon, when the connection has a session ID for the envelope and the header.
    KeepAliveRequest keepAlive(connection.Get());
    EXPECT_TRUE(keepAlive.Execute(true));

    const std::vector<std::string> received = server.Received();
    ASSERT_EQ(2u, received.size());
    // EnvelopeAttribute reads from an HttpRequest, so the recorded body is wrapped in one again.
    // The logon's request object is out of reach here, which leaves the received text as the
    // source of its ID.
    const std::string logonID = ScriptedKelmarServer::EnvelopeAttribute(
        [&] {
            Wirely::HttpRequest r;
            r.SetBody(Str(BodyOf(received[0]).c_str()));
            return r;
        }(),
        "ID");
    const std::string keepAliveID = Text(Str(keepAlive.GetRequestID()));
    EXPECT_TRUE(IsGuidText(logonID)) << logonID;
    EXPECT_TRUE(IsGuidText(keepAliveID)) << keepAliveID;
    EXPECT_NE(logonID, keepAliveID);

    // The whole body is compared, including attribute order, indentation and the closing blank
    // line. The logon has no SessionID attribute, because the session only comes with its answer.
    EXPECT_EQ("<Request ID=\"" + logonID +
                  "\" Type=\"Logon\">\r\n"
                  "  <Logon User=\"bauer\" Password=\"c2VjcmV0\" AuthenticationMethod=\"UserLogon\"/>\r\n"
                  "</Request>\r\n\r\n",
              BodyOf(received[0]));
    EXPECT_EQ("Kelmar-Request", HeaderOf(received[0], "X-Content-Kind"));
    EXPECT_EQ("1.0", HeaderOf(received[0], "X-Kelmar-Protocol-Version"));
    EXPECT_EQ("<none>", HeaderOf(received[0], "X-Kelmar-Session-ID"));

    EXPECT_EQ("<Request ID=\"" + keepAliveID + "\" SessionID=\"" + kSession +
                  "\" Type=\"KeepAlive\">\r\n"
                  "</Request>\r\n\r\n",
              BodyOf(received[1]));
    EXPECT_EQ(kSession, HeaderOf(received[1], "X-Kelmar-Session-ID"));
    // An empty program version could make the comparison below hold without a real version having
    // been sent.
    ASSERT_FALSE(ScriptedKelmarServer::ProgramVersion().empty());
    EXPECT_EQ(ScriptedKelmarServer::ProgramVersion(), HeaderOf(received[1], "X-ClientVersion"));
}

TEST(KelmarNetCliClientRequest, OneRequestExecutedTwiceSendsItsIdTwiceAndSuccessClearsTheLastError)
{
    ScriptedKelmarServer server;
    server.SetScript(LogonScript());
    const NetConnectionPtr connection = OpenAt(server);
    // The script below captures the counter by reference and tells the first call from the second
    // by it.
    int call = 0;
    KeepAliveRequest keepAlive(connection.Get());
    // A fixed ID can be searched for literally in what the server received.
    keepAlive.SetRequestID(Vexbind::COMID(u"0F0E0D0C-0B0A-0908-0706-050403020100"));
    // The first answer is an error, the second a success.
    server.SetScript([&call](const Wirely::HttpRequest& request, Wirely::HttpResponse& response) {
        response = ++call == 1 ? ScriptedKelmarServer::Answer("<Error Code=\"18\" Message=\"no\"/>")
                               : ScriptedKelmarServer::Success(request);
    });
    // The answer is a bare Error element without a Response around it, and its code still reaches
    // the request.
    EXPECT_FALSE(keepAlive.Execute(false));
    EXPECT_EQ(18, keepAlive._GetErrorCode());
    EXPECT_TRUE(keepAlive.Execute(false));
    // Code and message of the first run must not linger, or a caller would take the success for
    // the old failure.
    EXPECT_EQ(0, keepAlive._GetErrorCode());
    EXPECT_EQ("", Text(keepAlive._GetErrorMessage()));

    const std::vector<std::string> received = server.Received();
    // The logon and the two keep-alives; the server's record includes what was sent before the
    // script changed.
    ASSERT_EQ(3u, received.size());
    EXPECT_NE(std::string::npos, received[1].find("ID=\"0F0E0D0C-0B0A-0908-0706-050403020100\""));
    // Equal bodies show that Execute does not draw a new ID for the second run.
    EXPECT_EQ(BodyOf(received[1]), BodyOf(received[2]));
}

TEST(KelmarNetCliClientRequest, AConnectionNeverOpenedRefusesWithCode22AndSendsNothing)
{
    ScriptedKelmarServer server;
    const NetConnectionPtr connection = CreateNetConnection();
    // The connection gets a reachable address, so the refusal comes from its not being open and
    // not from a missing host. A request sent by mistake would show in the server's count.
    connection->GetHttpClient()->SetConnectionString(
        Lexmoor::ConnectionString(WStr(u"Host=") + WStr(server.Url().c_str())));
    // Even with raise true this failure only returns false; an exception would end the test as
    // failed.
    for (const bool raise : {true, false}) {
        KeepAliveRequest keepAlive(connection.Get());
        EXPECT_FALSE(keepAlive.Execute(raise));
        EXPECT_EQ(22, keepAlive._GetErrorCode());
        EXPECT_EQ("Client is not connected.", Text(keepAlive._GetErrorMessage()));
    }
    EXPECT_EQ(0u, server.Count());
}

// Answers of the scripted server to a keep-alive, each run with raise false and then true.
TEST(KelmarNetCliClientRequest, AnswersOfTheServerAsTheRequestReportsThem)
{
    const std::string kGerman = "Der Kelmar-Server erzeugte die folgende Meldung:\r\n\r\n";
    // One answer and what the request must make of it. The same row serves both values of raise.
    struct Case
    {
        const char* name;
        // The body; "$ID" stands for the request's id.
        std::string body;
        bool protocolHeader;
        int status;
        bool result;
        // A negative code means that the code is not compared.
        int code;
        std::string message; // a prefix when it ends with "*"
        bool raisedAnyway;   // raised also with raise false
        bool open;           // the connection afterwards
    };
    // The rows differ in which layer objects: the headers, the XML, the Response element, or the
    // server's own error. Reading a code stops at the first character that is no digit, so 20abc
    // gives 20, and an Error without a code counts as 4. Code 17 stands apart: the server's text
    // is replaced by one naming the session, the error is raised even with raise false, and the
    // connection closes.
    const std::vector<Case> cases = {
        {"no protocol header", "<Response RequestID=\"$ID\" Result=\"Success\"/>", false, 200, false, 4,
         "HTTP response packet does not conform to Kelmar-Protocol", false, true},
        {"success in lower case", "<Response RequestID=\"$ID\" Result=\"success\"/>", true, 200, true, 0, "",
         false, true},
        {"failure without error", "<Response RequestID=\"$ID\" Result=\"Failure\"/>", true, 200, false, 0, "",
         false, true},
        {"another request id",
         "<Response RequestID=\"00000000-0000-0000-0000-000000000000\" Result=\"Success\"/>", true, 200,
         false, 11, "Server does not answer properly.", false, true},
        {"server error",
         "<Response RequestID=\"$ID\" Result=\"Error\"><Error Code=\"18\" Message=\"gone\"/></Response>",
         true, 200, false, 18, kGerman + "gone", false, true},
        {"not logged on",
         "<Response RequestID=\"$ID\" Result=\"Error\"><Error Code=\"17\" Message=\"gone\"/></Response>",
         true, 200, false, 17, "Request is not authorized: '" + kSession + "'.", true, false},
        {"code with text after it", "<Error Code=\"20abc\" Message=\"m\"/>", true, 200, false, 20,
         kGerman + "m", false, true},
        {"no code", "<Error Message=\"m\" Other=\"ignored\"/>", true, 200, false, 4, kGerman + "m", false,
         true},
        {"unknown attribute on Response", "<Response RequestID=\"$ID\" Result=\"Success\" Foo=\"1\"/>", true,
         200, false, 4, "Unrecognized attribute 'Foo' of 'Response' element.", false, true},
        {"root in lower case", "<response RequestID=\"$ID\" Result=\"Success\"/>", true, 200, false, 4,
         "Element 'response' is not valid as root element.", false, true},
        {"nested Response",
         "<Response RequestID=\"$ID\" Result=\"Success\"><Response RequestID=\"$ID\" "
         "Result=\"Success\"/></Response>",
         true, 200, false, 4, "Element 'Response' must be a root element.", false, true},
        {"child of a kind without output",
         "<Response RequestID=\"$ID\" Result=\"Success\"><Data/></Response>", true, 200, false, 4,
         "Element 'Data' is not valid as root element.", false, true},
        {"cut body", "<Response RequestID=\"$ID\" Result=\"Succ", true, 200, false, -1, "*", false, true},
        {"404 without kind", "", false, 404, false, 0, "404: Not Found", false, true},
    };
    for (const Case& c : cases) {
        for (const bool raise : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (raise ? ", raise" : ""));
            // Server and connection are new for each run, since a row may close the connection and
            // must not affect the next one.
            ScriptedKelmarServer server;
            server.SetScript(LogonScript());
            const NetConnectionPtr connection = OpenAt(server);
            // The row is captured by reference, which holds because the server is destroyed before
            // the loop moves on to another row.
            server.SetScript([&c](const Wirely::HttpRequest& request, Wirely::HttpResponse& response) {
                std::string body = c.body;
                const std::size_t at = body.find("$ID");
                if (at != std::string::npos)
                    body.replace(at, 3, ScriptedKelmarServer::EnvelopeAttribute(request, "ID"));
                // Replaces what the first replacement left over: the nested Response row carries
                // the ID twice, and both must match so that only the nesting is wrong.
                for (std::size_t next; (next = body.find("$ID")) != std::string::npos;)
                    body.replace(next, 3, ScriptedKelmarServer::EnvelopeAttribute(request, "ID"));
                response = ScriptedKelmarServer::Answer(body);
                response.SetStatusCode(c.status);
                // The prepared answer is thrown away here, so that the 404 arrives with no body
                // and no content kind and the request can report only the status line.
                if (c.status == 404) {
                    response = Wirely::HttpResponse();
                    response.SetStatusCode(404);
                    response.SetStatusExplanation("Not Found");
                    ScriptedKelmarServer::WithoutKind(response);
                }
                // The answer is built anew with everything but the protocol header. The server
                // version stays, so the missing header is the one thing to object to.
                if (!c.protocolHeader && c.status == 200) {
                    Wirely::HttpResponse stripped;
                    stripped.SetStatusCode(200);
                    stripped.SetStatusExplanation("OK");
                    stripped.SetHeader("X-ServerVersion", ScriptedKelmarServer::ProgramVersion().c_str());
                    stripped.SetBody(response.GetBody());
                    response = stripped;
                }
            });
            KeepAliveRequest keepAlive(connection.Get());
            // Stays false when Execute raises, which is why rows that raise expect false as well.
            bool result = false;
            Faulter::ExceptionInfoPtr raised;
            try {
                result = keepAlive.Execute(raise);
            } catch (const Faulter::InformativeException& e) {
                raised = e.GetExceptionInfo();
            }
            // A row counts as failed only if it has something to report. The Failure answer
            // without an error has code 0 and no message, so it returns false and raises nothing
            // even with raise true; the 404 has code 0 but a text and is raised.
            const bool failed = !c.result && (c.code != 0 || !c.message.empty());
            const bool expectRaised = failed && (raise || c.raisedAnyway);
            EXPECT_EQ(c.result, result);
            EXPECT_EQ(expectRaised, bool(raised)) << Message(raised);
            if (c.code >= 0) {
                EXPECT_EQ(c.code, keepAlive._GetErrorCode());
            }
            const std::string message = Text(keepAlive._GetErrorMessage());
            // The star asks only for some text, for the cut body whose wording belongs to the XML
            // parser.
            const bool anyText = !c.message.empty() && c.message.back() == '*';
            if (anyText) {
                EXPECT_FALSE(message.empty());
            } else {
                EXPECT_EQ(c.message, message);
            }
            if (raised) {
                // With a star there is no expected text, so the raised message is held against the
                // one the request recorded.
                EXPECT_EQ(anyText ? message : c.message, Message(raised));
                // The code is compared only where the raised object is a ClientErrorInfo and the
                // row names a positive code.
                if (c.code > 0 && dynamic_cast<ClientErrorInfo*>(raised.Get())) {
                    EXPECT_EQ(c.code, KelmarTest::CodeOf(raised));
                }
            }
            EXPECT_EQ(c.open, connection->IsOpen());
            if (!c.open) {
                EXPECT_TRUE(connection->GetSessionID().IsEmpty());
            }
            // An error swallowed with raise false stays in the request and can still be raised
            // afterwards.
            if (std::string(c.name) == "no protocol header" && !raise) {
                EXPECT_EQ(4, KelmarTest::RaisedCode([&] { keepAlive.ThrowLastError(); }));
            }
        }
    }
}

TEST(KelmarNetCliClientRequest, AServerThatIsGoneRaises12AndClosesTheConnection)
{
    ScriptedKelmarServer server;
    server.SetScript(LogonScript());
    const NetConnectionPtr connection = OpenAt(server);
    // Stopped only after the logon, so the keep-alive is the first request to meet the silence.
    server.Stop();
    KeepAliveRequest keepAlive(connection.Get());
    // Raised although the flag is false: a lost server is not left to the return value.
    const Faulter::ExceptionInfoPtr raised = KelmarTest::Raised([&] { keepAlive.Execute(false); });
    EXPECT_EQ(12, KelmarTest::CodeOf(raised));
    EXPECT_EQ("Kelmar-Server does not respond.", Message(raised));
    EXPECT_NE(nullptr, dynamic_cast<ClientErrorInfo*>(raised.Get()));
    // The request records another code than the one raised, 10061 against 12, so a caller must
    // know which of the two it reads.
    EXPECT_EQ(10061, keepAlive._GetErrorCode());
    EXPECT_FALSE(keepAlive._GetErrorMessage().IsEmpty());
    EXPECT_FALSE(connection->IsOpen());
    EXPECT_TRUE(connection->GetSessionID().IsEmpty());
}

TEST(KelmarNetCliClientRequest, AProxyThatIsGoneRaises27)
{
    // A port that was listened on and is closed again.
    int closedPort = 0;
    {
        // The inner block ends this server before the test goes on, which leaves a port number
        // with nobody listening behind it.
        ScriptedKelmarServer gone;
        closedPort = gone.Port();
    }
    ScriptedKelmarServer server;
    // The logon goes through a proxy: the scripted server serves as one.
    server.SetScript(LogonScript());
    // The server's own port is given as the proxy, so the logon succeeds by way of a proxy.
    const NetConnectionPtr connection =
        OpenAt(server, ";ProxyServer=127.0.0.1;ProxyPort=" + std::to_string(server.Port()));
    ASSERT_TRUE(connection->IsOpen());
    // Exchanged after the logon, so that only the keep-alive runs into the dead proxy.
    connection->GetHttpClient()->SetWebProxy(
        Holdwell::CoPtrC<Wirely::IWebProxy>(Wirely::CreateWebProxy(u"127.0.0.1", closedPort)));
    KeepAliveRequest keepAlive(connection.Get());
    const Faulter::ExceptionInfoPtr raised = KelmarTest::Raised([&] { keepAlive.Execute(false); });
    // 27 tells a dead proxy from a dead server, which gives 12, although the request records 10061
    // in both cases.
    EXPECT_EQ(27, KelmarTest::CodeOf(raised));
    EXPECT_EQ("Proxy server does not respond.", Message(raised));
    EXPECT_EQ(10061, keepAlive._GetErrorCode());
    EXPECT_FALSE(connection->IsOpen());
}

TEST(KelmarNetCliClientRequest, AnExceptionAnswerIsAClientError)
{
    ScriptedKelmarServer server;
    server.SetScript(LogonScript());
    const NetConnectionPtr connection = OpenAt(server);
    server.SetScript([](const Wirely::HttpRequest&, Wirely::HttpResponse& response) {
        response = ScriptedKelmarServer::Exception(18, "Access denied.");
    });
    KeepAliveRequest keepAlive(connection.Get());
    EXPECT_FALSE(keepAlive.Execute(false));
    EXPECT_EQ(18, keepAlive._GetErrorCode());
    // The text arrives as the server gave it, without the German heading put before the message of
    // an Error element.
    EXPECT_EQ("Access denied.", Text(keepAlive._GetErrorMessage()));

    const Faulter::ExceptionInfoPtr raised = KelmarTest::Raised([&] { keepAlive.Execute(true); });
    auto* client = dynamic_cast<ClientErrorInfo*>(raised.Get());
    ASSERT_NE(nullptr, client);
    EXPECT_EQ(18, client->GetErrorCode());
    EXPECT_EQ("Access denied.", Message(raised));
    // The raised object is still open to additions: a catcher can attach the document's key to it.
    client->SetDocKey(KelmarDef::DocKey(u"D-1"));
    EXPECT_TRUE(client->GetDocKey() == KelmarDef::DocKey(u"D-1"));
    // Code 18 leaves the session alone, unlike 17 below.
    EXPECT_TRUE(connection->IsOpen());
    EXPECT_EQ(kSession, Text(Str(connection->GetSessionID())));

    // The server's "not logged on": the connection closes and the error leaves whatever the flag.
    server.SetScript([](const Wirely::HttpRequest&, Wirely::HttpResponse& response) {
        response = ScriptedKelmarServer::Exception(17, "Request is not authorized: 'x'.");
    });
    const Faulter::ExceptionInfoPtr notLoggedOn = KelmarTest::Raised([&] { keepAlive.Execute(false); });
    EXPECT_NE(nullptr, dynamic_cast<ClientErrorInfo*>(notLoggedOn.Get()));
    EXPECT_EQ(17, KelmarTest::CodeOf(notLoggedOn));
    // The answer named 'x', yet the raised text names the client's own session, so the message is
    // composed on this side.
    EXPECT_EQ("Request is not authorized: '" + kSession + "'.", Message(notLoggedOn));
    EXPECT_EQ(17, keepAlive._GetErrorCode());
    EXPECT_FALSE(connection->IsOpen());
    EXPECT_TRUE(connection->GetSessionID().IsEmpty());
}

TEST(KelmarNetCliClientRequest, TheServerVersionMustBeTheClients)
{
    // Kept in a local because a row below holds its c_str pointer, which must stay valid through
    // the loop.
    const std::string program = ScriptedKelmarServer::ProgramVersion();
    const struct
    {
        const char* version; // null: no header
        std::string message;
    } cases[] = {
        {nullptr, "Server version is outdated and it is not compatible with Client"},
        {"9.9", "Server and client has incompatible versions: Server Version '9.9', Client Version '" +
                    program + "'"},
        {program.c_str(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version ? c.version : "none");
        ScriptedKelmarServer server;
        server.SetScript(LogonScript());
        const NetConnectionPtr connection = OpenAt(server);
        server.SetScript([&c](const Wirely::HttpRequest& request, Wirely::HttpResponse& response) {
            // Only the body of this answer is used. The headers are set by hand, so that the
            // version header can be changed or left out.
            Wirely::HttpResponse answer = ScriptedKelmarServer::Success(request);
            response.SetStatusCode(200);
            response.SetStatusExplanation("OK");
            response.SetHeader("X-Kelmar-Protocol-Version", "1.0");
            if (c.version)
                response.SetHeader("X-ServerVersion", c.version);
            response.SetBody(answer.GetBody());
        });
        KeepAliveRequest keepAlive(connection.Get());
        EXPECT_EQ(c.message.empty(), keepAlive.Execute(false));
        EXPECT_EQ(c.message, Text(keepAlive._GetErrorMessage()));
        // A version mismatch records a text but no code, so after a false result a code of 0 does
        // not mean that nothing went wrong.
        EXPECT_EQ(0, keepAlive._GetErrorCode());
        EXPECT_TRUE(connection->IsOpen());
        if (!c.message.empty()) {
            // The request is executed a second time, now raising; the script answers both runs
            // alike.
            const Faulter::ExceptionInfoPtr raised = KelmarTest::Raised([&] { keepAlive.Execute(true); });
            EXPECT_EQ(c.message, Message(raised));
            EXPECT_EQ(-1, KelmarTest::CodeOf(raised));
        }
    }
}

TEST(KelmarNetCliClientRequest, AResponseKeptInAFileIsReadWithTheKindsReader)
{
    const KelmarTest::TemporaryFolder folder("kelmarnetcli-response");
    const NetConnectionPtr connection = CreateNetConnection();
    // The logon is never executed; it only supplies the ID the answer must carry and receives what
    // is read.
    Holdwell::AutoObject<Requests::Logon::Request, Holdwell::RefObject> logon(connection.Get());
    const std::string id = Text(Str(logon.GetRequestID()));
    KelmarTest::WriteFile(folder.Path("answer.xml"), "<Response RequestID=\"" + id +
                                                         "\" Result=\"Success\"><Session ID=\"" + kSession +
                                                         "\" KeepAliveInterval=\"5\"/></Response>");
    XMLResponseReader reader(logon.ClientRequest::Self());
    // Made without a reader; ReadResponseFromFile brings the two together, and the last line of
    // the test relies on that.
    const Requests::Logon::ResponseReaderImplPtr impl(
        new Holdwell::AutoObject<Requests::Logon::ResponseReaderImpl, Holdwell::RefObject>());
    EXPECT_TRUE(reader.ReadResponseFromFile(Wide(folder.Path("answer.xml").string()),
                                            Holdwell::AutoPtr<XMLResponseReaderImplBase>(impl)));
    EXPECT_TRUE(reader.IsSuccessful());
    EXPECT_EQ(kSession, Text(Str(logon.GetSessionID())));
    EXPECT_EQ(5, logon.GetKeepAliveInterval());
    // The interval goes past the request to the connection, as seconds, although this connection
    // was never opened.
    EXPECT_DOUBLE_EQ(5.0, connection->GetKeepAliveInterval().GetAsSeconds());
    EXPECT_TRUE(impl->GetRequest().Get() == &logon);
}

TEST(KelmarNetCliClientRequest, AKindsReaderOverAnotherKindsRequestRaisesTheCastError)
{
    const NetConnectionPtr connection = CreateNetConnection();
    KeepAliveRequest keepAlive(connection.Get());
    XMLResponseReader reader(keepAlive.ClientRequest::Self());
    // The reader belongs to a keep-alive while this object expects a logon. Construction accepts
    // that; the mismatch shows when GetRequest casts.
    Holdwell::AutoObject<Requests::Logon::ResponseReaderImpl, Holdwell::RefObject> impl(&reader);
    // A find result of 0 means that the raised text begins with these words; the type names after
    // them are left open.
    EXPECT_EQ(0u, KelmarTest::RaisedText([&] { impl.GetRequest(); }).find("Could not cast from "));
    // Without a reader there is nothing to report a status to, and the assertion stops the call.
    Holdwell::AutoObject<Requests::Logon::ResponseReaderImpl, Holdwell::RefObject> unbound;
    EXPECT_EQ("m_pReader != NULL",
              KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { unbound.SetSuccessStatus(true); })));
}

} // namespace
