#include "kelmarnetcli_request_closeindex.h"

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::CloseIndex {
namespace {

namespace RQ = KelmarNet::RequestConstants::CloseIndex;

constexpr const char* kSource = "source\\kelmarnetcli_request_closeindex";

} // namespace

Request::Request(const NetConnection* pConnection, const Textura::StringT<char16_t>& indexID)
    : ClientRequest(pConnection), m_strIndexID(indexID)
{
    if (indexID.IsEmpty())
        Faulter::ThrowAssertException("!indexID.IsEmpty()", kSource, __LINE__);
}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_CLOSE_INDEX);
}

void Request::_DoWriteRequest(Markwell::XMLWriteStream& stream)
{
    stream.BeginWriteElement(RQ::XML_ELEM_W_CLOSE_INDEX, false);
    stream.WriteAttribute(RQ::XML_ATTR_W_INDEX_ID, m_strIndexID);
    stream.EndWriteElement();
}

} // namespace KelmarNetCli::Requests::CloseIndex
