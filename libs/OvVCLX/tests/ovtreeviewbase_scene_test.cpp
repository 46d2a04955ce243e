// The tree view base on the fixture's X server: a borderless form of 240 x 200 at
// (40, 30) filled by TArchiveTree (its single border, lines and icons) with "Fonds A"
// and "Series 1" expanded and "Series 3" selected in the focused tree. The lines,
// buttons, icons, selection colours and the frame are compared pixel for pixel with
// the expected picture; each shown label by the bounding box and colour of its ink.
#include "ovtreeviewbase_archivetree.h"
#include "ovtreeviewbase_movabletree.h"

#include <kelmar/testing/TreePaths.h>

#include <platform/gdi.h>
#include <platform/vcl/forms.h>
#include <platform/vcl/testing.h>
#include <platform/winuser.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace Vcl;
using OvVclxTest::ArchiveModel;
using OvVclxTest::TArchiveTree;
using Vcl::Testing::FormDriver;
using Vcl::Testing::Picture;

constexpr int kWidth = 240;
constexpr int kHeight = 200;
constexpr int kEdge = 2; // the sunken client edge of the single border

std::uint32_t Px(TColor colour)
{
    const auto bgr = static_cast<std::uint32_t>(ColorToRGB(colour));
    return (bgr & 0xFF) << 16 | (bgr & 0xFF00) | (bgr >> 16 & 0xFF);
}

// "" when each label rectangle of a shown row (form coordinates) holds ink of the
// label's text colour on its background, within the text's extent and starting near
// the label's left; the label is then overwritten by its background, so that the
// rest of the scene compares pixel for pixel. The label's outermost ring is left out
// of the ink: the focus rectangle of the focused tree's selection lies there, drawn
// or not as the X server's focus has reached the window.
std::string CheckAndClearLabels(Picture& picture, TArchiveTree& tree, TPoint origin = {kEdge, kEdge})
{
    std::string out;
    for (TTreeNode* node = tree.GetRootNode(0); node; node = node->GetNextVisible()) {
        TRect label = node->DisplayRect(true);
        label = {label.left + origin.x, label.top + origin.y, label.right + origin.x,
                 label.bottom + origin.y};
        const bool selected = node->Selected();
        const std::uint32_t background = Px(selected ? clHighlight : clWindow);
        const std::uint32_t inkColour = Px(selected ? clHighlightText : clWindowText);
        TRect ink{label.right, label.bottom, label.left, label.top};
        bool sawInkColour = false;
        for (int y = label.top; y < label.bottom; ++y)
            for (int x = label.left; x < label.right; ++x) {
                std::uint32_t& p = picture.pixels[std::size_t(y * picture.width + x)];
                // The focused label's dotted focus rectangle runs along its edge.
                const bool edge =
                    y == label.top || y == label.bottom - 1 || x == label.left || x == label.right - 1;
                if (p == background || edge) {
                    p = background;
                    continue;
                }
                sawInkColour = sawInkColour || p == inkColour;
                ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1),
                       std::max(ink.bottom, y + 1)};
                p = background;
            }
        const std::string name = node->Text().c_str();
        const int textWidth = label.right - label.left - 4; // the label pads the text by 2 each side
        if (ink.left >= ink.right) {
            out += "\"" + name + "\": no ink; ";
            continue;
        }
        if (!sawInkColour)
            out += "\"" + name + "\": no pixel in the text colour; ";
        const int width = ink.right - ink.left;
        if (width > textWidth || width * 2 < textWidth || ink.left - label.left > 4)
            out += "\"" + name + "\": ink " + std::to_string(width) + " wide at " + std::to_string(ink.left) +
                   ", the label " + std::to_string(label.left) + " … " + std::to_string(label.right) + "; ";
    }
    return out;
}

// The borderless scene form of kWidth x kHeight at (40, 30).
TOwnedPtr<TForm> SceneForm()
{
    TOwnedPtr<TForm> form = CreateOwned<TForm>(nullptr);
    form->SetName("frmScene");
    form->SetBorderStyle(bsNone);
    form->SetBounds(40, 30, kWidth, kHeight);
    return form;
}

// The tree filling the form, shown with its roots; its inner tree is named "inner".
template <class Tree>
Tree* SceneTree(TForm& form, ArchiveModel& model, bool bToolBar)
{
    auto* tree = Create<Tree>(&form, model);
    tree->SetName("tree");
    tree->SetParent(&form);
    tree->SetAlign(alClient);
    tree->_SetShowToolBar(bToolBar);
    form.Show();
    tree->TreeView()->SetName("inner");
    tree->AddRoots();
    return tree;
}

TEST(OvTreeViewBaseScene, LinesButtonsIconsAndTheSelectionAsExpected)
{
    Application->Initialize();
    FormDriver driver;
    ArchiveModel model = ArchiveModel::Sample();
    TOwnedPtr<TForm> form = SceneForm();
    auto* tree = SceneTree<TArchiveTree>(*form, model, false);
    tree->NodeOf(u"Fonds A")->Expand(false);
    tree->NodeOf(u"Series 1")->Expand(false);
    tree->SetSelectedNode_(tree->NodeOf(u"Series 3"));
    driver.Focus("frmScene.tree");
    ASSERT_EQ(platform::GetFocus(), tree->TreeView()->Handle());
    ASSERT_EQ(tree->NodeOf(u"Series 3")->DisplayRect(false).top, 5 * 16) << "rows of 16 pixels";

    Picture scene = Vcl::Testing::CaptureScene(driver, *form);
    ASSERT_EQ(scene.width, kWidth);
    ASSERT_EQ(scene.height, kHeight);
    EXPECT_EQ(CheckAndClearLabels(scene, *tree), "");
    EXPECT_TRUE(
        Vcl::Testing::ComparePicture(scene, KelmarTest::TreePath(KELMAR_TEST_DATA "/treeview_scene.png")));
}

// The movable tree with its tool bar shown, "Fonds A" expanded, while a drag of
// "Series 3" hovers over the caption of "Series 1": the bar's faces and glyphs, the
// lines, the selection and the red arrow after "Series 1" exactly.
TEST(OvTreeViewBaseScene, ToolBarAndInsertMarkWhileDragging)
{
    Application->Initialize();
    FormDriver driver;
    ArchiveModel model = ArchiveModel::Sample();
    TOwnedPtr<TForm> form = SceneForm();
    auto* tree = SceneTree<OvVclxTest::TMovableArchiveTree>(*form, model, true);
    tree->NodeOf(u"Fonds A")->Expand(false);
    driver.RunUntilIdle();
    const auto caption = [&](const char16_t* name) {
        const TRect r = tree->NodeOf(name)->DisplayRect(true);
        return TPoint{r.left + 4, (r.top + r.bottom) / 2};
    };
    const TPoint from = caption(u"Series 3");
    driver.Press("frmScene.tree.inner", from);
    driver.MoveTo("frmScene.tree.inner", TPoint{from.x, from.y + 12});
    driver.MoveTo("frmScene.tree.inner", caption(u"Series 1"));
    ASSERT_TRUE(Mouse->IsDragging());
    ASSERT_EQ(tree->InsertMarkNode(), tree->NodeOf(u"Series 1"));

    Picture scene = Vcl::Testing::CaptureScene(driver, *form);
    const TPoint inner = tree->TreeView()->ClientToScreen(TPoint{0, 0});
    const TPoint origin = form->ClientToScreen(TPoint{0, 0});
    EXPECT_EQ(CheckAndClearLabels(scene, *tree, TPoint{inner.x - origin.x, inner.y - origin.y}), "");
    EXPECT_TRUE(Vcl::Testing::ComparePicture(
        scene, KelmarTest::TreePath(KELMAR_TEST_DATA "/treeview_dragscene.png")));
    tree->refuseMoves = true; // the release drops nothing
    driver.Release("frmScene.tree.inner", caption(u"Series 1"));
}

} // namespace
