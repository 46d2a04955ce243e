/*
 * Keeps a row of equally wide images side by side in one bitmap strip, so an image is found by
 * multiplying its index by the image width. Drawing selects the strip into a memory canvas and
 * copies that image's columns out. Exchanging and moving images rewrite columns in place through a
 * temporary bitmap, while adding and removing build a new strip and put it in place of the old
 * one. After the strip is copied or emptied, BitmapChanged brings the image width back into line
 * with it.
 */
#include "Paneler_ImageArray.h"

#include "Paneler_BitmapSupport.h"
#include "Paneler_Canvas.h"

#include <Faulter_Errors.h>

#include <algorithm>
#include <cstdlib>

namespace Paneler {

using Private::SelectedBitmap;

const char* const kInvalidImageArrayStreamMessage =
    "Could not read ImageArray from stream - invalid stream data";

namespace {

constexpr const char* kModule = "paneler_imagearray";

void Check(bool condition, const char* text, int line)
{
    if (!condition)
        Faulter::ThrowAssertException(text, kModule, line);
}

[[noreturn]] void ErrInvalidStreamData()
{
    Faulter::ThrowException(kInvalidImageArrayStreamMessage);
}

// Columns [left, right) of the source's whole height copied to (x, 0).
void CopyColumns(Canvas& target, int x, const Canvas& source, int left, int right, int height)
{
    target.BitBlt(x, 0, source, Rect(left, 0, right, height), platform::SRCCOPY);
}

} // namespace

int ImageArray::Release()
{
    const int count = --m_nRefCount;
    if (count == 0) {
        m_nRefCount = 0xFFFF;
        delete this;
    }
    return count;
}

// Columns left over at the right do not count: a strip of 100 with images of 32 holds 3. The width
// test also guards the division.
int ImageArray::GetCount() const
{
    if (m_Strip.IsEmpty() || m_nImageWidth <= 0)
        return 0;
    return m_Strip.GetWidth() / m_nImageWidth;
}

void ImageArray::GetImageRect(int index, Rect& rect) const
{
    const int left = index * m_nImageWidth;
    rect = Rect(left, 0, left + m_nImageWidth, m_Strip.GetHeight());
}

void ImageArray::AddImages(const Bitmap& bitmap)
{
    if (bitmap.IsEmpty())
        return;
    const int bw = bitmap.GetWidth(), bh = bitmap.GetHeight();
    const bool empty = m_Strip.IsEmpty();
    const int stripWidth = empty ? 0 : m_Strip.GetWidth();
    int imageWidth = m_nImageWidth, count = 0, height = 0;
    // The count comes from the bitmap's shape: 70 by 16 gives 70 / 16 = 4 images of 70 / 4 = 17
    // columns, and the last 2 columns are cut off. A bitmap narrower than it is high counts as one
    // image.
    if (empty || imageWidth <= 0) {
        // A row of square images.
        count = bh != 0 ? std::max(bw / bh, 1) : 1;
        imageWidth = bw / count;
    } else {
        // The known image width rules here; a bitmap narrower than that still takes up one full
        // place.
        count = std::max(bw / imageWidth, 1);
    }
    // The first bitmap sets the height of the strip. Later ones are centred in it: with a strip of
    // 16, a height of 10 is drawn at 3, and a height of 20 at -2, losing 2 rows at top and bottom.
    height = empty ? bh : m_Strip.GetHeight();

    Bitmap strip;
    strip.CreateCompatibleBitmap(m_Strip, stripWidth + count * imageWidth, height);
    {
        // The inner scope takes the new bitmap out of its canvas before Replace_ hands the handle
        // over.
        SelectedBitmap target(strip.GetHandle());
        if (!empty)
            m_Strip.Draw(target.canvas, 0, 0);
        // The target's width clips the columns beyond the new images.
        bitmap.Draw(target.canvas, stripWidth, (height - bh) / 2);
    }
    Replace_(strip);
    m_nImageWidth = imageWidth;
}

void ImageArray::Copy(const ImageArray& source)
{
    if (&source == this)
        return;
    m_Strip.Copy(source.m_Strip);
    m_nImageWidth = source.m_nImageWidth;
    m_TransparentColor = source.m_TransparentColor;
    BitmapChanged();
}

// The whole bitmap becomes a single image; SetWidth can divide it afterwards.
void ImageArray::Copy(const Bitmap& bitmap)
{
    m_Strip.Copy(bitmap);
    m_nImageWidth = m_Strip.GetWidth();
    BitmapChanged();
}

void ImageArray::CopyFromBitmapHandle(platform::HBITMAP handle)
{
    m_Strip.CopyFromBitmapHandle(handle);
    m_nImageWidth = m_Strip.GetWidth();
    BitmapChanged();
}

void ImageArray::Draw(int imageIndex, Canvas& canvas, int x, int y) const
{
    Check(ValidIndex(imageIndex), "ValidIndex(imageIndex)", __LINE__);
    Canvas memory;
    memory.CreateCompatibleDC(canvas);
    // Declared after the memory canvas and so destroyed first, which deselects the strip while the
    // canvas still exists.
    const SelectGraphicalObject select(memory, m_Strip);
    canvas.BitBlt(x, y, memory, GetImageRect(imageIndex), platform::SRCCOPY);
}

void ImageArray::DrawTransparent(int imageIndex, Canvas& canvas, int x, int y, bool buffered) const
{
    Check(ValidIndex(imageIndex), "ValidIndex(imageIndex)", __LINE__);
    Canvas memory;
    memory.CreateCompatibleDC(canvas);
    const SelectGraphicalObject select(memory, m_Strip);
    canvas.TransparentBlt(x, y, memory, GetImageRect(imageIndex), m_TransparentColor, buffered);
}

// Makes a bitmap the size of one image, compatible with the strip, and lets Draw check the index
// and copy the pixels.
void ImageArray::GetImage(int imageIndex, Bitmap& bitmap) const
{
    bitmap.CreateCompatibleBitmap(m_Strip, m_nImageWidth, m_Strip.GetHeight());
    SelectedBitmap target(bitmap.GetHandle());
    Draw(imageIndex, target.canvas, 0, 0);
}

void ImageArray::Exchange(int index1, int index2)
{
    Check(ValidIndex(index1), "ValidIndex(index1)", __LINE__);
    Check(ValidIndex(index2), "ValidIndex(index2)", __LINE__);
    if (index1 == index2)
        return;
    const int w = m_nImageWidth, h = m_Strip.GetHeight();
    // The temporary holds the first image while its place is overwritten by the second. The strip
    // keeps its handle and size.
    Bitmap temporary;
    temporary.CreateCompatibleBitmap(m_Strip, w, h);
    SelectedBitmap strip(m_Strip.GetHandle()), image(temporary.GetHandle());
    CopyColumns(image.canvas, 0, strip.canvas, index1 * w, (index1 + 1) * w, h);
    CopyColumns(strip.canvas, index1 * w, strip.canvas, index2 * w, (index2 + 1) * w, h);
    CopyColumns(strip.canvas, index2 * w, image.canvas, 0, w, h);
}

void ImageArray::Move(int srcIndex, int dstIndex)
{
    Check(ValidIndex(srcIndex), "ValidIndex(srcIndex)", __LINE__);
    Check(ValidIndex(dstIndex), "ValidIndex(dstIndex)", __LINE__);
    if (srcIndex == dstIndex)
        return;
    const int w = m_nImageWidth, h = m_Strip.GetHeight();
    // Just the places from the lower to the higher index change. Moving 0 to 2 in A B C D saves A
    // B C (span 3), then writes A to place 2 and B C to places 0 and 1, giving B C A D.
    const int first = std::min(srcIndex, dstIndex), span = std::abs(dstIndex - srcIndex) + 1;
    Bitmap temporary;
    temporary.CreateCompatibleBitmap(m_Strip, span * w, h);
    SelectedBitmap strip(m_Strip.GetHandle()), images(temporary.GetHandle());
    // Both writes below read from this copy, so neither can pick up columns the other has already
    // replaced.
    CopyColumns(images.canvas, 0, strip.canvas, first * w, (first + span) * w, h);
    if (dstIndex > srcIndex) {
        // The old image src to dst, the others one place to the left.
        CopyColumns(strip.canvas, dstIndex * w, images.canvas, 0, w, h);
        CopyColumns(strip.canvas, srcIndex * w, images.canvas, w, span * w, h);
    } else {
        // The old image src to dst, the others one place to the right.
        CopyColumns(strip.canvas, dstIndex * w, images.canvas, (span - 1) * w, span * w, h);
        CopyColumns(strip.canvas, (dstIndex + 1) * w, images.canvas, 0, (span - 1) * w, h);
    }
}

// An index out of range is ignored here, whereas Draw, Exchange and Move assert on it.
void ImageArray::Remove(int index)
{
    if (!ValidIndex(index))
        return;
    const int w = m_nImageWidth, width = m_Strip.GetWidth(), h = m_Strip.GetHeight();
    // Removing the sole image would leave a strip of width 0, so the array is emptied instead.
    if (index == 0 && width == w) {
        Empty();
        return;
    }
    Bitmap strip;
    strip.CreateCompatibleBitmap(m_Strip, width - w, h);
    {
        SelectedBitmap source(m_Strip.GetHandle()), target(strip.GetHandle());
        // Copies what lies before the image, then closes the gap with what lies after: removing 1
        // from three images of 16 puts columns 0 to 16 at 0 and 32 to 48 at 16.
        CopyColumns(target.canvas, 0, source.canvas, 0, index * w, h);
        CopyColumns(target.canvas, index * w, source.canvas, (index + 1) * w, width, h);
    }
    Replace_(strip);
}

// The width is capped at that of the strip, so a large value yields one image. Zero is allowed and
// makes GetCount return 0.
void ImageArray::SetWidth(int newValue)
{
    Check(newValue >= 0, "newValue >= 0", __LINE__);
    m_nImageWidth = std::min(newValue, m_Strip.GetWidth());
}

// An image width of 0 means not yet set and takes the whole strip as one image. A set width is
// kept unless the strip has become narrower.
void ImageArray::BitmapChanged()
{
    const int width = m_Strip.GetWidth();
    m_nImageWidth = m_nImageWidth != 0 ? std::min(m_nImageWidth, width) : width;
}

void ImageArray::Empty()
{
    m_Strip.Empty();
    BitmapChanged();
}

bool ImageArray::BinaryEqual(const ImageArray& other) const
{
    return m_nImageWidth == other.m_nImageWidth && m_TransparentColor.Equal(other.m_TransparentColor) &&
           m_Strip.BinaryEqual(other.m_Strip);
}

// The image width must be set before this call, as it is checked against the new strip. The size
// is compared in 64 bits, so a large DIB size is not cut down to match the stream's 32-bit value.
void ImageArray::TakeStrip_(const DIB& dib, Streams::sint32 expectedSize)
{
    if (static_cast<std::int64_t>(dib.GetDIBSize()) != expectedSize)
        ErrInvalidStreamData();
    m_Strip.CreateDIB(dib);
    if (!m_Strip.IsEmpty() && (m_nImageWidth < 1 || m_nImageWidth > m_Strip.GetWidth())) {
        // A width that does not fit the strip would count images that are not there.
        m_Strip.Empty();
        m_nImageWidth = 0;
        ErrInvalidStreamData();
    }
}

void ImageArray::Replace_(Bitmap& strip)
{
    // Detached first, so that the caller's bitmap does not delete the handle when it goes out of
    // scope. AttachHandle then disposes of the old strip, which must no longer be selected into a
    // canvas.
    const platform::HGDIOBJ handle = strip.DetachHandle();
    m_Strip.AttachHandle(handle, handle ? GraphicalObject::emDelete : GraphicalObject::emNone);
}

} // namespace Paneler
