// The Windows scalar types and the small date structures, with the Windows names
// in the global namespace, for every layer that takes or hands out Windows-shaped
// values (the locale calls, the automation layer).
//
// Widths are those of Windows, not of the Linux C types: LONG, ULONG and DWORD are
// 32 bits here although `long` is 64. Structures keep the Windows field order and
// size; callers fill them field by field and pass them on to code that expects
// that layout.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = std::uint8_t;
using CHAR = char;
using WORD = std::uint16_t;
using USHORT = std::uint16_t;
using SHORT = std::int16_t;
using DWORD = std::uint32_t;
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using INT = int;
using UINT = unsigned int;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using ULONG_PTR = std::uintptr_t;
using SIZE_T = std::size_t;
using FLOAT = float;
using DOUBLE = double;
using PVOID = void*;

// A locale: language id in the low 16 bits, sort id in bits 16-19.
using LCID = DWORD;
using LANGID = WORD;

// A 64-bit integer that can also be seen as its two 32-bit halves (little-endian).
union LARGE_INTEGER
{
    struct
    {
        DWORD LowPart;
        LONG HighPart;
    };
    LONGLONG QuadPart;
};

union ULARGE_INTEGER
{
    struct
    {
        DWORD LowPart;
        DWORD HighPart;
    };
    ULONGLONG QuadPart;
};

// 100-ns ticks since 1601-01-01 UTC.
struct FILETIME
{
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

// A calendar date and time; wDayOfWeek is 0 for Sunday.
struct SYSTEMTIME
{
    WORD wYear;
    WORD wMonth; // 1 to 12
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

static_assert(sizeof(LARGE_INTEGER) == 8 && sizeof(ULARGE_INTEGER) == 8);
static_assert(sizeof(FILETIME) == 8 && sizeof(SYSTEMTIME) == 16);
