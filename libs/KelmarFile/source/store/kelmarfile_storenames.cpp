/*
 * Decides whether a document key or a table name can serve as one path component of the store, and
 * raises a localised error when it cannot. A side-effect-free test gives the verdict, and the
 * public function turns a refusal into an exception, so a caller has to run it before it builds a
 * path from the text.
 */
#include "kelmarfile_resources.h"

#include <kelmarfile_storenames.h>

#include <Faulter_Errors.h>

namespace KelmarFile {
namespace {

using String = Textura::StringT<char16_t>;

// `name` has to be lower case ASCII, because just `text` is folded: ".LOCK" matches ".lock".
bool EqualsAsciiIgnoringCase(const String& text, const char* name)
{
    int i = 0;
    for (; name[i] != '\0'; ++i) {
        if (i >= text.Length())
            return false;
        char16_t c = text[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != static_cast<char16_t>(name[i]))
            return false;
    }
    // The lengths must agree too, so ".lock2" does not match ".lock".
    return i == text.Length();
}

bool IsAcceptable(const String& text, StoreNamePart what)
{
    // The dot names would mean the folder itself or its parent.
    if (text.IsEmpty() || text == String(u".") || text == String(u".."))
        return false;
    for (const char* reserved : {".kelmar", ".kelmarstorage", ".lock"})
        if (EqualsAsciiIgnoringCase(text, reserved))
            return false;
    for (int i = 0; i < text.Length(); ++i) {
        const char16_t c = text[i];
        if (c < 0x20 || c == 0x7F || c == u'/' || c == u'\\')
            return false;
        // A colon is refused in keys alone; a table name "a:b" passes.
        if (c == u':' && what == StoreNamePart::DocumentKey)
            return false;
        // Surrogates must come in pairs: D83D DE00 passes and the index skips its second half,
        // while a lone D83D is refused.
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.Length() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return false;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

} // namespace

void CheckStoreNamePart(const String& text, StoreNamePart what)
{
    if (IsAcceptable(text, what))
        return;
    const String format = what == StoreNamePart::DocumentKey
                              ? Private::LoadStringW(Private::IDS_DOCUMENT_KEY_CANNOT_NAME_STORE_PATH,
                                                     "IDS_DOCUMENT_KEY_CANNOT_NAME_STORE_PATH")
                              : Private::LoadStringW(Private::IDS_TABLE_NAME_CANNOT_NAME_STORE_PATH,
                                                     "IDS_TABLE_NAME_CANNOT_NAME_STORE_PATH");
    Faulter::ThrowException(format.c_str(), text.SQuote());
}

} // namespace KelmarFile
