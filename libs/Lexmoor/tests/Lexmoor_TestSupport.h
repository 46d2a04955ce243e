// Helpers of the Lexmoor tests: ASCII text in either width and the information of a
// raised error.
#pragma once

#include <Faulter_Errors.h>
#include <Faulter_Exceptions.h>
#include <Textura_String.h>

#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace LexmoorTest {

template <class T>
Textura::StringT<T> S(const std::string& ascii)
{
    const std::basic_string<T> text(ascii.begin(), ascii.end());
    return Textura::StringT<T>(text.c_str(), static_cast<int>(text.size()));
}

template <class T>
std::string A(const Textura::LightStringT<T>& s)
{
    std::string text;
    for (int i = 0; i < s.Length(); ++i)
        text += static_cast<char>(s.c_str()[i]);
    return text;
}

template <class T>
std::string A(const Textura::StringT<T>& s)
{
    return A(Textura::LightStringT<T>(s));
}

using KelmarTest::Raised;

// The message of what `raise` raised; "<none>" when it returned.
inline std::string MessageOf(const std::function<void()>& raise)
{
    return KelmarTest::RaisedTextOr(raise, "<none>");
}

} // namespace LexmoorTest
