#include "markwell_xmlencoding.h"

#include <vosk_XMLWriteStream.h>

#include <platform/codepage.h>

#include <cstring>

namespace Markwell {

const XMLEncoding DefaultXMLEncoding = XMLUTF8;

namespace {

// The text forms, indexed by value. Two entries: a table scan beats a hash map.
const char* const kNames[] = {"XMLUTF16", "XMLUTF8"};
const char16_t* const kWideNames[] = {u"XMLUTF16", u"XMLUTF8"};
constexpr int kCount = 2;

bool InRange(XMLEncoding value)
{
    return value >= 0 && value < kCount;
}

template <class c>
bool Lookup(const Textura::LightStringT<c>& text, const c* const* names, XMLEncoding& value)
{
    for (int i = 0; i < kCount; ++i) {
        const std::basic_string_view<c> name(names[i]);
        if (name == std::basic_string_view<c>(text.c_str(), static_cast<std::size_t>(text.Length()))) {
            value = static_cast<XMLEncoding>(i);
            return true;
        }
    }
    return false;
}

void AppendHex(std::u16string& out, unsigned value, int digits)
{
    static const char kDigits[] = "0123456789ABCDEF";
    out += u"&#x";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += static_cast<char16_t>(kDigits[(value >> shift) & 0xF]);
    out += u';';
}

// Appends the code units of `c`, read at `start` by ReadXMLChar.
void AppendChar(std::u16string& out, const char16_t* start, char32_t c)
{
    if (c >= 0x10000)
        out.append(start, 2);
    else
        out += static_cast<char16_t>(c);
}

} // namespace

Textura::StringT<char> EnumToStringA(XMLEncoding value)
{
    return InRange(value) ? Textura::StringT<char>(kNames[value]) : Textura::StringT<char>();
}

Textura::StringT<char16_t> EnumToStringW(XMLEncoding value)
{
    return InRange(value) ? Textura::StringT<char16_t>(kWideNames[value]) : Textura::StringT<char16_t>();
}

bool StringAToEnum(const Textura::LightStringT<char>& text, XMLEncoding& value)
{
    return Lookup(text, kNames, value);
}

bool StringWToEnum(const Textura::LightStringT<char16_t>& text, XMLEncoding& value)
{
    return Lookup(text, kWideNames, value);
}

Streams::TextWriteStreamT<char>& operator<<(Streams::TextWriteStreamT<char>& stream, XMLEncoding value)
{
    if (InRange(value))
        stream.WriteString(kNames[value]);
    return stream;
}

Streams::TextWriteStreamT<char16_t>& operator<<(Streams::TextWriteStreamT<char16_t>& stream,
                                                XMLEncoding value)
{
    if (InRange(value))
        stream.WriteString(kWideNames[value]);
    return stream;
}

void AppendEncoded(std::u16string& out, const char16_t* text, std::size_t length, bool encodeWhitespaces)
{
    const char16_t* p = text;
    const char16_t* end = text + length;
    while (p < end) {
        const char16_t* start = p;
        const char32_t c = vosk::ReadXMLChar(p, end);
        switch (c) {
        case '<':
            out += u"&lt;";
            continue;
        case '&':
            out += u"&amp;";
            continue;
        case '>':
            out += u"&gt;";
            continue;
        case '"':
            out += u"&quot;";
            continue;
        case '\r':
            out += u"&#x0d;";
            continue;
        case '\n':
            out += u"&#x0a;";
            continue;
        case ';':
            out += u"&#x3b;";
            continue;
        case ' ':
            if (encodeWhitespaces) {
                out += u"&#x20;";
                continue;
            }
            break;
        default:
            break;
        }
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
            AppendHex(out, c, 2);
        else if (c >= 0xE000 && c <= 0xF8FF)
            AppendHex(out, c, 4);
        else
            AppendChar(out, start, c);
    }
}

void AppendSanitized(std::u16string& out, const char16_t* text, std::size_t length)
{
    const char16_t* p = text;
    const char16_t* end = text + length;
    while (p < end) {
        const char16_t* start = p;
        AppendChar(out, start, vosk::ReadXMLChar(p, end));
    }
}

void WriteUTF8(Streams::TextWriteStreamT<char>& out, const char16_t* text, std::size_t length)
{
    if (length == 0)
        return;
    const std::string bytes = platform::Encode(65001, std::u16string_view(text, length));
    out.WriteString(bytes.data(), static_cast<int>(bytes.size()));
}

void WriteEncodedUTF16(const Textura::LightStringT<char16_t>& text, Streams::TextWriteStreamT<char16_t>& out,
                       bool encodeWhitespaces)
{
    if (text.Length() == 0)
        return;
    std::u16string escaped;
    AppendEncoded(escaped, text.c_str(), static_cast<std::size_t>(text.Length()), encodeWhitespaces);
    out.WriteString(escaped.data(), static_cast<int>(escaped.size()));
}

void WriteEncodedUTF16(const Textura::LightStringT<char16_t>& text,
                       const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& out,
                       bool encodeWhitespaces)
{
    WriteEncodedUTF16(text, *out, encodeWhitespaces);
}

void WriteEncodedUTF8(std::u16string& scratch, const Textura::LightStringT<char16_t>& text,
                      Streams::TextWriteStreamT<char>& out, bool encodeWhitespaces)
{
    scratch.clear();
    AppendEncoded(scratch, text.c_str(), static_cast<std::size_t>(text.Length()), encodeWhitespaces);
    WriteUTF8(out, scratch.data(), scratch.size());
}

void WriteEncodedUTF8(std::u16string& scratch, const Textura::LightStringT<char16_t>& text,
                      const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& out, bool encodeWhitespaces)
{
    WriteEncodedUTF8(scratch, text, *out, encodeWhitespaces);
}

void _WriteEncodedUTF8(const Textura::LightStringT<char16_t>& text, Streams::TextWriteStreamT<char>& out,
                       bool encodeWhitespaces)
{
    std::u16string scratch;
    WriteEncodedUTF8(scratch, text, out, encodeWhitespaces);
}

void _WriteEncodedUTF8(const Textura::LightStringT<char16_t>& text,
                       const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& out, bool encodeWhitespaces)
{
    _WriteEncodedUTF8(text, *out, encodeWhitespaces);
}

} // namespace Markwell
