// Knobwork::EditBase: the controls on the system's "Edit" window class. Besides the
// control base it keeps a text alignment, a length limit and a read-only state across
// re-creations of the window, works on the selection, finds the word at the caret and
// sizes itself to its font. Four inner objects answer through the control's own
// IUnknown (a holder of any of them holds the control): the clipboard server and
// client, the edit-control object (line notices and margins) and the text selection.
#pragma once

#include "knobwork_clipboardutils.h"
#include "knobwork_control.h"

#include <Textura_LightString.h>

#include <memory>

namespace Knobwork {

enum TextAlignmentEnum : int
{
    talLeftJustify = 0,
    talCenter = 1,
    talRightJustify = 2,
    talJustify = 3,
};

// The directions of IEditControlEvents::LeaveControl.
inline constexpr int kLeaveLineDown = 0;
inline constexpr int kLeavePageDown = 2;
inline constexpr int kLeavePageUp = 3;
inline constexpr int kLeaveLineUp = 5;

// Told when the caret wants to leave the control: a line down (0), a page down (2),
// a page up (3) or a line up (5) from the last or the first line.
struct IEditControlEvents : public IUnknown
{
    virtual void LeaveControl(int direction) = 0;

protected:
    ~IEditControlEvents() = default;
};

struct IEditControl : public IUnknown
{
    // Binds (true) or unbinds the sink; answers whether the set changed. The set adds
    // no reference: a sink unbinds before it ends.
    virtual bool BindEvents(IEditControlEvents* sink, bool bind) = 0;
    virtual int GetCurrentLine() = 0; // zero-based, the caret's
    virtual short GetLeftMargin() = 0;
    virtual int GetLineCount() = 0;
    virtual short GetRightMargin() = 0;
    virtual void SetLeftMargin(short margin) = 0;
    virtual void SetRightMargin(short margin) = 0;

protected:
    ~IEditControl() = default;
};

struct ITextSelection : public IUnknown
{
    virtual bool CanSelect() = 0;
    virtual bool IsReadOnly() = 0;
    virtual int GetSelLength() = 0;
    virtual int GetSelStart() = 0;
    virtual StringW GetSelText() = 0;
    virtual void SetSelLength(int length) = 0;
    virtual void SetSelStart(int start) = 0;
    virtual void SetSelText(const StringW& text) = 0;
    virtual void Select(int start, int length) = 0;
    virtual void SelectAll() = 0;

protected:
    ~ITextSelection() = default;
};

class EditBase : public Control
{
public:
    EditBase();
    ~EditBase() override;

    HRESULT QueryInterface_(REFIID iid, void** object) override;

    // --- overridden operations ---
    bool CanResize(int& width, int& height) override;
    void ClearSelection() override;
    int GetCurrentWord(StringW& word) override;
    void DoKeyDown(unsigned& key, SpecialKeys keys) override;
    void DoSetFocus(platform::HWND previousFocus) override;
    void GetContentRect(Paneler::Rect area, Paneler::Rect& content) const override;
    StringW GetWindowClassName() const override { return u"Edit"; }
    void RestoreControlState() override;
    void SaveControlState() override;

    // --- new virtual operations ---
    virtual StringW GetSelText() const;
    virtual void SetAlignmentToControl(TextAlignmentEnum alignment);
    virtual void SetLimitTextToControl(unsigned limit);
    virtual void SetReadOnlyToControl(bool readOnly);

    // --- properties ---
    TextAlignmentEnum GetAlignment() const { return m_Alignment; }
    void _SetAlignment(TextAlignmentEnum alignment);
    unsigned GetLimitText() const { return m_nLimitText; }
    void _SetLimitText(unsigned limit);
    bool GetReadOnly() const { return m_bReadOnly; }
    void _SetReadOnly(bool readOnly);

    // --- the selection ---
    int GetSelStart() const;
    int GetSelLength() const;
    void Select(int start, int length);
    void SelectAll();
    void SetSelStart(int start);
    void SetSelLength(int length);
    void SetSelText(const Textura::LightStringT<char16_t>& text);
    void _SetSelText(const StringW& text);
    bool CanDeleteSelection_() const;
    void DeleteSelection_();

    // Calls LeaveControl on every sink bound when the call starts and still bound
    // when its turn comes, so that a sink may unbind itself or another.
    void NotifyLeaveControl(int direction);

    // Select the whole text whenever the control receives the focus.
    bool AutoSelect = false;

private:
    class ClipboardServer;
    class ClipboardClient;
    class EditControl;
    class TextSelection;

    TextAlignmentEnum m_Alignment = talLeftJustify;
    std::unique_ptr<ClipboardServer> m_pClipboardServer;
    std::unique_ptr<ClipboardClient> m_pClipboardClient;
    std::unique_ptr<EditControl> m_pEditControl;
    std::unique_ptr<TextSelection> m_pTextSelection;
    unsigned m_nLimitText = 0;
    bool m_bReadOnly = false;
    int m_nSavedSelStart = 0;
    int m_nSavedSelEnd = -1;
};

using EditBasePtr = Holdwell::CoPtr<EditBase>;

} // namespace Knobwork

PLATFORM_DEFINE_UUID(Knobwork::EditBase, 0x2257626D, 0xCA1E, 0x4D48, 0xAD, 0xA6, 0x98, 0x1B, 0x32, 0xF0, 0x9E,
                     0xC5);
PLATFORM_DEFINE_UUID(Knobwork::IEditControl, 0x12268623, 0xB7DC, 0x412D, 0x8C, 0xAD, 0x89, 0x47, 0xA3, 0x64,
                     0x1E, 0x62);
PLATFORM_DEFINE_UUID(Knobwork::ITextSelection, 0xF4B7DB64, 0x20A4, 0x4AD8, 0xB8, 0xA6, 0x80, 0x0B, 0x79, 0xFD,
                     0x1F, 0x99);
