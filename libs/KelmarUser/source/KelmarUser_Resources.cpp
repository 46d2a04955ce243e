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
