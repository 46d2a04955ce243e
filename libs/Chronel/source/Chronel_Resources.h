// The string table of the date and time library and the errors raised with its
// texts.
#pragma once

#include <Textura_String.h>

namespace Chronel {
namespace Private {

enum : unsigned
{
    IDS_ERR_DATE_NOINPUT = 1000,
    IDS_ERR_DATE_FORMAT_INCOMPLETE = 1001,
    IDS_ERR_DATE_FORMAT_INVALID = 1002,
    IDS_ERR_DATE_FORMAT_AMBIGUOUS = 1003,
    IDS_ERR_DATE_MONTH_INVALID = 1004,
    IDS_ERR_DATE_MONTH_DAY_INVALID = 1005,
    IDS_ERR_DATE_INVALID_FEB_29 = 1006,
    IDS_ERR_DATETIME_COPY_FROM_SYSTEMTIME = 1007,
    IDS_ERR_DATETIME_READFROMSTREAM_NOINPUT = 1008,
    IDS_ERR_DATETIME_READFROMSTREAM_INCOMPLETE_FORMAT = 1009,
    IDS_ERR_DATETIME_READFROMSTREAM_INVALID_FORMAT = 1010,
    IDS_ERR_DATETIME_READFROMSTREAM_AMBIGUOUS_FORMAT = 1011,
    IDS_TIMESPAN_DAY = 1012,
    IDS_TIMESPAN_DAYS = 1013,
    IDS_TIMESPAN_HOUR = 1014,
    IDS_TIMESPAN_HOURS = 1015,
    IDS_TIMESPAN_LESS_THAN_MSEC = 1016,
    IDS_TIMESPAN_MIN = 1017,
    IDS_TIMESPAN_SEC = 1018,
    IDS_TIMESPAN_MSEC = 1019,
};

// The text of an entry of this library's table in the current language; a
// missing entry raises the descriptive resource error naming `idText`.
Textura::StringT<char> LoadStringA(unsigned id, const char* idText);
Textura::StringT<char16_t> LoadStringW(unsigned id, const char* idText);

template <class C>
Textura::StringT<C> LoadStringT(unsigned id, const char* idText)
{
    if constexpr (sizeof(C) == 1)
        return LoadStringA(id, idText);
    else
        return LoadStringW(id, idText);
}

// Raises the entry's text (a format) with the arguments, without an error code.
[[noreturn]] void ThrowResourceError(unsigned id);

} // namespace Private
} // namespace Chronel
