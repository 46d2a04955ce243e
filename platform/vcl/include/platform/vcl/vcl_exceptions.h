// The class library's exception classes.
//
// Exception derives from std::exception, whose what() is the message, so that the
// error library's standard guard turns any of them into error information with its
// text. The stand-in raises its own failures as these classes with the class
// library's English texts (German under the German setting); failures of the
// project's libraries called inside it pass through unchanged.
#pragma once

#include "platform/vcl/vcl_sysutils.h"

#include <cstdint>
#include <exception>

namespace Vcl {

class Exception : public std::exception
{
public:
    explicit Exception(AnsiString message, int helpContext = 0);
    // The message formatted by the project's formatter (at least one argument: a text
    // without arguments is a message, never a format).
    template <class A0, class... A>
    Exception(const char* format, const A0& first, const A&... rest)
        : Exception(AnsiString::_Format(format, first, rest...))
    {}

    const char* what() const noexcept override;
    const AnsiString& Message() const noexcept { return m_message; }
    void SetMessage(AnsiString message) { m_message = static_cast<AnsiString&&>(message); }
    int HelpContext() const noexcept { return m_helpContext; }
    void SetHelpContext(int helpContext) noexcept { m_helpContext = helpContext; }

private:
    AnsiString m_message;
    int m_helpContext = 0;
};

// Silent: the user cancelled; handlers pass it on without a message.
class EAbort : public Exception
{
public:
    using Exception::Exception;
};

// A failed call of the system, with its Windows error code.
class EOSError : public Exception
{
public:
    using Exception::Exception;
    std::uint32_t ErrorCode() const noexcept { return m_errorCode; }
    void SetErrorCode(std::uint32_t code) noexcept { m_errorCode = code; }

private:
    std::uint32_t m_errorCode = 0;
};
using EWin32Error = EOSError; // the older name

class EConvertError : public Exception
{
public:
    using Exception::Exception;
};
class EPropertyError : public Exception
{
public:
    using Exception::Exception;
};
class EPropertyConvertError : public Exception
{
public:
    using Exception::Exception;
};
class EComponentError : public Exception
{
public:
    using Exception::Exception;
};
class EListError : public Exception
{
public:
    using Exception::Exception;
};
class EStringListError : public Exception
{
public:
    using Exception::Exception;
};
class EInvalidOperation : public Exception
{
public:
    using Exception::Exception;
};
class EInvalidCast : public Exception
{
public:
    using Exception::Exception;
};
// Exists for catch clauses and its name; the stand-in turns no memory fault into it.
class EAccessViolation : public Exception
{
public:
    using Exception::Exception;
};

// Streams, files and the filer.
class EStreamError : public Exception
{
public:
    using Exception::Exception;
};
class EFileStreamError : public EStreamError
{
public:
    using EStreamError::EStreamError;
};
class EFCreateError : public EFileStreamError
{
public:
    using EFileStreamError::EFileStreamError;
};
class EFOpenError : public EFileStreamError
{
public:
    using EFileStreamError::EFileStreamError;
};
class EFilerError : public EStreamError
{
public:
    using EStreamError::EStreamError;
};
class EReadError : public EFilerError
{
public:
    using EFilerError::EFilerError;
};
class EWriteError : public EFilerError
{
public:
    using EFilerError::EFilerError;
};
class EClassNotFound : public EFilerError
{
public:
    using EFilerError::EFilerError;
};
class EParserError : public Exception
{
public:
    using Exception::Exception;
};
class EInvalidGraphic : public Exception
{
public:
    using Exception::Exception;
};
class EResNotFound : public Exception
{
public:
    using Exception::Exception;
};
class EOutOfResources : public Exception
{
public:
    using Exception::Exception;
};

// Raises EAbort "Operation aborted".
[[noreturn]] void Abort();

// The system's text for a Windows error code (empty when it has none).
AnsiString SysErrorMessage(std::uint32_t code);

// Raises EOSError "System Error.  Code: <code>.\r\n<system text>" with the code, or,
// for 0, "A call to an OS function failed"; the first form takes the thread's last
// error (platform/syserror.h).
[[noreturn]] void RaiseLastOSError();
[[noreturn]] void RaiseLastOSError(std::uint32_t code);

// Raises E with `text` (a string-table text in the current language), formatted with
// the arguments when there are any: what every library's ErrRes does with its own table.
template <class E, class... A>
[[noreturn]] void RaiseText(const AnsiString& text, const A&... args)
{
    if constexpr (sizeof...(A) == 0)
        throw E(text);
    else
        throw E(AnsiString::_Format(text.c_str(), args...));
}

} // namespace Vcl
