/*
 * Holds the German and English refusal texts of the transport and hands them out by identifier.
 * The static registration object enters the table during the module's static initialisation;
 * LoadStringW then loads a text for this module, with its %s places still unfilled.
 */
#include "KelmarSecurityTransport_Resources.h"

#include <Textura_Resources.h>

#include <platform/resources.h>

namespace KelmarSecurityTransport {
namespace Private {

namespace {

// Both languages must take the same arguments in the same order: IDS_CANNOT_CHANGE_PERMISSIONS
// gets the user first, then the key.
constexpr platform::ResourceString kStrings[] = {
    {IDS_NEEDS_LOGGED_ON_CLIENT,
     u"Die Anfrage %s an Kelmar/SecurityService verlangt einen angemeldeten Client.",
     u"Request %s of Kelmar/SecurityService needs a logged-on client."},
    {IDS_TABLE_NEEDS_ADMINISTRATOR,
     u"Nur ein Administrator darf die Zugriffsrechte der Tabelle %s \u00E4ndern.",
     u"Only an administrator may change the access permissions of table %s."},
    {IDS_CANNOT_CHANGE_PERMISSIONS,
     u"Benutzer %s darf die Zugriffsrechte des Dokuments mit Schl\u00FCssel %s nicht \u00E4ndern.",
     u"User %s may not change the access permissions of the document with key %s."},
    {IDS_OTHER_USER_NEEDS_ADMINISTRATOR,
     u"Nur ein Administrator darf die Dokumentrechte des Benutzers %s neu berechnen.",
     u"Only an administrator may recompute the document permissions of user %s."},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

constexpr const char* kSource = "source\\kelmarsecuritytransport";

} // namespace

Textura::StringT<char16_t> LoadStringW(unsigned id, const char* idText)
{
    return Textura::_DbgLoadResStrFromModuleW(PLATFORM_THIS_MODULE(), id, idText, kSource, 0);
}

} // namespace Private
} // namespace KelmarSecurityTransport
