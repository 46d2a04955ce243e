// The event reader: each hook of the reading frame fires the event of the same kind,
// when it is assigned, with the reader as sender.
#pragma once

#include "markwell_xmlreaderbase.h"

#include <Holdwell_RefObject.h>
#include <vosk_Closures.h>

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
    // For a reader whose element and text hooks are final (see XMLReaderBase).
    template <class Reader>
    explicit XMLReader(HooksOf<Reader> hooks) : XMLReaderBase(hooks)
    {}
};

} // namespace Markwell
