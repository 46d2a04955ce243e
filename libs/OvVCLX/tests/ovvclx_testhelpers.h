// Helpers of the library's dialog tests: actions run at the next pump of the queue,
// and the palette page a class is registered on.
#pragma once

#include <platform/vcl/vcl_registry.h>
#include <platform/vcl/vcl_utilwindow.h>
#include <platform/winuser.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace OvVclxTest {

// The palette page `cls` is registered on; empty when on none.
inline std::string PalettePage(Vcl::TClass cls)
{
    for (const Vcl::TPaletteEntry& entry : Vcl::GetPaletteEntries())
        if (entry.Class == cls)
            return entry.Page.c_str() ? entry.Page.c_str() : "";
    return {};
}

// Actions that run at the next pump of the thread's queue, for tests whose code
// under test pumps (a progress update, a folder browser's loop): a message posted to
// a hidden window of the test, whose procedure runs what was queued. Its timer
// ticks (a timer armed on Window()) are counted.
class Later : public Vcl::TObject
{
public:
    int ticks = 0; // WM_TIMER of a timer armed on Window()
    platform::HWND Window() const { return m_hwnd; }
    Later() : m_hwnd(Vcl::AllocateHWnd(Vcl::TWndMethod(this, &Later::WndProc))) {}
    ~Later() override { Vcl::DeallocateHWnd(m_hwnd); }
    void Post(std::function<void()> action)
    {
        m_actions.push_back(std::move(action));
        platform::PostMessageW(m_hwnd, platform::WM_APP, 0, 0);
    }

private:
    void WndProc(Vcl::TMessage& message)
    {
        if (message.Msg == platform::WM_TIMER) {
            ++ticks;
            return;
        }
        if (message.Msg != platform::WM_APP) {
            message.Result = platform::DefWindowProcW(m_hwnd, message.Msg, message.WParam, message.LParam);
            return;
        }
        std::vector<std::function<void()>> actions;
        actions.swap(m_actions);
        for (auto& action : actions)
            action();
    }
    platform::HWND m_hwnd;
    std::vector<std::function<void()>> m_actions;
};

} // namespace OvVclxTest
