// The error information of every failure the network client reports: the server's
// errors as they arrive, the client's own protocol errors and the connection's
// errors. It carries the error code the callers branch on, the text shown to the
// user, where the error arose (for a response that does not parse: the response
// text) and, once a caller attaches it, the key of the document concerned.
#pragma once

#include <Faulter_Errors.h>
#include <Faulter_ExceptionInfo.h>
#include <KelmarDef_Keys.h>
#include <Textura_String.h>

namespace KelmarNetCli {

// Counted as every error information is (Faulter::CountedImplT): interlocked, and
// parked at 0xFFFF when the last reference goes, so that a reference taken and
// dropped while the object is destroyed cannot destroy it a second time.
class ClientErrorInfo : public Faulter::CountedImplT<Faulter::IExceptionInfo, Faulter::IExceptionWithCodeInfo>
{
public:
    ClientErrorInfo(int code, const Textura::StringT<char>& message, const Textura::StringT<char>& context);

    const char* GetMessage() const override;
    // At most size - 1 characters and a terminator.
    int GetMessage(char* buffer, int size) const override;
    int GetMessageLength() const override;
    bool IsAbortException() const override { return false; }
    // "KelmarNetCli::ClientErrorInfo: ErrCode='<code>' Msg='<message>' Context='<context>'",
    // each value single-quoted, in one write and without a line end.
    void Write(Faulter::WriteStreamPtr stream) const override;
    int GetErrorCode() const override { return m_nErrorCode; }

    Textura::StringT<char> GetMessage_() const { return m_strMessage; }
    Textura::StringT<char> GetContext() const { return m_strContext; }
    KelmarDef::DocKey GetDocKey() const { return m_DocKey; }
    void SetDocKey(const KelmarDef::DocKey& key) { m_DocKey = key; }

protected:
    ~ClientErrorInfo() override = default;

private:
    int m_nErrorCode;
    Textura::StringT<char> m_strMessage;
    Textura::StringT<char> m_strContext;
    KelmarDef::DocKey m_DocKey;
};

// Raise a ClientErrorInfo. The first form takes the message as it is (outside text
// goes here); the others format it, the format being the system's own text.
[[noreturn]] void ThrowClientError(int code, const Textura::StringT<char>& message);
[[noreturn]] void ThrowClientErrorV(int code, const Textura::StringT<char>& context, const char* format,
                                    platform::FormatArgs args);
template <class... A>
[[noreturn]] void ThrowClientError(int code, const char* format, const A&... args)
{
    ThrowClientErrorV(code, Textura::StringT<char>(), format,
                      platform::PackedFormatArgs<A...>(args...).args());
}
template <class... A>
[[noreturn]] void ThrowClientError(int code, const Textura::StringT<char>& context, const char* format,
                                   const A&... args)
{
    ThrowClientErrorV(code, context, format, platform::PackedFormatArgs<A...>(args...).args());
}
// The message and context as they are.
[[noreturn]] void ThrowClientError_(int code, const Textura::StringT<char>& message,
                                    const Textura::StringT<char>& context);

} // namespace KelmarNetCli
