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

#include <Tablora_TableDefs.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>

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
// literals replaced; letters, digits and "_" are word characters.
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

// The filter narrowed to the documents that the user whom the session's client
// represents may access with the right; Any, or a database without
// EFFECTIVE_USER_PERMISSION, leaves it as it is (an empty filter stays empty). The
// rights condition comes first, with its parameters before the filter's.
Holdwell::CoPtrC<Askwell::IFilter> EffectiveUserRightsFilter(const DBSessionBase& session,
                                                             const Holdwell::CoPtrC<Askwell::IFilter>& filter,
                                                             KelmarDoc::AccessRight right);

} // namespace KelmarDB
