// An instance program of the desktop tests: shows a top-level window of the class
// and title it is given (hidden unless "visible" follows), writes "ready <handle>"
// (hexadecimal) on its standard output and pumps its messages in GetMessageW until
// its standard input ends or reads "quit". The tests end it by its process id.
#include "platform/winuser.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>
#include <unistd.h>

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6Core.so\nleak:libQt6Gui.so\nleak:libQt6Widgets.so\nleak:libfontconfig.so\n"
           "leak:libglib-2.0.so\nleak:libqoffscreen.so\nleak:libdbus-1.so\n";
}

namespace {

platform::LRESULT Plain(platform::HWND hwnd, UINT msg, platform::WPARAM wParam, platform::LPARAM lParam)
{
    return platform::DefWindowProcW(hwnd, msg, wParam, lParam);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    platform::WNDCLASSA wc{};
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = argv[1];
    platform::RegisterClassA(&wc);
    const bool visible = argc > 3 && std::string(argv[3]) == "visible";
    const platform::HWND window =
        platform::CreateWindowExA(0, argv[1], argv[2], platform::WS_OVERLAPPEDWINDOW | (visible ? platform::WS_VISIBLE : 0),
                                  10, 10, 120, 60, nullptr, nullptr, nullptr, nullptr);
    if (!window)
        return 3;
    std::printf("ready %llx\n", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)));
    std::fflush(stdout);

    const DWORD mainThread = platform::GetCurrentThreadId();
    std::thread([mainThread] {
        std::string line;
        while (std::getline(std::cin, line) && line != "quit") {
        }
        platform::PostThreadMessageW(mainThread, platform::WM_APP, 0, 0);
    }).detach();
    platform::MSG msg;
    while (platform::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (!msg.hwnd && msg.message == platform::WM_APP)
            break;
        platform::TranslateMessage(&msg);
        platform::DispatchMessageW(&msg);
    }
    std::_Exit(0);
}
