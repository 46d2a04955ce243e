#include "downloads/kelmarnetsrv_response_downloaddatalog.h"
#include "downloads/kelmarnetsrv_downloads.h"
#include "requests/kelmarnetsrv_names.h"
#include "requests/kelmarnetsrv_resources.h"

#include <kelmarnetsrv_server.h>
#include <kelmarnetsrv_serversession.h>

#include <Faulter_Errors.h>
#include <Pathwise_Files.h>
#include <Streams_DynamicMemStreams.h>
#include <Streams_FileStreams.h>
#include <Tablora_ConnectionPool.h>
#include <markwell_xmlhelpers.h>
#include <markwell_xmlwritestream.h>
#include <wirely_httpserver.h>

#include <string_view>

namespace KelmarNetSrv::Responses::DownloadDataLog {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_response_downloaddatalog";
constexpr const char16_t* kElement = u"DownloadDataLog";
constexpr const char16_t* kSyncTime = u"SyncTime";

Textura::StringT<char16_t> Decimal(long long value)
{
    Textura::StringT<char16_t> text;
    text.FromInt(value);
    return text;
}

} // namespace

Response::~Response()
{
    if (m_FileName.IsEmpty())
        return;
    Faulter::ExceptionInfoPtr dropped;
    Pathwise::DeleteFileA(m_FileName, dropped);
}

void Response::Execute()
{
    const NetClientTokenPtr pClientToken = GetClientToken();
    if (pClientToken.IsNull())
        Faulter::ThrowAssertException("!pClientToken.IsEmpty()", kFile, __LINE__);
    const Holdwell::AutoPtr<ServerSession> session = GetSession_();
    const Tablora::ReserveConnectionForThread reservation(
        session->GetService<Tablora::IConnectionProvider>());
    Textura::StringT<char16_t> fileName;
    Chronel::DateTime newSyncTime;
    m_bHasEntries = session->GetConsolidatedDataLog(m_SyncTime, fileName, newSyncTime);
    if (m_bHasEntries)
        m_FileName = fileName;
    m_NewSyncTime = newSyncTime;
}

// The file is compressed whole into memory first: the size of the answer is known
// before anything of it is written, and one too large is refused.
void Response::_DoWriteResponse(Markwell::XMLWriteStream& writer)
{
    if (!m_bHasEntries) {
        writer.BeginWriteElement(u"UpToDate", false);
        writer.EndWriteElement(u"UpToDate");
        return;
    }
    const Holdwell::CoPtr<Streams::DynamicMemWriteStream> compressed =
        Streams::DynamicMemWriteStream::Create();
    {
        const Streams::FileReadStreamPtr file =
            Streams::FileReadStream::Create(m_FileName, Streams::amRead, Streams::crOpenExisting,
                                            Streams::smShareRead | Streams::smShareWrite, true);
        Downloads_::Compress(Streams::IReadStreamPtr(file), Streams::IWriteStreamPtr(compressed), m_FileName);
    }
    // Two digits a byte and a line end after every 70 bytes; a limit of 0 is none.
    const long long bytes = compressed->GetByteSize();
    const long long hexSize = 2 * bytes + 2 * (bytes / 70);
    const std::int64_t limit = GetServer()->GetHttpServerLimits().MaxBodySize;
    if (limit > 0 && hexSize > limit) {
        const Textura::StringT<char16_t> text = Textura::StringT<char16_t>::_Format(
            Private::LoadStringW(Private::IDS_DATALOG_TOO_LARGE, "IDS_DATALOG_TOO_LARGE").c_str(),
            Decimal(m_SyncTime.GetValue()), Decimal(hexSize));
        ThrowServerError(3, Textura::StringT<char>(text));
    }
    writer.BeginWriteElement(u"DataLog", false);
    writer.WriteAttribute(kSyncTime, static_cast<long long>(m_NewSyncTime.GetValue()));
    writer.WriteAttributeHexArray(u"Bytes", reinterpret_cast<const unsigned char*>(compressed->GetData()),
                                  compressed->GetByteSize());
    writer.EndWriteElement(u"DataLog");

    const Textura::StringT<char16_t> fileName = m_FileName;
    m_FileName.Empty();
    Pathwise::DeleteFileA(fileName);
}

void RequestReaderImpl::DoStartElement(const Markwell::XMLView&, const Markwell::XMLView&,
                                       const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes)
{
    if (!Private::IsName(qName, kElement))
        Markwell::ErrUnrecognizedElement(qName);
    if (!m_OpenElements.empty())
        Markwell::ErrMustBeRootElement(qName);
    Markwell::XMLView syncTime;
    const int count = attributes ? attributes->Count() : 0;
    for (int i = 0; i < count; ++i) {
        Markwell::XMLView name;
        Markwell::XMLView value;
        attributes->Get(i, name, value);
        if (Private::IsName(name, kSyncTime))
            syncTime = value;
        else
            Markwell::ErrUnrecognizedAttribute(qName, name);
    }
    if (!syncTime.IsEmpty())
        static_cast<Response&>(*m_pResponse).SetSyncTime(Downloads_::ReadDateTimeValue(syncTime));
    PushElement(qName);
}

} // namespace KelmarNetSrv::Responses::DownloadDataLog
