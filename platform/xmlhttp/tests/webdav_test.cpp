// Against the private Apache server that scripts/dav-fixture runs.
#include <kelmar/testing/Files.h>
#include <kelmar/testing/TreePaths.h>
#include <kelmar/testing/XmlHttpClient.h>
#include <platform/codepage.h>

#include <fstream>
#include <map>
#include <sstream>

namespace XmlHttpTest {
namespace {

// The fixture's <folder>/urls: "key=value" lines.
std::multimap<std::string, std::string> Fixture()
{
    // A multimap keeps repeated keys, so the count in SetUp tells a missing key (0) from a doubled
    // one (2). If the file cannot be opened, getline fails at once and the map stays empty.
    std::multimap<std::string, std::string> values;
    std::ifstream file(KelmarTest::TreePath(KELMAR_DAV_FIXTURE) + "/urls");
    std::string line;
    // The split is at the first '=', so a value may contain more of them: "a=b=c" gives key "a"
    // and value "b=c". Lines without '=' are skipped.
    while (std::getline(file, line))
        if (std::size_t equals = line.find('='); equals != std::string::npos)
            values.emplace(line.substr(0, equals), line.substr(equals + 1));
    return values;
}

class WebDav : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_fixture = Fixture();
        // A fatal failure in SetUp keeps the test body from running, so Http() never dereferences
        // the end iterator when the fixture is absent.
        ASSERT_EQ(m_fixture.count("http"), 1u)
            << "no fixture in " << KelmarTest::TreePath(KELMAR_DAV_FIXTURE);
    }
    // The path is appended with no separator: the fixture's value has to end in a slash and
    // callers pass paths without a leading one.
    std::string Http(std::string_view path) const
    {
        return m_fixture.find("http")->second + std::string(path);
    }
    std::string Https(std::string_view path) const
    {
        return m_fixture.find("https")->second + std::string(path);
    }
    std::string Authority() const { return m_fixture.find("authority")->second; }

    std::multimap<std::string, std::string> m_fixture;
};

// Reads until a call succeeds with zero bytes, since a short read also returns S_OK and does not
// mean the end. The caller picks the piece size to force several reads.
std::string ReadAll(IServerXMLHTTPRequest2* request, ULONG piece)
{
    VARIANT value;
    EXPECT_EQ(request->get_responseStream(&value), S_OK);
    IStream* stream = nullptr;
    // QueryInterface adds a reference of its own, so clearing the variant next leaves the stream
    // alive until the Release below.
    EXPECT_EQ(value.punkVal->QueryInterface(IID_IStream, reinterpret_cast<void**>(&stream)), S_OK);
    VariantClear(&value);
    std::string bytes;
    std::vector<char> buffer(piece);
    // The bound ends the loop even if the stream never reports zero bytes.
    for (int reads = 0; reads < 100000; ++reads) {
        ULONG done = 0;
        EXPECT_EQ(stream->Read(buffer.data(), piece, &done), S_OK);
        if (done == 0)
            break;
        bytes.append(buffer.data(), done);
    }
    stream->Release();
    return bytes;
}

TEST_F(WebDav, GetOfPlainFiles)
{
    Request request;
    ASSERT_EQ(request.Get(Http("open/abc.txt")), S_OK);
    EXPECT_EQ(request.Status(), 200);
    EXPECT_EQ(request.StatusText(), u"OK");
    EXPECT_EQ(request.Text(), u"abc");
    EXPECT_EQ(request.ResponseHeader(u"content-length"), u"3");
    EXPECT_EQ(request.ResponseHeader(u"Lock-Token"), u"");
    // The stream still delivers the whole body after Text() has read it, so one getter does not
    // use up the answer for the other.
    EXPECT_EQ(ReadAll(request.operator->(), 16), "abc");

    ASSERT_EQ(request.Get(Http("open/big.bin")), S_OK);
    EXPECT_EQ(request.Status(), 200);
    std::string expected =
        KelmarTest::ReadFile(KelmarTest::TreePath(KELMAR_DAV_FIXTURE) + "/htdocs/open/big.bin");
    // 2048 is no multiple of 500, so reading in pieces of 500 must also cope with a last piece of
    // 48 bytes.
    ASSERT_EQ(expected.size(), 2048u);
    EXPECT_EQ(ReadAll(request.operator->(), 500), expected);

    ASSERT_EQ(request.Get(Http("open/none.txt")), S_OK); // an error status is no failure
    EXPECT_EQ(request.Status(), 404);
    EXPECT_EQ(request.StatusText(), u"Not Found");
}

TEST_F(WebDav, BasicAuthenticationAfterTheChallenge)
{
    Request request;
    ASSERT_EQ(request.Get(Http("dav/abc.txt")), S_OK);
    EXPECT_EQ(request.Status(), 401);
    struct Case
    {
        std::u16string_view user;
        std::u16string_view password;
        LONG status;
    };
    for (const Case& c :
         {Case{u"alice", u"secret", 200}, Case{u"alice", u"wrong", 401}, Case{u"Zoë", u"€uro", 200}}) {
        // All cases share one request object, and the wrong password comes right after a success:
        // its 401 shows that an earlier login is not carried over. The last case has characters
        // outside ASCII in both name and password.
        ASSERT_EQ(request.Open(u"GET", Http("dav/abc.txt"), OwnedVariant::Text(c.user),
                               OwnedVariant::Text(c.password)),
                  S_OK);
        ASSERT_EQ(request.Send(), S_OK);
        EXPECT_EQ(request.Status(), c.status) << platform::ToUtf8(c.user);
    }
    // No user is passed to open here, so only the header set by the caller can turn the 401 into a
    // 200.
    ASSERT_EQ(request.Open(u"GET", Http("dav/abc.txt")), S_OK);
    ASSERT_EQ(request.Header(u"Authorization", u"Basic Wm/rOoB1cm8="), S_OK);
    ASSERT_EQ(request.Send(), S_OK);
    EXPECT_EQ(request.Status(), 200);
    EXPECT_EQ(request.Text(), u"abc");

    // A streamed body goes out again after the challenge.
    IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>("streamed"), 8);
    OwnedVariant body = OwnedVariant::Unknown(stream);
    stream->Release();
    const OwnedVariant alice = OwnedVariant::Text(u"alice");
    const OwnedVariant secret = OwnedVariant::Text(u"secret");
    ASSERT_EQ(request.Open(u"PUT", Http("dav/put.txt"), alice, secret), S_OK);
    ASSERT_EQ(request.Send(body), S_OK);
    // 201 is the status for a newly created resource, so put.txt must not exist beforehand. The
    // DELETE at the end restores that state for the next run.
    EXPECT_EQ(request.Status(), 201);
    ASSERT_EQ(request.Open(u"GET", Http("dav/put.txt"), alice, secret), S_OK);
    ASSERT_EQ(request.Send(), S_OK);
    EXPECT_EQ(request.Text(), u"streamed");
    ASSERT_EQ(request.Open(u"DELETE", Http("dav/put.txt"), alice, secret), S_OK);
    ASSERT_EQ(request.Send(), S_OK);
    EXPECT_EQ(request.Status(), 204);
}

TEST_F(WebDav, PropfindWithADocumentAnswersAMultistatus)
{
    platform::xml::Document query;
    ASSERT_TRUE(
        query.LoadXml(u"<D:propfind xmlns:D=\"DAV:\"><D:prop><D:getcontentlength/></D:prop></D:propfind>"));
    Request request;
    ASSERT_EQ(request.Open(u"PROPFIND", Http("dav/folder/"), OwnedVariant::Text(u"alice"),
                           OwnedVariant::Text(u"secret")),
              S_OK);
    ASSERT_EQ(request.Header(u"Depth", u"1"), S_OK);
    ASSERT_EQ(request->sendDocument(query), S_OK);
    ASSERT_EQ(request.Status(), 207);
    platform::xml::Document answer;
    ASSERT_EQ(request->get_responseXML(&answer), S_OK);
    // XPath matches by namespace URI, not by prefix, so "dav" works here although the query was
    // written with "D". Without this binding the prefixed names below could not be resolved.
    answer.SetProperty(u"SelectionNamespaces", u"xmlns:dav='DAV:'");
    // Depth 1 covers the folder itself and its direct members, so 3 responses mean the folder plus
    // two entries.
    EXPECT_EQ(answer.SelectNodes(u"dav:multistatus/dav:response").size(), 3u);

    // A lock and its token, then its release.
    platform::xml::Document lockInfo;
    ASSERT_TRUE(lockInfo.LoadXml(u"<D:lockinfo xmlns:D=\"DAV:\"><D:lockscope><D:exclusive/></D:lockscope>"
                                 u"<D:locktype><D:write/></D:locktype><D:owner>test</D:owner></D:lockinfo>"));
    ASSERT_EQ(request.Open(u"LOCK", Http("open/abc.txt")), S_OK);
    // Asks the server to let the lock lapse after 60 seconds, so a run that stops before UNLOCK
    // does not hold the file for long.
    ASSERT_EQ(request.Header(u"Timeout", u"Second-60"), S_OK);
    ASSERT_EQ(request->sendDocument(lockInfo), S_OK);
    EXPECT_EQ(request.Status(), 200);
    // The token goes back in the UNLOCK header exactly as received. An empty one could release
    // nothing, hence the fatal check.
    std::u16string token = request.ResponseHeader(u"lock-token");
    ASSERT_FALSE(token.empty());
    ASSERT_EQ(request.Open(u"UNLOCK", Http("open/abc.txt")), S_OK);
    ASSERT_EQ(request.Header(u"Lock-Token", token), S_OK);
    ASSERT_EQ(request.Send(), S_OK);
    EXPECT_EQ(request.Status(), 204);
}

TEST_F(WebDav, SubversionRepositoryHasItsThreeCommits)
{
    Request request;
    ASSERT_EQ(request.Get(Http("svn/")), S_OK);
    EXPECT_EQ(request.Status(), 200);
    EXPECT_NE(request.Text().find(u"Revision 3"), std::u16string::npos);
}

TEST_F(WebDav, HttpsVerifiesTheCertificate)
{
    Request request;
    // This has to run before the authority is added. AddCertificateAuthorities takes no request
    // object, so its effect is not confined to this one.
    EXPECT_EQ(request.Get(Https("open/abc.txt")), XMLHTTP_E_SECURE_FAILURE);
    std::u16string text = LastErrorText();
    // 26 is the length of the fixed first line with its line break; whatever follows it is not
    // compared.
    EXPECT_EQ(text.substr(0, 26), u"A security error occurred\n") << platform::ToUtf8(text);
    // The file exists but holds no certificates, so this is refused for its content and not for a
    // missing path.
    EXPECT_EQ(
        AddCertificateAuthorities((KelmarTest::TreePath(KELMAR_DAV_FIXTURE) + "/conf/mime.types").c_str()),
        E_INVALIDARG);
    ASSERT_EQ(AddCertificateAuthorities(Authority().c_str()), S_OK);
    ASSERT_EQ(request.Get(Https("open/abc.txt")), S_OK);
    EXPECT_EQ(request.Status(), 200);
    EXPECT_EQ(request.Text(), u"abc");
    // A name the certificate lacks.
    std::string byName = Https("open/abc.txt");
    byName.replace(byName.find("127.0.0.1"), 9, "localhost");
    EXPECT_EQ(request.Get(byName), XMLHTTP_E_SECURE_FAILURE);
    // From https to http is never followed.
    ASSERT_EQ(request.Get(Https("to-plain")), S_OK);
    EXPECT_EQ(request.Status(), 302);
}

// Every listening socket on the fixture's ports is bound to 127.0.0.1.
TEST_F(WebDav, ServerListensOnLoopbackOnly)
{
    std::vector<int> ports;
    for (const char* key : {"http", "https"}) {
        std::string url = m_fixture.find(key)->second;
        // stoi stops at the first character that is no digit, so a slash after the port does no
        // harm: "8080/" gives 8080.
        ports.push_back(std::stoi(url.substr(url.rfind(':') + 1)));
    }
    int found = 0;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream file(table);
        std::string line;
        // The first line of each table holds the column titles.
        std::getline(file, line);
        while (std::getline(file, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state;
            fields >> slot >> local >> remote >> state;
            // 0A is the kernel's code for the LISTEN state; other sockets on these ports, such as
            // open connections, do not count.
            if (state != "0A")
                continue;
            // The port is in hexadecimal after the colon: "0100007F:1F90" gives 0x1F90, which is
            // 8080.
            int port = std::stoi(local.substr(local.find(':') + 1), nullptr, 16);
            if (std::find(ports.begin(), ports.end(), port) == ports.end())
                continue;
            ++found;
            EXPECT_EQ(local.substr(0, local.find(':')), "0100007F") << table << ": " << line;
        }
    }
    // One listener for each port. Without this check the test would pass when no socket matched at
    // all.
    EXPECT_EQ(found, 2);
}

} // namespace
} // namespace XmlHttpTest
