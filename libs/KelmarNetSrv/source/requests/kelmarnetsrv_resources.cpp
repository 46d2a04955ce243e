#include "requests/kelmarnetsrv_resources.h"

#include <Textura_Resources.h>

#include <platform/resources.h>

namespace KelmarNetSrv {
namespace Private {

namespace {

// German, then English.
constexpr platform::ResourceString kStrings[] = {
    {IDS_INCOMPATIBLE_SERVER_CLIENT,
     u"Server und Client sind nicht kompatibel: Serverversion %s, Clientversion %s",
     u"Server and client are not compatible: server version %s, client version %s"},
    {IDS_USER_CONNECTED, u"Benutzer %s hat sich angemeldet.", u"User %s connected."},
    {IDS_SEGMENT_NOT_DEFINED, u"Das Segment %s ist in der Definitionsdatei nicht definiert.",
     u"Segment %s is not defined in definition file."},
    {IDS_SERVER_STOPPED, u"Der Server wurde wegen Fehlern angehalten",
     u"The server has been stopped because of some errors"},
    {IDS_SESSION_CLOSED, u"Inaktive Sitzung des Benutzers %s geschlossen.",
     u"Inactive session for user %s closed."},
    {IDS_USER_DISCONNECTED, u"Benutzer %s hat sich abgemeldet.", u"User %s disconnected."},
    {IDS_INDEX_JOB_SKIPPED,
     u"Der Indexierungs-Thread hat einen fehlerhaften Auftrag \u00fcbersprungen, DocKey=",
     u"Indexer thread skipped a problematic job with DocKey="},
    {IDS_NOT_ENOUGH_SPACE,
     u"Kritisch: Auf dem Laufwerk mit dem Ordner %s sind weniger als %lu Megabyte frei. \r\nDer Server wird "
     u"jetzt angehalten.",
     u"Critical: the drive containing folder %s has less than %lu megabytes of free space. \r\nServer now "
     u"will "
     u"stop."},
    {IDS_NOT_ENOUGH_SPACE2,
     u"Warnung: Auf dem Laufwerk mit dem Ordner %s sind weniger als %lu Megabyte frei.",
     u"Warning: the drive containing folder %s has less than %lu megabytes of free space."},
    {IDS_NOT_ADMIN_ACCOUNT,
     u"Warnung: Der Server startet mit einem Benutzerkonto ohne Administratorrechte. Das kann zu "
     u"unerwartetem Verhalten f\u00fchren.",
     u"Warning: server is starting with non-admin user account. This may lead to unexpected behavior."},
    {IDS_DEFINITION_FILE_NOT_SPECIFIED, u"Die Definitionsdatei ist nicht angegeben",
     u"Definition file is not specified"},
    {IDS_CONNECTION_STRING_NOT_SPECIFIED, u"Die Verbindungszeichenfolge ist nicht angegeben",
     u"Connection string is not specified"},
    {IDS_SERVER_LIMIT_OUT_OF_RANGE, u"Der Server-Grenzwert %s muss zwischen %s und %s liegen.",
     u"Server limit %s must lie between %s and %s."},
    {IDS_TOO_MANY_CLIENT_TASKS,
     u"Der Client hat %s laufende Aufgaben; warten Sie, bis eine endet, bevor Sie eine weitere starten.",
     u"Client has %s running tasks; wait for one to end before starting another."},
    {IDS_INDEX_RECOVERY_NOT_ENDED,
     u"Die Indexwiederherstellung endete nicht innerhalb von %s ms nach dem Anhalten.",
     u"The index recovery did not end within %s ms of the stop."},
    {IDS_CLIENT_TASKS_NOT_ENDED, u"%s Client-Aufgaben endeten nicht innerhalb von %s ms nach dem Anhalten.",
     u"%s client tasks did not end within %s ms of the stop."},
    // documents: the server document service
    {IDS_OWNER_CHANGE_NEEDS_PERMISSIONS,
     u"Der Besitzer des Dokuments %s kann nur von einem Benutzer ge\u00e4ndert werden, der seine Berechtigungen "
     u"\u00e4ndern darf.",
     u"The owner of document %s can only be changed by a user who may change its permissions."},
    // documents: what the server takes from clients
    {IDS_CLIENT_SQL_NOT_ENABLED, u"SQL-Anweisungen von Clients sind auf diesem Server nicht freigegeben: Anfrage %s.",
     u"SQL statements of clients are not enabled on this server: request %s."},
    {IDS_CLIENT_SQL_REFUSED,
     u"Die SQL-Anweisung der Anfrage %s wurde abgelehnt: sie muss eine einzige SELECT-Anweisung ohne \";\", "
     u"Kommentare oder INTO sein.",
     u"The SQL statement of request %s was refused: it must be one SELECT statement without \";\", comments or "
     u"INTO."},
    {IDS_CLIENT_TABLE_REFUSED,
     u"Die Tabelle %s der Anfrage %s ist keine Tabelle der Definitionsdateien des Servers.",
     u"Table %s of request %s is not a table of the server's definition sets."},
    {IDS_CLIENT_ACCESS_RIGHT_NONE, u"Die Anfrage %s darf keine Dokumente mit dem Zugriffsrecht None ausw\u00e4hlen.",
     u"Request %s may not select documents by the access right None."},
    // downloads: the data-log download and the compression of both downloads
    {IDS_DATALOG_TOO_LARGE,
     u"Das Datenprotokoll seit %s ist f\u00fcr eine Antwort zu gro\u00df (%s Bytes); synchronisieren Sie "
     u"\u00f6fter oder erh\u00f6hen Sie die Gr\u00f6\u00dfengrenze des Servers.",
     u"The data log since %s is too large for one answer (%s bytes); synchronise more often or raise the "
     u"server's body limit."},
    {IDS_COMPRESSION_FAILED, u"%s konnte nicht komprimiert werden.", u"%s could not be compressed."},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

} // namespace

Textura::StringT<char16_t> LoadStringW(unsigned id, const char* idText)
{
    return Textura::_DbgLoadResStrFromModuleW(PLATFORM_THIS_MODULE(), id, idText, "source\\kelmarnetsrv", 0);
}

} // namespace Private
} // namespace KelmarNetSrv
