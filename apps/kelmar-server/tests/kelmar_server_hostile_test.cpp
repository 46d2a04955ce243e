// The program against clients that hold on to its connections and memory without
// logging on: large announced and deflated bodies, and hundreds of slow connections
// from one address. Other clients go on being served meanwhile.
#include "kelmar_server_programtesting.h"

#include <Squeezel_Compressor.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstring>

namespace KelmarServerTest {
namespace {

// A field of /proc/PID/status in bytes ("VmRSS", "VmHWM"); -1 when it cannot be read.
std::int64_t StatusBytes(pid_t pid, const std::string& field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stoll(line.substr(field.size() + 1)) * 1024;
    return -1;
}

// Raw connections to the program, closed when they go.
class Connections
{
public:
    ~Connections()
    {
        for (const int fd : m_Fds)
            ::close(fd);
    }
    // A new connection from `from`; -1 when the connect failed.
    int Open(int port, const char* from = "127.0.0.1")
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in source{};
        source.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &source.sin_addr);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        m_Fds.push_back(fd);
        return fd;
    }
    // As much of `bytes` as goes without waiting; the count sent.
    static std::size_t SendSome(int fd, const char* bytes, std::size_t size)
    {
        std::size_t sent = 0;
        while (sent < size) {
            const ssize_t n = ::send(fd, bytes + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n <= 0)
                break;
            sent += static_cast<std::size_t>(n);
        }
        return sent;
    }
    static void SendSome(int fd, const std::string& bytes) { SendSome(fd, bytes.data(), bytes.size()); }
    // `count` bytes to each of `fds` in turn, as fast as the server takes them, until
    // each has them or the server has taken nothing for a second.
    static void Pump(const std::vector<int>& fds, std::size_t count)
    {
        const std::string chunk(1 << 20, '<');
        std::vector<std::size_t> left(fds.size(), count);
        auto still = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - still < 1s) {
            bool moved = false;
            for (std::size_t i = 0; i < fds.size(); ++i) {
                const std::size_t sent = SendSome(fds[i], chunk.data(), std::min(left[i], chunk.size()));
                left[i] -= sent;
                moved = moved || sent > 0;
            }
            if (moved)
                still = std::chrono::steady_clock::now();
            else
                std::this_thread::sleep_for(10ms);
        }
    }
    // What arrives until the end of stream or 10 s without a byte.
    static std::string Read(int fd)
    {
        std::string text;
        char buffer[4096];
        for (;;) {
            pollfd wait{fd, POLLIN, 0};
            if (::poll(&wait, 1, 10000) != 1)
                return text;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return text;
            text.append(buffer, static_cast<std::size_t>(n));
        }
    }

private:
    std::vector<int> m_Fds;
};

std::string Head(const std::string& more)
{
    return std::string(
               "POST / HTTP/1.1\r\nX-Content-Kind: Kelmar-Request\r\nX-Kelmar-Protocol-Version: 1.0\r\n"
               "X-ClientVersion: ") +
           KELMAR_SERVER_VERSION + "\r\n" + more + "\r\n";
}

TEST_F(KelmarServerProgram, BodiesWithoutASessionKeepTheServersMemoryAndOthersAreServed)
{
    Program program(m_Folder.Path(""), Arguments(), {"KELMAR_ADMIN_PASSWORD=secret"});
    const std::optional<int> port = program.ListeningPort();
    ASSERT_TRUE(port) << program.Err();
    const std::string session = Logon(*port);
    ASSERT_FALSE(session.empty());
    const std::int64_t idle = StatusBytes(program.Pid(), "VmRSS");
    ASSERT_GT(idle, 0);
    // The peak is counted from here on.
    std::ofstream(fs::path("/proc") / std::to_string(program.Pid()) / "clear_refs") << "5";

    // 64 MiB of zeros deflate to a body just below 64 KiB, which would inflate to 64 MiB.
    Textura::StringT<char> bomb;
    bomb.Alloc(64 << 20);
    std::memset(bomb.str(), 0, static_cast<std::size_t>(bomb.Length()));
    ASSERT_TRUE(Squeezel::Compressor().Compress(bomb, 9));
    const std::string deflated(bomb.c_str(), static_cast<std::size_t>(bomb.Length()));
    bomb = Textura::StringT<char>();
    ASSERT_GT(deflated.size(), 64000u);
    ASSERT_LE(deflated.size(), 65536u);

    // Each announces 64 MiB and sends all but its last byte, as fast as it may.
    Connections attack;
    std::vector<int> large;
    for (int i = 0; i < 40; ++i) {
        large.push_back(attack.Open(*port));
        ASSERT_GE(large.back(), 0);
        Connections::SendSome(large.back(), Head("Content-Length: 67108864\r\n"));
    }
    Connections::Pump(large, (std::size_t(64) << 20) - 1);
    std::vector<int> bombs;
    for (int i = 0; i < 64; ++i) {
        bombs.push_back(attack.Open(*port));
        ASSERT_GE(bombs.back(), 0);
        Connections::SendSome(bombs.back(), Head("Content-Encoding: deflate\r\nContent-Length: " +
                                                 std::to_string(deflated.size()) + "\r\n") +
                                                deflated);
    }

    // Others are served meanwhile, a new logon included.
    EXPECT_EQ(Send(*port, session, "KeepAlive", "").status, 200);
    const std::string second = Logon(*port);
    EXPECT_FALSE(second.empty());
    EXPECT_EQ(Send(*port, second, "KeepAlive", "").Header("X-Exception-Code"), "");

    // Every one of them is refused from its head, or at its inflating.
    for (const int fd : large)
        EXPECT_NE(Connections::Read(fd).find("Http body of 67108864 bytes exceeds the limit of 65536 bytes"),
                  std::string::npos);
    for (const int fd : bombs)
        EXPECT_NE(Connections::Read(fd).find("Http body inflates beyond the limit of 65536 bytes"),
                  std::string::npos);
    const std::int64_t peak = StatusBytes(program.Pid(), "VmHWM");
    EXPECT_LE(peak - idle, (std::int64_t(256) << 20) + 100'000'000) << "idle " << idle << ", peak " << peak;
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s), std::optional<int>(0)) << program.Err();
}

TEST_F(KelmarServerProgram, SixHundredSlowConnectionsFromOneAddressLeaveAnotherAddressItsLogon)
{
    rlimit files{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
    if (files.rlim_cur < 1024 && files.rlim_max >= 1024) {
        files.rlim_cur = 1024;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &files), 0);
    }
    if (files.rlim_cur < 700)
        GTEST_SKIP() << "600 connections need more descriptors than " << files.rlim_cur;

    Program program(m_Folder.Path(""), Arguments(), {"KELMAR_ADMIN_PASSWORD=secret"});
    const std::optional<int> port = program.ListeningPort();
    ASSERT_TRUE(port) << program.Err();
    Connections slow;
    for (int i = 0; i < 600; ++i) {
        const int fd = slow.Open(*port);
        ASSERT_GE(fd, 0) << i;
        Connections::SendSome(fd, "POST / HTTP/1.1\r\nX-Content-Kind: Kelmar-Req");
    }
    const std::string session = Logon(*port, "secret", "127.0.0.2");
    ASSERT_FALSE(session.empty());
    EXPECT_EQ(Send(*port, session, "KeepAlive", "", "", "127.0.0.2").Header("X-Exception-Code"), "");
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30s), std::optional<int>(0)) << program.Err();
    const std::string err = program.Err();
    const std::string report =
        "The HTTP server closed a connection from 127.0.0.1 at once: the address has 32 "
        "connections still sending their request heads";
    EXPECT_NE(err.find(report), std::string::npos) << err;
    EXPECT_EQ(err.find(report), err.rfind(report)) << err; // once a minute
}

} // namespace
} // namespace KelmarServerTest
