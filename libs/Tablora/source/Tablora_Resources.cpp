/*
 * Holds the German and English texts of the database layer's errors in one table and registers it
 * with the platform; LoadStringA then fetches a text by its id. A row gives the id, the German
 * text and the English text, in that order, so a new message needs an id in the header and a row
 * here. Texts with %d or %s serve as formats, so both languages must keep the same placeholders in
 * the same order: IDS_TABLE_HAS_NO_COLUMN takes the table first and the column second in either
 * one.
 */
#include "Tablora_Resources.h"

#include <Textura_Resources.h>

#include <platform/resources.h>

namespace Tablora {
namespace Private {

namespace {

// English is the layer's own language; its texts reach logs that administrators
// search for, so the English forms stay exactly as they were.
constexpr platform::ResourceString kStrings[] = {
    {IDS_MAX_CONNECTIONS_REACHED,
     u"Die H\u00F6chstzahl ge\u00F6ffneter Verbindungen ist erreicht. Es kann keine neue Verbindung erstellt "
     u"werden.",
     u"Maximum number of opened connections reached. Cannot create a new connection."},
    {IDS_COMMIT_WITHOUT_BEGIN,
     u"Transaction::Commit: \r\nEine Transaktion kann nicht best\u00E4tigt werden, bevor sie begonnen wurde",
     u"Transaction::Commit: \r\nCould not commit without first beginning the transaction"},
    {IDS_TRANSACTION_STARTED_TWICE,
     u"Transaction::StartTransaction - Dieselbe Transaktion kann nicht zweimal gestartet werden",
     u"Transaction::StartTransaction - Could not start the same transaction twice"},
    {IDS_BEGIN_WITHOUT_OPEN_CONNECTION,
     u"Die Transaktion kann nicht beginnen - DBConnection ist nicht ge\u00F6ffnet",
     u"Could not begin transaction - DBConnection is not open"},
    {IDS_RECORDSET_CANNOT_ADD,
     u"Dem DBRecordset-Objekt kann kein Datensatz hinzugef\u00FCgt werden. - DBRecordset unterst\u00FCtzt "
     u"das "
     u"Hinzuf\u00FCgen nicht.",
     u"Cannot add record to the DBRecordset object. - DBRecordset does not support adding."},
    {IDS_RECORDSET_CANNOT_DELETE,
     u"Aus dem DBRecordset-Objekt kann kein Datensatz gel\u00F6scht werden. - DBRecordset unterst\u00FCtzt "
     u"das "
     u"L\u00F6schen nicht.",
     u"Cannot delete record from DBRecordset object. - DBRecordset does not support deleting."},
    {IDS_PARAMETER_INDEX_NOT_FOUND, u"Der Parameter mit dem Index %d wurde nicht gefunden",
     u"Could not get parameter with index %d"},
    {IDS_PARAMETER_NAME_NOT_FOUND, u"Der Parameter mit dem Namen %s wurde nicht gefunden",
     u"Could not find parameter with name %s"},
    {IDS_PARAMETER_INDEX_NOT_DELETED, u"Der Parameter mit dem Index %d konnte nicht gel\u00F6scht werden",
     u"Could not delete parameter with index %d"},
    {IDS_PARAMETER_NAME_NOT_DELETED, u"Der Parameter mit dem Namen %s konnte nicht gel\u00F6scht werden",
     u"Could not delete parameter with name %s"},
    {IDS_PARAMETER_IS_NULL, u"Der Parameter %s ist leer", u"The parameter %s is null"},
    {IDS_PARAMETER_TYPE_NOT_SUPPORTED, u"%s: Der Parametertyp %s wird nicht unterst\u00FCtzt",
     u"%s: parameter type %s is not supported"},
    {IDS_TABLE_DOES_NOT_EXIST, u"Die Tabelle %s existiert nicht", u"Table %s does not exist"},
    {IDS_TABLE_HAS_NO_COLUMN, u"Die Tabelle %s hat keine Spalte %s", u"Table %s does not support column %s"},
    {IDS_UNKNOWN_DIALECT, u"Unbekannter Datenbankdialekt in der Verbindungszeichenfolge %s",
     u"Unknown database dialect in connection string %s"},
    {IDS_FIELD_INDEX_NOT_FOUND, u"Das Feld mit dem Index %d wurde nicht gefunden",
     u"Could not find field with index %d"},
    {IDS_FIELD_NAME_NOT_FOUND, u"Das Feld mit dem Namen %s wurde nicht gefunden",
     u"Could not find field with name %s"},
    {IDS_FIELD_NOT_BLOB, u"Das Feld %s enth\u00E4lt keinen BLOB", u"The field %s does not contain BLOB"},
    // the request service's "SQL" answer
    {IDS_SQL_REQUEST_NOT_ENABLED, u"Die SQL-Anfrage ist f\u00FCr diesen Dienst nicht freigegeben",
     u"The SQL request is not enabled for this service"},
    {IDS_SQL_REQUEST_REFUSED, u"Die SQL-Anfrage an URI %s wurde abgelehnt: %s",
     u"The SQL request to URI %s was refused: %s"},
    {IDS_SQL_NOT_SELECT, u"sie ist nicht eine einzige Anweisung, die mit SELECT beginnt",
     u"it is not one statement that begins with SELECT"},
    {IDS_SQL_SEPARATOR, u"sie enth\u00E4lt ein \";\" au\u00DFerhalb von Literalen und Namen",
     u"it holds a \";\" outside literals and quoted names"},
    {IDS_SQL_COMMENT, u"sie enth\u00E4lt einen Kommentar au\u00DFerhalb von Literalen und Namen",
     u"it holds a comment outside literals and quoted names"},
    {IDS_SQL_UNCLOSED, u"ein Literal, Name oder Kommentar wird nicht geschlossen",
     u"a literal, quoted name or comment is not closed"},
    {IDS_SQL_INTO, u"SELECT ... INTO legt eine Tabelle an", u"SELECT ... INTO creates a table"},
    {IDS_SQL_DOLLAR_QUOTE,
     u"sie enth\u00E4lt ein \"$\", das eine Zeichenkette in Dollar-Zeichen beginnen k\u00F6nnte",
     u"it holds a \"$\" that could begin a dollar-quoted string"},
    {IDS_SQL_ESCAPE_STRING, u"sie enth\u00E4lt eine Zeichenkette mit Escape-Folgen (E'...')",
     u"it holds an escape string (E'...')"},
    {IDS_BRACED_NAME_REFUSED,
     u"Der Tabellenname %s in geschweiften Klammern im SQL-Text %s ist nicht erlaubt: er k\u00F6nnte die "
     u"Anweisung ver\u00E4ndern",
     u"The table name %s in braces in the SQL text %s is not allowed: it could change the statement"},
    {IDS_BRACE_NOT_CLOSED, u"Im SQL-Text %s wird eine geschweifte Klammer \"{\" nicht geschlossen",
     u"The SQL text %s opens a brace \"{\" that it never closes"},
    {IDS_READ_ONLY_IN_TRANSACTION,
     u"Die Anweisung kann innerhalb einer laufenden Transaktion nicht schreibgesch\u00FCtzt ausgef\u00FChrt "
     u"werden",
     u"The statement cannot run read-only inside a running transaction"},
};

// Registration happens through the construction of this object, during the initialisation of the
// program's static objects. C++ leaves the order of that between source files open, so a static
// object elsewhere must not count on the texts being there yet. The table handed over has static
// storage and lasts as long as the program. Nothing else here refers to kStrings, so removing this
// object would leave the texts unregistered.
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

// The same name goes to the loader for every text, so it tells where the loading is done, not
// which caller asked; idText is what tells the requests apart.
constexpr const char kSource[] = "Tablora_Resources.cpp";

} // namespace

// The id comes twice, as a number and as its spelled name, and nothing here checks that the two
// agree, so both have to be changed together at a call. The result is a narrow string although the
// table holds UTF-16. Placeholders come back unfilled: a caller with values passes the text on to
// a formatting function, as the missing-table error does with the quoted table name.
Textura::StringT<char> LoadStringA(unsigned id, const char* idText)
{
    // The macro is expanded here, so the module is the one this source file is built into, the
    // same one that registers kStrings, and not the module of the caller.
    return Textura::_DbgLoadResStrFromModuleA(PLATFORM_THIS_MODULE(), id, idText, kSource, 0);
}

} // namespace Private
} // namespace Tablora
