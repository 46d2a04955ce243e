// TCustomEdit and TEdit.
#include "platform/vcl/vcl_edit.h"

#include <platform/codepage.h>

#include <algorithm>
#include <cstring>

namespace Vcl {

namespace {

constexpr const char* kEditCharCaseIdentifiers[] = {"ecNormal", "ecUpperCase", "ecLowerCase"};

} // namespace

const TTypeInfo kTEditCharCaseTypeInfo = EnumType("TEditCharCase", kEditCharCaseIdentifiers);

TClass TCustomEdit::ClassInfo()
{
    static constexpr TMessageEntry kMessages[] = {
        MessageHandler<&TCustomEdit::CNCommand>(CN_COMMAND),
        MessageHandler<&TCustomEdit::CMTextChanged>(CM_TEXTCHANGED),
        MessageHandler<&TCustomEdit::CMFontChanged>(CM_FONTCHANGED),
        MessageHandler<&TCustomEdit::CMCtl3DChanged>(CM_CTL3DCHANGED),
        MessageHandler<&TCustomEdit::CMEnter>(CM_ENTER),
    };
    static constexpr TClassInfo kClass = {
        "TCustomEdit", &TWinControl::ClassInfo, nullptr, nullptr, {}, {}, {}, {}, kMessages};
    return &kClass;
}

TClass TCustomEdit::ClassType() const
{
    return ClassInfo();
}

TClass TEdit::ClassInfo()
{
    namespace P = ControlProps;
    namespace E = EditProps;
    static constexpr TPropInfo kProperties[] = {
        P::Align,
        P::Anchors,
        E::AutoSelect,
        E::AutoSize,
        P::BevelEdges,
        P::BevelInner,
        P::BevelKind,
        P::BevelOuter,
        P::BiDiMode,
        E::BorderStyle,
        E::CharCase,
        P::WindowColor,
        P::Constraints,
        P::Ctl3D,
        P::DragCursor,
        P::DragKind,
        P::DragMode,
        P::Enabled,
        P::Font,
        E::HideSelection,
        E::MaxLength,
        P::ParentBiDiMode,
        P::ParentWindowColor,
        P::ParentCtl3D,
        P::ParentFont,
        P::ParentShowHint,
        E::PasswordChar,
        P::PopupMenu,
        E::ReadOnly,
        P::ShowHint,
        P::TabOrder,
        {"TabStop", &kBooleanTypeInfo, Read<&TWinControl::TabStop>, Write<&TWinControl::SetTabStop>,
         Default(true)},
        {"Text", &kAnsiStringTypeInfo, Read<&TControl::GetCaption_>, Write<&TControl::SetText>},
        P::Visible,
        E::OnChange,
        P::OnClick,
        P::OnContextPopup,
        P::OnDblClick,
        P::OnDragDrop,
        P::OnDragOver,
        P::OnEndDock,
        P::OnEndDrag,
        P::OnEnter,
        P::OnExit,
        P::OnKeyDown,
        P::OnKeyPress,
        P::OnKeyUp,
        P::OnMouseDown,
        P::OnMouseMove,
        P::OnMouseUp,
        P::OnStartDock,
        P::OnStartDrag,
    };
    static constexpr TClassInfo kClass = {
        "TEdit", &TCustomEdit::ClassInfo, &ComponentFactory<TEdit>, nullptr, {}, kProperties};
    return &kClass;
}

TClass TEdit::ClassType() const
{
    return ClassInfo();
}

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner)
{
    SetControlStyle({csClickEvents, csSetCaption, csDoubleClicks, csFixedHeight});
    SetBounds(Left(), Top(), 121, 21);
    SetTabStop(true);
    SetParentColor(false);
    TControl::SetAutoSize(true);
    m_made = true;
}

void TCustomEdit::SetAutoSize(bool value)
{
    if (value)
        SetControlStyle(ControlStyle() + TControlStyle{csFixedHeight});
    else
        SetControlStyle(ControlStyle() - TControlStyle{csFixedHeight});
    TControl::SetAutoSize(value);
}

void TCustomEdit::AdjustSize()
{
    AdjustHeight_();
}

void TCustomEdit::AdjustHeight_()
{
    if (!m_made || !AutoSize() || ComponentState().Contains(csLoading))
        return;
    platform::HDC dc = platform::GetDC(nullptr);
    const platform::HGDIOBJ old = platform::SelectObject(dc, Font()->Handle());
    platform::TEXTMETRICW metrics{};
    platform::GetTextMetricsW(dc, &metrics);
    platform::SelectObject(dc, old);
    platform::ReleaseDC(nullptr, dc);
    SetHeight(metrics.tmHeight + (Ctl3D() ? 8 : 6));
}

void TCustomEdit::SetBorderStyle(TBorderStyle value)
{
    if (m_borderStyle == value)
        return;
    m_borderStyle = value;
    AdjustHeight_();
    RecreateWnd();
}

void TCustomEdit::SetCharCase(TEditCharCase value)
{
    if (m_charCase == value)
        return;
    m_charCase = value;
    RecreateWnd();
}

void TCustomEdit::SetHideSelection(bool value)
{
    if (m_hideSelection == value)
        return;
    m_hideSelection = value;
    RecreateWnd();
}

void TCustomEdit::SetMaxLength(int value)
{
    m_maxLength = value;
    if (HandleAllocated())
        platform::SendMessageW(Handle(), platform::EM_LIMITTEXT, WPARAM(value), 0);
}

void TCustomEdit::SetPasswordChar(char value)
{
    if (m_passwordChar == value)
        return;
    m_passwordChar = value;
    RecreateWnd();
}

void TCustomEdit::SetReadOnly(bool value)
{
    if (m_readOnly == value)
        return;
    m_readOnly = value;
    if (HandleAllocated())
        platform::SendMessageW(Handle(), platform::EM_SETREADONLY, WPARAM(value), 0);
}

bool TCustomEdit::Modified()
{
    if (HandleAllocated())
        m_modified = platform::SendMessageW(Handle(), platform::EM_GETMODIFY, 0, 0) != 0;
    return m_modified;
}

void TCustomEdit::SetModified(bool value)
{
    m_modified = value;
    if (HandleAllocated())
        platform::SendMessageW(Handle(), platform::EM_SETMODIFY, WPARAM(value), 0);
}

void TCustomEdit::GetSel_(int& start, int& end)
{
    if (!HandleAllocated()) {
        start = m_selStart;
        end = m_selStart + m_selLength;
        return;
    }
    ::DWORD s = 0;
    ::DWORD e = 0;
    platform::SendMessageW(Handle(), platform::EM_GETSEL, reinterpret_cast<WPARAM>(&s),
                           reinterpret_cast<LPARAM>(&e));
    start = int(s);
    end = int(e);
}

int TCustomEdit::SelStart()
{
    int start = 0;
    int end = 0;
    GetSel_(start, end);
    return start;
}

void TCustomEdit::SetSelStart(int value)
{
    if (HandleAllocated())
        platform::SendMessageW(Handle(), platform::EM_SETSEL, WPARAM(value), LPARAM(value));
    else {
        m_selStart = std::max(0, value);
        m_selLength = 0;
    }
}

int TCustomEdit::SelLength()
{
    int start = 0;
    int end = 0;
    GetSel_(start, end);
    return end - start;
}

void TCustomEdit::SetSelLength(int value)
{
    const int start = SelStart();
    if (HandleAllocated())
        platform::SendMessageW(Handle(), platform::EM_SETSEL, WPARAM(start), LPARAM(start + value));
    else
        m_selLength = std::max(0, value);
}

AnsiString TCustomEdit::SelText()
{
    int start = 0;
    int end = 0;
    GetSel_(start, end);
    const AnsiString text = Text();
    start = std::clamp(start, 0, text.Length());
    end = std::clamp(end, start, text.Length());
    return AnsiString(text.c_str() + start, end - start);
}

void TCustomEdit::SetSelText(const AnsiString& value)
{
    const std::u16string wide = AnsiToWindowText(value);
    platform::SendMessageW(Handle(), platform::EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

void TCustomEdit::SelectAll()
{
    if (HandleAllocated())
        platform::SendMessageW(Handle(), platform::EM_SETSEL, 0, -1);
}

void TCustomEdit::ClearSelection()
{
    platform::SendMessageW(Handle(), platform::WM_CLEAR, 0, 0);
}

void TCustomEdit::CutToClipboard()
{
    platform::SendMessageW(Handle(), platform::WM_CUT, 0, 0);
}

void TCustomEdit::CopyToClipboard()
{
    platform::SendMessageW(Handle(), platform::WM_COPY, 0, 0);
}

void TCustomEdit::PasteFromClipboard()
{
    platform::SendMessageW(Handle(), platform::WM_PASTE, 0, 0);
}

bool TCustomEdit::CanUndo()
{
    return HandleAllocated() && platform::SendMessageW(Handle(), platform::EM_CANUNDO, 0, 0) != 0;
}

void TCustomEdit::Undo()
{
    if (HandleAllocated())
        platform::SendMessageW(Handle(), platform::EM_UNDO, 0, 0);
}

void TCustomEdit::ClearUndo()
{
    if (HandleAllocated())
        platform::SendMessageW(Handle(), platform::EM_EMPTYUNDOBUFFER, 0, 0);
}

void TCustomEdit::Clear()
{
    SetText(AnsiString());
}

int TCustomEdit::GetSelTextBuf(char* buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    const AnsiString text = SelText();
    const int count = std::min(text.Length(), size - 1);
    if (count > 0)
        std::memcpy(buffer, text.c_str(), std::size_t(count));
    buffer[count] = '\0';
    return count;
}

void TCustomEdit::Change()
{
    Changed();
    if (OnChange)
        OnChange(this);
}

void TCustomEdit::CreateParams(TCreateParams& params)
{
    static constexpr ::DWORD kCharCases[] = {0, platform::ES_UPPERCASE, platform::ES_LOWERCASE};
    TWinControl::CreateParams(params);
    CreateSubClass(params, u"Edit");
    params.Style |= platform::ES_AUTOHSCROLL | platform::ES_AUTOVSCROLL | kCharCases[int(m_charCase)];
    if (!m_hideSelection)
        params.Style |= platform::ES_NOHIDESEL;
    if (m_passwordChar != '\0')
        params.Style |= platform::ES_PASSWORD;
    if (m_readOnly)
        params.Style |= platform::ES_READONLY;
    if (m_borderStyle == bsSingle) {
        if (Ctl3D())
            params.ExStyle |= platform::WS_EX_CLIENTEDGE;
        else
            params.Style |= platform::WS_BORDER;
    }
}

void TCustomEdit::CreateWnd()
{
    m_creating = true;
    try {
        TWinControl::CreateWnd();
    } catch (...) {
        m_creating = false;
        throw;
    }
    m_creating = false;
    const platform::HWND window = Handle();
    platform::SendMessageW(window, platform::EM_LIMITTEXT, WPARAM(m_maxLength), 0);
    if (m_passwordChar != '\0')
        platform::SendMessageW(window, platform::EM_SETPASSWORDCHAR, WPARAM(std::uint8_t(m_passwordChar)), 0);
    platform::SendMessageW(window, platform::EM_SETSEL, WPARAM(m_selStart), LPARAM(m_selStart + m_selLength));
    platform::SendMessageW(window, platform::EM_SETMODIFY, WPARAM(m_modified), 0);
    AdjustHeight_();
}

void TCustomEdit::DestroyWnd()
{
    if (HandleAllocated()) {
        m_modified = Modified();
        int start = 0;
        int end = 0;
        GetSel_(start, end);
        m_selStart = start;
        m_selLength = end - start;
    }
    TWinControl::DestroyWnd();
}

void TCustomEdit::CNCommand(TMessage& message)
{
    if (message.WParamHi() == platform::EN_CHANGE && !m_creating)
        Change();
}

void TCustomEdit::CMTextChanged(TMessage& message)
{
    TWinControl::CMTextChanged(message);
    if (!HandleAllocated() || !SetTextNotifies())
        Change();
}

bool TCustomEdit::SetTextNotifies()
{
    return !(platform::GetWindowLongPtrW(Handle(), platform::GWL_STYLE) & platform::ES_MULTILINE);
}

void TCustomEdit::CMFontChanged(TMessage& message)
{
    TWinControl::CMFontChanged(message);
    AdjustHeight_();
}

void TCustomEdit::CMCtl3DChanged(TMessage& message)
{
    TWinControl::CMCtl3DChanged(message);
    if (m_borderStyle == bsSingle)
        RecreateWnd();
    AdjustHeight_();
}

void TCustomEdit::CMEnter(TMessage& message)
{
    if (m_autoSelect && !ControlState().Contains(csLButtonDown) &&
        !(platform::GetWindowLongPtrW(Handle(), platform::GWL_STYLE) & platform::ES_MULTILINE))
        SelectAll();
    TWinControl::CMEnter(message);
}

} // namespace Vcl
