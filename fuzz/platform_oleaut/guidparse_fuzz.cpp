// GUID texts from outside (identifiers in files and requests): the parser answers
// with a GUID or CO_E_CLASSSTRING, leaves the GUID alone when it refuses, and what
// it reads writes back to the same GUID.
#include "platform/comapi.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<char16_t> text(size / 2 + 1, 0);
    std::memcpy(text.data(), data, size / 2 * 2);

    constexpr GUID Marker = {0x01234567, 0x89AB, 0xCDEF, {1, 2, 3, 4, 5, 6, 7, 8}};
    GUID parsed = Marker;
    const HRESULT hr = CLSIDFromString(text.data(), &parsed);
    Require(hr == S_OK || hr == CO_E_CLASSSTRING);
    if (hr != S_OK) {
        Require(parsed == Marker);
        return 0;
    }
    OLECHAR written[39];
    Require(StringFromGUID2(parsed, written, 39) == 39);
    GUID again = Marker;
    Require(CLSIDFromString(written, &again) == S_OK && again == parsed);
    return 0;
}
