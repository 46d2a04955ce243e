/*
 * Checks a thesaurus iterator by comparing the ID paths of the positions it visits with expected
 * lists. The fixture stores a small thesaurus in memory, reads it back through the service, and
 * hands out iterators that start at a given path. Two helpers turn an iterator into something
 * comparable: one gives its current ID path, the other collects the paths up to the end. The tests
 * share the fixture's store and request recorder, so a test that changes stored data resets the
 * thesaurus before reading again, and one that counts requests clears the recorder first.
 */
#include "KelmarThes_TestSupport.h"
#include "KelmarThes_ThesService.h"

#include <KelmarThes_ThesIterator.h>

#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

using namespace KelmarThesTest;
using KelmarTest::AssertedCondition;
using KelmarTest::RaisedText;
using KelmarThes::IThesaurusPtr;
using KelmarThes::ThesIterator;
using Paths = std::vector<std::u16string>;

namespace {

// Alpen (R1) and Berge (R2) are roots; Mitte (M) hangs under both with the leaves
// Leaf1 and Leaf2; Xylo (X) is a leaf under Alpen.
class IteratorTest : public ::testing::Test
{
protected:
    // The order matters: the rows are stored before the environment and service are built over the
    // same store, and the recorder is cleared last, so that requests made while opening the
    // thesaurus do not enter a test's counts.
    IteratorTest() : store(MemoryThesStore::Create())
    {
        StoreThesaurus(*store, u"T1", u"Wald",
                       {{u"R1", u"Alpen"},
                        {u"R2", u"Berge"},
                        {u"M", u"Mitte"},
                        {u"L1", u"Leaf1"},
                        {u"L2", u"Leaf2"},
                        {u"X", u"Xylo"}},
                       {{u"0", u"R1", u"ParentChild"},
                        {u"0", u"R2", u"ParentChild"},
                        {u"R1", u"M", u"ParentChild"},
                        {u"R2", u"M", u"ParentChild"},
                        {u"M", u"L1", u"ParentChild"},
                        {u"M", u"L2", u"ParentChild"},
                        {u"R1", u"X", u"ParentChild"}});
        env = ThesEnvironment::Create(store);
        service = KelmarThes::CreateThesService(env.Get());
        thes = service->GetThesaurus(u"Wald");
        env->Recorder().ClearExecuted();
    }

    ThesIterator At(const std::u16string& path) { return thes->GetIterator(T(path)); }
    // A node alone does not name a position, since Mitte lies under two parents; the ID path tells
    // R1\M from R2\M.
    static std::u16string Where(const ThesIterator& it) { return U(it.GetCurrentPathInfo().m_IDPath); }
    // Takes the iterator by value, so the caller's own iterator stays where it is. The walk starts
    // at the current position, not at the first one.
    static Paths Forwards(ThesIterator it)
    {
        Paths out;
        for (; !it.AtEnd(); it.Next())
            out.push_back(Where(it));
        return out;
    }

    std::shared_ptr<MemoryThesStore> store;
    Holdwell::CoPtr<ThesEnvironment> env;
    Holdwell::CoPtr<KelmarThes::IThesService> service;
    IThesaurusPtr thes;
};

// Pre-order, siblings by descriptor. The six nodes give nine positions, because Mitte and its two
// leaves are met once under each root.
const Paths kWalk = {u"R1", u"R1\\M", u"R1\\M\\L1", u"R1\\M\\L2", u"R1\\X",
                     u"R2", u"R2\\M", u"R2\\M\\L1", u"R2\\M\\L2"};

} // namespace

TEST_F(IteratorTest, WalksEveryPositionBothWays)
{
    EXPECT_EQ(kWalk, Forwards(At(u"")));
    ThesIterator back = At(u"");
    back.ResetToLast();
    Paths reversed;
    // Stepping back yields the last position first; inserting at the front restores forward order,
    // so the same list serves both directions.
    for (; !back.AtBegin(); back.Prev())
        reversed.insert(reversed.begin(), Where(back));
    EXPECT_EQ(kWalk, reversed);
    EXPECT_TRUE(back.AtBegin());
    // Running off the front is a state of its own: only AtBegin holds, unlike an iterator with no
    // position, where both ends hold.
    EXPECT_FALSE(back.AtEnd());

    // A single non-root ID walks that node's subtree, then ends.
    EXPECT_EQ((Paths{u"M", u"M\\L1", u"M\\L2"}), Forwards(At(u"M")));

    ThesIterator it = At(u"R1");
    EXPECT_TRUE(it.AtFirst());
    EXPECT_FALSE(it.AtLast());
    EXPECT_EQ(u"R1", Where(it)); // answering did not move it
    const ThesIterator source = At(u"R2\\M\\L2");
    EXPECT_TRUE(source.AtLast());
    // A copy takes over the position but shares none of its later movement: the copy steps back to
    // L1 while the source stays on L2.
    ThesIterator copy = source;
    copy.Prev();
    EXPECT_EQ(u"R2\\M\\L1", Where(copy));
    EXPECT_EQ(u"R2\\M\\L2", Where(source));
    // Clones are ThesIterators with their own position.
    const Holdwell::RefPtr<vosk::BiIteratorT<KelmarThes::IThesNodePtr>> clone = copy.CreateBiIteratorClone();
    // The clone comes back as the general iterator interface, so the cast proves its concrete type
    // before the dereference further down relies on it.
    ASSERT_NE(nullptr, dynamic_cast<ThesIterator*>(clone.Get()));
    clone->Next();
    EXPECT_EQ(u"R2\\M\\L1", Where(copy));
    EXPECT_EQ(u"R2\\M\\L2", Where(*dynamic_cast<ThesIterator*>(clone.Get())));
}

TEST_F(IteratorTest, IDPaths)
{
    // Blanks around an ID and one trailing separator are dropped, but an empty ID between two
    // separators is an error. An ID that exists nowhere and an ID that exists but is no child of
    // the one before it give different messages: 'Nope' is not found, while L1 is known yet does
    // not hang directly under R1.
    const struct
    {
        const char16_t* path;
        const char16_t* position; // ID path of the position, or the error
        bool error;
    } rows[] = {
        {u"", u"R1", false},
        {u" R1 \\ M ", u"R1\\M", false},
        {u"\tR1\\M\\L1", u"R1\\M\\L1", false},
        {u"R1\\M\\", u"R1\\M", false},
        {u"M\\L2", u"M\\L2", false},
        {u"R1\\\\M", u"Could not find node with ID ''", true},
        {u"R1\\Nope", u"Could not find node with ID 'Nope'", true},
        {u"R1\\L1", u"Could not resolve Thesaurus IDPath 'R1\\L1'", true},
        {u"R2\\X", u"Could not resolve Thesaurus IDPath 'R2\\X'", true},
    };
    for (const auto& row : rows) {
        if (row.error) {
            // In an error row the position column holds the expected message, so nothing is left
            // to compare afterwards.
            EXPECT_EQ(Narrow(row.position), RaisedText([&] { At(row.path); })) << Narrow(row.path);
            continue;
        }
        const ThesIterator it = At(row.path);
        EXPECT_EQ(row.position, Where(it)) << Narrow(row.path);
        EXPECT_FALSE(it.AtBegin() || it.AtEnd());
    }
    // A path of blanks raises nothing; it gives an iterator without a node, which is at both ends
    // at once.
    const ThesIterator nowhere = At(u"   ");
    EXPECT_TRUE(nowhere.AtBegin());
    EXPECT_TRUE(nowhere.AtEnd());
    EXPECT_FALSE(nowhere.c_At());
    EXPECT_EQ(u"", Where(nowhere));

    // The fixture stores no thesaurus of this name; the one returned has no nodes, so its iterator
    // has no position either.
    const IThesaurusPtr empty = service->GetThesaurus(u"Leer");
    const ThesIterator none = empty->GetIterator(String());
    EXPECT_TRUE(none.AtBegin());
    EXPECT_TRUE(none.AtEnd());
    EXPECT_FALSE(none.c_At());
}

TEST_F(IteratorTest, PathInfoLeadsBackToThePosition)
{
    for (ThesIterator it = At(u""); !it.AtEnd(); it.Next()) {
        const KelmarThes::PathInfo info = it.GetCurrentPathInfo();
        ThesIterator again = thes->GetIterator(info.m_IDPath);
        // The same node is not proof enough: R1\M and R2\M share one node, yet eight positions
        // remain from the first and three from the second. Comparing the remaining walks tells
        // them apart.
        EXPECT_EQ(it.c_At().Get(), again.c_At().Get());
        // Same ancestors: the rest of the walk from there is the same.
        EXPECT_EQ(Forwards(it), Forwards(again));
    }
    const KelmarThes::PathInfo leaf = At(u"R2\\M\\L1").GetCurrentPathInfo();
    EXPECT_EQ(u"Berge\\Mitte\\Leaf1", U(leaf.m_DescrPath));
    ThesIterator end = At(u"R2\\M\\L2");
    end.Next();
    EXPECT_TRUE(end.AtEnd());
    EXPECT_EQ(u"", U(end.GetCurrentPathInfo().m_IDPath));
    EXPECT_EQ(u"", U(end.GetCurrentPathInfo().m_DescrPath));
}

TEST_F(IteratorTest, LoadsOnlyWhatItSteps)
{
    ThesIterator it = At(u"R1");
    // Finding the start position may itself send requests, so the recorder is cleared after it and
    // before the step under test.
    env->Recorder().ClearExecuted();
    it.Next(); // leaves R1: its children load
    EXPECT_EQ(1, env->Count(u"LoadChildNodes"));
    EXPECT_EQ(u"R1\\M", Where(it));

    // Backwards into leaves: their stored count 0 spares the request.
    thes->Reset();
    ThesIterator back = At(u"R2");
    env->Recorder().ClearExecuted();
    // The position before R2 is the last one below R1, so Alpen's children must load to find Xylo.
    back.Prev();
    EXPECT_EQ(u"R1\\X", Where(back));
    EXPECT_EQ(1, env->Count(u"LoadChildNodes")); // Alpen's, not Xylo's
    back.Prev();
    EXPECT_EQ(u"R1\\M\\L2", Where(back));
    EXPECT_EQ(2, env->Count(u"LoadChildNodes")); // Mitte's, not Leaf2's

    // A stored count that promises children that do not come stops the descent there.
    store->Node(u"X")->childCount = 2;
    thes->Reset();
    ThesIterator promise = At(u"R2");
    promise.Prev();
    EXPECT_EQ(u"R1\\X", Where(promise));
    EXPECT_EQ(0, promise.c_At()->GetChildCount());
    promise.Prev();
    EXPECT_EQ(u"R1\\M\\L2", Where(promise));
}

TEST_F(IteratorTest, Errors)
{
    ThesIterator it = At(u"R2\\M\\L2");
    // One step past the last position is allowed and leaves the iterator without a node. From
    // there neither direction works, nor does AtFirst; only a reset gives it a position again.
    it.Next();
    EXPECT_EQ("!m_pNode.IsEmpty()", AssertedCondition(RaisedText([&] { it.Next(); })));
    EXPECT_EQ("!m_pNode.IsEmpty()", AssertedCondition(RaisedText([&] { it.Prev(); })));
    EXPECT_EQ("!m_pNode.IsEmpty()", AssertedCondition(RaisedText([&] { it.AtFirst(); })));
    ThesIterator first = At(u"R1");
    first.Prev();
    EXPECT_TRUE(first.AtBegin());
    EXPECT_EQ("!m_pNode.IsEmpty()", AssertedCondition(RaisedText([&] { first.Prev(); })));
    EXPECT_EQ("!m_pNode.IsEmpty()", AssertedCondition(RaisedText([&] { first.AtLast(); })));
    first.ResetToFirst();
    EXPECT_EQ(u"R1", Where(first));

    // A null thesaurus is refused in the constructor, before any position is looked up.
    EXPECT_EQ("!m_pThes.IsEmpty()", AssertedCondition(RaisedText([&] {
                  ThesIterator nothing{Holdwell::CoPtrC<KelmarThes::IThesaurus>(), String()};
              })));

    // A failing request passes unchanged; First sets the iterator again.
    thes->Reset();
    ThesIterator broken = At(u"R1");
    // Set only after the iterator exists, so the failure strikes the loading of R1's children in
    // Next and not the lookup of the start.
    env->Recorder().SetError(u"Kelmar/ThesService", u"LoadChildNodes", "connection lost");
    EXPECT_EQ("connection lost", RaisedText([&] { broken.Next(); }));
    // Lets the request be answered again; the full walk afterwards shows that the failed load left
    // no partial child list behind.
    env->Bind(u"LoadChildNodes");
    broken.ResetToFirst();
    EXPECT_EQ(kWalk, Forwards(broken));
}

TEST_F(IteratorTest, ForeignThesaurusIsRefused)
{
    // Implements the interface without being the library's own thesaurus class, which the iterator
    // demands. The methods are stubs that merely make the type complete.
    struct Foreign : Holdwell::UnknownImplBase, KelmarThes::IThesaurus
    {
        ASKWELL_UNKNOWN_IMPL
        void AddRoot(KelmarThes::IThesNodePtr) override {}
        KelmarThes::IThesNodePtr CreateNode(const String&, String) override { return {}; }
        bool FindNodeByID(const String&, KelmarThes::IThesNodePtr&) override { return false; }
        bool FindPathsByDescriptor(const String&, KelmarThes::PathInserter&) override { return false; }
        bool FindPathsBySynonym(const String&, KelmarThes::PathInserter&) override { return false; }
        bool RefreshIfChanged() override { return false; }
        Chronel::DateTime GetChangeDate() const override { return {}; }
        Chronel::DateTime GetCreationDate() const override { return {}; }
        String GetID() const override { return {}; }
        ThesIterator GetIterator(const String&) override { throw 0; }
        String GetName() const override { return {}; }
        void GetChildNodes(KelmarThes::NodeInserter&, KelmarThes::IThesNodePtr) override {}
        void GetPaths(KelmarThes::PathInserter&, const String&) override {}
        int GetRootNodeCount() override { return 0; }
        int GetTreeNodeCount() override { return 0; }
        bool IsDirty() const override { return false; }
        bool IsNew() const override { return false; }
        bool LoadNode(Holdwell::CoPtrC<ZEPT::IProperties>, KelmarThes::IThesNodePtr&) override
        {
            return false;
        }
        void Lock() override {}
        void LoadAllData() override {}
        void RemoveRoot(KelmarThes::IThesNodePtr) override {}
        void Reset() override {}
        void Save() override {}
        void SetName(const String&) override {}
        void SetChangeDate(const Chronel::DateTime&) override {}
        void SetCreationDate(const Chronel::DateTime&) override {}
        void Unlock() override {}
        HRESULT QueryInterface_(REFIID, void** object) override
        {
            *object = nullptr;
            return E_NOINTERFACE;
        }
    };
    const Holdwell::CoPtr<Foreign> foreign(new Foreign);
    // Only the class name is looked for, so the rest of the message may change freely.
    EXPECT_NE(std::string::npos,
              RaisedText([&] {
                  ThesIterator it{Holdwell::CoPtrC<KelmarThes::IThesaurus>(foreign), String()};
              }).find("KelmarThes::Thesaurus"));
}

TEST_F(IteratorTest, AStoredCycleEndsTheWalk)
{
    // Mitte is also a parent of Alpen: below Alpen, Mitte reaches Alpen again, which
    // at that position counts as a leaf.
    store->AddLink(u"M", u"R1", u"ParentChild");
    // Runs once with children loaded on demand and once with everything loaded up front; both must
    // give the same walk.
    for (const bool full : {false, true}) {
        thes->Reset();
        if (full)
            thes->LoadAllData();
        const Paths walk = Forwards(At(u""));
        // A node counts as a leaf only where it is its own ancestor on the path. R1\M\R1 therefore
        // stops, while R2\M\R1 goes on to its children M and X, and the M there stops in turn.
        // That makes 13 positions.
        EXPECT_EQ((Paths{u"R1", u"R1\\M", u"R1\\M\\R1", u"R1\\M\\L1", u"R1\\M\\L2", u"R1\\X", u"R2", u"R2\\M",
                         u"R2\\M\\R1", u"R2\\M\\R1\\M", u"R2\\M\\R1\\X", u"R2\\M\\L1", u"R2\\M\\L2"}),
                  walk);
        ThesIterator back = At(u"");
        back.ResetToLast();
        Paths reversed;
        for (; !back.AtBegin(); back.Prev())
            reversed.insert(reversed.begin(), Where(back));
        EXPECT_EQ(walk, reversed);
    }
}

// The walk keeps its place in each child list it is in; a change to a list meets it
// as it would meet a walk that looked every node up again.
TEST_F(IteratorTest, EditsDuringTheWalkAreMetWhereTheyLie)
{
    // Looks the node up afresh at each use, so an edit acts on the thesaurus's current node and
    // not on one kept from before.
    const auto node = [&](const char16_t* id) {
        KelmarThes::IThesNodePtr found;
        EXPECT_TRUE(thes->FindNodeByID(id, found));
        return found;
    };
    // A child added ahead takes its place among its siblings.
    ThesIterator it = At(u"R1\\M\\L1");
    it.Next();
    // Leaf0 sorts ahead of the current Leaf2 and shifts it from second to third place. The walk
    // must neither repeat Leaf2 nor go back for Leaf0 under R1; it meets Leaf0 later, under R2.
    node(u"M")->AddChild(thes->CreateNode(u"Leaf0", u"L0"));
    node(u"M")->AddChild(thes->CreateNode(u"Leaf3", u"L3"));
    EXPECT_EQ((Paths{u"R1\\M\\L2", u"R1\\M\\L3", u"R1\\X", u"R2", u"R2\\M", u"R2\\M\\L0", u"R2\\M\\L1",
                     u"R2\\M\\L2", u"R2\\M\\L3"}),
              Forwards(it));

    // The current node leaves its parent: the walk goes on after the parent.
    it = At(u"R2\\M\\L1");
    node(u"M")->RemoveChild(node(u"L1"));
    // Leaf1 no longer has a place among Mitte's children, so Leaf2 and Leaf3 are skipped here.
    // Nothing follows Mitte under Berge, which leads on to the next root.
    it.Next();
    EXPECT_EQ(u"L1", Where(it)); // now a root, after Berge
    it = At(u"R1\\M\\L2");
    node(u"M")->RemoveChild(node(u"L2"));
    // The removed node stays the current position under its old path until the first step; Leaf3
    // under R1\M is then passed over.
    EXPECT_EQ((Paths{u"R1\\M\\L2", u"R1\\X", u"R2", u"R2\\M", u"R2\\M\\L0", u"R2\\M\\L3", u"L1", u"L2"}),
              Forwards(it));
    ThesIterator back = At(u"R1\\X");
    node(u"R1")->RemoveChild(node(u"X"));
    // Backwards the parent itself comes next, not the last leaf below its remaining child Mitte.
    back.Prev();
    EXPECT_EQ(u"R1", Where(back));

    // A thesaurus that drops its nodes leaves the walk with a detached node.
    it = At(u"R1\\M");
    thes->Reset();
    EXPECT_EQ("Thesaurus node with ID='M' is no longer part of a thesaurus; read it again.",
              RaisedText([&] { it.Next(); }));
}
