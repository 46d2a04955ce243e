// Declared column types and date texts.
//
// Declared type (any case, blanks ignored)      DataTypeEnum       size
//   VARCHAR(n), NVARCHAR(n), CHARACTER VARYING(n),
//   VARCHAR2(n), NVARCHAR2(n), CHAR(n), NCHAR(n) adVarWChar         n
//   TEXT, NTEXT, CLOB, NCLOB, VARCHAR, NVARCHAR  adVarWChar         0 (no limit)
//   INTEGER, INT, INT4, SMALLINT, INT2, TINYINT  adInteger          4
//   BIGINT, INT8                                 adBigInt           8
//   NUMERIC, NUMERIC(p[,s]), DECIMAL..., NUMBER  adNumeric          p (0 without)
//   REAL, DOUBLE, DOUBLE PRECISION, FLOAT, FLOAT4, FLOAT8 adDouble   8
//   BOOLEAN, BOOL, BIT                           adBoolean          2
//   DATETIME, TIMESTAMP, DATE, TIMESTAMP(n) ...  adDBTimeStamp      16
//   BLOB, BYTEA, VARBINARY(...), BINARY(...), LONGVARBINARY, IMAGE  adLongVarBinary 0
//   anything else, and no declared type          adVarWChar         0
//
// SQLite keeps dates as text "YYYY-MM-DD HH:MM:SS.SSS" (sortable and read by
// SQLite's own date functions) in columns declared DATETIME.
#pragma once

#include "platform/dataaccess.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::dataaccess {

struct DeclaredType
{
    DataTypeEnum type = adVarWChar;
    LONG size = 0;
};

DeclaredType MapDeclaredType(std::u16string_view declared);

// The VARTYPE a value of the type is read as.
VARTYPE VarTypeOf(DataTypeEnum type);
bool IsTextType(DataTypeEnum type);

struct DateParts
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};

// Calendar parts to the OLE DATE and back, to the millisecond; nullopt outside
// 100-01-01 .. 9999-12-31 or for invalid fields.
std::optional<DATE> DateFromParts(const DateParts& parts);
std::optional<DateParts> PartsFromDate(DATE date);

// "YYYY-MM-DD HH:MM:SS.SSS".
std::u16string DateToText(DATE date);
// The same text in ASCII into `out`, not terminated: its length, or 0 where
// DateToText gives an empty text.
inline constexpr std::size_t kDateTextLength = 23;
std::size_t DateToChars(DATE date, char (&out)[kDateTextLength]);
// Accepts "YYYY-MM-DD", "YYYY-MM-DD HH:MM", "...:SS", "...:SS.f" with up to
// nine fractional digits, 'T' in place of the blank; nullopt otherwise.
std::optional<DATE> DateFromText(std::u16string_view text);

} // namespace platform::dataaccess
