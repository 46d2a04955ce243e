// The server's definition file, when the local copy of that name is not the
// server's: the local file is replaced and takes the server's times.
//
//   request body   <DownloadDefinitionSet LocalFileName="<file name, without folder>"
//                   LocalFileLastWriteTime="<64-bit time value of the local file, decimal>"/>
//                  (a local file that does not exist yet is announced with "0")
//   response       <UpToDate/>                                   keep the local file
//                  <DefinitionSet RemoteFileCreationTime="<64-bit time value>"
//                   RemoteFileLastWriteTime="<64-bit time value>" Bytes="<hex of a zlib stream>"/>
//                  all three required, checked in that order; times in the server's
//                  local time, no number giving 0; the inflated bytes (at most the
//                  request's limit, 1 GiB unless set) replace the local file
//                  (see DefinitionFileReplacement), which takes the remote last-write
//                  time; the creation time is read and not applied
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <Textura_String.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>

#include <cstdint>

namespace KelmarNetCli::Requests::DownloadDefinitionSet {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    Request(const NetConnection* pConnection, const Textura::StringT<char16_t>& localFileName);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    // The most bytes the file may inflate to.
    void SetOutputLimit(std::uint64_t limit) { m_nOutputLimit = limit; }

    bool IsReplaced() const { return m_bReplaced; }

    Holdwell::AutoPtr<Request> Self();

private:
    friend class ResponseReaderImpl;
    Textura::StringT<char16_t> m_strLocalFileName;
    bool m_bReplaced = false;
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

} // namespace KelmarNetCli::Requests::DownloadDefinitionSet
