// The tree view base's mouse over TMovableArchiveTree, through SendInput: the distance
// a press travels before it drags, the press after a double click, the right button's
// selection, the scroll bar that appeared, drops as a child or after a node, a drop the
// tree stops allowing, and the red insert mark as pixels.
#include "ovcontrolbase.h"
#include "ovtreeviewbase_fixture.h"
#include "ovtreeviewbase_movabletree.h"

#include <platform/vcl/vcl_controls.h>
#include <platform/winuser.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace OvVclxTest {
namespace {

using namespace Vcl;
using Base = orvBasePkg::TOvTreeViewBase;

// The driver finds a control by the path of component names, so this path works only once
// ShowSample has named the inner tree.
constexpr const char* kInner = "frmTree.tree.inner";

// Drives the inner tree with real pointer moves. Where a drop lands decides its kind: on a caption
// it goes after that node, on an icon into it. The red of the insert mark is measured against the
// red the icons already show.
class OvTreeViewMouseTest : public OvTreeViewBaseFixture<TMovableArchiveTree>
{
protected:
    // The sample with "Fonds A" expanded, its inner tree named "inner".
    TMovableArchiveTree& ShowSample()
    {
        TMovableArchiveTree& tree = Show(ArchiveModel::Sample());
        tree.TreeView()->SetName("inner");
        Node(u"Fonds A")->Expand(false);
        driver_->RunUntilIdle();
        // Taken after the expansion, because the baseline must match the rows on show.
        KeepIconRed();
        model_.log.clear();
        return tree;
    }
    // The middle of the node's caption, and of its icon.
    TPoint Caption(const char16_t* caption)
    {
        // DisplayRect(true) covers the text alone, so four pixels in is on the caption and, in
        // Icon, eight pixels to its left is on the icon.
        const TRect r = Node(caption)->DisplayRect(true);
        return {r.left + 4, (r.top + r.bottom) / 2};
    }
    TPoint Icon(const char16_t* caption)
    {
        const TRect r = Node(caption)->DisplayRect(true);
        return {r.left - 8, (r.top + r.bottom) / 2};
    }
    TPoint Offset(TPoint p, int dx, int dy) { return {p.x + dx, p.y + dy}; }
    // The red pixels beyond those of the fonds' icons as the tree showed them.
    std::size_t RedPixels()
    {
        const std::vector<std::uint32_t> pixels = Pixels();
        // The subtraction is unsigned: with less red than the baseline it wraps to a huge number,
        // so a comparison with 0 still fails.
        return std::size_t(std::count(pixels.begin(), pixels.end(), 0xFF0000u)) - iconRed_;
    }
    void KeepIconRed()
    {
        // RedPixels subtracts this field, so it must be 0 while the baseline is counted. With 40
        // left from before and 40 red pixels now, the new baseline would come out as 0. Call this
        // again whenever the icons on show have changed.
        iconRed_ = 0;
        iconRed_ = RedPixels();
    }
    std::size_t iconRed_ = 0;
    // A press at `from`, moves to `over`, and the release there unless bKeep.
    void DragTo(TPoint from, TPoint over, bool bRelease = true)
    {
        driver_->Press(kInner, from);
        // Twelve pixels are past the distance that starts a drag, so the next move is already a
        // drag over its target. With bRelease false the button stays down, and the caller has to
        // release it.
        driver_->MoveTo(kInner, Offset(from, 0, 12));
        driver_->MoveTo(kInner, over);
        if (bRelease)
            driver_->Release(kInner, over);
    }
};

// A pair can be compared and printed by EXPECT_EQ.
std::pair<int, int> XY(TPoint p)
{
    return {p.x, p.y};
}

// Notes where the cursor stands at the moment OnStartDrag runs.
struct DragRecorder : TObject
{
    std::vector<TPoint> cursorAtStart;
    void StartDrag(TObject*, TDragObject*&) { cursorAtStart.push_back(Mouse->CursorPos()); }
};

TEST_F(OvTreeViewMouseTest, APressDragsOnceItTravelsMoreThanEightPixels)
{
    TMovableArchiveTree& tree = ShowSample();
    DragRecorder recorder;
    tree.OnStartDrag = {&recorder, &DragRecorder::StartDrag};
    const TPoint press = Caption(u"Series 3");
    struct Case
    {
        int dx, dy;
        bool drags;
    };
    // The distance is measured in a straight line: 6 and 7 are each below 8, but 36 + 49 = 85 is
    // more than 64, so that press drags. Exactly 8 along one axis does not.
    for (const Case& c : {Case{8, 0, false}, Case{0, 8, false}, Case{9, 0, true}, Case{6, 7, true}}) {
        // Each case counts its own starts, and the assertion below expects just one.
        recorder.cursorAtStart.clear();
        driver_->Press(kInner, press);
        driver_->MoveTo(kInner, Offset(press, c.dx, c.dy));
        EXPECT_EQ(tree.TreeView()->Dragging(), c.drags) << c.dx << "," << c.dy;
        const TPoint at = tree.TreeView()->ClientToScreen(Offset(press, c.dx, c.dy));
        if (c.drags) {
            ASSERT_EQ(recorder.cursorAtStart.size(), 1u);
            // While the drag starts, the cursor stands at the press point and not where the move
            // ended, so the drag begins from the pressed node. Afterwards it is back at the moved
            // place.
            EXPECT_EQ(XY(recorder.cursorAtStart[0]), XY(tree.TreeView()->ClientToScreen(press)));
            EXPECT_EQ(XY(Mouse->CursorPos()), XY(at)); // put back
            EXPECT_EQ(Selected(), "Series 3");
        }
        driver_->Release(kInner, Offset(press, c.dx, c.dy));
        EXPECT_FALSE(tree.TreeView()->Dragging());
    }
}

TEST_F(OvTreeViewMouseTest, APressAfterADoubleClickOrWithTheRightButtonDragsNothing)
{
    TMovableArchiveTree& tree = ShowSample();
    driver_->DoubleClick(kInner, Caption(u"Series 2"));
    driver_->Press(kInner, Caption(u"Series 3"));
    // Thirty pixels would start a drag after an ordinary press, so only the double click before it
    // can hold it back.
    driver_->MoveTo(kInner, Offset(Caption(u"Series 3"), 0, 30));
    EXPECT_FALSE(tree.TreeView()->Dragging());
    driver_->Release(kInner, Offset(Caption(u"Series 3"), 0, 30));

    // Moves the selection away, so that the right press has something to change.
    Select(u"Fonds A");
    driver_->Press(kInner, Caption(u"Series 2"), mbRight);
    EXPECT_EQ(Selected(), "Series 2"); // at once, before the release
    driver_->MoveTo(kInner, Offset(Caption(u"Series 2"), 0, 30));
    EXPECT_FALSE(tree.TreeView()->Dragging());
    driver_->Release(kInner, Offset(Caption(u"Series 2"), 0, 30), mbRight);
}

TEST_F(OvTreeViewMouseTest, LosingTheFocusForgetsAHeldLeftButton)
{
    TMovableArchiveTree& tree = ShowSample();
    const TPoint press = Caption(u"Series 3");
    struct Case
    {
        const char* what;
        std::function<void()> lose;
    };
    // Two ways by which the tree learns that the focus went: a message to the control itself, and
    // the exit event of its inner tree.
    const Case cases[] = {
        {"another control lost the focus",
         [&] { tree.Perform(orvBasePkg::WM_ANOTHERCONTROLLOSTFOCUS, 0, 0); }},
        {"the inner tree's exit", [&] { tree.TreeView()->OnExit(tree.TreeView()); }},
    };
    for (const Case& c : cases) {
        driver_->Press(kInner, press);
        c.lose();
        // Far enough to drag if the press were still remembered.
        driver_->MoveTo(kInner, Offset(press, 0, 30));
        EXPECT_FALSE(tree.TreeView()->Dragging()) << c.what;
        // Leaves the button up for the next case.
        driver_->Release(kInner, Offset(press, 0, 30));
    }
}

TEST_F(OvTreeViewMouseTest, NoDragStartsOnceTheScrollBarAppearedSinceTheSelectionChanged)
{
    TMovableArchiveTree& tree = ShowSample();
    // The selection has to change before the wide node arrives, because the scroll bar's state
    // then is what the later press is compared with.
    Select(u"Series 3");
    ASSERT_TRUE(tree.IsHScrollInvisible());
    // A caption of 120 wide letters cannot fit a form 240 pixels wide, so the horizontal scroll
    // bar must appear.
    const int wide = model_.Add(-1, kFonds, std::u16string(120, u'W'));
    tree.AddNode(nullptr, tree.NewNodeData(wide), true, true);
    driver_->RunUntilIdle();
    ASSERT_FALSE(tree.IsHScrollInvisible());
    // Series 3 is selected already, so this press does not change the selection and the bar still
    // counts as new.
    driver_->Press(kInner, Caption(u"Series 3"));
    driver_->MoveTo(kInner, Offset(Caption(u"Series 3"), 0, 30));
    EXPECT_FALSE(tree.TreeView()->Dragging());
    driver_->Release(kInner, Offset(Caption(u"Series 3"), 0, 30));
}

TEST_F(OvTreeViewMouseTest, ADropMovesAfterTheNodeOrIntoItByWhereItLands)
{
    TMovableArchiveTree& tree = ShowSample();
    // On the caption, so after the node: Series 3 leaves the end and comes right behind Series 1.
    DragTo(Caption(u"Series 3"), Caption(u"Series 1"));
    EXPECT_EQ(Children(Node(u"Fonds A")), (Lines{"Series 1", "Series 3", "Series 2"}));
    EXPECT_EQ(ModelChildren(u"Fonds A"), (Lines{"Series 1", "Series 3", "Series 2"}));
    EXPECT_EQ(tree.InsertMarkNode(), nullptr);

    // On the icon, so into the node: the series becomes a child of Fonds B.
    DragTo(Caption(u"Series 3"), Icon(u"Fonds B"));
    ASSERT_NE(Node(u"Fonds B")->GetFirstChild(), nullptr);
    EXPECT_EQ(std::string(Node(u"Fonds B")->GetFirstChild()->Text().c_str()), "Series 3");
    EXPECT_EQ(ModelChildren(u"Fonds B"), Lines{"Series 3"});

    // After the last root: refused, no mark, nothing moved.
    KeepIconRed();
    // A place after a root has no parent node, and CanMoveNode_ lets a series go only under a
    // fonds. The red baseline was taken again because the moves above changed the rows.
    DragTo(Caption(u"Series 2"), Caption(u"Fonds B"), false);
    EXPECT_EQ(tree.InsertMarkNode(), nullptr);
    EXPECT_EQ(RedPixels(), 0u);
    driver_->Release(kInner, Caption(u"Fonds B"));
    EXPECT_EQ(Children(Node(u"Fonds A")), (Lines{"Series 1", "Series 2"}));
}

TEST_F(OvTreeViewMouseTest, ADropTheTreeStopsAllowingBeforeTheReleaseMovesNothing)
{
    TMovableArchiveTree& tree = ShowSample();
    DragTo(Caption(u"Series 3"), Caption(u"Series 1"), false);
    EXPECT_EQ(tree.InsertMarkNode(), Node(u"Series 1"));
    // Changes the answer while the button is still down. The release has to ask again and not rely
    // on what was allowed at the last move.
    tree.refuseMoves = true;
    driver_->Release(kInner, Caption(u"Series 1"));
    EXPECT_EQ(Children(Node(u"Fonds A")), (Lines{"Series 1", "Series 2", "Series 3"}));
    EXPECT_EQ(tree.InsertMarkNode(), nullptr);
    EXPECT_EQ(RedPixels(), 0u);
}

TEST_F(OvTreeViewMouseTest, TheInsertMarkPointsDownAfterANodeAndRightIntoIt)
{
    TMovableArchiveTree& tree = ShowSample();
    tree.acceptMoves = true; // a series into a series too: both arrows beside one node
    // The pixel positions below are worked out for this indent and would miss the arrow with
    // another.
    ASSERT_EQ(tree.TreeView()->Indent(), 19);
    DragTo(Caption(u"Series 3"), Caption(u"Series 1"), false);
    const TRect row = Node(u"Series 1")->DisplayRect(false);
    const int x = row.left + 19 + 1 + 16;
    const int y = row.top + (row.bottom - row.top) / 2;
    // Four pixels below the middle is red only for the arrow pointing down, and so tells the two
    // shapes apart. Three to the right is red in both, on slightly different rows.
    EXPECT_EQ(PixelAt({x, y + 4}), 0xFF0000u);
    EXPECT_EQ(PixelAt({x, y}), 0xFF0000u);
    EXPECT_EQ(PixelAt({x + 3, y + 1}), 0xFF0000u);
    EXPECT_NE(PixelAt({x + 5, y}), 0xFF0000u);

    int paints = 0;
    // Counts the draws of Fonds A, a row the mark does not belong to, to see how often the tree
    // repaints as the arrow changes.
    struct Counter : TObject
    {
        int* paints;
        void Drawn(TObject*, TCanvas*, TTreeNode* node, TCustomDrawState, bool&)
        {
            if (node && std::string(node->Text().c_str()) == "Fonds A")
                ++*paints;
        }
    } counter;
    counter.paints = &paints;
    // Attached only after the first mark was drawn, so the count covers just the change of shape.
    tree.SetOnCustomDrawItem({&counter, &Counter::Drawn});
    // The same node, now by its icon: only the kind of drop changes.
    driver_->MoveTo(kInner, Icon(u"Series 1"));
    driver_->RunUntilIdle();
    EXPECT_TRUE(tree.DropAsChild());
    EXPECT_EQ(PixelAt({x + 3, y}), 0xFF0000u);
    EXPECT_NE(PixelAt({x, y + 4}), 0xFF0000u);
    // One paint takes the old arrow away and draws the new one.
    EXPECT_EQ(paints, 1);

    tree.TreeView()->Perform(CM_MOUSELEAVE, 0, 0); // the pointer leaves the control
    driver_->RunUntilIdle();
    EXPECT_EQ(RedPixels(), 0u);
    // refuseMoves outweighs acceptMoves, so the release ends the drag without moving Series 3 into
    // Series 1.
    tree.refuseMoves = true;
    driver_->Release(kInner, Icon(u"Series 1"));
}

TEST_F(OvTreeViewMouseTest, AReadOnlyTreeAcceptsNoDrop)
{
    TMovableArchiveTree& tree = ShowSample();
    tree._SetReadOnly(true);
    DragTo(Caption(u"Series 3"), Caption(u"Series 1"), false);
    // Read-only does not stop the drag from starting; the tree just takes nothing as a target.
    EXPECT_TRUE(tree.TreeView()->Dragging());
    EXPECT_EQ(tree.InsertMarkNode(), nullptr);
    EXPECT_EQ(RedPixels(), 0u);
    driver_->Release(kInner, Caption(u"Series 1"));
    EXPECT_EQ(Children(Node(u"Fonds A")), (Lines{"Series 1", "Series 2", "Series 3"}));
}

TEST_F(OvTreeViewMouseTest, ASeriesDraggedIntoASecondTreeMovesAcross)
{
    TMovableArchiveTree& tree = ShowSample();
    // The first tree filled the form, so it gives up half of the 240 pixels for the second.
    tree.SetAlign(alLeft);
    tree.SetWidth(120);
    // Both trees show the same model_, so a move across changes one model and two sets of nodes.
    auto* second = Create<TMovableArchiveTree>(form_.get(), model_);
    second->SetName("second");
    second->SetParent(form_.get());
    second->SetAlign(alClient);
    second->TreeView()->SetName("inner");
    second->AddRoots();
    driver_->RunUntilIdle();
    // Worked out by hand, because Caption and Icon look only into tree_.
    const TRect fondsB = second->NodeOf(u"Fonds B")->DisplayRect(true);
    const TPoint icon{fondsB.left - 8, (fondsB.top + fondsB.bottom) / 2};
    const TPoint from = Caption(u"Series 3");
    driver_->Press(kInner, from);
    driver_->MoveTo(kInner, Offset(from, 0, 12));
    driver_->MoveTo("frmTree.second.inner", icon);
    // The mark shows in the tree under the pointer, not in the one the drag came from.
    EXPECT_EQ(second->InsertMarkNode(), second->NodeOf(u"Fonds B"));
    driver_->Release("frmTree.second.inner", icon);
    // The node must leave the source tree as well as arrive in the other.
    EXPECT_EQ(Node(u"Series 3"), nullptr);
    EXPECT_EQ(Children(Node(u"Fonds A")), (Lines{"Series 1", "Series 2"}));
    TTreeNode* moved = second->NodeOf(u"Series 3");
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->Parent(), second->NodeOf(u"Fonds B"));
    EXPECT_EQ(ModelChildren(u"Fonds B"), Lines{"Series 3"});
}

TEST_F(OvTreeViewMouseTest, TheBaseTreeAcceptsNoDrop)
{
    // A model of its own for the base tree, apart from the fixture's, so nothing the two trees do
    // can meet in shared entries.
    ArchiveModel model = ArchiveModel::Sample();
    Show(ArchiveModel::Sample());
    tree_->SetAlign(alLeft);
    tree_->SetWidth(120);
    auto* base = Create<TArchiveTree>(form_.get(), model);
    base->SetName("base");
    base->SetParent(form_.get());
    base->SetAlign(alClient);
    base->TreeView()->SetName("inner");
    tree_->TreeView()->SetName("inner");
    base->AddRoots();
    driver_->RunUntilIdle();
    // This tree has red icons of its own, so red is compared with a count from before the drag and
    // not with 0.
    const std::vector<std::uint32_t> before = KelmarTest::WindowPixels(base->TreeView()->Handle());
    const int items = base->TreeView()->Items()->Count();
    const TRect fondsA = Node(u"Fonds A")->DisplayRect(true);
    const TPoint from{fondsA.left + 4, (fondsA.top + fondsA.bottom) / 2};
    const TRect target = base->NodeOf(u"Fonds B")->DisplayRect(true);
    driver_->Press(kInner, from);
    driver_->MoveTo(kInner, Offset(from, 0, 12));
    // Both kinds of drop are tried, after the node on its caption and into it on its icon.
    for (const TPoint at : {TPoint{target.left + 4, (target.top + target.bottom) / 2},
                            TPoint{target.left - 8, (target.top + target.bottom) / 2}}) {
        driver_->MoveTo("frmTree.base.inner", at);
        EXPECT_EQ(base->InsertMarkNode(), nullptr);
        driver_->RunUntilIdle();
        const std::vector<std::uint32_t> now = KelmarTest::WindowPixels(base->TreeView()->Handle());
        EXPECT_EQ(std::count(now.begin(), now.end(), 0xFF0000u),
                  std::count(before.begin(), before.end(), 0xFF0000u));
    }
    driver_->Release("frmTree.base.inner", TPoint{target.left - 8, (target.top + target.bottom) / 2});
    EXPECT_EQ(base->TreeView()->Items()->Count(), items);
    EXPECT_NE(Node(u"Fonds A"), nullptr);
    base->Free(); // before its model goes
}

} // namespace
} // namespace OvVclxTest
