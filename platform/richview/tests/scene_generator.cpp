// Writes the screenshot scene's expected picture from its coordinates:
// platform_richview_scene_generator <editor.png>. Run it again when the scene changes.
#include "editor_scene.h"

#include <kelmar/testing/Png.h>

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: platform_richview_scene_generator <editor.png>\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    if (!KelmarTest::WritePng(argv[1], RichViewScene::Expected(), RichViewScene::kWidth,
                              RichViewScene::kHeight)) {
        std::fprintf(stderr, "platform_richview_scene_generator: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
