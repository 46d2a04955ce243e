/*
 * Checks the wrappers for drawing objects: pens, brushes, bitmaps, regions, fonts, cursors and
 * palettes. A wrapper either owns its handle or borrows it, and the tests see the difference by
 * asking whether the handle is still alive after the wrapper has gone. Others read the created
 * object back from the system, or paint on a memory canvas and compare pixels. Wrappers are also
 * counted by reference, and the last test checks that count from two threads.
 */
#include "Paneler_Canvas.h"
#include "Paneler_Cursor.h"
#include "Paneler_Font.h"
#include "Paneler_Pen.h"
#include "Paneler_Region.h"
#include "Paneler_TestSupport.h"

#include <kelmar/testing/Raised.h>
#include <kelmar/testing/Text.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

namespace {

using namespace Paneler;
using KelmarTest::AssertedCondition;
using KelmarTest::RaisedText;
using PanelerTest::Alive;

platform::HBRUSH NewBrush()
{
    return platform::CreateSolidBrush(platform::RGB(1, 2, 3));
}

TEST(GraphicalObject, OwnsOnlyWhatItIsGivenToDelete)
{
    const platform::HBRUSH owned = NewBrush();
    {
        // The inner scope ends the wrapper's life, so that the handle can be examined after its
        // destructor has run.
        Brush brush;
        brush.AttachHandle(owned, GraphicalObject::emDelete);
        brush.AttachHandle(owned, GraphicalObject::emNone); // the held handle: still owned
        EXPECT_EQ(GraphicalObject::emDelete, brush.GetEmptyMethod());
    }
    EXPECT_FALSE(Alive(owned));
    platform::LOGBRUSH lb;
    // GetObjectW returns 0 for a handle that no longer names an object, a second sign that the
    // brush was deleted.
    EXPECT_EQ(0, platform::GetObjectW(owned, sizeof lb, &lb));

    const platform::HBRUSH borrowed = NewBrush();
    {
        Brush brush;
        // SetHandle only borrows, so the handle outlives the wrapper and can be reused in the next
        // step.
        brush.SetHandle(borrowed);
        EXPECT_EQ(borrowed, brush.GetHandle());
    }
    EXPECT_TRUE(Alive(borrowed));

    const platform::HBRUSH other = NewBrush();
    {
        Brush brush;
        brush.AttachHandle(borrowed, GraphicalObject::emDelete);
        brush.AttachHandle(other, GraphicalObject::emDelete); // the first one goes
        EXPECT_FALSE(Alive(borrowed));
        // DetachHandle hands the ownership back to the caller, which is why the test deletes this
        // brush itself at the end.
        EXPECT_EQ(other, brush.DetachHandle());
        EXPECT_TRUE(brush.IsEmpty());
    }
    EXPECT_TRUE(Alive(other));
    platform::DeleteObject(other);
}

TEST(GraphicalObject, ReleaseOfTheLastReferenceDestroys)
{
    const platform::HBRUSH handle = NewBrush();
    Brush* brush = new Brush;
    brush->AttachHandle(handle, GraphicalObject::emDelete);
    // A new object starts with one reference, so AddRef gives 2 and the two calls of Release give
    // 1 and 0. At 0 the object deletes itself: it has to come from new, and the pointer must not
    // be used afterwards.
    EXPECT_EQ(2, brush->AddRef());
    EXPECT_EQ(1, brush->Release());
    EXPECT_TRUE(Alive(handle));
    EXPECT_EQ(0, brush->Release());
    EXPECT_FALSE(Alive(handle));
    Holdwell::RefPtr<Pen> pen(new Pen); // takes over the first reference
    pen->CreatePen(Pen::psSolid, 1, ColorConstants::Red);
    EXPECT_FALSE(pen->IsEmpty());
}

TEST(GraphicalObject, StylesAreAssertedAndMapped)
{
    Pen pen;
    Brush brush;
    // Each row holds one value just outside the range, below or above, with the text of the
    // assertion it must fail and the module that text must name.
    const struct
    {
        std::function<void()> create;
        std::string condition, module;
    } failing[] = {
        {[&] { pen.CreatePen(Pen::EnumStyle(7), 1, 0); },
         "style < (int)(sizeof(g_PenStyles) / sizeof(g_PenStyles[0]))", "paneler_pen"},
        {[&] { pen.CreatePen(Pen::EnumStyle(-1), 1, 0); }, "0 <= style", "paneler_pen"},
        {[&] { pen.CreateHatchPen(Brush::EnumHatch(6), 1, 0); }, "hatch < BRUSH_HATCHSTYLES_COUNT",
         "paneler_pen"},
        {[&] { brush.CreateHatchBrush(Brush::EnumHatch(6), 0); }, "hatch < BRUSH_HATCHSTYLES_COUNT",
         "paneler_brush"},
        {[&] { brush.CreateHatchBrush(Brush::EnumHatch(-1), 0); }, "0 <= hatch", "paneler_brush"},
    };
    for (const auto& c : failing) {
        const std::string text = RaisedText(c.create);
        EXPECT_EQ(c.condition, AssertedCondition(text));
        EXPECT_NE(std::string::npos, text.find("FILE=" + c.module + "\r\n")) << text;
    }
    // A failed check comes before any creation, so both objects are still empty after all the
    // rows.
    EXPECT_TRUE(pen.IsEmpty());
    EXPECT_TRUE(brush.IsEmpty());

    pen.CreatePen(Pen::psInsideFrame, 3, ColorConstants::Blue);
    // Reading the pen back shows what the system received, not what the wrapper remembers.
    platform::LOGPEN lp{};
    ASSERT_NE(0, platform::GetObjectW(pen.GetHandle(), sizeof lp, &lp));
    EXPECT_EQ(UINT(platform::PS_INSIDEFRAME), lp.lopnStyle);
    EXPECT_EQ(3, lp.lopnWidth.x);
    EXPECT_EQ(platform::RGB(0, 0, 255), lp.lopnColor);

    // The wrapper's own hatch values are translated to the system's, so each one is paired with
    // its constant here. A new entry needs a row of its own.
    const struct
    {
        Brush::EnumHatch hatch;
        int style;
    } hatches[] = {
        {Brush::hsBDiagonal, platform::HS_BDIAGONAL},   {Brush::hsCross, platform::HS_CROSS},
        {Brush::hsDiagCross, platform::HS_DIAGCROSS},   {Brush::hsFDiagonal, platform::HS_FDIAGONAL},
        {Brush::hsHorizontal, platform::HS_HORIZONTAL}, {Brush::hsVertical, platform::HS_VERTICAL},
    };
    for (const auto& h : hatches) {
        brush.CreateHatchBrush(h.hatch, ColorConstants::BtnFace);
        platform::LOGBRUSH lb{};
        ASSERT_NE(0, platform::GetObjectW(brush.GetHandle(), sizeof lb, &lb));
        EXPECT_EQ(ULONG_PTR(h.style), lb.lbHatch);
        EXPECT_EQ(platform::GetSysColor(platform::COLOR_BTNFACE), lb.lbColor); // resolved
    }
}

TEST(GraphicalObject, MeshPatternIsACheckerboard)
{
    Bitmap mesh;
    mesh.CreateMeshPattern();
    // The pixels come row by row, so the pixel (x, y) of this 8 x 8 bitmap is at y * 8 + x. Where
    // x + y is even it is black, otherwise white.
    const auto pixels = PanelerTest::Pixels(mesh.GetHandle(), 8, 8);
    ASSERT_EQ(64u, pixels.size());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ((x + y) % 2 == 0 ? 0u : 0xFFFFFFu, pixels[std::size_t(y * 8 + x)]) << x << "," << y;

    // The mesh brush paints the pattern in its colours.
    PanelerTest::MemCanvas surface(4, 2, platform::RGB(0, 0, 255));
    Brush brush;
    brush.CreateMeshBrush(ColorConstants::Black);
    // The surface starts out blue, so a pixel the brush missed would be noticed. The second row
    // begins with white because the pattern shifts by one column in each row.
    surface.canvas.FillRect(Rect(0, 0, 4, 2), brush);
    EXPECT_EQ((std::vector<std::uint32_t>{0, 0xFFFFFF, 0, 0xFFFFFF, 0xFFFFFF, 0, 0xFFFFFF, 0}),
              surface.Pixels());
    Pen pen;
    pen.CreateMeshPen(2, ColorConstants::Black);
    EXPECT_FALSE(pen.IsEmpty());
}

TEST(Region, EmptyRegionsCombine)
{
    Region none;
    EXPECT_TRUE(none.IsEmptyRegion());
    Region other;
    other.CreateRectRgn(Rect(2, 2, 5, 5));
    Region region;
    // Intersecting and removing on a region without a handle are allowed and create nothing; Add
    // is the first call that gives it one.
    region.Intersect(other);
    region.Remove(other);
    EXPECT_TRUE(region.IsEmpty());
    region.Add(other); // a copy, not the same handle
    ASSERT_FALSE(region.IsEmpty());
    EXPECT_NE(other.GetHandle(), region.GetHandle());
    EXPECT_TRUE(region.Contains(Point(2, 2)));
    // The right and bottom edges lie outside: the rectangle from 2 to 5 covers the points 2, 3 and
    // 4.
    EXPECT_FALSE(region.Contains(Point(5, 5)));
    region.AddRect(Rect(10, 10, 12, 12));
    EXPECT_TRUE(region.Contains(Point(11, 11)));
    // This cuts the columns 2 and 3 off the first square, which leaves column 4 with the rows 2 to
    // 4, and does not touch the square at 10.
    region.RemoveRect(Rect(0, 0, 4, 20));
    EXPECT_FALSE(region.Contains(Point(3, 3)));
    EXPECT_TRUE(region.Contains(Point(4, 4)));
    // Only column 4 survives, since the square at 10 lies wholly outside. The offset then takes
    // that column to 14.
    region.IntersectRect(Rect(0, 0, 6, 6));
    EXPECT_FALSE(region.Contains(Point(11, 11)));
    EXPECT_TRUE(region.ContainsAnyPartOf(Rect(0, 0, 5, 5)));
    region.Offset(10, 0);
    EXPECT_TRUE(region.Contains(Point(14, 4)));
    region.RemoveRect(Rect(0, 0, 100, 100));
    // IsEmpty asks whether a handle is held, IsEmptyRegion whether any area is left. After
    // everything is removed the handle remains and the area does not.
    EXPECT_FALSE(region.IsEmpty());
    EXPECT_TRUE(region.IsEmptyRegion());

    Polygon triangle;
    triangle.Alloc(3);
    triangle[0] = Point(0, 0);
    triangle[1] = Point(10, 0);
    triangle[2] = Point(0, 10);
    Region polygon;
    polygon.CreatePolygonRgn(triangle, Region::pfWinding);
    // The slanted side runs along x + y = 10: the sum 2 is inside, the sum 16 outside.
    EXPECT_TRUE(polygon.Contains(Point(1, 1)));
    EXPECT_FALSE(polygon.Contains(Point(8, 8)));
}

TEST(LogFont, ConvertsAtTheResolution)
{
    platform::LOGFONTW log{};
    log.lfHeight = -16;
    log.lfWeight = 600;
    log.lfItalic = 1;
    const std::u16string face40 = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
    // lfFaceName has room for 32 characters with the terminator. The structure was zeroed, so
    // copying 31 leaves the last one as the terminator.
    face40.copy(log.lfFaceName, 31);
    const LogFont font(log);
    // Sizes are in points and heights in pixels; at 96 pixels per inch 16 * 72 / 96 = 12.
    EXPECT_EQ(12, font.GetSize());
    EXPECT_TRUE(font.IsBold());
    EXPECT_TRUE(font.IsItalic());
    EXPECT_FALSE(font.IsUnderline());

    platform::LOGFONTW back{};
    LogFont wide(font);
    // The name of 40 characters is longer than the structure can take, and CopyTo must cut it to
    // 31 and still terminate it.
    wide.SetFaceName(Textura::StringT<char16_t>(face40.c_str()));
    wide.CopyTo(back);
    EXPECT_EQ(-16, back.lfHeight);
    // Only bold or not bold is kept, so the weight 600 comes back as 700.
    EXPECT_EQ(700, back.lfWeight);
    EXPECT_EQ(1, back.lfItalic);
    EXPECT_EQ(platform::DEFAULT_CHARSET, back.lfCharSet);
    EXPECT_EQ(face40.substr(0, 31), std::u16string(back.lfFaceName));

    // The last row shows that the size is rounded: 13 * 72 / 96 = 9.75 becomes 10.
    const struct
    {
        LONG height, weight;
        int size;
        bool bold;
    } cases[] = {
        {16, 400, 12, false}, // the sign is ignored
        {-16, 0, 12, true},   // any weight but 400 is bold
        {-16, 300, 12, true},
        {-13, 400, 10, false},
    };
    for (const auto& c : cases) {
        platform::LOGFONTW l{};
        l.lfHeight = c.height;
        l.lfWeight = c.weight;
        const LogFont f(l);
        EXPECT_EQ(c.size, f.GetSize()) << c.height;
        EXPECT_EQ(c.bold, f.IsBold()) << c.weight;
    }

    const TempCanvas canvas;
    LogFont atCanvas;
    atCanvas.Copy(canvas, log);
    EXPECT_TRUE(atCanvas.Equal(font));
    // Equal distinguishes upper and lower case in the name, and a single differing flag is enough
    // to make two fonts unequal.
    EXPECT_FALSE(LogFont(u"Arial", 10, false, false, false, false)
                     .Equal(LogFont(u"arial", 10, false, false, false, false)));
    EXPECT_FALSE(LogFont(u"Arial", 10, false, false, false, false)
                     .Equal(LogFont(u"Arial", 10, false, false, true, false)));

    const Holdwell::RefPtr<Font> created = LogFont(u"Arial", 12, true, false, false, false).CreateFontA();
    ASSERT_FALSE(created->IsEmpty());
    platform::LOGFONTW made{};
    ASSERT_NE(0, platform::GetObjectW(created->GetHandle(), sizeof made, &made));
    // The way back from points to pixels: 12 * 96 / 72 = 16, negative because it is a character
    // height and not a cell height.
    EXPECT_EQ(-16, made.lfHeight);
    EXPECT_EQ(700, made.lfWeight);
    EXPECT_EQ(u"Arial", std::u16string(made.lfFaceName));

    LogFont caption;
    caption.CreateCaptionLogFont();
    EXPECT_FALSE(caption.GetFaceName().IsEmpty());
    Font captionFont;
    captionFont.CreateSmallCaptionFont();
    EXPECT_FALSE(captionFont.IsEmpty());
}

TEST(MouseCursor, PredefinedCursorsAreShared)
{
    const platform::HCURSOR arrow =
        platform::LoadCursorA(nullptr, platform::MakeIntResource<const char>(platform::IDC_ARROW));
    const platform::HCURSOR wait =
        platform::LoadCursorA(nullptr, platform::MakeIntResource<const char>(platform::IDC_WAIT));
    // A value outside the known cursors falls back to the arrow, above the range as well as below
    // it.
    MouseCursor cursor(MouseCursor::PredefinedCursor(99));
    EXPECT_EQ(arrow, cursor.GetHandle());
    cursor.LoadPredefined(MouseCursor::pcWait);
    EXPECT_EQ(wait, cursor.GetHandle());
    cursor.Empty();
    EXPECT_TRUE(cursor.IsEmpty());
    platform::ICONINFO info{};
    // The wait cursor must survive Empty, because the system shares it. GetIconInfo makes new
    // bitmaps on each call that belong to the caller, hence the two deletions.
    ASSERT_TRUE(platform::GetIconInfo(wait, &info)); // still there
    platform::DeleteObject(info.hbmMask);
    platform::DeleteObject(info.hbmColor);
    EXPECT_EQ(arrow, MouseCursor(MouseCursor::PredefinedCursor(-1)).GetHandle());
}

TEST(SelectGraphicalObject, PutsThePreviousObjectBack)
{
    PanelerTest::MemCanvas surface(2, 2);
    const platform::HGDIOBJ before =
        platform::GetCurrentObject(surface.canvas.GetHandle(), platform::OBJ_BRUSH);
    Brush brush;
    brush.CreateSolidBrush(ColorConstants::Red);
    Palette palette;
    palette.CreateDefaultPalette();
    {
        // The selections live in an inner scope, shorter than that of the brush and the palette.
        // Both objects are thus out of the canvas again before they are destroyed.
        const SelectGraphicalObject select(surface.canvas, brush);
        EXPECT_EQ(brush.GetHandle(),
                  platform::GetCurrentObject(surface.canvas.GetHandle(), platform::OBJ_BRUSH));
        surface.canvas.PatBlt(0, 0, 1, 1, platform::PATCOPY);
        const SelectPalette selectPalette(surface.canvas, palette, true);
        EXPECT_EQ(palette.GetHandle(),
                  platform::GetCurrentObject(surface.canvas.GetHandle(), platform::OBJ_PAL));
    }
    EXPECT_EQ(before, platform::GetCurrentObject(surface.canvas.GetHandle(), platform::OBJ_BRUSH));
    // The one pixel painted during the selection is red; its neighbour keeps the background.
    EXPECT_EQ(0xFF0000u, surface.At(0, 0));
    EXPECT_EQ(0xFFFFFFu, surface.At(1, 0));
    const platform::HPALETTE stock = palette.GetHandle();
    palette.Empty();
    EXPECT_TRUE(Alive(stock)); // the stock palette is never deleted
}

} // namespace

namespace {

TEST(GraphicalObjectConcurrency, ReferencesCountedFromTwoThreads)
{
    Paneler::Brush* brush = new Paneler::Brush;
    brush->CreateSolidBrush(Paneler::ColorConstants::Red);
    const platform::HGDIOBJ handle = brush->GetHandle();
    // Each thread releases only references it has added itself, so the first reference keeps the
    // count at 1 or more and the brush cannot vanish during the loops.
    const auto work = [brush] {
        for (int i = 0; i < 20000; ++i) {
            brush->AddRef();
            brush->Release();
        }
    };
    std::thread first(work), second(work);
    first.join();
    second.join();
    EXPECT_TRUE(PanelerTest::Alive(handle));
    // After 40,000 balanced pairs exactly the first reference must be left. A lost increment or
    // decrement would destroy the brush early or make this result differ from 0.
    EXPECT_EQ(0, brush->Release());
    EXPECT_FALSE(PanelerTest::Alive(handle));
}

} // namespace
