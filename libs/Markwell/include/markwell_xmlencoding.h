// The two output encodings of the XML writers and the escaping that every escaped
// text of them passes through.
//
// Escaping works on UTF-16 code units, the first matching rule winning:
//
//   <  &lt;      &  &amp;     >  &gt;      "  &quot;
//   CR &#x0d;    LF &#x0a;    ;  &#x3b;    space &#x20; (only with encode whitespaces)
//   other control characters (tab, U+007F to U+009F)   &#xHH; (upper-case digits)
//   U+E000 to U+F8FF (private use)                      &#xHHHH;
//   anything else, the apostrophe included              unchanged
//
// A character XML 1.0 forbids (the other C0 controls, an unpaired surrogate half,
// U+FFFE, U+FFFF) is written as U+FFFD: a reference to it would not be well formed.
// CR and LF always become references, so escaped text never holds a line end.
#pragma once

#include <Holdwell_CoPtr.h>
#include <Streams_Interfaces.h>
#include <Textura_LightString.h>
#include <Textura_String.h>

#include <string>

namespace Markwell {

// A fixed underlying type, so that a value from outside can be checked against the
// range before it is used.
enum XMLEncoding : int
{
    XMLUTF16 = 0,
    XMLUTF8 = 1,
};

extern const XMLEncoding DefaultXMLEncoding;

// "XMLUTF16" and "XMLUTF8"; an empty string for a value outside the enumeration.
Textura::StringT<char> EnumToStringA(XMLEncoding value);
Textura::StringT<char16_t> EnumToStringW(XMLEncoding value);
// True and `value` set when `text` is one of the text forms exactly (case counts).
bool StringAToEnum(const Textura::LightStringT<char>& text, XMLEncoding& value);
bool StringWToEnum(const Textura::LightStringT<char16_t>& text, XMLEncoding& value);

Streams::TextWriteStreamT<char>& operator<<(Streams::TextWriteStreamT<char>& stream, XMLEncoding value);
Streams::TextWriteStreamT<char16_t>& operator<<(Streams::TextWriteStreamT<char16_t>& stream,
                                                XMLEncoding value);

// The buffers that escaping reuses from call to call: UTF-16 and UTF-8 output and
// UTF-16 work text. An owner keeps one for its whole life; they are cleared, never shrunk.
struct XMLScratch
{
    std::u16string units;
    std::string bytes;
    std::u16string work;
    // Inside a comment "--" may not appear: while `inComment` is set, whatever is written
    // gets a space between two hyphens, also across writes (`lastHyphen`: the last
    // character written was one).
    bool inComment = false;
    bool lastHyphen = false;
};

// Append `text`, escaped, to `out`: as UTF-16, or converted to UTF-8 in the same pass.
void AppendEncoded(std::u16string& out, const char16_t* text, std::size_t length, bool encodeWhitespaces);
void AppendEncodedUTF8(std::string& out, const char16_t* text, std::size_t length, bool encodeWhitespaces);
// Append `text` with only the forbidden characters replaced: for text that is written
// unescaped (names of element trees, CDATA, comments, raw text).
void AppendSanitized(std::u16string& out, const char16_t* text, std::size_t length);
void AppendSanitizedUTF8(std::string& out, const char16_t* text, std::size_t length);

void WriteEncodedUTF16(const Textura::LightStringT<char16_t>& text, Streams::TextWriteStreamT<char16_t>& out,
                       bool encodeWhitespaces);
void WriteEncodedUTF16(const Textura::LightStringT<char16_t>& text,
                       const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& out,
                       bool encodeWhitespaces);

// Escapes through `scratch` and writes the result as UTF-8.
void WriteEncodedUTF8(XMLScratch& scratch, const Textura::LightStringT<char16_t>& text,
                      Streams::TextWriteStreamT<char>& out, bool encodeWhitespaces);
void WriteEncodedUTF8(XMLScratch& scratch, const Textura::LightStringT<char16_t>& text,
                      const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& out, bool encodeWhitespaces);
// The same with a scratch buffer of the call's own.
void _WriteEncodedUTF8(const Textura::LightStringT<char16_t>& text, Streams::TextWriteStreamT<char>& out,
                       bool encodeWhitespaces);
void _WriteEncodedUTF8(const Textura::LightStringT<char16_t>& text,
                       const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& out, bool encodeWhitespaces);

} // namespace Markwell
