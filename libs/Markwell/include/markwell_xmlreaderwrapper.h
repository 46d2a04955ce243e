// The front reader of an element-handler reader: the reading frame joined to one
// implementation, which it owns and to which it forwards every event. When the
// implementation's completion status is 2 after an end element, the parse stops there
// (the read returns true and IsAborted() says so). At the end of every read the
// implementation is Reset.
//
// A format reader derives its front reader from this class and creates its
// implementation (an XMLReaderImplBase constructed with the front reader) in its
// constructor.
#pragma once

#include "markwell_xmlreaderbase.h"
#include "markwell_xmlreaderimplbase.h"

#include <Holdwell_RefObject.h>

#include <memory>

namespace Markwell {

class XMLReaderWrapper : public XMLReaderBase, public Holdwell::RefObject
{
public:
    explicit XMLReaderWrapper(bool = false) {}

    void DoStartDocument() override;
    void DoEndDocument() override;
    void DoCharacters(const XMLView& text) override;
    void DoStartElement(const XMLView& namespaceURI, const XMLView& localName, const XMLView& qName,
                        XMLAttributesPtr attributes) override;
    void DoEndElement(const XMLView& namespaceURI, const XMLView& localName, const XMLView& qName) override;
    void DoEnd() override;

protected:
    std::unique_ptr<XMLReaderImplBase> m_pImpl;
};

} // namespace Markwell
