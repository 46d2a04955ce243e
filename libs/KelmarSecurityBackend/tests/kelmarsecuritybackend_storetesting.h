// The SQL security store over a small SQLite (or PostgreSQL) database: the list
// tables, the document tables of the test definitions (DOC in ARCHIV with both owner
// columns, OLD in OLDARCH with USERID only, NOOWN in NOOWNER with neither), the
// effective permission table; a user service over the fake user store (A
// administrator, O, R representing O, U1 in G1 and G2, U2 in G1, U3 without groups);
// the facade over the store; a log of the statements the connection ran.
#pragma once

#include "../../KelmarUserBackend/tests/kelmaruserbackend_provider.h"

#include <KelmarSecurityBackend_SecurityServiceImpl.h>

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_XMLDefReader.h>
#include <KelmarSecurity_ACL.h>
#include <KelmarSecurity_SecurityService.h>

#include <Askwell_RequestInterfaces.h>
#include <Tablora_Connection.h>
#include <Tablora_TableDefs.h>
#include <kelmar/testing/TreePaths.h>
#include <kelmar/testing/UserStore.h>
#include <vosk_SnapshotIterator.h>

#include <platform/registry_testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace KelmarSecurityBackendTest {

using KelmarTest::MakeRow;
using KelmarTest::U8;
using KelmarUser::SIDSpec;
using KelmarUser::UserID;
using StringW = Textura::StringT<char16_t>;
using Strings = std::vector<std::string>;
using DocKey = KelmarSecurity::DocKey;
using DACL = Holdwell::CoPtr<KelmarSecurity::IDACL>;

// Widens each char to one UTF-16 unit without decoding, so the text must be ASCII; a two-byte
// UTF-8 letter would become two wrong units.
inline StringW W(const std::string& text)
{
    return StringW(std::u16string(text.begin(), text.end()).c_str());
}

// Key gives the object for service calls; K below gives the text of the same key, the form the SQL
// rows hold in DOCKEY.
inline DocKey Key(const char* type, const char* number)
{
    return DocKey(W(type), W(number));
}
inline std::string K(const char* type, const char* number)
{
    return U8(Key(type, number).GetText());
}

// Run in this order by Create, which picks out ARCHIV by its statement text. OLD_FORMAT has an
// additional PERMISSIONS column and NO_VALUE lacks SID_VALUE, so neither has the columns of the
// two list tables. The list tables have no key, so the database accepts duplicate entries.
inline const char* const kTables[] = {
    "CREATE TABLE DOCUMENT_PERMISSIONS2 (DOCKEY VARCHAR(255) NOT NULL, SID_TYPE INTEGER NOT NULL, "
    "SID_VALUE VARCHAR(50) NOT NULL, ACCESS_TYPE INTEGER NOT NULL)",
    "CREATE TABLE TABLE_PERMISSIONS2 (TABLE_NAME VARCHAR(255) NOT NULL, SID_TYPE INTEGER NOT NULL, "
    "SID_VALUE VARCHAR(50) NOT NULL, ACCESS_TYPE INTEGER NOT NULL)",
    "CREATE TABLE ARCHIV (DOCKEY VARCHAR(255) NOT NULL PRIMARY KEY, USERID VARCHAR(36), OWNERID VARCHAR(36))",
    "CREATE TABLE OLDARCH (DOCKEY VARCHAR(255) NOT NULL PRIMARY KEY, USERID VARCHAR(36))",
    "CREATE TABLE NOOWNER (DOCKEY VARCHAR(255) NOT NULL PRIMARY KEY)",
    "CREATE TABLE OLD_FORMAT (SID_TYPE INTEGER, SID_VALUE VARCHAR(50), ACCESS_TYPE INTEGER, PERMISSIONS "
    "INTEGER)",
    "CREATE TABLE NO_VALUE (SID_TYPE INTEGER, ACCESS_TYPE INTEGER)",
};
// Kept apart from kTables so that Create(false) can leave a database without it.
inline const char* const kEffectiveTable =
    "CREATE TABLE EFFECTIVE_USER_PERMISSION (USERID VARCHAR(36), DOCKEY VARCHAR(255), PERMISSION INTEGER)";

// The user store's test provider: every thread gets the one connection it holds.
using KelmarUserBackendTest::Provider;

// Collects statement texts through a handler bound to this object's address, so it must stay in
// place while the connection reports to it.
struct Statements
{
    void OnExecuteSQL(const Tablora::IConnection*, const Tablora::String& text)
    {
        executed.push_back(U8(text));
    }
    void Attach(Tablora::DBConnection& connection)
    {
        Tablora::OnExecuteSQLHandler run;
        run.Bind<Statements, &Statements::OnExecuteSQL>(this);
        connection.SetOnExecuteSQL(run);
    }
    // The statements that name `part`.
    Strings With(const std::string& part) const
    {
        // The match is case-sensitive and covers the whole statement, values included; order and
        // repetitions are kept, and an empty part matches every statement.
        Strings out;
        for (const std::string& text : executed)
            if (text.find(part) != std::string::npos)
                out.push_back(text);
        return out;
    }
    // The inserts into `table`, whatever the dialect's qualification and case.
    Strings InsertsInto(std::string table) const
    {
        // The unsigned char parameter matters: tolower is undefined for negative values, which a
        // plain char can hold for non-ASCII bytes.
        const auto lower = [](std::string text) {
            std::transform(text.begin(), text.end(), text.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            return text;
        };
        table = lower(table);
        Strings out;
        // rfind with position 0 can match only at the start, so this is a prefix test. The table
        // name may stand anywhere after it: "ARCHIV" finds both INSERT INTO ARCHIV and insert into
        // "public"."archiv", but also an insert that merely mentions archiv in a value.
        for (const std::string& text : executed)
            if (lower(text).rfind("insert into", 0) == 0 && lower(text).find(table) != std::string::npos)
                out.push_back(text);
        return out;
    }
    Strings executed;
};

// Wires store, facade and user service together but creates no tables; a test calls Create before
// it inserts or selects.
class StoreFixture
{
public:
    // The definitions and the fake users are filled in first, because Start builds the services on
    // them.
    explicit StoreFixture(Holdwell::CoPtr<Tablora::DBConnection> db)
        : connection(std::move(db)), environment(new Holdwell::UnknownImplT<KelmarTest::Environment>),
          provider(new Holdwell::UnknownImplT<Provider>),
          users(new Holdwell::UnknownImplT<KelmarTest::FakeBackEnd>)
    {
        provider->connection = connection;
        definitions = KelmarDef::CreateDefinitionSet(false);
        KelmarDef::XMLDefReader reader(false);
        reader.ReadFromURL(W(KelmarTest::TreePath(KELMAR_TEST_DATA) + "/security_defs.xml"), definitions);
        // A's one membership below is in GA, the group named Administrator. U1 is in both G1 and
        // G2, so two group entries of one list can apply to him, while U3 can match only entries
        // for himself or for everyone.
        users->users = {
            MakeRow({{u"ID", u"A"}, {u"NAME", u"a"}}),   MakeRow({{u"ID", u"O"}, {u"NAME", u"o"}}),
            MakeRow({{u"ID", u"R"}, {u"NAME", u"r"}}),   MakeRow({{u"ID", u"U1"}, {u"NAME", u"u1"}}),
            MakeRow({{u"ID", u"U2"}, {u"NAME", u"u2"}}), MakeRow({{u"ID", u"U3"}, {u"NAME", u"u3"}})};
        users->groups = {MakeRow({{u"ID", u"GA"}, {u"NAME", u"Administrator"}}),
                         MakeRow({{u"ID", u"G1"}, {u"NAME", u"G1"}}),
                         MakeRow({{u"ID", u"G2"}, {u"NAME", u"G2"}})};
        users->memberships = {MakeRow({{u"USERID", u"A"}, {u"GROUPID", u"GA"}}),
                              MakeRow({{u"USERID", u"U1"}, {u"GROUPID", u"G1"}}),
                              MakeRow({{u"USERID", u"U1"}, {u"GROUPID", u"G2"}}),
                              MakeRow({{u"USERID", u"U2"}, {u"GROUPID", u"G1"}})};
        users->representations = {MakeRow({{u"REPRESENTING_USERID", u"R"}, {u"REPRESENTED_USERID", u"O"}})};
        Start();
    }
    // Releases the facade before the store it was built on, and withdraws the offers while
    // provider, definitions and user store still exist, since the members are destroyed only after
    // this body.
    ~StoreFixture()
    {
        facade = nullptr;
        store = nullptr;
        environment->ClearOffers();
        environment->SetUserService(nullptr);
    }

    // The user service and the facade, made anew (after the fake store's users changed).
    void Start()
    {
        // The same teardown as in the destructor, so that a repeated call leaves no old service on
        // offer; on the first call there is nothing to release.
        facade = nullptr;
        store = nullptr;
        environment->ClearOffers();
        environment->SetUserService(nullptr);
        // Provider, definitions and user service are in the environment before the store and the
        // facade are created from it. The facade needs the store and is therefore offered last.
        environment->Offer(uuidT<Tablora::IConnectionProvider>::uuid(),
                           static_cast<Tablora::IConnectionProvider*>(provider.Get()));
        environment->Offer(uuidT<KelmarDef::IDefinitionSet>::uuid(), definitions.Get());
        environment->SetUserService(KelmarUser::CreateUserService(
            environment.Get(), Holdwell::CoPtr<KelmarUser::IUserServiceImpl>(users.Get(), true)));
        store = KelmarSecurityBackend::Create_SecurityServiceImpl(environment.Get());
        facade = KelmarSecurity::Create_SecurityService(environment.Get(), store);
        environment->Offer(uuidT<KelmarSecurity::ISecurityService>::uuid(), facade.Get());
    }

    void Run(const std::string& sql) { connection->ExecuteCommand(W(sql)); }
    void Create(bool effective = true, bool archiv = true)
    {
        // With archiv false only the ARCHIV statement is skipped: "TABLE OLDARCH" does not contain
        // "TABLE ARCHIV".
        for (const char* sql : kTables)
            if (archiv || std::string(sql).find("TABLE ARCHIV") == std::string::npos)
                Run(sql);
        if (effective)
            Run(kEffectiveTable);
        // Drops the table definitions known so far and reads the schema again, so that the tables
        // just created are seen. The log is attached afterwards and so starts without the setup
        // statements.
        connection->GetTableDefs()->Invalidate();
        connection->QueryDBSchema();
        log.Attach(*connection);
    }
    // Values are pasted between quotes in the column order of kTables, so neither key nor value
    // may contain a single quote. Type 1 is a group and 2 everyone, as GroupList uses them.
    void Entry(const std::string& key, int type, const char* value, int access)
    {
        Run("INSERT INTO DOCUMENT_PERMISSIONS2 VALUES ('" + key + "', " + std::to_string(type) + ", '" +
            value + "', " + std::to_string(access) + ")");
    }
    // The list {G1 Read, G2 Write, everyone None} of DOC 1, owned by O.
    void GroupList()
    {
        // Needs the ARCHIV table, so not after Create(true, false). USERID stays NULL; the owner
        // stands in OWNERID alone.
        Run("INSERT INTO ARCHIV (DOCKEY, OWNERID) VALUES ('" + K("DOC", "1") + "', 'O')");
        Entry(K("DOC", "1"), 1, "G1", 1);
        Entry(K("DOC", "1"), 1, "G2", 2);
        Entry(K("DOC", "1"), 2, " ", 0);
    }

    // The rows of a query, columns joined by "|", NULL as "~", sorted.
    Strings Select(const std::string& sql)
    {
        const Holdwell::CoPtr<Tablora::IRecordset> rows =
            connection->OpenRecordset(W(sql), adOpenStatic, adLockReadOnly, adUseClient);
        const Holdwell::CoPtr<Askwell::IDataset> set(rows);
        Strings out;
        // The iterator only tells when the columns end; the values are read by the index that
        // advances with it. A row of U1 and NULL becomes "U1|~".
        for (; !set->AtEnd(); set->Next()) {
            const KelmarTest::Row row = set->Peek();
            std::string text;
            int i = 0;
            for (ZEPT::Iterator_Pair_Prop it = row->PropertiesBegin(); !it.AtEnd(); it.Next(), ++i) {
                const ZEPT::VariantValue value = ZEPT::GetPropertyByIndex(row, i);
                text +=
                    (i ? "|" : "") + (value.IsNull() ? std::string("~")
                                                     : U8(ZEPT::GetStringPropertyByIndex(row, i, StringW())));
            }
            out.push_back(text);
        }
        // Sorting makes the result independent of the database's row order; it is text order, so
        // "10" comes before "9".
        std::sort(out.begin(), out.end());
        return out;
    }
    // Leaves out DOCKEY, so equal permissions of one user on two documents appear as two equal
    // strings. Needs the table of Create(true).
    Strings Effective() { return Select("SELECT USERID, PERMISSION FROM EFFECTIVE_USER_PERMISSION"); }

    // Declared first and thus destroyed last, after everything that works over it.
    Holdwell::CoPtr<Tablora::DBConnection> connection;
    Holdwell::CoPtr<KelmarTest::Environment> environment;
    Holdwell::CoPtr<Provider> provider;
    Holdwell::CoPtr<KelmarTest::FakeBackEnd> users;
    KelmarDef::DefinitionSetPtr definitions;
    Holdwell::CoPtr<KelmarSecurity::ISecurityServiceImpl> store;
    Holdwell::CoPtr<KelmarSecurity::ISecurityService> facade;
    Statements log;
};

// "kind:value=access" per entry, sorted, then "new" or "old".
inline std::string Describe(const KelmarSecurity::DACLPtrC& dacl)
{
    // Groups G1 with access 1 and G2 with access 2 on a stored list give "1:G1=1 1:G2=2 old"; an
    // empty list gives just "new" or "old". The list must not be null.
    Strings entries;
    for (KelmarSecurity::ACEIterator aces = dacl->GetACEs(); !aces.AtEnd(); aces.Next())
        entries.push_back(std::to_string(aces.c_At()->GetSIDType()) + ":" +
                          U8(aces.c_At()->GetTrusteeID().Get()) + "=" +
                          std::to_string(aces.c_At()->GetAccessType()));
    std::sort(entries.begin(), entries.end());
    std::string text;
    for (const std::string& entry : entries)
        text += entry + " ";
    return text + (dacl->IsNew() ? "new" : "old");
}

// The items move into the iterator, so a temporary vector may be passed. Without an argument T
// must be named, as in Seq<StringW>(), because a default argument deduces nothing.
template <class T>
vosk::IteratorT_<T> Seq(std::vector<T> items = {})
{
    return vosk::MakeSnapshotIterator(std::move(items));
}

// The new flag is set in either case, since a freshly created list already counts as new.
inline DACL List(std::initializer_list<std::pair<SIDSpec, KelmarDef::AccessType>> entries, bool isNew)
{
    const DACL dacl = KelmarSecurity::CreateDACL();
    for (const auto& entry : entries)
        dacl->AddACE(entry.first, entry.second);
    dacl->SetNew(isNew);
    return dacl;
}
// User and Group build different kinds of identifier, so the same text passed to both names two
// different trustees.
inline SIDSpec User(const char16_t* id)
{
    return SIDSpec::UID(UserID(StringW(id)));
}
inline SIDSpec Group(const char16_t* id)
{
    return SIDSpec::GID(KelmarUser::GroupID(StringW(id)));
}

} // namespace KelmarSecurityBackendTest
