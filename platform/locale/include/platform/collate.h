// Linguistic comparison and sort keys (CompareString, LCMapString with
// LCMAP_SORTKEY) on ICU collation.
//
// Every thread keeps one ICU collator per locale, tailored for the LCID's locale
// (LCIDs without locale data use the root collation), compared at tertiary
// strength with punctuation and spaces weighted as letters are ("string sort":
// "co-op" and "coop" differ at the first level). The flags do not change the
// collator; they transform both texts before the collator sees them:
//
//   NORM_IGNOREWIDTH      full-width and half-width forms become their ordinary forms
//   NORM_IGNOREKANATYPE   hiragana becomes katakana
//   NORM_IGNORECASE       simple Unicode case folding (one character to one:
//                         "ẞ" folds to "ß", but "ß" stays apart from "ss" and a
//                         full-width "Ａ" stays apart from "a")
//   NORM_IGNORENONSPACE   canonical decomposition, then non-spacing marks dropped
//   NORM_IGNORESYMBOLS    punctuation, symbols and spaces dropped
//
// in this order. LINGUISTIC_IGNORECASE and LINGUISTIC_IGNOREDIACRITIC act as
// NORM_IGNORECASE and NORM_IGNORENONSPACE; SORT_DIGITSASNUMBERS compares runs of
// digits by their value. SORT_STRINGSORT is always in force (there is no word
// sort), and unknown flag bits are ignored.
//
// Sort keys. A key's bytes compare (unsigned, shorter first) exactly as
// CompareStringW compares the texts under the same LCID and flags. Its layout is
// the Windows one:
//
//   | primary | 01 | secondary | 01 | tertiary | 01 | (empty) | 01 | (empty) | 00 |
//
// primary: letters; secondary: accents; tertiary: case and variants (each
// combining accent also adds a tertiary weight). No section ever holds a 0x00 or
// 0x01 byte, so separators can be found by scanning and sections can be cut out
// or inserted (between any two separators, with bytes of 0x02 or more) without
// disturbing the order of the rest. The key of an empty text is 01 01 01 01 00.
//
// Stored keys are valid only for the collator that made them: record
// GetSortKeyVersion(lcid) beside them and rebuild the keys when it changes.
//
// A compare never answers "equal" because something failed: when the locale's
// collator cannot be opened the root collation is used, and without any collator
// the texts are compared by code units.
#pragma once

#include "platform/locale.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::uint32_t NORM_IGNORECASE = 0x00000001;
inline constexpr std::uint32_t NORM_IGNORENONSPACE = 0x00000002;
inline constexpr std::uint32_t NORM_IGNORESYMBOLS = 0x00000004;
inline constexpr std::uint32_t SORT_DIGITSASNUMBERS = 0x00000008;
inline constexpr std::uint32_t LINGUISTIC_IGNORECASE = 0x00000010;
inline constexpr std::uint32_t LINGUISTIC_IGNOREDIACRITIC = 0x00000020;
inline constexpr std::uint32_t SORT_STRINGSORT = 0x00001000;
inline constexpr std::uint32_t NORM_IGNOREKANATYPE = 0x00010000;
inline constexpr std::uint32_t NORM_IGNOREWIDTH = 0x00020000;
inline constexpr std::uint32_t NORM_LINGUISTIC_CASING = 0x08000000;

inline constexpr std::uint32_t LCMAP_LOWERCASE = 0x00000100;
inline constexpr std::uint32_t LCMAP_UPPERCASE = 0x00000200;
inline constexpr std::uint32_t LCMAP_SORTKEY = 0x00000400;
inline constexpr std::uint32_t LCMAP_LINGUISTIC_CASING = 0x01000000;

inline constexpr int CSTR_LESS_THAN = 1;
inline constexpr int CSTR_EQUAL = 2;
inline constexpr int CSTR_GREATER_THAN = 3;

// Compares a (n units) with b (m units); n or m of -1 means "up to the terminating
// zero". Returns CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN; 0 (last error 87)
// only for a null text with a length other than 0 or a length below -1. Texts
// that are equal unit for unit are equal without asking the collator.
int CompareStringW(LCID lcid, std::uint32_t flags, const char16_t* a, int n, const char16_t* b, int m);
// The same for narrow text in the locale's ANSI code page.
int CompareStringA(LCID lcid, std::uint32_t flags, const char* a, int n, const char* b, int m);
// Convenience form: -1, 0 or 1.
int CompareText(LCID lcid, std::uint32_t flags, std::u16string_view a, std::u16string_view b);

// The sort key of src (srcLen units, -1: up to the terminating zero) into key, its
// terminating 0x00 included; returns the byte count written. With keyBytes 0 key
// may be null and the size is returned. 0 on failure: last error 87 for a null
// source, srcLen 0 or below -1 (an empty text needs -1), 122 when keyBytes is too
// small.
int LCMapSortKeyW(LCID lcid, std::uint32_t flags, const char16_t* src, int srcLen, char* key, int keyBytes);
// The same for narrow text in the locale's ANSI code page.
int LCMapSortKeyA(LCID lcid, std::uint32_t flags, const char* src, int srcLen, char* key, int keyBytes);
// The same key without the Windows call's rules: any text (the empty one too),
// its full size returned, the last error left alone. The key is in key when
// keyBytes holds it all; otherwise key's bytes are unspecified.
std::size_t WriteSortKey(LCID lcid, std::uint32_t flags, std::u16string_view text, char* key,
                         std::size_t keyBytes);
// Convenience form: the key without its terminating 0x00 (its sections still end
// in 01); empty for an empty text.
std::string GetSortKey(LCID lcid, std::uint32_t flags, std::u16string_view text);

// The Windows call: LCMAP_SORTKEY (with the NORM_ flags) writes the key's bytes
// into dst, dstLen then counting bytes; LCMAP_UPPERCASE or LCMAP_LOWERCASE map
// case as CharUpperBuffW/CharLowerBuffW do (dst may equal src; srcLen -1 maps and
// counts the terminator). Other combinations fail with last error 1004.
int LCMapStringW(LCID lcid, std::uint32_t flags, const char16_t* src, int srcLen, char16_t* dst, int dstLen);
int LCMapStringA(LCID lcid, std::uint32_t flags, const char* src, int srcLen, char* dst, int dstLen);

// The version of the collation behind the keys of the LCID, as text ("1:153.120.0.0").
// Two keys may be compared only when they were built under the same version.
std::string GetSortKeyVersion(LCID lcid);

} // namespace platform
