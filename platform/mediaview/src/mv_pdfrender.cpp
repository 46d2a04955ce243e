// QtPdf under TPdf, the module loaded at the control's first document. The document
// is loaded from a QBuffer over the file's bytes: loading from a path would keep the
// file open for the document's life.
#include "mv_pdfrender.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPdfDocument>

#include <algorithm>
#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace MediaView::Private {

namespace {

// One pixel of straight (not premultiplied) ARGB over white. The channels are
// premultiplied as Qt's own conversion does it (two channels a multiply, rounded), so
// each is at most alpha and channel + (255 - alpha) never carries into the next one.
inline std::uint32_t PixelOverWhite(std::uint32_t p)
{
    const std::uint32_t a = p >> 24;
    std::uint32_t rb = (p & 0xFF00FFu) * a;
    rb = ((rb + ((rb >> 8) & 0xFF00FFu) + 0x800080u) >> 8) & 0xFF00FFu;
    std::uint32_t g = ((p >> 8) & 0xFFu) * a;
    g = (g + ((g >> 8) & 0xFFu) + 0x80u) & 0xFF00u;
    return (rb | g) + (255u - a) * 0x010101u;
}

#if defined(__SSE2__)
// Four pixels at once, each channel in a 16-bit lane: c * a fits one (at most
// 65,025), and so does c * a + (c * a >> 8) + 0x80, so the rounding is the one above.
// The fourth byte comes out 0.
inline __m128i FourOverWhite(__m128i p)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i white = _mm_set1_epi16(255);
    const __m128i round = _mm_set1_epi16(0x80);
    auto half = [&](__m128i c) {
        __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, 0xFF), 0xFF);
        __m128i t = _mm_mullo_epi16(c, a);
        t = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), round), 8);
        return _mm_add_epi16(t, _mm_sub_epi16(white, a));
    };
    const __m128i out = _mm_packus_epi16(half(_mm_unpacklo_epi8(p, zero)), half(_mm_unpackhi_epi8(p, zero)));
    return _mm_and_si128(out, _mm_set1_epi32(0xFFFFFF));
}
#endif

// `n` pixels over white, in place. A page is mostly runs that are wholly
// transparent (white) or wholly opaque (the colour as it is): four of those at once
// are a fill or a mask, and only four with an edge among them are worked out.
void OverWhiteSse2(std::uint32_t* pixels, std::size_t n)
{
    std::size_t x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i opaque = _mm_set1_epi32(0xFF);
    const __m128i white = _mm_set1_epi32(0xFFFFFF);
    for (; x + 4 <= n; x += 4) {
        auto* four = reinterpret_cast<__m128i*>(pixels + x);
        const __m128i p = _mm_loadu_si128(four);
        const __m128i a = _mm_srli_epi32(p, 24);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, zero)) == 0xFFFF)
            _mm_storeu_si128(four, white);
        else if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, opaque)) == 0xFFFF)
            _mm_storeu_si128(four, _mm_and_si128(p, white));
        else
            _mm_storeu_si128(four, FourOverWhite(p));
    }
#endif
    for (; x < n; ++x)
        pixels[x] = PixelOverWhite(pixels[x]);
}

#if defined(__x86_64__)
// Two pixels in 16-bit lanes over white, as in FourOverWhite, in each 128-bit lane
// (unpacking and packing work within the lanes, so the pixels keep their order).
__attribute__((target("avx2"))) inline __m256i HalfOverWhite(__m256i c)
{
    const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(c, 0xFF), 0xFF);
    __m256i t = _mm256_mullo_epi16(c, a);
    t = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), _mm256_set1_epi16(0x80)), 8);
    return _mm256_add_epi16(t, _mm256_sub_epi16(_mm256_set1_epi16(255), a));
}

// The same eight pixels at a time, where the processor has AVX2. After QtPdf's
// rendering the upper halves of the vector registers are still in use, which makes
// plain SSE code about three times slower until they are cleared: this build is
// VEX-encoded throughout and returns through vzeroupper, so neither it nor the drawing
// code after it pays that.
__attribute__((target("avx2"))) void OverWhiteAvx2(std::uint32_t* pixels, std::size_t n)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i opaque = _mm256_set1_epi32(0xFF);
    const __m256i white = _mm256_set1_epi32(0xFFFFFF);
    std::size_t x = 0;
    for (; x + 8 <= n; x += 8) {
        auto* eight = reinterpret_cast<__m256i*>(pixels + x);
        const __m256i p = _mm256_loadu_si256(eight);
        const __m256i a = _mm256_srli_epi32(p, 24);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, zero)) == -1)
            _mm256_storeu_si256(eight, white);
        else if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(a, opaque)) == -1)
            _mm256_storeu_si256(eight, _mm256_and_si256(p, white));
        else
            _mm256_storeu_si256(
                eight, _mm256_and_si256(_mm256_packus_epi16(HalfOverWhite(_mm256_unpacklo_epi8(p, zero)),
                                                            HalfOverWhite(_mm256_unpackhi_epi8(p, zero))),
                                        white));
    }
    for (; x < n; ++x)
        pixels[x] = PixelOverWhite(pixels[x]);
}
#endif

void OverWhite(std::uint32_t* pixels, std::size_t n)
{
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2)
        return OverWhiteAvx2(pixels, n);
#endif
    OverWhiteSse2(pixels, n);
}

// The image QtPdf rendered into, put over white in place.
class QtPagePicture final : public PagePicture
{
public:
    // Moving the image keeps its pixels where they are.
    explicit QtPagePicture(QImage image)
        : PagePicture(image.width(), image.height(),
                      reinterpret_cast<const std::uint32_t*>(image.constBits())),
          m_image(std::move(image))
    {}

private:
    QImage m_image;
};

class QtPdfRenderer final : public PdfRenderer
{
public:
    PdfStatus Load(std::vector<std::uint8_t> bytes) override;
    void Close() override;
    int PageCount() const override { return m_doc ? m_doc->document.pageCount() : 0; }
    void PageSize(int page, double& width, double& height) const override;
    std::unique_ptr<PagePicture> Render(int page, int width, int height) const override;

private:
    struct Document
    {
        QByteArray bytes;
        QBuffer buffer;
        QPdfDocument document;
    };
    std::unique_ptr<Document> m_doc;
};

PdfStatus QtPdfRenderer::Load(std::vector<std::uint8_t> bytes)
{
    Close();
    auto doc = std::make_unique<Document>();
    doc->bytes = QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    doc->buffer.setData(doc->bytes);
    if (!doc->buffer.open(QIODevice::ReadOnly))
        return PdfStatus::CannotOpen;
    doc->document.load(&doc->buffer);
    switch (doc->document.error()) {
    case QPdfDocument::Error::None:
        break;
    case QPdfDocument::Error::InvalidFileFormat:
        return PdfStatus::NotPdf;
    case QPdfDocument::Error::IncorrectPassword:
    case QPdfDocument::Error::UnsupportedSecurityScheme:
        return PdfStatus::Password;
    default:
        return PdfStatus::CannotOpen;
    }
    if (doc->document.status() != QPdfDocument::Status::Ready)
        return PdfStatus::CannotOpen;
    m_doc = std::move(doc);
    return PdfStatus::Ok;
}

void QtPdfRenderer::Close()
{
    if (m_doc)
        m_doc->document.close();
    m_doc.reset();
}

void QtPdfRenderer::PageSize(int page, double& width, double& height) const
{
    width = height = 0;
    if (!m_doc || page < 0 || page >= m_doc->document.pageCount())
        return;
    const QSizeF size = m_doc->document.pagePointSize(page);
    width = size.width();
    height = size.height();
}

std::unique_ptr<PagePicture> QtPdfRenderer::Render(int page, int width, int height) const
{
    if (!m_doc || page < 0 || page >= m_doc->document.pageCount())
        return nullptr;
    BoundPageSize(width, height);
    QImage image = m_doc->document.render(page, QSize(width, height));
    if (image.isNull() || image.width() != width || image.height() != height)
        return nullptr;
    if (image.format() != QImage::Format_ARGB32)
        image = std::move(image).convertToFormat(QImage::Format_ARGB32);
    if (image.isNull() || image.bytesPerLine() != qsizetype(width) * 4)
        return nullptr;
    // The image is this function's alone, so bits() makes no copy of it.
    OverWhite(reinterpret_cast<std::uint32_t*>(image.bits()), std::size_t(width) * std::size_t(height));
    return std::make_unique<QtPagePicture>(std::move(image));
}

} // namespace

} // namespace MediaView::Private

__attribute__((visibility("default"))) MediaView::Private::PdfRenderer* KelmarMediaViewPdfRenderer()
{
    return std::make_unique<MediaView::Private::QtPdfRenderer>().release();
}
