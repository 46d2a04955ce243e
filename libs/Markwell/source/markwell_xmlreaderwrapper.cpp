/*
 * Passes the reader's events on to whichever handler is current, and drops them when there is
 * none. Element events enter through StartElement and EndElement, so that handlers registered by
 * name get their turn. When a handler reports completion after an end element the read is aborted,
 * which Read counts as success, and DoEnd resets the handlers for the next document.
 */
#include "markwell_xmlreaderwrapper.h"

namespace Markwell {

void XMLReaderWrapper::DoStartDocument()
{
    if (XMLReaderImplBase* handler = GetCurrentHandler())
        handler->DoStartDocument();
}

void XMLReaderWrapper::DoEndDocument()
{
    if (XMLReaderImplBase* handler = GetCurrentHandler())
        handler->DoEndDocument();
}

void XMLReaderWrapper::DoCharacters(const XMLView& text)
{
    if (XMLReaderImplBase* handler = GetCurrentHandler())
        handler->DoCharacters(text);
}

void XMLReaderWrapper::DoStartElement(const XMLView& namespaceURI, const XMLView& localName,
                                      const XMLView& qName, XMLAttributesPtr attributes)
{
    if (XMLReaderImplBase* handler = GetCurrentHandler())
        handler->StartElement(namespaceURI, localName, qName, attributes);
}

void XMLReaderWrapper::DoEndElement(const XMLView& namespaceURI, const XMLView& localName,
                                    const XMLView& qName)
{
    XMLReaderImplBase* handler = GetCurrentHandler();
    if (!handler)
        return;
    // The handler was fetched once above, so the status is asked of the one that took this event,
    // even if the event made another one current.
    handler->EndElement(namespaceURI, localName, qName);
    if (handler->GetCompletionStatus() == 2)
        HandleAbort();
}

void XMLReaderWrapper::DoEnd()
{
    // A read that stopped while the second handler was current must not leave the
    // next document to it.
    if (m_pCurrent) {
        m_pCurrent->Reset();
        m_pCurrent = nullptr;
    }
    if (m_pImpl)
        m_pImpl->Reset();
    XMLReaderBase::DoEnd();
}

} // namespace Markwell
