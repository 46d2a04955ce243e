// The COM runtime functions the system uses: per-thread initialisation, GUIDs and
// their text form, and task memory. This is not a COM runtime: there is no class
// registry, no apartment and no marshalling.
#pragma once

#include "platform/oleerror.h"
#include "platform/oletypes.h"

#include <cstddef>

inline constexpr DWORD COINIT_MULTITHREADED = 0x0;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
inline constexpr DWORD COINIT_DISABLE_OLE1DDE = 0x4;
inline constexpr DWORD COINIT_SPEED_OVER_MEMORY = 0x8;

// Opens a COM scope on the calling thread: S_OK for the first, S_FALSE for a
// nested one in the same threading model, RPC_E_CHANGED_MODE (and no scope) when
// the thread already runs in the other model. Each success is matched by one
// CoUninitialize on the same thread. reserved must be null.
HRESULT CoInitializeEx(void* reserved, DWORD flags);
HRESULT CoInitialize(void* reserved); // apartment-threaded
void CoUninitialize();

// A random version-4 GUID (variant bits 10xx) from the kernel's random source.
HRESULT CoCreateGuid(GUID* out);

// Writes "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper case) and a terminator;
// returns 39, the characters written with the terminator, or 0 when `size` is
// below 39.
int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int size);
// The braced text in a CoTaskMemAlloc buffer the caller frees with CoTaskMemFree.
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* out);
HRESULT StringFromIID(REFIID iid, LPOLESTR* out);
// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with hexadecimal digits of
// either case; the text without braces is accepted too (there are no program ids
// to look up). A null text gives GUID_NULL. Anything else: CO_E_CLASSSTRING
// (IIDFromString: CO_E_IIDSTRING), the GUID then unchanged.
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* out);
HRESULT IIDFromString(LPCOLESTR text, IID* out);

// Memory handed across interfaces (STATSTG names, StringFromCLSID texts).
void* CoTaskMemAlloc(std::size_t size);
void* CoTaskMemRealloc(void* block, std::size_t size);
void CoTaskMemFree(void* block);

// The task allocator as an interface: the same blocks as CoTaskMemAlloc, so that a
// block from either is freed by the other. GetSize answers (SIZE_T)-1 and DidAlloc
// -1 (not known), as Windows may.
struct IMalloc : IUnknown
{
    virtual void* Alloc(SIZE_T size) = 0;
    virtual void* Realloc(void* block, SIZE_T size) = 0;
    virtual void Free(void* block) = 0;
    virtual SIZE_T GetSize(void* block) = 0;
    virtual int DidAlloc(void* block) = 0;
    virtual void HeapMinimize() = 0;

protected:
    ~IMalloc() = default;
};
PLATFORM_DEFINE_UUID(IMalloc, 0x00000002, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

// The process's task allocator (one object; AddRef and Release count nothing).
// `context` must be 1 (MEMCTX_TASK): E_INVALIDARG otherwise, or for a null `out`.
HRESULT CoGetMalloc(DWORD context, IMalloc** out);
