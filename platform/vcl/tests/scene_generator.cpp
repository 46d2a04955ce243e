// Writes the graphics scene's expected picture as a PNG from the scene's coordinates:
// platform_vcl_scene_generator <file.png>. Run it again when the scene changes.
#include "graphics_scene.h"

#include <kelmar/testing/Png.h>

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: platform_vcl_scene_generator <file.png>\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    if (!KelmarTest::WritePng(argv[1], VclScene::Expected(), VclScene::kWidth, VclScene::kHeight)) {
        std::fprintf(stderr, "platform_vcl_scene_generator: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
