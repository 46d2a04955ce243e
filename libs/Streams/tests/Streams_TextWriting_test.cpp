/*
 * Checks the writing half of the text streams: line ends, indentation, number formats, and what
 * happens when a block is full. Most cases are short scripts that Play turns into calls on a
 * TextSink, which hides the three core kinds behind one write interface and returns the written
 * text for comparison. Settings such as radix, width and indentation belong to the stream and last
 * from one step to the next, so the order of steps matters. The later tests aim at sizes where the
 * writer changes its way of working, and at arguments it refuses.
 */
#include "Streams_TestSupport.h"
#include "Streams_TextCases.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>

namespace {

using namespace Streams;
using StreamsTest::CoreKind;
using StreamsTest::Narrow;
using StreamsTest::RaisedAssertion;
using StreamsTest::T;

// A text-writing stream of one core kind (a memory block of `room` characters),
// reached through its write interface.
template <class c>
class TextSink
{
public:
    // Sets m_pStream for each kind, and one of the two other pointers where the contents have to
    // be fetched from the concrete stream. The room matters only for the memory block, which can't
    // grow: a write beyond it raises.
    explicit TextSink(CoreKind kind, int room = 400)
    {
        switch (kind) {
        case CoreKind::Growing:
            m_pGrowing = DynamicMemTextWriteStreamT<c>::Create();
            m_pStream = m_pGrowing;
            break;
        case CoreKind::Memory:
            // Must have its full size before the stream is created, as the stream writes straight
            // into this storage. Resizing the string later would leave the stream with stale
            // pointers.
            m_Block.assign(static_cast<std::size_t>(room), c('.'));
            m_pStream = MemTextWriteStreamT<c>::Create(m_Block.data(), m_Block.data() + m_Block.size());
            break;
        case CoreKind::File:
            m_pFile = Holdwell::CoPtr<StreamsTest::FileTextStreamT<c>>(new StreamsTest::FileTextStreamT<c>(),
                                                                       false);
            m_pStream = m_pFile;
            break;
        }
    }

    // The reference is good for as long as the sink lives.
    TextWriteStreamT<c>& Stream() { return *m_pStream; }

    // What was written, as ASCII.
    std::string Written()
    {
        if (m_pGrowing)
            return Narrow(m_pGrowing->GetString());
        if (m_pFile) {
            const std::string bytes = m_pFile->Contents();
            // The file holds bytes, so they are viewed as characters of type c and the count is
            // divided by the size of one.
            return Narrow(reinterpret_cast<const c*>(bytes.data()),
                          static_cast<int>(bytes.size() / sizeof(c)));
        }
        // Pos32 counts bytes, and after writing from the start it marks the end of the text. The
        // dots behind it are not part of the result.
        return Narrow(m_Block.data(), m_pStream->Pos32() / static_cast<int>(sizeof(c)));
    }

private:
    // Declared before m_pStream and so destroyed after it: the block outlives the stream that
    // points into it.
    std::basic_string<c> m_Block;
    Holdwell::CoPtr<TextWriteStreamT<c>> m_pStream;
    Holdwell::CoPtr<DynamicMemTextWriteStreamT<c>> m_pGrowing;
    Holdwell::CoPtr<StreamsTest::FileTextStreamT<c>> m_pFile;
};

// Runs a script of writes: steps separated by '|', each "name" or "name:argument".
template <class c>
void Play(TextWriteStreamT<c>& s, const std::string& script)
{
    std::size_t at = 0;
    // With <= a script that ends in '|' yields one more, empty step, which is ignored. After the
    // last step at is size + 1 and the loop ends.
    while (at <= script.size()) {
        std::size_t end = script.find('|', at);
        if (end == std::string::npos)
            end = script.size();
        const std::string step = script.substr(at, end - at);
        at = end + 1;
        // Splits at the first colon, so an argument may contain further colons, but never a '|'.
        const std::size_t colon = step.find(':');
        const std::string name = step.substr(0, colon);
        const std::string arg = colon == std::string::npos ? "" : step.substr(colon + 1);
        // The character for ch, raw, rep and fill. For rep the count follows it directly: "rep:-3"
        // writes '-' three times, and "rep:y-1" asks for -1 and writes nothing.
        const c first = arg.empty() ? c(0) : c(static_cast<unsigned char>(arg[0]));
        if (name == "indent")
            s.Indent();
        else if (name == "unindent")
            s.Unindent();
        else if (name == "eol")
            s.WriteEndOfLine();
        else if (name == "w")
            s.WriteString(T<c>(arg));
        else if (name == "ch")
            s.WriteChar(first);
        else if (name == "raw")
            s.PutCharRaw(first);
        else if (name == "indentnow")
            s.WriteIndent();
        else if (name == "rep")
            s.WriteRepeated(first, std::stoi(arg.substr(1)));
        else if (name == "noindent")
            s.SetNoIndent(arg == "1");
        else if (name == "bool")
            s.WriteBool(arg == "1");
        else if (name == "radix")
            s.SetRadix(std::stoi(arg));
        else if (name == "show")
            s.SetShowRadix(arg == "1");
        else if (name == "width")
            s.SetWidth(std::stoi(arg));
        else if (name == "fill")
            s.SetFillChar(first);
        else if (name == "precision")
            s.SetPrecision(std::stoi(arg));
        else if (name == "short")
            s.WriteNumber(static_cast<short>(std::stoi(arg)));
        else if (name == "ushort")
            s.WriteNumber(static_cast<unsigned short>(std::stoul(arg)));
        else if (name == "int")
            s.WriteNumber(static_cast<int>(std::stoll(arg)));
        else if (name == "uint")
            s.WriteNumber(static_cast<unsigned int>(std::stoul(arg)));
        else if (name == "int64")
            s.WriteNumber(std::stoll(arg));
        else if (name == "uint64")
            s.WriteNumber(std::stoull(arg));
        else if (name == "ulong")
            s.WriteNumber(std::stoul(arg));
        else if (name == "float")
            s.WriteNumber(std::stof(arg));
        else if (name == "double")
            s.WriteNumber(std::stod(arg));
        else if (!name.empty())
            FAIL() << "unknown step " << name;
    }
}

// A script for Play and the complete text it must leave in the sink.
struct WriteCase
{
    const char* script;
    const char* text;
};

// Indentation is written when text starts on a new line, not when Indent is called, so
// "w:x|indent|eol|eol" leaves the first line end bare and indents the second. Raw characters and
// repeats do not trigger it; it waits for the next normal write. Width counts the digits without
// the radix prefix: 255 in radix 16 with width 8 is 0x and eight digits. Floating point ignores
// radix and width and cuts surplus digits: 0.999 with precision 2 is 0.99.
const WriteCase kWriteCases[] = {
    // line ends and indentation
    {"w:a\nb", "a\r\nb"},
    {"w:a\r\nb", "a\r\nb"},
    {"w:a\r\r\nb", "a\r\nb"},
    {"w:a\rb", "a\rb"},
    {"w:a\n\rb", "a\r\n\rb"},
    {"ch:\r|ch:\n", "\r\r\n"},
    {"indent|indent|w:a\nb", "    a\r\n    b"},
    {"indent|w:x|w:y\n", "  xy\r\n"},
    {"w:x|indent|w:y\n|w:z", "xy\r\n  z"},
    {"w:x|indent|eol|eol", "x\r\n  \r\n"},
    {"w:x|indent|w:a\n\nb", "xa\r\n  \r\n  b"},
    {"indent|rep:-3|w:a", "---  a"},
    {"w:x\n|indent|noindent:1|w:a|noindent:0|w:\nb", "x\r\na\r\n  b"},
    {"indent|indent|unindent|unindent|unindent|w:a\nb", "a\r\nb"},
    {"indent|w:|w:\n", "  \r\n"},
    {"w:x\n|indent|w:|eol", "x\r\n  \r\n"},
    {"rep:\n2|rep:x0|rep:y-1", "\n\n"},
    {"indent|w:a\n|raw:\n|raw:b|w:c", "  a\r\n\nb  c"},
    {"indent|indentnow|w:a", "    a"},
    // several lines in one write, and a write that ends a line before the next one
    {"indent|w:a\nb\r\nc\n|w:d\n\ne", "  a\r\n  b\r\n  c\r\n  d\r\n  \r\n  e"},
    {"w:x|indent|indent|w:\n\n|unindent|w:y\n", "x\r\n    \r\n  y\r\n"},
    {"indent|noindent:1|w:a\nb\n|w:c", "a\r\nb\r\nc"},
    // more line ends in one write than the text writer keeps from its measure
    {"indent|w:1\n2\n3\n4\n5\n6\n7\n8\n9\r\r\n10\n\n|w:e",
     "  1\r\n  2\r\n  3\r\n  4\r\n  5\r\n  6\r\n  7\r\n  8\r\n  9\r\n  10\r\n  \r\n  e"},
    {"indent|noindent:1|indentnow|w:a", "a"},
    {"bool:1|ch: |bool:0", "true false"},
    // integers
    {"int:255", "255"},
    {"short:-32768", "-32768"},
    {"ushort:65535", "65535"},
    {"uint:4294967295", "4294967295"},
    {"uint64:18446744073709551615", "18446744073709551615"},
    {"int:-2147483648", "-2147483648"},
    {"int64:-9223372036854775808", "-9223372036854775808"},
    {"ulong:4294967295", "4294967295"},
    {"radix:16|int:255", "0xFF"},
    {"radix:16|show:0|int:255", "FF"},
    {"radix:16|int:0", "0x0"},
    {"radix:16|int:-255", "0x-FF"},
    {"radix:8|int:8", "010"},
    {"radix:2|int:5", "2r101"},
    {"radix:36|int:35", "36rZ"},
    {"radix:16|width:8|fill:0|int:255", "0x000000FF"},
    {"radix:16|width:2|fill:0|int:255", "0xFF"},
    {"width:6|int:-42", "   -42"},
    {"width:-5|int:7", "7"},
    {"radix:16|int:1|int:2|double:1.5", "0x10x21.500000"},
    {"indent|w:a\n|radix:16|int:1", "  a\r\n  0x1"},
    // floating point: cut, not rounded
    {"double:2.5", "2.500000"},
    {"precision:0|double:2.5", "2"},
    {"precision:2|double:0.999", "0.99"},
    {"precision:2|double:-0.25", "-0.25"},
    {"double:-0", "0.000000"},
    {"precision:3|float:12.5", "12.500"},
    {"width:9|radix:16|double:3", "3.000000"},
    {"precision:0|double:1e20", "100000000000000000000"},
    {"double:nan", "nan"},
    {"precision:1|double:inf|ch: |double:-inf", "inf -inf"},
};

template <class c>
void RunWriteCases()
{
    for (CoreKind core : StreamsTest::kAllCores) {
        for (const WriteCase& k : kWriteCases) {
            SCOPED_TRACE(std::string(StreamsTest::CoreName(core)) + ", " + std::to_string(sizeof(c)) +
                         "-byte text, script \"" + k.script + "\"");
            // A new sink per script, since indentation and number settings would otherwise carry
            // over.
            TextSink<c> sink(core);
            Play(sink.Stream(), k.script);
            EXPECT_EQ(k.text, sink.Written());
        }
    }
}

TEST(TextWriting, CasesOverEveryCoreNarrow)
{
    RunWriteCases<char>();
}

TEST(TextWriting, CasesOverEveryCoreWide)
{
    RunWriteCases<char16_t>();
}

// The width is cut to 128 characters, and so is the text of a number: a precision
// of 200 gives 128 characters in all.
TEST(TextWriting, NumberTextsStopAt128Characters)
{
    DynamicMemTextWriteStreamA s;
    s.SetWidth(300);
    s.WriteNumber(7);
    // 127 fill characters and one digit make 128, not the 300 asked for.
    EXPECT_EQ(std::string(127, ' ') + "7", std::string(s.GetString().c_str(), s.GetString().Length()));
    s.Clear();
    s.SetWidth(0);
    s.SetPrecision(200);
    s.WriteNumber(1.0 / 3);
    // "0." and 126 digits.
    EXPECT_EQ(128, s.GetString().Length());
    EXPECT_EQ("0.3333", std::string(s.GetString().c_str(), 6));
    s.Clear();
    s.SetPrecision(2);
    s.WriteNumber(std::numeric_limits<double>::max());
    // The largest double has 309 digits before the point. The text keeps its first 128, so the
    // leading digits are right but the number is no longer whole.
    EXPECT_EQ(128, s.GetString().Length());
    EXPECT_EQ("1797693134862315", std::string(s.GetString().c_str(), 16));
}

// Every radix's text, prefix included, reads back through ReadNumber with radix 0.
TEST(TextWriting, EveryRadixReadsBackWithRadixZero)
{
    std::mt19937_64 random(5);
    for (int radix = 2; radix <= 36; ++radix) {
        DynamicMemTextReadWriteStreamW s;
        s.SetRadix(radix);
        // Besides the limits, radix - 1 is the largest single digit and radix the first number of
        // two digits.
        std::vector<long long> values = {0, 1, LLONG_MAX, static_cast<long long>(radix), radix - 1LL};
        // Shifting by 1 to 63 clears the top bit, so the values are never negative, and varies
        // their length.
        for (int i = 0; i < 40; ++i)
            values.push_back(static_cast<long long>(random() >> (1 + random() % 63)));
        for (long long v : values) {
            s.WriteNumber(v);
            // Separates the numbers; ReadNumber skips the space before the next one. The last
            // number has none after it, so the stream must be at its end once that is read.
            s.WriteChar(u' ');
        }
        s.WriteNumber(static_cast<unsigned long long>(ULLONG_MAX));
        // Reading starts where the last write ended, so the stream has to go back to the
        // beginning.
        s.Seek32(0, dirBegin);
        for (long long v : values) {
            // No value in the list is negative, so -1 can't be mistaken for a result.
            long long got = -1;
            ASSERT_TRUE(s.ReadNumber(got, 0)) << "radix " << radix << " value " << v;
            EXPECT_EQ(v, got) << "radix " << radix;
        }
        unsigned long long top = 0;
        ASSERT_TRUE(s.ReadNumber(top, 0));
        EXPECT_EQ(ULLONG_MAX, top) << "radix " << radix;
        EXPECT_TRUE(s.AtEnd());
    }
}

TEST(TextWriting, SettersReturnTheOldValueAndTheRadixIsChecked)
{
    DynamicMemTextReadWriteStreamA s;
    EXPECT_EQ(10, s.GetRadix());
    EXPECT_TRUE(s.GetShowRadix());
    EXPECT_EQ(' ', s.GetFillChar());
    EXPECT_EQ(0, s.GetWidth());
    EXPECT_EQ(6, s.GetPrecision());
    EXPECT_EQ(0, s.GetIndent());
    EXPECT_EQ(2, s.GetIndentStep());
    EXPECT_FALSE(s.GetNoIndent());
    EXPECT_EQ(0, s.SetWidth(5));
    // Returns the 5 set on the line before, so a caller can put an old setting back.
    EXPECT_EQ(5, s.SetWidth(0));
    EXPECT_EQ(10, s.SetRadix(36));
    // The assertion text is the failed condition. The limits 2 and 36 are themselves allowed.
    EXPECT_EQ("2 <= val", RaisedAssertion([&] { s.SetRadix(1); }));
    EXPECT_EQ("val <= 36", RaisedAssertion([&] { s.SetRadix(37); }));
    // A refused radix leaves the earlier one in force.
    EXPECT_EQ(36, s.GetRadix());
    EXPECT_EQ(2, s.SetIndentStep(4));
    s.Indent();
    // Counted in characters, not in levels: one Indent with a step of 4.
    EXPECT_EQ(4, s.GetIndent());
    // A setting made through one interface is seen through the others.
    const Holdwell::CoPtr<DynamicMemTextReadWriteStreamA> self(&s, true);
    // The stream is a local variable declared before these pointers, so they release it before it
    // is destroyed.
    ITextWriteStreamAPtr writer(self);
    writer->SetFillChar('*');
    EXPECT_EQ('*', s.GetFillChar());
    ITextReadWriteStreamAPtr both(writer);
    EXPECT_EQ('*', both->GetFillChar());
}

TEST(TextWriting, ArgumentChecksAndBlockEnds)
{
    DynamicMemTextWriteStreamW s;
    EXPECT_EQ("srcLen >= 0", RaisedAssertion([&] { s.WriteChars(u"x", -1); }));
    // Null is accepted only together with a length of 0.
    EXPECT_EQ("src != NULL || srcLen == 0", RaisedAssertion([&] { s.WriteChars(nullptr, 3); }));
    // A null string counts as an empty one here and writes nothing.
    s.WriteString(static_cast<const char16_t*>(nullptr));
    s.WriteString(u"abc", 0);
    EXPECT_TRUE(s.IsEmpty());

    char16_t block[4];
    MemTextWriteStreamW m(block, 4);
    m.WriteString(u"ab");
    // The block has 8 bytes and "ab" takes 4. Three more characters need 6, which is 2 too many.
    EXPECT_EQ(StreamsTest::WriteBeyond("MemStreamCore::CheckCanWriteBytes", 2),
              StreamsTest::RaisedText([&] { m.WriteRepeated(u'x', 3); }));
    // The run that failed wrote nothing, not even the part that would have fitted.
    EXPECT_EQ(4, m.Pos32());
    EXPECT_EQ(StreamsTest::WriteBeyond("MemStreamCore::CheckCanWriteBytes", 2),
              StreamsTest::RaisedText([&] { m.WriteNumber(123); }));

    // A text of several lines that does not fit is written up to the piece that fails.
    MemTextWriteStreamW lines(block, 4);
    EXPECT_EQ(StreamsTest::WriteBeyond("MemStreamCore::CheckCanWriteBytes", 4),
              StreamsTest::RaisedText([&] { lines.WriteString(u"a\nbcd"); }));
    // "a" takes 2 bytes and the line end 4, which gives 6. "bcd" would then end at 12, 4 beyond
    // the block, so this piece is missing as a whole.
    EXPECT_EQ(6, lines.Pos32());
    EXPECT_EQ(std::u16string(u"a\r\n"), std::u16string(block, 3));
}

// One write of many lines at every depth of indentation: each line after a line end
// starts with the indentation, and a line end that ends the write leaves it waiting.
// The depths reach past what the text writer lays out once for all line ends, the
// line counts past the line ends it keeps from measuring.
TEST(TextWriting, ManyLinesAtDepthInOneWrite)
{
    for (CoreKind core : StreamsTest::kAllCores) {
        for (const int depth : {0, 1, 31, 32, 40}) {
            for (const int lines : {1, 31, 32, 33, 70}) {
                SCOPED_TRACE(std::string(StreamsTest::CoreName(core)) + ", depth " + std::to_string(depth) +
                             ", " + std::to_string(lines) + " lines");
                // The longest text, 70 lines at depth 40, has just under 6000 characters, so the
                // memory block never runs out.
                TextSink<char16_t> sink(core, 20000);
                TextWriteStreamT<char16_t>& s = sink.Stream();
                // Written before the indentation is set, so the first line starts at the margin
                // and the first line end comes in the middle of a line.
                s.WriteString(u"<");
                for (int i = 0; i < depth; ++i)
                    s.Indent();
                std::string text;
                std::string expected = "<";
                // Two spaces per level, the default step.
                const std::string indentation(static_cast<std::size_t>(2 * depth), ' ');
                for (int i = 0; i < lines; ++i) {
                    // Alternates LF and CR LF; both must come out as CR LF.
                    text += (i % 2 ? "\r\n" : "\n") + std::to_string(i);
                    expected += "\r\n" + indentation + std::to_string(i);
                }
                text += "\n";
                expected += "\r\n";
                s.WriteString(T<char16_t>(text));
                s.WriteString(u">");
                // The line end at the end of the first write has left the indentation waiting, and
                // the ">" of the second write brings it out.
                expected += indentation + ">";
                EXPECT_EQ(expected, sink.Written());
            }
        }
    }
}

// A growing stream lays a write out in the room it has beyond its data when all of
// it fits there, and otherwise the measured way: the text is the same for every
// room, also one that runs out in the middle of the write.
TEST(TextWriting, AWriteIsTheSameWhateverRoomTheGrowingStreamHas)
{
    const std::string expected = "<a\r\n    b\r\n    \r\n    c\r\n    >";
    // From no room at all to 31 characters, two more than the 29 of the whole text, so the limit
    // falls once on every position in it.
    for (int room = 0; room <= static_cast<int>(expected.size()) + 2; ++room) {
        SCOPED_TRACE("room " + std::to_string(room));
        const auto s = DynamicMemTextWriteStreamT<char>::Create();
        s->WriteString("<");
        s->PreAlloc(room);
        s->Indent();
        s->Indent();
        s->WriteString("a\nb\r\n\nc\n");
        s->WriteString(">");
        EXPECT_EQ(expected, Narrow(s->GetString()));
    }
}

// Runs of 1024 characters and more are built on the heap before they reach the file.
TEST(TextWriting, LongRunsReachAFileWhole)
{
    StreamsTest::FileTextStreamT<char16_t> s;
    // 2000 characters are above the limit of 1024, and with 2 bytes each they make 4000 bytes.
    s.WriteRepeated(u'=', 2000);
    EXPECT_EQ(4000, s.Pos32());
    EXPECT_EQ(4000u, s.Contents().size());
    // The low byte of the last character, which starts at 2 * 1999 = 3998.
    EXPECT_EQ('=', s.Contents()[3998]);
}

} // namespace
