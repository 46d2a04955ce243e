// Helpers of the Chronel tests: raised errors, pinned locale, time zone and
// resource language.
#pragma once

#include <Chronel_DateTime.h>
#include <Textura_String.h>

#include <platform/registry_testing.h>

#include <kelmar/testing/PinnedLocale.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/ResourceLanguage.h>
#include <kelmar/testing/Text.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace ChronelTest {

using KelmarTest::AssertionHead;
using KelmarTest::Narrow;
using KelmarTest::PinnedLocale;
using KelmarTest::Raised;
using KelmarTest::RaisedCode;
using KelmarTest::RaisedText;
using KelmarTest::Wide;

// The raised text up to the file name of an assertion.
inline std::string RaisedAssertion(const std::function<void()>& raise)
{
    const std::string text = RaisedText(raise);
    const std::size_t file = text.find("FILE=");
    return file == std::string::npos ? text : text.substr(0, file + 5);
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
    explicit ResourceLanguage(const std::u16string& extension) { KelmarTest::SetResourceLanguage(extension); }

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
