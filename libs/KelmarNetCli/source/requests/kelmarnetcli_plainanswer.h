// Pieces of a reader of an answer in the server's own layout, for the requests whose
// large answers are taken without the XML parser when they stand exactly in that form
// (any other answer goes to the parser).
#pragma once

#include <Vexbind_COMID.h>
#include <markwell_xmlencoding.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace KelmarNetCli::Requests::PlainAnswer {

// Whether `rest` begins with `text`. These takers are always in line, so that a name
// or tag known where they are called is compared without a call.
[[gnu::always_inline]] inline bool StartsWith(std::string_view rest, std::string_view text)
{
    const std::size_t n = text.size();
    if (rest.size() < n)
        return false;
    // Words at a time, the last one overlapping: a few loads for a name of a known
    // length, where the compiler calls memcmp beyond three bytes.
    const auto word = [](const char* p, auto bytes) {
        std::memcpy(&bytes, p, sizeof bytes);
        return bytes;
    };
    const char* a = rest.data();
    const char* b = text.data();
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8)
            if (word(a + i, std::uint64_t()) != word(b + i, std::uint64_t()))
                return false;
        return word(a + n - 8, std::uint64_t()) == word(b + n - 8, std::uint64_t());
    }
    if (n >= 4)
        return word(a, std::uint32_t()) == word(b, std::uint32_t()) &&
               word(a + n - 4, std::uint32_t()) == word(b + n - 4, std::uint32_t());
    if (n >= 2)
        return word(a, std::uint16_t()) == word(b, std::uint16_t()) &&
               word(a + n - 2, std::uint16_t()) == word(b + n - 2, std::uint16_t());
    return n == 0 || a[0] == b[0];
}

// Takes `text` off the front of `rest`.
[[gnu::always_inline]] inline bool Take(std::string_view& rest, std::string_view text)
{
    if (!StartsWith(rest, text))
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

namespace Detail {

// For each byte whether Markwell::IsPlainValue keeps it as it stands (it judges a
// value byte by byte, blanks not encoded).
std::array<bool, 256> MakePlainValueBytes();
inline const std::array<bool, 256>& PlainValueBytes()
{
    static const std::array<bool, 256> plain = MakePlainValueBytes();
    return plain;
}

// The length of the UTF-8 sequence at the front of `bytes` (its first byte 0x80 or
// more) when TakeText takes it; 0 otherwise.
std::size_t TextCharacterLength(std::string_view bytes);

// Takes `<attribute>="<value>"` off the front of `rest` into `value`: a value of at most
// kMostPlainBytes of plain bytes, and with `kText` of UTF-8 sequences TakeText takes
// beside them. One pass over the value, which ends at the first byte neither is (the
// closing quote is none).
template <bool kText>
[[gnu::always_inline]] inline bool TakeQuoted(std::string_view& rest, std::string_view attribute,
                                              std::string_view& value)
{
    if (!Take(rest, attribute) || !Take(rest, "=\""))
        return false;
    const std::array<bool, 256>& plain = PlainValueBytes();
    const std::size_t limit = std::min(rest.size(), kMostPlainBytes + 1);
    std::size_t end = 0;
    while (end < limit) {
        const auto byte = static_cast<unsigned char>(rest[end]);
        if (plain[byte]) {
            ++end;
        } else if (kText && byte >= 0x80) {
            const std::size_t length =
                TextCharacterLength(std::string_view(rest.data() + end, rest.size() - end));
            if (length == 0)
                return false;
            end += length;
        } else {
            break;
        }
    }
    if (end >= rest.size() || end > kMostPlainBytes || rest[end] != '"')
        return false;
    value = std::string_view(rest.data(), end);
    rest.remove_prefix(end + 1);
    return true;
}

} // namespace Detail

// Takes `<attribute>="<plain text>"` off the front of `rest` into `value`: a value of
// at most kMostPlainBytes that Markwell::IsPlainValue keeps as it stands.
[[gnu::always_inline]] inline bool TakeValue(std::string_view& rest, std::string_view attribute,
                                             std::string_view& value)
{
    return Detail::TakeQuoted<false>(rest, attribute, value);
}

// Takes `<attribute>="<text>"` off the front of `rest` into `value`: a value of at most
// kMostPlainBytes whose ASCII bytes Markwell::IsPlainValue keeps as they stand and whose
// other bytes are well-formed UTF-8 (the shortest form) of characters the writer puts
// out and the parser reads as they stand: U+00A0 to U+D7FF, U+E000 to U+FFFD and
// U+10000 to U+10FFFF. For an answer in UTF-8.
[[gnu::always_inline]] inline bool TakeText(std::string_view& rest, std::string_view attribute,
                                            std::string_view& value)
{
    return Detail::TakeQuoted<true>(rest, attribute, value);
}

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
