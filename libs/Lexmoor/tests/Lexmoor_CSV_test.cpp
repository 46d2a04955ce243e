#include "Lexmoor_TestSupport.h"

#include "Lexmoor_CSV.h"

#include <Holdwell_RefObject.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_MemTypedStreams.h>
#include <Streams_TextStreams.h>

#include <kelmar/testing/Files.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace Lexmoor;
using LexmoorTest::A;
using Lines = std::vector<std::vector<std::string>>;

// Collects the lines a reader hands out.
struct Collector
{
    Lines lines;
    int fields = 0;
    void Field(const CSVReader*, const Textura::StringT<char>&) { ++fields; }
    void Line(const CSVReader*, const CSVLine& line)
    {
        std::vector<std::string> fields;
        for (int i = 0; i < line.Count(); ++i)
            fields.push_back(A(line[i]));
        lines.push_back(fields);
    }
};

Lines Read(const std::string& text, char separator = ';', Collector* into = nullptr)
{
    Collector local;
    Collector& collector = into ? *into : local;
    Holdwell::AutoPtr<CSVReader> reader(new Holdwell::AutoObjectBase<CSVReader>());
    reader->m_cSeparator = separator;
    reader->OnReadField.Bind<Collector, &Collector::Field>(&collector);
    reader->OnReadLine.Bind<Collector, &Collector::Line>(&collector);
    EXPECT_TRUE(reader->ReadFromStream(Streams::ITextReadStreamAPtr(
        Streams::MemTextReadStreamT<char>::Create(text.data(), text.data() + text.size()))));
    return collector.lines;
}

CSVLine Items(const std::vector<std::string>& fields)
{
    CSVLine items;
    for (const std::string& field : fields)
        items.Add(Textura::StringT<char>(field.data(), static_cast<int>(field.size())));
    return items;
}

// Each line written with a line end, the last one only when `endLast`.
std::string Write(const Lines& lines, bool endLast, bool alwaysQuote = false)
{
    const auto stream = Streams::DynamicMemTextWriteStreamT<char>::Create();
    CSVWriter writer{Streams::ITextWriteStreamAPtr(stream)};
    writer.m_bAlwaysQuote = alwaysQuote;
    for (size_t i = 0; i < lines.size(); ++i)
        writer.WriteLineItems(Items(lines[i]), endLast || i + 1 < lines.size());
    return A(stream->GetString());
}

TEST(CSVReader, SplitsFieldsAndLines)
{
    struct Case
    {
        const char* name;
        std::string text;
        Lines lines;
    };
    const Case cases[] = {
        {"line with CR LF", "a;b;c\r\n", {{"a", "b", "c"}}},
        {"no final line end", "a;b", {{"a", "b"}}},
        {"separator at the end", "a;", {{"a", ""}}},
        {"separator before CR LF", "a;\r\n", {{"a", ""}}},
        {"empty field", "a;;b\r\n", {{"a", "", "b"}}},
        {"empty line", "a\r\n\r\nb", {{"a"}, {""}, {"b"}}},
        {"empty input", "", {}},
        {"blank input", " \t\r\n ", {}},
        {"leading blanks skipped", "  x ; y \r\n", {{"x ", " y "}}},
        {"quoted separator", "\"x;y\"", {{"x;y"}}},
        {"doubled quote", "\"a\"\"b\";c", {{"a\"b", "c"}}},
        {"quotes inside a field", "a\"b;c\"d", {{"ab;cd"}}},
        {"escaped separator", "a\\;b", {{"a;b"}}},
        {"escaped quote inside quotes", "\"a\\\"b\"", {{"a\"b"}}},
        {"line ends inside quotes", "\"a\r\nb\nc\"\r\n", {{"a\r\nb\nc"}}},
        {"ends in a line feed", "a\nb\n", {{"a"}, {"b"}}},
        {"ends in a closing quote", "a;\"b\"", {{"a", "b"}}},
        {"quoted empty field at the end", "a\r\n\"\"", {{"a"}, {""}}},
        {"two line feeds are one line end", "a\n\nb", {{"a"}, {"b"}}},
        {"CR takes only a following LF", "a\rx;y\r\rz", {{"a"}, {"x", "y"}, {""}, {"z"}}},
        {"open quote at the end", "\"ab", {{"ab"}}},
        {"bytes as they are", "\xe4\x01;\t", {{"\xe4\x01", "\t"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.lines, Read(c.text));
    }
}

TEST(CSVReader, AnEscapeAtTheEndRaisesAfterTheEarlierLines)
{
    Collector collector;
    EXPECT_EQ("Unexpected end of input stream",
              LexmoorTest::MessageOf([&] { Read("a;b\r\nc\\", ';', &collector); }));
    EXPECT_EQ((Lines{{"a", "b"}}), collector.lines);
}

TEST(CSVReader, HandsOutEveryField)
{
    Collector collector;
    Read("a;b\r\nc", ';', &collector);
    EXPECT_EQ(3, collector.fields);
}

TEST(CSVReader, ReadsTheExamplesOfTheCommonFormat)
{
    // The examples of RFC 4180, section 2, with "," as separator.
    struct Case
    {
        std::string text;
        Lines lines;
    };
    const Case cases[] = {
        {"aaa,bbb,ccc\r\nzzz,yyy,xxx\r\n", {{"aaa", "bbb", "ccc"}, {"zzz", "yyy", "xxx"}}},
        {"aaa,bbb,ccc\r\nzzz,yyy,xxx", {{"aaa", "bbb", "ccc"}, {"zzz", "yyy", "xxx"}}},
        {"field_name,field_name,field_name\r\naaa,bbb,ccc\r\nzzz,yyy,xxx\r\n",
         {{"field_name", "field_name", "field_name"}, {"aaa", "bbb", "ccc"}, {"zzz", "yyy", "xxx"}}},
        {"aaa,bbb,ccc", {{"aaa", "bbb", "ccc"}}},
        {"\"aaa\",\"bbb\",\"ccc\"\r\nzzz,yyy,xxx", {{"aaa", "bbb", "ccc"}, {"zzz", "yyy", "xxx"}}},
        {"\"aaa\",\"b\r\nbb\",\"ccc\"\r\nzzz,yyy,xxx", {{"aaa", "b\r\nbb", "ccc"}, {"zzz", "yyy", "xxx"}}},
        {"\"aaa\",\"b\"\"bb\",\"ccc\"", {{"aaa", "b\"bb", "ccc"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.lines, Read(c.text, ','));
    }
}

TEST(CSVReader, KnowsTheBrokenBytes)
{
    const CSVReader* reader = new Holdwell::AutoObjectBase<CSVReader>();
    Holdwell::AutoPtrC<CSVReader> held(reader);
    std::string broken;
    for (int b = 0; b < 256; ++b)
        broken += reader->IsBrokenChar(static_cast<char>(b)) ? '1' : '0';
    EXPECT_EQ(std::string(9, '1') + "0" + std::string(22, '1') + std::string(95, '0') + std::string(129, '1'),
              broken);
}

TEST(CSVWriter, QuotesAndEscapesItems)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> items;
        std::string written;
    };
    const Case cases[] = {
        {"plain", {"a", "b"}, "a;b\r\n"},
        {"space", {"a b"}, "\"a b\"\r\n"},
        {"escape", {"a\\b"}, "a\\\\b\r\n"},
        {"quote", {"a\"b"}, "\"a\"\"b\"\r\n"},
        {"space and escape", {"a \\"}, "\"a \\\\\"\r\n"},
        {"separator", {"a;b"}, "\"a;b\"\r\n"},
        {"empty item among others", {"", "x", ""}, ";x;\r\n"},
        {"only item empty", {""}, "\"\"\r\n"},
        {"high byte", {"\xe4"}, "\"\xe4\"\r\n"},
        {"zero byte", {std::string("a\0b", 3)}, "\"a0b\"\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.written, Write({c.items}, true));
    }
    EXPECT_EQ("\"a\";\"\";\"b\\\\\"\r\n", Write({{"a", "", "b\\"}}, true, true));
}

TEST(CSVWriter, ContinuesALineAcrossCallsWithoutEnd)
{
    const auto stream = Streams::DynamicMemTextWriteStreamT<char>::Create();
    CSVWriter writer{Streams::ITextWriteStreamAPtr(stream)};
    writer.WriteLineItems(Items({"a", "b"}), false);
    writer.WriteLineItems(Items({"c"}), true);
    EXPECT_EQ("a;bc\r\n", A(stream->GetString()));
}

TEST(CSVWriter, WritesWideLinesWithoutAFinalLineEnd)
{
    const auto stream = Streams::DynamicMemTextWriteStreamT<char>::Create();
    CSVWriter writer{Streams::ITextWriteStreamAPtr(stream)};
    vosk::ArrayT<Textura::StringT<char16_t>> lines;
    lines.Add(u"x");
    lines.Add(u"\u20ac y");
    writer.WriteLines(vosk::IteratorT_<Textura::StringT<char16_t>>(
        vosk::ArrayIteratorT<Textura::StringT<char16_t>>(&lines)));
    EXPECT_EQ("x\r\n\"\x80 y\"", A(stream->GetString()));
}

TEST(CSVWriter, RandomFieldsReadBackUnchanged)
{
    const char alphabet[] = {'a', 'b', ';', '"', '\r', '\n', '\\', ' '};
    std::mt19937 random(17);
    for (int round = 0; round < 500; ++round) {
        Lines lines(1 + random() % 4);
        for (auto& line : lines) {
            line.resize(1 + random() % 4);
            for (auto& field : line)
                for (int n = random() % 5; n > 0; --n)
                    field += alphabet[random() % sizeof(alphabet)];
        }
        const bool endLast = random() % 2 == 0;
        const std::string text = Write(lines, endLast);
        SCOPED_TRACE(text);
        ASSERT_EQ(lines, Read(text));
    }
}

TEST(CSVWriter, OutputReadsTheSameInOtherCsvReaders)
{
    // The lines, our text of them, and what Python's csv module (delimiter ";",
    // doubled quotes, no escape character) reads from that text.
    const Lines lines = {{"plain", "with space", "semi;colon"},
                         {"quote\"d", "", "multi\r\nline"},
                         {"tab\there", "lf\nonly", "end"},
                         {""},
                         {"\xe4\xf6", "x"}};
    const std::string text = Write(lines, false);
    EXPECT_EQ("plain;\"with space\";\"semi;colon\"\r\n"
              "\"quote\"\"d\";;\"multi\r\nline\"\r\n"
              "\"tab\there\";\"lf\nonly\";end\r\n"
              "\"\"\r\n"
              "\"\xe4\xf6\";x",
              text);
    const Lines python = {{"plain", "with space", "semi;colon"},
                          {"quote\"d", "", "multi\r\nline"},
                          {"tab\there", "lf\nonly", "end"},
                          {""},
                          {"\xe4\xf6", "x"}};
    EXPECT_EQ(python, Read(text));
}

TEST(CSVFiles, WrittenFileReadsBackAndAMissingFileRaises)
{
    const KelmarTest::TemporaryFolder folder("lexmoor");
    const std::string name = folder.Path("hits.csv").string();
    const Textura::StringT<char16_t> wideName(name.c_str());
    {
        CSVWriter writer{Textura::LightStringT<char16_t>(wideName)};
        EXPECT_EQ(name, A(writer.m_FileName));
        writer.WriteLineItems(Items({"1", "a b"}), true);
        writer.WriteLineItems(Items({"2", "c\\d\ne"}), false);
    }
    Collector collector;
    Holdwell::AutoPtr<CSVReader> reader(new Holdwell::AutoObjectBase<CSVReader>());
    reader->OnReadLine.Bind<Collector, &Collector::Line>(&collector);
    EXPECT_TRUE(reader->ReadFromURL(wideName));
    EXPECT_EQ((Lines{{"1", "a b"}, {"2", "c\\d\ne"}}), collector.lines);

    const Textura::StringT<char16_t> missing(folder.Path("missing.csv").string().c_str());
    EXPECT_NE(std::string::npos,
              LexmoorTest::MessageOf([&] { reader->ReadFromURL(missing); }).find("missing.csv"));
}

} // namespace
