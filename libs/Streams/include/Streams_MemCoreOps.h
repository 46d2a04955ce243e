// What the two memory cores share: the byte transfers and the typed fast paths, over
// a few primitives of the core (CRTP):
//
//   long long   BytesLeft_() const           bytes from the position to the end
//   const char* ReadPtr_() const             the bytes at the position
//   void        Advance_(long long n)        moves the position n bytes on (n <= left)
//   char*       WritePtr_(long long n)       room for n bytes at the position: the
//                                            block core raises when it has none, the
//                                            growing core makes it
//   int         CheckCanSoftWriteBytes(int)  how many of the bytes fit
//   kSourceFile, kCheckCanReadBytes, kCheckCanSoftReadBytes: the names in errors
//
// Every check comes before the transfer: a failed operation leaves the data and the
// position as they were. Counts are multiplied and compared in 64 bits, so no size
// or position arithmetic can overflow.
#pragma once

#include "Streams_Errors.h"
#include "Streams_Interfaces.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Streams {

// A byte count for an error message; counts beyond int's range are reported as its
// largest value.
inline int ErrorCount_(long long n)
{
    return n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

template <class Derived>
class MemCoreOpsT
{
public:
    bool AtEnd() const { return Self_().BytesLeft_() <= 0; }
    long long PosByte64() const { return Self_().PosByte32(); }
    // Only the low 32 bits of the offset count: the memory cores hold 32-bit positions.
    long long SeekByte64(long long offset, SeekDir origin)
    {
        return Self_().SeekByte32(static_cast<int>(static_cast<std::uint32_t>(offset)), origin);
    }
    void Flush() {}

    void ReadBytes(char* pBytes, int nByteCount)
    {
        STREAMS_CHECK(nByteCount >= 0, Derived::kSourceFile);
        STREAMS_CHECK(pBytes != NULL || nByteCount == 0, Derived::kSourceFile);
        if (nByteCount != 0)
            Take_(pBytes, nByteCount);
    }

    int SoftReadBytes(char* pBytes, int nByteCount)
    {
        STREAMS_CHECK(nByteCount >= 0, Derived::kSourceFile);
        STREAMS_CHECK(pBytes != NULL || nByteCount == 0, Derived::kSourceFile);
        if (nByteCount == 0)
            return 0;
        const int n = CheckCanSoftReadBytes(nByteCount);
        Take_(pBytes, n);
        return n;
    }

    void WriteBytes(const char* pBytes, int nByteCount)
    {
        STREAMS_CHECK(nByteCount >= 0, Derived::kSourceFile);
        STREAMS_CHECK(!(pBytes == NULL && nByteCount != 0), Derived::kSourceFile);
        if (nByteCount != 0)
            Put_(pBytes, nByteCount);
    }

    int SoftWriteBytes(const char* pBytes, int nByteCount)
    {
        STREAMS_CHECK(nByteCount >= 0, Derived::kSourceFile);
        STREAMS_CHECK(!(pBytes == NULL && nByteCount != 0), Derived::kSourceFile);
        if (nByteCount == 0)
            return 0;
        const int n = Self_().CheckCanSoftWriteBytes(nByteCount);
        Put_(pBytes, n);
        return n;
    }

    // Raises the read-beyond-end error for the bytes missing when fewer than count
    // are left.
    void CheckCanReadBytes(int count) const { CheckCanRead_(count); }

    // min(count, bytes left); raises the read-beyond-end error for the whole count
    // when nothing is left.
    int CheckCanSoftReadBytes(int count) const
    {
        const long long left = Self_().BytesLeft_();
        if (left <= 0)
            ErrReadBeyondEndOfStream(Derived::kCheckCanSoftReadBytes, count);
        return count < left ? count : static_cast<int>(left);
    }

    // ---- typed fast paths: whole elements in the machine's (little-endian) order ----

    template <class T>
    void ReadChars(T* dst, int count)
    {
        CheckElements_(dst, count);
        if (count != 0)
            Take_(dst, Bytes_<T>(count));
    }

    // Whole elements only: a trailing part of one stays unread (and 0 comes back
    // although AtEnd is false). At the end: 0, no error.
    template <class T>
    int SoftReadChars(T* dst, int count)
    {
        CheckElements_(dst, count);
        if (count == 0 || Self_().BytesLeft_() <= 0)
            return 0;
        const int n = CheckCanSoftReadBytes(ErrorCount_(Bytes_<T>(count))) / static_cast<int>(sizeof(T));
        Take_(dst, Bytes_<T>(n));
        return n;
    }

    // False, consuming nothing, when fewer than count elements are left; never raises
    // for lack of data.
    template <class T>
    bool ReadArray(T* dst, int count)
    {
        CheckElements_(dst, count);
        if (Bytes_<T>(count) > Self_().BytesLeft_())
            return false;
        if (count != 0)
            Take_(dst, Bytes_<T>(count));
        return true;
    }

    template <class T>
    void WriteArray(const T* src, int count)
    {
        STREAMS_CHECK(count >= 0, Derived::kSourceFile);
        STREAMS_CHECK(src != NULL || count == 0, Derived::kSourceFile);
        if (count != 0)
            Put_(src, Bytes_<T>(count));
    }

    template <class T>
    bool ReadValue(T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        if (static_cast<long long>(sizeof(T)) > Self_().BytesLeft_())
            return false;
        Take_(&value, sizeof(T));
        return true;
    }

    template <class T>
    void WriteValue(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        Put_(&value, sizeof(T));
    }

protected:
    MemCoreOpsT() = default;
    ~MemCoreOpsT() = default;

private:
    Derived& Self_() { return static_cast<Derived&>(*this); }
    const Derived& Self_() const { return static_cast<const Derived&>(*this); }

    template <class T>
    static long long Bytes_(int count)
    {
        return static_cast<long long>(count) * static_cast<long long>(sizeof(T));
    }

    template <class T>
    void CheckElements_(T* dst, int count) const
    {
        STREAMS_CHECK(count >= 0, Derived::kSourceFile);
        STREAMS_CHECK(dst != NULL || count == 0, Derived::kSourceFile);
    }

    void CheckCanRead_(long long bytes) const
    {
        const long long missing = bytes - Self_().BytesLeft_();
        if (missing > 0)
            ErrReadBeyondEndOfStream(Derived::kCheckCanReadBytes, ErrorCount_(missing));
    }

    void Take_(void* dst, long long bytes)
    {
        CheckCanRead_(bytes);
        std::memcpy(dst, Self_().ReadPtr_(), static_cast<std::size_t>(bytes));
        Self_().Advance_(bytes);
    }

    // memmove: the source may lie in the stream's own data.
    void Put_(const void* src, long long bytes)
    {
        char* at = Self_().WritePtr_(bytes);
        std::memmove(at, src, static_cast<std::size_t>(bytes));
        Self_().Advance_(bytes);
    }
};

} // namespace Streams
