// SAFEARRAY: the self-describing multi-dimensional array of OLE automation.
//
// Descriptor layout, as on Windows:
//
//   cDims        number of dimensions (1..)
//   fFeatures    FADF_* bits
//   cbElements   bytes per element
//   cLocks       outstanding SafeArrayLock calls; a locked array cannot be
//                destroyed or redimensioned
//   pvData       the elements
//   rgsabound    one SAFEARRAYBOUND per dimension, stored in REVERSE order:
//                rgsabound[0] is the last dimension, rgsabound[cDims-1] the first
//
// Elements lie with the first dimension varying fastest; SafeArrayRedim changes the
// last dimension (rgsabound[0]), so the existing elements keep their places.
// Dimension numbers given to the functions start at 1, and an index vector holds
// one index per dimension, rgIndices[0] for dimension 1.
//
// Arrays of VT_BSTR, VT_VARIANT, VT_UNKNOWN and VT_DISPATCH own their elements:
// SafeArrayPutElement stores a copy (or adds a reference), SafeArrayGetElement
// hands out a copy the caller frees, and destroying the array frees them.
#pragma once

#include "platform/oleerror.h"
#include "platform/oletypes.h"
#include "platform/variant.h"

#include <cstddef>

struct SAFEARRAYBOUND
{
    ULONG cElements;
    LONG lLbound;
};

struct SAFEARRAY
{
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    PVOID pvData;
    SAFEARRAYBOUND rgsabound[1];
};

using LPSAFEARRAY = SAFEARRAY*;

// fFeatures bits.
inline constexpr USHORT FADF_AUTO = 0x0001;      // the array lies on the stack: never freed
inline constexpr USHORT FADF_STATIC = 0x0002;    // the data is static: elements cleared, data not freed
inline constexpr USHORT FADF_EMBEDDED = 0x0004;  // the array lies inside a structure: never freed
inline constexpr USHORT FADF_FIXEDSIZE = 0x0010; // cannot be redimensioned
inline constexpr USHORT FADF_RECORD = 0x0020;
inline constexpr USHORT FADF_HAVEIID = 0x0040;     // an interface id precedes the descriptor
inline constexpr USHORT FADF_HAVEVARTYPE = 0x0080; // the element VARTYPE precedes the descriptor
inline constexpr USHORT FADF_BSTR = 0x0100;
inline constexpr USHORT FADF_UNKNOWN = 0x0200;
inline constexpr USHORT FADF_DISPATCH = 0x0400;
inline constexpr USHORT FADF_VARIANT = 0x0800;
inline constexpr USHORT FADF_RESERVED = 0xF008;

// A new array with zeroed elements (VT_EMPTY for VARIANTs, null BSTRs); null for an
// element type that arrays cannot hold, no dimensions, or a size beyond 2 GiB.
// bounds[0] describes dimension 1.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* bounds);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG cElements);
// Frees the elements, the data and the descriptor; DISP_E_ARRAYISLOCKED while the
// array is locked. A null array is nothing to destroy (S_OK).
HRESULT SafeArrayDestroy(SAFEARRAY* psa);

// The two halves of creation and destruction, for arrays whose data a caller
// provides (FADF_STATIC, FADF_AUTO, FADF_EMBEDDED).
HRESULT SafeArrayAllocDescriptor(UINT cDims, SAFEARRAY** out);
HRESULT SafeArrayAllocDescriptorEx(VARTYPE vt, UINT cDims, SAFEARRAY** out);
HRESULT SafeArrayAllocData(SAFEARRAY* psa);
HRESULT SafeArrayDestroyData(SAFEARRAY* psa);
HRESULT SafeArrayDestroyDescriptor(SAFEARRAY* psa);

// A vector laid out by its caller in memory the caller owns, where making one costs
// more than the values it holds: its descriptor, with the element type recorded as
// SafeArrayCreate records it, in kLaidVectorBytes at `at` (aligned as a pointer), its
// `cElements` elements of `vt` at `data`. It is FADF_EMBEDDED | FADF_STATIC: it is
// never redimensioned, destroying it frees neither, and a copy owns its own. Null for an
// element type whose elements own what they hold (BSTR, VARIANT, interfaces) or
// that arrays cannot hold.
inline constexpr std::size_t kLaidVectorBytes = 16 + sizeof(SAFEARRAY);
SAFEARRAY* SafeArrayLayVector(void* at, VARTYPE vt, LONG lowerBound, ULONG cElements, void* data);

UINT SafeArrayGetDim(SAFEARRAY* psa);
UINT SafeArrayGetElemsize(SAFEARRAY* psa);
// DISP_E_BADINDEX for a dimension outside 1..cDims.
HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* out);
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* out);
// The element type, from the stored VARTYPE, interface id or element flags;
// E_INVALIDARG when the array records none.
HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* out);
HRESULT SafeArrayGetIID(SAFEARRAY* psa, GUID* out);
HRESULT SafeArraySetIID(SAFEARRAY* psa, REFGUID iid);

// Locks nest up to 65535 (E_UNEXPECTED beyond); unlocking an unlocked array is
// E_UNEXPECTED.
HRESULT SafeArrayLock(SAFEARRAY* psa);
HRESULT SafeArrayUnlock(SAFEARRAY* psa);
// Lock and hand out the data pointer; UnaccessData unlocks.
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* psa);

// One element by its indices; DISP_E_BADINDEX for an index outside the bounds.
// Put: for BSTR arrays `value` is the BSTR itself (not its address), for interface
// arrays the interface pointer; otherwise it points at the value. The element's
// former content is released.
// Get: `value` points at the place to fill (a BSTR, an interface pointer, a
// VARIANT ...), which is overwritten as uninitialised memory, never cleared.
HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* value);
HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* value);
// The address of one element; the array should be locked while it is used.
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, LONG* rgIndices, void** out);

// New bounds for the last dimension. Elements beyond a smaller bound are freed,
// added ones are zeroed. DISP_E_ARRAYISLOCKED when locked, E_INVALIDARG for a
// FADF_FIXEDSIZE array.
HRESULT SafeArrayRedim(SAFEARRAY* psa, SAFEARRAYBOUND* newBound);
// A deep copy (BSTRs and VARIANTs duplicated, references added); *out is null for
// a null source.
HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** out);
// Copies the elements into an existing array of the same shape.
HRESULT SafeArrayCopyData(SAFEARRAY* source, SAFEARRAY* target);

// A BSTR's bytes as a one-dimensional VT_UI1 array with lower bound 0, and back.
HRESULT VectorFromBstr(BSTR text, SAFEARRAY** out);
HRESULT BstrFromVector(SAFEARRAY* psa, BSTR* out);
