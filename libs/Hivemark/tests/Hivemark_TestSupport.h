// Helpers of the registry library's tests: a private registry and raised errors.
#pragma once

#include <Hivemark_RegKey.h>
#include <Textura_String.h>

#include <platform/registry.h>
#include <platform/registry_testing.h>

#include <kelmar/testing/Raised.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace HivemarkTest {

using KelmarTest::RaisedText;

// The assertion's condition line, or the whole text when it is no assertion.
inline std::string RaisedAssertion(const std::function<void()>& raise)
{
    const std::string text = RaisedText(raise);
    const std::string head = "ASSERTION FAILED:\r\n\r\n";
    if (text.compare(0, head.size(), head) != 0)
        return text;
    return text.substr(head.size(), text.find("\r\n\r\nFILE=") - head.size());
}

inline std::string Narrow(const Textura::StringT<char16_t>& s)
{
    const Textura::StringT<char> narrow(s);
    return std::string(narrow.c_str(), narrow.Length());
}

// The key's value names in enumeration order.
inline std::vector<std::string> ValueNames(const Hivemark::RegKey& key)
{
    Hivemark::TextArray names;
    key.GetValueNames(names);
    std::vector<std::string> out;
    for (int i = 0; i < names.Count(); ++i)
        out.push_back(Narrow(names[i]));
    return out;
}

// Every test works in a registry of its own under HKEY_CURRENT_USER\Test.
class RegistryTest : public ::testing::Test
{
protected:
    platform::TemporaryRegistry m_registry;
};

} // namespace HivemarkTest
