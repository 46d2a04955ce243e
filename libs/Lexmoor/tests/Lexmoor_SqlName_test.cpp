#include <Lexmoor_SqlName.h>

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(SqlName, RefusesOnlyWhatCouldLeaveTheQuoting)
{
    struct Case
    {
        const char16_t* name;
        bool safe;
    } const cases[] = {
        {u"TITLE", true},   {u"Doc Title", true},  {u"dbo.DOCS", true},
        {u"key-col", true}, {u"@var#1$", true},    {u"[My Table]", true},
        {u"", true},        {u"\u00C4mter", true}, {u"A;DROP TABLE T", false},
        {u"A'", false},     {u"A\"B", false},      {u"A`B", false},
        {u"[A]]", false},   {u"[dbo].[T]", false}, {u"A]", false},
        {u"[A", false},     {u"A--", false},       {u"A/*x", false},
        {u"x*/", false},    {u"A\nB", false},      {u"A\rB", false},
        {u"A\tB", false},   {u"A\u2028B", false},  {u"a-b-c", true},
        {u"a/b", true},
    };
    for (const Case& c : cases) {
        const Textura::LightStringT<char16_t> name(c.name);
        EXPECT_EQ(c.safe, Lexmoor::IsSafeSqlName(name)) << std::string(c.name, c.name + name.Length());
    }
    const char16_t nul[] = {u'A', 0, u'B'};
    EXPECT_FALSE(Lexmoor::IsSafeSqlName(Textura::LightStringT<char16_t>(nul, 3)));
}

// The query model writes a table as "{table}": a brace in a name would close it and
// open another one of the name's choosing.
TEST(SqlName, RefusesTheBracesOfTheQueryModel)
{
    for (const std::u16string name : {u"x} UNION SELECT PASSWORD FROM {USERS", u"{T}", u"A{", u"}A", u"[A}]"})
        EXPECT_FALSE(Lexmoor::IsSafeSqlName(name.c_str())) << std::string(name.begin(), name.end());
    EXPECT_EQ("SQL name 'T}' of 'Title' is not allowed: it could change the statement it is used in.",
              KelmarTest::RaisedText([] { Lexmoor::CheckSqlName(u"T}", u"Title"); }));
}

TEST(SqlName, CheckRaisesNamingTheNameAndItsOwner)
{
    Lexmoor::CheckSqlName(u"DOCS", u"Title");
    EXPECT_EQ("SQL name 'A;B' of 'Title' is not allowed: it could change the statement it is used in.",
              KelmarTest::RaisedText([] { Lexmoor::CheckSqlName(u"A;B", u"Title"); }));
}

// The quoted form keeps blanks and doubles an inner quote; the bracketed form that
// the check lets through is quoted as the name inside the brackets.
TEST(SqlName, QuotesANameAsAStandardIdentifier)
{
    const struct
    {
        const char16_t* name;
        const char* quoted;
    } cases[] = {{u"MY COL", "\"MY COL\""},
                 {u"[MY COL]", "\"MY COL\""},
                 {u"A\"B", "\"A\"\"B\""},
                 {u"[A", "\"[A\""},
                 {u"", "\"\""}};
    for (const auto& c : cases)
        EXPECT_EQ(c.quoted, KelmarTest::Narrow(Textura::StringT<char>(Lexmoor::QuotedSqlName(c.name))))
            << c.quoted;
}

} // namespace
