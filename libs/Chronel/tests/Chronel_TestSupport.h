// Helpers of the Chronel tests: raised errors, pinned locale, time zone and
// resource language.
#pragma once

#include <Chronel_DateTime.h>
#include <Textura_String.h>

#include <platform/registry.h>
#include <platform/registry_testing.h>
#include <platform/resources.h>

#include <kelmar/testing/PinnedLocale.h>
#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace ChronelTest {

using KelmarTest::AssertionHead;
using KelmarTest::PinnedLocale;
using KelmarTest::Raised;
using KelmarTest::RaisedCode;
using KelmarTest::RaisedText;

// The raised text up to the file name of an assertion.
inline std::string RaisedAssertion(const std::function<void()>& raise)
{
    const std::string text = RaisedText(raise);
    const std::size_t file = text.find("FILE=");
    return file == std::string::npos ? text : text.substr(0, file + 5);
}

inline std::string Narrow(const Textura::StringT<char>& s)
{
    return s.IsEmpty() ? std::string() : std::string(s.c_str(), static_cast<std::size_t>(s.Length()));
}

inline std::u16string Wide(const Textura::StringT<char16_t>& s)
{
    return s.IsEmpty() ? std::u16string() : std::u16string(s.c_str(), static_cast<std::size_t>(s.Length()));
}

// ASCII or Windows-1252 text as the wide string it stands for.
inline std::u16string Widened(const std::string& s)
{
    std::u16string out;
    for (const char c : s)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return out;
}

// Pins the TZ variable for the life of a scope.
class PinnedTimeZone
{
public:
    explicit PinnedTimeZone(const char* zone)
    {
        if (const char* previous = std::getenv("TZ"))
            m_previous = previous;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~PinnedTimeZone()
    {
        if (m_previous)
            ::setenv("TZ", m_previous->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    PinnedTimeZone(const PinnedTimeZone&) = delete;
    PinnedTimeZone& operator=(const PinnedTimeZone&) = delete;

private:
    std::optional<std::string> m_previous;
};

// The language of this program's string tables ("DEU" or "ENU"), in a temporary
// registry for the life of the object.
class ResourceLanguage
{
public:
    explicit ResourceLanguage(const std::u16string& extension)
    {
        platform::HKEY key = nullptr;
        EXPECT_EQ(0u, platform::RegCreateKeyEx(platform::HKEY_CURRENT_USER, u"Software\\Borland\\Locales", 0,
                                               nullptr, 0, platform::KEY_ALL_ACCESS, nullptr, &key, nullptr));
        const std::u16string program = platform::ModuleFileName(nullptr);
        EXPECT_EQ(0u, platform::RegSetValueEx(key, program.c_str(), 0, platform::REG_SZ,
                                              reinterpret_cast<const std::uint8_t*>(extension.c_str()),
                                              static_cast<std::uint32_t>(2 * (extension.size() + 1))));
        platform::RegCloseKey(key);
    }

private:
    platform::TemporaryRegistry m_registry;
};

} // namespace ChronelTest

namespace Chronel {
// Failures show the moment, not the bytes.
inline void PrintTo(const DateTime& value, std::ostream* os)
{
    *os << ChronelTest::Narrow(value.Format("yyyy-MM-dd hh:mm:ss.ms", 1033)) << " (" << value.GetValue()
        << ")";
}
} // namespace Chronel
