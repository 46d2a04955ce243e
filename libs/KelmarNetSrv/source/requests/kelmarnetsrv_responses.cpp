#include <kelmarnetsrv_responses.h>
#include <kelmarnetsrv_server.h>
#include <kelmarnetsrv_serversession.h>

#include <Faulter_Errors.h>
#include <KelmarNetBase_Errors.h>
#include <Pathwise_Files.h>
#include <markwell_xmlwritestream.h>

#include <fstream>

namespace KelmarNetSrv {

namespace {

constexpr const char* kFile = "source\\kelmarnetsrv_responses";

} // namespace

// ---- Response --------------------------------------------------------------------------

Response::Response(Server* server) : m_pServer(server) {}

Response::~Response() = default;

void Response::WriteResponse(const TextWriteStreamPtr& stream)
{
    stream->WriteString("<Response ");
    const Vexbind::COMID id = GetID();
    if (!id.IsEmpty()) {
        Textura::StringT<char> text;
        text.CopyCP(65001, id.GetString().c_str(), id.GetString().Length());
        stream->WriteString("RequestID=\"");
        stream->WriteString(text);
        stream->WriteString("\" ");
    }
    stream->WriteString("Result=\"Success\">");
    stream->Indent();
    stream->WriteEndOfLine();
    const long long before = stream->Pos64();
    DoWriteResponse(stream);
    if (stream->Pos64() != before)
        stream->WriteEndOfLine();
    stream->Unindent();
    stream->WriteString("</Response>");
}

void Response::DoWriteResponse(const TextWriteStreamPtr& stream)
{
    Markwell::XMLWriteStream writer(stream, false);
    _DoWriteResponse(writer);
}

void Response::_DoWriteResponse(Markwell::XMLWriteStream&) {}

void Response::WriteResponseFromFile(const TextWriteStreamPtr& stream, const Textura::StringT<char16_t>& fileName)
{
    if (fileName.IsEmpty() || !Pathwise::FileExists(Textura::LightStringT<char16_t>(fileName)))
        return;
    Textura::StringT<char> path;
    path.CopyCP(65001, fileName.c_str(), fileName.Length());
    std::ifstream file(path.c_str(), std::ios::binary);
    if (!file)
        return;
    char block[2048];
    while (file) {
        file.read(block, sizeof(block));
        const auto count = static_cast<int>(file.gcount());
        if (count > 0)
            stream->Write(block, count);
    }
    stream->Flush();
}

void Response::SetID(const Vexbind::COMID& id)
{
    const Holdwell::ThreadMutexLock lock(&m_Lock, kFile, __LINE__);
    m_ID = id;
}

void Response::SetServer(Server* server)
{
    if (!server)
        Faulter::ThrowAssertException("pServer != NULL", kFile, __LINE__);
    const Holdwell::ThreadMutexLock lock(&m_Lock, kFile, __LINE__);
    m_pServer = server;
}

Vexbind::COMID Response::GetID() const
{
    const Holdwell::ThreadMutexLock lock(&m_Lock, kFile, __LINE__);
    return m_ID;
}

Server* Response::GetServer()
{
    return m_pServer;
}

const Server* Response::GetServer() const
{
    return m_pServer;
}

Server* Response::Checked_() const
{
    if (!m_pServer)
        Faulter::ThrowAssertException("m_pServer != NULL", kFile, __LINE__);
    return m_pServer;
}

Holdwell::AutoPtr<KelmarDoc::Session> Response::GetSession()
{
    return Checked_()->GetSession();
}

Holdwell::AutoPtrC<KelmarDoc::Session> Response::GetSession() const
{
    return static_cast<const Server*>(Checked_())->GetSession();
}

Holdwell::AutoPtr<ServerSession> Response::GetSession_()
{
    return Checked_()->GetSession_();
}

Holdwell::AutoPtrC<ServerSession> Response::GetSession_() const
{
    return static_cast<const Server*>(Checked_())->GetSession_();
}

Holdwell::CoPtrC<KelmarDef::IDefinitionSet> Response::GetDefinitionSet() const
{
    return Checked_()->GetDefinitionSet();
}

Holdwell::CoPtrC<KelmarDef::IDefinitionSet> Response::GetPropertyDefinitionSet() const
{
    return Checked_()->GetPropertyDefinitionSet();
}

Holdwell::CoPtrC<KelmarDef::IDocumentDef> Response::GetDocumentDef(const Textura::LightStringT<char16_t>& name) const
{
    return Checked_()->GetDocumentDef(Textura::StringT<char16_t>(name));
}

unsigned long Response::GetLanguage() const
{
    return Checked_()->GetDefinitionSet()->GetLanguage();
}

// ---- AuthenticResponse -------------------------------------------------------------------

AuthenticResponse::AuthenticResponse(Server* server, NetClientTokenPtr token)
    : Response(server), m_pClientToken(token)
{}

AuthenticResponse::~AuthenticResponse()
{
    if (!m_pClientToken)
        return;
    Faulter::ExceptionInfoPtr dropped;
    NetClientToken* const token = m_pClientToken.Get();
    Faulter::SafeExecuteCall([token] { token->UpdateLastUsedTime(); }, dropped);
}

// ---- KeepAliveResponse -------------------------------------------------------------------

void KeepAliveResponse::Execute()
{
    Server* const server = GetServer();
    if (!server)
        Faulter::ThrowAssertException("pServer != NULL", kFile, __LINE__);
    if (server->IsShuttingDown())
        ThrowServerError(21, KelmarNet::ERROR_SERVER_IS_SHUTTING_DOWN);
}

void KeepAliveResponse::DoWriteResponse(const TextWriteStreamPtr&) {}

// ---- ServerErrorInfo ---------------------------------------------------------------------

ServerErrorInfo::ServerErrorInfo(int code, const Textura::StringT<char>& message,
                                 const Textura::StringT<char>& context)
    : m_Code(code), m_Message(message), m_Context(context)
{}

int ServerErrorInfo::GetMessage(char* buffer, int length) const
{
    return Faulter::Private::CopyMessage(m_Message.c_str(), m_Message.Length(), buffer, length);
}

void ServerErrorInfo::Write(Faulter::WriteStreamPtr stream) const
{
    Textura::StringT<char> code;
    code.Format("%d", m_Code);
    Textura::StringT<char> text("KelmarNetSrv::ServerErrorInfo: ErrCode=");
    text += code.SQuote();
    text += " Msg=";
    text += m_Message.SQuote();
    text += " Context=";
    text += m_Context.SQuote();
    stream->Write(text.c_str(), text.Length());
    stream = nullptr;
}

void ThrowServerError(int code, const Textura::StringT<char>& message)
{
    Faulter::ThrowInformativeException(
        Faulter::ExceptionInfoPtr(new ServerErrorInfo(code, message, Textura::StringT<char>())));
}

void ThrowServerErrorV(int code, const char* format, platform::FormatArgs args)
{
    Textura::StringT<char> message;
    message.FormatV(format, args);
    ThrowServerError(code, message);
}

} // namespace KelmarNetSrv
