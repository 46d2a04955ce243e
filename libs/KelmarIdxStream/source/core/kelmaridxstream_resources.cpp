#include "kelmaridxstream_resources.h"

#include <Textura_Resources.h>

#include <platform/resources.h>

namespace KelmarIdxStream {
namespace Private {
namespace {

// Ordered by id; entries added by later units go in their place.
constexpr platform::ResourceString kStrings[] = {
    {IDS_INDEX_SORT_DOC_KEYS, u"Dokumentschl\u00FCssel werden sortiert...", u"Sorting document keys..."},
    {IDS_INDEX_SAVE_DOC_KEYS, u"Dokumentschl\u00FCssel werden gespeichert...", u"Saving document keys..."},
    {IDS_INDEX_SORT_BLOCK_KEYS, u"Blockschl\u00FCssel werden sortiert...", u"Sorting block keys..."},
    {IDS_INDEX_SAVE_BLOCK_KEYS, u"Blockschl\u00FCssel werden gespeichert...", u"Saving block keys..."},
    {IDS_INDEX_SORT_DESCR, u"Deskriptoren werden sortiert...", u"Sorting descriptors..."},
    {IDS_INDEX_SAVE_DESCR, u"Deskriptoren werden gespeichert...", u"Saving descriptors..."},
    {IDS_INDEX_SORT_DESCR_BY_DOC, u"Deskriptoren werden nach Dokumentinfo sortiert...",
     u"Sorting descriptors by document info..."},
    {IDS_INDEX_SAVE_DESCR_BY_DOC, u"Deskriptoren werden nach Dokumentinfo gespeichert...",
     u"Saving descriptors by document info..."},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

} // namespace

Textura::StringT<char16_t> LoadStringW(unsigned id, const char* idText)
{
    return Textura::_DbgLoadResStrFromModuleW(PLATFORM_THIS_MODULE(), id, idText, "source\\kelmaridxstream",
                                              0);
}

} // namespace Private
} // namespace KelmarIdxStream
