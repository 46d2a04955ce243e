// Layout: paragraphs into lines of pieces, from platform/gdi's measurements.
#include "rv_layout.h"

#include "rv_items.h"

#include "platform/chartype.h"
#include "platform/gdi.h"

#include <algorithm>

namespace RichView {

using namespace Vcl;

// VShift and the capitals options are not carried over, because they are not font properties here:
// Select shrinks small capitals, RVDisplayText changes the letters and LayoutParagraphs_ turns
// VShift into ascent and descent.
void RVAssignFont(const TFontInfo& style, TFont& font)
{
    font.SetName(style.FontName());
    font.SetSize(style.Size());
    font.SetCharset(style.Charset());
    font.SetStyle(style.Style());
    font.SetColor(style.Color());
}

// The item must be a text item, since its StyleNo indexes the sheet's text styles directly.
// Measuring has to use this text rather than the stored one, because capitals have other widths
// than small letters.
WideString RVDisplayText(const TRVStyle& sheet, const TRVItem& item)
{
    WideString text = item.Wide ? item.TextW : WideString(item.Text);
    const TRVFontStyleEx ex = sheet.TextStyles()->Items(item.StyleNo)->StyleEx();
    if ((ex.Contains(rvfsAllCaps) || ex.Contains(rvfsSmallCaps)) && text.Length() > 0) {
        // The capitals are made in place, one code unit for one, so a piece's From and To index
        // the stored and the displayed text alike.
        std::u16string upper(text.c_str(), static_cast<std::size_t>(text.Length()));
        platform::CharUpperBuffW(upper.data(), static_cast<std::uint32_t>(upper.size()));
        text = WideString(upper.c_str(), static_cast<int>(upper.size()));
    }
    return text;
}

TRVMeasure::TRVMeasure(const TRVStyle& sheet) : m_sheet(sheet), m_dc(platform::CreateCompatibleDC(nullptr))
{
    m_canvas.SetHandle(m_dc);
}

TRVMeasure::~TRVMeasure()
{
    // The canvas lets go of the device context first, so that it never holds a handle that is
    // already deleted.
    m_canvas.SetHandle(nullptr);
    platform::DeleteDC(m_dc);
}

void TRVMeasure::SelectFont(const TFont* font)
{
    // No style has the number -2. Until Select stores a real one, CachedWidth goes past the cache,
    // so widths of a font from outside the sheet, such as a list level's, are not filed under a
    // text style.
    m_styleNo = -2;
    m_canvas.SetFont(const_cast<TFont*>(font));
    m_canvas.TextExtent(WideString(u"x")); // selects the font
    platform::TEXTMETRICW tm{};
    platform::GetTextMetricsW(m_canvas.Handle(), &tm);
    m_ascent = tm.tmAscent;
    m_descent = tm.tmDescent;
}

void TRVMeasure::Select(int styleNo)
{
    // LayoutParagraphs_, Finish and the caret methods select freely; asking again for the current
    // style costs only this comparison.
    if (styleNo == m_styleNo)
        return;
    const TFontInfo& style = *m_sheet.TextStyles()->Items(styleNo);
    TFont font;
    RVAssignFont(style, font);
    // Small capitals are drawn as capitals of four fifths the size: size 10 becomes 8. Integer
    // division would turn size 1 into 0, hence the lower bound.
    if (style.StyleEx().Contains(rvfsSmallCaps))
        font.SetSize(std::max(1, style.Size() * 4 / 5));
    SelectFont(&font);
    // This must follow SelectFont, which resets the number to -2.
    m_styleNo = styleNo;
}

int TRVMeasure::Width(const char16_t* text, int count)
{
    if (count <= 0)
        return 0;
    platform::SIZE size{};
    m_canvas.TextExtent(WideString(u"")); // keeps the font selected
    platform::GetTextExtentPoint32W(m_canvas.Handle(), text, count, &size);
    return size.cx;
}

int TRVMeasure::CachedWidth(const char16_t* text, int count, TRVWidthCache* cache)
{
    constexpr int kLongest = 48;
    // Without a cache, with a font that belongs to no style, or for a run above 48 characters the
    // width is measured directly, so long runs do not fill the map.
    if (!cache || m_styleNo < 0 || count > kLongest)
        return Width(text, count);
    // The vector grows to the highest style number used so far; the maps of lower styles keep
    // their entries.
    if (static_cast<int>(cache->PerStyle.size()) <= m_styleNo)
        cache->PerStyle.resize(static_cast<std::size_t>(m_styleNo) + 1);
    auto& widths = cache->PerStyle[static_cast<std::size_t>(m_styleNo)];
    // One lookup both finds and inserts: a new word enters with 0 and gets its measured width just
    // below, a known one returns the stored width. The key holds the text but nothing of the font,
    // so entries hold only as long as the style looks the same.
    const auto [it, added] = widths.try_emplace(std::u16string(text, static_cast<std::size_t>(count)), 0);
    if (added)
        it->second = Width(text, count);
    return it->second;
}

namespace {

// Collects one line at a time for LayoutParagraphs_: Start opens it at the current y, Add appends
// pieces from left to right, and Finish fixes height, baselines and alignment, stores the line and
// moves y below it. The pieces go straight into layout.Pieces, so a line's pieces lie next to each
// other and First with Count describes them.
struct TLineBuilder
{
    TRVLayout& layout;
    TRVMeasure& measure;
    const TRVStyle& sheet;
    const std::vector<TRVItem>& items;
    int clientWidth;
    int leftMargin;
    int rightMargin;

    int y = 0;
    bool justify = false; // every word a piece of its own
    TRVLine line;
    int x = 0;
    int ascent = 0;
    int descent = 0;
    // Runs parallel to the pieces of the open line; entry i belongs to piece line.First + i.
    std::vector<int> pieceAscent;

    void Start(int left, int right)
    {
        line = TRVLine{};
        line.Top = y;
        line.First = static_cast<int>(layout.Pieces.size());
        line.Left = left;
        // Margins and indents may leave no room at all; the line still keeps a width of at least
        // one pixel.
        line.Right = std::max(right, left + 1);
        x = left;
        ascent = descent = 0;
        pieceAscent.clear();
    }
    void Add(int item, int from, int to, int width, int a, int d)
    {
        // The count is tested so that the first word of a new line never joins the last piece of
        // the line before, even when the text runs on without a gap.
        if (!layout.Pieces.empty() && line.Count > 0) {
            TRVPiece& last = layout.Pieces.back();
            // Neighbouring words of one item grow into a single piece: 0 ... 6 followed by 6 ...
            // 11 becomes 0 ... 11. Ascent and descent need no update, as the same item brings the
            // same ones. Justified lines keep the words apart so that Finish can move them singly.
            if (last.Item == item && last.To == from && items[item].IsText() && !justify) {
                last.To = to;
                last.Width += width;
                x += width;
                return;
            }
        }
        TRVPiece piece;
        piece.Item = item;
        piece.From = from;
        piece.To = to;
        piece.Left = x;
        piece.Width = width;
        layout.Pieces.push_back(piece);
        pieceAscent.push_back(a);
        ++line.Count;
        x += width;
        ascent = std::max(ascent, a);
        descent = std::max(descent, d);
    }
    // Closes the line: its height, the pieces' baselines and the alignment.
    static char16_t CharAt(const TRVItem& item, int i)
    {
        // The byte passes through unsigned char first; where char is signed, 0xE4 would otherwise
        // widen to 0xFFE4.
        return item.Wide ? item.TextW.c_str()[i]
                         : static_cast<char16_t>(static_cast<unsigned char>(item.Text.c_str()[i]));
    }
    // The spaces a text piece ends with.
    int TrailingSpaces(const TRVPiece& piece) const
    {
        const TRVItem& item = items[piece.Item];
        if (!item.IsText())
            return 0;
        int n = 0;
        // The count stops at the piece's own start, so spaces that belong to the piece before are
        // not included.
        while (piece.To - n > piece.From && CharAt(item, piece.To - n - 1) == u' ')
            ++n;
        return n;
    }
    // Closes the line: its height, the pieces' baselines and the alignment; a justified
    // line but its paragraph's last widens the spaces between its words.
    void Finish(TRVAlignment alignment, bool last)
    {
        // A line whose pieces brought no height takes that of text style 0, so it does not
        // collapse to nothing.
        if (ascent + descent == 0) {
            measure.Select(0);
            ascent = measure.Ascent();
            descent = measure.Descent();
        }
        line.Height = ascent + descent;
        int shift = 0;
        if (line.Count > 0) {
            const TRVPiece& tail = layout.Pieces.back();
            int used = tail.Left + tail.Width;
            // Trailing spaces hang beyond the line's end.
            if (const int spaces = TrailingSpaces(tail)) {
                static const std::u16string kSpaces(64, u' ');
                measure.Select(items[tail.Item].StyleNo);
                used -= measure.CachedWidth(kSpaces.c_str(), std::min(spaces, 64), layout.Widths.get());
            }
            // The room is what remains after the visible text. With the line ending at 200 and the
            // text at 170 it is 30: right alignment shifts by 30, centring by 15.
            const int room = line.Right - used;
            if (alignment == rvaRight)
                shift = room;
            else if (alignment == rvaCenter)
                shift = room / 2;
            // Text wider than the line, as with rvpaoNoWrap, stays at the left edge instead of
            // being pushed out beyond it.
            if (room < 0)
                shift = 0;
            if (alignment == rvaJustify && !last && room > 0) {
                // Each piece is one word and its spaces here: the gaps after all but
                // the last share the room.
                int gaps = 0;
                for (int i = 0; i + 1 < line.Count; ++i)
                    gaps += TrailingSpaces(layout.Pieces[line.First + i]) > 0;
                int k = 0, moved = 0;
                for (int i = 0; i < line.Count && gaps > 0; ++i) {
                    TRVPiece& piece = layout.Pieces[line.First + i];
                    piece.Left += moved;
                    if (i + 1 < line.Count && TrailingSpaces(piece) > 0) {
                        // The difference of two rounded shares loses no pixel: a room of 10 over 3
                        // gaps gives 3, 3 and 4. The extra goes into the piece's width, so the
                        // stretched space still belongs to the word before it.
                        const int extra = room * (k + 1) / gaps - room * k / gaps;
                        piece.Width += extra;
                        moved += extra;
                        ++k;
                    }
                }
            }
        }
        for (int i = 0; i < line.Count; ++i) {
            TRVPiece& piece = layout.Pieces[line.First + i];
            piece.Left += shift;
            // The highest ascent sets the common baseline; a piece with ascent 12 in a line of
            // ascent 16 starts 4 pixels lower.
            piece.TextTop = ascent - pieceAscent[i];
            // Cuts off the spaces that hang over the end: a piece at 90 with width 30 in a line
            // ending at 100 keeps 10. The shift is on both sides of the sum, so the cut is the
            // same for each alignment.
            piece.Width = std::min(piece.Width, std::max(0, line.Right + shift - piece.Left));
        }
        layout.Lines.push_back(line);
        y += line.Height;
    }
};

} // namespace

// The next Format makes a new cache. Until then the pointer is null and CachedWidth simply
// measures.
void TCustomRichView::_ForgetWidths()
{
    if (m_layout)
        m_layout->Widths.reset();
}

bool TCustomRichView::_Formatted() const
{
    return m_layout && m_layout->Formatted;
}

void TCustomRichView::Format()
{
    if (!m_layout)
        m_layout = std::make_unique<TRVLayout>();
    TRVLayout& layout = *m_layout;
    // The cache is taken out before the layout is reset and put back before any paragraph is laid
    // out, because LayoutParagraphs_ reads it from m_layout. That is how a full format can reuse
    // words already measured.
    std::shared_ptr<TRVWidthCache> widths = std::move(layout.Widths);
    layout = TRVLayout{};
    layout.Widths = widths ? std::move(widths) : std::make_shared<TRVWidthCache>();
    // Without a style sheet the layout stays empty and Formatted stays false, which makes the
    // position lookups report nothing.
    if (!m_style)
        return;
    TRVMeasure measure(*m_style);
    const int y = LayoutParagraphs_(layout, measure, 0, ItemCount(), m_margins[1]);
    // The margins are indexed left, top, right, bottom. The returned y starts from the top margin,
    // so that is taken off here and DocumentHeight adds it again.
    layout.Height = y - m_margins[1];
    layout.Width = HandleAllocated() ? ClientWidth() : Width();
    layout.ItemCount = ItemCount();
    FindJumps_();
    layout.Formatted = true;
    UpdateScrollBar_();
}

// A jump's id is its position in this list, so ids may change whenever items are inserted, removed
// or restyled. The list is rebuilt whole because an edit also shifts the item numbers after it.
void TCustomRichView::FindJumps_()
{
    m_layout->JumpItems.clear();
    const auto& items = m_data->Items;
    for (int n = 0; n < ItemCount(); ++n)
        if (items[n].IsText() && m_style->TextStyles()->Items(items[n].StyleNo)->Jump())
            m_layout->JumpItems.push_back(n);
}

// Replaces the lines of a run of items without laying out the rest. It is called after the
// document has changed: the run was oldCount items from first and is now count items. The run must
// consist of whole paragraphs before and after, since LayoutParagraphs_ treats its first item as a
// paragraph start. A layout object must exist already.
void TCustomRichView::_FormatItems(int first, int count, int oldCount)
{
    TRVLayout& layout = *m_layout;
    const int width = HandleAllocated() ? ClientWidth() : Width();
    // The old lines can be reused only if they were made for the same width and the item counts
    // add up: 10 items with 2 replaced by 3 must now be 11. Otherwise everything is laid out
    // again.
    if (!m_style || !layout.Formatted || layout.Width != width ||
        layout.ItemCount + count - oldCount != ItemCount() || first < 0 || first + count > ItemCount()) {
        Reformat();
        return;
    }
    const TRVStyle& sheet = *m_style;
    const auto& items = m_data->Items;
    const int delta = count - oldCount;
    auto& lines = layout.Lines;
    auto& pieces = layout.Pieces;
    const int nLines = static_cast<int>(lines.size());
    // Pieces still carry the old item numbers at this point, so both searches below compare old
    // numbers.
    const auto lineItem = [&](int l) { return pieces[static_cast<std::size_t>(lines[l].First)].Item; };
    int l0 = 0;
    while (l0 < nLines && lineItem(l0) < first)
        ++l0;
    int l1 = l0;
    while (l1 < nLines && lineItem(l1) < first + oldCount)
        ++l1;
    // Looks into the changed document, so it needs new item numbers: lines before the run keep
    // theirs, lines after it need delta added.
    const auto paraOf = [&](int itemNo) {
        return sheet.ParaStyles()->Items(
            std::clamp(items[itemNo].ParaNo, 0, sheet.ParaStyles()->Count() - 1));
    };
    // Where the run starts and where the old one ended (before the next paragraph's
    // space above it).
    const int y0 = l0 > 0 ? lines[l0 - 1].Top + lines[l0 - 1].Height + paraOf(lineItem(l0 - 1))->SpaceAfter()
                          : m_margins[1];
    // LayoutParagraphs_ adds SpaceBefore itself and returns a y that includes SpaceAfter, so the
    // old end has to be taken at that same point for dy to be right. If the next line's top is 100
    // and its paragraph has 6 above it, the old run ended at 94.
    const int oldEnd = l1 < nLines ? lines[l1].Top - paraOf(lineItem(l1) + delta)->SpaceBefore()
                                   : m_margins[1] + layout.Height;
    // This temporary layout has no width cache of its own; its piece indices start at 0, while its
    // items already bear the document's new numbers.
    TRVLayout run;
    TRVMeasure measure(sheet);
    const int newEnd = LayoutParagraphs_(run, measure, first, first + count, y0);
    const int dy = newEnd - oldEnd;
    const int p0 = l0 < nLines ? lines[l0].First : static_cast<int>(pieces.size());
    const int p1 = l1 < nLines ? lines[l1].First : static_cast<int>(pieces.size());
    const int dp = static_cast<int>(run.Pieces.size()) - (p1 - p0);
    // Renumbering and moving the tail comes before the splice, while p1 and l1 still point to the
    // old positions.
    for (int p = p1; p < static_cast<int>(pieces.size()); ++p)
        pieces[static_cast<std::size_t>(p)].Item += delta;
    for (int l = l1; l < nLines; ++l) {
        lines[l].First += dp;
        lines[l].Top += dy;
    }
    // The run's lines count their pieces from 0 and have to count from where those pieces are
    // inserted.
    for (TRVLine& line : run.Lines)
        line.First += p0;
    pieces.erase(pieces.begin() + p0, pieces.begin() + p1);
    pieces.insert(pieces.begin() + p0, run.Pieces.begin(), run.Pieces.end());
    lines.erase(lines.begin() + l0, lines.begin() + l1);
    lines.insert(lines.begin() + l0, run.Lines.begin(), run.Lines.end());
    layout.Height += dy;
    layout.ItemCount = ItemCount();
    FindJumps_();
    UpdateScrollBar_();
}

// Lays out items first ... end - 1 into `layout`, starting at y, and returns the y below the last
// paragraph with its SpaceAfter. Format passes the whole document, _FormatItems a run and a
// separate layout. Each paragraph is split into words, which go to the line builder until one no
// longer fits.
int TCustomRichView::LayoutParagraphs_(TRVLayout& layout, TRVMeasure& measure, int first, int end, int y)
{
    const TRVStyle& sheet = *m_style;
    auto& items = m_data->Items;
    const int clientWidth = HandleAllocated() ? ClientWidth() : Width();
    TLineBuilder b{layout, measure, sheet, items, clientWidth, m_margins[0], m_margins[2]};
    b.y = y;
    const int textLeft = m_margins[0];
    const int textRight = std::max(textLeft + 1, clientWidth - m_margins[2]);

    // Despite its name this is an item index, the end of the range; the loop declares an `end` of
    // its own for each paragraph.
    const int count = end;
    int i = first;
    while (i < count) {
        // One paragraph: items i ... end - 1.
        int end = i + 1;
        while (end < count && !items[end].ParaStart)
            ++end;
        const TParaInfo& para =
            *sheet.ParaStyles()->Items(std::clamp(items[i].ParaNo, 0, sheet.ParaStyles()->Count() - 1));
        // With this option neither wrapping test applies, and only an item's LineBreak starts a
        // new line.
        const bool noWrap = para.Options().Contains(rvpaoNoWrap);
        b.justify = para.Alignment() == rvaJustify;
        b.y += para.SpaceBefore();
        if (items[i].StyleNo == rvsBreak) {
            // A line of its own: the break's thickness with 5 pixels above and below.
            b.Start(textLeft, textRight);
            b.Add(i, 0, 1, textRight - textLeft, 0, 0);
            // Set after Add, which was given no heights: a break of width 1 makes a line of 5 + 1
            // + 5 = 11 pixels.
            b.ascent = 5;
            b.descent = std::max(1, items[i].BreakWidth) + 5;
            b.Finish(rvaLeft, true);
            b.y += para.SpaceAfter();
            i = end;
            continue;
        }
        // Continued lines start at `left`, the first one at `first`. A left indent of 24 with a
        // first indent of -24 gives a hanging indent whose first line begins at the margin.
        int left = textLeft + para.LeftIndent();
        const int right = textRight - para.RightIndent();
        int first = left + para.FirstIndent();
        int k = i;
        if (items[k].StyleNo == rvsListMarker) {
            // A list or level number past the end leaves the level null; the marker then takes
            // text style 0's font and no indents but the paragraph's.
            const TRVListInfo* list = items[k].ListNo < sheet.ListStyles()->Count()
                                          ? sheet.ListStyles()->Items(items[k].ListNo)
                                          : nullptr;
            const TRVListLevel* level = list && items[k].ListLevel < list->Levels()->Count()
                                            ? list->Levels()->Items(items[k].ListLevel)
                                            : nullptr;
            const int markerLeft = textLeft + para.LeftIndent() + (level ? level->MarkerIndent() : 0);
            left = textLeft + para.LeftIndent() + (level ? level->LeftIndent() : 0);
            b.Start(markerLeft, right);
            const WideString text = WideString(GetListMarkerText(k));
            if (level)
                measure.SelectFont(level->Font());
            else
                measure.Select(0);
            const int w = measure.Width(text.c_str(), text.Length());
            b.Add(k, 0, 1, w, measure.Ascent(), measure.Descent());
            // The text starts at the level's indent, or right after the marker if that is wider:
            // with the indent at 40, a marker from 20 of width 8 gives 40, one of width 30 gives
            // 50.
            b.x = std::max(b.x, left);
            b.line.Left = markerLeft;
            ++k;
        } else {
            b.Start(first, right);
        }
        bool lineOpen = true;
        for (; k < end; ++k) {
            const TRVItem& item = items[k];
            // The paragraph's first item has its line open already. A line ended here is not
            // passed as the last one, so justified text stretches it like a wrapped line.
            if (item.LineBreak && k > i) {
                b.Finish(para.Alignment(), false);
                b.Start(left, right);
            }
            // Such an item takes no width, but its piece keeps it findable by _LineOf and gives
            // the line the height of style 0.
            if (!item.IsText()) {
                measure.Select(0);
                b.Add(k, 0, 1, 0, measure.Ascent(), measure.Descent());
                continue;
            }
            const TFontInfo& style = *sheet.TextStyles()->Items(item.StyleNo);
            measure.Select(item.StyleNo);
            const int h = measure.Ascent() + measure.Descent();
            // VShift is a percentage of the font's height, upwards when positive. With ascent 16,
            // descent 4 and a shift of 50 the raise is 10, giving an ascent of 26 and a descent of
            // 0.
            const int raise = h * style.VShift() / 100;
            const int a = measure.Ascent() + raise;
            const int d = std::max(0, measure.Descent() - raise);
            const WideString text = RVDisplayText(sheet, item);
            const char16_t* s = text.c_str();
            const int n = text.Length();
            // An empty text still gets a piece, 0 ... 0, so that the caret has a place and the
            // line a height.
            if (n == 0) {
                b.Add(k, 0, 0, 0, a, d);
                continue;
            }
            int pos = 0;
            while (pos < n) {
                // A word and the spaces after it.
                int wordEnd = pos;
                while (wordEnd < n && s[wordEnd] != u' ')
                    ++wordEnd;
                int tokenEnd = wordEnd;
                while (tokenEnd < n && s[tokenEnd] == u' ')
                    ++tokenEnd;
                // Taken from m_layout, not from `layout`: a run laid out for _FormatItems has no
                // cache in its own layout.
                TRVWidthCache* cache = m_layout->Widths.get();
                const int wordWidth = measure.CachedWidth(s + pos, wordEnd - pos, cache);
                const int tokenWidth =
                    wordEnd == tokenEnd ? wordWidth : measure.CachedWidth(s + pos, tokenEnd - pos, cache);
                // Only the word has to fit, not its spaces. At 80 in a line ending at 100, a word
                // of 20 that is 24 with its space stays, and the next word wraps. A line with
                // nothing on it is not closed, which would only leave an empty one.
                if (!noWrap && b.x + wordWidth > b.line.Right && b.line.Count > 0 && b.x > b.line.Left) {
                    b.Finish(para.Alignment(), false);
                    b.Start(left, right);
                }
                if (!noWrap && b.x + wordWidth > b.line.Right && wordEnd > pos + 1) {
                    // Longer than the line: as many characters as fit (at least one).
                    int fit = pos + 1, over = wordEnd;
                    // Halves the range while `over` is known to be too long and `fit` fits or is
                    // the one-character minimum. For 10 characters of 7 pixels in 50 it tries 5, 7
                    // and 8 and keeps 7.
                    while (over - fit > 1) {
                        const int mid = fit + (over - fit) / 2;
                        if (b.x + measure.Width(s + pos, mid - pos) <= b.line.Right)
                            fit = mid;
                        else
                            over = mid;
                    }
                    b.Add(k, pos, fit, measure.Width(s + pos, fit - pos), a, d);
                    pos = fit;
                    b.Finish(para.Alignment(), false);
                    b.Start(left, right);
                    // The rest of the word goes through the loop again as a word of its own; at
                    // least one character was consumed, so this ends.
                    continue;
                }
                b.Add(k, pos, tokenEnd, tokenWidth, a, d);
                pos = tokenEnd;
            }
        }
        if (lineOpen)
            b.Finish(para.Alignment(), true);
        b.y += para.SpaceAfter();
        i = end;
    }
    return b.y;
}

void TCustomRichView::Reformat()
{
    // Read before formatting and handed back afterwards, when the new height is known.
    const int pos = m_vScrollPos;
    Format();
    ScrollTo(pos);
}

void TCustomRichView::Refresh()
{
    Reformat();
    Invalidate();
}

int TCustomRichView::DocumentHeight() const
{
    return m_margins[1] + (m_layout ? m_layout->Height : 0) + m_margins[3];
}

// Gives the item's first piece in document coordinates, without the scroll position. When it
// returns false, left and top are left untouched.
bool TCustomRichView::GetItemCoords(int itemNo, int& left, int& top) const
{
    if (!_Formatted())
        return false;
    for (const TRVLine& line : m_layout->Lines)
        for (int i = line.First; i < line.First + line.Count; ++i)
            if (m_layout->Pieces[i].Item == itemNo) {
                left = m_layout->Pieces[i].Left;
                top = line.Top;
                return true;
            }
    return false;
}

namespace {

// The piece holding a position: offset o (0-based character index for text) lies in
// [From, To]; at a piece's end the next piece of the same item starts.
bool PieceHas(const TRVPiece& piece, bool text, int offset0)
{
    if (!text)
        return true;
    // Both ends count, so the offset between two pieces of an item matches both; _LineOf decides
    // which one wins.
    return offset0 >= piece.From && offset0 <= piece.To;
}

} // namespace

int TCustomRichView::_LineOf(int itemNo, int offset) const
{
    if (!_Formatted())
        return -1;
    const bool text = itemNo >= 0 && itemNo < ItemCount() && m_data->Items[itemNo].IsText();
    // Text offsets are 1-based caret positions: offset 1 stands before the first character.
    const int o = text ? offset - 1 : offset;
    int found = -1;
    for (int l = 0; l < static_cast<int>(m_layout->Lines.size()); ++l) {
        const TRVLine& line = m_layout->Lines[l];
        for (int i = line.First; i < line.First + line.Count; ++i) {
            const TRVPiece& piece = m_layout->Pieces[i];
            if (piece.Item != itemNo || !PieceHas(piece, text, o))
                continue;
            // At the end of a wrapped piece the caret belongs to the next line.
            if (text && o == piece.To && piece.To < m_data->Items[itemNo].TextLength()) {
                // With pieces 0 ... 6 and 6 ... 10 on two lines, offset 7 first matches the end of
                // the upper one; that line is only remembered, and the lower piece then returns
                // its own. The remembered line serves if no later piece matches.
                found = l;
                continue;
            }
            return l;
        }
    }
    return found;
}

int TCustomRichView::GetLineNo(int itemNo, int offset) const
{
    // Lines count from 1 for the caller, so 0 means that the position was not found.
    return _LineOf(itemNo, offset) + 1;
}

int TCustomRichView::_LineCount() const
{
    return m_layout ? static_cast<int>(m_layout->Lines.size()) : 0;
}

TRect TCustomRichView::_LineRect(int l) const
{
    // An index outside the lines throws std::out_of_range. The rectangle spans the laid-out
    // pieces, not the whole width open to the text.
    const TRVLine& line = m_layout->Lines.at(l);
    int left = line.Left, right = line.Left;
    if (line.Count > 0) {
        left = m_layout->Pieces[line.First].Left;
        const TRVPiece& tail = m_layout->Pieces[line.First + line.Count - 1];
        right = tail.Left + tail.Width;
    }
    return TRect{left, line.Top, right, line.Top + line.Height};
}

bool TCustomRichView::_CaretRect(int itemNo, int offset, int& x, int& top, int& height) const
{
    const int l = _LineOf(itemNo, offset);
    if (l < 0)
        return false;
    const TRVLine& line = m_layout->Lines[l];
    top = line.Top;
    height = line.Height;
    const TRVItem& item = m_data->Items[itemNo];
    for (int i = line.First; i < line.First + line.Count; ++i) {
        const TRVPiece& piece = m_layout->Pieces[i];
        if (piece.Item != itemNo)
            continue;
        if (!item.IsText()) {
            // A non-text item has just two caret places, its left edge at offset 0 and its right
            // edge after that.
            x = piece.Left + (offset > 0 ? piece.Width : 0);
            return true;
        }
        const int o = offset - 1;
        if (o < piece.From || o > piece.To)
            continue;
        TRVMeasure measure(*m_style);
        measure.Select(item.StyleNo);
        const WideString text = RVDisplayText(*m_style, item);
        // Measured from the piece's start on the displayed text, as the layout did, so the caret
        // follows capitals too.
        x = piece.Left + measure.Width(text.c_str() + piece.From, o - piece.From);
        return true;
    }
    x = line.Left;
    return true;
}

// Takes document coordinates, with the scroll position already added. Without a layout both
// results stay -1.
void TCustomRichView::_PositionAt(int x, int y, int& itemNo, int& offset) const
{
    itemNo = offset = -1;
    if (!_Formatted() || m_layout->Lines.empty())
        return;
    const auto& lines = m_layout->Lines;
    int l = 0;
    // A y above the first line falls to that line, one below the last to the last, and the space
    // between paragraphs to the line above it.
    while (l + 1 < static_cast<int>(lines.size()) && y >= lines[l + 1].Top)
        ++l;
    const TRVLine& line = lines[l];
    if (line.Count == 0)
        return;
    // An x left of all pieces takes the first one; otherwise the last piece starting at or before
    // x wins, even when x lies beyond its end.
    const TRVPiece* best = &m_layout->Pieces[line.First];
    for (int i = line.First; i < line.First + line.Count; ++i)
        if (m_layout->Pieces[i].Left <= x)
            best = &m_layout->Pieces[i];
    const TRVItem& item = m_data->Items[best->Item];
    itemNo = best->Item;
    if (!item.IsText()) {
        offset = x > best->Left + best->Width / 2 ? 1 : 0;
        // A list marker yields only the position after it.
        if (item.StyleNo == rvsListMarker)
            offset = 1;
        return;
    }
    TRVMeasure measure(*m_style);
    measure.Select(item.StyleNo);
    const WideString text = RVDisplayText(*m_style, item);
    int o = best->From;
    while (o < best->To) {
        const int w0 = measure.Width(text.c_str() + best->From, o - best->From);
        const int w1 = measure.Width(text.c_str() + best->From, o + 1 - best->From);
        // The caret goes to the nearer side of a character. With characters of 8 pixels and x 5
        // pixels into the piece, the first middle, 4, is passed and the second, 12, is not, which
        // gives offset 2.
        if (best->Left + (w0 + w1) / 2 >= x)
            break;
        ++o;
    }
    offset = o + 1;
}

int TCustomRichView::GetJumpPointItemNo(int id) const
{
    if (!m_layout || id < 0 || id >= static_cast<int>(m_layout->JumpItems.size()))
        return -1;
    return m_layout->JumpItems[id];
}

// On failure itemNo is -1 and rvData null; otherwise rvData points to the data this control owns.
bool TCustomRichView::GetJumpPointLocation(int id, TRVDocumentData*& rvData, int& itemNo)
{
    itemNo = GetJumpPointItemNo(id);
    rvData = itemNo >= 0 ? m_data.get() : nullptr;
    return itemNo >= 0;
}

int TCustomRichView::_JumpItemAt(int x, int y) const
{
    if (!_Formatted())
        return -1;
    // Takes client coordinates, unlike _PositionAt, and adds the vertical scroll position itself.
    const int docY = y + m_vScrollPos;
    for (const TRVLine& line : m_layout->Lines) {
        if (docY < line.Top || docY >= line.Top + line.Height)
            continue;
        for (int i = line.First; i < line.First + line.Count; ++i) {
            const TRVPiece& piece = m_layout->Pieces[i];
            const TRVItem& item = m_data->Items[piece.Item];
            // The right edge is excluded, so a point between two adjoining pieces belongs to the
            // right one. There is no snapping to the nearest text: outside a jump's pieces the
            // result is -1.
            if (x >= piece.Left && x < piece.Left + piece.Width && item.IsText() &&
                m_style->TextStyles()->Items(item.StyleNo)->Jump())
                return piece.Item;
        }
    }
    return -1;
}

} // namespace RichView
