// The stream adapters over class-library streams: the core's hard and soft transfers
// at the end of a memory stream, the 64-bit seek of a large sparse file, the faces
// the adapters answer, and the TStream that writes into a Streams writer.
#include "ovvclx_streamhelpers.h"

#include <Streams_DynamicMemStreams.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>

#include <platform/vcl/vcl_filestreams.h>
#include <platform/vcl/vcl_strings.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace OvVclxTest {
namespace {

using KelmarTest::AssertedCondition;
using KelmarTest::RaisedText;
using orvBasePkg::BinaryReadStreamAdapterToVCLStream;
using orvBasePkg::BinaryWriteStreamAdapterToVCLStream;
using orvBasePkg::VCLWriteStreamToIWriteStreamAdapter;

// Runs the adapters over memory and file streams and compares positions, sizes, bytes and raised
// messages with fixed expectations. An adapter works at the position of the stream beneath it, so
// moving the stream directly, or through a second adapter, also moves where the next transfer
// happens; several tests depend on that order. Beyond builds the message of a transfer that hits
// the end, whose count is the characters that were missing, not those requested: 10 asked with 4
// left gives 6.
std::string Beyond(const char* operation, const char* direction, int count)
{
    return std::string(operation) + " failed - attempt to " + direction + " " + std::to_string(count) +
           " characters beyond end of stream";
}

TEST(OvVclxStreamHelpersTest, TransfersAtTheEndOfAMemoryStream)
{
    // Each step runs on the same stream, in order; `raised` is the message the step
    // raises ("" for none) and `answer` what a soft call answers.
    struct Step
    {
        const char* what;
        std::function<int()> call;
        std::string raised;
        int answer;
        // Checked after raising steps too, so a failed transfer must leave the stream's size as
        // stated.
        long long sizeAfter;
    };
    char buffer[16] = {};

    Vcl::TMemoryStream source;
    source.WriteBuffer("0123456789", 10);
    // Leaves 4 of the 10 bytes for the first step.
    source.SetPosition(6);
    auto reader = BinaryReadStreamAdapterToVCLStream::Create(&source);
    // A hard read that comes up short raises, while a soft one answers the smaller count. At the
    // very end the soft read raises as well, unless 0 bytes are asked for. The second step sets
    // the position back to 6 itself and leaves it at 10, where the last two steps need it.
    const Step reads[] = {
        {"ReadBytes 10 with 4 left",
         [&] {
             reader->Read(buffer, 10);
             return 0;
         },
         Beyond("VCLStreamCore::ReadBytes", "read", 6), 0, 10},
        {"SoftReadBytes 10 at 6", [&] { return (source.SetPosition(6), reader->SoftRead(buffer, 10)); }, "",
         4, 10},
        {"SoftReadBytes 1 at the end", [&] { return reader->SoftRead(buffer, 1); },
         Beyond("VCLStreamCore::SoftReadBytes", "read", 1), 0, 10},
        {"SoftReadBytes 0 at the end", [&] { return reader->SoftRead(buffer, 0); }, "", 0, 10},
    };

    Vcl::TMemoryStream target;
    auto writer = BinaryWriteStreamAdapterToVCLStream::Create(&target);
    // The hard write grows the empty stream to 5 bytes. A soft write does not grow it: at the end
    // it raises and the size stays 5. Inside, from position 1, it overwrites "bc" with "XY", which
    // gives the "aXYde" checked below.
    const Step writes[] = {
        {"WriteBytes 5 into an empty stream",
         [&] {
             writer->Write("abcde", 5);
             return 0;
         },
         "", 0, 5},
        {"SoftWriteBytes 5 at its end", [&] { return writer->SoftWrite("fghij", 5); },
         Beyond("VCLStreamCore::SoftWriteBytes", "write", 5), 0, 5},
        {"SoftWriteBytes 2 inside", [&] { return (target.SetPosition(1), writer->SoftWrite("XY", 2)); }, "",
         2, 5},
    };

    auto run = [](const Step& step, Vcl::TStream& stream) {
        SCOPED_TRACE(step.what);
        // For a step that raises, the call's result is dropped and its `answer` is not compared.
        if (!step.raised.empty())
            EXPECT_EQ(RaisedText([&] { step.call(); }), step.raised);
        else
            EXPECT_EQ(step.call(), step.answer);
        EXPECT_EQ(stream.Size(), step.sizeAfter);
    };
    for (const Step& step : reads)
        run(step, source);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    for (const Step& step : writes)
        run(step, target);
    EXPECT_EQ(std::string(static_cast<const char*>(target.Memory()), 5), "aXYde");

    // A negative count is a broken precondition: it fails an assertion instead of raising the
    // end-of-stream message.
    EXPECT_EQ(AssertedCondition(RaisedText([&] { reader->SoftRead(buffer, -1); })), "charCount >= 0");
}

TEST(OvVclxStreamHelpersTest, SeeksAndPositionsOfBothWidths)
{
    Vcl::TMemoryStream stream;
    stream.WriteBuffer("0123456789", 10);
    auto reader = BinaryReadStreamAdapterToVCLStream::Create(&stream);
    struct Case
    {
        long long offset;
        Streams::SeekDir dir;
        long long expected;
    };
    // The order matters: the second row counts from the 3 where the first row leaves the stream,
    // so 3 + 2 = 5. From the end, 10 - 1 = 9.
    const Case cases[] = {
        {3, Streams::dirBegin, 3},
        {2, Streams::dirCur, 5},
        {-1, Streams::dirEnd, 9},
        {4, Streams::SeekDir(7), 4}, // an unknown direction counts from the beginning
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(reader->Seek32(int(c.offset), c.dir), c.expected);
        EXPECT_EQ(reader->Pos32(), c.expected);
        // Puts the stream back so that the 64-bit seek has the same way to go as the 32-bit one.
        // The relative seek needs 3 again; from the 5 just reached it would land on 7.
        stream.SetPosition(c.dir == Streams::dirCur ? 3 : 0);
        EXPECT_EQ(reader->Seek64(c.offset, c.dir), c.expected);
        EXPECT_EQ(reader->Pos64(), c.expected);
    }
    // The last row left the position at 4 of 10.
    EXPECT_FALSE(reader->AtEnd());
    reader->Seek32(0, Streams::dirEnd);
    EXPECT_TRUE(reader->AtEnd());
}

TEST(OvVclxStreamHelpersTest, ASixtyFourBitSeekOfALargeFileLandsWhereItWasAimed)
{
    KelmarTest::TemporaryFolder folder("ovvclx-streams");
    const std::string path = folder.Path("large.bin").string();
    // Does not fit in 32 bits. Cut down to them it becomes 5000000000 - 4294967296 = 705032704,
    // which is where "low" is written; a seek that lost the upper half would therefore read "low"
    // instead of "far".
    constexpr long long kFar = 5000000000LL;
    {
        // The inner scope closes the created file before it is opened again below.
        Vcl::TFileStream file(Vcl::AnsiString(path.c_str()), Vcl::fmCreate);
        file.Seek(std::int64_t(kFar), Vcl::TSeekOrigin::soBeginning);
        file.WriteBuffer("far", 3); // a sparse file: nothing below is written
        file.Seek(std::int64_t(705032704), Vcl::TSeekOrigin::soBeginning);
        file.WriteBuffer("low", 3);
    }
    Vcl::TFileStream file(Vcl::AnsiString(path.c_str()), Vcl::fmOpenReadWrite);
    auto reader = BinaryReadStreamAdapterToVCLStream::Create(&file);
    EXPECT_EQ(reader->Seek64(kFar, Streams::dirBegin), kFar);
    EXPECT_EQ(reader->Pos64(), kFar);
    char bytes[3] = {};
    reader->Read(bytes, 3);
    EXPECT_EQ(std::string(bytes, 3), "far");

    // Shares the file, and so its position, with the reader; that is why the reader seeks anew
    // before each of its reads from here on.
    auto writer = BinaryWriteStreamAdapterToVCLStream::Create(&file);
    EXPECT_EQ(writer->Seek64(kFar, Streams::dirBegin), kFar);
    writer->Write("FAR", 3);
    // The bytes at the cut-down offset must be unchanged, which shows that the write did not land
    // there.
    reader->Seek64(705032704, Streams::dirBegin);
    reader->Read(bytes, 3);
    EXPECT_EQ(std::string(bytes, 3), "low");
    reader->Seek64(kFar, Streams::dirBegin);
    reader->Read(bytes, 3);
    EXPECT_EQ(std::string(bytes, 3), "FAR");
}

TEST(OvVclxStreamHelpersTest, TheAdaptersAnswerTheirTwoFacesAndNothingElse)
{
    Vcl::TMemoryStream stream;
    auto reader = BinaryReadStreamAdapterToVCLStream::Create(&stream);
    auto writer = BinaryWriteStreamAdapterToVCLStream::Create(&stream);
    struct Case
    {
        const char* what;
        IUnknown* object;
        const IID& iid;
        bool answered;
    };
    const Case cases[] = {
        {"read: byte face", reader.Get(), uuidT<Streams::IReadStream>::uuid(), true},
        {"read: binary face", reader.Get(), uuidT<Streams::IBinaryReadStream>::uuid(), true},
        {"read: write face", reader.Get(), uuidT<Streams::IWriteStream>::uuid(), false},
        {"read: binary write face", reader.Get(), uuidT<Streams::IBinaryWriteStream>::uuid(), false},
        {"write: byte face", writer.Get(), uuidT<Streams::IWriteStream>::uuid(), true},
        {"write: binary face", writer.Get(), uuidT<Streams::IBinaryWriteStream>::uuid(), true},
        {"write: read face", writer.Get(), uuidT<Streams::IReadStream>::uuid(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as a non-null marker, so the null expected on a refusal must have been written by
        // QueryInterface.
        void* face = reinterpret_cast<void*>(1);
        const HRESULT hr = c.object->QueryInterface(c.iid, &face);
        if (!c.answered) {
            EXPECT_EQ(hr, E_NOINTERFACE);
            EXPECT_EQ(face, nullptr);
            continue;
        }
        ASSERT_EQ(hr, S_OK);
        ASSERT_NE(face, nullptr);
        // Every face counts for the one object: its IUnknown is the same.
        IUnknown* unknown = nullptr;
        // COM identity: asking any interface of an object for IUnknown has to give the same
        // pointer. Each successful query adds a reference, hence the three releases at the end of
        // the loop.
        static_cast<IUnknown*>(face)->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown));
        IUnknown* own = nullptr;
        c.object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&own));
        EXPECT_EQ(unknown, own);
        unknown->Release();
        own->Release();
        static_cast<IUnknown*>(face)->Release();
    }
    // The binary face is the second face of the read adapter: the one Create hands out.
    void* binary = nullptr;
    reader->QueryInterface(uuidT<Streams::IBinaryReadStream>::uuid(), &binary);
    EXPECT_EQ(binary, static_cast<void*>(reader.Get()));
    // Gives back the reference that the query added; `binary` is the same pointer, and the smart
    // pointer keeps its own reference.
    reader->Release();
}

TEST(OvVclxStreamHelpersTest, AClassLibraryWriterPassesItsBytesToTheTargetStream)
{
    // Kept beside the adapter so that the test can look at the bytes that arrived.
    auto target = Streams::DynamicMemWriteStream::Create();
    VCLWriteStreamToIWriteStreamAdapter adapter{Holdwell::CoPtr<Streams::IWriteStream>(target)};
    Vcl::TStringList lines;
    lines.Add("eins");
    lines.Add("zwei");
    lines.Add("drei");
    lines.SaveToStream(&adapter);
    EXPECT_EQ(std::string(target->GetData(), std::size_t(target->GetByteSize())), "eins\r\nzwei\r\ndrei\r\n");

    char byte = 0;
    EXPECT_EQ(RaisedText([&] { adapter.Read(&byte, 1); }), "Cannot read from IWriteStream");
    // The size must be positive, so 0 fails the assertion and the target keeps its 18 bytes.
    EXPECT_EQ(AssertedCondition(RaisedText([&] { adapter.SetSize(std::int64_t(0)); })), "nCount > 0");
    adapter.SetSize(std::int32_t(4));
    // Origin 1 counts from the current position, so a seek by 0 just asks for it: 4 after the cut
    // from 18 bytes.
    EXPECT_EQ(adapter.Seek(std::int32_t(0), std::uint16_t(1)), 4);
    EXPECT_EQ(adapter.Seek(std::int64_t(2), Vcl::TSeekOrigin::soBeginning), 2);
    adapter.Flush();
    // The constructor itself refuses an empty target, so no adapter without a stream comes into
    // being.
    EXPECT_EQ(AssertedCondition(RaisedText([] {
                  VCLWriteStreamToIWriteStreamAdapter empty{Holdwell::CoPtr<Streams::IWriteStream>()};
              })),
              "!m_pStream.IsEmpty()");
}

} // namespace
} // namespace OvVclxTest
