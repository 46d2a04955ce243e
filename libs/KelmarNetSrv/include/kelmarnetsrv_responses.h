// What every server response shares: the server and its definitions, the request id
// and the envelope writer (Response); the token of a logged-on client, refreshed when
// the response goes (AuthenticResponse); the answer to "KeepAlive"; and the failure
// with a numeric wire code that the HTTP request handler sends in "X-Exception-Code"
// (ServerErrorInfo, ThrowServerError).
//
// A response is made by the request reader, run once by the HTTP request handler
// under a database connection reserved for the thread (Execute) and written once into
// the answer (WriteResponse), all on the request's thread.
#pragma once

#include <kelmarnetsrv_netclienttoken.h>
#include <kelmardoc_session.h>

#include <Faulter_ExceptionInfo.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_MultiThreading.h>
#include <KelmarDef_DefinitionSet.h>
#include <Loomer_MTRefObject.h>
#include <Streams_Interfaces.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <Vexbind_COMID.h>

#include <platform/format.h>

namespace Markwell {
class XMLWriteStream;
}

namespace KelmarNetSrv {

class Server;
class ServerSession;

using TextWriteStreamPtr = Holdwell::CoPtr<Streams::TextWriteStreamT<char>>;

class Response : public Loomer::ThreadSafeRefObject
{
public:
    explicit Response(Server* server);
    ~Response() override;

    // Carries out the request; called once, with a connection reserved for the thread.
    virtual void Execute() = 0;

    // The envelope: `<Response RequestID="id" Result="Success">`, a line end, the
    // content one indentation step further in (and a line end after it when there is
    // any), then `</Response>`.
    void WriteResponse(const TextWriteStreamPtr& stream);
    // The content: by default the XML of _DoWriteResponse through an XML writer over
    // the stream.
    virtual void DoWriteResponse(const TextWriteStreamPtr& stream);
    virtual void _DoWriteResponse(Markwell::XMLWriteStream& writer);
    // The file's bytes, unchanged, in blocks of 2048, then a flush; nothing for an
    // empty name or a missing file.
    static void WriteResponseFromFile(const TextWriteStreamPtr& stream, const Textura::StringT<char16_t>& fileName);

    void SetID(const Vexbind::COMID& id);
    // "pServer != NULL" for a null server.
    void SetServer(Server* server);
    Vexbind::COMID GetID() const;
    Server* GetServer();
    const Server* GetServer() const;

    // Each fails "m_pServer != NULL" without a server.
    Holdwell::AutoPtr<KelmarDoc::Session> GetSession();
    Holdwell::AutoPtrC<KelmarDoc::Session> GetSession() const;
    Holdwell::AutoPtr<ServerSession> GetSession_();
    Holdwell::AutoPtrC<ServerSession> GetSession_() const;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetDefinitionSet() const;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetPropertyDefinitionSet() const;
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> GetDocumentDef(const Textura::LightStringT<char16_t>& name) const;
    unsigned long GetLanguage() const;

private:
    Server* Checked_() const;

    mutable Holdwell::ThreadMutex m_Lock;
    Server* m_pServer;
    Vexbind::COMID m_ID;
};

// The base of the responses of a logged-on client. Its destructor refreshes the
// token's last-used time (a failure there is dropped), so every request of the client
// keeps its session alive.
class AuthenticResponse : public Response
{
public:
    AuthenticResponse(Server* server, NetClientTokenPtr token);
    ~AuthenticResponse() override;

    void SetClientToken(NetClientTokenPtr token) { m_pClientToken = token; }
    NetClientTokenPtr GetClientToken() { return m_pClientToken; }
    NetClientTokenPtrC GetClientToken() const { return NetClientTokenPtrC(m_pClientToken); }

private:
    NetClientTokenPtr m_pClientToken;
};

// "KeepAlive": the empty envelope; code 21 while the server is shutting down.
class KeepAliveResponse : public AuthenticResponse
{
public:
    KeepAliveResponse(Server* server, NetClientTokenPtr token) : AuthenticResponse(server, token) {}

    void Execute() override;
    void DoWriteResponse(const TextWriteStreamPtr& stream) override;
};

// A failure meant for the client, with its wire code.
class ServerErrorInfo : public Faulter::CountedImplT<Faulter::IExceptionInfo, Faulter::IExceptionWithCodeInfo>
{
public:
    ServerErrorInfo(int code, const Textura::StringT<char>& message, const Textura::StringT<char>& context);

    int GetErrorCode() const override { return m_Code; }
    const char* GetMessage() const override { return m_Message.c_str(); }
    // At most length - 1 characters and a terminating zero.
    int GetMessage(char* buffer, int length) const override;
    int GetMessageLength() const override { return m_Message.Length(); }
    bool IsAbortException() const override { return false; }
    // "KelmarNetSrv::ServerErrorInfo: ErrCode='<code>' Msg='<message>' Context='<context>'"
    void Write(Faulter::WriteStreamPtr stream) const override;

    Textura::StringT<char> GetMessage_() const { return m_Message; }
    Textura::StringT<char> GetContext() const { return m_Context; }

private:
    int m_Code;
    Textura::StringT<char> m_Message;
    Textura::StringT<char> m_Context;
};

[[noreturn]] void ThrowServerError(int code, const Textura::StringT<char>& message);
[[noreturn]] void ThrowServerErrorV(int code, const char* format, platform::FormatArgs args);
// The message formatted from one of the shared error texts.
template <class... A>
[[noreturn]] void ThrowServerError(int code, const char* format, const A&... args)
{
    ThrowServerErrorV(code, format, platform::PackedFormatArgs<A...>(args...).args());
}

} // namespace KelmarNetSrv
