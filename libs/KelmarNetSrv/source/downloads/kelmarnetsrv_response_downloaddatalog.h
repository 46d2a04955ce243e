// "DownloadDataLog": the journal entries a replica has not seen, all in one answer. The
// client sends the sync time it was given last (none, empty or 0: everything):
//
//   request body   <DownloadDataLog SyncTime="133500000000000000"/>
//   answer         <UpToDate/>
//            or    <DataLog SyncTime="133500000012345678" Bytes="789C..."/>
//
// "Bytes" is a whole data-log file, the server session's consolidation of the
// journal since the sync time, deflated at level 3, in hexadecimal; "SyncTime" is the
// time stamp of the last entry read, to be sent with the next download.
//
// The consolidated file lives in the temporary folder from Execute until the
// response goes, and is deleted then whatever happened. An answer whose
// hexadecimal form would be larger than the HTTP server's MaxBodySize is refused
// with text 1125 and code 3 before any of it is written.
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <Chronel_DateTime.h>
#include <Textura_String.h>

namespace KelmarNetSrv::Responses::DownloadDataLog {

class Response : public AuthenticResponse
{
public:
    Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}
    // Deletes the consolidated file when one is left; a failure there is dropped.
    ~Response() override;

    // "!pClientToken.IsEmpty()"; consolidates under a connection reserved for the
    // thread.
    void Execute() override;
    // "UpToDate", or "DataLog"; the file is deleted afterwards, a failed deletion
    // raising the system's error.
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

    void SetSyncTime(const Chronel::DateTime& time) { m_SyncTime = time; }
    const Chronel::DateTime& GetSyncTime() const { return m_SyncTime; }
    bool HasEntries() const { return m_bHasEntries; }
    const Textura::StringT<char16_t>& GetFileName() const { return m_FileName; }
    const Chronel::DateTime& GetNewSyncTime() const { return m_NewSyncTime; }

private:
    Chronel::DateTime m_SyncTime;
    bool m_bHasEntries = false;
    Textura::StringT<char16_t> m_FileName;
    Chronel::DateTime m_NewSyncTime;
};

// Reads "DownloadDataLog" with its optional "SyncTime"; another element, a nested
// one or another attribute is refused.
class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace KelmarNetSrv::Responses::DownloadDataLog
