// The PDF documents behind TPdf: QtPdf kept behind this seam.
#pragma once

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
void BoundPageSize(int& width, int& height);

// A rendered page: width * height pixels 0x00RRGGBB, top row first, rows packed
// (width * 4 bytes apart), which is a 32-bit top-down DIB's layout. It holds the very
// image QtPdf rendered into, put over white in place: no copy is made of it.
class PagePicture
{
public:
    ~PagePicture();
    PagePicture(const PagePicture&) = delete;
    PagePicture& operator=(const PagePicture&) = delete;

    int Width() const noexcept { return m_width; }
    int Height() const noexcept { return m_height; }
    const std::uint32_t* Bits() const noexcept { return m_bits; }

private:
    friend class PdfRenderer;
    struct Impl;
    PagePicture(std::unique_ptr<Impl> impl, int width, int height, const std::uint32_t* bits);
    std::unique_ptr<Impl> m_impl;
    int m_width;
    int m_height;
    const std::uint32_t* m_bits;
};

class PdfRenderer
{
public:
    PdfRenderer();
    ~PdfRenderer();
    PdfRenderer(const PdfRenderer&) = delete;
    PdfRenderer& operator=(const PdfRenderer&) = delete;

    // The document from its bytes (kept here: no file stays open). A failure leaves no
    // document.
    PdfStatus Load(std::vector<std::uint8_t> bytes);
    void Close();
    int PageCount() const;
    // In points; 0 × 0 for a page out of range.
    void PageSize(int page, double& width, double& height) const;
    // The 0-based page at width × height (within the bounds above) over white; null
    // when QtPdf gives no image.
    std::unique_ptr<PagePicture> Render(int page, int width, int height) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace MediaView::Private
