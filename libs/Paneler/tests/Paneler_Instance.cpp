// An instance program of the tests: starts an AppResponseThread with the name it is
// given and reports itself alive every second; with a class name it also has a hidden
// window of that class titled "<name> main". It writes "ready <response window>
// <window>" (hexadecimal handles) and pumps its messages in GetMessageW. A line "block"
// on its standard input blocks its main thread until the line "unblock"; "quit" or
// the end of the input ends it. With descriptor 3 open it echoes what arrives there
// (the benchmark's plain round trip). The tests end it by its process id.
#include "Paneler_AppRequester.h"

#include <Holdwell_ComObj.h>

#include <platform/winuser.h>

#include <QApplication>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libQt6Core.so\nleak:libQt6Gui.so\nleak:libQt6Widgets.so\nleak:libfontconfig.so\n"
           "leak:libglib-2.0.so\nleak:libqoffscreen.so\nleak:libdbus-1.so\n";
}

namespace {

constexpr UINT kBlock = platform::WM_APP + 1;
constexpr UINT kQuit = platform::WM_APP + 2;

std::mutex g_mutex;
std::condition_variable g_unblocked;
bool g_blocked = false;

platform::LRESULT Plain(platform::HWND hwnd, UINT msg, platform::WPARAM wParam, platform::LPARAM lParam)
{
    return platform::DefWindowProcW(hwnd, msg, wParam, lParam);
}

unsigned long long Value(platform::HWND hwnd)
{
    return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(hwnd));
}

platform::HWND OwnResponseWindow(const std::string& name)
{
    struct Search
    {
        const std::string& name;
        platform::HWND found = nullptr;
    } search{name};
    platform::EnumWindows(
        [](platform::HWND hwnd, platform::LPARAM lParam) {
            auto& search = *reinterpret_cast<Search*>(lParam);
            std::uint32_t pid = 0;
            char className[64] = {}, text[256] = {};
            if (platform::GetWindowThreadProcessId(hwnd, &pid) == 0 || pid != std::uint32_t(::getpid()) ||
                platform::GetClassNameA(hwnd, className, int(sizeof(className))) <= 0 ||
                std::string(className) != Paneler::kAppResponseWindowClass ||
                platform::GetWindowTextA(hwnd, text, int(sizeof(text))) < 0 || search.name != text)
                return platform::BOOL(1);
            search.found = hwnd;
            return platform::BOOL(0);
        },
        platform::LPARAM(&search));
    return search.found;
}

void Echo()
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(3, buffer, sizeof(buffer));
        if (n <= 0 || ::write(3, buffer, std::size_t(n)) != n)
            return;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const std::string name = argv[1];
    const Holdwell::CoPtr<Paneler::AppResponseThread> responder =
        Paneler::AppResponseThread::Start(name.c_str());

    platform::HWND window = nullptr;
    if (argc > 2) {
        platform::WNDCLASSA wc{};
        wc.lpfnWndProc = Plain;
        wc.lpszClassName = argv[2];
        platform::RegisterClassA(&wc);
        window =
            platform::CreateWindowExA(0, argv[2], (name + " main").c_str(), platform::WS_OVERLAPPEDWINDOW, 30,
                                      30, 160, 80, nullptr, nullptr, nullptr, nullptr);
    }
    // The response window of this process: FindWindowA would search the whole desktop,
    // where a second instance of the same name may find the first one's window.
    platform::HWND response = nullptr;
    while (!(response = OwnResponseWindow(name)))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::printf("ready %llx %llx\n", Value(response), Value(window));
    std::fflush(stdout);

    if (::fcntl(3, F_GETFD) != -1)
        std::thread(Echo).detach();
    const DWORD mainThread = platform::GetCurrentThreadId();
    std::thread([mainThread] {
        std::string line;
        while (std::getline(std::cin, line) && line != "quit") {
            if (line == "block") {
                {
                    std::lock_guard lock(g_mutex);
                    g_blocked = true;
                }
                platform::PostThreadMessageW(mainThread, kBlock, 0, 0);
            } else if (line == "unblock") {
                std::lock_guard lock(g_mutex);
                g_blocked = false;
                g_unblocked.notify_all();
            }
        }
        platform::PostThreadMessageW(mainThread, kQuit, 0, 0);
    }).detach();

    platform::SetTimer(nullptr, 0, 1000);
    responder->UpdateTimeStamp();
    platform::MSG msg;
    while (platform::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (!msg.hwnd && msg.message == kQuit)
            break;
        if (!msg.hwnd && msg.message == kBlock) {
            std::unique_lock lock(g_mutex);
            g_unblocked.wait(lock, [] { return !g_blocked; });
            continue;
        }
        if (!msg.hwnd && msg.message == platform::WM_TIMER) {
            responder->UpdateTimeStamp();
            continue;
        }
        platform::TranslateMessage(&msg);
        platform::DispatchMessageW(&msg);
    }
    std::_Exit(0);
}
