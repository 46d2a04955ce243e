// The string table of the time-range library and the errors raised with its texts.
#pragma once

#include <Textura_String.h>

#include <string_view>

namespace KelmarLtm {
namespace Private {

enum : unsigned
{
    IDS_ERR_AMBIGUOUS_DATE_FORMAT = 1001,
    IDS_ERR_CLOSING_BRACKET_EXPECTED = 1002,
    IDS_ERR_CLOSING_CURLY_BRACE_EXPECTED = 1003,
    IDS_ERR_CLOSING_PARENTHESIS_EXPECTED = 1004,
    IDS_ERR_COULD_NOT_COMPILE_EXPRESSION = 1005,
    IDS_ERR_DATE_EXPECTED = 1006,
    IDS_ERR_EXPRESSION_EXPECTED = 1007,
    IDS_ERR_EXPRESSION_INVALID = 1008,
    IDS_ERR_EXPRESSION_NOT_COMPLETE = 1009,
    IDS_ERR_INCOMPLETE_DATE_FORMAT = 1010,
    IDS_ERR_INVALID_DATE_FORMAT = 1011,
    IDS_ERR_OPENING_BRACKET_EXPECTED = 1012,
    IDS_ERR_OPENING_PARENTHESIS_EXPECTED = 1013,
    IDS_ERR_OPERATOR_EXPECTED = 1014,
    IDS_ERR_OPERATOR_EXPECTED_BETWEEN_DATES = 1015,
    IDS_ERR_OPERATOR_PRECEED_BY_NATURAL_NUMBER = 1016,
    IDS_ERR_UNEXPECTED_CLOSING_BRACKET = 1017,
    IDS_ERR_UNEXPECTED_CLOSING_CURLY_BRACE = 1018,
    IDS_ERR_UNEXPECTED_CLOSING_PARENTHESIS = 1019,
    IDS_ERR_UNKNOWN = 1020,
    IDS_ERR_UNRECOGNIZED_INPUT = 1021,
    IDS_ERR_START_DATE_LESS_END_DATE = 1022,
    IDS_ERR_EXPRESSION_TOO_COMPLEX = 1023,
};

// The text of an entry in the current language; a missing entry raises the
// resource error naming `idText`.
Textura::StringT<char16_t> LoadStringW(unsigned id, const char* idText);

// Raise the entry's text as it is, or as a format with one text in place of its
// "%s" (the text is never used as the format).
[[noreturn]] void ThrowResourceError(unsigned id, const char* idText);
[[noreturn]] void ThrowResourceError(unsigned id, const char* idText, std::u16string_view insert);

// The text in single quotes, inner quotes doubled.
Textura::StringT<char16_t> Quoted(const Textura::StringT<char16_t>& text);

// Raises the assertion error of this library with `condition`.
[[noreturn]] void Assert(const char* condition, const char* file, int line);

} // namespace Private
} // namespace KelmarLtm

#define KELMARLTM_THROW(id) ::KelmarLtm::Private::ThrowResourceError(::KelmarLtm::Private::id, #id)
#define KELMARLTM_THROW1(id, insert)                                                                         \
    ::KelmarLtm::Private::ThrowResourceError(::KelmarLtm::Private::id, #id, insert)
