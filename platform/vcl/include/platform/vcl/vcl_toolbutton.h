// TToolButton: a button of a tool bar, a graphic control laid out by its bar.
//
// Painting, in the button's rectangle: not flat, DrawFrameControl(DFC_BUTTON,
// DFCS_BUTTONPUSH), pushed while pressed or down; flat, nothing until the mouse is
// over an enabled button (then DrawEdge(BDR_RAISEDINNER, BF_RECT)), BDR_SUNKENOUTER
// while pressed or down, and a down button not under the mouse filled with
// alternating clBtnFace and clBtnHighlight pixels inside. A divider is an EDGE_ETCHED
// vertical line in its middle from 2 below the top to 2 above the bottom; a separator
// draws nothing. The image (the bar's HotImages while hot, DisabledImages while
// disabled, else Images, drawn disabled when there is no disabled list) is centred
// horizontally, at the top with a caption under it or centred without (with the
// bar's List at the left, the caption right of it), moved by (1, 1) while pressed or
// down; the caption shows with the bar's ShowCaptions, in the bar's font. A drop-down
// button's arrow part, its 14 rightmost pixels, is a button of its own holding a
// 5 x 3 downward triangle in clBtnText.
//
// A press and release on the button clicks it; a check button toggles Down first
// (a grouped one releases the other down buttons of its group: the adjacent grouped
// check buttons; without AllowAllUp it does not go up by a click of its own), and a
// linked action's Checked follows Down. A press on a drop-down button's arrow part,
// or anywhere on one with neither OnClick nor an action, shows DropdownMenu (or the
// sub-items of MenuItem) at the button's bottom-left corner, the button drawn
// pressed until the menu's loop ends.
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_actionlinks.h"
#include "platform/vcl/vcl_controls.h"

namespace Vcl {

class TToolBar;
class TToolButton;
class TPopupMenu;
class TMenuItem;

// A tool button's link: also Checked as Down, and ImageIndex.
class TToolButtonActionLink : public TControlActionLink
{
public:
    using TControlActionLink::TControlActionLink;

    static TClass ClassInfo();
    TClass ClassType() const override;

    bool IsCheckedLinked() override;
    bool IsImageIndexLinked() override;
    void SetChecked(bool value) override;
    void SetImageIndex(int value) override;

private:
    TToolButton* Button_() const;
};

enum class TToolButtonStyle
{
    tbsButton,
    tbsCheck,
    tbsDropDown,
    tbsSeparator,
    tbsDivider
};
using enum TToolButtonStyle;
extern const TTypeInfo kTToolButtonStyleTypeInfo;

class TToolButton : public TGraphicControl
{
public:
    // 23 x 22; a separator or divider made so is 8 wide.
    explicit TToolButton(TComponent* owner);
    ~TToolButton() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    TToolButtonStyle Style() const noexcept { return m_style; }
    void SetStyle(TToolButtonStyle value);
    bool Down() const noexcept { return m_down; }
    void SetDown(bool value);
    bool Grouped() const noexcept { return m_grouped; }
    void SetGrouped(bool value) { m_grouped = value; }
    bool AllowAllUp() const noexcept { return m_allowAllUp; }
    void SetAllowAllUp(bool value) { m_allowAllUp = value; }
    bool Indeterminate() const noexcept { return m_indeterminate; }
    void SetIndeterminate(bool value);
    bool Marked() const noexcept { return m_marked; }
    void SetMarked(bool value);
    bool Wrap() const noexcept { return m_wrap; }
    void SetWrap(bool value);
    bool AutoSize() const noexcept { return m_autoSize; }
    void SetAutoSize(bool value) override { m_autoSize = value; }
    int ImageIndex() const noexcept { return m_imageIndex; }
    void SetImageIndex(int value);
    TPopupMenu* DropdownMenu() const noexcept { return m_dropdownMenu; }
    void SetDropdownMenu(TPopupMenu* value);
    TMenuItem* MenuItem() const noexcept { return m_menuItem; }
    void SetMenuItem(TMenuItem* value);
    // Shows DropdownMenu, else MenuItem's sub-items, below the button; false with
    // neither. Returns when the menu's loop ends.
    bool CheckMenuDropdown();
    // The button's place on its bar, -1 without one.
    int Index() const;
    TToolBar* ToolBar() const noexcept { return m_toolBar; }

    void SetParent(TWinControl* parent) override;
    // A new Left from outside the bar's layout moves the button among the others.
    void SetBounds(int left, int top, int width, int height) override;
    void Click() override;

protected:
    void Paint() override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    void CMMouseEnter(TMessage& message);
    void CMMouseLeave(TMessage& message);
    void CMTextChanged(TMessage& message);
    void Notification(TComponent* component, TOperation operation) override;
    void ActionChange(TObject* sender, bool checkDefaults) override;
    TOwnedPtr<TControlActionLink> CreateActionLink_() override;

private:
    friend class TToolBar;
    // The adjacent grouped check buttons, this one included.
    void ReleaseGroup_();

    TToolBar* m_toolBar = nullptr;
    TToolButtonStyle m_style = tbsButton;
    bool m_down = false;
    bool m_grouped = false;
    bool m_allowAllUp = false;
    bool m_indeterminate = false;
    bool m_marked = false;
    bool m_wrap = false;
    bool m_autoSize = false;
    int m_imageIndex = -1;
    bool m_pressed = false;
    bool m_hot = false;
    bool m_menuShowing = false; // drawn pressed while its menu is up
    TPopupMenu* m_dropdownMenu = nullptr;
    TMenuItem* m_menuItem = nullptr;
};

} // namespace Vcl
