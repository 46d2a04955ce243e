// The library's load-time setup: its string table, registered for its own module;
// an apartment-threaded COM scope that the loading thread keeps until the library
// is unloaded; and the default authentication method.
#include "kelmarnetcli_library.h"

#include <Textura_Resources.h>
#include <Vexbind_CoInit.h>

#include <platform/resources.h>

namespace KelmarNetCli {
namespace {

constexpr platform::ResourceString kStrings[] = {
    {IDS_DOC_IS_EDITED_BY_USER, u"Dokument %s wird gerade von einem anderen Benutzer bearbeitet",
     u"Document %s is currently being edited by another user"},
    {IDS_DOC_IS_EDITED_BY_USER2, u"und Dokument %s wird gerade von einem anderen Benutzer bearbeitet",
     u"and document %s is currently being edited by another user"},
    {IDS_NETWORK_ERROR_OCCURRED, u"%s\r\nDer folgende Netzwerkfehler ist aufgetreten:\r\n%s",
     u"%s\r\nThe following network error occurred:\r\n%s"},
    {IDS_IMCOMPATIBLE_VERSIONS,
     u"Die Version des Servers ist veraltet und mit der des Clients nicht vertr\u00E4glich",
     u"Server version is outdated and it is not compatible with Client"},
    {IDS_IMCOMPATIBLE_VERSIONS2,
     u"Server und Client haben unvertr\u00E4gliche Versionen: Serverversion %s, Clientversion %s",
     u"Server and client has incompatible versions: Server Version %s, Client Version %s"},
    {IDS_USER_NAME_IS_EMPTY, u"Der Benutzername ist nicht angegeben.", u"User name is not specified."},
    {IDS_HOST_IS_NOT_DEFINED, u"Der Host ist nicht angegeben.", u"Host is not specified."},
    {IDS_DOWNLOAD_NOT_DECOMPRESSED, u"Die heruntergeladenen Daten konnten nicht entpackt werden.",
     u"Downloaded data could not be decompressed."},
    {IDS_DOWNLOAD_EXCEEDS_LIMIT, u"Die heruntergeladenen Daten \u00FCberschreiten die Grenze von %s Bytes.",
     u"Downloaded data exceeds the limit of %s bytes."},
    {IDS_COULD_NOT_CREATE_DOC_EXISTS,
     u"Das Dokument mit Schl\u00FCssel=%s existiert bereits in der Datenbank.\r\nBitte pr\u00FCfen Sie den "
     u"gew\u00E4hlten Schl\u00FCsselbereich",
     u"Document with key=%s already exists in database.\r\nPlease check your selected KeyRange"},
    {IDS_INDEX_EXPORT_INTERRUPTED, u"Der Export des Index wurde unterbrochen.",
     u"Index export has been interrupted."},
    {IDS_INDEX_REMOTE_INTERRUPTED, u"Die Erstellung des Index auf dem Server wurde unterbrochen.",
     u"Index remote creation has been interrupted."},
    {IDS_CAND_INDEX_COPYING, u"Kandidaten-Index wird kopiert", u"Candidates-Index copying"},
    {IDS_FILE_TRANSFER_INTERRUPTED, u"Die Datei\u00FCbertragung wurde unterbrochen.",
     u"File transfer has been interrupted."},
    {IDS_FILE_TRANSFER_EXCEEDS_SIZE,
     u"Der Dokumentserver sandte mehr als die %s Bytes, die er f\u00FCr %s angek\u00FCndigt hatte.",
     u"The document server sent more than the %s bytes it announced for %s."},
    {IDS_FILE_TRANSFER_BAD_SIZE, u"Der Dokumentserver k\u00FCndigte %s Bytes f\u00FCr %s an.",
     u"The document server announced %s bytes for %s."},
    {IDS_INDEX_FILES_SAME_EXTENSION, u"Der Dokumentserver nennt zwei Indexdateien mit der Erweiterung '%s'.",
     u"The document server lists two index files with the extension '%s'."},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

const Vexbind::CoInit kComScope(COINIT_APARTMENTTHREADED);

constexpr const char* kSource = "source\\kelmarnetcli_library";

} // namespace

const Textura::StringT<char16_t> DEFAULT_AUTHENTICATION_METHOD(u"UserLogon");

platform::HMODULE GetModule()
{
    static const platform::HMODULE module = PLATFORM_THIS_MODULE();
    return module;
}

Textura::StringT<char> LoadText(unsigned id)
{
    return Textura::_DbgLoadResStrFromModuleA(GetModule(), id, "KelmarNetCli text", kSource, __LINE__);
}

} // namespace KelmarNetCli
