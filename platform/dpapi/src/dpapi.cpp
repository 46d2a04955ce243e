// CryptProtectData and CryptUnprotectData over AES-256-GCM.
//
// A protected blob:
//   offset    bytes  what
//   0         4      "KDP1"
//   4         12     the nonce, from RAND_bytes for every blob
//   16        n      the ciphertext of the content
//   16 + n    16     the GCM tag
// The content: the description's length in UTF-16 units (4 bytes, little-endian),
// the description in UTF-16LE, then the data. The additional authenticated data is
// the 4 header bytes followed by the entropy's bytes, so a wrong entropy fails like a
// wrong key; GCM authenticates the nonce itself. A random 96-bit nonce per blob is
// safe far beyond the number of secrets a user stores under one key.
#include "platform/dpapi.h"

#include "dpapi_blob.h"
#include "dpapi_key.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace platform {
namespace {

using namespace dpapi_detail;

constexpr std::uint8_t kHeader[kHeaderBytes] = {'K', 'D', 'P', '1'};
constexpr std::size_t kLengthBytes = 4;

struct CipherFree
{
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, CipherFree>;

// The cipher fetched once: EVP_aes_256_gcm() would look the implementation up again in
// every Init call, which costs as much as sealing a password.
const EVP_CIPHER* Aes256Gcm()
{
    static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr);
    return cipher;
}

// Plaintext on the heap, wiped before it is freed.
class SecretBytes
{
public:
    explicit SecretBytes(std::size_t size) : bytes_(size) {}
    ~SecretBytes()
    {
        if (!bytes_.empty())
            OPENSSL_cleanse(bytes_.data(), bytes_.size());
    }
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    std::uint8_t* data() { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }

private:
    std::vector<std::uint8_t> bytes_;
};

// The cipher's calls take int lengths; a blob may hold up to 4 GiB.
constexpr std::size_t kChunk = std::size_t{1} << 30;

template <class Update>
bool InChunks(std::span<const std::uint8_t> in, std::uint8_t* out, Update update)
{
    for (std::size_t done = 0; done < in.size();) {
        const int n = static_cast<int>(std::min(kChunk, in.size() - done));
        int written = 0;
        if (update(out ? out + done : nullptr, &written, in.data() + done, n) != 1)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Runs the cipher over `in` into `out` (as many bytes) with the header and the entropy
// as the authenticated data. Sealing (encrypt 1) writes the 16-byte tag to `tag`;
// opening (0) checks it there and fails on a mismatch, with `out` then unusable.
bool RunGcm(int encrypt, const std::uint8_t* key, const std::uint8_t* nonce,
            std::span<const std::uint8_t> entropy, std::span<const std::uint8_t> in, std::uint8_t* out,
            std::uint8_t* tag)
{
    Cipher ctx(EVP_CIPHER_CTX_new());
    const auto update = [&](std::uint8_t* o, int* written, const std::uint8_t* i, int length) {
        return EVP_CipherUpdate(ctx.get(), o, written, i, length);
    };
    int n = 0;
    // One Init with key and nonce: the cipher's default nonce length is the 12 bytes of the layout.
    return ctx && Aes256Gcm() &&
           EVP_CipherInit_ex(ctx.get(), Aes256Gcm(), nullptr, key, nonce, encrypt) == 1 &&
           EVP_CIPHER_CTX_get_iv_length(ctx.get()) == static_cast<int>(kNonceBytes) &&
           update(nullptr, &n, kHeader, static_cast<int>(kHeaderBytes)) == 1 &&
           InChunks(entropy, nullptr, update) && InChunks(in, out, update) &&
           (encrypt ||
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes), tag) == 1) &&
           EVP_CipherFinal_ex(ctx.get(), out + in.size(), &n) == 1 &&
           (!encrypt ||
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes), tag) == 1);
}

bool Fail(std::uint32_t code)
{
    SetLastError(code);
    return false;
}

std::span<const std::uint8_t> Bytes(const DATA_BLOB* blob)
{
    if (!blob || blob->cbData == 0)
        return {};
    return {blob->pbData, blob->cbData};
}

// A blob whose byte count names bytes behind a null pointer.
bool Dangling(const DATA_BLOB* blob)
{
    return blob && blob->cbData != 0 && !blob->pbData;
}

// What both calls refuse before they look at anything else.
std::uint32_t CheckArguments(const DATA_BLOB* in, const DATA_BLOB* entropy, DWORD flags, const DATA_BLOB* out)
{
    if (!in || !out || Dangling(in) || Dangling(entropy))
        return err::InvalidParameter;
    return flags & CRYPTPROTECT_LOCAL_MACHINE ? err::NotSupported : 0;
}

// Each call starts with no failure detail, and a lack of memory is its result, not an
// exception through a C interface.
template <class Call>
BOOL Guarded(Call call)
{
    Detail().clear();
    try {
        return call();
    } catch (const std::bad_alloc&) {
        return Fail(err::NotEnoughMemory);
    }
}

void PutLe32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t GetLe32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

BOOL Protect(DATA_BLOB* in, LPCWSTR description, DATA_BLOB* entropy, DWORD flags, DATA_BLOB* out)
{
    if (std::uint32_t rc = CheckArguments(in, entropy, flags, out))
        return Fail(rc);
    std::size_t descriptionUnits = 0;
    while (description && description[descriptionUnits])
        ++descriptionUnits;
    const std::size_t contentBytes = kLengthBytes + 2 * descriptionUnits + in->cbData;
    if (descriptionUnits > UINT32_MAX / 2 || contentBytes > UINT32_MAX - kBlobOverhead)
        return Fail(err::InvalidParameter); // would not fit a blob's 32-bit size

    KeyBytes key;
    if (std::uint32_t rc = FetchKey(KeyUse::CreateIfMissing, key))
        return Fail(rc);

    SecretBytes content(contentBytes);
    PutLe32(content.data(), static_cast<std::uint32_t>(descriptionUnits));
    for (std::size_t i = 0; i < descriptionUnits; ++i) {
        content.data()[kLengthBytes + 2 * i] = static_cast<std::uint8_t>(description[i]);
        content.data()[kLengthBytes + 2 * i + 1] = static_cast<std::uint8_t>(description[i] >> 8);
    }
    if (in->cbData)
        std::memcpy(content.data() + kLengthBytes + 2 * descriptionUnits, in->pbData, in->cbData);

    const std::size_t blobBytes = contentBytes + kBlobOverhead;
    auto* blob = static_cast<std::uint8_t*>(LocalAlloc(LMEM_FIXED, blobBytes));
    if (!blob)
        return false; // LocalAlloc set the code
    if (std::uint32_t rc = SealBlob(key.data, Bytes(entropy), {content.data(), content.size()}, blob)) {
        LocalFree(blob);
        return Fail(rc);
    }
    out->cbData = static_cast<DWORD>(blobBytes);
    out->pbData = blob;
    return true;
}

BOOL Unprotect(DATA_BLOB* in, LPWSTR* description, DATA_BLOB* entropy, DWORD flags, DATA_BLOB* out)
{
    if (std::uint32_t rc = CheckArguments(in, entropy, flags, out))
        return Fail(rc);
    // Before the key: a value that is no blob at all says so even without a key.
    if (in->cbData < kBlobOverhead || std::memcmp(in->pbData, kHeader, kHeaderBytes) != 0)
        return Fail(err::InvalidData);

    KeyBytes key;
    if (std::uint32_t rc = FetchKey(KeyUse::Existing, key))
        return Fail(rc);

    SecretBytes content(in->cbData - kBlobOverhead);
    if (std::uint32_t rc = OpenBlob(key.data, Bytes(entropy), Bytes(in), content.data()))
        return Fail(rc);
    if (content.size() < kLengthBytes)
        return Fail(err::InvalidData);
    const std::uint32_t descriptionUnits = GetLe32(content.data());
    if (descriptionUnits > (content.size() - kLengthBytes) / 2)
        return Fail(err::InvalidData);
    const std::size_t dataOffset = kLengthBytes + 2 * std::size_t{descriptionUnits};
    const std::size_t dataBytes = content.size() - dataOffset;

    auto* data = static_cast<std::uint8_t*>(LocalAlloc(LMEM_FIXED, dataBytes));
    char16_t* text = nullptr;
    if (data && description)
        text = static_cast<char16_t*>(LocalAlloc(LMEM_FIXED, (std::size_t{descriptionUnits} + 1) * 2));
    if (!data || (description && !text)) {
        LocalFree(data);
        return false; // LocalAlloc set the code
    }
    if (dataBytes)
        std::memcpy(data, content.data() + dataOffset, dataBytes);
    if (text) {
        for (std::uint32_t i = 0; i < descriptionUnits; ++i)
            text[i] = static_cast<char16_t>(content.data()[kLengthBytes + 2 * i] |
                                            content.data()[kLengthBytes + 2 * i + 1] << 8);
        text[descriptionUnits] = u'\0';
        *description = text;
    }
    out->cbData = static_cast<DWORD>(dataBytes);
    out->pbData = data;
    return true;
}

} // namespace

namespace dpapi_detail {

std::uint32_t SealBlob(const std::uint8_t* key, std::span<const std::uint8_t> entropy,
                       std::span<const std::uint8_t> content, std::uint8_t* blob)
{
    std::memcpy(blob, kHeader, kHeaderBytes);
    std::uint8_t* nonce = blob + kHeaderBytes;
    if (RAND_bytes(nonce, static_cast<int>(kNonceBytes)) != 1)
        return err::NteFail;
    std::uint8_t* sealed = nonce + kNonceBytes;
    return RunGcm(1, key, nonce, entropy, content, sealed, sealed + content.size()) ? 0 : err::NteFail;
}

std::uint32_t OpenBlob(const std::uint8_t* key, std::span<const std::uint8_t> entropy,
                       std::span<const std::uint8_t> blob, std::uint8_t* content)
{
    const std::uint8_t* nonce = blob.data() + kHeaderBytes;
    // The tag call takes a non-const pointer; it only reads the bytes.
    std::uint8_t tag[kTagBytes];
    std::memcpy(tag, blob.data() + blob.size() - kTagBytes, kTagBytes);
    const std::span<const std::uint8_t> sealed(nonce + kNonceBytes, blob.size() - kBlobOverhead);
    return RunGcm(0, key, nonce, entropy, sealed, content, tag) ? 0 : err::NteBadData;
}

} // namespace dpapi_detail

BOOL CryptProtectData(DATA_BLOB* in, LPCWSTR description, DATA_BLOB* entropy, PVOID,
                      CRYPTPROTECT_PROMPTSTRUCT*, DWORD flags, DATA_BLOB* out)
{
    return Guarded([&] { return Protect(in, description, entropy, flags, out); });
}

BOOL CryptUnprotectData(DATA_BLOB* in, LPWSTR* description, DATA_BLOB* entropy, PVOID,
                        CRYPTPROTECT_PROMPTSTRUCT*, DWORD flags, DATA_BLOB* out)
{
    return Guarded([&] { return Unprotect(in, description, entropy, flags, out); });
}

std::string dpapi::LastErrorDetail()
{
    return Detail();
}

} // namespace platform
