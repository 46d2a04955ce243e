// The thesaurus handler's requests through the request service on an SQLite file
// with the three thesaurus tables: the reads, the change-set saves, the removals and
// the edit locks of two client sessions, and the server's cache step.
#include "kelmardb_thesaurustesting.h"

namespace KelmarDBTest {
namespace {

// Runs the thesaurus requests on a small thesaurus and compares the three tables, written as one
// line of text, with the expected state. SaveOrte stores T1 "Orte" with the nodes R, A and B, and
// Tables prints thesauri, nodes and links, the latter in the form R>A:ParentChild. Run sends a
// request, and As changes the session it counts for, on which the lock checks rest. Rows of
// further thesauri are written by SQL, and the handler is called directly where the caller's own
// result set matters.
TEST_F(Thesaurus, ANewThesaurusIsSavedAndReadLevelByLevel)
{
    SaveOrte();
    // A link from '0' marks a root. No node 0 exists, so R is the root node below and yet has no
    // parent.
    EXPECT_EQ(Tables(), u"T1:Orte | A:Berlin B:Aachen R:Welt | "
                        "0>R:ParentChild A>B:SeeAlso B>A:Synonym R>A:ParentChild R>B:ParentChild");
    const auto thes = std::pair<const char16_t*, Askwell::QueryValue>{u"THES_ID", T(u"T1")};
    EXPECT_EQ(Ids(Run(u"LoadRootNodes", {thes})->GetResult(u"Result")), u"R");
    // The children come in the order of their descriptions, not their IDs: Aachen is B and
    // precedes Berlin, which is A.
    EXPECT_EQ(Ids(Run(u"LoadChildNodes", {thes, {u"ID_FROM", T(u"R")}})->GetResult(u"Result")), u"B A");
    EXPECT_EQ(Ids(Run(u"LoadParentNodes", {thes, {u"ID_TO", T(u"R")}})->GetResult(u"Result")), u"");
    EXPECT_EQ(Ids(Run(u"LoadParentNodes", {thes, {u"ID_TO", T(u"A")}})->GetResult(u"Result")), u"R");
    EXPECT_EQ(Ids(Run(u"LoadSeeAlsoNodes", {thes, {u"ID_FROM", T(u"A")}})->GetResult(u"Result")), u"B");
    EXPECT_EQ(Ids(Run(u"LoadSynonymNodes", {thes, {u"ID_FROM", T(u"B")}})->GetResult(u"Result")), u"A");
    EXPECT_EQ(Ids(Run(u"LoadSynonymBackNodes", {thes, {u"ID_TO", T(u"A")}})->GetResult(u"Result")), u"B");
    EXPECT_EQ(Ids(Run(u"AppendNodesBySynonymTarget", {thes, {u"DESCR", T(u"Berlin")}})->GetResult(u"Result"),
                  u"SynID"),
              u"A");
    int count = 0;
    ZEPT::Convert(count, Run(u"GetRootNodeCount", {thes})->GetResult(u"Result"));
    EXPECT_EQ(count, 1);
    ZEPT::Convert(count, Run(u"GetTreeNodeCount", {thes})->GetResult(u"Result"));
    // Of the three nodes R hangs only from '0', so A and B are counted.
    EXPECT_EQ(count, 2);

    bool found = false;
    const RequestPtr byName = Run(u"FindThesaurusByName", {{u"NAME", T(u"Orte")}});
    ZEPT::Convert(found, byName->GetResult(u"Result"));
    EXPECT_TRUE(found);
    const auto properties = Askwell::ValueInterface<ZEPT::IProperties>(byName->GetResult(u"Properties"));
    ASSERT_TRUE(properties);
    EXPECT_EQ(ZEPT::GetStringProperty(properties, u"ID", String()).Compare(String(u"T1")), 0);
    // The name is matched with its case, so "orte" is not found, and Properties is then null
    // rather than an empty set.
    const RequestPtr missing = Run(u"FindThesaurusByName", {{u"NAME", T(u"orte")}});
    ZEPT::Convert(found, missing->GetResult(u"Result"));
    EXPECT_FALSE(found);
    EXPECT_TRUE(missing->GetResult(u"Properties").IsNull());

    // A second save renames A, deletes B with its links and leaves the thesaurus row.
    Run(u"SaveThesaurus",
        {{u"ID", T(u"T1")},
         {u"Name", T(u"Orte")},
         {u"SaveDate", ZEPT::VariantValue(Date(46000.5))},
         {u"IsNew", ZEPT::VariantValue(false)},
         {u"IsDirty", ZEPT::VariantValue(false)},
         {u"DeletedLinks", Rows({{{u"IDFrom", T(u"R")}, {u"IDTo", T(u"B")}, {u"RelType", T(u"ParentChild")}},
                                 {{u"IDFrom", T(u"A")}, {u"IDTo", T(u"B")}, {u"RelType", T(u"SeeAlso")}},
                                 {{u"IDFrom", T(u"B")}, {u"IDTo", T(u"A")}, {u"RelType", T(u"Synonym")}}})},
         {u"DeletedThesNodes",
          [] {
              // Deleted nodes travel as a string set of IDs, not as rows like the links. The
              // lambda is called at once, only to fill the set in place.
              const auto ids = Askwell::CreateMemoryStringset();
              Holdwell::CoPtr<Askwell::IEditStringset>(ids)->Add(String(u"B"));
              return Askwell::QueryValue(Holdwell::CoPtr<IUnknown>(ids));
          }()},
         {u"DirtyThesNodes",
          Rows({{{u"ID", T(u"A")}, {u"DESCR", T(u"Bremen")}, {u"PARENT_LINK_COUNT", I(1)}}})}});
    // Three links touched B, and DeletedLinks named all three; 0>R and R>A remain.
    EXPECT_EQ(Tables(), u"T1:Orte | A:Bremen R:Welt | 0>R:ParentChild R>A:ParentChild");
    Chronel::DateTime changed;
    ZEPT::Convert(changed, Run(u"GetThesaurusChangeDate", {{u"ID", T(u"T1")}})->GetResult(u"Result"));
    // IsDirty was false, so the SaveDate of 46000.5 was not stored and the 45000.5 from the first
    // save still stands.
    EXPECT_EQ(changed.GetValue(), Date(45000.5).GetValue());
}

TEST_F(Thesaurus, AllDataFillsThePassedSetWithTheRootLinksButNotLinksIntoOtherThesauri)
{
    SaveOrte();
    // Z belongs to T2, so the link from A to Z leads out of T1 and must not turn up in its data.
    connection->ExecuteCommand(
        String(u"INSERT INTO KELMAR_THES_NODES (ID, THES_ID, DESCR) VALUES ('Z', 'T2', 'z')"));
    connection->ExecuteCommand(
        String(u"INSERT INTO KELMAR_THES_RELS (ID_FROM, ID_TO, REL_TYPE) VALUES ('A', 'Z', 'SeeAlso')"));
    // The handler itself, with a result set the caller passes.
    const auto handler = KelmarDB::CreateDynamicRequestHandler_Thesaurus(environment.Get());
    const ZEPT::IEditPropertiesPtr passed = ZEPT::CreateEditProperties();
    // A marker that survives only if the handler fills the passed set instead of making its own.
    passed->SetProperty(u"Kept", T(u"yes"));
    Holdwell::CoPtr<ZEPT::IEditProperties> results(passed);
    handler->HandleRequest(
        results,
        Holdwell::CoPtrC<Askwell::IDynamicRequest>(Make(u"GetAllThesData", {{u"THES_ID", T(u"T1")}})),
        Holdwell::CoPtr<IUnknown>(connection));
    ASSERT_EQ(results.Get(), passed.Get());
    EXPECT_FALSE(ZEPT::GetProperty(Holdwell::CoPtrC<ZEPT::IProperties>(passed), u"Kept").IsNull());
    // Three one-letter IDs and two blanks make 5. Comparing lengths leaves the order of the nodes
    // open.
    EXPECT_EQ(Ids(ZEPT::GetProperty(Holdwell::CoPtrC<ZEPT::IProperties>(passed), u"Nodes")).size(), 5u);
    // Five links give five letters and four blanks, 9 characters; the link to Z would make it 11.
    EXPECT_EQ(
        Ids(ZEPT::GetProperty(Holdwell::CoPtrC<ZEPT::IProperties>(passed), u"NodeLinks"), u"ID_FROM").size(),
        std::u16string(u"0 R R A B").size());
    EXPECT_EQ(Ids(ZEPT::GetProperty(Holdwell::CoPtrC<ZEPT::IProperties>(passed), u"NodeLinks"), u"ID_TO")
                  .find(u'Z'),
              std::u16string::npos);

    // A read replaces a passed set.
    Holdwell::CoPtr<ZEPT::IEditProperties> replaced(passed);
    handler->HandleRequest(replaced,
                           Holdwell::CoPtrC<Askwell::IDynamicRequest>(Make(u"GetThesauriNames", {})),
                           Holdwell::CoPtr<IUnknown>(connection));
    EXPECT_NE(replaced.Get(), passed.Get());

    EXPECT_EQ(RaisedText([&] { Run(u"GetAllThesData", {}); }),
              "Request 'GetAllThesData' of 'Kelmar/ThesService' needs the parameter 'THES_ID'.");
}

TEST_F(Thesaurus, NamesOfEmptyTablesAreAnEmptyStringSet)
{
    const auto names =
        Askwell::ValueInterface<Askwell::IStringset>(Run(u"GetThesauriNames", {})->GetResult(u"Result"));
    // Without a thesaurus the result is a set already at its end, not null, so it can be looped
    // over like any other.
    ASSERT_TRUE(names);
    EXPECT_TRUE(names->AtEnd());
}

TEST_F(Thesaurus, AFailingNodeInsertLeavesEveryTableAsItWas)
{
    SaveOrte();
    const std::u16string before = Tables();
    // Node A is already in the table, so inserting it fails, while N before it would pass alone.
    // The rename, the link removal and N must therefore be stored together or not at all. That an
    // error is raised is checked, not its text.
    EXPECT_FALSE(RaisedText([&] {
                     Run(u"SaveThesaurus",
                         {{u"ID", T(u"T1")},
                          {u"Name", T(u"Städte")},
                          {u"IsDirty", ZEPT::VariantValue(true)},
                          {u"DeletedLinks", Link(u"A", u"B", u"SeeAlso")},
                          {u"DirtyThesNodes", Rows({Node(u"N", u"T1", u"Neu", true, 0),
                                                    Node(u"A", u"T1", u"Doppelt", true, 0)})},
                          {u"InsertedLinks", Link(u"R", u"N", u"ParentChild")}});
                 }).empty());
    EXPECT_EQ(Tables(), before);
}

TEST_F(Thesaurus, RemovalDeletesEveryThesaurusOfTheNameAndEveryLinkIntoIt)
{
    SaveOrte();
    connection->ExecuteCommand(String(u"INSERT INTO KELMAR_THES (ID, NAME) VALUES ('T3', 'Orte')"));
    connection->ExecuteCommand(String(u"INSERT INTO KELMAR_THES (ID, NAME) VALUES ('T2', 'Namen')"));
    connection->ExecuteCommand(
        String(u"INSERT INTO KELMAR_THES_NODES (ID, THES_ID, DESCR) VALUES ('C', 'T3', 'c')"));
    connection->ExecuteCommand(
        String(u"INSERT INTO KELMAR_THES_NODES (ID, THES_ID, DESCR) VALUES ('P', 'T2', 'p')"));
    connection->ExecuteCommand(
        String(u"INSERT INTO KELMAR_THES_NODES (ID, THES_ID, DESCR) VALUES ('Q', 'T2', 'q')"));
    // P>A leads from T2 into T1, while P>Q and 0>P stay within T2.
    for (const char16_t* link :
         {u"('P', 'A', 'SeeAlso')", u"('P', 'Q', 'SeeAlso')", u"('0', 'P', 'ParentChild')"})
        connection->ExecuteCommand(
            String(u"INSERT INTO KELMAR_THES_RELS (ID_FROM, ID_TO, REL_TYPE) VALUES ") + String(link));
    // An unknown name raises nothing. The state is read after this call, to show that T3 is there
    // before the real removal.
    Run(u"RemoveThesaurusByName", {{u"Name", T(u"Unbekannt")}});
    const std::u16string before = Tables();
    EXPECT_NE(before.find(u"T3:Orte"), std::u16string::npos);
    Run(u"RemoveThesaurusByName", {{u"Name", T(u"Orte")}});
    // P>A is gone although P itself stays: left behind, the link would point to a node that no
    // longer exists.
    EXPECT_EQ(Tables(), u"T2:Namen | P:p Q:q | 0>P:ParentChild P>Q:SeeAlso");
}

TEST_F(Thesaurus, LocksOfTwoSessions)
{
    Lock(u"Orte", true);
    // Locks do not nest: a second one by the holder is refused as well.
    EXPECT_EQ(RaisedText([&] { Lock(u"Orte", true); }), "Thesaurus 'Orte' already locked by yourself");
    As(u"s-bob");
    // The text follows the resource language, which is set back below because the remaining checks
    // expect English.
    KelmarTest::SetResourceLanguage(u"DEU");
    EXPECT_EQ(RaisedText([&] { Lock(u"Orte", true); }),
              "'Orte' kann nicht gesperrt werden, weil es bereits durch Benutzer 'anna' gesperrt ist.");
    KelmarTest::SetResourceLanguage(u"ENU");
    EXPECT_EQ(RaisedText([&] { Lock(u"Orte", true); }),
              "'Orte' cannot be locked because it is already locked by user 'anna'.");
    EXPECT_EQ(RaisedText([&] { Lock(u"Orte", false); }),
              "Could not unlock 'Orte' because it's locked in another session by 'anna' user");
    // Lock names keep their case, so "orte" is a lock of its own and free to take. Releasing a
    // name that is not locked, as in the next line, passes.
    Lock(u"orte", true);
    Lock(u"Frei", false);

    // A change by another session while the lock is held stores nothing.
    EXPECT_EQ(RaisedText([&] { SaveOrte(); }),
              "Thesaurus 'Orte' cannot be changed because it is locked in another session by 'anna' user");
    EXPECT_EQ(RaisedText([&] {
                  Run(u"RemoveThesaurusByName", {{u"Name", T(u"Orte")}});
              }),
              "Thesaurus 'Orte' cannot be changed because it is locked in another session by 'anna' user");
    // No thesaurus has been stored so far: the lock is held on the name alone and needs no row.
    EXPECT_EQ(Column("SELECT ID FROM KELMAR_THES"), u"");
    As(u"s-anna");
    SaveOrte();

    // The lock of an ended session is dropped and granted.
    backEnd->live.erase(u"s-anna");
    As(u"s-bob");
    Lock(u"Orte", true);
    Lock(u"Orte", false);
}

TEST_F(Thesaurus, OnTheServerAChangeDiscardsTheThesaurusByItsNewAndOldName)
{
    SaveOrte();
    const Holdwell::CoPtr<RecordingThesService> thesService(new Holdwell::UnknownImplT<RecordingThesService>);
    const Holdwell::CoPtr<BackendAgent> agent(new Holdwell::UnknownImplT<BackendAgent>);
    // Offered before the first save, so the empty list there is due to the absent back-end agent
    // and not to an absent service.
    environment->Offer(uuidT<KelmarThes::IThesService>::uuid(),
                       static_cast<KelmarThes::IThesService*>(thesService.Get()));
    Run(u"SaveThesaurus",
        {{u"ID", T(u"T1")}, {u"Name", T(u"Orte2")}, {u"IsDirty", ZEPT::VariantValue(true)}});
    EXPECT_TRUE(thesService->discarded.empty()); // a two-tier environment discards nothing
    environment->Offer(uuidT<KelmarDoc::IBackendAgent>::uuid(),
                       static_cast<KelmarDoc::IBackendAgent*>(agent.Get()));
    Run(u"SaveThesaurus", {{u"ID", T(u"T1")},
                           {u"Name", T(u"Städte")},
                           {u"IsDirty", ZEPT::VariantValue(true)},
                           {u"SaveDate", ZEPT::VariantValue(Date(46000.5))}});
    // The request carries only the new name. The old one, "Orte2", stands in the table from the
    // save before, so it has to be read before the row is overwritten.
    EXPECT_EQ(thesService->discarded, (std::vector<std::u16string>{u"Städte", u"Orte2"}));
    Run(u"RemoveThesaurusByName", {{u"Name", T(u"Städte")}});
    EXPECT_EQ(thesService->discarded.back(), u"Städte");
    EXPECT_EQ(Column("SELECT ID FROM KELMAR_THES"), u"");
}

TEST_F(Thesaurus, TheModelSavesAThesaurusThatAFreshModelLoadsLevelByLevel)
{
    // ThesaurusOnPostgreSQL runs the same routine on its own store, so a change to it affects the
    // checks of both databases.
    ModelRoundTrip();
}

} // namespace
} // namespace KelmarDBTest
