/*
 * Keeps the German and English message texts of the library in one constant table, registers it
 * through a static object and loads single texts by id. Callers such as the section parser and the
 * synonym reader fetch a text with LoadStringW and throw it as an error.
 */
#include "KelmarIdx_Resources.h"

#include <KelmarIdx_TermUnit.h>

#include <Textura_Resources.h>

#include <platform/resources.h>

namespace KelmarIdx {

// Separates an index's label from its id.
const Textura::LightStringT<char16_t> g_strIndexIDDelimiter(u"@");

namespace Private {
namespace {

// Ordered by id; entries added by later units go in their place.
constexpr platform::ResourceString kStrings[] = {
    {IDS_ERR_RING_DUPLICATE_SYNONYM_WORD, u"Doppeltes Synonym %s im Synonymring %s gefunden",
     u"Duplicate synonym word %s found in SynonymRing %s"},
    {IDS_ERR_GLOBAL_DUPLICATE_SYNONYM_WORD, u"Doppeltes Synonym %s in den Synonymringen %s und %s gefunden",
     u"Duplicate synonym word %s found in SynonymRings %s and %s"},
    {IDS_ERR_DUPLICATE_STOPWORD, u"Doppeltes Stoppwort %s gefunden", u"Duplicate stop word %s found"},
    {IDS_ERR_DUPLICATE_POSITIVEWORD, u"Doppeltes Positivwort %s gefunden",
     u"Duplicate positive word %s found"},
    {IDS_NO_INDEX_SECTION_ID,
     u"Fehler: kein Indexabschnitt - unterst\u00FCtzt wird das Format 'Bezeichnung' oder 'Bezeichnung[ID]' ",
     u"Error: there is no indexsection - supported format is 'label' or 'label[id]' "},
    {IDS_ERR_DATE_EXPECTED, u"Ung\u00FCltige Eingabe. Ein Datum wird erwartet.",
     u"Invalid input. Date format is expected."},
};
// Callers fill the %s places without knowing the language, so both texts of an entry must take the
// same arguments in the same order.
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

} // namespace

Textura::StringT<char16_t> LoadStringW(unsigned id, const char* idText)
{
    return Textura::_DbgLoadResStrFromModuleW(PLATFORM_THIS_MODULE(), id, idText, "source\\kelmaridx", 0);
}

} // namespace Private
} // namespace KelmarIdx
