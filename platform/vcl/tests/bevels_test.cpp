// The bevels of windowed controls: the client area they leave and their pixels read
// from the window's frame.
#include "controls_test_classes.h"
#include "vcl_test_classes.h"
#include "winuser_test_util.h"

#include <gtest/gtest.h>

namespace {

using namespace Vcl;
using VclControlsTest::TTestPanel;

// Gives a 100 x 50 control a bevel from a table of cases and checks the client area that remains
// and the colours of single frame pixels. Each case makes a fresh host and control, sets the
// bevel's parts, makes the window and only then switches the kind on. A probe's coordinates count
// from the window's own corner, so (0, 0) lies in the frame and not in the client area.
struct Probe
{
    int x, y;
    std::uint32_t colour;
};

// A shown host holding a 100 x 50 control with the bevel of each case.
TEST(Bevels, ClientAreaAndFramePixels)
{
    const struct
    {
        TBevelKind kind;
        TBevelCut outer, inner;
        TBevelEdges edges;
        // In the last case, with false, the raised edge has the same 0x646464 at both corners; the
        // space it takes is still one pixel a side.
        bool ctl3D;
        // Each drawn edge takes one pixel from each side listed in edges. Two edges on four sides
        // leave 100 - 4 = 96 by 50 - 4 = 46; two edges on the top alone leave 100 by 48.
        int clientWidth, clientHeight;
        std::vector<Probe> probes; // window coordinates
    } cases[] = {
        {bkTile,
         bvLowered,
         bvRaised,
         {beLeft, beTop, beRight, beBottom},
         true,
         96,
         46,
         {{0, 0, 0xA0A0A0}, {99, 49, 0xFFFFFF}, {1, 1, 0xFFFFFF}, {98, 48, 0xA0A0A0}}},
        {bkTile, bvLowered, bvRaised, {beTop}, true, 100, 48, {{0, 0, 0xA0A0A0}, {50, 1, 0xFFFFFF}}},
        {bkNone, bvLowered, bvRaised, {beLeft, beTop, beRight, beBottom}, true, 100, 50, {}},
        {bkSoft,
         bvNone,
         bvRaised,
         {beLeft, beTop, beRight, beBottom},
         true,
         98,
         48,
         {{0, 0, 0xFFFFFF}, {99, 49, 0xA0A0A0}}}, // a single edge is not softened
        {bkFlat,
         bvRaised,
         bvNone,
         {beLeft, beTop, beRight, beBottom},
         true,
         98,
         48,
         {{0, 0, 0xA0A0A0}, {99, 49, 0xA0A0A0}}},
        {bkTile,
         bvRaised,
         bvNone,
         {beLeft, beTop, beRight, beBottom},
         false,
         98,
         48,
         {{0, 0, 0x646464}, {99, 49, 0x646464}}},
    };
    for (const auto& c : cases) {
        // Kind, outer and inner cut become the digits of one number. The edges are not in it, so
        // the first two cases show the same trace.
        SCOPED_TRACE(int(c.kind) * 100 + int(c.outer) * 10 + int(c.inner));
        TOwnedPtr<TComponent> owner = CreateOwned<TComponent>(nullptr);
        auto* host = Create<TTestPanel>(owner.get());
        host->popup = true;
        host->SetBounds(100, 100, 200, 100);
        auto* control = Create<TTestPanel>(owner.get());
        control->SetBounds(0, 0, 100, 50);
        control->SetParent(host);
        control->SetCtl3D(c.ctl3D);
        control->SetBevelOuter(c.outer);
        control->SetBevelInner(c.inner);
        control->SetBevelEdges(c.edges);
        control->Handle();
        control->SetBevelKind(c.kind); // after the window is made: it is re-framed
        platform::ShowWindow(host->Handle(), platform::SW_SHOWNA);
        WinTest::Pump();
        EXPECT_EQ(control->ClientWidth(), c.clientWidth);
        EXPECT_EQ(control->ClientHeight(), c.clientHeight);
        const auto pixels = WinTest::Pixels(control->Handle(), true);
        // The whole window is expected, frame included, even where the client area is only 96 x
        // 46. The probes' index, y * 100 + x, relies on this size.
        ASSERT_EQ(pixels.size(), 100u * 50u);
        for (const Probe& p : c.probes)
            EXPECT_EQ(pixels[std::size_t(p.y * 100 + p.x)], p.colour) << p.x << "," << p.y;
        // Destroys the host and the control before the next case makes its own at the same place;
        // the pump then handles the messages this leaves.
        owner.reset();
        WinTest::Pump();
    }
}

} // namespace
