// The document's characters: the plain text with CR paragraph ends, inserting plain
// text, and the runs URL detection marks as links.
#include "richedit_internal.h"

#include <QTextBlock>

namespace platform::richedit {

// Qt counts the separator that closes the last paragraph too, so an empty document has a
// characterCount of 1 and a length of 0 here.
int TextLength(const QTextDocument& doc)
{
    return std::max(0, doc.characterCount() - 1);
}

std::u16string PlainText(const QTextDocument& doc, int from, int to)
{
    const int length = TextLength(doc);
    from = std::clamp(from, 0, length);
    // Clamped against the adjusted start, so a reversed range gives an empty string. Each position
    // yields one code unit, which keeps string offsets equal to document positions.
    to = std::clamp(to, from, length);
    std::u16string out;
    out.reserve(std::size_t(to - from));
    for (int i = from; i < to; ++i) {
        const char16_t c = doc.characterAt(i).unicode();
        if (c == 0x2029)
            out.push_back(kParagraphEnd);
        else if (c == 0x2028)
            out.push_back(kLineBreak);
        else
            out.push_back(c);
    }
    return out;
}

void InsertPlain(QTextCursor& cursor, std::u16string_view text, const QTextCharFormat& format)
{
    std::size_t start = 0;
    const auto flush = [&](std::size_t end) {
        if (end > start)
            cursor.insertText(QString::fromUtf16(text.data() + start, qsizetype(end - start)), format);
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c != u'\r' && c != u'\n' && c != kLineBreak)
            continue;
        // The run before the break goes in first, since the cursor moves on with each insertion.
        flush(i);
        if (c == kLineBreak)
            cursor.insertText(QString(QChar(0x2028)), format);
        else {
            // For "a\r\nb", "a" is flushed, one block is inserted, the LF is skipped and start
            // lands on "b". "\n\r" gives two paragraphs.
            cursor.insertBlock(cursor.blockFormat(), format);
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        }
        start = i + 1;
    }
    flush(text.size());
}

} // namespace platform::richedit
