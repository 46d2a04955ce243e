// The character and paragraph formats: CHARFORMAT2W and PARAFORMAT2 on Qt's formats,
// with the twips the structures give kept exactly beside what Qt lays out with.
#include "richedit_internal.h"

#include <QFont>
#include <QTextBlock>
#include <QTextList>

#include <algorithm>
#include <cstring>

namespace platform::richedit {

namespace {

// A COLORREF holds red in its low byte, so 0x00FF8000 becomes red 0, green 128, blue 255. The top
// byte is ignored.
QColor ToColor(COLORREF c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

COLORREF FromColor(const QColor& c)
{
    return RGB(BYTE(c.red()), BYTE(c.green()), BYTE(c.blue()));
}

// The flag of one effect, kept in Qt's own property.
bool Effect(const QTextCharFormat& f, DWORD effect)
{
    // Any weight from QFont::Bold up counts as bold, while a lighter one such as DemiBold does
    // not. ReadCharFormat derives wWeight from the same limit, so the flag and the weight agree.
    switch (effect) {
    case CFE_BOLD:
        return f.fontWeight() >= QFont::Bold;
    case CFE_ITALIC:
        return f.fontItalic();
    case CFE_UNDERLINE:
        return f.fontUnderline();
    case CFE_STRIKEOUT:
        return f.fontStrikeOut();
    case CFE_LINK:
        return f.isAnchor();
    default:
        return false;
    }
}

} // namespace

// The style strategy and the kerning are set along with the family, so a format that gets its face
// here also gets these rendering settings.
void SetFace(QTextCharFormat& format, const QString& face)
{
    format.setFontFamilies(QStringList{face});
    format.setFontStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferMatch));
    format.setFontKerning(false);
}

void SetSize(QTextCharFormat& format, int twips)
{
    // The range is 20 to 32760 twips, which is 1 to 1638 points. The twips go into kPropSize as an
    // integer and Qt gets the points: 165 twips is stored as 165 and laid out at 8.25 points.
    twips = std::clamp(twips, 20, 1638 * 20);
    format.setProperty(kPropSize, twips);
    format.setFontPointSize(twips / 20.0);
}

int SizeOf(const QTextCharFormat& format)
{
    // The stored twips win, so a size set through SetSize reads back unchanged. Otherwise the
    // point size is rounded to the nearest twip, and a format with neither gives 160, the same 8
    // points DefaultCharFormat uses.
    if (format.hasProperty(kPropSize))
        return format.intProperty(kPropSize);
    return format.hasProperty(QTextFormat::FontPointSize) ? int(format.fontPointSize() * 20 + 0.5) : 160;
}

QString FaceOf(const QTextCharFormat& format)
{
    const QStringList faces = format.fontFamilies().toStringList();
    return faces.isEmpty() ? QStringLiteral("MS Sans Serif") : faces.front();
}

// No foreground or background is set, so ReadCharFormat reports both colours of this format as
// automatic.
QTextCharFormat DefaultCharFormat()
{
    QTextCharFormat f;
    SetFace(f, QStringLiteral("MS Sans Serif"));
    SetSize(f, 160);
    f.setFontWeight(QFont::Normal);
    f.setProperty(kPropCharset, 0);
    return f;
}

// Only attributes named in dwMask change; the rest of f stays as it was. An effect bit without its
// mask bit has no influence.
void ApplyCharFormat(const CHARFORMAT2W& cf, QTextCharFormat& f)
{
    const DWORD m = cf.dwMask;
    const DWORD e = cf.dwEffects;
    if (m & CFM_BOLD)
        f.setFontWeight((e & CFE_BOLD) ? QFont::Bold : QFont::Normal);
    if (m & CFM_ITALIC)
        f.setFontItalic((e & CFE_ITALIC) != 0);
    if (m & CFM_UNDERLINE)
        f.setFontUnderline((e & CFE_UNDERLINE) != 0);
    if (m & CFM_STRIKEOUT)
        f.setFontStrikeOut((e & CFE_STRIKEOUT) != 0);
    if (m & CFM_LINK) {
        f.setAnchor((e & CFE_LINK) != 0);
        // Taking the link off also drops its target and the kPropAutoLink mark, so neither stays
        // behind on plain text. Setting the link leaves both as they are.
        if (!(e & CFE_LINK)) {
            f.clearProperty(QTextFormat::AnchorHref);
            f.clearProperty(kPropAutoLink);
        }
    }
    if (m & CFM_COLOR) {
        // Automatic is expressed by having no brush at all, which ReadCharFormat turns back into
        // CFE_AUTOCOLOR. Storing the current system colour instead would make it an explicit
        // colour.
        if (e & CFE_AUTOCOLOR)
            f.clearForeground();
        else
            f.setForeground(ToColor(cf.crTextColor));
    }
    if (m & CFM_BACKCOLOR) {
        if (e & CFE_AUTOBACKCOLOR)
            f.clearBackground();
        else
            f.setBackground(ToColor(cf.crBackColor));
    }
    if (m & CFM_FACE) {
        std::size_t n = 0;
        // The name may fill all 32 units without a terminator, so the scan stops at the array's
        // end. An empty name leaves the face alone.
        while (n < 32 && cf.szFaceName[n])
            ++n;
        if (n)
            SetFace(f, QString::fromUtf16(cf.szFaceName, qsizetype(n)));
    }
    // A height of zero or less is ignored even when the mask names it.
    if ((m & CFM_SIZE) && cf.yHeight > 0)
        SetSize(f, cf.yHeight);
    if (m & CFM_OFFSET)
        f.setProperty(kPropOffset, int(cf.yOffset));
    if (m & CFM_SUBSCRIPT) {
        // One mask bit pair governs both positions. Superscript wins if both effects are given,
        // and neither effect returns the text to the baseline.
        if (e & CFE_SUPERSCRIPT)
            f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
        else if (e & CFE_SUBSCRIPT)
            f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
        else
            f.setVerticalAlignment(QTextCharFormat::AlignNormal);
    }
    if (m & CFM_CHARSET)
        f.setProperty(kPropCharset, int(cf.bCharSet));
}

// Fills every field it names in dwMask from f, falling back to defaults for properties f lacks.
// DifferingCharMask can then compare two results field by field.
void ReadCharFormat(const QTextCharFormat& f, CHARFORMAT2W& cf)
{
    // cbSize is the caller's and has to survive the clearing. The clearing also zeroes the tail of
    // szFaceName, which terminates the name and lets DifferingCharMask compare the whole array.
    const UINT size = cf.cbSize;
    std::memset(&cf, 0, sizeof cf);
    cf.cbSize = size;
    cf.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_LINK | CFM_COLOR | CFM_BACKCOLOR |
                CFM_FACE | CFM_SIZE | CFM_OFFSET | CFM_SUBSCRIPT | CFM_CHARSET;
    for (DWORD effect : {CFE_BOLD, CFE_ITALIC, CFE_UNDERLINE, CFE_STRIKEOUT, CFE_LINK}) {
        if (Effect(f, effect))
            cf.dwEffects |= effect;
    }
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        cf.crTextColor = FromColor(f.foreground().color());
    else {
        // The automatic flag comes with the present system colour, so a caller that reads only
        // crTextColor still gets a usable value.
        cf.dwEffects |= CFE_AUTOCOLOR;
        cf.crTextColor = GetSysColor(COLOR_WINDOWTEXT);
    }
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
        cf.crBackColor = FromColor(f.background().color());
    else {
        cf.dwEffects |= CFE_AUTOBACKCOLOR;
        cf.crBackColor = GetSysColor(COLOR_WINDOW);
    }
    const QString face = FaceOf(f);
    // At most 31 units are copied, leaving the last of the 32 as the terminating zero. A longer
    // family name is cut.
    const qsizetype n = std::min<qsizetype>(face.size(), 31);
    std::memcpy(cf.szFaceName, face.utf16(), std::size_t(n) * sizeof(char16_t));
    cf.yHeight = SizeOf(f);
    cf.yOffset = f.intProperty(kPropOffset);
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        cf.dwEffects |= CFE_SUPERSCRIPT;
    else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        cf.dwEffects |= CFE_SUBSCRIPT;
    cf.bCharSet = BYTE(f.intProperty(kPropCharset));
    cf.wWeight = WORD(f.fontWeight() >= QFont::Bold ? 700 : 400);
}

// Returns the mask bits whose attributes differ between two formats. Both should come from
// ReadCharFormat, as dwMask is not looked at and unused bytes are expected to be zero.
DWORD DifferingCharMask(const CHARFORMAT2W& a, const CHARFORMAT2W& b)
{
    DWORD differ = 0;
    // For these five effects the CFM_ and CFE_ values are the same bit, so one constant serves as
    // both the effect to test and the mask to report.
    for (DWORD bit : {CFM_BOLD, CFM_ITALIC, CFM_UNDERLINE, CFM_STRIKEOUT, CFM_LINK}) {
        if ((a.dwEffects & bit) != (b.dwEffects & bit))
            differ |= bit;
    }
    // An automatic colour and an explicit one differ even when their RGB values are equal, because
    // only the automatic one has no brush.
    if ((a.dwEffects & CFE_AUTOCOLOR) != (b.dwEffects & CFE_AUTOCOLOR) || a.crTextColor != b.crTextColor)
        differ |= CFM_COLOR;
    if ((a.dwEffects & CFE_AUTOBACKCOLOR) != (b.dwEffects & CFE_AUTOBACKCOLOR) ||
        a.crBackColor != b.crBackColor)
        differ |= CFM_BACKCOLOR;
    if (std::memcmp(a.szFaceName, b.szFaceName, sizeof a.szFaceName) != 0)
        differ |= CFM_FACE;
    if (a.yHeight != b.yHeight)
        differ |= CFM_SIZE;
    if (a.yOffset != b.yOffset)
        differ |= CFM_OFFSET;
    // CFM_SUBSCRIPT covers both the subscript and the superscript effect bits, so a change from
    // one to the other is caught as well.
    if ((a.dwEffects & CFM_SUBSCRIPT) != (b.dwEffects & CFM_SUBSCRIPT))
        differ |= CFM_SUBSCRIPT;
    if (a.bCharSet != b.bCharSet)
        differ |= CFM_CHARSET;
    return differ;
}

// Each measure is stored in twips for ReadParaFormat and set in pixels for Qt's layout; reading
// the pixels back would lose precision. PFM_NUMBERING is not handled here, since list membership
// belongs to the block and goes through SetNumbering.
void ApplyParaFormat(const PARAFORMAT2& pf, QTextBlockFormat& f)
{
    const DWORD m = pf.dwMask;
    if (m & PFM_ALIGNMENT) {
        // The value is kept as given, even one the switch lays out as left. ReadParaFormat reads
        // it under the same property number, so the two must change together.
        f.setProperty(QTextFormat::UserProperty + 40, int(pf.wAlignment));
        switch (pf.wAlignment) {
        case PFA_RIGHT:
            // AlignAbsolute keeps right meaning right in right-to-left paragraphs, where Qt would
            // otherwise mirror it.
            f.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
            break;
        case PFA_CENTER:
            f.setAlignment(Qt::AlignHCenter);
            break;
        case PFA_JUSTIFY:
            f.setAlignment(Qt::AlignJustify);
            break;
        default:
            f.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
            break;
        }
    }
    // Both values are loaded first because the margin depends on their sum: changing one must
    // recompute it with the other. A property that was never set reads as 0.
    int start = f.intProperty(kPropStartIndent);
    int offset = f.intProperty(kPropOffsetIndent);
    if (m & PFM_STARTINDENT)
        start = ClampParaMeasure(pf.dxStartIndent);
    // Relative to the start indent so far: 720 with a dxStartIndent of 360 gives 1080. The sum is
    // formed in long long so that it cannot overflow before it is clamped.
    if (m & PFM_OFFSETINDENT)
        start = ClampParaMeasure(static_cast<long long>(start) + pf.dxStartIndent);
    if (m & PFM_OFFSET)
        offset = ClampParaMeasure(pf.dxOffset);
    if (m & (PFM_STARTINDENT | PFM_OFFSETINDENT | PFM_OFFSET)) {
        f.setProperty(kPropStartIndent, start);
        f.setProperty(kPropOffsetIndent, offset);
        // Qt: the left margin holds every line, the text indent moves the first.
        f.setLeftMargin(TwipsToPixels(start + offset));
        // With start 360 and offset 360 the left margin is 720 twips and the text indent -360, so
        // the first line begins at 360 and the others at 720, a hanging indent.
        f.setTextIndent(-TwipsToPixels(offset));
    }
    if (m & PFM_RIGHTINDENT) {
        const int right = ClampParaMeasure(pf.dxRightIndent);
        f.setProperty(kPropRightIndent, right);
        f.setRightMargin(TwipsToPixels(right));
    }
    if (m & PFM_TABSTOPS) {
        // A count of zero or below empties the tab list, and a large one is held to the size of
        // rgxTabs.
        const int count = std::clamp<int>(pf.cTabCount, 0, MAX_TAB_STOPS);
        QList<int> twips;
        QList<QTextOption::Tab> tabs;
        for (int i = 0; i < count; ++i) {
            // Only the low 24 bits are the position: 0x010005A0 gives 1440 twips. The top byte is
            // dropped and the tab is laid out as a left tab.
            const int t = int(pf.rgxTabs[i] & 0x00FFFFFF);
            twips.push_back(t);
            tabs.push_back(QTextOption::Tab(TwipsToPixels(t), QTextOption::LeftTab));
        }
        f.setProperty(kPropTabs, QVariant::fromValue(twips));
        f.setTabPositions(tabs);
    }
    if (m & PFM_SPACEBEFORE) {
        const int before = ClampParaMeasure(pf.dySpaceBefore);
        f.setProperty(kPropSpaceBefore, before);
        f.setTopMargin(TwipsToPixels(before));
    }
    if (m & PFM_SPACEAFTER) {
        const int after = ClampParaMeasure(pf.dySpaceAfter);
        f.setProperty(kPropSpaceAfter, after);
        f.setBottomMargin(TwipsToPixels(after));
    }
    if (m & PFM_LINESPACING) {
        const int spacing = ClampParaMeasure(pf.dyLineSpacing);
        f.setProperty(kPropLineSpacing, spacing);
        f.setProperty(kPropLineRule, int(pf.bLineSpacingRule));
        // Rules 1 and 2 are one and a half and double spacing and ignore the measure. Rules 3 and
        // 4 use it as a minimum or fixed height when it is above 0; everything else lays out as
        // single. The rule itself is stored unchanged above.
        if (pf.bLineSpacingRule == 1)
            f.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
        else if (pf.bLineSpacingRule == 2)
            f.setLineHeight(200, QTextBlockFormat::ProportionalHeight);
        else if ((pf.bLineSpacingRule == 3 || pf.bLineSpacingRule == 4) && spacing > 0)
            f.setLineHeight(TwipsToPixels(spacing), pf.bLineSpacingRule == 3 ? QTextBlockFormat::MinimumHeight
                                                                             : QTextBlockFormat::FixedHeight);
        else
            f.setLineHeight(100, QTextBlockFormat::SingleHeight);
    }
}

// Takes the block rather than its format because the numbering comes from the list the block is
// in. The measures are the stored twips, not Qt's margins.
void ReadParaFormat(const QTextBlock& block, PARAFORMAT2& pf)
{
    const UINT size = pf.cbSize;
    std::memset(&pf, 0, sizeof pf);
    pf.cbSize = size;
    const QTextBlockFormat f = block.blockFormat();
    pf.dwMask = PFM_ALIGNMENT | PFM_STARTINDENT | PFM_OFFSET | PFM_RIGHTINDENT | PFM_NUMBERING |
                PFM_TABSTOPS | PFM_SPACEBEFORE | PFM_SPACEAFTER | PFM_LINESPACING;
    const int alignment = f.intProperty(QTextFormat::UserProperty + 40);
    // 0 means no alignment was ever stored, which is reported as left.
    pf.wAlignment = WORD(alignment ? alignment : PFA_LEFT);
    pf.dxStartIndent = f.intProperty(kPropStartIndent);
    pf.dxOffset = f.intProperty(kPropOffsetIndent);
    pf.dxRightIndent = f.intProperty(kPropRightIndent);
    pf.wNumbering = NumberingOf(block);
    const QList<int> tabs = f.property(kPropTabs).value<QList<int>>();
    pf.cTabCount = SHORT(std::min<qsizetype>(tabs.size(), MAX_TAB_STOPS));
    for (int i = 0; i < pf.cTabCount; ++i)
        pf.rgxTabs[i] = tabs[i];
    pf.dySpaceBefore = f.intProperty(kPropSpaceBefore);
    pf.dySpaceAfter = f.intProperty(kPropSpaceAfter);
    pf.dyLineSpacing = f.intProperty(kPropLineSpacing);
    pf.bLineSpacingRule = BYTE(f.intProperty(kPropLineRule));
}

// The paragraph counterpart of DifferingCharMask, meant for two results of ReadParaFormat.
DWORD DifferingParaMask(const PARAFORMAT2& a, const PARAFORMAT2& b)
{
    DWORD differ = 0;
    if (a.wAlignment != b.wAlignment)
        differ |= PFM_ALIGNMENT;
    if (a.dxStartIndent != b.dxStartIndent)
        differ |= PFM_STARTINDENT;
    if (a.dxOffset != b.dxOffset)
        differ |= PFM_OFFSET;
    if (a.dxRightIndent != b.dxRightIndent)
        differ |= PFM_RIGHTINDENT;
    if (a.wNumbering != b.wNumbering)
        differ |= PFM_NUMBERING;
    // The whole array is compared, including slots past cTabCount. This works because
    // ReadParaFormat zeroes the structure before filling in the tabs.
    if (a.cTabCount != b.cTabCount || std::memcmp(a.rgxTabs, b.rgxTabs, sizeof a.rgxTabs) != 0)
        differ |= PFM_TABSTOPS;
    if (a.dySpaceBefore != b.dySpaceBefore)
        differ |= PFM_SPACEBEFORE;
    if (a.dySpaceAfter != b.dySpaceAfter)
        differ |= PFM_SPACEAFTER;
    if (a.dyLineSpacing != b.dyLineSpacing || a.bLineSpacingRule != b.bLineSpacingRule)
        differ |= PFM_LINESPACING;
    return differ;
}

namespace {

// The inverse of NumberingOf for the five lettered and numbered kinds; a kind added to one switch
// needs adding to the other. Other values become a disc, which reads back as PFN_BULLET.
QTextListFormat::Style ListStyle(WORD numbering)
{
    switch (numbering) {
    case PFN_ARABIC:
        return QTextListFormat::ListDecimal;
    case PFN_LCLETTER:
        return QTextListFormat::ListLowerAlpha;
    case PFN_UCLETTER:
        return QTextListFormat::ListUpperAlpha;
    case PFN_LCROMAN:
        return QTextListFormat::ListLowerRoman;
    case PFN_UCROMAN:
        return QTextListFormat::ListUpperRoman;
    default:
        return QTextListFormat::ListDisc;
    }
}

} // namespace

WORD NumberingOf(const QTextBlock& block)
{
    const QTextList* list = block.textList();
    if (!list)
        return 0;
    switch (list->format().style()) {
    case QTextListFormat::ListDecimal:
        return PFN_ARABIC;
    case QTextListFormat::ListLowerAlpha:
        return PFN_LCLETTER;
    case QTextListFormat::ListUpperAlpha:
        return PFN_UCLETTER;
    case QTextListFormat::ListLowerRoman:
        return PFN_LCROMAN;
    case QTextListFormat::ListUpperRoman:
        return PFN_UCROMAN;
    default:
        return PFN_BULLET;
    }
}

// A numbering of 0 takes the paragraph out of its list. Asking for what the paragraph already has
// changes nothing, so it stays in its present list.
void SetNumbering(QTextBlock block, WORD numbering)
{
    if (NumberingOf(block) == numbering)
        return;
    if (QTextList* list = block.textList())
        list->remove(block);
    QTextCursor c(block);
    // Read after the removal, so that the format written back no longer refers to the old list.
    // Starting from the block's own format keeps its margins and stored twips, as setBlockFormat
    // replaces the format whole.
    QTextBlockFormat bf = block.blockFormat();
    bf.setIndent(0);
    c.setBlockFormat(bf);
    if (!numbering)
        return;
    // Joins the list of the paragraph before when it has the same numbering.
    const QTextBlock before = block.previous();
    // Joining makes the numbers run on: after items 1 and 2 this paragraph becomes 3, where a list
    // of its own would start again at 1.
    if (before.isValid() && NumberingOf(before) == numbering) {
        before.textList()->add(block);
        return;
    }
    QTextListFormat lf;
    lf.setStyle(ListStyle(numbering));
    // Qt's list formats start with an indent of 1, which would shift the paragraph beyond the
    // margins ApplyParaFormat sets.
    lf.setIndent(0);
    c.createList(lf);
}

} // namespace platform::richedit
