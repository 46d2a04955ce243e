// Writes the screenshot scene's expected picture as a PNG from the scene's
// coordinates: scene_generator <file.png>. Run it again when the scene changes.
#include "scene.h"

#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: scene_generator <file.png>\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    const auto pixels = Scene::Expected();
    QImage image(Scene::kWidth, Scene::kHeight, QImage::Format_RGB32);
    for (int y = 0; y < Scene::kHeight; ++y)
        for (int x = 0; x < Scene::kWidth; ++x)
            image.setPixel(x, y, 0xFF000000u | pixels[std::size_t(y * Scene::kWidth + x)]);
    if (!image.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "scene_generator: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
