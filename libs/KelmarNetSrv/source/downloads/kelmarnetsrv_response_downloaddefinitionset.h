// "DownloadDefinitionSet": keeps a client's copy of the server's definition file
// current. The client names its copy and the copy's last-write time:
//
//   request body   <DownloadDefinitionSet LocalFileName="defs.xml"
//                                         LocalFileLastWriteTime="133500000000000000"/>
//   answer         <UpToDate/>
//            or    <DefinitionSet RemoteFileCreationTime="..." RemoteFileLastWriteTime="..."
//                                 Bytes="789C..."/>
//
// The file is sent when the names are the same ignoring letter case and the times
// differ; "Bytes" is the whole file deflated at level 3, in hexadecimal. The times
// are raw date-time values; a client that stamps its copy with the last-write time
// it received is answered "UpToDate" until the server's file changes.
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <Chronel_DateTime.h>
#include <Textura_String.h>

namespace KelmarNetSrv::Responses::DownloadDefinitionSet {

class Response : public AuthenticResponse
{
public:
    Response(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

    // Nothing: the decision is made while the answer is written.
    void Execute() override {}
    // A missing or unreadable server file, when it is to be sent, raises the stream's
    // error; a failed compression raises its own.
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

    void SetLocalFileName(const Textura::StringT<char16_t>& name) { m_LocalFileName = name; }
    const Textura::StringT<char16_t>& GetLocalFileName() const { return m_LocalFileName; }
    void SetLocalFileLastWriteTime(const Chronel::DateTime& time) { m_LocalFileLastWriteTime = time; }
    const Chronel::DateTime& GetLocalFileLastWriteTime() const { return m_LocalFileLastWriteTime; }

private:
    Textura::StringT<char16_t> m_LocalFileName;
    Chronel::DateTime m_LocalFileLastWriteTime;
};

// Reads "DownloadDefinitionSet" with its two required attributes, the name checked
// first; another element, a nested one or another attribute is refused.
class RequestReaderImpl : public RequestReaderImplBase
{
public:
    using RequestReaderImplBase::RequestReaderImplBase;

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;
};

} // namespace KelmarNetSrv::Responses::DownloadDefinitionSet
