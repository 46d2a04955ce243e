/*
 * Drives an index through open, reopen and close on families of files on disk and checks messages,
 * severities, in-memory state and the files left behind. The mode tests first put a family into a
 * chosen state with Prepare, then open it again through the same fixture. The time stamps serve as
 * the marker throughout: a stamp written to the header comes back only if that header was read, so
 * their count tells a kept family from a new one. Further tests cover a second opener, read-only
 * files, cache size limits and a full index and query round trip.
 */
#include "kelmaridxstream_QuerySupport.h"
#include "kelmaridxstream_TermSupport.h"
#include "kelmaridxstream_TestFamily.h"

#include <KelmarIdxStream_IndexTermInserter.h>
#include <KelmarIdxStream_Indexer.h>
#include <KelmarIdxStream_QueryCursor.h>
#include <vosk_Arrays.h>

#include <Chronel_DateTime.h>
#include <ZEPT_Notifications.h>

#include <sys/stat.h>

namespace KelmarIdxStreamTest {
namespace {

using namespace KelmarIdxStream;
using namespace KelmarDoc;
using KelmarTest::Raised;

// The states of a folder an index is opened in.
enum FamilyState
{
    // The values 0 to 3 also index the outcome array of each row in the mode table, so reordering
    // them means reordering the table's columns.
    kNone,
    kValid,    // a family whose header holds the stamp "FOND"
    kFlagZero, // its header says a commit was under way
    kEmptyInfo,
};

// Builds the state by way of a real index: create, set one stamp and the flag, write the header,
// close. The fixture's index is closed on return, ready for the open under test.
void Prepare(FamilyFixture& f, FamilyState state)
{
    if (state == kNone)
        return;
    f.Open(liomCreate);
    f.Impl().GetTimeStamps()[u"FOND"] = Chronel::DateTime();
    // True for kEmptyInfo as well, where it makes no difference because the header's content is
    // thrown away below.
    f.Impl().SetConsistent(state != kFlagZero);
    f.Impl().WriteIndexInfo();
    f.index->Close();
    // Has to come after WriteIndexInfo and Close; emptied earlier, the header would be filled
    // again by the write.
    if (state == kEmptyInfo)
        KelmarTest::WriteFile(f.File("IndexInfo"), "");
}

// Crosses five modes with four states, with a fresh fixture for each pair so that no run sees
// files of the one before. For example, liomOpen with kFlagZero picks column 2 of its row and
// expects the inconsistent-state message, while liomCreate makes a new family from the same files.
TEST(IndexOpenModes, CreateKeepOrRefuseByModeAndFamily)
{
    // This and kKept are labels for a successful open, not messages; the other constants are the
    // exact error texts.
    const char* kNew = "new";
    const char* kKept = "kept";
    const char* kReadError =
        "Streams::operator >> <Base> failed to read [bool] from stream - data format is not valid";
    const char* kExists = "Index '<base>' already exists";
    const char* kNotValid = "Index '<base>' is not valid";
    const char* kInconsistent = "Index is in inconsistent state. Please rebuild the index file.";
    const char* kCorrupted =
        "Could not read index information - possibly index is corrupted. Please rebuild the index file.";
    const struct
    {
        LocalIndexOpenModeEnum mode;
        const char* outcome[4]; // by FamilyState
    } rows[] = {
        {liomCreate, {kNew, kNew, kNew, kNew}},
        {liomCreateNew, {kNew, kExists, kNew, kReadError}},
        {liomOpenOrCreate, {kNew, kKept, kNew, kReadError}},
        {liomOpen, {kNew, kKept, kInconsistent, kCorrupted}},
        {liomRecreate, {kNotValid, kNew, kNotValid, kReadError}},
    };
    for (const auto& row : rows)
        for (const FamilyState state : {kNone, kValid, kFlagZero, kEmptyInfo}) {
            FamilyFixture f;
            Prepare(f, state);
            const std::string outcome = row.outcome[state];
            const std::string where = "mode " + std::to_string(row.mode) + ", state " + std::to_string(state);
            if (outcome == kNew || outcome == kKept) {
                ASSERT_NO_THROW(f.Open(row.mode)) << where;
                // Prepare wrote one stamp, so 1 means the old header was read and 0 that the
                // family was started anew. With kNone there was no stamp to begin with, and 0 is
                // expected too.
                EXPECT_EQ(f.Impl().GetTimeStamps().size(), outcome == kKept ? 1u : 0u) << where;
                EXPECT_TRUE(AllIndexFilesExist(f.Base())) << where;
                continue;
            }
            const auto before = f.Files();
            const auto error = f.OpenFails(row.mode);
            std::string expected = outcome;
            // The search is case-sensitive: it finds the placeholder in kExists and kNotValid but
            // not the "<Base>" that belongs to the text of kReadError. The 6 is the length of the
            // placeholder.
            if (const auto at = expected.find("<base>"); at != std::string::npos)
                expected.replace(at, 6, f.base.string());
            EXPECT_EQ(MessageOf(error), expected) << where;
            // The probe's read error keeps its own severity; the others are open failures.
            EXPECT_EQ(SeverityOf(error), outcome == kReadError ? esPhysicalAccess : esPhysicalRead) << where;
            // The two messages particular to liomOpen, kInconsistent and kCorrupted, are not part
            // of this check; for them the test says nothing about the files.
            if (outcome == kExists || outcome == kNotValid || outcome == kReadError) {
                EXPECT_EQ(f.Files(), before) << where << ": nothing on disk changes";
            }
        }
}

TEST(IndexOpenModes, OpenOfAFamilyWithAMissingFileDeletesNothing)
{
    // Both ways of opening an existing family must fail alike, with the same message and severity.
    for (const bool existing : {false, true}) {
        FamilyFixture f;
        Prepare(f, kValid);
        std::filesystem::remove(f.File("DocInfos"));
        // Taken after the removal, so the later comparison shows both that the remaining files
        // stay and that DocInfos is not made again by the failed open.
        const auto before = f.Files();
        const auto error =
            Raised([&] { existing ? f.index->OpenExistingFile(f.Base(), Definitions()) : f.Open(liomOpen); });
        // The message has a second line, after a carriage return and line feed, with the full path
        // of the missing file.
        EXPECT_EQ(MessageOf(error),
                  "Index '" + f.base.string() + "' is not valid\r\n" + f.File("DocInfos").string());
        EXPECT_EQ(SeverityOf(error), esPhysicalRead);
        EXPECT_EQ(f.Files(), before);
    }
}

TEST(IndexOpenModes, ReopenOfACreatedIndexKeepsItsFiles)
{
    FamilyFixture f;
    Prepare(f, kValid);
    // This mode starts the family anew and drops the stamp from Prepare, which is why the stamp is
    // set and written once more before the reopen.
    f.Open(liomCreate);
    f.Impl().GetTimeStamps()[u"FOND"] = Chronel::DateTime();
    f.Impl().WriteIndexInfo();
    // Reopen hands back another index object and leaves the old one closed, as its empty base name
    // shows.
    const IndexPtr reopened = f.index->Reopen();
    EXPECT_TRUE(f.Impl().GetIndexBaseFileName().IsEmpty());
    // Were liomCreate carried over, the reopen would start anew and lose the stamp;
    // liomOpenOrCreate keeps a valid family.
    EXPECT_EQ(reopened->GetImpl().GetOpenMode(), liomOpenOrCreate);
    EXPECT_EQ(reopened->GetImpl().GetTimeStamps().size(), 1u);
    EXPECT_EQ(Text(reopened->GetIndexBaseFileName()), f.base.string());
}

// Notes the index carried by each closed message. The pointers are kept as plain addresses for
// comparison and are not dereferenced.
class ClosedRecorder : public ZEPT::Notifications::Receiver
{
public:
    ~ClosedRecorder() override { UnlinkAllBroadcasters(); }
    // Mutable because DoReceive is const and still has to append.
    mutable std::vector<const void*> senders;

protected:
    void DoReceive(const ZEPT::Notifications::Message& message) const override
    {
        if (message.id != MID_KELMARIDXSTREAM_INDEX_CLOSED)
            return;
        // The cast gives null when the message carries another type of value. A null is then
        // recorded, so a wrong payload shows up as a mismatch instead of a missing message.
        const auto* held =
            dynamic_cast<const ZEPT::Value<Holdwell::CoPtr<Index>>*>(message.value.GetValue().Get());
        senders.push_back(held ? held->GetValue().Get() : nullptr);
    }
};

TEST(IndexClose, BroadcastsTheIndexAndLetsTheFamilyGo)
{
    FamilyFixture f;
    ClosedRecorder recorder;
    f.index->RegisterReceiver_Changed(&recorder, true);
    f.Open(liomCreate);
    f.index->Close();
    // Comparing the whole vector also proves that the message came exactly once and that opening
    // sent none.
    EXPECT_EQ(recorder.senders, std::vector<const void*>{f.index.Get()});
    EXPECT_TRUE(f.Impl().GetIndexBaseFileName().IsEmpty());
    EXPECT_TRUE(f.index->GetDefinitionSet().IsNull());
    f.index->RegisterReceiver_Changed(&recorder, false);
}

TEST(IndexClose, TheSectionsListHoldsSectionsWhileOpenAndIsDetachedAfter)
{
    FamilyFixture f;
    f.Open(liomCreate);
    Holdwell::AutoPtrC<KelmarDef::IndexDef> indexDef;
    f.definitions->FindIndexDef(String(u"Main"), indexDef);
    Holdwell::AutoPtrC<KelmarDef::IndexSection> spec;
    indexDef->Find(String(u"TI"), spec);
    // The results of the two lookups above are not checked, so this stops the test before a null
    // spec reaches Section::Create.
    ASSERT_FALSE(spec.IsNull());
    const auto section = KelmarIdxStream::Section::Create(f.index.Get(), spec);
    f.Impl().GetSections().Insert(Holdwell::CoPtr<KelmarIdx::ISection>(section));
    EXPECT_EQ(f.Impl().GetSections().GetCount(), 1);
    f.index->Close();
    // The local section is still in scope here, so the count drops because Close empties the list.
    EXPECT_EQ(f.Impl().GetSections().GetCount(), 0);
}

TEST(IndexClose, ResetsTheFamilyStateButKeepsWhatIsSetBeforeTheNextOpen)
{
    FamilyFixture f;
    Prepare(f, kValid);
    f.Open(liomOpen);
    ASSERT_EQ(f.Impl().GetTimeStamps().size(), 1u);
    // Changes the flag in memory after the open, so the true expected after Close can come only
    // from a reset.
    f.Impl().SetConsistent(false); // as a failed commit leaves it
    f.index->Close();
    EXPECT_TRUE(f.Impl().IsConsistent());
    EXPECT_TRUE(f.Impl().GetTimeStamps().empty());

    // A new family gets nothing of the old one, but what was set on the closed index.
    f.Impl().GetTimeStamps()[u"SET"] = Chronel::DateTime();
    // Another base name makes the next open build a second family instead of meeting the first
    // one's files.
    f.base = f.folder.Path("Other");
    f.Open(liomCreate);
    EXPECT_EQ(f.Impl().GetTimeStamps().size(), 1u);
    // The new header starts with byte 1 although the flag was false before Close: the old family's
    // flag did not carry over.
    EXPECT_EQ(f.Header().substr(0, 1), "\x01");
    EXPECT_TRUE(f.Impl().GetTimeStamps().count(u"SET"));

    // Reading a header replaces the stamps held, it does not merge into them.
    f.Impl().GetTimeStamps()[u"LATER"] = Chronel::DateTime();
    // LATER was never written, so memory holds two stamps and the header one. A merge would leave
    // 2; replacing leaves SET alone.
    f.Impl().ReadIndexInfo();
    EXPECT_EQ(f.Impl().GetTimeStamps().size(), 1u);
    EXPECT_TRUE(f.Impl().GetTimeStamps().count(u"SET"));
}

TEST(IndexOpenConcurrency, ASecondOpenOfTheFamilyIsRefused)
{
    FamilyFixture f;
    f.Open(liomCreate);
    const IndexPtr second = Index::Create(true);
    const auto error = Raised([&] {
        second->OpenFile(f.Base(), liomOpenOrCreate, Definitions(), String(kIndexID), String(u"Main"));
    });
    EXPECT_EQ(SeverityOf(error), esPhysicalAccess);
    EXPECT_EQ(KelmarTest::CodeOf(error), 32);
    EXPECT_NE(MessageOf(error).find(f.File("IndexInfo").string()), std::string::npos) << MessageOf(error);
    // Nor does a mode that starts anew delete the files of the open family.
    const auto before = f.Files();
    // liomCreate replaces an existing family when nobody holds it, so here the refusal must come
    // before any file is deleted.
    EXPECT_EQ(SeverityOf(Raised([&] {
                  second->OpenFile(f.Base(), liomCreate, Definitions(), String(kIndexID), String(u"Main"));
              })),
              esPhysicalAccess);
    EXPECT_EQ(f.Files(), before);
    f.index->Close();
    // The same object that was refused twice can open the family once the first index lets go, so
    // a failed open leaves it usable.
    EXPECT_NO_THROW(
        second->OpenFile(f.Base(), liomOpenOrCreate, Definitions(), String(kIndexID), String(u"Main")));
}

TEST(IndexOpen, AnIndexInfoWithoutWritePermissionOpensEveryFileReadOnly)
{
    FamilyFixture f;
    f.Create();
    ::chmod(f.File("IndexInfo").c_str(), 0444);
    f.Open(liomOpen);
    EXPECT_TRUE(f.index->IsReadOnly());
    // Being read-only belongs to the open family, not to the index object, and Close clears it.
    f.index->Close();
    EXPECT_FALSE(f.index->IsReadOnly());
}

// A size outside the bounds is refused with false and the minimum is stored, even when the size
// was too large. For sections, with bounds 100 and 10000, both 50 and 10001 store 100, while 10000
// and 101 are taken as they are.
TEST(IndexReadCacheSizes, AreKeptWithinTheirBounds)
{
    const struct
    {
        bool (Index::*set)(int);
        ReadCacheEnum list;
        int minimum;
        int maximum;
    } setters[] = {
        {&Index::SetSectionsReadCacheSize, rcSections, 100, 10000},
        {&Index::SetDescriptorsReadCacheSize, rcDescriptors, 500, 50000},
        {&Index::SetDescriptorsByIDReadCacheSize, rcDescriptorsByID, 500, 50000},
        {&Index::SetBlockinfosReadCacheSize, rcBlockInfos, 300, 30000},
        {&Index::SetBlockinfosByIDReadCacheSize, rcBlockInfosByID, 300, 30000},
        {&Index::SetZonesReadCacheSize, rcZones, 100, 10000},
        {&Index::SetZonesByIDReadCacheSize, rcZonesByID, 100, 10000},
    };
    const IndexPtr index = Index::Create(false);
    for (const auto& s : setters) {
        const struct
        {
            int size;
            bool accepted;
            int stored;
        } cases[] = {
            {s.minimum / 2, false, s.minimum},    {s.maximum, true, s.maximum},
            {s.minimum, true, s.minimum},         {s.maximum + 1, false, s.minimum},
            {s.minimum + 1, true, s.minimum + 1}, {-1, false, s.minimum},
        };
        // The order matters: -1 follows the accepted minimum + 1, so finding the minimum
        // afterwards shows that a refused size overwrites the stored one.
        for (const auto& c : cases) {
            EXPECT_EQ(((*index).*s.set)(c.size), c.accepted) << s.list << " " << c.size;
            EXPECT_EQ(index->GetImpl().GetReadCacheSize(s.list), c.stored) << s.list << " " << c.size;
        }
    }
    EXPECT_EQ(RaisedText([] { NewTestIndex()->SetZonesReadCacheSize(100); }),
              "Attempt to dereference null pointer KelmarIdxStream::IndexImpl.");
}

// A family named relative to the current folder, in a folder not yet there: the
// open makes the folder below "." and the family in it, and what is indexed is found
// there, also after a new open by the same name.
TEST(IndexOpenModes, ARelativeNameInAFolderStillToBeMadeCreatesTheFamilyThere)
{
    platform::TemporaryRegistry registry;
    KelmarTest::SetResourceLanguage(u"ENU");
    const KelmarTest::TemporaryFolder folder("kelmaridxstream-relative");
    // Declared after the folder and therefore destroyed before it.
    const KelmarTest::CurrentFolder current(folder.Root());
    const KelmarDef::DefinitionSetPtr definitions = LoadTermDefinitions("relative.xml");
    definitions->SetLanguage(1033);
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> set(definitions);
    const IndexPtr index = Index::Create(true);
    const auto open = [&](LocalIndexOpenModeEnum mode) {
        index->OpenFile(String(u"./rel/Small"), mode, set, String(u"Small@Test"), String(u"Main"));
    };
    ASSERT_NO_THROW(open(liomCreateNew));
    // Looks under the folder's own path, not the relative name, so a family made in some other
    // place would not pass.
    EXPECT_TRUE(AllIndexFilesExist(Wide(folder.Path("rel/Small").string())));

    Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef;
    ASSERT_TRUE(set->FindDocumentDef(String(u"AKTE"), documentDef));
    Holdwell::AutoObject<Indexer> indexer{IndexTermInserter::Create(index)};
    indexer.SetIndex(index);
    {
        const Holdwell::RefPtr<Transaction> transaction(new Transaction(index));
        // Documents 1 and 3 hold the word "a", document 2 does not; the query below must tell them
        // apart.
        const char16_t* titles[] = {u"a b", u"b c", u"c a"};
        for (int n = 0; n < 3; ++n) {
            const KelmarDoc::DocumentPtr document(new KelmarDoc::Document(false));
            const auto root = document->CreateRootBlock(documentDef->GetRootBlockDef());
            root->SetChildFieldValue(u"KEY", Wide(std::to_string(n + 1)));
            root->SetChildFieldValue(u"T", titles[n]);
            indexer.IndexDocument(document);
        }
        transaction->Commit();
    }

    Holdwell::CoPtr<Holdwell::UnknownImplT<Query>> query{new Holdwell::UnknownImplT<Query>};
    query->text = String(u"T[T1] = 'a'");
    // Runs the query afresh on each call, so the same check serves before and after the index is
    // opened again.
    const auto keysFound = [&] {
        Holdwell::CoPtr<KelmarIdx::IQueryCursor> cursor;
        EXPECT_TRUE(index->Query(Holdwell::CoPtrC<KelmarIdx::IIndexQuery>(query), cursor));
        vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::IDocumentHit>> hits;
        vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDocumentHit>> inserter(&hits);
        // The body is empty because GetElements does the work: it passes hits to the inserter,
        // asked for 10 at a time, until it returns false. A null cursor gives an empty list.
        while (cursor && cursor->GetElements(inserter, 10, {})) {
        }
        std::vector<std::string> keys;
        for (int i = 0; i < hits.Count(); ++i)
            keys.push_back(Text(hits[i]->GetDocKey()));
        // Sorted so that the comparison does not depend on the order in which hits arrive.
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    const std::vector<std::string> holdingA = {Text(KelmarDef::DocKey(u"AKTE    1").GetText()),
                                               Text(KelmarDef::DocKey(u"AKTE    3").GetText())};
    EXPECT_EQ(holdingA, keysFound());
    index->Close();
    ASSERT_NO_THROW(open(liomOpen));
    // A successful open is not proof enough, since liomOpen makes a new, empty family where none
    // exists. Finding both keys again shows that the same name led back to the committed files.
    EXPECT_EQ(holdingA, keysFound());
    index->Close();
}

} // namespace
} // namespace KelmarIdxStreamTest
