#include "platform/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace platform::regex;

constexpr std::size_t npos = std::u16string_view::npos;

// The match and its groups as "start+length" each, "-" for a group that took no part;
// "no match" otherwise.
std::string Spans(Pattern& pattern, std::u16string_view subject, std::size_t start = 0)
{
    const MatchStatus status = pattern.Match(subject, start);
    if (status != MatchStatus::Matched)
        return status == MatchStatus::NoMatch ? "no match" : "failed";
    std::string out;
    for (std::uint32_t g = 0; g <= pattern.GroupCount(); ++g) {
        const Span span = pattern.Group(g);
        out += (g ? " " : "") + (span.start == npos
                                     ? std::string("-")
                                     : std::to_string(span.start) + "+" + std::to_string(span.length));
    }
    return out;
}

struct Reading
{
    const char16_t* pattern;
    Options options;
    const char16_t* subject;
    const char* spans;
};
const Reading kReadings[] = {
    {u"a$", {}, u"a\n", "no match"},         // $ only at the very end
    {u"a$", {false, true}, u"a\nb", "0+1"},  // ... unless multiline
    {u"\\u0041\\x42", {}, u"xAB", "1+2"},    // \u and \x as in JavaScript
    {u"[]a", {}, u"a[]a", "no match"},       // [] is an empty class
    {u"[^]", {}, u"\n", "0+1"},              // [^] any unit
    {u"(a)?\\1b", {}, u"b", "0+1 -"},        // an unset group matches empty
    {u"(a)|\\1+", {}, u"b", "0+0 -"},        // ... also repeated
    {u"abc", {true, false}, u"xABC", "1+3"}, // ignoring case
    {u"(a)|(b)", {}, u"cb", "1+1 - 1+1"},    // the group that took no part
    {u".", {}, u"\U0001F600", "0+1"},        // code units, not code points
    {u"^\\d{4}$", {}, u"20245", "no match"},
};

TEST(Regex, PatternsReadAsVBScriptReadsThem)
{
    for (const auto& c : kReadings) {
        Pattern pattern;
        ASSERT_EQ(pattern.Compile(c.pattern, c.options), CompileStatus::Compiled);
        EXPECT_EQ(Spans(pattern, c.subject), c.spans) << std::string(c.pattern, c.pattern + 4);

        // The same reading as PCRE2's own with the options named above.
        const std::u16string_view p(c.pattern), s(c.subject);
        std::uint32_t options =
            PCRE2_DOLLAR_ENDONLY | PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS | PCRE2_MATCH_UNSET_BACKREF;
        options |= (c.options.ignoreCase ? PCRE2_CASELESS : 0) | (c.options.multiline ? PCRE2_MULTILINE : 0);
        int error = 0;
        PCRE2_SIZE offset = 0;
        pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR16>(p.data()), p.size(), options, &error,
                                         &offset, nullptr);
        pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
        const int rc =
            pcre2_match(code, reinterpret_cast<PCRE2_SPTR16>(s.data()), s.size(), 0, 0, data, nullptr);
        EXPECT_EQ(rc >= 0, pattern.Match(s) == MatchStatus::Matched);
        if (rc >= 0) {
            EXPECT_EQ(pcre2_get_ovector_pointer(data)[0], pattern.Group(0).start);
        }
        pcre2_match_data_free(data);
        pcre2_code_free(code);
    }
}

// A pattern matched many times goes on in PCRE2's JIT: every match reads as the first,
// far beyond the match at which it goes there.
TEST(Regex, PatternsMatchedOftenReadAsAtFirst)
{
    for (const auto& c : kReadings) {
        Pattern pattern;
        ASSERT_EQ(pattern.Compile(c.pattern, c.options), CompileStatus::Compiled);
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(Spans(pattern, c.subject), c.spans)
                << std::string(c.pattern, c.pattern + 4) << " #" << i;
    }

    // A deep match that fills the JIT's stack still matches, within the depth limit.
    Pattern deep;
    ASSERT_EQ(deep.Compile(u"^(a|b)*$"), CompileStatus::Compiled);
    const std::u16string as(20'000, u'a');
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(deep.Match(i % 2 ? std::u16string_view(as) : u"ab"), MatchStatus::Matched) << i;

    // Catastrophic backtracking still ends at the match limit, and the pattern matches on.
    Pattern hostile;
    ASSERT_EQ(hostile.Compile(u"^(a+)+$"), CompileStatus::Compiled);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(hostile.Match(u"aaa"), MatchStatus::Matched);
    EXPECT_EQ(hostile.Match(std::u16string(40, u'a') + u"b"), MatchStatus::LimitReached);
    EXPECT_EQ(Spans(hostile, u"aa"), "0+2 0+2");
}

TEST(Regex, MatchingFromAnOffsetAndAgain)
{
    Pattern pattern;
    ASSERT_EQ(pattern.Compile(u"a(x)?"), CompileStatus::Compiled);
    EXPECT_EQ(pattern.GroupCount(), 1u);
    EXPECT_EQ(Spans(pattern, u"axba", 0), "0+2 1+1");
    EXPECT_EQ(Spans(pattern, u"axba", 1), "3+1 -"); // the earlier match's group is gone
    EXPECT_EQ(Spans(pattern, u"axba", 4), "no match");
    EXPECT_EQ(Spans(pattern, u""), "no match");
}

TEST(Regex, InvalidPatternsAndHostileOnes)
{
    Pattern pattern;
    ASSERT_EQ(pattern.Compile(u"a"), CompileStatus::Compiled);
    EXPECT_EQ(pattern.Compile(u"([a-z"), CompileStatus::Invalid);
    EXPECT_FALSE(pattern.IsCompiled()); // nothing of the earlier pattern is left
    EXPECT_EQ(pattern.GroupCount(), 0u);

    // Catastrophic backtracking ends at the match limit.
    ASSERT_EQ(pattern.Compile(u"^(a+)+$"), CompileStatus::Compiled);
    EXPECT_EQ(pattern.Match(std::u16string(40, u'a') + u"b"), MatchStatus::LimitReached);
    EXPECT_EQ(pattern.Match(u"aaa"), MatchStatus::Matched);

    Pattern moved(std::move(pattern));
    EXPECT_TRUE(moved.IsCompiled());
    EXPECT_EQ(Spans(moved, u"aa"), "0+2 0+2");
    moved.Reset();
    EXPECT_FALSE(moved.IsCompiled());
}

TEST(Regex, FailuresCarryVBScriptsCodesAndTexts)
{
    EXPECT_EQ(kInvalidPattern.code, static_cast<std::int32_t>(0x800A1399));
    EXPECT_EQ(kInvalidPattern.text, u"Syntax error in regular expression");
    EXPECT_EQ(kLimitReached.code, static_cast<std::int32_t>(0x800A001C));
    EXPECT_EQ(kLimitReached.text, u"Out of stack space");
    EXPECT_EQ(kOutOfMemory.code, static_cast<std::int32_t>(0x800A0007));
    EXPECT_EQ(kMatchFailed.code, static_cast<std::int32_t>(0x800A0005));
}

} // namespace
