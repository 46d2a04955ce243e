#include "kelmardoc_SessionTestSupport.h"

#include <kelmardoc_clienttoken.h>
#include <kelmardoc_clock.h>
#include <kelmardoc_keyrange.h>

#include <Actwell_ScriptProcessor.h>
#include <vosk_Transactions.h>

namespace KelmarDocTest {

namespace {

using namespace KelmarDoc;

std::vector<std::string> Texts(const vosk::ArrayT<String>& strings)
{
    std::vector<std::string> texts;
    for (int i = 0; i < strings.Count(); ++i)
        texts.push_back(Text(strings[i]));
    return texts;
}

// A client token whose session the test gives (or not).
class Token : public ClientToken
{
public:
    Token(const char16_t* user, MemorySession* session)
        : ClientToken(UserID(String(user)), true), m_pSession(session)
    {}
    Holdwell::AutoPtr<Session> GetSession() override
    {
        Holdwell::AutoPtr<Session> session;
        session.Attach(m_pSession, true);
        return session;
    }
    Holdwell::AutoPtrC<Session> GetSession() const override { return const_cast<Token*>(this)->GetSession(); }

private:
    MemorySession* m_pSession;
};

Chronel::DateTime g_Now;
Chronel::DateTime FixedNow()
{
    return g_Now;
}

} // namespace

// ---- the services' own code -------------------------------------------------------------

TEST_F(SessionFixture, ExcludingNonexistentColumnsKeepsTheOthersInOrder)
{
    SetTables(*session, {{u"DOCS", {u"A", u"B", u"C"}}});
    struct Row
    {
        const char* name;
        const char16_t* table;
        std::vector<const char16_t*> columns;
        int kept;
        std::vector<std::string> left;
    };
    const Row rows[] = {
        {"missing table", u"NONE", {u"A", u"B"}, 0, {}},
        {"one missing column", u"DOCS", {u"A", u"X", u"B"}, 2, {"A", "B"}},
        {"none missing", u"DOCS", {u"C", u"A"}, 2, {"C", "A"}},
        {"all missing", u"DOCS", {u"X", u"Y"}, 0, {}},
    };
    for (const Row& row : rows) {
        vosk::ArrayT<String> columns;
        for (const char16_t* column : row.columns)
            columns.Add(String(column));
        EXPECT_EQ(session->GetDatabaseService()->ExcludeNonexistentColumns(String(row.table), columns),
                  row.kept)
            << row.name;
        EXPECT_EQ(Texts(columns), row.left) << row.name;
    }
}

TEST(SessionServices, TheFixedTextsAndTheDefaultAccess)
{
    EXPECT_EQ(Text(SecurityService::Everyone), "Everyone");
    EXPECT_EQ(Text(SecurityService::ADMIN_GROUP_NAME), "ADMINISTRATOR");
    const std::vector<std::pair<AccessRight, const char*>> rights = {
        {arNone, "None"}, {arRead, "Read"}, {arWrite, "Write"}, {arFull, "Full"}, {arAny, "Any"}};
    for (const auto& right : rights) {
        EXPECT_EQ(Text(EnumToStringA(right.first)), right.second);
        AccessRight read = arNone;
        EXPECT_TRUE(StringWToEnum(EnumToStringW(right.first), read));
        EXPECT_EQ(read, right.first);
    }
    AccessRight untouched = arAny;
    EXPECT_FALSE(StringAToEnum("full", untouched));
    EXPECT_EQ(untouched, arAny);
    EXPECT_TRUE(EnumToStringA(static_cast<AccessRight>(5)).IsEmpty());

    platform::TemporaryRegistry registry;
    const Holdwell::AutoPtr<MemorySession> session(new MemorySession({}));
    EXPECT_EQ(session->GetDefaultAccessForDocument(PersistentDocumentPtrC()), 3);
}

TEST(DocumentLockInfo, ARecordExpiresTenSecondsAfterItWasAssigned)
{
    g_Now = Chronel::DateTime::Now();
    const CurrentDateTimeFunction previous = SetCurrentDateTimeFunction(&FixedNow);
    DocumentLockInfo record(UserID(String(u"u2")), lsReadOnly);
    EXPECT_FALSE(record.IsExpired()); // never assigned
    for (const auto& [secondsAgo, expired] :
         {std::pair{9, false}, std::pair{10, false}, std::pair{11, true}}) {
        const auto ticks =
            static_cast<std::uint64_t>(g_Now.GetValue() - secondsAgo * Chronel::TimeSpan::kTicksPerSecond);
        Chronel::DateTime assigned;
        assigned.Copy(FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)});
        record.SetAssignDate(assigned);
        EXPECT_EQ(record.IsExpired(), expired) << secondsAgo;
    }
    SetCurrentDateTimeFunction(previous);
    record.Empty();
    EXPECT_EQ(record.GetLockState(), lsFree);
    EXPECT_TRUE(record.GetUserID().Get().IsEmpty());
    EXPECT_TRUE(record.GetAssignDate().IsEmpty());
}

// ---- scripting, templates, language, user -----------------------------------------------

TEST_F(SessionFixture, TheScriptProcessorIsHandedOutOnlyWhileScriptingIsEnabled)
{
    const Actwell::ScriptProcessorPtr processor = Actwell::NewScriptProcessor(false);
    session->SetScriptProcessor(processor);
    EXPECT_EQ(session->GetScriptProcessor().Get(), processor.Get());
    session->SetScriptingEnabled(false);
    EXPECT_TRUE(session->GetScriptProcessor().IsNull());
    EXPECT_TRUE(SessionPtrC(session)->GetScriptProcessor().IsNull());
    const PersistentDocumentPtr document = NewFonds(1, u"Bestand A");
    EXPECT_TRUE(document->GetScriptProcessor().IsNull());
    session->SetScriptingEnabled(true);
    EXPECT_EQ(document->GetScriptProcessor().Get(), processor.Get());
}

TEST_F(SessionFixture, ReloadingAndRevertingEmptyTheScriptStorageFirst)
{
    const PersistentDocumentPtr clean = StoredFonds(1, u"Bestand A", u"u1");
    const PersistentDocumentPtr dirty = StoredFonds(2, u"Bestand B", u"u1");
    dirty->GetRootBlock()->SetChildFieldValue(u"NOTE", u"unsaved");

    // Without a processor the documents are reloaded all the same.
    Store().calls.clear();
    session->RevertAllDocuments();
    EXPECT_EQ(Store().calls, (Log{"RevertAll", "Load BESTAND 00000002"}));
    EXPECT_TRUE(dirty->GetRootBlock()->GetChildFieldValue(u"NOTE").IsEmpty());

    Log released;
    const Actwell::ScriptProcessorPtr processor = Actwell::NewScriptProcessor(false);
    processor->RegisterObject(String(u"doc"), Actwell::ScriptAssocPtr(new RecordingAssoc(u"doc", released)));
    session->SetScriptProcessor(processor);
    session->SetScriptingEnabled(false); // the storage is emptied whatever the switch
    bool emptiedFirst = false;
    Store().onReloadAll = [&] {
        Actwell::ScriptAssocPtr assoc;
        emptiedFirst = !processor->Find(String(u"doc"), assoc);
    };
    Store().calls.clear();
    session->ReloadAllDocuments();
    EXPECT_TRUE(emptiedFirst);
    EXPECT_EQ(Store().calls, (Log{"ReloadAll", "Load BESTAND 00000001", "Load BESTAND 00000002"}));
}

TEST_F(SessionFixture, ATemplateIsACloneOfTheLastDocumentSetForItsType)
{
    const PersistentDocumentPtr first = NewFonds(1, u"Erste Vorlage");
    const PersistentDocumentPtr second = NewFonds(2, u"Zweite Vorlage");
    session->SetDocumentTemplate(first);
    session->SetDocumentTemplate(second);
    ASSERT_EQ(session->Templates().GetCount(), 1);
    PersistentDocumentPtr kept;
    ASSERT_TRUE(session->Templates().Lookup(String(u"BESTAND"), kept));
    ASSERT_FALSE(kept.IsNull());
    EXPECT_NE(kept.Get(), second.Get());
    EXPECT_EQ(Text(kept->GetRootBlock()->GetChildFieldValue(u"TITEL")), "Zweite Vorlage");
    EXPECT_FALSE(kept->GetMayAddToDocumentPool());

    EXPECT_EQ(AssertedCondition(RaisedText([&] { session->SetDocumentTemplate(PersistentDocumentPtr()); })),
              "!pSrcDoc.IsEmpty()");
    EXPECT_EQ(session->Templates().GetCount(), 1);
}

TEST_F(SessionFixture, TheLanguageIsTheMainSetsAndTheUsersGroupsComeFromTheClient)
{
    EXPECT_EQ(session->GetLanguage(), 0x407u);
    session->SetDefinitionSet({});
    EXPECT_EQ(session->GetLanguage(), LCID_KELMAR_DEFAULT);

    Environment().agent->userID = u"u2";
    const Holdwell::CoPtr<KelmarDef::IUserInfoProvider> provider = session->GetUserInfoProvider();
    std::vector<std::string> groups;
    for (auto it = provider->GetUserGroups(); !it.AtEnd(); it.Next())
        groups.push_back(Text(it.c_At()));
    EXPECT_EQ(groups, (std::vector<std::string>{"Readers"}));
    EXPECT_NE(session->GetUserInfoProvider().Get(), provider.Get());
    void* answer = reinterpret_cast<void*>(1);
    EXPECT_EQ(provider->QueryInterface(uuidT<IKeyGenerator>::uuid(), &answer), E_NOINTERFACE);
    EXPECT_EQ(answer, nullptr);
    EXPECT_EQ(AssertedCondition(RaisedText([] {
                  Holdwell::CoPtr<KelmarDef::IUserInfoProvider>(
                      new Holdwell::UnknownImplT<SessionUserInfoProvider>(SessionPtrC()));
              })),
              "!m_pSession.IsEmpty()");
}

TEST_F(SessionFixture, TheForwardersReachTheServicesAndAMissingServiceRaises)
{
    EXPECT_FALSE(session->IsLoggedOn());
    EXPECT_EQ(RaisedText([&] { session->CheckIsLoggedOn(); }), "Session is not connected to the database.");
    ConnectionDef def;
    def.m_strName = u"Archiv";
    session->Logon(def);
    EXPECT_TRUE(session->IsLoggedOn());
    EXPECT_EQ(Text(session->GetConnDef().m_strName), "Archiv");
    session->Logoff();
    EXPECT_FALSE(session->IsLoggedOn());

    SetTables(*session, {{u"DOCS", {u"A"}}});
    EXPECT_TRUE(session->TableExists(String(u"DOCS")));
    EXPECT_TRUE(session->ColumnExists(String(u"DOCS"), String(u"A")));
    vosk::ArrayT<String> columns;
    columns.Add(String(u"A"));
    EXPECT_TRUE(session->AllColumnsExist(String(u"DOCS"), columns));
    columns.Add(String(u"B"));
    EXPECT_FALSE(session->AllColumnsExist(String(u"DOCS"), columns));

    session->ToggleCheckTimeRanges();
    EXPECT_FALSE(Store().GetCheckTimeRanges());
    EXPECT_FALSE(session->GetCheckTimeRanges());
    EXPECT_EQ(Text(session->GetClientSessionID()), "session-1");

    session->connectionService.Reset();
    EXPECT_NE(
        RaisedText([&] { session->IsLoggedOn(); }).find("Holdwell::AutoPtr<KelmarDoc::ConnectionService>"),
        std::string::npos);
}

TEST_F(SessionFixture, FindingByKeyAloneNeedsTheDefinitionOfTheKeysType)
{
    const PersistentDocumentPtr stored = StoredFonds(1, u"Bestand A", u"u1");
    PersistentDocumentPtrC found;
    EXPECT_TRUE(SessionPtrC(session)->FindDocumentByKey(FondsKey(1), found, {}));
    EXPECT_EQ(found.Get(), stored.Get());
    EXPECT_EQ(AssertedCondition(RaisedText([&] {
                  SessionPtrC(session)->FindDocumentByKey(KelmarDef::DocKey(String(u"NONE    1")), found, {});
              })),
              "!pDocumentDef.IsEmpty()");
}

TEST_F(SessionFixture, TheStatusProcessorAnswersTheRangeProcessorInterface)
{
    StoredFonds(1, u"Bestand A", u"u1");
    StoredFonds(2, u"Bestand B", u"u1");
    const Holdwell::CoPtr<IKeyRangeProcessor> created =
        session->GetDocumentService()->CreateDocumentStatusProcessor(dsPublished, true, false);
    void* answer = nullptr;
    ASSERT_EQ(created->QueryInterface(uuidT<IKeyRangeProcessor>::uuid(), &answer), S_OK);
    const Holdwell::CoPtr<IKeyRangeProcessor> processor(static_cast<IKeyRangeProcessor*>(answer));
    processor->ProcessKeyRange(
        KeyRange(KelmarDef::BlockKey(FondsKey(2).GetText()), KelmarDef::BlockKey(FondsKey(5).GetText())), {});
    EXPECT_EQ(processor->GetProcessedCount(), 1);
    EXPECT_EQ(session->GetDocumentStatus(FondsKey(2)), dsPublished);
    EXPECT_EQ(session->GetDocumentStatus(FondsKey(1)), dsNew);
}

// ---- client tokens --------------------------------------------------------------------

TEST_F(SessionFixture, ClientTokensCompareUserIdsExactly)
{
    const Holdwell::AutoPtr<Token> admin(new Token(u"admin", nullptr));
    const Holdwell::AutoPtr<Token> shouting(new Token(u"ADMIN", nullptr));
    EXPECT_NE(admin->CompareUserID(*shouting), 0);
    EXPECT_GT(admin->CompareUserID(*shouting), 0);
    EXPECT_EQ(admin->CompareUserID(UserID(String(u"admin"))), 0);
    EXPECT_LT(shouting->CompareUserID(UserID(String(u"admin"))), 0);
    EXPECT_EQ(Text(admin->GetUserID().Get()), "admin");

    // Without a session there is no user service, and no error; asking whether the
    // user is an administrator needs one.
    EXPECT_TRUE(admin->GetUserService().IsNull());
    EXPECT_TRUE(Holdwell::AutoPtrC<Token>(admin)->GetUserService().IsNull());
    EXPECT_NE(RaisedText([&] { admin->IsAdmin(); }).find("KelmarUser::IUserService"), std::string::npos);

    const Holdwell::AutoPtr<Token> cleo(new Token(u"u3", session.Get()));
    const Holdwell::AutoPtr<Token> anna(new Token(u"u1", session.Get()));
    EXPECT_EQ(cleo->GetUserService().Get(), Environment().userService.Get());
    EXPECT_TRUE(cleo->IsAdmin());
    EXPECT_FALSE(anna->IsAdmin());
}

// ---- the security-service event sink --------------------------------------------------

TEST_F(SessionFixture, TheSinkAnswersOwnersOfPooledDocumentsOnly)
{
    const Holdwell::CoPtr<KelmarSecurity::ISecurityServiceEvents> sink = Environment().sink;
    // Both outputs stay as passed, whatever they hold.
    for (const bool passed : {false, true}) {
        UserID owner{String(u"passed")};
        bool found = passed;
        sink->GetDocumentOwner(FondsKey(1), owner, found);
        EXPECT_EQ(found, passed);
        EXPECT_EQ(Text(owner.Get()), "passed");
    }
    UserID owner;
    bool found = false;

    const PersistentDocumentPtr document = StoredFonds(1, u"Bestand A", u"u1");
    sink->GetDocumentOwner(FondsKey(1), owner, found);
    EXPECT_TRUE(found);
    EXPECT_EQ(Text(owner.Get()), "u1");

    // A new owner is set without making the clean document dirty; the security
    // service then asks the sink first.
    sink->OnSetDocumentOwner(FondsKey(1), UserID(String(u"u2")));
    EXPECT_EQ(Text(document->GetOwnerID().Get()), "u2");
    EXPECT_FALSE(document->IsDirty());
    EXPECT_EQ(Text(Environment().security->GetDocumentOwner(FondsKey(1)).Get()), "u2");
    sink->OnSetDocumentOwner(FondsKey(7), UserID(String(u"u2"))); // not pooled: nothing

    Environment().offerSession = false;
    EXPECT_EQ(RaisedText([&] { sink->GetDocumentOwner(FondsKey(1), owner, found); }),
              "Service 'Holdwell::CoPtr<KelmarDoc::ISession>' is not supported.");
    void* answer = reinterpret_cast<void*>(1);
    EXPECT_EQ(sink->QueryInterface(uuidT<IKeyGenerator>::uuid(), &answer), E_NOINTERFACE);
    EXPECT_EQ(answer, nullptr);
}

TEST_F(SessionFixture, ARolledBackOwnerIsReloadedAndOtherUnsavedWorkIsKept)
{
    Environment().securityStore->owners = {{u"BESTAND 00000001", u"u1"}, {u"BESTAND 00000002", u"u1"}};
    const PersistentDocumentPtr owned = StoredFonds(1, u"Bestand A", u"u1");
    const PersistentDocumentPtr edited = StoredFonds(2, u"Bestand B", u"u1");
    edited->GetRootBlock()->SetChildFieldValue(u"NOTE", u"unsaved");
    Store().calls.clear();

    const Holdwell::CoPtr<vosk::ISupportTransactions> transactions(Environment().security);
    vosk::TransactionT<Holdwell::CoPtr<vosk::ISupportTransactions>> transaction(transactions);
    Environment().security->SetDocumentOwner(FondsKey(1), UserID(String(u"u2")));
    EXPECT_EQ(Text(owned->GetOwnerID().Get()), "u2");
    EXPECT_FALSE(owned->IsDirty());
    transaction.Rollback();

    // The clean document whose owner was rolled back comes back as stored; the other
    // keeps its edit.
    EXPECT_EQ(Store().calls, (Log{"Load BESTAND 00000001"}));
    EXPECT_EQ(Text(owned->GetOwnerID().Get()), "u1");
    EXPECT_FALSE(owned->IsDirty());
    EXPECT_EQ(Text(edited->GetRootBlock()->GetChildFieldValue(u"NOTE")), "unsaved");
    EXPECT_TRUE(edited->IsDirty());

    // Reloaded once: the key is forgotten.
    transaction.Begin(transactions);
    Environment().security->SetDocumentOwner(FondsKey(2), UserID(String(u"u3")));
    EXPECT_EQ(Text(edited->GetOwnerID().Get()), "u3");
    Store().calls.clear();
    transaction.Rollback();
    EXPECT_EQ(Store().calls, (Log{"Load BESTAND 00000002"}));
    EXPECT_EQ(Text(edited->GetOwnerID().Get()), "u1");
}

TEST_F(SessionFixture, OwnersWrittenBeforeAFailedWriteAreNotReloaded)
{
    const PersistentDocumentPtr first = StoredFonds(1, u"Bestand A", u"u1");
    const PersistentDocumentPtr second = StoredFonds(2, u"Bestand B", u"u1");
    const Holdwell::CoPtr<vosk::ISupportTransactions> transactions(Environment().security);
    {
        vosk::TransactionT<Holdwell::CoPtr<vosk::ISupportTransactions>> transaction(transactions);
        Environment().security->SetDocumentOwner(FondsKey(1), UserID(String(u"u2")));
        transaction.Commit();
    }
    EXPECT_EQ(Environment().securityStore->owners[u"BESTAND 00000001"], u"u2");
    first->GetRootBlock()->SetChildFieldValue(u"NOTE", u"unsaved");

    // A change outside any transaction is written at once; when that write fails the
    // security service rolls it back, and only its document is reloaded.
    Environment().securityStore->failUpdate = true;
    Store().calls.clear();
    EXPECT_EQ(
        RaisedText([&] { Environment().security->SetDocumentOwner(FondsKey(2), UserID(String(u"u3"))); }),
        "the security store refused the update");
    EXPECT_EQ(Store().calls, (Log{"Load BESTAND 00000002"}));
    EXPECT_EQ(Text(second->GetOwnerID().Get()), "u1");
    EXPECT_EQ(Text(first->GetOwnerID().Get()), "u2");
    EXPECT_EQ(Text(first->GetRootBlock()->GetChildFieldValue(u"NOTE")), "unsaved");
}

} // namespace KelmarDocTest
