// Memory streams: read and write a block of memory that the caller supplies (two
// pointers, a pointer and a count, or a string's characters) in place.
//
// MemStreamCore keeps three pointers into the block, start <= cur <= end, and never
// reads or writes outside it; it neither copies nor owns the block, which must stay
// valid and in place while the stream uses it. The end of the data is the end of the
// block: a memory stream never grows. Position and size are 32-bit values.
#pragma once

#include "Streams_MemCoreOps.h"
#include "Streams_Objects.h"
#include "Streams_TextWriteState.h"

#include <Textura_LightString.h>
#include <Textura_String.h>

namespace Streams {

class MemStreamCore : public MemCoreOpsT<MemStreamCore>
{
public:
    static constexpr const char* kSourceFile = "Streams_MemStreams";
    static constexpr const char* kCheckCanReadBytes = "MemStreamCore::CheckCanReadBytes";
    static constexpr const char* kCheckCanSoftReadBytes = "MemStreamCore::CheckCanSoftReadBytes";

    MemStreamCore() = default;
    MemStreamCore(const MemStreamCore&) = delete;
    MemStreamCore& operator=(const MemStreamCore&) = delete;

    // Attaches the block [pStart, pEnd) at position 0; the block attached before is
    // forgotten. Positions are 32-bit, so a block holds at most INT_MAX bytes.
    void SetRange(char* pStart, char* pEnd)
    {
        STREAMS_CHECK(pEnd >= pStart, kSourceFile);
        STREAMS_CHECK(pEnd - pStart <= INT_MAX, kSourceFile);
        m_pStart = pStart;
        m_pCur = pStart;
        m_pEnd = pEnd;
    }

    int PosByte32() const { return static_cast<int>(m_pCur - m_pStart); }

    // The target is checked as an offset into the block, so that no pointer outside
    // it is ever formed.
    int SeekByte32(int offset, SeekDir Dir)
    {
        long long target = offset;
        switch (Dir) {
        case dirBegin:
            break;
        case dirCur:
            target += m_pCur - m_pStart;
            break;
        case dirEnd:
            target += m_pEnd - m_pStart;
            break;
        default:
            STREAMS_CHECK(Dir == dirCur, kSourceFile);
        }
        if (target < 0)
            Faulter::ThrowAssertException("pNewPtr >= m_pStart", kSourceFile, __LINE__);
        if (target > m_pEnd - m_pStart)
            Faulter::ThrowAssertException("pNewPtr <= m_pEnd", kSourceFile, __LINE__);
        m_pCur = m_pStart + target;
        return static_cast<int>(target);
    }

    // Raises the write-beyond-end error for the bytes that do not fit.
    void CheckCanWriteBytes(int count) const { CheckCanWrite_(count); }

    // min(count, room left); the write-beyond-end error for the whole count when the
    // block is full.
    int CheckCanSoftWriteBytes(int count) const
    {
        const long long room = m_pEnd - m_pCur;
        if (room <= 0)
            ErrWriteBeyondEndOfStream("MemStreamCore::CheckCanSoftWriteBytes", count);
        return count < room ? count : static_cast<int>(room);
    }

    // ---- direct access for the text fast paths ----

    char* GetStart() const { return m_pStart; }
    char* GetCurPtr() const { return m_pCur; }
    char* GetEnd() const { return m_pEnd; }
    // start <= p <= end.
    void SetCurPtr(char* p) { m_pCur = p; }

    // ---- primitives of MemCoreOpsT ----

    long long BytesLeft_() const { return m_pEnd - m_pCur; }
    const char* ReadPtr_() const { return m_pCur; }
    void Advance_(long long n) { m_pCur += n; }
    char* WritePtr_(long long n)
    {
        CheckCanWrite_(n);
        return m_pCur;
    }
    // The bytes WritePtr_ can hand out at the position without raising.
    long long WriteRoom_() const { return m_pEnd - m_pCur; }

private:
    void CheckCanWrite_(long long bytes) const
    {
        const long long excess = bytes - (m_pEnd - m_pCur);
        if (excess > 0)
            ErrWriteBeyondEndOfStream("MemStreamCore::CheckCanWriteBytes", ErrorCount_(excess));
    }

    char* m_pStart = nullptr;
    char* m_pCur = nullptr;
    char* m_pEnd = nullptr;
};

// The block core of the text-writing classes: the byte core and the formatting state.
template <class c>
class MemTextWriteStreamCore : public MemStreamCore, public TextWriteStreamStateT<c>
{};

// ---- family members: attaching a block -------------------------------------------------

namespace Private {

// The block of `count` elements of type E at `start`.
template <class E>
char* BlockEnd(const E* start, int count)
{
    STREAMS_CHECK(count >= 0, MemStreamCore::kSourceFile);
    STREAMS_CHECK(start != NULL || count == 0, MemStreamCore::kSourceFile);
    return const_cast<char*>(reinterpret_cast<const char*>(start + count));
}

template <class E>
char* BlockStart(const E* start)
{
    return const_cast<char*>(reinterpret_cast<const char*>(start));
}

} // namespace Private

// Reading a block of characters of type c (char for the byte and binary classes).
template <class C, class c = char>
class MemReadStreamImplT
{
public:
    void SetRange(const c* start, const c* end)
    {
        Core_()->SetRange(Private::BlockStart(start), Private::BlockStart(end));
    }
    void SetRange(const c* start, int count)
    {
        Core_()->SetRange(Private::BlockStart(start), Private::BlockEnd(start, count));
    }
    // The string's characters where they are, without a copy or a reference.
    void SetRange(const Textura::LightStringT<c>& s) { SetRange(s.c_str(), s.Length()); }
    void SetRange(const Textura::StringT<c>& s) { SetRange(s.c_str(), s.Length()); }

protected:
    MemReadStreamImplT() = default;
    ~MemReadStreamImplT() = default;

    auto* Core_() { return static_cast<C*>(this)->GetCore(); }
};

// Writing (and reading) a block of characters of type c in place.
template <class C, class c = char>
class MemWriteStreamImplT
{
public:
    void SetRange(c* start, c* end)
    {
        Core_()->SetRange(Private::BlockStart(start), Private::BlockStart(end));
    }
    void SetRange(c* start, int count)
    {
        Core_()->SetRange(Private::BlockStart(start), Private::BlockEnd(start, count));
    }
    // The string's storage is made its own first, so that the stream writes into this
    // string only; its length never changes.
    void SetRange(Textura::StringT<c>& s)
    {
        c* chars = s.str();
        s.Modified();
        SetRange(chars, s.Length());
    }

protected:
    MemWriteStreamImplT() = default;
    ~MemWriteStreamImplT() = default;

    auto* Core_() { return static_cast<C*>(this)->GetCore(); }
};

template <class C>
using MemReadStreamImpl = MemReadStreamImplT<C, char>;
template <class C>
using MemWriteStreamImpl = MemWriteStreamImplT<C, char>;

template <class C, class c>
class MemTextReadStreamImpl : public MemReadStreamImplT<C, c>
{
public:
    // The position as a pointer into the caller's block.
    const c* GetCurPtr() { return reinterpret_cast<const c*>(this->Core_()->GetCurPtr()); }

protected:
    MemTextReadStreamImpl() = default;
    ~MemTextReadStreamImpl() = default;
};

template <class C, class c>
using MemTextWriteStreamImpl = MemWriteStreamImplT<C, c>;

// ---- the byte classes ----------------------------------------------------------------

class MemReadStream : public StreamClassT<MemReadStream, MemStreamCore, IReadStream>,
                      public MemReadStreamImpl<MemReadStream>
{
public:
    MemReadStream(const char* start, const char* end) { SetRange(start, end); }
    MemReadStream(const char* start, int count) { SetRange(start, count); }
    explicit MemReadStream(const Textura::LightStringT<char>& s) { SetRange(s); }
    explicit MemReadStream(const Textura::StringT<char>& s) { SetRange(s); }

    static Holdwell::CoPtr<MemReadStream> Create(const char* start, const char* end)
    {
        return New_(start, end);
    }
};

class MemWriteStream : public StreamClassT<MemWriteStream, MemStreamCore, IWriteStream>,
                       public MemWriteStreamImpl<MemWriteStream>
{
public:
    MemWriteStream(char* start, char* end) { SetRange(start, end); }
    MemWriteStream(char* start, int count) { SetRange(start, count); }
    explicit MemWriteStream(Textura::StringT<char>& s) { SetRange(s); }

    static Holdwell::CoPtr<MemWriteStream> Create(char* start, char* end) { return New_(start, end); }
};

class MemReadWriteStream
    : public StreamClassT<MemReadWriteStream, MemStreamCore, IReadStream, IWriteStream, IReadWriteStream>,
      public MemWriteStreamImpl<MemReadWriteStream>
{
public:
    MemReadWriteStream(char* start, char* end) { SetRange(start, end); }
    MemReadWriteStream(char* start, int count) { SetRange(start, count); }
    explicit MemReadWriteStream(Textura::StringT<char>& s) { SetRange(s); }

    static Holdwell::CoPtr<MemReadWriteStream> Create(char* start, char* end) { return New_(start, end); }
};

using MemReadStreamPtr = Holdwell::CoPtr<MemReadStream>;
using MemWriteStreamPtr = Holdwell::CoPtr<MemWriteStream>;
using MemReadWriteStreamPtr = Holdwell::CoPtr<MemReadWriteStream>;

} // namespace Streams

// The binary and text classes of the family.
#include "Streams_MemTypedStreams.h"
