#include "kelmarnetcli_request_tableexists.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"

#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::TableExists {
namespace {

namespace RQ = KelmarNet::RequestConstants::TableExists;
namespace RS = KelmarNet::ResponseConstants::TableExists;
using Attributes = ResponseAttributeReader;

constexpr const char* kSource = "source\\kelmarnetcli_request_tableexists";

} // namespace

Request::Request(const NetConnection* pConnection, const Textura::StringT<char16_t>& tableName)
    : ClientRequest(pConnection), m_strTableName(tableName)
{}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_TABLE_EXISTS);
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
    stream.BeginWriteElement(RQ::XML_ELEM_W_TABLE_EXISTS, false);
    stream.WriteAttribute(RQ::XML_ATTR_W_TABLE_NAME, m_strTableName);
    stream.EndWriteElement();
}

Holdwell::AutoPtr<Request> Request::Self()
{
    Holdwell::AutoPtr<Request> self;
    self.Attach(this, true);
    return self;
}

ResponseReaderImpl::ResponseReaderImpl() = default;

ResponseReaderImpl::ResponseReaderImpl(XMLResponseReader* reader) : XMLResponseReaderImplBase(reader) {}

ResponseReaderImpl::~ResponseReaderImpl() = default;

RequestPtr ResponseReaderImpl::GetRequest()
{
    return HeldRequest<Request>(XMLResponseReaderImplBase::GetRequest().Get(), kSource, __LINE__);
}

RequestPtrC ResponseReaderImpl::GetRequest() const
{
    return HeldRequestC<Request>(XMLResponseReaderImplBase::GetRequest().Get(), kSource, __LINE__);
}

void ResponseReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (!SameName(qName, RS::XML_ELEM_W_RESULT))
        Markwell::ErrUnrecognizedElement(qName);
    bool exists = false;
    Attributes::Slot slots[] = {Attributes::Required(RS::XML_ATTR_W_VALUE, exists)};
    Attributes::Read(qName, *attributes, slots);
    GetRequest()->m_bResult = exists;
    SetSuccessStatus(true);
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

} // namespace KelmarNetCli::Requests::TableExists
