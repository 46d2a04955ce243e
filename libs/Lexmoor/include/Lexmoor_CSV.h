// Separated values: a reader that hands out each field and each line, and a writer
// with the matching quoting. Both work on 8-bit text: the bytes of the file are the
// bytes of the fields.
//
// Dialect (each character may be changed before reading or writing):
//
//   | member       | default | meaning                                              |
//   |--------------|---------|------------------------------------------------------|
//   | m_cSeparator | ";"     | ends a field outside quotes                          |
//   | m_cQuote     | "\""    | starts and ends a quoted stretch (anywhere in a      |
//   |              |         | field); two in a row inside quotes stand for one     |
//   | m_cEscape    | "\\"    | the next byte is taken as it is, inside or outside   |
//   |              |         | quotes                                               |
//   | CR, LF       |         | outside quotes end the field and the line; a CR or   |
//   |              |         | LF takes one following LF with it                    |
//
// White space at the start of the input is skipped; elsewhere it belongs to the
// fields. The input may end anywhere but right after an escape character ("Unexpected
// end of input stream"); a separator or an opened quote at the very end still yields
// its (possibly empty) field.
#pragma once

#include <Holdwell_RefObject.h>
#include <Streams_Interfaces.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>
#include <vosk_Closures.h>
#include <vosk_Iterators.h>

namespace Lexmoor {

using CSVLine = vosk::ArrayT<Textura::StringT<char>>;

class CSVReader : public Holdwell::RefObject
{
public:
    CSVReader() = default;
    ~CSVReader() override = default;

    // Opens the file for reading (others may read and write it) and reads it whole.
    bool ReadFromURL(const Textura::LightStringT<char16_t>& fileName);
    // Reads the whole stream; false only when ProcessChar stopped the read.
    bool ReadFromStream(Streams::ITextReadStreamAPtr stream);
    // One step of the reader; false stops the read.
    bool ProcessChar(char c);
    // The next byte, consumed unless `peek`; raises at the end of the stream.
    char GetNextChar(bool peek);

    virtual void AddCharToBuffer(char c) { m_Buffer += c; }
    virtual void AddField();
    virtual void AddLine();
    virtual void DoBeginRead() {}
    virtual void DoEndRead() {}

    // Control bytes and bytes with the high bit set, but not the tab.
    bool IsBrokenChar(char c) const;

    CSVLine m_Line;
    Streams::ITextReadStreamAPtr m_pReadStream;
    Textura::StringT<char16_t> m_FileName;
    char m_cSeparator = ';';
    char m_cQuote = '"';
    char m_cEscape = '\\';
    Textura::StringT<char> m_Buffer;
    bool m_bInQuotes = false;
    vosk::ClosureT<void(const CSVReader*, const Textura::StringT<char>&)> OnReadField;
    vosk::ClosureT<void(const CSVReader*, const CSVLine&)> OnReadLine;

private:
    // The next byte without consuming it; false at the end of the stream.
    bool Peek_(char& c);

    // A field has begun on the current line (a separator or a quote was read), so that
    // the end of the input yields it even when it is empty.
    bool m_bFieldPending = false;
};

class CSVWriter
{
public:
    // Creates or replaces the file (others may read it).
    explicit CSVWriter(const Textura::LightStringT<char16_t>& fileName);
    explicit CSVWriter(Streams::ITextWriteStreamAPtr stream);

    // One line of fields, ended only when asked. An item is quoted when it holds a
    // byte up to 0x20 or from 0x7F, the separator or the quote (or always, with
    // m_bAlwaysQuote); quoted, its quotes are doubled and its escapes escaped;
    // unquoted, its escapes are escaped. A zero byte is written as "0". A line whose
    // only item is empty writes it as two quotes so that it reads back.
    void WriteLineItems(const CSVLine& items, bool endLine);
    // Each wide string (narrowed to the ANSI code page) as a line of one item; the
    // lines are joined by line ends, with none after the last.
    void WriteLines(vosk::IteratorT_<Textura::StringT<char16_t>> lines);

    bool NeedQuote(const Textura::StringT<char>& item) const;
    bool NeedEscape(char c) const;

    Streams::ITextWriteStreamAPtr m_pWriteStream;
    Textura::StringT<char16_t> m_FileName;
    bool m_bAlwaysQuote = false;
    char m_cSeparator = ';';
    char m_cQuote = '"';
    char m_cEscape = '\\';
};

} // namespace Lexmoor
