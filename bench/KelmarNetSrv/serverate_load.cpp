// The load generator of the server's request rate (serve_rate.sh runs it): closed-loop
// clients on loopback, a thread each, every request over a connection of its own
// ("Connection: close", as the network client sends them), for a fixed time, each
// request's latency kept. While a server is loaded its process is read from /proc: CPU
// seconds of all its threads, its largest resident set and thread count.
//
//   serverate_load prepare PORT USER PASSWORD-FILE REGISTRY-DIR ANSWER-FILE
//       logs on, saves one document, reads it back as a client would, writes the
//       answer's body to ANSWER-FILE and its key to standard output, logs off
//   serverate_load rate OURS-PORT OURS-PID PEER-PORT PEER-PID KEY USER PASSWORD-FILE
//                       REGISTRY-DIR ANSWER-FILE SECONDS RUNS CLIENTS...
//       each client logs on once, then asks "GetDocument" of KEY again and again; then
//       the peer serving ANSWER-FILE's bytes as /document.xml under the same load,
//       each alone in turn (PEER-PORT 0: ours alone); RUNS rounds, every table and
//       the medians
//   serverate_load cycles PORT PID KEY USER PASSWORD-FILE REGISTRY-DIR ANSWER-FILE
//                         SECONDS RUNS CLIENTS...
//       each client logs on, asks "GetDocument" and logs off, again and again
//
// An answer counts when its status is 200 and its body the expected one (the logon's:
// one with a session); anything else is a failed request, which every table shows.
#include <kelmarnetcli_credential.h>

#include <Textura_String.h>

#include <platform/codepage.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// ---- one exchange -----------------------------------------------------------------------

struct Answer
{
    int status = 0;
    std::string_view body;
    std::string_view raw; // all that came
    int error = 0;        // errno of the step that failed; ETIMEDOUT for no answer in time
};

// The first few wrong answers of the program go to standard error, so that a failed
// request in a table can be told from the others.
void ReportWrong(const char* what, const Answer& answer)
{
    static std::atomic<int> reported{0};
    if (reported.fetch_add(1) >= 5)
        return;
    const std::string_view head = answer.raw.substr(0, 300);
    std::fprintf(stderr, "wrong answer to %s: status %d, error %d (%s), %zu bytes: %.*s\n", what,
                 answer.status, answer.error, answer.error ? std::strerror(answer.error) : "none",
                 answer.raw.size(), static_cast<int>(head.size()), head.data());
}

// A client's connection per request. The buffer is the client's own and kept from one
// answer to the next, so that the client costs the machine little beside the server.
class Exchanger
{
public:
    explicit Exchanger(int port) : m_nPort(port) { m_Buffer.resize(64 * 1024); }

    // Sends `request` over a new connection and reads the answer to the end of the
    // stream (the server closes after each); status 0 when no answer came.
    Answer Exchange(const std::string& request)
    {
        Answer answer;
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            answer.error = errno;
            return answer;
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(m_nPort));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::size_t used = 0;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            SendAll_(fd, request)) {
            for (;;) {
                if (m_Buffer.size() - used < 4096)
                    m_Buffer.resize(m_Buffer.size() * 2);
                pollfd wait{fd, POLLIN, 0};
                const int ready = ::poll(&wait, 1, 10000);
                if (ready <= 0) {
                    answer.error = ready == 0 ? ETIMEDOUT : errno;
                    break;
                }
                const ssize_t n = ::recv(fd, m_Buffer.data() + used, m_Buffer.size() - used, 0);
                if (n <= 0) {
                    answer.error = n < 0 ? errno : 0;
                    break;
                }
                used += static_cast<std::size_t>(n);
            }
        } else {
            answer.error = errno;
        }
        ::close(fd);
        const std::string_view raw(m_Buffer.data(), used);
        answer.raw = raw;
        const std::size_t end = raw.find("\r\n\r\n");
        if (end == std::string_view::npos || raw.size() < 12)
            return answer;
        answer.status = std::atoi(std::string(raw.substr(9, 3)).c_str());
        answer.body = raw.substr(end + 4);
        return answer;
    }

private:
    static bool SendAll_(int fd, const std::string& data)
    {
        for (std::size_t sent = 0; sent < data.size();) {
            const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    const int m_nPort;
    std::string m_Buffer;
};

// ---- the server's requests --------------------------------------------------------------

struct Logon
{
    std::string user;
    std::string credential;
};

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The credential is computed with the server's settings, as its own tests do: the
// digest's narrow form follows the code page of the settings hive.
Logon MakeLogon(const std::string& user, const std::string& passwordFile, const std::string& registry)
{
    std::string password = FileText(passwordFile);
    while (!password.empty() && (password.back() == '\n' || password.back() == '\r'))
        password.pop_back();
    ::setenv("KELMAR_REGISTRY_DIR", registry.c_str(), 1);
    using String = Textura::StringT<char16_t>;
    const String credential = KelmarNetCli::CreateLogonCredential(
        String(platform::FromUtf8(user).c_str()), String(platform::FromUtf8(password).c_str()));
    return {user, platform::ToUtf8(
                      std::u16string(credential.c_str(), static_cast<std::size_t>(credential.Length())))};
}

std::string Post(const std::string& session, const std::string& type, const std::string& inside)
{
    const std::string body = "<Request ID=\"1\" Type=\"" + type + "\">" + inside + "</Request>";
    std::string request = "POST / HTTP/1.0\r\nConnection: close\r\nX-Content-Kind: Kelmar-Request\r\n"
                          "X-Kelmar-Protocol-Version: 1.0\r\nX-ClientVersion: " KELMAR_VERSION "\r\n";
    if (!session.empty())
        request += "X-Kelmar-Session-ID: " + session + "\r\n";
    request += "Content-Type: text/xml; charset=\"utf-8\"\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\n\r\n" + body;
    return request;
}

std::string LogonRequest(const Logon& logon)
{
    return Post("", "Logon",
                "<Logon User=\"" + logon.user + "\" Password=\"" + logon.credential +
                    "\" AuthenticationMethod=\"UserLogon\"/>");
}

std::string GetDocumentRequest(const std::string& session, const std::string& key)
{
    return Post(session, "GetDocument", "<Document Key=\"" + key + "\"/>");
}

// The session of a logon's answer; empty when it has none.
std::string SessionOf(const Answer& answer)
{
    static const std::regex session("<Session ID=\"([0-9A-F-]{36})\"");
    std::match_results<std::string_view::const_iterator> match;
    if (answer.status != 200 || !std::regex_search(answer.body.begin(), answer.body.end(), match, session))
        return std::string();
    return match[1].str();
}

// ---- the server's process ---------------------------------------------------------------

// The CPU seconds of every thread the process has had (user and system).
double CpuSeconds(int pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            user = std::stoull(field);
        else if (i == 15)
            system = std::stoull(field);
    }
    return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The process's resident set (kB) and thread count now.
void ReadStatus(int pid, long& rssKb, long& threads)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            rssKb = std::atol(line.c_str() + 6);
        else if (line.rfind("Threads:", 0) == 0)
            threads = std::atol(line.c_str() + 8);
    }
}

// Reads the process every 20 ms while it lives, keeping the largest values.
class ProcessWatch
{
public:
    explicit ProcessWatch(int pid) : m_nPid(pid)
    {
        m_Thread = std::thread([this] {
            while (!m_bStop) {
                long rss = 0, threads = 0;
                ReadStatus(m_nPid, rss, threads);
                m_nPeakRssKb = std::max(m_nPeakRssKb.load(), rss);
                m_nPeakThreads = std::max(m_nPeakThreads.load(), threads);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~ProcessWatch() { Stop(); }
    void Stop()
    {
        m_bStop = true;
        if (m_Thread.joinable())
            m_Thread.join();
    }
    long PeakRssKb() const { return m_nPeakRssKb; }
    long PeakThreads() const { return m_nPeakThreads; }

private:
    const int m_nPid;
    std::atomic<bool> m_bStop{false};
    std::atomic<long> m_nPeakRssKb{0};
    std::atomic<long> m_nPeakThreads{0};
    std::thread m_Thread;
};

// ---- a loaded run ----------------------------------------------------------------------

struct Figures
{
    long done = 0;   // loops that went through (requests, or cycles of three requests)
    long failed = 0; // requests that got no right answer
    double seconds = 0;
    double p50 = 0, p99 = 0; // ms of a loop
    double cpuPerLoop = 0;   // the server's CPU µs per loop
    double rssMb = 0;
    long threads = 0;

    double Rate() const { return seconds > 0 ? done / seconds : 0; }
};

double Percentile(std::vector<std::uint32_t>& micros, double fraction)
{
    if (micros.empty())
        return 0;
    const std::size_t at = std::min(micros.size() - 1, static_cast<std::size_t>(fraction * micros.size()));
    std::nth_element(micros.begin(), micros.begin() + static_cast<long>(at), micros.end());
    return micros[at] / 1000.0;
}

// One client's work: `setup` before the clock runs (a logon), `loop` again and again
// while it runs (true: a right answer), `teardown` after it. All clients start
// together.
struct Client
{
    std::function<bool(Exchanger&)> setup;
    std::function<bool(Exchanger&, long& failed)> loop;
    std::function<void(Exchanger&)> teardown;
};

Figures Load(int port, int pid, int clients, double seconds, const std::function<Client(int)>& makeClient)
{
    std::vector<std::vector<std::uint32_t>> latencies(static_cast<std::size_t>(clients));
    std::atomic<long> done{0}, failed{0};
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    Clock::time_point deadline;
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            Exchanger exchanger(port);
            Client client = makeClient(c);
            if (client.setup && !client.setup(exchanger))
                ++failed;
            std::vector<std::uint32_t>& own = latencies[static_cast<std::size_t>(c)];
            own.reserve(1 << 16);
            ++ready;
            while (!go)
                std::this_thread::yield();
            long mine = 0, wrong = 0;
            for (Clock::time_point start = Clock::now(); start < deadline;) {
                const bool right = client.loop(exchanger, wrong);
                const Clock::time_point end = Clock::now();
                if (right)
                    ++mine;
                own.push_back(static_cast<std::uint32_t>(
                    std::chrono::duration_cast<std::chrono::microseconds>(end - start).count()));
                start = end;
            }
            done += mine;
            failed += wrong;
            if (client.teardown)
                client.teardown(exchanger);
        });
    }
    while (ready < clients)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ProcessWatch watch(pid);
    const double cpuBefore = CpuSeconds(pid);
    const Clock::time_point start = Clock::now();
    deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    go = true;
    // Each client ends with the loop it is in when the time is up.
    for (std::thread& thread : threads)
        thread.join();
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpuAfter = CpuSeconds(pid);
    watch.Stop();
    std::vector<std::uint32_t> all;
    for (auto& own : latencies)
        all.insert(all.end(), own.begin(), own.end());
    Figures figures;
    figures.done = done;
    figures.failed = failed;
    figures.seconds = elapsed;
    figures.p50 = Percentile(all, 0.50);
    figures.p99 = Percentile(all, 0.99);
    figures.cpuPerLoop = figures.done > 0 ? (cpuAfter - cpuBefore) * 1e6 / figures.done : 0;
    figures.rssMb = watch.PeakRssKb() / 1024.0;
    figures.threads = watch.PeakThreads();
    return figures;
}

// ---- the modes -------------------------------------------------------------------------

struct Setting
{
    std::string key;
    Logon logon;
    std::string expected; // the body of the document's answer
};

Client GetDocumentClient(const Setting& setting)
{
    auto session = std::make_shared<std::string>();
    auto request = std::make_shared<std::string>();
    Client client;
    client.setup = [&setting, session, request](Exchanger& exchanger) {
        const Answer logon = exchanger.Exchange(LogonRequest(setting.logon));
        *session = SessionOf(logon);
        if (session->empty())
            ReportWrong("Logon", logon);
        *request = GetDocumentRequest(*session, setting.key);
        return !session->empty();
    };
    client.loop = [&setting, request](Exchanger& exchanger, long& failed) {
        const Answer answer = exchanger.Exchange(*request);
        const bool right = answer.status == 200 && answer.body == setting.expected;
        if (!right)
            ReportWrong("GetDocument", answer);
        failed += right ? 0 : 1;
        return right;
    };
    client.teardown = [session](Exchanger& exchanger) { exchanger.Exchange(Post(*session, "Logoff", "")); };
    return client;
}

Client CycleClient(const Setting& setting)
{
    const std::string logon = LogonRequest(setting.logon);
    Client client;
    client.loop = [&setting, logon](Exchanger& exchanger, long& failed) {
        const Answer logonAnswer = exchanger.Exchange(logon);
        const std::string session = SessionOf(logonAnswer);
        if (session.empty()) {
            ReportWrong("Logon", logonAnswer);
            ++failed;
            return false;
        }
        const Answer document = exchanger.Exchange(GetDocumentRequest(session, setting.key));
        bool right = document.status == 200 && document.body == setting.expected;
        if (!right)
            ReportWrong("GetDocument", document);
        failed += right ? 0 : 1;
        const Answer logoff = exchanger.Exchange(Post(session, "Logoff", ""));
        if (logoff.status != 200 || logoff.body.find("Exception") != std::string_view::npos) {
            ReportWrong("Logoff", logoff);
            ++failed;
            right = false;
        }
        return right;
    };
    return client;
}

Client StaticClient(const std::string& expected)
{
    const std::string request = "GET /document.xml HTTP/1.0\r\nConnection: close\r\n\r\n";
    Client client;
    client.loop = [expected, request](Exchanger& exchanger, long& failed) {
        const Answer answer = exchanger.Exchange(request);
        const bool right = answer.status == 200 && answer.body == expected;
        if (!right)
            ReportWrong("the static file", answer);
        failed += right ? 0 : 1;
        return right;
    };
    return client;
}

std::string Load1()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

std::string Cell(const Figures& f)
{
    char text[160];
    std::snprintf(text, sizeof text, "%8.0f (%.2f / %.2f ms) | %6.0f µs | %5.1f MB | %4ld | %ld", f.Rate(),
                  f.p50, f.p99, f.cpuPerLoop, f.rssMb, f.threads, f.failed);
    return text;
}

std::vector<int> ClientCounts(int argc, char** argv, int from)
{
    std::vector<int> counts;
    for (int i = from; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    return counts;
}

Figures Median(std::vector<Figures> runs)
{
    const auto pick = [&runs](auto member) {
        std::vector<double> values;
        for (const Figures& f : runs)
            values.push_back(static_cast<double>(f.*member));
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    Figures m;
    m.seconds = 1;
    // The rate's median, not the count's: the runs' lengths differ by a loop.
    std::vector<double> rates;
    for (const Figures& f : runs)
        rates.push_back(f.Rate());
    std::sort(rates.begin(), rates.end());
    m.done = static_cast<long>(rates[rates.size() / 2] + 0.5);
    m.p50 = pick(&Figures::p50);
    m.p99 = pick(&Figures::p99);
    m.cpuPerLoop = pick(&Figures::cpuPerLoop);
    m.rssMb = pick(&Figures::rssMb);
    m.threads = static_cast<long>(pick(&Figures::threads));
    for (const Figures& f : runs)
        m.failed += f.failed;
    return m;
}

int Prepare(int argc, char** argv)
{
    if (argc != 7) {
        std::fprintf(stderr, "usage: %s prepare PORT USER PASSWORD-FILE REGISTRY-DIR ANSWER-FILE\n", argv[0]);
        return 2;
    }
    Exchanger exchanger(std::atoi(argv[2]));
    const Logon logon = MakeLogon(argv[3], argv[4], argv[5]);
    const std::string session = SessionOf(exchanger.Exchange(LogonRequest(logon)));
    if (session.empty()) {
        std::fprintf(stderr, "the logon failed\n");
        return 1;
    }
    // A unit of description of the installation's definitions ("file", key field
    // KEY_GUID) with the fields archivists fill first.
    const std::string key = "file    00000001";
    const std::string document =
        "<SaveDocument DocumentStatus=\"dsNew\">"
        "<kx:Document xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" DocKey=\"" +
        key +
        "\"><kx:Block Type=\"file\">"
        "<kx:Field Type=\"KEY_GUID\" Value=\"00000001\"/>"
        "<kx:Field Type=\"era_benum\" Value=\"A 1/17\"/>"
        "<kx:Field Type=\"era_titel\" Value=\"Mühle am Bach: Wasserrecht\"/>"
        "</kx:Block></kx:Document></SaveDocument>";
    const Answer saved = exchanger.Exchange(Post(session, "SaveNewDocument", document));
    if (saved.status != 200) {
        std::fprintf(stderr, "the save failed (%d): %.*s\n", saved.status,
                     static_cast<int>(saved.body.size()), saved.body.data());
        return 1;
    }
    const Answer read = exchanger.Exchange(GetDocumentRequest(session, key));
    if (read.status != 200 || read.body.find("Mühle am Bach") == std::string_view::npos) {
        std::fprintf(stderr, "the document did not come back (%d): %.*s\n", read.status,
                     static_cast<int>(read.body.size()), read.body.data());
        return 1;
    }
    std::ofstream(argv[6], std::ios::binary) << read.body;
    exchanger.Exchange(Post(session, "Logoff", ""));
    std::printf("%s\n", key.c_str());
    return 0;
}

int Rate(int argc, char** argv)
{
    if (argc < 14) {
        std::fprintf(
            stderr,
            "usage: %s rate OURS-PORT OURS-PID PEER-PORT PEER-PID KEY USER PASSWORD-FILE REGISTRY-DIR "
            "ANSWER-FILE SECONDS RUNS CLIENTS...\n",
            argv[0]);
        return 2;
    }
    const int oursPort = std::atoi(argv[2]), oursPid = std::atoi(argv[3]);
    const int peerPort = std::atoi(argv[4]), peerPid = std::atoi(argv[5]);
    const Setting setting{argv[6], MakeLogon(argv[7], argv[8], argv[9]), FileText(argv[10])};
    const double seconds = std::atof(argv[11]);
    const int runs = std::atoi(argv[12]);
    const std::vector<int> counts = ClientCounts(argc, argv, 13);
    std::vector<std::vector<Figures>> ours(counts.size()), peer(counts.size());
    std::printf("GetDocument of one stored document (%zu bytes) against lighttpd serving the same bytes, "
                "%.0f s a server and client count, a connection per request\n",
                setting.expected.size(), seconds);
    for (int r = 0; r < runs; ++r) {
        std::printf("\nrun %d of %d, load average before: %s\n", r + 1, runs, Load1().c_str());
        std::printf("| clients | ours: requests/s (p50 / p99) | CPU/request | peak RSS | threads | failed "
                    "| lighttpd: requests/s (p50 / p99) | CPU/request | peak RSS | threads | failed "
                    "| ours/lighttpd |\n");
        for (std::size_t i = 0; i < counts.size(); ++i) {
            const Figures o = Load(oursPort, oursPid, counts[i], seconds,
                                   [&setting](int) { return GetDocumentClient(setting); });
            // Peer port 0: ours alone (a profile of ours).
            const Figures p =
                peerPort == 0 ? Figures() : Load(peerPort, peerPid, counts[i], seconds, [&setting](int) {
                    return StaticClient(setting.expected);
                });
            ours[i].push_back(o);
            peer[i].push_back(p);
            std::printf("| %3d | %s | %s | %.2f |\n", counts[i], Cell(o).c_str(), Cell(p).c_str(),
                        p.Rate() > 0 ? o.Rate() / p.Rate() : 0.0);
            std::fflush(stdout);
        }
        std::printf("load average after: %s\n", Load1().c_str());
    }
    std::printf("\nmedians of %d runs (failed: the sum)\n", runs);
    std::printf("| clients | ours: requests/s (p50 / p99) | CPU/request | peak RSS | threads | failed "
                "| lighttpd: requests/s (p50 / p99) | CPU/request | peak RSS | threads | failed "
                "| ours/lighttpd | CPU ours/lighttpd |\n");
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const Figures o = Median(ours[i]), p = Median(peer[i]);
        std::vector<double> ratios;
        for (int r = 0; r < runs; ++r)
            ratios.push_back(peer[i][r].Rate() > 0 ? ours[i][r].Rate() / peer[i][r].Rate() : 0.0);
        std::sort(ratios.begin(), ratios.end());
        std::printf("| %3d | %s | %s | %.2f | %.1f |\n", counts[i], Cell(o).c_str(), Cell(p).c_str(),
                    ratios[ratios.size() / 2], p.cpuPerLoop > 0 ? o.cpuPerLoop / p.cpuPerLoop : 0.0);
    }
    return 0;
}

int Cycles(int argc, char** argv)
{
    if (argc < 12) {
        std::fprintf(stderr,
                     "usage: %s cycles PORT PID KEY USER PASSWORD-FILE REGISTRY-DIR ANSWER-FILE SECONDS RUNS "
                     "CLIENTS...\n",
                     argv[0]);
        return 2;
    }
    const int port = std::atoi(argv[2]), pid = std::atoi(argv[3]);
    const Setting setting{argv[4], MakeLogon(argv[5], argv[6], argv[7]), FileText(argv[8])};
    const double seconds = std::atof(argv[9]);
    const int runs = std::atoi(argv[10]);
    const std::vector<int> counts = ClientCounts(argc, argv, 11);
    std::vector<std::vector<Figures>> all(counts.size());
    std::printf("\nLogon + GetDocument + Logoff cycles (three requests a cycle), ours alone, %.0f s a client "
                "count\n",
                seconds);
    for (int r = 0; r < runs; ++r) {
        std::printf("\nrun %d of %d, load average before: %s\n", r + 1, runs, Load1().c_str());
        std::printf(
            "| clients | cycles/s (p50 / p99 of a cycle) | CPU/cycle | peak RSS | threads | failed |\n");
        for (std::size_t i = 0; i < counts.size(); ++i) {
            const Figures f =
                Load(port, pid, counts[i], seconds, [&setting](int) { return CycleClient(setting); });
            all[i].push_back(f);
            std::printf("| %3d | %s |\n", counts[i], Cell(f).c_str());
            std::fflush(stdout);
        }
    }
    std::printf("\nmedians of %d runs (failed: the sum)\n", runs);
    std::printf("| clients | cycles/s (p50 / p99 of a cycle) | CPU/cycle | peak RSS | threads | failed |\n");
    for (std::size_t i = 0; i < counts.size(); ++i)
        std::printf("| %3d | %s |\n", counts[i], Cell(Median(all[i])).c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "prepare")
        return Prepare(argc, argv);
    if (mode == "rate")
        return Rate(argc, argv);
    if (mode == "cycles")
        return Cycles(argc, argv);
    std::fprintf(stderr, "usage: %s prepare|rate|cycles ... (see serve_rate.sh)\n", argv[0]);
    return 2;
}
