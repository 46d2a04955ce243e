#include "markwell_xmlreaderwrapper.h"

namespace Markwell {

void XMLReaderWrapper::DoStartDocument()
{
    if (m_pImpl)
        m_pImpl->DoStartDocument();
}

void XMLReaderWrapper::DoEndDocument()
{
    if (m_pImpl)
        m_pImpl->DoEndDocument();
}

void XMLReaderWrapper::DoCharacters(const XMLView& text)
{
    if (m_pImpl)
        m_pImpl->DoCharacters(text);
}

void XMLReaderWrapper::DoStartElement(const XMLView& namespaceURI, const XMLView& localName,
                                      const XMLView& qName, XMLAttributesPtr attributes)
{
    if (m_pImpl)
        m_pImpl->StartElement(namespaceURI, localName, qName, attributes);
}

void XMLReaderWrapper::DoEndElement(const XMLView& namespaceURI, const XMLView& localName,
                                    const XMLView& qName)
{
    if (!m_pImpl)
        return;
    m_pImpl->EndElement(namespaceURI, localName, qName);
    if (m_pImpl->GetCompletionStatus() == 2)
        HandleAbort();
}

void XMLReaderWrapper::DoEnd()
{
    if (m_pImpl)
        m_pImpl->Reset();
    XMLReaderBase::DoEnd();
}

} // namespace Markwell
