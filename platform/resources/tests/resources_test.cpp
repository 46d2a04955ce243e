// String tables and data resources: lookups, language choice, module handles.
#include "platform/bytes.h"
#include "platform/codepage.h"
#include "platform/registry.h"
#include "platform/registry_testing.h"
#include "platform/resources.h"
#include "platform/syserror.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

#include <kelmar/testing/TreePaths.h>

namespace {

using namespace platform;
using Bytes = std::vector<std::uint8_t>;

// The test program's own table: German by default.
constexpr ResourceString kStrings[] = {
    {1, u"Größe", u"Size"},
    {17, u"Block zwei", u"Block two"},
    {20, u"", u""}, // empty texts are missing texts
    {100, u"Notenschlüssel 𝄞", u"Clef 𝄞"},
};
// Holds zeros inside and at the end, so a lookup that stopped at a terminator would return fewer
// than five bytes.
constexpr unsigned char kBytes[] = {'a', 0, 'b', 0, 0};
constexpr unsigned char kOther[] = {1, 2, 3};
// Covers a numbered entry of a standard type, one of a type known only by number, and a named one,
// whose number is 0.
constexpr ResourceData kData[] = {
    {5, RT_RCDATA, kBytes, sizeof kBytes},
    {6, 0x4242, kOther, sizeof kOther},
    {0, RT_RCDATA, kOther, sizeof kOther, u"Schema"},
};
// Being at namespace scope, this is constructed before the tests run; lookups with a null module
// then find these tables, with German as the default.
const ResourceRegistration kResources(kStrings, kData, kLangIdGerman);

// Owns one dlopen handle to the test library, so that a test can look at the library's resources
// both while it is loaded and after it is gone.
class Library
{
public:
    Library()
        : handle_(::dlopen(KelmarTest::TreePath(KELMAR_RESOURCES_TESTLIB).c_str(), RTLD_NOW | RTLD_LOCAL))
    {}
    ~Library() { Close(); }
    // Clearing the handle makes a second call harmless, so a test may close early and the
    // destructor then does nothing.
    void Close()
    {
        if (handle_)
            ::dlclose(handle_);
        handle_ = nullptr;
    }
    // Asks the library itself for its module through an exported function. Tests call this while
    // the library is open and keep the result for use after Close.
    HMODULE Module() const
    {
        auto get = reinterpret_cast<HMODULE (*)()>(::dlsym(handle_, "KelmarTestLibraryModule"));
        return get ? get() : nullptr;
    }

private:
    void* handle_;
};

// Builds the string from the returned count, so a missing text, which returns 0, comes back empty.
// The buffer holds 63 units and a terminator, more than the longest text in either table.
std::u16string Load(HMODULE module, std::uint32_t id, std::uint16_t language = kLangIdNeutral)
{
    char16_t buffer[64];
    int n = LoadStringLang(module, id, language, buffer, 64);
    return std::u16string(buffer, static_cast<std::size_t>(n));
}

// GoogleTest creates a fresh fixture for each test, so each one starts with its own temporary
// registry.
class ResourceTest : public ::testing::Test
{
protected:
    TemporaryRegistry registry_;
    // Refers to the path held by registry_ and therefore has to be declared after it: members are
    // initialized in the order of their declaration.
    const std::filesystem::path& dir_ = registry_.Path();
};

TEST_F(ResourceTest, StringTableTextsComeBackAsStored)
{
    EXPECT_EQ(u"Größe", Load(nullptr, 1));
    EXPECT_EQ(u"Notenschlüssel 𝄞", Load(ExecutableModule(), 100));
    // A language passed in the call is used in place of the program's German default.
    EXPECT_EQ(u"Clef 𝄞", Load(nullptr, 100, kLangIdEnglish));
    EXPECT_EQ(u"Block zwei", Load(PLATFORM_THIS_MODULE(), 17));

    char16_t small[4];
    EXPECT_EQ(3, LoadString(nullptr, 17, small, 4)); // cut to the room, terminated
    EXPECT_EQ(u"Blo", std::u16string(small));
    const char16_t* direct = nullptr;
    // With a buffer size of 0 the call stores a pointer to the text itself instead of copying. The
    // text is then read by the returned count of 10, not up to a terminator.
    EXPECT_EQ(10, LoadString(nullptr, 17, reinterpret_cast<char16_t*>(&direct), 0));
    EXPECT_EQ(u"Block zwei", std::u16string(direct, 10));

    char narrow[16];
    ASSERT_EQ(5, LoadStringA(nullptr, 1, narrow, sizeof narrow)); // Windows-1252
    // The literal is split because a hex escape takes all hex digits after it, and the final "e"
    // would be read as one.
    EXPECT_EQ(std::string("Gr\xF6\xDF"
                          "e"),
              std::string(narrow));
}

TEST_F(ResourceTest, MissingTextsGiveTheResourceCodes)
{
    char16_t buffer[16];
    // Each row fails for one reason: text 1 exists, so 0x040C can fail only on the language, and
    // the last row names a module that has no table at all.
    struct Case
    {
        HMODULE module;
        std::uint32_t id;
        std::uint16_t language;
        std::uint32_t code;
    } cases[] = {
        {nullptr, 2, kLangIdNeutral, err::ResourceNameNotFound},
        {nullptr, 20, kLangIdNeutral, err::ResourceNameNotFound}, // stored empty
        {nullptr, 1, 0x040C, err::ResourceLangNotFound},          // French
        {ModuleFromAddress(reinterpret_cast<const void*>(&platform::SetLastError)), 1, kLangIdNeutral,
         err::ResourceTypeNotFound}, // a module without a table
    };
    for (const Case& c : cases) {
        // Resetting the code first makes sure the one checked below was set by this call and not
        // left over from the row before.
        SetLastError(0);
        EXPECT_EQ(0, LoadStringLang(c.module, c.id, c.language, buffer, 16)) << c.id;
        EXPECT_EQ(c.code, GetLastError()) << c.id;
    }
    SetLastError(0);
    EXPECT_EQ(0, LoadStringA(nullptr, 99, reinterpret_cast<char*>(buffer), 16));
    EXPECT_EQ(err::ResourceNameNotFound, GetLastError());
}

TEST_F(ResourceTest, DataResourcesComeBackWhole)
{
    // All five bytes have to come back, including the zeros in the middle and at the end.
    HRSRC found = FindResource(nullptr, 5, RT_RCDATA);
    ASSERT_NE(nullptr, found);
    ASSERT_EQ(5u, SizeofResource(nullptr, found));
    const auto* bytes = static_cast<const std::uint8_t*>(LockResource(LoadResource(nullptr, found)));
    EXPECT_EQ((Bytes{'a', 0, 'b', 0, 0}), Bytes(bytes, bytes + 5));

    found = FindResourceEx(nullptr, 0x4242, 6, kLangIdEnglish); // data has no language
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(3u, SizeofResource(nullptr, found));

    // A string block in the Windows layout: 16 lengths, each followed by its units.
    found = FindResource(nullptr, 2, RT_STRING); // ids 16 to 31
    ASSERT_NE(nullptr, found);
    // Block 2 starts at id (2 - 1) * 16 = 16. That id has no text, hence the length 0; id 17
    // follows with length 10, low byte first.
    Bytes expected{0, 0, 10, 0};
    for (char16_t c : std::u16string(u"Block zwei")) {
        // Dropping the high byte is enough here because the text is plain ASCII, and the zero
        // pushed next stands in for it.
        expected.push_back(static_cast<std::uint8_t>(c));
        expected.push_back(0);
    }
    // The 14 remaining lengths bring the block to 2 + 2 + 20 + 28 = 52 bytes.
    expected.resize(expected.size() + 2 * 14, 0); // ids 18 to 31: empty; id 20 is empty too
    ASSERT_EQ(expected.size(), SizeofResource(nullptr, found));
    bytes = static_cast<const std::uint8_t*>(LockResource(LoadResource(nullptr, found)));
    EXPECT_EQ(expected, Bytes(bytes, bytes + expected.size()));

    // An unknown type and an unknown name within a known type give different codes. Block 4 would
    // start at id 48, where the table has nothing, and block 0 covers no ids at all.
    struct Case
    {
        std::uint32_t type;
        std::uint32_t name;
        std::uint32_t code;
    } missing[] = {
        {RT_RCDATA, 9, err::ResourceNameNotFound},
        {0x777, 5, err::ResourceTypeNotFound},
        {RT_STRING, 4, err::ResourceNameNotFound}, // ids 48 to 63: none
        {RT_STRING, 0, err::ResourceNameNotFound},
    };
    for (const Case& c : missing) {
        SetLastError(0);
        EXPECT_EQ(nullptr, FindResource(nullptr, c.name, c.type));
        EXPECT_EQ(c.code, GetLastError()) << c.type << "/" << c.name;
    }
}

TEST_F(ResourceTest, NamedDataResourcesIgnoreCase)
{
    HRSRC found = FindResourceByName(nullptr, u"SCHEMA", RT_RCDATA);
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(3u, SizeofResource(nullptr, found));
    // Either spelling yields the same handle, not just equal data.
    EXPECT_EQ(found, FindResourceByName(nullptr, u"schema", RT_RCDATA));
    SetLastError(0);
    // Type 0x4242 exists but holds only the numbered entry 6, so the name is reported missing and
    // not the type.
    EXPECT_EQ(nullptr, FindResourceByName(nullptr, u"Schema", 0x4242));
    EXPECT_EQ(err::ResourceNameNotFound, GetLastError());
    EXPECT_EQ(nullptr, FindResource(nullptr, 0, RT_RCDATA)); // a named resource has no number
}

// Writes the system's language setting for this program (or for `program`).
void SetLocale(HKEY root, std::uint32_t type, const Bytes& data, std::u16string program = {})
{
    // The value's name is the full path of the program, so a setting made for one program does not
    // touch another.
    if (program.empty())
        program = ModuleFileName(nullptr);
    HKEY key = nullptr;
    ASSERT_EQ(0u, RegCreateKeyEx(root, u"Software\\Borland\\Locales", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                 &key, nullptr));
    // Empty data creates the key but no value in it, a state that one of the cases below depends
    // on.
    if (!data.empty()) {
        ASSERT_EQ(0u, RegSetValueEx(key, program.c_str(), 0, type, data.data(),
                                    static_cast<std::uint32_t>(data.size())));
    }
    ASSERT_EQ(0u, RegCloseKey(key));
}

// Gives the bytes of a REG_SZ value: u"ENU" takes 8 bytes with one terminator and 12 with three.
Bytes Sz(std::u16string_view text, int terminators = 1)
{
    Bytes out;
    platform::AppendUtf16LE(out, text);
    out.insert(out.end(), 2 * terminators, 0);
    return out;
}

TEST_F(ResourceTest, TheRegistrySettingChoosesTheLanguageAndAnythingElseTheDefault)
{
    Library library;
    HMODULE module = library.Module();
    ASSERT_NE(nullptr, module);
    // The two defaults differ so that the effect of a setting shows: ENU changes only the
    // program's text, DEU only the library's, and an ignored setting leaves both at their
    // defaults.
    struct Case
    {
        const char* what;
        std::function<void()> setup;
        const char16_t* program;     // default German
        const char16_t* libraryText; // default English
    } cases[] = {
        {"no setting", [] {}, u"Größe", u"Library"},
        {"ENU", [] { SetLocale(HKEY_CURRENT_USER, REG_SZ, Sz(u"ENU")); }, u"Size", u"Library"},
        {"DEU", [] { SetLocale(HKEY_CURRENT_USER, REG_SZ, Sz(u"DEU")); }, u"Größe", u"Bibliothek"},
        {"enu, extra NULs", [] { SetLocale(HKEY_CURRENT_USER, REG_SZ, Sz(u"enu", 3)); }, u"Size", u"Library"},
        {"unknown FRA", [] { SetLocale(HKEY_CURRENT_USER, REG_SZ, Sz(u"FRA")); }, u"Größe", u"Library"},
        {"a path", [] { SetLocale(HKEY_CURRENT_USER, REG_SZ, Sz(u"../ENU")); }, u"Größe", u"Library"},
        {"not REG_SZ", [] { SetLocale(HKEY_CURRENT_USER, REG_BINARY, Sz(u"ENU")); }, u"Größe", u"Library"},
        {"too long", [] { SetLocale(HKEY_CURRENT_USER, REG_SZ, Sz(u"ENUENUENUENU")); }, u"Größe", u"Library"},
        {"other program", [] { SetLocale(HKEY_CURRENT_USER, REG_SZ, Sz(u"ENU"), u"/usr/bin/other"); },
         u"Größe", u"Library"},
        {"machine-wide", [] { SetLocale(HKEY_LOCAL_MACHINE, REG_SZ, Sz(u"ENU")); }, u"Size", u"Library"},
        {"user key without value hides the machine's",
         [] {
             SetLocale(HKEY_LOCAL_MACHINE, REG_SZ, Sz(u"ENU"));
             // The user's key alone, without a value, is enough to keep the machine-wide ENU from
             // being used.
             SetLocale(HKEY_CURRENT_USER, REG_SZ, {});
         },
         u"Größe", u"Library"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Every case gets a directory of its own, selected before its setup runs, so no setting
        // carries over from the case before.
        std::filesystem::path dir = dir_ / std::to_string(n++);
        ::setenv("KELMAR_REGISTRY_DIR", dir.c_str(), 1);
        c.setup();
        EXPECT_EQ(c.program, Load(nullptr, 1)) << c.what;
        EXPECT_EQ(c.libraryText, Load(module, 1)) << c.what;
    }
    // The setting is read on every lookup; a column left empty falls back.
    SetLocale(HKEY_CURRENT_USER, REG_SZ, Sz(u"ENU"));
    EXPECT_EQ(kLangIdEnglish, ResourceLanguage(nullptr));
    // Text 2 of the library has no English column, so the German one is returned although ENU is
    // set.
    EXPECT_EQ(u"Nur Deutsch nachgetragen", Load(module, 2));
    SetLocale(HKEY_CURRENT_USER, REG_SZ, Sz(u"XYZ"));
    // The registry is still that of the last case, with ENU machine-wide. An unknown user value
    // thus leads to each module's default and not on to the machine's setting.
    EXPECT_EQ(kLangIdGerman, ResourceLanguage(nullptr));
    EXPECT_EQ(kLangIdEnglish, ResourceLanguage(module));

    // A string block follows the setting too.
    SetLocale(HKEY_CURRENT_USER, REG_SZ, Sz(u"ENU"));
    HRSRC block = FindResource(nullptr, 2, RT_STRING);
    ASSERT_NE(nullptr, block);
    // Sixteen 2-byte lengths and the 9 units of the English text make 50 bytes; the German text
    // would make 52.
    EXPECT_EQ(32u + 2 * 9, SizeofResource(nullptr, block)); // "Block two"
}

// The process's own language goes before the setting for every module at once;
// saving writes the setting the next start reads, and leaves the process's choice.
TEST_F(ResourceTest, TheProcesssLanguageGoesBeforeTheSettingAndSavingWritesTheSetting)
{
    Library library;
    HMODULE module = library.Module();
    ASSERT_NE(nullptr, module);
    SetLocale(HKEY_CURRENT_USER, REG_SZ, Sz(u"DEU"));
    // The stored setting says DEU, so English texts below can come only from the process's own
    // choice.
    ASSERT_TRUE(SetProcessResourceLanguage(kLangIdEnglish));
    EXPECT_EQ(u"Size", Load(nullptr, 1));
    EXPECT_EQ(u"Library", Load(module, 1));
    EXPECT_EQ(kLangIdEnglish, ActiveResourceLanguage());
    EXPECT_EQ(kLangIdEnglish, ResourceLanguage(module));
    // Another language is refused and changes nothing.
    EXPECT_FALSE(SetProcessResourceLanguage(0x040C));
    EXPECT_EQ(err::ResourceLangNotFound, GetLastError());
    // The refused call must leave the earlier choice in force, not reset it to neutral.
    EXPECT_EQ(kLangIdEnglish, ProcessResourceLanguage());
    // Neutral hands the choice back to the setting.
    ASSERT_TRUE(SetProcessResourceLanguage(kLangIdNeutral));
    EXPECT_EQ(u"Bibliothek", Load(module, 1));
    EXPECT_EQ(kLangIdGerman, ActiveResourceLanguage());

    // The rows build on each other: the refused 0x040C leaves the German setting saved by the row
    // before, so the text stays German.
    const struct
    {
        std::uint16_t language;
        bool saved;
        const char16_t* text; // the program's text 1 afterwards
    } cases[] = {{kLangIdEnglish, true, u"Size"}, {kLangIdGerman, true, u"Größe"}, {0x040C, false, u"Größe"}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.saved, SaveResourceLanguageSetting(c.language)) << c.language;
        EXPECT_EQ(c.text, Load(nullptr, 1)) << c.language;
    }
    ::setenv("KELMAR_REGISTRY_DIR", (dir_ / "empty").c_str(), 1);
    // The directory named here holds no setting, and the process's choice was reset above, so
    // nothing but neutral is left.
    EXPECT_EQ(kLangIdNeutral, ActiveResourceLanguage());
}

TEST_F(ResourceTest, ModulesKnowTheirFilesAndLoseTheirResourcesWhenUnloaded)
{
    char16_t buffer[4096];
    std::uint32_t n = GetModuleFileName(nullptr, buffer, 4096);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(FromUtf8(std::filesystem::read_symlink("/proc/self/exe").string()), std::u16string(buffer, n));
    EXPECT_EQ(ExecutableModule(), PLATFORM_THIS_MODULE());

    Library library;
    HMODULE module = library.Module();
    ASSERT_NE(nullptr, module);
    EXPECT_NE(ExecutableModule(), module);
    std::u16string expected =
        FromUtf8(std::filesystem::canonical(KelmarTest::TreePath(KELMAR_RESOURCES_TESTLIB)).string());
    EXPECT_EQ(expected, ModuleFileName(module));

    SetLastError(0);
    // A cut name returns the full buffer size, 8, and not the 7 units copied, so the code has to
    // be checked as well.
    EXPECT_EQ(8u, GetModuleFileName(module, buffer, 8)); // cut: 7 units and a terminator
    EXPECT_EQ(err::InsufficientBuffer, GetLastError());
    EXPECT_EQ(expected.substr(0, 7), std::u16string(buffer));
    SetLastError(0);
    EXPECT_EQ(0u,
              GetModuleFileName(reinterpret_cast<HMODULE>(buffer), buffer, 4096)); // an address on the stack
    EXPECT_EQ(err::ModNotFound, GetLastError());

    HRSRC blob = FindResource(module, 7, RT_RCDATA);
    ASSERT_NE(nullptr, blob);
    EXPECT_EQ(6u, SizeofResource(module, blob));
    EXPECT_EQ(u"Library", Load(module, 1));
    SetLastError(0);
    EXPECT_EQ(u"", Load(nullptr, 2)); // the program's table is its own
    EXPECT_EQ(err::ResourceNameNotFound, GetLastError());

    // The HMODULE kept from before is now stale; lookups with it must fail as for a module without
    // a table, and not reach texts that were unloaded.
    library.Close();
    SetLastError(0);
    EXPECT_EQ(u"", Load(module, 1));
    EXPECT_EQ(err::ResourceTypeNotFound, GetLastError());
    EXPECT_EQ(nullptr, FindResource(module, 7, RT_RCDATA));
}

} // namespace

namespace {

// These counters are raised by the two hooks below, which are plain functions and so need state
// outside the test.
int gLoads = 0;
int gFrees = 0;

void CountLoad()
{
    ++gLoads;
}

void CountFree()
{
    ++gFrees;
}

} // namespace

TEST(ModuleTable, LoadsAreCountedAndTheFirstAndLastRunTheHooks)
{
    const ModuleRegistration registration(u"Counted.dll", PLATFORM_THIS_MODULE(), CountLoad, CountFree);
    EXPECT_EQ(nullptr, GetModuleHandleW(u"Counted.dll")); // registered, not loaded
    EXPECT_EQ(126u, GetLastError());
    // Case, a missing ".dll" and a folder in front do not matter, but a wrong extension does. Four
    // of the six names are found.
    const struct
    {
        const char16_t* name;
        bool found;
    } names[] = {{u"Counted.dll", true}, {u"COUNTED.DLL", true},
                 {u"counted", true},     {u"C:\\Windows\\Counted.dll", true},
                 {u"Counted.dl", false}, {u"NoSuch.dll", false}};
    std::vector<HMODULE> loaded;
    for (const auto& n : names) {
        const HMODULE m = LoadLibraryExW(n.name, nullptr, 0);
        EXPECT_EQ(n.found, m != nullptr);
        if (m)
            loaded.push_back(m);
        else
            EXPECT_EQ(126u, GetLastError());
    }
    // Four loads succeeded, yet the load hook ran just once.
    EXPECT_EQ(1, gLoads);
    EXPECT_EQ(PLATFORM_THIS_MODULE(), GetModuleHandleW(u"counted.dll"));
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        // Checked before each release: the free hook may run only with the fourth, which balances
        // the last load.
        EXPECT_EQ(0, gFrees);
        EXPECT_TRUE(FreeLibrary(loaded[i]));
    }
    EXPECT_EQ(1, gFrees);
    // The count is already at zero, so one release too many is refused and must not run the hook
    // again.
    EXPECT_FALSE(FreeLibrary(loaded[0]));
    EXPECT_EQ(6u, GetLastError());
    EXPECT_EQ(nullptr, LoadLibraryW(nullptr));
    // Loaded again, the hook runs again.
    const HMODULE again = LoadLibraryW(u"Counted.dll");
    EXPECT_EQ(2, gLoads);
    FreeLibrary(again);
    EXPECT_EQ(2, gFrees);
    // A null name means the program itself here, while LoadLibraryW refuses it above.
    EXPECT_EQ(ExecutableModule(), GetModuleHandleW(nullptr));
}
