// Writes the edits' expected scene picture (tests/data/edits_scene.png) from its
// coordinates.
#include "ovedits_scene.h"

#include <kelmar/testing/Png.h>
#include <kelmar/testing/TreePaths.h>

#include <QApplication>

#include <cstdio>

// Bar() and the fills read system metrics and colours, so the picture written depends on the
// settings in force during this run. A failed write returns 1, which lets a calling script notice.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const std::string path = KelmarTest::TreePath(KELMAR_TEST_DATA "/edits_scene.png");
    if (!KelmarTest::WritePng(path, OvEditsScene::Expected(), OvEditsScene::kWidth, OvEditsScene::kHeight)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("wrote %s\n", path.c_str());
    return 0;
}
