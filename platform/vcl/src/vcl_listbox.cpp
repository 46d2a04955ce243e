// TCustomListBox, TListBox and the list box's items.
#include "platform/vcl/vcl_listbox.h"

#include "platform/vcl/vcl_exceptions.h"
#include "vcl_itemstrings.h"
#include "vcl_resources.h"

#include <platform/codepage.h>

#include <string>

namespace Vcl {

namespace {

// TItemMessages is filled by position, so each LB_ message must stay in its slot. Two swapped
// entries would still compile, and the item strings would then send the wrong message to the
// window.
constexpr Private::TItemMessages kListBoxMessages = {
    platform::LB_ADDSTRING,    platform::LB_INSERTSTRING, platform::LB_DELETESTRING,
    platform::LB_RESETCONTENT, platform::LB_GETCOUNT,     platform::LB_GETTEXT,
    platform::LB_GETTEXTLEN,   platform::LB_GETITEMDATA,  platform::LB_SETITEMDATA};

constexpr const char* kListBoxStyleIdentifiers[] = {"lbStandard", "lbOwnerDrawFixed", "lbOwnerDrawVariable"};

} // namespace

const TTypeInfo kTListBoxStyleTypeInfo = EnumType("TListBoxStyle", kListBoxStyleIdentifiers);
const TTypeInfo kTDrawItemEventTypeInfo = MethodType<TDrawItemEvent>("TDrawItemEvent");
const TTypeInfo kTMeasureItemEventTypeInfo = MethodType<TMeasureItemEvent>("TMeasureItemEvent");

// ---- TCustomListBox --------------------------------------------------------------------------

TClass TCustomListBox::ClassInfo()
{
    static constexpr TMessageEntry kMessages[] = {
        MessageHandler<&TCustomListBox::CNCommand>(CN_COMMAND),
        MessageHandler<&TCustomListBox::CNDrawItem>(CN_DRAWITEM),
        MessageHandler<&TCustomListBox::CNMeasureItem>(CN_MEASUREITEM),
    };
    // No factory and no properties at this level: TListBox supplies both. The message table above
    // is registered here, on the class that owns the handlers.
    static constexpr TClassInfo kClass = {
        "TCustomListBox", &TWinControl::ClassInfo, nullptr, nullptr, {}, {}, {}, {}, kMessages};
    return &kClass;
}

TClass TCustomListBox::ClassType() const
{
    return ClassInfo();
}

TClass TListBox::ClassInfo()
{
    namespace P = ControlProps;
    using L = TCustomListBox;
    // The accessors come from TCustomListBox, where the state lives. The default of true for
    // TabStop agrees with the SetTabStop(true) in that class's constructor; change one and the
    // other has to follow.
    static constexpr TPropInfo kProperties[] = {
        P::Align,
        P::Anchors,
        P::BevelEdges,
        P::BevelInner,
        P::BevelKind,
        P::BevelOuter,
        P::BiDiMode,
        {"BorderStyle", &kTBorderStyleTypeInfo, Read<&L::BorderStyle>, Write<&L::SetBorderStyle>,
         Vcl::Default(bsSingle)},
        P::WindowColor,
        {"Columns", &kIntegerTypeInfo, Read<&L::Columns>, Write<&L::SetColumns>, Vcl::Default(0)},
        P::Constraints,
        P::Ctl3D,
        P::DragCursor,
        P::DragKind,
        P::DragMode,
        P::Enabled,
        {"ExtendedSelect", &kBooleanTypeInfo, Read<&L::ExtendedSelect>, Write<&L::SetExtendedSelect>,
         Vcl::Default(true)},
        P::Font,
        {"IntegralHeight", &kBooleanTypeInfo, Read<&L::IntegralHeight>, Write<&L::SetIntegralHeight>,
         Vcl::Default(false)},
        {"ItemHeight", &kIntegerTypeInfo, Read<&L::GetItemHeight_>, Write<&L::SetItemHeight>,
         Vcl::Default(16)},
        {"Items", &ClassTypeInfo<TStrings>, Read<&L::GetItems_>, Write<&L::SetItems>},
        {"MultiSelect", &kBooleanTypeInfo, Read<&L::MultiSelect>, Write<&L::SetMultiSelect>,
         Vcl::Default(false)},
        P::ParentBiDiMode,
        P::ParentWindowColor,
        P::ParentCtl3D,
        P::ParentFont,
        P::ParentShowHint,
        P::PopupMenu,
        P::ShowHint,
        {"Sorted", &kBooleanTypeInfo, Read<&L::Sorted>, Write<&L::SetSorted>, Vcl::Default(false)},
        {"Style", &kTListBoxStyleTypeInfo, Read<&L::Style>, Write<&L::SetStyle>, Vcl::Default(lbStandard)},
        P::TabOrder,
        {"TabStop", &kBooleanTypeInfo, Read<&TWinControl::TabStop>, Write<&TWinControl::SetTabStop>,
         Vcl::Default(true)},
        {"TabWidth", &kIntegerTypeInfo, Read<&L::TabWidth>, Write<&L::SetTabWidth>, Vcl::Default(0)},
        P::Visible,
        P::OnClick,
        P::OnContextPopup,
        P::OnDblClick,
        P::OnDragDrop,
        P::OnDragOver,
        {"OnDrawItem", &kTDrawItemEventTypeInfo, Read<&L::OnDrawItem>, Write<&L::OnDrawItem>},
        P::OnEndDock,
        P::OnEndDrag,
        P::OnEnter,
        P::OnExit,
        P::OnKeyDown,
        P::OnKeyPress,
        P::OnKeyUp,
        {"OnMeasureItem", &kTMeasureItemEventTypeInfo, Read<&L::OnMeasureItem>, Write<&L::OnMeasureItem>},
        P::OnMouseDown,
        P::OnMouseMove,
        P::OnMouseUp,
        P::OnStartDock,
        P::OnStartDrag,
    };
    static constexpr TClassInfo kClass = {
        "TListBox", &TCustomListBox::ClassInfo, &ComponentFactory<TListBox>, nullptr, {}, kProperties};
    return &kClass;
}

TClass TListBox::ClassType() const
{
    return ClassInfo();
}

// While there is no window, m_keptItemIndex, m_keptTopIndex and m_keptSelected stand in for what a
// list box window would hold. DestroyWnd fills them and CreateWnd hands them back. Once a window
// exists the accessors ask it instead, so a new accessor needs both branches.
TCustomListBox::TCustomListBox(TComponent* owner)
    : TWinControl(owner), m_items(std::make_unique<Private::TItemStrings>(this, kListBoxMessages))
{
    // Indexes into cleared lines mean nothing, so the kept selection and scroll position go with
    // the lines.
    m_items->OnCleared = [this] {
        // Reading the items clears them first; what was read beside them stays.
        if (ComponentState().Contains(csLoading))
            return;
        m_keptItemIndex = -1;
        m_keptTopIndex = 0;
        m_keptSelected.clear();
    };
    SetControlStyle({csSetCaption, csDoubleClicks});
    SetBounds(Left(), Top(), 121, 97);
    SetTabStop(true);
    SetParentColor(false);
}

TCustomListBox::~TCustomListBox() = default;

TStrings* TCustomListBox::Items() noexcept
{
    return m_items.get();
}

LRESULT TCustomListBox::Send_(UINT msg, WPARAM wParam, LPARAM lParam)
{
    return platform::SendMessageW(Handle(), msg, wParam, lParam);
}

void TCustomListBox::SetBorderStyle(TBorderStyle value)
{
    if (m_borderStyle == value)
        return;
    m_borderStyle = value;
    RecreateWnd();
}

void TCustomListBox::SetColumns(int value)
{
    if (m_columns == value)
        return;
    // LBS_MULTICOLUMN is decided in CreateParams, so only a step between zero and non-zero columns
    // needs a new window. From 2 to 3 columns just the width is sent: a control 121 wide gives 121
    // / 3 = 40 pixels per column.
    const bool styleChanges = (m_columns == 0) != (value == 0);
    m_columns = value;
    if (styleChanges)
        RecreateWnd();
    else if (HandleAllocated() && value > 0)
        Send_(platform::LB_SETCOLUMNWIDTH, WPARAM(Width() / value), 0);
}

void TCustomListBox::SetExtendedSelect(bool value)
{
    if (m_extendedSelect == value)
        return;
    m_extendedSelect = value;
    RecreateWnd();
}

void TCustomListBox::SetIntegralHeight(bool value)
{
    if (m_integralHeight == value)
        return;
    m_integralHeight = value;
    RecreateWnd();
}

int TCustomListBox::ItemHeight()
{
    // In lbStandard the window chooses its own row height, so it is asked. The owner-drawn styles,
    // and a control without a window, answer with the stored value.
    if (HandleAllocated() && m_style == lbStandard)
        return int(Send_(platform::LB_GETITEMHEIGHT, 0, 0));
    return m_itemHeight;
}

void TCustomListBox::SetItemHeight(int value)
{
    if (value <= 0 || m_itemHeight == value)
        return;
    m_itemHeight = value;
    // In lbOwnerDrawVariable each row has its own height, supplied through CNMeasureItem, and this
    // message would change row 0 alone. In the other styles index 0 stands for the whole list.
    if (HandleAllocated() && m_style != lbOwnerDrawVariable)
        Send_(platform::LB_SETITEMHEIGHT, 0, LPARAM(value));
}

void TCustomListBox::SetMultiSelect(bool value)
{
    if (m_multiSelect == value)
        return;
    m_multiSelect = value;
    RecreateWnd();
}

void TCustomListBox::SetSorted(bool value)
{
    if (m_sorted == value)
        return;
    m_sorted = value;
    // The strings learn of the setting before the window is made again, so that they and LBS_SORT
    // already agree when CreateWnd puts the lines back.
    m_items->SetSorted(value);
    RecreateWnd();
}

void TCustomListBox::SetStyle(TListBoxStyle value)
{
    if (m_style == value)
        return;
    m_style = value;
    RecreateWnd();
}

void TCustomListBox::SetTabWidth(int value)
{
    if (value < 0 || m_tabWidth == value)
        return;
    m_tabWidth = value;
    RecreateWnd();
}

int TCustomListBox::ItemIndex()
{
    if (!HandleAllocated())
        return m_keptItemIndex;
    // With multiple selection there is no single current row, so the row that has the caret is
    // taken as the item index.
    return int(Send_(m_multiSelect ? platform::LB_GETCARETINDEX : platform::LB_GETCURSEL, 0, 0));
}

void TCustomListBox::SetItemIndex(int value)
{
    // An index out of range is not an error here: it becomes -1, which means no item. Selected and
    // SetSelected raise for the same input.
    if (value < 0 || value >= Count())
        value = -1;
    if (!HandleAllocated()) {
        m_keptItemIndex = value;
        return;
    }
    if (ItemIndex() == value)
        return;
    if (m_multiSelect)
        Send_(platform::LB_SETCARETINDEX, WPARAM(value), 0);
    else
        Send_(platform::LB_SETCURSEL, WPARAM(value), 0);
}

bool TCustomListBox::Selected(int index)
{
    if (index < 0 || index >= Count())
        Private::ErrRes<EStringListError>(Private::IDS_LIST_INDEX_ERROR, index);
    if (!HandleAllocated()) {
        if (!m_multiSelect)
            return index == m_keptItemIndex;
        return std::find(m_keptSelected.begin(), m_keptSelected.end(), index) != m_keptSelected.end();
    }
    // LB_GETSEL gives a positive value for a selected row, 0 for an unselected one and LB_ERR,
    // which is negative, on failure, so a plain non-zero test would count a failure as selected.
    return Send_(platform::LB_GETSEL, WPARAM(index), 0) > 0;
}

void TCustomListBox::SetSelected(int index, bool value)
{
    if (index < 0 || index >= Count())
        Private::ErrRes<EStringListError>(Private::IDS_LIST_INDEX_ERROR, index);
    if (!HandleAllocated()) {
        if (!m_multiSelect) {
            if (value)
                m_keptItemIndex = index;
            else if (m_keptItemIndex == index)
                m_keptItemIndex = -1;
            return;
        }
        // Erasing first keeps an index from being listed twice when it is selected again; SelCount
        // returns the size of this vector.
        std::erase(m_keptSelected, index);
        if (value)
            m_keptSelected.push_back(index);
        return;
    }
    // LB_SETSEL is for multiple selection only. In a single-selection box, deselecting acts only
    // when the row is the current one: with row 5 current, SetSelected(2, false) must leave row 5
    // alone.
    if (m_multiSelect)
        Send_(platform::LB_SETSEL, WPARAM(value), LPARAM(index));
    else if (value)
        Send_(platform::LB_SETCURSEL, WPARAM(index), 0);
    else if (ItemIndex() == index)
        Send_(platform::LB_SETCURSEL, WPARAM(-1), 0);
}

int TCustomListBox::SelCount()
{
    if (!m_multiSelect)
        return ItemIndex() >= 0 ? 1 : 0;
    if (!HandleAllocated())
        return int(m_keptSelected.size());
    return int(Send_(platform::LB_GETSELCOUNT, 0, 0));
}

void TCustomListBox::SelectAll()
{
    if (!m_multiSelect)
        return;
    for (int i = 0; i < Count(); ++i)
        SetSelected(i, true);
}

void TCustomListBox::ClearSelection()
{
    if (!m_multiSelect) {
        SetItemIndex(-1);
        return;
    }
    for (int i = 0; i < Count(); ++i)
        SetSelected(i, false);
}

void TCustomListBox::DeleteSelected()
{
    if (!m_multiSelect) {
        if (const int index = ItemIndex(); index >= 0)
            m_items->Delete(index);
        return;
    }
    // Going down keeps the numbers of the rows still to be visited. With rows 1 and 3 selected, 3
    // goes first and 1 is still row 1; going up, deleting 1 would turn 3 into 2 just as the loop
    // moves on to 2 and beyond.
    for (int i = Count() - 1; i >= 0; --i)
        if (Selected(i))
            m_items->Delete(i);
}

int TCustomListBox::TopIndex()
{
    if (!HandleAllocated())
        return m_keptTopIndex;
    return int(Send_(platform::LB_GETTOPINDEX, 0, 0));
}

void TCustomListBox::SetTopIndex(int value)
{
    if (!HandleAllocated()) {
        m_keptTopIndex = value;
        return;
    }
    Send_(platform::LB_SETTOPINDEX, WPARAM(value), 0);
}

TRect TCustomListBox::ItemRect(int index)
{
    TRect r{0, 0, 0, 0};
    const int count = Count();
    // One past the end is a valid request and gives the place a further row would take. If the
    // last row spans 32 to 48, the result spans 48 to 64. The call below asks for an existing row,
    // so it recurses once only. Other indexes out of range give an empty rectangle.
    if (index == count && count > 0) {
        // Just below the last row.
        r = ItemRect(count - 1);
        platform::OffsetRect(&r, 0, r.bottom - r.top);
        return r;
    }
    if (index < 0 || index > count)
        return r;
    Send_(platform::LB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&r));
    return r;
}

// Walks the rows from the first visible one and stops at the first row that starts below the
// client area, so the cost follows what is on screen and not the item count. A miss gives -1, or
// Count() when existing is false, which a caller can use as an insertion position.
int TCustomListBox::ItemAtPos(TPoint pos, bool existing)
{
    const int count = Count();
    const TRect client = ClientRect();
    if (platform::PtInRect(&client, pos)) {
        for (int i = std::max(0, TopIndex()); i < count; ++i) {
            const TRect r = ItemRect(i);
            if (r.top >= client.bottom)
                break;
            if (platform::PtInRect(&r, pos))
                return i;
        }
    }
    return existing ? -1 : count;
}

void TCustomListBox::CreateParams(TCreateParams& params)
{
    // Indexed by the value of TListBoxStyle, so the entries must keep the order of the
    // enumeration.
    static constexpr ::DWORD kStyles[] = {0, platform::LBS_OWNERDRAWFIXED, platform::LBS_OWNERDRAWVARIABLE};
    TWinControl::CreateParams(params);
    CreateSubClass(params, u"ListBox");
    params.Style |= platform::WS_HSCROLL | platform::WS_VSCROLL | platform::LBS_HASSTRINGS |
                    platform::LBS_NOTIFY | kStyles[int(m_style)];
    if (m_sorted)
        params.Style |= platform::LBS_SORT;
    // ExtendedSelect only picks between the two multiple-selection styles; without MultiSelect it
    // has no effect on the window.
    if (m_multiSelect)
        params.Style |= m_extendedSelect ? platform::LBS_EXTENDEDSEL : platform::LBS_MULTIPLESEL;
    if (!m_integralHeight)
        params.Style |= platform::LBS_NOINTEGRALHEIGHT;
    if (m_columns > 0)
        params.Style |= platform::LBS_MULTICOLUMN;
    if (m_tabWidth > 0)
        params.Style |= platform::LBS_USETABSTOPS;
    if (m_borderStyle == bsSingle) {
        if (Ctl3D())
            params.ExStyle |= platform::WS_EX_CLIENTEDGE;
        else
            params.Style |= platform::WS_BORDER;
    }
}

void TCustomListBox::CreateWnd()
{
    TWinControl::CreateWnd();
    if (m_tabWidth > 0) {
        const int stops = m_tabWidth;
        // With a count of one, the list box repeats the single distance across the whole row, so
        // one number is enough for every tab.
        Send_(platform::LB_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&stops));
    }
    if (m_columns > 0)
        Send_(platform::LB_SETCOLUMNWIDTH, WPARAM(Width() / m_columns), 0);
    if (m_style == lbOwnerDrawFixed)
        Send_(platform::LB_SETITEMHEIGHT, 0, LPARAM(m_itemHeight));
    if (m_items->Kept().Count() == 0 && m_keptItemIndex < 0)
        return;
    // The kept state is copied and reset before the lines move into the window. From here on the
    // window is the owner, and the copies cannot be altered by anything that happens during the
    // move.
    const int itemIndex = m_keptItemIndex;
    const int topIndex = m_keptTopIndex;
    const std::vector<int> selected = m_keptSelected;
    m_keptItemIndex = -1;
    m_keptTopIndex = 0;
    m_keptSelected.clear();
    m_items->BeginUpdate();
    try {
        const std::vector<int> rows = m_items->TakeIntoWindow_();
        const auto row = [&](int kept) {
            return kept >= 0 && kept < int(rows.size()) ? rows[std::size_t(kept)] : -1;
        };
        if (m_multiSelect)
            for (int index : selected)
                if (row(index) >= 0)
                    Send_(platform::LB_SETSEL, 1, LPARAM(row(index)));
        SetItemIndex(row(itemIndex));
        SetTopIndex(topIndex);
    } catch (...) {
        m_items->EndUpdate();
        throw;
    }
    m_items->EndUpdate();
}

void TCustomListBox::DestroyWnd()
{
    if (HandleAllocated()) {
        std::vector<int> selected;
        if (m_multiSelect)
            for (int i = 0; i < Count(); ++i)
                if (Send_(platform::LB_GETSEL, WPARAM(i), 0) > 0)
                    selected.push_back(i);
        // Everything is read while the window still has its rows. The kept fields are written only
        // after KeepFromWindow_, so the OnCleared handler, which resets them, cannot wipe the new
        // values during that step.
        const int itemIndex = ItemIndex();
        const int topIndex = TopIndex();
        m_items->KeepFromWindow_();
        m_keptSelected = selected;
        m_keptItemIndex = itemIndex;
        m_keptTopIndex = topIndex;
    }
    TWinControl::DestroyWnd();
}

void TCustomListBox::DrawItem(int index, TRect rect, TOwnerDrawState state)
{
    // A handler replaces the default drawing entirely, background included. Without one the row is
    // filled and its text placed 2 pixels in from the left edge.
    if (OnDrawItem) {
        OnDrawItem(this, index, rect, state);
        return;
    }
    m_canvas.FillRect(rect);
    if (index < Count())
        m_canvas.TextOut(rect.left + 2, rect.top, m_items->Strings(index));
}

void TCustomListBox::MeasureItem(int index, int& height)
{
    if (OnMeasureItem)
        OnMeasureItem(this, index, height);
}

void TCustomListBox::CNCommand(TMessage& message)
{
    // The notification code is in the high word of WParam. A selection change raises both Changed
    // and Click, so moving the selection with the keyboard also counts as a click.
    switch (message.WParamHi()) {
    case platform::LBN_SELCHANGE:
        Changed();
        Click();
        break;
    case platform::LBN_DBLCLK:
        DblClick();
        break;
    default:
        break;
    }
}

void TCustomListBox::CNMeasureItem(TMessage& message)
{
    auto* item = reinterpret_cast<platform::MEASUREITEMSTRUCT*>(message.LParam);
    // The fixed height is the answer unless rows vary; only then is MeasureItem asked, with the
    // same height as its starting value, so an absent or passive handler still leaves a usable
    // size. Result 1 tells the window that the message was handled.
    item->itemHeight = UINT(m_itemHeight);
    if (m_style == lbOwnerDrawVariable) {
        int height = m_itemHeight;
        MeasureItem(int(item->itemID), height);
        item->itemHeight = UINT(height);
    }
    message.Result = 1;
}

void TCustomListBox::CNDrawItem(TMessage& message)
{
    const auto* item = reinterpret_cast<const platform::DRAWITEMSTRUCT*>(message.LParam);
    Private::DrawListItem(m_canvas, *this, *item, [this](int index, const TRect& rect, unsigned state) {
        DrawItem(index, rect, TOwnerDrawState::FromBits(state));
    });
    message.Result = 1;
}

} // namespace Vcl
