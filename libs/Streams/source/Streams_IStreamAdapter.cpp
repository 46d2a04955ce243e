/*
 * Wraps a stream object in a COM IStream, so that code which knows only OLE can read and write it.
 * The public functions hand their pointer to MakeAdapter, which fetches the object's IUnknown, and
 * the adapter then asks that object for a reader and a writer. Read and Write pass their work to
 * Transfer_, which turns exceptions into HRESULTs, and afterwards refine a fault by checking
 * whether the stream stands at its end. Both directions work from the object's own position,
 * because the adapter keeps none.
 */
#include "Streams_IStreamAdapter.h"

#include "Streams_Identities.h"
#include "Streams_Objects.h"

#include <Faulter_Errors.h>

#include <climits>
#include <new>

namespace Streams {

namespace {

class Adapter_IStream final : public IStream
{
public:
    explicit Adapter_IStream(Holdwell::CoPtr<IUnknown> object) : m_Unknown(this), m_pObject(std::move(object))
    {
        // Both interfaces are asked for once and either may be missing. Such an adapter still
        // exists, but the call for the missing direction returns E_FAIL.
        m_pReader = Ask_<IReadStream>();
        m_pWriter = Ask_<IWriteStream>();
    }
    Adapter_IStream(const Adapter_IStream&) = delete;
    Adapter_IStream& operator=(const Adapter_IStream&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return m_Unknown.QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return m_Unknown.AddRef(); }
    std::uint32_t Release() override { return m_Unknown.Release(); }

    HRESULT QueryInterface_(REFIID iid, void** object)
    {
        if (!object)
            return E_POINTER;
        if (IsEqualGUID(iid, IID_IStream)) {
            // The reference is taken before the pointer is handed out, as COM requires; the caller
            // owes one Release.
            AddRef();
            *object = static_cast<IStream*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    HRESULT Read(void* buffer, ULONG count, ULONG* done) override
    {
        if (!m_pReader)
            return E_FAIL;
        const HRESULT hr = Transfer_(done, STG_E_READFAULT, [&] {
            // A memory stream raises where a soft read finds nothing; OLE expects 0.
            if (count == 0 || m_pReader->AtEnd())
                return 0;
            return m_pReader->SoftRead(buffer, Count_(count));
        });
        // A read that raised at the end of the data is no fault to an OLE caller, so it becomes
        // S_FALSE. Elsewhere STG_E_READFAULT stands.
        if (hr == STG_E_READFAULT && AtEndOf_(*m_pReader))
            return S_FALSE;
        return hr;
    }

    HRESULT Write(const void* buffer, ULONG count, ULONG* done) override
    {
        if (!m_pWriter)
            return E_FAIL;
        const HRESULT hr =
            Transfer_(done, STG_E_WRITEFAULT, [&] { return m_pWriter->SoftWrite(buffer, Count_(count)); });
        // A write that raised with the position at the end ran out of room, which OLE has its own
        // code for.
        if (hr == STG_E_WRITEFAULT && AtEndOf_(*m_pWriter))
            return STG_E_MEDIUMFULL;
        return hr;
    }

    // This and the methods down to Clone are refused, so callers can only transfer sequentially.
    HRESULT Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT Revert() override { return E_NOTIMPL; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT Clone(IStream**) override { return E_NOTIMPL; }

private:
    // The destructor is private, which keeps outside code from deleting an adapter that is still
    // referenced.
    friend class StreamUnknownT<Adapter_IStream>;

    ~Adapter_IStream() = default;

    template <class I>
    Holdwell::CoPtr<I> Ask_() const
    {
        void* found = nullptr;
        if (!m_pObject || m_pObject->QueryInterface(uuidT<I>::uuid(), &found) < 0)
            return nullptr;
        return Holdwell::CoPtr<I>(static_cast<I*>(found));
    }

    // The streams count in int. A larger request is cut to INT_MAX, so 0x80000000 asks for
    // 2147483647 bytes, and the caller learns the real number through done.
    static int Count_(ULONG count) { return count > INT_MAX ? INT_MAX : static_cast<int>(count); }

    template <class S>
    static bool AtEndOf_(S& stream)
    {
        // AtEnd may raise as well, and it is called outside Transfer_, so it needs its own guard
        // to keep exceptions from the OLE caller.
        try {
            return stream.AtEnd();
        } catch (...) {
            return false;
        }
    }

    // Runs one transfer; OLE callers get an HRESULT and never an exception.
    template <class Move>
    HRESULT Transfer_(ULONG* done, HRESULT failure, Move move)
    {
        HRESULT hr = S_FALSE;
        int moved = 0;
        try {
            moved = move();
        } catch (const std::bad_alloc&) {
            hr = E_OUTOFMEMORY;
        } catch (...) {
            hr = failure;
        }
        // When move raises, moved is still 0, so a caller that passed done reads 0 bytes.
        if (done)
            *done = static_cast<ULONG>(moved);
        return hr;
    }

    // Released in the reverse order: writer, reader, object, then the identity.
    StreamUnknownT<Adapter_IStream> m_Unknown;
    Holdwell::CoPtr<IUnknown> m_pObject;
    Holdwell::CoPtr<IReadStream> m_pReader;
    Holdwell::CoPtr<IWriteStream> m_pWriter;
};

template <class I>
Holdwell::CoPtr<IStream> MakeAdapter(Holdwell::CoPtr<I> stream)
{
    // The object's identity, asked for by id rather than taken from the interface.
    Holdwell::CoPtr<IUnknown> object;
    // An empty stream skips the query and gives an adapter without an object, whose Read and Write
    // return E_FAIL.
    if (stream) {
        void* found = nullptr;
        if (stream->QueryInterface(IID_IUnknown, &found) < 0 || !found)
            Holdwell::Private::InvalidCast<Holdwell::CoPtr<I>, Holdwell::CoPtr<IUnknown>>(
                "Streams_IStreamAdapter", __LINE__);
        object = Holdwell::CoPtr<IUnknown>(static_cast<IUnknown*>(found));
    }
    return Holdwell::CoPtr<IStream>(new Adapter_IStream(std::move(object)));
}

} // namespace

Holdwell::CoPtr<IStream> CreateIStreamAdapter(Holdwell::CoPtr<IReadWriteStream> stream)
{
    return MakeAdapter(std::move(stream));
}

Holdwell::CoPtr<IStream> CreateIStreamAdapter(Holdwell::CoPtr<IReadStream> stream)
{
    return MakeAdapter(std::move(stream));
}

Holdwell::CoPtr<IStream> CreateIStreamAdapter(Holdwell::CoPtr<IWriteStream> stream)
{
    return MakeAdapter(std::move(stream));
}

} // namespace Streams
