/*
 * Reads and saves template records. For reading, CreateTemplateQuery turns a client's request into
 * a query, and GenerateCommand writes that query as SQL with its parameters. For saving,
 * TemplateTableSaveStatement holds column values and writes them as an INSERT or UPDATE, while
 * TemplateSaveStatementComposer fills it from a blob, a title, a user and extra properties. The
 * statement gives default values to additional columns when it is constructed; Compose then
 * overwrites or adds values, so it has to run before a command is generated.
 */
#include "kelmardb_templates.h"

#include "docstore/kelmardb_sqltext.h"

#include <kelmardb_dbdocumentservicebase.h>

#include <Askwell_Filter.h>
#include <Askwell_QueryParam.h>
#include <Lexmoor_SqlName.h>

#include <Faulter_Errors.h>
#include <Tablora_Command.h>
#include <ZEPT_CreateValue.h>
#include <vosk_Inserters.h>

#include <algorithm>

namespace KelmarDB_Templates_Impl {
namespace {

constexpr char kFile[] = "source\\kelmardb_templates";

Chronel::DateTime Now()
{
    Chronel::DateTime now;
    now.GetCurrentDateTime();
    return now;
}

// Gives a null pointer for an unknown table. The reset after a failed lookup means the result does
// not depend on what the lookup left in the variable; FindColumn works the same way.
Holdwell::CoPtrC<Tablora::ITableDef> FindTable(const ConnectionPtrC& connection, const String& name)
{
    Holdwell::CoPtrC<Tablora::ITableDef> table;
    if (!connection->GetTableDefs()->FindTableDef(name, table))
        table = nullptr;
    return table;
}

ColumnDefPtrC FindColumn(const Tablora::ITableDef& table, const Textura::LightStringT<char16_t>& name)
{
    ColumnDefPtrC column;
    if (!table.FindColumnDef(name, column))
        column = nullptr;
    return column;
}

} // namespace

const String& TemplatesTableName()
{
    static const String name(u"TEMPLATES");
    return name;
}

// The list serves three purposes: a table must have all these columns to be accepted by
// IsTemplateTable, Compose checks TEMPLATES for them, and Initialize_ gives them no default.
// BLOBLEN is not listed because Compose treats it as optional.
const std::vector<String>& StandardTemplateColumns()
{
    static const std::vector<String> columns{u"DOCDEF", u"DOCTITLE",  u"BLOBENCODING", u"BLOB", u"CRDATE",
                                             u"CHDATE", u"CREATORID", u"USERID",       u"ID"};
    return columns;
}

bool IsStandardTemplateColumn(const Textura::LightStringT<char16_t>& name)
{
    const std::vector<String>& columns = StandardTemplateColumns();
    return std::any_of(columns.begin(), columns.end(),
                       [&](const String& column) { return column.Compare(name) == 0; });
}

void Assert(bool condition, const char* expression, const char* file, int line)
{
    if (!condition)
        Faulter::ThrowAssertException(expression, file, line);
}

// ---- template queries ---------------------------------------------------------------

String TextParam(const Holdwell::CoPtrC<Askwell::IDynamicRequest>& request, const char16_t* name)
{
    // A missing parameter reads as empty text, which CreateTemplateQuery takes as "not given".
    return ZEPT::GetStringProperty(request->GetParams(), name, String());
}

// The name is checked before it is used for a lookup. On a false result the table pointer may
// still hold a table that was found but lacks a column, so a caller must not use it;
// CreateTemplateQuery assigns it anew in that case.
bool IsTemplateTable(const Tablora::ITableDefs& tables, const String& name,
                     Holdwell::CoPtrC<Tablora::ITableDef>& table)
{
    if (name.IsEmpty() || !Lexmoor::IsSafeSqlName(name) || !tables.FindTableDef(name, table) ||
        table.IsNull())
        return false;
    for (const String& column : StandardTemplateColumns())
        if (!table->ColumnExists(column))
            return false;
    return true;
}

namespace {

// The filter and the condition "<column>=?" on the value, joined with AND.
Holdwell::CoPtrC<Askwell::IFilter> AndEquals(const Holdwell::CoPtrC<Askwell::IFilter>& filter,
                                             const char16_t* column, const String& value)
{
    // The value travels as a parameter and never enters the SQL text: column DOCDEF with value
    // "INV" gives the condition "DOCDEF=?" and a parameter "INV". The column name does become part
    // of the text, so it has to be a fixed name, as both callers pass.
    return Holdwell::CoPtrC<Askwell::IFilter>(Askwell::And(
        filter, Holdwell::CoPtrC<Askwell::IFilter>(Askwell::ParametrizedFilter::Create(
                    String(column) + u"=?", Askwell::QueryParam(String(column), Value(value))))));
}

} // namespace

// Builds the query in steps: the client's filter, then the handler's own conditions, then the
// table, and last the check of the client's texts, which needs the table definition found before
// it.
Holdwell::AutoPtr<KelmarDoc::TemplateQuery>
CreateTemplateQuery(const Holdwell::CoPtrC<Askwell::IDynamicRequest>& request,
                    const Tablora::IConnection& connection)
{
    const Holdwell::CoPtr<Tablora::ITableDefs> tables = connection.GetTableDefs();
    Assert(!request.IsNull(), "!pRequest.IsEmpty()", kFile, __LINE__);
    const String selectColumns = TextParam(request, u"SelectColumns");
    const String tableName = TextParam(request, u"Table");
    const String orderBy = TextParam(request, u"OrderBy");
    const String filterText = TextParam(request, u"Filter");

    Askwell::QueryParamArray params;
    // Parameters without a filter text are ignored, since there would be no question marks for
    // them to fill.
    if (!filterText.IsEmpty() && request->ContainsParam(u"FilterParams")) {
        Holdwell::CoPtrC<ZEPT::IProperties> values;
        ZEPT::Convert(values, request->GetParam(u"FilterParams"));
        Askwell::CopyFromProperties(
            Askwell::QueryParamInserter(vosk::ArrayInserterT<Holdwell::CoPtr<Askwell::IQueryParam>>(&params)),
            values);
    }
    // Kept apart from the combined filter below, because the check at the end has to see the
    // client's text without the added conditions.
    const Holdwell::CoPtrC<Askwell::IFilter> clientFilter(
        Askwell::ParametrizedFilter::Create(filterText, params));
    Holdwell::CoPtrC<Askwell::IFilter> filter = clientFilter;
    if (const String documentDefID = TextParam(request, u"DocumentDefID"); !documentDefID.IsEmpty())
        filter = AndEquals(filter, u"DOCDEF", documentDefID);
    if (const String catalogKey = TextParam(request, u"CATALOGKEY"); !catalogKey.IsEmpty())
        filter = AndEquals(filter, u"CATALOGKEY", catalogKey);

    Holdwell::AutoPtr<KelmarDoc::TemplateQuery> query(new KelmarDoc::TemplateQuery(filter, orderBy));
    Holdwell::CoPtrC<Tablora::ITableDef> table;
    // A missing, unknown or unsuitable table name is not an error: the query keeps the table name
    // it was constructed with, and the definition of TEMPLATES is used for the check.
    if (IsTemplateTable(*tables, tableName, table))
        query->SetTableName(tableName);
    else
        table = tables->GetTableDef(TemplatesTableName());
    if (!selectColumns.IsEmpty())
        query->SetSelectColumns(selectColumns);
    // The client's own text: once in parentheses beside the handler's conditions, a
    // text that closes one of them early would balance again.
    KelmarDB::CheckClientTexts(connection, clientFilter, selectColumns, orderBy, *table,
                               query->GetTableName(), u"");
    return query;
}

// ---- TemplateBlobTable ---------------------------------------------------------------

TemplateBlobTable::TemplateBlobTable(vosk::IServiceEnvironment* environment, const String& name)
    : Loomer::MTRefObject(true), m_pEnvironment(environment), m_strName(name)
{}

TemplateBlobTable::~TemplateBlobTable() = default;

Holdwell::CoPtr<vosk::IServiceEnvironment> TemplateBlobTable::GetServices() const
{
    return Holdwell::CoPtr<vosk::IServiceEnvironment>(m_pEnvironment, true);
}

int TemplateBlobTable::CompareName(const Holdwell::AutoPtrC<TemplateBlobTable>& other) const
{
    return m_strName.Compare(other->GetName());
}

int TemplateBlobTable::CompareName(const Textura::LightStringT<char16_t>& name) const
{
    return m_strName.Compare(name);
}

// The new blob receives the environment but not this table's name; the table is chosen later, when
// a save statement is constructed.
Holdwell::AutoPtr<DBTemplateBlob> TemplateBlobTable::CreateNewTemplate() const
{
    return Holdwell::AutoPtr<DBTemplateBlob>(new DBTemplateBlob(m_pEnvironment));
}

// For a query on TEMPLATES with no column list, the filter "DOCDEF=?" and the order "DOCTITLE",
// the text is SELECT * FROM {TEMPLATES} WHERE DOCDEF=? ORDER BY DOCTITLE. Columns, filter and
// order are inserted as they stand, so texts from a client must have passed the check in
// CreateTemplateQuery.
void TemplateBlobTable::GenerateCommand(const KelmarDoc::TemplateQuery& query,
                                        const Holdwell::CoPtr<Tablora::ICommand>& command) const
{
    Assert(!command.IsNull(), "!pCommand.IsEmpty()", kFile, __LINE__);
    const String columns = query.GetSelectColumns();
    String text =
        u"SELECT " + (columns.IsEmpty() ? String(u"*") : columns) + u" FROM {" + query.GetTableName() + u"}";
    Askwell::QueryParamArray params;
    const KelmarDoc::TemplateQuery::FilterPtrC filter = query.GetFilter();
    // Text and parameters are added together, so a query without a filter has neither a WHERE
    // clause nor parameters.
    if (!filter.IsNull() && !filter->IsEmpty()) {
        text += u" WHERE " + filter->GetSQL();
        filter->AppendParamsTo(params);
    }
    const String orderBy = query.GetOrderBy();
    if (!orderBy.IsEmpty())
        text += u" ORDER BY " + orderBy;
    command->SetTemplateCommandText(text);
    command->CreateParams(params);
}

// ---- DBTemplateBlob ------------------------------------------------------------------

DBTemplateBlob::DBTemplateBlob(vosk::IServiceEnvironment* environment)
    : Loomer::MTRefObject(true), m_pEnvironment(environment), m_CreationDate(Now()), m_ChangeDate(Now()),
      m_Encoding(Markwell::DefaultXMLEncoding)
{}

DBTemplateBlob::~DBTemplateBlob() = default;

void DBTemplateBlob::SetContent(const ZEPT::ByteArray& bytes, Markwell::XMLEncoding encoding)
{
    // Makes a new array on each call and leaves the old one alone, so whoever still holds the
    // earlier content keeps it unchanged.
    m_pContent = std::make_shared<const ZEPT::ByteArray>(bytes);
    m_Encoding = encoding;
}

// ---- TemplateTableSaveStatement ------------------------------------------------------

TemplateTableSaveStatement::TemplateTableSaveStatement(vosk::IServiceEnvironment* environment,
                                                       ConnectionPtrC connection, const String& tableName,
                                                       const Vexbind::COMID& id)
    : m_pEnvironment(environment), m_pConnection(std::move(connection)), m_strTableName(tableName), m_ID(id)
{
    Initialize_();
}

// Runs from the constructor, so a table that does not exist makes the construction itself fail.
void TemplateTableSaveStatement::Initialize_()
{
    // An empty id stands for a new record and is replaced by a generated one. A given id is kept,
    // which is what lets an UPDATE find its row.
    if (m_ID.IsEmpty())
        m_ID = Vexbind::COMID::Generate();
    m_pTableDef = FindTable(m_pConnection, m_strTableName);
    Assert(!m_pTableDef.IsNull(), "!m_pTableDef.IsEmpty()", kFile, __LINE__);
    vosk::ArrayT<ColumnDefPtrC> columns;
    m_pTableDef->GetColumnDefs(
        vosk::InserterT_<const ColumnDefPtrC&>(vosk::ArrayInserterT<ColumnDefPtrC>(&columns)));
    // Gives the table's additional columns a starting value, so that a statement names them even
    // if nobody sets them. A table with an extra integer column and an extra string column starts
    // with 0 and a single blank. These defaults go into an UPDATE as well as an INSERT.
    for (int i = 0; i < columns.Count(); ++i) {
        const ColumnDefPtrC& column = columns[i];
        // Compose supplies the standard columns, and the command generators write ID themselves
        // from m_ID.
        if (IsStandardTemplateColumn(column->GetName()))
            continue;
        // Columns of other types get no default and appear in the statement only when SetAt is
        // called for them.
        if (column->IsInteger())
            SetAt(column, Value(0));
        else if (column->IsString())
            SetAt(column, Value(String(u" ")));
    }
}

// The position found is valid for m_Columns, m_Names and m_Values alike; -1 means the column has
// no value yet.
int TemplateTableSaveStatement::IndexOf_(const Textura::LightStringT<char16_t>& column) const
{
    for (std::size_t i = 0; i < m_Names.size(); ++i)
        if (m_Names[i].Compare(column) == 0)
            return static_cast<int>(i);
    return -1;
}

// A second call for the same column replaces its value, so later settings win over the defaults
// and no column is named twice. The three lists must grow together, because the generators pair
// names and values by position.
void TemplateTableSaveStatement::SetAt(const ColumnDefPtrC& column, const Value& value)
{
    const String name = column->GetName();
    if (const int at = IndexOf_(name); at >= 0) {
        m_Values[static_cast<std::size_t>(at)] = value;
        return;
    }
    m_Columns.push_back(column);
    m_Names.push_back(name);
    m_Values.push_back(value);
}

// The caller's value is left untouched when the column has not been set.
bool TemplateTableSaveStatement::FindValue(const Textura::LightStringT<char16_t>& column, Value& value) const
{
    const int at = IndexOf_(column);
    if (at < 0)
        return false;
    value = m_Values[static_cast<std::size_t>(at)];
    return true;
}

// ID comes first in the column list, the question marks and the parameters. With DOCDEF and
// DOCTITLE set, the text is INSERT INTO {TEMPLATES} (ID, DOCDEF, DOCTITLE) VALUES (?, ?, ?). The
// parameters must be created in this same order.
void TemplateTableSaveStatement::GenerateInsertCommand(Tablora::ICommand& command) const
{
    String text = u"INSERT INTO {" + m_strTableName + u"} (ID";
    for (const String& name : m_Names)
        text += u", " + name;
    text += u") VALUES (?";
    for (std::size_t i = 0; i < m_Names.size(); ++i)
        text += u", ?";
    text += u")";
    command.SetTemplateCommandText(text);
    Tablora::IParameters* params = command.GetParams_();
    params->CreateParam_(u"ID", Value(m_ID.GetString()));
    for (std::size_t i = 0; i < m_Names.size(); ++i)
        params->CreateParam_(m_Names[i], m_Values[i]);
}

// Here ID comes last, because its question mark stands in the WHERE clause: UPDATE {TEMPLATES} SET
// DOCDEF=?, DOCTITLE=? WHERE ID=?. At least one column must have been set, or the SET list would
// be empty.
void TemplateTableSaveStatement::GenerateUpdateCommand(Tablora::ICommand& command) const
{
    String text = u"UPDATE {" + m_strTableName + u"} SET ";
    for (std::size_t i = 0; i < m_Names.size(); ++i)
        text += (i > 0 ? u", " : u"") + m_Names[i] + u"=?";
    text += u" WHERE ID=?";
    command.SetTemplateCommandText(text);
    Tablora::IParameters* params = command.GetParams_();
    for (std::size_t i = 0; i < m_Names.size(); ++i)
        params->CreateParam_(m_Names[i], m_Values[i]);
    params->CreateParam_(u"ID", Value(m_ID.GetString()));
}

// The command runs on the connection passed in; m_pConnection served only to read the table
// definition. The caller therefore decides which transaction the write belongs to, and the same
// holds for the update.
void TemplateTableSaveStatement::ExecuteInsertCommand(const ConnectionPtrC& connection) const
{
    const Holdwell::CoPtr<Tablora::ICommand> command = Tablora::CreateCommand(connection);
    GenerateInsertCommand(*command);
    command->Execute();
}

void TemplateTableSaveStatement::ExecuteUpdateCommand(const ConnectionPtrC& connection) const
{
    const Holdwell::CoPtr<Tablora::ICommand> command = Tablora::CreateCommand(connection);
    GenerateUpdateCommand(*command);
    command->Execute();
}

// ---- TemplateSaveStatementComposer ---------------------------------------------------

TemplateSaveStatementComposer::TemplateSaveStatementComposer(
    vosk::IServiceEnvironment* environment, ConnectionPtrC connection, Holdwell::AutoPtr<DBTemplateBlob> blob,
    const String& userID, bool privateTemplate, Holdwell::CoPtrC<KelmarDef::IDocumentDef> documentDef,
    const String& title)
    : m_pEnvironment(environment), m_pConnection(std::move(connection)), m_pBlob(std::move(blob)),
      m_UserID(userID), m_pDocDef(std::move(documentDef)), m_strTitle(title), m_bPrivate(privateTemplate)
{
    // The user id is required for shared templates too, although Compose writes it only for
    // private ones and puts a single blank into USERID otherwise.
    Assert(!m_pBlob.IsNull(), "!pBlob.IsEmpty()", kFile, __LINE__);
    Assert(!m_pDocDef.IsNull(), "!pDocDef.IsEmpty()", kFile, __LINE__);
    Assert(!m_UserID.IsEmpty(), "!::IsEmpty(m_UserID)", kFile, __LINE__);
    Assert(!m_strTitle.IsEmpty(), "!::IsEmpty(strTitle)", kFile, __LINE__);
}

// Sets the standard columns first and the extra properties last. If it raises halfway, the
// statement keeps the values set so far and should not be executed.
void TemplateSaveStatementComposer::Compose(TemplateTableSaveStatement& statement,
                                            const Holdwell::CoPtrC<ZEPT::IProperties>& extra) const
{
    Assert(!m_pBlob.IsNull(), "!m_pBlob.IsEmpty()", kFile, __LINE__);
    Assert(!m_pDocDef.IsNull(), "!m_pDocDef.IsEmpty()", kFile, __LINE__);
    const Holdwell::CoPtrC<Tablora::ITableDef> table = FindTable(m_pConnection, TemplatesTableName());
    Assert(!table.IsNull(), "!tableDef.IsEmpty()", kFile, __LINE__);
    for (const String& column : StandardTemplateColumns())
        table->CheckColumnExists(column);

    // Fits a text to the column it is meant for, which is why the column definition is handed to
    // the functions below.
    const auto fitted = [&](const String& text, const ColumnDefPtrC& column) {
        return Value(KelmarDB::DBDocumentServiceBase::FitStringToColumn(text, column, m_pConnection));
    };
    // Takes a function instead of a finished value, so nothing is computed for a column the table
    // lacks. That is how BLOBLEN stays optional.
    const auto set = [&](const char16_t* name, const auto& value) {
        if (const ColumnDefPtrC column = FindColumn(*table, name); !column.IsNull())
            statement.SetAt(column, value(column));
    };
    // Fetched once, so that the length and the bytes written below describe the same content even
    // if the blob is given new content meanwhile.
    const std::shared_ptr<const ZEPT::ByteArray> content = m_pBlob->GetContent();
    set(u"DOCDEF", [&](const ColumnDefPtrC& column) { return fitted(m_pDocDef->GetID(), column); });
    set(u"DOCTITLE", [&](const ColumnDefPtrC& column) { return fitted(m_strTitle, column); });
    set(u"BLOBLEN", [&](const ColumnDefPtrC&) { return Value(content ? content->Count() : 0); });
    set(u"BLOBENCODING",
        [&](const ColumnDefPtrC&) { return Value(static_cast<int>(m_pBlob->GetEncoding())); });
    set(u"BLOB", [&](const ColumnDefPtrC&) {
        // A template without content cannot be saved. The length above tolerates the missing
        // content and yields 0, but this step then stops the whole composition.
        if (!content)
            Faulter::ThrowException("Template record has no content");
        return Value(ZEPT::CreateByteArrayValue(content->GetData(), content->Count()));
    });
    set(u"CRDATE", [&](const ColumnDefPtrC&) { return Value(m_pBlob->GetCreationDate()); });
    set(u"CHDATE", [&](const ColumnDefPtrC&) { return Value(m_pBlob->GetChangeDate()); });
    set(u"CREATORID", [&](const ColumnDefPtrC& column) { return fitted(m_pBlob->GetCreatorID(), column); });
    set(u"USERID",
        [&](const ColumnDefPtrC& column) { return fitted(m_bPrivate ? m_UserID : String(u" "), column); });

    if (extra.IsNull())
        return;
    // Properties that match no column of TEMPLATES are ignored. One that names a column already
    // set above replaces that value, because SetAt keeps the latest.
    for (ZEPT::Iterator_Pair_Prop it = extra->PropertiesBegin(); !it.AtEnd(); it.Next()) {
        const ColumnDefPtrC column = FindColumn(*table, it.c_At().first);
        if (column.IsNull())
            continue;
        const ZEPT::VariantValue& value = it.c_At().second;
        String text;
        // Only real text for a string column is fitted. A null stays null, and values for other
        // column types pass through unconverted.
        if (column->IsString() && !value.IsNull() && ZEPT::CanConvert<String>(value)) {
            ZEPT::Convert(text, value);
            statement.SetAt(column, fitted(text, column));
        } else {
            statement.SetAt(column, Value(value));
        }
    }
}

} // namespace KelmarDB_Templates_Impl
