// TOvCustomComboBox: the system's owner-drawn combo box over Knobwork's combo box. The
// items, their data, the choice, the style and the read-only flag live in the native
// box; this control maps its style, routes the box's notifications (CBN_...) to its
// hooks and events, can hold the drop-down back (LockDropDown), colours the edit
// field (RGB(237, 236, 233) with grey text while read-only or disabled), answers the
// clipboard and selection interfaces through adapters that share its reference count,
// and keeps its items as a history list in a registry value.
//
// A completed choice in the list (SelEndOK) is a change of the control, and so is
// typing in the edit field; the text the box shows while the list is worked is not.
// The native box reports SelEndOK only for another item than the one chosen at the
// drop-down and never while read-only.
//
// Main thread only.
#pragma once

#include "ovstandardcontrolbase.h"

#include <Hivemark_RegKey.h>
#include <Paneler_Brush.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>

#include <knobwork_combobox.h>

#include <memory>

namespace orvBasePkg {

enum OvComboBoxStyleEnum : int
{
    cbsSimple = 0,       // an edit field with the list always shown
    cbsDropDown = 1,     // an edit field with a drop-down list
    cbsDropDownList = 2, // a drop-down list without an edit field
};
extern const Vcl::TTypeInfo kOvComboBoxStyleEnumTypeInfo;

namespace OvComboBox_Impl {
class ClipboardServer;
class ClipboardClient;
class TextSelection;
} // namespace OvComboBox_Impl

class TOvCustomComboBox : public TOvStandardControlBase
{
public:
    using StringW = Textura::StringT<char16_t>;
    using StringA = Textura::StringT<char>;
    using ItemData = Knobwork::ComboBoxItemData;

    explicit TOvCustomComboBox(Vcl::TComponent* Owner);
    ~TOvCustomComboBox() override;

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;

    void BeforeDestruction() override;
    void Dispatch(Vcl::TMessage& Message) override;
    HRESULT QueryInterface_(REFIID iid, void** out) override;

    // ---- hooks and defaults ----
    virtual void DoCloseUp();
    virtual void DoDropDown();
    virtual void DoSelChange();
    virtual void DoSelEndCancel();
    virtual void DoSelEndOK();
    virtual OvComboBoxStyleEnum GetDefaultStyle() const;

    bool GetDefaultAutoSize() const override;
    int GetDefaultHeight() const override;
    int GetDefaultWidth() const override;
    ShowScrollBarEnum GetDefaultShowHorzScrollBar() const override;
    ShowScrollBarEnum GetDefaultShowVertScrollBar() const override;
    // The text, then every item with its data.
    void Clear() override;
    bool _GetReadOnly() const override;
    void _SetReadOnly(bool value) override;
    void BindControlEventHandlers() override;
    void InitControlProperties() override;

    // ---- items (the native box's operations) ----
    int AddItem(const StringA& text, ItemData* data);
    int AddItem(const StringW& text, ItemData* data);
    int AddItem(const char* text, ItemData* data);
    int AddItem(const char* text, int length, ItemData* data);
    int AddItem(const char16_t* text, ItemData* data);
    int AddItem(const char16_t* text, int length, ItemData* data);
    int AddItem(const StringA& text, const StringA& string);
    int AddItem(const StringW& text, const StringW& string);
    int InsertItem(int index, const StringA& text, ItemData* data);
    int InsertItem(int index, const StringW& text, ItemData* data);
    int InsertItem(int index, const char* text, ItemData* data);
    int InsertItem(int index, const char* text, int length, ItemData* data);
    int InsertItem(int index, const char16_t* text, ItemData* data);
    int InsertItem(int index, const char16_t* text, int length, ItemData* data);
    int InsertItem(int index, const StringA& text, const StringA& string);
    int InsertItem(int index, const StringW& text, const StringW& string);
    void AddItems(const vosk::ArrayT<StringW>& texts);
    void AddItems(const vosk::ArrayT<StringW>& texts, const vosk::ArrayT<StringW>& strings);
    void SetItems(const vosk::ArrayT<StringW>& texts);
    void SetItems(const vosk::ArrayT<StringW>& texts, const vosk::ArrayT<StringW>& strings);
    void DeleteItem(int index);
    StringW GetItemText(int index) const;
    ItemData* GetItemData(int index);
    const ItemData* GetItemData(int index) const;
    void SetItemData(int index, ItemData* data);
    StringW GetStringItemData(int index) const;
    int GetItemHeight(int index) const;
    int CompareItemData(int index, const ItemData* data) const;
    int CompareItemData(int index, const StringW& text) const;
    bool FindItem(const Textura::LightStringT<char16_t>& text, int& index) const;
    bool FindItemPartial(const Textura::LightStringT<char16_t>& text, int& index) const;
    bool FindItemData(const ItemData* data, int& index) const;
    bool FindItemData(const StringW& text, int& index) const;
    bool ContainsItem(const Textura::LightStringT<char16_t>& text) const;
    int SelectItem(const StringW& text);
    int SelectItemByData(const StringW& data);
    void Select(int start, int length);
    void SelectAll();
    void DropDown();
    void CloseUp();
    bool IsDroppedDown() const;

    // ---- the drop-down lock: CBN_DROPDOWN is ignored while it is held ----
    void LockDropDown() { ++DropDownLockCount; }
    void UnlockDropDown() { --DropDownLockCount; }
    bool DropDownLocked() const { return DropDownLockCount > 0; }

    // ---- the history list: one string value, each entry followed by CR ----
    void LoadItemsFrom(const Hivemark::RegKey& key, const StringW& valueName);
    void SaveItemsTo(const Hivemark::RegKey& key, const StringW& valueName) const;

    // ---- property accessors ----
    bool _GetDroppedDown() const;
    void _SetDroppedDown(bool value);
    int _GetItemCount() const;
    int _GetItemIndex() const;
    void _SetItemIndex(int value);
    int _GetSelLength() const;
    void _SetSelLength(int value);
    int _GetSelStart() const;
    void _SetSelStart(int value);
    Vcl::WideString _GetSelText() const;
    void _SetSelText(const Vcl::WideString value);
    OvComboBoxStyleEnum _GetStyle() const;
    void _SetStyle(OvComboBoxStyleEnum value);

    Vcl::TNotifyEvent OnCloseUp;
    Vcl::TNotifyEvent OnDropDown;
    Vcl::TNotifyEvent OnSelChange;
    Vcl::TNotifyEvent OnSelEndCancel;
    Vcl::TNotifyEvent OnSelEndOK;

protected:
    void CreateControl() override;
    Holdwell::CoPtr<Knobwork::ComboBox> GetComboBox_() const;

    void ComboBox_OnCloseUp(Knobwork::Control* pSender);
    void ComboBox_OnDropDown(Knobwork::Control* pSender);
    void ComboBox_OnSelChange(Knobwork::Control* pSender);
    void ComboBox_OnSelEndCancel(Knobwork::Control* pSender);
    void ComboBox_OnSelEndOK(Knobwork::Control* pSender);
    // The native box's text changes: a change of the control unless the box makes
    // them itself while it reports a list notification.
    void ComboBox_OnChange(Knobwork::Control* pSender);

private:
    void WMCommand(Vcl::TMessage& Message);
    void WMCtlColorEdit(Vcl::TMessage& Message);
    void WMCtlColorStatic(Vcl::TMessage& Message);

    std::unique_ptr<OvComboBox_Impl::ClipboardServer> m_pClipboardServer;
    std::unique_ptr<OvComboBox_Impl::ClipboardClient> m_pClipboardClient;
    std::unique_ptr<OvComboBox_Impl::TextSelection> m_pTextSelection;
    Paneler::Brush StaticBrush;
    int DropDownLockCount = 0;
    // Set while a list notification other than an edit change is routed: the text the
    // native box shows for the item under the mouse, or puts back, is no change yet;
    // the completed choice (SelEndOK) reports one.
    bool m_bRoutingListNotification = false;
};

class TOvComboBox : public TOvCustomComboBox
{
public:
    explicit TOvComboBox(Vcl::TComponent* Owner);
    ~TOvComboBox() override;

    static Vcl::TClass ClassInfo();
    Vcl::TClass ClassType() const override;
};

} // namespace orvBasePkg
