// Windowed controls that scroll their children: TScrollingWinControl with its two
// TControlScrollBar sub-objects.
//
// The range of a bar is, with AutoScroll, the extent of the visible children that
// are not aligned (their right or bottom edge, in unscrolled coordinates) plus the
// bar's Margin; without it, the bar's Range as set. A bar shows, through the window's
// own scroll bars (ShowScrollBar, SetScrollInfo), when it is Visible and its range
// exceeds the client size the other bar leaves; the client area then shrinks by
// SM_CXVSCROLL or SM_CYHSCROLL. Position runs from 0 to range - client size; moving
// it moves the children the other way with ScrollBy. The bars follow every
// alignment of the children, a change of size and the making of the window.
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_controls.h"

namespace Vcl {

class TScrollingWinControl;

enum class TScrollBarKind
{
    sbHorizontal,
    sbVertical
};
using enum TScrollBarKind;
extern const TTypeInfo kTScrollBarKindTypeInfo;

enum class TScrollBarStyle
{
    ssRegular,
    ssFlat,
    ssHotTrack
};
using enum TScrollBarStyle;
extern const TTypeInfo kTScrollBarStyleTypeInfo;
extern const TTypeInfo kTScrollBarIncTypeInfo; // 1 .. 32767

// The border styles of forms; a control's BorderStyle (TBorderStyle) takes the first
// two.
enum class TFormBorderStyle
{
    bsNone,
    bsSingle,
    bsSizeable,
    bsDialog,
    bsToolWindow,
    bsSizeToolWin
};
using enum TFormBorderStyle;
using TBorderStyle = TFormBorderStyle;
extern const TTypeInfo kTFormBorderStyleTypeInfo;
extern const TTypeInfo kTBorderStyleTypeInfo; // bsNone, bsSingle

class TControlScrollBar : public TPersistent
{
public:
    TControlScrollBar(TScrollingWinControl* control, TScrollBarKind kind);

    static TClass ClassInfo();
    TClass ClassType() const override;

    void Assign(TPersistent* source) override;

    TScrollBarKind Kind() const noexcept { return m_kind; }
    // Shown: Visible and a range beyond the client size (always false before the
    // control has its window).
    bool IsScrollBarVisible() const noexcept { return m_shown; }
    // The position while the bar shows, else 0.
    int ScrollPos() const noexcept { return m_shown ? m_position : 0; }

    int ButtonSize() const noexcept { return m_buttonSize; }
    void SetButtonSize(int value) { m_buttonSize = value; }
    TColor Color() const noexcept { return m_color; }
    void SetColor(TColor value);
    bool ParentColor() const noexcept { return m_parentColor; }
    void SetParentColor(bool value);
    int Increment() const noexcept { return m_increment; }
    void SetIncrement(int value) { m_increment = value; }
    int Margin() const noexcept { return m_margin; }
    void SetMargin(int value);
    // Clamped to 0 .. range - client size; scrolls the children.
    int Position() const noexcept { return m_position; }
    void SetPosition(int value);
    // Without AutoScroll, the extent to scroll over; with it, what the children
    // give (setting it then changes nothing lasting).
    int Range() const noexcept { return m_range; }
    void SetRange(int value);
    bool Smooth() const noexcept { return m_smooth; }
    void SetSmooth(bool value) { m_smooth = value; }
    // Stored only: the window stand-in draws its bars SM_CXVSCROLL wide.
    int Size() const noexcept { return m_size; }
    void SetSize(int value) { m_size = value; }
    TScrollBarStyle Style() const noexcept { return m_style; }
    void SetStyle(TScrollBarStyle value) { m_style = value; }
    int ThumbSize() const noexcept { return m_thumbSize; }
    void SetThumbSize(int value) { m_thumbSize = value; }
    // SB_THUMBTRACK scrolls as the thumb moves, not only where it is let go.
    bool Tracking() const noexcept { return m_tracking; }
    void SetTracking(bool value) { m_tracking = value; }
    bool Visible() const noexcept { return m_visible; }
    void SetVisible(bool value);

    bool IsRangeStored_() const;

private:
    friend class TScrollingWinControl;

    // The client extent along the bar, with the bars shown now taken away.
    int ClientSize_() const;
    void ScrollMessage_(WORD code, int pos);
    int ThumbPosition_(int pos) const;
    // Moves to `value` (clamped) and scrolls the children by the difference.
    void MoveTo_(int value);

    TScrollingWinControl* m_control;
    TScrollBarKind m_kind;
    int m_buttonSize = 0;
    TColor m_color = clBtnHighlight;
    bool m_parentColor = true;
    int m_increment = 8;
    int m_margin = 0;
    int m_position = 0;
    int m_range = 0;
    bool m_smooth = false;
    int m_size = 0;
    TScrollBarStyle m_style = ssRegular;
    int m_thumbSize = 0;
    bool m_tracking = false;
    bool m_visible = true;
    bool m_shown = false;
};

class TScrollingWinControl : public TWinControl
{
public:
    explicit TScrollingWinControl(TComponent* owner);
    ~TScrollingWinControl() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    bool AutoScroll() const noexcept { return m_autoScroll; }
    void SetAutoScroll(bool value);
    TControlScrollBar* HorzScrollBar() noexcept { return &m_horzScrollBar; }
    void SetHorzScrollBar(TControlScrollBar* value) { m_horzScrollBar.Assign(value); }
    TControlScrollBar* VertScrollBar() noexcept { return &m_vertScrollBar; }
    void SetVertScrollBar(TControlScrollBar* value) { m_vertScrollBar.Assign(value); }

    // Scrolls so that the control (anywhere below this one), with the bars' margins
    // around it, lies in the client area; as much of its top-left as fits when it is
    // larger. Nothing for a control this one does not hold.
    void ScrollInView(TControl* control);
    // ScrollInView unless either is being read; the focus walk calls it for every
    // scrolling parent of the control that takes the focus.
    void AutoScrollInView(TControl* control);
    // Works out the ranges and shows, hides and sets the bars.
    void UpdateScrollBars();

protected:
    void AlignControls(TControl* control, TRect& rect) override;
    void CreateWnd() override;
    void ChangeScale(int m, int d) override;
    void WMHScroll(TMessage& message);
    void WMVScroll(TMessage& message);

private:
    int AutoRange_(TScrollBarKind kind);

    bool m_autoScroll = true;
    bool m_updating = false;
    TControlScrollBar m_horzScrollBar;
    TControlScrollBar m_vertScrollBar;
};

namespace ScrollingProps {
inline constexpr TPropInfo AutoScroll{"AutoScroll", &kBooleanTypeInfo,
                                      Read<&TScrollingWinControl::AutoScroll>,
                                      Write<&TScrollingWinControl::SetAutoScroll>, Default(true)};
inline constexpr TPropInfo HorzScrollBar{"HorzScrollBar", &ClassTypeInfo<TControlScrollBar>,
                                         Read<&TScrollingWinControl::HorzScrollBar>,
                                         Write<&TScrollingWinControl::SetHorzScrollBar>};
inline constexpr TPropInfo VertScrollBar{"VertScrollBar", &ClassTypeInfo<TControlScrollBar>,
                                         Read<&TScrollingWinControl::VertScrollBar>,
                                         Write<&TScrollingWinControl::SetVertScrollBar>};
} // namespace ScrollingProps

} // namespace Vcl
