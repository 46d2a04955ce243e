// Streams: the pairing of Seek and SetSize, whole reads and writes, copying, memory,
// string, file and resource streams, string lists in streams and files, and
// components behind a resource header.
#include "filer_test_classes.h"

#include <kelmar/testing/Files.h>
#include <kelmar/testing/Hex.h>

#include <platform/resources.h>
#include <platform/syserror.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace VclTest {
namespace {

using namespace Vcl;
using KelmarTest::BytesFromHex;

constexpr unsigned char kFormBytes[] = {'T', 'P', 'F', '0', 9, 'T', 'T', 'e', 's', 't', 'R', 'o',
                                        'o', 't', 1,   'F', 3, 'T', 'a', 'g', 2,   9,   0,   0};
constexpr platform::ResourceString kStrings[] = {{1, u"Test", u"Test"}};
// One form under two entries: the first can be found by name or number, the second has no name and
// is found by 102 only.
constexpr platform::ResourceData kData[] = {
    {101, platform::RT_RCDATA, kFormBytes, sizeof kFormBytes, u"TESTFORM"},
    {102, platform::RT_RCDATA, kFormBytes, sizeof kFormBytes},
};
// A namespace-scope object, so the resources are registered before the tests run. The arrays it is
// given are static, and a test below expects streams to point straight into them.
const platform::ResourceRegistration kResources(kStrings, kData, platform::kLangIdEnglish);

// Streams over a byte string that override one form of Seek, or none.
class TSeekStream : public TStream
{
public:
    // Reading and writing move no bytes; the derived classes exist for their seeking alone.
    std::int32_t Read(void*, std::int32_t) override { return 0; }
    std::int32_t Write(const void*, std::int32_t) override { return 0; }

protected:
    std::int64_t m_position = 0;
};

// Overrides the 64-bit form only and acts as a stream of 100 bytes, so an offset of -1 from the
// end gives 99. Overriding one overload hides the other, and the using declaration brings it back.
class TSeek64Stream : public TSeekStream
{
public:
    using TStream::Seek;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override
    {
        return m_position = (origin == soBeginning ? 0 : origin == soCurrent ? m_position : 100) + offset;
    }
};

class TSeek32Stream : public TSeekStream
{
public:
    using TStream::Seek;
    std::int32_t Seek(std::int32_t offset, std::uint16_t origin) override
    {
        // The origin is one of the 16-bit constants here, but the arithmetic is the same; the
        // assignment stores the new position before it is returned as 32 bits.
        return static_cast<std::int32_t>(m_position = (origin == soFromBeginning ? 0
                                                       : origin == soFromCurrent ? m_position
                                                                                 : 100) +
                                                      offset);
    }
};

// Overrides neither form. It carries its own class information because the error text names the
// class of the actual object.
class TNoSeekStream : public TSeekStream
{
public:
    static TClass ClassInfo()
    {
        static constexpr TClassInfo kClass = {"TNoSeekStream", &TStream::ClassInfo};
        return &kClass;
    }
    TClass ClassType() const override { return ClassInfo(); }
};

TEST(StreamTest, EitherFormOfSeekServesBoth)
{
    TSeek64Stream seek64;
    TSeek32Stream seek32;
    // Both go through the base class, where the two overloads are visible, so each call that does
    // not match the overridden form has to be passed on to it.
    for (TStream* stream : {static_cast<TStream*>(&seek64), static_cast<TStream*>(&seek32)}) {
        EXPECT_EQ(stream->Seek(5, soFromBeginning), 5);
        EXPECT_EQ(stream->Position(), 5);
        EXPECT_EQ(stream->Seek(std::int64_t(7), soBeginning), 7);
        // Relative to the 7 just set: 7 + 2 = 9.
        EXPECT_EQ(stream->Seek(std::int64_t(2), soCurrent), 9);
        EXPECT_EQ(stream->Seek(-1, soFromEnd), 99);
        EXPECT_EQ(stream->Size(), 100);
        // Finding the size may involve seeking to the end, but the position has to be 99 again
        // afterwards.
        EXPECT_EQ(stream->Position(), 99);
    }
    TNoSeekStream none;
    EXPECT_EQ(Raised([&] { none.Seek(std::int64_t(0), soCurrent); }),
              "EStreamError: TNoSeekStream.Seek not implemented");
    EXPECT_EQ(Raised([&] { none.Seek(0, soFromCurrent); }),
              "EStreamError: TNoSeekStream.Seek not implemented");
    // A stream that cannot be resized ignores SetSize.
    EXPECT_EQ(Raised([&] { none.SetSize(std::int64_t(10)); }), "returned");
    // The offset does not fit the 32-bit form that this stream overrides, and an error is raised
    // instead of a truncated offset being used.
    EXPECT_EQ(Raised([&] { seek32.Seek(std::int64_t(1) << 40, soBeginning); }),
              "EStreamError: Stream seek error");
}

TEST(StreamTest, WholeReadsAndWritesFailWithTheStreamsErrors)
{
    TMemoryStream stream;
    stream.WriteBuffer("abc", 3);
    stream.SetPosition(1);
    char buffer[4] = {};
    // From position 1 of three bytes only two are left. Read reports such a short count, while
    // ReadBuffer below takes the same situation as an error.
    EXPECT_EQ(stream.Read(buffer, 4), 2);
    EXPECT_EQ(std::string(buffer, 2), "bc");
    stream.SetPosition(1);
    EXPECT_EQ(Raised([&] { stream.ReadBuffer(buffer, 3); }), "EReadError: Stream read error");
    stream.SetPosition(0);
    // Exactly as many bytes as remain is still fine; "returned" is what the helper reports when
    // nothing was raised.
    EXPECT_EQ(Raised([&] { stream.ReadBuffer(buffer, 3); }), "returned");
    TResourceStream resource(nullptr, "TESTFORM");
    EXPECT_EQ(Raised([&] { resource.WriteBuffer("x", 1); }),
              "EStreamError: Can't write to a read-only resource stream");
}

TEST(StreamTest, AMemoryStreamGrowsWithZerosBeforeWhatIsWrittenPastItsEnd)
{
    TMemoryStream stream;
    // Moving past the end does not grow the stream; the write does, to 10 zero bytes and the one
    // written.
    stream.SetPosition(10);
    stream.WriteBuffer("x", 1);
    EXPECT_EQ(stream.Size(), 11);
    EXPECT_EQ(Content(stream), std::string(10, '\0') + "x");
    // Shrinking takes the position along: it stood at 11, after the write, and is cut back to the
    // new end.
    stream.SetSize(std::int64_t(4));
    EXPECT_EQ(stream.Position(), 4);
    EXPECT_EQ(Content(stream), std::string(4, '\0'));
    stream.SetSize(6);
    EXPECT_EQ(Content(stream), std::string(6, '\0'));
    stream.Clear();
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_EQ(stream.Position(), 0);
    // The far position itself is accepted, and only the write, which needs the memory, fails.
    stream.SetPosition(std::int64_t(1) << 40);
    EXPECT_EQ(Raised([&] { stream.WriteBuffer("x", 1); }),
              "EStreamError: Out of memory while expanding memory stream");
}

TEST(StreamTest, CopyFromZeroCopiesTheWholeSourceFromItsStart)
{
    TStringStream source("abcdef");
    source.SetPosition(4);
    TMemoryStream target;
    // A count of 0 ignores the source's position of 4 and copies all 6 bytes; any other count, as
    // below, starts where the source stands.
    EXPECT_EQ(target.CopyFrom(&source, 0), 6);
    EXPECT_EQ(Content(target), "abcdef");
    source.SetPosition(1);
    EXPECT_EQ(target.CopyFrom(&source, 3), 3);
    EXPECT_EQ(Content(target), "abcdefbcd");
    // The source is at 4 with two bytes left, so ten cannot be had.
    EXPECT_EQ(Raised([&] { target.CopyFrom(&source, 10); }), "EReadError: Stream read error");

    TMemoryStream loaded;
    // The target's own position is behind its start after the copies, so loading must take the
    // whole source and not just the rest. Comparing the two streams keeps this check independent
    // of what the failed copy left behind.
    loaded.LoadFromStream(&target);
    EXPECT_EQ(Content(loaded), Content(target));
    EXPECT_EQ(loaded.Position(), 0);
}

TEST(StreamTest, AStringStreamHoldsNarrowText)
{
    TStringStream stream("Z\xFCrich");
    EXPECT_EQ(Str(stream.DataString()), "Z\xFCrich");
    EXPECT_EQ(Str(stream.ReadString(3)), "Z\xFCr");
    // Asking for more than is left gives the remaining three characters, and at the end an empty
    // string, without an error.
    EXPECT_EQ(Str(stream.ReadString(10)), "ich");
    EXPECT_EQ(Str(stream.ReadString(1)), "");
    stream.SetPosition(1);
    // Writing replaces bytes at the position and does not insert, so the length stays 6.
    stream.WriteString("u");
    EXPECT_EQ(Str(stream.DataString()), "Zurich");
}

TEST(StreamTest, FileStreamsOpenByNameAndReportWhatFailed)
{
    const KelmarTest::TemporaryFolder dir("vcl-streams");
    const std::string folder = dir.Root().string();
    const AnsiString name = (folder + "/a.txt").c_str();
    {
        // Each stream lives in its own block, so that the file is closed before it is opened
        // again.
        TFileStream file(name, fmCreate);
        file.WriteBuffer("hello", 5);
        EXPECT_EQ(file.Size(), 5);
        // Cuts the last letter off, which is why the next block reads "hell".
        file.SetSize(std::int64_t(4));
    }
    {
        TFileStream file(name, fmOpenRead | fmShareDenyWrite);
        char buffer[8] = {};
        EXPECT_EQ(file.Read(buffer, 8), 4);
        EXPECT_EQ(std::string(buffer, 4), "hell");
        // The file was opened for reading only; the plain Write reports 0 bytes and does not
        // raise.
        EXPECT_EQ(file.Write("x", 1), 0);
    }
    // The narrow name leaves the process as UTF-8.
    {
        TFileStream umlaut(AnsiString((folder + "/\xE4.txt").c_str()), fmCreate);
    }
    // The one narrow byte for the umlaut has become the proper Unicode name on disk.
    EXPECT_TRUE(std::filesystem::exists(dir.Root() / u8"\u00E4.txt"));

    struct Case
    {
        std::string path;
        std::uint16_t mode;
        std::string raised;
        std::uint32_t code;
    };
    const Case cases[] = {
        {folder + "/missing.txt", fmOpenRead, "EFOpenError: Cannot open file " + folder + "/missing.txt", 2},
        {folder + "/no/such.txt", fmCreate, "EFCreateError: Cannot create file " + folder + "/no/such.txt",
         3},
        {folder, fmOpenRead, "EFOpenError: Cannot open file " + folder, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Raised([&] { TFileStream file(AnsiString(c.path.c_str()), c.mode); }), c.raised);
        // The error code has to survive the exception: 2 for a missing file, 3 for a missing
        // folder on the way, 5 for a folder opened as a file.
        EXPECT_EQ(platform::GetLastError(), c.code) << c.path;
    }
}

TEST(StreamTest, AResourceStreamReadsTheCompiledInBytesWhereTheyLie)
{
    // The resource is registered in capitals, so the lookup has to ignore case.
    TResourceStream byName(PLATFORM_THIS_MODULE(), "testform");
    // Equal addresses, not just equal contents: the stream reads the registered array itself and
    // makes no copy.
    EXPECT_EQ(byName.Memory(), static_cast<const void*>(kFormBytes));
    EXPECT_EQ(byName.Size(), static_cast<std::int64_t>(sizeof kFormBytes));
    TResourceStream byId(nullptr, 102u);
    EXPECT_EQ(Content(byId), std::string(reinterpret_cast<const char*>(kFormBytes), sizeof kFormBytes));
    EXPECT_EQ(Raised([] { TResourceStream s(nullptr, "NOPE"); }), "EResNotFound: Resource NOPE not found");
    EXPECT_EQ(Raised([] { TResourceStream s(nullptr, 999u); }), "EResNotFound: Resource 999 not found");
    // The name exists, but not under resource type 99, and the error is the same as for an unknown
    // name.
    EXPECT_EQ(Raised([] { TResourceStream s(nullptr, "TESTFORM", 99); }),
              "EResNotFound: Resource TESTFORM not found");

    // The form in it reads like any other.
    RegisterFilerTestClasses();
    auto root = CreateOwned<TTestRoot>(nullptr);
    byName.ReadComponent(root.get());
    EXPECT_EQ(root->Tag(), 9);
}

TEST(StreamTest, StringListsAreLinesSeparatedByCrLf)
{
    auto lines = CreateOwned<TStringList>();
    lines->Add("a");
    lines->Add("\xE4");
    TMemoryStream stream;
    // The byte in front shows that saving appends at the current position and that loading, from
    // position 1, reads from there on.
    stream.WriteBuffer(">", 1);
    lines->SaveToStream(&stream);
    EXPECT_EQ(Content(stream), ">a\r\n\xE4\r\n");
    stream.SetPosition(1);
    auto read = CreateOwned<TStringList>();
    read->LoadFromStream(&stream);
    EXPECT_TRUE(read->Equals(lines.get()));

    const KelmarTest::TemporaryFolder dir("vcl-streams");
    const AnsiString name = (dir.Root().string() + "/lines.txt").c_str();
    lines->SaveToFile(name);
    EXPECT_EQ(KelmarTest::ReadFile(dir.Root() / "lines.txt"), "a\r\n\xE4\r\n");
    // Lone line feeds and CR LF pairs both end a line, an empty line is kept, and the last line
    // needs no ending: four entries.
    KelmarTest::WriteFile(dir.Root() / "lines.txt", "x\ny\r\n\r\nz");
    read->LoadFromFile(name);
    EXPECT_EQ(Str(read->CommaText()), "x,y,,z");
}

TEST(StreamTest, AComponentBehindAResourceHeaderReadsBack)
{
    RegisterFilerTestClasses();
    auto root = CreateOwned<TTestRoot>(nullptr);
    root->SetName("Res");
    root->SetTag(3);
    TMemoryStream stream;
    stream.WriteComponentRes("form1", root.get());
    const std::string bytes = Content(stream);
    // The header is 3 + 5 + 7 = 15 bytes long, with the name in capitals; what follows must equal
    // the component written without a header.
    EXPECT_EQ(bytes.substr(0, 15), BytesFromHex("FF 0A 00") + "FORM1" + BytesFromHex("00 30 10 1A 00 00 00"));
    EXPECT_EQ(bytes.substr(15), Written(root.get()));
    stream.SetPosition(0);
    auto read = CreateOwned<TTestRoot>(nullptr);
    stream.ReadComponentRes(read.get());
    EXPECT_EQ(read->Tag(), 3);
    // Starts with component data directly, without the header that is asked for.
    TStringStream bad("TPF0");
    EXPECT_EQ(Raised([&] { bad.ReadResHeader(); }), "EReadError: Invalid stream format");
}

} // namespace
} // namespace VclTest
