// The cool bar on a shown form: two bands on one line, the line's height, the last
// band taking the rest, and a gripper's drag between neighbours.
#include "forms_test_classes.h"
#include "scene_support.h"
#include "stdctrls_fixture.h"
#include "treeview_scene.h"

#include <platform/vcl/comctrls.h>

namespace {

using namespace Vcl;
using VclFormsTest::TSink;
using VclStdTest::StdControlsTest;

TEST(CoolBandDefaults, AreTheLibrarys)
{
    TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
    auto* bar = Create<TCoolBar>(owner.get());
    TCoolBand* band = bar->Bands()->Add();
    EXPECT_EQ(band->MinHeight(), 25);
    EXPECT_TRUE(band->Break());
    EXPECT_EQ(band->ImageIndex(), -1);
    EXPECT_EQ(bar->BandBorderStyle(), bsSingle);
    EXPECT_TRUE(bar->ShowText());
    EXPECT_EQ(bar->Align(), alTop);
}

class CoolBarTest : public StdControlsTest
{};

TEST_F(CoolBarTest, TwoBandsOnOneLineAndAGripperDrag)
{
    auto* bar = Make<TCoolBar>("Cool", form_, 0, 0);
    bar->SetAutoSize(true);
    auto* tools = Create<TToolBar>(owner_.get());
    tools->SetAlign(alNone);
    tools->SetBounds(0, 0, 100, 26);
    TCoolBand* one = bar->Bands()->Add();
    one->SetControl(tools);
    one->SetMinHeight(22);
    one->SetMinWidth(50);
    one->SetWidth(129);
    TCoolBand* two = bar->Bands()->Add();
    two->SetBreak(false);
    two->SetMinHeight(22);
    two->SetWidth(472);
    EXPECT_EQ(tools->Parent(), bar);
    const int line = std::max(22, tools->Height()) + 4;
    EXPECT_EQ(bar->ClientHeight(), line);
    EXPECT_EQ(one->BandRect(), (TRect{0, 0, 129, line}));
    EXPECT_EQ(two->BandRect(), (TRect{129, 0, bar->ClientWidth(), line}));
    EXPECT_EQ(tools->Left(), 6) << "after the gripper";
    EXPECT_EQ(tools->Top(), 2);
    EXPECT_EQ(tools->Width(), 129 - 6);

    int changes = 0;
    TSink<void(TObject*)> changed([&](TObject*) { ++changes; });
    bar->OnChange = changed.Event();
    WinTest::Pump();
    DragAt(bar->Handle(), platform::POINT{129 + 3, line / 2}, platform::POINT{129 + 3 - 20, line / 2});
    EXPECT_EQ(one->Width(), 109);
    EXPECT_EQ(two->BandRect().left, 109);
    EXPECT_GE(changes, 1);
    // Not below the neighbour's MinWidth.
    DragAt(bar->Handle(), platform::POINT{109 + 3, line / 2}, platform::POINT{0, line / 2});
    EXPECT_EQ(one->Width(), 50);

    // Break: the second band on a line of its own, past the etched line.
    two->SetBreak(true);
    EXPECT_EQ(two->BandRect().top, line + 2);
    EXPECT_EQ(two->BandRect().left, 0);
    EXPECT_EQ(bar->ClientHeight(), line + 2 + 22 + 4);
}

// Images: a band's image after its gripper moves its control right; Bitmap: tiled
// under the bands from the client's top-left corner.
TEST_F(CoolBarTest, BandImagesAndTheTiledBitmap)
{
    auto* bar = Make<TCoolBar>("Cool", form_, 0, 0);
    bar->SetAutoSize(true);
    auto* tools = Create<TToolBar>(owner_.get());
    tools->SetAlign(alNone);
    tools->SetBounds(0, 0, 100, 22);
    TCoolBand* one = bar->Bands()->Add();
    one->SetControl(tools);
    one->SetMinHeight(22);
    one->SetWidth(129);
    one->SetImageIndex(1);
    TCoolBand* two = bar->Bands()->Add();
    two->SetBreak(false);
    two->SetMinHeight(22);
    EXPECT_EQ(tools->Left(), 6) << "without a list the index shows nothing";

    TCustomImageList* images = VclTreeViewScene::Squares(owner_.get()); // 16 x 16: red, lime, ...
    bar->SetImages(images);
    EXPECT_EQ(tools->Left(), 6 + 16 + 3);
    EXPECT_EQ(tools->Width(), 129 - 25);
    one->SetImageIndex(99);
    EXPECT_EQ(tools->Left(), 6) << "an index past the list";
    one->SetImageIndex(1);

    // A 3 x 2 bitmap of six colours.
    const TColor tile[2][3] = {{clRed, clLime, clBlue}, {clYellow, clAqua, clFuchsia}};
    TOwnedPtr<TBitmap> bitmap = CreateOwned<TBitmap>();
    bitmap->SetSize(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            bitmap->Canvas()->SetPixels(x, y, tile[y][x]);
    bar->SetBitmap(bitmap.get());
    EXPECT_NE(bar->Bitmap(), bitmap.get()) << "assigned, not shared";
    platform::UpdateWindow(bar->Handle());
    WinTest::Pump();
    const auto pixels = WinTest::Pixels(bar->Handle());
    const auto at = [&](int x, int y) { return pixels[std::size_t(y * bar->ClientWidth() + x)]; };
    const int line = 22 + 4, mid = (line - 16) / 2;
    EXPECT_EQ(at(6, mid), 0x00FF00u) << "the lime image after the gripper";
    EXPECT_EQ(at(6 + 15, mid + 15), 0x00FF00u);
    // Band two holds no control: its inside past the gripper shows the tiles.
    for (const auto& [x, y] : {std::pair{200, 1}, std::pair{201, 1}, std::pair{202, 2}, std::pair{250, 3}})
        EXPECT_EQ(at(x, y), VclSceneSupport::Px(tile[y % 2][x % 3])) << x << ", " << y;

    images->Free();
    EXPECT_EQ(bar->Images(), nullptr);
    EXPECT_EQ(tools->Left(), 6);
}

} // namespace
