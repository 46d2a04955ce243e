// Menu items: the tree, the command pool, and each item's handle, kept in step with
// its children item by item.
#include "platform/vcl/vcl_menus.h"

#include "platform/vcl/vcl_actionlinks.h"

#include "platform/vcl/vcl_exceptions.h"
#include "platform/vcl/vcl_filer.h"
#include "vcl_resources.h"

#include <platform/codepage.h>
#include <platform/resources.h>

#include <algorithm>
#include <array>
#include <deque>

namespace Vcl {
namespace Private {
namespace {

// The texts of the EMenuError exceptions raised below by Insert, Items and Remove, each in German
// and English.
constexpr platform::ResourceString kStrings[] = {
    {IDS_MENU_REINSERTED, u"Men\u00FC doppelt eingef\u00FCgt", u"Menu inserted twice"},
    {IDS_MENU_INDEX_ERROR, u"Men\u00FCindex au\u00DFerhalb des zul\u00E4ssigen Bereichs",
     u"Menu index out of range"},
    {IDS_MENU_NOT_FOUND, u"Untermen\u00FC ist nicht im Men\u00FC", u"Sub-menu is not in menu"},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

} // namespace
} // namespace Private

namespace {

// Listed by ordinal, as are the auto flags after it; the type infos below tie these names to the
// enumerators by position.
constexpr const char* kMenuBreakNames[] = {"mbNone", "mbBreak", "mbBarBreak"};
constexpr const char* kMenuAutoFlagNames[] = {"maAutomatic", "maManual", "maParent"};

// The process's command ids: the never-used ones first, then the freed ones in the
// order they were freed, so that an id comes back as late as it can.
class CommandPool
{
public:
    std::uint16_t Take()
    {
        // Fresh ids run from 1 to 0xFFFF. When the last one is taken m_next stands at 0x10000, and
        // from then on ids come from the front of the freed queue, the longest unused first.
        if (m_next <= 0xFFFF)
            return std::uint16_t(m_next++);
        if (m_freed.empty())
            return 0; // every id is in use: the item gets none and no WM_COMMAND finds it
        const std::uint16_t id = m_freed.front();
        m_freed.pop_front();
        return id;
    }
    void Give(std::uint16_t id)
    {
        // 0 stands for "no id" and must not enter the queue, or Take would hand it out as if it
        // were one.
        if (id != 0)
            m_freed.push_back(id);
    }

private:
    // Wider than an id on purpose: it has to hold 0x10000 to show that the fresh ids are used up.
    // A 16-bit counter would wrap around and give out ids that are in use.
    unsigned m_next = 1;
    std::deque<std::uint16_t> m_freed;
};

// A local static, built at the first call, so an item constructed during static initialization
// already finds the pool.
CommandPool& Commands()
{
    static CommandPool pool;
    return pool;
}

// Which characters may become an automatic "&" letter. The comparison is made unsigned because a
// plain char can be negative above 0x7F, and the range from 0xC0 would never match.
bool IsHotkeyChar(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u >= 0xC0;
}

// Windows-1252's upper case of a letter.
char UpperChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    // The lower-case letters lie 0x20 above their capitals in both ranges, so 0xE4 becomes 0xC4.
    // 0xF7 is the division sign, not a letter, and stays. The four cases below are letters whose
    // capitals lie elsewhere in the code page.
    if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7))
        return char(u - 0x20);
    switch (u) {
    case 0x9A:
        return char(0x8A);
    case 0x9C:
        return char(0x8C);
    case 0x9E:
        return char(0x8E);
    case 0xFF:
        return char(0x9F);
    default:
        return c;
    }
}

// The caption's own "&" letter (upper case), 0 when it has none.
char HotkeyOf(const AnsiString& caption)
{
    // A doubled "&" is a literal one and is skipped as a pair: "R&&D &x" gives X. The loop stops
    // one short of the end, so a trailing "&" marks nothing and caption[i + 1] stays in range.
    for (int i = 0; i + 1 < caption.Length(); ++i) {
        if (caption[i] != '&')
            continue;
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        return UpperChar(caption[i + 1]);
    }
    return 0;
}

} // namespace

const TTypeInfo kTShortCutTypeInfo = IntegerType("TShortCut", otUWord, 0, 65535);
const TTypeInfo kTMenuBreakTypeInfo = EnumType("TMenuBreak", kMenuBreakNames);
const TTypeInfo kTMenuAutoFlagTypeInfo = EnumType("TMenuItemAutoFlag", kMenuAutoFlagNames);
const TTypeInfo kTMenuDrawItemEventTypeInfo = MethodType<TMenuDrawItemEvent>("TMenuDrawItemEvent");
const TTypeInfo kTAdvancedMenuDrawItemEventTypeInfo =
    MethodType<TAdvancedMenuDrawItemEvent>("TAdvancedMenuDrawItemEvent");
const TTypeInfo kTMenuMeasureItemEventTypeInfo = MethodType<TMenuMeasureItemEvent>("TMenuMeasureItemEvent");

// Removes the "&" marks and turns a doubled one into a single character: "&Save && E&xit" becomes
// "Save & Exit". An "&" at the very end is dropped. Find uses it to compare captions whatever
// letter they mark.
AnsiString StripHotkey(const AnsiString& text)
{
    AnsiString out;
    for (int i = 0; i < text.Length(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.Length() && text[i + 1] == '&')
                out += '&';
            else if (i + 1 >= text.Length())
                break;
            else
                continue;
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

// ---- TMenuItem -------------------------------------------------------------------------

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner), m_command(Commands().Take()) {}

TMenuItem::~TMenuItem() = default;

TClass TMenuItem::ClassInfo()
{
    static constexpr TPropInfo kProperties[] = {
        {"Action", &ClassTypeInfo<TBasicAction>, Read<&TMenuItem::Action>, Write<&TMenuItem::SetAction>},
        {"AutoCheck", &kBooleanTypeInfo, Read<&TMenuItem::AutoCheck>, Write<&TMenuItem::SetAutoCheck>,
         Vcl::Default(false), StoredBy<&TMenuItem::IsAutoCheckStored_>},
        {"AutoHotkeys", &kTMenuAutoFlagTypeInfo, Read<&TMenuItem::AutoHotkeys>,
         Write<&TMenuItem::SetAutoHotkeys>, Vcl::Default(maParent)},
        {"AutoLineReduction", &kTMenuAutoFlagTypeInfo, Read<&TMenuItem::AutoLineReduction>,
         Write<&TMenuItem::SetAutoLineReduction>, Vcl::Default(maParent)},
        {"Bitmap", &ClassTypeInfo<TBitmap>, Read<&TMenuItem::Bitmap>, Write<&TMenuItem::SetBitmap>, NoDefault,
         StoredBy<&TMenuItem::IsBitmapStored_>},
        {"Break", &kTMenuBreakTypeInfo, Read<&TMenuItem::Break>, Write<&TMenuItem::SetBreak>,
         Vcl::Default(mbNone)},
        {"Caption", &kAnsiStringTypeInfo, Read<&TMenuItem::Caption>, Write<&TMenuItem::SetCaption>, NoDefault,
         StoredBy<&TMenuItem::IsCaptionStored_>},
        {"Checked", &kBooleanTypeInfo, Read<&TMenuItem::Checked>, Write<&TMenuItem::SetChecked>,
         Vcl::Default(false), StoredBy<&TMenuItem::IsCheckedStored_>},
        {"Default", &kBooleanTypeInfo, Read<&TMenuItem::Default>, Write<&TMenuItem::SetDefault>,
         Vcl::Default(false)},
        {"Enabled", &kBooleanTypeInfo, Read<&TMenuItem::Enabled>, Write<&TMenuItem::SetEnabled>,
         Vcl::Default(true), StoredBy<&TMenuItem::IsEnabledStored_>},
        {"GroupIndex", &kByteTypeInfo, Read<&TMenuItem::GroupIndex>, Write<&TMenuItem::SetGroupIndex>,
         Vcl::Default(std::uint8_t(0)), StoredBy<&TMenuItem::IsGroupIndexStored_>},
        {"HelpContext", &kIntegerTypeInfo, Read<&TMenuItem::HelpContext>, Write<&TMenuItem::SetHelpContext>,
         Vcl::Default(0), StoredBy<&TMenuItem::IsHelpContextStored_>},
        {"Hint", &kAnsiStringTypeInfo, Read<&TMenuItem::Hint>, Write<&TMenuItem::SetHint>, NoDefault,
         StoredBy<&TMenuItem::IsHintStored_>},
        {"ImageIndex", &kIntegerTypeInfo, Read<&TMenuItem::ImageIndex>, Write<&TMenuItem::SetImageIndex>,
         Vcl::Default(-1), StoredBy<&TMenuItem::IsImageIndexStored_>},
        {"RadioItem", &kBooleanTypeInfo, Read<&TMenuItem::RadioItem>, Write<&TMenuItem::SetRadioItem>,
         Vcl::Default(false)},
        {"ShortCut", &kTShortCutTypeInfo, Read<&TMenuItem::ShortCut>, Write<&TMenuItem::SetShortCut>,
         Vcl::Default(TShortCut(0)), StoredBy<&TMenuItem::IsShortCutStored_>},
        {"SubMenuImages", &ClassTypeInfo<TCustomImageList>, Read<&TMenuItem::SubMenuImages>,
         Write<&TMenuItem::SetSubMenuImages>},
        {"Visible", &kBooleanTypeInfo, Read<&TMenuItem::Visible>, Write<&TMenuItem::SetVisible>,
         Vcl::Default(true), StoredBy<&TMenuItem::IsVisibleStored_>},
        {"OnAdvancedDrawItem", &kTAdvancedMenuDrawItemEventTypeInfo, Read<&TMenuItem::OnAdvancedDrawItem>,
         Write<&TMenuItem::OnAdvancedDrawItem>},
        {"OnClick", &kTNotifyEventTypeInfo, Read<&TMenuItem::OnClick>, Write<&TMenuItem::OnClick>, NoDefault,
         StoredBy<&TMenuItem::IsOnClickStored_>},
        {"OnDrawItem", &kTMenuDrawItemEventTypeInfo, Read<&TMenuItem::OnDrawItem>,
         Write<&TMenuItem::OnDrawItem>},
        {"OnMeasureItem", &kTMenuMeasureItemEventTypeInfo, Read<&TMenuItem::OnMeasureItem>,
         Write<&TMenuItem::OnMeasureItem>},
    };
    static constexpr TClassInfo kClass = {
        "TMenuItem", &TComponent::ClassInfo, &ComponentFactory<TMenuItem>, nullptr, {}, kProperties};
    return &kClass;
}

TClass TMenuItem::ClassType() const
{
    return ClassInfo();
}

void TMenuItem::Destroy()
{
    // Leaving the parent comes first: its handle is refreshed without this item and so lets go of
    // the submenu before DestroyHandle_ destroys that.
    if (m_parent) {
        m_parent->Unlink_(this);
        m_parent = nullptr;
    }
    // Before the children are freed, so that their submenus are taken out while they still exist
    // and each child's departure has no handle left to refresh.
    DestroyHandle_();
    while (!m_items.empty())
        m_items.back()->Free(); // each leaves the list as it goes
    // The exchange leaves 0 behind, so the id goes back to the pool once, even if this ran again.
    Commands().Give(std::exchange(m_command, 0));
    m_bitmap.reset();
    m_actionLink.reset();
    TComponent::Destroy();
}

// ---- properties ----

void TMenuItem::SetCaption(const AnsiString& value)
{
    if (SameBytes(m_caption, value))
        return;
    // Asked before the caption changes: turning into a separator or back alters which neighbours
    // Shown_ leaves out, and is therefore passed on as a change of layout.
    const bool wasLine = IsLine();
    m_caption = value;
    m_ownHotkey = HotkeyOf(value);
    // The caption's possible letters as one bit per upper-case character, so that Hotkeys_ can
    // rule out a caption without scanning it. For 'O', code 79, that is word 1, bit 15. The set is
    // rebuilt with each new caption and must stay in step with it.
    m_hotkeyLetters = {};
    for (int k = 0; k < value.Length(); ++k)
        if (IsHotkeyChar(value[k])) {
            const auto u = static_cast<unsigned char>(UpperChar(value[k]));
            m_hotkeyLetters[u / 64] |= std::uint64_t(1) << (u % 64);
        }
    Changed_(wasLine != IsLine());
}

void TMenuItem::SetChecked(bool value)
{
    if (m_checked == value)
        return;
    m_checked = value;
    // The item is marked first, then its group is cleared. The siblings get SetChecked(false),
    // which never reaches this branch, so the calls do not go round in circles.
    if (value && m_radioItem)
        TurnSiblingsOff_();
    Changed_(false);
}

void TMenuItem::TurnSiblingsOff_()
{
    if (!m_parent)
        return;
    // A group is made of the radio items under one parent that share a GroupIndex. Plain check
    // items with the same index keep their mark.
    for (TMenuItem* sibling : m_parent->m_items)
        if (sibling != this && sibling->m_radioItem && sibling->m_groupIndex == m_groupIndex)
            sibling->SetChecked(false);
}

void TMenuItem::SetEnabled(bool value)
{
    if (m_enabled == value)
        return;
    m_enabled = value;
    Changed_(false);
}

void TMenuItem::SetVisible(bool value)
{
    if (m_visible == value)
        return;
    m_visible = value;
    // Visibility changes the list Shown_ returns, so Refresh_ lays out the parent's handle again
    // instead of updating one entry.
    Changed_(true);
}

void TMenuItem::SetDefault(bool value)
{
    if (m_default == value)
        return;
    // One default item per menu, as the handle keeps it.
    if (value && m_parent)
        for (TMenuItem* sibling : m_parent->m_items)
            if (sibling != this)
                sibling->SetDefault(false);
    m_default = value;
    Changed_(false);
}

void TMenuItem::SetRadioItem(bool value)
{
    if (m_radioItem == value)
        return;
    m_radioItem = value;
    if (value && m_checked)
        TurnSiblingsOff_();
    Changed_(false);
}

void TMenuItem::SetGroupIndex(std::uint8_t value)
{
    if (m_groupIndex == value)
        return;
    m_groupIndex = value;
    // Moving a checked radio item into another group makes it that group's choice; the item
    // checked there before loses its mark.
    if (m_radioItem && m_checked)
        TurnSiblingsOff_();
}

void TMenuItem::SetShortCut(TShortCut value)
{
    if (m_shortCut == value)
        return;
    m_shortCut = value;
    Changed_(false);
}

void TMenuItem::SetImageIndex(int value)
{
    if (m_imageIndex == value)
        return;
    m_imageIndex = value;
    Changed_(false);
}

void TMenuItem::SetSubMenuImages(TCustomImageList* value)
{
    if (m_subMenuImages == value)
        return;
    // The notifications follow the pointer, so the item is told when the list it uses is freed and
    // not when a former one is.
    if (m_subMenuImages)
        m_subMenuImages->RemoveFreeNotification(this);
    m_subMenuImages = value;
    if (m_subMenuImages)
        m_subMenuImages->FreeNotification(this);
    if (!ComponentState().Contains(csDestroying))
        Refresh_(nullptr, true); // the children's drawing may change
}

TCustomImageList* TMenuItem::GetImageList() const
{
    // The search starts at the parent, because SubMenuImages serves an item's children, not the
    // item itself. The nearest ancestor with a list wins, then the menu's own Images; null when
    // there is neither.
    for (const TMenuItem* p = m_parent; p; p = p->m_parent)
        if (p->m_subMenuImages)
            return p->m_subMenuImages;
    const TMenu* menu = GetParentMenu();
    return menu ? menu->Images() : nullptr;
}

void TMenuItem::SetBreak(TMenuBreak value)
{
    if (m_break == value)
        return;
    m_break = value;
    Changed_(false);
}

TBitmap* TMenuItem::Bitmap()
{
    // Created at the first request, so items without a picture carry none. IsBitmapStored_ and
    // DrawItem_ test m_bitmap directly, which avoids creating one merely by asking.
    if (!m_bitmap)
        m_bitmap = CreateOwned<TBitmap>();
    return m_bitmap.get();
}

void TMenuItem::SetBitmap(TBitmap* value)
{
    Bitmap()->Assign(value);
    Changed_(false);
}

bool TMenuItem::IsBitmapStored_()
{
    return m_bitmap && !m_bitmap->Empty();
}

void TMenuItem::SetAutoHotkeys(TMenuAutoFlag value)
{
    if (m_autoHotkeys == value)
        return;
    m_autoHotkeys = value;
    // Letters are assigned while the handle is refreshed; without a handle there is nothing to
    // redo, as Handle will work them out when it builds.
    if (m_handle)
        Refresh_(nullptr);
}

void TMenuItem::SetAutoLineReduction(TMenuAutoFlag value)
{
    if (m_autoLineReduction == value)
        return;
    m_autoLineReduction = value;
    if (m_handle)
        Refresh_(nullptr);
}

bool TMenuItem::AutoHotkeysOn_() const
{
    // Climbs until something decides: an item whose flag is not maParent, or the menu the root
    // belongs to. A tree that hangs in no menu and sets nothing counts as automatic.
    // AutoLineReductionOn_ follows the same path.
    for (const TMenuItem* item = this; item; item = item->m_parent) {
        if (item->m_autoHotkeys != maParent)
            return item->m_autoHotkeys == maAutomatic;
        if (item->m_menu)
            return item->m_menu->AutoHotkeys() == maAutomatic;
    }
    return true;
}

bool TMenuItem::AutoLineReductionOn_() const
{
    for (const TMenuItem* item = this; item; item = item->m_parent) {
        if (item->m_autoLineReduction != maParent)
            return item->m_autoLineReduction == maAutomatic;
        if (item->m_menu)
            return item->m_menu->AutoLineReduction() == maAutomatic;
    }
    return true;
}

// ---- the tree ----

TMenuItem* TMenuItem::Items(int index) const
{
    if (index < 0 || index >= Count())
        Private::ErrRes<EMenuError>(Private::IDS_MENU_INDEX_ERROR);
    return m_items[std::size_t(index)];
}

int TMenuItem::MenuIndex() const
{
    return m_parent ? m_parent->IndexOf(const_cast<TMenuItem*>(this)) : -1;
}

void TMenuItem::SetMenuIndex(int value)
{
    TMenuItem* parent = m_parent;
    if (!parent)
        return;
    const int count = parent->Count();
    // Out-of-range positions are moved to the nearest end instead of raising. The parent holds at
    // least this item, so the upper bound is never negative.
    value = std::clamp(value, 0, count - 1);
    const int current = MenuIndex();
    if (value == current)
        return;
    parent->m_items.erase(parent->m_items.begin() + current);
    // The value is the final position, not a gap between items: with A B C D, moving A to 2 first
    // leaves B C D and then gives B C A D.
    parent->m_items.insert(parent->m_items.begin() + value, this);
    if (parent->m_handle)
        parent->Refresh_(nullptr);
    if (TMenu* menu = parent->GetParentMenu())
        menu->ItemChanged_(this, true);
}

void TMenuItem::Add(TMenuItem* item)
{
    Insert(Count(), item);
}

void TMenuItem::Add(std::initializer_list<TMenuItem*> items)
{
    for (TMenuItem* item : items)
        Add(item);
}

// All insertions end here. An item can have one parent, so it has to be removed from the old one
// first. The checks come before the list is touched, and a raised error leaves both sides as they
// were. A null item is ignored.
void TMenuItem::Insert(int index, TMenuItem* item)
{
    if (!item)
        return;
    if (item->m_parent)
        Private::ErrRes<EMenuError>(Private::IDS_MENU_REINSERTED);
    if (index < 0 || index > Count())
        Private::ErrRes<EMenuError>(Private::IDS_MENU_INDEX_ERROR);
    m_items.insert(m_items.begin() + index, item);
    // Set before the refresh, which asks the item for its images and its menu by way of its
    // parent.
    item->m_parent = this;
    // The parent's entry for this item has no submenu until it has a child, so the first one also
    // updates this item itself. Unlink_ does the reverse when the last one leaves.
    const bool firstChild = Count() == 1;
    if (m_handle)
        Refresh_(nullptr);
    // The first child gives this item its submenu in its parent's handle.
    if (firstChild)
        Changed_(false);
    else if (TMenu* menu = GetParentMenu())
        menu->ItemChanged_(item, true);
}

// Detaches the item without freeing it, unlike Clear; whoever calls this still has the item to
// deal with. Items raises if the index is out of range.
void TMenuItem::Delete(int index)
{
    TMenuItem* item = Items(index);
    Unlink_(item);
    // Cleared after Unlink_, when the parent has finished with its list and its handle.
    item->m_parent = nullptr;
}

void TMenuItem::Remove(TMenuItem* item)
{
    const int index = IndexOf(item);
    if (index < 0)
        Private::ErrRes<EMenuError>(Private::IDS_MENU_NOT_FOUND);
    Delete(index);
}

void TMenuItem::Unlink_(TMenuItem* item)
{
    // The item must be in the list, as Delete and Destroy ensure. It is erased before the refresh
    // so that Shown_ no longer returns it.
    m_items.erase(std::find(m_items.begin(), m_items.end(), item));
    // While this item is being destroyed its children leave one after another; updating a handle
    // or telling the menu for each would be wasted on something that is going.
    if (ComponentState().Contains(csDestroying))
        return;
    if (m_handle)
        Refresh_(nullptr);
    if (m_items.empty())
        Changed_(false); // no submenu any more
    else if (TMenu* menu = GetParentMenu())
        menu->ItemChanged_(item, true);
}

void TMenuItem::Clear()
{
    // Free runs the child's Destroy, which unlinks it here; that is what shortens the list and
    // ends the loop. Taking from the back avoids moving the remaining entries.
    while (!m_items.empty())
        m_items.back()->Free();
}

int TMenuItem::IndexOf(TMenuItem* item) const
{
    const auto at = std::find(m_items.begin(), m_items.end(), item);
    return at == m_items.end() ? -1 : int(at - m_items.begin());
}

TMenuItem* TMenuItem::Find(const AnsiString& caption) const
{
    const AnsiString wanted = StripHotkey(caption);
    for (TMenuItem* item : m_items)
        if (AnsiSameText(StripHotkey(item->m_caption), wanted))
            return item;
    return nullptr;
}

TMenu* TMenuItem::GetParentMenu() const
{
    const TMenuItem* item = this;
    // Only the root item of a menu has m_menu set, so the walk goes to the top. A tree that is not
    // in a menu gives null, which callers test.
    while (item->m_parent)
        item = item->m_parent;
    return item->m_menu;
}

// ---- clicks ----

void TMenuItem::Click()
{
    if (!m_enabled)
        return;
    // A linked AutoCheck is the action's to apply as it executes.
    if (m_autoCheck && !(m_actionLink && m_actionLink->IsAutoCheckLinked()))
        SetChecked(m_radioItem ? true : !m_checked);
    // If OnClick is the handler the action itself runs, the action is executed instead of calling
    // it directly, so the handler runs once and the action's own work is not passed by. A
    // different OnClick takes precedence over the action.
    if (OnClick && (!m_actionLink || OnClick != m_actionLink->Action()->OnExecute()))
        OnClick(this);
    else if (m_actionLink)
        m_actionLink->Execute(this);
    else if (OnClick)
        OnClick(this);
}

// ---- the filer ----

void TMenuItem::GetChildren(TGetChildProc proc, TComponent* root)
{
    // Items owned by another component than root are left out, as they do not belong to the form
    // or module being written.
    for (TMenuItem* item : m_items)
        if (item->Owner() == root)
            proc(item);
}

TComponent* TMenuItem::GetParentComponent()
{
    // The root item is an inner part of its menu, so a top-level item names the menu as its
    // parent. SetParentComponent translates the other way and adds to the menu's Items.
    if (m_parent && m_parent->m_menu)
        return m_parent->m_menu;
    return m_parent;
}

void TMenuItem::SetParentComponent(TComponent* value)
{
    // The old parent has to go first, because Insert refuses an item that still has one. A value
    // that is neither a menu nor an item leaves this one without a parent.
    if (m_parent)
        m_parent->Remove(this);
    if (auto* menu = dynamic_cast<TMenu*>(value))
        menu->Items()->Add(this);
    else if (auto* item = dynamic_cast<TMenuItem*>(value))
        item->Add(this);
}

void TMenuItem::SetChildOrder(TComponent* child, int order)
{
    if (auto* item = dynamic_cast<TMenuItem*>(child); item && item->m_parent == this)
        item->SetMenuIndex(order);
}

// ---- the handle ----

platform::HMENU TMenuItem::Handle()
{
    if (!m_handle) {
        // A menu's root lets the menu decide which kind of handle to create; every other item gets
        // a popup. The handle is stored before Refresh_, which does nothing while there is none.
        m_handle = m_menu ? m_menu->CreateMenuHandle_() : platform::CreatePopupMenu();
        Refresh_(nullptr);
    }
    return m_handle;
}

void TMenuItem::DestroyHandle_()
{
    if (!m_handle)
        return;
    // The children's submenus are theirs: taken out first, so that destroying this
    // handle leaves them alone.
    for (int i = platform::GetMenuItemCount(m_handle) - 1; i >= 0; --i)
        platform::RemoveMenu(m_handle, UINT(i), platform::MF_BYPOSITION);
    // m_handle is null before the menu is destroyed, and the three records of what was built go
    // with it. The next call of Handle starts from an empty list and fills everything in again.
    platform::DestroyMenu(std::exchange(m_handle, nullptr));
    m_built.clear();
    m_builtText.clear();
    m_builtHotkey.clear();
}

// The list the handle should show, in order: the visible children, then whatever the menu merges
// in, then the separators thinned out. The merge comes before the thinning, so separators that
// meet through it are reduced as well.
std::vector<TMenuItem*> TMenuItem::Shown_()
{
    std::vector<TMenuItem*> shown;
    shown.reserve(m_items.size());
    for (TMenuItem* item : m_items)
        if (item->m_visible)
            shown.push_back(item);
    if (m_menu)
        m_menu->MergeInto_(shown);
    if (!AutoLineReductionOn_())
        return shown;
    // Separators at either end and repeated ones are left out.
    std::vector<TMenuItem*> reduced;
    reduced.reserve(shown.size());
    // A separator is taken only after an item that is not one, which removes leading and repeated
    // ones; the loop below removes those at the end. "-", A, "-", "-", B, "-" becomes A, "-", B.
    for (TMenuItem* item : shown)
        if (!item->IsLine() || (!reduced.empty() && !reduced.back()->IsLine()))
            reduced.push_back(item);
    while (!reduced.empty() && reduced.back()->IsLine())
        reduced.pop_back();
    return reduced;
}

// For each shown item the position in its caption where an "&" is to be inserted, or -1. With
// "&File", "Find" and "Exit", F is taken, so Find gets its i and Exit its E: -1, 1, 0. The
// captions themselves are never changed.
std::vector<int> TMenuItem::Hotkeys_(const std::vector<TMenuItem*>& shown) const
{
    std::vector<int> at(shown.size(), -1);
    if (!AutoHotkeysOn_())
        return at;
    // Letters the items' own "&" marks take, then the first free letter of each
    // caption without one, in order. A caption whose letters are all taken is passed
    // over by its letter set alone.
    HotkeySet used{};
    const auto take = [&used](unsigned char u) { used[u / 64] |= std::uint64_t(1) << (u % 64); };
    const auto taken = [&used](unsigned char u) { return (used[u / 64] >> (u % 64)) & 1; };
    std::vector<bool> own(shown.size());
    // All marks made by hand are collected before a letter is given out, so an automatic letter
    // cannot take one that a later item claims itself.
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (!shown[i]->IsLine())
            if (const char c = shown[i]->m_ownHotkey) {
                take(static_cast<unsigned char>(c));
                own[i] = true;
            }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const TMenuItem* item = shown[i];
        if (own[i] || item->IsLine())
            continue;
        bool any = false;
        // Asks whether the caption has a letter outside the used set, word by word. In a long menu
        // most letters are soon gone, and this spares the scan of captions that could not get one.
        for (std::size_t w = 0; w < used.size(); ++w)
            any |= (item->m_hotkeyLetters[w] & ~used[w]) != 0;
        if (!any)
            continue;
        const AnsiString& caption = item->m_caption;
        for (int k = 0; k < caption.Length(); ++k) {
            const char c = caption[k];
            if (!IsHotkeyChar(c))
                continue;
            const auto upper = static_cast<unsigned char>(UpperChar(c));
            if (taken(upper))
                continue;
            // Letters are marked in upper case, so "a" and "A" count as the same key. The position
            // kept is the one in the original caption.
            take(upper);
            at[i] = k;
            break;
        }
    }
    return at;
}

// The text of an entry as the handle holds it, the "&" at the given position and the short cut
// behind a tab. "Open" with position 0 and a short cut gives "&Open", a tab and the short cut's
// name. The caller is the parent, since m_menu here tells whether the item stands in a menu bar,
// where short cuts are not shown.
AnsiString TMenuItem::TextOf_(const TMenuItem* item, int hotkey) const
{
    if (item->IsLine())
        return AnsiString(); // a separator has no text
    AnsiString text = item->m_caption;
    if (hotkey >= 0)
        text.Insert(hotkey, "&", 1);
    if (item->m_shortCut != 0 && !(m_menu && m_menu->IsBar_())) {
        const AnsiString shortCut = ShortCutToText(item->m_shortCut);
        if (!shortCut.IsEmpty()) {
            text += '\t';
            text += shortCut;
        }
    }
    return text;
}

AnsiString TMenuItem::DisplayText_()
{
    if (!m_parent)
        return m_caption;
    const TMenuItem* parent = m_parent;
    // When the parent has a handle, the text recorded at the last build is returned, so an
    // owner-drawn item shows exactly what the handle holds. m_built and m_builtText run in
    // parallel, and the position in one finds the text in the other.
    if (const auto at = std::find(parent->m_built.begin(), parent->m_built.end(), this);
        parent->m_handle && at != parent->m_built.end())
        return parent->m_builtText[std::size_t(at - parent->m_built.begin())];
    // No handle yet: the parent's list and letters are worked out just for this text. An item that
    // is not shown gets its caption without an automatic letter.
    const std::vector<TMenuItem*> shown = m_parent->Shown_();
    const auto at = std::find(shown.begin(), shown.end(), this);
    if (at == shown.end())
        return TextOf_(this, -1);
    const std::size_t i = std::size_t(at - shown.begin());
    return m_parent->TextOf_(this, m_parent->Hotkeys_(shown)[i]);
}

// Describes one child for the menu calls. The structure points into text instead of copying it, so
// the buffer must stay alive and unchanged until the entry has been inserted or set.
void TMenuItem::FillInfo_(TMenuItem* child, std::u16string& text, platform::MENUITEMINFOW& info)
{
    using namespace platform;
    info = MENUITEMINFOW{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING | MIIM_DATA;
    const TMenu* menu = GetParentMenu();
    // An owner-drawn menu draws its separators too, so that a styler's handlers reach them.
    if (menu && (menu->OwnerDraw() || child->GetImageList()))
        info.fType |= MFT_OWNERDRAW;
    if (child->IsLine())
        info.fType |= MFT_SEPARATOR;
    else if (child->m_radioItem)
        info.fType |= MFT_RADIOCHECK;
    if (child->m_break == mbBreak)
        info.fType |= MFT_MENUBREAK;
    else if (child->m_break == mbBarBreak)
        info.fType |= MFT_MENUBARBREAK;
    info.fState = (child->m_checked ? MFS_CHECKED : 0) | (child->m_enabled ? 0 : MFS_GRAYED) |
                  (child->m_default ? MFS_DEFAULT : 0);
    info.wID = child->m_command;
    // Asking for the child's handle builds its submenu if needed, so the first refresh of a root
    // builds the whole visible tree from here. A child without items gets null and is an ordinary
    // entry.
    info.hSubMenu = child->m_items.empty() ? nullptr : child->Handle();
    // The item's address travels with the entry, which lets a message that carries the item data
    // be led back to the object.
    info.dwItemData = reinterpret_cast<ULONG_PTR>(child);
    info.dwTypeData = text.data();
    info.cch = UINT(text.size());
}

// Brings the native handle in line with the items. It works out afresh what should be shown and
// compares it with m_built, the list of the last build; only a different list or order costs a
// full rebuild. Passing null for changed updates just the entries whose letter moved, and all
// updates every entry.
void TMenuItem::Refresh_(TMenuItem* changed, bool all)
{
    if (!m_handle || ComponentState().Contains(csDestroying))
        return;
    const std::vector<TMenuItem*> shown = Shown_();
    const std::vector<int> hotkeys = Hotkeys_(shown);
    platform::MENUITEMINFOW info;
    std::u16string text;
    // Records the letter and the text under the index before the entry is written, so later
    // comparisons and DisplayText_ agree with the handle. The vectors must already have the size
    // of the shown list.
    const auto fill = [&](std::size_t i) {
        m_builtHotkey[i] = hotkeys[i];
        m_builtText[i] = TextOf_(shown[i], hotkeys[i]);
        // The class library's texts are Windows-1252, the handle's UTF-16.
        const AnsiString& narrow = m_builtText[i];
        text.resize(std::size_t(narrow.Length()));
        for (int k = 0; k < narrow.Length(); ++k)
            text[std::size_t(k)] = platform::AnsiToWide(static_cast<unsigned char>(narrow[k]));
        FillInfo_(shown[i], text, info);
    };
    if (shown != m_built) {
        // Which items show changed: the list is laid again, the submenus kept.
        for (int i = platform::GetMenuItemCount(m_handle) - 1; i >= 0; --i)
            platform::RemoveMenu(m_handle, UINT(i), platform::MF_BYPOSITION);
        // The records are replaced and resized before the loop, because fill writes to them by
        // index.
        m_built = shown;
        m_builtText.assign(shown.size(), AnsiString());
        m_builtHotkey.assign(shown.size(), -1);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            fill(i);
            platform::InsertMenuItemW(m_handle, UINT(i), 1, &info);
        }
        return;
    }
    // In place: the changed item, and any other whose automatic "&" letter moved
    // with it.
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // One caption can move another item's letter: if the first item now takes F, a later one
        // has to use its next free character, and its entry is set again too.
        if (!all && shown[i] != changed && hotkeys[i] == m_builtHotkey[i])
            continue;
        fill(i);
        platform::SetMenuItemInfoW(m_handle, UINT(i), 1, &info);
    }
}

// The common end of the setters. The parent's handle is updated first and the menu told
// afterwards, so whatever the menu does in response finds the entry already up to date. The
// relayout flag says whether the set of entries may differ or only one of them.
void TMenuItem::Changed_(bool relayout)
{
    if (ComponentState().Contains(csDestroying))
        return;
    if (m_parent && m_parent->m_handle)
        m_parent->Refresh_(this);
    if (TMenu* menu = GetParentMenu())
        menu->ItemChanged_(this, relayout);
}

// ---- owner draw ----

// The native popup's rule, for the items the class library draws: the check column
// (SM_CXMENUCHECK + 4 wide) with the mark or the bitmap, the text 2 pixels right of
// it, the short-cut text right-aligned 16 pixels from the right; a bar item's text
// 6 pixels in from its left, without the check column.
namespace {

// Measuring and drawing share these distances; a change in one place alone would clip the text or
// leave a gap.
constexpr int kTextGap = 2;
constexpr int kShortRoom = 16;
constexpr int kBarRoom = 6;

int CheckColumn()
{
    return platform::GetSystemMetrics(platform::SM_CXMENUCHECK) + 4;
}

// Wide enough for the list's images and their frame too.
int CheckColumnFor(TCustomImageList* images)
{
    // Four more than the image leaves room for the one-pixel frame and one further pixel on each
    // side. With a check column of 19 and images 16 wide the result is 20.
    return images ? std::max(CheckColumn(), images->Width() + 4) : CheckColumn();
}

// The canvas takes the menu font (bold for the default item) and selects it.
void SelectMenuFont(TCanvas* canvas, bool bold)
{
    platform::NONCLIENTMETRICSW metrics{};
    // The size must be set before the call, as Windows uses it to recognize the structure's
    // version.
    metrics.cbSize = sizeof metrics;
    platform::SystemParametersInfoW(platform::SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    const platform::LOGFONTW& lf = metrics.lfMenuFont;
    TFont* font = canvas->Font();
    font->SetName(AnsiString(lf.lfFaceName));
    font->SetHeight(lf.lfHeight);
    font->SetCharset(TFontCharset(lf.lfCharSet));
    font->SetStyle(bold ? TFontStyles{fsBold} : TFontStyles{});
    // Selected right away, because the text metrics read next in MeasureItem_ are those of the
    // font currently in the device context.
    platform::SelectObject(canvas->Handle(), font->Handle());
}

int TabAt(const AnsiString& text)
{
    for (int i = 0; i < text.Length(); ++i)
        if (text[i] == '\t')
            return i;
    return -1;
}

} // namespace

// Answers how large an owner-drawn item is. The text is the same DisplayText_ that DrawItem_
// paints, split at the tab into caption and short cut, and the caption is measured without its
// "&", which takes no room on the screen.
void TMenuItem::MeasureItem_(TCanvas* canvas, int& width, int& height)
{
    const bool bar = m_parent && m_parent->m_menu && m_parent->m_menu->IsBar_();
    SelectMenuFont(canvas, m_default);
    const AnsiString text = DisplayText_();
    const int tab = TabAt(text);
    const AnsiString head = StripHotkey(tab < 0 ? text : text.Left(tab));
    const AnsiString tail = tab < 0 ? AnsiString() : AnsiString(text.c_str() + tab + 1);
    platform::TEXTMETRICW tm{};
    platform::GetTextMetricsW(canvas->Handle(), &tm);
    if (IsLine()) {
        width = 0;
        height = 9;
    } else if (bar) {
        width = kBarRoom + canvas->TextWidth(head) + kBarRoom;
        height = platform::GetSystemMetrics(platform::SM_CYMENU);
    } else {
        TCustomImageList* images = GetImageList();
        // With a check column of 19, a caption 40 wide and no short cut this gives 19 + 2 + 40 +
        // 16 = 77. A short cut 30 wide adds 16 + 30 and makes it 123. The last 16 pixels are where
        // the submenu arrow is drawn.
        width = CheckColumnFor(images) + kTextGap + canvas->TextWidth(head) +
                (tail.IsEmpty() ? 0 : kShortRoom + canvas->TextWidth(tail)) + kShortRoom;
        height = std::max(platform::GetSystemMetrics(platform::SM_CYMENU) - 1, int(tm.tmHeight) + 4);
        if (images)
            height = std::max(height, images->Height() + 4);
    }
    // Called last with the computed size, so a handler can keep it or adjust it.
    if (OnMeasureItem)
        OnMeasureItem(this, canvas, width, height);
}

void TMenuItem::DrawItem_(TCanvas* canvas, TRect rect, TOwnerDrawState state)
{
    // A handler replaces the drawing completely, and the advanced one has precedence over
    // OnDrawItem. Both are asked before the separator test and thus get to draw separators too.
    if (OnAdvancedDrawItem) {
        OnAdvancedDrawItem(this, canvas, rect, state);
        return;
    }
    if (OnDrawItem) {
        OnDrawItem(this, canvas, rect, state.Contains(odSelected));
        return;
    }
    using namespace platform;
    if (IsLine()) {
        // The native separator: a COLOR_BTNSHADOW line on the fifth row, 2 pixels in
        // from either side.
        const RECT line{rect.left + 2, rect.top + 4, rect.right - 2, rect.top + 5};
        FillRect(canvas->Handle(), &line, GetSysColorBrush(COLOR_BTNSHADOW));
        return;
    }
    const bool bar = m_parent && m_parent->m_menu && m_parent->m_menu->IsBar_();
    const bool selected = state.Contains(odSelected);
    const bool grey = state.Contains(odGrayed) || state.Contains(odDisabled);
    SelectMenuFont(canvas, m_default);
    const HDC dc = canvas->Handle();
    const RECT r{rect.left, rect.top, rect.right, rect.bottom};
    FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_MENUHILIGHT : bar ? COLOR_MENUBAR : COLOR_MENU));
    // Grey is tested before selected, so a disabled item keeps its grey text even on the
    // highlight.
    const COLORREF colour = GetSysColor(grey       ? COLOR_GRAYTEXT
                                        : selected ? COLOR_HIGHLIGHTTEXT
                                                   : COLOR_MENUTEXT);
    SetTextColor(dc, colour);
    SetBkMode(dc, TRANSPARENT);
    const AnsiString text = DisplayText_();
    const int tab = TabAt(text);
    const WideString head(tab < 0 ? text : text.Left(tab));
    // A bar item has neither check column nor short cut nor arrow, so it is finished after its
    // caption.
    if (bar) {
        RECT box{r.left + kBarRoom, r.top, r.right, r.bottom};
        DrawTextExW(dc, const_cast<char16_t*>(head.c_str()), head.Length(), &box,
                    DT_SINGLELINE | DT_VCENTER | DT_LEFT, nullptr);
        return;
    }
    TCustomImageList* images = GetImageList();
    // An index outside the list counts as no image, and the item falls back to its own bitmap or,
    // failing that, to the check mark.
    const bool image = images && m_imageIndex >= 0 && m_imageIndex < images->Count();
    RECT check{r.left, r.top, r.left + CheckColumnFor(images), r.bottom};
    if (image) {
        // The image centred in the column; a checked item frames it sunken, one pixel
        // outside the image: shadow on the top and left lines, highlight on the bottom
        // and right ones, in place of the tick.
        const int x = check.left + (check.right - check.left - images->Width()) / 2;
        const int y = check.top + (check.bottom - check.top - images->Height()) / 2;
        if (m_checked) {
            const RECT frame{x - 1, y - 1, x + images->Width() + 1, y + images->Height() + 1};
            const RECT lines[] = {{frame.left, frame.top, frame.right - 1, frame.top + 1},
                                  {frame.left, frame.top, frame.left + 1, frame.bottom - 1},
                                  {frame.left, frame.bottom - 1, frame.right, frame.bottom},
                                  {frame.right - 1, frame.top, frame.right, frame.bottom}};
            // The first two rectangles are the top and left lines, the last two the bottom and
            // right ones; the index picks the colour accordingly.
            for (int i = 0; i < 4; ++i)
                FillRect(dc, &lines[i], GetSysColorBrush(i < 2 ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT));
        }
        images->Draw(canvas, x, y, m_imageIndex, !grey);
    } else if (m_bitmap && !m_bitmap->Empty()) {
        const int x = check.left + (check.right - check.left - m_bitmap->Width()) / 2;
        const int y = check.top + (check.bottom - check.top - m_bitmap->Height()) / 2;
        // An item's own bitmap takes the place of the mark, so a checked item with a bitmap shows
        // no tick here.
        canvas->Draw(x, y, m_bitmap.get());
    } else if (m_checked) {
        DrawFrameControl(dc, &check, DFC_MENU, m_radioItem ? DFCS_MENUBULLET : DFCS_MENUCHECK);
    }
    if (!m_items.empty()) {
        RECT arrow{r.right - kShortRoom, r.top, r.right, r.bottom};
        DrawFrameControl(dc, &arrow, DFC_MENU, DFCS_MENUARROW);
    }
    // Caption and short cut share this box, one aligned left, the other right. It ends 16 pixels
    // before the edge, which keeps the text clear of the arrow.
    RECT box{check.right + kTextGap, r.top, r.right - kShortRoom, r.bottom};
    DrawTextExW(dc, const_cast<char16_t*>(head.c_str()), head.Length(), &box,
                DT_SINGLELINE | DT_VCENTER | DT_LEFT, nullptr);
    if (tab >= 0) {
        // DT_NOPREFIX is given for the short cut alone: an "&" in it is a character to show, while
        // in the caption it underlines the next letter.
        const WideString tail(text.c_str() + tab + 1);
        DrawTextExW(dc, const_cast<char16_t*>(tail.c_str()), tail.Length(), &box,
                    DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX, nullptr);
    }
}

// ---- the free functions ----

namespace {

// An item without an owner is its parent's to free.
TMenuItem* MakeItem(TComponent* owner)
{
    // With an owner the component tree frees the item. Without one the pointer is released from
    // its smart pointer, and the item lives until its parent frees it or the caller does.
    return owner ? Create<TMenuItem>(owner) : CreateOwned<TMenuItem>(nullptr).release();
}

} // namespace

TMenuItem* NewItem(const AnsiString& caption, TShortCut shortCut, bool checked, bool enabled,
                   TNotifyEvent onClick, int helpContext, const AnsiString& name, TComponent* owner)
{
    // The item has no parent yet, so the setters have no native entry to update; the texts and
    // flags reach a handle when the item is inserted.
    TMenuItem* item = MakeItem(owner);
    item->SetCaption(caption);
    item->SetShortCut(shortCut);
    item->SetChecked(checked);
    item->SetEnabled(enabled);
    item->OnClick = onClick;
    item->SetHelpContext(helpContext);
    item->SetName(name);
    return item;
}

TMenuItem* NewLine(TComponent* owner)
{
    TMenuItem* item = MakeItem(owner);
    // The caption "-" is what makes an item a separator.
    item->SetCaption("-");
    return item;
}

TMenuItem* NewSubMenu(const AnsiString& caption, int helpContext, const AnsiString& name,
                      std::initializer_list<TMenuItem*> items, bool enabled, TComponent* owner)
{
    TMenuItem* item = MakeItem(owner);
    item->SetCaption(caption);
    item->SetHelpContext(helpContext);
    item->SetName(name);
    item->SetEnabled(enabled);
    // The children come last and in the order given; each must be without a parent, or Insert
    // raises.
    item->Add(items);
    return item;
}

} // namespace Vcl
