// How a stream object is put together.
//
// A stream class C is one allocation holding
//
//   - its plain operations: the chain of its richest interface over the thunk
//     StreamThunkT<C, null_t>, ordinary members that reach the core through
//     C::GetCore() without a virtual call;
//   - the identity part: the object's IUnknown and its one reference count;
//   - the core, by value: the storage every operation works on;
//   - one interface part per supported interface: the abstract interface, its
//     IUnknown slots forwarded to the identity part, every other slot implemented by
//     the same layers over a thunk that holds the core's address.
//
// StreamClassT<C, Core, I...> supplies all of that; a class names the interfaces it
// answers in QueryInterface order (byte read, write, read-write, then binary or text
// read, write, read-write), the last being its richest, and adds its family members
// and constructors:
//
//     class MemReadStream : public StreamClassT<MemReadStream, MemStreamCore, IReadStream>,
//                           public MemReadStreamImpl<MemReadStream> { ... };
//
// Other libraries build stream classes over cores of their own the same way; a core
// offers the ten members of the core protocol (Streams_ByteStreams.h).
#pragma once

#include "Streams_ByteStreams.h"
#include "Streams_Identities.h"
#include "Streams_Interfaces.h"

#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Streams {

class FileStreamCore;

// Asked of an object whose core is a file core, this id answers that core (with a
// reference on the object): for readers that go around the stream to the file
// itself, through FileStreamCoreOf.
inline constexpr IID IID_FileStreamCore_ = {
    0x4E2B9C61, 0x7D3A, 0x4F08, {0xB5, 0x1C, 0x92, 0x6E, 0x0A, 0x47, 0xD3, 0x18}};

// Asked of a stream that keeps a file's own bytes (a capture, which holds what is
// written over the file), this id answers a KeptFileBytes: a writer that would write
// bytes of the file again where they are, to make one write of the stretches around
// them, hands the stream their place instead, and the stream takes them from the file
// itself, with one copy less.
inline constexpr IID IID_KeptFileBytes_ = {
    0x9A31C7E2, 0x5B84, 0x4D1F, {0x8E, 0x26, 0x3F, 0xA9, 0x71, 0xC0, 0x5D, 0x4B}};

class KeptFileBytes
{
public:
    // The offset below which KeepFileBytes takes the file's bytes; 0 where it takes none.
    virtual long long KeptBelow() const = 0;
    // As a write, at `at`, of the `count` bytes the file holds there (below KeptBelow):
    // the stream's position ends past them.
    virtual void KeepFileBytes(long long at, long long count) = 0;
    // KeepFileBytes(at, count), then the write of the `size` bytes at `bytes` past them.
    virtual void KeepFileBytesThenWrite(long long at, long long count, const char* bytes, int size) = 0;

protected:
    ~KeptFileBytes() = default;
};

// The bottom of every implementation chain: gives the layers GetCore(), which is the
// owner's (the interface part's stored core, or the stream class's own).
template <class Owner, class I>
class StreamThunkT : public I
{
public:
    auto* GetCore() { return static_cast<Owner*>(this)->GetCore(); }

protected:
    StreamThunkT() = default;
    ~StreamThunkT() = default;
};

// The same for text chains; kept apart so that the text layers can tell their
// bottom from a byte chain's.
template <class Owner, class I>
class TextStreamThunkT : public StreamThunkT<Owner, I>
{
protected:
    TextStreamThunkT() = default;
    ~TextStreamThunkT() = default;
};

template <class Owner, class End, bool text>
struct ThunkFor
{
    using type = StreamThunkT<Owner, End>;
};
template <class Owner, class End>
struct ThunkFor<Owner, End, true>
{
    using type = TextStreamThunkT<Owner, End>;
};

// The chain of interface I's operations for `Owner`, ending in `End`: the abstract
// interface for an interface part, null_t for a class's plain operations.
template <class I, class Owner, class End>
using InterfaceChainT = typename InterfaceTraits<I>::template Over<
    typename ThunkFor<Owner, End, InterfaceTraits<I>::kText>::type>;

// What an interface part is given: the object's identity and its core.
template <class Core>
struct StreamPartInit
{
    IUnknown* pUnkOuter;
    Core* pCore;
};

// One interface part: the interface I of an object whose core is a Core.
template <class I, class Core>
class StreamInterfaceImpl final : public InterfaceChainT<I, StreamInterfaceImpl<I, Core>, I>
{
public:
    using Interface = I;

    explicit StreamInterfaceImpl(StreamPartInit<Core> init) : m_Unknown(init.pUnkOuter), m_pCore(init.pCore)
    {}
    StreamInterfaceImpl(const StreamInterfaceImpl&) = delete;
    StreamInterfaceImpl& operator=(const StreamInterfaceImpl&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return m_Unknown.QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return m_Unknown.AddRef(); }
    std::uint32_t Release() override { return m_Unknown.Release(); }

    Core* GetCore() const { return m_pCore; }

    // Hands the part out with a new reference on the whole object.
    void* Answer_()
    {
        AddRef();
        return static_cast<I*>(this);
    }

private:
    Holdwell::AggregatedUnknown m_Unknown;
    Core* m_pCore;
};

// The identity part of an object: its IUnknown, counting for the whole object.
template <class Owner>
class StreamUnknownT final : public Holdwell::UnknownImplBase
{
public:
    explicit StreamUnknownT(Owner* owner) : m_pOwner(owner) {}
    ~StreamUnknownT() override = default;

    void Destroy_() override { delete m_pOwner; }
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        return m_pOwner->QueryInterface_(iid, object);
    }

private:
    Owner* m_pOwner;
};

namespace Private {

template <class... Is>
struct LastOf;
template <class I>
struct LastOf<I>
{
    using type = I;
};
template <class I, class... Rest>
struct LastOf<I, Rest...>
{
    using type = typename LastOf<Rest...>::type;
};

} // namespace Private

// The plain operations of class C: its richest interface's chain over null_t.
template <class C, class... Is>
using PlainChainT = InterfaceChainT<typename Private::LastOf<Is...>::type, C, null_t>;

template <class C, class Core, class... Is>
class StreamClassT : public PlainChainT<C, Is...>
{
public:
    using CoreType = Core;

    StreamClassT(const StreamClassT&) = delete;
    StreamClassT& operator=(const StreamClassT&) = delete;

    virtual HRESULT QueryInterface(REFIID iid, void** object)
    {
        return m_Unknown.QueryInterface(iid, object);
    }
    virtual std::uint32_t AddRef() { return m_Unknown.AddRef(); }
    virtual std::uint32_t Release() { return m_Unknown.Release(); }

    // The class's own lookup: its interfaces in order, then its own id.
    virtual HRESULT QueryInterface_(REFIID iid, void** object)
    {
        if (!object)
            return E_POINTER;
        if (void* part = FindPart_(iid, std::index_sequence_for<Is...>())) {
            *object = part;
            return S_OK;
        }
        if (IsEqualGUID(iid, uuidT<C>::uuid())) {
            AddRef();
            *object = static_cast<C*>(this);
            return S_OK;
        }
        if constexpr (std::is_base_of_v<FileStreamCore, Core>) {
            if (IsEqualGUID(iid, IID_FileStreamCore_)) {
                AddRef();
                *object = static_cast<FileStreamCore*>(&m_Core);
                return S_OK;
            }
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    IUnknown* GetUnknown_() { return &m_Unknown; }
    Core* GetCore() { return &m_Core; }
    const Core* GetCore() const { return &m_Core; }
    int GetRefCount() const { return m_Unknown.GetRefCount(); }

protected:
    StreamClassT() : m_Unknown(this), m_Core(), m_Parts(PartInit_<Is>()...) {}
    virtual ~StreamClassT() = default;

    // For Create: a new object whose only reference the pointer takes over.
    template <class... A>
    static Holdwell::CoPtr<C> New_(A&&... args)
    {
        return Holdwell::CoPtr<C>(new C(std::forward<A>(args)...), false);
    }

private:
    friend class StreamUnknownT<StreamClassT>;

    template <class I>
    StreamPartInit<Core> PartInit_()
    {
        return {&m_Unknown, &m_Core};
    }

    template <std::size_t... N>
    void* FindPart_(REFIID iid, std::index_sequence<N...>)
    {
        void* found = nullptr;
        (void)((IsEqualGUID(iid, uuidT<Is>::uuid()) && (found = std::get<N>(m_Parts).Answer_(), true)) ||
               ...);
        return found;
    }

    // Built in this order and destroyed in the reverse one: the parts never outlive
    // the core.
    StreamUnknownT<StreamClassT> m_Unknown;
    Core m_Core;
    std::tuple<StreamInterfaceImpl<Is, Core>...> m_Parts;
};

// The file core behind a stream object, or null when its core is no file core. The
// pointer is valid while the object lives.
inline FileStreamCore* FileStreamCoreOf(IUnknown* stream)
{
    void* core = nullptr;
    if (!stream || FAILED(stream->QueryInterface(IID_FileStreamCore_, &core)) || !core)
        return nullptr;
    stream->Release();
    return static_cast<FileStreamCore*>(core);
}

// The KeptFileBytes of the stream object, or null when it has none. The pointer is
// valid while the object lives.
inline KeptFileBytes* KeptFileBytesOf(IUnknown* stream)
{
    void* kept = nullptr;
    if (!stream || FAILED(stream->QueryInterface(IID_KeptFileBytes_, &kept)) || !kept)
        return nullptr;
    stream->Release();
    return static_cast<KeptFileBytes*>(kept);
}

} // namespace Streams
