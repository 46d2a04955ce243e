// Requests to the running instances of an application.
//
// An application that wants to be found starts an AppResponseThread with a name of
// its choosing: the thread owns a hidden top-level window titled with the name and
// answers, on its own thread, how many seconds have passed since the application
// last reported itself alive (UpdateTimeStamp). So a requester learns how long the
// application's main thread has been blocked even while that thread answers nothing.
// AppRequester finds the instances by that name (their windows, processes and
// executables), asks one for its block time, ends a process, or brings a process's
// window of a given class to the front.
#pragma once

#include "Paneler_WindowHelpers.h"

#include <Chronel_DateTime.h>
#include <Chronel_TimeSpan.h>
#include <Holdwell_RefPtr.h>
#include <Loomer_Threads.h>
#include <Textura_LightString.h>
#include <Textura_String.h>
#include <vosk_Arrays.h>

#include <platform/winuser.h>

#include <atomic>
#include <cstdint>

namespace Paneler {

// The window class of every response window and the block-time query (wParam and
// lParam 0; the result is the block time in whole seconds).
inline constexpr const char* kAppResponseWindowClass = "EABF561C-1877-4C95-9261-AF36B804D102";
inline constexpr unsigned kAppBlockTimeQuery = platform::WM_USER + 1001; // 2025

// Made and started by Start and ended with Terminate or TerminateAndWait, after which
// (within about 100 ms) the window is gone. The thread runs only once the whole object
// is made: started from its own constructor, it would call the object while the
// counted wrapper's constructor still writes it.
class AppResponseThread : public Loomer::Thread
{
public:
    static Holdwell::CoPtr<AppResponseThread> Start(const Textura::LightStringT<char>& name);

    // The application's main thread is alive now.
    void UpdateTimeStamp();
    // The response window's messages: the block-time query, WM_GETTEXTLENGTH and
    // WM_GETTEXT; everything else goes to DefWindowProcA.
    platform::LRESULT WndProc(unsigned msg, platform::WPARAM wParam, platform::LPARAM lParam);

protected:
    explicit AppResponseThread(const Textura::LightStringT<char>& name);
    ~AppResponseThread() override;
    void Execute() override;

private:
    static platform::LRESULT WindowProcedure(platform::HWND window, UINT msg, platform::WPARAM wParam,
                                             platform::LPARAM lParam);

    platform::HWND m_hWindow = nullptr;
    Textura::StringT<char> m_sName;
    Chronel::DateTime m_TimeStamp;
};

// One window found by FindRunningApplicationData: counted, starting at 1 (adopt the
// new object's reference with Holdwell::RefPtr<WindowData>(new WindowData(...))).
class WindowData
{
public:
    WindowData(void* windowHandle, unsigned long processId, Textura::StringT<char16_t> mainModulePath,
               Chronel::TimeSpan busyTime);

    void* GetWindowHandle() const { return m_hWindow; }
    unsigned long GetPid() const { return m_nProcessId; }
    const Textura::StringT<char16_t>& GetMainModulePath() const { return m_sMainModulePath; }
    Chronel::TimeSpan GetBusyTime() const { return m_BusyTime; }

    long AddRef();
    long Release();

private:
    ~WindowData() = default;

    std::atomic<long> m_nRefCount{1};
    void* m_hWindow;
    std::uint32_t m_nProcessId;
    Textura::StringT<char16_t> m_sMainModulePath;
    Chronel::TimeSpan m_BusyTime;
};

using WindowDataPtr = Holdwell::RefPtr<WindowData>;

class AppRequester
{
public:
    // Every top-level window titled `name` (the response windows of the instances and
    // any of their windows with that title), each with its process and that
    // process's executable. False (and an empty array) when there is none.
    static bool FindRunningApplicationData(const Textura::LightStringT<char>& name,
                                           vosk::ArrayT<WindowDataPtr>& result);
    // Asks a response window for its block time, waiting at most 500 ms without
    // handling other messages meanwhile. False for a handle that is no window (nothing
    // is sent) and when no answer came in time.
    static bool QueryBlockTime(void* window, int& seconds);
    // Ends the process; false with "Cannot open process with id N" or "Cannot
    // terminate process with id N".
    static bool TerminateProcess(unsigned long processId, Textura::StringT<char16_t>& errorMessage);
    // Shows the process's first window of the class and makes it the foreground
    // window; false when the process has none (or it went meanwhile).
    static bool BringWindowToFront(unsigned long processId, const Textura::LightStringT<char>& windowClass);
};

// The module paths of every process that can be read: each executable and its loaded
// libraries, in process order and module order (a library once per process that has
// it, at most 1,024 modules of a process).
void GetCurrentProcessExecutables(vosk::ArrayT<Textura::StringT<char>>& paths);

} // namespace Paneler
