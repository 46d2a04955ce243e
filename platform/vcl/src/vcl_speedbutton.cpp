// The speed button: its faces, its glyph and caption, and its press and group rules.
#include "platform/vcl/vcl_speedbutton.h"
#include "platform/vcl/vcl_canvas.h"
#include "platform/vcl/vcl_messages.h"
#include "vcl_bevels.h"
#include "vcl_change.h"

#include <platform/winuser.h>

#include <algorithm>

namespace Vcl {

namespace {
constexpr const char* kButtonLayoutIdentifiers[] = {"blGlyphLeft", "blGlyphRight", "blGlyphTop",
                                                    "blGlyphBottom"};
} // namespace

const TTypeInfo kTButtonLayoutTypeInfo = EnumType("TButtonLayout", kButtonLayoutIdentifiers);

TClass TSpeedButton::ClassInfo()
{
    using T = TSpeedButton;
    static constexpr TPropInfo kProperties[] = {
        ControlProps::Align,
        {"AllowAllUp", &kBooleanTypeInfo, Read<&T::AllowAllUp>, Write<&T::SetAllowAllUp>, Default(false)},
        ControlProps::Anchors,
        {"GroupIndex", &kIntegerTypeInfo, Read<&T::GroupIndex>, Write<&T::SetGroupIndex>, Default(0)},
        {"Down", &kBooleanTypeInfo, Read<&T::Down>, Write<&T::SetDown>, Default(false)},
        ControlProps::Caption,
        ControlProps::Constraints,
        ControlProps::Enabled,
        {"Flat", &kBooleanTypeInfo, Read<&T::Flat>, Write<&T::SetFlat>, Default(false)},
        ControlProps::Font,
        {"Glyph", &ClassTypeInfo<TBitmap>, Read<&T::Glyph>, Write<&T::SetGlyph>},
        {"Layout", &kTButtonLayoutTypeInfo, Read<&T::Layout>, Write<&T::SetLayout>, Default(blGlyphLeft)},
        {"Margin", &kIntegerTypeInfo, Read<&T::Margin>, Write<&T::SetMargin>, Default(-1)},
        {"NumGlyphs", &kIntegerTypeInfo, Read<&T::NumGlyphs>, Write<&T::SetNumGlyphs>, Default(1)},
        ControlProps::ParentFont,
        ControlProps::ParentShowHint,
        ControlProps::PopupMenu,
        ControlProps::ShowHint,
        {"Spacing", &kIntegerTypeInfo, Read<&T::Spacing>, Write<&T::SetSpacing>, Default(4)},
        {"Transparent", &kBooleanTypeInfo, Read<&T::Transparent>, Write<&T::SetTransparent>, Default(true)},
        ControlProps::Visible,
        ControlProps::OnClick,
        ControlProps::OnDblClick,
        ControlProps::OnMouseDown,
        ControlProps::OnMouseMove,
        ControlProps::OnMouseUp,
    };
    static constexpr TMessageEntry kMessages[] = {
        MessageHandler<&T::CMMouseEnter>(CM_MOUSEENTER),
        MessageHandler<&T::CMMouseLeave>(CM_MOUSELEAVE),
        MessageHandler<&T::CMEnabledChanged>(CM_ENABLEDCHANGED),
    };
    static constexpr TClassInfo kClass = {
        "TSpeedButton", &TGraphicControl::ClassInfo, &ComponentFactory<T>, nullptr, {}, kProperties, {}, {},
        kMessages};
    return &kClass;
}

TClass TSpeedButton::ClassType() const
{
    return ClassInfo();
}

TSpeedButton::TSpeedButton(TComponent* owner) : TGraphicControl(owner), m_glyph(std::make_unique<TBitmap>())
{
    m_glyph->OnChange = TNotifyEvent(this, &TSpeedButton::GlyphChanged_);
    m_controlStyle.Include(csCaptureMouse);
    m_controlStyle.Include(csDoubleClicks);
    m_controlStyle.Exclude(csClickEvents); // the button clicks itself, by its group's rules
    SetBounds(Left(), Top(), 23, 22);
}

TSpeedButton::~TSpeedButton() = default;

void TSpeedButton::GlyphChanged_(TObject*)
{
    Invalidate();
}

void TSpeedButton::SetGlyph(TBitmap* value)
{
    m_glyph->Assign(value);
}

void TSpeedButton::SetNumGlyphs(int value)
{
    value = std::clamp(value, 1, 4);
    if (Private::Change(m_numGlyphs, value))
        Invalidate();
}

void TSpeedButton::SetGroupIndex(int value)
{
    if (Private::Change(m_groupIndex, value))
        UpdateExclusive_();
}

void TSpeedButton::SetDown(bool value)
{
    if (m_groupIndex == 0)
        value = false;
    if (value == m_down)
        return;
    if (m_down && !m_allowAllUp)
        return; // a group keeps one button down
    m_down = value;
    m_state = value ? bsExclusive : bsUp;
    Invalidate();
    if (value)
        UpdateExclusive_();
}

void TSpeedButton::SetFlat(bool value)
{
    if (Private::Change(m_flat, value))
        Invalidate();
}

void TSpeedButton::SetLayout(TButtonLayout value)
{
    if (Private::Change(m_layout, value))
        Invalidate();
}

void TSpeedButton::SetMargin(int value)
{
    if (value >= -1 && Private::Change(m_margin, value))
        Invalidate();
}

void TSpeedButton::SetSpacing(int value)
{
    if (value >= -1 && Private::Change(m_spacing, value))
        Invalidate();
}

void TSpeedButton::SetTransparent(bool value)
{
    if (Private::Change(m_transparent, value))
        Invalidate();
}

// The group's other buttons go up (without a click).
void TSpeedButton::UpdateExclusive_()
{
    if (!m_down || m_groupIndex == 0 || !Parent())
        return;
    TWinControl* parent = Parent();
    for (int i = 0; i < parent->ControlCount(); ++i) {
        auto* other = dynamic_cast<TSpeedButton*>(parent->Controls(i));
        if (!other || other == this || other->m_groupIndex != m_groupIndex || !other->m_down)
            continue;
        other->m_down = false;
        other->m_state = bsUp;
        other->m_allowAllUp = m_allowAllUp;
        other->Invalidate();
    }
}

void TSpeedButton::Click()
{
    TGraphicControl::Click();
}

void TSpeedButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TGraphicControl::MouseDown(button, shift, x, y);
    if (button != mbLeft || !Enabled())
        return;
    if (!m_down) {
        m_state = bsDown;
        Invalidate();
    }
    m_dragging = true;
}

void TSpeedButton::MouseMove(TShiftState shift, int x, int y)
{
    TGraphicControl::MouseMove(shift, x, y);
    if (!m_dragging)
        return;
    const bool inside = x >= 0 && x < Width() && y >= 0 && y < Height();
    TButtonState state = m_down ? bsExclusive : bsUp;
    if (inside && !m_down)
        state = bsDown;
    if (state != m_state) {
        m_state = state;
        Invalidate();
    }
}

void TSpeedButton::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    TGraphicControl::MouseUp(button, shift, x, y);
    if (!m_dragging || button != mbLeft)
        return;
    m_dragging = false;
    const bool inside = x >= 0 && x < Width() && y >= 0 && y < Height();
    if (m_groupIndex == 0) {
        m_state = bsUp;
        Invalidate();
    } else if (inside) {
        SetDown(!m_down);
        m_state = m_down ? bsExclusive : bsUp;
        Invalidate();
    } else {
        m_state = m_down ? bsExclusive : bsUp;
        Invalidate();
    }
    if (inside)
        Click();
}

void TSpeedButton::CMMouseEnter(TMessage& message)
{
    TControl::CMMouseEnter(message);
    m_mouseInControl = true;
    if (m_flat && Enabled())
        Invalidate();
}

void TSpeedButton::CMMouseLeave(TMessage& message)
{
    TControl::CMMouseLeave(message);
    m_mouseInControl = false;
    if (m_flat && Enabled())
        Invalidate();
}

void TSpeedButton::CMEnabledChanged(TMessage& message)
{
    TControl::CMEnabledChanged(message);
    Invalidate();
}

void TSpeedButton::DrawGlyph_(platform::HDC dc, int x, int y, int index)
{
    const int w = m_glyph->Width() / m_numGlyphs, h = m_glyph->Height();
    const platform::HDC source = platform::CreateCompatibleDC(dc);
    const platform::HGDIOBJ old = platform::SelectObject(source, m_glyph->Handle());
    const bool embossed = index == 1 && m_numGlyphs == 1;
    const int image = embossed ? 0 : index;
    const platform::COLORREF transparent = platform::GetPixel(source, image * w, h - 1);
    if (embossed) {
        // Disabled with one image: its shape (every pixel not of the transparent
        // colour) embossed.
        const platform::HBITMAP mask = platform::CreateBitmap(w, h, 1, 1, nullptr);
        const platform::HDC maskDc = platform::CreateCompatibleDC(dc);
        const platform::HGDIOBJ oldMask = platform::SelectObject(maskDc, mask);
        platform::SetBkColor(source, transparent);
        platform::BitBlt(maskDc, 0, 0, w, h, source, 0, 0, platform::SRCCOPY);
        platform::SelectObject(maskDc, oldMask);
        platform::DeleteDC(maskDc);
        platform::DrawStateW(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(mask), 0, x, y, w, h,
                             platform::DST_BITMAP | platform::DSS_DISABLED);
        platform::DeleteObject(mask);
    } else {
        platform::TransparentBlt(dc, x, y, w, h, source, image * w, 0, w, h, transparent);
    }
    platform::SelectObject(source, old);
    platform::DeleteDC(source);
}

void TSpeedButton::Paint()
{
    if (!Enabled())
        m_state = bsDisabled;
    else if (m_state == bsDisabled)
        m_state = m_down ? bsExclusive : bsUp;
    const bool down = m_state == bsDown || m_state == bsExclusive;
    TCanvas* canvas = Canvas();
    const platform::HDC dc = canvas->Handle();
    platform::RECT r{0, 0, Width(), Height()};
    if (!m_flat) {
        platform::DrawFrameControl(dc, &r, platform::DFC_BUTTON,
                                   platform::DFCS_BUTTONPUSH | platform::DFCS_ADJUSTRECT |
                                       (down ? platform::DFCS_PUSHED : 0));
    } else {
        const UINT middle = m_transparent ? 0 : platform::BF_MIDDLE;
        platform::RECT edge = r;
        if (down)
            platform::DrawEdge(dc, &edge, platform::BDR_SUNKENOUTER, platform::BF_RECT | middle);
        else if (m_mouseInControl && Enabled())
            platform::DrawEdge(dc, &edge, platform::BDR_RAISEDINNER, platform::BF_RECT | middle);
        else if (!m_transparent)
            platform::FillRect(dc, &r, platform::GetSysColorBrush(platform::COLOR_BTNFACE));
        platform::InflateRect(&r, -1, -1);
    }
    if (m_state == bsExclusive && (!m_flat || !m_transparent)) {
        // The pattern of a button held down in its group.
        Private::FillDownPattern(dc, r);
    }

    // The glyph and the caption, placed together.
    const bool hasGlyph = !m_glyph->Empty();
    const int gw = hasGlyph ? m_glyph->Width() / m_numGlyphs : 0, gh = hasGlyph ? m_glyph->Height() : 0;
    const WideString text(Caption());
    const platform::HGDIOBJ oldFont = platform::SelectObject(dc, Font()->Handle());
    platform::RECT textSize{0, 0, 0, 0};
    if (!text.IsEmpty())
        platform::DrawTextExW(dc, text.c_str(), text.Length(), &textSize,
                              platform::DT_CALCRECT | platform::DT_SINGLELINE, nullptr);
    const int tw = textSize.right, th = textSize.bottom;
    const int spacing = (hasGlyph && tw) ? std::max(0, m_spacing) : 0;
    const bool horizontal = m_layout == blGlyphLeft || m_layout == blGlyphRight;
    const int cw = Width(), ch = Height();
    const int total = horizontal ? gw + spacing + tw : gh + spacing + th;
    const int room = horizontal ? cw : ch;
    const int start = m_margin < 0 ? (room - total + 1) / 2 : m_margin;
    int gx = 0, gy = 0, tx = 0, ty = 0;
    if (horizontal) {
        gy = (ch - gh + 1) / 2;
        ty = (ch - th + 1) / 2;
        if (m_layout == blGlyphLeft) {
            gx = start;
            tx = start + gw + spacing;
        } else {
            gx = m_margin < 0 ? start + tw + spacing : cw - m_margin - gw;
            tx = gx - spacing - tw;
        }
    } else {
        gx = (cw - gw + 1) / 2;
        tx = (cw - tw + 1) / 2;
        if (m_layout == blGlyphTop) {
            gy = start;
            ty = start + gh + spacing;
        } else {
            gy = m_margin < 0 ? start + th + spacing : ch - m_margin - gh;
            ty = gy - spacing - th;
        }
    }
    const int shift = down ? 1 : 0;
    if (hasGlyph) {
        int index = 0;
        if (m_state == bsDisabled)
            index = 1;
        else if (m_state == bsDown)
            index = 2;
        else if (m_state == bsExclusive)
            index = 3;
        if (index >= m_numGlyphs)
            index = index == 3 && m_numGlyphs >= 3 ? 2 : 0;
        if (m_state == bsDisabled && m_numGlyphs == 1)
            index = 1; // drawn as the embossed shape of the one image
        DrawGlyph_(dc, gx + shift, gy + shift, index);
    }
    if (tw) {
        platform::SetBkMode(dc, platform::TRANSPARENT);
        platform::RECT tr{tx + shift, ty + shift, tx + shift + tw, ty + shift + th};
        const UINT format = platform::DT_SINGLELINE;
        if (m_state == bsDisabled) {
            // As a disabled label: the highlight one pixel down and right under the shadow.
            platform::OffsetRect(&tr, 1, 1);
            platform::SetTextColor(dc, platform::GetSysColor(platform::COLOR_BTNHIGHLIGHT));
            platform::DrawTextExW(dc, text.c_str(), text.Length(), &tr, format, nullptr);
            platform::OffsetRect(&tr, -1, -1);
            platform::SetTextColor(dc, platform::GetSysColor(platform::COLOR_BTNSHADOW));
        } else {
            platform::SetTextColor(dc, platform::COLORREF(ColorToRGB(Font()->Color())));
        }
        platform::DrawTextExW(dc, text.c_str(), text.Length(), &tr, format, nullptr);
    }
    platform::SelectObject(dc, oldFont);
}

} // namespace Vcl
