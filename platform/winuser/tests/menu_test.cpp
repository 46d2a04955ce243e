// Menu handles and items: building, reading back, the look-ups by position and by
// command (depth first through the submenus), and the failures of each call.
#include "platform/winuser.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace platform;

namespace {

// All bits set, with several uses here: GetMenuItemID, GetMenuState and CheckMenuItem answer it on
// failure, EnableMenuItem answers it as BOOL(kNone), and GetMenuItemID also gives it for an item
// that opens a submenu. Passed in as a position it appends, and to SetMenuDefaultItem it clears
// the default.
constexpr UINT kNone = UINT(-1);

// A popup: "A" (id 1), a separator, "B" (id 2, grey), and "C" opening a submenu
// with "D" (id 4).
struct Sample
{
    HMENU menu = CreatePopupMenu();
    HMENU sub = CreatePopupMenu();
    Sample()
    {
        EXPECT_TRUE(AppendMenuW(sub, MF_STRING, 4, u"D"));
        EXPECT_TRUE(AppendMenuW(menu, MF_STRING, 1, u"A"));
        EXPECT_TRUE(AppendMenuW(menu, MF_SEPARATOR, 0, nullptr));
        EXPECT_TRUE(AppendMenuW(menu, MF_STRING | MF_GRAYED, 2, u"B"));
        // With MF_POPUP the third argument carries the submenu's handle in place of an id. From
        // here on `menu` owns `sub`.
        EXPECT_TRUE(AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"C"));
    }
    // Takes `sub` along while it is still attached. A test that removes the submenu has to destroy
    // it itself, and one that has already destroyed `menu` only makes this call fail, which is
    // ignored.
    ~Sample() { DestroyMenu(menu); }
};

// A zeroed structure with its size set. The item calls refuse a cbSize of 0 with error 87, so a
// caller can't leave that field out.
MENUITEMINFOW Info(UINT mask)
{
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = mask;
    return info;
}

// Reads an item's text. cch goes in as the room in characters, terminator included, and comes back
// as the length copied without it, so the string is built from the answered length.
std::u16string Text(HMENU menu, UINT item, BOOL byPosition)
{
    char16_t buffer[64];
    MENUITEMINFOW info = Info(MIIM_STRING);
    info.dwTypeData = buffer;
    info.cch = 64;
    EXPECT_TRUE(GetMenuItemInfoW(menu, item, byPosition, &info));
    return std::u16string(buffer, info.cch);
}

TEST(MenuTest, ItemsAreFoundByPositionAndByCommandInsideSubmenus)
{
    Sample s;
    EXPECT_EQ(GetMenuItemCount(s.menu), 4);
    EXPECT_EQ(GetMenuItemID(s.menu, 0), 1u);
    EXPECT_EQ(GetMenuItemID(s.menu, 1), 0u); // a separator's id
    // Position 3 is "C", which opens a submenu and so has no id to give. Position 4 is one past
    // the last item. Both give the same answer.
    EXPECT_EQ(GetMenuItemID(s.menu, 3), kNone);
    EXPECT_EQ(GetMenuItemID(s.menu, 4), kNone);
    EXPECT_EQ(GetSubMenu(s.menu, 3), s.sub);
    EXPECT_EQ(GetSubMenu(s.menu, 0), nullptr);

    EXPECT_NE(GetMenuState(s.menu, 2, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(GetMenuState(s.menu, 1, MF_BYPOSITION), MF_SEPARATOR);
    // For an item with a submenu the flags stay in the low byte and the submenu's item count goes
    // into the next one, so one item adds 1 << 8.
    EXPECT_EQ(GetMenuState(s.menu, 3, MF_BYPOSITION), MF_POPUP | (1u << 8)); // one item in it

    // Id 4 is in the submenu, yet the call through `s.menu` reaches it. The answer is the state
    // before the change: unchecked on the first call, checked on the second.
    EXPECT_EQ(CheckMenuItem(s.menu, 4, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(GetMenuState(s.sub, 0, MF_BYPOSITION), MF_CHECKED);
    EXPECT_EQ(CheckMenuItem(s.menu, 4, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
    EXPECT_EQ(GetMenuState(s.sub, 4, MF_BYCOMMAND), MF_UNCHECKED);

    // Also answers the former state, but as a BOOL, hence the casts. "B" goes from grey to enabled
    // and "A" from enabled to disabled.
    EXPECT_EQ(EnableMenuItem(s.menu, 2, MF_BYCOMMAND | MF_ENABLED), BOOL(MF_GRAYED));
    EXPECT_EQ(EnableMenuItem(s.menu, 0, MF_BYPOSITION | MF_DISABLED), BOOL(MF_ENABLED));
    EXPECT_EQ(GetMenuState(s.menu, 1, MF_BYCOMMAND), MF_DISABLED);
    EXPECT_EQ(GetMenuState(s.menu, 2, MF_BYCOMMAND), MF_ENABLED);
}

TEST(MenuTest, TheInnermostItemOfAnIdWins)
{
    // The submenu's item of id 7 is found before its parent item of the same id.
    Sample s;
    // AppendMenuW took a handle where the id would stand, so "C" gets its id here. With MIIM_ID
    // alone in the mask its text and submenu stay as they are.
    MENUITEMINFOW info = Info(MIIM_ID);
    info.wID = 7;
    ASSERT_TRUE(SetMenuItemInfoW(s.menu, 3, 1, &info));
    ASSERT_TRUE(AppendMenuW(s.sub, MF_STRING, 7, u"E"));
    // The look-up enters the submenu of "C" before it compares the id of "C" itself, so "E" is
    // found first. Once "E" is deleted the same look-up reaches "C".
    EXPECT_EQ(Text(s.menu, 7, 0), u"E");
    ASSERT_TRUE(DeleteMenu(s.menu, 7, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuItemCount(s.sub), 1);
    EXPECT_EQ(Text(s.menu, 7, 0), u"C");
}

TEST(MenuTest, InsertingPlacesBeforeTheItemOrAppends)
{
    Sample s;
    // By command the new item goes into the menu that holds the item found. Id 4 is in the
    // submenu, so that one grows to two items and `s.menu` stays as it was.
    ASSERT_TRUE(InsertMenuW(s.menu, 4, MF_BYCOMMAND, 5, u"before D"));
    EXPECT_EQ(GetMenuItemCount(s.sub), 2);
    EXPECT_EQ(GetMenuItemID(s.sub, 0), 5u);
    ASSERT_TRUE(InsertMenuW(s.menu, 0, MF_BYPOSITION, 6, u"first"));
    // A position past the end appends, be it kNone or, as below, 99 in a menu of six items.
    ASSERT_TRUE(InsertMenuW(s.menu, kNone, MF_BYPOSITION, 8, u"last"));
    ASSERT_TRUE(InsertMenuW(s.menu, 99, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr));
    std::vector<UINT> ids;
    for (int i = 0; i < GetMenuItemCount(s.menu); ++i)
        ids.push_back(GetMenuItemID(s.menu, i));
    // The first 6 and the last 8 and 0 are the insertions. Between them stand the four items of
    // Sample, with kNone for "C".
    EXPECT_EQ(ids, (std::vector<UINT>{6, 1, 0, 2, kNone, 8, 0}));
}

TEST(MenuTest, AnItemReadsBackAsItWasMade)
{
    const HMENU menu = CreatePopupMenu();
    const HMENU sub = CreatePopupMenu();
    char16_t caption[] = u"&Open\tCtrl+O";
    MENUITEMINFOW in = Info(MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_CHECKMARKS | MIIM_DATA |
                            MIIM_STRING | MIIM_BITMAP);
    in.fType = MFT_RADIOCHECK | MFT_MENUBREAK;
    in.fState = MFS_CHECKED | MFS_DEFAULT;
    in.wID = 42;
    // The inserted item makes `menu` the owner of `sub`, so the one DestroyMenu at the end frees
    // both.
    in.hSubMenu = sub;
    // The bitmap handles are made-up values. They are just stored and compared, which works
    // because this menu is never shown.
    in.hbmpChecked = reinterpret_cast<HBITMAP>(0x11);
    in.hbmpUnchecked = reinterpret_cast<HBITMAP>(0x22);
    in.dwItemData = 0xABCDEF;
    in.dwTypeData = caption;
    in.hbmpItem = reinterpret_cast<HBITMAP>(0x33);
    ASSERT_TRUE(InsertMenuItemW(menu, 0, 1, &in));

    MENUITEMINFOW out = Info(in.fMask);
    char16_t buffer[32];
    out.dwTypeData = buffer;
    out.cch = 32;
    ASSERT_TRUE(GetMenuItemInfoW(menu, 0, 1, &out));
    EXPECT_EQ(out.fType, in.fType);
    EXPECT_EQ(out.fState, in.fState);
    EXPECT_EQ(out.wID, 42u);
    EXPECT_EQ(out.hSubMenu, sub);
    EXPECT_EQ(out.hbmpChecked, in.hbmpChecked);
    EXPECT_EQ(out.hbmpUnchecked, in.hbmpUnchecked);
    EXPECT_EQ(out.dwItemData, in.dwItemData);
    EXPECT_EQ(std::u16string(buffer, out.cch), caption);
    EXPECT_EQ(out.hbmpItem, in.hbmpItem);

    // Only the fields the mask names change.
    MENUITEMINFOW state = Info(MIIM_STATE);
    // The state is replaced as a whole, not merged: the check and the default mark set above are
    // gone afterwards.
    state.fState = MFS_GRAYED;
    ASSERT_TRUE(SetMenuItemInfoW(menu, 42, 0, &state));
    // The read before left the text's length, 12, in cch. Without the reset that would count as
    // the room, and the last character would be cut off.
    out.cch = 32;
    ASSERT_TRUE(GetMenuItemInfoW(menu, 0, 1, &out));
    EXPECT_EQ(out.fState, MFS_GRAYED);
    EXPECT_EQ(out.fType, in.fType);
    EXPECT_EQ(std::u16string(buffer, out.cch), caption);
    DestroyMenu(menu);
}

TEST(MenuTest, TextIsCopiedIntoTheRoomGiven)
{
    const HMENU menu = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuW(menu, MF_STRING, 1, u"Bearbeiten"));
    struct Case
    {
        bool buffer;
        UINT cch;
        // What cch holds after the call: the full length when nothing could be copied, else the
        // number of characters copied.
        UINT answered;
        std::u16string copied;
    };
    // "Bearbeiten" has 10 characters. No buffer or no room answers 10 and copies nothing, which
    // lets a caller ask for the size first. Room for 5 takes 4 and the terminator, and 11 is the
    // exact fit.
    for (const Case& c : {Case{false, 0, 10, u""}, Case{true, 0, 10, u""}, Case{true, 5, 4, u"Bear"},
                          Case{true, 11, 10, u"Bearbeiten"}, Case{true, 40, 10, u"Bearbeiten"}}) {
        // Zeroed, so that a buffer the call leaves alone compares equal to the empty text.
        char16_t buffer[40] = {};
        MENUITEMINFOW info = Info(MIIM_STRING);
        info.dwTypeData = c.buffer ? buffer : nullptr;
        info.cch = c.cch;
        ASSERT_TRUE(GetMenuItemInfoW(menu, 0, 1, &info));
        EXPECT_EQ(info.cch, c.answered) << c.cch;
        EXPECT_EQ(std::u16string(buffer), c.copied) << c.cch;
    }
    DestroyMenu(menu);
}

TEST(MenuTest, RemoveKeepsTheSubmenuDeleteAndDestroyTakeItAlong)
{
    {
        Sample s;
        ASSERT_TRUE(RemoveMenu(s.menu, 3, MF_BYPOSITION));
        EXPECT_EQ(GetMenuItemCount(s.menu), 3);
        EXPECT_TRUE(IsMenu(s.sub));
        // Succeeds because the removed submenu is a live menu of its own. The destructor of Sample
        // no longer reaches it.
        EXPECT_TRUE(DestroyMenu(s.sub));
    }
    {
        Sample s;
        ASSERT_TRUE(DeleteMenu(s.menu, 3, MF_BYPOSITION));
        EXPECT_FALSE(IsMenu(s.sub));
    }
    Sample s;
    // A third level, to show that destroying goes all the way down and not just to the direct
    // submenus.
    const HMENU deeper = CreatePopupMenu();
    ASSERT_TRUE(AppendMenuW(s.sub, MF_POPUP, reinterpret_cast<UINT_PTR>(deeper), u"E"));
    ASSERT_TRUE(DestroyMenu(s.menu));
    EXPECT_FALSE(IsMenu(s.menu));
    EXPECT_FALSE(IsMenu(s.sub));
    EXPECT_FALSE(IsMenu(deeper));
}

TEST(MenuTest, TheDefaultItemIsTheOnlyOne)
{
    Sample s;
    // The last argument chooses the look-up: 0 takes the second as an id, 1 as a position. The
    // next call therefore means "B" at position 2, and takes the mark away from "A".
    ASSERT_TRUE(SetMenuDefaultItem(s.menu, 1, 0));
    ASSERT_TRUE(SetMenuDefaultItem(s.menu, 2, 1));
    EXPECT_EQ(GetMenuState(s.menu, 0, MF_BYPOSITION) & MF_DEFAULT, 0u);
    EXPECT_NE(GetMenuState(s.menu, 2, MF_BYPOSITION) & MF_DEFAULT, 0u);
    ASSERT_TRUE(SetMenuDefaultItem(s.menu, kNone, 0));
    EXPECT_EQ(GetMenuState(s.menu, 2, MF_BYPOSITION) & MF_DEFAULT, 0u);
    // The submenu's item is not the menu's own.
    SetLastError(0);
    // Id 4 does exist in the submenu. Unlike CheckMenuItem and InsertMenuW, this look-up stays in
    // the menu it is given.
    EXPECT_FALSE(SetMenuDefaultItem(s.menu, 4, 0));
    EXPECT_EQ(GetLastError(), ERROR_MENU_ITEM_NOT_FOUND);
}

TEST(MenuTest, FailuresSetTheirErrors)
{
    Sample s;
    // Destroyed at once, so it is a handle that was valid and no longer is. The cases expecting
    // 1401 use it.
    const HMENU gone = CreatePopupMenu();
    ASSERT_TRUE(DestroyMenu(gone));
    // Valid in itself, so in the cases that pass it the id or the handle is what makes the call
    // fail.
    MENUITEMINFOW good = Info(MIIM_ID);
    MENUITEMINFOW badSize = Info(MIIM_ID);
    badSize.cbSize = 0;
    // The menu's own handle in the form MF_POPUP takes, used to try a cycle both directly and
    // through the submenu.
    const UINT_PTR outer = reinterpret_cast<UINT_PTR>(s.menu);
    struct Case
    {
        const char* what;
        // True when the call reported failure in its own manner: FALSE, kNone, -1 or a null
        // handle.
        std::function<bool()> fails;
        std::uint32_t error;
    };
    const std::vector<Case> cases = {
        {"DeleteMenu of a missing id", [&] { return !DeleteMenu(s.menu, 99, MF_BYCOMMAND); }, 1456},
        {"RemoveMenu past the end", [&] { return !RemoveMenu(s.menu, 4, MF_BYPOSITION); }, 1456},
        {"GetMenuState of a missing id", [&] { return GetMenuState(s.menu, 99, MF_BYCOMMAND) == kNone; },
         1456},
        {"CheckMenuItem of a missing id", [&] { return CheckMenuItem(s.menu, 99, MF_CHECKED) == kNone; },
         1456},
        {"EnableMenuItem of a missing id", [&] { return EnableMenuItem(s.menu, 99, 0) == BOOL(kNone); },
         1456},
        {"InsertMenuW before a missing id", [&] { return !InsertMenuW(s.menu, 99, MF_BYCOMMAND, 5, u"x"); },
         1456},
        {"GetMenuItemInfoW of a missing id", [&] { return !GetMenuItemInfoW(s.menu, 99, 0, &good); }, 1456},
        {"GetMenuItemInfoW with cbSize 0", [&] { return !GetMenuItemInfoW(s.menu, 0, 1, &badSize); }, 87},
        {"SetMenuItemInfoW with cbSize 0", [&] { return !SetMenuItemInfoW(s.menu, 0, 1, &badSize); }, 87},
        {"InsertMenuItemW with cbSize 0", [&] { return !InsertMenuItemW(s.menu, 0, 1, &badSize); }, 87},
        {"a menu inside itself", [&] { return !AppendMenuW(s.menu, MF_POPUP, outer, u"x"); }, 87},
        {"a menu inside its submenu", [&] { return !AppendMenuW(s.sub, MF_POPUP, outer, u"x"); }, 87},
        {"a destroyed submenu",
         [&] { return !AppendMenuW(s.menu, MF_POPUP, reinterpret_cast<UINT_PTR>(gone), u"x"); }, 1401},
        {"DestroyMenu", [&] { return !DestroyMenu(gone); }, 1401},
        {"AppendMenuW", [&] { return !AppendMenuW(gone, MF_STRING, 1, u"x"); }, 1401},
        {"InsertMenuW", [&] { return !InsertMenuW(gone, 0, MF_BYPOSITION, 1, u"x"); }, 1401},
        {"InsertMenuItemW", [&] { return !InsertMenuItemW(gone, 0, 1, &good); }, 1401},
        {"GetMenuItemInfoW", [&] { return !GetMenuItemInfoW(gone, 0, 1, &good); }, 1401},
        {"SetMenuItemInfoW", [&] { return !SetMenuItemInfoW(gone, 0, 1, &good); }, 1401},
        {"RemoveMenu", [&] { return !RemoveMenu(gone, 0, MF_BYPOSITION); }, 1401},
        {"DeleteMenu", [&] { return !DeleteMenu(gone, 0, MF_BYPOSITION); }, 1401},
        {"GetMenuItemCount", [&] { return GetMenuItemCount(gone) == -1; }, 1401},
        {"GetMenuItemID", [&] { return GetMenuItemID(gone, 0) == kNone; }, 1401},
        {"GetSubMenu", [&] { return GetSubMenu(gone, 0) == nullptr; }, 1401},
        {"GetMenuState", [&] { return GetMenuState(gone, 0, MF_BYPOSITION) == kNone; }, 1401},
        {"CheckMenuItem", [&] { return CheckMenuItem(gone, 0, MF_BYPOSITION) == kNone; }, 1401},
        {"EnableMenuItem", [&] { return EnableMenuItem(gone, 0, MF_BYPOSITION) == BOOL(kNone); }, 1401},
        {"SetMenuDefaultItem", [&] { return !SetMenuDefaultItem(gone, 0, 1); }, 1401},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that an error left by the one before can't pass for this
        // one's.
        SetLastError(0);
        EXPECT_TRUE(c.fails()) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    EXPECT_FALSE(IsMenu(gone));
    // Nothing that failed changed the menu.
    EXPECT_EQ(GetMenuItemCount(s.menu), 4);
    EXPECT_EQ(GetMenuItemCount(s.sub), 1);
}

} // namespace
