// Pieces of a reader of an answer in the server's own layout, for the requests whose
// large answers are taken without the XML parser when they stand exactly in that form
// (any other answer goes to the parser).
#pragma once

#include <Vexbind_COMID.h>
#include <markwell_xmlencoding.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace KelmarNetCli::Requests::PlainAnswer {

// Takes `text` off the front of `rest`.
inline bool Take(std::string_view& rest, std::string_view text)
{
    if (!rest.starts_with(text))
        return false;
    rest.remove_prefix(text.size());
    return true;
}

// Takes the white space the parser skips between tags off the front of `rest`.
inline void SkipBlanks(std::string_view& rest)
{
    while (!rest.empty() && (rest[0] == ' ' || rest[0] == '\t' || rest[0] == '\r' || rest[0] == '\n'))
        rest.remove_prefix(1);
}

// The longest value taken without the parser: well below the parser's own bound on a
// value (10,000,000 bytes), beyond which the parse fails.
constexpr std::size_t kMostPlainBytes = 8u << 20;

// Takes `<attribute>="<plain text>"` off the front of `rest` into `value`: a value of
// at most kMostPlainBytes that Markwell::IsPlainValue keeps as it stands.
bool TakeValue(std::string_view& rest, std::string_view attribute, std::string_view& value);

// Takes `<attribute>="<text>"` off the front of `rest` into `value`: a value of at most
// kMostPlainBytes whose ASCII bytes Markwell::IsPlainValue keeps as they stand and whose
// other bytes are well-formed UTF-8 (the shortest form) of characters the writer puts
// out and the parser reads as they stand: U+00A0 to U+D7FF, U+E000 to U+FFFD and
// U+10000 to U+10FFFF. For an answer in UTF-8.
bool TakeText(std::string_view& rest, std::string_view attribute, std::string_view& value);

// Takes `<Response RequestID="<requestID>" Result="Success">` and the white space after
// it off the front of `rest`.
bool TakeSuccessStart(std::string_view& rest, const Vexbind::COMID& requestID);

// Takes `</Response>` and the white space after it; true when nothing follows.
bool TakeSuccessEnd(std::string_view& rest);

// Whether the UTF-8 answer is `<Response RequestID="<requestID>" Result="Success">`
// with nothing but white space before `</Response>` and after it: the plain success of
// a request whose answer has no body, which the parse reads as success.
bool IsEmptySuccess(const char* data, int length, Markwell::XMLEncoding encoding,
                    const Vexbind::COMID& requestID);

// The text of a plain value (ASCII, so each byte is its character), widened through
// the caller's `scratch`.
Textura::StringT<char16_t> Widened(std::string_view value, std::u16string& scratch);

// The text of a value TakeText took, its UTF-8 decoded through the caller's `scratch`.
Textura::StringT<char16_t> WidenedText(std::string_view value, std::u16string& scratch);

} // namespace KelmarNetCli::Requests::PlainAnswer
