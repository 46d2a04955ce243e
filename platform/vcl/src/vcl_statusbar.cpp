// TStatusBar, TStatusPanels and TStatusPanel.
#include "platform/vcl/vcl_statusbar.h"

#include "platform/vcl/vcl_hintwindow.h"

#include <platform/codepage.h>
#include <platform/winuser.h>

#include <algorithm>

namespace Vcl {

namespace {
constexpr const char* kBevelIdentifiers[] = {"pbNone", "pbLowered", "pbRaised"};
constexpr const char* kStyleIdentifiers[] = {"psText", "psOwnerDraw"};

// Between two panels.
constexpr int kPanelGap = 2;
// From a panel's edge to its text.
constexpr int kTextInset = 2;

void DrawBevel(platform::HDC dc, TRect rect, TStatusPanelBevel bevel)
{
    if (bevel == pbLowered)
        platform::DrawEdge(dc, &rect, platform::BDR_SUNKENOUTER, platform::BF_RECT);
    else if (bevel == pbRaised)
        platform::DrawEdge(dc, &rect, platform::BDR_RAISEDINNER, platform::BF_RECT);
}
} // namespace

const TTypeInfo kTStatusPanelBevelTypeInfo = EnumType("TStatusPanelBevel", kBevelIdentifiers);
const TTypeInfo kTStatusPanelStyleTypeInfo = EnumType("TStatusPanelStyle", kStyleIdentifiers);
const TTypeInfo kTDrawPanelEventTypeInfo = MethodType<TDrawPanelEvent>("TDrawPanelEvent");

// ---- TStatusPanel ----------------------------------------------------------------------

TClass TStatusPanel::ClassInfo()
{
    using S = TStatusPanel;
    static constexpr TPropInfo kProperties[] = {
        {"Alignment", &kTAlignmentTypeInfo, Read<&S::Alignment>, Write<&S::SetAlignment>,
         Vcl::Default(taLeftJustify)},
        {"Bevel", &kTStatusPanelBevelTypeInfo, Read<&S::Bevel>, Write<&S::SetBevel>, Vcl::Default(pbLowered)},
        {"Style", &kTStatusPanelStyleTypeInfo, Read<&S::Style>, Write<&S::SetStyle>, Vcl::Default(psText)},
        {"Text", &kAnsiStringTypeInfo, Read<&S::Text>, Write<&S::SetText>},
        {"Width", &kIntegerTypeInfo, Read<&S::Width>, Write<&S::SetWidth>, Vcl::Default(50)},
    };
    static constexpr TClassInfo kClass = {
        "TStatusPanel", &TCollectionItem::ClassInfo, nullptr, &ItemFactory<TStatusPanel>, {}, kProperties};
    return &kClass;
}

TClass TStatusPanel::ClassType() const
{
    return ClassInfo();
}

void TStatusPanel::SetText(const AnsiString& value)
{
    if (value == m_text)
        return;
    m_text = value;
    Changed(false);
}

void TStatusPanel::SetWidth(int value)
{
    if (value == m_width)
        return;
    m_width = value;
    Changed(true); // the panels after it move
}

void TStatusPanel::SetAlignment(TAlignment value)
{
    if (value == m_alignment)
        return;
    m_alignment = value;
    Changed(false);
}

void TStatusPanel::SetBevel(TStatusPanelBevel value)
{
    if (value == m_bevel)
        return;
    m_bevel = value;
    Changed(false);
}

void TStatusPanel::SetStyle(TStatusPanelStyle value)
{
    if (value == m_style)
        return;
    m_style = value;
    Changed(false);
}

void TStatusPanel::Assign(TPersistent* source)
{
    if (auto* panel = dynamic_cast<TStatusPanel*>(source)) {
        m_text = panel->m_text;
        m_width = panel->m_width;
        m_alignment = panel->m_alignment;
        m_bevel = panel->m_bevel;
        m_style = panel->m_style;
        Changed(false);
        return;
    }
    TCollectionItem::Assign(source);
}

AnsiString TStatusPanel::GetDisplayName()
{
    return m_text.IsEmpty() ? TCollectionItem::GetDisplayName() : m_text;
}

// ---- TStatusPanels ---------------------------------------------------------------------

TClass TStatusPanels::ClassInfo()
{
    static constexpr TClassInfo kClass = {"TStatusPanels", &TOwnedCollection::ClassInfo};
    return &kClass;
}

TClass TStatusPanels::ClassType() const
{
    return ClassInfo();
}

TStatusPanels::TStatusPanels(TStatusBar* bar) : TOwnedCollection(bar, TStatusPanel::ClassInfo()), m_bar(bar)
{}

void TStatusPanels::Update(TCollectionItem*)
{
    m_bar->Invalidate();
}

// ---- TStatusBar ------------------------------------------------------------------------

TClass TStatusBar::ClassInfo()
{
    namespace P = ControlProps;
    using S = TStatusBar;
    static constexpr TPropInfo kProperties[] = {
        P::AlignBottom,
        P::Anchors,
        {"AutoHint", &kBooleanTypeInfo, Read<&S::AutoHint>, Write<&S::SetAutoHint>, Vcl::Default(false)},
        P::BiDiMode,
        P::BorderWidth,
        P::Color,
        P::Constraints,
        P::DragCursor,
        P::DragKind,
        P::DragMode,
        P::Enabled,
        P::Font,
        {"Panels", &ClassTypeInfo<TStatusPanels>, Read<&S::Panels>},
        P::ParentBiDiMode,
        P::ParentColor,
        P::ParentFont,
        P::ParentShowHint,
        P::PopupMenu,
        P::ShowHint,
        {"SimplePanel", &kBooleanTypeInfo, Read<&S::SimplePanel>, Write<&S::SetSimplePanel>,
         Vcl::Default(false)},
        {"SimpleText", &kAnsiStringTypeInfo, Read<&S::SimpleText>, Write<&S::SetSimpleText>},
        {"SizeGrip", &kBooleanTypeInfo, Read<&S::SizeGrip>, Write<&S::SetSizeGrip>, Vcl::Default(true)},
        {"UseSystemFont", &kBooleanTypeInfo, Read<&S::UseSystemFont>, Write<&S::SetUseSystemFont>,
         Vcl::Default(true)},
        P::Visible,
        P::OnClick,
        P::OnContextPopup,
        P::OnDblClick,
        P::OnDragDrop,
        P::OnDragOver,
        {"OnDrawPanel", &kTDrawPanelEventTypeInfo, Read<&S::OnDrawPanel>, Write<&S::OnDrawPanel>},
        P::OnEndDock,
        P::OnEndDrag,
        {"OnHint", &kTNotifyEventTypeInfo, Read<&S::OnHint>, Write<&S::OnHint>},
        P::OnMouseDown,
        P::OnMouseMove,
        P::OnMouseUp,
        P::OnResize,
        P::OnStartDock,
        P::OnStartDrag,
    };
    static constexpr TMessageEntry kMessages[] = {
        MessageHandler<&TStatusBar::CMFontChanged>(CM_FONTCHANGED),
    };
    static constexpr TClassInfo kClass = {"TStatusBar",
                                          &TCustomControl::ClassInfo,
                                          &ComponentFactory<TStatusBar>,
                                          nullptr,
                                          {},
                                          kProperties,
                                          {},
                                          {},
                                          kMessages};
    return &kClass;
}

TClass TStatusBar::ClassType() const
{
    return ClassInfo();
}

TStatusBar::TStatusBar(TComponent* owner) : TCustomControl(owner), m_panels(this)
{
    SetControlStyle({csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque});
    SetColor(clBtnFace);
    SetBounds(Left(), Top(), Width(), 19);
    SetAlign(alBottom);
    TakeSystemFont_();
}

void TStatusBar::SetSimplePanel(bool value)
{
    if (value == m_simplePanel)
        return;
    m_simplePanel = value;
    Invalidate();
}

void TStatusBar::SetSimpleText(const AnsiString& value)
{
    if (value == m_simpleText)
        return;
    m_simpleText = value;
    if (m_simplePanel || m_panels.Count() == 0)
        Invalidate();
}

void TStatusBar::SetUseSystemFont(bool value)
{
    if (value == m_useSystemFont)
        return;
    m_useSystemFont = value;
    if (value)
        TakeSystemFont_();
}

void TStatusBar::TakeSystemFont_()
{
    // The font's change notice would clear UseSystemFont: this change is the bar's own.
    m_takingFont = true;
    AssignStatusFont(Font());
    m_takingFont = false;
    SetParentFont(false);
}

bool TStatusBar::ExecuteAction(TBasicAction* action)
{
    auto* hint = dynamic_cast<THintAction*>(action);
    if (!hint || !m_autoHint)
        return TCustomControl::ExecuteAction(action);
    if (OnHint)
        OnHint(this);
    else if (m_simplePanel || m_panels.Count() == 0)
        SetSimpleText(hint->Hint());
    else
        m_panels.Items(0)->SetText(hint->Hint());
    return true;
}

void TStatusBar::CMFontChanged(TMessage& message)
{
    if (!m_takingFont)
        m_useSystemFont = false;
    TWinControl::CMFontChanged(message);
    Invalidate();
}

TRect TStatusBar::PanelRect(int index)
{
    const TRect client = ClientRect();
    if (index < 0 || index >= m_panels.Count())
        return client;
    int left = 0;
    for (int i = 0; i < index; ++i)
        left += m_panels.Items(i)->Width() + kPanelGap;
    const bool last = index == m_panels.Count() - 1;
    const int right = last ? std::max(left, int(client.right)) : left + m_panels.Items(index)->Width();
    return TRect{left, client.top, right, client.bottom};
}

void TStatusBar::Paint()
{
    TCanvas& canvas = *Canvas();
    canvas.Brush()->SetColor(Color());
    canvas.FillRect(ClientRect());
    canvas.SetFont(Font());
    if (m_simplePanel || m_panels.Count() == 0) {
        const TRect r = PanelRect(-1);
        DrawBevel(canvas.Handle(), r, pbLowered);
        DrawText_(m_simpleText, taLeftJustify, r);
        return;
    }
    for (int i = 0; i < m_panels.Count(); ++i) {
        TStatusPanel* panel = m_panels.Items(i);
        const TRect r = PanelRect(i);
        DrawBevel(canvas.Handle(), r, panel->Bevel());
        if (panel->Style() == psOwnerDraw)
            DrawPanel(panel, r);
        else
            DrawText_(panel->Text(), panel->Alignment(), r);
    }
}

void TStatusBar::DrawPanel(TStatusPanel* panel, const TRect& rect)
{
    if (OnDrawPanel)
        OnDrawPanel(this, panel, rect);
}

void TStatusBar::DrawText_(const AnsiString& text, TAlignment alignment, TRect rect)
{
    if (text.IsEmpty())
        return;
    platform::InflateRect(&rect, -kTextInset, -kTextInset);
    unsigned format =
        platform::DT_SINGLELINE | platform::DT_VCENTER | platform::DT_NOPREFIX | platform::DT_END_ELLIPSIS;
    if (alignment == taRightJustify)
        format |= platform::DT_RIGHT;
    else if (alignment == taCenter)
        format |= platform::DT_CENTER;
    const std::u16string wide = AnsiToWindowText(text);
    platform::HDC dc = Canvas()->Handle();
    platform::SetBkMode(dc, platform::TRANSPARENT);
    platform::DrawTextExW(dc, wide.c_str(), int(wide.size()), &rect, format, nullptr);
}

} // namespace Vcl
