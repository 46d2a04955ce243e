// The records BITMAP, BITMAPINFOHEADER and DIBSECTION with the operations that fill
// and repair them, and DIB, a packed device-independent bitmap in one block:
//
//   part             bytes                      content
//   header           biSize                     a BITMAPINFOHEADER (40 bytes in all
//                                               that is written here)
//   bit-field masks  12, only when biSize is 40,  red, green and blue masks
//                    biBitCount > 8 and
//                    biCompression BI_BITFIELDS
//   colour table     colours x 4                RGBQUAD entries
//   pixels           biSizeImage                rows of GetNumBytesPerLine bytes,
//                                               bottom-up when biHeight > 0
//
// colours = biClrUsed, or 2^biBitCount when it is 0 and there are at most 8 bits per
// pixel (0 above); rows are padded to 32 bits.
//
// A packed DIB read from a stream is outside input. The reader accepts header sizes
// of 40, 52, 56, 108 and 124 bytes (the larger ones keep their further fields), 1, 4,
// 8, 16, 24 and 32 bits per pixel, BI_RGB, BI_BITFIELDS at 16 and 32 bits, widths and
// heights from 1 to 32,768, at most 2^bits colours (2^24 above 24 bits) and pixels of
// at most 256 MiB, computing every size in 64 bits; anything else, and a biSizeImage
// smaller than the rows need, raises kInvalidBitmapHeaderMessage. A larger
// biSizeImage is read whole, so that the stream stays in step. The block is sized
// at once only when the stream holds its bytes; otherwise it grows as they arrive,
// so a short stream raises its own read error before more than a chunk beyond its
// bytes is allocated.
#pragma once

#include <Streams_Interfaces.h>

#include <platform/gdi.h>

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace Paneler {

class Bitmap;
class Canvas;
class Palette;
class Rect;

extern const char16_t* const kNoBMSignatureMessage;
extern const char16_t* const kInvalidBitmapHeaderMessage;

class clsBITMAP : public platform::BITMAP
{
public:
    clsBITMAP();
    explicit clsBITMAP(platform::HBITMAP bitmap) { GetInfo(bitmap); }

    // A failing GetObject raises the system error.
    void GetInfo(platform::HBITMAP bitmap);
    // planes x bits per pixel, rounded up to 1, 4, 8, 16 or 32.
    int GetBitsPerPixel() const;
};

class clsBITMAPINFOHEADER : public platform::BITMAPINFOHEADER
{
public:
    clsBITMAPINFOHEADER();
    // A header of the description: BI_RGB at GetBitsPerPixel, repaired.
    explicit clsBITMAPINFOHEADER(const clsBITMAP& bitmap);

    void FixNumColors();
    void FixSizeImage();
    // The screen's pixels per metre where the header has 0.
    void FixPixelsPerMeter();
    // In the bit-field case with a first mask of 0: 5-6-5 at 16 bits, 8-8-8 at 32.
    void FixBitFields();
    void SetWidth(LONG width);
    void SetHeight(LONG height);
    void CalcSizeImage();

    bool IsBitFields() const
    {
        return biSize == 40 && biBitCount > 8 && biCompression == platform::BI_BITFIELDS;
    }
    DWORD GetNumColors() const;
    DWORD GetNumBytesPerLine() const;
    DWORD GetDIBSize() const { return GetOffsetToBits() + biSizeImage; }
    DWORD GetHeaderSize() const { return biSize; }
    DWORD GetPaletteSize() const { return GetNumColors() * 4 + (IsBitFields() ? 12 : 0); }
    DWORD GetImageSize() const { return biSizeImage; }
    DWORD GetOffsetToBits() const { return biSize + GetPaletteSize(); }
    DWORD GetOffsetToColorTable() const { return biSize; }
    // The header must start a packed DIB: the table follows at biSize.
    platform::RGBQUAD* GetColorTable() { return reinterpret_cast<platform::RGBQUAD*>(Bytes_() + biSize); }

private:
    std::uint8_t* Bytes_() { return reinterpret_cast<std::uint8_t*>(this); }
};

class clsDIBSECTION : public platform::DIBSECTION
{
public:
    clsDIBSECTION();
    explicit clsDIBSECTION(platform::HBITMAP bitmap) { GetInfo(bitmap); }

    // Fills and repairs the header (colours, image size, pixels per metre); a failing
    // GetObject raises the system error.
    void GetInfo(platform::HBITMAP bitmap);
    clsBITMAPINFOHEADER& GetBitmapInfoHeader() { return static_cast<clsBITMAPINFOHEADER&>(dsBmih); }
    const clsBITMAPINFOHEADER& GetBitmapInfoHeader() const
    {
        return static_cast<const clsBITMAPINFOHEADER&>(dsBmih);
    }
};

namespace Private {

// An allocator that leaves new bytes unset, for blocks filled right after they grow.
template <class T>
struct UninitializedAllocator : std::allocator<T>
{
    template <class U>
    struct rebind
    {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <class U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept
    {}
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A>
    void construct(U* p, A&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<A>(args)...);
    }
};

using Block = std::vector<std::uint8_t, UninitializedAllocator<std::uint8_t>>;

// What the readers and writers need of a stream, whatever its type.
class BitmapSource
{
public:
    virtual bool AtEnd() = 0;
    // Exactly count bytes, or the stream's error.
    virtual void Read(void* buffer, int count) = 0;
    virtual void SeekBack(int count) = 0;
    // The bytes left to read.
    virtual long long Remaining() = 0;

protected:
    ~BitmapSource() = default;
};

class BitmapSink
{
public:
    virtual void Write(const void* buffer, int count) = 0;

protected:
    ~BitmapSink() = default;
};

// Appends count bytes of the stream to the block: at once when the stream holds them,
// else a chunk at a time.
void ReadInto(BitmapSource& source, Block& block, std::uint64_t count);

template <class S>
class StreamSource final : public BitmapSource
{
public:
    explicit StreamSource(S& stream) : m_Stream(stream) {}
    bool AtEnd() override { return m_Stream.AtEnd(); }
    void Read(void* buffer, int count) override { m_Stream.Read(buffer, count); }
    void SeekBack(int count) override { m_Stream.Seek64(-static_cast<long long>(count), Streams::dirCur); }
    long long Remaining() override
    {
        const long long at = m_Stream.Pos64();
        const long long end = m_Stream.Seek64(0, Streams::dirEnd);
        m_Stream.Seek64(at, Streams::dirBegin);
        return end - at;
    }

private:
    S& m_Stream;
};

template <class S>
class StreamSink final : public BitmapSink
{
public:
    explicit StreamSink(S& stream) : m_Stream(stream) {}
    void Write(const void* buffer, int count) override { m_Stream.Write(buffer, count); }

private:
    S& m_Stream;
};

} // namespace Private

class DIB
{
public:
    DIB() = default;
    // With the stock default palette.
    explicit DIB(const Bitmap& bitmap);
    DIB(const Bitmap& bitmap, const Palette& palette) { Copy(bitmap, palette); }
    // A zeroed block of headerSize + colours x 4 + 12 bytes with biSize set.
    DIB(int headerSize, int numColors);
    ~DIB() = default;
    DIB(const DIB&) = delete;
    DIB& operator=(const DIB&) = delete;

    void Copy(const Bitmap& bitmap, const Palette& palette);
    void CopyFromDIB(const Bitmap& bitmap, const Palette& palette) { CopyFromDIB_(bitmap, palette, true); }
    // Without `pixels` the block ends after the colour table (its header still counts
    // the pixels): for writing the section's pixels from where they are. Returns the
    // section's pixels.
    const void* CopyFromDIB_(const Bitmap& bitmap, const Palette& palette, bool pixels);
    void CopyFromDDB(const Bitmap& bitmap, const Palette& palette);
    void Empty() { Private::Block().swap(m_Block); }
    bool IsEmpty() const { return m_Block.empty(); }

    // The block as a header and as bytes; null when empty.
    clsBITMAPINFOHEADER* GetHeader() const;
    std::uint8_t* GetBuffer() const;
    std::uint8_t* GetBits() const;
    DWORD GetDIBSize() const { return IsEmpty() ? 0 : GetHeader()->GetDIBSize(); }
    DWORD GetOffsetToBits() const { return IsEmpty() ? 0 : GetHeader()->GetOffsetToBits(); }

    int StretchDIBits(Canvas& canvas, const Rect& dest, DWORD rop) const;

    template <class S>
    void ReadFrom(S& stream)
    {
        Private::StreamSource<S> source(stream);
        ReadFrom_(source);
    }
    template <class S>
    void WriteTo(S& stream) const
    {
        Private::StreamSink<S> sink(stream);
        WriteTo_(sink);
    }
    // Without `pixels` the block ends after the colour table; the stream then stands at
    // the pixels, which its header counts.
    void ReadFrom_(Private::BitmapSource& source, bool pixels = true);
    void WriteTo_(Private::BitmapSink& sink) const;

    Private::Block& Block_() { return m_Block; }

private:
    // The block is kept in a vector, whose allocation is aligned for the header.
    mutable Private::Block m_Block;
};

} // namespace Paneler
