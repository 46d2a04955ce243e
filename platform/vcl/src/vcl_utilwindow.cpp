// The hidden windows: one window class whose procedure finds the window's method.
#include "platform/vcl/vcl_utilwindow.h"

#include "platform/vcl/vcl_exceptions.h"
#include "vcl_resources.h"

#include <unordered_map>

namespace Vcl {
namespace {

constexpr char16_t kClassName[] = u"TPUtilWindow";

std::unordered_map<platform::HWND, TWndMethod>& Methods()
{
    static auto* methods = new std::unordered_map<platform::HWND, TWndMethod>; // outlives static destructors
    return *methods;
}

platform::LRESULT UtilWindowProc(platform::HWND window, UINT message, platform::WPARAM wParam,
                                 platform::LPARAM lParam)
{
    const auto it = Methods().find(window);
    if (it == Methods().end() || !it->second)
        return platform::DefWindowProcW(window, message, wParam, lParam);
    TMessage record{message, wParam, lParam, 0};
    const TWndMethod method = it->second; // the method may deallocate its window
    method(record);
    return record.Result;
}

bool RegisterUtilClass()
{
    static const bool registered = [] {
        platform::WNDCLASSW wc{};
        wc.lpfnWndProc = &UtilWindowProc;
        wc.lpszClassName = kClassName;
        return platform::RegisterClassW(&wc) != 0;
    }();
    return registered;
}

} // namespace

platform::HWND AllocateHWnd(TWndMethod method)
{
    const platform::HWND window =
        RegisterUtilClass() ? platform::CreateWindowExW(0, kClassName, u"", 0, 0, 0, 0, 0,
                                                        platform::HWND_MESSAGE, nullptr, nullptr, nullptr)
                            : nullptr;
    if (!window)
        Private::ErrRes<EOutOfResources>(Private::IDS_OUT_OF_RESOURCES);
    Methods()[window] = method;
    return window;
}

void DeallocateHWnd(platform::HWND window)
{
    if (!window)
        return;
    Methods().erase(window);
    platform::DestroyWindow(window);
}

} // namespace Vcl
