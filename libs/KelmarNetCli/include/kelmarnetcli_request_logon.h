// The logon: opens the session on the server and gives its id and keep-alive
// interval.
//
//   request body   <Logon User="<user>" Password="<password>" AuthenticationMethod="<method>"/>
//                  (all three always written; the password text as the caller gives it)
//   response       <Session ID="<session id>" KeepAliveInterval="<seconds>"/> wherever it
//                  stands; "ID" required, a GUID's 36-character text (hexadecimal digits
//                  in groups of 8, 4, 4, 4 and 12 joined by hyphens, kept as received);
//                  "KeepAliveInterval" optional, an integer of at least 1 (text after the
//                  number ignored), set on the connection at once; nothing is stored
//                  unless every attribute passed
#pragma once

#include <Holdwell_AutoPtr.h>
#include <Holdwell_RefObject.h>
#include <kelmarnetcli_clientrequest.h>
#include <kelmarnetcli_xmlresponsereaderimplbase.h>

namespace KelmarNetCli::Requests::Logon {

// Made as Holdwell::AutoObject<Request, Holdwell::RefObject>.
class Request : public ClientRequest
{
public:
    explicit Request(const NetConnection* pConnection);
    ~Request() override;

    Textura::StringT<char> GetRequestType() const override;
    bool RequestOutputExpected() const override { return true; }
    bool DoReadResponse(const char* data, int length, Markwell::XMLEncoding encoding) override;
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override;

    void SetLogonData(const Textura::StringT<char16_t>& user, const Textura::StringT<char16_t>& password,
                      const Textura::StringT<char16_t>& authenticationMethod);
    // Empty until a response was read.
    Vexbind::COMID GetSessionID() const { return m_SessionID; }
    // -1 until a response gave one.
    int GetKeepAliveInterval() const { return m_nKeepAliveInterval; }

    Holdwell::AutoPtr<Request> Self();

private:
    friend class ResponseReaderImpl;
    Textura::StringT<char16_t> m_strUser;
    Textura::StringT<char16_t> m_strPassword;
    Textura::StringT<char16_t> m_strAuthenticationMethod;
    Vexbind::COMID m_SessionID;
    int m_nKeepAliveInterval = -1;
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

} // namespace KelmarNetCli::Requests::Logon
