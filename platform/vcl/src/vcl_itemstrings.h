// The items of the list controls (list box, combo box) over their native windows,
// and the owner draw both share.
//
// Over a window the texts and objects (the item data) live in the window; an index
// out of range raises EStringListError "List index out of bounds (%d)" and Insert
// into a sorted list "Operation not allowed on sorted list", before the window is
// asked. Without a window they live in Kept(), which TakeIntoWindow_ hands to a new
// window and KeepFromWindow_ fills from the window before it goes.
#pragma once

#include "platform/vcl/vcl_controls.h"
#include "platform/vcl/vcl_strings.h"

#include <functional>
#include <vector>

namespace Vcl::Private {

// The native class's messages for the items.
struct TItemMessages
{
    UINT Add, Insert, Delete, Reset, Count, Text, TextLength, GetData, SetData;
};

class TItemStrings : public TStrings
{
public:
    TItemStrings(TWinControl* control, const TItemMessages& messages)
        : m_control(control), m_messages(messages)
    {}

    int Add(const AnsiString& s) override;
    void Clear() override;
    void Delete(int index) override;
    void Insert(int index, const AnsiString& s) override;

    // Insert raises, Add keeps the order (the window's or the kept list's).
    void SetSorted(bool value);
    // Runs after Clear, to forget what the owner kept beside the items.
    std::function<void()> OnCleared;

    TStringList& Kept() noexcept { return m_kept; }
    // The kept items into the window; answers the row each kept index went to.
    std::vector<int> TakeIntoWindow_();
    // The window's items into the kept list, in the window's order.
    void KeepFromWindow_();

protected:
    AnsiString Get(int index) const override;
    int GetCount() const override;
    TObject* GetObject(int index) const override;
    void PutObject(int index, TObject* object) override;
    // WM_SETREDRAW false and true, then one repaint.
    void SetUpdateState(bool updating) override;

private:
    LRESULT Send_(UINT msg, WPARAM wParam, LPARAM lParam) const;
    void CheckIndex_(int index, int count) const;

    TWinControl* m_control;
    TItemMessages m_messages;
    TStringList m_kept;
    bool m_sorted = false;
};

// The owner-draw steps of a WM_DRAWITEM reflected to a list control: the canvas lent
// the device context with the control's font and brush (clHighlight and
// clHighlightText for a selected item), `draw` for an item or a fill of the rectangle
// for itemID -1, then DrawFocusRect for odFocused; the canvas lets go after, also
// when `draw` raises.
void DrawListItem(TCanvas& canvas, TWinControl& control, const platform::DRAWITEMSTRUCT& item,
                  const std::function<void(int index, const TRect& rect, unsigned state)>& draw);

} // namespace Vcl::Private
