#include "Lexmoor_TestSupport.h"

#include "Lexmoor_ConnectionString.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Lexmoor::ConnectionString;
using LexmoorTest::A;
using LexmoorTest::S;

// The pairs as "key→value" joined by "|".
std::string Pairs(const ConnectionString& cs)
{
    std::string text;
    for (const auto& pair : cs.GetPairs())
        text += (text.empty() ? "" : "|") + A(pair.first) + "→" + A(pair.second);
    return text;
}

TEST(ConnectionString, ParsesPairsAsTheirTextSays)
{
    struct Case
    {
        const char* text;
        const char* pairs;
    };
    const Case cases[] = {
        {"a=1;b=2", "a→1|b→2"},
        {"a=1;b=2;", "a→1|b→2"},
        {"a=1;a=2", "a→2"},
        {"b=1;a=2;b=3", "b→3|a→2"},
        {"a=x=y", "a→x=y"},
        {"a==b=c", "a=b→c"},
        {"a=", "a→"},
        {"a", ""},
        {"a==b", ""},
        {"=x", ""},
        {"=x;a=b", ";→xa=b"},
        {"a=1;;b=2", "a→1|;b→2"},
        {" a = 1 ", " a → 1 "},
        {"k=v;w", "k→v"},
        {"x\r\n=1", "x\r\n→1"},
        {"", ""},
        {"Provider=SQLOLEDB;Data Source=srv;User ID=sa", "Provider→SQLOLEDB|Data Source→srv|User ID→sa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.pairs, Pairs(ConnectionString(S<char16_t>(c.text))));
    }
}

TEST(ConnectionString, WritesPairsInOrderAndReadsThemBack)
{
    struct Case
    {
        const char* text;
        const char* written;
    };
    const Case cases[] = {
        {"a=1;b=2", "a=1;b=2"},     {"a=1;b=2;", "a=1;b=2"}, {"a=", "a="}, {"a==b=c", "a==b=c"}, {"", ""},
        {"b=1;a=2;b=3", "b=3;a=2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ConnectionString cs(S<char16_t>(c.text));
        EXPECT_EQ(c.written, A(cs.ToString()));
        EXPECT_EQ(Pairs(cs), Pairs(ConnectionString(cs.ToString())));
    }
    ConnectionString keys;
    keys.SetValue(S<char16_t>("k=1"), S<char16_t>("v=w"));
    keys.SetValue(S<char16_t>(" sp "), S<char16_t>(""));
    EXPECT_EQ("k==1=v=w; sp =", A(keys.ToString()));
    EXPECT_EQ(Pairs(keys), Pairs(ConnectionString(keys.ToString())));
}

TEST(ConnectionString, ChangesSinglePairsInPlace)
{
    ConnectionString cs(S<char16_t>("a=1;b=2"));
    cs.SetValue(S<char16_t>("c"), S<char16_t>("3"));
    cs.SetValue(S<char16_t>("a"), S<char16_t>("9"));
    EXPECT_EQ("a→9|b→2|c→3", Pairs(cs));
    cs.RemoveKey(S<char16_t>("absent"));
    cs.RemoveKey(S<char16_t>("b"));
    EXPECT_EQ("a→9|c→3", Pairs(cs));
    EXPECT_EQ(2, cs.GetCount());
    cs.Empty();
    EXPECT_TRUE(cs.IsEmpty());
}

// Values the plain form cannot hold are quoted and read back as one pair; a quote
// that does not close its value stays an ordinary character.
TEST(ConnectionString, QuotesValuesThatWouldSplitOrJoinTheKey)
{
    struct Case
    {
        const char* value;
        const char* written;
    };
    const Case cases[] = {
        {"x;Admin=1", "Password=\"x;Admin=1\";a=1"},
        {"=secret", "Password=\"=secret\";a=1"},
        {"\"q\"", "Password=\"\"\"q\"\"\";a=1"},
        {"\"", "Password=\"\"\"\";a=1"},
        {"a\"b;", "Password=\"a\"\"b;\";a=1"},
        {"x\"", "Password=x\";a=1"},
        {"", "Password=;a=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ConnectionString cs;
        cs.SetValue(S<char16_t>("Password"), S<char16_t>(c.value));
        cs.SetValue(S<char16_t>("a"), S<char16_t>("1"));
        EXPECT_EQ(c.written, A(cs.ToString()));
        EXPECT_EQ(std::string("Password→") + c.value + "|a→1", Pairs(ConnectionString(cs.ToString())));
    }
    const Case read[] = {
        {"a=\"x\"", "a→x"},         {"a=\"x\"y;b=1", "a→\"x\"y|b→1"},
        {"a=\"x;b=1", "a→\"x|b→1"}, {"a=x\"y\"", "a→x\"y\""},
        {"a=\"\"", "a→"},
    };
    for (const Case& c : read) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.written, Pairs(ConnectionString(S<char16_t>(c.value))));
    }
    ConnectionString cs(S<char16_t>("a=1"));
    EXPECT_EQ("A connection setting needs a key: 'v'",
              LexmoorTest::MessageOf([&] { cs.SetValue(S<char16_t>(""), S<char16_t>("v")); }));
    EXPECT_EQ("a→1", Pairs(cs));
}

TEST(ConnectionString, LooksUpKeysExactly)
{
    const ConnectionString cs(S<char16_t>("User ID=sa;Empty="));
    Textura::StringT<char16_t> value = S<char16_t>("stale");
    EXPECT_TRUE(cs.FindValueByKey(S<char16_t>("User ID"), value));
    EXPECT_EQ("sa", A(value));
    EXPECT_FALSE(cs.FindValueByKey(S<char16_t>("user id"), value));
    EXPECT_EQ("", A(value));
    EXPECT_EQ("", A(cs.GetValueByKey(S<char16_t>("Empty"))));
    EXPECT_EQ("", A(cs.GetValueByKey(S<char16_t>("Absent"))));
    EXPECT_TRUE(cs.ContainsKey(S<char16_t>("Empty")));
    EXPECT_FALSE(cs.ContainsKey(S<char16_t>("Absent")));
    ASSERT_NE(nullptr, cs.FindByKey(S<char16_t>("Empty")));
    EXPECT_EQ(nullptr, cs.FindByKey(S<char16_t>("empty")));
}

TEST(ConnectionString, EqualityIgnoresOrderButNotCase)
{
    struct Case
    {
        const char *a, *b;
        bool equal;
    };
    const Case cases[] = {
        {"a=1;b=2", "b=2;a=1", true},
        {"a=1", "A=1", false},
        {"a=1", "a=X", false},
        {"a=1", "a=1;b=2", false},
        {"", "", true},
        {"a=1;b=2", "a=1;c=2", false},
        {"a=", "a=", true},
        {"b=3;a=1;b=2", "a=1;b=2", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const ConnectionString a(S<char16_t>(c.a)), b(S<char16_t>(c.b));
        EXPECT_EQ(c.equal, a == b);
        EXPECT_EQ(!c.equal, a != b);
        EXPECT_EQ(c.equal, a.IsEqual(S<char16_t>(c.b)));
    }
}

TEST(ConnectionString, CopiesAreIndependent)
{
    ConnectionString a(S<char16_t>("a=1"));
    ConnectionString b;
    b = a;
    b.SetValue(S<char16_t>("a"), S<char16_t>("2"));
    EXPECT_EQ("a→1", Pairs(a));
    b = S<char16_t>("z=0");
    EXPECT_EQ("z→0", Pairs(b));
}

} // namespace
