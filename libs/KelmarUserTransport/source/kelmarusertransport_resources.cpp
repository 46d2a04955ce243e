/*
 * Registers the German and English texts of the two refusals and looks them up by id. The serving
 * handler gets a text through LoadStringW before it raises a coded refusal.
 */
#include "kelmarusertransport_resources.h"

#include <Textura_Resources.h>

#include <platform/resources.h>

namespace KelmarUserTransport {
namespace Private {

namespace {

// Both texts of a row keep exactly one %s: the handler passes one argument, the quoted request
// name.
constexpr platform::ResourceString kStrings[] = {
    {IDS_REQUEST_NEEDS_LOGON, u"Die Anfrage %s an Kelmar/UserService braucht einen angemeldeten Client.",
     u"Request %s of Kelmar/UserService needs a logged-on client."},
    {IDS_REQUEST_NEEDS_ADMINISTRATOR, u"Die Anfrage %s an Kelmar/UserService verlangt einen Administrator.",
     u"Request %s of Kelmar/UserService needs an administrator."},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

constexpr const char* kSource = "source\\kelmarusertransport";

} // namespace

Textura::StringT<char16_t> LoadStringW(unsigned id, const char* idText)
{
    return Textura::_DbgLoadResStrFromModuleW(PLATFORM_THIS_MODULE(), id, idText, kSource, 0);
}

} // namespace Private
} // namespace KelmarUserTransport
