// The index model's enumerations and their fixed text forms, which cross the
// network as attribute values. Texts match exactly: no case folding, no trimming.
#pragma once

#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_Iterators.h>

namespace KelmarIdx {

enum ComparisonCaseEnum
{
    ccCaseSensitive = 0,
    ccCaseInsensitive = 1,
};

enum TruncateStatusEnum
{
    tsTruncated = 0,
    tsAllRequestedRange = 1,
};

// Of a fixed width: a value handed over from outside may lie beyond the four.
enum ExportFormatType : int
{
    etKelmar3Plain = 0,
    etKelmar3IndexList = 1,
    etKelmar4Plain = 2,
    etXML = 3,
};

// The member's text; empty for a value that is no member.
Textura::StringT<char> EnumToStringA(ComparisonCaseEnum value);
Textura::StringT<char> EnumToStringA(TruncateStatusEnum value);
Textura::StringT<char> EnumToStringA(ExportFormatType value);
Textura::StringT<char16_t> EnumToStringW(ComparisonCaseEnum value);
Textura::StringT<char16_t> EnumToStringW(TruncateStatusEnum value);
Textura::StringT<char16_t> EnumToStringW(ExportFormatType value);

// True with the member whose text it is; false, the output unchanged, otherwise.
bool StringAToEnum(const Textura::LightStringT<char>& text, ComparisonCaseEnum& value);
bool StringAToEnum(const Textura::LightStringT<char>& text, TruncateStatusEnum& value);
bool StringAToEnum(const Textura::LightStringT<char>& text, ExportFormatType& value);
bool StringWToEnum(const Textura::LightStringT<char16_t>& text, ComparisonCaseEnum& value);
bool StringWToEnum(const Textura::LightStringT<char16_t>& text, TruncateStatusEnum& value);
bool StringWToEnum(const Textura::LightStringT<char16_t>& text, ExportFormatType& value);

// Each member's text once, in no particular order.
vosk::IteratorT_<Textura::StringT<char>> ComparisonCaseEnum_GetEnumStringsA();
vosk::IteratorT_<Textura::StringT<char>> TruncateStatusEnum_GetEnumStringsA();
vosk::IteratorT_<Textura::StringT<char>> ExportFormatType_GetEnumStringsA();
vosk::IteratorT_<Textura::StringT<char16_t>> ComparisonCaseEnum_GetEnumStringsW();
vosk::IteratorT_<Textura::StringT<char16_t>> TruncateStatusEnum_GetEnumStringsW();
vosk::IteratorT_<Textura::StringT<char16_t>> ExportFormatType_GetEnumStringsW();

// Whether the query text compares with LIKE against a pattern that begins with "*"
// (outside single-quoted texts; the keyword in any letter case, also at the end of
// a longer word).
bool ContainsLeftHandAsterisk(const Textura::StringT<char16_t>& queryText);

} // namespace KelmarIdx
