// The system's colours, metrics and parameters, the device's capabilities and the
// rectangle helpers.
#include "gdi_test_util.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <utility>

using namespace GdiTest;

// Checks the system colours, metrics, parameters and screen capabilities against fixed values,
// along with the rounding of MulDiv, the rectangle helpers and the uniqueness of GDI handles.
// System colours are state shared by the whole process, so a test that changes one has to put it
// back before another test reads it. Several values are checked from two sides, as a metric and as
// a non-client parameter or a device capability, so a change to one usually needs a matching
// change to the other.
TEST(GdiSystem, ColoursAndMetrics)
{
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), 0x00F0F0F0u);
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(0, 120, 215));
    EXPECT_EQ(GetSysColor(COLOR_GRAYTEXT), RGB(109, 109, 109));
    // Fetched before the colour changes, so the GetObjectW below shows that a brush already handed
    // out follows SetSysColors.
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    int index = COLOR_BTNFACE;
    COLORREF pink = RGB(255, 0, 128);
    EXPECT_TRUE(SetSysColors(1, &index, &pink));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), pink);
    LOGBRUSH lb{};
    GetObjectW(face, sizeof lb, &lb);
    EXPECT_EQ(lb.lbColor, pink);
    // Restores the 0x00F0F0F0 checked at the start; the table of default colours below expects it
    // as well.
    COLORREF grey = RGB(240, 240, 240);
    SetSysColors(1, &index, &grey);
    EXPECT_TRUE(DeleteObject(face)); // shared: left alone
    EXPECT_NE(GetObjectType(face), 0u);

    EXPECT_EQ(GetSystemMetrics(SM_CXEDGE), 2);
    for (int bar : {SM_CXVSCROLL, SM_CYHSCROLL, SM_CYVSCROLL, SM_CXHSCROLL, SM_CYVTHUMB, SM_CXHTHUMB})
        EXPECT_EQ(GetSystemMetrics(bar), 17) << bar;
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(GetSystemMetrics(SM_CXICONSPACING), 75);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
    // Millimetres follow from pixels at 96 per inch: 1920 * 25.4 / 96 = 508, and 1080 * 25.4 / 96
    // = 285.75, rounded to 286.
    EXPECT_EQ(GetDeviceCaps(screen, HORZSIZE), 508);
    EXPECT_EQ(GetDeviceCaps(screen, VERTSIZE), 286);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
    // A device deeper than 8 bits per pixel has no colour table to count, which is reported as -1.
    EXPECT_EQ(GetDeviceCaps(screen, NUMCOLORS), -1);
    ReleaseDC(nullptr, screen);

    NONCLIENTMETRICSW m{};
    // The size has to be set before the call, since it tells the function which layout of the
    // structure it is filling.
    m.cbSize = sizeof m;
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0));
    EXPECT_EQ(std::u16string(m.lfCaptionFont.lfFaceName), u"Segoe UI");
    // A negative height asks for the character height without internal leading: 12 pixels are 9
    // points at 96 dpi.
    EXPECT_EQ(m.lfCaptionFont.lfHeight, -12);
    EXPECT_EQ(m.lfMessageFont.lfWeight, 400);
    RECT work{};
    EXPECT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.right, 1920);
    // The menu bar's row is one more than the non-client menu height.
    EXPECT_EQ(GetSystemMetrics(SM_CYMENU), m.iMenuHeight + 1);
    // The caption bands are the non-client metrics' captions.
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), m.iCaptionHeight);
    EXPECT_EQ(GetSystemMetrics(SM_CYSMCAPTION), m.iSmCaptionHeight);
    for (const auto& [action, value] : {std::pair{SPI_GETFLATMENU, 1u}, std::pair{SPI_GETKEYBOARDCUES, 1u},
                                        std::pair{SPI_GETMENUSHOWDELAY, 400u}}) {
        // Starts at zero for each action, so a call that succeeds without writing anything fails
        // the comparison; no expected value is zero.
        DWORD answer = 0;
        EXPECT_TRUE(SystemParametersInfoW(action, 0, &answer, 0)) << action;
        EXPECT_EQ(answer, value) << action;
    }
}

TEST(GdiSystem, MulDivAndRectangles)
{
    struct
    {
        // Halves round away from zero: 30 / 4 = 7.5 gives 8, and -7.5 gives -8. A zero divisor and
        // a result beyond 32 bits, here 2^33, both answer -1.
        int a, b, c, expect;
    } cases[] = {{10, 3, 4, 8},  {-10, 3, 4, -8}, {5, 1, 2, 3},
                 {-5, 1, 2, -3}, {7, 1, 0, -1},   {1 << 30, 8, 1, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expect) << c.a << "*" << c.b << "/" << c.c;
    RECT a{0, 0, 4, 4}, b{2, 2, 6, 6}, r;
    EXPECT_TRUE(IntersectRect(&r, &a, &b));
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.right, 4);
    RECT far{10, 10, 12, 12};
    // Without an overlap the result is also overwritten with an empty rectangle, so the earlier
    // {2, 2, 4, 4} does not linger.
    EXPECT_FALSE(IntersectRect(&r, &a, &far));
    EXPECT_TRUE(IsRectEmpty(&r));
    EXPECT_TRUE(UnionRect(&r, &a, &b));
    EXPECT_EQ(r.right, 6);
    // The union {0, 0, 6, 6} grows on both sides to {-1, -2, 7, 8}; the offset then moves it to
    // {0, -1, 8, 9}.
    InflateRect(&r, 1, 2);
    EXPECT_EQ(r.top, -2);
    OffsetRect(&r, 1, 1);
    EXPECT_EQ(r.left, 0);
    // The left and top edges belong to the rectangle, the right and bottom edges do not.
    EXPECT_TRUE(PtInRect(&a, POINT{0, 0}));
    EXPECT_FALSE(PtInRect(&a, POINT{4, 0}));
}

TEST(GdiSystem, ConcurrencyObjectsMadeOnManyThreadsGetDistinctHandles)
{
    constexpr int kThreads = 4, kEach = 200;
    // Sized before the threads start: each thread appends only to its own inner vector, so no lock
    // is needed.
    std::vector<std::vector<HGDIOBJ>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&made, t] {
            for (int i = 0; i < kEach; ++i) {
                HBRUSH b = CreateSolidBrush(RGB(t, i & 0xFF, 0));
                made[std::size_t(t)].push_back(b);
                // Odd brushes die at once, while other threads are still creating, which gives a
                // freed handle every chance to come back and shrink the set below 800.
                if (i % 2)
                    DeleteObject(b);
            }
        });
    for (std::thread& t : threads)
        t.join();
    std::set<HGDIOBJ> all;
    for (const auto& v : made)
        all.insert(v.begin(), v.end());
    EXPECT_EQ(all.size(), std::size_t(kThreads * kEach)); // never reused
    // Position in the vector equals the loop index that made the brush, so even entries must still
    // be live and odd ones gone.
    for (const auto& v : made)
        for (std::size_t i = 0; i < v.size(); ++i)
            EXPECT_EQ(GetObjectType(v[i]) != 0, i % 2 == 0);
    for (const auto& v : made)
        for (std::size_t i = 0; i < v.size(); i += 2)
            DeleteObject(v[i]);
}

// The default scheme's colours and the metrics programs size their controls by.
TEST(GdiSystem, DefaultSchemeAndMetricsAsTables)
{
    const struct
    {
        int index;
        COLORREF colour;
    } colours[] = {
        {COLOR_WINDOW, RGB(255, 255, 255)},   {COLOR_WINDOWTEXT, RGB(0, 0, 0)},
        {COLOR_BTNFACE, RGB(240, 240, 240)},  {COLOR_BTNSHADOW, RGB(160, 160, 160)},
        {COLOR_HIGHLIGHT, RGB(0, 120, 215)},  {COLOR_HIGHLIGHTTEXT, RGB(255, 255, 255)},
        {COLOR_GRAYTEXT, RGB(109, 109, 109)},
    };
    for (const auto& c : colours)
        EXPECT_EQ(GetSysColor(c.index), c.colour) << c.index;
    const struct
    {
        // SM_CYMENU at 20 together with the first test's check implies an iMenuHeight of 19.
        int index, value;
    } metrics[] = {
        {SM_CXEDGE, 2},        {SM_CYEDGE, 2},      {SM_CXBORDER, 1},     {SM_CYBORDER, 1},
        {SM_CXVSCROLL, 17},    {SM_CYHSCROLL, 17},  {SM_CXSMICON, 16},    {SM_CYSMICON, 16},
        {SM_CXICON, 32},       {SM_CYICON, 32},     {SM_CXDOUBLECLK, 4},  {SM_CYDOUBLECLK, 4},
        {SM_CXSCREEN, 1920},   {SM_CYSCREEN, 1080}, {SM_CYMENU, 20},      {SM_CXMENUCHECK, 15},
        {SM_CYMENUCHECK, 15},  {SM_CYCAPTION, 22},  {SM_CYSMCAPTION, 22}, {SM_CXSIZE, 22},
        {SM_CYSIZE, 22},       {SM_CXSMSIZE, 22},   {SM_CYSMSIZE, 22},    {SM_CXDRAG, 4},
        {SM_CYDRAG, 4},        {SM_CXSIZEFRAME, 4}, {SM_CYSIZEFRAME, 4},  {SM_CXMINSPACING, 160},
        {SM_CYMINSPACING, 30}, {SM_CXCURSOR, 32},   {SM_CYCURSOR, 32},
    };
    for (const auto& m : metrics)
        EXPECT_EQ(GetSystemMetrics(m.index), m.value) << m.index;
    HDC screen = GetDC(nullptr);
    const struct
    {
        int index, value;
    } caps[] = {{LOGPIXELSX, 96}, {HORZRES, 1920}, {VERTRES, 1080}, {PLANES, 1}};
    for (const auto& c : caps)
        EXPECT_EQ(GetDeviceCaps(screen, c.index), c.value) << c.index;
    ReleaseDC(nullptr, screen);
}
