// The program's settings: the command line (GNU long options) over the configuration
// file over the defaults. Every failure is a StartError carrying the exit code and
// the message that follows "kelmar-server: ".
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace KelmarServer {

// The exit codes, as --help and the README list them.
enum ExitCodeEnum
{
    ecClean = 0,
    ecFailure = 1,
    ecBadArguments = 2,
    ecBadDataFolder = 3,
    ecCannotListen = 4,
    ecCannotOpenStore = 5,
    ecNoAdminPassword = 6,
};

class StartError : public std::runtime_error
{
public:
    StartError(ExitCodeEnum code, const std::string& message) : std::runtime_error(message), m_code(code) {}
    ExitCodeEnum Code() const { return m_code; }

private:
    ExitCodeEnum m_code;
};

enum StoreKindEnum
{
    skSQLite,
    skPostgreSQL,
};

struct Options
{
    bool help = false;
    bool version = false;

    std::string dataFolder;
    std::string listenAddress = "127.0.0.1";
    int port = 8080;
    StoreKindEnum storeKind = skSQLite;
    std::string store; // the file, or the ODBC connection string
    std::string definitions;
    bool definitionsGiven = false; // by --definitions or the configuration file
    std::string configFile;        // empty: none
    std::string adminUser = "admin";
    std::string adminPasswordFile;

    bool dataLog = true;
    bool allowMultipleLogons = true;
    std::vector<std::string> authMethods{"UserLogon"};
    int keepAliveSeconds = 60;
    bool recoverIndexes = true;
    bool detailLog = false;
    bool useWordLists = false;
    std::string stopWords;
    std::string positiveWords;
    std::string synonymSet;
    std::string indexerJobsFile;
    bool sqlLog = false;
    std::string sqlLogFile;
    bool sqlLogTimestamp = false;
    std::uint64_t freeSpaceWarningMiB = 200;
    std::uint64_t freeSpaceCriticalMiB = 50;
    bool allowClientSql = false;
    int maxConnections = 512;
    int headerTimeoutSeconds = 10;
    int idleTimeoutSeconds = 30;
    std::int64_t maxBodySizeMiB = 64;
    std::int64_t maxBodyMemoryMiB = 256;
    int minBodyRate = 4096; // bytes a second
    int maxHeadsPerAddress = 32;
    int maxConnectionsPerAddress = 128;
    int dbConnections = 100;
    int dbWaitSeconds = 120;
    int maxTasksPerClient = 16;
    int transactionTimeoutSeconds = 30;
};

// Reads the command line and the configuration file it leads to. Raises StartError
// with ecBadArguments for anything it cannot take.
Options ParseOptions(int argc, char* const argv[]);

// The folder of the data log's files: "datalog" in the data folder.
std::string DataLogFolder(const Options& options);

// The usage text --help (-h) prints.
std::string UsageText();

// `text` with the value of every "Password" or "PWD" key of a connection string
// written as "***".
std::string MaskPasswords(const std::string& text);

} // namespace KelmarServer
