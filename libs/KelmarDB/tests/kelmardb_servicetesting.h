// What the tests of the database, query and security services share: a session base
// whose connection service only hands out a connection the test opened (SQLite or
// the PostgreSQL test server), the statements that connection runs, the list tables
// both dialects are filled with, and the list-source cases that run on both.
#pragma once

#include "kelmardb_sqlscript.h"

#include <kelmardb_connectionservice.h>
#include <kelmardb_databaseservice.h>
#include <kelmardb_queryservice.h>
#include <kelmardb_securityservice.h>
#include <kelmardb_sessionbase.h>

#include <Askwell_Query.h>
#include <Askwell_QueryParam.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarDef_ListSources.h>
#include <Tablora_Connection.h>

#include <kelmar/testing/Text.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace KelmarDBTest {

using String = Textura::StringT<char16_t>;
using Strings = std::vector<std::string>;

inline std::string Text(const String& text)
{
    return KelmarTest::Narrow(Textura::StringT<char>(text));
}

inline Strings Texts(const vosk::ArrayT<String>& items)
{
    Strings out;
    for (int i = 0; i < items.Count(); ++i)
        out.push_back(Text(items[i]));
    return out;
}

// A connection to the PostgreSQL test server whose fixture (scripts/pg-fixture) keeps
// its connection string in `<folder>/connection`; empty while the fixture has not
// started.
inline Holdwell::CoPtr<Tablora::DBConnection> OpenTestServer(const std::string& folder)
{
    std::ifstream file(folder + "/connection");
    std::string text;
    std::getline(file, text);
    if (text.empty())
        return {};
    const Holdwell::CoPtr<Tablora::DBConnection> connection = Tablora::DBConnection::Create(false);
    connection->Open(String(text.c_str()));
    return connection;
}

// Hands out the test's connection; logon and logging are not its business.
class HeldConnection : public virtual Loomer::MTRefObject, public KelmarDB::DBConnectionServiceBase
{
public:
    HeldConnection(KelmarDB::DBSessionBase* session, Holdwell::CoPtr<Tablora::IConnection> held)
        : Loomer::MTRefObject(session->IsThreadSafe()), KelmarDB::DBConnectionServiceBase(session),
          connection(std::move(held))
    {}

    KelmarDoc::ConnectionDef GetConnDef() const override { return {}; }
    void SetConnDef(const KelmarDoc::ConnectionDef&) override {}
    bool IsLoggedOn() const override { return loggedOn; }
    Holdwell::CoPtr<Tablora::IConnection> GetConnection() override { return connection; }
    Holdwell::CoPtrC<Tablora::IConnection> GetConnection() const override { return connection; }
    String GetEffectiveLogFileName() const override { return {}; }
    String SelectCurrentUserName() const override { return {}; }
    void DoLogFileNameChanged() override {}
    void DoLogFileTimeStampEnabledChanged() override {}
    void DoLoggingEnabledChanged() override {}
    String DoGetDBOwnerName() const override { return {}; }
    String DoGetDBSchemaName() const override { return {}; }
    Tablora::DriverType DoGetDriverType() const override { return connection->GetDriverType(); }
    void DoLogoff() override {}
    void DoLogParamValuesChanged() override {}
    void PerformLogon(const KelmarDoc::ConnectionDef&, bool) override {}

    Holdwell::CoPtr<Tablora::IConnection> connection;
    bool loggedOn = true;
};

// A session base over the held connection, with the database and query services of
// AfterConstruction and a security service of its own; thread-safe with a
// thread-safe RefBase.
template <class RefBase = Holdwell::RefObject>
class ServiceSessionT : public KelmarDB::DBSessionBase, public RefBase
{
public:
    explicit ServiceSessionT(Holdwell::CoPtr<Tablora::IConnection> connection)
        : held(new HeldConnection(this, std::move(connection))),
          security(new KelmarDB::DBSecurityService(this))
    {}
    ~ServiceSessionT() override
    {
        security = nullptr;
        held = nullptr;
    }

    int GetSessionType() const override { return 0; }
    Holdwell::CoPtr<vosk::IServiceEnvironment> GetServices() const override { return {}; }
    Holdwell::AutoPtr<KelmarDoc::ConnectionService> GetConnectionService() const override
    {
        return Holdwell::AutoPtr<KelmarDoc::ConnectionService>(held);
    }
    Holdwell::AutoPtr<KelmarDoc::DocumentService> GetDocumentService() const override { return {}; }
    Holdwell::AutoPtr<KelmarDoc::SecurityService> GetSecurityService() const override { return security; }

    Holdwell::AutoPtr<HeldConnection> held;
    Holdwell::AutoPtr<KelmarDoc::SecurityService> security;
};

using ServiceSession = ServiceSessionT<>;

// Every statement the connection runs, as it goes to the database.
struct Statements
{
    void OnExecuteSQL(const Tablora::IConnection*, const String& text) { run.push_back(Text(text)); }
    void Attach(Tablora::IConnection& connection)
    {
        Tablora::OnExecuteSQLHandler handler;
        handler.Bind<Statements, &Statements::OnExecuteSQL>(this);
        connection.SetOnExecuteSQL(handler);
    }
    Strings Take()
    {
        Strings taken;
        taken.swap(run);
        return taken;
    }

    Strings run;
};

// The list tables, in statements both dialects take. Blank text stands for "no
// value" in a list; IS_DEFAULT is true, false or NULL; the names with a blank and a
// quote are there to show that they travel safely.
inline const char16_t* const kListTables[] = {
    u"DROP TABLE IF EXISTS kdb_colours",
    u"DROP TABLE IF EXISTS kdb_plain",
    u"DROP TABLE IF EXISTS kdb_people",
    u"CREATE TABLE kdb_colours (NAME VARCHAR(20), IS_DEFAULT BOOLEAN, RANK INTEGER)",
    u"INSERT INTO kdb_colours VALUES ('red', '1', 2), ('green', NULL, 1), (' ', '0', 3), ('blue', '0', 4), "
    u"('blue', '1', 5)",
    u"CREATE TABLE kdb_plain (CODE VARCHAR(10))",
    u"INSERT INTO kdb_plain VALUES ('b'), ('a')",
    u"CREATE TABLE kdb_people (ID VARCHAR(10), NAME VARCHAR(20), CODE INTEGER, IS_DEFAULT BOOLEAN, "
    u"\"my col\" VARCHAR(20))",
    u"INSERT INTO kdb_people VALUES ('P1', 'Smith', 12, '1', 'first'), ('O''Brien', 'Brien', 7, '0', "
    u"'second'), (' ', 'Nobody', 1, NULL, 'third')",
};

inline KelmarDef::FieldDef::PtrC FieldWith(const Holdwell::CoPtr<IUnknown>& source)
{
    const KelmarDef::FieldDef::Ptr field = KelmarDef::FieldDef::Create(false);
    field->SetListSource(7, Holdwell::CoPtr<KelmarDef::IListSource>(source));
    return field;
}

inline KelmarDef::FieldDef::PtrC OneColumn(const char16_t* sqlSource, const char16_t* filter = u"",
                                           const char16_t* sort = u"", bool showNulls = true)
{
    return FieldWith(Holdwell::CoPtr<IUnknown>(
        KelmarDef::CreateSQLListSource(7, sqlSource, filter, sort, showNulls, false)));
}

inline KelmarDef::FieldDef::PtrC Keyed(const char16_t* table, const char16_t* key, const char16_t* display,
                                       const char16_t* filter = u"", const char16_t* sort = u"",
                                       bool showNulls = true)
{
    return FieldWith(Holdwell::CoPtr<IUnknown>(
        KelmarDef::CreateSQLListSource2(7, table, key, display, filter, sort, showNulls, false)));
}

inline Holdwell::CoPtrC<Askwell::IQuery> Filter(const char16_t* condition, const char16_t* type,
                                                const char16_t* value)
{
    const auto query = Askwell::SQLQuery::Create(condition);
    query->AddParam(Askwell::QueryParam(u"P", Textura::StringT<char>(type), value));
    return Holdwell::CoPtrC<Askwell::IQuery>(query);
}

struct ListResult
{
    bool found = false;
    Strings values, defaults, keys;
    bool operator==(const ListResult&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ListResult& r)
{
    const auto list = [&](const Strings& items) {
        out << "[";
        for (const std::string& item : items)
            out << "'" << item << "' ";
        out << "]";
    };
    out << (r.found ? "true " : "false ");
    list(r.values);
    list(r.defaults);
    list(r.keys);
    return out;
}

inline ListResult FieldValues(const KelmarDB::DBQueryService& service, const KelmarDef::FieldDef::PtrC& field,
                              const Holdwell::CoPtrC<Askwell::IQuery>& filter = {})
{
    vosk::ArrayT<String> values, defaults, keys;
    // Left over from an earlier call: the service empties them first.
    values.Add(u"stale");
    ListResult r;
    r.found = service.GetFieldValues(field, 7, values, defaults, keys, filter);
    r.values = Texts(values);
    r.defaults = Texts(defaults);
    r.keys = Texts(keys);
    return r;
}

// The list-source cases whose statements the dialect writes: every table and column
// name goes as a quoted identifier, every value as a bound parameter.
inline void CheckListSources(const KelmarDB::DBQueryService& service)
{
    const struct
    {
        const char* what;
        KelmarDef::FieldDef::PtrC field;
        Holdwell::CoPtrC<Askwell::IQuery> filter;
        ListResult expected;
    } cases[] = {
        {"one column: defaults where IS_DEFAULT is true, NULL is none",
         OneColumn(u"kdb_colours.NAME", u"", u"RANK"),
         {},
         {true, {"green", "red", " ", "blue", "blue"}, {"red", "blue"}, {}}},
        {"one column without IS_DEFAULT",
         OneColumn(u"kdb_plain.CODE", u"", u"CODE"),
         {},
         {true, {"a", "b"}, {}, {}}},
        {"ShowNulls false drops the blank and joins the filter with AND",
         OneColumn(u"kdb_colours.NAME", u"RANK < 4", u"RANK", false),
         {},
         {true, {"green", "red"}, {"red"}, {}}},
        {"ShowNulls true introduces the filter with WHERE",
         OneColumn(u"kdb_colours.NAME", u"RANK > 2", u"RANK"),
         {},
         {true, {" ", "blue", "blue"}, {"blue"}, {}}},
        {"a filter query replaces the source's own filter, its value bound",
         OneColumn(u"kdb_colours.NAME", u"RANK < 0", u"RANK"),
         Filter(u"RANK = ?", u"Integer", u"4"),
         {true, {"blue"}, {}, {}}},
        {"a column the table lacks", OneColumn(u"kdb_colours.NOPE"), {}, {true, {}, {}, {}}},
        {"table: display columns joined with ';', the keys and the default keys",
         Keyed(u"kdb_people", u"ID", u"NAME; CODE", u"", u"CODE"),
         {},
         {true, {"Nobody;1", "Brien;7", "Smith;12"}, {"P1"}, {" ", "O'Brien", "P1"}}},
        {"table: ShowNulls false drops the blank key, a missing sort column is dropped",
         Keyed(u"kdb_people", u"ID", u"NAME;CODE", u"", u"NOPE;CODE", false),
         {},
         {true, {"Brien;7", "Smith;12"}, {"P1"}, {"O'Brien", "P1"}}},
        {"table: a filter query on a column with a blank",
         Keyed(u"kdb_people", u"ID", u"MY COL"),
         Filter(u"\"my col\" = ?", u"String", u"second"),
         {true, {"second"}, {}, {"O'Brien"}}},
        {"table: no display column the table has",
         Keyed(u"kdb_people", u"ID", u"NOPE;GONE"),
         {},
         {true, {}, {}, {}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FieldValues(service, c.field, c.filter), c.expected) << c.what;
}

// Keys travel as parameters, so a key with a quote is a key like any other.
inline void CheckLookups(const KelmarDB::DBQueryService& service)
{
    String out = u"stale";
    EXPECT_TRUE(service.GetLookupValue(u"O'Brien", Keyed(u"kdb_people", u"ID", u"NAME;CODE"), 7, out));
    EXPECT_EQ(Text(out), "Brien;7");
    EXPECT_FALSE(service.GetLookupValue(u"P9", Keyed(u"kdb_people", u"ID", u"NAME;CODE"), 7, out));
    EXPECT_EQ(Text(out), "");

    vosk::ArrayT<String> values, columns;
    EXPECT_TRUE(service.GetLookupArray(u"P1", Keyed(u"kdb_people", u"ID", u"MY COL;NOPE;NAME"), 7, values,
                                       columns, {}));
    EXPECT_EQ(Texts(values), (Strings{"first", "Smith"}));
    EXPECT_EQ(Texts(columns), (Strings{"MY COL", "NAME"}));
    // The filter's condition joins the key's with AND, its value after the key's.
    EXPECT_FALSE(service.GetLookupArray(u"P1", Keyed(u"kdb_people", u"ID", u"NAME"), 7, values, columns,
                                        Filter(u"CODE = ?", u"Integer", u"7")));
    EXPECT_TRUE(values.IsEmpty());
    EXPECT_TRUE(service.GetLookupArray(u"O'Brien", Keyed(u"kdb_people", u"ID", u"NAME"), 7, values, columns,
                                       Filter(u"CODE = ?", u"Integer", u"7")));
    EXPECT_EQ(Texts(values), (Strings{"Brien"}));
}

inline void CheckDistinctColumnValues(KelmarDB::DBQueryService& service)
{
    vosk::ArrayT<String> out;
    const auto filter = Holdwell::CoPtrC<Askwell::IFilter>(
        Askwell::ParametrizedFilter::Create(u"RANK > ?", Askwell::QueryParam(u"R", "Integer", u"2")));
    service.SelectColumnValues(u"kdb_colours", u"NAME", filter, out, true);
    std::vector<std::string> got = Texts(out);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (Strings{" ", "blue"}));
    service.SelectColumnValues(u"kdb_colours", u"NAME", filter, out, false);
    EXPECT_EQ(out.Count(), 3);
}

} // namespace KelmarDBTest
