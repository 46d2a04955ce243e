// TCustomComboBox and TComboBox over the native "COMBOBOX" class.
//
// CBN_SELCHANGE sets Text to the chosen item's text, calls Click, then OnSelect when
// it is set and Change (OnChange) only when it is not. In the list styles a typed
// character chooses the first item that begins with the characters typed within
// 500 ms of each other, by the key messages' time (GetMessageTime). Both owner-draw
// styles are CBS_OWNERDRAWFIXED; the variable one measures every item through
// OnMeasureItem and takes the tallest as the one height. The dropped list is
// DropDownCount items high.
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_edit.h"
#include "platform/vcl/vcl_listbox.h"

#include <memory>

namespace Vcl {

// Scoped: the class library's names (csDropDown ...) would meet the control styles'.
enum class TComboBoxStyle
{
    csDropDown,
    csSimple,
    csDropDownList,
    csOwnerDrawFixed,
    csOwnerDrawVariable
};
extern const TTypeInfo kTComboBoxStyleTypeInfo;

class TCustomComboBox : public TWinControl
{
public:
    // 145 x 21, a tab stop, clWindow.
    explicit TCustomComboBox(TComponent* owner);
    ~TCustomComboBox() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    TStrings* Items() noexcept;
    void SetItems(TStrings* value) { Items()->Assign(value); }
    TCanvas* Canvas() noexcept { return &m_canvas; }

    TComboBoxStyle Style() const noexcept { return m_style; }
    void SetStyle(TComboBoxStyle value);
    TEditCharCase CharCase() const noexcept { return m_charCase; }
    void SetCharCase(TEditCharCase value);
    int DropDownCount() const noexcept { return m_dropDownCount; }
    void SetDropDownCount(int value) { m_dropDownCount = value; }
    bool DroppedDown();
    void SetDroppedDown(bool value);
    int ItemHeight();
    void SetItemHeight(int value);
    int ItemIndex();
    void SetItemIndex(int value);
    int MaxLength() const noexcept { return m_maxLength; }
    void SetMaxLength(int value);
    bool Sorted() const noexcept { return m_sorted; }
    void SetSorted(bool value);
    int SelStart();
    void SetSelStart(int value);
    int SelLength();
    void SetSelLength(int value);
    AnsiString SelText();

    TNotifyEvent OnChange;
    TNotifyEvent OnSelect;
    TNotifyEvent OnDropDown;
    TNotifyEvent OnCloseUp;
    TDrawItemEvent OnDrawItem;
    TMeasureItemEvent OnMeasureItem;

    TStrings* GetItems_() { return Items(); }
    int GetItemHeight_() { return ItemHeight(); }
    int GetItemIndex_() { return ItemIndex(); }

protected:
    virtual void Change();
    virtual void Select();
    virtual void DropDown();
    virtual void CloseUp();
    virtual void DrawItem(int index, TRect rect, TOwnerDrawState state);
    virtual void MeasureItem(int index, int& height);
    void KeyPress(char& key) override;
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void Loaded() override;
    void CNCommand(TMessage& message);
    void CNDrawItem(TMessage& message);
    void CNMeasureItem(TMessage& message);

private:
    bool ListStyle_() const noexcept;
    LRESULT Send_(UINT msg, WPARAM wParam, LPARAM lParam);
    void GetSel_(int& start, int& end);

    std::unique_ptr<Private::TItemStrings> m_items;
    TCanvas m_canvas;
    TComboBoxStyle m_style = TComboBoxStyle::csDropDown;
    TEditCharCase m_charCase = ecNormal;
    int m_dropDownCount = 8;
    int m_itemHeight = 16;
    int m_keptItemIndex = -1;
    int m_maxLength = 0;
    bool m_sorted = false;
    // The type-ahead: what was typed, and the time of its last key.
    AnsiString m_filter;
    long m_lastKeyTime = 0;
};

class TComboBox : public TCustomComboBox
{
public:
    using TCustomComboBox::TCustomComboBox;
    static TClass ClassInfo();
    TClass ClassType() const override;
};

} // namespace Vcl
