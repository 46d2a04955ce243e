// Writes a screenshot scene's expected picture as a PNG from the scene's coordinates:
// scene_generator <file.png> for the drawing scene, scene_generator --controls
// <file.png> for the controls' scene. Run it again when a scene changes.
#include "scene.h"
#include "scene_controls.h"

#include <QApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    const bool controls = argc == 3 && std::strcmp(argv[1], "--controls") == 0;
    if (argc != 2 && !controls) {
        std::fprintf(stderr, "usage: scene_generator [--controls] <file.png>\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv); // Qt's style draws the controls' boxes
    const auto pixels = controls ? Scene::ExpectedControls() : Scene::Expected();
    QImage image(Scene::kWidth, Scene::kHeight, QImage::Format_RGB32);
    for (int y = 0; y < Scene::kHeight; ++y)
        for (int x = 0; x < Scene::kWidth; ++x)
            image.setPixel(x, y, 0xFF000000u | pixels[std::size_t(y * Scene::kWidth + x)]);
    const char* file = argv[argc - 1];
    if (!image.save(QString::fromLocal8Bit(file), "PNG")) {
        std::fprintf(stderr, "scene_generator: cannot write %s\n", file);
        return 1;
    }
    return 0;
}
