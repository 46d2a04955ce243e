// The front reader of an element-handler reader: the reading frame joined to one
// implementation, which it owns and to which it forwards every event. When the
// current handler's completion status is 2 after an end element, the parse stops
// there (the read returns true and IsAborted() says so). At the end of every read the
// implementation is Reset.
//
// A format reader derives its front reader from this class and creates its
// implementation (an XMLReaderImplBase constructed with the front reader) in its
// constructor. A format that embeds another format may hand a stretch of the
// document to a second handler of its own (SetCurrentHandler): the events go there
// until the front reader makes its implementation current again. The second handler
// stays the derived reader's to own; every read ends, however it ends, with that
// handler Reset and the implementation current again.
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
    // A front reader that takes the element and text events as the parser's bytes (see
    // XMLReaderBase::ByteHooksOf) hands them on itself; DoStartElement, DoCharacters and
    // DoEndElement above hand the UTF-16 events of a stretch to the current handler.
    template <class Reader>
    explicit XMLReaderWrapper(ByteHooksOf<Reader> hooks) : XMLReaderBase(hooks)
    {}

    // Null makes m_pImpl current again. The handler must outlive its time as current.
    void SetCurrentHandler(XMLReaderImplBase* handler) { m_pCurrent = handler; }
    // The handler that receives the events: the second handler while one is current.
    XMLReaderImplBase* GetCurrentHandler() const { return m_pCurrent ? m_pCurrent : m_pImpl.get(); }

    std::unique_ptr<XMLReaderImplBase> m_pImpl;

private:
    XMLReaderImplBase* m_pCurrent = nullptr;
};

} // namespace Markwell
