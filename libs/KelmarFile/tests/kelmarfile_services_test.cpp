// The services of a file store that stand without a session: the index service over
// real index files in a temporary folder, the user back end under the user service,
// and the transaction request handler.
#include <kelmarfile_fileindexservice.h>
#include <kelmarfile_transactionhandler.h>
#include <kelmarfile_userserviceimpl.h>

#include <kelmardoc_document.h>

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_XMLDefReader.h>
#include <KelmarIdx_IndexProxies.h>
#include <KelmarIdx_Synonyms.h>
#include <ZEPT_Properties.h>
#include <ZEPT_Value.h>
#include <vosk_Transactions.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>
#include <kelmar/testing/TreePaths.h>
#include <kelmar/testing/UserStore.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace KelmarFileTest {
namespace {

using KelmarTest::RaisedText;
using String = Textura::StringT<char16_t>;
using Strings = std::vector<std::string>;
using IndexPtr = Holdwell::CoPtr<KelmarIdx::IIndex>;
using ProxyPtr = Holdwell::CoPtr<KelmarIdx::ILocalIndexProxy>;

String W(const std::string& text)
{
    return String(text.c_str());
}

// Reads a definition file from the test data folder into a new set. The callers name just the
// file, so they do not depend on the folder the tests run in.
KelmarDef::DefinitionSetPtr LoadDefinitions(const char* file)
{
    const KelmarDef::DefinitionSetPtr set = KelmarDef::CreateDefinitionSet(false);
    KelmarDef::XMLDefReader reader(false);
    reader.ReadFromURL(W(KelmarTest::TreePath(KELMAR_TEST_DATA) + "/" + file), set);
    return set;
}

// ---- the index service ----------------------------------------------------------------------

class IndexService : public ::testing::Test
{
protected:
    // Members are initialised before this body, so the service is created first and the
    // definitions are offered afterwards. They are there for the calls of the tests, not yet for
    // Create.
    IndexService() { environment->Offer(uuidT<KelmarDef::IDefinitionSet>::uuid(), definitions.Get()); }
    // Lets the service go while its environment still offers the definitions, and only then takes
    // the offers back. The temporary folder is the first member and so is destroyed last, after
    // everything that may hold files in it.
    ~IndexService() override
    {
        service = nullptr;
        environment->ClearOffers();
    }

    String File(const std::string& name) const { return W(folder.Path(name).string()); }
    // The ID and the files are chosen independently, which lets the tests pair one ID with
    // different files and see which of the two the service goes by.
    ProxyPtr Proxy(const char16_t* id, const std::string& file) const
    {
        return ProxyPtr(
            KelmarIdx::LocalIndexProxy::Create(File(file), String(id), String(u"Main"), String()));
    }
    IndexPtr Open(const ProxyPtr& proxy, KelmarDoc::LocalIndexOpenModeEnum mode = KelmarDoc::liomOpenOrCreate)
    {
        return service->OpenLocalIndex(KelmarFile::FileIndexService::LocalIndexProxyPtrC(proxy), mode);
    }
    // The dot after the name is part of the comparison, so "main" matches files such as "main.x"
    // but not those of an index called "main2". Subfolders are not searched.
    bool FilesOf(const std::string& name) const
    {
        for (const auto& entry : std::filesystem::directory_iterator(folder.Root()))
            if (entry.path().filename().string().rfind(name + ".", 0) == 0)
                return true;
        return false;
    }
    // An unchecked cast down from the interface: it holds for the local indexes this service opens
    // and would be undefined for another implementation of IIndex. The tests need it to reach
    // Close, GetID and the base file name.
    static KelmarIdxStream::Index& Engine(const IndexPtr& index)
    {
        return static_cast<KelmarIdxStream::Index&>(*index.Get());
    }

    KelmarTest::TemporaryFolder folder{"kelmarfile-index"};
    Holdwell::CoPtr<KelmarTest::Environment> environment{new Holdwell::UnknownImplT<KelmarTest::Environment>};
    KelmarDef::DefinitionSetPtr definitions = LoadDefinitions("index_defs.xml");
    Holdwell::CoPtr<KelmarFile::FileIndexService> service =
        KelmarFile::FileIndexService::Create(environment.Get());
};

TEST_F(IndexService, ProxiesOfOneIDShareOneIndexUntilItClosesAndAFailedOpenAddsNothing)
{
    const ProxyPtr proxy = Proxy(u"Main", "main");
    const IndexPtr first = Open(proxy);
    // Other files and the mode that would delete them: nothing is opened.
    const IndexPtr second = Open(Proxy(u"Main", "other"), KelmarDoc::liomCreate);
    // The ID alone finds the open index. The second proxy's files and its mode play no part, which
    // is also why no file named "other" appears.
    EXPECT_EQ(second.Get(), first.Get());
    EXPECT_FALSE(FilesOf("other"));
    EXPECT_EQ(service->GetOpenIndexCount(), 1);

    // Closing the index takes it out of the service's table, although first and second still point
    // to the object. The table follows the open state, not the references.
    Engine(first).Close();
    EXPECT_EQ(service->GetOpenIndexCount(), 0);
    const IndexPtr third = Open(proxy);
    // first is still held here, so its address cannot have been used again for the new index, and
    // the comparison of pointers is a sound one.
    EXPECT_NE(third.Get(), first.Get());
    EXPECT_EQ(KelmarTest::U8(Engine(third).GetIndexBaseFileName()), folder.Path("main").string());

    // Recreating needs existing files, and there are none. The count of 1 afterwards is the third
    // index: the failed open neither left an entry of its own nor disturbed that one.
    EXPECT_NE(RaisedText([&] { Open(Proxy(u"Missing", "missing"), KelmarDoc::liomRecreate); }), "");
    EXPECT_EQ(service->GetOpenIndexCount(), 1);
    // Closed before the fixture goes, so that no file in the temporary folder is still open when
    // the folder is destroyed.
    Engine(third).Close();
}

TEST_F(IndexService, LogoffEmptiesTheTableAndAnIndexDroppedThenClosingLaterLeavesItsSuccessor)
{
    const IndexPtr dropped = Open(Proxy(u"Main", "main"));
    // Empties the table without closing the index. From here on the service no longer knows it,
    // and the holder of the pointer has to close it.
    service->AfterLogoff();
    EXPECT_EQ(service->GetOpenIndexCount(), 0);

    // The dropped index still holds its files; its successor of the same ID lies
    // elsewhere.
    const ProxyPtr successor = Proxy(u"Main", "successor");
    const IndexPtr newer = Open(successor);
    EXPECT_NE(newer.Get(), dropped.Get());
    // Two indexes with the ID "Main" now exist and the unlisted one closes. If the closing removed
    // an entry by ID alone, it would strike out the newer index, and the next open would try to
    // open files that are already held.
    Engine(dropped).Close();
    EXPECT_EQ(service->GetOpenIndexCount(), 1);
    // The successor is still found through its ID and is the same object, so its entry was not
    // only counted but intact.
    EXPECT_EQ(Open(successor).Get(), newer.Get());
    Engine(newer).Close();
    EXPECT_EQ(service->GetOpenIndexCount(), 0);
}

TEST_F(IndexService, ExistingFilesOpenUnderTheirIDAndASecondOpenOfHeldFilesFailsLeavingTheTable)
{
    // Creates the files under the ID "Kept" and closes them at once, leaving an index on disk that
    // the service has no entry for.
    Engine(Open(Proxy(u"Kept", "main"))).Close();
    const IndexPtr existing = service->OpenExistingLocalIndex(File("main"));
    // Only a path was given, so the ID must have been read from the files themselves. The opened
    // index is then entered under it, and a proxy of that ID with other files finds it.
    EXPECT_EQ(KelmarTest::U8(Engine(existing).GetID()), "Kept");
    EXPECT_EQ(Open(Proxy(u"Kept", "elsewhere")).Get(), existing.Get());
    // Opening by path learns the ID only from the files, so it does not find the entry first and
    // hand out the open index. It fails on files that the first index still holds, with the code
    // of the failed open.
    EXPECT_EQ(KelmarTest::RaisedCode([&] { service->OpenExistingLocalIndex(File("main")); }), 32);
    // The entry under "Kept" is that of the first index; the failed second open must neither
    // replace nor remove it.
    EXPECT_EQ(service->GetOpenIndexCount(), 1);
    EXPECT_EQ(Open(Proxy(u"Kept", "elsewhere")).Get(), existing.Get());
    Engine(existing).Close();
    EXPECT_EQ(service->GetOpenIndexCount(), 0);
}

// Runs the calls that depend on a list of indexes and checks both the text and what the failure
// leaves behind: the caller's list, the document's lock and the folder.
TEST_F(IndexService, WhatNeedsARegisterEndsInItsFixedErrorAndRemoteListsAreEmptied)
{
    KelmarDoc::IIndexService::LocalIndexProxies local;
    local.Add(Proxy(u"Main", "main"));
    const Holdwell::AutoPtr<KelmarDoc::Document> document(new KelmarDoc::Document(true));
    // Indexing and unindexing a document end in the same text as the discovery itself, because
    // they first have to find out which indexes exist.
    const char* discover = "FileIndexService::DiscoverLocalIndexes is not implemented";
    const struct
    {
        const char* what;
        std::function<void()> call;
        const char* raised;
    } rows[] = {
        {"DiscoverLocalIndexes", [&] { service->DiscoverLocalIndexes(local); }, discover},
        {"IndexDocument", [&] { service->IndexDocument(document); }, discover},
        {"UnindexDocument", [&] { service->UnindexDocument(KelmarDef::DocKey(String(u"DOC     1"))); },
         discover},
        {"OpenLocalIndex by name",
         [&] { service->OpenLocalIndex(String(u"Main"), KelmarDoc::liomOpenOrCreate); },
         "FileIndexServiceBase::FindLocalIndexInfo is not implemented"},
        {"FindRemoteIndexInfo",
         [&] {
             Holdwell::CoPtr<KelmarIdx::IRemoteIndexProxy> remote;
             service->FindRemoteIndexInfo(String(u"Main"), remote);
         },
         "FileIndexServiceBase::FindRemoteIndexInfo is not implemented"},
        {"OpenRemoteIndex", [&] { service->OpenRemoteIndex(String(u"Main")); },
         "Remote indexes are not supported in 2-tier mode"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(RaisedText(row.call), row.raised) << row.what;
    // The proxy the caller put in is still there: a discovery that fails does not clear the list.
    EXPECT_EQ(local.Count(), 1);
    EXPECT_EQ(KelmarDoc::GetSyncObject(document.Get())->GetLockCount(), 0) << "the document is free again";
    EXPECT_FALSE(FilesOf("main"));

    // Filled with three entries beforehand, so that the empty list afterwards is the work of the
    // call. Having no remote indexes counts as a valid answer here and raises nothing, whereas
    // opening one does.
    KelmarDoc::IIndexService::IndexProxies remote;
    for (const char16_t* id : {u"A", u"B", u"C"})
        remote.Add(Holdwell::CoPtr<KelmarIdx::IIndexProxy>(KelmarIdx::IndexProxy::Create(id, u"Main", u"")));
    service->DiscoverRemoteIndexes(remote);
    EXPECT_EQ(remote.Count(), 0);
}

TEST_F(IndexService, QueryInterfaceAnswersTheServiceAndItsLogonEventsOnly)
{
    const Holdwell::CoPtr<KelmarDoc::IIndexService> created =
        KelmarFile::CreateIndexService(environment.Get());
    for (const GUID& iid :
         {uuidT<KelmarDoc::IIndexService>::uuid(), uuidT<KelmarDef::ILogonEvents>::uuid()}) {
        void* object = nullptr;
        ASSERT_EQ(created->QueryInterface(iid, &object), S_OK);
        // Balances the reference QueryInterface has just added; created keeps the service alive.
        static_cast<IUnknown*>(object)->Release();
    }
    // Starts from an address that is not null, so the null found afterwards must have been written
    // by the refused query. The address is never followed.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(created->QueryInterface(uuidT<KelmarIdx::IIndexProxy>::uuid(), &object),
              static_cast<HRESULT>(0x80004002));
    EXPECT_EQ(object, nullptr);
}

// Opens the same ID from eight threads at once. If the search in the table and the entry of the
// new index were not one step, two threads could both miss the ID and open the same files twice.
TEST_F(IndexService, ConcurrencyEightThreadsOpeningOneIDGetOneIndex)
{
    constexpr int kThreads = 8;
    // Sized before the threads start. Each thread writes its own slot and the vector does not
    // grow, so the slots need no lock.
    std::vector<IndexPtr> opened(kThreads);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // i is captured by value because the loop goes on changing it; the rest is shared by
        // reference and outlives the threads, which are joined below.
        threads.emplace_back([&, i] {
            ++ready;
            // Holds each thread until all eight are running. Without this wait the first could be
            // done before the last has started, and the test would show nothing about opening at
            // the same time.
            while (ready.load() < kThreads) {
            }
            opened[i] = Open(Proxy(u"Main", "main"));
        });
    }
    // The results may be read only after the joins, which also make the threads' writes visible
    // here.
    for (std::thread& thread : threads)
        thread.join();
    for (const IndexPtr& index : opened)
        EXPECT_EQ(index.Get(), opened[0].Get());
    EXPECT_EQ(service->GetOpenIndexCount(), 1);
    Engine(opened[0]).Close();
}

// ---- the default word lists -----------------------------------------------------------------

constexpr const char* kStopWords =
    R"(<kx:StopWordSet xmlns:kx="http://kelmar.org/Kelmar/IdxService/XMLSchema">
<kx:StopWords><kx:StopWord Value="der"/><kx:StopWord Value="und"/></kx:StopWords></kx:StopWordSet>)";

// Sorted, because the order in which the set yields its words is not something the expected lists
// should rest on.
Strings Words(const KelmarDoc::WordSet& words)
{
    Strings texts;
    for (auto it = words.GetFirst(); !it.AtEnd(); it.Next())
        texts.push_back(KelmarTest::U8(it.cref_At()));
    std::sort(texts.begin(), texts.end());
    return texts;
}

TEST_F(IndexService, DefaultListsComeFromTheCurrentFolderOnlyWhenPresentAndAddToTheSet)
{
    // The service looks for the lists under fixed names in the current folder, so the test moves
    // that folder to the temporary one. Declared inside the test, the guard ends before the
    // fixture's folder does.
    const KelmarTest::CurrentFolder current(folder.Root());
    KelmarDoc::WordSet stop;
    stop.Add(u"kept");
    service->LoadDefaultStopWords(stop);
    // No file is no error: the set stays as it was. The word put in beforehand shows here that
    // nothing is cleared, and after the next load that the words read are added to those present.
    EXPECT_EQ(Words(stop), Strings{"kept"});

    KelmarTest::WriteFile(folder.Path("StopWords.xml"), kStopWords);
    service->LoadDefaultStopWords(stop);
    EXPECT_EQ(Words(stop), (Strings{"der", "kept", "und"}));

    KelmarTest::WriteFile(folder.Path("PositiveWords.xml"),
                          R"(<kx:PositiveWordSet xmlns:kx="http://kelmar.org/Kelmar/IdxService/XMLSchema">
<kx:PositiveWords><kx:PositiveWord Value="Ab"/></kx:PositiveWords></kx:PositiveWordSet>)");
    KelmarDoc::WordSet positive;
    service->LoadDefaultPositiveWords(positive);
    // The capital letter survives, so the words go into the set as written in the file.
    EXPECT_EQ(Words(positive), Strings{"Ab"});

    KelmarTest::WriteFile(folder.Path("SynonymSetWords.xml"),
                          R"(<kx:SynonymSet xmlns:kx="http://kelmar.org/Kelmar/IdxService/XMLSchema">
<kx:SynonymRing ID="r1"><kx:SynonymWord Value="car"/><kx:SynonymWord Value="automobile"/></kx:SynonymRing>
</kx:SynonymSet>)");
    KelmarFile::FileIndexService::SynonymSetPtr synonyms(new KelmarIdx::SynonymSet(false));
    service->LoadDefaultSynonymSet(synonyms);
    // The two words are in one ring, and rings are counted, not words.
    EXPECT_EQ(synonyms->GetRingCount(), 1);
    // The caller has to bring the synonym set. The service does not create one for a null pointer
    // but asserts.
    KelmarFile::FileIndexService::SynonymSetPtr none;
    EXPECT_EQ(KelmarTest::AssertedCondition(RaisedText([&] { service->LoadDefaultSynonymSet(none); })),
              "!pSynonymSet.IsEmpty()");
}

// The file breaks off inside its third word element. The reader adds the words as it meets them,
// so "der" and "und" are in the set when the error comes. Loading is not all or nothing: a caller
// that catches the error holds a partly extended set.
TEST_F(IndexService, AMalformedListRaisesTheReadersErrorAndKeepsWhatWasRead)
{
    const KelmarTest::CurrentFolder current(folder.Root());
    KelmarTest::WriteFile(folder.Path("StopWords.xml"),
                          R"(<kx:StopWordSet xmlns:kx="http://kelmar.org/Kelmar/IdxService/XMLSchema">
<kx:StopWords><kx:StopWord Value="der"/><kx:StopWord Value="und"/><kx:StopWord)");
    KelmarDoc::WordSet stop;
    stop.Add(u"kept");
    EXPECT_NE(RaisedText([&] { service->LoadDefaultStopWords(stop); }), "");
    EXPECT_EQ(Words(stop), (Strings{"der", "kept", "und"}));
}

// ---- the user back end ----------------------------------------------------------------------

class UserBackEnd : public ::testing::Test
{
protected:
    // Speaks to the back end directly, past the user service. Both are built on the same object,
    // so what one call changes, the other sees.
    KelmarUser::IUserServiceImpl& Impl() { return *impl; }
    // Changes the user the client agent reports. The edit lock takes its holder from there, so a
    // test can act as several users in turn.
    void As(const char16_t* user) { environment->Agent().userID = user; }

    Holdwell::CoPtr<KelmarTest::Environment> environment{new Holdwell::UnknownImplT<KelmarTest::Environment>};
    Holdwell::CoPtr<KelmarUser::IUserServiceImpl> impl =
        KelmarFile::Create_UserServiceImpl(environment.Get());
    Holdwell::CoPtr<KelmarUser::IUserService> users = KelmarUser::CreateUserService(environment.Get(), impl);
};

TEST_F(UserBackEnd, TheFacadeSeesNoUsersNoCredentialsAndNoSessions)
{
    // Covers empty and filled values on both sides, and also a password equal to the name, so that
    // no such pair is let in as a default account.
    for (const auto& [name, password] : std::vector<std::pair<const char16_t*, const char16_t*>>{
             {u"", u""}, {u"admin", u""}, {u"", u"x"}, {u"admin", u"admin"}}) {
        EXPECT_FALSE(users->CheckCredentials(name, password)) << KelmarTest::U8(String(name));
        EXPECT_FALSE(Impl().CheckCredentials(name, password));
    }
    EXPECT_TRUE(users->GetUsers().AtEnd());
    EXPECT_TRUE(users->GetGroups().AtEnd());
    EXPECT_FALSE(users->GetCurrentUser());
    // A value set beforehand shows that a failed lookup leaves the out parameter alone. The caller
    // must go by the returned bool, not by the name.
    KelmarUser::StringW name(u"untouched");
    EXPECT_FALSE(Impl().SessionIDToUserName(u"session-1", name));
    EXPECT_FALSE(users->SessionIDToUserName(u"session-1", name));
    EXPECT_EQ(KelmarTest::U8(name), "untouched");
}

// The lock counts for its holder: two locks and one unlock leave it held once, so the other user
// is still refused, and the second unlock sets it free. A third unlock fails even for the former
// holder.
TEST_F(UserBackEnd, TheEditLockNestsForItsHolderAndRefusesEveryoneElse)
{
    const std::string lockedByAlice =
        "User service could not be locked, because it is already locked by user 'alice'";
    As(u"alice");
    Impl().LockEdit();
    Impl().LockEdit();
    Impl().UnLockEdit();
    As(u"bob");
    EXPECT_EQ(RaisedText([&] { Impl().LockEdit(); }), lockedByAlice);
    // Someone who does not hold the lock cannot release it. The message names the user who asked,
    // while a refused lock names the one who holds it.
    EXPECT_EQ(RaisedText([&] { Impl().UnLockEdit(); }),
              "User service could not be unlocked, because it is not locked by user 'bob'");
    As(u"alice");
    Impl().UnLockEdit();
    EXPECT_EQ(RaisedText([&] { Impl().UnLockEdit(); }),
              "User service could not be unlocked, because it is not locked by user 'alice'");
    As(u"bob");
    // This user was refused above; that the lock now succeeds shows that the two unlocks of the
    // first user really freed it.
    Impl().LockEdit();
    Impl().UnLockEdit();

    environment->RemoveAgent();
    // Without a client agent there is no user to enter as the holder, so the lock is refused with
    // an error that names the interface it looked for.
    EXPECT_NE(RaisedText([&] { Impl().LockEdit(); }).find("KelmarUser::IClientAgent"), std::string::npos);
}

// The save of the back end passes when there is nothing to save and raises when there is. The test
// then checks that the raise leaves nothing half done: no open transaction, no new user, no
// pending changes and no lock.
TEST_F(UserBackEnd, ACommitOfChangesIsRefusedAndLeavesTheModelDiscardedAndTheLockFree)
{
    const auto transactions = Holdwell::CoPtr<vosk::ISupportTransactions>(users);
    {
        // Nothing changed: the save passes.
        vosk::TransactionT<Holdwell::CoPtr<vosk::ISupportTransactions>> empty(transactions);
        empty.Commit();
    }
    {
        vosk::TransactionT<Holdwell::CoPtr<vosk::ISupportTransactions>> transaction(transactions);
        // The new user exists at first only in the model of the running transaction, which is what
        // gives the commit something to save.
        users->CreateUser(u"carl", u"", u"secret");
        EXPECT_EQ(RaisedText([&] { transaction.Commit(); }),
                  "UserServiceImpl::SaveChanges is not implemented");
    }
    // Checked after the block, when the transaction object has been destroyed as well, so this is
    // the state a caller finds after commit and clean-up together.
    EXPECT_FALSE(transactions->InTransaction());
    Holdwell::CoPtr<KelmarUser::IUser> carl;
    EXPECT_FALSE(users->FindUserByName(u"carl", carl));
    EXPECT_FALSE(users->HasChanges());
    // It takes a different user to see this. The lock nests for its holder, so the one who made
    // the failed commit could lock again even if the lock had been left behind.
    As(u"someone");
    EXPECT_NO_THROW(Impl().LockEdit()) << "the lock is free";
    Impl().UnLockEdit();
}

// ---- the transaction handler ----------------------------------------------------------------

// A request that carries only its name and URI.
class NamedRequest : public Holdwell::UnknownImplBase, public Askwell::IDynamicRequest
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    bool ContainsParam(const Textura::LightStringT<char16_t>&) const override { return false; }
    void Execute() override {}
    String GetName() const override { return name; }
    String GetNamespace() const override { return {}; }
    Askwell::QueryValue GetParam(const Textura::LightStringT<char16_t>&) const override { return {}; }
    Holdwell::CoPtrC<ZEPT::IProperties> GetParams() const override { return {}; }
    Askwell::QueryValue GetResult(const Textura::LightStringT<char16_t>&) const override { return {}; }
    Holdwell::CoPtrC<ZEPT::IProperties> GetResults() const override { return {}; }
    // Fixed, and SetURI ignores its argument, so the text for an unknown request can be compared
    // with this URI in it.
    String GetURI() const override { return String(u"Kelmar/TransactionService"); }
    void SetName(const String& value) override { name = value; }
    void SetNamespace(const String&) override {}
    void SetParam(const String&, const Askwell::QueryValue&) override {}
    void SetParams(Holdwell::CoPtr<ZEPT::IEditProperties>) override {}
    void SetURI(const String&) override {}

    // Public so that the test can set it without going through the interface; GetName hands it to
    // the handler, which chooses its answer by it.
    String name;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<Askwell::IDynamicRequest>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// A table of request names, with and without a result set from the caller. "(none)" in the last
// column means that the caller's null pointer is still null afterwards. The name is matched with
// its case: "intransaction" counts as unknown, just as the empty name does.
TEST(TransactionHandler, AnswersInTransactionRefusesTheOtherThreeAndNamesUnknownRequests)
{
    const Holdwell::CoPtr<Askwell::IDynamicRequestHandler> handler =
        KelmarFile::CreateDynamicRequestHandler_TransactionService(nullptr);
    const struct
    {
        const char16_t* name;
        bool withX;
        const char* raised; // empty: answered
        const char* results;
    } rows[] = {
        {u"InTransaction", false, "", "Result=false"},
        {u"InTransaction", true, "", "X=x,Result=false"},
        {u"BeginTransaction", true,
         "DynamicRequestHandler::ExecuteRequest_BeginTransaction is not implemented", "X=x"},
        {u"CommitTransaction", false,
         "DynamicRequestHandler::ExecuteRequest_CommitTransaction is not implemented", "(none)"},
        {u"RollbackTransaction", true,
         "DynamicRequestHandler::ExecuteRequest_RollbackTransaction is not implemented", "X=x"},
        {u"intransaction", false,
         "Could not handle request 'intransaction' in the context of URI='Kelmar/TransactionService'",
         "(none)"},
        {u"", false, "Could not handle request '' in the context of URI='Kelmar/TransactionService'",
         "(none)"},
    };
    for (const auto& row : rows) {
        const Holdwell::CoPtr<NamedRequest> request(new Holdwell::UnknownImplT<NamedRequest>);
        request->name = row.name;
        // Left null when the row says so. The first row then expects "Result=false", so the
        // handler creates a set when it has an answer to store, while the requests that raise
        // create none.
        Holdwell::CoPtr<ZEPT::IEditProperties> results;
        if (row.withX) {
            results = ZEPT::CreateEditProperties();
            // A property from the caller, to see that it is still there after the call: with it
            // InTransaction gives "X=x,Result=false", its answer being added behind.
            results->SetProperty(u"X", ZEPT::VariantValue(String(u"x")));
        }
        const ZEPT::IEditProperties* before = results.Get();
        // RaisedTextOr gives the empty text when nothing is raised, so answered and refused rows
        // can share one comparison.
        const std::string raised = KelmarTest::RaisedTextOr(
            [&] {
                handler->HandleRequest(results, Holdwell::CoPtrC<Askwell::IDynamicRequest>(request),
                                       Holdwell::CoPtr<IUnknown>());
            },
            "");
        const std::string what = KelmarTest::U8(String(row.name));
        EXPECT_EQ(raised, row.raised) << what;
        EXPECT_EQ(results ? KelmarTest::RowText(KelmarTest::Row(results)) : "(none)", row.results) << what;
        if (row.withX) {
            // Equal content would not be enough: the pointer must be the same, so that others who
            // hold the caller's set see the result too.
            EXPECT_EQ(results.Get(), before) << what << ": the caller's set is kept";
        }
    }
}

} // namespace
} // namespace KelmarFileTest
