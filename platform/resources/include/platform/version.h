// Version records: the version data a binary carries, and the Windows functions
// that read it from a file on disk without loading it.
//
// A binary embeds its record with PLATFORM_VERSION_RECORD (or the CMake helper
// kelmar_version_record(<target>), which generates the one line that uses it). The
// record lies in the ELF section ".kelmar_version" and holds the translation
// German / Windows-1252 (0407 04E4) and the texts "ProductName" ("Kelmar"),
// "ProductVersion" and "FileVersion" (both the project version,
// KELMAR_PRODUCT_VERSION) and "InternalName". This header needs no library: the
// lowest libraries can embed their record too.
//
// Record layout (little-endian; every text UTF-16LE with its terminator):
// | offset | size | field                                             |
// |--------|------|---------------------------------------------------|
// | 0      | 8    | magic "KLMRVERS"                                  |
// | 8      | 4    | record length in bytes, this header included      |
// | 12     | 2    | language id (0x0407)                              |
// | 14     | 2    | code page (1252)                                  |
// | 16     | 2    | number of entries                                 |
// | 18     | 2    | 0                                                 |
// | 20     | ...  | entries: key length k and value length v in units |
// |        |      | (2 bytes each, terminators not counted), then the |
// |        |      | key's k + 1 units and the value's v + 1 units     |
// The language and code page at 12 are the "\VarFileInfo\Translation" entry.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// The size of the file's version record, 0 when it has none (last error 1813; 2 for
// a missing file). *handle, when given, is set to 0.
std::uint32_t GetFileVersionInfoSize(const char16_t* fileName, std::uint32_t* handle);

// Copies the file's version record into `data` (122 when `size` is too small).
bool GetFileVersionInfo(const char16_t* fileName, std::uint32_t handle, std::uint32_t size, void* data);

// Looks up "\VarFileInfo\Translation" (4 bytes: language in the low, code page in
// the high 16 bits) or "\StringFileInfo\<language><code page>\<key>" (8 hex digits;
// a text with its terminator, *length in units including it) in a record read by
// GetFileVersionInfo. Names compare ignoring case.
bool VerQueryValue(const void* block, const char16_t* subBlock, const void** buffer, std::uint32_t* length);

// One text of a file's version record through the first translation, as the
// functions above give it; false (and `value` empty) when there is none.
bool ReadVersionString(const char16_t* fileName, std::u16string_view key, std::u16string& value);

namespace detail {

template <std::size_t... N>
constexpr std::size_t VersionRecordSize()
{
    // Per text its units with terminator and one 16-bit length.
    return 20 + ((2 * N + 2) + ...);
}

// Key and value texts alternate.
template <std::size_t... N>
constexpr auto BuildVersionRecord(const char16_t (&... texts)[N])
{
    static_assert(sizeof...(N) % 2 == 0, "keys and values come in pairs");
    std::array<unsigned char, VersionRecordSize<N...>()> record{};
    auto put16 = [&](std::size_t at, std::size_t v) {
        record[at] = static_cast<unsigned char>(v);
        record[at + 1] = static_cast<unsigned char>(v >> 8);
    };
    const char magic[] = "KLMRVERS";
    for (std::size_t i = 0; i < 8; ++i)
        record[i] = static_cast<unsigned char>(magic[i]);
    put16(8, record.size() & 0xFFFF);
    put16(10, record.size() >> 16);
    put16(12, 0x0407);
    put16(14, 1252);
    put16(16, sizeof...(N) / 2);
    const char16_t* text[] = {texts...};
    const std::size_t units[] = {N...};
    std::size_t at = 20;
    for (std::size_t i = 0; i < sizeof...(N); i += 2) {
        put16(at, units[i] - 1);
        put16(at + 2, units[i + 1] - 1);
        at += 4;
        for (std::size_t t = i; t < i + 2; ++t)
            for (std::size_t u = 0; u < units[t]; ++u, at += 2)
                put16(at, text[t][u]);
    }
    return record;
}

} // namespace detail

} // namespace platform

// Embeds the binary's version record. Use once per binary, at namespace scope, in a
// build that defines KELMAR_PRODUCT_VERSION (a narrow string literal).
#define PLATFORM_VERSION_RECORD(internalName)                                                                \
    namespace {                                                                                              \
    [[gnu::used, gnu::section(".kelmar_version")]] alignas(8) constexpr auto kelmarVersionRecord_ =          \
        ::platform::detail::BuildVersionRecord(u"ProductName", u"Kelmar", u"ProductVersion",                 \
                                               u"" KELMAR_PRODUCT_VERSION, u"FileVersion",                   \
                                               u"" KELMAR_PRODUCT_VERSION, u"InternalName", internalName);   \
    }
