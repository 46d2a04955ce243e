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
    {IDS_DOCUMENT_KEY_CANNOT_NAME_STORE_PATH,
     u"Der Dokumentschl\u00FCssel %s kann keine Datei und keinen Ordner des Speichers benennen.",
     u"Document key %s cannot name a file or folder of the store."},
    {IDS_TABLE_NAME_CANNOT_NAME_STORE_PATH,
     u"Der Tabellenname %s kann keine Datei und keinen Ordner des Speichers benennen.",
     u"Table name %s cannot name a file or folder of the store."},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

} // namespace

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
