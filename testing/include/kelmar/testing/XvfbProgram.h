// What a test program that shows real windows under the private X server of
// scripts/xvfb-fixture has: the sanitizer settings Qt's X11 platform needs, and its
// main on the fixture's display. Include it in the program's one source with main (it
// defines the sanitizer hooks); the program links Qt6::Widgets and GoogleTest.
#pragma once

#include <kelmar/testing/RootCapture.h>
#include <kelmar/testing/Xwd.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

// libxkbcommon-x11 (1.5) hands strndup names that end exactly at the end of their
// buffer, without a terminator; strndup stops at the length, but the sanitizer's
// interceptor of it checks one byte more and reports a read outside Qt's keymap.
extern "C" const char* __asan_default_options()
{
    return "intercept_strndup=0";
}

// Qt and the X libraries keep caches for the process's life.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6Core.so\nleak:libQt6Gui.so\nleak:libQt6Widgets.so\nleak:libfontconfig.so\n"
           "leak:libglib-2.0.so\nleak:libqxcb.so\nleak:libQt6XcbQpa.so\nleak:libxcb.so\nleak:libX11.so\n"
           "leak:libdbus-1.so\nleak:libxkbcommon.so\n";
}

namespace KelmarTest {

// Points Qt at the display of the fixture in `folder` (its "display" file) on the xcb
// platform; false, with a message, when the server is not there.
inline bool UseXvfbDisplay(const std::string& folder)
{
    std::ifstream file(folder + "/display");
    std::string display;
    if (!(file >> display)) {
        std::fprintf(stderr, "no X server: %s/display is missing (scripts/xvfb-fixture start)\n",
                     folder.c_str());
        return false;
    }
    setenv("DISPLAY", display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // Without OpenGL Qt's windows take the screen's default (TrueColor) visual; its
    // GLX integration would choose a DirectColor one on this server.
    setenv("QT_XCB_GL_INTEGRATION", "none", 1);
    return true;
}

// The program's main: its tests with a widget application on the display of the
// fixture in `folder`.
inline int RunXvfbTests(int argc, char** argv, const std::string& folder)
{
    if (!UseXvfbDisplay(folder))
        return 1;
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

} // namespace KelmarTest
