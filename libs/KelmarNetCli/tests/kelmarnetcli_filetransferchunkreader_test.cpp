// The reader of "ContinueFileTransfer" answers from their bytes, against the general
// MoskXML results reader and the decoding the transfer did before: the server's own
// answers are all taken and read to the same bytes and end flag, a body in another
// form is left to the general reader, and whatever the reader takes reads the same
// both ways.
#include <kelmarnetcli_filetransferchunkreader.h>

#include <Askwell_MoskXML.h>
#include <Faulter_Exceptions.h>
#include <Streams_DynamicMemStreams.h>
#include <ZEPT_Properties.h>
#include <ZEPT_TextUtils.h>
#include <kelmar/testing/FakeRequestService.h>
#include <vosk_XMLWriteStream.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using WStr = Textura::StringT<char16_t>;

struct Chunk
{
    std::string bytes;
    bool endOfFile = false;
    bool operator==(const Chunk& other) const { return bytes == other.bytes && endOfFile == other.endOfFile; }
};

std::string Bytes(const vosk::ArrayT<unsigned char>& array)
{
    return std::string(reinterpret_cast<const char*>(array.GetData()),
                       static_cast<std::size_t>(array.Count()));
}

// The chunk as the transfer read it before: the general reader's results, the
// "ReadBytes" text decoded, the "EndOfFile" flag; nothing for a body it refuses.
std::optional<Chunk> GeneralRead(const std::string& body)
{
    try {
        const Holdwell::CoPtr<ZEPT::IEditProperties> results = ZEPT::CreateEditProperties();
        Askwell::MoskXML::ReadDynamicRequestResultsFromXML(
            results, {}, Textura::LightStringT<char>(body.data(), static_cast<int>(body.size())));
        WStr text;
        ZEPT::Convert(text, ZEPT::GetProperty(ZEPT::IPropertiesPtrC(results), u"ReadBytes"));
        vosk::ArrayT<unsigned char> bytes;
        ZEPT::DecodeHex(text, bytes);
        Chunk chunk;
        chunk.bytes = Bytes(bytes);
        ZEPT::Convert(chunk.endOfFile, ZEPT::GetProperty(ZEPT::IPropertiesPtrC(results), u"EndOfFile"));
        return chunk;
    } catch (const Faulter::InformativeException&) {
        return std::nullopt;
    }
}

std::optional<Chunk> FastRead(KelmarNetCli::FileTransferChunkReader& reader, const std::string& body)
{
    if (!reader.ReadResultsBody(Textura::LightStringT<char>(body.data(), static_cast<int>(body.size()))))
        return std::nullopt;
    return Chunk{Bytes(reader.GetBytes()), reader.IsEndOfFile()};
}

// The body the document server answers for a chunk: its hexadecimal text as the
// "ReadBytes" string and the end flag, written by the dynamic requests' own writer.
std::string ServerAnswer(const std::string& bytes, bool endOfFile)
{
    vosk::ArrayT<unsigned char> array;
    for (char c : bytes)
        array.Add(static_cast<unsigned char>(c));
    WStr hex;
    ZEPT::EncodeHex(array, hex);
    const Holdwell::CoPtr<ZEPT::IEditProperties> results = ZEPT::CreateEditProperties();
    results->SetProperty(u"ReadBytes", Askwell::QueryValue(hex));
    results->SetProperty(u"EndOfFile", Askwell::QueryValue(endOfFile));
    const Holdwell::CoPtr<KelmarTest::FakeRequestService> service = KelmarTest::FakeRequestService::Create();
    service->SetResults(u"Kelmar/IndexService", u"ContinueFileTransfer", results);
    const Holdwell::CoPtr<Askwell::IDynamicRequest> request = service->CreateRequest();
    request->SetURI(WStr(u"Kelmar/IndexService"));
    request->SetName(WStr(u"ContinueFileTransfer"));
    request->Execute();
    const auto memory = Streams::DynamicMemTextWriteStreamT<char>::Create();
    Askwell::MoskXML::WriteDynamicRequestResultsToXML(
        vosk::CreateXMLWriteStream(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(memory), 65001),
        Holdwell::CoPtrC<Askwell::IDynamicRequest>(request));
    const Textura::StringT<char> text = memory->GetString();
    return std::string(text.c_str(), static_cast<std::size_t>(text.Length()));
}

std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7919) % 256);
    return bytes;
}

TEST(FileTransferChunkReader, TheServersAnswersAreTakenAndReadAsBefore)
{
    // Empty, shorter than a line, one line, a line and a byte, many lines, and a
    // chunk of the server's size.
    const std::size_t sizes[] = {0, 1, 70, 71, 300, 1u << 20};
    KelmarNetCli::FileTransferChunkReader reader; // one for all, as a transfer keeps it
    for (const std::size_t size : sizes)
        for (const bool end : {false, true}) {
            SCOPED_TRACE(std::to_string(size) + (end ? " end" : ""));
            const std::string body = ServerAnswer(Pattern(size), end);
            if (size == 71) {
                EXPECT_NE(std::string::npos, body.find("&#13;&#10;")) << body;
            }
            const std::optional<Chunk> fast = FastRead(reader, body);
            ASSERT_TRUE(fast.has_value()) << body.substr(0, 300);
            EXPECT_TRUE(fast->bytes == Pattern(size));
            EXPECT_EQ(end, fast->endOfFile);
            EXPECT_TRUE(GeneralRead(body) == fast);
        }
}

TEST(FileTransferChunkReader, OtherFormsAreLeftToTheGeneralReader)
{
    const std::string line(140, 'A'); // 70 bytes 0xAA
    const auto body = [](const std::string& properties, const std::string& head = "") {
        return head + "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<DynamicRequestResults>" + properties +
               "\r\n</DynamicRequestResults>";
    };
    const auto chunk = [](const std::string& value) {
        return "\r\n  <Property Name=\"ReadBytes\" Type=\"String\" Value=\"" + value + "\"/>";
    };
    const std::string eofFalse = "\r\n  <Property Name=\"EndOfFile\" Type=\"Bool\" Value=\"False\"/>";
    const struct Case
    {
        const char* what;
        std::string body;
        bool taken;
    } cases[] = {
        // Taken: the layouts the general reader reads alike.
        {"the server's layout", body(chunk(line + "&#13;&#10;0102") + eofFalse), true},
        {"the flag first, lower case",
         body("<Property Name=\"EndOfFile\" Type=\"Bool\" Value=\"true\"/>" + chunk("0a0B")), true},
        {"no declaration, tabs",
         "<DynamicRequestResults>\t" + chunk("00FF") + "\t" + eofFalse + "</DynamicRequestResults>\n", true},
        {"lone line ends", body(chunk("AB&#10;CD&#13;EF&#13;&#13;") + eofFalse), true},
        // The value's end is found by its last line: short lines within a line's
        // length of the quote, line ends just before it, a last line as long as the
        // one before, and the chunk after the flag, with the body's end close behind.
        {"two line ends between lines", body(chunk(line + "&#13;&#10;&#13;&#10;" + line) + eofFalse), true},
        {"short lines before the quote", body(chunk(line + "&#13;&#10;0102&#13;&#10;03") + eofFalse), true},
        {"line ends before the quote", body(chunk(line + "&#13;&#10;" + line + "&#13;&#10;") + eofFalse),
         true},
        {"a last line as long as the one before", body(chunk(line + "&#13;&#10;" + line) + eofFalse), true},
        {"the chunk last",
         "<DynamicRequestResults>" + eofFalse + chunk(line + "&#13;&#10;" + line.substr(0, 10)) +
             "</DynamicRequestResults>",
         true},
        // Left: what the general reader reads otherwise, refuses, or might.
        {"an odd line", body(chunk("ABC&#13;&#10;D") + eofFalse), false},
        {"an odd count", body(chunk("ABC") + eofFalse), false},
        {"an odd line where the line before ended",
         body(chunk("01020304&#13;&#10;AB&#10;C&#13;&#10;D0") + eofFalse), false},
        {"a space among the digits", body(chunk("AB CD") + eofFalse), false},
        {"a space splitting lines", body(chunk("AB A&#13;&#10;BCD") + eofFalse), false},
        {"a character that is no digit", body(chunk("ABG0") + eofFalse), false},
        {"another reference", body(chunk("AB&#32;CD") + eofFalse), false},
        {"an entity", body(chunk("AB&amp;CD") + eofFalse), false},
        {"a type in another case",
         body("<Property Name=\"ReadBytes\" Type=\"string\" Value=\"AB\"/>" + eofFalse), false},
        {"another flag text", body(chunk("AB") + "<Property Name=\"EndOfFile\" Type=\"Bool\" Value=\"1\"/>"),
         false},
        {"the chunk twice", body(chunk("AB") + chunk("CD") + eofFalse), false},
        {"no flag", body(chunk("AB")), false},
        {"a third property",
         body(chunk("AB") + eofFalse + "<Property Name=\"X\" Type=\"String\" Value=\"\"/>"), false},
        {"another attribute",
         body("<Property Name=\"ReadBytes\" Type=\"String\" Value=\"AB\" X=\"1\"/>" + eofFalse), false},
        {"single quotes", body("<Property Name='ReadBytes' Type='String' Value='AB'/>" + eofFalse), false},
        {"a namespace on the root",
         "<DynamicRequestResults xmlns=\"urn:x\">" + chunk("AB") + eofFalse + "</DynamicRequestResults>",
         false},
        {"a comment after the root", body(chunk("AB") + eofFalse) + "<!-- -->", false},
        {"bytes after the root", body(chunk("AB") + eofFalse) + "x", false},
        {"a byte order mark", body(chunk("AB") + eofFalse, "\xEF\xBB\xBF"), false},
        {"another declaration",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + body(chunk("AB") + eofFalse).substr(38), false},
        {"cut short", body(chunk("AB") + eofFalse).substr(0, 120), false},
        {"cut short after a line end", body(chunk(line + "&#13;&#10;" + line)).substr(0, 200), false},
        {"cut short within the lines", body(chunk(line + "&#13;&#10;" + line)).substr(0, 260), false},
        {"an odd last line", body(chunk(line + "&#13;&#10;ABC") + eofFalse), false},
        {"a reference after the value",
         body(chunk(line + "&#13;&#10;AB") + eofFalse +
              "<Property Name=\"X\" Type=\"String\" Value=\"&#13;\"/>"),
         false},
        {"empty", "", false},
    };
    KelmarNetCli::FileTransferChunkReader reader;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<Chunk> fast = FastRead(reader, c.body);
        EXPECT_EQ(c.taken, fast.has_value()) << c.body;
        if (fast) {
            EXPECT_TRUE(GeneralRead(c.body) == fast) << c.body;
        }
    }
}

} // namespace
