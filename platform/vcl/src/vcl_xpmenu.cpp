// The menu styler: measuring and drawing the styled items, and keeping track of the
// menus and items it styles.
#include "platform/vcl/xpmenu.h"

#include "platform/gdi.h"
#include "platform/winuser.h"

#include <algorithm>
#include <vector>

namespace Vcl {

namespace {

// Wanted_ tests for xcMainMenu and xcPopupMenu alone; the other names can stand in the set, but no
// code here styles anything for them.
constexpr const char* kXPControlNames[] = {
    "xcMainMenu", "xcPopupMenu", "xcToolBar",     "xcComboBox", "xcListBox",    "xcEdit",
    "xcMemo",     "xcCheckBox",  "xcRadioButton", "xcButton",   "xcBitBtn",     "xcSpeedButton",
    "xcPanel",    "xcGroupBox",  "xcTreeView",    "xcListView", "xcProgressBar"};

// The rule: the icon column is IconWidth wide; the caption starts kTextGap after it;
// the short-cut ends kRightRoom before the right edge, and kShortGap separates it
// from the caption; an item is at least text height + kTextRoom high; a separator
// is kSeparatorHeight high with its line on its middle row.
constexpr int kTextGap = 8;
constexpr int kShortGap = 16;
constexpr int kRightRoom = 16;
// With a 20 pixel text the item is 28 high; with a 15 pixel one the sum is 23, and an IconWidth of
// 24 decides instead.
constexpr int kTextRoom = 8;
constexpr int kSeparatorHeight = 5;
constexpr int kBarRoom = 6; // a bar item's text from its edges, as the stand-in's

// Colours such as clWindow name a system colour rather than a shade, so each one passes through
// here before it reaches a GDI call or a blend.
platform::COLORREF Rgb(TColor colour)
{
    return platform::COLORREF(ColorToRGB(colour));
}

// Half of each: (a + b + 1) / 2 per channel.
platform::COLORREF Blend(platform::COLORREF a, platform::COLORREF b)
{
    using platform::GetBValue, platform::GetGValue, platform::GetRValue;
    // The added 1 rounds halves up: 0 and 255 give 128. Two equal channels give themselves back,
    // and 255 with 255 stays 255, so the cast to a byte loses nothing.
    return platform::RGB(::BYTE((GetRValue(a) + GetRValue(b) + 1) / 2),
                         ::BYTE((GetGValue(a) + GetGValue(b) + 1) / 2),
                         ::BYTE((GetBValue(a) + GetBValue(b) + 1) / 2));
}

// The right and bottom edges are not painted, as FillRect has it, so rectangles that share an edge
// neither overlap nor leave a gap. The brush is never selected into the device context and can be
// deleted at once.
void Fill(platform::HDC dc, const TRect& r, platform::COLORREF colour)
{
    const platform::RECT box{r.left, r.top, r.right, r.bottom};
    const platform::HBRUSH brush = platform::CreateSolidBrush(colour);
    platform::FillRect(dc, &box, brush);
    platform::DeleteObject(brush);
}

// A one-pixel frame inside `r`.
void Frame(platform::HDC dc, const TRect& r, platform::COLORREF colour)
{
    Fill(dc, TRect{r.left, r.top, r.right, r.top + 1}, colour);
    Fill(dc, TRect{r.left, r.bottom - 1, r.right, r.bottom}, colour);
    Fill(dc, TRect{r.left, r.top, r.left + 1, r.bottom}, colour);
    Fill(dc, TRect{r.right - 1, r.top, r.right, r.bottom}, colour);
}

// The zero-based place of the first tab, or -1 without one. Item texts carry the short-cut after a
// tab: "Save\tCtrl+S" gives 4, so Left(4) is the caption and the short-cut starts at 5.
int TabAt(const AnsiString& text)
{
    for (int i = 0; i < text.Length(); ++i)
        if (text[i] == '\t')
            return i;
    return -1;
}

// The box is taken by value because DrawTextExW wants a rectangle it may write to. DT_VCENTER
// works only together with DT_SINGLELINE. Unless the caller adds DT_NOPREFIX, an ampersand marks
// the underlined letter instead of being drawn.
void DrawLine(platform::HDC dc, const WideString& text, platform::RECT box, unsigned format)
{
    platform::DrawTextExW(dc, const_cast<char16_t*>(text.c_str()), text.Length(), &box,
                          platform::DT_SINGLELINE | platform::DT_VCENTER | format, nullptr);
}

} // namespace

const TTypeInfo kTXPControlTypeInfo = EnumType("TXPControl", kXPControlNames);
// Built from the element type above; initialisation within a source file runs from top to bottom,
// so the two must keep this order.
const TTypeInfo kTXPControlsTypeInfo = SetType("TXPControls", kTXPControlTypeInfo);

// The font starts as the system's menu font, so styled items keep the usual lettering until Font
// is set.
TXPMenu::TXPMenu(TComponent* owner) : TComponent(owner)
{
    m_font = CreateOwned<TFont>();
    platform::NONCLIENTMETRICSW metrics{};
    // The system checks this size to know which layout it is to fill, so it must be set before the
    // call.
    metrics.cbSize = sizeof metrics;
    platform::SystemParametersInfoW(platform::SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    const platform::LOGFONTW& lf = metrics.lfMenuFont;
    m_font->SetName(AnsiString(lf.lfFaceName));
    m_font->SetHeight(lf.lfHeight);
    m_font->SetCharset(TFontCharset(lf.lfCharSet));
}

// The handlers and brushes are given back in Destroy, while the component is still whole; nothing
// of that is left for here.
TXPMenu::~TXPMenu() = default;

TClass TXPMenu::ClassInfo()
{
    using C = TXPMenu;
    // The colours are read through their getters, so with UseSystemColors on, the table yields the
    // system's colour and not the stored field. SelectColor names no default, because its system
    // value is a blend worked out at run time.
    static constexpr TPropInfo kProperties[] = {
        {"Active", &kBooleanTypeInfo, Read<&C::Active>, Write<&C::SetActive>, Default(false)},
        {"Flat", &kBooleanTypeInfo, Read<&C::Flat>, Write<&C::SetFlat>, Default(true)},
        {"Gradient", &kBooleanTypeInfo, Read<&C::Gradient>, Write<&C::SetGradient>, Default(false)},
        {"UseSystemColors", &kBooleanTypeInfo, Read<&C::UseSystemColors>, Write<&C::SetUseSystemColors>,
         Default(true)},
        {"DrawMenuBar", &kBooleanTypeInfo, Read<&C::DrawMenuBar>, Write<&C::SetDrawMenuBar>, Default(false)},
        {"DimmedIcons", &kBooleanTypeInfo, Read<&C::DimmedIcons>, Write<&C::SetDimmedIcons>, Default(false)},
        {"IconWidth", &kIntegerTypeInfo, Read<&C::IconWidth>, Write<&C::SetIconWidth>, Default(24)},
        {"AutoDetect", &kBooleanTypeInfo, Read<&C::AutoDetect>, Write<&C::SetAutoDetect>, Default(false)},
        {"Controls", &kTXPControlsTypeInfo, Read<&C::Controls>, Write<&C::SetControls>,
         Default(TXPControls{xcMainMenu, xcPopupMenu})},
        {"Font", &ClassTypeInfo<TFont>, Read<&C::Font>, Write<&C::SetFont>},
        {"Color", &kTColorTypeInfo, Read<&C::Color>, Write<&C::SetColor>, Default(clWindow)},
        {"IconBackColor", &kTColorTypeInfo, Read<&C::IconBackColor>, Write<&C::SetIconBackColor>,
         Default(clBtnFace)},
        {"SelectColor", &kTColorTypeInfo, Read<&C::SelectColor>, Write<&C::SetSelectColor>},
        {"SelectBorderColor", &kTColorTypeInfo, Read<&C::SelectBorderColor>, Write<&C::SetSelectBorderColor>,
         Default(clHighlight)},
        {"SelectFontColor", &kTColorTypeInfo, Read<&C::SelectFontColor>, Write<&C::SetSelectFontColor>,
         Default(clMenuText)},
        {"MenuBarColor", &kTColorTypeInfo, Read<&C::MenuBarColor>, Write<&C::SetMenuBarColor>,
         Default(clBtnFace)},
        {"CheckedColor", &kTColorTypeInfo, Read<&C::CheckedColor>, Write<&C::SetCheckedColor>,
         Default(clHighlight)},
        {"SeparatorColor", &kTColorTypeInfo, Read<&C::SeparatorColor>, Write<&C::SetSeparatorColor>,
         Default(clBtnShadow)},
        {"FontColor", &kTColorTypeInfo, Read<&C::FontColor>, Write<&C::SetFontColor>, Default(clMenuText)},
        {"DisabledColor", &kTColorTypeInfo, Read<&C::DisabledColor>, Write<&C::SetDisabledColor>,
         Default(clGrayText)},
    };
    static constexpr TClassInfo kClass = {
        "TXPMenu", &TComponent::ClassInfo, &ComponentFactory<TXPMenu>, nullptr, {}, kProperties};
    return &kClass;
}

TClass TXPMenu::ClassType() const
{
    return ClassInfo();
}

// ---- colours: the system's with UseSystemColors, else the values set ----

TColor TXPMenu::Color() const
{
    return m_useSystemColors ? clWindow : m_color;
}
TColor TXPMenu::IconBackColor() const
{
    return m_useSystemColors ? clBtnFace : m_iconBackColor;
}
TColor TXPMenu::SelectColor() const
{
    // Worked out on each call, so it follows a change of the system colours. The result is a plain
    // RGB value half way between the two, unlike the other getters, which return the system
    // colour's name.
    return m_useSystemColors ? TColor(Blend(Rgb(clHighlight), Rgb(clWindow))) : m_selectColor;
}
TColor TXPMenu::SelectBorderColor() const
{
    return m_useSystemColors ? clHighlight : m_selectBorderColor;
}
TColor TXPMenu::SelectFontColor() const
{
    return m_useSystemColors ? clMenuText : m_selectFontColor;
}
TColor TXPMenu::MenuBarColor() const
{
    return m_useSystemColors ? clBtnFace : m_menuBarColor;
}
TColor TXPMenu::CheckedColor() const
{
    return m_useSystemColors ? clHighlight : m_checkedColor;
}
TColor TXPMenu::SeparatorColor() const
{
    return m_useSystemColors ? clBtnShadow : m_separatorColor;
}
TColor TXPMenu::FontColor() const
{
    return m_useSystemColors ? clMenuText : m_fontColor;
}
TColor TXPMenu::DisabledColor() const
{
    return m_useSystemColors ? clGrayText : m_disabledColor;
}

void TXPMenu::SetFont(TFont* value)
{
    // The contents are copied into the component's own font; the caller keeps the object passed
    // in, and the pointer to m_font never changes.
    m_font->Assign(value);
}

// ---- what is styled ----

void TXPMenu::SetActive(bool value)
{
    if (m_active == value)
        return;
    m_active = value;
    // While the form is being read, the menus may not exist yet, so only the flag is stored and
    // Loaded does the styling. In the designer the flag is stored and nothing more happens here.
    if (ComponentState().Contains(csLoading) || ComponentState().Contains(csDesigning))
        return;
    if (value)
        Activate_();
    else
        Deactivate_();
}

void TXPMenu::SetControls(TXPControls value)
{
    if (m_controls == value)
        return;
    m_controls = value;
    // Activate_ only adds menus, so a kind taken out of the set would stay styled; everything is
    // therefore given back first and then styled by the new set.
    if (m_active && !ComponentState().Contains(csLoading)) {
        Deactivate_();
        Activate_();
    }
}

void TXPMenu::SetDrawMenuBar(bool value)
{
    if (m_drawMenuBar == value)
        return;
    // Stored before the loop, since Rebuild_ makes the menus measure again and Draws_ reads this
    // field to decide who does it. Without styled menus the loop has nothing to do, and StyleMenu_
    // applies the value later.
    m_drawMenuBar = value;
    for (auto& [menu, own] : m_menus)
        if (dynamic_cast<TMainMenu*>(menu)) {
            PaintBar_(menu, value);
            Rebuild_(menu);
        }
}

// The bar's brush is made anew each time, so that it has the colour of now; the one
// before goes once the menu no longer uses it.
void TXPMenu::PaintBar_(TMenu* menu, bool styled)
{
    if (!dynamic_cast<TMainMenu*>(menu))
        return;
    platform::MENUINFO info{};
    info.cbSize = sizeof info;
    info.fMask = platform::MIM_BACKGROUND;
    // The menu goes on using the brush after the call, so this component keeps it in m_barBrushes
    // and owns it. With `styled` false the menu gets no brush, and its entry in the map
    // disappears.
    info.hbrBack = styled ? platform::CreateSolidBrush(Rgb(MenuBarColor())) : nullptr;
    platform::SetMenuInfo(menu->Handle(), &info);
    const auto old = m_barBrushes.find(menu);
    if (old != m_barBrushes.end()) {
        platform::DeleteObject(old->second);
        // emplace leaves an existing entry alone: without the erase the map would keep the deleted
        // brush and lose track of the new one.
        m_barBrushes.erase(old);
    }
    if (info.hbrBack)
        m_barBrushes.emplace(menu, info.hbrBack);
    // A changed bar is not repainted by itself while its window is shown; a menu without a window
    // has nothing to repaint.
    if (menu->WindowHandle())
        platform::DrawMenuBar(menu->WindowHandle());
}

void TXPMenu::Loaded()
{
    TComponent::Loaded();
    // The counterpart of the early return in SetActive: the flag came from the form file, and now
    // the owner's components have been read.
    if (m_active && !ComponentState().Contains(csDesigning))
        Activate_();
}

bool TXPMenu::Wanted_(TComponent* component) const
{
    if (dynamic_cast<TMainMenu*>(component))
        return m_controls.Contains(xcMainMenu);
    if (dynamic_cast<TPopupMenu*>(component))
        return m_controls.Contains(xcPopupMenu);
    return false;
}

void TXPMenu::Activate_()
{
    TComponent* owner = Owner();
    if (!owner)
        return;
    // Only components owned directly by Owner are visited. The cast holds because Wanted_ is true
    // for nothing but main and popup menus.
    for (int i = 0; i < owner->ComponentCount(); ++i)
        if (Wanted_(owner->Components(i)))
            StyleMenu_(static_cast<TMenu*>(owner->Components(i)));
}

void TXPMenu::Deactivate_()
{
    // Both maps are emptied before the menus are touched, so Draws_ answers false for anything
    // measured or drawn meanwhile. The items get their handlers back first, because the rebuilding
    // further down measures them with whatever handlers they then have.
    const std::map<TMenuItem*, SavedItem> items = std::move(m_items);
    m_items.clear();
    for (const auto& [item, saved] : items) {
        item->OnMeasureItem = saved.measure;
        item->OnAdvancedDrawItem = saved.draw;
        item->RemoveFreeNotification(this);
    }
    const std::map<TMenu*, bool> menus = std::move(m_menus);
    m_menus.clear();
    for (const auto& [menu, own] : menus) {
        menu->RemoveFreeNotification(this);
        PaintBar_(menu, false);
        // A menu that was not owner-drawn goes back to false, and that change lays its handles
        // again. One that was owner-drawn before has no change to make, so Rebuild_ has to force
        // it, or the styled sizes would remain.
        if (menu->OwnerDraw() != own)
            menu->SetOwnerDraw(own);
        else
            Rebuild_(menu);
    }
}

// The handles are laid again, so that the menu measures its items anew.
void TXPMenu::Rebuild_(TMenu* menu)
{
    // The property ends with the value it began with; the two changes are there for their effect
    // on the handles alone.
    const bool own = menu->OwnerDraw();
    menu->SetOwnerDraw(!own);
    menu->SetOwnerDraw(own);
}

void TXPMenu::StyleMenu_(TMenu* menu)
{
    // May be called again for a styled menu, to take in items added since. The owner-draw value is
    // saved only the first time, as later it would be the true set below and Deactivate_ would
    // restore the wrong one.
    if (m_menus.find(menu) == m_menus.end()) {
        m_menus.emplace(menu, menu->OwnerDraw());
        menu->FreeNotification(this);
    }
    // The items need their handlers before owner drawing is switched on or the handles are
    // rebuilt, because that is when they are measured.
    StyleTree_(menu->Items());
    if (m_drawMenuBar)
        PaintBar_(menu, true);
    if (!menu->OwnerDraw())
        menu->SetOwnerDraw(true);
    else
        Rebuild_(menu);
}

void TXPMenu::StyleTree_(TMenuItem* item)
{
    // Walks submenus of any depth without recursion. The item passed in is only the container and
    // gets no handlers itself; the order of visits does not matter.
    std::vector<TMenuItem*> stack;
    for (int i = 0; i < item->Count(); ++i)
        stack.push_back(item->Items(i));
    while (!stack.empty()) {
        TMenuItem* next = stack.back();
        stack.pop_back();
        StyleItem_(next);
        for (int i = 0; i < next->Count(); ++i)
            stack.push_back(next->Items(i));
    }
}

void TXPMenu::StyleItem_(TMenuItem* item)
{
    // Saving twice would record this component's own handlers as the item's, and the fallback in
    // MeasureItem_ would then call itself without end.
    if (m_items.find(item) != m_items.end())
        return;
    m_items.emplace(item, SavedItem{item->OnMeasureItem, item->OnAdvancedDrawItem});
    item->FreeNotification(this);
    item->OnMeasureItem = TMenuMeasureItemEvent(this, &TXPMenu::MeasureItem_);
    item->OnAdvancedDrawItem = TAdvancedMenuDrawItemEvent(this, &TXPMenu::DrawItem_);
}

// An explicit request: it takes a menu, or a control whose popup menu is meant, and does not ask
// Wanted_, so Controls has no say. A control without a popup menu changes nothing.
void TXPMenu::InitComponent(TComponent* component)
{
    if (!m_active || !component)
        return;
    TMenu* menu = dynamic_cast<TMenu*>(component);
    if (!menu)
        if (auto* control = dynamic_cast<TControl*>(component))
            menu = dynamic_cast<TMenu*>(control->PopupMenu());
    if (menu)
        StyleMenu_(menu);
}

void TXPMenu::Notification(TComponent* component, TOperation operation)
{
    TComponent::Notification(component, operation);
    // The component is going away, so its entries are dropped without giving handlers back. An
    // entry left behind would have Deactivate_ write through a dead pointer. Only a menu can have
    // a bar brush, which is freed with its entry.
    if (operation == opRemove) {
        if (auto* item = dynamic_cast<TMenuItem*>(component))
            m_items.erase(item);
        if (auto* menu = dynamic_cast<TMenu*>(component)) {
            m_menus.erase(menu);
            const auto brush = m_barBrushes.find(menu);
            if (brush != m_barBrushes.end()) {
                platform::DeleteObject(brush->second);
                m_barBrushes.erase(brush);
            }
        }
        return;
    }
    // Past this point a component has been added. During loading nothing is done, since Loaded
    // goes through all the owner's components afterwards.
    if (!m_active || !m_autoDetect || component == this || ComponentState().Contains(csLoading) ||
        ComponentState().Contains(csDestroying))
        return;
    // Heard from AfterConstruction: a new item has no menu yet, so it is given the
    // handlers now and drawn styled once it lands in a styled menu.
    if (auto* item = dynamic_cast<TMenuItem*>(component))
        StyleItem_(item);
    else if (Wanted_(component))
        StyleMenu_(static_cast<TMenu*>(component));
}

void TXPMenu::Destroy()
{
    // The items' events point at this object, so they must be given back before it goes.
    // Deactivate_ also frees the brushes of the styled menus; the loop after it takes any that are
    // left.
    if (m_active)
        Deactivate_();
    for (const auto& [menu, brush] : m_barBrushes)
        platform::DeleteObject(brush);
    m_barBrushes.clear();
    TComponent::Destroy();
}

// ---- measuring and drawing ----

bool TXPMenu::Draws_(TMenuItem* item, bool& bar) const
{
    // `bar` is set for the caller even when the answer is false. An item on a main menu's bar with
    // DrawMenuBar off gives bar true and result false; a popup menu's top items are no bar items,
    // although their parent is the menu's root too.
    TMenu* menu = item->GetParentMenu();
    bar = false;
    if (!menu || m_menus.find(menu) == m_menus.end())
        return false;
    bar = item->Parent() == menu->Items() && dynamic_cast<TMainMenu*>(menu);
    return !bar || m_drawMenuBar;
}

void TXPMenu::MeasureItem_(TObject* sender, TCanvas* canvas, int& width, int& height)
{
    auto* item = static_cast<TMenuItem*>(sender);
    bool bar = false;
    // For an item that is not styled, its saved handler decides; without one, width and height
    // stay as they came in.
    if (!Draws_(item, bar)) {
        const auto saved = m_items.find(item);
        if (saved != m_items.end() && saved->second.measure)
            saved->second.measure(sender, canvas, width, height);
        return;
    }
    canvas->Font()->Assign(m_font.get());
    platform::SelectObject(canvas->Handle(), canvas->Font()->Handle());
    const AnsiString text = item->DisplayText_();
    const int tab = TabAt(text);
    // The ampersand takes no room when the caption is drawn, so it must not be counted. The
    // short-cut is drawn with DT_NOPREFIX and is measured as it stands.
    const AnsiString head = StripHotkey(tab < 0 ? text : text.Left(tab));
    const AnsiString tail = tab < 0 ? AnsiString() : AnsiString(text.c_str() + tab + 1);
    // A fixed text with a tall and a descending letter, so that the height depends on the font and
    // not on each item's caption.
    const int textHeight = canvas->TextHeight(AnsiString("Wg"));
    if (bar) {
        width = kBarRoom + canvas->TextWidth(head) + kBarRoom;
        return; // the bar's row height stays the stand-in's
    }
    if (item->IsLine()) {
        // A separator asks for no width and leaves that to the other items.
        width = 0;
        height = kSeparatorHeight;
        return;
    }
    // With an icon column of 24, a caption of 60 and a short-cut of 40, this is 24 + 8 + 60 + 16 +
    // 40 + 16 = 164. DrawItem_ then puts the caption at 32 to 92 and the short-cut at 108 to 148.
    width =
        m_iconWidth + kTextGap + canvas->TextWidth(head) + kShortGap + canvas->TextWidth(tail) + kRightRoom;
    height = std::max(m_iconWidth, textHeight + kTextRoom);
}

void TXPMenu::DrawBarItem_(TMenuItem* item, TCanvas* canvas, const TRect& rect, bool selected)
{
    // Relies on DrawItem_ having selected the font and the transparent text mode. Unlike a popup
    // item, a disabled bar item is still highlighted when selected; only its text colour differs.
    const platform::HDC dc = canvas->Handle();
    Fill(dc, rect, Rgb(MenuBarColor()));
    if (selected) {
        Fill(dc, rect, Rgb(SelectColor()));
        Frame(dc, rect, Rgb(SelectBorderColor()));
    }
    platform::SetTextColor(dc, Rgb(!item->Enabled() ? DisabledColor()
                                   : selected       ? SelectFontColor()
                                                    : FontColor()));
    const AnsiString text = item->DisplayText_();
    const int tab = TabAt(text);
    // The part after a tab is left out, just as MeasureItem_ counts only the caption for a bar
    // item.
    DrawLine(dc, WideString(tab < 0 ? text : text.Left(tab)), {rect.left, rect.top, rect.right, rect.bottom},
             platform::DT_CENTER);
}

// The pixel rule of a popup item (x from the item's left edge): [0, IconWidth) the
// icon column in IconBackColor (with Gradient: column x in Color + (IconBackColor -
// Color) * x / IconWidth), the rest in Color; selected and enabled, the whole item in
// SelectColor and, with Flat, its outermost ring of pixels in SelectBorderColor; the
// caption from IconWidth + 8, the short-cut right-aligned ending 16 before the right
// edge; a separator's line is the row top + height / 2 from IconWidth + 8 to the
// right edge.
void TXPMenu::DrawItem_(TObject* sender, TCanvas* canvas, TRect rect, TOwnerDrawState state)
{
    auto* item = static_cast<TMenuItem*>(sender);
    bool bar = false;
    if (!Draws_(item, bar)) {
        // The item's own drawing: its own handler, else the stand-in's.
        const TAdvancedMenuDrawItemEvent mine = item->OnAdvancedDrawItem;
        // The item's event is this very method, so calling the item's drawing with it in place
        // would come straight back here. The saved handler, or an empty one, stands in for the
        // call and ours is put back afterwards.
        const auto saved = m_items.find(item);
        item->OnAdvancedDrawItem = saved != m_items.end() ? saved->second.draw : TAdvancedMenuDrawItemEvent();
        item->DrawItem_(canvas, rect, state);
        item->OnAdvancedDrawItem = mine;
        return;
    }
    canvas->Font()->Assign(m_font.get());
    const platform::HDC dc = canvas->Handle();
    // The text is drawn by GDI calls on the handle, past the canvas, so the font has to be
    // selected into it by hand.
    platform::SelectObject(dc, canvas->Font()->Handle());
    platform::SetBkMode(dc, platform::TRANSPARENT);
    const bool selected = state.Contains(odSelected);
    const bool enabled = item->Enabled() && !state.Contains(odGrayed) && !state.Contains(odDisabled);
    if (bar) {
        DrawBarItem_(item, canvas, rect, selected);
        return;
    }
    const TRect icon{rect.left, rect.top, rect.left + m_iconWidth, rect.bottom};
    Fill(dc, TRect{icon.right, rect.top, rect.right, rect.bottom}, Rgb(Color()));
    if (m_gradient && m_iconWidth > 0) {
        const platform::COLORREF a = Rgb(Color()), b = Rgb(IconBackColor());
        using platform::GetBValue, platform::GetGValue, platform::GetRValue;
        const auto mix = [&](int from, int to, int x) {
            // Multiplying before dividing keeps the small steps. From 255 to 240 over 24 columns,
            // x = 0 gives 255 and x = 23 gives 255 - 345 / 24 = 241, so the last column stops just
            // short of the end colour.
            return ::BYTE(from + (to - from) * x / m_iconWidth);
        };
        for (int x = 0; x < m_iconWidth; ++x)
            Fill(dc, TRect{icon.left + x, icon.top, icon.left + x + 1, icon.bottom},
                 platform::RGB(mix(GetRValue(a), GetRValue(b), x), mix(GetGValue(a), GetGValue(b), x),
                               mix(GetBValue(a), GetBValue(b), x)));
    } else {
        Fill(dc, icon, Rgb(IconBackColor()));
    }
    // Placed after the background and before the highlight: a separator is never shown selected
    // and gets no icon or text.
    if (item->IsLine()) {
        const int y = rect.top + (rect.bottom - rect.top) / 2;
        Fill(dc, TRect{rect.left + m_iconWidth + kTextGap, y, rect.right, y + 1}, Rgb(SeparatorColor()));
        return;
    }
    // Covers the icon column as well, so it must come before the icon, the mark and the text. A
    // disabled item under the pointer keeps the plain background.
    if (selected && enabled) {
        Fill(dc, rect, Rgb(SelectColor()));
        if (m_flat)
            Frame(dc, rect, Rgb(SelectBorderColor()));
    }
    TCustomImageList* images = item->GetImageList();
    // An index outside the list counts as no image, and the item can then show its check mark. An
    // item with a valid image shows that alone, even when checked.
    const bool image = images && item->ImageIndex() >= 0 && item->ImageIndex() < images->Count();
    if (image) {
        const int x = icon.left + (m_iconWidth - images->Width()) / 2;
        const int y = icon.top + (icon.bottom - icon.top - images->Height()) / 2;
        images->Draw(canvas, x, y, item->ImageIndex(), enabled);
        if (m_dimmedIcons && !selected) {
            // Works on the pixels just drawn, so it must follow Draw. Pixels already in the back
            // colour stay as they are, since a blend of equals changes nothing. The bounds keep an
            // image larger than the column from dimming its neighbours.
            const platform::COLORREF back = Rgb(IconBackColor());
            for (int py = std::max(y, icon.top); py < std::min(y + images->Height(), icon.bottom); ++py)
                for (int px = std::max(x, icon.left); px < std::min(x + images->Width(), icon.right); ++px)
                    platform::SetPixel(dc, px, py, Blend(platform::GetPixel(dc, px, py), back));
        }
    } else if (item->Checked()) {
        // In a 24 by 24 cell the side is 18, which leaves 3 pixels free all round.
        const int side = std::min(m_iconWidth, rect.bottom - rect.top) - 6;
        const int x = icon.left + (m_iconWidth - side) / 2;
        const int y = icon.top + (icon.bottom - icon.top - side) / 2;
        Fill(dc, TRect{x, y, x + side, y + side}, Rgb(CheckedColor()));
        platform::RECT mark{x, y, x + side, y + side};
        platform::DrawFrameControl(dc, &mark, platform::DFC_MENU,
                                   item->RadioItem() ? platform::DFCS_MENUBULLET : platform::DFCS_MENUCHECK);
    }
    platform::SetTextColor(dc, Rgb(!enabled ? DisabledColor() : selected ? SelectFontColor() : FontColor()));
    const AnsiString text = item->DisplayText_();
    const int tab = TabAt(text);
    // Caption and short-cut share this box, one aligned left and the other right; the gap between
    // them comes from the width MeasureItem_ asked for.
    const platform::RECT box{rect.left + m_iconWidth + kTextGap, rect.top, rect.right - kRightRoom,
                             rect.bottom};
    DrawLine(dc, WideString(tab < 0 ? text : text.Left(tab)), box, platform::DT_LEFT);
    if (tab >= 0)
        DrawLine(dc, WideString(text.c_str() + tab + 1), box, platform::DT_RIGHT | platform::DT_NOPREFIX);
    if (item->Count() > 0) {
        // The arrow sits in the room kept free at the right edge, where neither caption nor
        // short-cut reaches.
        platform::RECT arrow{rect.right - kRightRoom, rect.top, rect.right, rect.bottom};
        platform::DrawFrameControl(dc, &arrow, platform::DFC_MENU, platform::DFCS_MENUARROW);
    }
}

} // namespace Vcl
