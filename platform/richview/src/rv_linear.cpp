/*
 * Converts between an item and offset pair and one linear character position counted from the
 * start of the document, and reads or sets the selection and caret in those terms. RVGetLinearPos
 * and RVGetItemAt walk the items in opposite directions of the mapping, so they must agree on what
 * an item and a line break count. The selection functions are built on these two.
 */
#include "platform/richview/rvlinear.h"

#include "rv_items.h"

#include <algorithm>
#include <atomic>

namespace RichView {

namespace {

// Shared by the whole process: a new value shifts each position that lies after a line break, so
// positions kept from before the change no longer match.
std::atomic<int> g_charsPerLineBreak{1};

// What an item counts: its characters, 1 for another item, 0 for a list marker.
int Length(const TRVItem& item)
{
    if (item.IsText())
        return item.TextLength();
    return item.StyleNo == rvsListMarker ? 0 : 1;
}

} // namespace

int RVCharsPerLineBreak()
{
    return g_charsPerLineBreak.load();
}

void RVSetCharsPerLineBreak(int count)
{
    FAULTER_ASSERT(count == 1 || count == 2, "rv_linear", __LINE__);
    g_charsPerLineBreak.store(count);
}

int RVGetLinearPos(const TCustomRichView* rv, int itemNo, int offset)
{
    const auto& items = rv->_Data().Items;
    if (items.empty())
        return 0;
    itemNo = std::clamp(itemNo, 0, static_cast<int>(items.size()) - 1);
    const int perBreak = RVCharsPerLineBreak();
    int pos = 0;
    for (int i = 0; i < itemNo; ++i)
        pos += (i > 0 && items[i].FromNewLine() ? perBreak : 0) + Length(items[i]);
    const TRVItem& item = items[itemNo];
    if (itemNo > 0 && item.FromNewLine())
        pos += perBreak;
    // Text offsets run from 1 to length + 1. With "abc" and then "de" on a new line and 1
    // character per break, item 1 at offset 1 gives 3 + 1 + 0 = 4.
    if (item.IsText())
        return pos + std::clamp(offset, 1, item.TextLength() + 1) - 1;
    return pos + std::clamp(offset, 0, Length(item));
}

bool RVGetItemAt(const TCustomRichView* rv, int linear, int& itemNo, int& offset)
{
    const auto& items = rv->_Data().Items;
    itemNo = offset = -1;
    if (items.empty())
        return false;
    const int perBreak = RVCharsPerLineBreak();
    const auto after = [&](int i) { return items[i].IsText() ? items[i].TextLength() + 1 : 1; };
    int pos = 0;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        if (i > 0 && items[i].FromNewLine()) {
            // The line break's characters, and the position before them, belong to the
            // end of the item before it.
            if (linear < pos + perBreak) {
                itemNo = i - 1;
                offset = after(i - 1);
                return true;
            }
            pos += perBreak;
        }
        const int length = Length(items[i]);
        // Items of length 0, such as list markers, never pass this test, so a position goes to the
        // next item that has characters.
        if (linear < pos + length) {
            itemNo = i;
            offset = items[i].IsText() ? 1 + std::max(linear - pos, 0) : 0;
            return true;
        }
        pos += length;
    }
    itemNo = static_cast<int>(items.size()) - 1;
    offset = after(itemNo);
    return true;
}

int RVGetLinearLength(const TCustomRichView* rv)
{
    const int count = rv->ItemCount();
    return count == 0 ? 0 : RVGetLinearPos(rv, count - 1, rv->GetOffsAfterItem(count - 1));
}

void RVGetSelection(const TCustomRichView* rv, int& start, int& length)
{
    int startItemNo, startOffs, endItemNo, endOffs;
    rv->GetSelectionBounds(startItemNo, startOffs, endItemNo, endOffs, false);
    if (startItemNo < 0) {
        start = length = 0;
        return;
    }
    start = RVGetLinearPos(rv, startItemNo, startOffs);
    length = RVGetLinearPos(rv, endItemNo, endOffs) - start;
}

void RVSetSelection(TCustomRichView* rv, int start, int length)
{
    const int total = RVGetLinearLength(rv);
    // Widened because start + length can overflow an int. The end counts from the unclamped start:
    // -2 with length 5 selects 0 to 3.
    const long long end = static_cast<long long>(start) + length;
    int startItemNo, startOffs, endItemNo, endOffs;
    if (!RVGetItemAt(rv, std::clamp(start, 0, total), startItemNo, startOffs))
        return;
    RVGetItemAt(rv, static_cast<int>(std::clamp<long long>(end, 0, total)), endItemNo, endOffs);
    rv->SetSelectionBounds(startItemNo, startOffs, endItemNo, endOffs);
}

int RVGetLinearCaretPos(const TCustomRichView* rv)
{
    int start, length;
    RVGetSelection(rv, start, length);
    return start + length;
}

void RVSetLinearCaretPos(TCustomRichView* rv, int pos)
{
    RVSetSelection(rv, pos, 0);
}

} // namespace RichView
