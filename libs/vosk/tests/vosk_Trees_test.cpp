#include "vosk_TestSupport.h"

#include "vosk_TreeIterators.h"
#include "vosk_Trees.h"

#include <Holdwell_RefObject.h>
#include <kelmar/testing/SmallStack.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using voskTest::AssertionText;
using voskTest::RaisedText;
using Texts = std::vector<std::string>;

std::vector<std::string>* g_log = nullptr;

void Log(const std::string& entry)
{
    if (g_log)
        g_log->push_back(entry);
}

template <class Traits>
class TestNode;
template <class Traits>
class TestTree;

// Siblings keyed by identity: any node may join any parent.
struct Identity : vosk::Trees::TreeTraitsBaseT<TestNode<Identity>, TestTree<Identity>,
                                               Holdwell::AutoPtr<TestNode<Identity>>>
{};

// Siblings keyed by name: no two children of one parent share a name.
struct Named
    : vosk::Trees::TreeTraitsBaseT<TestNode<Named>, TestTree<Named>, Holdwell::AutoPtr<TestNode<Named>>>
{
    static int HashValue(const TestNode<Named>* p);
    static bool Equal(const TestNode<Named>* a, const TestNode<Named>* b);
};

// Logs every hook as "<self>.<hook>(<argument>)".
template <class Traits>
class TestNode : public Holdwell::RefObject, public vosk::Trees::TreeNodeT<Traits>
{
    using Base = vosk::Trees::TreeNodeT<Traits>;

public:
    using Ptr = Holdwell::AutoPtr<TestNode>;
    explicit TestNode(std::string name) : name(std::move(name)) {}
    ~TestNode() override { Log(name + " destroyed"); }

    static Ptr Make(const std::string& name) { return Ptr(new TestNode(name)); }

    void ChildAdded(TestNode* child) override { Log(name + ".ChildAdded(" + child->name + ")"); }
    void ChildAddCompleted(TestNode* child) override
    {
        Log(name + ".ChildAddCompleted(" + child->name + ")");
    }
    void ChildAdding(TestNode* child) override
    {
        Log(name + ".ChildAdding(" + child->name + ")");
        Base::ChildAdding(child);
    }
    void ChildRemoved(TestNode* child) override { Log(name + ".ChildRemoved(" + child->name + ")"); }
    void ChildRemoveCompleted(TestNode* child) override
    {
        Log(name + ".ChildRemoveCompleted(" + child->name + ")");
    }
    void ChildRemoving(TestNode* child) override { Log(name + ".ChildRemoving(" + child->name + ")"); }

    std::string name;
};

template <class Traits>
class TestTree : public vosk::Trees::TreeT<Traits>
{
    using Node = TestNode<Traits>;

public:
    explicit TestTree(std::string name) : name(std::move(name)) {}

    void Added(Node* node) override { Hook("Added", node), vosk::Trees::TreeT<Traits>::Added(node); }
    void AddCompleted(Node* node) override { Hook("AddCompleted", node); }
    void Adding(Node* node) override { Hook("Adding", node); }
    void Removed(Node* node) override { Hook("Removed", node), vosk::Trees::TreeT<Traits>::Removed(node); }
    void RemoveCompleted(Node* node) override { Hook("RemoveCompleted", node); }
    void Removing(Node* node) override { Hook("Removing", node); }
    void RootAdded(Node* node) override { Hook("RootAdded", node); }
    void RootAddCompleted(Node* node) override { Hook("RootAddCompleted", node); }
    void RootAdding(Node* node) override { Hook("RootAdding", node); }
    void RootRemoved(Node* node) override { Hook("RootRemoved", node); }
    void RootRemoveCompleted(Node* node) override { Hook("RootRemoveCompleted", node); }
    void RootRemoving(Node* node) override { Hook("RootRemoving", node); }

    std::string name;

private:
    void Hook(const char* hook, Node* node) { Log(name + "." + hook + "(" + node->name + ")"); }
};

int Named::HashValue(const TestNode<Named>* p)
{
    return static_cast<int>(std::hash<std::string>()(p->name) & 0x7FFFFFFF);
}
bool Named::Equal(const TestNode<Named>* a, const TestNode<Named>* b)
{
    return a->name == b->name;
}

using Node = TestNode<Identity>;
using NodePtr = Node::Ptr;
using Tree = TestTree<Identity>;

// A tree written as text: each node as name(level,subtree count), children in braces.
template <class Traits>
std::string Shape(const TestNode<Traits>& node)
{
    std::string text = node.name + "(" + std::to_string(node.GetLevel()) + "," +
                       std::to_string(node.GetSubtreeCount()) + ")";
    if (node.GetChildren().IsEmpty())
        return text;
    text += "{";
    for (auto it = node.GetChildren().GetFirst(); it.IsValid(); it.Next())
        text += Shape(*it.cref_At()) + (it.AtLast() ? "" : " ");
    return text + "}";
}
template <class Traits>
std::string Shape(const TestTree<Traits>& tree)
{
    std::string text = tree.name + "[" + std::to_string(tree.GetNodeCount()) + "]:";
    for (auto it = tree.GetRoots().GetFirst(); it.IsValid(); it.Next())
        text += " " + Shape(*it.cref_At());
    return text;
}

// Grows an outline in the notation of Shape without the figures ("a{b{c} d} e")
// into the tree, and returns the nodes by name.
template <class Traits>
std::map<std::string, typename TestNode<Traits>::Ptr> Grow(TestTree<Traits>& tree, const std::string& outline)
{
    using Ptr = typename TestNode<Traits>::Ptr;
    std::map<std::string, Ptr> nodes;
    std::vector<Ptr> parents;
    Ptr last;
    for (std::size_t i = 0; i < outline.size();) {
        const char c = outline[i];
        if (c == ' ') {
            ++i;
        } else if (c == '{') {
            parents.push_back(last);
            ++i;
        } else if (c == '}') {
            parents.pop_back();
            ++i;
        } else {
            const std::size_t end = outline.find_first_of(" {}", i);
            const std::string name = outline.substr(i, end - i);
            last = nodes[name] = TestNode<Traits>::Make(name);
            if (parents.empty())
                tree.AddNode(last);
            else
                parents.back()->AddChild(last);
            i = end == std::string::npos ? outline.size() : end;
        }
    }
    return nodes;
}

// Records the hooks for the life of a test.
class Trees : public ::testing::Test
{
protected:
    Trees() { g_log = &log; }
    ~Trees() override { g_log = nullptr; }

    // The pre-order sequence of a tree's names.
    static Texts PreOrder(const Tree& tree)
    {
        Texts names;
        vosk::Trees::TreeIteratorT<Identity> it(&tree);
        for (it.ResetToFirst(); !it.AtEnd(); it.Next())
            names.push_back(it.c_At()->name);
        return names;
    }

    Texts log;
};

TEST_F(Trees, MoveRunsItsFourPhasesOldSideFirst)
{
    Tree one("T1"), two("T2");
    auto n = Grow(one, "A{C{D}}");
    n.merge(Grow(two, "B"));
    const NodePtr a = n["A"], b = n["B"], c = n["C"], d = n["D"];
    log.clear();

    EXPECT_TRUE(b->AddChild(c));
    EXPECT_EQ(log, (Texts{// phase 1
                          "A.ChildRemoving(C)", "T1.Removing(D)", "T1.Removing(C)", "T2.Adding(C)",
                          "T2.Adding(D)", "B.ChildAdding(C)",
                          // phase 3 (phase 2 calls nothing)
                          "A.ChildRemoved(C)", "T1.Removed(D)", "T1.Removed(C)", "T2.Added(C)", "T2.Added(D)",
                          "B.ChildAdded(C)",
                          // phase 4
                          "A.ChildRemoveCompleted(C)", "T1.RemoveCompleted(D)", "T1.RemoveCompleted(C)",
                          "T2.AddCompleted(C)", "T2.AddCompleted(D)", "B.ChildAddCompleted(C)"}));
    EXPECT_EQ(Shape(one), "T1[1]: A(0,1)");
    EXPECT_EQ(Shape(two), "T2[3]: B(0,3){C(1,2){D(2,1)}}");
    EXPECT_EQ(d->GetTree(), &two);

    // Leaving and entering the top level: the tree's root hooks stand for the parent's.
    log.clear();
    EXPECT_TRUE(one.AddNode(c));
    EXPECT_EQ(log, (Texts{"B.ChildRemoving(C)", "T2.Removing(D)", "T2.Removing(C)", "T1.Adding(C)",
                          "T1.Adding(D)", "T1.RootAdding(C)", "B.ChildRemoved(C)", "T2.Removed(D)",
                          "T2.Removed(C)", "T1.Added(C)", "T1.Added(D)", "T1.RootAdded(C)",
                          "B.ChildRemoveCompleted(C)", "T2.RemoveCompleted(D)", "T2.RemoveCompleted(C)",
                          "T1.AddCompleted(C)", "T1.AddCompleted(D)", "T1.RootAddCompleted(C)"}));
    EXPECT_EQ(Shape(one), "T1[3]: A(0,1) C(0,2){D(1,1)}");
    log.clear();
    EXPECT_TRUE(a->AddChild(c)); // within one tree: no tree hooks
    EXPECT_EQ(log, (Texts{"T1.RootRemoving(C)", "A.ChildAdding(C)", "T1.RootRemoved(C)", "A.ChildAdded(C)",
                          "T1.RootRemoveCompleted(C)", "A.ChildAddCompleted(C)"}));
    EXPECT_EQ(Shape(one), "T1[3]: A(0,3){C(1,2){D(2,1)}}");
}

// A loaded node gets the links, counts, level and report hooks an appending move
// gives it, and nothing else; a node or parent the load road cannot take is left alone.
TEST_F(Trees, AppendingALoadedNodeRunsOnlyTheReportsOfTheMove)
{
    Tree moved("T"), loaded("T");
    auto m = Grow(moved, "A{B{C} D}");
    auto l = Grow(loaded, "A{B{C} D}");
    log.clear();
    EXPECT_TRUE(m["B"]->AddChild(Node::Make("E")));
    EXPECT_EQ(log, (Texts{"T.Adding(E)", "B.ChildAdding(E)", "T.Added(E)", "B.ChildAdded(E)",
                          "T.AddCompleted(E)", "B.ChildAddCompleted(E)"}));
    log.clear();
    EXPECT_TRUE(l["B"]->AppendLoaded_(Node::Make("E")));
    EXPECT_EQ(log, (Texts{"T.Added(E)", "B.ChildAdded(E)"}));
    EXPECT_EQ(Shape(loaded), Shape(moved));
    EXPECT_EQ(Shape(loaded), "T[5]: A(0,5){B(1,3){C(2,1) E(2,1)} D(1,1)}");
    EXPECT_EQ(PreOrder(loaded), (Texts{"A", "B", "C", "E", "D"}));
    EXPECT_EQ(l["C"]->GetNextSibling()->GetTree(), &loaded);

    // A node that stands anywhere or has children, and a parent in no tree, take a move.
    Tree other("O");
    auto o = Grow(other, "X{Y}");
    const NodePtr loose = Node::Make("L"), holder = Node::Make("H");
    holder->AddChild(Node::Make("K"));
    const std::string before = Shape(loaded);
    log.clear();
    EXPECT_FALSE(l["D"]->AppendLoaded_(l["C"]));
    EXPECT_FALSE(l["D"]->AppendLoaded_(o["Y"]));
    EXPECT_FALSE(l["D"]->AppendLoaded_(holder));
    EXPECT_FALSE(l["D"]->AppendLoaded_(l["D"]));
    EXPECT_FALSE(l["D"]->AppendLoaded_(NodePtr()));
    EXPECT_FALSE(holder->AppendLoaded_(loose));
    EXPECT_TRUE(log.empty()) << log.front();
    EXPECT_EQ(Shape(loaded), before);
    EXPECT_EQ(Shape(other), "O[2]: X(0,2){Y(1,1)}");
    EXPECT_TRUE(loose->IsRoot());
    EXPECT_EQ(loose->GetTree(), nullptr);
}

// Unreported, the parent hears nothing of the node; the shape is that of the reported road.
TEST_F(Trees, AppendingALoadedNodeUnreportedLeavesOutTheParentsReport)
{
    Tree reported("T"), unreported("T");
    auto r = Grow(reported, "A{B{C} D}");
    auto u = Grow(unreported, "A{B{C} D}");
    EXPECT_TRUE(r["B"]->AppendLoaded_(Node::Make("E")));
    log.clear();
    EXPECT_TRUE(u["B"]->AppendLoadedUnreported_(Node::Make("E")));
    EXPECT_EQ(log, (Texts{"T.Added(E)"}));
    EXPECT_EQ(Shape(unreported), Shape(reported));
    EXPECT_FALSE(u["D"]->AppendLoadedUnreported_(u["C"]));
}

// The same for a top-level node; a node whose sibling key a top-level node has is
// refused as well.
TEST_F(Trees, AppendingALoadedRootRunsOnlyTheReportsOfTheMove)
{
    using NamedNode = TestNode<Named>;
    using NamedTree = TestTree<Named>;
    NamedTree moved("T"), loaded("T");
    Grow(moved, "A{B} C");
    auto l = Grow(loaded, "A{B} C");
    log.clear();
    EXPECT_TRUE(moved.AddNode(NamedNode::Make("E")));
    EXPECT_EQ(log, (Texts{"T.Adding(E)", "T.RootAdding(E)", "T.Added(E)", "T.RootAdded(E)", "T.AddCompleted(E)",
                          "T.RootAddCompleted(E)"}));
    log.clear();
    EXPECT_TRUE(loaded.AppendLoadedRoot_(NamedNode::Make("E")));
    EXPECT_EQ(log, (Texts{"T.Added(E)", "T.RootAdded(E)"}));
    EXPECT_EQ(Shape(loaded), Shape(moved));
    EXPECT_EQ(Shape(loaded), "T[4]: A(0,2){B(1,1)} C(0,1) E(0,1)");

    NamedTree other("O");
    auto o = Grow(other, "X{Y}");
    const NamedNode::Ptr holder = NamedNode::Make("H"), namesake = NamedNode::Make("C");
    holder->AddChild(NamedNode::Make("K"));
    const std::string before = Shape(loaded);
    log.clear();
    EXPECT_FALSE(loaded.AppendLoadedRoot_(l["B"]));
    EXPECT_FALSE(loaded.AppendLoadedRoot_(o["X"]));
    EXPECT_FALSE(loaded.AppendLoadedRoot_(o["Y"]));
    EXPECT_FALSE(loaded.AppendLoadedRoot_(holder));
    EXPECT_FALSE(loaded.AppendLoadedRoot_(namesake));
    EXPECT_FALSE(loaded.AppendLoadedRoot_(NamedNode::Ptr()));
    EXPECT_TRUE(log.empty()) << log.front();
    EXPECT_EQ(Shape(loaded), before);
    EXPECT_EQ(Shape(other), "O[2]: X(0,2){Y(1,1)}");

    // The road for a caller that has looked for a namesake itself refuses the same
    // nodes but that one, appends as the checked road does, and keeps the siblings'
    // index for the next checked append.
    EXPECT_FALSE(loaded.AppendLoadedNewRoot_(l["B"]));
    EXPECT_FALSE(loaded.AppendLoadedNewRoot_(o["X"]));
    EXPECT_FALSE(loaded.AppendLoadedNewRoot_(holder));
    EXPECT_FALSE(loaded.AppendLoadedNewRoot_(NamedNode::Ptr()));
    EXPECT_TRUE(log.empty()) << log.front();
    EXPECT_TRUE(loaded.AppendLoadedNewRoot_(NamedNode::Make("F")));
    EXPECT_EQ(log, (Texts{"T.Added(F)", "T.RootAdded(F)"}));
    EXPECT_EQ(Shape(loaded), "T[5]: A(0,2){B(1,1)} C(0,1) E(0,1) F(0,1)");
    EXPECT_FALSE(loaded.AppendLoadedRoot_(NamedNode::Make("F")));

    // Handed over, the caller's reference becomes the tree's when the node is appended
    // and stays the caller's when it is refused.
    NamedNode::Ptr refused = holder;
    EXPECT_FALSE(loaded.AppendLoadedNewRoot_(std::move(refused)));
    EXPECT_EQ(refused.Get(), holder.Get());
    NamedNode::Ptr handed = NamedNode::Make("G");
    const NamedNode* const g = handed.Get();
    const int count = g->GetRefCount_();
    EXPECT_TRUE(loaded.AppendLoadedNewRoot_(std::move(handed)));
    EXPECT_TRUE(handed.IsNull());
    EXPECT_EQ(g->GetRefCount_(), count);
    EXPECT_EQ(Shape(loaded), "T[6]: A(0,2){B(1,1)} C(0,1) E(0,1) F(0,1) G(0,1)");
}

// Top-level nodes appended by the unchecked road beyond a walk's length keep their
// order and sibling keys whether the index is made at once afterwards or by the next
// checked append: a namesake is refused and a node detaches from its place.
TEST_F(Trees, LoadedRootsAppendedWithoutAnIndexAreFoundAlike)
{
    using NamedNode = TestNode<Named>;
    using NamedTree = TestTree<Named>;
    for (const bool atOnce : {true, false}) {
        SCOPED_TRACE(atOnce ? "indexed at once" : "indexed by the next append");
        NamedTree tree("T");
        std::vector<NamedNode::Ptr> nodes;
        for (int i = 0; i < 40; ++i) {
            nodes.push_back(NamedNode::Make("N" + std::to_string(i)));
            ASSERT_TRUE(tree.AppendLoadedNewRoot_(nodes.back()));
        }
        if (atOnce)
            tree.IndexLoadedRoots_();
        EXPECT_FALSE(tree.AppendLoadedRoot_(NamedNode::Make("N17")));
        EXPECT_TRUE(tree.AppendLoadedRoot_(NamedNode::Make("M")));
        EXPECT_FALSE(tree.AppendLoadedRoot_(NamedNode::Make("N39")));
        EXPECT_TRUE(nodes[5]->Detach());
        EXPECT_EQ(nodes[5]->GetTree(), nullptr);
        std::string names;
        for (auto it = tree.GetRoots().GetFirst(); it.IsValid(); ++it)
            names += it.cref_At()->name + " ";
        std::string expected;
        for (int i = 0; i < 40; ++i)
            expected += i == 5 ? "" : "N" + std::to_string(i) + " ";
        EXPECT_EQ(names, expected + "M ");
        EXPECT_EQ(tree.GetNodeCount(), 40);
    }
}

// Released quietly, the top-level nodes leave first to last with their subtrees and
// no hook; one that is held elsewhere stays whole, in no tree.
TEST_F(Trees, ReleasingTheRootsQuietlyLeavesEachSubtreeInNoTree)
{
    Tree tree("T");
    auto n = Grow(tree, "A{B{C}} D E");
    const NodePtr kept = n["A"], child = n["C"];
    n.clear();
    log.clear();
    tree.ReleaseRootsQuietly_();
    EXPECT_EQ(log, (Texts{"D destroyed", "E destroyed"}));
    EXPECT_EQ(Shape(tree), "T[0]:");
    EXPECT_EQ(tree.GetNodeCount(), 0);
    EXPECT_TRUE(kept->IsRoot());
    EXPECT_EQ(kept->GetTree(), nullptr);
    EXPECT_EQ(child->GetTree(), nullptr);
    EXPECT_EQ(child->GetParent_()->GetParent_(), kept.Get());
    EXPECT_EQ(child->GetLevel(), 2);
}

TEST_F(Trees, MovingUnderItselfOrADescendantIsRefusedWithNothingChanged)
{
    Tree tree("T");
    auto n = Grow(tree, "A{C{D}}");
    const NodePtr a = n["A"], c = n["C"], d = n["D"];
    const std::string before = Shape(tree);
    EXPECT_EQ(RaisedText([&] { c->AddChild(c); }), "A tree node cannot be its own parent.");
    EXPECT_EQ(RaisedText([&] { a->GetFirstChild()->GetFirstChild()->AddChild(a); }),
              "A tree node cannot become a child of its own descendant.");
    EXPECT_EQ(RaisedText([&] { d->AddChild(c); }),
              "A tree node cannot become a child of its own descendant.");
    EXPECT_EQ(Shape(tree), before);
    EXPECT_EQ(c->GetParent(), a);
    EXPECT_EQ(RaisedText([&] { a->AddChild(NodePtr()); }),
              AssertionText("!pNodeToAdd.IsEmpty()", "vosk_Trees", 987));
    EXPECT_EQ(RaisedText([&] { tree.AddNode(NodePtr()); }),
              AssertionText("!pNodeToAdd.IsEmpty()", "vosk_Trees", 2664));
    EXPECT_EQ(RaisedText([&] { a->AddChild(d, tree.GetRoots().GetFirst(), true); }),
              AssertionText("targetLocation.BelongsTo(m_Children)", "vosk_Trees", 941));
    EXPECT_EQ(Shape(tree), before);
}

TEST_F(Trees, SiblingKeyClashReturnsFalseWithoutHooks)
{
    using NamedNode = TestNode<Named>;
    TestTree<Named> tree("T");
    auto n = Grow(tree, "P{x y}");
    const NamedNode::Ptr parent = n["P"], x = n["x"], y = n["y"];
    NamedNode::Ptr twinX = NamedNode::Make("x"), twinP = NamedNode::Make("P");
    log.clear();
    EXPECT_FALSE(parent->AddChild(twinX));
    EXPECT_FALSE(tree.AddNode(twinP));
    EXPECT_TRUE(log.empty()) << log.front();
    EXPECT_EQ(Shape(tree), "T[3]: P(0,3){x(1,1) y(1,1)}");
    EXPECT_TRUE(parent->AddChild(y, x->GetLocation(), true)); // a node never clashes with itself
    EXPECT_EQ(Shape(tree), "T[3]: P(0,3){y(1,1) x(1,1)}");
    EXPECT_TRUE(tree.AddNode(twinX)); // another list
}

TEST_F(Trees, MovingToTheCurrentPlaceRunsNoHook)
{
    Tree tree("T");
    auto n = Grow(tree, "P{a b c}");
    const NodePtr p = n["P"], a = n["a"], b = n["b"], c = n["c"];
    NodePtr loose = Node::Make("loose");
    log.clear();
    vosk::Trees::TreeLocationT<Identity> location;
    EXPECT_TRUE(b->MoveTo_(vosk::Trees::InsertAfter<Identity>(b.Get()), location));
    EXPECT_TRUE(b->MoveTo_(vosk::Trees::InsertBefore<Identity>(c.Get()), location));
    EXPECT_TRUE(b->MoveTo_(vosk::Trees::InsertAfter<Identity>(a.Get()), location));
    EXPECT_TRUE(loose->Detach());
    EXPECT_TRUE(log.empty()) << log.front();

    // An empty location means the front (before) or the end (after).
    EXPECT_TRUE(b->MoveTo_(vosk::Trees::TreeInsertSpecT<Identity>(&tree, p.Get(), {}, true), location));
    EXPECT_EQ(Shape(tree), "T[4]: P(0,4){b(1,1) a(1,1) c(1,1)}");
    EXPECT_EQ(location.cref_At(), b);
    EXPECT_TRUE(b->MoveTo_(vosk::Trees::TreeInsertSpecT<Identity>(&tree, p.Get(), {}, false), location));
    EXPECT_EQ(Shape(tree), "T[4]: P(0,4){a(1,1) c(1,1) b(1,1)}");
    EXPECT_TRUE(a->MoveTo_(vosk::Trees::InsertAfter<Identity>(&tree, b->GetLocation()), location));
    EXPECT_EQ(Shape(tree), "T[4]: P(0,4){c(1,1) b(1,1) a(1,1)}");
    EXPECT_TRUE(c->MoveTo_(vosk::Trees::InsertAsFirstChild<Identity>(p.Get()), location));
    EXPECT_TRUE(b->MoveTo_(vosk::Trees::InsertAsFirstRoot<Identity>(&tree), location));
    EXPECT_EQ(Shape(tree), "T[4]: b(0,1) P(0,3){c(1,1) a(1,1)}");
    EXPECT_TRUE(c->MoveTo_(vosk::Trees::InsertBefore<Identity>(&tree, b->GetLocation()), location));
    EXPECT_EQ(Shape(tree), "T[4]: c(0,1) b(0,1) P(0,2){a(1,1)}");
}

TEST_F(Trees, SubtreeCountsAndRelativeNodesFollowMovesBetweenTrees)
{
    Tree one("T1"), two("T2");
    auto n = Grow(one, "R{a{b c} d} e");
    n.merge(Grow(two, "S{f}"));
    EXPECT_EQ(Shape(one), "T1[6]: R(0,5){a(1,3){b(2,1) c(2,1)} d(1,1)} e(0,1)");

    n["f"]->AddChild(n["a"]);
    EXPECT_EQ(Shape(one), "T1[3]: R(0,2){d(1,1)} e(0,1)");
    EXPECT_EQ(Shape(two), "T2[5]: S(0,5){f(1,4){a(2,3){b(3,1) c(3,1)}}}");
    n["d"]->AddChild(n["f"]);
    EXPECT_EQ(Shape(one), "T1[7]: R(0,6){d(1,5){f(2,4){a(3,3){b(4,1) c(4,1)}}}} e(0,1)");
    EXPECT_EQ(Shape(two), "T2[1]: S(0,1)");

    // GetRelativeNode agrees with the pre-order sequence for every node and distance.
    n["R"]->AddChild(n["S"]);
    const Texts order = PreOrder(one);
    EXPECT_EQ(order, (Texts{"R", "d", "f", "a", "b", "c", "S", "e"}));
    for (int i = 0; i < static_cast<int>(order.size()); ++i) {
        for (int k = -9; k <= 9; ++k) {
            const NodePtr relative = n[order[i]]->GetRelativeNode(k);
            const int j = i + k;
            const std::string expected = j >= 0 && j < static_cast<int>(order.size()) ? order[j] : "-";
            EXPECT_EQ(relative.IsNull() ? "-" : relative->name, expected) << order[i] << " " << k;
        }
    }
}

TEST_F(Trees, TheEmptyTargetDetachesAndTheLastHolderDestroys)
{
    Tree tree("T");
    NodePtr p = Node::Make("P");
    tree.AddNode(p);
    p->AddChild(Node::Make("k"));
    NodePtr kept = Node::Make("kept");
    p->AddChild(kept);
    log.clear();
    p->GetFirstChild()->Detach();
    EXPECT_EQ(log.back(), "k destroyed");
    EXPECT_TRUE(kept->Detach());
    EXPECT_EQ(kept->GetTree(), nullptr);
    EXPECT_EQ(kept->GetParent_(), nullptr);
    EXPECT_EQ(kept->GetLevel(), 0);
    EXPECT_FALSE(kept->GetLocation().IsValid());
    EXPECT_EQ(Shape(tree), "T[1]: P(0,1)");
}

// A node stands in its list through an item of its own; a copy of a list, which
// holds the same nodes at once, walks, keeps and lets them go apart from the tree's
// lists while they move, leave and join again.
TEST_F(Trees, ACopiedChildListHoldsItsNodesApartFromTheTree)
{
    std::vector<std::string> copied;
    {
        Tree tree("T");
        auto n = Grow(tree, "P{a b c} Q");
        Node::ChildList copy(n["P"]->GetChildren());
        n.clear();
        const NodePtr p = tree.GetRootNode(0), q = tree.GetRootNode(1);
        EXPECT_TRUE(q->AddChild(p->GetFirstChild()));
        p->GetLastChild()->Detach();
        EXPECT_TRUE(p->AddChild(q->GetFirstChild()));
        EXPECT_EQ(Shape(tree), "T[4]: P(0,3){b(1,1) a(1,1)} Q(0,1)");
        log.clear();
        p->GetFirstChild()->Detach(); // b stays, held by the copy
        EXPECT_EQ(log.back(), "T.RemoveCompleted(b)");
        EXPECT_TRUE(copy.Remove(p->GetFirstChild().Get())); // a stays, held by the tree
        for (auto it = copy.GetFirst(); it.IsValid(); it.Next())
            copied.push_back(it.cref_At()->name + (it.cref_At()->GetTree() ? " in" : " out"));
        Node::ChildList again(copy);
        EXPECT_EQ(again.GetCount(), 2);
        log.clear();
        copy.RemoveAll();
        again.RemoveAll();
        EXPECT_EQ(log, (Texts{"b destroyed", "c destroyed"}));
        EXPECT_EQ(Shape(tree), "T[3]: P(0,2){a(1,1)} Q(0,1)");
        EXPECT_TRUE(q->AddChild(p->GetFirstChild()));
        EXPECT_EQ(Shape(tree), "T[3]: P(0,1) Q(0,2){a(1,1)}");
    }
    EXPECT_EQ(copied, (std::vector<std::string>{"b out", "c out"}));
}

TEST_F(Trees, DestructionDetachesChildrenLastToFirstAndRootsFirstToLast)
{
    {
        Tree tree("T");
        Grow(tree, "r1{k1 k2 k3} r2");
        log.clear();
    }
    EXPECT_EQ(log, (Texts{"r1 destroyed", "k3 destroyed", "k2 destroyed", "k1 destroyed", "r2 destroyed"}));
}

TEST_F(Trees, IteratorsWalkTheirRangeInPreOrder)
{
    Tree tree("T");
    auto n = Grow(tree, "a{b{c} d} e");
    const NodePtr a = n["a"], b = n["b"], c = n["c"], d = n["d"], e = n["e"];

    vosk::Trees::TreeIteratorT<Identity> all(&tree);
    all.ResetToLast();
    EXPECT_TRUE(all.AtLast());
    Texts back;
    for (; !all.AtBegin(); all.Prev())
        back.push_back(all.c_At()->name);
    EXPECT_EQ(back, (Texts{"e", "d", "c", "b", "a"}));

    vosk::Trees::TreeIteratorT<Identity> below(&tree, a, NodePtr());
    below.ResetToFirst();
    EXPECT_TRUE(below.AtFirst());
    EXPECT_EQ(voskTest::Walk(vosk::IteratorT_<NodePtr>(below)), (std::vector<NodePtr>{b, c, d}));
    below.ResetToLast();
    below.Next();
    EXPECT_TRUE(below.AtEnd());
    EXPECT_EQ(RaisedText([&] { below.Next(); }), AssertionText("ValidNode(m_pCurrNode)", "vosk_Trees", 335));
    EXPECT_EQ(RaisedText([&] { below.Prev(); }), AssertionText("ValidNode(m_pCurrNode)", "vosk_Trees", 345));

    vosk::Trees::TreeIteratorT<Identity> leaf(&tree, c, NodePtr());
    leaf.ResetToFirst();
    EXPECT_TRUE(leaf.AtEnd());
    Tree empty("E");
    vosk::Trees::TreeIteratorT<Identity> none(&empty);
    none.ResetToLast();
    EXPECT_TRUE(none.AtBegin());
}

// Accepts names not starting with "x"; does not enter nodes whose name ends with "-".
class Visible : public vosk::Trees::FilteredTreeIteratorT<Identity>
{
public:
    using FilteredTreeIteratorT::FilteredTreeIteratorT;
    bool EnterChildren(const NodePtr& node) const override { return node->name.back() != '-'; }
    bool AcceptNode(const NodePtr& node) const override { return node->name[0] != 'x'; }
};

TEST_F(Trees, FilteredIterationSkipsRefusedNodesAndUnenteredChildren)
{
    Tree tree("T");
    auto n = Grow(tree, "r{x1{a b} c-{d} x2-{e} f} g");

    Visible visible{vosk::Trees::TreeIteratorT<Identity>(&tree)};
    visible.ResetToFirst();
    EXPECT_TRUE(visible.AtFirst());
    Texts forward;
    for (; !visible.AtEnd(); visible.Next())
        forward.push_back(visible.c_At()->name);
    EXPECT_EQ(forward, (Texts{"r", "a", "b", "c-", "f", "g"}));
    visible.ResetToLast();
    EXPECT_TRUE(visible.AtLast());
    Texts backward;
    for (; !visible.AtBegin(); visible.Prev())
        backward.push_back(visible.c_At()->name);
    EXPECT_EQ(backward, (Texts{"g", "f", "c-", "b", "a", "r"}));

    Visible inside{vosk::Trees::TreeIteratorT<Identity>(&tree, n["x1"], NodePtr())};
    inside.ResetToLast();
    EXPECT_EQ(inside.c_At(), n["b"]);
    inside.Next();
    EXPECT_TRUE(inside.AtEnd());
    EXPECT_EQ(inside.GetUnderlying().GetTree(), &tree);

    // Placed on a refused node, the walk steps on from it in either direction; a node
    // outside the range places it on nothing.
    visible.SetCurrent_(n["x1"]);
    EXPECT_EQ(visible.c_At(), n["x1"]);
    visible.Next();
    EXPECT_EQ(visible.c_At(), n["a"]);
    visible.SetCurrent_(n["x2-"]);
    visible.Prev();
    EXPECT_EQ(visible.c_At(), n["c-"]);
    inside.SetCurrent_(n["g"]);
    EXPECT_TRUE(inside.AtEnd());
}

TEST_F(Trees, NextNodeUpToDepthAndRootNodeLookup)
{
    Tree tree("T");
    auto n = Grow(tree, "a{b{c} d} e");
    const NodePtr a = n["a"], b = n["b"], c = n["c"], d = n["d"], e = n["e"];
    EXPECT_TRUE(a->GetNextNodeUpToDepth(a, 0).IsNull());
    EXPECT_EQ(b->GetNextNodeUpToDepth(a, 1), d); // c lies two levels below a
    EXPECT_EQ(b->GetNextNodeUpToDepth(a, 2), c);
    EXPECT_TRUE(d->GetNextNodeUpToDepth(a, 5).IsNull()); // e is outside a
    EXPECT_EQ(RaisedText([&] { a->GetNextNodeUpToDepth(a, -1); }),
              AssertionText("nDepth >= 0", "vosk_Trees", 1551));

    EXPECT_EQ(tree.GetRootNode(1), e);
    EXPECT_TRUE(tree.GetRootNode(2).IsNull());
    EXPECT_EQ(RaisedText([&] { tree.GetRootNode(-1); }), AssertionText("index >= 0", "vosk_Trees", 2884));
    const Tree& constant = tree;
    EXPECT_EQ(RaisedText([&] { constant.GetRootNode(-1); }), AssertionText("index >= 0", "vosk_Trees", 2899));
    EXPECT_EQ(d->GetPrevSibling(), b);
    EXPECT_TRUE(d->GetNextSibling().IsNull());
    EXPECT_TRUE(c->IsDescendantOf(a));
    EXPECT_FALSE(a->IsDescendantOf(a));
}

// Logs the subtree hooks after the template's version, the way a derived class
// adds its own work to them.
class HookedNode : public Node
{
public:
    using Node::Node;
    static NodePtr Make(const std::string& name) { return NodePtr(new HookedNode(name)); }

    void AddingTo(Tree* tree) override { Node::AddingTo(tree), After("AddingTo", tree); }
    void AddedTo(Tree* tree) override { Node::AddedTo(tree), After("AddedTo", tree); }
    void RemovingFrom(Tree* tree) override { Node::RemovingFrom(tree), After("RemovingFrom", tree); }
    void RemovedFrom(Tree* tree) override { Node::RemovedFrom(tree), After("RemovedFrom", tree); }

private:
    void After(const char* hook, Tree* tree)
    {
        if (tree)
            Log(name + "." + hook);
    }
};

TEST_F(Trees, SubtreeHooksRunOncePerNodeChildrenFirstWhenLeavingParentsFirstWhenEntering)
{
    Tree one("T1"), two("T2");
    const NodePtr a = HookedNode::Make("A"), b = HookedNode::Make("B"), c = HookedNode::Make("C"),
                  d = HookedNode::Make("D");
    one.AddNode(a);
    a->AddChild(b);
    b->AddChild(d);
    a->AddChild(c);
    log.clear();

    EXPECT_TRUE(two.AddNode(a));
    const Texts leaving{"T1.Removing(D)", "D.RemovingFrom", "T1.Removing(B)", "B.RemovingFrom",
                        "T1.Removing(C)", "C.RemovingFrom", "T1.Removing(A)", "A.RemovingFrom"};
    const Texts entering{"T2.Adding(A)", "A.AddingTo", "T2.Adding(B)", "B.AddingTo",
                         "T2.Adding(D)", "D.AddingTo", "T2.Adding(C)", "C.AddingTo"};
    const Texts left{"T1.Removed(D)", "D.RemovedFrom", "T1.Removed(B)", "B.RemovedFrom",
                     "T1.Removed(C)", "C.RemovedFrom", "T1.Removed(A)", "A.RemovedFrom"};
    const Texts entered{"T2.Added(A)", "A.AddedTo", "T2.Added(B)", "B.AddedTo",
                        "T2.Added(D)", "D.AddedTo", "T2.Added(C)", "C.AddedTo"};
    Texts expected{"T1.RootRemoving(A)"};
    expected.insert(expected.end(), leaving.begin(), leaving.end());
    expected.insert(expected.end(), entering.begin(), entering.end());
    expected.push_back("T2.RootAdding(A)");
    expected.push_back("T1.RootRemoved(A)");
    expected.insert(expected.end(), left.begin(), left.end());
    expected.insert(expected.end(), entered.begin(), entered.end());
    expected.push_back("T2.RootAdded(A)");
    expected.insert(expected.end(), {"T1.RootRemoveCompleted(A)", "T1.RemoveCompleted(D)",
                                     "T1.RemoveCompleted(B)", "T1.RemoveCompleted(C)",
                                     "T1.RemoveCompleted(A)", "T2.AddCompleted(A)", "T2.AddCompleted(B)",
                                     "T2.AddCompleted(D)", "T2.AddCompleted(C)", "T2.RootAddCompleted(A)"});
    EXPECT_EQ(log, expected);
    EXPECT_EQ(Shape(two), "T2[4]: A(0,4){B(1,2){D(2,1)} C(1,1)}");

    // Called from outside a walk, a hook still reaches the whole subtree, each node once.
    log.clear();
    b->RemovedFrom(&two);
    EXPECT_EQ(log, (Texts{"T2.Removed(D)", "D.RemovedFrom", "T2.Removed(B)", "B.RemovedFrom"}));
    log.clear();
    b->AddedTo(&two);
    EXPECT_EQ(log, (Texts{"T2.Added(B)", "T2.Added(D)", "D.AddedTo", "B.AddedTo"}));
}

TEST_F(Trees, DyingNodesGoInTheOrderOfARecursion)
{
    {
        Tree tree("T");
        Grow(tree, "r{a{a1{x} a2} b{b1}} s");
        log.clear();
    }
    const Texts destroyed{"r destroyed",  "b destroyed",  "b1 destroyed", "a destroyed",
                          "a2 destroyed", "a1 destroyed", "x destroyed",  "s destroyed"};
    Texts seen;
    for (const std::string& entry : log)
        if (entry.find(" destroyed") != std::string::npos)
            seen.push_back(entry);
    EXPECT_EQ(seen, destroyed);
}

// Lets its children go from its own destructor, so that their leaving reaches its
// hooks.
class ReleasingNode : public Node
{
public:
    using Node::Node;
    ~ReleasingNode() override { ReleaseChildren_(); }
};

// A dying node in no tree tells its own hooks of every child, last to first, each
// with the phases of a move; a child held elsewhere lives on as a root of nothing.
TEST_F(Trees, ADyingNodeTellsItsHooksOfEveryChildThatLeaves)
{
    NodePtr parent(new ReleasingNode("p"));
    const NodePtr a = Node::Make("a"), b = Node::Make("b"), x = Node::Make("x");
    a->AddChild(x);
    for (const NodePtr& child : {a, b, Node::Make("c")})
        parent->AddChild(child);
    EXPECT_EQ(Shape(*parent), "p(0,5){a(1,2){x(2,1)} b(1,1) c(1,1)}");
    log.clear();
    parent = NodePtr();
    EXPECT_EQ(log, (Texts{"p.ChildRemoving(c)", "p.ChildRemoved(c)", "p.ChildRemoveCompleted(c)",
                          "p.ChildRemoving(b)", "p.ChildRemoved(b)", "p.ChildRemoveCompleted(b)",
                          "p.ChildRemoving(a)", "p.ChildRemoved(a)", "p.ChildRemoveCompleted(a)",
                          "c destroyed", "p destroyed"}));
    EXPECT_EQ(Shape(*a), "a(0,2){x(1,1)}");
    EXPECT_EQ(Shape(*b), "b(0,1)");
    EXPECT_EQ(b->GetParent_(), nullptr);
    EXPECT_FALSE(b->GetLocation().IsValid());
    // What left is whole: it takes new children and leaves again.
    b->AddChild(a);
    EXPECT_EQ(Shape(*b), "b(0,3){a(1,2){x(2,1)}}");
    EXPECT_TRUE(a->Detach());
    EXPECT_EQ(Shape(*b), "b(0,1)");
}

// Lets its children go quietly from its own destructor.
class QuietlyReleasingNode : public Node
{
public:
    using Node::Node;
    ~QuietlyReleasingNode() override { ReleaseChildrenQuietly_(); }
};

// Let go quietly, the children of a dying node in no tree leave without a hook and die
// in the order they die in when they leave with the hooks; those held elsewhere live
// on whole, without parent.
TEST_F(Trees, ADyingNodeLetsItsChildrenGoQuietlyInTheOrderOfTheHooksWay)
{
    const auto release = [this](NodePtr parent) {
        const NodePtr a = Node::Make("a"), b = Node::Make("b");
        a->AddChild(Node::Make("x"));
        NodePtr d = Node::Make("d");
        d->AddChild(Node::Make("e"));
        for (const NodePtr& child : {a, b, Node::Make("c"), d})
            parent->AddChild(child);
        d = NodePtr();
        log.clear();
        parent = NodePtr();
        const Texts seen = log;
        EXPECT_EQ(Shape(*a), "a(0,2){x(1,1)}");
        EXPECT_EQ(b->GetParent_(), nullptr);
        EXPECT_FALSE(b->GetLocation().IsValid());
        b->AddChild(a);
        EXPECT_EQ(Shape(*b), "b(0,3){a(1,2){x(2,1)}}");
        return seen;
    };
    Texts died;
    for (const std::string& entry : release(NodePtr(new ReleasingNode("p"))))
        if (entry.find(" destroyed") != std::string::npos)
            died.push_back(entry);
    const Texts quiet = release(NodePtr(new QuietlyReleasingNode("p")));
    EXPECT_EQ(quiet, died);
    EXPECT_EQ(quiet, (Texts{"d destroyed", "e destroyed", "c destroyed", "p destroyed"}));
}

// The dying nodes outgrow the room a release keeps for them on its stack (hundreds of
// children, each with one of its own): they die in the order of a recursion all the
// same, in a tree, out of one with the hooks and out of one quietly.
TEST_F(Trees, ManyDyingNodesStillGoInTheOrderOfARecursion)
{
    constexpr int kChildren = 300;
    Texts expected{"p destroyed"};
    for (int i = kChildren - 1; i >= 0; --i)
        expected.insert(expected.end(),
                        {"c" + std::to_string(i) + " destroyed", "d" + std::to_string(i) + " destroyed"});
    const auto grow = [](Node& parent) {
        for (int i = 0; i < kChildren; ++i) {
            const NodePtr child = Node::Make("c" + std::to_string(i));
            child->AddChild(Node::Make("d" + std::to_string(i)));
            parent.AddChild(child);
        }
    };
    const auto died = [this] {
        Texts seen;
        for (const std::string& entry : log)
            if (entry.find(" destroyed") != std::string::npos)
                seen.push_back(entry);
        log.clear();
        return seen;
    };
    {
        Tree tree("T");
        grow(*Grow(tree, "p").at("p"));
        log.clear();
    }
    EXPECT_EQ(died(), expected) << "in a tree";
    for (const bool quietly : {false, true}) {
        NodePtr parent(quietly ? static_cast<Node*>(new QuietlyReleasingNode("p")) : new ReleasingNode("p"));
        grow(*parent);
        log.clear();
        parent = NodePtr();
        // Its own destructor lets them go before the node's record of dying.
        Texts children(expected.begin() + 1, expected.end());
        children.push_back("p destroyed");
        EXPECT_EQ(died(), children) << (quietly ? "quietly" : "with the hooks");
    }
}

// A dying node with more children than its list walks unindexed still finds, as each
// child leaves (last to first), that child and every one before it and none of those
// gone; the children held elsewhere live on outside it.
TEST_F(Trees, ADyingNodeWithManyChildrenFindsThoseStillThereAsEachLeaves)
{
    struct Asking : ReleasingNode
    {
        Asking(const std::vector<NodePtr>& kids, Texts& seen) : ReleasingNode("p"), m_Kids(kids), m_Seen(seen)
        {}
        ~Asking() override { ReleaseChildren_(); } // while its own hook is there to hear
        void ChildRemoving(Node* child) override
        {
            ReleasingNode::ChildRemoving(child);
            int present = 0;
            for (const NodePtr& kid : m_Kids)
                present += GetChildren().Contains(kid) ? 1 : 0;
            m_Seen.push_back(child->name + ":" + std::to_string(GetChildren().GetCount()) + "/" +
                             std::to_string(present));
        }
        const std::vector<NodePtr>& m_Kids;
        Texts& m_Seen;
    };
    std::vector<NodePtr> kids;
    Texts seen;
    NodePtr parent(new Asking(kids, seen));
    for (int i = 0; i < 40; ++i) {
        kids.push_back(Node::Make("k" + std::to_string(i)));
        parent->AddChild(kids.back());
    }
    parent = NodePtr();
    Texts expected;
    for (int i = 39; i >= 0; --i)
        expected.push_back("k" + std::to_string(i) + ":" + std::to_string(i + 1) + "/" +
                           std::to_string(i + 1));
    EXPECT_EQ(seen, expected);
    for (const NodePtr& kid : kids)
        EXPECT_EQ(kid->GetParent_(), nullptr) << kid->name;
}

// A chain of `depth` nodes in no tree, grown from the bottom up (each step touches
// only the new top); its top.
NodePtr Chain(int depth)
{
    NodePtr top = Node::Make("n");
    for (int i = 1; i < depth; ++i) {
        const NodePtr parent = Node::Make("n");
        parent->AddChild(top);
        top = parent;
    }
    return top;
}

// A chain far deeper than a recursion over its levels could go, on a small stack.
TEST_F(Trees, ADeepChainEntersMovesLeavesAndDiesWithoutRecursion)
{
    g_log = nullptr; // the nodes' hooks log: a million lines would only slow the test
    KelmarTest::RunOnSmallStack([] {
        constexpr int kDepth = 30000;
        vosk::Trees::TreeT<Identity> one, two;
        // Grown from the bottom up outside any tree, then taken in whole.
        NodePtr top = Chain(kDepth);
        NodePtr middle = top, bottom = top;
        for (int i = 1; i < kDepth; ++i) {
            bottom = bottom->GetFirstChild();
            if (i == kDepth - 1 - kDepth / 2)
                middle = bottom;
        }
        EXPECT_EQ(bottom->GetLevel(), kDepth - 1);
        ASSERT_TRUE(one.AddNode(top));
        EXPECT_EQ(one.GetNodeCount(), kDepth);
        EXPECT_EQ(top->GetSubtreeCount(), kDepth);
        EXPECT_EQ(bottom->GetLevel(), kDepth - 1);
        EXPECT_EQ(bottom->GetTree(), &one);

        ASSERT_TRUE(two.AddNode(top));
        EXPECT_EQ(one.GetNodeCount(), 0);
        EXPECT_EQ(two.GetNodeCount(), kDepth);
        EXPECT_EQ(bottom->GetTree(), &two);
        EXPECT_EQ(top->GetRelativeNode(kDepth - 1), bottom);

        ASSERT_TRUE(top->Detach());
        EXPECT_EQ(two.GetNodeCount(), 0);
        EXPECT_EQ(bottom->GetTree(), nullptr);
        EXPECT_EQ(bottom->GetLevel(), kDepth - 1);

        // Letting the top go frees the levels above the middle, which is held, and
        // leaves the rest of the chain under it.
        top = NodePtr();
        EXPECT_EQ(middle->GetParent_(), nullptr);
        EXPECT_EQ(middle->GetLevel(), 0);
        EXPECT_EQ(middle->GetSubtreeCount(), kDepth / 2 + 1);
        EXPECT_EQ(bottom->GetLevel(), kDepth / 2);
        middle = NodePtr();
        EXPECT_EQ(bottom->GetParent_(), nullptr);
        EXPECT_EQ(bottom->GetLevel(), 0);

        // A tree that dies with a chain in it.
        vosk::Trees::TreeT<Identity> three;
        three.AddNode(Chain(kDepth));
        EXPECT_EQ(three.GetNodeCount(), kDepth);
    });
}

} // namespace
