/*
 * Runs the editing operations of a thesaurus, namely linking, unlinking and deleting nodes,
 * against a store in memory and checks the neighbour lists, the node counts and the change sets
 * that a save sends. The fixture builds store, environment, service and the thesaurus "Places" in
 * that order; tests edit through the public interfaces and look at the result through the
 * implementation object behind them. Small helpers turn tables and lists into standard containers
 * that can be compared and printed. Reset takes a thesaurus back to its stored state between
 * cases. The last test applies random edits, recounts everything after each step and finally loads
 * the saved result through a second service.
 */
#include "KelmarThes_Clock.h"
#include "KelmarThes_TestSupport.h"
#include "KelmarThes_ThesService.h"
#include "KelmarThes_ThesaurusImpl.h"

#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>

using namespace KelmarThesTest;
using KelmarTest::RaisedText;
using KelmarThes::IThesaurusPtr;
using KelmarThes::IThesNodePtr;
using KelmarThes::ThesNode;
using Names = std::vector<std::u16string>;

namespace {

// Expected messages with an umlaut pass through the library's own conversion from wide to narrow
// text, since the bytes of a plain literal would depend on the encoding of the source. The test
// for empty text keeps std::string from being handed whatever c_str() gives for an empty string.
std::string NarrowCp1252(const std::u16string& text)
{
    const Textura::StringT<char> narrow(T(text));
    return std::string(narrow.IsEmpty() ? "" : narrow.c_str(), narrow.Length());
}

// Writes each link as from>to:type, for example "0>C3:ParentChild" for the root link of C3. The
// std::set makes comparisons independent of the order in which the hash table yields its entries.
std::set<std::u16string> Links(const KelmarThes::HashTable_Link& links)
{
    std::set<std::u16string> out;
    for (auto it = links.GetFirst(); !it.AtEnd(); it.Next()) {
        const KelmarThes::Link link = it.c_At();
        out.insert(U(link.m_IDFrom) + u">" + U(link.m_IDTo) + u":" +
                   U(KelmarThes::EnumToStringW(link.m_Type)));
    }
    return out;
}

std::set<std::u16string> IDs(const KelmarThes::HashTable_StringW& ids)
{
    std::set<std::u16string> out;
    for (auto it = ids.GetFirst(); !it.AtEnd(); it.Next())
        out.insert(U(it.c_At()));
    return out;
}

std::set<std::u16string> Dirty(const KelmarThes::RawThesNodeTable& nodes)
{
    std::set<std::u16string> out;
    for (auto it = nodes.GetFirst(); !it.AtEnd(); it.Next())
        out.insert(U(it.c_At()->GetID()));
    return out;
}

// Unlike the helpers above, this keeps order and duplicates, because the tests check the position
// of a node in its list as well.
Names ListIDs(const KelmarThes::RawThesNodeList& list)
{
    Names out;
    for (auto it = list.GetFirst(); !it.AtEnd(); it.Next())
        out.push_back(U(it.c_At()->GetID()));
    return out;
}

// The counts of a node: child, parent link, extern link.
std::vector<int> Counts(const IThesNodePtr& node)
{
    return {node->GetChildCount(), node->GetParentLinkCount(), node->GetExternLinkCount()};
}

// The expectations below rest on this content of "Places": the roots are R1 (Europa) and R2
// (Asien); R1 holds C1, C2 (Bern) and C3 (Basel), and R2 holds C1 as well. C2 and L1 are a
// see-also pair, and S1 is a synonym of C2. L1 and S1 have no parent link, so the tree has five
// nodes: R1, R2, C1, C2 and C3.
class EditingTest : public ::testing::Test
{
protected:
    EditingTest() : store(MemoryThesStore::Create())
    {
        // The content has to be in the store before the service is asked for the thesaurus by
        // name.
        StorePlaces(*store);
        env = ThesEnvironment::Create(store);
        service = KelmarThes::CreateThesService(env.Get());
        thes = service->GetThesaurus(u"Places");
        impl = KelmarThes::Thesaurus::From(Holdwell::CoPtrC<KelmarThes::IThesaurus>(thes));
    }

    // ASSERT_TRUE cannot be used in a function that returns a value, so an unknown ID is recorded
    // as a failure and the test goes on.
    IThesNodePtr Node(const std::u16string& id)
    {
        IThesNodePtr node;
        EXPECT_TRUE(thes->FindNodeByID(T(id), node)) << Narrow(id);
        return node;
    }
    // The smart pointers end with this expression, so the plain pointer relies on the thesaurus to
    // keep the node. Use it at once, and not across a Reset or a deletion.
    ThesNode* Raw(const std::u16string& id) { return ThesNode::From(Node(id)).Get(); }
    std::set<std::u16string> Inserted() const { return Links(impl->InsertedLinks()); }
    std::set<std::u16string> Deleted() const { return Links(impl->DeletedLinks()); }
    std::set<std::u16string> DeletedIDs() const { return IDs(impl->DeletedNodeIDs()); }
    std::set<std::u16string> DirtyIDs() const { return Dirty(impl->DirtyNodes()); }
    // The flag is asked separately from the four sets because they can part: under a dirty lock
    // the sets fill while the flag stays false.
    bool Unchanged() const
    {
        return Inserted().empty() && Deleted().empty() && DeletedIDs().empty() && DirtyIDs().empty() &&
               !thes->IsDirty();
    }

    // Members are destroyed in reverse order, so the thesaurus and the service go before the
    // environment and the store they work on. Keep that order when adding a member.
    std::shared_ptr<MemoryThesStore> store;
    Holdwell::CoPtr<ThesEnvironment> env;
    Holdwell::CoPtr<KelmarThes::IThesService> service;
    IThesaurusPtr thes;
    Holdwell::CoPtr<KelmarThes::Thesaurus> impl;
};

} // namespace

// Each refused or pointless edit is followed by a check of counts and change sets, so an operation
// that raised its error halfway through its changes would be noticed.
TEST_F(EditingTest, RefusalsComeBeforeAnyChange)
{
    const IThesNodePtr books = thes->CreateNode(u"Bücher", String());
    EXPECT_EQ(NarrowCp1252(u"'Bücher' cannot be own predecessor."),
              RaisedText([&] { books->AddChild(books); }));
    // Entered in the node table, nothing else.
    IThesNodePtr found;
    EXPECT_TRUE(thes->FindNodeByID(books->GetID(), found));
    EXPECT_TRUE(Unchanged());

    // R1 is already the parent of C2, so putting R1 under C2 would close the circle R1, C2, R1.
    const IThesNodePtr europa = Node(u"R1");
    const IThesNodePtr bern = Node(u"C2");
    EXPECT_EQ("'Europa' cannot be descendant of 'Bern', because the first already ancestor of the last.",
              RaisedText([&] { bern->AddChild(europa); }));
    // Europa has three children and one parent link, the root link, which is also its one extern
    // link. Bern has no children, R1 as parent, and two extern links: R1 and its see-also partner
    // L1. Its synonym S1 does not count for Bern, only for S1.
    EXPECT_EQ((std::vector<int>{3, 1, 1}), Counts(europa));
    EXPECT_EQ((std::vector<int>{0, 1, 2}), Counts(bern));
    EXPECT_TRUE(Unchanged());

    // Linking what is linked, and removing what is not, change nothing.
    europa->AddChild(bern);
    bern->AddSeeAlso(Node(u"L1"));
    bern->AddSynonym(Node(u"S1"));
    // The implementation's methods return whether a link was removed, hence the raw nodes. R2
    // holds C1 but not C2, C1 and C2 share a parent but are no see-also pair, and C1 is not a
    // root. The synonym link runs from C2 to S1, so asked the other way round there is none.
    EXPECT_FALSE(impl->RemoveChild(Raw(u"R2"), Raw(u"C2")));
    EXPECT_FALSE(impl->RemoveSeeAlso(Raw(u"C1"), Raw(u"C2")));
    EXPECT_FALSE(impl->RemoveSynonym(Raw(u"S1"), Raw(u"C2")));
    EXPECT_FALSE(impl->RemoveRoot(Raw(u"C1")));
    EXPECT_EQ((std::vector<int>{3, 1, 1}), Counts(europa));
    EXPECT_EQ((std::vector<int>{0, 1, 2}), Counts(bern));
    EXPECT_TRUE(Unchanged());

    // A node is no see-also partner or synonym of itself.
    bern->AddSeeAlso(bern);
    bern->AddSynonym(bern);
    EXPECT_EQ((std::vector<int>{0, 1, 2}), Counts(bern));
    EXPECT_TRUE(Unchanged());
}

TEST_F(EditingTest, EachOperationKeepsBothEndsCountsAndSets)
{
    const int treeCount = thes->GetTreeNodeCount(); // known, so the edits keep it
    ASSERT_EQ(5, treeCount);
    // Each row edits and then checks on its own; the loop at the end resets the thesaurus in
    // between, so rows may be added or moved freely. The lambdas fetch their nodes anew by ID,
    // since nodes held from an earlier row would belong to the state before the reset.
    const struct
    {
        const char* name;
        std::function<void()> operation;
        std::function<void()> check;
    } rows[] = {
        {"a new node under a stored parent",
         [&] {
             const IThesNodePtr aarau = thes->CreateNode(u"Aarau", u"N1");
             Node(u"R1")->AddChild(aarau);
         },
         [&] {
             // Aarau stands ahead of Basel (C3) and Bern (C2) in the child list.
             EXPECT_EQ((Names{u"N1", u"C3", u"C2", u"C1"}), ListIDs(Raw(u"R1")->m_ChildList));
             EXPECT_EQ((Names{u"R1"}), ListIDs(Raw(u"N1")->m_ParentList));
             EXPECT_EQ((std::vector<int>{0, 1, 1}), Counts(Node(u"N1")));
             EXPECT_EQ((std::vector<int>{4, 1, 1}), Counts(Node(u"R1")));
             // Both ends are dirty, the new node because it has to be stored and R1 because its
             // child count rose from 3 to 4. The new node has gained a parent link, so the tree
             // count goes from 5 to 6.
             EXPECT_EQ((std::set<std::u16string>{u"N1", u"R1"}), DirtyIDs());
             EXPECT_EQ((std::set<std::u16string>{u"R1>N1:ParentChild"}), Inserted());
             EXPECT_TRUE(Deleted().empty());
             EXPECT_EQ(6, thes->GetTreeNodeCount());
             EXPECT_TRUE(thes->IsDirty());
         }},
        {"RemoveChild of a child's only parent", [&] { Node(u"R1")->RemoveChild(Node(u"C3")); },
         [&] {
             // A child that loses its last parent is not deleted but becomes a root. C3 trades the
             // link from R1 for one from "0", so its own counts stay at 0, 1, 1 and the tree count
             // stays at 5, while the roots go from 2 to 3.
             EXPECT_EQ((Names{u"R2", u"C3", u"R1"}), ListIDs(impl->RootNodes())); // Asien, Basel, Europa
             EXPECT_EQ((Names{u"C2", u"C1"}), ListIDs(Raw(u"R1")->m_ChildList));
             EXPECT_EQ((std::vector<int>{0, 1, 1}), Counts(Node(u"C3")));
             EXPECT_EQ((std::vector<int>{2, 1, 1}), Counts(Node(u"R1")));
             EXPECT_EQ((std::set<std::u16string>{u"0>C3:ParentChild"}), Inserted());
             EXPECT_EQ((std::set<std::u16string>{u"R1>C3:ParentChild"}), Deleted());
             EXPECT_EQ(3, impl->KnownRootNodeCount());
             EXPECT_EQ(5, thes->GetTreeNodeCount());
         }},
        {"RemoveRoot of a root nothing else holds", [&] { thes->RemoveRoot(Node(u"R2")); },
         [&] {
             // Once its root link is gone nothing holds R2, so the node itself is deleted and its
             // link to C1 with it. C1 falls from two parents to one and stays under R1. Four tree
             // nodes remain.
             EXPECT_EQ((std::set<std::u16string>{u"R2"}), DeletedIDs());
             EXPECT_EQ((std::set<std::u16string>{u"0>R2:ParentChild", u"R2>C1:ParentChild"}), Deleted());
             EXPECT_EQ((Names{u"R1"}), ListIDs(impl->RootNodes()));
             EXPECT_EQ((Names{u"R1"}), ListIDs(Raw(u"C1")->m_ParentList));
             EXPECT_EQ((std::vector<int>{0, 1, 1}), Counts(Node(u"C1")));
             EXPECT_EQ(1, impl->KnownRootNodeCount());
             EXPECT_EQ(4, thes->GetTreeNodeCount());
             IThesNodePtr gone;
             // A lookup must not bring a deleted node back from the store before the deletion is
             // saved.
             EXPECT_FALSE(thes->FindNodeByID(u"R2", gone)); // the store still has it
         }},
        {"RemoveSeeAlso of a partner held by the pair alone",
         [&] { Node(u"C2")->RemoveSeeAlso(Node(u"L1")); },
         [&] {
             // A see-also pair is two links, one each way, and both must appear among the deleted
             // ones. They were the only extern link of L1, which is therefore deleted; Bern falls
             // from two extern links to one and lives on under R1.
             EXPECT_EQ((std::set<std::u16string>{u"L1"}), DeletedIDs());
             EXPECT_EQ((std::set<std::u16string>{u"C2>L1:SeeAlso", u"L1>C2:SeeAlso"}), Deleted());
             EXPECT_EQ(Names{}, ListIDs(Raw(u"C2")->m_SeeAlsoList));
             EXPECT_EQ((std::vector<int>{0, 1, 1}), Counts(Node(u"C2")));
         }},
        {"RemoveSeeAlso of partners both held elsewhere",
         [&] {
             // As a root, L1 has a second extern link and survives the loss of its partner, unlike
             // in the row before.
             thes->AddRoot(Node(u"L1"));
             Node(u"C2")->RemoveSeeAlso(Node(u"L1"));
         },
         [&] {
             EXPECT_TRUE(DeletedIDs().empty());
             EXPECT_EQ((std::set<std::u16string>{u"C2>L1:SeeAlso", u"L1>C2:SeeAlso"}), Deleted());
             EXPECT_EQ(Names{}, ListIDs(Raw(u"C2")->m_SeeAlsoList));
             EXPECT_EQ(Names{}, ListIDs(Raw(u"L1")->m_SeeAlsoList));
             EXPECT_EQ((std::vector<int>{0, 1, 1}), Counts(Node(u"C2")));
             EXPECT_EQ((std::vector<int>{0, 1, 1}), Counts(Node(u"L1")));
         }},
        {"RemoveSynonym of a synonym held elsewhere",
         [&] {
             thes->AddRoot(Node(u"S1"));
             Node(u"C2")->RemoveSynonym(Node(u"S1"));
         },
         [&] {
             // A synonym link is counted at the synonym and not at its holder, so no count of Bern
             // changes and Bern need not be saved. It also runs one way only, which leaves a
             // single deleted link.
             EXPECT_EQ((std::set<std::u16string>{u"S1"}), DirtyIDs()); // not Bern
             EXPECT_EQ((std::set<std::u16string>{u"0>S1:ParentChild"}), Inserted());
             EXPECT_EQ((std::set<std::u16string>{u"C2>S1:Synonym"}), Deleted());
             EXPECT_EQ(Names{}, ListIDs(Raw(u"C2")->m_SynonymList));
             EXPECT_EQ(Names{}, ListIDs(Raw(u"S1")->m_SynonymBackList));
             EXPECT_EQ((std::vector<int>{0, 1, 1}), Counts(Node(u"S1")));
         }},
        {"AddRoot of a root",
         [&] {
             thes->GetRootNodeCount();
             thes->AddRoot(Node(u"R2"));
         },
         [&] {
             // The position in the list changes, but no link does, so there is nothing to save.
             EXPECT_EQ((Names{u"R1", u"R2"}), ListIDs(impl->RootNodes())); // moved to the end
             EXPECT_EQ((std::vector<int>{1, 1, 1}), Counts(Node(u"R2")));
             EXPECT_TRUE(Unchanged());
         }},
    };
    // The reset also drops the known tree count, so it is asked again before each operation.
    // Otherwise the checks would compare the store's count and not the one kept up by the edit.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        thes->Reset();
        thes->GetTreeNodeCount();
        row.operation();
        row.check();
    }
}

// Deleting a node removes its links, and a neighbour left without any extern link is deleted in
// turn. A takes B along, B takes Gamma and Gamma takes Zeta, as each was held by that one link.
// Delta had two parents, B and Epsilon, and stays with counts 0, 1, 1.
TEST_F(EditingTest, DeletionSpreadsToWhatOnlyTheNodeHeld)
{
    // Alpha over Beta over Gamma and Delta; Delta also under Epsilon; Gamma has the
    // synonym Zeta held by it alone.
    StoreThesaurus(*store, u"T3", u"Tiefe",
                   {{u"A", u"Alpha"},
                    {u"B", u"Beta"},
                    {u"C", u"Gamma"},
                    {u"D", u"Delta"},
                    {u"E", u"Epsilon"},
                    {u"Z", u"Zeta"}},
                   {{u"0", u"A", u"ParentChild"},
                    {u"A", u"B", u"ParentChild"},
                    {u"B", u"C", u"ParentChild"},
                    {u"B", u"D", u"ParentChild"},
                    {u"0", u"E", u"ParentChild"},
                    {u"E", u"D", u"ParentChild"},
                    {u"C", u"Z", u"Synonym"}});
    const IThesaurusPtr deep = service->GetThesaurus(u"Tiefe");
    const auto impl3 = KelmarThes::Thesaurus::From(Holdwell::CoPtrC<KelmarThes::IThesaurus>(deep));
    IThesNodePtr a, d, c;
    ASSERT_TRUE(deep->FindNodeByID(u"A", a));
    ASSERT_TRUE(deep->FindNodeByID(u"D", d));
    ASSERT_TRUE(deep->FindNodeByID(u"C", c));
    EXPECT_TRUE(a->Delete());
    // A deleted node is saved by its ID alone and so must not count as dirty as well.
    EXPECT_FALSE(a->IsDirty());
    EXPECT_EQ((std::set<std::u16string>{u"A", u"B", u"C", u"Z"}), IDs(impl3->DeletedNodeIDs()));
    EXPECT_EQ((std::vector<int>{0, 1, 1}), Counts(d));
    EXPECT_EQ((Names{u"E"}), ListIDs(ThesNode::From(d)->m_ParentList));
    // Five of the seven stored links go. What remains is the root link of Epsilon and its link to
    // Delta.
    EXPECT_EQ((std::set<std::u16string>{u"0>A:ParentChild", u"A>B:ParentChild", u"B>C:ParentChild",
                                        u"B>D:ParentChild", u"C>Z:Synonym"}),
              Links(impl3->DeletedLinks()));
    for (const char16_t* id : {u"A", u"B", u"C", u"Z"}) {
        IThesNodePtr gone;
        EXPECT_FALSE(deep->FindNodeByID(id, gone)) << Narrow(id);
    }
    // What a caller still holds is detached and cannot be linked again.
    EXPECT_EQ(u"Gamma", U(c->GetDescriptor()));
    // The handle to Gamma stays readable, but linking it again would enter a node whose ID is
    // among the deleted ones, so the call is refused and the node remains clean.
    EXPECT_EQ("Thesaurus node with ID='C' is no longer part of a thesaurus; read it again.",
              RaisedText([&] { deep->AddRoot(c); }));
    EXPECT_FALSE(c->IsDirty());

    deep->Save();
    EXPECT_EQ(nullptr, store->Node(u"A"));
    EXPECT_EQ(nullptr, store->Node(u"Z"));
    // Delta's new count has reached the store too: one parent link, from Epsilon.
    EXPECT_EQ(1, store->Node(u"D")->parentLinkCount);
    EXPECT_FALSE(store->HasLink(u"B", u"D", u"ParentChild"));
}

// AddChild refuses to close a circle, so this one is written straight into the store. The deletion
// must come to an end on it and must not handle a node a second time.
TEST_F(EditingTest, DeletionEndsOnAStoredCycle)
{
    StoreThesaurus(
        *store, u"T4", u"Kreis", {{u"A", u"Alpha"}, {u"B", u"Beta"}},
        {{u"0", u"A", u"ParentChild"}, {u"A", u"B", u"ParentChild"}, {u"B", u"A", u"ParentChild"}});
    const IThesaurusPtr ring = service->GetThesaurus(u"Kreis");
    const auto implRing = KelmarThes::Thesaurus::From(Holdwell::CoPtrC<KelmarThes::IThesaurus>(ring));
    IThesNodePtr b;
    ASSERT_TRUE(ring->FindNodeByID(u"B", b));
    EXPECT_TRUE(b->Delete());
    EXPECT_EQ((std::set<std::u16string>{u"B"}), IDs(implRing->DeletedNodeIDs())); // A keeps its root link
    // B loses both its links to A, the one in which it is the child and the one in which it is the
    // parent. A then has its root link as its one parent link.
    EXPECT_EQ((std::set<std::u16string>{u"A>B:ParentChild", u"B>A:ParentChild"}),
              Links(implRing->DeletedLinks()));
    IThesNodePtr a;
    ASSERT_TRUE(ring->FindNodeByID(u"A", a));
    EXPECT_EQ((std::vector<int>{0, 1, 1}), Counts(a));
    // Deleting the root deletes each node once.
    ring->Reset();
    ASSERT_TRUE(ring->FindNodeByID(u"A", a));
    // Without A nothing holds B, so B follows, and its link leads back to A, which is already
    // being deleted. The walk has to stop there.
    EXPECT_TRUE(a->Delete());
    EXPECT_EQ((std::set<std::u16string>{u"A", u"B"}), IDs(implRing->DeletedNodeIDs()));
}

TEST_F(EditingTest, ChangeSetsReachTheStore)
{
    // Removed and added again: in both sets, stored at the end.
    Node(u"R1")->RemoveChild(Node(u"C1"));
    Node(u"R1")->AddChild(Node(u"C1"));
    // C1 still hangs under R2 while it is out of R1, so it does not become a root in between and
    // no link from "0" shows up in either set.
    EXPECT_EQ((std::set<std::u16string>{u"R1>C1:ParentChild"}), Inserted());
    EXPECT_EQ((std::set<std::u16string>{u"R1>C1:ParentChild"}), Deleted());
    // Added and removed again: among the deleted links only.
    Node(u"R2")->AddChild(Node(u"C3"));
    Node(u"R2")->RemoveChild(Node(u"C3"));
    // The store never had the link from R2 to C3, so deleting it must be harmless there; the
    // unchanged number of links after the save confirms it.
    EXPECT_EQ((std::set<std::u16string>{u"R1>C1:ParentChild", u"R2>C3:ParentChild"}), Deleted());
    EXPECT_EQ((std::set<std::u16string>{u"R1>C1:ParentChild"}), Inserted());
    const size_t links = store->data.links.size();
    thes->Save();
    // Takes the last request executed, which has to be the save. Do not put a call that may ask
    // the store between Save and this line.
    const std::vector<std::string> sent = ParamSignature(env->Executed().back());
    EXPECT_NE(sent.end(),
              std::find(sent.begin(), sent.end(), "DeletedLinks:Holdwell::CoPtr<Askwell::IDataset>"));
    EXPECT_NE(sent.end(),
              std::find(sent.begin(), sent.end(), "InsertedLinks:Holdwell::CoPtr<Askwell::IDataset>"));
    // The link from R1 to C1 is in both sets and must survive, which holds only if deletions are
    // applied before insertions.
    EXPECT_TRUE(store->HasLink(u"R1", u"C1", u"ParentChild"));
    EXPECT_FALSE(store->HasLink(u"R2", u"C3", u"ParentChild"));
    EXPECT_EQ(links, store->data.links.size());
    EXPECT_EQ(2, store->Node(u"C1")->parentLinkCount);

    // Under the thesaurus's dirty lock the sets fill, the flag stays.
    {
        // The lock lasts until the closing brace, and the flag is read after that, so ending the
        // lock must not raise it later. The save has emptied the sets: only the new link is among
        // the inserted ones.
        const vosk::LockDirty guard{Holdwell::CoPtr<vosk::ILockDirty>(thes)};
        Node(u"R2")->AddChild(Node(u"C3"));
    }
    EXPECT_FALSE(thes->IsDirty());
    EXPECT_EQ((std::set<std::u16string>{u"R2>C3:ParentChild"}), Inserted());

    // A tree count asked before follows the edits; one never asked is asked.
    thes->Reset();
    EXPECT_EQ(5, thes->GetTreeNodeCount());
    // L1 had no parent link, so making it a root adds a tree node. The count goes from 5 to 6
    // without a second request.
    thes->AddRoot(Node(u"L1"));
    EXPECT_EQ(6, thes->GetTreeNodeCount());
    EXPECT_EQ(1, env->Count(u"GetTreeNodeCount"));
    thes->Reset();
    thes->AddRoot(Node(u"S1"));
    // S1 became a root too, but no count was known at that moment that could have been raised, so
    // the unsaved edit does not show in the answer.
    EXPECT_EQ(5, thes->GetTreeNodeCount()); // the store's count, asked now
    EXPECT_EQ(2, env->Count(u"GetTreeNodeCount"));
}

namespace {

// Checks a thesaurus whose every list is loaded against a recount of its links.
void CheckConsistent(KelmarThes::Thesaurus& thes, const std::string& where)
{
    SCOPED_TRACE(where);
    std::set<ThesNode*> nodes;
    for (auto it = thes.Nodes().GetFirst(); !it.AtEnd(); it.Next())
        nodes.insert(it.c_At().Get());
    std::set<ThesNode*> roots;
    for (auto it = thes.RootNodes().GetFirst(); !it.AtEnd(); it.Next())
        roots.insert(it.c_At());
    int treeNodes = 0;
    for (ThesNode* node : nodes) {
        // ASSERT_TRUE leaves only this lambda, not the function around it: the rest of the one
        // list is skipped and the other checks still run.
        const auto each = [&](const KelmarThes::RawThesNodeList& list, auto check) {
            for (auto it = list.GetFirst(); !it.AtEnd(); it.Next()) {
                ASSERT_TRUE(nodes.count(it.c_At())) << "a list reaches a node outside the table";
                check(it.c_At());
            }
        };
        // Each link must be known at both ends: child with parent, synonym with holder, and
        // see-also partners in the same list of each other. A link removed at one end only fails
        // here.
        each(node->m_ChildList, [&](ThesNode* child) { EXPECT_TRUE(child->m_ParentList.Contains(node)); });
        each(node->m_ParentList, [&](ThesNode* parent) { EXPECT_TRUE(parent->m_ChildList.Contains(node)); });
        each(node->m_SeeAlsoList,
             [&](ThesNode* partner) { EXPECT_TRUE(partner->m_SeeAlsoList.Contains(node)); });
        each(node->m_SynonymList, [&](ThesNode* syn) { EXPECT_TRUE(syn->m_SynonymBackList.Contains(node)); });
        each(node->m_SynonymBackList,
             [&](ThesNode* holder) { EXPECT_TRUE(holder->m_SynonymList.Contains(node)); });
        // The root link has no parent node behind it and so is missing from the parent list; it is
        // added as one. For Bern in "Places" that gives 1 parent + 0 + 1 partner + 0 = 2 extern
        // links. The node's own synonyms are left out, as they count at the other end.
        const int root = roots.count(node) ? 1 : 0;
        EXPECT_EQ(node->m_ChildList.GetCount(), node->GetChildCount()) << Narrow(U(node->GetID()));
        EXPECT_EQ(node->m_ParentList.GetCount() + root, node->GetParentLinkCount())
            << Narrow(U(node->GetID()));
        EXPECT_EQ(node->m_ParentList.GetCount() + root + node->m_SeeAlsoList.GetCount() +
                      node->m_SynonymBackList.GetCount(),
                  node->GetExternLinkCount())
            << Narrow(U(node->GetID()));
        // Only a node with a parent link, the root link included, belongs to the tree. One held
        // just as a see-also partner or a synonym does not.
        if (node->GetParentLinkCount() != 0)
            ++treeNodes;
        // No node is its own ancestor.
        std::set<ThesNode*> seen;
        // Climbs from the node through all its parents. The set of seen nodes spares double work
        // where branches meet and ends the climb even on a circle further up that does not contain
        // the node; that circle is reported when one of its own members has its turn.
        std::vector<ThesNode*> up{node};
        while (!up.empty()) {
            ThesNode* at = up.back();
            up.pop_back();
            for (auto it = at->m_ParentList.GetFirst(); !it.AtEnd(); it.Next()) {
                ASSERT_NE(node, it.c_At()) << "a parent cycle through " << Narrow(U(node->GetID()));
                if (seen.insert(it.c_At()).second)
                    up.push_back(it.c_At());
            }
        }
    }
    EXPECT_EQ(static_cast<int>(roots.size()), thes.GetRootNodeCount());
    EXPECT_EQ(treeNodes, thes.GetTreeNodeCount());
}

} // namespace

// Draws edits without regard to whether they make sense and recounts the whole thesaurus after
// each step, so combinations that no single test spells out are covered as well.
TEST_F(EditingTest, RandomEditsKeepTheModel)
{
    const IThesaurusPtr model = service->GetThesaurus(u"Zufall");
    auto& m = *KelmarThes::Thesaurus::From(Holdwell::CoPtrC<KelmarThes::IThesaurus>(model));
    // The seed is fixed and the numbers are used directly with %, not through a standard
    // distribution, whose results may differ between libraries. The sequence of draws is thus the
    // same in each run.
    std::mt19937 random(20261218);
    std::vector<IThesNodePtr> pool;
    // Makes a new node in about one draw of five and otherwise picks from the pool. The test for
    // an empty pool must stay in front, as the last line divides by the pool's size.
    const auto any = [&]() -> IThesNodePtr {
        if (pool.empty() || random() % 5 == 0) {
            pool.push_back(model->CreateNode(
                T(std::u16string(1, static_cast<char16_t>(u'a' + random() % 26))), String()));
            return pool.back();
        }
        return pool[random() % pool.size()];
    };
    int refused = 0;
    for (int step = 0; step < 400; ++step) {
        const IThesNodePtr x = any();
        // Both draws may yield the same node, which is how links of a node to itself come up. A
        // new node that is not in the table yet is let through below, since linking is what enters
        // it.
        const IThesNodePtr y = any();
        // Deleted nodes raise the detached error; they leave the pool.
        if (!m.HoldsNode(ThesNode::From(x).Get()) && !x->IsNew())
            continue;
        try {
            switch (random() % 9) {
            case 0:
                model->AddRoot(x);
                break;
            case 1:
                model->RemoveRoot(x);
                break;
            case 2:
                x->AddChild(y);
                break;
            case 3:
                x->RemoveChild(y);
                break;
            case 4:
                x->AddSeeAlso(y);
                break;
            case 5:
                x->RemoveSeeAlso(y);
                break;
            case 6:
                x->AddSynonym(y);
                break;
            case 7:
                x->RemoveSynonym(y);
                break;
            case 8:
                // Deletion can take several nodes along, so it is drawn only once in 27 steps on
                // average; that lets the thesaurus grow.
                if (random() % 3 == 0)
                    x->Delete();
                break;
            }
        } catch (const Faulter::InformativeException& e) {
            // Three refusals are expected from random edits: a node under itself, a circle, and a
            // detached node. Any other text is a failure, and an exception of another type ends
            // the test.
            const std::string text = e.what();
            if (text.find("cannot be own predecessor") == std::string::npos &&
                text.find("cannot be descendant of") == std::string::npos &&
                text.find("is no longer part of a thesaurus") == std::string::npos)
                ADD_FAILURE() << text;
            ++refused;
        }
        // Handles in the pool keep deleted nodes alive, so they are dropped here, before the nodes
        // of the table are added.
        std::erase_if(pool, [&](const IThesNodePtr& node) { return ThesNode::From(node)->IsDetached(); });
        // Nodes of the thesaurus stay reachable for the next steps.
        for (auto it = m.Nodes().GetFirst(); !it.AtEnd(); it.Next())
            if (std::none_of(pool.begin(), pool.end(),
                             [&](const IThesNodePtr& p) { return p.Get() == it.c_At().Get(); }))
                pool.push_back(IThesNodePtr(it.c_At().Get(), true));
        CheckConsistent(m, "step " + std::to_string(step));
        // Stops at the first step that breaks a rule; the steps after it would only repeat the
        // same failure.
        if (HasFailure())
            return;
    }
    // These two guard against a run that proves nothing, one in which no edit was refused or all
    // nodes were gone at the end.
    EXPECT_GT(refused, 0);
    EXPECT_GT(m.NodeCount(), 0);
    model->Save();

    // What the store holds loads back into the same thesaurus.
    const auto other = ThesEnvironment::Create(store);
    // A second service on the same store has no nodes of the first in memory, so what it shows
    // must have been saved. All lists have to be loaded before CheckConsistent can recount them.
    const auto otherService = KelmarThes::CreateThesService(other.Get());
    const IThesaurusPtr back = otherService->GetThesaurus(u"Zufall");
    back->LoadAllData();
    auto& b = *KelmarThes::Thesaurus::From(Holdwell::CoPtrC<KelmarThes::IThesaurus>(back));
    CheckConsistent(b, "loaded back");
    // Every saved node comes back with its counts; a node that a refused link entered
    // in the table and nothing linked stays new and unsaved.
    int saved = 0;
    for (auto it = m.Nodes().GetFirst(); !it.AtEnd(); it.Next()) {
        if (it.c_At()->IsNew()) {
            EXPECT_EQ((std::vector<int>{0, 0, 0}), Counts(IThesNodePtr(it.c_At().Get(), true)));
            continue;
        }
        ++saved;
        IThesNodePtr twin;
        ASSERT_TRUE(back->FindNodeByID(it.c_At()->GetID(), twin));
        EXPECT_EQ(Counts(IThesNodePtr(it.c_At().Get(), true)), Counts(twin));
    }
    // The loop showed that each saved node comes back; equal numbers show that nothing else does,
    // such as a deleted node left in the store.
    EXPECT_EQ(saved, b.NodeCount());
}
