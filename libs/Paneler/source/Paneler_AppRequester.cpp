#include "Paneler_AppRequester.h"

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <Loomtrace_ThreadDebugger.h>

#include <platform/codepage.h>
#include <platform/process.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace Paneler {
namespace {

constexpr const char* kFile = "source\\paneler_apprequester";
constexpr unsigned kRequestTimeout = 500; // milliseconds
constexpr DWORD kQueryAccess = platform::PROCESS_QUERY_INFORMATION | platform::PROCESS_VM_READ;
constexpr int kMaxPath = 260;
constexpr int kMaxProcesses = 102400;
constexpr int kMaxModules = 1024;

// The class is registered once per process; two threads starting at the same moment
// register it once.
std::once_flag g_ClassRegistered;

platform::HWND Hwnd(void* window)
{
    return static_cast<platform::HWND>(window);
}

// The 8-bit path of the process's executable, empty when it cannot be read.
Textura::StringT<char16_t> MainModulePath(std::uint32_t processId)
{
    if (processId == 0)
        return {};
    platform::HANDLE process = platform::OpenProcess(kQueryAccess, 0, processId);
    if (!process)
        return {};
    Textura::StringT<char16_t> path;
    platform::HMODULE module = nullptr;
    DWORD needed = 0;
    char name[kMaxPath];
    if (platform::EnumProcessModules(process, &module, sizeof(module), &needed) &&
        platform::GetModuleFileNameExA(process, module, name, kMaxPath) > 0)
        path = Textura::StringT<char16_t>(name);
    platform::CloseHandle(process);
    return path;
}

} // namespace

// --- AppResponseThread ---

Holdwell::CoPtr<AppResponseThread> AppResponseThread::Start(const Textura::LightStringT<char>& name)
{
    const Holdwell::CoPtr<AppResponseThread> thread(new Holdwell::UnknownImplT<AppResponseThread>(name));
    thread->Resume();
    return thread;
}

AppResponseThread::AppResponseThread(const Textura::LightStringT<char>& name) : Thread(true), m_sName(name)
{
    m_TimeStamp.GetCurrentDateTime();
}

AppResponseThread::~AppResponseThread() = default;

void AppResponseThread::UpdateTimeStamp()
{
    Loomtrace::DbgAcquire(GetThreadMutex(), this, kFile, 40);
    m_TimeStamp.GetCurrentDateTime();
    Loomtrace::DbgRelease(GetThreadMutex(), this);
}

void AppResponseThread::Execute()
{
    std::call_once(g_ClassRegistered, [] {
        platform::WNDCLASSA wc{};
        wc.lpfnWndProc = &AppResponseThread::WindowProcedure;
        wc.lpszClassName = kAppResponseWindowClass;
        if (!platform::RegisterClassA(&wc))
            Faulter::CheckSysError(platform::GetLastError()); // the flag stays unset
    });
    m_hWindow = platform::CreateWindowExA(0, kAppResponseWindowClass, m_sName.c_str() ? m_sName.c_str() : "",
                                          platform::WS_OVERLAPPEDWINDOW, 20, 20, 200, 20, nullptr, nullptr,
                                          nullptr, this);
    if (m_hWindow) {
        platform::ShowWindow(m_hWindow, platform::SW_HIDE);
        platform::SetWindowLongPtrA(m_hWindow, platform::GWLP_USERDATA,
                                    reinterpret_cast<platform::LONG_PTR>(this));
    }
    while (!TerminateRequested()) {
        platform::MSG msg;
        while (platform::PeekMessageW(&msg, nullptr, 0, 0, platform::PM_REMOVE)) {
            platform::TranslateMessage(&msg);
            platform::DispatchMessageW(&msg);
        }
        Sleep(100);
    }
    if (m_hWindow)
        platform::DestroyWindow(m_hWindow);
    m_hWindow = nullptr;
}

platform::LRESULT AppResponseThread::WindowProcedure(platform::HWND window, UINT msg, platform::WPARAM wParam,
                                                     platform::LPARAM lParam)
{
    if (msg == platform::WM_NCCREATE)
        return platform::DefWindowProcA(window, msg, wParam, lParam);
    AppResponseThread* thread = nullptr;
    if (msg == platform::WM_CREATE)
        thread = static_cast<AppResponseThread*>(
            reinterpret_cast<platform::CREATESTRUCTW*>(lParam)->lpCreateParams);
    else
        thread = reinterpret_cast<AppResponseThread*>(
            platform::GetWindowLongPtrA(window, platform::GWLP_USERDATA));
    if (!thread)
        return 0;
    if (!thread->m_hWindow)
        thread->m_hWindow = window; // WM_CREATE comes before CreateWindowExA returns
    return thread->WndProc(msg, wParam, lParam);
}

platform::LRESULT AppResponseThread::WndProc(unsigned msg, platform::WPARAM wParam, platform::LPARAM lParam)
{
    switch (msg) {
    case kAppBlockTimeQuery: {
        Chronel::DateTime now;
        now.GetCurrentDateTime();
        Loomtrace::DbgAcquire(GetThreadMutex(), this, kFile, 92);
        const Chronel::TimeSpan span(m_TimeStamp, now);
        Loomtrace::DbgRelease(GetThreadMutex(), this);
        return platform::LRESULT(int(span.GetAsSeconds()));
    }
    case platform::WM_GETTEXTLENGTH:
        return m_sName.Length();
    case platform::WM_GETTEXT: {
        // The window's text messages carry UTF-16 units.
        auto* buffer = reinterpret_cast<char16_t*>(lParam);
        if (wParam > 0 && buffer) {
            const int n = std::min<int>(m_sName.Length(), int(wParam) - 1);
            for (int i = 0; i < n; ++i)
                buffer[i] = platform::AnsiToWide(static_cast<unsigned char>(m_sName[i]));
        }
        return platform::DefWindowProcA(m_hWindow, msg, wParam, lParam);
    }
    default:
        return platform::DefWindowProcA(m_hWindow, msg, wParam, lParam);
    }
}

// --- WindowData ---

WindowData::WindowData(void* windowHandle, unsigned long processId, Textura::StringT<char16_t> mainModulePath,
                       Chronel::TimeSpan busyTime)
    : m_hWindow(windowHandle), m_nProcessId(std::uint32_t(processId)),
      m_sMainModulePath(std::move(mainModulePath)), m_BusyTime(busyTime)
{
    if (windowHandle == nullptr)
        Faulter::ThrowAssertException("windowHandle != NULL", kFile, 189);
}

long WindowData::AddRef()
{
    return ++m_nRefCount;
}

long WindowData::Release()
{
    const long count = --m_nRefCount;
    if (count == 0) {
        m_nRefCount = 0xFFFF; // a release while it is destroyed cannot destroy it again
        delete this;
    }
    return count;
}

// --- AppRequester ---

bool AppRequester::FindRunningApplicationData(const Textura::LightStringT<char>& name,
                                              vosk::ArrayT<WindowDataPtr>& result)
{
    result.RemoveAll();
    WindowArrayPtr pWinArray(new vosk::ArrayT<void*>);
    WindowsCollectorByName collector;
    if (!collector.FindWindowsWithText(name, pWinArray))
        return false;
    if (pWinArray.IsNull())
        Faulter::ThrowAssertException("!pWinArray.IsEmpty()", kFile, 230);
    for (int i = 0; i < pWinArray->Count(); ++i) {
        void* window = (*pWinArray)[i];
        std::uint32_t processId = 0;
        platform::GetWindowThreadProcessId(Hwnd(window), &processId);
        result.Add(WindowDataPtr(
            new WindowData(window, processId, MainModulePath(processId), Chronel::TimeSpan(0))));
    }
    return true;
}

bool AppRequester::QueryBlockTime(void* window, int& seconds)
{
    if (!platform::IsWindow(Hwnd(window)))
        return false;
    ULONG_PTR answer = ULONG_PTR(-1);
    if (!platform::SendMessageTimeoutA(Hwnd(window), kAppBlockTimeQuery, 0, 0, platform::SMTO_BLOCK,
                                       kRequestTimeout, &answer))
        return false;
    seconds = int(platform::LRESULT(answer));
    return true;
}

bool AppRequester::TerminateProcess(unsigned long processId, Textura::StringT<char16_t>& errorMessage)
{
    platform::HANDLE process =
        platform::OpenProcess(platform::PROCESS_TERMINATE, 0, std::uint32_t(processId));
    if (!process) {
        errorMessage.Format(u"Cannot open process with id %d", int(processId));
        return false;
    }
    if (platform::TerminateProcess(process, 1)) {
        platform::CloseHandle(process);
        return true;
    }
    errorMessage.Format(u"Cannot terminate process with id %d", int(processId));
    platform::CloseHandle(process);
    return false;
}

bool AppRequester::BringWindowToFront(unsigned long processId, const Textura::LightStringT<char>& windowClass)
{
    WindowArrayPtr pArray(new vosk::ArrayT<void*>);
    WindowsCollectorByPidWindowClass collector;
    if (!collector.FindWindows(std::uint32_t(processId), windowClass, pArray))
        return false;
    if (pArray.IsNull() || pArray->IsEmpty())
        Faulter::ThrowAssertException("!pArray.IsEmpty() && !pArray->IsEmpty()", kFile, 285);
    const platform::HWND window = Hwnd((*pArray)[0]);
    if (!platform::IsWindow(window))
        return false;
    platform::SetWindowPos(window, nullptr, 0, 0, 0, 0,
                           platform::SWP_ASYNCWINDOWPOS | platform::SWP_SHOWWINDOW | platform::SWP_NOMOVE |
                               platform::SWP_NOSIZE); // 0x4043
    platform::SetForegroundWindow(window);
    return true;
}

void GetCurrentProcessExecutables(vosk::ArrayT<Textura::StringT<char>>& paths)
{
    paths.RemoveAll();
    std::vector<DWORD> ids(kMaxProcesses);
    DWORD returned = 0;
    if (!platform::EnumProcesses(ids.data(), DWORD(ids.size() * sizeof(DWORD)), &returned))
        return;
    std::vector<platform::HMODULE> modules(kMaxModules);
    for (std::size_t i = 0; i < returned / sizeof(DWORD); ++i) {
        platform::HANDLE process = platform::OpenProcess(kQueryAccess, 0, ids[i]);
        if (!process)
            continue;
        DWORD needed = 0;
        if (platform::EnumProcessModules(process, modules.data(),
                                         DWORD(modules.size() * sizeof(platform::HMODULE)), &needed)) {
            const std::size_t count = std::min<std::size_t>(needed / sizeof(platform::HMODULE), kMaxModules);
            for (std::size_t m = 0; m < count; ++m) {
                char name[kMaxPath];
                if (platform::GetModuleFileNameExA(process, modules[m], name, kMaxPath) > 0)
                    paths.Add(Textura::StringT<char>(name));
            }
        }
        platform::CloseHandle(process);
    }
}

} // namespace Paneler
