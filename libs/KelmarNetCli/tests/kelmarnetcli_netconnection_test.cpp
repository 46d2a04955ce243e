/*
 * Exercises a client connection end to end against a scripted local server: a test installs an
 * answer script, opens the connection, then compares raised errors, connection state and the
 * requests the server recorded. Keep-alive ticks arrive through the thread's message queue, so the
 * timed tests must pump that queue before a tick can send or raise anything. The server's record
 * only grows during a test, which is why expected counts include the logon that opened the
 * session. Further tests read the packet log back from a temporary folder, and the last one checks
 * the library's string resources and defaults.
 */
#include "connection/kelmarnetcli_library.h"
#include "kelmarnetcli_TestSupport.h"

#include <Chronel_TimeSpan.h>
#include <kelmar/testing/Files.h>
#include <kelmar/testing/PinnedLocale.h>
#include <kelmardoc_connectiondefs.h>
#include <kelmarnetcli_request_keepalive.h>

#include <platform/comapi.h>
#include <platform/msgloop.h>
#include <platform/resources.h>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace KelmarNetCliTest;
using namespace KelmarNetCli;

// Searches the request bodies as plain text. The leading space and the closing quote make the
// match exact: "Logon" finds Type="Logon" but neither Type="Logoff" nor
// AuthenticationMethod="UserLogon". The count covers everything the server has received so far, so
// compare it with an earlier value to see what one step added.
std::size_t CountOf(const ScriptedKelmarServer& server, const std::string& type)
{
    std::size_t count = 0;
    for (const std::string& received : server.Received())
        if (BodyOf(received).find(" Type=\"" + type + "\"") != std::string::npos)
            ++count;
    return count;
}

// Dividing by 1000.0 keeps the fraction: 20 becomes 0.02 seconds, where an integer division would
// give an interval of 0.
Chronel::TimeSpan Milliseconds(int ms)
{
    Chronel::TimeSpan span;
    span.SetAsSeconds(ms / 1000.0);
    return span;
}

// Pumps the thread's queue for `ms`; the messages of what the ticks raised.
std::vector<Faulter::ExceptionInfoPtr> Pump(int ms)
{
    std::vector<Faulter::ExceptionInfoPtr> raised;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        // The try block sits inside the loop, so an exception from one tick is recorded and
        // pumping goes on until the time is up. That lets callers tell a failure raised once from
        // one raised on every tick. Exceptions of other types are not caught here and end the
        // pump.
        try {
            platform::ProcessMessages();
        } catch (const Faulter::InformativeException& e) {
            raised.push_back(e.GetExceptionInfo());
        }
        // The pause keeps the loop from spinning. It also means a due tick may be handled about 5
        // ms late, so tests should use intervals well above that.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return raised;
}

// Both faulty opens run on a connection that already has a session. A check made only after
// closing the old session would show up as a logoff or as a lost session ID. The single request
// expected at the end is the first logon.
TEST(KelmarNetCliNetConnection, OpenWithoutUserOrHostRaisesBeforeAnythingIsClosedOrSent)
{
    ScriptedKelmarServer server;
    server.SetScript(LogonScript());
    const NetConnectionPtr connection = OpenAt(server);
    ASSERT_TRUE(connection->IsOpen());
    const std::u16string url = server.Url();
    EXPECT_EQ("User name is not specified.", KelmarTest::RaisedText([&] {
                  connection->Open(Lexmoor::ConnectionString(WStr(u"Host=") + WStr(url.c_str())),
                                   u"UserLogon");
              }));
    EXPECT_EQ("Host is not specified.", KelmarTest::RaisedText([&] {
                  connection->Open(Lexmoor::ConnectionString(WStr(u"User ID=bauer")), u"UserLogon");
              }));
    EXPECT_TRUE(connection->IsOpen());
    EXPECT_EQ(kSession, Text(Str(connection->GetSessionID())));
    EXPECT_EQ(0u, CountOf(server, "Logoff"));
    EXPECT_EQ(1u, server.Count());
}

TEST(KelmarNetCliNetConnection, TheHttpClientGetsTheTimeoutsAndNeverTheCredentials)
{
    // The receive timeout falls back to ConnTimeout, and that falls back to 1800000. So
    // ConnTimeout=5000 sets both values to 5000, while ReceiveTimeout=7000 leaves the connection
    // timeout at 1800000.
    const struct
    {
        std::string more;
        const char16_t* connTimeout;
        const char16_t* receiveTimeout;
    } cases[] = {
        {"", u"1800000", u"1800000"},
        {";ConnTimeout=5000", u"5000", u"5000"},
        {";ReceiveTimeout=7000", u"1800000", u"7000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.more);
        ScriptedKelmarServer server;
        server.SetScript(LogonScript());
        const NetConnectionPtr connection = OpenAt(server, c.more);
        const Lexmoor::ConnectionString settings = connection->GetHttpClient()->GetConnectionString();
        EXPECT_EQ(std::u16string(c.connTimeout),
                  std::u16string(settings.GetValueByKey(u"ConnTimeout").c_str()));
        EXPECT_EQ(std::u16string(c.receiveTimeout),
                  std::u16string(settings.GetValueByKey(u"ReceiveTimeout").c_str()));
        EXPECT_FALSE(settings.ContainsKey(u"User ID"));
        EXPECT_FALSE(settings.ContainsKey(u"Password"));
    }
}

// Each case puts one fragment inside a successful response. A missing session raises nothing but
// leaves the connection closed, while a malformed one raises and leaves it closed too. The
// interval is read up to the first character that is no digit, so "90s" gives 90, but "abc", "0"
// and "-5" are rejected.
TEST(KelmarNetCliNetConnection, TheLogonAnswerDecidesWhetherTheConnectionIsOpen)
{
    const struct
    {
        const char* name;
        std::string inner;  // inside the success "Response"
        std::string raised; // empty: none
        bool open;
        // Compared only when the connection is expected to be open; the 60 in the closed cases is
        // a filler. In the open cases 60 is what applies when the answer names no interval.
        double interval; // seconds
    } cases[] = {
        {"no session", "", "", false, 60},
        {"interval with text after it", "<Session ID=\"" + kSession + "\" KeepAliveInterval=\"90s\"/>", "",
         true, 90},
        {"no interval", "<Session ID=\"" + kSession + "\"/>", "", true, 60},
        {"nothing read after the session", "<Session ID=\"" + kSession + "\"/><Other/>", "", true, 60},
        {"zero", "<Session ID=\"" + kSession + "\" KeepAliveInterval=\"0\"/>",
         "Attribute 'KeepAliveInterval' of element 'Session' may not have value '0'.", false, 60},
        {"negative", "<Session ID=\"" + kSession + "\" KeepAliveInterval=\"-5\"/>",
         "Attribute 'KeepAliveInterval' of element 'Session' may not have value '-5'.", false, 60},
        {"no number", "<Session ID=\"" + kSession + "\" KeepAliveInterval=\"abc\"/>",
         "Attribute 'KeepAliveInterval' of element 'Session' may not have value 'abc'.", false, 60},
        {"empty id", "<Session ID=\"\"/>", "Missing attribute 'ID' for element 'Session'.", false, 60},
        {"unknown attribute", "<Session ID=\"" + kSession + "\" Foo=\"1\"/>",
         "Unrecognized attribute 'Foo' of 'Session' element.", false, 60},
        {"unknown element", "<Sessions/>", "Unrecognized element 'Sessions'.", false, 60},
        {"refused", "<Error Code=\"25\" Message=\"Check entered user name and type password again.\"/>",
         "Der Kelmar-Server erzeugte die folgende Meldung:\r\n\r\nCheck entered user name and type password "
         "again.",
         false, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedKelmarServer server;
        // A copy of its own for the script, which captures it by value and so does not refer to
        // the loop's case.
        const std::string inner = c.inner;
        server.SetScript([inner](const Wirely::HttpRequest& request, Wirely::HttpResponse& response) {
            response = ScriptedKelmarServer::Success(request, inner);
        });
        const NetConnectionPtr connection = CreateNetConnection();
        // An empty result stands for "nothing raised", which is how the cases with an empty text
        // expect success.
        const std::string raised =
            KelmarTest::RaisedTextOr([&] { connection->Open(ConnectionTo(server), u"UserLogon"); }, "");
        EXPECT_EQ(c.raised, raised);
        EXPECT_EQ(c.open, connection->IsOpen());
        // The session ID and the open state must agree in both directions: an ID without an open
        // connection fails here, and so does the reverse.
        EXPECT_EQ(c.open, !connection->GetSessionID().IsEmpty());
        if (c.open) {
            EXPECT_DOUBLE_EQ(c.interval, connection->GetKeepAliveInterval().GetAsSeconds());
        }
    }
}

TEST(KelmarNetCliNetConnection, ARefusedLogonSendsNoKeepAlive)
{
    ScriptedKelmarServer server;
    // This answer is an exception response, not an error element inside a successful one. Its text
    // therefore arrives bare, without the German introduction that the "refused" case of the logon
    // table expects.
    server.SetScript([](const Wirely::HttpRequest&, Wirely::HttpResponse& response) {
        response = ScriptedKelmarServer::Exception(25, "Check entered user name and type password again.");
    });
    const NetConnectionPtr connection = CreateNetConnection();
    // Set before the logon, so that a timer started by the attempt would fire about five times in
    // the 100 ms pumped below. The one request counted at the end is the logon itself.
    connection->SetKeepAliveInterval(Milliseconds(20));
    const Faulter::ExceptionInfoPtr raised =
        KelmarTest::Raised([&] { connection->Open(ConnectionTo(server), u"UserLogon"); });
    EXPECT_EQ(25, KelmarTest::CodeOf(raised));
    EXPECT_EQ("Check entered user name and type password again.", Message(raised));
    EXPECT_FALSE(connection->IsOpen());
    EXPECT_TRUE(connection->GetSessionID().IsEmpty());
    EXPECT_TRUE(Pump(100).empty());
    EXPECT_EQ(1u, server.Count());
}

TEST(KelmarNetCliNetConnection, CloseLogsOffOnlyANormalUnbrokenCloseAndRaisesTheOtherReasons)
{
    ScriptedKelmarServer server;
    server.SetScript(LogonScript());
    {
        const NetConnectionPtr connection = OpenAt(server);
        connection->Close(crNormal);
        EXPECT_FALSE(connection->IsOpen());
        EXPECT_TRUE(connection->GetSessionID().IsEmpty());
        EXPECT_EQ(1u, CountOf(server, "Logoff"));
        // These two calls are not wrapped in a check for exceptions, so anything raised by closing
        // a closed connection fails the test, even for a reason that raises on an open one. The
        // total of 2 is one logon and one logoff.
        connection->Close(crNormal);
        connection->Close(crServerDoesNotRespond); // closed: nothing
        EXPECT_EQ(2u, server.Count());
    }
    {
        const NetConnectionPtr connection = OpenAt(server);
        // With the flag set, a normal close drops the session locally and sends nothing, so the
        // logoff count stays at 1. Closing also clears the flag, so it does not carry over to the
        // next session.
        connection->SetConnectionBroken(true);
        connection->Close(crNormal);
        EXPECT_FALSE(connection->IsOpen());
        EXPECT_FALSE(connection->GetConnectionBroken());
        EXPECT_EQ(1u, CountOf(server, "Logoff"));
    }
    // The last reason lies outside the handled values and ends in an assertion; its code of -1
    // tells the loop to compare the asserted condition instead of an error code.
    const struct
    {
        CloseConnectionReason reason;
        int code;
        std::string message;
    } cases[] = {
        {crServerDoesNotRespond, 12, "Kelmar-Server does not respond."},
        {crProxyServerDoesNotRespond, 27, "Proxy server does not respond."},
        {crNotLoggedOn, 17, "Request is not authorized: '" + kSession + "'."},
        {CloseConnectionReason(7), -1, "Reason == crNotLoggedOn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const NetConnectionPtr connection = OpenAt(server);
        const Faulter::ExceptionInfoPtr raised = KelmarTest::Raised([&] { connection->Close(c.reason); });
        if (c.code < 0) {
            EXPECT_EQ(c.message, KelmarTest::AssertedCondition(Message(raised)));
        } else {
            EXPECT_EQ(c.code, KelmarTest::CodeOf(raised));
            EXPECT_EQ(c.message, Message(raised));
        }
        // The connection is closed although Close raised, so a caller that catches the exception
        // must not go on using the session.
        EXPECT_FALSE(connection->IsOpen());
    }
    EXPECT_EQ(1u, CountOf(server, "Logoff"));
}

TEST(KelmarNetCliNetConnection, AServerThatIsGoneFailsTheLogonButNotANormalClose)
{
    ScriptedKelmarServer server;
    server.SetScript(LogonScript());
    const NetConnectionPtr connection = OpenAt(server);
    // Stopping after the logon leaves an open session with nobody to answer its logoff. Close is
    // called unguarded, so a network error escaping from it would fail the test.
    server.Stop();
    // The logoff's outcome is ignored, a network failure included.
    connection->Close(crNormal);
    EXPECT_FALSE(connection->IsOpen());
    EXPECT_TRUE(connection->GetSessionID().IsEmpty());

    // The same outage does matter to a logon: it raises code 12, the code that closing with
    // crServerDoesNotRespond gives.
    const Faulter::ExceptionInfoPtr raised =
        KelmarTest::Raised([&] { connection->Open(ConnectionTo(server), u"UserLogon"); });
    EXPECT_EQ(12, KelmarTest::CodeOf(raised));
    EXPECT_EQ("Kelmar-Server does not respond.", Message(raised));
    EXPECT_FALSE(connection->IsOpen());
}

TEST(KelmarNetCliNetConnection, OpeningAgainLogsOffTheEarlierSession)
{
    ScriptedKelmarServer server;
    server.SetScript(LogonScript());
    const NetConnectionPtr connection = OpenAt(server);
    // Expected order on the wire: logon, logoff, logon. The old session is ended before the new
    // one is requested, so index 1 below must be the logoff.
    connection->Open(ConnectionTo(server), u"UserLogon");
    EXPECT_TRUE(connection->IsOpen());
    EXPECT_EQ(2u, CountOf(server, "Logon"));
    EXPECT_EQ(1u, CountOf(server, "Logoff"));
    const std::vector<std::string> received = server.Received();
    ASSERT_EQ(3u, received.size());
    // The logoff request has no content between its tags, and it must still carry the ID of the
    // session it ends. Clearing the ID before building the request would break the next check.
    EXPECT_NE(std::string::npos, BodyOf(received[1]).find(" Type=\"Logoff\">\r\n</Request>\r\n\r\n"));
    EXPECT_NE(std::string::npos, BodyOf(received[1]).find(" SessionID=\"" + kSession + "\""));
    connection->Close(crNormal);
}

TEST(KelmarNetCliNetConnection, AConnectionDefinitionOpensWithItsUserAndTheDefaultMethod)
{
    ScriptedKelmarServer server;
    server.SetScript(LogonScript());
    KelmarDoc::ConnectionDef definition;
    const std::u16string url = server.Url();
    definition.m_ConnString = Lexmoor::ConnectionString(WStr(u"Host=") + WStr(url.c_str()));
    definition.SetUserID(u"meier");
    definition.SetPassword(u"cHc=");
    const NetConnectionPtr connection = CreateNetConnection();
    // No authentication method is passed, so the default has to appear in the request. The user
    // and the password are expected in the logon exactly as they were set on the definition.
    connection->Open(definition);
    EXPECT_TRUE(connection->IsOpen());
    EXPECT_NE(std::string::npos,
              BodyOf(server.Received().at(0))
                  .find("<Logon User=\"meier\" Password=\"cHc=\" AuthenticationMethod=\"UserLogon\"/>"));
}

TEST(KelmarNetCliNetConnection, AProxyWithoutAUsablePortIsReachedOnPort80)
{
    ScriptedKelmarServer server;
    const NetConnectionPtr connection = CreateNetConnection();
    // The outcome of this open is ignored, since nothing in the test serves as a proxy on that
    // port. Only the settings left on the client count, and they must be there even after a failed
    // open. ConnTimeout=2000 limits how long the attempt may wait.
    KelmarTest::RaisedTextOr(
        [&] {
            connection->Open(ConnectionTo(server, ";ProxyServer=127.0.0.1;ProxyPort=x;ConnTimeout=2000"),
                             u"UserLogon");
        },
        "");
    const Holdwell::CoPtrC<Wirely::IWebProxy> proxy = connection->GetHttpClient()->GetWebProxy();
    ASSERT_FALSE(proxy.IsNull());
    // "x" is not a number, so the port falls back to 80 and the host is kept.
    EXPECT_EQ(80, proxy->GetURL().GetPort());
    EXPECT_EQ("127.0.0.1", Text(proxy->GetURL().GetHost()));
}

// ---- the keep-alive ----

TEST(KelmarNetCliNetConnection, KeepAliveTicksSendUnlessAnExchangeRunsOrTheConnectionIsBroken)
{
    ScriptedKelmarServer server;
    server.SetScript(LogonScript());
    const NetConnectionPtr connection = OpenAt(server);
    // At 50 ms, about six ticks fit into the 300 ms pumped. Only two are demanded, so a slow
    // machine does not fail the test.
    connection->SetKeepAliveInterval(Milliseconds(50));
    EXPECT_TRUE(Pump(300).empty());
    const std::size_t ticked = CountOf(server, "KeepAlive");
    EXPECT_GE(ticked, 2u);

    // Between Begin and End the connection counts as busy, and ticks that fall due are passed
    // over. About four intervals elapse here without a request. The two calls must be paired, or
    // the ticks would stay silent.
    connection->_ClientRequestExecutionBegin();
    Pump(200);
    EXPECT_EQ(ticked, CountOf(server, "KeepAlive"));
    connection->_ClientRequestExecutionEnd();

    connection->SetConnectionBroken(true);
    Pump(200);
    EXPECT_EQ(ticked, CountOf(server, "KeepAlive"));
    connection->SetConnectionBroken(false);

    // An exchange that ends without an accepted answer does not silence the ticks.
    server.SetScript(AfterLogon([](const Wirely::HttpRequest&, Wirely::HttpResponse& response) {
        response.SetStatusCode(404);
        response.SetStatusExplanation("Not Found");
        ScriptedKelmarServer::WithoutKind(response);
    }));
    // Execute(false) reports the rejected answer by its return value instead of raising. The
    // exchange must still be marked as ended on this path, or the ticks that follow would be held
    // back as if it were running.
    Holdwell::AutoObject<Requests::KeepAlive::Request, Holdwell::RefObject> failing(connection.Get());
    EXPECT_FALSE(failing.Execute(false));
    server.SetScript(LogonScript());
    // Taken after the failed request, which is a keep-alive too and would otherwise count as a
    // tick.
    const std::size_t before = CountOf(server, "KeepAlive");
    EXPECT_TRUE(Pump(300).empty());
    EXPECT_GT(CountOf(server, "KeepAlive"), before);
    connection->Close(crNormal);
}

TEST(KelmarNetCliNetConnection, KeepAliveFailuresAreReportedOncePerMessage)
{
    ScriptedKelmarServer server;
    server.SetScript(LogonScript());
    const NetConnectionPtr connection = OpenAt(server);
    // The script refers to these two variables, so the test steers the answers by changing them
    // between sends. Requests past the end of the list get "ok".
    std::vector<std::string> answers;
    std::size_t next = 0;
    server.SetScript(AfterLogon([&](const Wirely::HttpRequest& request, Wirely::HttpResponse& response) {
        const std::string answer = next < answers.size() ? answers[next] : "ok";
        ++next;
        if (answer == "ok")
            response = ScriptedKelmarServer::Success(request);
        else if (answer == "aborted")
            response = ScriptedKelmarServer::Exception(0, "Operation aborted");
        else
            response = ScriptedKelmarServer::Answer(answer);
    }));
    const auto send = [&] {
        return KelmarTest::RaisedTextOr([&] { connection->SendKeepAliveRequest(); }, "");
    };
    const std::string german = "Der Kelmar-Server erzeugte die folgende Meldung:\r\n\r\n";

    // Traced: the first X raises, the second is the same message and stays quiet, "ok" succeeds
    // and clears the memory, so the fourth answer raises X again.
    answers = {"<Error Code=\"30\" Message=\"X\"/>", "<Error Code=\"30\" Message=\"X\"/>", "ok",
               "<Error Code=\"30\" Message=\"X\"/>"};
    EXPECT_EQ(german + "X", send());
    EXPECT_EQ("", send());
    EXPECT_EQ("", send());
    EXPECT_EQ(german + "X", send());

    // Code 24 once per connection object, whatever its text.
    answers.assign({"<Error Code=\"24\" Message=\"A\"/>", "<Error Code=\"24\" Message=\"B\"/>"});
    // Needed after every new list: next is 4 by now, so without the reset both requests would run
    // past the two new answers and get "ok".
    next = 0;
    EXPECT_EQ(german + "A", send());
    EXPECT_EQ("", send());

    // Code 21 (shutting down) like any other.
    answers.assign({"<Error Code=\"21\" Message=\"down\"/>"});
    next = 0;
    EXPECT_EQ(german + "down", send());

    answers.assign({"aborted"});
    next = 0;
    const Faulter::ExceptionInfoPtr abort = KelmarTest::Raised([&] { connection->SendKeepAliveRequest(); });
    // Stops the test before the pointer is used if nothing was raised.
    ASSERT_TRUE(abort);
    EXPECT_TRUE(abort->IsAbortException());

    // Through the pump: a tick's failure leaves the thread's message dispatch once.
    answers.assign({"<Error Code=\"30\" Message=\"Y\"/>", "<Error Code=\"30\" Message=\"Y\"/>",
                    "<Error Code=\"30\" Message=\"Y\"/>"});
    next = 0;
    connection->SetKeepAliveInterval(Milliseconds(40));
    // About six ticks fit into 250 ms. The first three are answered with Y and the rest with "ok",
    // so one exception is expected: the repeats are suppressed and no failure follows the success.
    const std::vector<Faulter::ExceptionInfoPtr> raised = Pump(250);
    ASSERT_EQ(1u, raised.size());
    EXPECT_EQ(german + "Y", Message(raised[0]));
    // A broken connection sends neither ticks nor a logoff. That matters at the end of the scope,
    // where answers and next are destroyed before the connection and the server, while the script
    // still refers to them.
    connection->SetConnectionBroken(true);
}

TEST(KelmarNetCliNetConnection, AKeepAliveAnsweredNotLoggedOnClosesAndLeavesThroughThePump)
{
    ScriptedKelmarServer server;
    server.SetScript(AfterLogon([](const Wirely::HttpRequest&, Wirely::HttpResponse& response) {
        response = ScriptedKelmarServer::Exception(17, "Request is not authorized: 'x'.");
    }));
    const NetConnectionPtr connection = OpenAt(server);
    connection->SetKeepAliveInterval(Milliseconds(30));
    // The pump runs for more than six intervals, yet one exception and one request are expected:
    // the first answer with code 17 closes the connection, and a closed connection ticks no more.
    const std::vector<Faulter::ExceptionInfoPtr> raised = Pump(200);
    ASSERT_EQ(1u, raised.size());
    EXPECT_EQ(17, KelmarTest::CodeOf(raised[0]));
    EXPECT_FALSE(connection->IsOpen());
    EXPECT_EQ(1u, CountOf(server, "KeepAlive"));
}

TEST(KelmarNetCliNetConnection, KeepAlivePassesPendingTicks)
{
    ScriptedKelmarServer server;
    server.SetScript(LogonScript());
    const NetConnectionPtr connection = OpenAt(server);
    connection->SetKeepAliveInterval(Milliseconds(20));
    // Sleeping without pumping lets three intervals of 20 ms elapse undelivered. KeepAlive then
    // has to dispatch what is pending by itself, and the overdue ticks must result in one request,
    // not three.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    connection->KeepAlive();
    EXPECT_EQ(1u, CountOf(server, "KeepAlive"));
    connection->SetConnectionBroken(true);
}

// ---- the packet log ----

std::string ReadLog(const std::filesystem::path& path)
{
    return KelmarTest::ReadFile(path);
}

WStr PathText(const std::filesystem::path& path)
{
    return Wide(path.string());
}

TEST(KelmarNetCliNetConnection, ThePacketLogShowsEachExchangeWithTheSecretsMasked)
{
    // The headings in the log carry a date in the locale's format, and the patterns below expect
    // numbers separated by slashes and a four-digit year. Without a fixed locale the result would
    // depend on the machine.
    const KelmarTest::PinnedLocale locale(1033);
    const KelmarTest::TemporaryFolder folder("kelmarnetcli-log");
    const std::filesystem::path path = folder.Path("packets.log");
    ScriptedKelmarServer server;
    server.SetScript(LogonScript());
    const NetConnectionPtr connection = CreateNetConnection();
    // The name has to be set before the logging starts, because a change is ignored while the file
    // is open.
    connection->_SetLogFileName(PathText(path));
    connection->_SetLoggingEnabled(true);
    connection->Open(ConnectionTo(server), u"UserLogon");
    Holdwell::AutoObject<Requests::KeepAlive::Request, Holdwell::RefObject> keepAlive(connection.Get());
    EXPECT_TRUE(keepAlive.Execute(true));

    // A dynamic request of the session through the same client.
    Wirely::HttpRequest dynamic;
    dynamic.SetURI("Kelmar/UserService");
    dynamic.SetHeader("X-Content-Kind", "Dynamic-Request");
    // The properties vary the attribute order: Type stands before Name in the third one, so
    // masking must not rely on Name coming first. The User property is the counterpart that has to
    // stay readable.
    dynamic.SetBody("<DynamicRequest Name=\"SaveChanges\"><Params>"
                    "<Property Name=\"OldPassword\" Type=\"String\" Value=\"b2xk\"/>"
                    "<Property Name=\"NewPassword\" Type=\"String\" Value=\"bmV3\"/>"
                    "<Property Type=\"String\" Name=\"Password\" Value=\"cHdk\"/>"
                    "<Property Name=\"User\" Type=\"String\" Value=\"bauer\"/>"
                    "</Params></DynamicRequest>");
    Wirely::HttpResponse answer;
    // Sent through the connection's own client, so it passes the same logging as the logon and the
    // keep-alive. Together they make the three exchanges counted below.
    connection->GetHttpClient()->SendRequest(dynamic, answer);
    // Neither the name nor the flag changes while the file is open.
    connection->_SetLogFileName(PathText(folder.Path("other.log")));
    connection->_SetLogFileTimeStamp(true);
    connection->_SetLoggingEnabled(false);

    // Read while the connection is still open, so the entries must have reached the file by now
    // and not only when the session closes.
    const std::string log = ReadLog(path);
    EXPECT_FALSE(std::filesystem::exists(folder.Path("other.log")));
    // The time is optional in the pattern, and so are the milliseconds within it; the date is
    // required.
    const std::regex sending(
        R"(\[ \d{1,2}/\d{1,2}/\d{4}( \d{1,2}:\d{2}:\d{2}(:\d{3})?)?, sending http request \]\r\n)");
    const std::regex received(
        R"(\[ \d{1,2}/\d{1,2}/\d{4}( \d{1,2}:\d{2}:\d{2}(:\d{3})?)?, received http response \]\r\n)");
    EXPECT_EQ(3,
              std::distance(std::sregex_iterator(log.begin(), log.end(), sending), std::sregex_iterator()));
    EXPECT_EQ(3,
              std::distance(std::sregex_iterator(log.begin(), log.end(), received), std::sregex_iterator()));
    // The file starts directly with a heading; a byte order mark or a blank line in front would
    // move the match away from 0.
    EXPECT_EQ(0u, log.find("[ "));
    EXPECT_NE(std::string::npos,
              log.find("<Logon User=\"bauer\" Password=\"********\" AuthenticationMethod"));
    // The whole log is searched, so a secret must be absent from headers and answers as well as
    // from the request bodies.
    for (const char* secret : {"c2VjcmV0", "b2xk", "bmV3", "cHdk"})
        EXPECT_EQ(std::string::npos, log.find(secret)) << secret;
    EXPECT_NE(std::string::npos, log.find("Name=\"OldPassword\" Type=\"String\" Value=\"********\""));
    EXPECT_NE(std::string::npos, log.find("Name=\"Password\" Value=\"********\""));
    EXPECT_NE(std::string::npos, log.find("Name=\"User\" Type=\"String\" Value=\"bauer\""));
    // These two headers are left out of the log entirely, while the protocol version header is
    // kept.
    EXPECT_EQ(std::string::npos, log.find("X-Kelmar-Session-ID"));
    EXPECT_EQ(std::string::npos, log.find("X-ClientVersion"));
    EXPECT_NE(std::string::npos, log.find("X-Kelmar-Protocol-Version: 1.0"));
    EXPECT_NE(std::string::npos, log.find("Type=\"KeepAlive\""));

    // The keyword is required, because the function stat hides the type of the same name.
    struct stat info;
    ASSERT_EQ(0, ::stat(path.c_str(), &info));
    // The mask keeps the nine permission bits: the owner may read and write, and nobody else has
    // access. A file created with 0666 under a umask of 022 would have 0644 and fail here.
    EXPECT_EQ(0600u, info.st_mode & 0777u);
    connection->Close(crNormal);
}

TEST(KelmarNetCliNetConnection, ALogWithoutTimeStampGrowsAndATimeStampedOneIsNewEachTime)
{
    const KelmarTest::TemporaryFolder folder("kelmarnetcli-log");
    ScriptedKelmarServer server;
    server.SetScript(LogonScript());
    const NetConnectionPtr connection = CreateNetConnection();
    connection->_SetLogFileName(PathText(folder.Path("grow.log")));
    for (int session = 0; session < 2; ++session) {
        connection->_SetLoggingEnabled(true);
        connection->Open(ConnectionTo(server), u"UserLogon");
        connection->Close(crNormal);
        // Switching the logging off after each session makes the next round start it anew. Two
        // logons in one file then show that the file is appended to and not overwritten. It also
        // lets the new name and the time stamp flag below take effect.
        connection->_SetLoggingEnabled(false);
    }
    const std::string log = ReadLog(folder.Path("grow.log"));
    const std::regex logon("Type=\"Logon\"");
    EXPECT_EQ(2, std::distance(std::sregex_iterator(log.begin(), log.end(), logon), std::sregex_iterator()));

    connection->_SetLogFileName(PathText(folder.Path("stamped.log")));
    connection->_SetLogFileTimeStamp(true);
    for (int session = 0; session < 2; ++session) {
        connection->_SetLoggingEnabled(true);
        connection->Open(ConnectionTo(server), u"UserLogon");
        connection->Close(crNormal);
        connection->_SetLoggingEnabled(false);
        // Keeps the two time stamps apart, since equal ones would give both sessions the same file
        // name.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::vector<std::string> stamped;
    // The folder also holds grow.log, so only names that begin with "stamped" are collected. rfind
    // with position 0 tests just the start of the name.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Root()))
        if (entry.path().filename().string().rfind("stamped", 0) == 0)
            stamped.push_back(entry.path().filename().string());
    ASSERT_EQ(2u, stamped.size());
    for (const std::string& name : stamped)
        EXPECT_TRUE(std::regex_match(name, std::regex(R"(stamped\d{16,17}\.log)"))) << name;
}

// ---- the library ----

TEST(KelmarNetCliLibrary, TheLoadingThreadIsInAnApartmentAndTheTextsExistInBothLanguages)
{
    // S_FALSE means that COM was already initialized on this thread with the same threading model;
    // S_OK would mean that this call was the first. Even then the call has to be balanced by
    // CoUninitialize.
    EXPECT_EQ(S_FALSE, ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    ::CoUninitialize();

    const platform::HMODULE library = GetModule();
    ASSERT_NE(nullptr, library);
    const struct
    {
        unsigned id;
        const char16_t* english;
    } cases[] = {
        {IDS_NETWORK_ERROR_OCCURRED, u"%s\r\nThe following network error occurred:\r\n%s"},
        {IDS_IMCOMPATIBLE_VERSIONS, u"Server version is outdated and it is not compatible with Client"},
        {IDS_IMCOMPATIBLE_VERSIONS2,
         u"Server and client has incompatible versions: Server Version %s, Client Version %s"},
        {IDS_USER_NAME_IS_EMPTY, u"User name is not specified."},
        {IDS_HOST_IS_NOT_DEFINED, u"Host is not specified."},
    };
    for (const auto& c : cases) {
        // Both languages are requested explicitly, so the result does not depend on the user's
        // settings. The two texts must differ, which catches an English text standing in for a
        // German one.
        char16_t english[256] = {}, german[256] = {};
        ASSERT_GT(platform::LoadStringLang(library, c.id, platform::kLangIdEnglish, english, 256), 0) << c.id;
        ASSERT_GT(platform::LoadStringLang(library, c.id, platform::kLangIdGerman, german, 256), 0) << c.id;
        EXPECT_EQ(std::u16string(c.english), std::u16string(english));
        EXPECT_NE(std::u16string(english), std::u16string(german));
    }
    // Both defaults are read from new connections that were not opened, so they do not depend on a
    // connection string or on a logon answer.
    EXPECT_EQ(u"UserLogon", std::u16string(CreateNetConnection()->GetDefaultAuthenticationMethod().c_str()));
    EXPECT_EQ(100, CreateNetConnection()->GetDefaultPortNumber());
}

} // namespace
