/*
 * Checks the reading half of the text streams: single characters, delimited reads, quoted text,
 * matching, skipping and positions. Most of it is table-driven: RunReadCases opens each text over
 * each core kind in both character widths, Run performs one operation and describes the outcome as
 * a string, and the unread rest is compared afterwards. The separate tests cover what a table of
 * short texts can't show, namely half characters, exact reads that raise, texts longer than one
 * block of a file, and the line end search on raw ranges. Positions from Pos32 count bytes, while
 * PosChar32 and SeekChar32 count characters.
 */
#include "Streams_TestSupport.h"
#include "Streams_TextCases.h"

#include <Textura_Functions.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Streams;
using StreamsTest::CoreKind;
using StreamsTest::Narrow;
using StreamsTest::T;
using StreamsTest::TextSource;

// The call that Run makes. Names ending in Text pass a string where their neighbour passes one
// character, IC marks the calls that ignore case, and the names with Space pass IsSpaceOf as
// predicate, except SkipWhiteSpace, which takes no argument.
enum class Op
{
    ReadChar,
    PeekChar,
    GetChar,
    ReadUntil,
    ReadUntilText,
    ReadUntilSpace,
    ReadPast,
    ReadPastText,
    ReadPastSpace,
    ReadUntilIC,
    ReadUntilICText,
    ReadPastIC,
    ReadPastICText,
    ReadLine,
    ReadToEnd,
    ReadToPos,
    ReadQuoted,
    IsNext,
    IsNextText,
    IsNextIC,
    Match,
    MatchText,
    MatchIC,
    MatchICText,
    MatchChar,
    SkipIfSpace,
    MatchFollowedBySpace,
    MatchFollowedBySpaceIC,
    SkipWhiteSpace,
    SkipPast,
    SkipPastSpace,
    SkipWhileDigit,
};

// One row of the table. The strings are narrow and are converted to the character type under test,
// so a row serves both widths.
struct ReadCase
{
    Op op;
    const char* text;
    const char* arg; // delimiter, tested text or quote and escape; ReadToPos: the position
    // The text read, or "true" or "false" with any text after it, or a count for the skipping
    // calls.
    const char* result;
    // What ReadToEnd still finds after the operation. It shows whether a delimiter was consumed
    // and whether a failed match moved the stream.
    const char* rest;
};

// Gives the predicate calls a plain function whose address can be taken for either character type.
template <class c>
bool IsSpaceOf(c ch)
{
    return Textura::IsSpace(ch);
}
// Accepts ASCII digits only, so the result does not depend on a locale.
template <class c>
bool IsDigitOf(c ch)
{
    return ch >= c('0') && ch <= c('9');
}

// Joins a success flag and a text as in "true a". An empty text adds no space, so a failed
// ReadQuoted that read nothing answers just "false".
std::string Answer(bool ok, const std::string& s = "")
{
    return (ok ? "true" : "false") + (s.empty() ? "" : " " + s);
}

// Performs one operation and describes it. The argument is prepared in each form a call may need,
// and the case picks one. Operations that fill out leave the switch by break and share the last
// line; the others return their own answer.
template <class c>
std::string Run(const ReadCase& k, TextReadStreamT<c>& s)
{
    const std::string arg = k.arg;
    // Going through unsigned char keeps "\xff" at 0xFF in a wide character instead of extending
    // its sign to 0xFFFF. In narrow text that value equals the end character, which is the point
    // of the IsNext row on an empty stream: the end must not match it.
    const c ch = arg.empty() ? c(0) : c(static_cast<unsigned char>(arg[0]));
    const Textura::StringT<c> text = T<c>(arg);
    const Textura::LightStringT<c> light(text.c_str(), text.Length());
    // The old contents must be replaced even when nothing is read. With an empty stream ReadToEnd
    // has to give "", and "junk" would show up in the comparison.
    Textura::StringT<c> out = T<c>("junk");
    // A failed ReadChar must leave the variable alone, so the row for an empty text expects "false
    // #".
    c got = c('#');
    switch (k.op) {
    case Op::ReadChar: {
        const bool ok = s.ReadChar(got);
        return Answer(ok, Narrow(&got, 1));
    }
    case Op::PeekChar:
        got = s.PeekChar();
        return got == TextLiterals<c>::EofChar() ? "eof" : Narrow(&got, 1);
    case Op::GetChar:
        got = s.GetChar();
        return got == TextLiterals<c>::EofChar() ? "eof" : Narrow(&got, 1);
    case Op::ReadUntil:
        s.ReadUntil(out, ch);
        break;
    case Op::ReadUntilText:
        s.ReadUntil(out, light);
        break;
    case Op::ReadUntilSpace:
        s.ReadUntil(out, &IsSpaceOf<c>);
        break;
    case Op::ReadPast:
        s.ReadPast(out, ch);
        break;
    case Op::ReadPastText:
        s.ReadPast(out, light);
        break;
    case Op::ReadPastSpace:
        s.ReadPast(out, &IsSpaceOf<c>);
        break;
    case Op::ReadUntilIC:
        s.ReadUntilIC(out, ch);
        break;
    case Op::ReadUntilICText:
        s.ReadUntilIC(out, light);
        break;
    case Op::ReadPastIC:
        s.ReadPastIC(out, ch);
        break;
    case Op::ReadPastICText:
        s.ReadPastIC(out, light);
        break;
    case Op::ReadLine:
        s.ReadLine(out, c('\n'), c('\r'));
        break;
    case Op::ReadToEnd:
        s.ReadToEnd(out);
        break;
    case Op::ReadToPos:
        // Needs a number in the row's argument, as stoi throws on an empty string.
        s.ReadToPos(out, std::stoi(arg));
        break;
    case Op::ReadQuoted: {
        // The first character is the quote and the second the escape. With both the same, a
        // doubled quote stands for one, so 'a''b'x gives a'b and leaves x. Without a closing quote
        // the answer is false and the stream goes back to the opening quote, though out holds what
        // was read.
        const bool ok = s.ReadQuoted(out, c(arg[0]), c(arg[1]));
        return Answer(ok, Narrow(out));
    }
    case Op::IsNext:
        return Answer(s.IsNext(ch));
    case Op::IsNextText:
        // Both string overloads can be asked in turn because IsNext does not move the stream. The
        // Match calls below consume their text, so each of them can be made only once per row.
        return Answer(s.IsNext(light) && s.IsNext(text));
    case Op::IsNextIC:
        return Answer(s.IsNextIC(light) && s.IsNextIC(text));
    case Op::Match:
        return Answer(s.Match(ch));
    case Op::MatchChar:
        return Answer(s.MatchChar(ch));
    case Op::SkipIfSpace:
        return Answer(s.SkipIf(&IsSpaceOf<c>));
    case Op::MatchText:
        return Answer(s.Match(light));
    case Op::MatchIC:
        return Answer(s.MatchIC(ch));
    case Op::MatchICText:
        return Answer(s.MatchIC(text.c_str()));
    case Op::MatchFollowedBySpace:
        // Succeeds only if a space really follows, and then takes that space too: "end x" leaves
        // "x". At the end of the text there is nothing to follow, so "if" alone fails and stays
        // unread.
        return Answer(s.MatchFollowedBy(light, &IsSpaceOf<c>));
    case Op::MatchFollowedBySpaceIC:
        return Answer(s.MatchFollowedByIC(text, &IsSpaceOf<c>));
    case Op::SkipWhiteSpace:
        return std::to_string(s.SkipWhiteSpace());
    case Op::SkipPast:
        // The count includes the delimiter: "ab;cd" gives 3. Without a delimiter everything is
        // skipped and counted.
        return std::to_string(s.SkipPast(ch));
    case Op::SkipPastSpace:
        return std::to_string(s.SkipPast(&IsSpaceOf<c>));
    case Op::SkipWhileDigit:
        return std::to_string(s.SkipWhile(&IsDigitOf<c>));
    }
    return Narrow(out);
}

// Each case: the operation on `text`, what it answers, and the text left to read.
const ReadCase kReadCases[] = {
    {Op::ReadChar, "ab", "", "true a", "b"},
    {Op::ReadChar, "", "", "false #", ""},
    {Op::PeekChar, "ab", "", "a", "ab"},
    {Op::PeekChar, "", "", "eof", ""},
    {Op::GetChar, "ab", "", "a", "b"},
    {Op::GetChar, "", "", "eof", ""},
    {Op::ReadUntil, "a,b", ",", "a", ",b"},
    {Op::ReadUntil, "abc", ",", "abc", ""},
    {Op::ReadUntil, ",b", ",", "", ",b"},
    {Op::ReadPast, "a,b", ",", "a", "b"},
    {Op::ReadPast, "abc", ",", "abc", ""},
    {Op::ReadUntilText, "a-b--c", "--", "a-b", "--c"},
    {Op::ReadUntilText, "a-b-", "--", "a-b-", ""},
    {Op::ReadPastText, "a-b--c", "--", "a-b", "c"},
    {Op::ReadUntilSpace, "ab\tc", "", "ab", "\tc"},
    {Op::ReadPastSpace, "ab\tc", "", "ab", "c"},
    {Op::ReadUntilIC, "abxc", "X", "ab", "xc"},
    {Op::ReadUntilICText, "one END two", "end", "one ", "END two"},
    {Op::ReadPastIC, "abXc", "x", "ab", "c"},
    {Op::ReadPastICText, "one End two", "eND", "one ", " two"},
    {Op::ReadLine, "one\r\ntwo\n\nthree", "", "one", "two\n\nthree"},
    {Op::ReadLine, "\nthree", "", "", "three"},
    {Op::ReadLine, "ab\r\r\ncd", "", "ab", "cd"},
    {Op::ReadLine, "last\r", "", "last", ""},
    {Op::ReadLine, "", "", "", ""},
    {Op::ReadToEnd, "abc", "", "abc", ""},
    {Op::ReadToEnd, "", "", "", ""},
    {Op::ReadToPos, "abcdef", "3", "abc", "def"},
    {Op::ReadToPos, "abcdef", "100", "abcdef", ""},
    {Op::ReadToPos, "abcdef", "0", "", "abcdef"},
    {Op::ReadQuoted, "'a''b'x", "''", "true a'b", "x"},
    {Op::ReadQuoted, "'a''b'", "''", "true a'b", ""},
    {Op::ReadQuoted, "'a\\'b'x", "'\\", "true a'b", "x"},
    {Op::ReadQuoted, "'a\\\\'x", "'\\", "true a\\", "x"},
    {Op::ReadQuoted, "'abc", "''", "false abc", "'abc"},
    {Op::ReadQuoted, "'ab\\", "'\\", "false ab", "'ab\\"},
    {Op::ReadQuoted, "abc'", "''", "false", "abc'"},
    {Op::IsNext, "xy", "x", "true", "xy"},
    {Op::IsNext, "", "\xff", "false", ""},
    {Op::IsNextText, "abc", "ab", "true", "abc"},
    {Op::IsNextText, "a", "ab", "false", "a"},
    {Op::IsNextIC, "ABc", "ab", "true", "ABc"},
    {Op::Match, "xy", "x", "true", "y"},
    {Op::Match, "xy", "y", "false", "xy"},
    {Op::MatchText, "ac", "ab", "false", "ac"},
    {Op::MatchText, "a", "ab", "false", "a"},
    {Op::MatchText, "abc", "ab", "true", "c"},
    {Op::MatchText, "abc", "", "true", "abc"},
    {Op::MatchText, "", "", "false", ""},
    {Op::MatchIC, "A", "a", "true", ""},
    {Op::MatchChar, "xy", "x", "true", "y"},
    {Op::MatchChar, "xy", "y", "false", "xy"},
    {Op::MatchChar, "", "x", "false", ""},
    {Op::SkipIfSpace, "\tx", "", "true", "x"},
    {Op::SkipIfSpace, "x ", "", "false", "x "},
    {Op::SkipIfSpace, "", "", "false", ""},
    {Op::MatchICText, "True!", "TRUE", "true", "!"},
    {Op::MatchICText, "Tru", "TRUE", "false", "Tru"},
    {Op::MatchFollowedBySpace, "end x", "end", "true", "x"},
    {Op::MatchFollowedBySpace, "endx", "end", "false", "endx"},
    {Op::MatchFollowedBySpace, "ending", "end", "false", "ending"},
    {Op::MatchFollowedBySpace, "if", "if", "false", "if"},
    {Op::MatchFollowedBySpaceIC, "END\nx", "end", "true", "x"},
    {Op::SkipWhiteSpace, "  \tx", "", "3", "x"},
    {Op::SkipWhiteSpace, "x", "", "0", "x"},
    {Op::SkipWhiteSpace, " \r\n ", "", "4", ""},
    {Op::SkipPast, "ab;cd", ";", "3", "cd"},
    {Op::SkipPast, "abc", ";", "3", ""},
    {Op::SkipPastSpace, "ab cd", "", "3", "cd"},
    {Op::SkipWhileDigit, "123x", "", "3", "x"},
};

// Runs the table for one character type. Each row gets a new source, because the operation and the
// read of the rest both move the stream.
template <class c>
void RunReadCases()
{
    for (CoreKind core : StreamsTest::kAllCores) {
        for (const ReadCase& k : kReadCases) {
            TextSource<c> source(core, StreamsTest::Bytes(T<c>(k.text)));
            TextReadStreamT<c>& s = source.Reader();
            SCOPED_TRACE(std::string(StreamsTest::CoreName(core)) + ", " + std::to_string(sizeof(c)) +
                         "-byte text \"" + k.text + "\", argument \"" + k.arg + "\"");
            EXPECT_EQ(k.result, Run<c>(k, s));
            Textura::StringT<c> rest;
            s.ReadToEnd(rest);
            EXPECT_EQ(k.rest, Narrow(rest));
        }
    }
}

TEST(TextReading, CasesOverEveryCoreNarrow)
{
    RunReadCases<char>();
}

TEST(TextReading, CasesOverEveryCoreWide)
{
    RunReadCases<char16_t>();
}

// A wide stream of 5 bytes holds 2 characters; the odd byte is never a character
// and stops every reader without looping.
TEST(TextReading, TrailingPartialWideCharacterIsNoCharacter)
{
    for (CoreKind core : {CoreKind::Growing, CoreKind::File}) {
        SCOPED_TRACE(StreamsTest::CoreName(core));
        // The length is given because the text holds zero bytes, at which the constructor would
        // otherwise stop.
        TextSource<char16_t> source(core, std::string("a\0b\0c", 5));
        TextReadStreamT<char16_t>& s = source.Reader();
        Textura::StringT<char16_t> got;
        s.ReadUntil(got, u',');
        EXPECT_EQ(u"ab", got);
        char16_t ch = u'#';
        EXPECT_FALSE(s.ReadChar(ch));
        // One byte is still unread, so the stream is not at its end even though no further
        // character can be read. A loop that waits for AtEnd alone would never finish here.
        EXPECT_FALSE(s.AtEnd());
        EXPECT_EQ(4, s.Pos32());
        // The end character, the same answer as at a real end.
        EXPECT_EQ(0xFFFF, s.PeekChar());
        EXPECT_EQ(0, s.SkipWhiteSpace());
        char16_t buffer[4];
        EXPECT_EQ(0, s.SoftReadChars(buffer, 4));
        // The failed attempts have not consumed the odd byte.
        EXPECT_EQ(4, s.Pos32());
    }
}

TEST(TextReading, ExactCharacterReadRaisesWhenTooFewAreLeft)
{
    const char16_t text[] = u"abc";
    MemTextReadStreamW s(text, 3);
    // Four characters are 8 bytes and the block has 6, so the message reports the 2 that are
    // missing.
    char16_t got[4] = {};
    EXPECT_EQ(StreamsTest::ReadBeyond("MemStreamCore::CheckCanReadBytes", 2),
              StreamsTest::RaisedText([&] { s.ReadChars(got, 4); }));
    // The exact read checks before it copies, so the position is unchanged and the soft read below
    // still gets all three characters.
    EXPECT_EQ(0, s.Pos32());
    EXPECT_EQ(3, s.SoftReadChars(got, 4));
    EXPECT_EQ(u"abc", std::u16string(got, 3));

    StreamsTest::FileTextStreamT<char> file("abc");
    char bytes[4];
    EXPECT_EQ(StreamsTest::ReadBeyond("FileStreamCore::ReadBytes", 1),
              StreamsTest::RaisedText([&] { file.ReadChars(bytes, 4); }));
    // A negative count is refused by an assertion before any bytes are read.
    EXPECT_EQ("count >= 0", StreamsTest::RaisedAssertion([&] { file.ReadChars(bytes, -1); }));
}

// A stored byte with all bits set reads as the end does; ReadChar tells them apart.
TEST(TextReading, GetCharOfAStoredFFByteIsTheEndCharacter)
{
    MemTextReadStreamA s("\xff", 1);
    EXPECT_EQ(TextLiterals<char>::EofChar(), s.GetChar());
    EXPECT_EQ(TextLiterals<char>::EofChar(), s.GetChar());
    // GetChar has consumed the byte, so the stream is set back before ReadChar is tried on it.
    s.Seek32(0, dirBegin);
    char ch = 0;
    EXPECT_TRUE(s.ReadChar(ch));
    EXPECT_FALSE(s.ReadChar(ch));
}

TEST(TextReading, CharacterPositionsAndSeeks)
{
    Textura::StringT<char16_t> text = u"abcdef";
    MemTextReadStreamW s(text);
    // Byte 7 lies inside the fourth character. The character position rounds down: 7 / 2 = 3.
    s.Seek32(7, dirBegin);
    EXPECT_EQ(3, s.PosChar32());
    EXPECT_EQ(3, s.PosChar64());
    EXPECT_EQ(1, s.SeekChar32(-2, dirCur)); // byte 7 - 4 = 3, character 1
    // Relative to the end: 12 - 2 = 10 bytes, which is character 5, the last one.
    EXPECT_EQ(5, s.SeekChar64(-1, dirEnd));
    EXPECT_EQ(u'f', s.GetChar());
}

// Skips over the file-like core read blocks of 2048 bytes and one character more;
// the rest of the block after the stop is given back.
TEST(TextReading, SkipsAcrossBlocksGiveBackTheRestOfTheBlock)
{
    // 5000 characters run over more than two blocks, so the count has to add up across them, and
    // the x must still be there although its block was already read.
    StreamsTest::FileTextStreamT<char> narrow(std::string(5000, ' ') + "x  ");
    EXPECT_EQ(5000, narrow.SkipWhiteSpace());
    EXPECT_EQ('x', narrow.GetChar());

    std::string wide;
    for (int i = 0; i < 5000; ++i)
        wide += std::string(" \0", 2);
    wide += std::string("x\0", 2);
    StreamsTest::FileTextStreamT<char16_t> w(wide);
    // The 5000 spaces and the x itself, as SkipPast counts the delimiter.
    EXPECT_EQ(5001, w.SkipPast(u'x'));
    EXPECT_TRUE(w.AtEnd());
}

// Over a file the delimited readers read blocks and give back what follows the
// delimiter.
TEST(TextReading, DelimitedReadsAcrossBlocksOfAFile)
{
    StreamsTest::FileTextStreamT<char> s(std::string(5000, 'a') + "\r\nb,c");
    Textura::StringT<char> line;
    s.ReadLine(line, '\n', '\r');
    EXPECT_EQ(5000, line.Length());
    // 5000 characters and the two of the line end, which is consumed but not part of the line.
    EXPECT_EQ(5002, s.Pos32());
    s.ReadUntil(line, ',');
    EXPECT_EQ("b", line);
    // ReadUntil left the comma in the stream although the block that was read contained it.
    EXPECT_EQ(',', s.GetChar());
}

TEST(TextReading, ReadToPosOverAFileStopsAtThePosition)
{
    StreamsTest::FileTextStreamT<char16_t> s(
        StreamsTest::Bytes(StreamsTest::T<char16_t>(std::string(10000, 'a'))));
    Textura::StringT<char16_t> got;
    // The position is absolute and counted in characters. From the start 10 gives 10 characters,
    // or 20 bytes; the next call to 5000 therefore reads 5000 - 10 = 4990.
    s.ReadToPos(got, 10LL);
    EXPECT_EQ(10, got.Length());
    EXPECT_EQ(20, s.Pos32());
    s.ReadToPos(got, 5000);
    EXPECT_EQ(4990, got.Length());
    s.ReadToEnd(got);
    EXPECT_EQ(5000, got.Length());
}

TEST(TextReading, LiteralsAndLineEnds)
{
    EXPECT_EQ(u"\r\n", Textura::StringT<char16_t>(TextLiterals<char16_t>::Crlf()));
    EXPECT_EQ("true", Textura::StringT<char>(TextLiterals<char>::True()));
    EXPECT_EQ("false", Textura::StringT<char>(TextLiterals<char>::False()));
    EXPECT_EQ(u"0x", Textura::StringT<char16_t>(TextLiterals<char16_t>::HexRadixPrefix()));
    EXPECT_EQ(char(0xFF), TextLiterals<char>::EofChar());
    EXPECT_EQ(char16_t(0xFFFF), TextLiterals<char16_t>::EofChar());

    // The first line end of [first, last), for both character types: first and last
    // cut the range out of the text (a CR before first is outside it, and so is an
    // LF at or after last); lineEnd and next count from first, -1 for none.
    struct
    {
        const char* text;
        int from;
        int to; // -1: the end of the text
        int lineEnd;
        int next;
    } cases[] = {
        {"a\r\nb", 0, -1, 1, 3},        {"a\nb", 0, -1, 1, 2},           {"a\r\r\nb", 0, -1, 1, 4},
        {"\r\r", 0, -1, -1, -1},        {"x\ry\n", 0, -1, 3, 4},        {"", 0, -1, -1, -1},
        // no LF
        {"abc", 0, -1, -1, -1},          {"a\rb", 0, -1, -1, -1},         {"ab\ncd", 0, 2, -1, -1},
        {"ab\r\ncd", 0, 3, -1, -1},
        // an LF first, alone and before others
        {"\nab", 0, -1, 0, 1},           {"\n", 0, -1, 0, 1},             {"\n\n\r\n", 0, -1, 0, 1},
        {"ab\ncd", 2, -1, 0, 1},
        // CR runs before the LF reaching back to first, but never beyond it
        {"\r\n", 0, -1, 0, 2},          {"\r\r\r\nx", 0, -1, 0, 4},     {"\r\r\nx", 1, -1, 0, 2},
        {"\r\r\nx", 2, -1, 0, 1},       {"a\r\r\r\n", 2, -1, 0, 3},
        // lone CRs before the line end belong to the line
        {"\ra\nb", 0, -1, 2, 3},        {"a\r\rb\r\n", 0, -1, 4, 6},    {"\rx\r\r\n", 0, -1, 2, 5},
        // a CR run at the end is no line end yet; only the first line end counts
        {"ab\r\r\r", 0, -1, -1, -1},    {"a\r\r\nb", 0, 3, -1, -1},     {"a\nb\r", 0, -1, 1, 2},
        {"a\r\nb\r\n", 0, -1, 1, 3},
    };
    // Takes the row as a generic parameter so that it serves both tables, and the text as a
    // pointer to either character type.
    const auto check = [](const auto* text, int size, const auto& k) {
        const auto* first = text + k.from;
        const auto* last = text + (k.to < 0 ? size : k.to);
        // A range end before the end of the text shows that the search does not look past last:
        // "ab\ncd" cut at 2 has no line end.
        const auto* lineEnd = first;
        const auto* next = first;
        // Both results start out as first, so a search that left them untouched would give 0 and
        // fail the rows that expect -1. Null stands for no line end.
        Private::FindEndOfLine(first, last, lineEnd, next);
        EXPECT_EQ(k.lineEnd, lineEnd ? lineEnd - first : -1);
        EXPECT_EQ(k.next, next ? next - first : -1);
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&k - cases));
        const std::string narrow = k.text;
        check(narrow.c_str(), static_cast<int>(narrow.size()), k);
        // Widens unit by unit, which is enough because the rows are ASCII.
        const std::u16string wide(narrow.begin(), narrow.end());
        check(wide.c_str(), static_cast<int>(wide.size()), k);
    }
    // Wide units are compared whole: neither half of a unit is an LF or a CR.
    struct
    {
        // Units such as U+0D0A hold the bytes of CR and LF in one character. A search over bytes
        // would stop inside them.
        const char16_t* text;
        int from;
        int to;
        int lineEnd;
        int next;
    } wideCases[] = {
        {u"\u010A\u0D0A", 0, -1, -1, -1}, {u"\u0A0D\r\n", 0, -1, 1, 3}, {u"\u0D00\n", 0, -1, 1, 2},
        {u"x\u0D0D\r\nz", 0, -1, 2, 4},
    };
    for (const auto& k : wideCases) {
        SCOPED_TRACE(testing::Message() << "wide case " << (&k - wideCases));
        const std::u16string wide = k.text;
        check(wide.c_str(), static_cast<int>(wide.size()), k);
    }
}

} // namespace
