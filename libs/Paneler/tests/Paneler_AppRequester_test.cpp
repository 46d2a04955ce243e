#include "Paneler_AppRequester.h"

#include <Holdwell_ComObj.h>
#include <kelmar/testing/ChildProcess.h>
#include <kelmar/testing/Eventually.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/TreePaths.h>

#include <platform/winuser.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Paneler::AppRequester;
using ResponseThreadPtr = Holdwell::CoPtr<Paneler::AppResponseThread>;

std::string Own(const std::string& name)
{
    return name + "-" + std::to_string(getpid());
}

std::string ExePath(pid_t pid)
{
    std::string path(4096, '\0');
    const ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), path.data(), path.size());
    path.resize(n > 0 ? std::size_t(n) : 0);
    return path;
}

std::string Narrow(const Textura::StringT<char16_t>& text)
{
    std::string out;
    for (int i = 0; i < text.Length(); ++i)
        out += char(text[i]);
    return out;
}

ResponseThreadPtr StartResponder(const std::string& name)
{
    return Paneler::AppResponseThread::Start(name.c_str());
}

// The response window of `name`, once the thread has made it.
platform::HWND ResponseWindow(const std::string& name)
{
    platform::HWND window = nullptr;
    KelmarTest::Eventually([&] {
        window = platform::FindWindowA(Paneler::kAppResponseWindowClass, name.c_str());
        return window != nullptr;
    });
    return window;
}

TEST(AppRequester, AResponseThreadOfThisProcessIsFoundAndAnswers)
{
    const std::string name = Own("Kelmar-Self");
    const ResponseThreadPtr thread = StartResponder(name);
    const platform::HWND window = ResponseWindow(name);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(platform::IsWindowVisible(window));

    vosk::ArrayT<Paneler::WindowDataPtr> found;
    ASSERT_TRUE(AppRequester::FindRunningApplicationData(name.c_str(), found));
    ASSERT_EQ(found.Count(), 1);
    EXPECT_EQ(found[0]->GetWindowHandle(), window);
    EXPECT_EQ(found[0]->GetPid(), unsigned(getpid()));
    EXPECT_EQ(Narrow(found[0]->GetMainModulePath()), ExePath(getpid()));
    EXPECT_EQ(found[0]->GetBusyTime().GetAsSeconds(), 0.0);

    thread->UpdateTimeStamp();
    int seconds = -1;
    ASSERT_TRUE(AppRequester::QueryBlockTime(window, seconds));
    EXPECT_GE(seconds, 0);
    EXPECT_LE(seconds, 1);

    // WM_GETTEXT with room for 5 copies 4 characters and the terminator.
    char16_t text[8] = {u'#', u'#', u'#', u'#', u'#', u'#', u'#', u'#'};
    ULONG_PTR copied = 0;
    ASSERT_TRUE(platform::SendMessageTimeoutA(window, platform::WM_GETTEXT, 5, platform::LPARAM(text),
                                              platform::SMTO_BLOCK, 2000, &copied));
    EXPECT_EQ(copied, 4u);
    EXPECT_EQ(std::u16string(text), u"Kelm");
    EXPECT_EQ(text[5], u'#');
    ASSERT_TRUE(platform::SendMessageTimeoutA(window, platform::WM_GETTEXTLENGTH, 0, 0, platform::SMTO_BLOCK,
                                              2000, &copied));
    EXPECT_EQ(copied, name.size());

    ASSERT_TRUE(thread->TerminateAndWait(5000));
    EXPECT_FALSE(platform::IsWindow(window));
    EXPECT_FALSE(AppRequester::QueryBlockTime(window, seconds));
    EXPECT_FALSE(AppRequester::FindRunningApplicationData(name.c_str(), found));
    EXPECT_TRUE(found.IsEmpty());
}

TEST(AppRequester, ConcurrencyTwoResponseThreadsShareOneWindowClass)
{
    const ResponseThreadPtr first = StartResponder(Own("Kelmar-First"));
    const ResponseThreadPtr second = StartResponder(Own("Kelmar-Second"));
    const platform::HWND a = ResponseWindow(Own("Kelmar-First"));
    const platform::HWND b = ResponseWindow(Own("Kelmar-Second"));
    ASSERT_TRUE(a && b);
    platform::WNDCLASSEXW info{};
    info.cbSize = sizeof(info);
    const platform::BOOL atom =
        platform::GetClassInfoExW(nullptr, u"EABF561C-1877-4C95-9261-AF36B804D102", &info);
    ASSERT_NE(atom, 0);
    EXPECT_EQ(platform::GetClassLongPtrW(a, platform::GCW_ATOM),
              platform::GetClassLongPtrW(b, platform::GCW_ATOM));
    EXPECT_EQ(ULONG_PTR(atom), platform::GetClassLongPtrW(a, platform::GCW_ATOM));
    ASSERT_TRUE(first->TerminateAndWait(5000));
    ASSERT_TRUE(second->TerminateAndWait(5000));
    EXPECT_FALSE(platform::IsWindow(a));
    EXPECT_FALSE(platform::IsWindow(b));
}

TEST(AppRequester, FailuresAreReportedInWordsAndAssertions)
{
    int seconds = 7;
    EXPECT_FALSE(AppRequester::QueryBlockTime(reinterpret_cast<void*>(std::uintptr_t(0x7FFF0)), seconds));
    EXPECT_EQ(seconds, 7);

    std::ifstream in("/proc/sys/kernel/pid_max");
    unsigned long pidMax = 0;
    in >> pidMax;
    Textura::StringT<char16_t> message;
    EXPECT_FALSE(AppRequester::TerminateProcess(pidMax, message));
    EXPECT_EQ(Narrow(message), "Cannot open process with id " + std::to_string(pidMax));

    EXPECT_FALSE(AppRequester::BringWindowToFront(unsigned(getpid()), "NoSuchClassAnywhere"));

    EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([] {
                  new Paneler::WindowData(nullptr, 1, Textura::StringT<char16_t>(), Chronel::TimeSpan(0));
              })),
              "windowHandle != NULL");
}

TEST(AppRequester, TerminateProcessKillsTheProcess)
{
    const pid_t child = fork();
    if (child == 0) {
        for (;;)
            pause();
    }
    ASSERT_GT(child, 0);
    Textura::StringT<char16_t> message;
    EXPECT_TRUE(AppRequester::TerminateProcess(static_cast<unsigned long>(child), message));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

TEST(AppRequester, TheExecutablesOfTheRunningProcessesIncludeThisOne)
{
    vosk::ArrayT<Textura::StringT<char>> paths;
    paths.Add("stale");
    Paneler::GetCurrentProcessExecutables(paths);
    const std::string exe = ExePath(getpid());
    bool self = false, stale = false;
    for (int i = 0; i < paths.Count(); ++i) {
        const std::string path(paths[i].c_str() ? paths[i].c_str() : "");
        self = self || path == exe;
        stale = stale || path == "stale";
    }
    EXPECT_TRUE(self);
    EXPECT_FALSE(stale);
}

} // namespace

// --- Other running instances: real processes ---

namespace {

using KelmarTest::ChildProcess;

struct Instance
{
    explicit Instance(const std::string& name, const std::string& className = "InstanceClass")
        : process({KelmarTest::TreePath(KELMAR_PANELER_INSTANCE), name, className})
    {
        const auto line = process.ReadLine();
        if (line && line->rfind("ready ", 0) == 0) {
            std::size_t end = 0;
            response = Handle(std::stoull(line->substr(6), &end, 16));
            window = Handle(std::stoull(line->substr(6 + end), nullptr, 16));
        }
    }
    static platform::HWND Handle(unsigned long long value)
    {
        return reinterpret_cast<platform::HWND>(std::uintptr_t(value));
    }
    unsigned long Pid() const { return static_cast<unsigned long>(process.Pid()); }

    ChildProcess process;
    platform::HWND response = nullptr;
    platform::HWND window = nullptr;
};

TEST(AppRequester, TwoRunningInstancesAreFoundWithTheirExecutables)
{
    const std::string name = Own("Kelmar-T2");
    Instance first(name), second(name);
    ASSERT_TRUE(first.response && second.response);
    vosk::ArrayT<Paneler::WindowDataPtr> found;
    ASSERT_TRUE(AppRequester::FindRunningApplicationData(name.c_str(), found));
    ASSERT_EQ(found.Count(), 2);
    for (int i = 0; i < found.Count(); ++i) {
        const Instance& instance = found[i]->GetPid() == first.Pid() ? first : second;
        EXPECT_EQ(found[i]->GetPid(), instance.Pid());
        EXPECT_EQ(found[i]->GetWindowHandle(), instance.response);
        EXPECT_EQ(found[i]->GetBusyTime().GetAsSeconds(), 0.0);
        EXPECT_EQ(Narrow(found[i]->GetMainModulePath()), ExePath(pid_t(instance.Pid())));
    }
    EXPECT_NE(found[0]->GetPid(), found[1]->GetPid());

    // The desktop lists both instances' windows, the hidden response windows among them.
    std::vector<platform::HWND> windows;
    platform::EnumWindows(
        [](platform::HWND hwnd, platform::LPARAM lParam) {
            reinterpret_cast<std::vector<platform::HWND>*>(lParam)->push_back(hwnd);
            return platform::BOOL(1);
        },
        platform::LPARAM(&windows));
    for (const Instance* instance : {&first, &second}) {
        for (platform::HWND w : {instance->response, instance->window})
            EXPECT_NE(std::find(windows.begin(), windows.end(), w), windows.end());
        EXPECT_FALSE(platform::IsWindowVisible(instance->response));
    }

    EXPECT_FALSE(AppRequester::FindRunningApplicationData(Own("Kelmar-Unknown").c_str(), found));
    EXPECT_TRUE(found.IsEmpty());
}

TEST(AppRequester, TheBlockTimeComesFromTheResponseThreadWhileTheMainThreadIsBlocked)
{
    Instance instance(Own("Kelmar-Block"));
    ASSERT_TRUE(instance.response);
    int seconds = -1;
    ASSERT_TRUE(AppRequester::QueryBlockTime(instance.response, seconds));
    EXPECT_GE(seconds, 0);
    EXPECT_LE(seconds, 1);

    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(instance.process.WriteLine("block"));
    std::this_thread::sleep_for(std::chrono::milliseconds(3300));
    ASSERT_TRUE(AppRequester::QueryBlockTime(instance.response, seconds));
    const auto passed =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - asked);
    EXPECT_GE(seconds, 3);
    EXPECT_LE(seconds, int(passed.count()) + 1);
    instance.process.WriteLine("unblock");
}

TEST(AppRequester, AStoppedInstanceGivesNoBlockTime)
{
    Instance instance(Own("Kelmar-Stop"));
    ASSERT_TRUE(instance.response);
    ASSERT_EQ(kill(instance.process.Pid(), SIGSTOP), 0);
    const auto start = std::chrono::steady_clock::now();
    int seconds = -1;
    EXPECT_FALSE(AppRequester::QueryBlockTime(instance.response, seconds));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    kill(instance.process.Pid(), SIGCONT);
}

TEST(AppRequester, AnInstanceIsRaisedByItsClassAndTerminatedByItsId)
{
    Instance instance(Own("Kelmar-Raise"));
    ASSERT_TRUE(instance.window);
    EXPECT_FALSE(platform::IsWindowVisible(instance.window));

    // The collector takes the instance's window of the class, not this process's own.
    platform::WNDCLASSA wc{};
    wc.lpfnWndProc = platform::DefWindowProcW;
    wc.lpszClassName = "InstanceClass";
    platform::RegisterClassA(&wc);
    const platform::HWND own = platform::CreateWindowExA(0, "InstanceClass", "own", platform::WS_OVERLAPPED,
                                                         0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    Paneler::WindowArrayPtr array(new vosk::ArrayT<void*>);
    Paneler::WindowsCollectorByPidWindowClass collector;
    ASSERT_TRUE(collector.FindWindows(std::uint32_t(instance.Pid()), "InstanceClass", array));
    ASSERT_EQ(array->Count(), 1);
    EXPECT_EQ((*array)[0], instance.window);
    platform::DestroyWindow(own);

    EXPECT_FALSE(AppRequester::BringWindowToFront(instance.Pid(), "OtherClass"));
    EXPECT_TRUE(AppRequester::BringWindowToFront(instance.Pid(), "InstanceClass"));
    EXPECT_TRUE(KelmarTest::Eventually([&] { return platform::IsWindowVisible(instance.window) != 0; }));

    // Its executable comes before its libraries among the running processes' modules.
    vosk::ArrayT<Textura::StringT<char>> paths;
    Paneler::GetCurrentProcessExecutables(paths);
    const std::string exe = ExePath(instance.process.Pid());
    bool before = false;
    for (int i = 0; i + 1 < paths.Count() && !before; ++i) {
        const std::string next(paths[i + 1].c_str() ? paths[i + 1].c_str() : "");
        before = std::string(paths[i].c_str() ? paths[i].c_str() : "") == exe &&
                 next.find(".so") != std::string::npos;
    }
    EXPECT_TRUE(before);

    Textura::StringT<char16_t> message;
    EXPECT_TRUE(AppRequester::TerminateProcess(instance.Pid(), message));
    const int status = instance.process.Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_FALSE(platform::IsWindow(instance.response));
}

} // namespace
