// The rules every handler of "Kelmar/ThesService" answers by. The fixture is stored and
// read through the requests alone, so the same table runs against any handler that a
// session's environment reaches.
#include "KelmarThes_Requests.h"
#include "KelmarThes_TestSupport.h"
#include "KelmarThes_ThesService.h"

#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <functional>

using namespace KelmarThesTest;
using KelmarTest::RaisedText;
using KelmarThes::ParentChild;
using KelmarThes::SeeAlso;
using KelmarThes::Synonym;
namespace Requests = KelmarThes::Requests;

namespace {

using Names = std::vector<std::u16string>;

// One session of a store: its environment and its thesaurus service.
struct Session
{
    // The environment is declared before the service and so is built first, which the service
    // needs since it is created from it. Sessions given the same store see each other's saved data
    // and locks.
    explicit Session(std::shared_ptr<MemoryThesStore> store, const std::u16string& user = u"tester")
        : env(ThesEnvironment::Create(std::move(store), user)),
          service(KelmarThes::CreateThesService(env.Get()))
    {}
    // The request functions take the concrete service class, not the interface. The cast is
    // unchecked and holds only as long as the factory creates that class.
    KelmarThes::ThesService& S() { return static_cast<KelmarThes::ThesService&>(*service.Get()); }

    Holdwell::CoPtr<ThesEnvironment> env;
    Holdwell::CoPtr<KelmarThes::IThesService> service;
};

// Reads the dataset to its end, so a caller that needs the rows again must request them again. A
// null dataset gives an empty list, and a row without the property gives an empty string.
Names Column(Requests::Dataset rows, const char16_t* name = u"DESCR")
{
    Names out;
    for (; rows && !rows->AtEnd(); rows->Next())
        out.push_back(U(ZEPT::GetStringProperty(rows->Peek(), name, String())));
    return out;
}

// The message of the error `call` raises, or "" when it raises none.
std::string Outcome(const std::function<void()>& call)
{
    // Only this exception type is turned into text; any other passes through and fails the test
    // that called.
    try {
        call();
    } catch (const Faulter::InformativeException& e) {
        return e.what();
    }
    return "";
}

// A null set and an empty one look alike in the result; a test that must tell them apart has to
// check the pointer itself.
Names Strings(Holdwell::CoPtr<Askwell::IStringset> set)
{
    Names out;
    for (; set && !set->AtEnd(); set->Next())
        out.push_back(U(set->Peek()));
    return out;
}

// "Places" (T1):  roots Europa (R1) and Asien (R2); Zürich (C1) under both, Bern (C2)
// under Europa; Berna (S1) a synonym of Bern and Genf (L1) its see-also partner, both
// in no tree. "Zeiten" (T2) holds another Bern (X1). Creation days give the order
// R2, C1, R1, C2, S1, L1.
void StoreFixture(Session& session)
{
    // After the descriptor a row gives the creation day, whether the node is new, and the counts
    // of children, parents and external links. The counts are stored as given, so they have to
    // agree with the links below: Zürich has two parents, and a root has one, its link from the
    // marker "0".
    const auto places = RowSaveSource::Create(u"T1", u"Places");
    places->saveDate = Day(20);
    places->AddNode(u"R1", u"Europa", 3, true, 2, 1, 1);
    places->AddNode(u"R2", u"Asien", 1, true, 1, 1, 1);
    places->AddNode(u"C1", u"Zürich", 2, true, 0, 2, 2);
    places->AddNode(u"C2", u"Bern", 4, true, 0, 1, 3);
    places->AddNode(u"S1", u"Berna", 5, true, 0, 0, 1);
    places->AddNode(u"L1", u"Genf", 6, true, 0, 0, 2);
    // A see-also pair needs a row for each direction, as with C2 and L1, whereas a synonym takes
    // one row, from the node to its synonym.
    const struct
    {
        const char16_t *from, *to;
        KelmarThes::LinkTypeEnum type;
    } links[] = {{u"0", u"R1", ParentChild},  {u"0", u"R2", ParentChild},  {u"R1", u"C1", ParentChild},
                 {u"R2", u"C1", ParentChild}, {u"R1", u"C2", ParentChild}, {u"C2", u"S1", Synonym},
                 {u"C2", u"L1", SeeAlso},     {u"L1", u"C2", SeeAlso}};
    for (const auto& link : links)
        places->insertedLinks.Add(RowSaveSource::LinkRow(link.from, link.to, link.type));
    Requests::SaveThesaurus(session.S(), *places);

    // The second Bern is there so that a query leaking out of its thesaurus returns one row too
    // many.
    const auto times = RowSaveSource::Create(u"T2", u"Zeiten");
    times->AddNode(u"X1", u"Bern", 1, true, 0, 1, 1);
    times->insertedLinks.Add(RowSaveSource::LinkRow(u"0", u"X1", ParentChild));
    Requests::SaveThesaurus(session.S(), *times);
}

class ThesHandlerContract : public ::testing::Test
{
protected:
    // The store must exist before the two sessions that share it. Anna alone stores the fixture;
    // what Bert sees reaches him through the store.
    ThesHandlerContract() : store(MemoryThesStore::Create()), a(store, u"anna"), b(store, u"bert")
    {
        StoreFixture(a);
    }

    std::shared_ptr<MemoryThesStore> store;
    Session a, b;
};

} // namespace

TEST_F(ThesHandlerContract, NodeQueries)
{
    KelmarThes::ThesService& s = a.S();
    Requests::Record record;
    EXPECT_TRUE(Requests::FindNodeByID(s, u"C1", record));
    EXPECT_EQ(u"Zürich", U(ZEPT::GetStringProperty(record, u"DESCR", String())));
    EXPECT_EQ(2, ZEPT::GetIntProperty(record, u"PARENT_LINK_COUNT", -1));
    EXPECT_EQ(Day(2), ZEPT::GetDateTimeProperty(record, u"CRDATE", Chronel::DateTime()));
    // The request takes no thesaurus ID, so X1 is found although it belongs to T2.
    EXPECT_TRUE(Requests::FindNodeByID(s, u"X1", record)); // any thesaurus
    EXPECT_FALSE(Requests::FindNodeByID(s, u"0", record)); // the root marker is no node
    EXPECT_FALSE(Requests::FindNodeByID(s, u"nope", record));

    // The lists come sorted by descriptor, not by age: Bern stands before Zürich although Zürich
    // was created on day 2 and Bern on day 4. Parents leave out the root marker, and SynonymsBack
    // follows a synonym link from its target to the node that owns it.
    const struct
    {
        Requests::NodeList list;
        const char16_t* node;
        Names expected;
    } lists[] = {
        {Requests::NodeList::Children, u"R1", {u"Bern", u"Zürich"}},
        {Requests::NodeList::Children, u"C1", {}},
        {Requests::NodeList::Parents, u"C1", {u"Asien", u"Europa"}},
        {Requests::NodeList::Parents, u"R1", {}}, // a root without other parent
        {Requests::NodeList::SeeAlso, u"C2", {u"Genf"}},
        {Requests::NodeList::SeeAlso, u"L1", {u"Bern"}},
        {Requests::NodeList::Synonyms, u"C2", {u"Berna"}},
        {Requests::NodeList::SynonymsBack, u"S1", {u"Bern"}},
        {Requests::NodeList::SynonymsBack, u"C2", {}},
    };
    for (const auto& row : lists)
        EXPECT_EQ(row.expected, Column(Requests::LoadNodes(s, row.list, u"T1", row.node)))
            << static_cast<int>(row.list) << " " << Narrow(row.node);
    EXPECT_EQ((Names{u"Asien", u"Europa"}), Column(Requests::LoadRootNodes(s, u"T1")));
    EXPECT_EQ((Names{u"Bern"}), Column(Requests::LoadRootNodes(s, u"T2")));

    // Searches ignore letter case and stay in their thesaurus, oldest first.
    EXPECT_EQ((Names{u"C2"}), Column(Requests::AppendNodesByDescriptor(s, u"T1", u"bern"), u"ID"));
    EXPECT_EQ((Names{}), Column(Requests::AppendNodesByDescriptor(s, u"T1", u"Basel")));
    // The result row is the node that has the synonym, not the synonym itself; the synonym's own
    // ID travels along in an extra column. Searching for Berna therefore gives C2 together with
    // S1.
    const Requests::Dataset synonyms = Requests::AppendNodesBySynonymTarget(s, u"T1", u"BERNA");
    ASSERT_FALSE(synonyms->AtEnd());
    EXPECT_EQ(u"C2", U(ZEPT::GetStringProperty(synonyms->Peek(), u"ID", String())));
    EXPECT_EQ(u"S1", U(ZEPT::GetStringProperty(synonyms->Peek(), u"synid", String())));
    synonyms->Next();
    EXPECT_TRUE(synonyms->AtEnd());

    Requests::Dataset nodes, links;
    // One request fills two datasets: the nodes by creation day and the links of this thesaurus,
    // root links among them.
    Requests::GetAllThesData(s, u"T1", nodes, links);
    EXPECT_EQ((Names{u"R2", u"C1", u"R1", u"C2", u"S1", u"L1"}), Column(nodes, u"ID"));
    Names roots;
    int count = 0;
    for (; !links->AtEnd(); links->Next(), ++count) {
        const KelmarThes::LinkRecord link = KelmarThes::ReadLinkRecord(links->Peek());
        if (link.IsRootLink())
            roots.push_back(U(link.m_IDTo));
    }
    // The eight links stored for T1, two of them from the root marker; the link of T2 must not
    // show up.
    EXPECT_EQ(8, count);
    // Sorted here so that the test does not depend on the order in which a handler delivers the
    // links.
    std::sort(roots.begin(), roots.end());
    EXPECT_EQ((Names{u"R1", u"R2"}), roots);

    EXPECT_EQ(2, Requests::GetRootNodeCount(s, u"T1"));
    // Nodes are counted, not positions: Zürich counts once despite its two parents, which makes
    // R1, R2, C1 and C2.
    EXPECT_EQ(4, Requests::GetTreeNodeCount(s, u"T1")); // Berna and Genf hang in no tree
    EXPECT_EQ(1, Requests::GetTreeNodeCount(s, u"T2"));
}

TEST_F(ThesHandlerContract, ThesaurusQueries)
{
    KelmarThes::ThesService& s = a.S();
    EXPECT_EQ((Names{u"Places", u"Zeiten"}), Strings(Requests::GetThesauriNames(s)));
    // The name is matched without regard to letter case, as descriptors are.
    EXPECT_TRUE(Requests::ThesaurusWithNameExists(s, u"places"));
    EXPECT_FALSE(Requests::ThesaurusWithNameExists(s, u"Orte"));
    Requests::Record record;
    ASSERT_TRUE(Requests::FindThesaurusByName(s, u"Places", record));
    EXPECT_EQ(u"T1", U(ZEPT::GetStringProperty(record, u"id", String())));
    // For a new thesaurus the one save date serves as both creation and change date.
    EXPECT_EQ(Day(20), ZEPT::GetDateTimeProperty(record, u"CRDATE", Chronel::DateTime()));
    EXPECT_EQ(Day(20), ZEPT::GetDateTimeProperty(record, u"CHDATE", Chronel::DateTime()));
    EXPECT_EQ(Day(20), Requests::GetThesaurusChangeDate(s, u"T1"));
    EXPECT_FALSE(Requests::FindThesaurusByName(s, u"Orte", record));

    // Removal: an unknown name changes nothing; a known one takes nodes, links, thesaurus.
    Requests::RemoveThesaurusByName(s, u"Orte");
    EXPECT_EQ((Names{u"Places", u"Zeiten"}), Strings(Requests::GetThesauriNames(s)));
    Requests::RemoveThesaurusByName(s, u"Places");
    EXPECT_EQ((Names{u"Zeiten"}), Strings(Requests::GetThesauriNames(s)));
    // Looked up by ID alone, C1 would still be found if only the thesaurus row had gone; X1 shows
    // that the other thesaurus kept its node.
    EXPECT_FALSE(Requests::FindNodeByID(s, u"C1", record));
    EXPECT_TRUE(Requests::FindNodeByID(s, u"X1", record));
    // An ID that no longer exists counts zero roots and raises no error.
    EXPECT_EQ(0, Requests::GetRootNodeCount(s, u"T1"));
    Requests::RemoveThesaurusByName(s, u"Zeiten");
    const Holdwell::CoPtr<Askwell::IStringset> none = Requests::GetThesauriNames(s);
    ASSERT_TRUE(none); // an empty set, not an absent result
    EXPECT_TRUE(none->AtEnd());
}

TEST_F(ThesHandlerContract, SaveRunsDeletionsBeforeInsertions)
{
    KelmarThes::ThesService& s = a.S();
    // The same ID with another name renames the stored thesaurus; clearing the new flag makes the
    // save change the existing row instead of adding one.
    const auto change = RowSaveSource::Create(u"T1", u"Orte");
    change->isNew = false;
    change->saveDate = Day(25);
    // A link both deleted and inserted ends stored; a deleted one is gone.
    change->deletedLinks.Add(RowSaveSource::LinkRow(u"R1", u"C2", ParentChild));
    change->insertedLinks.Add(RowSaveSource::LinkRow(u"R1", u"C2", ParentChild));
    change->deletedLinks.Add(RowSaveSource::LinkRow(u"C2", u"S1", Synonym));
    change->deletedNodes.Add(u"S1");
    // Marked as not new, so the row replaces what is stored for C2: its descriptor changes and its
    // external link count falls from 3 to 2.
    change->AddNode(u"C2", u"Bern BE", 4, false, 0, 1, 2);
    change->AddNode(u"N9", u"Aarau", 9, true, 0, 1, 1);
    change->insertedLinks.Add(RowSaveSource::LinkRow(u"R1", u"N9", ParentChild));
    Requests::SaveThesaurus(s, *change);

    EXPECT_EQ((Names{u"Orte", u"Zeiten"}), Strings(Requests::GetThesauriNames(s)));
    EXPECT_EQ(Day(25), Requests::GetThesaurusChangeDate(s, u"T1"));
    // Shows three things at once: the new node is linked, the renamed one kept its link, and the
    // order follows the new descriptors.
    EXPECT_EQ((Names{u"Aarau", u"Bern BE", u"Zürich"}),
              Column(Requests::LoadNodes(s, Requests::NodeList::Children, u"T1", u"R1")));
    EXPECT_EQ((Names{}), Column(Requests::LoadNodes(s, Requests::NodeList::Synonyms, u"T1", u"C2")));
    Requests::Record record;
    EXPECT_FALSE(Requests::FindNodeByID(s, u"S1", record));
    ASSERT_TRUE(Requests::FindNodeByID(s, u"C2", record));
    EXPECT_EQ(2, ZEPT::GetIntProperty(record, u"EXTERN_LINK_COUNT", -1));

    // Not dirty: the thesaurus row keeps its name and date.
    const auto quiet = RowSaveSource::Create(u"T1", u"Ignored");
    quiet->isNew = false;
    quiet->dirty = false;
    Requests::SaveThesaurus(s, *quiet);
    EXPECT_EQ(Day(25), Requests::GetThesaurusChangeDate(s, u"T1"));

    // A failing save stores nothing of its change set.
    const auto twice = RowSaveSource::Create(u"T1", u"Orte");
    twice->isNew = false;
    // Deletions run first, so this one has already been carried out when the duplicate insertion
    // fails. Finding the link to N9 still stored proves that the whole change set was undone, not
    // just the failing row.
    twice->deletedLinks.Add(RowSaveSource::LinkRow(u"R1", u"N9", ParentChild));
    twice->insertedLinks.Add(RowSaveSource::LinkRow(u"R1", u"C1", ParentChild)); // stored already
    EXPECT_NE("", RaisedText([&] { Requests::SaveThesaurus(s, *twice); }));
    EXPECT_TRUE(store->HasLink(u"R1", u"N9", u"ParentChild"));
}

TEST_F(ThesHandlerContract, LocksBelongToLiveSessions)
{
    // The steps run in order, each on the lock state the ones before it left. Anna holds the lock
    // from the second step to the sixth, and the three refused attempts in between must not change
    // that; the last step leaves it with Bert.
    const struct
    {
        Session* session;
        bool lock;
        std::string error;
    } steps[] = {
        {&b, false, ""}, // nobody holds it: no error
        {&a, true, ""},
        {&a, true, "Thesaurus 'Places' already locked by yourself"},
        {&b, true,
         "'Places' kann nicht gesperrt werden, weil es bereits durch Benutzer 'anna' gesperrt ist."},
        {&b, false, "Could not unlock 'Places' because it's locked in another session by 'anna' user"},
        {&a, false, ""},
        {&b, true, ""},
    };
    for (size_t i = 0; i < std::size(steps); ++i)
        EXPECT_EQ(steps[i].error,
                  Outcome([&] { Requests::SetThesLock(steps[i].session->S(), u"Places", steps[i].lock); }))
            << i;
    // A lock of a session that has ended counts as absent.
    b.env->EndSession();
    EXPECT_EQ("", Outcome([&] { Requests::SetThesLock(a.S(), u"Places", true); }));
    // Places is still locked by Anna at this point, so one session can hold locks on two thesauri
    // at once.
    EXPECT_EQ("", Outcome([&] { Requests::SetThesLock(a.S(), u"Zeiten", true); }));
}

TEST_F(ThesHandlerContract, UnknownRequestNamesBothInQuotes)
{
    // Built by hand because the request functions offer no way to send an unknown name. It goes
    // straight to the store's handler, which must raise an error and not return empty results.
    const Holdwell::CoPtr<Askwell::IDynamicRequest> request = a.S().CreateRequest();
    request->SetName(u"LoadCousinNodes");
    Holdwell::CoPtr<ZEPT::IEditProperties> results;
    EXPECT_EQ("Could not handle request 'LoadCousinNodes' in the context of URI='Kelmar/ThesService'",
              RaisedText([&] { store->Handle(a.env->Session(), *request, results); }));
}
