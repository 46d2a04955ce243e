// The sealed form of a protected blob (the layout is documented in dpapi.cpp, next to
// the writer), apart from where the key comes from, so that tests and the fuzz target
// can seal content of their own under a key they know.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace platform::dpapi_detail {

inline constexpr std::size_t kHeaderBytes = 4;
inline constexpr std::size_t kNonceBytes = 12;
inline constexpr std::size_t kTagBytes = 16;
inline constexpr std::size_t kBlobOverhead = kHeaderBytes + kNonceBytes + kTagBytes; // 32

// Seals `content` into `blob`, which holds content.size() + kBlobOverhead bytes, with
// a new random nonce. 0, or err::NteFail when the random generator or the cipher
// fails.
std::uint32_t SealBlob(const std::uint8_t* key, std::span<const std::uint8_t> entropy,
                       std::span<const std::uint8_t> content, std::uint8_t* blob);

// Opens `blob` (at least kBlobOverhead bytes, header already checked) into
// `content`, which holds blob.size() - kBlobOverhead bytes. 0, or err::NteBadData
// when the tag does not verify, in which case `content` holds nothing to use.
std::uint32_t OpenBlob(const std::uint8_t* key, std::span<const std::uint8_t> entropy,
                       std::span<const std::uint8_t> blob, std::uint8_t* content);

} // namespace platform::dpapi_detail
