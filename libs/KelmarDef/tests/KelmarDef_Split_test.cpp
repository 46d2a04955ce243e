/*
 * Checks how text is cut into terms at delimiters, from the Split functions through DelimiterRule
 * down to the term reader that walks a stream. Helpers turn results into vectors or into one
 * descriptive string, so a case can state its whole outcome. Tables fix the treatment of blanks,
 * empty terms, comment lines and positions, while two randomized tests compare results with ICU's
 * tokenizer and with a second way of reading the same text. Delimiter sets are built first and
 * passed to the split or to the rule. The last test covers a rule's XML element.
 */
#include <KelmarDef_DelimiterRule.h>
#include <KelmarDef_Split.h>

#include <markwell_xmlwritestream.h>

#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_MemTypedStreams.h>

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <unicode/ustring.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

using namespace KelmarDef;
using KelmarTest::Wide;

namespace {

using Terms = std::vector<std::u16string>;

// A character given twice is held once: ";,;" makes a set of two delimiters.
DelimiterSetW Set(const std::u16string& text)
{
    DelimiterSetW set;
    StringToDelimiters(Textura::LightStringT<char16_t>(text.c_str(), static_cast<int>(text.size())), set);
    return set;
}

Textura::StringT<char16_t> S(const std::u16string& text)
{
    return Textura::StringT<char16_t>(text.c_str(), static_cast<int>(text.size()));
}

// A standard vector lets the tests compare whole results with == and have them printed on failure.
Terms ToTerms(const vosk::ArrayT<Textura::StringT<char16_t>>& array)
{
    Terms terms;
    for (int i = 0; i < array.Count(); ++i)
        terms.push_back(Wide(array[i]));
    return terms;
}

Terms SplitW(const std::u16string& text, const std::u16string& delimiters, DelimiterModeEnum mode,
             bool keepEmpty)
{
    vosk::ArrayT<Textura::StringT<char16_t>> out;
    // The array is filled beforehand to show that Split replaces its content. This also makes the
    // helper the filled-array side of the comparison in the empty-array test.
    out.Add(S(u"stale"));
    Split(out, S(text), Set(delimiters), false, mode, true, keepEmpty);
    return ToTerms(out);
}

// With dmNoBlank a delimiter cuts wherever it stands. With dmBlank it needs a blank or the end of
// the text after it, so "a ; b" is cut while "a;b" and "a ;b" stay whole. Keeping empty terms
// gives one before a leading delimiter but none after a trailing one: ";a" yields two terms and
// "a;" yields one. Blanks alone give one empty term with a delimiter set and none without.
TEST(Split, TermsByDelimiterSetAndMode)
{
    struct Case
    {
        const char16_t* text;
        const char16_t* delimiters;
        DelimiterModeEnum mode;
        bool keepEmpty;
        Terms terms;
    } const cases[] = {
        {u"a; b;c", u";", dmNoBlank, false, {u"a", u"b", u"c"}},
        {u"a;;b", u";", dmNoBlank, false, {u"a", u"b"}},
        {u"a;;b", u";", dmNoBlank, true, {u"a", u"", u"b"}},
        {u"a;", u";", dmNoBlank, false, {u"a"}},
        {u"a;", u";", dmNoBlank, true, {u"a"}},
        {u";a", u";", dmNoBlank, false, {u"a"}},
        {u";a", u";", dmNoBlank, true, {u"", u"a"}},
        {u"a ; b", u";", dmBlank, false, {u"a", u"b"}},
        {u"a;b", u";", dmBlank, false, {u"a;b"}},
        {u"a ;b", u";", dmBlank, false, {u"a ;b"}},
        {u"a ;", u";", dmBlank, false, {u"a"}},
        {u"  x y  ", u"", dmNoBlank, false, {u"x y"}},
        {u"   ", u"", dmNoBlank, true, {}},
        {u"   ", u";", dmNoBlank, false, {}},
        {u"   ", u";", dmNoBlank, true, {u""}},
        {u" a b", u" ", dmNoBlank, true, {u"", u"a", u"b"}},
        {u" a b", u" ", dmNoBlank, false, {u"a", u"b"}},
        {u"", u";", dmNoBlank, true, {}},
        {u"x\n***y;z", u";", dmNoBlank, false, {u"x\n***y", u"z"}}, // comments are off in Split
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.terms, SplitW(c.text, c.delimiters, c.mode, c.keepEmpty))
            << std::string(c.text, c.text + std::u16string(c.text).size()) << " mode " << c.mode << " keep "
            << c.keepEmpty;
}

// An empty array is split into directly, with room for its terms made beforehand
// from the delimiters it counts; the terms are those of a split into a filled array,
// also for delimiters beyond ASCII, which it does not count, and they outlive the text.
TEST(Split, IntoAnEmptyArrayAsIntoAFilledOne)
{
    // With empty terms kept, ";;;;" gives four of them, one before each delimiter and none after
    // the last. Two bullets before "x" likewise give two empty terms and then "x".
    struct Case
    {
        const char16_t* text;
        const char16_t* delimiters;
        bool keepEmpty;
    } const cases[] = {
        {u"a;b;c", u";", false},
        {u";;;;", u";", true},
        {u";;;;", u";", false},
        {u"a\u00a7b\u2022c;d", u"\u00a7\u2022;", false},
        {u"\u2022\u2022x", u"\u2022", true},
        {u"no delimiter here", u";,", false},
        {u"x", u"", true},
    };
    for (const Case& c : cases) {
        vosk::ArrayT<Textura::StringT<char16_t>> out;
        {
            // The text is destroyed at the end of this block, before the terms are compared. A
            // term that merely pointed into it would be read too late.
            const Textura::StringT<char16_t> text = S(c.text);
            Split(out, text, Set(c.delimiters), false, dmNoBlank, true, c.keepEmpty);
        }
        EXPECT_EQ(SplitW(c.text, c.delimiters, dmNoBlank, c.keepEmpty), ToTerms(out))
            << std::string(c.text, c.text + std::u16string(c.text).size());
    }
}

// The narrow form sends its terms to an inserter instead of an array. Both delimiters cut "a,b ;c"
// and the blank after "b" is trimmed, which leaves three terms. The set is read back here as ";,",
// whereas the wide set in the next test comes back as ",;", so callers should not count on one
// order.
TEST(Split, NarrowInserterForm)
{
    vosk::ArrayT<Textura::StringT<char>> out;
    vosk::ArrayInserterT<Textura::StringT<char>> inserter(&out);
    DelimiterSetA set;
    StringToDelimiters(";,", 2, set);
    Split(inserter, Textura::LightStringT<char>("a,b ;c"), set, false, dmNoBlank, true, false);
    ASSERT_EQ(3, out.Count());
    EXPECT_EQ("c", KelmarTest::Narrow(out[2]));
    Textura::StringT<char> text;
    DelimitersToString(set, text);
    EXPECT_EQ(";,", KelmarTest::Narrow(text));
}

TEST(Split, RuleSplitAndDelimiterText)
{
    vosk::ArrayT<Textura::StringT<char16_t>> out;
    // Without a rule the text comes back as a single term, with its blanks and its delimiter
    // untouched.
    DelimiterRule::Split(out, S(u"  a;b  "), DelimiterRulePtrC());
    EXPECT_EQ((Terms{u"  a;b  "}), ToTerms(out));
    const DelimiterRulePtr rule = DelimiterRule::Create(false, Set(u";"));
    DelimiterRule::Split(out, S(u"a;;b"), rule);
    EXPECT_EQ((Terms{u"a", u"b"}), ToTerms(out));
    // Split_ keeps the empty term between the two delimiters that Split drops. The same array is
    // used throughout, so leftovers of an earlier call would show.
    DelimiterRule::Split_(out, S(u"a;;b"), rule);
    EXPECT_EQ((Terms{u"a", u"", u"b"}), ToTerms(out));

    const DelimiterSetW set = Set(u";,;");
    Textura::StringT<char16_t> text;
    DelimitersToString(set, text);
    EXPECT_EQ(u",;", Wide(text));
    EXPECT_EQ(2, DelimiterRule::Create(true, set)->GetDelimitersCount());

    DelimiterSetW target = Set(u"x");
    // The complete message is compared, including the file name and line number. Moving that
    // assertion within KelmarDef_Split changes the text expected here.
    EXPECT_EQ("ASSERTION FAILED:\r\n\r\nlength >= 0\r\n\r\nFILE=KelmarDef_Split\r\nLINE=24",
              KelmarTest::RaisedText([&] { StringToDelimiters(u"a", -1, target); }));
    EXPECT_NE(std::string::npos, KelmarTest::RaisedText([&] {
                                     StringToDelimiters(static_cast<const char16_t*>(nullptr), 2, target);
                                 }).find("!(text == nullptr && length != 0)"));
    // A null pointer is accepted only together with length 0. The set held "x" before, so a count
    // of 0 shows that the call empties it.
    StringToDelimiters(static_cast<const char16_t*>(nullptr), 0, target);
    EXPECT_EQ(0, target.GetCount());
}

TEST(Split, TermReaderRefusesAnUnknownMode)
{
    // The value 7 is outside the modes used here. The reader has to raise an assertion naming the
    // mode, and not fall back to one of them.
    EXPECT_NE(std::string::npos, KelmarTest::RaisedText([] {
                                     SplitW(u"a", u";", static_cast<DelimiterModeEnum>(7), false);
                                 }).find("delimiterMode == dmNoBlank"));
}

// Start and length of a term in one value, so that both are checked by a single comparison.
struct Located
{
    int start;
    int length;
    bool operator==(const Located&) const = default;
};

Located Locate(const DelimiterRule& rule, const std::u16string& text, int position)
{
    // Neither start value can be a real result, so an output that LocateTermInString leaves unset
    // fails the comparison.
    Located at{-9, -9};
    rule.LocateTermInString(S(text), position, at.start, at.length);
    return at;
}

// A delimiter belongs to the term before it: in "alpha; beta" position 5 still finds "alpha". The
// blank at 6 already belongs to the next term, although that term is reported as starting at 7,
// after its leading blanks. An empty text gives start 0 and length 0 even for position 3.
TEST(LocateTermInString, TermUnderAPosition)
{
    const DelimiterRulePtr rule = DelimiterRule::Create(false, Set(u";"));
    for (int position = 0; position <= 5; ++position)
        EXPECT_EQ((Located{0, 5}), Locate(*rule, u"alpha; beta", position)) << position;
    for (int position = 6; position <= 10; ++position)
        EXPECT_EQ((Located{7, 4}), Locate(*rule, u"alpha; beta", position)) << position;
    EXPECT_EQ(u"beta", Wide(rule->ExtractTermFromString(S(u"alpha; beta"), 8)));
    EXPECT_EQ((Located{0, 0}), Locate(*rule, u"", 3));

    // After the last term only blanks and delimiters: no term.
    const Located after = Locate(*rule, u"a; ", 2);
    // Only the absence of a positive length is fixed here, not an exact start or length.
    // Extracting at the same position has to give an empty text.
    EXPECT_LE(after.length, 0);
    EXPECT_EQ(u"", Wide(rule->ExtractTermFromString(S(u"a; "), 2)));
}

TEST(LocateTermInString, CommentLinesAreSkipped)
{
    const DelimiterRulePtr rule = DelimiterRule::Create(false, Set(u";"));
    // The semicolon at 13 lies within a comment line and does not cut. The first term's extent
    // therefore runs to the line feed at 28, "beta" starts at 29 and "gamma" at 34, so positions
    // 30 and 36 fall inside those two terms.
    const std::u16string text = u"alpha\n***note; more\n***again\nbeta;gamma";
    EXPECT_EQ((Located{0, 5}), Locate(*rule, text, 2));
    EXPECT_EQ(u"alpha", Wide(rule->ExtractTermFromString(S(text), 0)));
    // The comment lines belong to the first term's extent; the next term is beta.
    EXPECT_EQ(u"beta", Wide(rule->ExtractTermFromString(S(text), 30)));
    EXPECT_EQ(u"gamma", Wide(rule->ExtractTermFromString(S(text), 36)));
    // "***" at the very start is a comment as well.
    EXPECT_EQ(u"beta", Wide(rule->ExtractTermFromString(S(u"***x;y\nbeta"), 0)));
    // A line feed with fewer stars starts no comment; a term's trailing blanks go.
    EXPECT_EQ(u"alpha\n**x", Wide(rule->ExtractTermFromString(S(u"alpha\n**x; beta"), 0)));
    EXPECT_EQ(u"alpha", Wide(rule->ExtractTermFromString(S(u" alpha \t ;beta"), 2)));
}

TEST(LocateTermInString, RichTextPositionsAreThoseOfItsPlainText)
{
    const DelimiterRulePtr rule = DelimiterRule::Create(false, Set(u";"));
    // The plain text of this document is "alpha; beta", so the expectations are the same as for
    // that text without formatting. Braces, control words and the font table take up no positions.
    const std::u16string rtf = u"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 alpha; {\\b beta}}";
    for (int position = 0; position <= 5; ++position)
        EXPECT_EQ((Located{0, 5}), Locate(*rule, rtf, position)) << position;
    for (int position = 6; position <= 10; ++position)
        EXPECT_EQ((Located{7, 4}), Locate(*rule, rtf, position)) << position;
    EXPECT_EQ(u"alpha", Wide(rule->ExtractTermFromString(S(rtf), 1)));
    EXPECT_EQ(u"beta", Wide(rule->ExtractTermFromString(S(rtf), 9)));
}

// ICU's tokenizer as the reference: tokens between ";", trimmed, blank ones dropped.
Terms IcuTokens(const std::u16string& text)
{
    // The tokenizer overwrites delimiters in the text it is given, so it works on a copy.
    std::u16string buffer = text;
    Terms terms;
    UChar* state = nullptr;
    // Only the first call passes the buffer; later ones pass null and go on from the saved state.
    // Runs of delimiters are skipped as one, so no empty token turns up, which fits a split that
    // drops empty terms.
    for (UChar* token = u_strtok_r(buffer.data(), u";", &state); token;
         token = u_strtok_r(nullptr, u";", &state)) {
        std::u16string t(token);
        const auto first = t.find_first_not_of(u' ');
        // A token of blanks alone is not empty for ICU, but Split trims it to nothing and drops
        // it, so the reference has to drop it too.
        if (first == std::u16string::npos)
            continue;
        terms.push_back(t.substr(first, t.find_last_not_of(u' ') - first + 1));
    }
    return terms;
}

TEST(Split, AgreesWithIcuTokensOnRandomTexts)
{
    // The fixed seed makes a failing text come up again on the next run.
    std::mt19937 random(1234);
    // Blanks and semicolons are listed twice to make empty and blank terms frequent. The space is
    // the only blank used because the reference trims nothing else; a tab here would make the two
    // sides differ for no good reason.
    const char16_t alphabet[] = {u'a', u'b', u' ', u';', u'c', u' ', u';'};
    for (int round = 0; round < 2000; ++round) {
        std::u16string text;
        const int length = static_cast<int>(random() % 24);
        for (int i = 0; i < length; ++i)
            text.push_back(alphabet[random() % 7]);
        EXPECT_EQ(IcuTokens(text), SplitW(text, u";", dmNoBlank, false))
            << std::string(text.begin(), text.end());
    }
}

// A text read stream that shows the term reader no memory: the reader takes it
// character by character, as it takes a stream over a file.
class CharByCharStream
{
public:
    explicit CharByCharStream(const std::u16string& text)
        : m_Stream(text.data(), static_cast<int>(text.size()))
    {}

    // The class shares no base with the memory stream. The term reader accepts it because it
    // offers the members the reader calls, so a new call in the reader needs a matching member
    // here.
    bool AtEnd() { return m_Stream.AtEnd(); }
    char16_t GetChar() { return m_Stream.GetChar(); }
    char16_t PeekChar() { return m_Stream.PeekChar(); }
    int PosChar32() { return m_Stream.PosChar32(); }
    template <class What>
    bool IsNext(const What& what)
    {
        return m_Stream.IsNext(what);
    }
    template <class What>
    bool Match(const What& what)
    {
        return m_Stream.Match(what);
    }
    int SkipWhiteSpace() { return m_Stream.SkipWhiteSpace(); }
    void ReadToEnd(Textura::StringT<char16_t>& out) { m_Stream.ReadToEnd(out); }

private:
    Streams::MemTextReadStreamT<char16_t> m_Stream;
};

// Every call of the term reader over a text, with the comment markers the index reads
// with (or another comment start): each term as "[term]start/count@position" (the
// count and the stream position after the call), and the last call, which finds
// nothing, as "=start/count@position". With `oneReader`, every call goes through one
// TermReaderT made before the first; with `charByChar`, the text is read through a
// CharByCharStream.
std::u16string ReadAll(const std::u16string& text, const std::u16string& delimiters, DelimiterModeEnum mode,
                       bool comments, const char16_t* otherCommentStart = nullptr, bool oneReader = false,
                       bool charByChar = false)
{
    Textura::LightStringT<char16_t> commentStart;
    char16_t commentStart2Part1 = 0;
    Textura::LightStringT<char16_t> commentStart2Part2;
    Textura::LightStringT<char16_t> commentEnd;
    GetCommentStartPattern(commentStart);
    // Only the first comment start can be replaced. Null keeps the usual one, while an empty text
    // is passed on as it is and switches that marker off.
    if (otherCommentStart)
        commentStart = Textura::LightStringT<char16_t>(
            otherCommentStart, static_cast<int>(std::u16string(otherCommentStart).size()));
    GetCommentStartPattern2_Part1(commentStart2Part1);
    GetCommentStartPattern2_Part2(commentStart2Part2);
    GetCommentEndPattern(commentEnd);
    const auto number = [](int value) {
        const std::string digits = std::to_string(value);
        return std::u16string(digits.begin(), digits.end());
    };
    const DelimiterSetW set = Set(delimiters);
    // A generic lambda, since the two streams have unrelated types and each needs its own instance
    // of the reading loop.
    const auto readAll = [&](auto& stream) {
        // The old content shows whether each call replaces the term. If the last call, which finds
        // nothing, does not empty it, " term left" is added to the result and the comparison
        // fails.
        Textura::StringT<char16_t> term = S(u"stale");
        // The count is carried from call to call and raised by the reader, so it has to live
        // outside the loop.
        int count = 0;
        std::u16string out;
        const TermReaderT<char16_t> reader(set, mode, comments, commentStart, commentStart2Part1,
                                           commentStart2Part2, commentEnd);
        // The bound is above the number of terms in the texts used. A reader that stops advancing
        // produces "runaway" and a failed comparison, not an endless loop.
        for (int call = 0; call < 64; ++call) {
            // Reset before each call, so a start left over from the previous term cannot pass for
            // a new one. The closing call is expected to show -1.
            int start = -1;
            const bool found = oneReader
                                   ? reader.Read(term, count, start, stream)
                                   : ReadTerm(term, count, start, stream, set, mode, comments, commentStart,
                                              commentStart2Part1, commentStart2Part2, commentEnd);
            const std::u16string where =
                number(start) + u"/" + number(count) + u"@" + number(stream.PosChar32());
            if (!found)
                return out + u"=" + where + (term.IsEmpty() ? u"" : u" term left");
            out += u"[" + Wide(term) + u"]" + where + u" ";
        }
        return out + u"runaway";
    };
    if (charByChar) {
        CharByCharStream stream(text);
        return readAll(stream);
    }
    Streams::MemTextReadStreamT<char16_t> stream(text.data(), static_cast<int>(text.size()));
    return readAll(stream);
}

// The terms, their positions and counts the reader gives are those the index stores:
// plain ASCII, Latin-1 letters and umlauts, digits and punctuation, apostrophes and
// hyphens, CJK, surrogate pairs, blanks, comment lines and both modes. An empty comment
// start marks no comment; "***" at the start of the text still begins one.
TEST(TermReader, TermsPositionsAndCounts)
{
    // In "alpha beta;gamma,delta" the first term reads [alpha]0/1@6: it starts at 0, is the first,
    // and leaves the stream at 6, behind the blank that ended it. Positions count UTF-16 units, so
    // an emoji and a blank lead to 3. Empty terms are reported and counted here, but without
    // delimiters the count stays 0. "***" inside the very first word also starts a comment, as in
    // "ab***cd;e", whereas after a leading blank the stars stay in the term.
    struct Case
    {
        const char16_t* text;
        const char16_t* delimiters;
        DelimiterModeEnum mode;
        bool comments;
        const char16_t* read;
        const char16_t* commentStart = nullptr; // the usual one
    } const cases[] = {
        {u"alpha beta;gamma,delta", u" ;,", dmNoBlank, true,
         u"[alpha]0/1@6 [beta]6/2@11 [gamma]11/3@17 [delta]17/4@22 =-1/4@22"},
        {u"caf\u00e9 cr\u00e8me; na\u00efve Stra\u00dfe \u00c5se", u" ;", dmNoBlank, true,
         u"[caf\u00e9]0/1@5 [cr\u00e8me]5/2@11 []12/3@12 [na\u00efve]12/4@18 [Stra\u00dfe]18/5@25 "
         u"[\u00c5se]25/6@28 =-1/6@28"},
        {u"M\u00fcller-L\u00fcdenscheid \u00d6l, \u00c4pfel \u00fcber", u" ,-", dmNoBlank, true,
         u"[M\u00fcller]0/1@7 [L\u00fcdenscheid]7/2@19 [\u00d6l]19/3@22 []23/4@23 [\u00c4pfel]23/5@29 "
         u"[\u00fcber]29/6@33 =-1/6@33"},
        {u"1848 (revolution) 3.14; A-12/b!? #7", u" ;.", dmNoBlank, true,
         u"[1848]0/1@5 [(revolution)]5/2@18 [3]18/3@20 [14]20/4@23 []24/5@24 [A-12/b!?]24/6@33 [#7]33/7@35 "
         u"=-1/7@35"},
        {u"l'homme d\u2019Arc O'Neil-Smith co-op \u2013 end", u" ", dmNoBlank, true,
         u"[l'homme]0/1@8 [d\u2019Arc]8/2@14 [O'Neil-Smith]14/3@27 [co-op]27/4@33 [\u2013]33/5@35 "
         u"[end]35/6@38 =-1/6@38"},
        {u"\u6771\u4eac\u90fd \u5927\u962a;\u4eac\u90fdx", u" ;", dmNoBlank, true,
         u"[\u6771\u4eac\u90fd]0/1@4 [\u5927\u962a]4/2@7 [\u4eac\u90fdx]7/3@10 =-1/3@10"},
        {u"\u6771\u4eac\u3001\u5927\u962a\u3000\u4eac\u90fd\u3001 b", u"\u3001\u3000", dmNoBlank, true,
         u"[\u6771\u4eac]0/1@3 [\u5927\u962a]3/2@6 [\u4eac\u90fd]6/3@9 [b]10/4@11 =-1/4@11"},
        {u"\U0001F600 smile;\U00020000x;\U0001F600", u" ;", dmNoBlank, true,
         u"[\U0001F600]0/1@3 [smile]3/2@9 [\U00020000x]9/3@13 [\U0001F600]13/4@15 =-1/4@15"},
        {u"a\xD83D;\xDE00z; \xD83D", u";", dmNoBlank, true,
         u"[a\xD83D]0/1@3 [\xDE00z]3/2@6 [\xD83D]7/3@8 =-1/3@8"},
        {u"  a ;; b\t; ;", u";", dmNoBlank, true, u"[a]2/1@5 []5/2@6 [b]7/3@10 []11/4@12 =-1/4@12"},
        {u"  a ;; b\t; ;", u";", dmNoBlank, false, u"[a]2/1@5 []5/2@6 [b]7/3@10 []11/4@12 =-1/4@12"},
        {u"a ; b;c ;d ;  e ;", u";", dmBlank, true, u"[a]0/1@3 [b;c ;d]4/2@12 [e]14/3@17 =-1/3@17"},
        {u"x ;  y \u00e4 ; ;", u"; ", dmBlank, true, u"[x]0/1@3 [y \u00e4]5/2@10 []11/3@12 =-1/3@12"},
        {u"first\n***note; more\n***again\nsecond;third", u";", dmNoBlank, true,
         u"[first]0/1@29 [second]29/2@36 [third]36/3@41 =-1/3@41"},
        {u"first\n***note; more\n***again\nsecond;third", u";", dmNoBlank, false,
         u"[first\n***note]0/1@14 [more\n***again\nsecond]15/2@36 [third]36/3@41 =-1/3@41"},
        {u"***c;x\nreal;after", u";", dmNoBlank, true, u"[]0/1@7 [real]7/2@12 [after]12/3@17 =-1/3@17"},
        {u"ab***cd;e\nf;g***h\ni", u";", dmNoBlank, true,
         u"[ab]0/1@10 [f]10/2@12 [g***h\ni]12/3@19 =-1/3@19"},
        {u" ab***cd;e", u";", dmNoBlank, true, u"[ab***cd]1/1@9 [e]9/2@10 =-1/2@10"},
        {u"ab\n**x; c\n***", u";", dmNoBlank, true, u"[ab\n**x]0/1@7 [c]8/2@13 =-1/2@13"},
        {u"  whole  text here  ", u"", dmNoBlank, true, u"[whole  text here]2/0@20 =-1/0@20"},
        {u"banana bread", u"n ", dmNoBlank, true, u"[ba]0/1@3 [a]3/2@5 [a]5/3@7 [bread]7/4@12 =-1/4@12"},
        {u"a\nb\n***c\nd\n", u"\n", dmNoBlank, true, u"[a]0/1@2 [b]2/2@9 [d]9/3@11 =-1/3@11"},
        {u"a*b***c\nd*e", u"*", dmNoBlank, true,
         u"[a]0/1@2 [b]2/2@4 []4/3@5 []5/4@6 [c\nd]6/5@10 [e]10/6@11 =-1/6@11"},
        {u"x\u00b7y z\u00b7", u"\u00b7 ", dmNoBlank, true, u"[x]0/1@2 [y]2/2@4 [z]4/3@6 =-1/3@6"},
        {u"word", u";", dmNoBlank, true, u"[word]0/1@4 =-1/1@4"},
        {u"a", u";", dmBlank, true, u"[a]0/1@1 =-1/1@1"},
        {u"", u";", dmNoBlank, true, u"=-1/0@0"},
        {u";", u";", dmNoBlank, true, u"[]0/1@1 =-1/1@1"},
        {u"Zeile eins\r\nZeile zwei\n\tdrei", u" \n", dmNoBlank, true,
         u"[Zeile]0/1@6 [eins]6/2@12 [Zeile]12/3@18 [zwei]18/4@23 [drei]24/5@28 =-1/5@28"},
        {u"a;b\n***open", u";", dmNoBlank, true, u"[a]0/1@2 [b]2/2@11 =-1/2@11"},
        {u"ab;c\n***d; e", u";", dmNoBlank, true, u"[ab]0/1@3 [c\n***d]3/2@10 [e]11/3@12 =-1/3@12", u""},
        {u"ab ; c d ;", u";", dmBlank, true, u"[ab]0/1@4 [c d]5/2@10 =-1/2@10", u""},
        {u"***x\ny;z", u";", dmNoBlank, true, u"[]0/1@5 [y]5/2@7 [z]7/3@8 =-1/3@8", u""},
        {u"  ", u";", dmNoBlank, true, u"[]2/1@2 =-1/1@2", u""},
    };
    for (const Case& c : cases) {
        const std::u16string text(c.text);
        // One expectation serves three readings: ReadTerm called anew for each term, a single
        // reader kept for the whole text, and that single reader over the character stream. A
        // difference between them points to state kept in the reader or to the handling of memory.
        EXPECT_EQ(std::u16string(c.read), ReadAll(text, c.delimiters, c.mode, c.comments, c.commentStart))
            << std::string(text.begin(), text.end()) << " mode " << c.mode << " comments " << c.comments;
        EXPECT_EQ(std::u16string(c.read),
                  ReadAll(text, c.delimiters, c.mode, c.comments, c.commentStart, true))
            << "one reader: " << std::string(text.begin(), text.end()) << " mode " << c.mode << " comments "
            << c.comments;
        EXPECT_EQ(std::u16string(c.read),
                  ReadAll(text, c.delimiters, c.mode, c.comments, c.commentStart, true, true))
            << "char by char: " << std::string(text.begin(), text.end()) << " mode " << c.mode << " comments "
            << c.comments;
    }
}

// A stream in memory, which the reader walks through by runs of characters, gives the
// terms, positions and counts of the same text read character by character: random
// texts of letters, blanks, delimiters, comment markers and characters beyond ASCII,
// under delimiter sets with and without blanks, in both modes, with and without
// comments.
TEST(TermReader, RunsInMemoryAgreeWithReadingCharacterByCharacter)
{
    std::mt19937 random(4321);
    // With 13 entries, three stars in a row come up at about one place in 2197. The number of
    // rounds therefore decides how often comment lines are met at all.
    const char16_t alphabet[] = {u'a',  u'b',  u'a', u'b',      u' ',      u' ', u';',
                                 u'\t', u'\n', u'*', u'\u00e9', u'\u3000', u','};
    // The sets include the line feed and the star, which are also parts of the comment markers,
    // and two characters beyond ASCII. These are the cases where finding the end of a run is
    // hardest.
    const char16_t* const sets[] = {u" ", u";", u" ;", u"\n", u"*", u";\u3000", u"\u00e9 "};
    for (int round = 0; round < 3000; ++round) {
        std::u16string text;
        const int length = static_cast<int>(random() % 20);
        for (int i = 0; i < length; ++i)
            text.push_back(alphabet[random() % std::size(alphabet)]);
        const char16_t* delimiters = sets[random() % std::size(sets)];
        // About a third of the rounds use dmBlank and three quarters read comments. The draws
        // share one generator, so adding or reordering them changes the texts of all later rounds.
        const DelimiterModeEnum mode = random() % 3 == 0 ? dmBlank : dmNoBlank;
        const bool comments = random() % 4 != 0;
        EXPECT_EQ(ReadAll(text, delimiters, mode, comments, nullptr, true, true),
                  ReadAll(text, delimiters, mode, comments, nullptr, true))
            << std::string(text.begin(), text.end()) << " mode " << mode << " comments " << comments;
    }
}

std::string Written(const DelimiterRule& rule)
{
    auto memory = Streams::DynamicMemTextWriteStreamT<char>::Create();
    {
        // The XML stream is confined to this block, so it is gone before the text is taken and
        // whatever it writes on closing is included.
        Markwell::XMLWriteStream xml(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(memory), false);
        rule.WriteXML(xml);
    }
    return KelmarTest::Narrow(memory->GetString());
}

TEST(DelimiterRule, WritesItsElement)
{
    // An empty delimiter set and the default mode are left out of the element, so only the ID
    // remains.
    const DelimiterRulePtr plain = DelimiterRule::Create(false, DelimiterSetW());
    plain->SetID(u"R");
    EXPECT_EQ("<kx:DelimiterRule ID=\"R\"/>", Written(*plain));

    const DelimiterRulePtr blank = DelimiterRule::Create(true, Set(u"; "), dmBlank);
    blank->SetID(u"B");
    const std::string xml = Written(*blank);
    // Delimiters are written as character references: 0x3b is the semicolon and 0x20 the blank.
    EXPECT_EQ("<kx:DelimiterRule ID=\"B\" DelimiterMode=\"Blank\" Delimiters=\"&#x3b;&#x20;\"/>", xml);

    // The element uses the kx prefix without declaring it, so it is wrapped in a root that does.
    // Reading it back with libxml2 shows that a parser gets the two characters "; " again.
    const std::string document = "<r xmlns:kx=\"x\">" + xml + "</r>";
    xmlDocPtr doc = xmlReadMemory(document.data(), static_cast<int>(document.size()), "rule.xml", "UTF-8",
                                  XML_PARSE_NONET);
    // Stops the test here if parsing failed, since the calls below need a document.
    ASSERT_NE(nullptr, doc);
    // xmlGetProp returns a copy owned by the caller, so it is freed separately from the document.
    xmlChar* value = xmlGetProp(xmlFirstElementChild(xmlDocGetRootElement(doc)), BAD_CAST "Delimiters");
    EXPECT_STREQ("; ", reinterpret_cast<const char*>(value));
    xmlFree(value);
    xmlFreeDoc(doc);
}

} // namespace
