// The key file kelmar/dpapi.key below the user's data folder: 32 random bytes,
// mode 0600, in a folder made with mode 0700.
//
// Making it is safe against a second process (or thread) making it at the same time
// and against a crash: the bytes go to a temporary file (mkstemp, 0600) that is
// fsynced and then linked to the key's name. link() never replaces a file, so of two
// makers exactly one wins; the loser (EEXIST) drops its own bytes and reads the
// winner's, which were complete before they had the name. Both fsync the folder
// before any blob is sealed, so no blob outlives a key a crash could take away. A
// temporary file left by a crash has a name that nothing reads.
//
// An existing file is never made again, whatever is wrong with it: a file that is
// only unreadable for a while must not be replaced by a key that would orphan every
// blob sealed under the old one.
#include "dpapi_key.h"

#include "platform/descriptor.h"
#include "platform/syserror.h"
#include "platform/user.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::dpapi_detail {
namespace {

// The key as last read, with what identifies the file it came from. A changed
// device, inode, size, modification or status-change time (a chmod, a chown, a new
// link) reads and checks the file again.
struct CachedKey
{
    std::mutex mutex;
    bool valid = false;
    std::string path;
    struct stat file
    {};
    KeyBytes key;
};

CachedKey& Cache()
{
    static CachedKey cache;
    return cache;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

std::string Reason(int errnoValue)
{
    return std::generic_category().message(errnoValue);
}

std::uint32_t BadKey(std::string detail)
{
    Detail() = std::move(detail);
    return err::NteBadKey;
}

// Reads the key through a descriptor of the file itself (never through a symbolic
// link) and checks what that descriptor shows. `missing` tells a file that is not
// there from one that is wrong.
std::uint32_t ReadKeyFile(const std::string& path, KeyBytes& key, struct stat& st, bool& missing)
{
    missing = false;
    // O_NONBLOCK: a FIFO at the key's name must not hang the call; it is refused below.
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (fd.Get() < 0) {
        const int e = errno;
        if (e == ENOENT) {
            missing = true;
            return BadKey("the key file " + path + " does not exist");
        }
        if (e == ELOOP)
            return BadKey("the key file " + path + " is a symbolic link; it must be a regular file");
        return BadKey("cannot open the key file " + path + ": " + Reason(e));
    }
    if (::fstat(fd.Get(), &st) != 0)
        return BadKey("cannot read the key file " + path + ": " + Reason(errno));
    if (!S_ISREG(st.st_mode))
        return BadKey("the key file " + path + " is not a regular file");
    if (st.st_uid != ::geteuid())
        return BadKey("the key file " + path + " belongs to the user id " + std::to_string(st.st_uid) +
                      "; it must belong to " + std::to_string(::geteuid()));
    if (st.st_mode & 07777 & ~mode_t{0600}) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        return BadKey("the key file " + path + " has mode " + mode + "; it must be 0600");
    }
    if (st.st_size != static_cast<off_t>(kKeyBytes))
        return BadKey("the key file " + path + " has " + std::to_string(st.st_size) +
                      " bytes; it must have " + std::to_string(kKeyBytes));
    std::size_t got = 0;
    while (got < kKeyBytes) {
        const ssize_t n = ::pread(fd.Get(), key.data + got, kKeyBytes - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return BadKey("cannot read the key file " + path + ": " + Reason(errno));
        if (n == 0)
            return BadKey("the key file " + path + " ended before its " + std::to_string(kKeyBytes) +
                          " bytes");
        got += static_cast<std::size_t>(n);
    }
    return 0;
}

// The folder and any missing parent, each with mode 0700.
std::uint32_t MakeFolders(const std::string& folder)
{
    for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string part = folder.substr(0, end);
        struct stat st
        {};
        if (::stat(part.c_str(), &st) != 0 && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return BadKey("cannot create the folder " + part + " for the key file: " + Reason(errno));
        if (end == std::string::npos)
            return 0;
    }
}

std::uint32_t SyncFolder(const std::string& folder)
{
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() < 0 || ::fsync(fd.Get()) != 0)
        return BadKey("cannot write the folder " + folder + " of the key file to disk: " + Reason(errno));
    return 0;
}

std::uint32_t MakeKeyFile(const std::string& folder, const std::string& path)
{
    if (std::uint32_t rc = MakeFolders(folder))
        return rc;
    std::string temporary = folder + "/.dpapi.key.XXXXXX";
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC)); // mode 0600
    if (fd.Get() < 0)
        return BadKey("cannot create a key file in " + folder + ": " + Reason(errno));
    KeyBytes fresh;
    if (RAND_bytes(fresh.data, static_cast<int>(kKeyBytes)) != 1) {
        ::unlink(temporary.c_str());
        Detail() = "the random generator failed to make the key";
        return err::NteFail;
    }
    std::size_t written = 0;
    while (written < kKeyBytes) {
        const ssize_t n = ::write(fd.Get(), fresh.data + written, kKeyBytes - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    if (written < kKeyBytes || ::fsync(fd.Get()) != 0) {
        const int e = errno;
        ::unlink(temporary.c_str());
        return BadKey("cannot write the key file " + temporary + ": " + Reason(e));
    }
    const int linked = ::link(temporary.c_str(), path.c_str());
    const int e = errno;
    ::unlink(temporary.c_str());
    if (linked != 0 && e != EEXIST)
        return BadKey("cannot put the key file " + path + " in place: " + Reason(e));
    return SyncFolder(folder);
}

} // namespace

KeyBytes::~KeyBytes()
{
    OPENSSL_cleanse(data, sizeof data);
}

std::string& Detail()
{
    thread_local std::string detail;
    return detail;
}

std::string KeyFilePath()
{
    const std::string data = UserDataFolder();
    return data.empty() ? std::string() : data + "/kelmar/dpapi.key";
}

std::uint32_t FetchKey(KeyUse use, KeyBytes& key)
{
    const std::string path = KeyFilePath();
    if (path.empty())
        return BadKey("no folder for the key file: neither XDG_DATA_HOME nor a home folder is known");
    CachedKey& cache = Cache();
    // lstat: a symbolic link put at the name is another file, read (and refused) anew.
    struct stat now
    {};
    if (::lstat(path.c_str(), &now) == 0) {
        std::lock_guard lock(cache.mutex);
        if (cache.valid && cache.path == path && SameFile(now, cache.file)) {
            std::memcpy(key.data, cache.key.data, kKeyBytes);
            return 0;
        }
    }
    struct stat st
    {};
    bool missing = false;
    std::uint32_t rc = ReadKeyFile(path, key, st, missing);
    if (rc && missing && use == KeyUse::CreateIfMissing) {
        const std::string folder = path.substr(0, path.rfind('/'));
        rc = MakeKeyFile(folder, path);
        if (!rc)
            rc = ReadKeyFile(path, key, st, missing);
    }
    if (rc)
        return rc;
    Detail().clear();
    std::lock_guard lock(cache.mutex);
    cache.valid = true;
    cache.path = path;
    cache.file = st;
    std::memcpy(cache.key.data, key.data, kKeyBytes);
    return 0;
}

} // namespace platform::dpapi_detail
