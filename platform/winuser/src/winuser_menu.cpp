// Menus: the handles, their items, and the look-ups by position and by command.
#include "winuser_internal.h"

#include <algorithm>
#include <unordered_map>

namespace platform::winuser {

namespace {

// Handles are never handed out twice, so that a call on a destroyed menu fails
// rather than reaching a newer one.
struct MenuTable
{
    // The map owns each menu through a pointer, so a rehash moves the pointers and not the menus:
    // a Menu* from a look-up stays good until that menu is erased.
    std::unordered_map<HMENU, std::unique_ptr<Menu>> menus;
    // The first handle is 0x10000, the second 0x10004 and so on; starting above zero keeps null
    // free to mean "no menu".
    std::uintptr_t next = 0x10000;
};

// Built on the first call, so the table exists whenever a menu function first needs it.
MenuTable& Table()
{
    static MenuTable table;
    return table;
}

// All bits set. GetMenuItemID and GetMenuState return it for failure, and SetMenuDefaultItem takes
// it as "no default item".
constexpr UINT kBad = UINT(-1);

// Returns false so that a failing check can set the error and leave in one statement; in the BOOL
// functions that false becomes 0.
bool Fail(std::uint32_t error)
{
    SetLastError(error);
    return false;
}

HMENU Make(bool bar)
{
    MenuTable& table = Table();
    const HMENU handle = reinterpret_cast<HMENU>(table.next);
    table.next += 4;
    auto menu = std::make_unique<Menu>();
    menu->handle = handle;
    menu->bar = bar;
    table.menus.emplace(handle, std::move(menu));
    return handle;
}

// Where an item lies: its menu and its position there.
struct Place
{
    // Borrowed from the table, not owned. An index is kept beside it instead of an item pointer,
    // and InsertPlace may set that index to the item count; Item() needs an index below the count.
    Menu* menu = nullptr;
    std::size_t index = 0;
    MenuItem& Item() const { return menu->items[index]; }
};

// Depth first: an item's submenu is searched before the item's own id is compared.
// `depth` guards against a chain of submenus longer than any the checks let in.
bool FindCommand(Menu& menu, UINT id, Place& out, int depth = 0)
{
    // The named menu is depth 0, so levels 0 to 64 are searched; anything deeper counts as not
    // found.
    if (depth > 64)
        return false;
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
        const MenuItem& item = menu.items[i];
        // An item may still hold the handle of a submenu destroyed since. The quiet look-up passes
        // over it without touching the last error.
        if (item.sub)
            if (Menu* sub = FindMenuQuiet(item.sub); sub && FindCommand(*sub, id, out, depth + 1))
                return true;
        // The first match in walking order wins when ids repeat: if item 0 has a submenu holding
        // id 5 and item 1 itself has id 5, the one inside the submenu is found.
        if (item.id == id) {
            out = Place{&menu, i};
            return true;
        }
    }
    return false;
}

// Sets 1401 or 1456 when the item is not there.
bool Locate(HMENU handle, UINT item, bool byPosition, Place& out)
{
    Menu* menu = FindMenu(handle);
    if (!menu)
        return false;
    // A position counts in the named menu alone, while a command id is also sought in its
    // submenus. `out.menu` can therefore differ from `handle`, and callers must make their change
    // in `out.menu`.
    if (byPosition) {
        // A position equal to the count fails here, unlike in InsertPlace, because an existing
        // item is wanted.
        if (item >= menu->items.size())
            return Fail(ERROR_MENU_ITEM_NOT_FOUND);
        out = Place{menu, item};
        return true;
    }
    if (!FindCommand(*menu, item, out))
        return Fail(ERROR_MENU_ITEM_NOT_FOUND);
    return true;
}

// Whether `inner` is `outer` or one of its submenus at any depth.
bool Contains(const Menu& outer, HMENU inner, int depth = 0)
{
    // Testing the menu itself first is what refuses putting a menu into itself.
    if (outer.handle == inner)
        return true;
    if (depth > 64)
        return true; // deeper than any menu the checks let in: refuse
    for (const MenuItem& item : outer.items)
        if (item.sub)
            if (const Menu* sub = FindMenuQuiet(item.sub); sub && Contains(*sub, inner, depth + 1))
                return true;
    return false;
}

// A submenu may go into `into` unless that would make a cycle (87), and must be a
// menu (1401).
bool SubmenuFits(const Menu& into, HMENU sub)
{
    // Null means the item has no submenu, which is no error here; ItemFromFlags refuses null on
    // its own.
    if (!sub)
        return true;
    const Menu* s = FindMenu(sub);
    if (!s)
        return false;
    // The search starts at the menu being added. If A already holds B, putting A into B asks
    // whether A contains B, finds it and fails. The unbounded nesting this prevents would
    // otherwise reach the walks above.
    if (Contains(*s, into.handle))
        return Fail(87);
    return true;
}

// The item an AppendMenuW/InsertMenuW call describes.
bool ItemFromFlags(const Menu& into, UINT flags, UINT_PTR id, const char16_t* text, MenuItem& item)
{
    // The remaining flags are dropped: MF_BYPOSITION concerns the call, and whether an item is a
    // popup is read later from `sub`.
    item.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
    item.type =
        flags & (MF_MENUBARBREAK | MF_MENUBREAK | MF_OWNERDRAW | MF_SEPARATOR | MF_RIGHTJUSTIFY | MF_BITMAP);
    if (flags & MF_POPUP) {
        item.sub = reinterpret_cast<HMENU>(id);
        // Needed before SubmenuFits, which would let a null handle through.
        if (!item.sub)
            return Fail(ERROR_INVALID_MENU_HANDLE);
        if (!SubmenuFits(into, item.sub))
            return false;
        item.id = UINT(id); // as Windows: the handle's low bits
    } else {
        item.id = UINT(id);
    }
    // What `text` is depends on the flags: a plain value for an owner-drawn item, a bitmap handle,
    // or a string whose characters are copied. The first two must not be read as characters, and
    // owner-draw wins when both flags are set.
    if (flags & MF_OWNERDRAW)
        item.data = reinterpret_cast<ULONG_PTR>(text);
    else if (flags & MF_BITMAP)
        item.bitmap = reinterpret_cast<HBITMAP>(const_cast<char16_t*>(text));
    else if (!(flags & MF_SEPARATOR) && text)
        item.text = text;
    return true;
}

void Insert(Menu& menu, std::size_t at, MenuItem item)
{
    // Keeps the iterator below within the vector; a larger index appends.
    at = std::min(at, menu.items.size());
    menu.items.insert(menu.items.begin() + std::ptrdiff_t(at), std::move(item));
    // Each function here that alters a menu raises its counter, so a new one that changes items or
    // state should do the same.
    ++menu.changes;
}

// Where InsertMenuW/InsertMenuItemW put a new item: by position (past the end
// appends), or before the item of that id in the menu that holds it.
bool InsertPlace(HMENU handle, UINT item, bool byPosition, Place& out)
{
    Menu* menu = FindMenu(handle);
    if (!menu)
        return false;
    if (byPosition) {
        // With three items, position 7 becomes 3, the end. UINT(-1) ends up there too.
        out = Place{menu, std::min<std::size_t>(item, menu->items.size())};
        return true;
    }
    // The match may lie in a submenu, and the new item then goes into that submenu.
    if (!FindCommand(*menu, item, out))
        return Fail(ERROR_MENU_ITEM_NOT_FOUND);
    return true;
}

bool CheckSize(const MENUITEMINFOW* info)
{
    // The size must match exactly. The null test comes first because the size is read through the
    // pointer.
    if (!info || info->cbSize != sizeof(MENUITEMINFOW))
        return Fail(87);
    return true;
}

// Applies the fields of `info` its mask names.
bool Apply(Menu& menu, MenuItem& item, const MENUITEMINFOW& info)
{
    const UINT mask = info.fMask;
    // This is the one step that can fail, and it runs before a field is written, so a refusal
    // leaves `item` untouched.
    if ((mask & MIIM_SUBMENU) && !SubmenuFits(menu, info.hSubMenu))
        return false;
    // MIIM_FTYPE sets the type alone; MIIM_TYPE also reads the content, in the form the type calls
    // for.
    if (mask & (MIIM_TYPE | MIIM_FTYPE))
        item.type = info.fType;
    if (mask & MIIM_TYPE) {
        if (info.fType & MFT_BITMAP) {
            item.bitmap = reinterpret_cast<HBITMAP>(info.dwTypeData);
            item.text.clear();
        } else if (!(info.fType & (MFT_SEPARATOR | MFT_OWNERDRAW))) {
            // The string is read up to its terminator; `cch` is not consulted. Null gives an empty
            // text.
            item.text = info.dwTypeData ? std::u16string(info.dwTypeData) : std::u16string();
        }
    }
    // Unlike MIIM_TYPE, this sets the text whatever the item's type is.
    if (mask & MIIM_STRING)
        item.text = info.dwTypeData ? std::u16string(info.dwTypeData) : std::u16string();
    if (mask & MIIM_BITMAP)
        item.bitmap = info.hbmpItem;
    if (mask & MIIM_STATE)
        item.state = info.fState;
    if (mask & MIIM_ID)
        item.id = info.wID;
    if (mask & MIIM_SUBMENU)
        item.sub = info.hSubMenu;
    if (mask & MIIM_CHECKMARKS) {
        item.checked = info.hbmpChecked;
        item.unchecked = info.hbmpUnchecked;
    }
    if (mask & MIIM_DATA)
        item.data = info.dwItemData;
    // InsertMenuItemW raises the counter twice, here and again in Insert.
    ++menu.changes;
    return true;
}

void CopyText(const std::u16string& text, MENUITEMINFOW& info)
{
    // `cch` goes in as the buffer's size and comes out as the text's length without the
    // terminator. Without a buffer only the length is given: "Open" yields 4, so the caller needs
    // room for 5.
    if (!info.dwTypeData || info.cch == 0) {
        info.cch = UINT(text.size());
        return;
    }
    // `cch` is at least 1 here, so the subtraction cannot wrap. With `cch` 3, "Open" is cut to
    // "Op" plus the terminator, and `cch` becomes 2.
    const std::size_t n = std::min<std::size_t>(text.size(), info.cch - 1);
    std::copy_n(text.data(), n, info.dwTypeData);
    info.dwTypeData[n] = 0;
    info.cch = UINT(n);
}

void Destroy(HMENU handle)
{
    MenuTable& table = Table();
    auto it = table.menus.find(handle);
    // Quietly accepts a handle that is gone: two items may name the same submenu, and the second
    // visit finds it already destroyed.
    if (it == table.menus.end())
        return;
    // The menu leaves the table before its submenus are destroyed. The local pointer keeps its
    // items alive for the loop below while the nested calls erase other entries.
    std::unique_ptr<Menu> menu = std::move(it->second);
    table.menus.erase(it);
    for (const MenuItem& item : menu->items)
        if (item.sub)
            Destroy(item.sub);
}

bool Take(HMENU handle, UINT position, UINT flags, bool destroy)
{
    Place at;
    if (!Locate(handle, position, (flags & MF_BYPOSITION) != 0, at))
        return false;
    // Read before the erase, after which `at.Item()` would name the following item or none.
    const HMENU sub = at.Item().sub;
    at.menu->items.erase(at.menu->items.begin() + std::ptrdiff_t(at.index));
    ++at.menu->changes;
    // RemoveMenu leaves the submenu in the table, where its handle can be used again; DeleteMenu
    // destroys it with everything below it.
    if (destroy && sub)
        Destroy(sub);
    return true;
}

} // namespace

// For walks and for the menu loop, where a vanished menu is an expected case: the last error stays
// as it was.
Menu* FindMenuQuiet(HMENU menu)
{
    MenuTable& table = Table();
    auto it = table.menus.find(menu);
    return it == table.menus.end() ? nullptr : it->second.get();
}

// For handles that come straight from an API caller, who is to learn of a bad one through the last
// error.
Menu* FindMenu(HMENU menu)
{
    Menu* m = FindMenuQuiet(menu);
    if (!m)
        SetLastError(ERROR_INVALID_MENU_HANDLE);
    return m;
}

} // namespace platform::winuser

namespace platform {

using namespace winuser;

HMENU CreateMenu()
{
    return Make(true);
}

HMENU CreatePopupMenu()
{
    return Make(false);
}

BOOL DestroyMenu(HMENU menu)
{
    // Destroy is silent on an unknown handle, so the error is raised here. Items elsewhere that
    // name this menu keep the handle, and later look-ups of it find nothing.
    if (!FindMenu(menu))
        return 0;
    Destroy(menu);
    return 1;
}

BOOL IsMenu(HMENU menu)
{
    return FindMenuQuiet(menu) != nullptr;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, const char16_t* text)
{
    Menu* m = FindMenu(menu);
    MenuItem item;
    if (!m || !ItemFromFlags(*m, flags, id, text, item))
        return 0;
    Insert(*m, m->items.size(), std::move(item));
    return 1;
}

BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, const char16_t* text)
{
    Place at;
    MenuItem item;
    // The place is found first because the cycle check must run against the menu that will hold
    // the item, not the one the caller named.
    if (!InsertPlace(menu, position, (flags & MF_BYPOSITION) != 0, at) ||
        !ItemFromFlags(*at.menu, flags, id, text, item))
        return 0;
    Insert(*at.menu, at.index, std::move(item));
    return 1;
}

BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOW* info)
{
    Place at;
    if (!CheckSize(info) || !InsertPlace(menu, item, byPosition != 0, at))
        return 0;
    MenuItem made;
    // `made` starts from the defaults, so fields the mask leaves out keep them.
    if (!Apply(*at.menu, made, *info))
        return 0;
    Insert(*at.menu, at.index, std::move(made));
    return 1;
}

BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOW* info)
{
    Place at;
    if (!CheckSize(info) || !Locate(menu, item, byPosition != 0, at))
        return 0;
    const MenuItem& it = at.Item();
    const UINT mask = info->fMask;
    if (mask & (MIIM_TYPE | MIIM_FTYPE))
        info->fType = it.type;
    if (mask & MIIM_TYPE) {
        // A bitmap comes back in the pointer field itself; the caller's buffer is not written.
        if (it.type & MFT_BITMAP)
            info->dwTypeData = reinterpret_cast<char16_t*>(it.bitmap);
        else if (!(it.type & (MFT_SEPARATOR | MFT_OWNERDRAW)))
            CopyText(it.text, *info);
    }
    if (mask & MIIM_STRING)
        CopyText(it.text, *info);
    if (mask & MIIM_BITMAP)
        info->hbmpItem = it.bitmap;
    if (mask & MIIM_STATE)
        info->fState = it.state;
    if (mask & MIIM_ID)
        info->wID = it.id;
    if (mask & MIIM_SUBMENU)
        info->hSubMenu = it.sub;
    if (mask & MIIM_CHECKMARKS) {
        info->hbmpChecked = it.checked;
        info->hbmpUnchecked = it.unchecked;
    }
    if (mask & MIIM_DATA)
        info->dwItemData = it.data;
    return 1;
}

BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOW* info)
{
    Place at;
    if (!CheckSize(info) || !Locate(menu, item, byPosition != 0, at))
        return 0;
    // Applied to a copy, so that a refused submenu leaves the item as it was.
    MenuItem changed = at.Item();
    if (!Apply(*at.menu, changed, *info))
        return 0;
    // Apply does not touch the menu's item list, so the place found above still holds.
    at.Item() = std::move(changed);
    return 1;
}

BOOL SetMenuInfo(HMENU menu, const MENUINFO* info)
{
    Menu* m = FindMenu(menu);
    if (!m)
        return 0;
    if (!info || info->cbSize != sizeof(MENUINFO)) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    // The background is the one field handled; other mask bits change nothing and the call still
    // succeeds.
    if (info->fMask & MIM_BACKGROUND) {
        m->background = info->hbrBack;
        ++m->changes;
    }
    return 1;
}

BOOL GetMenuInfo(HMENU menu, MENUINFO* info)
{
    const Menu* m = FindMenu(menu);
    if (!m)
        return 0;
    if (!info || info->cbSize != sizeof(MENUINFO)) {
        SetLastError(err::InvalidParameter);
        return 0;
    }
    if (info->fMask & MIM_BACKGROUND)
        info->hbrBack = m->background;
    return 1;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags)
{
    return Take(menu, position, flags, false);
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags)
{
    return Take(menu, position, flags, true);
}

int GetMenuItemCount(HMENU menu)
{
    const Menu* m = FindMenu(menu);
    // -1 tells a bad handle from an empty menu, which gives 0.
    return m ? int(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position)
{
    const Menu* m = FindMenu(menu);
    if (!m || position < 0 || std::size_t(position) >= m->items.size())
        return kBad;
    const MenuItem& item = m->items[std::size_t(position)];
    // An item with a submenu answers like a missing one, and neither case sets the last error.
    return item.sub ? kBad : item.id;
}

HMENU GetSubMenu(HMENU menu, int position)
{
    const Menu* m = FindMenu(menu);
    if (!m || position < 0 || std::size_t(position) >= m->items.size())
        return nullptr;
    return m->items[std::size_t(position)].sub;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags)
{
    Place at;
    if (!Locate(menu, item, (flags & MF_BYPOSITION) != 0, at))
        return kBad;
    const MenuItem& it = at.Item();
    UINT state = it.state | it.type;
    if (it.sub) {
        const Menu* sub = FindMenuQuiet(it.sub);
        // The count has one byte in the result, hence the cap at 255. For a submenu of 3 items, 3
        // << 8 is 0x300, and the low byte carries the flags with MF_POPUP.
        const UINT count = sub ? UINT(std::min<std::size_t>(sub->items.size(), 0xFF)) : 0;
        state = (state & 0xFF) | MF_POPUP | (count << 8);
    }
    return state;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags)
{
    Place at;
    if (!Locate(menu, item, (flags & MF_BYPOSITION) != 0, at))
        return kBad;
    UINT& state = at.Item().state;
    const DWORD before = state & MF_CHECKED;
    // MF_UNCHECKED is zero, so flags without MF_CHECKED clear the mark.
    state = (state & ~MF_CHECKED) | (flags & MF_CHECKED);
    ++at.menu->changes;
    return before;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags)
{
    Place at;
    if (!Locate(menu, item, (flags & MF_BYPOSITION) != 0, at))
        return BOOL(kBad);
    UINT& state = at.Item().state;
    const UINT before = state & (MF_GRAYED | MF_DISABLED);
    // Both bits are replaced together, so MF_ENABLED, which is zero, clears them. The old pair is
    // returned, which cannot be mistaken for the -1 of a failure.
    state = (state & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    ++at.menu->changes;
    return BOOL(before);
}

BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition)
{
    Menu* m = FindMenu(menu);
    if (!m)
        return 0;
    // The item count stands for "none chosen", as no index equals it.
    std::size_t chosen = m->items.size();
    if (item != kBad) {
        // Only the menu's own items can be its default.
        for (std::size_t i = 0; i < m->items.size() && chosen == m->items.size(); ++i)
            if (byPosition ? i == item : m->items[i].id == item)
                chosen = i;
        if (chosen == m->items.size())
            return Fail(ERROR_MENU_ITEM_NOT_FOUND);
    }
    // Sets the flag on the chosen item and clears it on the rest, so at most one default remains.
    // For kBad no index matches and the flag goes everywhere.
    for (std::size_t i = 0; i < m->items.size(); ++i) {
        UINT& state = m->items[i].state;
        state = i == chosen ? state | MFS_DEFAULT : state & ~MFS_DEFAULT;
    }
    ++m->changes;
    return 1;
}

} // namespace platform
