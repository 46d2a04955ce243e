/*
 * Holds the document as a flat list of items, where flags on the items mark where paragraphs
 * begin, and offers the calls that build, query and shorten it. Text, breaks and list markers are
 * appended through a common placing step, which keeps item 0 a paragraph start; the deletion and
 * append code restores that rule, and backward searches rely on it. Items refer to the attached
 * style sheet by index, so a sheet must be set before text or markers are added. Checkpoints are
 * owned by the document data, and items merely point to them. A named checkpoint waits as pending
 * until the next item is added.
 */
#include "rv_items.h"
#include "rv_layout.h"
#include "rv_listinfo.h"

#include <algorithm>

namespace RichView {

using namespace Vcl;

TRVDocumentData* TCustomRichView::RVData()
{
    return m_data.get();
}

TCustomRichView::TCustomRichView(TComponent* owner)
    : TCustomControl(owner), m_data(new TRVItemData), m_layout(std::make_unique<TRVLayout>())
{
    SetColor(clNone);
}

TCustomRichView::~TCustomRichView() = default;

TClass TCustomRichView::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TCustomRichView", &TCustomControl::ClassInfo};
    return &kClass;
}

TClass TCustomRichView::ClassType() const
{
    return ClassInfo();
}

// The sheet keeps track of its documents, so this one signs off before the base class takes the
// control apart.
void TCustomRichView::Destroy()
{
    SetStyle(nullptr);
    TCustomControl::Destroy();
}

void TCustomRichView::Notification(TComponent* component, TOperation operation)
{
    TCustomControl::Notification(component, operation);
    // The sheet itself is going away, so the pointer is just cleared and nothing is called on it.
    if (operation == opRemove && component == m_style)
        m_style = nullptr;
}

// Attaching and the free notification go in pairs: the old sheet loses both before the new one
// gets them. Null is allowed and leaves the document without a sheet.
void TCustomRichView::SetStyle(TRVStyle* style)
{
    if (style == m_style)
        return;
    if (m_style) {
        m_style->_DetachDocument(this);
        m_style->RemoveFreeNotification(this);
    }
    m_style = style;
    if (m_style) {
        m_style->_AttachDocument(this);
        m_style->FreeNotification(this);
    }
}

void TCustomRichView::SetOptions(TRVOptions options)
{
    // The mode decides whether a tag is a number or a pointer to text, so existing values would be
    // misread after a switch. Zero means no tag in both modes; a document with items but without
    // tags or checkpoint tags can therefore still switch.
    if (options.Contains(rvoTagsArePChars) != m_options.Contains(rvoTagsArePChars)) {
        const bool tagged = std::any_of(m_data->Items.begin(), m_data->Items.end(),
                                        [](const TRVItem& item) { return item.Tag.Value() != 0; }) ||
                            std::any_of(m_data->Checkpoints.begin(), m_data->Checkpoints.end(),
                                        [](const auto& checkpoint) { return checkpoint->Tag.Value() != 0; });
        if (tagged)
            throw ERichViewError("Cannot change tag mode of a non-empty document");
    }
    m_options = options;
}

TRVStyle& TCustomRichView::Sheet_() const
{
    // For code that cannot work without a sheet. Callers that can do without one test m_style
    // themselves, as GetListMarkerText does.
    FAULTER_ASSERT(m_style != nullptr, "rv_document", __LINE__);
    return *m_style;
}

void TCustomRichView::CheckItem_(int itemNo) const
{
    if (itemNo < 0 || itemNo >= ItemCount())
        throw ERichViewError("Item index out of bounds (%d)", itemNo);
}

void TCustomRichView::CheckTextStyle_(int styleNo) const
{
    // Negative numbers are refused too, so the special styles of breaks and list markers do not
    // pass as text styles.
    if (styleNo < 0 || styleNo >= Sheet_().TextStyles()->Count())
        throw ERichViewError("Style index out of bounds (%d)", styleNo);
}

void TCustomRichView::CheckParaStyle_(int paraNo) const
{
    if (paraNo < 0 || paraNo >= Sheet_().ParaStyles()->Count())
        throw ERichViewError("Style index out of bounds (%d)", paraNo);
}

bool TCustomRichView::_UsesTextStyle(int first, int last) const
{
    // Both ends of the range belong to it. To ask about one style, pass it as first and last.
    return std::any_of(m_data->Items.begin(), m_data->Items.end(),
                       [&](const TRVItem& item) { return item.StyleNo >= first && item.StyleNo <= last; });
}

bool TCustomRichView::_UsesParaStyle(int first, int last) const
{
    return std::any_of(m_data->Items.begin(), m_data->Items.end(),
                       [&](const TRVItem& item) { return item.ParaNo >= first && item.ParaNo <= last; });
}

bool TCustomRichView::_UsesListStyle(int first, int last) const
{
    return std::any_of(m_data->Items.begin(), m_data->Items.end(), [&](const TRVItem& item) {
        // The style is tested first because the list number has a meaning just for marker items.
        return item.StyleNo == rvsListMarker && item.ListNo >= first && item.ListNo <= last;
    });
}

// ---- items ---------------------------------------------------------------------------

int TCustomRichView::ItemCount() const
{
    return static_cast<int>(m_data->Items.size());
}

int TCustomRichView::GetItemStyle(int itemNo) const
{
    CheckItem_(itemNo);
    return m_data->Items[itemNo].StyleNo;
}

AnsiString TCustomRichView::GetItemText(int itemNo) const
{
    CheckItem_(itemNo);
    const TRVItem& item = m_data->Items[itemNo];
    // An item keeps its text in one of two fields, and Wide tells which. Reading a wide item this
    // way converts it, so characters outside the ANSI code page can be lost; GetItemTextW avoids
    // that.
    return item.Wide ? AnsiString(item.TextW) : item.Text;
}

WideString TCustomRichView::GetItemTextW(int itemNo) const
{
    CheckItem_(itemNo);
    const TRVItem& item = m_data->Items[itemNo];
    return item.Wide ? item.TextW : WideString(item.Text);
}

void TCustomRichView::SetItemText(int itemNo, const AnsiString& text)
{
    CheckItem_(itemNo);
    TRVItem& item = m_data->Items[itemNo];
    // Breaks and markers have no text to set and are passed over without an error.
    if (!item.IsText())
        return;
    // The item keeps its kind of storage and the new text is converted to it. A shorter text can
    // leave the selection past its end, which is why the selection is clamped afterwards.
    if (item.Wide)
        item.TextW = WideString(text);
    else
        item.Text = text;
    ClampSelection_();
}

void TCustomRichView::SetItemTextW(int itemNo, const WideString& text)
{
    CheckItem_(itemNo);
    TRVItem& item = m_data->Items[itemNo];
    if (!item.IsText())
        return;
    if (item.Wide)
        item.TextW = text;
    else
        item.Text = AnsiString(text);
    ClampSelection_();
}

int TCustomRichView::GetItemPara(int itemNo) const
{
    CheckItem_(itemNo);
    return m_data->Items[itemNo].ParaNo;
}

bool TCustomRichView::IsParaStart(int itemNo) const
{
    CheckItem_(itemNo);
    return m_data->Items[itemNo].ParaStart;
}

bool TCustomRichView::IsFromNewLine(int itemNo) const
{
    CheckItem_(itemNo);
    return m_data->Items[itemNo].FromNewLine();
}

TRVTag TCustomRichView::GetItemTag(int itemNo) const
{
    CheckItem_(itemNo);
    return m_data->Items[itemNo].Tag.Value();
}

void TCustomRichView::SetItemTag(int itemNo, TRVTag tag)
{
    CheckItem_(itemNo);
    m_data->Items[itemNo].Tag.Set(tag, m_options.Contains(rvoTagsArePChars));
}

const AnsiString& TCustomRichView::GetItemName(int itemNo) const
{
    CheckItem_(itemNo);
    // A reference into the item itself: it must not be kept across calls that add or delete items.
    return m_data->Items[itemNo].Name;
}

void TCustomRichView::SetItemName(int itemNo, const AnsiString& name)
{
    CheckItem_(itemNo);
    m_data->Items[itemNo].Name = name;
}

bool TCustomRichView::GetBreakInfo(int itemNo, int& width, TRVBreakStyle& style, TColor& color) const
{
    CheckItem_(itemNo);
    const TRVItem& item = m_data->Items[itemNo];
    // For an item that is no break the outputs stay untouched, so check the result before using
    // them.
    if (item.StyleNo != rvsBreak)
        return false;
    width = item.BreakWidth;
    style = item.BreakStyle;
    color = item.BreakColor;
    return true;
}

bool TCustomRichView::SetBreakInfo(int itemNo, int width, TRVBreakStyle style, TColor color)
{
    CheckItem_(itemNo);
    TRVItem& item = m_data->Items[itemNo];
    if (item.StyleNo != rvsBreak)
        return false;
    item.BreakWidth = width;
    item.BreakStyle = style;
    item.BreakColor = color;
    return true;
}

int TCustomRichView::GetListMarkerInfo(int itemNo, int& listNo, int& level, int& startFrom,
                                       bool& useStartFrom) const
{
    CheckItem_(itemNo);
    int start = itemNo;
    // Accepts any item of the paragraph and walks back to its start, where a marker would stand.
    // With a marker at item 4 and text at 5 and 6, asking for 6 returns 4. The walk ends at item 0
    // at the latest, since that one starts a paragraph.
    while (!m_data->Items[start].ParaStart)
        --start;
    const TRVItem& marker = m_data->Items[start];
    if (marker.StyleNo != rvsListMarker)
        return -1;
    listNo = marker.ListNo;
    level = marker.ListLevel;
    startFrom = marker.StartFrom;
    useStartFrom = marker.UseStartFrom;
    return start;
}

AnsiString TCustomRichView::GetListMarkerText(int itemNo) const
{
    CheckItem_(itemNo);
    const TRVItem& target = m_data->Items[itemNo];
    // Without a sheet, or with a list or level the sheet does not have, the text is empty instead
    // of an error.
    if (target.StyleNo != rvsListMarker || !m_style || target.ListNo >= m_style->ListStyles()->Count())
        return {};
    const TRVListInfo& list = *m_style->ListStyles()->Items(target.ListNo);
    const int levelCount = list.Levels()->Count();
    if (target.ListLevel >= levelCount)
        return {};
    // The counters run through the document from its start: a marker of a level counts
    // on from the last marker of that level (or restarts at its start value), and with
    // rvloLevelReset restarts the levels below it; without rvloContinuous a paragraph
    // outside the list restarts the level.
    std::vector<int> counters(levelCount);
    // Tells whether a level has a number to count on from. Clearing the flag, not the counter, is
    // how a level is restarted: the next marker then takes the start value.
    std::vector<bool> counted(levelCount, false);
    // Counts again from the first item at each call, so the cost grows with the item's position in
    // the document.
    for (int i = 0; i <= itemNo; ++i) {
        const TRVItem& item = m_data->Items[i];
        if (!item.ParaStart)
            continue;
        // A paragraph of another list interrupts this one just like plain text does.
        if (item.StyleNo != rvsListMarker || item.ListNo != target.ListNo) {
            for (int v = 0; v < levelCount; ++v)
                if (!list.Levels()->Items(v)->Options().Contains(rvloContinuous))
                    counted[v] = false;
            continue;
        }
        const int v = item.ListLevel;
        if (v >= levelCount)
            continue;
        const int start = item.UseStartFrom ? item.StartFrom : list.Levels()->Items(v)->StartFrom();
        // Starting at 1, three markers give 1, 2, 3. A fourth with its own start value of 10 gives
        // 10, and the next one 11.
        counters[v] = item.UseStartFrom || !counted[v] ? start : counters[v] + 1;
        counted[v] = true;
        // With this option on level 0, markers at levels 0, 1, 1, 0, 1 are numbered 1, 1, 2, 2, 1:
        // the second marker of level 0 makes level 1 start again.
        if (list.Levels()->Items(v)->Options().Contains(rvloLevelReset))
            for (int below = v + 1; below < levelCount; ++below)
                counted[below] = false;
    }
    // Levels that have no running number go to the formatter with their start value, not with a
    // zero or a stale count.
    for (int v = 0; v < levelCount; ++v)
        if (!counted[v])
            counters[v] = list.Levels()->Items(v)->StartFrom();
    return FormatListMarker(list, target.ListLevel, counters);
}

bool TCustomRichView::GetItemExtraIntProperty(int itemNo, TRVExtraItemProperty prop, int& value) const
{
    CheckItem_(itemNo);
    if (prop != rvepDeleteProtect)
        return false;
    value = m_data->Items[itemNo].DeleteProtect;
    return true;
}

bool TCustomRichView::SetItemExtraIntProperty(int itemNo, TRVExtraItemProperty prop, int value)
{
    CheckItem_(itemNo);
    // Delete protection is the one property known here. For others the result is false and nothing
    // is read or stored.
    if (prop != rvepDeleteProtect)
        return false;
    // The number is stored as given, but DeleteItems spares an item just for the value 1.
    m_data->Items[itemNo].DeleteProtect = value;
    return true;
}

// ---- building ------------------------------------------------------------------------

namespace {

// Where a new item goes: whether it begins a paragraph and of which style. Item 0 and
// the item after a break always begin one.
void Place(std::vector<TRVItem>& items, TRVItem& item, int paraNo)
{
    // A negative paraNo continues the last paragraph: after an item of paragraph style 2, the new
    // one also gets 2 and no start flag. If that last item is a break, the style is still 2 but a
    // new paragraph begins.
    const bool afterBreak = !items.empty() && items.back().StyleNo == rvsBreak;
    item.ParaStart = paraNo >= 0 || items.empty() || afterBreak;
    item.ParaNo = paraNo >= 0 ? paraNo : items.empty() ? 0 : items.back().ParaNo;
}

} // namespace

void TCustomRichView::Clear()
{
    // Items merely point to their checkpoints, so these are released before the items go. The
    // pending checkpoint, which no item holds yet, is released as well.
    for (TRVItem& item : m_data->Items)
        m_data->Detach(item.Checkpoint);
    m_data->Detach(m_data->Pending);
    m_data->Items.clear();
    SetSelection_(-1, -1, -1, -1);
}

void TCustomRichView::AddText_(AnsiString narrow, WideString wide, bool isWide, int styleNo, int paraNo,
                               TRVTag tag)
{
    // The checks come before any change, so an exception leaves the document as it was. A negative
    // paraNo is no style number but the request to continue the paragraph, and is not checked.
    CheckTextStyle_(styleNo);
    if (paraNo >= 0)
        CheckParaStyle_(paraNo);
    TRVItem item;
    item.StyleNo = styleNo;
    // The text style decides how the text is stored, not the method that was called. Wide text
    // added in a style without Unicode is converted to ANSI.
    item.Wide = Sheet_().TextStyles()->Items(styleNo)->Unicode();
    if (item.Wide)
        item.TextW = isWide ? wide : WideString(narrow);
    else
        item.Text = isWide ? AnsiString(wide) : narrow;
    // Has to run before the item is added, because it looks at the last item in the list.
    Place(m_data->Items, item, paraNo);
    item.Tag.Set(tag, m_options.Contains(rvoTagsArePChars));
    // Hands the waiting checkpoint to this item and empties the slot, so the item after it does
    // not get the same one.
    item.Checkpoint = std::exchange(m_data->Pending, nullptr);
    m_data->Items.push_back(std::move(item));
    ClampSelection_();
}

void TCustomRichView::AddNL(const AnsiString& text, int styleNo, int paraNo)
{
    AddText_(text, {}, false, styleNo, paraNo, 0);
}

void TCustomRichView::AddNLW(const WideString& text, int styleNo, int paraNo)
{
    AddText_({}, text, true, styleNo, paraNo, 0);
}

void TCustomRichView::AddNLTag(const AnsiString& text, int styleNo, int paraNo, TRVTag tag)
{
    AddText_(text, {}, false, styleNo, paraNo, tag);
}

void TCustomRichView::AddNLWTag(const WideString& text, int styleNo, int paraNo, TRVTag tag)
{
    AddText_({}, text, true, styleNo, paraNo, tag);
}

namespace {

// Calls `add(piece, paraNo)` for each line of `text`, split at CR LF, CR or LF.
template <class S, class F>
void ForEachLine(const S& text, int firstParaNo, int otherParaNo, F add)
{
    const auto* chars = text.c_str();
    const int n = text.Length();
    int start = 0;
    int paraNo = firstParaNo;
    // Runs one step past the last character so that the final line is delivered too. "a\r\nb"
    // gives "a" with firstParaNo and "b" with otherParaNo; empty text gives one empty line, and a
    // trailing line end adds an empty last line.
    for (int i = 0; i <= n; ++i) {
        if (i < n && chars[i] != '\r' && chars[i] != '\n')
            continue;
        add(S(chars + start, i - start), paraNo);
        paraNo = otherParaNo;
        // Skips the LF of a CR LF pair, which would otherwise count as a second line end and give
        // an extra empty line.
        if (i < n && chars[i] == '\r' && i + 1 < n && chars[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
}

} // namespace

void TCustomRichView::AddTextNL(const AnsiString& text, int styleNo, int firstParaNo, int otherParaNo)
{
    ForEachLine(text, firstParaNo, otherParaNo,
                [&](const AnsiString& line, int paraNo) { AddNL(line, styleNo, paraNo); });
}

void TCustomRichView::AddTextNLW(const WideString& text, int styleNo, int firstParaNo, int otherParaNo)
{
    ForEachLine(text, firstParaNo, otherParaNo,
                [&](const WideString& line, int paraNo) { AddNLW(line, styleNo, paraNo); });
}

void TCustomRichView::AddBreak()
{
    AddBreakEx(1, rvbsLine, clNone);
}

void TCustomRichView::AddBreakEx(int width, TRVBreakStyle style, TColor color)
{
    AddBreakExTag(width, style, color, 0);
}

void TCustomRichView::AddBreakExTag(int width, TRVBreakStyle style, TColor color, TRVTag tag)
{
    TRVItem item;
    item.StyleNo = rvsBreak;
    // The style number passed is the previous item's own, not -1, so the break begins a paragraph
    // and keeps the look of the one before.
    Place(m_data->Items, item, m_data->Items.empty() ? 0 : m_data->Items.back().ParaNo);
    item.BreakWidth = width;
    item.BreakStyle = style;
    item.BreakColor = color;
    item.Tag.Set(tag, m_options.Contains(rvoTagsArePChars));
    item.Checkpoint = std::exchange(m_data->Pending, nullptr);
    m_data->Items.push_back(std::move(item));
    ClampSelection_();
}

// Works in two ways. With itemNo from 0 up it changes that marker, ignores paraNo and returns -1
// if the item is no marker. With a negative itemNo it appends a new marker and returns its number.
int TCustomRichView::SetListMarkerInfo(int itemNo, int listNo, int level, int startFrom, int paraNo,
                                       bool useStartFrom)
{
    if (listNo < 0 || listNo >= Sheet_().ListStyles()->Count())
        throw ERichViewError("Style index out of bounds (%d)", listNo);
    if (itemNo >= 0) {
        CheckItem_(itemNo);
        if (m_data->Items[itemNo].StyleNo != rvsListMarker)
            return -1;
    } else {
        // Refuses a negative paraNo, unlike the calls that add text, so a new marker begins a
        // paragraph.
        CheckParaStyle_(paraNo);
        TRVItem item;
        item.StyleNo = rvsListMarker;
        Place(m_data->Items, item, paraNo);
        item.Checkpoint = std::exchange(m_data->Pending, nullptr);
        m_data->Items.push_back(std::move(item));
        itemNo = ItemCount() - 1;
    }
    TRVItem& marker = m_data->Items[itemNo];
    marker.ListNo = listNo;
    marker.ListLevel = level;
    marker.StartFrom = startFrom;
    marker.UseStartFrom = useStartFrom;
    ClampSelection_();
    return itemNo;
}

void TCustomRichView::AppendFrom(TCustomRichView* source)
{
    FAULTER_ASSERT(source != nullptr && source != this, "rv_document", __LINE__);
    // Tags are carried over with the items, so both documents must read them the same way.
    FAULTER_ASSERT(source->m_options.Contains(rvoTagsArePChars) == m_options.Contains(rvoTagsArePChars),
                   "rv_document", __LINE__);
    // The whole source is checked before the first item is copied, so a style this sheet lacks
    // does not leave half the text appended. The numbers are taken over as they are and then refer
    // to this document's sheet.
    for (const TRVItem& item : source->m_data->Items) {
        if (item.IsText())
            CheckTextStyle_(item.StyleNo);
        if (item.StyleNo == rvsListMarker && item.ListNo >= Sheet_().ListStyles()->Count())
            throw ERichViewError("Style index out of bounds (%d)", item.ListNo);
        CheckParaStyle_(item.ParaNo);
    }
    const bool wasEmpty = m_data->Items.empty();
    for (const TRVItem& item : source->m_data->Items) {
        TRVItem copy = item;
        copy.Checkpoint = nullptr;
        if (item.Checkpoint) {
            // A checkpoint belongs to one document's data, so the copy gets a new one with the
            // same contents. Sharing the pointer would leave it dangling once the source goes.
            copy.Checkpoint = m_data->NewCheckpoint();
            *copy.Checkpoint = *item.Checkpoint;
        }
        m_data->Items.push_back(std::move(copy));
    }
    // The first item of a document has to start a paragraph, whatever its flag was in the source.
    if (wasEmpty && !m_data->Items.empty())
        m_data->Items.front().ParaStart = true;
    ClampSelection_();
}

void TCustomRichView::DeleteItems(int firstItemNo, int count)
{
    // Comes before the index check, so a call with nothing to delete is accepted for any index.
    if (count <= 0)
        return;
    CheckItem_(firstItemNo);
    auto& items = m_data->Items;
    const int last = std::min(ItemCount(), firstItemNo + count);
    // A paragraph start that goes passes to the first item kept after it, unless that
    // item begins a paragraph of its own.
    bool startPending = false;
    int paraNo = 0;
    std::vector<TRVItem> kept;
    kept.reserve(items.size());
    for (int i = 0; i < ItemCount(); ++i) {
        TRVItem& item = items[i];
        // Protected items inside the range stay in the document. A count reaching past the end was
        // already cut to the last item.
        if (i >= firstItemNo && i < last && item.DeleteProtect != 1) {
            // Of several deleted starts the first one counts. With A (start, style 1), B, C
            // (start, style 2) and D, deleting A to C leaves D as a start with style 1; deleting
            // just B and C leaves it with style 2.
            if (item.ParaStart && !startPending) {
                startPending = true;
                paraNo = item.ParaNo;
            }
            m_data->Detach(item.Checkpoint);
            continue;
        }
        if (startPending) {
            if (!item.ParaStart) {
                item.ParaStart = true;
                item.LineBreak = false;
                // The rest of the paragraph takes the style of the start it joins.
                for (int j = i; j < ItemCount() && (j == i || !items[j].ParaStart); ++j)
                    items[j].ParaNo = paraNo;
            }
            startPending = false;
        }
        kept.push_back(std::move(item));
    }
    items = std::move(kept);
    if (!items.empty()) {
        items.front().ParaStart = true;
        items.front().LineBreak = false;
    }
    ClampSelection_();
}

void TCustomRichView::DeleteParas(int firstItemNo, int lastItemNo)
{
    CheckItem_(firstItemNo);
    CheckItem_(lastItemNo);
    // The two items may come in either order. The range then grows to whole paragraphs: with
    // paragraphs at items 0 to 2 and 3 to 5, passing 4 twice deletes 3 to 5.
    if (lastItemNo < firstItemNo)
        std::swap(firstItemNo, lastItemNo);
    while (!m_data->Items[firstItemNo].ParaStart)
        --firstItemNo;
    while (lastItemNo + 1 < ItemCount() && !m_data->Items[lastItemNo + 1].ParaStart)
        ++lastItemNo;
    DeleteItems(firstItemNo, lastItemNo - firstItemNo + 1);
}

// ---- checkpoints ---------------------------------------------------------------------

int TCustomRichView::AddNamedCheckpoint(const AnsiString& name)
{
    return AddNamedCheckpointEx(name, false);
}

int TCustomRichView::AddNamedCheckpointEx(const AnsiString& name, bool raiseEvent)
{
    // One checkpoint can wait at a time; an earlier one that no item has taken is dropped.
    m_data->Detach(m_data->Pending);
    TRVCheckpoint* checkpoint = m_data->NewCheckpoint();
    checkpoint->Name = name;
    checkpoint->RaiseEvent = raiseEvent;
    m_data->Pending = checkpoint;
    // The number of items that already have a checkpoint, which is the zero-based place the new
    // one will have among them once an added item takes it.
    return static_cast<int>(std::count_if(m_data->Items.begin(), m_data->Items.end(),
                                          [](const TRVItem& item) { return item.Checkpoint != nullptr; }));
}

void TCustomRichView::SetCheckpointInfo(int itemNo, TRVTag tag, const AnsiString& name, bool raiseEvent)
{
    CheckItem_(itemNo);
    TRVItem& item = m_data->Items[itemNo];
    // An existing checkpoint is changed in place, so a pointer obtained from GetItemCheckpoint
    // stays usable.
    if (!item.Checkpoint)
        item.Checkpoint = m_data->NewCheckpoint();
    item.Checkpoint->Tag.Set(tag, m_options.Contains(rvoTagsArePChars));
    item.Checkpoint->Name = name;
    item.Checkpoint->RaiseEvent = raiseEvent;
}

void TCustomRichView::RemoveCheckpoint(int itemNo)
{
    CheckItem_(itemNo);
    // The item's pointer is cleared as the checkpoint is released, so the item does not keep a
    // dead one. An item without a checkpoint passes null on.
    m_data->Detach(std::exchange(m_data->Items[itemNo].Checkpoint, nullptr));
}

TCheckpointData TCustomRichView::GetItemCheckpoint(int itemNo) const
{
    CheckItem_(itemNo);
    return m_data->Items[itemNo].Checkpoint;
}

TCheckpointData TCustomRichView::FindCheckpointByName(const AnsiString& name) const
{
    // With duplicate names the first in document order is found. The pending checkpoint comes
    // last, since its item would be appended after the others.
    for (const TRVItem& item : m_data->Items)
        if (item.Checkpoint && SameBytes(item.Checkpoint->Name, name))
            return item.Checkpoint;
    if (m_data->Pending && SameBytes(m_data->Pending->Name, name))
        return m_data->Pending;
    return nullptr;
}

int TCustomRichView::GetCheckpointItemNo(TCheckpointData checkpoint) const
{
    // Without this test, null would match the first item that has no checkpoint. The pending
    // checkpoint also gives -1, as no item holds it yet.
    if (!checkpoint)
        return -1;
    for (int i = 0; i < ItemCount(); ++i)
        if (m_data->Items[i].Checkpoint == checkpoint)
            return i;
    return -1;
}

void TCustomRichView::GetCheckpointInfo(TCheckpointData checkpoint, TRVTag& tag, AnsiString& name,
                                        bool& raiseEvent) const
{
    // Lookups such as FindCheckpointByName can return null, so the caller has to test their result
    // before asking for details.
    FAULTER_ASSERT(checkpoint != nullptr, "rv_document", __LINE__);
    tag = checkpoint->Tag.Value();
    name = checkpoint->Name;
    raiseEvent = checkpoint->RaiseEvent;
}

} // namespace RichView
