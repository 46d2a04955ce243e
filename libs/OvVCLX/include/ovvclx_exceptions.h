// Exceptions between the error library and the class library. While the library is
// loaded, its factory raises every library failure as a class-library exception
// (so that the class library's handling catches and shows it), its guard turns
// class-library exceptions back into error information, and the threads of the
// threading library start through its thread function, which keeps an escaping
// exception as the thread's error information.
//
// The factory and the guard run on any thread; the message-box functions use the
// class library and run on the user-interface thread.
#pragma once

#include <Faulter_ExceptionInfo.h>
#include <Faulter_Factory.h>
#include <Textura_LightString.h>
#include <Textura_String.h>

#include <platform/com.h>
#include <platform/vcl/vcl_exceptions.h>

namespace orvBasePkg {

// A library failure as the class library sees it: the message is the information's.
class VCLInformativeException : public Vcl::Exception
{
public:
    explicit VCLInformativeException(Faulter::ExceptionInfoPtr info);

    // A new reference.
    Faulter::ExceptionInfoPtr GetExceptionInfo() const { return m_pInfo; }
    const Textura::StringT<char>& GetText() const { return m_strText; }

private:
    Faulter::ExceptionInfoPtr m_pInfo;
    Textura::StringT<char> m_strText;
};

// An application error (the error library's AppException).
class VCLAppException : public VCLInformativeException
{
public:
    using VCLInformativeException::VCLInformativeException;
};

// Aborts raise EAbort and are never logged; application errors are not logged;
// every other informative error is logged, then raised.
class VCLExceptionFactory : public Faulter::CountedImplT<Faulter::IExceptionFactory>
{
public:
    [[noreturn]] void Abort() override;
    void LogException(Faulter::ExceptionInfoPtr info) override;
    [[noreturn]] void ThrowAppException(const char* text, int length) override;
    [[noreturn]] void ThrowInformativeException(Faulter::ExceptionInfoPtr info) override;
    // EOSError with the system's text for the code and the code as ErrorCode.
    [[noreturn]] void ThrowSysError(std::uint32_t code) override;
    [[noreturn]] void ThrowSysError(std::uint32_t code, const char* text, int length) override;
};

class VCLExceptionGuard : public Faulter::CountedImplT<Faulter::IExceptionGuard>
{
public:
    // The information of an escaping exception, by the first match:
    // VCLInformativeException its own; EAbort an abort; EOSError its code and
    // message; another class-library Exception its message; the error library's
    // InformativeException its own; std::bad_alloc its what() and the available
    // memory in whole MB; another std::exception its what(); anything else unknown.
    void SafeExecute(const zunt::IFunctor* functor, void* parameter,
                     Faulter::ExceptionInfoPtr& info) override;
    // An assertion text in the error library's layout shows its condition with the
    // file and line as context; "EAccessViolation" reads "Memory access violation".
    void ShowErrorMessageBox(Faulter::ExceptionInfoPtr info) override;
};

// Another error as a logger sees it: the same message, written after "Exception ".
class LocalExceptionInfo : public Faulter::CountedImplT<Faulter::IExceptionInfo>
{
public:
    explicit LocalExceptionInfo(Faulter::ExceptionInfoPtr inner);

    const char* GetMessage() const override;
    int GetMessage(char* buffer, int bufferSize) const override;
    int GetMessageLength() const override;
    bool IsAbortException() const override { return false; }
    void Write(Faulter::WriteStreamPtr stream) const override;

private:
    Faulter::ExceptionInfoPtr m_pInner;
};

// The application's box (warning icon, OK); an empty caption reads "Error", a
// context is appended after "\r\nContext: ".
void ShowErrorMessageBox(const Textura::StringT<char>& text, const Textura::StringT<char>& caption,
                         const Textura::StringT<char>& context);
// The same rules in the package's own box.
void ShowErrorMessageBox(const Textura::StringT<char16_t>& text, const Textura::StringT<char16_t>& caption,
                         const Textura::StringT<char16_t>& context);
// Through the installed guard.
void ShowMessageBoxForException(const Vcl::Exception& e);
// Directly in the application's box.
void ShowMessageBoxForException(const std::exception& e);
void ShowMessageBoxForUnknownException();

// Sets the thread's COM error information from the exception and answers its
// HRESULT: an EOSError's code as HRESULT_FROM_WIN32 makes it (E_FAIL for 0),
// otherwise E_FAIL.
HRESULT ExceptionToComError(const Vcl::Exception& e, Textura::LightStringT<char16_t> source, const GUID& iid,
                            Textura::LightStringT<char16_t> helpFile, unsigned long helpContext);
void SetComErrorInfoFromException(const Vcl::Exception& e, Textura::LightStringT<char16_t> source,
                                  const GUID& iid, Textura::LightStringT<char16_t> helpFile,
                                  unsigned long helpContext);

// Installs one factory, one guard and the thread function, keeping the previous
// ones (again is quiet); Uninstall puts the previous ones back, so that nothing
// calls into the library's objects once it is gone.
void InstallExceptionHandling();
void UninstallExceptionHandling();

} // namespace orvBasePkg
