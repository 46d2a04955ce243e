/*
 * Splits delimited narrow text into fields and lines, one character at a time. ReadFromStream
 * resets the state and feeds ProcessChar, which gathers characters in m_Buffer; AddField moves the
 * buffer into m_Line, and AddLine hands the line on and clears it. Results leave through the
 * OnReadField and OnReadLine handlers while the read is still running.
 */
#include "Lexmoor_CSV.h"

#include <Faulter_Errors.h>
#include <Streams_FileTypedStreams.h>
#include <Streams_TextStreams.h>

namespace Lexmoor {

static const char kReaderFile[] = "source\\lexmoor_csvreader";

bool CSVReader::ReadFromURL(const Textura::LightStringT<char16_t>& fileName)
{
    m_FileName = fileName;
    return ReadFromStream(Streams::ITextReadStreamAPtr(
        Streams::FileTextReadStreamT<char>::Create(m_FileName, Streams::amRead, Streams::crOpenExisting,
                                                   Streams::smShareRead | Streams::smShareWrite, true)));
}

bool CSVReader::ReadFromStream(Streams::ITextReadStreamAPtr stream)
{
    if (stream.IsNull())
        Faulter::ThrowAssertException("!pStream.IsEmpty()", kReaderFile, __LINE__);
    m_pReadStream = stream;
    DoBeginRead();
    m_Buffer.Empty();
    m_bInQuotes = false;
    m_bFieldPending = false;
    m_pReadStream->SkipWhiteSpace();
    while (!m_pReadStream->AtEnd())
        if (!ProcessChar(GetNextChar(false)))
            return false;
    // The last line may lack a line end. The pending flag keeps an empty last field: "a," gives
    // "a" and "", though the buffer is empty here.
    if (!m_Buffer.IsEmpty() || m_bFieldPending)
        AddField();
    if (!m_Line.IsEmpty())
        AddLine();
    DoEndRead();
    return true;
}

bool CSVReader::Peek_(char& c)
{
    if (m_pReadStream->AtEnd())
        return false;
    c = m_pReadStream->PeekChar();
    return true;
}

char CSVReader::GetNextChar(bool peek)
{
    char c = 0;
    if (!Peek_(c))
        Faulter::ThrowException(u"Unexpected end of input stream");
    if (!peek)
        m_pReadStream->GetChar();
    return c;
}

bool CSVReader::ProcessChar(char c)
{
    char next = 0;
    if (c == m_cSeparator) {
        if (m_bInQuotes) {
            AddCharToBuffer(c);
        } else {
            AddField();
            m_bFieldPending = true;
        }
    } else if (c == m_cQuote) {
        if (!m_bInQuotes) {
            m_bInQuotes = true;
            // Marks a field that may stay empty, so that a text ending in "" still yields one.
            m_bFieldPending = true;
        } else if (Peek_(next) && next == m_cQuote) {
            // A doubled quote stands for one: "a""b" in the text gives a"b, and the field stays
            // open.
            GetNextChar(false);
            AddCharToBuffer(c);
        } else {
            m_bInQuotes = false;
        }
    } else if (c == m_cEscape) {
        // The next character is taken literally, even a separator, quote or line end; an escape at
        // the end of the input raises.
        AddCharToBuffer(GetNextChar(false));
    } else if (c == '\n' || c == '\r') {
        if (m_bInQuotes) {
            AddCharToBuffer(c);
        } else {
            // Only a line feed is taken along: "\r\n" and "\n\n" are one line end each,
            // and whatever else follows belongs to the next line.
            if (Peek_(next) && next == '\n')
                GetNextChar(false);
            AddField();
            AddLine();
        }
    } else {
        AddCharToBuffer(c);
    }
    return true;
}

void CSVReader::AddField()
{
    const Textura::StringT<char> field = m_Buffer;
    m_Line.Add(field);
    m_Buffer.Empty();
    OnReadField(this, field);
}

void CSVReader::AddLine()
{
    // The handler runs before the fields are removed, so it sees the whole line.
    OnReadLine(this, m_Line);
    m_Line.RemoveAll();
    m_bFieldPending = false;
}

bool CSVReader::IsBrokenChar(char c) const
{
    const auto b = static_cast<unsigned char>(c);
    // Tab is the one control character that passes; line ends, DEL and bytes beyond ASCII count as
    // broken.
    return b != 0x09 && (b < 0x20 || b >= 0x7F);
}

} // namespace Lexmoor
