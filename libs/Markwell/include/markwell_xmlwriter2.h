// The bases of the system's XML file writers. They set up an XML write stream over a
// new file or a given text stream, write the byte order mark (EF BB BF for UTF-8,
// FF FE for UTF-16) and the declaration, and fire begin, end and progress events.
//
// XMLWriter2: the subclass overrides DoBeginWrite to write its root element after the
// base, and DoEndWrite to close it before the base. It writes with encode whitespaces
// off unless its owner turns it on.
// XMLWriterBase: the smaller base; always writes the declaration, encodes spaces.
#pragma once

#include "markwell_xmlwritestream.h"

#include <Holdwell_RefObject.h>

#include <functional>

namespace Markwell {

class XMLWriter2 : public Holdwell::RefObject
{
public:
    XMLWriter2() = default;
    ~XMLWriter2() override = default;

    // Creates the file anew (replacing one that exists) and starts writing.
    void BeginWriteFile(const Textura::StringT<char16_t>& fileName, XMLEncoding encoding,
                        bool writeDeclaration);
    void BeginWriteUTF8(const Holdwell::CoPtr<Streams::TextWriteStreamT<char>>& stream,
                        bool writeDeclaration);
    void BeginWriteUTF16(const Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>& stream,
                         bool writeDeclaration);
    // Writes with the caller's write stream; the stored settings are not applied to it.
    void BeginWrite(const Holdwell::RefPtr<XMLWriteStream>& stream, bool writeDeclaration);
    // Fires OnEndWrite and lets the write stream go; checks and writes nothing.
    void EndWrite();

    Holdwell::RefPtr<XMLWriteStream> GetStream() const { return m_pXMLWriteStream; }
    XMLEncoding GetEncoding() const;
    void WriteText(const Textura::LightStringT<char16_t>& text);
    // Fires OnProgress unless the range is empty.
    void DoProgress(long long position, long long minimum, long long maximum);
    void SetEncodeWhitespaces(bool value);
    void SetIgnoreIndents(bool value);

    std::function<void(XMLWriter2&)> OnBeginWrite;
    std::function<void(XMLWriter2&)> OnEndWrite;
    std::function<void(XMLWriter2&, long long position, long long minimum, long long maximum)> OnProgress;

protected:
    virtual void DoBeginWrite(bool writeDeclaration);
    virtual void DoEndWrite();

    Holdwell::RefPtr<XMLWriteStream> m_pXMLWriteStream;

private:
    XMLWriteStream& Stream() const;

    bool m_bEncodeWhitespaces = false;
    bool m_bIgnoreIndents = false;
};

class XMLWriterBase : public virtual Holdwell::RefObjectBase
{
public:
    XMLWriterBase() = default;
    virtual ~XMLWriterBase() = default;

    // Creates the file anew and writes the byte order mark and the declaration.
    void BeginWriteFile(const Textura::LightStringT<char16_t>& fileName, XMLEncoding encoding);

protected:
    Holdwell::RefPtr<XMLWriteStream> m_pXMLWriteStream;
};

} // namespace Markwell
