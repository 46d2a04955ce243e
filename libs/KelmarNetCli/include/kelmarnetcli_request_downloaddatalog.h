// The data-log entries the server wrote after the last synchronisation, as one
// data log written into the caller's stream.
//
//   request body   <DownloadDataLog SyncTime="<64-bit time value, decimal>"/>
//   response       <UpToDate/>                                   nothing newer
//                  <DataLog SyncTime="<64-bit time value>" Bytes="<hex of a zlib stream>"/>
//                  both required; a "SyncTime" that is no number is 0; the inflated
//                  bytes go straight into the stream, at most the request's limit of
//                  them (1 GiB unless set): beyond it, or for bytes that do not
//                  inflate, the reading fails and the received flag stays false
#pragma once

#include <Chronel_DateTime.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefObject.h>
#include <Streams_Interfaces.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>

#include <cstdint>

namespace KelmarNetCli::Requests::DownloadDataLog {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    Request(const NetConnection* pConnection, const Chronel::DateTime& lastSyncTime,
            const Holdwell::CoPtr<Streams::WriteStreamT<Streams::null_t>>& pStream);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    // The most bytes the log may inflate to.
    void SetOutputLimit(std::uint64_t limit) { m_nOutputLimit = limit; }

    bool IsReceived() const { return m_bReceived; }
    // The zero value until a "DataLog" gave one.
    Chronel::DateTime GetNewSyncTime() const { return m_NewSyncTime; }

    Holdwell::AutoPtr<Request> Self();

private:
    friend class ResponseReaderImpl;
    Chronel::DateTime m_LastSyncTime;
    Holdwell::CoPtr<Streams::WriteStreamT<Streams::null_t>> m_pStream;
    Chronel::DateTime m_NewSyncTime;
    bool m_bReceived = false;
    std::uint64_t m_nOutputLimit;
};

using RequestPtr = Holdwell::AutoPtr<Request>;
using RequestPtrC = Holdwell::AutoPtrC<Request>;

// Made as Holdwell::AutoObject<ResponseReaderImpl, Holdwell::RefObject>.
class ResponseReaderImpl : public XMLResponseReaderImplBase
{
public:
    ResponseReaderImpl() = default;
    explicit ResponseReaderImpl(XMLResponseReader* reader) : XMLResponseReaderImplBase(reader) {}

    RequestPtr GetRequest();
    RequestPtrC GetRequest() const;
    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

using ResponseReaderImplPtr = Holdwell::AutoPtr<ResponseReaderImpl>;

} // namespace KelmarNetCli::Requests::DownloadDataLog
