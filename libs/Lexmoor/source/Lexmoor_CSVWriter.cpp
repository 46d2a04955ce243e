/*
 * Writes items as delimited lines to a narrow text stream. WriteLineItems builds a line in memory,
 * asking NeedQuote and NeedEscape how to protect each item, and WriteLines sends each wide text
 * through it as a line of one item.
 */
#include "Lexmoor_CSV.h"

#include <Faulter_Errors.h>
#include <Streams_FileTypedStreams.h>
#include <Streams_TextStreams.h>

namespace Lexmoor {

static const char kWriterFile[] = "source\\lexmoor_csvwriter";

CSVWriter::CSVWriter(const Textura::LightStringT<char16_t>& fileName) : m_FileName(fileName)
{
    m_pWriteStream = Streams::ITextWriteStreamAPtr(Streams::FileTextWriteStreamT<char>::Create(
        m_FileName, Streams::amRead | Streams::amWrite, Streams::crCreateAlways, Streams::smShareRead, true));
}

CSVWriter::CSVWriter(Streams::ITextWriteStreamAPtr stream) : m_pWriteStream(stream)
{
    if (m_pWriteStream.IsNull())
        Faulter::ThrowAssertException("!pStream.IsEmpty()", kWriterFile, __LINE__);
}

bool CSVWriter::NeedQuote(const Textura::StringT<char>& item) const
{
    for (int i = 0; i < item.Length(); ++i) {
        const auto b = static_cast<unsigned char>(item[i]);
        // Blanks and line ends are covered by the 0x20 bound. A leading blank needs its quotes
        // because CSVReader skips white space at the start of a stream.
        if (b <= 0x20 || b >= 0x7F || item[i] == m_cSeparator || item[i] == m_cQuote)
            return true;
    }
    return false;
}

bool CSVWriter::NeedEscape(char c) const
{
    return c == m_cSeparator || c == m_cQuote || c == m_cEscape || c == 0;
}

void CSVWriter::WriteLineItems(const CSVLine& items, bool endLine)
{
    // The line is collected and written as raw bytes: the stream's text rule would
    // turn a line feed inside a quoted item into CR LF.
    Textura::StringT<char> line;
    for (int n = 0; n < items.Count(); ++n) {
        const Textura::StringT<char>& item = items[n];
        if (n > 0)
            line += m_cSeparator;
        // A lone empty item is written as "", since a blank line could merge with the line end
        // before it when CSVReader reads it back.
        const bool quoted = m_bAlwaysQuote || NeedQuote(item) || (items.Count() == 1 && item.IsEmpty());
        if (quoted)
            line += m_cQuote;
        for (int i = 0; i < item.Length(); ++i) {
            const char b = item[i];
            // NeedQuote has already forced quotes for separators and quote characters, so what
            // gets escaped here is the escape character itself.
            if (!quoted && b != m_cSeparator && NeedEscape(b))
                line += m_cEscape;
            // Inside quotes both special characters are doubled: a"b becomes "a""b". CSVReader
            // reads each pair back as one character.
            if (quoted && (b == m_cQuote || b == m_cEscape))
                line += b;
            line += b == 0 ? '0' : b;
        }
        if (quoted)
            line += m_cQuote;
    }
    if (!line.IsEmpty())
        m_pWriteStream->Write(line.c_str(), line.Length());
    if (endLine)
        m_pWriteStream->WriteEndOfLine();
}

void CSVWriter::WriteLines(vosk::IteratorT_<Textura::StringT<char16_t>> lines)
{
    if (m_pWriteStream.IsNull())
        Faulter::ThrowAssertException("!m_pWriteStream.IsEmpty()", kWriterFile, __LINE__);
    CSVLine line;
    line.Add(Textura::StringT<char>());
    while (!lines.AtEnd()) {
        const Textura::StringT<char16_t> text = lines.c_At();
        // The one item is reused for each text, converted to narrow characters.
        line[0].CopyCP(0, text.c_str(), text.Length());
        WriteLineItems(line, false);
        lines.Next();
        // Line ends go between texts, so none follows the last one.
        if (!lines.AtEnd())
            m_pWriteStream->WriteEndOfLine();
    }
}

} // namespace Lexmoor
