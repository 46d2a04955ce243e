/*
 * Defines the exported error texts and the keep-alive interval. One macro table is expanded three
 * times: into empty string objects, into the rows of German and English resource strings, and into
 * one load per object. The steps run during the library's static initialisation, in the order
 * written here. The language is chosen at that moment, and the objects keep it afterwards.
 */
#include "KelmarNetBase_Errors.h"

#include <Textura_Resources.h>

#include <platform/resources.h>

// One row per text, in the order of the exports and of loading: the object, its
// string id, the id's name, and the German and English text.
#define KELMARNET_ERROR_TEXTS(X)                                                                             \
    X(ERROR_NO_ERROR, 1001, u"Kein Fehler.", u"No Error.")                                                   \
    X(ERROR_ALREADYLOGGEDON, 1002, u"Der Benutzer ist bereits angemeldet.", u"User is already logged on.")   \
    X(ERROR_BAD_PASSWORD, 1003, u"Falsches Benutzerkennwort.", u"Wrong user password.")                      \
    X(ERROR_BAD_REQUEST, 1004, u"Ung\u00FCltige Anfrage: %s.", u"Bad Request: %s.")                          \
    X(ERROR_DOCUMENT_NOT_FOUND, 1005, u"Das Dokument mit dem Schl\u00FCssel %s ist nicht in der Datenbank.", \
      u"Document with key %s is not found in database.")                                                     \
    X(ERROR_DOCUMENTLOCKED, 1006, u"Das Dokument ist von einem anderen Benutzer gesperrt.",                  \
      u"Document is locked by another user.")                                                                \
    X(ERROR_INDEX_NOT_FOUND, 1007, u"Der Index mit IndexID=%s ist nicht in der Datenbank registriert.",      \
      u"Index with IndexID=%s is not registered in database.")                                               \
    X(ERROR_INDEX_FILE_NOT_FOUND, 1008, u"Die Indexdatei %s ist auf dem Server-Rechner nicht vorhanden.",    \
      u"Index file %s is not found on server machine.")                                                      \
    X(ERROR_OUTOFKEYRANGE, 1009, u"Au\u00DFerhalb des Schl\u00FCsselbereichs.", u"Out of key range.")        \
    X(ERROR_SERVERBUSY, 1010,                                                                                \
      u"Der Server ist ausgelastet. Die H\u00F6chstzahl angemeldeter Benutzer ist \u00FCberschritten.",      \
      u"Server is busy. Maximal number of connected users is exceeded.")                                     \
    X(ERROR_SERVERDOESNOTANSWERPROPERLY, 1011, u"Der Server antwortet nicht ordnungsgem\u00E4\u00DF.",       \
      u"Server does not answer properly.")                                                                   \
    X(ERROR_SERVERDOESNOTRESPOND, 1012, u"Kelmar-Server antwortet nicht.",                                   \
      u"Kelmar-Server does not respond.")                                                                    \
    X(ERROR_SERVERERROR, 1013, u"Serverfehler.", u"Server error.")                                           \
    X(ERROR_SESSIONEXPIRED, 1014, u"Die Sitzung ist abgelaufen.", u"Session Expired.")                       \
    X(ERROR_TASKSTILLRUNNING, 1015, u"Die Aufgabe l\u00E4uft noch.", u"Task is still running.")              \
    X(ERROR_UNAUTHORIZED_REQUEST, 1016, u"Die Anfrage ist nicht berechtigt: %s.",                            \
      u"Request is not authorized: %s.")                                                                     \
    X(ERROR_UNKNOWN_ERROR, 1017, u"Unbekannter Fehler.", u"Unknown error.")                                  \
    X(ERROR_UNKNOWN_USER_NAME, 1018, u"Der Benutzername %s ist nicht in der Datenbank registriert.",         \
      u"User name %s is not registered in database.")                                                        \
    X(ERROR_UNRECOGNIZED_REQUEST, 1019, u"Die Anfrage wird nicht erkannt: %s.",                              \
      u"Request is not recognized: %s.")                                                                     \
    X(ERROR_BAD_AUTHENTICATION, 1000,                                                                        \
      u"Pr\u00FCfen Sie den Benutzernamen und geben Sie das Kennwort erneut ein.",                           \
      u"Check entered user name and type password again.")                                                   \
    X(ERROR_BAD_AUTHENTICATION_METHOD, 1020, u"Die Anmeldemethode %s ist unbekannt oder nicht erlaubt.",     \
      u"Authentication method %s unknown or not allowed.")                                                   \
    X(ERROR_PROXYSERVERDOESNOTRESPOND, 1021, u"Der Proxy-Server antwortet nicht.",                           \
      u"Proxy server does not respond.")                                                                     \
    X(ERROR_SERVER_IS_SHUTTING_DOWN, 1022,                                                                   \
      u"Kelmar-Server wird heruntergefahren.\r\nBitte sichern Sie Ihre Daten und schlie\u00DFen Sie Kelmar", \
      u"Kelmar-Server is shutting down.\r\nPlease save your data and close Kelmar")                          \
    X(ERROR_SERVER_INDEXER_THREAD_STOPPED, 1023,                                                             \
      u"Es gibt ein Problem mit dem Indexdienst. Die Indexsuche ist zurzeit nicht verf\u00FCgbar.",          \
      u"There is some problem with index service. Index-search functionality is not availbale now.")         \
    X(ERROR_CLIENT_NOT_CONNECTED, 1024, u"Der Client ist nicht verbunden.", u"Client is not connected.")     \
    X(ERROR_NO_RESERVED_CONNECTION_1, 1025, u"Keine reservierte Verbindung f\u00FCr Thread 0x%x gefunden.",  \
      u"Cannot find reserved connection for thread 0x%x.")                                                   \
    X(ERROR_NO_RESERVED_CONNECTION_2, 1026,                                                                  \
      u"Keine reservierte Verbindung f\u00FCr Thread 0x%x, Anfrage %s, gefunden.",                           \
      u"Cannot find reserved connection for thread 0x%x, request %s.")

namespace KelmarNet {

// Each row becomes one empty string object in KelmarNet; the id and both texts are ignored in this
// expansion. The row with id 1001 gives Textura::StringT<char> ERROR_NO_ERROR; and kLoader assigns
// its text later.
#define KELMARNET_ERROR_OBJECT(object, id, german, english) Textura::StringT<char> object;
// The ids run from 1001 to 1019, then 1000, then 1020 to 1026, which makes 27 objects. A row's
// place does not affect which text an object gets, because the lookup goes by id.
KELMARNET_ERROR_TEXTS(KELMARNET_ERROR_OBJECT)
#undef KELMARNET_ERROR_OBJECT

const Chronel::TimeSpan KELMAR_KEEPALIVE_INTERVAL = [] {
    // A lambda builds the value because the interval is set through a member function while the
    // exported object is const. The 60.0 seconds read back as 60000 milliseconds.
    Chronel::TimeSpan interval;
    interval.SetAsSeconds(60.0);
    return interval;
}();

namespace {

// Turns a row into id, German text, English text. Only the position tells the two languages apart
// here, so the order must match the members of platform::ResourceString.
#define KELMARNET_ERROR_STRING(object, id, german, english) {id, german, english},
// Being constexpr, the table is complete before any constructor in the library runs, and a row
// that is not a constant expression does not compile.
constexpr platform::ResourceString kStrings[] = {KELMARNET_ERROR_TEXTS(KELMARNET_ERROR_STRING)};
#undef KELMARNET_ERROR_STRING
// Makes the rows available to the string lookup. English is the table's own language, used when no
// language setting picks another.
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

constexpr const char* kSource = "source\\kelmarnetbase_errors";

// Fills the texts once the table above is registered (the objects and the table
// are defined before it in this file, so they are constructed first). A missing
// id throws the resource-loading error and fails the library's load.
struct ErrorTextLoader
{
    ErrorTextLoader()
    {
        // The module this code is linked into, not the program using it: strings are looked up by
        // module as well as by id.
        const platform::HMODULE module = PLATFORM_THIS_MODULE();
// The object's name serves twice, as the target of the assignment and, turned into text, as the
// name of the id. The row with id 1001 loads into ERROR_NO_ERROR under the name
// "IDS_ERROR_NO_ERROR". The row's own texts are unused here, since the lookup picks the language.
#define KELMARNET_ERROR_LOAD(object, id, german, english)                                                    \
    object = Textura::_DbgLoadResStrFromModuleA(module, id, "IDS_" #object, kSource, __LINE__);
        // The whole table expands at this one place, so __LINE__ is the same number in each call;
        // the id and its name tell one load from another.
        KELMARNET_ERROR_TEXTS(KELMARNET_ERROR_LOAD)
#undef KELMARNET_ERROR_LOAD
    }
};
// Constructing this object does the loading; nothing reads it afterwards. Texts with placeholders
// such as %s or 0x%x are stored unformatted, and whoever reports the error supplies the arguments.
const ErrorTextLoader kLoader;

} // namespace

} // namespace KelmarNet
