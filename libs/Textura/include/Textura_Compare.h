// How the system orders and identifies text.
//
// Ordinary comparisons are linguistic: the locale's collation (platform/collate.h)
// with the user's default locale and string sort, so that "co-op" and "coop" differ
// and the order is the one the user's language expects. Ignoring case is simple
// Unicode case folding before the collation compares. Binary comparisons of code
// units stand beside them for format checks.
//
// Hash values are a fixed rotate-and-xor over code units (for wide text, UTF-16
// units: a character above U+FFFF hashes as its two surrogates), cached by the
// string classes. They are stored nowhere, but callers rely on the exact values.
#pragma once

#include <platform/collate.h>

#include <cstdint>

namespace Textura {

using LCID = platform::LCID;

inline constexpr LCID LOCALE_USER_DEFAULT = platform::LOCALE_USER_DEFAULT;
inline constexpr std::uint32_t SORT_STRINGSORT = platform::SORT_STRINGSORT;
inline constexpr std::uint32_t NORM_IGNORECASE = platform::NORM_IGNORECASE;

// -1, 0 or 1. A null pointer or a negative count counts as an empty text; two empty
// texts are equal and an empty text is less than any other. Texts equal unit for
// unit are equal without asking the collation. A compare never answers 0 because
// the collation failed: it then falls back to code-unit order.
int StrCompareEx(LCID locale, std::uint32_t flags, const char* a, int n, const char* b, int m);
int StrCompareEx(LCID locale, std::uint32_t flags, const char16_t* a, int n, const char16_t* b, int m);

// LOCALE_USER_DEFAULT with SORT_STRINGSORT; the IC forms add NORM_IGNORECASE.
int StrCompare(const char* a, int n, const char* b, int m);
int StrCompare(const char16_t* a, int n, const char16_t* b, int m);
int StrCompareIC(const char* a, int n, const char* b, int m);
int StrCompareIC(const char16_t* a, int n, const char16_t* b, int m);

// Compares the texts read backwards: StrCompareEx of reversed a (its last
// min(n, m) characters) with reversed b. 0 exactly when a ends with b.
int StrComparePartialRightEx(LCID locale, std::uint32_t flags, const char* a, int n, const char* b, int m);
int StrComparePartialRightEx(LCID locale, std::uint32_t flags, const char16_t* a, int n, const char16_t* b,
                             int m);

// Code units as unsigned numbers up to the shorter length; then the shorter text is
// less. -1, 0 or 1; null or negative counts are empty texts.
int StrCompareBinary(const char* a, int n, const char* b, int m);
int StrCompareBinary(const char16_t* a, int n, const char16_t* b, int m);

// h = rotl32(h ^ c, 5) over the units, from 0; the result with bit 31 cleared. A
// narrow byte enters sign-extended (0xE9 as 0xFFFFFFE9), a wide unit zero-extended.
// 0 for a null pointer.
int _HashValue(const char* p, int n);
int _HashValue(const char16_t* p, int n);
// (rotl32(hash(p), 5) ^ hash(q)) with bit 31 cleared.
int _HashValue(const char16_t* p, int n, const char16_t* q, int m);
// Four parts chained the same way.
int _HashValue(const char16_t* p1, int n1, const char16_t* p2, int n2, const char16_t* p3, int n3,
               const char16_t* p4, int n4);

// The hash of the text's simple case folding (narrow text folded in Windows-1252,
// a byte whose folding that code page lacks kept as it is). Texts that StrCompareIC
// calls equal because they differ only in case hash alike, including pairs that
// upper-casing keeps apart ("ß" and "ẞ", "k" and the Kelvin sign): case-insensitive
// hash tables over StrCompareIC hash with this.
int _HashValueIC(const char* p, int n);
int _HashValueIC(const char16_t* p, int n);

} // namespace Textura
