// ImageArray: equally sized images side by side in one bitmap, the strip. Image i
// holds the columns i x width .. (i + 1) x width - 1 over the strip's whole height.
// The array adds images from bitmaps (a bitmap wider than one image adds several),
// draws one image plainly or with its transparent colour, hands one out as a bitmap,
// reorders and removes images, and keeps the whole strip in a binary stream
// (little-endian):
//
//   field               type    value
//   image width         sint32  the image width
//   transparent colour  DWORD   its RGB value (0x00BBGGRR) at the time of writing
//   DIB size            sint32  the bytes of the next field (0 for an empty strip)
//   strip               bytes   the packed DIB of the strip (Paneler_DIB.h), made
//                               with the stock default palette
//
// An image width of 0 with a non-empty strip (after SetWidth(0)) counts no image;
// adding to such an array takes square images from the bitmap and puts them after
// the strip's columns. A stream whose DIB size is not that of the DIB that follows,
// or whose image width does not fit a non-empty strip (below 1 or beyond the strip's
// width), raises kInvalidImageArrayStreamMessage.
#pragma once

#include "Paneler_Bitmap.h"
#include "Paneler_Color.h"
#include "Paneler_DIB.h"
#include "Paneler_Geometry.h"

#include <Streams_BinaryStreams.h>

#include <platform/gdi.h>

#include <atomic>
#include <cstdint>

namespace Paneler {

class Canvas;

extern const char* const kInvalidImageArrayStreamMessage;

class ImageArray
{
public:
    ImageArray() = default;
    ~ImageArray() = default;
    ImageArray(const ImageArray&) = delete;
    ImageArray& operator=(const ImageArray&) = delete;

    // The count of owners; the array does not use it itself.
    int AddRef() { return ++m_nRefCount; }
    int Release();

    int GetCount() const;
    bool ValidIndex(int index) const { return index >= 0 && index < GetCount(); }
    // The index is not checked.
    void GetImageRect(int index, Rect& rect) const;
    Rect GetImageRect(int index) const
    {
        Rect rect;
        GetImageRect(index, rect);
        return rect;
    }
    int GetWidth() const { return m_nImageWidth; }
    int GetHeight() const { return m_Strip.GetHeight(); }
    const Bitmap& GetBitmap() const { return m_Strip; }
    const Color& GetTransparentColor() const { return m_TransparentColor; }
    void SetTransparentColor(const Color& color) { m_TransparentColor = color; }

    // Appends the images the bitmap holds: square ones to an empty strip, otherwise
    // max(bitmap width / image width, 1); the bitmap is centred vertically on the
    // strip (a taller one is clipped) and columns beyond the new images are cut. An
    // empty bitmap adds nothing.
    void AddImages(const Bitmap& bitmap);
    void Copy(const ImageArray& source);
    // The bitmap becomes the strip of one image.
    void Copy(const Bitmap& bitmap);
    void CopyFromBitmapHandle(platform::HBITMAP handle);

    void Draw(int imageIndex, Canvas& canvas, int x, int y) const;
    void Draw(int imageIndex, Canvas& canvas, const Point& point) const
    {
        Draw(imageIndex, canvas, point.x, point.y);
    }
    // The destination stays where the image has the transparent colour.
    void DrawTransparent(int imageIndex, Canvas& canvas, int x, int y, bool buffered) const;
    void DrawTransparent(int imageIndex, Canvas& canvas, const Point& point, bool buffered) const
    {
        DrawTransparent(imageIndex, canvas, point.x, point.y, buffered);
    }
    // The bitmap becomes one image of the strip's kind holding the image.
    void GetImage(int imageIndex, Bitmap& bitmap) const;

    void Exchange(int index1, int index2);
    // The image goes to dstIndex; those between move one place towards srcIndex.
    void Move(int srcIndex, int dstIndex);
    // An index outside the array changes nothing.
    void Remove(int index);
    // The width is limited to the strip's width.
    void SetWidth(int newValue);
    // After the strip changed: the image width is limited to the strip's width, and
    // one image is the whole strip when there was no width.
    void BitmapChanged();
    void Empty();

    bool BinaryEqual(const ImageArray& other) const;

    // What is read before an error stays: the width and colour once read, the strip
    // only when the whole form was right.
    template <class S>
    void ReadFrom(S& stream)
    {
        Empty();
        Streams::sint32 width = 0;
        stream >> width;
        m_nImageWidth = width;
        DWORD color = 0;
        Streams::sint32 size = 0;
        stream >> color >> size;
        m_TransparentColor = color;
        DIB dib;
        dib.ReadFrom(stream);
        TakeStrip_(dib, size);
    }
    template <class S>
    void WriteTo(S& stream) const
    {
        const DIB dib(m_Strip);
        stream << Streams::sint32(m_nImageWidth) << DWORD(m_TransparentColor.ToRGB())
               << Streams::sint32(dib.GetDIBSize());
        dib.WriteTo(stream);
    }

private:
    // The strip from the DIB read, checked against the DIB size and the width read.
    void TakeStrip_(const DIB& dib, Streams::sint32 expectedSize);
    // Replaces the strip by the bitmap's handle.
    void Replace_(Bitmap& strip);

    std::atomic<int> m_nRefCount{1};
    int m_nImageWidth = 0;
    Color m_TransparentColor = ColorConstants::Magenta;
    Bitmap m_Strip;
};

} // namespace Paneler
