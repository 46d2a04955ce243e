/*
 * Holds the session library's messages as a table of id, German text and English text, hands that
 * table to the platform's resource registry and loads single texts from it by id. The registration
 * is a namespace-scope object, so callers have no set-up step of their own. LoadStringW then
 * returns a text with its %s marks still open, and filling them is left to the caller. Both
 * languages of an entry therefore need the same marks in the same order, as the caller has one
 * argument list whatever language is shown. A new message needs its id, both texts and its place
 * in the id order.
 */
#include "kelmardb_resources.h"

#include <Textura_Resources.h>

#include <platform/resources.h>

namespace KelmarDB {
namespace Private {
namespace {

// Ordered by id; entries added by later units go in their place. The table's
// own language is English: a program without a language setting shows the
// English texts.
constexpr platform::ResourceString kStrings[] = {
    {IDS_SESSION_IS_NOT_CONNECTED, u"Die Sitzung ist nicht mit der Datenbank verbunden.",
     u"Session is not connected to the database."},
    {IDS_SESSION_PAR_IS_NOT_ALLOWED,
     u"Der Sitzungsparameter mit dem Namen %s ist nicht erlaubt.\r\nBitte wenden Sie sich an den "
     u"Kelmar-Administrator.",
     u"Session parameter with name %s is not allowed.\r\nPlease contact Kelmar Administrator."},
    {IDS_COULD_NOT_COMPARE_TABLE_DOESNT_EXIST,
     u"%s - Spaltenwerte konnten nicht verglichen werden, da die Tabelle %s in der Datenbank nicht existiert",
     u"%s - Could not compare column values since table %s does not exist in database"},
    {IDS_COULD_NOT_COMPARE_COLUMN_DOESNT_EXIST,
     u"%s - Spaltenwerte konnten nicht verglichen werden, da die Tabelle %s die Spalte %s nicht enth\u00E4lt",
     u"%s - Could not compare column values since table %s does not contain column %s"},
    {IDS_CANNOT_COPY_DOC_OF_INAPPROPRIATE_TYPE, u"Versuch, ein Dokument eines ungeeigneten Typs zu kopieren.",
     u"Attempt to copy document of inappropriate type."},
    {IDS_COULD_NOT_DELETE_DOC_DOESNT_EXIST,
     u"Das Dokument mit Schl\u00FCssel=%s konnte nicht gel\u00F6scht werden, da es in der Datenbank nicht "
     u"existiert",
     u"Could not delete document with Key=%s, because it does not exist in database"},
    {IDS_COULD_NOT_DELETE_DOC_IS_LOCKED,
     u"Das Dokument mit Schl\u00FCssel=%s konnte nicht gel\u00F6scht werden, da es vom Benutzer %s gesperrt "
     u"ist",
     u"Could not delete document with Key=%s, because it is locked by user %s"},
    {IDS_COULD_NOT_CREATE_DOC_EXISTS,
     u"Das Dokument mit Schl\u00FCssel=%s existiert bereits in der Datenbank.\r\nBitte pr\u00FCfen Sie den "
     u"gew\u00E4hlten Schl\u00FCsselbereich",
     u"Document with key=%s already exists in database.\r\nPlease check your selected KeyRange"},
    {IDS_DOC_LOCKED_MSG, u"Dokument %s ist gesperrt", u"document %s is locked"},
    {IDS_UNNECESSARY_STATE_CHANGE,
     u"%s: unn\u00F6tiger Wechsel des Sperrzustands von %s nach %s \u00FCbersprungen",
     u"%s: skip unnecessary state change from %s to %s"},
    {IDS_WARNING_PREFIX_LOGMSG, u"[WARNUNG]", u"[WARNING]"},
    {IDS_ERROR_PREFIX_LOGMSG, u"[FEHLER]", u"[ERROR]"},
    {IDS_FAIL_TO_CHANGE_STATE,
     u"%s: Sperrzustand %s kann nicht in %s ge\u00E4ndert werden (das Dokument wird gerade von einem anderen "
     u"Benutzer bearbeitet)",
     u"%s: fail to change state %s to %s (document is currently being edited by another user)"},
    {IDS_UNNECESSARY_STATUS_CHANGE, u"%s: unn\u00F6tiger Statuswechsel von %s nach %s \u00FCbersprungen",
     u"%s: skip unnecessary status change from %s to %s"},
    {IDS_FAIL_TO_CHANGE_STATUS_RULES,
     u"%s: Status %s kann nicht in %s ge\u00E4ndert werden (Einschr\u00E4nkung durch die Regeln)",
     u"%s: fail to change status %s to %s (rules restrictions)"},
    {IDS_FAIL_TO_CHANGE_STATUS_LOCKED,
     u"%s: Status %s kann nicht in %s ge\u00E4ndert werden (das Dokument ist gesperrt)",
     u"%s: fail to change status %s to %s (document is locked)"},
    {IDS_FAIL_TO_CHANGE_STATUS,
     u"%s: Status %s kann nicht in %s ge\u00E4ndert werden (das Dokument wird gerade von einem anderen "
     u"Benutzer bearbeitet)",
     u"%s: fail to change status %s to %s (document is currently being edited by another user)"},
    {IDS_FORCIBLY, u"(erzwungen)", u"(forcibly)"},
    {IDS_MORE_THAN_ONE_KEY_RANGE,
     u"F\u00FCr den Benutzer %s ist mehr als ein aktiver Schl\u00FCsselbereich der Segment-ID %s "
     u"definiert.\r\nBitte wenden Sie sich an Ihren Administrator.",
     u"For User %s there are more than one active key range of segmentID %s defined.\r\nPlease contact your "
     u"Administartor."},
    {IDS_NO_KEY_RANGE_DEFINED,
     u"F\u00FCr den Benutzer %s ist kein Schl\u00FCsselbereich der Segment-ID %s definiert.\r\nBitte wenden "
     u"Sie sich an Ihren Administrator",
     u"For user %s there is no key range of segmentID %s defined.\r\nPlease contact your Administartor"},
    {IDS_TEMPLATE_NAME_COLLISION,
     u"Eine Vorlage mit dem Namen %s existiert bereits.\r\nBitte geben Sie einen anderen Namen an.",
     u"Template with name %s already exists.\r\nPlease specify another name."},
    {IDS_COMMON_TEMPLATE_NAME_COLLISION,
     u"Die gemeinsame Vorlage mit dem Namen %s kann nicht angelegt werden.\r\nDer Name ist vom Benutzer %s "
     u"reserviert. Bitte geben Sie einen anderen Namen an.",
     u"Cannot create common template with name %s.\r\nThe name is reserved by user %s. Please specify "
     u"another "
     u"name."},
    {IDS_TEMPLATE_OF_ANOTHER_USER, u"Die Vorlage %s geh\u00F6rt einem anderen Benutzer.",
     u"Template %s belongs to another user."},
    {IDS_COMMON_TEMPLATE_CHANGE_NEEDS_RIGHT,
     u"Benutzer %s darf die allgemeine Vorlage %s nicht \u00E4ndern: das verlangt einen Administrator oder "
     u"das "
     u"Schreibrecht auf die Tabelle %s.",
     u"User %s may not change common template %s: that needs an administrator or the write right on table "
     u"%s."},
    {IDS_CANNOT_ALLOCATE_NEW_KEY_RANGE,
     u"Der neue Schl\u00FCsselbereich kann nicht vergeben werden.\r\nEinige Schl\u00FCssel des neuen "
     u"Schl\u00FCsselbereichs '%s - %s' f\u00FCr den Benutzer %s sind bereits reserviert.\r\nDer erste "
     u"reservierte Schl\u00FCsselbereich ist:\r\n\t '%s - %s' f\u00FCr den Benutzer %s.",
     u"Cannot allocate new key range.\r\nSome keys of this new key range'%s - %s' for user %s have already "
     u"been "
     u"reserved.\r\nFirst met reserved key range is:\r\n\t '%s - %s' for user %s."},
    {IDS_CANNOT_FIND_SEGMENT, u"Das Segment mit id=%s wurde nicht gefunden.",
     u"Could not find segment with id=%s."},
    {IDS_CANNOT_FIND_REFERENCE, u"Die Referenzdefinition mit id=%s wurde im Segment %s nicht gefunden.",
     u"Could not find reference definition with id=%s in segment %s."},
    {IDS_MSACCESS_MDW_ISNT_DEFINED, u"Die MsAccess-MDW ist nicht definiert", u"MsAccess MDW is not defined"},
    {IDS_UNSUPPORTED_DEFINITION_FILE_TYPE_ERR,
     u"Veraltetes Format der Definitionsdatei erkannt (%s).\r\nBitte wandeln Sie diese Definitionsdatei vor "
     u"der Verwendung in das Kelmar4-XML-Format um.",
     u"Obsolete definition file format detected (%s).\r\nPlease convert this definition file to Kelmar4 "
     u"XML-format before using."},
    {IDS_SQL_COMMAND_FAILED_ERR_MSG,
     u"Der folgende SQL-Befehl ist fehlgeschlagen:\r\n%s\r\n\r\nUrspr\u00FCngliche Fehlermeldung:\r\n%s",
     u"The following sql command has been failed:\r\n%s\r\n\r\nOriginal error message:\r\n%s"},
    {IDS_UNKNOWN_AUTH_METHOD, u"Unbekannte Authentifizierungsmethode: %s",
     u"Unknown authentication method: %s"},
    {IDS_TABLE_FOR_DOCDEF_NOT_FOUND,
     u"Die Datenbank enth\u00E4lt keine Dokumenttabelle %s f\u00FCr Dokumente des Typs %s.",
     u"Database doesn't containt document table %s for document with type %s."},
    {IDS_WRONG_USERNAME_OR_PASSWORD,
     u"Pr\u00FCfen Sie den eingegebenen Benutzernamen und geben Sie das "
     u"Kennwort erneut ein.",
     u"Check entered user name and type password again."},
    {IDS_SQL_QUERY_REFUSED, u"Die Anweisung der SQL-Abfrage wurde abgelehnt: %s",
     u"The statement of the SQL query was refused: %s"},
    {IDS_NO_ACTIVE_KEY_RANGE,
     u"F\u00FCr den Benutzer %s und die SegmentID %s ist keine aktiver Schl\u00FCsselbereich "
     u"definiert.\r\nBitte "
     u"wenden Sie sich an Ihren Administrator.",
     u"For user %s and segmentID %s no active key range is defined.\r\nPlease contact your Administrator."},
    {IDS_INVALID_ACTIVE_KEY_RANGE,
     u"Der aktive Schl\u00FCsselbereich des Benutzers %s und der SegmentID %s ist ung\u00FCltig.\r\nBitte "
     u"wenden Sie sich an Ihren Administrator.",
     u"Active key range for user %s and segmentID %s is invalid.\r\nPlease contact your Administartor."},
    {IDS_KEY_RANGE_USED_UP,
     u"Der dem Benutzer %s zugewiesene Schl\u00FCsselbereiche\r\nf\u00FCr das Dokument %s wurde "
     u"aufgebraucht.\r\nPlease contact your Administartor.",
     u"The key range assigned to user %s\r\nfor the document %s has been used up.\r\nPlease contact your "
     u"Administartor."},
    {IDS_KEY_RANGE_CHANGED_BY_OTHER_SESSIONS,
     u"Der aktive Schl\u00FCsselbereich des Benutzers %s und der SegmentID %s wird gerade von anderen "
     u"Sitzungen "
     u"ge\u00E4ndert; es wurde kein Schl\u00FCssel reserviert.",
     u"The active key range of user %s and segmentID %s is being changed by other sessions; no key was "
     u"reserved."},
    {IDS_OWNER_UPDATE_NEEDS_ADMIN, u"Nur ein Administrator darf die Besitzer von Dokumenten \u00E4ndern.",
     u"Only an administrator may change the owners of documents."},
    {IDS_REQUEST_NEEDS_ADMIN, u"Die Anfrage %s an %s verlangt einen Administrator.",
     u"Request %s of %s needs an administrator."},
    {IDS_KEY_RANGE_OF_ANOTHER_USER,
     u"Nur der Besitzer des Schl\u00FCsselbereichs %s - %s oder ein Administrator darf seinen aktuellen "
     u"Schl\u00FCssel setzen.",
     u"Only the owner of key range %s - %s or an administrator may set its current key."},
    {IDS_THES_ALREADY_LOCKED_BY_YOURSELF, u"Thesaurus '%s' ist bereits durch Sie selbst gesperrt",
     u"Thesaurus '%s' already locked by yourself"},
    {IDS_THES_LOCKED_BY_OTHER_USER,
     u"'%s' kann nicht gesperrt werden, weil es bereits durch Benutzer '%s' gesperrt ist.",
     u"'%s' cannot be locked because it is already locked by user '%s'."},
    {IDS_THES_UNLOCK_LOCKED_BY_OTHER,
     u"'%s' konnte nicht entsperrt werden, weil es in einer anderen Sitzung durch Benutzer '%s' gesperrt ist",
     u"Could not unlock '%s' because it's locked in another session by '%s' user"},
    {IDS_THES_LOCKED_CANNOT_CHANGE,
     u"Thesaurus '%s' kann nicht ge\u00E4ndert werden, weil er in einer anderen Sitzung durch Benutzer '%s' "
     u"gesperrt ist",
     u"Thesaurus '%s' cannot be changed because it is locked in another session by '%s' user"},
    {IDS_THES_CHANGE_NEEDS_RIGHT,
     u"Benutzer %s darf den Thesaurus %s nicht \u00E4ndern: das verlangt einen Administrator oder das "
     u"Schreibrecht auf die Tabelle KELMAR_THES.",
     u"User %s may not change thesaurus %s: that needs an administrator or the write right on table "
     u"KELMAR_THES."},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

} // namespace

// Gives the text for an id in the language that the resource lookup picks. Marks are not filled:
// for IDS_COULD_NOT_COMPARE_COLUMN_DOESNT_EXIST the result still has three %s, which the caller
// must supply in the order prefix, table, column. That order is the same in the German and the
// English text, so the caller need not know which one came back. The id and idText must belong to
// the same message, as nothing here compares them.
Textura::StringT<char16_t> LoadStringW(unsigned id, const char* idText)
{
    // The module is determined here, inside the library that registers the table, and not at the
    // place of the call. Callers therefore pass only the id and its text and need not know which
    // module holds the messages.
    return Textura::_DbgLoadResStrFromModuleW(PLATFORM_THIS_MODULE(), id, idText, "source\\kelmardb", 0);
}

} // namespace Private
} // namespace KelmarDB
