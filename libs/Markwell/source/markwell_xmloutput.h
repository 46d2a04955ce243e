// The output side shared by the write stream and the element trees: one narrow (UTF-8)
// or one wide (UTF-16) text stream, with the scratch buffer that escaping reuses.
// Markup is ASCII; text is UTF-16 and is escaped, or only cleared of the characters
// XML 1.0 forbids, before it reaches the stream.
#pragma once

#include "markwell_xmlencoding.h"

#include <string>

namespace Markwell {

class XMLOutput
{
public:
    XMLOutput(Streams::TextWriteStreamT<char>& narrow, std::u16string& scratch)
        : m_pNarrow(&narrow), m_pScratch(&scratch)
    {}
    XMLOutput(Streams::TextWriteStreamT<char16_t>& wide, std::u16string& scratch)
        : m_pWide(&wide), m_pScratch(&scratch)
    {}

    XMLEncoding Encoding() const { return m_pNarrow ? XMLUTF8 : XMLUTF16; }

    void Markup(const char* ascii);
    void Markup(char ascii);
    void Escaped(const Textura::LightStringT<char16_t>& text, bool encodeWhitespaces);
    // Unescaped text: its line feeds become the stream's line ends.
    void Plain(const Textura::LightStringT<char16_t>& text);
    // Writes what the caller put into Scratch() unescaped.
    void FlushScratch();
    std::u16string& Scratch() { return *m_pScratch; }

    void EndOfLine();
    void Indent();
    void Unindent();

private:
    Streams::TextWriteStreamT<char>* m_pNarrow = nullptr;
    Streams::TextWriteStreamT<char16_t>* m_pWide = nullptr;
    std::u16string* m_pScratch;
};

} // namespace Markwell
