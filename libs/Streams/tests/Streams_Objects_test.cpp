/*
 * Checks the COM side of the stream classes: their ids, the interfaces they answer, their
 * reference counts and their identity. AllIds lists the ids with their names, and Answers asks an
 * object for each of them and returns the names it accepted, so a missing interface and an
 * unexpected one both fail the comparison. The later tests use smart pointers and show that the
 * interfaces of one object share its count, its core and its position.
 */
#include "Streams_TestSupport.h"

#include <Streams_ConsoleStreams.h>
#include <Streams_DynamicMemStreams.h>
#include <Streams_FileStreams.h>
#include <Streams_FileTypedStreams.h>
#include <Streams_MemStreams.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Streams;
using StreamsTest::RaisedText;

// Pairs an id with the name that failure messages and the expected lists use.
struct NamedId
{
    const char* name;
    // Held by reference, so the id must outlive the table. uuid() has to return a lasting object,
    // not a temporary.
    const GUID& id;
};

// Every id of the catalogue: the twelve interfaces, then the classes.
const std::vector<NamedId>& AllIds()
{
    // Built on the first call and shared afterwards. Answers reports names in this order, so
    // moving an entry also means reordering the expected lists of the tests below.
    static const std::vector<NamedId> ids = {
        {"IReadStream", uuidT<IReadStream>::uuid()},
        {"IWriteStream", uuidT<IWriteStream>::uuid()},
        {"IReadWriteStream", uuidT<IReadWriteStream>::uuid()},
        {"IBinaryReadStream", uuidT<IBinaryReadStream>::uuid()},
        {"IBinaryWriteStream", uuidT<IBinaryWriteStream>::uuid()},
        {"IBinaryReadWriteStream", uuidT<IBinaryReadWriteStream>::uuid()},
        {"ITextReadStreamA", uuidT<ITextReadStreamA>::uuid()},
        {"ITextReadStreamW", uuidT<ITextReadStreamW>::uuid()},
        {"ITextWriteStreamA", uuidT<ITextWriteStreamA>::uuid()},
        {"ITextWriteStreamW", uuidT<ITextWriteStreamW>::uuid()},
        {"ITextReadWriteStreamA", uuidT<ITextReadWriteStreamA>::uuid()},
        {"ITextReadWriteStreamW", uuidT<ITextReadWriteStreamW>::uuid()},
        {"DynamicMemWriteStream", uuidT<DynamicMemWriteStream>::uuid()},
        {"DynamicMemReadWriteStream", uuidT<DynamicMemReadWriteStream>::uuid()},
        {"DynamicMemBinaryWriteStream", uuidT<DynamicMemBinaryWriteStream>::uuid()},
        {"DynamicMemBinaryReadWriteStream", uuidT<DynamicMemBinaryReadWriteStream>::uuid()},
        {"DynamicMemTextWriteStreamA", uuidT<DynamicMemTextWriteStreamA>::uuid()},
        {"DynamicMemTextWriteStreamW", uuidT<DynamicMemTextWriteStreamW>::uuid()},
        {"DynamicMemTextReadWriteStreamA", uuidT<DynamicMemTextReadWriteStreamA>::uuid()},
        {"DynamicMemTextReadWriteStreamW", uuidT<DynamicMemTextReadWriteStreamW>::uuid()},
        {"MemReadStream", uuidT<MemReadStream>::uuid()},
        {"MemWriteStream", uuidT<MemWriteStream>::uuid()},
        {"MemReadWriteStream", uuidT<MemReadWriteStream>::uuid()},
        {"MemBinaryReadStream", uuidT<MemBinaryReadStream>::uuid()},
        {"MemBinaryWriteStream", uuidT<MemBinaryWriteStream>::uuid()},
        {"MemBinaryReadWriteStream", uuidT<MemBinaryReadWriteStream>::uuid()},
        {"MemTextReadStreamA", uuidT<MemTextReadStreamA>::uuid()},
        {"MemTextReadStreamW", uuidT<MemTextReadStreamW>::uuid()},
        {"MemTextWriteStreamA", uuidT<MemTextWriteStreamA>::uuid()},
        {"MemTextWriteStreamW", uuidT<MemTextWriteStreamW>::uuid()},
        {"MemTextReadWriteStreamA", uuidT<MemTextReadWriteStreamA>::uuid()},
        {"MemTextReadWriteStreamW", uuidT<MemTextReadWriteStreamW>::uuid()},
        {"FileReadStream", uuidT<FileReadStream>::uuid()},
        {"FileWriteStream", uuidT<FileWriteStream>::uuid()},
        {"FileReadWriteStream", uuidT<FileReadWriteStream>::uuid()},
        {"FileBinaryReadStream", uuidT<FileBinaryReadStream>::uuid()},
        {"FileBinaryWriteStream", uuidT<FileBinaryWriteStream>::uuid()},
        {"FileBinaryReadWriteStream", uuidT<FileBinaryReadWriteStream>::uuid()},
        {"FileTextReadStreamA", uuidT<FileTextReadStreamA>::uuid()},
        {"FileTextReadStreamW", uuidT<FileTextReadStreamW>::uuid()},
        {"FileTextWriteStreamA", uuidT<FileTextWriteStreamA>::uuid()},
        {"FileTextWriteStreamW", uuidT<FileTextWriteStreamW>::uuid()},
        {"FileTextReadWriteStreamA", uuidT<FileTextReadWriteStreamA>::uuid()},
        {"FileTextReadWriteStreamW", uuidT<FileTextReadWriteStreamW>::uuid()},
        {"ConsoleTextReadStreamA", uuidT<ConsoleTextReadStreamA>::uuid()},
        {"ConsoleTextWriteStreamA", uuidT<ConsoleTextWriteStreamA>::uuid()},
        {"ITextDebugStreamable", uuidT<ITextDebugStreamable>::uuid()},
    };
    return ids;
}

TEST(StreamIdentities, AreDistinctStableAndNoneIsIUnknown)
{
    std::set<std::string> seen;
    for (const NamedId& entry : AllIds()) {
        EXPECT_FALSE(IsEqualGUID(entry.id, IID_IUnknown)) << entry.name;
        // The 16 raw bytes of the id serve as the key. insert reports false in its second member
        // when the same bytes are there already, which names the later of two equal ids.
        EXPECT_TRUE(seen.insert(std::string(reinterpret_cast<const char*>(&entry.id), sizeof(GUID))).second)
            << entry.name;
    }
    // Twelve stream interfaces, eight growing memory classes, twelve memory block classes, twelve
    // file classes, two console classes and ITextDebugStreamable make 47. An id added to the table
    // must raise this number.
    EXPECT_EQ(47u, seen.size());
    // Repeated calls must give the same address, not just equal values.
    EXPECT_EQ(&uuidT<IReadStream>::uuid(), &uuidT<IReadStream>::uuid());
    // {6DA0E5B0-1552-4D4A-A998-8BB85AA8737D} in the Windows layout.
    const GUID expected = {0x6DA0E5B0, 0x1552, 0x4D4A, {0xA9, 0x98, 0x8B, 0xB8, 0x5A, 0xA8, 0x73, 0x7D}};
    EXPECT_TRUE(IsEqualGUID(expected, uuidT<IReadStream>::uuid()));
}

// What `object` answers among all ids of the catalogue, by name; every answer must
// raise the count by one and be given back.
template <class C>
std::vector<std::string> Answers(C& object)
{
    std::vector<std::string> answered;
    // Counts are compared with the one found on entry, so the function works whatever count the
    // object starts with.
    const int count = object.GetRefCount();
    for (const NamedId& entry : AllIds()) {
        // Starting from a value other than null shows that a refusal clears the pointer.
        void* out = reinterpret_cast<void*>(1);
        const HRESULT hr = object.QueryInterface(entry.id, &out);
        if (hr == S_OK) {
            answered.push_back(entry.name);
            EXPECT_EQ(count + 1, object.GetRefCount()) << entry.name;
            // The type behind out changes with the id, so it is not cast here. The reference is
            // given back through the object's identity instead, which works because all its
            // interfaces share one count.
            static_cast<IUnknown*>(object.GetUnknown_())->Release();
        } else {
            EXPECT_EQ(E_NOINTERFACE, hr) << entry.name;
            EXPECT_EQ(nullptr, out) << entry.name;
        }
        // Holds after both branches: an accepted id was released again, and a refused one must not
        // have taken a reference.
        EXPECT_EQ(count, object.GetRefCount()) << entry.name;
    }
    return answered;
}

using Names = std::vector<std::string>;

TEST(StreamObjects, EachClassAnswersExactlyItsInterfacesAndItsOwnId)
{
    char block[4] = {};
    DynamicMemWriteStream dynWrite;
    DynamicMemReadWriteStream dynReadWrite;
    // A block can be given by its start and end or, as in the next line, by its start and size.
    MemReadStream memRead(block, block + 4);
    MemWriteStream memWrite(block, 4);
    MemReadWriteStream memReadWrite(block, block + 4);

    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments. The lists are exact, so this one also states that a write-only stream refuses
    // IReadStream.
    EXPECT_EQ((Names{"IWriteStream", "DynamicMemWriteStream"}), Answers(dynWrite));
    EXPECT_EQ((Names{"IReadStream", "IWriteStream", "IReadWriteStream", "DynamicMemReadWriteStream"}),
              Answers(dynReadWrite));
    EXPECT_EQ((Names{"IReadStream", "MemReadStream"}), Answers(memRead));
    EXPECT_EQ((Names{"IWriteStream", "MemWriteStream"}), Answers(memWrite));
    EXPECT_EQ((Names{"IReadStream", "IWriteStream", "IReadWriteStream", "MemReadWriteStream"}),
              Answers(memReadWrite));

    // No file is opened for these objects; answering for interfaces does not depend on one.
    FileReadStream fileRead;
    FileWriteStream fileWrite;
    FileReadWriteStream fileReadWrite;
    EXPECT_EQ((Names{"IReadStream", "FileReadStream"}), Answers(fileRead));
    EXPECT_EQ((Names{"IWriteStream", "FileWriteStream"}), Answers(fileWrite));
    EXPECT_EQ((Names{"IReadStream", "IWriteStream", "IReadWriteStream", "FileReadWriteStream"}),
              Answers(fileReadWrite));

    FileBinaryReadStream binaryRead;
    FileBinaryWriteStream binaryWrite;
    FileBinaryReadWriteStream binaryReadWrite;
    // A binary stream still answers the plain interface of its direction, so it can be passed
    // where only bytes are wanted.
    EXPECT_EQ((Names{"IReadStream", "IBinaryReadStream", "FileBinaryReadStream"}), Answers(binaryRead));
    EXPECT_EQ((Names{"IWriteStream", "IBinaryWriteStream", "FileBinaryWriteStream"}), Answers(binaryWrite));
    // A read-write class answers both single directions as well as the combined interface, here
    // for the plain and the binary family: six interfaces and its own id.
    EXPECT_EQ((Names{"IReadStream", "IWriteStream", "IReadWriteStream", "IBinaryReadStream",
                     "IBinaryWriteStream", "IBinaryReadWriteStream", "FileBinaryReadWriteStream"}),
              Answers(binaryReadWrite));

    FileTextReadStreamA textReadA;
    FileTextReadStreamW textReadW;
    FileTextWriteStreamA textWriteA;
    FileTextWriteStreamW textWriteW;
    FileTextReadWriteStreamA textReadWriteA;
    FileTextReadWriteStreamW textReadWriteW;
    // The character type is part of the interface: the A class refuses the W interfaces and the W
    // class refuses the A ones.
    EXPECT_EQ((Names{"IReadStream", "ITextReadStreamA", "FileTextReadStreamA"}), Answers(textReadA));
    EXPECT_EQ((Names{"IReadStream", "ITextReadStreamW", "FileTextReadStreamW"}), Answers(textReadW));
    EXPECT_EQ((Names{"IWriteStream", "ITextWriteStreamA", "FileTextWriteStreamA"}), Answers(textWriteA));
    EXPECT_EQ((Names{"IWriteStream", "ITextWriteStreamW", "FileTextWriteStreamW"}), Answers(textWriteW));
    EXPECT_EQ((Names{"IReadStream", "IWriteStream", "IReadWriteStream", "ITextReadStreamA",
                     "ITextWriteStreamA", "ITextReadWriteStreamA", "FileTextReadWriteStreamA"}),
              Answers(textReadWriteA));
    EXPECT_EQ((Names{"IReadStream", "IWriteStream", "IReadWriteStream", "ITextReadStreamW",
                     "ITextWriteStreamW", "ITextReadWriteStreamW", "FileTextReadWriteStreamW"}),
              Answers(textReadWriteW));

    ConsoleTextReadStreamA consoleRead(true);
    ConsoleTextWriteStreamA consoleWrite(cstStdErr, true);
    // The console reader answers the same interfaces as FileTextReadStreamA; only the class id
    // tells them apart.
    EXPECT_EQ((Names{"IReadStream", "ITextReadStreamA", "ConsoleTextReadStreamA"}), Answers(consoleRead));
    EXPECT_EQ((Names{"IWriteStream", "ITextWriteStreamA", "ConsoleTextWriteStreamA"}), Answers(consoleWrite));
}

TEST(StreamObjects, IUnknownThroughEveryEntryIsTheIdentity)
{
    DynamicMemReadWriteStreamPtr stream = DynamicMemReadWriteStream::Create();
    // This pointer is borrowed. Each query below is matched by one Release and the count still
    // ends at 1, so GetUnknown_ takes no reference.
    IUnknown* identity = stream->GetUnknown_();
    // The interface pointers made in the lambdas are temporaries that let go when the call ends.
    // The reference behind out is a separate one and outlives them.
    std::vector<std::function<HRESULT(void**)>> entries = {
        [&](void** out) { return stream->QueryInterface(IID_IUnknown, out); },
        [&](void** out) { return IReadStreamPtr(stream)->QueryInterface(IID_IUnknown, out); },
        [&](void** out) { return IWriteStreamPtr(stream)->QueryInterface(IID_IUnknown, out); },
        [&](void** out) { return IReadWriteStreamPtr(stream)->QueryInterface(IID_IUnknown, out); },
    };
    for (auto& entry : entries) {
        void* out = nullptr;
        EXPECT_EQ(S_OK, entry(&out));
        // COM requires the same IUnknown address whichever interface is asked, since that is how
        // callers tell whether two pointers mean one object.
        EXPECT_EQ(static_cast<void*>(identity), out);
        identity->Release();
    }
    EXPECT_EQ(1, stream->GetRefCount());
}

TEST(StreamObjects, PartsHandOutOneAnotherAndTheObject)
{
    DynamicMemReadWriteStreamPtr stream = DynamicMemReadWriteStream::Create();
    IReadStreamPtr reader(stream);
    // The writer is obtained from the reader, not from the object, so one part must be able to
    // reach the others. Stream, reader and writer make the count 3.
    IWriteStreamPtr writer(reader);
    EXPECT_EQ(3, stream->GetRefCount());

    // An interface pointer leads back to the class itself because the class answers its own id.
    DynamicMemReadWriteStreamPtr back(writer);
    EXPECT_EQ(stream.Get(), back.Get());

    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, reader->QueryInterface(uuidT<IBinaryReadStream>::uuid(), &out));
    EXPECT_EQ(nullptr, out);
    // The fourth reference is the one held by back; the refused query added none.
    EXPECT_EQ(4, stream->GetRefCount());
}

TEST(StreamObjects, OneCountOneCoreOnePosition)
{
    DynamicMemReadWriteStreamPtr stream = DynamicMemReadWriteStream::Create();
    IWriteStreamPtr writer(stream);
    IReadStreamPtr reader(stream);
    writer->Write("abc", 3);
    // The write through one interface moved the position seen through the other. The reader must
    // therefore seek back to 0 before it can read the three bytes.
    EXPECT_EQ(3, reader->Pos32());
    EXPECT_EQ(0, reader->Seek32(0, dirBegin));
    char got[3] = {};
    reader->Read(got, 3);
    EXPECT_EQ(0, std::memcmp(got, "abc", 3));
    EXPECT_EQ(3, stream->Pos64());
    // Reading them again moved the position to 3 but did not change the size.
    EXPECT_EQ(3, stream->GetByteSize());
}

TEST(StreamObjects, LastReleaseDestroysTheObject)
{
    IWriteStream* raw = nullptr;
    {
        DynamicMemWriteStreamPtr stream = DynamicMemWriteStream::Create();
        EXPECT_EQ(1, stream->GetRefCount());
        IWriteStreamPtr writer(stream);
        raw = writer.Get();
        // Taken while writer still holds the object, which makes the count 3. Leaving the block
        // drops two, and the Release below brings it from 1 to 0.
        raw->AddRef();
    }
    // The two pointers are gone; the reference taken by hand is the last one.
    EXPECT_EQ(0u, raw->Release());
}

TEST(StreamObjects, ConversionToAnUnansweredInterfaceRaises)
{
    MemReadStreamPtr stream = MemReadStream::Create(nullptr, nullptr);
    // The conversion raises instead of leaving a null pointer, so code that converts need not test
    // the result. Only the start of the message is compared.
    const std::string text = RaisedText([&] { IWriteStreamPtr writer(stream); });
    EXPECT_EQ(0u, text.find("Could not cast from ")) << text;
    // The failed conversion must not keep a reference, or the object would outlive its last
    // pointer.
    EXPECT_EQ(1, stream->GetRefCount());
}

TEST(StreamObjects, AFailingConstructorLeavesNoObject)
{
    const char block[2] = {};
    // The range is reversed: it starts one byte after its end. Both pointers lie in the same
    // array, so comparing them is well defined, and the error passes out of Create to the caller.
    EXPECT_EQ("pEnd >= pStart",
              StreamsTest::RaisedAssertion([&] { MemReadStream::Create(block + 1, block); }));
}

} // namespace
