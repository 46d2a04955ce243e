// The server's index service in a started server over SQLite with real index files:
// the registry and opening, the background indexing from a save to the live index,
// the judging of the indexer's failures, the thread's stop, the recovery and the
// repair. The server log is read through the host's log callback.
#include "kelmarnetsrv_documenttesting.h"
#include "kelmarnetsrv_indexservicetesting.h"

#include <kelmardb_dbindexservicebase.h>

#include <Faulter_Errors.h>
#include <KelmarIdxStream_IndexErrors.h>
#include <KelmarIdxStream_IndexFiles.h>
#include <Loomtrace_ThreadDebugger.h>
#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <limits>
#include <set>
#include <thread>

namespace {

using namespace KelmarNetSrvTest;

// Drives the index service through a store helper shared by the fixtures: tests register index
// entries, save documents or queue jobs, then check log lines, files and index content. In the
// background tests a save or a delete becomes a queued job, the indexer thread works the queue,
// and its failures are collected until a call judges them. That work runs on another thread, so
// tests wait for a log line before they look into an index, and lock the indexing when jobs must
// stay queued. Recovery and repair are called directly on the test's thread. Taking the log
// empties it, so exact comparisons cover the lines since the last take.
class IndexService : public ::testing::Test, public IndexServiceStore
{
protected:
    void SetUp() override { Start(); }
    // The lines logged from here on.
    void Mark() { log.Take(); }
};

// ---- registry and opening -----------------------------------------------------------------

TEST_F(IndexService, TheRegistryListsItsEntriesWithTheirDescriptionsAndLiveMarks)
{
    // Three entries that differ in one point each: a live one without a description, one whose id
    // differs in case alone and is not live, and a live one whose definition does not exist.
    Indexes()->SyncRemoteIndexDefinition(Proxy("Main", true, ""), IndexPath("Main"));
    Indexes()->SyncRemoteIndexDefinition(Proxy("main", false, "Second"), IndexPath("main"));
    Indexes()->SyncRemoteIndexDefinition(Proxy("Odd", true, "", "NoSuchDef"), IndexPath("Odd"));
    KelmarDoc::IIndexService::IndexProxies all;
    Indexes()->DiscoverRemoteIndexes(all);
    ASSERT_EQ(all.Count(), 3);
    EXPECT_EQ(U8(all[0]->GetID()), "Main");
    EXPECT_EQ(U8(all[0]->GetDescription()), "Main index") << "the definition's label";
    EXPECT_EQ(U8(all[1]->GetID()), "main") << "ids are compared exactly";
    EXPECT_EQ(U8(all[2]->GetDescription()), "") << "an unknown definition leaves it empty";
    KelmarDoc::IIndexService::IndexProxies live;
    Indexes()->DiscoverLiveRemoteIndexes(live);
    // The entry "main" is not live, so "Odd" moves up from position 2 in the full list to position
    // 1 here.
    ASSERT_EQ(live.Count(), 2);
    EXPECT_EQ(U8(live[1]->GetID()), "Odd");

    // "Live" with a text that is no boolean is not live.
    {
        // The block edits the stored registry directly, so it needs a connection reserved for this
        // thread. Both the reservation and the storage object end with the block, before the
        // service is asked again.
        const Tablora::ReserveConnectionForThread reservation(
            server->GetSession()->GetServices()->GetService<Tablora::IConnectionProvider>());
        const KelmarStorage::SingularStoragePtr storage = KelmarStorage::SingularStorage::Load(
            KelmarStorage::SingularStorage::EnvironmentPtrC(server->GetSession()->GetServices().Get(), true),
            String(u"Indexes"), KelmarUser::UserID(), true);
        KelmarStorage::SingularStorage::BlockPtr files, entry;
        ASSERT_TRUE(storage->FindBlockByPath(String(u"IndexFiles"), files,
                                             KelmarStorage::SingularStorage::BlockPtr()));
        ASSERT_TRUE(storage->FindChildBlockByName(String(u"Main"), entry, files));
        // Written past the service, which therefore has no notice that its entry for "Main" has
        // changed.
        storage->SetProperty(String(u"Live"), String(u"maybe"), entry);
        storage->Save(Markwell::XMLUTF8);
    }
    // Repeats the values "main" already has. The entry stays as it is, but the sync makes the next
    // discovery read the store again, and that is how the "maybe" written above comes to light:
    // "Main" drops out and one live entry is left.
    Indexes()->SyncRemoteIndexDefinition(Proxy("main", false, "Second"), IndexPath("main"));
    Indexes()->DiscoverLiveRemoteIndexes(live);
    ASSERT_EQ(live.Count(), 1);
    EXPECT_EQ(U8(live[0]->GetID()), "Odd");

    Indexes()->EmptyRemoteIndexDefinitions();
    Indexes()->DiscoverRemoteIndexes(all);
    EXPECT_EQ(all.Count(), 0);
}

TEST_F(IndexService, ASyncWithTheSameValuesSavesNothingButTheNextDiscoveryReadsAgain)
{
    Register("Main");
    const auto changeDate = [&] {
        return Column(*database, u"SELECT CHDATE FROM OBJMODEL WHERE PATH='Indexes'");
    };
    const Lines before = changeDate();
    ASSERT_EQ(before.size(), 1u);
    // Waits longer than a second so that a save would show in CHDATE even if the date is kept in
    // whole seconds. With a shorter wait an unwanted save could leave the same text and the
    // comparison would pass.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    Register("Main");
    EXPECT_EQ(changeDate(), before);
    KelmarDoc::IIndexService::IndexProxies all;
    // This discovery reads the old description first, so the one after the rename proves that a
    // sync replaces what an earlier discovery has read.
    Indexes()->DiscoverRemoteIndexes(all);
    Indexes()->SyncRemoteIndexDefinition(Proxy("Main", true, "Renamed"), IndexPath("Main"));
    Indexes()->DiscoverRemoteIndexes(all);
    ASSERT_EQ(all.Count(), 1);
    EXPECT_EQ(U8(all[0]->GetDescription()), "Renamed");
}

TEST_F(IndexService, AnIndexOpensOnceIsSharedAndLocalIndexesAreRefused)
{
    Register("Main");
    Register("main", false);
    Mark();
    const auto first = Open("Main");
    ASSERT_FALSE(first.IsNull());
    // With no cache sizes configured the first open reports one line for each of the seven read
    // caches. The comparison is exact, so the order of the lines and the absence of others are
    // checked too.
    EXPECT_EQ(log.Take(),
              (Lines{
                  "Invalid value for Sections cache size. Default value is used instead.",
                  "Invalid value for Descriptors cache size. Default value is used instead.",
                  "Invalid value for Descriptors by id cache size. Default value is used instead.",
                  "Invalid value for Block infos cache size. Default value is used instead.",
                  "Invalid value for Block infos by id cache size. Default value is used instead.",
                  "Invalid value for Zones cache size. Default value is used instead.",
                  "Invalid value for Zones by id cache size. Default value is used instead.",
              }));
    EXPECT_EQ(Open("Main").Get(), first.Get());
    EXPECT_TRUE(log.Take().empty()) << "the second open touches nothing";
    EXPECT_NE(Open("main").Get(), first.Get());
    EXPECT_TRUE(Open("Nothing").IsNull());
    // "Main" and "main" are two entries in the table of open indexes; the unknown "Nothing" gave
    // null and left no entry behind.
    EXPECT_EQ(Indexes()->GetOpenIndexCount_(), 2);

    // The size is taken up when an index is opened. An index that is already open would be handed
    // out again unchanged, so all are closed before "Main" is opened with the new value.
    server->m_SectionsReadCacheSize = 5000;
    Indexes()->CloseAllRemoteIndexes();
    EXPECT_EQ(Indexes()->GetOpenIndexCount_(), 0);
    Mark();
    Open("Main");
    ASSERT_FALSE(log.Peek().empty());
    EXPECT_EQ(log.Peek()[0], "Laddera Sections cache size is 5000.");

    EXPECT_EQ(
        KelmarTest::RaisedText([&] { Indexes()->OpenLocalIndex(String(u"Main"), KelmarDoc::liomOpen); }),
        "Local indexes are not supported by middle-tier server");
    // The overload that takes a proxy does open a local index, while the one that takes an id
    // refuses. The result belongs to the caller: the count below stays at 1, which is the "Main"
    // opened again above.
    const Holdwell::CoPtrC<KelmarIdx::ILocalIndexProxy> local(Holdwell::CoPtr<KelmarIdx::ILocalIndexProxy>(
        KelmarIdx::LocalIndexProxy::Create(W(folder.Path("local.kix").string()), u"Local", u"Main", u"")));
    EXPECT_FALSE(Indexes()->OpenLocalIndex(local, KelmarDoc::liomOpenOrCreate).IsNull());
    EXPECT_EQ(Indexes()->GetOpenIndexCount_(), 1) << "not kept";
}

TEST_F(IndexService, TheFoldersOfTheIndexesAreListedOnceAndNotLiveOnesOnlyWhenAsked)
{
    std::filesystem::create_directories(folder.Path("other"));
    Register("A");
    Register("B");
    // "A" and "B" share the base folder and "C" lies in another one but is not live. That gives
    // one folder for the live indexes and two when the others are asked for as well.
    Indexes()->SyncRemoteIndexDefinition(Proxy("C", false), W(folder.Path("other/C.kix").string()));
    vosk::ArrayT<String> folders;
    Indexes()->GetIndexesFolders(folders, false);
    ASSERT_EQ(folders.Count(), 1);
    Indexes()->GetIndexesFolders(folders, true);
    EXPECT_EQ(folders.Count(), 2);
    // The base is the index's path without a file extension, and an unknown id gives an empty text
    // rather than an error.
    EXPECT_EQ(U8(Indexes()->GetIndexFilePathBase(String(u"A"))), folder.Path("A").string());
    EXPECT_EQ(U8(Indexes()->GetIndexFilePathBase(String(u"Nothing"))), "");
}

// ---- the routine check -------------------------------------------------------------------

// The check runs on its timer's thread, which serves no client: it reads the indexes
// registered in the store with the server's own logon, and its free-space guard
// watches their folder and the host's folders; a critical shortage stops the server.
TEST_F(IndexService, TheRoutineCheckOnItsTimersThreadReadsTheIndexesAndItsGuardStopsTheServer)
{
    Register("Main");
    // A new run reads the registry from the store, not from what the registration left.
    reservation.reset();
    // The fixture's own reservation is dropped before the stop, so it does not outlive the server
    // run in which it was made.
    server->Stop();
    Start();
    const std::filesystem::path store = folder.Path("store");
    std::filesystem::create_directory(store);
    vosk::ArrayT<String> host;
    host.Add(W(store.string()));
    server->SetHostWorkingFolders(host);
    // No amount of free space lies below zero, so with both limits at 0 the first tick has nothing
    // to report and the log must stay empty.
    server->m_WarningFreeSpace = 0;
    server->m_CriticalFreeSpace = 0;
    Mark();
    // Runs the check on a fresh thread, which has neither the logon nor the reservation of the
    // test's thread. The join ends the check before its effects are read, so no waiting is needed.
    const auto tick = [&] { std::thread([&] { server->RoutineCheckTimer_Timer(nullptr); }).join(); };
    tick();
    EXPECT_EQ(log.Take(), Lines{});
    const std::set<std::u16string> watched = server->GetWorkingFolders_();
    for (const std::filesystem::path& path :
         {std::filesystem::path(U8(IndexPath("Main"))).parent_path(), store})
        EXPECT_EQ(watched.count(std::u16string(W(path.string()).c_str())), 1u) << path;
    EXPECT_TRUE(server->IsRunning());

    // The largest 64-bit value lies above the free space of any real drive, so the second tick has
    // to find a critical shortage whatever machine the test runs on.
    server->m_CriticalFreeSpace = std::numeric_limits<std::uint64_t>::max();
    tick();
    EXPECT_FALSE(server->IsRunning());
    const Lines lines = log.Take();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().rfind("Critical: the drive containing folder '", 0), 0u) << lines.front();
}

// ---- background indexing --------------------------------------------------------------------

class BackgroundIndexing : public IndexService
{
protected:
    void SetUp() override
    {
        IndexService::SetUp();
        // The index has to be registered as live before the thread is started: a start that finds
        // no live index logs so and leaves the thread terminated, and the assertion below would
        // fail.
        Register("Main");
        Indexes()->StartIndexerThread();
        ASSERT_FALSE(Indexes()->IsIndexerThreadTerminated());
    }
};

TEST_F(BackgroundIndexing, ASavedDocumentReachesTheLiveIndexAndADeleteTakesItOut)
{
    Saved(1, u"alpha beta");
    // The log lines are the signal from the indexer thread. Asking the index before the
    // "successfully indexed" line would race with the job; after it the document is in the live
    // index.
    ASSERT_TRUE(WaitFor("Document queued for indexing:  " + Quoted(1)));
    ASSERT_TRUE(WaitFor("Document successfully indexed: " + Quoted(1)));
    EXPECT_TRUE(Holds("Main", 1));
    AsClient(u"U-OTTO", [&] { Service().DeleteDocument(Def(), Key(1)); });
    ASSERT_TRUE(WaitFor("Document queued for unindexing:  " + Quoted(1)));
    ASSERT_TRUE(WaitFor("Document successfully unindexed: " + Quoted(1)));
    EXPECT_FALSE(Holds("Main", 1));
}

// The same through the requests of a client over HTTP: a "SaveDocument" is indexed
// again, a "DeleteDocument" takes the deed out of the live index.
TEST_F(BackgroundIndexing, ASaveAndADeleteOverHttpReachTheLiveIndex)
{
    Saved(1, u"alpha");
    ASSERT_TRUE(WaitFor("Document successfully indexed: " + Quoted(1)));
    const int port = server->_GetPortNumber();
    const LoggedOnClient kim = LogOn(*server, u"U-KIM");
    const auto send = [&](const std::string& type, const std::string& inside) {
        // The session id of the logged-on client travels in a header of each request, so the three
        // requests below run in the same session.
        Headers headers = Framework();
        headers.emplace_back("X-Kelmar-Session-ID", kim.sessionID);
        return Post(port, "", headers, Envelope(type, inside, std::string()));
    };
    const std::string key = U8(Key(1).GetText());
    const std::string got = send("GetDocument", "<Document Key=\"" + key + "\"/>").body;
    // Cuts the whole document element out of the answer to send it back. The search for the end
    // goes backwards and finds the start of the last closing tag; that tag is 14 characters long,
    // so end + 14 is the position just behind it.
    const std::size_t begin = got.find("<kx:Document ");
    const std::size_t end = got.rfind("</kx:Document>");
    ASSERT_TRUE(begin != std::string::npos && end != std::string::npos) << got;
    std::string document = got.substr(begin, end + 14 - begin);
    // "alpha" is the title saved above. Its first occurrence is replaced by a word of the same
    // five letters, so the document sent back differs from the stored one in its content.
    const std::size_t title = document.find("alpha");
    ASSERT_NE(title, std::string::npos) << document;
    document.replace(title, 5, "gamma");

    const Answer saved =
        send("SaveDocument", "<SaveDocument DocumentStatus=\"dsUpdated\">" + document + "</SaveDocument>");
    ASSERT_EQ(saved.status, 200) << saved.body;
    // The log still holds the lines of the first save, so the wait is for the second occurrence.
    // Without the 2 it would be satisfied at once by the old line.
    ASSERT_TRUE(WaitFor("Document queued for indexing:  " + Quoted(1), 2));
    ASSERT_TRUE(WaitFor("Document successfully indexed: " + Quoted(1), 2));
    EXPECT_TRUE(Holds("Main", 1));

    const Answer deleted = send("DeleteDocument", "<Document Key=\"" + key + "\"/>");
    ASSERT_EQ(deleted.status, 200) << deleted.body;
    ASSERT_TRUE(WaitFor("Document queued for unindexing:  " + Quoted(1)));
    ASSERT_TRUE(WaitFor("Document successfully unindexed: " + Quoted(1)));
    EXPECT_FALSE(Holds("Main", 1));
}

TEST_F(BackgroundIndexing, SavesThatQueueNothing)
{
    // A thread that holds an index lock.
    AsClient(u"U-OTTO", [&] {
        // The lock lasts to the end of this lambda, so the save below happens while its own thread
        // holds it, and that save is not queued.
        const KelmarNetSrv::IndexLockForThread lock{
            Holdwell::CoPtr<KelmarNetSrv::IServerIndexService>(Indexes())};
        Stored(1, u"held");
    });
    // A document nobody may read: its save as the session reports it.
    const PersistentDocumentPtr locked = Saved(2, u"locked");
    ASSERT_TRUE(WaitFor("Document successfully indexed: " + Quoted(2)));
    // Changes the lock state directly in the table, after the document has been indexed in the
    // normal way. The server has no part in this update and can still hold the lock state it read
    // before.
    database->ExecuteCommand(
        String(u"UPDATE KNS_DEEDS SET LOCKSTATE=2, LOCKSESSIONID='U-WOLF' WHERE DOCKEY='") +
        Key(2).GetText() + u"'");
    Mark();
    AsClient(u"U-OTTO", [&] {
        // Makes the service drop the lock state it may hold for the document, so that the call
        // below judges by the values just written to the table.
        Service().InvalidateDocumentLockInfo(Key(2));
        Indexes()->AfterSaveDocument(locked);
    });
    // One cannot wait for a line that must not come. This later save serves as a marker: jobs are
    // taken in order, so once document 3 is indexed, a job queued before it would have left its
    // lines as well.
    Saved(3, u"marker");
    ASSERT_TRUE(WaitFor("Document successfully indexed: " + Quoted(3)));
    EXPECT_EQ(Count("Document queued for indexing:  " + Quoted(1)), 0);
    EXPECT_EQ(Count("Document queued for indexing:  " + Quoted(2)), 0);
    EXPECT_FALSE(Holds("Main", 1));
}

TEST_F(BackgroundIndexing, TwoSavesBeforeTheThreadRunsAreOneJob)
{
    // Keeps the thread from taking the first job before the second save arrives. Otherwise the two
    // saves could be worked as two jobs.
    Indexes()->LockIndexing();
    const PersistentDocumentPtr document = Saved(1, u"first");
    AsClient(u"U-OTTO", [&] {
        document->GetRootBlock()->SetChildFieldValue(u"TITLE", String(u"second"));
        document->Save(Markwell::XMLUTF8);
    });
    // Both saves log that they were queued, but the second meets a waiting job with the same key,
    // so the queue still counts one.
    EXPECT_EQ(Count("Document queued for indexing:  " + Quoted(1)), 2);
    EXPECT_EQ(Indexes()->GetIndexingJobCount(), 1);
    // Gives the thread time to take the job in case the lock does not hold it back. The check
    // after it is about something not happening, so it needs such a span.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(Count("Document successfully indexed: " + Quoted(1)), 0) << "locked";
    Indexes()->UnLockIndexing();
    ASSERT_TRUE(WaitFor("Document successfully indexed: " + Quoted(1)));
    // A second job for the same key would run right after the first. The pause lets its line
    // appear, so that the count of 1 says something.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Count("Document successfully indexed: " + Quoted(1)), 1);
}

TEST_F(BackgroundIndexing, AStopWritesTheWaitingJobsAndAStartReadsThemBackInOrder)
{
    Indexes()->LockIndexing();
    for (int number = 1; number <= 300; ++number)
        Indexes()->AsyncIndexDocument(Key(number));
    Indexes()->UnLockIndexing();
    Indexes()->LockIndexing();
    // The stop saves the waiting jobs to the jobs file, which is what the next start reads. The
    // existence of the file is checked while the indexing is still locked.
    Indexes()->StopIndexerThread(10000);
    ASSERT_TRUE(std::filesystem::exists(jobsFile));
    Indexes()->UnLockIndexing();
    Mark();
    Indexes()->StartIndexerThread();
    Indexes()->LockIndexing();
    ASSERT_TRUE(WaitFor("Reading indexer jobs finished."));
    // Holding the thread object keeps it alive while its own job count is read below.
    const Holdwell::CoPtr<KelmarNetSrv::IndexerThread> thread = Indexes()->GetIndexerThread_();
    const Lines lines = log.Peek();
    std::vector<std::string> queued;
    // The prefix ends with two spaces and is 31 characters long, so cutting it off leaves just the
    // quoted key. The keys then have to come in the order 1 to 300 in which they were queued
    // before the stop.
    for (const std::string& line : lines)
        if (line.rfind("Document queued for indexing:  ", 0) == 0)
            queued.push_back(line.substr(31));
    ASSERT_EQ(queued.size(), 300u);
    for (int number = 1; number <= 300; ++number)
        EXPECT_EQ(queued[number - 1], Quoted(number));
    EXPECT_EQ(thread->GetJobCount(), 300);
    Indexes()->UnLockIndexing();
}

// Three live indexes, the second of them in a folder that cannot be made: every
// document reaches the first, never the third, fails three times and leaves the
// queue; the next document is taken all the same.
TEST_F(BackgroundIndexing, ADocumentThatKeepsFailingIsSkippedAfterThreeTriesAndTheNextIsIndexed)
{
    // A regular file takes the name that the index "Bad" needs for its folder. The folder can
    // never be created, so each try to open that index fails the same way.
    KelmarTest::WriteFile(folder.Path("plain"), "a file, not a folder");
    Indexes()->SyncRemoteIndexDefinition(Proxy("Bad", true), W(folder.Path("plain/Bad.kix").string()));
    Register("Third");
    Saved(1, u"one");
    Saved(2, u"two");
    ASSERT_TRUE(WaitFor("Indexer thread skipped a problematic job with DocKey=" + Quoted(1)));
    ASSERT_TRUE(WaitFor("Indexer thread skipped a problematic job with DocKey=" + Quoted(2)));
    // The success line needs all live indexes to take the document. "Main" comes first and holds
    // it, yet the line is never written because "Bad" fails after it.
    EXPECT_EQ(Count("Document successfully indexed: " + Quoted(1)), 0);
    EXPECT_TRUE(Holds("Main", 1));
    EXPECT_TRUE(Holds("Main", 2));
    EXPECT_FALSE(Holds("Third", 1));
    EXPECT_EQ(Indexes()->GetIndexingJobCount(), 0);
    Mark();
    // The thread has only collected its failures so far. This call, made here on the test's
    // thread, judges them, writes the log lines and stops the indexer.
    Indexes()->HandleIndexerThreadExceptions();
    // The index that cannot be made is a damaged one: no backup repairs it, so the
    // thread stops.
    const Lines lines = log.Take();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("Critical error in indexer thread: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines.back(), "Indexer thread has been stopped.");
    const std::string problems = KelmarTest::ReadFile(folder.Path("jobs_Problematic_Jobs.xml"));
    EXPECT_NE(problems.find(U8(Key(1).GetText())), std::string::npos);
}

// The queue on the server's environment: 1,200 jobs keep their order across the
// unload files, one waiting job per key, and the job handed out stays until removed.
TEST_F(IndexService, TheQueueKeepsItsOrderAcrossItsUnloadFilesAndTheJobHandedOut)
{
    const Holdwell::CoPtr<KelmarNetSrv::IIndexQueue> queue =
        KelmarNetSrv::CreateIndexQueue(server->GetSession()->GetServices().Get());
    for (int number = 1; number <= 1200; ++number)
        queue->Enqueue(KelmarNetSrv::jtIndexing, Key(number));
    // The list of unload files is not part of the queue's interface, so the test goes to the
    // implementing class for it.
    const auto* impl = dynamic_cast<KelmarNetSrv::IndexQueue*>(queue.Get());
    ASSERT_NE(impl, nullptr);
    const std::vector<String> files = impl->GetUnloadFiles_();
    // The 1,200 jobs do not all stay in memory: the earlier ones lie in two files and the rest
    // wait in memory. The job count covers both places.
    EXPECT_EQ(files.size(), 2u);
    EXPECT_EQ(queue->GetJobCount(), 1200);
    // A key queued again while it waits in memory moves to the end.
    queue->Enqueue(KelmarNetSrv::jtUnindexing, Key(1100));
    EXPECT_EQ(queue->GetJobCount(), 1200);
    KelmarNetSrv::IndexerThreadJobType type = KelmarNetSrv::jtUnknown;
    KelmarDef::DocKey key;
    std::vector<int> order;
    for (int step = 0; queue->PeekJob(type, key); ++step) {
        if (step == 0) {
            // The head handed out is not replaced by a new job of its key.
            queue->Enqueue(KelmarNetSrv::jtIndexing, Key(1));
            KelmarDef::DocKey again;
            // Peeking does not take the job out. A second peek before the removal has to give the
            // same key, although a new job for that key has been queued in between.
            ASSERT_TRUE(queue->PeekJob(type, again));
            EXPECT_EQ(U8(again.GetText()), U8(key.GetText()));
        }
        // The number begins after the first eight characters of the key's text.
        order.push_back(std::stoi(U8(key.GetText()).substr(8)));
        queue->RemoveJob();
    }
    // The 1,200 jobs plus the second one for key 1 give 1,201. The order is 1 to 1099, then 1101
    // to 1200 one place earlier because 1100 moved away, then 1100 at position 1199 and key 1
    // again at position 1200.
    ASSERT_EQ(order.size(), 1201u);
    for (int i = 0; i < 1099; ++i)
        EXPECT_EQ(order[i], i + 1);
    EXPECT_EQ(order[1099], 1101);
    EXPECT_EQ(order[1198], 1200);
    EXPECT_EQ(order[1199], 1100);
    EXPECT_EQ(order[1200], 1) << "queued again while handed out";
    for (const String& file : files)
        EXPECT_FALSE(std::filesystem::exists(U8(file))) << "read back and gone";
    // On an empty queue the peek returns false and resets both outputs, so a caller does not go on
    // with the type and key of the job before.
    EXPECT_FALSE(queue->PeekJob(type, key));
    EXPECT_EQ(type, KelmarNetSrv::jtUnknown);
    EXPECT_TRUE(key.IsEmpty());
}

// ---- the judging of failures ------------------------------------------------------------

Faulter::ExceptionInfoPtr IndexFailure(KelmarIdxStream::ExceptionSeverityEnum severity)
{
    // Makes the failure by really throwing and catching it twice: an inner error with the text
    // "broken file" and around it an index exception with the wanted severity. The judging goes by
    // the severity, while the log shows the inner text.
    const Faulter::ExceptionInfoPtr cause =
        KelmarTest::Raised([] { Faulter::ThrowException("broken file"); });
    return KelmarTest::Raised([&] { KelmarIdxStream::ThrowIndexException(cause, severity); });
}

TEST_F(BackgroundIndexing, FailuresAreJudgedByTheirKind)
{
    // Gives a failure the shape in which document jobs report it, with the document's key, the
    // index and the kind of work. The index is the first live one, which is "Main" in this
    // fixture.
    const auto wrap = [&](Faulter::ExceptionInfoPtr inner, int number) {
        KelmarDoc::IIndexService::IndexProxies live;
        Indexes()->DiscoverLiveRemoteIndexes(live);
        return Faulter::ExceptionInfoPtr(new KelmarDB::IndexDocumentExceptionInfo(
            std::move(inner), Key(number), Holdwell::CoPtrC<KelmarIdx::IIndexProxy>(live[0]),
            KelmarDB::IndexDocumentExceptionInfo::itIndex));
    };
    Mark();
    // A manipulation error concerns one document and not the index file. It is logged as
    // non-critical, the job is noted as a problematic one, and neither a repair nor a stop
    // follows.
    Indexes()->AddIndexerThreadExceptionInfo(wrap(IndexFailure(KelmarIdxStream::esManipulation), 1));
    Indexes()->HandleIndexerThreadExceptions();
    EXPECT_EQ(log.Take(), (Lines{"Non-critical error in indexer thread: broken file"}));
    EXPECT_TRUE(std::filesystem::exists(folder.Path("jobs_Problematic_Jobs.xml"))) << "the first at once";

    // A damaged index file without a backup: the repair fails and the thread stops.
    Indexes()->AddIndexerThreadExceptionInfo(wrap(IndexFailure(KelmarIdxStream::esPhysicalRead), 2));
    Indexes()->HandleIndexerThreadExceptions();
    const Lines lines = log.Take();
    // The stop may log lines of its own between "Stopping" and "has been stopped", so the test
    // fixes the first four lines and the last one and asks for at least five.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Critical error in indexer thread: broken file");
    EXPECT_EQ(lines[1], "Index repairment started: 'Index'");
    EXPECT_EQ(lines[2],
              "Error while repairing index: Index repairment failed - there is no valid backup for index: "
              "'Index'");
    EXPECT_EQ(lines[3], "Stopping indexer thread...");
    EXPECT_EQ(lines.back(), "Indexer thread has been stopped.");
    EXPECT_TRUE(Indexes()->IsIndexerThreadTerminated());

    // The case before has stopped the thread, so it is started again and the lines of that start
    // are dropped.
    Indexes()->StartIndexerThread();
    Mark();
    // An abort comes without a document or an index around it. There is nothing to repair, so it
    // counts as critical and leads straight to the stop.
    Indexes()->AddIndexerThreadExceptionInfo(KelmarTest::Raised([] { Faulter::Abort(); }));
    Indexes()->HandleIndexerThreadExceptions();
    const Lines aborted = log.Take();
    ASSERT_FALSE(aborted.empty());
    EXPECT_EQ(aborted[0].rfind("Critical error in indexer thread: ", 0), 0u);
    EXPECT_NE(aborted[0].find("Indexing thread will be stopped."), std::string::npos);
    EXPECT_TRUE(Indexes()->IsIndexerThreadTerminated());
}

// A damaged index file with a valid backup: the index is repaired and the thread
// goes on.
TEST_F(BackgroundIndexing, AReadFailureWithABackupRepairsTheIndex)
{
    Saved(1, u"alpha");
    ASSERT_TRUE(WaitFor("Document successfully indexed: " + Quoted(1)));
    // The indexer must not write to the files while they are copied. Closing the indexes next lets
    // go of the files, so that the copies are complete.
    Indexes()->LockIndexing();
    Indexes()->CloseAllRemoteIndexes();
    std::filesystem::create_directories(folder.Path("backup"));
    // The files of an index share the stem "Main" and differ in their extension. The walk does not
    // go into subfolders, and the new "backup" folder has another stem, so it is passed over.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path("")))
        if (entry.path().stem() == "Main")
            std::filesystem::copy_file(entry.path(), folder.Path("backup") / entry.path().filename());
    Indexes()->SetBackupIndexFolder(W(folder.Path("backup").string()));
    KelmarDoc::IIndexService::IndexProxies live;
    Indexes()->DiscoverLiveRemoteIndexes(live);
    Indexes()->AddIndexerThreadExceptionInfo(Faulter::ExceptionInfoPtr(
        new KelmarDB::IndexDocumentExceptionInfo(IndexFailure(KelmarIdxStream::esPhysicalRead), Key(1),
                                                 Holdwell::CoPtrC<KelmarIdx::IIndexProxy>(live[0]),
                                                 KelmarDB::IndexDocumentExceptionInfo::itIndex)));
    Mark();
    Indexes()->HandleIndexerThreadExceptions();
    // The repair succeeds, so no stop lines follow and the thread is still running afterwards. The
    // index is named by its description, "Index".
    EXPECT_EQ(log.Take(),
              (Lines{"Critical error in indexer thread: broken file", "Index repairment started: 'Index'",
                     "Index repairment successfully finished: 'Index'"}));
    EXPECT_FALSE(Indexes()->IsIndexerThreadTerminated());
    Indexes()->UnLockIndexing();
    EXPECT_TRUE(Holds("Main", 1)) << "the backup's content";
}

TEST_F(BackgroundIndexing, OneDocumentsFailuresAreOneProblematicJob)
{
    KelmarDoc::IIndexService::IndexProxies live;
    Indexes()->DiscoverLiveRemoteIndexes(live);
    // The same failure is reported a thousand times. The first report is written to the file at
    // once; the rest have the same key and type and add no further entry.
    for (int i = 0; i < 1000; ++i)
        Indexes()->AddProblematicJob(KelmarDB::IndexDocumentExceptionInfo::IndexingTypeEnum(0), Key(7));
    Indexes()->AddProblematicJob(KelmarDB::IndexDocumentExceptionInfo::itUnindex, Key(8));
    const std::filesystem::path file = folder.Path("jobs_Problematic_Jobs.xml");
    std::string text = KelmarTest::ReadFile(file);
    EXPECT_EQ(text.find(U8(Key(8).GetText())), std::string::npos) << "the second waits for the next flush";
    // The job for key 8 has been waiting in memory and reaches the file with this flush, where the
    // type itUnindex appears as jtUnindexing.
    Indexes()->FlushProblematicJobs();
    text = KelmarTest::ReadFile(file);
    EXPECT_NE(text.find("Value=\"" + U8(Key(8).GetText()) + "\" Type=\"jtUnindexing\""), std::string::npos);
    const std::string seven = "Value=\"" + U8(Key(7).GetText()) + "\"";
    EXPECT_NE(text.find(seven), std::string::npos);
    // Searches on from just behind the first match. Finding nothing there proves that the thousand
    // reports left a single entry.
    EXPECT_EQ(text.find(seven, text.find(seven) + 1), std::string::npos);
}

TEST_F(BackgroundIndexing, TheClientCountSetsThePriorityAndAStartWithoutLiveIndexesStartsNothing)
{
    Mark();
    // The priority changes on exactly two steps: from 0 to 1 clients it goes down, from 1 to 0 it
    // goes back up. The other steps, 0 to 2 among them, log nothing.
    const struct
    {
        int from, to;
        Lines lines;
    } cases[] = {
        {0, 1, {"Indexer thread priority decreased to Low"}},    {1, 2, {}}, {2, 1, {}}, {0, 2, {}},
        {1, 0, {"Indexer thread priority increased to Normal"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        Indexes()->ClientTokensChanged(c.from, c.to);
        EXPECT_EQ(log.Take(), c.lines);
    }
    Indexes()->StartIndexerThread();
    EXPECT_EQ(log.Take(), (Lines{"Starting indexer thread...", "Indexer thread has been started."}));
    Indexes()->StopIndexerThread(10000);
    // Registers the sole index again as not live. The next start finds no live index, says so and
    // leaves the thread terminated.
    Register("Main", false);
    Mark();
    Indexes()->StartIndexerThread();
    EXPECT_EQ(log.Take(),
              (Lines{"Starting indexer thread...",
                     "There are no live global indexes defined. Indexer thread has not been started."}));
    EXPECT_TRUE(Indexes()->IsIndexerThreadTerminated());
}

// A job step held for 3 s: the stop logs that it waits, returns after the step, and
// the jobs file is written; a restart during a step waits for it without that line.
TEST_F(BackgroundIndexing, ConcurrencyAStopPastItsTimeWaitsForTheJobStepUnderWay)
{
    Saved(1, u"first");
    ASSERT_TRUE(WaitFor("Document successfully indexed: " + Quoted(1)));
    const auto index = Open("Main");
    std::thread holder;
    {
        // Holding the index's own lock holds the indexer inside its step.
        std::atomic<bool> held{false};
        holder = std::thread([&] {
            const Loomtrace::DbgThreadMutexLock lock(static_cast<IUnknown*>(index.Get()), "test", __LINE__);
            held = true;
            std::this_thread::sleep_for(std::chrono::seconds(3));
        });
        ASSERT_TRUE(KelmarTest::Eventually([&] { return held.load(); }));
    }
    // Both jobs are queued before the thread may take either, so the job for document 2 stands
    // ahead of the one for document 1.
    Indexes()->LockIndexing();
    Indexes()->AsyncIndexDocument(Key(2));
    Indexes()->AsyncIndexDocument(Key(1));
    Indexes()->UnLockIndexing();
    Saved(2, u"second");
    // The explicit job has logged this line once and the save logs it again, hence the second
    // occurrence.
    ASSERT_TRUE(WaitFor("Document queued for indexing:  " + Quoted(2), 2));
    // Gives the indexer time to take a job and run into the index's lock. The holder keeps that
    // lock for 3 s, so well over the 500 ms allowed to the stop are still left.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    Indexes()->StopIndexerThread(500);
    EXPECT_EQ(Count("Indexer thread has not stopped within 500 ms; waiting for its current job to end."), 1);
    // The stop does not give up after its time limit. It logs the line once, waits for the step to
    // end, and the thread is really finished when the call returns.
    EXPECT_TRUE(Indexes()->IsIndexerThreadTerminated());
    EXPECT_TRUE(std::filesystem::exists(jobsFile)) << "the job after the held one waits in the file";
    holder.join();

    Indexes()->StartIndexerThread();
    Mark();
    std::thread again([&] {
        const Loomtrace::DbgThreadMutexLock lock(static_cast<IUnknown*>(Open("Main").Get()), "test",
                                                 __LINE__);
        std::this_thread::sleep_for(std::chrono::seconds(2));
    });
    // Lets the second holder take the index's lock before the restart begins.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Indexes()->RestartIndexerThread();
    again.join();
    // This lock is held for 2 s, well within the 10,000 ms that the restart allows, so the waiting
    // line must not appear.
    EXPECT_EQ(Count("Indexer thread has not stopped within 10000 ms; waiting for its current job to end."),
              0);
    EXPECT_FALSE(Indexes()->IsIndexerThreadTerminated());
}

TEST_F(IndexService, ConcurrencyOpensAndClosesMeetCloseAllWithoutATornTable)
{
    for (const char* id : {"A", "B", "C", "D"})
        Register(id);
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    // Eight threads share four ids: threads 1 and 5 both work on "B", for example. The even ones
    // close what they open, which falls on "A" and "C"; the odd ones leave "B" and "D" to the
    // calls that close all.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            const std::string id(1, static_cast<char>('A' + t % 4));
            while (!stop.load()) {
                const auto index = Open(id);
                if (t % 2 == 0)
                    index->Close();
            }
        });
    for (int i = 0; i < 50; ++i)
        Indexes()->CloseAllRemoteIndexes();
    stop = true;
    for (std::thread& thread : threads)
        thread.join();
    // A thread may have opened an index after the last of the fifty rounds. Once the threads have
    // ended, one more call has to leave the table empty.
    Indexes()->CloseAllRemoteIndexes();
    EXPECT_EQ(Indexes()->GetOpenIndexCount_(), 0);
}

// ---- repair and deletion ------------------------------------------------------------------

TEST_F(IndexService, ADamagedIndexIsRepairedFromItsBackupOrMadeAnew)
{
    Register("Main", true, "");
    Indexes()->StartIndexerThread();
    Saved(1, u"alpha");
    ASSERT_TRUE(WaitFor("Document successfully indexed: " + Quoted(1)));
    // The thread is stopped and the index closed so that the files on disk hold the document and
    // nobody writes to them during the copy.
    Indexes()->StopIndexerThread(10000);
    Indexes()->CloseAllRemoteIndexes();
    // The backup: a copy of the index with the document.
    std::filesystem::create_directories(folder.Path("backup"));
    vosk::ArrayT<String> files;
    KelmarIdxStream::GetIndexFileNames(vosk::InserterT_<const String&>(vosk::ArrayInserterT<String>(&files)),
                                       W(folder.Path("Main").string()));
    // The list holds the names an index may have, and not each of them has to exist on disk, so
    // missing ones are passed over.
    for (int i = 0; i < files.Count(); ++i)
        if (std::filesystem::exists(U8(files[i])))
            std::filesystem::copy_file(U8(files[i]), folder.Path("backup") /
                                                         std::filesystem::path(U8(files[i])).filename());
    Indexes()->SetBackupIndexFolder(W(folder.Path("backup").string()));
    const auto damage = [&] {
        // An open index would simply be handed out again from the table. It has to be closed
        // first, so that the next open reads the file that is cut to zero length here.
        Indexes()->CloseAllRemoteIndexes();
        std::filesystem::resize_file(folder.Path("Main.IndexInfo"), 0);
    };
    // Without a description the repair names the index by its id.
    const Holdwell::CoPtrC<KelmarIdx::IIndexProxy> proxy(
        Holdwell::CoPtr<KelmarIdx::IIndexProxy>(Proxy("Main", true, "")));
    // The lines of the service's work, without the read-cache lines of each open.
    const auto work = [&] {
        Lines kept;
        for (const std::string& line : log.Take())
            if (line.rfind("Invalid value for ", 0) != 0)
                kept.push_back(line);
        return kept;
    };

    damage();
    Mark();
    const Tablora::ReserveConnectionForThread reservation(
        server->GetSession()->GetServices()->GetService<Tablora::IConnectionProvider>());
    // The open fails on the damaged file, the repair brings the files back from the backup, and
    // the caller gets a usable index. No error reaches the caller; the course of events shows in
    // the log alone.
    Holdwell::CoPtr<KelmarIdxStream::Index> index(Indexes()->SafeOpenRemoteIndex(proxy));
    Lines lines = work();
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(
        lines[0].rfind("While opening index with ID=\"Main\" the following critical error occured:\r\n", 0),
        0u)
        << lines[0];
    EXPECT_EQ(lines[1], "Trying to repair index...");
    EXPECT_EQ(lines[2], "Index repairment started: 'Main'") << "named by its id";
    EXPECT_EQ(lines[3], "Index repairment successfully finished: 'Main'");
    EXPECT_EQ(lines.back(), "New index has been created successfully.");
    Holdwell::CoPtr<KelmarIdxStream::IBlockInfo> info;
    // The last log line speaks of a new index, so finding document 1 is the proof that the content
    // came from the backup.
    EXPECT_TRUE(index->FindDocInfoByDocKey(Key(1), info)) << "the backup's content";
    EXPECT_FALSE(std::filesystem::exists(folder.Path("backup/temp")));

    // With the backup gone the same open takes its last resort: the repair fails, the damaged
    // files are deleted, and an empty index is created in their place.
    std::filesystem::remove_all(folder.Path("backup"));
    damage();
    Mark();
    index = Holdwell::CoPtr<KelmarIdxStream::Index>(Indexes()->SafeOpenRemoteIndex(proxy));
    lines = work();
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[1], "Trying to repair index...");
    EXPECT_EQ(lines[2], "Index repairment started: 'Main'");
    EXPECT_EQ(
        lines[3].rfind("Could not repair current index because of the following critical error:\r\n ", 0),
        0u);
    EXPECT_EQ(lines[4], "Deleting current index and creating a new one...");
    EXPECT_EQ(lines[5], "Current index has been deleted successfully.");
    EXPECT_EQ(lines[6], "New index has been created successfully.");
    EXPECT_TRUE(index->IsEmpty());

    Mark();
    // Called directly, a repair without a backup ends with its error line. It does not go on to
    // delete and create the index as the open above does.
    Indexes()->RestoreIndex(proxy);
    EXPECT_EQ(log.Take(),
              (Lines{"Index repairment started: 'Main'",
                     "Error while repairing index: Index repairment failed - there is no valid backup "
                     "for index: 'Main'"}));
    EXPECT_TRUE(KelmarIdxStream::ValidIndex(W(folder.Path("Main").string()))) << "the files stay";
    // A null proxy is answered with a log line and not with an exception, both for the repair and
    // for the deletion.
    Indexes()->RestoreIndex(nullptr);
    Indexes()->DeleteIndex(nullptr);
    EXPECT_EQ(log.Take(), (Lines{"Could not repair index since index access information is not present",
                                 "Could not delete index since index access information is not present"}));
}

// An index deleted while other threads open it: each open gets the old index or a
// new one, never an error, and the table ends with the new one.
TEST_F(IndexService, ConcurrencyADeleteClosesTheOpenIndexFirstWhileOthersOpenIt)
{
    Register("Main");
    Open("Main");
    const Holdwell::CoPtrC<KelmarIdx::IIndexProxy> proxy(
        Holdwell::CoPtr<KelmarIdx::IIndexProxy>(Proxy("Main", true)));
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::atomic<int> opens{0};
    std::vector<std::thread> openers;
    for (int t = 0; t < 4; ++t)
        openers.emplace_back([&] {
            while (!stop.load()) {
                Faulter::ExceptionInfoPtr error;
                // An exception that left a thread's function would end the whole process. It is
                // caught here and counted, so the test can report it after the join.
                Faulter::SafeExecuteCall(
                    [&] {
                        if (Open("Main").IsNull())
                            ++failures;
                    },
                    error);
                if (!error.IsNull())
                    ++failures;
                ++opens;
            }
        });
    // Each deletion meets four threads that keep opening the index, so it has to close the open
    // one first and the openers have to get along with the files going away.
    for (int i = 0; i < 20; ++i)
        Indexes()->DeleteIndex(proxy);
    stop = true;
    for (std::thread& opener : openers)
        opener.join();
    EXPECT_EQ(failures.load(), 0);
    // Without this check the test would also pass if the threads had never come to an open before
    // the stop.
    EXPECT_GT(opens.load(), 0);
    EXPECT_TRUE(Open("Main")->IsEmpty());
}

// ---- recovery -------------------------------------------------------------------------------

TEST_F(IndexService, TheRecoveryRebuildsAnEmptyIndexAndThenFindsItUpToDate)
{
    struct Counter
    {
        int count = 0;
        void Ended(KelmarNetSrv::Server*) { ++count; }
    } ended;
    server->OnAfterRecoveringIndexes.Bind<Counter, &Counter::Ended>(&ended);
    int& after = ended.count;
    Indexes()->RecoverIndexes();
    // The event at the end of a recovery is raised even when there is no live index to work on.
    EXPECT_EQ(after, 1) << "no live index";
    Register("Main");
    // More than the 100 documents after which an update pulses its transaction.
    for (int number = 1; number <= 120; ++number)
        Saved(number, u"title words");
    // Document 120 becomes unreadable, so the recovery has 120 - 1 = 119 documents to index.
    database->ExecuteCommand(String(u"UPDATE KNS_DEEDS SET LOCKSTATE=2 WHERE DOCKEY='") + Key(120).GetText() +
                             u"'");
    Mark();
    Indexes()->RecoverIndexes();
    Lines lines = log.Take();
    std::vector<std::string> kept;
    // Drops the lines for single documents and for the caches, whose number depends on the
    // documents and on the opens. What remains has fixed positions and can be compared by index.
    for (const std::string& line : lines)
        if (line.rfind("Document successfully indexed", 0) != 0 && line.rfind("Laddera", 0) != 0 &&
            line.rfind("Invalid value", 0) != 0)
            kept.push_back(line);
    ASSERT_GE(kept.size(), 6u) << ::testing::PrintToString(lines);
    EXPECT_EQ(kept[0], "Calculating number of documents to index...");
    EXPECT_EQ(kept[1], "Indexing all documents in the database");
    EXPECT_EQ(kept[2], "Indexing documents using external storage");
    EXPECT_EQ(kept[3], "Starting index external sorting phase");
    EXPECT_NE(std::find(kept.begin(), kept.end(), "Finished index external sorting phase"), kept.end());
    EXPECT_EQ(kept.back(), "Indexed 119 documents");
    EXPECT_EQ(kept[kept.size() - 2].rfind(
                  "Index (ID='Main', Description='Index') has been build successfully in ", 0),
              0u);
    // The lock file marks an index whose build is not finished, so a completed recovery must not
    // leave it behind.
    EXPECT_FALSE(std::filesystem::exists(folder.Path("Main.IndexFileLock")));
    EXPECT_EQ(after, 2);
    EXPECT_TRUE(Holds("Main", 1));
    EXPECT_FALSE(Holds("Main", 120)) << "nobody may read it";

    Mark();
    // Nothing has changed since the first run. The unreadable document is not counted as missing
    // either; otherwise each recovery would find work again.
    Indexes()->RecoverIndexes();
    lines = log.Take();
    EXPECT_EQ(lines, (Lines{"Calculating number of documents to index...",
                            "There were no documents to index (index is up to date)"}));
    EXPECT_FALSE(Indexes()->GetRecoveringIndexes());
}

// The host asks the recovery to end from its third question on (the first is asked
// before the index, the second at the first document).
struct TerminateFromThird
{
    int asked = 0;
    void Ask(KelmarNetSrv::Server*, bool& terminate) { terminate = ++asked >= 3; }
};

TEST_F(IndexService, ATerminateRequestEndsARebuildWithTheIndexDeletedAndAnUpdateWithWhatItIndexed)
{
    Register("Main");
    for (int number = 1; number <= 3; ++number)
        Saved(number, u"first words");
    const auto has = [](const Lines& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    TerminateFromThird host;
    server->OnQueryTerminate.Bind<TerminateFromThird, &TerminateFromThird::Ask>(&host);
    Mark();
    // The index is still empty, so this is a full rebuild. Ended halfway it would hold part of the
    // documents, so the index and its lock file are removed and no count is logged.
    Indexes()->RecoverIndexes();
    Lines lines = log.Take();
    EXPECT_TRUE(has(lines, "Indexing all documents in the database"));
    EXPECT_TRUE(has(lines, "Indexing process has been terminated by user."));
    EXPECT_FALSE(has(lines, "Indexed 1 documents"));
    EXPECT_TRUE(has(lines, "Deleted incomplete index file"));
    EXPECT_FALSE(std::filesystem::exists(folder.Path("Main.IndexFileLock")));

    // Takes the host's question away so that this recovery can run to its end. It gives the second
    // half of the test a complete index with documents 1 to 3.
    server->OnQueryTerminate = KelmarNetSrv::Server::QueryTerminateEvent();
    Indexes()->RecoverIndexes();
    ASSERT_TRUE(Holds("Main", 3));
    for (int number = 4; number <= 6; ++number)
        Saved(number, u"later words");
    // Starts the count of questions anew, so the request to end comes at the third question of
    // this recovery as well.
    host.asked = 0;
    server->OnQueryTerminate.Bind<TerminateFromThird, &TerminateFromThird::Ask>(&host);
    Mark();
    Indexes()->RecoverIndexes();
    lines = log.Take();
    // The host is a local of this test and is gone before the fixture's server is, so the event
    // must not keep pointing to it.
    server->OnQueryTerminate = KelmarNetSrv::Server::QueryTerminateEvent();
    EXPECT_TRUE(has(lines, "Indexing updated and new documents in the database"));
    EXPECT_TRUE(has(lines, "Indexing process has been terminated by user."));
    // An update keeps what it has indexed before the request. The test does not fix how many of
    // the three new documents that is and accepts one, two or three.
    EXPECT_TRUE(has(lines, "Indexed 1 documents") || has(lines, "Indexed 2 documents") ||
                has(lines, "Indexed 3 documents"))
        << ::testing::PrintToString(lines);
    EXPECT_TRUE(Holds("Main", 3)) << "the index keeps what it had";
}

TEST_F(IndexService, ALockFileLeftBehindMeansTheIndexIsBuiltAgain)
{
    Register("Main");
    Saved(1, u"alpha");
    Indexes()->RecoverIndexes();
    ASSERT_TRUE(Holds("Main", 1));
    Indexes()->CloseAllRemoteIndexes();
    // The index is complete and up to date at this point. The lock file alone makes the recovery
    // treat it as an unfinished build, delete it and index all documents again, where it would
    // otherwise find nothing to do.
    KelmarTest::WriteFile(folder.Path("Main.IndexFileLock"), KelmarNetSrv::kIndexFileLockText);
    Mark();
    Indexes()->RecoverIndexes();
    const Lines lines = log.Peek();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Deleted incomplete index file"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Indexing all documents in the database"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Indexed 1 documents"), lines.end());
    EXPECT_TRUE(Holds("Main", 1));
}

} // namespace

namespace {

// The same store with a "/" as delimiter in the index definition, so a title such as "north/river"
// becomes a descriptor "river" nested below "north".
class HierarchicalIndexService : public ::testing::Test, public IndexServiceStore
{
protected:
    HierarchicalIndexService() : IndexServiceStore(std::string(), " HierarchicalDescriptorDelimiter=\"/\"") {}
    void SetUp() override { Start(); }
};

// The rebuild of an index whose section splits values at a delimiter goes through the
// ordinary storage (no external phase) and holds what indexing one by one gives.
TEST_F(HierarchicalIndexService, ARebuildHoldsTheNestedDescriptorsOfIndexingOneByOne)
{
    Register("A");
    const char16_t* titles[] = {u"north/river", u"north/hill", u"south/river/mouth"};
    for (int number = 1; number <= 3; ++number)
        Saved(number, titles[number - 1]);
    log.Take();
    Indexes()->RecoverIndexes();
    const Lines lines = log.Take();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Indexing all documents in the database"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Indexing documents using external storage"),
              lines.end());
    // The external storage is announced as in the other rebuild, but the sorting phase must be
    // missing: that is how the log shows that nested descriptors take the ordinary way.
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "Starting index external sorting phase"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Indexed 3 documents"), lines.end());
    EXPECT_FALSE(std::filesystem::exists(folder.Path("A.IndexFileLock")));

    // Index "A" keeps its rebuilt content and is no longer live, so the calls below fill "B"
    // alone. The two can then be compared as the results of the two ways of indexing.
    Register("A", false);
    Register("B");
    for (int number = 1; number <= 3; ++number)
        Indexes()->IndexDocument(Key(number));
    const std::string rebuilt = Open("A")->dbg_DumpDescriptors().c_str();
    // Two empty dumps would be equal as well. Looking for "river" first makes sure that the
    // comparison is about real content.
    EXPECT_NE(rebuilt.find("river"), std::string::npos) << rebuilt;
    EXPECT_EQ(rebuilt, std::string(Open("B")->dbg_DumpDescriptors().c_str()));
}

} // namespace
