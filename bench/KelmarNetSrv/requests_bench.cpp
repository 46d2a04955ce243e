// Requests per second of the server's handler of framework requests on loopback:
// "KeepAlive" of one logged-on client (the reader finds the caller), against lighttpd
// serving the 40-byte answer envelope as a static file with keep-alive off. Both are
// loaded by the client loop of the HTTP server's benchmark: 8 threads of 2,500
// requests each, a new connection per request, at most 60 s per server. Prints both
// rates and the ratio.
#include "kelmarnetsrv_testing.h"

#include <kelmarnetsrv_xmlrequestreader.h>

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

namespace {

using Clock = std::chrono::steady_clock;
using Str = Textura::StringT<char>;

constexpr int kThreads = 8;
constexpr int kRequestsPerThread = 2500;
constexpr auto kRunLimit = std::chrono::seconds(60);
const char kAnswer[] = "<Response Result=\"Success\">\r\n</Response>";
const char kKeepAlive[] = "<Request Type=\"KeepAlive\"/>";

// The logged-on client: the calling thread has a caller.
class CallerReader : public KelmarNetSrv::XMLRequestReader
{
public:
    using XMLRequestReader::XMLRequestReader;

protected:
    bool FindCallerToken_(KelmarNetSrv::NetClientTokenPtr& token) override
    {
        token = nullptr;
        return true;
    }
};

class BenchServer : public KelmarNetSrv::Server
{
public:
    using Server::Server;
    Holdwell::AutoPtr<KelmarNetSrv::XMLRequestReader> CreateXMLRequestReader(const Wirely::HttpRequest&) override
    {
        return Holdwell::AutoPtr<KelmarNetSrv::XMLRequestReader>(new CallerReader(this));
    }
};

struct Run
{
    int done = 0;
    int failed = 0;
    int slow = 0; // requests that took 100 ms or more
    double seconds = 0;
    double Rate() const { return seconds > 0 ? done / seconds : 0; }
};

// Each thread sends its requests one after the other, each over a new connection,
// until its count is done or the run's time is up.
Run Load(int port, const Wirely::HttpRequest& request)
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
                    if (response.GetBody() == Str(kAnswer))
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

int FreePort()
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

bool Accepts(int port)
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

// lighttpd on loopback with a configuration of its own in a temporary folder.
class Lighttpd
{
public:
    Lighttpd()
        : m_Dir(std::filesystem::temp_directory_path() / ("kelmarnetsrv_bench_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(m_Dir / "www");
        std::ofstream(m_Dir / "www" / "keepalive.xml", std::ios::binary) << kAnswer;
        m_nPort = FreePort();
        const std::filesystem::path conf = m_Dir / "lighttpd.conf";
        std::ofstream(conf) << "server.document-root = \"" << (m_Dir / "www").string() << "\"\n"
                            << "server.bind = \"127.0.0.1\"\n"
                            << "server.port = " << m_nPort << "\n"
                            << "server.errorlog = \"" << (m_Dir / "error.log").string() << "\"\n"
                            << "server.max-keep-alive-requests = 0\n"
                            << "server.max-fds = 4096\n"
                            << "mimetype.assign = (\".xml\" => \"text/xml\")\n";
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

void Print(const char* name, const Run& run)
{
    std::printf("%-12s %6d requests (%d failed, %d of 100 ms or more) in %.2f s: %.0f requests/s\n", name,
                run.done, run.failed, run.slow, run.seconds, run.Rate());
}

} // namespace

int main()
{
    Run ours;
    {
        KelmarNetSrvTest::ServerStore store;
        const Holdwell::CoPtr<BenchServer> server(new Holdwell::UnknownImplT<BenchServer>(false));
        server->SetSession(server->CreateSession());
        server->SetProductVersion_("");
        server->SetBindAddress("127.0.0.1");
        server->Start(0, store.LogonDef());
        Wirely::HttpRequest request;
        request.SetMethod("POST");
        request.SetURI("kelmar");
        request.SetHeader("X-Content-Kind", "Kelmar-Request");
        request.SetHeader("X-Kelmar-Protocol-Version", "1.0");
        request.SetBody(kKeepAlive);
        ours = Load(server->_GetPortNumber(), request);
        server->Stop();
    }
    Run peer;
    {
        const Lighttpd lighttpd;
        if (!lighttpd.IsRunning()) {
            std::fprintf(stderr, "lighttpd did not start (is the Debian package lighttpd installed?)\n");
            return 1;
        }
        Wirely::HttpRequest request;
        request.SetMethod("GET");
        request.SetURI("keepalive.xml");
        peer = Load(lighttpd.GetPort(), request);
    }
    Print("KelmarNetSrv", ours);
    Print("lighttpd", peer);
    const double ratio = peer.Rate() > 0 ? ours.Rate() / peer.Rate() : 0;
    std::printf("ratio KelmarNetSrv/lighttpd: %.2f (target: at least 0.50)\n", ratio);
    return 0;
}
