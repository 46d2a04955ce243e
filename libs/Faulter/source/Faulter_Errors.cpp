/*
 * Turns error reports into exceptions: text in either width, formatted or taken as it is, system
 * error codes and failed assertions become a narrow message that goes to the exception factory in
 * the process-wide slot. Raise makes that hand-over and falls back to a built-in factory. The
 * default factory wraps the text in an information object, logs it unless it is an abort or
 * application error, and throws. The default guard runs a functor and turns what escapes it back
 * into such an object. A static object installs both defaults at load and empties the slots at
 * unload.
 */
#include "Faulter_Errors.h"

#include "Faulter_Borrowed.h"
#include "Faulter_Resources.h"

#include <platform/assert.h>
#include <platform/codepage.h>
#include <platform/messagebox.h>

#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <new>

namespace Faulter {
namespace {

// One byte of the buffer is kept for the terminating NUL.
constexpr int kLimit = kMessageBufferSize - 1;

// The assertion text has its own, smaller buffer.
constexpr int kAssertBufferSize = 4096;
// Comes to 4094. AssertionText gives the formatter 4095 bytes of room, and the terminator lands at
// index 4094 at the latest.
constexpr int kAssertLimit = kAssertBufferSize - 2;

// Brings a length down to the limit before it is narrowed to int. The comparison is made in
// size_t, so a length beyond the range of int cannot turn negative first: Clamp(20000, 4094) is
// 4094. The limit must not be negative, since the cast would make it huge.
int Clamp(std::size_t length, int limit)
{
    return length > static_cast<std::size_t>(limit) ? limit : static_cast<int>(length);
}

// A message ready to raise: narrow, at most kLimit characters, NUL-terminated.
struct Message
{
    // Formatted.
    Message(const char* format, platform::FormatArgs args)
    {
        // The clamp keeps the index of the terminator inside the buffer whatever length the
        // formatter reports. A null format skips the formatter and gives an empty message.
        length = format ? Clamp(platform::FormatTo(text, kMessageBufferSize, format, args), kLimit) : 0;
        text[length] = '\0';
    }
    Message(const char16_t* format, platform::FormatArgs args)
    {
        // The text is formatted wide and then converted as a whole, so the limit applies twice: to
        // the wide text and to its encoded form.
        char16_t wide[kMessageBufferSize];
        const int n = format ? Clamp(platform::FormatTo(wide, kMessageBufferSize, format, args), kLimit) : 0;
        ToAnsi(wide, static_cast<std::size_t>(n));
    }
    // Wide text taken as it is, converted.
    Message(const char16_t* wide, int n) { ToAnsi(wide, wide && n > 0 ? static_cast<std::size_t>(n) : 0); }

    char text[kMessageBufferSize];
    int length = 0;

private:
    // Encodes into text with one byte left for the terminator. With n = 0 the encoder is not
    // called, so a null pointer is allowed as long as the count is 0.
    void ToAnsi(const char16_t* wide, std::size_t n)
    {
        length = Clamp(n ? platform::EncodeText(platform::kCpAcp, wide, n, text, kLimit) : 0, kLimit);
        text[length] = '\0';
    }
};

// Hands an error to the factory. An empty slot, or a factory that broke its contract
// and returned, leaves the work to the built-in factory, which always throws.
template <class Call>
[[noreturn]] void Raise(const Call& call)
{
    {
        // The inner block ends the borrow before the fallback below runs; if the factory throws,
        // unwinding ends it. Until then the factory stays alive even if another thread replaces it
        // in the slot.
        const Private::Borrowed<IExceptionFactory> factory;
        if (factory.Get())
            call(*factory.Get());
    }
    call(Private::BuiltinExceptionFactory());
    std::abort(); // the built-in factory never returns
}

// Fills the buffer and returns the length without the terminator. Condition and file are arguments
// of the format and not part of it, so a percent sign in them is printed as it stands.
int AssertionText(const char* condition, const char* file, int line, char (&buffer)[kAssertBufferSize])
{
    // Declared outside the branch because condition may point into it until the formatting is
    // done.
    std::string unknown;
    if (!condition || !*condition) {
        unknown = Private::LoadResourceString(Private::IDS_UNKNOWN_ASSERTION);
        condition = unknown.c_str();
    }
    const std::string format = Private::LoadResourceString(Private::IDS_ASSERTION_FAILED);
    const platform::PackedFormatArgs<const char*, const char*, int> args(condition, file, line);
    const int length =
        Clamp(platform::FormatTo(buffer, kAssertLimit + 1, format.c_str(), args.args()), kAssertLimit);
    buffer[length] = '\0';
    return length;
}

// Set while this thread is inside the logger: an error the logger raises is not
// handed back to it.
thread_local bool t_insideLogger = false;

// Marks one call into the logger and clears the mark also when the logger throws. It clears the
// flag instead of restoring it, so it must not be nested; LogException and LogMessage return
// before creating one when the flag is already set.
class InsideLogger
{
public:
    InsideLogger() { t_insideLogger = true; }
    ~InsideLogger() { t_insideLogger = false; }
};

} // namespace

void Abort()
{
    Raise([](IExceptionFactory& f) { f.Abort(); });
}

void ThrowAppException_(const char* text, int length)
{
    Raise([&](IExceptionFactory& f) { f.ThrowAppException(text, length); });
}

void ThrowAppException_(const char16_t* text, int length)
{
    const Message m(text, length);
    ThrowAppException_(m.text, m.length);
}

void ThrowAppExceptionV(const char* format, platform::FormatArgs args)
{
    const Message m(format, args);
    ThrowAppException_(m.text, m.length);
}

void ThrowAppExceptionV(const char16_t* format, platform::FormatArgs args)
{
    const Message m(format, args);
    ThrowAppException_(m.text, m.length);
}

void ThrowException_(const char* text, int length)
{
    // The information object takes its own copy of the text, so callers may pass a local buffer
    // that unwinding destroys.
    ThrowInformativeException(ExceptionInfoPtr(new GenericExceptionInfo(text, length)));
}

void ThrowException_(const char16_t* text, int length)
{
    const Message m(text, length);
    ThrowException_(m.text, m.length);
}

void ThrowExceptionV(const char* format, platform::FormatArgs args)
{
    const Message m(format, args);
    ThrowException_(m.text, m.length);
}

void ThrowExceptionV(const char16_t* format, platform::FormatArgs args)
{
    const Message m(format, args);
    ThrowException_(m.text, m.length);
}

// A literal nullptr fits the narrow and the wide pointer alike. This overload settles the choice
// and raises an empty message; the cast inside is needed for the same reason.
void ThrowException(std::nullptr_t)
{
    ThrowException_(static_cast<const char*>(nullptr), 0);
}

void ThrowExceptionWithCode_(int code, const char* text, int length)
{
    ThrowInformativeException(ExceptionInfoPtr(new GenericExceptionWithCodeInfo(code, text, length)));
}

void ThrowExceptionWithCode_(int code, const char16_t* text, int length)
{
    const Message m(text, length);
    ThrowExceptionWithCode_(code, m.text, m.length);
}

void ThrowExceptionWithCodeV(int code, const char* format, platform::FormatArgs args)
{
    const Message m(format, args);
    ThrowExceptionWithCode_(code, m.text, m.length);
}

void ThrowExceptionWithCodeV(int code, const char16_t* format, platform::FormatArgs args)
{
    const Message m(format, args);
    ThrowExceptionWithCode_(code, m.text, m.length);
}

void ThrowInformativeException(ExceptionInfoPtr info)
{
    if (!info)
        info = ExceptionInfoPtr(new UnknownExceptionInfo);
    // The reference is passed without a move, because Raise may repeat the call on the built-in
    // factory after the installed one has returned.
    Raise([&](IExceptionFactory& f) { f.ThrowInformativeException(info); });
}

// The text is looked up by the factory, not here. The default factory raises again through
// ThrowExceptionWithCode_, so the error passes Raise a second time while the first borrow is still
// held.
void ThrowSysError(std::uint32_t code)
{
    Raise([&](IExceptionFactory& f) { f.ThrowSysError(code); });
}

void ThrowSysErrorV(std::uint32_t code, const char* format, platform::FormatArgs args)
{
    const Message m(format, args);
    Raise([&](IExceptionFactory& f) { f.ThrowSysError(code, m.text, m.length); });
}

void ThrowSysErrorV(std::uint32_t code, const char16_t* format, platform::FormatArgs args)
{
    const Message m(format, args);
    Raise([&](IExceptionFactory& f) { f.ThrowSysError(code, m.text, m.length); });
}

void ThrowSysErrorWithParamsV(std::uint32_t code, platform::FormatArgs args)
{
    // Here the system's own text serves as the pattern: its inserts are filled from args, and the
    // result is raised as finished text.
    char text[kMessageBufferSize];
    const int length = FormatSysMessage(text, kMessageBufferSize, code, args);
    Raise([&](IExceptionFactory& f) { f.ThrowSysError(code, text, length); });
}

std::uint32_t CheckSysError(std::uint32_t code)
{
    if (code != 0)
        ThrowSysError(code);
    return code;
}

// Reports through info instead of raising. The one-argument overload runs as a functor inside the
// guard; with the default guard, code 0 leaves info empty and code 5 leaves the raised error in
// it. The code is returned in both cases.
std::uint32_t CheckSysError(std::uint32_t code, ExceptionInfoPtr& info)
{
    using Traits = zunt::ParamTraitsT<std::uint32_t>;
    Traits::Holder holder{&code};
    const zunt::FunctorT<std::uint32_t (*)(std::uint32_t), Traits> call(
        static_cast<std::uint32_t (*)(std::uint32_t)>(&CheckSysError));
    SafeExecute_(&call, &holder, info);
    return code;
}

void ThrowAssertException(const char* condition, const char* file, int line)
{
    char text[kAssertBufferSize];
    const int length = AssertionText(condition, file, line, text);
    ThrowException_(text, length);
}

// Hands the text to the logger and returns, so the caller goes on after the failed condition.
// Without a logger the text is dropped.
void SilentAssert(const char* condition, const char* file, int line)
{
    char text[kAssertBufferSize];
    const int length = AssertionText(condition, file, line, text);
    LogMessage(text, length);
}

void SafeExecute_(const zunt::IFunctor* functor, void* parameter, ExceptionInfoPtr& info)
{
    // Held for the whole functor, so the guard stays alive even if the functor itself puts another
    // one into the slot.
    const Private::Borrowed<IExceptionGuard> guard;
    if (guard.Get())
        guard.Get()->SafeExecute(functor, parameter, info);
    else
        Private::BuiltinExceptionGuard().SafeExecute(functor, parameter, info);
}

void ShowErrorMessageBox(ExceptionInfoPtr info)
{
    // A counted reference, not a borrow, keeps the guard alive while the box is open.
    if (ExceptionGuardPtr guard = GetExceptionGuard())
        guard->ShowErrorMessageBox(static_cast<ExceptionInfoPtr&&>(info));
    else
        Private::BuiltinExceptionGuard().ShowErrorMessageBox(static_cast<ExceptionInfoPtr&&>(info));
}

void ShowErrorMessageBox(const char* text)
{
    platform::MessageBoxA(nullptr, text, "Fehler", platform::MB_TASKMODAL | platform::MB_ICONWARNING);
}

// Without a logger the information is dropped. An error raised inside the logger comes back here
// on the same thread and stops at the flag, which ends the recursion.
void LogException(ExceptionInfoPtr info)
{
    if (t_insideLogger)
        return;
    if (ErrorLoggerPtr logger = GetErrorLogger()) {
        InsideLogger inside;
        logger->LogException(static_cast<ExceptionInfoPtr&&>(info));
    }
}

void LogMessage(const char* text, int length)
{
    if (t_insideLogger)
        return;
    if (ErrorLoggerPtr logger = GetErrorLogger()) {
        InsideLogger inside;
        logger->LogMessage(text, length);
    }
}

// The defaults: the built-in factory raises through the functions above, and they
// fall back on it when the factory slot is empty, so both live in this file; the
// slots they read are in Faulter_Factory.cpp, which calls nothing of this one.
namespace {

[[noreturn]] void AssertHandler(const char* condition, const char* file, int line)
{
    ThrowAssertException(condition, file, line);
}

} // namespace

zunt::Pointers::RefPtr<StdExceptionFactory> g_pStdExceptionFactory(new StdExceptionFactory);
zunt::Pointers::RefPtr<StdExceptionGuard> g_pStdExceptionGuard(new StdExceptionGuard);

namespace {

// Load and unload of the library: the defaults go into the slots, and platform-level
// assertions become assertion exceptions of this library. Defined after the two
// globals so that it is constructed after them and destroyed before them.
struct Lifetime
{
    Lifetime()
    {
        // From here on Raise and SafeExecute_ find these objects in the slots. Errors raised
        // earlier, such as in a static constructor that runs before this one, use the built-in
        // ones.
        SetExceptionFactory(g_pStdExceptionFactory);
        SetExceptionGuard(g_pStdExceptionGuard);
        platform::SetAssertHandler(&AssertHandler);
    }

    ~Lifetime()
    {
        const platform::AssertHandler current = platform::SetAssertHandler(nullptr);
        if (current != &AssertHandler)
            platform::SetAssertHandler(current); // someone else's: leave it in place
        // With the slots empty, later errors go to the built-in factory and guard, and later log
        // calls find no logger and do nothing.
        SetExceptionFactory(nullptr);
        SetExceptionGuard(nullptr);
        SetErrorLogger(nullptr);
    }
} g_lifetime;

} // namespace

namespace Private {

// Created on first use and never destroyed, so that an error raised while the
// process exits still finds them.
IExceptionFactory& BuiltinExceptionFactory()
{
    // A local static is initialised once even if several threads raise their first error together.
    static StdExceptionFactory* const factory = new StdExceptionFactory;
    return *factory;
}

IExceptionGuard& BuiltinExceptionGuard()
{
    static StdExceptionGuard* const guard = new StdExceptionGuard;
    return *guard;
}

} // namespace Private

void StdExceptionFactory::Abort()
{
    throw AbortException();
}

void StdExceptionFactory::LogException(ExceptionInfoPtr info)
{
    // The wrapper puts "Exception: " before the text when a logger writes it out. The namespace is
    // spelled out because the member of the same name hides the free function.
    Faulter::LogException(ExceptionInfoPtr(new LocalExceptionInfo(static_cast<ExceptionInfoPtr&&>(info))));
}

void StdExceptionFactory::ThrowAppException(const char* text, int length)
{
    // Thrown directly, without the logging step of ThrowInformativeException.
    throw AppException(ExceptionInfoPtr(new GenericExceptionInfo(text, length)));
}

void StdExceptionFactory::ThrowInformativeException(ExceptionInfoPtr info)
{
    if (!info)
        info = ExceptionInfoPtr(new UnknownExceptionInfo);
    if (!info->IsAbortException()) {
        // The error being raised matters more than a failure to log it.
        try {
            LogException(info);
        } catch (abi::__forced_unwind&) {
            // Thread cancellation in glibc runs as a forced unwind, and the process is ended if a
            // handler swallows it. It has to be rethrown ahead of the catch-all.
            throw;
        } catch (...) {
        }
    }
    throw InformativeException(info);
}

void StdExceptionFactory::ThrowSysError(std::uint32_t code)
{
    char message[kMessageBufferSize];
    const int length = GetSysMessage(message, kMessageBufferSize, code);
    // A code without a system text still arrives: 0xDEAD is raised as error code 57005 with an
    // empty message.
    ThrowExceptionWithCode_(static_cast<int>(code), message, length);
}

// The code is not used: the given text is the whole message, and the raised information has no
// error code.
void StdExceptionFactory::ThrowSysError(std::uint32_t, const char* text, int length)
{
    ThrowException_(text, length);
}

// The order of the handlers matters. std::bad_alloc derives from std::exception and would lose its
// own information type if it came later. AbortException and AppException derive from
// InformativeException and so keep the information they carry.
void StdExceptionGuard::SafeExecute(const zunt::IFunctor* functor, void* parameter, ExceptionInfoPtr& info)
{
    try {
        // A null functor counts as success. Success empties info, so an error left from an earlier
        // call does not survive.
        if (functor)
            functor->Invoke(parameter);
        info.Reset();
    } catch (abi::__forced_unwind&) {
        throw; // thread cancellation must go on
    } catch (const InformativeException& e) {
        info = e.GetExceptionInfo();
        if (!info) // an exception without information still failed
            info = ExceptionInfoPtr(new UnknownExceptionInfo);
    } catch (const std::bad_alloc& e) {
        info = ExceptionInfoPtr(new BadAllocExceptionInfo(e.what()));
    } catch (const std::exception& e) {
        info = ExceptionInfoPtr(new GenericExceptionInfo(e.what()));
    } catch (...) {
        info = ExceptionInfoPtr(new UnknownExceptionInfo);
    }
}

void StdExceptionGuard::ShowErrorMessageBox(ExceptionInfoPtr info)
{
    if (!info)
        info = ExceptionInfoPtr(new UnknownExceptionInfo);
    char message[kMessageBufferSize];
    info->GetMessage(message, kMessageBufferSize);
    Faulter::ShowErrorMessageBox(message);
}

} // namespace Faulter
