/*
 * These tests pin down what callers can rely on from an index object: its interfaces, ID ordering,
 * time stamps, key ranges, deleted documents, language and the filtering of one index by another.
 * Tests that need no files open an index in memory, while those about stored data build a family
 * through FamilyFixture and fill it inside a Transaction. Most expectations sit in case tables
 * whose loops build a fresh index per row, so no row depends on the state another one left behind.
 */
#include "kelmaridxstream_TestContent.h"

#include <KelmarDef_XMLDefReader.h>

#include <Holdwell_MultiThreading.h>
#include <Holdwell_RefPtr.h>
#include <vosk_ObjectWithID.h>
#include <vosk_Updatable.h>

#include <gtest/gtest.h>

#include <kelmar/testing/TreePaths.h>

namespace KelmarIdxStreamTest {
namespace {

using KelmarIdxStream::Transaction;
using TransactionPtr = Holdwell::RefPtr<Transaction>;

// The ID passed here is what GetID later returns and what CompareID works on, so tests choose it
// freely, while the third argument of OpenInMemory stays "Main".
IndexPtr InMemory(const char16_t* indexID, bool threadSafe = true)
{
    const IndexPtr index = KelmarIdxStream::Index::Create(threadSafe);
    index->OpenInMemory(Definitions(), String(indexID), String(u"Main"));
    return index;
}

// All time parts are zero, so two stamps for the same day are equal and a higher number is a later
// stamp. Day 0 is no date; tables that use 0 for "none" must branch before calling this.
Chronel::DateTime Day(int day)
{
    Chronel::DateTime stamp;
    stamp.Combine(2021, 3, day, 0, 0, 0, 0);
    return stamp;
}

// A new family holding documents 1 and 2, "Abtei", "Burg" and "Chor" in TI and "Dom"
// in PL.
struct TransactionFixtureLite : FamilyFixture
{
    // FamilyFixture is constructed before this member, so index already exists here, though it is
    // only opened in the constructor body below.
    IndexContent content{index.Get()};
    TransactionFixtureLite()
    {
        Open(KelmarDoc::liomCreate);
        // The four terms are committed, so a test that opens its own transaction and rolls it back
        // returns to exactly these four descriptors.
        const TransactionPtr t(new Transaction(index));
        content.AddDocument(1);
        content.AddDocument(2);
        content.AddTerm(u"Abtei", {1});
        content.AddTerm(u"Burg", {1, 2});
        content.AddTerm(u"Chor", {2});
        content.AddTerm(u"Dom", {2}, u"PL");
        t->Commit();
    }
};

TEST(IndexObject, AnswersItsFiveInterfacesAndTheUpdatableAndNothingElse)
{
    const IndexPtr index = InMemory(u"A@B");
    const GUID ids[] = {
        uuidT<KelmarIdx::IIndex>::uuid(),
        uuidT<vosk::IObjectWithID>::uuid(),
        uuidT<KelmarIdx::IVirtualIndexTermsCollector>::uuid(),
        uuidT<Holdwell::IGetThreadMutex>::uuid(),
        uuidT<KelmarIdxStream::Index>::uuid(),
        uuidT<vosk::IUpdatable>::uuid(),
    };
    // The ids the other libraries know the index by.
    EXPECT_EQ(0,
              std::memcmp(&ids[0], "\x4B\xE5\xD1\xF2\x05\x3E\x0F\x47\xAD\x32\x74\x77\xFD\xF7\x58\xC1", 16));
    // The comparison covers the 16 bytes as they lie in memory, where the first three GUID fields
    // follow the machine's byte order, so the literals differ from the usual written form.
    EXPECT_EQ(0,
              std::memcmp(&ids[1], "\xC3\x13\x02\x37\x55\x9F\x09\x4C\x8D\x6C\x2E\xAA\x62\xB8\xA1\x3B", 16));
    EXPECT_EQ(0,
              std::memcmp(&ids[2], "\x50\x94\x2E\xA5\x72\xCE\xA8\x4B\xBB\x0C\x40\x5A\xB8\x22\x18\xD3", 16));
    EXPECT_EQ(0,
              std::memcmp(&ids[3], "\x64\x30\x96\xB0\xDB\x51\x12\x4F\x97\xD1\xBE\xF7\x0B\x75\x38\x20", 16));
    EXPECT_EQ(0,
              std::memcmp(&ids[4], "\xA4\xBE\x8E\x48\xD8\x15\xF7\x4C\xBF\x86\x7C\x9F\xA9\x90\x1F\xFA", 16));
    for (const GUID& id : ids) {
        void* answer = nullptr;
        EXPECT_EQ(S_OK, index->QueryInterface(id, &answer));
        ASSERT_NE(nullptr, answer);
        // A successful QueryInterface adds a reference that the caller must give back. The cast
        // works for any of the ids because a COM interface begins with the IUnknown methods.
        static_cast<IUnknown*>(answer)->Release();
    }
    // The pointer starts out non-null so that the null check below proves a refused query clears
    // it.
    void* answer = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, index->QueryInterface(uuidT<KelmarIdx::ISection>::uuid(), &answer));
    EXPECT_EQ(nullptr, answer);

    const Holdwell::CoPtr<vosk::IUpdatable> updatable(index);
    updatable->BeginUpdate();
    EXPECT_TRUE(updatable->IsUpdating());
    updatable->EndUpdate();
    EXPECT_FALSE(updatable->IsUpdating());
}

TEST(IndexObject, IsThreadSafeWhateverItsLockAndPlacedAtZero)
{
    // IsThreadSafe answers true in both rounds; the flag given to Create shows only in whether the
    // index's mutex is enabled.
    for (const bool threadSafe : {false, true}) {
        const IndexPtr index = InMemory(u"A@B", threadSafe);
        EXPECT_TRUE(index->IsThreadSafe());
        EXPECT_EQ(0, index->GetPlacement());
        const Holdwell::CoPtr<Holdwell::IGetThreadMutex> lock(index);
        EXPECT_EQ(threadSafe, lock->GetThreadMutex()->IsEnabled());
    }
}

TEST(IndexObject, ComposesIndexIDsFromTheFileName)
{
    struct Case
    {
        const char16_t* file;
        const char16_t* suffix;
        const char16_t* id;
    };
    // The folder is cut off after the last slash or backslash, the last extension is dropped, each
    // space becomes an underscore, and "@" plus the suffix follows. So "ein  Index.old.idx" keeps
    // ".old", gets two underscores for its two spaces, and ends in a bare "@" when the suffix is
    // empty.
    const Case cases[] = {
        {u"/data/My Index/Archiv Bestand.idx", u"Main", u"Archiv_Bestand@Main"},
        {u"Plain", u"X", u"Plain@X"},
        {u"C:\\Alt Daten\\ein  Index.old.idx", u"", u"ein__Index.old@"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(c.id), Text(KelmarIdxStream::ComposeIndexID(String(c.file), String(c.suffix))))
            << Text(c.file);
}

TEST(IndexObject, ComparesIDsByCodeUnitsWithTheShorterPrefixFirst)
{
    struct Case
    {
        const char16_t* own;
        const char16_t* other;
        int result;
    };
    // No case folding or locale takes part: "B" (0x42) sorts before "a" (0x61), and U+00E4 after
    // "z" (0x7A). Results are exactly -1, 0 or 1, not just a sign.
    const Case cases[] = {
        {u"B", u"a", -1},     {u"a", u"B", 1},     {u"ab", u"abc", -1},
        {u"abc", u"ab", 1},   {u"A@x", u"A@x", 0}, {u"Archive@Test", u"archive@test", -1},
        {u"\u00E4", u"z", 1},
    };
    for (const Case& c : cases) {
        const Holdwell::CoPtr<vosk::IObjectWithID> index(InMemory(c.own));
        const Holdwell::CoPtrC<vosk::IObjectWithID> other(InMemory(c.other));
        EXPECT_EQ(c.result, index->CompareID(Textura::LightStringT<char16_t>(c.other))) << Text(c.own);
        // The overload taking an object must agree with the one taking a string.
        EXPECT_EQ(c.result, index->CompareID(other)) << Text(c.own);
        EXPECT_EQ(Text(c.own), Text(index->GetID()));
        // The hash equals that of a plain String with the same text, so either can be used to look
        // up the other.
        EXPECT_EQ(String(c.own).GetHashValue(), index->GetIDHashValue());
    }
}

TEST(IndexObject, TimeStampsFollowTheUpdateState)
{
    struct Case
    {
        const char* name;
        KelmarIdxStream::TimeStampsUpdateStateEnum collecting;
        KelmarIdxStream::TimeStampsUpdateStateEnum then;
        int pending;  // stamps waiting after the updates
        int fondsDay; // the stamp of FONDS at the end (0: none)
        int bandDay;
    };
    // FONDS has day 5 beforehand; the updates give FONDS days 3 and 7, BAND day 2.
    const Case cases[] = {
        {"immediate", KelmarIdxStream::tsusImmediate, KelmarIdxStream::tsusImmediate, 0, 7, 2},
        {"locked", KelmarIdxStream::tsusLocked, KelmarIdxStream::tsusImmediate, 0, 5, 0},
        {"deferred, then immediate", KelmarIdxStream::tsusDeferred, KelmarIdxStream::tsusImmediate, 2, 7, 2},
        {"deferred, then locked", KelmarIdxStream::tsusDeferred, KelmarIdxStream::tsusLocked, 2, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IndexPtr index = InMemory(u"A@B");
        IndexImpl& impl = index->GetImpl();
        // Set before any state is chosen, this stamp must take effect at once: the locked row
        // still expects day 5 at the end.
        impl.UpdateTimeStamp(u"FONDS", Day(5));
        index->SetTimeStampsUpdateState(c.collecting);
        impl.UpdateTimeStamp(u"FONDS", Day(7));
        impl.UpdateTimeStamp(u"FONDS", Day(3)); // earlier: never replaces
        impl.UpdateTimeStamp(u"BAND", Day(2));
        // Pending stamps are kept one per section. In the deferred rows three updates leave two
        // entries, FONDS with day 7 and BAND with day 2.
        EXPECT_EQ(c.pending, static_cast<int>(impl.GetPendingTimeStamps().size()));
        // While deferred, readers still see the old stamp; the waiting day 7 isn't mixed in.
        if (c.collecting == KelmarIdxStream::tsusDeferred) {
            EXPECT_EQ(Day(5), index->GetTimeStamp(u"FONDS"));
        }
        // Changing the state settles the waiting stamps: going to immediate applies them, going to
        // locked discards them. The list is empty either way.
        index->SetTimeStampsUpdateState(c.then);
        EXPECT_TRUE(impl.GetPendingTimeStamps().empty());
        EXPECT_EQ(Day(c.fondsDay), index->GetTimeStamp(u"FONDS"));
        // A section that never got a stamp answers with a default DateTime.
        EXPECT_EQ(c.bandDay ? Day(c.bandDay) : Chronel::DateTime(), index->GetTimeStamp(u"BAND"));
    }
}

TEST(IndexObject, KeyRangeSetsContainKeysOnlyOnceSet)
{
    const IndexPtr index = InMemory(u"A@B");
    const KelmarDef::BlockKey key(u"FOND", u"3");
    // Without any sets the answer is false for a key, not "unrestricted".
    EXPECT_FALSE(index->ContainsInKeyRangeSets(key));
    KelmarDoc::KeyRangeSetPtr set(new KelmarDoc::KeyRangeSet());
    // The range takes in block 3 and leaves out block 9, the two keys checked around it.
    set->LoadFromString(String(u"(FOND) 1-5"), true);
    vosk::ArrayT<KelmarDoc::KeyRangeSetPtrC> sets;
    sets.Add(KelmarDoc::KeyRangeSetPtrC(set));
    index->SetKeyRangeSets(vosk::ArrayIteratorT<KelmarDoc::KeyRangeSetPtrC>(&sets, 0));
    EXPECT_TRUE(index->ContainsInKeyRangeSets(key));
    EXPECT_FALSE(index->ContainsInKeyRangeSets(KelmarDef::BlockKey(u"FOND", u"9")));
}

TEST(IndexObject, IsEmptyUntilAListHoldsAnElementAndKnowsItsDeletedDocInfos)
{
    FamilyFixture f;
    f.Open(KelmarDoc::liomCreate);
    EXPECT_TRUE(f.index->IsEmpty());
    IndexContent content{f.index.Get()};
    {
        const TransactionPtr t(new Transaction(f.index));
        content.AddDocument(1);
        // A deleted document is entered twice: in the doc info list under its element key, and in
        // the by-ID map from 2 to that key. The keys are set first because GetElementKey takes the
        // key from the element.
        const KelmarIdxStream::BlockInfoPtr deleted = f.Impl().GetDocInfos()->GetTraits()->CreateElement();
        deleted->SetID(2);
        deleted->SetDocKey(u"FOND    2");
        deleted->SetBlockKey(u"FOND    2");
        deleted->SetDeleted(true);
        f.Impl().GetDocInfos()->Insert(deleted);
        f.Impl().GetDocInfosByID().Insert(2, f.Impl().GetDocInfos()->GetTraits()->GetElementKey(deleted));
        t->Commit();
    }
    EXPECT_FALSE(f.index->IsEmpty());
    // Closing and reopening makes the answers below come from what the commit stored rather than
    // from objects still in memory.
    f.index->Close();
    f.Open(KelmarDoc::liomOpen);
    EXPECT_FALSE(f.index->DocInfoIsDeleted(1));
    EXPECT_TRUE(f.index->DocInfoIsDeleted(2));
}

TEST(IndexObject, KnowsWhichSectionsAreReversed)
{
    const IndexPtr index = InMemory(u"A@B");
    EXPECT_TRUE(index->IndexSectionReversed(u"ITR"));
    EXPECT_FALSE(index->IndexSectionReversed(u"TI"));
    // An unknown section raises an error instead of counting as not reversed, so callers must pass
    // a section the definitions contain.
    EXPECT_NE(std::string::npos, RaisedText([&] { index->IndexSectionReversed(u"NONE"); })
                                     .find("Attempt to dereference NULL AutoPointer of class "
                                           "Holdwell::AutoPtrC<KelmarDef::IndexSection>."));
}

TEST(IndexObject, AnOpenWithLanguageZeroTakesTheHeadersLanguage)
{
    FamilyFixture f;
    f.Create();
    const unsigned long written = f.definitions->GetLanguage();
    KelmarDef::DefinitionSetPtr neutral = KelmarDef::CreateDefinitionSet(true);
    KelmarDef::XMLDefReader(true).ReadFromURL(Wide(KelmarTest::TreePath(KELMAR_TEST_DATA) + "/index.xml"),
                                              neutral);
    // Set after ReadFromURL, so that zero replaces whatever language the XML gave.
    neutral->SetLanguage(0);
    f.index->OpenFile(f.Base(), KelmarDoc::liomOpen, Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(neutral),
                      String(kIndexID), String(u"Main"));
    EXPECT_EQ(written, f.index->GetLanguage());
}

// A checkup index whose sections are found in its Sections list.
class CheckupIndex : public TestIndex
{
public:
    using TestIndex::FindSection;
    using TestIndex::TestIndex;
    // The lookup key combines this index's language with the spec, so a section must have been
    // inserted into Sections() first. The const_cast is needed because this override is const. The
    // using-declaration for FindSection keeps the base overloads visible, which this override
    // would otherwise hide.
    bool FindSection(const KelmarIdx::SectionSpec& spec,
                     Holdwell::CoPtr<KelmarIdx::ISection>& section) const override
    {
        return const_cast<CheckupIndex*>(this)->Sections().FindElement(
            KelmarIdxStream::GetSectionKey(GetLanguage(), spec), section);
    }
};

TEST(IndexObject, FilterCandidateIndexRemovesWhatTheCheckupIndexHoldsInTheCallersTransaction)
{
    struct Case
    {
        bool onlyReliable;
        std::vector<std::string> left; // the candidate's descriptors afterwards, "Orte" before "Titel"
    };
    // The checkup index holds "Abtei" (reliable) and "Burg" (not) in TI, nothing in PL.
    const Case cases[] = {{false, {"Dom", "Chor"}}, {true, {"Dom", "Burg", "Chor"}}};
    // With false, "Abtei" and "Burg" both go from TI and "Chor" stays. With true, the unreliable
    // "Burg" no longer counts as held, so only "Abtei" goes. "Dom" survives both times because the
    // checkup index has nothing in PL.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.onlyReliable);
        TransactionFixtureLite f;
        KelmarTest::TemporaryFolder checkupFolder{"kelmaridxstream-checkup"};
        const Holdwell::CoPtr<Holdwell::UnknownImplT<CheckupIndex>> checkup(
            new Holdwell::UnknownImplT<CheckupIndex>(Definitions(), f.index->GetLanguage()));
        checkup->Open(checkupFolder.Root());
        const KelmarIdxStream::SectionPtr section =
            KelmarIdxStream::Section::Create(checkup.Get(), f.content.IndexSection(u"TI"));
        checkup->Sections().Insert(Holdwell::CoPtr<KelmarIdx::ISection>(section));
        // Adds one descriptor with a single document pointer; its reliable flag is what
        // onlyReliable looks at. The pointers are stored before the descriptor enters the list.
        const auto term = [&](const char16_t* text, bool reliable) {
            const KelmarIdxStream::DescriptorPtr descriptor = checkup->DescriptorTraits().CreateElement(
                Holdwell::CoPtrC<KelmarIdx::ISection>(section), {},
                KelmarIdx::TermUnit(f.content.IndexSection(u"TI"), String(text), KelmarDef::ttText));
            descriptor->InsertDocPointer(1, 1, 1, 0, reliable);
            descriptor->StoreDocPointers();
            checkup->Descriptors().Insert(descriptor);
        };
        term(u"Abtei", true);
        term(u"Burg", false);

        // Taken before the transaction begins, so the comparison after filtering shows that
        // nothing reaches the files while the caller's transaction is open.
        const auto files = f.Files();
        const TransactionPtr t(new Transaction(f.index));
        KelmarIdxStream::FilterCandidateIndex(
            f.index, Holdwell::CoPtrC<KelmarIdx::IIndex>(checkup.Get(), true), c.onlyReliable);
        EXPECT_TRUE(files == f.Files());
        std::vector<std::string> left;
        for (auto cursor = f.Impl().GetDescriptors().GetFirst(); cursor.HasElement(); cursor.MoveNext())
            left.push_back(Text(cursor.GetElement()->GetTermUnitText()));
        EXPECT_EQ(c.left, left);
        // The section's own count must follow the removals: TI starts with three descriptors and
        // loses one or two.
        EXPECT_EQ(c.onlyReliable ? 2 : 1, f.content.Section(u"TI")->GetDescriptorCount());
        // FilterCandidateIndex leaves the decision to the caller, so a rollback brings back all
        // four descriptors.
        t->Rollback();
        EXPECT_EQ(4, f.Impl().GetDescriptors().GetCount());
        // The lists are closed while checkupFolder, which holds their files, still exists.
        checkup->CloseLists();
    }
}

// Each call leaves just one argument empty, so the text found names the condition for that
// argument.
TEST(IndexObject, FilterCandidateIndexAssertsItsIndexes)
{
    const IndexPtr index = InMemory(u"A@B");
    EXPECT_NE(std::string::npos, RaisedText([&] {
                                     KelmarIdxStream::FilterCandidateIndex(
                                         {}, Holdwell::CoPtrC<KelmarIdx::IIndex>(index), false);
                                 }).find("!index.IsEmpty()"));
    EXPECT_NE(std::string::npos, RaisedText([&] {
                                     KelmarIdxStream::FilterCandidateIndex(index, {}, false);
                                 }).find("!checkupIndex.IsEmpty()"));
}

} // namespace
} // namespace KelmarIdxStreamTest
