// Menus: short-cuts, TMenuItem, TMenu, TMainMenu and TPopupMenu over the window
// stand-in's menu handles.
//
// Handles. An item's Handle is the popup menu of its children, made when first
// needed; a menu's Handle is its root item's (CreateMenu for a main menu). Each
// handle holds the item's visible children as its own items, in order, with
// AutoLineReduction's separators left out; an item that has children opens its own
// handle as the submenu. Every change of an item whose parent has a handle rebuilds
// that one item in place (SetMenuItemInfoW), so the other items' handles and
// positions stay; only a change of which items are shown re-lays the parent's list,
// and then the submenus are kept (RemoveMenu), never made again.
//
// Command ids come from a pool of the process, 1 ... 65535: an id freed by a
// destroyed item is handed out again only after every other free id was, so a
// WM_COMMAND still queued for a destroyed item finds no item and does nothing.
//
// Form files: a menu's items are written as its children and an item's children as
// the item's, in order; each item names its parent item (or its menu, for a top-level
// item) as its parent component. The root item is not stored.
//
// Threads: the user-interface thread only.
#pragma once

#include "platform/vcl/vcl_bitmap.h"
#include "platform/vcl/vcl_canvas.h"
#include "platform/vcl/vcl_component.h"
#include "platform/vcl/vcl_controls.h"
#include "platform/vcl/vcl_exceptions.h"
#include "platform/vcl/vcl_imagelist.h"
#include "platform/vcl/vcl_messages.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace Vcl {

// ---- short-cuts ----------------------------------------------------------------------

// The virtual key in the low byte, with scShift, scCtrl and scAlt.
using TShortCut = std::uint16_t;
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;
inline constexpr TShortCut scNone = 0;

TShortCut ShortCut(std::uint16_t key, TShiftState shift);
void ShortCutToKey(TShortCut shortCut, std::uint16_t& key, TShiftState& shift);
// "Shift+", "Ctrl+", "Alt+" (in this order) and the key's name, in the language of
// the string table; a key without a name gives the empty text.
AnsiString ShortCutToText(TShortCut shortCut);
// Reads the English and the German names alike, ignoring case; 0 for a text that is
// no short-cut.
TShortCut TextToShortCut(const AnsiString& text);

// ---- menu items ----------------------------------------------------------------------

class TBasicAction;
class TMenu;
class TMenuActionLink;
class TMenuItem;

class EMenuError : public Exception
{
public:
    using Exception::Exception;
};

enum class TMenuBreak
{
    mbNone,
    mbBreak,
    mbBarBreak
};
using enum TMenuBreak;

enum class TMenuAutoFlag
{
    maAutomatic,
    maManual,
    maParent
};
using enum TMenuAutoFlag;
using TMenuItemAutoFlag = TMenuAutoFlag;

enum class TFindItemKind
{
    fkCommand,
    fkHandle,
    fkShortCut
};
using enum TFindItemKind;

extern const TTypeInfo kTShortCutTypeInfo;
extern const TTypeInfo kTMenuBreakTypeInfo;
extern const TTypeInfo kTMenuAutoFlagTypeInfo;
extern const TTypeInfo kTMenuDrawItemEventTypeInfo;
extern const TTypeInfo kTAdvancedMenuDrawItemEventTypeInfo;
extern const TTypeInfo kTMenuMeasureItemEventTypeInfo;

using TMenuDrawItemEvent = TEvent<void(TObject* Sender, TCanvas* ACanvas, TRect ARect, bool Selected)>;
using TAdvancedMenuDrawItemEvent =
    TEvent<void(TObject* Sender, TCanvas* ACanvas, TRect ARect, TOwnerDrawState State)>;
using TMenuMeasureItemEvent = TEvent<void(TObject* Sender, TCanvas* ACanvas, int& Width, int& Height)>;

class TMenuItem : public TComponent
{
public:
    explicit TMenuItem(TComponent* owner);
    ~TMenuItem() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    // ---- published ----
    // "-" makes a separator; "&" marks the letter.
    const AnsiString& Caption() const noexcept { return m_caption; }
    void SetCaption(const AnsiString& value);
    bool Checked() const noexcept { return m_checked; }
    // Checking a radio item unchecks the radio items of its group among its siblings.
    void SetChecked(bool value);
    bool Enabled() const noexcept { return m_enabled; }
    void SetEnabled(bool value);
    bool Visible() const noexcept { return m_visible; }
    void SetVisible(bool value);
    bool Default() const noexcept { return m_default; }
    void SetDefault(bool value);
    bool RadioItem() const noexcept { return m_radioItem; }
    void SetRadioItem(bool value);
    // A click toggles Checked (a radio item's only sets it).
    bool AutoCheck() const noexcept { return m_autoCheck; }
    void SetAutoCheck(bool value) { m_autoCheck = value; }
    std::uint8_t GroupIndex() const noexcept { return m_groupIndex; }
    void SetGroupIndex(std::uint8_t value);
    TShortCut ShortCut() const noexcept { return m_shortCut; }
    void SetShortCut(TShortCut value);
    const AnsiString& Hint() const noexcept { return m_hint; }
    void SetHint(const AnsiString& value) { m_hint = value; }
    int HelpContext() const noexcept { return m_helpContext; }
    void SetHelpContext(int value) { m_helpContext = value; }
    TMenuBreak Break() const noexcept { return m_break; }
    void SetBreak(TMenuBreak value);
    // Drawn in the check column; made when first asked for.
    TBitmap* Bitmap();
    void SetBitmap(TBitmap* value);
    TMenuAutoFlag AutoHotkeys() const noexcept { return m_autoHotkeys; }
    void SetAutoHotkeys(TMenuAutoFlag value);
    TMenuAutoFlag AutoLineReduction() const noexcept { return m_autoLineReduction; }
    void SetAutoLineReduction(TMenuAutoFlag value);

    // The image of the menu's Images (or the parent's SubMenuImages) in the check
    // column; -1: none.
    int ImageIndex() const noexcept { return m_imageIndex; }
    void SetImageIndex(int value);
    // The images of this item's children, in place of the menu's; a reference cleared
    // by Notification.
    TCustomImageList* SubMenuImages() const noexcept { return m_subMenuImages; }
    void SetSubMenuImages(TCustomImageList* value);
    // The list this item's image comes from: the SubMenuImages of the nearest parent
    // that has them, else the menu's Images (null: none).
    TCustomImageList* GetImageList() const;
    // The action the item is bound to (null: none), a reference cleared by
    // Notification; setting it copies the action's values into the item.
    TBasicAction* Action() const;
    void SetAction(TBasicAction* value);
    TMenuActionLink* ActionLink() const noexcept { return m_actionLink.get(); }
    // The action link's Update.
    virtual void InitiateAction();
    // InitiateAction of every item below this one, at every depth, before it opens.
    void InitiateActions();

    TNotifyEvent OnClick;
    TMenuDrawItemEvent OnDrawItem;
    TAdvancedMenuDrawItemEvent OnAdvancedDrawItem;
    TMenuMeasureItemEvent OnMeasureItem;

    // ---- the tree ----
    int Count() const noexcept { return int(m_items.size()); }
    // EMenuError "Menu index out of range" outside 0 ... Count - 1.
    TMenuItem* Items(int index) const;
    TMenuItem* Parent() const noexcept { return m_parent; }
    // The place among the parent's items (-1 without parent); setting it moves the item.
    int MenuIndex() const;
    void SetMenuIndex(int value);
    void Add(TMenuItem* item);
    void Add(std::initializer_list<TMenuItem*> items);
    // Before `index` (0 ... Count); an item that has a parent raises EMenuError "Menu
    // inserted twice", an index out of range "Menu index out of range".
    void Insert(int index, TMenuItem* item);
    // Takes the item out (it is not freed).
    void Delete(int index);
    // EMenuError "Sub-menu is not in menu" for an item that is not a child.
    void Remove(TMenuItem* item);
    // Frees every child.
    void Clear();
    int IndexOf(TMenuItem* item) const;
    // The child whose caption is `caption`, ignoring "&" and case.
    TMenuItem* Find(const AnsiString& caption) const;
    bool IsLine() const { return m_caption.Length() == 1 && m_caption[0] == '-'; }
    // The root item's menu (null for an item outside a menu).
    TMenu* GetParentMenu() const;

    // ---- the handle ----
    std::uint16_t Command() const noexcept { return m_command; }
    platform::HMENU Handle();
    bool HandleAllocated() const noexcept { return m_handle != nullptr; }
    // Caption as shown: with its automatic "&" letter, and the short-cut's text after
    // a tab.
    AnsiString DisplayText_();

    // The toggle of AutoCheck (unless the action does it), then OnClick when it is
    // set and differs from the action's OnExecute, else the action link's Execute;
    // nothing while disabled.
    virtual void Click();

    // ---- the rows of the class record: what is not stored while an action supplies it ----
    bool IsCaptionStored_();
    bool IsCheckedStored_();
    bool IsEnabledStored_();
    bool IsHintStored_();
    bool IsHelpContextStored_();
    bool IsImageIndexStored_();
    bool IsShortCutStored_();
    bool IsVisibleStored_();
    bool IsOnClickStored_();
    bool IsAutoCheckStored_();
    bool IsGroupIndexStored_();

    // ---- the filer ----
    void GetChildren(TGetChildProc proc, TComponent* root) override;
    TComponent* GetParentComponent() override;
    bool HasParent() override { return true; }
    void SetParentComponent(TComponent* value) override;

    // ---- owner draw (the class library's answers to WM_MEASUREITEM and WM_DRAWITEM) ----
    void MeasureItem_(TCanvas* canvas, int& width, int& height);
    void DrawItem_(TCanvas* canvas, TRect rect, TOwnerDrawState state);

protected:
    void Destroy() override;
    void SetChildOrder(TComponent* child, int order) override;
    void Notification(TComponent* component, TOperation operation) override;
    // The values of `sender` (a TCustomAction) into the item; with `checkDefaults`
    // (while loading) only into properties still at their defaults.
    virtual void ActionChange(TObject* sender, bool checkDefaults);

private:
    friend class TMenu;
    friend class TMainMenu;

    // The item changed: its parent's handle follows, and the menu hears of it
    // (`relayout`: which items show may differ).
    void Changed_(bool relayout);
    // The children as the handle shows them, in order; where each one's automatic
    // "&" goes in its caption (-1: none); a child's text as shown.
    std::vector<TMenuItem*> Shown_();
    std::vector<int> Hotkeys_(const std::vector<TMenuItem*>& shown) const;
    AnsiString TextOf_(const TMenuItem* item, int hotkey) const;
    // Brings the handle in step with the children: `changed` and any item whose
    // shown text differs (every item with `all`) in place, or the whole list when
    // which items show changed.
    void Refresh_(TMenuItem* changed, bool all = false);
    void FillInfo_(TMenuItem* child, std::u16string& text, platform::MENUITEMINFOW& info);
    bool IsBitmapStored_();
    bool AutoHotkeysOn_() const;
    bool AutoLineReductionOn_() const;
    void DestroyHandle_();
    void Unlink_(TMenuItem* item);
    void TurnSiblingsOff_();

    // The upper-case letters of the caption that could be its automatic "&" letter,
    // one bit each.
    using HotkeySet = std::array<std::uint64_t, 4>;

    AnsiString m_caption;
    HotkeySet m_hotkeyLetters{};
    char m_ownHotkey = 0; // the caption's own "&" letter, upper case
    AnsiString m_hint;
    std::vector<TMenuItem*> m_items;
    std::vector<TMenuItem*> m_built;     // the children in the handle, in order
    std::vector<AnsiString> m_builtText; // and their texts there
    std::vector<int> m_builtHotkey;      // and their automatic "&" places
    TMenuItem* m_parent = nullptr;
    TMenu* m_menu = nullptr; // the menu whose root this is
    TOwnedPtr<TBitmap> m_bitmap;
    TOwnedPtr<TMenuActionLink> m_actionLink;
    TCustomImageList* m_subMenuImages = nullptr;
    platform::HMENU m_handle = nullptr;
    int m_imageIndex = -1;
    int m_helpContext = 0;
    TShortCut m_shortCut = 0;
    std::uint16_t m_command = 0;
    std::uint8_t m_groupIndex = 0;
    TMenuBreak m_break = mbNone;
    TMenuAutoFlag m_autoHotkeys = maParent;
    TMenuAutoFlag m_autoLineReduction = maParent;
    bool m_checked = false;
    bool m_enabled = true;
    bool m_visible = true;
    bool m_default = false;
    bool m_radioItem = false;
    bool m_autoCheck = false;
};

// ---- menus ---------------------------------------------------------------------------

class TMenu : public TComponent
{
public:
    explicit TMenu(TComponent* owner);
    ~TMenu() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    // The root item, not stored itself.
    TMenuItem* Items() const noexcept { return m_items; }
    platform::HMENU Handle() { return m_items->Handle(); }
    // With it every item is MFT_OWNERDRAW and drawn by the class library.
    bool OwnerDraw() const noexcept { return m_ownerDraw; }
    void SetOwnerDraw(bool value);
    // The items' images, drawn in the check column; with a list (here or in an item's
    // SubMenuImages) the items are drawn by the class library too. A reference cleared
    // by Notification; its changes redraw the menu.
    TCustomImageList* Images() const noexcept { return m_images; }
    void SetImages(TCustomImageList* value);
    TMenuAutoFlag AutoHotkeys() const noexcept { return m_autoHotkeys; }
    void SetAutoHotkeys(TMenuAutoFlag value);
    TMenuAutoFlag AutoLineReduction() const noexcept { return m_autoLineReduction; }
    void SetAutoLineReduction(TMenuAutoFlag value);
    // The window whose menu messages this menu answers.
    platform::HWND WindowHandle() const noexcept { return m_windowHandle; }
    virtual void SetWindowHandle(platform::HWND value) { m_windowHandle = value; }

    // The first item in pre-order (an item before its children) whose Command, Handle
    // or ShortCut is `value`; null when none is.
    TMenuItem* FindItem(std::uintptr_t value, TFindItemKind kind) const;
    // The key's short-cut (Shift and Ctrl from GetKeyState, Alt from bit 29 of the key
    // data): the first item of the tree that has it, visible or not; its parent items
    // are clicked first, outermost first, then the item, each only while it is
    // enabled, and when a parent's click gave the short-cut to another item the search
    // runs again. True whenever an item was found, also when nothing ran.
    virtual bool IsShortCut(TWMKey& message);
    // Clicks the item of the command; false when no item has it.
    bool DispatchCommand(std::uint16_t command);
    // Clicks the item whose submenu is `menu` as it opens; false when none.
    bool DispatchPopup(platform::HMENU menu);
    // The menu's answers to its window's messages: WM_COMMAND (a menu's: high word 0,
    // lParam 0), WM_INITMENUPOPUP, WM_MENUSELECT, and WM_MEASUREITEM and WM_DRAWITEM of
    // ODT_MENU. True when the message was the menu's (its Result is set).
    bool ProcessMenuMessage(TMessage& message);

    void GetChildren(TGetChildProc proc, TComponent* root) override;

protected:
    void Destroy() override;
    void SetChildOrder(TComponent* child, int order) override;
    void Notification(TComponent* component, TOperation operation) override;
    // A change of the items (`rebuild`: of the handle's contents).
    virtual void MenuChanged(TObject* sender, TMenuItem* source, bool rebuild);
    // The handle of the root item.
    virtual platform::HMENU CreateMenuHandle_();

private:
    friend class TMenuItem;

    // The root's items lie in a menu bar.
    virtual bool IsBar_() const { return false; }
    // The root's shown items with the merged menus' top-level items placed among them.
    virtual void MergeInto_(std::vector<TMenuItem*>& shown) const {}
    virtual TMenuItem* FindMerged_(std::uintptr_t value, TFindItemKind kind) const { return nullptr; }
    void ItemChanged_(TMenuItem* source, bool rebuild) { MenuChanged(this, source, rebuild); }
    // Every handle of the tree brought in step (every item rebuilt with `all`).
    void RefreshTree_(bool all);

    void ImageListChange_(TObject* sender);

    TMenuItem* m_items = nullptr;
    TCustomImageList* m_images = nullptr;
    TOwnedPtr<TChangeLink> m_imageLink;
    platform::HWND m_windowHandle = nullptr;
    bool m_ownerDraw = false;
    TMenuAutoFlag m_autoHotkeys = maAutomatic;
    TMenuAutoFlag m_autoLineReduction = maAutomatic;
};

class TMainMenu : public TMenu
{
public:
    explicit TMainMenu(TComponent* owner);
    ~TMainMenu() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    bool AutoMerge() const noexcept { return m_autoMerge; }
    void SetAutoMerge(bool value) { m_autoMerge = value; }
    // Each top-level item of `menu` replaces the visible top-level items of its
    // GroupIndex (hidden until Unmerge) or, when the group is not here, goes before the
    // first item with a larger GroupIndex. The merged items stay the other menu's.
    void Merge(TMainMenu* menu);
    void Unmerge(TMainMenu* menu);

    // The form's window shows this menu as its bar (SetMenu), and a window the menu
    // was the bar of before loses it; null detaches the menu. The form calls it when
    // the menu is set and again when its window is made anew. Changes of the items
    // then redraw the bar (DrawMenuBar).
    void SetWindowHandle(platform::HWND value) override;

protected:
    void Notification(TComponent* component, TOperation operation) override;
    void MenuChanged(TObject* sender, TMenuItem* source, bool rebuild) override;
    platform::HMENU CreateMenuHandle_() override;

private:
    bool IsBar_() const override { return true; }
    void MergeInto_(std::vector<TMenuItem*>& shown) const override;
    TMenuItem* FindMerged_(std::uintptr_t value, TFindItemKind kind) const override;
    void Destroy() override;

    std::vector<TMainMenu*> m_merged; // in the order merged
    bool m_autoMerge = false;
};

enum class TPopupAlignment
{
    paLeft,
    paRight,
    paCenter
};
using enum TPopupAlignment;

enum class TTrackButton
{
    tbRightButton,
    tbLeftButton
};
using enum TTrackButton;

extern const TTypeInfo kTPopupAlignmentTypeInfo;
extern const TTypeInfo kTTrackButtonTypeInfo;

class TPopupMenu : public TMenu
{
public:
    explicit TPopupMenu(TComponent* owner);
    ~TPopupMenu() override;

    static TClass ClassInfo();
    TClass ClassType() const override;

    TPopupAlignment Alignment() const noexcept { return m_alignment; }
    void SetAlignment(TPopupAlignment value) { m_alignment = value; }
    bool AutoPopup() const noexcept { return m_autoPopup; }
    void SetAutoPopup(bool value) { m_autoPopup = value; }
    TTrackButton TrackButton() const noexcept { return m_trackButton; }
    void SetTrackButton(TTrackButton value) { m_trackButton = value; }
    // The control that showed the menu (cleared when it goes).
    TComponent* PopupComponent() const noexcept { return m_popupComponent; }
    void SetPopupComponent(TComponent* value);
    TPoint PopupPoint() const noexcept { return m_popupPoint; }

    TNotifyEvent OnPopup;
    TNotifyEvent OnClose;

    // At (x, y) on the screen: OnPopup, then TrackPopupMenu on the one pump, owned by
    // the popup list's window; returns when the loop ends (OnClose), and the chosen
    // item's Click runs afterwards, from the posted WM_COMMAND.
    virtual void Popup(int x, int y);

protected:
    void Notification(TComponent* component, TOperation operation) override;
    void Destroy() override;
    virtual void DoPopup(TObject* sender);
    virtual void DoClose();

private:
    TComponent* m_popupComponent = nullptr;
    TPoint m_popupPoint{0, 0};
    TPopupAlignment m_alignment = paLeft;
    TTrackButton m_trackButton = tbRightButton;
    bool m_autoPopup = true;
};

// The hidden window of the process that owns every popup menu's loop and answers its
// messages as TMenu::ProcessMenuMessage does for a form.
platform::HWND PopupListWindow();

// Where WM_MENUSELECT's hint goes (the application's Hint once there is one); the
// empty text when the loop ends. Answers the hook before.
using TMenuHintHook = void (*)(const AnsiString& hint);
TMenuHintHook SetMenuHintHook(TMenuHintHook hook);

// Free functions that make items owned by `owner`.
TMenuItem* NewItem(const AnsiString& caption, TShortCut shortCut, bool checked, bool enabled,
                   TNotifyEvent onClick, int helpContext, const AnsiString& name,
                   TComponent* owner = nullptr);
TMenuItem* NewLine(TComponent* owner = nullptr);
TMenuItem* NewSubMenu(const AnsiString& caption, int helpContext, const AnsiString& name,
                      std::initializer_list<TMenuItem*> items, bool enabled = true,
                      TComponent* owner = nullptr);

// The caption without its "&" marks ("&&" stays one "&").
AnsiString StripHotkey(const AnsiString& text);

} // namespace Vcl
