// The string table of the document services: the texts of key ranges and key-range
// sets, and the raising of them.
#pragma once

#include <Faulter_Errors.h>
#include <Textura_String.h>

namespace KelmarDoc {
namespace Private {

enum : unsigned
{
    IDS_CANNOT_CREATE_KEYRANGE = 1021,
    IDS_LEADING_APO_EXPECTED = 1047,
    IDS_KEYCODE_EXPECTED = 1048,
    IDS_KEYCODE_TOO_LONG = 1049,
    IDS_KEY_IS_NOT_VALID = 1050,
    IDS_TRAILING_APO_EXPECTED = 1051,
    IDS_DOCTYPE_EXPECTED = 1052,
    IDS_KEYTYPE_TOO_LONG = 1053,
    IDS_ERR_STORED_KEY_INVALID = 1911,
    IDS_ERR_STORED_KEYRANGE_INVALID = 1912,
    IDS_ERR_STORED_KEYRANGE_COUNT = 1913,
    IDS_ERR_STORED_KEYRANGE_ORDER = 1914,
    IDS_ERR_STORED_KEYRANGESET_STATE = 1915,
};

// The entry's text in the current language; a missing entry raises the resource
// error naming `idText`.
Textura::StringT<char16_t> LoadServicesString(unsigned id, const char* idText);

// Raises the entry's text, a format, filled with the arguments.
template <class... A>
[[noreturn]] void ThrowServicesError(unsigned id, const char* idText, const A&... args)
{
    const Textura::StringT<char16_t> format = LoadServicesString(id, idText);
    Faulter::ThrowException(format.c_str(), args...);
}

} // namespace Private
} // namespace KelmarDoc

// Raises the entry `id` of the table, named by its identifier.
#define KELMARDOC_SERVICES_ERROR(id, ...) ::KelmarDoc::Private::ThrowServicesError(id, #id, ##__VA_ARGS__)
