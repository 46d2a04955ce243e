// DispCallFunc: a call through a virtual table with arguments known only at run
// time, made with libffi for the platform's calling convention.
#include "platform/dispatch.h"

#include <ffi.h>

#include <cstring>
#include <vector>

namespace {

// VARIANT and DECIMAL passed or returned by value: 16 bytes of integer data.
ffi_type* TwoWords()
{
    static ffi_type* elements[] = {&ffi_type_uint64, &ffi_type_uint64, nullptr};
    static ffi_type type = {16, 8, FFI_TYPE_STRUCT, elements};
    return &type;
}

// The libffi type of an argument or result of VARTYPE vt; null when unsupported.
ffi_type* FfiType(VARTYPE vt)
{
    if (vt & VT_BYREF)
        return &ffi_type_pointer;
    switch (vt) {
    case VT_VOID:
        return &ffi_type_void;
    case VT_I1:
        return &ffi_type_sint8;
    case VT_UI1:
        return &ffi_type_uint8;
    case VT_I2:
    case VT_BOOL:
        return &ffi_type_sint16;
    case VT_UI2:
        return &ffi_type_uint16;
    case VT_I4:
    case VT_INT:
    case VT_ERROR:
    case VT_HRESULT:
        return &ffi_type_sint32;
    case VT_UI4:
    case VT_UINT:
        return &ffi_type_uint32;
    case VT_I8:
    case VT_CY:
        return &ffi_type_sint64;
    case VT_UI8:
        return &ffi_type_uint64;
    case VT_R4:
        return &ffi_type_float;
    case VT_R8:
    case VT_DATE:
        return &ffi_type_double;
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH:
    case VT_PTR:
    case VT_INT_PTR:
    case VT_UINT_PTR:
        return &ffi_type_pointer;
    case VT_VARIANT:
    case VT_DECIMAL:
        return TwoWords();
    default:
        return nullptr;
    }
}

} // namespace

HRESULT DispCallFunc(void* instance, ULONG_PTR vtableOffset, CALLCONV cc, VARTYPE vtReturn, UINT count,
                     VARTYPE* argTypes, VARIANTARG** args, VARIANT* result)
{
    // Every x86-64 convention that COM names is the one C convention here.
    if (cc != CC_CDECL && cc != CC_STDCALL && cc != CC_SYSCALL)
        return E_INVALIDARG;
    if (count && (!argTypes || !args))
        return E_INVALIDARG;
    if (vtableOffset % sizeof(void*))
        return E_INVALIDARG;

    void (*function)();
    if (instance) {
        void* const* table = *static_cast<void* const* const*>(instance);
        std::memcpy(&function, &table[vtableOffset / sizeof(void*)], sizeof function);
    } else
        function = reinterpret_cast<void (*)()>(vtableOffset);
    if (!function)
        return E_INVALIDARG;

    const std::size_t total = count + (instance ? 1 : 0);
    std::vector<ffi_type*> types(total);
    std::vector<void*> values(total);
    std::size_t n = 0;
    if (instance) {
        types[n] = &ffi_type_pointer;
        values[n++] = &instance;
    }
    for (UINT i = 0; i < count; ++i, ++n) {
        VARIANT* arg = args[i];
        types[n] = FfiType(argTypes[i]);
        if (!types[n] || types[n] == &ffi_type_void || !arg)
            return DISP_E_BADVARTYPE;
        if (argTypes[i] == VT_VARIANT)
            values[n] = arg;
        else if (argTypes[i] == VT_DECIMAL)
            values[n] = &arg->decVal;
        else
            values[n] = &arg->llVal; // the value, or the pointer of a VT_BYREF argument
    }
    ffi_type* returnType = FfiType(vtReturn);
    if (!returnType)
        return DISP_E_BADVARTYPE;

    ffi_cif cif;
    if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, static_cast<unsigned>(total), returnType, types.data()) != FFI_OK)
        return E_INVALIDARG;
    // Integer results narrower than a register come back widened to ffi_arg.
    alignas(16) unsigned char
        returned[sizeof(VARIANT) > sizeof(ffi_arg) ? sizeof(VARIANT) : sizeof(ffi_arg)] = {};
    ffi_call(&cif, function, returned, values.data());

    if (!result)
        return S_OK;
    VariantInit(result);
    switch (vtReturn) {
    case VT_VOID:
        break;
    case VT_VARIANT:
        std::memcpy(result, returned, sizeof(VARIANT));
        break;
    case VT_DECIMAL:
        std::memcpy(&result->decVal, returned, sizeof(DECIMAL));
        result->vt = VT_DECIMAL;
        break;
    case VT_HRESULT:
        std::memcpy(&result->scode, returned, sizeof(SCODE));
        result->vt = VT_ERROR;
        break;
    default:
        std::memcpy(&result->llVal, returned, returnType->size);
        result->vt = vtReturn;
        break;
    }
    return S_OK;
}
