/*
 * Builds and shows the form for the screenshot test from the constants in driver_scene.h, so that
 * the window matches the picture Expected() computes.
 */
#include "driver_scene_forms.h"

#include "driver_scene.h"
#include "driver_test_classes.h"

namespace VclDriverScene {

using namespace Vcl;

TOwnedPtr<TForm> Make()
{
    TOwnedPtr<TForm> form = CreateOwned<TForm>(nullptr);
    form->SetName("frmScene");
    form->SetBorderStyle(bsNone);
    form->SetColor(clBtnFace);
    form->SetBounds(kX, kY, kWidth, kHeight);
    // Runs parallel to kBlocks: clRed belongs to pixel 0x00FF0000, and a new block needs its
    // colour here.
    const TColor colors[] = {clRed, clBlue};
    for (std::size_t i = 0; i < std::size(kBlocks); ++i) {
        auto* panel = Create<VclDriverTest::TTestPanel>(form.get());
        panel->SetColor(colors[i]);
        panel->SetBounds(kBlocks[i].x, kBlocks[i].y, kBlocks[i].width, kBlocks[i].height);
        panel->SetParent(form.get());
    }
    form->Show();
    return form;
}

} // namespace VclDriverScene
