/*
 * Keeps one pending error object per thread and supplies the COM object that describes it.
 * CreateErrorInfo hands out a fresh object through its writing interface; once filled, it is
 * queried for IErrorInfo and given to SetErrorInfo, which holds a reference in a thread-local
 * slot. GetErrorInfo moves that reference out and empties the slot, so an error can be fetched
 * once, and only on the thread that set it.
 */
#include "platform/errorinfo.h"

#include "refcount.h"

#include <new>

namespace {

using platform::oleaut::RefCount;

// One error object answers IErrorInfo (its identity) and ICreateErrorInfo.
class ErrorInfo final : public IErrorInfo, public ICreateErrorInfo
{
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        // IUnknown is answered with the same base pointer as IErrorInfo whichever interface is
        // asked, so callers can compare identities by pointer.
        if (iid == IID_IUnknown || iid == IID_IErrorInfo)
            *object = static_cast<IErrorInfo*>(this);
        else if (iid == IID_ICreateErrorInfo)
            *object = static_cast<ICreateErrorInfo*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        m_refs.AddRef();
        return S_OK;
    }
    std::uint32_t AddRef() override { return m_refs.AddRef(); }
    std::uint32_t Release() override { return m_refs.Release(this); }

    HRESULT GetGUID(GUID* iid) override
    {
        if (!iid)
            return E_INVALIDARG;
        *iid = m_iid;
        return S_OK;
    }
    HRESULT GetSource(BSTR* source) override { return Copy(m_source, source); }
    HRESULT GetDescription(BSTR* description) override { return Copy(m_description, description); }
    HRESULT GetHelpFile(BSTR* helpFile) override { return Copy(m_helpFile, helpFile); }
    HRESULT GetHelpContext(DWORD* helpContext) override
    {
        if (!helpContext)
            return E_INVALIDARG;
        *helpContext = m_helpContext;
        return S_OK;
    }

    HRESULT SetGUID(REFGUID iid) override
    {
        m_iid = iid;
        return S_OK;
    }
    HRESULT SetSource(LPOLESTR source) override { return Set(m_source, source); }
    HRESULT SetDescription(LPOLESTR description) override { return Set(m_description, description); }
    HRESULT SetHelpFile(LPOLESTR helpFile) override { return Set(m_helpFile, helpFile); }
    HRESULT SetHelpContext(DWORD helpContext) override
    {
        m_helpContext = helpContext;
        return S_OK;
    }

private:
    friend class platform::oleaut::RefCount; // deletes with the last reference
    ~ErrorInfo()
    {
        SysFreeString(m_source);
        SysFreeString(m_description);
        SysFreeString(m_helpFile);
    }

    // Gives the caller its own string to free. A field that was never set yields null with S_OK;
    // the explicit length keeps embedded null characters.
    static HRESULT Copy(BSTR field, BSTR* out)
    {
        if (!out)
            return E_INVALIDARG;
        *out = nullptr;
        if (field && !(*out = SysAllocStringLen(field, SysStringLen(field))))
            return E_OUTOFMEMORY;
        return S_OK;
    }
    static HRESULT Set(BSTR& field, LPOLESTR text)
    {
        // The copy is made before the old string is freed, so running out of memory leaves the
        // field as it was, and text may even point into that field. Null text clears the field.
        BSTR copy = SysAllocString(text);
        if (text && !copy)
            return E_OUTOFMEMORY;
        SysFreeString(field);
        field = copy;
        return S_OK;
    }

    RefCount m_refs;
    GUID m_iid = GUID_NULL;
    BSTR m_source = nullptr;
    BSTR m_description = nullptr;
    BSTR m_helpFile = nullptr;
    DWORD m_helpContext = 0;
};

// The thread's error object; released when the thread ends.
struct ThreadErrorInfo
{
    // An owned reference, or null when no error is pending.
    IErrorInfo* info = nullptr;
    ~ThreadErrorInfo()
    {
        if (info)
            info->Release();
    }
};

thread_local ThreadErrorInfo t_errorInfo;

} // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** out)
{
    if (!out)
        return E_INVALIDARG;
    *out = new (std::nothrow) ErrorInfo;
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* info)
{
    if (reserved != 0)
        return E_INVALIDARG;
    // Taken before the previous object is released, so setting the object already in the slot
    // cannot destroy it. Null just clears the slot.
    if (info)
        info->AddRef();
    IErrorInfo* previous = t_errorInfo.info;
    t_errorInfo.info = info;
    // Released last: its destructor may itself set error information.
    if (previous)
        previous->Release();
    return S_OK;
}

HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** out)
{
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    if (reserved != 0)
        return E_INVALIDARG;
    *out = t_errorInfo.info;
    // The slot's reference passes to the caller, hence no AddRef. A second call in a row finds
    // null and returns S_FALSE.
    t_errorInfo.info = nullptr;
    return *out ? S_OK : S_FALSE;
}
