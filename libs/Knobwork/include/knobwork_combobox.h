// Knobwork::ComboBox: the control on the system's "COMBOBOX" window class, owner-drawn,
// in three styles (simple, drop-down with an edit field, drop-down list). Its items
// carry optional data objects, which the box owns; the items, their data and the
// choice outlive every re-creation of the window, and items may be added before a
// window exists. The owner of the box's parent window hands it WM_DRAWITEM and
// WM_MEASUREITEM (DrawItem, MeasureItem) and the box's notifications (DoDropDown,
// DoCloseUp, DoSelChange, DoSelEndOK, DoSelEndCancel, DoChanged).
#pragma once

#include "knobwork_clipboardutils.h"
#include "knobwork_comboboxitemdata.h"
#include "knobwork_control.h"

#include <Holdwell_RefDataPtr.h>
#include <Textura_LightString.h>
#include <vosk_Arrays.h>

#include <memory>

namespace Knobwork {

// The numbers are the class's own and run one below the system's: CBS_SIMPLE is 1, CBS_DROPDOWN 2
// and CBS_DROPDOWNLIST 3. A value of this enum therefore has to be translated before it goes into
// a window style; stDropDown put in unchanged would read as CBS_SIMPLE.
enum ComboBoxStyleEnum : int
{
    stSimple = 0,
    stDropDown = 1,
    stDropDownList = 2,
};

// Two windows can feed this object: its own, through WndProc, and the edit field inside it,
// through _Edit_WndProc and EditWndProc. Items reach it through the AddItem, InsertItem and
// SetItems families, and each data object passed along belongs to the box from then on.
class ComboBox : public Control
{
public:
    ComboBox();
    // Has to be defined where ClipboardServer and ClipboardClient are complete: this header only
    // declares them, and a unique_ptr can't delete an incomplete type. An inline or defaulted
    // destructor here would not compile.
    ~ComboBox() override;

    // Called by the control's counter when a holder asks for an interface. Being virtual, it lets
    // a request made through a plain Control pointer still find what the box adds, such as its
    // clipboard interfaces.
    HRESULT QueryInterface_(REFIID iid, void** object) override;

    // --- overridden operations ---
    bool CanResize(int& width, int& height) override;
    void Clear() override;
    void ClearSelection() override;
    void DoChanged() override;
    bool IsFocused() const override;
    void DoAfterWindowCreate() override;
    void DoBeforeWindowDestroy() override;
    void DrawTextA(Paneler::Canvas& canvas, const char16_t* text, int length, Paneler::Rect& rect,
                   bool calcRect) const override;
    void FontChanged() override;
    StringW GetWindowClassName() const override { return u"COMBOBOX"; }
    void RestoreControlState() override;
    void SaveControlState() override;
    void SetEnabledToControl(bool enabled) override;
    void WMCancelMode(WinMessage& message) override;
    void WMGetDlgCode(WinMessage& message) override;
    void WMKillFocus(WinMessage& message) override;
    // This and WMLButtonUp only pass the message to the base, so the box's own window treats the
    // left button as Control does.
    void WMLButtonDown(WinMessage& message) override { Control::WMLButtonDown(message); }
    void WMLButtonUp(WinMessage& message) override { Control::WMLButtonUp(message); }
    void WMSetFocus(WinMessage& message) override;
    void WMWindowPosChanged(WinMessage& message) override;
    void WMWindowPosChanging(WinMessage& message) override;
    void WndProc(WinMessage& message) override;
    void DesigningChanged() override;

    // --- new virtual operations ---
    virtual void DoCloseUp();
    virtual void DoDropDown();
    virtual void DoSelChange();
    virtual void DoSelEndCancel();
    virtual void DoSelEndOK();
    virtual void DefaultEditWndProc(WinMessage& message);
    // Handles messages of the inner edit field, whose window is not the one GetHandle answers.
    // Code here must not pass such a message to DefaultWndProc, which serves the box's own window;
    // DefaultEditWndProc is the counterpart for the field.
    virtual void EditWndProc(WinMessage& message);
    // Kept for what it says; the base's UseClickTimers decides.
    virtual bool UseClickTimer() const { return false; }

    // --- adding and inserting; the box takes the data object ---
    int AddItem(const StringW& text, ComboBoxItemData* data);
    // The data object must come from new and belong to one item only. The box deletes it with its
    // item, so the same pointer given to two items would be deleted twice, and one on the stack
    // would be deleted wrongly.
    int InsertItem(int index, const StringW& text, ComboBoxItemData* data);
    int AddItem(const Textura::StringT<char>& text, ComboBoxItemData* data);
    int AddItem(const char* text, ComboBoxItemData* data);
    int AddItem(const char* text, int length, ComboBoxItemData* data);
    int AddItem(const char16_t* text, ComboBoxItemData* data);
    int AddItem(const char16_t* text, int length, ComboBoxItemData* data);
    int InsertItem(int index, const Textura::StringT<char>& text, ComboBoxItemData* data);
    int InsertItem(int index, const char* text, ComboBoxItemData* data);
    int InsertItem(int index, const char* text, int length, ComboBoxItemData* data);
    int InsertItem(int index, const char16_t* text, ComboBoxItemData* data);
    int InsertItem(int index, const char16_t* text, int length, ComboBoxItemData* data);
    // The second text becomes a ComboBoxStringItemData.
    int AddItem(const Textura::StringT<char>& text, const Textura::StringT<char>& string);
    int AddItem(const StringW& text, const StringW& string);
    int InsertItem(int index, const Textura::StringT<char>& text, const Textura::StringT<char>& string);
    int InsertItem(int index, const StringW& text, const StringW& string);
    void AddItems(const vosk::ArrayT<StringW>& texts);
    void AddItems(const vosk::ArrayT<StringW>& texts, const vosk::ArrayT<StringW>& strings);
    void SetItems(const vosk::ArrayT<StringW>& texts);
    void SetItems(const vosk::ArrayT<StringW>& texts, const vosk::ArrayT<StringW>& strings);

    // --- items and choice ---
    int GetItemCount() const;
    StringW GetItemText(int index) const;
    // The object stays the box's: the caller may read or change it but must not delete it, and
    // must not keep the pointer beyond the life of the item.
    ComboBoxItemData* GetItemData(int index);
    const ComboBoxItemData* GetItemData(int index) const;
    void SetItemData(int index, ComboBoxItemData* data);
    StringW GetStringItemData(int index) const;
    void DeleteItem(int index);
    int GetItemIndex() const;
    void SetItemIndex(int index);
    void ClearItemSelection();
    // The return value says whether an item was found; the position comes back through index. Test
    // the return value before using index.
    bool FindItem(const Textura::LightStringT<char16_t>& text, int& index) const;
    bool FindItemPartial(const Textura::LightStringT<char16_t>& text, int& index) const;
    bool ContainsItem(const Textura::LightStringT<char16_t>& text) const;
    int CompareItemData(int index, const ComboBoxItemData* data) const;
    int CompareItemData(int index, const StringW& text) const;
    bool FindItemData(const ComboBoxItemData* data, int& index) const;
    bool FindItemData(const StringW& text, int& index) const;
    int SelectItem(const StringW& text);
    int SelectItemByData(const StringW& data);

    // --- drop-down, style and state ---
    bool GetDroppedDown() const;
    bool IsDroppedDown() const { return GetDroppedDown(); }
    void SetDroppedDown(bool dropped);
    void DropDown() { SetDroppedDown(true); }
    void CloseUp() { SetDroppedDown(false); }
    void AdjustDropDown();
    int GetDropDownCount() const { return m_nDropDownCount; }
    // Only stores the number. It checks no range and does not call AdjustDropDown, so a list that
    // is already open is not resized from here.
    void SetDropDownCount(int count) { m_nDropDownCount = count; }
    int GetItemHeight(int index) const;
    void SetItemHeight(int index, int height);
    bool GetReadOnly() const { return m_bReadOnly; }
    void SetReadOnly(bool readOnly);
    bool GetSorted() const;
    void SetSorted(bool sorted);
    ComboBoxStyleEnum GetStyle() const { return m_Style; }
    void SetStyle(ComboBoxStyleEnum style);
    void ApplyComboBoxStyle();
    platform::HWND GetEditWindowHandle() const;
    platform::HWND GetListWindowHandle() const;

    // --- the selection of the edit field ---
    int GetSelStart() const;
    int GetSelLength() const;
    StringW GetSelText() const;
    void Select(int start, int length);
    void SelectAll();
    void SetSelStart(int start);
    void SetSelLength(int length);
    void SetSelText(const Textura::LightStringT<char16_t>& text);
    void _SetSelText(const StringW& text);

    // --- owner drawing ---
    bool MeasureItem(platform::MEASUREITEMSTRUCT* mis) const;
    // The system sends WM_DRAWITEM to the parent of an owner-drawn control, not to the control,
    // which is why this is a public method the parent's owner calls and not a part of WndProc.
    bool DrawItem(platform::DRAWITEMSTRUCT* dis) const;

    // Static because the system calls a window procedure with no object; the box has to be found
    // from hwnd, which is the edit field's handle here and not the box's.
    static platform::LRESULT _Edit_WndProc(platform::HWND hwnd, UINT msg, platform::WPARAM wParam,
                                           platform::LPARAM lParam);

    // --- events, in order ---
    NotifyEvent OnCloseUp;
    NotifyEvent OnDropDown;
    NotifyEvent OnSelChange;
    NotifyEvent OnSelEndCancel;
    NotifyEvent OnSelEndOK;

private:
    // Only declared here, so that the header needs nothing of their bodies. As nested classes they
    // may reach the box's private members.
    class ClipboardServer;
    class ClipboardClient;

    int AddItemCore(const StringW& text, ComboBoxItemData* data);
    int InsertItemCore(int index, const StringW& text, ComboBoxItemData* data);
    void EnsurePending();
    void DeleteAllData();
    void RevertChoice();

    std::unique_ptr<ClipboardServer> m_pClipboardServer;
    std::unique_ptr<ClipboardClient> m_pClipboardClient;
    StringW m_TypedText;
    // Readable and changeable without a window, since GetDropDownCount answers from this field.
    int m_nDropDownCount = 8;
    bool m_bReadOnly = false;
    bool m_bAdjustingDropDown = false;
    bool m_bDroppingDown = false;
    bool m_bInSelChange = false;
    bool m_bRevertPending = false; // a closing without confirming waits to put the old choice back
    // Starts at -1, the value the system's combo box uses for no chosen item (CB_ERR); 0 would
    // mean the first item.
    int m_nSavedItemIndex = -1;
    Holdwell::RefDataPtr<vosk::ArrayT<StringW>> m_PendingTexts;
    // The elements are bare pointers, so dropping or shrinking this array frees no data object.
    // Code that discards entries has to delete the objects or hand them on first, or they leak.
    Holdwell::RefDataPtr<vosk::ArrayT<ComboBoxItemData*>> m_PendingData;
    // What subclassing returns may be a handle in place of a real address, so it has to be called
    // through CallWindowProc and not directly. It is null until an edit field has been subclassed.
    platform::WNDPROC m_PrevEditWndProc = nullptr;
    // A new box is a drop-down list, the style without an edit field, so code working on the field
    // must expect that there may be none.
    ComboBoxStyleEnum m_Style = stDropDownList;
};

} // namespace Knobwork

PLATFORM_DEFINE_UUID(Knobwork::ComboBox, 0xBFA294EF, 0x7EBC, 0x4636, 0x9B, 0x39, 0x44, 0xD9, 0xCA, 0x91, 0xB0,
                     0x5A);
