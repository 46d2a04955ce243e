/*
 * Exercises the thesaurus service through its public interface against an in-memory store,
 * checking both what callers get back and which requests go out. Each test gets its own store
 * holding "Places", an environment that records requests, and a service on top of it. Tests make a
 * request fail with SetError and restore the store's answer with Bind. ClearExecuted resets the
 * counts, so where it stands decides what a later count covers. The clock is one shared hook,
 * which the fixture replaces and puts back.
 */
#include "KelmarThes_Clock.h"
#include "KelmarThes_TestSupport.h"
#include "KelmarThes_ThesService.h"
#include "KelmarThes_ThesaurusImpl.h"

#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

using namespace KelmarThesTest;
using KelmarTest::RaisedText;
using KelmarThes::IThesaurusPtr;
using KelmarThes::IThesNodePtr;
using Set = std::set<std::u16string>;

namespace {

// Differs from the stored dates of "Places", so a date taken from the clock can be told from one
// read from a record.
Chronel::DateTime FixedNow()
{
    return Day(16);
}

// Drains the iterator into a set, so neither the order nor repeats of the delivered strings are
// checked by its callers.
Set Strings(vosk::IteratorT_<String> it)
{
    Set out;
    for (; !it.AtEnd(); it.Next())
        out.insert(U(it.c_At()));
    return out;
}

class ServiceTest : public ::testing::Test
{
protected:
    ServiceTest() : store(MemoryThesStore::Create())
    {
        // The rows are in the store before the service exists. SetClock returns the function it
        // replaces, which the destructor needs to leave the next test the clock it expects.
        StorePlaces(*store);
        env = ThesEnvironment::Create(store);
        service = KelmarThes::CreateThesService(env.Get());
        previousClock = KelmarThes::Private::SetClock(&FixedNow);
    }
    ~ServiceTest() override { KelmarThes::Private::SetClock(previousClock); }

    std::vector<std::u16string> Names()
    {
        vosk::ArrayT<String> names;
        // The array starts with an element the service did not deliver. The expected lists do not
        // contain it, so they match only if the inserter replaces the content instead of
        // appending.
        names.Add(u"stale");
        service->GetThesauriNames(vosk::ArrayInserterT<String>(&names));
        std::vector<std::u16string> out;
        for (int i = 0; i < names.Count(); ++i)
            out.push_back(U(names[i]));
        return out;
    }

    // Members are destroyed in reverse order, so the service is released before the environment
    // and the environment before this reference to the store.
    std::shared_ptr<MemoryThesStore> store;
    Holdwell::CoPtr<ThesEnvironment> env;
    Holdwell::CoPtr<KelmarThes::IThesService> service;
    KelmarThes::Private::ClockFunction previousClock = nullptr;
};

} // namespace

TEST_F(ServiceTest, OneThesaurusObjectPerName)
{
    const struct
    {
        const char16_t* first;
        const char16_t* second;
    } rows[] = {{u"Places", u"Places"}, {u"Places", u"PLACES"}, {u"places", u"Places"}};
    for (const auto& row : rows) {
        // Each row must start without a cached thesaurus; otherwise the object of the row before
        // would answer and no request would be counted.
        service->DiscardCache();
        env->Recorder().ClearExecuted();
        const IThesaurusPtr a = service->GetThesaurus(row.first);
        const IThesaurusPtr b = service->GetThesaurus(row.second);
        EXPECT_EQ(a.Get(), b.Get());
        // Two lookups cost one request in total, because the second finds the cached object
        // whatever its case.
        EXPECT_EQ(1, env->Count(u"FindThesaurusByName"));
        EXPECT_EQ(1u, env->Executed().size());
        // The object keeps the spelling it was first asked for: in the third row it is "places",
        // although the record says "Places".
        EXPECT_EQ(row.first, U(b->GetName()));
        EXPECT_EQ(u"T1", U(a->GetID()));
    }

    // A stored one takes its record's ID and dates, unchanged.
    const IThesaurusPtr places = service->GetThesaurus(u"Places");
    EXPECT_FALSE(places->IsNew());
    EXPECT_FALSE(places->IsDirty());
    EXPECT_EQ(Day(10), places->GetChangeDate());
    EXPECT_EQ(Day(10), places->GetCreationDate());

    // A name the store does not know gives a new thesaurus.
    const IThesaurusPtr fresh = service->GetThesaurus(u"Orte");
    EXPECT_TRUE(fresh->IsNew());
    EXPECT_FALSE(fresh->IsDirty());
    // The ID is generated at once, but the store learns of the thesaurus only at Save, which
    // writes it although it is not dirty. That is why the name list changes only after that call.
    EXPECT_EQ(36, fresh->GetID().Length());
    EXPECT_EQ(u"Orte", U(fresh->GetName()));
    EXPECT_EQ((std::vector<std::u16string>{u"Places"}), Names());
    fresh->Save();
    EXPECT_EQ((std::vector<std::u16string>{u"Orte", u"Places"}), Names());

    // A failing request caches nothing.
    env->Recorder().ClearExecuted();
    env->Recorder().SetError(u"Kelmar/ThesService", u"FindThesaurusByName", "offline");
    EXPECT_EQ("offline", RaisedText([&] { service->GetThesaurus(u"Zeiten"); }));
    env->Bind(u"FindThesaurusByName");
    service->GetThesaurus(u"Zeiten");
    // The failed request is counted too: one refused and one answered make two. A thesaurus cached
    // by the failure would have left the count at one.
    EXPECT_EQ(2, env->Count(u"FindThesaurusByName"));
}

TEST_F(ServiceTest, DiscardingTheCache)
{
    const IThesaurusPtr first = service->GetThesaurus(u"Places");
    // The result tells whether something was cached under the name, ignoring case, so the second
    // call finds nothing and gives false.
    EXPECT_TRUE(service->DiscardThesaurus(u"places"));
    EXPECT_FALSE(service->DiscardThesaurus(u"places"));
    const IThesaurusPtr second = service->GetThesaurus(u"Places");
    // The first object is still held here, so the new one cannot have been given the same address
    // and the pointers really tell two objects apart.
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_EQ(2, env->Count(u"FindThesaurusByName"));
    EXPECT_EQ(2, first->GetRootNodeCount()); // still usable by its holder

    service->DiscardCache();
    EXPECT_FALSE(service->DiscardThesaurus(u"Places"));
    EXPECT_NE(second.Get(), service->GetThesaurus(u"Places").Get());
    EXPECT_EQ(3, env->Count(u"FindThesaurusByName"));
}

TEST_F(ServiceTest, RemovingAThesaurusByName)
{
    const IThesaurusPtr places = service->GetThesaurus(u"Places");
    IThesNodePtr c1;
    ASSERT_TRUE(places->FindNodeByID(u"C1", c1));

    // A refused removal leaves the cached thesaurus as it was.
    env->Recorder().SetError(u"Kelmar/ThesService", u"RemoveThesaurusByName", "locked");
    // The thesaurus is cached as "Places" and removed as "PLACES", so the service has to match the
    // cached object without regard to case.
    EXPECT_EQ("locked", RaisedText([&] { service->RemoveThesaurusByName(u"PLACES"); }));
    EXPECT_FALSE(places->IsNew());
    env->Bind(u"RemoveThesaurusByName");

    env->Recorder().ClearExecuted();
    service->RemoveThesaurusByName(u"PLACES");
    const auto params = [&](size_t i) { return ParamSignature(env->Executed()[i]); };
    EXPECT_EQ((std::vector<std::string>{"Name:Textura::StringT<wchar_t>"}), params(0));
    // The cached object is not dropped but turned into a new, empty thesaurus that keeps its ID
    // and name. Its dates come from the clock, Day(16), instead of the record's Day(10).
    EXPECT_TRUE(places->IsNew());
    EXPECT_FALSE(places->IsDirty());
    EXPECT_EQ(u"T1", U(places->GetID()));
    EXPECT_EQ(u"Places", U(places->GetName()));
    EXPECT_EQ(Day(16), places->GetChangeDate());
    EXPECT_EQ(Day(16), places->GetCreationDate());
    EXPECT_EQ(0, places->GetRootNodeCount());
    IThesNodePtr none;
    EXPECT_FALSE(places->FindNodeByID(u"C1", none));
    EXPECT_NE("", RaisedText([&] { c1->GetThesaurus(); })); // detached with the reset

    EXPECT_FALSE(service->ThesaurusWithNameExists(u"Places"));
    // Index 1 is the second request since the clear, after the removal itself. The root count and
    // the node lookup in between were answered without the store.
    EXPECT_EQ((std::vector<std::string>{"NAME:Textura::StringT<wchar_t>"}), params(1));
    env->Recorder().ClearExecuted();
    // The emptied object stays filed under its name, so this lookup sends nothing. Only after
    // DiscardCache does the name go to the store again.
    EXPECT_EQ(places.Get(), service->GetThesaurus(u"Places").Get());
    EXPECT_TRUE(env->Executed().empty());
    service->DiscardCache();
    service->GetThesaurus(u"Places");
    EXPECT_EQ((std::vector<std::string>{"NAME:Textura::StringT<wchar_t>"}), params(0));

    // Saved again, it is stored anew under its ID.
    places->Save();
    EXPECT_TRUE(service->ThesaurusWithNameExists(u"Places"));
}

TEST_F(ServiceTest, RenamingRefilesTheCachedThesaurus)
{
    const IThesaurusPtr places = service->GetThesaurus(u"Places");
    places->SetName(u"Orte");
    EXPECT_TRUE(places->IsDirty());
    env->Recorder().ClearExecuted();
    // The new name finds the object before anything is saved, so the cache follows SetName, not
    // the store. The store's list changes with Save and then holds the new name in place of the
    // old one.
    EXPECT_EQ(places.Get(), service->GetThesaurus(u"ORTE").Get());
    EXPECT_TRUE(env->Executed().empty());
    places->Save();
    EXPECT_EQ((std::vector<std::u16string>{u"Orte"}), Names());
}

TEST_F(ServiceTest, NamesAndMissingRequestService)
{
    EXPECT_EQ((std::vector<std::u16string>{u"Places"}), Names());
    StoreThesaurus(*store, u"T0", u"Alpha", {}, {});
    // The list is read from the store on each call: the added thesaurus shows up without
    // discarding the cache.
    EXPECT_EQ((std::vector<std::u16string>{u"Alpha", u"Places"}), Names());

    // A service can be created without a request service. The error comes with the first call that
    // needs one, and it is the same for all three calls.
    const auto bare = ThesEnvironment::CreateWithoutRequests();
    const auto lonely = KelmarThes::CreateThesService(bare.Get());
    const std::string unsupported =
        "Service 'Holdwell::CoPtr<Askwell::IDynamicRequestService>' is not supported.";
    EXPECT_EQ(unsupported, RaisedText([&] { lonely->GetThesaurus(u"Places"); }));
    EXPECT_EQ(unsupported, RaisedText([&] {
                  vosk::ArrayT<String> names;
                  lonely->GetThesauriNames(vosk::ArrayInserterT<String>(&names));
              }));
    EXPECT_EQ(unsupported, RaisedText([&] { lonely->RemoveThesaurusByName(u"Places"); }));
}

TEST_F(ServiceTest, ExpandDescriptor)
{
    // Under Bern: Altstadt (with the synonym Zentrum) and Bümpliz; Zentrum has the
    // synonym Mitte, which is not followed. Bern (C2) also hangs under Asien (R2), so
    // two paths lead to it; Thun, a second "Basel" and Bümpliz repeat descriptors.
    store->AddNode(u"T1", u"B1", u"Altstadt", 8).parentLinkCount = 1;
    store->AddNode(u"T1", u"B2", u"Bümpliz", 9).parentLinkCount = 1;
    store->AddNode(u"T1", u"Y1", u"Zentrum", 10);
    store->AddNode(u"T1", u"Y2", u"Mitte", 11);
    store->AddNode(u"T1", u"B3", u"Basel", 12).parentLinkCount = 1;
    store->AddLink(u"C2", u"B1", u"ParentChild");
    store->AddLink(u"C2", u"B2", u"ParentChild");
    store->AddLink(u"B1", u"Y1", u"Synonym");
    store->AddLink(u"Y1", u"Y2", u"Synonym");
    store->AddLink(u"R2", u"C2", u"ParentChild");
    store->AddLink(u"B2", u"B3", u"ParentChild");
    // StorePlaces counted one parent for Bern; the link from Asien added above makes it two, and
    // the stored count has to agree with the links.
    store->Node(u"C2")->parentLinkCount = 2;
    const struct
    {
        const char16_t* thesaurus;
        const char16_t* descriptor;
        Set expected;
    } rows[] = {
        {u"Nirgends", u"Bern", {}},
        {u"Places", u"Paris", {}},
        {u"Places", u"Zürich", {u"Zürich"}},
        {u"Places", u"Altstadt", {u"Altstadt", u"Zentrum"}},
        {u"Places", u"bern", {u"Bern", u"Altstadt", u"Bümpliz", u"Basel", u"Zentrum", u"Berna"}},
        {u"places",
         u"Europa",
         {u"Europa", u"Zürich", u"Bern", u"Basel", u"Altstadt", u"Bümpliz", u"Zentrum", u"Berna"}},
    };
    for (const auto& row : rows) {
        // For "bern" the walk gives Altstadt, Bümpliz and, below that, Basel, then the synonyms
        // Zentrum and Berna. Genf is missing because see-also links are not followed. Results
        // carry the stored spelling, not the one asked for.
        EXPECT_EQ(row.expected, Strings(service->ExpandDescriptor(row.thesaurus, row.descriptor)))
            << Narrow(row.thesaurus) << " " << Narrow(row.descriptor);
    }
    // The unknown name left a new, empty thesaurus in the cache.
    env->Recorder().ClearExecuted();
    EXPECT_TRUE(service->GetThesaurus(u"Nirgends")->IsNew());
    EXPECT_TRUE(env->Executed().empty());
    // The result owns its strings.
    vosk::IteratorT_<String> kept = service->ExpandDescriptor(u"Places", u"Altstadt");
    service->DiscardCache();
    EXPECT_EQ((Set{u"Altstadt", u"Zentrum"}), Strings(kept));
}

TEST_F(ServiceTest, ExpandDescriptorEndsOnAStoredCycle)
{
    // Alpha lies both above and below Beta. Starting at Beta, the walk meets Alpha as a child,
    // whose child is Beta again, so it must notice nodes it has already visited to end.
    StoreThesaurus(*store, u"T3", u"Kreis", {{u"A", u"Alpha"}, {u"B", u"Beta"}, {u"C", u"Gamma"}},
                   {{u"0", u"A", u"ParentChild"},
                    {u"A", u"B", u"ParentChild"},
                    {u"B", u"A", u"ParentChild"},
                    {u"B", u"C", u"ParentChild"}});
    EXPECT_EQ((Set{u"Alpha", u"Beta", u"Gamma"}), Strings(service->ExpandDescriptor(u"Kreis", u"Beta")));
}

TEST_F(ServiceTest, ConcurrencyOfOneServiceOnManyThreads)
{
    // Taken before any thread starts, this is the result that each thread compares with.
    const Set europa = Strings(service->ExpandDescriptor(u"Places", u"Europa"));
    ASSERT_EQ((Set{u"Europa", u"Zürich", u"Bern", u"Basel", u"Berna"}), europa);
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    // Odd and even threads ask with different spellings of one name. The index is captured by
    // value because the loop goes on changing it while the threads run.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 30; ++i) {
                if (Strings(service->ExpandDescriptor(u"Places", u"Europa")) != europa)
                    ++wrong;
                const IThesaurusPtr thes = service->GetThesaurus(t % 2 ? u"PLACES" : u"Places");
                if (U(thes->GetID()) != u"T1")
                    ++wrong;
            }
        });
    // Empties the cache as fast as it can, so lookups and expansions keep meeting a thesaurus that
    // is being dropped or read again.
    std::thread discarder([&] {
        while (!stop)
            service->DiscardCache();
    });
    // The workers are joined before the flag is set, so discarding goes on for as long as they
    // work. The flag must precede the last join, or the discarder would never end.
    for (std::thread& thread : threads)
        thread.join();
    stop = true;
    discarder.join();
    EXPECT_EQ(0, wrong.load());
}
