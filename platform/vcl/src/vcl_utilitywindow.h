// The stand-in's hidden windows of its own (the drag's, the popup list's): a class of
// the procedure registered once, and a zero-sized WS_POPUP window of it that is never
// shown.
#pragma once

#include <platform/winuser.h>

namespace Vcl::Private {

// Null when the class cannot be registered or the window not made. Each call
// registers the class on its first call only, so `className` names one procedure.
inline platform::HWND MakeUtilityWindow(const char16_t* className, platform::WNDPROC proc)
{
    platform::WNDCLASSEXW wc{};
    if (!platform::GetClassInfoExW(nullptr, className, &wc)) {
        wc = platform::WNDCLASSEXW{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = proc;
        wc.lpszClassName = className;
        if (!platform::RegisterClassExW(&wc))
            return nullptr;
    }
    return platform::CreateWindowExW(0, className, u"", platform::WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                     nullptr, nullptr);
}

} // namespace Vcl::Private
