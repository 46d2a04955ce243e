// Drawing the document into a device context of platform/gdi: the pixels of the
// rectangle are copied into a bitmap of our own, Qt's text layout draws into it, and
// the bitmap goes back, so that what lies outside the rectangle is never touched.
#include "richedit_internal.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextFragment>
#include <QTextLayout>

#include <cmath>
#include <memory>

namespace platform::richedit {

namespace {

QColor ToColor(COLORREF c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Paints into the rectangle of `dc` through `paint`, which gets a painter on the
// rectangle's pixels (origin at its top left corner).
template <typename Paint>
void PaintInto(HDC dc, RECT r, Paint&& paint)
{
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h; // top row first
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits)
        return;
    const HDC mem = CreateCompatibleDC(dc);
    const HGDIOBJ old = SelectObject(mem, bitmap);
    BitBlt(mem, 0, 0, w, h, dc, r.left, r.top, SRCCOPY);
    {
        QImage image(static_cast<uchar*>(bits), w, h, qsizetype(w) * 4, QImage::Format_RGB32);
        QPainter painter(&image);
        paint(painter);
    }
    auto* p = static_cast<std::uint32_t*>(bits);
    for (std::size_t i = 0, n = std::size_t(w) * std::size_t(h); i < n; ++i)
        p[i] &= 0x00FFFFFF;
    BitBlt(dc, r.left, r.top, w, h, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bitmap);
}

// How the document is drawn: its text in the automatic colour, the links in the
// link colour and underlined (drawn over the text's own look, which keeps their
// formats as they are), and the selection highlighted over everything.
QAbstractTextDocumentLayout::PaintContext Context(QTextDocument& doc, const RenderOptions& o)
{
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette.setColor(QPalette::Text, ToColor(o.autoColor));
    const QColor linkColour = ToColor(GetSysColor(COLOR_HOTLIGHT));
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.isAnchor())
                continue;
            QAbstractTextDocumentLayout::Selection link;
            link.cursor = QTextCursor(&doc);
            link.cursor.setPosition(fragment.position());
            link.cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            if (!format.hasProperty(QTextFormat::ForegroundBrush) ||
                format.foreground().style() == Qt::NoBrush)
                link.format.setForeground(linkColour);
            link.format.setFontUnderline(true);
            ctx.selections.push_back(link);
        }
    }
    if (o.selectionStart != o.selectionEnd) {
        QAbstractTextDocumentLayout::Selection sel;
        sel.cursor = QTextCursor(&doc);
        sel.cursor.setPosition(std::clamp(o.selectionStart, 0, TextLength(doc)));
        sel.cursor.setPosition(std::clamp(o.selectionEnd, 0, TextLength(doc)), QTextCursor::KeepAnchor);
        sel.format.setBackground(ToColor(GetSysColor(COLOR_HIGHLIGHT)));
        sel.format.setForeground(ToColor(GetSysColor(COLOR_HIGHLIGHTTEXT)));
        ctx.selections.push_back(sel);
    }
    return ctx;
}

} // namespace

int Render(const QTextDocument& doc, HDC dc, RECT pixels, int dpi, int from, int to, bool draw,
           const RenderOptions& options)
{
    const int length = TextLength(doc);
    from = std::clamp(from, 0, length);
    to = to < 0 ? length : std::clamp(to, from, length);
    std::unique_ptr<QTextDocument> copy(doc.clone());
    copy->setDocumentMargin(0);
    {
        QTextCursor c(copy.get());
        c.setPosition(to);
        c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        c.setPosition(0);
        c.setPosition(from, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    }
    const qreal scale = qreal(dpi > 0 ? dpi : 96) / 96.0;
    const int w = pixels.right - pixels.left;
    const int h = pixels.bottom - pixels.top;
    copy->setTextWidth(std::max<qreal>(1, w / scale));
    // The lines that fit wholly; the first one that does not gives the answer.
    int firstOut = to - from;
    qreal fitBottom = 0;
    QAbstractTextDocumentLayout* layout = copy->documentLayout();
    for (QTextBlock block = copy->begin(); block.isValid() && firstOut == to - from; block = block.next()) {
        const QRectF box = layout->blockBoundingRect(block);
        const QTextLayout* lines = block.layout();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const qreal bottom = (box.top() + line.y() + line.height()) * scale;
            if (std::ceil(bottom - 0.01) > h) {
                firstOut = block.position() + line.textStart();
                break;
            }
            fitBottom = bottom;
        }
    }
    if (draw && fitBottom > 0) {
        PaintInto(dc, pixels, [&](QPainter& p) {
            p.setClipRect(QRectF(0, 0, w, fitBottom));
            if (options.fill)
                p.fillRect(QRectF(0, 0, w, fitBottom), ToColor(options.background));
            p.scale(scale, scale);
            RenderOptions plain = options;
            plain.selectionStart = plain.selectionEnd = 0;
            layout->draw(&p, Context(*copy, plain));
        });
    }
    return from + firstOut;
}

void Draw(QTextDocument& doc, HDC dc, RECT pixels, const RenderOptions& options)
{
    PaintInto(dc, pixels, [&](QPainter& p) {
        const int w = pixels.right - pixels.left;
        const int h = pixels.bottom - pixels.top;
        p.fillRect(QRect(0, 0, w, h), ToColor(options.background));
        p.translate(options.left, -options.scrollY);
        QAbstractTextDocumentLayout::PaintContext ctx = Context(doc, options);
        ctx.clip = QRectF(-options.left, options.scrollY, w, h);
        doc.documentLayout()->draw(&p, ctx);
    });
}

} // namespace platform::richedit
