// The load both HTTP benchmarks put on a server and on lighttpd beside it: 8 threads of
// 2,500 requests each, a new connection per request (as the network client makes
// them), at most 60 s per server; lighttpd serving a static file with keep-alive off;
// the line that reports a run.
#pragma once

#include <wirely_httpclient.h>

#include <Faulter_Exceptions.h>
#include <Lexmoor_ConnectionString.h>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace WirelyBench {

using Clock = std::chrono::steady_clock;
using Str = Textura::StringT<char>;

constexpr int kThreads = 8;
constexpr int kRequestsPerThread = 2500;
constexpr auto kRunLimit = std::chrono::seconds(60);

struct Run
{
    int done = 0;
    int failed = 0;
    int slow = 0; // requests that took 100 ms or more
    double seconds = 0;
    double Rate() const { return seconds > 0 ? done / seconds : 0; }
};

// The client loop: each thread sends `request` again and again, each time over a new
// connection, until its count is done or the run's time is up; an answer counts when
// its body is `expected`.
inline Run Load(int port, const Wirely::HttpRequest& request, const char* expected)
{
    std::atomic<int> done{0};
    std::atomic<int> failed{0};
    std::atomic<int> slow{0};
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + kRunLimit;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            const Holdwell::CoPtr<Wirely::IHttpClient> client = Wirely::CreateHttpClient();
            Lexmoor::ConnectionString settings;
            const std::string host = "127.0.0.1:" + std::to_string(port);
            settings.SetValue(u"Host",
                              Textura::StringT<char16_t>(std::u16string(host.begin(), host.end()).c_str()));
            client->SetConnectionString(settings);
            for (int i = 0; i < kRequestsPerThread && Clock::now() < deadline; ++i) {
                const Clock::time_point sent = Clock::now();
                try {
                    Wirely::HttpResponse response;
                    client->SendRequest(request, response);
                    if (response.GetBody() == Str(expected))
                        ++done;
                    else
                        ++failed;
                } catch (const Faulter::InformativeException&) {
                    ++failed;
                }
                if (Clock::now() - sent >= std::chrono::milliseconds(100))
                    ++slow;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    Run run;
    run.done = done.load();
    run.failed = failed.load();
    run.slow = slow.load();
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return run;
}

inline int FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

inline bool Accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// lighttpd on loopback serving `body` as the file `file` (of the MIME type `mime`), with
// a configuration of its own in a temporary folder named after `tag`; stopped and the
// folder removed when it goes.
class Lighttpd
{
public:
    Lighttpd(const std::string& tag, const std::string& file, const char* body, const std::string& mime)
        : m_Dir(std::filesystem::temp_directory_path() / (tag + "_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(m_Dir / "www");
        std::ofstream(m_Dir / "www" / file, std::ios::binary) << body;
        m_nPort = FreePort();
        const std::filesystem::path conf = m_Dir / "lighttpd.conf";
        std::ofstream(conf) << "server.document-root = \"" << (m_Dir / "www").string() << "\"\n"
                            << "server.bind = \"127.0.0.1\"\n"
                            << "server.port = " << m_nPort << "\n"
                            << "server.errorlog = \"" << (m_Dir / "error.log").string() << "\"\n"
                            << "server.max-keep-alive-requests = 0\n"
                            << "server.max-fds = 4096\n"
                            << "mimetype.assign = (\"" << std::filesystem::path(file).extension().string()
                            << "\" => \"" << mime << "\")\n";
        const std::string program = "/usr/sbin/lighttpd";
        const std::string confText = conf.string();
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("-D"), const_cast<char*>("-f"),
                        const_cast<char*>(confText.c_str()), nullptr};
        if (::posix_spawn(&m_Pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
            m_Pid = -1;
        for (int i = 0; i < 100 && m_Pid > 0 && !Accepts(m_nPort); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~Lighttpd()
    {
        if (m_Pid > 0) {
            ::kill(m_Pid, SIGTERM);
            int status = 0;
            ::waitpid(m_Pid, &status, 0);
        }
        std::error_code ignored;
        std::filesystem::remove_all(m_Dir, ignored);
    }
    bool IsRunning() const { return m_Pid > 0 && Accepts(m_nPort); }
    int GetPort() const { return m_nPort; }

private:
    std::filesystem::path m_Dir;
    pid_t m_Pid = -1;
    int m_nPort = 0;
};

inline void Print(const char* name, const Run& run)
{
    std::printf("%-12s %6d requests (%d failed, %d of 100 ms or more) in %.2f s: %.0f requests/s\n", name,
                run.done, run.failed, run.slow, run.seconds, run.Rate());
}

} // namespace WirelyBench
