// Writes the expected pictures of the class library's scenes as PNGs from the scenes'
// coordinates, each under its own name, into the given folder (by default the tests'
// data folder): platform_vcl_scene_generator [<folder>]. Run it again when a scene
// changes; a new scene adds one row to the table.
#include "bars_scene.h"
#include "controls_scene.h"
#include "extctrls_scene.h"
#include "forms_scene.h"
#include "graphics_scene.h"
#include "imagelist_scene.h"
#include "listview_scene.h"
#include "mdi_scene.h"
#include "menus_scene.h"
#include "stdctrls_scene.h"
#include "treeview_scene.h"

#include <kelmar/testing/Png.h>
#include <kelmar/testing/TreePaths.h>

#include <QApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Scene
{
    const char* file;
    std::vector<std::uint32_t> (*expected)();
    int width;
    int height;
};

const Scene kScenes[] = {
    {"scene.png", &VclScene::Expected, VclScene::kWidth, VclScene::kHeight},
    {"imagelist_scene.png", &VclImageListScene::Expected, VclImageListScene::kWidth,
     VclImageListScene::kHeight},
    {"controls.png", &VclControlsScene::Expected, VclControlsScene::kWidth, VclControlsScene::kHeight},
    {"treeview.png", &VclTreeViewScene::Expected, VclTreeViewScene::kWidth, VclTreeViewScene::kHeight},
    {"menus.png", &VclMenusScene::Expected, VclMenusScene::kWidth, VclMenusScene::kHeight},
    {"forms.png", &VclFormsScene::Expected, VclFormsScene::kWidth, VclFormsScene::kHeight},
    {"stdctrls.png", &VclStdScene::Expected, VclStdScene::kWidth, VclStdScene::kHeight},
    {"extctrls.png", &VclExtScene::Expected, VclExtScene::kWidth, VclExtScene::kHeight},
    {"listview.png", &VclListViewScene::Expected, VclListViewScene::kWidth, VclListViewScene::kHeight},
    {"mdi.png", &VclMdiScene::Expected, VclMdiScene::kWidth, VclMdiScene::kHeight},
    {"bars.png", &VclBarsScene::Expected, VclBarsScene::kWidth, VclBarsScene::kHeight},
};

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: platform_vcl_scene_generator [<folder>]\n");
        return 2;
    }
    const std::string folder = argc == 2 ? argv[1] : KelmarTest::TreePath(KELMAR_TEST_DATA);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv); // Qt's style draws the check and radio boxes
    for (const Scene& scene : kScenes) {
        const std::string path = folder + "/" + scene.file;
        if (!KelmarTest::WritePng(path, scene.expected(), scene.width, scene.height)) {
            std::fprintf(stderr, "platform_vcl_scene_generator: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
