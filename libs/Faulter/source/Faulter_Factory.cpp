#include "Faulter_Factory.h"

#include "Faulter_Errors.h"

#include <platform/assert.h>

#include <cxxabi.h>
#include <mutex>
#include <new>

namespace Faulter {
namespace {

// One process-wide slot. Reading copies the pointer and adds its reference under
// the lock, so a concurrent replacement can never release the object between the
// two steps; the replaced object is released after the lock is left, since its
// destruction may run arbitrary code (even read this slot).
template <class I>
class Slot
{
public:
    constexpr Slot() = default;

    zunt::Pointers::RefPtr<I> Get()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_object;
    }

    // Installs `object` and returns the previous one.
    zunt::Pointers::RefPtr<I> Exchange(zunt::Pointers::RefPtr<I> object)
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_object.Swap(object);
        }
        return object;
    }

private:
    std::mutex m_lock;
    zunt::Pointers::RefPtr<I> m_object;
};

constinit Slot<IExceptionFactory> g_factorySlot;
constinit Slot<IExceptionGuard> g_guardSlot;
constinit Slot<IErrorLogger> g_loggerSlot;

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
        SetExceptionFactory(g_pStdExceptionFactory);
        SetExceptionGuard(g_pStdExceptionGuard);
        platform::SetAssertHandler(&AssertHandler);
    }

    ~Lifetime()
    {
        const platform::AssertHandler current = platform::SetAssertHandler(nullptr);
        if (current != &AssertHandler)
            platform::SetAssertHandler(current); // someone else's: leave it in place
        SetExceptionFactory(nullptr);
        SetExceptionGuard(nullptr);
        SetErrorLogger(nullptr);
    }
} g_lifetime;

} // namespace

ExceptionFactoryPtr GetExceptionFactory()
{
    return g_factorySlot.Get();
}

ExceptionGuardPtr GetExceptionGuard()
{
    return g_guardSlot.Get();
}

ErrorLoggerPtr GetErrorLogger()
{
    return g_loggerSlot.Get();
}

void SetExceptionFactory(ExceptionFactoryPtr factory)
{
    g_factorySlot.Exchange(static_cast<ExceptionFactoryPtr&&>(factory));
}

void SetExceptionGuard(ExceptionGuardPtr guard)
{
    g_guardSlot.Exchange(static_cast<ExceptionGuardPtr&&>(guard));
}

ErrorLoggerPtr SetErrorLogger(ErrorLoggerPtr logger)
{
    return g_loggerSlot.Exchange(static_cast<ErrorLoggerPtr&&>(logger));
}

namespace Private {

// Created on first use and never destroyed, so that an error raised while the
// process exits still finds them.
IExceptionFactory& BuiltinExceptionFactory()
{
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
    Faulter::LogException(ExceptionInfoPtr(new LocalExceptionInfo(static_cast<ExceptionInfoPtr&&>(info))));
}

void StdExceptionFactory::ThrowAppException(const char* text, int length)
{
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
    ThrowExceptionWithCode_(static_cast<int>(code), message, length);
}

void StdExceptionFactory::ThrowSysError(std::uint32_t, const char* text, int length)
{
    ThrowException_(text, length);
}

void StdExceptionGuard::SafeExecute(const zunt::IFunctor* functor, void* parameter, ExceptionInfoPtr& info)
{
    try {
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
