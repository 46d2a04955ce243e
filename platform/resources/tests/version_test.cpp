// Version records read from built binaries on disk.
#include "platform/codepage.h"
#include "platform/resources.h"
#include "platform/syserror.h"
#include "platform/version.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include <kelmar/testing/TreePaths.h>

namespace {

using namespace platform;

// Checks the version calls against real files: the test program, the library that holds LoadString
// and the test library. One test reads single texts through ReadVersionString, and another goes
// through the size, copy and query calls by hand. The last takes the program's own record, finds
// the same bytes in a copy of the executable and damages them there, then expects that file and
// others without a valid record to be refused.
std::u16string Wide(const std::string& path)
{
    return FromUtf8(path);
}

std::u16string ExecutablePath()
{
    return ModuleFileName(nullptr);
}

TEST(VersionRecord, ProductVersionComesFromTheRecordOfABuiltBinary)
{
    // The second file is found through the address of LoadString, which gives the module that
    // contains that function wherever it was loaded from.
    struct Case
    {
        std::u16string file;
        const char16_t* internalName;
    } cases[] = {
        {ExecutablePath(), u"platform_resources_tests"},
        {ModuleFileName(ModuleFromAddress(reinterpret_cast<const void*>(&platform::LoadString))),
         u"platform_resources"},
        {Wide(KelmarTest::TreePath(KELMAR_RESOURCES_TESTLIB)), u"platform_resources_testlib"},
    };
    for (const Case& c : cases) {
        std::u16string value;
        ASSERT_TRUE(ReadVersionString(c.file.c_str(), u"ProductVersion", value)) << ToUtf8(c.file);
        EXPECT_EQ(u"" KELMAR_PRODUCT_VERSION, value);
        ASSERT_TRUE(ReadVersionString(c.file.c_str(), u"InternalName", value));
        EXPECT_EQ(c.internalName, value);
        // `value` still holds the internal name at this point, so the check after this one shows
        // that a failed lookup clears it.
        EXPECT_FALSE(ReadVersionString(c.file.c_str(), u"Comments", value));
        EXPECT_EQ(u"", value);
    }
}

TEST(VersionRecord, WindowsCallsSeeOneTranslationAndItsTexts)
{
    std::u16string file = ExecutablePath();
    // Starts at a value other than 0 so that the reset by the call can be seen.
    std::uint32_t handle = 99;
    std::uint32_t size = GetFileVersionInfoSize(file.c_str(), &handle);
    // A record with no entries would be 20 bytes long, so this asks for at least one.
    ASSERT_GT(size, 20u);
    EXPECT_EQ(0u, handle);
    // 64-bit words keep the UTF-16 texts aligned. Dividing and adding one always gives enough
    // room: 38 bytes need 5 words, 40 bytes get 6.
    std::vector<std::uint64_t> block(size / 8 + 1);
    SetLastError(0);
    // One byte too few is already refused.
    EXPECT_FALSE(GetFileVersionInfo(file.c_str(), 0, size - 1, block.data()));
    EXPECT_EQ(err::InsufficientBuffer, GetLastError());
    ASSERT_TRUE(GetFileVersionInfo(file.c_str(), 0, size, block.data()));

    const void* found = nullptr;
    std::uint32_t length = 0;
    ASSERT_TRUE(VerQueryValue(block.data(), u"\\VarFileInfo\\Translation", &found, &length));
    ASSERT_EQ(4u, length);
    std::uint32_t translation = 0;
    std::memcpy(&translation, found, 4);
    EXPECT_EQ(0x04E40407u, translation); // German (0407) in the low half, code page 1252 (04E4) in the high

    struct Case
    {
        const char16_t* path;
        const char16_t* text; // null: not found
    } cases[] = {
        {u"\\StringFileInfo\\040704E4\\ProductVersion", u"" KELMAR_PRODUCT_VERSION},
        {u"\\stringfileinfo\\040704e4\\productname", u"Kelmar"},
        {u"\\StringFileInfo\\040704E4\\FileVersion", u"" KELMAR_PRODUCT_VERSION},
        {u"\\StringFileInfo\\040904B0\\ProductVersion", nullptr}, // another translation
        {u"\\StringFileInfo\\040704E4\\Missing", nullptr},
        {u"\\StringFileInfo\\040704E4", nullptr},
        {u"\\", nullptr},
    };
    for (const Case& c : cases) {
        bool ok = VerQueryValue(block.data(), c.path, &found, &length);
        ASSERT_EQ(c.text != nullptr, ok) << ToUtf8(c.path);
        // A failed query leaves `found` and `length` as the previous row set them, so they are
        // looked at only on success.
        if (ok) {
            EXPECT_EQ(Utf16Length(c.text) + 1, length); // with the terminator, as Windows counts
            EXPECT_EQ(std::u16string(c.text), static_cast<const char16_t*>(found));
        }
    }
}

TEST(VersionRecord, FilesWithoutAValidRecordHaveNone)
{
    // The process id keeps test runs going on at the same time out of each other's folder.
    auto dir = std::filesystem::temp_directory_path() / ("kelmar-version-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ifstream in(std::filesystem::path(ToUtf8(ExecutablePath())), std::ios::binary);
    std::string exe((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return Wide((dir / name).string());
    };
    // Sized by the first call and filled by the second, the string holds exactly the record's
    // bytes, so it can be searched for in the file.
    std::string record(GetFileVersionInfoSize(ExecutablePath().c_str(), nullptr), '\0');
    ASSERT_TRUE(GetFileVersionInfo(ExecutablePath().c_str(), 0, record.size(), record.data()));
    std::string damaged = exe;
    std::size_t at = damaged.find(record);
    ASSERT_NE(std::string::npos, at);
    // Flipping this bit changes the length by 64: a length of 38 would become 102, while the
    // entries still end at 38.
    damaged[at + 8] ^= 0x40; // the record's length no longer fits its entries

    // Files that open but hold no record share one code; only the missing file, where opening
    // itself fails, gives another.
    struct Case
    {
        const char* what;
        std::u16string file;
        std::uint32_t code;
    } cases[] = {
        {"library without record", Wide(KelmarTest::TreePath(KELMAR_BASE_LIBRARY)),
         err::ResourceTypeNotFound},
        {"damaged record", write("damaged", damaged), err::ResourceTypeNotFound},
        {"cut short", write("cut", exe.substr(0, 4096)), err::ResourceTypeNotFound},
        {"text", write("text", std::string("KLMR") + "VERS alone is no record"), err::ResourceTypeNotFound},
        {"empty", write("empty", ""), err::ResourceTypeNotFound},
        {"folder", Wide(dir.string()), err::ResourceTypeNotFound},
        {"missing", Wide((dir / "missing").string()), err::FileNotFound},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_EQ(0u, GetFileVersionInfoSize(c.file.c_str(), nullptr)) << c.what;
        EXPECT_EQ(c.code, GetLastError()) << c.what;
        // The old text must be gone after the failed call, even when the file could not be opened.
        std::u16string value = u"old";
        EXPECT_FALSE(ReadVersionString(c.file.c_str(), u"ProductVersion", value)) << c.what;
        EXPECT_EQ(u"", value);
    }
    std::filesystem::remove_all(dir);
}

} // namespace
