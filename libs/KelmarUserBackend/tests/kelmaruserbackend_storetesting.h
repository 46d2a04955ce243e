// The SQL user store over a small SQLite (or PostgreSQL) database with the user
// tables, the access-control tables and the permission log; a fake environment that
// offers the connection and a client agent; pending changes built by hand; and the
// tables read back with the database's own rows.
#pragma once

#include "kelmaruserbackend_provider.h"

#include <KelmarUserBackend_UserServiceImpl.h>

#include <KelmarUser_Digest.h>

#include <Askwell_Sets.h>
#include <Tablora_Connection.h>
#include <kelmar/testing/Files.h>
#include <kelmar/testing/UserStore.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace KelmarUserBackendTest {

using KelmarTest::Row;
using KelmarTest::U8;
using KelmarUser::StringW;
using Strings = std::vector<std::string>;

// The tables of the schema description, with the two tables beside it.
inline const char* const kTables[] = {
    "CREATE TABLE USERS (ID VARCHAR(36) NOT NULL PRIMARY KEY, GROUPID VARCHAR(36), DESCR VARCHAR(50), "
    "NAME VARCHAR(50), PASSWD VARCHAR(50))",
    "CREATE TABLE GROUPS (ID VARCHAR(36) NOT NULL PRIMARY KEY, NAME VARCHAR(50), DESCR VARCHAR(50), "
    "PASSWD VARCHAR(50))",
    "CREATE TABLE USERS_GROUPS (USERID VARCHAR(36) NOT NULL, GROUPID VARCHAR(36) NOT NULL, "
    "PRIMARY KEY (USERID, GROUPID))",
    "CREATE TABLE TRUSTED_USERS (USERID VARCHAR(50) NOT NULL, TRUSTED_USERID VARCHAR(50) NOT NULL, "
    "PRIMARY KEY (USERID, TRUSTED_USERID))",
    "CREATE TABLE REPRESENTED_USERS (REPRESENTING_USERID VARCHAR(50) NOT NULL, REPRESENTED_USERID "
    "VARCHAR(50) "
    "NOT NULL, PRIMARY KEY (REPRESENTING_USERID, REPRESENTED_USERID))",
    "CREATE TABLE USERSESSIONS (ID VARCHAR(36) NOT NULL PRIMARY KEY, USERID VARCHAR(36) NOT NULL, "
    "LASTUPDATE DATE NOT NULL, ADMINLOGON BOOLEAN)",
    "CREATE TABLE DOCUMENT_PERMISSIONS2 (DOCKEY VARCHAR(255) NOT NULL, SID_TYPE INTEGER NOT NULL, "
    "SID_VALUE VARCHAR(50) NOT NULL, ACCESS_TYPE INTEGER NOT NULL)",
    "CREATE TABLE TABLE_PERMISSIONS2 (TABLE_NAME VARCHAR(255) NOT NULL, SID_TYPE INTEGER NOT NULL, "
    "SID_VALUE VARCHAR(50) NOT NULL, ACCESS_TYPE INTEGER NOT NULL)",
    "CREATE TABLE EFFECTIVE_USER_PERMISSION (USERID VARCHAR(36), DOCKEY VARCHAR(255), PERMISSION INTEGER)",
    "CREATE TABLE PERMISSION_LOG (CHDATE TIMESTAMP, USERID VARCHAR(36), USERACTION VARCHAR(255))",
};

// Widens byte by byte and decodes nothing, so the text must be ASCII: a letter that UTF-8 writes
// in two bytes would arrive as two units. Only a pointer goes to StringW, so a NUL inside the text
// would end it.
inline StringW W(const std::string& text)
{
    return StringW(std::u16string(text.begin(), text.end()).c_str());
}

// The name goes into the digest with the password, so a value must be built with the same name as
// the USERS row it is compared with, even where two users share a password as bob and carol do.
inline std::string Digest(const char* name, const char* password)
{
    return U8(KelmarUser::EncryptUserNamePassword(W(name), W(password)));
}

// The rows of the fixture: admin (member of ADMINISTRATOR), bob (member of G1), carol,
// and dave without a password; trust and representation both ways; bob's session;
// access entries of bob and of G1.
inline Strings FixtureRows()
{
    // The tables declare no foreign keys, so the order of the rows is free. In the access tables
    // the second column tells what the third holds: 0 goes with a user id, 1 with a group id.
    // Those inserts name no columns and so depend on the column order in kTables. Dave's row
    // leaves out PASSWD, which makes it NULL.
    return {
        "INSERT INTO USERS (ID, NAME, DESCR, PASSWD) VALUES ('admin', 'admin', 'Administrator', '" +
            Digest("admin", "secret") + "')",
        "INSERT INTO USERS (ID, NAME, DESCR, PASSWD) VALUES ('bob', 'bob', 'Bob', '" + Digest("bob", "pw") +
            "')",
        "INSERT INTO USERS (ID, NAME, DESCR, PASSWD) VALUES ('carol', 'carol', 'Carol', '" +
            Digest("carol", "pw") + "')",
        "INSERT INTO USERS (ID, NAME, DESCR) VALUES ('dave', 'dave', 'Dave')",
        "INSERT INTO GROUPS (ID, NAME, DESCR) VALUES ('GA', 'Administrator', 'admins')",
        "INSERT INTO GROUPS (ID, NAME, DESCR) VALUES ('G1', 'G1', 'first')",
        "INSERT INTO USERS_GROUPS (USERID, GROUPID) VALUES ('admin', 'GA')",
        "INSERT INTO USERS_GROUPS (USERID, GROUPID) VALUES ('bob', 'G1')",
        "INSERT INTO TRUSTED_USERS (USERID, TRUSTED_USERID) VALUES ('bob', 'carol')",
        "INSERT INTO TRUSTED_USERS (USERID, TRUSTED_USERID) VALUES ('carol', 'bob')",
        "INSERT INTO REPRESENTED_USERS (REPRESENTING_USERID, REPRESENTED_USERID) VALUES ('carol', 'bob')",
        "INSERT INTO REPRESENTED_USERS (REPRESENTING_USERID, REPRESENTED_USERID) VALUES ('bob', 'dave')",
        "INSERT INTO USERSESSIONS (ID, USERID, LASTUPDATE) VALUES ('S-bob', 'bob', '2026-12-01')",
        "INSERT INTO USERSESSIONS (ID, USERID, LASTUPDATE) VALUES ('S-admin', 'admin', '2026-12-01')",
        "INSERT INTO DOCUMENT_PERMISSIONS2 VALUES ('D1', 0, 'bob', 1)",
        "INSERT INTO DOCUMENT_PERMISSIONS2 VALUES ('D1', 1, 'G1', 2)",
        "INSERT INTO TABLE_PERMISSIONS2 VALUES ('T1', 0, 'bob', 1)",
        "INSERT INTO TABLE_PERMISSIONS2 VALUES ('T1', 1, 'G1', 1)",
        "INSERT INTO EFFECTIVE_USER_PERMISSION VALUES ('bob', 'D1', 1)",
    };
}

// Pending changes as the facade hands them over: an empty set is a null pointer.
class Changes : public Holdwell::UnknownImplBase, public KelmarUser::IUserServiceDataIterator
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    std::vector<Row> deletedRepresentations, deletedTrusts, deletedMemberships, dirtyGroups, dirtyUsers,
        insertedRepresentations, insertedTrusts, insertedMemberships;
    std::vector<StringW> deletedUsers, deletedGroups;

    // The set is built from the vector at the moment of the call. Rows pushed later are missing
    // from a set already handed out but appear in the one the next call builds.
    Holdwell::CoPtr<Askwell::IDataset> GetDeletedRepresentedUserLinks() override
    {
        return Set(deletedRepresentations);
    }
    Holdwell::CoPtr<Askwell::IDataset> GetDeletedTrustedUserLinks() override { return Set(deletedTrusts); }
    Holdwell::CoPtr<Askwell::IDataset> GetDeletedUserGroupLinks() override { return Set(deletedMemberships); }
    Holdwell::CoPtr<Askwell::IStringset> GetDeletedUsers() override { return Set(deletedUsers); }
    Holdwell::CoPtr<Askwell::IStringset> GetDeletedGroups() override { return Set(deletedGroups); }
    Holdwell::CoPtr<Askwell::IDataset> GetDirtyGroups() override { return Set(dirtyGroups); }
    Holdwell::CoPtr<Askwell::IDataset> GetDirtyUsers() override { return Set(dirtyUsers); }
    Holdwell::CoPtr<Askwell::IDataset> GetInsertedRepresentedUserLinks() override
    {
        return Set(insertedRepresentations);
    }
    Holdwell::CoPtr<Askwell::IDataset> GetInsertedTrustedUserLinks() override { return Set(insertedTrusts); }
    Holdwell::CoPtr<Askwell::IDataset> GetInsertedUserGroupLinks() override
    {
        return Set(insertedMemberships);
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarUser::IUserServiceDataIterator>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    static Holdwell::CoPtr<Askwell::IDataset> Set(const std::vector<Row>& rows)
    {
        if (rows.empty())
            return {};
        const Holdwell::CoPtr<Askwell::IDataset> set = Askwell::CreateMemoryDataset();
        // The edit pointer is a second interface of the same object, so what is added through it
        // is found in the set that is returned.
        const Holdwell::CoPtr<Askwell::IEditDataset> edit(set);
        for (const Row& row : rows)
            edit->Add(row);
        return set;
    }
    static Holdwell::CoPtr<Askwell::IStringset> Set(const std::vector<StringW>& ids)
    {
        if (ids.empty())
            return {};
        const Holdwell::CoPtr<Askwell::IStringset> set = Askwell::CreateMemoryStringset();
        const Holdwell::CoPtr<Askwell::IEditStringset> edit(set);
        for (const StringW& id : ids)
            edit->Add(id);
        return set;
    }
};

// A user row; without `password` it carries no "OldPassword" and "NewPassword".
inline Row UserRow(const char* id, const char* name, const char* descr, bool isNew,
                   std::optional<std::pair<std::string, std::string>> password = std::nullopt)
{
    const ZEPT::IEditPropertiesPtr row = ZEPT::CreateEditProperties();
    row->SetProperty(u"UserID", ZEPT::VariantValue(W(id)));
    row->SetProperty(u"Name", ZEPT::VariantValue(W(name)));
    row->SetProperty(u"Descr", ZEPT::VariantValue(W(descr)));
    // The pair holds the old value first and the new one second. A new user whose row has neither
    // property is inserted with the columns ID, NAME and DESCR alone, so his PASSWD stays NULL.
    if (password) {
        row->SetProperty(u"OldPassword", ZEPT::VariantValue(W(password->first)));
        row->SetProperty(u"NewPassword", ZEPT::VariantValue(W(password->second)));
    }
    row->SetProperty(u"IsNew", ZEPT::VariantValue(isNew));
    return Row(row);
}

inline Row GroupRow(const char* id, const char* name, bool isNew)
{
    const ZEPT::IEditPropertiesPtr row = ZEPT::CreateEditProperties();
    row->SetProperty(u"GroupID", ZEPT::VariantValue(W(id)));
    row->SetProperty(u"Name", ZEPT::VariantValue(W(name)));
    row->SetProperty(u"Descr", ZEPT::VariantValue(StringW()));
    row->SetProperty(u"IsNew", ZEPT::VariantValue(isNew));
    return Row(row);
}

// The caller names both properties, so the helper fits any link of two ids. Membership("bob",
// "G1") becomes a row with UserID = bob and GroupID = G1; each name must stand before its own id.
inline Row Link(const char16_t* first, const char* a, const char16_t* second, const char* b)
{
    const ZEPT::IEditPropertiesPtr row = ZEPT::CreateEditProperties();
    row->SetProperty(first, ZEPT::VariantValue(W(a)));
    row->SetProperty(second, ZEPT::VariantValue(W(b)));
    return Row(row);
}
inline Row Membership(const char* user, const char* group)
{
    return Link(u"UserID", user, u"GroupID", group);
}

// A connection to a new, empty SQLite file.
inline Holdwell::CoPtr<Tablora::DBConnection> OpenSQLite(const std::filesystem::path& file)
{
    KelmarTest::WriteFile(file, ""); // the provider opens existing files only
    const Holdwell::CoPtr<Tablora::DBConnection> connection = Tablora::DBConnection::Create(false);
    // The path is inserted without quoting and then widened by W, so it must be plain ASCII
    // without a semicolon, which separates the parts of the connection string.
    connection->Open(W("Provider=SQLite;Data Source=" + file.string()));
    return connection;
}

// Records the statements the connection ran and the SQL-log entries it wrote.
struct Statements
{
    void OnExecuteSQL(const Tablora::IConnection*, const Tablora::String& text)
    {
        executed.push_back(U8(text));
    }
    void OnLog(const Tablora::IEventLog*, const Tablora::StringA& entry)
    {
        log.push_back(std::string(entry.c_str(), static_cast<std::size_t>(entry.Length())));
    }
    // The handlers keep this object's address, so it must stay in place while the connection runs
    // statements. Recording starts here: tests attach after the tables are filled, so the inserts
    // of the fixture do not appear among the recorded statements.
    void Attach(Tablora::DBConnection& connection)
    {
        Tablora::OnExecuteSQLHandler run;
        run.Bind<Statements, &Statements::OnExecuteSQL>(this);
        connection.SetOnExecuteSQL(run);
        Tablora::OnLogHandler entry;
        entry.Bind<Statements, &Statements::OnLog>(this);
        connection.SetOnLog(entry);
        connection.SetLoggingEnabled(true);
    }
    // The texts carry ? where the parameters go, as in VALUES(?,?,?), so the values bound to them
    // are not to be found here.
    Strings executed;
    Strings log;
};

// The store on a connection, with the client's session and user id.
class StoreFixture
{
public:
    // Takes a connection that is already open and leaves closing it to the caller. The tables need
    // not exist yet, since Create runs after the store has been made; making a store must
    // therefore work on an empty database.
    explicit StoreFixture(Holdwell::CoPtr<Tablora::DBConnection> db)
        : connection(std::move(db)), environment(new Holdwell::UnknownImplT<KelmarTest::Environment>),
          provider(new Holdwell::UnknownImplT<Provider>)
    {
        // The connection is set and offered before the store is made, so that the store can find
        // it in the environment as soon as it is created.
        provider->connection = connection;
        environment->Offer(uuidT<Tablora::IConnectionProvider>::uuid(),
                           static_cast<Tablora::IConnectionProvider*>(provider.Get()));
        store = KelmarUserBackend::Create_UserServiceImpl(environment.Get());
    }
    ~StoreFixture()
    {
        // The store is released while the environment still offers the connection. Only then are
        // the offers withdrawn, which also drops them when someone else still holds the
        // environment.
        store = nullptr;
        environment->ClearOffers();
    }

    // Goes straight to the connection and past the store, so neither the check for administrators
    // nor the entries in PERMISSION_LOG apply to it.
    void Run(const std::string& sql) { connection->ExecuteCommand(W(sql)); }
    // Only one of the ten statements contains the text PERMISSION_LOG, so withLog = false makes
    // the other nine tables; EFFECTIVE_USER_PERMISSION and the two PERMISSIONS2 tables do not
    // match it.
    void Create(bool withLog = true)
    {
        for (const char* sql : kTables)
            if (withLog || std::string(sql).find("PERMISSION_LOG") == std::string::npos)
                Run(sql);
        // The catalogue may have been read before the tables were made.
        connection->GetTableDefs()->Invalidate();
        // Has to follow the last CREATE TABLE. The catalogue is what tells whether PERMISSION_LOG
        // exists, so a stale one would mislead the store about its log.
        connection->QueryDBSchema();
    }
    void Fill()
    {
        for (const std::string& sql : FixtureRows())
            Run(sql);
    }
    // Changes who is calling without making a new store, so one test can act under several
    // sessions. The default session has no row in USERSESSIONS.
    void Client(const char* user, const char* session = "S-none")
    {
        environment->Agent().userID = W(user);
        environment->Agent().sessionID = W(session);
    }
    void Save(const Holdwell::CoPtr<Changes>& changes) { store->SaveChanges(changes.Get()); }
    static Holdwell::CoPtr<Changes> NewChanges()
    {
        return Holdwell::CoPtr<Changes>(new Holdwell::UnknownImplT<Changes>);
    }

    // The rows of a query, columns joined by "|", NULL as "~", sorted.
    Strings Select(const std::string& sql)
    {
        const Holdwell::CoPtr<Tablora::IRecordset> rows =
            connection->OpenRecordset(W(sql), adOpenStatic, adLockReadOnly, adUseClient);
        const Holdwell::CoPtr<Askwell::IDataset> set(rows);
        Strings out;
        for (; !set->AtEnd(); set->Next()) {
            const Row row = set->Peek();
            std::string text;
            int i = 0;
            for (ZEPT::Iterator_Pair_Prop it = row->PropertiesBegin(); !it.AtEnd(); it.Next(), ++i) {
                const ZEPT::VariantValue value = ZEPT::GetPropertyByIndex(row, i);
                // The row (dave, NULL) becomes "dave|~": a separator goes before each column but
                // the first. Null is tested apart from the text, so NULL and an empty text stay
                // distinct in the result.
                text +=
                    (i ? "|" : "") + (value.IsNull() ? std::string("~")
                                                     : U8(ZEPT::GetStringPropertyByIndex(row, i, StringW())));
            }
            out.push_back(text);
        }
        // Sorted as whole lines, so an ORDER BY in the query has no effect on the result, and
        // expected lists must be written in sorted order.
        std::sort(out.begin(), out.end());
        return out;
    }

    Holdwell::CoPtr<Tablora::DBConnection> connection;
    Holdwell::CoPtr<KelmarTest::Environment> environment;
    Holdwell::CoPtr<Provider> provider;
    Holdwell::CoPtr<KelmarUser::IUserServiceImpl> store;
};

} // namespace KelmarUserBackendTest
