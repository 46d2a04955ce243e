// The three process-wide slots through which every error is thrown, guarded and
// logged: the exception factory, the exception guard and the error logger.
//
// The library fills the factory and guard slots with its defaults when it loads;
// the user-interface bridge replaces both with its own, and the log-file library
// installs a logger while the program log is open. Slots are read and replaced
// atomically, so any thread may raise while another replaces a slot.
#pragma once

#include "Faulter_ExceptionInfo.h"
#include "zunt_Functor.h"

#include <cstdint>

namespace Faulter {

struct IExceptionFactory
{
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    virtual void Abort() = 0;
    virtual void LogException(ExceptionInfoPtr info) = 0;
    virtual void ThrowAppException(const char* text, int length) = 0;
    virtual void ThrowInformativeException(ExceptionInfoPtr info) = 0;
    virtual void ThrowSysError(std::uint32_t code) = 0;
    virtual void ThrowSysError(std::uint32_t code, const char* text, int length) = 0;

protected:
    ~IExceptionFactory() = default;
};

struct IExceptionGuard
{
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    // Runs the functor with `parameter`; `info` is left empty when it returns and
    // receives the error information when it throws. Nothing escapes.
    virtual void SafeExecute(const zunt::IFunctor* functor, void* parameter, ExceptionInfoPtr& info) = 0;
    virtual void ShowErrorMessageBox(ExceptionInfoPtr info) = 0;

protected:
    ~IExceptionGuard() = default;
};

struct IErrorLogger
{
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    virtual void LogException(ExceptionInfoPtr info) = 0;
    virtual void LogMessage(const char* text, int length) = 0;

protected:
    ~IErrorLogger() = default;
};

using ExceptionFactoryPtr = zunt::Pointers::RefPtr<IExceptionFactory>;
using ExceptionGuardPtr = zunt::Pointers::RefPtr<IExceptionGuard>;
using ErrorLoggerPtr = zunt::Pointers::RefPtr<IErrorLogger>;

// The default factory:
//   Abort                      throws AbortException; logs nothing
//   LogException               passes a LocalExceptionInfo around the information to the logger
//   ThrowAppException          throws AppException with a GenericExceptionInfo; logs nothing
//   ThrowInformativeException  logs unless the information is an abort, then throws
//                              InformativeException (always that class)
//   ThrowSysError(code)        the system text of the code, with the code attached
//   ThrowSysError(code, text)  the text verbatim, without the code
class StdExceptionFactory : public CountedImplT<IExceptionFactory>
{
public:
    [[noreturn]] void Abort() override;
    void LogException(ExceptionInfoPtr info) override;
    [[noreturn]] void ThrowAppException(const char* text, int length) override;
    [[noreturn]] void ThrowInformativeException(ExceptionInfoPtr info) override;
    [[noreturn]] void ThrowSysError(std::uint32_t code) override;
    [[noreturn]] void ThrowSysError(std::uint32_t code, const char* text, int length) override;
};

// The default guard. SafeExecute records, by the first matching kind:
//   InformativeException and derived  the information it carries (shared)
//   std::bad_alloc                    a new BadAllocExceptionInfo with what()
//   other std::exception              a new GenericExceptionInfo with what()
//   anything else                     a new UnknownExceptionInfo
// It logs and shows nothing itself. ShowErrorMessageBox shows up to 10,239
// characters of the message in the standard error box.
class StdExceptionGuard : public CountedImplT<IExceptionGuard>
{
public:
    void SafeExecute(const zunt::IFunctor* functor, void* parameter, ExceptionInfoPtr& info) override;
    void ShowErrorMessageBox(ExceptionInfoPtr info) override;
};

// The defaults created at load time (and installed in the slots then).
extern zunt::Pointers::RefPtr<StdExceptionFactory> g_pStdExceptionFactory;
extern zunt::Pointers::RefPtr<StdExceptionGuard> g_pStdExceptionGuard;

// The current object of a slot, with a new reference (empty if none).
ExceptionFactoryPtr GetExceptionFactory();
ExceptionGuardPtr GetExceptionGuard();
ErrorLoggerPtr GetErrorLogger();

// Replace a slot; an empty pointer may be installed. While the factory or guard slot
// is empty the raising functions and SafeExecute_ fall back to the built-in default,
// so that raising never returns; an empty logger slot means nothing is logged.
void SetExceptionFactory(ExceptionFactoryPtr factory);
void SetExceptionGuard(ExceptionGuardPtr guard);
ErrorLoggerPtr SetErrorLogger(ErrorLoggerPtr logger); // returns the previous logger

namespace Private {
// The defaults that stand in for an empty slot. They live as long as the process.
IExceptionFactory& BuiltinExceptionFactory();
IExceptionGuard& BuiltinExceptionGuard();
} // namespace Private

} // namespace Faulter
