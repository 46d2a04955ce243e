// TCustomComboBox and TComboBox.
#include "platform/vcl/vcl_combobox.h"

#include "vcl_itemstrings.h"

#include <algorithm>

namespace Vcl {

namespace {

constexpr Private::TItemMessages kComboBoxMessages = {
    platform::CB_ADDSTRING,    platform::CB_INSERTSTRING, platform::CB_DELETESTRING,
    platform::CB_RESETCONTENT, platform::CB_GETCOUNT,     platform::CB_GETLBTEXT,
    platform::CB_GETLBTEXTLEN, platform::CB_GETITEMDATA,  platform::CB_SETITEMDATA};

constexpr const char* kComboBoxStyleIdentifiers[] = {"csDropDown", "csSimple", "csDropDownList",
                                                     "csOwnerDrawFixed", "csOwnerDrawVariable"};

// The characters typed less than this apart make one search.
constexpr long kTypeAheadMs = 500;

} // namespace

const TTypeInfo kTComboBoxStyleTypeInfo = EnumType("TComboBoxStyle", kComboBoxStyleIdentifiers);

TClass TCustomComboBox::ClassInfo()
{
    static constexpr TMessageEntry kMessages[] = {
        MessageHandler<&TCustomComboBox::CNCommand>(CN_COMMAND),
        MessageHandler<&TCustomComboBox::CNDrawItem>(CN_DRAWITEM),
        MessageHandler<&TCustomComboBox::CNMeasureItem>(CN_MEASUREITEM),
    };
    static constexpr TClassInfo kClass = {
        "TCustomComboBox", &TWinControl::ClassInfo, nullptr, nullptr, {}, {}, {}, {}, kMessages};
    return &kClass;
}

TClass TCustomComboBox::ClassType() const
{
    return ClassInfo();
}

TClass TComboBox::ClassInfo()
{
    namespace P = ControlProps;
    using C = TCustomComboBox;
    static constexpr TPropInfo kProperties[] = {
        {"Style", &kTComboBoxStyleTypeInfo, Read<&C::Style>, Write<&C::SetStyle>,
         Vcl::Default(TComboBoxStyle::csDropDown)},
        P::Anchors,
        P::BevelEdges,
        P::BevelInner,
        P::BevelKind,
        P::BevelOuter,
        P::BiDiMode,
        {"CharCase", &kTEditCharCaseTypeInfo, Read<&C::CharCase>, Write<&C::SetCharCase>,
         Vcl::Default(ecNormal)},
        P::WindowColor,
        P::Constraints,
        P::Ctl3D,
        P::DragCursor,
        P::DragKind,
        P::DragMode,
        {"DropDownCount", &kIntegerTypeInfo, Read<&C::DropDownCount>, Write<&C::SetDropDownCount>,
         Vcl::Default(8)},
        P::Enabled,
        P::Font,
        {"ItemHeight", &kIntegerTypeInfo, Read<&C::GetItemHeight_>, Write<&C::SetItemHeight>,
         Vcl::Default(16)},
        {"ItemIndex", &kIntegerTypeInfo, Read<&C::GetItemIndex_>, Write<&C::SetItemIndex>, Vcl::Default(-1)},
        {"MaxLength", &kIntegerTypeInfo, Read<&C::MaxLength>, Write<&C::SetMaxLength>, Vcl::Default(0)},
        P::ParentBiDiMode,
        P::ParentWindowColor,
        P::ParentCtl3D,
        P::ParentFont,
        P::ParentShowHint,
        P::PopupMenu,
        P::ShowHint,
        {"Sorted", &kBooleanTypeInfo, Read<&C::Sorted>, Write<&C::SetSorted>, Vcl::Default(false)},
        P::TabOrder,
        {"TabStop", &kBooleanTypeInfo, Read<&TWinControl::TabStop>, Write<&TWinControl::SetTabStop>,
         Vcl::Default(true)},
        {"Text", &kAnsiStringTypeInfo, Read<&TControl::GetCaption_>, Write<&TControl::SetText>},
        P::Visible,
        {"OnChange", &kTNotifyEventTypeInfo, Read<&C::OnChange>, Write<&C::OnChange>},
        P::OnClick,
        {"OnCloseUp", &kTNotifyEventTypeInfo, Read<&C::OnCloseUp>, Write<&C::OnCloseUp>},
        P::OnContextPopup,
        P::OnDblClick,
        P::OnDragDrop,
        P::OnDragOver,
        {"OnDrawItem", &kTDrawItemEventTypeInfo, Read<&C::OnDrawItem>, Write<&C::OnDrawItem>},
        {"OnDropDown", &kTNotifyEventTypeInfo, Read<&C::OnDropDown>, Write<&C::OnDropDown>},
        P::OnEndDock,
        P::OnEndDrag,
        P::OnEnter,
        P::OnExit,
        P::OnKeyDown,
        P::OnKeyPress,
        P::OnKeyUp,
        {"OnMeasureItem", &kTMeasureItemEventTypeInfo, Read<&C::OnMeasureItem>, Write<&C::OnMeasureItem>},
        {"OnSelect", &kTNotifyEventTypeInfo, Read<&C::OnSelect>, Write<&C::OnSelect>},
        P::OnStartDock,
        P::OnStartDrag,
        {"Items", &ClassTypeInfo<TStrings>, Read<&C::GetItems_>, Write<&C::SetItems>},
    };
    static constexpr TClassInfo kClass = {
        "TComboBox", &TCustomComboBox::ClassInfo, &ComponentFactory<TComboBox>, nullptr, {}, kProperties};
    return &kClass;
}

TClass TComboBox::ClassType() const
{
    return ClassInfo();
}

TCustomComboBox::TCustomComboBox(TComponent* owner)
    : TWinControl(owner), m_items(std::make_unique<Private::TItemStrings>(this, kComboBoxMessages))
{
    m_items->OnCleared = [this] {
        // Reading the items clears them first; what was read beside them stays.
        if (ComponentState().Contains(csLoading))
            return;
        m_keptItemIndex = -1;
        if (ListStyle_() && !HandleAllocated())
            SetText(AnsiString());
    };
    SetControlStyle({csCaptureMouse, csSetCaption, csDoubleClicks, csFixedHeight});
    SetBounds(Left(), Top(), 145, 21);
    SetTabStop(true);
    SetParentColor(false);
}

TCustomComboBox::~TCustomComboBox() = default;

TStrings* TCustomComboBox::Items() noexcept
{
    return m_items.get();
}

bool TCustomComboBox::ListStyle_() const noexcept
{
    return m_style != TComboBoxStyle::csDropDown && m_style != TComboBoxStyle::csSimple;
}

LRESULT TCustomComboBox::Send_(UINT msg, WPARAM wParam, LPARAM lParam)
{
    return platform::SendMessageW(Handle(), msg, wParam, lParam);
}

void TCustomComboBox::SetStyle(TComboBoxStyle value)
{
    if (m_style == value)
        return;
    m_style = value;
    RecreateWnd();
}

void TCustomComboBox::SetCharCase(TEditCharCase value)
{
    if (m_charCase == value)
        return;
    m_charCase = value;
    RecreateWnd();
}

bool TCustomComboBox::DroppedDown()
{
    return HandleAllocated() && Send_(platform::CB_GETDROPPEDSTATE, 0, 0) != 0;
}

void TCustomComboBox::SetDroppedDown(bool value)
{
    Send_(platform::CB_SHOWDROPDOWN, WPARAM(value), 0);
}

int TCustomComboBox::ItemHeight()
{
    if (HandleAllocated() && m_style != TComboBoxStyle::csOwnerDrawFixed &&
        m_style != TComboBoxStyle::csOwnerDrawVariable)
        return int(Send_(platform::CB_GETITEMHEIGHT, 0, 0));
    return m_itemHeight;
}

void TCustomComboBox::SetItemHeight(int value)
{
    if (value <= 0 || m_itemHeight == value)
        return;
    m_itemHeight = value;
    if (HandleAllocated() &&
        (m_style == TComboBoxStyle::csOwnerDrawFixed || m_style == TComboBoxStyle::csOwnerDrawVariable))
        Send_(platform::CB_SETITEMHEIGHT, 0, LPARAM(value));
}

int TCustomComboBox::ItemIndex()
{
    if (!HandleAllocated())
        return m_keptItemIndex;
    return int(Send_(platform::CB_GETCURSEL, 0, 0));
}

void TCustomComboBox::SetItemIndex(int value)
{
    if (ComponentState().Contains(csLoading) && !HandleAllocated()) {
        // The items may come later in the file: Loaded checks the index.
        m_keptItemIndex = value;
        return;
    }
    if (value < 0 || value >= m_items->Count())
        value = -1;
    if (!HandleAllocated()) {
        m_keptItemIndex = value;
        if (ListStyle_())
            SetText(value >= 0 ? m_items->Strings(value) : AnsiString());
        return;
    }
    if (ItemIndex() != value)
        Send_(platform::CB_SETCURSEL, WPARAM(value), 0);
}

void TCustomComboBox::SetMaxLength(int value)
{
    m_maxLength = std::max(0, value);
    if (HandleAllocated())
        Send_(platform::CB_LIMITTEXT, WPARAM(m_maxLength), 0);
}

void TCustomComboBox::SetSorted(bool value)
{
    if (m_sorted == value)
        return;
    m_sorted = value;
    m_items->SetSorted(value);
    RecreateWnd();
}

void TCustomComboBox::GetSel_(int& start, int& end)
{
    ::DWORD s = 0;
    ::DWORD e = 0;
    if (HandleAllocated())
        Send_(platform::CB_GETEDITSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    start = int(s);
    end = int(e);
}

int TCustomComboBox::SelStart()
{
    int start = 0;
    int end = 0;
    GetSel_(start, end);
    return start;
}

void TCustomComboBox::SetSelStart(int value)
{
    Send_(platform::CB_SETEDITSEL, 0, platform::MAKELPARAM(value, value));
}

int TCustomComboBox::SelLength()
{
    int start = 0;
    int end = 0;
    GetSel_(start, end);
    return end - start;
}

void TCustomComboBox::SetSelLength(int value)
{
    const int start = SelStart();
    Send_(platform::CB_SETEDITSEL, 0, platform::MAKELPARAM(start, start + value));
}

AnsiString TCustomComboBox::SelText()
{
    int start = 0;
    int end = 0;
    GetSel_(start, end);
    const AnsiString text = Text();
    start = std::clamp(start, 0, text.Length());
    end = std::clamp(end, start, text.Length());
    return AnsiString(text.c_str() + start, end - start);
}

void TCustomComboBox::Change()
{
    Changed();
    if (OnChange)
        OnChange(this);
}

void TCustomComboBox::Select()
{
    if (OnSelect)
        OnSelect(this);
    else
        Change();
}

void TCustomComboBox::DropDown()
{
    if (OnDropDown)
        OnDropDown(this);
}

void TCustomComboBox::CloseUp()
{
    if (OnCloseUp)
        OnCloseUp(this);
}

void TCustomComboBox::DrawItem(int index, TRect rect, TOwnerDrawState state)
{
    if (OnDrawItem) {
        OnDrawItem(this, index, rect, state);
        return;
    }
    m_canvas.FillRect(rect);
    if (index >= 0 && index < m_items->Count())
        m_canvas.TextOut(rect.left + 2, rect.top, m_items->Strings(index));
}

void TCustomComboBox::MeasureItem(int index, int& height)
{
    if (OnMeasureItem)
        OnMeasureItem(this, index, height);
}

void TCustomComboBox::KeyPress(char& key)
{
    TWinControl::KeyPress(key);
    if (!ListStyle_() || key == 0 || key == '\x1B' || key == '\t' || key == '\r')
        return;
    const long now = platform::GetMessageTime();
    if (now - m_lastKeyTime >= kTypeAheadMs)
        m_filter = AnsiString();
    m_lastKeyTime = now;
    if (key == '\b') {
        if (m_filter.Length() > 0)
            m_filter = AnsiString(m_filter.c_str(), m_filter.Length() - 1);
        key = 0;
        return;
    }
    const AnsiString wanted = m_filter + AnsiString(&key, 1);
    const std::u16string wide = AnsiToWindowText(wanted);
    const LRESULT found = Send_(platform::CB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(wide.c_str()));
    key = 0; // the native list's own search stays out
    if (found < 0)
        return;
    m_filter = wanted;
    if (int(found) != ItemIndex()) {
        SetItemIndex(int(found));
        Click();
        Select();
    }
}

void TCustomComboBox::CreateParams(TCreateParams& params)
{
    static constexpr ::DWORD kStyles[] = {platform::CBS_DROPDOWN, platform::CBS_SIMPLE,
                                          platform::CBS_DROPDOWNLIST,
                                          platform::CBS_DROPDOWNLIST | platform::CBS_OWNERDRAWFIXED,
                                          platform::CBS_DROPDOWNLIST | platform::CBS_OWNERDRAWFIXED};
    TWinControl::CreateParams(params);
    CreateSubClass(params, u"COMBOBOX");
    params.Style |=
        platform::WS_VSCROLL | platform::CBS_HASSTRINGS | platform::CBS_AUTOHSCROLL | kStyles[int(m_style)];
    if (m_sorted)
        params.Style |= platform::CBS_SORT;
}

void TCustomComboBox::CreateWnd()
{
    TWinControl::CreateWnd();
    Send_(platform::CB_LIMITTEXT, WPARAM(m_maxLength), 0);
    if (m_charCase != ecNormal)
        if (platform::HWND edit = platform::GetWindow(Handle(), platform::GW_CHILD)) {
            const auto style = ::DWORD(platform::GetWindowLongPtrW(edit, platform::GWL_STYLE));
            platform::SetWindowLongPtrW(
                edit, platform::GWL_STYLE,
                style | (m_charCase == ecUpperCase ? platform::ES_UPPERCASE : platform::ES_LOWERCASE));
        }
    const int itemIndex = m_keptItemIndex;
    m_keptItemIndex = -1;
    const std::vector<int> rows = m_items->TakeIntoWindow_();
    if (itemIndex >= 0 && itemIndex < int(rows.size()))
        Send_(platform::CB_SETCURSEL, WPARAM(rows[std::size_t(itemIndex)]), 0);
}

void TCustomComboBox::DestroyWnd()
{
    if (HandleAllocated()) {
        const int itemIndex = ItemIndex();
        m_items->KeepFromWindow_();
        TWinControl::DestroyWnd();
        m_keptItemIndex = itemIndex;
        return;
    }
    TWinControl::DestroyWnd();
}

void TCustomComboBox::Loaded()
{
    TWinControl::Loaded();
    if (HandleAllocated()) {
        if (m_keptItemIndex >= 0)
            Send_(platform::CB_SETCURSEL, WPARAM(m_keptItemIndex), 0);
        return;
    }
    const int index = m_keptItemIndex;
    m_keptItemIndex = -1;
    SetItemIndex(index);
}

void TCustomComboBox::CNCommand(TMessage& message)
{
    switch (message.WParamHi()) {
    case platform::CBN_SELCHANGE:
        if (const int index = ItemIndex(); index >= 0)
            SetText(m_items->Strings(index));
        Click();
        Select();
        break;
    case platform::CBN_EDITCHANGE:
        Change();
        break;
    case platform::CBN_DROPDOWN: {
        DropDown();
        // The dropped control's height: DropDownCount items (at least one) below the
        // field.
        const int count = std::clamp(m_items->Count(), 1, std::max(1, m_dropDownCount));
        platform::SetWindowPos(Handle(), nullptr, 0, 0, Width(), ItemHeight() * count + Height() + 2,
                               platform::SWP_NOMOVE | platform::SWP_NOZORDER | platform::SWP_NOACTIVATE |
                                   platform::SWP_NOREDRAW);
        break;
    }
    case platform::CBN_CLOSEUP:
        CloseUp();
        break;
    default:
        break;
    }
}

void TCustomComboBox::CNMeasureItem(TMessage& message)
{
    auto* item = reinterpret_cast<platform::MEASUREITEMSTRUCT*>(message.LParam);
    int height = m_itemHeight;
    if (m_style == TComboBoxStyle::csOwnerDrawVariable && int(item->itemID) >= 0) {
        // One height for every item: the tallest answer.
        for (int i = 0; i < m_items->Count(); ++i) {
            int h = m_itemHeight;
            MeasureItem(i, h);
            height = std::max(height, h);
        }
    }
    item->itemHeight = UINT(height);
    message.Result = 1;
}

void TCustomComboBox::CNDrawItem(TMessage& message)
{
    const auto* item = reinterpret_cast<const platform::DRAWITEMSTRUCT*>(message.LParam);
    Private::DrawListItem(m_canvas, *this, *item, [this](int index, const TRect& rect, unsigned state) {
        DrawItem(index, rect, TOwnerDrawState::FromBits(state));
    });
    message.Result = 1;
}

} // namespace Vcl
