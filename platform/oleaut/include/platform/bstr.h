// BSTR: the length-prefixed string of OLE automation.
//
// Memory layout of one BSTR (the pointer handed out points at the text):
//
//   offset -4   uint32 byte length n (little-endian), not counting the terminator
//   offset  0   n bytes of text: UTF-16 code units, low byte first
//   offset  n   two zero bytes (a terminator, so that the text also reads as a
//               zero-terminated string when it has no embedded zeros)
//
// The length, not the terminator, is the truth: a BSTR may hold zero characters
// anywhere, and SysAllocStringByteLen may give it an odd byte length. A null BSTR
// is a valid empty string for every function here. Every BSTR comes from these
// functions and goes back through SysFreeString.
#pragma once

#include "platform/oletypes.h"

using BSTR = OLECHAR*;
using LPBSTR = BSTR*;

// A copy of the zero-terminated text; null for a null text or when out of memory.
BSTR SysAllocString(const OLECHAR* text);
// A BSTR of `length` characters copied from `text` (zero-filled when text is null).
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
// A BSTR of `length` bytes copied from `bytes` (zero-filled when bytes is null).
BSTR SysAllocStringByteLen(const char* bytes, UINT length);

// Replace *target by a new copy; the old BSTR is freed. Return 1 on success and
// 0 when out of memory (then *target is unchanged). `text` may lie inside *target.
INT SysReAllocString(BSTR* target, const OLECHAR* text);
INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT length);

void SysFreeString(BSTR text);

// Length in characters (byte length / 2) and in bytes; 0 for null.
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);
