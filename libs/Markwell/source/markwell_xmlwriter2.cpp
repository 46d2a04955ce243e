/*
 * Writes XML through an XMLWriteStream that the writer creates over a new file or a typed stream,
 * or is given ready made. Each way of beginning sets the stream and ends in DoBeginWrite, which
 * writes the declaration if wanted and then raises OnBeginWrite. Writing goes through Stream,
 * which raises an error outside a begun write, and EndWrite raises OnEndWrite before it lets the
 * stream go. XMLWriterBase shares the file creation and the encoding check but raises no events.
 */
#include "markwell_xmlwriter2.h"

#include <Faulter_Errors.h>
#include <Holdwell_Errors.h>
#include <Streams_DynamicMemTypedStreams.h>
#include <Streams_FileTypedStreams.h>

#include <string>
#include <string_view>

namespace Markwell {

namespace {

const char kSource[] = "markwell_xmlwriter2";

// The declaration of each encoding, made once for every writer: writing it only reads
// it, so that threads share it as it is.
const ProcessingInstruction& Declaration(XMLEncoding encoding)
{
    // Both are made on the first call, whichever encoding it asks for. C++ initialises local
    // statics once even when threads arrive together.
    static const ProcessingInstruction utf8 = MakeXMLDeclaration(XMLUTF8);
    static const ProcessingInstruction utf16 = MakeXMLDeclaration(XMLUTF16);
    return encoding == XMLUTF16 ? utf16 : utf8;
}

// The markup WritePI gives each declaration, made once: its values hold no space, so
// that the whitespace setting changes nothing.
std::string_view DeclarationMarkup(XMLEncoding encoding)
{
    const auto markup = [](XMLEncoding of) {
        // Written to memory as narrow characters for UTF-16 as well: only the encoding named in
        // the markup differs, and the write stream takes it as char. The text is copied into a
        // std::string because the memory stream ends with the lambda.
        const auto memory = Streams::DynamicMemTextWriteStreamT<char>::Create();
        Declaration(of).WriteToStream(*Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(memory), false);
        const Textura::StringT<char> text = memory->GetString();
        return std::string(text.c_str(), static_cast<std::size_t>(text.Length()));
    };
    // The strings are static, so the views returned here stay valid after the call.
    static const std::string utf8 = markup(XMLUTF8);
    static const std::string utf16 = markup(XMLUTF16);
    return encoding == XMLUTF16 ? utf16 : utf8;
}

// A new file for `encoding` with its byte order mark written; the write stream goes
// over it with `encodeWhitespaces`.
Holdwell::RefPtr<XMLWriteStream> CreateXMLFile(const Textura::StringT<char16_t>& fileName,
                                               XMLEncoding encoding, bool encodeWhitespaces)
{
    const std::uint32_t access = Streams::amRead | Streams::amWrite;
    if (encoding == XMLUTF16) {
        auto file = Streams::FileTextWriteStreamT<char16_t>::Create(fileName, access, Streams::crCreateAlways,
                                                                    Streams::smShareRead, true);
        // Written as raw bytes, ahead of anything the write stream adds: FF FE is the mark of
        // UTF-16LE, EF BB BF below that of UTF-8.
        static const unsigned char kBom[] = {0xFF, 0xFE};
        file->Write(kBom, sizeof kBom);
        return Holdwell::RefPtr<XMLWriteStream>(new XMLWriteStream(
            Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(file), encodeWhitespaces));
    }
    auto file = Streams::FileTextWriteStreamT<char>::Create(fileName, access, Streams::crCreateAlways,
                                                            Streams::smShareRead, true);
    static const unsigned char kBom[] = {0xEF, 0xBB, 0xBF};
    file->Write(kBom, sizeof kBom);
    return Holdwell::RefPtr<XMLWriteStream>(
        new XMLWriteStream(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(file), encodeWhitespaces));
}

void CheckEncoding(XMLEncoding encoding, const char* condition)
{
    // Both encodings pass; the condition is only the text of the assertion, which differs between
    // the callers.
    if (encoding != XMLUTF8 && encoding != XMLUTF16)
        Faulter::ThrowAssertException(condition, kSource, __LINE__);
}

} // namespace

// ---- XMLWriter2 ----------------------------------------------------------------------------

void XMLWriter2::BeginWriteFile(const Textura::StringT<char16_t>& fileName, XMLEncoding encoding,
                                bool writeDeclaration)
{
    // Comes first, so that a wrong encoding raises before CreateXMLFile makes or replaces a file.
    CheckEncoding(encoding, "encoding == XMLUTF8");
    m_pXMLWriteStream = CreateXMLFile(fileName, encoding, m_bEncodeWhitespaces);
    // Set before DoBeginWrite, so it already holds for the declaration and for what an
    // OnBeginWrite listener writes.
    m_pXMLWriteStream->SetIgnoreIndents(m_bIgnoreIndents);
    DoBeginWrite(writeDeclaration);
}

void XMLWriter2::BeginWriteUTF8(const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& stream,
                                bool writeDeclaration)
{
    // The whitespace setting goes in through the constructor and the indent setting through the
    // call below, both before the first output.
    m_pXMLWriteStream = Holdwell::RefPtr<XMLWriteStream>(new XMLWriteStream(stream, m_bEncodeWhitespaces));
    m_pXMLWriteStream->SetIgnoreIndents(m_bIgnoreIndents);
    DoBeginWrite(writeDeclaration);
}

void XMLWriter2::BeginWriteUTF16(const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& stream,
                                 bool writeDeclaration)
{
    m_pXMLWriteStream = Holdwell::RefPtr<XMLWriteStream>(new XMLWriteStream(stream, m_bEncodeWhitespaces));
    m_pXMLWriteStream->SetIgnoreIndents(m_bIgnoreIndents);
    DoBeginWrite(writeDeclaration);
}

void XMLWriter2::BeginWrite(const Holdwell::RefPtr<XMLWriteStream>& stream, bool writeDeclaration)
{
    // A stream that is handed in keeps its own whitespace and indent settings; the writer's are
    // not applied to it here. A null one is caught by the assertion in DoBeginWrite.
    m_pXMLWriteStream = stream;
    DoBeginWrite(writeDeclaration);
}

void XMLWriter2::DoBeginWrite(bool writeDeclaration)
{
    if (!m_pXMLWriteStream)
        Faulter::ThrowAssertException("!m_pXMLWriteStream.IsEmpty()", kSource, __LINE__);
    // The encoding is asked of the stream, so the declaration matches what is really written, also
    // for a stream that was handed in.
    if (writeDeclaration)
        m_pXMLWriteStream->WriteItemMarkup(DeclarationMarkup(m_pXMLWriteStream->GetEncoding()));
    if (OnBeginWrite)
        OnBeginWrite(*this);
}

void XMLWriter2::DoEndWrite()
{
    if (OnEndWrite)
        OnEndWrite(*this);
}

void XMLWriter2::EndWrite()
{
    // The event comes while the stream is still set, so a listener can write closing content.
    // Afterwards Stream raises an error until the next begin.
    DoEndWrite();
    m_pXMLWriteStream = Holdwell::RefPtr<XMLWriteStream>();
}

XMLWriteStream& XMLWriter2::Stream() const
{
    if (!m_pXMLWriteStream)
        Holdwell::ThrowError_NullData_("Markwell::XMLWriteStream");
    return *m_pXMLWriteStream;
}

XMLEncoding XMLWriter2::GetEncoding() const
{
    return Stream().GetEncoding();
}

void XMLWriter2::WriteText(const Textura::LightStringT<char16_t>& text)
{
    Stream().WriteText(text);
}

void XMLWriter2::DoProgress(long long position, long long minimum, long long maximum)
{
    // No event for an empty range, as when minimum and maximum are both 0.
    if (OnProgress && maximum != minimum)
        OnProgress(*this, position, minimum, maximum);
}

void XMLWriter2::SetEncodeWhitespaces(bool value)
{
    if (value == m_bEncodeWhitespaces)
        return;
    // Kept for streams created later as well as passed to the current one, so a change in the
    // middle of a document affects what follows it.
    m_bEncodeWhitespaces = value;
    if (m_pXMLWriteStream)
        m_pXMLWriteStream->SetEncodeWhitespaces(value);
}

void XMLWriter2::SetIgnoreIndents(bool value)
{
    if (value == m_bIgnoreIndents)
        return;
    m_bIgnoreIndents = value;
    if (m_pXMLWriteStream)
        m_pXMLWriteStream->SetIgnoreIndents(value);
}

// ---- XMLWriterBase -------------------------------------------------------------------------

void XMLWriterBase::BeginWriteFile(const Textura::LightStringT<char16_t>& fileName, XMLEncoding encoding)
{
    CheckEncoding(encoding, "encoding == Markwell::XMLUTF8");
    // Whitespace encoding is always on here and the declaration is always written; neither is left
    // to the caller as it is in XMLWriter2.
    m_pXMLWriteStream = CreateXMLFile(Textura::StringT<char16_t>(fileName), encoding, true);
    m_pXMLWriteStream->WritePI(MakeXMLDeclaration(encoding));
}

} // namespace Markwell
