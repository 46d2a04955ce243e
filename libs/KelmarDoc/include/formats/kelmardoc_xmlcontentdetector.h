// Which shape of the document XML format a text has, told by its root element:
//
//   | kind | root element       |
//   |------|--------------------|
//   | 0    | none of these, or the text is empty, does not begin with "<?xml" or is |
//   |      | not well formed before its first element                               |
//   | 1    | "kx:DocumentSet"   |
//   | 2    | "kx:Document"      |
//   | 3    | "kx:Block"         |
//   | 4    | "kx:Field"         |
//
// The root's qualified name is compared exactly, prefix and case included; namespace
// URIs do not count. Only the text up to the root's start tag is parsed.
#pragma once

#include <Textura_String.h>
#include <markwell_xmlreaderwrapper.h>

namespace KelmarDoc {

enum ClipboardContentType
{
    cctNone = 0,
    cctDocumentSet = 1,
    cctDocument = 2,
    cctBlock = 3,
    cctField = 4,
};

class XMLContentDetector : public Markwell::XMLReaderWrapper
{
public:
    // The flag is the reader wrapper's, which does not use it.
    explicit XMLContentDetector(bool threadSafe);

    // `text` is the XML itself. Never raises for any text.
    ClipboardContentType GetType(const Textura::StringT<char16_t>& text);

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
    void DoEndElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                      const Markwell::XMLView& qName) override;

private:
    ClipboardContentType m_Result = cctNone;
};

} // namespace KelmarDoc
