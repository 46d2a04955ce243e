// RTF into the document: the shared reader drives a sink that inserts its runs at a
// cursor in Qt's formats and gives its paragraphs their formats and numbering. What
// the control has no place for (protection, a paragraph's bottom border, a marker's
// start and texts) is left out.
#include "richedit_internal.h"

#include <QFont>
#include <QTextBlock>

#include <climits>

namespace platform::richedit {

namespace {

// ReadRtf's refusal is promised in terms of kRtfMaxDepth while the shared reader walks the groups,
// so the build stops if the two limits drift apart.
static_assert(rtf::kMaxDepth == kRtfMaxDepth);

WORD NumberingWord(rtf::Numbering n)
{
    switch (n) {
    case rtf::Numbering::None:
        return 0;
    case rtf::Numbering::Bullet:
        return PFN_BULLET;
    case rtf::Numbering::Arabic:
        return PFN_ARABIC;
    case rtf::Numbering::LowerLetter:
        return PFN_LCLETTER;
    case rtf::Numbering::UpperLetter:
        return PFN_UCLETTER;
    case rtf::Numbering::LowerRoman:
        return PFN_LCROMAN;
    case rtf::Numbering::UpperRoman:
        return PFN_UCROMAN;
    }
    return 0;
}

WORD AlignmentWord(rtf::Alignment a)
{
    switch (a) {
    case rtf::Alignment::Center:
        return PFA_CENTER;
    case rtf::Alignment::Right:
        return PFA_RIGHT;
    case rtf::Alignment::Justify:
        return PFA_JUSTIFY;
    case rtf::Alignment::Left:
        break;
    }
    return PFA_LEFT;
}

QColor QColourOf(rtf::Colour c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Text goes in as it arrives, but a paragraph's format comes only with its end, so the cursor must
// still stand in that paragraph when ApplyPara runs. Besides the document, the link target is the
// only state that changes from call to call.
class Sink final : public rtf::RtfReadSink
{
public:
    Sink(QTextCursor& cursor, const QTextCharFormat& base) : m_cursor(cursor), m_base(base) {}

    void Text(std::u16string_view text, const rtf::CharProps& props) override
    {
        m_cursor.insertText(QString::fromUtf16(text.data(), qsizetype(text.size())), Format(props));
    }

    void LineBreak(const rtf::CharProps& props) override { Text(u"\u2028", props); }

    void ParagraphEnd(const rtf::ParaProps& para, const rtf::CharProps& next) override
    {
        // The finished paragraph is formatted before the block is split; afterwards the cursor
        // would stand in the new one. The new block starts with a copy of this format, list
        // membership included, until its own end replaces it.
        ApplyPara(para);
        m_cursor.insertBlock(m_cursor.blockFormat(), Format(next));
    }

    // No block is inserted here, so text that followed the cursor before the read ends up in this
    // last paragraph and takes its format.
    void LastParagraph(const rtf::ParaProps& para) override { ApplyPara(para); }

    void HyperlinkStart(std::u16string_view target, std::u16string_view) override
    {
        m_href = QString::fromUtf16(target.data(), qsizetype(target.size()));
    }

    void HyperlinkEnd() override { m_href.clear(); }

private:
    static int SaturatedTimes(int v, int k)
    {
        // 300,000,000 half-points times 10 would overflow an int; the 64-bit product is clamped to
        // INT_MAX instead.
        return int(std::clamp<std::int64_t>(std::int64_t(v) * k, INT_MIN, INT_MAX));
    }

    // Each run starts again from the base, so nothing of the run before lingers; without a font of
    // its own it keeps the base's face and character set.
    QTextCharFormat Format(const rtf::CharProps& p) const
    {
        QTextCharFormat f = m_base;
        if (p.hasFont) {
            if (!p.face.empty())
                SetFace(f, QString::fromUtf16(p.face.data(), qsizetype(p.face.size())));
            f.setProperty(kPropCharset, p.charset);
        }
        // A half-point is 10 twips: 24 gives 240 twips, which is 12 points.
        SetSize(f, SaturatedTimes(p.halfPoints, 10));
        f.setFontWeight(p.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(p.italic);
        f.setFontUnderline(p.underline);
        f.setFontStrikeOut(p.strike);
        // No colour means automatic: the property is removed, even one from the base, because the
        // writer tells automatic by the missing brush.
        if (p.colour)
            f.setForeground(QColourOf(*p.colour));
        else
            f.clearForeground();
        if (p.back)
            f.setBackground(QColourOf(*p.back));
        else
            f.clearBackground();
        if (p.offset)
            f.setProperty(kPropOffset, p.offset);
        else
            f.clearProperty(kPropOffset);
        f.setVerticalAlignment(p.script == 2   ? QTextCharFormat::AlignSuperScript
                               : p.script == 1 ? QTextCharFormat::AlignSubScript
                                               : QTextCharFormat::AlignNormal);
        if (!m_href.isEmpty()) {
            f.setAnchor(true);
            f.setAnchorHref(m_href);
        }
        return f;
    }

    void ApplyPara(const rtf::ParaProps& para)
    {
        PARAFORMAT2 pf{};
        pf.cbSize = sizeof pf;
        pf.dwMask = PFM_ALIGNMENT | PFM_STARTINDENT | PFM_OFFSET | PFM_RIGHTINDENT | PFM_TABSTOPS |
                    PFM_SPACEBEFORE | PFM_SPACEAFTER | PFM_LINESPACING;
        pf.wAlignment = AlignmentWord(para.alignment);
        // RTF: \li the other lines, \fi the first against them; here the first line's
        // indent and the others' offset against it.
        pf.dxStartIndent =
            int(std::clamp<std::int64_t>(std::int64_t(para.left) + para.first, INT_MIN / 2, INT_MAX / 2));
        // With \li720 and \fi-360 the start is 360 and the offset 360. The halved limits keep the
        // sum of the two, which is the left indent, within an int.
        pf.dxOffset = int(std::clamp<std::int64_t>(-std::int64_t(para.first), INT_MIN / 2, INT_MAX / 2));
        pf.dxRightIndent = para.right;
        pf.cTabCount = SHORT(std::min<std::size_t>(para.tabs.size(), MAX_TAB_STOPS));
        for (int i = 0; i < pf.cTabCount; ++i)
            pf.rgxTabs[i] = para.tabs[std::size_t(i)];
        pf.dySpaceBefore = para.before;
        pf.dySpaceAfter = para.after;
        pf.dyLineSpacing = para.spacing;
        // The sign picks the rule: 240 gives 3 (at least), -240 gives 4 (exactly), 0 gives single
        // spacing.
        pf.bLineSpacingRule = BYTE(para.spacing == 0 ? 0 : para.spacing < 0 ? 4 : 3);
        QTextBlockFormat bf = m_cursor.blockFormat();
        ApplyParaFormat(pf, bf);
        m_cursor.setBlockFormat(bf);
        // Comes after setBlockFormat because Qt keeps list membership in the block format; the
        // format fetched earlier would put the old membership back.
        SetNumbering(m_cursor.block(), NumberingWord(para.numbering));
    }

    QTextCursor& m_cursor;
    QTextCharFormat m_base;
    QString m_href;
};

} // namespace

bool ReadRtf(QTextCursor& cursor, std::string_view rtf, const QTextCharFormat& base)
{
    cursor.beginEditBlock();
    Sink sink(cursor, base);
    // The result is held so that the edit block is closed on a refusal too; the whole read is one
    // undo step.
    const bool read = rtf::ReadRtf(rtf, sink);
    cursor.endEditBlock();
    return read;
}

} // namespace platform::richedit
