#include "kelmarnetcli_request_getselectdocumentsfile.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"
#include "requests/kelmarnetcli_plainanswer.h"

#include <KelmarNetBase_RequestConstants.h>
#include <KelmarNetBase_ResponseConstants.h>
#include <Squeezel_Mime64Coder.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmloutput.h>
#include <markwell_xmlwritestream.h>

#include <optional>
#include <string>
#include <string_view>

namespace KelmarNetCli::Requests::GetSelectDocumentsFile {
namespace {

// The answer's names are those of the request's side of the vocabulary.
namespace RQ = KelmarNet::RequestConstants::GetSelectDocumentsFile;
using Attributes = ResponseAttributeReader;
using View = ResponseAttributeReader::Text;
using namespace PlainAnswer;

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

// The longest value taken without the parser: well below the parser's own bound on a
// value (10,000,000 bytes), beyond which the parse fails; the server's pieces are
// about 2.7 MB.
constexpr std::size_t kMostPlainBytes = 8u << 20;

// The value of the answer when it is in UTF-8 exactly as the server writes it,
//
//   <Response RequestID="<this request's id>" Result="Success">
//     <Content Value="<text>"/>
//   </Response>
//
// with white space only between the tags and a value of printable ASCII that a value
// keeps as it stands (Base64 text and the coder's header are): an answer that the
// envelope's reader reads as success with that very value. Nothing for any other.
std::optional<std::string_view> PlainPiece(const char* data, int length, Markwell::XMLEncoding encoding,
                                           const Vexbind::COMID& requestID)
{
    if (encoding != Markwell::XMLUTF8 || length <= 0)
        return std::nullopt;
    std::string_view rest(data, static_cast<std::size_t>(length));
    if (!TakeSuccessStart(rest, requestID))
        return std::nullopt;
    if (!Take(rest, "<Content Value=\""))
        return std::nullopt;
    const std::size_t end = rest.find('"');
    if (end == std::string_view::npos)
        return std::nullopt;
    const std::string_view value = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    if (!Take(rest, "/>"))
        return std::nullopt;
    SkipBlanks(rest);
    if (!TakeSuccessEnd(rest) || value.size() > kMostPlainBytes || !Markwell::IsPlainValue(value, false))
        return std::nullopt;
    return value;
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
    m_Bytes.Empty();
    if (m_pCoder) {
        // A piece of megabytes in the server's own form is taken without the parser,
        // which would go through its text character by character, with what the
        // parse gives; any other answer is parsed.
        if (const std::optional<std::string_view> value =
                PlainPiece(data, length, encoding, GetRequestID())) {
            m_Content = WStr();
            m_bPieceEmpty = value->empty();
            m_nDecodeResult =
                m_bPieceEmpty ? 0 : m_pCoder->Decode(value->data(), static_cast<int>(value->size()), m_Bytes);
            if (m_nDecodeResult != 1)
                m_Bytes.Empty();
            return true;
        }
        reader.DecodeInto(*m_pCoder, m_Bytes);
    }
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
