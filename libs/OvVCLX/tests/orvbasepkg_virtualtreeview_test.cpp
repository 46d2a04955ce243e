// The virtual tree on a class-library form, worked through the forms' test driver:
// loading and activation, update brackets, nodes made on demand, refreshing with the
// expansion and selection kept, lookup by object and path, the helpers over nodes,
// the mouse, drops, auto-scrolling, events, focus, the clipboard faces and the errors.
#include "orvbasepkg_virtualtreeview.h"

#include "orvbasepkg_virtualtreeview_testkey.h"
#include "ovvclx_testcomponents.h"
#include "winuser_test_util.h"

#include <Holdwell_ComObj.h>
#include <Textura_StringObjects.h>
#include <knobwork_clipboardutils.h>
#include <vosk_Arrays.h>
#include <vosk_Updatable.h>

#include <platform/vcl/forms.h>
#include <platform/vcl/testing.h>
#include <platform/vcl/vcl_edit.h>
#include <platform/vcl/vcl_extctrls.h>
#include <platform/vcl/vcl_registry.h>
#include <platform/vcl/vcl_screen.h>
#include <platform/vcl/vcl_treeview.h>
#include <platform/winuser.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace OvVclxTest {
namespace {

using namespace Vcl;
using namespace orvBasePkg;
using Vcl::Testing::FormDriver;
using Lines = std::vector<std::string>;
using ::testing::HasSubstr;

// ---- the model: objects keyed by a string ----

std::string KeyOf(const Holdwell::CoPtrC<IUnknown>& object)
{
    // An empty pointer gives "-" and an object that is not a TestKey gives "?", so a log line
    // tells "nothing" from "something unexpected".
    if (!object)
        return "-";
    const TestKey* key = TestKey::Of(object.Get());
    return key ? key->Key() : "?";
}

std::string KeyOf(const IHashPtrC& object)
{
    // The static cast takes for granted that the hash object is a TestKey. Unlike the overload
    // above it has no check and no "?" answer, so pass it just objects made by Obj.
    return object ? static_cast<const TestKey*>(object.Get())->Key() : "-";
}

std::string KeyOfNode(const IVTNodePtrC& node)
{
    // A null node and a node whose object is empty both come out as "-".
    return node ? KeyOf(IHashPtrC(node->GetObject())) : "-";
}

std::string Str(const AnsiString& text)
{
    return text.IsEmpty() ? std::string() : std::string(text.c_str(), std::size_t(text.Length()));
}

WideString W(const std::string& text)
{
    // Each char becomes one UTF-16 unit, which is right for the plain ASCII keys and captions used
    // here but would not decode multi-byte text.
    return WideString(std::u16string(text.begin(), text.end()).c_str());
}

// The owner of every tree of the tests: a model of children by parent key ("" for
// the top level), answering the tree's questions and logging them.
struct Owner : TObject
{
    // The order inside a list is the order in which Query adds the nodes, and so the order of the
    // rows. A key may stand under more than one parent.
    std::map<std::string, std::vector<std::string>> children;
    Lines log;
    std::function<void(TVirtualTreeView*)> duringQuery; // once, inside the next query
    // At -1 it can never equal the count in Query, which starts at 0. At 1 the first child is
    // added and the second one raises.
    int raiseAfter = -1;                                // >= 0: the query raises after so many nodes
    bool canMove = false;

    // Returns "" for a top-level key and for an unknown key alike, which ends the climb in
    // Siblings in both cases. A key under two parents gets the one that sorts first in the map: X
    // under P and Q gives "P".
    std::string ParentOf(const std::string& key) const
    {
        for (const auto& [parent, list] : children)
            if (std::find(list.begin(), list.end(), key) != list.end())
                return parent;
        return "";
    }
    // Writes the expansion table as text by probing it with each key of the model, so an entry
    // outside the model would not show. "null" means no table was passed and "{}" an empty one;
    // the tests tell a plain query from one made by a keeping refresh by this difference.
    std::string Expanded(const HashObjectTable* expanded) const
    {
        if (!expanded)
            return "null";
        std::vector<std::string> keys;
        // A key listed under two parents would be met twice, hence the check for duplicates; the
        // sort then makes the text independent of where the keys stand in the model. With A and B
        // expanded the result is "{A, B}".
        for (const auto& [parent, list] : children)
            for (const std::string& key : list)
                if (expanded->Contains(IHashPtrC(Obj(key))) &&
                    std::find(keys.begin(), keys.end(), key) == keys.end())
                    keys.push_back(key);
        std::sort(keys.begin(), keys.end());
        std::string text = "{";
        for (std::size_t i = 0; i < keys.size(); ++i)
            text += (i ? ", " : "") + keys[i];
        return text + "}";
    }
    // Logs the question first, so that a query which raises still leaves its line, then runs the
    // one-time hook, then adds the children. A null parent asks for the list under "", the top
    // level.
    void Query(TObject* sender, IVTNodePtr parent, const HashObjectTable* expanded, const IHashPtrC& selected)
    {
        auto* tree = static_cast<TVirtualTreeView*>(sender);
        const std::string key = parent ? KeyOfNode(parent) : "";
        log.push_back("Query(" + (key.empty() ? "-" : key) + ", " + Expanded(expanded) + ", " +
                      KeyOf(selected) + ")");
        if (duringQuery) {
            // The hook is taken out of the member before it runs, so that a query started from
            // inside it cannot run it again. The explicit null is needed because a moved-from
            // std::function is not guaranteed to be empty.
            auto once = std::move(duringQuery);
            duringQuery = nullptr;
            once(tree);
        }
        int added = 0;
        // Reading a leaf's list with [] inserts an empty one, here and for each child in the loop.
        // That does not disturb the loop, nor a nested Query run from inside AddNode, because
        // std::map keeps references to its elements valid on insertion.
        for (const std::string& child : children[key]) {
            if (added++ == raiseAfter)
                throw std::runtime_error("query failed");
            // The last number of the spec announces how many children the node has, so the tree
            // can show an expand button before it asks for them. The table and the selected object
            // are handed on unchanged: with them AddNode can expand the new node, which calls
            // Query again for the next level.
            tree->AddNode(parent, NodeSpec(W(child), 0, int(children[child].size())), Obj(child), expanded,
                          selected);
        }
    }
    // Makes a wanted object's node exist by expanding its ancestors. For C in the usual model the
    // climb finds B, then A, and inserting at the front turns that into {A, B}; C itself is not
    // expanded. An object outside the model gives an empty path, so just the log line remains.
    void Siblings(TObject* sender, IHashPtrC object)
    {
        auto* tree = static_cast<TVirtualTreeView*>(sender);
        log.push_back("Siblings(" + KeyOf(object) + ")");
        std::vector<std::string> path;
        for (std::string up = ParentOf(KeyOf(object)); !up.empty(); up = ParentOf(up))
            path.insert(path.begin(), up);
        for (const std::string& key : path) {
            IVTNodePtr node;
            // Going from the top down matters: expanding A is what makes the node of B, so B can
            // be found in the next round. If an ancestor has no node the walk stops without
            // raising.
            if (!tree->FindCachedNode(IHashPtrC(Obj(key)), node))
                return;
            node->SetExpanded(true);
        }
    }
    void Select(TObject*, IVTNodePtr node) { log.push_back("Select " + KeyOfNode(node)); }
    void DblClick(TObject*, IVTNodePtr node) { log.push_back("DblClick " + KeyOfNode(node)); }
    void CanMoveNode(const TObject*, const IVTNodePtrC dst, const IVTNodePtrC src, bool& answer)
    {
        log.push_back("CanMoveNode(" + KeyOfNode(dst) + ", " + KeyOfNode(src) + ")");
        // The answer comes from the flag the test sets, so one handler serves both the refused and
        // the allowed drop.
        answer = canMove;
    }
    void MoveNode(TObject*, const IVTNodePtr dst, const IVTNodePtr src)
    {
        log.push_back("MoveNode(" + KeyOfNode(dst) + ", " + KeyOfNode(src) + ")");
    }
    void NativeOver(TObject*, TObject*, int, int, TDragState, bool& accept)
    {
        log.push_back("OnDragOver");
        // Accepting is what lets the drop happen: without it OnDragDrop would not follow.
        accept = true;
    }
    void NativeDrop(TObject*, TObject*, int, int) { log.push_back("OnDragDrop"); }
    void CanCopy(bool& value)
    {
        log.push_back("OnCanCopyToClipboard");
        value = true;
    }
    void Copy(TObject* sender)
    {
        // The class name of the sender shows whether the event carries the tree component itself
        // or the tree view inside it.
        log.push_back(std::string("OnCopyToClipboard ") + sender->ClassName().c_str());
    }

    void Attach(TVirtualTreeView* tree)
    {
        // The handlers are bound to this owner's address, so the owner must outlive the tree. The
        // one returned by TheOwner is a function static and does.
        tree->OnQueryChildNodes = {this, &Owner::Query};
        tree->OnQuerySiblingNodes = {this, &Owner::Siblings};
        tree->OnSelectNode = {this, &Owner::Select};
        tree->OnDblClickNode = {this, &Owner::DblClick};
        tree->OnCanMoveNodeEvent = {this, &Owner::CanMoveNode};
        tree->OnMoveNodeEvent = {this, &Owner::MoveNode};
    }
};

Owner& TheOwner()
{
    // One instance serves all tests of the process, so whatever a test leaves in it reaches the
    // next one unless SetUp resets it.
    static Owner owner;
    return owner;
}

// A tree that answers from the shared owner from its construction, so that a form
// file's tree is heard during its read as well.
class TTestVirtualTreeView : public TVirtualTreeView
{
public:
    explicit TTestVirtualTreeView(TComponent* owner) : TVirtualTreeView(owner) { TheOwner().Attach(this); }
    static TClass ClassInfo()
    {
        // The factory entry lets the form reader build the component from its class name, once the
        // class has been registered.
        static constexpr TClassInfo kClass = {"TTestVirtualTreeView", &TVirtualTreeView::ClassInfo,
                                              &ComponentFactory<TTestVirtualTreeView>};
        return &kClass;
    }
    TClass ClassType() const override { return ClassInfo(); }
    void QueryChildNodes(IVTNodePtr parent, const HashObjectTable* expanded,
                         const IHashPtrC& selected) override
    {
        // A query that arrives while the component still has a loading or reading state leaves an
        // extra line, which breaks the exact log comparison in the form file test. The base is
        // called in any case, so the tree behaves as usual.
        if (ComponentState().Contains(csLoading) || ComponentState().Contains(csReading))
            TheOwner().log.push_back("query during the read");
        TVirtualTreeView::QueryChildNodes(parent, expanded, selected);
    }
};

// A form (or panel) offering the events interface, logging what it is told.
template <class Base>
class TEventsControl : public Base, public IVirtualTreeViewEvents, public IVTMove
{
public:
    using Base::Base;
    std::string name;
    // The two switches decide at run time which interfaces the control admits to, although the
    // class implements both. Events are on by default, and the fixture turns them off for its
    // form.
    bool offersEvents = true;
    bool offersMove = false;
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        // An interface that is switched off falls through to the base, which then answers as if
        // the control did not implement it.
        if ((offersEvents && Holdwell::AnswerInterface<IVirtualTreeViewEvents>(iid, this, out)) ||
            (offersMove && Holdwell::AnswerInterface<IVTMove>(iid, this, out)))
            return S_OK;
        return Base::QueryInterface(iid, out);
    }
    // Both interfaces bring their own reference counting methods; these single overrides send them
    // all to the counting of the form or panel itself.
    std::uint32_t AddRef() override { return std::uint32_t(Base::_AddRef()); }
    std::uint32_t Release() override { return std::uint32_t(Base::_Release()); }
    void NodeDblClicked(IVTNodePtr node) override
    {
        TheOwner().log.push_back(name + " NodeDblClicked " + KeyOfNode(node));
    }
    void NodeSelected(IVTNodePtr node) override
    {
        TheOwner().log.push_back(name + " NodeSelected " + KeyOfNode(node));
    }
    bool CanMove(IVTNodePtrC dst, TWinControl* source) override
    {
        TheOwner().log.push_back("CanMove(" + KeyOfNode(dst) + ", " + source->Name().c_str() + ")");
        // The container agrees to each move, so a drop that fails to arrive cannot be put down to
        // a refusal here.
        return true;
    }
    void Move(IVTNodePtr dst, TWinControl* source) override
    {
        TheOwner().log.push_back("Move(" + KeyOfNode(dst) + ", " + source->Name().c_str() + ")");
    }
};

using TEventsForm = TEventsControl<TForm>;
using TEventsPanel = TEventsControl<TPanel>;

// Gives each test a visible borderless form with one tree in it, a reset model and a driver for
// mouse and keyboard. The form owns the trees made by Make, so tree_ is a plain pointer that is
// good just as long as form_.
class VirtualTreeViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Application->Initialize();
        Application->ClearTerminated_();
        // The owner is shared between tests, so each of its members is put back here; a new member
        // needs a line here too.
        owner_.log.clear();
        owner_.children.clear();
        owner_.duringQuery = nullptr;
        owner_.raiseAfter = -1;
        owner_.canMove = false;
        form_ = CreateOwned<TEventsForm>(nullptr);
        form_->SetName("frmTree");
        form_->name = "form";
        // With the form not offering the events interface the log holds the tree's own events
        // alone. The test about containers turns it on.
        form_->offersEvents = false;
        form_->SetBorderStyle(bsNone);
        form_->SetBounds(20, 20, 400, 300);
        tree_ = Make("vtv", form_.get());
        tree_->SetBounds(0, 0, 200, 300);
        form_->Show();
        // The driver comes after the form is shown, and the idle run lets the messages of showing
        // it settle before a test sends input or measures rows.
        driver_ = std::make_unique<FormDriver>();
        driver_->RunUntilIdle();
    }
    void TearDown() override
    {
        // The driver goes before the form it works on; the last line then handles the messages
        // that closing the form has left in the queue.
        driver_.reset();
        form_.reset();
        Application->ProcessMessages();
    }
    TVirtualTreeView* Make(const char* name, TWinControl* parent)
    {
        // The form is the owner and so decides the lifetime, while the parent just decides where
        // the tree is shown. The inner control is named so that the driver can reach it by a path
        // such as "frmTree.vtv.inner".
        auto* tree = Create<TTestVirtualTreeView>(form_.get());
        tree->SetName(name);
        tree->SetParent(parent);
        tree->InnerTreeView()->SetName("inner");
        return tree;
    }
    // A and its child B (under which C and E), D at the top level.
    void Model() { owner_.children = {{"", {"A", "D"}}, {"A", {"B"}}, {"B", {"C", "E"}}}; }
    // Rebuilds the tree from the top with neither expansion nor selection kept, then empties the
    // log, so that a test starts with all nodes collapsed and sees just what its own steps cause.
    void Fill(TVirtualTreeView* tree = nullptr)
    {
        (tree ? tree : tree_)->RefreshNodes({}, false, false);
        owner_.log.clear();
    }
    // Looks in the nodes already made and does not ask the owner, so an empty result means "no
    // node now", as for a child of a collapsed parent, and the log stays untouched.
    IVTNodePtr Node(const std::string& key, TVirtualTreeView* tree = nullptr)
    {
        IVTNodePtr node;
        (tree ? tree : tree_)->FindCachedNode(IHashPtrC(Obj(key)), node);
        return node;
    }
    TTreeNode* Row(const std::string& key)
    {
        // Items runs over the rows of all levels in display order, placeholders included. The
        // comparison is with the shown text, so a node with a prefix is found by "3.1 Archive" and
        // not by "Archive"; among equal texts the first row wins.
        for (int i = 0; i < tree_->InnerTreeView()->Items()->Count(); ++i) {
            TTreeNode* row = tree_->InnerTreeView()->Items()->Item(i);
            if (Str(row->Text()) == key)
                return row;
        }
        return nullptr;
    }
    TPoint CentreOf(const std::string& key)
    {
        // The true argument asks for the rectangle of the text alone, in client coordinates of the
        // inner tree, so the point hits the label and not the button or the indent. The row must
        // exist.
        const TRect r = Row(key)->DisplayRect(true);
        return TPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // The expand button of a row, found by the tree's own hit test.
    TPoint ButtonOf(const std::string& key)
    {
        const TRect r = Row(key)->DisplayRect(true);
        const int y = (r.top + r.bottom) / 2;
        // Scans from the left edge to the start of the text at mid-height. The first hit is the
        // button's border pixel, and the 2 added to it moves the click inside.
        for (int x = 0; x < r.left; ++x)
            if (tree_->InnerTreeView()->GetHitTestInfoAt(x, y).Contains(htOnButton))
                return TPoint{x + 2, y};
        // A missing button marks the test as failed but does not end it; the point returned then
        // lies at the left edge.
        ADD_FAILURE() << "no button on " << key;
        return TPoint{0, y};
    }
    std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (int i = 0; i < tree_->InnerTreeView()->Items()->Count(); ++i)
            texts.push_back(Str(tree_->InnerTreeView()->Items()->Item(i)->Text()));
        return texts;
    }

    Owner& owner_ = TheOwner();
    TOwnedPtr<TEventsForm> form_;
    TVirtualTreeView* tree_ = nullptr;
    std::unique_ptr<FormDriver> driver_;
};

std::string What(const std::function<void()>& call)
{
    // Catches what derives from std::exception, the test's own runtime_error as well as the
    // library's errors; anything else goes on to the test framework. The fixed text for "no
    // exception" makes a failed match readable.
    try {
        call();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<nothing raised>";
}

TEST_F(VirtualTreeViewTest, AFormFileTreeFillsOnceAfterLoadingUnlessToldNot)
{
    // Must come before ReadForm, which finds the class by the name written in the form text.
    RegisterClass(TTestVirtualTreeView::ClassInfo());
    Model();
    for (const bool activate : {true, false}) {
        SCOPED_TRACE(activate);
        owner_.log.clear();
        TOwnedPtr<TComponent> root = CreateOwned<TComponent>(nullptr);
        ReadForm(root.get(), FormText({{"vtvRead",
                                        {activate ? "ActivateAfterLoad = True" : "ActivateAfterLoad = False"},
                                        "TTestVirtualTreeView"}}));
        auto* read = dynamic_cast<TVirtualTreeView*>(root->FindComponent("vtvRead"));
        ASSERT_NE(read, nullptr);
        EXPECT_TRUE(read->IsCompletelyLoaded());
        // Exactly one top-level query with no expansion table and no selection. As the log is
        // compared whole, a "query during the read" line would fail here too, which proves that
        // the query waits until loading is over.
        EXPECT_EQ(owner_.log, activate ? Lines{"Query(-, null, -)"} : Lines{});
        EXPECT_EQ(read->GetRootNode().Get() != nullptr, activate);
        if (!activate) {
            // A tree that did not fill itself can still be filled by hand, with the same single
            // query.
            read->RefreshNodes({}, false, false);
            EXPECT_EQ(owner_.log, Lines{"Query(-, null, -)"});
            EXPECT_EQ(KeyOfNode(read->GetRootNode()), "A");
        }
    }
    // The fixture's tree, made in code, has not asked anything.
    EXPECT_EQ(tree_->GetRootNode().Get(), nullptr);

    Orvbasepkg_virtualtreeview::Register();
    EXPECT_EQ(GetClass("TVirtualTreeView"), TVirtualTreeView::ClassInfo());
    bool onPage = false;
    for (const TPaletteEntry& entry : GetPaletteEntries())
        onPage |=
            entry.Class == TVirtualTreeView::ClassInfo() && std::string(entry.Page.c_str()) == "orv Std";
    EXPECT_TRUE(onPage);
    EXPECT_EQ(driver_->PropertyOf("frmTree.vtv", "HideSelection"), "True");
    EXPECT_EQ(driver_->PropertyOf("frmTree.vtv", "ActivateAfterLoad"), "True");
    EXPECT_EQ(driver_->PropertyOf("frmTree.vtv", "Color"), "clWindow");
}

TEST_F(VirtualTreeViewTest, UpdateBracketsRefreshOnceAtTheOutermostEnd)
{
    Model();
    struct Case
    {
        // The refreshes are counted through the log: no node is expanded in this model, so one
        // refresh asks one top-level question and the log size equals the number of refreshes.
        const char* name;
        std::function<void(vosk::IUpdatable&)> calls;
        int refreshes;
        int countAfter;
    };
    const Case cases[] = {
        {"Changed", [](vosk::IUpdatable& u) { u.Changed(); }, 1, 0},
        {"three Changed in a bracket",
         [](vosk::IUpdatable& u) {
             u.BeginUpdate();
             u.Changed();
             u.Changed();
             u.Changed();
             u.EndUpdate();
         },
         1, 0},
        {"nested brackets",
         [](vosk::IUpdatable& u) {
             u.BeginUpdate();
             u.BeginUpdate();
             u.Changed();
             u.EndUpdate();
             u.Changed();
             u.EndUpdate();
         },
         1, 0},
        {"EndUpdate alone", [](vosk::IUpdatable& u) { u.EndUpdate(); }, 0, 0},
        {"bracket without change",
         [](vosk::IUpdatable& u) {
             u.BeginUpdate();
             u.EndUpdate();
         },
         0, 0},
    };
    // One interface pointer is used for all cases, so an update count left over by one case would
    // show in the next. After a lone EndUpdate the count is expected to stay at 0 and not go below
    // it.
    const Holdwell::CoPtr<vosk::IUpdatable> updatable(tree_->GetUnknown());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner_.log.clear();
        c.calls(*updatable);
        EXPECT_EQ(owner_.log.size(), std::size_t(c.refreshes));
        EXPECT_EQ(updatable->GetUpdateCount(), c.countAfter);
    }

    // A change announced from inside the owner's answer stays pending for the next
    // bracket, unless it is discarded.
    for (const bool discard : {false, true}) {
        SCOPED_TRACE(discard);
        owner_.log.clear();
        // The hook runs within the refresh that the next line starts. The log size of 1 after it
        // shows that this inner change does not start a second refresh on the spot.
        owner_.duringQuery = [&](TVirtualTreeView*) { updatable->Changed(); };
        updatable->Changed();
        EXPECT_EQ(owner_.log.size(), 1u);
        updatable->BeginUpdate();
        if (discard)
            updatable->DiscardChange();
        updatable->EndUpdate();
        // The bracket contains no change of its own, so the second query can come just from the
        // pending one. By then the hook has been used up, so nothing is pending when the second
        // round begins.
        EXPECT_EQ(owner_.log.size(), discard ? 1u : 2u);
    }
}

TEST_F(VirtualTreeViewTest, NodesAreMadeWhenTheirParentExpandsAndGoWhenItCollapses)
{
    owner_.children = {{"", {"A", "Z"}}, {"A", {"B", "C", "E"}}};
    Fill();
    const IVTNodePtr a = Node("A");
    ASSERT_TRUE(a);
    // The node reports the 3 children the owner announced, while the row beneath has a single
    // placeholder that keeps the button visible. GetFirstChild does not reveal the placeholder.
    EXPECT_EQ(a->GetChildCount(), 3);
    EXPECT_EQ(Row("A")->Count(), 1);
    EXPECT_FALSE(a->GetFirstChild());
    EXPECT_TRUE(Row("A")->HasChildren());
    EXPECT_FALSE(Row("Z")->HasChildren()); // ChildCount 0: no button

    driver_->Click("frmTree.vtv.inner", ButtonOf("A"));
    EXPECT_EQ(owner_.log, Lines{"Query(A, null, -)"});
    EXPECT_TRUE(a->IsExpanded());
    EXPECT_EQ(KeyOfNode(a->GetFirstChild()), "B");
    EXPECT_EQ(Texts(), (std::vector<std::string>{"A", "B", "C", "E", "Z"}));

    // Keeping a reference lets the test look at the node after the collapse has removed its row:
    // the object lives on but is cut off from the tree, so its caption reads empty.
    const IVTNodePtr c = Node("C");
    driver_->Click("frmTree.vtv.inner", ButtonOf("A"));
    EXPECT_FALSE(a->IsExpanded());
    EXPECT_FALSE(Node("C"));
    EXPECT_EQ(c->GetCaption(), WideString()); // detached
    EXPECT_EQ(Row("A")->Count(), 1);
    EXPECT_FALSE(a->GetFirstChild());

    driver_->Click("frmTree.vtv.inner", ButtonOf("A"));
    // Expanding again asks the owner again: children are not kept over a collapse, so a change in
    // the model would be picked up here.
    EXPECT_EQ(owner_.log, (Lines{"Query(A, null, -)", "Query(A, null, -)"}));

    // The prefix, and a refill in which the owner adds nothing.
    const IVTNodePtr p = tree_->AddNode({}, NodeSpec(W("Archive"), 2, 5, W("3.1")), Obj("P"), nullptr, {});
    // Prefix and caption are joined with a space, and the image index 2 is also used for the
    // selected state. P announces 5 children but has none in the model, so the refill removes the
    // placeholder and corrects the count from 5 to 0.
    ASSERT_NE(Row("3.1 Archive"), nullptr);
    EXPECT_EQ(Row("3.1 Archive")->SelectedIndex(), 2);
    tree_->RefreshNodes(p, false, false);
    EXPECT_EQ(Row("3.1 Archive")->Count(), 0);
    EXPECT_EQ(p->GetChildCount(), 0);
}

TEST_F(VirtualTreeViewTest, RefreshKeepsExpansionAndSelection)
{
    owner_.children = {{"", {"A", "Z"}}, {"A", {"B"}}, {"B", {"C", "E"}}};
    tree_->OnSelectNode = {};
    Fill();
    // A has to be expanded first, because the node of B does not exist before that.
    Node("A")->SetExpanded(true);
    Node("B")->SetExpanded(true);
    Node("C")->Select();
    // The model changes behind the tree's back; D can appear under A just through the refresh that
    // follows.
    owner_.children["A"].push_back("D");
    tree_->OnSelectNode = {&owner_, &Owner::Select};
    owner_.log.clear();

    // Holding the old node keeps its address in use, so the later comparison of pointers really
    // proves that C got a new node.
    const IVTNodePtr oldC = Node("C");
    // Scrolled to the right first, so that the refresh's scroll to the left shows.
    const platform::HWND inner = tree_->InnerTreeView()->Handle();
    tree_->SetWidth(40);
    driver_->RunUntilIdle();
    platform::SendMessageW(inner, platform::WM_HSCROLL, platform::SB_LINERIGHT, 0);
    // Makes sure the tree has indeed scrolled; otherwise the expected position 0 after the refresh
    // would prove nothing.
    ASSERT_GT(platform::GetScrollPos(inner, platform::SB_HORZ), 0);
    owner_.log.clear();
    tree_->RefreshNodes({}, true, true);
    // One refresh runs down the levels: adding A, which is in the table, expands it and asks for
    // its children, and B does the same. There is no "Select C" line although the handler is
    // attached, so restoring the selection is not reported as a user's selection, while the click
    // on D below is.
    EXPECT_EQ(owner_.log, (Lines{"Query(-, {A, B}, C)", "Query(A, {A, B}, C)", "Query(B, {A, B}, C)"}));
    EXPECT_TRUE(Node("A")->IsExpanded());
    EXPECT_TRUE(Node("B")->IsExpanded());
    EXPECT_EQ(KeyOfNode(tree_->GetSelectedNode()), "C");
    EXPECT_NE(tree_->GetSelectedNode().Get(), oldC.Get());
    EXPECT_TRUE(Node("D"));
    EXPECT_EQ(platform::GetScrollPos(inner, platform::SB_HORZ), 0);
    tree_->SetWidth(200);
    driver_->RunUntilIdle();

    owner_.log.clear();
    driver_->Click("frmTree.vtv.inner", CentreOf("D"));
    EXPECT_EQ(owner_.log, Lines{"Select D"});

    // A query that raises halfway: what it added stays, and nothing is left held.
    owner_.raiseAfter = 1;
    // Set to a known value first, so that the check after the exception shows whether the refresh
    // put the cursor back.
    Screen->SetCursor(crDefault);
    EXPECT_THAT(What([&] { tree_->RefreshNodes({}, false, false); }), HasSubstr("query failed"));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"A", ""})); // A and its placeholder
    EXPECT_EQ(Screen->Cursor(), crDefault);
    owner_.raiseAfter = -1;
    owner_.log.clear();
    // The node collection is out of its update: the next BeginUpdate is the first.
    struct RedrawSpy : TObject
    {
        TWndMethod inherited;
        std::vector<WPARAM> redraws;
        void Proc(TMessage& message)
        {
            // The control sends WM_SETREDRAW with 0 at the outermost BeginUpdate and with 1 at the
            // matching end. Had the failed refresh left its update open, this pair would be a
            // nested one and send neither.
            if (message.Msg == platform::WM_SETREDRAW)
                redraws.push_back(message.WParam);
            inherited(message);
        }
    } spy;
    // The old procedure is saved before the spy is put in place, since the spy passes each message
    // on to it. It has to be restored before the spy, a local object, goes out of scope.
    spy.inherited = tree_->InnerTreeView()->WindowProc();
    tree_->InnerTreeView()->SetWindowProc({&spy, &RedrawSpy::Proc});
    tree_->InnerTreeView()->Items()->BeginUpdate();
    tree_->InnerTreeView()->Items()->EndUpdate();
    tree_->InnerTreeView()->SetWindowProc(spy.inherited);
    EXPECT_EQ(spy.redraws, (std::vector<WPARAM>{0, 1}));
    tree_->RefreshNodes({}, false, false);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"A", "", "Z"}));
}

TEST_F(VirtualTreeViewTest, ObjectsAreShownSelectedFoundAndRemoved)
{
    Model();
    Fill();
    // A node that exists: no sibling query.
    EXPECT_EQ(KeyOfNode(tree_->ShowObject(IHashPtrC(Obj("D")), false, false)), "D");
    EXPECT_EQ(owner_.log, Lines{});
    // One that does not: one query, and empty when the owner does not make it.
    EXPECT_FALSE(tree_->ShowObject(IHashPtrC(Obj("X")), false, false));
    // The owner knows no parent for X, so it expands nothing and the tree gives up after this one
    // question.
    EXPECT_EQ(owner_.log, Lines{"Siblings(X)"});
    EXPECT_FALSE(tree_->ShowObject({}, true, true));

    owner_.log.clear();
    const IVTNodePtr c = tree_->ShowObject(IHashPtrC(Obj("C")), false, false);
    EXPECT_EQ(KeyOfNode(c), "C");
    // The whole chain for a node not yet made: the tree asks for the siblings, the owner expands A
    // and then B, and each expansion brings a query for the level below.
    EXPECT_EQ(owner_.log, (Lines{"Siblings(C)", "Query(A, null, -)", "Query(B, null, -)"}));

    owner_.children["C"] = {"F"};
    // Refreshing B alone makes a new node for C with an announced child count of 1; the old one
    // still said 0 and would have had nothing to expand.
    tree_->RefreshNodes(Node("B"), false, false);
    owner_.log.clear();
    tree_->ShowObject(IHashPtrC(Obj("C")), true, true);
    // The selection comes before the expansion, and as C already has a node there is no sibling
    // query.
    EXPECT_EQ(owner_.log, (Lines{"Select C", "Query(C, null, -)"}));

    owner_.log.clear();
    // An object that cannot be found leaves the selection, and below it the top row, as they were.
    tree_->SelectObject(IHashPtrC(Obj("nowhere")));
    EXPECT_EQ(KeyOfNode(tree_->GetSelectedNode()), "C");
    TTreeNode* top = tree_->InnerTreeView()->TopItem();
    tree_->SetTopObject(IHashPtrC(Obj("nowhere")));
    EXPECT_EQ(tree_->InnerTreeView()->TopItem(), top);
    tree_->SetTopObject(IHashPtrC(Obj("B")));
    EXPECT_EQ(KeyOfNode(tree_->GetTopNode()), "B");

    // RemoveObject takes the loaded children along.
    tree_->RemoveObject(IHashPtrC(Obj("B")));
    for (const char* key : {"B", "C", "E", "F"})
        EXPECT_FALSE(Node(key)) << key;
    // The list has no empty text, so no placeholder is left under A after its one child has been
    // removed.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"A", "D"}));
}

struct KeyMatch : zunt::MatchMethod2T<Holdwell::CoPtrC<IUnknown>, Holdwell::CoPtrC<IUnknown>>
{
    bool operator()(Holdwell::CoPtrC<IUnknown> object, Holdwell::CoPtrC<IUnknown> element) const override
    {
        return KeyOf(object) == KeyOf(element);
    }
};

// The path elements need not be of the nodes' type: here the names are compared with the keys of
// the objects.
struct TextMatch : zunt::MatchMethod2T<Holdwell::CoPtrC<IUnknown>, WideString>
{
    bool operator()(Holdwell::CoPtrC<IUnknown> object, WideString text) const override
    {
        return W(KeyOf(object)) == text;
    }
};

TEST_F(VirtualTreeViewTest, PathsAreFollowedByExpandingEachNodeOnTheWay)
{
    Model();
    Fill();
    const KeyMatch byKey;
    // The caller keeps the array in a variable because the iterators are built on its raw pointer;
    // it must outlive the search.
    const auto objects = [](std::vector<std::string> keys) {
        auto* array = new vosk::ArrayT<Holdwell::CoPtrC<IUnknown>>;
        for (const std::string& key : keys)
            array->Add(Holdwell::CoPtrC<IUnknown>(Obj(key)));
        return std::unique_ptr<vosk::ArrayT<Holdwell::CoPtrC<IUnknown>>>(array);
    };
    // Starts out with a node so that the failed search can be seen to clear it. Looking for Q
    // expands A, and A stays expanded although the path then breaks off.
    IVTNodePtr result = Node("A");
    const auto wrong = objects({"A", "Q", "C"});
    EXPECT_FALSE(tree_->FindNodeByPath(vosk::IteratorT_<Holdwell::CoPtrC<IUnknown>>(
                                           vosk::ArrayIteratorT<Holdwell::CoPtrC<IUnknown>>(wrong.get())),
                                       byKey, result));
    EXPECT_FALSE(result);
    EXPECT_TRUE(Node("A")->IsExpanded());

    owner_.log.clear();
    const auto none = objects({});
    EXPECT_FALSE(tree_->FindNodeByPath(vosk::IteratorT_<Holdwell::CoPtrC<IUnknown>>(
                                           vosk::ArrayIteratorT<Holdwell::CoPtrC<IUnknown>>(none.get())),
                                       byKey, result));
    EXPECT_EQ(owner_.log, Lines{});

    // Collapses A again, so that the next search has to expand A and B by itself.
    tree_->RefreshNodes({}, false, false);
    vosk::ArrayT<WideString> names;
    for (const char* name : {"A", "B", "C"})
        names.Add(W(name));
    const TextMatch byText;
    ASSERT_TRUE(tree_->FindNodeByPath(vosk::IteratorT_<WideString>(vosk::ArrayIteratorT<WideString>(&names)),
                                      byText, result));
    EXPECT_EQ(KeyOfNode(result), "C");
    EXPECT_TRUE(Node("A")->IsExpanded());
    EXPECT_TRUE(Node("B")->IsExpanded());
    // The last node on the path is found but neither expanded nor selected.
    EXPECT_FALSE(result->IsExpanded());
    EXPECT_FALSE(tree_->IsAnyNodeSelected());
}

TEST_F(VirtualTreeViewTest, AnObjectShownTwiceIsFoundWhileAnyOfItsNodesIsTheNewest)
{
    owner_.children = {{"", {"P", "Q"}}, {"P", {"X"}}, {"Q", {"X"}}};
    for (const bool collapseNewer : {true, false}) {
        SCOPED_TRACE(collapseNewer);
        Fill();
        Node("P")->SetExpanded(true);
        Node("Q")->SetExpanded(true);
        // Q is expanded after P, so the node of X under Q is the newer one and the lookup returns
        // it.
        const IVTNodePtr underQ = Node("X");
        EXPECT_EQ(KeyOfNode(underQ->GetParent()), "Q");
        Node(collapseNewer ? "Q" : "P")->SetExpanded(false);
        if (collapseNewer) {
            // P still shows its own row for X here, yet the lookup by object comes back empty:
            // once the newest node is gone it does not fall back to the older one.
            EXPECT_FALSE(Node("X"));
        } else {
            EXPECT_EQ(Node("X").Get(), underQ.Get());
        }
    }
}

TEST_F(VirtualTreeViewTest, HelpersOverNodes)
{
    owner_.children = {{"", {"A", "L"}}, {"A", {"B", "C", "E"}}, {"C", {"O"}}};
    Fill();
    Node("A")->SetExpanded(true);
    Node("C")->SetExpanded(true);
    struct Case
    {
        const char* node;
        const char* next;
    };
    // The three cases show the order of choice: the next sibling (E after C), else the previous
    // one (C before E), else the parent (C above O).
    for (const Case& c : {Case{"C", "E"}, Case{"E", "C"}, Case{"O", "C"}}) {
        SCOPED_TRACE(c.node);
        EXPECT_EQ(KeyOfNode(GetNextNodeAfterDeletion(Node(c.node))), c.next);
    }
    EXPECT_FALSE(GetNextNodeAfterDeletion({}));
    // Removing L and A leaves this node without sibling or parent, so there is nothing to move to.
    // It is not in the model, so the Fill below drops it again.
    const IVTNodePtr lone = tree_->AddNode({}, NodeSpec(W("lone"), 0, 0), Obj("lone"), nullptr, {});
    tree_->RemoveObject(IHashPtrC(Obj("L")));
    tree_->RemoveObject(IHashPtrC(Obj("A")));
    EXPECT_FALSE(GetNextNodeAfterDeletion(lone));

    Fill();
    Node("A")->SetExpanded(true);
    Node("C")->SetExpanded(true);
    EXPECT_FALSE(NodeIsDescendantOf(Node("C"), Node("C")));
    EXPECT_TRUE(NodeIsDescendantOf(Node("O"), Node("A")));
    EXPECT_TRUE(NodeIsAncestorOf(Node("A"), Node("B")));
    EXPECT_FALSE(NodeIsAncestorOf(Node("B"), Node("A")));
    EXPECT_TRUE(NodeIsRoot(Node("A")));
    EXPECT_FALSE(NodeIsRoot(Node("B")));
    EXPECT_FALSE(NodeIsRoot({}));
    EXPECT_EQ(GetNodeCaption(Node("B")), W("B"));
    EXPECT_EQ(GetNodeCaption({}), WideString());
    EXPECT_FALSE(GetNodeObject({}));
}

TEST_F(VirtualTreeViewTest, TheMouseSelectsDragsAndDoubleClicks)
{
    owner_.children = {{"", {"A", "B", "C"}}};
    Fill();
    // Pressing on A and moving 8 pixels starts nothing; 9 pixels starts a drag with A
    // selected although the pointer has left it.
    for (const int distance : {8, 9}) {
        SCOPED_TRACE(distance);
        // Clearing the selection first makes the later check mean something: A can be selected
        // just because the drag has started.
        tree_->SelectNode({});
        owner_.log.clear();
        const TPoint from = CentreOf("A");
        const TPoint to{from.x, from.y + distance};
        driver_->Press("frmTree.vtv.inner", from);
        driver_->MoveTo("frmTree.vtv.inner", to);
        const bool dragging = tree_->InnerTreeView()->Dragging();
        // Read while the button is still held; the release at the end of the round ends the drag
        // in the one case and the plain press in the other.
        EXPECT_EQ(dragging, distance == 9);
        if (dragging) {
            EXPECT_EQ(KeyOfNode(tree_->GetSelectedNode()), "A");
            platform::POINT cursor{};
            platform::GetCursorPos(&cursor);
            // Starting the drag must leave the pointer where the move has put it, so its screen
            // position is compared with the target point.
            const TPoint screen = tree_->InnerTreeView()->ClientToScreen(to);
            EXPECT_EQ(cursor.x, screen.x);
            EXPECT_EQ(cursor.y, screen.y);
        }
        driver_->Release("frmTree.vtv.inner", to);
    }

    owner_.log.clear();
    driver_->DoubleClick("frmTree.vtv.inner", CentreOf("B"));
    // Counts instead of comparing the whole log, because selection lines may stand beside the
    // double click.
    EXPECT_EQ(std::count(owner_.log.begin(), owner_.log.end(), "DblClick B"), 1);
    // The press of a double click, held and moved well past the threshold, drags
    // nothing.
    // (The driver keeps its own clicks apart, so the double press goes in directly.)
    owner_.log.clear();
    const TPoint b = tree_->InnerTreeView()->ClientToScreen(CentreOf("B"));
    const platform::POINT at{b.x, b.y};
    // One second ahead keeps the first press from pairing with the driver's last click, while the
    // steps of 10 keep the two presses close enough to count as a double click.
    const DWORD t = driver_->Now() + 1000;
    WinTest::Button(platform::MOUSEEVENTF_LEFTDOWN, at, t);
    WinTest::Button(platform::MOUSEEVENTF_LEFTUP, at, t + 10);
    WinTest::Button(platform::MOUSEEVENTF_LEFTDOWN, at, t + 20);
    driver_->RunUntilIdle();
    // B is already selected from the double click before, so no selection line appears.
    EXPECT_EQ(owner_.log, Lines{"DblClick B"});
    driver_->MoveTo("frmTree.vtv.inner", TPoint{CentreOf("B").x, CentreOf("B").y + 20});
    EXPECT_FALSE(tree_->InnerTreeView()->Dragging());
    driver_->Release("frmTree.vtv.inner", TPoint{CentreOf("B").x, CentreOf("B").y + 20});

    driver_->RightClick("frmTree.vtv.inner", CentreOf("C"));
    EXPECT_EQ(KeyOfNode(tree_->GetSelectedNode()), "C");
    // The three rows end well above 250, so this click lands on empty space and clears the
    // selection.
    driver_->RightClick("frmTree.vtv.inner", TPoint{CentreOf("C").x, 250});
    EXPECT_FALSE(tree_->IsAnyNodeSelected());
}

TEST_F(VirtualTreeViewTest, EventsGoToTheOutermostContainerAndTheFocusToTheInnerTree)
{
    owner_.children = {{"", {"A", "B"}}};
    auto* panel = Create<TEventsPanel>(form_.get());
    panel->SetName("pnl");
    panel->name = "panel";
    panel->SetParent(form_.get());
    panel->SetBounds(200, 0, 200, 300);
    TVirtualTreeView* inPanel = Make("vtvPanel", panel);
    inPanel->SetBounds(0, 0, 200, 200);
    // Now the panel and the form around it both offer the events. The log below has a line from
    // the form and none from the panel, and it comes after the tree's own event.
    form_->offersEvents = true;
    driver_->RunUntilIdle();
    Fill(inPanel);
    inPanel->SelectNode(Node("B", inPanel));
    EXPECT_EQ(owner_.log, (Lines{"Select B", "form NodeSelected B"}));

    EXPECT_FALSE(inPanel->TabStop());
    // The outer control is no tab stop and does not keep the focus: it hands it to the window of
    // the inner tree.
    inPanel->SetFocus();
    driver_->RunUntilIdle();
    EXPECT_EQ(platform::GetFocus(), inPanel->InnerTreeView()->Handle());

    const Holdwell::CoPtr<Knobwork::IClipboardServer> server(inPanel->GetUnknown());
    const Holdwell::CoPtr<Knobwork::IClipboardClient> client(inPanel->GetUnknown());
    owner_.log.clear();
    EXPECT_FALSE(server->CanCopyToClipboard());
    EXPECT_FALSE(server->CanCutToClipboard());
    EXPECT_FALSE(client->CanPasteFromClipboard());
    server->CopyToClipboard();
    // With no handlers assigned the tree declines to copy, cut and paste, and a copy called
    // regardless does nothing and does not raise.
    EXPECT_EQ(owner_.log, Lines{});
    inPanel->OnCanCopyToClipboard = {&owner_, &Owner::CanCopy};
    inPanel->OnCopyToClipboard = {&owner_, &Owner::Copy};
    EXPECT_TRUE(server->CanCopyToClipboard());
    server->CopyToClipboard();
    // Each call brings one line, so CopyToClipboard does not ask again whether copying is allowed.
    // The sender is the tree component.
    EXPECT_EQ(owner_.log, (Lines{"OnCanCopyToClipboard", "OnCopyToClipboard TTestVirtualTreeView"}));

    // Starts as a non-null pointer so that the check below proves the refused query has set it to
    // null.
    void* none = &none;
    EXPECT_EQ(inPanel->QueryInterface(uuidT<IVTMove>::uuid(), &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
}

TEST_F(VirtualTreeViewTest, DropsGoToTheTreeTheContainerOrTheNativeEvents)
{
    owner_.children = {{"", {"Alpha", "Beta", "Gamma"}}};
    TVirtualTreeView* other = Make("vtvOther", form_.get());
    other->SetBounds(200, 0, 200, 150);
    auto* edit = Create<TEdit>(form_.get());
    edit->SetName("edt");
    edit->SetParent(form_.get());
    edit->SetBounds(200, 200, 150, 24);
    edit->SetDragMode(dmAutomatic);
    // The native handlers sit on the inner tree, the control that receives the drag messages; they
    // are reached just when neither the tree nor the container handles the source.
    tree_->InnerTreeView()->OnDragOver = {&owner_, &Owner::NativeOver};
    tree_->InnerTreeView()->OnDragDrop = {&owner_, &Owner::NativeDrop};
    driver_->RunUntilIdle();
    Fill(other);
    other->SelectNode(Node("Gamma", other));
    // Comes last because it also empties the log, which by now holds the selection in the other
    // tree.
    Fill();

    const auto start = [&](const std::string& key) {
        const TRect r = Row(key)->DisplayRect(true);
        // Two pixels into the text, so that a movement of 16 to the right can stay within the same
        // row's label.
        return TPoint{r.left + 2, (r.top + r.bottom) / 2};
    };
    // Joins repeated neighbouring lines, since the same question is asked again for each mouse
    // move over one target. Equal lines with another between them are kept.
    const auto unique = [](const Lines& log) {
        Lines seen;
        for (const std::string& line : log)
            if (seen.empty() || seen.back() != line)
                seen.push_back(line);
        return seen;
    };
    struct Case
    {
        const char* name;
        std::string from;
        // The points are functions because they depend on the row layout and are worked out when
        // the case runs. The start is in coordinates of the source control, the end in those of
        // the inner tree.
        std::function<TPoint()> fromPoint;
        std::function<TPoint()> toPoint;
        bool canMove;
        bool offersMove;
        Lines log;
    };
    const Case cases[] = {
        {"onto itself",
         "frmTree.vtv.inner",
         [&] { return start("Alpha"); },
         [&] {
             return TPoint{start("Alpha").x + 16, start("Alpha").y};
         },
         false,
         false,
         {}},
        {"onto empty space",
         "frmTree.vtv.inner",
         [&] { return start("Alpha"); },
         [] {
             // Below the three rows, so the target is no node at all and is logged as "-". The
             // owner refuses, so no move follows.
             return TPoint{30, 150};
         },
         false,
         false,
         {"CanMoveNode(-, Alpha)"}},
        {"onto another node",
         "frmTree.vtv.inner",
         [&] { return start("Alpha"); },
         [&] { return start("Gamma"); },
         true,
         false,
         {"CanMoveNode(Gamma, Alpha)", "MoveNode(Gamma, Alpha)"}},
        {"from another tree",
         "frmTree.vtvOther.inner",
         [&] {
             const TRect r = other->InnerTreeView()->Items()->Item(2)->DisplayRect(true);
             return TPoint{r.left + 2, (r.top + r.bottom) / 2};
         },
         [&] { return start("Beta"); },
         false,
         false,
         {"CanMoveNode(Beta, Gamma)"}},
        {"an edit with IVTMove",
         "frmTree.edt",
         [] {
             return TPoint{5, 12};
         },
         [&] { return start("Beta"); },
         false,
         true,
         {"CanMove(Beta, edt)", "Move(Beta, edt)"}},
        {"an edit without IVTMove",
         "frmTree.edt",
         [] {
             return TPoint{5, 12};
         },
         [&] { return start("Beta"); },
         false,
         false,
         {"OnDragOver", "OnDragDrop"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner_.canMove = c.canMove;
        form_->offersMove = c.offersMove;
        owner_.log.clear();
        // The source is found by its path, so the same call serves a row of this tree, a row of
        // the other tree and the edit.
        driver_->Drag(c.from, c.fromPoint(), "frmTree.vtv.inner", c.toPoint(), 4);
        // The selections of the drag start left out, the case's questions are the last:
        // those over the target and the drop (rows passed on the way asked before).
        Lines log = unique(owner_.log);
        log.erase(std::remove_if(log.begin(), log.end(),
                                 [](const std::string& line) { return line.rfind("Select", 0) == 0; }),
                  log.end());
        // Going from Alpha to Gamma passes Beta, so the log may begin with a question about Beta;
        // keeping the last two lines leaves Gamma's question and the move. The case with no
        // expected lines is not cut, so that any question at all makes it fail.
        if (!c.log.empty() && log.size() > c.log.size())
            log.erase(log.begin(), log.end() - std::ptrdiff_t(c.log.size()));
        EXPECT_EQ(log, c.log);
    }

    // Over itself the drag shows the accept cursor.
    const TPoint from = start("Alpha");
    driver_->Press("frmTree.vtv.inner", from);
    driver_->MoveTo("frmTree.vtv.inner", TPoint{from.x + 16, from.y});
    EXPECT_TRUE(tree_->InnerTreeView()->Dragging());
    EXPECT_EQ(platform::GetCursor(), Screen->Cursors(crDrag));
    driver_->Release("frmTree.vtv.inner", TPoint{from.x + 16, from.y});
}

TEST_F(VirtualTreeViewTest, DraggingNearAnEdgeScrollsByTimer)
{
    for (int i = 0; i < 40; ++i)
        owner_.children[""].push_back("N" + std::to_string(100 + i));
    Fill();
    TCustomTreeView* inner = tree_->InnerTreeView();
    TTimer* timer = nullptr;
    // The timer belongs to the inner tree as an owned component and has to be looked up there. It
    // is off until a drag comes near an edge.
    for (int i = 0; i < inner->ComponentCount(); ++i)
        if (auto* found = dynamic_cast<TTimer*>(inner->Components(i)))
            timer = found;
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->Enabled());

    struct Case
    {
        // At height 300 a pointer 10 from the bottom scrolls every 150 ms, 20 away every 500 ms,
        // and 26 away not at all. At height 60 the zone is narrower: 12 away still scrolls, 13
        // away does not. Leaving stops the timer even at a point within the zone.
        int height;
        int y;
        TDragState state;
        int interval; // 0: stopped
        int rows;     // TopItem's move per tick: +1 down, -1 up
    };
    const Case cases[] = {
        {300, 290, dsDragMove, 150, 1}, {300, 280, dsDragMove, 500, 1}, {300, 274, dsDragMove, 0, 0},
        {300, 5, dsDragMove, 150, -1},  {300, 20, dsDragMove, 500, -1}, {60, 48, dsDragEnter, 500, 1},
        {60, 47, dsDragMove, 0, 0},     {300, 290, dsDragLeave, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + ", " + std::to_string(c.y));
        // The cases give the client height, so the height taken up by borders or a scroll bar is
        // added. The assertion after it guards the distances, which would otherwise be off.
        tree_->SetHeight(c.height + inner->Height() - inner->ClientHeight());
        driver_->RunUntilIdle();
        ASSERT_EQ(inner->ClientHeight(), c.height);
        // Row 10 on top leaves room to scroll a step in both directions.
        inner->SetTopItem(inner->Items()->Item(10));
        // A running timer first where the case stops it, so that the stop shows.
        bool accept = false;
        if (c.interval == 0)
            inner->DragOver(nullptr, 10, c.height - 1, dsDragMove, accept);
        inner->DragOver(nullptr, 10, c.y, c.state, accept);
        EXPECT_EQ(timer->Enabled(), c.interval != 0);
        if (c.interval == 0)
            continue;
        EXPECT_EQ(timer->Interval(), unsigned(c.interval));
        const int top = inner->TopItem()->AbsoluteIndex();
        // Calls the handler directly instead of waiting for the interval, so exactly one tick is
        // measured.
        timer->OnTimer()(timer);
        EXPECT_EQ(inner->TopItem()->AbsoluteIndex(), top + c.rows);
        // Leaves the timer stopped, so that the next case cannot pass on a timer started by this
        // one.
        timer->SetEnabled(false);
    }
}

TEST_F(VirtualTreeViewTest, MisuseRaisesAndLeavesTheTreeAsItWas)
{
    owner_.children = {{"", {"A", "B"}}, {"A", {"C"}}};
    Fill();
    // Added and removed at once: the held reference keeps the node object alive after its row has
    // gone, which gives the cases a detached node.
    const IVTNodePtr detached = tree_->AddNode({}, NodeSpec(W("T"), 0, 1), Obj("T"), nullptr, {});
    tree_->RemoveObject(IHashPtrC(Obj("T")));
    const std::vector<std::string> before = Texts();

    // A node that implements the interface but was not made by any tree. The using lines pick one
    // set of the IUnknown methods that reach the class through both bases.
    struct TestNode : Holdwell::UnknownImplBase, IVTNode
    {
        using Holdwell::UnknownImplBase::AddRef;
        using Holdwell::UnknownImplBase::QueryInterface;
        using Holdwell::UnknownImplBase::Release;
        HRESULT QueryInterface_(REFIID iid, void** out) override
        {
            if (Holdwell::AnswerInterface<IVTNode>(iid, this, out))
                return S_OK;
            *out = nullptr;
            return E_NOINTERFACE;
        }
        WideString GetCaption() const override { return {}; }
        bool IsExpanded() const override { return false; }
        int GetImageIndex() const override { return 0; }
        bool IsCut() const override { return false; }
        IVTNodePtr GetFirstChild() const override { return {}; }
        IVTNodePtr GetNextSibling() const override { return {}; }
        Holdwell::CoPtr<vosk::IHash> GetObject() const override { return {}; }
        IVTNodePtr GetParent() const override { return {}; }
        IVTNodePtr GetPrevSibling() const override { return {}; }
        IVirtualTreeViewPtr GetTreeView() const override { return {}; }
        int GetChildCount() const override { return 0; }
        void Select() override {}
        void SetExpanded(bool) override {}
        void SetImageIndex(int) override {}
        void SetCut(bool) override {}
        void SetCaption(const WideString&) override {}
    };
    const IVTNodePtr foreign(new Holdwell::UnknownImplT<TestNode>);
    // Matches whatever it is given, so the outcome of FindChildNode depends on the parent alone
    // and not on the comparison.
    struct Any : zunt::MatchMethodT<Holdwell::CoPtrC<IUnknown>>
    {
        bool operator()(Holdwell::CoPtrC<IUnknown>) const override { return true; }
    } any;

    struct Case
    {
        const char* name;
        std::function<void()> call;
        // Just a part of the message is compared, which leaves room for the rest of the text.
        const char* text;
    };
    const Case cases[] = {
        {"SetExpanded of a detached node", [&] { detached->SetExpanded(true); }, "m_pTreeNode != NULL"},
        {"ClearChildren of a detached node", [&] { tree_->ClearChildren(detached); },
         "pParentTreeNode != NULL"},
        {"FindCachedNode of nothing",
         [&] {
             IVTNodePtr node;
             tree_->FindCachedNode({}, node);
         },
         "!pObj.IsEmpty()"},
        {"AddNode without object",
         [&] { tree_->AddNode(Node("B"), NodeSpec(W("N"), 0, 0), {}, nullptr, {}); },
         "Attempt to dereference null pointer"},
        {"SelectNode of a foreign node", [&] { tree_->SelectNode(foreign); }, "Could not cast from"},
        {"FindChildNode under a collapsed parent",
         [&] {
             // A has the announced child C but is collapsed, so no node for C exists yet. The call
             // raises here instead of expanding A.
             IVTNodePtr node;
             tree_->FindChildNode(Node("A"), any, node);
         },
         "Attempt to dereference null pointer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owner_.log.clear();
        EXPECT_THAT(What(c.call), HasSubstr(c.text));
        // The rows must be the same after each error, so the refused AddNode may not leave a
        // half-made row, and the owner must not have been asked anything.
        EXPECT_EQ(Texts(), before);
        EXPECT_EQ(owner_.log, Lines{});
    }
    EXPECT_EQ(Node("B")->GetChildCount(), 0);
    EXPECT_EQ(detached->GetCaption(), WideString());
    IVTNodePtr found = Node("A");
    // A detached parent is treated differently from a collapsed one: the search raises nothing,
    // returns false and clears the result, which is why it starts out filled.
    EXPECT_FALSE(tree_->FindChildNode(detached, any, found));
    EXPECT_FALSE(found);
}

} // namespace
} // namespace OvVclxTest
