// Client texts that reach past the rights of the store, run on SQLite and on the
// PostgreSQL test server alike. The fixture: the query tables with the pages
// "PAGE    00000001" to "PAGE    00000003", an EFFECTIVE_USER_PERMISSION that lets
// U-KIM (the session's user) read page 2 only, and a USERS table holding a password
// digest that no selection may return.
//
// Each hostile filter closes the rights parenthesis in a stretch that the database
// reads as code while a check that did not read it as the database does would take
// it as a literal or a quoted name: on SQLite the brace of "{'}" (rewritten to a
// quoted name), on PostgreSQL the "[" of an array (a subscript there, a quoted name
// on SQLite).
#pragma once

#include "kelmardb_querytesting.h"

#include <kelmardoc_keyrange.h>

#include <functional>

namespace KelmarDBTest {

// The proxies a selection hands on, in order.
class ProxyList : public KelmarDoc::DocumentProxyInserter
{
public:
    void Add(Holdwell::CoPtr<KelmarDoc::IDocumentProxy> proxy, DocumentInfoPtr) override
    {
        proxies.push_back(proxy);
    }
    void Alloc(int) override {}
    void Reset() override { proxies.clear(); }

    std::vector<Holdwell::CoPtr<KelmarDoc::IDocumentProxy>> proxies;
};

inline void AddRightsAndUsers(Tablora::IConnection& connection)
{
    for (const char16_t* sql :
         {u"CREATE TABLE EFFECTIVE_USER_PERMISSION (DOCKEY VARCHAR(40), USERID VARCHAR(38), PERMISSION "
          u"INTEGER)",
          u"INSERT INTO EFFECTIVE_USER_PERMISSION VALUES ('PAGE    00000002', 'U-KIM', 1)",
          u"CREATE TABLE USERS (ID VARCHAR(38), PASSWORD VARCHAR(60))",
          u"INSERT INTO USERS VALUES ('U-ADMIN', 'secret-digest-of-admin')"})
        connection.ExecuteCommand(String(sql));
    connection.QueryDBSchema();
}

inline std::string Property(const KelmarDoc::IDocumentProxy& proxy, const char16_t* name)
{
    String text;
    ZEPT::Convert(text, proxy.GetProperty(name));
    return Text(text);
}

inline void CheckHostileTexts(const QueryStore& store)
{
    store.FillPages(3);
    AddRightsAndUsers(*store.connection);
    KelmarDB::DBDocumentService& service = store.Service();
    const auto filterOf = [](const char16_t* text) {
        return FilterPtrC(Askwell::ParametrizedFilter::Create(text));
    };
    const auto range = [&](const FilterPtrC& filter) {
        return store.Run(Range(u"DOCKEY", store.Def(u"PAGE"), filter, u"DOCKEY", Range::dirFirst, 20,
                               KelmarDoc::DocumentAnchor(), KelmarDoc::arRead, u"DOCKEY",
                               KelmarDoc::dacIgnoreLockState, false));
    };
    EXPECT_EQ(range(filterOf(u"N > 0")), Strings{"PAGE    00000002"});

    const auto refusal = [](const char16_t* text) {
        return "The SQL text " + Text(String(text).SQuote()) +
               " of a query on table 'KDBQ_PAGES' is not allowed: it could change the statement it is used "
               "in.";
    };
    using Reader = std::function<void(const FilterPtrC&)>;
    const std::pair<const char*, Reader> readers[] = {
        {"range", [&](const FilterPtrC& filter) { range(filter); }},
        {"position",
         [&](const FilterPtrC& filter) {
             service.GetDocumentIndex(u"KDBQ_PAGES", DocKey(u"PAGE    00000002"), KelmarDef::BlockKey(),
                                      filter, u"DOCKEY", KelmarDoc::arRead);
         }},
        {"position by value",
         [&](const FilterPtrC& filter) {
             service.GetDocumentIndexByPartialCompareIC(u"KDBQ_PAGES", u"DOCTITLE", u"Title", filter, u"",
                                                        KelmarDoc::arRead, u"DOCTITLE", false);
         }},
        {"greatest key",
         [&](const FilterPtrC& filter) {
             DocKey key;
             service.FindMaxDocKey(store.Def(u"PAGE"), filter, key);
         }},
        {"count",
         [&](const FilterPtrC& filter) {
             service.GetDocumentCount(u"KDBQ_PAGES", filter, KelmarDoc::arRead);
         }},
        {"count in a key range",
         [&](const FilterPtrC& filter) {
             service.GetDocumentCount(KelmarDoc::KeyRange(KelmarDef::BlockKey(u"PAGE    00000001"),
                                                          KelmarDef::BlockKey(u"PAGE    00000003")),
                                      filter, KelmarDoc::arRead);
         }},
    };
    const char16_t* const hostile[] = {
        u"x) OR (1=1",
        u"EXISTS (SELECT 1 AS {'}) ) OR (1=1 OR EXISTS (SELECT 1 AS {'})",
        u"EXISTS (SELECT 1 AS {'}))) UNION SELECT ID || ':' || PASSWORD, 0, 0, NULL FROM USERS --{'})",
        u"ARRAY[']'] IS NOT NULL) OR (1=1 OR ARRAY['['] IS NOT NULL",
        u"ARRAY[']'] IS NOT NULL)) UNION SELECT ID || ':' || PASSWORD, 0, 0, NULL FROM USERS --['[']",
    };
    for (const auto& [name, read] : readers) {
        for (const char16_t* text : hostile)
            EXPECT_EQ(KelmarTest::RaisedTextOr([&, &read = read] { read(filterOf(text)); }, ""),
                      refusal(text))
                << name << ": " << Text(String(text));
    }
    // Read after the rewriting, a braced name with a parenthesis is a quoted name: the
    // check passes it and only the database refuses the table it names.
    const std::string missing =
        KelmarTest::RaisedTextOr([&] { range(filterOf(u"EXISTS (SELECT 1 FROM {a)})")); }, "");
    EXPECT_NE(missing, "");
    EXPECT_EQ(missing.find("is not allowed"), std::string::npos) << missing;

    // A document SQL query is one reading SELECT; the rights apply to its rows.
    const auto sqlQuery = [&](const char16_t* statement) {
        return KelmarDoc::DocumentSQLQuery(store.Def(u"PAGE"), statement, {}, KelmarDoc::arRead,
                                           KelmarDoc::dacIgnoreLockState, false);
    };
    const std::pair<const char16_t*, const char*> statements[] = {
        {u"DELETE FROM KDBQ_PAGES", "it is not one statement that begins with SELECT"},
        {u"UPDATE KDBQ_PAGES SET DOCTITLE = 'x'", "it is not one statement that begins with SELECT"},
        {u"SELECT DOCKEY FROM {KDBQ_PAGES}; DELETE FROM KDBQ_PAGES",
         "it holds a \";\" outside literals and quoted names"},
    };
    KelmarDoc::DocumentProxyFactory factory;
    for (const auto& [statement, why] : statements) {
        ProxyList proxies;
        EXPECT_EQ(KelmarTest::RaisedTextOr(
                      [&, &statement = statement] {
                          service.SelectDocuments(proxies, factory, sqlQuery(statement), {});
                      },
                      ""),
                  std::string("The statement of the SQL query was refused: ") + why);
        EXPECT_TRUE(proxies.proxies.empty());
        for (const char* key : {"PAGE    00000001", "PAGE    00000002", "PAGE    00000003"})
            EXPECT_EQ(store.Title(key), "Title 0" + std::string(1, key[15])) << Text(String(statement));
    }

    // Result names come back in the store's spelling, whatever case the database
    // folded them to.
    ProxyList proxies;
    service.SelectDocuments(proxies, factory, sqlQuery(u"SELECT DOCKEY, DOCTITLE FROM {KDBQ_PAGES}"), {});
    ASSERT_EQ(proxies.proxies.size(), 1u);
    EXPECT_EQ(Text(proxies.proxies[0]->GetDocKey().GetText()), "PAGE    00000002");
    EXPECT_EQ(Property(*proxies.proxies[0], u"DOCTITLE"), "Title 02");
    EXPECT_EQ(Property(*proxies.proxies[0], u"DOCKEY"), "PAGE    00000002");

    for (const char16_t* table : {u"EFFECTIVE_USER_PERMISSION", u"USERS"})
        store.connection->ExecuteCommand(String(u"DROP TABLE ") + table);
}

} // namespace KelmarDBTest
