#include "kelmarnetcli_clienterrorinfo.h"

namespace KelmarNetCli {

ClientErrorInfo::ClientErrorInfo(int code, const Textura::StringT<char>& message,
                                 const Textura::StringT<char>& context)
    : m_nErrorCode(code), m_strMessage(message), m_strContext(context)
{}

const char* ClientErrorInfo::GetMessage() const
{
    return m_strMessage.c_str() ? m_strMessage.c_str() : "";
}

int ClientErrorInfo::GetMessage(char* buffer, int size) const
{
    return Faulter::Private::CopyMessage(GetMessage(), m_strMessage.Length(), buffer, size);
}

int ClientErrorInfo::GetMessageLength() const
{
    return m_strMessage.Length();
}

void ClientErrorInfo::Write(Faulter::WriteStreamPtr stream) const
{
    Textura::StringT<char> code;
    code.FromInt(m_nErrorCode);
    Textura::StringT<char> text("KelmarNetCli::ClientErrorInfo: ErrCode=");
    text += code.SQuote();
    text += " Msg=";
    text += m_strMessage.SQuote();
    text += " Context=";
    text += m_strContext.SQuote();
    stream->Write(text.c_str(), text.Length());
}

void ThrowClientError(int code, const Textura::StringT<char>& message)
{
    ThrowClientError_(code, message, Textura::StringT<char>());
}

void ThrowClientErrorV(int code, const Textura::StringT<char>& context, const char* format,
                       platform::FormatArgs args)
{
    ThrowClientError_(code, Textura::StringT<char>::_FormatV(format, args), context);
}

void ThrowClientError_(int code, const Textura::StringT<char>& message, const Textura::StringT<char>& context)
{
    Faulter::ThrowInformativeException(
        Faulter::ExceptionInfoPtr(new ClientErrorInfo(code, message, context)));
}

} // namespace KelmarNetCli
