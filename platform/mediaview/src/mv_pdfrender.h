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
    // The 0-based page at width × height (within the bounds above) composited over
    // white into `out`: width * height pixels 0x00RRGGBB, top row first. False when
    // QtPdf gives no image.
    bool Render(int page, int width, int height, std::uint32_t* out) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace MediaView::Private
