#include "markwell_xmloutput.h"

#include <algorithm>

namespace Markwell {

void XMLOutput::Markup(const char* ascii)
{
    if (m_pNarrow) {
        m_Scratch.bytes += ascii;
        return;
    }
    for (; *ascii; ++ascii)
        m_Scratch.units += static_cast<char16_t>(*ascii);
}

void XMLOutput::Markup(char ascii)
{
    if (m_pNarrow)
        m_Scratch.bytes += ascii;
    else
        m_Scratch.units += static_cast<char16_t>(ascii);
}

void XMLOutput::Escaped(const Textura::LightStringT<char16_t>& text, bool encodeWhitespaces)
{
    const auto length = static_cast<std::size_t>(text.Length());
    if (m_pNarrow)
        AppendEncodedUTF8(m_Scratch.bytes, text.c_str(), length, encodeWhitespaces);
    else
        AppendEncoded(m_Scratch.units, text.c_str(), length, encodeWhitespaces);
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

bool XMLOutput::EndsInCR_() const
{
    return m_pNarrow ? !m_Scratch.bytes.empty() && m_Scratch.bytes.back() == '\r'
                     : !m_Scratch.units.empty() && m_Scratch.units.back() == u'\r';
}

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

void XMLOutput::EndOfLine()
{
    if (!m_Scratch.inComment && !EndsInCR_()) {
        if (m_pNarrow)
            m_Scratch.bytes += "\r\n";
        else
            m_Scratch.units += u"\r\n";
        return;
    }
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
