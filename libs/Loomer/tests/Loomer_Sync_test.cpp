#include "Loomer_TestSupport.h"

#include <Loomer_SingleInstance.h>
#include <Loomer_Sync.h>
#include <Loomer_SyncString.h>

#include <Holdwell_CoPtr.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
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

std::uint32_t g_nActivated = 0;
void RememberWindow(std::uint32_t window)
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
        Helper first({"register", Narrow(name), "0x1234"});
        ASSERT_EQ("registered", first.ReadLine());
        g_nActivated = 0;
        EXPECT_TRUE(second.PrevInstanceIsRunning());
        EXPECT_EQ(0x1234u, g_nActivated);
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

// /dev/shm is open to every user: a name of ours that someone else placed there
// (or a link, or a file others may open) is refused, never shared or taken for a
// running instance.
class SquattedName
{
public:
    SquattedName(const char* kind, const std::u16string& name)
        : m_Path("/dev/shm/kelmar-" + std::to_string(getuid()) + "-" + kind + "-" + Narrow(name))
    {}
    ~SquattedName() { unlink(m_Path.c_str()); }

    // A file of another user, made by a child process under uid 65534; false where
    // this process may not change its uid.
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
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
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

TEST(NamedObjects, ANameTakenByAnotherUserALinkOrAFileOthersMayOpenIsRefused)
{
    const std::string ownFile =
        "/dev/shm/kelmar-" + std::to_string(getuid()) + "-LoomerTest.target." + std::to_string(getpid());
    const int fd = open(ownFile.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_LE(0, fd);
    ASSERT_EQ(0, ftruncate(fd, 4096));
    close(fd);
    const std::function<bool(SquattedName&)> squatters[] = {
        [](SquattedName& s) { return s.ByAnotherUser(); },
        [](SquattedName& s) {
            s.OwnFileOfMode(0644);
            return true;
        },
        [](SquattedName& s) {
            s.OwnFileOfMode(0606);
            return true;
        },
        [&](SquattedName& s) {
            s.LinkTo(ownFile);
            return true;
        },
    };
    int index = 0;
    for (const auto& squat : squatters) {
        SCOPED_TRACE(index);
        const std::u16string name = UniqueName(("squatted" + std::to_string(index++)).c_str());
        SquattedName mutexFile("mutex", name), blockFile("block", name);
        if (!squat(mutexFile) || !squat(blockFile))
            continue;
        EXPECT_EQ("Access is denied.", RaisedText([&] { ProcessMutex mutex(Str(name), false); }));
        EXPECT_EQ("Access is denied.", RaisedText([&] { (void)ProcessMutex::MutexExists(Str(name)); }));
        Loomer::SingleInstance instance(Str(name));
        EXPECT_FALSE(instance.PrevInstanceIsRunning());
        EXPECT_EQ("Access is denied.", RaisedText([&] { instance.Register(nullptr); }));
    }
    unlink(ownFile.c_str());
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
