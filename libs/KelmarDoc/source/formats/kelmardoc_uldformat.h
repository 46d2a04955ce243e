// What the ULD writer and reader must agree on: the code page of the 8-bit lines
// and the delimiters that join and split the occurrences of a repeated field.
#pragma once

#include <KelmarDef_FieldDef.h>
#include <KelmarDef_FieldDelimiters.h>
#include <Textura_String.h>
#include <platform/codepage.h>
#include <vosk_Arrays.h>

#include <cstdint>

namespace KelmarDoc {
namespace Private {

// Whether the code page writes the characters below 0x80 as the bytes of the same
// value, so that a text of them alone converts unit for unit.
inline bool KeepsAscii(int codePage)
{
    switch (platform::ResolveCodePage(static_cast<std::uint32_t>(codePage))) {
    case platform::kCp850:
    case platform::kCp1252:
    case platform::kCpAscii:
    case platform::kCpLatin1:
    case platform::kCpUtf8:
        return true;
    default:
        return false;
    }
}

// Wide text as bytes of the code page; characters it cannot hold become its
// substitute.
inline Textura::StringT<char> ToULDCodePage(int codePage, const Textura::StringT<char16_t>& text)
{
    Textura::StringT<char> bytes;
    const int length = text.Length();
    const char16_t* chars = text.c_str();
    int ascii = 0;
    while (ascii < length && chars[ascii] < 0x80)
        ++ascii;
    if (ascii == length && length > 0 && KeepsAscii(codePage)) {
        bytes.Alloc(length);
        char* out = bytes.str();
        for (int i = 0; i < length; ++i)
            out[i] = static_cast<char>(chars[i]);
        return bytes;
    }
    bytes.CopyCP(static_cast<unsigned>(codePage), chars, length);
    return bytes;
}

// Into `text`, whose block is used again when nobody shares it and it has room.
inline void FromULDCodePageInto(int codePage, const char* bytes, int count, Textura::StringT<char16_t>& text)
{
    int ascii = 0;
    while (ascii < count && static_cast<unsigned char>(bytes[ascii]) < 0x80)
        ++ascii;
    if (ascii == count && count > 0 && KeepsAscii(codePage)) {
        text.Alloc(count);
        char16_t* out = text.str();
        for (int i = 0; i < count; ++i)
            out[i] = static_cast<char16_t>(bytes[i]);
        return;
    }
    text.CopyCP(static_cast<unsigned>(codePage), bytes, count);
}

inline Textura::StringT<char16_t> FromULDCodePage(int codePage, const char* bytes, int count)
{
    Textura::StringT<char16_t> text;
    FromULDCodePageInto(codePage, bytes, count, text);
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
