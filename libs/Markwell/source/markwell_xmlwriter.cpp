/*
 * Writes XML through a marshaler, one kind for UTF-8 streams and one for UTF-16 streams. A
 * BeginWrite method creates the marshaler, gives it the stream and starts it, which writes the
 * declaration if wanted and raises OnBeginWrite; WriteText and EndWrite then go through Marshaler,
 * which raises an error if nothing has been begun. The indent setting is kept in the writer and
 * passed to the marshaler. A property set is written separately, through an XMLWriteStream.
 */
#include "markwell_xmlwriter.h"

#include "markwell_xmlelement.h"
#include "markwell_xmloutput.h"
#include "markwell_xmlwritestream.h"

#include <Faulter_Errors.h>
#include <Holdwell_Errors.h>
#include <Streams_FileTypedStreams.h>

namespace Markwell {

namespace {

const char kSource[] = "markwell_xmlwriter";

} // namespace

// ---- XMLMarshaler --------------------------------------------------------------------------

void XMLMarshaler::EndWrite()
{
    DoEndWrite();
}

void XMLMarshaler::DoBeginWrite()
{
    if (!m_pWriter)
        Faulter::ThrowAssertException("m_pWriter != NULL", kSource, __LINE__);
    if (m_pWriter->OnBeginWrite)
        m_pWriter->OnBeginWrite(*m_pWriter);
}

void XMLMarshaler::DoEndWrite()
{
    if (!m_pWriter)
        Faulter::ThrowAssertException("m_pWriter != NULL", kSource, __LINE__);
    if (m_pWriter->OnEndWrite)
        m_pWriter->OnEndWrite(*m_pWriter);
}

void XMLMarshaler::DoProgress(long long position, long long minimum, long long maximum)
{
    if (!m_pWriter)
        Faulter::ThrowAssertException("m_pWriter != NULL", kSource, __LINE__);
    // An empty range is not reported, which spares listeners a division by zero when they work out
    // a percentage.
    if (m_pWriter->OnProgress && maximum != minimum)
        m_pWriter->OnProgress(*m_pWriter, position, minimum, maximum);
}

void XMLMarshalerUTF8::SetIgnoreIndents(bool value)
{
    m_pStream->SetNoIndent(value);
}

void XMLMarshalerUTF8::_WriteEncoded(const Textura::LightStringT<char16_t>& text, bool encodeWhitespaces)
{
    // m_Scratch is a member handed to each call, so the conversion to UTF-8 has a buffer it can
    // use again.
    WriteEncodedUTF8(m_Scratch, text, m_pStream, encodeWhitespaces);
}

void XMLMarshalerUTF8::WriteText(const Textura::LightStringT<char16_t>& text)
{
    XMLOutput(*m_pStream, m_Scratch).Plain(text);
}

void XMLMarshalerUTF8::StartWrite(bool writeDeclaration)
{
    // The declaration has to be the first markup of the document, so it is written before
    // DoBeginWrite, whose OnBeginWrite listener may already write content.
    if (writeDeclaration) {
        MakeXMLDeclaration(XMLUTF8).WriteToStream(*m_pStream, m_Scratch, false);
        m_pStream->WriteEndOfLine();
    }
    DoBeginWrite();
}

void XMLMarshalerUnicode::SetIgnoreIndents(bool value)
{
    m_pStream->SetNoIndent(value);
}

void XMLMarshalerUnicode::_WriteEncoded(const Textura::LightStringT<char16_t>& text, bool encodeWhitespaces)
{
    WriteEncodedUTF16(text, m_pStream, encodeWhitespaces);
}

void XMLMarshalerUnicode::WriteText(const Textura::LightStringT<char16_t>& text)
{
    XMLOutput(*m_pStream, m_Scratch).Plain(text);
}

void XMLMarshalerUnicode::StartWrite(bool writeDeclaration)
{
    // Same order as in the UTF-8 marshaler: declaration, line end, then the event.
    if (writeDeclaration) {
        MakeXMLDeclaration(XMLUTF16).WriteToStream(*m_pStream, false);
        m_pStream->WriteEndOfLine();
    }
    DoBeginWrite();
}

// ---- XMLWriter -----------------------------------------------------------------------------

void XMLWriter::BeginWriteFile(const Textura::StringT<char16_t>& fileName, XMLEncoding encoding,
                               bool writeDeclaration)
{
    // Checked before a file is created, so a wrong encoding leaves the disk untouched.
    if (encoding != XMLUTF8 && encoding != XMLUTF16)
        Faulter::ThrowAssertException("encoding == XMLUTF8", kSource, __LINE__);
    const std::uint32_t access = Streams::amRead | Streams::amWrite;
    if (encoding == XMLUTF16) {
        auto file = Streams::FileTextWriteStreamT<char16_t>::Create(fileName, access, Streams::crCreateAlways,
                                                                    Streams::smShareRead, true);
        const char16_t mark = u'\xFEFF';
        // The byte order mark must precede the declaration, which BeginWriteUnicode writes. The
        // UTF-8 branch below writes no mark.
        file->WriteString(&mark, 1);
        BeginWriteUnicode(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(file), writeDeclaration);
        return;
    }
    auto file = Streams::FileTextWriteStreamT<char>::Create(fileName, access, Streams::crCreateAlways,
                                                            Streams::smShareRead, true);
    BeginWriteUTF8(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(file), writeDeclaration);
}

void XMLWriter::BeginWriteUTF8(const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& stream,
                               bool writeDeclaration)
{
    // A marshaler of another kind raises the invalid-cast error.
    const Holdwell::AutoPtr<XMLMarshalerUTF8> marshaler(CreateMarshalerUTF8());
    // Stored before StartWrite, because an OnBeginWrite listener may call the writer's own
    // methods, and those need Marshaler to find it.
    m_pMarshaler = marshaler;
    // StartWrite writes to the stream, so the stream has to be set first.
    marshaler->SetStream(stream);
    marshaler->StartWrite(writeDeclaration);
    // Applied after StartWrite, so the declaration and its line end still go out under the
    // stream's own setting.
    marshaler->SetIgnoreIndents(m_bIgnoreIndents);
}

void XMLWriter::BeginWriteUnicode(const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& stream,
                                  bool writeDeclaration)
{
    const Holdwell::AutoPtr<XMLMarshalerUnicode> marshaler(CreateMarshalerUnicode());
    // The order matters as in BeginWriteUTF8: store the marshaler, set the stream, start, then
    // apply the indent setting.
    m_pMarshaler = marshaler;
    marshaler->SetStream(stream);
    marshaler->StartWrite(writeDeclaration);
    marshaler->SetIgnoreIndents(m_bIgnoreIndents);
}

XMLMarshaler& XMLWriter::Marshaler() const
{
    if (!m_pMarshaler)
        Holdwell::ThrowError_NullData_("Markwell::XMLMarshaler");
    return *m_pMarshaler;
}

void XMLWriter::EndWrite()
{
    // The marshaler is kept afterwards; it is replaced by the next BeginWrite call.
    Marshaler().EndWrite();
}

void XMLWriter::WriteText(const Textura::LightStringT<char16_t>& text)
{
    Marshaler().WriteText(text);
}

void XMLWriter::SetIgnoreIndents(bool value)
{
    if (value == m_bIgnoreIndents)
        return;
    // Remembered even when no marshaler exists, so that the next BeginWrite call applies it.
    m_bIgnoreIndents = value;
    if (m_pMarshaler)
        m_pMarshaler->SetIgnoreIndents(value);
}

// ---- property sets -------------------------------------------------------------------------

void WriteToXML_T<Holdwell::CoPtrC<ZEPT::IProperties>>::WriteToXML(
    const Holdwell::CoPtrC<ZEPT::IProperties>& properties, XMLWriteStream& stream)
{
    // The set is dereferenced at once, so it must not be null. An empty set still gives a
    // Properties element, with nothing in it.
    ZEPT::Iterator_Pair_Prop it = properties->PropertiesBegin();
    stream.BeginWriteElement(u"Properties", false);
    for (; !it.AtEnd(); it.Next()) {
        const ZEPT::Pair_Prop pair = it.c_At();
        Textura::StringT<char16_t> value;
        // Converted before the Property element is opened, so a failing conversion does not leave
        // one half written. The pair Size and 12 becomes a Property with the attributes Name
        // "Size" and Value "12".
        ZEPT::Convert(value, pair.second);
        stream.BeginWriteElement(u"Property", false);
        stream.WriteAttribute(u"Name", pair.first);
        stream.WriteAttribute(u"Value", value);
        stream.EndWriteElement();
    }
    stream.EndWriteElement();
}

} // namespace Markwell
