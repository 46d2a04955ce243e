#include "KelmarSecurity_Resources.h"

#include <Faulter_Errors.h>
#include <Textura_Resources.h>

#include <platform/resources.h>

#include <string>

namespace KelmarSecurity {
namespace Private {

namespace {

constexpr platform::ResourceString kStrings[] = {
    {IDS_BAD_ACE_COLUMN, u"Die Spalte %s eines Zugriffseintrags darf nicht den Wert %d haben.",
     u"Column %s of an access-control entry may not have value %d."},
    {IDS_DOC_IS_NOT_FOUND, u"%s-Dokument mit Schl\u00FCssel %s ist in der Datenbank nicht vorhanden.",
     u"%s-document with key %s is not found in database."},
    {IDS_USER_NOT_FOUND, u"Benutzer %s ist in der Datenbank nicht vorhanden.",
     u"User %s is not found in database."},
    {IDS_USER_CANNOT_READ_DOC,
     u"Benutzer %s hat keine Rechte, das %s-Dokument mit Schl\u00FCssel %s zu lesen.",
     u"User %s has no permissions to read %s-document with key %s."},
    {IDS_USER_CANNOT_WRITE_DOC,
     u"Benutzer %s hat keine Rechte, in das %s-Dokument mit Schl\u00FCssel %s zu schreiben.",
     u"User %s has no permissions to write into %s-document with key %s."},
    {IDS_USER_CANNOT_DELETE_DOC,
     u"Benutzer %s hat keine Rechte, das %s-Dokument mit Schl\u00FCssel %s zu l\u00F6schen.",
     u"User %s has no permissions to delete %s-document with key %s."},
    {IDS_NO_USER_ID,
     u"Die Zugriffsrechte f\u00FCr das Dokument konnten nicht bestimmt werden, weil keine Benutzerkennung "
     u"angegeben ist",
     u"Could not determine access permissions for the document because the user identifier is not specified"},
    {IDS_NO_DOC_KEY,
     u"Die Zugriffsrechte f\u00FCr das Dokument konnten nicht bestimmt werden, weil der "
     u"Dokumentschl\u00FCssel "
     u"leer ist",
     u"Could not determine access permissions for the document because the document key is empty"},
    {IDS_OUTDATED_TABLE,
     u"Die folgende Rechtetabelle hat ein veraltetes Format: %s.\r\n\r\nBitte wenden Sie sich an Ihren "
     u"Systemadministrator.",
     u"The following DACL table has outdated format: %s.\r\n\r\nPlease contact your system administrator."},
    {IDS_OUTDATED_TABLES,
     u"Die folgenden Rechtetabellen haben ein veraltetes Format: %s.\r\n\r\nBitte wenden Sie sich an Ihren "
     u"Systemadministrator.",
     u"The following DACL tables have outdated format: %s.\r\n\r\nPlease contact your system administrator."},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

constexpr const char* kSource = "source\\kelmarsecurity";

} // namespace

Textura::StringT<char16_t> LoadStringW(unsigned id, const char* idText)
{
    return Textura::_DbgLoadResStrFromModuleW(PLATFORM_THIS_MODULE(), id, idText, kSource, 0);
}

void ThrowBadColumn(const char16_t* column, int value)
{
    const Textura::StringT<char16_t> format = LoadStringW(IDS_BAD_ACE_COLUMN, "IDS_BAD_ACE_COLUMN");
    Faulter::ThrowException(format.c_str(), u"'" + std::u16string(column) + u"'", value);
}

void ThrowOutdatedTables(const std::u16string& names, std::size_t count)
{
    const Textura::StringT<char16_t> format = count == 1
                                                  ? LoadStringW(IDS_OUTDATED_TABLE, "IDS_OUTDATED_TABLE")
                                                  : LoadStringW(IDS_OUTDATED_TABLES, "IDS_OUTDATED_TABLES");
    Faulter::ThrowException(format.c_str(), names);
}

} // namespace Private
} // namespace KelmarSecurity
