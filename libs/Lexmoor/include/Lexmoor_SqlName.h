// The one check of SQL names (tables, columns, key columns) that come from
// definition files or clients and end up in statements, where the back end quotes
// them as identifiers.
//
// It refuses only what could leave the quoting or the statement: ";", a quote of
// any kind (' " `), "[" or "]" other than one pair enclosing the whole name, "{"
// and "}" (the query model writes a table as "{table}"), "--", "/*", "*/", and line
// breaks or other control characters. Inner blanks, "-", "@",
// "#", "$" and dots (schema-qualified names) stay valid, as stored definition files
// use them. The empty name passes; whether a name may be empty is the caller's
// business.
#pragma once

#include "Lexmoor_SqlScanner.h"

#include <Textura_LightString.h>
#include <Textura_String.h>

namespace Lexmoor {

bool IsSafeSqlName(const Textura::LightStringT<char16_t>& name);

// Raises "SQL name '<name>' of '<owner>' is not allowed: it could change the
// statement it is used in." (German with a German program language) for a refused
// name; `owner` names where the name was given, such as a field's tag.
void CheckSqlName(const Textura::LightStringT<char16_t>& name, const Textura::LightStringT<char16_t>& owner);

// Raises "The SQL text '<text>' of a query on table '<table>' is not allowed: it
// could change the statement it is used in." (German with a German program
// language) for a fragment that CheckSqlFragmentText refuses, read in the dialect.
// `allowSubquery` is true for filters, false for select columns and order texts.
void CheckSqlFragment(const Textura::LightStringT<char16_t>& text,
                      const Textura::LightStringT<char16_t>& table, bool allowSubquery,
                      SqlDialect dialect = SqlDialect::SQLite);
// Raises that error for the text: for a caller that checked what the text becomes
// (rewritten for a connection) and names the text as it was given.
[[noreturn]] void ErrUnsafeSqlFragment(const Textura::LightStringT<char16_t>& text,
                                       const Textura::LightStringT<char16_t>& table);

// The standard SQL quoted form of a name that passed the check: "name", with a
// double quote inside doubled; a name that one pair of brackets encloses (the other
// quoting the check lets through) is the name inside them. A connection turns the
// quoted form into its dialect's own.
Textura::StringT<char16_t> QuotedSqlName(const Textura::StringT<char16_t>& name);

} // namespace Lexmoor
