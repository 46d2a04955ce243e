// Requests, sessions, elements and collections against real servers: the private
// Apache server that scripts/dav-fixture runs (/dav/ behind Basic authentication,
// /open/ without, /svn/ a Subversion repository) and, for answers Apache will not give
// and for reading back the exact bytes of a request, a raw server on a loopback port.
#include "remotix_davcollection.h"
#include "remotix_davlockinfo.h"
#include "remotix_davrequest.h"
#include "remotix_davsession.h"
#include "remotix_factories.h"

#include <Vexbind_CoInit.h>
#include <markwell_xmltoken.h>
#include <vosk_Arrays.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/ResourceLanguage.h>
#include <kelmar/testing/Text.h>
#include <kelmar/testing/TreePaths.h>
#include <kelmar/testing/XmlHttpClient.h>
#include <platform/registry_testing.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

namespace RemotixTest {
namespace {

using namespace Remotix;
using KelmarTest::Wide;
using XmlHttpTest::RawServer;

// Runs library operations over HTTP and checks both what they return and what they cause on the
// wire. The Dav fixture reads the server's address from a file, gives each test its own folder and
// can read the access log back. Tests that need a particular answer, or the exact request, start a
// RawServer whose handler supplies the answers and whose Requests() lists what came in. Operations
// report failure by returning false and filling an error record, which Text turns into a string;
// misuse raises instead. Tests that create their folder on the server create it first and delete
// it at the end.
String W(const std::string& text)
{
    return String(std::u16string(text.begin(), text.end()).c_str());
}

// A null record gives an empty string, so the result can go into a failure message or a comparison
// whether or not there was an error.
std::string Text(const Faulter::ExceptionInfoPtr& info)
{
    return info.IsNull() ? std::string() : std::string(info->GetMessage(), info->GetMessageLength());
}

// The header lines of a raw request, without the request line.
std::vector<std::string> HeaderLines(const std::string& request)
{
    std::vector<std::string> lines;
    // Skips the request line with its line break, so the search starts at the first header.
    std::size_t at = request.find("\r\n") + 2;
    // An empty line, where the next break is found right at the current position, ends the
    // headers; the body is never looked at. "GET / HTTP/1.1", "Depth: 0", an empty line and "abc"
    // give the one entry "Depth: 0".
    for (std::size_t end; (end = request.find("\r\n", at)) != std::string::npos && end != at; at = end + 2)
        lines.push_back(request.substr(at, end - at));
    return lines;
}

// Holds what the server tests share: COM, the server's address and the name of the test's folder.
// The helpers build new credentials and a new session for each call, so no state passes between
// operations unless a test keeps an object itself.
class Dav : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each line has the form name=value. The split is at the first equals sign, so a value may
        // contain more of them; lines without one are ignored.
        std::ifstream file(KelmarTest::TreePath(KELMAR_DAV_FIXTURE) + "/urls");
        std::string line;
        while (std::getline(file, line))
            if (std::size_t equals = line.find('='); equals != std::string::npos)
                m_fixture.emplace(line.substr(0, equals), line.substr(equals + 1));
        // Http() uses the entry without looking whether it exists, so this check has to stop the
        // test first. A fatal failure in SetUp keeps the test body from running.
        ASSERT_EQ(m_fixture.count("http"), 1u)
            << "no fixture in " << KelmarTest::TreePath(KELMAR_DAV_FIXTURE);
        // Every test works in a folder of its own below /dav/.
        m_folder = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                   std::to_string(getpid()) + "/";
    }

    // The stored address ends in a slash, so paths are given without one at the front.
    std::string Http(const std::string& path) const { return m_fixture.find("http")->second + path; }
    String Url(const std::string& path) const { return W(Http(path)); }
    // Credentials for a path below this test's folder.
    Holdwell::CoPtr<IDAVCredentials> Alice(const std::string& path = "") const
    {
        // The folder name already ends in a slash. Paths go into the URL as they are, so a caller
        // has to percent-encode them.
        return CreateDAVCredentials(Url("dav/" + m_folder + path), u"alice", u"secret", false);
    }
    Holdwell::CoPtr<IDAVSession> Session() const { return CreateDAVSession(Alice()); }
    void MakeFolder()
    {
        Faulter::ExceptionInfoPtr info;
        // A fatal failure here leaves only this helper; the calling test goes on and will report
        // further failures that follow from this one.
        ASSERT_TRUE(Session()->MakeCollection(Alice(), info)) << Text(info);
    }
    void Put(const std::string& path, const std::string& text)
    {
        Faulter::ExceptionInfoPtr info;
        // An upload takes a lock record in any case; one whose token is empty says that no lock is
        // held.
        DAVLockInfo none(Holdwell::CoPtrC<IDAVCredentials>(Alice()), davDepth0, davlsExclusive, u"", 0);
        // W widens byte by byte, so the text given to this helper has to be ASCII.
        ASSERT_TRUE(Session()->UploadText(Alice(path), W(text), false, none, info)) << Text(info);
    }
    // The server's access log lines "<method> <path> <status>" for this test's folder,
    // once no more arrive (the server writes a line just after its answer).
    std::vector<std::string> Logged() const
    {
        std::vector<std::string> lines = LogLines();
        // Two equal readings 100 ms apart count as complete. A quiet log costs one wait, and a log
        // that keeps growing is given up on after 50 rounds, about five seconds.
        for (int tries = 0; tries < 50; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::vector<std::string> again = LogLines();
            if (again == lines)
                break;
            lines = std::move(again);
        }
        return lines;
    }
    std::vector<std::string> LogLines() const
    {
        std::vector<std::string> lines;
        std::ifstream log(KelmarTest::TreePath(KELMAR_DAV_FIXTURE) + "/logs/access.log");
        std::string line;
        // The log is shared by all tests, so lines are picked by this test's folder. Paths below
        // the folder match as well.
        while (std::getline(log, line))
            if (line.find("/dav/" + m_folder) != std::string::npos)
                lines.push_back(line);
        return lines;
    }

    // As the first member it is constructed before the others and destroyed after them, and it
    // surrounds the whole test body, in which the COM objects live.
    Vexbind::CoInit m_com;
    // A multimap keeps a name that occurs twice as two entries, so the check for exactly one in
    // SetUp notices it.
    std::multimap<std::string, std::string> m_fixture;
    // Made from the test's name and the process id, so tests running at the same time do not touch
    // each other's files or count each other's log lines.
    std::string m_folder;
};

// ---- requests ----

TEST_F(Dav, HeadersGoInTheirListOrder)
{
    RawServer server([](const std::string&) { return RawServer::Answer("200 OK", "", ""); });
    const auto request =
        DAVRequest::Create(u"GET", CreateDAVCredentials(W(server.Url("/h")), u"", u"", false));
    request->SetRequestHeader(u"Depth", u"0");
    request->SetRequestHeader(u"X", u"x");
    request->SetRequestHeader(u"Depth", u"1"); // keeps "0", moves behind "X"
    request->SetRequestHeader(u"a", u"lower");
    request->SetRequestHeader(u"A", u"upper"); // another name
    Faulter::ExceptionInfoPtr info;
    ASSERT_TRUE(request->Send(Vexbind::ComVariant(), info)) << Text(info);
    ASSERT_EQ(server.Requests().size(), 1u);
    std::vector<std::string> sent;
    // The HTTP client adds headers of its own, so only those set above are picked out; their
    // relative order is what counts.
    for (const std::string& line : HeaderLines(server.Requests()[0]))
        if (line == "X: x" || line.rfind("Depth:", 0) == 0 || line == "a: lower" || line == "A: upper")
            sent.push_back(line);
    EXPECT_EQ(sent, (std::vector<std::string>{"X: x", "Depth: 0", "a: lower", "A: upper"}));

    // The same object seen through its other interface; after the send it answers for the
    // response.
    const Holdwell::CoPtr<IDAVResponse> response(request);
    EXPECT_EQ(
        KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { response->GetResponseHeader(u""); })),
        "!strName.IsEmpty()");
    EXPECT_EQ(Wide(response->GetResponseHeader(u"content-length")), u"0");
    // An empty body still gives a stream, so a caller need not treat it as a special case of null.
    EXPECT_FALSE(response->GetResponseStream().IsNull());
    EXPECT_EQ(Wide(response->GetResponseText()), u"");
    EXPECT_EQ(Wide(response->GetStatusText()), u"OK");
}

TEST_F(Dav, ErrorDescriptionsAndSendingAgain)
{
    // The handler holds a reference to this variable, so assigning it decides the status of the
    // next answer.
    int status = 423;
    RawServer server([&](const std::string&) {
        const char* line = status == 423   ? "423 Locked"
                           : status == 404 ? "404 Not Found"
                                           : "500 Internal Server Error";
        return RawServer::Answer(line, "", "");
    });
    // One request object is sent three times. Its header is set once and must neither get lost nor
    // pile up between the sends.
    const auto request =
        DAVRequest::Create(u"PROPPATCH", CreateDAVCredentials(W(server.Url("/e.txt")), u"", u"", false));
    request->SetRequestHeader(u"Depth", u"0");
    const Holdwell::CoPtr<IDAVResponse> response(request);
    Faulter::ExceptionInfoPtr info;
    ASSERT_TRUE(request->Send(Vexbind::ComVariant(), info));
    // The description has the code, the server's status text and, after an empty line, a sentence
    // of the library for statuses it knows. Each send replaces the response that the description
    // is made from.
    EXPECT_EQ(
        Wide(response->GetErrorDescription()),
        u"Response code: 423\r\nResponse status: Locked\r\n\r\nThe requested resource is currently "
        u"locked.\r\nThe lock must be released or proper identification\r\ngiven before the method can be "
        u"applied.");
    status = 404;
    ASSERT_TRUE(request->Send(Vexbind::ComVariant(), info));
    EXPECT_EQ(
        Wide(response->GetErrorDescription()),
        u"Response code: 404\r\nResponse status: Not Found\r\n\r\nThe requested URL was not found on this "
        u"server.");
    {
        // The language is set in a registry that lasts for this block, so the change does not
        // reach the checks after it.
        platform::TemporaryRegistry registry;
        KelmarTest::SetResourceLanguage(u"DEU");
        // Only the explaining sentence follows the resource language; the first two lines stay as
        // they are. The text is made on each call, since the response is still the one read in
        // English above.
        EXPECT_EQ(Wide(response->GetErrorDescription()),
                  u"Response code: 404\r\nResponse status: Not Found\r\n\r\nDie angeforderte URL wurde auf "
                  u"diesem Server nicht gefunden.");
    }
    status = 500;
    ASSERT_TRUE(request->Send(Vexbind::ComVariant(), info)); // an error status is an answer
    EXPECT_TRUE(info.IsNull());
    EXPECT_EQ(response->GetStatus(), 500);
    // There is no sentence for this status, so the text ends after the status line, without the
    // empty line.
    EXPECT_EQ(Wide(response->GetErrorDescription()),
              u"Response code: 500\r\nResponse status: Internal Server Error");
    // Each send went out whole again.
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    for (const std::string& sent : requests) {
        EXPECT_EQ(sent.rfind("PROPPATCH /e.txt ", 0), 0u) << sent;
        const auto lines = HeaderLines(sent);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "Depth: 0"), 1) << sent;
    }
}

// No answer at all is a failed send, unlike an error status: Send returns false and the record
// says why.
TEST_F(Dav, AFailedSendIsReported)
{
    const auto request =
        DAVRequest::Create(u"GET", CreateDAVCredentials(u"http://127.0.0.1:1/x", u"", u"", false));
    Faulter::ExceptionInfoPtr info;
    EXPECT_FALSE(request->Send(Vexbind::ComVariant(), info));
    ASSERT_FALSE(info.IsNull());
    EXPECT_NE(Text(info), "");
    // The stand-in's text, and libcurl's after it.
    EXPECT_EQ(Text(info).rfind("A connection with the server could not be established", 0), 0u) << Text(info);
    EXPECT_NE(Text(info).find("Couldn't connect to server"), std::string::npos) << Text(info);
}

// ---- sessions ----

TEST_F(Dav, CollectionsFilesAndDownloads)
{
    const auto session = Session();
    Faulter::ExceptionInfoPtr info;
    ASSERT_TRUE(session->MakeCollection(Alice(), info)) << Text(info);
    EXPECT_FALSE(session->MakeCollection(Alice(), info));
    // Searching backwards from position 0 tests how the text begins, which leaves room for an
    // explaining sentence after it.
    EXPECT_EQ(Text(info).rfind("Response code: 405\r\nResponse status: Method Not Allowed", 0), 0u)
        << Text(info);

    const DAVLockInfo none(Holdwell::CoPtrC<IDAVCredentials>(Alice()), davDepth0, davlsExclusive, u"", 0);
    EXPECT_TRUE(session->UploadText(Alice("a.txt"), u"abc", false, none, info)) << Text(info); // 201
    EXPECT_TRUE(session->UploadText(Alice("a.txt"), u"abc", true, none, info)) << Text(info);  // 204
    // Filled beforehand to show that the download replaces the text instead of adding to it.
    String text = u"left over";
    EXPECT_TRUE(session->DownloadText(Alice("a.txt"), text, info)) << Text(info);
    EXPECT_EQ(Wide(text), u"abc");

    KelmarTest::TemporaryFolder temp("remotix");
    // Sends the temporary files to a folder this test can inspect. The variable holds for the
    // whole process, so it is removed again once the downloads are done.
    setenv("TMPDIR", temp.Root().c_str(), 1);
    const auto download = [&](const Holdwell::CoPtr<IDAVCredentials>& cred) {
        String fileName;
        // A lambda that returns a value cannot use ASSERT, so a failed download is recorded here
        // and the checks below still run.
        EXPECT_TRUE(session->DownloadToTempFile(cred, fileName, info)) << Text(info);
        const std::filesystem::path path(KelmarTest::Narrow(Textura::StringT<char>(fileName)));
        EXPECT_EQ(path.parent_path(), temp.Root());
        EXPECT_EQ(path.extension(), ".tmp");
        // 32 hexadecimal digits and four hyphens make 36 characters.
        EXPECT_EQ(path.stem().string().size(), 36u); // a GUID without braces
        return KelmarTest::ReadFile(path);
    };
    EXPECT_EQ(download(Alice("a.txt")), "abc");
    // A file of no bytes must still produce a temporary file, just an empty one.
    Put("empty.txt", "");
    EXPECT_EQ(download(Alice("empty.txt")), "");
    const std::string big =
        KelmarTest::ReadFile(KelmarTest::TreePath(KELMAR_DAV_FIXTURE) + "/htdocs/open/big.bin");
    // This area needs no login, and the credentials of the single call name the file; the session
    // itself was made for another URL.
    EXPECT_EQ(download(CreateDAVCredentials(Url("open/big.bin"), u"", u"", false)), big); // 2,048 bytes
    unsetenv("TMPDIR");
    String fileName;
    EXPECT_FALSE(session->DownloadToTempFile(Alice("none.txt"), fileName, info));
    EXPECT_EQ(Text(info).rfind("Response code: 404", 0), 0u);
    // One file for each of the three downloads. They are still there although the calls are long
    // done: removing them is up to the caller.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.Root()), {}), 3);

    EXPECT_TRUE(session->Exists(Alice()));
    EXPECT_FALSE(session->Exists(Alice("none.txt")));
    EXPECT_TRUE(session->Delete(Alice("a.txt"), info)) << Text(info);
    EXPECT_FALSE(session->Delete(Alice("a.txt"), info));
    EXPECT_EQ(Text(info),
              "Response code: 404\r\nResponse status: Not Found\r\n\r\nThe requested URL was not found "
              "on this server.");
    EXPECT_TRUE(session->Delete(Alice(), info)) << Text(info);
}

TEST_F(Dav, CredentialsBeyondAsciiAuthenticate)
{
    // The user and the password each have a character beyond ASCII that code page 1252 contains,
    // so the header carries them as single bytes, and the server has to know the password in that
    // form.
    const auto zoe = CreateDAVCredentials(Url("dav/abc.txt"), u"Zo\u00EB", u"\u20ACuro", false);
    Faulter::ExceptionInfoPtr info;
    String text;
    EXPECT_TRUE(CreateDAVSession(zoe)->DownloadText(zoe, text, info)) << Text(info);
    EXPECT_EQ(Wide(text), u"abc");
    const auto wrong = CreateDAVCredentials(Url("dav/abc.txt"), u"alice", u"wrong", false);
    // A refused login is an ordinary answer with status 401, so it appears as a failed operation
    // with a description and not as a raised error.
    EXPECT_FALSE(CreateDAVSession(wrong)->DownloadText(wrong, text, info));
    EXPECT_EQ(Text(info).rfind("Response code: 401", 0), 0u) << Text(info);
}

// Takes one file through the life of a lock: lock, refused write, write with the token, refresh,
// unlock. The record carries the token from one call to the next.
TEST_F(Dav, LocksAgainstTheServer)
{
    MakeFolder();
    Put("l.txt", "before");
    const auto session = CreateDAVSession(Alice("l.txt"));
    DAVLockInfo lock(Holdwell::CoPtrC<IDAVCredentials>(Alice("l.txt")), davDepth0, davlsExclusive, u"alice",
                     3600);
    Faulter::ExceptionInfoPtr info;
    ASSERT_TRUE(session->Lock(lock, info)) << Text(info);
    // Lock writes the token into the record. It keeps the angle brackets from the server's header,
    // and later requests put it into their own headers unchanged.
    const std::string token = KelmarTest::Narrow(Textura::StringT<char>(lock.LockToken));
    EXPECT_EQ(token.front(), '<');
    EXPECT_EQ(token.back(), '>');

    const DAVLockInfo none(Holdwell::CoPtrC<IDAVCredentials>(Alice("l.txt")), davDepth0, davlsExclusive, u"",
                           0);
    // Even the user who holds the lock is refused when the upload brings no token; the lock is
    // bound to the token and not to the login.
    EXPECT_FALSE(session->UploadText(Alice("l.txt"), u"x", false, none, info));
    EXPECT_EQ(
        Text(info).rfind("Response code: 423\r\nResponse status: Locked\r\n\r\nThe requested resource is "
                         "currently locked.",
                         0),
        0u)
        << Text(info);
    EXPECT_TRUE(session->UploadText(Alice("l.txt"), u"after", false, lock, info)) << Text(info);
    EXPECT_TRUE(session->RefreshLock(lock, info)) << Text(info);
    // A successful unlock clears the token, which the next calls depend on.
    EXPECT_TRUE(session->Unlock(lock, info)) << Text(info);
    EXPECT_EQ(Wide(lock.LockToken), u"");
    // Without a token there is nothing to unlock: the result is false but no error is given, so a
    // caller has to look at both. A refresh in the same state does give an error.
    EXPECT_FALSE(session->Unlock(lock, info));
    EXPECT_TRUE(info.IsNull());
    EXPECT_FALSE(session->RefreshLock(lock, info));
    EXPECT_EQ(Text(info), "LockTocken is not specified.");
    String text;
    EXPECT_TRUE(session->DownloadText(Alice("l.txt"), text, info));
    EXPECT_EQ(Wide(text), u"after");

    // A lock covers either the resource alone or everything below it, so depth 1 breaks a
    // precondition and raises.
    lock.Depth = davDepth1;
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { session->Lock(lock, info); })),
              "info.Depth == davDepth0 || info.Depth == davDepthInf");
    // The record has no token at this point, yet the depth is what gets reported: it is checked
    // before the token.
    EXPECT_EQ(
        KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { session->RefreshLock(lock, info); })),
        "info.Depth == davDepth0 || info.Depth == davDepthInf");
    // A record may exist without credentials; the operation that needs them is what raises.
    DAVLockInfo nobody(Holdwell::CoPtrC<IDAVCredentials>(), davDepth0, davlsExclusive, u"", 0);
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { session->Unlock(nobody, info); })),
              "!info.GetCredentials().IsEmpty()");
    // Clears the folder away; the result is ignored because nothing is tested here any more.
    Session()->Delete(Alice(), info);
}

// Checks the headers of the lock requests line by line, and what happens when a successful answer
// brings no token.
TEST_F(Dav, LockRequestsAndAnswers)
{
    bool withToken = true;
    RawServer server([&](const std::string& request) {
        // An upload counts only 201 and 204 as success, so a PUT needs an answer of its own. The
        // lock and unlock requests are content with the 200 below.
        if (request.rfind("PUT ", 0) == 0)
            return RawServer::Answer("204 No Content", "", "");
        return RawServer::Answer("200 OK", withToken ? "Lock-Token: <opaquelocktoken:raw>\r\n" : "",
                                 "<?xml version=\"1.0\"?><D:prop xmlns:D=\"DAV:\"/>");
    });
    const auto cred = CreateDAVCredentials(W(server.Url("/l.txt")), u"alice", u"secret", false);
    const auto session = CreateDAVSession(cred);
    DAVLockInfo lock(Holdwell::CoPtrC<IDAVCredentials>(cred), davDepth0, davlsExclusive, u"alice", 3600);
    Faulter::ExceptionInfoPtr info;
    ASSERT_TRUE(session->Lock(lock, info)) << Text(info);
    EXPECT_EQ(Wide(lock.LockToken), u"<opaquelocktoken:raw>");
    // A timeout of 0 asks for a lock without an end and is sent as "Infinite"; other values are
    // seconds, as in "Second-3600".
    lock.Timeout = 0;
    lock.Depth = davDepthInf;
    ASSERT_TRUE(session->Lock(lock, info));
    ASSERT_TRUE(session->UploadText(cred, u"x", false, lock, info));
    ASSERT_TRUE(session->Unlock(lock, info));
    // From here the server answers 200 but without the header. A lock nobody can name is of no
    // use, so the call fails, and the token already in the record stays untouched.
    withToken = false;
    lock.LockToken = u"<kept>";
    EXPECT_FALSE(session->Lock(lock, info));
    EXPECT_EQ(Text(info),
              "Invalid response from WebDAV server.\r\nThere are no response header 'Lock-Token'.");
    EXPECT_EQ(Wide(lock.LockToken), u"<kept>");

    const auto requests = server.Requests();
    // Two LOCKs, a PUT, an UNLOCK and the LOCK that got no token, in this order; the indexes below
    // rely on it.
    ASSERT_EQ(requests.size(), 5u);
    const auto headers = [&](std::size_t i) { return HeaderLines(requests[i]); };
    // Compares whole lines, so a header with something more in its value does not pass.
    const auto has = [](const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    EXPECT_EQ(requests[0].rfind("LOCK /l.txt ", 0), 0u);
    EXPECT_TRUE(has(headers(0), "Depth: 0"));
    EXPECT_TRUE(has(headers(0), "Timeout: Second-3600"));
    // The base64 form of "alice:secret".
    EXPECT_TRUE(has(headers(0), "Authorization: Basic YWxpY2U6c2VjcmV0"));
    EXPECT_NE(requests[0].find("<D:owner><D:href>alice</D:href></D:owner>"), std::string::npos);
    EXPECT_TRUE(has(headers(1), "Depth: Infinity"));
    EXPECT_TRUE(has(headers(1), "Timeout: Infinite"));
    EXPECT_EQ(requests[2].rfind("PUT /l.txt ", 0), 0u);
    // The If header puts parentheses around the token; the angle brackets are part of the token
    // itself.
    EXPECT_TRUE(has(headers(2), "If: (<opaquelocktoken:raw>)"));
    EXPECT_EQ(requests[3].rfind("UNLOCK /l.txt ", 0), 0u);
    EXPECT_TRUE(has(headers(3), "Lock-Token: <opaquelocktoken:raw>"));
    EXPECT_TRUE(has(headers(3), "Depth: Infinity"));
}

// The session's credentials decide whether requests carry a login, and those passed to an
// operation only say where it goes. Here the operations name a user, but the session has none.
TEST_F(Dav, WithoutAUserNoRequestIsAuthorized)
{
    RawServer server([](const std::string&) { return RawServer::Answer("201 Created", "", ""); });
    const auto anonymous = CreateDAVCredentials(W(server.Url("/s/")), u"", u"", false);
    const auto alice = CreateDAVCredentials(W(server.Url("/s/a.txt")), u"alice", u"secret", false);
    const auto session = CreateDAVSession(anonymous);
    Faulter::ExceptionInfoPtr info;
    DAVLockInfo none(Holdwell::CoPtrC<IDAVCredentials>(alice), davDepth0, davlsExclusive, u"", 0);
    EXPECT_TRUE(session->MakeCollection(alice, info));
    EXPECT_TRUE(session->UploadText(alice, u"x", false, none, info));
    EXPECT_FALSE(session->UsesAuthorization());
    EXPECT_TRUE(CreateDAVSession(alice)->UsesAuthorization());
    for (const std::string& request : server.Requests())
        EXPECT_EQ(request.find("Authorization"), std::string::npos) << request;
    // Nothing goes out for an unlock without a token.
    EXPECT_FALSE(session->Unlock(none, info));
    // Still the two requests from before: an unlock without a token returns false without asking
    // the server.
    EXPECT_EQ(server.Requests().size(), 2u);
}

// A status in the 200 range is not enough; each operation accepts the ones that fit it. The server
// answers 200 to everything, which only the download takes as success.
TEST_F(Dav, OnlyAnOperationsOwnStatusesSucceed)
{
    RawServer server([](const std::string&) { return RawServer::Answer("200 OK", "", "body"); });
    const auto cred = CreateDAVCredentials(W(server.Url("/o.txt")), u"", u"", false);
    const auto session = CreateDAVSession(cred);
    const DAVLockInfo none(Holdwell::CoPtrC<IDAVCredentials>(cred), davDepth0, davlsExclusive, u"", 0);
    Faulter::ExceptionInfoPtr info;
    EXPECT_FALSE(session->Delete(cred, info)); // 204 only
    EXPECT_EQ(Text(info), "Response code: 200\r\nResponse status: OK");
    EXPECT_FALSE(session->MakeCollection(cred, info)); // 201 only
    EXPECT_EQ(Text(info), "Response code: 200\r\nResponse status: OK");
    EXPECT_FALSE(session->UploadText(cred, u"\u00E4", false, none, info)); // 201 or 204
    String text;
    EXPECT_TRUE(session->DownloadText(cred, text, info));
    // The record still held the error of the failed upload, so this also shows that a successful
    // call clears it.
    EXPECT_TRUE(info.IsNull());
    EXPECT_EQ(Wide(text), u"body");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].rfind("DELETE /o.txt ", 0), 0u);
    EXPECT_EQ(requests[1].rfind("MKCOL /o.txt ", 0), 0u);
    EXPECT_EQ(requests[2].rfind("PUT /o.txt ", 0), 0u);
    // Only the end of the request is compared, because the body comes last.
    EXPECT_EQ(requests[2].substr(requests[2].size() - 2), "\xC3\xA4"); // the text as UTF-8
    const auto get = HeaderLines(requests[3]);
    // This header asks the server for the stored source of a file instead of the output it would
    // produce from it.
    EXPECT_NE(std::find(get.begin(), get.end(), "Translate: f"), get.end());
}

// A plain file is sent byte for byte, while a document is parsed first, so one that does not load
// fails before a request is made.
TEST_F(Dav, UploadsOfFilesAndDocuments)
{
    MakeFolder();
    KelmarTest::TemporaryFolder temp("remotix");
    KelmarTest::WriteFile(temp.Path("doc.xml"), "<a><b>\xC3\xA4</b></a>");
    KelmarTest::WriteFile(temp.Path("bad.xml"), "<a><b></a>");
    KelmarTest::WriteFile(temp.Path("bytes.bin"), std::string("\x00\xFF\r\n", 4));
    // The length is given because the first byte is zero and would end a C string. The line break
    // shows that the bytes pass through without conversion.
    const auto session = Session();
    const DAVLockInfo none(Holdwell::CoPtrC<IDAVCredentials>(Alice()), davDepth0, davlsExclusive, u"", 0);
    Faulter::ExceptionInfoPtr info;
    const auto file = [&](const char* name) { return W(temp.Path(name).string()); };

    EXPECT_TRUE(session->UploadFile(Alice("bytes.bin"), file("bytes.bin"), false, none, info)) << Text(info);
    EXPECT_TRUE(
        session->UploadXML(Alice("doc.xml"), Markwell::XMLSpec::FileName(file("doc.xml")), false, none, info))
        << Text(info);
    // A document that does not parse, or whose file is missing, returns false with an error.
    // UploadFile with a missing file raises instead, so callers have to handle the two
    // differently.
    EXPECT_FALSE(session->UploadXML(Alice("bad.xml"), Markwell::XMLSpec::FileName(file("bad.xml")), false,
                                    none, info));
    EXPECT_NE(Text(info), "");
    EXPECT_FALSE(session->UploadXML(Alice("bad.xml"), Markwell::XMLSpec::FileName(file("missing.xml")), false,
                                    none, info));
    EXPECT_NE(Text(info), "");
    EXPECT_NE(KelmarTest::RaisedText(
                  [&] { session->UploadFile(Alice("m.bin"), file("missing.bin"), false, none, info); }),
              "");

    String text;
    ASSERT_TRUE(session->DownloadText(Alice("doc.xml"), text, info));
    // Looks for the content anywhere in the text, since a declaration may stand in front of it.
    EXPECT_NE(Wide(text).find(u"<a><b>\u00E4</b></a>"), std::u16string::npos)
        << KelmarTest::Narrow(Textura::StringT<char>(text));
    KelmarTest::TemporaryFolder down("remotix");
    // A second folder keeps the downloaded file apart from the sources above.
    setenv("TMPDIR", down.Root().c_str(), 1);
    String fileName;
    ASSERT_TRUE(session->DownloadToTempFile(Alice("bytes.bin"), fileName, info));
    unsetenv("TMPDIR");
    EXPECT_EQ(KelmarTest::ReadFile(KelmarTest::Narrow(Textura::StringT<char>(fileName))),
              std::string("\x00\xFF\r\n", 4));
    std::vector<std::string> puts;
    for (const std::string& line : Logged())
        if (line.rfind("PUT ", 0) == 0)
            puts.push_back(line);
    // One PUT for bytes.bin and one for doc.xml.
    EXPECT_EQ(puts.size(), 2u); // nothing went out for the documents that did not load
    session->Delete(Alice(), info);
}

// ---- elements and collections ----

TEST_F(Dav, ListingAFolder)
{
    MakeFolder();
    Faulter::ExceptionInfoPtr info;
    ASSERT_TRUE(Session()->MakeCollection(Alice("sub1/"), info));
    ASSERT_TRUE(Session()->MakeCollection(Alice("sub2/"), info));
    Put("a.txt", "aa");
    // The name is given percent-encoded because it becomes part of a URL. The display name is
    // decoded later, while the URL keeps this form.
    Put("b%20c.xml", "<x/>");
    Put("README", "read me");

    const auto folder = CreateDAVCollection(Alice(), Holdwell::CoPtr<IUnknown>());
    vosk::ArrayT<Holdwell::CoPtr<IUnknown>> children;
    // One inserter serves all the listings below. Each listing replaces the contents of the array,
    // so the counts go 3, 2, 5 and finally 0.
    const ObjectInserter into{vosk::ArrayInserterT<Holdwell::CoPtr<IUnknown>>(&children)};
    // Taken after the set-up requests have reached the log, so that the difference afterwards
    // belongs to the listing alone.
    const std::size_t before = Logged().size();
    ASSERT_TRUE(folder->GetElements(into, info)) << Text(info);
    ASSERT_EQ(children.Count(), 3);
    std::set<std::u16string> names;
    std::map<std::u16string, Holdwell::CoPtr<IDAVObject>> elements;
    for (int i = 0; i < children.Count(); ++i) {
        const Holdwell::CoPtr<IDAVObject> child(children[i]);
        EXPECT_FALSE(Holdwell::Supports<IDAVCollection>(child));
        // The children are keyed by name, so these checks do not depend on the server's order.
        // Their number is tested again below, which would reveal two children with the same name.
        elements[Wide(child->GetDisplayName())] = child;
    }
    ASSERT_EQ(elements.size(), 3u);
    // The sizes are those of "aa" and "read me". They come from the listing itself, which the log
    // check below confirms.
    EXPECT_EQ(Wide(elements[u"a.txt"]->GetPropertyValue(u"getcontentlength")), u"2");
    EXPECT_EQ(Wide(elements[u"README"]->GetPropertyValue(u"getcontentlength")), u"7");
    EXPECT_EQ(Wide(elements[u"b c.xml"]->GetURL()), Wide(Url("dav/" + m_folder + "b%20c.xml")));
    // One PROPFIND answered the listing and every child's properties.
    const auto logged = Logged();
    // Must follow the property reads above: a child that asked the server for its own properties
    // would have added another line.
    ASSERT_EQ(logged.size(), before + 1);
    EXPECT_EQ(logged.back().rfind("PROPFIND /dav/" + m_folder + " 207", 0), 0u) << logged.back();

    // A file without an extension keeps its URL and can be downloaded.
    EXPECT_EQ(Wide(elements[u"README"]->GetURL()), Wide(Url("dav/" + m_folder + "README")));
    String text;
    // The child's credentials carry its own URL and the user of the folder, so a session made from
    // them can read the file.
    const auto readme = elements[u"README"]->GetCredentials();
    EXPECT_TRUE(CreateDAVSession(readme)->DownloadText(readme, text, info)) << Text(info);
    EXPECT_EQ(Wide(text), u"read me");

    ASSERT_TRUE(folder->GetCollections(into, info));
    ASSERT_EQ(children.Count(), 2);
    names.clear();
    for (int i = 0; i < children.Count(); ++i) {
        const Holdwell::CoPtr<IDAVCollection> child(children[i]);
        EXPECT_FALSE(child->IsRoot());
        names.insert(Wide(Holdwell::CoPtr<IDAVObject>(child)->GetDisplayName()));
    }
    EXPECT_EQ(names, (std::set<std::u16string>{u"sub1", u"sub2"}));
    // With both flags set, the two folders and the three files arrive together.
    ASSERT_TRUE(folder->GetChildren(into, true, true, info));
    EXPECT_EQ(children.Count(), 5);

    // The files come in the order the server lists them.
    std::vector<platform::xml::Node> responses;
    // The raw answers behind a listing. At depth 1 they contain the folder itself besides its
    // children.
    ASSERT_TRUE(
        Holdwell::CoPtr<IDAVObject>(folder)->PropFind(davDepth1, responses, info, Private::NoPairs()));
    std::vector<std::u16string> listed;
    // Leaves out whatever is marked as a collection, which removes the folder itself as well as
    // its subfolders. The href is a path beginning with a slash, so the final slash of the
    // server's address is cut off before the two are joined.
    for (const platform::xml::Node& response : responses)
        if (!response.SelectSingleNode(u"dav:propstat/dav:prop/dav:resourcetype/dav:collection"))
            listed.push_back(Wide(Url("")).substr(0, Wide(Url("")).size() - 1) +
                             response.SelectSingleNode(u"dav:href")->Text());
    ASSERT_TRUE(folder->GetElements(into, info));
    std::vector<std::u16string> inserted;
    for (int i = 0; i < children.Count(); ++i)
        inserted.push_back(Wide(Holdwell::CoPtr<IDAVObject>(children[i])->GetURL()));
    EXPECT_EQ(inserted, listed);

    const auto empty = CreateDAVCollection(Alice("sub1/"), Holdwell::CoPtr<IUnknown>());
    // An empty folder is a success with no children, and the five entries from before are gone.
    EXPECT_TRUE(empty->GetChildren(into, true, true, info));
    EXPECT_EQ(children.Count(), 0);
    Session()->Delete(Alice(), info);
}

// Two answers are enough for the whole test: a failure is not kept, the first success is.
TEST_F(Dav, ThePropertiesAreFetchedOnce)
{
    int calls = 0;
    RawServer server([&](const std::string&) {
        // Only the first request fails, so the test can tell a remembered failure from a new
        // attempt.
        if (++calls == 1)
            return RawServer::Answer("404 Not Found", "Content-Type: text/html\r\n", "<html/>");
        return RawServer::Answer(
            "207 Multi-Status", "Content-Type: text/xml\r\n",
            "<D:multistatus xmlns:D='DAV:'><D:response><D:href>/p.txt</D:href><D:propstat>"
            "<D:prop><D:getcontentlength>5</D:getcontentlength></D:prop></D:propstat>"
            "</D:response></D:multistatus>");
    });
    const auto element = CreateDAVElement(CreateDAVCredentials(W(server.Url("/p.txt")), u"", u"", false),
                                          Holdwell::CoPtr<IUnknown>());
    EXPECT_TRUE(element->GetProperties(Private::NoPairs()).IsNull());
    // Reading a single value does not contact the server. Had it asked, it would have been given
    // the second answer and the value 5.
    EXPECT_EQ(Wide(element->GetPropertyValue(u"getcontentlength")), u"");
    StringMap selection;
    selection.Set(u"D:getcontentlength", u"DAV:");
    const auto props = element->GetProperties(StringPairIterator(&selection));
    ASSERT_FALSE(props.IsNull());
    EXPECT_EQ(Wide(element->GetPropertyValue(u"getcontentlength")), u"5");
    // What was fetched is now held and handed out again, even for a call without a selection. The
    // collection therefore contains what the first successful request asked for, not necessarily
    // every property.
    EXPECT_EQ(element->GetProperties(Private::NoPairs()).Get(), props.Get());
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[0].find("<d:allprop"), std::string::npos);
    EXPECT_NE(requests[1].find("<D:getcontentlength xmlns:D=\"DAV:\"/>"), std::string::npos);
    // The line breaks on both sides make this match the complete header line.
    EXPECT_NE(requests[1].find("\r\nDepth: 0\r\n"), std::string::npos);
}

// A 207 answer that is no XML document fails the listing with what the parser found,
// where it once passed for a folder without children.
TEST_F(Dav, AMultistatusThatIsNoXmlDocumentFailsTheListing)
{
    // Well formed except that the closing tag is missing. The first row uses it like that; the
    // rows with entities append what they need and close it.
    const std::string listing = "<D:multistatus xmlns:D='DAV:'><D:response><D:href>/dav/</D:href>"
                                "</D:response><D:response><D:href>/dav/a.txt</D:href></D:response>";
    // Each entity contains the other, so expanding either would never end.
    const std::string loop = "<!DOCTYPE m [<!ENTITY a '&b;'><!ENTITY b '&a;'>]>";
    // No loop, but each level repeats the previous one sixteen times. Over five levels, b to f,
    // that makes 16^5 = 1,048,576 copies of the first text. The parser stops early and reports it
    // in the same words as a real loop.
    const std::string laughs = "<!DOCTYPE m [<!ENTITY a 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa'>"
                               "<!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
                               "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'>"
                               "<!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>"
                               "<!ENTITY e '&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;'>"
                               "<!ENTITY f '&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;'>]>";
    // The declared type is decided on first: the last row is refused for it without parsing, while
    // the others count as XML and fail in the parser. The external entity is named in the error
    // but its file is not loaded.
    const struct
    {
        const char* what;
        std::string type;
        std::string body;
        std::string error; // how the text of the error begins after its first line
    } cases[] = {
        {"cut short", "text/xml", listing, "The multistatus answer does not parse: Premature end of data"},
        {"empty", "text/xml; charset=utf-8", "",
         "The multistatus answer does not parse: Document is empty (line 1"},
        {"an entity loop", "application/xml", loop + listing + "&a;</D:multistatus>",
         "The multistatus answer does not parse: Detected an entity reference loop"},
        {"entities expanding beyond the bound", "text/xml", laughs + listing + "&f;</D:multistatus>",
         "The multistatus answer does not parse: Detected an entity reference loop"},
        {"an external entity", "text/xml",
         "<!DOCTYPE m [<!ENTITY x SYSTEM 'file:///etc/hostname'>]>" + listing + "&x;</D:multistatus>",
         "The multistatus answer does not parse: External entity or DTD \"file:///etc/hostname\" is not "
         "loaded: this input may not load external entities."},
        {"another media type", "text/html", "<html>busy</html>",
         "The multistatus answer is no XML document (Content-Type: text/html)."},
    };
    for (const auto& c : cases) {
        RawServer server([&](const std::string&) {
            return RawServer::Answer("207 Multi-Status", "Content-Type: " + c.type + "\r\n", c.body);
        });
        const auto folder = CreateDAVCollection(CreateDAVCredentials(W(server.Url("/dav/")), u"", u"", false),
                                                Holdwell::CoPtr<IUnknown>());
        vosk::ArrayT<Holdwell::CoPtr<IUnknown>> children;
        Faulter::ExceptionInfoPtr info;
        EXPECT_FALSE(folder->GetChildren(
            ObjectInserter(vosk::ArrayInserterT<Holdwell::CoPtr<IUnknown>>(&children)), true, true, info))
            << c.what;
        const std::string first = "Invalid response from WebDAV server.\r\n";
        // Compares only as much text as expected, since the parser's message continues with
        // details. A shorter text is simply unequal.
        EXPECT_EQ(Text(info).substr(0, first.size() + c.error.size()), first + c.error) << c.what;
        std::vector<platform::xml::Node> responses;
        // Emptied so that the check below sees the error of the second call and not the one left
        // from the first.
        info = nullptr;
        EXPECT_FALSE(
            Holdwell::CoPtr<IDAVObject>(folder)->PropFind(davDepth1, responses, info, Private::NoPairs()))
            << c.what;
        EXPECT_FALSE(info.IsNull()) << c.what;
        // This call has no error record to fill; null is the only sign that the fetch failed.
        EXPECT_TRUE(Holdwell::CoPtr<IDAVObject>(folder)->GetProperties(Private::NoPairs()).IsNull())
            << c.what;
    }
}

// An error status fails the listing with the response's error description, so that an
// unreachable folder does not show as an empty one; nothing is cached for it. Another
// success status is the server's answer, read as it stands (an empty list).
TEST_F(Dav, AnErrorStatusFailsTheListing)
{
    const struct
    {
        const char* line;
        std::string error; // empty: the listing succeeds
    } cases[] = {
        {"500 Internal Server Error", "Response code: 500\r\nResponse status: Internal Server Error"},
        {"404 Not Found",
         "Response code: 404\r\nResponse status: Not Found\r\n\r\nThe requested URL was not found on this "
         "server."},
        {"301 Moved Permanently", "Response code: 301\r\nResponse status: Moved Permanently"},
        {"200 OK", ""},
    };
    for (const auto& c : cases) {
        RawServer server([&](const std::string&) {
            return RawServer::Answer(c.line, "Content-Type: text/html\r\n", "<html>busy</html>");
        });
        const auto folder = CreateDAVCollection(CreateDAVCredentials(W(server.Url("/dav/")), u"", u"", false),
                                                Holdwell::CoPtr<IUnknown>());
        vosk::ArrayT<Holdwell::CoPtr<IUnknown>> children;
        const ObjectInserter into{vosk::ArrayInserterT<Holdwell::CoPtr<IUnknown>>(&children)};
        const bool fails = !c.error.empty();
        Faulter::ExceptionInfoPtr info;
        EXPECT_EQ(folder->GetChildren(into, true, true, info), !fails) << c.line;
        // A null record reads as an empty text, so the same comparison also proves that the
        // successful row leaves no error.
        EXPECT_EQ(Text(info), c.error) << c.line;
        info = nullptr;
        EXPECT_EQ(folder->GetCollections(into, info), !fails) << c.line;
        EXPECT_EQ(Text(info), c.error) << c.line;
        info = nullptr;
        EXPECT_EQ(folder->GetElements(into, info), !fails) << c.line;
        EXPECT_EQ(Text(info), c.error) << c.line;
        EXPECT_EQ(children.Count(), 0) << c.line;
        // The fourth request of each row. A kept answer from the listings would make the count
        // below smaller.
        EXPECT_TRUE(Holdwell::CoPtr<IDAVObject>(folder)->GetProperties(Private::NoPairs()).IsNull())
            << c.line;
        // Nothing was kept from a failed answer: each call asked the server again.
        EXPECT_EQ(server.Requests().size(), 4u) << c.line;
    }
}

// Of five responses two become children. The folder itself, the one on another host and the one
// with an empty href are left out; an absolute href on the folder's own host counts like a path.
TEST_F(Dav, HrefsAsAbsoluteURLs)
{
    // The port is known only once the server runs, but its answer has to contain it. The handler
    // holds a reference and is first called by the listing, after the variable has been filled.
    std::string port;
    RawServer server([&](const std::string&) {
        return RawServer::Answer(
            "207 Multi-Status", "Content-Type: text/xml\r\n",
            "<D:multistatus xmlns:D='DAV:'>"
            "<D:response><D:href>/dav/</D:href><D:propstat><D:prop><D:resourcetype><D:collection/></"
            "D:resourcetype>"
            "</D:prop></D:propstat></D:response>"
            "<D:response><D:href>http://127.0.0.1:" +
                port +
                "/dav/x/</D:href><D:propstat><D:prop><D:resourcetype>"
                "<D:collection/></D:resourcetype></D:prop></D:propstat></D:response>"
                "<D:response><D:href>http://other.invalid/x/</D:href><D:propstat><D:prop><D:resourcetype>"
                "<D:collection/></D:resourcetype></D:prop></D:propstat></D:response>"
                "<D:response><D:href>http://127.0.0.1:" +
                port +
                "/dav/f.txt</D:href><D:propstat><D:prop>"
                "<D:resourcetype/></D:prop></D:propstat></D:response>"
                "<D:response><D:href></D:href></D:response>"
                "</D:multistatus>");
    });
    port = std::to_string(server.Port());
    const auto folder = CreateDAVCollection(CreateDAVCredentials(W(server.Url("/dav/")), u"u", u"p", false),
                                            Holdwell::CoPtr<IUnknown>());
    vosk::ArrayT<Holdwell::CoPtr<IUnknown>> children;
    Faulter::ExceptionInfoPtr info;
    ASSERT_TRUE(folder->GetChildren(
        ObjectInserter(vosk::ArrayInserterT<Holdwell::CoPtr<IUnknown>>(&children)), true, true, info));
    // The children keep the order of the answer: first the folder x, then the file.
    ASSERT_EQ(children.Count(), 2);
    EXPECT_EQ(Wide(Holdwell::CoPtr<IDAVObject>(children[0])->GetURL()), Wide(W(server.Url("/dav/x/"))));
    EXPECT_TRUE(Holdwell::Supports<IDAVCollection>(children[0]));
    EXPECT_EQ(Wide(Holdwell::CoPtr<IDAVObject>(children[1])->GetURL()), Wide(W(server.Url("/dav/f.txt"))));
    // A child takes over the user of the folder it was found in, so it can send requests of its
    // own.
    EXPECT_EQ(Wide(Holdwell::CoPtr<IDAVObject>(children[1])->GetCredentials()->GetUserName()), u"u");
}

TEST_F(Dav, LogReportOfTheRepository)
{
    const auto repository =
        CreateDAVCollection(CreateDAVCredentials(Url("svn/"), u"", u"", false), Holdwell::CoPtr<IUnknown>());
    StringMap parameters;
    // The range runs from 3 down to 1, which makes the report begin with the newest revision. The
    // prefixed key becomes an element of the request body.
    parameters.Set(u"S:start-revision", u"3");
    parameters.Set(u"S:end-revision", u"1");
    const auto report =
        Holdwell::CoPtr<IDAVObject>(repository)->GetLogReport(StringPairIterator(&parameters));
    ASSERT_FALSE(report.IsNull());
    vosk::ArrayT<String> names;
    report->GetPropertyNames(StringInserter(vosk::ArrayInserterT<String>(&names)));
    // A name is listed once for each element, not once for each kind, so three revisions give the
    // same name three times.
    ASSERT_EQ(names.Count(), 3);
    for (int i = 0; i < names.Count(); ++i)
        EXPECT_EQ(Wide(names[i]), u"log-item");
    // Several items match this path and the first one supplies the value.
    EXPECT_EQ(Wide(report->GetPropertyValue(u"S:log-item/D:comment")), u"Change the read-me");
    // Positions in XPath count from 1, so this is the last of the three items, the oldest
    // revision.
    EXPECT_EQ(Wide(report->GetPropertyValue(u"S:log-item[3]/D:comment")), u"Create the trunk");
    EXPECT_EQ(Wide(report->GetPropertyValue(u"S:log-item/D:version-name")), u"3");
}

} // namespace
} // namespace RemotixTest
