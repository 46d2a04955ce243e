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
     u"Der Besitzer des Dokuments %s kann nur von einem Benutzer ge\u00e4ndert werden, der seine "
     u"Berechtigungen "
     u"\u00e4ndern darf.",
     u"The owner of document %s can only be changed by a user who may change its permissions."},
    // documents: what the server takes from clients
    {IDS_CLIENT_SQL_NOT_ENABLED,
     u"SQL-Anweisungen von Clients sind auf diesem Server nicht freigegeben: Anfrage %s.",
     u"SQL statements of clients are not enabled on this server: request %s."},
    {IDS_CLIENT_SQL_REFUSED,
     u"Die SQL-Anweisung der Anfrage %s wurde abgelehnt: sie muss eine einzige SELECT-Anweisung ohne \";\", "
     u"Kommentare oder INTO sein.",
     u"The SQL statement of request %s was refused: it must be one SELECT statement without \";\", comments "
     u"or "
     u"INTO."},
    {IDS_CLIENT_TABLE_REFUSED,
     u"Die Tabelle %s der Anfrage %s ist keine Tabelle der Definitionsdateien des Servers.",
     u"Table %s of request %s is not a table of the server's definition sets."},
    {IDS_CLIENT_ACCESS_RIGHT_NONE,
     u"Die Anfrage %s darf keine Dokumente mit dem Zugriffsrecht None ausw\u00e4hlen.",
     u"Request %s may not select documents by the access right None."},
    // downloads: the data-log download and the compression of both downloads
    {IDS_DATALOG_TOO_LARGE,
     u"Das Datenprotokoll seit %s ist f\u00fcr eine Antwort zu gro\u00df (%s Bytes); synchronisieren Sie "
     u"\u00f6fter oder erh\u00f6hen Sie die Gr\u00f6\u00dfengrenze des Servers.",
     u"The data log since %s is too large for one answer (%s bytes); synchronise more often or raise the "
     u"server's body limit."},
    {IDS_COMPRESSION_FAILED, u"%s konnte nicht komprimiert werden.", u"%s could not be compressed."},
    // indexer and indexservice: the indexer thread, its queue, the index service
    {IDS_INDEXER_CRITICAL_STOP,
     u"Kritischer Fehler im Indexer-Thread: %s. Der Indexer-Thread wird angehalten. Starten Sie den Server "
     u"neu, um ihn wiederherzustellen.",
     u"Critical error in indexer thread: %s. Indexing thread will be stopped. For restoring index thread "
     u"please restart server."},
    {IDS_LOCAL_INDEXES_NOT_SUPPORTED, u"Lokale Indizes werden vom Middle-Tier-Server nicht unterst\u00fctzt",
     u"Local indexes are not supported by middle-tier server"},
    {IDS_INDEXER_CRITICAL_ERROR, u"Kritischer Fehler im Indexer-Thread: %s",
     u"Critical error in indexer thread: %s"},
    {IDS_INDEX_REPAIR_ERROR, u"Fehler beim Reparieren des Index: %s", u"Error while repairing index: %s"},
    {IDS_INDEXER_NONCRITICAL_ERROR, u"Nicht kritischer Fehler im Indexer-Thread: %s",
     u"Non-critical error in indexer thread: %s"},
    {IDS_INDEXER_STOPPING, u"Der Indexer-Thread wird angehalten...", u"Stopping indexer thread..."},
    {IDS_INDEXER_STOPPED, u"Der Indexer-Thread wurde angehalten.", u"Indexer thread has been stopped."},
    {IDS_INDEXER_PRIORITY_LOW, u"Die Priorit\u00e4t des Indexer-Threads wurde auf Niedrig gesenkt",
     u"Indexer thread priority decreased to Low"},
    {IDS_INDEXER_PRIORITY_NORMAL, u"Die Priorit\u00e4t des Indexer-Threads wurde auf Normal erh\u00f6ht",
     u"Indexer thread priority increased to Normal"},
    {IDS_INDEX_DOC_UNKNOWN_TYPE,
     u"Das Dokument %s konnte nicht indexiert werden, weil sein Typ in der Definitionsdatei nicht "
     u"beschrieben ist",
     u"Could not index document %s because it's type is not described in definition file"},
    {IDS_DOC_INDEXED, u"Dokument erfolgreich indexiert: %s", u"Document successfully indexed: %s"},
    {IDS_INDEX_DOC_NOT_FOUND,
     u"Das Dokument %s konnte nicht indexiert werden, weil es nicht in der Datenbank gefunden wurde",
     u"Could not index document %s because it is not found in database"},
    {IDS_DOC_UNINDEXED, u"Dokument erfolgreich aus dem Index entfernt: %s",
     u"Document successfully unindexed: %s"},
    {IDS_INDEXER_STARTING, u"Der Indexer-Thread wird gestartet...", u"Starting indexer thread..."},
    {IDS_INDEXER_STARTED, u"Der Indexer-Thread wurde gestartet.", u"Indexer thread has been started."},
    {IDS_NO_LIVE_INDEXES,
     u"Es sind keine aktiven globalen Indizes definiert. Der Indexer-Thread wurde nicht gestartet.",
     u"There are no live global indexes defined. Indexer thread has not been started."},
    {IDS_INDEX_OPEN_CRITICAL,
     u"Beim \u00d6ffnen des Index mit ID=%s trat der folgende kritische Fehler auf:\r\n%s",
     u"While opening index with ID=%s the following critical error occured:\r\n%s"},
    {IDS_INDEX_TRY_REPAIR, u"Es wird versucht, den Index zu reparieren...", u"Trying to repair index..."},
    {IDS_INDEX_REPAIR_CRITICAL,
     u"Der Index konnte wegen des folgenden kritischen Fehlers nicht repariert werden:\r\n %s",
     u"Could not repair current index because of the following critical error:\r\n %s"},
    {IDS_INDEX_DELETING, u"Der Index wird gel\u00f6scht und neu angelegt...",
     u"Deleting current index and creating a new one..."},
    {IDS_INDEX_DELETED, u"Der Index wurde erfolgreich gel\u00f6scht.",
     u"Current index has been deleted successfully."},
    {IDS_INDEX_CREATED, u"Der neue Index wurde erfolgreich angelegt.",
     u"New index has been created successfully."},
    {IDS_INDEX_DELETE_NO_PROXY,
     u"Der Index konnte nicht gel\u00f6scht werden, da keine Zugriffsinformationen vorliegen",
     u"Could not delete index since index access information is not present"},
    {IDS_INDEX_DELETE_NO_BASE,
     u"Der Index konnte nicht gel\u00f6scht werden, da sein Basisdateiname leer ist",
     u"Could not delete index since its base file name is empty"},
    {IDS_INDEX_REPAIR_NO_PROXY,
     u"Der Index konnte nicht repariert werden, da keine Zugriffsinformationen vorliegen",
     u"Could not repair index since index access information is not present"},
    {IDS_INDEX_REPAIR_STARTED, u"Reparatur des Index begonnen: ", u"Index repairment started: "},
    {IDS_INDEX_REPAIR_NO_BACKUP,
     u"Reparatur des Index fehlgeschlagen - es gibt keine g\u00fcltige Sicherung f\u00fcr den Index: %s",
     u"Index repairment failed - there is no valid backup for index: %s"},
    {IDS_INDEX_REPAIR_FINISHED, u"Reparatur des Index erfolgreich beendet: ",
     u"Index repairment successfully finished: "},
    {IDS_CACHE_SECTIONS_SIZE, u"Laddera-Cachegr\u00f6\u00dfe f\u00fcr Abschnitte ist %s.",
     u"Laddera Sections cache size is %s."},
    {IDS_CACHE_SECTIONS_INVALID,
     u"Ung\u00fcltiger Wert f\u00fcr die Cachegr\u00f6\u00dfe Abschnitte. Stattdessen wird der Standardwert "
     u"verwendet.",
     u"Invalid value for Sections cache size. Default value is used instead."},
    {IDS_CACHE_DESCRIPTORS_SIZE, u"Laddera-Cachegr\u00f6\u00dfe f\u00fcr Deskriptoren ist %s.",
     u"Laddera Descriptors cache size is %s."},
    {IDS_CACHE_DESCRIPTORS_INVALID,
     u"Ung\u00fcltiger Wert f\u00fcr die Cachegr\u00f6\u00dfe Deskriptoren. Stattdessen wird der "
     u"Standardwert verwendet.",
     u"Invalid value for Descriptors cache size. Default value is used instead."},
    {IDS_CACHE_DESCRIPTORS_BY_ID_SIZE, u"Laddera-Cachegr\u00f6\u00dfe f\u00fcr Deskriptoren nach ID ist %s.",
     u"Laddera Descriptors by id cache size is %s."},
    {IDS_CACHE_DESCRIPTORS_BY_ID_INVALID,
     u"Ung\u00fcltiger Wert f\u00fcr die Cachegr\u00f6\u00dfe Deskriptoren nach ID. Stattdessen wird der "
     u"Standardwert verwendet.",
     u"Invalid value for Descriptors by id cache size. Default value is used instead."},
    {IDS_CACHE_BLOCKINFOS_SIZE, u"Laddera-Cachegr\u00f6\u00dfe f\u00fcr Blockinfos ist %s.",
     u"Laddera Block infos cache size is %s."},
    {IDS_CACHE_BLOCKINFOS_INVALID,
     u"Ung\u00fcltiger Wert f\u00fcr die Cachegr\u00f6\u00dfe Blockinfos. Stattdessen wird der Standardwert "
     u"verwendet.",
     u"Invalid value for Block infos cache size. Default value is used instead."},
    {IDS_CACHE_BLOCKINFOS_BY_ID_SIZE, u"Laddera-Cachegr\u00f6\u00dfe f\u00fcr Blockinfos nach ID ist %s.",
     u"Laddera Block infos by id cache size is %s."},
    {IDS_CACHE_BLOCKINFOS_BY_ID_INVALID,
     u"Ung\u00fcltiger Wert f\u00fcr die Cachegr\u00f6\u00dfe Blockinfos nach ID. Stattdessen wird der "
     u"Standardwert verwendet.",
     u"Invalid value for Block infos by id cache size. Default value is used instead."},
    {IDS_CACHE_ZONES_SIZE, u"Laddera-Cachegr\u00f6\u00dfe f\u00fcr Zonen ist %s.",
     u"Laddera Zones cache size is %s."},
    {IDS_CACHE_ZONES_INVALID,
     u"Ung\u00fcltiger Wert f\u00fcr die Cachegr\u00f6\u00dfe Zonen. Stattdessen wird der Standardwert "
     u"verwendet.",
     u"Invalid value for Zones cache size. Default value is used instead."},
    {IDS_CACHE_ZONES_BY_ID_SIZE, u"Laddera-Cachegr\u00f6\u00dfe f\u00fcr Zonen nach ID ist %s.",
     u"Laddera Zones by id cache size is %s."},
    {IDS_CACHE_ZONES_BY_ID_INVALID,
     u"Ung\u00fcltiger Wert f\u00fcr die Cachegr\u00f6\u00dfe Zonen nach ID. Stattdessen wird der "
     u"Standardwert verwendet.",
     u"Invalid value for Zones by id cache size. Default value is used instead."},
    {IDS_CALCULATING_DOC_NUMBER, u"Die Anzahl der zu indexierenden Dokumente wird berechnet...",
     u"Calculating number of documents to index..."},
    {IDS_DELETE_INCOMPLETE_INDEX, u"Unvollst\u00e4ndige Indexdatei gel\u00f6scht",
     u"Deleted incomplete index file"},
    {IDS_NOTHING_TO_INDEX, u"Es gab keine Dokumente zu indexieren (der Index ist aktuell)",
     u"There were no documents to index (index is up to date)"},
    {IDS_INDEX_ALL, u"Alle Dokumente der Datenbank werden indexiert",
     u"Indexing all documents in the database"},
    {IDS_INDEX_UPDATED_AND_NEW, u"Ge\u00e4nderte und neue Dokumente der Datenbank werden indexiert",
     u"Indexing updated and new documents in the database"},
    {IDS_INDEXING_USING_EXTERNAL, u"Dokumente werden mit externem Speicher indexiert",
     u"Indexing documents using external storage"},
    {IDS_INDEX_DOCS, u"Dokumente werden indexiert", u"Indexing documents"},
    {IDS_INDEX_TERMINATED, u"Die Indexierung wurde vom Benutzer abgebrochen.",
     u"Indexing process has been terminated by user."},
    {IDS_INDEX_BUILD_SUCCESSFULLY, u"Index (ID='%s', Beschreibung='%s') wurde erfolgreich aufgebaut in %s",
     u"Index (ID='%s', Description='%s') has been build successfully in %s"},
    {IDS_SKIPPED_DOCS, u"%d Dokumente \u00fcbersprungen", u"Skipped %d documents"},
    {IDS_INDEXED_DOCS, u"%d Dokumente indexiert", u"Indexed %d documents"},
    {IDS_ERROR_LOG, u"Fehler: ", u"Error: "},
    {IDS_INDEX_DOC_SUCCESSFULLY, u"Dokument erfolgreich indexiert: %s", u"Document successfully indexed: %s"},
    {IDS_WARNING_LOG, u"Warnung: ", u"Warning: "},
    {IDS_START_EXT_PHASE, u"Die externe Sortierphase des Index beginnt",
     u"Starting index external sorting phase"},
    {IDS_FINISH_EXT_PHASE, u"Die externe Sortierphase des Index ist beendet",
     u"Finished index external sorting phase"},
    {IDS_READ_INDEX_JOBS, u"Indexer-Auftr\u00e4ge werden gelesen aus ", u"Reading indexer jobs from "},
    {IDS_READ_INDEX_JOBS_COMPLETE, u"Lesen der Indexer-Auftr\u00e4ge beendet.",
     u"Reading indexer jobs finished."},
    {IDS_WRITE_INDEX_JOBS, u"Indexer-Auftr\u00e4ge werden geschrieben nach ",
     u"Writing indexer thread jobs to "},
    {IDS_WRITE_INDEX_JOBS_COMPLETE, u"Schreiben der Indexer-Auftr\u00e4ge beendet.",
     u"Writing thread indexer jobs finished."},
    {IDS_DOC_QUEUED_FOR_INDEX, u"Dokument zur Indexierung eingereiht:  ", u"Document queued for indexing:  "},
    {IDS_DOC_QUEUED_FOR_UNINDEX, u"Dokument zur Entfernung aus dem Index eingereiht:  ",
     u"Document queued for unindexing:  "},
    {IDS_INDEXER_NOT_STOPPED,
     u"Der Indexer-Thread hat nach %s ms noch nicht angehalten; er beendet seinen laufenden Auftrag.",
     u"Indexer thread has not stopped within %s ms; waiting for its current job to end."},
    // documents: the batch requests over a key range
    {IDS_REQUEST_NEEDS_ADMIN, u"Die Anfrage %s darf nur von einem Administrator gesendet werden.",
     u"Request %s may only be sent by an administrator."},
    // documents: the document clients
    {IDS_TOO_MANY_DOCUMENT_CLIENTS,
     u"Der Client hat %s Dokumente angemeldet; melden Sie Dokumente ab, bevor Sie weitere anmelden.",
     u"Client has registered %s documents; unregister documents before registering more."},
    {IDS_TOO_MANY_INDEX_CURSORS,
     u"Der Client h\u00e4lt %s Indexcursor; schlie\u00dfen Sie Cursor, bevor Sie weitere \u00f6ffnen.",
     u"Client holds %s index cursors; close cursors before opening more."},
    {IDS_INDEX_QUEUE_FILE_MISSING,
     u"Die Datei %s der Indexwarteschlange fehlt; %s wartende Auftr\u00e4ge werden verworfen.",
     u"Index queue file %s is missing; %s waiting jobs are dropped."},
    // documents: SQL data and key ranges a client returns
    {IDS_SQL_DATA_TOO_MANY_ROWS, u"Das Ergebnis der Anfrage %s hat mehr als %s Zeilen.",
     u"The result of request %s has more than %s rows."},
    {IDS_KEY_RANGE_NOT_OF_USER,
     u"Der Schl\u00fcsselbereich %s - %s ist kein Schl\u00fcsselbereich des Benutzers %s.",
     u"Key range %s - %s is not a key range of user %s."},
    // indexservice: the named index service's file transfer and export
    {IDS_FILE_NOT_FOR_TRANSFER, u"Die Datei %s kann nicht zu diesem Client \u00fcbertragen werden.",
     u"File %s is not available for transfer to this client."},
    {IDS_REQUEST_NEEDS_ADMINISTRATOR, u"Die Anfrage %s erfordert einen Administrator.",
     u"Request %s needs an administrator."},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

} // namespace

Textura::StringT<char16_t> LoadStringW(unsigned id, const char* idText)
{
    return Textura::_DbgLoadResStrFromModuleW(PLATFORM_THIS_MODULE(), id, idText, "source\\kelmarnetsrv", 0);
}

} // namespace Private
} // namespace KelmarNetSrv
