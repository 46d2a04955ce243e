// The output side shared by the write stream and the element trees: one narrow (UTF-8)
// or one wide (UTF-16) text stream. Markup is ASCII; text is UTF-16 and is escaped,
// or only cleared of the characters XML 1.0 forbids, on its way out.
//
// Pieces are collected in the scratch buffer and reach the stream in one write before
// every line end or change of indentation and when the output object goes: the
// stream's indentation and line-end handling see the same text as piece by piece.
#pragma once

#include "markwell_xmlencoding.h"

#include <exception>
#include <string>

namespace Markwell {

class XMLOutput
{
public:
    XMLOutput(Streams::TextWriteStreamT<char>& narrow, XMLScratch& scratch)
        : m_pNarrow(&narrow), m_Scratch(scratch)
    {
        m_Scratch.bytes.clear();
    }
    XMLOutput(Streams::TextWriteStreamT<char16_t>& wide, XMLScratch& scratch)
        : m_pWide(&wide), m_Scratch(scratch)
    {
        m_Scratch.units.clear();
    }
    XMLOutput(const XMLOutput&) = delete;
    XMLOutput& operator=(const XMLOutput&) = delete;
    // Writes what is collected, unless an error is on its way out.
    ~XMLOutput() noexcept(false)
    {
        if (std::uncaught_exceptions() == m_nExceptions)
            Flush();
    }

    XMLEncoding Encoding() const { return m_pNarrow ? XMLUTF8 : XMLUTF16; }

    void Markup(const char* ascii);
    void Markup(char ascii);
    void Escaped(const Textura::LightStringT<char16_t>& text, bool encodeWhitespaces);
    // Unescaped text: its line feeds become the stream's line ends.
    void Plain(const Textura::LightStringT<char16_t>& text);
    // UTF-16 work text for a caller that must change text before it goes out as Plain.
    std::u16string& Work() { return m_Scratch.work; }

    void EndOfLine();
    void Indent();
    void Unindent();
    void Flush();

private:
    Streams::TextWriteStreamT<char>* m_pNarrow = nullptr;
    Streams::TextWriteStreamT<char16_t>* m_pWide = nullptr;
    XMLScratch& m_Scratch;
    const int m_nExceptions = std::uncaught_exceptions();
};

} // namespace Markwell
