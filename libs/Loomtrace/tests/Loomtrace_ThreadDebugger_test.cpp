/*
 * Drives the tracer with real threads and checks both the raised text and the XML report. The
 * threads are put in order by atomics and by polling the report until an expected wait is
 * recorded, which makes it certain which thread closes a cycle. The tracer and its switch are
 * shared by the whole process, so tests turn the switch off again and release their locks before
 * they end.
 */
#include <Loomtrace_ThreadDebugger.h>

#include <Faulter_Errors.h>

#include <platform/thread.h>

#include <kelmar/testing/Eventually.h>
#include <kelmar/testing/Text.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using Loomtrace::DbgThreadMutexLock;

// The tracer switch on for one test.
class TracerOn : public ::testing::Test
{
protected:
    void SetUp() override { Loomtrace::SetThreadDebuggerEnabled(true); }
    // The switch outlives the test; SwitchOffOnlyTakesTheMutex, for one, expects to find it off.
    void TearDown() override { Loomtrace::SetThreadDebuggerEnabled(false); }

    static std::string Report()
    {
        return KelmarTest::Narrow(Loomtrace::GetThreadDebugger()->GetThreadLocksXML());
    }

    // Waits until `needle` shows in the report.
    static void WaitForReport(const std::string& needle)
    {
        // On a timeout ASSERT_TRUE returns from this function alone; the calling thread records
        // the failure and goes on.
        ASSERT_TRUE(KelmarTest::Eventually([&] { return Report().find(needle) != std::string::npos; }))
            << "never appeared: " << needle;
    }
};

// Must match the form of the ids in the report, or the searches find nothing: 6699 becomes
// "0x1A2B". The longest result, "0xFFFFFFFF", fits the buffer with its terminator.
std::string Hex(std::uint32_t id)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%X", id);
    return buffer;
}

// The XML after the deadlock text must be well-formed for a standard parser.
void ExpectWellFormed(const std::string& xml)
{
    char path[] = "/tmp/loomtrace-report-XXXXXX";
    // mkstemp replaces the X characters in place, so `path` has to be a writable array. The
    // descriptor is closed because the file is reopened by name.
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    // The temporary stream is destroyed at the end of this statement, which flushes the text
    // before xmllint reads it.
    std::ofstream(path) << xml;
    const std::string command = std::string("xmllint --noout ") + path + " 2>&1";
    EXPECT_EQ(0, std::system(command.c_str())) << xml;
    std::remove(path);
}

// The <Thread> element of `id` in the report.
std::string ThreadElement(const std::string& xml, std::uint32_t id)
{
    // The closing quote keeps id 0x12 from matching 0x123.
    const std::string open = "<Thread ID=\"" + Hex(id) + "\"";
    const auto start = xml.find(open);
    if (start == std::string::npos)
        return std::string();
    // Stops short of the end tag. An unknown id gives an empty string above, so a later search in
    // it fails as a plain mismatch.
    return xml.substr(start, xml.find("</Thread>", start) - start);
}

TEST_F(TracerOn, TwoThreadDeadlockRaisesOnlyInTheThreadThatClosesTheCycle)
{
    Holdwell::ThreadMutex m1, m2;
    // Atomic where the threads read them while running; `raised` and `idB` are read after the
    // joins and can be plain.
    std::atomic<std::uint32_t> idA{0};
    std::atomic<bool> bHoldsM2{false}, aDone{false};
    std::string raised;
    std::uint32_t idB = 0;

    std::thread a([&] {
        idA = platform::GetCurrentThreadId();
        DbgThreadMutexLock l1(&m1, "source\\dbg_a.cpp", 11);
        // A must not ask for m2 before B holds it, or it would get the mutex and no cycle would
        // form.
        while (!bHoldsM2)
            std::this_thread::yield();
        DbgThreadMutexLock l2(&m2, "source\\dbg_a.cpp", 12); // waits for B
        aDone = true;
    });
    std::thread b([&] {
        idB = platform::GetCurrentThreadId();
        DbgThreadMutexLock l2(&m2, "source\\dbg_b.cpp", 21);
        bHoldsM2 = true;
        while (idA == 0)
            std::this_thread::yield();
        // Once A's wait on this thread is in the report, B's request for m1 is certain to be the
        // one that closes the cycle.
        WaitForReport("BlockingThreadID=\"" + Hex(platform::GetCurrentThreadId()) + "\"");
        try {
            DbgThreadMutexLock l1(&m1, "source\\dbg_b.cpp", 22);
            ADD_FAILURE() << "the cycle was not detected";
        } catch (const Faulter::InformativeException& e) {
            // The constructor threw, so no `l1` exists and no destructor tries to release m1,
            // which A still holds.
            raised = e.what();
        }
        EXPECT_FALSE(aDone); // A still waits while B holds m2
    });
    // B ends first: leaving its scope releases m2, which lets A finish.
    b.join();
    a.join();
    EXPECT_TRUE(aDone);

    const std::string prefix = "Deadlock detected.\r\n\r\n";
    ASSERT_EQ(prefix, raised.substr(0, prefix.size()));
    const std::string xml = raised.substr(prefix.size());
    ExpectWellFormed(xml);
    const std::string threadA = ThreadElement(xml, idA), threadB = ThreadElement(xml, idB);
    EXPECT_NE(std::string::npos, threadA.find("FileName=\"dbg_a.cpp\" Line=\"11\"")) << xml;
    EXPECT_NE(std::string::npos, threadA.find("<Deadlock ")) << xml;
    EXPECT_NE(std::string::npos, threadA.find("Line=\"12\" BlockingThreadID=\"" + Hex(idB) + "\"")) << xml;
    EXPECT_NE(std::string::npos, threadB.find("FileName=\"dbg_b.cpp\" Line=\"21\"")) << xml;
    EXPECT_NE(std::string::npos, threadB.find("<Deadlock ")) << xml;
    EXPECT_NE(std::string::npos, threadB.find("Line=\"22\" BlockingThreadID=\"" + Hex(idA) + "\"")) << xml;
    // Both waits belong to the cycle, so none may be left as a plain "Wait".
    EXPECT_EQ(std::string::npos, xml.find("<Wait")) << xml;
    // After both threads have released their locks the tables must be empty, the refused wait
    // included.
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ThreadLocks/>", Report());
}

TEST_F(TracerOn, RingOfThreeIsDetectedByTheThirdWaitAndOutsideWaitersAreMarked)
{
    Holdwell::ThreadMutex m[3], other;
    std::atomic<int> holding{0};
    std::atomic<std::uint32_t> ids[4] = {0, 0, 0, 0};
    std::string raised;
    std::atomic<int> raisedCount{0};

    // Thread i holds m[i] and then wants m[(i + 1) % 3]; thread 2 closes the ring.
    // Thread 3 waits for thread 0 from outside the ring; it holds `other`, so it
    // shows in the report.
    auto ring = [&](int i) {
        ids[i] = platform::GetCurrentThreadId();
        DbgThreadMutexLock own(&m[i], "ring.cpp", 100 + i);
        ++holding;
        // Nobody asks for a second mutex until the three ring mutexes are held, so each of those
        // requests has to wait.
        while (holding < 3)
            std::this_thread::yield();
        // Thread 2 waits until the report shows 1 blocked by 2, 0 blocked by 1 and the outsider
        // blocked by 0. Its own request for m[(2 + 1) % 3], that is m[0], then closes the ring
        // with the other waits already on record.
        if (i == 2) {
            WaitForReport("BlockingThreadID=\"" + Hex(ids[2]) + "\"");
            WaitForReport("BlockingThreadID=\"" + Hex(ids[1]) + "\"");
            WaitForReport("Line=\"300\" BlockingThreadID=\"" + Hex(ids[0]) + "\"");
        }
        try {
            DbgThreadMutexLock next(&m[(i + 1) % 3], "ring.cpp", 200 + i);
        } catch (const Faulter::InformativeException& e) {
            raised = e.what();
            ++raisedCount;
        }
    };
    std::thread t0(ring, 0), t1(ring, 1), t2(ring, 2);
    std::thread outside([&] {
        ids[3] = platform::GetCurrentThreadId();
        DbgThreadMutexLock own(&other, "outside.cpp", 299);
        // Asking earlier could give m[0] to this thread before thread 0 has it.
        while (holding < 3)
            std::this_thread::yield();
        DbgThreadMutexLock wanted(&m[0], "outside.cpp", 300);
    });
    t0.join();
    t1.join();
    t2.join();
    outside.join();

    EXPECT_EQ(1, raisedCount);
    const std::string xml = raised.substr(raised.find("<?xml"));
    ExpectWellFormed(xml);
    // Index 3 is the outsider: its chain 3 -> 0 -> 1 -> 2 ends at the raising thread, so it is
    // marked as well.
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(std::string::npos, ThreadElement(xml, ids[i]).find("<Deadlock ")) << i << xml;
    EXPECT_NE(std::string::npos,
              ThreadElement(xml, ids[2]).find("Line=\"202\" BlockingThreadID=\"" + Hex(ids[0])))
        << xml;
}

TEST_F(TracerOn, WaiterWhoseChainEndsElsewhereIsReportedAsWait)
{
    Holdwell::ThreadMutex held, own;
    std::atomic<std::uint32_t> waiter{0};
    // Optional, so that the lock can be given up in the middle of the test.
    std::optional<DbgThreadMutexLock> lock(std::in_place, &held, "main.cpp", 1);
    std::thread t([&] {
        waiter = platform::GetCurrentThreadId();
        // Holding a mutex of its own gives this thread an element in the report; its wait would
        // not be shown otherwise.
        DbgThreadMutexLock mine(&own, "w.cpp", 5);
        DbgThreadMutexLock wanted(&held, "w.cpp", 6);
    });
    while (waiter == 0)
        std::this_thread::yield();
    WaitForReport("<Wait ");
    const std::string xml = Report();
    ExpectWellFormed(xml);
    const std::string element = ThreadElement(xml, waiter);
    EXPECT_NE(std::string::npos, element.find("FileName=\"w.cpp\" Line=\"6\" BlockingThreadID=\"" +
                                              Hex(platform::GetCurrentThreadId()) + "\"/>"))
        << xml;
    EXPECT_EQ(std::string::npos, xml.find("Deadlock"));
    // Has to come before the join, since the other thread is blocked on this mutex.
    lock.reset();
    t.join();
}

TEST_F(TracerOn, ReentryNeverWaitsAndStaysRecordedUntilTheLastRelease)
{
    Holdwell::ThreadMutex m;
    const std::string id = Hex(platform::GetCurrentThreadId());
    {
        // The two paths cover both ways of shortening a name: after the last backslash here, and
        // after the colon with the final dot removed below.
        DbgThreadMutexLock outer(&m, "C:\\src\\outer.cpp", 1);
        {
            DbgThreadMutexLock inner(&m, "d:inner.cpp.", 2);
            const std::string xml = Report();
            // The older lock is directly followed by another Lock element, and the newer one by
            // the end of the thread, which proves the order by age.
            EXPECT_NE(std::string::npos, xml.find("FileName=\"outer.cpp\" Line=\"1\"/>\r\n    <Lock")) << xml;
            EXPECT_NE(std::string::npos, xml.find("FileName=\"inner.cpp\" Line=\"2\"/>\r\n  </Thread>"))
                << xml;
            // the time in the user's display form: digits and separators
            EXPECT_TRUE(
                std::regex_search(xml, std::regex("<Lock Time=\"[0-9][0-9./: -]+\" FileName=\"outer.cpp\"")))
                << xml;
        }
        // Releasing the inner lock removes its own record while the thread stays listed through
        // the outer one.
        EXPECT_NE(std::string::npos, Report().find("<Thread ID=\"" + id + "\">"));
        EXPECT_EQ(std::string::npos, Report().find("inner.cpp"));
    }
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ThreadLocks/>", Report());
}

TEST(LockTracer, NullOwnerOrMutexDoesNothingWhateverTheSwitch)
{
    Holdwell::ThreadMutex m;
    for (bool on : {false, true}) {
        Loomtrace::SetThreadDebuggerEnabled(on);
        Loomtrace::DbgAcquire(&m, nullptr, "x.cpp", 1);
        EXPECT_EQ(0, m.GetLockCount());
        // The owner is used as an address and not read, so the mutex's own address serves as a
        // non-null value.
        Loomtrace::DbgAcquire(nullptr, &m, "x.cpp", 1);
        Loomtrace::DbgRelease(&m, nullptr);
        EXPECT_EQ(0, m.GetLockCount());
    }
    // The loop ends with the switch on.
    Loomtrace::SetThreadDebuggerEnabled(false);
}

TEST(LockTracer, SwitchOffOnlyTakesTheMutex)
{
    Holdwell::ThreadMutex m;
    EXPECT_FALSE(Loomtrace::bThreadDebuggerEnabled.load());
    {
        DbgThreadMutexLock lock(&m, "x.cpp", 1);
        EXPECT_EQ(1, m.GetLockCount());
    }
    EXPECT_EQ(0, m.GetLockCount());
}

// The accessor holds the mutex exactly while it lives, records where it was taken,
// and reaches the guarded object itself, with the switch off and on.
TEST(LockTracer, AccessorGuardsItsObjectWhileItLives)
{
    Holdwell::ThreadMutex m;
    std::string guarded = "abc";
    for (bool on : {false, true}) {
        Loomtrace::SetThreadDebuggerEnabled(on);
        {
            Loomtrace::DbgThreadMutexAccessor<std::string> access(guarded, &m, "source\\guarded", 7);
            EXPECT_EQ(1, m.GetLockCount());
            // Equal addresses show that the accessor reaches the original object and not a copy.
            EXPECT_EQ(&guarded, &*access);
            access->push_back('d');
            // The string grows by one letter per pass: "abcd" has 4 characters with the switch
            // off, then "abcdd" has 5 with it on.
            EXPECT_EQ(on ? 5u : 4u, (*access).size());
            if (on) {
                const std::string xml = KelmarTest::Narrow(Loomtrace::GetThreadDebugger()->GetThreadLocksXML());
                EXPECT_NE(std::string::npos, xml.find("FileName=\"guarded\" Line=\"7\"")) << xml;
            }
        }
        EXPECT_EQ(0, m.GetLockCount());
    }
    Loomtrace::SetThreadDebuggerEnabled(false);
    EXPECT_EQ("abcdd", guarded);
    // A null mutex guards nothing but still reaches the object.
    Loomtrace::DbgThreadMutexAccessor<std::string> bare(guarded, nullptr, "x.cpp", 1);
    EXPECT_EQ("abcdd", *bare);
}

} // namespace
