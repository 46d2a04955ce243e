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

#include <Textura_LightString.h>

namespace Lexmoor {

bool IsSafeSqlName(const Textura::LightStringT<char16_t>& name);

// Raises "SQL name '<name>' of '<owner>' is not allowed: it could change the
// statement it is used in." (German with a German program language) for a refused
// name; `owner` names where the name was given, such as a field's tag.
void CheckSqlName(const Textura::LightStringT<char16_t>& name, const Textura::LightStringT<char16_t>& owner);

} // namespace Lexmoor
