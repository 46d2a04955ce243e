/*
 * Exercises a thesaurus and its nodes on top of the in-memory store: loading on demand and in
 * full, change marks, saving, path searches, detached nodes and the limits on paths. Most tests
 * fetch a thesaurus with Get, which also empties the request record, and then compare results
 * together with the number of requests sent. Some change the store's rows directly to play another
 * user or damaged data. Nodes belong to the loaded state of their thesaurus, so after a reset, a
 * refresh or a full load they have to be fetched again.
 */
#include "KelmarThes_Clock.h"
#include "KelmarThes_TestSupport.h"
#include "KelmarThes_ThesService.h"
#include "KelmarThes_ThesaurusImpl.h"

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/SmallStack.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

using namespace KelmarThesTest;
using KelmarTest::RaisedText;
using KelmarThes::IThesaurusPtr;
using KelmarThes::IThesNodePtr;
using Names = std::vector<std::u16string>;

namespace {

// Later than the dates stored with "Places", so Day(15) in a result shows that the date came from
// the clock.
Chronel::DateTime FixedNow()
{
    return Day(15);
}

class ThesaurusTest : public ::testing::Test
{
protected:
    ThesaurusTest() : store(MemoryThesStore::Create())
    {
        StorePlaces(*store);
        env = ThesEnvironment::Create(store);
        service = KelmarThes::CreateThesService(env.Get());
        previousClock = KelmarThes::Private::SetClock(&FixedNow);
    }
    ~ThesaurusTest() override { KelmarThes::Private::SetClock(previousClock); }

    // Fetches the thesaurus and then clears the record, so the lookup by name is not counted. A
    // second call within a test also forgets the requests made before it.
    IThesaurusPtr Get(const std::u16string& name)
    {
        IThesaurusPtr thes = service->GetThesaurus(T(name));
        env->Recorder().ClearExecuted();
        return thes;
    }
    // Reaches the implementation for counts the interface does not offer. The reference holds
    // nothing, so the caller's pointer must outlive it.
    static KelmarThes::Thesaurus& Impl(const IThesaurusPtr& thes)
    {
        return *KelmarThes::Thesaurus::From(Holdwell::CoPtrC<KelmarThes::IThesaurus>(thes));
    }
    // Uses EXPECT because ASSERT needs a function returning void. After a failed lookup the caller
    // therefore goes on with whatever pointer the lookup left. A node not yet in memory costs one
    // FindNodeByID request.
    static IThesNodePtr Node(const IThesaurusPtr& thes, const std::u16string& id)
    {
        IThesNodePtr node;
        EXPECT_TRUE(thes->FindNodeByID(T(id), node)) << Narrow(id);
        return node;
    }
    static Names Children(const IThesNodePtr& node)
    {
        return DescriptorsOf([&](KelmarThes::NodeInserter& in) { node->GetChildNodes(in); });
    }
    // An empty node pointer asks for the roots instead of the children of a node.
    static Names Roots(const IThesaurusPtr& thes)
    {
        return DescriptorsOf([&](KelmarThes::NodeInserter& in) { thes->GetChildNodes(in, IThesNodePtr()); });
    }
    // Turns path records into pairs of ID path and descriptor path, which can be compared with a
    // literal list and show the order as well.
    static std::vector<std::pair<std::u16string, std::u16string>>
    Paths(const vosk::ArrayT<KelmarThes::PathInfo>& paths)
    {
        std::vector<std::pair<std::u16string, std::u16string>> out;
        for (int i = 0; i < paths.Count(); ++i)
            out.emplace_back(U(paths[i].m_IDPath), U(paths[i].m_DescrPath));
        return out;
    }
    int Sent(const std::u16string& name) const { return env->Count(name); }
    // Sums the requests that read single nodes or node lists. The full load and the count requests
    // are left out, so zero means that no node was read on demand.
    int NodeRequests() const
    {
        int count = 0;
        for (const char16_t* name :
             {u"FindNodeByID", u"LoadChildNodes", u"LoadParentNodes", u"LoadSeeAlsoNodes",
              u"LoadSynonymNodes", u"LoadSynonymBackNodes", u"LoadRootNodes", u"AppendNodesByDescriptor",
              u"AppendNodesBySynonymTarget"})
            count += Sent(name);
        return count;
    }

    std::shared_ptr<MemoryThesStore> store;
    Holdwell::CoPtr<ThesEnvironment> env;
    Holdwell::CoPtr<KelmarThes::IThesService> service;
    KelmarThes::Private::ClockFunction previousClock = nullptr;
};

using PathList = std::vector<std::pair<std::u16string, std::u16string>>;

} // namespace

TEST_F(ThesaurusTest, ListsLoadOnceOnFirstUse)
{
    store->Node(u"R1")->childCount = 5; // a stored count that the loaded list corrects
    const IThesaurusPtr thes = Get(u"Places");
    const IThesNodePtr r1 = Node(thes, u"R1");
    EXPECT_EQ(1, Sent(u"FindNodeByID"));
    // The stored count answers until the list itself is loaded. After that the count is the length
    // of the list, 3, and stays so without another request.
    EXPECT_EQ(5, r1->GetChildCount());
    EXPECT_EQ(u"Europa", U(r1->GetDescriptor()));
    // Reading the count and the descriptor sent nothing; the one request is the lookup of R1.
    EXPECT_EQ(1, NodeRequests());

    EXPECT_EQ((Names{u"Basel", u"Bern", u"Zürich"}), Children(r1));
    EXPECT_EQ((Names{u"Basel", u"Bern", u"Zürich"}), Children(r1));
    EXPECT_EQ(1, Sent(u"LoadChildNodes"));
    EXPECT_EQ(3, r1->GetChildCount());
    const struct
    {
        const char16_t* request;
        std::function<Names()> list;
        Names expected;
    } lists[] = {
        {u"LoadParentNodes",
         [&] {
             // C1 and C2 are already in memory as children of R1, so the lookup inside these
             // functions adds no request and only the list itself is loaded.
             return DescriptorsOf(
                 [&](KelmarThes::NodeInserter& in) { Node(thes, u"C1")->GetParentNodes(in); });
         },
         {u"Asien", u"Europa"}},
        {u"LoadSeeAlsoNodes",
         [&] {
             return DescriptorsOf(
                 [&](KelmarThes::NodeInserter& in) { Node(thes, u"C2")->GetSeeAlsoNodes(in); });
         },
         {u"Genf"}},
        {u"LoadSynonymNodes",
         [&] {
             return DescriptorsOf(
                 [&](KelmarThes::NodeInserter& in) { Node(thes, u"C2")->GetSynonymNodes(in); });
         },
         {u"Berna"}},
    };
    for (const auto& row : lists) {
        // Each list is read twice and must be the same both times, while the request is counted
        // once.
        EXPECT_EQ(row.expected, row.list()) << Narrow(row.request);
        EXPECT_EQ(row.expected, row.list()) << Narrow(row.request);
        EXPECT_EQ(1, Sent(row.request)) << Narrow(row.request);
    }

    // No list of roots has been loaded here, so the number comes from its own request and is then
    // remembered.
    EXPECT_EQ(2, thes->GetRootNodeCount());
    EXPECT_EQ(2, thes->GetRootNodeCount());
    EXPECT_EQ(1, Sent(u"GetRootNodeCount"));

    // A failed list request leaves the list to be loaded again.
    const IThesNodePtr c3 = Node(thes, u"C3");
    env->Recorder().SetError(u"Kelmar/ThesService", u"LoadParentNodes", "store is away");
    EXPECT_EQ("store is away", RaisedText([&] {
                  DescriptorsOf([&](KelmarThes::NodeInserter& in) { c3->GetParentNodes(in); });
              }));
    env->Bind(u"LoadParentNodes");
    EXPECT_EQ((Names{u"Europa"}),
              DescriptorsOf([&](KelmarThes::NodeInserter& in) { c3->GetParentNodes(in); }));
    // One request for C1 in the table above, the refused one for C3 and its repetition make three.
    // Had the failure been remembered as an empty list, there would be two.
    EXPECT_EQ(3, Sent(u"LoadParentNodes"));
}

TEST_F(ThesaurusTest, NewThesaurusAndNewNodesNeverAskForNodes)
{
    const IThesaurusPtr thes = Get(u"Neu");
    EXPECT_TRUE(thes->IsNew());
    const IThesNodePtr root = thes->CreateNode(u"Wurzel", String());
    const IThesNodePtr leaf = thes->CreateNode(u"Blatt", String());
    thes->AddRoot(root);
    root->AddChild(leaf);
    EXPECT_EQ((Names{u"Blatt"}), Children(root));
    EXPECT_EQ((Names{u"Wurzel"}), Roots(thes));
    // The leaf has no children and no list was ever loaded for it, yet the answer is empty without
    // asking, since nothing of a new thesaurus can be in the store.
    EXPECT_EQ(Names{}, Children(leaf));
    EXPECT_EQ(1, thes->GetRootNodeCount());
    EXPECT_EQ(2, thes->GetTreeNodeCount());
    IThesNodePtr none;
    EXPECT_FALSE(thes->FindNodeByID(u"R1", none)); // the store holds R1, but not for this one
    EXPECT_TRUE(env->Executed().empty());
    EXPECT_EQ(Day(15), leaf->GetCreationDate());
}

TEST_F(ThesaurusTest, FullLoadAnswersFromMemory)
{
    const IThesaurusPtr thes = Get(u"Places");
    thes->LoadAllData();
    EXPECT_EQ(1, Sent(u"GetAllThesData"));
    EXPECT_EQ((Names{u"Asien", u"Europa"}), Roots(thes));
    const IThesNodePtr r1 = Node(thes, u"R1");
    EXPECT_EQ((Names{u"Basel", u"Bern", u"Zürich"}), Children(r1));
    EXPECT_EQ(Names{u"Berna"},
              DescriptorsOf([&](KelmarThes::NodeInserter& in) { Node(thes, u"C2")->GetSynonymNodes(in); }));
    vosk::ArrayT<KelmarThes::PathInfo> paths;
    vosk::ArrayInserterT<KelmarThes::PathInfo> into(&paths);
    // Both searches are answered from the loaded nodes, and so is the lookup of an unknown ID
    // below. In a thesaurus that is not fully loaded that lookup would go to the store.
    EXPECT_TRUE(thes->FindPathsByDescriptor(u"bern", into));
    EXPECT_TRUE(thes->FindPathsBySynonym(u"berna", into));
    IThesNodePtr none;
    EXPECT_FALSE(thes->FindNodeByID(u"X1", none));
    EXPECT_EQ(0, NodeRequests());
    // Counts the nodes that hang in a tree: R1, R2, C1, C2 and C3. Zürich counts once despite its
    // two parents, and Berna and Genf are in no tree. This number is requested even after a full
    // load.
    EXPECT_EQ(5, thes->GetTreeNodeCount());
    EXPECT_EQ(1, Sent(u"GetTreeNodeCount"));
    thes->LoadAllData(); // loaded: returns at once
    EXPECT_EQ(1, Sent(u"GetAllThesData"));
}

TEST_F(ThesaurusTest, OneNodeObjectPerIDHoweverItArrives)
{
    const IThesaurusPtr thes = Get(u"Places");
    const IThesNodePtr c1 = Node(thes, u"C1");
    // C1 is in memory already. The child lists below deliver its record once more, now with
    // another descriptor, which must neither create a second object nor alter the first.
    store->Node(u"C1")->descr = u"Changed in the store";
    NodeArray fromR2;
    vosk::ArrayInserterT<IThesNodePtr> into(&fromR2);
    fromR2.Add(Node(thes, u"R1")); // a stale element the call removes
    Node(thes, u"R2")->GetChildNodes(into);
    ASSERT_EQ(1, fromR2.Count());
    EXPECT_EQ(c1.Get(), fromR2[0].Get());
    EXPECT_EQ(u"Zürich", U(fromR2[0]->GetDescriptor())); // the record is not applied again
    NodeArray fromR1;
    vosk::ArrayInserterT<IThesNodePtr> into1(&fromR1);
    Node(thes, u"R1")->GetChildNodes(into1);
    // Children come sorted by descriptor, Basel, Bern, Zürich, so C1 is at index 2 and C3 at index
    // 0.
    EXPECT_EQ(c1.Get(), fromR1[2].Get());
    vosk::ArrayT<KelmarThes::PathInfo> paths;
    vosk::ArrayInserterT<KelmarThes::PathInfo> pathsIn(&paths);
    thes->FindPathsByDescriptor(u"Basel", pathsIn);
    EXPECT_EQ(Node(thes, u"C3").Get(), fromR1[0].Get());
    // A full load replaces the nodes: the old objects are detached, new ones answer.
    thes->LoadAllData();
    // The old object is still held, so the new one has another address. Its descriptor now comes
    // from the changed record, because the full load started from empty.
    EXPECT_NE(c1.Get(), Node(thes, u"C1").Get());
    EXPECT_EQ(u"Changed in the store", U(Node(thes, u"C1")->GetDescriptor()));
}

TEST_F(ThesaurusTest, SettersMarkExactChangesOnly)
{
    const IThesaurusPtr thes = Get(u"Places");
    const IThesNodePtr bern = Node(thes, u"C2");
    const struct
    {
        std::function<void()> change;
        bool marks;
    } rows[] = {
        {[&] { bern->SetDescriptor(u"Bern"); }, false},  {[&] { bern->SetComment(u""); }, false},
        {[&] { bern->SetCreationDate(Day(4)); }, false}, {[&] { bern->SetDescriptor(u"BERN"); }, true},
        {[&] { bern->SetOrigID(u"o-1"); }, true},        {[&] { bern->SetComment(u"Hauptstadt"); }, true},
        {[&] { bern->SetCreationDate(Day(9)); }, true},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        // Drops the change of the row before, so each row starts unmarked. It also detaches the
        // nodes read so far, which is why the node is looked up again.
        thes->Reset();
        const IThesNodePtr node = Node(thes, u"C2");
        const_cast<IThesNodePtr&>(bern) = node;
        rows[i].change();
        // A setter given the value already stored marks nothing. The comparison is exact: "BERN"
        // for "Bern" counts as a change although searches ignore case.
        EXPECT_EQ(rows[i].marks, node->IsDirty()) << i;
        EXPECT_EQ(rows[i].marks, thes->IsDirty()) << i;
    }
    thes->Reset();
    const IThesNodePtr held = Node(thes, u"C2");
    {
        // The block ends the guard before the checks below run. The new value stays, and the mark
        // suppressed meanwhile is not made up for afterwards.
        const vosk::LockDirty guard{Holdwell::CoPtr<vosk::ILockDirty>(held)};
        held->SetDescriptor(u"Bärn");
    }
    EXPECT_EQ(u"Bärn", U(held->GetDescriptor()));
    EXPECT_FALSE(held->IsDirty());
    EXPECT_FALSE(thes->IsDirty());
    {
        // Locking the thesaurus instead of the node holds back only the thesaurus's own mark.
        const vosk::LockDirty guard{Holdwell::CoPtr<vosk::ILockDirty>(thes)};
        held->SetDescriptor(u"Berne");
    }
    EXPECT_TRUE(held->IsDirty());  // the node is in the change set ...
    EXPECT_FALSE(thes->IsDirty()); // ... but the thesaurus did not become changed
}

TEST_F(ThesaurusTest, SaveWritesTheChangesOnce)
{
    const IThesaurusPtr places = Get(u"Places");
    places->Save(); // stored and unchanged
    EXPECT_TRUE(env->Executed().empty());

    const IThesaurusPtr fresh = Get(u"Neu");
    fresh->Save();
    ASSERT_EQ(1u, env->Executed().size());
    const std::string S = "Textura::StringT<wchar_t>";
    // A new thesaurus is written although it holds nothing. The signature lists the parameters in
    // order, and with no nodes or links to write there are none for them.
    EXPECT_EQ((std::vector<std::string>{"ID:" + S, "Name:" + S, "SaveDate:Chronel::DateTime", "IsNew:bool",
                                        "IsDirty:bool"}),
              ParamSignature(env->Executed().back()));
    EXPECT_FALSE(fresh->IsNew());
    fresh->Save();
    EXPECT_EQ(1u, env->Executed().size());

    // Nodes saved as new read back equal.
    const IThesNodePtr root = fresh->CreateNode(u"Wurzel", u"W1");
    root->SetComment(u"eine Notiz");
    root->SetOrigID(u"alt-7");
    fresh->AddRoot(root);
    const IThesNodePtr leaf = fresh->CreateNode(u"Blatt", u"B1");
    root->AddChild(leaf);
    fresh->Save();
    EXPECT_FALSE(root->IsNew());
    EXPECT_FALSE(root->IsDirty());
    EXPECT_FALSE(fresh->IsDirty());
    // A successful save also empties the change sets; otherwise the next save would send the same
    // nodes and links again.
    EXPECT_EQ(0, Impl(fresh).DirtyNodes().GetCount());
    EXPECT_EQ(0, Impl(fresh).InsertedLinks().GetCount());
    // Creating nodes with given IDs may have sent requests of its own, so the count is compared
    // with itself and not with a fixed number.
    const size_t sent = env->Executed().size();
    fresh->Save();
    EXPECT_EQ(sent, env->Executed().size());

    // A second environment over the same store has a service with its own cache, so the values
    // checked below were really written and read back, not remembered.
    const auto other = ThesEnvironment::Create(store);
    const Holdwell::CoPtr<KelmarThes::IThesService> otherService = KelmarThes::CreateThesService(other.Get());
    const IThesaurusPtr again = otherService->GetThesaurus(u"Neu");
    EXPECT_FALSE(again->IsNew());
    again->LoadAllData();
    const IThesNodePtr w1 = Node(again, u"W1");
    EXPECT_EQ(u"Wurzel", U(w1->GetDescriptor()));
    EXPECT_EQ(u"eine Notiz", U(w1->GetComment()));
    EXPECT_EQ(u"alt-7", U(w1->GetOrigID()));
    EXPECT_EQ(Day(15), w1->GetCreationDate());
    // The child is B1. The root link from "0" counts as a parent link and as an extern link, so
    // both of those counts are 1 for a root.
    EXPECT_EQ(1, w1->GetChildCount());
    EXPECT_EQ(1, w1->GetParentLinkCount());
    EXPECT_EQ(1, w1->GetExternLinkCount());
    EXPECT_EQ((Names{u"Wurzel"}), Roots(again));
    EXPECT_EQ(Day(15), again->GetChangeDate());
}

TEST_F(ThesaurusTest, RefusedSaveKeepsEverythingForTheNextAttempt)
{
    store->Node(u"C3")->created = Chronel::DateTime(); // a stored node without a date
    const IThesaurusPtr thes = Get(u"Places");
    const IThesNodePtr basel = Node(thes, u"C3");
    basel->SetDescriptor(u"Basel-Stadt");
    // Still the stored Day(10). If the refused save had left its own date here, the object would
    // no longer match what it last read from the store.
    const Chronel::DateTime before = thes->GetChangeDate();
    env->Recorder().SetError(u"Kelmar/ThesService", u"SaveThesaurus", "deadlock");
    EXPECT_EQ("deadlock", RaisedText([&] { thes->Save(); }));
    EXPECT_TRUE(thes->IsDirty());
    EXPECT_TRUE(basel->IsDirty());
    EXPECT_EQ(before, thes->GetChangeDate());
    // A save gives the clock's date to a node without one, but the node must not show it before
    // the store has accepted the save.
    EXPECT_TRUE(basel->GetCreationDate().IsEmpty());
    // Another user's save meanwhile is still seen.
    store->data.thesauri[0].changed = Day(12);
    env->Bind(u"SaveThesaurus");
    // The refresh drops the unsaved descriptor together with the nodes, so the change has to be
    // made again on a node read anew.
    EXPECT_TRUE(thes->RefreshIfChanged());
    EXPECT_FALSE(thes->IsDirty());

    const IThesNodePtr again = Node(thes, u"C3");
    again->SetDescriptor(u"Basel-Stadt");
    thes->Save();
    // Now that the save succeeded, the missing date is filled in both in memory and in the store.
    EXPECT_EQ(Day(15), again->GetCreationDate());
    EXPECT_EQ(u"Basel-Stadt", store->Node(u"C3")->descr);
    EXPECT_EQ(Day(15), store->Node(u"C3")->created);
}

TEST_F(ThesaurusTest, CreateNodeIDs)
{
    // The node belongs to another thesaurus and is not in memory. Its ID is refused all the same,
    // so IDs are unique across the whole store.
    StoreThesaurus(*store, u"T2", u"Zeiten", {{u"x'y", u"Alt"}}, {{u"0", u"x'y", u"ParentChild"}});
    const IThesaurusPtr thes = Get(u"Places");
    const IThesNodePtr made = thes->CreateNode(u"Neu", String());
    const std::string id = Narrow(U(made->GetID()));
    ASSERT_EQ(36u, id.size());
    // Python's uuid module reads it and prints it back the same, in upper case.
    std::string printed;
    // Needs python3 on the path. Without it nothing is read and the comparison below fails.
    // Python's print adds the line feed that is expected after the ID.
    if (FILE* pipe = popen(
            ("python3 -c \"import uuid,sys; print(str(uuid.UUID(sys.argv[1])).upper())\" " + id).c_str(),
            "r")) {
        char buffer[64];
        while (fgets(buffer, sizeof buffer, pipe))
            printed += buffer;
        pclose(pipe);
    }
    EXPECT_EQ(id + "\n", printed);

    // The quote in the ID appears doubled in the message: x'y is shown as x''y.
    EXPECT_EQ(
        "Thesaurus node with Name='x''y' cannot be added, because this Name already used by another node.",
        RaisedText([&] { thes->CreateNode(u"Neu", u"x'y"); }));
    // Brings C1 into memory, so this time the ID collides with a loaded node and not just with a
    // stored one.
    Node(thes, u"C1");
    EXPECT_EQ(
        "Thesaurus node with Name='C1' cannot be added, because this Name already used by another node.",
        RaisedText([&] { thes->CreateNode(u"Neu", u"C1"); }));
    EXPECT_EQ("Thesaurus node with Name='Q' cannot be added, because this Name already used by another node.",
              RaisedText([&] {
                  // The first node is not linked anywhere, yet it already takes the ID, so the
                  // second creation is refused.
                  const IThesNodePtr first = thes->CreateNode(u"Eins", u"Q");
                  thes->CreateNode(u"Zwei", u"Q");
              }));

    // A node that is never linked is neither found nor saved.
    IThesNodePtr none;
    env->Recorder().ClearExecuted();
    EXPECT_FALSE(thes->FindNodeByID(made->GetID(), none));
    thes->Save();
    // The one request is the lookup, which went to the store because the unlinked node does not
    // count as part of the thesaurus. Save sent nothing. The size is tested first so that the
    // index is valid.
    EXPECT_TRUE(env->Executed().size() == 1 && env->Executed()[0].name == u"FindNodeByID");
}

TEST_F(ThesaurusTest, PathsAndSearches)
{
    const IThesaurusPtr thes = Get(u"Places");
    vosk::ArrayT<KelmarThes::PathInfo> paths;
    vosk::ArrayInserterT<KelmarThes::PathInfo> into(&paths);
    thes->GetPaths(into, u"C1");
    // One path for each way up, in the order of the parents by descriptor, so the one through
    // Asien comes before the one through Europa.
    EXPECT_EQ((PathList{{u"R2\\C1", u"Asien\\Zürich"}, {u"R1\\C1", u"Europa\\Zürich"}}), Paths(paths));
    thes->GetPaths(into, u"R1");
    // The path of a root is the root alone. The two paths of C1 are gone, as each call replaces
    // the content of the array.
    EXPECT_EQ((PathList{{u"R1", u"Europa"}}), Paths(paths));

    paths.Add(KelmarThes::PathInfo(u"stale", u"stale"));
    EXPECT_TRUE(thes->FindPathsByDescriptor(u"BASEL", into));
    EXPECT_EQ((PathList{{u"R1\\C3", u"Europa\\Basel"}}), Paths(paths));
    EXPECT_FALSE(thes->FindPathsByDescriptor(u"Genf", into)); // in no tree
    // A search without a result still empties the array, so paths from an earlier call cannot be
    // taken for its answer.
    EXPECT_EQ(0, paths.Count());
    EXPECT_FALSE(thes->FindPathsByDescriptor(u"Paris", into));

    // By synonym: the node naming the synonym, found from the store ...
    EXPECT_TRUE(thes->FindPathsBySynonym(u"berna", into));
    // The path is that of Bern, which has the synonym; Berna itself is in no tree and has no path.
    EXPECT_EQ((PathList{{u"R1\\C2", u"Europa\\Bern"}}), Paths(paths));
    // ... and when it is in memory with its synonym list not loaded.
    thes->Reset();
    Node(thes, u"C2");
    EXPECT_TRUE(thes->FindPathsBySynonym(u"Berna", into));
    EXPECT_EQ((PathList{{u"R1\\C2", u"Europa\\Bern"}}), Paths(paths));
    // Bern is a descriptor, but no node has it as a synonym, so this search does not fall back to
    // descriptors.
    EXPECT_FALSE(thes->FindPathsBySynonym(u"Bern", into));
}

TEST_F(ThesaurusTest, LockRefreshAndFullLoad)
{
    const IThesaurusPtr thes = Get(u"Places");
    thes->Lock();
    // Ends the test here if nothing was sent, because the next lines read the first entry.
    ASSERT_EQ(1u, env->Executed().size());
    EXPECT_EQ(u"SetThesLock", env->Executed()[0].name);
    EXPECT_EQ(u"Places", U(ZEPT::GetStringProperty(Row(env->Executed()[0].params), u"THES_NAME", String())));
    // The fallback is the opposite of the expected value, here and for Unlock, so a missing
    // property fails the check instead of passing it.
    EXPECT_TRUE(ZEPT::GetBoolProperty(Row(env->Executed()[0].params), u"LOCK", false));
    thes->Unlock();
    EXPECT_FALSE(ZEPT::GetBoolProperty(Row(env->Executed()[1].params), u"LOCK", true));

    Node(thes, u"C1");
    // The store's date still equals the one read, so the loaded node stays. With Day(11) in the
    // store the refresh drops all nodes, and the count goes from 1 to 0.
    EXPECT_FALSE(thes->RefreshIfChanged());
    EXPECT_EQ(1, Impl(thes).NodeCount());
    store->data.thesauri[0].changed = Day(11);
    EXPECT_TRUE(thes->RefreshIfChanged());
    EXPECT_EQ(0, Impl(thes).NodeCount());

    Node(thes, u"C2")->SetDescriptor(u"Berne");
    EXPECT_EQ("Thesaurus cannot be loaded. Data are inconsistent.", RaisedText([&] { thes->LoadAllData(); }));
    // The refusal protects the unsaved change, which is still there. It comes before any request,
    // as the count of zero shows.
    EXPECT_TRUE(Node(thes, u"C2")->IsDirty());
    EXPECT_EQ(0, Sent(u"GetAllThesData"));
    thes->Reset();

    // Link rows naming nodes that "Nodes" did not deliver, or an unknown type.
    std::vector<StoredLink> extra;
    // Lets the store answer as usual and then appends the extra links to the dataset in the
    // results. The list is captured by reference, so assigning to it changes what the next load
    // delivers.
    env->Recorder().SetAnswer(
        u"Kelmar/ThesService", u"GetAllThesData",
        [&](const Askwell::IDynamicRequest& request, Holdwell::CoPtr<ZEPT::IEditProperties>& results) {
            store->Handle(env->Session(), request, results);
            const Holdwell::CoPtr<Askwell::IEditDataset> links(
                Askwell::ValueInterface<Askwell::IDataset>(ZEPT::GetProperty(Row(results), u"NodeLinks")));
            for (const StoredLink& link : extra)
                links->Add(Detail::LinkRecord(link));
        });
    const struct
    {
        StoredLink link;
        std::string error;
    } refused[] = {
        {{u"R1", u"X", u"ParentChild"}, "Could not resolve 'ParentChild' link with ID_TO = 'X'"},
        {{u"Y", u"R1", u"SeeAlso"}, "Could not resolve 'SeeAlso' link with ID_FROM = 'Y'"},
        {{u"R2", u"R1", u"seeAlso"}, "Unknown link type 'seeAlso' between ID_FROM = 'R2' and ID_TO = 'R1'."},
        {{u"0", u"Z", u"ParentChild"}, "Could not resolve 'ParentChild' link with ID_TO = 'Z'"},
    };
    // Earlier lookups of C1 and C2 are still recorded and would spoil the count of one in the
    // first round.
    env->Recorder().ClearExecuted();
    for (const auto& row : refused) {
        extra = {row.link};
        EXPECT_EQ(row.error, RaisedText([&] { thes->LoadAllData(); }));
        // Partly filled and not marked loaded: later accesses load on demand.
        EXPECT_EQ(7, Impl(thes).NodeCount());
        IThesNodePtr none;
        EXPECT_FALSE(thes->FindNodeByID(u"Q", none));
        // The lookup goes to the store, which shows that the thesaurus does not count as fully
        // loaded. After a complete load an unknown ID is answered without a request.
        EXPECT_EQ(1, Sent(u"FindNodeByID"));
        env->Recorder().ClearExecuted();
    }
    // The custom answer stays in place, but without extra links it delivers just what the store
    // holds.
    extra.clear();
    // The store delivers rows in any order; the full load sorts roots and children.
    std::reverse(store->data.links.begin(), store->data.links.end());
    thes->LoadAllData();
    EXPECT_EQ((Names{u"Asien", u"Europa"}), Roots(thes));
    EXPECT_EQ((Names{u"Basel", u"Bern", u"Zürich"}), Children(Node(thes, u"R1")));
}

TEST_F(ThesaurusTest, NodesLeavingTheirThesaurusAreDetached)
{
    const IThesaurusPtr thes = Get(u"Places");
    const IThesNodePtr c1 = Node(thes, u"C1");
    Children(Node(thes, u"R1"));
    thes->Reset();
    const std::string detached =
        "Thesaurus node with ID='C1' is no longer part of a thesaurus; read it again.";
    EXPECT_EQ(u"Zürich", U(c1->GetDescriptor())); // values answer still
    EXPECT_EQ(2, c1->GetParentLinkCount());
    EXPECT_EQ(detached, RaisedText([&] { Children(c1); }));
    EXPECT_EQ(detached, RaisedText([&] { c1->GetThesaurus(); }));
    EXPECT_EQ(detached, RaisedText([&] { c1->IsAncestorOf(Node(thes, u"R1")); }));
    // The check also covers a detached node passed as an argument to a thesaurus that is itself
    // still in use.
    EXPECT_EQ(detached, RaisedText([&] { thes->AddRoot(c1); }));
    EXPECT_EQ(detached, RaisedText([&] { c1->AddChild(Node(thes, u"R1")); }));
    // The refused calls above failed before changing anything, so the node carries no mark.
    EXPECT_FALSE(c1->IsDirty());

    // A thesaurus that goes away detaches its nodes, also new ones never linked.
    IThesNodePtr stored = Node(thes, u"C2");
    IThesNodePtr made = thes->CreateNode(u"Neu", String());
    // The thesaurus lives as long as the cache or a caller holds it. Its nodes do not keep it
    // alive: once these references are gone, the nodes held here are detached.
    Holdwell::CoPtr<KelmarThes::IThesaurus> other(thes);
    service->DiscardCache();
    other = nullptr;
    const_cast<IThesaurusPtr&>(thes) = nullptr;
    EXPECT_EQ("Thesaurus node with ID='C2' is no longer part of a thesaurus; read it again.",
              RaisedText([&] { stored->GetThesaurus(); }));
    EXPECT_NE("", RaisedText([&] { Children(made); }));

    // A thesaurus whose service goes away makes no more requests.
    IThesaurusPtr orphan = Get(u"Places");
    // The thesaurus outlives its service here. It must notice that the service is gone and raise
    // an error that tells the caller to get it again.
    service = nullptr;
    EXPECT_EQ("Thesaurus with Name='Places' no longer belongs to a thesaurus service; get it again.",
              RaisedText([&] { orphan->GetRootNodeCount(); }));
}

TEST_F(ThesaurusTest, CyclesInStoredDataEndTheWalksUp)
{
    // A under B and B under A, both saved by users who each saw no cycle.
    StoreThesaurus(*store, u"T3", u"Kreis", {{u"A", u"Alpha"}, {u"B", u"Beta"}, {u"C", u"Gamma"}},
                   {{u"0", u"A", u"ParentChild"},
                    {u"A", u"B", u"ParentChild"},
                    {u"B", u"A", u"ParentChild"},
                    {u"B", u"C", u"ParentChild"}});
    // The walks have to end both when parents are loaded step by step and when all nodes are
    // already in memory.
    for (const bool full : {false, true}) {
        const IThesaurusPtr thes = Get(u"Kreis");
        if (full)
            thes->LoadAllData();
        const IThesNodePtr a = Node(thes, u"A");
        const IThesNodePtr c = Node(thes, u"C");
        // C hangs under B and B under A. Upwards from A there is only B, whose parent is A again,
        // so C is never met and the opposite question gives false.
        EXPECT_TRUE(c->IsDescendantOf(a));
        EXPECT_FALSE(a->IsDescendantOf(c));
        EXPECT_TRUE(a->IsDescendantOf(a)); // through the cycle
        vosk::ArrayT<KelmarThes::PathInfo> paths;
        vosk::ArrayInserterT<KelmarThes::PathInfo> into(&paths);
        thes->GetPaths(into, u"C");
        // A is a root and also a child of B. Going up from C, the way ends at A as a root, and the
        // way on to B is dropped because B is already on the path. One path remains.
        EXPECT_EQ((PathList{{u"A\\B\\C", u"Alpha\\Beta\\Gamma"}}), Paths(paths));
        // The next round would otherwise get the cached object with the nodes and lists of this
        // one.
        service->DiscardCache();
    }
}

namespace {

// Appends the decimal number, so "N" and 12 give "N12". Digits are plain ASCII and widen one to
// one.
std::u16string Numbered(const std::u16string& prefix, int n)
{
    const std::string digits = std::to_string(n);
    return prefix + std::u16string(digits.begin(), digits.end());
}

// Stores a node with the given parents (none: a root) and consistent counts.
void StoreNode(MemoryThesStore& store, const std::u16string& thesID, const std::u16string& id,
               const std::vector<std::u16string>& parents, int children)
{
    StoredNode& node = store.AddNode(thesID, id, u"d" + id);
    node.childCount = children;
    // A root has one incoming link, the one from "0". Any other node has one for each parent, and
    // without see-also or synonym links both counts are the same.
    node.parentLinkCount = node.externLinkCount = parents.empty() ? 1 : static_cast<int>(parents.size());
    if (parents.empty())
        store.AddLink(u"0", id, u"ParentChild");
    for (const std::u16string& parent : parents)
        store.AddLink(parent, id, u"ParentChild");
}

// The paths of the lattice node `which` at `level` as the walk up gives them: those
// through the A above before those through the B above.
std::vector<std::u16string> LatticePaths(char16_t which, int level)
{
    // For B2 this gives A1\B2 and B1\B2, and each further level doubles the number. The level must
    // be at least 1, where the recursion ends.
    const std::u16string self = Numbered(std::u16string(1, which), level);
    if (level == 1)
        return {self};
    std::vector<std::u16string> paths;
    for (const char16_t above : {u'A', u'B'})
        for (const std::u16string& path : LatticePaths(above, level - 1))
            paths.push_back(path + u"\\" + self);
    return paths;
}

// GetPaths refuses each node with the text `before` ID `after` and delivers nothing.
void ExpectPathsRefused(const IThesaurusPtr& thes, std::initializer_list<const char16_t*> ids,
                        const std::string& before, const std::string& after)
{
    vosk::ArrayT<KelmarThes::PathInfo> paths;
    vosk::ArrayInserterT<KelmarThes::PathInfo> into(&paths);
    // Only the first ID starts with an element in the array, so it is the one that shows a refused
    // call clearing it.
    paths.Add(KelmarThes::PathInfo(u"stale", u"stale"));
    for (const char16_t* id : ids) {
        EXPECT_EQ(before + Narrow(id) + after, RaisedText([&] { thes->GetPaths(into, id); }));
        EXPECT_EQ(0, paths.Count());
    }
}

} // namespace

// A chain of 10,000 levels: a path is at most 256 nodes long; one longer is refused
// with an error naming the node, and the walk needs no stack for its depth.
TEST_F(ThesaurusTest, APathIsAtMost256NodesLong)
{
    constexpr int kLevels = 10000;
    store->AddThesaurus(u"T4", u"Chain", Day(10));
    // Each node hangs under the one before it, and the last has no child, so level n has exactly
    // one path of n nodes.
    for (int level = 1; level <= kLevels; ++level)
        StoreNode(*store, u"T4", Numbered(u"N", level),
                  level == 1 ? std::vector<std::u16string>{} : std::vector{Numbered(u"N", level - 1)},
                  level < kLevels ? 1 : 0);
    const IThesaurusPtr thes = Get(u"Chain");
    // A walk that called itself once for each level would use stack in proportion to the 10,000
    // levels, so the calls run with little of it.
    KelmarTest::RunOnSmallStack([&] {
        vosk::ArrayT<KelmarThes::PathInfo> paths;
        vosk::ArrayInserterT<KelmarThes::PathInfo> into(&paths);
        // The longest path allowed, 256 nodes from N1 to N256; N257 below is the first to be
        // refused.
        thes->GetPaths(into, u"N256");
        ASSERT_EQ(1, paths.Count());
        std::u16string ids = u"N1";
        for (int level = 2; level <= 256; ++level)
            ids += u"\\" + Numbered(u"N", level);
        EXPECT_EQ(ids, U(paths[0].m_IDPath));
        EXPECT_EQ(u"dN1\\dN2", U(paths[0].m_DescrPath).substr(0, 7));

        ExpectPathsRefused(thes, {u"N257", u"N10000"}, "A path of thesaurus node with ID='",
                           "' is longer than 256 nodes.");
        // The search by descriptor is bound by the same limit and gives the same error.
        EXPECT_EQ("A path of thesaurus node with ID='N10000' is longer than 256 nodes.",
                  RaisedText([&] { thes->FindPathsByDescriptor(u"dN10000", into); }));
    });
}

// Two nodes a level, each under both nodes of the level above: a node of level n
// has 2^(n-1) paths. They come in the order of the walk up, and more than 10,000
// are refused with an error naming the node.
TEST_F(ThesaurusTest, ANodeHasAtMost10000Paths)
{
    constexpr int kLevels = 16;
    store->AddThesaurus(u"T5", u"Lattice", Day(10));
    // From level 2 on each node has both nodes above it as parents, so it has twice as many paths
    // as they have: 1, 2, 4 and so on.
    for (int level = 1; level <= kLevels; ++level)
        for (const char16_t* which : {u"A", u"B"})
            StoreNode(*store, u"T5", Numbered(which, level),
                      level == 1 ? std::vector<std::u16string>{}
                                 : std::vector{Numbered(u"A", level - 1), Numbered(u"B", level - 1)},
                      level < kLevels ? 2 : 0);
    const IThesaurusPtr thes = Get(u"Lattice");
    vosk::ArrayT<KelmarThes::PathInfo> paths;
    vosk::ArrayInserterT<KelmarThes::PathInfo> into(&paths);

    thes->GetPaths(into, u"B13");
    const std::vector<std::u16string> expected = LatticePaths(u'B', 13);
    // Level 13 gives 2^12 = 4096 paths. Checking the helper's own count first keeps a mistake in
    // it from passing unnoticed.
    ASSERT_EQ(4096u, expected.size());
    std::vector<std::u16string> ids;
    for (int i = 0; i < paths.Count(); ++i)
        ids.push_back(U(paths[i].m_IDPath));
    EXPECT_EQ(expected, ids);
    // The first path goes through the A node on each level above, which is the order LatticePaths
    // follows.
    EXPECT_EQ(u"dA1\\dA2\\dA3", U(paths[0].m_DescrPath).substr(0, 11));
    thes->GetPaths(into, u"A14");
    // 2^13 paths, still under the limit of 10,000. The 4096 of the call before are replaced, or
    // the count would be 12288.
    EXPECT_EQ(8192, paths.Count());

    // Level 15 would have 2^14 = 16384 paths and is the first level over the limit. A refused node
    // delivers none, not the first 10,000.
    ExpectPathsRefused(thes, {u"A15", u"B16"}, "Thesaurus node with ID='", "' has more than 10000 paths.");
    EXPECT_EQ("Thesaurus node with ID='A16' has more than 10000 paths.",
              RaisedText([&] { thes->FindPathsByDescriptor(u"dA16", into); }));
}
