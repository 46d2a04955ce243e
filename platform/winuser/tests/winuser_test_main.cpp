// The test program's main: Qt's offscreen platform unless another one is asked,
// and the Qt application on the main thread, which is the user-interface thread.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

// Qt keeps caches for the process's life (fonts, the platform plugin, its
// thread data); LeakSanitizer reports them when the program ends. QtPdf 6.4 also
// leaks a little of each document that fails to load (its availability check).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6Core.so\nleak:libQt6Gui.so\nleak:libQt6Widgets.so\nleak:libfontconfig.so\n"
           "leak:libglib-2.0.so\nleak:libqoffscreen.so\nleak:libqxcb.so\nleak:libQt6XcbQpa.so\n"
           "leak:libxcb.so\nleak:libdbus-1.so\n"
           "leak:libQt6Pdf.so\n";
}

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
