// TCustomEdit and TEdit: the native "Edit" class subclassed.
//
// Without a window the text, the selection and Modified live in the object and are
// given to the window when it is made; DestroyWnd keeps them for the next window.
//
// OnChange: EN_CHANGE (reflected as CN_COMMAND) reports every change a window makes,
// WM_SETTEXT of a single-line edit included; a change of Text reports itself only
// while there is no window or the window's WM_SETTEXT sends none (a multi-line
// edit's). So each change is reported once.
//
// AutoSize: the height is the font's tmHeight + 8 (+ 6 without Ctl3D), redone after
// font and border changes and when the window is made; csFixedHeight while it holds.
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_controls.h"
#include "platform/vcl/vcl_scrolling.h"

namespace Vcl {

enum class TEditCharCase
{
    ecNormal,
    ecUpperCase,
    ecLowerCase
};
using enum TEditCharCase;
extern const TTypeInfo kTEditCharCaseTypeInfo;

class TCustomEdit : public TWinControl
{
public:
    // 121 x 21, a tab stop, clWindow.
    explicit TCustomEdit(TComponent* owner);

    static TClass ClassInfo();
    TClass ClassType() const override;

    bool AutoSelect() const noexcept { return m_autoSelect; }
    void SetAutoSelect(bool value) { m_autoSelect = value; }
    void SetAutoSize(bool value) override;
    void AdjustSize() override;
    TBorderStyle BorderStyle() const noexcept { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle value);
    TEditCharCase CharCase() const noexcept { return m_charCase; }
    void SetCharCase(TEditCharCase value);
    bool HideSelection() const noexcept { return m_hideSelection; }
    void SetHideSelection(bool value);
    // 0: no limit.
    int MaxLength() const noexcept { return m_maxLength; }
    void SetMaxLength(int value);
    // #0: the text shows; another character hides it behind that one (Text stays the
    // real text).
    char PasswordChar() const noexcept { return m_passwordChar; }
    void SetPasswordChar(char value);
    bool ReadOnly() const noexcept { return m_readOnly; }
    void SetReadOnly(bool value);
    bool Modified();
    void SetModified(bool value);

    int SelStart();
    void SetSelStart(int value);
    int SelLength();
    void SetSelLength(int value);
    AnsiString SelText();
    void SetSelText(const AnsiString& value);
    void SelectAll();
    void ClearSelection();
    void CutToClipboard();
    void CopyToClipboard();
    void PasteFromClipboard();
    bool CanUndo();
    void Undo();
    void ClearUndo();
    void Clear();
    // The selected text into the buffer, cut to size - 1 characters and ended by a
    // zero; answers the characters copied.
    int GetSelTextBuf(char* buffer, int size);

    TNotifyEvent OnChange;

protected:
    virtual void Change();
    // The window's WM_SETTEXT brings its own EN_CHANGE (a single-line "Edit" and the
    // rich edit do, a multi-line "Edit" does not).
    virtual bool SetTextNotifies();
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    void DestroyWnd() override;
    void CNCommand(TMessage& message);
    void CMTextChanged(TMessage& message);
    void CMFontChanged(TMessage& message);
    void CMCtl3DChanged(TMessage& message);
    void CMEnter(TMessage& message);

    // True between the window's making and the end of CreateWnd: the native class's
    // own notices of the text it is given report nothing.
    bool m_creating = false;

private:
    void AdjustHeight_();
    // The selection as the window has it, else as kept.
    void GetSel_(int& start, int& end);

    bool m_autoSelect = true;
    TBorderStyle m_borderStyle = bsSingle;
    TEditCharCase m_charCase = ecNormal;
    bool m_hideSelection = true;
    int m_maxLength = 0;
    char m_passwordChar = '\0';
    bool m_readOnly = false;
    bool m_modified = false;
    int m_selStart = 0;
    int m_selLength = 0;
    // Measuring waits for the constructor's end (see TCustomLabel): a new edit is
    // 121 x 21 until its window or its font says otherwise.
    bool m_made = false;
};

class TEdit : public TCustomEdit
{
public:
    using TCustomEdit::TCustomEdit;
    static TClass ClassInfo();
    TClass ClassType() const override;
};

// The rows of the properties TCustomEdit declares, for its descendants' records.
namespace EditProps {
inline constexpr TPropInfo AutoSelect{"AutoSelect", &kBooleanTypeInfo, Read<&TCustomEdit::AutoSelect>,
                                      Write<&TCustomEdit::SetAutoSelect>, Default(true)};
inline constexpr TPropInfo AutoSize{"AutoSize", &kBooleanTypeInfo, Read<&TControl::AutoSize>,
                                    Write<&TCustomEdit::SetAutoSize>, Default(true)};
inline constexpr TPropInfo BorderStyle{"BorderStyle", &kTBorderStyleTypeInfo, Read<&TCustomEdit::BorderStyle>,
                                       Write<&TCustomEdit::SetBorderStyle>, Default(bsSingle)};
inline constexpr TPropInfo CharCase{"CharCase", &kTEditCharCaseTypeInfo, Read<&TCustomEdit::CharCase>,
                                    Write<&TCustomEdit::SetCharCase>, Default(ecNormal)};
inline constexpr TPropInfo HideSelection{"HideSelection", &kBooleanTypeInfo,
                                         Read<&TCustomEdit::HideSelection>,
                                         Write<&TCustomEdit::SetHideSelection>, Default(true)};
inline constexpr TPropInfo MaxLength{"MaxLength", &kIntegerTypeInfo, Read<&TCustomEdit::MaxLength>,
                                     Write<&TCustomEdit::SetMaxLength>, Default(0)};
inline constexpr TPropInfo PasswordChar{"PasswordChar", &kCharTypeInfo, Read<&TCustomEdit::PasswordChar>,
                                        Write<&TCustomEdit::SetPasswordChar>, Default(0)};
inline constexpr TPropInfo ReadOnly{"ReadOnly", &kBooleanTypeInfo, Read<&TCustomEdit::ReadOnly>,
                                    Write<&TCustomEdit::SetReadOnly>, Default(false)};
inline constexpr TPropInfo OnChange{"OnChange", &kTNotifyEventTypeInfo, Read<&TCustomEdit::OnChange>,
                                    Write<&TCustomEdit::OnChange>};
} // namespace EditProps

} // namespace Vcl
