// The tree view base over TArchiveTree on a class-library form, worked through the
// forms' test driver: lazy expansion and collapse as recorded calls, the view kept by
// a refill, node queries, captions, icons as pixels, the selection lock, navigation,
// selecting by object, the data freed with the form and the scroll-bar query.
#include "ovtreeviewbase_fixture.h"

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/WindowPixels.h>
#include <knobwork_clipboardutils.h>

#include <platform/gdi.h>
#include <platform/vcl/forms.h>
#include <platform/vcl/stdctrls.h>
#include <platform/vcl/testing.h>
#include <platform/winuser.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace OvVclxTest {
namespace {

using namespace Vcl;
using orvBasePkg::OvTreeViewSelectionLock;
using Vcl::Testing::FormDriver;

// Method pointers for the tree's events need an object derived from TObject, so the hook for the
// whole-tree expansion lives here and not in a lambda.
struct Recorder : TObject
{
    // Must be set before the event can fire, because the handler dereferences it unchecked.
    ArchiveModel* model = nullptr;
    void BeforeExpandAll(TObject*) { model->log.push_back("beforeExpandAll -"); }
};

using OvTreeViewBaseTest = OvTreeViewBaseFixture<TArchiveTree>;

// ---- lazy expansion ------------------------------------------------------------------------

TEST_F(OvTreeViewBaseTest, ExpansionAsksForChildrenOnceAndCollapsingThrowsThemAway)
{
    TArchiveTree& tree = Show(ArchiveModel::Sample());
    TTreeNode* fondsA = Node(u"Fonds A");
    TTreeNode* fondsB = Node(u"Fonds B");
    // Building the roots asks how many children each one has. No series is counted, so nothing
    // below the roots has been loaded yet.
    EXPECT_EQ(model_.Calls("count"), (Lines{"count Fonds A", "count Fonds B"}));
    // Fonds A has three series, yet its node holds a single placeholder child with null data. The
    // placeholder gives the inner tree something to expand; Fonds B has no children and gets none.
    ASSERT_EQ(fondsA->Count(), 1);
    EXPECT_EQ(fondsA->GetFirstChild()->Data(), nullptr);
    EXPECT_EQ(fondsB->Count(), 0);
    EXPECT_EQ(fondsA->ImageIndex(), 0);

    // The buttons: a 9 x 9 frame in COLOR_GRAYTEXT around the indent column's middle.
    const std::uint32_t gray = Rgb(platform::GetSysColor(platform::COLOR_GRAYTEXT));
    // The frame reaches from a.x - 4 to a.x + 4, which is 4 + 1 + 4 = 9 pixels. Two opposite
    // corners and the middle of the left edge are sampled.
    const TPoint a = Button(fondsA), b = Button(fondsB);
    for (const TPoint corner : {TPoint{a.x - 4, a.y - 4}, TPoint{a.x + 4, a.y + 4}, TPoint{a.x - 4, a.y}})
        EXPECT_EQ(PixelAt(corner), gray) << corner.x << "," << corner.y;
    // Without a placeholder Fonds B has no button, so the same two points relative to its centre
    // show plain window background.
    EXPECT_EQ(PixelAt(TPoint{b.x - 4, b.y}), RgbOf(clWindow));
    EXPECT_EQ(PixelAt(TPoint{b.x - 4, b.y - 4}), RgbOf(clWindow));

    // The log is cleared before each action so that the expectations after it see the calls of
    // that action alone.
    model_.log.clear();
    driver_->Click(kTree, a);
    EXPECT_TRUE(fondsA->Expanded());
    // One request fills the node, then each new child is counted to decide whether it needs a
    // placeholder of its own.
    EXPECT_EQ(model_.Calls("add"), (Lines{"add Fonds A"}));
    EXPECT_EQ(model_.Calls("count"), (Lines{"count Series 1", "count Series 2", "count Series 3"}));
    EXPECT_EQ(fondsA->Count(), 3);
    EXPECT_EQ(fondsA->ImageIndex(), 1);
    EXPECT_EQ(fondsA->SelectedIndex(), 1);
    // Two roots and three series. Placeholders carry no data and are not part of this number.
    EXPECT_EQ(model_.liveData, 5);

    model_.log.clear();
    driver_->Click(kTree, a);
    EXPECT_FALSE(fondsA->Expanded());
    // Sorted because the test does not depend on the order in which the children are freed.
    Lines unlinked = model_.Calls("unlink");
    std::sort(unlinked.begin(), unlinked.end());
    EXPECT_EQ(unlinked, (Lines{"unlink Series 1", "unlink Series 2", "unlink Series 3"}));
    EXPECT_EQ(model_.liveData, 2);
    // With the children gone, Fonds A is counted again; the answer decides that it gets a new
    // placeholder and so stays expandable.
    EXPECT_EQ(model_.Calls("count"), (Lines{"count Fonds A"}));
    ASSERT_EQ(fondsA->Count(), 1);
    EXPECT_EQ(fondsA->GetFirstChild()->Data(), nullptr);
    EXPECT_EQ(fondsA->ImageIndex(), 0);

    model_.log.clear();
    driver_->Click(kTree, a);
    // The first expansion's children were freed, so the second has to ask the model again.
    EXPECT_EQ(model_.Calls("add"), (Lines{"add Fonds A"}));

    // Collapsed while locked, the real children stay; expanding them asks nothing.
    tree.SetExpandCollapseLocked(true);
    fondsA->Collapse(false);
    tree.SetExpandCollapseLocked(false);
    ASSERT_EQ(fondsA->Count(), 3);
    model_.log.clear();
    // 2 is neither the collapsed icon (0) nor the expanded one (1). If it survives the expansion,
    // the icon was left alone along with the children.
    fondsA->SetImageIndex(2);
    fondsA->Expand(false);
    EXPECT_TRUE(fondsA->Expanded());
    EXPECT_EQ(model_.log, Lines{});
    EXPECT_EQ(fondsA->ImageIndex(), 2);

    // Locked, an expansion of a node with its placeholder asks nothing either.
    TTreeNode* series1 = Node(u"Series 1");
    tree.SetExpandCollapseLocked(true);
    model_.log.clear();
    series1->Expand(false);
    tree.SetExpandCollapseLocked(false);
    EXPECT_EQ(model_.log, Lines{});
    // Series 1 has two files, but the lock kept its placeholder from being replaced, so the count
    // stays at 1.
    ASSERT_EQ(series1->Count(), 1);
    EXPECT_EQ(series1->GetFirstChild()->Data(), nullptr);
}

TEST_F(OvTreeViewBaseTest, ACollapseThatRaisesStillThrowsTheChildrenAway)
{
    Show(ArchiveModel::Sample());
    TTreeNode* fondsA = Node(u"Fonds A");
    fondsA->Expand(false);
    ASSERT_EQ(model_.liveData, 5);
    // The hook raises in the middle of the collapse. The exception must reach the caller, and the
    // clean-up must happen all the same.
    model_.beforeCollapsed = [](TTreeNode*) { Faulter::ThrowException("refused"); };
    EXPECT_EQ(KelmarTest::RaisedText([&] { fondsA->Collapse(false); }), "refused");
    // Down from 5 to 2, the same end state as an undisturbed collapse: one placeholder and icon 0.
    // Otherwise the next expansion would meet stale children.
    EXPECT_EQ(model_.liveData, 2);
    ASSERT_EQ(fondsA->Count(), 1);
    EXPECT_EQ(fondsA->GetFirstChild()->Data(), nullptr);
    EXPECT_EQ(fondsA->ImageIndex(), 0);
}

TEST_F(OvTreeViewBaseTest, EnteringTheControlPutsTheFocusIntoTheInnerTree)
{
    TArchiveTree& tree = Show(ArchiveModel::Sample());
    // A second focusable control, so that the focus really leaves the tree before it is sent back.
    auto* edit = Create<TEdit>(form_.get());
    edit->SetName("edt");
    edit->SetParent(form_.get());
    edit->SetAlign(alBottom);
    driver_->Focus("frmTree.edt");
    ASSERT_EQ(platform::GetFocus(), edit->Handle());
    EXPECT_FALSE(tree.Focused());
    driver_->Focus(kTree);
    // The window with the focus is the inner tree's, not the outer control's, and still the outer
    // control reports itself as focused.
    EXPECT_EQ(platform::GetFocus(), tree.TreeView()->Handle());
    EXPECT_TRUE(tree.Focused());
}

TEST_F(OvTreeViewBaseTest, RefillingANodeKeepsTheViewUnlessTheTopItemGoes)
{
    TArchiveTree& tree = Show(ArchiveModel::Flat(20, 3), 120);
    TTreeView* inner = tree.TreeView();
    TTreeNode* root10 = Node(u"Root 10");
    // Root 10 becomes the first visible row, so that one refill can happen above it (Root 2) and
    // one below it (Root 12).
    inner->SetTopItem(root10);
    ASSERT_EQ(inner->TopItem(), root10);
    // The new children of Root 2 are rows above the top item. Unless the refill keeps the top
    // item, the view could move away from Root 10.
    tree.QueryChildNodes(Node(u"Root 2"));
    EXPECT_TRUE(Node(u"Root 2")->Expanded());
    EXPECT_EQ(inner->TopItem(), root10);
    tree.QueryChildNodes(Node(u"Root 12"));
    EXPECT_EQ(inner->TopItem(), root10);

    TTreeNode* root3 = Node(u"Root 3");
    root3->Expand(false);
    // The top item is now a child of the node about to be refilled. The refill deletes it, so it
    // cannot be restored and the view falls back to its parent.
    inner->SetTopItem(root3->Item(1));
    ASSERT_EQ(inner->TopItem(), root3->Item(1));
    tree.QueryChildNodes(root3);
    EXPECT_EQ(inner->TopItem(), root3);
    // The refill replaces the old children: appending to them would give 6.
    EXPECT_EQ(root3->Count(), 3);
}

// ---- queries -------------------------------------------------------------------------------

TEST_F(OvTreeViewBaseTest, NodeQueries)
{
    TArchiveTree& tree = Show(ArchiveModel::Sample());
    TTreeNode* fondsA = Node(u"Fonds A");
    fondsA->Expand(false);
    Node(u"Series 1")->Expand(false);
    TTreeNode* file = Node(u"File 1.2");
    TTreeNode* series = Node(u"Series 2");
    // Asked before the third root is added. The two roots have the indices 0 and 1, so 2 is the
    // first index out of range.
    EXPECT_EQ(tree.GetRootNode(2), nullptr) << "of two roots";
    tree.AddNode(nullptr, nullptr, true, false); // a third root, without data
    // Types, indices, counts and truth values all widen to long long, so one table can hold every
    // query.
    struct Case
    {
        const char* what;
        long long got, want;
    };
    // All answers are taken while the table is built, in one and the same state of the tree. The
    // root count is 2 although GetRootNode(2) finds a third root, so it is not simply the number
    // of root nodes.
    const Case cases[] = {
        {"type of null", tree.GetNodeDataType(nullptr), -1},
        {"type of a node without data", tree.GetNodeDataType(tree.GetRootNode(2)), -1},
        {"type of a file", tree.GetNodeDataType(file), kFile},
        {"root 2 of three", tree.GetRootNode(2) != nullptr, 1},
        {"root 3 of three", tree.GetRootNode(3) != nullptr, 0},
        {"index of null", tree.GetNodeIndex(nullptr), -1},
        {"index of the third root", tree.GetNodeIndex(tree.GetRootNode(2)), 2},
        {"index of a file", tree.GetNodeIndex(file), 1},
        {"file below Fonds A", tree.NodeIsDescendantOf(file, fondsA), 1},
        {"file below null", tree.NodeIsDescendantOf(file, nullptr), 0},
        {"Fonds A below the file", tree.NodeIsDescendantOf(fondsA, file), 0},
        {"child count of Fonds A", tree.GetChildNodeCount(fondsA), 3},
        {"child count without data", tree.GetChildNodeCount(tree.GetRootNode(2)), 0},
        {"root count", tree.GetRootNodeCount(), 2},
        {"expandable without data", tree.NodeIsExpandable(tree.GetRootNode(2)), 0},
        {"expandable Series 2", tree.NodeIsExpandable(series), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
    // -1 is the type answered for null and for nodes without data, and it too has a printable
    // name.
    EXPECT_EQ(tree.GetTypeName(-1), u"Unknown");
    EXPECT_EQ(tree.GetTypeName(kSeries), u"Series");

    // The first node must not be null, while a null second node is a legal question answered with
    // false, as in the table above.
    EXPECT_EQ(KelmarTest::AssertedCondition(
                  KelmarTest::RaisedText([&] { tree.NodeIsDescendantOf(nullptr, fondsA); })),
              "pNode1 != nullptr");
    // Fonds A was expanded at the start of the test, which violates the condition that the node be
    // collapsed.
    EXPECT_EQ(KelmarTest::AssertedCondition(
                  KelmarTest::RaisedText([&] { tree.UpdateCollapsedNode(fondsA, true); })),
              "!pNode->Expanded()");
    // Series 2 has the type Series, so both checks below must raise, and their texts name the
    // wanted types as well as the actual one.
    const orvBasePkg::OvTreeViewNodeData* data = tree.GetNodeData(series);
    EXPECT_EQ(KelmarTest::RaisedText([&] { data->MustHaveType(kFile); }),
              "TreeView node must have dataType File, but currently it has dataType Series");
    EXPECT_EQ(KelmarTest::RaisedText([&] { data->MustHaveType2(kFonds, kFile); }),
              "TreeView node must have dataType Fonds or File, but currently it has dataType Series");
    // The matching type passes without raising, in the two-type check also as the second choice.
    // An exception here would fail the test.
    data->MustHaveType(kSeries);
    data->MustHaveType2(kFile, kSeries);
}

// ---- captions ------------------------------------------------------------------------------

TEST_F(OvTreeViewBaseTest, CaptionsTurnWhiteSpaceIntoSpaces)
{
    ArchiveModel model = ArchiveModel::Sample();
    // A tab and a run of two blanks: the two kinds of white space that the updates below treat
    // differently.
    model.entries[std::size_t(model.Find(u"Series 1"))].caption = u"Series\t1  a";
    TArchiveTree& tree = Show(std::move(model));
    Node(u"Fonds A")->Expand(false);
    // The node is found by the model's caption, tab included, not by the text it displays.
    TTreeNode* series1 = Node(u"Series\t1  a");
    // White space is replaced one for one here: the tab becomes a blank and the double blank
    // stays.
    EXPECT_EQ(std::string(series1->Text().c_str()), "Series 1  a");
    model_.log.clear();
    // With true the double blank shrinks to one as well, and the children are visited. The
    // placeholder has no entry in the model and is logged as "-".
    tree.UpdateNodeCaption(series1, true); // its placeholder counts as a child
    EXPECT_EQ(std::string(series1->Text().c_str()), "Series 1 a");
    EXPECT_EQ(model_.Calls("caption"), (Lines{"caption Series\t1  a", "caption -"}));
    // The text is derived from the model's caption again, not from the text shown, which is why
    // the double blank comes back.
    tree.UpdateNodeCaption(series1, false);
    EXPECT_EQ(std::string(series1->Text().c_str()), "Series 1  a");
}

TEST_F(OvTreeViewBaseTest, AddingANodeRefreshesTheCaptionsItMoves)
{
    TArchiveTree& tree = Show(ArchiveModel::Sample());
    const int extra = model_.Add(-1, kFonds, u"Fonds C");
    // The entry stays available to ObjectOf(extra) but is no longer a root, so the model goes on
    // describing two roots.
    model_.roots.pop_back();
    // AddNode takes ownership of the data, so every case needs a fresh object.
    const auto data = [&] {
        return std::make_unique<orvBasePkg::OvTreeViewNodeData>(&tree, kFonds, TArchiveTree::ObjectOf(extra));
    };
    struct Case
    {
        const char* what;
        bool last, captions;
        // Expected caption calls in order. A node put first shifts both roots, so the new node,
        // Fonds A, its placeholder and Fonds B are refreshed. A node put last shifts nothing and
        // refreshes itself alone.
        Lines wanted;
    };
    // A node of the base's own data shows no caption of the model: "-".
    const Case cases[] = {
        {"first, captions", false, true, {"caption -", "caption Fonds A", "caption -", "caption Fonds B"}},
        {"last, captions", true, true, {"caption -"}},
        {"last, no captions", true, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model_.log.clear();
        TTreeNode* node = tree.AddNode(nullptr, data(), c.last, c.captions);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(model_.Calls("caption"), c.wanted);
        EXPECT_EQ(model_.Calls("added"), Lines{"added -"});
        // Behind the two existing roots the index is 2, in front of them 0.
        EXPECT_EQ(tree.GetNodeIndex(node), c.last ? 2 : 0) << "placed";
        // Back to two roots, because the expected calls of the next case assume them.
        node->Delete();
    }
    // From here on the model turns additions down. AddNode must then answer null and leave neither
    // a node nor live data behind.
    model_.refuseAdd = true;
    const int live = model_.liveData;
    EXPECT_EQ(tree.AddNode(nullptr,
                           std::make_unique<orvBasePkg::OvTreeViewNodeData>(&tree, kFonds,
                                                                            TArchiveTree::ObjectOf(extra)),
                           true, true),
              nullptr);
    EXPECT_EQ(tree.TreeView()->Items()->Count(), 3); // two roots and a placeholder
    EXPECT_EQ(model_.liveData, live);
}

TEST_F(OvTreeViewBaseTest, InsertingANodePlacesItBesideItsTarget)
{
    TArchiveTree& tree = Show(ArchiveModel::Sample());
    Node(u"Fonds A")->Expand(false);
    const int extra = model_.Add(-1, kSeries, u"Series X");
    // As with added nodes, the entry remains but the model keeps its two roots.
    model_.roots.pop_back();
    struct Case
    {
        // Without a target the node goes among the roots: first with before set, last without it.
        const char16_t* target; // null: no target
        bool before;
        const char* parent; // "" for the roots
        // Position among the siblings. Series 2 stands at 1, so before it means 1 and after it 2;
        // after Series 3, at 2, means 3, the end of the list.
        int index;
        // The refresh covers the new node and the siblings behind it, with their children. Before
        // Series 2 that is the new node, Series 2, Series 3 and the placeholder of Series 3: four
        // calls. In front of the roots it runs through the expanded Fonds A too, giving eight.
        Lines captions;
    };
    // The base's own data shows no caption of the model: "-".
    const Case cases[] = {
        {u"Series 2", true, "Fonds A", 1, {"caption -", "caption Series 2", "caption Series 3", "caption -"}},
        {u"Series 2", false, "Fonds A", 2, {"caption -", "caption Series 3", "caption -"}},
        {u"Series 3", false, "Fonds A", 3, {"caption -"}},
        {u"Fonds B", false, "", 2, {"caption -"}},
        {nullptr,
         true,
         "",
         0,
         {"caption -", "caption Fonds A", "caption Series 1", "caption -", "caption Series 2",
          "caption Series 3", "caption -", "caption Fonds B"}},
        {nullptr, false, "", 2, {"caption -"}},
    };
    for (const Case& c : cases) {
        // The target may be null, so a case is labelled by its position in the table.
        SCOPED_TRACE(std::to_string(&c - cases));
        model_.log.clear();
        TTreeNode* node = tree.InsertNode(
            c.target ? Node(c.target) : nullptr,
            std::make_unique<orvBasePkg::OvTreeViewNodeData>(&tree, kSeries, TArchiveTree::ObjectOf(extra)),
            c.before, true);
        ASSERT_NE(node, nullptr);
        // A root has no parent, which is mapped to the empty string to match the table.
        EXPECT_EQ(node->Parent() ? std::string(node->Parent()->Text().c_str()) : std::string(), c.parent);
        EXPECT_EQ(tree.GetNodeIndex(node), c.index);
        EXPECT_EQ(model_.Calls("caption"), c.captions);
        // Unlike AddNode, inserting does not record an "added" call.
        EXPECT_EQ(model_.Calls("added"), Lines{});
        // The next case counts on three series below Fonds A and on two roots.
        node->Delete();
    }
}

// ---- icons ---------------------------------------------------------------------------------

TEST_F(OvTreeViewBaseTest, IconsAreDrawnMaskedFromTheirList)
{
    TArchiveTree& tree = Show(ArchiveModel::Sample());
    ASSERT_NE(tree.TreeView()->Images(), nullptr);
    EXPECT_EQ(tree.TreeView()->Images(), tree.TreeViewImages());
    EXPECT_EQ(tree.TreeView()->StateImages(), nullptr);
    Node(u"Fonds A")->Expand(false);
    // Lets the pending painting finish before pixels are read.
    driver_->RunUntilIdle();
    TTreeNode* series1 = Node(u"Series 1");
    ASSERT_EQ(series1->ImageIndex(), 1);
    // The rectangle of the whole row, not just the label; only its vertical middle is used.
    const TRect row = series1->DisplayRect(false);
    // One indent for the root level and its buttons, one more for level 1.
    const int x0 = 2 * tree.TreeView()->Indent(); // level 1, lines at the root
    EXPECT_EQ(PixelAt(TPoint{x0 + 8, (row.top + row.bottom) / 2}), RgbOf(kIconColours[1]));
    // Fuchsia is the mask colour of the icons. The whole window is searched, since a single
    // leftover pixel would mean an icon drawn without its mask.
    const std::vector<std::uint32_t> pixels = Pixels();
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), RgbOf(clFuchsia)), 0);
}

TEST_F(OvTreeViewBaseTest, IconCountsOfNoneAndBelowNone)
{
    ArchiveModel none = ArchiveModel::Sample();
    none.iconCount = 0;
    TArchiveTree& tree = Show(std::move(none));
    // No icons means no image list at all, not an empty one.
    EXPECT_EQ(tree.TreeView()->Images(), nullptr);
    ArchiveModel negative = ArchiveModel::Sample();
    negative.iconCount = -1;
    // The negative count is rejected while the control is still being created.
    EXPECT_EQ(KelmarTest::AssertedCondition(
                  KelmarTest::RaisedText([&] { Create<TArchiveTree>(form_.get(), negative); })),
              "count >= 0");
}

// ---- selection -----------------------------------------------------------------------------

TEST_F(OvTreeViewBaseTest, ExpandAllRefusesEveryChangeOfSelectionUntilItEnds)
{
    TArchiveTree& tree = Show(ArchiveModel::Sample());
    Recorder recorder;
    recorder.model = &model_;
    tree.SetBeforeExpandAll({&recorder, &Recorder::BeforeExpandAll});
    // Fonds B is not where the selection ends up after ExpandAll, so a selection that stays or
    // moves can be told apart.
    Select(u"Fonds B");
    TTreeNode* fondsB = Node(u"Fonds B");
    int refusedCalls = 0, refusedClicks = 0;
    // Runs while ExpandAll is under way. Series 1 and Series 3 serve as triggers because both have
    // children and are therefore expanded; Series 2 has none.
    model_.beforeExpanded = [&](TTreeNode* node) {
        if (node->Text() == "Series 1") {
            tree.SetSelectedNode_(node);
            // Adds 1 if the selection is still Fonds B. The total of 1 proves both that the hook
            // got here once and that the change was refused.
            refusedCalls += tree.GetSelectedNode_() == fondsB;
        } else if (node->Text() == "Series 3") {
            // Series 2 stands above Series 3 and is already in the tree, so its label can be
            // clicked at this moment.
            const TRect label = Node(u"Series 2")->DisplayRect(true);
            // Mouse messages carry y in the high 16 bits and x in the low 16. A label at left 40,
            // top 34 would give (37 << 16) | 43.
            const auto at = platform::LPARAM(((label.top + 3) << 16) | (label.left + 3));
            // Sent, not posted: the click is handled before the hook returns and so falls within
            // the locked time.
            platform::SendMessageW(tree.TreeView()->Handle(), platform::WM_LBUTTONDOWN, platform::MK_LBUTTON,
                                   at);
            platform::SendMessageW(tree.TreeView()->Handle(), platform::WM_LBUTTONUP, 0, at);
            refusedClicks += tree.GetSelectedNode_() == fondsB;
        }
    };
    model_.log.clear();
    tree.ExpandAll();
    EXPECT_EQ(refusedCalls, 1);
    EXPECT_EQ(refusedClicks, 1);
    // Once the expansion is over, the selection goes to the first node.
    EXPECT_EQ(Selected(), "Fonds A");
    EXPECT_EQ(Expanded(), (Lines{"Fonds A", "Series 1", "Series 3"}));
    ASSERT_FALSE(model_.log.empty());
    EXPECT_EQ(model_.log.front(), "beforeExpandAll -");
    EXPECT_EQ(model_.Calls("beforeExpandAll").size(), 1u);

    // Frees the data of three series and three files, which leaves the two roots, and does not
    // disturb the selection.
    tree.CollapseAll(true);
    EXPECT_EQ(Expanded(), Lines{});
    EXPECT_EQ(Selected(), "Fonds A");
    EXPECT_EQ(model_.liveData, 2);
    {
        OvTreeViewSelectionLock lock(&tree);
        // Locks may be nested. The tree counts as locked while they are held and is free again
        // once both have gone at the end of the block.
        OvTreeViewSelectionLock nested(&tree);
        EXPECT_TRUE(tree.IsSelectionsLocked());
    }
    EXPECT_FALSE(tree.IsSelectionsLocked());
    EXPECT_EQ(
        KelmarTest::AssertedCondition(KelmarTest::RaisedText([] { OvTreeViewSelectionLock lock(nullptr); })),
        "pTreeView != nullptr");
}

// Picks the navigation call in the switch below; the number appears in the trace of a failing
// case.
enum class Step
{
    Next,
    Prev,
    Last,
    NextFonds,
    NextFiles,
};

TEST_F(OvTreeViewBaseTest, NavigationWalksInReadingOrderFillingNodesOnTheWay)
{
    struct Case
    {
        const char* start; // "" nothing selected
        Step step;
        bool answer;
        const char* selected;
        // The nodes left expanded by the step. From Fonds B back to File 3.1, Fonds A and Series 3
        // open, as they lead to its last descendant, while Series 1 stays closed. From Fonds A to
        // the next fonds nothing opens.
        Lines expanded;
    };
    const Case cases[] = {
        {"Fonds A", Step::Next, true, "Series 1", {"Fonds A"}},
        {"Series 1", Step::Next, true, "File 1.1", {"Fonds A", "Series 1"}},
        {"Fonds B", Step::Prev, true, "File 3.1", {"Fonds A", "Series 3"}},
        {"Fonds A", Step::NextFonds, true, "Fonds B", {}},
        {"Fonds A", Step::NextFiles, true, "File 1.1", {"Fonds A", "Series 1"}},
        {"Fonds B", Step::Next, false, "Fonds B", {}},
        {"Series 2", Step::Prev, true, "File 1.2", {"Fonds A", "Series 1"}},
        {"", Step::Last, true, "Fonds B", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + std::to_string(int(c.step)));
        // A new tree for each case, because a step leaves nodes expanded that would falsify the
        // next list.
        TArchiveTree& tree = Show(ArchiveModel::Sample());
        if (*c.start) {
            const std::u16string start = Vcl::AnsiToWindowText(c.start);
            // A series has no node until Fonds A is expanded. For a root this is skipped, so that
            // the tree is still fully collapsed when the step starts.
            if (!tree.NodeOf(start))
                Node(u"Fonds A")->Expand(false);
            Select(start.c_str());
        }
        bool answer = false;
        switch (c.step) {
        case Step::Next:
            answer = tree.SelectNext();
            break;
        case Step::Prev:
            answer = tree.SelectPrev();
            break;
        case Step::Last:
            answer = tree.SelectLast();
            break;
        case Step::NextFonds:
            // The walk passes over nodes the predicate rejects and stops at the first one it
            // accepts.
            answer =
                tree.SelectNextT([](TTreeNode* n) { return TArchiveTree::GetNodeDataType(n) == kFonds; });
            break;
        case Step::NextFiles:
            answer = tree.SelectNextT([](TTreeNode* n) { return TArchiveTree::GetNodeDataType(n) == kFile; });
            break;
        }
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(Selected(), c.selected);
        EXPECT_EQ(Expanded(), c.expanded);
        // Frees the old tree before the next Show builds another one.
        form_.reset();
    }
}

TEST_F(OvTreeViewBaseTest, NavigationAnswersAreCachedUntilTheSelectionChanges)
{
    TArchiveTree& tree = Show(ArchiveModel::Sample());
    Select(u"Fonds B");
    // Fonds B is the last node: the answer is false, the selection stays, and the answer is
    // remembered.
    EXPECT_FALSE(tree.SelectNext());
    EXPECT_EQ(Selected(), "Fonds B");
    model_.log.clear();
    // The cache answers before the node is looked at.
    EXPECT_FALSE(tree.CanSelectNext(nullptr));
    // Fonds A does have a successor. False shows that the remembered answer is given whatever node
    // is passed.
    EXPECT_FALSE(tree.CanSelectNext(Node(u"Fonds A")));
    EXPECT_EQ(model_.log, Lines{});
    // A new selection drops the remembered answers. Null is then answered for the selected node,
    // Fonds A, which has a next node but no previous one.
    Select(u"Fonds A");
    EXPECT_TRUE(tree.CanSelectNext(nullptr));
    EXPECT_FALSE(tree.CanSelectFirst());
    EXPECT_TRUE(tree.CanSelectLast());
    EXPECT_FALSE(tree.CanSelectPrev(nullptr));

    // Going to the next node needs a starting point, so calling it with nothing selected breaks a
    // precondition.
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] {
                  tree.SetSelectedNode_(nullptr);
                  tree.SelectNext();
              })),
              "pNode != nullptr");

    // One root without children: nothing to go to from it, something from nowhere.
    ArchiveModel one;
    one.Add(-1, kFonds, u"Alone");
    TArchiveTree& single = Show(std::move(one));
    single.SetSelectedNode_(nullptr);
    // Makes the answers below be worked out for the empty selection instead of being taken from
    // the cache.
    single.ResetCachedCanSelectValues();
    EXPECT_TRUE(single.CanSelectFirst());
    EXPECT_TRUE(single.CanSelectLast());
    Select(u"Alone");
    // The only node is first and last at once, so neither move would change anything.
    EXPECT_FALSE(single.CanSelectFirst());
    EXPECT_FALSE(single.CanSelectLast());
    // Succeeds although CanSelectFirst is false: the first node being selected already counts as
    // success.
    EXPECT_TRUE(single.SelectFirst());
}

TEST_F(OvTreeViewBaseTest, SelectObjectExpandsThePathOrLeavesTheSelection)
{
    TArchiveTree& tree = Show(ArchiveModel::Sample());
    Select(u"Fonds B");
    // The sample has eight entries, so 999 belongs to none of them. The failed search must not
    // touch the selection.
    EXPECT_FALSE(tree.SelectObject(TArchiveTree::ObjectOf(999)));
    EXPECT_EQ(Selected(), "Fonds B");
    // File 1.2 has no node yet. The search has to load Fonds A and then Series 1 to reach it, and
    // Series 3 stays closed.
    EXPECT_TRUE(tree.SelectObject(TArchiveTree::ObjectOf(model_.Find(u"File 1.2"))));
    EXPECT_EQ(Selected(), "File 1.2");
    EXPECT_EQ(Expanded(), (Lines{"Fonds A", "Series 1"}));
    EXPECT_EQ(TArchiveTree::IdOf(tree.GetSelectedNode_()), model_.Find(u"File 1.2"));
    EXPECT_EQ(tree.GetSelectedNodeDataType(), kFile);
}

// ---- lifetime and the window ---------------------------------------------------------------

TEST_F(OvTreeViewBaseTest, FreeingTheFormFreesEveryNodeDataThroughTheDerivedTree)
{
    TArchiveTree& tree = Show(ArchiveModel::Sample());
    tree.ExpandAll();
    const int live = model_.liveData;
    // Two roots, three series and three files. With everything expanded, each entry has live data.
    ASSERT_EQ(live, 8);
    model_.log.clear();
    // The form owns the tree. The model belongs to the fixture and outlives both, so it can still
    // record the calls.
    form_.reset();
    EXPECT_EQ(model_.liveData, 0);
    // As many unlink calls as data objects, so none is freed without the tree having let go of it.
    EXPECT_EQ(model_.Calls("unlink").size(), std::size_t(live));
}

TEST_F(OvTreeViewBaseTest, HorizontalScrollBarQuery)
{
    ArchiveModel model = ArchiveModel::Sample();
    TArchiveTree& tree = Show(std::move(model));
    // The sample's short captions fit, so no horizontal bar is needed.
    EXPECT_TRUE(tree.IsHScrollInvisible());
    const int wide = model_.Add(-1, kFonds, std::u16string(80, u'W'));
    // The base's own data shows no model caption, so the long text is set on the node directly to
    // make it wider than the client area.
    tree.AddNode(
            nullptr,
            std::make_unique<orvBasePkg::OvTreeViewNodeData>(&tree, kFonds, TArchiveTree::ObjectOf(wide)),
            true, false)
        ->SetText(std::string(80, 'W').c_str());
    driver_->RunUntilIdle();
    EXPECT_FALSE(tree.IsHScrollInvisible());

    ArchiveModel loose = ArchiveModel::Sample();
    TOwnedPtr<TArchiveTree> windowless = CreateOwned<TArchiveTree>(nullptr, loose);
    // Without a window there is no bar to examine, and the answer is false, not true.
    EXPECT_FALSE(windowless->IsHScrollInvisible());
    windowless->SetBounds(0, 0, 120, 90);
    // Without a window the client size is taken from the bounds. With one, the border takes 2
    // pixels on each side: 240 - 4 = 236 and 200 - 4 = 196.
    EXPECT_EQ(windowless->GetClientWidth(), 120);
    EXPECT_EQ(windowless->GetClientHeight(), 90);
    // With a window: the client area inside the single border.
    EXPECT_EQ(tree.GetClientWidth(), 240 - 4);
    EXPECT_EQ(tree.GetClientHeight(), 200 - 4);
}

TEST_F(OvTreeViewBaseTest, TheControlAnswersTheClipboardInterfacesAndItsDefaults)
{
    TArchiveTree& tree = Show(ArchiveModel::Sample());
    Knobwork::IClipboardServer* server = nullptr;
    ASSERT_EQ(
        tree.QueryInterface(uuidT<Knobwork::IClipboardServer>::uuid(), reinterpret_cast<void**>(&server)),
        S_OK);
    EXPECT_FALSE(server->CanCopyToClipboard());
    // A successful QueryInterface hands out a reference that the caller must release.
    server->Release();
    Knobwork::IClipboardClient* client = nullptr;
    ASSERT_EQ(
        tree.QueryInterface(uuidT<Knobwork::IClipboardClient>::uuid(), reinterpret_cast<void**>(&client)),
        S_OK);
    EXPECT_FALSE(client->CanPasteFromClipboard());
    client->Release();
    EXPECT_EQ(tree.BorderStyle(), bsSingle);
    struct Property
    {
        const char* name;
        const char* value;
    };
    const Property defaults[] = {
        {"AllowDrag", "True"},
        {"ReadOnly", "False"},
        {"ShowClipboardCommands", "True"},
        {"ShowNavigationCommands", "True"},
        {"ShowLines", "True"},
        {"SortType", "stNone"},
        {"ShowToolBar", "False"},
    };
    // Read by name through the driver and compared as text.
    for (const Property& p : defaults)
        EXPECT_EQ(driver_->PropertyOf(kTree, p.name), p.value) << p.name;
    EXPECT_TRUE(tree.AllowDrag());
    EXPECT_TRUE(tree._GetShowLines());
    EXPECT_EQ(tree._GetSortType(), stNone);
    EXPECT_FALSE(tree.TreeView()->ToolTips());
    EXPECT_FALSE(tree.TreeView()->HideSelection());
    // 1 reports the background as already erased, so the window does no erasing of its own.
    EXPECT_EQ(platform::SendMessageW(tree.Handle(), platform::WM_ERASEBKGND, 0, 0), 1);
    struct Drawn : TObject
    {
        int items = 0;
        // Must be the outer control: handlers are to see the tree they were attached to, not the
        // inner tree view.
        TObject* sender = nullptr;
        void Item(TObject* s, TCanvas*, TTreeNode*, TCustomDrawState, bool&)
        {
            ++items;
            sender = s;
        }
    } drawn;
    tree.SetOnCustomDrawItem({&drawn, &Drawn::Item});
    // The handler is called during painting, so a repaint has to be forced.
    tree.TreeView()->Invalidate();
    driver_->RunUntilIdle();
    // The placeholder below the collapsed Fonds A is not visible and therefore not drawn, or this
    // would be 3.
    EXPECT_EQ(drawn.items, 2); // the two roots
    EXPECT_EQ(drawn.sender, &tree);
    tree._SetReadOnly(true);
    EXPECT_TRUE(tree.TreeView()->ReadOnly());
    EXPECT_TRUE(tree.GetEffectiveReadOnly());
}

} // namespace
} // namespace OvVclxTest
