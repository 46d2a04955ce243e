// The "SysTreeView32" class: registration, items, navigation, expansion, selection,
// deletion and sorting, with the notifications the parent records in order.
#include "winuser_test_util.h"

#include <platform/comctl.h>
#include <platform/syserror.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace WinTest;

namespace {

// The child id that Make passes in the menu argument. WM_NOTIFY brings it back in wParam and in
// idFrom, and the hook in SetUp checks both, so a second tree built by Make in the same parent
// passes that check too.
constexpr int kTreeId = 7;

// One recorded notification, flattened so that whole sequences can be compared. Tree notifications
// fill every field, label editing puts its one item in both the old and the new slot with action
// 0, and the remaining codes leave everything but the code empty.
struct Note
{
    UINT code;
    UINT action;
    // Compared as plain values and not followed: after a deletion they name items that no longer
    // exist.
    HTREEITEM oldItem, newItem;
    LPARAM oldParam, newParam;
};

// The fixture: one tree in a parent window whose message hook records what the tree sends and
// answers it. A test steers the answers through replies, dispInfo, customDraw and labelReply, and
// reads the outcome from notes, draws and labels. With none of these set, each notification is
// answered with 0, which lets the tree go ahead.
class TreeTest : public ParentTest
{
protected:
    // The parent is larger than the 200 x 160 tree, which leaves a strip of parent where the
    // pointer is off the tree. The hot-tracking test moves to (290, 190) for that.
    TreeTest() : ParentTest(u"ComctlTreeParent", 300, 200) {}

    // The order matters. The base class comes first because Make needs top_ as the parent, and the
    // window class has to be registered before a window of it can be created. The hook goes in
    // after Make, so nothing sent during creation gets into notes.
    void SetUp() override
    {
        ParentTest::SetUp();
        const INITCOMMONCONTROLSEX init{sizeof(INITCOMMONCONTROLSEX), ICC_TREEVIEW_CLASSES};
        ASSERT_TRUE(InitCommonControlsEx(&init));
        tree_ = Make(TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);
        ASSERT_NE(tree_, nullptr);
        // The hook captures this, so it sees the fixture's members as they stand at the time of
        // each message. A test can therefore change an answer halfway through without installing a
        // new hook.
        Rec().answer = [this](HWND hwnd, UINT message, WPARAM wParam,
                              LPARAM lParam) -> std::optional<LRESULT> {
            if (hwnd != top_.hwnd || message != WM_NOTIFY)
                return std::nullopt;
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            EXPECT_EQ(wParam, WPARAM(header->idFrom));
            EXPECT_EQ(header->idFrom, ULONG_PTR(kTreeId));
            // This has to come before the range check below, because the code of TVN_GETDISPINFOW
            // lies numerically between TVN_DELETEITEMW and TVN_SELCHANGINGW while its structure is
            // a different one. The request is not added to notes: the tree also asks while it lays
            // out rows, which would upset the exact sequences the tests compare.
            if (header->code == TVN_GETDISPINFOW) {
                auto* info = reinterpret_cast<NMTVDISPINFOW*>(lParam);
                if (dispInfo)
                    dispInfo(info->item);
                return 0;
            }
            if (header->code == NM_CUSTOMDRAW) {
                auto* nm = reinterpret_cast<NMTVCUSTOMDRAW*>(lParam);
                // Copied before customDraw may write to the structure, so draws keeps the colours
                // and states the tree proposed and not the ones a test answered with.
                draws.push_back(*nm);
                return customDraw ? customDraw(*nm) : CDRF_DODEFAULT;
            }
            // Both label notices carry an NMTVDISPINFOW with a single item and lie outside the
            // range handled below, so they are taken apart here.
            if (header->code == TVN_BEGINLABELEDITW || header->code == TVN_ENDLABELEDITW) {
                const auto* nm = reinterpret_cast<const NMTVDISPINFOW*>(lParam);
                notes.push_back(
                    Note{header->code, 0, nm->item.hItem, nm->item.hItem, nm->item.lParam, nm->item.lParam});
                // The text is copied because the pointer belongs to the notification. A null
                // pointer, sent when editing is cancelled, becomes nullopt and so stays distinct
                // from an empty text. Each label notice adds exactly one entry.
                labels.push_back(nm->item.pszText ? std::optional<std::u16string>(nm->item.pszText)
                                                  : std::nullopt);
                return labelReply ? labelReply(header->code, labels.back()) : 0;
            }
            // The codes from TVN_DELETEITEMW to TVN_SELCHANGINGW carry an NMTREEVIEWW.
            if (header->code < TVN_DELETEITEMW || header->code > TVN_SELCHANGINGW) {
                // Clicks, focus changes and key notices end here. Only their code is recorded, the
                // answer is 0, and an entry in replies has no effect on them.
                notes.push_back(Note{header->code, 0, nullptr, nullptr, 0, 0});
                return 0;
            }
            const auto* nm = reinterpret_cast<const NMTREEVIEWW*>(lParam);
            // Recorded before the reply runs, so when a reply inserts or deletes items, the
            // notifications this causes come after the one that led to them.
            notes.push_back(Note{header->code, nm->action, nm->itemOld.hItem, nm->itemNew.hItem,
                                 nm->itemOld.lParam, nm->itemNew.lParam});
            // A reply of 1 refuses TVN_SELCHANGINGW or TVN_ITEMEXPANDINGW. A code without an entry
            // falls through to 0, which allows the change.
            if (const auto it = replies.find(header->code); it != replies.end())
                return it->second(*nm);
            return 0;
        };
    }

    // Creates a visible tree with the fixture's id at the parent's top left corner. Later numbers
    // rest on the size: with rows 24 pixels high, 160 / 24 gives 6 full rows. SetUp keeps its tree
    // in tree_, while a test that makes another holds it in an Owned.
    HWND Make(DWORD style)
    {
        return CreateWindowExW(0, WC_TREEVIEWW, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 200, 160, top_,
                               reinterpret_cast<HMENU>(std::intptr_t(kTreeId)), nullptr, nullptr);
    }

    // Inserts a text item and returns its handle, or null when the tree refuses. The defaults
    // append at the end of the root level of tree_. The param is what deletion notices report
    // back, so tests that check an order give every item a different one.
    HTREEITEM Insert(const char16_t* text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST,
                     LPARAM param = 0, HWND tree = nullptr)
    {
        TVINSERTSTRUCTW in{};
        in.hParent = parent;
        in.hInsertAfter = after;
        in.item.mask = TVIF_TEXT | TVIF_PARAM;
        // The structure wants a writable pointer because it also serves for reading items. An
        // insert just reads the text.
        in.item.pszText = const_cast<char16_t*>(text);
        in.item.lParam = param;
        return reinterpret_cast<HTREEITEM>(
            SendMessageW(tree ? tree : tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
    }

    // The one way the tests read relations. The item stays null for flags that need no starting
    // point, such as the root, the caret, the drop target and the first or last visible row.
    HTREEITEM Next(WPARAM flag, HTREEITEM item = nullptr)
    {
        return reinterpret_cast<HTREEITEM>(
            SendMessageW(tree_, TVM_GETNEXTITEM, flag, reinterpret_cast<LPARAM>(item)));
    }

    // Reads a label into 64 characters, one of them the terminator, so it suits texts of up to 63.
    // For an item with a callback text the read goes through dispInfo.
    std::u16string Text(HTREEITEM item)
    {
        char16_t buffer[64] = {};
        TVITEMW tv{};
        tv.mask = TVIF_TEXT;
        tv.hItem = item;
        tv.pszText = buffer;
        tv.cchTextMax = 64;
        EXPECT_TRUE(SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv)));
        return buffer;
    }

    UINT State(HTREEITEM item)
    {
        TVITEMW tv{};
        tv.mask = TVIF_STATE;
        tv.hItem = item;
        // Asks for all sixteen state bits, the state image index in the top four included. Callers
        // therefore mask the result before comparing.
        tv.stateMask = 0xFFFF;
        SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
        return tv.state;
    }

    // The texts of the children of `parent`, in order.
    std::vector<std::u16string> Children(HTREEITEM parent = TVI_ROOT)
    {
        std::vector<std::u16string> out;
        // Follows the child link once and then the sibling links, which do not depend on
        // expansion. Children of a collapsed item are listed as well.
        for (HTREEITEM i = Next(TVGN_CHILD, parent); i; i = Next(TVGN_NEXT, i))
            out.push_back(Text(i));
        return out;
    }

    // Returns non-zero when the item's expansion changed, and zero when the parent refused or
    // there was nothing to expand. The notices depend on whether the item has been expanded once
    // before.
    LRESULT Expand(HTREEITEM item, WPARAM how)
    {
        return SendMessageW(tree_, TVM_EXPAND, how, reinterpret_cast<LPARAM>(item));
    }

    // Sets the caret item and returns zero when the parent refuses. It can also expand the item's
    // parents and scroll, since the tree brings the new selection into view.
    LRESULT Select(HTREEITEM item)
    {
        return SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    }

    // The window procedure itself, for the last error it leaves (SendMessageW clears
    // it once the call is done).
    LRESULT Direct(UINT message, WPARAM wParam, LPARAM lParam)
    {
        const auto proc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(tree_, GWLP_WNDPROC));
        return CallWindowProcW(proc, tree_, message, wParam, lParam);
    }

    // The codes alone, for comparing a whole sequence at once. A missing, an extra and a misplaced
    // notification all make such a comparison fail.
    std::vector<UINT> Codes() const
    {
        std::vector<UINT> out;
        for (const Note& n : notes)
            out.push_back(n.code);
        return out;
    }
    // The notes without the focus's notices.
    std::vector<Note> Unfocused() const
    {
        // Label editing moves the focus into the edit window and back, so NM_KILLFOCUS and
        // NM_SETFOCUS turn up among the label notices. Leaving them out lets the tests state the
        // label sequence alone.
        std::vector<Note> out;
        for (const Note& n : notes)
            if (n.code != NM_SETFOCUS && n.code != NM_KILLFOCUS)
                out.push_back(n);
        return out;
    }
    std::vector<UINT> UnfocusedCodes() const
    {
        std::vector<UINT> out;
        for (const Note& n : Unfocused())
            out.push_back(n.code);
        return out;
    }

    // The tree under test, a child of top_. Tests that give it image lists or a font destroy it
    // themselves first and free those objects afterwards.
    HWND tree_ = nullptr;
    // Grows until a test clears it, so a test clears it right before the step it wants to look at.
    std::vector<Note> notes;
    // Answers by notification code. The function gets the notification itself and may call back
    // into the tree, as the test with the late child does.
    std::map<UINT, std::function<LRESULT(const NMTREEVIEWW&)>> replies;
    // Fills in what a TVN_GETDISPINFOW request asks for. It writes straight into the tree's
    // structure, so it has to look at the mask first.
    std::function<void(TVITEMW&)> dispInfo;
    std::vector<NMTVCUSTOMDRAW> draws;
    // The label texts of TVN_BEGINLABELEDITW and TVN_ENDLABELEDITW (none: null).
    std::vector<std::optional<std::u16string>> labels;
    // Its answer means opposite things for the two codes: non-zero refuses the start of editing,
    // but accepts the text at its end. Unset, it lets editing start and has the new text dropped.
    std::function<LRESULT(UINT, const std::optional<std::u16string>&)> labelReply;
    std::function<LRESULT(NMTVCUSTOMDRAW&)> customDraw;
};

TEST_F(TreeTest, RegistersTheClassOnceAndRefusesAWrongSize)
{
    // One byte more than the structure has, so nothing but the size is wrong with this call.
    const INITCOMMONCONTROLSEX bad{sizeof(INITCOMMONCONTROLSEX) + 1, ICC_TREEVIEW_CLASSES};
    // Cleared first, so that the 87 (ERROR_INVALID_PARAMETER) below must come from this call and
    // not from an earlier one.
    SetLastError(0);
    EXPECT_FALSE(InitCommonControlsEx(&bad));
    EXPECT_EQ(GetLastError(), 87u);
    EXPECT_FALSE(InitCommonControlsEx(nullptr));
    const INITCOMMONCONTROLSEX again{sizeof(INITCOMMONCONTROLSEX), ICC_TREEVIEW_CLASSES};
    // SetUp has registered the class already. Asking a second time has to succeed without changing
    // anything for the existing tree.
    EXPECT_TRUE(InitCommonControlsEx(&again));
    char16_t name[32] = {};
    GetClassNameW(tree_, name, 32);
    EXPECT_EQ(std::u16string(name), u"SysTreeView32");
    // Tells a dialog to leave the arrow keys and characters to the tree, which needs them for
    // moving the caret and for finding rows by their letters.
    EXPECT_EQ(SendMessageW(tree_, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS | DLGC_WANTCHARS);
}

TEST_F(TreeTest, InsertsAtEveryPositionAndWalksEveryRelation)
{
    // The roots grow as B, then A B, then A B D, and at last A B C D, because C goes right after
    // B. Under A the second child is put first, giving A1 A2. With A1x below A1 that makes the 7
    // items counted.
    const HTREEITEM b = Insert(u"B");
    const HTREEITEM a = Insert(u"A", TVI_ROOT, TVI_FIRST);
    const HTREEITEM d = Insert(u"D");
    const HTREEITEM c = Insert(u"C", TVI_ROOT, b);
    const HTREEITEM a2 = Insert(u"A2", a);
    const HTREEITEM a1 = Insert(u"A1", a, TVI_FIRST);
    const HTREEITEM a1x = Insert(u"A1x", a1);
    EXPECT_EQ(Children(), (std::vector<std::u16string>{u"A", u"B", u"C", u"D"}));
    EXPECT_EQ(Children(a), (std::vector<std::u16string>{u"A1", u"A2"}));
    EXPECT_EQ(SendMessageW(tree_, TVM_GETCOUNT, 0, 0), 7);

    struct Case
    {
        const char* name;
        WPARAM flag;
        HTREEITEM from, expected;
    };
    // Runs a table and names the failing row in the message. EXPECT lets the remaining rows run,
    // so one wrong relation does not hide the others.
    const auto run = [&](const std::vector<Case>& cases) {
        for (const Case& k : cases) {
            SCOPED_TRACE(k.name);
            EXPECT_EQ(Next(k.flag, k.from), k.expected);
        }
    };
    // Collapsed: the visible rows are the roots alone.
    run({
        {"root", TVGN_ROOT, nullptr, a},
        {"child of the root", TVGN_CHILD, TVI_ROOT, a},
        {"child", TVGN_CHILD, a, a1},
        {"child of a leaf", TVGN_CHILD, d, nullptr},
        {"next", TVGN_NEXT, a, b},
        {"next of the last", TVGN_NEXT, d, nullptr},
        {"previous", TVGN_PREVIOUS, c, b},
        {"previous of the first", TVGN_PREVIOUS, a1, nullptr},
        {"parent", TVGN_PARENT, a1x, a1},
        {"parent of a root", TVGN_PARENT, b, nullptr},
        {"first visible", TVGN_FIRSTVISIBLE, nullptr, a},
        {"next visible skips collapsed children", TVGN_NEXTVISIBLE, a, b},
        {"next visible of a hidden item", TVGN_NEXTVISIBLE, a1, nullptr},
        {"previous visible", TVGN_PREVIOUSVISIBLE, b, a},
        {"last visible", TVGN_LASTVISIBLE, nullptr, d},
        {"no caret", TVGN_CARET, nullptr, nullptr},
        {"no drop target", TVGN_DROPHILITE, nullptr, nullptr},
    });
    // With A and A1 open the visible rows are A, A1, A1x, A2, B, C and D. So the row after A1x is
    // A2, one level up, and the row before A2 is the deep A1x and not A1.
    Expand(a, TVE_EXPAND);
    Expand(a1, TVE_EXPAND);
    Expand(d, TVE_EXPAND); // no children: nothing to expand
    // The drop target is kept apart from the caret: no item is selected in this test, and C still
    // gets the highlight.
    SendMessageW(tree_, TVM_SELECTITEM, TVGN_DROPHILITE, reinterpret_cast<LPARAM>(c));
    run({
        {"next visible enters children", TVGN_NEXTVISIBLE, a, a1},
        {"next visible leaves a subtree", TVGN_NEXTVISIBLE, a1x, a2},
        {"previous visible ends deep", TVGN_PREVIOUSVISIBLE, a2, a1x},
        {"last visible", TVGN_LASTVISIBLE, nullptr, d},
        {"drop target", TVGN_DROPHILITE, nullptr, c},
    });
    EXPECT_EQ(State(c) & TVIS_DROPHILITED, TVIS_DROPHILITED);
}

TEST_F(TreeTest, ItemFieldsRoundTripAndCallbacksAskTheParent)
{
    const HTREEITEM a = Insert(u"Alpha", TVI_ROOT, TVI_LAST, 42);
    TVITEMW set{};
    set.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_CHILDREN;
    set.hItem = a;
    set.iImage = 3;
    set.iSelectedImage = 4;
    // The state image index is stored in bits 12 to 15 of the state, so index 2 becomes 0x2000.
    // TVIS_SELECTED is asked for on purpose, to show below that setting the bit selects nothing.
    set.state = TVIS_BOLD | TVIS_CUT | INDEXTOSTATEIMAGEMASK(2) | TVIS_SELECTED;
    set.stateMask = TVIS_BOLD | TVIS_CUT | TVIS_STATEIMAGEMASK | TVIS_SELECTED;
    set.cChildren = 1;
    ASSERT_TRUE(SendMessageW(tree_, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&set)));

    // Filled with question marks so that the terminator must have been written by the tree. Four
    // places hold three letters and the zero, hence "Alp" from "Alpha".
    char16_t small[4] = {u'?', u'?', u'?', u'?'};
    TVITEMW get{};
    get.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_CHILDREN | TVIF_PARAM;
    get.hItem = a;
    get.pszText = small;
    get.cchTextMax = 4;
    get.stateMask = 0xFFFF;
    ASSERT_TRUE(SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get)));
    EXPECT_EQ(std::u16string(small), u"Alp"); // cut to the buffer, terminated
    EXPECT_EQ(get.iImage, 3);
    EXPECT_EQ(get.iSelectedImage, 4);
    EXPECT_EQ(get.cChildren, 1);
    EXPECT_EQ(get.lParam, 42);
    // The selection is the caret's, not a stored bit.
    EXPECT_EQ(get.state, TVIS_BOLD | TVIS_CUT | INDEXTOSTATEIMAGEMASK(2));

    // Text and image callbacks ask TVN_GETDISPINFOW for what the mask names.
    std::vector<UINT> asked;
    // Notes the mask of each request, which shows that the tree asks for just the field being read
    // and not for everything the item leaves to callbacks.
    dispInfo = [&](TVITEMW& item) {
        asked.push_back(item.mask);
        if (item.mask & TVIF_TEXT)
            std::u16string(u"Asked").copy(item.pszText, 6);
        if (item.mask & TVIF_IMAGE)
            item.iImage = 9;
    };
    TVINSERTSTRUCTW in{};
    in.hParent = TVI_ROOT;
    in.hInsertAfter = TVI_LAST;
    in.item.mask = TVIF_TEXT | TVIF_IMAGE;
    // These special values stand in place of a text and an image index. The tree stores no value
    // for them and asks the parent whenever it needs one.
    in.item.pszText = LPSTR_TEXTCALLBACKW;
    in.item.iImage = I_IMAGECALLBACK;
    const auto b =
        reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
    asked.clear(); // the layout of the rows asks for the text too
    EXPECT_EQ(Text(b), u"Asked");
    TVITEMW image{};
    image.mask = TVIF_IMAGE;
    image.hItem = b;
    SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&image));
    EXPECT_EQ(image.iImage, 9);
    // One request for the text and one for the image, each with a single bit in its mask. A
    // combined or repeated request would change this list.
    EXPECT_EQ(asked, (std::vector<UINT>{TVIF_TEXT, TVIF_IMAGE}));
    asked.clear();
    EXPECT_EQ(Text(a), u"Alpha"); // a plain item asks nothing
    EXPECT_TRUE(asked.empty());
}

TEST_F(TreeTest, DeletionNotifiesDescendantsFirstWithTheirParams)
{
    // The tree is P(1) with C1(2) and C2(4), D(3) below C1, and a separate root Q(5). Every param
    // is different, so the order of the notices can be read from the params alone.
    const HTREEITEM p = Insert(u"P", TVI_ROOT, TVI_LAST, 1);
    const HTREEITEM c1 = Insert(u"C1", p, TVI_LAST, 2);
    Insert(u"D", c1, TVI_LAST, 3);
    Insert(u"C2", p, TVI_LAST, 4);
    const HTREEITEM q = Insert(u"Q", TVI_ROOT, TVI_LAST, 5);
    ASSERT_TRUE(SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(p)));
    std::vector<LPARAM> params;
    for (const Note& n : notes) {
        EXPECT_EQ(n.code, TVN_DELETEITEMW);
        params.push_back(n.oldParam);
    }
    // Each item follows its own descendants: D, then C1, then C2 and last P. The parent can thus
    // free what a param refers to while the items above still exist.
    EXPECT_EQ(params, (std::vector<LPARAM>{3, 2, 4, 1}));
    EXPECT_EQ(SendMessageW(tree_, TVM_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(Next(TVGN_ROOT), q);
    // A deleted handle names nothing any more.
    SetLastError(0);
    // C1 went together with P, though it was not named in the call. Its handle has to be refused
    // just like one that was deleted directly.
    EXPECT_FALSE(Direct(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(c1)));
    EXPECT_EQ(GetLastError(), 87u);
}

TEST_F(TreeTest, DeletingTheSelectionMovesItNextThenPreviousThenToTheParent)
{
    const HTREEITEM p = Insert(u"P", TVI_ROOT, TVI_LAST, 1);
    const HTREEITEM x = Insert(u"X", p, TVI_LAST, 10);
    const HTREEITEM y = Insert(u"Y", p, TVI_LAST, 11);
    const HTREEITEM z = Insert(u"Z", p, TVI_LAST, 12);
    struct Case
    {
        const char* name;
        HTREEITEM deleted, expected;
    };
    // The cases share one tree and depend on their order. Deleting X from X Y Z gives Y. Deleting
    // Z from Y Z has no next sibling and falls back to Y. Deleting Y leaves P without children, so
    // P is selected, and after P nothing is left.
    const Case cases[] = {
        {"next sibling", x, y},
        {"previous sibling", z, y},
        {"parent", y, p},
        {"nothing", p, nullptr},
    };
    // Refusals cannot keep an item that is going.
    replies[TVN_SELCHANGINGW] = [](const NMTREEVIEWW&) { return 1; };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The refusal is lifted for the selection that prepares the case, since Select would fail
        // under it, and set again for the deletion that is being tested.
        replies.erase(TVN_SELCHANGINGW);
        ASSERT_TRUE(Select(k.deleted));
        replies[TVN_SELCHANGINGW] = [](const NMTREEVIEWW&) { return 1; };
        notes.clear();
        SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(k.deleted));
        EXPECT_EQ(Next(TVGN_CARET), k.expected);
        // An assertion and not an expectation, because the lines below index into notes.
        ASSERT_GE(notes.size(), 3u);
        // The changing notice is sent although its answer cannot stop the move, so a parent sees
        // the same pair as for any other selection change.
        EXPECT_EQ(notes[0].code, TVN_SELCHANGINGW);
        EXPECT_EQ(notes[1].code, TVN_SELCHANGEDW);
        EXPECT_EQ(notes[1].action, TVC_UNKNOWN);
        EXPECT_EQ(notes[1].oldItem, k.deleted);
        EXPECT_EQ(notes[1].newItem, k.expected);
        EXPECT_EQ(notes.back().code, TVN_DELETEITEMW);
    }
}

TEST_F(TreeTest, DeletingEverythingSendsThePairWithNoNewItem)
{
    Insert(u"A", TVI_ROOT, TVI_LAST, 1);
    const HTREEITEM b = Insert(u"B", TVI_ROOT, TVI_LAST, 2);
    Select(b);
    notes.clear();
    // Passing TVI_ROOT deletes every item. The selection is given up once at the start, with null
    // as the new item, so it does not wander from item to item while they go.
    ASSERT_TRUE(SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)));
    EXPECT_EQ(Codes(),
              (std::vector<UINT>{TVN_SELCHANGINGW, TVN_SELCHANGEDW, TVN_DELETEITEMW, TVN_DELETEITEMW}));
    EXPECT_EQ(notes[1].oldItem, b);
    // The old param still arrives because the selection pair is sent before the item itself is
    // deleted.
    EXPECT_EQ(notes[1].oldParam, 2);
    EXPECT_EQ(notes[1].newItem, nullptr);
    EXPECT_EQ(SendMessageW(tree_, TVM_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(Next(TVGN_CARET), nullptr);
    EXPECT_EQ(Next(TVGN_FIRSTVISIBLE), nullptr);
}

TEST_F(TreeTest, DestroyingTheTreeNotifiesEveryItemWithoutASelectionChange)
{
    const HTREEITEM a = Insert(u"A", TVI_ROOT, TVI_LAST, 1);
    Insert(u"A1", a, TVI_LAST, 2);
    Insert(u"B", TVI_ROOT, TVI_LAST, 3);
    Select(a);
    notes.clear();
    // The parent is still alive, so it can receive the notices while the tree goes. Selecting A
    // beforehand shows that no selection pair is sent on this path, unlike when everything is
    // deleted with TVI_ROOT.
    DestroyWindow(tree_);
    std::vector<LPARAM> params;
    for (const Note& n : notes) {
        EXPECT_EQ(n.code, TVN_DELETEITEMW);
        params.push_back(n.oldParam);
    }
    // Descendants come first here too: A1 (2), then A (1), then B (3).
    EXPECT_EQ(params, (std::vector<LPARAM>{2, 1, 3}));
}

TEST_F(TreeTest, ProgrammaticExpansionNotifiesOnlyUntilExpandedOnce)
{
    const HTREEITEM a = Insert(u"A");
    Insert(u"A1", a, TVI_LAST, 7);
    Insert(u"A2", a, TVI_LAST, 8);
    // A refusal keeps it collapsed.
    replies[TVN_ITEMEXPANDINGW] = [](const NMTREEVIEWW&) { return 1; };
    // A refused expansion returns zero, leaves the item closed and does not count as its first
    // expansion. That is why the next attempt is announced again.
    EXPECT_FALSE(Expand(a, TVE_EXPAND));
    EXPECT_EQ(State(a) & TVIS_EXPANDED, 0u);
    replies.clear();
    notes.clear();
    EXPECT_TRUE(Expand(a, TVE_EXPAND));
    EXPECT_EQ(Codes(), (std::vector<UINT>{TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW}));
    EXPECT_EQ(notes[0].action, TVE_EXPAND);
    EXPECT_EQ(notes[0].newItem, a);
    // Two separate bits. TVIS_EXPANDED follows the current state, while TVIS_EXPANDEDONCE stays
    // through a plain collapse and is what silences later TVM_EXPAND calls.
    EXPECT_EQ(State(a) & (TVIS_EXPANDED | TVIS_EXPANDEDONCE), TVIS_EXPANDED | TVIS_EXPANDEDONCE);
    notes.clear();
    // The toggle closes the open item and the next call opens it again. Both change the state and
    // return non-zero, yet neither is announced.
    EXPECT_TRUE(Expand(a, TVE_TOGGLE));
    EXPECT_TRUE(Expand(a, TVE_EXPAND));
    EXPECT_TRUE(notes.empty()); // expanded once: TVM_EXPAND is silent
    EXPECT_EQ(State(a) & TVIS_EXPANDED, TVIS_EXPANDED);
    // Collapsing with a reset deletes the children in order and forgets the first
    // expansion.
    EXPECT_TRUE(Expand(a, TVE_COLLAPSE | TVE_COLLAPSERESET));
    // notes was empty before the reset, so these two deletions are all the parent hears. The
    // collapse itself stays silent.
    EXPECT_EQ(Codes(), (std::vector<UINT>{TVN_DELETEITEMW, TVN_DELETEITEMW}));
    EXPECT_EQ(notes[0].oldParam, 7);
    EXPECT_EQ(notes[1].oldParam, 8);
    EXPECT_EQ(State(a) & (TVIS_EXPANDED | TVIS_EXPANDEDONCE), 0u);
    EXPECT_EQ(Next(TVGN_CHILD, a), nullptr);
}

TEST_F(TreeTest, AButtonWithoutChildrenGoesWhenExpandingAddsNone)
{
    TVINSERTSTRUCTW in{};
    in.hParent = TVI_ROOT;
    in.hInsertAfter = TVI_LAST;
    in.item.mask = TVIF_TEXT | TVIF_CHILDREN;
    in.item.pszText = const_cast<char16_t*>(u"Lazy");
    // Claims children without inserting any. The item gets a button, and the parent is expected to
    // add the children when TVN_ITEMEXPANDINGW arrives.
    in.item.cChildren = 1;
    const auto lazy =
        reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
    TVITEMW get{};
    get.mask = TVIF_CHILDREN;
    get.hItem = lazy;
    EXPECT_FALSE(Expand(lazy, TVE_EXPAND));
    // The announcement is sent and nobody adds a child, so there is nothing to open.
    // TVN_ITEMEXPANDEDW does not follow, and the claim of having children is set back to 0, which
    // takes the button away.
    EXPECT_EQ(Codes(), (std::vector<UINT>{TVN_ITEMEXPANDINGW}));
    SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get));
    EXPECT_EQ(get.cChildren, 0);
    // Children added while it expands are shown.
    replies[TVN_ITEMEXPANDINGW] = [&](const NMTREEVIEWW& nm) {
        // Inserts under the very item being expanded, from inside its notification. The tree has
        // to look at the children after the answer and not before it.
        Insert(u"Late", nm.itemNew.hItem);
        return 0;
    };
    const HTREEITEM other = Insert(u"Other");
    in.item.pszText = const_cast<char16_t*>(u"Lazy2");
    const auto lazy2 =
        reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
    EXPECT_TRUE(Expand(lazy2, TVE_EXPAND));
    EXPECT_EQ(Children(lazy2), (std::vector<std::u16string>{u"Late"}));
    // The new child is the next visible row, so it is really shown and not just attached to its
    // parent.
    EXPECT_EQ(Next(TVGN_NEXTVISIBLE, lazy2), Next(TVGN_CHILD, lazy2));
    (void)other;
}

TEST_F(TreeTest, SelectionNotifiesCanBeRefusedAndShowsTheItem)
{
    const HTREEITEM a = Insert(u"A", TVI_ROOT, TVI_LAST, 1);
    const HTREEITEM a1 = Insert(u"A1", a, TVI_LAST, 2);
    const HTREEITEM b = Insert(u"B", TVI_ROOT, TVI_LAST, 3);
    ASSERT_TRUE(Select(b));
    EXPECT_EQ(Codes(), (std::vector<UINT>{TVN_SELCHANGINGW, TVN_SELCHANGEDW}));
    // TVC_UNKNOWN marks a selection made by a message. The input tests see TVC_BYMOUSE and
    // TVC_BYKEYBOARD in the same place.
    EXPECT_EQ(notes[1].action, TVC_UNKNOWN);
    EXPECT_EQ(notes[1].oldItem, nullptr);
    EXPECT_EQ(notes[1].newItem, b);
    EXPECT_EQ(notes[1].newParam, 3);
    EXPECT_EQ(State(b) & TVIS_SELECTED, TVIS_SELECTED);
    notes.clear();
    replies[TVN_SELCHANGINGW] = [](const NMTREEVIEWW&) { return 1; };
    // A refusal ends the change after the first notice: no TVN_SELCHANGEDW follows, and B keeps
    // the caret. A stays closed as well until A1 is really selected below.
    EXPECT_FALSE(Select(a1));
    EXPECT_EQ(Codes(), (std::vector<UINT>{TVN_SELCHANGINGW}));
    EXPECT_EQ(Next(TVGN_CARET), b);
    replies.clear();
    // Selecting a hidden item expands its parents.
    ASSERT_TRUE(Select(a1));
    EXPECT_EQ(State(a) & TVIS_EXPANDED, TVIS_EXPANDED);
    EXPECT_EQ(Next(TVGN_NEXTVISIBLE, a), a1);
    // Collapsing over the selection moves it to the collapsed item.
    notes.clear();
    EXPECT_TRUE(Expand(a, TVE_COLLAPSE));
    EXPECT_EQ(Next(TVGN_CARET), a);
    // The selection moves between the two expansion notices. This collapse is announced, unlike
    // the silent one in the expansion test, where TVM_EXPAND had opened the item before. Here it
    // was opened by selecting A1.
    EXPECT_EQ(Codes(),
              (std::vector<UINT>{TVN_ITEMEXPANDINGW, TVN_SELCHANGINGW, TVN_SELCHANGEDW, TVN_ITEMEXPANDEDW}));
}

TEST_F(TreeTest, SortsByTextIgnoringCaseOrByTheCallback)
{
    // Each insert finds its own place among the items already there. By character code "C" (67)
    // would come before "a" (97), so the expected a, b, C shows that case is ignored.
    for (const char16_t* text : {u"b", u"a", u"C"})
        Insert(text, TVI_ROOT, TVI_SORT, text[0]);
    EXPECT_EQ(Children(), (std::vector<std::u16string>{u"a", u"b", u"C"}));
    const HTREEITEM p = Insert(u"p");
    for (const char16_t* text : {u"y", u"X", u"z"})
        Insert(text, p, TVI_LAST, text[0]);
    // The 1 in wParam makes the sort go down through all levels, which is why the children of p
    // are in order below without a call of their own.
    ASSERT_TRUE(SendMessageW(tree_, TVM_SORTCHILDREN, 1, reinterpret_cast<LPARAM>(TVI_ROOT)));
    EXPECT_EQ(Children(), (std::vector<std::u16string>{u"a", u"b", u"C", u"p"}));
    EXPECT_EQ(Children(p), (std::vector<std::u16string>{u"X", u"y", u"z"}));
    // The callback is given the two params and the value from the structure, here -1, which turns
    // the order round. For z (122) and X (88) it returns -1 * (122 - 88) = -34, so z goes before
    // X.
    TVSORTCB sort{p, [](LPARAM a, LPARAM b, LPARAM sign) { return int(sign * (a - b)); }, -1};
    ASSERT_TRUE(SendMessageW(tree_, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort)));
    EXPECT_EQ(Children(p), (std::vector<std::u16string>{u"z", u"y", u"X"}));
}

TEST_F(TreeTest, StaleAndForeignHandlesFailWithoutChanges)
{
    const HTREEITEM a = Insert(u"A");
    const HTREEITEM gone = Insert(u"Gone");
    SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(gone));
    Owned other(Make(0));
    // A live handle, but of another tree. It shows that a handle has to belong to the tree that is
    // asked, not merely to exist.
    const HTREEITEM foreign = Insert(u"Foreign", TVI_ROOT, TVI_LAST, 0, other);
    ASSERT_NE(foreign, nullptr);
    char16_t buffer[8];
    TVITEMW item{};
    item.mask = TVIF_TEXT;
    item.pszText = buffer;
    item.cchTextMax = 8;
    TVINSERTSTRUCTW in{};
    in.hInsertAfter = TVI_LAST;
    in.item.mask = TVIF_TEXT;
    in.item.pszText = const_cast<char16_t*>(u"X");
    struct Case
    {
        const char* name;
        std::function<LRESULT()> call;
    };
    for (const HTREEITEM bad : {gone, foreign}) {
        item.hItem = bad;
        in.hParent = bad;
        // Built anew for each handle, because the lambdas refer to bad, item and in by reference.
        // They call the window procedure through Direct, since the last error would be gone after
        // SendMessageW.
        const Case cases[] = {
            {"insert under", [&] { return Direct(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)); }},
            {"get", [&] { return Direct(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)); }},
            {"set", [&] { return Direct(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)); }},
            {"expand", [&] { return Direct(TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(bad)); }},
            {"select", [&] { return Direct(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(bad)); }},
            {"next", [&] { return Direct(TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(bad)); }},
            {"delete", [&] { return Direct(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(bad)); }},
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(k.name);
            // Reset for every call, so an 87 left by one case cannot pass for the result of the
            // next.
            SetLastError(0);
            EXPECT_EQ(k.call(), 0);
            EXPECT_EQ(GetLastError(), 87u);
        }
    }
    // Inserting after an item that is not a sibling fails too.
    in.hParent = TVI_ROOT;
    in.hInsertAfter = foreign;
    EXPECT_EQ(SendMessageW(tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)), 0);
    // A alone is left: none of the failed calls added, removed or selected an item.
    EXPECT_EQ(SendMessageW(tree_, TVM_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(Children(), (std::vector<std::u16string>{u"A"}));
    EXPECT_EQ(Next(TVGN_CARET), nullptr);
    (void)a;
}

TEST_F(TreeTest, ImageListsIndentAndItemHeight)
{
    HIMAGELIST images = ImageList_Create(24, 20, ILC_COLOR32, 1, 1);
    HIMAGELIST states = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    EXPECT_EQ(SendMessageW(tree_, TVM_GETINDENT, 0, 0), 19);
    // The default height depends on the font, so it is measured and not assumed. It is merely
    // required to be even, as the style without TVS_NONEVENHEIGHT demands.
    const LRESULT plainHeight = SendMessageW(tree_, TVM_GETITEMHEIGHT, 0, 0);
    EXPECT_EQ(plainHeight % 2, 0);
    // Setting a list returns the one it replaces, which is null the first time. The same call with
    // null at the end of the test hands images back.
    EXPECT_EQ(SendMessageW(tree_, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images)), 0);
    EXPECT_EQ(SendMessageW(tree_, TVM_SETIMAGELIST, TVSIL_STATE, reinterpret_cast<LPARAM>(states)), 0);
    EXPECT_EQ(SendMessageW(tree_, TVM_GETIMAGELIST, TVSIL_NORMAL, 0), reinterpret_cast<LRESULT>(images));
    EXPECT_EQ(SendMessageW(tree_, TVM_GETIMAGELIST, TVSIL_STATE, 0), reinterpret_cast<LRESULT>(states));
    // The indent is at least the image width + 3, the row at least the image height.
    EXPECT_EQ(SendMessageW(tree_, TVM_GETINDENT, 0, 0), 27);
    // The image list sets a lower limit of 24 + 3 = 27. A request for 5 stays at that limit, while
    // 40 lies above it and is taken as it is.
    SendMessageW(tree_, TVM_SETINDENT, 5, 0);
    EXPECT_EQ(SendMessageW(tree_, TVM_GETINDENT, 0, 0), 27);
    SendMessageW(tree_, TVM_SETINDENT, 40, 0);
    EXPECT_EQ(SendMessageW(tree_, TVM_GETINDENT, 0, 0), 40);
    EXPECT_EQ(SendMessageW(tree_, TVM_GETITEMHEIGHT, 0, 0), std::max<LRESULT>(plainHeight, 20));
    // Odd heights round down to even unless TVS_NONEVENHEIGHT.
    SendMessageW(tree_, TVM_SETITEMHEIGHT, 25, 0);
    EXPECT_EQ(SendMessageW(tree_, TVM_GETITEMHEIGHT, 0, 0), 24);
    // Counts full rows: 160 / 24 is 6, with 16 pixels left over for a row that is cut off. The
    // tree has no items and so no bars that would make it smaller.
    EXPECT_EQ(SendMessageW(tree_, TVM_GETVISIBLECOUNT, 0, 0), 160 / 24);
    Owned uneven(Make(TVS_NONEVENHEIGHT));
    SendMessageW(uneven, TVM_SETITEMHEIGHT, 25, 0);
    EXPECT_EQ(SendMessageW(uneven, TVM_GETITEMHEIGHT, 0, 0), 25);
    EXPECT_EQ(SendMessageW(tree_, TVM_SETIMAGELIST, TVSIL_NORMAL, 0), reinterpret_cast<LRESULT>(images));
    // The lists still belong to the test. The tree goes first so that it does not hold a list that
    // has already been destroyed.
    DestroyWindow(tree_);
    ImageList_Destroy(images);
    ImageList_Destroy(states);
}

// --- Geometry, scrolling and painting ------------------------------------------------

// A 16 x 16 list of plain-colour squares.
HIMAGELIST Squares(std::initializer_list<COLORREF> colours)
{
    // All squares are painted side by side into one strip of 16 pixels times the number of
    // colours, and ImageList_Add cuts that into one image per colour, in the order given. The
    // caller destroys the list.
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32, int(colours.size()), 1);
    const HDC screen = GetDC(nullptr);
    const HDC dc = CreateCompatibleDC(screen);
    const HBITMAP strip = CreateCompatibleBitmap(screen, 16 * int(colours.size()), 16);
    const HGDIOBJ old = SelectObject(dc, strip);
    int x = 0;
    for (const COLORREF c : colours) {
        const HBRUSH brush = CreateSolidBrush(c);
        const RECT r{x, 0, x + 16, 16};
        FillRect(dc, &r, brush);
        DeleteObject(brush);
        x += 16;
    }
    // The strip has to leave the device context before the list reads it and before it is deleted,
    // since a bitmap still selected into a context can do neither properly.
    SelectObject(dc, old);
    ImageList_Add(list, strip, nullptr);
    DeleteObject(strip);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return list;
}

// Measures a text on its own, so that expected widths do not depend on the metrics of an installed
// font. Without a font it uses the system font, the one the tree shows until it is sent
// WM_SETFONT. The 4 pixels a label adds are left to the caller.
int TextWidth(const char16_t* text, HFONT font = nullptr)
{
    const HDC dc = GetDC(nullptr);
    const HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
    SIZE size{};
    GetTextExtentPoint32W(dc, text, int(std::u16string(text).size()), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return size.cx;
}

void SetState(HWND tree, HTREEITEM item, UINT state, UINT mask)
{
    TVITEMW tv{};
    tv.mask = TVIF_STATE;
    tv.hItem = item;
    tv.state = state;
    // Only the bits in the mask change, and the rest of the item's state stays. A state image is
    // set this way without touching bold or expanded.
    tv.stateMask = mask;
    SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
}

TEST_F(TreeTest, HitTestsAndRectanglesFollowTheColumns)
{
    HIMAGELIST images = Squares({RGB(255, 0, 0), RGB(0, 255, 0)});
    HIMAGELIST states = Squares({RGB(0, 0, 255), RGB(255, 255, 0)});
    SendMessageW(tree_, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
    SendMessageW(tree_, TVM_SETIMAGELIST, TVSIL_STATE, reinterpret_cast<LPARAM>(states));
    const HTREEITEM a = Insert(u"A");
    const HTREEITEM node = Insert(u"Node", a);
    // Gives the node a child and thereby a button to hit. The node itself stays collapsed, so Leaf
    // also serves as the hidden item at the end.
    Insert(u"Leaf", node);
    // Index 0 stands for no state image, so a real index is needed for the state column to take up
    // room in this row.
    SetState(tree_, node, INDEXTOSTATEIMAGEMASK(1), TVIS_STATEIMAGEMASK);
    Expand(a, TVE_EXPAND);
    const int h = int(SendMessageW(tree_, TVM_GETITEMHEIGHT, 0, 0));
    const int mid = h + h / 2; // the node's row is the second
    // The node's column starts at 2 x 19: its button is centred 9 pixels left of it.
    struct Case
    {
        const char* name;
        POINT p;
        UINT flags;
        HTREEITEM item;
    };
    // The node's row runs: indent up to 38, state image from 38, image from 54, a gap of 3, and
    // the label from 73. The button is centred at 38 - 9 = 29. The images are 16 wide, and 16 + 3
    // does not exceed the default indent of 19.
    const Case cases[] = {
        {"button", {38 - 19 / 2, mid}, TVHT_ONITEMBUTTON, node},
        {"indent left of the button", {10, mid}, TVHT_ONITEMINDENT, node},
        {"state image", {38 + 8, mid}, TVHT_ONITEMSTATEICON, node},
        {"image", {38 + 16 + 8, mid}, TVHT_ONITEMICON, node},
        {"label", {73 + 1, mid}, TVHT_ONITEMLABEL, node},
        {"right of the label", {73 + TextWidth(u"Node") + 4 + 2, mid}, TVHT_ONITEMRIGHT, node},
        {"below the last row", {50, 2 * h + 3}, TVHT_NOWHERE, nullptr},
        {"above", {50, -1}, TVHT_ABOVE, nullptr},
        {"left", {-1, mid}, TVHT_TOLEFT, nullptr},
        {"below and right", {500, 500}, TVHT_BELOW | TVHT_TORIGHT, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The point goes in, in client coordinates, and the tree fills in flags and item. The item
        // also comes back as the message's result, so both are compared.
        TVHITTESTINFO info{k.p, 0, nullptr};
        const auto answer =
            reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
        EXPECT_EQ(info.flags, k.flags);
        EXPECT_EQ(info.hItem, k.item);
        EXPECT_EQ(answer, k.item);
    }
    RECT r{};
    // TVM_GETITEMRECT expects the item's handle in the first bytes of the rectangle that it then
    // overwrites. The handle therefore has to be copied in again before every call.
    std::memcpy(&r, &node, sizeof node);
    ASSERT_TRUE(SendMessageW(tree_, TVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r)));
    EXPECT_EQ(r.left, 2 * 19 + 16 + 16 + 3);
    EXPECT_EQ(r.right - r.left, TextWidth(u"Node") + 4);
    EXPECT_EQ(r.top, h);
    EXPECT_EQ(r.bottom, 2 * h);
    std::memcpy(&r, &node, sizeof node);
    // With 0 in wParam the rectangle covers the whole row across the client area and not just the
    // label.
    ASSERT_TRUE(SendMessageW(tree_, TVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r)));
    RECT client{};
    GetClientRect(tree_, &client);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, client.right);
    // A hidden item has no rectangle.
    const HTREEITEM leaf = Next(TVGN_CHILD, node);
    std::memcpy(&r, &leaf, sizeof leaf);
    EXPECT_FALSE(SendMessageW(tree_, TVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r)));
    DestroyWindow(tree_);
    ImageList_Destroy(images);
    ImageList_Destroy(states);
}

// A label is as wide as the text it shows now: after its text is set again, after a
// font of the tree's own, and for a callback's text as the parent answers each time.
TEST_F(TreeTest, ALabelIsAsWideAsItsTextInTheTreesFont)
{
    // Takes off the 4 pixels a label has beyond its text, so the result compares directly with
    // TextWidth.
    const auto labelWidth = [&](HTREEITEM item) {
        RECT r{};
        std::memcpy(&r, &item, sizeof item);
        EXPECT_TRUE(SendMessageW(tree_, TVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r)));
        return int(r.right - r.left) - 4;
    };
    const HTREEITEM a = Insert(u"Akte");
    EXPECT_EQ(labelWidth(a), TextWidth(u"Akte"));
    TVITEMW set{};
    set.mask = TVIF_TEXT;
    set.hItem = a;
    set.pszText = const_cast<char16_t*>(u"Akte 1.1 bis 1.20");
    SendMessageW(tree_, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&set));
    EXPECT_EQ(labelWidth(a), TextWidth(u"Akte 1.1 bis 1.20"));

    LOGFONTW big{};
    big.lfHeight = -30;
    const HFONT font = CreateFontIndirectW(&big);
    // Makes sure the large font gives another width than the default one. If the two were equal,
    // the next check would pass even if the tree ignored its new font.
    ASSERT_NE(TextWidth(u"Akte 1.1 bis 1.20", font), TextWidth(u"Akte 1.1 bis 1.20"));
    SendMessageW(tree_, WM_SETFONT, reinterpret_cast<WPARAM>(font), 1);
    EXPECT_EQ(labelWidth(a), TextWidth(u"Akte 1.1 bis 1.20", font));

    std::u16string answer = u"Bestand";
    // Refers to answer by reference. Changing that string later alters what the parent would say
    // without telling the tree, so a width kept from the first request would be found out.
    dispInfo = [&](TVITEMW& item) {
        if (item.mask & TVIF_TEXT)
            answer.copy(item.pszText, answer.size() + 1);
    };
    TVINSERTSTRUCTW in{};
    in.hParent = TVI_ROOT;
    in.hInsertAfter = TVI_LAST;
    in.item.mask = TVIF_TEXT;
    in.item.pszText = LPSTR_TEXTCALLBACKW;
    const auto b =
        reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
    EXPECT_EQ(labelWidth(b), TextWidth(u"Bestand", font));
    answer = u"Bestand 12 (Nachlass)";
    EXPECT_EQ(labelWidth(b), TextWidth(u"Bestand 12 (Nachlass)", font));
    // The tree is destroyed before the font it draws with. The font belongs to the test and
    // WM_SETFONT does not hand it over.
    DestroyWindow(tree_);
    DeleteObject(font);
}

TEST_F(TreeTest, ScrollsInRowsAndPixelsWithBarsOnlyWhileNeeded)
{
    std::vector<HTREEITEM> items;
    for (int i = 0; i < 30; ++i)
        items.push_back(Insert(u"x"));
    const int full = int(SendMessageW(tree_, TVM_GETVISIBLECOUNT, 0, 0));
    // The cases below need more rows than fit, otherwise there would be neither a bar nor anything
    // to scroll.
    ASSERT_LT(full, 30);
    EXPECT_TRUE(GetWindowLongPtrW(tree_, GWL_STYLE) & WS_VSCROLL);
    EXPECT_FALSE(GetWindowLongPtrW(tree_, GWL_STYLE) & WS_HSCROLL);
    struct Case
    {
        const char* name;
        UINT message;
        WPARAM wParam;
        int top;
    };
    // Each case goes on from the position the last one left: 0, 1, 5, 4, the end, 0, 3, 3 and 0.
    // The bottom position is 30 - full, which puts the last item on the last full row. The wheel's
    // turn is in the high word of wParam, and a turn of 60 is kept until another 60 completes the
    // notch of 120.
    const Case cases[] = {
        {"line down", WM_VSCROLL, SB_LINEDOWN, 1},
        {"thumb", WM_VSCROLL, MAKELPARAM(SB_THUMBPOSITION, 5), 5},
        {"line up", WM_VSCROLL, SB_LINEUP, 4},
        {"bottom", WM_VSCROLL, SB_BOTTOM, 30 - full},
        {"top", WM_VSCROLL, SB_TOP, 0},
        {"wheel down a notch: three rows", WM_MOUSEWHEEL, WPARAM(MAKELPARAM(0, -WHEEL_DELTA)), 3},
        {"half a notch waits", WM_MOUSEWHEEL, WPARAM(MAKELPARAM(0, WHEEL_DELTA / 2)), 3},
        {"the other half scrolls", WM_MOUSEWHEEL, WPARAM(MAKELPARAM(0, WHEEL_DELTA / 2)), 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SendMessageW(tree_, k.message, k.wParam, 0);
        EXPECT_EQ(Next(TVGN_FIRSTVISIBLE), items[std::size_t(k.top)]);
        // Read next to the first visible item, so the bar and the rows are checked to agree after
        // every step.
        SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
        GetScrollInfo(tree_, SB_VERT, &si);
        EXPECT_EQ(si.nPos, k.top);
    }
    // Selecting or ensuring a row scrolls the least that shows it.
    Select(items[20]);
    // Row 20 lies below the view, so it becomes the last full row. With 10 full rows, for example,
    // the top would be 20 - 10 + 1 = 11. Row 2 then lies above the view and becomes the top row.
    EXPECT_EQ(Next(TVGN_FIRSTVISIBLE), items[std::size_t(20 - full + 1)]);
    SendMessageW(tree_, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(items[2]));
    EXPECT_EQ(Next(TVGN_FIRSTVISIBLE), items[2]);
    // The horizontal bar follows the widest row.
    TVITEMW wide{};
    wide.mask = TVIF_TEXT;
    wide.hItem = items[0];
    // Eighty wide letters are broader than the tree in the system font. The row is scrolled out of
    // view by now, and still it counts for the horizontal bar.
    std::u16string text(80, u'W');
    wide.pszText = text.data();
    SendMessageW(tree_, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&wide));
    EXPECT_TRUE(GetWindowLongPtrW(tree_, GWL_STYLE) & WS_HSCROLL);
    SendMessageW(tree_, WM_HSCROLL, SB_LINERIGHT, 0);
    RECT r{};
    std::memcpy(&r, &items[2], sizeof items[2]);
    SendMessageW(tree_, TVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
    // Without images a root's label starts at 19 + 3 = 22. One step to the right moves it by 8
    // pixels, to 14.
    EXPECT_EQ(r.left, 19 + 3 - 8);
    SendMessageW(tree_, WM_HSCROLL, SB_LEFT, 0);
    std::memcpy(&r, &items[2], sizeof items[2]);
    SendMessageW(tree_, TVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.left, 19 + 3);
    text = u"W";
    // The pointer is taken again, because assigning to the string may move its characters.
    wide.pszText = text.data();
    SendMessageW(tree_, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&wide));
    EXPECT_FALSE(GetWindowLongPtrW(tree_, GWL_STYLE) & WS_HSCROLL);
}

TEST_F(TreeTest, PaintsLinesButtonsImagesAndTheSelection)
{
    HIMAGELIST images = Squares({RGB(255, 0, 0), RGB(0, 0, 255)});
    SendMessageW(tree_, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
    TVINSERTSTRUCTW in{};
    in.hParent = TVI_ROOT;
    in.hInsertAfter = TVI_LAST;
    in.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    // With an empty text the label is just its 4 pixels of padding. No letter can then cover a
    // pixel that the table checks.
    in.item.pszText = const_cast<char16_t*>(u"");
    in.item.iImage = 0;
    in.item.iSelectedImage = 1;
    const auto insert = [&](HTREEITEM parent) {
        in.hParent = parent;
        return reinterpret_cast<HTREEITEM>(
            SendMessageW(tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
    };
    const HTREEITEM a = insert(TVI_ROOT);
    const HTREEITEM a1 = insert(a);
    const HTREEITEM b = insert(TVI_ROOT);
    // Gives B a child so that it has a button, but B is not expanded. It is the closed counterpart
    // to A.
    insert(b);
    Expand(a, TVE_EXPAND);
    // The selection is drawn in the highlight colour only while the tree has the focus, so the
    // focus has to be there before painting.
    SetFocus(tree_);
    Select(a1);
    UpdateWindow(tree_);
    const int h = int(SendMessageW(tree_, TVM_GETITEMHEIGHT, 0, 0));
    RECT client{};
    GetClientRect(tree_, &client);
    const std::vector<std::uint32_t> px = Pixels(tree_);
    // The pixels run row by row from the top, each row as wide as the client area. A value reads
    // 0xRRGGBB, the reverse of a COLORREF, which is why the system colours go through Px first.
    const auto at = [&](int x, int y) {
        return px[std::size_t(y) * std::size_t(client.right) + std::size_t(x)];
    };
    const std::uint32_t window = Px(GetSysColor(COLOR_WINDOW)), line = Px(GetSysColor(COLOR_GRAYTEXT)),
                        ink = Px(GetSysColor(COLOR_WINDOWTEXT)), highlight = Px(GetSysColor(COLOR_HIGHLIGHT));
    const int cx = 19 - 19 / 2; // the roots' button column
    const int midA = h / 2, midA1 = h + h / 2, midB = 2 * h + h / 2;
    struct Case
    {
        const char* name;
        int x, y;
        std::uint32_t colour;
    };
    // The visible rows are A, A1 and B. A button reaches 4 pixels from its centre, its minus runs
    // through the middle, and the upright bar is there only while the item is closed. A1's label
    // starts at 38 + 16 + 3 = 57 and is 4 wide, so 58 lies inside it and 63 outside.
    const Case cases[] = {
        {"A's button frame", cx - 4, midA, line},
        {"A's minus", cx + 2, midA, ink},
        {"A expanded: no bar", cx, midA - 2, window},
        {"B collapsed: the bar", cx, midB - 2, ink},
        {"inside B's button", cx - 3, midB - 3, window},
        {"A's image", 19 + 8, midA, 0xFF0000},
        {"the selected A1 shows its selected image", 38 + 8, midA1, 0x0000FF},
        {"the selected label in the highlight", 38 + 16 + 3 + 1, midA1, highlight},
        {"right of the label", 38 + 16 + 3 + 6, midA1, window},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(at(k.x, k.y), k.colour);
    }
    // The root line is dotted: the pixels whose x + y is even, between the buttons.
    for (int y = midA + 5; y <= midB - 5; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(at(cx, y), ((cx + y) % 2 == 0) ? line : window);
    }
    // Unfocused without TVS_SHOWSELALWAYS the selection is drawn plain.
    SetFocus(top_);
    UpdateWindow(tree_);
    const std::vector<std::uint32_t> unfocused = Pixels(tree_);
    EXPECT_EQ(unfocused[std::size_t(midA1) * std::size_t(client.right) + 38 + 16 + 3 + 1], window);
    // A background colour of its own.
    SendMessageW(tree_, TVM_SETBKCOLOR, 0, LPARAM(RGB(10, 20, 30)));
    UpdateWindow(tree_);
    // The pixel at the bottom left lies under the last row, where nothing but the background is
    // painted.
    EXPECT_EQ(Pixels(tree_)[std::size_t(client.bottom - 1) * std::size_t(client.right)], 0x0A141Eu);
    DestroyWindow(tree_);
    ImageList_Destroy(images);
}

TEST_F(TreeTest, CustomDrawAsksPerRowAndTakesTheAnswers)
{
    const HTREEITEM a = Insert(u"A", TVI_ROOT, TVI_LAST, 1);
    const HTREEITEM b = Insert(u"B", TVI_ROOT, TVI_LAST, 2);
    const HTREEITEM c = Insert(u"CCCC", TVI_ROOT, TVI_LAST, 3);
    SetFocus(tree_);
    Select(b);
    const int h = int(SendMessageW(tree_, TVM_GETITEMHEIGHT, 0, 0));
    RECT client{};
    GetClientRect(tree_, &client);
    const auto labelOf = [&](HTREEITEM item) {
        RECT r{};
        std::memcpy(&r, &item, sizeof item);
        SendMessageW(tree_, TVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
        return r;
    };
    // Forces one complete paint at once. draws is emptied first, so it holds the stages of this
    // paint alone and can be indexed by position.
    const auto repaint = [&] {
        draws.clear();
        InvalidateRect(tree_, nullptr, 1);
        UpdateWindow(tree_);
        return Pixels(tree_);
    };
    // Keyed by the item handle as a number, which is what dwItemSpec holds. Items without an entry
    // are drawn in the usual way.
    std::map<ULONG_PTR, LRESULT> itemAnswers;
    // The answer to the first stage decides whether the rows are asked about at all. The answer
    // for a row decides about that row, and adding CDRF_NOTIFYPOSTPAINT there brings its closing
    // stage.
    customDraw = [&](NMTVCUSTOMDRAW& nm) -> LRESULT {
        if (nm.nmcd.dwDrawStage == CDDS_PREPAINT)
            return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
        if (nm.nmcd.dwDrawStage != CDDS_ITEMPREPAINT)
            return CDRF_DODEFAULT;
        const LRESULT answer = itemAnswers.count(nm.nmcd.dwItemSpec) ? itemAnswers[nm.nmcd.dwItemSpec] : 0;
        // The colour is written into the tree's own structure. CDRF_NEWFONT tells the tree that
        // the font or colours there have changed.
        if (answer & CDRF_NEWFONT)
            nm.clrText = RGB(255, 0, 0);
        return answer | CDRF_NOTIFYPOSTPAINT;
    };
    repaint();
    std::vector<std::pair<DWORD, ULONG_PTR>> stages;
    for (const NMTVCUSTOMDRAW& d : draws)
        stages.emplace_back(d.nmcd.dwDrawStage, d.nmcd.dwItemSpec);
    const auto id = [](HTREEITEM item) { return ULONG_PTR(reinterpret_cast<std::uintptr_t>(item)); };
    EXPECT_EQ(stages, (std::vector<std::pair<DWORD, ULONG_PTR>>{{CDDS_PREPAINT, 0},
                                                                {CDDS_ITEMPREPAINT, id(a)},
                                                                {CDDS_ITEMPOSTPAINT, id(a)},
                                                                {CDDS_ITEMPREPAINT, id(b)},
                                                                {CDDS_ITEMPOSTPAINT, id(b)},
                                                                {CDDS_ITEMPREPAINT, id(c)},
                                                                {CDDS_ITEMPOSTPAINT, id(c)},
                                                                {CDDS_POSTPAINT, 0}}));
    // Index 3 follows from the sequence above: the start of the paint, two stages for A, then B's
    // first. The stored colours are the tree's proposals, because the hook copies the structure
    // before answering.
    const NMTVCUSTOMDRAW& bDraw = draws[3];
    EXPECT_EQ(bDraw.nmcd.uItemState, CDIS_SELECTED | CDIS_FOCUS);
    EXPECT_EQ(bDraw.nmcd.lItemlParam, 2);
    EXPECT_EQ(bDraw.clrTextBk, GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(bDraw.clrText, GetSysColor(COLOR_HIGHLIGHTTEXT));
    EXPECT_EQ(bDraw.iLevel, 0);
    EXPECT_EQ(bDraw.nmcd.rc.top, h);
    EXPECT_EQ(bDraw.nmcd.rc.bottom, 2 * h);
    EXPECT_EQ(bDraw.nmcd.rc.right, client.right);
    EXPECT_EQ(draws[1].nmcd.uItemState, 0u);
    EXPECT_EQ(draws[1].clrTextBk, GetSysColor(COLOR_WINDOW));

    // Skipping B leaves its row the window colour; a new text colour draws C's
    // text in it alone.
    itemAnswers[id(b)] = CDRF_SKIPDEFAULT;
    itemAnswers[id(c)] = CDRF_NEWFONT;
    const std::vector<std::uint32_t> px = repaint();
    const auto at = [&](int x, int y) {
        return px[std::size_t(y) * std::size_t(client.right) + std::size_t(x)];
    };
    const std::uint32_t window = Px(GetSysColor(COLOR_WINDOW));
    // Stops at the first wrong pixel. A row painted by mistake would otherwise report every one of
    // its pixels.
    for (int y = h; y < 2 * h; ++y)
        for (int x = 0; x < client.right; ++x)
            ASSERT_EQ(at(x, y), window) << x << ", " << y;
    const RECT cLabel = labelOf(c);
    int red = 0;
    for (int y = cLabel.top; y < cLabel.bottom; ++y) {
        for (int x = cLabel.left; x < cLabel.right; ++x) {
            // Red, or red blended into the white window (smoothed edges): never grey.
            const std::uint32_t p = at(x, y);
            // At least one pixel has to be pure red, since a label without any text would also
            // pass the check for blended colours. Equal green and blue under full red is what
            // mixing red with white gives.
            red += p == 0xFF0000 ? 1 : 0;
            EXPECT_TRUE((p >> 16) == 0xFF && ((p >> 8) & 0xFF) == (p & 0xFF)) << x << ", " << y;
        }
    }
    EXPECT_GT(red, 0);

    // Unfocused, B is selected without the focus.
    itemAnswers.clear();
    SetFocus(top_);
    repaint();
    ASSERT_EQ(draws.size(), 8u);
    EXPECT_EQ(draws[3].nmcd.uItemState, CDIS_SELECTED);
    // The insert mark: two black rows at the bottom of A's label.
    customDraw = nullptr;
    // The 1 in wParam puts the mark after the item, hence at the bottom edge of its label. The
    // third line from the bottom is checked as well, so the mark is exactly two lines thick there.
    SendMessageW(tree_, TVM_SETINSERTMARK, 1, reinterpret_cast<LPARAM>(a));
    const std::vector<std::uint32_t> marked = repaint();
    const RECT aLabel = labelOf(a);
    for (int y : {aLabel.bottom - 2, aLabel.bottom - 1})
        EXPECT_EQ(marked[std::size_t(y) * std::size_t(client.right) + std::size_t(aLabel.left + 1)], 0u);
    EXPECT_NE(
        marked[std::size_t(aLabel.bottom - 3) * std::size_t(client.right) + std::size_t(aLabel.left + 1)],
        0u);
}

TEST_F(TreeTest, NoPaintIsDueWhileRedrawingIsOffAndAllIsDueWhenItComesBack)
{
    // Paints what is still due from creating the window. Otherwise GetUpdateRect would report that
    // and not what the inserts caused.
    UpdateWindow(tree_);
    SendMessageW(tree_, WM_SETREDRAW, 0, 0);
    const HTREEITEM a = Insert(u"A");
    Insert(u"A1", a);
    Expand(a, TVE_EXPAND);
    for (int i = 0; i < 30; ++i)
        Insert(u"more");
    RECT due{};
    EXPECT_FALSE(GetUpdateRect(tree_, &due, 0));
    EXPECT_FALSE(GetWindowLongPtrW(tree_, GWL_STYLE) & WS_VSCROLL); // the bars wait too
    SendMessageW(tree_, WM_SETREDRAW, 1, 0);
    EXPECT_TRUE(GetWindowLongPtrW(tree_, GWL_STYLE) & WS_VSCROLL);
    ASSERT_TRUE(GetUpdateRect(tree_, &due, 0));
    RECT client{};
    // Read after redrawing is back on, because the vertical bar that appears then makes the client
    // area narrower. The area due has to be all of it and not just the rows that changed.
    GetClientRect(tree_, &client);
    EXPECT_EQ(due.left, client.left);
    EXPECT_EQ(due.top, client.top);
    EXPECT_EQ(due.right, client.right);
    EXPECT_EQ(due.bottom, client.bottom);
}

TEST_F(TreeTest, TheDragImageHoldsTheItemsImageAndLabel)
{
    HIMAGELIST images = Squares({RGB(0, 255, 0)});
    SendMessageW(tree_, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
    const HTREEITEM a = Insert(u"Drag");
    // The message creates a new list that belongs to the caller, so the test destroys it apart
    // from the tree's own list.
    const auto drag = reinterpret_cast<HIMAGELIST>(
        SendMessageW(tree_, TVM_CREATEDRAGIMAGE, 0, reinterpret_cast<LPARAM>(a)));
    ASSERT_NE(drag, nullptr);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(drag, &cx, &cy);
    // The width is made up of the image, the gap of 3, the text and the label's 4 pixels. There is
    // no indent and no button, as the picture holds just what is dragged.
    EXPECT_EQ(cx, 16 + 3 + TextWidth(u"Drag") + 4);
    EXPECT_EQ(cy, SendMessageW(tree_, TVM_GETITEMHEIGHT, 0, 0));
    EXPECT_EQ(ImageList_GetImageCount(drag), 1);
    // Its image shows at its left.
    const HDC screen = GetDC(nullptr);
    const HDC dc = CreateCompatibleDC(screen);
    const HBITMAP target = CreateCompatibleBitmap(screen, cx, cy);
    const HGDIOBJ old = SelectObject(dc, target);
    ImageList_Draw(drag, 0, dc, 0, 0, ILD_NORMAL);
    // The point 8 pixels in is the middle of the 16 wide image, and half the height is inside it
    // whatever the row height is.
    EXPECT_EQ(GetPixel(dc, 8, cy / 2), RGB(0, 255, 0));
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    ImageList_Destroy(drag);
    SetLastError(0);
    EXPECT_EQ(SendMessageW(tree_, TVM_CREATEDRAGIMAGE, 0, 0), 0);
    DestroyWindow(tree_);
    ImageList_Destroy(images);
}

// --- Mouse and keys ------------------------------------------------------------------

class TreeInputTest : public TreeTest
{
protected:
    // Adds a fixed tree: A with A1 and A1x below it, Beta and Bravo, params 1 to 5, all closed, so
    // three rows show. notes is cleared last, which leaves each test with the notifications of its
    // own input.
    void SetUp() override
    {
        TreeTest::SetUp();
        a_ = Insert(u"A", TVI_ROOT, TVI_LAST, 1);
        a1_ = Insert(u"A1", a_, TVI_LAST, 2);
        Insert(u"A1x", a1_, TVI_LAST, 3);
        b_ = Insert(u"Beta", TVI_ROOT, TVI_LAST, 4);
        Insert(u"Bravo", TVI_ROOT, TVI_LAST, 5);
        h_ = int(SendMessageW(tree_, TVM_GETITEMHEIGHT, 0, 0));
        Pump(0);
        notes.clear();
    }
    // A point of a row's label (row counted from the top), on the screen.
    POINT Label(HTREEITEM item)
    {
        RECT r{};
        std::memcpy(&r, &item, sizeof item);
        EXPECT_TRUE(SendMessageW(tree_, TVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r)));
        // Three pixels in lies inside the label, since even an empty one is 4 wide. The result is
        // in screen coordinates, which simulated mouse input needs. A hidden item has no rectangle
        // and fails the check above.
        POINT p{r.left + 3, (r.top + r.bottom) / 2};
        ClientToScreen(tree_, &p);
        return p;
    }
    // Times apart enough that no two clicks make a double click.
    DWORD Later()
    {
        // Static, so the clock runs on from one test to the next. A click at the start of a test
        // then cannot pair up with the last click of the one before.
        static DWORD time = 5'000'000;
        return time += 2000;
    }
    HTREEITEM a_, a1_, b_;
    int h_ = 0;
};

TEST_F(TreeInputTest, AClickOnALabelSelectsByMouseAndOnAButtonToggles)
{
    const DWORD t1 = Later();
    Click(Label(b_), t1);
    Pump();
    // The click is reported before the selection changes, and the focus comes before both because
    // the tree did not have it yet.
    EXPECT_EQ(Codes(), (std::vector<UINT>{NM_SETFOCUS, NM_CLICK, TVN_SELCHANGINGW, TVN_SELCHANGEDW}));
    EXPECT_EQ(notes.back().action, TVC_BYMOUSE);
    EXPECT_EQ(notes.back().newItem, b_);
    EXPECT_EQ(GetFocus(), tree_);
    notes.clear();
    // The button column of a root is centred at 19 - 9 = 10, and half a row down is the middle of
    // the first row, which is A.
    POINT button{19 - 19 / 2, h_ / 2};
    ClientToScreen(tree_, &button);
    Click(button, Later());
    Pump();
    EXPECT_EQ(Codes(), (std::vector<UINT>{TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW}));
    EXPECT_EQ(State(a_) & TVIS_EXPANDED, TVIS_EXPANDED);
    EXPECT_EQ(Next(TVGN_CARET), b_); // the button selects nothing
    // A second click on the button collapses, and the user always gets the notices.
    notes.clear();
    Click(button, Later());
    Pump();
    // A was expanded before, which would silence TVM_EXPAND. A click by the user is announced all
    // the same.
    EXPECT_EQ(Codes(), (std::vector<UINT>{TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW}));
    EXPECT_EQ(notes[0].action, TVE_COLLAPSE);
}

TEST_F(TreeInputTest, AMoveBeyondFourPixelsBeginsADragSelectingNothing)
{
    struct Case
    {
        const char* name;
        DWORD down, up;
        int move;
        std::vector<UINT> codes;
    };
    // Each case lists all codes that may arrive, so a drag that also selected or reported a click
    // would fail. The two buttons differ in that the left one selects on a click, while the right
    // one reports NM_RCLICK and leaves the selection alone.
    const Case cases[] = {
        {"three pixels: a click",
         MOUSEEVENTF_LEFTDOWN,
         MOUSEEVENTF_LEFTUP,
         3,
         {NM_CLICK, TVN_SELCHANGINGW, TVN_SELCHANGEDW}},
        {"five pixels: a drag", MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, 5, {TVN_BEGINDRAGW}},
        {"the right button's drag", MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP, 5, {TVN_BEGINRDRAGW}},
        {"the right button's click", MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP, 0, {NM_RCLICK}},
    };
    SetFocus(tree_);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Takes the selection away before each case. With A still selected from the first one, a
        // drag that wrongly selects it would go unnoticed.
        SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, 0);
        Pump(0);
        notes.clear();
        // Emptied along with notes, so the single WM_CONTEXTMENU expected after the right click
        // must come from this case.
        Rec().log.clear();
        const POINT p = Label(a_);
        const DWORD time = Later();
        Button(k.down, p, time);
        MoveTo(POINT{p.x + k.move, p.y}, time + 10);
        Button(k.up, POINT{p.x + k.move, p.y}, time + 20);
        Pump();
        EXPECT_EQ(Codes(), k.codes);
        if (k.codes.front() == TVN_BEGINDRAGW || k.codes.front() == TVN_BEGINRDRAGW) {
            EXPECT_EQ(notes[0].newItem, a_);
            EXPECT_EQ(notes[0].newParam, 1);
            EXPECT_EQ(Next(TVGN_CARET), nullptr);
        }
        if (k.codes.front() == NM_RCLICK) {
            EXPECT_EQ(Messages(top_, {WM_CONTEXTMENU}).size(), 1u);
        }
    }
    // The style that disables dragging gives a plain press without notices.
    SetWindowLongPtrW(tree_, GWL_STYLE, GetWindowLongPtrW(tree_, GWL_STYLE) | TVS_DISABLEDRAGDROP);
    notes.clear();
    const POINT p = Label(a_);
    const DWORD time = Later();
    Button(MOUSEEVENTF_LEFTDOWN, p, time);
    MoveTo(POINT{p.x + 8, p.y}, time + 10);
    Button(MOUSEEVENTF_LEFTUP, POINT{p.x + 8, p.y}, time + 20);
    Pump();
    EXPECT_TRUE(notes.empty());
}

TEST_F(TreeInputTest, ADoubleClickOnALabelToggles)
{
    SetFocus(tree_);
    notes.clear();
    const DWORD time = Later();
    // The second click comes 100 ms after the first at the same point, which makes the pair a
    // double click.
    Click(Label(a_), time);
    Click(Label(a_), time + 100);
    Pump();
    const std::vector<UINT> codes = Codes();
    // Searched for and not compared as a whole, as the two clicks also bring selection and
    // expansion notices.
    EXPECT_NE(std::find(codes.begin(), codes.end(), UINT(NM_DBLCLK)), codes.end());
    EXPECT_EQ(State(a_) & TVIS_EXPANDED, TVIS_EXPANDED);
    // Answered non-zero, the double click toggles nothing.
    Rec().answer = [inner = Rec().answer](HWND hwnd, UINT message, WPARAM wParam,
                                          LPARAM lParam) -> std::optional<LRESULT> {
        if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == NM_DBLCLK)
            return 1;
        return inner(hwnd, message, wParam, lParam);
    };
    const DWORD again = Later();
    Click(Label(a_), again);
    Click(Label(a_), again + 100);
    Pump();
    // A was open from the first double click, so a toggle would have closed it.
    EXPECT_EQ(State(a_) & TVIS_EXPANDED, TVIS_EXPANDED);
}

TEST_F(TreeInputTest, WithTrackSelectTheRowUnderThePointerIsHotInCustomDraw)
{
    SetWindowLongPtrW(tree_, GWL_STYLE, GetWindowLongPtrW(tree_, GWL_STYLE) | TVS_TRACKSELECT);
    customDraw = [](NMTVCUSTOMDRAW& nm) -> LRESULT {
        return nm.nmcd.dwDrawStage == CDDS_PREPAINT ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
    };
    // Repaints and collects the handles of rows drawn with CDIS_HOT. Custom draw serves to read
    // the state here, as the answers leave the drawing unchanged.
    const auto hotItems = [&] {
        draws.clear();
        InvalidateRect(tree_, nullptr, 1);
        UpdateWindow(tree_);
        std::vector<ULONG_PTR> out;
        for (const NMTVCUSTOMDRAW& d : draws)
            if (d.nmcd.uItemState & CDIS_HOT)
                out.push_back(d.nmcd.dwItemSpec);
        return out;
    };
    MoveTo(Label(b_), Later());
    Pump();
    EXPECT_EQ(hotItems(), (std::vector<ULONG_PTR>{reinterpret_cast<ULONG_PTR>(b_)}));
    POINT outside{0, 0};
    ClientToScreen(top_, &outside);
    // Still inside the 300 x 200 parent but beyond the 200 x 160 tree, so the tree has to notice
    // that the pointer has left it.
    MoveTo(POINT{outside.x + 290, outside.y + 190}, Later());
    Pump();
    EXPECT_TRUE(hotItems().empty());
}

TEST_F(TreeInputTest, KeysMoveTheCaretAndExpandAfterTheirNotice)
{
    SetFocus(tree_);
    Select(a_);
    Pump(0);
    struct Case
    {
        const char* name;
        int vk;
        HTREEITEM caret;
        bool aExpanded;
    };
    // One walk through the tree, where each key starts from the state the last one left. Right and
    // Left act in two steps: on a closed item Right opens it and on an open one it enters, while
    // Left goes up from a child and closes an open parent. End is looked up before any key is
    // sent, which holds because Bravo stays the last row throughout.
    const Case cases[] = {
        {"Right expands", VK_RIGHT, a_, true},
        {"Right again enters the first child", VK_RIGHT, a1_, true},
        {"Left goes to the parent", VK_LEFT, a_, true},
        {"Left collapses", VK_LEFT, a_, false},
        {"Down skips the collapsed children", VK_DOWN, b_, false},
        {"End", VK_END, Next(TVGN_LASTVISIBLE), false},
        {"Home", VK_HOME, a_, false},
        {"keypad plus expands", VK_ADD, a_, true},
        {"keypad minus collapses", VK_SUBTRACT, a_, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        notes.clear();
        Tap(k.vk);
        Pump();
        ASSERT_FALSE(notes.empty());
        // The key is reported before it takes effect, whatever else follows it.
        EXPECT_EQ(notes[0].code, TVN_KEYDOWN);
        EXPECT_EQ(Next(TVGN_CARET), k.caret);
        EXPECT_EQ((State(a_) & TVIS_EXPANDED) != 0, k.aExpanded);
        for (const Note& n : notes)
            if (n.code == TVN_SELCHANGEDW) {
                EXPECT_EQ(n.action, TVC_BYKEYBOARD);
            }
    }
    // The keypad's * expands the whole subtree; Enter sends NM_RETURN.
    Tap(VK_MULTIPLY);
    Pump();
    EXPECT_EQ(State(a_) & TVIS_EXPANDED, TVIS_EXPANDED);
    EXPECT_EQ(State(a1_) & TVIS_EXPANDED, TVIS_EXPANDED);
    notes.clear();
    Tap(VK_RETURN);
    Pump();
    EXPECT_EQ(Codes(), (std::vector<UINT>{TVN_KEYDOWN, NM_RETURN}));
}

TEST_F(TreeInputTest, LettersSelectTheNextRowBeginningWithThem)
{
    Select(a_);
    struct Case
    {
        const char* name;
        char16_t c;
        const char16_t* text;
    };
    // From A the letter b finds Beta, the next row that begins with it. The r then extends the
    // search to "br", which leaves Beta and finds Bravo. Taken alone, r would match no visible
    // row.
    const Case cases[] = {
        {"a letter looks past the current row", u'b', u"Beta"},
        {"the prefix grows", u'r', u"Bravo"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SendMessageW(tree_, WM_CHAR, k.c, 0);
        EXPECT_EQ(Text(Next(TVGN_CARET)), k.text);
    }
}

// --- Label editing ------------------------------------------------------------------

std::u16string WindowText(HWND hwnd)
{
    char16_t buffer[64] = {};
    GetWindowTextW(hwnd, buffer, 64);
    return buffer;
}

TEST_F(TreeInputTest, EditingALabelTakesTheTextOnEnterWhenTheParentAgrees)
{
    // take is the parent's answer to the end notice, ended the text that notice carries, and text
    // what the label shows afterwards. An ended without a value means that editing was cancelled.
    struct Case
    {
        const char* name;
        int key;
        LRESULT take;
        std::optional<std::u16string> ended;
        const char16_t* text;
    };
    // The first two cases send the same text and differ in the answer alone, so the parent decides
    // about the label. Escape keeps the old text even though the parent would agree.
    const Case cases[] = {
        {"Enter, taken", VK_RETURN, 1, u"Betaxyz", u"Betaxyz"},
        {"Enter, not taken", VK_RETURN, 0, u"Betaxyz", u"Beta"},
        {"Escape", VK_ESCAPE, 1, std::nullopt, u"Beta"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        notes.clear();
        labels.clear();
        labelReply = [&](UINT code, const std::optional<std::u16string>&) {
            return code == TVN_ENDLABELEDITW ? k.take : 0;
        };
        const auto edit =
            reinterpret_cast<HWND>(SendMessageW(tree_, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(b_)));
        ASSERT_NE(edit, nullptr);
        char16_t cls[16] = {};
        GetClassNameW(edit, cls, 16);
        EXPECT_EQ(std::u16string(cls), u"Edit");
        EXPECT_EQ(GetParent(edit), tree_);
        EXPECT_EQ(GetFocus(), edit);
        EXPECT_EQ(SendMessageW(tree_, TVM_GETEDITCONTROL, 0, 0), reinterpret_cast<LRESULT>(edit));
        EXPECT_EQ(WindowText(edit), u"Beta");
        // Start at 9 so that the 0 and 4 below must have been written by the edit control.
        // Together they say that all of "Beta" is selected.
        DWORD from = 9, to = 9;
        SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        EXPECT_EQ(from, 0u);
        EXPECT_EQ(to, 4u);
        RECT label{}, placed{};
        std::memcpy(&label, &b_, sizeof b_);
        SendMessageW(tree_, TVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&label));
        GetWindowRect(edit, &placed);
        // Converts both corners from screen to the tree's coordinates, so that the edit window can
        // be compared with the label's rectangle.
        MapWindowPoints(nullptr, tree_, reinterpret_cast<POINT*>(&placed), 2);
        EXPECT_EQ(placed.left, label.left);
        EXPECT_EQ(placed.top, label.top);
        EXPECT_GE(placed.right, label.right + 16);
        // The whole text is selected at first, so typing right away would replace it. End drops
        // the selection and puts the caret after it, which gives "Betaxyz".
        Tap(VK_END);
        for (int vk : {'X', 'Y', 'Z'})
            Tap(vk);
        Tap(k.key);
        Pump();
        EXPECT_FALSE(IsWindow(edit));
        EXPECT_EQ(SendMessageW(tree_, TVM_GETEDITCONTROL, 0, 0), 0);
        EXPECT_EQ(UnfocusedCodes(), (std::vector<UINT>{TVN_BEGINLABELEDITW, TVN_ENDLABELEDITW}));
        ASSERT_EQ(labels.size(), 2u);
        EXPECT_EQ(labels[0], std::optional<std::u16string>(u"Beta"));
        EXPECT_EQ(labels[1], k.ended);
        EXPECT_EQ(Unfocused().back().newParam, 4);
        EXPECT_EQ(Text(b_), k.text);
        std::memcpy(&label, &b_, sizeof b_);
        SendMessageW(tree_, TVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&label));
        // The label is measured anew, so the width has to follow the text that was kept, whether
        // changed or not.
        EXPECT_EQ(label.right - label.left, TextWidth(k.text) + 4);
        EXPECT_EQ(GetFocus(), tree_);
        TVITEMW reset{};
        reset.mask = TVIF_TEXT;
        reset.hItem = b_;
        // The first case leaves "Betaxyz" behind. Every case expects to begin with "Beta", so the
        // text is set back without any editing.
        reset.pszText = const_cast<char16_t*>(u"Beta");
        SendMessageW(tree_, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&reset));
    }
}

TEST_F(TreeInputTest, EditingIsRefusableOneAtATimeAndEndsWithItsItem)
{
    // A refusal gives no edit window.
    labelReply = [](UINT code, const std::optional<std::u16string>&) {
        return code == TVN_BEGINLABELEDITW ? 1 : 0;
    };
    EXPECT_EQ(SendMessageW(tree_, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(b_)), 0);
    EXPECT_EQ(SendMessageW(tree_, TVM_GETEDITCONTROL, 0, 0), 0);
    // From here on editing may start, and its end is answered with 0. The texts typed below are
    // reported but not put into the labels.
    labelReply = nullptr;
    // Posted, it starts when dispatched; a second ends the first with its text.
    notes.clear();
    labels.clear();
    PostMessageW(tree_, TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(b_));
    Pump();
    const auto first = reinterpret_cast<HWND>(SendMessageW(tree_, TVM_GETEDITCONTROL, 0, 0));
    ASSERT_NE(first, nullptr);
    SetWindowTextW(first, u"Changed");
    // Asks for another item while the first edit window is open. The tree must close that one and
    // report its text before it starts on A, as there is one edit window at a time.
    PostMessageW(tree_, TVM_EDITLABELA, 0, reinterpret_cast<LPARAM>(a_));
    Pump();
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(UnfocusedCodes(),
              (std::vector<UINT>{TVN_BEGINLABELEDITW, TVN_ENDLABELEDITW, TVN_BEGINLABELEDITW}));
    // Entry 0 is the "Beta" from the start of editing and entry 1 the text at its end. The
    // replacement by a second editing counts as finishing and not as cancelling.
    EXPECT_EQ(labels[1], std::optional<std::u16string>(u"Changed"));
    EXPECT_EQ(Unfocused()[2].newItem, a_);
    // TVM_ENDEDITLABELNOW with true cancels.
    labels.clear();
    EXPECT_TRUE(SendMessageW(tree_, TVM_ENDEDITLABELNOW, 1, 0));
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0], std::nullopt);
    // Deleting the edited item ends the editing first, with its text.
    ASSERT_NE(SendMessageW(tree_, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(a1_)), 0);
    notes.clear();
    SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a_));
    ASSERT_GE(Unfocused().size(), 2u);
    // Comes before the deletion notices, while the item still exists and the parent can still look
    // it up.
    EXPECT_EQ(Unfocused()[0].code, TVN_ENDLABELEDITW);
    EXPECT_EQ(SendMessageW(tree_, TVM_GETEDITCONTROL, 0, 0), 0);
    // A stale item gives no editing.
    EXPECT_EQ(SendMessageW(tree_, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(a1_)), 0);
    // Destroying the tree takes the focus from the edit: the editing ends with its
    // text while the parent can still take it.
    const auto last =
        reinterpret_cast<HWND>(SendMessageW(tree_, TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(b_)));
    ASSERT_NE(last, nullptr);
    labels.clear();
    DestroyWindow(tree_);
    EXPECT_FALSE(IsWindow(last));
    // Nothing was typed, so the text is the unchanged "Beta". A null entry here would mean that
    // destroying the tree cancelled the editing.
    EXPECT_EQ(labels, (std::vector<std::optional<std::u16string>>{u"Beta"}));
}

TEST_F(TreeInputTest, AClickOnTheSelectedLabelEditsAfterTheDoubleClickTimeWithTheStyle)
{
    for (const bool style : {false, true}) {
        SCOPED_TRACE(style ? "TVS_EDITLABELS" : "without the style");
        const LONG_PTR was = GetWindowLongPtrW(tree_, GWL_STYLE);
        SetWindowLongPtrW(tree_, GWL_STYLE, style ? was | TVS_EDITLABELS : was & ~LONG_PTR(TVS_EDITLABELS));
        // The label has to be selected and the tree focused before the click. A click on another
        // label selects it, and that is not a request to edit.
        Select(b_);
        SetFocus(tree_);
        Pump(0);
        Click(Label(b_), Later());
        // Until the double click time is over, the click may still be the first half of a double
        // click. Waiting 100 ms longer gives the delayed start time to happen, and without the
        // style it shows that nothing comes.
        Pump(GetDoubleClickTime() + 100);
        const HWND edit = reinterpret_cast<HWND>(SendMessageW(tree_, TVM_GETEDITCONTROL, 0, 0));
        EXPECT_EQ(edit != nullptr, style);
        // Cancels, so "Beta" stays as it is whatever the edit window held.
        SendMessageW(tree_, TVM_ENDEDITLABELNOW, 1, 0);
    }
}

} // namespace
