/*
 * Ties the message table of the file back end to the platform's resource registry and gives the
 * library's other code two small doors: a text lookup by numeric id and a debugger trace. Callers
 * format the looked-up text themselves, so the placeholders of both languages must agree in number
 * and order. The lock state text, for instance, takes the key first and the table second in German
 * and in English alike.
 */
#include "kelmarfile_resources.h"

#include <Textura_Resources.h>

#include <platform/messagebox.h>
#include <platform/resources.h>

namespace KelmarFile {
namespace Private {
namespace {

// Ordered by id. The table's own language is English.
constexpr platform::ResourceString kStrings[] = {
    {IDS_SESSION_IS_NOT_CONNECTED, u"Die Sitzung ist nicht mit der Datenbank verbunden.",
     u"Session is not connected to the database."},
    {IDS_COULD_NOT_CREATE_DOC_EXISTS,
     u"Das Dokument mit dem Schl\u00FCssel %s existiert bereits in der Datenbank.\r\nBitte pr\u00FCfen Sie "
     u"den "
     u"gew\u00E4hlten Schl\u00FCsselbereich",
     u"Document with key=%s already exists in database.\r\nPlease check your selected KeyRange"},
    {IDS_COULD_NOT_RETRIEVE_LOCK_STATE,
     u"Der Sperrzustand des Dokuments konnte nicht gelesen werden:\r\nDas Dokument mit dem Schl\u00FCssel %s "
     u"wurde in der Datenbanktabelle %s nicht gefunden",
     u"Could not retrieve document lock state:\r\nDocument with Key=%s is not found in database table %s"},
    {IDS_DOCUMENT_KEY_CANNOT_NAME_STORE_PATH,
     u"Der Dokumentschl\u00FCssel %s kann keine Datei und keinen Ordner des Speichers benennen.",
     u"Document key %s cannot name a file or folder of the store."},
    {IDS_TABLE_NAME_CANNOT_NAME_STORE_PATH,
     u"Der Tabellenname %s kann keine Datei und keinen Ordner des Speichers benennen.",
     u"Table name %s cannot name a file or folder of the store."},
};
// Nothing here refers to this object by name: the table is handed over in its constructor.
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

} // namespace

// The identifier's spelling travels beside its number so that a failed lookup can name the
// constant.
Textura::StringT<char16_t> LoadStringW(unsigned id, const char* idText)
{
    return Textura::_DbgLoadResStrFromModuleW(PLATFORM_THIS_MODULE(), id, idText, "source\\kelmarfile", 0);
}

void Trace(const char* text)
{
    platform::OutputDebugStringA(text);
}

} // namespace Private
} // namespace KelmarFile
