// The byte forms every file of the index engine writes through the concrete binary
// streams: a file writer, a file reader and the growing memory stream of node records.
#include "kelmaridxstream_TestSupport.h"

#include <Laddera_ElementTraits.h>
#include <Streams_FileTypedStreams.h>

#include <gmock/gmock.h>

#include <functional>

namespace KelmarIdxStreamTest {
namespace {

// The length is passed because the last byte is zero, which a length found by scanning for a
// terminator would drop.
const vosk::BinaryKey kTenBytes("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x00", 10);

// Each write of the engine's forms, with the bytes it must leave.
template <class S>
struct FormCase
{
    const char* name;
    // Takes the stream type as a parameter, so that one table drives both the file writer and the
    // memory stream.
    std::function<void(S&)> write;
    // The expected bytes as Hex prints them: upper-case pairs parted by single spaces.
    std::string bytes;
};

template <class S>
std::vector<FormCase<S>> FormCases()
{
    // Numbers lie low byte first, so -2 becomes FE FF FF FF. Strings and keys begin with a 32-bit
    // count, and an empty one is that count alone. A wide string counts 16-bit units, not bytes:
    // the three units of the last case take six bytes after the count.
    return {
        {"sint32", [](S& s) { s.WriteValue(std::int32_t{-2}); }, "FE FF FF FF"},
        {"byte", [](S& s) { s.WriteValue(static_cast<unsigned char>(0xAB)); }, "AB"},
        {"bool", [](S& s) { s.WriteValue(true); }, "01"},
        {"empty byte string", [](S& s) { s.WriteString(Textura::StringT<char>()); }, "00 00 00 00"},
        {"byte string", [](S& s) { s.WriteString(Textura::StringT<char>("ab")); }, "02 00 00 00 61 62"},
        {"binary key of 10 bytes", [](S& s) { KelmarIdxStream::Private::WriteValue(s, kTenBytes); },
         "0A 00 00 00 01 02 03 04 05 06 07 08 09 00"},
        {"empty wide string", [](S& s) { s.WriteString(String()); }, "00 00 00 00"},
        {"wide string of 3", [](S& s) { s.WriteString(String(u"T\u00C4\u20AC")); },
         "03 00 00 00 54 00 C4 00 AC 20"},
    };
}

TEST(IndexStreamForms, TheFileWriterWritesEachForm)
{
    KelmarTest::TemporaryFolder folder("kelmaridxstream-forms");
    for (const auto& c : FormCases<Streams::FileBinaryWriteStream>()) {
        // Each case writes to the same path, so creating the stream must discard the previous
        // content: the one byte AB follows a file of four bytes.
        const std::string path = folder.Path("run.tmp").string();
        {
            // The inner scope releases the writer before the file is read back, so the comparison
            // does not depend on what an open stream may still hold.
            const auto stream = Streams::FileBinaryWriteStream::Create(Wide(path), Streams::amWrite,
                                                                       Streams::crCreateAlways, 0, true);
            c.write(*stream);
            EXPECT_EQ(Text(stream->GetCore()->FileName()), path);
        }
        EXPECT_EQ(
            Hex(KelmarTest::ReadFile(path).c_str(), static_cast<int>(KelmarTest::ReadFile(path).size())),
            c.bytes)
            << c.name;
    }
}

TEST(IndexStreamForms, TheMemoryStreamWritesEachFormAndTheRecordKeys)
{
    for (const auto& c : FormCases<Streams::DynamicMemBinaryReadWriteStream>()) {
        Streams::DynamicMemBinaryReadWriteStream stream;
        c.write(stream);
        EXPECT_EQ(Hex(stream.GetBuffer()), c.bytes) << c.name;
    }
    Streams::DynamicMemBinaryReadWriteStream stream;
    const long long values[] = {1, -1};
    // An array goes out as its bare elements, eight bytes each here, with no count before them; a
    // count of 0 adds nothing.
    stream.WriteArray(values, 2);
    stream.WriteArray(values, 0);
    stream.WriteCharA('\x07', 3);
    KelmarIdxStream::DescriptorsByDocInfoID::SkipListTraits traits;
    // The key follows as its number in four bytes, then the binary key in its counted form: 05 00
    // 00 00, 01 00 00 00, 6B.
    traits.WriteKey(stream, KelmarIdxStream::DescriptorsByDocInfoID::ElementKey{5, vosk::BinaryKey("k", 1)});
    EXPECT_EQ(Hex(stream.GetBuffer()), "01 00 00 00 00 00 00 00 FF FF FF FF FF FF FF FF 07 07 07 "
                                       "05 00 00 00 01 00 00 00 6B");

    EXPECT_EQ(RaisedText([&] { stream.WriteArray(values, -1); }),
              KelmarTest::AssertionHead("count >= 0") + "Streams_DynamicMemStreams\r\nLINE=140");
    // A null source is accepted with a count of 0 alone. The comparison stops at the assertion's
    // head, leaving the place named after it open.
    EXPECT_THAT(RaisedText([&] { stream.WriteArray(static_cast<const long long*>(nullptr), 1); }),
                ::testing::StartsWith(KelmarTest::AssertionHead("src != NULL || count == 0")));
}

TEST(IndexStreamForms, ShortReadsAreReportedAndRaisedByTheCaller)
{
    Streams::DynamicMemBinaryReadWriteStream memory;
    memory.WriteValue(std::int32_t{7});
    // Three bytes before the end of a four-byte stream leaves one byte too few for the integer.
    memory.Seek32(-3, Streams::dirEnd);
    std::int32_t value = 0;
    EXPECT_EQ(RaisedText([&] { memory >> value; }),
              "Streams::operator >> <Base> failed to read [sint32] from stream - data format is not valid");
    // The failed read leaves the stream usable: after a seek to the start the same four bytes read
    // as 7.
    memory.Seek32(0, Streams::dirBegin);
    memory >> value;
    EXPECT_EQ(value, 7);

    KelmarTest::TemporaryFolder folder("kelmaridxstream-forms");
    KelmarTest::WriteFile(folder.Path("IndexInfo"), std::string("\x01", 1));
    const auto file = Streams::FileBinaryReadStream::Create(
        Wide(folder.Path("IndexInfo").string()), Streams::amRead, Streams::crOpenExisting, 0, true);
    bool flag = false;
    EXPECT_TRUE(file->ReadValue(flag));
    EXPECT_TRUE(flag);
    EXPECT_FALSE(file->ReadValue(flag)); // at the end: reported, not raised
    EXPECT_EQ(RaisedText([&] { *file >> flag; }),
              "Streams::operator >> <Base> failed to read [bool] from stream - data format is not valid");
}

} // namespace
} // namespace KelmarIdxStreamTest
