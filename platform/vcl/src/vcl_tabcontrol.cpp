// TCustomTabControl and TTabControl.
#include "platform/vcl/vcl_tabcontrol.h"

#include <platform/codepage.h>
#include <platform/keyboard.h>
#include <platform/winuser.h>

#include <algorithm>

namespace Vcl {

namespace {
constexpr const char* kTabStyleIdentifiers[] = {"tsTabs", "tsButtons", "tsFlatButtons"};
constexpr const char* kTabPositionIdentifiers[] = {"tpTop", "tpBottom", "tpLeft", "tpRight"};

constexpr int kRowStart = 2;     // x of the first tab
constexpr int kButtonGap = 3;    // between tabs of the button styles
constexpr int kTextPadding = 12; // a tab's width beyond its text
constexpr int kDisplayInset = 4; // DisplayRect inside the tsTabs frame

// The text's width and the font's tmHeight, measured on the screen: the layout is
// asked for also while the control has no window.
struct TextMeasure
{
    explicit TextMeasure(TFont* font) : dc_(platform::GetDC(nullptr))
    {
        canvas_.SetHandle(dc_);
        canvas_.SetFont(font);
    }
    ~TextMeasure()
    {
        canvas_.SetHandle(nullptr);
        platform::ReleaseDC(nullptr, dc_);
    }
    int Width(const AnsiString& text) { return canvas_.TextWidth(text); }
    int Height()
    {
        platform::TEXTMETRICW tm{};
        platform::GetTextMetricsW(canvas_.Handle(), &tm);
        return tm.tmHeight;
    }

private:
    platform::HDC dc_;
    TCanvas canvas_;
};

} // namespace

const TTypeInfo kTTabStyleTypeInfo = EnumType("TTabStyle", kTabStyleIdentifiers);
const TTypeInfo kTTabPositionTypeInfo = EnumType("TTabPosition", kTabPositionIdentifiers);
const TTypeInfo kTTabChangingEventTypeInfo = MethodType<TTabChangingEvent>("TTabChangingEvent");

// ---- TCustomTabControl -----------------------------------------------------------------

TClass TCustomTabControl::ClassInfo()
{
    static constexpr TMessageEntry kMessages[] = {
        MessageHandler<&TCustomTabControl::WMGetDlgCode>(platform::WM_GETDLGCODE),
        MessageHandler<&TCustomTabControl::CMFontChanged>(CM_FONTCHANGED),
    };
    static constexpr TClassInfo kClass = {
        "TCustomTabControl", &TCustomControl::ClassInfo, nullptr, nullptr, {}, {}, {}, {}, kMessages};
    return &kClass;
}

TClass TCustomTabControl::ClassType() const
{
    return ClassInfo();
}

TCustomTabControl::TCustomTabControl(TComponent* owner) : TCustomControl(owner)
{
    SetControlStyle({csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque});
    SetBounds(Left(), Top(), 289, 193);
    SetTabStop(true);
    SetColor(clBtnFace);
}

void TCustomTabControl::SetStyle(TTabStyle value)
{
    if (value == m_style)
        return;
    m_style = value;
    TabsChanged_();
}

void TCustomTabControl::SetTabPosition(TTabPosition value)
{
    m_tabPosition = value; // every position is drawn at the top
}

void TCustomTabControl::SetTabHeight(int value)
{
    if (value == m_tabHeight)
        return;
    m_tabHeight = std::max(0, value);
    TabsChanged_();
}

void TCustomTabControl::SetTabWidth(int value)
{
    if (value == m_tabWidth)
        return;
    m_tabWidth = std::max(0, value);
    TabsChanged_();
}

int TCustomTabControl::TabHeight_()
{
    return m_tabHeight > 0 ? m_tabHeight : TextMeasure(Font()).Height() + 6;
}

int TCustomTabControl::RowHeight_()
{
    return TabCount_() > 0 ? kRowStart + TabHeight_() : 0;
}

TRect TCustomTabControl::DisplayRect()
{
    TRect r{0, 0, Width(), Height()};
    const int row = RowHeight_();
    if (m_style == tsTabs) {
        r.top = row;
        platform::InflateRect(&r, -kDisplayInset, -kDisplayInset);
    } else if (row > 0) {
        r.top = row + kButtonGap;
    }
    if (r.bottom < r.top)
        r.bottom = r.top;
    if (r.right < r.left)
        r.right = r.left;
    return r;
}

TRect TCustomTabControl::TabRect(int index)
{
    const int count = TabCount_();
    if (index < 0 || index >= count)
        return TRect{0, 0, 0, 0};
    const int height = TabHeight_();
    const int gap = m_style == tsTabs ? 0 : kButtonGap;
    TextMeasure measure(Font());
    int x = kRowStart;
    for (int i = 0;; ++i) {
        const int w = m_tabWidth > 0 ? m_tabWidth : measure.Width(TabText_(i)) + kTextPadding;
        if (i == index)
            return TRect{x, kRowStart, x + w, kRowStart + height};
        x += w + gap;
    }
}

int TCustomTabControl::IndexOfTabAt(int x, int y)
{
    const platform::POINT p{x, y};
    // The selected tab first: it is larger than its neighbours and drawn over them.
    if (m_tabIndex >= 0 && m_style == tsTabs) {
        TRect r = TabRect(m_tabIndex);
        r = TRect{r.left - 2, r.top - 2, r.right + 2, r.bottom + 1};
        if (platform::PtInRect(&r, p))
            return m_tabIndex;
    }
    for (int i = 0; i < TabCount_(); ++i) {
        const TRect r = TabRect(i);
        if (platform::PtInRect(&r, p))
            return i;
    }
    return -1;
}

void TCustomTabControl::SetTabIndex_(int value)
{
    if (value < -1 || value >= TabCount_() || value == m_tabIndex)
        return;
    m_tabIndex = value;
    Invalidate();
}

bool TCustomTabControl::SelectTab_(int index)
{
    if (index < 0 || index >= TabCount_() || index == m_tabIndex || !CanChange())
        return false;
    SetTabIndex_(index);
    Change();
    return true;
}

bool TCustomTabControl::CanChange()
{
    bool allow = true;
    if (OnChanging)
        OnChanging(this, allow);
    return allow;
}

void TCustomTabControl::Change()
{
    if (OnChange)
        OnChange(this);
}

void TCustomTabControl::TabsChanged_()
{
    if (m_tabIndex >= TabCount_())
        m_tabIndex = TabCount_() - 1;
    Realign();
    Invalidate();
}

void TCustomTabControl::AdjustClientRect(TRect& rect)
{
    rect = DisplayRect();
}

void TCustomTabControl::Paint()
{
    TCanvas& canvas = *Canvas();
    canvas.Brush()->SetColor(Color());
    canvas.FillRect(ClientRect());
    const int count = TabCount_();
    const int row = RowHeight_();
    if (m_style == tsTabs) {
        TRect frame{0, row, Width(), Height()};
        platform::DrawEdge(canvas.Handle(), &frame, platform::EDGE_RAISED,
                           platform::BF_RECT | platform::BF_SOFT);
    }
    canvas.SetFont(Font());
    const auto drawTab = [&](int i) {
        const bool selected = i == m_tabIndex;
        TRect r = TabRect(i);
        TRect text = r;
        if (m_style == tsTabs) {
            if (selected) {
                r = TRect{r.left - 2, r.top - 2, r.right + 2, r.bottom + 1};
                platform::OffsetRect(&text, 0, -1);
            }
            canvas.Brush()->SetColor(Color());
            canvas.FillRect(r);
            platform::DrawEdge(canvas.Handle(), &r, platform::EDGE_RAISED,
                               platform::BF_LEFT | platform::BF_TOP | platform::BF_RIGHT | platform::BF_SOFT);
            if (selected) {
                // The tab opens into the display area: its bottom edge and the frame's
                // lines under it go.
                canvas.FillRect(TRect{r.left + 2, row, r.right - 2, row + 2});
            }
        } else if (m_style == tsButtons) {
            platform::DrawEdge(canvas.Handle(), &r, selected ? platform::EDGE_SUNKEN : platform::EDGE_RAISED,
                               platform::BF_RECT);
        } else {
            if (selected)
                platform::DrawEdge(canvas.Handle(), &r, platform::BDR_SUNKENOUTER, platform::BF_RECT);
            if (i > 0) {
                TRect line{r.left - 2, r.top, r.left, r.bottom};
                platform::DrawEdge(canvas.Handle(), &line, platform::EDGE_ETCHED, platform::BF_LEFT);
            }
        }
        const std::u16string wide = AnsiToWindowText(TabText_(i));
        platform::HDC dc = canvas.Handle();
        platform::SetBkMode(dc, platform::TRANSPARENT);
        platform::DrawTextExW(dc, wide.c_str(), int(wide.size()), &text,
                              platform::DT_SINGLELINE | platform::DT_CENTER | platform::DT_VCENTER |
                                  platform::DT_NOPREFIX,
                              nullptr);
        if (selected && Focused()) {
            TRect focus = text;
            platform::InflateRect(&focus, -3, -3);
            canvas.DrawFocusRect(focus);
        }
    };
    for (int i = 0; i < count; ++i)
        if (i != m_tabIndex)
            drawTab(i);
    if (m_tabIndex >= 0 && m_tabIndex < count)
        drawTab(m_tabIndex);
}

void TCustomTabControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    TCustomControl::MouseDown(button, shift, x, y);
    if (button != mbLeft)
        return;
    const int index = IndexOfTabAt(x, y);
    if (index >= 0 && index != m_tabIndex)
        SelectTab_(index);
    if (CanFocus() && !Focused())
        SetFocus();
}

void TCustomTabControl::KeyDown(std::uint16_t& key, TShiftState shift)
{
    TCustomControl::KeyDown(key, shift);
    if (key == platform::VK_LEFT || key == platform::VK_RIGHT) {
        SelectTab_(m_tabIndex + (key == platform::VK_LEFT ? -1 : 1));
        key = 0;
    }
}

void TCustomTabControl::DoEnter()
{
    TCustomControl::DoEnter();
    Invalidate(); // the focus rectangle
}

void TCustomTabControl::DoExit()
{
    TCustomControl::DoExit();
    Invalidate();
}

void TCustomTabControl::WMGetDlgCode(TMessage& message)
{
    message.Result = platform::DLGC_WANTARROWS;
}

void TCustomTabControl::CMFontChanged(TMessage& message)
{
    TWinControl::CMFontChanged(message);
    TabsChanged_();
}

// ---- TTabControl -----------------------------------------------------------------------

TClass TTabControl::ClassInfo()
{
    namespace P = ControlProps;
    namespace T = TabControlProps;
    using S = TTabControl;
    static constexpr TPropInfo kProperties[] = {
        P::Align,
        P::Anchors,
        P::BiDiMode,
        P::Constraints,
        P::DockSite,
        P::DragCursor,
        P::DragKind,
        P::DragMode,
        P::Enabled,
        P::Font,
        T::HotTrack,
        T::MultiLine,
        P::ParentBiDiMode,
        P::ParentFont,
        P::ParentShowHint,
        P::PopupMenu,
        T::RaggedRight,
        T::ScrollOpposite,
        P::ShowHint,
        T::Style,
        T::TabHeight,
        P::TabOrder,
        T::TabPosition,
        {"Tabs", &ClassTypeInfo<TStrings>, Read<&S::Tabs>, Write<&S::SetTabs>},
        {"TabIndex", &kIntegerTypeInfo, Read<&S::TabIndex>, Write<&S::SetTabIndex>, Vcl::Default(-1)},
        T::TabStop,
        T::TabWidth,
        P::Visible,
        T::OnChange,
        T::OnChanging,
        P::OnContextPopup,
        P::OnDragDrop,
        P::OnDragOver,
        P::OnEndDrag,
        P::OnEnter,
        P::OnExit,
        P::OnMouseDown,
        P::OnMouseMove,
        P::OnMouseUp,
        P::OnResize,
        P::OnStartDrag,
    };
    static constexpr TClassInfo kClass = {
        "TTabControl", &TCustomTabControl::ClassInfo, &ComponentFactory<TTabControl>, nullptr, {},
        kProperties};
    return &kClass;
}

TClass TTabControl::ClassType() const
{
    return ClassInfo();
}

TTabControl::TTabControl(TComponent* owner) : TCustomTabControl(owner)
{
    m_tabs.OnChange = TNotifyEvent(this, &TTabControl::TabsChange_);
}

TTabControl::~TTabControl()
{
    m_tabs.OnChange = nullptr;
}

void TTabControl::TabsChange_(TObject*)
{
    TabsChanged_();
}

} // namespace Vcl
