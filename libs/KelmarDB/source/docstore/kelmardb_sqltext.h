// The text work shared by the document service's SELECT statements: computed
// columns, table aliases in front of column names, a table name replaced by its
// alias inside a condition, conditions joined with WHERE and AND, select columns
// checked against the table, and the parsing of ORDER BY texts.
//
// A double-quoted name ("MY COL", "T"."MY COL") is read as one token wherever a
// name is taken apart, and single-quoted literals are never rewritten.
#pragma once

#include <KelmarDef_DocumentDef.h>
#include <kelmardoc_documentqueries.h>

#include <Tablora_Interfaces.h>
#include <Tablora_TableDefs.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>

#include <functional>

namespace vosk {
struct IServiceEnvironment;
}

namespace KelmarDB {

using SqlText = Textura::StringT<char16_t>;
using SqlTextArray = vosk::ArrayT<Textura::StringT<char16_t>>;

// An aggregate call (COUNT(, MIN(, MAX(, SUM( at the start) or an expression with
// " AS " anywhere, ignoring case: it names no table column.
bool IsComputedColumn(const Textura::LightStringT<char16_t>& expression);
// Whether any entry begins with an aggregate call; " AS " does not count here.
bool HasAggregateColumn(const SqlTextArray& columns);
// A computed expression unchanged; otherwise the name after its qualifier with the
// alias (when not empty) and "." in front.
SqlText QualifyColumn(const Textura::LightStringT<char16_t>& expression,
                      const Textura::LightStringT<char16_t>& alias);
// Every qualified entry gets the alias in place of its qualifier; unqualified entries
// stay as they are.
void RequalifyColumns(SqlTextArray& columns, const Textura::LightStringT<char16_t>& alias);
// Every entry without its qualifier, with the alias in front, joined by ", ".
SqlText JoinQualifiedColumns(const SqlTextArray& columns, const Textura::LightStringT<char16_t>& alias);
// Every whole-word occurrence of the word (case-sensitive) outside single-quoted
// literals and table names in braces replaced; letters, digits and "_" are word
// characters.
SqlText ReplaceWholeWord(const Textura::LightStringT<char16_t>& text,
                         const Textura::LightStringT<char16_t>& word,
                         const Textura::LightStringT<char16_t>& replacement);
// Writes " WHERE " (first) or " AND ", then " (" condition ") "; a blank condition
// writes nothing and leaves the flag.
void AppendCondition(SqlText& out, const Textura::LightStringT<char16_t>& condition, bool& firstCondition);
// Raises "Error found in SQL statement: ..." for a column the table lacks or one
// qualified with another table; computed expressions are skipped.
void ValidateSelectColumns(const SqlTextArray& columns, const Tablora::ITableDef& table);
// The text cut at "," outside quotes and parentheses, pieces trimmed of blanks,
// empty pieces dropped.
void SplitColumnList(const Textura::LightStringT<char16_t>& text, SqlTextArray& columns);
// An order text into its columns and the direction: a trailing " ASC" or " DESC"
// (any case) applies to the whole list; an empty text orders by the key column,
// ascending.
void ParseOrderByText(const Textura::LightStringT<char16_t>& orderBy, SqlTextArray& columns, bool& ascending,
                      const Textura::LightStringT<char16_t>& keyColumn);

// Whether the range query pages backwards ("Prev", "Last").
bool IsBackwardRange(const KelmarDoc::DocumentRangeQuery& query);
// The order text of the range query with its primary key column; the backward
// directions invert the ascending flag.
void ParseRangeOrderBy(const KelmarDoc::DocumentRangeQuery& query, SqlTextArray& columns, bool& ascending);
// "ORDER BY " the order columns (with the alias in place of their qualifier), " DESC"
// when `reverse` equals the ascending flag, then the tie-break on the key expression
// (the primary key column when empty) unless the order is that key column alone.
SqlText BuildRangeOrderByClause(const KelmarDoc::DocumentRangeQuery& query,
                                const Textura::LightStringT<char16_t>& alias, bool reverse,
                                const Textura::LightStringT<char16_t>& keyExpression);

// Whether the column the expression names (the text after its first ".") is an
// integer column of the table; false for an unknown column. An unknown table raises
// "DBDocumentServiceBase::ExprIsInteger - Table '<table>' does not exist in database".
bool ExprIsInteger(const Tablora::ITableDefs& tables, const Textura::LightStringT<char16_t>& table,
                   const Textura::LightStringT<char16_t>& expression);

class DBSessionBase;

// The filter over `table` narrowed to the documents that the user whom the session's
// client represents may access with the right; Any, or a database without
// EFFECTIVE_USER_PERMISSION, leaves it as it is (an empty filter stays empty). The
// rights condition comes first, with its parameters before the filter's. Where the
// session's environment binds the thread's client by the stored document rights (the
// document server), their condition (ClientRowsFilter) comes first of all.
Holdwell::CoPtrC<Askwell::IFilter> EffectiveUserRightsFilter(const DBSessionBase& session,
                                                             const Textura::LightStringT<char16_t>& table,
                                                             const Holdwell::CoPtrC<Askwell::IFilter>& filter,
                                                             KelmarDoc::AccessRight right);

// ---- command texts

// The texts a client hands in with a selection: the filter, the select columns and
// the order text must each pass Lexmoor's fragment check (subqueries only in the
// filter) as the database gets them, rewritten by the connection's PrepareCommandText
// and read in its dialect; a text the rewriting refuses is refused alike. Every order
// column and the key column (when given) must be a column of the table. Raises
// Lexmoor's unsafe-fragment error, naming the text as given, before anything runs.
void CheckQueryTexts(const Tablora::IConnection& connection, const KelmarDoc::DocumentSelectQuery& query,
                     const Tablora::ITableDef& table, const Textura::LightStringT<char16_t>& tableName,
                     const Textura::LightStringT<char16_t>& keyColumn);
// The same for texts handed in on their own (positions in a list).
void CheckClientTexts(const Tablora::IConnection& connection,
                      const Holdwell::CoPtrC<Askwell::IFilter>& filter,
                      const Textura::LightStringT<char16_t>& columns,
                      const Textura::LightStringT<char16_t>& orderBy, const Tablora::ITableDef& table,
                      const Textura::LightStringT<char16_t>& tableName,
                      const Textura::LightStringT<char16_t>& keyColumn);
// A value compared with a column: for an integer column the text read as a decimal
// integer (0 when it is none), so that every dialect compares numbers; else the text.
Askwell::QueryValue ColumnValue(bool integer, const Textura::LightStringT<char16_t>& text);
// Writes the first `count` columns joined by " AND ", each followed by `op` and "?"
// (the last by `lastOp`), each with a parameter named `name(i)` holding `value(i)`:
// the groups of keyset conditions.
void AppendColumnComparisons(SqlText& text, Askwell::QueryParamArray& params, const SqlTextArray& columns,
                             int count, const char16_t* op, const char16_t* lastOp,
                             const std::function<SqlText(int)>& name,
                             const std::function<Askwell::QueryValue(int)>& value);

// Inserts the name at the end of the ordered column set; a name the set holds
// already (ignoring ASCII case) moves there instead. True when it was not held.
bool InsertColumn(SqlTextArray& columns, const Textura::LightStringT<char16_t>& name);
// Whether any field definition of the root block's segment has an SQL destination.
bool HasSqlDests(const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& documentDef);

// Which of the synchronisation columns the set did not hold before.
struct SyncColumnsAdded
{
    bool any = false;
    bool blob = false;
};
// A document read from these columns can be synchronised with its SQL sources: for
// an explicit, non-aggregate column list of a type with SQL destinations over a table
// with "SYNC", the set ends with SYNC, BLOBENCODING, BLOB.
SyncColumnsAdded AddSyncColumns(SqlTextArray& columns,
                                const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& documentDef,
                                const Tablora::ITableDef& table);

// The select columns of a query text: empty for "*" or a blank text.
void SelectColumnList(const Textura::LightStringT<char16_t>& text, SqlTextArray& columns);
// The one table the qualified columns name (the text before the first ".", upper-
// cased; empty when none is qualified); false when they name more than one.
// `exemptComputed` leaves out the columns with " AS ".
bool SingleQualifier(const SqlTextArray& columns, bool exemptComputed, SqlText& qualifier);
// Every order column, without its qualifier and a trailing ASC or DESC, must be a
// column of the table; otherwise "Error found in SQL statement:\r\nColumn %s does not
// exist in table %s.".
void CheckOrderColumns(const SqlTextArray& columns, const Tablora::ITableDef& table);

// A page of `count` rows of the range selection, in the dialect of the driver:
//
//   | driver                | text                                                      |
//   |-----------------------|-----------------------------------------------------------|
//   | Access, SQL Server    | SELECT TOP n cols FROM {T} tbl1 conds order                |
//   | Oracle                | SELECT * FROM (SELECT cols FROM {T} tbl1 conds order)     |
//   |                       |   WHERE ROWNUM<=n                                         |
//   | SQLite, PostgreSQL    | SELECT cols FROM {T} tbl1 conds order LIMIT n              |
//
// An empty column list selects "*" ("tbl1.*" on Oracle). `conditions` is what
// AppendCondition wrote; an unknown driver is an assertion failure.
SqlText RangeCommandText(Tablora::DriverType driver, const SqlTextArray& mappedColumns,
                         const Textura::LightStringT<char16_t>& table,
                         const Textura::LightStringT<char16_t>& conditions,
                         const Textura::LightStringT<char16_t>& orderClause, int count);

// The command that reads row `row` (from 0) of the range query's ordered selection:
// DOCKEY, then the key column when it is not DOCKEY, then the order columns when the
// order is not the key column alone.
SqlText AnchorRowCommandText(Tablora::DriverType driver, const KelmarDoc::DocumentRangeQuery& query,
                             const Textura::LightStringT<char16_t>& table,
                             const Textura::LightStringT<char16_t>& keyColumn,
                             const SqlTextArray& orderColumns, bool ascending,
                             const Textura::LightStringT<char16_t>& filterSql, int row);

// The keyset condition of the page after ("Next") or before the anchor, whose
// order values and keys the proxy holds; `alias` qualifies the key column of the
// all-empty form. Integer columns of the query's table (`tables`) compare as
// integers.
Holdwell::CoPtrC<Askwell::IFilter> AnchorFilter(const KelmarDoc::DocumentRangeQuery& query,
                                                const Textura::LightStringT<char16_t>& alias,
                                                const KelmarDoc::IDocumentProxy& proxy,
                                                const Tablora::ITableDefs& tables);

// The statement of a document SQL query with SYNC, BLOBENCODING and BLOB added to an
// explicit column list, as AddSyncColumns adds them; the statement as it was when
// nothing is added or its form is not "SELECT cols FROM table ...". `blobAdded`
// tells whether BLOB was added. The columns are checked against the table.
SqlText PrepareDocumentSQLStatement(const Holdwell::CoPtr<vosk::IServiceEnvironment>& environment,
                                    const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& documentDef,
                                    const Textura::LightStringT<char16_t>& statement, bool& blobAdded);

} // namespace KelmarDB
