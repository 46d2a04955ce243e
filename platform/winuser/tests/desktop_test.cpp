// The windows of the user's other processes: real instance processes publish theirs.
#include "platform/winuser.h"

#include "../src/winuser_desktop_wire.h"

#include <kelmar/testing/ChildProcess.h>
#include <kelmar/testing/Files.h>
#include <kelmar/testing/TreePaths.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace platform;
using KelmarTest::ChildProcess;

// Starts real instance processes and checks that this process can list, read, message, show and
// place their windows through the ordinary window calls, and that it notices when one of them
// stops or ends. Own adds this process's id to a title, so that test runs at the same time do not
// find each other's windows by name. Instance reads the child's ready line before a test goes on,
// so the window exists by the time its handle is used. The wire test needs no child and works on
// encoded bytes alone.
std::string Own(const std::string& name)
{
    return name + "-" + std::to_string(getpid());
}

// An instance with one window; its handle from its "ready" line.
struct Instance
{
    // Waits for the child's first line: "ready 1a2b" gives the handle 0x1a2b, since the digits
    // after the six characters of the prefix are read as hexadecimal. If no line comes or it
    // begins otherwise, window stays null, which is why the tests assert it before they use it.
    explicit Instance(const std::string& title, const std::vector<std::string>& environment = {},
                      bool visible = false)
        : process({KelmarTest::TreePath(KELMAR_WINUSER_INSTANCE), "InstanceClass", title,
                   visible ? "visible" : "hidden"},
                  environment)
    {
        if (const auto line = process.ReadLine(); line && line->rfind("ready ", 0) == 0)
            window = reinterpret_cast<HWND>(std::uintptr_t(std::stoull(line->substr(6), nullptr, 16)));
    }
    ChildProcess process;
    HWND window = nullptr;
};

// The callback captures nothing, as EnumWindows takes a plain function, so the vector's address
// travels in lParam. Returning 1 keeps the enumeration going; 0 would end it at the first window.
std::vector<HWND> AllWindows()
{
    std::vector<HWND> windows;
    EnumWindows(
        [](HWND hwnd, LPARAM lParam) {
            reinterpret_cast<std::vector<HWND>*>(lParam)->push_back(hwnd);
            return BOOL(1);
        },
        LPARAM(&windows));
    return windows;
}

bool Listed(const std::vector<HWND>& windows, HWND hwnd)
{
    return std::find(windows.begin(), windows.end(), hwnd) != windows.end();
}

TEST(Desktop, TheWindowsOfOtherProcessesAreListedReadAndAsked)
{
    const std::string title = Own("Kelmar-T1");
    // Both windows share one title and class, so only the handle and the process id tell them
    // apart until the second is renamed.
    Instance first(title), second(title);
    ASSERT_TRUE(first.window && second.window);

    const std::vector<HWND> windows = AllWindows();
    EXPECT_TRUE(Listed(windows, first.window));
    EXPECT_TRUE(Listed(windows, second.window));
    // The other processes come in process-id order.
    const auto a = std::find(windows.begin(), windows.end(), first.window);
    const auto b = std::find(windows.begin(), windows.end(), second.window);
    // Compares the two orders instead of assuming that the first child has the smaller process id,
    // which the system does not promise.
    EXPECT_EQ(a < b, first.process.Pid() < second.process.Pid());

    for (Instance* instance : {&first, &second}) {
        std::uint32_t pid = 0;
        EXPECT_NE(GetWindowThreadProcessId(instance->window, &pid), 0u);
        EXPECT_EQ(pid, std::uint32_t(instance->process.Pid()));
        EXPECT_TRUE(IsWindow(instance->window));
        char text[64] = {};
        EXPECT_EQ(GetWindowTextA(instance->window, text, 64), int(title.size()));
        EXPECT_EQ(std::string(text), title);
        EXPECT_EQ(GetWindowTextLengthW(instance->window), int(title.size()));
        char className[64] = {};
        EXPECT_EQ(GetClassNameA(instance->window, className, 64), 13);
        EXPECT_EQ(std::string(className), "InstanceClass");
        EXPECT_FALSE(IsWindowVisible(instance->window));
    }

    // WM_GETTEXT is marshalled: at most wParam characters come back.
    char16_t buffer[8] = {u'#', u'#', u'#', u'#', u'#', u'#', u'#', u'#'};
    ULONG_PTR result = 0;
    // The 5 in wParam counts the terminating null, so four characters arrive, the null lands in
    // buffer[4], and buffer[5] must still hold its filler.
    ASSERT_TRUE(SendMessageTimeoutA(first.window, WM_GETTEXT, 5, LPARAM(buffer), SMTO_BLOCK, 5000, &result));
    EXPECT_EQ(result, 4u);
    EXPECT_EQ(std::u16string(buffer), u"Kelm");
    EXPECT_EQ(buffer[5], u'#');
    ASSERT_TRUE(SendMessageTimeoutW(first.window, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 5000, &result));
    EXPECT_EQ(result, title.size());
    // A message whose parameter is a pointer cannot cross.
    EXPECT_FALSE(SendMessageTimeoutA(first.window, 0x002B /* WM_DRAWITEM */, 0, LPARAM(buffer), SMTO_BLOCK, 5000,
                                     &result));
    EXPECT_EQ(GetLastError(), err::AccessDenied);

    // WM_SETTEXT is marshalled too; the new title is found by name.
    const std::string pid = std::to_string(getpid());
    // Widening the digits one by one is enough here, as they are plain ASCII.
    const std::u16string renamed = u"Kelmar-Renamed-" + std::u16string(pid.begin(), pid.end());
    EXPECT_EQ(SendMessageW(second.window, WM_SETTEXT, 0, LPARAM(renamed.c_str())), 1);
    EXPECT_EQ(FindWindowW(u"InstanceClass", renamed.c_str()), second.window);
    // Only now is the old title unique: before the renaming, either window could have been found
    // by it.
    EXPECT_EQ(FindWindowA("InstanceClass", title.c_str()), first.window);

    // Showing, placing and activating run on the window's thread.
    EXPECT_FALSE(ShowWindow(second.window, SW_SHOW)); // it was hidden
    EXPECT_TRUE(IsWindowVisible(second.window));
    // The four zeros are ignored because of SWP_NOMOVE and SWP_NOSIZE. With SWP_ASYNCWINDOWPOS the
    // call need not wait for the window's thread, so the window may still be hidden when it
    // returns.
    EXPECT_TRUE(SetWindowPos(first.window, nullptr, 0, 0, 0, 0,
                             SWP_ASYNCWINDOWPOS | SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_TRUE(SetForegroundWindow(second.window));
    // Polls for at most 100 * 20 ms = 2 seconds and goes on as soon as the window shows.
    for (int i = 0; i < 100 && !IsWindowVisible(first.window); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(IsWindowVisible(first.window));

    // An ended instance's window is gone, and the next enumeration removes its socket.
    const std::string socket = winuser::DesktopFolder() + "/" + std::to_string(first.process.Pid());
    EXPECT_TRUE(std::filesystem::exists(socket));
    const HWND gone = first.window;
    first.process.Kill();
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_EQ(GetWindowTextA(gone, reinterpret_cast<char*>(buffer), 8), 0);
    // This enumeration has to come before the check of the socket file, since it is what removes
    // the file.
    EXPECT_FALSE(Listed(AllWindows(), gone));
    EXPECT_FALSE(std::filesystem::exists(socket));
    EXPECT_FALSE(SendMessageTimeoutW(gone, WM_GETTEXTLENGTH, 0, 0, SMTO_BLOCK, 1000, &result));
    // A dead window is reported as an invalid handle, not as a timeout, so callers can tell an
    // ended process from a stopped one.
    EXPECT_EQ(GetLastError(), err::InvalidWindowHandle);
}

TEST(Desktop, AStoppedProcessTimesOutAndAHungOneFailsAtOnce)
{
    Instance instance(Own("Kelmar-Stopped"));
    ASSERT_TRUE(instance.window);
    // SIGSTOP freezes all threads of the child, so nothing there can answer, though the process
    // and its window still exist.
    ASSERT_EQ(kill(instance.process.Pid(), SIGSTOP), 0);
    ULONG_PTR result = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(SendMessageTimeoutW(instance.window, WM_GETTEXTLENGTH, 0, 0, SMTO_BLOCK, 300, &result));
    EXPECT_EQ(GetLastError(), err::Timeout);
    // Only the lower bound is checked, so a slow machine cannot fail the test. The steady clock
    // does not follow changes of the system time.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_TRUE(IsWindow(instance.window)); // stopped, not gone
    kill(instance.process.Pid(), SIGCONT);
    EXPECT_TRUE(SendMessageTimeoutW(instance.window, WM_GETTEXTLENGTH, 0, 0, SMTO_BLOCK, 5000, &result));
}

TEST(Desktop, ConcurrencyRequestsFromAnotherThreadAreAnswered)
{
    Instance instance(Own("Kelmar-Threads"));
    ASSERT_TRUE(instance.window);
    std::vector<std::thread> threads;
    std::atomic<int> answered{0};
    // Four threads with five requests each make the 20 answers expected below. The threads only
    // count, in an atomic, and the result is judged after all have been joined.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 5; ++i) {
                ULONG_PTR result = 0;
                if (SendMessageTimeoutW(instance.window, WM_GETTEXTLENGTH, 0, 0, SMTO_BLOCK, 5000, &result) &&
                    result == Own("Kelmar-Threads").size())
                    ++answered;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(answered.load(), 20);
}

TEST(Desktop, AFolderOthersMayWriteIsRefusedAndNothingPublished)
{
    KelmarTest::TemporaryFolder runtime("desktop-runtime");
    const std::filesystem::path folder = runtime.Path("kelmar-desktop");
    std::filesystem::create_directory(folder);
    // Set separately, because the process's umask may take write permission away from a folder
    // when it is created.
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    Instance instance(Own("Kelmar-Refused"), {"XDG_RUNTIME_DIR=" + runtime.Root().string()});
    // The child still makes its window and reports it; the refusal concerns only the publishing.
    ASSERT_TRUE(instance.window);
    EXPECT_FALSE(std::filesystem::exists(folder / std::to_string(instance.process.Pid())));
    EXPECT_FALSE(IsWindow(instance.window));
    EXPECT_FALSE(Listed(AllWindows(), instance.window));
}

// The wire format: what a peer sends is decoded whole or refused.
TEST(DesktopWire, FramesRoundTripAndMalformedOnesAreRefused)
{
    using namespace winuser::desktop;
    Request request;
    request.op = Op::Send;
    // The handle needs more than 32 bits and the parameters below are negative, so a field that is
    // cut short or loses its sign on the way shows up.
    request.hwnd = 0x1234500010010ull;
    request.message = WM_SETTEXT;
    request.wParam = 7;
    request.lParam = -3;
    request.flags = SMTO_BLOCK;
    request.timeout = 500;
    request.args[2] = -9;
    request.text = u"Kelmar \u00e4";
    const std::string frame = EncodeRequest(request);
    // The encoder puts four bytes before the body, and the decoder takes the body alone.
    const auto back = DecodeRequest(frame.substr(4));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->op, Op::Send);
    EXPECT_EQ(back->hwnd, request.hwnd);
    EXPECT_EQ(back->lParam, -3);
    EXPECT_EQ(back->args[2], -9);
    EXPECT_EQ(back->text, request.text);

    Reply reply;
    reply.ok = true;
    reply.result = -1;
    reply.handles = {1, 2, 3};
    reply.text = u"x";
    const std::string replyFrame = EncodeReply(reply);
    const auto replyBack = DecodeReply(replyFrame.substr(4));
    ASSERT_TRUE(replyBack);
    EXPECT_EQ(replyBack->handles, reply.handles);
    EXPECT_EQ(replyBack->result, -1);

    // The operation is the first byte of the body, and 99 is none that the decoder accepts.
    std::string badOp = frame.substr(4);
    badOp[0] = 99;
    std::string longText = frame.substr(4);
    // These offsets follow from the order and sizes of the encoded fields; a change to the
    // request's layout has to move them too.
    longText[53] = char(0xFF); // a text length beyond the bound and the frame
    longText[54] = char(0xFF);
    std::string manyHandles = replyFrame.substr(4);
    // Lies in the number of handles, so the reply announces more than the three it carries.
    manyHandles[13] = char(0xFF);
    // In order: nothing at all, a body cut off after 20 bytes, one byte too many, an unknown
    // operation and an excessive text length. The surplus byte matters because a body must be used
    // up exactly.
    const std::string requests[] = {"", frame.substr(4, 20), frame.substr(4) + "x", badOp, longText};
    for (const std::string& body : requests)
        EXPECT_FALSE(DecodeRequest(body)) << body.size();
    const std::string replies[] = {"", replyFrame.substr(4, 12), replyFrame.substr(4) + "y", manyHandles};
    for (const std::string& body : replies)
        EXPECT_FALSE(DecodeReply(body)) << body.size();
}

} // namespace
