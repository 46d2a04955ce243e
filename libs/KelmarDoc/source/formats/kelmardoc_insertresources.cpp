/*
 * Registers the German and English texts used when blocks and fields are inserted or pasted, and
 * builds two ready messages about missing field definitions. Those two take their format from the
 * formats' table, not from the table registered here, and fill it with quoted ids.
 */
#include "kelmardoc_insertresources.h"
#include "kelmardoc_formatsresources.h"
#include "kelmardoc_xmlreadhelpers.h"

#include <platform/resources.h>

namespace KelmarDoc::Private {

namespace {

// Arguments are matched to placeholders by position and type, so a change in one language must be
// made in the other too. The nesting text takes a string and then an unsigned number; the
// key-field text takes the field's TagID before the block's key.
constexpr platform::ResourceString kStrings[] = {
    {IDS_ERR_CANNOT_PASTE_KEY_FIELD,
     u"Das Feld mit TagID=%s kann nicht in den Block mit Schlüssel=%s eingefügt werden, weil es ein "
     u"Schlüsselfeld ist.",
     u"You can't paste field with TagID=%s to block with key=%s because it's a key field."},
    {IDS_CANT_COPY_BLOCK_TO_ITSELF,
     u"Ein Block kann nicht in sich selbst oder in einen seiner Unterblöcke kopiert werden.",
     u"You can't copy block into itself or into descendant blocks."},
    {IDS_NESTED_LEVEL_EXCEEDING,
     u"Die verlangte Dokumentstruktur überschreitet die erlaubte Schachtelungstiefe.\r\nTiefste "
     u"BlockDefID: %s\r\nHöchste erlaubte Ebene: %u.",
     u"Required document structure exceeds allowed nested level.\r\nDeepest BlockDefID: %s\r\nMaximal "
     u"allowed level is: %u."},
    {IDS_DOCUMENT, u"Dokument", u"Document"},
    {IDS_BLOCK, u"Block", u"Block"},
    {IDS_FIELD, u"Feld", u"Field"},
    {IDS_REPEATED_GROUP, u"Wiederholte Gruppe", u"Repeated group"},
    {IDS_BLOCK_TYPE_NOT_DEFINED, u"Block-Typ %s ist nicht definiert.", u"Block type %s is not defined."},
    {IDS_FRAGMENT_ROOT_EXPECTED, u"Das Element %s kann nicht eingefügt werden: erwartet wird ein Element %s.",
     u"Element %s cannot be pasted: an element %s is expected."},
    {IDS_FRAGMENT_HOLDS_SEVERAL_ROOTS,
     u"Der eingefügte Text enthält mehr als ein Element %s auf oberster Ebene.",
     u"The pasted text holds more than one top-level element %s."},
};
const platform::ResourceRegistration kResources(kStrings, platform::kLangIdEnglish);

} // namespace

// The parameters come as segment, then tag, while the text names the tag first, so the two change
// places in the format call.
Textura::StringT<char16_t> FieldDefNotFoundInSegmentText(const Textura::StringT<char16_t>& segmentID,
                                                         const Textura::StringT<char16_t>& tagID)
{
    const Textura::StringT<char16_t> format = KELMARDOC_FORMATS_STRING(IDS_FIELD_DEF_IS_NOT_FOUND_IN_SEGMENT);
    // Both languages place the tag before the segment, so one argument order serves whichever text
    // was loaded.
    return Textura::StringT<char16_t>::_Format(format.c_str(), tagID.SQuote(), segmentID.SQuote());
}

// For parent "10" and tag "20" the message speaks of the definition 20 that is not found in the
// definition 10.
Textura::StringT<char16_t> FieldDefNotFoundInFieldDefText(const Textura::StringT<char16_t>& parentTagID,
                                                          const Textura::StringT<char16_t>& tagID)
{
    const Textura::StringT<char16_t> format =
        KELMARDOC_FORMATS_STRING(IDS_FIELD_DEF_IS_NOT_FOUND_IN_FIELD_DEF);
    // The missing tag fills the first placeholder and the parent the second, the reverse of the
    // parameter order.
    return Textura::StringT<char16_t>::_Format(format.c_str(), tagID.SQuote(), parentTagID.SQuote());
}

} // namespace KelmarDoc::Private
