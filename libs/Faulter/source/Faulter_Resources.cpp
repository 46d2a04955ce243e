#include "Faulter_Resources.h"

#include <platform/codepage.h>

#include <string_view>

namespace Faulter {
namespace Private {
namespace {

struct Entry
{
    unsigned id;
    const char16_t* german;
    const char16_t* english;
};

constexpr Entry kStrings[] = {
    {IDS_UNKNOWN_ASSERTION, u"Unknown assertion (keine weitergehende Information verf\u00FCgbar)",
     u"Unknown assertion (no further information available)"},
    {IDS_ASSERTION_FAILED, u"ASSERTION FAILED:\r\n\r\n%s\r\n\r\nFILE=%s\r\nLINE=%d",
     u"ASSERTION FAILED:\r\n\r\n%s\r\n\r\nFILE=%s\r\nLINE=%d"},
};

constexpr std::size_t kMaxLength = 4095;

} // namespace

ResourceLanguageEnum GetResourceLanguage()
{
    return ResourceLanguageEnum::German;
}

std::string LoadResourceString(unsigned id, ResourceLanguageEnum language)
{
    for (const Entry& entry : kStrings) {
        if (entry.id != id)
            continue;
        std::u16string_view text = language == ResourceLanguageEnum::English ? entry.english : entry.german;
        return platform::Encode(platform::kCpAcp, text.substr(0, kMaxLength));
    }
    return {};
}

} // namespace Private
} // namespace Faulter
