// The export dialog on the fixture's X server over a borderless main form at a fixed
// place, "berichte" of the private WebDAV server selected: the locked file's row is
// drawn grey, the location's row shows the folder with the globe, and the capture
// equals the picture the window stand-in composes.
#include "folderpost.h"
#include "folderpost_dav_fixture.h"

#include "../../OvVCLX/tests/ovvclx_scene_capture.h"

#include <platform/gdi.h>
#include <platform/vcl/vcl_treeview.h>
#include <platform/winuser.h>

namespace FolderpostTest {
namespace {

using namespace Vcl;
using Vcl::Testing::FormDriver;
using Vcl::Testing::Picture;

// The colours met inside `r` (control client coordinates of `control`) of a capture
// of `form`.
std::vector<std::uint32_t> ColoursIn(const Picture& picture, TCustomForm& form, TWinControl* control, TRect r)
{
    platform::RECT window{};
    platform::GetWindowRect(form.Handle(), &window);
    const TPoint origin = control->ClientToScreen(TPoint{0, 0});
    std::vector<std::uint32_t> colours;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const int px = origin.x - window.left + x;
            const int py = origin.y - window.top + y;
            if (px >= 0 && py >= 0 && px < picture.width && py < picture.height)
                colours.push_back(
                    picture.pixels[std::size_t(py) * std::size_t(picture.width) + std::size_t(px)]);
        }
    return colours;
}

bool Has(const std::vector<std::uint32_t>& colours, std::uint32_t colour)
{
    return std::find(colours.begin(), colours.end(), colour) != colours.end();
}

using SceneTest = DavDialogTest;

TEST_F(SceneTest, TheExportDialogShowsTheLockedFileGreyAndTheLocationsPicture)
{
    TOwnedPtr<TForm> main = OvVclxScene::ShowSceneMainForm();
    main->SetBounds(40, 30, 700, 640);
    bool captured = false;
    Holdwell::CoPtrC<Remotix::IDAVObject> result;
    Driver().AnswerNextModal(kForm, [&](FormDriver& d) {
        OpenBerichte(d);
        // Another file selected, so that the locked row is drawn as a row of its own.
        ClickItem(d, "report.xml");
        Folderpost::TfrmDAVImport& form = Form(d);
        d.RunUntilIdle();
        const Picture picture = OvVclxScene::CaptureEqualToOffscreen(d, form);
        TListItem* locked = ItemNamed(d, "lock.xml");
        ASSERT_TRUE(locked);
        const std::vector<std::uint32_t> row =
            ColoursIn(picture, form, form.lvElements, locked->DisplayRect(TDisplayCode::drLabel));
        EXPECT_TRUE(Has(row, 0x808080)) << "the locked row's text is grey";
        EXPECT_FALSE(Has(row, 0x000000)) << "the locked row has black text";

        TCustomTreeView* inner = form.tvDAV->InnerTreeView();
        TTreeNode* location = inner->Items()->GetFirstNode();
        ASSERT_TRUE(location);
        const TRect text = location->DisplayRect(true);
        // The image stands just left of the caption: the yellow folder and the blue
        // globe, no red ball.
        const std::vector<std::uint32_t> image =
            ColoursIn(picture, form, inner, TRect{text.left - 19, text.top, text.left - 2, text.bottom});
        EXPECT_TRUE(Has(image, 0xFFFF00));
        EXPECT_TRUE(Has(image, 0x0000FF));
        EXPECT_FALSE(Has(image, 0xFF0000));
        captured = true;
        d.Escape();
    });
    EXPECT_FALSE(
        Folderpost::ExecuteForm_DAVExportDialog(main.get(), Alice("archiv/"), result, kXmlFilter, u"*.xml"));
    EXPECT_TRUE(captured);
}

} // namespace
} // namespace FolderpostTest
