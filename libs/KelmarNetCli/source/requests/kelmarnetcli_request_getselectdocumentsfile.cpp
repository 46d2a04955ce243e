#include "kelmarnetcli_request_getselectdocumentsfile.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"

#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <Squeezel_Mime64Coder.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::GetSelectDocumentsFile {
namespace {

// The answer's names are those of the request's side of the vocabulary.
namespace RQ = KelmarNet::RequestConstants::GetSelectDocumentsFile;
using Attributes = ResponseAttributeReader;
using View = ResponseAttributeReader::Text;

// The parser's text itself, valid during the start element.
bool KeepView(const View& text, View& value)
{
    value = text;
    return true;
}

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
    if (m_pCoder)
        reader.DecodeInto(*m_pCoder, m_Bytes);
    m_Bytes.Empty();
    XMLResponseReader response(ClientRequest::Self());
    const bool result = response.ReadResponse(readerPtr, data, length, encoding);
    m_Content = reader.GetText();
    m_bPieceEmpty = reader.IsTextEmpty();
    m_nDecodeResult = reader.GetDecodeResult();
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
    View text;
    Attributes::Slot slots[] = {Attributes::With<View, KeepView>(RQ::XML_ATTR_W_VALUE, false, text)};
    Attributes::Read(qName, *attributes, slots);
    m_bEmpty = text.Length() == 0;
    if (m_pCoder) {
        m_nDecodeResult = m_bEmpty ? 0 : m_pCoder->Decode(text.c_str(), text.Length(), *m_pBytes);
        if (m_nDecodeResult != 1)
            m_pBytes->Empty();
    } else {
        m_Text = Textura::StringT<char16_t>(text);
    }
    SetSuccessStatus(true);
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

} // namespace KelmarNetCli::Requests::GetSelectDocumentsFile
