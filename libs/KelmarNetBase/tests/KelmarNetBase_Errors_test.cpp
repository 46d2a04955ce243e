#include <KelmarNetBase_Errors.h>
#include <KelmarNetBase_RequestConstants.h>

#include <kelmar/testing/ResourceLanguage.h>
#include <platform/registry_testing.h>
#include <platform/resources.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace KelmarNet;

std::string Text(const Textura::StringT<char>& s)
{
    return std::string(s.c_str(), static_cast<std::size_t>(s.Length()));
}

// The exported objects may be copied into the test program by the loader; a
// constant's characters stay in the library.
platform::HMODULE Library()
{
    return platform::ModuleFromAddress(RequestConstants::XML_ELEM_A_REQUEST.c_str());
}

// Loaded with no language setting: the table's own language, English.
TEST(KelmarNetBaseErrors, TextsAreLoadedWithTheLibrary)
{
    const struct
    {
        const Textura::StringT<char>* object;
        unsigned id;
        const char* text;
    } cases[] = {
        {&ERROR_BAD_AUTHENTICATION, 1000, "Check entered user name and type password again."},
        {&ERROR_NO_ERROR, 1001, "No Error."},
        {&ERROR_UNAUTHORIZED_REQUEST, 1016, "Request is not authorized: %s."},
        {&ERROR_SERVER_IS_SHUTTING_DOWN, 1022,
         "Kelmar-Server is shutting down.\r\nPlease save your data and close Kelmar"},
        {&ERROR_SERVER_INDEXER_THREAD_STOPPED, 1023,
         "There is some problem with index service. Index-search functionality is not availbale now."},
        {&ERROR_NO_RESERVED_CONNECTION_2, 1026,
         "Cannot find reserved connection for thread 0x%x, request %s."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.text, Text(*c.object)) << c.id;
        char16_t english[256] = {};
        ASSERT_GT(platform::LoadStringLang(Library(), c.id, platform::kLangIdEnglish, english, 256), 0);
        const std::string text = c.text;
        EXPECT_EQ(std::u16string(text.begin(), text.end()), std::u16string(english)) << c.id;
    }
}

TEST(KelmarNetBaseErrors, ThreadTextsFormatTheIdInLowerCaseHex)
{
    EXPECT_EQ("Cannot find reserved connection for thread 0x1a2b.",
              Text(Textura::StringT<char>::_Format(ERROR_NO_RESERVED_CONNECTION_1.c_str(), 0x1a2b)));
    EXPECT_EQ(
        "Cannot find reserved connection for thread 0xff, request GetDocument.",
        Text(Textura::StringT<char>::_Format(ERROR_NO_RESERVED_CONNECTION_2.c_str(), 0xff, "GetDocument")));
}

// Every id has a German and an English text, and the language setting picks one;
// the exported objects keep the language they were loaded in.
TEST(KelmarNetBaseErrors, EveryIdExistsInBothLanguages)
{
    for (unsigned id = kFirstErrorTextId; id <= kLastErrorTextId; ++id) {
        char16_t german[256] = {}, english[256] = {};
        EXPECT_GT(platform::LoadStringLang(Library(), id, platform::kLangIdGerman, german, 256), 0) << id;
        EXPECT_GT(platform::LoadStringLang(Library(), id, platform::kLangIdEnglish, english, 256), 0) << id;
        EXPECT_NE(std::u16string(german), std::u16string(english)) << id;
    }
    char16_t missing[8] = {};
    EXPECT_EQ(
        0, platform::LoadStringLang(Library(), kLastErrorTextId + 1, platform::kLangIdEnglish, missing, 8));

    platform::TemporaryRegistry registry;
    KelmarTest::SetResourceLanguage(u"DEU");
    char16_t german[256] = {};
    ASSERT_GT(platform::LoadString(Library(), 1001, german, 256), 0);
    EXPECT_EQ(u"Kein Fehler.", std::u16string(german));
    EXPECT_EQ("No Error.", Text(ERROR_NO_ERROR));
}

TEST(KelmarNetBaseErrors, KeepAliveIntervalAndAccessDeniedCode)
{
    EXPECT_EQ(60000.0, KELMAR_KEEPALIVE_INTERVAL.GetAsMilliSeconds());
    // The codes the system attaches to failures, with or without a text of their own.
    for (int code : {1, 3, 4, 5, 10, 11, 12, 16, 17, 19, 20, 21, 22, 25, 26, 27})
        EXPECT_NE(code, ERROR_CODE_ACCESS_DENIED);
    EXPECT_EQ(18, ERROR_CODE_ACCESS_DENIED);
}

} // namespace
