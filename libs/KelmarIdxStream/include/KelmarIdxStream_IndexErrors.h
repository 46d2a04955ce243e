// Index errors: the error information that failures of an index's files carry, with
// the severity a caller decides by. Catch the exception, cast its information with
// dynamic_cast to IndexExceptionInfo (an error that is no index error gives null)
// and read GetErrorSeverity: esManipulation, like an error that is no index error, is
// the non-critical kind; every other severity means the index needs repair.
#pragma once

#include <Faulter_ExceptionInfo.h>
#include <Textura_String.h>

#include <cstdint>

namespace KelmarIdxStream {

enum ExceptionSeverityEnum : std::int32_t
{
    esPhysicalAccess = 0, // the validity test failed, or the IndexInfo file could not be opened
    esPhysicalRead = 1,   // a file could not be deleted, or opening the index failed
    esPhysicalWrite = 2,
    esManipulation = 3,
};

// The names of the values ("esPhysicalAccess" ...); a value without one gives the
// empty text, a text that names none gives false.
Textura::StringT<char> SeverityToStringA(ExceptionSeverityEnum severity);
Textura::StringT<char16_t> SeverityToStringW(ExceptionSeverityEnum severity);
bool SeverityFromString(const Textura::StringT<char>& text, ExceptionSeverityEnum& severity);
bool SeverityFromString(const Textura::StringT<char16_t>& text, ExceptionSeverityEnum& severity);

// Counted with interlocked operations (one reference for its creator), so it may
// travel between threads; nothing but the count changes after construction. The
// error code of its cause stays reachable (0 when the cause had none), so that a
// caller can tell, say, a family held by another open (32) from other failures.
class IndexExceptionInfo
    : public Faulter::CountedImplT<Faulter::IExceptionInfo, Faulter::IExceptionWithCodeInfo>
{
public:
    IndexExceptionInfo(const Textura::StringT<char>& message, ExceptionSeverityEnum severity);
    // The cause's message (empty for no cause) with the severity: what every raising
    // site builds.
    IndexExceptionInfo(const Faulter::ExceptionInfoPtr& cause, ExceptionSeverityEnum severity);

    int GetRefCount() const { return GetRefCount_(); }
    ExceptionSeverityEnum GetErrorSeverity() const { return m_Severity; }

    const char* GetMessage() const override { return m_Message.c_str(); }
    int GetMessage(char* buffer, int bufferSize) const override;
    int GetMessageLength() const override { return m_Message.Length(); }
    bool IsAbortException() const override { return false; }
    int GetErrorCode() const override { return m_nCode; }
    // "Msg='<message>' Severity='<name>'", single quotes inside doubled.
    void Write(Faulter::WriteStreamPtr stream) const override;

protected:
    ~IndexExceptionInfo() override = default;

private:
    Textura::StringT<char> m_Message;
    ExceptionSeverityEnum m_Severity;
    int m_nCode = 0;
};

// Raises `cause` as an index error of that severity; an empty cause raises an index
// error with an empty message.
[[noreturn]] void ThrowIndexException(const Faulter::ExceptionInfoPtr& cause, ExceptionSeverityEnum severity);
// Raises the error `info` unchanged when it already is an index error, else wrapped
// with the severity.
[[noreturn]] void RethrowAsIndexException(const Faulter::ExceptionInfoPtr& info,
                                          ExceptionSeverityEnum severity);

} // namespace KelmarIdxStream
