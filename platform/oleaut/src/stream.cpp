/*
 * Implements an IStream over a byte vector in memory. Clones share the vector through a shared_ptr
 * but keep their own positions, so a write or resize through one is seen by the others. A position
 * may lie beyond the end: reads there return nothing, and a write first fills the gap with zeros.
 * SHCreateMemStream makes the first stream, and the bytes live until the last stream on them is
 * released.
 */
#include "platform/stream.h"

#include "platform/comapi.h"

#include "refcount.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

using platform::oleaut::RefCount;

// Streams are bounded so that a caller's seek or size request can never ask for
// more memory than a 32-bit Windows stream could hold.
constexpr std::uint64_t MaxSize = 0x7FFFFFFF;

class MemoryStream final : public IStream
{
public:
    // The reference count starts at 1, so whoever creates the stream owns it without calling
    // AddRef.
    explicit MemoryStream(std::shared_ptr<std::vector<BYTE>> bytes, std::uint64_t position = 0)
        : m_bytes(std::move(bytes)), m_position(position)
    {}

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_ISequentialStream || iid == IID_IStream) {
            *object = static_cast<IStream*>(this);
            m_refs.AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return m_refs.AddRef(); }
    std::uint32_t Release() override { return m_refs.Release(this); }

    // A short read is not an error: it returns S_FALSE and reports the bytes delivered. With 10
    // bytes, position 8 and count 4, it copies 2, moves to 10 and returns S_FALSE. A count of 0
    // gives S_OK, even with a null buffer.
    HRESULT Read(void* buffer, ULONG count, ULONG* done) override
    {
        if (!buffer && count)
            return STG_E_INVALIDPOINTER;
        const std::vector<BYTE>& bytes = *m_bytes;
        ULONG n = 0;
        if (m_position < bytes.size())
            n = static_cast<ULONG>(std::min<std::uint64_t>(count, bytes.size() - m_position));
        if (n)
            std::memcpy(buffer, bytes.data() + m_position, n);
        m_position += n;
        if (done)
            *done = n;
        return n == count ? S_OK : S_FALSE;
    }

    HRESULT Write(const void* buffer, ULONG count, ULONG* done) override
    {
        if (done)
            *done = 0;
        if (!buffer && count)
            return STG_E_INVALIDPOINTER;
        // Returns before the resize, so an empty write beyond the end does not grow the stream.
        if (count == 0)
            return S_OK;
        // Position and count each fit in 32 bits, so this 64-bit sum cannot wrap before it is
        // compared with the limit.
        const std::uint64_t end = m_position + count;
        if (end > MaxSize)
            return STG_E_MEDIUMFULL;
        std::vector<BYTE>& bytes = *m_bytes;
        try {
            if (end > bytes.size())
                bytes.resize(end); // zero-fills a gap left by a seek beyond the end
        } catch (const std::bad_alloc&) {
            // A failed resize leaves the vector as it was and the position has not moved yet, so
            // the stream stays usable.
            return STG_E_MEDIUMFULL;
        }
        std::memcpy(bytes.data() + m_position, buffer, count);
        m_position = end;
        if (done)
            *done = count;
        return S_OK;
    }

    // The result must lie between 0 and MaxSize, but may lie past the end; the size does not
    // change. From position 10, a move of -11 is refused because it is below -10, and the position
    // stays at 10.
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override
    {
        std::int64_t base;
        switch (origin) {
        case STREAM_SEEK_SET:
            base = 0;
            break;
        case STREAM_SEEK_CUR:
            base = static_cast<std::int64_t>(m_position);
            break;
        case STREAM_SEEK_END:
            base = static_cast<std::int64_t>(m_bytes->size());
            break;
        default:
            return STG_E_INVALIDFUNCTION;
        }
        // Checked before adding, so that no sum can overflow.
        if (move.QuadPart < -base || move.QuadPart > static_cast<std::int64_t>(MaxSize) - base)
            return STG_E_INVALIDFUNCTION;
        m_position = static_cast<std::uint64_t>(base + move.QuadPart);
        if (newPosition)
            newPosition->QuadPart = m_position;
        return S_OK;
    }

    // Growing adds zero bytes and shrinking discards the tail, for clones too. Positions are not
    // adjusted, so one may end up beyond the new end.
    HRESULT SetSize(ULARGE_INTEGER newSize) override
    {
        if (newSize.QuadPart > MaxSize)
            return STG_E_MEDIUMFULL;
        try {
            m_bytes->resize(newSize.QuadPart);
        } catch (const std::bad_alloc&) {
            return STG_E_MEDIUMFULL;
        }
        return S_OK;
    }

    HRESULT CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                   ULARGE_INTEGER* written) override
    {
        if (!target)
            return STG_E_INVALIDPOINTER;
        const std::vector<BYTE>& bytes = *m_bytes;
        std::uint64_t available = m_position < bytes.size() ? bytes.size() - m_position : 0;
        const ULONG n = static_cast<ULONG>(std::min<std::uint64_t>(count.QuadPart, available));
        // A clone writing into its own bytes would move them under us: copy first.
        std::vector<BYTE> chunk(bytes.begin() + static_cast<std::ptrdiff_t>(m_position),
                                bytes.begin() + static_cast<std::ptrdiff_t>(m_position + n));
        // Moved before the write: if the target is this same stream, the bytes then land after the
        // part just read instead of on top of it.
        m_position += n;
        ULONG done = 0;
        // With nothing to copy the target is not called at all, and both counts come back as 0.
        const HRESULT hr = n ? target->Write(chunk.data(), n, &done) : S_OK;
        if (read)
            read->QuadPart = n;
        if (written)
            written->QuadPart = done;
        return hr;
    }

    // Writes reach the shared bytes at once, so there is nothing pending to commit, and Revert
    // undoes nothing.
    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }

    HRESULT Stat(STATSTG* stat, DWORD) override
    {
        if (!stat)
            return STG_E_INVALIDPOINTER;
        // Clearing first leaves the name pointer null, so the caller has no string to free
        // whichever flag it passed.
        std::memset(stat, 0, sizeof *stat);
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = m_bytes->size();
        stat->grfMode = STGM_READWRITE;
        return S_OK;
    }

    // The clone starts at this stream's position and moves independently from then on. It shares
    // the bytes instead of copying them.
    HRESULT Clone(IStream** copy) override
    {
        if (!copy)
            return STG_E_INVALIDPOINTER;
        *copy = new (std::nothrow) MemoryStream(m_bytes, m_position);
        return *copy ? S_OK : E_OUTOFMEMORY;
    }

private:
    friend class platform::oleaut::RefCount; // deletes with the last reference
    // Private, so that a stream cannot be destroyed while references remain; it has to be created
    // with new.
    ~MemoryStream() = default;

    RefCount m_refs;
    std::shared_ptr<std::vector<BYTE>> m_bytes;
    std::uint64_t m_position;
};

} // namespace

// Copies the initial bytes, so the caller's buffer may go away. With a null `initial` the stream
// starts empty and `size` is ignored. The position is 0 either way, and null means out of memory.
IStream* SHCreateMemStream(const BYTE* initial, UINT size)
{
    try {
        auto bytes = std::make_shared<std::vector<BYTE>>();
        if (initial)
            bytes->assign(initial, initial + size);
        return new MemoryStream(std::move(bytes));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
