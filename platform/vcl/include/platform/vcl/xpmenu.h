// The menu styler: while Active, the menus of the form that owns it are drawn flat,
// with an icon column, through their items' owner-draw events.
//
// What is styled: the owner's TMainMenu (with xcMainMenu in Controls) and TPopupMenus
// (with xcPopupMenu), each made owner-drawn and every item given the styler's
// OnMeasureItem and OnAdvancedDrawItem (the item's own handlers are kept and given
// back when the styler lets go). An item added later is styled at once when
// AutoDetect is set (the styler hears of every component the form makes), else by
// InitComponent of its menu. A styled item that sits in no styled menu (or a bar's
// item without DrawMenuBar) is drawn as without the styler. Setting Active false
// hands every menu back to the stand-in's own drawing. The other members of Controls
// are stored only: those controls keep their own look.
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_colors.h"
#include "platform/vcl/vcl_component.h"
#include "platform/vcl/vcl_controls.h"
#include "platform/vcl/vcl_graphicsobjects.h"
#include "platform/vcl/vcl_menus.h"

#include <map>

namespace Vcl {

enum class TXPControl
{
    xcMainMenu,
    xcPopupMenu,
    xcToolBar,
    xcComboBox,
    xcListBox,
    xcEdit,
    xcMemo,
    xcCheckBox,
    xcRadioButton,
    xcButton,
    xcBitBtn,
    xcSpeedButton,
    xcPanel,
    xcGroupBox,
    xcTreeView,
    xcListView,
    xcProgressBar
};
using enum TXPControl;
using TXPControls = Set<TXPControl>;

extern const TTypeInfo kTXPControlTypeInfo;
extern const TTypeInfo kTXPControlsTypeInfo;

class TXPMenu : public TComponent
{
public:
    explicit TXPMenu(TComponent* owner);
    ~TXPMenu() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    // ---- published ----
    bool Active() const noexcept { return m_active; }
    void SetActive(bool value);
    // A selected item framed in SelectBorderColor.
    bool Flat() const noexcept { return m_flat; }
    void SetFlat(bool value) { m_flat = value; }
    // The icon column a horizontal gradient from Color to IconBackColor.
    bool Gradient() const noexcept { return m_gradient; }
    void SetGradient(bool value) { m_gradient = value; }
    // The colours follow the system's (the getters answer those).
    bool UseSystemColors() const noexcept { return m_useSystemColors; }
    void SetUseSystemColors(bool value) { m_useSystemColors = value; }
    // The main menu's bar items drawn by the styler too.
    bool DrawMenuBar() const noexcept { return m_drawMenuBar; }
    void SetDrawMenuBar(bool value);
    // Images of unselected items blended half toward IconBackColor.
    bool DimmedIcons() const noexcept { return m_dimmedIcons; }
    void SetDimmedIcons(bool value) { m_dimmedIcons = value; }
    int IconWidth() const noexcept { return m_iconWidth; }
    void SetIconWidth(int value) { m_iconWidth = value < 0 ? 0 : value; }
    bool AutoDetect() const noexcept { return m_autoDetect; }
    void SetAutoDetect(bool value) { m_autoDetect = value; }
    TXPControls Controls() const noexcept { return m_controls; }
    void SetControls(TXPControls value);
    // The system's menu font when made.
    TFont* Font() const noexcept { return m_font.get(); }
    void SetFont(TFont* value);

    TColor Color() const;
    void SetColor(TColor value) { m_color = value; }
    TColor IconBackColor() const;
    void SetIconBackColor(TColor value) { m_iconBackColor = value; }
    TColor SelectColor() const;
    void SetSelectColor(TColor value) { m_selectColor = value; }
    TColor SelectBorderColor() const;
    void SetSelectBorderColor(TColor value) { m_selectBorderColor = value; }
    TColor SelectFontColor() const;
    void SetSelectFontColor(TColor value) { m_selectFontColor = value; }
    TColor MenuBarColor() const;
    void SetMenuBarColor(TColor value) { m_menuBarColor = value; }
    TColor CheckedColor() const;
    void SetCheckedColor(TColor value) { m_checkedColor = value; }
    TColor SeparatorColor() const;
    void SetSeparatorColor(TColor value) { m_separatorColor = value; }
    TColor FontColor() const;
    void SetFontColor(TColor value) { m_fontColor = value; }
    TColor DisabledColor() const;
    void SetDisabledColor(TColor value) { m_disabledColor = value; }

    // Styles the menu (a TMenu, or a control's PopupMenu) again at once, every item
    // it holds now included; nothing while not Active.
    void InitComponent(TComponent* component);

    // The handlers the styled items are given.
    void MeasureItem_(TObject* sender, TCanvas* canvas, int& width, int& height);
    void DrawItem_(TObject* sender, TCanvas* canvas, TRect rect, TOwnerDrawState state);

protected:
    void Loaded() override;
    void Notification(TComponent* component, TOperation operation) override;
    void Destroy() override;

private:
    struct SavedItem
    {
        TMenuMeasureItemEvent measure;
        TAdvancedMenuDrawItemEvent draw;
    };

    bool Wanted_(TComponent* component) const;
    void Activate_();
    void Deactivate_();
    void StyleMenu_(TMenu* menu);
    void StyleTree_(TMenuItem* item);
    void StyleItem_(TMenuItem* item);
    void Rebuild_(TMenu* menu);
    // The item's menu is styled (and, for a bar's item, the bar is drawn here).
    bool Draws_(TMenuItem* item, bool& bar) const;
    void DrawBarItem_(TMenuItem* item, TCanvas* canvas, const TRect& rect, bool selected);
    // The bar's background in MenuBarColor while the bar is drawn here, else the
    // stand-in's own.
    void PaintBar_(TMenu* menu, bool styled);

    std::map<TMenu*, bool> m_menus;          // the styled menus, with their own OwnerDraw
    std::map<TMenuItem*, SavedItem> m_items; // the styled items, with their own handlers
    TOwnedPtr<TFont> m_font;
    std::map<TMenu*, platform::HBRUSH> m_barBrushes; // the bars' backgrounds while drawn here
    TXPControls m_controls{xcMainMenu, xcPopupMenu};
    TColor m_color = clWindow;
    TColor m_iconBackColor = clBtnFace;
    TColor m_selectColor = clHighlight;
    TColor m_selectBorderColor = clHighlight;
    TColor m_selectFontColor = clMenuText;
    TColor m_menuBarColor = clBtnFace;
    TColor m_checkedColor = clHighlight;
    TColor m_separatorColor = clBtnShadow;
    TColor m_fontColor = clMenuText;
    TColor m_disabledColor = clGrayText;
    int m_iconWidth = 24;
    bool m_active = false;
    bool m_flat = true;
    bool m_gradient = false;
    bool m_useSystemColors = true;
    bool m_drawMenuBar = false;
    bool m_dimmedIcons = false;
    bool m_autoDetect = false;
};

} // namespace Vcl
