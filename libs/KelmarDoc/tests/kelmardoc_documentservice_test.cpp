// The document service's own operations: the lock rule and its refusal texts, lock
// ownership, the lock record's expiry, cutting nodes out of pooled documents, the
// client type's text forms and validation.
#include "kelmardoc_SessionTestSupport.h"

#include <kelmardoc_clock.h>
#include <kelmardoc_lockownership.h>

#include <KelmarSecurity_Functions.h>
#include <kelmar/testing/UserStore.h>

#include <chrono>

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
        Environment().users->users.push_back(KelmarTest::MakeRow({{u"ID", u"u4"}, {u"NAME", u"dora"}}));
        Environment().users->representations = {
            KelmarTest::MakeRow({{u"REPRESENTING_USERID", u"u4"}, {u"REPRESENTED_USERID", u"u1"}})};
        Store().lockRule = true;
    }

    static DocumentLockInfo Lock(const char16_t* user, EnumLockState state)
    {
        DocumentLockInfo lock(UserID(String(user)), state);
        lock.SetDocKey(FondsKey(1));
        return lock;
    }
    void SetLock(const char16_t* user, EnumLockState state)
    {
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
        const char* answers[4];
    };
    const Row rows[] = {
        {"new, no record", true, -1, {"++++", "++++", "++++", "----"}},
        {"new, lsNoReadWrite", true, lsNoReadWrite, {"++++", "++++", "++++", "----"}},
        {"stored, no record", false, -1, {"++++", "++++", "++++", "++++"}},
        {"stored, lsFree", false, lsFree, {"++++", "++++", "++++", "++++"}},
        {"stored, lsReadOnly", false, lsReadOnly, {"++++", "+++-", "+++-", "+++-"}},
        {"stored, lsNoReadWrite", false, lsNoReadWrite, {"+++-", "+++-", "+++-", "+++-"}},
    };
    const char16_t* users[] = {u"u1", u"u4", u"u3", u"u2"};
    const std::string refusal = "Document with key='BESTAND 00000001' is locked by user 'anna'.";
    for (const Row& row : rows) {
        Store().locks.clear();
        if (row.state >= 0)
            SetLock(u"u1", static_cast<EnumLockState>(row.state));
        const DocumentService& service = Store();
        using Check = bool (DocumentService::*)(const KelmarDef::DocKey&, bool, const UserID&,
                                                KelmarSecurity::AccessInfo*) const;
        const Check checks[] = {&DocumentService::CanReadDocument, &DocumentService::CanSaveDocument,
                                &DocumentService::CanDeleteDocument, &DocumentService::CanChangeDocumentLock};
        for (int c = 0; c < 4; ++c) {
            std::string answers;
            for (const char16_t* user : users) {
                KelmarSecurity::AccessInfo info;
                const bool allowed =
                    (service.*checks[c])(FondsKey(1), row.isNew, UserID(String(user)), &info);
                answers += allowed ? '+' : '-';
                // A new document's lock is refused without a reason; a lock's refusal names its holder.
                const std::string expected = allowed || row.isNew ? "" : refusal;
                EXPECT_EQ(Text(info.GetReason()), expected) << row.name << " check " << c;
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
    EXPECT_FALSE(Store().CanSaveDocument(FondsKey(1), false, UserID(String(u"u2")), &info));
    EXPECT_EQ(Text(info.GetReason()), "Document with key='BESTAND 00000001' is locked by unknown user.");

    // Nothing is written without a reason record.
    EXPECT_NO_THROW(Store().WriteLockErrorReason(Lock(u"u1", lsReadOnly), nullptr));
}

TEST_F(DocumentServiceFixture, AKeyOfAnUnknownTypeRaisesInsteadOfAnswering)
{
    const KelmarDef::DocKey other(String(u"OTHER   00000001"));
    KelmarSecurity::AccessInfo info;
    EXPECT_FALSE(
        RaisedText([&] { Store().CanSaveDocument(other, false, UserID(String(u"u2")), &info); }).empty());
    EXPECT_TRUE(info.GetReason().IsEmpty());
}

// ---- lock ownership -----------------------------------------------------------------------

TEST_F(DocumentServiceFixture, ALockBelongsToItsUserTheUsersWhoRepresentHimAndAdministrators)
{
    struct Row
    {
        const char16_t* holder;
        const char16_t* user;
        bool owns;
    };
    const Row rows[] = {
        {u"u1", u"u1", true},  {u"u1", u"u4", true},  {u"u1", u"u3", true},
        {u"u1", u"u2", false}, {u"u1", u"U1", false}, // exactly: an unknown id represents itself and is no
                                                      // administrator
        {u"", u"", true},      {u"", u"u3", true},    {u"", u"u2", false},
    };
    vosk::IServiceEnvironment* services = session->GetServices().Get();
    for (const Row& row : rows)
        EXPECT_EQ(OwnsLock(services, Lock(row.holder, lsReadOnly), UserID(String(row.user))), row.owns)
            << Text(String(row.holder)) << " / " << Text(String(row.user));

    const Holdwell::CoPtr<KelmarTest::Environment> bare(new Holdwell::UnknownImplT<KelmarTest::Environment>);
    EXPECT_EQ(RaisedText([&] { OwnsLock(bare.Get(), Lock(u"u1", lsReadOnly), UserID(String(u"u1"))); }),
              "Service 'Holdwell::CoPtr<KelmarUser::IUserService>' is not supported.");
}

// ---- the lock record's expiry ----------------------------------------------------------------

std::chrono::steady_clock::time_point g_Steady{std::chrono::hours(1000)};
Chronel::DateTime g_Wall;

std::chrono::steady_clock::time_point FakeSteadyTime()
{
    return g_Steady;
}
Chronel::DateTime FakeDateTime()
{
    return g_Wall;
}

class LockExpiry : public ::testing::Test
{
protected:
    LockExpiry()
    {
        g_Wall = Chronel::DateTime::Now();
        SetSteadyTimeFunction(&FakeSteadyTime);
        SetCurrentDateTimeFunction(&FakeDateTime);
    }
    ~LockExpiry() override
    {
        SetSteadyTimeFunction(nullptr);
        SetCurrentDateTimeFunction(nullptr);
    }
};

TEST_F(LockExpiry, ARecordLivesTenSecondsFromItsAssignDateOnTheSteadyClock)
{
    DocumentLockInfo unassigned(UserID(String(u"u1")), lsReadOnly);
    g_Steady += std::chrono::hours(24);
    EXPECT_FALSE(unassigned.IsExpired());

    struct Row
    {
        int seconds;
        bool expired;
    };
    for (const Row row : {Row{9, false}, Row{10, false}, Row{11, true}}) {
        DocumentLockInfo lock(UserID(String(u"u1")), lsReadOnly);
        lock.SetAssignDate(GetCurrentDateTime());
        const DocumentLockInfo cached = lock; // a cache's copy counts from the same moment
        g_Steady += std::chrono::seconds(row.seconds);
        EXPECT_EQ(lock.IsExpired(), row.expired) << row.seconds;
        EXPECT_EQ(cached.IsExpired(), row.expired) << row.seconds;
        lock.Empty();
        EXPECT_FALSE(lock.IsExpired());
    }
}

TEST_F(LockExpiry, SettingTheWallClockBackDoesNotKeepARecordAlive)
{
    DocumentLockInfo lock(UserID(String(u"u1")), lsReadOnly);
    lock.SetAssignDate(GetCurrentDateTime());
    g_Wall.Add(Chronel::TimeSpan(-3600 * Chronel::TimeSpan::kTicksPerSecond));
    g_Steady += std::chrono::seconds(11);
    EXPECT_TRUE(lock.IsExpired());
}

// ---- cutting nodes out of pooled documents ------------------------------------------------------

class CutFixture : public SessionFixture
{
protected:
    // A stored fonds 1 with the file UNIT 00000002 titled "Akte", pooled and clean.
    PersistentDocumentPtr StoredWithFile()
    {
        Environment().keys->toHand.push_back(FileKey());
        const PersistentDocumentPtr document = NewFonds(1, u"Bestand");
        const BlockPtr file = document->GetRootBlock()->CreateChildBlock(FileDef());
        file->GenerateKey();
        file->SetChildFieldValue(u"TITEL", u"Akte");
        document->Save(Markwell::XMLUTF16);
        Store().savedEncodings.clear();
        Store().calls.clear();
        EXPECT_FALSE(document->IsDirty());
        return document;
    }
    static const KelmarDef::BlockKey FileKey() { return KelmarDef::BlockKey(String(u"UNIT    00000002")); }
};

TEST_F(CutFixture, CuttingFromADocumentOutsideThePoolLoadsAndSavesNothing)
{
    StoredWithFile();
    ASSERT_EQ(Store().PooledCount(), 0); // nobody holds it: it left the pool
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
        int saves;
    };
    const Row rows[] = {
        {"block, clean, save", true, true, false, 1},     {"block, dirty, save", true, true, true, 0},
        {"block, clean, no save", true, false, false, 0}, {"field, clean, save", false, true, false, 1},
        {"field, dirty, save", false, true, true, 0},
    };
    for (const Row& row : rows) {
        const PersistentDocumentPtr document = StoredWithFile();
        if (row.dirtyBefore)
            document->GetRootBlock()->SetChildFieldValue(u"NOTE", u"changed");
        const bool cut = row.block ? Store().CutBlockFromDocument(FondsKey(1), FileKey(), row.save)
                                   : Store().CutFieldFromDocument(FondsKey(1), u"TITEL", row.save);
        EXPECT_TRUE(cut) << row.name;
        if (row.block)
            EXPECT_FALSE(document->ContainsBlock(FileKey())) << row.name;
        else
            EXPECT_FALSE(document->GetRootBlock()->ContainsChildField(u"TITEL")) << row.name;
        EXPECT_EQ(Store().savedEncodings, std::vector<Markwell::XMLEncoding>(row.saves, Markwell::XMLUTF8))
            << row.name;
        EXPECT_EQ(document->IsDirty(), row.saves == 0) << row.name;
    }
}

TEST_F(CutFixture, NodesTheDocumentLacksAndWrongArgumentsAreRefused)
{
    const PersistentDocumentPtr document = StoredWithFile();
    EXPECT_FALSE(
        Store().CutBlockFromDocument(FondsKey(1), KelmarDef::BlockKey(String(u"UNIT    00000009")), true));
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
    EXPECT_TRUE(document->ContainsBlock(FileKey()));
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
    DocumentClientType out = dctReadOnly;
    EXPECT_FALSE(StringWToEnum(String(u"dctedit"), out));
    EXPECT_FALSE(StringAToEnum(Textura::LightStringT<char>("Edit"), out));
    EXPECT_EQ(out, dctReadOnly);
    EXPECT_TRUE(EnumToStringW(static_cast<DocumentClientType>(3)).IsEmpty());
    int count = 0;
    for (auto it = DocumentClientType_GetEnumStringsA(); !it.AtEnd(); it.Next())
        ++count;
    EXPECT_EQ(count, 3);
}

TEST_F(SessionFixture, TheDefaultValidationRunsTheDocumentsOwnAndRefusesAnEmptyDocument)
{
    DocumentService& base = Store();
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
