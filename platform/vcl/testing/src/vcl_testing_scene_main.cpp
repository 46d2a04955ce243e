// The main of a kelmar_xvfb_test program: Qt's xcb platform on the display of the
// window stand-in's X server fixture, as the window layer's screenshot test has it,
// with the leak checker's suppressions for the X and xcb libraries. Without the
// fixture the program runs offscreen, and every CaptureScene fails its test.
#include <kelmar/testing/TreePaths.h>
#include <kelmar/testing/XvfbProgram.h>
#include <platform/vcl/testing.h>

#include <cstdlib>
#include <fstream>

int main(int argc, char** argv)
{
    const std::string folder = KelmarTest::TreePath(KELMAR_XVFB_FIXTURE);
    const bool running = std::ifstream(folder + "/display").good() && KelmarTest::UseXvfbDisplay(folder);
    if (!running)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Vcl::Testing::Private::SetSceneFixture(folder, running);
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
