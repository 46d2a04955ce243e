// The tree view base's moves and copies of subtrees, caption editing and clipboard
// operations over TMovableArchiveTree: the move rules as the derived tree's recorded
// answers, the nodes, data, counts and captions a move keeps or refreshes, and the
// clipboard's answers.
#include "ovtreeviewbase_fixture.h"
#include "ovtreeviewbase_movabletree.h"

#include <kelmar/testing/Raised.h>

#include <platform/clipboard_testing.h>
#include <platform/vcl/vcl_menus.h>
#include <platform/winuser.h>

#include <gtest/gtest.h>

namespace OvVclxTest {
namespace {

using namespace Vcl;
using orvBasePkg::OvClipboardAcceptProxy;
using orvBasePkg::OvDataInfo;
using orvBasePkg::OvTreeViewNodeData;
using Base = orvBasePkg::TOvTreeViewBase;

// The tests share one starting point: "Fonds A" with "Series 1" to "Series 3", and "Fonds B"
// without children. "Series 1" and "Series 3" have files but are still collapsed, so each holds
// one placeholder node without data. Tests find nodes by caption, because a move replaces the node
// object and a pointer taken before it goes stale.
class OvTreeViewMovesTest : public OvTreeViewBaseFixture<TMovableArchiveTree>
{
protected:
    // The sample with "Fonds A" expanded; the log starts empty.
    TMovableArchiveTree& ShowSample()
    {
        TMovableArchiveTree& tree = Show(ArchiveModel::Sample());
        Node(u"Fonds A")->Expand(false);
        driver_->RunUntilIdle();
        // Showing and expanding the nodes log calls of their own. Dropping them here lets a test
        // compare the log with just what its own steps caused.
        model_.log.clear();
        return tree;
    }
};

// ---- the move rules ------------------------------------------------------------------------

TEST_F(OvTreeViewMovesTest, MoveRulesAskTheDerivedTreeForTheEquivalentPlace)
{
    TMovableArchiveTree& tree = ShowSample();
    Node(u"Series 1")->Expand(false);
    // One question to CanMoveNode: its arguments, the read-only state, the expected answer, and in
    // asked the exact calls that should reach CanMoveNode_. An empty asked means the base tree
    // decides without consulting the derived one.
    struct Case
    {
        const char* what;
        const char16_t* source;
        const char16_t* target;
        Base::MoveTypeEnum type;
        bool readOnly;
        bool want;
        Lines asked;
    };
    // An insert-after is turned into an equivalent place before the derived tree is asked. After
    // "Series 3", the last child, becomes add-last (1) into "Fonds A"; after "Fonds B", the last
    // root, becomes add-last with no target, which a series is refused; after "Series 1" becomes
    // insert-before (2) its next sibling "Series 2". Read-only comes before the test for a node
    // onto itself, so that pair answers false when read-only and true otherwise.
    const Case cases[] = {
        {"read-only", u"Series 1", u"Series 3", Base::mtInsertAfter, true, false, {}},
        {"read-only onto itself", u"Series 1", u"Series 1", Base::mtAddFirst, true, false, {}},
        {"null source", nullptr, u"Series 3", Base::mtInsertBefore, false, false, {}},
        {"null target", u"Series 1", nullptr, Base::mtAddLast, false, false, {}},
        {"onto itself", u"Series 1", u"Series 1", Base::mtAddFirst, false, true, {}},
        {"after the last child",
         u"Series 1",
         u"Series 3",
         Base::mtInsertAfter,
         false,
         true,
         {"canmove Series 1 Fonds A 1"}},
        {"after the last root",
         u"Series 1",
         u"Fonds B",
         Base::mtInsertAfter,
         false,
         false,
         {"canmove Series 1 - 1"}},
        {"after a middle child",
         u"Series 3",
         u"Series 1",
         Base::mtInsertAfter,
         false,
         true,
         {"canmove Series 3 Series 2 2"}},
        {"into a fonds",
         u"Series 2",
         u"Fonds B",
         Base::mtAddFirst,
         false,
         true,
         {"canmove Series 2 Fonds B 0"}},
        {"a file out of its series",
         u"File 1.1",
         u"Series 2",
         Base::mtAddLast,
         false,
         false,
         {"canmove File 1.1 Series 2 1"}},
        {"a file inside its series",
         u"File 1.2",
         u"File 1.1",
         Base::mtInsertBefore,
         false,
         true,
         {"canmove File 1.2 File 1.1 2"}},
    };
    for (const Case& c : cases) {
        tree._SetReadOnly(c.readOnly);
        // Cleared for each case, since asked lists the calls of that one question and entries from
        // the case before would break the comparison.
        model_.log.clear();
        EXPECT_EQ(tree.CanMoveNode(c.source ? Node(c.source) : nullptr, c.target ? Node(c.target) : nullptr,
                                   c.type),
                  c.want)
            << c.what;
        EXPECT_EQ(model_.Calls("canmove"), c.asked) << c.what;
    }
    tree._SetReadOnly(false);

    const Lines before = Children(Node(u"Fonds A"));
    model_.log.clear();
    // A node moved onto itself is accepted but does nothing: the whole log stays empty, not just
    // its canmove entries.
    tree.MoveNode(Node(u"Series 2"), Node(u"Series 2"), Base::mtInsertAfter);
    EXPECT_EQ(model_.log, Lines{});
    // MoveNode asserts its own precondition, so callers have to ask CanMoveNode first. The checks
    // after it show that the refused move stopped before either the nodes or the model changed.
    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText(
                  [&] { tree.MoveNode(Node(u"File 1.1"), Node(u"Series 2"), Base::mtAddLast); })),
              "CanMoveNode(pSource, pTarget, moveType)");
    EXPECT_EQ(Children(Node(u"Fonds A")), before);
    EXPECT_EQ(ModelChildren(u"Fonds A"), before);
    EXPECT_EQ(Children(Node(u"Series 1")), (Lines{"File 1.1", "File 1.2"}));
}

// ---- moving subtrees -----------------------------------------------------------------------

TEST_F(OvTreeViewMovesTest, AMovedNodeKeepsItsStateChildrenAndData)
{
    TMovableArchiveTree& tree = ShowSample();
    TTreeNode* series1 = Node(u"Series 1");
    series1->Expand(false);
    // The data objects are taken before the move because they are what survives it. The nodes are
    // made anew, so the same data pointers on the new nodes prove a handover rather than a reload.
    OvTreeViewNodeData* data = tree.GetNodeData(series1);
    OvTreeViewNodeData* file1 = tree.GetNodeData(Node(u"File 1.1"));
    OvTreeViewNodeData* file2 = tree.GetNodeData(Node(u"File 1.2"));
    const int live = model_.liveData;

    // From here series1 and its child nodes must not be used any more; the new node is looked up
    // by its caption and has to be the one MoveNode_ reported.
    tree.MoveNode(series1, Node(u"Series 3"), Base::mtInsertAfter);
    TTreeNode* moved = Node(u"Series 1");
    EXPECT_EQ(moved, tree.lastMoved);
    EXPECT_EQ(Children(Node(u"Fonds A")), (Lines{"Series 2", "Series 3", "Series 1"}));
    EXPECT_EQ(ModelChildren(u"Fonds A"), (Lines{"Series 2", "Series 3", "Series 1"}));
    EXPECT_TRUE(moved->Expanded());
    EXPECT_EQ(moved->ImageIndex(), tree.GetNodeExpandedImageIndex(moved));
    EXPECT_EQ(moved->SelectedIndex(), moved->ImageIndex());
    EXPECT_EQ(tree.GetNodeData(moved), data);
    // The link runs both ways: the node knows its data and the data its node. A move that updated
    // one side alone would leave the data pointing at a node that is gone.
    EXPECT_EQ(data->GetTreeNode(), moved);
    ASSERT_EQ(moved->Count(), 2);
    EXPECT_EQ(tree.GetNodeData(moved->GetFirstChild()), file1);
    EXPECT_EQ(tree.GetNodeData(moved->GetLastChild()), file2);
    EXPECT_EQ(file1->GetTreeNode(), moved->GetFirstChild());
    EXPECT_EQ(file2->GetTreeNode(), moved->GetLastChild());
    EXPECT_EQ(Children(moved), (Lines{"File 1.1", "File 1.2"}));
    // Creating fresh data for the new nodes, or freeing the old nodes' data along with them, would
    // show up as a changed number of live objects.
    EXPECT_EQ(model_.liveData, live);
    // The data handed over is unlinked from the old nodes and freed by none.
    EXPECT_EQ(model_.Calls("unlink"), (Lines{"unlink Series 1", "unlink File 1.1", "unlink File 1.2"}));

    // A collapsed expandable series keeps its placeholder and is asked its count again.
    model_.log.clear();
    tree.MoveNode(Node(u"Series 3"), Node(u"Series 2"), Base::mtInsertBefore);
    TTreeNode* series3 = Node(u"Series 3");
    EXPECT_FALSE(series3->Expanded());
    ASSERT_EQ(series3->Count(), 1);
    // The single child is the placeholder, recognisable by its lack of data. It keeps the node
    // expandable without loading "File 3.1", which appears only when the node is expanded below.
    EXPECT_FALSE(TArchiveTree::NodeHasData(series3->GetFirstChild()));
    EXPECT_EQ(series3->ImageIndex(), tree.GetNodeImageIndex(series3));
    EXPECT_EQ(model_.Calls("count"), Lines{"count Series 3"});
    series3->Expand(false);
    EXPECT_EQ(Children(series3), Lines{"File 3.1"});
    EXPECT_EQ(Children(Node(u"Fonds A")), (Lines{"Series 3", "Series 2", "Series 1"}));
}

// Captions are asked for in a fixed order: the moved node, its placeholder, the parent or both
// parents, then siblings. A move down asks from the old place on, including the moved node again:
// "Series 1" before "Series 3" gives 2, 1, 3. A move up asks only for those after the new place:
// "Series 3" before "Series 1" gives 1, 2.
TEST_F(OvTreeViewMovesTest, AMoveRefreshesTheCaptionsOfTheSiblingsItShifts)
{
    struct Case
    {
        const char* what;
        const char16_t* source;
        const char16_t* target;
        Base::MoveTypeEnum type;
        Lines order;
        Lines captions; // after the moved node's own and its placeholder's
    };
    // Each source is a collapsed series with files, as the checks below expect a placeholder's
    // caption second in the log; "Series 2" has no placeholder and would not fit. "Fonds B" as a
    // target has to stay last, because the check after the loop looks at the tree that case leaves
    // behind.
    const Case cases[] = {
        {"before its next-but-one",
         u"Series 1",
         u"Series 3",
         Base::mtInsertBefore,
         {"Series 2", "Series 1", "Series 3"},
         {"caption Fonds A", "caption Series 2", "caption Series 1", "caption Series 3"}},
        {"before its own next sibling",
         u"Series 1",
         u"Series 2",
         Base::mtInsertBefore,
         {"Series 1", "Series 2", "Series 3"},
         {"caption Fonds A", "caption Series 1", "caption Series 2", "caption Series 3"}},
        {"up to the first place",
         u"Series 3",
         u"Series 1",
         Base::mtInsertBefore,
         {"Series 3", "Series 1", "Series 2"},
         {"caption Fonds A", "caption Series 1", "caption Series 2"}},
        {"to another fonds",
         u"Series 1",
         u"Fonds B",
         Base::mtAddFirst,
         {"Series 2", "Series 3"},
         {"caption Fonds A", "caption Fonds B", "caption Series 2", "caption Series 3"}},
    };
    for (const Case& c : cases) {
        // The sample is shown afresh for each case, so the orders in the table don't build on one
        // another.
        TMovableArchiveTree& tree = ShowSample();
        TTreeNode* source = Node(c.source);
        OvTreeViewNodeData* data = tree.GetNodeData(source);
        const int live = model_.liveData;
        tree.MoveNode(source, Node(c.target), c.type);
        TTreeNode* moved = Node(c.source);
        EXPECT_EQ(tree.GetNodeData(moved), data) << c.what;
        EXPECT_EQ(model_.liveData, live) << c.what;
        // Two fonds, three series and the placeholders of "Series 1" and "Series 3" make 7 nodes,
        // wherever the series went.
        EXPECT_EQ(tree.TreeView()->Items()->Count(), 2 + 3 + 2) << c.what; // no node left behind
        EXPECT_EQ(Children(Node(u"Fonds A")), c.order) << c.what;
        EXPECT_EQ(ModelChildren(u"Fonds A"), c.order) << c.what;
        Lines captions = model_.Calls("caption");
        // An assertion that ends the test, since the indexing and the begin() + 2 below need at
        // least two entries.
        ASSERT_GE(captions.size(), 2u) << c.what;
        EXPECT_EQ(captions[0],
                  "caption " + std::string(c.source == std::u16string(u"Series 1") ? "Series 1" : "Series 3"))
            << c.what;
        EXPECT_EQ(captions[1], "caption -") << c.what; // the placeholder moved along
        EXPECT_EQ(Lines(captions.begin() + 2, captions.end()), c.captions) << c.what;
    }
    EXPECT_EQ(Children(Node(u"Fonds B")), Lines{"Series 1"});
}

// A data object's child count is either known or -1 for not yet asked. A move adjusts a known
// count and leaves -1 alone: adding one to an unknown count would turn it into 0, a wrong number
// that looks valid.
TEST_F(OvTreeViewMovesTest, AMoveChangesOnlyTheChildCountsThatWereAsked)
{
    TMovableArchiveTree& tree = ShowSample();
    OvTreeViewNodeData* a = tree.GetNodeData(Node(u"Fonds A"));
    OvTreeViewNodeData* b = tree.GetNodeData(Node(u"Fonds B"));
    a->InvalidateChildCount();
    b->InvalidateChildCount();
    tree.MoveNode(Node(u"Series 2"), Node(u"Fonds B"), Base::mtAddFirst);
    EXPECT_EQ(a->KnownChildCount(), -1);
    EXPECT_EQ(b->KnownChildCount(), -1);

    // Asked only now, the counts come out as they are after the move: 2 left in "Fonds A" and 1 in
    // "Fonds B". That makes them known, so the next move has to change them to 1 and 2 by itself.
    EXPECT_EQ(a->GetChildCount(), 2);
    EXPECT_EQ(b->GetChildCount(), 1);
    TTreeNode* series1 = Node(u"Series 1");
    series1->Expand(false);
    OvTreeViewNodeData* s1 = tree.GetNodeData(series1);
    tree.MoveNode(series1, Node(u"Fonds B"), Base::mtAddFirst);
    EXPECT_EQ(a->KnownChildCount(), 1);
    EXPECT_EQ(b->KnownChildCount(), 2);
    // Its children came along under the same data: its own count is untouched.
    EXPECT_EQ(s1->KnownChildCount(), 2);

    EXPECT_EQ(tree.GetRootNodeCount(), 2);
    // A null target with mtAddFirst means the first place among the roots. InternalMoveNode is
    // called directly because the tree's own rule keeps fonds where they are. The root is taken
    // out and put back in, so the root count has to end at 2 again.
    tree.InternalMoveNode(Node(u"Fonds B"), nullptr, Base::mtAddFirst, true, true);
    EXPECT_EQ(Children(nullptr), (Lines{"Fonds B", "Fonds A"}));
    EXPECT_EQ(tree.GetRootNodeCount(), 2);
}

// The internal calls take only places they can make directly: first or last child, or before a
// given node. An insert-after has to be translated by the caller beforehand, and insert-before
// needs a target, while adding among the roots accepts null.
TEST_F(OvTreeViewMovesTest, InternalMovesAndCopiesAssertOnPlacesTheyCannotMake)
{
    TMovableArchiveTree& tree = ShowSample();
    struct Copier : orvBasePkg::OvTreeViewCopyData
    {
        int calls = 0;
        void CopyNode(TTreeNode*, TTreeNode*) override { ++calls; }
    } copier;
    TTreeNode* series2 = Node(u"Series 2");
    // Source and target being the same node returns that node at once, without a call to CopyNode.
    EXPECT_EQ(tree.InternalCopyNode(copier, series2, series2, Base::mtInsertBefore, true), series2);
    EXPECT_EQ(tree.InternalMoveNode(series2, series2, Base::mtInsertBefore, true, true), series2);
    EXPECT_EQ(copier.calls, 0);
    const int count = tree.TreeView()->Items()->Count();
    struct Case
    {
        const char* what;
        std::function<void()> call;
        const char* condition;
    };
    // The conditions are compared as text, so they have to match the spelling of the asserted
    // expressions; rewording an assertion means changing it here too.
    const char* const kPlace =
        "moveType == mtAddFirst || moveType == mtAddLast || moveType == mtInsertBefore";
    const Case cases[] = {
        {"move before null",
         [&] { tree.InternalMoveNode(series2, nullptr, Base::mtInsertBefore, true, true); },
         "pTarget != nullptr"},
        {"copy before null",
         [&] { tree.InternalCopyNode(copier, series2, nullptr, Base::mtInsertBefore, true); },
         "pTarget != nullptr"},
        {"move after",
         [&] { tree.InternalMoveNode(series2, Node(u"Fonds B"), Base::mtInsertAfter, true, true); }, kPlace},
        {"copy after",
         [&] { tree.InternalCopyNode(copier, series2, Node(u"Fonds B"), Base::mtInsertAfter, true); },
         kPlace},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText(c.call)), c.condition) << c.what;
    // The assertions come before any work: no node was handed to the copier, and none was added or
    // removed.
    EXPECT_EQ(copier.calls, 0);
    EXPECT_EQ(tree.TreeView()->Items()->Count(), count);
}

// ---- caption editing -----------------------------------------------------------------------

TEST_F(OvTreeViewMovesTest, CaptionEditingAsksTheTreeAndShowsItsAnswer)
{
    TMovableArchiveTree& tree = ShowSample();
    Select(u"Series 2");
    driver_->Focus(kTree);
    ASSERT_TRUE(Node(u"Series 2")->EditText());
    driver_->RunUntilIdle();
    ASSERT_TRUE(tree.TreeView()->IsEditing());
    // Selects the old caption in the editor, so that the typed text replaces it. The trailing
    // space typed next is deliberate: NodeCaptionEdited has to receive it, and the node has to
    // show the caption without it.
    driver_->PressKeys("Ctrl+A");
    driver_->TypeText(std::string("Series X "));
    driver_->Enter();
    driver_->RunUntilIdle();
    EXPECT_FALSE(tree.TreeView()->IsEditing());
    EXPECT_EQ(tree.edited, std::vector<std::u16string>{u"Series X "});
    TTreeNode* renamed = Node(u"Series X");
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(std::string(renamed->Text().c_str()), "Series X");

    // Read-only is checked when editing starts, so EditText itself fails and no editor opens.
    tree._SetReadOnly(true);
    EXPECT_FALSE(renamed->EditText());
    driver_->RunUntilIdle();
    EXPECT_FALSE(tree.TreeView()->IsEditing());
}

// ---- the clipboard -------------------------------------------------------------------------

TEST_F(OvTreeViewMovesTest, ClipboardOperationsAskTheSelectionAndTheServer)
{
    platform::TemporaryClipboard clipboard;
    TMovableArchiveTree& tree = ShowSample();
    Select(u"Series 1");
    struct Case
    {
        const char* what;
        std::vector<OvDataInfo> kinds;
        orvBasePkg::OvClipboardOperationType operation;
        bool want;
    };
    // A kind fits when its name matches and its type bits overlap those of the selected object.
    // For the selected series 6 is accepted, as it contains bit 2, while 4 is refused. One fitting
    // kind in the list is enough, and an empty list accepts nothing. The cut uses the kinds of the
    // first copy, so its refusal comes from the tree and not from the kinds.
    const Case cases[] = {
        {"copy of a series", {OvDataInfo(u"Series", 2)}, orvBasePkg::ovcotCopy, true},
        {"copy, the series second",
         {OvDataInfo(u"Fonds", 1), OvDataInfo(u"Series", 6)},
         orvBasePkg::ovcotCopy,
         true},
        {"copy of another type bit", {OvDataInfo(u"Series", 4)}, orvBasePkg::ovcotCopy, false},
        {"copy of nothing", {}, orvBasePkg::ovcotCopy, false},
        {"cut the tree refuses", {OvDataInfo(u"Series", 2)}, orvBasePkg::ovcotCut, false},
    };
    for (const Case& c : cases) {
        vosk::ArrayT<OvDataInfo> kinds;
        for (const OvDataInfo& kind : c.kinds)
            kinds.Add(kind);
        const OvClipboardAcceptProxy proxy(kinds, c.operation);
        EXPECT_EQ(tree.AllowClipboardOperations(&proxy), c.want) << c.what;
    }
    vosk::ArrayT<OvDataInfo> series;
    series.Add(OvDataInfo(u"Series", 2));
    // The value 2 is neither copy nor cut. The condition that fails names only the cut, as
    // whatever is not a copy is taken to have to be one.
    const OvClipboardAcceptProxy other(series, orvBasePkg::OvClipboardOperationType(2));
    EXPECT_EQ(
        KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { tree.AllowClipboardOperations(&other); })),
        "pProxy->GetOperationType() == ovcotCut");

    struct Action
    {
        const char* what;
        void (Base::*update)(TObject*);
        bool whileSeries;
        bool whileFonds; // after the copy
    };
    // Paste depends on the selection and the clipboard together: it is off at first, and on once a
    // series has been copied and a fonds is selected. Copy and delete go the other way, as they
    // are offered for the series but not for the fonds.
    const Action actions[] = {
        {"copy", &Base::UpdateAction_CopySelection, true, false},
        {"cut", &Base::UpdateAction_CutSelection, false, false},
        {"paste", &Base::UpdateAction_PasteFromClipboard, false, true},
        {"delete", &Base::UpdateAction_DeleteSelection, true, false},
    };
    TOwnedPtr<TAction> action = CreateOwned<TAction>(nullptr);
    for (const Action& a : actions) {
        (tree.*a.update)(action.get());
        EXPECT_EQ(action->Enabled(), a.whileSeries) << a.what;
    }
    // The copy has to run while "Series 1" is still selected; the selection then moves to the
    // fonds that will receive the paste.
    tree.ExecuteAction_CopySelection(action.get());
    Select(u"Fonds B");
    for (const Action& a : actions) {
        (tree.*a.update)(action.get());
        EXPECT_EQ(action->Enabled(), a.whileFonds) << a.what;
    }
    const int live = model_.liveData;
    tree.ExecuteAction_PasteFromClipboard(action.get());
    TTreeNode* fondsB = Node(u"Fonds B");
    ASSERT_EQ(fondsB->Count(), 1);
    TTreeNode* copy = fondsB->GetFirstChild();
    EXPECT_EQ(std::string(copy->Text().c_str()), "Series 1");
    EXPECT_NE(TArchiveTree::IdOf(copy), model_.Find(u"Series 1"));
    // Only one data object is added, although the series has two files: the pasted node is
    // collapsed and its placeholder carries no data. The files get theirs when it is expanded.
    EXPECT_EQ(model_.liveData, live + 1);
    EXPECT_FALSE(copy->Expanded());
    copy->Expand(false);
    EXPECT_EQ(Children(copy), (Lines{"File 1.1", "File 1.2"}));
    EXPECT_EQ(ModelChildren(u"Fonds B"), Lines{"Series 1"});
}

TEST_F(OvTreeViewMovesTest, TheBaseTreeOffersNoClipboardOperation)
{
    // The model is declared before the form, so it is destroyed after the form and the tree that
    // refers to it.
    ArchiveModel model = ArchiveModel::Sample();
    TOwnedPtr<TForm> form = CreateOwned<TForm>(nullptr);
    TArchiveTree* tree = Create<TArchiveTree>(form.get(), model);
    tree->SetParent(form.get());
    form->Show();
    tree->AddRoots();
    // With a root selected, the refusals below can't be put down to an empty selection.
    tree->SetSelectedNode_(tree->GetRootNode(0));
    TOwnedPtr<TAction> action = CreateOwned<TAction>(nullptr);
    for (auto update : {&Base::UpdateAction_CopySelection, &Base::UpdateAction_CutSelection,
                        &Base::UpdateAction_PasteFromClipboard, &Base::UpdateAction_DeleteSelection}) {
        // Enabled beforehand, so that a false afterwards proves the update really switched the
        // action off.
        action->SetEnabled(true);
        (tree->*update)(action.get());
        EXPECT_FALSE(action->Enabled());
    }
    // The menu about to show updates its items the same way.
    platform::PostMessageW(PopupListWindow(), platform::WM_KEYDOWN, platform::VK_ESCAPE, 0);
    // DoPopup waits for the menu to close, which is why the Escape key is posted ahead of it;
    // without that message the test would hang here.
    ASSERT_TRUE(tree->DoPopup(10, 10));
    TPopupMenu* menu = tree->OwnPopupMenu();
    ASSERT_EQ(menu->Items()->Count(), 9);
    // The last four of the nine items, 5 to 8, are those for the clipboard and deleting.
    for (int i = 5; i < 9; ++i)
        EXPECT_FALSE(menu->Items()->Items(i)->Enabled()) << menu->Items()->Items(i)->Caption().c_str();
    vosk::ArrayT<OvDataInfo> kinds;
    // The mask has all 16 low bits set, so a refusal can't come from a type bit missing in it.
    kinds.Add(OvDataInfo(u"Undefined", 0xFFFF));
    for (const auto operation : {orvBasePkg::ovcotCopy, orvBasePkg::ovcotCut}) {
        const OvClipboardAcceptProxy proxy(kinds, operation);
        EXPECT_FALSE(tree->AllowClipboardOperations(&proxy));
    }
}

} // namespace
} // namespace OvVclxTest
