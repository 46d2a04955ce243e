// The string-table entries that blocks raise; each unit registers the entries it
// raises next to its code.
#pragma once

#include <Faulter_Errors.h>
#include <Textura_Resources.h>
#include <Textura_String.h>

#include <platform/resources.h>

namespace KelmarDoc {
namespace Private {

enum : unsigned
{
    IDS_MSG_GENERATE_KEY_FAILED = 1023,
    IDS_BLOCK_MAY_NOT_CONTAIN_BLOCK = 1026,
    IDS_BLOCK_MAY_NOT_CONTAIN_FIELD = 1027,
    IDS_CANNOT_CREATE_CHILD_FIELD_NOT_LINKED = 1028,
    IDS_CANNOT_CREATE_CHILD_FIELD_NO_ROOT = 1029,
    IDS_CANNOT_CREATE_CHILD_FIELD_NOT_INSIDE = 1030,
    IDS_IS_NOT_VALID_NUMBER_IN_BRACKETS = 1031,
    IDS_UNCLOSED_BRACKETS = 1032,
};

// The entry's text in the current language; a missing entry raises the resource
// error naming `idName`.
inline Textura::StringT<char16_t> LoadBlockString(unsigned id, const char* idName)
{
    return Textura::_DbgLoadResStrFromModuleW(PLATFORM_THIS_MODULE(), id, idName, "source\\kelmardoc_block",
                                              0);
}

// Raises the entry's text, a format of the library's own, filled with the arguments.
template <class... A>
[[noreturn]] void ThrowBlockResourceError(unsigned id, const char* idName, const A&... args)
{
    const Textura::StringT<char16_t> format = LoadBlockString(id, idName);
    Faulter::ThrowException(format.c_str(), args...);
}

} // namespace Private
} // namespace KelmarDoc
