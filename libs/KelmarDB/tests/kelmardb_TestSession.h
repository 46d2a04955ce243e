// A session on the SQL back end for the tests: a session base whose environment
// holds the real user service over a fake user store and the real security service
// over a fake permission store, records the logon events it is given and passes
// them on to both services, and whose connection service works on an SQLite file
// made from tests/data/sessiontables.sql (the users "kim", "admin" and the process's
// own user, whose password is "right" for all of them; the user service also knows
// "nobody", who has no row in USERS).
#pragma once

#include "kelmardb_sqlscript.h"

#include <kelmar/testing/SecurityStoreStub.h>
#include <kelmardb_connectionservice.h>
#include <kelmardb_sessionbase.h>

#include <kelmardoc_interfaces.h>
#include <kelmardoc_transactionservice.h>

#include <KelmarDef_LogonEvents.h>
#include <KelmarSecurity_SecurityService.h>
#include <KelmarUser_Functions.h>
#include <Tablora_Connection.h>
#include <Tablora_FieldValues.h>

#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>
#include <kelmar/testing/TreePaths.h>
#include <kelmar/testing/UserStore.h>

#include <platform/user.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace KelmarDBTest {

using String = Textura::StringT<char16_t>;
using KelmarTest::RaisedText;
// What happened, in order: logon events, store calls, prompts.
using Journal = std::vector<std::string>;

inline std::string Text(const String& text)
{
    return KelmarTest::U8(text);
}

// The name the process runs as, as the operating system gives it.
inline String OSUser()
{
    return String(platform::UserName().c_str());
}

// Accepts a known user's password digest when it is the digest of the name and
// "right"; records every check in the journal.
class DigestBackEnd : public KelmarTest::FakeBackEnd
{
public:
    bool CheckCredentials(const KelmarUser::StringW& name, const KelmarUser::StringW& password) override
    {
        journal->push_back("CheckCredentials " + Text(name));
        const std::string suffix = ",NAME=" + Text(name);
        for (const KelmarTest::Row& row : users) {
            const std::string text = KelmarTest::RowText(row);
            if (text.size() >= suffix.size() &&
                text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0)
                return password == KelmarUser::EncryptUserNamePassword(name, u"right");
        }
        return false;
    }
    Journal* journal = nullptr;
};

// Records the logon preparation (and runs `onCheck` there); reports the tables of
// `outdated` as such.
class FakeSecurityStore : public KelmarTest::SecurityStoreStub
{
public:
    void CheckDACLTablesFormat(vosk::IteratorT_<StringW>, vosk::InserterT_<const StringW&> invalid) override
    {
        journal->push_back("CheckDACLTablesFormat");
        if (onCheck)
            onCheck();
        for (const char16_t* table : outdated)
            invalid.Add(StringW(table));
    }

    Journal* journal = nullptr;
    std::function<void()> onCheck;
    std::vector<const char16_t*> outdated;
};

// Answers "in a transaction" while `open` is above 0 (forever with `stuck`); every
// rollback lowers it.
class FakeTransactions : public Holdwell::UnknownImplBase, public KelmarDoc::ITransactionService
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    void BeginTransaction() override { ++open; }
    void CommitTransaction() override { --open; }
    bool InTransaction() override { return stuck || open > 0; }
    void RollbackTransaction() override
    {
        journal->push_back("RollbackTransaction");
        --open;
        if (onRollback)
            onRollback();
    }

    Journal* journal = nullptr;
    int open = 0;
    bool stuck = false;
    std::function<void()> onRollback;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarDoc::ITransactionService>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// The prompt answers from `answers` in turn (false once they run out), recording the
// failed-before flag it was given; each answer may first change the definition.
class FakeLoginUI : public Holdwell::UnknownImplBase, public KelmarDoc::ILoginUI
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    void ShowLoginError(const String& message) override
    {
        journal->push_back("ShowLoginError " + Text(message));
    }
    bool ShowLoginErrorRetry(const String&) override { return false; }
    bool ShowLogin(bool afterFailure) override
    {
        journal->push_back(afterFailure ? "ShowLogin after failure" : "ShowLogin");
        if (answers.empty())
            return false;
        const std::function<bool()> answer = answers.front();
        answers.erase(answers.begin());
        return answer();
    }

    Journal* journal = nullptr;
    std::vector<std::function<bool()>> answers;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarDoc::ILoginUI>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// Records the logon events and passes them on to the user and security services.
class TestEnvironment : public KelmarTest::Environment, public KelmarDef::ILogonEvents
{
public:
    using KelmarTest::Environment::AddRef;
    using KelmarTest::Environment::QueryInterface;
    using KelmarTest::Environment::Release;

    void AfterLogon() override { Pass("AfterLogon", &KelmarDef::ILogonEvents::AfterLogon); }
    void AfterLogoff() override { Pass("AfterLogoff", &KelmarDef::ILogonEvents::AfterLogoff); }
    void BeforeLogon() override { Pass("BeforeLogon", &KelmarDef::ILogonEvents::BeforeLogon); }
    void BeforeLogoff() override { Pass("BeforeLogoff", &KelmarDef::ILogonEvents::BeforeLogoff); }

    Journal* journal = nullptr;
    std::vector<Holdwell::CoPtr<IUnknown>> listeners;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarDef::ILogonEvents>(iid, this, object))
            return S_OK;
        return KelmarTest::Environment::QueryInterface_(iid, object);
    }

private:
    void Pass(const char* event, void (KelmarDef::ILogonEvents::*call)())
    {
        journal->push_back(event);
        for (const auto& listener : listeners)
            (Holdwell::CoPtr<KelmarDef::ILogonEvents>(listener).Get()->*call)();
    }
};

class TestSession : public KelmarDB::DBSessionBase, public Holdwell::RefObject
{
public:
    explicit TestSession(Journal& journal);
    ~TestSession() override;

    int GetSessionType() const override { return 0; }
    Holdwell::CoPtr<vosk::IServiceEnvironment> GetServices() const override
    {
        return Holdwell::CoPtr<vosk::IServiceEnvironment>(environment);
    }
    Holdwell::AutoPtr<KelmarDoc::ConnectionService> GetConnectionService() const override
    {
        return connection;
    }
    Holdwell::AutoPtr<KelmarDoc::DocumentService> GetDocumentService() const override { return {}; }
    Holdwell::AutoPtr<KelmarDoc::SecurityService> GetSecurityService() const override { return {}; }

    Holdwell::CoPtr<TestEnvironment> environment;
    Holdwell::CoPtr<DigestBackEnd> users;
    Holdwell::CoPtr<FakeSecurityStore> permissions;
    Holdwell::CoPtr<KelmarSecurity::ISecurityService> security;
    Holdwell::AutoPtr<KelmarDB::DBConnectionService> connection;
};

inline TestSession::TestSession(Journal& journal)
    : environment(new Holdwell::UnknownImplT<TestEnvironment>),
      users(new Holdwell::UnknownImplT<DigestBackEnd>),
      permissions(new Holdwell::UnknownImplT<FakeSecurityStore>)
{
    environment->journal = &journal;
    users->journal = &journal;
    permissions->journal = &journal;
    // "nobody" is known to the user service but has no row in USERS.
    for (const auto& [id, name] : {std::pair<const char16_t*, String>{u"U-KIM", u"kim"},
                                   {u"U-ADMIN", u"admin"},
                                   {u"U-OS", OSUser()},
                                   {u"U-NOBODY", u"nobody"}})
        users->users.push_back(KelmarTest::MakeRow({{u"ID", id}, {u"NAME", name.c_str()}}));
    const Holdwell::CoPtr<KelmarUser::IUserService> userService = KelmarUser::CreateUserService(
        environment.Get(), Holdwell::CoPtr<KelmarUser::IUserServiceImpl>(users));
    environment->SetUserService(userService);
    security = KelmarSecurity::Create_SecurityService(
        environment.Get(), Holdwell::CoPtr<KelmarSecurity::ISecurityServiceImpl>(permissions));
    environment->Offer(uuidT<KelmarSecurity::ISecurityService>::uuid(), security.Get());
    environment->listeners = {Holdwell::CoPtr<IUnknown>(userService), Holdwell::CoPtr<IUnknown>(security)};
    connection = Holdwell::AutoPtr<KelmarDB::DBConnectionService>(new KelmarDB::DBConnectionService(this));
}

inline TestSession::~TestSession()
{
    connection = nullptr;
    // The services hold the environment without a reference.
    environment->listeners.clear();
    environment->ClearOffers();
    environment->SetUserService({});
    security = nullptr;
}

// An SQLite file with the two tables of the fixture script, the session on it, and
// a second connection of the test's own to look at the rows.
class SessionTest : public ::testing::Test
{
protected:
    SessionTest()
    {
        KelmarTest::WriteFile(path, "");
        database = Tablora::DBConnection::Create(true);
        database->Open(ConnString());
        std::string script =
            KelmarTest::ReadFile(KelmarTest::TreePath(KELMAR_TEST_DATA "/sessiontables.sql"));
        const std::string osUser = Text(OSUser());
        script.replace(script.find("@OSUSER@"), 8, osUser);
        RunStatements(*database, script);
        session = Holdwell::AutoPtr<TestSession>(new TestSession(journal));
    }
    ~SessionTest() override
    {
        if (session->connection)
            session->connection->ForceLogoff();
        session = nullptr;
        database->Close();
    }

    String ConnString() const { return SQLiteConnString(path); }
    KelmarDoc::ConnectionDef Definition(const char16_t* user, const char16_t* password,
                                        const char16_t* method = u"") const
    {
        KelmarDoc::ConnectionDef def;
        def.m_strName = u"test";
        def.m_ConnString = Lexmoor::ConnectionString(ConnString());
        def.SetUserID(user);
        def.SetPassword(password);
        def.m_strAuthenticationMethod = method;
        return def;
    }
    KelmarDB::DBConnectionService& Service() { return *session->connection; }

    // "ID|USERID|ADMINLOGON" per row of USERSESSIONS.
    std::vector<std::string> SessionRows() const;
    // The journal since the last call.
    Journal Take()
    {
        Journal taken;
        taken.swap(journal);
        return taken;
    }

    KelmarTest::TemporaryFolder folder{"kelmardb-session"};
    std::filesystem::path path = folder.Path("kelmar.db");
    Holdwell::CoPtr<Tablora::DBConnection> database;
    Journal journal;
    Holdwell::AutoPtr<TestSession> session;
};

inline std::vector<std::string> SessionTest::SessionRows() const
{
    std::vector<std::string> rows;
    const Holdwell::CoPtr<Tablora::IRecordset> set =
        database->OpenRecordset(String(u"SELECT ID, USERID, ADMINLOGON FROM USERSESSIONS ORDER BY ID"),
                                adOpenStatic, adLockReadOnly, adUseClient);
    for (; !set->GetEOF(); set->MoveNext()) {
        const Tablora::FieldsC fields(set->GetFields());
        rows.push_back(Text(Tablora::GetStringValue(fields, u"ID")) + "|" +
                       Text(Tablora::GetStringValue(fields, u"USERID")) + "|" +
                       std::to_string(Tablora::GetIntValue(fields, u"ADMINLOGON")));
    }
    return rows;
}

} // namespace KelmarDBTest
