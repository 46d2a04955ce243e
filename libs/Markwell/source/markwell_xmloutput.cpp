#include "markwell_xmloutput.h"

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

void XMLOutput::Flush()
{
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
    Flush();
    if (m_pNarrow)
        m_pNarrow->WriteEndOfLine();
    else
        m_pWide->WriteEndOfLine();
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
