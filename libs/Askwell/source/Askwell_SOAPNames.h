// The names of the SOAP encoding, shared by its writer and reader.
#pragma once

#include <cstddef>
#include <string_view>

namespace Askwell {
namespace SOAP {

inline constexpr char16_t kEnvelopeNamespace[] = u"http://www.w3.org/2003/05/soap-envelope";
inline constexpr char16_t kEncodingNamespace[] = u"http://www.w3.org/2003/05/soap-encoding";
// The 1999 drafts of XML Schema, not the 2001 recommendation.
inline constexpr char16_t kSchemaNamespace[] = u"http://www.w3.org/1999/XMLSchema";
inline constexpr char16_t kSchemaInstanceNamespace[] = u"http://www.w3.org/1999/XMLSchema-instance";

inline constexpr char16_t kEnvEnvelope[] = u"env:Envelope";
inline constexpr char16_t kEnvBody[] = u"env:Body";
inline constexpr char16_t kXsiNull[] = u"xsi:null";
inline constexpr char16_t kXsiType[] = u"xsi:type";
inline constexpr char16_t kEncArrayType[] = u"enc:arrayType";
inline constexpr char16_t kEncArray[] = u"enc:Array";
inline constexpr char16_t kXsdString[] = u"xsd:string";
inline constexpr char16_t kXsdInt[] = u"xsd:int";
inline constexpr char16_t kXsdDouble[] = u"xsd:double";
inline constexpr char16_t kXsdBoolean[] = u"xsd:boolean";
inline constexpr char16_t kXsdDateTime[] = u"xsd:dateTime";
inline constexpr char16_t kXsdBase64[] = u"xsd:base64";
inline constexpr char16_t kUrTypeArray[] = u"xsd:ur-type[";
inline constexpr char16_t kStringArray[] = u"xsd:string[";
inline constexpr char16_t kItem[] = u"item";
inline constexpr char16_t kUnsupportedInterface[] = u"UnsupportedInterface";

// A name above as the parser's bytes (the names are ASCII), made at compile time: the
// reader matches names on the parser's bytes.
template <std::size_t N>
struct NameBytes
{
    constexpr explicit NameBytes(const char16_t (&wide)[N])
    {
        for (std::size_t i = 0; i < N; ++i)
            text[i] = static_cast<char>(wide[i]);
    }
    constexpr std::string_view View() const { return std::string_view(text, N - 1); }

    char text[N] = {};
};

} // namespace SOAP
} // namespace Askwell
