#include "Vexbind_ComErrors.h"

#include <Faulter_Errors.h>
#include <vosk_ComErrors.h>
#include <vosk_ComString.h>

#include <platform/errorinfo.h>

namespace Vexbind {
namespace {

[[noreturn]] void ThrowClassNotRegistered(const Textura::StringT<char16_t>& name)
{
    const Textura::StringT<char16_t> message =
        vosk::GetMessageFromComError(REGDB_E_CLASSNOTREG) + u"\r\nCLSID: " + name;
    // The message is plain text, never a format: a class name may hold a '%'.
    Faulter::ThrowExceptionWithCode_(REGDB_E_CLASSNOTREG, message.c_str(), message.Length());
}

// A BSTR copy of a view; null when memory runs out, which the error object
// records as an empty text.
vosk::ComString BstrOf(const Textura::LightStringT<char16_t>& text)
{
    vosk::ComString copy;
    copy.Attach(SysAllocStringLen(text.c_str(), static_cast<UINT>(text.Length())));
    return copy;
}

} // namespace

void ThrowComClassNotRegistered(const GUID& clsid)
{
    ThrowClassNotRegistered(COMID::Copy_(clsid));
}

void ThrowComClassNotRegistered(const GUIDEx& clsid)
{
    ThrowClassNotRegistered(clsid.GetString());
}

long SetComErrorInfo(const Textura::LightStringT<char16_t>& description,
                     const Textura::LightStringT<char16_t>& source, const GUID& iid,
                     const Textura::LightStringT<char16_t>& helpFile, unsigned long helpContext)
{
    ICreateErrorInfo* create = nullptr;
    const HRESULT hr = CreateErrorInfo(&create);
    if (FAILED(hr))
        return hr;
    create->SetGUID(iid);
    create->SetDescription(BstrOf(description));
    create->SetSource(BstrOf(source));
    create->SetHelpFile(BstrOf(helpFile));
    create->SetHelpContext(static_cast<DWORD>(helpContext));
    void* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, &info)) && info) {
        SetErrorInfo(0, static_cast<IErrorInfo*>(info));
        static_cast<IErrorInfo*>(info)->Release();
    }
    return static_cast<long>(create->Release());
}

} // namespace Vexbind
