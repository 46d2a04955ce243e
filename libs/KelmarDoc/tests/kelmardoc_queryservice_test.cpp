/*
 * Checks how field references in SQL text become parameters, and what the document then hands to
 * the query service. The statement tests call ParseStatement directly; the filter tests reach the
 * same syntax through a list source's parser, which may create missing fields. The selection tests
 * put a recording service into the session and compare the calls it logged. The fixtures work on a
 * document from NewFonds, and since parsing may add fields to it, the order of steps within a test
 * matters.
 */
#include "kelmardoc_QuerySupport.h"

#include <kelmardoc_interfaces.h>
#include <kelmardoc_listsource_helpers.h>

namespace KelmarDocTest {
namespace {

using KelmarTest::RaisedText;

// Turns a parse result into one line of text, so that a table can state the rewritten statement
// and its parameters together.
class StatementTest : public QueryFixture
{
protected:
    // "<text> | <params>", or "false" when a reference finds no field.
    std::string Parse(const char16_t* statement, bool create = false) const
    {
        // Starts with a stale query so that leftovers show: success must replace its text, and
        // failure must empty the pointer, or the result reads "false, query kept".
        Holdwell::CoPtr<Askwell::SQLQuery> query = Askwell::SQLQuery::Create(String(u"stale"));
        if (!session->GetQueryService()->ParseStatement(document->GetRootBlock(), String(statement), query,
                                                        create))
            return query.IsNull() ? "false" : "false, query kept";
        return Text(query->GetRawCommandText()) + " | " + ParamsText(query->GetParams());
    }

    PersistentDocumentPtr document = NewFonds();
};

TEST_F(StatementTest, ReferencesBecomeMarkersAndParametersInOrder)
{
    const std::string blockKey = Text(document->GetRootBlock()->GetKey().GetText());
    const struct
    {
        const char16_t* statement;
        std::string parsed;
    } cases[] = {
        {u"SELECT NAME FROM PLACES", "SELECT NAME FROM PLACES | "},
        {u"", " | "},
        {u"A = :TITLE: AND B=:REGION:", "A = ? AND B=? | PARAM_0=Letters, PARAM_1=North"},
        {u"K = :  DOCKEY : OR B = :BLOCKKEY:",
         "K = ? OR B = ? | PARAM_0=FONDS   00000007, PARAM_1=" + blockKey},
        // No escape: a colon inside an SQL literal opens a reference as well.
        {u"T = ':TITLE:'", "T = '?' | PARAM_0=Letters"},
        {u":TITLE::TITLE:", "?? | PARAM_0=Letters, PARAM_1=Letters"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.statement), c.parsed) << Text(String(c.statement));
}

TEST_F(StatementTest, BadReferencesRaiseWithTheStatementOrThePath)
{
    const struct
    {
        // An open reference is reported with the whole statement, an unknown path with the path
        // alone. "dockey" shows that the special names are case-sensitive: in lower case it is
        // looked up as an ordinary field path. ": :" shrinks to an empty path, and a quote inside
        // a path is escaped in the message.
        const char16_t* statement;
        std::string error;
    } cases[] = {
        {u"A = :TITLE: AND B = :REGION", "Unclosed field value in statement: A = :TITLE: AND B = :REGION"},
        {u"A = :dockey:", "Cannot find FieldDef specified by FieldPath \"dockey\" in Segment 'UNIT'"},
        {u"A = : :", "Cannot find FieldDef specified by FieldPath \"\" in Segment 'UNIT'"},
        {u"A = :NO\"PE:", "Cannot find FieldDef specified by FieldPath \"NO\\\"PE\" in Segment 'UNIT'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RaisedText([&] { Parse(c.statement); }), c.error) << Text(String(c.statement));
}

TEST_F(StatementTest, AFieldTheBlockLacksFailsTheParseUnlessItMayBeCreated)
{
    // NOTE is known to the definition but absent from this block. That makes the parse answer
    // false, whereas a path without a definition raises.
    EXPECT_EQ(Parse(u"T = :TITLE: AND N = :NOTE:"), "false");
    // A repetition beyond the next one is never made.
    EXPECT_EQ(Parse(u"T = :TITLE[5]:", true), "false");
    FieldPtr note;
    // Must stand before the creating parse below, because it shows that the failed parse left the
    // block as it was.
    EXPECT_FALSE(document->GetRootBlock()->FindDescendantField(u"NOTE", note, false));

    // Created fields are empty, so their parameters are too. The path G.M shows that a nested
    // field can be created as well.
    EXPECT_EQ(Parse(u"T = :TITLE: AND N = :NOTE: AND M = :G.M:", true),
              "T = ? AND N = ? AND M = ? | PARAM_0=Letters, PARAM_1=, PARAM_2=");
    EXPECT_TRUE(document->GetRootBlock()->FindDescendantField(u"NOTE", note, false));
    EXPECT_TRUE(document->GetRootBlock()->FindDescendantField(u"G.M", note, false));
}

// ---- the filters of list sources ------------------------------------------------------------

class ListSourceFilterTest : public QueryFixture
{
protected:
    // "<text> | <params>", or "none" for an empty pointer.
    static std::string Run(const FieldPtr& field, const char16_t* filter = u"")
    {
        const Holdwell::CoPtrC<Askwell::SQLQuery> query =
            KelmarDoc::ListSource_FilterParser(field).Run(filter);
        if (query.IsNull())
            return "none";
        return Text(query->GetRawCommandText()) + " | " + ParamsText(query->GetParams());
    }
    // Creates the field when the block lacks it, so a test can name a tag without preparing the
    // document. EXPECT is used because the ASSERT macros work only in functions returning void.
    FieldPtr Field(const char16_t* tag) const
    {
        FieldPtr field;
        EXPECT_TRUE(document->GetRootBlock()->FindDescendantField(tag, field, true));
        return field;
    }

    PersistentDocumentPtr document = NewFonds();
};

TEST_F(ListSourceFilterTest, TheDefaultFilterComesFromEitherKindOfSqlListSource)
{
    // The default filter is handed out as written, with its reference still in place; Run is what
    // replaces it by a marker and a parameter.
    EXPECT_EQ(Text(KelmarDoc::ListSource_FilterParser(Field(u"PLACE")).GetDefaultFilter()),
              "REGION = :REGION:");
    EXPECT_EQ(Run(Field(u"PLACE")), "REGION = ? | PARAM_0=North");
    EXPECT_EQ(Run(Field(u"ZONE")), "OWNER = ? | PARAM_0=FONDS   00000007");
    // A filter of the caller's replaces the default one.
    EXPECT_EQ(Run(Field(u"PLACE"), u"T = :TITLE:"), "T = ? | PARAM_0=Letters");
}

TEST_F(ListSourceFilterTest, RunCreatesAMissingFieldEmpty)
{
    // Unlike a ParseStatement call that forbids creation, Run adds the missing field and goes on
    // with an empty parameter.
    EXPECT_EQ(Run(Field(u"PLACE"), u"N = :NOTE:"), "N = ? | PARAM_0=");
    FieldPtr note;
    EXPECT_TRUE(document->GetRootBlock()->FindDescendantField(u"NOTE", note, false));
}

TEST_F(ListSourceFilterTest, WithoutAnyFilterRunAnswersNothingAndAsksNoSession)
{
    EXPECT_EQ(Run(Field(u"LEVEL")), "none");
    EXPECT_EQ(Run(Field(u"TITLE")), "none");

    // A plain document has no session: only a filter makes Run look for one.
    const DocumentPtr plain(new KelmarDoc::Document(false));
    const BlockPtr root = plain->CreateRootBlock(FondsDef()->GetRootBlockDef());
    FieldPtr level;
    ASSERT_TRUE(root->FindDescendantField(u"LEVEL", level, true));
    EXPECT_EQ(Run(level), "none");
    EXPECT_EQ(KelmarTest::AssertedCondition(RaisedText([&] { Run(level, u"X = 1"); })),
              "!pDocument.IsEmpty()");
}

TEST_F(ListSourceFilterTest, BadFiltersRaise)
{
    // The parse answers false for a repetition that cannot be made, and the filter parser turns
    // that into an error quoting the filter. An unclosed reference already raises inside the
    // parse, and that message comes through unchanged.
    EXPECT_EQ(RaisedText([&] { Run(Field(u"PLACE"), u"T = :TITLE[5]:"); }),
              "Could not parse filter: \"T = :TITLE[5]:\"");
    EXPECT_EQ(RaisedText([&] { Run(Field(u"PLACE"), u"N = :NOTE"); }),
              "Unclosed field value in statement: N = :NOTE");
    // The null field is refused on construction, before Run. The braces matter: with round
    // brackets the line would declare a function.
    EXPECT_EQ(KelmarTest::AssertedCondition(
                  RaisedText([&] { KelmarDoc::ListSource_FilterParser parser{FieldPtr()}; })),
              "!m_pField.IsEmpty()");
}

} // namespace
} // namespace KelmarDocTest

// ---- the persistent document's look-ups and selections --------------------------------------

namespace KelmarDocTest {
namespace {

// Writes what it is asked, as "<operation> <key or nothing>: <text> | <params>", and
// answers one row.
class RecordingQueryService : public KelmarDoc::QueryService, public Holdwell::RefObject
{
public:
    // Answers false without logging. The overloads with empty bodies leave no trace either, so an
    // empty log says nothing about them.
    bool GetFieldValues(FieldDefPtrC, unsigned long, StringArray&, StringArray&, StringArray&,
                        Holdwell::CoPtrC<Askwell::IQuery>) const override
    {
        return false;
    }
    // The added row and the true result let the caller see a successful look-up.
    bool GetLookupArray(const String& key, FieldDefPtrC, unsigned long, StringArray& values, StringArray&,
                        Holdwell::CoPtrC<Askwell::IQuery> filter) const override
    {
        Record("GetLookupArray " + Text(key), filter);
        values.Add(String(u"found"));
        return true;
    }
    bool GetLookupValue(const String& key, FieldDefPtrC, unsigned long, String&) const override
    {
        calls.push_back("GetLookupValue " + Text(key));
        return false;
    }
    void SelectColumnValues(const String&, const String&, Holdwell::CoPtrC<Askwell::IFilter>, StringArray&,
                            bool) override
    {}
    void SelectColumnValues(const Holdwell::CoPtrC<Askwell::IQuery>& query, StringArray& out) const override
    {
        Record("SelectColumnValues", query);
        out.Add(String(u"value"));
    }
    void SelectSQL(const Holdwell::CoPtrC<Askwell::IQuery>& query, vosk::Array2T<String>&,
                   StringArray& columnNames) const override
    {
        Record("SelectSQL", query);
        columnNames.Add(String(u"COLUMN"));
    }
    void SelectValue(const Holdwell::CoPtrC<Askwell::IQuery>&, String&, const String&) const override {}
    void SelectValue(const Holdwell::CoPtrC<Askwell::IQuery>&, int&, int) const override {}

    // Mutable because most of the logging overrides are const.
    mutable std::vector<std::string> calls;

private:
    // A missing query is written as "no query", which keeps it apart from a query with empty text,
    // written as " | ".
    void Record(const std::string& call, const Holdwell::CoPtrC<Askwell::IQuery>& query) const
    {
        calls.push_back(call + ": " +
                        (query.IsNull()
                             ? "no query"
                             : Text(query->GetRawCommandText()) + " | " + ParamsText(query->GetParams())));
    }
};

class DocumentSelectionTest : public QueryFixture
{
protected:
    using StringArray = vosk::ArrayT<String>;

    // Member initialisers run before this body, so the document already exists when the service is
    // exchanged; the recorder sees what is asked from then on. The session takes the recorder
    // over, and the plain pointer serves to read the log while the session holds it.
    DocumentSelectionTest()
    {
        recorder = new RecordingQueryService;
        session->queryService = Holdwell::AutoPtr<KelmarDoc::QueryService>(recorder);
    }

    RecordingQueryService* recorder;
    PersistentDocumentPtr document = NewFonds();
};

TEST_F(DocumentSelectionTest, ALookupIsByThePlainValueFilteredByTheListSourceOfTheField)
{
    FieldPtr place;
    ASSERT_TRUE(document->GetRootBlock()->FindDescendantField(u"PLACE", place, true));
    // Gives the look-up a key to send. LEVEL gets no value, so its key is logged as empty, and
    // having no filter it sends no query.
    place->SetValue(u"Bay");
    FieldPtr level;
    ASSERT_TRUE(document->GetRootBlock()->FindDescendantField(u"LEVEL", level, true));
    StringArray texts;
    StringArray keys;
    EXPECT_TRUE(document->GetLookupArray(place, 0x409, texts, keys));
    EXPECT_TRUE(document->GetLookupArray(level, 0x409, texts, keys));
    // The key of a rich-text field is its plain text.
    FieldPtr rich;
    ASSERT_TRUE(document->GetRootBlock()->FindDescendantField(u"RICH", rich, true));
    // The markup must be gone from the key: "Acta" is sent, for the array as well as for the
    // single value.
    rich->SetValue(u"{\\rtf1 Acta}");
    EXPECT_TRUE(document->GetLookupArray(rich, 0x409, texts, keys));
    String value;
    document->GetLookupValue(rich, 0x409, value);
    EXPECT_EQ(recorder->calls,
              (std::vector<std::string>{"GetLookupArray Bay: REGION = ? | PARAM_0=North",
                                        "GetLookupArray : no query", "GetLookupArray Acta: no query",
                                        "GetLookupValue Acta"}));
}

TEST_F(DocumentSelectionTest, BlockStatementsRunWithTheBlocksValuesAsParameters)
{
    const KelmarDoc::BlockPtrC root = document->GetRootBlock();
    StringArray values;
    // Just the colon reference is rewritten; "{P}" reaches the service as it stands.
    document->SelectColumnValues(root, u"SELECT NAME FROM {P} WHERE T = :TITLE:", values);
    EXPECT_EQ(values.Count(), 1);
    vosk::Array2T<String> rows;
    StringArray columns;
    document->SelectSQL(root, u"SELECT * FROM {P} WHERE K = :DOCKEY:", rows, columns);
    EXPECT_EQ(columns.Count(), 1);
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{
                                   "SelectColumnValues: SELECT NAME FROM {P} WHERE T = ? | PARAM_0=Letters",
                                   "SelectSQL: SELECT * FROM {P} WHERE K = ? | PARAM_0=FONDS   00000007",
                               }));

    // Nothing to run: an empty statement, no block, a field the block lacks.
    recorder->calls.clear();
    // The columns still hold one entry from the call above, so a count of 0 shows that the output
    // is emptied even when nothing is run.
    document->SelectSQL(root, u"", rows, columns);
    EXPECT_EQ(columns.Count(), 0);
    values.Add(String(u"stale"));
    document->SelectColumnValues(KelmarDoc::BlockPtrC(), u"SELECT 1", values);
    EXPECT_EQ(values.Count(), 0);
    // Here a missing field is not created: the statement is dropped without an error, and the last
    // check finds NOTE still absent.
    document->SelectColumnValues(root, u"SELECT 1 WHERE N = :NOTE:", values);
    EXPECT_EQ(values.Count(), 0);
    EXPECT_TRUE(recorder->calls.empty());
    FieldPtr note;
    EXPECT_FALSE(document->GetRootBlock()->FindDescendantField(u"NOTE", note, false));
}

} // namespace
} // namespace KelmarDocTest
