// Shared helpers of the registry tests: a fresh registry folder per test, handles
// that close themselves, and the hive file as it is on disk.
#pragma once

#include "../src/hive_format.h"
#include "platform/bytes.h"
#include "platform/registry.h"
#include "platform/registry_testing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace regtest {

using Bytes = std::vector<std::uint8_t>;

// UTF-16LE bytes of a text, with `terminators` NUL characters after it.
inline Bytes Utf16(std::u16string_view text, int terminators = 1)
{
    Bytes out;
    platform::AppendUtf16LE(out, text);
    // Two zero bytes per terminator: "abc" gives 6 + 2 = 8 bytes, and with 0 terminators nothing
    // is added.
    out.insert(out.end(), 2 * terminators, 0);
    return out;
}

// A file that cannot be opened gives an empty result, not an error.
inline Bytes ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the whole content. The folder must exist already, as the stream does not create it.
inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Owns one key. It cannot be copied, since two owners would close the same key twice.
struct Handle
{
    platform::HKEY key = nullptr;
    Handle() = default;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { Close(); }
    // Lets a Handle stand as the out parameter of the open and create calls. It does not close a
    // key already held, so pass it while empty.
    platform::HKEY* operator&() { return &key; }
    operator platform::HKEY() const { return key; }
    // Clearing the key makes a second call, or the destructor after it, a harmless 0.
    platform::LSTATUS Close()
    {
        platform::LSTATUS rc = key ? platform::RegCloseKey(key) : 0;
        key = nullptr;
        return rc;
    }
};

class RegistryTest : public ::testing::Test
{
protected:
    std::filesystem::path HivePath(const char* root = "HKEY_CURRENT_USER") const
    {
        return dir_ / (std::string(root) + ".hive");
    }

    // The tree in the hive file as it is on disk now (null when there is none).
    std::unique_ptr<platform::hive::Key> OnDisk(const char* root = "HKEY_CURRENT_USER") const
    {
        if (!std::filesystem::exists(HivePath(root)))
            return nullptr;
        Bytes bytes = ReadFile(HivePath(root));
        platform::hive::Header header;
        std::string error;
        auto tree = platform::hive::ParseHive(bytes.data(), bytes.size(), header, error);
        // A file that does not parse also gives null, but fails the test with the parser's reason.
        EXPECT_TRUE(tree) << error;
        return tree;
    }

    static platform::HKEY Create(platform::HKEY root, const char16_t* path,
                                 platform::REGSAM access = platform::KEY_ALL_ACCESS)
    {
        // Stays null when the call fails. EXPECT is used because ASSERT needs a function returning
        // void.
        platform::HKEY key = nullptr;
        EXPECT_EQ(0u, platform::RegCreateKeyEx(root, path, 0, nullptr, 0, access, nullptr, &key, nullptr));
        return key;
    }

    static platform::LSTATUS Set(platform::HKEY key, const char16_t* name, std::uint32_t type,
                                 const Bytes& data)
    {
        return platform::RegSetValueEx(key, name, 0, type, data.data(),
                                       static_cast<std::uint32_t>(data.size()));
    }

    static platform::LSTATUS Get(platform::HKEY key, const char16_t* name, std::uint32_t& type, Bytes& data)
    {
        std::uint32_t size = 0;
        if (platform::LSTATUS rc = platform::RegQueryValueEx(key, name, nullptr, &type, nullptr, &size))
            return rc;
        // The filler makes bytes that the second call leaves unwritten stand out in a comparison.
        data.assign(size, 0xCD);
        return platform::RegQueryValueEx(key, name, nullptr, &type, data.data(), &size);
    }

    // Must stay above dir_, which refers into it: members are initialised in the order of
    // declaration.
    platform::TemporaryRegistry registry_;
    const std::filesystem::path& dir_ = registry_.Path();
};

} // namespace regtest
