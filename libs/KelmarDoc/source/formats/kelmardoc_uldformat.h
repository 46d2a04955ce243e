// What the ULD writer and reader must agree on: the code page of the 8-bit lines
// and the delimiters that join and split the occurrences of a repeated field.
#pragma once

#include <KelmarDef_FieldDef.h>
#include <KelmarDef_FieldDelimiters.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>

namespace KelmarDoc {
namespace Private {

// Wide text as bytes of the code page; characters it cannot hold become its
// substitute.
inline Textura::StringT<char> ToULDCodePage(int codePage, const Textura::StringT<char16_t>& text)
{
    Textura::StringT<char> bytes;
    bytes.CopyCP(static_cast<unsigned>(codePage), text.c_str(), text.Length());
    return bytes;
}

inline Textura::StringT<char16_t> FromULDCodePage(int codePage, const char* bytes, int count)
{
    Textura::StringT<char16_t> text;
    text.CopyCP(static_cast<unsigned>(codePage), bytes, count);
    return text;
}

// The delimiter characters of the field's rule ("&" without one), the rule's mode,
// and the main delimiter: the first of them above the space character, "&" when
// there is none.
struct ULDDelimiters
{
    Textura::StringT<char16_t> all;
    char16_t main = u'&';
    KelmarDef::DelimiterModeEnum mode = KelmarDef::dmNoBlank;

    explicit ULDDelimiters(const Holdwell::AutoPtrC<KelmarDef::FieldDef>& def)
    {
        vosk::ArrayT<char16_t> found;
        vosk::ArrayInserterT<char16_t> inserter(&found);
        KelmarDef::DelimiterHelper::FindDelimsForFieldDef(def, inserter, mode,
                                                          Textura::StringT<char16_t>(u"&"));
        bool haveMain = false;
        for (int i = 0; i < found.Count(); ++i) {
            all += found[i];
            if (!haveMain && found[i] > u' ') {
                main = found[i];
                haveMain = true;
            }
        }
    }

    bool Is(char16_t c) const
    {
        if (c == main)
            return true;
        for (int i = 0; i < all.Length(); ++i) {
            if (all[i] == c)
                return true;
        }
        return false;
    }

    bool Ends(const Textura::StringT<char16_t>& value) const
    {
        return !value.IsEmpty() && Is(value[value.Length() - 1]);
    }
};

} // namespace Private
} // namespace KelmarDoc
