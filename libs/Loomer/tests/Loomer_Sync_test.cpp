#include "Loomer_Kernel.h"
#include "Loomer_TestSupport.h"

#include <Loomer_SingleInstance.h>
#include <Loomer_Sync.h>
#include <Loomer_SyncString.h>

#include <Holdwell_CoPtr.h>
#include <kelmar/testing/Files.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <thread>

namespace {

using Loomer::Event;
using Loomer::ProcessMutex;
using LoomerTest::Helper;
using LoomerTest::RaisedText;
using LoomerTest::UniqueName;

constexpr std::uint32_t kInfinite = 0xFFFFFFFF;

Textura::StringT<char16_t> Str(const std::u16string& text)
{
    return Textura::StringT<char16_t>(text.c_str());
}

std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

TEST(Event, ManualResetStaysSignalledAutoResetIsConsumedByOneWait)
{
    Event manual(false, true);
    manual.Set();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(manual.WaitFor(0));
    EXPECT_FALSE(manual.IsWaiting());
    manual.Reset();
    EXPECT_TRUE(manual.IsWaiting());

    Event automatic(false, false);
    automatic.Set();
    EXPECT_TRUE(automatic.WaitFor(0));
    EXPECT_TRUE(automatic.IsWaiting());
    EXPECT_FALSE(automatic.WaitFor(0));
    automatic.Set();
    EXPECT_FALSE(automatic.IsWaiting()); // its zero wait takes the signal
    EXPECT_FALSE(automatic.WaitFor(0));

    EXPECT_TRUE(Event(true, false).WaitFor(0));
}

TEST(Event, TimedWaitTimesOutAfterItsTimeAndWakesOnSet)
{
    Event event(false, false);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(event.WaitFor(50));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));

    std::thread setter([&] { event.Set(); });
    EXPECT_TRUE(event.WaitFor(kInfinite));
    setter.join();
}

TEST(Event, CopiesShareTheEventAndAnEmptyOneRaises)
{
    Event original(false, true);
    Event copy(original);
    copy.Set();
    EXPECT_TRUE(original.WaitFor(0));
    copy.CloseHandle();
    EXPECT_TRUE(original.WaitFor(0)); // closing one handle leaves the other

    Event empty;
    EXPECT_FALSE(empty.IsWaiting());
    EXPECT_EQ("The handle is invalid.", RaisedText([&] { Event copyOfEmpty(empty); }));
    EXPECT_EQ("The handle is invalid.", RaisedText([&] { empty.Set(); }));
}

TEST(Event, NamedEventsOfOneNameAreOneEvent)
{
    const std::u16string name = UniqueName("event");
    Event first(Str(name), false, true);
    Event second(Str(name), true, false); // opens the existing one; its settings are ignored
    EXPECT_FALSE(second.WaitFor(0));
    first.Set();
    EXPECT_TRUE(second.WaitFor(0));
    EXPECT_TRUE(second.WaitFor(0)); // still manual-reset
}

TEST(ProcessMutex, IsReentrantForItsOwnerAndExcludesOtherThreads)
{
    ProcessMutex mutex(true);
    EXPECT_TRUE(mutex.WaitFor(0));
    bool otherGotIt = true;
    std::thread([&] { otherGotIt = mutex.WaitFor(20); }).join();
    EXPECT_FALSE(otherGotIt);
    mutex.ReleaseMutex();
    mutex.ReleaseMutex();
    std::thread([&] {
        otherGotIt = mutex.WaitFor(0);
        mutex.ReleaseMutex();
    }).join();
    EXPECT_TRUE(otherGotIt);
}

TEST(ProcessMutex, ReleaseByAThreadThatDoesNotOwnItRaises)
{
    ProcessMutex mutex(false);
    std::string text;
    std::thread([&] { text = RaisedText([&] { mutex.ReleaseMutex(); }); }).join();
    EXPECT_NE("<nothing raised>", text);
}

// The waits and releases reach the mutex past the handle table while the wrapper
// holds its handle; what the wrapper holds must follow the handle through copies,
// swaps, closing and detaching.
TEST(ProcessMutex, CopiesSwapsAndDetachedHandlesKeepToTheirMutex)
{
    ProcessMutex original(false);
    ProcessMutex copy(original);
    ASSERT_TRUE(copy.WaitFor(0));
    bool otherGotIt = true;
    std::thread([&] { otherGotIt = original.WaitFor(0); }).join();
    EXPECT_FALSE(otherGotIt); // one mutex behind both handles
    copy.ReleaseMutex();

    ProcessMutex other(false);
    ASSERT_TRUE(other.WaitFor(0));
    original.Swap(other);
    // Now the one this thread holds; the other one, which nobody holds, would refuse.
    original.ReleaseMutex();

    copy.CloseHandle();
    EXPECT_EQ("The handle is invalid.", RaisedText([&] { copy.WaitFor(0); }));
    Loomer::HANDLE detached = original.DetachHandle();
    EXPECT_EQ("The handle is invalid.", RaisedText([&] { original.WaitFor(0); }));
    ProcessMutex empty;
    EXPECT_EQ("The handle is invalid.", RaisedText([&] { empty.ReleaseMutex(); }));
    EXPECT_TRUE(Loomer::Kernel::CloseHandle(detached));
}

TEST(ProcessMutex, MutexOfAThreadThatEndedIsHandedOnAsAbandoned)
{
    ProcessMutex mutex(false);
    std::thread([&] { EXPECT_TRUE(mutex.WaitFor(0)); }).join();
    EXPECT_TRUE(mutex.WaitFor(0));
    mutex.ReleaseMutex();
}

TEST(ProcessMutex, MutexExistsOnlyWhileAHandleIsOpen)
{
    const std::u16string name = UniqueName("exists");
    EXPECT_FALSE(ProcessMutex::MutexExists(Str(name)));
    EXPECT_FALSE(ProcessMutex::MutexExists(Str(name))); // the probe left nothing behind
    {
        ProcessMutex held(Str(name), false);
        EXPECT_TRUE(ProcessMutex::MutexExists(Str(name)));
    }
    EXPECT_FALSE(ProcessMutex::MutexExists(Str(name)));
}

TEST(ProcessMutex, NamedMutexExcludesAnotherProcessAndSurvivesItsHolderBeingKilled)
{
    const std::u16string name = UniqueName("crossprocess");
    {
        Helper helper({"hold-mutex", Narrow(name)});
        ASSERT_EQ("held", helper.ReadLine());
        ProcessMutex mutex(Str(name), false);
        EXPECT_TRUE(ProcessMutex::MutexExists(Str(name)));
        EXPECT_FALSE(mutex.WaitFor(0));
        helper.Kill();
        EXPECT_TRUE(mutex.WaitFor(kInfinite)); // abandoned by the dead holder
        mutex.ReleaseMutex();
    }
    {
        Helper helper({"hold-mutex", Narrow(name)});
        ASSERT_EQ("held", helper.ReadLine());
        helper.Kill();
        EXPECT_FALSE(ProcessMutex::MutexExists(Str(name))); // died with its only holder
    }
    {
        Helper helper({"hold-mutex", Narrow(name)});
        ASSERT_EQ("held", helper.ReadLine());
        ProcessMutex mutex(Str(name), false);
        EXPECT_EQ(0, helper.Finish()); // released normally
        EXPECT_TRUE(mutex.WaitFor(0));
        mutex.ReleaseMutex();
    }
}

std::uint64_t g_nActivated = 0;
void RememberWindow(std::uint64_t window)
{
    g_nActivated = window;
}

TEST(SingleInstance, FindsTheRegisteredInstanceOfAnotherProcessWhileItLives)
{
    const std::u16string name = UniqueName("instance");
    Loomer::SingleInstance second(Str(name));
    Loomer::ActivateWindowFunc previous = Loomer::SetActivateWindowFunc(&RememberWindow);
    EXPECT_FALSE(second.PrevInstanceIsRunning());
    {
        // A window handle with its process in the upper half reaches the second
        // instance whole.
        Helper first({"register", Narrow(name), "0x2a0000001234"});
        ASSERT_EQ("registered", first.ReadLine());
        g_nActivated = 0;
        EXPECT_TRUE(second.PrevInstanceIsRunning());
        EXPECT_EQ(0x2a0000001234u, g_nActivated);
        EXPECT_EQ(0, first.Finish());
    }
    EXPECT_FALSE(second.PrevInstanceIsRunning());
    {
        Helper first({"register", Narrow(name), "7"});
        ASSERT_EQ("registered", first.ReadLine());
        EXPECT_TRUE(second.PrevInstanceIsRunning());
        first.Kill();
    }
    EXPECT_FALSE(second.PrevInstanceIsRunning());
    Loomer::SetActivateWindowFunc(previous);
}

TEST(SingleInstance, RegisteringANameTakenAlreadyIsABrokenAssumption)
{
    const std::u16string name = UniqueName("twice");
    Loomer::SingleInstance first(Str(name)), second(Str(name));
    first.Register(nullptr);
    EXPECT_TRUE(second.PrevInstanceIsRunning());
    const std::string text = RaisedText([&] { second.Register(nullptr); });
    EXPECT_EQ(0u, text.find("ASSERTION FAILED:\r\n\r\n::GetLastError() != ERROR_ALREADY_EXISTS\r\n\r\nFILE="
                            "source\\loomer_singleinstance\r\nLINE="))
        << text;
}

// Sets an environment variable (null: removes it) for the life of a scope.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const char* value) : m_Name(name)
    {
        if (const char* previous = getenv(name))
            m_Previous = previous;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (m_Previous)
            setenv(m_Name.c_str(), m_Previous->c_str(), 1);
        else
            unsetenv(m_Name.c_str());
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string m_Name;
    std::optional<std::string> m_Previous;
};

// Named objects of the test in folders of its own: XDG_RUNTIME_DIR and TMPDIR point
// into a fresh folder (0700, as mkdtemp makes it).
class NamedObjects : public ::testing::Test
{
protected:
    NamedObjects()
        : m_Root("loomer-named"), m_Runtime(Make("runtime", 0700)), m_Temp(Make("temp", 0700)),
          m_RuntimeVariable("XDG_RUNTIME_DIR", m_Runtime.c_str()), m_TempVariable("TMPDIR", m_Temp.c_str())
    {}

    std::string Make(const std::string& name, mode_t mode)
    {
        const std::string path = m_Root.Path(name).string();
        EXPECT_EQ(0, mkdir(path.c_str(), 0700));
        EXPECT_EQ(0, chmod(path.c_str(), mode));
        return path;
    }
    // The folder the objects go to when the runtime folder is not used, relative to
    // the test's folder and in full.
    static std::string FallbackName() { return "temp/kelmar-" + std::to_string(geteuid()); }
    std::string Fallback() const { return m_Root.Path(FallbackName()).string(); }
    static bool Exists(const std::string& path)
    {
        struct stat st
        {};
        return lstat(path.c_str(), &st) == 0;
    }
    static mode_t ModeOf(const std::string& path)
    {
        struct stat st
        {};
        EXPECT_EQ(0, lstat(path.c_str(), &st)) << path;
        return st.st_mode & 07777;
    }

    KelmarTest::TemporaryFolder m_Root;
    std::string m_Runtime, m_Temp;
    ScopedVariable m_RuntimeVariable, m_TempVariable;
};

// A file where a name of ours would go (or a link there), as someone else could have
// placed it.
class SquattedName
{
public:
    SquattedName(const std::string& path) : m_Path(path) {}
    ~SquattedName() { unlink(m_Path.c_str()); }

    // A file of another user: made by a child process under uid 65534 where the
    // folder lets it in, else made here and given to 65534; false where this
    // process may not change ownership.
    bool ByAnotherUser()
    {
        if (geteuid() != 0)
            return false;
        const pid_t child = fork();
        if (child == 0) {
            if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
                _exit(1);
            const int fd = open(m_Path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
            if (fd < 0 || fchmod(fd, 0666) != 0 || ftruncate(fd, 4096) != 0)
                _exit(2);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            OwnFileOfMode(0666);
            EXPECT_EQ(0, chown(m_Path.c_str(), 65534, 65534));
        }
        struct stat st
        {};
        EXPECT_EQ(0, stat(m_Path.c_str(), &st));
        EXPECT_EQ(65534u, st.st_uid);
        return true;
    }
    void OwnFileOfMode(mode_t mode)
    {
        const int fd = open(m_Path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_LE(0, fd);
        ASSERT_EQ(0, fchmod(fd, mode));
        ASSERT_EQ(0, ftruncate(fd, 4096));
        close(fd);
    }
    void LinkTo(const std::string& target) { ASSERT_EQ(0, symlink(target.c_str(), m_Path.c_str())); }

private:
    std::string m_Path;
};

// The ways a name can be taken: by another user, by a file others may open, by a link.
std::vector<std::function<bool(SquattedName&)>> Squatters(const std::string& linkTarget)
{
    return {
        [](SquattedName& s) { return s.ByAnotherUser(); },
        [](SquattedName& s) {
            s.OwnFileOfMode(0644);
            return true;
        },
        [](SquattedName& s) {
            s.OwnFileOfMode(0606);
            return true;
        },
        [=](SquattedName& s) {
            s.LinkTo(linkTarget);
            return true;
        },
    };
}

// Inside the user's own folder only the user can have left such a file; it is
// refused all the same, never shared or taken for a running instance.
TEST_F(NamedObjects, ANameTakenByAnotherUserALinkOrAFileOthersMayOpenIsRefused)
{
    const std::string folder = Make("runtime/kelmar", 0700);
    const std::string ownFile = m_Root.Path("target").string();
    const int fd = open(ownFile.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_LE(0, fd);
    ASSERT_EQ(0, ftruncate(fd, 4096));
    close(fd);
    int index = 0;
    for (const auto& squat : Squatters(ownFile)) {
        SCOPED_TRACE(index);
        const std::u16string name = UniqueName(("squatted" + std::to_string(index++)).c_str());
        SquattedName mutexFile(folder + "/mutex-" + Narrow(name)),
            blockFile(folder + "/block-" + Narrow(name));
        if (!squat(mutexFile) || !squat(blockFile))
            continue;
        EXPECT_EQ("Access is denied.", RaisedText([&] { ProcessMutex mutex(Str(name), false); }));
        EXPECT_EQ("Access is denied.", RaisedText([&] { (void)ProcessMutex::MutexExists(Str(name)); }));
        Loomer::SingleInstance instance(Str(name));
        EXPECT_FALSE(instance.PrevInstanceIsRunning());
        EXPECT_EQ("Access is denied.", RaisedText([&] { instance.Register(nullptr); }));
    }
}

// /dev/shm is open to every user, and names were once kept there: whatever someone
// placed at a name there no longer matters.
TEST_F(NamedObjects, ANameTakenInTheSharedPlaceChangesNothing)
{
    const std::string shared = "/dev/shm/kelmar-" + std::to_string(getuid()) + "-";
    const std::string ownFile = shared + "LoomerTest.target." + std::to_string(getpid());
    SquattedName target(ownFile);
    target.OwnFileOfMode(0600);
    int index = 0;
    for (const auto& squat : Squatters(ownFile)) {
        SCOPED_TRACE(index);
        const std::u16string name = UniqueName(("shared" + std::to_string(index++)).c_str());
        SquattedName mutexFile(shared + "mutex-" + Narrow(name)), blockFile(shared + "block-" + Narrow(name));
        if (!squat(mutexFile) || !squat(blockFile))
            continue;
        {
            ProcessMutex mutex(Str(name), false);
            EXPECT_TRUE(ProcessMutex::MutexExists(Str(name)));
            EXPECT_TRUE(Exists(m_Runtime + "/kelmar/mutex-" + Narrow(name)));
        }
        EXPECT_FALSE(ProcessMutex::MutexExists(Str(name)));
        Loomer::SingleInstance instance(Str(name));
        instance.Register(nullptr);
        Loomer::SingleInstance second(Str(name));
        EXPECT_TRUE(second.PrevInstanceIsRunning());
    }
}

// The runtime folder serves only when it is the user's own (owned by the user, 0700);
// otherwise the folder of the temporary folder does, made 0700.
TEST_F(NamedObjects, TheRuntimeFolderServesOnlyWhenItIsTheUsersOwn)
{
    struct Case
    {
        const char* runtime; // XDG_RUNTIME_DIR, relative to the test's folder; null: unset
        mode_t mode;
        bool otherOwner;
        bool used;
    } const cases[] = {
        {"own", 0700, false, true},   {"open", 0755, false, false}, {"group", 0710, false, false},
        {"other", 0700, true, false}, {nullptr, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.runtime ? c.runtime : "unset");
        const std::string runtime = c.runtime ? Make(c.runtime, c.mode) : std::string();
        if (c.otherOwner && (geteuid() != 0 || chown(runtime.c_str(), 65534, 65534) != 0))
            continue;
        ScopedVariable variable("XDG_RUNTIME_DIR", c.runtime ? runtime.c_str() : nullptr);
        const std::u16string name = UniqueName(c.runtime ? c.runtime : "unset");
        const std::string file = "/mutex-" + Narrow(name);
        {
            ProcessMutex mutex(Str(name), false);
            EXPECT_EQ(c.used, Exists(runtime + "/kelmar" + file));
            EXPECT_EQ(!c.used, Exists(Fallback() + file));
            EXPECT_EQ(0700u, ModeOf(c.used ? runtime + "/kelmar" : Fallback()));
        }
        EXPECT_FALSE(Exists(runtime + "/kelmar" + file));
        EXPECT_FALSE(Exists(Fallback() + file));
    }
    // A relative path is no folder of anybody's.
    ScopedVariable relative("XDG_RUNTIME_DIR", "runtime");
    const std::u16string name = UniqueName("relative");
    ProcessMutex mutex(Str(name), false);
    EXPECT_TRUE(Exists(Fallback() + "/mutex-" + Narrow(name)));
}

// The folder of the temporary folder is checked before use like the runtime folder,
// and one that fails the check is left alone: every named object is refused.
TEST_F(NamedObjects, AFallbackFolderThatIsNotTheUsersOwnRefusesNamedObjects)
{
    ScopedVariable noRuntime("XDG_RUNTIME_DIR", nullptr);
    const std::string elsewhere = Make("elsewhere", 0700);
    const std::function<bool()> breakers[] = {
        [&] { return !Make(FallbackName(), 0755).empty(); },
        [&] { return symlink(elsewhere.c_str(), Fallback().c_str()) == 0; },
        [&] {
            Make(FallbackName(), 0700);
            return geteuid() == 0 && chown(Fallback().c_str(), 65534, 65534) == 0;
        },
    };
    int index = 0;
    for (const auto& breakFolder : breakers) {
        SCOPED_TRACE(index);
        const std::u16string name = UniqueName(("fallback" + std::to_string(index++)).c_str());
        if (breakFolder()) {
            EXPECT_EQ("Access is denied.", RaisedText([&] { ProcessMutex mutex(Str(name), false); }));
            EXPECT_EQ("Access is denied.", RaisedText([&] { Loomer::Event event(Str(name), false, false); }));
            EXPECT_FALSE(Exists(elsewhere + "/mutex-" + Narrow(name)));
            EXPECT_FALSE(Exists(Fallback() + "/mutex-" + Narrow(name)));
        }
        std::filesystem::remove_all(Fallback());
    }
}

TEST(SyncString, PutPeekGetEmpty)
{
    Holdwell::CoPtr<Loomer::ISyncString> slot(new Holdwell::UnknownImplT<Loomer::SyncString>);
    Textura::StringT<char16_t> out(u"stale");
    EXPECT_FALSE(slot->Peek(out));
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_FALSE(slot->Get(out));

    slot->Put(u"text");
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(slot->Peek(out));
        EXPECT_EQ(Textura::StringT<char16_t>(u"text"), out);
    }
    EXPECT_TRUE(slot->Get(out));
    EXPECT_EQ(Textura::StringT<char16_t>(u"text"), out);
    EXPECT_TRUE(slot->Peek(out)); // the slot stays marked, empty
    EXPECT_TRUE(out.IsEmpty());

    slot->Put(u"again");
    slot->Empty();
    EXPECT_FALSE(slot->Peek(out));
}

} // namespace
