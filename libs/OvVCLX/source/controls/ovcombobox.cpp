/*
 * Wraps the native Knobwork::ComboBox as a VCL component and adds saving and loading its entries
 * in the registry. The native box holds items, selection and style, and most methods here pass
 * straight through to it. Notifications take a round trip: WMCommand calls a Do... method on the
 * native box, whose events BindControlEventHandlers has tied to the ComboBox_On... methods, and
 * these call the hooks that fire the published events. m_bRoutingListNotification is shared along
 * that path and decides whether a native change is reported as a change of the control.
 */
#include "ovcombobox.h"

#include "controls/ovcombobox_impl.h"
#include "controls/ovvclx_publishedprops.h"

#include <Faulter_Errors.h>
#include <ZEPT_TextUtils.h>
#include <vosk_Updatable.h>

#include <platform/gdi.h>
#include <platform/vcl/vcl_classinfo.h>
#include <platform/vcl/vcl_registry.h>
#include <platform/winuser.h>

#include <utility>

namespace orvBasePkg {

namespace {

constexpr const char* kModule = "ovcombobox";

// The field of a read-only or disabled box.
constexpr platform::COLORREF kStaticBackground = platform::RGB(237, 236, 233);
constexpr platform::COLORREF kStaticText = platform::RGB(128, 128, 128);

constexpr char16_t kEntryEnd = u'\r'; // ends every entry of the history list

// Puts a flag back to the value it had when the scope ends.
struct RestoreFlag
{
    // Holds a reference, so the flag must outlive the scope. Being a destructor, the restore also
    // happens when an event handler throws.
    bool& flag;
    bool value;
    ~RestoreFlag() { flag = value; }
};

// Paired by position with the style enumerators, which _SetStyle also converts by number.
constexpr const char* kStyleIdentifiers[] = {"cbsSimple", "cbsDropDown", "cbsDropDownList"};

} // namespace

const Vcl::TTypeInfo kOvComboBoxStyleEnumTypeInfo = Vcl::EnumType("OvComboBoxStyleEnum", kStyleIdentifiers);

// ---- class records ----------------------------------------------------------------------

Vcl::TClass TOvCustomComboBox::ClassInfo()
{
    // No message table is given, because this class handles its messages in an override of
    // Dispatch.
    static constexpr Vcl::TClassInfo kClass = {"TOvCustomComboBox", &TOvStandardControlBase::ClassInfo};
    return &kClass;
}

Vcl::TClass TOvCustomComboBox::ClassType() const
{
    return ClassInfo();
}

Vcl::TClass TOvComboBox::ClassInfo()
{
    namespace P = Vcl::ControlProps;
    namespace B = ControlBaseProps;
    namespace W = PublishedProps;
    using Vcl::Default;
    using Vcl::Read;
    using Vcl::Write;
    using C = TOvCustomComboBox;
    // ItemCount has no writer, and neither it nor ItemIndex is stored, so a form file carries no
    // selection by position. The Style default must stay equal to GetDefaultStyle, which
    // InitControlProperties applies to a new box; otherwise an omitted Style would load as
    // something else.
    static constexpr Vcl::TPropInfo kProperties[] = {
        P::Align,
        P::Anchors,
        W::Color,
        P::Constraints,
        P::Enabled,
        P::Font,
        {"ItemCount", &Vcl::kIntegerTypeInfo, Read<&C::_GetItemCount>, nullptr, Vcl::NoDefault,
         &Vcl::StoredFalse},
        {"ItemIndex", &Vcl::kIntegerTypeInfo, Read<&C::_GetItemIndex>, Write<&C::_SetItemIndex>,
         Vcl::NoDefault, &Vcl::StoredFalse},
        W::ParentColor,
        P::ParentFont,
        P::ParentShowHint,
        P::ShowHint,
        {"Style", &kOvComboBoxStyleEnumTypeInfo, Read<&C::_GetStyle>, Write<&C::_SetStyle>,
         Default(cbsDropDownList)},
        {"ReadOnly", &Vcl::kBooleanTypeInfo, Read<&C::_GetReadOnly>, Write<&C::_SetReadOnly>, Default(false)},
        P::TabOrder,
        P::TabStop,
        B::Text,
        P::Visible,
        B::OnCanResize2,
        W::OnChange,
        P::OnClick,
        {"OnCloseUp", &Vcl::kTNotifyEventTypeInfo, Read<&C::OnCloseUp>, Write<&C::OnCloseUp>},
        P::OnDblClick,
        {"OnDropDown", &Vcl::kTNotifyEventTypeInfo, Read<&C::OnDropDown>, Write<&C::OnDropDown>},
        W::OnGetAutoSize,
        P::OnKeyDown,
        P::OnKeyPress,
        B::OnEnter,
        B::OnExit,
        P::OnMouseDown,
        B::OnMouseLeave,
        P::OnMouseMove,
        P::OnMouseUp,
        P::OnResize,
        {"OnSelChange", &Vcl::kTNotifyEventTypeInfo, Read<&C::OnSelChange>, Write<&C::OnSelChange>},
        {"OnSelEndCancel", &Vcl::kTNotifyEventTypeInfo, Read<&C::OnSelEndCancel>, Write<&C::OnSelEndCancel>},
        {"OnSelEndOK", &Vcl::kTNotifyEventTypeInfo, Read<&C::OnSelEndOK>, Write<&C::OnSelEndOK>},
    };
    static constexpr Vcl::TClassInfo kClass = {
        "TOvComboBox", &TOvCustomComboBox::ClassInfo, &Vcl::ComponentFactory<TOvComboBox>, nullptr, {},
        kProperties};
    return &kClass;
}

Vcl::TClass TOvComboBox::ClassType() const
{
    return ClassInfo();
}

// ---- life ------------------------------------------------------------------------------

TOvCustomComboBox::TOvCustomComboBox(Vcl::TComponent* Owner)
    : TOvStandardControlBase(Owner),
      m_pClipboardServer(std::make_unique<OvComboBox_Impl::ClipboardServer>(this)),
      m_pClipboardClient(std::make_unique<OvComboBox_Impl::ClipboardClient>(this)),
      m_pTextSelection(std::make_unique<OvComboBox_Impl::TextSelection>(this))
{}

// Defined in this source file, where the helper types from ovcombobox_impl.h are complete, as
// unique_ptr needs in order to delete them.
TOvCustomComboBox::~TOvCustomComboBox() = default;

TOvComboBox::TOvComboBox(Vcl::TComponent* Owner) : TOvCustomComboBox(Owner) {}

TOvComboBox::~TOvComboBox() = default;

void TOvCustomComboBox::CreateControl()
{
    m_pControl = Holdwell::CoPtr<Knobwork::Control>(new Knobwork::ComboBox());
}

Holdwell::CoPtr<Knobwork::ComboBox> TOvCustomComboBox::GetComboBox_() const
{
    return Holdwell::CoPtr<Knobwork::ComboBox>(m_pControl);
}

void TOvCustomComboBox::BeforeDestruction()
{
    // Every item's data goes before the component teardown begins.
    if (m_pControl)
        GetComboBox_()->Clear();
    TOvStandardControlBase::BeforeDestruction();
}

HRESULT TOvCustomComboBox::QueryInterface_(REFIID iid, void** out)
{
    // Three interfaces are answered by helper objects that this box owns, not by the box itself.
    // The || stops at the first match, so out is filled once; every other request goes to the base
    // class.
    if (Holdwell::AnswerInterface<Knobwork::IClipboardServer>(iid, m_pClipboardServer.get(), out) ||
        Holdwell::AnswerInterface<Knobwork::IClipboardClient>(iid, m_pClipboardClient.get(), out) ||
        Holdwell::AnswerInterface<Knobwork::ITextSelection>(iid, m_pTextSelection.get(), out))
        return S_OK;
    return TOvStandardControlBase::QueryInterface_(iid, out);
}

// ---- hooks and defaults ----------------------------------------------------------------

void TOvCustomComboBox::DoCloseUp()
{
    // The five Do... hooks follow one pattern: they run when the native box reports the event and
    // fire the published event if one is assigned. An override that skips the base call silences
    // that event.
    if (OnCloseUp)
        OnCloseUp(this);
}

void TOvCustomComboBox::DoDropDown()
{
    if (OnDropDown)
        OnDropDown(this);
}

void TOvCustomComboBox::DoSelChange()
{
    if (OnSelChange)
        OnSelChange(this);
}

void TOvCustomComboBox::DoSelEndCancel()
{
    if (OnSelEndCancel)
        OnSelEndCancel(this);
}

void TOvCustomComboBox::DoSelEndOK()
{
    if (OnSelEndOK)
        OnSelEndOK(this);
}

OvComboBoxStyleEnum TOvCustomComboBox::GetDefaultStyle() const
{
    return cbsDropDownList;
}

bool TOvCustomComboBox::GetDefaultAutoSize() const
{
    return true;
}

int TOvCustomComboBox::GetDefaultHeight() const
{
    return 21;
}

int TOvCustomComboBox::GetDefaultWidth() const
{
    return 100;
}

ShowScrollBarEnum TOvCustomComboBox::GetDefaultShowHorzScrollBar() const
{
    return Knobwork::ssbNever;
}

ShowScrollBarEnum TOvCustomComboBox::GetDefaultShowVertScrollBar() const
{
    return Knobwork::ssbAlways;
}

void TOvCustomComboBox::Clear()
{
    // Both the base class and the native box are cleared. LoadItemsFrom saves the text before
    // calling this and sets it again afterwards.
    TOvStandardControlBase::Clear();
    GetComboBox_()->Clear();
}

bool TOvCustomComboBox::_GetReadOnly() const
{
    return m_pControl && GetComboBox_()->GetReadOnly();
}

void TOvCustomComboBox::_SetReadOnly(bool value)
{
    // A value set before the native control exists is dropped, and _GetReadOnly answers false
    // until then.
    if (!m_pControl)
        return;
    TOvStandardControlBase::_SetReadOnly(value);
    GetComboBox_()->SetReadOnly(value);
}

void TOvCustomComboBox::BindControlEventHandlers()
{
    TOvStandardControlBase::BindControlEventHandlers();
    if (!m_pControl)
        return;
    Holdwell::CoPtr<Knobwork::ComboBox> box = GetComboBox_();
    using Self = TOvCustomComboBox;
    // Each handler is bound to this object. For a selection the path is WMCommand,
    // box->DoSelChange, ComboBox_OnSelChange, DoSelChange and then the user's OnSelChange.
    box->OnCloseUp = Knobwork::Bind(this, &Self::ComboBox_OnCloseUp);
    box->OnDropDown = Knobwork::Bind(this, &Self::ComboBox_OnDropDown);
    box->OnSelChange = Knobwork::Bind(this, &Self::ComboBox_OnSelChange);
    box->OnSelEndCancel = Knobwork::Bind(this, &Self::ComboBox_OnSelEndCancel);
    box->OnSelEndOK = Knobwork::Bind(this, &Self::ComboBox_OnSelEndOK);
    box->OnChange = Knobwork::Bind(this, &Self::ComboBox_OnChange);
}

void TOvCustomComboBox::InitControlProperties()
{
    TOvStandardControlBase::InitControlProperties();
    // Uses the setter, so the native box and the published default agree from the start.
    _SetStyle(GetDefaultStyle());
}

void TOvCustomComboBox::ComboBox_OnCloseUp(Knobwork::Control*)
{
    DoCloseUp();
}

void TOvCustomComboBox::ComboBox_OnDropDown(Knobwork::Control*)
{
    DoDropDown();
}

void TOvCustomComboBox::ComboBox_OnSelChange(Knobwork::Control*)
{
    DoSelChange();
}

void TOvCustomComboBox::ComboBox_OnSelEndCancel(Knobwork::Control*)
{
    DoSelEndCancel();
}

void TOvCustomComboBox::ComboBox_OnSelEndOK(Knobwork::Control*)
{
    DoSelEndOK();
    // A completed choice is also a change of the control.
    const bool routing = std::exchange(m_bRoutingListNotification, false);
    const RestoreFlag restore{m_bRoutingListNotification, routing};
    GetComboBox_()->DoChanged();
}

void TOvCustomComboBox::ComboBox_OnChange(Knobwork::Control* pSender)
{
    // While a list notification is being handled, changes raised by the native box are held back,
    // and ComboBox_OnSelEndOK reports the completed choice itself. Typing arrives as
    // CBN_EDITCHANGE, for which the flag is false, so it passes.
    if (!m_bRoutingListNotification)
        Control_Change(pSender);
}

// ---- messages --------------------------------------------------------------------------

void TOvCustomComboBox::Dispatch(Vcl::TMessage& Message)
{
    // Cases that end in break go on to the base class as well; those that return have set their
    // final result. Owner drawing takes either way: when the native box declines an item, the base
    // class gets the message.
    switch (Message.Msg) {
    case platform::WM_DRAWITEM: {
        auto* pDrawItem = reinterpret_cast<platform::DRAWITEMSTRUCT*>(Message.LParam);
        if (pDrawItem->CtlType != platform::ODT_COMBOBOX)
            Faulter::ThrowAssertException("pDrawItem->CtlType == ODT_COMBOBOX", kModule, __LINE__);
        if (GetComboBox_()->DrawItem(pDrawItem)) {
            Message.Result = 1;
            return;
        }
        break;
    }
    case platform::WM_MEASUREITEM: {
        auto* pMeasureItem = reinterpret_cast<platform::MEASUREITEMSTRUCT*>(Message.LParam);
        if (pMeasureItem->CtlType != platform::ODT_COMBOBOX)
            Faulter::ThrowAssertException("pMeasureItem->CtlType == ODT_COMBOBOX", kModule, __LINE__);
        if (GetComboBox_()->MeasureItem(pMeasureItem)) {
            Message.Result = 1;
            return;
        }
        break;
    }
    case platform::WM_GETDLGCODE:
        TOvStandardControlBase::Dispatch(Message);
        // The bits are added after the base class has answered, since its answer would otherwise
        // replace them. They keep arrow keys and characters from being taken by dialog navigation.
        Message.Result |= platform::DLGC_WANTARROWS | platform::DLGC_WANTCHARS;
        return;
    case platform::WM_COMMAND:
        WMCommand(Message);
        // The base class also receives the command, but after WMCommand has returned and the
        // routing flag is back to its former value.
        break;
    case platform::WM_CTLCOLOREDIT:
        WMCtlColorEdit(Message);
        return;
    case platform::WM_CTLCOLORSTATIC:
        WMCtlColorStatic(Message);
        return;
    case Vcl::CM_ENABLEDCHANGED:
        if (m_pControl)
            m_pControl->SetEnabled(Enabled());
        break;
    default:
        break;
    }
    TOvStandardControlBase::Dispatch(Message);
}

void TOvCustomComboBox::WMCommand(Vcl::TMessage& Message)
{
    if (!m_pControl)
        return;
    Holdwell::CoPtr<Knobwork::ComboBox> box = GetComboBox_();
    const std::uint16_t code = Message.WParamHi();
    // True for every code except CBN_EDITCHANGE. The former value is kept rather than assuming
    // false, because a handler can cause another notification while this one is still running; the
    // inner call then hands the outer one its value back.
    const bool routing = std::exchange(m_bRoutingListNotification, code != platform::CBN_EDITCHANGE);
    const RestoreFlag restore{m_bRoutingListNotification, routing};
    switch (code) {
    case platform::CBN_SELCHANGE:
        box->DoSelChange();
        break;
    case platform::CBN_EDITCHANGE:
        box->DoChanged();
        break;
    case platform::CBN_DROPDOWN:
        // A nonzero count holds back both the drop-down event and the size adjustment. CBN_CLOSEUP
        // does not look at the count, so a close event can come without a matching drop-down
        // event.
        if (DropDownLockCount == 0) {
            box->DoDropDown();
            // After the hook, so that items it adds are counted.
            box->AdjustDropDown();
        }
        break;
    case platform::CBN_CLOSEUP:
        box->DoCloseUp();
        break;
    case platform::CBN_SELENDOK:
        box->DoSelEndOK();
        break;
    case platform::CBN_SELENDCANCEL:
        box->DoSelEndCancel();
        break;
    default:
        break;
    }
}

void TOvCustomComboBox::WMCtlColorEdit(Vcl::TMessage& Message)
{
    const auto dc = reinterpret_cast<platform::HDC>(Message.WParam);
    // The text background and the returned brush are set to the same colour in both branches;
    // otherwise the characters would stand in boxes of another shade.
    if (Enabled()) {
        platform::SetBkColor(dc, platform::COLORREF(Vcl::ColorToRGB(Color())));
        platform::SetTextColor(dc, platform::COLORREF(Vcl::ColorToRGB(Font()->Color())));
        Message.Result = reinterpret_cast<platform::LRESULT>(Brush()->Handle());
    } else {
        platform::SetBkColor(dc, platform::COLORREF(Vcl::ColorToRGB(Vcl::clBtnFace)));
        platform::SetTextColor(dc, platform::COLORREF(Vcl::ColorToRGB(Vcl::clBtnText)));
        // GetSysColorBrush returns a brush owned by the system, so nothing has to be deleted.
        Message.Result =
            reinterpret_cast<platform::LRESULT>(platform::GetSysColorBrush(platform::COLOR_BTNFACE));
    }
}

void TOvCustomComboBox::WMCtlColorStatic(Vcl::TMessage& Message)
{
    const auto dc = reinterpret_cast<platform::HDC>(Message.WParam);
    platform::SetBkColor(dc, kStaticBackground);
    platform::SetTextColor(dc, kStaticText);
    // Created on first use and kept, because the system does not free a brush returned from this
    // message and a new one for each repaint would pile up GDI handles. Its colour is a constant,
    // so the kept brush never goes out of date.
    if (!StaticBrush.GetHandle())
        StaticBrush.CreateSolidBrush(Paneler::Color(kStaticBackground));
    Message.Result = reinterpret_cast<platform::LRESULT>(StaticBrush.GetHandle());
}

// ---- items -----------------------------------------------------------------------------

int TOvCustomComboBox::AddItem(const StringA& text, ItemData* data)
{
    // The item methods from here on keep nothing in this class, so indexes and return values are
    // those of the native box. They use GetComboBox_() without a test and need CreateControl to
    // have run.
    return GetComboBox_()->AddItem(text, data);
}

int TOvCustomComboBox::AddItem(const StringW& text, ItemData* data)
{
    return GetComboBox_()->AddItem(text, data);
}

int TOvCustomComboBox::AddItem(const char* text, ItemData* data)
{
    return GetComboBox_()->AddItem(text, data);
}

int TOvCustomComboBox::AddItem(const char* text, int length, ItemData* data)
{
    return GetComboBox_()->AddItem(text, length, data);
}

int TOvCustomComboBox::AddItem(const char16_t* text, ItemData* data)
{
    return GetComboBox_()->AddItem(text, data);
}

int TOvCustomComboBox::AddItem(const char16_t* text, int length, ItemData* data)
{
    return GetComboBox_()->AddItem(text, length, data);
}

int TOvCustomComboBox::AddItem(const StringA& text, const StringA& string)
{
    return GetComboBox_()->AddItem(text, string);
}

int TOvCustomComboBox::AddItem(const StringW& text, const StringW& string)
{
    return GetComboBox_()->AddItem(text, string);
}

int TOvCustomComboBox::InsertItem(int index, const StringA& text, ItemData* data)
{
    return GetComboBox_()->InsertItem(index, text, data);
}

int TOvCustomComboBox::InsertItem(int index, const StringW& text, ItemData* data)
{
    return GetComboBox_()->InsertItem(index, text, data);
}

int TOvCustomComboBox::InsertItem(int index, const char* text, ItemData* data)
{
    return GetComboBox_()->InsertItem(index, text, data);
}

int TOvCustomComboBox::InsertItem(int index, const char* text, int length, ItemData* data)
{
    return GetComboBox_()->InsertItem(index, text, length, data);
}

int TOvCustomComboBox::InsertItem(int index, const char16_t* text, ItemData* data)
{
    return GetComboBox_()->InsertItem(index, text, data);
}

int TOvCustomComboBox::InsertItem(int index, const char16_t* text, int length, ItemData* data)
{
    return GetComboBox_()->InsertItem(index, text, length, data);
}

int TOvCustomComboBox::InsertItem(int index, const StringA& text, const StringA& string)
{
    return GetComboBox_()->InsertItem(index, text, string);
}

int TOvCustomComboBox::InsertItem(int index, const StringW& text, const StringW& string)
{
    return GetComboBox_()->InsertItem(index, text, string);
}

void TOvCustomComboBox::AddItems(const vosk::ArrayT<StringW>& texts)
{
    GetComboBox_()->AddItems(texts);
}

void TOvCustomComboBox::AddItems(const vosk::ArrayT<StringW>& texts, const vosk::ArrayT<StringW>& strings)
{
    GetComboBox_()->AddItems(texts, strings);
}

void TOvCustomComboBox::SetItems(const vosk::ArrayT<StringW>& texts)
{
    GetComboBox_()->SetItems(texts);
}

void TOvCustomComboBox::SetItems(const vosk::ArrayT<StringW>& texts, const vosk::ArrayT<StringW>& strings)
{
    GetComboBox_()->SetItems(texts, strings);
}

void TOvCustomComboBox::DeleteItem(int index)
{
    GetComboBox_()->DeleteItem(index);
}

TOvCustomComboBox::StringW TOvCustomComboBox::GetItemText(int index) const
{
    return GetComboBox_()->GetItemText(index);
}

Knobwork::ComboBoxItemData* TOvCustomComboBox::GetItemData(int index)
{
    return GetComboBox_()->GetItemData(index);
}

const Knobwork::ComboBoxItemData* TOvCustomComboBox::GetItemData(int index) const
{
    const Holdwell::CoPtr<Knobwork::ComboBox> box = GetComboBox_();
    // The smart pointer gives access to a non-const box even in this const method. The cast picks
    // the const overload of GetItemData.
    return static_cast<const Knobwork::ComboBox&>(*box).GetItemData(index);
}

void TOvCustomComboBox::SetItemData(int index, ItemData* data)
{
    GetComboBox_()->SetItemData(index, data);
}

TOvCustomComboBox::StringW TOvCustomComboBox::GetStringItemData(int index) const
{
    return GetComboBox_()->GetStringItemData(index);
}

int TOvCustomComboBox::GetItemHeight(int index) const
{
    return GetComboBox_()->GetItemHeight(index);
}

int TOvCustomComboBox::CompareItemData(int index, const ItemData* data) const
{
    return GetComboBox_()->CompareItemData(index, data);
}

int TOvCustomComboBox::CompareItemData(int index, const StringW& text) const
{
    return GetComboBox_()->CompareItemData(index, text);
}

bool TOvCustomComboBox::FindItem(const Textura::LightStringT<char16_t>& text, int& index) const
{
    return GetComboBox_()->FindItem(text, index);
}

bool TOvCustomComboBox::FindItemPartial(const Textura::LightStringT<char16_t>& text, int& index) const
{
    return GetComboBox_()->FindItemPartial(text, index);
}

bool TOvCustomComboBox::FindItemData(const ItemData* data, int& index) const
{
    return GetComboBox_()->FindItemData(data, index);
}

bool TOvCustomComboBox::FindItemData(const StringW& text, int& index) const
{
    return GetComboBox_()->FindItemData(text, index);
}

bool TOvCustomComboBox::ContainsItem(const Textura::LightStringT<char16_t>& text) const
{
    return GetComboBox_()->ContainsItem(text);
}

int TOvCustomComboBox::SelectItem(const StringW& text)
{
    return GetComboBox_()->SelectItem(text);
}

int TOvCustomComboBox::SelectItemByData(const StringW& data)
{
    return GetComboBox_()->SelectItemByData(data);
}

void TOvCustomComboBox::Select(int start, int length)
{
    GetComboBox_()->Select(start, length);
}

void TOvCustomComboBox::SelectAll()
{
    GetComboBox_()->SelectAll();
}

void TOvCustomComboBox::DropDown()
{
    GetComboBox_()->DropDown();
}

void TOvCustomComboBox::CloseUp()
{
    GetComboBox_()->CloseUp();
}

bool TOvCustomComboBox::IsDroppedDown() const
{
    return GetComboBox_()->IsDroppedDown();
}

// ---- the history list ------------------------------------------------------------------
//
// One string value under the caller's key and name:
//   entry CR entry CR ... entry CR
// Saving writes the text first when it is not an item (as typed, untrimmed), then
// every item trimmed of spaces that is not empty; loading puts the entries back in
// this order. Neither limits the number or length of entries.

void TOvCustomComboBox::SaveItemsTo(const Hivemark::RegKey& key, const StringW& valueName) const
{
    StringW stored;
    // With the text new and the items " a ", "  " and b, the stored value becomes new CR a CR b
    // CR. The text comes first, so that after loading it is the top entry.
    const StringW text = GetText();
    if (!ContainsItem(text)) {
        stored += text;
        stored += kEntryEnd;
    }
    const int count = _GetItemCount();
    for (int i = 0; i < count; ++i) {
        StringW item = GetItemText(i);
        // Trimmed before the empty test, so an item made of spaces alone is left out too. The item
        // is a copy; the list itself keeps its spaces.
        item.Trim(zunt::MatchValueT<char16_t>(u' '));
        if (item.IsEmpty())
            continue;
        stored += item;
        stored += kEntryEnd;
    }
    key.SetValue(valueName, stored);
}

void TOvCustomComboBox::LoadItemsFrom(const Hivemark::RegKey& key, const StringW& valueName)
{
    // Declared before the lock on purpose: locals are destroyed in reverse order, so the lock is
    // released while this reference still holds the object.
    const Holdwell::CoPtr<vosk::IUpdatable> updatable(GetUnknown());
    // One change notice for the whole reload.
    const vosk::UpdatableLock lock(&*updatable, 1);
    // Clear would lose what the user has typed, so the text is read first and set again before the
    // entries are loaded.
    const StringW text = GetText();
    Clear();
    SetText(text);
    StringW stored;
    key.GetValue(valueName, stored, StringW());
    vosk::ArrayT<StringW> entries;
    ZEPT::Split(Textura::LightStringT<char16_t>(stored), entries, kEntryEnd, false);
    // Each entry goes in at position 0, so walking backwards restores the order: for A, B, C the
    // list becomes C, then B C, then A B C. The cast on nullptr settles which InsertItem overload
    // is meant.
    for (int i = entries.Count() - 1; i >= 0; --i)
        InsertItem(0, entries[i], static_cast<ItemData*>(nullptr));
}

// ---- property accessors ----------------------------------------------------------------

bool TOvCustomComboBox::_GetDroppedDown() const
{
    // The property accessors below read and write the native box directly, so a value the user
    // changes on screen is seen at the next read.
    return GetComboBox_()->GetDroppedDown();
}

void TOvCustomComboBox::_SetDroppedDown(bool value)
{
    GetComboBox_()->SetDroppedDown(value);
}

int TOvCustomComboBox::_GetItemCount() const
{
    return GetComboBox_()->GetItemCount();
}

int TOvCustomComboBox::_GetItemIndex() const
{
    return GetComboBox_()->GetItemIndex();
}

void TOvCustomComboBox::_SetItemIndex(int value)
{
    GetComboBox_()->SetItemIndex(value);
}

int TOvCustomComboBox::_GetSelLength() const
{
    return GetComboBox_()->GetSelLength();
}

void TOvCustomComboBox::_SetSelLength(int value)
{
    GetComboBox_()->SetSelLength(value);
}

int TOvCustomComboBox::_GetSelStart() const
{
    return GetComboBox_()->GetSelStart();
}

void TOvCustomComboBox::_SetSelStart(int value)
{
    GetComboBox_()->SetSelStart(value);
}

Vcl::WideString TOvCustomComboBox::_GetSelText() const
{
    return GetComboBox_()->GetSelText();
}

void TOvCustomComboBox::_SetSelText(const Vcl::WideString value)
{
    // Passes the text on as a light string, the type that the search methods above also take.
    GetComboBox_()->SetSelText(Textura::LightStringT<char16_t>(value));
}

OvComboBoxStyleEnum TOvCustomComboBox::_GetStyle() const
{
    const Knobwork::ComboBoxStyleEnum style = GetComboBox_()->GetStyle();
    // Translated case by case, so a native style outside the three ends in the assertion instead
    // of being passed on as a number.
    switch (style) {
    case Knobwork::stSimple:
        return cbsSimple;
    case Knobwork::stDropDown:
        return cbsDropDown;
    case Knobwork::stDropDownList:
        return cbsDropDownList;
    }
    Faulter::ThrowAssertException("style == Knobwork::stDropDownList", kModule, __LINE__);
}

void TOvCustomComboBox::_SetStyle(OvComboBoxStyleEnum value)
{
    // An unchanged style never reaches the native box. The order of the two tests does no harm:
    // _GetStyle returns one of the three valid styles, so an invalid value cannot match here and
    // runs into the assertion below.
    if (value == _GetStyle())
        return;
    if (value != cbsSimple && value != cbsDropDown && value != cbsDropDownList)
        Faulter::ThrowAssertException("newValue == cbsDropDownList", kModule, __LINE__);
    // Converted by number, unlike in _GetStyle, so cbsSimple, cbsDropDown and cbsDropDownList must
    // have the same values as stSimple, stDropDown and stDropDownList.
    GetComboBox_()->SetStyle(Knobwork::ComboBoxStyleEnum(int(value)));
}

namespace {

struct PaletteRegistration
{
    // Registers TOvComboBox alone; TOvCustomComboBox has no component factory in its class record
    // and serves as a base class.
    PaletteRegistration() { Vcl::RegisterComponents("orv Std", {TOvComboBox::ClassInfo()}); }
};
const PaletteRegistration g_Palette;

} // namespace

} // namespace orvBasePkg
