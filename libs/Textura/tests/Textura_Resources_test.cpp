/*
 * Checks the loading of strings, raw data and version entries from module resources, together with
 * language names, exception messages and bounded formatting. A static registration gives this test
 * module a German and an English string table and one data block, which the ResourceTest cases
 * look up by identifier. The language setting chooses the table, and it is read at each lookup, so
 * a test can change it between two calls. Failed lookups are caught with RaisedCode and
 * RaisedText, which yield the error's number and message for comparison.
 */
#include "Textura_TestSupport.h"

#include "Textura_Resources.h"

#include <kelmar/testing/ResourceLanguage.h>
#include <kelmar/testing/Text.h>

#include <platform/registry.h>
#include <platform/registry_testing.h>
#include <platform/syserror.h>

#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace Textura;
using TexturaTest::PinnedLocale;
using TexturaTest::Raised;
using TexturaTest::RaisedCode;
using TexturaTest::RaisedText;

enum : unsigned
{
    IDS_GREETING = 100, // alone in its block of sixteen (96 to 111)
    IDS_LONG = 200,
    IDS_MISSING = 999,
    IDR_BYTES = 5,
};

// Must be defined before kStrings, which keeps pointers into it, and must not change afterwards.
// Objects at this level are initialized in the order they are written.
const std::u16string kLongText(5000, u'x');
const platform::ResourceString kStrings[] = {
    {IDS_GREETING, u"Gr\u00FC\u00DF Gott", u"Hello"},
    {IDS_LONG, kLongText.c_str(), kLongText.c_str()},
};
// The NUL bytes in the middle and at the end show whether the data is handled by its size or cut
// like a C string.
constexpr unsigned char kBytes[] = {'a', 0, 'b', 0, 0};
constexpr platform::ResourceData kData[] = {{IDR_BYTES, platform::RT_RCDATA, kBytes, sizeof kBytes}};
// Registers both tables during static initialization, before a test runs. German is the language
// used when the setting names no known table.
const platform::ResourceRegistration kResources(kStrings, kData, platform::kLangIdGerman);

class ResourceTest : public ::testing::Test
{
protected:
    // Googletest builds a new fixture for each test, so each one gets a registry object of its
    // own.
    platform::TemporaryRegistry m_registry;
};

using KelmarTest::Narrow;
using KelmarTest::Wide;

TEST_F(ResourceTest, TheLocaleExtensionSelectsTheTable)
{
    // The row without a value has to come first: the loop only ever sets the language and never
    // removes it again.
    struct Case
    {
        const char16_t* extension; // nullptr: no value
        const char16_t* expected;
    } cases[] = {
        {nullptr, u"Gr\u00FC\u00DF Gott"}, // the table's own default
        {u"ENU", u"Hello"},
        {u"enu", u"Hello"},
        {u"DEU", u"Gr\u00FC\u00DF Gott"},
        {u"XYZ", u"Gr\u00FC\u00DF Gott"},            // unknown: the default
        {u"../../tmp/evil", u"Gr\u00FC\u00DF Gott"}, // never a file name
        {u"", u"Gr\u00FC\u00DF Gott"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension ? std::string(c.extension,
                                               c.extension + std::char_traits<char16_t>::length(c.extension))
                                 : "none");
        if (c.extension)
            KelmarTest::SetResourceLanguage(c.extension);
        EXPECT_EQ(c.expected, Wide(_LoadResStrW(IDS_GREETING)));
        EXPECT_EQ(c.expected, Wide(_LoadResStrFromModuleW(PLATFORM_THIS_MODULE(), IDS_GREETING)));
        EXPECT_EQ(c.expected, Wide(TEXTURA_RES_STR_W(IDS_GREETING)));
        EXPECT_EQ(Narrow(StringA(StringW(c.expected))), Narrow(_LoadResStrA(IDS_GREETING))); // Windows-1252
    }
}

TEST_F(ResourceTest, TheErrorLibraryTakesItsAssertionTextFromTheSameSetting)
{
    // Raises the assertion anew at each call, so the second comparison sees the text for the
    // language set in between.
    const auto unknownAssertion = [] {
        return RaisedText([] { Faulter::ThrowAssertException(nullptr, "f.cpp", 3); });
    };
    EXPECT_EQ(TexturaTest::AssertionText("Unknown assertion (keine weitergehende Information verf\xFCgbar)",
                                         "f.cpp", 3),
              unknownAssertion());
    KelmarTest::SetResourceLanguage(u"ENU");
    EXPECT_EQ(TexturaTest::AssertionText("Unknown assertion (no further information available)", "f.cpp", 3),
              unknownAssertion());
}

TEST_F(ResourceTest, AMissingStringRaisesItsSystemError)
{
    const std::string notFound = platform::SysErrorText(platform::err::ResourceNameNotFound);
    // 1814 is the code behind ResourceNameNotFound, whose system text is compared next.
    EXPECT_EQ(1814, RaisedCode([] { _LoadResStrW(IDS_MISSING); }));
    EXPECT_EQ(notFound, RaisedText([] { _LoadResStrA(IDS_MISSING); }));
    // The message shows the identifier's name and its value as eight hex digits: 999 is 0x3e7.
    EXPECT_EQ("Could not load resource with identifier IDS_MISSING (0x000003e7).\r\n" + notFound +
                  "\r\nFile=lookup.cpp\r\nLine=42",
              RaisedText([] { _DbgLoadResStrW(IDS_MISSING, "IDS_MISSING", "lookup.cpp", 42); }));
    EXPECT_EQ(-1,
              RaisedCode([] { _DbgLoadResStrA(IDS_MISSING, "IDS_MISSING", "lookup.cpp", 42); })); // no code
    // A module without any string table: the platform's code for that.
    EXPECT_EQ(1813, RaisedCode([] {
                  // The address of a function identifies the module that contains it.
                  _LoadResStrFromModuleW(
                      platform::ModuleFromAddress(reinterpret_cast<const void*>(&platform::GetLastError)), 1);
              }));
}

TEST_F(ResourceTest, LongTextsAreCut)
{
    // The text has 5000 characters; one place of the room is kept for the terminator. The narrow
    // form has the same length because an x takes a single byte.
    EXPECT_EQ(kResourceStringRoom - 1, _LoadResStrW(IDS_LONG).Length());
    EXPECT_EQ(kResourceStringRoom - 1, _LoadResStrA(IDS_LONG).Length());
}

TEST_F(ResourceTest, DataComesBackWholeStringBlocksWithoutTrailingNuls)
{
    // The length of 5 is needed: built from the literal alone, the string would end at the first
    // NUL.
    EXPECT_EQ(std::string("a\0b\0\0", 5), Narrow(_LoadResData(IDR_BYTES)));
    EXPECT_EQ(std::string("a\0b\0\0", 5), Narrow(_LoadResDataFromModule(PLATFORM_THIS_MODULE(), IDR_BYTES)));
    // The block of texts 96 to 111: a 16-bit length and the UTF-16LE units per text.
    // Its trailing NUL bytes go, the high byte of the last character with them.
    std::string block(8, '\0'); // texts 96 to 99 are empty
    // The length counts UTF-16 units, nine for this text, and is stored low byte first like the
    // units themselves.
    block += std::string("\x09\x00", 2);
    for (char16_t c : std::u16string(u"Gr\u00FC\u00DF Gott"))
        block += std::string{static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    block.pop_back();
    // String blocks are numbered from 1: 100 / 16 is 6, so text 100 is in block 7, behind the four
    // empty texts 96 to 99.
    EXPECT_EQ(block, Narrow(_LoadResEx(nullptr, platform::RT_STRING, IDS_GREETING / 16 + 1)));

    // The type exists but holds no entry 77, hence 1814; a type that is absent altogether gives
    // 1813.
    EXPECT_EQ(1814, RaisedCode([] { _LoadResData(77); }));
    EXPECT_EQ(1813, RaisedCode([] { _LoadResEx(nullptr, 0x4711, 1); })); // no resources of that type
    EXPECT_EQ("Could not load resource with identifier IDR_NONE (0x0000004d).\r\n" +
                  std::string(platform::SysErrorText(1814)) + "\r\nFile=data.cpp\r\nLine=7",
              RaisedText([] { _DbgLoadResData(77, "IDR_NONE", "data.cpp", 7); }));
}

TEST(VersionString, ProductVersionFromTheVersionRecord)
{
    // The version record is read from the library's own file, found through the address of one of
    // its functions.
    const std::u16string library =
        platform::ModuleFileName(platform::ModuleFromAddress(reinterpret_cast<const void*>(&Win95Compat)));
    const StringA file(StringW(library.c_str()));
    // Starts with other text, so that both storing a value and clearing it on failure are visible.
    StringA value("stale");
    EXPECT_TRUE(LoadVersionStringFromFile(file, "ProductVersion", value));
    EXPECT_EQ(KELMAR_PRODUCT_VERSION, Narrow(value));
    EXPECT_TRUE(LoadVersionStringFromFile(file, "FileVersion", value));
    EXPECT_EQ(KELMAR_PRODUCT_VERSION, Narrow(value));
    EXPECT_TRUE(LoadVersionStringFromFile(file, "InternalName", value));
    EXPECT_EQ("Textura", Narrow(value));
    EXPECT_FALSE(LoadVersionStringFromFile(file, "NoSuchKey", value));
    EXPECT_TRUE(value.IsEmpty());

    const std::filesystem::path plain = std::filesystem::temp_directory_path() / "textura-no-version.txt";
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before it is read.
    std::ofstream(plain) << "no version record here";
    // Filled again because the lookup before it left the value empty.
    value = "stale";
    EXPECT_FALSE(LoadVersionStringFromFile(plain.c_str(), "ProductVersion", value));
    EXPECT_TRUE(value.IsEmpty());
    std::filesystem::remove(plain);
    EXPECT_FALSE(LoadVersionStringFromFile("/no/such/file", "ProductVersion", value));
    EXPECT_FALSE(Win95Compat());
}

// ICU's display name of a locale in a display language.
std::u16string IcuDisplayName(const char* locale, const char* display)
{
    UChar name[128];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = uloc_getDisplayName(locale, display, name, 128, &status);
    EXPECT_TRUE(U_SUCCESS(status));
    // Built from the returned length, so a name that fills the buffer without a terminator is
    // still taken correctly.
    return std::u16string(name, static_cast<std::size_t>(n));
}

TEST(LanguageName, InTheUsersLanguage)
{
    {
        // The inner block ends the German locale before the English one is set up.
        PinnedLocale german(platform::kLcidGermanGermany);
        EXPECT_EQ(IcuDisplayName("de_DE", "de"), Wide(GetLocalizedLanguageName(0x0407)));
        EXPECT_EQ(IcuDisplayName("fr_FR", "de"), Wide(GetLocalizedLanguageName(0x040C)));
        EXPECT_EQ(u"Englisch (Gro\u00DFbritannien)",
                  Wide(GetLocalizedLanguageName(0x0809))); // as Windows says
    }
    {
        PinnedLocale english(platform::kLcidEnglishUS);
        EXPECT_EQ(IcuDisplayName("de_DE", "en"), Wide(GetLocalizedLanguageName(0x0407)));
        EXPECT_EQ(IcuDisplayName("fr_FR", "en"), Wide(GetLocalizedLanguageName(0x040C)));
    }
    // The value is wider than a 16-bit language identifier, and the result is an empty string
    // rather than an error.
    EXPECT_TRUE(GetLocalizedLanguageName(0xFFFFF).IsEmpty());
}

TEST(ExceptionMessage, CopiedFromTheInformation)
{
    Faulter::ExceptionInfoPtr info = Raised([] { Faulter::ThrowException("disk %s is full", "C"); });
    EXPECT_EQ("disk C is full", Narrow(GetMessage(info)));
    EXPECT_TRUE(GetMessage(Faulter::ExceptionInfoPtr()).IsEmpty());
}

TEST(Format, BoundedBuffers)
{
    char buffer[8] = "#######";
    // The size includes the terminator: 1 leaves room for the NUL only, and 4 keeps three
    // characters.
    Format(buffer, 1, "abc");
    EXPECT_STREQ("", buffer);
    Format(buffer, 4, "abcdef");
    EXPECT_STREQ("abc", buffer);
    // A UTF-16 argument for %s in a narrow format is converted, here to the single byte E4.
    Format(buffer, 8, "%d|%s", 42, u"\u00E4");
    EXPECT_STREQ("42|\xE4", buffer);
    char untouched[4] = "xyz";
    // With a size of 0 not even a terminator may be written.
    Format(untouched, 0, "abc");
    EXPECT_STREQ("xyz", untouched);
    Format(static_cast<char*>(nullptr), 5, "abc");
    char16_t wide[4] = u"xyz";
    // A null format counts as empty text, so the old content is replaced by a terminator.
    FormatV(wide, 4, static_cast<const char16_t*>(nullptr), {});
    EXPECT_EQ(u'\0', wide[0]);
    EXPECT_EQ(5, FormatLen("%d", 12345));
    EXPECT_EQ(0, FormatLen(""));
    EXPECT_EQ(0, FormatLenV(static_cast<const char16_t*>(nullptr), {}));
    // In a wide format %s takes a wide and %S a narrow string: 2 + 1 + 3 characters, the
    // terminator not counted.
    EXPECT_EQ(6, FormatLen(u"%s-%S", u"ab", "cde"));
}

} // namespace
