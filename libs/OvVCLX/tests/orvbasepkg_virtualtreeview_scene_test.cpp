// The virtual tree on the fixture's X server: a bsNone form of 200 x 120 with a tree
// of three rows whose second row's caption is "Łódź", which the ANSI text of the
// native row holds as "?ód?". With default drawing off the row shows the caption
// itself, drawn where and as the post-paint drawing says; with it on, the native text.
#include "orvbasepkg_virtualtreeview.h"

#include "orvbasepkg_virtualtreeview_testkey.h"

#include <platform/gdi.h>
#include <platform/vcl/forms.h>
#include <platform/vcl/testing.h>
#include <platform/vcl/vcl_bitmap.h>
#include <platform/vcl/vcl_treeview.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Vcl;
using namespace orvBasePkg;
using Vcl::Testing::FormDriver;
using Vcl::Testing::Picture;

// The form's pixel at the client point of the row's rectangle.
struct RowPixels
{
    const Picture& picture;
    int dx, dy;
    std::uint32_t operator()(int x, int y) const
    {
        return picture.pixels[std::size_t(dy + y) * std::size_t(picture.width) + std::size_t(dx + x)];
    }
};

TEST(VirtualTreeViewScene, ACaptionSetAsUnicodeIsDrawnOverTheNativeText)
{
    Application->Initialize();
    FormDriver driver;
    TOwnedPtr<TForm> form = CreateOwned<TForm>(nullptr);
    form->SetName("frmScene");
    form->SetBorderStyle(bsNone);
    form->SetBounds(40, 30, 200, 120);
    auto* tree = Create<TVirtualTreeView>(form.get());
    tree->SetName("vtv");
    tree->SetAlign(alClient);
    tree->SetParent(form.get());
    IVTNodePtr rows[3];
    for (int i = 0; i < 3; ++i)
        rows[i] = tree->AddNode({},
                                NodeSpec(i == 1   ? u"Lodz"
                                         : i == 0 ? u"Alpha"
                                                  : u"Gamma",
                                         0, 0),
                                OvVclxTest::Obj(std::to_string(i)), nullptr, {});
    const WideString caption(u"\u0141\u00F3d\u017A");
    rows[1]->SetCaption(caption);
    TTreeNode* row = tree->InnerTreeView()->Items()->Item(1);
    EXPECT_EQ(std::string(row->Text().c_str()), "?\xF3"
                                                "d?");
    EXPECT_TRUE(rows[1]->GetCaption() == caption);
    tree->SetDefaultDrawing(false);
    form->Show();
    tree->SelectNode(rows[1]);
    driver.Focus("frmScene.vtv");
    driver.RunUntilIdle();
    ASSERT_EQ(platform::GetFocus(), tree->InnerTreeView()->Handle());

    const Picture scene = Vcl::Testing::CaptureScene(driver, *form);
    ASSERT_EQ(scene.width, 200);
    ASSERT_EQ(scene.height, 120);
    const Picture offscreen = Vcl::Testing::OffscreenPicture(form->Handle());
    EXPECT_TRUE(offscreen.pixels == scene.pixels);

    // The caption as the post-paint drawing puts it: the row's text rectangle widened
    // by 50, a clWindow ground inside the dotted frame, the text at (3, 1).
    TRect rect = row->DisplayRect(true);
    rect.right += 50;
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    const TPoint origin = tree->InnerTreeView()->ClientToScreen(TPoint{rect.left, rect.top});
    const TPoint formOrigin = form->ClientToScreen(TPoint{0, 0});
    const int dx = origin.x - formOrigin.x, dy = origin.y - formOrigin.y;
    TOwnedPtr<TBitmap> expected = CreateOwned<TBitmap>();
    expected->SetSize(width, height);
    TCanvas* canvas = expected->Canvas();
    canvas->Brush()->SetColor(clWindow);
    canvas->FillRect(TRect{0, 0, width, height});
    canvas->Font()->Assign(tree->InnerTreeView()->Font());
    canvas->Font()->SetColor(clWindowText);
    platform::RECT text{3, 1, width, height};
    platform::DrawTextExW(canvas->Handle(), caption.c_str(), caption.Length(), &text, 0x00040860, nullptr);
    // The bitmap is a top-down 32-bit DIB: its pixels read as 0x00RRGGBB.
    const auto want = [&](int x, int y) {
        return static_cast<const std::uint32_t*>(expected->ScanLine(y))[x] & 0xFFFFFF;
    };
    const std::uint32_t ground = want(width - 2, height - 2);
    const RowPixels shown{scene, dx, dy};
    int inked = 0;
    for (int y = 1; y < height - 1; ++y)
        for (int x = 3; x < width - 1; ++x) {
            inked += want(x, y) != ground;
            ASSERT_EQ(shown(x, y), want(x, y)) << x << "," << y;
        }
    EXPECT_GT(inked, 0);

    // With default drawing on, the native "?ód?" shows instead.
    tree->SetDefaultDrawing(true);
    const Picture native = Vcl::Testing::CaptureScene(driver, *form);
    const RowPixels nativeShown{native, dx, dy};
    int differing = 0;
    for (int y = 1; y < height - 1; ++y)
        for (int x = 3; x < width - 1; ++x)
            differing += nativeShown(x, y) != shown(x, y);
    EXPECT_GT(differing, 0);
}

} // namespace
