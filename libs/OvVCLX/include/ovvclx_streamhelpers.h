// Adapters between the system's byte streams (Streams) and the class library's TStream,
// in both directions:
//   - BinaryReadStreamAdapterToVCLStream and BinaryWriteStreamAdapterToVCLStream answer
//     the byte and binary stream interfaces over a TStream, through one core;
//   - VCLWriteStreamToIWriteStreamAdapter is a TStream that class-library code writes
//     into and that forwards every byte to a Streams write stream.
//
// The TStream under a core is borrowed: it must outlive the core and every adapter
// built on it. Failures raise through Faulter; nothing is caught here, and positions
// stay where the failing call left them.
//
// Main thread only (the streams are not shared).
#pragma once

#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <Streams_BinaryStreams.h>
#include <Streams_Objects.h>

#include <platform/vcl/vcl_streams.h>

#include <cstdint>

namespace orvBasePkg {

// The core protocol of Streams over a TStream. The soft operations refuse at the end
// (the hard write grows a stream that grows); the messages name the operation and the
// bytes missing:
//   "VCLStreamCore::ReadBytes failed - attempt to read 6 characters beyond end of stream"
class VCLStreamCore
{
public:
    explicit VCLStreamCore(Vcl::TStream* pStream) : m_pStream(pStream) {}

    bool AtEnd() const;
    void Flush() {}
    int PosByte32() const;
    long long PosByte64() const;
    void ReadBytes(char* buffer, int charCount);
    int SoftReadBytes(char* buffer, int charCount);
    void WriteBytes(const char* buffer, int charCount);
    int SoftWriteBytes(const char* buffer, int charCount);
    // Begin, current and end seek from there; any other direction from the beginning.
    int SeekByte32(int offset, Streams::SeekDir dir);
    // The whole 64-bit offset (the stream's 64-bit Seek) and the 64-bit position.
    long long SeekByte64(long long offset, Streams::SeekDir dir);

private:
    Vcl::TStream* m_pStream;
};

namespace Private {

// The two faces of an adapter over one core, counted by the object's one reference
// count. `First` is answered before `Second`.
template <class First, class Second>
class VCLStreamAdapterT : public Holdwell::UnknownImplBase
{
public:
    explicit VCLStreamAdapterT(Vcl::TStream* pStream)
        : m_Core(pStream), m_First({this, &m_Core}), m_Second({this, &m_Core})
    {}

    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (IsEqualGUID(iid, uuidT<First>::uuid())) {
            *object = m_First.Answer_();
            return S_OK;
        }
        if (IsEqualGUID(iid, uuidT<Second>::uuid())) {
            *object = m_Second.Answer_();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

protected:
    ~VCLStreamAdapterT() override = default;

    // A new object whose only reference the pointer takes over.
    template <class C>
    static Holdwell::CoPtr<Second> New_(Vcl::TStream* pStream)
    {
        auto* object = new Holdwell::UnknownImplT<C>(pStream);
        void* face = nullptr;
        object->QueryInterface_(uuidT<Second>::uuid(), &face);
        object->Release();
        return Holdwell::CoPtr<Second>(static_cast<Second*>(face));
    }

private:
    VCLStreamCore m_Core;
    Streams::StreamInterfaceImpl<First, VCLStreamCore> m_First;
    Streams::StreamInterfaceImpl<Second, VCLStreamCore> m_Second;
};

} // namespace Private

class BinaryReadStreamAdapterToVCLStream
    : public Private::VCLStreamAdapterT<Streams::IReadStream, Streams::IBinaryReadStream>
{
public:
    using VCLStreamAdapterT::VCLStreamAdapterT;
    static Holdwell::CoPtr<Streams::IBinaryReadStream> Create(Vcl::TStream* pStream)
    {
        return New_<BinaryReadStreamAdapterToVCLStream>(pStream);
    }
};

class BinaryWriteStreamAdapterToVCLStream
    : public Private::VCLStreamAdapterT<Streams::IWriteStream, Streams::IBinaryWriteStream>
{
public:
    using VCLStreamAdapterT::VCLStreamAdapterT;
    static Holdwell::CoPtr<Streams::IBinaryWriteStream> Create(Vcl::TStream* pStream)
    {
        return New_<BinaryWriteStreamAdapterToVCLStream>(pStream);
    }
};

// A TStream that writes into a Streams write stream, which it holds until it ends.
// It cannot read ("Cannot read from IWriteStream"), and as the target cannot change
// its size, SetSize seeks the target there from the beginning and requires a position
// past 0 (assertion "nCount > 0").
class VCLWriteStreamToIWriteStreamAdapter : public Vcl::TStream
{
public:
    explicit VCLWriteStreamToIWriteStreamAdapter(Holdwell::CoPtr<Streams::IWriteStream> pStream);

    void SetSize(std::int32_t newSize) override;
    void SetSize(std::int64_t newSize) override;
    std::int32_t Read(void* buffer, std::int32_t count) override;
    // The target's soft write: the bytes it took.
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    // Origin 0 from the beginning, 1 from the current position, any other from the end.
    std::int32_t Seek(std::int32_t offset, std::uint16_t origin) override;
    std::int64_t Seek(std::int64_t offset, Vcl::TSeekOrigin origin) override;
    void Flush();

private:
    Holdwell::CoPtr<Streams::IWriteStream> m_pStream;
};

} // namespace orvBasePkg
