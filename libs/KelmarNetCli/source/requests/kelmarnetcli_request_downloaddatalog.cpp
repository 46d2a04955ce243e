#include "kelmarnetcli_request_downloaddatalog.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"
#include "kelmarnetcli_downloadbytes.h"

#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::DownloadDataLog {
namespace {

// The kind's own texts; the shared vocabulary has none for it.
constexpr char kRequestType[] = "DownloadDataLog";
constexpr char16_t XML_ELEM_W_DOWNLOAD_DATA_LOG[] = u"DownloadDataLog";
constexpr char16_t XML_ELEM_W_UP_TO_DATE[] = u"UpToDate";
constexpr char16_t XML_ELEM_W_DATA_LOG[] = u"DataLog";
constexpr char16_t XML_ATTR_W_SYNC_TIME[] = u"SyncTime";
constexpr char16_t XML_ATTR_W_BYTES[] = u"Bytes";

using Attributes = ResponseAttributeReader;

constexpr const char* kSource = "source\\kelmarnetcli_request_downloaddatalog";

// A time value in decimal; 0 when the text is no number.
bool ToTimeValue(const Attributes::Text& text, long long& value)
{
    if (!Attributes::ToInt64(text, value))
        value = 0;
    return true;
}

} // namespace

Request::Request(const NetConnection* pConnection, const Chronel::DateTime& lastSyncTime,
                 const Holdwell::CoPtr<Streams::WriteStreamT<Streams::null_t>>& pStream)
    : ClientRequest(pConnection), m_LastSyncTime(lastSyncTime), m_pStream(pStream),
      m_nOutputLimit(kDefaultDownloadLimit)
{}

Request::~Request() = default;

Textura::StringT<char> Request::GetRequestType() const
{
    return Textura::StringT<char>(kRequestType);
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
    stream.BeginWriteElement(XML_ELEM_W_DOWNLOAD_DATA_LOG, false);
    stream.WriteAttribute(XML_ATTR_W_SYNC_TIME, static_cast<long long>(m_LastSyncTime.GetValue()));
    stream.EndWriteElement();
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

RequestPtrC ResponseReaderImpl::GetRequest() const
{
    return HeldRequestC<Request>(XMLResponseReaderImplBase::GetRequest().Get(), kSource, __LINE__);
}

void ResponseReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (SameName(qName, XML_ELEM_W_UP_TO_DATE)) {
        // Nothing newer: its attributes are not read.
    } else if (SameName(qName, XML_ELEM_W_DATA_LOG)) {
        long long syncTime = 0;
        Textura::StringT<char16_t> bytes;
        Attributes::Slot slots[] = {
            Attributes::With<long long, ToTimeValue>(XML_ATTR_W_SYNC_TIME, true, syncTime),
            Attributes::Required(XML_ATTR_W_BYTES, bytes),
        };
        Attributes::Read(qName, *attributes, slots);
        const RequestPtr request = GetRequest();
        const auto bits = static_cast<unsigned long long>(syncTime);
        request->m_NewSyncTime.Copy(FILETIME{static_cast<DWORD>(bits), static_cast<DWORD>(bits >> 32)});
        InflateDownloadedBytes(DecodeDownloadedBytes(bytes), request->m_pStream, request->m_nOutputLimit);
        request->m_bReceived = true;
    } else {
        Markwell::ErrUnrecognizedElement(qName);
    }
    SetSuccessStatus(true);
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

} // namespace KelmarNetCli::Requests::DownloadDataLog
