// The class library's extended controls: the panel, the bevel, and the free function
// Frame3D they draw their bevels with.
#pragma once

#include "platform/vcl/vcl_canvas.h"
#include "platform/vcl/vcl_controls.h"
#include "platform/vcl/vcl_scrolling.h" // TBorderStyle

namespace Vcl {

// `width` rings, each on the rectangle with its right and bottom one pixel in: a line
// from the bottom-left up to the top-left and on to the top-right in `top`, then from
// the top-right down to the bottom-right and on to the bottom-left in `bottom` (each
// segment without its last pixel, so the top-right and bottom-left corners are
// `bottom`'s); the rectangle shrunk by one after each ring, by `width` in the end.
void Frame3D(TCanvas* canvas, TRect& rect, TColor top, TColor bottom, int width);

// A container with its own bevels drawn in the client area: the outer bevel, a border
// of BorderWidth in Color, the inner bevel, then the face and the caption. The client
// rectangle its children align in is shrunk by the bevels and BorderWidth.
class TCustomPanel : public TCustomControl
{
public:
    explicit TCustomPanel(TComponent* owner);
    ~TCustomPanel() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    TAlignment Alignment() const noexcept { return m_alignment; }
    void SetAlignment(TAlignment value);
    // The panel's own bevels (drawn by Paint, not in the window's frame).
    TBevelCut BevelInner() const noexcept { return m_bevelInner; }
    void SetBevelInner(TBevelCut value);
    TBevelCut BevelOuter() const noexcept { return m_bevelOuter; }
    void SetBevelOuter(TBevelCut value);
    int BevelWidth() const noexcept { return m_bevelWidth; }
    void SetBevelWidth(int value);
    TBorderStyle BorderStyle() const noexcept { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle value);
    bool FullRepaint() const noexcept { return m_fullRepaint; }
    void SetFullRepaint(bool value) { m_fullRepaint = value; }
    bool Locked() const noexcept { return m_locked; }
    void SetLocked(bool value) { m_locked = value; }

protected:
    void CreateParams(TCreateParams& params) override;
    void AdjustClientRect(TRect& rect) override;
    void Paint() override;

private:
    void Changed_();

    TAlignment m_alignment = taCenter;
    TBevelCut m_bevelInner = bvNone;
    TBevelCut m_bevelOuter = bvRaised;
    int m_bevelWidth = 1;
    TBorderStyle m_borderStyle = bsNone;
    bool m_fullRepaint = true;
    bool m_locked = false;
};

class TPanel : public TCustomPanel
{
public:
    using TCustomPanel::TCustomPanel;
    static TClass ClassInfo();
    TClass ClassType() const override;
};

enum class TBevelShape
{
    bsBox,
    bsFrame,
    bsTopLine,
    bsBottomLine,
    bsLeftLine,
    bsRightLine,
    bsSpacer
};
using enum TBevelShape;
extern const TTypeInfo kTBevelShapeTypeInfo;

enum class TBevelStyle
{
    bsLowered,
    bsRaised
};
using enum TBevelStyle;
extern const TTypeInfo kTBevelStyleTypeInfo;

// A line or frame in two colours: lowered the shadow first and the highlight second,
// raised the reverse.
class TBevel : public TGraphicControl
{
public:
    explicit TBevel(TComponent* owner);
    ~TBevel() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    TBevelShape Shape() const noexcept { return m_shape; }
    void SetShape(TBevelShape value);
    TBevelStyle Style() const noexcept { return m_style; }
    void SetStyle(TBevelStyle value);

protected:
    void Paint() override;

private:
    TBevelShape m_shape = bsBox;
    TBevelStyle m_style = bsLowered;
};

// The control a splitter resizes: the first visible, enabled sibling (in the
// parent's control order, the splitter itself skipped) whose bounds hold the point
// one pixel beyond the splitter's side of its alignment (left of an alLeft splitter's
// top-left corner, above alTop, its width right of alRight, its height below
// alBottom). A sibling of zero width or height is widened by a pixel first, towards
// the left or top when it is aligned alLeft or alTop, else the other way, so that a
// control snapped to nothing stays findable. The splitter counts the right and bottom
// edges as outside; `farEdgesInside` counts them as inside, for callers whose layouts
// were stored with that reading. Null for any other alignment, without a parent, or
// when no sibling holds the point.
TControl* SplitterDependentControl(const TControl* splitter, bool farEdgesInside = false);

enum TResizeStyle
{
    rsNone,
    rsLine,
    rsUpdate,
    rsPattern
};
extern const TTypeInfo kTResizeStyleTypeInfo;
using TCanResizeSplitEvent = TEvent<void(TObject* Sender, int& NewSize, bool& Accept)>;
extern const TTypeInfo kTCanResizeSplitEventTypeInfo;

// A bar between a side-aligned control and the rest of its parent: a drag with the
// left button resizes the control found by SplitterDependentControl at the press.
// With rsPattern or rsLine an inverted bar follows the mouse on the parent and the
// control changes at the release; rsUpdate changes it at every move. Escape or the
// loss of the mouse during the drag removes the bar and changes nothing.
class TSplitter : public TGraphicControl
{
public:
    explicit TSplitter(TComponent* owner);
    ~TSplitter() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    // Hides TControl's so that the cursor follows: crVSplit aligned top or bottom,
    // else crHSplit (unless another cursor was set).
    void SetAlign(TAlign value);
    int MinSize() const noexcept { return m_minSize; }
    void SetMinSize(int value) { m_minSize = value < 1 ? 1 : value; }
    bool AutoSnap() const noexcept { return m_autoSnap; }
    void SetAutoSnap(bool value) { m_autoSnap = value; }
    bool Beveled() const noexcept { return m_beveled; }
    void SetBeveled(bool value);
    TResizeStyle ResizeStyle() const noexcept { return m_resizeStyle; }
    void SetResizeStyle(TResizeStyle value) { m_resizeStyle = value; }

    // Hides TControl's, whose arguments are a width and a height.
    TCanResizeSplitEvent OnCanResize;
    TCanResizeSplitEvent OnMoving;
    TNotifyEvent OnMoved;
    TNotifyEvent OnPaint;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseMove(TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    // Asks OnMoving and OnCanResize; false keeps the size proposed before.
    virtual bool DoCanResize(int& newSize);
    void Destroy() override;

private:
    bool Horizontal_() const;
    // The proposed size of the dependent control for the mouse at (x, y), and the
    // bar's offset from the splitter, both clamped to [MinSize, the maximum].
    void CalcSplitSize_(int x, int y, int& newSize, int& split) const;
    void DrawBar_();
    void UpdateControlSize_();
    void StopSizing_();
    void FocusKeyDown_(TObject* sender, std::uint16_t& key, TShiftState shift);
    void ParentWindowProc_(TMessage& message);

    int m_minSize = 30;
    bool m_autoSnap = true;
    bool m_beveled = false;
    TResizeStyle m_resizeStyle = rsPattern;

    // The drag under way (m_control null: none).
    TControl* m_control = nullptr;
    TPoint m_downPos{};
    int m_maxSize = 0;
    int m_newSize = 0;
    int m_oldSize = -1;
    int m_split = 0;
    bool m_barVisible = false;
    platform::HWND m_barWindow = nullptr;
    platform::HDC m_barDC = nullptr;
    platform::HBRUSH m_barBrush = nullptr;
    platform::HGDIOBJ m_prevBrush = nullptr;
    TWinControl* m_keyControl = nullptr;
    TKeyEvent m_oldKeyDown;
    TWinControl* m_hookedParent = nullptr;
    TWndMethod m_oldParentProc;
};

} // namespace Vcl

namespace Vcl {

// Calls OnTimer every Interval milliseconds while the loop runs, Enabled is true,
// Interval is above 0 and OnTimer is set; each change of the three starts it anew. Its
// ticks come from a hidden message-only window, so a handler that runs longer than
// the interval gets one tick afterwards, never a queue of them. A handler's exception
// goes to the application's HandleException and the timer goes on.
class TTimer : public TComponent
{
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    bool Enabled() const noexcept { return m_enabled; }
    void SetEnabled(bool value);
    unsigned Interval() const noexcept { return m_interval; }
    void SetInterval(unsigned value);
    TNotifyEvent OnTimer() const noexcept { return m_onTimer; }
    void SetOnTimer(TNotifyEvent value);

protected:
    void Destroy() override;
    virtual void Timer();

private:
    void UpdateTimer_();
    void WndProc_(TMessage& message);

    bool m_enabled = true;
    unsigned m_interval = 1000;
    TNotifyEvent m_onTimer;
    platform::HWND m_window = nullptr;
    bool m_running = false;
};

} // namespace Vcl

#include "platform/vcl/vcl_groupbox.h"
#include "platform/vcl/vcl_radiobutton.h"
#include "platform/vcl/vcl_strings.h"

#include <vector>

namespace Vcl {

// A group box of radio buttons, one for each of Items: the buttons are the group's
// own (owned by no component, never stored). With b = ceil(count / Columns) buttons
// a column and t the font's tmHeight, each button is (Width - 10) / Columns wide and
// (Height - t - 5) / b high, button i at x = (i / b) * width + 8 and y = (i mod b) *
// height + t + 1 + ((Height - t - 5) mod b) / 2. OnClick fires once when a click or a
// key on a button changes ItemIndex.
class TCustomRadioGroup : public TCustomGroupBox
{
public:
    explicit TCustomRadioGroup(TComponent* owner);
    ~TCustomRadioGroup() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    TStrings* Items() noexcept { return m_items.get(); }
    void SetItems(TStrings* value);
    // Set values are clamped to -1 ... Items.Count - 1.
    int ItemIndex() const noexcept { return m_itemIndex; }
    void SetItemIndex(int value);
    // Set values are clamped to 1 ... 16.
    int Columns() const noexcept { return m_columns; }
    void SetColumns(int value);
    int ButtonCount() const noexcept { return int(m_buttons.size()); }
    TRadioButton* Buttons(int index) const { return m_buttons.at(std::size_t(index)).get(); }

    void SetBounds(int left, int top, int width, int height) override;

protected:
    void Loaded() override;
    // The buttons go first: the group's window takes its children's with it.
    void Destroy() override;
    void CMFontChanged(TMessage& message);

private:
    void ItemsChanged_(TObject* sender);
    void ButtonClick_(TObject* sender);
    void Rebuild_();
    void Arrange_();
    void CheckItem_();

    TOwnedPtr<TStringList> m_items;
    std::vector<TOwnedPtr<TRadioButton>> m_buttons;
    int m_itemIndex = -1;
    int m_columns = 1;
    bool m_updating = false;
};

class TRadioGroup : public TCustomRadioGroup
{
public:
    using TCustomRadioGroup::TCustomRadioGroup;
    static TClass ClassInfo();
    TClass ClassType() const override;
};

} // namespace Vcl

#include "platform/vcl/vcl_picture.h"

namespace Vcl {

// A picture shown in the control's rectangle: as it is, centred, stretched or scaled
// with its proportions kept; with AutoSize the control takes the picture's size on
// every change of it. Transparent passes on to the graphic.
class TImage : public TGraphicControl
{
public:
    explicit TImage(TComponent* owner);
    ~TImage() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    TPicture* Picture() noexcept { return m_picture.get(); }
    void SetPicture(TPicture* value) { m_picture->Assign(value); }
    bool Center() const noexcept { return m_center; }
    void SetCenter(bool value);
    bool Stretch() const noexcept { return m_stretch; }
    void SetStretch(bool value);
    bool Proportional() const noexcept { return m_proportional; }
    void SetProportional(bool value);
    bool Transparent() const noexcept { return m_transparent; }
    void SetTransparent(bool value);
    bool IncrementalDisplay() const noexcept { return m_incrementalDisplay; }
    void SetIncrementalDisplay(bool value) { m_incrementalDisplay = value; }
    // The bitmap's canvas: an empty picture first gets a bitmap of the control's size;
    // a picture of another kind raises EInvalidOperation "Can only modify an image if
    // it contains a bitmap".
    TCanvas* Canvas();

protected:
    void Paint() override;
    bool CanAutoSize(int& newWidth, int& newHeight) override;

private:
    void PictureChanged_(TObject* sender);
    TRect DestRect_();

    TOwnedPtr<TPicture> m_picture;
    bool m_center = false;
    bool m_stretch = false;
    bool m_proportional = false;
    bool m_transparent = false;
    bool m_incrementalDisplay = false;
};

} // namespace Vcl
