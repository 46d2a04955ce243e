// The menu styler: a styled popup's pixels, handing the menus back, items added
// later, and the menu bar.
#include "graphics_test_util.h"
#include "menus_capture.h"

#include <platform/vcl/forms.h>
#include <platform/vcl/imglist.h>
#include <platform/vcl/xpmenu.h>

#include <kelmar/testing/WindowPixels.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace Vcl;
using VclGraphicsTest::Filled;
using VclGraphicsTest::PixelsOf;
using VclMenusTest::Capture;
using VclMenusTest::Shot;

constexpr std::uint32_t kBtnFace = 0xF0F0F0;
constexpr std::uint32_t kBtnShadow = 0xA0A0A0;
constexpr std::uint32_t kHighlight = 0x0078D7;
constexpr std::uint32_t kHotFill = 0x80BCEB; // (clHighlight + clWindow + 1) / 2 per channel
constexpr std::uint32_t kWindow = 0xFFFFFF;
// A popup's items start inside its one-pixel frame and two-pixel margin.
constexpr int kEdge = 3;

std::uint32_t At(const Shot& shot, int x, int y)
{
    return shot.pixels[std::size_t(y * shot.width + x)];
}

// The owner of a popup of "&Open" (an image, Ctrl+O), a separator and a disabled
// "Close", and of the styler.
struct Fixture
{
    TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
    TPopupMenu* menu = Create<TPopupMenu>(owner.get());
    TXPMenu* styler = Create<TXPMenu>(owner.get());

    Fixture()
    {
        TCustomImageList* images = Create<TImageList>(owner.get());
        TOwnedPtr<TBitmap> bitmap = Filled(16, 16, clFuchsia);
        bitmap->Canvas()->Brush()->SetColor(clRed);
        bitmap->Canvas()->FillRect(Rect(4, 4, 12, 12));
        images->AddMasked(bitmap.get(), clFuchsia);
        menu->SetImages(images);
        menu->SetAutoHotkeys(maManual);
        menu->Items()->Add({Add("&Open"), Add("-"), Add("Close")});
        menu->Items()->Items(0)->SetImageIndex(0);
        menu->Items()->Items(0)->SetShortCut(TShortCut(scCtrl | 'O'));
        menu->Items()->Items(2)->SetEnabled(false);
    }
    TMenuItem* Add(const char* caption)
    {
        TMenuItem* item = Create<TMenuItem>(owner.get());
        item->SetCaption(caption);
        return item;
    }
};

TEST(XPMenuTest, AStyledPopupHasItsIconColumnSeparatorAndHotItem)
{
    Fixture f;
    EXPECT_EQ(f.styler->IconWidth(), 24);
    EXPECT_TRUE(f.styler->Flat());
    EXPECT_TRUE(f.styler->UseSystemColors());
    EXPECT_EQ(f.styler->Controls(), (TXPControls{xcMainMenu, xcPopupMenu}));
    EXPECT_EQ(std::uint32_t(ColorToRGB(f.styler->SelectColor())), 0xEBBC80u); // a COLORREF: blue high
    f.styler->SetActive(true);
    EXPECT_TRUE(f.menu->OwnerDraw());

    const Shot plain = Capture(f.menu, 0);
    ASSERT_GT(plain.width, 0);
    // 24 high, a 5-pixel separator, 24 again.
    EXPECT_EQ(plain.height, kEdge + 24 + 5 + 24 + kEdge);
    // The icon column beside the image, the text area, the separator's row from
    // IconWidth + 8 on.
    EXPECT_EQ(At(plain, kEdge + 1, kEdge + 1), kBtnFace);
    EXPECT_EQ(At(plain, kEdge + 23, kEdge + 22), kBtnFace);
    EXPECT_EQ(At(plain, kEdge + 24, kEdge + 1), kWindow);
    const int separator = kEdge + 24 + 2;
    EXPECT_EQ(At(plain, kEdge + 31, separator), kWindow);
    for (int x = kEdge + 32; x < plain.width - kEdge; ++x)
        ASSERT_EQ(At(plain, x, separator), kBtnShadow) << x;
    EXPECT_EQ(At(plain, kEdge + 40, separator - 1), kWindow);
    // The image centred in the column: its red square from (4 + 4, 4 + 4).
    EXPECT_EQ(At(plain, kEdge + 8, kEdge + 8), 0xFF0000u);

    const Shot hot = Capture(f.menu, 1);
    ASSERT_EQ(hot.width, plain.width);
    EXPECT_EQ(At(hot, kEdge, kEdge), kHighlight);
    EXPECT_EQ(At(hot, hot.width - kEdge - 1, kEdge + 23), kHighlight);
    EXPECT_EQ(At(hot, kEdge + 1, kEdge + 1), kHotFill);
    EXPECT_EQ(At(hot, kEdge + 26, kEdge + 2), kHotFill);
    // The disabled item is never hot: Down went to the first item only.
    EXPECT_EQ(At(hot, kEdge + 1, kEdge + 30), kBtnFace);
}

TEST(XPMenuTest, InactiveTheMenuIsTheStandInsAgain)
{
    Fixture styled;
    Fixture unstyled;
    styled.styler->SetActive(true);
    styled.styler->SetActive(false);
    EXPECT_FALSE(styled.menu->OwnerDraw());
    EXPECT_FALSE(bool(styled.menu->Items()->Items(0)->OnAdvancedDrawItem));
    const Shot a = Capture(styled.menu);
    const Shot b = Capture(unstyled.menu);
    ASSERT_GT(a.width, 0);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.pixels, b.pixels);
}

// An item made after activation: with AutoDetect styled at once, without it once
// InitComponent styles its menu again. The icon column is red here, so that it
// cannot be the stand-in's.
TEST(XPMenuTest, LaterItemsAreStyledWithAutoDetectOrByInitComponent)
{
    for (bool autoDetect : {true, false}) {
        Fixture f;
        f.styler->SetUseSystemColors(false);
        f.styler->SetIconBackColor(clRed);
        f.styler->SetAutoDetect(autoDetect);
        f.styler->SetActive(true);
        f.menu->Items()->Add(f.Add("&Later"));
        const int row = kEdge + 24 + 5 + 24 + 1; // inside the new item's icon column
        const Shot first = Capture(f.menu, 0);
        ASSERT_GT(first.height, row) << autoDetect;
        EXPECT_EQ(At(first, kEdge + 1, row) == 0xFF0000u, autoDetect) << autoDetect;
        f.styler->InitComponent(f.menu);
        const Shot again = Capture(f.menu, 0);
        EXPECT_EQ(At(again, kEdge + 1, row), 0xFF0000u) << autoDetect;
    }
}

// The icon column's gradient (from Color at its left to IconBackColor) and the
// dimmed image (its colours half toward IconBackColor, unless selected), drawn
// straight onto a bitmap.
TEST(XPMenuTest, GradientAndDimmedIconsFollowTheirRule)
{
    Fixture f;
    f.styler->SetUseSystemColors(false);
    f.styler->SetColor(clWhite);
    f.styler->SetIconBackColor(clBlack);
    f.styler->SetActive(true);
    TMenuItem* open = f.menu->Items()->Items(0);
    const auto draw = [&](TOwnerDrawState state) {
        TOwnedPtr<TBitmap> surface = Filled(120, 24, clFuchsia);
        open->DrawItem_(surface->Canvas(), Rect(0, 0, 120, 24), state);
        return PixelsOf(*surface);
    };
    f.styler->SetGradient(true);
    std::vector<std::uint32_t> row = draw({});
    // 255 + (0 - 255) * x / 24, for x = 0, 12, 23, on a row outside the image.
    EXPECT_EQ(row[0], 0xFFFFFFu);
    EXPECT_EQ(row[12], 0x808080u);
    EXPECT_EQ(row[23], 0x0B0B0Bu);
    EXPECT_EQ(row[24], 0xFFFFFFu);
    f.styler->SetGradient(false);
    f.styler->SetDimmedIcons(true);
    // The red square at (8, 8) of the image at (4, 4): (255 + 0 + 1) / 2 and (0 + 0 + 1) / 2.
    EXPECT_EQ(draw({})[std::size_t(12 * 120 + 12)], 0x800000u);
    EXPECT_EQ(draw({odSelected})[std::size_t(12 * 120 + 12)], 0xFF0000u);
}

// The bar's items: with DrawMenuBar in MenuBarColor, the hot one filled and framed;
// without it the stand-in's own bar item.
TEST(XPMenuTest, TheMenuBarIsDrawnByTheStylerOnlyWithDrawMenuBar)
{
    TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
    TMainMenu* menu = Create<TMainMenu>(owner.get());
    TMenuItem* file = Create<TMenuItem>(owner.get());
    file->SetCaption("&File");
    menu->Items()->Add(file);
    TXPMenu* styler = Create<TXPMenu>(owner.get());
    styler->SetUseSystemColors(false);
    styler->SetMenuBarColor(clLime);
    styler->SetSelectColor(clYellow);
    styler->SetSelectBorderColor(clBlue);
    styler->SetActive(true);
    const auto draw = [&](TOwnerDrawState state) {
        TOwnedPtr<TBitmap> surface = Filled(60, 20, clBlack);
        file->DrawItem_(surface->Canvas(), Rect(0, 0, 60, 20), state);
        return PixelsOf(*surface);
    };
    std::vector<std::uint32_t> bar = draw({});
    EXPECT_NE(bar[1], 0x00FF00u);
    styler->SetDrawMenuBar(true);
    bar = draw({});
    EXPECT_EQ(bar[1], 0x00FF00u);
    EXPECT_EQ(bar[59 + 19 * 60], 0x00FF00u);
    bar = draw({odSelected});
    EXPECT_EQ(bar[0], 0x0000FFu);
    EXPECT_EQ(bar[1 + 60], 0xFFFF00u);
}

// The form's own bar: with DrawMenuBar its whole background (beyond the items too)
// in MenuBarColor while the styler is active, the stand-in's again once it is not.
TEST(XPMenuTest, TheFormsBarIsFilledWithMenuBarColorWhileTheStylerDrawsIt)
{
    TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
    TForm* form = CreateNew<TForm>(owner.get());
    form->SetBounds(20, 20, 300, 200);
    TMainMenu* menu = Create<TMainMenu>(form);
    TMenuItem* file = Create<TMenuItem>(form);
    file->SetCaption("&File");
    menu->Items()->Add(file);
    form->SetMenu(menu);
    TXPMenu* styler = Create<TXPMenu>(form);
    styler->SetUseSystemColors(false);
    styler->SetMenuBarColor(clLime);
    styler->SetDrawMenuBar(true);
    form->Show();
    WinTest::Pump();
    // A pixel of the bar right of its items: the bar's row lies just above the client.
    const auto barPixel = [&] {
        platform::RECT window{}, client{};
        platform::GetWindowRect(form->Handle(), &window);
        platform::GetClientRect(form->Handle(), &client);
        platform::POINT origin{0, 0};
        platform::ClientToScreen(form->Handle(), &origin);
        const int width = window.right - window.left;
        const int x = origin.x - window.left + client.right - 10;
        const int y = origin.y - window.top - 10;
        return KelmarTest::WindowPixels(form->Handle(), true)[std::size_t(y * width + x)];
    };
    const std::uint32_t own = barPixel();
    EXPECT_NE(own, 0x00FF00u);
    styler->SetActive(true);
    WinTest::Pump();
    EXPECT_EQ(barPixel(), 0x00FF00u);
    styler->SetActive(false);
    WinTest::Pump();
    EXPECT_EQ(barPixel(), own);
}

} // namespace
