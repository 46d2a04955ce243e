/*
 * Checks the COM IStream that CreateIStreamAdapter puts in front of this library's streams. The
 * tests make a memory or file stream, pass one of its interfaces to the factory, then call the
 * adapter and compare the HRESULT, the count and the stream itself. Adapter and stream share one
 * position, so seeking the stream moves the adapter's next transfer. Counts and out values start
 * from odd numbers such as 99, which show whether a call wrote to them.
 */
#include "Streams_TestSupport.h"

#include <Streams_DynamicMemStreams.h>
#include <Streams_FileStreams.h>
#include <Streams_IStreamAdapter.h>
#include <Streams_MemStreams.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include <unistd.h>

namespace {

using namespace Streams;

TEST(IStreamAdapter, ReadsAndWritesAtTheStreamsPositionAnsweringSFalse)
{
    DynamicMemReadWriteStreamPtr stream = DynamicMemReadWriteStream::Create();
    Holdwell::CoPtr<IStream> adapter = CreateIStreamAdapter(IWriteStreamPtr(stream));

    ULONG done = 99;
    EXPECT_EQ(S_FALSE, adapter->Write("hello", 5, &done));
    EXPECT_EQ(5u, done);
    // The write left the shared position at 5; without this rewind the read would start at the
    // end.
    EXPECT_EQ(0, stream->Seek32(0, dirBegin));

    char got[10] = {};
    // Ten bytes are asked for and five are there. S_FALSE comes back here as it did for the
    // complete write, so only the count tells a short transfer from a full one.
    EXPECT_EQ(S_FALSE, adapter->Read(got, 10, &done)); // made from the writer, it reads too
    EXPECT_EQ(5u, done);
    EXPECT_EQ("hello", std::string(got, 5));

    // At the end the memory stream raises; the adapter answers an empty transfer.
    done = 99;
    EXPECT_EQ(S_FALSE, adapter->Read(got, 10, &done));
    EXPECT_EQ(0u, done);

    // From position 2 of "hello" two bytes give "ll" and leave the position at 4. The count
    // pointer may be null.
    EXPECT_EQ(2, stream->Seek32(2, dirBegin));
    EXPECT_EQ(S_FALSE, adapter->Read(got, 2, nullptr));
    EXPECT_EQ("ll", std::string(got, 2));
    EXPECT_EQ(4, stream->Pos32());

    // A count of 2 GiB or more is a soft request for as much as there is.
    EXPECT_EQ(0, stream->Seek32(0, dirBegin));
    // 0x80000000 is one more than INT_MAX. The ten-byte buffer is enough only because the stream
    // holds no more than five bytes.
    EXPECT_EQ(S_FALSE, adapter->Read(got, 0x80000000u, &done));
    EXPECT_EQ(5u, done);
}

TEST(IStreamAdapter, AMissingDirectionAnswersEFailAndLeavesTheCount)
{
    DynamicMemWriteStreamPtr writeOnly = DynamicMemWriteStream::Create();
    static const char kAb[] = "ab";
    // The end pointer leaves out the terminating zero, so the two-byte read takes the whole block.
    MemReadStreamPtr readOnly = MemReadStream::Create(kAb, kAb + 2);
    const struct
    {
        const char* what;
        Holdwell::CoPtr<IStream> adapter;
        HRESULT read, write;
    } cases[] = {
        {"write-only", CreateIStreamAdapter(IWriteStreamPtr(writeOnly)), E_FAIL, S_FALSE},
        {"read-only", CreateIStreamAdapter(IReadStreamPtr(readOnly)), S_FALSE, E_FAIL},
        {"empty", CreateIStreamAdapter(IReadWriteStreamPtr()), E_FAIL, E_FAIL},
    };
    for (const auto& c : cases) {
        char buffer[2] = {'x', 'y'};
        ULONG done = 77;
        EXPECT_EQ(c.read, c.adapter->Read(buffer, 2, &done)) << c.what;
        // A missing direction leaves 77 in place, whereas a transfer that the stream itself
        // refuses sets the count to 0, as the last test shows.
        EXPECT_EQ(c.read == E_FAIL ? 77u : 2u, done) << c.what;
        done = 77;
        EXPECT_EQ(c.write, c.adapter->Write(buffer, 2, &done)) << c.what;
        EXPECT_EQ(c.write == E_FAIL ? 77u : 2u, done) << c.what;
    }
}

TEST(IStreamAdapter, EveryOtherMethodIsNotImplementedAndWritesNothing)
{
    DynamicMemReadWriteStreamPtr stream = DynamicMemReadWriteStream::Create();
    Holdwell::CoPtr<IStream> adapter = CreateIStreamAdapter(IReadWriteStreamPtr(stream));
    const ULARGE_INTEGER sentinel{{0x1234, 0}};
    ULARGE_INTEGER position = sentinel, read = sentinel, written = sentinel;
    STATSTG stat;
    // Filling the structure with 0x5A makes its 32-bit type field read 0x5A5A5A5A for as long as
    // Stat leaves it alone.
    std::memset(&stat, 0x5A, sizeof stat);
    // This address is only compared, never followed.
    IStream* clone = reinterpret_cast<IStream*>(0x10);
    LARGE_INTEGER move{};
    // The lambdas capture by reference, so the checks after the loop see whatever the calls did to
    // these variables.
    const std::function<HRESULT()> calls[] = {
        [&] { return adapter->Seek(move, STREAM_SEEK_SET, &position); },
        [&] { return adapter->SetSize(sentinel); },
        [&] { return adapter->CopyTo(adapter.Get(), sentinel, &read, &written); },
        [&] { return adapter->Commit(STGC_DEFAULT); },
        [&] { return adapter->Revert(); },
        [&] { return adapter->LockRegion(sentinel, sentinel, LOCK_WRITE); },
        [&] { return adapter->UnlockRegion(sentinel, sentinel, LOCK_WRITE); },
        [&] { return adapter->Stat(&stat, STATFLAG_DEFAULT); },
        [&] { return adapter->Clone(&clone); },
    };
    for (const auto& call : calls)
        EXPECT_EQ(E_NOTIMPL, call());
    EXPECT_EQ(sentinel.QuadPart, position.QuadPart);
    EXPECT_EQ(sentinel.QuadPart, read.QuadPart);
    EXPECT_EQ(sentinel.QuadPart, written.QuadPart);
    EXPECT_EQ(0x5A5A5A5Au, stat.type);
    EXPECT_EQ(reinterpret_cast<IStream*>(0x10), clone);
}

TEST(IStreamAdapter, AnswersIStreamAndItsIdentityOnly)
{
    // An adapter without a stream will do, since only its own interfaces are asked for.
    Holdwell::CoPtr<IStream> adapter = CreateIStreamAdapter(IReadWriteStreamPtr());
    void* out = nullptr;
    ASSERT_EQ(S_OK, adapter->QueryInterface(IID_IStream, &out));
    EXPECT_EQ(static_cast<void*>(adapter.Get()), out);
    static_cast<IUnknown*>(out)->Release();

    void* identity = nullptr;
    ASSERT_EQ(S_OK, adapter->QueryInterface(IID_IUnknown, &identity));
    // The identity sits at another address than the IStream, so two COM pointers can be compared
    // as objects only after asking both for IUnknown.
    EXPECT_NE(static_cast<void*>(adapter.Get()), identity);
    void* again = nullptr;
    ASSERT_EQ(S_OK, static_cast<IUnknown*>(identity)->QueryInterface(IID_IStream, &again));
    EXPECT_EQ(static_cast<void*>(adapter.Get()), again);
    static_cast<IUnknown*>(again)->Release();
    static_cast<IUnknown*>(identity)->Release();

    out = reinterpret_cast<void*>(1);
    // IStream derives from ISequentialStream, yet the adapter does not answer the base's id, and
    // it clears the out pointer on refusal.
    EXPECT_EQ(E_NOINTERFACE, adapter->QueryInterface(IID_ISequentialStream, &out));
    EXPECT_EQ(nullptr, out);
    // AddRef returns 2 here only if the references taken above were all given back.
    EXPECT_EQ(1u, adapter->AddRef() - 1);
    EXPECT_EQ(1u, adapter->Release());
}

TEST(IStreamAdapter, HoldsTheStreamUntilItsLastReleaseAndThenLetsGo)
{
    DynamicMemReadWriteStreamPtr stream = DynamicMemReadWriteStream::Create();
    Holdwell::CoPtr<IStream> adapter = CreateIStreamAdapter(IReadWriteStreamPtr(stream));
    // One reference is the test's own pointer; the adapter holds the other three.
    EXPECT_EQ(4, stream->GetRefCount()); // the object, its reader and its writer
    IStream* raw = adapter.Get();
    // The reference by hand must come before the smart pointer is cleared, or the adapter would be
    // gone before the write.
    raw->AddRef();
    adapter = nullptr;
    stream = nullptr;
    EXPECT_EQ(S_FALSE, raw->Write("a", 1, nullptr)); // the adapter keeps the stream alive
    EXPECT_EQ(0u, raw->Release());
}

TEST(IStreamAdapter, FailuresOfTheStreamBecomeErrorCodesNeverExceptions)
{
    char block[3] = {};
    MemWriteStreamPtr fixed = MemWriteStream::Create(block, block + 3);
    Holdwell::CoPtr<IStream> full = CreateIStreamAdapter(IWriteStreamPtr(fixed));
    ULONG done = 99;
    EXPECT_EQ(S_FALSE, full->Write("hello", 5, &done));
    EXPECT_EQ(3u, done);
    done = 99;
    // The first write was cut to the three bytes that fit. With no room left the stream raises,
    // and the adapter turns that into an error code with a count of 0.
    EXPECT_EQ(STG_E_MEDIUMFULL, full->Write("!", 1, &done));
    EXPECT_EQ(0u, done);

    // A file opened for writing only refuses reads at its access check.
    char path[] = "/tmp/streams_adapter_XXXXXX";
    // mkstemp writes the final name into the array, so the array must be writable and the wide
    // name can be built only afterwards.
    const int fd = ::mkstemp(path);
    ASSERT_LE(0, fd);
    ASSERT_EQ(3, ::write(fd, "abc", 3));
    ::close(fd);
    const Textura::StringT<char16_t> name(std::u16string(path, path + std::strlen(path)).c_str());
    // The object has a read interface although the file is opened with amWrite. The adapter
    // therefore has a reader to call, and the answer is a read fault instead of the E_FAIL of a
    // missing direction.
    FileReadStreamPtr writeOnly = FileReadStream::Create(name, amWrite, crOpenExisting, smShareRead, true);
    Holdwell::CoPtr<IStream> refusing = CreateIStreamAdapter(IReadStreamPtr(writeOnly));
    char got[3];
    done = 99;
    EXPECT_EQ(STG_E_READFAULT, refusing->Read(got, 3, &done));
    EXPECT_EQ(0u, done);
    ::unlink(path);
}

} // namespace
