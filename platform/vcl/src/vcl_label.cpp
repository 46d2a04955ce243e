// TCustomLabel and TLabel.
#include "platform/vcl/vcl_label.h"

#include "platform/vcl/vcl_accel.h"

#include <platform/codepage.h>

namespace Vcl {

namespace {

// Where the label publishes what TCustomLabel declares.
namespace LabelProps {
inline constexpr TPropInfo Alignment{"Alignment", &kTAlignmentTypeInfo, Read<&TCustomLabel::Alignment>,
                                     Write<&TCustomLabel::SetAlignment>, Default(taLeftJustify)};
// The default has to agree with what the constructor sets, since a value equal to it is left out
// when a form is stored. Writing goes through the label's own setter so that the bounds follow.
inline constexpr TPropInfo AutoSize{"AutoSize", &kBooleanTypeInfo, Read<&TControl::AutoSize>,
                                    Write<&TCustomLabel::SetAutoSize>, Default(true)};
inline constexpr TPropInfo FocusControl{"FocusControl", &ClassTypeInfo<TWinControl>,
                                        Read<&TCustomLabel::FocusControl>,
                                        Write<&TCustomLabel::SetFocusControl>};
inline constexpr TPropInfo Layout{"Layout", &kTTextLayoutTypeInfo, Read<&TCustomLabel::Layout>,
                                  Write<&TCustomLabel::SetLayout>, Default(tlTop)};
inline constexpr TPropInfo ShowAccelChar{"ShowAccelChar", &kBooleanTypeInfo,
                                         Read<&TCustomLabel::ShowAccelChar>,
                                         Write<&TCustomLabel::SetShowAccelChar>, Default(true)};
// No fixed default: IsTransparentStored_ decides whether the value is stored.
inline constexpr TPropInfo Transparent{"Transparent",
                                       &kBooleanTypeInfo,
                                       Read<&TCustomLabel::Transparent>,
                                       Write<&TCustomLabel::SetTransparent>,
                                       NoDefault,
                                       StoredBy<&TCustomLabel::IsTransparentStored_>};
inline constexpr TPropInfo WordWrap{"WordWrap", &kBooleanTypeInfo, Read<&TCustomLabel::WordWrap>,
                                    Write<&TCustomLabel::SetWordWrap>, Default(false)};
} // namespace LabelProps

} // namespace

TClass TCustomLabel::ClassInfo()
{
    static constexpr TMessageEntry kMessages[] = {
        MessageHandler<&TCustomLabel::CMTextChanged>(CM_TEXTCHANGED),
        MessageHandler<&TCustomLabel::CMFontChanged>(CM_FONTCHANGED),
        MessageHandler<&TCustomLabel::CMDialogChar>(CM_DIALOGCHAR),
    };
    static constexpr TClassInfo kClass = {
        "TCustomLabel", &TGraphicControl::ClassInfo, nullptr, nullptr, {}, {}, {}, {}, kMessages};
    return &kClass;
}

TClass TCustomLabel::ClassType() const
{
    return ClassInfo();
}

TClass TLabel::ClassInfo()
{
    namespace P = ControlProps;
    namespace L = LabelProps;
    // TLabel adds no behaviour of its own; it publishes the properties that TCustomLabel and its
    // bases implement.
    static constexpr TPropInfo kProperties[] = {
        P::Align,       L::Alignment,      P::Anchors,        L::AutoSize,    P::BiDiMode,
        P::Caption,     P::Color,          P::Constraints,    P::DragCursor,  P::DragKind,
        P::DragMode,    P::Enabled,        L::FocusControl,   P::Font,        P::ParentBiDiMode,
        P::ParentColor, P::ParentFont,     P::ParentShowHint, P::PopupMenu,   L::ShowAccelChar,
        P::ShowHint,    L::Transparent,    L::Layout,         P::Visible,     L::WordWrap,
        P::OnClick,     P::OnContextPopup, P::OnDblClick,     P::OnDragDrop,  P::OnDragOver,
        P::OnEndDock,   P::OnEndDrag,      P::OnMouseDown,    P::OnMouseMove, P::OnMouseUp,
        P::OnStartDock, P::OnStartDrag,
    };
    static constexpr TClassInfo kClass = {
        "TLabel", &TCustomLabel::ClassInfo, &ComponentFactory<TLabel>, nullptr, {}, kProperties};
    return &kClass;
}

TClass TLabel::ClassType() const
{
    return ClassInfo();
}

TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner)
{
    SetControlStyle(ControlStyle() + TControlStyle{csOpaque, csReplicatable});
    SetBounds(Left(), Top(), 65, 17);
    // Calls the base setter directly, because the label's own would go on to measure the text
    // during construction. m_made is set last for the same reason: AdjustBounds_ does nothing
    // before it.
    TControl::SetAutoSize(true);
    m_made = true;
}

void TCustomLabel::SetAlignment(TAlignment value)
{
    if (m_alignment == value)
        return;
    m_alignment = value;
    // Alignment moves the text but does not alter its measured size, so a repaint is enough.
    Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout value)
{
    if (m_layout == value)
        return;
    m_layout = value;
    Invalidate();
}

void TCustomLabel::SetWordWrap(bool value)
{
    if (m_wordWrap == value)
        return;
    m_wordWrap = value;
    AdjustBounds_();
    Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool value)
{
    if (m_showAccelChar == value)
        return;
    m_showAccelChar = value;
    // The setting changes the measured width: "&File" is measured as "File" with accelerators on
    // and with the ampersand when they are off.
    AdjustBounds_();
    Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl* value)
{
    if (m_focusControl == value)
        return;
    // The old control's notification is withdrawn before the new one is requested. Notification
    // relies on this pairing to clear the pointer when the control is destroyed.
    if (m_focusControl)
        m_focusControl->RemoveFreeNotification(this);
    m_focusControl = value;
    if (value)
        value->FreeNotification(this);
}

void TCustomLabel::SetTransparent(bool value)
{
    if (Transparent() == value)
        return;
    // Transparency has no field here; it is the absence of csOpaque from the control style.
    if (value)
        SetControlStyle(ControlStyle() - TControlStyle{csOpaque});
    else
        SetControlStyle(ControlStyle() + TControlStyle{csOpaque});
    Invalidate();
}

void TCustomLabel::SetAutoSize(bool value)
{
    TControl::SetAutoSize(value);
    // Switching it off keeps the present size.
    if (value)
        AdjustBounds_();
}

void TCustomLabel::AdjustSize()
{
    AdjustBounds_();
}

void TCustomLabel::Notification(TComponent* component, TOperation operation)
{
    TGraphicControl::Notification(component, operation);
    if (operation == opRemove && component == m_focusControl)
        m_focusControl = nullptr;
}

void TCustomLabel::Loaded()
{
    // The base call comes first because it ends the loading state, during which AdjustBounds_
    // returns at once. The label is therefore measured once, with its properties read.
    TGraphicControl::Loaded();
    AdjustBounds_();
}

void TCustomLabel::DoDrawText(TCanvas& canvas, TRect& rect, UINT flags)
{
    AnsiString text = Caption();
    // When measuring, a text that would show nothing is replaced by a space, so that an empty
    // label still gets the height of one line.
    if ((flags & platform::DT_CALCRECT) && (text.IsEmpty() || (m_showAccelChar && SameBytes(text, "&"))))
        text = " ";
    if (!m_showAccelChar)
        flags |= platform::DT_NOPREFIX;
    canvas.SetFont(Font());
    canvas.Brush()->SetStyle(bsClear);
    const std::u16string wide = AnsiToWindowText(text);
    // The handle is fetched on each call, so the font colour set just before is the one drawn
    // with.
    auto draw = [&](TRect& r) {
        platform::HDC dc = canvas.Handle();
        platform::SetBkMode(dc, platform::TRANSPARENT);
        platform::DrawTextExW(dc, wide.c_str(), int(wide.size()), &r, flags, nullptr);
    };
    // Measuring takes this path for a disabled label too, so the result does not depend on the
    // enabled state.
    if (Enabled() || (flags & platform::DT_CALCRECT)) {
        draw(rect);
        return;
    }
    // Disabled text looks engraved: a light copy one pixel right and down, then the dark text over
    // it at its proper place. The order matters, as the second covers the first.
    platform::OffsetRect(&rect, 1, 1);
    canvas.Font()->SetColor(clBtnHighlight);
    draw(rect);
    platform::OffsetRect(&rect, -1, -1);
    canvas.Font()->SetColor(clBtnShadow);
    draw(rect);
}

void TCustomLabel::Paint()
{
    // Indexed by the TAlignment value, so the entries must keep that type's order: left, right,
    // centre.
    static constexpr UINT kAlignments[] = {platform::DT_LEFT, platform::DT_RIGHT, platform::DT_CENTER};
    TCanvas& canvas = *Canvas();
    TRect rect = ClientRect();
    if (!Transparent()) {
        canvas.Brush()->SetColor(Color());
        canvas.Brush()->SetStyle(bsSolid);
        canvas.FillRect(rect);
    }
    UINT flags = platform::DT_EXPANDTABS | kAlignments[int(m_alignment)];
    if (m_wordWrap)
        flags |= platform::DT_WORDBREAK;
    // DrawText aligns vertically only for single lines, so the text is measured in a copy of the
    // rectangle and the rectangle is moved. With a height of 40 and text 17 high the offset is 23:
    // tlBottom moves it by 23, centred by 11.
    if (m_layout != tlTop) {
        TRect measured = rect;
        DoDrawText(canvas, measured, flags | platform::DT_CALCRECT);
        const int offset = rect.bottom - measured.bottom;
        platform::OffsetRect(&rect, 0, m_layout == tlBottom ? offset : offset / 2);
    }
    DoDrawText(canvas, rect, flags);
}

void TCustomLabel::AdjustBounds_()
{
    if (!m_made || ComponentState().Contains(csLoading) || !AutoSize())
        return;
    // A screen device context serves for measuring because the label has no window of its own.
    platform::HDC dc = platform::GetDC(nullptr);
    // The present width is the limit for wrapping; the measuring call then replaces the bounds
    // with those of the text.
    TRect rect = ClientRect();
    {
        TCanvas canvas;
        canvas.SetHandle(dc);
        DoDrawText(canvas, rect,
                   platform::DT_EXPANDTABS | platform::DT_CALCRECT |
                       (m_wordWrap ? platform::DT_WORDBREAK : 0));
        // The canvas must let go of the device context, and be destroyed at the end of this scope,
        // before the context is released.
        canvas.SetHandle(nullptr);
    }
    platform::ReleaseDC(nullptr, dc);
    int left = Left();
    // Keeps the right edge in place. At left 100 and width 65, a text 40 wide moves the label to
    // 125, so its right edge stays at 165.
    if (m_alignment == taRightJustify && !m_wordWrap)
        left += Width() - rect.right;
    // A wrapping label keeps its width and changes only its height.
    SetBounds(left, Top(), m_wordWrap ? Width() : rect.right, rect.bottom);
}

void TCustomLabel::CMTextChanged(TMessage&)
{
    // Needed separately, since a new text may leave the bounds as they are, for instance with
    // AutoSize off.
    Invalidate();
    AdjustBounds_();
}

void TCustomLabel::CMFontChanged(TMessage& message)
{
    TGraphicControl::CMFontChanged(message);
    AdjustBounds_();
}

// The label cannot take the focus itself, so its accelerator passes it to FocusControl. CanFocus
// is asked first because focusing a hidden or disabled control raises. Result stays unset
// otherwise, leaving the character for others.
void TCustomLabel::CMDialogChar(TMessage& message)
{
    if (m_focusControl && Enabled() && m_showAccelChar && IsAccel(std::uint16_t(message.WParam), Caption()) &&
        m_focusControl->CanFocus()) {
        m_focusControl->SetFocus();
        message.Result = 1;
    }
}

} // namespace Vcl
