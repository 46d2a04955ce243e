/*
 * Keeps a view's selection as two positions, each an item number and an offset, and gets text out
 * of a range of items. The ends are stored in the order they were set, so the start may lie behind
 * the end; code that walks the range first asks GetSelectionBounds for normalized ends. Changes go
 * through SetSelection_, which clamps both ends and raises OnSelect if something moved.
 * ClampSelection_ repeats this after the items have changed.
 */
#include "rv_items.h"

#include <algorithm>

namespace RichView {

using namespace Vcl;

// Offsets of a text item run from 1 to its length plus 1, so "abc" has 1 to 4. Other items have 0
// before and 1 after.
int TCustomRichView::GetOffsBeforeItem(int itemNo) const
{
    CheckItem_(itemNo);
    return m_data->Items[itemNo].IsText() ? 1 : 0;
}

int TCustomRichView::GetOffsAfterItem(int itemNo) const
{
    CheckItem_(itemNo);
    const TRVItem& item = m_data->Items[itemNo];
    return item.IsText() ? item.TextLength() + 1 : 1;
}

void TCustomRichView::GetSelectionBounds(int& startItemNo, int& startOffs, int& endItemNo, int& endOffs,
                                         bool normalize) const
{
    startItemNo = m_selStartItem;
    startOffs = m_selStartOffs;
    endItemNo = m_selEndItem;
    endOffs = m_selEndOffs;
    // Item and offset are swapped together, and offsets decide only when both ends are in the same
    // item.
    if (normalize && (endItemNo < startItemNo || (endItemNo == startItemNo && endOffs < startOffs))) {
        std::swap(startItemNo, endItemNo);
        std::swap(startOffs, endOffs);
    }
}

void TCustomRichView::SetSelectionBounds(int startItemNo, int startOffs, int endItemNo, int endOffs)
{
    SetSelection_(startItemNo, startOffs, endItemNo, endOffs);
}

// Clamps to the document (all -1 when it is empty) and raises OnSelect when the
// selection changed.
void TCustomRichView::SetSelection_(int startItemNo, int startOffs, int endItemNo, int endOffs)
{
    const int count = ItemCount();
    // The item number must be clamped first, because the offset's limits are those of the item
    // finally chosen.
    const auto clamp = [&](int& itemNo, int& offs) {
        if (count == 0) {
            itemNo = offs = -1;
            return;
        }
        itemNo = std::clamp(itemNo, 0, count - 1);
        offs = std::clamp(offs, GetOffsBeforeItem(itemNo), GetOffsAfterItem(itemNo));
    };
    clamp(startItemNo, startOffs);
    clamp(endItemNo, endOffs);
    const bool changed = startItemNo != m_selStartItem || startOffs != m_selStartOffs ||
                         endItemNo != m_selEndItem || endOffs != m_selEndOffs;
    m_selStartItem = startItemNo;
    m_selStartOffs = startOffs;
    m_selEndItem = endItemNo;
    m_selEndOffs = endOffs;
    // Raised once the new bounds are stored, so a handler that asks for the selection sees them.
    if (changed)
        SelectionChanged();
}

// After a change of the items: the selection stays where it was as far as it still
// exists; a new document's selection is before its first item.
void TCustomRichView::ClampSelection_()
{
    // The offset 0 is clamped to 1 if the first item is text.
    if (m_selStartItem < 0 && ItemCount() > 0)
        SetSelection_(0, 0, 0, 0);
    else
        SetSelection_(m_selStartItem, m_selStartOffs, m_selEndItem, m_selEndOffs);
}

void TCustomRichView::SelectionChanged()
{
    if (OnSelect)
        OnSelect(this);
}

bool TCustomRichView::SelectionExists() const
{
    return m_selStartItem != m_selEndItem || m_selStartOffs != m_selEndOffs;
}

void TCustomRichView::Deselect()
{
    // Collapses the selection onto its end as stored, which is the first position in the document
    // if it was made backwards.
    SetSelection_(m_selEndItem, m_selEndOffs, m_selEndItem, m_selEndOffs);
}

void TCustomRichView::SelectAll()
{
    if (ItemCount() == 0)
        return;
    SetSelection_(0, GetOffsBeforeItem(0), ItemCount() - 1, GetOffsAfterItem(ItemCount() - 1));
}

WideString TCustomRichView::GetRangeTextW(int startItemNo, int startOffs, int endItemNo, int endOffs) const
{
    return RangeText_(startItemNo, startOffs, endItemNo, endOffs, 0, false);
}

// Expects the start not to lie behind the end, since the loop only runs forward. Checkpoints and
// other items that are neither text, marker nor break add no characters.
WideString TCustomRichView::RangeText_(int startItemNo, int startOffs, int endItemNo, int endOffs,
                                       int breakWidth, bool skipBreaks) const
{
    if (ItemCount() == 0 || startItemNo < 0)
        return {};
    CheckItem_(startItemNo);
    CheckItem_(endItemNo);
    WideString text;
    bool any = false;
    for (int i = startItemNo; i <= endItemNo; ++i) {
        const TRVItem& item = m_data->Items[i];
        if (skipBreaks && item.StyleNo == rvsBreak)
            continue;
        // The line end goes in front of an item that begins a line, so the text neither starts nor
        // ends with an extra one.
        if (any && item.FromNewLine())
            text += u"\r\n";
        any = true;
        if (item.StyleNo == rvsBreak) {
            for (int k = 0; k < breakWidth; ++k)
                text += u'-';
        }
        const int from = i == startItemNo ? startOffs : GetOffsBeforeItem(i);
        const int to = i == endItemNo ? endOffs : GetOffsAfterItem(i);
        if (item.IsText()) {
            const WideString whole = GetItemTextW(i);
            // For "hello" with offsets 2 to 4, first is 1 and last is 3, which gives "el".
            const int first = std::max(from, 1) - 1;
            const int last = std::min(to, whole.Length() + 1) - 1;
            if (last > first)
                text += WideString(whole.c_str() + first, last - first);
        } else if (item.StyleNo == rvsListMarker && from == 0 && to == 1) {
            text += WideString(GetListMarkerText(i));
            text += u'\t';
        }
    }
    return text;
}

WideString TCustomRichView::GetSelTextW() const
{
    int startItemNo, startOffs, endItemNo, endOffs;
    GetSelectionBounds(startItemNo, startOffs, endItemNo, endOffs, true);
    return GetRangeTextW(startItemNo, startOffs, endItemNo, endOffs);
}

AnsiString TCustomRichView::GetSelText() const
{
    return AnsiString(GetSelTextW());
}

} // namespace RichView
