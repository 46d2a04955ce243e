// Writes the hosted controls' expected scene picture (tests/data/hosted_scene.png)
// from its coordinates.
#include "ovvclx_hosted_scene.h"
// And the switch-off box's (tests/data/messagebox_scene.png).
#include "ovvclx_messagebox_scene.h"

#include <kelmar/testing/Png.h>
#include <kelmar/testing/TreePaths.h>

#include <QApplication>

#include <cstdio>

// Computes the two expected scene pictures and writes each as a PNG at its path in the test data,
// the hosted controls' first and the switch-off box's second. The first write that fails ends the
// run with exit code 1, so a failure on the first leaves the second untouched.
int main(int argc, char** argv)
{
    // Made before either picture is computed.
    QApplication app(argc, argv);
    const std::string path = KelmarTest::TreePath(KELMAR_TEST_DATA "/hosted_scene.png");
    if (!KelmarTest::WritePng(path, OvVclxScene::Expected(), OvVclxScene::kWidth, OvVclxScene::kHeight)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("wrote %s\n", path.c_str());
    const std::string box = KelmarTest::TreePath(KELMAR_TEST_DATA "/messagebox_scene.png");
    if (!KelmarTest::WritePng(box, OvMessageBoxScene::Expected(), OvMessageBoxScene::kWidth,
                              OvMessageBoxScene::kHeight)) {
        std::fprintf(stderr, "cannot write %s\n", box.c_str());
        return 1;
    }
    std::printf("wrote %s\n", box.c_str());
    return 0;
}
