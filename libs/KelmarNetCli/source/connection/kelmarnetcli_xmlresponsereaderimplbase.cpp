/*
 * Base for the body readers that XMLResponseReader binds: it unwinds the stack of open body
 * elements, reports completion when the last one closes, and passes questions about the request on
 * to the bound reader.
 */
#include "kelmarnetcli_xmlresponsereaderimplbase.h"

#include <Faulter_Errors.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlhelpers.h>

namespace KelmarNetCli {
namespace {
constexpr const char* kSource = "source\\kelmarnetcli_xmlresponsereaderimplbase";
}

XMLResponseReaderImplBase::XMLResponseReaderImplBase(XMLResponseReader* reader)
    : Markwell::XMLReaderImplBase(reader), m_pReader(reader)
{}

// Both pointers have to change together: m_pReader serves the methods below, SetReader the base
// class.
void XMLResponseReaderImplBase::SetResponseReader(XMLResponseReader* reader)
{
    m_pReader = reader;
    SetReader(reader);
}

void XMLResponseReaderImplBase::DoEndElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                             const Markwell::XMLView& qName)
{
    if (m_ElementStack.IsEmpty())
        Markwell::ErrElementNotOpen(qName);
    const Markwell::XMLToken& top = m_ElementStack[m_ElementStack.Count() - 1];
    if (!(top == qName))
        Markwell::ErrElementNotClosed(top.GetName());
    m_ElementStack.RemoveAt(m_ElementStack.Count() - 1);
    // With two elements open, the first end tag leaves one entry; the second empties the stack and
    // sets 1, on which the response reader leaves the body.
    if (m_ElementStack.IsEmpty())
        m_nCompletionStatus = 1;
}

Holdwell::AutoPtr<ClientRequest> XMLResponseReaderImplBase::GetRequest()
{
    FAULTER_ASSERT(m_pReader != NULL, kSource, __LINE__);
    return m_pReader->GetRequest();
}

Holdwell::AutoPtrC<ClientRequest> XMLResponseReaderImplBase::GetRequest() const
{
    FAULTER_ASSERT(m_pReader != NULL, kSource, __LINE__);
    // The cast selects the const overload of GetRequest.
    return static_cast<const XMLResponseReader*>(m_pReader)->GetRequest();
}

Vexbind::COMID XMLResponseReaderImplBase::GetExpectedRequestID() const
{
    FAULTER_ASSERT(m_pReader != NULL, kSource, __LINE__);
    return m_pReader->GetExpectedRequestID();
}

// The way for a body reader to make ReadResponse return true.
void XMLResponseReaderImplBase::SetSuccessStatus(bool value)
{
    FAULTER_ASSERT(m_pReader != NULL, kSource, __LINE__);
    m_pReader->SetSuccessStatus(value);
}

} // namespace KelmarNetCli
