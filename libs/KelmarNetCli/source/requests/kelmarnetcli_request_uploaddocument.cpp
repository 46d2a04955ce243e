#include "kelmarnetcli_request_uploaddocument.h"

#include <kelmarnetcli_xmlresponsereader.h>

#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::UploadDocument {
namespace {

// This kind keeps its names to itself, outside the shared vocabulary.
const Textura::StringT<char>& RequestType()
{
    static const Textura::StringT<char> type("UploadDocument");
    return type;
}
constexpr char16_t kElement[] = u"UploadDocument";
constexpr char16_t kDocKey[] = u"DocKey";
constexpr char16_t kBlob[] = u"Blob";

} // namespace

Request::Request(const NetConnection* pConnection, const DocKey& docKey, const Textura::StringT<char>& blob)
    : ClientRequest(pConnection), m_DocKey(docKey), m_Blob(blob)
{}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return RequestType();
}

bool Request::DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding)
{
    XMLResponseReader response(ClientRequest::Self());
    return response.ReadResponse(data, length, encoding);
}

void Request::_DoWriteRequest(Markwell::XMLWriteStream& stream)
{
    stream.BeginWriteElement(kElement, false);
    stream.WriteAttribute(kDocKey, m_DocKey.GetText());
    stream.WriteAttributeHexArray(kBlob, m_Blob);
    stream.EndWriteElement();
}

Holdwell::AutoPtr<Request> Request::Self()
{
    Holdwell::AutoPtr<Request> self;
    self.Attach(this, true);
    return self;
}

} // namespace KelmarNetCli::Requests::UploadDocument
