// Writes the kit's expected scene picture (tests/data/multiimage.png) from its
// coordinates. Run it again when the scene changes.
#include "imaging_scene.h"

#include <kelmar/testing/Png.h>

#include <cstdio>

int main()
{
    const std::string path = ImagingTest::DataPath("multiimage.png");
    if (!KelmarTest::WritePng(path, ImagingScene::Expected(), ImagingScene::kWidth, ImagingScene::kHeight)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("wrote %s\n", path.c_str());
    return 0;
}
