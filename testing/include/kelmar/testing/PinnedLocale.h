// Pins the user's locale for the life of a scope; linguistic results depend on it.
#pragma once

#include <platform/locale.h>

namespace KelmarTest {

class PinnedLocale
{
public:
    explicit PinnedLocale(platform::LCID lcid) { platform::SetUserDefaultLCID(lcid); }
    ~PinnedLocale() { platform::SetUserDefaultLCID(0); }
    PinnedLocale(const PinnedLocale&) = delete;
    PinnedLocale& operator=(const PinnedLocale&) = delete;
};

} // namespace KelmarTest
