// The PDF control's scene on the fixture's X server: a bsNone form of 216 × 300 at
// (40, 30) filled by the control, read from the server and through the window
// stand-in, both equal to the picture computed from the coordinates.
#include "pdf_scene.h"

#include <platform/mediaview/pdf.h>
#include <platform/vcl/forms.h>
#include <platform/vcl/testing.h>

#include <kelmar/testing/Files.h>

#include <gtest/gtest.h>

namespace {

using namespace Vcl;
using namespace MediaViewTest;
using Vcl::Testing::FormDriver;
using Vcl::Testing::Picture;

TEST(PdfScene, TheServersPictureAndTheStandInsEqualTheExpectedOne)
{
    Application->Initialize();
    FormDriver driver;
    KelmarTest::TemporaryFolder folder("pdf-scene");
    KelmarTest::WriteFile(folder.Path("box.pdf"), ScenePdf());
    TOwnedPtr<TForm> form = CreateOwned<TForm>(nullptr);
    form->SetName("frmScene");
    form->SetBorderStyle(bsNone);
    form->SetBounds(40, 30, kSceneWidth, kSceneHeight);
    auto* pdf = Create<MediaView::TPdf>(form.get());
    pdf->SetName("pdf");
    pdf->SetAlign(alClient);
    pdf->SetParent(form.get());
    form->Show();
    ASSERT_TRUE(pdf->LoadFile(WideString(folder.Path("box.pdf").string().c_str())));

    const Picture scene = Vcl::Testing::CaptureScene(driver, *form);
    ASSERT_EQ(scene.width, kSceneWidth);
    ASSERT_EQ(scene.height, kSceneHeight);
    const std::vector<std::uint32_t> expected = ExpectedScene();
    std::size_t differ = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        differ += scene.pixels[i] != expected[i];
    EXPECT_EQ(differ, 0u);

    const Picture offscreen = Vcl::Testing::OffscreenPicture(form->Handle());
    EXPECT_EQ(offscreen.width, scene.width);
    EXPECT_EQ(offscreen.height, scene.height);
    EXPECT_TRUE(offscreen.pixels == expected);
}

} // namespace
