// kelmar-server: the host process of the document server. Reads its settings, takes
// the data folder, makes the store on the first start, runs the server in the
// foreground and stops it on SIGTERM or SIGINT.
//
// Signals: SIGTERM, SIGINT and SIGUSR1 are blocked before any thread exists, so every
// thread the server makes inherits the mask; only the main thread takes them, in
// sigwait. SIGUSR1 is the program's own: the server stopped by itself (a critical
// shortage of disk space), which ends the program with 1. The main thread is the
// host thread of the server: it starts and stops it.
#include "kelmar_server_log.h"
#include "kelmar_server_options.h"
#include "kelmar_server_store.h"

#include <kelmarnetsrv_server.h>

#include <Chronel_TimeSpan.h>
#include <Hivemark_RegProfiler.h>
#include <Textura_LightString.h>
#include <vosk_Arrays.h>

#include <platform/codepage.h>
#include <platform/registry.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace KelmarServer {
namespace {

using String = Textura::StringT<char16_t>;

String Wide(const std::string& text)
{
    const std::u16string wide = platform::FromUtf8(text);
    return String(wide.c_str());
}

void Message(const std::string& text)
{
    const std::string line = "kelmar-server: " + MaskPasswords(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// The data folder: a writable folder (made when missing), with the registry hive of
// the server's settings.
void CheckDataFolder(const Options& options)
{
    const std::string& dir = options.dataFolder;
    struct stat info
    {};
    if (::stat(dir.c_str(), &info) != 0) {
        if (errno != ENOENT || ::mkdir(dir.c_str(), 0700) != 0)
            throw StartError(ecBadDataFolder,
                             "data folder '" + dir + "' cannot be made: " + std::strerror(errno));
    } else if (!S_ISDIR(info.st_mode)) {
        throw StartError(ecBadDataFolder, "data folder '" + dir + "' is not a folder");
    }
    if (::access(dir.c_str(), W_OK | X_OK) != 0)
        throw StartError(ecBadDataFolder, "data folder '" + dir + "' is not writable");
    const std::string registry = dir + "/registry";
    if (::mkdir(registry.c_str(), 0700) != 0 && errno != EEXIST)
        throw StartError(ecBadDataFolder, "data folder '" + dir + "' is not writable");
    // The program's settings live in its data folder unless the environment says
    // otherwise; set before anything reads the registry.
    if (const char* set = std::getenv("KELMAR_REGISTRY_DIR"); !set || !*set)
        ::setenv("KELMAR_REGISTRY_DIR", registry.c_str(), 1);
}

// The exclusive lock of the data folder, held (with the pid as its text) until the
// descriptor is closed.
class FolderLock
{
public:
    explicit FolderLock(const std::string& dir)
    {
        const std::string file = dir + "/kelmar-server.lock";
        m_fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (m_fd < 0)
            throw StartError(ecBadDataFolder, "data folder '" + dir + "' is not writable");
        if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            char text[32] = {};
            const ssize_t n = ::pread(m_fd, text, sizeof text - 1, 0);
            const std::string pid = n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string("?");
            ::close(m_fd);
            m_fd = -1;
            throw StartError(ecBadDataFolder, "data folder '" + dir +
                                                  "' is in use by another kelmar-server (pid " + pid + ")");
        }
        const std::string pid = std::to_string(::getpid());
        if (::ftruncate(m_fd, 0) != 0 || ::pwrite(m_fd, pid.data(), pid.size(), 0) != ssize_t(pid.size())) {
            // The lock holds without the text; a second program then names pid "?".
        }
    }
    ~FolderLock()
    {
        if (m_fd >= 0) {
            if (::ftruncate(m_fd, 0) != 0) {
            }
            ::close(m_fd);
        }
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_fd = -1;
};

// The server's events as the program takes them.
class Host
{
public:
    explicit Host(pthread_t mainThread) : m_mainThread(mainThread) {}

    void Log(KelmarNetSrv::Server*, const Textura::LightStringT<char16_t>& text)
    {
        const std::string line = FormatLogLine(
            std::chrono::system_clock::now(),
            std::u16string(text.c_str() ? text.c_str() : u"", static_cast<std::size_t>(text.Length())));
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }
    void Starting(KelmarNetSrv::Server*) { m_storeOpened = true; }
    void Stopped(KelmarNetSrv::Server*)
    {
        if (m_running.load() && !m_stopping.load())
            ::pthread_kill(m_mainThread, SIGUSR1);
    }

    std::atomic<bool> m_storeOpened{false};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopping{false};

private:
    pthread_t m_mainThread;
};

void Configure(KelmarNetSrv::Server& server, const Options& options)
{
    server._SetIndexerThreadJobsFileName(Wide(options.indexerJobsFile));
    server._SetSQLLogEnable(options.sqlLog);
    if (!options.sqlLogFile.empty())
        server._SetSQLLogFileName(Wide(options.sqlLogFile));
    server._SetSQLLogFileTimeStampEnabled(options.sqlLogTimestamp);
    server.m_bUseWordLists = options.useWordLists;
    server.SetStopWordsFileName(Wide(options.stopWords));
    server.SetPositiveWordsFileName(Wide(options.positiveWords));
    server.SetSynonymSetFileName(Wide(options.synonymSet));
    Chronel::TimeSpan keepAlive;
    keepAlive.SetAsSeconds(options.keepAliveSeconds);
    server.SetKeepAliveInterval(keepAlive);
    server.SetBindAddress(KelmarNetSrv::Server::StringA(options.listenAddress.c_str()));
    Wirely::HttpServerLimits http = server.GetHttpServerLimits();
    http.MaxConnections = options.maxConnections;
    http.HeaderTimeout = options.headerTimeoutSeconds * 1000;
    http.IdleTimeout = options.idleTimeoutSeconds * 1000;
    http.MaxBodySize = options.maxBodySizeMiB << 20;
    server.SetHttpServerLimits(http);
    server.SetSqlRequestsEnabled(options.allowClientSql);
    KelmarNetSrv::ServerLimits limits = server.GetServerLimits();
    limits.MaxDatabaseConnections = options.dbConnections;
    limits.ConnectionWaitMilliseconds = options.dbWaitSeconds * 1000;
    limits.MaxClientTasksPerClient = options.maxTasksPerClient;
    server.SetServerLimits(limits);
    vosk::ArrayT<String> methods;
    for (const std::string& method : options.authMethods)
        methods.Add(Wide(method));
    server.SetAuthenticationMethods(vosk::IteratorT_<String>(vosk::ArrayIteratorT<String>(&methods)));
    server.m_bRecoverIndexes = options.recoverIndexes;
    server.m_bDetailLogEnabled = options.detailLog;
    server.m_WarningFreeSpace = options.freeSpaceWarningMiB << 20;
    server.m_CriticalFreeSpace = options.freeSpaceCriticalMiB << 20;
}

int Run(int argc, char* argv[])
{
    const Options options = ParseOptions(argc, argv);
    if (options.help) {
        std::fputs(UsageText().c_str(), stdout);
        return ecClean;
    }
    if (options.version) {
        std::printf("kelmar-server %s\n", KELMAR_PRODUCT_VERSION);
        return ecClean;
    }
    CheckDataFolder(options);
    const FolderLock lock(options.dataFolder);

    if (!StoreExists(options)) {
        const std::optional<std::string> password = ReadAdminPassword(options);
        if (!password)
            throw StartError(ecNoAdminPassword,
                             "the first start creates the administrator '" + options.adminUser +
                                 "' and needs a password: give --admin-password-file FILE or set "
                                 "KELMAR_ADMIN_PASSWORD");
        CreateStore(options, *password);
    }

    Host host(::pthread_self());
    int result = ecClean;
    {
        const Holdwell::CoPtr<KelmarNetSrv::Server> server =
            KelmarNetSrv::Server::CreateServer(options.allowMultipleLogons);
        try {
            Configure(*server, options);
        } catch (const StartError&) {
            throw;
        } catch (const std::exception& error) {
            throw StartError(ecBadArguments, ErrorText(error));
        }
        KelmarNetSrv::Server::LogEvent log;
        log.Bind<Host, &Host::Log>(&host);
        server->SetOnLogMessage_(log);
        server->OnStarting.Bind<Host, &Host::Starting>(&host);
        server->OnStopped.Bind<Host, &Host::Stopped>(&host);
        server->SetRegProfiler(Hivemark::RegProfilerPtrC(new Hivemark::RegProfiler(
            platform::HKEY_CURRENT_USER, String(u"Software\\Kelmar\\kelmar-server"))));

        const std::string address = options.listenAddress + ":" + std::to_string(options.port);
        try {
            server->Start(options.port, ServerConnectionDef(options));
        } catch (const std::exception& error) {
            if (host.m_storeOpened)
                throw StartError(ecCannotListen, "cannot listen on " + address + ": " + ErrorText(error));
            throw StartError(ecCannotOpenStore, "cannot open the store: " + ErrorText(error));
        }
        host.m_running = true;
        std::printf("kelmar-server listening on %s:%d\n", options.listenAddress.c_str(),
                    server->_GetPortNumber());
        std::fflush(stdout);

        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGTERM);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGUSR1);
        int taken = 0;
        while (::sigwait(&signals, &taken) != 0) {
        }
        if (taken == SIGUSR1) {
            Message("the server has stopped by itself; its log above tells why");
            result = ecFailure;
        }
        // Signals that come during the stop stay pending and are never taken.
        host.m_stopping = true;
        server->Stop();
        host.m_running = false;
    }
    return result;
}

} // namespace
} // namespace KelmarServer

int main(int argc, char* argv[])
{
    using namespace KelmarServer;
    // Before any thread exists, so that every thread inherits the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    try {
        return Run(argc, argv);
    } catch (const StartError& error) {
        Message(error.what());
        return error.Code();
    } catch (const std::exception& error) {
        Message(ErrorText(error));
        return ecFailure;
    } catch (...) {
        Message("unknown failure");
        return ecFailure;
    }
}
