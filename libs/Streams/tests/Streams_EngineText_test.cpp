// The text operations the index engine calls directly: the lines of a narrow file
// with LF as delimiter and CR trimmed, the one-character tests at the end of a file,
// wide text composed in memory with CR LF line ends and indentation, the raw
// character, and lines made wide in the ANSI code page.
#include "Streams_TestSupport.h"
#include "Streams_TextCases.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace Streams;

// CR and LF made visible, anything above 0x7F as \u followed by four hex digits.
std::string Visible(const std::u16string& text)
{
    std::string out;
    for (char16_t ch : text) {
        if (ch == u'\r')
            out += "<CR>";
        else if (ch == u'\n')
            out += "<LF>";
        else if (ch < 0x80)
            out += static_cast<char>(ch);
        else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(ch));
            out += hex;
        }
    }
    return out;
}
std::string Visible(const std::string& bytes)
{
    return Visible(std::u16string(bytes.begin(), bytes.end()));
}

// Every line of a narrow file, each followed by "|", until the file is at its end.
std::string Lines(const std::string& bytes)
{
    Holdwell::CoPtr<StreamsTest::FileTextStreamT<char>> file(new StreamsTest::FileTextStreamT<char>(bytes),
                                                             false);
    std::string out;
    while (!file->AtEnd()) {
        Textura::StringT<char> line;
        file->ReadLine(line, '\n', '\r');
        out += Visible(std::string(line.c_str(), line.Length())) + "|";
    }
    return out;
}

// The wide text a growing memory stream holds after "a" and then, indented by 2, a
// script of writes. (A stream indented before its first write indents its first line
// too.)
std::string Composed(const std::function<void(DynamicMemTextWriteStreamT<char16_t>&)>& script)
{
    const auto stream = DynamicMemTextWriteStreamT<char16_t>::Create();
    stream->WriteString(u"a");
    stream->Indent();
    script(*stream);
    const Textura::StringT<char16_t> text = stream->GetString();
    return Visible(std::u16string(text.c_str(), text.Length()));
}

struct EngineTextCase
{
    const char* what;
    std::function<std::string()> run;
    const char* expected;
};

TEST(EngineText, LinesTestsCompositionAndConversion)
{
    const EngineTextCase cases[] = {
        {"lines of a, CR, LF, b, LF", [] { return Lines("a\r\nb\n"); }, "a|b|"},
        {"every trailing CR dropped", [] { return Lines("x\r\r\n"); }, "x|"},
        {"a CR inside a line stays", [] { return Lines("a\rb\n"); }, "a<CR>b|"},
        {"the last line without LF comes whole", [] { return Lines("a\nlast"); }, "a|last|"},
        {"an empty line is an empty string", [] { return Lines("a\n\nb\n"); }, "a||b|"},
        {"MatchChar at the end of a file",
         [] {
             Holdwell::CoPtr<StreamsTest::FileTextStreamT<char>> file(
                 new StreamsTest::FileTextStreamT<char>("a"), false);
             const bool first = file->MatchChar('a');
             const bool atEnd = file->MatchChar('a');
             return std::to_string(first) + std::to_string(atEnd) + " at " + std::to_string(file->Pos32());
         },
         "10 at 1"},
        {"MatchChar and SkipIf consume only a match",
         [] {
             const char16_t text[] = u"(x";
             const auto s = MemTextReadStreamT<char16_t>::Create(text, text + 2);
             const bool miss = s->MatchChar(u')');
             const bool hit = s->MatchChar(u'(');
             const bool space = s->SkipIf([](char16_t ch) { return ch == u' '; });
             return std::to_string(miss) + std::to_string(hit) + std::to_string(space) + " at " +
                    std::to_string(s->PosChar32());
         },
         "010 at 1"},
        {"a, LF, b indented by 2", [] { return Composed([](auto& s) { s.WriteString(u"\nb"); }); },
         "a<CR><LF>  b"},
        {"a line end at the end defers the indentation",
         [] {
             return Composed([](auto& s) {
                 s.WriteString(u"\n");
                 s.WriteString(u"b");
             });
         },
         "a<CR><LF>  b"},
        {"nothing after a final line end", [] { return Composed([](auto& s) { s.WriteString(u"\n"); }); },
         "a<CR><LF>"},
        {"CRs before an LF are one line end",
         [] { return Composed([](auto& s) { s.WriteString(u"\r\r\nb"); }); }, "a<CR><LF>  b"},
        {"indentation switched off",
         [] {
             return Composed([](auto& s) {
                 s.SetNoIndent(true);
                 s.WriteString(u"\nb");
                 s.WriteIndent();
             });
         },
         "a<CR><LF>b"},
        {"PutCharRaw of LF is a bare LF",
         [] {
             return Composed([](auto& s) {
                 s.PutCharRaw(u'\n');
                 s.WriteIndent();
                 s.PutCharRaw(u'x');
             });
         },
         "a<LF>  x"},
        {"AssignCP of 0x80 0xE4",
         [] {
             Textura::StringT<char16_t> s;
             AssignCP(s, "\x80\xE4", 2);
             return Visible(std::u16string(s.c_str(), s.Length()));
         },
         "\\u20AC\\u00E4"},
        {"AssignCP of nothing",
         [] {
             Textura::StringT<char16_t> s;
             AssignCP(s, "", 0);
             return std::to_string(s.Length());
         },
         "0"},
    };
    for (const EngineTextCase& k : cases)
        EXPECT_EQ(k.expected, k.run()) << k.what;
}

} // namespace
