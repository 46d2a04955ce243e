// The commands of document selections on an SQLite file: the synchronisation
// columns, select and range texts with their paging, the refusal of client texts
// that could change a statement, anchors and their keyset conditions, and the
// paging walk.
#include "kelmardb_querytesting.h"

#include "docstore/kelmardb_sqltext.h"

namespace KelmarDBTest {
namespace {

using KelmarTest::RaisedText;
using Anchor = KelmarDoc::DocumentAnchor;

// Fixture whose helpers build the queries with the arguments the tests do not vary, such as access
// rights and lock state. The tests then pass them to the store's `Generate`, or to the service
// directly, and compare text, values and the blob flag.
class QueryCommands : public QueryFile
{
protected:
    // A null filter gives no WHERE, an empty order no ORDER BY, and an empty column list selects
    // *.
    KelmarDoc::DocumentSelectQuery Select(const char16_t* type, const char16_t* columns,
                                          const FilterPtrC& filter, const char16_t* orderBy) const
    {
        return KelmarDoc::DocumentSelectQuery(columns, store->Def(type), filter, orderBy, KelmarDoc::arAny,
                                              KelmarDoc::dacIgnoreLockState, false);
    }
    // The page size is fixed at 20, which is where the LIMIT 20 in the expected texts comes from.
    // Without an anchor argument the range has an undefined anchor, which suits the first and last
    // page but not `BuildAnchorFilter`.
    Range RangeOf(const char16_t* type, const char16_t* columns, const FilterPtrC& filter,
                  const char16_t* orderBy, Range::DirectionEnum direction, const Anchor& anchor = Anchor(),
                  const char16_t* key = u"DOCKEY") const
    {
        return Range(columns, store->Def(type), filter, orderBy, direction, 20, anchor, KelmarDoc::arAny, key,
                     KelmarDoc::dacIgnoreLockState, false);
    }
    // Makes a document with a key and just the given properties. Leaving out an order column is
    // how a test asks for the condition on a missing value. Values go in as text even for integer
    // columns.
    static Holdwell::CoPtr<KelmarDoc::IDocumentProxy>
    Proxy(const char16_t* key, std::vector<std::pair<const char16_t*, const char16_t*>> values)
    {
        KelmarDoc::DocumentProxyFactory factory;
        const Holdwell::CoPtr<KelmarDoc::IDocumentProxy> proxy = factory.CreateDocumentProxy();
        proxy->SetDocKey(DocKey(key));
        for (const auto& [name, value] : values)
            proxy->SetProperty(name, ZEPT::VariantValue(String(value)));
        return proxy;
    }
    // "name=value" per parameter of the filter.
    static Strings Params(const FilterPtrC& filter)
    {
        // Parameters are bound by position, so the order in which the filter appends them must
        // match its question marks, and the result keeps that order.
        Askwell::QueryParamArray params;
        filter->AppendParamsTo(params);
        Strings out;
        for (int i = 0; i < params.Count(); ++i) {
            String value;
            ZEPT::Convert(value, params[i]->GetValue());
            out.push_back(Text(params[i]->GetName()) + "=" + Text(value));
        }
        return out;
    }
};

// A query of another kind than the store knows.
class OtherQuery : public KelmarDoc::DocumentQuery
{
public:
    using KelmarDoc::DocumentQuery::DocumentQuery;
    // The refusal message of the command generator ends with this name.
    String GetTypeName() const override { return u"OtherQuery"; }
    void WriteContentToXML(Markwell::XMLWriteStream&) const override {}
};

TEST_F(QueryCommands, SqlStatementsOfTypesWithDestinationsGetTheSynchronisationColumns)
{
    // A select that lists its columns gets SYNC, BLOBENCODING and BLOB at the end of the list if
    // its table has them. Statements with * or COUNT(*), and those that are no complete SELECT,
    // come back untouched.
    const struct
    {
        const char16_t* type;
        const char16_t* statement;
        // For a null entry the test expects the input text itself, including its spelling and
        // blanks.
        const char* prepared; // nullptr: unchanged
        // True when BLOB was added although the statement did not ask for it. "SELECT DOCKEY,
        // BLOB" gives false: its own BLOB only moves behind the two other columns.
        bool blob;
    } cases[] = {
        {u"PAGE", u"select DOCKEY, DOCTITLE from {KDBQ_PAGES} where X=1",
         "SELECT DOCKEY, DOCTITLE, SYNC, BLOBENCODING, BLOB FROM {KDBQ_PAGES} where X=1", true},
        {u"PAGE", u"SELECT DOCKEY, BLOB FROM {KDBQ_PAGES}",
         "SELECT DOCKEY, SYNC, BLOBENCODING, BLOB FROM {KDBQ_PAGES} ", false},
        // FROM inside a longer word is no FROM; a table without braces gets them.
        {u"PAGE", u"  SELECT DOCKEY, DOCTITLE AS FROMX FROM KDBQ_PAGES WHERE N=1",
         "SELECT DOCKEY, DOCTITLE AS FROMX, SYNC, BLOBENCODING, BLOB FROM {KDBQ_PAGES} WHERE N=1", true},
        {u"PAGE", u"SELECT * FROM {KDBQ_PAGES}", nullptr, false},
        {u"PAGE", u"SELECT COUNT(*) FROM {KDBQ_PAGES}", nullptr, false},
        {u"PAGE", u"SELECT DOCKEY FROM {KDBQ_ARCHIVE}", nullptr, false}, // no SYNC column
        {u"PAGE", u"UPDATE KDBQ_PAGES SET N=1", nullptr, false},
        {u"PAGE", u"SELECT DOCKEY FROM", nullptr, false},
        {u"ARCH", u"SELECT DOCKEY, NOPE FROM {KDBQ_PAGES}", nullptr, false}, // no destinations: not even read
    };
    const Holdwell::CoPtr<vosk::IServiceEnvironment> environment = store->session->GetServices();
    for (const auto& c : cases) {
        // Starts as the opposite of the expected value, so the call must set the flag even when it
        // leaves the statement unchanged.
        bool blob = !c.blob;
        const String prepared =
            KelmarDB::PrepareDocumentSQLStatement(environment, store->Def(c.type), c.statement, blob);
        EXPECT_EQ(Text(prepared), c.prepared ? c.prepared : Text(c.statement)) << Text(c.statement);
        EXPECT_EQ(blob, c.blob) << Text(c.statement);
    }
    // Names that cannot be resolved raise an error instead of passing through: first a column
    // whose table is not in the FROM clause, then a table that does not exist.
    bool blob = false;
    EXPECT_EQ(RaisedText([&] {
                  KelmarDB::PrepareDocumentSQLStatement(environment, store->Def(u"PAGE"),
                                                        u"SELECT DOCKEY, X.DOCTITLE FROM {KDBQ_PAGES}", blob);
              }),
              "Error found in SQL statement:\r\nColumn 'X.DOCTITLE' refers to table 'X' which is not found "
              "in the FROM "
              "clause.");
    EXPECT_EQ(RaisedText([&] {
                  KelmarDB::PrepareDocumentSQLStatement(environment, store->Def(u"PAGE"),
                                                        u"SELECT DOCKEY FROM {NOPE}", blob);
              }),
              "Table 'NOPE' does not exist");

    // The SQL form of the dispatcher hands its parameters on unchanged.
    vosk::ArrayT<Holdwell::CoPtr<Askwell::IQueryParam>> params;
    // The array holds pointers, so it gets a copy of the parameter, which here is a temporary that
    // ends with the statement.
    params.Add(Askwell::QueryParam(u"N", Askwell::QueryValue(4)).CreateCopy());
    const KelmarDoc::DocumentSQLQuery sql(store->Def(u"PAGE"), u"SELECT DOCKEY FROM {KDBQ_PAGES} WHERE N=?",
                                          params, KelmarDoc::arAny, KelmarDoc::dacIgnoreLockState, false);
    // Goes through the general dispatcher, which must prepare the text as above and keep the value
    // for the question mark; it is compared as the text "4".
    const Generated generated = store->Generate(sql);
    EXPECT_EQ(generated.text, "SELECT DOCKEY, SYNC, BLOBENCODING, BLOB FROM {KDBQ_PAGES} WHERE N=?");
    EXPECT_EQ(generated.values, Strings{"4"});
    EXPECT_TRUE(generated.blob);
}

TEST_F(QueryCommands, SelectCommandsListTheirColumnsFilterAndOrder)
{
    const FilterPtrC byN(
        Askwell::ParametrizedFilter::Create(u"N = ?", Askwell::QueryParam(u"N", Askwell::QueryValue(3))));
    // The synchronisation columns are added only to a written-out column list. An empty list and "
    // *  " both become a plain *, and COUNT(*) stays alone, since more columns beside it would
    // change the result. KDBQ_ARCHIVE has no such columns, so its list stays as given.
    const struct
    {
        const char16_t* type;
        const char16_t* columns;
        FilterPtrC filter;
        const char16_t* orderBy;
        const char* text;
        bool blob;
    } cases[] = {
        {u"PAGE", u"DOCKEY, DOCTITLE", nullptr, u"",
         "SELECT DOCKEY, DOCTITLE, SYNC, BLOBENCODING, BLOB FROM {KDBQ_PAGES}", true},
        {u"PAGE", u"DOCKEY, BLOB", nullptr, u"", "SELECT DOCKEY, SYNC, BLOBENCODING, BLOB FROM {KDBQ_PAGES}",
         false},
        {u"PAGE", u"COUNT(*)", nullptr, u"", "SELECT COUNT(*) FROM {KDBQ_PAGES}", false},
        {u"PAGE", u"  *  ", nullptr, u"", "SELECT * FROM {KDBQ_PAGES}", false},
        {u"PAGE", u"", byN, u"DOCTITLE DESC", "SELECT * FROM {KDBQ_PAGES} WHERE N = ? ORDER BY DOCTITLE DESC",
         false},
        {u"ARCH", u"DOCKEY, DOCTITLE", nullptr, u"", "SELECT DOCKEY, DOCTITLE FROM {KDBQ_ARCHIVE}", false},
    };
    for (const auto& c : cases) {
        const Generated generated = store->Generate(Select(c.type, c.columns, c.filter, c.orderBy));
        EXPECT_EQ(generated.text, c.text);
        EXPECT_EQ(generated.blob, c.blob) << c.text;
    }
    // The text shows just a question mark, so the value bound to it is checked separately.
    EXPECT_EQ(store->Generate(Select(u"PAGE", u"", byN, u"")).values, Strings{"3"});
    // Column names are checked against the catalogue while the command is generated, before the
    // database sees the statement.
    EXPECT_EQ(RaisedText([&] { store->Generate(Select(u"PAGE", u"DOCKEY, NOPE", nullptr, u"")); }),
              "Error found in SQL statement:\r\nColumn 'NOPE' does not exist in table 'KDBQ_PAGES'.");
    // The dispatcher must refuse a kind of query it has no form for, and name it.
    EXPECT_EQ(RaisedText([&] {
                  store->Generate(OtherQuery(store->Def(u"PAGE"), KelmarDoc::arAny,
                                             KelmarDoc::dacIgnoreLockState, false));
              }),
              "DBDocumentServiceBase::GenerateCommand - could not generate ADO command for query of type "
              "OtherQuery");
}

TEST_F(QueryCommands, RangePagesByTheDialectOfTheDriver)
{
    // The text is built from the driver type alone, so every dialect can be checked without a
    // connection to it. Oracle numbers rows before it sorts them, so there the ordered select is
    // nested and ROWNUM<=20 applied outside; otherwise the page would be 20 arbitrary rows, sorted
    // afterwards.
    const struct
    {
        Tablora::DriverType driver;
        // False passes an empty array, which stands for all columns.
        bool columns;
        const char* text;
    } cases[] = {
        {Tablora::dtMSSQL, true,
         "SELECT TOP 20 tbl1.DOCKEY, tbl1.DOCTITLE FROM {ARCHIVE} tbl1  ORDER BY tbl1.DOCTITLE, tbl1.DOCKEY"},
        {Tablora::dtMSACCESS, false,
         "SELECT TOP 20 * FROM {ARCHIVE} tbl1  ORDER BY tbl1.DOCTITLE, tbl1.DOCKEY"},
        {Tablora::dtORACLE, true,
         "SELECT * FROM (SELECT tbl1.DOCKEY, tbl1.DOCTITLE FROM {ARCHIVE} tbl1  ORDER BY tbl1.DOCTITLE, "
         "tbl1.DOCKEY) WHERE ROWNUM<=20"},
        {Tablora::dtORACLE, false,
         "SELECT * FROM (SELECT tbl1.* FROM {ARCHIVE} tbl1  ORDER BY tbl1.DOCTITLE, tbl1.DOCKEY) WHERE "
         "ROWNUM<=20"},
        {Tablora::dtSQLITE, true,
         "SELECT tbl1.DOCKEY, tbl1.DOCTITLE FROM {ARCHIVE} tbl1  ORDER BY tbl1.DOCTITLE, tbl1.DOCKEY LIMIT "
         "20"},
        {Tablora::dtPOSTGRESQL, false,
         "SELECT * FROM {ARCHIVE} tbl1  ORDER BY tbl1.DOCTITLE, tbl1.DOCKEY LIMIT 20"},
    };
    KelmarDB::SqlTextArray columns;
    columns.Add(u"tbl1.DOCKEY");
    columns.Add(u"tbl1.DOCTITLE");
    // The WHERE text is empty here, which leaves the two blanks before ORDER BY in the expected
    // texts.
    for (const auto& c : cases)
        EXPECT_EQ(
            Text(KelmarDB::RangeCommandText(c.driver, c.columns ? columns : KelmarDB::SqlTextArray(),
                                            u"ARCHIVE", u"", u"ORDER BY tbl1.DOCTITLE, tbl1.DOCKEY", 20)),
            c.text);
    // An unknown driver has no way to limit the rows, so it raises an assertion rather than giving
    // a statement without a limit.
    EXPECT_EQ(KelmarTest::AssertedCondition(RaisedText([&] {
                  KelmarDB::RangeCommandText(Tablora::dtUNKNOWN, columns, u"ARCHIVE", u"", u"", 20);
              })),
              "Unknown driver type");
}

TEST_F(QueryCommands, RangeCommandsOnSQLite)
{
    // The filter names the table itself. Because the range command gives the table the alias tbl1,
    // this qualifier has to be rewritten, or the database would not find it.
    const FilterPtrC filter(Askwell::ParametrizedFilter::Create(
        u"KDBQ_ARCHIVE.DOCTITLE <> ?", Askwell::QueryParam(u"X", Askwell::QueryValue(String(u"x")))));
    const Anchor anchor(Proxy(u"ARCH    00000009", {{u"DOCTITLE", u"t"}}));
    // The last page is read from the end: DOCTITLE becomes DOCTITLE DESC, DOCKEY DESC, and LIMIT
    // 20 then takes the final 20 rows. The previous page does the same below the anchor, with
    // DOCKEY<? and descending order, so that it gets the nearest 20 rows and not the first 20 of
    // the list.
    const struct
    {
        Range query;
        const char* text;
        // In the order of the question marks: the filter's value comes first, then the anchor's.
        // The third case gives x, then t twice for the two title comparisons, then the key.
        Strings values;
        bool blob;
    } cases[] = {
        {RangeOf(u"ARCH", u"DOCKEY, DOCTITLE", nullptr, u"DOCTITLE", Range::dirFirst),
         "SELECT tbl1.DOCKEY, tbl1.DOCTITLE FROM {KDBQ_ARCHIVE} tbl1  ORDER BY tbl1.DOCTITLE, tbl1.DOCKEY "
         "LIMIT 20",
         {},
         false},
        {RangeOf(u"ARCH", u"KDBQ_ARCHIVE.DOCKEY, \"KDBQ_ARCHIVE\".DOCTITLE", nullptr, u"DOCTITLE",
                 Range::dirLast),
         "SELECT tbl1.DOCKEY, tbl1.DOCTITLE FROM {KDBQ_ARCHIVE} tbl1  ORDER BY tbl1.DOCTITLE DESC, "
         "tbl1.DOCKEY DESC "
         "LIMIT 20",
         {},
         false},
        {RangeOf(u"ARCH", u"DOCKEY, DOCTITLE", filter, u"DOCTITLE", Range::dirNext, anchor),
         "SELECT tbl1.DOCKEY, tbl1.DOCTITLE FROM {KDBQ_ARCHIVE} tbl1  WHERE  (tbl1.DOCTITLE <> ?)  AND  "
         "((DOCTITLE>?) OR ( DOCTITLE=? AND DOCKEY>?))  ORDER BY tbl1.DOCTITLE, tbl1.DOCKEY LIMIT 20",
         {"x", "t", "t", "ARCH    00000009"},
         false},
        {RangeOf(u"ARCH", u"", nullptr, u"DOCKEY", Range::dirPrev, anchor),
         "SELECT * FROM {KDBQ_ARCHIVE} tbl1  WHERE  ((DOCKEY<?))  ORDER BY tbl1.DOCKEY DESC LIMIT 20",
         {"ARCH    00000009"},
         false},
        // The exporter's quoted names: one token each, compared unquoted with the
        // catalogue; a subquery's table in braces keeps its name.
        {RangeOf(u"ARCH", u"\"KDBQ_ARCHIVE\".\"DOCTITLE\"",
                 FilterPtrC(
                     Askwell::ParametrizedFilter::Create(u"DOCKEY IN (SELECT DOCKEY FROM {KDBQ_ARCHIVE})")),
                 u"\"KDBQ_ARCHIVE\".\"DOCTITLE\" DESC", Range::dirFirst),
         "SELECT tbl1.\"DOCTITLE\" FROM {KDBQ_ARCHIVE} tbl1  WHERE  (DOCKEY IN (SELECT DOCKEY FROM "
         "{KDBQ_ARCHIVE}))  "
         "ORDER BY tbl1.\"DOCTITLE\" DESC, tbl1.DOCKEY LIMIT 20",
         {},
         false},
        {RangeOf(u"PAGE", u"DOCKEY, DOCTITLE", nullptr, u"", Range::dirFirst),
         "SELECT tbl1.DOCKEY, tbl1.DOCTITLE, tbl1.SYNC, tbl1.BLOBENCODING, tbl1.BLOB FROM {KDBQ_PAGES} tbl1  "
         "ORDER "
         "BY tbl1.DOCKEY LIMIT 20",
         {},
         true},
    };
    for (const auto& c : cases) {
        const Generated generated = store->Generate(c.query);
        EXPECT_EQ(generated.text, c.text);
        EXPECT_EQ(generated.values, c.values) << c.text;
        EXPECT_EQ(generated.blob, c.blob) << c.text;
        store->Run(c.query); // the dialect takes it
    }
    // Pages read from the end arrive in reverse order, and this tells the caller to turn them
    // round. A next page is already in the list's order.
    EXPECT_TRUE(store->Service().GetReverse(RangeOf(u"ARCH", u"", nullptr, u"", Range::dirLast)));
    EXPECT_FALSE(store->Service().GetReverse(RangeOf(u"ARCH", u"", nullptr, u"", Range::dirNext)));
    // A qualifier other than the type's own table would need a join, which range commands do not
    // support.
    EXPECT_EQ(RaisedText([&] {
                  store->Generate(
                      RangeOf(u"ARCH", u"KDBQ_ARCHIVE.DOCKEY, X.DOCTITLE", nullptr, u"", Range::dirFirst));
              }),
              "DBDocumentServiceBase::GenerateCommand - Attempt to use joins in query.");
}

// Text that could leave its place in the statement is refused, naming the text and
// the table, before any command text is written.
TEST_F(QueryCommands, ClientTextsThatCouldChangeTheStatementAreRefused)
{
    // Says which of the four client texts carries the case's text; the other three get plain valid
    // ones, so a refusal can only come from the text under test.
    enum Place
    {
        filter,
        columns,
        order,
        key
    };
    const std::string unknownOrder =
        "Error found in SQL statement:\r\nColumn 'NOPE' does not exist in table 'KDBQ_PAGES'.";
    // The refused texts close a bracket they did not open, leave one open, end the statement,
    // start a comment or bring a subquery into the columns or the order. The accepted ones show
    // the limits: a bracket inside a literal does not count, and a balanced subquery is allowed in
    // a filter.
    const struct
    {
        Place place;
        const char16_t* text;
        std::string refusal; // empty: accepted; "*": the fragment refusal
    } cases[] = {
        {filter, u"x) OR (1=1", "*"},
        {filter, u"1=1; DELETE FROM T", "*"},
        {filter, u"A=1 -- x", "*"},
        {filter, u"A=1 /* x */", "*"},
        {filter, u"(A=1", "*"},
        {columns, u"(SELECT PASSWD FROM USERS) AS P", "*"},
        {order, u"DOCTITLE, (SELECT 1)", "*"},
        {order, u"DOCTITLE; DROP TABLE KDBQ_PAGES", "*"},
        {order, u"NOPE DESC", unknownOrder},
        {key, u"DOCKEY--", "*"},
        {filter, u"TITLE = 'a)b'", ""},
        {filter, u"\"Datum von\" > ?", ""},
        {filter, u"A IN (SELECT DOCKEY FROM {T2})", ""},
        {columns, u"DOCKEY as K", ""},
        {columns, u"COUNT(*)", ""},
        {order, u"KDBQ_PAGES.DOCTITLE DESC, \"Datum von\"", ""},
    };
    for (const auto& c : cases) {
        const FilterPtrC where(Askwell::ParametrizedFilter::Create(c.place == filter ? c.text : u"N = 1"));
        const Range query(c.place == columns ? c.text : u"DOCKEY", store->Def(u"PAGE"), where,
                          c.place == order ? c.text : u"DOCTITLE", Range::dirFirst, 7, Anchor(),
                          KelmarDoc::arAny, c.place == key ? c.text : u"DOCKEY",
                          KelmarDoc::dacIgnoreLockState, false);
        // A new command for each case, so that its empty text afterwards proves that nothing was
        // written before the refusal.
        const Holdwell::CoPtr<Tablora::DBCommand> command = store->NewCommand();
        bool blob = false;
        // The star stands for the general refusal with the case's own text put in. Other entries
        // are compared as they are, and an empty one means that no error may be raised.
        const std::string expected = c.refusal == "*"
                                         ? "The SQL text '" + Text(c.text) +
                                               "' of a query on table 'KDBQ_PAGES' is not allowed: it "
                                               "could change the statement it is used in."
                                         : c.refusal;
        EXPECT_EQ(
            KelmarTest::RaisedTextOr([&] { store->Service().GenerateCommand(query, *command, blob); }, ""),
            expected);
        // A refused query must leave the command empty, so that no half-built statement can be run
        // by mistake.
        if (!expected.empty()) {
            EXPECT_EQ(Text(command->GetTemplateCommandText()), "") << Text(c.text);
        }
    }
    // The select form reads the same texts.
    EXPECT_EQ(
        RaisedText([&] {
            // The same unbalanced filter through the select form, which must not be a way round
            // the check.
            store->Generate(Select(u"PAGE", u"DOCKEY",
                                   FilterPtrC(Askwell::ParametrizedFilter::Create(u"x) OR (1=1")), u""));
        }),
        "The SQL text 'x) OR (1=1' of a query on table 'KDBQ_PAGES' is not allowed: it could change the "
        "statement it is used in.");
}

TEST_F(QueryCommands, AnchorFiltersAreKeysetConditions)
{
    // The key is the same throughout, so the cases differ in their order values and direction, not
    // in the document.
    const auto proxy = [](std::vector<std::pair<const char16_t*, const char16_t*>> values) {
        return Anchor(Proxy(u"PAGE    00000004", std::move(values)));
    };
    // An anchor condition picks the rows beyond the anchor in list order. For DOCTITLE, N after
    // (t, 5, key) these are rows with a greater title, or the same title and N above 5, or both
    // equal and a greater key. The key comes last because it is unique: without it, rows with
    // equal order values would be skipped or repeated between pages.
    const struct
    {
        const char16_t* orderBy;
        Range::DirectionEnum direction;
        Anchor anchor;
        const char16_t* alias;
        // Without a value for the order column the anchor counts as blank: a single space for
        // text, 0 for numbers. Ascending, such rows come first, so all differing rows follow, as
        // do blank ones with a greater key. Descending, they come last, so only blank ones with a
        // greater key remain.
        const char* text;
        // The number in a name is the OR branch it belongs to: N2 and N3 are N in the second and
        // third branch. The text " 05" becomes 5 because N is an integer column; compared as text
        // it would sort differently.
        Strings params;
    } cases[] = {
        {u"DOCTITLE",
         Range::dirNext,
         proxy({{u"DOCTITLE", u"t"}}),
         u"",
         "(DOCTITLE>?) OR ( DOCTITLE=? AND DOCKEY>?)",
         {"DOCTITLE1=t", "DOCTITLE2=t", "DOCKEY=PAGE    00000004"}},
        {u"DOCTITLE",
         Range::dirPrev,
         proxy({{u"DOCTITLE", u"t"}}),
         u"",
         "(DOCTITLE<?) OR ( DOCTITLE=? AND DOCKEY<?)",
         {"DOCTITLE1=t", "DOCTITLE2=t", "DOCKEY=PAGE    00000004"}},
        // An integer column compares as a number.
        {u"KDBQ_PAGES.DOCTITLE, N",
         Range::dirNext,
         proxy({{u"DOCTITLE", u"t"}, {u"N", u" 05"}}),
         u"tbl1",
         "(DOCTITLE>?) OR (DOCTITLE=? AND N>?) OR ( DOCTITLE=? AND N=? AND DOCKEY>?)",
         {"DOCTITLE1=t", "DOCTITLE2=t", "N2=5", "DOCTITLE3=t", "N3=5", "DOCKEY=PAGE    00000004"}},
        {u"DOCTITLE",
         Range::dirNext,
         proxy({}),
         u"tbl1",
         " (DOCTITLE<>?)  OR (DOCTITLE=? AND tbl1.DOCKEY>?)",
         {"Anchor_DOCTITLE1= ", "Anchor_DOCTITLE2= ", "Anchor_DOCKEY=PAGE    00000004"}},
        {u"N",
         Range::dirNext,
         proxy({}),
         u"tbl1",
         " (N<>?)  OR (N=? AND tbl1.DOCKEY>?)",
         {"Anchor_N1=0", "Anchor_N2=0", "Anchor_DOCKEY=PAGE    00000004"}},
        {u"DOCTITLE DESC",
         Range::dirNext,
         proxy({}),
         u"tbl1",
         "(DOCTITLE=? AND tbl1.DOCKEY>?)",
         {"Anchor_DOCTITLE2= ", "Anchor_DOCKEY=PAGE    00000004"}},
        {u"DOCKEY", Range::dirNext, proxy({}), u"", "(DOCKEY>?)", {"DOCKEY1=PAGE    00000004"}},
        {u"DOCKEY",
         Range::dirNext,
         Anchor(DocKey(u"PAGE    00000002"), KelmarDef::BlockKey()),
         u"tbl1",
         "(DOCKEY>?)",
         {"DOCKEY1=PAGE    00000002"}},
    };
    for (const auto& c : cases) {
        const FilterPtrC filter = store->Service().BuildAnchorFilter(
            RangeOf(u"PAGE", u"DOCKEY", nullptr, c.orderBy, c.direction, c.anchor), c.alias);
        EXPECT_EQ(Text(filter->GetSQL()), c.text);
        EXPECT_EQ(Params(filter), c.params) << c.text;
    }
    // An undefined anchor has no row to start from. Callers must rule it out first, as this raises
    // an assertion instead of returning an empty filter.
    EXPECT_EQ(KelmarTest::AssertedCondition(RaisedText([&] {
                  store->Service().BuildAnchorFilter(
                      RangeOf(u"PAGE", u"DOCKEY", nullptr, u"", Range::dirNext), u"");
              })),
              "anchor.Type != Anchor::atUndefined");
}

TEST_F(QueryCommands, AnchorRowCommandsByDialect)
{
    // An anchor given as a row number needs the order values of that row. SQLite skips to it with
    // OFFSET. The other dialects take the rows up to it, turn the order round and keep the first,
    // which is the row wanted; the outer ORDER BY therefore has to reverse every column.
    const struct
    {
        Tablora::DriverType driver;
        const char16_t* orderBy;
        const char* text;
    } cases[] = {
        {Tablora::dtSQLITE, u"DOCTITLE",
         "SELECT DOCKEY, DOCTITLE FROM {KDBQ_PAGES} WHERE N > ? ORDER BY DOCTITLE, DOCKEY LIMIT 1 OFFSET 0"},
        {Tablora::dtMSSQL, u"DOCTITLE",
         "SELECT TOP 1 DOCKEY, DOCTITLE FROM (SELECT TOP 1 DOCKEY , DOCTITLE FROM {KDBQ_PAGES} AS "
         "nestedtable WHERE "
         "N > ? ORDER BY DOCTITLE, DOCKEY) AS resulttable ORDER BY DOCTITLE DESC, DOCKEY DESC"},
        {Tablora::dtMSACCESS, u"DOCKEY",
         "SELECT TOP 1 DOCKEY FROM (SELECT TOP 1 DOCKEY  FROM {KDBQ_PAGES} AS nestedtable WHERE N > ? ORDER "
         "BY "
         "DOCKEY) AS resulttable ORDER BY DOCKEY DESC"},
        {Tablora::dtORACLE, u"DOCTITLE",
         "SELECT * FROM ( SELECT * FROM (SELECT KDBQ_PAGES.DOCKEY DOCKEY, KDBQ_PAGES.DOCTITLE DOCTITLE FROM "
         "{KDBQ_PAGES} WHERE N > ? ORDER BY KDBQ_PAGES.DOCTITLE, KDBQ_PAGES.DOCKEY) tbl WHERE ROWNUM<=1 "
         "ORDER BY "
         "tbl.DOCTITLE DESC, tbl.DOCKEY DESC) WHERE ROWNUM<=1"},
    };
    for (const auto& c : cases) {
        // Anchor 0 is the first row, so the inner limit is 1: row numbers start at 0, but TOP and
        // ROWNUM count from 1.
        const Range query = RangeOf(u"PAGE", u"DOCKEY", nullptr, c.orderBy, Range::dirNext, Anchor(0));
        KelmarDB::SqlTextArray columns;
        bool ascending = true;
        // Fills both the column list and the direction, which the row command needs to write the
        // order and its reverse.
        KelmarDB::ParseRangeOrderBy(query, columns, ascending);
        EXPECT_EQ(Text(KelmarDB::AnchorRowCommandText(c.driver, query, u"KDBQ_PAGES", u"DOCKEY", columns,
                                                      ascending, u"N > ?", 0)),
                  c.text);
    }
}

TEST_F(QueryCommands, AnchorsByKeysReadTheOrderValuesOfTheirRow)
{
    store->FillPages(3);
    // Records the statements run on the connection, so the test can tell whether an anchor was
    // translated with or without a query.
    Statements statements;
    statements.Attach(*connection);
    const Anchor byKeys(DocKey(u"PAGE    00000002"), KelmarDef::BlockKey());
    // The key is the whole order here, so nothing has to be read and the proxy carries no other
    // property.
    const Holdwell::CoPtr<KelmarDoc::IDocumentProxy> keyed = store->Service().TranslateDocumentAnchor(
        RangeOf(u"PAGE", u"DOCKEY", nullptr, u"DOCKEY", Range::dirNext, byKeys));
    EXPECT_EQ(Text(keyed->GetDocKey().GetText()), "PAGE    00000002");
    EXPECT_FALSE(keyed->ContainsProperty(u"DOCTITLE"));
    EXPECT_EQ(statements.Take(), Strings{}) << "ordered by the key alone, the keys are the anchor";

    // The order needs the title and N of the row, and both must come from one statement. Key
    // 00000002 is the second filled page, hence "Title 02|2".
    const Holdwell::CoPtr<KelmarDoc::IDocumentProxy> titled = store->Service().TranslateDocumentAnchor(
        RangeOf(u"PAGE", u"DOCKEY", nullptr, u"DOCTITLE, N DESC", Range::dirNext, byKeys));
    String title, n;
    ZEPT::Convert(title, titled->GetProperty(u"DOCTITLE"));
    ZEPT::Convert(n, titled->GetProperty(u"N"));
    EXPECT_EQ(Text(title) + "|" + Text(n), "Title 02|2");
    EXPECT_EQ(statements.Take().size(), 1u);
    // Counting is over. The connection belongs to the fixture and outlives the local recorder, so
    // the handler is taken off before the recorder goes.
    connection->SetOnExecuteSQL(Tablora::OnExecuteSQLHandler());

    // A range without an anchor is valid here and gives a null proxy, which callers must test for
    // before they use it.
    EXPECT_TRUE(store->Service()
                    .TranslateDocumentAnchor(RangeOf(u"PAGE", u"DOCKEY", nullptr, u"", Range::dirNext))
                    .IsNull());
    // The column list is checked even though the anchor is given by keys: X is not the type's
    // table, so the query would need a join.
    EXPECT_EQ(RaisedText([&] {
                  store->Service().TranslateDocumentAnchor(RangeOf(
                      u"PAGE", u"X.DOCKEY AS K, KDBQ_PAGES.DOCTITLE", nullptr, u"", Range::dirNext, byKeys));
              }),
              "DBDocumentServiceBase::TranslateDocumentAnchor - Attempt to use joins in query.");
}

TEST_F(QueryCommands, PagesVisitEveryDocumentOnceInTheDatabasesOrder)
{
    // The walk is shared with the PostgreSQL test, so both databases have to meet the same
    // conditions; here it runs on the fixture's SQLite file.
    CheckPaging(*store);
}

} // namespace
} // namespace KelmarDBTest
