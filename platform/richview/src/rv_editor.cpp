// The editor's calls: each a change of the items with its undo step, and the
// brackets that hold back formatting and the events.
#include "rv_edit_internal.h"
#include "rv_layout.h"

#include "platform/richview/rvlinear.h"

#include <algorithm>

namespace RichView {

using namespace Vcl;

TCustomRichViewEdit::TCustomRichViewEdit(TComponent* owner) : TCustomRichView(owner)
{
    SetTabStop(true);
}

// Defined out of line, in a unit that sees TRVUndoStep and TRVSnapshot as complete types.
TCustomRichViewEdit::~TCustomRichViewEdit() = default;

TClass TCustomRichViewEdit::ClassInfo()
{
    // The parent is named by its ClassInfo function and not by a finished record, so the table
    // stays a compile-time constant and a walk up the ancestors calls one function per level.
    static constexpr TClassInfo kClass = {"TCustomRichViewEdit", &TCustomRichView::ClassInfo};
    return &kClass;
}

TClass TCustomRichViewEdit::ClassType() const
{
    return ClassInfo();
}

TRichViewEdit::TRichViewEdit(TComponent* owner) : TCustomRichViewEdit(owner) {}

TClass TRichViewEdit::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TRichViewEdit", &TCustomRichViewEdit::ClassInfo};
    return &kClass;
}

TClass TRichViewEdit::ClassType() const
{
    // ClassInfo is looked up statically here, so a class without its own ClassType would answer
    // with its parent's record.
    return ClassInfo();
}

void TCustomRichViewEdit::SetReadOnly(bool value)
{
    // BeforeChange and CanDelete read this flag. It stops edits through Change_ only: moving the
    // caret, selecting and SetCurTextStyleNo still work. No bracket is open here, so the caret is
    // updated directly.
    m_readOnly = value;
    UpdateCaret_();
}

// ---- the caret and the brackets ------------------------------------------------------

int TCustomRichViewEdit::GetCurItemNo() const
{
    int s0, o0, s1, o1;
    // The final false asks for the ends as the user made them, not sorted. The second end is the
    // caret, even when the selection was dragged backwards and it lies before the first.
    GetSelectionBounds(s0, o0, s1, o1, false);
    return s1;
}

int TCustomRichViewEdit::GetOffsetInCurItem() const
{
    int s0, o0, s1, o1;
    GetSelectionBounds(s0, o0, s1, o1, false);
    return o1;
}

int TCustomRichViewEdit::CurParaStyleNo() const
{
    const int item = GetCurItemNo();
    // A document without items gives -1 as the caret item; paragraph style 0 stands in for it.
    return item >= 0 ? GetItemPara(item) : 0;
}

void TCustomRichViewEdit::SetCurTextStyleNo(int value)
{
    // Tested before the bracket opens, so a bad index leaves the current style and the events
    // untouched.
    if (!Style() || value < 0 || value >= Style()->TextStyles()->Count())
        throw ERichViewError("Style index out of bounds (%d)", value);
    // This goes around Change_: no undo step and no OnChanging. The bracket alone is enough, as
    // its end compares the style with the saved one and raises OnCurTextStyleChanged if they
    // differ.
    TRVCallScope scope(*this);
    m_curTextStyle = value;
}

void TCustomRichViewEdit::SelectionChanged()
{
    // Held back: the bracket compares the ends when it closes.
    if (m_callDepth > 0 || m_updateLevel > 0)
        return;
    TCustomRichView::SelectionChanged();
}

void TCustomRichViewEdit::EnterCall_()
{
    // Only the outermost call, outside any update bracket, takes the starting state. Nested calls
    // must not overwrite it, or LeaveCall_ would compare with a halfway state and miss events.
    if (m_callDepth++ == 0 && m_updateLevel == 0) {
        GetSelectionBounds(m_saved[0], m_saved[1], m_saved[2], m_saved[3], false);
        m_savedTextStyle = m_curTextStyle;
        m_savedParaStyle = CurParaStyleNo();
    }
}

void TCustomRichViewEdit::LeaveCall_()
{
    // The depth drops even when the update level holds the rest back; EndUpdate then does the
    // closing work.
    if (--m_callDepth > 0 || m_updateLevel > 0)
        return;
    int s[4];
    GetSelectionBounds(s[0], s[1], s[2], s[3], false);
    // Both answers are worked out before any handler runs, as a handler may move the caret or open
    // a bracket that overwrites m_saved.
    const bool caretMoved = s[2] != m_saved[2] || s[3] != m_saved[3];
    const bool selected = caretMoved || s[0] != m_saved[0] || s[1] != m_saved[1];
    // The style follows the caret only when the caret moved. A style picked with SetCurTextStyleNo
    // at a resting caret therefore survives until text is typed there.
    if (caretMoved)
        FollowCaretStyle_();
    // Formatting comes before scrolling and the events, so the caret and the handlers meet the new
    // layout. The flag is cleared first, so that a request made from here on counts as a new one.
    if (m_needFormat) {
        m_needFormat = false;
        // A first dirty item of -1 means the range is unknown or several changes were merged; then
        // the whole document is formatted.
        if (m_dirtyFirst >= 0)
            _FormatItems(m_dirtyFirst, m_dirtyCount, m_dirtyOld);
        else
            Reformat();
        if (HandleAllocated() && !m_redrawOff)
            Invalidate();
    }
    // Cleared before OnChange runs, so a handler that edits marks a change of its own and the old
    // one is not reported twice.
    const bool changed = std::exchange(m_changed, false);
    if (!State().Contains(rvstNoScroll))
        ScrollToCaret_();
    UpdateCaret_();
    if (changed && OnChange)
        OnChange(this);
    if (selected)
        TCustomRichView::SelectionChanged();
    if (caretMoved && OnCaretMove)
        OnCaretMove(this);
    if (m_curTextStyle != m_savedTextStyle && OnCurTextStyleChanged)
        OnCurTextStyleChanged(this);
    // The paragraph style is read afresh, not tracked: it may differ because the caret moved or
    // because the paragraph under it was restyled.
    if (CurParaStyleNo() != m_savedParaStyle && OnCurParaStyleChanged)
        OnCurParaStyleChanged(this);
}

void TCustomRichViewEdit::BeginUpdate()
{
    if (m_updateLevel == 0 && m_callDepth == 0) {
        // EnterCall_ is used for its saving of the starting state. The depth it added is taken
        // back at once, since from here the update level does the holding back. Inside a running
        // call the outer call's saved state already serves.
        EnterCall_();
        --m_callDepth;
    }
    ++m_updateLevel;
}

void TCustomRichViewEdit::EndUpdate()
{
    // An EndUpdate without its BeginUpdate is ignored, so the level cannot go below zero.
    if (m_updateLevel == 0)
        return;
    if (--m_updateLevel == 0 && m_callDepth == 0) {
        // LeaveCall_ begins by lowering the depth, so one level is lent to it: 0 becomes 1, then 0
        // again, and the closing work runs. If a call is still open, that call's own end does it
        // instead.
        ++m_callDepth;
        LeaveCall_();
    }
}

// The style of the text item at the caret: inside an item that item's, at a boundary
// of two items of one line the left one's, at a line's start the first item's.
void TCustomRichViewEdit::FollowCaretStyle_()
{
    const int item = GetCurItemNo();
    if (item < 0)
        return;
    const auto& items = _Data().Items;
    int pick = item;
    // Offset 1 of a text item is before its first character. With items "ab" and "cd" on one line
    // and the caret at offset 1 of "cd", the style of "ab" is taken.
    if (GetOffsetInCurItem() <= GetOffsBeforeItem(item) && item > 0 && !items[item].FromNewLine())
        pick = item - 1;
    // A left neighbour without text has no text style, so the caret's own item is tried. If that
    // is not text either, the current style stays.
    if (!items[pick].IsText())
        pick = items[item].IsText() ? item : -1;
    if (pick >= 0)
        m_curTextStyle = items[pick].StyleNo;
}

void TCustomRichViewEdit::MarkDirty_(int first, int count, int oldCount)
{
    // A change is already waiting, and its item numbers may not fit the document after this one.
    // Two ranges are not merged: -1 asks for a full format.
    if (m_needFormat) {
        m_dirtyFirst = -1;
    } else {
        m_dirtyFirst = first;
        m_dirtyCount = count;
        m_dirtyOld = oldCount;
    }
    m_needFormat = true;
}

void TCustomRichViewEdit::Format()
{
    // Done before the layout is built, so that an empty document also gets its line.
    EnsureItem_();
    TCustomRichView::Format();
}

// An empty editor holds one empty text item: the caret needs a line to stand on.
void TCustomRichViewEdit::EnsureItem_()
{
    if (ItemCount() > 0 || !Style())
        return;
    // The current style may lie beyond the end of the sheet, so it is held to the last style: with
    // 3 styles in the sheet, 7 becomes 2.
    AddNL("", std::min(m_curTextStyle, Style()->TextStyles()->Count() - 1), 0);
    SetSelectionBounds(0, 1, 0, 1);
    // No range describes a document that had no items. With the flag set, a MarkDirty_ later in
    // the same call also keeps to the full format.
    m_needFormat = true;
    m_dirtyFirst = -1;
}

void TCustomRichViewEdit::SetCaret_(int itemNo, int offset, bool extend)
{
    int s0, o0, s1, o1;
    GetSelectionBounds(s0, o0, s1, o1, false);
    // Extending keeps the unsorted first end as the anchor and moves only the second, so the
    // selection can turn around past its anchor.
    if (extend)
        SetSelectionBounds(s0, o0, itemNo, offset);
    else
        SetSelectionBounds(itemNo, offset, itemNo, offset);
}

// ---- changing ------------------------------------------------------------------------

bool TCustomRichViewEdit::BeforeChange(bool /*fromOutside*/)
{
    // Read-only is tested first, so OnChanging is not asked about an edit that cannot happen.
    if (m_readOnly)
        return false;
    bool canEdit = true;
    if (OnChanging)
        OnChanging(this, canEdit);
    return canEdit;
}

void TCustomRichViewEdit::DoChange(bool clearRedo)
{
    // A new edit makes the undone steps unusable, as they hold item ranges of a document that no
    // longer exists in that form. The caller passes false to keep them.
    if (clearRedo)
        m_redo.clear();
    // From outside a call nothing says what changed: everything is formatted.
    if (m_callDepth == 0 || !m_needFormat)
        m_dirtyFirst = -1;
    m_needFormat = true;
    // In a bracket the change is only noted: ten edits between BeginUpdate and EndUpdate give one
    // OnChange.
    if (m_callDepth > 0 || m_updateLevel > 0) {
        m_changed = true;
        return;
    }
    if (OnChange)
        OnChange(this);
}

bool TCustomRichViewEdit::CanDelete()
{
    if (!SelectionExists() || m_readOnly)
        return false;
    int s0, o0, s1, o1;
    GetSelectionBounds(s0, o0, s1, o1, true);
    // The test goes by whole items, the two end items included, whatever the offsets in them.
    // Styles below 0 are items without text and have no Protection to look up.
    for (int i = s0; i <= s1; ++i)
        if (GetItemStyle(i) >= 0 &&
            Style()->TextStyles()->Items(GetItemStyle(i))->Protection().Contains(rvprModifyProtect))
            return false;
    return true;
}

namespace {

bool Protected(const TRVStyle& sheet, const TRVItem& item)
{
    return item.IsText() && sheet.TextStyles()->Items(item.StyleNo)->Protection().Contains(rvprModifyProtect);
}

void PutText(TRVItem& item, const WideString& text)
{
    // Wide decides which of the two strings holds the text, so it must be set before PutText is
    // called and must not be changed alone afterwards.
    if (item.Wide)
        item.TextW = text;
    else
        item.Text = AnsiString(text);
}

WideString TextOf(const TRVItem& item)
{
    return item.Wide ? item.TextW : WideString(item.Text);
}

WideString Mid(const WideString& s, int from, int count)
{
    // A count of zero or less gives an empty string, so callers may pass a computed length without
    // testing it.
    return count > 0 ? WideString(s.c_str() + from, count) : WideString();
}

} // namespace

// Splits the text item at an inner offset; answers the first item after the position.
int TCustomRichViewEdit::SplitAt_(int itemNo, int offset)
{
    auto& items = _Data().Items;
    // At either edge nothing is split and no empty piece is made. Before the item the answer is
    // the item itself, after it the next index, which may equal the number of items.
    if (offset <= GetOffsBeforeItem(itemNo))
        return itemNo;
    if (offset >= GetOffsAfterItem(itemNo))
        return itemNo + 1;
    // The right part is a copy, so it keeps the style and paragraph. It continues the same line,
    // and the checkpoint stays with the left part alone.
    TRVItem right = items[itemNo];
    right.ParaStart = right.LineBreak = false;
    right.Checkpoint = nullptr;
    const WideString text = TextOf(items[itemNo]);
    // Offsets count from 1: "Hello" split at 3 gives "He" (2 characters) and "llo" (5 - 3 + 1 =
    // 3).
    PutText(items[itemNo], Mid(text, 0, offset - 1));
    PutText(right, Mid(text, offset - 1, text.Length() - offset + 1));
    items.insert(items.begin() + itemNo + 1, std::move(right));
    return itemNo + 1;
}

// Deletes between two ordered positions; the caret ends where the range began.
void TCustomRichViewEdit::DeleteRange_(int s0, int o0, int s1, int o1)
{
    auto& data = _Data();
    auto& items = data.Items;
    const TRVStyle& sheet = *Style();
    // Both ends are judged before any split, because splitting moves the edges that these tests
    // compare with.
    const bool startInside = o0 > GetOffsBeforeItem(s0) && o0 < GetOffsAfterItem(s0);
    const bool endInside = o1 > GetOffsBeforeItem(s1) && o1 < GetOffsAfterItem(s1);
    const bool startProtected = startInside && Protected(sheet, items[s0]);
    const bool endProtected = endInside && Protected(sheet, items[s1]);
    // The range lies within one protected item or cuts into it, so there is nothing to delete and
    // the caret stays too.
    if (s0 == s1 && (startProtected || endProtected))
        return;
    // A protected item the range cuts into stays whole.
    int b = endProtected ? s1 : SplitAt_(s1, o1);
    const bool boundaryCovered = b == s1; // the range runs up to (or into) item b's start
    const std::size_t count = items.size();
    // The end is split before the start, so the start split can shift b by one at most. Deleting
    // offsets 2 to 4 of "Hello": the end split gives "Hel", "lo" and b = 1; the start split gives
    // "H", "el", "lo", a = 1 and b = 2. Only "el" goes.
    int a = startProtected ? s0 + 1 : SplitAt_(s0, o0);
    if (items.size() > count)
        ++b;
    // Nothing lies between the ends and no item start is crossed, so only the caret is set.
    if (a >= b && !boundaryCovered) {
        SetCaret_(s0, o0, false);
        return;
    }
    // The range began at a paragraph's start (not merely at the boundary it ends on).
    const bool startsParagraph = !startProtected && a < b && items[a].ParaStart;
    // Read before the items move: what remains of the first paragraph, or moves up into its place,
    // takes this paragraph style.
    const int paraNo = a < static_cast<int>(items.size()) ? items[a].ParaNo : 0;
    std::vector<TRVItem> kept(std::make_move_iterator(items.begin()),
                              std::make_move_iterator(items.begin() + a));
    int survivors = 0;
    for (int i = a; i < b; ++i) {
        // Items marked DeleteProtect outlive the deletion and keep their order at the place of the
        // range. The others give up their checkpoints before they are dropped, so that the
        // document does not go on listing them.
        if (items[i].DeleteProtect == 1) {
            kept.push_back(std::move(items[i]));
            ++survivors;
        } else {
            data.Detach(items[i].Checkpoint);
        }
    }
    for (int i = b; i < static_cast<int>(items.size()); ++i)
        kept.push_back(std::move(items[i]));
    items = std::move(kept);
    const int n = static_cast<int>(items.size());
    // The items whose line starts lay inside the range.
    const int joinedEnd = std::min(n, a + survivors + (boundaryCovered ? 1 : 0));
    // A list marker whose paragraph start went goes with it.
    if (boundaryCovered && a + survivors < n && items[a + survivors].StyleNo == rvsListMarker &&
        !(startsParagraph && survivors == 0)) {
        data.Detach(items[a + survivors].Checkpoint);
        items.erase(items.begin() + a + survivors);
    }
    const auto spread = [&](int from, int para) {
        // The starting item is taken without a test, as it usually starts the paragraph itself;
        // the run then stops at the next paragraph start.
        for (int j = from; j < static_cast<int>(items.size()) && (j == from || !items[j].ParaStart); ++j)
            items[j].ParaNo = para;
    };
    if (startsParagraph) {
        // Nothing of the paragraph is left when the document ends here, a break follows, or the
        // next item starts a paragraph that the range did not reach. An empty item then keeps the
        // paragraph and gives the caret a line.
        const bool emptied = a >= static_cast<int>(items.size()) || items[a].StyleNo == rvsBreak ||
                             (survivors == 0 && !boundaryCovered && items[a].ParaStart);
        if (emptied) {
            TRVItem empty;
            empty.StyleNo = m_curTextStyle;
            empty.Wide = sheet.TextStyles()->Items(m_curTextStyle)->Unicode();
            empty.ParaStart = true;
            empty.ParaNo = paraNo;
            items.insert(items.begin() + a, std::move(empty));
            SetCaret_(a, 1, false);
        } else {
            items[a].ParaStart = true;
            items[a].LineBreak = false;
            spread(a, paraNo);
            SetCaret_(a, GetOffsBeforeItem(a), false);
        }
    } else {
        // The size is tested again because joinedEnd was worked out before a marker may have been
        // erased. A break keeps its own line, so neither it nor the item after it is joined.
        for (int j = a; j < joinedEnd && j < static_cast<int>(items.size()); ++j)
            if (items[j].StyleNo != rvsBreak && items[j - 1].StyleNo != rvsBreak) {
                items[j].ParaStart = false;
                items[j].LineBreak = false;
            }
        // For a range that is not empty, a is at least 1 here, because item 0 starts a paragraph.
        // The walk back finds the start of the paragraph joined to, whose style then covers the
        // joined items.
        int from = a - 1;
        while (from > 0 && !items[from].ParaStart)
            --from;
        spread(from, items[from].ParaNo);
        SetCaret_(a - 1, GetOffsAfterItem(a - 1), false);
    }
    // Whatever was deleted, the document's first item must start a paragraph; the paragraph walks
    // in this unit build on that.
    items.front().ParaStart = true;
    items.front().LineBreak = false;
}

// Inserts text at the caret (the selection already gone): CR LF, CR or LF start a
// paragraph, a vertical tab a line. Answers false when the caret is inside a
// protected item.
bool TCustomRichViewEdit::InsertPlain_(const WideString& text, bool newItems, TRVTag tag, bool caretBefore)
{
    auto& items = _Data().Items;
    const TRVStyle& sheet = *Style();
    {
        const int ci = GetCurItemNo(), co = GetOffsetInCurItem();
        // Only a caret strictly inside is refused. At the edge of a protected item text is
        // welcome, and since such an item is not joinable it becomes a neighbour.
        if (co > GetOffsBeforeItem(ci) && co < GetOffsAfterItem(ci) && Protected(sheet, items[ci]))
            return false;
    }
    const bool owned = Options().Contains(rvoTagsArePChars);
    const bool wideStyle = sheet.TextStyles()->Items(m_curTextStyle)->Unicode();
    int startItem = -1, startOffs = -1;
    bool firstTag = true;
    // The tag of the next new item: the given one first, copies of an owned one after.
    const auto nextTag = [&]() -> TRVTag {
        const bool firstOne = std::exchange(firstTag, false);
        // With rvoTagsArePChars a tag is the address of a string that its item owns. Two items
        // with one address would free it twice, so later items get their own StrNew copy.
        if (firstOne || !owned || !tag)
            return tag;
        return reinterpret_cast<TRVTag>(StrNew(reinterpret_cast<const char*>(tag)));
    };
    const auto joinable = [&](int i) {
        // Text may be merged only into an item that already looks as the new text should;
        // otherwise a new item is needed.
        return !newItems && i >= 0 && i < static_cast<int>(items.size()) && items[i].IsText() &&
               items[i].StyleNo == m_curTextStyle && !Protected(sheet, items[i]);
    };
    const auto insertSegment = [&](const WideString& seg) {
        int ci = GetCurItemNo(), co = GetOffsetInCurItem();
        TRVItem& at = items[ci];
        const int len = seg.Length();
        // An empty line's empty item becomes the text (a new item in all but its line
        // start, paragraph and checkpoint).
        if (at.IsText() && at.TextLength() == 0 && !Protected(sheet, at)) {
            if (at.StyleNo != m_curTextStyle || newItems) {
                at.StyleNo = m_curTextStyle;
                at.Wide = wideStyle;
                at.Tag.Set(newItems ? nextTag() : 0, owned);
            }
            PutText(at, seg);
            if (startItem < 0)
                startItem = ci, startOffs = 1;
            SetCaret_(ci, len + 1, false);
            return;
        }
        const bool inside = co > GetOffsBeforeItem(ci) && co < GetOffsAfterItem(ci);
        if (inside && joinable(ci)) {
            const WideString t = TextOf(items[ci]);
            // With "Heo", the caret at 3 and the segment "ll": "He" + "ll" + "o" gives "Hello",
            // and the caret moves to 5.
            PutText(items[ci], Mid(t, 0, co - 1) + seg + Mid(t, co - 1, t.Length() - co + 1));
            if (startItem < 0)
                startItem = ci, startOffs = co;
            SetCaret_(ci, co + len, false);
            return;
        }
        int left = -1, right = -1, place;
        if (inside) {
            place = SplitAt_(ci, co);
        } else {
            const bool atEnd = co >= GetOffsAfterItem(ci);
            // Both neighbours must be on the caret's line. The left one is tried first, in keeping
            // with FollowCaretStyle_, which takes the style at a boundary from the left item.
            left = atEnd ? ci : (ci > 0 && !items[ci].FromNewLine() ? ci - 1 : -1);
            right = atEnd ? (ci + 1 < static_cast<int>(items.size()) && !items[ci + 1].FromNewLine() ? ci + 1
                                                                                                     : -1)
                          : ci;
            if (joinable(left)) {
                const WideString t = TextOf(items[left]);
                PutText(items[left], t + seg);
                if (startItem < 0)
                    startItem = left, startOffs = t.Length() + 1;
                SetCaret_(left, t.Length() + len + 1, false);
                return;
            }
            if (joinable(right)) {
                PutText(items[right], seg + TextOf(items[right]));
                if (startItem < 0)
                    startItem = right, startOffs = 1;
                SetCaret_(right, len + 1, false);
                return;
            }
            place = left >= 0 ? left + 1 : ci;
        }
        TRVItem item;
        item.StyleNo = m_curTextStyle;
        item.Wide = wideStyle;
        PutText(item, seg);
        const int neighbour = place < static_cast<int>(items.size()) ? place : place - 1;
        // The item before gives the paragraph style, as the new item continues its line. The one
        // case where that would be the wrong paragraph, a line start, is put right below.
        item.ParaNo = items[std::clamp(neighbour, 0, static_cast<int>(items.size()) - 1)].ParaNo;
        if (place > 0 && place <= static_cast<int>(items.size()))
            item.ParaNo = items[place - 1].ParaNo;
        if (place < static_cast<int>(items.size()) && place == ci && !inside && items[place].FromNewLine()) {
            // Before a line's first item: the new item takes over its line start.
            item.ParaStart = items[place].ParaStart;
            item.LineBreak = items[place].LineBreak;
            item.ParaNo = items[place].ParaNo;
            items[place].ParaStart = items[place].LineBreak = false;
        }
        if (newItems)
            item.Tag.Set(nextTag(), owned);
        items.insert(items.begin() + place, std::move(item));
        if (startItem < 0)
            startItem = place, startOffs = 1;
        SetCaret_(place, len + 1, false);
    };
    // The segments and what begins each after the first.
    const char16_t* s = text.c_str();
    const int n = text.Length();
    int from = 0;
    bool first = true;
    bool lineBreak = false;
    // The loop runs one step past the text so that the last segment is flushed too. For "a\r\nb",
    // "a" goes in at the CR, the LF is skipped, and the extra step breaks the paragraph and
    // inserts "b".
    for (int i = 0; i <= n; ++i) {
        const bool end = i == n;
        const char16_t c = end ? 0 : s[i];
        if (!end && c != u'\r' && c != u'\n' && c != u'\v')
            continue;
        if (!first)
            BreakParagraph_(lineBreak);
        if (i > from)
            insertSegment(Mid(text, from, i - from));
        else if (newItems && !first)
            insertSegment(WideString()); // every paragraph its own tagged item
        first = false;
        // Kept for the next round: a separator takes effect only when the segment after it is
        // reached, which may be empty at the end of the text.
        lineBreak = c == u'\v';
        if (c == u'\r' && i + 1 < n && s[i + 1] == u'\n')
            ++i;
        from = i + 1;
    }
    // The start is where the first segment went, behind any separators the text begins with.
    // Without a segment there is no start and the caret stays.
    if (caretBefore && startItem >= 0)
        SetCaret_(startItem, startOffs, false);
    return true;
}

// A new paragraph (or line) at the caret, of the paragraph's style; the caret at its
// start.
void TCustomRichViewEdit::BreakParagraph_(bool lineBreak)
{
    auto& items = _Data().Items;
    const int ci = GetCurItemNo(), co = GetOffsetInCurItem();
    const bool atLineStart = co <= GetOffsBeforeItem(ci) && items[ci].FromNewLine() &&
                             !(items[ci].IsText() && items[ci].TextLength() == 0);
    const int idx = SplitAt_(ci, co);
    // SplitAt_ leaves the left part at ci, so this is still the style of the paragraph being
    // broken.
    const int paraNo = items[ci].ParaNo;
    const auto emptyItem = [&] {
        TRVItem item;
        item.StyleNo = m_curTextStyle;
        item.Wide = Style()->TextStyles()->Items(m_curTextStyle)->Unicode();
        item.ParaNo = paraNo;
        return item;
    };
    if (atLineStart) {
        // An empty line before this one; the caret stays at its start.
        TRVItem item = emptyItem();
        // The new empty item takes over the old line start, and the text below gets the requested
        // kind. A paragraph start thus stays in place even when only a line break is added.
        item.ParaStart = items[ci].ParaStart;
        item.LineBreak = items[ci].LineBreak;
        items[ci].ParaStart = !lineBreak;
        items[ci].LineBreak = lineBreak;
        items.insert(items.begin() + ci, std::move(item));
        SetCaret_(ci + 1, GetOffsBeforeItem(ci + 1), false);
        return;
    }
    // Something follows on the same line, so no new item is needed: making that item start a line
    // is enough.
    if (idx < static_cast<int>(items.size()) && !items[idx].FromNewLine()) {
        items[idx].ParaStart = !lineBreak;
        items[idx].LineBreak = lineBreak;
        SetCaret_(idx, GetOffsBeforeItem(idx), false);
        return;
    }
    TRVItem item = emptyItem();
    item.ParaStart = !lineBreak;
    item.LineBreak = lineBreak;
    items.insert(items.begin() + idx, std::move(item));
    SetCaret_(idx, 1, false);
}

void TCustomRichViewEdit::InsertTextAny_(const WideString& text, bool caretBefore, bool typing)
{
    Change_(
        typing ? rvutTyping : rvutInsert,
        [&] {
            if (SelectionExists()) {
                // A refusal must come before anything is deleted: answering false tells Change_
                // that nothing happened, and no undo step is made.
                if (!CanDelete())
                    return false;
                int s0, o0, s1, o1;
                GetSelectionBounds(s0, o0, s1, o1, true);
                // Deleting and inserting run in one Change_, so one undo brings back the replaced
                // selection.
                DeleteRange_(s0, o0, s1, o1);
            }
            return InsertPlain_(text, false, 0, caretBefore);
        },
        typing);
}

void TCustomRichViewEdit::InsertText(const AnsiString& text, bool caretBefore)
{
    InsertTextAny_(WideString(text), caretBefore, false);
}

void TCustomRichViewEdit::InsertTextW(const WideString& text, bool caretBefore)
{
    InsertTextAny_(text, caretBefore, false);
}

void TCustomRichViewEdit::InsertStringTag(const AnsiString& text, TRVTag tag)
{
    InsertStringWTag(WideString(text), tag);
}

void TCustomRichViewEdit::InsertStringWTag(const WideString& text, TRVTag tag)
{
    const bool owned = Options().Contains(rvoTagsArePChars);
    const bool done = Change_(rvutInsert, [&] {
        if (SelectionExists()) {
            int s0, o0, s1, o1;
            GetSelectionBounds(s0, o0, s1, o1, true);
            DeleteRange_(s0, o0, s1, o1);
        }
        return InsertPlain_(text, true, tag, false);
    });
    // A refused insertion leaves an owned tag with nobody: it is freed here.
    if (!done && owned && tag)
        StrDispose(reinterpret_cast<char*>(tag));
}

void TCustomRichViewEdit::InsertBreak(int width, TRVBreakStyle style, TColor color)
{
    Change_(rvutInsert, [&] {
        auto& items = _Data().Items;
        if (SelectionExists()) {
            int s0, o0, s1, o1;
            GetSelectionBounds(s0, o0, s1, o1, true);
            DeleteRange_(s0, o0, s1, o1);
        }
        const int ci = GetCurItemNo(), co = GetOffsetInCurItem();
        int idx = SplitAt_(ci, co);
        const int paraNo = items[ci].ParaNo;
        // A line's empty item gives way to the break.
        if (items[ci].IsText() && items[ci].TextLength() == 0 && idx == ci) {
            items.erase(items.begin() + ci);
            idx = ci;
        }
        TRVItem item;
        item.StyleNo = rvsBreak;
        item.BreakWidth = width;
        item.BreakStyle = style;
        item.BreakColor = color;
        item.ParaStart = true;
        item.ParaNo = paraNo;
        // A break fills its line, so whatever followed the caret has to start a paragraph. A break
        // put in the middle of "abcd" gives "ab", the break, and "cd" in a paragraph of its own.
        if (idx < static_cast<int>(items.size()) && !items[idx].ParaStart) {
            items[idx].ParaStart = true;
            items[idx].LineBreak = false;
        }
        items.insert(items.begin() + idx, std::move(item));
        SetCaret_(idx, 1, false);
        return true;
    });
}

void TCustomRichViewEdit::DeleteSelection()
{
    Change_(rvutDelete, [&] {
        // Without a selection the answer is false, and Change_ leaves the undo list and OnChange
        // alone.
        if (!SelectionExists())
            return false;
        int s0, o0, s1, o1;
        GetSelectionBounds(s0, o0, s1, o1, true);
        DeleteRange_(s0, o0, s1, o1);
        return true;
    });
}

// ---- styles --------------------------------------------------------------------------

// Each text item of the selection, split at its edges, takes newStyle(its style).
void TCustomRichViewEdit::StyleSelection_(const std::function<int(int)>& newStyle, bool clearTags)
{
    auto& items = _Data().Items;
    int s0, o0, s1, o1;
    GetSelectionBounds(s0, o0, s1, o1, true);
    // As in DeleteRange_, the end is split first and b is corrected if the start split adds an
    // item.
    int b = SplitAt_(s1, o1);
    const std::size_t count = items.size();
    const int a = SplitAt_(s0, o0);
    if (items.size() > count)
        ++b;
    const bool owned = Options().Contains(rvoTagsArePChars);
    for (int i = a; i < b; ++i) {
        TRVItem& item = items[i];
        if (!item.IsText())
            continue;
        const int n = newStyle(item.StyleNo);
        // The index may come from a handler. A throw halfway leaves some items restyled; Change_
        // catches it and puts the earlier items back before passing it on.
        if (n < 0 || n >= Style()->TextStyles()->Count())
            throw ERichViewError("Style index out of bounds (%d)", n);
        // The text is taken out before Wide changes and put back after, since the new style may
        // keep its text in the other string.
        const WideString text = TextOf(item);
        item.StyleNo = n;
        item.Wide = Style()->TextStyles()->Items(n)->Unicode();
        item.Text = AnsiString();
        item.TextW = WideString();
        PutText(item, text);
        if (clearTags)
            item.Tag.Set(0, owned);
    }
    // The splits have renumbered the items, so the selection is set again to cover exactly the
    // restyled ones.
    if (b > a)
        SetSelectionBounds(a, GetOffsBeforeItem(a), b - 1, GetOffsAfterItem(b - 1));
}

void TCustomRichViewEdit::ApplyTextStyle(int styleNo)
{
    // The outer bracket spans both branches; the brackets opened inside it only nest, so the
    // events come once.
    TRVCallScope scope(*this);
    if (!SelectionExists()) {
        SetCurTextStyleNo(styleNo);
        return;
    }
    Change_(rvutStyleNo, [&] {
        StyleSelection_([styleNo](int) { return styleNo; }, m_editorOptions.Contains(rvoClearTagOnStyleApp));
        return true;
    });
}

void TCustomRichViewEdit::ApplyStyleConversion(int userData)
{
    TRVCallScope scope(*this);
    if (!SelectionExists()) {
        // The handler gets n preset to the style in force: without a handler, or with one that
        // leaves n alone, nothing changes.
        int n = m_curTextStyle;
        if (OnStyleConversion)
            OnStyleConversion(this, m_curTextStyle, userData, false, n);
        SetCurTextStyleNo(n);
        return;
    }
    Change_(rvutStyleNo, [&] {
        StyleSelection_(
            [&](int style) {
                int n = style;
                if (OnStyleConversion)
                    OnStyleConversion(this, style, userData, true, n);
                return n;
            },
            m_editorOptions.Contains(rvoClearTagOnStyleApp));
        return true;
    });
}

void TCustomRichViewEdit::ParagraphRange_(int& first, int& last) const
{
    int s0, o0, s1, o1;
    GetSelectionBounds(s0, o0, s1, o1, true);
    ExpandToPara(s0, s1, first, last);
}

void TCustomRichViewEdit::ExpandToPara(int startItem, int endItem, int& firstItem, int& lastItem) const
{
    const auto& items = _Data().Items;
    const int n = static_cast<int>(items.size());
    // The inner max keeps the upper limit at 0 for a document without items, as std::clamp needs
    // limits in order. Both results are 0 then.
    firstItem = std::clamp(startItem, 0, std::max(0, n - 1));
    lastItem = std::clamp(endItem, 0, std::max(0, n - 1));
    // Only ParaStart ends the walk. Lines begun by a LineBreak belong to the same paragraph and
    // are taken in.
    while (firstItem > 0 && !items[firstItem].ParaStart)
        --firstItem;
    while (lastItem + 1 < n && !items[lastItem + 1].ParaStart)
        ++lastItem;
}

void TCustomRichViewEdit::ApplyParaStyle(int paraNo)
{
    if (!Style() || paraNo < 0 || paraNo >= Style()->ParaStyles()->Count())
        throw ERichViewError("Style index out of bounds (%d)", paraNo);
    Change_(rvutPara, [&] {
        int first, last;
        ParagraphRange_(first, last);
        // All items of a paragraph must carry the same number, so whole paragraphs are set even
        // when the selection covers a part.
        for (int i = first; i <= last; ++i)
            _Data().Items[i].ParaNo = paraNo;
        return true;
    });
}

void TCustomRichViewEdit::ApplyParaStyleConversion(int userData)
{
    Change_(rvutPara, [&] {
        auto& items = _Data().Items;
        int first, last;
        ParagraphRange_(first, last);
        for (int i = first; i <= last;) {
            // The end is one past the paragraph's last item, so the handler is asked once per
            // paragraph and its answer goes to all of its items.
            int end = i + 1;
            while (end <= last && !items[end].ParaStart)
                ++end;
            int n = items[i].ParaNo;
            if (OnParaStyleConversion)
                OnParaStyleConversion(this, items[i].ParaNo, userData, true, n);
            if (n < 0 || n >= Style()->ParaStyles()->Count())
                throw ERichViewError("Style index out of bounds (%d)", n);
            for (int j = i; j < end; ++j)
                items[j].ParaNo = n;
            i = end;
        }
        return true;
    });
}

void TCustomRichViewEdit::ApplyListStyle(int listNo, int level, int startFrom, bool useStartFrom,
                                         bool /*recursive*/)
{
    if (!Style() || listNo < 0 || listNo >= Style()->ListStyles()->Count())
        throw ERichViewError("Style index out of bounds (%d)", listNo);
    Change_(rvutList, [&] {
        auto& items = _Data().Items;
        // Markers count nothing in linear positions: the selection keeps them.
        int start, length;
        RVGetSelection(this, start, length);
        int first, last;
        ParagraphRange_(first, last);
        for (int i = first; i <= last; ++i) {
            // Items that do not start a paragraph get no marker, and breaks take none.
            if (!items[i].ParaStart || items[i].StyleNo == rvsBreak)
                continue;
            if (items[i].StyleNo != rvsListMarker) {
                TRVItem marker;
                marker.StyleNo = rvsListMarker;
                marker.ParaStart = true;
                marker.ParaNo = items[i].ParaNo;
                // The marker becomes the paragraph's first item in place of the text, which moves
                // one index on. The last index grows with it, or the range's final item would be
                // left out.
                items[i].ParaStart = false;
                items.insert(items.begin() + i, std::move(marker));
                ++last;
            }
            // Existing markers are reused, so applying a list to a listed paragraph changes its
            // settings and adds no second marker.
            TRVItem& marker = items[i];
            marker.ListNo = listNo;
            marker.ListLevel = level;
            marker.StartFrom = startFrom;
            marker.UseStartFrom = useStartFrom;
        }
        RVSetSelection(this, start, length);
        return true;
    });
}

void TCustomRichViewEdit::RemoveLists(bool /*recursive*/)
{
    Change_(rvutList, [&] {
        auto& data = _Data();
        auto& items = data.Items;
        int start, length;
        // The selection is kept as linear positions, because erasing markers shifts the item
        // numbers.
        RVGetSelection(this, start, length);
        int first, last;
        ParagraphRange_(first, last);
        bool changed = false;
        for (int i = first; i <= last && i < static_cast<int>(items.size());) {
            if (items[i].StyleNo != rvsListMarker) {
                ++i;
                continue;
            }
            // A marker with nothing after it in its paragraph is its only item. Erasing it would
            // lose the paragraph, so an empty text item takes its place.
            const bool alone = i + 1 >= static_cast<int>(items.size()) || items[i + 1].ParaStart;
            data.Detach(items[i].Checkpoint);
            if (alone) {
                TRVItem empty;
                empty.StyleNo = m_curTextStyle;
                empty.Wide = Style()->TextStyles()->Items(m_curTextStyle)->Unicode();
                empty.ParaStart = true;
                empty.ParaNo = items[i].ParaNo;
                items[i] = std::move(empty);
            } else {
                items.erase(items.begin() + i);
                // The next item has moved to index i and inherits the paragraph start, without
                // which the paragraph would run into the one before. The index stays, and the
                // range shrinks by one.
                items[i].ParaStart = true;
                items[i].LineBreak = false;
                --last;
            }
            changed = true;
        }
        RVSetSelection(this, start, length);
        return changed;
    });
}

// ---- item data -----------------------------------------------------------------------

void TCustomRichViewEdit::SetItemTagEd(int itemNo, TRVTag tag)
{
    const bool owned = Options().Contains(rvoTagsArePChars);
    const bool done = Change_(rvutTag, [&] {
        SetItemTag(itemNo, tag);
        return true;
    });
    // Change_ answers false when the editor is read-only or OnChanging refuses. The lambda did not
    // run then and no item received the string.
    if (!done && owned && tag)
        StrDispose(reinterpret_cast<char*>(tag));
}

void TCustomRichViewEdit::SetItemTextEd(int itemNo, const AnsiString& text)
{
    Change_(rvutModifyItem, [&] {
        SetItemText(itemNo, text);
        return true;
    });
}

void TCustomRichViewEdit::SetItemTextEdW(int itemNo, const WideString& text)
{
    Change_(rvutModifyItem, [&] {
        SetItemTextW(itemNo, text);
        return true;
    });
}

void TCustomRichViewEdit::SetCheckpointInfoEd(int itemNo, TRVTag tag, const AnsiString& name, bool raiseEvent)
{
    // Change_ needs the step's type before the edit runs, so it is looked up first. The range test
    // guards the lookup; an index outside falls to rvutAddCheckpoint.
    const TRVUndoType type = itemNo >= 0 && itemNo < ItemCount() && GetItemCheckpoint(itemNo)
                                 ? rvutModifyCheckpoint
                                 : rvutAddCheckpoint;
    Change_(type, [&] {
        SetCheckpointInfo(itemNo, tag, name, raiseEvent);
        return true;
    });
}

void TCustomRichViewEdit::RemoveCheckpointEd(int itemNo)
{
    Change_(rvutRemoveCheckpoint, [&] {
        // Without a checkpoint no undo step is made, though OnChanging has been asked by then.
        if (!GetItemCheckpoint(itemNo))
            return false;
        RemoveCheckpoint(itemNo);
        return true;
    });
}

void TCustomRichViewEdit::SetBreakInfoEd(int itemNo, int width, TRVBreakStyle style, TColor color)
{
    // The setter's answer goes straight to Change_: when it reports false, neither an undo step
    // nor OnChange follows.
    Change_(rvutModifyItem, [&] { return SetBreakInfo(itemNo, width, style, color); });
}

void TCustomRichViewEdit::SetItemExtraIntPropertyEd(int itemNo, TRVExtraItemProperty prop, int value)
{
    Change_(rvutModifyItem, [&] { return SetItemExtraIntProperty(itemNo, prop, value); });
}

} // namespace RichView
