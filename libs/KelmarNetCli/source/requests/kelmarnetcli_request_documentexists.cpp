#include "kelmarnetcli_request_documentexists.h"

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::DocumentExists {
namespace {

namespace RQ = KelmarNet::RequestConstants::DocumentInfoBase;

constexpr const char* kSource = "source\\kelmarnetcli_request_documentexists";

} // namespace

Request::Request(const NetConnection* pConnection, const Textura::StringT<char16_t>& docDefID,
                 const DocKey& docKey)
    : DocumentInfoBase::Request(pConnection), m_strDocDefID(docDefID), m_DocKey(docKey)
{
    if (docDefID.IsEmpty())
        Faulter::ThrowAssertException("!docDefID.IsEmpty()", kSource, __LINE__);
    if (docKey.IsEmpty())
        Faulter::ThrowAssertException("!docKey.IsEmpty()", kSource, __LINE__);
}

Request::~Request() = default;

void Request::_DoWriteRequest(Markwell::XMLWriteStream& stream)
{
    stream.BeginWriteElement(RQ::XML_ELEM_W_DOCUMENT_INFO, false);
    stream.WriteAttribute(RQ::XML_ATTR_W_TYPE, RQ::DOCINFOTYPE_DOCUMENTEXISTS);
    stream.WriteAttribute(RQ::XML_ATTR_W_DOCUMENT_DEF_ID, m_strDocDefID);
    stream.WriteAttribute(RQ::XML_ATTR_W_KEY, m_DocKey.GetText());
    stream.EndWriteElement();
}

} // namespace KelmarNetCli::Requests::DocumentExists
