/*
 * Tests a container in which each file is an eight-byte length followed by a zlib stream. Pack
 * builds containers through Compress, and the tests take them apart with LengthAt and plain zlib,
 * or feed them, whole or damaged, to Decompress. Entries are read in sequence from the stream's
 * current position, so the tests check where the input stands after a call as well as the result.
 * They also list the folder to show that no stray file stays behind.
 */
#include "Squeezel_TestSupport.h"

#include <Squeezel_MultiFileCompressor.h>
#include <Streams_DynamicMemStreams.h>

#include <gmock/gmock.h>

#include <zlib.h>

#include <sys/stat.h>

namespace {

using namespace SqueezelTest;
using Squeezel::MultiFileCompressor;
using testing::HasSubstr;

// Reads the little-endian length at `offset`, which needs eight bytes there. It starts at the
// highest byte and shifts the rest in below it, so 08 00 00 00 00 00 00 00 gives 8. The cast to
// unsigned char keeps a byte such as FF from being sign-extended over the bytes already gathered.
long long LengthAt(const std::string& container, std::size_t offset)
{
    unsigned long long v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(container[offset + i]);
    return static_cast<long long>(v);
}

// The inverse of LengthAt, used to forge lengths. Shifting the unsigned value makes negative
// numbers work too: -1 becomes eight FF bytes.
std::string LengthField(long long n)
{
    std::string field(8, '\0');
    for (int i = 0; i < 8; ++i)
        field[i] = static_cast<char>(static_cast<unsigned long long>(n) >> (8 * i));
    return field;
}

// Packs the named files of the folder into one container, behind `head`.
std::string Pack(const ScratchFolder& folder, const std::vector<std::string>& names,
                 const std::string& head = "")
{
    const auto out = Streams::DynamicMemReadWriteStream::Create();
    // With a head in front, the first entry does not start at position 0, so a length written to
    // the start of the stream instead of the entry would show.
    out->Write(head.data(), static_cast<int>(head.size()));
    MultiFileCompressor packer;
    for (const std::string& name : names)
        EXPECT_TRUE(packer.Compress(folder.Name(name), Streams::IWriteStreamPtr(out), 0));
    return std::string(out->GetData(), static_cast<std::size_t>(out->GetByteSize()));
}

TEST(MultiFileCompressor, ReadsThreeEntriesBackInOrder)
{
    ScratchFolder folder;
    const std::string contents[] = {SampleData(20000), "", SampleData(9000)};
    WriteFile(folder.Path("a.xml"), contents[0]);
    WriteFile(folder.Path("b.xml"), contents[1]);
    WriteFile(folder.Path("c.xml"), contents[2]);
    const std::string container = Pack(folder, {"a.xml", "b.xml", "c.xml"}, "head");

    // Each length field counts the zlib stream behind it, and nothing else follows.
    std::size_t offset = 4;
    std::vector<std::size_t> entries;
    for (const std::string& content : contents) {
        entries.push_back(offset);
        const long long n = LengthAt(container, offset);
        // One spare byte gives the empty file a real buffer, and lets a stream that unpacks one
        // byte too long succeed here and fail the comparison below, as uncompress sets `size` to
        // the count it wrote.
        std::string data(content.size() + 1, '\0');
        uLongf size = data.size();
        ASSERT_EQ(Z_OK, uncompress(reinterpret_cast<Bytef*>(data.data()), &size,
                                   reinterpret_cast<const Bytef*>(container.data() + offset + 8), n));
        EXPECT_EQ(content, data.substr(0, size));
        offset += 8 + n;
    }
    EXPECT_EQ(container.size(), offset);

    const Streams::IReadStreamPtr in = ReadFrom(container);
    // Decompress reads from where the stream stands, so the four bytes of "head" must be skipped
    // first.
    in->Seek64(4, Streams::dirBegin);
    MultiFileCompressor unpacker;
    for (int i = 0; i < 3; ++i) {
        const std::string name = "out" + std::to_string(i);
        EXPECT_TRUE(unpacker.Decompress(folder.Name(name), in));
        EXPECT_EQ(contents[i], ReadFile(folder.Path(name)));
        // Each call must leave the input at the next entry's length field, or at the container's
        // end after the last; this loop never seeks between entries.
        EXPECT_EQ(static_cast<long long>(i < 2 ? entries[i + 1] : container.size()), in->Pos64());
    }
    EXPECT_EQ((std::vector<std::string>{"a.xml", "b.xml", "c.xml", "out0", "out1", "out2"}),
              folder.Entries());
}

TEST(MultiFileCompressor, AnEmptyFileMakesASixteenByteEntry)
{
    ScratchFolder folder;
    WriteFile(folder.Path("empty"), "");
    // The length field holds 8, the size of the stream alone, without the field's own eight bytes.
    EXPECT_EQ(LengthField(8) + Bytes({0x78, 0x5E, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}),
              Pack(folder, {"empty"}));
}

TEST(MultiFileCompressor, ADamagedEntryFailsAndLeavesAnExistingFileAsItWas)
{
    ScratchFolder folder;
    const std::string content = SampleData(5000);
    WriteFile(folder.Path("a.xml"), content);
    const std::string entry = Pack(folder, {"a.xml"});
    const long long n = LengthAt(entry, 0);
    // The stream without its length field, so that the cases below can put a false length before
    // it.
    const std::string stream = entry.substr(8);
    const std::string next = LengthField(8) + Bytes({0x78, 0x5E, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});

    // A failed entry still consumes its declared span as far as the input reaches: the "text" case
    // ends at 8 + 4 = 12, ahead of `next`. A negative length consumes only the field.
    struct Case
    {
        const char* what;
        std::string container;
        long long inputAfter; // where the input stands afterwards
    } cases[] = {
        // The decompression may not run on into the next entry.
        {"length too short", LengthField(n - 5) + stream + next, 8 + n - 5},
        {"entry cut short", entry.substr(0, entry.size() - 3), static_cast<long long>(entry.size()) - 3},
        {"negative length", LengthField(-1) + stream, 8},
        {"no zlib stream", LengthField(4) + "text" + next, 12},
    };
    for (const Case& c : cases) {
        // Written anew for each case, so that a target spoiled by one case cannot affect the next.
        WriteFile(folder.Path("target"), "previous");
        const Streams::IReadStreamPtr in = ReadFrom(c.container);
        EXPECT_FALSE(MultiFileCompressor().Decompress(folder.Name("target"), in)) << c.what;
        EXPECT_EQ(c.inputAfter, in->Pos64()) << c.what;
        EXPECT_EQ("previous", ReadFile(folder.Path("target"))) << c.what;
        EXPECT_EQ((std::vector<std::string>{"a.xml", "target"}), folder.Entries()) << c.what;
    }

    // A length beyond the end of the last entry takes the bytes that are there.
    const std::string overlong = LengthField(n + 100) + stream;
    const Streams::IReadStreamPtr in = ReadFrom(overlong);
    EXPECT_TRUE(MultiFileCompressor().Decompress(folder.Name("target"), in));
    EXPECT_EQ(content, ReadFile(folder.Path("target")));

    // A length field cut short is the stream library's read error.
    EXPECT_THAT(RaisedText([&] { MultiFileCompressor().Decompress(folder.Name("other"), ReadFrom("1234")); }),
                HasSubstr("beyond end of stream"));
    EXPECT_EQ((std::vector<std::string>{"a.xml", "target"}), folder.Entries());
}

// Asks for an abort at every progress call and counts the calls. The constructor binds `this` to
// the packer's OnProgress and nothing unbinds it, so the object must stay alive and in place as
// long as the packer may report progress.
class Aborter
{
public:
    explicit Aborter(MultiFileCompressor& packer) : m_Packer(packer)
    {
        packer.OnProgress.Bind<Aborter, &Aborter::OnProgress>(this);
    }
    void OnProgress(int percent)
    {
        ++calls;
        m_Packer.AbortProcess();
    }
    int calls = 0;

private:
    MultiFileCompressor& m_Packer;
};

TEST(MultiFileCompressor, AnEntryPastTheOutputLimitFailsAndTheNextOneIsRead)
{
    ScratchFolder folder;
    const std::string content = SampleData(300000);
    WriteFile(folder.Path("a.xml"), content);
    WriteFile(folder.Path("b.xml"), "small");
    const std::string container = Pack(folder, {"a.xml", "b.xml"});
    WriteFile(folder.Path("out"), "kept");
    const Streams::IReadStreamPtr in = ReadFrom(container);
    MultiFileCompressor unpacker;
    // The limit is 299999, one byte less than the content needs.
    EXPECT_FALSE(unpacker.Decompress(folder.Name("out"), in, content.size() - 1));
    EXPECT_EQ("kept", ReadFile(folder.Path("out")));
    EXPECT_EQ(8 + LengthAt(container, 0), in->Pos64()); // behind the entry all the same
    // The limit is inclusive: "small" has exactly five bytes. The same unpacker is used again, so
    // the failure before must leave nothing behind in it.
    EXPECT_TRUE(unpacker.Decompress(folder.Name("out"), in, 5));
    EXPECT_EQ("small", ReadFile(folder.Path("out")));
    EXPECT_EQ((std::vector<std::string>{"a.xml", "b.xml", "out"}), folder.Entries());
}

TEST(MultiFileCompressor, AnAbortedEntryKeepsLengthZero)
{
    ScratchFolder folder;
    WriteFile(folder.Path("a.xml"), SampleData(50000));
    const auto out = Streams::DynamicMemReadWriteStream::Create();
    MultiFileCompressor packer;
    Aborter aborter(packer);
    EXPECT_FALSE(packer.Compress(folder.Name("a.xml"), Streams::IWriteStreamPtr(out), 3));
    // The first call already asks for the abort, yet one more arrives before Compress returns
    // false.
    EXPECT_EQ(2, aborter.calls);
    const std::string written(out->GetData(), static_cast<std::size_t>(out->GetByteSize()));
    // Stops the test if LengthAt would read past the end, and shows that bytes follow the field,
    // so the zero below belongs to an entry already begun.
    ASSERT_GT(written.size(), 8u);
    EXPECT_EQ(0, LengthAt(written, 0));

    // A missing file raises the stream library's open error naming it.
    EXPECT_THAT(
        RaisedText([&] { packer.Compress(folder.Name("missing.xml"), Streams::IWriteStreamPtr(out), 3); }),
        HasSubstr("missing.xml"));
}

} // namespace
