#include "Faulter_Resources.h"

#include <platform/codepage.h>
#include <platform/resources.h>

#include <string_view>

namespace Faulter {
namespace Private {
namespace {

constexpr platform::ResourceString kStrings[] = {
    {IDS_UNKNOWN_ASSERTION, u"Unknown assertion (keine weitergehende Information verf\u00FCgbar)",
     u"Unknown assertion (no further information available)"},
    {IDS_ASSERTION_FAILED, u"ASSERTION FAILED:\r\n\r\n%s\r\n\r\nFILE=%s\r\nLINE=%d",
     u"ASSERTION FAILED:\r\n\r\n%s\r\n\r\nFILE=%s\r\nLINE=%d"},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdGerman);

constexpr int kRoom = 4096;

} // namespace

std::string LoadResourceString(unsigned id)
{
    char text[kRoom];
    const int length = platform::LoadStringA(PLATFORM_THIS_MODULE(), id, text, kRoom);
    if (length > 0)
        return std::string(text, static_cast<std::size_t>(length));
    // Asked while the library is being unloaded (an assertion at exit): the table
    // itself, in its own language.
    for (const platform::ResourceString& entry : kStrings)
        if (entry.id == id)
            return platform::Encode(platform::kCpAcp, std::u16string_view(entry.german).substr(0, kRoom - 1));
    return {};
}

} // namespace Private
} // namespace Faulter
