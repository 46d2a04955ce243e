/*
 * Hands a table of German and English message texts to the platform's resource registration and
 * loads single entries from this module by id.
 */
#include "wirely_resources.h"

#include "wirely_httpserver.h"

#include <Textura_Resources.h>

#include <platform/resources.h>

namespace Wirely {
namespace Private {

namespace {

// An id is the library's base plus the error code, so callers of LoadStringA pass the sum, not the
// bare code.
constexpr platform::ResourceString kStrings[] = {
    {WIRELY_RESSTR_BASE + WIRELY_ERR_SERVERBUSY,
     u"Der Server ist ausgelastet. Die maximale Anzahl gleichzeitig verbundener Benutzer ist erreicht.",
     u"The server is busy. The maximum number of simultaneously connected users is reached."},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

constexpr const char* kSource = "source\\wirely_httpserver";

} // namespace

Textura::StringT<char> LoadStringA(unsigned id, const char* idText)
{
    return Textura::_DbgLoadResStrFromModuleA(PLATFORM_THIS_MODULE(), id, idText, kSource, 0);
}

} // namespace Private
} // namespace Wirely
