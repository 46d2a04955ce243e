#include "kelmarnetcli_request_downloaddefinitionset.h"

#include "connection/kelmarnetcli_names.h"
#include "connection/kelmarnetcli_responseattributereader.h"
#include "kelmarnetcli_definitionfilereplacement.h"
#include "kelmarnetcli_downloadbytes.h"

#include <Chronel_DateTime.h>
#include <Pathwise_Files.h>
#include <Pathwise_Paths.h>
#include <kelmarnetcli_xmlresponsereader.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetCli::Requests::DownloadDefinitionSet {
namespace {

// The kind's own texts; the shared vocabulary has none for it.
constexpr char kRequestType[] = "DownloadDefinitionSet";
constexpr char16_t XML_ELEM_W_DOWNLOAD_DEFINITION_SET[] = u"DownloadDefinitionSet";
constexpr char16_t XML_ATTR_W_LOCAL_FILE_NAME[] = u"LocalFileName";
constexpr char16_t XML_ATTR_W_LOCAL_FILE_LAST_WRITE_TIME[] = u"LocalFileLastWriteTime";
constexpr char16_t XML_ELEM_W_UP_TO_DATE[] = u"UpToDate";
constexpr char16_t XML_ELEM_W_DEFINITION_SET[] = u"DefinitionSet";
constexpr char16_t XML_ATTR_W_REMOTE_FILE_CREATION_TIME[] = u"RemoteFileCreationTime";
constexpr char16_t XML_ATTR_W_REMOTE_FILE_LAST_WRITE_TIME[] = u"RemoteFileLastWriteTime";
constexpr char16_t XML_ATTR_W_BYTES[] = u"Bytes";

using Attributes = ResponseAttributeReader;

constexpr const char* kSource = "source\\kelmarnetcli_request_downloaddefinitionset";

// A time value of the server's local time, as a file time (UTC); 0 when the text
// is no number.
bool ToFileTime(const Attributes::Text& text, FILETIME& fileTime)
{
    long long value = 0;
    if (!Attributes::ToInt64(text, value))
        value = 0;
    const auto bits = static_cast<unsigned long long>(value);
    Chronel::DateTime time;
    time.Copy(FILETIME{static_cast<DWORD>(bits), static_cast<DWORD>(bits >> 32)});
    time.LocalToUTC();
    time.CopyTo(fileTime);
    return true;
}

} // namespace

Request::Request(const NetConnection* pConnection, const Textura::StringT<char16_t>& localFileName)
    : ClientRequest(pConnection), m_strLocalFileName(localFileName), m_nOutputLimit(kDefaultDownloadLimit)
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
    // A file that does not exist has the empty time, 0: the server then sends its
    // file when the names match.
    const Chronel::DateTime lastWrite = Pathwise::GetFileLastWriteTime(m_strLocalFileName);
    stream.BeginWriteElement(XML_ELEM_W_DOWNLOAD_DEFINITION_SET, false);
    stream.WriteAttribute(XML_ATTR_W_LOCAL_FILE_NAME, Pathwise::GetFileName(m_strLocalFileName));
    stream.WriteAttribute(XML_ATTR_W_LOCAL_FILE_LAST_WRITE_TIME,
                          static_cast<long long>(lastWrite.GetValue()));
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
        // Keep the local file: its attributes are not read.
    } else if (SameName(qName, XML_ELEM_W_DEFINITION_SET)) {
        FILETIME creationTime{0, 0}, lastWriteTime{0, 0};
        Textura::StringT<char16_t> bytes;
        Attributes::Slot slots[] = {
            Attributes::With<FILETIME, ToFileTime>(XML_ATTR_W_REMOTE_FILE_CREATION_TIME, true, creationTime),
            Attributes::With<FILETIME, ToFileTime>(XML_ATTR_W_REMOTE_FILE_LAST_WRITE_TIME, true,
                                                   lastWriteTime),
            Attributes::Required(XML_ATTR_W_BYTES, bytes),
        };
        Attributes::Read(qName, *attributes, slots);
        const RequestPtr request = GetRequest();
        // A Linux file has no creation time that can be set: the creation time is
        // checked above and not applied.
        DefinitionFileReplacement::Replace(request->m_strLocalFileName, DecodeDownloadedBytes(bytes),
                                           request->m_nOutputLimit, lastWriteTime);
        request->m_bReplaced = true;
    } else {
        Markwell::ErrUnrecognizedElement(qName);
    }
    SetSuccessStatus(true);
    m_ElementStack.Add(Markwell::XMLToken(Textura::StringT<char16_t>(qName)));
}

} // namespace KelmarNetCli::Requests::DownloadDefinitionSet
