#include "kelmarnetcli_request_getselectdocumentsfile.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"

#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <Squeezel_Mime64Coder.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

#include <string_view>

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

// Where the value stands, so that it is decoded from the parser's bytes.
struct Placed
{
    const Markwell::XMLElementAttributes* list = nullptr;
    int index = -1;
};

bool KeepPlace(const Markwell::XMLElementAttributes& attributes, int index, Placed& place)
{
    place = {&attributes, index};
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
    if (m_pCoder) {
        // The coder gives the same of the UTF-8 bytes as of their UTF-16 text, which a
        // piece of megabytes then never is made into.
        Placed place;
        Attributes::Slot slots[] = {
            Attributes::WithAttribute<Placed, KeepPlace>(RQ::XML_ATTR_W_VALUE, false, place)};
        Attributes::Read(qName, *attributes, slots);
        m_bEmpty = place.list == nullptr;
        if (m_bEmpty) {
            m_nDecodeResult = 0;
        } else {
            const std::string_view bytes = place.list->GetValueBytes(place.index);
            m_nDecodeResult = m_pCoder->Decode(bytes.data(), static_cast<int>(bytes.size()), *m_pBytes);
        }
        if (m_nDecodeResult != 1)
            m_pBytes->Empty();
    } else {
        View text;
        Attributes::Slot slots[] = {Attributes::With<View, KeepView>(RQ::XML_ATTR_W_VALUE, false, text)};
        Attributes::Read(qName, *attributes, slots);
        m_bEmpty = text.Length() == 0;
        m_Text = Textura::StringT<char16_t>(text);
    }
    SetSuccessStatus(true);
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

} // namespace KelmarNetCli::Requests::GetSelectDocumentsFile
