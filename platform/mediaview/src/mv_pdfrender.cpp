// QtPdf under TPdf. The document is loaded from a QBuffer over the file's bytes:
// loading from a path would keep the file open for the document's life.
#include "mv_pdfrender.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPdfDocument>

#include <algorithm>
#include <cmath>

namespace MediaView::Private {

void BoundPageSize(int& width, int& height)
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

struct PdfRenderer::Impl
{
    QByteArray bytes;
    QBuffer buffer;
    QPdfDocument document;
};

PdfRenderer::PdfRenderer() = default;
PdfRenderer::~PdfRenderer() = default;

PdfStatus PdfRenderer::Load(std::vector<std::uint8_t> bytes)
{
    Close();
    auto impl = std::make_unique<Impl>();
    impl->bytes = QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    impl->buffer.setData(impl->bytes);
    if (!impl->buffer.open(QIODevice::ReadOnly))
        return PdfStatus::CannotOpen;
    impl->document.load(&impl->buffer);
    switch (impl->document.error()) {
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
    if (impl->document.status() != QPdfDocument::Status::Ready)
        return PdfStatus::CannotOpen;
    m_impl = std::move(impl);
    return PdfStatus::Ok;
}

void PdfRenderer::Close()
{
    if (m_impl)
        m_impl->document.close();
    m_impl.reset();
}

int PdfRenderer::PageCount() const
{
    return m_impl ? m_impl->document.pageCount() : 0;
}

void PdfRenderer::PageSize(int page, double& width, double& height) const
{
    width = height = 0;
    if (!m_impl || page < 0 || page >= m_impl->document.pageCount())
        return;
    const QSizeF size = m_impl->document.pagePointSize(page);
    width = size.width();
    height = size.height();
}

bool PdfRenderer::Render(int page, int width, int height, std::uint32_t* out) const
{
    if (!m_impl || page < 0 || page >= m_impl->document.pageCount())
        return false;
    BoundPageSize(width, height);
    QImage image = m_impl->document.render(page, QSize(width, height));
    if (image.isNull() || image.width() != width || image.height() != height)
        return false;
    // QtPdf leaves what the page does not paint transparent: each pixel goes over
    // white. Premultiplied (Qt's conversion from the straight form it answers is its
    // fast one), a channel is at most alpha, so channel + (255 - alpha) never
    // carries into the next one.
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        std::uint32_t* target = out + std::size_t(y) * std::size_t(width);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = row[x];
            target[x] = (p & 0xFFFFFFu) + (255u - (p >> 24)) * 0x010101u;
        }
    }
    return true;
}

} // namespace MediaView::Private
