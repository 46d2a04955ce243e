// The document as RTF: each paragraph of the range and its fragments handed to the
// shared writer, "MS Sans Serif" first in the font table. A fragment that is a link
// is a hyperlink field of its own.
#include "richedit_internal.h"

#include <QFont>
#include <QTextBlock>

#include <climits>

namespace platform::richedit {

namespace {

std::u16string Utf16(const QString& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), std::size_t(s.size()));
}

rtf::Numbering NumberingOfWord(WORD numbering)
{
    switch (numbering) {
    case 0:
        return rtf::Numbering::None;
    case PFN_BULLET:
        return rtf::Numbering::Bullet;
    case PFN_LCLETTER:
        return rtf::Numbering::LowerLetter;
    case PFN_UCLETTER:
        return rtf::Numbering::UpperLetter;
    case PFN_LCROMAN:
        return rtf::Numbering::LowerRoman;
    case PFN_UCROMAN:
        return rtf::Numbering::UpperRoman;
    // PFN_ARABIC lands here, and so does any word without a case above, which then reads back as
    // PFN_ARABIC.
    default:
        return rtf::Numbering::Arabic;
    }
}

rtf::ParaProps ParaOf(const QTextBlock& block)
{
    PARAFORMAT2 pf{};
    pf.cbSize = sizeof pf;
    ReadParaFormat(block, pf);
    rtf::ParaProps para;
    para.alignment = pf.wAlignment == PFA_CENTER    ? rtf::Alignment::Center
                     : pf.wAlignment == PFA_RIGHT   ? rtf::Alignment::Right
                     : pf.wAlignment == PFA_JUSTIFY ? rtf::Alignment::Justify
                                                    : rtf::Alignment::Left;
    // The first line at the start indent, the others offset against it.
    const auto saturated = [](long long v) { return int(std::clamp<long long>(v, INT_MIN, INT_MAX)); };
    // The reverse of the reader's ApplyPara: a start of 360 with an offset of 360 gives first -360
    // and left 720. Both are worked out in 64 bits, since negating INT_MIN would overflow an int.
    para.first = saturated(-static_cast<long long>(pf.dxOffset));
    para.left = saturated(static_cast<long long>(pf.dxStartIndent) + pf.dxOffset);
    para.right = pf.dxRightIndent;
    para.before = pf.dySpaceBefore;
    para.after = pf.dySpaceAfter;
    para.spacing = pf.dyLineSpacing;
    for (int i = 0; i < pf.cTabCount; ++i)
        para.tabs.push_back(pf.rgxTabs[i]);
    para.numbering = NumberingOfWord(pf.wNumbering);
    return para;
}

rtf::WriteRun RunOf(const QTextCharFormat& f)
{
    const auto colour = [](const QColor& c) {
        return rtf::Colour(RGB(BYTE(c.red()), BYTE(c.green()), BYTE(c.blue())));
    };
    rtf::WriteRun run;
    run.face = Utf16(FaceOf(f));
    run.charset = f.intProperty(kPropCharset);
    // Rounds to the nearest half-point, so an exact size can change on the way: 165 twips become
    // 17 half-points, which read back as 170.
    run.halfPoints = (SizeOf(f) + 5) / 10;
    // Bold is only on or off here: weights from Bold up count as bold, and DemiBold goes out as
    // normal.
    run.bold = f.fontWeight() >= QFont::Bold;
    run.italic = f.fontItalic();
    run.underline = f.fontUnderline();
    run.strike = f.fontStrikeOut();
    // Without a brush the colour stays unset, which the reader turns back into the automatic
    // colour.
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        run.colour = colour(f.foreground().color());
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
        run.back = colour(f.background().color());
    run.offset = f.intProperty(kPropOffset);
    run.script = f.verticalAlignment() == QTextCharFormat::AlignSuperScript ? 2
                 : f.verticalAlignment() == QTextCharFormat::AlignSubScript ? 1
                                                                            : 0;
    return run;
}

} // namespace

std::string WriteRtf(const QTextDocument& doc, int from, int to)
{
    const int length = TextLength(doc);
    from = std::clamp(from, 0, length);
    // A negative end yields an empty range, unlike in Render, where it means the end of the
    // document. An empty range still writes one paragraph with its format and no runs.
    to = std::clamp(to, from, length);
    rtf::RtfDocumentWriter writer(u"MS Sans Serif");
    // A range that ends just behind a paragraph end also writes the next paragraph, without text,
    // so that the paragraph end is kept: with "ab" as the first of two paragraphs, [0, 3) gives
    // two paragraphs and [0, 2) one.
    for (QTextBlock block = doc.findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        const int start = std::max(from, block.position());
        // The block's length counts the paragraph end, which belongs to no fragment, hence the 1
        // less.
        const int end = std::min(to, block.position() + block.length() - 1);
        writer.BeginParagraph(ParaOf(block));
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const int a = std::max(start, frag.position());
            const int b = std::min(end, frag.position() + frag.length());
            // Skips fragments outside the range or merely touching it, so that no empty run or
            // link field is written.
            if (a >= b)
                continue;
            const QTextCharFormat f = frag.charFormat();
            // A link of URL detection is no field: detection marks it again when read.
            const bool link = f.isAnchor() && !f.anchorHref().isEmpty() && !f.boolProperty(kPropAutoLink);
            if (link)
                writer.BeginHyperlink(Utf16(f.anchorHref()));
            // For a fragment of 4 characters at 2 and the range [3, 5), a is 3 and b is 5, and
            // mid(1, 2) takes the two characters inside.
            writer.Run(Utf16(frag.text().mid(a - frag.position(), b - a)), RunOf(f));
            if (link)
                writer.EndHyperlink();
        }
        if (block.position() + block.length() - 1 >= to)
            break;
    }
    return writer.Finish();
}

} // namespace platform::richedit
