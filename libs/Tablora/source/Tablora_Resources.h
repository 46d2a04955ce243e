// The string table of the database layer: the messages of the errors it raises
// with DBExceptionInfo.
#pragma once

#include <Textura_String.h>

namespace Tablora {
namespace Private {

enum : unsigned
{
    IDS_MAX_CONNECTIONS_REACHED = 2001,
    IDS_COMMIT_WITHOUT_BEGIN = 2002,
    IDS_TRANSACTION_STARTED_TWICE = 2003,
    IDS_BEGIN_WITHOUT_OPEN_CONNECTION = 2004,
    IDS_RECORDSET_CANNOT_ADD = 2005,
    IDS_RECORDSET_CANNOT_DELETE = 2006,
    IDS_PARAMETER_INDEX_NOT_FOUND = 2007,
    IDS_PARAMETER_NAME_NOT_FOUND = 2008,
    IDS_PARAMETER_INDEX_NOT_DELETED = 2009,
    IDS_PARAMETER_NAME_NOT_DELETED = 2010,
    IDS_PARAMETER_IS_NULL = 2011,
    IDS_PARAMETER_TYPE_NOT_SUPPORTED = 2012,
    IDS_TABLE_DOES_NOT_EXIST = 2013,
    IDS_TABLE_HAS_NO_COLUMN = 2014,
    IDS_UNKNOWN_DIALECT = 2015,
    IDS_FIELD_INDEX_NOT_FOUND = 2016,
    IDS_FIELD_NAME_NOT_FOUND = 2017,
    IDS_FIELD_NOT_BLOB = 2018,
    // the request service's "SQL" answer
    IDS_SQL_REQUEST_NOT_ENABLED = 2019,
    IDS_SQL_REQUEST_REFUSED = 2020,
    IDS_SQL_NOT_SELECT = 2021,
    IDS_SQL_SEPARATOR = 2022,
    IDS_SQL_COMMENT = 2023,
    IDS_SQL_UNCLOSED = 2024,
    IDS_SQL_INTO = 2025,
    IDS_SQL_DOLLAR_QUOTE = 2026,
    IDS_SQL_ESCAPE_STRING = 2027,
    // the rewriting of a statement's braced table names
    IDS_BRACED_NAME_REFUSED = 2028,
    IDS_BRACE_NOT_CLOSED = 2029,
    IDS_READ_ONLY_IN_TRANSACTION = 2030,
};

// The text of `id` in the program's language; a missing id raises the
// resource-loading error.
Textura::StringT<char> LoadStringA(unsigned id, const char* idText);

} // namespace Private
} // namespace Tablora
