// The event reader: each hook of the reading frame fires the event of the same kind,
// when it is assigned, with the reader as sender.
#pragma once

#include "markwell_xmlreaderbase.h"

#include <Holdwell_RefObject.h>
#include <vosk_Closures.h>

#include <cstddef>
#include <string_view>

namespace Markwell {

class XMLReader : public XMLReaderBase, public Holdwell::RefObject
{
public:
    explicit XMLReader(bool = false) {}

    void DoStartDocument() override { OnStartDocument(this); }
    void DoEndDocument() override { OnEndDocument(this); }
    void DoCharacters(const XMLView& text) override { OnCharacters(this, text); }
    void DoStartElement(const XMLView& namespaceURI, const XMLView& localName, const XMLView& qName,
                        XMLAttributesPtr attributes) override
    {
        OnStartElement(this, namespaceURI, localName, qName, attributes);
    }
    void DoEndElement(const XMLView& namespaceURI, const XMLView& localName, const XMLView& qName) override
    {
        OnEndElement(this, namespaceURI, localName, qName);
    }

    vosk::ClosureT<void(XMLReader*)> OnStartDocument;
    vosk::ClosureT<void(XMLReader*)> OnEndDocument;
    vosk::ClosureT<void(XMLReader*, const XMLView&)> OnCharacters;
    vosk::ClosureT<void(XMLReader*, const XMLView&, const XMLView&, const XMLView&, XMLAttributesPtr)>
        OnStartElement;
    vosk::ClosureT<void(XMLReader*, const XMLView&, const XMLView&, const XMLView&)> OnEndElement;

protected:
    // For a reader that takes the events directly (see DirectXMLReader).
    template <class Reader>
    explicit XMLReader(HooksOf<Reader> hooks) : XMLReaderBase(hooks)
    {}
};

// A reader that takes the element and text events directly, as the parser's views
// (see XMLReaderBase::HooksOf): Reader derives from DirectXMLReader<Reader> and
// provides HandleStartElement, HandleEndElement, HandleEndElementWithText and
// HandleCharacters, to which the hooks hand over, so that both ways give the same;
// HandleStartElement takes either attribute list.
template <class Reader>
class DirectXMLReader : public XMLReader
{
public:
    void DoCharacters(const XMLView& text) final { Self().HandleCharacters(Plain(text)); }
    void DoStartElement(const XMLView& namespaceURI, const XMLView& localName, const XMLView& qName,
                        XMLAttributesPtr attributes) final
    {
        Self().HandleStartElement(Plain(namespaceURI), Plain(localName), Plain(qName), *attributes);
    }
    void DoEndElement(const XMLView& namespaceURI, const XMLView& localName, const XMLView& qName) final
    {
        Self().HandleEndElement(Plain(namespaceURI), Plain(localName), Plain(qName));
    }
    void DoEndElementWithText(const XMLView& text, const XMLView& namespaceURI, const XMLView& localName,
                              const XMLView& qName) final
    {
        Self().HandleEndElementWithText(Plain(text), Plain(namespaceURI), Plain(localName), Plain(qName));
    }

protected:
    DirectXMLReader() : XMLReader(HooksOf<Reader>()) {}

private:
    Reader& Self() { return static_cast<Reader&>(*this); }
    static std::u16string_view Plain(const XMLView& text)
    {
        return std::u16string_view(text.c_str(), static_cast<std::size_t>(text.Length()));
    }
};

} // namespace Markwell
