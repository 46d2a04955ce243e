/*
 * Carries a network error's code, message and context, giving the message alone through GetMessage
 * and all three through Write.
 */
#include "wirely_netsocket.h"

namespace Wirely {

NetworkErrorInfo::NetworkErrorInfo(int code, const Textura::StringT<char>& message,
                                   const Textura::StringT<char>& context)
    : m_nCode(code), m_sMessage(message), m_sContext(context)
{}

int NetworkErrorInfo::GetMessage(char* buffer, int length) const
{
    return Faulter::Private::CopyMessage(m_sMessage.c_str(), m_sMessage.Length(), buffer, length);
}

void NetworkErrorInfo::Write(Faulter::WriteStreamPtr stream) const
{
    Textura::StringT<char> code;
    code.FromInt(m_nCode);
    // Code 10049 with an empty context reads ErrCode='10049' Msg='...' Context='', so an empty
    // field still shows its label.
    const Textura::StringT<char> text =
        "ErrCode=" + code.SQuote() + " Msg=" + m_sMessage.SQuote() + " Context=" + m_sContext.SQuote();
    stream->Write(text.c_str(), text.Length());
}

} // namespace Wirely
