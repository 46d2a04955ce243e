// The PDF documents behind TPdf: QtPdf kept behind this seam, in a module of its own
// (libplatform_mediaview_pdf.so, mv_pdfrender.cpp) that the control loads at its first
// document (mv_modules.h), so that a program without QtPdf still starts and only the
// PDF control fails, with an error, when it is used.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace MediaView::Private {

enum class PdfStatus
{
    Ok,
    CannotOpen, // missing, unreadable, or QtPdf failed for another reason
    NotPdf,
    Password
};

// The largest page image: 16,384 pixels on a side and 256 MiB of 32-bit pixels.
inline constexpr int kMaxPageSide = 16384;
inline constexpr std::int64_t kMaxPagePixels = std::int64_t(256) * 1024 * 1024 / 4;

// A size scaled down, keeping its proportions, until it fits both bounds.
inline void BoundPageSize(int& width, int& height)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    double scale = std::min({1.0, double(kMaxPageSide) / width, double(kMaxPageSide) / height});
    const double pixels = double(width) * height * scale * scale;
    if (pixels > double(kMaxPagePixels))
        scale *= std::sqrt(double(kMaxPagePixels) / pixels);
    if (scale < 1.0) {
        width = std::clamp(int(std::floor(width * scale)), 1, kMaxPageSide);
        height = std::clamp(int(std::floor(height * scale)), 1, kMaxPageSide);
    }
}

// A rendered page: width * height pixels 0x00RRGGBB, top row first, rows packed
// (width * 4 bytes apart), which is a 32-bit top-down DIB's layout. It holds the very
// image QtPdf rendered into, put over white in place: no copy is made of it.
class PagePicture
{
public:
    virtual ~PagePicture() = default;
    PagePicture(const PagePicture&) = delete;
    PagePicture& operator=(const PagePicture&) = delete;

    int Width() const noexcept { return m_width; }
    int Height() const noexcept { return m_height; }
    const std::uint32_t* Bits() const noexcept { return m_bits; }

protected:
    PagePicture(int width, int height, const std::uint32_t* bits)
        : m_width(width), m_height(height), m_bits(bits)
    {}

private:
    int m_width;
    int m_height;
    const std::uint32_t* m_bits;
};

class PdfRenderer
{
public:
    virtual ~PdfRenderer() = default;

    // The document from its bytes (kept here: no file stays open). A failure leaves no
    // document.
    virtual PdfStatus Load(std::vector<std::uint8_t> bytes) = 0;
    virtual void Close() = 0;
    virtual int PageCount() const = 0;
    // In points; 0 × 0 for a page out of range.
    virtual void PageSize(int page, double& width, double& height) const = 0;
    // The 0-based page at width × height (within the bounds above) over white; null
    // when QtPdf gives no image.
    virtual std::unique_ptr<PagePicture> Render(int page, int width, int height) const = 0;
};

} // namespace MediaView::Private

// The module's one entry point, looked up by this name: a new renderer over QtPdf,
// which the caller owns.
extern "C" MediaView::Private::PdfRenderer* KelmarMediaViewPdfRenderer();
