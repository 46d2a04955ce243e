// Outside text through the collation and the pictures: any two texts must give
// keys of the Windows shape whose byte order is the order of the compare, and
// any text used as a date or time picture must format without harm.
#include "platform/collate.h"
#include "platform/datefmt.h"
#include "platform/locale.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr std::uint32_t kFlagSets[] = {
    0,
    platform::NORM_IGNORECASE,
    platform::NORM_IGNORENONSPACE | platform::NORM_IGNORESYMBOLS,
    platform::NORM_IGNOREWIDTH | platform::NORM_IGNOREKANATYPE | platform::NORM_IGNORECASE,
    platform::SORT_DIGITSASNUMBERS,
};
constexpr platform::LCID kLcids[] = {1031, 1033, 3079, 1049, 0x1234};

void CheckShape(const std::string& key)
{
    // Five sections: four 01 separators, then 00 at the very end and nowhere else.
    if (key.empty() || key.back() != '\0' || std::memchr(key.data(), 0, key.size() - 1) != nullptr)
        std::abort();
    std::size_t separators = 0;
    for (char c : key)
        separators += c == '\x01';
    if (separators != 4)
        std::abort();
}

std::string Key(platform::LCID lcid, std::uint32_t flags, const std::u16string& text)
{
    int length = text.empty() ? -1 : static_cast<int>(text.size());
    int size = platform::LCMapSortKeyW(lcid, flags, text.c_str(), length, nullptr, 0);
    if (size <= 0)
        std::abort();
    std::string key(static_cast<std::size_t>(size), '\0');
    if (platform::LCMapSortKeyW(lcid, flags, text.c_str(), length, key.data(), size) != size)
        std::abort();
    CheckShape(key);
    return key;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    std::uint32_t flags = kFlagSets[data[0] % std::size(kFlagSets)];
    platform::LCID lcid = kLcids[(data[0] / std::size(kFlagSets)) % std::size(kLcids)];
    ++data;
    --size;

    // The rest is two UTF-16 texts, split at the first unit 0xFFFF... or in the middle.
    std::u16string units;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        units += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    std::size_t split = units.find(u'\xFFFF');
    if (split == std::u16string::npos)
        split = units.size() / 2;
    std::u16string a = units.substr(0, split);
    std::u16string b = units.substr(std::min(split + 1, units.size()));

    int order = platform::CompareStringW(lcid, flags, a.data(), static_cast<int>(a.size()), b.data(),
                                         static_cast<int>(b.size()));
    if (order < platform::CSTR_LESS_THAN || order > platform::CSTR_GREATER_THAN)
        std::abort();
    int keyOrder = Key(lcid, flags, a).compare(Key(lcid, flags, b));
    if ((keyOrder < 0 ? 1 : keyOrder > 0 ? 3 : 2) != order)
        std::abort();

    SYSTEMTIME when = {2004, 3, 0, 5, 14, 7, 9, 45};
    std::u16string picture = a; // a picture is read up to its terminator
    for (auto format : {platform::FormatDate, platform::FormatTime}) {
        std::u16string text = format(lcid, 0, when, picture.c_str());
        // Every picture element writes at most a month or day name (well under 64 units).
        if (text.size() > 64 * (picture.size() + 1))
            std::abort();
    }
    platform::FindMonthName(lcid, a);
    return 0;
}
