// The string table of the registry library and the errors raised with its texts.
#pragma once

#include <Textura_String.h>

#include <cstdint>

namespace Hivemark {
namespace Private {

enum : unsigned
{
    IDS_ERR_REGKEY_CREATE = 1001,
    IDS_ERR_REGKEY_OPEN = 1002,
    IDS_ERR_REGKEY_CLOSE = 1003,
    IDS_ERR_REGKEY_GETVALUE = 1004,
    IDS_ERR_REGKEY_SETVALUE = 1005,
    IDS_ERR_REGVALUEITERATOR_QUERYINFOKEY = 1006,
    IDS_ERR_REGVALUEITERATOR_ENUMVALUE = 1007,
    IDS_ERR_REGVALUEITERATOR_PEEKVALUETYPE = 1008,
    IDS_ERR_REGKEYITERATOR_QUERYINFOKEY = 1009,
    IDS_ERR_REGKEYITERATOR_ENUMKEY = 1010,
    IDS_ERR_REGKEY_RENAME_INTO_ITSELF = 1011,
};

// The message of entry `id` for a failed registry call: the entry is a format
// whose "%s" are, in order, the texts of `names` already quoted by the caller and,
// last, the system's text for `code`.
Textura::StringT<char16_t> RegErrorText(unsigned id, std::uint32_t code,
                                        const Textura::StringT<char16_t>& name,
                                        const Textura::StringT<char16_t>* secondName = nullptr);

// Raises RegErrorText as the system error `code`.
[[noreturn]] void ErrRegistry(unsigned id, std::uint32_t code, const Textura::StringT<char16_t>& name,
                              const Textura::StringT<char16_t>* secondName = nullptr);

// Raises the assertion error for `condition` in this library's unit `unit`.
[[noreturn]] void Assert(const char* condition, const char* unit, int line);

} // namespace Private
} // namespace Hivemark
