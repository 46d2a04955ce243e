// Locale items inside the locale library.
#pragma once

#include "platform/locale.h"
#include "platform/syserror.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform::detail {

// The text of an item (without flag bits) for an LCID that is already resolved.
// Returns 0, or the error code: 87 for an unknown LCID, 1004 for an unknown item.
std::uint32_t LookUpLocaleItem(LCID lcid, LCTYPE item, std::u16string& value);

// The code page of the locale's narrow text; 1252 for locales without one.
std::uint32_t AnsiCodePage(LCID lcid);

// The long name of month 1-12 as used next to a day number.
std::u16string MonthNameNextToDay(LCID lcid, int month);

// The era for "g" pictures ("n. Chr.", "A.D.").
std::u16string EraName(LCID lcid);

// The (buffer, count) pair of a Windows call is usable: a count of 0 or more,
// and a buffer when the count is not 0. Sets last error 87 when not.
inline bool CheckOutBuffer(const void* out, int count)
{
    if (count < 0 || (count > 0 && !out)) {
        SetLastError(err::InvalidParameter);
        return false;
    }
    return true;
}

// Hands a text out as the Windows calls do: with count 0 the needed count
// (terminator included); with too small a count 0 and last error 122; else the
// text and its terminator, and the count written.
template <class Char>
int CopyOut(std::basic_string_view<Char> text, Char* out, int count)
{
    int needed = static_cast<int>(text.size()) + 1;
    if (count == 0)
        return needed;
    if (count < needed) {
        SetLastError(err::InsufficientBuffer);
        return 0;
    }
    std::copy(text.begin(), text.end(), out);
    out[text.size()] = Char(0);
    return needed;
}

} // namespace platform::detail
