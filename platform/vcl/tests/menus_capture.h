// A popup menu's pixels while it is open, for the menu tests.
#pragma once

#include "winuser_test_util.h"

#include <platform/vcl/menus.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace VclMenusTest {

struct Shot
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // the popup window's, 0x00RRGGBB, top row first
};

// Read on a spy window's timer: the first tick presses Down `downs` times (0: no item
// selected), a later one reads the popup and ends the loop.
inline Shot Capture(Vcl::TPopupMenu* menu, int downs = 1)
{
    using namespace WinTest;
    TestClass(u"MenuSpy");
    Owned spy(WinTest::Popup(u"MenuSpy", 0, 0, 10, 10, false));
    Shot shot;
    int tick = 0;
    Rec().answer = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (hwnd != spy.hwnd || message != WM_TIMER)
            return std::nullopt;
        ++tick;
        if (tick == 1)
            for (int i = 0; i < downs; ++i)
                PostMessageW(Vcl::PopupListWindow(), WM_KEYDOWN, VK_DOWN, 0);
        if (tick == 4) {
            const std::vector<HWND> popups = ThreadPopups();
            const HWND popup = popups.empty() ? nullptr : popups.front();
            if (popup) {
                RECT r{};
                GetWindowRect(popup, &r);
                shot.width = r.right - r.left;
                shot.height = r.bottom - r.top;
                shot.pixels = Pixels(popup, true);
            }
            PostMessageW(Vcl::PopupListWindow(), WM_KEYDOWN, VK_ESCAPE, 0);
            KillTimer(spy, 1);
        }
        return 0;
    };
    SetTimer(spy, 1, 20);
    menu->Popup(100, 100);
    KillTimer(spy, 1);
    Rec().Clear();
    return shot;
}

} // namespace VclMenusTest
