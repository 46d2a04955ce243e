// Choosing the language of this program's string tables, as a user does through
// the registry's per-program locale setting.
#pragma once

#include <platform/registry.h>
#include <platform/resources.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace KelmarTest {

// Names the string tables this program loads ("DEU", "ENU", ...). Call it inside
// a platform::TemporaryRegistry, which takes the setting away again.
inline void SetResourceLanguage(const std::u16string& extension)
{
    platform::HKEY key = nullptr;
    ASSERT_EQ(0u, platform::RegCreateKeyEx(platform::HKEY_CURRENT_USER, u"Software\\Borland\\Locales", 0,
                                           nullptr, 0, platform::KEY_ALL_ACCESS, nullptr, &key, nullptr));
    const std::u16string program = platform::ModuleFileName(nullptr);
    EXPECT_EQ(0u, platform::RegSetValueEx(key, program.c_str(), 0, platform::REG_SZ,
                                          reinterpret_cast<const std::uint8_t*>(extension.c_str()),
                                          static_cast<std::uint32_t>(2 * (extension.size() + 1))));
    platform::RegCloseKey(key);
}

} // namespace KelmarTest
