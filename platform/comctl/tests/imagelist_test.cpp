// Image lists: adding images, masks, editing, errors and the drawing styles, drawn on
// memory device contexts and compared pixel by pixel.
#include "imagelist_test_util.h"

#include <gtest/gtest.h>

#include <platform/syserror.h>

using namespace ComctlTest;

namespace {

// A list of the two squares of the magenta fixture, added with AddMasked.
struct TwoSquares
{
    // The strip is 32 x 16, so a single AddMasked call adds two 16 x 16 images and returns the
    // index of the first. The list keeps its own copy of the pixels, which is why the bitmap can
    // be deleted right after the call.
    TwoSquares()
    {
        HBITMAP bitmap = Squares(2);
        list = ImageList_Create(16, 16, ILC_MASK | ILC_COLOR24, 0, 4);
        first = ImageList_AddMasked(list, bitmap, kMagenta);
        DeleteObject(bitmap);
    }
    // The list's strip bitmaps go with it, so handles taken from ImageList_GetImageInfo may be
    // used only while the fixture is in scope.
    ~TwoSquares() { ImageList_Destroy(list); }
    HIMAGELIST list;
    int first;
};

// Tells whether (x, y) lies in the 8 x 8 square of a cell whose top-left corner is (left, top), in
// surface or strip coordinates alike. With left = 10 the square covers x = 14 to 21; the upper
// bounds are exclusive.
bool InSquare(int x, int y, int left, int top)
{
    return x >= left + 4 && x < left + 12 && y >= top + 4 && y < top + 12;
}

TEST(ImageListMasks, MagentaBecomesTheMaskInEveryStyle)
{
    TwoSquares f;
    EXPECT_EQ(f.first, 0);
    EXPECT_EQ(ImageList_GetImageCount(f.list), 2);
    // One drawing style with the list's background colour, and the colours then expected on the
    // square and on the rest of the 16 x 16 cell. The two are given apart because the style and
    // the background decide what happens to masked pixels.
    struct Case
    {
        const char* name;
        UINT style;
        COLORREF bk;
        std::uint32_t square, around;
    } const cases[] = {
        {"transparent", ILD_TRANSPARENT, CLR_NONE, 0xFF0000, Px(kFace)},
        {"normal without a background", ILD_NORMAL, CLR_NONE, 0xFF0000, Px(kFace)},
        {"normal on white", ILD_NORMAL, RGB(255, 255, 255), 0xFF0000, 0xFFFFFF},
        {"transparent ignores the background", ILD_TRANSPARENT, RGB(255, 255, 255), 0xFF0000, Px(kFace)},
        {"mask", ILD_MASK, CLR_NONE, 0x000000, 0xFFFFFF},
        // (255 + 0) / 2, (0 + 120) / 2, (0 + 215) / 2 with COLOR_HIGHLIGHT (0, 120, 215)
        {"blend50", ILD_BLEND50, CLR_NONE, Px(RGB(127, 60, 107)), Px(kFace)},
        // (3 * 255 + 0) / 4, (0 + 120) / 4, (0 + 215) / 4
        {"blend25", ILD_BLEND25, CLR_NONE, Px(RGB(191, 30, 53)), Px(kFace)},
        {"image without its mask", ILD_IMAGE, CLR_NONE, 0xFF0000, 0x000000},
    };
    // The blended colours in the table are worked out from this highlight colour, so the test
    // stops here if the system has another one rather than failing pixel by pixel.
    ASSERT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(0, 120, 215));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one list, so the background is set in each round, CLR_NONE included;
        // otherwise the white of one case would carry over into the next.
        ImageList_SetBkColor(f.list, c.bk);
        Surface s(40, 40, kFace);
        // Drawing at (10, 10) on a 40 x 40 surface leaves a margin on all four sides, so a draw
        // that writes outside its cell is caught as well.
        ASSERT_TRUE(ImageList_Draw(f.list, 1, s.dc, 10, 10, c.style));
        const auto px = s.Pixels();
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) {
                // The image covers 10 to 25 in both directions. Outside it the surface must keep
                // its fill whatever the style.
                const bool inImage = x >= 10 && x < 26 && y >= 10 && y < 26;
                const std::uint32_t want = !inImage                 ? Px(kFace)
                                           : InSquare(x, y, 10, 10) ? c.square
                                                                    : c.around;
                // The pixels come as one run, top row first, so (14, 14) is at 14 * 40 + 14 = 574.
                // The assertion ends the test at the first wrong pixel instead of reporting up to
                // 1600 of them.
                ASSERT_EQ(px[std::size_t(y * 40 + x)], want) << x << ", " << y;
            }
    }
}

// Looks at the list's own bitmaps instead of a draw: a masked pixel must be white in the mask and
// black in the image, a shown pixel black in the mask with its colour in the image.
TEST(ImageListMasks, StoredImageIsBlackWhereItWasMagenta)
{
    TwoSquares f;
    IMAGEINFO info{};
    ASSERT_TRUE(ImageList_GetImageInfo(f.list, 1, &info));
    // The images lie side by side in one strip, so image 1 starts at x = 16 and its right edge,
    // 32, is exclusive.
    EXPECT_EQ(info.rcImage.left, 16);
    EXPECT_EQ(info.rcImage.top, 0);
    EXPECT_EQ(info.rcImage.right, 32);
    EXPECT_EQ(info.rcImage.bottom, 16);
    BITMAP bm{};
    // The real strip size is asked for because the strip may hold spare room beyond the two
    // images.
    ASSERT_EQ(GetObjectW(info.hbmImage, sizeof bm, &bm), int(sizeof bm));
    const auto image = GdiTest::ReadPixels(info.hbmImage, bm.bmWidth, bm.bmHeight);
    const auto mask = GdiTest::ReadPixels(info.hbmMask, bm.bmWidth, bm.bmHeight);
    for (int y = 0; y < 16; ++y)
        for (int x = 16; x < 32; ++x) {
            // The row step is the width of the whole strip, not of one image. Stepping by 16 or 32
            // would read the wrong rows in a strip with spare cells.
            const std::size_t at = std::size_t(y * bm.bmWidth + x);
            const bool square = InSquare(x, y, 16, 0);
            // The top byte is dropped before comparing, as only the red, green and blue parts are
            // of interest here.
            EXPECT_EQ(image[at] & 0xFFFFFF, square ? 0xFF0000u : 0u) << x << ", " << y;
            EXPECT_EQ(mask[at] & 0xFFFFFF, square ? 0u : 0xFFFFFFu) << x << ", " << y;
        }
}

// A pixel of the image that shows and has the colour the draw would use for the
// pixels it leaves alone still shows.
TEST(ImageListMasks, ShownPixelsOfAnyColourShow)
{
    // A 4 x 1 image is enough, one pixel per situation: black shown, magenta shown, green shown
    // and green masked.
    HIMAGELIST list = ImageList_Create(4, 1, ILC_MASK, 1, 1);
    HBITMAP image = Bitmap(4, 1, [](int x, int) {
        return x == 0 ? 0x000000u : x == 1 ? 0xFF00FFu : 0x00FF00u;
    });
    // White hides and black shows, so just the last pixel is hidden. An explicit mask with
    // ImageList_Add is used because AddMasked would turn the magenta pixel into a masked one.
    HBITMAP mask = Bitmap(4, 1, [](int x, int) { return x == 3 ? 0xFFFFFFu : 0u; });
    ASSERT_EQ(ImageList_Add(list, image, mask), 0);
    EXPECT_EQ(Drawn(list, 0, ILD_TRANSPARENT),
              (std::vector<std::uint32_t>{0, 0xFF00FF, 0x00FF00, Px(kFace)}));
    DeleteObject(image);
    DeleteObject(mask);
    ImageList_Destroy(list);
}

// The number of images added is the bitmap's width divided by 16, rounded down: 24 gives 1, 48
// gives 3, and 8 gives none, which is a failure with index -1.
TEST(ImageListAdd, WideBitmapsAddWholeImagesOnly)
{
    struct Case
    {
        int width;
        int index, count;
    } const cases[] = {{24, 0, 1}, {48, 0, 3}, {16, 0, 1}, {8, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32, 0, 1);
        // Each pixel holds its own x as its colour, so a drawn pixel tells which column of the
        // bitmap it came from.
        HBITMAP bitmap = Bitmap(c.width, 16, [](int x, int) { return std::uint32_t(x); });
        SetLastError(0);
        EXPECT_EQ(ImageList_Add(list, bitmap, nullptr), c.index);
        EXPECT_EQ(ImageList_GetImageCount(list), c.count);
        // The last error is examined just for the failing width; a successful call is not held to
        // leave it at 0.
        if (c.index < 0) {
            EXPECT_EQ(GetLastError(), 87u);
        }
        // Element 5 is pixel (5, 0) of the draw. For image 2 of the 48 wide bitmap it must be 16 *
        // 2 + 5 = 37, which proves that the cells are cut at multiples of 16.
        for (int i = 0; i < c.count; ++i)
            EXPECT_EQ(Drawn(list, i, ILD_NORMAL)[5], std::uint32_t(16 * i + 5));
        DeleteObject(bitmap);
        ImageList_Destroy(list);
    }
}

// The list is created with room for one image and a growth step of one, then receives one and
// three images, so it has to grow while keeping the earlier ones in place.
TEST(ImageListAdd, IndexesFollowAndListsGrow)
{
    HIMAGELIST list = ImageList_Create(16, 16, ILC_MASK, 1, 1);
    HBITMAP red = Squares(1), green = Squares(3, 0x00FF00);
    EXPECT_EQ(ImageList_AddMasked(list, red, kMagenta), 0);
    EXPECT_EQ(ImageList_AddMasked(list, green, CLR_DEFAULT), 1); // the top-left pixel's colour
    EXPECT_EQ(ImageList_GetImageCount(list), 4);
    // Index 5 * 16 + 5 is pixel (5, 5), inside the square at 4 to 11. The same probe serves in
    // many of the tests below.
    EXPECT_EQ(Drawn(list, 0, ILD_TRANSPARENT)[5 * 16 + 5], 0xFF0000u);
    EXPECT_EQ(Drawn(list, 3, ILD_TRANSPARENT)[5 * 16 + 5], 0x00FF00u);
    // The corner shows the face colour, so the magenta found through CLR_DEFAULT became the mask
    // for the last image of the strip too, not just for the first.
    EXPECT_EQ(Drawn(list, 3, ILD_TRANSPARENT)[0], Px(kFace));
    DeleteObject(red);
    DeleteObject(green);
    ImageList_Destroy(list);
}

TEST(ImageListErrors, BadSizesHandlesAndIndexesFailWith87)
{
    // The first element names the pair type and the braced ones after it follow. A zero or
    // negative side must be refused in either direction.
    for (auto size : {std::pair{0, 16}, {16, 0}, {-1, 16}}) {
        SetLastError(0);
        EXPECT_EQ(ImageList_Create(size.first, size.second, ILC_MASK, 1, 1), nullptr);
        EXPECT_EQ(GetLastError(), 87u);
    }
    TwoSquares f;
    // The handle is kept on purpose after the list is destroyed, so the table can show that a dead
    // handle is recognised and refused.
    HIMAGELIST gone = ImageList_Create(16, 16, 0, 1, 1);
    ASSERT_TRUE(ImageList_Destroy(gone));
    Surface s(16, 16, kFace);
    IMAGEINFO info{};
    int cx = 0, cy = 0;
    // A call with its own test for failure, since the functions report it differently: false,
    // zero, -1, a null handle or CLR_NONE. Each lambda returns true when its call failed as it has
    // to.
    struct Case
    {
        const char* name;
        std::function<bool()> fails;
    } const cases[] = {
        {"destroy twice", [&] { return !ImageList_Destroy(gone); }},
        {"count of a destroyed list", [&] { return ImageList_GetImageCount(gone) == 0; }},
        {"size of a destroyed list", [&] { return !ImageList_GetIconSize(gone, &cx, &cy); }},
        {"draw of a destroyed list", [&] { return !ImageList_Draw(gone, 0, s.dc, 0, 0, 0); }},
        {"add to a destroyed list", [&] { return ImageList_AddMasked(gone, nullptr, 0) == -1; }},
        {"unknown handle",
         [&] { return ImageList_GetBkColor(reinterpret_cast<HIMAGELIST>(0x5eed)) == CLR_NONE; }},
        {"draw past the end", [&] { return !ImageList_Draw(f.list, 2, s.dc, 0, 0, 0); }},
        {"draw before the start", [&] { return !ImageList_Draw(f.list, -1, s.dc, 0, 0, 0); }},
        {"remove past the end", [&] { return !ImageList_Remove(f.list, 5); }},
        {"replace past the end", [&] { return !ImageList_Replace(f.list, 2, nullptr, nullptr); }},
        {"info past the end", [&] { return !ImageList_GetImageInfo(f.list, 2, &info); }},
        {"icon past the end", [&] { return ImageList_GetIcon(f.list, 2, 0) == nullptr; }},
        {"overlay 5", [&] { return !ImageList_SetOverlayImage(f.list, 0, 5); }},
        {"overlay of a missing image", [&] { return !ImageList_SetOverlayImage(f.list, 2, 1); }},
        {"copy between lists", [&] { return !ImageList_Copy(f.list, 0, gone, 0, ILCF_MOVE); }},
        {"icon size 0", [&] { return !ImageList_SetIconSize(f.list, 0, 16); }},
        {"add no bitmap", [&] { return ImageList_Add(f.list, nullptr, nullptr) == -1; }},
    };
    for (const Case& c : cases) {
        // Cleared before each case; without this the 87 left by the case before would satisfy the
        // check.
        SetLastError(0);
        EXPECT_TRUE(c.fails()) << c.name;
        EXPECT_EQ(GetLastError(), 87u) << c.name;
    }
    // Index 2 is the first one past the end of this list. None of the refused edits may have added
    // or removed an image.
    EXPECT_EQ(ImageList_GetImageCount(f.list), 2);
    for (std::uint32_t p : s.Pixels())
        ASSERT_EQ(p, Px(kFace)); // the failed draws drew nothing
}

// Three images told apart by the colour of their square.
struct Three
{
    // Starts with an empty list and adds the images one by one, so their indexes follow kColours:
    // red 0, green 1, blue 2.
    Three()
    {
        list = ImageList_Create(16, 16, ILC_MASK, 0, 2);
        for (std::uint32_t colour : kColours) {
            HBITMAP bitmap = Squares(1, colour);
            ImageList_AddMasked(list, bitmap, kMagenta);
            DeleteObject(bitmap);
        }
    }
    ~Three() { ImageList_Destroy(list); }
    // The colour of each image's square, in order.
    std::vector<std::uint32_t> Order(HIMAGELIST of = nullptr) const
    {
        // With no argument the fixture's own list is read; a test passes another handle to compare
        // a duplicate. A blank image comes back as the face colour, because nothing is drawn over
        // the surface's fill.
        of = of ? of : list;
        std::vector<std::uint32_t> out;
        for (int i = 0; i < ImageList_GetImageCount(of); ++i)
            out.push_back(Drawn(of, i, ILD_TRANSPARENT)[5 * 16 + 5]);
        return out;
    }
    static constexpr std::uint32_t kColours[3] = {0xFF0000, 0x00FF00, 0x0000FF};
    HIMAGELIST list;
};
using Colours = std::vector<std::uint32_t>;

TEST(ImageListEdit, RemoveCopySwapCountAndSize)
{
    {
        Three t;
        // Removing the first image moves the others down by one. The index -1 then empties the
        // list.
        ASSERT_TRUE(ImageList_Remove(t.list, 0));
        EXPECT_EQ(t.Order(), (Colours{0x00FF00, 0x0000FF}));
        ASSERT_TRUE(ImageList_Remove(t.list, -1));
        EXPECT_EQ(ImageList_GetImageCount(t.list), 0);
    }
    {
        Three t;
        // The destination comes before the source: image 2 is copied over image 0, and despite the
        // flag's name the source stays, so blue appears twice and the count is still 3.
        ASSERT_TRUE(ImageList_Copy(t.list, 0, t.list, 2, ILCF_MOVE));
        EXPECT_EQ(t.Order(), (Colours{0x0000FF, 0x00FF00, 0x0000FF}));
        // Swapping 0 and 1 turns blue, green, blue into green, blue, blue.
        ASSERT_TRUE(ImageList_Copy(t.list, 0, t.list, 1, ILCF_SWAP));
        EXPECT_EQ(t.Order(), (Colours{0x00FF00, 0x0000FF, 0x0000FF}));
    }
    {
        Three t;
        ASSERT_TRUE(ImageList_SetImageCount(t.list, 4));
        EXPECT_EQ(t.Order(), (Colours{0xFF0000, 0x00FF00, 0x0000FF, Px(kFace)})); // the new one is blank
        ASSERT_TRUE(ImageList_SetImageCount(t.list, 1));
        EXPECT_EQ(t.Order(), (Colours{0xFF0000}));
    }
    {
        Three t;
        // A new size cannot hold the old pixels, so setting it empties the list; the count must be
        // 0 and the new size readable.
        ASSERT_TRUE(ImageList_SetIconSize(t.list, 24, 8));
        EXPECT_EQ(ImageList_GetImageCount(t.list), 0);
        int cx = 0, cy = 0;
        ASSERT_TRUE(ImageList_GetIconSize(t.list, &cx, &cy));
        EXPECT_EQ(std::pair(cx, cy), std::pair(24, 8));
    }
}

TEST(ImageListEdit, ReplaceAndDuplicateStandApart)
{
    Three t;
    // The duplicate is taken before the edit. If the two lists shared their bitmaps, the white
    // image would show up in the copy as well.
    HIMAGELIST copy = ImageList_Duplicate(t.list);
    ASSERT_NE(copy, nullptr);
    HBITMAP white = Bitmap(16, 16, [](int, int) { return 0xFFFFFFu; });
    ASSERT_TRUE(ImageList_Replace(t.list, 1, white, nullptr));
    EXPECT_EQ(t.Order(), (Colours{0xFF0000, 0xFFFFFF, 0x0000FF}));
    EXPECT_EQ(Drawn(t.list, 1, ILD_TRANSPARENT)[0], 0xFFFFFFu); // no mask bitmap: every pixel shows
    EXPECT_EQ(t.Order(copy), (Colours{0xFF0000, 0x00FF00, 0x0000FF}));
    DeleteObject(white);
    ImageList_Destroy(copy);
}

TEST(ImageListIcons, IconsCarryImageAndMaskBothWays)
{
    TwoSquares f;
    HICON icon = ImageList_GetIcon(f.list, 1, ILD_NORMAL);
    ASSERT_NE(icon, nullptr);
    HIMAGELIST other = ImageList_Create(16, 16, ILC_MASK, 0, 1);
    EXPECT_EQ(ImageList_AddIcon(other, icon), 0);
    // Replacing at index 0 returns 0, the index it wrote, and adds no second image.
    EXPECT_EQ(ImageList_ReplaceIcon(other, 0, icon), 0);
    // Comparing a transparent draw and a mask draw covers both halves of the icon: its colours,
    // and which of its pixels are hidden.
    EXPECT_EQ(Drawn(other, 0, ILD_TRANSPARENT), Drawn(f.list, 1, ILD_TRANSPARENT));
    EXPECT_EQ(Drawn(other, 0, ILD_MASK), Drawn(f.list, 1, ILD_MASK));
    Surface s(16, 16, kFace);
    // Width and height 0 without DI_DEFAULTSIZE mean the icon's own size, 16 x 16 here, so the
    // result can be compared with the list's draw directly.
    ASSERT_TRUE(DrawIconEx(s.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(s.Pixels(), Drawn(f.list, 1, ILD_TRANSPARENT));
    DestroyIcon(icon);
    ImageList_Destroy(other);
}

TEST(ImageListDraw, SizesColoursAndClipping)
{
    TwoSquares f;
    // dx, dy other than 0 draw the top-left part, never more than the image.
    Surface part(40, 40, kFace);
    // Asks for 6 x 30 of a 16 x 16 image: the width is cut to 6 and the height limited to 16. The
    // blue background is given to the call itself and fills the masked pixels in that part.
    ASSERT_TRUE(ImageList_DrawEx(f.list, 0, part.dc, 0, 0, 6, 30, RGB(0, 0, 255), CLR_NONE, ILD_NORMAL));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool drawn = x < 6 && y < 16;
            const std::uint32_t want = !drawn ? Px(kFace) : InSquare(x, y, 0, 0) ? 0xFF0000 : 0x0000FF;
            ASSERT_EQ(part.At(x, y), want) << x << ", " << y;
        }
    // DrawEx's own colours: a foreground blends, CLR_NONE blends with the destination.
    Surface blended(16, 16, kFace);
    ASSERT_TRUE(ImageList_DrawEx(f.list, 0, blended.dc, 0, 0, 0, 0, CLR_NONE, RGB(0, 0, 255), ILD_BLEND50));
    // The square's red is averaged with the given foreground: (255 + 0) / 2 = 127 for red, 0 for
    // green, (0 + 255) / 2 = 127 for blue.
    EXPECT_EQ(blended.At(5, 5), Px(RGB(127, 0, 127)));
    Surface ground(16, 16, kFace);
    ASSERT_TRUE(ImageList_DrawEx(f.list, 0, ground.dc, 0, 0, 0, 0, CLR_NONE, CLR_NONE, ILD_BLEND50));
    EXPECT_EQ(ground.At(5, 5), Px(RGB(247, 120, 120))); // (255 + 240) / 2, 240 / 2, 240 / 2
    EXPECT_EQ(ground.At(0, 0), Px(kFace));
    // Drawing keeps to the device context's clip region.
    Surface clipped(16, 16, kFace);
    // The right edge of the clip is exclusive, so x = 5 is the last column drawn. Both probes lie
    // in the red square and differ just in which side of the edge they are on.
    IntersectClipRect(clipped.dc, 0, 0, 6, 16);
    ASSERT_TRUE(ImageList_Draw(f.list, 0, clipped.dc, 0, 0, ILD_TRANSPARENT));
    EXPECT_EQ(clipped.At(5, 5), 0xFF0000u);
    EXPECT_EQ(clipped.At(6, 5), Px(kFace));
}

// Drawing the same image twice shows what it holds at the second draw, however it
// changed in between: through the list's calls or on its strip's own handle.
TEST(ImageListDraw, RepeatedDrawsShowEveryChange)
{
    TwoSquares f;
    // This draw comes before any change, so that a result kept from it would be noticed when the
    // image is drawn again.
    EXPECT_EQ(Drawn(f.list, 0, ILD_TRANSPARENT)[5 * 16 + 5], 0xFF0000u);
    HBITMAP green = Squares(1, 0x00FF00);
    ASSERT_TRUE(ImageList_Replace(f.list, 0, green, nullptr));
    EXPECT_EQ(Drawn(f.list, 0, ILD_TRANSPARENT)[5 * 16 + 5], 0x00FF00u);
    EXPECT_EQ(Drawn(f.list, 0, ILD_TRANSPARENT)[0], 0xFF00FFu); // no mask bitmap: all of it shows
    IMAGEINFO info{};
    ASSERT_TRUE(ImageList_GetImageInfo(f.list, 0, &info));
    HDC dc = CreateCompatibleDC(nullptr);
    // The strip bitmap is selected into a device context here and taken out again before the next
    // draw, because a bitmap can be selected into one device context at a time.
    HGDIOBJ old = SelectObject(dc, info.hbmImage);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    const RECT cell{0, 0, 16, 16};
    FillRect(dc, &cell, blue);
    SelectObject(dc, old);
    EXPECT_EQ(Drawn(f.list, 0, ILD_TRANSPARENT)[5 * 16 + 5], 0x0000FFu);
    old = SelectObject(dc, info.hbmMask);
    // White over image 0's cell of the mask hides the whole image, although its pixels are still
    // blue; the draw must leave the face untouched.
    FillRect(dc, &cell, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SelectObject(dc, old);
    EXPECT_EQ(Drawn(f.list, 0, ILD_TRANSPARENT)[5 * 16 + 5], Px(kFace));
    DeleteObject(blue);
    DeleteDC(dc);
    // A list without a mask changes its pixels alone.
    HIMAGELIST plain = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    HBITMAP red = Squares(1);
    ASSERT_EQ(ImageList_Add(plain, red, nullptr), 0);
    EXPECT_EQ(Drawn(plain, 0, ILD_NORMAL)[5 * 16 + 5], 0xFF0000u);
    ASSERT_TRUE(ImageList_Replace(plain, 0, green, nullptr));
    EXPECT_EQ(Drawn(plain, 0, ILD_NORMAL)[5 * 16 + 5], 0x00FF00u);
    ImageList_Destroy(plain);
    DeleteObject(red);
    DeleteObject(green);
}

// A 16 x 16 draw on the face: `square` on (4, 4) ... (11, 11), `around` elsewhere.
std::vector<std::uint32_t> Cell(std::uint32_t square, std::uint32_t around = Px(kFace))
{
    std::vector<std::uint32_t> px(16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            px[std::size_t(y * 16 + x)] = InSquare(x, y, 0, 0) ? square : around;
    return px;
}

// Draws of one list's images in turn, each image composed once for the mode: a change
// of image B shows in B's next draw and leaves A's alone, whether made through the
// list's calls or on the strips' own handles; a draw in another mode between them
// changes neither.
TEST(ImageListDraw, ImagesDrawnInTurnShowTheirOwnChanges)
{
    TwoSquares f;
    // Both images are drawn first, so that each has been shown in this mode before image 1 is
    // changed.
    EXPECT_EQ(Drawn(f.list, 0, ILD_TRANSPARENT), Cell(0xFF0000));
    EXPECT_EQ(Drawn(f.list, 1, ILD_TRANSPARENT), Cell(0xFF0000));
    HBITMAP green = Squares(1, 0x00FF00);
    ASSERT_TRUE(ImageList_Replace(f.list, 1, green, nullptr));
    DeleteObject(green);
    EXPECT_EQ(Drawn(f.list, 0, ILD_TRANSPARENT), Cell(0xFF0000));
    EXPECT_EQ(Drawn(f.list, 1, ILD_TRANSPARENT), Cell(0x00FF00, 0xFF00FF)); // no mask bitmap: all shows
    // A draw in mask mode comes between two transparent ones; image 1 must look the same after it
    // as before.
    EXPECT_EQ(Drawn(f.list, 0, ILD_MASK), Cell(0, 0xFFFFFF));
    EXPECT_EQ(Drawn(f.list, 1, ILD_TRANSPARENT), Cell(0x00FF00, 0xFF00FF));

    // Through the handles: image 1's cell (16 ... 31) of each strip, A drawn between.
    IMAGEINFO info{};
    ASSERT_TRUE(ImageList_GetImageInfo(f.list, 0, &info));
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, info.hbmMask);
    // In strip coordinates image 1 starts at x = 16, so its square runs from 16 + 4 = 20 to 16 +
    // 12 = 28, the right and bottom edges being exclusive.
    const RECT square{20, 4, 28, 12}; // image 1's square masked
    FillRect(dc, &square, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SelectObject(dc, old);
    EXPECT_EQ(Drawn(f.list, 0, ILD_TRANSPARENT), Cell(0xFF0000));
    EXPECT_EQ(Drawn(f.list, 1, ILD_TRANSPARENT), Cell(Px(kFace), 0xFF00FF));
    old = SelectObject(dc, info.hbmImage);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    const RECT whole{16, 0, 32, 16};
    FillRect(dc, &whole, blue);
    SelectObject(dc, old);
    DeleteObject(blue);
    DeleteDC(dc);
    EXPECT_EQ(Drawn(f.list, 0, ILD_TRANSPARENT), Cell(0xFF0000));
    // The whole cell was painted blue, but the mask still hides the square from the step before,
    // so blue appears around it and the face within it.
    EXPECT_EQ(Drawn(f.list, 1, ILD_TRANSPARENT), Cell(Px(kFace), 0x0000FF));
    EXPECT_EQ(Drawn(f.list, 1, ILD_MASK), Cell(0xFFFFFF, 0));
}

TEST(ImageListOverlays, OverlayShowsItsUnmaskedPixelsOverTheImage)
{
    HIMAGELIST list = ImageList_Create(16, 16, ILC_MASK, 3, 1);
    // One strip holds the three parts the test needs: an image that is shown entirely, one that is
    // hidden entirely, and the overlay with a 4 x 4 blue corner.
    HBITMAP strip = Bitmap(48, 16, [](int x, int y) -> std::uint32_t {
        const int cx = x % 16;
        if (x < 16)
            return 0x00FF00; // image 0: green all over
        if (x < 32)
            return 0xFF00FF;                          // image 1: nothing shows
        return cx < 4 && y < 4 ? 0x0000FF : 0xFF00FF; // image 2: a blue corner
    });
    ASSERT_EQ(ImageList_AddMasked(list, strip, kMagenta), 0);
    // Image 2 becomes overlay number 1. Overlay numbers start at 1 and reach a draw through
    // INDEXTOOVERLAYMASK in the style.
    ASSERT_TRUE(ImageList_SetOverlayImage(list, 2, 1));
    for (UINT style : {ILD_TRANSPARENT, ILD_NORMAL}) {
        const auto px = Drawn(list, 0, style | INDEXTOOVERLAYMASK(1));
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(px[std::size_t(y * 16 + x)], x < 4 && y < 4 ? 0x0000FFu : 0x00FF00u)
                    << x << ", " << y;
    }
    // Over an image that shows nothing, the overlay alone shows; overlay 2 is unset.
    const auto over = Drawn(list, 1, ILD_TRANSPARENT | INDEXTOOVERLAYMASK(1));
    // Image 1 is masked everywhere, so the blue corner is the overlay's and the face at (5, 5)
    // shows that the overlay's own masked pixels stay clear.
    EXPECT_EQ(over[0], 0x0000FFu);
    EXPECT_EQ(over[5 * 16 + 5], Px(kFace));
    EXPECT_EQ(Drawn(list, 0, ILD_TRANSPARENT | INDEXTOOVERLAYMASK(2))[0], 0x00FF00u);
    // Removing the overlay's image clears it.
    ASSERT_TRUE(ImageList_Remove(list, 2));
    EXPECT_EQ(Drawn(list, 0, ILD_TRANSPARENT | INDEXTOOVERLAYMASK(1))[0], 0x00FF00u);
    DeleteObject(strip);
    ImageList_Destroy(list);
}

} // namespace
