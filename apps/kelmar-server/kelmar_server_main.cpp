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

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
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

// One line of the log on standard error, after its time.
void LogLine(const std::u16string& text)
{
    const std::string line = FormatLogLine(std::chrono::system_clock::now(), text);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void LogLine(const std::string& text)
{
    LogLine(platform::FromUtf8(text));
}

[[noreturn]] void BadFolder(const std::string& dir, const std::string& what)
{
    throw StartError(ecBadDataFolder, "data folder '" + dir + "' " + what);
}

const char kLockFile[] = "/kelmar-server.lock";

[[noreturn]] void LinkedLockFile(const std::string& dir)
{
    BadFolder(dir, "holds a symbolic link as its lock file '" + dir + kLockFile + "'");
}

// The pid a lock file holds, "?" when it holds none.
std::string LockHolder(int fd)
{
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string("?");
}

// A folder the server's user owns and may write, and that nobody else may write (its
// group may, with a warning). Whoever may write the folder could plant links in it
// for a server that runs with more rights than they have, so a folder writable by
// others is refused, as one of another owner is (also when the path is a symbolic
// link to it).
void CheckFolder(const std::string& dir, const struct stat& info, bool warn)
{
    if (!S_ISDIR(info.st_mode))
        BadFolder(dir, "is not a folder");
    if (::access(dir.c_str(), W_OK | X_OK) != 0)
        BadFolder(dir, "is not writable");
    if (info.st_uid != ::geteuid())
        BadFolder(dir, "is owned by another user (uid " + std::to_string(info.st_uid) +
                           "), not by the server's user (uid " + std::to_string(::geteuid()) + ")");
    if (info.st_mode & S_IWOTH)
        BadFolder(dir, "is writable by others; take their write permission away (chmod o-w)");
    if (warn && (info.st_mode & S_IWGRP))
        LogLine("Warning: the data folder '" + dir + "' is writable by its group.");
}

// The data folder as it is, changing nothing: CheckFolder, and no other program
// holds its lock. A missing folder passes; PrepareDataFolder makes it.
void InspectDataFolder(const Options& options)
{
    const std::string& dir = options.dataFolder;
    struct stat info
    {};
    if (::stat(dir.c_str(), &info) != 0) {
        if (errno == ENOENT)
            return;
        BadFolder(dir, std::string("cannot be read: ") + std::strerror(errno));
    }
    CheckFolder(dir, info, true);
    // Another program's hold is found before the address is tried, so that a second
    // program on the same folder and port is told about the folder.
    const int fd = ::open((dir + kLockFile).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ELOOP)
            LinkedLockFile(dir);
        return; // missing, or refused with its reason by FolderLock
    }
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        const std::string pid = LockHolder(fd);
        ::close(fd);
        BadFolder(dir, "is in use by another kelmar-server (pid " + pid + ")");
    }
    ::close(fd);
}

// The address, tried before anything is made: a socket bound and listening on it,
// closed just before the server listens there itself.
class AddressProbe
{
public:
    explicit AddressProbe(const Options& options)
    {
        const std::string where = options.listenAddress + ":" + std::to_string(options.port);
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0)
            Refuse(where);
        // As the server's own listener, so that the probe refuses no address the
        // server would take.
        const int one = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(options.port));
        ::inet_pton(AF_INET, options.listenAddress.c_str(), &address.sin_addr);
        if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_fd, 1) != 0)
            Refuse(where);
    }
    ~AddressProbe() { Close(); }
    AddressProbe(const AddressProbe&) = delete;
    AddressProbe& operator=(const AddressProbe&) = delete;

    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    [[noreturn]] void Refuse(const std::string& where)
    {
        const int error = errno;
        Close();
        throw StartError(ecCannotListen, "cannot listen on " + where + ": " + std::strerror(error));
    }

    int m_fd = -1;
};

// The data folder made when missing (mode 0700), with the registry hive of the
// server's settings and the data log's folder.
void PrepareDataFolder(const Options& options)
{
    const std::string& dir = options.dataFolder;
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        BadFolder(dir, std::string("cannot be made: ") + std::strerror(errno));
    // What was there or came meanwhile (another user's folder or link in a shared
    // parent) is weighed again.
    struct stat info
    {};
    if (::stat(dir.c_str(), &info) != 0)
        BadFolder(dir, std::string("cannot be read: ") + std::strerror(errno));
    CheckFolder(dir, info, false);
    const std::string registry = dir + "/registry";
    if (::mkdir(registry.c_str(), 0700) != 0 && errno != EEXIST)
        BadFolder(dir, "is not writable");
    if (options.dataLog) {
        const std::string log = DataLogFolder(options);
        if (::mkdir(log.c_str(), 0700) != 0 && errno != EEXIST)
            BadFolder(dir, "is not writable");
    }
    // The program's settings live in its data folder unless the environment says
    // otherwise; set before anything reads the registry.
    if (const char* set = std::getenv("KELMAR_REGISTRY_DIR"); !set || !*set)
        ::setenv("KELMAR_REGISTRY_DIR", registry.c_str(), 1);
}

// The exclusive lock of the data folder, held (with the pid as its text) until the
// descriptor is closed. The lock file is never followed (a link planted in its place
// would have the pid written over its target) and must be a plain file of the
// server's user with no other name.
class FolderLock
{
public:
    explicit FolderLock(const std::string& dir)
    {
        const std::string file = dir + kLockFile;
        m_fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
        if (m_fd < 0) {
            if (errno == ELOOP)
                LinkedLockFile(dir);
            BadFolder(dir, "is not writable");
        }
        struct stat info
        {};
        if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1 ||
            info.st_uid != ::geteuid()) {
            Close();
            BadFolder(dir, "holds a lock file '" + file + "' that is no plain file of the server's user");
        }
        if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            const std::string pid = LockHolder(m_fd);
            Close();
            BadFolder(dir, "is in use by another kelmar-server (pid " + pid + ")");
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
        }
        Close();
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    int m_fd = -1;
};

// The server's events as the program takes them.
class Host
{
public:
    explicit Host(pthread_t mainThread) : m_mainThread(mainThread) {}

    void Log(KelmarNetSrv::Server*, const Textura::LightStringT<char16_t>& text)
    {
        LogLine(std::u16string(text.c_str() ? text.c_str() : u"", static_cast<std::size_t>(text.Length())));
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
    http.MaxBodyBytesInAll = options.maxBodyMemoryMiB << 20;
    http.MinBodyRate = options.minBodyRate;
    http.MaxHeadsPerAddress = options.maxHeadsPerAddress;
    http.MaxConnectionsPerAddress = options.maxConnectionsPerAddress;
    server.SetHttpServerLimits(http);
    server.SetSqlRequestsEnabled(options.allowClientSql);
    // With the index folders, the only place an administrator's file transfers reach.
    server.SetDataFolder(Wide(options.dataFolder));
    KelmarNetSrv::ServerLimits limits = server.GetServerLimits();
    limits.MaxDatabaseConnections = options.dbConnections;
    limits.ConnectionWaitMilliseconds = options.dbWaitSeconds * 1000;
    limits.MaxClientTasksPerClient = options.maxTasksPerClient;
    limits.TransactionTimeoutMs = options.transactionTimeoutSeconds * 1000;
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

// The host's folders whose free space the server watches with those of its indexes:
// the data folder and, for an SQLite store, the store's folder.
vosk::ArrayT<String> WatchedFolders(const Options& options)
{
    vosk::ArrayT<String> folders;
    folders.Add(Wide(options.dataFolder));
    if (options.storeKind == skSQLite) {
        const std::size_t slash = options.store.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string(".")
                                   : slash == 0               ? std::string("/")
                                                              : options.store.substr(0, slash);
        folders.Add(Wide(folder));
    }
    return folders;
}

// The folders the free-space watch takes, logged once at the start. They are made
// now rather than at the first routine check; a failure leaves that check to tell.
void LogWatchedFolders(KelmarNetSrv::Server& server, const Options& options)
{
    try {
        server.AcquireWorkingFolderPaths();
    } catch (const std::exception& error) {
        LogLine("The folders of the free-space watch are not known yet: " + ErrorText(error));
        return;
    }
    std::string list;
    for (const std::u16string& folder : server.GetWorkingFolders_())
        list += (list.empty() ? "'" : ", '") + platform::ToUtf8(folder) + "'";
    LogLine("Free space is watched on the file systems of " + list + " (warning below " +
            std::to_string(options.freeSpaceWarningMiB) + " MiB, stop below " +
            std::to_string(options.freeSpaceCriticalMiB) + " MiB).");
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
    // Nothing is made before the folder and the address are known to serve: a
    // refused start leaves the folder as it found it.
    InspectDataFolder(options);
    AddressProbe probe(options);
    PrepareDataFolder(options);
    const FolderLock lock(options.dataFolder);

    // A first start without a definition file of the user's takes the installation's;
    // a failed first start leaves the folder as it found it.
    const bool firstStart = !StoreExists(options);
    const bool copied = firstStart && ProvideDefinitions(options);
    try {
        CheckDefinitionFile(options);
        if (firstStart) {
            const std::optional<std::string> password = ReadAdminPassword(options);
            if (!password)
                throw StartError(ecNoAdminPassword,
                                 "the first start creates the administrator '" + options.adminUser +
                                     "' and needs a password: give --admin-password-file FILE or set "
                                     "KELMAR_ADMIN_PASSWORD");
            CreateStore(options, *password);
        }
    } catch (...) {
        if (copied)
            std::remove(options.definitions.c_str());
        throw;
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

        server->SetHostWorkingFolders(WatchedFolders(options));

        const std::string address = options.listenAddress + ":" + std::to_string(options.port);
        probe.Close();
        try {
            server->Start(options.port, ServerConnectionDef(options));
        } catch (const std::exception& error) {
            if (host.m_storeOpened)
                throw StartError(ecCannotListen, "cannot listen on " + address + ": " + ErrorText(error));
            throw StartError(ecCannotOpenStore, "cannot open the store: " + ErrorText(error));
        }
        if (firstStart)
            if (const std::string index = RegisterDefaultIndex(*server, options); !index.empty())
                Message("the first start registered the index '" + index + "', its files in " +
                        options.dataFolder + "/indexes");
        host.m_running = true;
        LogWatchedFolders(*server, options);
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
        try {
            server->Stop();
        } catch (const std::exception& error) {
            // The run has ended all the same; what it could not write is lost.
            Message("the stop failed: " + ErrorText(error));
            result = ecFailure;
        }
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
