/*
 * Holds the user store's texts in German and English, registers them when the module is
 * initialised, and looks them up by id for the permission log and for error messages. Table,
 * registration and lookup share one source file, so code that links LoadStringW gets the
 * registered table with it.
 */
#include "kelmaruserbackend_resources.h"

#include <Textura_Resources.h>

#include <platform/resources.h>

namespace KelmarUserBackend {
namespace Private {

namespace {

// Each entry is an id, the German text and the English text. Two placeholder styles are in use:
// "%1" to "%3" are filled by the store's FormatLine, while the last two entries use "%s" and serve
// as formats for Faulter::ThrowException. "%s" takes its arguments by position, so both languages
// must name them in the same order: in IDS_EMPTY_ROW_VALUE first the property, then the set.
constexpr platform::ResourceString kStrings[] = {
    {IDS_REPRESENTED_USER_LINK_REMOVED,
     u"Verkn\u00FCpfung zu vertretenem Benutzer entfernt: RepresentingUserID='%1', RepresentedUserID='%2'",
     u"Represented user link removed: RepresentingUserID='%1', RepresentedUserID='%2'"},
    {IDS_TRUSTED_USER_LINK_REMOVED,
     u"Verkn\u00FCpfung zu vertrautem Benutzer entfernt: TrustingUserID='%1', TrustedUserID='%2'",
     u"Trusted user link removed: TrustingUserID='%1', TrustedUserID='%2'"},
    {IDS_USER_GROUP_LINK_REMOVED, u"Benutzer '%1' aus Gruppe '%2' entfernt",
     u"User '%1' removed from group '%2'"},
    {IDS_USER_REMOVED, u"Benutzer '%1' entfernt", u"User '%1' removed"},
    {IDS_GROUP_REMOVED, u"Gruppe '%1' entfernt", u"Group '%1' removed"},
    {IDS_USER_ADDED, u"Benutzer hinzugef\u00FCgt: UserID='%1', Name='%2', Descr='%3'",
     u"User added: UserID='%1', Name='%2', Descr='%3'"},
    {IDS_GROUP_ADDED, u"Gruppe hinzugef\u00FCgt: GroupID='%1', Name='%2', Descr='%3'",
     u"Group added: GroupID='%1', Name='%2', Descr='%3'"},
    {IDS_USER_UPDATED, u"Benutzer ge\u00E4ndert: UserID='%1', Name='%2', Descr='%3'",
     u"User updated: UserID='%1', Name='%2', Descr='%3'"},
    {IDS_GROUP_UPDATED, u"Gruppe ge\u00E4ndert: GroupID='%1', Name='%2', Descr='%3'",
     u"Group updated: GroupID='%1', Name='%2', Descr='%3'"},
    {IDS_USER_GROUP_LINK_ADDED, u"Benutzer '%1' zu Gruppe '%2' hinzugef\u00FCgt",
     u"User '%1' added to group '%2'"},
    {IDS_TRUSTED_USER_LINK_ADDED,
     u"Verkn\u00FCpfung zu vertrautem Benutzer hinzugef\u00FCgt: TrustingUserID='%1', TrustedUserID='%2'",
     u"Trusted user link added: TrustingUserID='%1', TrustedUserID='%2'"},
    {IDS_REPRESENTED_USER_LINK_ADDED,
     u"Verkn\u00FCpfung zu vertretenem Benutzer hinzugef\u00FCgt: RepresentingUserID='%1', "
     u"RepresentedUserID='%2'",
     u"Represented user link added: RepresentingUserID='%1', RepresentedUserID='%2'"},
    {IDS_USER_PASSWORD_CHANGED, u"Passwort ge\u00E4ndert: UserID='%1'", u"Password changed: UserID='%1'"},
    {IDS_USER_NOT_ADMINISTRATOR,
     u"Benutzer %s darf Benutzer und Gruppen nicht \u00E4ndern: nur Mitglieder der Gruppe ADMINISTRATOR "
     u"d\u00FCrfen das.",
     u"User %s may not change users and groups: only members of the group ADMINISTRATOR may."},
    {IDS_EMPTY_ROW_VALUE,
     u"Benutzer und Gruppen konnten nicht gespeichert werden: %s ist leer in einer Zeile von %s.",
     u"Could not save users and groups: %s is empty in a row of %s."},
};
// Constructed during static initialisation; a text asked for by an earlier initialiser in another
// source file may not be registered yet.
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

constexpr const char* kSource = "source\\kelmaruserbackend";

} // namespace

Textura::StringT<char16_t> LoadStringW(unsigned id, const char* idText)
{
    // The module is determined here, in the code that is linked together with the table, and not
    // at the caller.
    return Textura::_DbgLoadResStrFromModuleW(PLATFORM_THIS_MODULE(), id, idText, kSource, 0);
}

} // namespace Private
} // namespace KelmarUserBackend
