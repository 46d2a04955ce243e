#include "markwell_xmloutput.h"

#include <algorithm>
#include <array>
#include <type_traits>

namespace Markwell {

namespace {

// The ASCII units of the usual name, which escaping copies unchanged.
constexpr auto kPlainNameUnits = [] {
    std::array<bool, 128> plain{};
    for (char c = 'a'; c <= 'z'; ++c)
        plain[static_cast<unsigned char>(c)] = plain[static_cast<unsigned char>(c - 'a' + 'A')] = true;
    for (char c = '0'; c <= '9'; ++c)
        plain[static_cast<unsigned char>(c)] = true;
    for (const char c : {':', '_', '-', '.'})
        plain[static_cast<unsigned char>(c)] = true;
    return plain;
}();

// Markup of at most two characters (around a name), unit by unit: a call to copy
// them would cost more than the copy.
template <class Unit>
Unit* PutShortMarkup(Unit* to, std::string_view markup)
{
    if (!markup.empty())
        *to++ = static_cast<Unit>(markup[0]);
    if (markup.size() > 1)
        *to++ = static_cast<Unit>(markup[1]);
    return to;
}

// Appends the markup `before`, `name` and the markup `after` when `name` is a usual
// name, in one step; false, with nothing appended, otherwise.
template <class String>
bool AppendPlainName(String& out, std::string_view before, const char16_t* name, std::size_t length,
                     std::string_view after)
{
    const std::size_t at = out.size();
    out.resize(at + before.size() + length + after.size());
    auto* to = PutShortMarkup(out.data() + at, before);
    for (std::size_t i = 0; i < length; ++i) {
        const char16_t unit = name[i];
        if (unit >= kPlainNameUnits.size() || !kPlainNameUnits[unit]) {
            out.resize(at);
            return false;
        }
        *to++ = static_cast<typename String::value_type>(unit);
    }
    PutShortMarkup(to, after);
    return true;
}

template <class String>
void AppendEscaped(String& out, const char16_t* text, std::size_t length, bool encodeWhitespaces)
{
    if constexpr (std::is_same_v<String, std::string>)
        AppendEncodedUTF8(out, text, length, encodeWhitespaces);
    else
        AppendEncoded(out, text, length, encodeWhitespaces);
}

template <class String>
void AppendName(String& out, std::string_view before, const Textura::LightStringT<char16_t>& name,
                std::string_view after)
{
    const auto length = static_cast<std::size_t>(name.Length());
    if (AppendPlainName(out, before, name.c_str(), length, after))
        return;
    out.append(before.begin(), before.end());
    AppendEscaped(out, name.c_str(), length, false);
    out.append(after.begin(), after.end());
}

template <class String>
void AppendAttribute(String& out, const Textura::LightStringT<char16_t>& name,
                     const Textura::LightStringT<char16_t>& value, bool encodeWhitespaces)
{
    AppendName(out, " ", name, "=\"");
    AppendEscaped(out, value.c_str(), static_cast<std::size_t>(value.Length()), encodeWhitespaces);
    out += '"';
}

} // namespace

void XMLOutput::Name(std::string_view before, const Textura::LightStringT<char16_t>& name,
                     std::string_view after)
{
    if (m_pNarrow)
        AppendName(m_Scratch.bytes, before, name, after);
    else
        AppendName(m_Scratch.units, before, name, after);
}

void XMLOutput::Attribute(const Textura::LightStringT<char16_t>& name,
                          const Textura::LightStringT<char16_t>& value, bool encodeWhitespaces)
{
    if (m_pNarrow)
        AppendAttribute(m_Scratch.bytes, name, value, encodeWhitespaces);
    else
        AppendAttribute(m_Scratch.units, name, value, encodeWhitespaces);
}

void XMLOutput::HoldAttribute(XMLScratch& scratch, XMLEncoding encoding, const Textura::LightStringT<char16_t>& name,
                              const Textura::LightStringT<char16_t>& value, bool encodeWhitespaces)
{
    const auto append = [&](auto& buffer) {
        const std::size_t start = buffer.size();
        try {
            AppendAttribute(buffer, name, value, encodeWhitespaces);
        } catch (...) {
            buffer.resize(start);
            throw;
        }
    };
    if (encoding == XMLUTF8)
        append(scratch.bytes);
    else
        append(scratch.units);
}

void XMLOutput::Escaped(const Textura::LightStringT<char16_t>& text, bool encodeWhitespaces)
{
    const auto length = static_cast<std::size_t>(text.Length());
    if (m_pNarrow)
        AppendEscaped(m_Scratch.bytes, text.c_str(), length, encodeWhitespaces);
    else
        AppendEscaped(m_Scratch.units, text.c_str(), length, encodeWhitespaces);
}

void XMLOutput::Plain(const Textura::LightStringT<char16_t>& text)
{
    const auto length = static_cast<std::size_t>(text.Length());
    if (m_pNarrow)
        AppendSanitizedUTF8(m_Scratch.bytes, text.c_str(), length);
    else
        AppendSanitized(m_Scratch.units, text.c_str(), length);
}

namespace {

// A space between every two hyphens of `text`, the last character written before it
// counting as its predecessor. A hyphen is one unit in UTF-16 and one byte in UTF-8.
template <class String>
void SeparateHyphens(String& text, bool& lastHyphen)
{
    String separated;
    bool changed = false;
    bool previous = lastHyphen;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool hyphen = text[i] == '-';
        if (hyphen && previous) {
            if (!changed) {
                separated.assign(text, 0, i);
                changed = true;
            }
            separated += ' ';
        }
        if (changed)
            separated += text[i];
        previous = hyphen;
    }
    lastHyphen = previous;
    if (changed)
        text.swap(separated);
}

} // namespace

void XMLOutput::DropOwn_()
{
    if (m_pNarrow)
        m_Scratch.bytes.resize(std::min(m_nStart, m_Scratch.bytes.size()));
    else
        m_Scratch.units.resize(std::min(m_nStart, m_Scratch.units.size()));
}

void XMLOutput::Flush()
{
    m_nStart = 0;
    if (m_Scratch.inComment) {
        if (m_pNarrow)
            SeparateHyphens(m_Scratch.bytes, m_Scratch.lastHyphen);
        else
            SeparateHyphens(m_Scratch.units, m_Scratch.lastHyphen);
    }
    if (m_pNarrow) {
        if (!m_Scratch.bytes.empty())
            m_pNarrow->WriteString(m_Scratch.bytes.data(), static_cast<int>(m_Scratch.bytes.size()));
        m_Scratch.bytes.clear();
    } else {
        if (!m_Scratch.units.empty())
            m_pWide->WriteString(m_Scratch.units.data(), static_cast<int>(m_Scratch.units.size()));
        m_Scratch.units.clear();
    }
}

void XMLOutput::EndOfLineThroughStream_()
{
    Flush();
    if (m_pNarrow)
        m_pNarrow->WriteEndOfLine();
    else
        m_pWide->WriteEndOfLine();
    m_Scratch.lastHyphen = false;
}

void XMLOutput::Indent()
{
    Flush();
    if (m_pNarrow)
        m_pNarrow->Indent();
    else
        m_pWide->Indent();
}

void XMLOutput::Unindent()
{
    Flush();
    if (m_pNarrow)
        m_pNarrow->Unindent();
    else
        m_pWide->Unindent();
}

} // namespace Markwell
