#include "KelmarUser_Resources.h"

#include <Textura_Resources.h>

#include <platform/resources.h>

namespace KelmarUser {
namespace Private {

namespace {

constexpr platform::ResourceString kStrings[] = {
    {IDS_DUPLICATE_GROUP_ID, u"Benutzergruppe mit doppelter ID %s konnte nicht angelegt werden",
     u"Could not create user group with duplicate id %s"},
    {IDS_DUPLICATE_GROUP_NAME, u"Benutzergruppe mit doppeltem Namen %s konnte nicht angelegt werden",
     u"Could not create user group with duplicate name %s"},
    {IDS_DUPLICATE_USER_ID, u"Benutzer mit doppelter ID %s konnte nicht angelegt werden",
     u"Could not create user with duplicate id %s"},
    {IDS_DUPLICATE_USER_NAME, u"Benutzer mit doppeltem Namen %s konnte nicht angelegt werden",
     u"Could not create user with duplicate name %s"},
    {IDS_CURRENT_USER, u"Aktueller Benutzer", u"Current user"},
    {IDS_NAME_NOT_DIGESTIBLE,
     u"Der Benutzername %s enth\u00E4lt ein Zeichen au\u00DFerhalb des westeurop\u00E4ischen Zeichensatzes "
     u"(Windows-1252); Benutzernamen und Passw\u00F6rter k\u00F6nnen nur dessen Zeichen enthalten",
     u"The user name %s holds a character outside the Western European character set (Windows-1252); "
     u"user names and passwords can hold only its characters"},
    {IDS_PASSWORD_NOT_DIGESTIBLE,
     u"Das Passwort f\u00FCr den Benutzer %s enth\u00E4lt ein Zeichen au\u00DFerhalb des "
     u"westeurop\u00E4ischen Zeichensatzes (Windows-1252); Benutzernamen und Passw\u00F6rter k\u00F6nnen "
     u"nur dessen Zeichen enthalten",
     u"The password for user %s holds a character outside the Western European character set "
     u"(Windows-1252); user names and passwords can hold only its characters"},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

constexpr const char* kSource = "source\\kelmaruser";

} // namespace

Textura::StringT<char16_t> LoadStringW(unsigned id, const char* idText)
{
    return Textura::_DbgLoadResStrFromModuleW(PLATFORM_THIS_MODULE(), id, idText, kSource, 0);
}

} // namespace Private
} // namespace KelmarUser
