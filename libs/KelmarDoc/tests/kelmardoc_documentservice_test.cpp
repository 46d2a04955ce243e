// The document service's own operations: the lock rule and its refusal texts, lock
// ownership, the lock record's expiry, cutting nodes out of pooled documents, the
// client type's text forms and validation.
#include "kelmardoc_SessionTestSupport.h"

#include <kelmardoc_clock.h>
#include <kelmardoc_documentinserter.h>
#include <kelmardoc_documentproxy.h>
#include <kelmardoc_documentqueries.h>
#include <kelmardoc_lockownership.h>
#include <kelmardoc_xmldocreader.h>

#include <KelmarSecurity_Functions.h>
#include <kelmar/testing/Files.h>
#include <kelmar/testing/UserStore.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <filesystem>

#include <sys/resource.h>

namespace KelmarDocTest {

namespace {

using namespace KelmarDoc;

// The memory store's users: u1 anna, u2 bert, u3 cleo (administrator); the fixture
// adds u4 dora, who represents anna.
class DocumentServiceFixture : public SessionFixture
{
protected:
    DocumentServiceFixture()
    {
        // The row for dora is appended to the store's users, while the representations below are
        // assigned whole, so u4 standing for u1 is the one pair the tests see. It runs in that
        // direction alone: anna gains nothing from it.
        Environment().users->users.push_back(KelmarTest::MakeRow({{u"ID", u"u4"}, {u"NAME", u"dora"}}));
        Environment().users->representations = {
            KelmarTest::MakeRow({{u"REPRESENTING_USERID", u"u4"}, {u"REPRESENTED_USERID", u"u1"}})};
        Store().lockRule = true;
    }

    // Builds a record for fonds 1 without touching the store, so the ownership tests can pass it
    // straight to OwnsLock. SetLock is the variant that also files it.
    static DocumentLockInfo Lock(const char16_t* user, EnumLockState state)
    {
        DocumentLockInfo lock(UserID(String(user)), state);
        lock.SetDocKey(FondsKey(1));
        return lock;
    }
    void SetLock(const char16_t* user, EnumLockState state)
    {
        // The map key is the text of FondsKey(1), type padded to eight characters and then eight
        // digits. It has to match exactly, or the checks would find no lock. Assigning replaces a
        // lock set earlier.
        Store().locks[u"BESTAND 00000001"] = Lock(user, state);
    }
};

// ---- the lock rule --------------------------------------------------------------------

TEST_F(DocumentServiceFixture, EveryLockCheckFollowsTheOneRule)
{
    // Per check (read, save, delete, change lock) the answers for the lock's user
    // anna, dora who represents her, the administrator cleo and bert.
    struct Row
    {
        const char* name;
        bool isNew;
        int state; // -1: no lock record
        // One string per check and, within it, one character per entry of users below, '+' for
        // allowed. "+++-" therefore means that bert alone is refused.
        const char* answers[4];
    };
    // A new document gives the same answers with or without a record: everything is allowed except
    // changing the lock, which is refused even to the administrator. For a stored one lsReadOnly
    // still lets bert read but refuses him the other three checks, and lsNoReadWrite refuses him
    // reading as well.
    const Row rows[] = {
        {"new, no record", true, -1, {"++++", "++++", "++++", "----"}},
        {"new, lsNoReadWrite", true, lsNoReadWrite, {"++++", "++++", "++++", "----"}},
        {"stored, no record", false, -1, {"++++", "++++", "++++", "++++"}},
        {"stored, lsFree", false, lsFree, {"++++", "++++", "++++", "++++"}},
        {"stored, lsReadOnly", false, lsReadOnly, {"++++", "+++-", "+++-", "+++-"}},
        {"stored, lsNoReadWrite", false, lsNoReadWrite, {"+++-", "+++-", "+++-", "+++-"}},
    };
    // The order fixes the columns of the answer strings and is not numeric: u3 comes before u2, so
    // that the three users who own the lock stand first.
    const char16_t* users[] = {u"u1", u"u4", u"u3", u"u2"};
    // The lock holds the id u1, but the text gives the name, so the refusal has to look the user
    // up.
    const std::string refusal = "Document with key='BESTAND 00000001' is locked by user 'anna'.";
    for (const Row& row : rows) {
        // Drops the lock of the previous row; otherwise the row "stored, no record" would run
        // against the lsNoReadWrite lock set just before it.
        Store().locks.clear();
        if (row.state >= 0)
            SetLock(u"u1", static_cast<EnumLockState>(row.state));
        const DocumentService& service = Store();
        using Check = bool (DocumentService::*)(const KelmarDef::DocKey&, bool, const UserID&,
                                                KelmarSecurity::AccessInfo*) const;
        // Same order as the strings in Row::answers, since c indexes both. The four methods share
        // one signature, which lets a single loop call them.
        const Check checks[] = {&DocumentService::CanReadDocument, &DocumentService::CanSaveDocument,
                                &DocumentService::CanDeleteDocument, &DocumentService::CanChangeDocumentLock};
        for (int c = 0; c < 4; ++c) {
            std::string answers;
            for (const char16_t* user : users) {
                // A fresh record for each call, so a reason left by an earlier user cannot pass
                // for this one's.
                KelmarSecurity::AccessInfo info;
                const bool allowed =
                    (service.*checks[c])(FondsKey(1), row.isNew, UserID(String(user)), &info);
                answers += allowed ? '+' : '-';
                // A new document's lock is refused without a reason; a lock's refusal names its holder.
                const std::string expected = allowed || row.isNew ? "" : refusal;
                EXPECT_EQ(Text(info.GetReason()), expected) << row.name << " check " << c;
                // The reason record is optional: with a null pointer the same question must get
                // the same answer.
                EXPECT_EQ((service.*checks[c])(FondsKey(1), row.isNew, UserID(String(user)), nullptr),
                          allowed);
            }
            EXPECT_EQ(answers, row.answers[c]) << row.name << " check " << c;
        }
    }
}

TEST_F(DocumentServiceFixture, ARefusalOfALockWithoutUserNamesAnUnknownUser)
{
    SetLock(u"", lsReadOnly);
    KelmarSecurity::AccessInfo info;
    // The lock's user id is empty, so there is no name to give, but the lock still counts: bert is
    // refused.
    EXPECT_FALSE(Store().CanSaveDocument(FondsKey(1), false, UserID(String(u"u2")), &info));
    EXPECT_EQ(Text(info.GetReason()), "Document with key='BESTAND 00000001' is locked by unknown user.");

    // Nothing is written without a reason record.
    EXPECT_NO_THROW(Store().WriteLockErrorReason(Lock(u"u1", lsReadOnly), nullptr));
}

TEST_F(DocumentServiceFixture, AKeyOfAnUnknownTypeRaisesInsteadOfAnswering)
{
    const KelmarDef::DocKey other(String(u"OTHER   00000001"));
    KelmarSecurity::AccessInfo info;
    // RaisedText gives back the text of what was raised, so a non-empty result means the check
    // threw. The reason stays empty, which keeps an error apart from a refusal.
    EXPECT_FALSE(
        RaisedText([&] { Store().CanSaveDocument(other, false, UserID(String(u"u2")), &info); }).empty());
    EXPECT_TRUE(info.GetReason().IsEmpty());
}

// ---- lock ownership -----------------------------------------------------------------------

TEST_F(DocumentServiceFixture, ALockBelongsToItsUserTheUsersWhoRepresentHimAndAdministrators)
{
    struct Row
    {
        // The holder is the id written in the lock, the user is the one who asks. The two are not
        // interchangeable: u1/u4 owns, u4/u1 does not.
        const char16_t* holder;
        const char16_t* user;
        bool owns;
    };
    // Ownership is resolved through representation, not by comparing the two ids alone. That is
    // why u4/u4 is false: dora counts as anna, and u1 is not the u4 in the lock. The administrator
    // u3 owns each lock tried here, even one with an empty holder.
    const Row rows[] = {
        {u"u1", u"u1", true},
        {u"u1", u"u4", true},
        {u"u1", u"u3", true},
        {u"u1", u"u2", false},
        {u"u1", u"U1", false}, // exactly: an unknown id represents itself and is no
                               // administrator
        {u"U1", u"u1", false}, // a known user against a lock of another case
        {u"u1", u"u9", false}, // unknown
        {u"u4", u"u4", false}, // dora acts as anna, and her locks are written so
        {u"u4", u"u1", false}, // the represented user is no representative
        {u"u2", u"u3", true},
        {u"", u"", true},
        {u"", u"u3", true},
        {u"", u"u2", false},
    };
    // A plain pointer that owns nothing; the session keeps the services alive for the length of
    // the loop.
    vosk::IServiceEnvironment* services = session->GetServices().Get();
    for (const Row& row : rows)
        EXPECT_EQ(OwnsLock(services, Lock(row.holder, lsReadOnly), UserID(String(row.user))), row.owns)
            << Text(String(row.holder)) << " / " << Text(String(row.user));

    // An environment without a user service. OwnsLock raises even for u1 against a lock of u1, so
    // equal ids are no shortcut round the user service.
    const Holdwell::CoPtr<KelmarTest::Environment> bare(new Holdwell::UnknownImplT<KelmarTest::Environment>);
    EXPECT_EQ(RaisedText([&] { OwnsLock(bare.Get(), Lock(u"u1", lsReadOnly), UserID(String(u"u1"))); }),
              "Service 'Holdwell::CoPtr<KelmarUser::IUserService>' is not supported.");
}

// ---- the lock record's expiry ----------------------------------------------------------------

std::chrono::steady_clock::time_point g_Steady{std::chrono::hours(1000)};
// Both clocks are globals because the hooks below are plain functions without captured state. The
// fixture sets this one anew for each test, while g_Steady carries on from where the last test
// left it and is only moved forward.
Chronel::DateTime g_Wall;

std::chrono::steady_clock::time_point FakeSteadyTime()
{
    return g_Steady;
}
Chronel::DateTime FakeDateTime()
{
    return g_Wall;
}

// Puts both fake clocks in place for the length of one test, so that time moves only when the test
// moves it and no test has to wait.
class LockExpiry : public ::testing::Test
{
protected:
    LockExpiry()
    {
        // Set before the hook goes in, so that FakeDateTime has a real date to return from its
        // first call on.
        g_Wall = Chronel::DateTime::Now();
        SetSteadyTimeFunction(&FakeSteadyTime);
        SetCurrentDateTimeFunction(&FakeDateTime);
    }
    ~LockExpiry() override
    {
        // The hooks are process-wide. Leaving them in would let later tests run on clocks that
        // stand still.
        SetSteadyTimeFunction(nullptr);
        SetCurrentDateTimeFunction(nullptr);
    }
};

TEST_F(LockExpiry, ARecordLivesTenSecondsFromItsAssignDateOnTheSteadyClock)
{
    // No assign date is set here, so there is nothing to count from: the record stays live even
    // after a day.
    DocumentLockInfo unassigned(UserID(String(u"u1")), lsReadOnly);
    g_Steady += std::chrono::hours(24);
    EXPECT_FALSE(unassigned.IsExpired());

    struct Row
    {
        int seconds;
        bool expired;
    };
    // The limit itself still counts as live: at 10 seconds the record holds, at 11 it has expired.
    for (const Row row : {Row{9, false}, Row{10, false}, Row{11, true}}) {
        DocumentLockInfo lock(UserID(String(u"u1")), lsReadOnly);
        // The date comes from the faked wall clock, so the record starts with an age of zero.
        lock.SetAssignDate(GetCurrentDateTime());
        const DocumentLockInfo cached = lock; // a cache's copy counts from the same moment
        // The steady clock adds up over the rows (9, 19, 30 seconds), but each row assigns a new
        // record at the current moment, so only its own step counts.
        g_Steady += std::chrono::seconds(row.seconds);
        EXPECT_EQ(lock.IsExpired(), row.expired) << row.seconds;
        EXPECT_EQ(cached.IsExpired(), row.expired) << row.seconds;
        // Emptying takes the assign date away, so even the record that had expired at 11 seconds
        // is no longer expired.
        lock.Empty();
        EXPECT_FALSE(lock.IsExpired());
    }
}

TEST_F(LockExpiry, SettingTheWallClockBackDoesNotKeepARecordAlive)
{
    // Assigned with a date 9 seconds old: live now, expired 2 seconds later on the
    // steady clock although the wall clock went back an hour meanwhile.
    Chronel::DateTime nineSecondsAgo = g_Wall;
    // The steps are ticks, so seconds are multiplied by kTicksPerSecond; the negative span moves
    // the date back.
    nineSecondsAgo.Add(Chronel::TimeSpan(-9 * Chronel::TimeSpan::kTicksPerSecond));
    DocumentLockInfo lock(UserID(String(u"u1")), lsReadOnly);
    lock.SetAssignDate(nineSecondsAgo);
    EXPECT_FALSE(lock.IsExpired());
    // By the wall clock the record would now be 9 - 3600 = -3591 seconds old and would stay alive.
    // By the steady clock it is 9 + 2 = 11 seconds old, past the limit of ten. The wall clock
    // counts just once, for the age at the moment of assigning.
    g_Wall.Add(Chronel::TimeSpan(-3600 * Chronel::TimeSpan::kTicksPerSecond));
    g_Steady += std::chrono::seconds(2);
    EXPECT_TRUE(lock.IsExpired());
}

// ---- cutting nodes out of pooled documents ------------------------------------------------------

class CutFixture : public SessionFixture
{
protected:
    // A stored fonds 1 with the file UNIT 00000002 titled "Akte", pooled and clean.
    PersistentDocumentPtr StoredWithFile()
    {
        // Queued before GenerateKey is called below, which takes its key from here. The file thus
        // gets the key the tests later cut by.
        Environment().keys->toHand.push_back(FileKey());
        const PersistentDocumentPtr document = NewFonds(1, u"Bestand");
        const BlockPtr file = document->GetRootBlock()->CreateChildBlock(FileDef());
        file->GenerateKey();
        file->SetChildFieldValue(u"TITEL", u"Akte");
        // Saving makes the document clean. It uses UTF-16 on purpose: a UTF-8 entry in
        // savedEncodings can then only come from the cut.
        document->Save(Markwell::XMLUTF16);
        // Both logs are emptied so that the tests see nothing but their own calls and saves.
        Store().savedEncodings.clear();
        Store().calls.clear();
        EXPECT_FALSE(document->IsDirty());
        // The caller has to hold the result for as long as the document should stay in the pool;
        // once the last holder lets go, it leaves.
        return document;
    }
    // The type is padded with spaces to eight characters, as in "BESTAND 00000001"; the number
    // follows with eight digits.
    static const KelmarDef::BlockKey FileKey() { return KelmarDef::BlockKey(String(u"UNIT    00000002")); }
};

TEST_F(CutFixture, CuttingFromADocumentOutsideThePoolLoadsAndSavesNothing)
{
    // The result is dropped at once, which is the point: the document is stored but no longer
    // pooled.
    StoredWithFile();
    ASSERT_EQ(Store().PooledCount(), 0); // nobody holds it: it left the pool
    // Saving is asked for, yet the answer is false and the call log stays empty: the cut looks in
    // the pool and does not load the document to change it.
    EXPECT_FALSE(Store().CutBlockFromDocument(FondsKey(1), FileKey(), true));
    EXPECT_FALSE(Store().CutFieldFromDocument(FondsKey(1), u"TITEL", true));
    EXPECT_TRUE(Store().calls.empty());
    EXPECT_TRUE(Store().savedEncodings.empty());
    EXPECT_EQ(Store().PooledCount(), 0);
}

TEST_F(CutFixture, ACleanDocumentIsSavedOnceInUTF8AndADirtyOneIsLeftUnsaved)
{
    struct Row
    {
        const char* name;
        bool block; // else the field "TITEL" of the root block
        bool save;
        bool dirtyBefore;
        // Expected number of saves. It also gives the expected dirty state: with 0 saves the
        // document ends up dirty, either from before or from the cut itself.
        int saves;
    };
    const Row rows[] = {
        {"block, clean, save", true, true, false, 1},     {"block, dirty, save", true, true, true, 0},
        {"block, clean, no save", true, false, false, 0}, {"field, clean, save", false, true, false, 1},
        {"field, dirty, save", false, true, true, 0},
    };
    for (const Row& row : rows) {
        // Declared inside the loop, so each row starts with a fresh document and the previous one
        // is released before the same key is used again.
        const PersistentDocumentPtr document = StoredWithFile();
        if (row.dirtyBefore)
            document->GetRootBlock()->SetChildFieldValue(u"NOTE", u"changed");
        // A document that was already dirty carries someone's unsaved changes; saving after the
        // cut would store those too. So "save" takes effect only when the cut is the sole change.
        const bool cut = row.block ? Store().CutBlockFromDocument(FondsKey(1), FileKey(), row.save)
                                   : Store().CutFieldFromDocument(FondsKey(1), u"TITEL", row.save);
        EXPECT_TRUE(cut) << row.name;
        if (row.block)
            EXPECT_FALSE(document->ContainsBlock(FileKey())) << row.name;
        else
            EXPECT_FALSE(document->GetRootBlock()->ContainsChildField(u"TITEL")) << row.name;
        // A vector of row.saves copies of UTF-8 checks count and encoding in one step; for 0 it is
        // empty.
        EXPECT_EQ(Store().savedEncodings, std::vector<Markwell::XMLEncoding>(row.saves, Markwell::XMLUTF8))
            << row.name;
        EXPECT_EQ(document->IsDirty(), row.saves == 0) << row.name;
    }
}

TEST_F(CutFixture, NodesTheDocumentLacksAndWrongArgumentsAreRefused)
{
    // Held throughout, so that the document is pooled and the refusals below come from the missing
    // node, not from a missing document.
    const PersistentDocumentPtr document = StoredWithFile();
    EXPECT_FALSE(
        Store().CutBlockFromDocument(FondsKey(1), KelmarDef::BlockKey(String(u"UNIT    00000009")), true));
    // StoredWithFile sets no NOTE, so the root block lacks this field. A node that is absent gives
    // false; the wrong arguments below raise an assertion instead.
    EXPECT_FALSE(Store().CutFieldFromDocument(FondsKey(1), u"NOTE", true));
    EXPECT_TRUE(Store().savedEncodings.empty());

    EXPECT_EQ(AssertedCondition(RaisedText([&] {
                  Store().CutBlockFromDocument(FondsKey(1), document->GetRootBlock()->GetKey(), true);
              })),
              "!pBlock->IsRoot()");
    EXPECT_EQ(AssertedCondition(
                  RaisedText([&] { Store().CutBlockFromDocument(KelmarDef::DocKey(), FileKey(), true); })),
              "!docKey.IsEmpty()");
    EXPECT_EQ(AssertedCondition(RaisedText(
                  [&] { Store().CutBlockFromDocument(FondsKey(1), KelmarDef::BlockKey(), true); })),
              "!blockKey.IsEmpty()");
    EXPECT_EQ(
        AssertedCondition(RaisedText([&] { Store().CutFieldFromDocument(FondsKey(1), String(), true); })),
        "!strFieldPath.IsEmpty()");
    // None of the refused calls may have touched the document on the way.
    EXPECT_TRUE(document->ContainsBlock(FileKey()));
}

// ---- the files of unsaved changes ---------------------------------------------------------

class ChangeFiles : public SessionFixture
{
protected:
    ChangeFiles() : folder("kelmardoc-changes"), path(Path("changes.xml")) {}

    String Path(const std::string& name) const
    {
        return String(Textura::StringT<char>(folder.Path(name).c_str()));
    }
    // The names in the folder, sorted.
    std::vector<std::string> Files() const
    {
        // A directory is listed in no fixed order, so the names are sorted before the tests
        // compare them with a literal list.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Root()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // A document of the storage definition set.
    PersistentDocumentPtr StorageDocument() const
    {
        // Taken from the definition "RootProp", whose documents the saves are expected to leave
        // out.
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
        EXPECT_TRUE(FindDocumentDef(SessionPtrC(session), u"RootProp", def));
        return session->CreateDocument(def, KelmarDef::DocKey(String(u"RootProp00000001")));
    }
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> Definitions() const
    {
        return Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions);
    }

    // Must stay declared before path: members are initialised in this order, and path is built
    // from the folder.
    KelmarTest::TemporaryFolder folder;
    String path;
};

DocumentService::DocumentArray Documents(std::initializer_list<PersistentDocumentPtr> documents)
{
    DocumentService::DocumentArray array;
    for (const PersistentDocumentPtr& document : documents)
        array.Add(document);
    return array;
}

// What LoadDocumentsFromFile hands over: "old|new <key> new|stored clean|dirty".
struct LoadRecorder
{
    void Old(const IDocReader* reader, const DocumentPtr& document)
    {
        // The service's own handler runs first, so that the log shows the state it leaves behind.
        // New documents are recorded as the reader delivers them, without this step.
        service->DocReader_GotOldDocument(reader, document);
        Record("old", document);
    }
    void New(const IDocReader*, const DocumentPtr& document) { Record("new", document); }
    void Record(const char* file, const DocumentPtr& document)
    {
        const PersistentDocumentPtr persistent(document);
        log.push_back(std::string(file) + " " + Text(document->GetKey().GetText()) +
                      (persistent->IsNew() ? " new" : " stored") +
                      (document->IsDirty() ? " dirty" : " clean"));
        // Keeps the loaded documents alive after the event returns, so the test can look into
        // them.
        documents.push_back(persistent);
    }

    // Has to be set before the events are used, since Old calls through it.
    DocumentService* service = nullptr;
    Log log;
    std::vector<PersistentDocumentPtr> documents;
};

TEST_F(ChangeFiles, NoNewAndNoDirtyDocumentWritesNothing)
{
    const PersistentDocumentPtr clean = StoredFonds(1, u"Bestand", u"u1");
    // False means that nothing needed writing, and then no file appears, not even an empty one.
    EXPECT_FALSE(Store().SaveChangedDocumentsToFile(path, Markwell::XMLUTF8));
    EXPECT_TRUE(Files().empty());
    EXPECT_EQ(AssertedCondition(
                  RaisedText([&] { Store().SaveChangedDocumentsToFile(String(), Markwell::XMLUTF8); })),
              "!strPath.IsEmpty()");
}

TEST_F(ChangeFiles, NewDocumentsGoToTheCompanionFileAndStorageDocumentsNowhere)
{
    const PersistentDocumentPtr created = NewFonds(2, u"Neu");
    const PersistentDocumentPtr storage = StorageDocument();
    // The save gathers its candidates from the pool, so documents that were merely created are
    // added by hand.
    Store().AddDocumentToPool(created);
    Store().AddDocumentToPool(storage);
    // Answers true although changes.xml itself is not written: there is no changed stored
    // document, and the new one goes to the name with "_New" before the extension.
    EXPECT_TRUE(Store().SaveChangedDocumentsToFile(path, Markwell::XMLUTF16));
    EXPECT_EQ(Files(), (std::vector<std::string>{"changes_New.xml"}));
    const std::string written = KelmarTest::ReadFile(folder.Path("changes_New.xml"));
    // The byte order mark of little-endian UTF-16.
    EXPECT_EQ(written.substr(0, 2), "\xFF\xFE");
    // Turns ASCII text into its UTF-16 bytes, low byte first: "Ro" becomes 'R', 0, 'o', 0. A plain
    // search would never match in the UTF-16 file.
    const auto utf16 = [](const std::string& ascii) {
        std::string units;
        for (char c : ascii)
            units += std::string{c, '\0'};
        return units;
    };
    EXPECT_NE(written.find(utf16("DocKey=\"BESTAND 00000002\"")), std::string::npos);
    EXPECT_EQ(written.find(utf16("RootProp")), std::string::npos);

    // Documents of the storage set alone make no file.
    EXPECT_FALSE(Store().SaveDocumentsToFile(Documents({storage}), Path("storage.xml"), Markwell::XMLUTF8));
    EXPECT_EQ(Files(), (std::vector<std::string>{"changes_New.xml"}));
}

TEST_F(ChangeFiles, LoadingBringsBackStoredDocumentsAsDirtyAndNewOnesAsNew)
{
    {
        // Both documents live in this inner scope only. At its end they leave the pool, so the
        // load further down has to build them from the files rather than find them.
        const PersistentDocumentPtr changed = StoredFonds(1, u"Bestand", u"u1");
        changed->GetRootBlock()->SetChildFieldValue(u"NOTE", u"unsaved");
        const PersistentDocumentPtr created = NewFonds(2, u"Neu");
        Store().AddDocumentToPool(created);
        ASSERT_TRUE(Store().SaveChangedDocumentsToFile(path, Markwell::XMLUTF8));
        EXPECT_EQ(Files(), (std::vector<std::string>{"changes.xml", "changes_New.xml"}));
        EXPECT_EQ(KelmarTest::ReadFile(folder.Path("changes.xml")).substr(0, 3), "\xEF\xBB\xBF");
    }
    ASSERT_EQ(Store().PooledCount(), 0);

    LoadRecorder recorder;
    recorder.service = &Store();
    DocReaderEvent onOld, onNew;
    // The events keep a pointer to the recorder, so it has to outlive the loads that use them.
    onOld.Bind<LoadRecorder, &LoadRecorder::Old>(&recorder);
    onNew.Bind<LoadRecorder, &LoadRecorder::New>(&recorder);
    // One path is given, yet both files are read: the companion's name is derived from it. The log
    // fixes the order, stored documents before new ones.
    Store().LoadDocumentsFromFile(path, Definitions(), onOld, onNew);
    EXPECT_EQ(recorder.log, (Log{"old BESTAND 00000001 stored dirty", "new BESTAND 00000002 new clean"}));
    ASSERT_EQ(recorder.documents.size(), 2u);
    EXPECT_EQ(Text(recorder.documents[0]->GetRootBlock()->GetChildFieldValue(u"NOTE")), "unsaved");

    // Missing files are skipped without a word; the definition set must be given.
    recorder.log.clear();
    Store().LoadDocumentsFromFile(Path("missing.xml"), Definitions(), onOld, onNew);
    Store().LoadDocumentsFromFile(String(), Definitions(), onOld, onNew);
    // Leaves both events out, which is allowed.
    EXPECT_NO_THROW(Store().LoadDocumentsFromFile(Path("missing.xml"), Definitions()));
    EXPECT_TRUE(recorder.log.empty());
    EXPECT_EQ(AssertedCondition(RaisedText([&] { Store().LoadDocumentsFromFile(path, {}); })),
              "!pDef.IsEmpty()");
}

TEST_F(ChangeFiles, AWriteThatFailsHalfWayLeavesThePreviousFile)
{
    KelmarTest::WriteFile(folder.Path("changes.xml"), "previous work");
    const PersistentDocumentPtr good = NewFonds(1, u"Bestand");
    // A document without a root block fails the writer after the first document.
    const PersistentDocumentPtr broken(new MemoryDocument(session.Get()));
    // The first document is complete and the second fails, so output already exists when the error
    // is raised. The file at the path must be replaced only after a full write.
    EXPECT_FALSE(RaisedText([&] {
                     Store().SaveDocumentsToFile(Documents({good, broken}), path, Markwell::XMLUTF8);
                 }).empty());
    EXPECT_EQ(KelmarTest::ReadFile(folder.Path("changes.xml")), "previous work");
    EXPECT_EQ(Files(), (std::vector<std::string>{"changes.xml"})) << "the temporary file is gone";

    // A complete write replaces the file and keeps its mode.
    std::filesystem::permissions(folder.Path("changes.xml"), std::filesystem::perms(0640));
    EXPECT_TRUE(Store().SaveDocumentsToFile(Documents({good}), path, Markwell::XMLUTF8));
    EXPECT_NE(KelmarTest::ReadFile(folder.Path("changes.xml")).find("BESTAND 00000001"), std::string::npos);
    EXPECT_EQ(std::filesystem::status(folder.Path("changes.xml")).permissions(),
              std::filesystem::perms(0640));
    EXPECT_EQ(Files(), (std::vector<std::string>{"changes.xml"}));
}

// The XML is gathered in memory and written to the file at the end: a write that the
// system refuses (the file may not grow, as on a full disk) is still raised by the
// save, and leaves the previous file and no temporary one.
TEST_F(ChangeFiles, AWriteTheSystemRefusesIsRaisedAndLeavesThePreviousFile)
{
    KelmarTest::WriteFile(folder.Path("changes.xml"), "previous work");
    const PersistentDocumentPtr good = NewFonds(1, u"Bestand");
    struct rlimit old
    {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Going over the file size limit sends SIGXFSZ, which ends the process by default. Ignored, it
    // lets the write fail with an error that the save can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = old;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again afterwards.
    limit.rlim_cur = 32; // room for the start of the XML only
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // RaisedText catches the error, so the limit and the signal handling are put back before any
    // expectation runs. Both apply to the whole process, including the test output.
    const std::string raised =
        RaisedText([&] { Store().SaveDocumentsToFile(Documents({good}), path, Markwell::XMLUTF8); });
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_NE(raised.find("failed to write"), std::string::npos) << raised;
    EXPECT_EQ(KelmarTest::ReadFile(folder.Path("changes.xml")), "previous work");
    EXPECT_EQ(Files(), (std::vector<std::string>{"changes.xml"})) << "the temporary file is gone";
}

// ---- single selections and the session's forwarders ---------------------------------------

TEST_F(SessionFixture, ASingleSelectionAnswersTheLastDocumentOrProxyTheBackEndAdded)
{
    // The memory store answers whatever the test lets it add; the query is never read.
    const KelmarDoc::DocumentSelectQuery query(FondsDef(), {}, u"", KelmarDoc::arRead,
                                               KelmarDoc::dacIgnoreLockState);
    // With no handler set the store adds nothing, and an empty selection gives a null pointer
    // rather than an error.
    EXPECT_TRUE(Store().SelectDocument(query).IsNull());
    DocumentProxyFactory factory;
    EXPECT_TRUE(Store().SelectDocument(factory, query).IsNull());
    EXPECT_TRUE(session->SelectDocument(factory, query).IsNull());

    const PersistentDocumentPtr first = NewFonds(1, u"Eins");
    const PersistentDocumentPtr second = NewFonds(2, u"Zwei");
    // Adds two documents where one is asked for; the later one replaces the earlier, so the answer
    // is the second.
    Store().onSelect = [&](DocumentInserter& inserter) {
        inserter.Add(first, {});
        inserter.Add(second, {});
    };
    EXPECT_EQ(Store().SelectDocument(query).Get(), second.Get());

    // Plain pointers for comparing identity; they keep no proxy alive and must not be
    // dereferenced.
    std::vector<IDocumentProxy*> made;
    // Runs anew for each selection and makes two proxies each time. The count of 2 and then 4
    // shows that the session's call reaches the back end again instead of repeating the earlier
    // result.
    Store().onSelectProxies = [&](DocumentProxyInserter& inserter, DocumentProxyFactory& from) {
        for (int i = 0; i < 2; ++i) {
            const DocumentProxyPtr proxy = from.CreateDocumentProxy();
            made.push_back(proxy.Get());
            inserter.Add(proxy, {});
        }
    };
    const DocumentProxyPtr selected = Store().SelectDocument(factory, query);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(selected.Get(), made.back());
    const DocumentProxyPtr forwarded = session->SelectDocument(factory, query);
    ASSERT_EQ(made.size(), 4u);
    EXPECT_EQ(forwarded.Get(), made.back());
}

TEST_F(SessionFixture, TheSessionKeepsItsUnsavedChangesInUTF8FilesThroughItsDocumentService)
{
    const KelmarTest::TemporaryFolder folder("kelmardoc-session-changes");
    const String path(Textura::StringT<char>(folder.Path("work.xml").c_str()));
    // Nothing has changed yet, so the session passes on the service's false.
    EXPECT_FALSE(session->SaveChangedDocumentsToFile(path));
    {
        // Released at the end of the scope, so that the load below has to bring the document back
        // from the file.
        const PersistentDocumentPtr changed = StoredFonds(1, u"Bestand", u"u1");
        changed->GetRootBlock()->SetChildFieldValue(u"NOTE", u"unsaved");
        EXPECT_TRUE(session->SaveChangedDocumentsToFile(path));
    }
    EXPECT_EQ(KelmarTest::ReadFile(folder.Path("work.xml")).substr(0, 3), "\xEF\xBB\xBF");

    // Read back through the service's own handler: stored, with unsaved changes. The
    // pool keeps a document only while it is held, so the test holds what arrives.
    std::vector<PersistentDocumentPtr> held;
    // Has to be set before the load: without a holder the document would leave the pool before the
    // test could check it.
    Store().onCreate = [&](const PersistentDocumentPtr& document) { held.push_back(document); };
    session->LoadDocumentsFromFile(path, Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions));
    ASSERT_EQ(held.size(), 1u);
    EXPECT_FALSE(held[0]->IsNew());
    EXPECT_TRUE(held[0]->IsDirty());
    EXPECT_EQ(Text(held[0]->GetKey().GetText()), "BESTAND 00000001");
}

// ---- the client type and validation -----------------------------------------------------------

TEST(DocumentClientType, TextFormsGoBothWaysExactly)
{
    const std::pair<DocumentClientType, const char*> members[] = {
        {dctAny, "dctAny"}, {dctReadOnly, "dctReadOnly"}, {dctEdit, "dctEdit"}};
    for (const auto& [value, text] : members) {
        EXPECT_EQ(Text(EnumToStringA(value)), text);
        EXPECT_EQ(Text(EnumToStringW(value)), text);
        DocumentClientType narrow = dctAny;
        DocumentClientType wide = dctAny;
        EXPECT_TRUE(StringAToEnum(Textura::LightStringT<char>(text), narrow));
        EXPECT_TRUE(StringWToEnum(String(Textura::StringT<char>(text)), wide));
        EXPECT_EQ(narrow, value);
        EXPECT_EQ(wide, value);
    }
    // Starts at a value that neither text below resembles, so the later check shows that a failed
    // conversion leaves the output alone.
    DocumentClientType out = dctReadOnly;
    // Case matters, and so does the prefix: neither "dctedit" nor "Edit" is taken for dctEdit.
    EXPECT_FALSE(StringWToEnum(String(u"dctedit"), out));
    EXPECT_FALSE(StringAToEnum(Textura::LightStringT<char>("Edit"), out));
    EXPECT_EQ(out, dctReadOnly);
    // A number outside the three members gives an empty text instead of raising.
    EXPECT_TRUE(EnumToStringW(static_cast<DocumentClientType>(3)).IsEmpty());
    int count = 0;
    for (auto it = DocumentClientType_GetEnumStringsA(); !it.AtEnd(); it.Next())
        ++count;
    EXPECT_EQ(count, 3);
}

TEST_F(SessionFixture, TheDefaultValidationRunsTheDocumentsOwnAndRefusesAnEmptyDocument)
{
    DocumentService& base = Store();
    // The qualified name calls the base class's version directly, past any override in the memory
    // store; a plain call could be dispatched to that override.
    EXPECT_EQ(AssertedCondition(
                  RaisedText([&] { base.DocumentService::ValidateDocument(PersistentDocumentPtr()); })),
              "!pDocument.IsEmpty()");
    const PersistentDocumentPtr empty(new MemoryDocument(session.Get()));
    EXPECT_EQ(RaisedText([&] { base.DocumentService::ValidateDocument(empty); }),
              "Invalid document. Document does not have root block.");
    EXPECT_NO_THROW(base.DocumentService::ValidateDocument(NewFonds(1, u"Bestand")));
}

} // namespace

} // namespace KelmarDocTest
