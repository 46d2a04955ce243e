// The server's document service in a started server on an SQLite store: the shared
// pool (documents counted by a destructor probe), finding documents for a client,
// the lock records and their journal, saving with its stamps and pool changes, the
// rights, and saves and finds from many threads.
#include "kelmarnetsrv_docservicetesting.h"
#include "requests/kelmarnetsrv_resources.h"

#include <kelmardoc_clock.h>

#include <KelmarSecurity_ACL.h>
#include <KelmarSecurity_Functions.h>
#include <KelmarUser_SIDSpec.h>
#include <Ledgerly_LogFile.h>

#include <Faulter_ExceptionInfo.h>
#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/ResourceLanguage.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <thread>
#include <vector>

namespace KelmarNetSrvTest {
namespace {

using KelmarDoc::lsFree;
using KelmarDoc::lsNoReadWrite;
using KelmarDoc::lsReadOnly;
using KelmarTest::AssertedCondition;
using KelmarTest::RaisedText;
using LockInfo = KelmarDoc::DocumentLockInfo;

// The document layer's wall clock fixed and its steady clock moved by hand, for the
// life of the object.
class ManualClock
{
public:
    ManualClock()
    {
        s_Steady = std::chrono::steady_clock::now();
        s_Now.Combine(2026, 3, 14, 9, 30, 0, 0);
        m_PreviousSteady = KelmarDoc::SetSteadyTimeFunction([] { return s_Steady; });
        m_PreviousNow = KelmarDoc::SetCurrentDateTimeFunction([] { return s_Now; });
    }
    ~ManualClock()
    {
        KelmarDoc::SetSteadyTimeFunction(m_PreviousSteady);
        KelmarDoc::SetCurrentDateTimeFunction(m_PreviousNow);
    }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    // Both clocks move on.
    void Advance(int seconds)
    {
        s_Steady += std::chrono::seconds(seconds);
        Chronel::TimeSpan span;
        span.SetAsSeconds(seconds);
        s_Now.Add(span);
    }
    static Chronel::DateTime Now() { return s_Now; }

private:
    static inline std::chrono::steady_clock::time_point s_Steady;
    static inline Chronel::DateTime s_Now;
    KelmarDoc::SteadyTimeFunction m_PreviousSteady;
    KelmarDoc::CurrentDateTimeFunction m_PreviousNow;
};

// A document of the service that counts its destruction.
class Probe : public KelmarDB::DBDocument
{
public:
    explicit Probe(int& destroyed) : KelmarDB::DBDocument(true), m_Destroyed(destroyed) {}
    ~Probe() override { ++m_Destroyed; }

    // Made as the service makes a document of the key: clean, its key field set.
    static PersistentDocumentPtr Make(ServerDocumentService& service, const DocumentDefPtrC& def,
                                      const DocKey& key, int& destroyed)
    {
        const Holdwell::AutoPtr<Probe> probe(new Probe(destroyed));
        probe->SetClearState();
        const KelmarDoc::Document::LockDirtyState clean{KelmarDoc::DocumentPtr(probe)};
        probe->SetDocumentService(&service);
        // Its key would pool it at once; the tests add it themselves.
        probe->SetMayAddToDocumentPool(false);
        if (!key.IsEmpty()) {
            const Holdwell::CoPtrC<KelmarDef::IBlockDef> rootDef = def->GetRootBlockDef();
            probe->CreateRootBlock(rootDef)->CreateChildField(rootDef->GetKeyTagID(), key.GetCode());
        }
        probe->SetMayAddToDocumentPool(true);
        return PersistentDocumentPtr(probe);
    }

private:
    int& m_Destroyed;
};

class DocService : public ::testing::Test, public DocServiceStore
{
protected:
    // The server's own settings documents are let go: each test counts from an
    // empty pool.
    void SetUp() override { StartEmpty(LogonDef()); }
    void StartEmpty(const KelmarDoc::ConnectionDef& def)
    {
        Start(def);
        Service().DoBeforeLogoff();
    }

    PersistentDocumentPtr NewProbe(int number)
    {
        return Probe::Make(Service(), Def(), number ? Key(number) : DocKey(), destroyed);
    }
    bool Pooled(int number)
    {
        PersistentDocumentPtr found;
        return Service().FindDocumentInPool(Key(number), found);
    }

    int destroyed = 0;
};

TEST_F(DocService, ThePoolKeepsAHundredAndWhatCallersStillHold)
{
    {
        const Holdwell::AutoPtr<ServerDocumentService> fresh(
            new ServerDocumentService(server->GetSession_().Get()));
        PersistentDocumentPtr out = NewProbe(999);
        EXPECT_EQ(fresh->GetPooledObjectCount(), 0);
        EXPECT_FALSE(fresh->FindDocumentInPool(Key(999), out));
        EXPECT_TRUE(out.IsNull()) << "emptied";
        EXPECT_EQ(destroyed, 1);
    }
    ServerDocumentService& service = Service();

    struct Case
    {
        const char* name;
        bool holdFirst;
        int countAfterAdds;
        int destroyedAfterAdds;
    };
    for (const Case& c :
         {Case{"nothing else holds them", false, 100, 1}, Case{"the test holds the first", true, 101, 0}}) {
        SCOPED_TRACE(c.name);
        destroyed = 0;
        PersistentDocumentPtr first = NewProbe(1);
        service.AddDocumentToPool(first);
        if (!c.holdFirst)
            first.Reset();
        for (int number = 2; number <= 101; ++number)
            service.AddDocumentToPool(NewProbe(number));
        EXPECT_EQ(service.GetPooledObjectCount(), c.countAfterAdds);
        EXPECT_EQ(destroyed, c.destroyedAfterAdds);
        EXPECT_EQ(Pooled(1), c.holdFirst);
        EXPECT_TRUE(Pooled(2) && Pooled(101));
        first.Reset();
        EXPECT_EQ(service.GetPooledObjectCount(), 100);
        EXPECT_EQ(destroyed, 1);
        EXPECT_FALSE(Pooled(1));
        service.DoBeforeLogoff();
        EXPECT_EQ(service.GetPooledObjectCount(), 0);
        EXPECT_EQ(destroyed, 101);
    }
}

TEST_F(DocService, AddingRemovingAndEmptyingThePool)
{
    ServerDocumentService& service = Service();
    // An empty key or pointer changes nothing.
    service.AddDocumentToPool(NewProbe(0));
    service.AddDocumentToPool(PersistentDocumentPtr());
    EXPECT_EQ(service.GetPooledObjectCount(), 0);

    PersistentDocumentPtr held = NewProbe(1);
    service.AddDocumentToPool(held);
    EXPECT_EQ(AssertedCondition(RaisedText([&] { service.AddDocumentToPool(NewProbe(1)); })),
              "!FindDocumentInPool(pDoc->GetKey(), pTmpDoc)");
    EXPECT_EQ(AssertedCondition(RaisedText([&] { service.AddDocumentToPool(held); })),
              "!FindDocumentInPool(pDoc->GetKey(), pTmpDoc)");
    EXPECT_EQ(service.GetPooledObjectCount(), 1);
    PersistentDocumentPtr found;
    ASSERT_TRUE(service.FindDocumentInPool(Key(1), found));
    EXPECT_EQ(found.Get(), held.Get());
    found.Reset();

    // Removed while held here: to the referenced set, where a second removal leaves
    // it and only the removal of referenced objects takes it out.
    service.RemoveDocumentFromPool(Key(1));
    EXPECT_TRUE(Pooled(1));
    service.RemoveDocumentFromPool(Key(1));
    EXPECT_TRUE(Pooled(1));
    EXPECT_EQ(service.GetPooledObjectCount(), 1);
    service.RemoveDocumentFromPoolReferencedObjects(Key(1));
    EXPECT_FALSE(Pooled(1));
    EXPECT_EQ(service.GetPooledObjectCount(), 0);
    EXPECT_EQ(destroyed, 2) << "only the one without key and the refused second object";

    // DiscardCache empties the pooled set: the held document stays found, the other
    // goes; DoBeforeLogoff empties both sets.
    service.AddDocumentToPool(held);
    service.AddDocumentToPool(NewProbe(2));
    service.DiscardCache();
    EXPECT_TRUE(Pooled(1));
    EXPECT_FALSE(Pooled(2));
    EXPECT_EQ(destroyed, 3);
    service.DoBeforeLogoff();
    EXPECT_FALSE(Pooled(1));
    EXPECT_EQ(service.GetPooledObjectCount(), 0);
    held.Reset();
    EXPECT_EQ(destroyed, 4);
}

TEST_F(DocService, ChangedDocumentsOfThePoolAreTheDirtyStoredAndTheNewOnes)
{
    ServerDocumentService& service = Service();
    struct Case
    {
        int number;
        bool isNew;
        bool dirty;
    };
    // A1, B1, C, A2, B2
    std::vector<PersistentDocumentPtr> documents;
    for (const Case& c : {Case{1, true, false}, Case{2, false, true}, Case{3, false, false},
                          Case{4, true, false}, Case{5, false, true}}) {
        const PersistentDocumentPtr document = NewProbe(c.number);
        document->SetIsNew(c.isNew);
        if (c.dirty)
            document->SetDirtyState();
        service.AddDocumentToPool(document);
        documents.push_back(document);
    }
    KelmarDoc::DocumentService::DocumentArray changed, created;
    changed.Add(documents[2]); // emptied first
    service.GetChangedDocumentsFromPool(changed, created);
    auto numbers = [](const KelmarDoc::DocumentService::DocumentArray& array) {
        std::vector<std::string> keys;
        for (int i = 0; i < array.Count(); ++i)
            keys.push_back(U8(array[i]->GetKey().GetText()).substr(8));
        return keys;
    };
    EXPECT_EQ(numbers(created), (std::vector<std::string>{"00000004", "00000001"}));
    EXPECT_EQ(numbers(changed), (std::vector<std::string>{"00000002", "00000005"}));
}

TEST_F(DocService, FindingForAClientUsesThePoolElseLoadsEveryFieldWithoutPooling)
{
    AsClient(u"U-KIM", [&] {
        ServerDocumentService& service = Service();
        Stored(1, u"First");
        ASSERT_FALSE(Pooled(1));

        PersistentDocumentPtr out = Make(60);
        EXPECT_FALSE(service.FindDocumentByKeyForUser(Def(), Key(99), true, out, {}));
        EXPECT_TRUE(out.IsNull());

        // The columns named play no part: the whole document is read.
        const KelmarDoc::DocumentService::StringArrayPtr columns(new vosk::ArrayT<String>());
        columns->Add(String(u"NUM"));
        ASSERT_TRUE(service.FindDocumentByKeyForUser(Def(), Key(1), true, out, columns));
        EXPECT_EQ(U8(Title(*out)), "First");
        EXPECT_EQ(out->GetRootBlock()->GetChildFieldCount(), 2);
        EXPECT_FALSE(out->IsNew());
        EXPECT_FALSE(Pooled(1)) << "a loaded document is not pooled";
        PersistentDocumentPtr again;
        ASSERT_TRUE(service.FindDocumentByKeyForUser(Def(), Key(1), false, again, {}));
        EXPECT_NE(again.Get(), out.Get());

        // A pooled document comes back as itself, through the base's find too.
        service.AddDocumentToPool(out);
        ASSERT_TRUE(service.FindDocumentByKeyForUser(Def(), Key(1), true, again, {}));
        EXPECT_EQ(again.Get(), out.Get());
        KelmarDoc::PersistentDocumentPtrC constFound;
        ASSERT_TRUE(static_cast<const ServerDocumentService&>(service).FindDocumentByKey(
            Def(), Key(1), constFound, {}, true));
        EXPECT_EQ(constFound.Get(), out.Get());
    });
}

TEST_F(DocService, LockRecordsAreTrustedForTenSeconds)
{
    AsClient(u"U-KIM", [&] {
        ServerDocumentService& service = Service();
        Stored(1);
        Stored(2);
        ManualClock clock;
        const Chronel::DateTime first = ManualClock::Now();
        LockInfo info;
        ASSERT_TRUE(service.FindDocumentLockInfo(Def(), Key(1), info));
        EXPECT_EQ(info.GetLockState(), lsFree);
        EXPECT_TRUE(info.GetAssignDate().IsEmpty()) << "the store's values, not the cached copy";

        database->ExecuteCommand(String(
            u"UPDATE KNS_DEEDS SET LOCKSTATE=1, LOCKSESSIONID='U-OTTO' WHERE DOCKEY='DOC     00000001'"));
        clock.Advance(9);
        ASSERT_TRUE(service.FindDocumentLockInfo(Def(), Key(1), info));
        EXPECT_EQ(info.GetLockState(), lsFree) << "from the cache";
        EXPECT_TRUE(info.GetAssignDate() == first);
        clock.Advance(2);
        ASSERT_TRUE(service.FindDocumentLockInfo(Def(), Key(1), info));
        EXPECT_EQ(info.GetLockState(), lsReadOnly) << "read again";
        EXPECT_EQ(U8(info.GetUserID().Get()), "U-OTTO");

        // A key without row: false, the record emptied, nothing cached.
        EXPECT_FALSE(service.FindDocumentLockInfo(Def(), Key(99), info));
        EXPECT_TRUE(info.GetDocKey().IsEmpty());
        EXPECT_EQ(info.GetLockState(), lsFree);
        EXPECT_EQ(
            RaisedText([&] { service.GetDocumentLockInfo(Def(), Key(99), info); }),
            "Could not retrieve document lock state:\r\nDocument with Key='DOC     00000099' is not found in "
            "database table 'KNS_DEEDS'");

        // A save drops the key's record.
        ASSERT_TRUE(service.FindDocumentLockInfo(Def(), Key(2), info));
        database->ExecuteCommand(String(
            u"UPDATE KNS_DEEDS SET LOCKSTATE=1, LOCKSESSIONID='U-TEAM' WHERE DOCKEY='DOC     00000002'"));
        PersistentDocumentPtr stored;
        ASSERT_TRUE(service.FindDocumentByKeyForUser(Def(), Key(2), true, stored, {}));
        stored->GetRootBlock()->SetChildFieldValue(u"TITLE", String(u"Changed"));
        stored->Save(Markwell::XMLUTF8);
        ASSERT_TRUE(service.FindDocumentLockInfo(Def(), Key(2), info));
        EXPECT_EQ(info.GetLockState(), lsReadOnly);
    });
}

TEST_F(DocService, TheLockCacheDropsTheLeastRecentlyUsedBeyondAHundred)
{
    AsClient(u"U-KIM", [&] {
        ServerDocumentService& service = Service();
        for (int number = 1; number <= 101; ++number)
            Stored(number);
        service.DiscardLockData();
        LockInfo info;
        for (int number = 1; number <= 101; ++number)
            ASSERT_TRUE(service.FindDocumentLockInfo(Def(), Key(number), info));
        database->ExecuteCommand(String(u"UPDATE KNS_DEEDS SET LOCKSTATE=2, LOCKSESSIONID='U-OTTO'"));
        ASSERT_TRUE(service.FindDocumentLockInfo(Def(), Key(101), info));
        EXPECT_EQ(info.GetLockState(), lsFree) << "still cached";
        ASSERT_TRUE(service.FindDocumentLockInfo(Def(), Key(1), info));
        EXPECT_EQ(info.GetLockState(), lsNoReadWrite) << "dropped, read again";
    });
}

// Every "SetDocumentLock" element of the data-log files in the folder.
std::vector<std::string> JournalEntries(const std::filesystem::path& folder)
{
    std::vector<std::string> entries;
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        const std::string text = KelmarTest::ReadFile(file.path().string());
        for (std::size_t at = text.find("<SetDocumentLock "); at != std::string::npos;
             at = text.find("<SetDocumentLock ", at + 1))
            entries.push_back(text.substr(at, text.find('>', at) - at + 1));
    }
    return entries;
}

TEST_F(DocService, SettingALockWritesTheRowDropsTheRecordAndJournalsIt)
{
    server->Stop();
    KelmarDoc::ConnectionDef def = LogonDef();
    def.m_bDataLogEnabled = true;
    const std::filesystem::path journals = folder.Path("journals");
    std::filesystem::create_directory(journals);
    def.SetDataLogFileName(W((journals / "data.xml").string()));
    StartEmpty(def);
    AsClient(u"U-KIM", [&] {
        ServerDocumentService& service = Service();
        Stored(1);
        Stored(2);
        LockInfo info;
        ASSERT_TRUE(service.FindDocumentLockInfo(Def(), Key(1), info));
        service.SetDocumentLock(Def(), Key(1), lsReadOnly);
        ASSERT_TRUE(service.FindDocumentLockInfo(Def(), Key(1), info));
        EXPECT_EQ(info.GetLockState(), lsReadOnly);
        EXPECT_EQ(U8(info.GetUserID().Get()), "U-TEAM") << "the user kim acts as";
        EXPECT_EQ(RowValue(u"LOCKSTATE", 1), "1");
        service.SetDocumentLock(Def(), Key(1), lsFree);
        ASSERT_TRUE(service.FindDocumentLockInfo(Def(), Key(1), info));
        EXPECT_EQ(info.GetLockState(), lsFree);

        // Another user's lock refuses the change: nothing cached, nothing journalled.
        // (The journal's entry of the save read the record of the key again.)
        service.InvalidateDocumentLockInfo(Key(2));
        database->ExecuteCommand(String(
            u"UPDATE KNS_DEEDS SET LOCKSTATE=1, LOCKSESSIONID='U-OTTO' WHERE DOCKEY='DOC     00000002'"));
        EXPECT_EQ(
            RaisedText([&] { service.SetDocumentLock(Def(), Key(2), lsNoReadWrite); }),
            "Could not set lock on document with Key=DOC     00000002, because it is locked by user U-OTTO");
        database->ExecuteCommand(String(u"UPDATE KNS_DEEDS SET LOCKSTATE=2 WHERE DOCKEY='DOC     00000002'"));
        ASSERT_TRUE(service.FindDocumentLockInfo(Def(), Key(2), info));
        EXPECT_EQ(info.GetLockState(), lsNoReadWrite);
    });
    server->Stop();
    const std::vector<std::string> entries = JournalEntries(journals);
    ASSERT_EQ(entries.size(), 2u);
    for (const std::string& needle :
         {std::string("DocKey=\"DOC     00000001\""), std::string("LockState=\"lsReadOnly\""),
          std::string("LockUserID=\"U-KIM\""), std::string("Timestamp=\"")})
        EXPECT_NE(entries[0].find(needle), std::string::npos) << needle << " in " << entries[0];
    EXPECT_NE(entries[1].find("LockState=\"lsFree\""), std::string::npos) << entries[1];
    EXPECT_EQ(entries[1].find("LockUserID"), std::string::npos) << entries[1];
}

// The stamps of a save, one document per case: `arrange` prepares it (for a stored
// one after otto stored it and kim found it again), kim saves it at the clock's now.
TEST_F(DocService, SavingStampsCreatorOwnerAndChanges)
{
    ManualClock clock;
    Chronel::DateTime earlier;
    earlier.Combine(2020, 1, 2, 3, 4, 5, 0);
    AsClient(u"U-OTTO", [&] {
        for (int number : {3, 4})
            Stored(number);
    });
    const Chronel::DateTime stamped = ManualClock::Now();
    clock.Advance(60);
    const Chronel::DateTime now = ManualClock::Now();
    struct Case
    {
        const char* name;
        int number;
        bool stored;
        std::function<void(KelmarDoc::PersistentDocument&)> arrange;
        const char* creator;
        const char* owner;
        Chronel::DateTime creation;
        const char* changer;
        Chronel::DateTime change;
    };
    const std::vector<Case> cases = {
        {"new, its creator deleted", 1, false,
         [](KelmarDoc::PersistentDocument& d) { d.SetCreatorID(KelmarUser::UserID(String(u"U-GONE"))); },
         "U-KIM", "U-TEAM", now, "U-KIM", now},
        {"new, creator and owner existing users", 2, false,
         [&](KelmarDoc::PersistentDocument& d) {
             d.SetCreatorID(KelmarUser::UserID(String(u"U-OTTO")));
             d.SetOwnerID(KelmarUser::UserID(String(u"U-WOLF")), false);
             d.SetCreationDate(earlier);
         },
         "U-OTTO", "U-WOLF", earlier, "U-KIM", now},
        {"stored, clean", 3, true, [](KelmarDoc::PersistentDocument&) {}, "U-OTTO", "U-OTTO", stamped,
         "U-OTTO", stamped},
        {"stored, dirty", 4, true,
         [](KelmarDoc::PersistentDocument& d) {
             d.GetRootBlock()->SetChildFieldValue(u"TITLE", String(u"New"));
         },
         "U-OTTO", "U-OTTO", stamped, "U-KIM", now},
    };
    AsClient(u"U-KIM", [&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            PersistentDocumentPtr document;
            if (c.stored)
                ASSERT_TRUE(Service().FindDocumentByKeyForUser(Def(), Key(c.number), true, document, {}));
            else
                document = Make(c.number);
            c.arrange(*document);
            document->Save(Markwell::XMLUTF8);
            EXPECT_EQ(U8(document->GetCreatorID().Get()), c.creator);
            EXPECT_EQ(U8(document->GetOwnerID().Get()), c.owner);
            EXPECT_TRUE(document->GetCreationDate() == c.creation);
            EXPECT_EQ(U8(document->GetChangerID().Get()), c.changer);
            EXPECT_TRUE(document->GetChangeDate() == c.change);
            EXPECT_EQ(RowValue(u"CREATORID", c.number), c.creator);
            EXPECT_EQ(RowValue(u"OWNERID", c.number), c.owner);
            EXPECT_EQ(RowValue(u"CHANGERID", c.number), c.changer);
        }
    });
}

TEST_F(DocService, SavingReplacesAPooledCopyAndPoolsWhatMayEnter)
{
    const std::filesystem::path logFile = folder.Path("process.log");
    Chronel::TimeSpan flush;
    flush.SetAsSeconds(60);
    Ledgerly::OpenLogFile(W(logFile.string()), 1 << 20, flush);
    AsClient(u"U-KIM", [&] {
        ServerDocumentService& service = Service();
        // A copy of the key that nothing else holds, and the client's document of
        // the same key, which may not enter the pool.
        service.AddDocumentToPool(NewProbe(1));
        const PersistentDocumentPtr sent = NewProbe(1);
        sent->GetRootBlock()->CreateChildField(u"TITLE", String());
        sent->GetRootBlock()->SetChildFieldValue(u"TITLE", String(u"Sent"));
        sent->SetMayAddToDocumentPool(false);
        ASSERT_EQ(destroyed, 0);
        sent->Save(Markwell::XMLUTF8);
        EXPECT_EQ(destroyed, 1) << "the pooled copy";
        EXPECT_FALSE(Pooled(1));
        EXPECT_EQ(RowValue(u"DOCTITLE", 1), "Sent");

        // One that may enter is pooled by its save, and once only by the next.
        const PersistentDocumentPtr allowed = NewProbe(2);
        allowed->GetRootBlock()->CreateChildField(u"TITLE", String());
        allowed->GetRootBlock()->SetChildFieldValue(u"TITLE", String(u"Allowed"));
        allowed->Save(Markwell::XMLUTF8);
        PersistentDocumentPtr found;
        ASSERT_TRUE(service.FindDocumentInPool(Key(2), found));
        EXPECT_EQ(found.Get(), allowed.Get());
        found.Reset();
        allowed->GetRootBlock()->SetChildFieldValue(u"TITLE", String(u"Again"));
        allowed->Save(Markwell::XMLUTF8);
        EXPECT_EQ(service.GetPooledObjectCount(), 1);
        EXPECT_EQ(RowValue(u"DOCTITLE", 2), "Again");
    });
    Ledgerly::FlushLogFile();
    Ledgerly::CloseLogFile();
    EXPECT_NE(
        KelmarTest::ReadFile(logFile).find("ServerDocumentService::SaveDocument : Key='DOC     00000001'"),
        std::string::npos)
        << KelmarTest::ReadFile(logFile);
}

// The document's list as the security service keeps it: one entry.
void SetEntry(KelmarNetSrv::Server& server, const DocKey& key, const char16_t* user,
              KelmarDef::AccessType access)
{
    const Holdwell::CoPtr<KelmarSecurity::IDACL> dacl = KelmarSecurity::CreateDACL();
    dacl->AddACE(KelmarUser::SIDSpec::UID(KelmarUser::UserID(String(user))), access);
    server.GetSession()->GetServices()->GetService<KelmarSecurity::ISecurityService>()->SetDocumentDACL(
        key, KelmarSecurity::DACLPtrC(dacl));
}

TEST_F(DocService, FindingForAClientChecksItsReadRight)
{
    AsClient(u"U-OTTO", [&] {
        Stored(1);
        SetEntry(*server, Key(1), u"U-WOLF", KelmarDef::None);
    });
    struct Case
    {
        const char16_t* user;
        bool checkRead;
        bool refused;
    };
    for (const Case& c : {Case{u"U-WOLF", true, true}, Case{u"U-WOLF", false, false},
                          Case{u"U-ADMIN", true, false}, Case{u"U-ADMIN", false, false}}) {
        SCOPED_TRACE(U8(String(c.user)) + (c.checkRead ? " checking" : " not checking"));
        AsClient(c.user, [&] {
            PersistentDocumentPtr out;
            if (c.refused) {
                KelmarSecurity::AccessInfo refusal;
                ASSERT_FALSE(KelmarSecurity::CanReadDocument(server->GetSession()->GetServices().Get(),
                                                             Key(1), false,
                                                             KelmarUser::UserID(String(c.user)), &refusal));
                ASSERT_FALSE(refusal.GetReason().IsEmpty());
                EXPECT_EQ(
                    RaisedText([&] { Service().FindDocumentByKeyForUser(Def(), Key(1), true, out, {}); }),
                    U8(refusal.GetReason()));
                EXPECT_TRUE(out.IsNull());
            } else {
                EXPECT_TRUE(Service().FindDocumentByKeyForUser(Def(), Key(1), c.checkRead, out, {}));
                EXPECT_FALSE(out.IsNull());
            }
        });
    }
}

// Otto owns the stored documents; wolf has an entry that lets him write them. A save
// that leaves the owner passes for wolf; a save with a new owner stores it for otto
// and the administrator, and for wolf too: KelmarSecurity lets whoever may write a
// stored document change its permissions (a Write entry allows the write operation,
// which stands for both), so the owner check, which refuses with 1105 and code 18,
// finds no writer here to refuse.
TEST_F(DocService, AStoredDocumentTakesANewOwnerFromWhoMayChangeItsPermissions)
{
    AsClient(u"U-OTTO", [&] {
        for (int number : {1, 2, 3, 4})
            Stored(number);
        for (int number : {1, 2, 3, 4})
            SetEntry(*server, Key(number), u"U-WOLF", KelmarDef::Write);
    });
    struct Case
    {
        const char16_t* saver;
        int number;
        bool changeOwner;
    };
    for (const Case& c : {Case{u"U-WOLF", 1, false}, Case{u"U-OTTO", 2, true}, Case{u"U-ADMIN", 3, true},
                          Case{u"U-WOLF", 4, true}}) {
        SCOPED_TRACE(U8(String(c.saver)) + " on " + std::to_string(c.number));
        AsClient(c.saver, [&] {
            PersistentDocumentPtr document;
            ASSERT_TRUE(Service().FindDocumentByKeyForUser(Def(), Key(c.number), true, document, {}));
            EXPECT_TRUE(KelmarSecurity::CanChangeDocumentPermissions(
                server->GetSession()->GetServices().Get(), Key(c.number), false,
                KelmarUser::UserID(String(c.saver)), nullptr));
            document->GetRootBlock()->SetChildFieldValue(u"TITLE", String(u"Changed"));
            if (c.changeOwner)
                document->SetOwnerID(KelmarUser::UserID(String(u"U-WOLF")), false);
            document->Save(Markwell::XMLUTF8);
            EXPECT_EQ(RowValue(u"DOCTITLE", c.number), "Changed");
            EXPECT_EQ(RowValue(u"OWNERID", c.number), c.changeOwner ? "U-WOLF" : "U-OTTO");
        });
    }
}

// The refusal of an owner change, in both languages (no writer of the built access
// rules reaches it, see above).
TEST_F(DocService, TheOwnerChangeRefusalIsEnglishAndGerman)
{
    const struct
    {
        const char16_t* language;
        const char* text;
    } cases[] = {
        {u"ENU", "The owner of document %s can only be changed by a user who may change its permissions."},
        {u"DEU", "Der Besitzer des Dokuments %s kann nur von einem Benutzer ge?ndert werden, der seine "
                 "Berechtigungen ?ndern darf."},
    };
    for (const auto& c : cases) {
        KelmarTest::SetResourceLanguage(c.language);
        EXPECT_EQ(
            U8(KelmarNetSrv::Private::LoadStringW(KelmarNetSrv::Private::IDS_OWNER_CHANGE_NEEDS_PERMISSIONS,
                                                  "IDS_OWNER_CHANGE_NEEDS_PERMISSIONS")),
            c.text);
    }
    KelmarTest::SetResourceLanguage(u"ENU");
}

// The SQL store's processor writes the rows itself; the records cached before it ran
// are gone after it processed the range.
TEST_F(DocService, TheLockStateProcessorLeavesNoStaleRecord)
{
    AsClient(u"U-KIM", [&] {
        ServerDocumentService& service = Service();
        for (int number : {1, 2, 3})
            Stored(number);
        LockInfo info;
        for (int number : {1, 2, 3})
            ASSERT_TRUE(service.FindDocumentLockInfo(Def(), Key(number), info));
        const Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor> processor =
            service.CreateDocumentLockStateProcessor(lsNoReadWrite, false);
        processor->ProcessKeyRange(
            KelmarDoc::KeyRange(KelmarDef::BlockKey(Key(1).GetText()), KelmarDef::BlockKey(Key(2).GetText())),
            {});
        EXPECT_EQ(processor->GetProcessedCount(), 2);
        for (int number : {1, 2}) {
            ASSERT_TRUE(service.FindDocumentLockInfo(Def(), Key(number), info));
            EXPECT_EQ(info.GetLockState(), lsNoReadWrite) << number;
        }
        ASSERT_TRUE(service.FindDocumentLockInfo(Def(), Key(3), info));
        EXPECT_EQ(info.GetLockState(), lsFree);
    });
}

// Deleting for a client: a stored free document goes with its row and from the
// pool; a missing one, one locked by another user and one the client may not delete
// stay, each with its text.
TEST_F(DocService, DeletingChecksTheRightAndTheLock)
{
    AsClient(u"U-OTTO", [&] {
        for (int number : {1, 2, 3})
            Stored(number);
        SetEntry(*server, Key(3), u"U-WOLF", KelmarDef::None);
    });
    database->ExecuteCommand(
        String(u"UPDATE KNS_DEEDS SET LOCKSTATE=1, LOCKSESSIONID='U-OTTO' WHERE DOCKEY='DOC     00000002'"));
    AsClient(u"U-WOLF", [&] {
        ServerDocumentService& service = Service();
        PersistentDocumentPtr held;
        ASSERT_TRUE(service.FindDocumentByKeyForUser(Def(), Key(1), true, held, {}));
        service.AddDocumentToPool(held);
        service.DeleteDocument(Def(), Key(1));
        EXPECT_EQ(RowValue(u"DOCKEY", 1), "<no row>");
        EXPECT_FALSE(Pooled(1)) << "held here all the same";
        EXPECT_EQ(RaisedText([&] { service.DeleteDocument(Def(), Key(1)); }),
                  "Das Dokument mit dem Schl\xFCssel=DOC     00000001 kann nicht gel\xF6scht werden, weil es "
                  "in der Datenbank nicht existiert");
        EXPECT_EQ(RaisedText([&] { service.DeleteDocument(Def(), Key(2)); }),
                  "Das Dokument mit dem Schl\xFCssel=DOC     00000002 kann nicht gel\xF6scht werden, weil es "
                  "vom Benutzer U-OTTO gesperrt ist");
        EXPECT_EQ(RowValue(u"DOCKEY", 2), "DOC     00000002");
        KelmarSecurity::AccessInfo refusal;
        ASSERT_FALSE(KelmarSecurity::CanDeleteDocument(server->GetSession()->GetServices().Get(), Key(3),
                                                       false, KelmarUser::UserID(String(u"U-WOLF")),
                                                       &refusal));
        EXPECT_EQ(RaisedText([&] { service.DeleteDocument(Def(), Key(3)); }), U8(refusal.GetReason()));
        EXPECT_EQ(RowValue(u"DOCKEY", 3), "DOC     00000003");
    });
}

// SQLite lets one transaction write at a time, and two that have read wait for each
// other until the command's time-out: the pool has one connection here, which each
// save and find reserves for itself, as a request does for its work.
TEST_F(DocService, ConcurrencySavesAndFindsOfSharedKeys)
{
    server->Stop();
    KelmarNetSrv::ServerLimits limits;
    limits.MaxDatabaseConnections = 1;
    server->SetServerLimits(limits);
    StartEmpty(LogonDef());
    SaveSharedKeysFromManyThreads(*this, false);
}

// A thread that holds the pool's one connection takes the registry lock to deepen
// and to end its reservation; a client registering meanwhile waits for the connection
// outside that lock, so both go on (under the lock the two waited for each other
// until the pool's wait ran out).
TEST_F(DocService, ConcurrencyARegistrationWaitsForTheConnectionOutsideTheRegistryLock)
{
    server->Stop();
    KelmarNetSrv::ServerLimits limits;
    limits.MaxDatabaseConnections = 1;
    limits.ConnectionWaitMilliseconds = 5000;
    server->SetServerLimits(limits);
    StartEmpty(LogonDef());
    const Holdwell::CoPtr<Tablora::IConnectionProvider> provider =
        server->GetSession()->GetServices()->GetService<Tablora::IConnectionProvider>();
    std::atomic<bool> holding{false};
    std::exception_ptr raised;
    std::thread holder([&] {
        try {
            const BoundClient client(*server, u"U-OTTO");
            holding = true;
            // Long enough for the registration below to be waiting.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const Tablora::ReserveConnectionForThread deeper(provider);
        } catch (...) {
            raised = std::current_exception();
        }
    });
    while (!holding)
        std::this_thread::yield();
    std::string registered = "registered";
    try {
        BoundClient::Register(*server, u"U-WOLF");
    } catch (const std::exception& e) {
        registered = e.what();
    }
    holder.join();
    EXPECT_EQ(registered, "registered");
    EXPECT_FALSE(raised);
    EXPECT_EQ(server->GetClientTokenCount(), 2);
}

} // namespace
} // namespace KelmarNetSrvTest
