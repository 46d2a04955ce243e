/*
 * Builds the program's Options from three layers: defaults, then the configuration file, then the
 * command line. One table maps each shared setting name to a function that checks the text and
 * stores it, so both sources obey the same ranges and differ only in the Origin their messages
 * show. ParseOptions first collects the command line without applying it, because it must know the
 * data folder before it can look for the default configuration file. Paths that depend on the data
 * folder are filled in last. A refused value leaves as a StartError, and text that may hold a
 * connection string passes through MaskPasswords before it is quoted.
 */
#include "kelmar_server_options.h"

#include <arpa/inet.h>
#include <getopt.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <utility>

namespace KelmarServer {
namespace {

// Where a value came from, as a message names it: "--listen" or "FILE:3: listen".
struct Origin
{
    // The key into Settings(), without the leading dashes.
    std::string name;
    std::string prefix; // "FILE:LINE: " for the configuration file, else empty

    // An empty prefix marks the command line, the one place where the name is typed with dashes.
    std::string Option() const { return prefix.empty() ? "--" + name : name; }
};

// Puts the origin in front of the message, as in "a.conf:3: listen wants ...". It never returns,
// so callers such as ParseBool can end on it without a return value.
[[noreturn]] void Bad(const Origin& origin, const std::string& what)
{
    throw StartError(ecBadArguments, origin.prefix + what);
}

bool ParseBool(const Origin& origin, const std::string& value)
{
    // The comparison uses a lower-case copy, so "Yes" and "ON" pass while the message still quotes
    // the value as typed.
    std::string v = value;
    std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return std::tolower(c); });
    if (v == "true" || v == "yes" || v == "on" || v == "1")
        return true;
    if (v == "false" || v == "no" || v == "off" || v == "0")
        return false;
    Bad(origin, origin.Option() + " wants true or false: '" + value + "'");
}

// Takes decimal digits alone: a sign, a blank, a unit or an empty value is refused. Both bounds
// are inclusive and appear in the message.
std::int64_t ParseNumber(const Origin& origin, const std::string& value, std::int64_t low, std::int64_t high)
{
    std::int64_t number = 0;
    // At most 12 digits, so that the number cannot overflow while it is read.
    bool ok = !value.empty() && value.size() <= 12;
    for (std::size_t i = 0; ok && i < value.size(); ++i) {
        const char c = value[i];
        ok = std::isdigit(static_cast<unsigned char>(c)) != 0;
        // "250" is read as 2, 25, 250. The largest input, twelve nines, is far below the limit of
        // 64 bits.
        if (ok)
            number = number * 10 + (c - '0');
    }
    if (!ok || number < low || number > high)
        Bad(origin, origin.Option() + " wants a whole number from " + std::to_string(low) + " to " +
                        std::to_string(high) + ": '" + value + "'");
    return number;
}

void ParseListen(const Origin& origin, const std::string& value, Options& options)
{
    // Bad throws, so a call of this lambda ends ParseListen, and the lines after each check can
    // rely on it having passed.
    const auto bad = [&] {
        Bad(origin, origin.Option() +
                        " wants ADDRESS:PORT (a dotted IPv4 address and a port from 0 to 65535): '" + value +
                        "'");
    };
    const std::size_t colon = value.rfind(':');
    if (colon == std::string::npos)
        bad();
    const std::string address = value.substr(0, colon);
    const std::string port = value.substr(colon + 1);
    in_addr parsed{};
    // inet_pton with AF_INET takes a dotted IPv4 address and nothing else, so a host name such as
    // "localhost" or an IPv6 address is refused.
    if (address.empty() || ::inet_pton(AF_INET, address.c_str(), &parsed) != 1)
        bad();
    // With one to five digits guaranteed, stoi cannot throw or overflow: it sees at most 99999.
    // The range check after it then turns away 65536 to 99999.
    if (port.empty() || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }))
        bad();
    const int number = std::stoi(port);
    if (number > 65535)
        bad();
    // Both fields are written only after every check has passed.
    options.listenAddress = address;
    options.port = number;
}

void ParseStore(const Origin& origin, const std::string& value, Options& options)
{
    // rfind with position 0 tests the prefix alone. The 7 and 11 are the lengths of "sqlite:" and
    // "postgresql:", and the size test refuses a prefix with nothing after it, so a stored value
    // is never empty. ParseOptions relies on that to tell whether a store was given.
    if (value.rfind("sqlite:", 0) == 0 && value.size() > 7) {
        options.storeKind = skSQLite;
        options.store = value.substr(7);
    } else if (value.rfind("postgresql:", 0) == 0 && value.size() > 11) {
        options.storeKind = skPostgreSQL;
        options.store = value.substr(11);
    } else {
        // The refused value may be a connection string with a mistyped prefix, so its password is
        // masked before it is quoted.
        Bad(origin,
            origin.Option() + " wants sqlite:FILE or postgresql:CONNECTION: '" + MaskPasswords(value) + "'");
    }
}

// Cuts at commas and trims blanks and tabs around each name: "A, B" gives "A" and "B". An empty
// item is an error, so "A,,B", "A," and an empty value are all refused, and a returned list has at
// least one name. Duplicates stay.
std::vector<std::string> SplitList(const Origin& origin, const std::string& value)
{
    std::vector<std::string> items;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = value.find(',', start);
        std::string item =
            value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        item.erase(0, item.find_first_not_of(" \t"));
        // For an item of blanks the first erase has already removed everything; find_last_not_of
        // then gives npos, and npos + 1 wraps to 0, which is a valid position in the empty string.
        item.erase(item.find_last_not_of(" \t") + 1);
        if (item.empty())
            Bad(origin, origin.Option() + " wants a comma-separated list of names: '" + value + "'");
        items.push_back(item);
        if (comma == std::string::npos)
            return items;
        start = comma + 1;
    }
}

using Setter = std::function<void(const Origin&, const std::string&, Options&)>;

// Every setting the configuration file and the command line share, by name.
const std::map<std::string, Setter>& Settings()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. A new entry here becomes both a command line option and a configuration
    // setting; UsageText has to be extended by hand.
    static const std::map<std::string, Setter> settings = [] {
        std::map<std::string, Setter> s;
        // Makes a setter that stores the text unchecked, even when empty.
        const auto text = [](std::string Options::*member) {
            return [member](const Origin&, const std::string& v, Options& o) { o.*member = v; };
        };
        const auto flag = [](bool Options::*member) {
            return [member](const Origin& origin, const std::string& v, Options& o) {
                o.*member = ParseBool(origin, v);
            };
        };
        // Makes a setter for an int field. The bounds are ints themselves, so the cast after
        // ParseNumber loses nothing.
        const auto number = [](int Options::*member, int low, int high) {
            return [member, low, high](const Origin& origin, const std::string& v, Options& o) {
                o.*member = static_cast<int>(ParseNumber(origin, v, low, high));
            };
        };
        s["listen"] = ParseListen;
        s["store"] = ParseStore;
        s["definitions"] = text(&Options::definitions);
        s["admin-user"] = [](const Origin& origin, const std::string& v, Options& o) {
            if (v.empty() || v.size() > 50)
                Bad(origin, origin.Option() + " wants a user name of 1 to 50 characters: '" + v + "'");
            o.adminUser = v;
        };
        s["admin-password-file"] = text(&Options::adminPasswordFile);
        s["data-log"] = flag(&Options::dataLog);
        s["allow-multiple-logons"] = flag(&Options::allowMultipleLogons);
        // Replaces the whole list, so names given on the command line do not add to those of the
        // configuration file.
        s["auth-methods"] = [](const Origin& origin, const std::string& v, Options& o) {
            o.authMethods = SplitList(origin, v);
        };
        s["keep-alive"] = number(&Options::keepAliveSeconds, 1, 86400);
        s["recover-indexes"] = flag(&Options::recoverIndexes);
        s["detail-log"] = flag(&Options::detailLog);
        s["use-word-lists"] = flag(&Options::useWordLists);
        s["stop-words"] = text(&Options::stopWords);
        s["positive-words"] = text(&Options::positiveWords);
        s["synonym-set"] = text(&Options::synonymSet);
        s["indexer-jobs-file"] = text(&Options::indexerJobsFile);
        s["sql-log"] = flag(&Options::sqlLog);
        s["sql-log-file"] = text(&Options::sqlLogFile);
        s["sql-log-timestamp"] = flag(&Options::sqlLogTimestamp);
        s["free-space-warning"] = [](const Origin& origin, const std::string& v, Options& o) {
            // The upper bound is 1073741824 MiB. Configure shifts the value left by 20 to get
            // bytes, and 2^30 MiB becomes 2^50, well inside 64 bits.
            o.freeSpaceWarningMiB = static_cast<std::uint64_t>(ParseNumber(origin, v, 0, 1 << 30));
        };
        s["free-space-critical"] = [](const Origin& origin, const std::string& v, Options& o) {
            o.freeSpaceCriticalMiB = static_cast<std::uint64_t>(ParseNumber(origin, v, 0, 1 << 30));
        };
        s["allow-client-sql"] = flag(&Options::allowClientSql);
        s["max-connections"] = number(&Options::maxConnections, 1, 100000);
        s["header-timeout"] = number(&Options::headerTimeoutSeconds, 1, 3600);
        s["idle-timeout"] = number(&Options::idleTimeoutSeconds, 1, 3600);
        s["max-body-size"] = [](const Origin& origin, const std::string& v, Options& o) {
            // At most 2^20 MiB, which is 2^40 bytes after the shift in Configure.
            o.maxBodySizeMiB = ParseNumber(origin, v, 1, 1 << 20);
        };
        s["max-body-memory"] = [](const Origin& origin, const std::string& v, Options& o) {
            o.maxBodyMemoryMiB = ParseNumber(origin, v, 1, 1 << 20);
        };
        s["min-body-rate"] = number(&Options::minBodyRate, 0, 1 << 30);
        s["max-heads-per-address"] = number(&Options::maxHeadsPerAddress, 1, 100000);
        s["max-connections-per-address"] = number(&Options::maxConnectionsPerAddress, 1, 100000);
        // The server's own ranges of ServerLimits.
        s["db-connections"] = number(&Options::dbConnections, 1, 1000);
        s["db-wait"] = number(&Options::dbWaitSeconds, 0, 600);
        s["max-tasks-per-client"] = number(&Options::maxTasksPerClient, 1, 1000);
        s["transaction-timeout"] = number(&Options::transactionTimeoutSeconds, 1, 3600);
        return s;
    }();
    return settings;
}

// The name must be in the table, since at() throws otherwise. ReadConfig checks each name before
// it returns it, and getopt_long reports only names it was given.
void Apply(const Origin& origin, const std::string& value, Options& options)
{
    Settings().at(origin.name)(origin, value, options);
}

// True for whatever stat can reach, a folder included, and false when stat fails for any reason,
// not just for a missing path.
bool Exists(const std::string& path)
{
    struct stat info
    {};
    return ::stat(path.c_str(), &info) == 0;
}

// name = value lines; '#' starts a comment.
std::vector<std::pair<Origin, std::string>> ReadConfig(const std::string& file)
{
    // Reads and checks the form of the whole file before any value is applied; the values
    // themselves are checked later by their setters. Repeated settings are kept in file order, so
    // the last one wins.
    std::ifstream in(file);
    if (!in)
        throw StartError(ecBadArguments, "cannot read the configuration file '" + file + "'");
    std::vector<std::pair<Origin, std::string>> lines;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string prefix = file + ":" + std::to_string(number) + ": ";
        if (line.size() > 65536)
            throw StartError(ecBadArguments, prefix + "line too long");
        // The cut comes before the split and knows no quoting, so a '#' inside a value ends that
        // value too.
        if (const std::size_t hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        // Also strips '\r', so a file with CR LF line ends reads the same.
        const auto trim = [](std::string s) {
            s.erase(0, s.find_first_not_of(" \t\r"));
            s.erase(s.find_last_not_of(" \t\r") + 1);
            return s;
        };
        line = trim(line);
        if (line.empty())
            continue;
        // The first '=' splits the line, and later ones belong to the value: "store =
        // postgresql:host=a" gives the name "store" and the value "postgresql:host=a".
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            throw StartError(ecBadArguments, prefix + "wants name = value: '" + MaskPasswords(line) + "'");
        const std::string name = trim(line.substr(0, equals));
        // "data", "config", "help" and "version" are not in the table, so a configuration file can
        // neither move the data folder nor name a further file.
        if (!Settings().count(name))
            throw StartError(ecBadArguments, prefix + "unknown setting '" + name + "'");
        lines.push_back({Origin{name, prefix}, trim(line.substr(equals + 1))});
    }
    return lines;
}

} // namespace

// Replaces the value after each "password" or "pwd" key with "***" and copies the rest:
// "Host=db;PWD = {a;b};Port=1" becomes "Host=db;PWD = ***;Port=1". Case does not matter, and
// blanks around '=' are allowed.
std::string MaskPasswords(const std::string& text)
{
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    // Gives the key's length when the text holds it at this position, else 0. The key must be in
    // lower case, as only the text is lowered.
    const auto startsKey = [&](std::size_t at, const char* key) {
        for (std::size_t k = 0; key[k]; ++k)
            if (at + k >= text.size() || lower(text[at + k]) != key[k])
                return std::size_t(0);
        return std::strlen(key);
    };
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        // A key counts only at the start or after a character that is neither letter nor digit, so
        // the "pwd" in "xpwd=1" is no key.
        const bool boundary = i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1]));
        std::size_t length = boundary ? startsKey(i, "password") : 0;
        if (boundary && !length)
            length = startsKey(i, "pwd");
        std::size_t at = i + length;
        while (length && at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
        // No key here, or no '=' after it: one character is copied and the search moves on, so
        // prose such as "needs a password: give" stays whole.
        if (!length || at >= text.size() || text[at] != '=') {
            out += text[i++];
            continue;
        }
        ++at;
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
            ++at;
        // The key, the blanks and the '=' stay as written. An empty value gets the stars as well,
        // so the output does not tell it from a set one.
        out += text.substr(i, at - i) + "***";
        // The value ends at the next pair, or where the quoted connection string of a
        // message ends; a value in braces may hold ';'.
        if (at < text.size() && text[at] == '{') {
            // Without a closing brace everything to the end of the text is dropped rather than
            // shown.
            const std::size_t close = text.find('}', at);
            at = close == std::string::npos ? text.size() : close + 1;
        }
        while (at < text.size() && text[at] != ';' && text[at] != '\'')
            ++at;
        // Continues on the ';' or quote itself, which the next round copies.
        i = at;
    }
    return out;
}

// Only joins the path; PrepareDataFolder makes the folder when dataLog is on.
std::string DataLogFolder(const Options& options)
{
    return options.dataFolder + "/datalog";
}

// The defaults, setting names and exit codes are plain text here, tied to nothing in the code, so
// a change to any of them must be repeated in this table.
std::string UsageText()
{
    return "Usage: kelmar-server --data DIR [OPTION VALUE]...\n"
           "Runs the Kelmar document server in the foreground until SIGTERM or SIGINT.\n"
           "\n"
           "  --data DIR                 the data folder (store, data log, settings, lock file)\n"
           "  --listen ADDR:PORT         dotted IPv4 address and port, 0: any free port (127.0.0.1:8080)\n"
           "  --store STORE              sqlite:FILE or postgresql:CONNECTION (sqlite:DIR/kelmar.db)\n"
           "  --definitions FILE         the definition file (DIR/definitions.xml; the first start\n"
           "                             copies the installation's there when it is missing)\n"
           "  --config FILE              name = value settings (DIR/kelmar-server.conf when it exists)\n"
           "  --admin-user NAME          the administrator made on first start (admin)\n"
           "  --admin-password-file FILE its password on first start (mode 0600);\n"
           "                             else the environment's KELMAR_ADMIN_PASSWORD\n"
           "  --data-log B               journal every change in DIR/datalog, one file a day (true)\n"
           "  --allow-multiple-logons B  (true)        --auth-methods LIST    (UserLogon)\n"
           "  --keep-alive SECONDS       (60)          --recover-indexes B    (true)\n"
           "  --detail-log B             (false)       --use-word-lists B     (false)\n"
           "  --stop-words FILE  --positive-words FILE  --synonym-set FILE\n"
           "  --indexer-jobs-file FILE   (DIR/indexer-jobs.xml)\n"
           "  --sql-log B  --sql-log-file FILE  --sql-log-timestamp B   (off)\n"
           "  --free-space-warning MIB   (200)         --free-space-critical MIB (50)\n"
           "  --allow-client-sql B       (false)       --max-connections N    (512)\n"
           "  --header-timeout SECONDS   (10)          --idle-timeout SECONDS (30)\n"
           "  --max-body-size MIB        (64)          --max-body-memory MIB  (256)\n"
           "  --min-body-rate BYTES/S    (4096)        --max-heads-per-address N (32)\n"
           "  --max-connections-per-address N (128)    --db-connections N     (100)\n"
           "  --db-wait SECONDS          (120)         --max-tasks-per-client N (16)\n"
           "  --transaction-timeout SECONDS (30)\n"
           "  --help, -h                 this text\n"
           "  --version                  the program's version\n"
           "\n"
           "Exit codes:\n"
           "  0  clean stop, --help, --version\n"
           "  1  any other failure of the start or the run\n"
           "  2  bad arguments or configuration\n"
           "  3  unusable data folder\n"
           "  4  the address cannot be listened on\n"
           "  5  the store cannot be opened (connection, schema, definition file)\n"
           "  6  first start without an administrator password\n";
}

// Throws StartError for bad input. With help or version set, the result holds no applied settings
// and must not be used to start the server.
Options ParseOptions(int argc, char* const argv[])
{
    std::vector<option> longOptions;
    // The list must be complete before the next loop: longOptions keeps pointers into these
    // strings, and a later push_back could move them. Both vectors also share their order, so the
    // index from getopt_long is valid for names.
    std::vector<std::string> names{"data", "config", "help", "version"};
    for (const auto& [name, setter] : Settings())
        names.push_back(name);
    for (const std::string& name : names)
        longOptions.push_back({name.c_str(),
                               name == "help" || name == "version" ? no_argument : required_argument, nullptr,
                               0});
    // getopt_long finds the end of the array by this all-zero entry.
    longOptions.push_back({nullptr, 0, nullptr, 0});

    Options options;
    std::vector<std::pair<Origin, std::string>> given;
    bool configGiven = false;
    // Silences getopt's own messages, as the errors are thrown here instead. The leading ':' in
    // the option string makes a missing value return ':' rather than '?'.
    opterr = 0;
    optind = 1;
    for (;;) {
        int index = -1;
        const int c = ::getopt_long(argc, argv, ":h", longOptions.data(), &index);
        if (c == -1)
            break;
        // Must come before the lookup in names: a short option leaves index at -1.
        if (c == 'h') {
            options.help = true;
            continue;
        }
        if (c == '?' || c == ':') {
            // optind has already moved past the refused argument. Anything from '=' on is cut, so
            // a value typed after a wrong name is not repeated in the message.
            std::string arg = argv[optind - 1];
            if (const std::size_t equals = arg.find('='); equals != std::string::npos)
                arg.erase(equals);
            if (c == ':')
                throw StartError(ecBadArguments, "option '" + arg + "' wants a value");
            throw StartError(ecBadArguments, "unknown option '" + arg + "'");
        }
        const std::string name = names[static_cast<std::size_t>(index)];
        if (name == "help")
            options.help = true;
        else if (name == "version")
            options.version = true;
        else if (name == "data")
            options.dataFolder = optarg;
        else if (name == "config") {
            options.configFile = optarg;
            // Remembered apart from the file name, so that an empty --config switches off the
            // default file instead of falling back to it.
            configGiven = true;
        } else
            given.push_back({Origin{name, ""}, optarg});
    }
    if (optind < argc)
        throw StartError(ecBadArguments, std::string("unexpected argument '") + argv[optind] + "'");
    // Leaves before the data folder is required and before any value is checked, so --help works
    // beside a bad --listen.
    if (options.help || options.version)
        return options;
    if (options.dataFolder.empty())
        throw StartError(ecBadArguments, "--data DIR is required");
    // "/srv/k//" becomes "/srv/k", while the root "/" keeps its slash. It has to happen before the
    // paths below are joined to the folder.
    while (options.dataFolder.size() > 1 && options.dataFolder.back() == '/')
        options.dataFolder.pop_back();

    const std::string& dir = options.dataFolder;
    if (!configGiven && Exists(dir + "/kelmar-server.conf"))
        options.configFile = dir + "/kelmar-server.conf";
    // The file first, so that the command line wins.
    if (!options.configFile.empty())
        for (const auto& [origin, value] : ReadConfig(options.configFile))
            Apply(origin, value, options);
    // Applied in the order typed, so the last of a repeated option wins.
    for (const auto& [origin, value] : given)
        Apply(origin, value, options);

    if (options.store.empty()) {
        options.storeKind = skSQLite;
        options.store = dir + "/kelmar.db";
    }
    // Has to be noted before the default is filled in, after which a given path and the default
    // look alike.
    options.definitionsGiven = !options.definitions.empty();
    if (!options.definitionsGiven)
        options.definitions = dir + "/definitions.xml";
    if (options.indexerJobsFile.empty())
        options.indexerJobsFile = dir + "/indexer-jobs.xml";
    // Compared only now, since either value may come from either source or stay at its default.
    // Equal values pass; a critical value of 50 with a warning of 40 is refused.
    if (options.freeSpaceCriticalMiB > options.freeSpaceWarningMiB)
        throw StartError(ecBadArguments, "free-space-critical must not exceed free-space-warning");
    return options;
}

} // namespace KelmarServer
