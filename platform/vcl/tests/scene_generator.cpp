// Writes the expected pictures of the graphics scene, the image-list scene and the
// controls' and the tree view's scenes as PNGs from the scenes' coordinates:
// platform_vcl_scene_generator <scene.png> <imagelist_scene.png> <controls.png>
// <treeview.png>. Run it again when a scene changes.
#include "controls_scene.h"
#include "graphics_scene.h"
#include "imagelist_scene.h"
#include "treeview_scene.h"

#include <kelmar/testing/Png.h>

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr,
                     "usage: platform_vcl_scene_generator <scene.png> <imagelist_scene.png> <controls.png> "
                     "<treeview.png>\n");
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    if (!KelmarTest::WritePng(argv[1], VclScene::Expected(), VclScene::kWidth, VclScene::kHeight)) {
        std::fprintf(stderr, "platform_vcl_scene_generator: cannot write %s\n", argv[1]);
        return 1;
    }
    if (!KelmarTest::WritePng(argv[2], VclImageListScene::Expected(), VclImageListScene::kWidth,
                              VclImageListScene::kHeight)) {
        std::fprintf(stderr, "platform_vcl_scene_generator: cannot write %s\n", argv[2]);
        return 1;
    }
    if (!KelmarTest::WritePng(argv[3], VclControlsScene::Expected(), VclControlsScene::kWidth,
                              VclControlsScene::kHeight)) {
        std::fprintf(stderr, "platform_vcl_scene_generator: cannot write %s\n", argv[3]);
        return 1;
    }
    if (!KelmarTest::WritePng(argv[4], VclTreeViewScene::Expected(), VclTreeViewScene::kWidth,
                              VclTreeViewScene::kHeight)) {
        std::fprintf(stderr, "platform_vcl_scene_generator: cannot write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
