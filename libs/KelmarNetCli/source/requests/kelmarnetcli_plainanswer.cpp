#include "kelmarnetcli_plainanswer.h"

#include <markwell_xmloutput.h>

#include <string>

namespace KelmarNetCli::Requests::PlainAnswer {
namespace {

// The character of the UTF-8 sequence at the front of `bytes` (its first byte 0x80 or
// more) and the sequence's length; 0 for a sequence that is not well-formed, not the
// shortest or of a character TakeText does not take.
std::size_t ReadCharacter(std::string_view bytes, char32_t& c)
{
    const auto lead = static_cast<unsigned char>(bytes[0]);
    std::size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
    } else {
        return 0;
    }
    if (bytes.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(bytes[i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (next & 0x3F);
    }
    if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)))
        return 0;
    if (c < 0xA0 || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF)
        return 0;
    return length;
}

} // namespace

bool TakeSuccessStart(std::string_view& rest, const Vexbind::COMID& requestID)
{
    const Textura::StringT<char16_t> id = requestID.GetString();
    std::string narrowID;
    for (int i = 0; i < id.Length(); ++i) {
        if (id[i] >= 0x80)
            return false;
        narrowID += static_cast<char>(id[i]);
    }
    if (!Take(rest, "<Response RequestID=\"") || !Take(rest, narrowID) ||
        !Take(rest, "\" Result=\"Success\">"))
        return false;
    SkipBlanks(rest);
    return true;
}

namespace Detail {

std::array<bool, 256> MakePlainValueBytes()
{
    std::array<bool, 256> bytes{};
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        bytes[static_cast<std::size_t>(b)] = Markwell::IsPlainValue(std::string_view(&c, 1), false);
    }
    return bytes;
}

std::size_t TextCharacterLength(std::string_view bytes)
{
    char32_t c = 0;
    return ReadCharacter(bytes, c);
}

} // namespace Detail

Textura::StringT<char16_t> WidenedText(std::string_view value, std::u16string& scratch)
{
    if (value.empty())
        return Textura::StringT<char16_t>();
    // Most texts are short and ASCII alone: widened on the stack and copied once;
    // a longer one straight into the string's block.
    std::size_t i = 0;
    char16_t units[64];
    if (value.size() <= std::size(units)) {
        for (; i < value.size() && static_cast<unsigned char>(value[i]) < 0x80; ++i)
            units[i] = static_cast<char16_t>(value[i]);
        if (i == value.size())
            return Textura::StringT<char16_t>(units, static_cast<int>(i));
    } else if (value.size() <= static_cast<std::size_t>(Textura::StringT<char16_t>::kMaxLength)) {
        Textura::StringT<char16_t> text;
        text.Alloc(static_cast<int>(value.size()));
        char16_t* to = text.str();
        for (; i < value.size() && static_cast<unsigned char>(value[i]) < 0x80; ++i)
            to[i] = static_cast<char16_t>(value[i]);
        if (i == value.size())
            return text;
    }
    scratch.clear();
    while (!value.empty()) {
        if (static_cast<unsigned char>(value[0]) < 0x80) {
            scratch += static_cast<char16_t>(value[0]);
            value.remove_prefix(1);
            continue;
        }
        char32_t c = 0;
        const std::size_t length = ReadCharacter(value, c);
        if (length == 0) // not a text TakeText took
            return Textura::StringT<char16_t>();
        if (c >= 0x10000) {
            scratch += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            scratch += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            scratch += static_cast<char16_t>(c);
        }
        value.remove_prefix(length);
    }
    return Textura::StringT<char16_t>(scratch.data(), static_cast<int>(scratch.size()));
}

bool IsEmptySuccess(const char* data, int length, Markwell::XMLEncoding encoding,
                    const Vexbind::COMID& requestID)
{
    if (encoding != Markwell::XMLUTF8 || length <= 0)
        return false;
    std::string_view rest(data, static_cast<std::size_t>(length));
    return TakeSuccessStart(rest, requestID) && TakeSuccessEnd(rest);
}

Textura::StringT<char16_t> Widened(std::string_view value, std::u16string& scratch)
{
    if (value.empty())
        return Textura::StringT<char16_t>();
    scratch.assign(value.begin(), value.end());
    return Textura::StringT<char16_t>(scratch.data(), static_cast<int>(scratch.size()));
}

bool TakeSuccessEnd(std::string_view& rest)
{
    if (!Take(rest, "</Response>"))
        return false;
    SkipBlanks(rest);
    return rest.empty();
}

} // namespace KelmarNetCli::Requests::PlainAnswer
