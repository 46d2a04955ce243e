#include "knobwork_combobox.h"

#include <Faulter_Exceptions.h>
#include <Holdwell_ComObj.h>
#include <Paneler_Bitmap.h>
#include <Paneler_GraphicalObject.h>
#include <Textura_Compare.h>
#include <Textura_Functions.h>
#include <vosk_RTF.h>

#include <platform/gdi.h>

#include <algorithm>
#include <vector>

namespace Knobwork {

namespace {

constexpr const char* kModule = "source\\knobwork_combobox";
constexpr unsigned kStyleBits = 3;
constexpr unsigned kInitialStyle = platform::WS_CHILD | platform::WS_VSCROLL | platform::WS_TABSTOP |
                                   platform::CBS_HASSTRINGS | platform::CBS_AUTOHSCROLL |
                                   platform::CBS_OWNERDRAWFIXED;
static_assert(kInitialStyle == 0x40210250);
// Posted by DoCloseUp: the choice goes back unless the closing was confirmed meanwhile.
constexpr UINT kRevertChoice = 0x0400 + 0x2C1;

class FlagScope
{
public:
    explicit FlagScope(bool& flag) : m_Flag(flag) { m_Flag = true; }
    ~FlagScope() { m_Flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_Flag;
};

int EdgeHeight()
{
    return platform::GetSystemMetrics(platform::SM_CYEDGE);
}

StringW Empty()
{
    return StringW(u"");
}

const char16_t* TextArg(const StringW& text)
{
    return text.c_str() ? text.c_str() : u"";
}

} // namespace

// --- the inner objects: each answers through the box's own IUnknown ---

class ComboBox::ClipboardServer final : public IClipboardServer
{
public:
    explicit ClipboardServer(ComboBox* owner) : m_pOwner(owner), m_Unknown(owner->GetUnknown_()) {}
    virtual ~ClipboardServer() = default;

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return m_Unknown.QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return m_Unknown.AddRef(); }
    std::uint32_t Release() override { return m_Unknown.Release(); }

    bool CanCopyToClipboard() override
    {
        return m_pOwner->HandleAllocated() && m_pOwner->GetTextLength() > 0;
    }
    bool CanCutToClipboard() override { return CanCopyToClipboard() && !m_pOwner->GetReadOnly(); }
    void CopyToClipboard() override
    {
        if (CanCopyToClipboard())
            m_pOwner->SendMessageA(platform::WM_COPY, 0, 0);
    }
    void CutToClipboard() override
    {
        if (CanCutToClipboard())
            m_pOwner->SendMessageA(platform::WM_CUT, 0, 0);
    }

private:
    ComboBox* m_pOwner;
    Holdwell::AggregatedUnknown m_Unknown;
};

class ComboBox::ClipboardClient final : public IClipboardClient
{
public:
    explicit ClipboardClient(ComboBox* owner) : m_pOwner(owner), m_Unknown(owner->GetUnknown_()) {}
    virtual ~ClipboardClient() = default;

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        return m_Unknown.QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return m_Unknown.AddRef(); }
    std::uint32_t Release() override { return m_Unknown.Release(); }

    bool CanPasteFromClipboard() override { return m_pOwner->HandleAllocated() && !m_pOwner->GetReadOnly(); }
    void PasteFromClipboard() override
    {
        if (CanPasteFromClipboard())
            m_pOwner->SendMessageA(platform::WM_PASTE, 0, 0);
    }

private:
    ComboBox* m_pOwner;
    Holdwell::AggregatedUnknown m_Unknown;
};

// --- construction, identity ---

ComboBox::ComboBox()
    : m_pClipboardServer(std::make_unique<ClipboardServer>(this)),
      m_pClipboardClient(std::make_unique<ClipboardClient>(this))
{
    SetBounds(0, 0, 145, 19);
    SetWindowStyle(kInitialStyle);
    // WS_VSCROLL is the list's scroll bar: the base's scroll-bar update after every
    // change of the text must keep it, or it would re-create the window (and destroy
    // the edit field the user types in) on the first change.
    ShowScrollBars(ssbNever, ssbAlways);
    ApplyComboBoxStyle();
}

ComboBox::~ComboBox()
{
    SetDestroying();
    try {
        Clear();
        DestroyWnd();
    } catch (...) {
        // A destructor raises nothing.
    }
    m_PendingTexts.Reset();
    m_PendingData.Reset();
}

HRESULT ComboBox::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<ComboBox>(iid, this, object) ||
        Holdwell::AnswerInterface<IClipboardServer>(iid, m_pClipboardServer.get(), object) ||
        Holdwell::AnswerInterface<IClipboardClient>(iid, m_pClipboardClient.get(), object))
        return S_OK;
    return Control::QueryInterface_(iid, object);
}

// --- adding and inserting ---

void ComboBox::EnsurePending()
{
    if (m_PendingTexts.IsNull())
        m_PendingTexts = Holdwell::RefDataPtr<vosk::ArrayT<StringW>>(new vosk::ArrayT<StringW>());
    if (m_PendingData.IsNull())
        m_PendingData =
            Holdwell::RefDataPtr<vosk::ArrayT<ComboBoxItemData*>>(new vosk::ArrayT<ComboBoxItemData*>());
}

int ComboBox::AddItemCore(const StringW& text, ComboBoxItemData* data)
{
    if (HandleAllocated()) {
        const auto index = static_cast<int>(
            SendMessageA(platform::CB_ADDSTRING, 0, reinterpret_cast<platform::LPARAM>(TextArg(text))));
        if (data != nullptr)
            SendMessageA(platform::CB_SETITEMDATA, platform::WPARAM(index),
                         reinterpret_cast<platform::LPARAM>(data));
        return index;
    }
    EnsurePending();
    m_PendingTexts->Add(text);
    m_PendingData->Add(data);
    return m_PendingTexts->Count() - 1;
}

int ComboBox::InsertItemCore(int index, const StringW& text, ComboBoxItemData* data)
{
    if (HandleAllocated()) {
        const auto at = static_cast<int>(SendMessageA(platform::CB_INSERTSTRING, platform::WPARAM(index),
                                                      reinterpret_cast<platform::LPARAM>(TextArg(text))));
        if (data != nullptr)
            SendMessageA(platform::CB_SETITEMDATA, platform::WPARAM(at),
                         reinterpret_cast<platform::LPARAM>(data));
        return at;
    }
    EnsurePending();
    m_PendingTexts->InsertAt(index, text);
    m_PendingData->InsertAt(index, data);
    return index;
}

int ComboBox::AddItem(const StringW& text, ComboBoxItemData* data)
{
    return AddItemCore(text, data);
}

int ComboBox::InsertItem(int index, const StringW& text, ComboBoxItemData* data)
{
    return InsertItemCore(index, text, data);
}

int ComboBox::AddItem(const Textura::StringT<char>& text, ComboBoxItemData* data)
{
    return AddItemCore(StringW(text), data);
}

int ComboBox::AddItem(const char* text, ComboBoxItemData* data)
{
    return AddItemCore(StringW(text), data);
}

int ComboBox::AddItem(const char* text, int length, ComboBoxItemData* data)
{
    return AddItemCore(StringW(text, length), data);
}

int ComboBox::AddItem(const char16_t* text, ComboBoxItemData* data)
{
    return AddItemCore(StringW(text), data);
}

int ComboBox::AddItem(const char16_t* text, int length, ComboBoxItemData* data)
{
    return AddItemCore(StringW(text, length), data);
}

int ComboBox::InsertItem(int index, const Textura::StringT<char>& text, ComboBoxItemData* data)
{
    return InsertItemCore(index, StringW(text), data);
}

int ComboBox::InsertItem(int index, const char* text, ComboBoxItemData* data)
{
    return InsertItemCore(index, StringW(text), data);
}

int ComboBox::InsertItem(int index, const char* text, int length, ComboBoxItemData* data)
{
    return InsertItemCore(index, StringW(text, length), data);
}

int ComboBox::InsertItem(int index, const char16_t* text, ComboBoxItemData* data)
{
    return InsertItemCore(index, StringW(text), data);
}

int ComboBox::InsertItem(int index, const char16_t* text, int length, ComboBoxItemData* data)
{
    return InsertItemCore(index, StringW(text, length), data);
}

int ComboBox::AddItem(const Textura::StringT<char>& text, const Textura::StringT<char>& string)
{
    return AddItemCore(StringW(text), new ComboBoxStringItemData(StringW(string)));
}

int ComboBox::AddItem(const StringW& text, const StringW& string)
{
    return AddItemCore(text, new ComboBoxStringItemData(string));
}

int ComboBox::InsertItem(int index, const Textura::StringT<char>& text, const Textura::StringT<char>& string)
{
    return InsertItemCore(index, StringW(text), new ComboBoxStringItemData(StringW(string)));
}

int ComboBox::InsertItem(int index, const StringW& text, const StringW& string)
{
    return InsertItemCore(index, text, new ComboBoxStringItemData(string));
}

void ComboBox::AddItems(const vosk::ArrayT<StringW>& texts)
{
    for (int i = 0; i < texts.Count(); ++i)
        AddItem(texts[i], static_cast<ComboBoxItemData*>(nullptr));
}

void ComboBox::AddItems(const vosk::ArrayT<StringW>& texts, const vosk::ArrayT<StringW>& strings)
{
    for (int i = 0; i < texts.Count(); ++i) {
        if (i < strings.Count())
            AddItem(texts[i], strings[i]);
        else
            AddItem(texts[i], static_cast<ComboBoxItemData*>(nullptr));
    }
}

void ComboBox::SetItems(const vosk::ArrayT<StringW>& texts)
{
    Clear();
    AddItems(texts);
}

void ComboBox::SetItems(const vosk::ArrayT<StringW>& texts, const vosk::ArrayT<StringW>& strings)
{
    Clear();
    AddItems(texts, strings);
}

// --- items and choice ---

int ComboBox::GetItemCount() const
{
    if (HandleAllocated())
        return static_cast<int>(SendMessageA(platform::CB_GETCOUNT, 0, 0));
    return m_PendingTexts.IsNull() ? 0 : m_PendingTexts->Count();
}

StringW ComboBox::GetItemText(int index) const
{
    if (index < 0)
        return GetText();
    if (HandleAllocated()) {
        const auto length = SendMessageA(platform::CB_GETLBTEXTLEN, platform::WPARAM(index), 0);
        if (length == platform::CB_ERR || length == 0)
            return StringW();
        std::vector<char16_t> buffer(static_cast<std::size_t>(length) + 1, u'\0');
        const auto lResult = SendMessageA(platform::CB_GETLBTEXT, platform::WPARAM(index),
                                          reinterpret_cast<platform::LPARAM>(buffer.data()));
        if (lResult == platform::CB_ERR)
            Faulter::ThrowAssertException("lResult != CB_ERR", kModule, 583);
        return StringW(buffer.data(), static_cast<int>(std::min<platform::LRESULT>(lResult, length)));
    }
    if (m_PendingTexts.IsNull())
        return StringW();
    return (*m_PendingTexts)[index];
}

ComboBoxItemData* ComboBox::GetItemData(int index)
{
    return const_cast<ComboBoxItemData*>(static_cast<const ComboBox*>(this)->GetItemData(index));
}

const ComboBoxItemData* ComboBox::GetItemData(int index) const
{
    if (HandleAllocated()) {
        const auto data = SendMessageA(platform::CB_GETITEMDATA, platform::WPARAM(index), 0);
        return data == platform::CB_ERR ? nullptr : reinterpret_cast<const ComboBoxItemData*>(data);
    }
    if (m_PendingData.IsNull())
        return nullptr;
    return (*m_PendingData)[index];
}

void ComboBox::SetItemData(int index, ComboBoxItemData* data)
{
    // The box owns the data: a replaced object goes, the same one stays.
    ComboBoxItemData* old = GetItemData(index);
    if (HandleAllocated())
        SendMessageA(platform::CB_SETITEMDATA, platform::WPARAM(index),
                     reinterpret_cast<platform::LPARAM>(data));
    else if (!m_PendingData.IsNull())
        (*m_PendingData)[index] = data;
    if (old != nullptr && old != data)
        delete old;
}

StringW ComboBox::GetStringItemData(int index) const
{
    const ComboBoxItemData* data = GetItemData(index);
    return data == nullptr ? StringW() : data->GetString();
}

void ComboBox::DeleteItem(int index)
{
    if (HandleAllocated()) {
        delete GetItemData(index);
        SendMessageA(platform::CB_DELETESTRING, platform::WPARAM(index), 0);
        return;
    }
    if (!m_PendingTexts.IsNull())
        m_PendingTexts->RemoveAt(index);
    if (!m_PendingData.IsNull()) {
        delete (*m_PendingData)[index];
        m_PendingData->RemoveAt(index);
    }
}

void ComboBox::DeleteAllData()
{
    const int count = GetItemCount();
    for (int i = 0; i < count; ++i) {
        ComboBoxItemData* data = GetItemData(i);
        if (HandleAllocated())
            SendMessageA(platform::CB_SETITEMDATA, platform::WPARAM(i), 0);
        delete data;
    }
}

void ComboBox::Clear()
{
    if (HandleAllocated()) {
        DeleteAllData();
        SendMessageA(platform::CB_RESETCONTENT, 0, 0);
        SetText(Empty());
        return;
    }
    m_PendingTexts.Reset();
    m_TypedText = StringW();
    if (!m_PendingData.IsNull()) {
        for (int i = 0; i < m_PendingData->Count(); ++i)
            delete (*m_PendingData)[i];
    }
    m_PendingData.Reset();
}

int ComboBox::GetItemIndex() const
{
    if (HandleAllocated()) {
        const auto index = SendMessageA(platform::CB_GETCURSEL, 0, 0);
        return index == platform::CB_ERR ? -1 : static_cast<int>(index);
    }
    return m_nSavedItemIndex;
}

void ComboBox::SetItemIndex(int index)
{
    if (index == GetItemIndex())
        return;
    if (!HandleAllocated()) {
        m_nSavedItemIndex = index;
        return;
    }
    SendMessageA(platform::CB_SETCURSEL, platform::WPARAM(index), 0);
    DoSelChange();
    DoSelEndOK();
}

void ComboBox::ClearItemSelection()
{
    SetItemIndex(-1);
    SetText(Empty());
    if (HandleAllocated()) {
        platform::SendMessageW(GetParentWindowHandle(), platform::WM_COMMAND,
                               platform::MAKEWPARAM(0, platform::CBN_SELCHANGE),
                               reinterpret_cast<platform::LPARAM>(GetHandle()));
    }
    SetDroppedDown(true);
    SetDroppedDown(false);
}

bool ComboBox::FindItem(const Textura::LightStringT<char16_t>& text, int& index) const
{
    const int count = GetItemCount();
    for (int i = 0; i < count; ++i) {
        const StringW item = GetItemText(i);
        if (Textura::StrCompare(item.c_str(), item.Length(), text.c_str(), text.Length()) == 0) {
            index = i;
            return true;
        }
    }
    index = -1;
    return false;
}

bool ComboBox::FindItemPartial(const Textura::LightStringT<char16_t>& text, int& index) const
{
    const int count = GetItemCount();
    for (int i = 0; i < count; ++i) {
        const StringW item = GetItemText(i);
        // An item shorter than the text cannot begin with it.
        if (item.Length() < text.Length())
            continue;
        if (Textura::StrCompare(item.c_str(), std::min(item.Length(), text.Length()), text.c_str(),
                                text.Length()) == 0) {
            index = i;
            return true;
        }
    }
    index = -1;
    return false;
}

bool ComboBox::ContainsItem(const Textura::LightStringT<char16_t>& text) const
{
    int index = -1;
    return FindItem(text, index);
}

int ComboBox::CompareItemData(int index, const ComboBoxItemData* data) const
{
    const ComboBoxItemData* item = GetItemData(index);
    if (item != nullptr)
        return item->Compare(data);
    return data == nullptr || data->Compare(static_cast<const ComboBoxItemData*>(nullptr)) == 0 ? 0 : -1;
}

int ComboBox::CompareItemData(int index, const StringW& text) const
{
    const ComboBoxItemData* item = GetItemData(index);
    if (item != nullptr)
        return item->Compare(text);
    return text.Length() == 0 ? 0 : -1;
}

bool ComboBox::FindItemData(const ComboBoxItemData* data, int& index) const
{
    const int count = GetItemCount();
    for (int i = 0; i < count; ++i) {
        if (CompareItemData(i, data) == 0) {
            index = i;
            return true;
        }
    }
    index = -1;
    return false;
}

bool ComboBox::FindItemData(const StringW& text, int& index) const
{
    const int count = GetItemCount();
    for (int i = 0; i < count; ++i) {
        if (CompareItemData(i, text) == 0) {
            index = i;
            return true;
        }
    }
    index = -1;
    return false;
}

int ComboBox::SelectItem(const StringW& text)
{
    int index = -1;
    if (FindItem(Textura::LightStringT<char16_t>(text.c_str(), text.Length()), index)) {
        SetItemIndex(index);
        SetText(text);
        return index;
    }
    SetItemIndex(-1);
    SetText(m_Style == stDropDownList ? Empty() : text);
    return -1;
}

int ComboBox::SelectItemByData(const StringW& data)
{
    int index = -1;
    if (FindItemData(data, index)) {
        SetItemIndex(index);
        return index;
    }
    if (m_Style != stDropDownList && data.Length() > 0)
        SetText(data);
    return -1;
}

// --- drop-down, style and state ---

bool ComboBox::GetDroppedDown() const
{
    return SendMessageA(platform::CB_GETDROPPEDSTATE, 0, 0) != 0;
}

void ComboBox::SetDroppedDown(bool dropped)
{
    if (dropped == GetDroppedDown())
        return;
    SendMessageA(platform::CB_SHOWDROPDOWN, dropped ? 1 : 0, 0);
    Invalidate(true);
}

void ComboBox::AdjustDropDown()
{
    if (!HandleAllocated())
        return;
    FlagScope adjusting(m_bAdjustingDropDown);
    const int n = std::max(1, std::min(GetItemCount(), m_nDropDownCount));
    const int height = GetItemHeight(-1) + (n + 1) * GetItemHeight(0) + 2;
    platform::SetWindowPos(GetHandle(), nullptr, 0, 0, GetWidth(), height, 0x9E);
    platform::SetWindowPos(GetHandle(), nullptr, 0, 0, 0, 0, 0x5F);
}

int ComboBox::GetItemHeight(int index) const
{
    if (HandleAllocated())
        return static_cast<int>(SendMessageA(platform::CB_GETITEMHEIGHT, platform::WPARAM(index), 0));
    return GetFontHeight() + (index == -1 ? 4 : 2) * EdgeHeight();
}

void ComboBox::SetItemHeight(int index, int height)
{
    SendMessageA(platform::CB_SETITEMHEIGHT, platform::WPARAM(index), height);
}

void ComboBox::SetReadOnly(bool readOnly)
{
    if (readOnly == m_bReadOnly)
        return;
    m_bReadOnly = readOnly;
    if (m_Style == stDropDown) {
        if (const platform::HWND edit = GetEditWindowHandle())
            platform::SendMessageW(edit, platform::EM_SETREADONLY, readOnly ? 1 : 0, 0);
    }
    Invalidate(true);
}

bool ComboBox::GetSorted() const
{
    return (GetWindowStyle() & platform::CBS_SORT) != 0;
}

void ComboBox::SetSorted(bool sorted)
{
    if (sorted == GetSorted())
        return;
    SetWindowStyle(sorted ? GetWindowStyle() | platform::CBS_SORT : GetWindowStyle() & ~platform::CBS_SORT);
}

void ComboBox::SetStyle(ComboBoxStyleEnum style)
{
    m_Style = style;
    ApplyComboBoxStyle();
}

void ComboBox::ApplyComboBoxStyle()
{
    // While designing a drop-down is shown as a list, so that clicks reach the designer.
    const ComboBoxStyleEnum effectiveStyle =
        m_Style == stDropDown && GetDesigning() ? stDropDownList : m_Style;
    unsigned bits = 0;
    switch (effectiveStyle) {
    case stSimple:
        bits = platform::CBS_SIMPLE;
        break;
    case stDropDown:
        bits = platform::CBS_DROPDOWN;
        break;
    case stDropDownList:
        bits = platform::CBS_DROPDOWNLIST;
        break;
    default:
        Faulter::ThrowAssertException("effectiveStyle == stSimple", kModule, 1425);
    }
    SetWindowStyle((GetWindowStyle() & ~kStyleBits) | bits);
}

void ComboBox::DesigningChanged()
{
    ApplyComboBoxStyle();
}

platform::HWND ComboBox::GetEditWindowHandle() const
{
    if (!HandleAllocated() || IsDestroying())
        return nullptr;
    platform::COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    if (!platform::GetComboBoxInfo(GetHandle(), &info))
        return nullptr;
    return info.hwndItem;
}

platform::HWND ComboBox::GetListWindowHandle() const
{
    if (!HandleAllocated() || IsDestroying())
        return nullptr;
    platform::COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    if (!platform::GetComboBoxInfo(GetHandle(), &info))
        Faulter::CheckSysError(platform::GetLastError());
    return info.hwndList;
}

bool ComboBox::IsFocused() const
{
    if (!HandleAllocated())
        return false;
    const platform::HWND focus = platform::GetFocus();
    return focus != nullptr &&
           (focus == GetHandle() || focus == GetEditWindowHandle() || focus == GetListWindowHandle());
}

// --- the selection of the edit field ---

int ComboBox::GetSelStart() const
{
    if (!HandleAllocated() || m_Style == stDropDownList)
        return 0;
    DWORD start = 0;
    DWORD end = 0;
    SendMessageA(platform::CB_GETEDITSEL, reinterpret_cast<platform::WPARAM>(&start),
                 reinterpret_cast<platform::LPARAM>(&end));
    return static_cast<int>(start);
}

int ComboBox::GetSelLength() const
{
    if (!HandleAllocated())
        return 0;
    if (m_Style == stDropDownList)
        return GetText().Length();
    DWORD start = 0;
    DWORD end = 0;
    SendMessageA(platform::CB_GETEDITSEL, reinterpret_cast<platform::WPARAM>(&start),
                 reinterpret_cast<platform::LPARAM>(&end));
    return static_cast<int>(end) - static_cast<int>(start);
}

StringW ComboBox::GetSelText() const
{
    if (!HandleAllocated())
        return StringW();
    const StringW text = GetText();
    if (m_Style == stDropDownList)
        return text;
    DWORD start = 0;
    DWORD end = 0;
    SendMessageA(platform::CB_GETEDITSEL, reinterpret_cast<platform::WPARAM>(&start),
                 reinterpret_cast<platform::LPARAM>(&end));
    const int s = std::clamp(static_cast<int>(start), 0, text.Length());
    const int e = std::clamp(static_cast<int>(end), s, text.Length());
    return StringW(text.c_str() + s, e - s);
}

void ComboBox::Select(int start, int length)
{
    SendMessageA(platform::CB_SETEDITSEL, 0, platform::MAKELPARAM(start, start + length));
}

void ComboBox::SelectAll()
{
    SendMessageA(platform::CB_SETEDITSEL, 0, platform::MAKELPARAM(0, -1));
}

void ComboBox::SetSelStart(int start)
{
    SendMessageA(platform::CB_SETEDITSEL, 0, platform::MAKELPARAM(start, start));
}

void ComboBox::SetSelLength(int length)
{
    const int start = GetSelStart();
    SendMessageA(platform::CB_SETEDITSEL, 0, platform::MAKELPARAM(start, start + length));
}

void ComboBox::SetSelText(const Textura::LightStringT<char16_t>& text)
{
    if (!HandleAllocated() || m_Style == stDropDownList)
        return;
    const platform::HWND edit = GetEditWindowHandle();
    if (edit == nullptr)
        return;
    const StringW plain =
        Textura::IsRichText(text) ? vosk::RTFToPlain(text, vosk::rtfLineEndCrLf) : StringW(text);
    platform::SendMessageW(edit, platform::EM_REPLACESEL, 0,
                           reinterpret_cast<platform::LPARAM>(TextArg(plain)));
}

void ComboBox::_SetSelText(const StringW& text)
{
    SetSelText(Textura::LightStringT<char16_t>(text.c_str(), text.Length()));
}

void ComboBox::ClearSelection()
{
    SendMessageA(platform::WM_CLEAR, 0, 0);
}

// --- sizes ---

bool ComboBox::CanResize(int& width, int& height)
{
    width = std::max(width, 32);
    height = GetItemHeight(-1) + 2 * EdgeHeight() + 2;
    return Control::CanResize(width, height);
}

void ComboBox::FontChanged()
{
    Control::FontChanged();
    if (!HandleAllocated())
        return;
    const int fontHeight = GetFontHeight();
    SetItemHeight(-1, fontHeight);
    SetItemHeight(0, fontHeight + 2 * EdgeHeight());
}

void ComboBox::WMWindowPosChanging(WinMessage& message)
{
    if (m_bAdjustingDropDown)
        return;
    Control::WMWindowPosChanging(message);
}

void ComboBox::WMWindowPosChanged(WinMessage& message)
{
    if (m_bAdjustingDropDown)
        return;
    Control::WMWindowPosChanged(message);
}

void ComboBox::WndProc(WinMessage& message)
{
    if (message.Msg == kRevertChoice) {
        if (m_bRevertPending)
            RevertChoice();
        message.Result = 0;
        return;
    }
    Control::WndProc(message);
    if (message.Msg == platform::WM_SETTEXT && m_Style == stDropDownList)
        Invalidate(true);
    else if (message.Msg == platform::CB_SETITEMHEIGHT && message.WParam == platform::WPARAM(-1))
        AdjustSize();
}

void ComboBox::WMGetDlgCode(WinMessage& message)
{
    message.Result |= platform::DLGC_WANTALLKEYS;
}

void ComboBox::WMCancelMode(WinMessage&)
{
    if (HandleAllocated() && GetDroppedDown())
        CloseUp();
}

// --- owner drawing ---

bool ComboBox::MeasureItem(platform::MEASUREITEMSTRUCT* mis) const
{
    mis->itemHeight = static_cast<UINT>(GetItemHeight(-1) - 2 * EdgeHeight() - 2);
    return true;
}

void ComboBox::DrawTextA(Paneler::Canvas& canvas, const char16_t* text, int length, Paneler::Rect& rect,
                         bool calcRect) const
{
    if (text == nullptr || *text == u'\0' || length == 0) {
        if (!calcRect)
            return;
        text = u"W";
        length = 1;
    }
    UINT flags = platform::DT_NOPREFIX | platform::DT_EXPANDTABS | platform::DT_SINGLELINE;
    // Measuring into no width would give every word an ellipsis.
    if (!(calcRect && rect._GetWidth() == 0))
        flags |= platform::DT_WORD_ELLIPSIS;
    if (calcRect)
        flags |= platform::DT_CALCRECT;
    const Holdwell::RefPtr<Paneler::Font> pFont = GetFont();
    if (pFont.IsNull())
        Faulter::ThrowAssertException("!pFont.IsEmpty()", kModule, 909);
    Paneler::SelectGraphicalObject select(canvas, *pFont);
    if (platform::DrawTextExW(canvas.GetHandle(), text, length, &rect, flags, nullptr) == 0)
        Faulter::CheckSysError(platform::GetLastError());
}

bool ComboBox::DrawItem(platform::DRAWITEMSTRUCT* dis) const
{
    Paneler::Canvas canvas;
    canvas.AttachHandle(dis->hDC, Paneler::Canvas::emNone);
    const Paneler::Rect item(dis->rcItem);
    const int width = item._GetWidth();
    const int height = item._GetHeight();
    if (width <= 0 || height <= 0)
        return true;
    Paneler::Canvas memory;
    Paneler::Bitmap bitmap;
    {
        Paneler::Canvas screen;
        screen.GetDC(nullptr);
        memory.CreateCompatibleDC(screen);
        bitmap.CreateCompatibleBitmap(screen, width, height);
    }
    Paneler::SelectGraphicalObject selectBitmap(memory, bitmap);
    const Paneler::Rect local(0, 0, width, height);
    const bool selected = (dis->itemState & platform::ODS_SELECTED) != 0;
    const Paneler::Color background =
        selected ? Paneler::Color(platform::GetSysColor(platform::COLOR_HIGHLIGHT)) : GetColor();
    const Paneler::Color foreground =
        selected ? Paneler::Color(platform::GetSysColor(platform::COLOR_HIGHLIGHTTEXT)) : GetTextColor();
    memory.FillRect(local, background);
    const StringW text =
        static_cast<int>(dis->itemID) >= 0 ? GetItemText(static_cast<int>(dis->itemID)) : GetText();
    if (text.Length() > 0) {
        memory.SetBkColor(background);
        memory.SetTextColor(foreground);
        Paneler::Rect r(local.left + 2, local.top, local.right, local.bottom);
        DrawTextA(memory, text.c_str(), text.Length(), r, true);
        r.right = local.right;
        r.Align(local, static_cast<Paneler::HAlign>(0), Paneler::vCenter);
        DrawTextA(memory, text.c_str(), text.Length(), r, false);
    }
    if (selected)
        memory.DrawFocusRect(local);
    canvas.BitBlt(item.left, item.top, memory, local, platform::SRCCOPY);
    return true;
}

// --- the choice ---

void ComboBox::DoDropDown()
{
    FlagScope dropping(m_bDroppingDown);
    m_bRevertPending = false;
    m_nSavedItemIndex = GetItemIndex();
    m_TypedText = GetText();
    OnDropDown(this);
}

void ComboBox::RevertChoice()
{
    m_bRevertPending = false;
    const int saved = m_nSavedItemIndex;
    if (saved == -1 || GetItemIndex() == saved)
        return;
    SetItemIndex(saved);
    SetText(GetItemText(saved));
    m_nSavedItemIndex = -1;
}

void ComboBox::DoCloseUp()
{
    // Closing a list without confirming puts the old choice back. The class tells a
    // confirmed closing (CBN_SELENDOK) after CBN_CLOSEUP, so the going back waits for
    // it: CBN_SELENDCANCEL or the posted message make it.
    if (m_Style == stDropDownList && GetItemIndex() != m_nSavedItemIndex && m_nSavedItemIndex != -1) {
        m_bRevertPending = true;
        PostMessageA(kRevertChoice, 0, 0);
    }
    OnCloseUp(this);
}

void ComboBox::DoSelChange()
{
    FlagScope inSelChange(m_bInSelChange);
    SetText(GetItemText(GetItemIndex()));
    OnSelChange(this);
}

void ComboBox::DoSelEndCancel()
{
    if (m_bRevertPending)
        RevertChoice();
    if (m_Style == stDropDown && GetDroppedDown()) {
        const StringW current = GetItemText(GetItemIndex());
        if (Textura::StrCompare(m_TypedText.c_str(), m_TypedText.Length(), current.c_str(),
                                current.Length()) != 0) {
            SetText(m_TypedText);
        } else if (GetItemIndex() != m_nSavedItemIndex && m_nSavedItemIndex != -1) {
            const int saved = m_nSavedItemIndex;
            SetItemIndex(saved);
            SetText(GetItemText(saved));
            m_nSavedItemIndex = -1;
        }
    }
    OnSelEndCancel(this);
}

void ComboBox::DoSelEndOK()
{
    m_bRevertPending = false;
    const int current = GetItemIndex();
    if (current == m_nSavedItemIndex)
        return;
    if (m_bReadOnly) {
        SetItemIndex(m_nSavedItemIndex);
        return;
    }
    m_nSavedItemIndex = current;
    SetText(GetItemText(current));
    m_TypedText = GetText();
    OnSelEndOK(this);
}

void ComboBox::DoChanged()
{
    Control::DoChanged();
    if (!m_bDroppingDown && !m_bInSelChange)
        m_TypedText = GetText();
}

// --- the edit field ---

void ComboBox::DoAfterWindowCreate()
{
    Control::DoAfterWindowCreate();
    if (const platform::HWND edit = GetEditWindowHandle()) {
        m_PrevEditWndProc = reinterpret_cast<platform::WNDPROC>(platform::SetWindowLongPtrW(
            edit, platform::GWLP_WNDPROC, reinterpret_cast<platform::LONG_PTR>(&ComboBox::_Edit_WndProc)));
        platform::SetWindowLongPtrW(edit, platform::GWLP_USERDATA,
                                    reinterpret_cast<platform::LONG_PTR>(this));
    }
}

void ComboBox::DoBeforeWindowDestroy()
{
    if (m_PrevEditWndProc != nullptr) {
        platform::COMBOBOXINFO info{};
        info.cbSize = sizeof(info);
        if (HandleAllocated() && platform::GetComboBoxInfo(GetHandle(), &info) && info.hwndItem != nullptr) {
            platform::SetWindowLongPtrW(info.hwndItem, platform::GWLP_WNDPROC,
                                        reinterpret_cast<platform::LONG_PTR>(m_PrevEditWndProc));
            platform::SetWindowLongPtrW(info.hwndItem, platform::GWLP_USERDATA, 0);
        }
        m_PrevEditWndProc = nullptr;
    }
    Control::DoBeforeWindowDestroy();
}

platform::LRESULT ComboBox::_Edit_WndProc(platform::HWND hwnd, UINT msg, platform::WPARAM wParam,
                                          platform::LPARAM lParam)
{
    if (msg == platform::WM_NCCREATE || msg == platform::WM_CREATE)
        return platform::DefWindowProcA(hwnd, msg, wParam, lParam);
    auto* box = reinterpret_cast<ComboBox*>(platform::GetWindowLongPtrW(hwnd, platform::GWLP_USERDATA));
    if (box == nullptr)
        return 0;
    WinMessage message{hwnd, msg, wParam, lParam, 0, true};
    box->EditWndProc(message);
    return message.Result;
}

void ComboBox::DefaultEditWndProc(WinMessage& message)
{
    message.Result = m_PrevEditWndProc
                         ? platform::CallWindowProcW(m_PrevEditWndProc, message.Wnd, message.Msg,
                                                     message.WParam, message.LParam)
                         : platform::DefWindowProcW(message.Wnd, message.Msg, message.WParam, message.LParam);
}

void ComboBox::EditWndProc(WinMessage& message)
{
    namespace p = platform;
    switch (message.Msg) {
    case p::WM_KEYDOWN:
        WMKeyDown(message);
        break;
    case p::WM_SYSCOMMAND:
        WMSysCommand(message);
        break;
    case p::WM_SYSKEYDOWN:
        WMSysKeyDown(message);
        break;
    case p::WM_KILLFOCUS:
        if (IsInSetFocus()) {
            message.Result = 0;
            message.CallDefault = false;
        } else {
            WMKillFocus(message);
        }
        break;
    default:
        MouseButtonBeforeDefault(message);
        break;
    }
    if (message.CallDefault)
        DefaultEditWndProc(message);
    if (MouseButtonAfterDefault(message))
        return;
    if (message.Msg == p::WM_SETFONT)
        p::SendMessageW(message.Wnd, p::EM_SETMARGINS, p::EC_LEFTMARGIN | p::EC_RIGHTMARGIN, 0);
}

// --- focus, enabled state ---

void ComboBox::WMSetFocus(WinMessage& message)
{
    const auto other = reinterpret_cast<platform::HWND>(message.WParam);
    if (IsRecreating() || other == GetHandle() || (other != nullptr && other == GetEditWindowHandle()))
        return;
    DoSetFocus(other);
}

void ComboBox::WMKillFocus(WinMessage& message)
{
    const auto other = reinterpret_cast<platform::HWND>(message.WParam);
    if (IsRecreating() || other == GetHandle() || (other != nullptr && other == GetEditWindowHandle()))
        return;
    DoKillFocus(other);
}

void ComboBox::SetEnabledToControl(bool enabled)
{
    if (m_Style == stDropDown) {
        if (const platform::HWND edit = GetEditWindowHandle())
            platform::EnableWindow(edit, enabled ? 1 : 0);
    } else if (m_Style == stDropDownList) {
        if (const platform::HWND list = GetListWindowHandle())
            platform::EnableWindow(list, enabled ? 1 : 0);
    }
    Control::SetEnabledToControl(enabled);
}

// --- keeping the items across re-creations ---

void ComboBox::SaveControlState()
{
    const int count = GetItemCount();
    if (count > 0) {
        auto* texts = new vosk::ArrayT<StringW>();
        m_PendingTexts = Holdwell::RefDataPtr<vosk::ArrayT<StringW>>(texts);
        auto* data = new vosk::ArrayT<ComboBoxItemData*>();
        m_PendingData = Holdwell::RefDataPtr<vosk::ArrayT<ComboBoxItemData*>>(data);
        for (int i = 0; i < count; ++i) {
            texts->Add(GetItemText(i));
            data->Add(GetItemData(i));
        }
    } else {
        m_PendingTexts.Reset();
        m_PendingData.Reset();
    }
    m_nSavedItemIndex = GetItemIndex();
}

void ComboBox::RestoreControlState()
{
    // The pending items move into the window: taken out first, so that adding them
    // goes to the window and a failure leaves no data object owned twice.
    Holdwell::RefDataPtr<vosk::ArrayT<StringW>> texts;
    Holdwell::RefDataPtr<vosk::ArrayT<ComboBoxItemData*>> data;
    texts.Swap(m_PendingTexts);
    data.Swap(m_PendingData);
    if (!texts.IsNull()) {
        for (int i = 0; i < texts->Count(); ++i) {
            ComboBoxItemData* item = data.IsNull() || i >= data->Count() ? nullptr : (*data)[i];
            if (!data.IsNull() && i < data->Count())
                (*data)[i] = nullptr;
            AddItemCore((*texts)[i], item);
        }
    }
    SetItemIndex(m_nSavedItemIndex);
    Control::RestoreControlState();
    if (m_Style == stDropDown) {
        if (const platform::HWND edit = GetEditWindowHandle())
            platform::SendMessageW(edit, platform::EM_SETREADONLY, m_bReadOnly ? 1 : 0, 0);
    }
}

} // namespace Knobwork
