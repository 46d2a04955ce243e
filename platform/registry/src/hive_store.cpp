#include "hive_store.h"

#include "platform/bytes.h"
#include "platform/descriptor.h"
#include "platform/syserror.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::hive {

namespace {

std::atomic<WriteHook> g_writeHook{nullptr};

using Fd = FileDescriptor;

std::uint32_t Failed(const std::string& what, const std::string& path, int errnoValue)
{
    std::uint32_t code = WinErrorFromErrno(errnoValue, path.c_str());
    ErrorDetail() = what + " '" + path + "': " + std::strerror(errnoValue);
    return code;
}

bool WriteAll(int fd, const std::uint8_t* p, std::size_t n)
{
    while (n > 0) {
        ssize_t put = ::write(fd, p, n);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        p += put;
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

// mkdir -p with mode 0700 for what it creates.
std::uint32_t MakeDirectories(const std::string& directory)
{
    for (std::size_t i = 1; i <= directory.size(); ++i) {
        if (i < directory.size() && directory[i] != '/')
            continue;
        std::string part = directory.substr(0, i);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return Failed("cannot create the registry folder", part, errno);
    }
    return 0;
}

std::string Hex(std::uint64_t v)
{
    static const char digits[] = "0123456789abcdef";
    std::string s(16, '0');
    for (int i = 15; i >= 0; --i, v >>= 4)
        s[i] = digits[v & 15];
    return s;
}

} // namespace

std::string& ErrorDetail()
{
    thread_local std::string detail;
    return detail;
}

void SetWriteHook(WriteHook hook)
{
    g_writeHook = hook;
}

std::uint64_t FileTimeNow()
{
    auto since1970 = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    return static_cast<std::uint64_t>(since1970 / 100) + 116444736000000000ull;
}

std::uint64_t RandomId()
{
    std::uint64_t v = 0;
    while (v == 0) {
        if (::getrandom(&v, sizeof v, 0) != static_cast<ssize_t>(sizeof v))
            v = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                (static_cast<std::uint64_t>(::getpid()) << 40);
    }
    return v;
}

Hive::Hive(std::string directory, std::string rootName)
    : directory_(std::move(directory)), rootName_(std::move(rootName)),
      path_(directory_ + "/" + rootName_ + ".hive"), lockPath_(directory_ + "/" + rootName_ + ".lock"),
      root_(std::make_unique<Key>())
{}

std::uint32_t Hive::Refresh()
{
    std::unique_ptr<Key> fresh;
    std::uint64_t stamp = 0;
    Fd fd(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) {
        if (errno != ENOENT && errno != ENOTDIR)
            return Failed("cannot read the registry hive", path_, errno);
        if (loaded_ && stamp_ == 0)
            return 0;
        fresh = std::make_unique<Key>();
        fresh->id = RandomId();
    } else {
        struct stat st;
        if (::fstat(fd.Get(), &st) != 0)
            return Failed("cannot read the registry hive", path_, errno);
        std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
        std::uint8_t head[kHeaderSize];
        Header header;
        std::string error;
        if (loaded_ && stamp_ != 0 && size >= kHeaderSize && ReadFullAt(fd.Get(), head, kHeaderSize, 0) &&
            ReadHeader(head, kHeaderSize, header, error) && header.stamp == stamp_)
            return 0;
        if (size > kMaxFileSize) {
            ErrorDetail() = "registry hive '" + path_ + "' is corrupt: file of " + std::to_string(size) +
                            " bytes is larger than 1 GiB";
            return err::BadDb;
        }
        std::vector<std::uint8_t> bytes(size);
        if (!ReadFullAt(fd.Get(), bytes.data(), bytes.size(), 0))
            return Failed("cannot read the registry hive", path_, errno ? errno : EIO);
        fresh = ParseHive(bytes.data(), bytes.size(), header, error);
        if (!fresh) {
            ErrorDetail() = "registry hive '" + path_ + "' is corrupt: " + error;
            return err::BadDb;
        }
        stamp = header.stamp;
    }
    root_ = std::move(fresh);
    stamp_ = stamp;
    loaded_ = true;
    for (const PendingWrite& write : pending_)
        Apply(*root_, write);
    return 0;
}

Key* Hive::Resolve(const KeyPath& path)
{
    Key* key = root_.get();
    for (const std::u16string& name : path.names) {
        key = key->FindSubKey(name);
        if (!key)
            return nullptr;
    }
    return path.names.empty() || key->id == path.id ? key : nullptr;
}

void Hive::Apply(Key& root, const PendingWrite& write)
{
    Key* key = &root;
    for (const std::u16string& name : write.key.names) {
        key = key->FindSubKey(name);
        if (!key)
            return; // deleted by another process meanwhile: the change goes with it
    }
    if (!write.key.names.empty() && key->id != write.key.id)
        return;
    key->lastWrite = FileTimeNow();
    if (write.erase) {
        key->EraseValue(write.value.folded);
    } else if (Value* existing = key->FindValue(write.value.folded)) {
        existing->type = write.value.type;
        existing->data = write.value.data;
    } else {
        key->AddValue(write.value);
    }
}

void Hive::SetValue(const KeyPath& path, Value value)
{
    // Applied through the same code as a replay, so that the two cannot disagree.
    PendingWrite write{path, false, std::move(value)};
    Apply(*root_, write);
    pending_.push_back(std::move(write));
}

void Hive::DeleteValue(const KeyPath& path, const std::u16string& folded)
{
    PendingWrite write{path, true, Value{}};
    write.value.folded = folded;
    Apply(*root_, write);
    pending_.push_back(std::move(write));
}

std::uint32_t Hive::Commit(const std::function<std::uint32_t(Key& root)>& change)
{
    if (std::uint32_t rc = MakeDirectories(directory_))
        return rc;
    Fd lock(::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lock.Get() < 0)
        return Failed("cannot open the registry lock file", lockPath_, errno);
    while (::flock(lock.Get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            return Failed("cannot lock the registry lock file", lockPath_, errno);
    }
    if (std::uint32_t rc = Refresh())
        return rc;
    if (change) {
        if (std::uint32_t rc = change(*root_))
            return rc;
    }
    RemoveStaleTemporaries();
    std::uint64_t stamp = RandomId();
    if (std::uint32_t rc = WriteFile(stamp)) {
        loaded_ = false;
        return rc;
    }
    stamp_ = stamp;
    pending_.clear();
    return 0;
}

std::uint32_t Hive::Flush()
{
    return pending_.empty() ? 0 : Commit(nullptr);
}

std::uint32_t Hive::WriteFile(std::uint64_t stamp)
{
    std::vector<std::uint8_t> bytes = SerializeHive(*root_, stamp);
    if (bytes.size() > kMaxFileSize) {
        ErrorDetail() = "registry hive '" + path_ + "' would grow beyond 1 GiB";
        return err::NotEnoughMemory;
    }
    std::string temp = path_ + ".tmp-" + Hex(RandomId());
    Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd.Get() < 0)
        return Failed("cannot create a temporary registry file", temp, errno);
    std::size_t half = bytes.size() / 2;
    bool ok = WriteAll(fd.Get(), bytes.data(), half);
    if (ok) {
        if (WriteHook hook = g_writeHook.load())
            hook();
        ok = WriteAll(fd.Get(), bytes.data() + half, bytes.size() - half);
    }
    // The data must be on disk before the rename makes it the hive, or a crash
    // could leave a renamed but empty file.
    ok = ok && ::fdatasync(fd.Get()) == 0;
    int savedErrno = errno;
    ok = fd.Close() && ok;
    if (ok && ::rename(temp.c_str(), path_.c_str()) == 0) {
        Fd dir(::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.Get() >= 0)
            ::fsync(dir.Get());
        return 0;
    }
    savedErrno = errno ? errno : savedErrno;
    ::unlink(temp.c_str());
    return Failed("cannot write the registry hive", path_, savedErrno ? savedErrno : EIO);
}

// A writer that died mid-write leaves its temporary file behind. Only writers
// holding the lock create temporaries, so under the lock every one is stale.
void Hive::RemoveStaleTemporaries()
{
    DIR* dir = ::opendir(directory_.c_str());
    if (!dir)
        return;
    std::string prefix = rootName_ + ".hive.tmp-";
    while (dirent* entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

} // namespace platform::hive
