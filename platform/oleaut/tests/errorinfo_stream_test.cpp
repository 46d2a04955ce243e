/*
 * Follows reference counts and per-call state through two COM objects: the thread's error object
 * and the in-memory stream. The error test sets, replaces and fetches an error, after which the
 * slot is empty. The stream test is one long sequence in which each step depends on the size and
 * position left by the one before.
 */
#include "platform/oleaut.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

namespace {

// Returns an error object with one reference, which the caller must release. Releasing create does
// not destroy it, because info holds a reference of its own. The source is left unset on purpose
// of the GetSource check below.
IErrorInfo* MakeError(const char16_t* description)
{
    ICreateErrorInfo* create = nullptr;
    EXPECT_EQ(S_OK, CreateErrorInfo(&create));
    create->SetDescription(const_cast<OLECHAR*>(description));
    create->SetGUID(IID_IStream);
    create->SetHelpContext(17);
    IErrorInfo* info = nullptr;
    EXPECT_EQ(S_OK, create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)));
    create->Release();
    return info;
}

TEST(ErrorInfo, ReadOncePerThread)
{
    IErrorInfo* info = MakeError(u"first");
    ASSERT_EQ(S_OK, SetErrorInfo(0, info));
    info->Release();
    ASSERT_EQ(S_OK, SetErrorInfo(0, MakeError(u"second"))); // the first is released
    // SetErrorInfo took its own reference of "second": give back the creator's.
    IErrorInfo* current = nullptr;
    ASSERT_EQ(S_OK, GetErrorInfo(0, &current));
    // Drops one of two references, the creator's and the one from GetErrorInfo; current stays
    // valid until the second Release below.
    current->Release();

    std::thread([] {
        IErrorInfo* none = nullptr;
        EXPECT_EQ(S_FALSE, GetErrorInfo(0, &none));
        EXPECT_EQ(nullptr, none);
    }).join();

    BSTR description = nullptr;
    ASSERT_EQ(S_OK, current->GetDescription(&description));
    EXPECT_EQ(std::u16string(u"second"), description);
    SysFreeString(description);
    GUID iid;
    current->GetGUID(&iid);
    EXPECT_TRUE(iid == IID_IStream);
    DWORD context = 0;
    current->GetHelpContext(&context);
    EXPECT_EQ(17u, context);
    // Starts as a non-null pointer, so a null afterwards must have been written by GetSource.
    BSTR source = reinterpret_cast<BSTR>(&context);
    current->GetSource(&source);
    EXPECT_EQ(nullptr, source); // never set
    current->Release();

    IErrorInfo* again = nullptr;
    // Fetching the error took it out of the slot, so a second call finds nothing.
    EXPECT_EQ(S_FALSE, GetErrorInfo(0, &again));
    EXPECT_EQ(E_INVALIDARG, SetErrorInfo(1, nullptr));
}

ULARGE_INTEGER Seek(IStream* stream, LONGLONG move, DWORD origin, HRESULT expected = S_OK)
{
    LARGE_INTEGER distance;
    distance.QuadPart = move;
    ULARGE_INTEGER position;
    // A value no check expects, so a Seek that succeeds without reporting its position is noticed.
    position.QuadPart = 12345;
    EXPECT_EQ(expected, stream->Seek(distance, origin, &position));
    return position;
}

TEST(MemoryStream, ReadsWritesAndSeeks)
{
    IStream* stream = SHCreateMemStream(reinterpret_cast<const BYTE*>("hello"), 5);
    ASSERT_NE(nullptr, stream);
    char buffer[16] = {};
    ULONG done = 0;
    EXPECT_EQ(S_FALSE, stream->Read(buffer, 10, &done)); // fewer than asked: the end
    EXPECT_EQ(5u, done);
    EXPECT_EQ(0, std::memcmp("hello", buffer, 5));

    // A write beyond the end fills the gap with zeros.
    EXPECT_EQ(7u, Seek(stream, 2, STREAM_SEEK_CUR).QuadPart);
    // Position 5 + 2 = 7, so this byte makes the size 8: hello, two zeros, then the exclamation
    // mark.
    ASSERT_EQ(S_OK, stream->Write("!", 1, &done));
    STATSTG stat;
    ASSERT_EQ(S_OK, stream->Stat(&stat, STATFLAG_NONAME));
    EXPECT_EQ(8u, stat.cbSize.QuadPart);
    EXPECT_EQ(STGTY_STREAM, stat.type);
    EXPECT_EQ(nullptr, stat.pwcsName);

    // 8 - 5 = 3, the second l of hello.
    EXPECT_EQ(3u, Seek(stream, -5, STREAM_SEEK_END).QuadPart);
    ASSERT_EQ(S_OK, stream->Read(buffer, 5, &done));
    EXPECT_EQ(0, std::memcmp("lo\0\0!", buffer, 5));
    // Neither a position before the start nor an unknown origin may move the stream: the clone
    // below still expects position 8.
    Seek(stream, -1, STREAM_SEEK_SET, STG_E_INVALIDFUNCTION);
    Seek(stream, 0, 7, STG_E_INVALIDFUNCTION);
    ULARGE_INTEGER huge;
    huge.QuadPart = 1ULL << 40;
    EXPECT_EQ(STG_E_MEDIUMFULL, stream->SetSize(huge)); // bounded, never allocated

    // A clone shares the bytes but has its own position.
    IStream* clone = nullptr;
    ASSERT_EQ(S_OK, stream->Clone(&clone));
    EXPECT_EQ(8u, Seek(clone, 0, STREAM_SEEK_CUR).QuadPart);
    Seek(stream, 0, STREAM_SEEK_SET);
    // Leaves this stream at position 1, so CopyTo below has 8 - 1 = 7 bytes to copy.
    stream->Write("J", 1, nullptr);
    Seek(clone, 0, STREAM_SEEK_SET);
    clone->Read(buffer, 1, nullptr);
    EXPECT_EQ('J', buffer[0]);

    // CopyTo moves the bytes from the position on.
    IStream* target = SHCreateMemStream(nullptr, 0);
    ULARGE_INTEGER all;
    // Asks for more than there is; the copy stops at the end and still succeeds.
    all.QuadPart = ~0ULL;
    ULARGE_INTEGER read;
    ULARGE_INTEGER written;
    ASSERT_EQ(S_OK, stream->CopyTo(target, all, &read, &written));
    EXPECT_EQ(7u, read.QuadPart);
    EXPECT_EQ(7u, written.QuadPart);

    IUnknown* unknown = nullptr;
    EXPECT_EQ(S_OK, stream->QueryInterface(IID_ISequentialStream, reinterpret_cast<void**>(&unknown)));
    unknown->Release();
    EXPECT_EQ(E_NOINTERFACE, stream->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&unknown)));
    // Release returns the remaining count, so 0 shows that no call above kept a reference. The
    // clone counts separately from the stream whose bytes it shares.
    EXPECT_EQ(0u, target->Release());
    EXPECT_EQ(0u, clone->Release());
    EXPECT_EQ(0u, stream->Release());
}

} // namespace
