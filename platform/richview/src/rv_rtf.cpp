// RTF into and out of the kit's documents over the shared reader and writer.
//
// Reading: a paragraph's runs are held until its end, where its paragraph
// properties arrive; runs map onto text styles, paragraphs onto paragraph styles and
// numbering onto list styles as the reader properties say, an empty paragraph with
// only a bottom border becomes a break, and a hyperlink field's runs become items of
// jump styles tagged with its target.
//
// Writing: per paragraph its style's properties (a marker's list level, a break's
// line as a bottom border), per text item a run of its style, and consecutive jump
// items with equal tags as one hyperlink field.
#include "rv_edit_internal.h"
#include "rv_items.h"

#include "platform/codepage.h"
#include "platform/rtf.h"
#include "platform/vcl/vcl_filestreams.h"
#include "platform/vcl/vcl_sysutils.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace RichView {

namespace {

namespace rtf = platform::rtf;

AnsiString Narrow(std::u16string_view s)
{
    const std::string bytes = platform::Encode(platform::kCp1252, s);
    return AnsiString(bytes.data(), int(bytes.size()));
}

// The fallback to an empty literal keeps a null c_str() from being handed on as the text.
std::u16string Utf16(const AnsiString& s)
{
    return platform::Decode(platform::kCp1252,
                            std::string_view(s.c_str() ? s.c_str() : "", std::size_t(s.Length())));
}

std::u16string Utf16(const WideString& s)
{
    return std::u16string(s.c_str() ? s.c_str() : u"", std::size_t(s.Length()));
}

// A conversion that yields '?' marks a character the 8-bit code page lacks, unless the source
// character is itself a question mark. One such character is enough, and an empty text gives
// false.
bool Needs16(std::u16string_view text)
{
    for (char16_t c : text) {
        const char b = platform::WideToAnsi(c);
        if (b == '?' && c != u'?')
            return true;
    }
    return false;
}

// The text style properties a reading compares (the others are a sheet's own).
constexpr TRVFontInfoProperty kLookProperties[] = {
    rvfiFontName,   rvfiSize,       rvfiCharset,    rvfiStyle,          rvfiStyleEx,
    rvfiColor,      rvfiBackColor,  rvfiHoverColor, rvfiHoverBackColor, rvfiJump,
    rvfiJumpCursor, rvfiProtection, rvfiUnicode,    rvfiVShift};
// Compared one by one when the closest paragraph style is sought. ParaStyle leaves line spacing
// and options as style 0 has them, so those two measure the distance from style 0 and not from the
// text read.
constexpr TRVParaInfoProperty kParaLookProperties[] = {rvpiAlignment,   rvpiFirstIndent, rvpiLeftIndent,
                                                       rvpiRightIndent, rvpiSpaceBefore, rvpiSpaceAfter,
                                                       rvpiLineSpacing, rvpiOptions};

// Turns the reader's callbacks into items of a view. Text, LineBreak and the hyperlink calls only
// collect runs in m_runs; Flush adds the items once the paragraph's properties are known. It keeps
// references to the view, its sheet and its reader properties, so these must outlive it, and the
// view must have a style sheet before the sink is made.
class KitSink final : public rtf::RtfReadSink
{
public:
    explicit KitSink(TCustomRichView& view)
        : m_view(view), m_sheet(*view.Style()), m_props(view.RTFReadProperties()),
          m_pchars(view.Options().Contains(rvoTagsArePChars))
    {}

    // If reading stops inside a paragraph, the runs still waiting own their tags. Flush hands the
    // tags of added runs to the items and clears the list, so nothing is freed twice.
    ~KitSink() override
    {
        for (Pending& run : m_runs)
            FreeTag(run.tag);
    }

    // Text right after a line break in the same style fills the break's waiting empty run, so
    // break and text become one item with its lineBreak flag kept. In another style the break
    // stays an empty item of its own and the text follows as the next run.
    void Text(std::u16string_view text, const rtf::CharProps& props) override
    {
        m_last = props;
        const int style = TextStyle(props, text);
        if (!m_runs.empty() && m_runs.back().lineBreak && m_runs.back().text.empty() &&
            m_runs.back().style == style) {
            m_runs.back().text = text;
            return;
        }
        m_runs.push_back({std::u16string(text), style, false, 0, {}});
    }

    void LineBreak(const rtf::CharProps& props) override
    {
        m_last = props;
        m_runs.push_back({{}, TextStyle(props, {}), true, 0, {}});
    }

    void ParagraphEnd(const rtf::ParaProps& para, const rtf::CharProps&) override { Flush(para); }
    void LastParagraph(const rtf::ParaProps& para) override { Flush(para); }

    // Ends a field still open, so links do not nest. m_linkFirst is the index the next run will
    // get, and EndLink treats the runs from there on as the field's.
    void HyperlinkStart(std::u16string_view target, std::u16string_view extras) override
    {
        EndLink();
        m_inLink = true;
        m_target = target;
        m_extras = extras;
        m_linkFirst = m_runs.size();
    }

    void HyperlinkEnd() override { EndLink(); }

private:
    // One future item. The style number is settled when the run arrives, while the tag and name
    // come later from EndLink, if the run belongs to a hyperlink.
    struct Pending
    {
        std::u16string text;
        int style = 0;
        bool lineBreak = false;
        TRVTag tag = 0; // owned with rvoTagsArePChars
        AnsiString name;
    };

    // Without rvoTagsArePChars a tag is a plain number and is just reset. Zeroing it makes a
    // second call on the same variable harmless.
    void FreeTag(TRVTag& tag)
    {
        if (m_pchars && tag)
            Vcl::StrDispose(reinterpret_cast<char*>(tag));
        tag = 0;
    }

    // A string tag has a single owner, so runs that share a hyperlink need separate copies.
    TRVTag CopyTag(TRVTag tag) const
    {
        return m_pchars && tag ? reinterpret_cast<TRVTag>(Vcl::StrNew(reinterpret_cast<const char*>(tag)))
                               : tag;
    }

    // The field's runs get the style, tag and name the program leaves.
    void EndLink()
    {
        if (!m_inLink)
            return;
        m_inLink = false;
        // A field that has brought no runs since it began, or since the last paragraph end, raises
        // no OnReadHyperlink and leaves no trace.
        if (m_linkFirst >= m_runs.size())
            return;
        const AnsiString target = Narrow(m_target);
        // The first run's style is what the handler is offered. If it leaves the number alone, the
        // runs keep their own styles, so a link that is partly bold stays so; another number is
        // applied to the whole field.
        const int chosen = m_runs[m_linkFirst].style;
        int styleNo = chosen;
        // String tags start as a copy of the target. With numeric tags the value is 0, and a link
        // tag exists only if the handler supplies one.
        TRVTag tag =
            m_pchars ? reinterpret_cast<TRVTag>(Vcl::StrNew(target.c_str() ? target.c_str() : "")) : 0;
        AnsiString name;
        if (m_view.OnReadHyperlink) {
            // A handler that puts in another tag must leave the old string alone, because it is
            // freed here. The new one is owned by this method and must have been allocated so that
            // StrDispose can release it.
            const TRVTag before = tag;
            m_view.OnReadHyperlink(&m_view, target, Narrow(m_extras), rvlfRTF, styleNo, tag, name);
            if (tag != before) {
                TRVTag old = before;
                FreeTag(old);
            }
            // The count is taken after the handler has run, so a style it has just added to the
            // sheet is accepted. A number out of range falls back to the first run's style.
            if (styleNo < 0 || styleNo >= m_sheet.TextStyles()->Count())
                styleNo = chosen;
        }
        for (std::size_t i = m_linkFirst; i < m_runs.size(); ++i) {
            Pending& run = m_runs[i];
            if (styleNo != chosen)
                run.style = styleNo;
            FreeTag(run.tag);
            run.tag = CopyTag(tag);
            run.name = name;
        }
        // The runs hold copies, so the tag they were made from is released here.
        FreeTag(tag);
    }

    // Adds the held paragraph to the view. The open link is ended first, because the runs need
    // their tags and names before they become items.
    void Flush(const rtf::ParaProps& para)
    {
        const bool link = m_inLink;
        EndLink();
        const int paraNo = ParaStyle(para);
        // Only a border with neither runs nor numbering is a break. A bordered paragraph that has
        // text is added as text and its border is not carried over.
        if (m_runs.empty() && para.bottomBorder.present && para.numbering == rtf::Numbering::None) {
            const TColor colour = para.bottomBorder.colour ? TColor(*para.bottomBorder.colour) : Vcl::clNone;
            // Border widths are in twips, 15 to the pixel at 96 dpi: 30 gives 2 pixels, while 10
            // would give 0 and is raised to 1.
            m_view.AddBreakEx(std::max(1, para.bottomBorder.width / 15), rvbsLine, colour);
            // The break keeps the paragraph style of the item before it.
            m_view._Data().Items.back().ParaNo = paraNo;
        } else {
            // True until an item has opened the paragraph. That item gets the paragraph style
            // number, and those after it get -1, which continues the paragraph. A list marker is
            // itself the opening item.
            bool start = true;
            if (para.numbering != rtf::Numbering::None) {
                m_view.SetListMarkerInfo(-1, ListStyle(para), 0, para.numberStart, paraNo, false);
                start = false;
            }
            // An empty paragraph still needs an item to exist as a line. It takes the look of the
            // last text or line break read.
            if (m_runs.empty())
                m_runs.push_back({{}, TextStyle(m_last, {}), false, 0, {}});
            for (Pending& run : m_runs) {
                m_view.AddNLWTag(WideString(run.text.data(), int(run.text.size())), run.style,
                                 start ? paraNo : -1, run.tag);
                run.tag = 0; // the item owns it
                TRVItem& item = m_view._Data().Items.back();
                item.Name = run.name;
                // An item that starts a paragraph begins a new line already, so the flag is set
                // only on items that continue one.
                if (run.lineBreak && !item.ParaStart)
                    item.LineBreak = true;
                start = false;
            }
        }
        m_runs.clear();
        // The link is reopened on the emptied run list with the same target and extras. A link
        // over two paragraphs with text in both therefore raises OnReadHyperlink twice.
        if (link) { // a field that goes on in the next paragraph
            m_inLink = true;
            m_linkFirst = 0;
        }
    }

    // Builds the wanted look on a copy of style 0, so properties the text says nothing about keep
    // that style's values, then lets TextStyleMode turn it into a style number. The sheet must
    // have at least one text style. The result depends on m_inLink, so a field must be opened
    // before its text arrives.
    int TextStyle(const rtf::CharProps& p, std::u16string_view text)
    {
        TFontInfos& styles = *m_sheet.TextStyles();
        TFontInfo look(nullptr);
        look.Assign(styles.Items(0));
        if (p.hasFont && !p.face.empty())
            look.SetFontName(Narrow(p.face));
        look.SetCharset(TFontCharset(p.charset));
        // 21 half-points give 22 / 2 = 11 points and 20 give 10. A size of 0 or less becomes 1.
        look.SetSize(int(std::max(1LL, (p.halfPoints + 1LL) / 2))); // .5 rounds up
        RVSetRunLook(look, p.bold, p.italic, p.underline, p.strike,
                     p.colour ? std::optional<TColor>(TColor(*p.colour)) : std::nullopt,
                     p.back ? std::optional<TColor>(TColor(*p.back)) : std::nullopt);
        // The shift is a percentage of the font size. Script values 2 and 1 take a fixed 30 and
        // -30; otherwise the offset in twips is scaled, so 60 twips at 24 half-points is 600 / 24
        // = 25. A size of 0 gives no shift instead of a division by zero, and the result stays
        // within -100 to 100.
        const int shift =
            p.script == 2   ? 30
            : p.script == 1 ? -30
                            : int(std::clamp<long long>(
                                  p.halfPoints > 0 ? (long long)p.offset * 10 / p.halfPoints : 0, -100, 100));
        look.SetVShift(shift);
        look.SetProtection(p.protect ? TRVProtectOptions{rvprModifyProtect} : TRVProtectOptions{});
        look.SetJump(m_inLink);
        look.SetJumpCursor(m_inLink ? crJump : styles.Items(0)->JumpCursor());
        switch (m_props.UnicodeMode) {
        case rvruOnlyUnicode:
            look.SetUnicode(true);
            break;
        case rvruNoUnicode:
            look.SetUnicode(false);
            break;
        case rvruMixed:
            // Decided per run: within one paragraph, a run with a character that does not fit asks
            // for a Unicode style while its neighbours need not.
            look.SetUnicode(Needs16(text));
            break;
        }
        switch (m_props.TextStyleMode) {
        case rvrsUseSpecified:
            // The look built above is ignored here. Clamping keeps a configured number that the
            // sheet does not have from being used as an index.
            return std::clamp(m_props.TextStyleNo, 0, styles.Count() - 1);
        case rvrsUseClosest:
            return Closest(styles, look);
        case rvrsAddIfNeeded:
            break;
        }
        // In the add mode styles are compared on the full set of properties, not on the shorter
        // list that Closest uses, so that a reused style matches in everything but the width
        // relaxed below.
        TRVFontInfoProperties mask = RVAllFontInfoProperties;
        if (m_props.UnicodeMode == rvruMixed && !look.Unicode()) {
            // Either width holds the text: a style that differs only in it will do.
            mask.Exclude(rvfiUnicode);
        }
        return RVFindOrAddTextStyle(m_sheet, look, mask);
    }

    // Counts the properties in which a style differs from the look, testing one at a time, and
    // takes the style with the fewest. The strict comparison lets the lower number win a tie:
    // counts of 3, 1 and 1 give style 1.
    static int Closest(const TFontInfos& styles, const TFontInfo& look)
    {
        int best = 0;
        int fewest = INT_MAX;
        for (int i = 0; i < styles.Count(); ++i) {
            int differing = 0;
            for (TRVFontInfoProperty prop : kLookProperties)
                differing += !styles.Items(i)->IsEqual(&look, TRVFontInfoProperties{prop});
            if (differing < fewest) {
                fewest = differing;
                best = i;
            }
        }
        return best;
    }

    // Does for paragraphs what TextStyle does for runs: a copy of style 0 takes the values read,
    // and ParaStyleMode picks the number. In the add mode the sheet grows when no style matches.
    int ParaStyle(const rtf::ParaProps& para)
    {
        TParaInfos& styles = *m_sheet.ParaStyles();
        TParaInfo look(nullptr);
        look.Assign(styles.Items(0));
        look.SetAlignment(para.alignment == rtf::Alignment::Center    ? rvaCenter
                          : para.alignment == rtf::Alignment::Right   ? rvaRight
                          : para.alignment == rtf::Alignment::Justify ? rvaJustify
                                                                      : rvaLeft);
        // Twips become pixels by whole division that drops the fraction toward zero: 720 gives 48,
        // 100 gives 6 and -100 gives -6.
        look.SetFirstIndent(para.first / 15);
        look.SetLeftIndent(para.left / 15);
        look.SetRightIndent(para.right / 15);
        look.SetSpaceBefore(para.before / 15);
        look.SetSpaceAfter(para.after / 15);
        switch (m_props.ParaStyleMode) {
        case rvrsUseSpecified:
            return std::clamp(m_props.ParaStyleNo, 0, styles.Count() - 1);
        case rvrsUseClosest: {
            int best = 0;
            int fewest = INT_MAX;
            for (int i = 0; i < styles.Count(); ++i) {
                int differing = 0;
                for (TRVParaInfoProperty prop : kParaLookProperties)
                    differing += !styles.Items(i)->IsEqual(&look, TRVParaInfoProperties{prop});
                if (differing < fewest) {
                    fewest = differing;
                    best = i;
                }
            }
            return best;
        }
        case rvrsAddIfNeeded:
            break;
        }
        const int found = styles.FindSuchStyle(0, &look, RVAllParaInfoProperties);
        if (found >= 0)
            return found;
        TParaInfo* added = styles.Add();
        added->Assign(&look);
        // Set after Assign, so that whatever Assign copies cannot undo it.
        added->SetStandard(false);
        return styles.Count() - 1;
    }

    // Describes the numbering as a list with a single level, which is why Flush puts its markers
    // on level 0, and looks for such a list in the sheet.
    int ListStyle(const rtf::ParaProps& para)
    {
        TRVListInfo list(nullptr);
        TRVListLevel* level = list.Levels()->Add();
        switch (para.numbering) {
        case rtf::Numbering::Bullet:
        case rtf::Numbering::None:
            level->SetListType(rvlstBullet);
            // With no bullet text the level keeps the format string it was created with.
            if (!para.textBefore.empty())
                level->SetFormatString(Narrow(para.textBefore));
            break;
        default:
            level->SetListType(para.numbering == rtf::Numbering::LowerLetter   ? rvlstLowerAlpha
                               : para.numbering == rtf::Numbering::UpperLetter ? rvlstUpperAlpha
                               : para.numbering == rtf::Numbering::LowerRoman  ? rvlstLowerRoman
                               : para.numbering == rtf::Numbering::UpperRoman  ? rvlstUpperRoman
                                                                               : rvlstDecimal);
            // %0:s is the place of the level's own counter. Text before "(" and text after ")"
            // give "(%0:s)".
            level->SetFormatString(Narrow(para.textBefore) + AnsiString("%0:s") + Narrow(para.textAfter));
            level->SetStartFrom(para.numberStart);
            break;
        }
        return m_sheet.ListStyles()->FindSuchStyle(&list, true);
    }

    TCustomRichView& m_view;
    TRVStyle& m_sheet;
    const TRVRTFReaderProperties& m_props;
    // Fixed for the sink's lifetime, so a tag is freed under the same rule by which it was
    // allocated.
    const bool m_pchars;
    std::vector<Pending> m_runs;
    rtf::CharProps m_last;
    bool m_inLink = false;
    std::u16string m_target;
    std::u16string m_extras;
    std::size_t m_linkFirst = 0;
};

// Gives no value for clNone or for the colour the caller names as its default, so the writer is
// told of no colour at all. System colours are resolved to RGB first, and the mask keeps the three
// colour bytes.
std::optional<rtf::Colour> RgbOf(TColor colour, TColor none)
{
    if (colour == none || colour == Vcl::clNone)
        return std::nullopt;
    return rtf::Colour(Vcl::ColorToRGB(colour)) & 0xFFFFFF;
}

// The text from its "{\rtf" on; empty when it is no RTF.
std::string_view RtfPart(const std::string& text)
{
    // The result is a view into the argument, so the caller's string must stay alive while it is
    // read. A text of nothing but white space fails the comparison and gives an empty view.
    std::size_t lead = 0;
    while (lead < text.size() &&
           (text[lead] == ' ' || text[lead] == '\r' || text[lead] == '\n' || text[lead] == '\t'))
        ++lead;
    if (text.compare(lead, 5, "{\\rtf") != 0)
        return {};
    return std::string_view(text).substr(lead);
}

} // namespace

// Paragraphs are added while the text is read, so when the reader gives up, those finished before
// that point remain and the result is false. A text that is not RTF is turned away before the
// document is touched.
bool TCustomRichView::LoadRTFFromStream(Vcl::TStream* stream)
{
    const std::string text = RVReadAll(stream);
    const std::string_view rtf = RtfPart(text);
    if (rtf.empty())
        return false;
    KitSink sink(*this);
    const bool whole = platform::rtf::ReadRtf(rtf, sink);
    // Needed after a partial read too: a document that had no selection gets one before its first
    // item as soon as it has items.
    ClampSelection_();
    return whole;
}

bool TCustomRichViewEdit::InsertRTFFromStreamEd(Vcl::TStream* stream)
{
    const std::string text = RVReadAll(stream);
    const std::string_view rtf = RtfPart(text);
    if (rtf.empty())
        return false;
    // Read whole into a document of its own on the same sheet first: a refused text
    // inserts nothing.
    auto scratch = Vcl::CreateOwned<TCustomRichView>(nullptr);
    // With the sheet shared, the style numbers of the items read hold in this document as well.
    // Styles the reading adds go into that sheet even if the text is refused later.
    scratch->SetStyle(Style());
    // Brings rvoTagsArePChars along. The items are moved over with their tags, so both documents
    // must agree on what a tag is.
    scratch->SetOptions(Options());
    scratch->RTFReadProperties() = RTFReadProperties();
    scratch->OnReadHyperlink = OnReadHyperlink;
    {
        // The inner scope ends the sink, and with it the tags it still holds, before the items are
        // taken out of the scratch document.
        KitSink sink(*scratch);
        if (!platform::rtf::ReadRtf(rtf, sink))
            return false;
    }
    auto& read = scratch->_Data().Items;
    if (read.empty())
        return false;
    return Change_(rvutInsert, [&] {
        if (SelectionExists()) {
            // Asked before the first change, so a protected selection leaves the document as it
            // was.
            if (!CanDelete())
                return false;
            int s0, o0, s1, o1;
            GetSelectionBounds(s0, o0, s1, o1, true);
            DeleteRange_(s0, o0, s1, o1);
        }
        auto& items = _Data().Items;
        // Caret item and offset are read after the deletion, which can renumber items and move the
        // caret. The paragraph style is kept in a variable because the item may be erased below.
        const int ci = GetCurItemNo();
        const int caretPara = items[ci].ParaNo;
        const int co = GetOffsetInCurItem();
        // Before the first item of the caret's paragraph: what is read goes in front.
        bool atParaStart = items[ci].ParaStart && co <= GetOffsBeforeItem(ci);
        // The index at which the items read go in. restInParagraph tells whether the item then
        // standing there belongs to the caret's paragraph.
        int place;
        bool restInParagraph;
        if (items[ci].IsText() && items[ci].TextLength() == 0 && !items[ci].Checkpoint) {
            // An empty line's empty item gives way to what is read.
            atParaStart = items[ci].ParaStart;
            items.erase(items.begin() + ci);
            place = ci;
            restInParagraph = place < int(items.size()) && !items[place].FromNewLine();
        } else {
            place = SplitAt_(ci, co);
            // At a paragraph start the item at place has ParaStart set and yet is the rest of the
            // caret's paragraph, hence the separate test of atParaStart.
            restInParagraph = atParaStart || (place < int(items.size()) && !items[place].ParaStart);
        }
        // A marker begins its paragraph: joining a paragraph in its middle, it goes.
        if (!atParaStart && read.front().StyleNo == rvsListMarker)
            read.erase(read.begin());
        if (read.empty())
            return false;
        // The first paragraph read joins the caret's (a break stays a paragraph of its own).
        const bool firstOwnParagraph = read.front().StyleNo == rvsBreak;
        // Counts paragraphs among the items read. Those of number 0 take the caret's paragraph
        // style, and later ones keep what they were read with.
        int paragraph = 0;
        for (std::size_t k = 0; k < read.size(); ++k) {
            if (k > 0 && read[k].ParaStart)
                ++paragraph;
            if (paragraph == 0 && !firstOwnParagraph)
                read[k].ParaNo = caretPara;
        }
        read.front().ParaStart = atParaStart || firstOwnParagraph;
        read.front().LineBreak = false;
        // These values are taken now because the insertion below moves the items out of read.
        const bool lastIsBreak = read.back().StyleNo == rvsBreak;
        const int lastParaNo = read.back().ParaNo;
        const int count = int(read.size());
        items.insert(items.begin() + place, std::make_move_iterator(read.begin()),
                     std::make_move_iterator(read.end()));
        read.clear();
        // The rest of the caret's paragraph continues the last paragraph read, unless
        // that is a break or the rest begins with a marker.
        int rest = place + count;
        if (rest < int(items.size()) && restInParagraph &&
            (lastIsBreak || items[rest].StyleNo == rvsListMarker)) {
            items[rest].ParaStart = true;
        } else if (rest < int(items.size()) && restInParagraph) {
            // Reading paragraphs A and B between x and y gives x A and then B y. The rest y loses
            // its own start if it had one and takes B's paragraph style, up to the next paragraph
            // start.
            items[rest].ParaStart = false;
            for (; rest < int(items.size()) && !items[rest].ParaStart; ++rest)
                items[rest].ParaNo = lastParaNo;
        }
        // Text of the same style as its neighbour on the line runs on in one item, as
        // typed text does; the caret stays after what was read.
        int lastItem = place + count - 1;
        // Taken before the joins: a right neighbour joined on would lengthen the item and push the
        // caret past what was read.
        int caretOffset = GetOffsAfterItem(lastItem);
        // Joining drops the second item and keeps its text alone, so whatever else that item
        // carries must be absent or equal: a tag, a checkpoint, a name, protection, a new line,
        // another style or width.
        const auto joinable = [&](int a) {
            const int b = a + 1;
            if (a < 0 || b >= int(items.size()))
                return false;
            const TRVItem& x = items[a];
            const TRVItem& y = items[b];
            return x.IsText() && y.IsText() && x.StyleNo == y.StyleNo && x.Wide == y.Wide &&
                   !y.FromNewLine() && !x.Tag.Value() && !y.Tag.Value() && !y.Checkpoint &&
                   x.Name == y.Name && !x.DeleteProtect && !y.DeleteProtect;
        };
        // The second item is read before the erase; afterwards its reference is no longer valid.
        const auto join = [&](int a) {
            TRVItem& x = items[a];
            const TRVItem& y = items[a + 1];
            if (x.Wide)
                x.TextW = x.TextW + y.TextW;
            else
                x.Text = x.Text + y.Text;
            items.erase(items.begin() + a + 1);
        };
        // One item read joins one neighbour, the one before first, as typed text does.
        const bool joinLeft = joinable(place - 1);
        if (joinable(lastItem) && (count > 1 || !joinLeft))
            join(lastItem);
        if (joinLeft) {
            const int before = items[place - 1].TextLength();
            join(place - 1);
            // With one item read, its text now follows the neighbour's: "cde" after "ab" had caret
            // offset 4 and gets 4 + 2 = 6. With several, the last item is a different one and just
            // its index drops.
            if (lastItem == place)
                caretOffset += before;
            --lastItem;
        }
        SetCaret_(lastItem, caretOffset, false);
        return true;
    });
}

bool TCustomRichView::LoadRTF(const AnsiString& fileName)
{
    Vcl::TFileStream stream(fileName, Vcl::fmOpenRead);
    return LoadRTFFromStream(&stream);
}

// The document is built up in the writer and goes to the stream in one piece at the end. An offset
// of -1 means that the first or last item is not cut.
bool TCustomRichView::SaveRTFToStream(Vcl::TStream* stream, bool selectionOnly)
{
    const TRVStyle& sheet = Sheet_();
    const auto& items = m_data->Items;
    int first = 0, firstOffs = -1, last = int(items.size()) - 1, lastOffs = -1;
    if (selectionOnly) {
        GetSelectionBounds(first, firstOffs, last, lastOffs, true);
        // Puts last below first so that the loop does not run. The writer is still finished, and a
        // document without paragraphs is written.
        if (first < 0 || !SelectionExists())
            last = first - 1; // nothing
    }
    const TFontInfo* style0 = sheet.TextStyles()->Items(0);
    // The field's instruction as a plain string, the form the system's own conversions
    // and other readers (unrtf) take a field's result from.
    rtf::RtfDocumentWriter writer(Utf16(style0->FontName()), rtf::FieldForm::Flat);
    const bool pchars = m_options.Contains(rvoTagsArePChars);
    TRVTag linkTag = 0; // the tag of the open field
    bool inLink = false;
    int jumpId = 0;
    const auto closeLink = [&] {
        if (inLink)
            writer.EndHyperlink();
        inLink = false;
    };
    // A selection can begin in the middle of a paragraph, so the first item written opens a
    // paragraph even without ParaStart. An open link is closed first, because a field is kept
    // within one paragraph.
    for (int i = std::max(first, 0); i <= last && i < int(items.size()); ++i) {
        const TRVItem& item = items[i];
        if (item.ParaStart || i == first) {
            closeLink();
            rtf::ParaProps para;
            const TParaInfo* ps =
                sheet.ParaStyles()->Items(std::clamp(item.ParaNo, 0, sheet.ParaStyles()->Count() - 1));
            para.alignment = ps->Alignment() == rvaCenter    ? rtf::Alignment::Center
                             : ps->Alignment() == rvaRight   ? rtf::Alignment::Right
                             : ps->Alignment() == rvaJustify ? rtf::Alignment::Justify
                                                             : rtf::Alignment::Left;
            // The product is formed in 64 bits and held to the writer's limit, so a huge pixel
            // value cannot overflow: 48 pixels give 720 twips.
            const auto twips = [](int px) {
                return int(std::clamp<long long>(px * 15LL, -rtf::kMaxParaMeasure, rtf::kMaxParaMeasure));
            };
            para.first = twips(ps->FirstIndent());
            para.left = twips(ps->LeftIndent());
            para.right = twips(ps->RightIndent());
            para.before = twips(ps->SpaceBefore());
            para.after = twips(ps->SpaceAfter());
            // A marker whose list or level number lies beyond the sheet's lists gets no numbering
            // and is written as a plain paragraph.
            if (item.StyleNo == rvsListMarker && item.ListNo < sheet.ListStyles()->Count()) {
                const TRVListInfo* list = sheet.ListStyles()->Items(item.ListNo);
                if (item.ListLevel < list->Levels()->Count()) {
                    const TRVListLevel* level = list->Levels()->Items(item.ListLevel);
                    const std::u16string format = Utf16(level->FormatString());
                    switch (level->ListType()) {
                    case rvlstDecimal:
                        para.numbering = rtf::Numbering::Arabic;
                        break;
                    case rvlstLowerAlpha:
                        para.numbering = rtf::Numbering::LowerLetter;
                        break;
                    case rvlstUpperAlpha:
                        para.numbering = rtf::Numbering::UpperLetter;
                        break;
                    case rvlstLowerRoman:
                        para.numbering = rtf::Numbering::LowerRoman;
                        break;
                    case rvlstUpperRoman:
                        para.numbering = rtf::Numbering::UpperRoman;
                        break;
                    default:
                        para.numbering = rtf::Numbering::Bullet;
                        break;
                    }
                    if (para.numbering == rtf::Numbering::Bullet) {
                        para.textBefore = format;
                    } else {
                        // The format is cut around the counter of the item's own level: on level
                        // 0, "(%0:s)" gives "(" before and ")" after. A format without that
                        // counter gives two empty texts.
                        const std::u16string counter =
                            u"%" + Utf16(AnsiString(std::to_string(item.ListLevel).c_str())) + u":s";
                        const std::size_t at = format.find(counter);
                        para.textBefore = at == std::u16string::npos ? u"" : format.substr(0, at);
                        para.textAfter =
                            at == std::u16string::npos ? u"" : format.substr(at + counter.size());
                        para.numberStart = item.UseStartFrom ? item.StartFrom : level->StartFrom();
                    }
                    para.markerText = Utf16(GetListMarkerText(i));
                }
            }
            if (item.StyleNo == rvsBreak) {
                para.bottomBorder.present = true;
                para.bottomBorder.single = true;
                // The reverse of the reading: 2 pixels become 30 twips, which are read back as 2.
                // Widths below one pixel are written as 15 twips.
                para.bottomBorder.width =
                    int(std::clamp<long long>(item.BreakWidth * 15LL, 15, rtf::kMaxParaMeasure));
                para.bottomBorder.colour = RgbOf(item.BreakColor, Vcl::clNone);
            }
            writer.BeginParagraph(para);
        }
        // Markers and breaks are expressed by the paragraph properties alone, and other items that
        // are not text add no run.
        if (!item.IsText())
            continue;
        const TFontInfo* fs =
            sheet.TextStyles()->Items(std::clamp(item.StyleNo, 0, sheet.TextStyles()->Count() - 1));
        std::u16string text = item.Wide ? Utf16(item.TextW) : Utf16(item.Text);
        // Offsets are 1-based: k stands before the k-th character.
        const std::size_t from = i == first && firstOffs > 1 ? std::size_t(firstOffs - 1) : 0;
        // Offsets 3 to 6 in "abcdefg" give from 2 and to 5, which is "cde". The test below also
        // covers a start beyond the text, where substr would throw.
        const std::size_t to =
            i == last && lastOffs >= 1 ? std::min(text.size(), std::size_t(lastOffs - 1)) : text.size();
        text = from < to ? text.substr(from, to - from) : std::u16string();
        // The line separator stands for the item's line break. It goes in after the cut, so the
        // offsets still count the item's own characters.
        if (item.LineBreak && !item.ParaStart && i != first)
            text.insert(text.begin(), u'\u2028');
        const TRVTag tag = item.Tag.Value();
        // A jump style without a tag has no target, so its text is written as an ordinary run.
        const bool jump = fs->Jump() && tag != 0;
        if (!jump || !inLink || !SameTag(pchars, tag, linkTag))
            closeLink();
        if (jump && !inLink) {
            AnsiString target = TagText(pchars, tag);
            AnsiString extras;
            if (OnWriteHyperlink)
                OnWriteHyperlink(this, jumpId, RVData(), i, rvsfRTF, target, extras);
            ++jumpId;
            writer.BeginHyperlink(Utf16(target), Utf16(extras));
            inLink = true;
            // The item's tag is kept, not the target the handler may have changed, since the next
            // items are compared by tag.
            linkTag = tag;
        }
        rtf::WriteRun run;
        run.face = Utf16(fs->FontName());
        run.charset = int(fs->Charset());
        run.halfPoints = fs->Size() * 2LL;
        run.bold = fs->Style().Contains(Vcl::fsBold);
        run.italic = fs->Style().Contains(Vcl::fsItalic);
        run.underline = fs->Style().Contains(Vcl::fsUnderline);
        run.strike = fs->Style().Contains(Vcl::fsStrikeOut);
        run.protect = fs->Protection().Contains(rvprModifyProtect);
        // Text in the window text colour is written without one, so it stays the reader's default.
        run.colour = RgbOf(fs->Color(), Vcl::clWindowText);
        run.back = RgbOf(fs->BackColor(), Vcl::clNone);
        // Percent of the size in twips: 30 at 12 points gives 30 * 12 * 20 / 100 = 72, which the
        // reading turns back into 720 / 24 = 30.
        run.offset = fs->VShift() * fs->Size() * 20LL / 100;
        writer.Run(text, run);
    }
    closeLink();
    const std::string out = writer.Finish();
    stream->WriteBuffer(out.data(), std::int32_t(out.size()));
    return true;
}

bool TCustomRichView::SaveRTF(const AnsiString& fileName, bool selectionOnly)
{
    Vcl::TFileStream stream(fileName, Vcl::fmCreate);
    return SaveRTFToStream(&stream, selectionOnly);
}

} // namespace RichView
