#include "markwell_xmloutput.h"

namespace Markwell {

void XMLOutput::Markup(const char* ascii)
{
    if (m_pNarrow) {
        m_pNarrow->WriteString(ascii);
        return;
    }
    char16_t wide[32];
    int n = 0;
    for (; *ascii; ++ascii) {
        wide[n++] = static_cast<char16_t>(*ascii);
        if (n == 32) {
            m_pWide->WriteString(wide, n);
            n = 0;
        }
    }
    if (n > 0)
        m_pWide->WriteString(wide, n);
}

void XMLOutput::Markup(char ascii)
{
    if (m_pNarrow)
        m_pNarrow->WriteChar(ascii);
    else
        m_pWide->WriteChar(static_cast<char16_t>(ascii));
}

void XMLOutput::Escaped(const Textura::LightStringT<char16_t>& text, bool encodeWhitespaces)
{
    m_pScratch->clear();
    AppendEncoded(*m_pScratch, text.c_str(), static_cast<std::size_t>(text.Length()), encodeWhitespaces);
    FlushScratch();
}

void XMLOutput::Plain(const Textura::LightStringT<char16_t>& text)
{
    m_pScratch->clear();
    AppendSanitized(*m_pScratch, text.c_str(), static_cast<std::size_t>(text.Length()));
    FlushScratch();
}

void XMLOutput::FlushScratch()
{
    if (m_pScratch->empty())
        return;
    if (m_pNarrow)
        WriteUTF8(*m_pNarrow, m_pScratch->data(), m_pScratch->size());
    else
        m_pWide->WriteString(m_pScratch->data(), static_cast<int>(m_pScratch->size()));
}

void XMLOutput::EndOfLine()
{
    if (m_pNarrow)
        m_pNarrow->WriteEndOfLine();
    else
        m_pWide->WriteEndOfLine();
}

void XMLOutput::Indent()
{
    if (m_pNarrow)
        m_pNarrow->Indent();
    else
        m_pWide->Indent();
}

void XMLOutput::Unindent()
{
    if (m_pNarrow)
        m_pNarrow->Unindent();
    else
        m_pWide->Unindent();
}

} // namespace Markwell
