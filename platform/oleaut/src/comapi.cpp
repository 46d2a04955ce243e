/*
 * Implements COM scopes, GUID creation and text conversion, and the task memory allocator on top
 * of getrandom and malloc. Scope counts and random bytes are kept per thread. A new GUID takes 16
 * bytes from the thread's buffer, and both directions of the text conversion pass through 16 bytes
 * in text order. Allocated strings come from CoTaskMemAlloc and belong to the caller, who releases
 * them with CoTaskMemFree; the IMalloc object forwards to the same functions, so blocks from
 * either route are interchangeable.
 */
#include "platform/comapi.h"

#include <pthread.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// The calling thread's COM scopes: how many are open and in which model.
struct ThreadScopes
{
    unsigned count = 0;
    // Meaningful only while count is above 0: the next first scope overwrites it.
    bool apartment = false;
};

thread_local ThreadScopes t_scopes;

// Random bytes from the kernel, fetched for many GUIDs in one system call and handed
// out once each. Every thread draws from a buffer of its own; a forked child drops
// what it inherited, or parent and child would hand out the same GUIDs.
struct RandomBytes
{
    // Room for 64 GUIDs. As 1024 is a multiple of 16, `next` lands exactly on the end and no bytes
    // are left over.
    std::uint8_t bytes[1024];
    std::size_t next = sizeof bytes; // the first byte not handed out yet
};

thread_local RandomBytes t_random;

// Runs in the child after a fork, on the one thread that exists there, so the thread-local it
// resets is the inherited copy. Moving `next` to the end forces a refill.
void DropInheritedRandomBytes()
{
    t_random.next = sizeof t_random.bytes;
}

bool RefillRandomBytes(RandomBytes& random)
{
    std::size_t filled = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on from `filled`. `next` is reset only once the buffer is full: after a failure it still
    // points at the end and a later call tries again.
    while (filled < sizeof random.bytes) {
        const ssize_t n = getrandom(random.bytes + filled, sizeof random.bytes - filled, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        filled += static_cast<std::size_t>(n);
    }
    random.next = 0;
    return true;
}

bool TakeRandomBytes(std::uint8_t (&out)[16])
{
    [[maybe_unused]] static const int registered = pthread_atfork(nullptr, nullptr, DropInheritedRandomBytes);
    RandomBytes& random = t_random;
    if (random.next + sizeof out > sizeof random.bytes && !RefillRandomBytes(random))
        return false;
    std::memcpy(out, random.bytes + random.next, sizeof out);
    // Taken bytes do not stay behind in memory.
    std::memset(random.bytes + random.next, 0, sizeof out);
    random.next += sizeof out;
    return true;
}

constexpr int GuidTextLength = 38; // with braces, without terminator

constexpr OLECHAR HexDigit(unsigned value)
{
    return static_cast<OLECHAR>(value < 10 ? u'0' + value : u'A' + value - 10);
}

int HexValue(OLECHAR c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

// The bytes of a GUID in text order: Data1 (4), Data2 (2), Data3 (2), Data4 (8).
void TextOrderBytes(REFGUID guid, std::uint8_t out[16])
{
    // Shifting makes the result independent of the host's byte order: Data1 0x12345678 gives 12 34
    // 56 78.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(guid.Data1 >> (24 - 8 * i));
    out[4] = static_cast<std::uint8_t>(guid.Data2 >> 8);
    out[5] = static_cast<std::uint8_t>(guid.Data2);
    out[6] = static_cast<std::uint8_t>(guid.Data3 >> 8);
    out[7] = static_cast<std::uint8_t>(guid.Data3);
    std::memcpy(out + 8, guid.Data4, 8);
}

// Groups of the 36-character form: 8-4-4-4-12 hex digits, '-' between them.
bool ParseBare(const OLECHAR* text, GUID& out)
{
    // Needs 36 readable characters, which ParseGuidText has counted. `out` is written only after
    // the whole text has parsed, so a failure leaves it unchanged.
    std::uint8_t bytes[16];
    int byte = 0;
    for (int i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != u'-')
                return false;
            ++i;
            continue;
        }
        // Every group has an even number of digits, so a pair never spans a '-' and i + 1 is at
        // most 35.
        const int high = HexValue(text[i]);
        const int low = high < 0 ? -1 : HexValue(text[i + 1]);
        if (low < 0)
            return false;
        bytes[byte++] = static_cast<std::uint8_t>(high << 4 | low);
        i += 2;
    }
    out.Data1 = std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 |
                bytes[3];
    out.Data2 = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
    out.Data3 = static_cast<std::uint16_t>(bytes[6] << 8 | bytes[7]);
    std::memcpy(out.Data4, bytes + 8, 8);
    return true;
}

std::size_t Length(LPCOLESTR text, std::size_t limit)
{
    std::size_t n = 0;
    while (n < limit && text[n])
        ++n;
    return n;
}

bool ParseGuidText(LPCOLESTR text, GUID& out)
{
    // Counting stops one past the longest valid form: a text of 39 or more characters gives 39 and
    // is rejected without being read to its end.
    const std::size_t n = Length(text, GuidTextLength + 1);
    if (n == GuidTextLength && text[0] == u'{' && text[37] == u'}')
        return ParseBare(text + 1, out);
    if (n == 36)
        return ParseBare(text, out);
    return false;
}

HRESULT StringFromGuidAlloc(REFGUID guid, LPOLESTR* out)
{
    if (!out)
        return E_INVALIDARG;
    *out = static_cast<LPOLESTR>(CoTaskMemAlloc((GuidTextLength + 1) * sizeof(OLECHAR)));
    if (!*out)
        return E_OUTOFMEMORY;
    StringFromGUID2(guid, *out, GuidTextLength + 1);
    return S_OK;
}

} // namespace

HRESULT CoInitializeEx(void* reserved, DWORD flags)
{
    if (reserved)
        return E_INVALIDARG;
    const bool apartment = (flags & COINIT_APARTMENTTHREADED) != 0;
    ThreadScopes& scopes = t_scopes;
    if (scopes.count == 0) {
        scopes.apartment = apartment;
        scopes.count = 1;
        return S_OK;
    }
    // A refused call opens no scope and must not be paired with CoUninitialize; the S_FALSE case
    // below does count and needs one.
    if (scopes.apartment != apartment)
        return RPC_E_CHANGED_MODE;
    ++scopes.count;
    return S_FALSE;
}

HRESULT CoInitialize(void* reserved)
{
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

void CoUninitialize()
{
    // An unmatched call is ignored, as an extra release of nothing.
    if (t_scopes.count > 0)
        --t_scopes.count;
}

HRESULT CoCreateGuid(GUID* out)
{
    if (!out)
        return E_INVALIDARG;
    std::uint8_t bytes[16];
    if (!TakeRandomBytes(bytes))
        return E_FAIL;
    std::memcpy(out, bytes, sizeof bytes);
    // Data3 is changed as a number, so the version becomes the first digit of the third group:
    // 0xBEEF turns into 0x4EEF. The variant makes the fourth group start with 8, 9, A or B.
    out->Data3 = static_cast<std::uint16_t>((out->Data3 & 0x0FFF) | 0x4000);  // version 4
    out->Data4[0] = static_cast<std::uint8_t>((out->Data4[0] & 0x3F) | 0x80); // variant 10xx
    return S_OK;
}

int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int size)
{
    if (!buffer || size < GuidTextLength + 1)
        return 0;
    std::uint8_t bytes[16];
    TextOrderBytes(guid, bytes);
    OLECHAR* p = buffer;
    *p++ = u'{';
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *p++ = u'-';
        *p++ = HexDigit(bytes[i] >> 4);
        *p++ = HexDigit(bytes[i] & 0xF);
    }
    *p++ = u'}';
    *p = 0;
    return GuidTextLength + 1;
}

HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* out)
{
    return StringFromGuidAlloc(clsid, out);
}

HRESULT StringFromIID(REFIID iid, LPOLESTR* out)
{
    return StringFromGuidAlloc(iid, out);
}

// Reads GUID text only, with or without braces; a ProgID is not looked up and gives
// CO_E_CLASSSTRING.
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* out)
{
    if (!out)
        return E_INVALIDARG;
    if (!text) {
        *out = GUID_NULL;
        return S_OK;
    }
    return ParseGuidText(text, *out) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT IIDFromString(LPCOLESTR text, IID* out)
{
    if (!out)
        return E_INVALIDARG;
    if (!text) {
        *out = GUID_NULL;
        return S_OK;
    }
    return ParseGuidText(text, *out) ? S_OK : CO_E_IIDSTRING;
}

void* CoTaskMemAlloc(std::size_t size)
{
    // malloc(0) may return null, which a caller would take for a failure, so an empty request gets
    // one byte.
    return std::malloc(size ? size : 1);
}

void* CoTaskMemRealloc(void* block, std::size_t size)
{
    return std::realloc(block, size ? size : 1);
}

void CoTaskMemFree(void* block)
{
    std::free(block);
}

namespace {

// Its one instance is a static object in CoGetMalloc, so the reference counts are constant and
// Release destroys nothing.
class TaskAllocator final : public IMalloc
{
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == uuidT<IMalloc>::uuid()) {
            *object = static_cast<IMalloc*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return 1; }
    std::uint32_t Release() override { return 1; }
    void* Alloc(SIZE_T size) override { return CoTaskMemAlloc(size); }
    void* Realloc(void* block, SIZE_T size) override { return CoTaskMemRealloc(block, size); }
    void Free(void* block) override { CoTaskMemFree(block); }
    SIZE_T GetSize(void*) override { return SIZE_T(-1); }
    int DidAlloc(void*) override { return -1; }
    void HeapMinimize() override {}
};

} // namespace

HRESULT CoGetMalloc(DWORD context, IMalloc** out)
{
    static TaskAllocator allocator;
    if (!out)
        return E_INVALIDARG;
    if (context != 1) {
        *out = nullptr;
        return E_INVALIDARG;
    }
    *out = &allocator;
    return S_OK;
}
