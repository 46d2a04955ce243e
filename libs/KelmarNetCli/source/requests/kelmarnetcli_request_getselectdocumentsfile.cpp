#include "kelmarnetcli_request_getselectdocumentsfile.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"

#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::GetSelectDocumentsFile {
namespace {

// The answer's names are those of the request's side of the vocabulary.
namespace RQ = KelmarNet::RequestConstants::GetSelectDocumentsFile;
using Attributes = ResponseAttributeReader;

} // namespace

Request::Request(const NetConnection* pConnection, const Vexbind::COMID& taskID)
    : ClientRequest(pConnection), m_TaskID(taskID)
{}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(KelmarNet::RequestConstants::REQUEST_A_GET_SELECT_DOCUMENTS_FILE);
}

bool Request::DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding)
{
    Holdwell::AutoObject<ResponseReaderImpl, Holdwell::RefObject> reader;
    Holdwell::AutoPtr<XMLResponseReaderImplBase> readerPtr;
    readerPtr.Attach(&reader, true);
    XMLResponseReader response(ClientRequest::Self());
    const bool result = response.ReadResponse(readerPtr, data, length, encoding);
    m_Content = reader.GetText();
    return result;
}

void Request::_DoWriteRequest(Markwell::XMLWriteStream& stream)
{
    stream.BeginWriteElement(RQ::XML_ELEM_W_CONTENT, false);
    stream.WriteAttribute(RQ::XML_ATTR_W_VALUE, m_TaskID.GetString());
    stream.EndWriteElement();
}

Holdwell::AutoPtr<Request> Request::Self()
{
    Holdwell::AutoPtr<Request> self;
    self.Attach(this, true);
    return self;
}

void ResponseReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (!SameName(qName, RQ::XML_ELEM_W_CONTENT))
        Markwell::ErrUnrecognizedElement(qName);
    Textura::StringT<char16_t> text;
    Attributes::Slot slots[] = {Attributes::Optional(RQ::XML_ATTR_W_VALUE, text)};
    Attributes::Read(qName, *attributes, slots);
    m_Text = text;
    SetSuccessStatus(true);
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

} // namespace KelmarNetCli::Requests::GetSelectDocumentsFile
