// The tests that make windows run on Qt's offscreen platform, with the widget
// application the window stand-in needs made before the first test.
#include <platform/winuser.h>

#include <gtest/gtest.h>

#include <cstdlib>

// Qt and fontconfig keep caches for the life of the process; LeakSanitizer reports
// them at exit. Only these outside libraries are named.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6Core.so\nleak:libQt6Gui.so\nleak:libQt6Widgets.so\nleak:libfontconfig.so\n"
           "leak:libfreetype\nleak:libglib-2.0.so\nleak:libqoffscreen.so\nleak:libdbus-1.so\n";
}

namespace {

struct Offscreen
{
    Offscreen() { setenv("QT_QPA_PLATFORM", "offscreen", 0); }
} const kOffscreen;

class Application : public ::testing::Environment
{
public:
    void SetUp() override { platform::winuser::ProcessEvents(0); }
};
[[maybe_unused]] ::testing::Environment* const kApplication =
    ::testing::AddGlobalTestEnvironment(new Application);

} // namespace
