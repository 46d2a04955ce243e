// "Logon": the one request that needs no logged-on client (its type matches in any
// letter case). The body is one element
//
//   <Logon User="<name>" Password="<credential>" AuthenticationMethod="<method>"/>
//
// "User" is required; "Password" is the coder's Base64 text (its header, then the
// Base64 of the user name and password digest the client makes) and may be absent,
// as may "AuthenticationMethod"; any other attribute is refused. The answer is
//
//   <Session ID="<GUID text>" KeepAliveInterval="<whole seconds>"/>
//
// and the new session id is what the client sends with every later request.
//
// The checks run in this order, so that a shutting-down server answers 21 before a
// credential is looked at and a refused credential answers 25 whether or not the
// name is known: 21 server shutting down; 26 method not allowed (the security
// service); 25 credential refused; 19 user name not registered; 1 user already
// connected while one session per user is allowed. The one-session check and the
// registration of the new client run under the registry lock together, so two
// overlapping logons of one user cannot both pass it.
#pragma once

#include <kelmarnetsrv_requestreaderimplbase.h>
#include <kelmarnetsrv_responses.h>

#include <Textura_String.h>
#include <Vexbind_COMID.h>

namespace KelmarNetSrv::Responses::Logon {

class Response : public KelmarNetSrv::Response
{
public:
    using String = Textura::StringT<char16_t>;

    explicit Response(Server* server);
    ~Response() override;

    // What the body reader read; the password already decoded.
    void SetLogonInfo(const String& userName, const String& password, const String& authenticationMethod);

    void Execute() override;
    void _DoWriteResponse(Markwell::XMLWriteStream& writer) override;

    // Empty until Execute made it.
    const Vexbind::COMID& GetSessionID() const { return m_SessionID; }

private:
    String m_UserName;
    String m_Password;
    String m_AuthenticationMethod;
    Vexbind::COMID m_SessionID;
};

class RequestReaderImpl : public RequestReaderImplBase
{
public:
    RequestReaderImpl(XMLRequestReader* reader, Holdwell::AutoPtr<KelmarNetSrv::Response> response);

    void DoStartElement(const Markwell::XMLView& namespaceURI, const Markwell::XMLView& localName,
                        const Markwell::XMLView& qName, Markwell::XMLAttributesPtr attributes) override;

    // The credential of the "Password" text: the bytes of the coder's Base64 text,
    // widened; empty for an empty text and for one without the coder's header.
    static Textura::StringT<char16_t> DecodePassword(const Markwell::XMLView& text);
};

} // namespace KelmarNetSrv::Responses::Logon
