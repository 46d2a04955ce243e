// The string table of the definition library and the loaders of its texts.
#pragma once

#include <Faulter_Errors.h>
#include <Textura_String.h>

namespace KelmarDef {
namespace Private {

enum : unsigned
{
    IDS_ERR_MASTER_FIELDDEF_RECURSION_1 = 1010,
    IDS_ERR_MASTER_FIELDDEF_RECURSION_2 = 1011,
    IDS_ERR_CAN_NOT_SET_PARAGRAPH = 1021,
    IDS_LCID = 1025,
    IDS_CANNOT_FIND_DOC_DEF = 1026,
    IDS_CANNOT_FIND_FIELD_DEF = 1027,
    IDS_CANNOT_FIND_SEGMENT = 1028,
    IDS_ERR_EXPRESSION_EXPECTED = 1030,
    IDS_ERR_UNEXPECTED_CLOSING_PARANTHESIS = 1031,
    IDS_ERR_LITERAL_EXPECTED = 1032,
    IDS_ERR_UNEXPECTED_EXPRESSION = 1033,
    IDS_ERR_UNCLOSED_VALUE = 1034,
    IDS_ERR_INVALID_BLOCK_PATH = 1035,
    IDS_ERR_FIELD_DEF_NOT_FOUND = 1036,
    IDS_ERR_FIELD_REFERENCE_EXPECTED = 1037,
    IDS_DEFAULT_KEYCOL_ALREADY_DEFINED = 1038,
    IDS_DIFFERNT_SQLDEST_DOCKEYCOLUMN = 1039,
    IDS_DIFFERNT_SQLDEST_BLOCKEYCOLUMN = 1040,
    IDS_DIFFERNT_SQLDEST_DETAILTAGCOLUMN = 1041,
    IDS_DIFFERNT_SQLDEST_DETAILNUMBERCOLUMN = 1042,
    IDS_DIFFERNT_SQLDEST_PARENTBLOCKKEYCOLUMN = 1043,
    IDS_ERR_NEGATIVE_ENUM_VALUE = 1150,
    IDS_ERR_NEGATIVE_INCREMENT_STEP = 1151,
    IDS_ERR_EXPRESSION_TOO_DEEP = 1155,
    IDS_ERR_DOC_TYPE_TOO_LONG = 1190,
    IDS_ERR_ROOT_SEGMENT_TOO_LONG = 1191,
    IDS_ERR_KEY_NUMBER_TOO_LONG = 1192,
    IDS_ERR_KEY_SUFFIX_TOO_LONG = 1193,
    IDS_BTEXT_DIACRITICAL_MARKS = 3001,
    IDS_BTEXT_LATIN = 3002,
    IDS_BTEXT_GREEK = 3003,
    IDS_BTEXT_GREEK_EXTENDED = 3004,
};

// The text of an entry of this library's table in the current language; a
// missing entry raises the descriptive resource error naming `idText`.
Textura::StringT<char> LoadStringA(unsigned id, const char* idText);
Textura::StringT<char16_t> LoadStringW(unsigned id, const char* idText);

// Raises the entry's text, a format, filled with the arguments.
template <class... A>
[[noreturn]] void ThrowResourceError(unsigned id, const char* idText, const A&... args)
{
    const Textura::StringT<char16_t> format = LoadStringW(id, idText);
    Faulter::ThrowException(format.c_str(), args...);
}

} // namespace Private
} // namespace KelmarDef
