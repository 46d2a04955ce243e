/*
 * Checks how URLT takes an address apart and writes it back, through tables of inputs with
 * expected texts and short sequences of setter calls. Parts flattens a parsed address into one
 * string, so a single comparison covers the pieces together with the parameters. Broken
 * preconditions are checked by searching the text MessageOf returns for the failed condition, so
 * rewording such a condition in the library breaks these tests. Each test builds its own objects
 * and shares no state with the others.
 */
#include "Lexmoor_TestSupport.h"

#include "Lexmoor_Url.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Lexmoor;
using LexmoorTest::A;
using LexmoorTest::MessageOf;
using LexmoorTest::S;

// "protocol|host|port|path|query|anchor|params", the port as GetPort gives it and the
// parameters as "name=value" joined by ",".
template <class T>
std::string Parts(const URLT<T>& url)
{
    // Parameters are joined in the order GetParams yields them, so the expected strings also fix
    // that order.
    std::string params;
    for (const auto& param : url.GetParams())
        params += (params.empty() ? "" : ",") + A(param.first) + "=" + A(param.second);
    return A(url.GetProtocol()) + "|" + A(url.GetHost()) + "|" + std::to_string(url.GetPort()) + "|" +
           A(url.GetPath()) + "|" + A(url.GetQuery()) + "|" + A(url.GetAnchor()) + "|" + params;
}

TEST(URL, ReadsAddressesLeniently)
{
    struct Case
    {
        const char *text, *parts, *generated;
    };
    // The rows pin the rules of the generated text. A path without a dot gains a closing slash
    // ("dir" becomes "dir/"), while a dot in any segment prevents it ("a.b/c" stays). A port that
    // is not a decimal number from 0 to 65535 counts as absent: 0x50 would be 80, yet no ":80" is
    // written, whereas an explicit ":80" is kept. Repeated query pieces are run together ("a?b"
    // gives "ab"), but a later anchor replaces the earlier one.
    const Case cases[] = {
        {"http://host:8080/a/b?x=1&y=2#top", "http|host|8080|a/b|x=1&y=2|top|x=1,y=2",
         "http://host:8080/a/b/?x=1&y=2#top"},
        {"host/index.html", "http|host|80|index.html|||", "http://host/index.html"},
        {"  http://host/dir", "http|host|80|dir|||", "http://host/dir/"},
        {"http://host/a.b/c", "http|host|80|a.b/c|||", "http://host/a.b/c"},
        {"ftp://host", "ftp|host|80||||", "ftp://host/"},
        {"https://host/", "https|host|443||||", "https://host/"},
        {"HTTPS://host:8443/", "HTTPS|host|8443||||", "HTTPS://host:8443/"},
        {"http://host:80/", "http|host|80||||", "http://host:80/"},
        {"http://host:abc/x", "http|host|80|x|||", "http://host/x/"},
        {"http://host:0x50/x", "http|host|80|x|||", "http://host/x/"},
        {"http://host:65536/x", "http|host|80|x|||", "http://host/x/"},
        {"http://host:-1/x", "http|host|80|x|||", "http://host/x/"},
        {"http://host:65535/x", "http|host|65535|x|||", "http://host:65535/x/"},
        {"http://host/a//b", "http|host|80|a/b|||", "http://host/a/b/"},
        {"http://host/?u=a://evil", "http|host|80||u=a://evil||u=a://evil", "http://host/?u=a://evil"},
        {"http://host/x/mailto.html", "http|host|80|x/mailto.html|||", "http://host/x/mailto.html"},
        {"http://user:pw@host:81/x", "http|host|81|x|||", "http://host:81/x/"},
        {"http://user@host/x", "http|user@host|80|x|||", "http://user@host/x/"},
        {"mailto:someone@example.org", "mailto|someone@example.org|80||||", "mailto:someone@example.org"},
        {"http://h/p?a?b#x#y", "http|h|80|p|ab|y|ab=", "http://h/p/?ab#y"},
        {"http://h/#x?q=1", "http|h|80||q=1|x|q=1", "http://h/?q=1#x"},
        {"", "http||80||||", "http://"},
    };
    for (const Case& c : cases) {
        const URLA narrow(S<char>(c.text));
        EXPECT_EQ(c.parts, Parts(narrow)) << c.text;
        EXPECT_EQ(c.generated, A(narrow.GetURL())) << c.text;
        // The wide instantiation must give the same results as the narrow one, so one table serves
        // both.
        const URLW wide(S<char16_t>(c.text));
        EXPECT_EQ(c.parts, Parts(wide)) << c.text;
        EXPECT_EQ(c.generated, A(wide.GetURL())) << c.text;
    }
}

TEST(URL, WithoutADefaultProtocolWritesNone)
{
    // A default-constructed URL has no default protocol, unlike one constructed from text, which
    // falls back to http.
    URLA url;
    url.ParseURL(S<char>("host/x"));
    EXPECT_EQ("", A(url.GetProtocol()));
    EXPECT_EQ("host/x/", A(url.GetURL()));
    // The default takes effect without another parse: both the text and the port follow it.
    url.SetDefaultProtocol(S<char>("https"));
    EXPECT_EQ("https://host/x/", A(url.GetURL()));
    EXPECT_EQ(443, url.GetPort());
}

TEST(URL, ANewParseForgetsTheOldPort)
{
    URLA url(S<char>("http://a:81/"));
    url.SetURL(S<char>("http://b/"));
    EXPECT_EQ(80, url.GetPort());
    EXPECT_EQ("http://b/", A(url.GetURL()));
}

TEST(URL, SplitsAndMergesParameters)
{
    struct Case
    {
        const char *text, *params, *merged;
    };
    // Empty pieces and pieces without a name are dropped. Blanks are trimmed around a whole piece
    // only, so " d = 2 " gives the name "d " and the value " 2". A repeated name keeps its last
    // value and moves to the end. Merging omits the equal sign when the value is empty.
    const Case cases[] = {
        {"a=1&b=&c&&=5& d = 2 ", "a=1,b=,c=,d = 2", "a=1&b&c&d = 2"},
        {"a=1&b=2&a=3", "b=2,a=3", "b=2&a=3"},
        {"x==y", "x==y", "x==y"},
    };
    for (const Case& c : cases) {
        URLA::Params params;
        URLA::SplitParams(S<char>(c.text), params, '&', '=');
        std::string read;
        for (const auto& param : params)
            read += (read.empty() ? "" : ",") + A(param.first) + "=" + A(param.second);
        EXPECT_EQ(c.params, read) << c.text;
        EXPECT_EQ(c.merged, A(URLA::MergeParams(params, '&', '='))) << c.text;
    }
    URLA::Params params;
    EXPECT_NE(std::string::npos, MessageOf([&] {
                                     URLA::SplitParams(S<char>(""), params, '&', '=');
                                 }).find("!strParams.IsEmpty()"));
    EXPECT_NE(std::string::npos,
              MessageOf([&] { URLA::MergeParams(params, '&', '&'); }).find("splitSymbol != equalSymbol"));
}

TEST(URL, ChangesParametersOneByOne)
{
    URLA url(S<char>("http://h/p?a=1&b=2"));
    // Generates the text before any change, so a setter that left it stale would fail the next
    // comparison.
    EXPECT_EQ("http://h/p/?a=1&b=2", A(url.GetURL()));
    // Replacing a value keeps the parameter's place, so a stays ahead of b.
    url.SetParam(S<char>("a"), S<char>("9"));
    url.SetParam(S<char>("c"), S<char>(""));
    url.SetParam(S<char>(""), S<char>("ignored"));
    EXPECT_EQ("http://h/p/?a=9&b=2&c", A(url.GetURL()));
    url.DeleteParam(S<char>("b"));
    url.DeleteParam(S<char>("absent"));
    EXPECT_EQ("a=9&c", A(url.GetParamsString()));
    EXPECT_EQ("http://h/p/?a=9&c", A(url.GetURL()));

    // An empty name leaves the output untouched, while a name that is not found clears it.
    Textura::StringT<char> value = "kept";
    EXPECT_FALSE(url.FindParam(S<char>(""), value));
    EXPECT_EQ("kept", A(value));
    EXPECT_FALSE(url.FindParam(S<char>("x"), value));
    EXPECT_EQ("", A(value));
    EXPECT_TRUE(url.FindParam(S<char>("a"), value));
    EXPECT_EQ("9", A(value));
    EXPECT_TRUE(url.HasParam(S<char>("c")));
    EXPECT_FALSE(url.HasParam(S<char>("A")));
}

TEST(URL, SettersRegenerateTheText)
{
    URLA url(S<char>("http://h/p"));
    EXPECT_EQ("http://h/p/", A(url.GetURL()));
    url.SetProtocol(S<char>("ftp"));
    url.SetHost(S<char>("other"));
    url.SetPort(2121);
    // The leading slash is not doubled in the generated text.
    url.SetPath(S<char>("/f.txt"));
    url.SetAnchor(S<char>("a"));
    EXPECT_EQ("ftp://other:2121/f.txt#a", A(url.GetURL()));
    EXPECT_NE(std::string::npos, MessageOf([&] { url.SetPort(-1); }).find("newValue >= 0"));
    EXPECT_NE(std::string::npos, MessageOf([&] { url.SetPort(65536); }).find("newValue <= 65535"));
    EXPECT_NE(std::string::npos, MessageOf([&] {
                                     // The value 7 matches no token type, so it runs into the
                                     // final check for ttAnchor.
                                     url.AppendToken(static_cast<URLA::URLTokenType>(7), S<char>("x"));
                                 }).find("type == ttAnchor"));
}

TEST(URL, EqualityComparesFiveParts)
{
    struct Case
    {
        const char *a, *b;
        bool equal;
    };
    // The port takes no part in equality, and protocol and host compare case-sensitively.
    const Case cases[] = {
        {"http://host/a?x=1", "http://host/a?x=1", true}, {"http://host/a?x=1", "http://host/b?x=1", false},
        {"http://host:81/a", "http://host:82/a", true},   {"http://host/a", "HTTP://host/a", false},
        {"http://host/a#x", "http://host/a#y", false},    {"http://host/a?x=1", "http://host/a?x=2", false},
        {"http://Host/a", "http://host/a", false},
    };
    for (const Case& c : cases) {
        const URLA a(S<char>(c.a)), b(S<char>(c.b));
        EXPECT_EQ(c.equal, a == b) << c.a << " vs " << c.b;
        EXPECT_EQ(!c.equal, a != b) << c.a << " vs " << c.b;
    }
    // Equality does not see a value changed through SetParam: x is now 2, yet the object still
    // equals the address with x=1, although parsing x=2 gives an unequal one.
    URLA changed(S<char>("http://host/a?x=1"));
    changed.SetParam(S<char>("x"), S<char>("2"));
    EXPECT_TRUE(changed == URLA(S<char>("http://host/a?x=1")));
}

} // namespace
