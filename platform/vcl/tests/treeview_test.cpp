// The tree view: nodes with and without a window, the window made again, deletion,
// expansion, selection, sorting, label editing, hit tests, custom drawing and the
// form file's nodes, on a plain top-level window of a test panel.
#include "controls_test_classes.h"
#include "scene_test_util.h"
#include "treeview_scene.h"
#include "winuser_test_util.h"

#include <platform/vcl/comctrls.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace Vcl;
using VclControlsTest::TTestPanel;

// Converts through pointer and length. An empty string may give a null c_str(), and building a
// std::string from a null pointer is undefined, so "" stands in for it, with length 0.
std::string Str(const AnsiString& s)
{
    return std::string(s.c_str() ? s.c_str() : "", std::size_t(s.Length()));
}

// Records the tree's events as "OnExpanding a" and answers them as told.
class Recorder : public TObject
{
public:
    // The tests compare this list whole and in order, so an extra, missing or misplaced event
    // shows up as a difference. Clear it after the preparing steps so that it holds just the
    // action under test.
    std::vector<std::string> log;
    // The answer given to OnChanging, OnExpanding, OnCollapsing and OnEditing alike. While it is
    // false the log still gets the asking event, so a refused action leaves exactly one entry.
    bool allow = true;
    // When not empty, Edited hands this back in place of the typed text; empty means the typed
    // text stands.
    std::string editedTo;

    // Replaces the tree's handlers with this object's methods. Events fired before the call are
    // not logged, so a test chooses by the place of this call which part of its setup is recorded.
    // The recorder has to outlive the tree, or be unhooked, since destroying the tree still fires
    // OnDeletion.
    void Hook(TCustomTreeView* tree)
    {
        tree->OnChanging = TTVChangingEvent(this, &Recorder::Changing);
        tree->OnChange = TTVChangedEvent(this, &Recorder::Changed);
        tree->OnExpanding = TTVExpandingEvent(this, &Recorder::Expanding);
        tree->OnExpanded = TTVExpandedEvent(this, &Recorder::Expanded);
        tree->OnCollapsing = TTVCollapsingEvent(this, &Recorder::Collapsing);
        tree->OnCollapsed = TTVExpandedEvent(this, &Recorder::Collapsed);
        tree->OnDeletion = TTVExpandedEvent(this, &Recorder::Deletion);
        tree->OnEditing = TTVEditingEvent(this, &Recorder::Editing);
        tree->OnEdited = TTVEditedEvent(this, &Recorder::Edited);
    }
    // A null node is written as "nil". That happens for real: when the selection goes away without
    // a successor, OnChanging and OnChange come with no node.
    void Note(const char* what, TTreeNode* node)
    {
        log.push_back(std::string(what) + " " + (node ? Str(node->Text()) : "nil"));
    }
    void Changing(TObject*, TTreeNode* node, bool& allowChange)
    {
        Note("OnChanging", node);
        allowChange = allow;
    }
    void Changed(TObject*, TTreeNode* node) { Note("OnChange", node); }
    void Expanding(TObject*, TTreeNode* node, bool& allowExpansion)
    {
        Note("OnExpanding", node);
        allowExpansion = allow;
    }
    void Expanded(TObject*, TTreeNode* node)
    {
        // The node is expanded, with its children in the window, by now.
        Note(node->Expanded() ? "OnExpanded" : "OnExpanded-but-collapsed", node);
    }
    void Collapsing(TObject*, TTreeNode* node, bool& allowCollapse)
    {
        Note("OnCollapsing", node);
        allowCollapse = allow;
    }
    void Collapsed(TObject*, TTreeNode* node) { Note("OnCollapsed", node); }
    void Deletion(TObject*, TTreeNode* node)
    {
        // The node's data is printed as a number, which is why Fill stores small integers in the
        // pointers: a1 gives "OnDeletion a1 11" and a node without data ends in 0. The "
        // not-deleting" suffix makes every expected string check also that Deleting() is already
        // true inside the handler.
        log.push_back("OnDeletion " + Str(node->Text()) + " " +
                      std::to_string(reinterpret_cast<std::intptr_t>(node->Data())) +
                      (node->Deleting() ? "" : " not-deleting"));
    }
    void Editing(TObject*, TTreeNode* node, bool& allowEdit)
    {
        Note("OnEditing", node);
        // Combines with the answer that came in, so this handler can refuse an edit but cannot
        // allow one that was already refused.
        allowEdit = allowEdit && allow;
    }
    void Edited(TObject*, TTreeNode* node, AnsiString& s)
    {
        // Logged before s is replaced. The left side is therefore the node's old text and the
        // right side what the editor held, whatever editedTo makes of it afterwards.
        log.push_back("OnEdited " + Str(node->Text()) + " -> " + Str(s));
        if (!editedTo.empty())
            s = AnsiString(editedTo.c_str());
    }
};

// The fixture for the tests below. The host panel and the tree belong to owner_; the tree gets no
// window until something asks for its handle, which lets the tests run the same steps with and
// without one. Tests that need nodes call Fill themselves.
class TreeViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        owner_ = CreateOwned<TComponent>(nullptr);
        host_ = Create<TTestPanel>(owner_.get());
        // Set while the host has no window yet, so that the window is created as a top-level popup
        // and needs no parent form.
        host_->popup = true;
        host_->SetBounds(100, 100, 300, 240);
        tree_ = Create<TTreeView>(owner_.get());
        tree_->SetBounds(0, 0, 200, 200);
        tree_->SetParent(host_);
        rec_ = CreateOwned<Recorder>();
    }
    void TearDown() override
    {
        // The controls go first, while rec_ is still alive, because the tree's destruction calls
        // OnDeletion on a hooked recorder. The pump then clears messages still queued from the
        // test.
        owner_.reset();
        WinTest::Pump();
    }
    // a (a1 (a11), a2), b, c (c1)
    void Fill()
    {
        // Makes seven nodes, walked as a, a1, a11, a2, b, c, c1. Data is 1 for a, 11 for a1 and 12
        // for a2, and null for the rest. Calling it again simply overwrites the node pointers, so
        // clear the tree before a second call or the old nodes stay in it.
        TTreeNodes* items = tree_->Items();
        a_ = items->AddObject(nullptr, "a", reinterpret_cast<void*>(1));
        a1_ = items->AddChildObject(a_, "a1", reinterpret_cast<void*>(11));
        a11_ = items->AddChild(a1_, "a11");
        a2_ = items->AddChildObject(a_, "a2", reinterpret_cast<void*>(12));
        // Add takes a sibling, not a parent: b becomes a root beside a, and with nullptr, as for
        // c, the node goes to the end of the roots.
        b_ = items->Add(a_, "b");
        c_ = items->Add(nullptr, "c");
        c1_ = items->AddChild(c_, "c1");
    }
    // The window's item texts under `parent`, walked through the window.
    std::vector<std::string> WindowChildren(platform::HTREEITEM parent = nullptr)
    {
        std::vector<std::string> out;
        // Asking for the handle creates the window if there is none yet, so do not call this in a
        // test that relies on the tree still being without one.
        const platform::HWND h = tree_->Handle();
        // The first item is the first root when no parent is given, otherwise the parent's first
        // child. The loop then follows the window's own sibling links, so the result is the
        // window's order and not that of the node objects.
        auto item = reinterpret_cast<platform::HTREEITEM>(platform::SendMessageW(
            h, platform::TVM_GETNEXTITEM, parent ? platform::TVGN_CHILD : platform::TVGN_ROOT,
            reinterpret_cast<LPARAM>(parent)));
        for (; item; item = reinterpret_cast<platform::HTREEITEM>(platform::SendMessageW(
                         h, platform::TVM_GETNEXTITEM, platform::TVGN_NEXT, reinterpret_cast<LPARAM>(item))))
            out.push_back(Str(tree_->Items()->GetNode(item)->Text()));
        return out;
    }
    // The counterpart of WindowChildren: it walks the node objects' links and needs no window.
    // Comparing the two results shows whether nodes and window agree on the order.
    std::vector<std::string> Texts(TTreeNode* parent = nullptr)
    {
        std::vector<std::string> out;
        for (TTreeNode* n = parent ? parent->GetFirstChild() : tree_->Items()->GetFirstNode(); n;
             n = n->GetNextSibling())
            out.push_back(Str(n->Text()));
        return out;
    }

    // Declared before rec_, so left to the default member destruction the recorder would go first;
    // TearDown resets owner_ explicitly to get the opposite order.
    TOwnedPtr<TComponent> owner_;
    TTestPanel* host_ = nullptr;
    TTreeView* tree_ = nullptr;
    TOwnedPtr<Recorder> rec_;
    // Plain pointers into the tree, set by Fill. They dangle once the node is deleted or the tree
    // is freed or cleared; MoveTo keeps them valid.
    TTreeNode *a_ = nullptr, *a1_ = nullptr, *a11_ = nullptr, *a2_ = nullptr, *b_ = nullptr, *c_ = nullptr,
              *c1_ = nullptr;
};

TEST_F(TreeViewTest, NodesWalkAndCountWithoutAWindowAndTheWindowShowsThem)
{
    Fill();
    EXPECT_FALSE(tree_->HandleAllocated());
    TTreeNodes* items = tree_->Items();
    ASSERT_EQ(items->Count(), 7);
    // Depth first, a parent before its children. AbsoluteIndex counts along this walk, so a2 has
    // absolute index 3 although its Index among a's children is 1.
    const char* walk[] = {"a", "a1", "a11", "a2", "b", "c", "c1"};
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(Str(items->Item(i)->Text()), walk[i]) << i;
        EXPECT_EQ(items->Item(i)->AbsoluteIndex(), i);
    }
    EXPECT_EQ(items->Item(2), a11_); // backwards after a forward walk
    EXPECT_EQ(a11_->Level(), 2);
    EXPECT_EQ(a2_->Index(), 1);
    EXPECT_EQ(a2_->GetPrevSibling(), a1_);
    EXPECT_EQ(a11_->GetNext(), a2_);
    EXPECT_EQ(a2_->GetPrev(), a11_);
    EXPECT_EQ(b_->GetPrev(), a2_);
    EXPECT_TRUE(a11_->HasAsParent(a_));
    // A node does not count as its own parent.
    EXPECT_FALSE(a_->HasAsParent(a_));
    EXPECT_EQ(a_->IndexOf(a2_), 1);
    EXPECT_EQ(a_->GetLastChild(), a2_);
    // Collapsed, so the visible walk passes over the children.
    EXPECT_EQ(a_->GetNextVisible(), b_);
    EXPECT_EQ(b_->GetPrevVisible(), a_);
    EXPECT_FALSE(a11_->IsVisible());

    // The first values outside the valid range 0 to 6 on either side.
    for (int bad : {-1, 7}) {
        try {
            items->Item(bad);
            ADD_FAILURE() << bad;
        } catch (const ETreeViewError& e) {
            EXPECT_STREQ(e.what(), "Invalid index");
        }
    }
    try {
        // a has two children, so 5 is out of range. The node's Item reports this as EListError
        // with the index in the text, unlike the Item of the node collection, which throws
        // ETreeViewError with a fixed text.
        a_->Item(5);
        ADD_FAILURE();
    } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), "List index out of bounds (5)");
    }

    // The window shows every node, in order, each item holding its node.
    const platform::HWND h = tree_->Handle();
    EXPECT_EQ(platform::SendMessageW(h, platform::TVM_GETCOUNT, 0, 0), 7);
    EXPECT_EQ(WindowChildren(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(WindowChildren(a_->ItemId()), (std::vector<std::string>{"a1", "a2"}));
    EXPECT_EQ(items->GetNode(a11_->ItemId()), a11_);
    // Added with a window: each place.
    TTreeNode* first = items->AddFirst(b_, "first");
    // Insert puts the new node before the given one, while AddFirst above takes b merely to name
    // the sibling list and puts the node at that list's start. AddChildFirst does the same under a
    // parent.
    TTreeNode* before = items->Insert(c_, "before-c");
    TTreeNode* childFirst = items->AddChildFirst(a_, "a0");
    EXPECT_EQ(WindowChildren(), (std::vector<std::string>{"first", "a", "b", "before-c", "c"}));
    EXPECT_EQ(WindowChildren(a_->ItemId()), (std::vector<std::string>{"a0", "a1", "a2"}));
    // Both sides must have put the three new nodes in the same places, and the count rises from 7
    // to 10.
    EXPECT_EQ(Texts(), WindowChildren());
    EXPECT_EQ(items->Count(), 10);
    EXPECT_TRUE(first && before && childFirst);
}

TEST_F(TreeViewTest, AWindowMadeAgainKeepsTheNodesTheirExpansionAndTheSelection)
{
    Fill();
    rec_->Hook(tree_);
    tree_->Handle();
    // Builds the state that has to survive: an expanded node, a changed image index and a
    // selection on a child of a collapsed node.
    a_->Expand(false);
    a1_->SetImageIndex(3);
    c1_->SetSelected(true);
    // Drops the events of the setup, so that whatever is in the log at the end was fired by making
    // the window again.
    rec_->log.clear();
    // Item handles belong to the window. A handle kept across RecreateWnd is stale, so code has to
    // ask the node for ItemId again, as the next checks do.
    const platform::HTREEITEM oldItem = a1_->ItemId();
    tree_->RecreateWnd();
    EXPECT_NE(a1_->ItemId(), oldItem);
    EXPECT_EQ(tree_->Items()->GetNode(a1_->ItemId()), a1_);
    EXPECT_TRUE(a_->Expanded());
    EXPECT_EQ(tree_->Selected(), c1_);
    EXPECT_TRUE(c_->Expanded()); // the selection was made visible
    EXPECT_EQ(a1_->ImageIndex(), 3);
    EXPECT_EQ(tree_->Items()->Count(), 7);
    // No node went and nothing changed for the user.
    EXPECT_EQ(rec_->log, std::vector<std::string>{});
}

TEST_F(TreeViewTest, DeletionTellsDescendantsFirstWithTheirDataWithAndWithoutAWindow)
{
    // The second pass uses the same tree, which the first pass left empty, but with a window. The
    // order of events has to be the same in both.
    for (bool window : {false, true}) {
        SCOPED_TRACE(window);
        tree_->Items()->Clear();
        Fill();
        rec_->Hook(tree_);
        if (window)
            tree_->Handle();
        a_->Delete();
        // Children come before their parent, and siblings in their own order: a11 (no data, so 0),
        // a1, a2, then a. Four of the seven nodes go, leaving b, c and c1.
        EXPECT_EQ(rec_->log, (std::vector<std::string>{"OnDeletion a11 0", "OnDeletion a1 11",
                                                       "OnDeletion a2 12", "OnDeletion a 1"}));
        EXPECT_EQ(tree_->Items()->Count(), 3);
        EXPECT_EQ(Texts(), (std::vector<std::string>{"b", "c"}));
        rec_->log.clear();
        c_->DeleteChildren();
        EXPECT_EQ(rec_->log, (std::vector<std::string>{"OnDeletion c1 0"}));
        EXPECT_FALSE(c_->HasChildren());
        rec_->log.clear();
        // c1 went with DeleteChildren, so just b and c are left to be told.
        tree_->Items()->Clear();
        EXPECT_EQ(rec_->log, (std::vector<std::string>{"OnDeletion b 0", "OnDeletion c 0"}));
        EXPECT_EQ(tree_->Items()->Count(), 0);
        EXPECT_EQ(tree_->Items()->GetFirstNode(), nullptr);
        rec_->log.clear();
    }
    // The tree's destruction tells every node while the handlers can run.
    Fill();
    // The recorder is still hooked from the last pass and its log was cleared, so the seven
    // entries come from destroying the tree alone.
    tree_->Free();
    tree_ = nullptr;
    EXPECT_EQ(rec_->log.size(), 7u);
}

TEST_F(TreeViewTest, ProgrammaticExpansionFiresTheEventsOncePerChangeAndCanBeRefused)
{
    Fill();
    tree_->Handle();
    rec_->Hook(tree_);
    a_->Expand(false);
    a_->Collapse(false);
    // The second expansion is the case that matters. The window itself sends its expanding notices
    // just for a node's first expansion, so the tree has to fire the events for later ones.
    // SetExpanded(true) on an already expanded node adds nothing, which gives six entries and not
    // eight.
    a_->SetExpanded(true); // expanded once already: the window would not tell
    a_->SetExpanded(true); // no change
    EXPECT_EQ(rec_->log, (std::vector<std::string>{"OnExpanding a", "OnExpanded a", "OnCollapsing a",
                                                   "OnCollapsed a", "OnExpanding a", "OnExpanded a"}));
    rec_->log.clear();
    // A refusal stops after the question: there is no OnExpanded, and the node stays collapsed.
    rec_->allow = false;
    c_->Expand(false);
    EXPECT_FALSE(c_->Expanded());
    EXPECT_EQ(rec_->log, (std::vector<std::string>{"OnExpanding c"}));
    rec_->allow = true;
    rec_->log.clear();
    // a is expanded already and b, a11, a2 and c1 have no children, so a1 and c are the two nodes
    // that change and tell.
    tree_->FullExpand();
    EXPECT_TRUE(a1_->Expanded() && c_->Expanded());
    EXPECT_EQ(rec_->log,
              (std::vector<std::string>{"OnExpanding a1", "OnExpanded a1", "OnExpanding c", "OnExpanded c"}));
    tree_->FullCollapse();
    EXPECT_FALSE(a_->Expanded() || a1_->Expanded() || c_->Expanded());
    // The user's toggle through the window comes in the notices' order.
    rec_->log.clear();
    platform::SendMessageW(tree_->Handle(), platform::TVM_EXPAND, platform::TVE_EXPAND,
                           reinterpret_cast<LPARAM>(b_->ItemId()));
    EXPECT_EQ(rec_->log, std::vector<std::string>{}); // b has no children
    // A placeholder child: HasChildren shows a button before there are children.
    b_->SetHasChildren(true);
    EXPECT_TRUE(b_->HasChildren());
}

TEST_F(TreeViewTest, SelectingAsksOnChangingAndTellsOnChange)
{
    Fill();
    tree_->Handle();
    rec_->Hook(tree_);
    // Selecting a node two levels down expands a and a1 to make it visible. The expected log holds
    // the two selection events alone, so this implied expansion adds no OnExpanding or OnExpanded
    // entry.
    tree_->SetSelected(a11_);
    EXPECT_EQ(tree_->Selected(), a11_);
    EXPECT_TRUE(a11_->Selected());
    EXPECT_TRUE(a11_->IsVisible()); // its parents expanded
    EXPECT_EQ(rec_->log, (std::vector<std::string>{"OnChanging a11", "OnChange a11"}));
    rec_->log.clear();
    // With the answer false, OnChanging b is logged, no OnChange follows, and the selection stays
    // on a11.
    rec_->allow = false;
    b_->SetSelected(true);
    EXPECT_EQ(tree_->Selected(), a11_);
    EXPECT_EQ(rec_->log, (std::vector<std::string>{"OnChanging b"}));
    rec_->allow = true;
    rec_->log.clear();
    // Deleting the selection moves it to the next sibling, with the events.
    tree_->SetSelected(a1_);
    rec_->log.clear();
    a1_->Delete();
    EXPECT_EQ(tree_->Selected(), a2_);
    // The selection moves to a2 before the nodes go, and the deletion events follow, child first.
    // A handler of OnChange can therefore run while the doomed nodes still exist.
    EXPECT_EQ(rec_->log, (std::vector<std::string>{"OnChanging a2", "OnChange a2", "OnDeletion a11 0",
                                                   "OnDeletion a1 11"}));
    // The drop target is a mark of its own beside the selection; setting it to null takes it away.
    tree_->SetDropTarget(c_);
    EXPECT_EQ(tree_->DropTarget(), c_);
    EXPECT_TRUE(c_->DropTarget());
    tree_->SetDropTarget(nullptr);
    EXPECT_EQ(tree_->DropTarget(), nullptr);
}

// What an OnDeletion handler sees of the tree: the node, its place, the count and
// every node still linked (walk order), and the window's roots.
class MidwayLook : public TObject
{
public:
    std::vector<std::string> log;
    // Has to be set before the handler is hooked, since the handler walks this tree rather than
    // going through the sender.
    TCustomTreeView* tree = nullptr;
    // Left null when the case runs without a window. Asking for the window's roots would otherwise
    // create the window in the middle of a deletion and change what is tested.
    std::vector<std::string> (*windowRoots)(TCustomTreeView*) = nullptr;

    // Writes one line per deleted node, for example "a2 at 0 count 5: a* a2 b* c* c1 | a b c". The
    // node being told is still counted and linked at this moment; those told before it are gone
    // from the count, the walk and the sibling indexes.
    void Deletion(TObject*, TTreeNode* node)
    {
        std::string line = Str(node->Text()) + " at " + std::to_string(node->Index()) + " count " +
                           std::to_string(tree->Items()->Count()) + ":";
        // Walks the whole tree from inside the handler. A link still leading to a node already
        // removed would make this walk wrong or crash, so the walk is itself part of the check.
        for (TTreeNode* n = tree->Items()->GetFirstNode(); n; n = n->GetNext())
            line += " " + Str(n->Text()) + (n->Parent() ? "" : "*");
        if (windowRoots) {
            line += " |";
            for (const std::string& r : windowRoots(tree))
                line += " " + r;
        }
        log.push_back(line);
    }
};

TEST_F(TreeViewTest, AHandlerMidwayInADeletionSeesTheDeletedNodesGoneAndTheRestLinked)
{
    // Roots are starred; after "|" the window's roots (with a window).
    struct Case
    {
        const char* name;
        bool window;
        enum Act
        {
            Clear,
            DeleteA,
            DeleteB,
            DeleteChildrenOfA,
            Destroy
        } act;
        // One line for each OnDeletion, in the order of the calls.
        std::vector<std::string> seen;
    };
    // In the Clear case a11 goes first at count 7; a1 then sees count 6 and no a11, and a2 sees
    // itself at index 0 because a1 has left. DeleteChildren runs backwards instead: a2 is told
    // first, still at index 1, then a11 and a1. In the window a root disappears after its own
    // event: a is still listed in its line and missing from b's.
    const Case cases[] = {
        {"Clear",
         false,
         Case::Clear,
         {"a11 at 0 count 7: a* a1 a11 a2 b* c* c1", "a1 at 0 count 6: a* a1 a2 b* c* c1",
          "a2 at 0 count 5: a* a2 b* c* c1", "a at 0 count 4: a* b* c* c1", "b at 0 count 3: b* c* c1",
          "c1 at 0 count 2: c* c1", "c at 0 count 1: c*"}},
        {"Clear",
         true,
         Case::Clear,
         {"a11 at 0 count 7: a* a1 a11 a2 b* c* c1 | a b c", "a1 at 0 count 6: a* a1 a2 b* c* c1 | a b c",
          "a2 at 0 count 5: a* a2 b* c* c1 | a b c", "a at 0 count 4: a* b* c* c1 | a b c",
          "b at 0 count 3: b* c* c1 | b c", "c1 at 0 count 2: c* c1 | c", "c at 0 count 1: c* | c"}},
        {"Delete a",
         true,
         Case::DeleteA,
         {"a11 at 0 count 7: a* a1 a11 a2 b* c* c1 | a b c", "a1 at 0 count 6: a* a1 a2 b* c* c1 | a b c",
          "a2 at 0 count 5: a* a2 b* c* c1 | a b c", "a at 0 count 4: a* b* c* c1 | a b c"}},
        {"Delete b", false, Case::DeleteB, {"b at 1 count 7: a* a1 a11 a2 b* c* c1"}},
        {"DeleteChildren a",
         true,
         Case::DeleteChildrenOfA,
         {"a2 at 1 count 7: a* a1 a11 a2 b* c* c1 | a b c", "a11 at 0 count 6: a* a1 a11 b* c* c1 | a b c",
          "a1 at 0 count 5: a* a1 b* c* c1 | a b c"}},
        {"destroy",
         true,
         Case::Destroy,
         {"a11 at 0 count 7: a* a1 a11 a2 b* c* c1 | a b c", "a1 at 0 count 6: a* a1 a2 b* c* c1 | a b c",
          "a2 at 0 count 5: a* a2 b* c* c1 | a b c", "a at 0 count 4: a* b* c* c1 | a b c",
          "b at 0 count 3: b* c* c1 | b c", "c1 at 0 count 2: c* c1 | c", "c at 0 count 1: c* | c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.window ? " with a window" : ""));
        // A new tree each time, without a window until asked for one.
        if (tree_)
            tree_->Free();
        // A fresh tree for each case, because the Destroy case frees the tree and a tree that once
        // had a window would spoil the cases that must run without one.
        tree_ = Create<TTreeView>(owner_.get());
        tree_->SetParent(host_);
        Fill();
        // Lives for one round of the loop, so no handler may point to it once the round ends.
        auto look = CreateOwned<MidwayLook>();
        look->tree = tree_;
        if (c.window) {
            tree_->Handle();
            // Captures nothing, as it has to convert to the plain function pointer in MidwayLook;
            // the tree comes in as a parameter.
            look->windowRoots = [](TCustomTreeView* tree) {
                std::vector<std::string> out;
                const platform::HWND h = tree->Handle();
                for (auto item = reinterpret_cast<platform::HTREEITEM>(
                         platform::SendMessageW(h, platform::TVM_GETNEXTITEM, platform::TVGN_ROOT, 0));
                     item;
                     item = reinterpret_cast<platform::HTREEITEM>(platform::SendMessageW(
                         h, platform::TVM_GETNEXTITEM, platform::TVGN_NEXT, reinterpret_cast<LPARAM>(item))))
                    out.push_back(Str(tree->Items()->GetNode(item)->Text()));
                return out;
            };
        }
        // Hooked after Fill and after the window is made, directly before the action.
        tree_->OnDeletion = TTVExpandedEvent(look.get(), &MidwayLook::Deletion);
        switch (c.act) {
        case Case::Clear:
            tree_->Items()->Clear();
            break;
        case Case::DeleteA:
            a_->Delete();
            break;
        case Case::DeleteB:
            b_->Delete();
            break;
        case Case::DeleteChildrenOfA:
            a_->DeleteChildren();
            break;
        case Case::Destroy:
            tree_->Free();
            // The tree is gone. Null tells the lines below, and TearDown's owner, that there is
            // nothing more to do through this pointer.
            tree_ = nullptr;
            break;
        }
        EXPECT_EQ(look->log, c.seen);
        // The tree outlives the look object. Without this reset, freeing the tree in the next
        // round would call a handler on a destroyed object.
        if (tree_)
            tree_->OnDeletion = nullptr;
    }
}

TEST_F(TreeViewTest, IndexesStayRightThroughFirstLastAndMiddleChangesOfASiblingList)
{
    // Each step, then the roots as "text:Index" with the siblings' links checked.
    TTreeNodes* items = tree_->Items();
    for (bool window : {false, true}) {
        SCOPED_TRACE(window);
        items->Clear();
        // The first pass keeps to the node objects; from here on, in the second, each change has
        // to reach the window too.
        if (window)
            tree_->Handle();
        for (const char* s : {"p", "q", "r", "s"})
            items->Add(nullptr, s);
        // Returns the roots as one string, such as "q:0 r:1 s:2 ", and checks on the way that each
        // backward link names the node just visited. Both directions of the list and the indexes
        // are tested in one walk.
        const auto roots = [&] {
            std::string out;
            TTreeNode* prev = nullptr;
            for (TTreeNode* n = items->GetFirstNode(); n; prev = n, n = n->GetNextSibling()) {
                EXPECT_EQ(n->GetPrevSibling(), prev) << Str(n->Text());
                out += Str(n->Text()) + ":" + std::to_string(n->Index()) + " ";
            }
            return out;
        };
        // Removing the first of p, q, r, s shifts the index of every sibling that remains.
        items->GetFirstNode()->Delete();
        EXPECT_EQ(roots(), "q:0 r:1 s:2 ");
        // The second AddFirst goes in front of the first, so n ends up before o.
        items->AddFirst(nullptr, "o");
        items->AddFirst(nullptr, "n");
        EXPECT_EQ(roots(), "n:0 o:1 q:2 r:3 s:4 ");
        items->Item(3)->Delete(); // r, in the middle
        // With r gone, Item(2) is q, and p goes in before it. The roots have no children here, so
        // the absolute index equals the sibling index.
        items->Insert(items->Item(2), "p");
        EXPECT_EQ(roots(), "n:0 o:1 p:2 q:3 s:4 ");
        // Item(4) is s, the last root, and moves to the front: s, n, o, p, q. The next line takes
        // the second root, n, to the end, since with no destination naAdd means the end of the
        // roots. The result is s, o, p, q, n.
        items->Item(4)->MoveTo(items->GetFirstNode(), naAddFirst);
        items->GetFirstNode()->GetNextSibling()->MoveTo(nullptr, naAdd);
        EXPECT_EQ(roots(), "s:0 o:1 p:2 q:3 n:4 ");
        // Empties the list from its head down to the last node. The z added afterwards must find a
        // list without leftover links and start again at index 0.
        while (items->GetFirstNode())
            items->GetFirstNode()->Delete();
        items->Add(nullptr, "z");
        EXPECT_EQ(roots(), "z:0 ");
        if (window) {
            EXPECT_EQ(WindowChildren(), (std::vector<std::string>{"z"}));
        }
    }
}

TEST_F(TreeViewTest, ClearingTellsEachNodeAndTheSelectionGoingOnce)
{
    Fill();
    tree_->Handle();
    // Selected before the recorder is hooked, so that this selection's own events stay out of the
    // log.
    tree_->SetSelected(b_);
    rec_->Hook(tree_);
    tree_->Items()->Clear();
    // The window tells the selection's going first, then every item's.
    EXPECT_EQ(rec_->log, (std::vector<std::string>{"OnChanging nil", "OnChange nil", "OnDeletion a11 0",
                                                   "OnDeletion a1 11", "OnDeletion a2 12", "OnDeletion a 1",
                                                   "OnDeletion b 0", "OnDeletion c1 0", "OnDeletion c 0"}));
    // Clearing leaves no selection behind, not even a pointer to the deleted b.
    EXPECT_EQ(tree_->Selected(), nullptr);
}

TEST_F(TreeViewTest, SortingOrdersTheNodesAndTheWindowAlike)
{
    struct Case
    {
        const char* name;
        TSortType sort;
        bool byCompare;
        std::vector<std::string> expected;
    };
    // The nodes are added as b, Delta, a, and Charlie comes last, after sorting is switched on. A
    // case-sensitive order would put Charlie and Delta before a; the expected lists show that case
    // is ignored.
    const Case cases[] = {
        {"none", stNone, false, {"b", "Delta", "a", "Charlie"}},
        {"text, case ignored", stText, false, {"a", "b", "Charlie", "Delta"}},
        {"both", stBoth, false, {"a", "b", "Charlie", "Delta"}},
        {"OnCompare, reversed", stText, true, {"Delta", "Charlie", "b", "a"}},
    };
    struct Reverse : TObject
    {
        void Compare(TObject*, TTreeNode* n1, TTreeNode* n2, std::intptr_t, int& result)
        {
            // Negating the usual comparison turns the order round, so the result shows whether
            // OnCompare was used or the built-in text order.
            result = -AnsiCompareText(n1->Text(), n2->Text());
        }
    } reverse;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sorting is switched off before the nodes go in. If the type of the previous case were
        // still set, the three nodes would be placed in sorted order at once and SetSortType below
        // would have nothing to do.
        tree_->SetSortType(stNone);
        tree_->Items()->Clear();
        tree_->OnCompare = c.byCompare ? TTVCompareEvent(&reverse, &Reverse::Compare) : TTVCompareEvent();
        tree_->Handle();
        for (const char* s : {"b", "Delta", "a"})
            tree_->Items()->Add(nullptr, s);
        // Sorts the nodes that are already there; the one added on the next line has to find its
        // place by itself.
        tree_->SetSortType(c.sort);
        tree_->Items()->Add(nullptr, "Charlie"); // goes to its place when sorting by text
        EXPECT_EQ(Texts(), c.expected);
        EXPECT_EQ(WindowChildren(), c.expected);
    }
    // Setting a text re-sorts its siblings; AlphaSort sorts whatever SortType says.
    tree_->OnCompare = nullptr;
    // The sort type is still stText from the last case. Taking OnCompare away did not sort anew,
    // so the first node is still Delta; setting its text triggers the sort, now in ascending
    // order.
    tree_->Items()->GetFirstNode()->SetText("zulu"); // "Delta" under the reversed case
    EXPECT_EQ(Texts(), (std::vector<std::string>{"a", "b", "Charlie", "zulu"}));
    tree_->SetSortType(stNone);
    // With stNone a changed text leaves the node where it is: "zz" stays first, in the place that
    // "a" had.
    tree_->Items()->GetFirstNode()->SetText("zz");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"zz", "b", "Charlie", "zulu"}));
    tree_->AlphaSort();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"b", "Charlie", "zulu", "zz"}));
    EXPECT_EQ(WindowChildren(), Texts());
    // CustomSort by the nodes' data.
    int order = 4;
    // Counts down along the list: b gets 4, Charlie 3, zulu 2 and zz 1. An ascending sort by these
    // values therefore reverses the list.
    for (TTreeNode* n = tree_->Items()->GetFirstNode(); n; n = n->GetNextSibling())
        n->SetData(reinterpret_cast<void*>(std::intptr_t(order--)));
    // The subtraction gives a comparison result by its sign. It cannot overflow for the small
    // values stored here, but it would not do for arbitrary pointers cut down to int.
    tree_->CustomSort([](std::intptr_t a, std::intptr_t b, std::intptr_t) { return int(a - b); }, 0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"zz", "zulu", "Charlie", "b"}));
    EXPECT_EQ(WindowChildren(), Texts());
}

TEST_F(TreeViewTest, MoveToKeepsTheNodeObjectsAndTheirSubtree)
{
    Fill();
    tree_->Handle();
    const struct
    {
        // Where a goes in relation to c. naAddChild and naAddChildFirst make it c's last or first
        // child, naAdd and naAddFirst the last or first in c's sibling list, and naInsert the
        // sibling directly before c.
        TNodeAttachMode mode;
        std::vector<std::string> roots;
        std::vector<std::string> underC;
    } cases[] = {
        {naAddChild, {"b", "c"}, {"c1", "a"}}, {naAddChildFirst, {"b", "c"}, {"a", "c1"}},
        {naAdd, {"b", "c", "a"}, {"c1"}},      {naAddFirst, {"a", "b", "c"}, {"c1"}},
        {naInsert, {"b", "a", "c"}, {"c1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        // The subtree has to move along: a keeps a1 and a2, a11 stays under a1, and the count
        // stays 7. The same node pointers are used for all rounds, so the move must not make nodes
        // anew.
        a_->MoveTo(c_, c.mode);
        EXPECT_EQ(Texts(), c.roots);
        EXPECT_EQ(WindowChildren(), c.roots);
        EXPECT_EQ(Texts(c_), c.underC);
        EXPECT_EQ(WindowChildren(c_->ItemId()), c.underC);
        EXPECT_EQ(Texts(a_), (std::vector<std::string>{"a1", "a2"}));
        EXPECT_EQ(a11_->Parent(), a1_);
        // The item in the window may be a different one after the move, so the handle is asked
        // from the node and then looked up backwards.
        EXPECT_EQ(tree_->Items()->GetNode(a11_->ItemId()), a11_);
        EXPECT_EQ(tree_->Items()->Count(), 7);
        // Puts a before b again, which restores the roots a, b, c that each round starts from.
        a_->MoveTo(b_, naInsert); // back to the start
    }
    // Into itself or its subtree: refused, nothing moved.
    for (const auto& [destination, mode] :
         {std::pair{a1_, naAddChild}, std::pair{a11_, naAdd}, std::pair{a_, naInsert}}) {
        try {
            // The three destinations are a's own child, a node deeper in its subtree, and a
            // itself. Allowing one of them would cut the subtree off from the roots or link it in
            // a circle.
            a_->MoveTo(destination, mode);
            ADD_FAILURE();
        } catch (const ETreeViewError& e) {
            EXPECT_STREQ(e.what(), "A node cannot be moved into itself or its descendants");
        }
        // Checked after the exception: the refusal has to come before any link or window item is
        // touched.
        EXPECT_EQ(Texts(), (std::vector<std::string>{"a", "b", "c"}));
        EXPECT_EQ(a1_->Parent(), a_);
        EXPECT_EQ(WindowChildren(a_->ItemId()), (std::vector<std::string>{"a1", "a2"}));
    }
}

TEST_F(TreeViewTest, LabelEditingAsksOnEditingAndTakesTheEditedText)
{
    Fill();
    // Shows the host without activating it.
    platform::ShowWindow(host_->Handle(), platform::SW_SHOWNA);
    WinTest::Pump();
    rec_->Hook(tree_);
    ASSERT_TRUE(b_->EditText());
    EXPECT_TRUE(tree_->IsEditing());
    // The editor is a child window made by the tree view for the time of the edit, so its handle
    // has to be asked for while editing is going on.
    const auto edit = reinterpret_cast<platform::HWND>(
        platform::SendMessageW(tree_->Handle(), platform::TVM_GETEDITCONTROL, 0, 0));
    // Goes in as UTF-16 and reaches OnEdited as an AnsiString, where the expected log has the one
    // byte E9 for the accented letter.
    platform::SetWindowTextW(edit, u"b\u00E9");
    rec_->editedTo = "bee";
    // False means not cancelled: the text is taken over and OnEdited runs. Its handler answers
    // "bee", and that is what the node gets instead of the text in the editor.
    b_->EndEdit(false);
    EXPECT_FALSE(tree_->IsEditing());
    EXPECT_EQ(rec_->log, (std::vector<std::string>{"OnEditing b", "OnEdited b -> b\xE9"}));
    EXPECT_EQ(Str(b_->Text()), "bee");
    // Cancelled: no OnEdited. Read-only: refused before OnEditing can allow it.
    rec_->log.clear();
    ASSERT_TRUE(b_->EditText());
    b_->EndEdit(true);
    EXPECT_EQ(rec_->log, (std::vector<std::string>{"OnEditing bee"}));
    tree_->SetReadOnly(true);
    EXPECT_FALSE(b_->EditText());
    EXPECT_FALSE(tree_->IsEditing());
}

TEST_F(TreeViewTest, HitTestsFollowTheColumnsOfIndentStateImageImageAndLabel)
{
    Fill();
    // Without a border the client area is the full 200 pixels of the control and begins at x 0,
    // which the expected numbers rest on.
    tree_->SetBorderStyle(TBorderStyle::bsNone);
    tree_->SetImages(VclTreeViewScene::Squares(owner_.get()));
    tree_->SetStateImages(VclTreeViewScene::Squares(owner_.get()));
    a1_->SetStateIndex(0); // the window's state image 1
    tree_->Handle();
    a_->Expand(false);
    // a1: level 1, its column at 2 x 19, its button centred half an indent left of it.
    const TRect label = a1_->DisplayRect(true);
    const TRect row = a1_->DisplayRect(false);
    // Two indents of 19, the state image of 16, the image of 16 and a gap of 3 give 73.
    EXPECT_EQ(label.left, 2 * 19 + 16 + 16 + 3);
    EXPECT_EQ(row.left, 0);
    EXPECT_EQ(row.right, 200);
    EXPECT_EQ(row.top, label.top);
    const platform::HDC dc = platform::GetDC(tree_->Handle());
    // Measures with the tree's own font, since a fresh device context has a different one
    // selected. The old object goes back in before the context is released.
    const platform::HGDIOBJ old = platform::SelectObject(dc, tree_->Font()->Handle());
    platform::SIZE text{};
    platform::GetTextExtentPoint32W(dc, u"a1", 2, &text);
    platform::SelectObject(dc, old);
    platform::ReleaseDC(tree_->Handle(), dc);
    // The label is 4 pixels wider than its text.
    EXPECT_EQ(label.right - label.left, text.cx + 4);
    const int y = (row.top + row.bottom) / 2;
    // The points follow from the same columns: the button at 38 - 9 = 29, the state image at 46
    // (it covers 38 to 53), the image at 62 (54 to 69), and the label 2 pixels inside its left
    // edge at 75.
    const struct
    {
        const char* name;
        int x, y;
        // True where GetNodeAt should find a1. The button, the indent and the space right of the
        // label lie in a1's row but do not count as the node itself.
        bool node;
        THitTests tests;
    } cases[] = {
        {"button", 2 * 19 - 19 / 2, y, false, {htOnButton}},
        {"indent left of the button", 5, y, false, {htOnIndent}},
        {"state image", 2 * 19 + 8, y, true, {htOnStateIcon, htOnItem}},
        {"image", 2 * 19 + 16 + 8, y, true, {htOnIcon, htOnItem}},
        {"label", label.left + 2, y, true, {htOnLabel, htOnItem}},
        {"right of the label", label.right + 5, y, false, {htOnRight}},
        {"below the rows", 5, 190, false, {htNowhere}},
        {"above the client", 5, -5, false, {htAbove}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tree_->GetNodeAt(c.x, c.y), c.node ? a1_ : nullptr);
        EXPECT_EQ(tree_->GetHitTestInfoAt(c.x, c.y).Bits(), c.tests.Bits());
    }
    // With row select the space right of the label belongs to the node as well.
    tree_->SetRowSelect(true);
    EXPECT_EQ(tree_->GetNodeAt(label.right + 5, y), a1_);
    // a1 is collapsed, so a11 has no place in the window and its rectangle comes back with right
    // at 0.
    EXPECT_EQ(a11_->DisplayRect(true).right, 0); // not shown
}

// Records the advanced item stages of A, B and C, draws a red down arrow after B,
// skips B's default drawing when told, and draws C's text in red.
class StageDrawer : public TObject
{
public:
    std::vector<std::string> log;
    // Set between two repaints to compare B with and without its default drawing.
    bool skipB = false;
    // Runs before and after each item's default drawing. The line it logs names the stage and the
    // state, such as "B pre selected focused highlight".
    void Advanced(TCustomTreeView* sender, TTreeNode* node, TCustomDrawState state, TCustomDrawStage stage,
                  bool&, bool& defaultDraw)
    {
        const std::string text = Str(node->Text());
        std::string line = text + (stage == cdPrePaint ? " pre" : " post");
        if (state.Contains(cdsSelected))
            line += " selected";
        if (state.Contains(cdsFocused))
            line += " focused";
        // Looked at before the painting alone: at that point the canvas brush already has the
        // colour the control is going to use for the row, so a handler can read it or change it.
        if (stage == cdPrePaint && sender->Canvas()->Brush()->Color() == clHighlight)
            line += " highlight";
        log.push_back(line);
        // Turns off the row's default drawing. As the expected log shows, the post-paint call for
        // that item does not come either, so the arrow below is not drawn.
        if (text == "B" && stage == cdPrePaint && skipB)
            defaultDraw = false;
        if (text == "B" && stage == cdPostPaint) {
            const TRect row = node->DisplayRect(false);
            // The arrow's axis: the indent of the node's level and 17 pixels more. For the root B,
            // whose row starts at 0, x is 17.
            const int x = row.left + node->Level() * 19 + 1 + 16, y = (row.top + row.bottom) / 2;
            // A shaft from x - 1 to x + 1, going 3 pixels down from y, then a head 3 pixels wide
            // to either side that narrows to its tip at y + 6.
            const TPoint arrow[] = {{x - 1, y}, {x + 1, y},     {x + 1, y + 3}, {x + 3, y + 3},
                                    {x, y + 6}, {x - 3, y + 3}, {x - 1, y + 3}};
            // Brush and pen get the same red, so that the outline of the polygon does not stand
            // out from its filling.
            sender->Canvas()->Brush()->SetColor(clRed);
            sender->Canvas()->Pen()->SetColor(clRed);
            sender->Canvas()->Polygon(arrow);
        }
    }
    void Item(TCustomTreeView* sender, TTreeNode* node, TCustomDrawState, bool&)
    {
        // Changes the canvas font for C alone; the control then draws this label with the changed
        // colour.
        if (Str(node->Text()) == "C")
            sender->Canvas()->Font()->SetColor(clRed);
    }
};

TEST_F(TreeViewTest, TheItemStagesSeeTheStateAndDrawAfterTheControl)
{
    tree_->SetBorderStyle(TBorderStyle::bsNone);
    // Keeps the selection painted when the focus leaves the tree, which the second half of the
    // test needs.
    tree_->SetHideSelection(false);
    tree_->Items()->Add(nullptr, "A");
    TTreeNode* b = tree_->Items()->Add(nullptr, "B");
    TTreeNode* c = tree_->Items()->Add(nullptr, "C");
    // A second control, to the right of the 200 pixel wide tree, that can take the focus away from
    // it.
    auto* other = Create<TTestPanel>(owner_.get());
    other->SetBounds(210, 0, 50, 50);
    other->SetParent(host_);
    StageDrawer drawer;
    tree_->OnAdvancedCustomDrawItem = TTVAdvancedCustomDrawItemEvent(&drawer, &StageDrawer::Advanced);
    tree_->OnCustomDrawItem = TTVCustomDrawItemEvent(&drawer, &StageDrawer::Item);
    tree_->SetSelected(b);
    platform::ShowWindow(host_->Handle(), platform::SW_SHOWNA);
    platform::SetFocus(tree_->Handle());
    WinTest::Pump();
    // Empties the log, marks the whole client area as needing paint and has it painted at once:
    // UpdateWindow sends the paint message directly, so log and pixels belong to the same drawing.
    const auto repaint = [&] {
        drawer.log.clear();
        platform::InvalidateRect(tree_->Handle(), nullptr, 1);
        platform::UpdateWindow(tree_->Handle());
        return WinTest::Pixels(tree_->Handle());
    };
    std::vector<std::uint32_t> pixels = repaint();
    // Selected and focused are reported at both stages, highlight at the first alone, because the
    // handler looks at the brush just there.
    EXPECT_EQ(drawer.log, (std::vector<std::string>{"A pre", "A post", "B pre selected focused highlight",
                                                    "B post selected focused", "C pre", "C post"}));
    // The picture is one array, row after row, 200 pixels wide like the borderless tree: the point
    // (17, 20) is at index 4017.
    const auto at = [&](int x, int y) { return pixels[std::size_t(y * 200 + x)]; };
    const TRect row = b->DisplayRect(false);
    // The same axis as in the handler, for level 0. The point (x, y) is on the shaft, (x, y + 4)
    // inside the head, and (x + 4, y) beside the shaft, where the background must be untouched.
    const int x = 1 + 16, y = (row.top + row.bottom) / 2;
    const std::uint32_t window = WinTest::Px(platform::GetSysColor(platform::COLOR_WINDOW));
    EXPECT_EQ(at(x, y), 0xFF0000u);
    EXPECT_EQ(at(x, y + 4), 0xFF0000u);
    EXPECT_EQ(at(x + 4, y), window);
    // C's text: red pixels, and nothing else but the background.
    const TRect label = c->DisplayRect(true);
    // Counts the pixels of C's label. Finding any colour besides red and the background would mean
    // that part of the label was drawn with another colour or that the letters' edges were
    // blended.
    int red = 0, others = 0;
    for (int yy = label.top; yy < label.bottom; ++yy)
        for (int xx = label.left; xx < label.right; ++xx) {
            if (at(xx, yy) == 0xFF0000u)
                ++red;
            else if (at(xx, yy) != window)
                ++others;
        }
    EXPECT_GT(red, 0);
    EXPECT_EQ(others, 0);

    // Unfocused, the selection is only selected; skipped, B's row keeps the window's colour.
    platform::SetFocus(other->Handle());
    WinTest::Pump();
    drawer.skipB = true;
    pixels = repaint();
    // B has lost "focused" but keeps "highlight", and its post-paint line is missing because the
    // handler refused the default drawing.
    EXPECT_EQ(drawer.log,
              (std::vector<std::string>{"A pre", "A post", "B pre selected highlight", "C pre", "C post"}));
    // Goes through the middle of B's row from edge to edge. A highlight, the text or the arrow
    // would each leave a pixel that differs from the window colour.
    for (int xx = 0; xx < 200; ++xx)
        EXPECT_EQ(at(xx, (row.top + row.bottom) / 2), window) << xx;
}

TEST_F(TreeViewTest, TheHorizontalBarShowsOnlyWhileARowIsWiderThanTheClient)
{
    tree_->SetBorderStyle(TBorderStyle::bsNone);
    // Eighty wide letters make the row far wider than the 200 pixels of the client area.
    TTreeNode* wide = tree_->Items()->Add(nullptr, AnsiString(std::string(80, 'W').c_str()));
    tree_->Handle();
    // Gives 0 when the bar is visible and the invisible flag otherwise. The first entry of rgstate
    // describes the scroll bar as a whole; the size field has to be filled in before the call.
    const auto state = [&] {
        platform::SCROLLBARINFO info{};
        info.cbSize = sizeof info;
        EXPECT_TRUE(platform::GetScrollBarInfo(tree_->Handle(), platform::OBJID_HSCROLL, &info));
        return info.rgstate[0] & platform::STATE_SYSTEM_INVISIBLE;
    };
    EXPECT_EQ(state(), 0u);
    // Shortening the text must take the bar away at once; no messages are pumped in between.
    wide->SetText("W");
    EXPECT_EQ(state(), platform::STATE_SYSTEM_INVISIBLE);
}

// Records the custom-draw calls and, for "b", draws its label in red.
class Drawer : public TObject
{
public:
    std::vector<std::string> log;
    // Logs the item before changing anything, so the entry shows the brush colour as the control
    // prepared it. Afterwards b gets a red font and c is refused its default drawing.
    void Item(TCustomTreeView* sender, TTreeNode* node, TCustomDrawState state, bool& defaultDraw)
    {
        log.push_back("item " + Str(node->Text()) + (state.Contains(cdsSelected) ? " selected" : "") +
                      (sender->Canvas()->Brush()->Color() == clHighlight ? " highlight" : ""));
        if (Str(node->Text()) == "b")
            sender->Canvas()->Font()->SetColor(clRed);
        if (Str(node->Text()) == "c")
            defaultDraw = false;
    }
    void Advanced(TCustomTreeView* sender, TTreeNode* node, TCustomDrawState, TCustomDrawStage stage,
                  bool& paintImages, bool&)
    {
        // Logs the second stage alone, and whether the canvas still has a device context then, so
        // that a handler could draw over the finished item.
        if (stage == cdPostPaint)
            log.push_back("post " + Str(node->Text()) +
                          (sender->Canvas()->HandleAllocated() ? " canvas" : ""));
    }
    void Whole(TCustomTreeView*, const TRect&, TCustomDrawStage stage, bool&)
    {
        log.push_back(stage == cdPrePaint ? "pre" : "post");
    }
};

TEST_F(TreeViewTest, CustomDrawRunsTheEventsPerItemAndTakesTheirFontColour)
{
    Fill();
    tree_->SetBorderStyle(TBorderStyle::bsNone);
    Drawer drawer;
    tree_->OnCustomDrawItem = TTVCustomDrawItemEvent(&drawer, &Drawer::Item);
    tree_->OnAdvancedCustomDrawItem = TTVAdvancedCustomDrawItemEvent(&drawer, &Drawer::Advanced);
    tree_->OnAdvancedCustomDraw = TTVAdvancedCustomDrawEvent(&drawer, &Drawer::Whole);
    tree_->SetSelected(a_);
    platform::ShowWindow(host_->Handle(), platform::SW_SHOWNA);
    WinTest::Pump();
    // Showing the window already painted the tree; the log starts afresh for the one full repaint
    // that follows.
    drawer.log.clear();
    platform::InvalidateRect(tree_->Handle(), nullptr, 1);
    platform::UpdateWindow(tree_->Handle());
    // a is collapsed, so its children do not appear and three rows are drawn between the "pre" and
    // "post" of the whole control.
    EXPECT_EQ(drawer.log, (std::vector<std::string>{"pre", "item a selected highlight", "post a canvas",
                                                    "item b", "post b canvas", "item c", "post"}));
    // c answered DefaultDraw false: nothing of it is drawn, nor its post-paint asked.
    // b's label is drawn in the colour its handler gave the canvas's font.
    const TRect label = tree_->Items()->Item(4)->DisplayRect(true);
    const platform::HDC dc = platform::GetDC(tree_->Handle());
    int red = 0;
    for (int x = label.left; x < label.right; ++x)
        for (int y = label.top; y < label.bottom; ++y)
            if (platform::GetPixel(dc, x, y) == platform::RGB(255, 0, 0))
                ++red;
    platform::ReleaseDC(tree_->Handle(), dc);
    EXPECT_GT(red, 0);
}

// The form text of a component, as the form file's text form shows it.
std::string FormText(TComponent* component)
{
    auto stream = CreateOwned<TMemoryStream>();
    stream->WriteComponent(component);
    // Writing leaves the position at the end of the stream, so it goes back to the start before
    // the conversion reads it.
    stream->SetPosition(0);
    auto text = CreateOwned<TMemoryStream>();
    ObjectBinaryToText(stream.get(), text.get());
    std::string form(static_cast<const char*>(text->Memory()), std::size_t(text->Size()));
    // Takes out the carriage returns so that the expected texts can be written with plain line
    // feeds.
    std::erase(form, '\r');
    return form;
}

TEST_F(TreeViewTest, TheClassRecordPublishesThePropertiesWithTheirDefaults)
{
    auto tree = CreateOwned<TTreeView>(nullptr);
    tree->SetName("Tree1");
    // Only what differs from the defaults is stored.
    EXPECT_EQ(FormText(tree.get()),
              "object Tree1: TTreeView\n  Left = 0\n  Top = 0\n  Width = 121\n  Height = 97\nend\n");
    // Each of these differs from its default, so each has to appear in the text form. The search
    // goes by single lines and does not depend on their order.
    tree->SetShowLines(false);
    tree->SetSortType(stText);
    tree->SetIndent(25);
    tree->SetBorderStyle(TBorderStyle::bsNone);
    tree->SetReadOnly(true);
    const std::string form = FormText(tree.get());
    for (const char* line :
         {"ShowLines = False", "SortType = stText", "Indent = 25", "BorderStyle = bsNone", "ReadOnly = True"})
        EXPECT_NE(form.find(line), std::string::npos) << line << "\n" << form;
}

TEST_F(TreeViewTest, TheFormFileHoldsTheNodesAndRefusesBrokenData)
{
    Fill();
    a_->SetImageIndex(2);
    a1_->SetStateIndex(1);
    c1_->SetSelectedIndex(5);
    tree_->SetName("Tree1");
    RegisterClass(TTreeView::ClassInfo());
    auto stream = CreateOwned<TMemoryStream>();
    stream->WriteComponent(tree_);
    stream->SetPosition(0);
    auto text = CreateOwned<TMemoryStream>();
    ObjectBinaryToText(stream.get(), text.get());
    // The nodes are stored as one binary property, which is why they appear in the text form as a
    // data block and not as separate objects.
    const std::string form(static_cast<const char*>(text->Memory()), std::size_t(text->Size()));
    EXPECT_NE(form.find("Items.Data = {"), std::string::npos) << form;

    auto copy = CreateOwned<TTreeView>(nullptr);
    // The conversion to text read the stream to its end; the same bytes are now read a second
    // time, into the copy.
    stream->SetPosition(0);
    stream->ReadComponent(copy.get());
    TTreeNodes* items = copy->Items();
    ASSERT_EQ(items->Count(), 7);
    const char* walk[] = {"a", "a1", "a11", "a2", "b", "c", "c1"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Str(items->Item(i)->Text()), walk[i]);
    // The three changed values sit on a, a1 and c1, which are 0, 1 and 6 in the walk, so each must
    // come back on the right node.
    EXPECT_EQ(items->Item(0)->ImageIndex(), 2);
    EXPECT_EQ(items->Item(1)->StateIndex(), 1);
    EXPECT_EQ(items->Item(6)->SelectedIndex(), 5);
    EXPECT_EQ(items->Item(0)->Data(), nullptr); // pointers are not stored

    // A child count beyond the bytes, or a record size that disagrees, is refused.
    for (const std::string& data : {std::string("\x01\x00\x00\x00", 4) + std::string("\x1E\x00\x00\x00", 4) +
                                        std::string(16, '\0') + std::string("\xFF\xFF\x00\x00", 4) +
                                        "\x01"
                                        "x",
                                    std::string("\x01\x00\x00\x00", 4) + std::string("\x40\x00\x00\x00", 4) +
                                        std::string(24, '\0') + "\x00"}) {
        // Wraps the bytes into the text of a form, as two hex digits a byte, so they reach the
        // tree through the ordinary reading of components.
        const std::string source = "object Tree2: TTreeView\n  Items.Data = {" + [&] {
            std::string hex;
            // Unsigned, because a plain char may be negative from 0x80 on and the shift would then
            // give a negative index into the digits.
            for (unsigned char ch : data) {
                static const char* const digits = "0123456789ABCDEF";
                hex += digits[ch >> 4];
                hex += digits[ch & 15];
            }
            return hex;
        }() + "}\nend\n";
        auto in = CreateOwned<TStringStream>(AnsiString(source.c_str()));
        auto binary = CreateOwned<TMemoryStream>();
        // This step accepts the text, since the block is just bytes to it. The error has to come
        // from the tree's own reading below.
        ObjectTextToBinary(in.get(), binary.get());
        binary->SetPosition(0);
        auto broken = CreateOwned<TTreeView>(nullptr);
        EXPECT_THROW(binary->ReadComponent(broken.get()), EReadError);
        // Besides throwing, the reading must not leave half of the nodes behind.
        EXPECT_EQ(broken->Items()->Count(), 0);
    }
}

TEST_F(TreeViewTest, ThePropertiesMakeTheWindowsStyles)
{
    // Reads the style afresh through Handle() at each call, so it stays right after the window has
    // been made again.
    const auto style = [&] {
        return ::DWORD(platform::GetWindowLongPtrW(tree_->Handle(), platform::GWL_STYLE));
    };
    const auto exStyle = [&] {
        return ::DWORD(platform::GetWindowLongPtrW(tree_->Handle(), platform::GWL_EXSTYLE));
    };
    // The defaults.
    EXPECT_EQ(style() & 0xFFFF, platform::TVS_HASBUTTONS | platform::TVS_HASLINES |
                                    platform::TVS_LINESATROOT | platform::TVS_EDITLABELS);
    EXPECT_TRUE(style() & platform::WS_TABSTOP);
    EXPECT_TRUE(exStyle() & platform::WS_EX_CLIENTEDGE);
    // value is the opposite of the property's default and on the state of the bit after setting
    // it. Some pairs run against each other: ReadOnly true takes TVS_EDITLABELS away, and
    // HideSelection false brings TVS_SHOWSELALWAYS in.
    const struct
    {
        const char* name;
        void (*set)(TCustomTreeView*, bool);
        bool value;
        ::DWORD bit;
        bool on;
    } cases[] = {
        {"ShowButtons", [](TCustomTreeView* t, bool v) { t->SetShowButtons(v); }, false,
         platform::TVS_HASBUTTONS, false},
        {"ShowLines", [](TCustomTreeView* t, bool v) { t->SetShowLines(v); }, false, platform::TVS_HASLINES,
         false},
        {"ShowRoot", [](TCustomTreeView* t, bool v) { t->SetShowRoot(v); }, false, platform::TVS_LINESATROOT,
         false},
        {"ReadOnly", [](TCustomTreeView* t, bool v) { t->SetReadOnly(v); }, true, platform::TVS_EDITLABELS,
         false},
        {"HideSelection", [](TCustomTreeView* t, bool v) { t->SetHideSelection(v); }, false,
         platform::TVS_SHOWSELALWAYS, true},
        {"ToolTips", [](TCustomTreeView* t, bool v) { t->SetToolTips(v); }, false, platform::TVS_NOTOOLTIPS,
         true},
        {"RowSelect", [](TCustomTreeView* t, bool v) { t->SetRowSelect(v); }, true,
         platform::TVS_FULLROWSELECT, true},
        {"HotTrack", [](TCustomTreeView* t, bool v) { t->SetHotTrack(v); }, true, platform::TVS_TRACKSELECT,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // First the change has to reach the existing window, then a newly made one, and last the
        // way back to the default must work too.
        c.set(tree_, c.value);
        EXPECT_EQ((style() & c.bit) != 0, c.on);
        tree_->RecreateWnd(); // and from CreateParams
        EXPECT_EQ((style() & c.bit) != 0, c.on);
        c.set(tree_, !c.value);
        EXPECT_EQ((style() & c.bit) != 0, !c.on);
    }
    tree_->SetBorderStyle(TBorderStyle::bsNone);
    EXPECT_FALSE(exStyle() & platform::WS_EX_CLIENTEDGE);
    tree_->SetIndent(30);
    // The window is asked directly, and after RecreateWnd the property, so the indent has to reach
    // the window and outlast it.
    EXPECT_EQ(platform::SendMessageW(tree_->Handle(), platform::TVM_GETINDENT, 0, 0), 30);
    tree_->RecreateWnd();
    EXPECT_EQ(tree_->Indent(), 30);
}

TEST_F(TreeViewTest, ImageListsReachTheWindowAndGoWithTheirComponent)
{
    TCustomImageList* images = VclTreeViewScene::Squares(owner_.get());
    TCustomImageList* states = VclTreeViewScene::Squares(owner_.get());
    tree_->SetImages(images);
    tree_->SetStateImages(states);
    // Asks the window which list it uses now, for normal or for state images, instead of trusting
    // the tree's property.
    const auto list = [&](WPARAM which) {
        return reinterpret_cast<platform::HIMAGELIST>(
            platform::SendMessageW(tree_->Handle(), platform::TVM_GETIMAGELIST, which, 0));
    };
    EXPECT_EQ(list(platform::TVSIL_NORMAL), images->Handle());
    EXPECT_EQ(list(platform::TVSIL_STATE), states->Handle());
    // A list made anew: the change link gives the window the new handle.
    images->SetMasked(!images->Masked());
    EXPECT_EQ(list(platform::TVSIL_NORMAL), images->Handle());
    tree_->RecreateWnd();
    EXPECT_EQ(list(platform::TVSIL_NORMAL), images->Handle());
    // The list is freed while the tree still refers to it. The property and the window's handle
    // must both become null, or the tree would paint with a destroyed list; the state images are a
    // separate list and stay.
    images->Free();
    EXPECT_EQ(tree_->Images(), nullptr);
    EXPECT_EQ(list(platform::TVSIL_NORMAL), nullptr);
    EXPECT_EQ(tree_->StateImages(), states);
}

TEST_F(TreeViewTest, OnGetImageIndexChoosesTheImageAtEachPaint)
{
    struct Chooser : TObject
    {
        std::vector<std::string> asked;
        void Get(TObject*, TTreeNode* node)
        {
            asked.push_back(Str(node->Text()));
            // Indexes into the four squares: 2 is blue and 3 is yellow. The choice is made while
            // painting and follows the node's state at that moment.
            node->SetImageIndex(node->Expanded() ? 3 : 2);
        }
    } chooser;
    tree_->SetBorderStyle(TBorderStyle::bsNone);
    tree_->SetImages(VclTreeViewScene::Squares(owner_.get()));
    tree_->OnGetImageIndex = TTVExpandedEvent(&chooser, &Chooser::Get);
    Fill();
    platform::ShowWindow(host_->Handle(), platform::SW_SHOWNA);
    WinTest::Pump();
    const auto pixel = [&](TTreeNode* node) {
        const TRect row = node->DisplayRect(false);
        const std::vector<std::uint32_t> pixels = WinTest::Pixels(tree_->Handle());
        // The middle of a root's image: the images start at 19 behind the indent and are 16 wide,
        // so x is 27, taken at half the row's height.
        return pixels[std::size_t((row.top + row.bottom) / 2 * 200 + 19 + 8)];
    };
    EXPECT_NE(std::find(chooser.asked.begin(), chooser.asked.end(), "b"), chooser.asked.end());
    EXPECT_EQ(pixel(a_), 0x0000FFu); // blue: collapsed
    // No image is set by the test itself here. The expansion repaints the row, the event is asked
    // again and answers 3.
    a_->Expand(false);
    WinTest::Pump();
    EXPECT_EQ(pixel(a_), 0xFFFF00u); // yellow: expanded
}

TEST_F(TreeViewTest, WithAChangeDelayOnlyTheLastChangeIsToldByTheTimer)
{
    Fill();
    tree_->Handle();
    rec_->Hook(tree_);
    // In milliseconds. OnChanging still runs at once, as it can refuse; OnChange waits for the
    // timer.
    tree_->SetChangeDelay(30);
    tree_->SetSelected(a_);
    // The second change comes while the first is still waiting, so a is never told by OnChange.
    tree_->SetSelected(b_);
    EXPECT_EQ(rec_->log, (std::vector<std::string>{"OnChanging a", "OnChanging b"}));
    // Waits in steps of 10 ms until the third entry arrives, for about a second at most, so a slow
    // machine has time and a fast one does not wait for nothing.
    for (int i = 0; i < 100 && rec_->log.size() < 3; ++i)
        WinTest::Pump(10);
    // Twice the delay once more, so that an OnChange too many would still turn up in the log.
    WinTest::Pump(60);
    EXPECT_EQ(rec_->log, (std::vector<std::string>{"OnChanging a", "OnChanging b", "OnChange b"}));
    // Still pending when the window is made again, it is told all the same.
    rec_->log.clear();
    tree_->SetSelected(c_);
    // The pending change must survive the loss of the window it was waiting in.
    tree_->RecreateWnd();
    for (int i = 0; i < 100 && rec_->log.size() < 2; ++i)
        WinTest::Pump(10);
    EXPECT_EQ(rec_->log, (std::vector<std::string>{"OnChanging c", "OnChange c"}));
}

TEST_F(TreeViewTest, BeginUpdateHoldsThePaintingUntilTheOutermostEndUpdate)
{
    Fill();
    platform::ShowWindow(host_->Handle(), platform::SW_SHOWNA);
    WinTest::Pump();
    struct Counter : TObject
    {
        TWndMethod old;
        std::vector<std::string> log;
        // Notes the messages of interest and passes every message on; without the call of old the
        // tree would neither paint nor switch its redrawing.
        void Proc(TMessage& m)
        {
            if (m.Msg == platform::WM_PAINT)
                log.push_back("WM_PAINT");
            if (m.Msg == platform::WM_SETREDRAW)
                log.push_back(m.WParam ? "redraw on" : "redraw off");
            old(m);
        }
    } counter;
    counter.old = tree_->WindowProc();
    tree_->SetWindowProc(TWndMethod(&counter, &Counter::Proc));
    TTreeNodes* items = tree_->Items();
    // Two calls, so the first EndUpdate merely lowers the count. The window gets "redraw off" at
    // the first BeginUpdate and "redraw on" at the last EndUpdate.
    items->BeginUpdate();
    items->BeginUpdate();
    items->Add(nullptr, "d");
    items->EndUpdate();
    a_->SetText("A");
    // Gives a paint message the chance to come while the update is still held. None may appear
    // before "redraw on".
    WinTest::Pump();
    items->EndUpdate();
    WinTest::Pump();
    // counter is local and the tree lives until TearDown, so the old procedure has to go back in
    // before the test returns.
    tree_->SetWindowProc(counter.old);
    EXPECT_EQ(counter.log, (std::vector<std::string>{"redraw off", "redraw on", "WM_PAINT"}));
}

// ---- the mouse, through SendInput ---------------------------------------------------------

class TreeViewInputTest : public TreeViewTest
{
protected:
    void SetUp() override
    {
        TreeViewTest::SetUp();
        // Makes client coordinates start at the control's corner, so the columns of indent and
        // image can be computed directly.
        tree_->SetBorderStyle(TBorderStyle::bsNone);
        platform::ShowWindow(host_->Handle(), platform::SW_SHOWNA);
        WinTest::Pump();
    }
    platform::POINT Screen(int x, int y)
    {
        platform::POINT p{x, y};
        platform::ClientToScreen(tree_->Handle(), &p);
        return p;
    }
    // A point 3 pixels inside the label at half the row's height. The node has to be visible in
    // the window, since the point comes from its displayed rectangle.
    platform::POINT LabelOf(TTreeNode* node)
    {
        const TRect r = node->DisplayRect(true);
        return Screen(r.left + 3, (r.top + r.bottom) / 2);
    }
    // Times apart enough that no two clicks make a double click.
    static ::DWORD Later()
    {
        // Static, so the time goes on rising from one call and one test to the next. Each call
        // adds 2000 ms, the first giving 7,002,000; clicks meant as a double click take one value
        // and add to it themselves.
        static ::DWORD time = 7'000'000;
        return time += 2000;
    }
};

// Fills a node's children when it expands, in place of its placeholder, as the
// document trees do.
class LazyFill : public Recorder
{
public:
    // Replaces the OnExpanded handler of the recorder. It logs the event, then swaps the
    // placeholder for three real children while painting is held.
    void ExpandedLazily(TObject* sender, TTreeNode* node)
    {
        Note("OnExpanded", node);
        TTreeNode* first = node->GetFirstChild();
        // A placeholder has neither data nor text. Real children have both, so a later expansion
        // of a filled node returns here and does not fill it twice.
        if (!first || first->Data() || !first->Text().IsEmpty())
            return;
        TTreeNodes* items = node->Owner();
        items->BeginUpdate();
        // Fires OnDeletion for the placeholder, whose empty text gives the entry "OnDeletion "
        // with nothing after the blank.
        first->Delete();
        for (const char* s : {"A1", "A2", "A3"})
            items->AddChildObject(node, s, new int(7));
        items->EndUpdate();
    }
    void FreeData(TObject*, TTreeNode* node)
    {
        Note("OnDeletion", node);
        // Deleting null is allowed, so nodes without data need no check. Do not combine this
        // handler with Fill, whose data are numbers and not allocated objects.
        delete static_cast<int*>(node->Data());
    }
};

TEST_F(TreeViewInputTest, APlaceholderIsReplacedWhenTheUserExpandsAndTheDataFreedAsTheNodesGo)
{
    auto lazy = CreateOwned<LazyFill>();
    lazy->Hook(tree_);
    // Hook has already set both events; these two lines override them and must come after it.
    tree_->OnExpanded = TTVExpandedEvent(lazy.get(), &LazyFill::ExpandedLazily);
    tree_->OnDeletion = TTVExpandedEvent(lazy.get(), &LazyFill::FreeData);
    TTreeNode* a = tree_->Items()->Add(nullptr, "A");
    tree_->Items()->AddChild(a, "");
    tree_->Items()->Add(nullptr, "B");
    WinTest::Pump();
    const TRect row = a->DisplayRect(false);
    // The button: centred half an indent left of the root's column at 19.
    const platform::POINT button = Screen(19 - 19 / 2, (row.top + row.bottom) / 2);
    // The refused click comes first: the placeholder must still be there for the second one to be
    // replaced.
    lazy->allow = false;
    WinTest::Click(button, Later());
    WinTest::Pump();
    EXPECT_EQ(lazy->log, (std::vector<std::string>{"OnExpanding A"}));
    EXPECT_FALSE(a->Expanded());
    lazy->allow = true;
    lazy->log.clear();
    // Remembered before the filling, to see that the swap of children does not scroll the tree.
    TTreeNode* top = tree_->TopItem();
    WinTest::Click(button, Later());
    WinTest::Pump();
    // The placeholder goes after OnExpanded A, because the handler itself deletes it.
    EXPECT_EQ(lazy->log, (std::vector<std::string>{"OnExpanding A", "OnExpanded A", "OnDeletion "}));
    EXPECT_TRUE(a->Expanded());
    EXPECT_EQ(Texts(a), (std::vector<std::string>{"A1", "A2", "A3"}));
    EXPECT_EQ(WindowChildren(a->ItemId()), Texts(a));
    EXPECT_EQ(tree_->TopItem(), top);
    // Collapsing with reset deletes the children, in order.
    lazy->log.clear();
    // Sent to the window directly. The reset flag makes the window drop the children's items, and
    // the node objects and their data have to follow.
    platform::SendMessageW(tree_->Handle(), platform::TVM_EXPAND,
                           platform::TVE_COLLAPSE | platform::TVE_COLLAPSERESET,
                           reinterpret_cast<LPARAM>(a->ItemId()));
    // Expanded once already, A's collapse is not told by the window here.
    EXPECT_EQ(lazy->log, (std::vector<std::string>{"OnDeletion A1", "OnDeletion A2", "OnDeletion A3"}));
    EXPECT_EQ(a->Count(), 0);
    // Filled again; the tree's destruction frees the data (a leak fails under the sanitiser).
    a->SetHasChildren(true);
    // One more allocated int, so that destroying the tree also has data to hand over to FreeData.
    tree_->Items()->AddChildObject(a, "A9", new int(9));
    lazy->log.clear();
    tree_->Free();
    tree_ = nullptr;
    EXPECT_EQ(lazy->log, (std::vector<std::string>{"OnDeletion A9", "OnDeletion A", "OnDeletion B"}));
}

// Records the mouse messages the tree's window procedure gets, as a hook replacing
// WindowProc does.
class Hook : public TObject
{
public:
    TCustomTreeView* tree = nullptr;
    // The procedure in place before, to which Proc passes every message.
    TWndMethod old;
    std::vector<std::string> log;
    void Proc(TMessage& message)
    {
        if (message.Msg == platform::WM_LBUTTONDOWN)
            log.push_back("WM_LBUTTONDOWN");
        if (message.Msg == platform::WM_LBUTTONUP)
            log.push_back("WM_LBUTTONUP");
        // The tree's parent gets the notices of the window and hands them back to the control as
        // CN_NOTIFY; this is where the start of a drag can be seen.
        if (message.Msg == CN_NOTIFY &&
            reinterpret_cast<platform::NMHDR*>(message.LParam)->code == platform::TVN_BEGINDRAGW) {
            const auto* nm = reinterpret_cast<platform::NMTREEVIEWW*>(message.LParam);
            // The item's lParam is the node object itself, so the notice names the node without a
            // lookup.
            log.push_back("TVN_BEGINDRAGW " + Str(reinterpret_cast<TTreeNode*>(nm->itemNew.lParam)->Text()));
        }
        // Passed on after logging, so "WM_LBUTTONUP" stands before the "OnClick" that comes out of
        // its handling.
        old(message);
    }
    void Click(TObject*) { log.push_back("OnClick"); }
    void DblClick(TObject*) { log.push_back("OnDblClick"); }
};

TEST_F(TreeViewInputTest, ClicksAndDragsPassThroughTheWindowProcedure)
{
    Fill();
    WinTest::Pump();
    Hook hook;
    hook.old = tree_->WindowProc();
    tree_->SetWindowProc(TWndMethod(&hook, &Hook::Proc));
    tree_->OnClick = TNotifyEvent(&hook, &Hook::Click);
    tree_->OnDblClick = TNotifyEvent(&hook, &Hook::DblClick);
    rec_->Hook(tree_);
    WinTest::Click(LabelOf(b_), Later());
    WinTest::Pump();
    EXPECT_EQ(hook.log, (std::vector<std::string>{"WM_LBUTTONDOWN", "WM_LBUTTONUP", "OnClick"}));
    EXPECT_EQ(rec_->log, (std::vector<std::string>{"OnChanging b", "OnChange b"}));
    EXPECT_EQ(tree_->Selected(), b_);

    // A move of 3 pixels starts nothing; one of 5 a drag of the pressed node,
    // selecting nothing.
    for (int distance : {3, 5}) {
        SCOPED_TRACE(distance);
        hook.log.clear();
        rec_->log.clear();
        const platform::POINT at = LabelOf(c_);
        const ::DWORD t = Later();
        WinTest::Button(platform::MOUSEEVENTF_LEFTDOWN, at, t);
        WinTest::MoveTo({at.x + distance, at.y}, t + 10);
        WinTest::Pump();
        WinTest::Button(platform::MOUSEEVENTF_LEFTUP, {at.x + distance, at.y}, t + 20);
        WinTest::Pump();
        if (distance == 3)
            EXPECT_EQ(hook.log, (std::vector<std::string>{"WM_LBUTTONDOWN", "WM_LBUTTONUP", "OnClick"}));
        else
            EXPECT_EQ(hook.log,
                      (std::vector<std::string>{"WM_LBUTTONDOWN", "TVN_BEGINDRAGW c", "WM_LBUTTONUP"}));
        // The click of the first round selects c; going back to b gives the second the same start.
        tree_->SetSelected(b_);
    }

    // A double click on a collapsed node with children expands it.
    hook.log.clear();
    rec_->log.clear();
    const ::DWORD t = Later();
    WinTest::Click(LabelOf(a_), t);
    // 50 ms after the first click at the same point, well inside the usual double-click time.
    WinTest::Click(LabelOf(a_), t + 50);
    WinTest::Pump();
    EXPECT_EQ(std::count(hook.log.begin(), hook.log.end(), "OnDblClick"), 1);
    EXPECT_TRUE(a_->Expanded());
    // hook is a local object, so the tree must stop sending its messages through it before the
    // test ends.
    tree_->SetWindowProc(hook.old);
}

// The screenshot scene of the Xvfb test, read back through GetDC and GetDIBits here.
TEST(TreeViewSceneTest, TheSceneReadThroughGetDcEqualsTheExpectedPicture)
{
    // Make builds its own window and controls, which is why this test uses no fixture.
    VclSceneTest::ExpectOffscreenScene("treeview.png", VclTreeViewScene::kWidth, VclTreeViewScene::kHeight,
                                       VclTreeViewScene::Expected, VclTreeViewScene::Make);
}

TEST_F(TreeViewInputTest, KeysMoveTheSelectionAndExpandThroughTheEvents)
{
    Fill();
    rec_->Hook(tree_);
    tree_->SetSelected(a_);
    platform::SetFocus(tree_->Handle());
    WinTest::Pump();
    // Each key starts from the state the one before has left, so the order matters. Down goes from
    // the collapsed a to b; Right first expands a and then, as a is expanded, moves to a1; Left
    // goes back to the parent and then collapses it.
    const struct
    {
        int vk;
        std::vector<std::string> log;
    } cases[] = {
        {platform::VK_DOWN, {"OnChanging b", "OnChange b"}},
        {platform::VK_UP, {"OnChanging a", "OnChange a"}},
        {platform::VK_RIGHT, {"OnExpanding a", "OnExpanded a"}},
        {platform::VK_RIGHT, {"OnChanging a1", "OnChange a1"}},
        {platform::VK_LEFT, {"OnChanging a", "OnChange a"}},
        {platform::VK_LEFT, {"OnCollapsing a", "OnCollapsed a"}},
    };
    for (const auto& c : cases) {
        rec_->log.clear();
        WinTest::Tap(c.vk);
        WinTest::Pump();
        EXPECT_EQ(rec_->log, c.log) << c.vk;
    }
    // The keypad's * expands the whole subtree.
    WinTest::Tap(platform::VK_MULTIPLY);
    WinTest::Pump();
    EXPECT_TRUE(a_->Expanded() && a1_->Expanded());
}

TEST_F(TreeViewInputTest, TypedLabelsEndWithEnterOrEscapeAndAPostedMessageStartsEditing)
{
    Fill();
    rec_->Hook(tree_);
    rec_->editedTo = "XYZ";
    ASSERT_TRUE(b_->EditText());
    // The keys are tapped without Shift, so the editor holds "xyz". The whole old label is
    // replaced, not added to, and the handler's answer "XYZ" becomes the text.
    for (int vk : {int('X'), int('Y'), int('Z'), int(platform::VK_RETURN)})
        WinTest::Tap(vk);
    WinTest::Pump();
    EXPECT_EQ(rec_->log, (std::vector<std::string>{"OnEditing b", "OnEdited b -> xyz"}));
    EXPECT_EQ(Str(b_->Text()), "XYZ");
    rec_->log.clear();
    ASSERT_TRUE(c_->EditText());
    // Escape drops the typed letter: no OnEdited is logged and the text stays "c".
    for (int vk : {int('Q'), int(platform::VK_ESCAPE)})
        WinTest::Tap(vk);
    WinTest::Pump();
    EXPECT_EQ(rec_->log, (std::vector<std::string>{"OnEditing c"}));
    EXPECT_EQ(Str(c_->Text()), "c");
    // Posted (the narrow message), it starts when dispatched; a second ends the first
    // with its text.
    rec_->log.clear();
    // Empty again, so the handler leaves the editor's own text in place from here on.
    rec_->editedTo.clear();
    platform::PostMessageW(tree_->Handle(), platform::TVM_EDITLABELA, 0,
                           reinterpret_cast<LPARAM>(a_->ItemId()));
    // The message is still in the queue; editing begins when the pump dispatches it.
    EXPECT_FALSE(tree_->IsEditing());
    WinTest::Pump();
    EXPECT_TRUE(tree_->IsEditing());
    platform::PostMessageW(tree_->Handle(), platform::TVM_EDITLABELA, 0,
                           reinterpret_cast<LPARAM>(c_->ItemId()));
    WinTest::Pump();
    // The second request ends the first edit by accepting it, not by cancelling: OnEdited a comes
    // with the unchanged text before c is asked.
    EXPECT_EQ(rec_->log, (std::vector<std::string>{"OnEditing a", "OnEdited a -> a", "OnEditing c"}));
    c_->EndEdit(true);
    // A click on the selected label edits after the double-click time, unless ReadOnly.
    for (bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly);
        tree_->SetReadOnly(readOnly);
        // The click has to meet a label that is already selected; on another node it would just
        // select.
        tree_->SetSelected(b_);
        WinTest::Click(LabelOf(b_), Later());
        // The window waits to see whether a second click follows before it opens the editor, so
        // the test has to wait a little longer than the double-click time.
        WinTest::Pump(platform::GetDoubleClickTime() + 100);
        EXPECT_EQ(tree_->IsEditing(), !readOnly);
        // Closes the editor of the first pass, so that the second does not start in the middle of
        // an edit.
        b_->EndEdit(true);
    }
}

// Records the drag's start and end, and what GetDragImages gives at the start.
class Dragger : public TObject
{
public:
    TCustomTreeView* tree = nullptr;
    std::vector<std::string> log;
    // Asks for the drag images from inside the event and leaves the drag object untouched, so the
    // control goes on with its own.
    void Start(TObject*, TDragObject*&)
    {
        log.push_back(std::string("OnStartDrag") + (tree->GetDragImages() ? " with an image" : ""));
    }
    void End(TObject*, TObject*, int, int) { log.push_back("OnEndDrag"); }
};

TEST_F(TreeViewInputTest, AnAutomaticDragStartsPastTheDistanceAndTheRightButtonCanSelect)
{
    Fill();
    tree_->SetImages(VclTreeViewScene::Squares(owner_.get()));
    tree_->SetDragMode(dmAutomatic);
    Dragger dragger;
    dragger.tree = tree_;
    tree_->OnStartDrag = TStartDragEvent(&dragger, &Dragger::Start);
    tree_->OnEndDrag = TEndDragEvent(&dragger, &Dragger::End);
    WinTest::Pump();
    // The press alone starts nothing: the window decides when the drag begins.
    const platform::POINT at = LabelOf(c_);
    const ::DWORD t = Later();
    // Pressed and pumped without moving, to show that automatic mode does not start the drag on
    // the press itself.
    WinTest::Button(platform::MOUSEEVENTF_LEFTDOWN, at, t);
    WinTest::Pump();
    EXPECT_EQ(dragger.log, std::vector<std::string>{});
    // 6 pixels, past the distance at which the click test saw a drag begin. The second move gives
    // the running drag something to follow before the release ends it.
    WinTest::MoveTo({at.x + 6, at.y}, t + 10);
    WinTest::Pump();
    WinTest::MoveTo({at.x + 12, at.y + 3}, t + 20);
    WinTest::Pump();
    WinTest::Button(platform::MOUSEEVENTF_LEFTUP, {at.x + 12, at.y + 3}, t + 30);
    WinTest::Pump();
    EXPECT_EQ(dragger.log, (std::vector<std::string>{"OnStartDrag with an image", "OnEndDrag"}));
    // Neither the press nor the drag may have selected c.
    EXPECT_NE(tree_->Selected(), c_);

    // RightClickSelect: a right click selects the node under the pointer.
    tree_->SetDragMode(dmManual);
    rec_->Hook(tree_);
    const auto rightClick = [&](TTreeNode* node) {
        const ::DWORD when = Later();
        WinTest::Button(platform::MOUSEEVENTF_RIGHTDOWN, LabelOf(node), when);
        WinTest::Button(platform::MOUSEEVENTF_RIGHTUP, LabelOf(node), when + 10);
        WinTest::Pump();
    };
    // Without RightClickSelect the right click leaves the selection where it was; the same click
    // after the property is set moves it to b.
    rightClick(b_);
    EXPECT_NE(tree_->Selected(), b_);
    tree_->SetRightClickSelect(true);
    rightClick(b_);
    EXPECT_EQ(tree_->Selected(), b_);
}

} // namespace
