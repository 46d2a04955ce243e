#include "kelmarnetcli_request_updatesqldests.h"

#include "requests/kelmarnetcli_taskanswer.h"

#include <Faulter_Errors.h>
#include <KelmarNetBase_RequestConstants.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::UpdateSqlDests {
namespace {

// The body is the updater element of "UpdateDocuments" without SQL and items.
namespace RQ = KelmarNet::RequestConstants::UpdateDocuments;

constexpr const char* kSource = "source\\kelmarnetcli_request_updatesqldests";

} // namespace

Request::Request(const NetConnection* pConnection, const WStr& docDefID)
    : ClientRequest(pConnection), m_strDocDefID(docDefID)
{}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_UPDATESQLDESTS);
}

bool Request::DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding)
{
    Holdwell::AutoObject<ResponseReaderImpl, Holdwell::RefObject> reader;
    Holdwell::AutoPtr<XMLResponseReaderImplBase> readerPtr;
    readerPtr.Attach(&reader, true);
    XMLResponseReader response(ClientRequest::Self());
    return response.ReadResponse(readerPtr, data, length, encoding);
}

void Request::_DoWriteRequest(Markwell::XMLWriteStream& stream)
{
    stream.BeginWriteElement(RQ::XML_ELEM_W_DOCUMENT_UPDATER, false);
    stream.WriteAttribute(RQ::XML_ATTR_W_DOCUMENT_DEF_ID, m_strDocDefID);
    stream.EndWriteElement(RQ::XML_ELEM_W_DOCUMENT_UPDATER);
}

Holdwell::AutoPtr<Request> Request::Self()
{
    Holdwell::AutoPtr<Request> self;
    self.Attach(this, true);
    return self;
}

RequestPtr ResponseReaderImpl::GetRequest()
{
    return HeldRequest<Request>(XMLResponseReaderImplBase::GetRequest().Get(), kSource, __LINE__);
}

void ResponseReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    GetRequest()->SetTaskID(Private::ReadTaskAnswer(qName, *attributes));
    SetSuccessStatus(true);
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

} // namespace KelmarNetCli::Requests::UpdateSqlDests
