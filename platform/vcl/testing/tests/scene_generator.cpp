// Writes the driver's expected scene picture (tests/data/scene.png) from its
// coordinates.
#include "driver_scene.h"

#include <kelmar/testing/Png.h>
#include <kelmar/testing/TreePaths.h>

#include <cstdio>

int main()
{
    // The scene tests read the same file, so a run replaces the picture they expect.
    const std::string path = KelmarTest::TreePath(KELMAR_TEST_DATA "/scene.png");
    if (!KelmarTest::WritePng(path, VclDriverScene::Expected(), VclDriverScene::kWidth,
                              VclDriverScene::kHeight)) {
        // The exit code of 1 lets a calling script notice the failure.
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("wrote %s\n", path.c_str());
    return 0;
}
