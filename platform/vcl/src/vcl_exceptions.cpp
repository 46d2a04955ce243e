/*
 * Keeps the German and English error texts and builds the exceptions that carry them. The table is
 * registered when this file's statics are initialised; ResText then loads a text by its id, and
 * the throwing functions format it or use it as it stands. For operating system failures the
 * numeric code goes both into the text and into the exception, so that a handler can test it
 * without parsing the message.
 */
#include "platform/vcl/vcl_exceptions.h"

#include "vcl_resources.h"

#include <Faulter_Errors.h>

#include <platform/resources.h>
#include <platform/syserror.h>

namespace Vcl {
namespace Private {
namespace {

// Both texts of a row need the same placeholders in the same order, because one argument list
// serves whichever language is loaded: IDS_PARSE_ERROR takes a string and then a number in either.
constexpr platform::ResourceString kStrings[] = {
    {IDS_OPERATION_ABORTED, u"Vorgang abgebrochen", u"Operation aborted"},
    {IDS_OS_ERROR, u"Systemfehler.  Code: %d.\r\n%s", u"System Error.  Code: %d.\r\n%s"},
    {IDS_UNKNOWN_OS_ERROR, u"Ein Aufruf einer Betriebssystemfunktion ist fehlgeschlagen",
     u"A call to an OS function failed"},
    {IDS_ASSIGN_ERROR, u"%s kann nicht zu %s zugewiesen werden", u"Cannot assign a %s to a %s"},
    {IDS_READ_ONLY_PROPERTY, u"Eigenschaft ist schreibgesch\u00FCtzt", u"Property is read-only"},
    {IDS_INVALID_PROPERTY_VALUE, u"Ung\u00FCltiger Eigenschaftswert", u"Invalid property value"},
    {IDS_INVALID_PROPERTY_ELEMENT, u"Ung\u00FCltiges Eigenschaftselement: %s",
     u"Invalid property element: %s"},
    {IDS_UNKNOWN_PROPERTY, u"Eigenschaft %s existiert nicht", u"Property %s does not exist"},
    {IDS_INVALID_PROPERTY_TYPE, u"Ung\u00FCltiger Eigenschaftstyp: %s", u"Invalid property type: %s"},
    {IDS_INVALID_NAME, u"'%s' ist kein g\u00FCltiger Komponentenname", u"'%s' is not a valid component name"},
    {IDS_DUPLICATE_NAME, u"Eine Komponente mit der Bezeichnung %s existiert bereits",
     u"A component named %s already exists"},
    {IDS_CLASS_NOT_FOUND, u"Klasse %s nicht gefunden", u"Class %s not found"},
    {IDS_DUPLICATE_CLASS, u"Eine Klasse mit der Bezeichnung %s existiert bereits",
     u"A class named %s already exists"},
    {IDS_LIST_INDEX_ERROR, u"Listenindex \u00FCberschreitet das Maximum (%d)",
     u"List index out of bounds (%d)"},
    {IDS_DUPLICATE_STRING, u"Stringliste erlaubt keine Duplikate", u"String list does not allow duplicates"},
    {IDS_SORTED_LIST_ERROR, u"Operation bei sortierten Listen nicht erlaubt",
     u"Operation not allowed on sorted list"},
    {IDS_INVALID_CAST, u"Ung\u00FCltige Typumwandlung", u"Invalid class typecast"},
    {IDS_READ_ERROR, u"Stream-Lesefehler", u"Stream read error"},
    {IDS_WRITE_ERROR, u"Stream-Schreibfehler", u"Stream write error"},
    {IDS_SEEK_ERROR, u"Stream-Positionierungsfehler", u"Stream seek error"},
    {IDS_SEEK_NOT_IMPLEMENTED, u"%s.Seek nicht implementiert", u"%s.Seek not implemented"},
    {IDS_MEMORY_STREAM_ERROR, u"Kein Speicher beim Erweitern eines Memory-Streams",
     u"Out of memory while expanding memory stream"},
    {IDS_FOPEN_ERROR, u"Datei %s kann nicht ge\u00F6ffnet werden", u"Cannot open file %s"},
    {IDS_FCREATE_ERROR, u"Datei %s kann nicht erstellt werden", u"Cannot create file %s"},
    {IDS_RES_NOT_FOUND, u"Ressource %s nicht gefunden", u"Resource %s not found"},
    {IDS_CANT_WRITE_RESOURCE_STREAM,
     u"In einen schreibgesch\u00FCtzten Ressourcen-Stream kann nicht geschrieben werden",
     u"Can't write to a read-only resource stream"},
    {IDS_INVALID_STREAM_FORMAT, u"Ung\u00FCltiges Stream-Format", u"Invalid stream format"},
    {IDS_INVALID_PROPERTY_PATH, u"Ung\u00FCltiger Eigenschaftspfad", u"Invalid property path"},
    {IDS_PROPERTY_READ_ERROR, u"Fehler beim Lesen von %s.%s: %s", u"Error reading %s.%s: %s"},
    {IDS_ANCESTOR_NOT_FOUND, u"Vorfahr f\u00FCr '%s' nicht gefunden", u"Ancestor for '%s' not found"},
    {IDS_PARSE_ERROR, u"%s in Zeile %d", u"%s on line %d"},
    {IDS_IDENTIFIER_EXPECTED, u"Bezeichner erwartet", u"Identifier expected"},
    {IDS_STRING_EXPECTED, u"String erwartet", u"String expected"},
    {IDS_NUMBER_EXPECTED, u"Zahl erwartet", u"Number expected"},
    {IDS_CHAR_EXPECTED, u"'%s' erwartet", u"'%s' expected"},
    {IDS_SYMBOL_EXPECTED, u"%s erwartet", u"%s expected"},
    {IDS_INVALID_BINARY, u"Ung\u00FCltiger Bin\u00E4rwert", u"Invalid binary value"},
    {IDS_INVALID_STRING, u"Ung\u00FCltige String-Konstante", u"Invalid string constant"},
};
// The constructor does the registering, so a text asked for by another file's static initialiser
// may be looked up too early.
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

} // namespace

// The result is a temporary string. A caller that passes its c_str() on has to use the pointer
// within the same full expression, as the _Format calls do.
AnsiString ResText(ResourceId id)
{
    return Textura::_LoadResStrFromModuleA(PLATFORM_THIS_MODULE(), id);
}

} // namespace Private

Exception::Exception(AnsiString message, int helpContext)
    : m_message(static_cast<AnsiString&&>(message)), m_helpContext(helpContext)
{}

const char* Exception::what() const noexcept
{
    // An empty message yields a literal, so the result does not depend on what c_str() gives for
    // an empty string.
    return m_message.IsEmpty() ? "" : m_message.c_str();
}

void Abort()
{
    Private::ErrRes<EAbort>(Private::IDS_OPERATION_ABORTED);
}

AnsiString SysErrorMessage(std::uint32_t code)
{
    char text[Faulter::kMessageBufferSize];
    const int length = Faulter::GetSysMessage(text, sizeof text, code);
    return AnsiString(text, length);
}

void RaiseLastOSError()
{
    // The last error is read before a text is loaded or formatted, since either step could
    // overwrite it.
    RaiseLastOSError(platform::GetLastError());
}

void RaiseLastOSError(std::uint32_t code)
{
    // Code 5 gives "System Error.  Code: 5." and, on the next line, the system's text for 5; code
    // 0 gives the general sentence without a number. The cast suits %d, so codes from 0x80000000
    // up print as negative: 0x80004005 appears as -2147467259.
    EOSError error(code != 0 ? AnsiString::_Format(Private::ResText(Private::IDS_OS_ERROR).c_str(),
                                                   static_cast<int>(code), SysErrorMessage(code))
                             : Private::ResText(Private::IDS_UNKNOWN_OS_ERROR));
    error.SetErrorCode(code);
    throw error;
}

} // namespace Vcl
