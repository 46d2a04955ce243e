// The drawing helpers on memory device contexts, as tables of (call, pixel, colour)
// with the default system colours, and once with changed ones.
#include "winuser_test_util.h"

#include <platform/syserror.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;
using namespace WinTest;

namespace {

// Draws edges, frame controls, captions and state images into 32-bit memory bitmaps and compares
// single pixels or whole pictures with the expected colours. The table cases each start on a fresh
// Surface of one known colour, so a pixel that a helper leaves alone can be recognised. Expected
// colours are written as 0xRRGGBB, the form Px returns, and these constants hold only under the
// default system colours; a test that changes one does so through SysColour, which puts it back at
// the end of its scope.
constexpr std::uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kLight = 0xE3E3E3, kDark = 0x696969,
                        kShadow = 0xA0A0A0, kFace = 0xF0F0F0;

// A 32-bit bitmap in a memory device context, filled with one colour.
struct Surface
{
    // The bitmap has to be selected before the fill, as a new memory device context holds only a
    // one-pixel monochrome bitmap. The object it replaces is kept in old for the destructor.
    Surface(int w, int h, COLORREF fill) : width(w), height(h)
    {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateBitmap(w, h, 1, 32, nullptr);
        old = SelectObject(dc, bitmap);
        const HBRUSH brush = CreateSolidBrush(fill);
        const RECT all{0, 0, w, h};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
    }
    ~Surface()
    {
        // The order matters: a bitmap cannot be deleted while it is selected into a device
        // context, so the old one goes back first.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    // A copy would own the same handles and release them a second time.
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    std::uint32_t At(int x, int y) const { return Px(GetPixel(dc, x, y)); }
    // Returns the pixels row by row, so two surfaces of the same size can be compared as a whole,
    // and a refused call can be shown to have drawn nothing.
    std::vector<std::uint32_t> All() const
    {
        std::vector<std::uint32_t> px;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                px.push_back(At(x, y));
        return px;
    }
    int width, height;
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

struct Probe
{
    int x, y;
    std::uint32_t colour;
};

// Restores the system colours a test changed.
struct SysColour
{
    // Reads the present colour into before, then sets the new one. The change reaches everything
    // drawn afterwards, so without the restoring destructor later tests would miss their fixed
    // colours.
    SysColour(int index, COLORREF colour) : index(index), before(GetSysColor(index))
    {
        SetSysColors(1, &index, &colour);
    }
    ~SysColour() { SetSysColors(1, &index, &before); }
    int index;
    COLORREF before;
};

} // namespace

TEST(DrawEdge, EdgesOnABlackRectangle)
{
    // An edge consists of up to two one-pixel rings. On 20 x 10 the outer ring has its corners at
    // (0, 0) and (19, 9), the inner one at (1, 1) and (18, 8), and (2, 2) lies inside both. Black
    // probes mark what must stay undrawn, such as the right and bottom sides when only BF_TOP and
    // BF_LEFT are given.
    const struct
    {
        UINT edge, flags;
        std::vector<Probe> probes;
    } cases[] = {
        {BDR_RAISEDOUTER,
         BF_RECT,
         {{0, 0, kLight},
          {10, 0, kLight},
          {0, 5, kLight},
          {19, 0, kDark},
          {0, 9, kDark},
          {19, 9, kDark},
          {10, 9, kDark},
          {1, 1, kBlack}}},
        {EDGE_RAISED,
         BF_RECT,
         {{0, 0, kLight}, {1, 1, kWhite}, {18, 8, kShadow}, {17, 1, kWhite}, {2, 2, kBlack}}},
        {EDGE_SUNKEN, BF_RECT, {{0, 0, kShadow}, {19, 9, kWhite}, {1, 1, kDark}, {18, 8, kLight}}},
        {EDGE_RAISED, BF_RECT | BF_SOFT, {{0, 0, kWhite}, {1, 1, kLight}, {19, 9, kDark}}},
        {EDGE_RAISED, BF_RECT | BF_MIDDLE, {{5, 5, kFace}, {2, 2, kFace}, {1, 1, kWhite}}},
        {BDR_RAISEDINNER, BF_RECT, {{0, 0, kWhite}, {19, 9, kShadow}, {1, 1, kBlack}}},
        {EDGE_RAISED,
         BF_TOP | BF_LEFT,
         {{0, 0, kLight},
          {19, 0, kLight},
          {0, 9, kLight},
          {19, 9, kBlack},
          {10, 9, kBlack},
          {19, 5, kBlack}}},
        {EDGE_SUNKEN, BF_RECT | BF_FLAT, {{0, 0, kShadow}, {19, 9, kShadow}, {1, 1, kFace}}},
        {EDGE_RAISED,
         BF_RECT | BF_MONO | BF_MIDDLE,
         {{0, 0, 0x646464}, {19, 9, 0x646464}, {1, 1, kWhite}, {5, 5, kWhite}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.edge << " " << c.flags);
        Surface s(20, 10, RGB(0, 0, 0));
        RECT r{0, 0, 20, 10};
        ASSERT_TRUE(DrawEdge(s.dc, &r, c.edge, c.flags));
        EXPECT_EQ(r, (RECT{0, 0, 20, 10})); // not moved without BF_ADJUST
        for (const Probe& p : c.probes)
            EXPECT_EQ(s.At(p.x, p.y), p.colour) << p.x << "," << p.y;
    }
}

TEST(DrawEdge, AdjustColoursAndRefusals)
{
    Surface s(20, 10, RGB(0, 0, 0));
    RECT r{0, 0, 20, 10};
    DrawEdge(s.dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    // EDGE_RAISED draws both rings, so each side moves in by two pixels: 20 x 10 leaves 16 x 6.
    EXPECT_EQ(r, (RECT{2, 2, 18, 8}));
    RECT one{0, 0, 20, 10};
    DrawEdge(s.dc, &one, BDR_RAISEDINNER, BF_TOP | BF_ADJUST);
    // One ring on the top side only moves just the top, from 0 to 1.
    EXPECT_EQ(one, (RECT{0, 1, 20, 10}));
    {
        // The inner scope ends the red again before the checks that follow. The surface is drawn
        // within it, as the edge takes the system colour at the time of the call.
        SysColour red(COLOR_3DLIGHT, RGB(255, 0, 0));
        Surface changed(20, 10, RGB(0, 0, 0));
        RECT all{0, 0, 20, 10};
        DrawEdge(changed.dc, &all, BDR_RAISEDOUTER, BF_RECT);
        EXPECT_EQ(changed.At(0, 0), 0xFF0000u);
    }
    Surface black(20, 10, RGB(0, 0, 0));
    const std::vector<std::uint32_t> before = black.All();
    RECT d{0, 0, 20, 10};
    // Cleared first, so that the error read below must come from this call and not from an earlier
    // one.
    SetLastError(0);
    EXPECT_FALSE(DrawEdge(black.dc, &d, EDGE_RAISED, BF_RECT | BF_DIAGONAL));
    EXPECT_EQ(GetLastError(), 120u);
    EXPECT_EQ(black.All(), before);
    EXPECT_FALSE(DrawEdge(black.dc, nullptr, EDGE_RAISED, BF_RECT));
    EXPECT_EQ(GetLastError(), 87u);
}

// The caption buttons on 16 x 16: the frame of DrawEdge and the glyph in its 8 x 8 box
// at (4, 4), moved by (1, 1) when pushed.
TEST(DrawFrameControl, CaptionButtonsFrameAndGlyphs)
{
    const struct
    {
        // In the masks '#' is a pixel of the glyph and '.' one where the frame or the face shows
        // through.
        UINT kind;
        const char* mask[8];
    } glyphs[] = {
        {DFCS_CAPTIONCLOSE,
         {"##.....#", ".##...##", "..##.##.", "...###..", "...###..", "..##.##.", ".##...##", "##.....#"}},
        {DFCS_CAPTIONMIN,
         {"........", "........", "........", "........", "........", "........", "######..", "######.."}},
        {DFCS_CAPTIONMAX,
         {"########", "########", "#......#", "#......#", "#......#", "#......#", "#......#", "########"}},
        {DFCS_CAPTIONRESTORE,
         {"..######", "..######", "######.#", "######.#", "#....#.#", "#....###", "#....#..", "######.."}},
        {DFCS_CAPTIONHELP,
         {"..####..", ".##..##.", ".....##.", "....##..", "...##...", "...##...", "........", "...##..."}},
    };
    for (const auto& g : glyphs)
        for (const bool pushed : {false, true}) {
            SCOPED_TRACE(testing::Message() << g.kind << (pushed ? " pushed" : ""));
            // The second surface receives only the edge and the face, and serves as the expected
            // picture wherever the glyph has no ink.
            Surface s(16, 16, RGB(0, 0, 0)), frame(16, 16, RGB(0, 0, 0));
            RECT r{0, 0, 16, 16};
            ASSERT_TRUE(DrawFrameControl(s.dc, &r, DFC_CAPTION, g.kind | (pushed ? DFCS_PUSHED : 0)));
            RECT fr{0, 0, 16, 16};
            DrawEdge(frame.dc, &fr, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_SOFT | BF_MIDDLE);
            const int shift = pushed ? 1 : 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    // Turns a surface pixel into a mask position. For a pushed button, (5, 5)
                    // becomes (0, 0), while (4, 4) becomes (-1, -1) and must show the frame. The
                    // range checks come before the lookup in the condition below, so the mask is
                    // never read outside its 8 x 8.
                    const int gx = x - 4 - shift, gy = y - 4 - shift;
                    const bool ink = gx >= 0 && gx < 8 && gy >= 0 && gy < 8 && g.mask[gy][gx] == '#';
                    EXPECT_EQ(s.At(x, y), ink ? 0x000000u : frame.At(x, y)) << x << "," << y;
                }
        }
    // The soft sunken frame of a pushed button.
    Surface s(16, 16, RGB(0, 0, 0));
    RECT r{0, 0, 16, 16};
    DrawFrameControl(s.dc, &r, DFC_CAPTION, DFCS_CAPTIONCLOSE | DFCS_PUSHED);
    // The loop above only compares with DrawEdge; these probes pin the frame to fixed colours, so
    // an error shared by both functions would still be seen.
    const Probe pushed[] = {{0, 0, kDark}, {1, 1, kShadow}, {15, 15, kWhite}, {14, 14, kLight}};
    for (const Probe& p : pushed)
        EXPECT_EQ(s.At(p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST(DrawFrameControl, SizesStatesAndRefusals)
{
    // 18 x 18 (the caption bar's buttons): a 10 x 10 box at (4, 4).
    Surface s(18, 18, RGB(0, 0, 0));
    RECT r{0, 0, 18, 18};
    DrawFrameControl(s.dc, &r, DFC_CAPTION, DFCS_CAPTIONMAX | DFCS_ADJUSTRECT);
    // DFCS_ADJUSTRECT leaves the area inside the two-pixel frame.
    EXPECT_EQ(r, (RECT{2, 2, 16, 16}));
    // The box covers 4 to 13 in both directions, so its corners are inked, while (3, 3) and (14,
    // 4) lie just outside it. The top bar is two pixels thick: (13, 5) still has ink, and (5, 6)
    // below it shows the face.
    const Probe big[] = {{4, 4, 0},     {13, 5, 0},    {4, 13, 0},    {13, 13, 0},
                         {5, 6, kFace}, {3, 3, kFace}, {14, 4, kFace}};
    for (const Probe& p : big)
        EXPECT_EQ(s.At(p.x, p.y), p.colour) << p.x << "," << p.y;
    // Inactive: the glyph in the highlight moved by (1, 1) under the shadow.
    Surface inactive(16, 16, RGB(0, 0, 0));
    RECT ir{0, 0, 16, 16};
    DrawFrameControl(inactive.dc, &ir, DFC_CAPTION, DFCS_CAPTIONMIN | DFCS_INACTIVE);
    // The minimise bar covers x 4 to 9 and y 10 to 11, its highlight x 5 to 10 and y 11 to 12.
    // Thus (10, 11) belongs to the highlight alone, while (9, 11) belongs to both and shows the
    // shadow, which must be drawn second.
    EXPECT_EQ(inactive.At(4, 10), kShadow);
    EXPECT_EQ(inactive.At(10, 11), kWhite);
    EXPECT_EQ(inactive.At(9, 11), kShadow);
    // A flat push button: a one-pixel shadow frame round the face.
    Surface flat(16, 16, RGB(0, 0, 0));
    RECT fr{0, 0, 16, 16};
    DrawFrameControl(flat.dc, &fr, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_FLAT | DFCS_ADJUSTRECT);
    // The flat frame is one pixel wide, so the rectangle shrinks by one on each side and not by
    // two.
    EXPECT_EQ(fr, (RECT{1, 1, 15, 15}));
    EXPECT_EQ(flat.At(0, 0), kShadow);
    EXPECT_EQ(flat.At(15, 15), kShadow);
    EXPECT_EQ(flat.At(1, 1), kFace);
    const struct
    {
        UINT type, state;
        std::uint32_t error;
    } refused[] = {
        {DFC_SCROLL, 0, 120},
        {DFC_POPUPMENU, 0, 120},
        {DFC_BUTTON, DFCS_BUTTONCHECK, 120},
        {DFC_BUTTON, DFCS_BUTTONRADIO, 120},
    };
    // A fresh black surface for each refusal shows that the call gives up before it draws
    // anything.
    for (const auto& c : refused) {
        Surface black(16, 16, RGB(0, 0, 0));
        const std::vector<std::uint32_t> before = black.All();
        RECT br{0, 0, 16, 16};
        SetLastError(0);
        EXPECT_FALSE(DrawFrameControl(black.dc, &br, c.type, c.state));
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(black.All(), before);
    }
}

TEST(DrawCaption, FillsGradientsAndText)
{
    // Without DC_GRADIENT the bar has one colour. With it the colour runs from left to right: the
    // active red goes from 0x99 (153) at x = 0 to 0xB9 (185) at x = 99, so x = 50 holds 0xA9
    // (169).
    const struct
    {
        UINT flags;
        std::vector<Probe> probes;
    } cases[] = {
        {DC_ACTIVE, {{0, 0, 0x99B4D1}, {99, 22, 0x99B4D1}, {50, 10, 0x99B4D1}}},
        {DC_ACTIVE | DC_GRADIENT, {{0, 5, 0x99B4D1}, {99, 5, 0xB9D1EA}, {50, 5, 0xA9C2DD}}},
        {DC_GRADIENT, {{0, 5, 0xBFCDDB}, {99, 5, 0xD7E4F2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        Surface s(100, 23, RGB(0, 0, 0));
        const RECT r{0, 0, 100, 23};
        ASSERT_TRUE(DrawCaption(nullptr, s.dc, &r, c.flags));
        for (const Probe& p : c.probes)
            EXPECT_EQ(s.At(p.x, p.y), p.colour) << p.x << "," << p.y;
    }

    TestClass(u"DrawCaptionTest");
    Owned w(Popup(u"DrawCaptionTest", 0, 0, 100, 40, false));
    const RECT r{0, 0, 100, 23};
    // The bar without DC_TEXT is the reference for the surfaces below; whatever differs from it is
    // text.
    Surface fill(100, 23, RGB(0, 0, 0));
    DrawCaption(w, fill.dc, &r, DC_ACTIVE | DC_GRADIENT);
    Surface empty(100, 23, RGB(0, 0, 0));
    SetWindowTextW(w, u"");
    DrawCaption(w, empty.dc, &r, DC_ACTIVE | DC_GRADIENT | DC_TEXT);
    EXPECT_EQ(empty.All(), fill.All());

    SetWindowTextW(w, u"Bestand");
    Surface text(100, 23, RGB(0, 0, 0)), inButton(100, 23, RGB(0, 0, 0));
    DrawCaption(w, text.dc, &r, DC_ACTIVE | DC_GRADIENT | DC_TEXT);
    DrawCaption(w, inButton.dc, &r, DC_ACTIVE | DC_GRADIENT | DC_TEXT | DC_INBUTTON);
    // DC_INBUTTON must not change the picture.
    EXPECT_EQ(text.All(), inButton.All());
    // Counts the pixels that differ from the bare bar instead of comparing letter shapes, which
    // depend on the font. None may lie left of x = 2.
    int ink = 0;
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 100; ++x)
            if (text.At(x, y) != fill.At(x, y)) {
                ++ink;
                EXPECT_GE(x, 2);
            }
    // Without this the test would also pass if no text were drawn, as the check in the loop would
    // never run.
    EXPECT_GT(ink, 0);
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 22);
    EXPECT_EQ(GetSystemMetrics(SM_CYSMCAPTION), 22);
}

TEST(DrawState, DisabledMonoAndNormalBitmaps)
{
    // A white 4 x 4 bitmap with one black pixel at (1, 1). It is drawn at (10, 10), so the black
    // one lands on (11, 11), and the highlight of the disabled form one further, on (12, 12).
    Surface glyph(4, 4, RGB(255, 255, 255));
    SetPixel(glyph.dc, 1, 1, RGB(0, 0, 0));
    SelectObject(glyph.dc, glyph.old); // the bitmap is drawn from a DC of its own
    const struct
    {
        UINT flags;
        std::vector<Probe> probes; // every other pixel stays the face
    } cases[] = {
        {DST_BITMAP | DSS_DISABLED, {{12, 12, kWhite}, {11, 11, kShadow}}},
        {DST_BITMAP | DSS_MONO, {{11, 11, 0x0000FF}}},
        {DST_BITMAP | DSS_NORMAL,
         [] {
             // The normal form copies the white pixels too, so all 16 get a probe: (11, 11) black
             // and the other 15 white.
             std::vector<Probe> all;
             for (int y = 0; y < 4; ++y)
                 for (int x = 0; x < 4; ++x)
                     all.push_back({10 + x, 10 + y, x == 1 && y == 1 ? kBlack : kWhite});
             return all;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        Surface s(20, 20, RGB(240, 240, 240));
        const HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
        // Zero for width and height lets the function take the size from the bitmap.
        ASSERT_TRUE(DrawStateW(s.dc, blue, nullptr, reinterpret_cast<LPARAM>(glyph.bitmap), 0, 10, 10, 0, 0,
                               c.flags));
        DeleteObject(blue);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                // A pixel that no probe names must still have the face colour, so the loop also
                // catches drawing in the wrong place.
                std::uint32_t expected = kFace;
                for (const Probe& p : c.probes)
                    if (p.x == x && p.y == y)
                        expected = p.colour;
                EXPECT_EQ(s.At(x, y), expected) << x << "," << y;
            }
    }
    // Puts the surface back into its usual state, with its own bitmap selected, before it is
    // destroyed.
    SelectObject(glyph.dc, glyph.bitmap);
}

// Text in a state: its disabled form holds only the face and the two colours;
// the narrow form draws as the wide one.
TEST(DrawState, TextShapesAndTheNarrowForm)
{
    Surface normal(60, 20, RGB(240, 240, 240)), disabled(60, 20, RGB(240, 240, 240)),
        narrow(60, 20, RGB(240, 240, 240));
    // Black is already the text colour of a new device context, which is why the narrow surface
    // matches without setting it.
    SetTextColor(normal.dc, RGB(0, 0, 0));
    ASSERT_TRUE(
        DrawStateW(normal.dc, nullptr, nullptr, reinterpret_cast<LPARAM>(u"Akte"), 0, 2, 2, 0, 0, DST_TEXT));
    // The narrow call gives the length, 4, while the wide one passes 0 and lets the function find
    // the end of the string.
    ASSERT_TRUE(
        DrawStateA(narrow.dc, nullptr, nullptr, reinterpret_cast<LPARAM>("Akte"), 4, 2, 2, 0, 0, DST_TEXT));
    EXPECT_EQ(normal.All(), narrow.All());
    DrawStateW(disabled.dc, nullptr, nullptr, reinterpret_cast<LPARAM>(u"Akte"), 0, 2, 2, 0, 0,
               DST_TEXT | DSS_DISABLED);
    int shadow = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x) {
            const std::uint32_t p = disabled.At(x, y);
            // Even the edges of the letters may hold no mixed colours, so the disabled text has to
            // be drawn without smoothing.
            EXPECT_TRUE(p == kFace || p == kWhite || p == kShadow) << x << "," << y;
            shadow += p == kShadow;
        }
    // Keeps a picture that stayed entirely face-coloured from passing.
    EXPECT_GT(shadow, 0);
}
