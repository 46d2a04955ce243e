// The storage folder, the name check, the connection and the connection service.
#include "kelmarfile_TestSession.h"

#include <kelmarfile_filestorage.h>
#include <kelmarfile_storenames.h>

#include <kelmar/testing/ResourceLanguage.h>

#include <platform/registry_testing.h>

#include <atomic>
#include <memory>
#include <thread>

namespace KelmarFileTest {
namespace {

using KelmarFile::FileStorage;
using KelmarTest::AssertedCondition;

// Google Test builds a new fixture object for each test, so no test sees the folders or trace
// lines of another. Root merely names a path below the temporary folder. Several tests depend on
// that path not existing until a storage is created there.
class Store : public ::testing::Test
{
protected:
    std::string Root(const std::string& name = "store") const { return folder.Path(name).string(); }

    // Locals of a test body are destroyed before the fixture's members, so a storage or connection
    // still open at the end of a test closes while its folder is still there.
    KelmarTest::TemporaryFolder folder{"kelmarfile-store"};
    TraceCapture trace;
};

TEST_F(Store, OpenOfAMissingFolderMakesTheLayoutAndOfAStorageChangesNothing)
{
    // Neither "a" nor "a/b" exists yet, so Open has to make the parents as well as the store
    // folder itself.
    const std::string root = Root("a/b/store");
    const Holdwell::AutoPtr<KelmarFile::FileConnection> connection = KelmarFile::FileConnection::Create();
    connection->Open(StorageDefinition(root).m_ConnString);
    ASSERT_TRUE(connection->IsOpened());
    // The root carries a different marker name from its four subfolders, which is how a root and a
    // part of a storage are told apart. A trailing slash marks a folder in the listing.
    const std::vector<std::string> layout = {".kelmar",
                                             "docs/",
                                             "docs/.kelmarstorage",
                                             "history/",
                                             "history/.kelmarstorage",
                                             "index/",
                                             "index/.kelmarstorage",
                                             "temp/",
                                             "temp/.kelmarstorage"};
    EXPECT_EQ(Listing(root), layout);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(entry.file_size(), 0u) << entry.path();
        }
    }
    EXPECT_EQ(KelmarTest::U8(connection->GetDocsLocation()), root + "/docs");
    EXPECT_EQ(KelmarTest::U8(connection->GetHistoryLocation()), root + "/history");

    // The extra file shows that reopening keeps existing content, and the marker's write time
    // would move if Open laid the storage out again. The final count is the nine layout entries
    // plus this one, so 10.
    KelmarTest::WriteFile(root + "/docs/keep.txt", "kept");
    const auto before = std::filesystem::last_write_time(root + "/.kelmar");
    connection->Close();
    connection->Open(StorageDefinition(root).m_ConnString);
    EXPECT_EQ(std::filesystem::last_write_time(root + "/.kelmar"), before);
    EXPECT_EQ(Listing(root).size(), layout.size() + 1);
}

TEST_F(Store, ASubFolderOfAStorageIsNoRootAndFilesOrMissingFoldersAreNoStorage)
{
    const std::string root = Root();
    FileStorage::CreateStorage(W(root));
    FileStorage storage;
    // The docs folder has its own marker, so Open raises instead of laying out a second storage
    // inside the first, and the object stays unopened.
    EXPECT_EQ(RaisedText([&] { storage.Open(W(root + "/docs")); }),
              "Folder '" + root + "/docs' is storage folder, not root location.");
    EXPECT_FALSE(storage.IsOpened());

    KelmarTest::WriteFile(Root("plain.txt"), "x");
    // Both queries answer false for a regular file and for an absent path; neither case raises.
    for (const std::string& path : {Root("plain.txt"), Root("missing")}) {
        EXPECT_FALSE(FileStorage::IsStorage(W(path))) << path;
        EXPECT_FALSE(FileStorage::IsStorageFolder(W(path))) << path;
    }
    EXPECT_TRUE(FileStorage::IsStorage(W(root)));
    EXPECT_TRUE(FileStorage::IsStorageFolder(W(root + "/history")));
}

TEST_F(Store, OpenCloseAndTheDestructorTraceInOrder)
{
    {
        // The inner scope ends the storage's life before the trace is read. It is left open on
        // purpose after the second Open, so that the destructor has something to close.
        FileStorage storage;
        storage.Open(W(Root()));
        storage.Close();
        storage.Open(W(Root()));
    }
    // Open traces its entry but no matching exit line. The destructor's lines enclose a full Close
    // pair, because it closes through the same method.
    EXPECT_EQ(trace.Take(),
              (Journal{"FileStorage::Open >>>", "FileStorage::Close >>>", "FileStorage::Close <<<",
                       "FileStorage::Open >>>", "FileStorage::~FileStorage >>>", "FileStorage::Close >>>",
                       "FileStorage::Close <<<", "FileStorage::~FileStorage <<<"}));
}

TEST_F(Store, CreateStorageOverAStorageRewritesItsMarkerAndAddsNoMarkerToAnExistingFolder)
{
    const std::string root = Root();
    FileStorage::CreateStorage(W(root));
    // Three bytes of text make the rewrite visible: the marker's size has to go from 3 back to 0.
    KelmarTest::WriteFile(root + "/.kelmar", "old");
    // Two different kinds of damage: temp loses just its marker, index the whole folder.
    // CreateStorage writes a subfolder marker only along with a folder it makes, so index gets its
    // marker back and temp stays unmarked.
    std::filesystem::remove(root + "/temp/.kelmarstorage");
    std::filesystem::remove_all(root + "/index");
    FileStorage::CreateStorage(W(root));
    EXPECT_EQ(std::filesystem::file_size(root + "/.kelmar"), 0u);
    EXPECT_FALSE(std::filesystem::exists(root + "/temp/.kelmarstorage"));
    EXPECT_TRUE(std::filesystem::exists(root + "/index/.kelmarstorage"));
}

TEST_F(Store, OpenRefusesAFileAndASecondSpellingOfTheOpenRoot)
{
    KelmarTest::WriteFile(Root("plain"), "x");
    FileStorage storage;
    EXPECT_EQ(RaisedText([&] { storage.Open(W(Root("plain"))); }),
              "File (not folder) with name '" + Root("plain") + "' already exists.");
    EXPECT_FALSE(storage.IsOpened());

    storage.Open(W(Root()));
    // Opening again with exactly the same text is accepted silently.
    storage.Open(W(Root()));
    // The open location is compared as text, so a trailing slash or another letter case counts as
    // a different folder and raises. The storage stays linked to the first spelling.
    for (const std::string& other : {Root() + "/", Root("STORE")}) {
        EXPECT_EQ(RaisedText([&] { storage.Open(W(other)); }),
                  "Storage already linked to folder '" + Root() + "'.")
            << other;
    }
    EXPECT_EQ(KelmarTest::U8(storage.GetLocation()), Root());
}

TEST_F(Store, TheLockIsTakenOnceAndOnlyItsTakerRemovesItOnClose)
{
    const std::string lock = Root() + "/.lock";
    // Two objects on one root stand for independent users of the storage; they learn of each
    // other's lock through the .lock file.
    FileStorage first, second;
    EXPECT_EQ(RaisedText([&] { first.Lock(); }), "Storage is not initialized.");
    EXPECT_EQ(RaisedText([&] { first.UnLock(); }), "Storage is not initialized.");
    EXPECT_FALSE(first.IsLocked());
    first.Open(W(Root()));
    second.Open(W(Root()));
    EXPECT_EQ(RaisedText([&] { first.UnLock(); }), "Storage '" + Root() + "' is not locked.");

    first.Lock();
    // IsLocked reports a lock held by any storage on the root, whereas HoldsLock, checked at the
    // end, speaks for the object itself.
    EXPECT_TRUE(second.IsLocked());
    EXPECT_EQ(RaisedText([&] { second.Lock(); }), "Storage '" + Root() + "' already locked.");
    // The lock is not recursive: its holder is refused with the same text as a stranger.
    EXPECT_EQ(RaisedText([&] { first.Lock(); }), "Storage '" + Root() + "' already locked.");
    second.Close();
    EXPECT_TRUE(std::filesystem::exists(lock)) << "the storage that did not lock leaves it";
    first.Close();
    EXPECT_FALSE(std::filesystem::exists(lock));

    // A lock left behind by a process that ended: UnLock clears it, and a storage that
    // did not make it opens and closes around it without touching it.
    KelmarTest::WriteFile(lock, "");
    {
        FileStorage later;
        later.Open(W(Root()));
    }
    EXPECT_TRUE(std::filesystem::exists(lock));
    // UnLock needs an open storage and an existing lock, but not ownership: this object did not
    // make the file it removes here.
    first.Open(W(Root()));
    first.UnLock();
    EXPECT_FALSE(std::filesystem::exists(lock));
    first.Lock();
    EXPECT_TRUE(first.HoldsLock());
}

TEST_F(Store, ConcurrencySixteenStoragesLockOneRootAndExactlyOneSucceeds)
{
    constexpr int kThreads = 16;
    std::vector<std::unique_ptr<FileStorage>> storages;
    // All storages are opened one after another on the main thread, so that the threads compete in
    // Lock alone.
    for (int i = 0; i < kThreads; ++i) {
        storages.push_back(std::make_unique<FileStorage>());
        storages.back()->Open(W(Root()));
    }
    std::atomic<int> ready{0}, locked{0}, refused{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run; the rest may be captured by reference since every thread is joined before those
        // locals end.
        threads.emplace_back([&, i] {
            ++ready;
            // Spins until all 16 threads have counted themselves in, so that the Lock calls start
            // as close together as possible.
            while (ready.load() < kThreads) {
            }
            // An empty text means that nothing was raised. Any other error counts neither as
            // locked nor as refused, so the totals of 1 and 15 would no longer both hold.
            const std::string raised = KelmarTest::RaisedTextOr([&] { storages[i]->Lock(); }, "");
            if (raised.empty())
                ++locked;
            else if (raised == "Storage '" + Root() + "' already locked.")
                ++refused;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(locked.load(), 1);
    EXPECT_EQ(refused.load(), kThreads - 1);
    storages.clear();
    EXPECT_FALSE(std::filesystem::exists(Root() + "/.lock")) << "the one that locked removed it";
}

TEST_F(Store, AConnectionWithoutStorageFailsBeforeAnyFolderIsTouched)
{
    const std::vector<std::string> before = Listing(folder.Root());
    // A definition without the key, one with an empty value and an empty text all end in the same
    // error.
    for (const char16_t* text : {u"Provider=x", u"Storage=", u""}) {
        const Holdwell::AutoPtr<KelmarFile::FileConnection> connection = KelmarFile::FileConnection::Create();
        EXPECT_EQ(RaisedText([&] { connection->Open(Lexmoor::ConnectionString(String(text))); }),
                  "Storage location not specified in connection string.");
        EXPECT_FALSE(connection->IsOpened());
    }
    EXPECT_EQ(Listing(folder.Root()), before);
}

TEST_F(Store, OpeningAnOpenConnectionElsewhereClosesTheFirstAndTracesIt)
{
    const Holdwell::AutoPtr<KelmarFile::FileConnection> connection = KelmarFile::FileConnection::Create();
    // Closing a connection that was not opened is allowed and traces just entry and exit, without
    // the inner step and the storage's lines seen below.
    connection->Close();
    EXPECT_EQ(trace.Take(), (Journal{"FileConnection::Close >>>", "FileConnection::Close <<<"}));
    EXPECT_EQ(AssertedCondition(RaisedText([&] { connection->GetDocsLocation(); })), "IsOpened()");

    connection->Open(StorageDefinition(Root("one")).m_ConnString);
    // Discards the lines of the first Open, so the journal below holds the switch alone.
    trace.Take();
    connection->Open(StorageDefinition(Root("two")).m_ConnString);
    // The old storage is closed inside the second Open, before the new one is opened.
    EXPECT_EQ(trace.Take(),
              (Journal{"FileConnection::Open >>>", "FileConnection::Close >>>", "FileConnection::Close::1",
                       "FileStorage::Close >>>", "FileStorage::Close <<<", "FileConnection::Close <<<",
                       "FileStorage::Open >>>", "FileConnection::Open <<<"}));
    EXPECT_EQ(KelmarTest::U8(connection->GetDocsLocation()), Root("two") + "/docs");
}

TEST_F(Store, TheLogFileNameKeepsItsSpellingAgainstTheSameNameInOtherCase)
{
    const Holdwell::AutoPtr<KelmarFile::FileConnection> connection = KelmarFile::FileConnection::Create();
    connection->_SetLogFileName(u"Kelmar.log");
    // A name that differs only in letter case counts as unchanged, so the first spelling stays; a
    // really different name replaces it.
    connection->_SetLogFileName(u"KELMAR.LOG");
    EXPECT_EQ(KelmarTest::U8(connection->GetLogFileName_()), "Kelmar.log");
    connection->_SetLogFileName(u"other.log");
    EXPECT_EQ(KelmarTest::U8(connection->GetLogFileName_()), "other.log");
    EXPECT_TRUE(connection->GetConnectionService().IsNull());
}

class Service : public Store
{
protected:
    KelmarFile::FileConnectionService& Connection() { return *session->GetConnectionService_(); }
    // Takes the events by swapping the journal with an empty one, so each check covers what
    // happened since the previous call.
    Journal Events()
    {
        Journal taken;
        taken.swap(session->environment->journal);
        return taken;
    }

    // As a member of the derived fixture, the session is destroyed before the base's trace and
    // temporary folder.
    Holdwell::AutoPtr<TestSession> session = MakeSession();
};

TEST_F(Service, LogonTwiceLogsOffInBetweenAndLogoffOfALoggedOffServiceSendsNothing)
{
    Connection().Logoff();
    EXPECT_TRUE(Events().empty());
    Connection().Logon(StorageDefinition(Root()));
    Connection().Logon(StorageDefinition(Root()));
    // A second Logon with an equal definition is not skipped: the service logs off completely
    // before it announces the new logon.
    EXPECT_EQ(Events(), (Journal{"BeforeLogon", "AfterLogon", "BeforeLogoff", "AfterLogoff", "BeforeLogon",
                                 "AfterLogon"}));
    EXPECT_TRUE(session->IsLoggedOn());
    Connection().Logoff();
    Connection().Logoff();
    EXPECT_EQ(Events(), (Journal{"BeforeLogoff", "AfterLogoff"}));
}

TEST_F(Service, ALogonWithoutStorageKeepsTheDefinitionAndStaysLoggedOff)
{
    KelmarDoc::ConnectionDef def = StorageDefinition(Root());
    def.m_ConnString = Lexmoor::ConnectionString(String(u"Provider=files"));
    def.m_strName = u"without";
    EXPECT_EQ(RaisedText([&] { Connection().Logon(def); }),
              "Storage location not specified in connection string.");
    // The error comes between the two logon events, so listeners see a BeforeLogon that no
    // AfterLogon follows. The definition was already stored by then, as the name check below
    // shows.
    EXPECT_EQ(Events(), Journal{"BeforeLogon"});
    EXPECT_EQ(KelmarTest::U8(Connection().GetConnDef().m_strName), "without");
    EXPECT_FALSE(Connection().IsLoggedOn());
    EXPECT_EQ(RaisedText([&] { Connection().CheckIsLoggedOn(); }),
              "Session is not connected to the database.");
}

TEST_F(Service, TheNotConnectedTextIsInGermanToo)
{
    platform::TemporaryRegistry registry;
    KelmarTest::SetResourceLanguage(u"DEU");
    // The session was built before the language was set, so the text is chosen when the error is
    // raised.
    EXPECT_EQ(RaisedText([&] { Connection().CheckIsLoggedOn(); }),
              "Die Sitzung ist nicht mit der Datenbank verbunden.");
}

TEST_F(Service, DatabaseOnlyOperationsRaiseTheirTextOnceAndEmptyConnectionDropsTheConnection)
{
    EXPECT_EQ(RaisedText([&] { Connection().EnableLogging(true); }),
              "FileConnectionService::DoLoggingEnabledChanged is not implemented.");
    // The flag is set before the unimplemented step raises, and it stays set. The repeated call
    // therefore finds no change and returns quietly.
    EXPECT_TRUE(Connection().GetLoggingEnabled());
    EXPECT_EQ(KelmarTest::RaisedTextOr([&] { Connection().EnableLogging(true); }, "none"), "none");
    EXPECT_EQ(RaisedText([&] { Connection().GetEffectiveLogFileName(); }),
              "FileConnectionService::GetEffectiveLogFileName is not implemented.");
    EXPECT_TRUE(Connection().DoGetFileOwnerName().IsEmpty());
    EXPECT_TRUE(Connection().GetBackendSessionID().IsEmpty());

    Connection().Logon(StorageDefinition(Root()));
    Events();
    Connection().EmptyConnection();
    EXPECT_FALSE(Connection().IsLoggedOn());
    EXPECT_EQ(AssertedCondition(RaisedText([&] { Connection().GetConnection(); })),
              "!m_pConnection.IsNull()");
    // After EmptyConnection the service counts as logged off, so this Logoff sends no events.
    Connection().Logoff();
    EXPECT_TRUE(Events().empty());
}

TEST_F(Service, SetConnectionHandsOverAnOpenConnectionWithoutEvents)
{
    const Holdwell::AutoPtr<KelmarFile::FileConnection> connection = KelmarFile::FileConnection::Create();
    connection->Open(StorageDefinition(Root()).m_ConnString);
    Connection().SetConnection(connection);
    EXPECT_TRUE(Connection().IsLoggedOn());
    // SetConnection also links the connection back to its service.
    EXPECT_EQ(connection->GetConnectionService().Get(), &Connection());
    trace.Take();
    Connection().SetConnection(connection);
    EXPECT_EQ(trace.Take(), (Journal{"FileConnectionService::SetConnection >>>",
                                     "FileConnectionService::SetConnection <<<"}));
    EXPECT_TRUE(Events().empty());
}

// ---- the name check ----

TEST(StoreNames, PathPartsThatCouldLeaveTheirFolderOrHitAMarkerAreRefused)
{
    using KelmarFile::StoreNamePart;
    // The explicit length of 5 keeps the character after the embedded null, which a
    // null-terminated reading would cut off.
    const String nul(u"DOC\0x", 5);
    // The hex escape ends at "x", leaving a high surrogate without its low half, which is invalid
    // UTF-16. The complete pair in the table is accepted.
    const String lone(u"DOC\xD800x");
    // Dots are refused just as the whole names "." and "..", so "..x" passes. Marker names are
    // refused in any letter case, as ".KelmarStorage" shows.
    const std::vector<std::pair<String, bool>> keyCases = {{u"DOC     00000001", true},
                                                           {u"DOC     ../x", false},
                                                           {u"", false},
                                                           {u".", false},
                                                           {u"..", false},
                                                           {u"a\\b", false},
                                                           {u"a/b", false},
                                                           {nul, false},
                                                           {lone, false},
                                                           {u"\xD83D\xDE00ok", true},
                                                           {u".kelmar", false},
                                                           {u".KelmarStorage", false},
                                                           {u".lock", false},
                                                           {u"a:b", false},
                                                           {u"a\tb", false},
                                                           {u"..x", true}};
    for (const auto& [text, accepted] : keyCases) {
        const std::string raised = KelmarTest::RaisedTextOr(
            [&, &text = text] { KelmarFile::CheckStoreNamePart(text, StoreNamePart::DocumentKey); }, "");
        EXPECT_EQ(raised.empty(), accepted) << KelmarTest::U8(text) << ": " << raised;
    }
    EXPECT_EQ(RaisedText([] { KelmarFile::CheckStoreNamePart(u"DOC     ../x", StoreNamePart::DocumentKey); }),
              "Document key 'DOC     ../x' cannot name a file or folder of the store.");
    EXPECT_EQ(RaisedText([] { KelmarFile::CheckStoreNamePart(u"..", StoreNamePart::TableName); }),
              "Table name '..' cannot name a file or folder of the store.");
    // A colon is allowed in a table name although the table above refuses it in a document key, so
    // the rules depend on the kind of part.
    EXPECT_EQ(KelmarTest::RaisedTextOr(
                  [] { KelmarFile::CheckStoreNamePart(u"A:B", StoreNamePart::TableName); }, "none"),
              "none");
    platform::TemporaryRegistry registry;
    KelmarTest::SetResourceLanguage(u"DEU");
    EXPECT_EQ(RaisedText([] { KelmarFile::CheckStoreNamePart(u"/", StoreNamePart::TableName); }),
              "Der Tabellenname '/' kann keine Datei und keinen Ordner des Speichers benennen.");
}

} // namespace
} // namespace KelmarFileTest
