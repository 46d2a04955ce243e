// The desktop of the user's processes: every process with top-level windows
// publishes them on a Unix-domain socket named by its process id in a folder of the
// user's own, and reaches the windows of the other processes through theirs.
//
// A process answers each connection on a thread of its own. What it keeps of its
// windows (thread, class name, text) is answered there; everything that needs the
// window itself (a message, its visibility, placing, showing or activating it) runs
// on the thread that owns the window, as a message sent to it, so it waits until that
// thread pumps, as on Windows.
#include "winuser_desktop_wire.h"
#include "winuser_internal.h"

#include "platform/codepage.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace platform::winuser {
namespace {

using namespace desktop;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kQuickAnswer = 1000ms;       // what a process answers from its table
constexpr std::uint32_t kOwnerWait = 5000;  // placing, showing, activating a window (ms)
constexpr auto kRequestRead = 5s;           // a peer has this long to send its request

std::uint32_t SelfPid()
{
    return CurrentProcessId();
}

HWND ToHwnd(std::uint64_t value)
{
    return reinterpret_cast<HWND>(std::uintptr_t(value));
}

std::uint64_t FromHwnd(HWND hwnd)
{
    return std::uint64_t(reinterpret_cast<std::uintptr_t>(hwnd));
}

// --- The folder -----------------------------------------------------------------------

// `kelmar-desktop` in $XDG_RUNTIME_DIR, else `kelmar-desktop-<uid>` in the temporary
// folder; made with mode 0700. Empty (nothing published, nothing of other processes
// seen) when it is no folder, belongs to another user or others may write to it.
std::string MakeFolder()
{
    std::string folder;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        folder = std::string(runtime) + "/kelmar-desktop";
    } else {
        const char* temp = std::getenv("TMPDIR");
        folder = std::string(temp && *temp ? temp : "/tmp") + "/kelmar-desktop-" + std::to_string(::geteuid());
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st{};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & S_IWOTH))
        return {};
    return folder;
}

const std::string& Folder()
{
    static const std::string folder = MakeFolder();
    return folder;
}

std::string SocketPath(std::uint32_t pid)
{
    const std::string& folder = Folder();
    if (folder.empty())
        return {};
    std::string path = folder + "/" + std::to_string(pid);
    return path.size() < sizeof(sockaddr_un::sun_path) ? path : std::string();
}

sockaddr_un Address(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

bool ProcessGone(std::uint32_t pid)
{
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// --- Frames -------------------------------------------------------------------------

bool WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

enum class Wait
{
    Ready,
    TimedOut,
    Closed, // the peer closed the connection before a frame began
    Failed
};

// Waits until the descriptor is readable. Without `block` the calling thread runs the
// messages other threads send it meanwhile (and nothing else).
Wait WaitReadable(int fd, std::optional<Clock::time_point> deadline, bool block)
{
    for (;;) {
        int ms = -1;
        if (deadline) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
            if (left <= 0)
                return Wait::TimedOut;
            ms = int(std::min<long long>(left, 1 << 30));
        }
        if (!block) {
            const std::uint32_t woke = MsgWaitForMultipleObjects(1, &fd, ms < 0 ? INFINITE : std::uint32_t(ms));
            if (woke == WAIT_OBJECT_0)
                return Wait::Ready;
            if (woke == WAIT_OBJECT_0 + 1) {
                // Runs only the sent messages: no posted message passes this range.
                MSG msg;
                PeekMessage(&msg, nullptr, 0xFFFFFFFE, 0xFFFFFFFE, PM_NOREMOVE);
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 5) > 0)
                    return Wait::Ready;
                continue;
            }
            if (woke == WAIT_TIMEOUT)
                return Wait::TimedOut;
            return Wait::Failed;
        }
        pollfd p{fd, POLLIN, 0};
        const int n = ::poll(&p, 1, ms);
        if (n > 0)
            return Wait::Ready;
        if (n == 0)
            return Wait::TimedOut;
        if (errno != EINTR)
            return Wait::Failed;
    }
}

// Reads one frame's body (its length bounded) before the deadline. One frame at a
// time is ever on its way on a connection (a request, then its reply), so whatever
// arrives belongs to it. Without a deadline the first bytes may be waited for as
// long as it takes (an idle connection); the rest of the frame then has `rest`.
Wait ReadFrame(int fd, std::optional<Clock::time_point> deadline, bool block, std::string& body,
               std::optional<Clock::duration> rest = std::nullopt)
{
    std::string bytes;
    std::size_t want = 4;
    while (bytes.size() < want) {
        char chunk[4096];
        ssize_t n = ::recv(fd, chunk, std::min(sizeof(chunk), want == 4 ? sizeof(chunk) : want - bytes.size()),
                           MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const Wait w = WaitReadable(fd, deadline, block);
            if (w != Wait::Ready)
                return w;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 && bytes.empty())
            return Wait::Closed;
        if (n <= 0)
            return Wait::Failed;
        if (bytes.empty() && rest)
            deadline = Clock::now() + *rest;
        bytes.append(chunk, std::size_t(n));
        if (want == 4 && bytes.size() >= 4) {
            std::uint32_t size = 0;
            for (int i = 0; i < 4; ++i)
                size |= std::uint32_t(std::uint8_t(bytes[std::size_t(i)])) << (8 * i);
            if (size > kMaxFrame)
                return Wait::Failed;
            want = 4 + std::size_t(size);
        }
    }
    if (bytes.size() != want)
        return Wait::Failed; // more than the frame: the peer does not keep to the protocol
    body = bytes.substr(4);
    return Wait::Ready;
}

// --- What this process publishes --------------------------------------------------------

struct Published
{
    std::uint32_t threadId = 0;
    std::u16string className;
    std::u16string text;
};

// A function run on a window's owner thread; the handler that sent it and the owner
// both hold it, so either may end first.
struct Call
{
    std::function<LRESULT(Call&)> run;
    std::u16string text; // a marshalled text in or out
};

struct Desktop
{
    std::mutex mutex;
    std::vector<HWND> order; // newest first
    std::unordered_map<HWND, Published> windows;
    std::unordered_map<std::uint64_t, std::shared_ptr<Call>> calls;
    std::uint64_t nextCall = 1;
    bool started = false;
    std::string socketPath;
};

Desktop& State()
{
    static Desktop* state = new Desktop; // answering threads outlive static destructors
    return *state;
}

void RemoveSocket()
{
    const std::string& path = State().socketPath;
    if (!path.empty())
        ::unlink(path.c_str());
}

LRESULT OwnerCall(HWND hwnd, std::uint32_t flags, std::uint32_t timeout, std::function<LRESULT(Call&)> run,
                  Reply& reply, std::u16string* textOut = nullptr)
{
    auto call = std::make_shared<Call>();
    call->run = std::move(run);
    Desktop& d = State();
    std::uint64_t id = 0;
    {
        std::lock_guard lock(d.mutex);
        id = d.nextCall++;
        d.calls.emplace(id, call);
    }
    LRESULT result = 0;
    reply.ok = SendMessageTimeout(hwnd, kDesktopCall, 0, LPARAM(id), SMTO_BLOCK | (flags & SMTO_ABORTIFHUNG),
                                  timeout, &result);
    reply.error = reply.ok ? 0 : GetLastError();
    {
        std::lock_guard lock(d.mutex);
        d.calls.erase(id);
    }
    if (reply.ok && textOut)
        *textOut = call->text; // the owner has finished with it
    reply.result = result;
    return result;
}

bool Known(HWND hwnd, Published* out = nullptr)
{
    Desktop& d = State();
    std::lock_guard lock(d.mutex);
    const auto it = d.windows.find(hwnd);
    if (it == d.windows.end())
        return false;
    if (out)
        *out = it->second;
    return true;
}

// Messages whose parameters Windows treats as pointers: they cannot cross processes.
bool PointerMessage(std::uint32_t message)
{
    static constexpr std::uint32_t kPointers[] = {
        WM_CREATE,   0x0014 /* WM_ERASEBKGND: a device context */, 0x001A /* WM_SETTINGCHANGE */,
        0x001B /* WM_DEVMODECHANGE */, 0x0024 /* WM_GETMINMAXINFO */, 0x002B /* WM_DRAWITEM */,
        0x002C /* WM_MEASUREITEM */, 0x002D /* WM_DELETEITEM */, 0x0039 /* WM_COMPAREITEM */,
        WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, 0x004A /* WM_COPYDATA */, 0x004E /* WM_NOTIFY */,
        0x0053 /* WM_HELP */, 0x007C /* WM_STYLECHANGING */, 0x007D /* WM_STYLECHANGED */, WM_NCCREATE,
        WM_NCCALCSIZE, WM_GETDLGCODE, 0x0213 /* WM_NEXTMENU */, 0x0214 /* WM_SIZING */, 0x0216 /* WM_MOVING */,
        0x0220 /* WM_MDICREATE */, 0x0309 /* WM_PAINTCLIPBOARD */, 0x030B /* WM_SIZECLIPBOARD */,
        0x030C /* WM_ASKCBFORMATNAME */,
    };
    return std::find(std::begin(kPointers), std::end(kPointers), message) != std::end(kPointers);
}

// Runs one request; `early` sends the reply before the work is done (an
// asynchronous window placement).
void Execute(const Request& request, Reply& reply, const std::function<void()>& early)
{
    const HWND hwnd = ToHwnd(request.hwnd);
    reply.ok = true;
    if (request.op == Op::List) {
        Desktop& d = State();
        std::lock_guard lock(d.mutex);
        for (HWND h : d.order)
            reply.handles.push_back(FromHwnd(h));
        return;
    }
    Published published;
    if (!Known(hwnd, &published)) {
        reply.ok = false;
        reply.error = err::InvalidWindowHandle;
        return;
    }
    switch (request.op) {
    case Op::IsWindow:
        reply.result = 1;
        return;
    case Op::ThreadId:
        reply.result = published.threadId;
        return;
    case Op::ClassName:
        reply.text = published.className;
        return;
    case Op::Text:
        reply.text = published.text;
        return;
    case Op::Visible:
        OwnerCall(hwnd, SMTO_ABORTIFHUNG, std::uint32_t(kQuickAnswer.count()),
                  [hwnd](Call&) { return LRESULT(IsWindowVisible(hwnd)); }, reply);
        return;
    case Op::Send: {
        const std::uint32_t message = request.message;
        if (PointerMessage(message) || (message == WM_GETTEXT && request.wParam > kMaxText)) {
            reply.ok = false;
            reply.error = err::AccessDenied;
            return;
        }
        const WPARAM wParam = WPARAM(request.wParam);
        const LPARAM lParam = LPARAM(request.lParam);
        const std::u16string text = request.text;
        OwnerCall(
            hwnd, request.flags, request.timeout,
            [=](Call& call) -> LRESULT {
                if (message == WM_GETTEXT) {
                    std::u16string buffer(wParam, u'\0');
                    const LRESULT n = SendMessageW(hwnd, message, wParam, LPARAM(buffer.data()));
                    call.text = buffer;
                    return n;
                }
                if (message == WM_SETTEXT)
                    return SendMessageW(hwnd, message, wParam, LPARAM(text.c_str()));
                return SendMessageW(hwnd, message, wParam, lParam);
            },
            reply, &reply.text);
        return;
    }
    case Op::SetPos: {
        const HWND after = ToHwnd(request.wParam);
        const std::int32_t x = request.args[0], y = request.args[1], cx = request.args[2], cy = request.args[3];
        const UINT flags = request.flags;
        const auto run = [=](Call&) { return LRESULT(SetWindowPos(hwnd, after, x, y, cx, cy, flags)); };
        if (flags & SWP_ASYNCWINDOWPOS) {
            reply.result = 1;
            early();
            Reply ignored;
            OwnerCall(hwnd, 0, kOwnerWait, run, ignored);
            return;
        }
        OwnerCall(hwnd, 0, kOwnerWait, run, reply);
        return;
    }
    case Op::Show: {
        const int command = request.args[0];
        OwnerCall(hwnd, 0, kOwnerWait, [=](Call&) { return LRESULT(ShowWindow(hwnd, command)); }, reply);
        return;
    }
    case Op::Foreground:
        OwnerCall(hwnd, 0, kOwnerWait, [=](Call&) { return LRESULT(SetForegroundWindow(hwnd)); }, reply);
        return;
    case Op::List:
        return;
    }
}

// One connection: its requests one after the other, until the peer closes it or
// sends a malformed frame.
void Serve(int fd)
{
    // Only the user's own processes are answered (the folder is theirs alone; the
    // check holds even if its mode were changed meanwhile).
    ucred peer{};
    socklen_t length = sizeof(peer);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::geteuid()) {
        for (;;) {
            // A connection may wait idle for its next request; a frame once begun must
            // arrive whole in time.
            std::string body;
            if (ReadFrame(fd, std::nullopt, true, body, kRequestRead) != Wait::Ready)
                break;
            const auto request = DecodeRequest(body);
            if (!request)
                break;
            Reply reply;
            bool sent = false;
            Execute(*request, reply, [&] {
                sent = true;
                WriteAll(fd, EncodeReply(reply));
            });
            if (!sent && !WriteAll(fd, EncodeReply(reply)))
                break;
        }
    }
    ::close(fd);
}

void AcceptLoop(int listener)
{
    for (;;) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno != EINTR)
                std::this_thread::sleep_for(10ms);
            continue;
        }
        std::thread(Serve, fd).detach();
    }
}

// Under the state's mutex.
void StartServer(Desktop& d)
{
    d.started = true;
    const std::string path = SocketPath(SelfPid());
    if (path.empty())
        return;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    ::unlink(path.c_str()); // left by an ended process that had this id
    const sockaddr_un address = Address(path);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 64) != 0) {
        ::close(fd);
        return;
    }
    d.socketPath = path;
    std::atexit(RemoveSocket);
    std::thread(AcceptLoop, fd).detach();
}

// --- Asking another process ---------------------------------------------------------------

enum class Asked
{
    Answered,
    NoProcess, // nothing listens for that id
    TimedOut,
    Failed
};

// Each thread keeps one connection to each process it has asked, closed when the
// thread ends; a connection whose request failed or timed out is dropped (a late
// reply must never answer the next request).
struct Connections
{
    std::unordered_map<std::uint32_t, int> open;
    ~Connections()
    {
        for (const auto& [pid, fd] : open)
            ::close(fd);
    }
    void Drop(std::uint32_t pid)
    {
        const auto it = open.find(pid);
        if (it != open.end()) {
            ::close(it->second);
            open.erase(it);
        }
    }
};
thread_local Connections t_connections;

int Connect(std::uint32_t pid)
{
    const std::string path = SocketPath(pid);
    if (path.empty())
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const sockaddr_un address = Address(path);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

Asked Ask(std::uint32_t pid, const Request& request, std::optional<Clock::time_point> deadline, bool block,
          Reply& reply)
{
    if (pid == 0 || pid == SelfPid())
        return Asked::NoProcess;
    const std::string frame = EncodeRequest(request);
    // A kept connection may have been closed by its process meanwhile: then once more
    // on a new one (the request was not read).
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool kept = true;
        auto it = t_connections.open.find(pid);
        if (it == t_connections.open.end()) {
            const int fd = Connect(pid);
            if (fd < 0)
                return Asked::NoProcess;
            it = t_connections.open.emplace(pid, fd).first;
            kept = false;
        }
        const int fd = it->second;
        std::string body;
        const Wait w = WriteAll(fd, frame) ? ReadFrame(fd, deadline, block, body) : Wait::Closed;
        if (w == Wait::Ready) {
            if (auto decoded = DecodeReply(body)) {
                reply = std::move(*decoded);
                return Asked::Answered;
            }
        }
        t_connections.Drop(pid);
        if (w == Wait::TimedOut)
            return Asked::TimedOut;
        if (w != Wait::Closed || !kept)
            return Asked::Failed;
    }
    return Asked::Failed;
}

Request For(Op op, HWND hwnd)
{
    Request request;
    request.op = op;
    request.hwnd = FromHwnd(hwnd);
    return request;
}

// A quick question about a window: its reply, or none.
std::optional<Reply> AskQuick(Op op, HWND hwnd)
{
    Reply reply;
    if (Ask(HandleProcessId(hwnd), For(op, hwnd), Clock::now() + kQuickAnswer, true, reply) != Asked::Answered ||
        !reply.ok)
        return std::nullopt;
    return reply;
}

bool RemoteIsWindow(HWND hwnd)
{
    Reply reply;
    switch (Ask(HandleProcessId(hwnd), For(Op::IsWindow, hwnd), Clock::now() + kQuickAnswer, true, reply)) {
    case Asked::Answered:
        return reply.ok && reply.result != 0;
    case Asked::TimedOut:
        // A process that does not answer (stopped, say) still has its windows.
        return !ProcessGone(HandleProcessId(hwnd));
    default:
        return false;
    }
}

std::uint32_t RemoteThreadId(HWND hwnd)
{
    const auto reply = AskQuick(Op::ThreadId, hwnd);
    return reply ? std::uint32_t(reply->result) : 0;
}

const ForeignWindowHooks kHooks{RemoteIsWindow, RemoteThreadId};
const bool kHooksInstalled = (SetForeignWindowHooks(&kHooks), true);

} // namespace

// --- Owner side -------------------------------------------------------------------------

void PublishWindow(HWND hwnd, std::uint32_t threadId, const std::u16string& className, const std::u16string& text)
{
    (void)kHooksInstalled;
    Desktop& d = State();
    std::lock_guard lock(d.mutex);
    if (!d.started)
        StartServer(d);
    if (d.windows.emplace(hwnd, Published{threadId, className, text}).second)
        d.order.insert(d.order.begin(), hwnd);
}

void PublishText(HWND hwnd, const std::u16string& text)
{
    Desktop& d = State();
    std::lock_guard lock(d.mutex);
    const auto it = d.windows.find(hwnd);
    if (it != d.windows.end())
        it->second.text = text;
}

bool PublishedText(HWND hwnd, std::u16string& text)
{
    Published published;
    if (!Known(hwnd, &published))
        return false;
    text = published.text;
    return true;
}

void UnpublishWindow(HWND hwnd)
{
    Desktop& d = State();
    std::lock_guard lock(d.mutex);
    if (d.windows.erase(hwnd))
        std::erase(d.order, hwnd);
}

LRESULT RunDesktopCall(LPARAM id)
{
    std::shared_ptr<Call> call;
    {
        Desktop& d = State();
        std::lock_guard lock(d.mutex);
        const auto it = d.calls.find(std::uint64_t(id));
        if (it == d.calls.end())
            return 0; // the asking process gave up
        call = it->second;
    }
    return call->run(*call);
}

bool IsForeign(HWND hwnd)
{
    (void)kHooksInstalled;
    return IsOtherProcessHandle(hwnd);
}

// --- Client side ----------------------------------------------------------------------------

namespace remote {

void Enumerate(std::vector<HWND>& out)
{
    const std::string& folder = Folder();
    if (folder.empty())
        return;
    std::vector<std::uint32_t> pids;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.empty() || name.size() > 10 || !std::all_of(name.begin(), name.end(), ::isdigit))
                continue;
            const unsigned long pid = std::strtoul(name.c_str(), nullptr, 10);
            if (pid > 0 && pid <= 0xFFFFFFFF && pid != SelfPid())
                pids.push_back(std::uint32_t(pid));
        }
        ::closedir(dir);
    }
    std::sort(pids.begin(), pids.end());
    for (std::uint32_t pid : pids) {
        if (ProcessGone(pid)) {
            ::unlink(SocketPath(pid).c_str()); // its process is gone
            continue;
        }
        Reply reply;
        if (Ask(pid, For(Op::List, nullptr), Clock::now() + kQuickAnswer, true, reply) != Asked::Answered)
            continue;
        for (std::uint64_t h : reply.handles) {
            if (HandleProcessId(ToHwnd(h)) == pid)
                out.push_back(ToHwnd(h));
        }
    }
}

bool ClassName(HWND hwnd, std::u16string& name)
{
    const auto reply = AskQuick(Op::ClassName, hwnd);
    if (!reply) {
        SetLastError(err::InvalidWindowHandle);
        return false;
    }
    name = reply->text;
    return true;
}

bool Text(HWND hwnd, std::u16string& text)
{
    const auto reply = AskQuick(Op::Text, hwnd);
    if (!reply) {
        SetLastError(err::InvalidWindowHandle);
        return false;
    }
    text = reply->text;
    return true;
}

bool Visible(HWND hwnd)
{
    Reply reply;
    return Ask(HandleProcessId(hwnd), For(Op::Visible, hwnd), Clock::now() + 2 * kQuickAnswer, true, reply) ==
               Asked::Answered &&
           reply.ok && reply.result != 0;
}

namespace {

// A request whose answer needs the window's owner thread.
LRESULT OwnerRequest(const Request& request, std::optional<Clock::time_point> deadline, bool block)
{
    Reply reply;
    switch (Ask(HandleProcessId(ToHwnd(request.hwnd)), request, deadline, block, reply)) {
    case Asked::Answered:
        if (!reply.ok) {
            SetLastError(reply.error);
            return 0;
        }
        SetLastError(err::Success);
        return reply.result ? reply.result : 0;
    case Asked::TimedOut:
        SetLastError(err::Timeout);
        return 0;
    default:
        SetLastError(err::InvalidWindowHandle);
        return 0;
    }
}

} // namespace

BOOL SetPos(HWND hwnd, HWND after, int x, int y, int cx, int cy, UINT flags)
{
    Request request = For(Op::SetPos, hwnd);
    request.wParam = FromHwnd(after);
    request.flags = flags;
    request.args[0] = x;
    request.args[1] = y;
    request.args[2] = cx;
    request.args[3] = cy;
    return BOOL(OwnerRequest(request, Clock::now() + std::chrono::milliseconds(kOwnerWait) + kQuickAnswer, true));
}

BOOL Show(HWND hwnd, int command)
{
    Request request = For(Op::Show, hwnd);
    request.args[0] = command;
    return BOOL(OwnerRequest(request, Clock::now() + std::chrono::milliseconds(kOwnerWait) + kQuickAnswer, true));
}

BOOL Foreground(HWND hwnd)
{
    return BOOL(
        OwnerRequest(For(Op::Foreground, hwnd), Clock::now() + std::chrono::milliseconds(kOwnerWait) + kQuickAnswer,
                     true));
}

bool Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout, LRESULT* result)
{
    if (PointerMessage(message) || (message == WM_GETTEXT && (wParam > kMaxText || (wParam && !lParam))) ||
        (message == WM_SETTEXT && lParam && Utf16Length(reinterpret_cast<const char16_t*>(lParam)) > kMaxText)) {
        SetLastError(err::AccessDenied);
        return false;
    }
    Request request = For(Op::Send, hwnd);
    request.message = message;
    request.wParam = wParam;
    request.flags = flags;
    request.timeout = timeout;
    if (message == WM_SETTEXT)
        request.text = lParam ? reinterpret_cast<const char16_t*>(lParam) : u"";
    else if (message != WM_GETTEXT)
        request.lParam = lParam;
    std::optional<Clock::time_point> deadline;
    if (timeout != INFINITE)
        deadline = Clock::now() + std::chrono::milliseconds(timeout) + kQuickAnswer;
    Reply reply;
    switch (Ask(HandleProcessId(hwnd), request, deadline, (flags & SMTO_BLOCK) != 0, reply)) {
    case Asked::Answered:
        break;
    case Asked::TimedOut:
        SetLastError(err::Timeout);
        return false;
    default:
        SetLastError(err::InvalidWindowHandle);
        return false;
    }
    if (!reply.ok) {
        SetLastError(reply.error);
        return false;
    }
    if (message == WM_GETTEXT && wParam) {
        auto* buffer = reinterpret_cast<char16_t*>(lParam);
        std::copy_n(reply.text.data(), std::min<std::size_t>(reply.text.size(), wParam), buffer);
    }
    if (result)
        *result = LRESULT(reply.result);
    SetLastError(err::Success);
    return true;
}

} // namespace remote

std::string DesktopFolder()
{
    return Folder();
}

} // namespace platform::winuser
