// Growing memory streams: the data lives in one buffer that grows whenever a write,
// or a seek, goes past its end.
//
// DynamicMemStreamCore holds the data in a copy-on-write Textura::StringT<char>
// whose length is the size of the data; the position never passes the end (a seek
// beyond it extends the data with zero bytes). Size and position are 32-bit: the
// data holds at most Textura::StringT<char>::kMaxLength bytes, and a write or seek
// past that raises the write-beyond-end error instead of overflowing.
//
// Sharing: GetBuffer and GetString hand out strings that share the storage; they
// never change afterwards, because handing out the storage forgets the write
// pointer, and the next write first makes the storage the stream's own again.
#pragma once

#include "Streams_MemCoreOps.h"
#include "Streams_Objects.h"
#include "Streams_TextWriteState.h"

#include <Textura_String.h>

#include <algorithm>

namespace Streams {

class DynamicMemStreamCore : public MemCoreOpsT<DynamicMemStreamCore>
{
public:
    static constexpr const char* kSourceFile = "Streams_DynamicMemStreams";
    static constexpr const char* kCheckCanReadBytes = "DynamicMemStreamCore::CheckCanReadBytes";
    static constexpr const char* kCheckCanSoftReadBytes = "DynamicMemStreamCore::CheckCanSoftReadBytes";
    static constexpr const char* kCheckCanWriteBytes = "DynamicMemStreamCore::CheckCanWriteBytes";
    static constexpr int kMaxByteSize = Textura::StringT<char>::kMaxLength;

    DynamicMemStreamCore() = default;
    DynamicMemStreamCore(const DynamicMemStreamCore&) = delete;
    DynamicMemStreamCore& operator=(const DynamicMemStreamCore&) = delete;

    int PosByte32() const { return m_nPos; }

    int SeekByte32(int offset, SeekDir Dir)
    {
        long long newPos = offset;
        switch (Dir) {
        case dirBegin:
            break;
        case dirCur:
            newPos += m_nPos;
            break;
        case dirEnd:
            newPos += m_Buffer.Length();
            break;
        default:
            STREAMS_CHECK(Dir == dirCur, kSourceFile);
        }
        STREAMS_CHECK(newPos >= 0, kSourceFile);
        Extend_(newPos, true);
        m_nPos = static_cast<int>(newPos);
        return m_nPos;
    }

    // A growing stream takes every byte.
    int CheckCanSoftWriteBytes(int count) const { return count; }

    // ---- family members ----

    // Room for count bytes; data, size and position unchanged.
    void PreAlloc(int count)
    {
        m_Buffer.PreAlloc(count);
        m_pWrite = nullptr;
    }
    void Clear()
    {
        m_Buffer.Alloc(0);
        m_nPos = 0;
        m_pWrite = nullptr;
    }
    bool IsEmpty() const { return m_Buffer.Length() == 0; }
    // Valid until the next write, seek past the end, PreAlloc, Clear or SwapBuffer.
    const char* GetData() const { return m_Buffer.c_str(); }
    int GetByteSize() const { return m_Buffer.Length(); }
    // All the data, whatever the position; shares the storage.
    Textura::StringT<char> GetBuffer() const
    {
        m_pWrite = nullptr;
        return m_Buffer;
    }
    // Exchanges the data with `other` (no byte is copied); the position becomes 0.
    void SwapBuffer(Textura::StringT<char>& other)
    {
        m_Buffer.Swap(other);
        m_nPos = 0;
        m_pWrite = nullptr;
    }

    // ---- direct access for the text fast paths ----

    int BytePos() const { return m_nPos; }
    // 0 <= pos <= GetByteSize().
    void SetBytePos(int pos) { m_nPos = pos; }

    // The storage the data has room for beyond its end, when the position is at the
    // end and the storage is the stream's own: `room` bytes there may be written,
    // and SpareUsed_ makes the first of them data. Null otherwise; nothing grows.
    char* SpareAtEnd_(long long& room)
    {
        const int allocated = m_Buffer.CharsAllocated();
        if (m_nPos != m_Buffer.Length() || allocated == 0 || m_Buffer.IsShared())
            return nullptr;
        // The last unit of the storage holds the string's terminator.
        room = static_cast<long long>(allocated) - 1 - m_nPos;
        return Writable_() + m_nPos;
    }
    // The first n bytes after the end, written through SpareAtEnd_, become data and
    // the position moves past them.
    void SpareUsed_(long long n)
    {
        Extend_(m_nPos + n, false);
        m_nPos += static_cast<int>(n);
    }

    // ---- primitives of MemCoreOpsT ----

    long long BytesLeft_() const { return m_Buffer.Length() - m_nPos; }
    const char* ReadPtr_() const { return m_Buffer.c_str() + m_nPos; }
    void Advance_(long long n) { m_nPos += static_cast<int>(n); }
    char* WritePtr_(long long n)
    {
        // The new bytes all lie under the write (the position never passes the end).
        Extend_(m_nPos + n, false);
        return Writable_() + m_nPos;
    }
    // The bytes WritePtr_ can hand out at the position without raising.
    long long WriteRoom_() const { return kMaxByteSize - static_cast<long long>(m_nPos); }

private:
    // Makes the data `end` bytes long when it is shorter; the new bytes are zero, or,
    // without `zero`, left for the caller to overwrite at once.
    void Extend_(long long end, bool zero)
    {
        const int size = m_Buffer.Length();
        if (end <= size)
            return;
        if (end > kMaxByteSize)
            ErrWriteBeyondEndOfStream(kCheckCanWriteBytes, ErrorCount_(end - kMaxByteSize));
        const int newSize = static_cast<int>(end);
        // The common case of appending: the storage is the stream's own (a write
        // pointer is kept only then) and has room, so it stays where it is.
        if (m_pWrite && m_Buffer.HasCapacityFor(newSize)) {
            m_Buffer.ReAlloc(newSize);
            if (zero)
                std::memset(m_pWrite + size, 0, static_cast<std::size_t>(newSize - size));
            return;
        }
        // Geometric growth keeps appending in small pieces linear also beyond the
        // string's own rounding.
        if (!m_Buffer.IsShared() && !m_Buffer.HasCapacityFor(newSize)) {
            const long long grown = static_cast<long long>(m_Buffer.CharsAllocated()) * 3 / 2;
            m_Buffer.PreAlloc(static_cast<int>(std::clamp<long long>(grown, newSize, kMaxByteSize)));
        }
        m_Buffer.ReAlloc(newSize);
        m_pWrite = nullptr;
        std::memset(Writable_() + size, 0, static_cast<std::size_t>(newSize - size));
    }

    // The storage as the stream's own, its cached hash forgotten.
    char* Writable_()
    {
        if (!m_pWrite) {
            m_pWrite = m_Buffer.str();
            m_Buffer.Modified();
        }
        return m_pWrite;
    }

    Textura::StringT<char> m_Buffer;
    int m_nPos = 0;
    mutable char* m_pWrite = nullptr; // null: derive again before writing
};

// The growing core of the text-writing classes: the byte core and the formatting state.
template <class c>
class DynamicMemTextWriteStreamCore : public DynamicMemStreamCore, public TextWriteStreamStateT<c>
{};

// Family members of the growing classes (found through C::GetCore()).
template <class C>
class DynamicMemWriteStreamImpl
{
public:
    void PreAlloc(int count) { Core_()->PreAlloc(count); }
    void Clear() { Core_()->Clear(); }
    bool IsEmpty() const { return Core_()->IsEmpty(); }
    const char* GetData() const { return Core_()->GetData(); }
    int GetByteSize() const { return Core_()->GetByteSize(); }
    Textura::StringT<char> GetBuffer() const { return Core_()->GetBuffer(); }
    void SwapBuffer(Textura::StringT<char>& other) { Core_()->SwapBuffer(other); }

protected:
    DynamicMemWriteStreamImpl() = default;
    ~DynamicMemWriteStreamImpl() = default;

    auto* Core_() { return static_cast<C*>(this)->GetCore(); }
    const auto* Core_() const { return static_cast<const C*>(this)->GetCore(); }
};

// The text classes count room in characters and take their text with GetString.
template <class C, class c>
class DynamicMemTextWriteStreamImpl : public DynamicMemWriteStreamImpl<C>
{
public:
    void PreAlloc(int count) { this->Core_()->PreAlloc(static_cast<int>(count * sizeof(c))); }

    // The whole text written, whatever the position. A narrow stream shares its
    // storage; a wide one copies the whole characters (a trailing odd byte is left out).
    Textura::StringT<c> GetString() const
    {
        const auto* core = this->Core_();
        if constexpr (sizeof(c) == 1) {
            return core->GetBuffer();
        } else {
            Textura::StringT<c> s;
            s.Copy(reinterpret_cast<const c*>(core->GetData()),
                   core->GetByteSize() / static_cast<int>(sizeof(c)));
            return s;
        }
    }

protected:
    DynamicMemTextWriteStreamImpl() = default;
    ~DynamicMemTextWriteStreamImpl() = default;
};

// ---- the byte classes ----------------------------------------------------------------

class DynamicMemWriteStream : public StreamClassT<DynamicMemWriteStream, DynamicMemStreamCore, IWriteStream>,
                              public DynamicMemWriteStreamImpl<DynamicMemWriteStream>
{
public:
    DynamicMemWriteStream() = default;
    explicit DynamicMemWriteStream(int count) { PreAlloc(count); }

    static Holdwell::CoPtr<DynamicMemWriteStream> Create() { return New_(); }
    static Holdwell::CoPtr<DynamicMemWriteStream> Create(int count) { return New_(count); }
};

class DynamicMemReadWriteStream : public StreamClassT<DynamicMemReadWriteStream, DynamicMemStreamCore,
                                                      IReadStream, IWriteStream, IReadWriteStream>,
                                  public DynamicMemWriteStreamImpl<DynamicMemReadWriteStream>
{
public:
    DynamicMemReadWriteStream() = default;
    explicit DynamicMemReadWriteStream(int count) { PreAlloc(count); }

    static Holdwell::CoPtr<DynamicMemReadWriteStream> Create() { return New_(); }
    static Holdwell::CoPtr<DynamicMemReadWriteStream> Create(int count) { return New_(count); }
};

using DynamicMemWriteStreamPtr = Holdwell::CoPtr<DynamicMemWriteStream>;
using DynamicMemReadWriteStreamPtr = Holdwell::CoPtr<DynamicMemReadWriteStream>;

} // namespace Streams

// The binary and text classes of the family.
#include "Streams_DynamicMemTypedStreams.h"
