// What the tests of query commands share: the tables of tests/data/querycmd.sql and
// the definitions of tests/data/querycmd_defs.xml on a connection the test opened
// (SQLite or the PostgreSQL test server), the commands that the document service
// generates, run and read back, and the paging walk that both dialects go through.
//
//   | type | table         | SQL destinations | SYNC |
//   |------|---------------|------------------|------|
//   | PAGE | KDBQ_PAGES    | TITLE → DOCTITLE | yes  |
//   | ARCH | KDBQ_ARCHIVE  | none             | no   |
#pragma once

#include "kelmardb_DocStoreTesting.h"

#include <kelmardoc_documentproxy.h>
#include <kelmardoc_documentqueries.h>

#include <Askwell_Filter.h>
#include <Askwell_QueryParam.h>
#include <Tablora_FieldValues.h>

#include <algorithm>
#include <memory>
#include <string>

namespace KelmarDBTest {

using Range = KelmarDoc::DocumentRangeQuery;
using FilterPtrC = Holdwell::CoPtrC<Askwell::IFilter>;

// A command's template text, its parameters' values as texts and the BLOB flag.
struct Generated
{
    std::string text;
    Strings values;
    bool blob = false;
};

// A session on the connection with the query tables and definitions.
class QueryStore
{
public:
    explicit QueryStore(const Holdwell::CoPtr<Tablora::IConnection>& held) : connection(held)
    {
        RunScript(*connection, "querycmd.sql");
        definitions = LoadDefinitions("querycmd_defs.xml");
        session = Holdwell::AutoPtr<DocSession>(new DocSession(connection, definitions, u"U-KIM"));
    }
    ~QueryStore()
    {
        session = nullptr;
        for (const char16_t* table : {u"KDBQ_PAGES", u"KDBQ_ARCHIVE"})
            connection->ExecuteCommand(String(u"DROP TABLE ") + table);
    }

    KelmarDB::DBDocumentService& Service() const { return *session->documents; }
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> Def(const char16_t* type) const
    {
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
        EXPECT_TRUE(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(definitions)->FindDocumentDef(type, def));
        return def;
    }
    Holdwell::CoPtr<Tablora::DBCommand> NewCommand() const
    {
        return Tablora::DBCommand::Create(Holdwell::CoPtrC<Tablora::IConnection>(connection));
    }
    Generated Generate(const KelmarDoc::DocumentQuery& query) const
    {
        const Holdwell::CoPtr<Tablora::DBCommand> command = NewCommand();
        Generated out;
        Service().GenerateCommand(query, *command, out.blob);
        out.text = Text(command->GetTemplateCommandText());
        const Holdwell::CoPtrC<Tablora::IParameters> params = command->GetParams();
        for (int i = 0; i < params->GetCount(); ++i) {
            Tablora::IParameters::Value value;
            params->GetValue_(i, value);
            String text;
            ZEPT::Convert(text, value);
            out.values.push_back(Text(text));
        }
        return out;
    }
    // The first column of every row that the query's command selects.
    Strings Run(const KelmarDoc::DocumentQuery& query) const
    {
        const Holdwell::CoPtr<Tablora::DBCommand> command = NewCommand();
        bool blob = false;
        Service().GenerateCommand(query, *command, blob);
        return FirstColumn(*command);
    }
    static Strings FirstColumn(Tablora::DBCommand& command)
    {
        Strings rows;
        const Holdwell::CoPtr<Tablora::IRecordset> set =
            command.OpenRecordset(0, adOpenStatic, adLockReadOnly, adUseClient);
        for (; !set->GetEOF(); set->MoveNext())
            rows.push_back(Text(Tablora::GetStringValue(Tablora::FieldsC(set->GetFields()), 0)));
        return rows;
    }
    // Pages of KDBQ_PAGES ordered by DOCTITLE, of any right.
    Range Page(Range::DirectionEnum direction, int count, const KelmarDoc::DocumentAnchor& anchor,
               const char16_t* orderBy = u"DOCTITLE") const
    {
        return Range(u"DOCKEY, DOCTITLE", Def(u"PAGE"), nullptr, orderBy, direction, count, anchor,
                     KelmarDoc::arAny, u"DOCKEY", KelmarDoc::dacIgnoreLockState, false);
    }
    // Documents "PAGE    000000nn" for n = 1 .. count, titled "Title <n mod 12>" (so
    // titles repeat), inserted in an order that is neither the key's nor the title's.
    void FillPages(int count) const
    {
        for (int i = 0; i < count; ++i) {
            const int n = (i * 17) % count + 1;
            char key[32], title[32];
            std::snprintf(key, sizeof key, "PAGE    %08d", n);
            std::snprintf(title, sizeof title, "Title %02d", n % 12);
            InsertRow(*connection, u"KDBQ_PAGES",
                      {{u"DOCKEY", ZEPT::VariantValue(String(key))},
                       {u"LOCKSTATE", ZEPT::VariantValue(0)},
                       {u"LOCKSESSIONID", ZEPT::VariantValue(String(u" "))},
                       {u"DOCTITLE", ZEPT::VariantValue(String(title))},
                       {u"SYNC", ZEPT::VariantValue(1)},
                       {u"N", ZEPT::VariantValue(n)}});
        }
    }
    // The keys in the database's own order of the titles, the keys breaking ties.
    Strings DatabaseOrder() const
    {
        const Holdwell::CoPtr<Tablora::DBCommand> command = NewCommand();
        command->SetTemplateCommandText(u"SELECT DOCKEY FROM {KDBQ_PAGES} ORDER BY DOCTITLE, DOCKEY");
        return FirstColumn(*command);
    }
    std::string Title(const std::string& key) const
    {
        const Holdwell::CoPtr<Tablora::DBCommand> command = NewCommand();
        command->SetTemplateCommandText(u"SELECT DOCTITLE FROM {KDBQ_PAGES} WHERE DOCKEY=?");
        command->GetParams_()->CreateParam_(u"DOCKEY", Tablora::IParameters::Value(String(key.c_str())));
        return FirstColumn(*command).at(0);
    }

    Holdwell::CoPtr<Tablora::IConnection> connection;
    KelmarDef::DefinitionSetPtr definitions;
    Holdwell::AutoPtr<DocSession> session;
};

// A test on its own SQLite file with the query tables.
class QueryFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KelmarTest::WriteFile(path, "");
        connection = Tablora::DBConnection::Create(false);
        connection->Open(SQLiteConnString(path));
        store = std::make_unique<QueryStore>(connection);
    }
    void TearDown() override
    {
        store = nullptr;
        connection->Close();
    }

    KelmarTest::TemporaryFolder folder{"kelmardb-queries"};
    std::filesystem::path path = folder.Path("queries.db");
    Holdwell::CoPtr<Tablora::DBConnection> connection;
    std::unique_ptr<QueryStore> store;
};

// 50 documents, 12 titles, pages of 7: "First" then "Next" from each page's last
// row (an anchor by keys) visits every document once in the database's order;
// "Last" then "Prev" from each page's last row (an anchor by value) visits them in
// reverse; an anchor by row n is the (n+1)-th row, one past the end no row at all.
inline void CheckPaging(const QueryStore& store)
{
    store.FillPages(50);
    const Strings order = store.DatabaseOrder();
    ASSERT_EQ(order.size(), 50u);

    Strings forward = store.Run(store.Page(Range::dirFirst, 7, KelmarDoc::DocumentAnchor()));
    for (std::size_t pages = 1; pages < 20 && forward.size() == pages * 7; ++pages) {
        const KelmarDoc::DocumentAnchor anchor{DocKey(String(forward.back().c_str())), KelmarDef::BlockKey()};
        const Strings page = store.Run(store.Page(Range::dirNext, 7, anchor));
        forward.insert(forward.end(), page.begin(), page.end());
    }
    EXPECT_EQ(forward, order);

    Strings backward = store.Run(store.Page(Range::dirLast, 7, KelmarDoc::DocumentAnchor()));
    for (std::size_t pages = 1; pages < 20 && backward.size() == pages * 7; ++pages) {
        KelmarDoc::DocumentProxyFactory factory;
        const Holdwell::CoPtr<KelmarDoc::IDocumentProxy> proxy = factory.CreateDocumentProxy();
        proxy->SetDocKey(DocKey(String(backward.back().c_str())));
        proxy->SetProperty(u"DOCTITLE", ZEPT::VariantValue(String(store.Title(backward.back()).c_str())));
        const Strings page = store.Run(store.Page(Range::dirPrev, 7, KelmarDoc::DocumentAnchor(proxy)));
        backward.insert(backward.end(), page.begin(), page.end());
    }
    EXPECT_EQ(backward, Strings(order.rbegin(), order.rend()));

    for (const int row : {0, 6, 7, 31, 49}) {
        const Holdwell::CoPtr<KelmarDoc::IDocumentProxy> proxy = store.Service().TranslateDocumentAnchor(
            store.Page(Range::dirNext, 7, KelmarDoc::DocumentAnchor(row)));
        EXPECT_EQ(Text(proxy->GetDocKey().GetText()), order[row]) << row;
        String title;
        ZEPT::Convert(title, proxy->GetProperty(u"DOCTITLE"));
        EXPECT_EQ(Text(title), store.Title(order[row])) << row;
    }
    const Holdwell::CoPtr<KelmarDoc::IDocumentProxy> past =
        store.Service().TranslateDocumentAnchor(store.Page(Range::dirNext, 7, KelmarDoc::DocumentAnchor(50)));
    EXPECT_EQ(past->GetPropertyCount(), 0);
    // The page after a row past the end starts at the beginning (its values read as
    // empty), as the anchor sorts before every title.
    EXPECT_EQ(store.Run(store.Page(Range::dirNext, 7, KelmarDoc::DocumentAnchor(50))),
              Strings(order.begin(), order.begin() + 7));
}

} // namespace KelmarDBTest
