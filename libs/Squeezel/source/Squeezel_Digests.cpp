/*
 * Computes MD4 and MD5 digests of text, byte arrays and files and returns them as 32 lowercase hex
 * digits. Both algorithms share one running digest, DigestT, and differ only in the block function
 * given as its template argument. Update cuts its input into 64-byte blocks for that function and
 * keeps the remainder; Final pads the message, appends its length and writes 16 bytes, which
 * HexText turns into digits. An object serves one message: Update as often as needed, then Final
 * once, since Final leaves the padding mixed into the state.
 */
#include "Squeezel_Digests.h"

#include <Streams_FileTypedStreams.h>

#include <platform/syserror.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace Squeezel {

namespace {

// The count must lie in 1 to 31: a count of 0 would shift right by 32, which is undefined for a
// 32-bit value. The steps below use 3 to 23.
inline std::uint32_t Rotl(std::uint32_t x, int s)
{
    return (x << s) | (x >> (32 - s));
}

// Assembled byte by byte, so neither the alignment of p nor the host's byte order matters: 01 02
// 03 04 gives 0x04030201. The casts come before the shifts, since a byte from 0x80 up shifted by
// 24 as an int would reach the sign bit.
inline std::uint32_t LoadLE(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// Writes the low bytes of v, lowest first; `bytes` is at most 8, as a larger count would shift by
// the full width of v.
inline void StoreLE(unsigned char* p, std::uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// The working state of one block function: the block's sixteen words and the four
// registers, which are added to the state at the end.
struct Block
{
    Block(const std::uint32_t state[4], const unsigned char* block)
        : a(state[0]), b(state[1]), c(state[2]), d(state[3])
    {
        for (int i = 0; i < 16; ++i)
            x[i] = LoadLE(block + 4 * i);
    }
    // The sums wrap modulo 2^32, as both algorithms require. Call it once, after the last step.
    void AddTo(std::uint32_t state[4]) const
    {
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
    }

    std::uint32_t x[16];
    std::uint32_t a, b, c, d;
};

} // namespace

// ---- block functions ------------------------------------------------------------------

void MD4Transform(std::uint32_t state[4], const unsigned char block[64])
{
    Block w(state, block);
    const std::uint32_t* x = w.x;
    // References, not copies: the steps must change w's own registers, because AddTo reads them
    // from there.
    std::uint32_t &a = w.a, &b = w.b, &c = w.c, &d = w.d;
// Takes the bits of y where x has a 1 and those of z where it has a 0, without needing the
// complement of x.
#define F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
// The majority of the three bits; MD5's macro of the same name below is a different function.
#define G(x, y, z) (((x) & (y)) | ((x) & (z)) | ((y) & (z)))
#define H(x, y, z) ((x) ^ (y) ^ (z))
// The registers trade roles through the order of the arguments, so no values are moved between
// steps. The x here is the array of message words, while in F, G and H it is a parameter.
#define STEP(f, a, b, c, d, k, s, t) a = Rotl(a + f(b, c, d) + x[k] + (t), s)
    STEP(F, a, b, c, d, 0, 3, 0);
    STEP(F, d, a, b, c, 1, 7, 0);
    STEP(F, c, d, a, b, 2, 11, 0);
    STEP(F, b, c, d, a, 3, 19, 0);
    STEP(F, a, b, c, d, 4, 3, 0);
    STEP(F, d, a, b, c, 5, 7, 0);
    STEP(F, c, d, a, b, 6, 11, 0);
    STEP(F, b, c, d, a, 7, 19, 0);
    STEP(F, a, b, c, d, 8, 3, 0);
    STEP(F, d, a, b, c, 9, 7, 0);
    STEP(F, c, d, a, b, 10, 11, 0);
    STEP(F, b, c, d, a, 11, 19, 0);
    STEP(F, a, b, c, d, 12, 3, 0);
    STEP(F, d, a, b, c, 13, 7, 0);
    STEP(F, c, d, a, b, 14, 11, 0);
    STEP(F, b, c, d, a, 15, 19, 0);
    // The second round takes the words by columns of a 4 by 4 table: 0, 4, 8, 12, then 1, 5, 9,
    // 13.
    STEP(G, a, b, c, d, 0, 3, 0x5a827999);
    STEP(G, d, a, b, c, 4, 5, 0x5a827999);
    STEP(G, c, d, a, b, 8, 9, 0x5a827999);
    STEP(G, b, c, d, a, 12, 13, 0x5a827999);
    STEP(G, a, b, c, d, 1, 3, 0x5a827999);
    STEP(G, d, a, b, c, 5, 5, 0x5a827999);
    STEP(G, c, d, a, b, 9, 9, 0x5a827999);
    STEP(G, b, c, d, a, 13, 13, 0x5a827999);
    STEP(G, a, b, c, d, 2, 3, 0x5a827999);
    STEP(G, d, a, b, c, 6, 5, 0x5a827999);
    STEP(G, c, d, a, b, 10, 9, 0x5a827999);
    STEP(G, b, c, d, a, 14, 13, 0x5a827999);
    STEP(G, a, b, c, d, 3, 3, 0x5a827999);
    STEP(G, d, a, b, c, 7, 5, 0x5a827999);
    STEP(G, c, d, a, b, 11, 9, 0x5a827999);
    STEP(G, b, c, d, a, 15, 13, 0x5a827999);
    // The third round takes the words in the order of their 4-bit indexes reversed: step 1 (0001)
    // takes word 8 (1000), step 3 (0011) takes word 12 (1100).
    STEP(H, a, b, c, d, 0, 3, 0x6ed9eba1);
    STEP(H, d, a, b, c, 8, 9, 0x6ed9eba1);
    STEP(H, c, d, a, b, 4, 11, 0x6ed9eba1);
    STEP(H, b, c, d, a, 12, 15, 0x6ed9eba1);
    STEP(H, a, b, c, d, 2, 3, 0x6ed9eba1);
    STEP(H, d, a, b, c, 10, 9, 0x6ed9eba1);
    STEP(H, c, d, a, b, 6, 11, 0x6ed9eba1);
    STEP(H, b, c, d, a, 14, 15, 0x6ed9eba1);
    STEP(H, a, b, c, d, 1, 3, 0x6ed9eba1);
    STEP(H, d, a, b, c, 9, 9, 0x6ed9eba1);
    STEP(H, c, d, a, b, 5, 11, 0x6ed9eba1);
    STEP(H, b, c, d, a, 13, 15, 0x6ed9eba1);
    STEP(H, a, b, c, d, 3, 3, 0x6ed9eba1);
    STEP(H, d, a, b, c, 11, 9, 0x6ed9eba1);
    STEP(H, c, d, a, b, 7, 11, 0x6ed9eba1);
    STEP(H, b, c, d, a, 15, 15, 0x6ed9eba1);
#undef STEP
#undef H
#undef G
#undef F
    w.AddTo(state);
}

void MD5Transform(std::uint32_t state[4], const unsigned char block[64])
{
    Block w(state, block);
    const std::uint32_t* x = w.x;
    std::uint32_t &a = w.a, &b = w.b, &c = w.c, &d = w.d;
#define F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
// F with its arguments turned round: z chooses x where its bit is 1 and y where it is 0.
#define G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define H(x, y, z) ((x) ^ (y) ^ (z))
#define I(x, y, z) ((y) ^ ((x) | ~(z)))
// Unlike MD4's step, this adds b after the rotation. From the second step on, b stands for the
// register the step before has just written, so the steps cannot be reordered.
#define STEP(f, a, b, c, d, k, s, t) a = b + Rotl(a + f(b, c, d) + x[k] + (t), s)
    STEP(F, a, b, c, d, 0, 7, 0xd76aa478);
    STEP(F, d, a, b, c, 1, 12, 0xe8c7b756);
    STEP(F, c, d, a, b, 2, 17, 0x242070db);
    STEP(F, b, c, d, a, 3, 22, 0xc1bdceee);
    STEP(F, a, b, c, d, 4, 7, 0xf57c0faf);
    STEP(F, d, a, b, c, 5, 12, 0x4787c62a);
    STEP(F, c, d, a, b, 6, 17, 0xa8304613);
    STEP(F, b, c, d, a, 7, 22, 0xfd469501);
    STEP(F, a, b, c, d, 8, 7, 0x698098d8);
    STEP(F, d, a, b, c, 9, 12, 0x8b44f7af);
    STEP(F, c, d, a, b, 10, 17, 0xffff5bb1);
    STEP(F, b, c, d, a, 11, 22, 0x895cd7be);
    STEP(F, a, b, c, d, 12, 7, 0x6b901122);
    STEP(F, d, a, b, c, 13, 12, 0xfd987193);
    STEP(F, c, d, a, b, 14, 17, 0xa679438e);
    STEP(F, b, c, d, a, 15, 22, 0x49b40821);
    // The word index now advances by 5 modulo 16, starting at 1: 1, 6, 11, 0.
    STEP(G, a, b, c, d, 1, 5, 0xf61e2562);
    STEP(G, d, a, b, c, 6, 9, 0xc040b340);
    STEP(G, c, d, a, b, 11, 14, 0x265e5a51);
    STEP(G, b, c, d, a, 0, 20, 0xe9b6c7aa);
    STEP(G, a, b, c, d, 5, 5, 0xd62f105d);
    STEP(G, d, a, b, c, 10, 9, 0x02441453);
    STEP(G, c, d, a, b, 15, 14, 0xd8a1e681);
    STEP(G, b, c, d, a, 4, 20, 0xe7d3fbc8);
    STEP(G, a, b, c, d, 9, 5, 0x21e1cde6);
    STEP(G, d, a, b, c, 14, 9, 0xc33707d6);
    STEP(G, c, d, a, b, 3, 14, 0xf4d50d87);
    STEP(G, b, c, d, a, 8, 20, 0x455a14ed);
    STEP(G, a, b, c, d, 13, 5, 0xa9e3e905);
    STEP(G, d, a, b, c, 2, 9, 0xfcefa3f8);
    STEP(G, c, d, a, b, 7, 14, 0x676f02d9);
    STEP(G, b, c, d, a, 12, 20, 0x8d2a4c8a);
    // Here the index starts at 5 and advances by 3: 5, 8, 11, 14, 1.
    STEP(H, a, b, c, d, 5, 4, 0xfffa3942);
    STEP(H, d, a, b, c, 8, 11, 0x8771f681);
    STEP(H, c, d, a, b, 11, 16, 0x6d9d6122);
    STEP(H, b, c, d, a, 14, 23, 0xfde5380c);
    STEP(H, a, b, c, d, 1, 4, 0xa4beea44);
    STEP(H, d, a, b, c, 4, 11, 0x4bdecfa9);
    STEP(H, c, d, a, b, 7, 16, 0xf6bb4b60);
    STEP(H, b, c, d, a, 10, 23, 0xbebfbc70);
    STEP(H, a, b, c, d, 13, 4, 0x289b7ec6);
    STEP(H, d, a, b, c, 0, 11, 0xeaa127fa);
    STEP(H, c, d, a, b, 3, 16, 0xd4ef3085);
    STEP(H, b, c, d, a, 6, 23, 0x04881d05);
    STEP(H, a, b, c, d, 9, 4, 0xd9d4d039);
    STEP(H, d, a, b, c, 12, 11, 0xe6db99e5);
    STEP(H, c, d, a, b, 15, 16, 0x1fa27cf8);
    STEP(H, b, c, d, a, 2, 23, 0xc4ac5665);
    // Here it starts at 0 and advances by 7: 0, 7, 14, 5, 12.
    STEP(I, a, b, c, d, 0, 6, 0xf4292244);
    STEP(I, d, a, b, c, 7, 10, 0x432aff97);
    STEP(I, c, d, a, b, 14, 15, 0xab9423a7);
    STEP(I, b, c, d, a, 5, 21, 0xfc93a039);
    STEP(I, a, b, c, d, 12, 6, 0x655b59c3);
    STEP(I, d, a, b, c, 3, 10, 0x8f0ccc92);
    STEP(I, c, d, a, b, 10, 15, 0xffeff47d);
    STEP(I, b, c, d, a, 1, 21, 0x85845dd1);
    STEP(I, a, b, c, d, 8, 6, 0x6fa87e4f);
    STEP(I, d, a, b, c, 15, 10, 0xfe2ce6e0);
    STEP(I, c, d, a, b, 6, 15, 0xa3014314);
    STEP(I, b, c, d, a, 13, 21, 0x4e0811a1);
    STEP(I, a, b, c, d, 4, 6, 0xf7537e82);
    STEP(I, d, a, b, c, 11, 10, 0xbd3af235);
    STEP(I, c, d, a, b, 2, 15, 0x2ad7d2bb);
    STEP(I, b, c, d, a, 9, 21, 0xeb86d391);
#undef STEP
#undef I
#undef H
#undef G
#undef F
    w.AddTo(state);
}

// ---- the running digest ---------------------------------------------------------------

template <void (*Transform)(std::uint32_t[4], const unsigned char[64])>
DigestT<Transform>::DigestT() : m_State{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}
{}

// Between calls the first m_nBytes % 64 bytes of m_Block are input still waiting for a full block,
// so how the caller splits the message does not change the digest.
template <void (*Transform)(std::uint32_t[4], const unsigned char[64])>
void DigestT<Transform>::Update(const void* data, std::size_t size)
{
    // Leaves before the pointer is used, so an empty input may come with a null one.
    if (size == 0)
        return;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    // Must be taken before the count grows: it is the fill of m_Block left by earlier calls.
    std::size_t used = m_nBytes % 64;
    m_nBytes += size;
    if (used != 0) {
        // With 60 bytes waiting and 10 arriving, 4 complete the block, which is transformed, and
        // the other 6 go to the start of m_Block below.
        const std::size_t take = std::min(size, 64 - used);
        std::memcpy(m_Block + used, p, take);
        p += take;
        size -= take;
        if (used + take < 64)
            return;
        Transform(m_State, m_Block);
    }
    // Whole blocks are transformed where they lie in the caller's memory, without passing through
    // m_Block.
    for (; size >= 64; p += 64, size -= 64)
        Transform(m_State, p);
    // No earlier bytes are waiting at this point, so the remainder starts at offset 0.
    if (size != 0)
        std::memcpy(m_Block, p, size);
}

// Both standards pad with one 1 bit, zeros to 56 bytes modulo 64, and the bit count
// as a little-endian 64-bit number.
template <void (*Transform)(std::uint32_t[4], const unsigned char[64])>
void DigestT<Transform>::Final(unsigned char digest[16])
{
    // Taken before the padding, because Update counts the padding bytes too.
    const std::uint64_t bits = m_nBytes * 8;
    static const unsigned char kPadding[64] = {0x80};
    const std::size_t used = m_nBytes % 64;
    // Pads to 56 bytes modulo 64, with at least one byte for the 1 bit: 3 used bytes get 53, 55
    // get 1, and 56 get 64, the most ever needed and the size of kPadding.
    Update(kPadding, used < 56 ? 56 - used : 120 - used);
    unsigned char length[8];
    StoreLE(length, bits, 8);
    // These 8 bytes fill the block exactly, so Update transforms it and m_State is final.
    Update(length, 8);
    for (int i = 0; i < 4; ++i)
        StoreLE(digest + 4 * i, m_State[i], 4);
}

// The member definitions stand in this source file, so these instantiations are what other files
// link to; a further block function needs its own line here.
template class DigestT<MD4Transform>;
template class DigestT<MD5Transform>;

// ---- the text forms -------------------------------------------------------------------

namespace {

template <class c>
Textura::StringT<c> HexText(const unsigned char bytes[16])
{
    static const char kDigits[] = "0123456789abcdef";
    // Holds no terminating zero, hence the explicit length of 32 below.
    c text[32];
    for (int i = 0; i < 16; ++i) {
        // High half first: the byte 0x4f becomes "4f".
        text[2 * i] = static_cast<c>(kDigits[bytes[i] >> 4]);
        text[2 * i + 1] = static_cast<c>(kDigits[bytes[i] & 15]);
    }
    return Textura::StringT<c>(text, 32);
}

template <class Digest, class c = char>
Textura::StringT<c> DigestText(const void* data, std::size_t size)
{
    Digest digest;
    digest.Update(data, size);
    unsigned char bytes[16];
    digest.Final(bytes);
    return HexText<c>(bytes);
}

template <class Digest>
Textura::StringT<char16_t> WideDigestText(const Textura::LightStringT<char16_t>& text)
{
    // The digest covers the bytes of this narrow copy, not the UTF-16 units, and the size below is
    // the copy's length.
    const Textura::StringT<char> ansi(text.c_str(), text.Length());
    return DigestText<Digest, char16_t>(ansi.c_str(), static_cast<std::size_t>(ansi.Length()));
}

// Reads the file piecewise into the digest; empty when there is no such file.
template <class Digest>
Textura::StringT<char> FileDigestText(const Textura::LightStringT<char16_t>& fileName)
{
    const Textura::StringT<char16_t> name(fileName);
    constexpr std::uint32_t kShare = Streams::smShareRead | Streams::smShareWrite;
    const auto file = Streams::FileBinaryReadStream::Create();
    // Opened before anything is asked of the file, so that nothing changes between
    // the question and the open; only a missing file or folder is no error.
    file->SetThrowExceptions(false);
    file->Open(name, Streams::amRead, Streams::crOpenExisting, kShare);
    if (!file->IsOpen()) {
        const std::uint32_t code = file->GetCore()->LastError();
        if (code == platform::err::FileNotFound || code == platform::err::PathNotFound)
            return Textura::StringT<char>();
        // For other errors the same open is repeated with exceptions on, so that the stream
        // reports the failure itself. Should it succeed this time, reading simply goes on.
        file->SetThrowExceptions(true);
        file->Open(name, Streams::amRead, Streams::crOpenExisting, kShare);
    }
    file->SetThrowExceptions(true);
    Digest digest;
    static constexpr int kChunk = 1 << 16;
    const auto buffer = std::make_unique<char[]>(kChunk);
    while (!file->AtEnd()) {
        const int count = file->SoftRead(buffer.get(), kChunk);
        // Ends the loop even if the stream does not report its end, which would otherwise repeat
        // empty reads forever.
        if (count == 0)
            break;
        digest.Update(buffer.get(), static_cast<std::size_t>(count));
    }
    // An empty file reaches this point and gets the 32 digits of the empty message, so callers can
    // tell it from a missing one.
    unsigned char bytes[16];
    digest.Final(bytes);
    return HexText<char>(bytes);
}

} // namespace

Textura::StringT<char> CreateM4DigestFromString(const Textura::LightStringT<char>& text)
{
    // The length is passed explicitly, so zero bytes inside the text are hashed as well.
    return DigestText<MD4Digest>(text.c_str(), static_cast<std::size_t>(text.Length()));
}

Textura::StringT<char16_t> CreateM4DigestFromString(const Textura::LightStringT<char16_t>& text)
{
    return WideDigestText<MD4Digest>(text);
}

Textura::StringT<char> CreateM4DigestFromFile(const Textura::LightStringT<char16_t>& fileName)
{
    return FileDigestText<MD4Digest>(fileName);
}

Textura::StringT<char> CreateM5DigestFromString(const Textura::LightStringT<char>& text)
{
    return DigestText<MD5Digest>(text.c_str(), static_cast<std::size_t>(text.Length()));
}

Textura::StringT<char16_t> CreateM5DigestFromString(const Textura::LightStringT<char16_t>& text)
{
    return WideDigestText<MD5Digest>(text);
}

Textura::StringT<char> CreateM5DigestFromString(const vosk::ArrayT<unsigned char>& data)
{
    // Hashes the raw bytes without any conversion.
    return DigestText<MD5Digest>(data.GetData(), static_cast<std::size_t>(data.Count()));
}

Textura::StringT<char> CreateM5DigestFromFile(const Textura::LightStringT<char16_t>& fileName)
{
    return FileDigestText<MD5Digest>(fileName);
}

} // namespace Squeezel
