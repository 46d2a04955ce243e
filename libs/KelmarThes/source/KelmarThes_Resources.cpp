/*
 * Keeps the library's error texts in German and English and loads one by its number, wide or
 * narrow. The table is registered when the module's static objects are constructed, and both
 * loaders then look the number up in this module's resources.
 */
#include "KelmarThes_Resources.h"

#include <Textura_Resources.h>

#include <platform/resources.h>

namespace KelmarThes {
namespace Private {

namespace {

// Each row holds the number, the German text and the English text. Callers fill the placeholders
// by position, so both languages need the same ones in the same order: IDS_PATH_TOO_LONG takes %s,
// then %d in each.
constexpr platform::ResourceString kStrings[] = {
    {IDS_NOT_UNIQUE_DESC_NAME,
     u"Thesaurusknoten mit Name=%s kann nicht hinzugefügt werden, weil dieser Name bereits von einem anderen "
     u"Knoten verwendet wird.",
     u"Thesaurus node with Name=%s cannot be added, because this Name already used by another node."},
    {IDS_INCONSISTENT_THES_DATA, u"Thesaurus kann nicht geladen werden. Die Daten sind inkonsistent.",
     u"Thesaurus cannot be loaded. Data are inconsistent."},
    {IDS_THE_SAME_PARENT, u"'%s' kann nicht sein eigener Vorgänger sein.",
     u"'%s' cannot be own predecessor."},
    {IDS_LOOP_REFERENCE,
     u"'%s' kann nicht Nachfolger von '%s' sein, weil der erste bereits Vorgänger des letzten ist.",
     u"'%s' cannot be descendant of '%s', because the first already ancestor of the last."},
    {IDS_NODE_DETACHED,
     u"Thesaurusknoten mit ID=%s gehört keinem Thesaurus mehr an; er muss neu gelesen werden.",
     u"Thesaurus node with ID=%s is no longer part of a thesaurus; read it again."},
    {IDS_THESAURUS_DETACHED,
     u"Thesaurus mit Namen=%s gehört keinem Thesaurusdienst mehr an; er muss neu geholt werden.",
     u"Thesaurus with Name=%s no longer belongs to a thesaurus service; get it again."},
    {IDS_UNKNOWN_LINK_TYPE, u"Unbekannter Verknüpfungstyp %s zwischen ID_FROM = %s und ID_TO = %s.",
     u"Unknown link type %s between ID_FROM = %s and ID_TO = %s."},
    {IDS_PATH_TOO_LONG, u"Ein Pfad des Thesaurusknotens mit ID=%s ist länger als %d Knoten.",
     u"A path of thesaurus node with ID=%s is longer than %d nodes."},
    {IDS_TOO_MANY_PATHS, u"Thesaurusknoten mit ID=%s hat mehr als %d Pfade.",
     u"Thesaurus node with ID=%s has more than %d paths."},
};
// Nothing here refers to this object by name; constructing it is its whole use.
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

constexpr const char* kSource = "source\\kelmarthes_thesaurus";

} // namespace

// No values are passed in, so the text comes back with its placeholders still unfilled.
Textura::StringT<char16_t> LoadStringW(unsigned id, const char* idText)
{
    return Textura::_DbgLoadResStrFromModuleW(PLATFORM_THIS_MODULE(), id, idText, kSource, 0);
}

// KELMARTHES_LOADSTRINGA(IDS_LOOP_REFERENCE) arrives here as 1003 and "IDS_LOOP_REFERENCE".
Textura::StringT<char> LoadStringA(unsigned id, const char* idText)
{
    return Textura::_DbgLoadResStrFromModuleA(PLATFORM_THIS_MODULE(), id, idText, kSource, 0);
}

} // namespace Private
} // namespace KelmarThes
