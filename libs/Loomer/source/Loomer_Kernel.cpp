#include "Loomer_Kernel.h"

#include "Loomer_Threads.h"

#include <Faulter_Errors.h>

#include <platform/codepage.h>
#include <platform/syserror.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <string>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace Loomer::Kernel {

namespace {

using Clock = std::chrono::steady_clock;
using Deadline = std::optional<Clock::time_point>; // none: no limit

Deadline DeadlineAfter(std::uint32_t milliseconds)
{
    if (milliseconds == platform::INFINITE)
        return std::nullopt;
    return Clock::now() + std::chrono::milliseconds(milliseconds);
}

// pthread clocks: the steady clock is CLOCK_MONOTONIC.
timespec ToTimespec(Clock::time_point when)
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch()).count();
    return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

template <class T>
T Fail(std::uint32_t code, T marker)
{
    platform::SetLastError(code);
    return marker;
}

// ---- objects and handles ----

class Object
{
public:
    virtual ~Object() = default;
    virtual std::uint32_t Wait(const Deadline& deadline) = 0;
    // Called with the number of handles left whenever one closes.
    virtual void HandlesLeft(int count) {}

    int m_nHandles = 0; // guarded by the handle table's lock
};

// Handles are never reused, so a stale one is simply invalid (error 6).
class HandleTable
{
public:
    HANDLE Add(std::shared_ptr<Object> object)
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_nNext += 4;
        ++object->m_nHandles;
        m_Objects.emplace(m_nNext, std::move(object));
        return reinterpret_cast<HANDLE>(m_nNext);
    }
    std::shared_ptr<Object> Find(HANDLE handle)
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        auto it = m_Objects.find(reinterpret_cast<std::uintptr_t>(handle));
        return it == m_Objects.end() ? nullptr : it->second;
    }
    bool Remove(HANDLE handle)
    {
        std::shared_ptr<Object> object;
        int left = 0;
        {
            std::lock_guard<std::mutex> guard(m_Lock);
            auto it = m_Objects.find(reinterpret_cast<std::uintptr_t>(handle));
            if (it == m_Objects.end())
                return false;
            object = std::move(it->second);
            m_Objects.erase(it);
            left = --object->m_nHandles;
        }
        object->HandlesLeft(left);
        return true; // the object goes with its last reference, outside the lock
    }

private:
    std::mutex m_Lock;
    std::uintptr_t m_nNext = 0x1000;
    std::unordered_map<std::uintptr_t, std::shared_ptr<Object>> m_Objects;
};

HandleTable& Handles()
{
    static HandleTable* table = new HandleTable; // used by threads that outlive static destruction
    return *table;
}

template <class T>
std::shared_ptr<T> FindAs(HANDLE handle)
{
    auto object = std::dynamic_pointer_cast<T>(Handles().Find(handle));
    if (!object)
        platform::SetLastError(platform::err::InvalidHandle);
    return object;
}

// ---- named shared memory ----

// Named objects are files in a folder of the user's own, so that no other user can
// take a name first, link it elsewhere or open it:
//   | $XDG_RUNTIME_DIR/kelmar | when XDG_RUNTIME_DIR is an absolute path to a folder |
//   |                         | of the user's own                                     |
//   | $TMPDIR/kelmar-<uid>    | otherwise (/tmp when TMPDIR is not an absolute path)  |
// A folder of the user's own is a folder (not a link) owned by the effective user
// that nobody else may enter (no group or other bits). The last folder is made 0700
// when missing and checked the same way before each use; one that fails the check
// refuses every named object with error 5. Processes of one user share their named
// objects when they agree on the folder.
//
// One file per name and kind of object:
//   <kind>-<name as UTF-8, bytes outside [A-Za-z0-9._-] as %XX>
// (names too long for a file name are replaced by a 64-bit hash of them). Every
// open handle holds a shared flock on its own descriptor; open and close run under
// an exclusive flock on the folder's "names.lock", so an opener that can take an
// exclusive lock on the object knows that nobody holds it and starts it afresh.
std::string ObjectFileName(const char* kind, const char16_t* name)
{
    const std::string utf8 = platform::ToUtf8(name);
    std::string encoded;
    for (unsigned char c : utf8) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
            c == '_' || c == '-') {
            encoded += static_cast<char>(c);
        } else {
            static const char hex[] = "0123456789ABCDEF";
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        }
    }
    if (encoded.size() > 200) {
        std::uint64_t hash = 14695981039346656037ULL;
        for (unsigned char c : utf8)
            hash = (hash ^ c) * 1099511628211ULL;
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "#%016llx", static_cast<unsigned long long>(hash));
        encoded = buffer;
    }
    return std::string(kind) + "-" + encoded;
}

// `name` in the folder `at` (AT_FDCWD for a path) opened as a folder of our own,
// made 0700 first with `make`; -1 with errno set otherwise (EACCES for a folder
// that is not ours, a link included).
int OpenOwnFolder(int at, const char* name, bool make)
{
    if (make && mkdirat(at, name, 0700) != 0 && errno != EEXIST)
        return -1;
    const int fd = openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ELOOP || errno == ENOTDIR)
            errno = EACCES;
        return -1;
    }
    struct stat st
    {};
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        close(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

// The folder of named objects, chosen afresh on every call (see above); -1 with the
// last error set when it cannot be used.
int OpenObjectFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        const int base = OpenOwnFolder(AT_FDCWD, runtime, false);
        if (base >= 0) {
            const int fd = OpenOwnFolder(base, "kelmar", true);
            const int error = errno;
            close(base);
            return fd >= 0 ? fd : Fail(platform::WinErrorFromErrno(error), -1);
        }
    }
    const char* temp = std::getenv("TMPDIR");
    const std::string path =
        std::string(temp && temp[0] == '/' ? temp : "/tmp") + "/kelmar-" + std::to_string(geteuid());
    const int fd = OpenOwnFolder(AT_FDCWD, path.c_str(), true);
    return fd >= 0 ? fd : Fail(platform::WinErrorFromErrno(errno), -1);
}

// The folder is the user's own, yet a file in it may still be a link or open to
// others (left so by another program of the user's): a file is ours when we create
// it (O_EXCL) or when an existing one is a regular file of our own that nobody else
// may open; anything else is refused with error 5 rather than shared. `open` takes
// the flags and returns a descriptor or -1 with errno set. -1 with the last error
// set on failure.
int OpenOwnFile(const std::function<int(int)>& open, bool create)
{
    const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW;
    int fd = create ? open(flags | O_CREAT | O_EXCL) : -1;
    if (fd >= 0)
        return fd;
    if (create && errno != EEXIST)
        return Fail(platform::WinErrorFromErrno(errno), -1);
    fd = open(flags);
    if (fd < 0)
        return Fail(errno == ELOOP ? platform::err::AccessDenied : platform::WinErrorFromErrno(errno), -1);
    struct stat st
    {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
        close(fd);
        return Fail(platform::err::AccessDenied, -1);
    }
    return fd;
}

// The exclusive lock of a folder's names for the life of a scope.
class NamesLock
{
public:
    explicit NamesLock(int folder) : m_Guard(Mutex())
    {
        m_nFd = OpenOwnFile([&](int flags) { return openat(folder, "names.lock", flags, 0600); }, true);
        m_nError = m_nFd < 0 ? platform::GetLastError() : 0;
        while (m_nFd >= 0 && flock(m_nFd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    // 0, or the error that kept the lock file from being opened.
    std::uint32_t Error() const { return m_nError; }
    ~NamesLock()
    {
        if (m_nFd >= 0)
            close(m_nFd); // releases the lock
    }

private:
    static std::mutex& Mutex()
    {
        static std::mutex* mutex = new std::mutex;
        return *mutex;
    }

    std::lock_guard<std::mutex> m_Guard; // one process's opens and closes run one at a time
    int m_nFd;
    std::uint32_t m_nError = 0;
};

class SharedBlock
{
public:
    SharedBlock() = default;
    SharedBlock(const SharedBlock&) = delete;
    SharedBlock& operator=(const SharedBlock&) = delete;
    ~SharedBlock()
    {
        if (m_nFd >= 0) {
            NamesLock lock(m_nFolder);
            munmap(m_pView, m_nSize);
            if (flock(m_nFd, LOCK_EX | LOCK_NB) == 0)
                unlinkat(m_nFolder, m_Name.c_str(), 0); // the last holder
            close(m_nFd);
        }
        if (m_nFolder >= 0)
            close(m_nFolder);
    }

    // Opens (or, with `create`, creates) the block; `fresh` tells whether it was
    // started afresh and must be initialised by the caller (still under the lock,
    // through `initialise`). False with the last error set on failure.
    bool Open(const std::string& name, std::size_t size, bool create, bool& fresh,
              const std::function<void(void*)>& initialise)
    {
        m_nFolder = OpenObjectFolder();
        if (m_nFolder < 0)
            return false;
        NamesLock lock(m_nFolder);
        if (lock.Error() != 0)
            return Fail(lock.Error(), false);
        m_Name = name;
        m_nSize = size;
        m_nFd = OpenOwnFile([&](int flags) { return openat(m_nFolder, name.c_str(), flags, 0600); }, create);
        if (m_nFd < 0)
            return false;
        fresh = flock(m_nFd, LOCK_EX | LOCK_NB) == 0;
        if (fresh && !create) { // a file left by holders that died: nobody holds the object
            unlinkat(m_nFolder, name.c_str(), 0);
            close(m_nFd);
            m_nFd = -1;
            return Fail(platform::err::FileNotFound, false);
        }
        if (fresh && (ftruncate(m_nFd, 0) != 0 || ftruncate(m_nFd, static_cast<off_t>(size)) != 0))
            return Abandon(true);
        struct stat st
        {};
        if (fstat(m_nFd, &st) != 0 || static_cast<std::size_t>(st.st_size) < size)
            return Abandon(fresh);
        m_pView = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, m_nFd, 0);
        if (m_pView == MAP_FAILED) {
            m_pView = nullptr;
            return Abandon(fresh);
        }
        if (fresh)
            initialise(m_pView);
        flock(m_nFd, LOCK_SH);
        return true;
    }

    void* View() const { return m_pView; }

private:
    bool Abandon(bool unlink)
    {
        const std::uint32_t code = platform::WinErrorFromErrno(errno ? errno : EINVAL);
        if (unlink)
            unlinkat(m_nFolder, m_Name.c_str(), 0);
        close(m_nFd);
        m_nFd = -1;
        return Fail(code, false);
    }

    std::string m_Name;
    std::size_t m_nSize = 0;
    int m_nFolder = -1;
    int m_nFd = -1;
    void* m_pView = nullptr;
};

// A block of T in this process's memory or in a named shared block.
template <class T>
class Storage
{
public:
    // False with the last error set on failure; otherwise the last error is 183 for
    // a named object that existed already, 0 otherwise.
    // `setup` completes a new block (for a named one, before any other process sees it).
    bool Open(const char* kind, const char16_t* name, const std::function<void(T&)>& setup)
    {
        if (!name || !*name) {
            m_pOwn = std::make_unique<T>();
            m_pOwn->Init(false);
            setup(*m_pOwn);
            m_pBlock = m_pOwn.get();
            platform::SetLastError(0);
            return true;
        }
        m_pShared = std::make_unique<SharedBlock>();
        bool fresh = false;
        if (!m_pShared->Open(ObjectFileName(kind, name), sizeof(T), true, fresh, [&](void* view) {
                static_cast<T*>(view)->Init(true);
                setup(*static_cast<T*>(view));
            }))
            return false;
        m_pBlock = static_cast<T*>(m_pShared->View());
        platform::SetLastError(fresh ? 0 : platform::err::AlreadyExists);
        return true;
    }
    ~Storage()
    {
        if (m_pOwn)
            m_pOwn->Destroy(); // a shared block stays as other processes may use it
    }
    T* operator->() const { return m_pBlock; }
    bool IsOpen() const { return m_pBlock != nullptr; }

private:
    std::unique_ptr<T> m_pOwn;
    std::unique_ptr<SharedBlock> m_pShared;
    T* m_pBlock = nullptr;
};

// ---- events and mutexes ----

void InitRobustMutex(pthread_mutex_t* mutex, bool shared, bool recursive)
{
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    pthread_mutexattr_setpshared(&attr, shared ? PTHREAD_PROCESS_SHARED : PTHREAD_PROCESS_PRIVATE);
    if (recursive)
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(mutex, &attr);
    pthread_mutexattr_destroy(&attr);
}

// The result of taking a robust mutex: an owner that died leaves it consistent again.
int TakeResult(pthread_mutex_t* mutex, int result)
{
    if (result == EOWNERDEAD)
        pthread_mutex_consistent(mutex);
    return result;
}

struct EventBlock
{
    pthread_mutex_t lock;
    pthread_cond_t changed;
    std::int32_t signalled;
    std::int32_t manualReset;

    void Init(bool shared)
    {
        InitRobustMutex(&lock, shared, false);
        pthread_condattr_t attr;
        pthread_condattr_init(&attr);
        pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
        pthread_condattr_setpshared(&attr, shared ? PTHREAD_PROCESS_SHARED : PTHREAD_PROCESS_PRIVATE);
        pthread_cond_init(&changed, &attr);
        pthread_condattr_destroy(&attr);
        signalled = 0;
        manualReset = 0;
    }
    void Destroy()
    {
        pthread_cond_destroy(&changed);
        pthread_mutex_destroy(&lock);
    }
};

class EventObject : public Object
{
public:
    Storage<EventBlock> m_Block;

    std::uint32_t Wait(const Deadline& deadline) override
    {
        TakeResult(&m_Block->lock, pthread_mutex_lock(&m_Block->lock));
        while (!m_Block->signalled) {
            int result;
            if (deadline) {
                const timespec until = ToTimespec(*deadline);
                result = pthread_cond_timedwait(&m_Block->changed, &m_Block->lock, &until);
            } else {
                result = pthread_cond_wait(&m_Block->changed, &m_Block->lock);
            }
            TakeResult(&m_Block->lock, result);
            if (result == ETIMEDOUT && !m_Block->signalled) {
                pthread_mutex_unlock(&m_Block->lock);
                return platform::WAIT_TIMEOUT;
            }
        }
        if (!m_Block->manualReset)
            m_Block->signalled = 0;
        pthread_mutex_unlock(&m_Block->lock);
        return platform::WAIT_OBJECT_0;
    }

    void Set(bool signalled)
    {
        TakeResult(&m_Block->lock, pthread_mutex_lock(&m_Block->lock));
        m_Block->signalled = signalled;
        if (signalled)
            pthread_cond_broadcast(&m_Block->changed);
        pthread_mutex_unlock(&m_Block->lock);
    }
};

struct MutexBlock
{
    pthread_mutex_t mutex;

    void Init(bool shared) { InitRobustMutex(&mutex, shared, true); }
    void Destroy() { pthread_mutex_destroy(&mutex); }
};

} // namespace

class Mutex : public Object
{
public:
    Storage<MutexBlock> m_Block;

    // A thread's robust-mutex list links the mutexes it owns through their memory,
    // so what the closing thread still owns is released before the memory goes.
    ~Mutex() override
    {
        while (m_Block.IsOpen() && OwnedByCaller() && pthread_mutex_unlock(&m_Block->mutex) == 0) {
        }
    }

    // glibc keeps the owner's thread id in a robust mutex; asking it first spares an
    // unlock of a mutex this thread does not hold (refused, yet a fault to ThreadSanitizer).
    bool OwnedByCaller() const
    {
        constexpr int kTidMask = 0x3fffffff; // FUTEX_TID_MASK
        return (m_Block->mutex.__data.__owner & kTidMask) == static_cast<int>(gettid());
    }

    // Also the handle-free path of the mutex's holders (WaitForMutex), so the two
    // answer alike.
    std::uint32_t Wait(const Deadline& deadline) override
    {
        pthread_mutex_t* mutex = &m_Block->mutex;
        int result;
        if (!deadline)
            result = pthread_mutex_lock(mutex);
        else if (*deadline <= Clock::now())
            result = pthread_mutex_trylock(mutex);
        else {
            const timespec until = ToTimespec(*deadline);
            result = pthread_mutex_clocklock(mutex, CLOCK_MONOTONIC, &until);
        }
        switch (TakeResult(mutex, result)) {
        case 0:
            return platform::WAIT_OBJECT_0;
        case EOWNERDEAD:
            return platform::WAIT_ABANDONED;
        case EBUSY:
        case ETIMEDOUT:
            return platform::WAIT_TIMEOUT;
        default:
            return Fail(platform::WinErrorFromErrno(result), platform::WAIT_FAILED);
        }
    }
};

namespace {

class MappingObject : public Object
{
public:
    SharedBlock m_Block;

    std::uint32_t Wait(const Deadline&) override
    {
        return Fail(platform::err::InvalidHandle, platform::WAIT_FAILED);
    }
};

// ---- threads ----

// A thread waits at its start gate until resumed; closing its last handle while it
// waits there sends it home without running anything.
class ThreadObject : public Object
{
public:
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    bool m_bGateOpen = false;
    bool m_bAbandoned = false;
    bool m_bFinished = false;
    bool m_bStarted = false; // its id is known (told by the creator, else by the thread)
    std::uint32_t m_nId = 0;
    int m_nPriority = 0;
    std::uint32_t m_nExitCode = STILL_ACTIVE; // the body's result once finished
    std::function<std::uint32_t()> m_Body;

    std::uint32_t Wait(const Deadline& deadline) override
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        if (!deadline)
            m_Changed.wait(lock, [this] { return m_bFinished; });
        else if (!m_Changed.wait_until(lock, *deadline, [this] { return m_bFinished; }))
            return platform::WAIT_TIMEOUT;
        return platform::WAIT_OBJECT_0;
    }

    void HandlesLeft(int count) override
    {
        if (count > 0)
            return;
        std::lock_guard<std::mutex> guard(m_Lock);
        if (!m_bGateOpen) {
            m_bAbandoned = true;
            m_bGateOpen = true;
            m_Changed.notify_all();
        }
    }

    static void* Run(void* start)
    {
        std::shared_ptr<ThreadObject> self(std::move(*static_cast<std::shared_ptr<ThreadObject>*>(start)));
        delete static_cast<std::shared_ptr<ThreadObject>*>(start);
        std::function<std::uint32_t()> body;
        {
            std::unique_lock<std::mutex> lock(self->m_Lock);
            if (!self->m_bStarted) { // the creator could not tell the id and waits for it
                self->m_nId = platform::GetCurrentThreadId();
                self->m_bStarted = true;
                self->m_Changed.notify_all();
            }
            self->m_Changed.wait(lock, [&] { return self->m_bGateOpen; });
            body.swap(self->m_Body);
            if (self->m_bAbandoned)
                body = nullptr;
        }
        const std::uint32_t exitCode = body ? body() : 0;
        body = nullptr; // what the body captured goes before the handle is signalled
        std::lock_guard<std::mutex> guard(self->m_Lock);
        self->m_nExitCode = exitCode;
        self->m_bFinished = true;
        self->m_Changed.notify_all();
        return nullptr;
    }
};

// The system's id of a thread that pthread_create has just made, without waiting for
// the thread to run; 0 when it cannot be told. The system sets the id in the thread's
// descriptor before pthread_create returns, and the thread's CPU-time clock is made
// from it: the clock id holds the bitwise complement of the id above its three low
// bits (the kernel's encoding of per-thread CPU clocks, CPUCLOCK_PERTHREAD).
std::uint32_t SystemThreadId(pthread_t thread)
{
    clockid_t clock{};
    if (pthread_getcpuclockid(thread, &clock) != 0 || (clock & 7) != 6)
        return 0;
    const long id = ~(static_cast<long>(clock) >> 3);
    return id > 0 && id <= 0x3fffffff ? static_cast<std::uint32_t>(id) : 0;
}

// Windows priority -> nice value.
int NiceFor(int priority)
{
    if (priority <= -15)
        return 19;
    if (priority >= 15)
        return -20;
    return -5 * priority;
}

} // namespace

void ThrowSysError(std::uint32_t code, std::uint32_t fallback)
{
    if (code == 0)
        code = platform::GetLastError();
    Faulter::ThrowSysError(code ? code : fallback);
}

bool CloseHandle(HANDLE handle)
{
    if (!Handles().Remove(handle))
        return Fail(platform::err::InvalidHandle, false);
    return true;
}

HANDLE DuplicateHandle(HANDLE handle)
{
    std::shared_ptr<Object> object = Handles().Find(handle);
    if (!object)
        return Fail<HANDLE>(platform::err::InvalidHandle, nullptr);
    return Handles().Add(std::move(object));
}

std::uint32_t WaitForSingleObject(HANDLE handle, std::uint32_t milliseconds)
{
    const Deadline deadline = DeadlineAfter(milliseconds);
    std::shared_ptr<Object> object = Handles().Find(handle);
    if (!object)
        return Fail(platform::err::InvalidHandle, platform::WAIT_FAILED);
    return object->Wait(deadline);
}

std::uint32_t SignalObjectAndWait(HANDLE mutex, HANDLE object, std::uint32_t milliseconds)
{
    if (!ReleaseMutex(mutex))
        return platform::WAIT_FAILED;
    return WaitForSingleObject(object, milliseconds);
}

HANDLE CreateEventW(bool manualReset, bool initialState, const char16_t* name)
{
    auto event = std::make_shared<EventObject>();
    if (!event->m_Block.Open("event", name, [&](EventBlock& block) {
            block.manualReset = manualReset;
            block.signalled = initialState;
        }))
        return nullptr;
    const std::uint32_t opened = platform::GetLastError();
    HANDLE handle = Handles().Add(std::move(event));
    platform::SetLastError(opened);
    return handle;
}

bool SetEvent(HANDLE handle)
{
    auto event = FindAs<EventObject>(handle);
    if (!event)
        return false;
    event->Set(true);
    return true;
}

bool ResetEvent(HANDLE handle)
{
    auto event = FindAs<EventObject>(handle);
    if (!event)
        return false;
    event->Set(false);
    return true;
}

HANDLE CreateMutexW(bool initialOwner, const char16_t* name)
{
    auto mutex = std::make_shared<Mutex>();
    if (!mutex->m_Block.Open("mutex", name, [](MutexBlock&) {}))
        return nullptr;
    // An existing mutex is opened without taking it, as on Windows.
    const std::uint32_t opened = platform::GetLastError();
    if (initialOwner && opened == 0 && mutex->Wait(std::nullopt) == platform::WAIT_FAILED)
        return nullptr;
    HANDLE handle = Handles().Add(std::move(mutex));
    platform::SetLastError(opened);
    return handle;
}

bool ReleaseMutex(HANDLE handle)
{
    auto mutex = FindAs<Mutex>(handle);
    return mutex && ReleaseMutex(*mutex);
}

std::shared_ptr<Mutex> FindMutex(HANDLE handle)
{
    return FindAs<Mutex>(handle);
}

std::uint32_t WaitForMutex(Mutex& mutex, std::uint32_t milliseconds)
{
    return mutex.Wait(DeadlineAfter(milliseconds));
}

bool ReleaseMutex(Mutex& mutex)
{
    if (pthread_mutex_unlock(&mutex.m_Block->mutex) != 0)
        return Fail(kErrorNotOwner, false);
    return true;
}

HANDLE CreateFileMappingW(std::uint32_t size, const char16_t* name)
{
    if (!name || !*name || size == 0)
        return Fail<HANDLE>(platform::err::InvalidParameter, nullptr);
    auto mapping = std::make_shared<MappingObject>();
    bool fresh = false;
    if (!mapping->m_Block.Open(ObjectFileName("block", name), size, true, fresh, [](void*) {}))
        return nullptr;
    HANDLE handle = Handles().Add(std::move(mapping));
    platform::SetLastError(fresh ? 0 : platform::err::AlreadyExists);
    return handle;
}

HANDLE OpenFileMappingW(const char16_t* name)
{
    if (!name || !*name)
        return Fail<HANDLE>(platform::err::InvalidParameter, nullptr);
    auto mapping = std::make_shared<MappingObject>();
    bool fresh = false;
    // The size is that of the smallest block the system makes; a smaller file fails.
    if (!mapping->m_Block.Open(ObjectFileName("block", name), sizeof(std::uint32_t), false, fresh,
                               [](void*) {}))
        return nullptr;
    return Handles().Add(std::move(mapping));
}

void* MapViewOfFile(HANDLE handle)
{
    auto mapping = FindAs<MappingObject>(handle);
    return mapping ? mapping->m_Block.View() : nullptr;
}

HANDLE CreateThread(std::function<std::uint32_t()> body, std::uint32_t flags, std::uint32_t* threadId)
{
    auto thread = std::make_shared<ThreadObject>();
    thread->m_Body = std::move(body);
    thread->m_bGateOpen = (flags & CREATE_SUSPENDED) == 0;

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    auto* start = new std::shared_ptr<ThreadObject>(thread);
    pthread_t id;
    {
        // The new thread takes this lock first thing, so it is still alive (and its id
        // its own) while the id is read here; the creator need not wait for it to run.
        std::unique_lock<std::mutex> lock(thread->m_Lock);
        const int result = pthread_create(&id, &attr, &ThreadObject::Run, start);
        pthread_attr_destroy(&attr);
        if (result != 0) {
            delete start;
            return Fail<HANDLE>(platform::WinErrorFromErrno(result), nullptr);
        }
        if (const std::uint32_t known = SystemThreadId(id); known != 0) {
            thread->m_nId = known;
            thread->m_bStarted = true;
        } else {
            thread->m_Changed.wait(lock, [&] { return thread->m_bStarted; });
        }
        if (threadId)
            *threadId = thread->m_nId;
    }
    return Handles().Add(std::move(thread));
}

std::uint32_t ResumeThread(HANDLE handle)
{
    auto thread = FindAs<ThreadObject>(handle);
    if (!thread)
        return static_cast<std::uint32_t>(-1);
    std::lock_guard<std::mutex> guard(thread->m_Lock);
    if (thread->m_bGateOpen)
        return 0;
    thread->m_bGateOpen = true;
    thread->m_Changed.notify_all();
    return 1;
}

std::uint32_t SuspendThread(HANDLE handle)
{
    auto thread = FindAs<ThreadObject>(handle);
    if (!thread)
        return static_cast<std::uint32_t>(-1);
    std::lock_guard<std::mutex> guard(thread->m_Lock);
    if (!thread->m_bGateOpen)
        return 1;
    return Fail(kErrorNotSupported, static_cast<std::uint32_t>(-1));
}

bool TerminateThread(HANDLE handle, std::uint32_t)
{
    if (!FindAs<ThreadObject>(handle))
        return false;
    return Fail(kErrorNotSupported, false);
}

bool GetExitCodeThread(HANDLE handle, std::uint32_t* exitCode)
{
    if (!exitCode)
        return Fail(platform::err::InvalidParameter, false);
    auto thread = FindAs<ThreadObject>(handle);
    if (!thread)
        return false;
    std::lock_guard<std::mutex> guard(thread->m_Lock);
    *exitCode = thread->m_bFinished ? thread->m_nExitCode : STILL_ACTIVE;
    return true;
}

bool SetThreadPriority(HANDLE handle, int priority)
{
    auto thread = FindAs<ThreadObject>(handle);
    if (!thread)
        return false;
    std::lock_guard<std::mutex> guard(thread->m_Lock);
    thread->m_nPriority = priority;
    if (!thread->m_bFinished)
        setpriority(PRIO_PROCESS, static_cast<id_t>(thread->m_nId), NiceFor(priority)); // best effort
    return true;
}

int GetThreadPriority(HANDLE handle)
{
    auto thread = FindAs<ThreadObject>(handle);
    if (!thread)
        return THREAD_PRIORITY_ERROR_RETURN;
    std::lock_guard<std::mutex> guard(thread->m_Lock);
    return thread->m_nPriority;
}

} // namespace Loomer::Kernel
