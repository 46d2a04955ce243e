/*
 * Converts XMLEncoding values to and from their names, and turns UTF-16 text into escaped or
 * merely sanitized XML text in UTF-16 or UTF-8. Escape and Sanitize are templates over the output
 * string; the Put and PutChar overloads supply the difference between the two encodings. The
 * Append functions add to a string they are given, while the WriteEncoded functions build the
 * result in a buffer and send it to a stream in one call. For UTF-8 that buffer is an XMLScratch,
 * either the caller's or a local one.
 */
#include "markwell_xmlencoding.h"

#include <vosk_XMLWriteStream.h>

#include <cstring>

namespace Markwell {

const XMLEncoding DefaultXMLEncoding = XMLUTF8;

namespace {

// The text forms, indexed by value. Two entries: a table scan beats a hash map.
const char* const kNames[] = {"XMLUTF16", "XMLUTF8"};
// Must keep the order of kNames and of the enum values, because Lookup turns a position in the
// table into an XMLEncoding.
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
    // Matching is exact and case-sensitive: xmlutf8 and XMLUTF are both refused, and value then
    // keeps what it held.
    return false;
}

// Code units below 0x80 that need more than copying: 1 for the fixed references,
// 2 for a control character (tab and the forbidden ones), 3 for the space.
constexpr unsigned char kAsciiClass[0x80] = {
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 2, 2, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, // 0x00
    3, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 0, // 0x20
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // 0x40
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, // 0x60
};

void Put(std::u16string& out, const char* ascii)
{
    for (; *ascii; ++ascii)
        out += static_cast<char16_t>(*ascii);
}

void Put(std::string& out, const char* ascii)
{
    out += ascii;
}

// The code point `c`, read at `start`: UTF-16 as it stood, or UTF-8.
void PutChar(std::u16string& out, const char16_t* start, char32_t c)
{
    // From 0x10000 up the character took two units in the source, so the pair is copied from
    // start. Below that start is not read, which lets Escape pass null with 0xFFFD.
    if (c >= 0x10000)
        out.append(start, 2);
    else
        out += static_cast<char16_t>(c);
}

void PutChar(std::string& out, const char16_t*, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // U+00E9 gives C3 A9: the upper bits, 0x03, go into the first byte and the low six, 0x29,
        // into the second.
        const char bytes[] = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
        out.append(bytes, 2);
    } else if (c < 0x10000) {
        // U+20AC splits into 0x2, 0x02 and 0x2C and gives E2 82 AC.
        const char bytes[] = {static_cast<char>(0xE0 | (c >> 12)),
                              static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                              static_cast<char>(0x80 | (c & 0x3F))};
        out.append(bytes, 3);
    } else {
        // U+1F600 splits into 0, 0x1F, 0x18 and 0 and gives F0 9F 98 80.
        const char bytes[] = {
            static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
            static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
        out.append(bytes, 4);
    }
}

template <class Out>
void PutHex(Out& out, unsigned value, int digits)
{
    static const char kDigits[] = "0123456789ABCDEF";
    char text[12] = "&#x";
    int n = 3;
    // Highest digit first, with leading zeros kept: 9 with two digits gives &#x09;. The 12-byte
    // buffer has room for at most seven digits besides the prefix, the semicolon and the final
    // null.
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        text[n++] = kDigits[(value >> shift) & 0xF];
    text[n++] = ';';
    text[n] = '\0';
    Put(out, text);
}

// The escaping of the table at the top of the header.
template <class Out>
void Escape(Out& out, const char16_t* text, std::size_t length, bool encodeWhitespaces)
{
    const char16_t* p = text;
    const char16_t* end = text + length;
    // A space is copied as it is unless it is encoded.
    const auto copied = [encodeWhitespaces](char16_t unit) {
        // The table has 0x80 entries, so the unit must be known to be below 0x80 before this is
        // called; the loop below tests that first for the same reason.
        return kAsciiClass[unit] == 0 || (unit == u' ' && !encodeWhitespaces);
    };
    while (p < end) {
        const char16_t unit = *p;
        if (unit < 0x80) {
            if (copied(unit)) {
                // A run of characters copied as they are goes out in one step: most
                // of a document's text is such runs.
                const char16_t* run = p;
                while (p < end && *p < 0x80 && copied(*p))
                    ++p;
                const std::size_t at = out.size();
                out.resize(at + static_cast<std::size_t>(p - run));
                // data() is taken after resize, which may move the buffer. The cast to a narrower
                // type for UTF-8 loses nothing, as the units in a run are below 0x80.
                for (auto* to = out.data() + at; run < p; ++run)
                    *to++ = static_cast<typename Out::value_type>(*run);
                continue;
            }
            // Steps past the unit before the switch, because the cases leave by continue and the
            // loop would otherwise not advance.
            ++p;
            switch (kAsciiClass[unit]) {
            case 1:
                Put(out, unit == '<'    ? "&lt;"
                         : unit == '&'  ? "&amp;"
                         : unit == '>'  ? "&gt;"
                         : unit == '"'  ? "&quot;"
                         : unit == ';'  ? "&#x3b;"
                         : unit == '\r' ? "&#x0d;"
                                        : "&#x0a;");
                continue;
            case 2:
                // Tab becomes &#x09; and 0x7F becomes &#x7F; even when encodeWhitespaces is off;
                // that flag governs the space alone.
                if (unit == '\t' || unit == 0x7F)
                    PutHex(out, unit, 2);
                else
                    PutChar(out, nullptr, 0xFFFD); // forbidden in XML 1.0
                continue;
            default:
                Put(out, encodeWhitespaces ? "&#x20;" : " ");
                continue;
            }
        }
        const char16_t* start = p;
        // Moves p past the character, by two units for a surrogate pair, while start keeps the
        // place where it began.
        const char32_t c = vosk::ReadXMLChar(p, end);
        // The unit was at least 0x80, so this takes the control range 0x80 to 0x9F: U+0085 becomes
        // &#x85;. Private-use characters get four digits in the next branch, so U+E000 becomes
        // &#xE000;.
        if (c <= 0x9F)
            PutHex(out, c, 2);
        else if (c >= 0xE000 && c <= 0xF8FF)
            PutHex(out, c, 4);
        else
            PutChar(out, start, c);
    }
}

template <class Out>
void Sanitize(Out& out, const char16_t* text, std::size_t length)
{
    const char16_t* p = text;
    const char16_t* end = text + length;
    while (p < end) {
        const char16_t* start = p;
        // Reads characters as Escape does beyond ASCII, but nothing becomes a reference, so
        // ampersands and angle brackets are written as they stand.
        PutChar(out, start, vosk::ReadXMLChar(p, end));
    }
}

} // namespace

Textura::StringT<char> EnumToStringA(XMLEncoding value)
{
    // A value outside the enum gives an empty string, where indexing would read past the table.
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
    Escape(out, text, length, encodeWhitespaces);
}

void AppendEncodedUTF8(std::string& out, const char16_t* text, std::size_t length, bool encodeWhitespaces)
{
    Escape(out, text, length, encodeWhitespaces);
}

void AppendSanitized(std::u16string& out, const char16_t* text, std::size_t length)
{
    Sanitize(out, text, length);
}

void AppendSanitizedUTF8(std::string& out, const char16_t* text, std::size_t length)
{
    Sanitize(out, text, length);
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

void WriteEncodedUTF8(XMLScratch& scratch, const Textura::LightStringT<char16_t>& text,
                      Streams::TextWriteStreamT<char>& out, bool encodeWhitespaces)
{
    // Drops what an earlier call left, which would otherwise be written again. One scratch can
    // serve many calls in turn, but not two at the same time.
    scratch.bytes.clear();
    AppendEncodedUTF8(scratch.bytes, text.c_str(), static_cast<std::size_t>(text.Length()),
                      encodeWhitespaces);
    if (!scratch.bytes.empty())
        out.WriteString(scratch.bytes.data(), static_cast<int>(scratch.bytes.size()));
}

void WriteEncodedUTF8(XMLScratch& scratch, const Textura::LightStringT<char16_t>& text,
                      const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& out, bool encodeWhitespaces)
{
    WriteEncodedUTF8(scratch, text, *out, encodeWhitespaces);
}

void _WriteEncodedUTF8(const Textura::LightStringT<char16_t>& text, Streams::TextWriteStreamT<char>& out,
                       bool encodeWhitespaces)
{
    // Made anew for each call; a caller writing many pieces can reuse one buffer by passing its
    // own scratch to WriteEncodedUTF8.
    XMLScratch scratch;
    WriteEncodedUTF8(scratch, text, out, encodeWhitespaces);
}

void _WriteEncodedUTF8(const Textura::LightStringT<char16_t>& text,
                       const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& out, bool encodeWhitespaces)
{
    _WriteEncodedUTF8(text, *out, encodeWhitespaces);
}

} // namespace Markwell
