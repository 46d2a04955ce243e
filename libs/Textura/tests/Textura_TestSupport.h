// Helpers of the Textura tests.
#pragma once

#include <kelmar/testing/PinnedLocale.h>
#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <string>

namespace TexturaTest {

// ASCII text in either width, and text of either width as bytes (its units cut to
// their low byte), for tests that run over both.
template <class T>
std::basic_string<T> Widen(const std::string& ascii)
{
    return std::basic_string<T>(ascii.begin(), ascii.end());
}

template <class T>
std::string Narrowed(const T* p, int n)
{
    return p ? std::string(p, p + n) : std::string();
}

using KelmarTest::AssertionText;
using KelmarTest::PinnedLocale;
using KelmarTest::Raised;
using KelmarTest::RaisedCode;
using KelmarTest::RaisedText;

// A test over both character widths, in the German locale.
template <class T>
class GermanTest : public ::testing::Test
{
protected:
    PinnedLocale m_locale{platform::kLcidGermanGermany};
};

using CharTypes = ::testing::Types<char, char16_t>;

} // namespace TexturaTest
