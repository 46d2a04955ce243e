// The per-user key of the data-protection calls: its file, its checks and the copy
// the process keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::dpapi_detail {

inline constexpr std::size_t kKeyBytes = 32;

// Key bytes on the stack, wiped when they go.
struct KeyBytes
{
    KeyBytes() = default;
    ~KeyBytes();
    KeyBytes(const KeyBytes&) = delete;
    KeyBytes& operator=(const KeyBytes&) = delete;

    std::uint8_t data[kKeyBytes] = {};
};

enum class KeyUse
{
    Existing,       // unprotecting: a missing file is an error
    CreateIfMissing // protecting: a missing file is made
};

// The key file's full path below UserDataFolder(); empty when there is no such folder.
std::string KeyFilePath();

// Fills `key` with the user's key: 0, or err::NteBadKey / err::NteFail with Detail()
// saying why.
std::uint32_t FetchKey(KeyUse use, KeyBytes& key);

// The calling thread's reason for its last failure (dpapi::LastErrorDetail).
std::string& Detail();

} // namespace platform::dpapi_detail
