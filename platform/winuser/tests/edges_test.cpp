// DrawEdge and the push button's frame of DrawFrameControl, read back pixel by pixel.
#include "gdi_test_util.h"

#include <platform/syserror.h>
#include <platform/winuser.h>

#include <gtest/gtest.h>

#include <vector>

using namespace GdiTest;

namespace {

// The colour is kept as a system colour index, not as an RGB value, so the tables below hold
// whatever colours the system is set to; Expected looks the value up when the pixel is compared.
struct Probe
{
    int x, y;
    int colour; // a system colour; -1 the surface's white left alone
};

// Any negative index stands for the white of an untouched surface; other indexes go through Px,
// which gives the form that Surface::At is compared in.
std::uint32_t Expected(int colour)
{
    return colour < 0 ? 0xFFFFFFu : Px(GetSysColor(colour));
}

// On a 10 by 10 surface the outer edge lies on rows and columns 0 and 9, the inner one on 1 and 8,
// and (5, 5) is interior. BF_SOFT swaps the two light colours: (0, 0) goes from COLOR_3DLIGHT to
// COLOR_BTNHIGHLIGHT, and (1, 1) the other way.
TEST(Edges, EachEdgeDrawsItsColoursOnItsSides)
{
    struct Case
    {
        UINT edge, flags;
        std::vector<Probe> probes;
    };
    for (const Case& c : std::vector<Case>{
             {EDGE_RAISED,
              BF_RECT,
              {{0, 0, COLOR_3DLIGHT},
               {9, 0, COLOR_3DDKSHADOW}, // the top-right corner takes the bottom-right colour
               {0, 9, COLOR_3DDKSHADOW},
               {1, 1, COLOR_BTNHIGHLIGHT},
               {8, 1, COLOR_BTNSHADOW},
               {5, 5, -1}}},
             {EDGE_RAISED, BF_RECT | BF_SOFT, {{0, 0, COLOR_BTNHIGHLIGHT}, {1, 1, COLOR_3DLIGHT}}},
             {EDGE_SUNKEN,
              BF_RECT | BF_SOFT | BF_MIDDLE,
              {{0, 0, COLOR_3DDKSHADOW},
               {1, 1, COLOR_BTNSHADOW},
               {9, 9, COLOR_BTNHIGHLIGHT},
               {8, 8, COLOR_3DLIGHT},
               {5, 5, COLOR_BTNFACE}}},
             // An inner edge alone lies on the outermost pixels.
             {BDR_RAISEDINNER,
              BF_BOTTOMRIGHT,
              {{9, 5, COLOR_BTNSHADOW}, {5, 9, COLOR_BTNSHADOW}, {0, 5, -1}}},
             {EDGE_ETCHED, BF_TOP, {{5, 0, COLOR_BTNSHADOW}, {5, 1, COLOR_BTNHIGHLIGHT}, {0, 5, -1}}},
             {EDGE_RAISED,
              BF_RECT | BF_FLAT,
              {{0, 0, COLOR_BTNSHADOW}, {9, 9, COLOR_BTNSHADOW}, {1, 1, COLOR_BTNFACE}}},
             {EDGE_RAISED, BF_RECT | BF_MONO | BF_MIDDLE, {{0, 0, COLOR_WINDOWFRAME}, {1, 1, COLOR_WINDOW}}},
         }) {
        // A new surface for each case keeps pixels of an earlier edge from answering a probe that
        // expects white.
        Surface s(10, 10);
        RECT r{0, 0, 10, 10};
        ASSERT_TRUE(DrawEdge(s.dc, &r, c.edge, c.flags));
        EXPECT_EQ(r.left, 0); // left alone without BF_ADJUST
        for (const Probe& p : c.probes)
            EXPECT_EQ(s.At(p.x, p.y), Expected(p.colour))
                << c.edge << "/" << c.flags << " at " << p.x << "," << p.y;
    }
}

TEST(Edges, AdjustShrinksByTheWidthsDrawnAndBadCallsFail)
{
    Surface s(10, 10);
    RECT r{0, 0, 10, 10};
    // EDGE_RAISED has an outer and an inner edge of one pixel each, so left and top move from 0 to
    // 2. Right and bottom were not asked for and stay at 10.
    ASSERT_TRUE(DrawEdge(s.dc, &r, EDGE_RAISED, BF_LEFT | BF_TOP | BF_ADJUST));
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 10);
    EXPECT_EQ(r.bottom, 10);
    Surface clean(10, 10);
    RECT d{0, 0, 10, 10};
    // Cleared first, so that the code read afterwards can only come from the failing call.
    SetLastError(0);
    EXPECT_FALSE(DrawEdge(clean.dc, &d, EDGE_RAISED, BF_RECT | BF_DIAGONAL));
    EXPECT_EQ(GetLastError(), 120u);
    // The refusal comes before any drawing: the corner is still white.
    EXPECT_EQ(clean.At(0, 0), 0xFFFFFFu);
    SetLastError(0);
    EXPECT_FALSE(DrawEdge(clean.dc, nullptr, EDGE_RAISED, BF_RECT));
    EXPECT_EQ(GetLastError(), 87u);
}

TEST(Edges, PushButtonFramesRaisedPushedAndFlat)
{
    struct Case
    {
        UINT state;
        std::vector<Probe> probes;
        // Both sides checked move by it: 2 turns 0 and 10 into 2 and 8. It is 0 where the flag is
        // absent.
        int inset; // DFCS_ADJUSTRECT's
    };
    for (const Case& c : std::vector<Case>{
             {DFCS_BUTTONPUSH,
              {{0, 0, COLOR_BTNHIGHLIGHT}, {9, 9, COLOR_3DDKSHADOW}, {5, 5, COLOR_BTNFACE}},
              0},
             {DFCS_BUTTONPUSH | DFCS_PUSHED, {{0, 0, COLOR_3DDKSHADOW}, {1, 1, COLOR_BTNSHADOW}}, 0},
             {DFCS_BUTTONPUSH | DFCS_CHECKED | DFCS_ADJUSTRECT, {{0, 0, COLOR_3DDKSHADOW}}, 2},
             {DFCS_BUTTONPUSH | DFCS_FLAT | DFCS_ADJUSTRECT,
              {{0, 0, COLOR_BTNSHADOW}, {1, 1, COLOR_BTNFACE}},
              1},
         }) {
        Surface s(10, 10);
        RECT r{0, 0, 10, 10};
        ASSERT_TRUE(DrawFrameControl(s.dc, &r, DFC_BUTTON, c.state));
        EXPECT_EQ(r.left, c.inset) << c.state;
        EXPECT_EQ(r.bottom, 10 - c.inset) << c.state;
        for (const Probe& p : c.probes)
            EXPECT_EQ(s.At(p.x, p.y), Expected(p.colour)) << c.state << " at " << p.x << "," << p.y;
    }
    Surface s(10, 10);
    RECT r{0, 0, 10, 10};
    // These two button kinds are refused, and the surface, shared by both rounds, stays white.
    for (const UINT button : {DFCS_BUTTONCHECK, DFCS_BUTTONRADIO}) {
        SetLastError(0);
        EXPECT_FALSE(DrawFrameControl(s.dc, &r, DFC_BUTTON, button));
        EXPECT_EQ(GetLastError(), 120u);
        EXPECT_EQ(s.At(0, 0), 0xFFFFFFu);
    }
}

} // namespace
