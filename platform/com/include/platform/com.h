// The COM base: GUIDs, HRESULT codes, IUnknown and the interface-id template.
//
// Header-only and without dependencies, so that the lowest libraries can define
// COM-style interfaces. The names and values are those of the Windows headers; the
// types live in the global namespace as they do there. This is not a COM runtime:
// objects are made by their libraries' factories, never by class id.
#pragma once

#include <cstdint>
#include <cstring>

// The Windows 16-byte GUID layout (Data1-3 little-endian on disk and in memory here).
struct GUID
{
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};

using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline bool IsEqualGUID(REFGUID a, REFGUID b)
{
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}
inline bool operator==(REFGUID a, REFGUID b)
{
    return IsEqualGUID(a, b);
}
inline bool operator!=(REFGUID a, REFGUID b)
{
    return !IsEqualGUID(a, b);
}
inline bool operator<(REFGUID a, REFGUID b)
{
    return std::memcmp(&a, &b, sizeof(GUID)) < 0;
}

inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

using HRESULT = std::int32_t;

constexpr HRESULT MakeHResult(std::uint32_t value)
{
    return static_cast<HRESULT>(value);
}

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = MakeHResult(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = MakeHResult(0x80004002);
inline constexpr HRESULT E_POINTER = MakeHResult(0x80004003);
inline constexpr HRESULT E_ABORT = MakeHResult(0x80004004);
inline constexpr HRESULT E_FAIL = MakeHResult(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = MakeHResult(0x8000FFFF);
inline constexpr HRESULT E_ACCESSDENIED = MakeHResult(0x80070005);
inline constexpr HRESULT E_HANDLE = MakeHResult(0x80070006);
inline constexpr HRESULT E_OUTOFMEMORY = MakeHResult(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = MakeHResult(0x80070057);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHResult(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHResult(0x80040111);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHResult(0x80040154);
inline constexpr HRESULT RPC_E_CHANGED_MODE = MakeHResult(0x80010106);

inline constexpr bool SUCCEEDED(HRESULT hr)
{
    return hr >= 0;
}
inline constexpr bool FAILED(HRESULT hr)
{
    return hr < 0;
}

// A Windows error code as HRESULT (facility 7), as HRESULT_FROM_WIN32 does.
inline constexpr HRESULT HRESULT_FROM_WIN32(std::uint32_t code)
{
    return static_cast<int32_t>(code) <= 0 ? static_cast<HRESULT>(code)
                                           : MakeHResult((code & 0x0000FFFF) | (7u << 16) | 0x80000000u);
}

// The base of every COM-style interface. Objects are destroyed by their last
// Release, never through an interface pointer, so there is no virtual destructor.
struct IUnknown
{
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

// uuidT<I>::uuid() is the interface identifier of I. The library that declares an
// interface gives its identifier with PLATFORM_DEFINE_UUID at global scope.
template <class T>
struct uuidT;

#define PLATFORM_DEFINE_UUID(Type, d1, d2, d3, b0, b1, b2, b3, b4, b5, b6, b7)                               \
    template <>                                                                                              \
    struct uuidT<Type>                                                                                       \
    {                                                                                                        \
        static const GUID& uuid()                                                                            \
        {                                                                                                    \
            static constexpr GUID id = {d1, d2, d3, {b0, b1, b2, b3, b4, b5, b6, b7}};                       \
            return id;                                                                                       \
        }                                                                                                    \
    }

inline constexpr IID IID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

template <>
struct uuidT<IUnknown>
{
    static const GUID& uuid() { return IID_IUnknown; }
};
