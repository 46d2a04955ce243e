// The older pair of writer bases, kept for writers built on them, and the property-set
// writer.
//
// XMLWriter leaves the layout to its subclass: it only sets up a marshaler, the
// encoding layer over a narrow (UTF-8) or wide (UTF-16) text stream, which writes text
// escaped (WriteEncoded) or as it is (WriteText) and fires the writer's begin, end and
// progress events. The subclass makes the marshalers (CreateMarshalerUTF8 must give an
// XMLMarshalerUTF8, CreateMarshalerUnicode an XMLMarshalerUnicode); both classes count
// references through a RefObject that completes them:
//     Holdwell::AutoPtr<XMLMarshaler>(new Holdwell::AutoObject<XMLMarshalerUTF8>(this))
//
// WriteToXML_T<Holdwell::CoPtrC<ZEPT::IProperties>>::WriteToXML writes a property set as
//     <Properties>
//       <Property Name="A" Value="1"/>
//     </Properties>
// every value as its wide text; an empty set gives <Properties/>.
#pragma once

#include "markwell_xmlencoding.h"

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefObject.h>
#include <ZEPT_Properties.h>

#include <functional>

namespace Markwell {

class XMLWriteStream;
class XMLWriter;

class XMLMarshaler : public virtual Holdwell::RefObjectBase
{
public:
    XMLMarshaler() = default;
    explicit XMLMarshaler(XMLWriter* writer) : m_pWriter(writer) {}

    // DoEndWrite.
    virtual void EndWrite();
    // Fire the writer's events; the writer must be known ("m_pWriter != NULL").
    virtual void DoBeginWrite();
    virtual void DoEndWrite();
    // Nothing when the range is empty.
    virtual void DoProgress(long long position, long long minimum, long long maximum);
    // The output stream's ignore-indents setting.
    virtual void SetIgnoreIndents(bool value) = 0;
    virtual void _WriteEncoded(const Textura::LightStringT<char16_t>& text, bool encodeWhitespaces) = 0;
    // The text unescaped.
    virtual void WriteText(const Textura::LightStringT<char16_t>& text) = 0;
    // Starts writing on the stream set before: the declaration on a line of its own when
    // asked for, then DoBeginWrite.
    virtual void StartWrite(bool writeDeclaration) = 0;

    void WriteEncoded(const Textura::LightStringT<char16_t>& text, bool encodeWhitespaces)
    {
        _WriteEncoded(text, encodeWhitespaces);
    }
    void WriteEncoded(char16_t c, bool encodeWhitespaces)
    {
        _WriteEncoded(Textura::LightStringT<char16_t>(&c, 1), encodeWhitespaces);
    }

protected:
    XMLWriter* m_pWriter = nullptr; // not owned
};

class XMLMarshalerUTF8 : public XMLMarshaler
{
public:
    explicit XMLMarshalerUTF8(XMLWriter* writer) : XMLMarshaler(writer) {}

    void SetStream(const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& stream) { m_pStream = stream; }
    void SetIgnoreIndents(bool value) override;
    void _WriteEncoded(const Textura::LightStringT<char16_t>& text, bool encodeWhitespaces) override;
    void WriteText(const Textura::LightStringT<char16_t>& text) override;
    void StartWrite(bool writeDeclaration) override;

private:
    XMLScratch m_Scratch;
    Holdwell::CoPtr<Streams::TextWriteStreamT<char>> m_pStream;
};

class XMLMarshalerUnicode : public XMLMarshaler
{
public:
    explicit XMLMarshalerUnicode(XMLWriter* writer) : XMLMarshaler(writer) {}

    void SetStream(const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& stream) { m_pStream = stream; }
    void SetIgnoreIndents(bool value) override;
    void _WriteEncoded(const Textura::LightStringT<char16_t>& text, bool encodeWhitespaces) override;
    void WriteText(const Textura::LightStringT<char16_t>& text) override;
    void StartWrite(bool writeDeclaration) override;

private:
    XMLScratch m_Scratch;
    Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>> m_pStream;
};

class XMLWriter : public virtual Holdwell::RefObjectBase
{
public:
    XMLWriter() = default;

    // Creates the file anew (replacing one that exists); a UTF-16 file starts with the
    // mark U+FEFF, a UTF-8 file without one.
    void BeginWriteFile(const Textura::StringT<char16_t>& fileName, XMLEncoding encoding,
                        bool writeDeclaration);
    void BeginWriteUTF8(const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& stream,
                        bool writeDeclaration);
    void BeginWriteUnicode(const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& stream,
                           bool writeDeclaration);
    // The marshaler's EndWrite (the end event); without a marshaler the null-pointer error.
    void EndWrite();
    virtual void WriteText(const Textura::LightStringT<char16_t>& text);
    void SetIgnoreIndents(bool value);

    std::function<void(XMLWriter&)> OnBeginWrite;
    std::function<void(XMLWriter&)> OnEndWrite;
    std::function<void(XMLWriter&, long long position, long long minimum, long long maximum)> OnProgress;

protected:
    virtual Holdwell::AutoPtr<XMLMarshaler> CreateMarshalerUTF8() = 0;
    virtual Holdwell::AutoPtr<XMLMarshaler> CreateMarshalerUnicode() = 0;

    XMLMarshaler& Marshaler() const;

    Holdwell::AutoPtr<XMLMarshaler> m_pMarshaler;

private:
    bool m_bIgnoreIndents = false;
};

template <class T>
struct WriteToXML_T;

template <>
struct WriteToXML_T<Holdwell::CoPtrC<ZEPT::IProperties>>
{
    // A value without a conversion to wide text raises the conversion error; a null
    // set the null-pointer error.
    static void WriteToXML(const Holdwell::CoPtrC<ZEPT::IProperties>& properties, XMLWriteStream& stream);
};

} // namespace Markwell
