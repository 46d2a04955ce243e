/*
 * Creates, locks, resizes, copies and frees COM arrays whose cells may own strings, interface
 * pointers or VARIANTs. Creation builds a zeroed descriptor behind its prefix, records the element
 * type there and in fFeatures, then allocates zeroed data. Later calls read those flags to decide
 * how a cell is copied or released, with the per-cell rules held in CopyElement and ClearElements.
 * The lock count in the descriptor makes destroying and resizing refuse while a data pointer is in
 * use. VARIANT cells go through a function table that SetVariantCells must install first.
 */
#include "platform/safearray.h"

#include "platform/dispatch.h"

#include "coerce.h"
#include "variantcells.h"

#include <cstdlib>
#include <cstring>
#include <limits>

// Every descriptor made here is preceded by a hidden prefix of 16 bytes:
//
//   psa - 16   the element interface id        (FADF_HAVEIID)
//   psa -  4   the element VARTYPE as a DWORD   (FADF_HAVEVARTYPE; overlaps the id)
//
// Descriptors a caller lays out itself (FADF_AUTO, FADF_EMBEDDED) have no prefix
// and must not claim either flag, unless SafeArrayLayVector laid them with theirs.

namespace {

constexpr std::size_t PrefixSize = 16;
// Staying below 2^31 also keeps the 64-bit products in CellCount from wrapping.
constexpr std::uint64_t MaxDataBytes = 0x7FFFFFFF;
constexpr USHORT OwnerFlags = FADF_AUTO | FADF_STATIC | FADF_EMBEDDED; // data not ours to free
// Cells with these features own something, so a plain byte copy would leave two owners of one
// string or reference. SafeArrayCopyData copies such cells one by one.
constexpr USHORT ElementFlags = FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH | FADF_VARIANT;

// Valid only for a descriptor that has a prefix. For one laid out by a caller, the bytes before
// psa belong to something else, so check the feature flags before using this.
char* Prefix(SAFEARRAY* psa)
{
    return reinterpret_cast<char*>(psa) - PrefixSize;
}

// What copies and releases a VARIANT cell; see variantcells.h.
constinit platform::oleaut::VariantCells g_variantCells = {nullptr, nullptr};

} // namespace

// The table starts out with null function pointers, so this has to run before an array of VARIANTs
// is copied, written or cleared. The table is copied, so the caller's own may go away afterwards.
void platform::oleaut::SetVariantCells(const VariantCells& cells)
{
    g_variantCells = cells;
}

// Zero means the type cannot be an array element here; SafeArrayAllocDescriptorEx and
// SafeArrayLayVector turn it into a failure. Types combined with VT_BYREF or VT_ARRAY match no
// case and also give zero.
ULONG platform::oleaut::ValueSize(VARTYPE vt)
{
    switch (vt) {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_UI4:
    case VT_R4:
    case VT_INT:
    case VT_UINT:
    case VT_ERROR:
        return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
        return 8;
    case VT_BSTR:
    case VT_UNKNOWN:
    case VT_DISPATCH:
        return sizeof(void*);
    case VT_VARIANT:
        return sizeof(VARIANT);
    case VT_DECIMAL:
        return sizeof(DECIMAL);
    default:
        return 0;
    }
}

namespace {

using platform::oleaut::ValueSize;

// Number of elements over all dimensions; false when it overflows the size limit.
bool CellCount(const SAFEARRAY* psa, std::uint64_t& cells)
{
    cells = 1;
    // The limit is tested after each dimension: the product so far is below 2^31 and the next
    // count below 2^32, so 64 bits hold the result. With 8-byte elements, 0x10000000 cells make
    // exactly 2^31 bytes and are refused, while one cell fewer passes. An element size of 0 counts
    // as 1.
    for (USHORT i = 0; i < psa->cDims; ++i) {
        cells *= psa->rgsabound[i].cElements;
        if (cells * (psa->cbElements ? psa->cbElements : 1) > MaxDataBytes)
            return false;
    }
    return true;
}

// Meant for descriptors whose bounds have already passed CellCount, as it does not report an
// overflow.
std::uint64_t Cells(const SAFEARRAY* psa)
{
    std::uint64_t cells;
    CellCount(psa, cells);
    return cells;
}

// Releases what elements [first, first + count) own and zeroes them.
void ClearElements(SAFEARRAY* psa, std::uint64_t first, std::uint64_t count)
{
    if (!psa->pvData || count == 0)
        return;
    char* data = static_cast<char*>(psa->pvData) + first * psa->cbElements;
    // Plain cells (bytes, numbers) own nothing: only zeroing is left.
    const bool owning = (psa->fFeatures & (FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH | FADF_VARIANT)) != 0;
    for (std::uint64_t i = 0; owning && i < count; ++i) {
        void* cell = data + i * psa->cbElements;
        if (psa->fFeatures & FADF_BSTR)
            SysFreeString(*static_cast<BSTR*>(cell));
        else if (psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
            if (IUnknown* unknown = *static_cast<IUnknown**>(cell))
                unknown->Release();
        } else if (psa->fFeatures & FADF_VARIANT)
            g_variantCells.clear(static_cast<VARIANT*>(cell));
    }
    // Zeroing leaves null pointers and empty VARIANTs behind, so clearing the same cells again
    // releases nothing twice.
    std::memset(data, 0, count * psa->cbElements);
}

// Copies one element into a zeroed or cleared cell, duplicating what it owns.
HRESULT CopyElement(USHORT features, ULONG size, void* target, const void* source)
{
    // What the target held before is overwritten without being released, so callers pass cells
    // that own nothing.
    if (features & FADF_BSTR) {
        BSTR text = *static_cast<const BSTR*>(source);
        // The copy goes by byte length, not by terminator, so embedded nulls and odd lengths
        // survive. A null BSTR stays null and is not an allocation failure.
        BSTR copy = nullptr;
        if (text &&
            !(copy = SysAllocStringByteLen(reinterpret_cast<const char*>(text), SysStringByteLen(text))))
            return E_OUTOFMEMORY;
        *static_cast<BSTR*>(target) = copy;
    } else if (features & (FADF_UNKNOWN | FADF_DISPATCH)) {
        IUnknown* unknown = *static_cast<IUnknown* const*>(source);
        if (unknown)
            unknown->AddRef();
        *static_cast<IUnknown**>(target) = unknown;
    } else if (features & FADF_VARIANT) {
        std::memset(target, 0, sizeof(VARIANT)); // an empty VARIANT to copy into
        return g_variantCells.copy(static_cast<VARIANT*>(target), static_cast<const VARIANT*>(source));
    } else
        std::memcpy(target, source, size);
    return S_OK;
}

// Turns one index per dimension into a cell address. Indices come with dimension 1 first, while
// rgsabound stores it last, and dimension 1 varies fastest in memory. With 3 elements from 1 in
// dimension 1 and 4 from 0 in dimension 2, indices {2, 3} give 1 + 3 * 3 = cell 10.
HRESULT Address(SAFEARRAY* psa, const LONG* indices, char*& cell)
{
    std::uint64_t offset = 0;
    std::uint64_t stride = 1;
    for (USHORT d = 0; d < psa->cDims; ++d) {
        const SAFEARRAYBOUND& bound = psa->rgsabound[psa->cDims - 1 - d]; // dimension d + 1
        // Widened to 64 bits because the difference of two LONGs can exceed 32 bits. A dimension
        // with no elements rejects every index, since no relative index is below 0 elements.
        const std::int64_t relative = std::int64_t{indices[d]} - bound.lLbound;
        if (relative < 0 || relative >= std::int64_t{bound.cElements})
            return DISP_E_BADINDEX;
        offset += static_cast<std::uint64_t>(relative) * stride;
        stride *= bound.cElements;
    }
    cell = static_cast<char*>(psa->pvData) + offset * psa->cbElements;
    return S_OK;
}

// Holds a lock on an array for the length of one element access.
class ScopedLock
{
public:
    explicit ScopedLock(SAFEARRAY* psa) : m_psa(psa), m_result(SafeArrayLock(psa)) {}
    ~ScopedLock()
    {
        // Unlocks only what was locked; after a refused lock, an unlock here would take away a
        // lock held by someone else.
        if (SUCCEEDED(m_result))
            SafeArrayUnlock(m_psa);
    }
    HRESULT Result() const { return m_result; }

private:
    SAFEARRAY* m_psa;
    HRESULT m_result;
};

} // namespace

// Allocates prefix and descriptor as one zeroed block and returns a pointer past the prefix. The
// array starts unlocked, with no features, no element size and no data; the caller fills these in.
HRESULT SafeArrayAllocDescriptor(UINT cDims, SAFEARRAY** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // cDims is stored as a USHORT, so a larger count would be cut off. Zero is refused before the
    // size formula below subtracts 1 from it.
    if (cDims == 0 || cDims > 0xFFFF)
        return E_INVALIDARG;
    // SAFEARRAY already contains one bound, so 3 dimensions need room for 2 more.
    const std::size_t size = PrefixSize + sizeof(SAFEARRAY) + (cDims - 1) * sizeof(SAFEARRAYBOUND);
    char* block = static_cast<char*>(std::calloc(1, size));
    if (!block)
        return E_OUTOFMEMORY;
    SAFEARRAY* psa = reinterpret_cast<SAFEARRAY*>(block + PrefixSize);
    psa->cDims = static_cast<USHORT>(cDims);
    *out = psa;
    return S_OK;
}

// Adds the element size, the ownership feature and the type record to a fresh descriptor. Bounds
// are still zero, so the caller sets them before SafeArrayAllocData.
HRESULT SafeArrayAllocDescriptorEx(VARTYPE vt, UINT cDims, SAFEARRAY** out)
{
    const ULONG size = ValueSize(vt);
    if (size == 0)
        return E_INVALIDARG;
    const HRESULT hr = SafeArrayAllocDescriptor(cDims, out);
    if (FAILED(hr))
        return hr;
    SAFEARRAY* psa = *out;
    psa->cbElements = size;
    switch (vt) {
    case VT_BSTR:
        psa->fFeatures = FADF_BSTR;
        break;
    case VT_VARIANT:
        psa->fFeatures = FADF_VARIANT;
        break;
    case VT_UNKNOWN:
        psa->fFeatures = FADF_UNKNOWN;
        break;
    case VT_DISPATCH:
        psa->fFeatures = FADF_DISPATCH;
        break;
    default:
        break;
    }
    // Interface arrays record an interface id instead of a VARTYPE, because both use the same
    // prefix bytes. SafeArrayGetVartype recovers their type from the feature flags.
    if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
        psa->fFeatures |= FADF_HAVEIID;
        const GUID& iid = vt == VT_UNKNOWN ? IID_IUnknown : IID_IDispatch;
        std::memcpy(Prefix(psa), &iid, sizeof iid);
    } else {
        psa->fFeatures |= FADF_HAVEVARTYPE;
        const DWORD stored = vt;
        std::memcpy(Prefix(psa) + PrefixSize - sizeof stored, &stored, sizeof stored);
    }
    return S_OK;
}

// Needs cbElements and the bounds to be set. An earlier pvData is replaced without being freed, so
// call this on a descriptor that has no data yet. The zeroed cells are valid empty elements: null
// strings, null interfaces, empty VARIANTs.
HRESULT SafeArrayAllocData(SAFEARRAY* psa)
{
    if (!psa || psa->cbElements == 0)
        return E_INVALIDARG;
    std::uint64_t cells;
    if (!CellCount(psa, cells))
        return E_OUTOFMEMORY;
    // At least one byte, so that the data pointer of an empty array is not null.
    void* data = std::calloc(cells ? cells : 1, psa->cbElements);
    if (!data)
        return E_OUTOFMEMORY;
    psa->pvData = data;
    return S_OK;
}

// Failure of any kind, from an unsupported type to lack of memory, comes back as null.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* bounds)
{
    if (!bounds || cDims == 0)
        return nullptr;
    SAFEARRAY* psa;
    if (FAILED(SafeArrayAllocDescriptorEx(vt, cDims, &psa)))
        return nullptr;
    // Callers list dimension 1 first but the descriptor stores it last: for two dimensions,
    // bounds[0] goes to rgsabound[1].
    for (UINT i = 0; i < cDims; ++i)
        psa->rgsabound[cDims - 1 - i] = bounds[i];
    if (FAILED(SafeArrayAllocData(psa))) {
        SafeArrayDestroyDescriptor(psa);
        return nullptr;
    }
    return psa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG cElements)
{
    SAFEARRAYBOUND bound = {cElements, lowerBound};
    return SafeArrayCreate(vt, 1, &bound);
}

// Releases what the cells own even when the buffer itself belongs to someone else; in that case
// pvData stays and points at zeroed cells. Otherwise the buffer must have come from the C heap,
// because it is handed to free.
HRESULT SafeArrayDestroyData(SAFEARRAY* psa)
{
    if (!psa)
        return E_INVALIDARG;
    if (psa->cLocks)
        return DISP_E_ARRAYISLOCKED;
    ClearElements(psa, 0, Cells(psa));
    if (!(psa->fFeatures & OwnerFlags)) {
        std::free(psa->pvData);
        psa->pvData = nullptr;
    }
    return S_OK;
}

// Frees the descriptor alone, so data still attached must be destroyed first. The block starts at
// the prefix, and that is the address free needs.
HRESULT SafeArrayDestroyDescriptor(SAFEARRAY* psa)
{
    if (!psa)
        return S_OK;
    if (psa->cLocks)
        return DISP_E_ARRAYISLOCKED;
    if (!(psa->fFeatures & (FADF_AUTO | FADF_EMBEDDED)))
        std::free(Prefix(psa));
    return S_OK;
}

// Data goes before the descriptor because clearing it reads the bounds, features and element size.
// The lock test comes first so that a locked array is left whole.
HRESULT SafeArrayDestroy(SAFEARRAY* psa)
{
    if (!psa)
        return S_OK;
    if (psa->cLocks)
        return DISP_E_ARRAYISLOCKED;
    SafeArrayDestroyData(psa);
    return SafeArrayDestroyDescriptor(psa);
}

// Builds a one-dimensional array over the caller's memory without allocating. The caller provides
// at least PrefixSize + sizeof(SAFEARRAY) bytes at `at`, and keeps both that block and `data`
// alive while the array is in use.
SAFEARRAY* SafeArrayLayVector(void* at, VARTYPE vt, LONG lowerBound, ULONG cElements, void* data)
{
    const ULONG size = ValueSize(vt);
    // Types whose cells own something are refused: the descriptor gets no ownership feature, so
    // their contents would never be released.
    if (!at || size == 0 || vt == VT_BSTR || vt == VT_VARIANT || vt == VT_UNKNOWN || vt == VT_DISPATCH ||
        std::uint64_t{cElements} * size > MaxDataBytes)
        return nullptr;
    auto* psa = reinterpret_cast<SAFEARRAY*>(static_cast<char*>(at) + PrefixSize);
    *psa = SAFEARRAY();
    psa->cDims = 1;
    // FADF_EMBEDDED and FADF_STATIC stop the destroy calls from freeing either block and make
    // SafeArrayRedim refuse the array.
    psa->fFeatures = FADF_EMBEDDED | FADF_STATIC | FADF_HAVEVARTYPE;
    psa->cbElements = size;
    psa->pvData = data;
    psa->rgsabound[0] = {cElements, lowerBound};
    const DWORD stored = vt;
    std::memcpy(Prefix(psa) + PrefixSize - sizeof stored, &stored, sizeof stored);
    return psa;
}

UINT SafeArrayGetDim(SAFEARRAY* psa)
{
    return psa ? psa->cDims : 0;
}

UINT SafeArrayGetElemsize(SAFEARRAY* psa)
{
    return psa ? psa->cbElements : 0;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* out)
{
    if (!psa || !out)
        return E_INVALIDARG;
    if (nDim == 0 || nDim > psa->cDims)
        return DISP_E_BADINDEX;
    *out = psa->rgsabound[psa->cDims - nDim].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* out)
{
    if (!psa || !out)
        return E_INVALIDARG;
    if (nDim == 0 || nDim > psa->cDims)
        return DISP_E_BADINDEX;
    // An empty dimension has an upper bound one below its lower bound: lower bound 0 with 0
    // elements gives -1. The sum is taken in 64 bits so that it does not wrap before the cast.
    const SAFEARRAYBOUND& bound = psa->rgsabound[psa->cDims - nDim];
    *out = static_cast<LONG>(std::int64_t{bound.lLbound} + bound.cElements - 1);
    return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* out)
{
    if (!psa || !out)
        return E_INVALIDARG;
    // A recorded type wins; otherwise the features decide. FADF_DISPATCH has to be tested before
    // FADF_HAVEIID, because arrays of IDispatch carry both and would be reported as VT_UNKNOWN.
    if (psa->fFeatures & FADF_HAVEVARTYPE) {
        DWORD stored;
        std::memcpy(&stored, Prefix(psa) + PrefixSize - sizeof stored, sizeof stored);
        *out = static_cast<VARTYPE>(stored);
    } else if (psa->fFeatures & FADF_RECORD)
        *out = VT_RECORD;
    else if (psa->fFeatures & FADF_BSTR)
        *out = VT_BSTR;
    else if (psa->fFeatures & FADF_VARIANT)
        *out = VT_VARIANT;
    else if (psa->fFeatures & FADF_DISPATCH)
        *out = VT_DISPATCH;
    else if (psa->fFeatures & (FADF_UNKNOWN | FADF_HAVEIID))
        *out = VT_UNKNOWN;
    else
        return E_INVALIDARG;
    return S_OK;
}

// Only interface arrays have an id to give. For others the same bytes may hold a VARTYPE or lie
// outside the descriptor's block, hence the flag test.
HRESULT SafeArrayGetIID(SAFEARRAY* psa, GUID* out)
{
    if (!psa || !out || !(psa->fFeatures & FADF_HAVEIID))
        return E_INVALIDARG;
    std::memcpy(out, Prefix(psa), sizeof *out);
    return S_OK;
}

HRESULT SafeArraySetIID(SAFEARRAY* psa, REFGUID iid)
{
    if (!psa || !(psa->fFeatures & FADF_HAVEIID))
        return E_INVALIDARG;
    std::memcpy(Prefix(psa), &iid, sizeof iid);
    return S_OK;
}

// A lock is a count, not mutual exclusion: reads and writes still go through, but destroying and
// resizing are refused until each lock has its unlock.
HRESULT SafeArrayLock(SAFEARRAY* psa)
{
    if (!psa)
        return E_INVALIDARG;
    if (psa->cLocks >= 0xFFFF)
        return E_UNEXPECTED;
    ++psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa)
{
    if (!psa)
        return E_INVALIDARG;
    if (psa->cLocks == 0)
        return E_UNEXPECTED;
    --psa->cLocks;
    return S_OK;
}

// On success the caller holds a lock and owes a SafeArrayUnaccessData; on failure `data` is null
// and nothing is owed.
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** data)
{
    if (!psa || !data)
        return E_INVALIDARG;
    const HRESULT hr = SafeArrayLock(psa);
    *data = SUCCEEDED(hr) ? psa->pvData : nullptr;
    return hr;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa)
{
    return SafeArrayUnlock(psa);
}

// Takes no lock, so the caller should hold one for as long as it uses the pointer; a resize may
// move the cells. On a bad index `out` is left untouched.
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, LONG* rgIndices, void** out)
{
    if (!psa || !rgIndices || !out)
        return E_INVALIDARG;
    char* cell;
    const HRESULT hr = Address(psa, rgIndices, cell);
    if (SUCCEEDED(hr))
        *out = cell;
    return hr;
}

// The caller receives its own copy: a new BSTR, an added reference or a copied VARIANT, which it
// must release. `value` is overwritten without being cleared, so it should not own anything on
// entry.
HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* rgIndices, void* value)
{
    if (!psa || !rgIndices || !value)
        return E_INVALIDARG;
    ScopedLock lock(psa);
    if (FAILED(lock.Result()))
        return lock.Result();
    char* cell;
    HRESULT hr = Address(psa, rgIndices, cell);
    if (FAILED(hr))
        return hr;
    return CopyElement(psa->fFeatures, psa->cbElements, value, cell);
}

// Stores a duplicate, so the caller keeps ownership of what it passed in.
HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* rgIndices, void* value)
{
    if (!psa || !rgIndices)
        return E_INVALIDARG;
    // For BSTR and interface arrays `value` is the element itself and may be null.
    const bool byValue = psa->fFeatures & (FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH);
    if (!value && !byValue)
        return E_INVALIDARG;
    ScopedLock lock(psa);
    if (FAILED(lock.Result()))
        return lock.Result();
    char* cell;
    HRESULT hr = Address(psa, rgIndices, cell);
    if (FAILED(hr))
        return hr;
    if (psa->fFeatures & FADF_VARIANT)
        return g_variantCells.copy(reinterpret_cast<VARIANT*>(cell), static_cast<const VARIANT*>(value));
    if (byValue) {
        // Copy first, then release the old element: the new one may be the same.
        void* copy;
        // CopyElement expects the address of a cell. Here the pointer is itself the element, so
        // the address of the parameter serves as that cell.
        hr = CopyElement(psa->fFeatures, psa->cbElements, &copy, &value);
        if (FAILED(hr))
            return hr;
        // The byte distance from the start of the data, divided by the element size, gives back
        // the index that ClearElements wants.
        ClearElements(
            psa, static_cast<std::uint64_t>(cell - static_cast<char*>(psa->pvData)) / psa->cbElements, 1);
        std::memcpy(cell, &copy, sizeof copy);
        return S_OK;
    }
    std::memcpy(cell, value, psa->cbElements);
    return S_OK;
}

// Changes the last dimension only. It is stored in rgsabound[0] and varies slowest, so the
// surviving cells keep their offsets and no rearranging is needed. Shrinking 3 x 4 to 3 x 2 keeps
// cells 0 to 5 and drops 6 to 11.
HRESULT SafeArrayRedim(SAFEARRAY* psa, SAFEARRAYBOUND* newBound)
{
    if (!psa || !newBound)
        return E_INVALIDARG;
    if (psa->cLocks)
        return DISP_E_ARRAYISLOCKED;
    if (psa->fFeatures & (FADF_FIXEDSIZE | OwnerFlags))
        return E_INVALIDARG;
    const std::uint64_t oldCells = Cells(psa);
    const SAFEARRAYBOUND oldBound = psa->rgsabound[0];
    psa->rgsabound[0] = *newBound;
    std::uint64_t newCells;
    if (!CellCount(psa, newCells)) {
        psa->rgsabound[0] = oldBound;
        return E_OUTOFMEMORY;
    }
    // Dropped cells must release what they own while the old buffer still contains them.
    if (newCells < oldCells)
        ClearElements(psa, newCells, oldCells - newCells);
    void* data = std::realloc(psa->pvData, (newCells ? newCells : 1) * psa->cbElements);
    if (!data) {
        psa->rgsabound[0] = oldBound; // shrinking never fails, so nothing was cleared
        return E_OUTOFMEMORY;
    }
    psa->pvData = data;
    // realloc leaves added memory undefined, and later calls would take that garbage for strings
    // or pointers to release.
    if (newCells > oldCells)
        std::memset(static_cast<char*>(data) + oldCells * psa->cbElements, 0,
                    (newCells - oldCells) * psa->cbElements);
    return S_OK;
}

// Both arrays need the same shape and element size; lower bounds may differ and the target keeps
// its own. The target's features decide how its old cells are released, the source's how the new
// ones are copied.
HRESULT SafeArrayCopyData(SAFEARRAY* source, SAFEARRAY* target)
{
    if (!source || !target || source->cDims != target->cDims || source->cbElements != target->cbElements)
        return E_INVALIDARG;
    for (USHORT i = 0; i < source->cDims; ++i)
        if (source->rgsabound[i].cElements != target->rgsabound[i].cElements)
            return E_INVALIDARG;
    const std::uint64_t cells = Cells(source);
    ClearElements(target, 0, cells);
    if (!(source->fFeatures & ElementFlags)) {
        if (cells)
            std::memcpy(target->pvData, source->pvData, cells * source->cbElements);
        return S_OK;
    }
    for (std::uint64_t i = 0; i < cells; ++i) {
        const HRESULT hr = CopyElement(source->fFeatures, source->cbElements,
                                       static_cast<char*>(target->pvData) + i * target->cbElements,
                                       static_cast<char*>(source->pvData) + i * source->cbElements);
        // Cells not reached yet are still zero from the clearing above, so a partly filled target
        // can be destroyed normally.
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// A null source succeeds with a null copy.
HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** out)
{
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    if (!psa)
        return S_OK;
    if (psa->cbElements == 0)
        return E_INVALIDARG;
    SAFEARRAY* copy;
    HRESULT hr = SafeArrayAllocDescriptor(psa->cDims, &copy);
    if (FAILED(hr))
        return hr;
    // The copy owns its data, wherever the source's lies.
    copy->fFeatures = static_cast<USHORT>(psa->fFeatures & ~OwnerFlags);
    copy->cbElements = psa->cbElements;
    std::memcpy(copy->rgsabound, psa->rgsabound, psa->cDims * sizeof(SAFEARRAYBOUND));
    // Copied only when a flag vouches for the prefix, as a descriptor laid out by a caller may
    // have none. All 16 bytes go over, which covers both an id and a VARTYPE.
    if (psa->fFeatures & (FADF_HAVEIID | FADF_HAVEVARTYPE))
        std::memcpy(Prefix(copy), Prefix(psa), PrefixSize);
    hr = SafeArrayAllocData(copy);
    if (SUCCEEDED(hr))
        hr = SafeArrayCopyData(psa, copy);
    if (FAILED(hr)) {
        // Works at either stage of failure: without data there is nothing to clear, and after a
        // partial copy the finished cells are released.
        SafeArrayDestroy(copy);
        return hr;
    }
    *out = copy;
    return S_OK;
}

// Yields the string's raw bytes without its terminator: a two-character string becomes 4 elements.
// A null BSTR has length 0 and yields an empty array, not an error.
HRESULT VectorFromBstr(BSTR text, SAFEARRAY** out)
{
    if (!out)
        return E_INVALIDARG;
    const UINT bytes = SysStringByteLen(text);
    *out = SafeArrayCreateVector(VT_UI1, 0, bytes);
    if (!*out)
        return E_OUTOFMEMORY;
    if (bytes)
        std::memcpy((*out)->pvData, text, bytes);
    return S_OK;
}

HRESULT BstrFromVector(SAFEARRAY* psa, BSTR* out)
{
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    // Any one-byte element type is accepted, as only the size is checked. The count is used as a
    // byte length, so an odd number of bytes is kept as it is.
    if (!psa || psa->cDims != 1 || psa->cbElements != 1)
        return E_INVALIDARG;
    *out = SysAllocStringByteLen(static_cast<const char*>(psa->pvData), psa->rgsabound[0].cElements);
    return *out ? S_OK : E_OUTOFMEMORY;
}
