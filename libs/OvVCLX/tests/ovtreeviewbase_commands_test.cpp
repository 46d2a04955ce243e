// The tree view base's commands over TMovableArchiveTree: the actions, their images
// and the popup menu by group, the captions from the selection's title, the tool bar,
// the rebuild on a change of group, and the keys the tree answers, typed through the
// forms' test driver.
#include "ovtreeviewbase_fixture.h"
#include "ovtreeviewbase_movabletree.h"

#include <kelmar/testing/Raised.h>

#include <platform/clipboard_testing.h>
#include <platform/keyboard.h>
#include <platform/vcl/vcl_menus.h>
#include <platform/vcl/vcl_toolbutton.h>

#include <gtest/gtest.h>

namespace OvVclxTest {
namespace {

using namespace Vcl;

// Works the commands the way a user does. A test starts from ShowFocused, then reads the menu as
// Items(Popup()), clicks a row found by ItemCaptioned, or types keys through driver_.
class OvTreeViewCommandsTest : public OvTreeViewBaseFixture<TMovableArchiveTree>
{
protected:
    // The sample with "Fonds A" expanded and focused on the given node.
    TMovableArchiveTree& ShowFocused(const char16_t* selected)
    {
        TMovableArchiveTree& tree = Show(ArchiveModel::Sample());
        // The series have to be in the tree before Select looks one up, since Select fails the
        // test on a caption without a node.
        Node(u"Fonds A")->Expand(false);
        // The form gave its only control the focus when it showed, so the control was
        // never entered: the inner tree takes the focus itself.
        tree.TreeView()->SetFocus();
        driver_->RunUntilIdle();
        // Typed keys go to the window with the focus, so every key test below rests on this check.
        EXPECT_EQ(platform::GetFocus(), tree.TreeView()->Handle());
        Select(selected);
        driver_->RunUntilIdle();
        // Cleared last, so that showing, expanding and selecting leave no lines in the log.
        model_.log.clear();
        return tree;
    }
    // The menu as it is about to show: every item's action updated.
    TPopupMenu* Popup()
    {
        // DoPopup does not return while the menu is open. The Escape is posted beforehand so that
        // the menu's own message loop finds it and closes the menu again; posted after the call,
        // it would come too late.
        platform::PostMessageW(PopupListWindow(), platform::WM_KEYDOWN, platform::VK_ESCAPE, 0);
        EXPECT_TRUE(tree_->DoPopup(10, 10));
        // The menu belongs to the tree, and a change of group rebuilds it, so fetch it anew
        // instead of keeping the pointer across such a change.
        return tree_->OwnPopupMenu();
    }
    // One menu row as plain values, so that a whole menu compares with a literal list, and PrintTo
    // shows the rows readably when they differ.
    struct Item
    {
        std::string caption;
        int image;
        bool enabled;
        bool operator==(const Item&) const = default;
        friend void PrintTo(const Item& item, std::ostream* os)
        {
            *os << "{" << item.caption << ", " << item.image << ", " << item.enabled << "}";
        }
    };
    // Separators are rows too, with the caption "-". With both groups shown, rows 0 to 3 navigate,
    // 4 is the separator, and 5 to 8 are Cut, Copy, Paste and Delete.
    std::vector<Item> Items(TPopupMenu* menu)
    {
        std::vector<Item> items;
        for (int i = 0; i < menu->Items()->Count(); ++i) {
            TMenuItem* item = menu->Items()->Items(i);
            items.push_back({item->Caption().c_str(), item->ImageIndex(), item->Enabled()});
        }
        return items;
    }
    // The caption must match whole, with the selection's title in it: "Copy Series 1", not "Copy".
    // A missing row records a failure but does not stop the test, and the result is then null.
    TMenuItem* ItemCaptioned(const std::string& caption)
    {
        // Popping up first brings captions and enabled states up to date with the present
        // selection.
        TPopupMenu* menu = Popup();
        for (int i = 0; i < menu->Items()->Count(); ++i)
            if (caption == menu->Items()->Items(i)->Caption().c_str())
                return menu->Items()->Items(i);
        ADD_FAILURE() << "no item " << caption;
        return nullptr;
    }
};

// ---- actions and the menu ------------------------------------------------------------------

TEST_F(OvTreeViewCommandsTest, TheGroupsGiveTheMenuItsItemsAndTheirImages)
{
    TMovableArchiveTree& tree = ShowFocused(u"Series 1");
    EXPECT_EQ(tree.GetActionImageCount(), 8);
    ASSERT_NE(tree.ActionImages(), nullptr);
    EXPECT_EQ(tree.ActionImages()->Count(), 8);
    // The order counts: a command's place in this list is also its image index in the menu, from 0
    // for the first row to 7 for Delete.
    const Lines names = {"m_pActSelectFirst", "m_pActSelectPrev", "m_pActSelectNext", "m_pActSelectLast",
                         "m_pActCut",         "m_pActCopy",       "m_pActPaste",      "m_pActDelete"};
    // An assertion that stops the test, because the loop below indexes eight actions.
    ASSERT_EQ(tree.Actions()->ActionCount(), 8);
    for (int i = 0; i < 8; ++i) {
        auto* action = static_cast<TAction*>(tree.Actions()->Actions(i));
        EXPECT_EQ(action->Name().c_str(), names[std::size_t(i)]);
        EXPECT_FALSE(action->Enabled()) << names[std::size_t(i)]; // until their first update
    }
    struct Case
    {
        const char* what;
        bool navigation;
        bool clipboard;
        std::vector<Item> items;
    };
    // Images stay with their command when a group is hidden: Cut alone at the top still has image
    // 4. The separator appears only between two groups. Cut is disabled because this tree never
    // allows it, and Paste because a series is selected, not a fonds.
    const Case cases[] = {
        {"both",
         true,
         true,
         {{"To the first row", 0, true},
          {"To the previous row", 1, true},
          {"To the next row", 2, true},
          {"To the last row", 3, true},
          {"-", -1, true},
          {"Cut Series 1", 4, false},
          {"Copy Series 1", 5, true},
          {"Paste", 6, false},
          {"Delete Series 1", 7, true}}},
        {"the clipboard group",
         false,
         true,
         {{"Cut Series 1", 4, false},
          {"Copy Series 1", 5, true},
          {"Paste", 6, false},
          {"Delete Series 1", 7, true}}},
        {"the navigation group",
         true,
         false,
         {{"To the first row", 0, true},
          {"To the previous row", 1, true},
          {"To the next row", 2, true},
          {"To the last row", 3, true}}},
        {"neither", false, false, {}},
    };
    for (const Case& c : cases) {
        // Each setter rebuilds the actions and the menu at once.
        tree.SetShowNavigationCommands_(c.navigation);
        tree.SetShowClipboardCommands_(c.clipboard);
        // The separator is no action: with both groups there are 4 + 4 = 8 actions but nine menu
        // rows.
        EXPECT_EQ(tree.Actions()->ActionCount(), (c.navigation ? 4 : 0) + (c.clipboard ? 4 : 0)) << c.what;
        EXPECT_EQ(Items(Popup()), c.items) << c.what;
    }
    // The tool bar made anew binds its buttons to no action now.
    tree.CreateToolBar();
    // The last case left both groups off, so the action list is empty and a button finds nothing
    // to bind to.
    for (int i = 0; i < tree.ToolBar()->ButtonCount(); ++i)
        EXPECT_EQ(tree.ToolBar()->Buttons(i)->Action(), nullptr) << i;
}

TEST_F(OvTreeViewCommandsTest, CaptionsFollowTheSelectionAndNavigationItsPlace)
{
    TMovableArchiveTree& tree = ShowFocused(u"Fonds B");
    // A fonds has an empty selection title, so the captions are the bare words and both commands
    // are disabled. Row 6 is Copy: four navigation rows, the separator, then Cut.
    EXPECT_EQ(Items(Popup())[6 + 0], (Item{"Copy", 5, false}));
    EXPECT_EQ(Items(Popup())[8], (Item{"Delete", 7, false}));
    EXPECT_EQ(Items(Popup())[2], (Item{"To the next row", 2, false})); // the last node
    EXPECT_EQ(Items(Popup())[1], (Item{"To the previous row", 1, true}));
    Select(u"Series 3");
    EXPECT_EQ(Items(Popup())[2], (Item{"To the next row", 2, true}));
    // Series 3 was not expanded, yet the next row is its first file and not Fonds B: the command
    // goes into a collapsed node.
    ItemCaptioned("To the next row")->Click();
    EXPECT_EQ(Selected(), "File 3.1");

    // The update handlers take actions only.
    TOwnedPtr<TMenuItem> notAnAction = CreateOwned<TMenuItem>(nullptr);
    // Each handler casts its sender to an action. A menu item gives null there, and the handler's
    // assertion raises with the condition's text, which is compared here.
    for (auto update : {&TMovableArchiveTree::SelectFirst_Update, &TMovableArchiveTree::Copy_Update,
                        &TMovableArchiveTree::Delete_Update, &TMovableArchiveTree::Paste_Update})
        EXPECT_EQ(
            KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { (tree.*update)(notAnAction.get()); })),
            "action != nullptr");
}

TEST_F(OvTreeViewCommandsTest, ThePopupCopiesAndPastesASeriesThroughTheClipboard)
{
    platform::TemporaryClipboard clipboard;
    TMovableArchiveTree& tree = ShowFocused(u"Series 1");
    ItemCaptioned("Copy Series 1")->Click();
    EXPECT_TRUE(platform::IsClipboardFormatAvailable(TMovableArchiveTree::ClipboardFormat()));
    Select(u"Fonds B");
    // The menu is popped up anew after the selection moved to Fonds B, so Paste is judged against
    // a fonds with the copied series on the clipboard.
    TMenuItem* paste = ItemCaptioned("Paste");
    ASSERT_NE(paste, nullptr);
    EXPECT_TRUE(paste->Enabled());
    paste->Click();
    driver_->RunUntilIdle();
    TTreeNode* fondsB = Node(u"Fonds B");
    ASSERT_EQ(fondsB->Count(), 1);
    // Series 1 was collapsed when copied, so its copy holds a placeholder. Expanding it brings the
    // files from the copied model entries, which shows that those were copied as well.
    fondsB->GetFirstChild()->Expand(false);
    EXPECT_EQ(Children(fondsB->GetFirstChild()), (Lines{"File 1.1", "File 1.2"}));
    EXPECT_EQ(ModelChildren(u"Fonds B"), Lines{"Series 1"});
    (void)tree;
}

TEST_F(OvTreeViewCommandsTest, ChangingAGroupWhileLoadingRebuildsNothing)
{
    TMovableArchiveTree& tree = ShowFocused(u"Series 1");
    TActionList* actions = tree.Actions();
    TPopupMenu* menu = tree.OwnPopupMenu();
    tree.SetFilerState_(csLoading, true);
    tree.SetShowNavigationCommands_(false);
    // The same pointers as before show that neither list nor menu was made anew, though the
    // group's property was set.
    EXPECT_EQ(tree.Actions(), actions);
    EXPECT_EQ(tree.OwnPopupMenu(), menu);
    EXPECT_EQ(tree.Actions()->ActionCount(), 8);
    tree.SetFilerState_(csLoading, false);
    // Setting true and then false makes sure that the value really changes once loading is over,
    // whatever the call during loading stored.
    tree.SetShowNavigationCommands_(true);
    tree.SetShowNavigationCommands_(false);
    // Nine would be the old menu: two groups of four and the separator.
    EXPECT_NE(tree.OwnPopupMenu()->Items()->Count(), 9);
    EXPECT_EQ(tree.Actions()->ActionCount(), 4);
    EXPECT_EQ(tree.OwnPopupMenu()->Items()->Count(), 4);
}

// ---- the tool bar --------------------------------------------------------------------------

TEST_F(OvTreeViewCommandsTest, TheToolBarReadsDeleteDividerFirstPreviousNextLast)
{
    TMovableArchiveTree& tree = ShowFocused(u"Series 1");
    TToolBar* bar = tree.ToolBar();
    ASSERT_NE(bar, nullptr);
    // The bar exists from the start, hidden and without alignment, so it takes no room from the
    // inner tree.
    EXPECT_FALSE(bar->Visible());
    EXPECT_EQ(bar->Align(), alNone);
    // The bar has its own image list with other indexes than the menu's: Delete is 0 here and 7
    // there.
    EXPECT_EQ(tree.ToolBarImages()->Count(), 5);
    EXPECT_EQ(tree.TreeView()->Top(), 0);

    tree._SetShowToolBar(true);
    driver_->RunUntilIdle();
    EXPECT_TRUE(bar->Visible());
    EXPECT_EQ(bar->Align(), alTop);
    EXPECT_EQ(bar->Height(), 24);
    EXPECT_EQ(bar->Top(), 0);
    EXPECT_EQ(tree.TreeView()->Top(), 24);
    EXPECT_TRUE(bar->Flat());
    EXPECT_TRUE(bar->EdgeBorders().Empty());
    EXPECT_EQ(bar->Color(), clBtnFace);
    EXPECT_EQ(bar->Images(), tree.ToolBarImages());
    struct Button
    {
        int left;
        std::string action;
        int image;
        bool divider;
        bool operator==(const Button&) const = default;
    };
    std::vector<Button> buttons;
    for (int i = 0; i < bar->ButtonCount(); ++i) {
        TToolButton* b = bar->Buttons(i);
        buttons.push_back({b->Left(), b->Action() ? b->Action()->Name().c_str() : "", b->ImageIndex(),
                           b->Style() == tbsDivider});
    }
    // Sorted by position, so the comparison is with what the user sees from left to right and does
    // not depend on the order of Buttons().
    std::sort(buttons.begin(), buttons.end(),
              [](const Button& a, const Button& b) { return a.left < b.left; });
    // A button is 24 wide and the divider 12: 0, 24, then 24 + 12 = 36, 60, 84 and 108. The
    // divider has neither action nor image, hence the empty name and -1.
    const std::vector<Button> want = {
        {0, "m_pActDelete", 0, false},       {24, "", -1, true},
        {36, "m_pActSelectFirst", 1, false}, {60, "m_pActSelectPrev", 2, false},
        {84, "m_pActSelectNext", 3, false},  {108, "m_pActSelectLast", 4, false},
    };
    EXPECT_EQ(buttons, want);

    tree._SetShowToolBar(false);
    driver_->RunUntilIdle();
    EXPECT_FALSE(bar->Visible());
    EXPECT_EQ(tree.TreeView()->Top(), 0);
}

// ---- keys ----------------------------------------------------------------------------------

TEST_F(OvTreeViewCommandsTest, CtrlUpAndDownMoveTheSelectedSeriesAndConsumeTheKey)
{
    TMovableArchiveTree& tree = ShowFocused(u"Series 1");
    driver_->PressKeys("Ctrl+Down");
    EXPECT_EQ(Children(Node(u"Fonds A")), (Lines{"Series 2", "Series 1", "Series 3"}));
    EXPECT_EQ(ModelChildren(u"Fonds A"), (Lines{"Series 2", "Series 1", "Series 3"}));
    EXPECT_EQ(Selected(), "Series 1"); // the native tree did not move the selection on

    // Series 2 came first through the move above, so it has no previous sibling and CanMoveNodeUp
    // says no.
    Select(u"Series 2");
    driver_->PressKeys("Ctrl+Up"); // the first series: nothing to move, still consumed
    EXPECT_EQ(Children(Node(u"Fonds A")), (Lines{"Series 2", "Series 1", "Series 3"}));
    EXPECT_EQ(Selected(), "Series 2");
    (void)tree;
}

TEST_F(OvTreeViewCommandsTest, DeleteRemovesWhatTheTreeAllowsAndPassesTheRestOn)
{
    TMovableArchiveTree& tree = ShowFocused(u"Series 2");
    const int live = model_.liveData;
    driver_->PressKeys("Del");
    EXPECT_EQ(Children(Node(u"Fonds A")), (Lines{"Series 1", "Series 3"}));
    EXPECT_EQ(ModelChildren(u"Fonds A"), (Lines{"Series 1", "Series 3"}));
    // The node's data goes with the node: exactly one object fewer is alive.
    EXPECT_EQ(model_.liveData, live - 1);

    // A refused delete reaches the native tree and the control's own OnKeyDown.
    struct Keys : TObject
    {
        std::vector<int> down;
        void KeyDown(TObject*, std::uint16_t& key, TShiftState) { down.push_back(key); }
    } keys;
    tree.OnKeyDown = {&keys, &Keys::KeyDown};
    Node(u"Series 1")->Expand(false);
    // Only a series may be deleted, so DeleteSelection returns false for a file and the key is
    // left unconsumed.
    Select(u"File 1.1");
    driver_->PressKeys("Del");
    EXPECT_EQ(keys.down, std::vector<int>{platform::VK_DELETE});
    EXPECT_EQ(Children(Node(u"Series 1")), (Lines{"File 1.1", "File 1.2"}));
}

TEST_F(OvTreeViewCommandsTest, F2EditsTheCaptionUnlessReadOnly)
{
    TMovableArchiveTree& tree = ShowFocused(u"Series 2");
    driver_->PressKeys("F2");
    driver_->RunUntilIdle();
    // Stops the test if no editor opened, since the text typed next would otherwise reach the tree
    // as keys.
    ASSERT_TRUE(tree.TreeView()->IsEditing());
    // Selects the old caption so that the typed text replaces it.
    driver_->PressKeys("Ctrl+A");
    driver_->TypeText(std::string("Series X"));
    driver_->Enter();
    driver_->RunUntilIdle();
    // One entry: the edit was committed once.
    EXPECT_EQ(tree.edited, std::vector<std::u16string>{u"Series X"});
    EXPECT_EQ(Selected(), "Series X");

    // Read-only turns F2 into a key the tree does not use, so it has to arrive in OnKeyDown.
    tree._SetReadOnly(true);
    struct Keys : TObject
    {
        std::vector<int> down;
        void KeyDown(TObject*, std::uint16_t& key, TShiftState) { down.push_back(key); }
    } keys;
    tree.OnKeyDown = {&keys, &Keys::KeyDown};
    driver_->PressKeys("F2");
    driver_->RunUntilIdle();
    EXPECT_FALSE(tree.TreeView()->IsEditing());
    EXPECT_EQ(keys.down, std::vector<int>{platform::VK_F2});
}

TEST_F(OvTreeViewCommandsTest, KeypadStarExpandsEverythingAndSelectsTheFirstNode)
{
    TMovableArchiveTree& tree = ShowFocused(u"Series 2");
    driver_->PressKeys("Multiply");
    // Series 1 and Series 3 lie outside the selected Series 2, so the key expands more than the
    // selected node's own branch.
    for (const char16_t* caption : {u"Fonds A", u"Series 1", u"Series 3"})
        EXPECT_TRUE(Node(caption)->Expanded());
    EXPECT_EQ(Selected(), "Fonds A");
    (void)tree;
}

} // namespace
} // namespace OvVclxTest
