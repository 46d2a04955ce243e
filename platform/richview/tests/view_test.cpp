// The view: lines and their widths, document coordinates, painting read back pixel by
// pixel, and scrolling.
#include "editor_fixture.h"
#include "editor_scene.h"

#include <kelmar/testing/Png.h>
#include <kelmar/testing/TreePaths.h>
#include <kelmar/testing/Xwd.h>

#include "platform/gdi.h"

namespace {

using namespace RichViewTest;

constexpr std::uint32_t kWhite = 0xFFFFFF;

TEST_F(EditorTest, LinesWrapWithinTheMarginsAndCountFromOne)
{
    std::string pairs;
    for (int i = 0; i < 60; ++i)
        pairs += "x ";
    ed_->AddNL(pairs.c_str(), 0, 0);
    Show();
    ASSERT_EQ(ed_->ClientWidth(), 200);
    ASSERT_GT(ed_->_LineCount(), 1);
    for (int l = 0; l < ed_->_LineCount(); ++l) {
        const Vcl::TRect r = ed_->_LineRect(l);
        EXPECT_GE(r.left, 5) << l;
        EXPECT_LE(r.right - r.left, 190) << l;
    }
    EXPECT_EQ(ed_->GetLineNo(0, 120), ed_->_LineCount());
    EXPECT_EQ(ed_->GetLineNo(0, 1), 1);

    // Without wrapping: one line.
    sheet_->ParaStyles()->Items(0)->SetOptions({rvpaoNoWrap});
    ed_->Format();
    EXPECT_EQ(ed_->GetLineNo(0, 120), 1);
    sheet_->ParaStyles()->Items(0)->SetOptions({});

    // A second paragraph starts below the first one's last line.
    ed_->AddNL("next", 0, 0);
    ed_->Format();
    int left = 0, top = 0;
    ASSERT_TRUE(ed_->GetItemCoords(1, left, top));
    const Vcl::TRect last = ed_->_LineRect(ed_->GetLineNo(0, 120) - 1);
    EXPECT_GE(top, last.bottom);
    EXPECT_EQ(left, 5);

    // A break adds its thickness and 5 pixels above and below.
    const int height = ed_->DocumentHeight();
    ed_->SetSelectionBounds(1, 5, 1, 5);
    ed_->InsertBreak(1, rvbsLine, 0xC0C0C0);
    ed_->Format();
    EXPECT_EQ(ed_->DocumentHeight(), height + 11);
}

TEST_F(EditorTest, PaintingFillsBackgroundsBreaksAndSelectionsExactly)
{
    ed_->AddBreakEx(1, rvbsLine, 0xC0C0C0);
    ed_->AddNL("link", 1, 0);
    ed_->AddNL("plain", 0, 0);
    Show();
    ed_->Repaint();
    WinTest::Pump();
    auto px = Pixels();
    EXPECT_EQ(At(px, 1, 1), kWhite);
    // The break's row at y = top margin + 5, from x = 5 to 194.
    const int y = 5 + 5;
    EXPECT_EQ(At(px, 4, y), kWhite);
    EXPECT_EQ(At(px, 5, y), 0xC0C0C0u);
    EXPECT_EQ(At(px, 194, y), 0xC0C0C0u);
    EXPECT_EQ(At(px, 195, y), kWhite);
    EXPECT_EQ(At(px, 100, y + 1), kWhite);
    // The jump's back colour over its piece's rectangle.
    int left = 0, top = 0;
    ASSERT_TRUE(ed_->GetItemCoords(1, left, top));
    EXPECT_EQ(At(px, left, top), 0xE0E0E0u);
    // The selection in clHighlight.
    ed_->SetSelectionBounds(2, 1, 2, 6);
    ed_->Repaint();
    WinTest::Pump();
    px = Pixels();
    int pl = 0, pt = 0;
    ASSERT_TRUE(ed_->GetItemCoords(2, pl, pt));
    EXPECT_EQ(At(px, pl, pt), static_cast<std::uint32_t>(WinTest::Px(
                                  static_cast<platform::COLORREF>(Vcl::ColorToRGB(Vcl::clHighlight)))));

    // Hovered, the jump takes its hover back colour.
    WinTest::MoveTo({kX + left + 2, kY + top + 2});
    RunQueue();
    WinTest::Pump();
    ed_->Repaint();
    WinTest::Pump();
    EXPECT_EQ(At(Pixels(), left, top), 0x00FF00u);

    // PaintTo: the same pixels at (10, 10) of a bitmap.
    ed_->Deselect();
    WinTest::MoveTo({0, 0});
    RunQueue();
    ed_->Repaint();
    WinTest::Pump();
    px = Pixels();
    const auto bits = PaintToPixels(ed_, 220, 120, 10, 10);
    int differ = 0;
    for (int yy = 0; yy < 100; ++yy)
        for (int xx = 0; xx < 200; ++xx)
            differ += bits[static_cast<std::size_t>((yy + 10) * 220 + xx + 10)] != At(px, xx, yy);
    EXPECT_EQ(differ, 0);
}

// Counts the pieces drawn and leaves them to the handler.
class TDrawRecorder : public Vcl::TObject
{
public:
    std::vector<std::string> calls;
    void Draw(TRVStyle*, const AnsiString& s, Vcl::TCanvas*, int, int, int, int, int, int,
              TRVTextDrawStates states, bool& doDefault)
    {
        calls.push_back(std::string(s.c_str(), static_cast<std::size_t>(s.Length())) +
                        (states.Contains(rvtsItemEnd) ? " end" : ""));
        doDefault = false;
    }
};

TEST_F(EditorTest, AHandlerThatClearsDoDefaultLeavesTheBackgroundAndRedrawOffHoldsTheSurface)
{
    auto draw = Vcl::CreateOwned<TDrawRecorder>();
    sheet_->OnDrawStyleText = {draw.get(), &TDrawRecorder::Draw};
    ed_->AddNL("link", 1, 0);
    ed_->AddNL("ab", 0, -1);
    Show();
    draw->calls.clear();
    ed_->Repaint();
    WinTest::Pump();
    EXPECT_EQ(draw->calls, (std::vector<std::string>{"link end", "ab end"}));
    int left = 0, top = 0;
    ASSERT_TRUE(ed_->GetItemCoords(0, left, top));
    EXPECT_EQ(At(Pixels(), left + 1, top + 1), kWhite);
    sheet_->OnDrawStyleText = nullptr;
    ed_->Repaint();
    WinTest::Pump();
    const auto shown = Pixels();
    EXPECT_EQ(At(shown, left, top), 0xE0E0E0u);

    // Redraw off: an edit leaves the surface until redraw is on and it is invalidated.
    platform::SendMessageW(ed_->Handle(), platform::WM_SETREDRAW, 0, 0);
    ed_->SetSelectionBounds(0, 1, 1, 3);
    ed_->DeleteSelection();
    WinTest::Pump();
    EXPECT_EQ(Pixels(), shown);
    platform::SendMessageW(ed_->Handle(), platform::WM_SETREDRAW, 1, 0);
    ed_->Invalidate();
    WinTest::Pump();
    EXPECT_NE(Pixels(), shown);
}

TEST_F(EditorTest, ScrollingStepsKeepsStillWhenAskedAndKeepsThePositionWhenHidden)
{
    for (int i = 0; i < 30; ++i)
        ed_->AddNL("line", 0, 0);
    ed_->SetVScrollVisible(true);
    ed_->SetVSmallStep(1);
    Show();
    ASSERT_GT(ed_->VScrollMax(), 0);
    platform::SendMessageW(ed_->Handle(), platform::WM_VSCROLL, platform::SB_LINEDOWN, 0);
    EXPECT_EQ(ed_->VScrollPos(), 1);

    // Kept still while the caret goes below the view.
    ed_->ScrollTo(0);
    ed_->State().Include(rvstNoScroll);
    ed_->SetSelectionBounds(29, 1, 29, 1);
    Type(platform::VK_END);
    EXPECT_EQ(ed_->VScrollPos(), 0);
    ed_->State().Exclude(rvstNoScroll);
    Type(platform::VK_HOME);
    int left = 0, top = 0;
    ASSERT_TRUE(ed_->GetItemCoords(29, left, top));
    EXPECT_GT(ed_->VScrollPos(), 0);
    EXPECT_GE(top, ed_->VScrollPos());
    EXPECT_LE(top + (ed_->_LineRect(29).bottom - ed_->_LineRect(29).top),
              ed_->VScrollPos() + ed_->ClientHeight());

    const int pos = ed_->VScrollPos();
    ed_->SetVScrollVisible(false);
    EXPECT_FALSE(ed_->VScrollVisible());
    EXPECT_EQ(ed_->VScrollPos(), pos);
}

} // namespace

namespace {

// The screenshot scene read back on the offscreen platform: the window as composed,
// and its client area through PaintTo.
TEST(EditorSceneTest, TheWindowAndPaintToEqualTheExpectedPicture)
{
    int width = 0, height = 0;
    const auto want =
        KelmarTest::ReadPng(KelmarTest::TreePath(KELMAR_TEST_DATA "/editor.png"), &width, &height);
    ASSERT_EQ(width, RichViewScene::kWidth);
    ASSERT_EQ(height, RichViewScene::kHeight);
    // The picture kept in the test data is the one the generator writes.
    EXPECT_EQ(KelmarTest::PixelDifferences(RichViewScene::Expected(), want, width), "");
    TCustomRichViewEdit* editor = nullptr;
    auto scene = RichViewScene::Make(&editor);
    WinTest::Pump();
    EXPECT_EQ(KelmarTest::PixelDifferences(WinTest::Composed(editor->Handle()), want, width), "");

    const int cw = width - 2, ch = height - 2;
    const auto bits = PaintToPixels(editor, cw, ch, 0, 0);
    std::vector<std::uint32_t> inner;
    for (int y = 1; y <= ch; ++y)
        for (int x = 1; x <= cw; ++x)
            inner.push_back(want[static_cast<std::size_t>(y * width + x)]);
    EXPECT_EQ(KelmarTest::PixelDifferences(bits, inner, cw), "");
}

} // namespace

namespace {

TEST_F(EditorTest, AlignmentPlacesEachLineWithinTheTextWidth)
{
    std::string words;
    for (int i = 0; i < 12; ++i)
        words += "word ";
    ed_->AddNL(words.c_str(), 0, 0);
    Show();
    ASSERT_GT(ed_->_LineCount(), 1);
    // The end of the first line's last word: the offset before its trailing space.
    int end = 1;
    while (ed_->GetLineNo(0, end + 1) == 1)
        ++end;
    const int lastLine = ed_->_LineCount() - 1;
    struct Case
    {
        TRVAlignment alignment;
        int firstLeft;   // of the first line, -1: not checked
        int firstEnd;    // x after its last word, -1: not checked
        bool lastAtLeft; // the last line starts at the margin
    };
    for (const Case c :
         {Case{rvaLeft, 5, -1, true}, Case{rvaRight, -1, 195, false}, Case{rvaJustify, 5, 195, true}}) {
        sheet_->ParaStyles()->Items(0)->SetAlignment(c.alignment);
        ed_->Format();
        int x = 0, top = 0, height = 0;
        ASSERT_TRUE(ed_->_CaretRect(0, 1, x, top, height));
        if (c.firstLeft >= 0) {
            EXPECT_EQ(x, c.firstLeft) << int(c.alignment);
        }
        ASSERT_TRUE(ed_->_CaretRect(0, end, x, top, height));
        if (c.firstEnd >= 0) {
            EXPECT_EQ(x, c.firstEnd) << int(c.alignment);
        }
        EXPECT_EQ(ed_->_LineRect(lastLine).left == 5, c.lastAtLeft) << int(c.alignment);
    }
    // Centred: as much room on either side.
    sheet_->ParaStyles()->Items(0)->SetAlignment(rvaCenter);
    ed_->Clear();
    ed_->AddNL("ab", 0, 0);
    ed_->Format();
    int x = 0, top = 0, height = 0;
    ASSERT_TRUE(ed_->_CaretRect(0, 1, x, top, height));
    int right = 0;
    ASSERT_TRUE(ed_->_CaretRect(0, 3, right, top, height));
    EXPECT_LE(std::abs((x - 5) - (195 - right)), 1);
}

} // namespace
