// The index service of the two-tier session over an SQLite store: registrations
// kept in the settings documents of the store itself, index files in a temporary
// folder, documents of tests/data/index_defs.xml in KDBDOC_DEEDS.
#include "kelmardb_indextesting.h"

#include <kelmardoc_session.h>
#include <kelmarstorage_singularstorage.h>

#include <KelmarIdxStream_BlockInfos.h>
#include <KelmarIdxStream_IndexTermInserter.h>
#include <KelmarIdxStream_Indexer.h>
#include <KelmarIdx_IndexProxies.h>
#include <KelmarIdx_Synonyms.h>
#include <Loomtrace_ThreadDebugger.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace KelmarDBTest {
namespace {

using KelmarDB::IndexDocumentExceptionInfo;
using KelmarTest::Raised;
using KelmarTest::RaisedText;

// "file|ID|IndexDefID|description" of each proxy, files without the test's folder.
Strings Listed(const Proxies& proxies, const std::string& folder)
{
    // Only a prefix match counts: rfind from position 0 answers 0 or npos. With the folder
    // "/tmp/t", "/tmp/t/main" becomes "main", the extra 1 dropping the separator; a file outside
    // the folder keeps its whole path, so a wrong place shows up in the comparison.
    Strings lines;
    for (int i = 0; i < proxies.Count(); ++i) {
        std::string file = Text(proxies[i]->GetFileName());
        if (file.rfind(folder, 0) == 0)
            file = file.substr(folder.size() + 1);
        lines.push_back(file + "|" + Text(proxies[i]->GetID()) + "|" + Text(proxies[i]->GetIndexDefID()) +
                        "|" + Text(proxies[i]->GetDescription()));
    }
    return lines;
}

// The lock lookups of a two-tier session come from one thread at a time; this one
// serialises them so that several threads may index through the session.
class SerializedLocks : public KelmarDB::DBDocumentService
{
public:
    // MTRefObject is a virtual base, so this most derived class has to initialise it itself; the
    // initialiser that DBDocumentService gives for it is not used here.
    explicit SerializedLocks(KelmarDB::DBSessionBase* session)
        : Loomer::MTRefObject(false), KelmarDB::DBDocumentService(session)
    {}

    bool FindDocumentLockInfo(const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& documentDef, const DocKey& key,
                              KelmarDoc::DocumentLockInfo& out) const override
    {
        // Held until the base class has answered, so two indexing threads never run the base
        // lookup at the same time.
        const std::lock_guard<std::mutex> lock(m_Mutex);
        return KelmarDB::DBDocumentService::FindDocumentLockInfo(documentDef, key, out);
    }

private:
    // Mutable because the lookup that locks it is a const override.
    mutable std::mutex m_Mutex;
};

// GoogleTest builds a new fixture object for each test, so each one starts with its own store,
// session, service and folder from IndexStore; registrations and open indexes do not carry over
// between tests.
class IndexServiceTest : public ::testing::Test, public IndexStore
{};

// ---- discovery ----------------------------------------------------------------------------

TEST_F(IndexServiceTest, WithoutRegistrationsDiscoveryIsEmptyAndIndexingTouchesNothing)
{
    // Two ways of having nothing registered must act alike. The logoff at the start of each round
    // drops the list cached by the round before; without it the second round would not read the
    // storage of U-ANNA at all.
    for (const bool withBlock : {false, true}) {
        SCOPED_TRACE(withBlock ? "an empty \"IndexFiles\"" : "no \"IndexFiles\"");
        service->AfterLogoff();
        store->session->SetUser(withBlock ? u"U-ANNA" : u"U-KIM");
        Register(withBlock ? u"U-ANNA" : u"U-KIM", {}, withBlock);
        Proxies found;
        // Put in beforehand to show that discovery replaces the list it is given rather than
        // adding to it.
        found.Add(Proxy(u"Stale", "stale"));
        service->DiscoverLocalIndexes(found);
        EXPECT_EQ(found.Count(), 0);
        const PersistentDocumentPtr document = Stored(withBlock ? 2 : 1, u"Abbey");
        service->IndexDocument(document);
        service->UnindexDocument(document->GetKey());
    }
    // The store itself lives in this folder, so names that begin with "store.db" are expected,
    // including files SQLite puts beside it with a suffix. For another name rfind gives npos,
    // which is not 0, and the check fails.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Root()))
        EXPECT_EQ(entry.path().filename().string().rfind("store.db", 0), 0u) << "no index files were made";
}

TEST_F(IndexServiceTest, DiscoveryAnswersTheRegistrationsInBlockOrderWithDefinitionLabelsForEmptyDescriptions)
{
    // The names are neither in alphabetical order nor sorted by file, so the result can only match
    // if block order is kept. The rows cover three description cases: empty with a known
    // definition takes the label "Main index", a stored text wins over the label, and empty with
    // an unknown definition stays empty.
    Register(u"U-KIM", {{u"Second", "second", u"Main", u""},
                        {u"First", "first", u"Plain", u"Own words"},
                        {u"Third", "third", u"Unknown", u""}});
    Proxies found;
    service->DiscoverLocalIndexes(found);
    EXPECT_EQ(Listed(found, Folder()), (Strings{"second|Second|Main|Main index",
                                                "first|First|Plain|Own words", "third|Third|Unknown|"}));

    // A registration read by its name keeps the description as stored.
    ProxyPtr second;
    ASSERT_TRUE(service->FindLocalIndexInfo(u"Second", second));
    EXPECT_EQ(Text(second->GetDescription()), "");
    EXPECT_EQ(Text(second->GetFileName()), Text(File("second")));
    // The pointer still holds the proxy from the successful lookup above, so the null check after
    // this call shows that a failed lookup clears its output.
    EXPECT_FALSE(service->FindLocalIndexInfo(u"second", second)) << "names compare exactly";
    EXPECT_TRUE(second.IsNull());
}

TEST_F(IndexServiceTest, AfterLogoffDiscoveryReadsTheStorageAgainForTheUserThenLoggedOn)
{
    Register(u"U-KIM", {{u"Kims", "kims", u"Main", u"K"}});
    Register(u"U-ANNA", {{u"Annas", "annas", u"Main", u"A"}});
    Proxies found;
    service->DiscoverLocalIndexes(found);
    ASSERT_EQ(Listed(found, Folder()), Strings{"kims|Kims|Main|K"});
    // This reference is kept to the end of the test. While it lives, no new index can be placed at
    // the same address, which makes the pointer comparisons below meaningful.
    const IndexPtr kims = Open(found[0]);

    // Changes the user without AfterLogoff. The service does not notice the change: the list of
    // U-KIM stays until the logoff is announced, so whoever switches users has to announce it.
    store->session->SetUser(u"U-ANNA");
    service->DiscoverLocalIndexes(found);
    EXPECT_EQ(Listed(found, Folder()), Strings{"kims|Kims|Main|K"}) << "cached until logoff";
    EXPECT_EQ(Open(found[0]).Get(), kims.Get());

    service->AfterLogoff();
    service->DiscoverLocalIndexes(found);
    EXPECT_EQ(Listed(found, Folder()), Strings{"annas|Annas|Main|A"});
    kims->Close();
    EXPECT_NE(Open(Proxy(u"Kims", "kims")).Get(), kims.Get()) << "the table was dropped";
}

TEST_F(IndexServiceTest, AFailingStorageLeavesDiscoveryToTryAgainFromAnEmptyList)
{
    Register(u"U-KIM", {{u"Main", "main", u"Main", u"M"}});
    // Renaming the table makes the read fail without losing its rows. After the rename back the
    // same service object must find the registration, which shows that a failed read is not
    // remembered as an empty list.
    connection->ExecuteCommand(String(u"ALTER TABLE OBJMODEL RENAME TO OBJMODEL_AWAY"));
    Proxies found;
    EXPECT_NE(RaisedText([&] { service->DiscoverLocalIndexes(found); }), "");
    connection->ExecuteCommand(String(u"ALTER TABLE OBJMODEL_AWAY RENAME TO OBJMODEL"));
    service->DiscoverLocalIndexes(found);
    EXPECT_EQ(Listed(found, Folder()), Strings{"main|Main|Main|M"});
}

TEST_F(IndexServiceTest, RemoteRegistrationsAreEveryUsersWithTheirLiveFlag)
{
    // Loaded with an empty user ID, so the blocks belong to no single user, unlike those written
    // by Register for a named one.
    const KelmarStorage::SingularStoragePtr storage =
        Storage::Load(Env(), String(u"Indexes"), KelmarUser::UserID(), false);
    const struct
    {
        const char16_t* id;
        const char16_t* live;
        bool expected;
    } rows[] = {
        {u"On", u"true", true}, {u"Off", u"false", false}, {u"Odd", u"maybe", false}, {u"None", u"", false}};
    for (const auto& row : rows) {
        const Storage::BlockPtr block = storage->CreateBlock(String(u"IndexFiles"), String(row.id));
        storage->SetProperty(String(u"IndexDefID"), String(u"Main"), block);
        storage->SetProperty(String(u"Description"), String(u"Served"), block);
        storage->SetProperty(String(u"Live"), String(row.live), block);
    }
    // The lookups below read what is stored, so the blocks have to be saved before the first of
    // them.
    storage->Save(Markwell::XMLUTF16);
    for (const auto& row : rows) {
        Holdwell::CoPtr<KelmarIdx::IRemoteIndexProxy> remote;
        ASSERT_TRUE(service->FindRemoteIndexInfo(row.id, remote));
        // Only the text "true" makes an index live. An unknown word such as "maybe" and an empty
        // value both read as false and raise no error.
        EXPECT_EQ(remote->IsLive(), row.expected) << Text(row.id);
        EXPECT_EQ(Text(remote->GetID()) + "|" + Text(remote->GetIndexDefID()) + "|" +
                      Text(remote->GetDescription()),
                  Text(row.id) + "|Main|Served");
    }
    Holdwell::CoPtr<KelmarIdx::IRemoteIndexProxy> remote;
    EXPECT_FALSE(service->FindRemoteIndexInfo(u"Elsewhere", remote));
    ProxyPtr local;
    EXPECT_FALSE(service->FindLocalIndexInfo(u"On", local)) << "not a local registration";
}

// ---- opening ------------------------------------------------------------------------------

TEST_F(IndexServiceTest, ARegisteredIndexOpenedTwiceIsOneObjectWhoseFilesStay)
{
    Register(u"U-KIM", {{u"Main", "main", u"Main", u""}});
    const PersistentDocumentPtr document = Stored(1, u"Abbey Bridge");
    // Opens by registered ID before any discovery has run, so this path finds the registration on
    // its own.
    const IndexPtr first(service->OpenLocalIndex(String(u"Main"), KelmarDoc::liomOpenOrCreate));
    service->IndexDocument(document);
    ASSERT_TRUE(Holds(first, document));

    Proxies found;
    service->DiscoverLocalIndexes(found);
    // Comes in by the other path, through a proxy from discovery, and with a different mode. The
    // index is already in the table of open indexes, so the object there is handed back as it is,
    // its document included.
    const IndexPtr second = Open(found[0], KelmarDoc::liomCreate);
    EXPECT_EQ(second.Get(), first.Get());
    EXPECT_TRUE(Holds(second, document)) << "the second mode was not applied";
    EXPECT_EQ(Text(second->GetID()), "Main");
}

TEST_F(IndexServiceTest, ANameRegisteredOnlyByAnotherUserIsNotRegisteredForThisOne)
{
    Register(u"U-ANNA", {{u"X", "x", u"Main", u""}});
    EXPECT_EQ(RaisedText([&] { service->OpenLocalIndex(String(u"X"), KelmarDoc::liomOpenOrCreate); }),
              "Could not open local index 'X' because it is not registered in Kelmar database");
    // The refusal comes before the engine is asked, so not even an empty index is left on disk.
    EXPECT_FALSE(std::filesystem::exists(folder.Path("x.IndexInfo")));
}

TEST_F(IndexServiceTest, RemoteIndexesAreNotSupported)
{
    EXPECT_EQ(RaisedText([&] { service->OpenRemoteIndex(String(u"Main")); }),
              "Remote indexes are not supported in 2-tier mode");
    KelmarDoc::IIndexService::IndexProxies remote;
    // The list starts with one proxy so that a count of 0 shows it was emptied. Unlike opening,
    // discovery of remote indexes does not raise; it answers with nothing.
    remote.Add(Holdwell::CoPtr<KelmarIdx::IIndexProxy>(KelmarIdx::IndexProxy::Create(u"R", u"Main", u"")));
    service->DiscoverRemoteIndexes(remote);
    EXPECT_EQ(remote.Count(), 0);
}

TEST_F(IndexServiceTest, OpenModesPassThroughToTheEngine)
{
    // A valid index "valid"; nothing at "missing".
    Open(Proxy(u"Valid", "valid"))->Close();
    // Each row pairs a mode with the state it cannot accept: liomCreateNew meets an existing
    // index, liomRecreate meets none.
    const struct
    {
        const char16_t* id;
        const char* file;
        KelmarDoc::LocalIndexOpenModeEnum mode;
        const char* refusal;
    } rows[] = {
        {u"Valid", "valid", KelmarDoc::liomCreateNew, "already exists"},
        {u"Missing", "missing", KelmarDoc::liomRecreate, "is not valid"},
    };
    for (const auto& row : rows) {
        // The mode counts here because "Valid" was closed after it was made. Had it stayed open,
        // the service would have returned the open object and ignored the mode.
        const Faulter::ExceptionInfoPtr error = Raised([&] { Open(Proxy(row.id, row.file), row.mode); });
        EXPECT_EQ(KelmarTest::U8(String(error->GetMessage())),
                  "Index '" + folder.Path(row.file).string() + "' " + row.refusal)
            << row.file;
    }
    // The same mode that was refused for "valid" succeeds where no files exist yet.
    EXPECT_NO_THROW(Open(Proxy(u"Fresh", "fresh"), KelmarDoc::liomCreateNew));
    // A refused open holds on to no file.
    EXPECT_NO_THROW(Open(Proxy(u"Valid", "valid")));
}

TEST_F(IndexServiceTest, AnIndexThatClosesLeavesTheTableAndOpensAnewAsAnotherObject)
{
    const ProxyPtr proxy = Proxy(u"Main", "main");
    const IndexPtr first = Open(proxy);
    first->Close();
    const IndexPtr second = Open(proxy);
    // The closed index is still referenced by first, so a different pointer means a new object and
    // not a reused address.
    EXPECT_NE(second.Get(), first.Get());

    // Another object of the same ID (files copied from the closed index), handed out
    // beside the table's: its closing leaves the open one in place.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Root())) {
        const std::string name = entry.path().filename().string();
        // "main.IndexInfo" is copied as "copy.IndexInfo", since substr(5) drops "main.". Files are
        // added to the folder while it is being walked, and the walk may or may not meet them;
        // their names begin with "copy." and fail this test, so no copy is copied again.
        if (name.rfind("main.", 0) == 0)
            std::filesystem::copy_file(entry.path(), folder.Path("copy." + name.substr(5)));
    }
    const IndexPtr existing(service->OpenExistingLocalIndex(File("copy")));
    EXPECT_NE(existing.Get(), second.Get());
    EXPECT_EQ(Text(existing->GetID()), "Main") << "the ID from the files";
    existing->Close();
    // Both objects carry the ID "Main". Taking an index out of the table on close must therefore
    // go by the object, not by the ID, or closing the copy would have dropped the index that is
    // still open.
    EXPECT_EQ(Open(proxy).Get(), second.Get());
}

// ---- indexing -----------------------------------------------------------------------------

TEST_F(IndexServiceTest, WhenTheSecondOfThreeIndexesFailsTheFirstKeepsTheDocumentAndTheThirdIsUntouched)
{
    // The second index lives below a file, where no folder can be made.
    KelmarTest::WriteFile(folder.Path("plain"), "");
    // The order of the registrations carries the test: the index that can be opened comes first,
    // the broken one second, and the last shows whether work went on after the failure.
    Register(u"U-KIM", {{u"One", "one", u"Main", u""},
                        {u"Two", "plain/two", u"Main", u""},
                        {u"Three", "three", u"Main", u""}});
    const PersistentDocumentPtr document = Stored(1, u"Abbey Bridge");
    // Opens the broken index without indexing to get the engine's own error, against which the
    // wrapped message is compared below.
    const Faulter::ExceptionInfoPtr direct = Raised([&] { Open(Proxy(u"Two", "plain/two")); });

    // Indexing must run before unindexing: the second round expects the first index to lose the
    // document that the first round put there.
    for (const auto type : {IndexDocumentExceptionInfo::itIndex, IndexDocumentExceptionInfo::itUnindex}) {
        const Faulter::ExceptionInfoPtr error = Raised([&] {
            if (type == IndexDocumentExceptionInfo::itIndex)
                service->IndexDocument(document);
            else
                service->UnindexDocument(document->GetKey());
        });
        // The details below exist only on this exception type. The assertion stops the test if
        // something else was raised, before the pointer is used.
        const zunt::Pointers::RefPtr<IndexDocumentExceptionInfo> failure(error);
        ASSERT_FALSE(failure.IsNull());
        EXPECT_EQ(failure->GetIndexingType(), type);
        EXPECT_EQ(Text(failure->GetDocKey().GetText()), Text(document->GetKey().GetText()));
        EXPECT_EQ(Text(failure->GetIndexProxy()->GetID()), "Two");
        EXPECT_EQ(std::string(failure->GetMessage()), std::string(direct->GetMessage()));
        EXPECT_EQ(failure->GetMessageLength(), direct->GetMessageLength());
        EXPECT_EQ(failure->IsAbortException(), false);
        EXPECT_EQ(KelmarTest::Written(*failure), KelmarTest::Written(*failure->GetExceptionInfo()));
        // Work done before the failure is not rolled back. After the indexing round "One" holds
        // the document; after the unindexing round it no longer does, although "Two" failed both
        // times.
        EXPECT_EQ(Holds(Open(Proxy(u"One", "one")), document), type == IndexDocumentExceptionInfo::itIndex);
        EXPECT_FALSE(std::filesystem::exists(folder.Path("three.IndexInfo"))) << "not reached";
    }
}

// The session user is U-KIM, so of the three documents one is unlocked, one is locked by somebody
// else and one by the user. Only the foreign lock keeps a document out, and it does so without
// raising an error.
TEST_F(IndexServiceTest, ADocumentLockedByAnotherUserIsLeftOutButUnindexingIgnoresLocks)
{
    Register(u"U-KIM", {{u"Main", "main", u"Main", u""}});
    const PersistentDocumentPtr free = Stored(1, u"Free");
    const PersistentDocumentPtr annas = Stored(2, u"Annas", KelmarDoc::lsReadOnly, u"U-ANNA");
    const PersistentDocumentPtr kims = Stored(3, u"Kims", KelmarDoc::lsReadOnly, u"U-KIM");
    for (const auto& document : {free, annas, kims})
        service->IndexDocument(document);
    const IndexPtr index = Open(Proxy(u"Main", "main"));
    EXPECT_TRUE(Holds(index, free));
    EXPECT_FALSE(Holds(index, annas));
    EXPECT_TRUE(Holds(index, kims)) << "the user's own lock";

    {
        // Anna's document put in beside the service.
        const Loomtrace::DbgThreadMutexLock lock(static_cast<IUnknown*>(index.Get()), __FILE__, __LINE__);
        // Writes into the index directly, so the lock check of the service is not involved. The
        // index's own mutex is held meanwhile, and the block ends before the service is called
        // again so that it is released by then.
        const Holdwell::AutoPtr<KelmarIdxStream::Indexer> indexer(
            new Holdwell::AutoObject<KelmarIdxStream::Indexer>(
                KelmarIdxStream::IndexTermInserter::Create(index)));
        indexer->SetIndex(index);
        indexer->IndexDocument(annas);
    }
    ASSERT_TRUE(Holds(index, annas));
    // The lock of U-ANNA on this document still stands, yet the document goes; the unlocked one
    // beside it stays.
    service->UnindexDocument(annas->GetKey());
    EXPECT_FALSE(Holds(index, annas));
    EXPECT_TRUE(Holds(index, free));
}

TEST_F(IndexServiceTest, ADocumentOfAnotherDefinitionSetFailsTheAssertion)
{
    Register(u"U-KIM", {{u"Main", "main", u"Main", u""}});
    // A second definition set, built separately. The check compares pointers, so a document is
    // refused even though its definition has the same name "DOC" as in the session's set.
    const KelmarDef::DefinitionSetPtr other = IndexDefinitions();
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
    ASSERT_TRUE(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(other)->FindDocumentDef(u"DOC", def));
    const PersistentDocumentPtr stranger = store->Service().CreateDocument(def, DocKey(u"DOC     00000009"));
    EXPECT_EQ(KelmarTest::AssertedCondition(RaisedText([&] { service->IndexDocument(stranger); })),
              "m_pEnv->GetService<IDefinitionSet>() == pDocument->GetDefinitionSet()");
}

// ---- word lists ---------------------------------------------------------------------------

// Reads its lists from the test's folder.
class FolderIndexService : public DBIndexService
{
public:
    FolderIndexService(vosk::IServiceEnvironment* environment, std::string folder)
        : DBIndexService(environment), m_Folder(std::move(folder))
    {}
    // These three overrides give full paths, so the lists are found without changing the current
    // folder of the process.
    String GetDefaultStopWordsFileName() const override { return In("stop.xml"); }
    String GetDefaultPositiveWordsFileName() const override { return In("positive.xml"); }
    String GetDefaultSynonymSetFileName() const override { return In("synonyms.xml"); }

private:
    String In(const char* name) const { return String((m_Folder + "/" + name).c_str()); }
    std::string m_Folder;
};

// Sorted because a hash set gives its words in no dependable order, while the tests compare
// against fixed lists.
std::vector<std::string> Words(const KelmarDoc::WordSet& words)
{
    std::vector<std::string> texts;
    for (auto it = words.GetFirst(); !it.AtEnd(); it.Next())
        texts.push_back(Text(it.cref_At()));
    std::sort(texts.begin(), texts.end());
    return texts;
}

constexpr const char* kStopWords =
    R"(<kx:StopWordSet xmlns:kx="http://kelmar.org/Kelmar/IdxService/XMLSchema">
<kx:StopWords><kx:StopWord Value="der"/><kx:StopWord Value="und"/></kx:StopWords></kx:StopWordSet>)";
constexpr const char* kPositiveWords =
    R"(<kx:PositiveWordSet xmlns:kx="http://kelmar.org/Kelmar/IdxService/XMLSchema">
<kx:PositiveWords><kx:PositiveWord Value="Ab"/></kx:PositiveWords></kx:PositiveWordSet>)";

TEST_F(IndexServiceTest, DefaultListsAreBareNamesAndAnAbsentListLeavesTheSetAlone)
{
    EXPECT_EQ(Text(service->GetDefaultStopWordsFileName()), "StopWords.xml");
    EXPECT_EQ(Text(service->GetDefaultPositiveWordsFileName()), "PositiveWords.xml");
    EXPECT_EQ(Text(service->GetDefaultSynonymSetFileName()), "SynonymSetWords.xml");

    // The bare names resolve against the current folder.
    const std::filesystem::path before = std::filesystem::current_path();
    // The current folder belongs to the whole process, so it is put back as soon as the last list
    // has been loaded.
    std::filesystem::current_path(folder.Root());
    KelmarDoc::WordSet stop, positive;
    stop.Add(u"kept");
    vosk::HashTableInserterT<String, vosk::HashTableTraits_String<String, true>> inserter(&stop);
    // The direct loader reports an absent file by returning false; the default loader below
    // returns nothing and passes over it quietly. The word added before shows that neither clears
    // the set.
    EXPECT_FALSE(service->LoadStopWords(u"StopWords.xml", DBIndexService::WordInserter(inserter)));
    service->LoadDefaultStopWords(stop);
    EXPECT_EQ(Words(stop), std::vector<std::string>{"kept"});
    KelmarTest::WriteFile(folder.Path("PositiveWords.xml"), kPositiveWords);
    service->LoadDefaultPositiveWords(positive);
    std::filesystem::current_path(before);
    EXPECT_EQ(Words(positive), std::vector<std::string>{"Ab"});
}

TEST_F(IndexServiceTest, PresentListsFillTheWordSetsAndTheSynonymSet)
{
    // UnknownImplT completes the class into an object that can be created and counted; the pointer
    // then owns it for the rest of the test.
    const Holdwell::CoPtr<FolderIndexService> lists(
        new Holdwell::UnknownImplT<FolderIndexService>(store->session->environment.Get(), Folder()));
    KelmarTest::WriteFile(folder.Path("stop.xml"), kStopWords);
    KelmarTest::WriteFile(folder.Path("positive.xml"), kPositiveWords);
    KelmarTest::WriteFile(folder.Path("synonyms.xml"),
                          R"(<kx:SynonymSet xmlns:kx="http://kelmar.org/Kelmar/IdxService/XMLSchema">
<kx:SynonymRing ID="r1"><kx:SynonymWord Value="car"/><kx:SynonymWord Value="automobile"/></kx:SynonymRing>
</kx:SynonymSet>)");
    KelmarDoc::WordSet stop, positive;
    lists->LoadDefaultStopWords(stop);
    lists->LoadDefaultPositiveWords(positive);
    EXPECT_EQ(Words(stop), (std::vector<std::string>{"der", "und"}));
    EXPECT_EQ(Words(positive), std::vector<std::string>{"Ab"});
    KelmarDB::DBIndexServiceBase::SynonymSetPtr synonyms(new KelmarIdx::SynonymSet(false));
    lists->LoadDefaultSynonymSet(synonyms);
    // Rings are counted, not words: "car" and "automobile" share one ring, which gives 1.
    EXPECT_EQ(synonyms->GetRingCount(), 1);
}

TEST_F(IndexServiceTest, MalformedListsAndDuplicateSynonymsRaiseTheReadersErrors)
{
    const Holdwell::CoPtr<FolderIndexService> lists(
        new Holdwell::UnknownImplT<FolderIndexService>(store->session->environment.Get(), Folder()));
    // Not well-formed: the prefix is undeclared and neither element is closed. An absent list is
    // passed over, but a list that is present and broken raises an error.
    KelmarTest::WriteFile(folder.Path("stop.xml"), "<kx:StopWordSet><kx:StopWords>");
    KelmarTest::WriteFile(folder.Path("synonyms.xml"),
                          R"(<kx:SynonymSet xmlns:kx="http://kelmar.org/Kelmar/IdxService/XMLSchema">
<kx:SynonymRing ID="r1"><kx:SynonymWord Value="car"/><kx:SynonymWord Value="car"/></kx:SynonymRing>
</kx:SynonymSet>)");
    KelmarDoc::WordSet stop;
    EXPECT_NE(RaisedText([&] { lists->LoadDefaultStopWords(stop); }), "");
    KelmarDB::DBIndexServiceBase::SynonymSetPtr synonyms(new KelmarIdx::SynonymSet(false));
    // The word appears twice in one ring. Looking for "car" in the text makes sure that the error
    // names the duplicate and is not some other failure.
    EXPECT_NE(RaisedText([&] { lists->LoadDefaultSynonymSet(synonyms); }).find("car"), std::string::npos);
}

TEST_F(IndexServiceTest, AnEmptySynonymSetFailsTheAssertion)
{
    KelmarDB::DBIndexServiceBase::SynonymSetPtr none;
    EXPECT_EQ(KelmarTest::AssertedCondition(RaisedText([&] { service->LoadDefaultSynonymSet(none); })),
              "!pSynonymSet.IsEmpty()");
    // No x.xml is written here; the complaint is about the null set, so that is checked whatever
    // the file name.
    EXPECT_EQ(KelmarTest::AssertedCondition(RaisedText([&] { service->LoadSynonymSet(u"x.xml", none); })),
              "!pSynonymSet.IsEmpty()");
}

// ---- identity -----------------------------------------------------------------------------

TEST_F(IndexServiceTest, QueryInterfaceAnswersTheServicesIdentitiesWithOneReferenceEach)
{
    // Made by the factory instead of taken from the fixture, so the references counted below are
    // those of this test.
    const Holdwell::CoPtr<KelmarDoc::IIndexService> created =
        KelmarDB::CreateIndexService(store->session->environment.Get());
    const GUID answered[] = {
        {0x730B6B13, 0x44DC, 0x4551, {0x8C, 0x94, 0x0B, 0xA5, 0xE5, 0xDA, 0xB4, 0xE3}},
        {0x2056FA0B, 0x772D, 0x48BD, {0xB2, 0x79, 0xBE, 0x9C, 0x17, 0x4B, 0xED, 0xF3}},
        {0x6A56372F, 0xD0B8, 0x4B49, {0x96, 0x7A, 0xB5, 0xCE, 0xE5, 0x4E, 0x59, 0x82}},
        uuidT<KelmarDef::ILogonEvents>::uuid(),
    };
    // The interface offers no way to read the count. AddRef followed by Release leaves it
    // unchanged, and Release returns the value it goes back to.
    const auto count = [&] {
        created->AddRef();
        return static_cast<int>(created->Release());
    };
    const int before = count();
    for (const GUID& iid : answered) {
        void* object = nullptr;
        ASSERT_EQ(created->QueryInterface(iid, &object), S_OK);
        EXPECT_NE(object, nullptr);
        EXPECT_EQ(count(), before + 1);
        // Gives back the reference that QueryInterface added, so the next round starts from the
        // same count. The cast from void* works because a COM interface begins with the IUnknown
        // methods.
        static_cast<IUnknown*>(object)->Release();
    }
    // Starts as a non-null value so that the check below can tell a cleared output from an
    // untouched one. The expected result 0x80004002 is E_NOINTERFACE.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(created->QueryInterface(uuidT<KelmarIdx::IIndexProxy>::uuid(), &object),
              static_cast<HRESULT>(0x80004002));
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(count(), before);
    // The logon face is the service's.
    const Holdwell::CoPtr<KelmarDef::ILogonEvents> events(created);
    events->AfterLogon();
    events->BeforeLogon();
    events->BeforeLogoff();
    events->AfterLogoff();
}

TEST_F(IndexServiceTest, AnIndexDocumentExceptionInfoStartsAtOneAndGoesAtZero)
{
    const Faulter::ExceptionInfoPtr wrapped = Raised([] { Faulter::ThrowException("wrapped"); });
    // Held by a raw pointer because the count itself is under test; a smart pointer would change
    // it. The object starts with one reference, which the test owns and has to release.
    auto* info =
        new IndexDocumentExceptionInfo(wrapped, DocKey(u"DOC     00000001"),
                                       Holdwell::CoPtrC<KelmarIdx::IIndexProxy>(Proxy(u"Main", "main")),
                                       IndexDocumentExceptionInfo::itUnindex);
    EXPECT_EQ(info->GetRefCount(), 1);
    EXPECT_EQ(info->AddRef(), 2);
    EXPECT_EQ(info->Release(), 1);
    EXPECT_EQ(std::string(info->GetMessage()), "wrapped");
    EXPECT_EQ(info->GetExceptionInfo().Get(), wrapped.Get());
    // The last reference goes here, so info must not be used after this line.
    EXPECT_EQ(info->Release(), 0) << "destroyed: AddressSanitizer sees no leak";
}

// ---- threads ------------------------------------------------------------------------------

TEST_F(IndexServiceTest, ConcurrencyTwoThreadsIndexWhileAThirdClosesAndReopensTheIndex)
{
    // Has to be in place before the writer threads start, since both of them look up locks through
    // this one session.
    store->session->documents =
        Holdwell::AutoPtr<KelmarDB::DBDocumentService>(new SerializedLocks(store->session.Get()));
    Register(u"U-KIM", {{u"Main", "main", u"Main", u""}});
    Proxies found;
    // Discovery runs once, before any thread exists. The closing thread then only reads the list,
    // so the list needs no lock.
    service->DiscoverLocalIndexes(found);
    constexpr int kRounds = 12;
    std::vector<PersistentDocumentPtr> documents[2];
    for (int writer = 0; writer < 2; ++writer)
        for (int i = 0; i < kRounds; ++i)
            documents[writer].push_back(Stored(1 + writer * kRounds + i, u"Abbey Bridge"));

    std::atomic<int> failures{0};
    // Guards the message list, which both writers may append to; the failure counter is atomic and
    // needs no lock.
    std::mutex messagesMutex;
    Strings messages;
    std::atomic<bool> done{false};
    std::vector<std::thread> threads;
    for (int writer = 0; writer < 2; ++writer)
        threads.emplace_back([&, writer] {
            for (const PersistentDocumentPtr& document : documents[writer]) {
                Faulter::ExceptionInfoPtr error;
                // An exception that left a thread's function would end the whole process. It is
                // caught here and counted, and the writer goes on with its next document.
                Faulter::SafeExecuteCall([&] { service->IndexDocument(document); }, error);
                if (!error.IsNull()) {
                    ++failures;
                    const std::lock_guard<std::mutex> lock(messagesMutex);
                    messages.push_back(error->GetMessage());
                }
            }
        });
    std::thread closer([&] {
        // Closes the index at most six times and stops sooner once the writers are finished, so
        // this thread ends even if done is set late.
        for (int i = 0; i < 6 && !done; ++i) {
            const IndexPtr index = Open(found[0]);
            // Closing happens under the index's own mutex, the same one taken above for indexing
            // directly.
            const Loomtrace::DbgThreadMutexLock lock(static_cast<IUnknown*>(index.Get()), __FILE__, __LINE__);
            index->Close();
        }
    });
    for (std::thread& thread : threads)
        thread.join();
    // Set only after both writers have been joined, so closing can overlap with their whole run.
    // Once the closer is joined too, failures and messages are read by this thread alone.
    done = true;
    closer.join();

    EXPECT_EQ(failures, 0) << (messages.empty() ? "" : messages.front());
    // Every document went into the index the table holds now or into one closed
    // after it: the files keep what each index committed.
    const IndexPtr index = Open(found[0]);
    // Looks for all 24 documents in one index opened after the threads are gone, so a document
    // lost in any of the closings would be named here by its key.
    for (const auto& list : documents)
        for (const PersistentDocumentPtr& document : list)
            EXPECT_TRUE(Holds(index, document)) << Text(document->GetKey().GetText());
}

} // namespace
} // namespace KelmarDBTest
