#include "kelmarnetcli_request_returnkeyrange.h"

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::ReturnKeyRange {
namespace {

namespace RQ = KelmarNet::RequestConstants::ReturnKeyRange;

constexpr const char* kSource = "source\\kelmarnetcli_request_returnkeyrange";

} // namespace

Request::Request(const NetConnection* pConnection) : ClientRequest(pConnection) {}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_RETURNKEYRANGES);
}

bool Request::DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding)
{
    XMLResponseReader response(ClientRequest::Self());
    return response.ReadResponse(data, length, encoding);
}

void Request::AddRange(const Holdwell::RefPtr<KelmarDoc::KeyRange>& pRange)
{
    if (pRange.IsNull() || pRange->IsEmpty())
        Faulter::ThrowAssertException("!pRange.IsEmpty() && !pRange->IsEmpty()", kSource, __LINE__);
    if (!pRange->IsValidRange())
        Faulter::ThrowAssertException("pRange->IsValidRange()", kSource, __LINE__);
    m_Ranges.Add(pRange);
}

void Request::_DoWriteRequest(Markwell::XMLWriteStream& stream)
{
    stream.BeginWriteElement(RQ::XML_ELEM_W_KEY_RANGES, false);
    for (int i = 0; i < m_Ranges.Count(); ++i) {
        stream.BeginWriteElement(RQ::XML_ELEM_W_KEY_RANGE, false);
        stream.WriteAttribute(RQ::XML_ATTR_W_VALUE, m_Ranges[i]->GetMinKey().GetText());
        stream.WriteAttribute(RQ::XML_ATTR_W_VALUE2, m_Ranges[i]->GetMaxKey().GetText());
        stream.EndWriteElement();
    }
    stream.EndWriteElement();
}

} // namespace KelmarNetCli::Requests::ReturnKeyRange
