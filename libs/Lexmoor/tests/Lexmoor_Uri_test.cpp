/*
 * Checks the splitting of URI texts and file paths into parts, the errors for texts that cannot be
 * split, and the way back from parts to text. Parsed and ErrorOf run each text through the narrow
 * and the wide class and demand equal results, so the tables need one expected value per row. One
 * test swaps the process's exception factory and must put the old one back before it ends. The
 * UriBuilder tests at the end cover writing, hiding the password and changing the scheme.
 */
#include "Lexmoor_TestSupport.h"

#include "Lexmoor_Uri.h"

#include <Faulter_Factory.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Lexmoor;
using LexmoorTest::A;
using LexmoorTest::MessageOf;
using LexmoorTest::S;

// The parts as "scheme|user info|host|port|path|query|fragment" with " unc" and
// " opaque" appended for the two flags.
template <class T>
std::string Parts(const UriT<T>& uri)
{
    // Empty parts still leave their separators, so a part that lands in the wrong field changes
    // the string. Query and fragment keep their leading "?" and "#".
    return A(uri.m_strScheme) + "|" + A(uri.m_strUserInfo) + "|" + A(uri.m_strHost) + "|" +
           std::to_string(uri.m_nPort) + "|" + A(uri.m_strPath) + "|" + A(uri.m_strQuery) + "|" +
           A(uri.m_strFragment) + (uri.m_bUnc ? " unc" : "") + (uri.m_bOpaque ? " opaque" : "");
}

// Both instances must agree; the narrow result is returned.
std::string Parsed(const std::string& text)
{
    // A difference between the two widths is reported here with the text, apart from the caller's
    // comparison with the table.
    const std::string narrow = Parts(UriA(S<char>(text)));
    EXPECT_EQ(narrow, Parts(UriW(S<char16_t>(text)))) << text;
    return narrow;
}

std::string ErrorOf(const std::string& text)
{
    const std::string narrow = MessageOf([&] { UriA uri(S<char>(text)); });
    EXPECT_EQ(narrow, MessageOf([&] { UriW uri(S<char16_t>(text)); })) << text;
    return narrow;
}

TEST(Uri, SplitsTextsIntoTheirParts)
{
    // In the second row the scheme is put in lower case, the host keeps its capital, and
    // /a/./b/../c is reduced to /a/c. A missing port becomes the scheme's default, or -1 where
    // there is none. The prefixes www and ftp supply a scheme when the text has none. A local path
    // keeps ":" and "#" as plain characters, so /usr/a:b#c has no fragment, and a drive path keeps
    // its backslashes, while a UNC path gets slashes.
    struct Case
    {
        const char *text, *parts;
    };
    const Case cases[] = {
        {"", "|||-1|||"},
        {"HTTP://Host:8080/a/./b/../c?x=1#top", "http||Host|8080|/a/c|?x=1|#top"},
        {"http://host", "http||host|80|/||"},
        {"http://host:/x", "http||host:|80|/x||"},
        {"http://host:8/x", "http||host|8|/x||"},
        {"http://[::1]:8080/", "http||[::1]|8080|/||"},
        {"http://[::1]/", "http||[::1]|80|/||"},
        {"https://user:pw@host/a//b/", "https|user:pw|host|443|/a/b/||"},
        {"www.host/a", "http||www.host|80|/a||"},
        {"ftp.host", "ftp||ftp.host|21|/||"},
        {"urn:isbn:1234", "urn|||-1|isbn:1234|| opaque"},
        {"news:comp.lang", "news||comp.lang|-1|||"},
        {"mailto:someone@example.org", "mailto|someone|example.org|25|||"},
        {"C:\\dir\\f.txt", "file|||-1|C:\\dir\\f.txt||"},
        {"file:///C:/dir/f.txt", "file|||-1|C:/dir/f.txt||"},
        {"file:///usr/x", "file|||-1|/usr/x||"},
        {"file://server/share/f", "file||server|-1|/share/f|| unc"},
        {"\\\\server\\share\\dir", "file||server|-1|/share/dir|| unc"},
        // File paths of this platform.
        {"/usr/x", "file|||-1|/usr/x||"},
        {"/usr/a:b#c", "file|||-1|/usr/a:b#c||"},
        {"//server/share/dir", "file||server|-1|/share/dir|| unc"},
        // The examples of RFC 3986, section 1.1.2 (the URN with another namespace string).
        {"ftp://ftp.is.co.za/rfc/rfc1808.txt", "ftp||ftp.is.co.za|21|/rfc/rfc1808.txt||"},
        {"http://www.ietf.org/rfc/rfc2396.txt", "http||www.ietf.org|80|/rfc/rfc2396.txt||"},
        {"ldap://[2001:db8::7]/c=GB?objectClass?one", "ldap||[2001:db8::7]|-1|/c=GB|?objectClass?one|"},
        {"mailto:John.Doe@example.com", "mailto|John.Doe|example.com|25|||"},
        {"news:comp.infosystems.www.servers.unix", "news||comp.infosystems.www.servers.unix|-1|||"},
        {"tel:+1-816-555-1212", "tel|||-1|+1-816-555-1212|| opaque"},
        {"telnet://192.0.2.16:80/", "telnet||192.0.2.16|80|/||"},
        {"urn:oasis:names:tc:docbook:dtd:xml:4.1.2",
         "urn|||-1|oasis:names:tc:docbook:dtd:xml:4.1.2|| opaque"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.parts, Parsed(c.text)) << c.text;
}

TEST(Uri, NamesWhatIsWrongWithAText)
{
    struct Case
    {
        const char *text, *message;
    };
    const Case cases[] = {
        {"x", "Invalid URI 'x'"},
        {"'", "Invalid URI ''''"},
        {":x", "Invalid URI: The format of the URI could not be determined."},
        {"1:\\x", "URI scheme must start with alphabet character."},
        {"1a:x", "URI scheme must start with alphabet character."},
        {"h_tp://host", "URI scheme must consist of one of alphabet, digits, '+', '-' or '.' character."},
        {"http://host:abc/", "Invalid URI: invalid port number"},
        {"http://", "Invalid URI: The hostname could not be parsed"},
        {"http://host/../x", "Invalid path."},
        {"WWW.host",
         "URI scheme was not recognized, nor input string is not recognized as an absolute file path."},
        {"alpha.beta",
         "URI scheme was not recognized, nor input string is not recognized as an absolute file path."},
        {"host",
         "URI scheme was not recognized, nor input string is not recognized as an absolute file path."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.message, ErrorOf(c.text)) << c.text;
}

TEST(Uri, SafeParseHandsTheErrorBack)
{
    UriA uri;
    Faulter::ExceptionInfoPtr error;
    EXPECT_FALSE(uri.SafeParse(S<char>(":x"), error));
    ASSERT_TRUE(error);
    EXPECT_STREQ("Invalid URI: The format of the URI could not be determined.", error->GetMessage());
    // The error still holds the first failure when this call starts, so the check after it proves
    // that success clears it.
    EXPECT_TRUE(uri.SafeParse(S<char>("http://h"), error));
    EXPECT_FALSE(error);
}

// The desktop program's exception factory raises classes of its own; SafeParse must
// hand back whatever it raised as error information and never let it escape.
class OwnFailure : public std::exception
{
public:
    // Keeps its own copy of the text, so what() stays valid for as long as the exception object
    // lives.
    explicit OwnFailure(std::string text) : m_text(std::move(text)) {}
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    std::string m_text;
};

// Each raising method throws OwnFailure, a class that has nothing to do with the library's own
// exceptions; LogException does nothing.
class OwnFactory : public Faulter::CountedImplT<Faulter::IExceptionFactory>
{
public:
    void Abort() override { throw OwnFailure("abort"); }
    void LogException(Faulter::ExceptionInfoPtr) override {}
    void ThrowAppException(const char* text, int length) override
    {
        // Uses the given length and does not rely on a terminator.
        throw OwnFailure(std::string(text, length));
    }
    void ThrowInformativeException(Faulter::ExceptionInfoPtr info) override
    {
        // The "own: " prefix proves in the test below that a message came through this factory.
        throw OwnFailure(std::string("own: ") + info->GetMessage());
    }
    void ThrowSysError(std::uint32_t) override { throw OwnFailure("sys"); }
    void ThrowSysError(std::uint32_t, const char* text, int length) override
    {
        throw OwnFailure(std::string(text, length));
    }
};

TEST(Uri, SafeParseNeverRaisesWhateverTheFactoryThrows)
{
    const Faulter::ExceptionFactoryPtr previous = Faulter::GetExceptionFactory();
    Faulter::SetExceptionFactory(Faulter::ExceptionFactoryPtr(new OwnFactory));
    // The factory is shared by the whole process. The destructor puts the previous one back on
    // every way out, including the early return of a failed ASSERT; otherwise later tests would
    // meet OwnFailure.
    struct Restore
    {
        Faulter::ExceptionFactoryPtr factory;
        ~Restore() { Faulter::SetExceptionFactory(factory); }
    } restore{previous};

    ASSERT_THROW(UriW(S<char16_t>("http//::x")), OwnFailure); // the factory is in place
    UriW wide;
    UriA narrow;
    Faulter::ExceptionInfoPtr error;
    // The scheme is what stands before the first colon, here "http//", and its slashes are not
    // among the permitted characters.
    EXPECT_FALSE(wide.SafeParse(S<char16_t>("http//::x"), error));
    ASSERT_TRUE(error);
    EXPECT_STREQ("own: URI scheme must consist of one of alphabet, digits, '+', '-' or '.' character.",
                 error->GetMessage());
    EXPECT_FALSE(narrow.SafeParse(S<char>(":x"), error));
    ASSERT_TRUE(error);
    EXPECT_STREQ("own: Invalid URI: The format of the URI could not be determined.", error->GetMessage());
    EXPECT_TRUE(wide.SafeParse(S<char16_t>("https://h/p"), error));
    EXPECT_FALSE(error);
}

TEST(Uri, ANewParseLeavesNothingOfTheOldText)
{
    // Sets the UNC flag, a query and a scheme without a port. None of these occur in the second
    // text, so a field that is not reset would show up as " unc", "?q" or a wrong port.
    UriA uri(S<char>("file://server/share?q#f"));
    uri.Parse(S<char>("http://a/b#frag"));
    EXPECT_EQ("http||a|80|/b||#frag", Parts(uri));
}

TEST(Uri, ReducesPaths)
{
    // Backslashes become slashes, a leading slash is added, empty segments vanish, and blanks
    // around a segment are cut. "." is dropped and ".." removes the segment before it:
    // /a/b/c/./../../g loses c, then b, and ends as /a/g. This applies to whole segments, so "g.."
    // and "..g" stay, and a trailing slash is kept.
    struct Case
    {
        const char *path, *reduced;
    };
    const Case cases[] = {
        {"", "/"},
        {"/", "/"},
        {"a\\b", "/a/b"},
        {"/a/./b/../c/", "/a/c/"},
        {"/ a /b", "/a/b"},
        {"//a///b", "/a/b"},
        // Where RFC 3986, section 5.2.4, gives the same result.
        {"/a/b/c/./../../g", "/a/g"},
        {"/b/c/./g", "/b/c/g"},
        {"/b/c/g/", "/b/c/g/"},
        {"/b/c/g.", "/b/c/g."},
        {"/b/c/.g", "/b/c/.g"},
        {"/b/c/g..", "/b/c/g.."},
        {"/b/c/..g", "/b/c/..g"},
        {"/b/c/./../g", "/b/g"},
        {"/b/c/g/./h", "/b/c/g/h"},
        {"/b/c/g/../h", "/b/c/h"},
        {"/b/c/g;x=1/./y", "/b/c/g;x=1/y"},
        {"/b/c/g;x=1/../y", "/b/c/y"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.reduced, A(UriA::Reduce(S<char>(c.path)))) << c.path;
        EXPECT_EQ(c.reduced, A(UriW::Reduce(S<char16_t>(c.path)))) << c.path;
    }
    EXPECT_EQ("Invalid path.", MessageOf([] { UriA::Reduce(S<char>("/..")); }));
    // The "." leaves no segment behind, so the ".." after it has nothing to remove.
    EXPECT_EQ("Invalid path.", MessageOf([] { UriA::Reduce(S<char>("./../x")); }));
}

TEST(Uri, AnswersFromTheSchemeTables)
{
    EXPECT_EQ(443, UriA::GetDefaultPort(S<char>("HTTPS")));
    // Both news and foo answer -1, so this result does not tell whether a scheme is in the tables.
    EXPECT_EQ(-1, UriW::GetDefaultPort(S<char16_t>("news")));
    EXPECT_EQ(-1, UriA::GetDefaultPort(S<char>("foo")));
    EXPECT_EQ(":", A(UriA::GetProtocolDelimiter(S<char>("MailTo"))));
    // "://" is the answer for a scheme such as foo and for an empty one, while mailto has a bare
    // colon.
    EXPECT_EQ("://", A(UriW::GetProtocolDelimiter(S<char16_t>("foo"))));
    EXPECT_EQ("://", A(UriA::GetProtocolDelimiter(S<char>(""))));
    EXPECT_TRUE(UriA::IsPredefinedScheme(S<char>("Gopher")));
    EXPECT_FALSE(UriA::IsPredefinedScheme(S<char>("ldap")));

    // Given a value first to tell an untouched result from a cleared one: an empty name leaves it
    // alone, while a failed lookup of "WWW" empties it. Unlike the scheme lookups above, this one
    // heeds case.
    Textura::StringT<char> scheme = "kept";
    EXPECT_FALSE(UriA::FindSchemaMap(S<char>(""), scheme));
    EXPECT_EQ("kept", A(scheme));
    EXPECT_FALSE(UriA::FindSchemaMap(S<char>("WWW"), scheme));
    EXPECT_EQ("", A(scheme));
    EXPECT_TRUE(UriA::FindSchemaMap(S<char>("www"), scheme));
    EXPECT_EQ("http", A(scheme));
}

TEST(UriBuilder, WritesTheTextBack)
{
    struct Case
    {
        const char *text, *full, *shortForm;
    };
    const Case cases[] = {
        {"http://host:80/x", "http://host/x", "host/x"},
        {"https://host:8443", "https://host:8443/", "host:8443"},
        {"http://host/a?q=1#f", "http://host/a?q=1#f", "host/a?q=1#f"},
        {"file:///C:/dir/f.txt", "file:///C:/dir/f.txt", "C:/dir/f.txt"},
        {"C:\\dir\\f.txt", "file:///C:\\dir\\f.txt", "C:\\dir\\f.txt"},
        {"/usr/x", "file:///usr/x", "/usr/x"},
        {"file:///usr/x", "file:///usr/x", "/usr/x"},
        {"file://server/share", "file://server/share", "server/share"},
        {"\\\\server\\share\\f", "file://server/share/f", "server/share/f"},
        {"mailto:someone@example.org", "mailto:someone@example.org", "someone@example.org"},
        {"news:comp.lang", "news:comp.lang", "comp.lang"},
        {"urn:isbn:1234", "urn:isbn:1234", "isbn:1234"},
    };
    for (const Case& c : cases) {
        const UriBuilderA narrow(S<char>(c.text));
        EXPECT_EQ(c.full, A(narrow.ToString(false))) << c.text;
        EXPECT_EQ(c.shortForm, A(narrow.ToString(true))) << c.text;
        // The wide builder is compared in the full form; the short form is checked on the narrow
        // one.
        EXPECT_EQ(c.full, A(UriBuilderW(S<char16_t>(c.text)).ToString(false))) << c.text;
    }
}

TEST(UriBuilder, LocalFilePathsAndTheirUrisTurnIntoEachOther)
{
    for (const char* path : {"/usr/x", "/home/a b/c.txt", "/"}) {
        const std::string uri = A(UriBuilderA(S<char>(path)).ToString(false));
        EXPECT_EQ(std::string("file://") + path, uri);
        EXPECT_EQ(path, A(UriA(S<char>(uri)).m_strPath));
    }
}

TEST(UriBuilder, NeverShowsThePasswordUnlessAsked)
{
    // The user info is split at its first colon, so the later one belongs to the password: "user"
    // and "se:cret".
    const UriBuilderA builder(S<char>("http://user:se:cret@host/x"));
    EXPECT_EQ("user", A(builder.m_strUser));
    EXPECT_EQ("se:cret", A(builder.m_strPassword));
    EXPECT_EQ("http://user@host/x", A(builder.ToString(false)));
    EXPECT_EQ("user@host/x", A(builder.ToString(true)));
    // The second argument asks for the password; it is left out when that argument is not given.
    EXPECT_EQ("http://user:se:cret@host/x", A(builder.ToString(false, true)));
    // Without a user name nothing is written before the host, even though the password is asked
    // for.
    UriBuilderA passwordOnly(S<char>("http://:pw@host/"));
    EXPECT_EQ("http://host/", A(passwordOnly.ToString(false, true)));
}

TEST(UriBuilder, APortFollowsTheSchemeOnlyWhileItIsTheDefault)
{
    struct Case
    {
        const char *text, *scheme, *written;
        int port;
    };
    // Port 80 came from http and moves to 443 with https, while 8080 is kept. The new scheme is
    // cut at its colon and put in lower case, so "Gopher:x" gives gopher with port 70. A scheme
    // without a default gives -1 and no port in the text. Going from news to http supplies both
    // port 80 and the path "/".
    const Case cases[] = {
        {"http://host/x", "https", "https://host/x", 443},
        {"http://host:8080/x", "https", "https://host:8080/x", 8080},
        {"http://host/x", "HTTP:", "http://host/x", 80},
        {"http://host/x", "Gopher:x", "gopher://host/x", 70},
        {"https://host/x", "foo", "foo://host/x", -1},
        {"news:comp.lang", "http", "http://comp.lang/", 80},
    };
    for (const Case& c : cases) {
        // Built anew for each row, because SetScheme changes the builder.
        UriBuilderA builder(S<char>(c.text));
        builder.SetScheme(S<char>(c.scheme));
        EXPECT_EQ(c.written, A(builder.ToString(false))) << c.text << " " << c.scheme;
        EXPECT_EQ(c.port, builder.m_nPort) << c.text << " " << c.scheme;
    }
}

} // namespace
