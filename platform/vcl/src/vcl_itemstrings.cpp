// The list controls' items and owner draw.
#include "vcl_itemstrings.h"

#include "platform/vcl/vcl_exceptions.h"
#include "vcl_resources.h"

#include <platform/codepage.h>
#include <platform/resources.h>

#include <algorithm>
#include <string>

namespace Vcl::Private {

namespace {

// Each entry pairs a string id with its German and its English text. Add and Insert raise this one
// when the window refuses a line.
constexpr platform::ResourceString kStrings[] = {
    {IDS_INSERT_LINE_ERROR, u"Zeile kann nicht eingef\u00FCgt werden", u"Unable to insert a line"},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

} // namespace

LRESULT TItemStrings::Send_(UINT msg, WPARAM wParam, LPARAM lParam) const
{
    return platform::SendMessageW(m_control->Handle(), msg, wParam, lParam);
}

// The valid range runs from 0 to count - 1. Insert passes its count plus one so that the position
// after the last item is allowed: with three items Insert(3) passes the check, while Get(3)
// raises.
void TItemStrings::CheckIndex_(int index, int count) const
{
    if (index < 0 || index >= count)
        ErrRes<EStringListError>(IDS_LIST_INDEX_ERROR, index);
}

void TItemStrings::SetSorted(bool value)
{
    // Over a window only the flag changes here, which makes Insert refuse; the rows stay as the
    // window has them. Without a window the kept list is put in order at once, because Add finds
    // its place by assuming that order. Switching the flag off does not bring an earlier order
    // back.
    m_sorted = value;
    if (value && !m_control->HandleAllocated())
        m_kept.Sort();
}

int TItemStrings::GetCount() const
{
    if (!m_control->HandleAllocated())
        return m_kept.Count();
    return int(Send_(m_messages.Count, 0, 0));
}

AnsiString TItemStrings::Get(int index) const
{
    CheckIndex_(index, GetCount());
    if (!m_control->HandleAllocated())
        return m_kept.Strings(index);
    // The length leaves out the terminator, so the buffer below gets one unit more. An empty item
    // and a negative error answer both end as an empty string.
    const LRESULT length = Send_(m_messages.TextLength, WPARAM(index), 0);
    if (length <= 0)
        return AnsiString();
    std::u16string buffer(std::size_t(length) + 1, u'\0');
    const LRESULT got = Send_(m_messages.Text, WPARAM(index), reinterpret_cast<LPARAM>(buffer.data()));
    // Cuts the terminator off and keeps an error answer from becoming a huge size: for a length of
    // 5 the buffer has 6 units, an answer of 5 leaves 5, and -1 leaves 0.
    buffer.resize(std::size_t(std::clamp<LRESULT>(got, 0, length)));
    return WindowTextToAnsi(buffer);
}

TObject* TItemStrings::GetObject(int index) const
{
    CheckIndex_(index, GetCount());
    if (!m_control->HandleAllocated())
        return m_kept.Objects(index);
    return reinterpret_cast<TObject*>(Send_(m_messages.GetData, WPARAM(index), 0));
}

void TItemStrings::PutObject(int index, TObject* object)
{
    CheckIndex_(index, GetCount());
    if (!m_control->HandleAllocated())
        m_kept.SetObjects(index, object);
    else
        Send_(m_messages.SetData, WPARAM(index), reinterpret_cast<LPARAM>(object));
}

int TItemStrings::Add(const AnsiString& s)
{
    if (!m_control->HandleAllocated()) {
        if (!m_sorted)
            return m_kept.Add(s);
        // The kept list itself stays unsorted, so that the indexes a window's items
        // were kept under stay valid; a sorted list adds in its order.
        int index = 0;
        // Equal texts are passed over, so a new duplicate lands behind the old ones: adding "b" to
        // "a", "b", "c" gives index 2.
        while (index < m_kept.Count() && AnsiCompareText(m_kept.Strings(index), s) <= 0)
            ++index;
        m_kept.Insert(index, s);
        return index;
    }
    const std::u16string wide = AnsiToWindowText(s);
    // The answer is the row the window chose, which in a sorting window need not be the last one.
    // Negative answers are errors and raise below.
    const LRESULT index = Send_(m_messages.Add, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    if (index < 0)
        ErrRes<EOutOfResources>(IDS_INSERT_LINE_ERROR);
    return int(index);
}

void TItemStrings::Insert(int index, const AnsiString& s)
{
    if (m_sorted)
        ErrRes<EStringListError>(IDS_SORTED_LIST_ERROR);
    // The sorted test comes first, so a sorted list raises its own error even for an index that is
    // also out of range.
    CheckIndex_(index, GetCount() + 1);
    if (!m_control->HandleAllocated()) {
        m_kept.Insert(index, s);
        return;
    }
    const std::u16string wide = AnsiToWindowText(s);
    if (Send_(m_messages.Insert, WPARAM(index), reinterpret_cast<LPARAM>(wide.c_str())) < 0)
        ErrRes<EOutOfResources>(IDS_INSERT_LINE_ERROR);
}

void TItemStrings::Delete(int index)
{
    CheckIndex_(index, GetCount());
    if (!m_control->HandleAllocated())
        m_kept.Delete(index);
    else
        Send_(m_messages.Delete, WPARAM(index), 0);
}

void TItemStrings::Clear()
{
    if (!m_control->HandleAllocated())
        m_kept.Clear();
    else
        Send_(m_messages.Reset, 0, 0);
    // Runs for the kept list as well as for the window, after the items are gone.
    if (OnCleared)
        OnCleared();
}

void TItemStrings::SetUpdateState(bool updating)
{
    if (!m_control->HandleAllocated())
        return;
    // The parameter is the redraw flag, the reverse of `updating`: true sends 0 and stops
    // painting. The refresh at the end shows what changed while painting was off.
    Send_(platform::WM_SETREDRAW, WPARAM(!updating), 0);
    if (!updating)
        m_control->Refresh();
}

// The window must exist already, since GetCount answers for the kept list otherwise. For kept
// items "c", "a", "b" a sorting window holds a, b, c with the data 1, 2, 0, and the result is {2,
// 0, 1}: "c" went to row 2, "a" to row 0, "b" to row 1.
std::vector<int> TItemStrings::TakeIntoWindow_()
{
    // Each item first carries its kept index as its data, so that where a sorting
    // window put it can be read back once all are in.
    const int count = m_kept.Count();
    for (int i = 0; i < count; ++i) {
        const std::u16string wide = AnsiToWindowText(m_kept.Strings(i));
        const LRESULT index = Send_(m_messages.Add, 0, reinterpret_cast<LPARAM>(wide.c_str()));
        if (index >= 0)
            Send_(m_messages.SetData, WPARAM(index), LPARAM(i));
    }
    // An item the window did not accept keeps -1 here.
    std::vector<int> rows(std::size_t(count), -1);
    const int added = GetCount();
    for (int row = 0; row < added; ++row) {
        const auto kept = int(Send_(m_messages.GetData, WPARAM(row), 0));
        if (kept >= 0 && kept < count) {
            rows[std::size_t(kept)] = row;
            // The real object replaces the temporary index. Reading and writing in one pass works
            // because setting an item's data moves no row.
            Send_(m_messages.SetData, WPARAM(row), reinterpret_cast<LPARAM>(m_kept.Objects(kept)));
        }
    }
    // Must come last: the objects are read from the kept list in the loop above.
    m_kept.Clear();
    return rows;
}

// Call this while the window still exists. Get and GetObject then read from the window, so
// clearing the kept list first loses nothing.
void TItemStrings::KeepFromWindow_()
{
    const int count = GetCount();
    m_kept.Clear();
    for (int i = 0; i < count; ++i)
        m_kept.AddObject(Get(i), GetObject(i));
}

void DrawListItem(TCanvas& canvas, TWinControl& control, const platform::DRAWITEMSTRUCT& item,
                  const std::function<void(int index, const TRect& rect, unsigned state)>& draw)
{
    const unsigned state = item.itemState & 0xFFFF;
    canvas.SetHandle(item.hDC);
    try {
        canvas.SetFont(control.Font());
        canvas.SetBrush(control.Brush());
        // The unsigned itemID of an empty list, 0xFFFFFFFF, becomes -1 here, which the tests below
        // take as no item.
        const int index = int(item.itemID);
        if (index >= 0 && (state & platform::ODS_SELECTED)) {
            canvas.Brush()->SetColor(clHighlight);
            canvas.Font()->SetColor(clHighlightText);
        }
        if (index >= 0)
            draw(index, item.rcItem, state);
        else
            canvas.FillRect(item.rcItem);
        // Drawn after the content, which would otherwise cover it, and outside the index test, so
        // an empty list with the focus shows it too.
        if (state & platform::ODS_FOCUS)
            platform::DrawFocusRect(item.hDC, &item.rcItem);
    } catch (...) {
        canvas.SetHandle(nullptr);
        throw;
    }
    canvas.SetHandle(nullptr);
}

} // namespace Vcl::Private
