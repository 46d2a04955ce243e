// Raising errors. Code never throws its own errors: it calls these functions, which
// build the error information and hand it to the process-wide exception factory.
// None of the raising functions returns.
//
// Formats are printf formats (platform/format.h: type-safe, "%s" narrow and "%S" wide
// text in a narrow format, the reverse in a wide one). A formatted message is cut at
// 10,239 characters. Wide text is converted to the ANSI code page (Windows-1252)
// before it is raised; all error information is narrow. Names ending in `_` take a
// text and its length and never format it; outside text must go through those or be
// passed as an argument, never as the format.
#pragma once

#include "Faulter_Exceptions.h"
#include "Faulter_Factory.h"

#include <platform/format.h>

#include <cstddef>
#include <cstdint>

namespace Faulter {

// Size of the buffers that formatted messages are written into; a message holds at
// most kMessageBufferSize - 1 characters.
inline constexpr int kMessageBufferSize = 10240;

[[noreturn]] void Abort();

[[noreturn]] void ThrowAppException_(const char* text, int length);
[[noreturn]] void ThrowAppException_(const char16_t* text, int length);
[[noreturn]] void ThrowAppExceptionV(const char* format, platform::FormatArgs args);
[[noreturn]] void ThrowAppExceptionV(const char16_t* format, platform::FormatArgs args);

[[noreturn]] void ThrowException_(const char* text, int length);
[[noreturn]] void ThrowException_(const char16_t* text, int length);
[[noreturn]] void ThrowExceptionV(const char* format, platform::FormatArgs args);
[[noreturn]] void ThrowExceptionV(const char16_t* format, platform::FormatArgs args);
[[noreturn]] void ThrowException(std::nullptr_t); // an empty message

[[noreturn]] void ThrowExceptionWithCode_(int code, const char* text, int length);
[[noreturn]] void ThrowExceptionWithCode_(int code, const char16_t* text, int length);
[[noreturn]] void ThrowExceptionWithCodeV(int code, const char* format, platform::FormatArgs args);
[[noreturn]] void ThrowExceptionWithCodeV(int code, const char16_t* format, platform::FormatArgs args);

// Hands the information to the factory. An empty reference raises UnknownExceptionInfo.
[[noreturn]] void ThrowInformativeException(ExceptionInfoPtr info);

// Information with the code and the system's English text for it (empty when the
// code has none).
[[noreturn]] void ThrowSysError(std::uint32_t code);
// The formatted text alone; the code is not attached.
[[noreturn]] void ThrowSysErrorV(std::uint32_t code, const char* format, platform::FormatArgs args);
[[noreturn]] void ThrowSysErrorV(std::uint32_t code, const char16_t* format, platform::FormatArgs args);
// The system text of the code with its inserts "%1" ... "%99" replaced by the
// arguments (see FormatSysMessage), raised like ThrowSysErrorV.
[[noreturn]] void ThrowSysErrorWithParamsV(std::uint32_t code, platform::FormatArgs args);

template <class... A>
[[noreturn]] void ThrowAppException(const char* format, const A&... args)
{
    ThrowAppExceptionV(format, platform::PackedFormatArgs<A...>(args...).args());
}
template <class... A>
[[noreturn]] void ThrowAppException(const char16_t* format, const A&... args)
{
    ThrowAppExceptionV(format, platform::PackedFormatArgs<A...>(args...).args());
}

template <class... A>
[[noreturn]] void ThrowException(const char* format, const A&... args)
{
    ThrowExceptionV(format, platform::PackedFormatArgs<A...>(args...).args());
}
template <class... A>
[[noreturn]] void ThrowException(const char16_t* format, const A&... args)
{
    ThrowExceptionV(format, platform::PackedFormatArgs<A...>(args...).args());
}

template <class... A>
[[noreturn]] void ThrowExceptionWithCode(int code, const char* format, const A&... args)
{
    ThrowExceptionWithCodeV(code, format, platform::PackedFormatArgs<A...>(args...).args());
}
template <class... A>
[[noreturn]] void ThrowExceptionWithCode(int code, const char16_t* format, const A&... args)
{
    ThrowExceptionWithCodeV(code, format, platform::PackedFormatArgs<A...>(args...).args());
}

template <class... A>
[[noreturn]] void ThrowSysError(std::uint32_t code, const char* format, const A&... args)
{
    ThrowSysErrorV(code, format, platform::PackedFormatArgs<A...>(args...).args());
}
template <class... A>
[[noreturn]] void ThrowSysError(std::uint32_t code, const char16_t* format, const A&... args)
{
    ThrowSysErrorV(code, format, platform::PackedFormatArgs<A...>(args...).args());
}

template <class... A>
[[noreturn]] void ThrowSysErrorWithParams(std::uint32_t code, const A&... args)
{
    ThrowSysErrorWithParamsV(code, platform::PackedFormatArgs<A...>(args...).args());
}

// Returns `code`; raises ThrowSysError(code) first when it is not 0.
std::uint32_t CheckSysError(std::uint32_t code);
// Returns `code`; `info` receives the error information of a non-zero code, and is
// emptied for 0.
std::uint32_t CheckSysError(std::uint32_t code, ExceptionInfoPtr& info);

// The system's English text for `code` without trailing CR, LF or spaces, cut to
// size - 1 characters and NUL-terminated. Returns its length (0 when the code has no
// text, or the buffer is null or of no size).
int GetSysMessage(char* buffer, int size, std::uint32_t code);

// The system's text for `code` with its inserts filled: "%1" to "%99" stand for the
// arguments in order (each printed in its natural form), "%%" for a percent sign;
// an insert without an argument and any other "%" stay as written. The system text is
// never used as a printf format. Returns the length written (at most size - 1; a
// NUL follows, and the last character of the buffer is always NUL).
int FormatSysMessage(char* buffer, int size, std::uint32_t code, platform::FormatArgs args);
// The insert rule of FormatSysMessage applied to any message text.
int FillMessageInserts(char* buffer, int size, const char* text, platform::FormatArgs args);

// The assertion text is the resource text
//   "ASSERTION FAILED:\r\n\r\n%s\r\n\r\nFILE=%s\r\nLINE=%d"
// with the condition (a fixed text when it is null or empty), the file and the line,
// cut at 4,094 characters. ThrowAssertException raises it as an ordinary error (which
// the default factory logs); SilentAssert only logs it.
[[noreturn]] void ThrowAssertException(const char* condition, const char* file, int line);
void SilentAssert(const char* condition, const char* file, int line);

// Runs the functor through the exception guard; see IExceptionGuard::SafeExecute.
void SafeExecute_(const zunt::IFunctor* functor, void* parameter, ExceptionInfoPtr& info);

// The same for any callable without arguments: `info` is empty afterwards exactly
// when `f` returned.
template <class F>
void SafeExecuteCall(const F& f, ExceptionInfoPtr& info)
{
    struct Call final : zunt::IFunctor
    {
        void Invoke(void* parameter) const override { (*static_cast<const F*>(parameter))(); }
    };
    const Call call;
    info = nullptr;
    SafeExecute_(&call, const_cast<F*>(&f), info);
}

// Shows the error through the guard.
void ShowErrorMessageBox(ExceptionInfoPtr info);
// The standard error box: caption "Fehler", warning icon, OK button, task-modal, no
// owner window (platform/messagebox.h). Returns when it is closed.
void ShowErrorMessageBox(const char* text);

// Pass on to the installed logger; nothing happens without one. A logger that raises
// an error while it logs is not asked to log that error as well.
void LogException(ExceptionInfoPtr info);
void LogMessage(const char* text, int length);

} // namespace Faulter

// Checks an invariant; a failure raises the assertion text with the condition as written.
#define FAULTER_ASSERT(cond, file, line)                                                                     \
    do {                                                                                                     \
        if (!(cond))                                                                                         \
            ::Faulter::ThrowAssertException(#cond, file, line);                                              \
    } while (0)
