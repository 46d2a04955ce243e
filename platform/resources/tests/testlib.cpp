// A library whose texts default to English, for the tests of the resource layer.
#include "platform/resources.h"

namespace {

constexpr platform::ResourceString kStrings[] = {
    {1, u"Bibliothek", u"Library"},
    {2, u"Nur Deutsch nachgetragen", nullptr}, // a missing column falls back to the other
};
constexpr unsigned char kBlob[] = {0, 'K', 0, 0, 'L', 0};
constexpr platform::ResourceData kData[] = {{7, platform::RT_RCDATA, kBlob, sizeof kBlob}};
const platform::ResourceRegistration kResources(kStrings, kData, platform::kLangIdEnglish);

} // namespace

extern "C" platform::HMODULE KelmarTestLibraryModule()
{
    return PLATFORM_THIS_MODULE();
}
