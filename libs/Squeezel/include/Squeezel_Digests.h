// MD4 and MD5 digests of texts, byte arrays and files, as 32 lowercase hexadecimal
// digits (the 16 digest bytes in order, two digits each).
//
// The wide forms digest the text converted to the ANSI code page (characters it
// cannot hold become '?') and answer with wide digits. The file forms answer an
// empty string for a file that does not exist and raise the stream library's open
// error for one that cannot be read.
#pragma once

#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>

#include <cstddef>
#include <cstdint>

namespace Squeezel {

Textura::StringT<char> CreateM4DigestFromString(const Textura::LightStringT<char>& text);
Textura::StringT<char16_t> CreateM4DigestFromString(const Textura::LightStringT<char16_t>& text);
Textura::StringT<char> CreateM4DigestFromFile(const Textura::LightStringT<char16_t>& fileName);

Textura::StringT<char> CreateM5DigestFromString(const Textura::LightStringT<char>& text);
Textura::StringT<char16_t> CreateM5DigestFromString(const Textura::LightStringT<char16_t>& text);
Textura::StringT<char> CreateM5DigestFromString(const vosk::ArrayT<unsigned char>& data);
Textura::StringT<char> CreateM5DigestFromFile(const Textura::LightStringT<char16_t>& fileName);

// The running digest of bytes given piecewise; MD4Digest and MD5Digest differ only in
// their block function.
template <void (*Transform)(std::uint32_t state[4], const unsigned char block[64])>
class DigestT
{
public:
    DigestT();
    void Update(const void* data, std::size_t size);
    // The digest of everything given; the object is spent afterwards.
    void Final(unsigned char digest[16]);

private:
    std::uint32_t m_State[4];
    std::uint64_t m_nBytes = 0;
    unsigned char m_Block[64];
};

void MD4Transform(std::uint32_t state[4], const unsigned char block[64]);
void MD5Transform(std::uint32_t state[4], const unsigned char block[64]);

using MD4Digest = DigestT<MD4Transform>;
using MD5Digest = DigestT<MD5Transform>;

extern template class DigestT<MD4Transform>;
extern template class DigestT<MD5Transform>;

} // namespace Squeezel
