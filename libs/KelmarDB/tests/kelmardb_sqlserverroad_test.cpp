// The SQL Server road: no server of that dialect runs here, so every statement the
// store writes in SQL Server's spelling is checked as the scripted provider records
// it ("Provider=Scripted;Data Source=SQLOLEDB" reads as SQL Server), answered with
// scripted rows: the range query's TOP n and its anchor-row form, the document
// count and position texts, the types of the parameters bound, and the refresh of
// SQL destinations, which on SQL Server reads the keys only and loads each document
// by its key.
#include "kelmardb_querytesting.h"

#include <kelmar/testing/Progress.h>
#include <kelmar/testing/ScriptedDatabase.h>

#include <platform/safearray.h>
#include <vosk_Progress.h>

#include <cstring>
#include <functional>
#include <tuple>

namespace KelmarDBTest {
namespace {

using KelmarTest::OwnedVariant;
using Anchor = KelmarDoc::DocumentAnchor;

// A request as the hook recorded it: a statement's text, then the types of its
// parameters; a transaction step as "-- " and its text.
std::string Recorded(const KelmarTest::ScriptedDatabase::Call& call)
{
    std::string text(call.text.begin(), call.text.end());
    if (call.kind == ScriptedRequest::Transaction)
        return "-- " + text;
    for (const DataTypeEnum type : call.types) {
        switch (type) {
        case adVarWChar:
            text += " |text";
            break;
        case adInteger:
            text += " |integer";
            break;
        case adDate:
            text += " |date";
            break;
        case adVarBinary:
            text += " |binary";
            break;
        default:
            text += " |" + std::to_string(static_cast<int>(type));
        }
    }
    return text;
}

OwnedVariant Binary(const ZEPT::VariantValue& value)
{
    ZEPT::ByteArray bytes;
    ZEPT::Convert(bytes, value);
    OwnedVariant cell;
    cell.v.vt = VT_ARRAY | VT_UI1;
    cell.v.parray = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.Count()));
    void* data = nullptr;
    SafeArrayAccessData(cell.v.parray, &data);
    if (bytes.Count() > 0)
        std::memcpy(data, bytes.GetData(), static_cast<std::size_t>(bytes.Count()));
    SafeArrayUnaccessData(cell.v.parray);
    return cell;
}

ScriptedAnswer Rows(const std::vector<std::pair<const char16_t*, DataTypeEnum>>& columns,
                    const std::vector<std::vector<OwnedVariant>>& rows)
{
    ScriptedAnswer answer;
    for (const auto& [name, type] : columns)
        answer.AddColumn(name, type, type == adVarWChar ? 60 : 0);
    for (const auto& row : rows) {
        std::vector<VARIANT> cells;
        for (const OwnedVariant& cell : row)
            cells.push_back(cell.v);
        answer.AddRow(cells);
    }
    return answer;
}

class SqlServerRoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The catalogue: the master table of the pages, as the fixture script makes it.
        ScriptedAnswer schema;
        schema.AddSchemaTable(u"KDBQ_PAGES");
        for (const auto& [column, type, size] :
             std::vector<std::tuple<const char16_t*, DataTypeEnum, LONG>>{{u"DOCKEY", adVarWChar, 40},
                                                                          {u"LOCKSTATE", adInteger, 4},
                                                                          {u"LOCKSESSIONID", adVarWChar, 38},
                                                                          {u"BLOB", adLongVarBinary, 0},
                                                                          {u"BLOBLEN", adInteger, 4},
                                                                          {u"BLOBENCODING", adInteger, 4},
                                                                          {u"DOCTITLE", adVarWChar, 60},
                                                                          {u"SYNC", adInteger, 4},
                                                                          {u"N", adInteger, 4}})
            schema.AddSchemaColumn(u"KDBQ_PAGES", column, type, size, column != std::u16string(u"DOCKEY"));
        db.AnswerSchema(schema);
        connection = Tablora::DBConnection::Create(false);
        connection->Open(
            String((KelmarTest::ScriptedDatabase::ConnectionString(u"SQLOLEDB") + u";Initial Catalog=ARCHIVE")
                       .c_str()));
        ASSERT_EQ(connection->GetDriverType(), Tablora::dtMSSQL);
        store = std::make_unique<QueryStore>(connection);
        seen = db.Calls().size();
    }
    void TearDown() override
    {
        store = nullptr;
        connection->Close();
    }
    // The statements and transaction steps since the last call.
    Strings Since()
    {
        const auto calls = db.Calls();
        Strings out;
        for (std::size_t i = seen; i < calls.size(); ++i)
            if (calls[i].kind == ScriptedRequest::Statement || calls[i].kind == ScriptedRequest::Transaction)
                out.push_back(Recorded(calls[i]));
        seen = calls.size();
        return out;
    }
    // A stored row of the page as a load by its key reads it: its key, a free lock,
    // no encoding and its content as the store writes it.
    std::vector<OwnedVariant> StoredPage(const char16_t* key, const char16_t* title) const
    {
        const PersistentDocumentPtr document = store->Service().CreateDocument();
        document->SetMayAddToDocumentPool(false);
        const KelmarDoc::BlockPtr root = document->CreateRootBlock(store->Def(u"PAGE")->GetRootBlockDef());
        root->CreateChildField(u"NUM", DocKey(key).GetCode());
        root->CreateChildField(u"TITLE", String(title));
        std::vector<OwnedVariant> row;
        row.push_back(OwnedVariant::Text(key));
        row.push_back(OwnedVariant::I4(0));
        row.push_back(OwnedVariant::Text(u" "));
        row.push_back(OwnedVariant::Null());
        row.push_back(Binary(Blob(*document, Markwell::XMLUTF16, true)));
        return row;
    }

    KelmarTest::ScriptedDatabase db;
    Holdwell::CoPtr<Tablora::DBConnection> connection;
    std::unique_ptr<QueryStore> store;
    std::size_t seen = 0;
};

// Each step of the store on SQL Server, with the statements it ran in the order the
// hook recorded them.
TEST_F(SqlServerRoad, EveryStatementIsWrittenInSqlServersSpelling)
{
    const std::vector<std::pair<const char16_t*, DataTypeEnum>> page = {{u"DOCKEY", adVarWChar},
                                                                        {u"DOCTITLE", adVarWChar}};
    db.Answer(u"SELECT COUNT(*)", Rows({{u"C", adInteger}}, {{OwnedVariant::I4(2)}}));
    db.Answer(u"SELECT DOCTITLE FROM", Rows({{u"DOCTITLE", adVarWChar}}, {{OwnedVariant::Text(u"Beta")}}));
    db.Answer(u"SELECT TOP 1 ",
              Rows(page, {{OwnedVariant::Text(u"PAGE    00000002"), OwnedVariant::Text(u"Beta")}}));
    db.Answer(u"SELECT TOP 2 ",
              Rows(page, {{OwnedVariant::Text(u"PAGE    00000001"), OwnedVariant::Text(u"Alpha")},
                          {OwnedVariant::Text(u"PAGE    00000002"), OwnedVariant::Text(u"Beta")}}));
    db.Answer(u"SELECT DOCKEY, SYNC", Rows({{u"DOCKEY", adVarWChar},
                                            {u"SYNC", adInteger},
                                            {u"BLOBENCODING", adInteger},
                                            {u"BLOB", adLongVarBinary}},
                                           {{OwnedVariant::Text(u"PAGE    00000001"), OwnedVariant::I4(1),
                                             OwnedVariant::Null(), OwnedVariant::Null()},
                                            {OwnedVariant::Text(u"PAGE    00000002"), OwnedVariant::I4(1),
                                             OwnedVariant::Null(), OwnedVariant::Null()}}));
    const std::vector<std::pair<const char16_t*, DataTypeEnum>> stored = {{u"DOCKEY", adVarWChar},
                                                                          {u"LOCKSTATE", adInteger},
                                                                          {u"LOCKSESSIONID", adVarWChar},
                                                                          {u"BLOBENCODING", adInteger},
                                                                          {u"BLOB", adLongVarBinary}};
    db.Answer(u"SELECT DOCKEY, LOCKSTATE", Rows(stored, {StoredPage(u"PAGE    00000001", u"Alpha")}), 1);
    db.Answer(u"SELECT DOCKEY, LOCKSTATE", Rows(stored, {StoredPage(u"PAGE    00000002", u"Beta")}), 1);

    const Holdwell::CoPtr<KelmarTest::RecordingProgress> progress(
        new Holdwell::UnknownImplT<KelmarTest::RecordingProgress>);
    const FilterPtrC above(
        Askwell::ParametrizedFilter::Create(u"N > ?", Askwell::QueryParam(u"N", Askwell::QueryValue(10))));
    const struct
    {
        const char* step;
        std::function<void()> run;
        Strings statements;
    } steps[] = {
        {"the first page: TOP n",
         [&] {
             EXPECT_EQ(store->Run(store->Page(Range::dirFirst, 2, Anchor())),
                       (Strings{"PAGE    00000001", "PAGE    00000002"}));
         },
         {"SELECT TOP 2 tbl1.DOCKEY, tbl1.DOCTITLE, tbl1.SYNC, tbl1.BLOBENCODING, tbl1.BLOB FROM "
          "[ARCHIVE].[dbo].[KDBQ_PAGES] tbl1  ORDER BY tbl1.DOCTITLE, tbl1.DOCKEY"}},
        {"the next page after a key: its order values, then the keyset condition",
         [&] {
             store->Run(store->Page(Range::dirNext, 2, Anchor{DocKey(u"PAGE    00000002"), {}}));
         },
         {"SELECT DOCTITLE FROM [ARCHIVE].[dbo].[KDBQ_PAGES] WHERE DOCKEY=? |text",
          "SELECT TOP 2 tbl1.DOCKEY, tbl1.DOCTITLE, tbl1.SYNC, tbl1.BLOBENCODING, tbl1.BLOB FROM "
          "[ARCHIVE].[dbo].[KDBQ_PAGES] tbl1  WHERE  ((DOCTITLE>?) OR ( DOCTITLE=? AND DOCKEY>?))  ORDER BY "
          "tbl1.DOCTITLE, tbl1.DOCKEY |text |text |text"}},
        {"an anchor by row: the last of the first n + 1",
         [&] {
             const Holdwell::CoPtr<KelmarDoc::IDocumentProxy> proxy =
                 store->Service().TranslateDocumentAnchor(store->Page(Range::dirNext, 2, Anchor(1)));
             EXPECT_EQ(Text(proxy->GetDocKey().GetText()), "PAGE    00000002");
         },
         {"SELECT TOP 1 DOCKEY, DOCTITLE FROM (SELECT TOP 2 DOCKEY , DOCTITLE FROM "
          "[ARCHIVE].[dbo].[KDBQ_PAGES] "
          "AS nestedtable ORDER BY DOCTITLE, DOCKEY) AS resulttable ORDER BY DOCTITLE DESC, DOCKEY DESC"}},
        {"the count of a selection",
         [&] { EXPECT_EQ(store->Service().GetDocumentCount(store->Page(Range::dirFirst, 2, Anchor())), 2); },
         {"SELECT COUNT(*) FROM [ARCHIVE].[dbo].[KDBQ_PAGES]"}},
        {"a document's position under a filter of an integer",
         [&] {
             EXPECT_EQ(store->Service().GetDocumentIndex(u"KDBQ_PAGES", DocKey(u"PAGE    00000002"), {},
                                                         above, u"DOCTITLE", KelmarDoc::arAny),
                       2);
         },
         {"SELECT COUNT(*) FROM [ARCHIVE].[dbo].[KDBQ_PAGES] WHERE DOCKEY=? |text",
          "SELECT DOCTITLE FROM [ARCHIVE].[dbo].[KDBQ_PAGES] WHERE DOCKEY=? |text",
          "SELECT COUNT(*) FROM [ARCHIVE].[dbo].[KDBQ_PAGES] WHERE (N > ?) AND ( ( DOCTITLE<? )  OR ( "
          "DOCTITLE=? "
          "AND DOCKEY<?)) |integer |text |text |text"}},
        {"the refresh of SQL destinations: the keys (with the synchronisation columns of a type with "
         "destinations), then each document loaded by its key (the columns of its lock and its "
         "content) and its row updated in a transaction",
         [&] {
             store->Service().UpdateSqlDests(store->Def(u"PAGE"), Holdwell::CoPtr<vosk::IProgress>(progress));
         },
         {"SELECT COUNT(*) FROM [ARCHIVE].[dbo].[KDBQ_PAGES]",
          "SELECT DOCKEY, SYNC, BLOBENCODING, BLOB FROM [ARCHIVE].[dbo].[KDBQ_PAGES]",
          "SELECT DOCKEY, LOCKSTATE, LOCKSESSIONID, BLOBENCODING, BLOB FROM [ARCHIVE].[dbo].[KDBQ_PAGES] "
          "WHERE DOCKEY=? |text",
          "-- BEGIN",
          "UPDATE [ARCHIVE].[dbo].[KDBQ_PAGES] SET [N]=?, [DOCTITLE]=? WHERE DOCKEY=? |integer |text |text",
          "-- COMMIT",
          "SELECT DOCKEY, LOCKSTATE, LOCKSESSIONID, BLOBENCODING, BLOB FROM [ARCHIVE].[dbo].[KDBQ_PAGES] "
          "WHERE DOCKEY=? |text",
          "-- BEGIN",
          "UPDATE [ARCHIVE].[dbo].[KDBQ_PAGES] SET [N]=?, [DOCTITLE]=? WHERE DOCKEY=? |integer |text |text",
          "-- COMMIT"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        step.run();
        EXPECT_EQ(Since(), step.statements);
    }
    // The rows take the titles of the stored content, not what the rows held.
    Strings updates;
    for (const auto& call : db.Calls())
        if (call.text.starts_with(u"UPDATE"))
            updates.push_back(Text(String((call.ValueText(1) + u" " + call.ValueText(2)).c_str())));
    EXPECT_EQ(updates, (Strings{"Alpha PAGE    00000001", "Beta PAGE    00000002"}));
    EXPECT_EQ(progress->log, (Strings{"range 0..2@0", "position 1", "position 2"}));
}

} // namespace
} // namespace KelmarDBTest
