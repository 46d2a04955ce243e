#include "ovvclx_exceptions.h"

#include "base/ovvclx_strings.h"
#include "ovvclx_globalfunctions.h"

#include <Faulter_Errors.h>
#include <Faulter_Exceptions.h>
#include <Holdwell_Allocators.h>
#include <Loomer_Threads.h>
#include <Textura_Compare.h>
#include <Textura_Functions.h>
#include <Vexbind_ComErrors.h>

#include <platform/vcl/vcl_application.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

namespace orvBasePkg {

using A = Textura::StringT<char>;
using W = Textura::StringT<char16_t>;

namespace {

A LoadNarrow(unsigned id)
{
    return A(Private::LoadLibraryString(id));
}

A MessageOf(const Faulter::IExceptionInfo* info)
{
    return info ? A(info->GetMessage(), info->GetMessageLength()) : A();
}

Faulter::ExceptionInfoPtr Generic(const A& text)
{
    return Faulter::ExceptionInfoPtr(new Faulter::GenericExceptionInfo(text.c_str(), text.Length()));
}

} // namespace

// ---- the exception classes ----

VCLInformativeException::VCLInformativeException(Faulter::ExceptionInfoPtr info)
    : Vcl::Exception(MessageOf(info.Get())), m_pInfo(std::move(info)), m_strText(Message())
{}

// ---- the factory ----

void VCLExceptionFactory::Abort()
{
    Vcl::Abort();
}

void VCLExceptionFactory::LogException(Faulter::ExceptionInfoPtr info)
{
    Faulter::LogException(Faulter::ExceptionInfoPtr(new LocalExceptionInfo(std::move(info))));
}

void VCLExceptionFactory::ThrowAppException(const char* text, int length)
{
    throw VCLAppException(Faulter::ExceptionInfoPtr(new Faulter::GenericExceptionInfo(text, length)));
}

void VCLExceptionFactory::ThrowInformativeException(Faulter::ExceptionInfoPtr info)
{
    if (info && info->IsAbortException())
        Vcl::Abort();
    LogException(info);
    throw VCLInformativeException(std::move(info));
}

void VCLExceptionFactory::ThrowSysError(std::uint32_t code)
{
    std::vector<char> buffer(10240);
    const int length = Faulter::GetSysMessage(buffer.data(), static_cast<int>(buffer.size()), code);
    VCLExceptionFactory::ThrowSysError(code, buffer.data(), length);
}

void VCLExceptionFactory::ThrowSysError(std::uint32_t code, const char* text, int length)
{
    Vcl::EOSError error(A(text, length));
    error.SetErrorCode(code);
    throw error;
}

// ---- the guard ----

void VCLExceptionGuard::SafeExecute(const zunt::IFunctor* functor, void* parameter,
                                    Faulter::ExceptionInfoPtr& info)
{
    // The class library's Exception is a std::exception: its classes come first.
    try {
        functor->Invoke(parameter);
        info = nullptr;
    } catch (const VCLInformativeException& e) {
        info = e.GetExceptionInfo();
    } catch (const Vcl::EAbort&) {
        info = Faulter::ExceptionInfoPtr(new Faulter::AbortExceptionInfo());
    } catch (const Vcl::EOSError& e) {
        info = Faulter::ExceptionInfoPtr(new Faulter::GenericExceptionWithCodeInfo(
            static_cast<int>(e.ErrorCode()), e.Message().c_str(), e.Message().Length()));
    } catch (const Vcl::Exception& e) {
        info = Generic(e.Message());
    } catch (const Faulter::InformativeException& e) {
        info = e.GetExceptionInfo();
    } catch (const std::bad_alloc& e) {
        // The low 32 bits of the whole megabytes, as the format prints them.
        const auto megabytes = static_cast<unsigned>(Holdwell::GetGlobalMemoryAvailable() / 1024 / 1024);
        char text[512];
        const int length =
            std::snprintf(text, sizeof(text), "%s. Available memory: %u MB", e.what(), megabytes);
        info = Faulter::ExceptionInfoPtr(
            new Faulter::BadAllocExceptionInfo(text, std::min(length, static_cast<int>(sizeof(text)) - 1)));
    } catch (const std::exception& e) {
        info = Generic(A(e.what()));
    } catch (...) {
        info = Faulter::ExceptionInfoPtr(new Faulter::UnknownExceptionInfo());
    }
}

void VCLExceptionGuard::ShowErrorMessageBox(Faulter::ExceptionInfoPtr info)
{
    A message = MessageOf(info.Get());
    A context;
    static constexpr char kAssertion[] = "ASSERTION";
    static constexpr char kAccessViolation[] = "EAccessViolation";
    if (Textura::ContainsIC(message.c_str(), message.Length(), kAssertion, int(sizeof(kAssertion) - 1))) {
        const A head = LoadNarrow(Private::IDS_ASSERTION_SIGNATURE_1);
        const A tail = LoadNarrow(Private::IDS_ASSERTION_SIGNATURE_2);
        const auto find = [&message](const A& what) {
            return Textura::FindFirstEx(Textura::LOCALE_USER_DEFAULT, Textura::SORT_STRINGSORT,
                                        message.c_str(), message.Length(), what.c_str(), what.Length());
        };
        const int p1 = find(head);
        const int p2 = find(tail);
        // Only the error library's assertion layout is taken apart; any other text
        // that merely names an assertion is the real error and is shown as it is.
        if (p1 != -1 && p1 + head.Length() < p2) {
            context = A(message.c_str() + p2, message.Length() - p2);
            message = A(message.c_str() + p1 + head.Length(), p2 - p1 - head.Length());
        }
    } else if (Textura::StrCompareIC(message.c_str(), message.Length(), kAccessViolation,
                                     int(sizeof(kAccessViolation) - 1)) == 0) {
        message = LoadNarrow(Private::IDS_MEMORY_ACCESS_VIOLATION);
    }
    orvBasePkg::ShowErrorMessageBox(message, LoadNarrow(Private::IDS_MSGBOX_CAPTION_ERROR), context);
}

// ---- the logger's view ----

LocalExceptionInfo::LocalExceptionInfo(Faulter::ExceptionInfoPtr inner) : m_pInner(std::move(inner)) {}

const char* LocalExceptionInfo::GetMessage() const
{
    return m_pInner ? m_pInner->GetMessage() : "";
}

int LocalExceptionInfo::GetMessage(char* buffer, int bufferSize) const
{
    if (m_pInner)
        return m_pInner->GetMessage(buffer, bufferSize);
    if (buffer && bufferSize > 0)
        buffer[0] = '\0';
    return 0;
}

int LocalExceptionInfo::GetMessageLength() const
{
    return m_pInner ? m_pInner->GetMessageLength() : 0;
}

void LocalExceptionInfo::Write(Faulter::WriteStreamPtr stream) const
{
    const A head = LoadNarrow(Private::IDS_EXCEPTION_FMT);
    stream->Write(head.c_str(), head.Length());
    if (m_pInner)
        m_pInner->Write(stream);
}

// ---- the boxes ----

void ShowErrorMessageBox(const A& text, const A& caption, const A& context)
{
    A shown = text;
    if (!context.IsEmpty()) {
        shown += "\r\nContext: ";
        shown += context;
    }
    const A title = caption.IsEmpty() ? LoadNarrow(Private::IDS_MSGBOX_CAPTION_ERROR) : caption;
    Vcl::Application->MessageBox(shown.c_str(), title.c_str(), 0x30);
}

void ShowErrorMessageBox(const W& text, const W& caption, const W& context)
{
    W shown = text;
    if (!context.IsEmpty()) {
        shown += u"\r\nContext: ";
        shown += context;
    }
    MessageBoxExA(shown,
                  caption.IsEmpty() ? Private::LoadLibraryString(Private::IDS_MSGBOX_CAPTION_ERROR) : caption,
                  0x30);
}

void ShowMessageBoxForException(const Vcl::Exception& e)
{
    Faulter::ShowErrorMessageBox(Generic(e.Message()));
}

void ShowMessageBoxForException(const std::exception& e)
{
    ShowErrorMessageBox(A(e.what()), LoadNarrow(Private::IDS_MSGBOX_CAPTION_ERROR), A());
}

void ShowMessageBoxForUnknownException()
{
    ShowErrorMessageBox(LoadNarrow(Private::IDS_UNKNOWN_EXCEPTION),
                        LoadNarrow(Private::IDS_MSGBOX_CAPTION_ERROR), A());
}

// ---- COM errors ----

HRESULT ExceptionToComError(const Vcl::Exception& e, Textura::LightStringT<char16_t> source, const GUID& iid,
                            Textura::LightStringT<char16_t> helpFile, unsigned long helpContext)
{
    SetComErrorInfoFromException(e, source, iid, helpFile, helpContext);
    const auto* os = dynamic_cast<const Vcl::EOSError*>(&e);
    if (!os || os->ErrorCode() == 0)
        return E_FAIL;
    // HRESULT_FROM_WIN32: a code that already reads as a failure passes unchanged;
    // a bare system code must not reach a COM caller as a success.
    const std::uint32_t code = os->ErrorCode();
    if (static_cast<std::int32_t>(code) < 0)
        return static_cast<HRESULT>(code);
    return static_cast<HRESULT>((code & 0xFFFFu) | 0x80070000u);
}

void SetComErrorInfoFromException(const Vcl::Exception& e, Textura::LightStringT<char16_t> source,
                                  const GUID& iid, Textura::LightStringT<char16_t> helpFile,
                                  unsigned long helpContext)
{
    const W description(e.Message());
    Vexbind::SetComErrorInfo(description, source, iid, helpFile, helpContext);
}

// ---- start-up and threads ----

namespace {

struct Installed
{
    Faulter::ExceptionFactoryPtr factory;
    Faulter::ExceptionGuardPtr guard;
    Faulter::ExceptionFactoryPtr previousFactory;
    Faulter::ExceptionGuardPtr previousGuard;
    Loomer::CreateThreadFunc previousCreate = nullptr;
    bool active = false;
};

Installed& State()
{
    static Installed state;
    return state;
}

// The routines of threads made but not yet running, by their argument (the
// threading library's thread object). The function this one replaces hands its
// argument on as the thread object, so the argument itself must stay the thread
// and the routine waits here for the thread's entry.
struct PendingRoutines
{
    std::mutex mutex;
    std::unordered_multimap<void*, Loomer::ThreadProcedure> routines;
};

PendingRoutines& Pending()
{
    static PendingRoutines pending;
    return pending;
}

Loomer::ThreadProcedure TakeRoutine(void* argument)
{
    PendingRoutines& pending = Pending();
    const std::lock_guard<std::mutex> lock(pending.mutex);
    const auto found = pending.routines.find(argument);
    if (found == pending.routines.end())
        return nullptr;
    const Loomer::ThreadProcedure procedure = found->second;
    pending.routines.erase(found);
    return procedure;
}

std::uint32_t ThreadEntry(void* argument)
{
    const Loomer::ThreadProcedure procedure = TakeRoutine(argument);
    if (!procedure)
        return 0;
    // The threading library passes the thread object; it stays alive until the end.
    const Loomer::ThreadPtr thread(static_cast<Loomer::Thread*>(argument), true);
    std::uint32_t result = 0;
    Faulter::ExceptionInfoPtr info;
    Faulter::SafeExecuteCall([&] { result = procedure(argument); }, info);
    if (info) {
        thread->SetExceptionInfo(info);
        return 0;
    }
    return result;
}

Loomer::HANDLE CreateThread(void* security, std::uint32_t stackSize, Loomer::ThreadProcedure procedure,
                            void* argument, std::uint32_t flags, std::uint32_t* threadId)
{
    // The system starts threads through the function this one replaced (the stand-in
    // has no run-time library of the class library's own).
    Loomer::CreateThreadFunc start = State().previousCreate;
    if (!start)
        start = Loomer::DefaultCreateThreadFunc;
    PendingRoutines& pending = Pending();
    std::unordered_multimap<void*, Loomer::ThreadProcedure>::iterator entry;
    {
        const std::lock_guard<std::mutex> lock(pending.mutex);
        entry = pending.routines.emplace(argument, procedure);
    }
    Loomer::HANDLE handle = start(security, stackSize, &ThreadEntry, argument, flags, threadId);
    if (!handle) {
        const std::lock_guard<std::mutex> lock(pending.mutex);
        pending.routines.erase(entry);
    }
    return handle;
}

} // namespace

void InstallExceptionHandling()
{
    Installed& state = State();
    if (state.active)
        return;
    state.factory = Faulter::ExceptionFactoryPtr(new VCLExceptionFactory());
    state.guard = Faulter::ExceptionGuardPtr(new VCLExceptionGuard());
    state.previousFactory = Faulter::GetExceptionFactory();
    state.previousGuard = Faulter::GetExceptionGuard();
    Faulter::SetExceptionFactory(state.factory);
    Faulter::SetExceptionGuard(state.guard);
    state.previousCreate = Loomer::SetCreateThreadFunc(&CreateThread);
    state.active = true;
}

void UninstallExceptionHandling()
{
    Installed& state = State();
    if (!state.active)
        return;
    // Nothing calls into the library's objects during the process's shut-down.
    Loomer::SetCreateThreadFunc(state.previousCreate);
    Faulter::SetExceptionFactory(state.previousFactory);
    Faulter::SetExceptionGuard(state.previousGuard);
    state = Installed{};
}

} // namespace orvBasePkg
