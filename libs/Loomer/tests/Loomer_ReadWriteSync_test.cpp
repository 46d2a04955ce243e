/*
 * Tests the reader/writer lock by lining up requests in a known order and checking who gets in.
 * Each scripted client makes its request on its own thread, signals once it is let in and keeps
 * the request alive until the test tells it to leave. Between arrivals the tests wait for the
 * lock's request count, because starting a thread does not show that its request is queued yet.
 * The queue is then compared through the lock's debug text. A random load from eight threads and a
 * check of the aggregated lock object complete the set.
 */
#include "Loomer_TestSupport.h"

#include <Loomer_ReadWriteSync.h>
#include <Loomer_Sync.h>
#include <Streams_DynamicMemTypedStreams.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>

namespace {

using Loomer::Event;
using Loomer::ReadRequest;
using Loomer::ReadWriteSync;
using Loomer::ReadWriteSyncPtr;
using Loomer::WriteRequest;
using LoomerTest::RaisedText;
using LoomerTest::Eventually;

constexpr std::uint32_t kInfinite = 0xFFFFFFFF;

// A client on a thread of its own: it asks for access, reports when it got it and
// holds it until told to leave.
class Client
{
public:
    Client(ReadWriteSync* lock, int id, Loomer::RequestTypeEnum type)
        : m_Thread([this, lock, id, type] {
              try {
                  if (type == Loomer::rtRead) {
                      // Construction blocks until access is granted or raises on timeout; the
                      // access lasts as long as this object, so Hold must run inside its scope.
                      ReadRequest request(lock, id);
                      Hold();
                  } else {
                      WriteRequest request(lock, id);
                      Hold();
                  }
              } catch (const Faulter::InformativeException& e) {
                  // The text is stored before the event is set, so WaitError reads it only once it
                  // is complete. An exception that left the thread function would end the whole
                  // program.
                  m_Error = e.what();
                  m_Failed.Set();
              }
          })
    {}
    // Destroying a std::thread that is still joinable terminates the program, so a client the test
    // has not dismissed is dismissed here.
    ~Client()
    {
        if (m_Thread.joinable())
            Leave();
    }

    bool Granted() const { return m_Granted.WaitFor(0); }
    // A request that raised never sets this event, and the wait has no limit, so call it only for
    // clients that are due to get in.
    bool WaitGranted() const { return m_Granted.WaitFor(kInfinite); }
    // Returns after the join, when the client's request is already destroyed. A client that is
    // still queued finishes only once it is granted or times out, so the one blocking it has to
    // leave first. May be called once, since a second join would throw.
    void Leave()
    {
        m_Leave.Set();
        m_Thread.join();
    }
    std::string WaitError()
    {
        m_Failed.WaitFor(kInfinite);
        return m_Error;
    }

private:
    void Hold()
    {
        m_Granted.Set();
        m_Leave.WaitFor(kInfinite);
    }

    // All three are manual-reset and start unsignalled: once set they stay set, so Granted and
    // WaitGranted can be asked repeatedly without using up the signal.
    Event m_Granted{false, true}, m_Leave{false, true}, m_Failed{false, true};
    std::string m_Error;
    // Declared last so that the events and the error text exist before the thread starts to use
    // them.
    std::thread m_Thread;
};

class RWLock : public ::testing::Test
{
protected:
    // Each test gets a fresh fixture, so a timeout set in one does not carry over to the next.
    ReadWriteSyncPtr m_Lock{new ReadWriteSync(kInfinite)};

    // Waits until `count` requests are queued, so that later arrivals are ordered.
    void Queued(int count)
    {
        // The count includes requests already granted: one reader inside and one writer waiting
        // make 2.
        ASSERT_TRUE(Eventually([&] { return m_Lock->GetRequestCount() == count; }));
    }
    std::string Text() const
    {
        Textura::StringT<char> text = m_Lock->_dbg_GetAsString();
        return std::string(text.c_str(), text.Length());
    }
};

TEST_F(RWLock, ReadersShareAnIdleLock)
{
    Client a(m_Lock.Get(), 1, Loomer::rtRead);
    ASSERT_TRUE(a.WaitGranted());
    Client b(m_Lock.Get(), 2, Loomer::rtRead);
    ASSERT_TRUE(b.WaitGranted());
    EXPECT_EQ("ReadWriteSync {\r\n  Request { ClientID=0x00000001, RequestType=rtRead, processing }\r\n"
              "  Request { ClientID=0x00000002, RequestType=rtRead, processing }\r\n}",
              Text());
}

TEST_F(RWLock, AReaderArrivingBehindAWaitingWriterWaitsForIt)
{
    auto a = std::make_unique<Client>(m_Lock.Get(), 1, Loomer::rtRead);
    ASSERT_TRUE(a->WaitGranted());
    auto b = std::make_unique<Client>(m_Lock.Get(), 2, Loomer::rtWrite);
    Queued(2);
    auto c = std::make_unique<Client>(m_Lock.Get(), 3, Loomer::rtRead);
    Queued(3);
    // Reader 3 waits although only a reader holds the lock; if it could join reader 1, a steady
    // flow of readers could keep writer 2 out.
    EXPECT_EQ("ReadWriteSync {\r\n  Request { ClientID=0x00000001, RequestType=rtRead, processing }\r\n"
              "  Request { ClientID=0x00000002, RequestType=rtWrite, waiting }\r\n"
              "  Request { ClientID=0x00000003, RequestType=rtRead, waiting }\r\n}",
              Text());
    a->Leave();
    ASSERT_TRUE(b->WaitGranted());
    EXPECT_FALSE(c->Granted());
    b->Leave();
    ASSERT_TRUE(c->WaitGranted());
    c->Leave();
    EXPECT_EQ("ReadWriteSync {\r\n}", Text());
}

TEST_F(RWLock, ReadersWaitingBehindAWriterProceedTogetherWhenItLeaves)
{
    auto a = std::make_unique<Client>(m_Lock.Get(), 1, Loomer::rtWrite);
    ASSERT_TRUE(a->WaitGranted());
    Client b(m_Lock.Get(), 2, Loomer::rtRead);
    Queued(2);
    Client c(m_Lock.Get(), 3, Loomer::rtRead);
    Queued(3);
    EXPECT_FALSE(b.Granted());
    a->Leave();
    ASSERT_TRUE(b.WaitGranted());
    ASSERT_TRUE(c.WaitGranted()); // while b still reads
}

TEST_F(RWLock, AClientThatHoldsTheLockPassesAtOnceWithAnyRequest)
{
    ReadRequest read(m_Lock.Get(), 7);
    {
        // The lock goes by client id: 7 is already in, so neither nested request waits or adds an
        // entry and the count stays 1. If the write waited for the read held by this same thread,
        // it would never get in.
        WriteRequest write(m_Lock.Get(), 7);
        ReadRequest again(m_Lock.Get(), 7);
        EXPECT_EQ(1, m_Lock->GetRequestCount());
    }
    // The end of the nested requests must not release the outer read.
    EXPECT_EQ("ReadWriteSync {\r\n  Request { ClientID=0x00000007, RequestType=rtRead, processing }\r\n}",
              Text());
}

TEST_F(RWLock, ATimedOutRequestRaisesAndLeavesTheQueueAsItWas)
{
    m_Lock->SetTimeout(100);
    EXPECT_EQ(100u, m_Lock->GetTimeout());
    Client holder(m_Lock.Get(), 1, Loomer::rtWrite);
    ASSERT_TRUE(holder.WaitGranted());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ("Request::AddToQueue_ - timeout occurred",
              RaisedText([&] { WriteRequest late(m_Lock.Get(), 2); }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_EQ(1, m_Lock->GetRequestCount());
}

TEST_F(RWLock, RequestsBehindATimedOutOneStillGetTheirTurn)
{
    m_Lock->SetTimeout(100);
    auto writer = std::make_unique<Client>(m_Lock.Get(), 1, Loomer::rtWrite);
    ASSERT_TRUE(writer->WaitGranted());
    Client early(m_Lock.Get(), 2, Loomer::rtRead); // times out
    Queued(2);
    // Set only after the early reader is queued: that one must still time out by the 100 ms, while
    // the next two wait without limit.
    m_Lock->SetTimeout(kInfinite);
    Client late(m_Lock.Get(), 3, Loomer::rtRead);
    Client later(m_Lock.Get(), 4, Loomer::rtRead);
    EXPECT_EQ("Request::AddToQueue_ - timeout occurred", early.WaitError());
    // Four requests less the one timed out leave the writer and two readers.
    Queued(3);
    writer->Leave();
    ASSERT_TRUE(late.WaitGranted());
    ASSERT_TRUE(later.WaitGranted());
}

TEST_F(RWLock, DebugTextRestoresTheStreamsNumberFormat)
{
    ReadRequest read(m_Lock.Get(), 255);
    auto memory = Streams::DynamicMemTextWriteStreamT<char>::Create();
    // Octal, width 3 and '*' differ from what the debug text needs for its ids (255 as
    // 0x000000FF), so settings left changed would show in the number written afterwards. 9 is 11
    // in octal, padded to *11 behind a leading 0.
    Holdwell::CoPtr<Streams::TextWriteStreamT<char>> stream(memory);
    stream->SetRadix(8);
    stream->SetWidth(3);
    stream->SetFillChar('*');
    stream->Indent();
    m_Lock->dbg_WriteString(stream);
    stream->WriteEndOfLine();
    stream->WriteNumber(9);
    const Textura::StringT<char> text = memory->GetString();
    EXPECT_EQ(
        "  ReadWriteSync {\r\n    Request { ClientID=0x000000FF, RequestType=rtRead, processing }\r\n  }"
        "\r\n  0*11",
        std::string(text.c_str(), text.Length()));
}

TEST_F(RWLock, NullLockRequestsDoNothing)
{
    ReadRequest read(nullptr, 1);
    WriteRequest write(nullptr, 1);
    EXPECT_EQ(1, read.GetRefCount());
    Loomer::FakeReadWriteSync fake;
    EXPECT_EQ(Textura::StringT<char>("FakeReadWriteSync {}"), fake._dbg_GetAsString());
}

TEST_F(RWLock, ConcurrencyNoWriterEverOverlapsAnotherClientAlsoWhenRequestsTimeOut)
{
    // Without a limit no request may fail; with 2 ms some may, and those are only counted.
    for (std::uint32_t timeout : {kInfinite, 2u}) {
        m_Lock->SetTimeout(timeout);
        std::atomic<int> readers{0}, writers{0}, overlaps{0}, timeouts{0};
        std::vector<std::thread> threads;
        for (int id = 1; id <= 8; ++id) {
            threads.emplace_back([&, id] {
                std::minstd_rand random(id);
                for (int i = 0; i < 300; ++i) {
                    try {
                        if (random() % 3 == 0) {
                            WriteRequest request(m_Lock.Get(), id);
                            // Writers and readers both raise their own counter before looking at
                            // the other's, so when two of them overlap at least one notices.
                            if (++writers != 1 || readers != 0)
                                ++overlaps;
                            std::this_thread::yield();
                            // Lowered while the request still holds access; after its release, the
                            // next client could see the old count and report a false overlap.
                            --writers;
                        } else {
                            ReadRequest request(m_Lock.Get(), id);
                            ++readers;
                            if (writers != 0)
                                ++overlaps;
                            std::this_thread::yield();
                            --readers;
                        }
                    } catch (const Faulter::InformativeException&) {
                        // The request raised during construction, so no counter was raised and
                        // none needs undoing.
                        ++timeouts;
                    }
                }
            });
        }
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(0, overlaps) << timeout;
        EXPECT_EQ(0, m_Lock->GetRequestCount()) << timeout;
        if (timeout == kInfinite) {
            EXPECT_EQ(0, timeouts);
        }
    }
}

TEST(AggregatedReadWriteSync, MakesItsLockOnFirstUseAndAnswersThroughTheOuterObject)
{
    struct Outer : public Holdwell::UnknownImplBase
    {
        // The outer object refuses every interface, so the answer expected below can only come
        // from the aggregated object itself.
        HRESULT QueryInterface_(REFIID, void** object) override
        {
            *object = nullptr;
            return E_NOINTERFACE;
        }
    };
    Holdwell::CoPtr<IUnknown> outer(new Holdwell::UnknownImplT<Outer>);
    Loomer::AggregatedReadWriteSync::Ptr a(Loomer::AggregatedReadWriteSync::Create(outer.Get(), 50));
    Loomer::AggregatedReadWriteSync::Ptr b(Loomer::AggregatedReadWriteSync::Create(outer.Get(), kInfinite));
    ReadWriteSync* lock = a->GetReadWriteSync();
    EXPECT_EQ(lock, a->GetReadWriteSync());
    EXPECT_EQ(50u, lock->GetTimeout());
    void* answer = nullptr;
    EXPECT_EQ(S_OK, a->NonDelegatingQueryInterface(uuidT<Loomer::IReadWriteSync>::uuid(), &answer));
    EXPECT_EQ(static_cast<void*>(a.Get()), answer);
    // A successful query hands out a reference that the caller must give back.
    static_cast<IUnknown*>(answer)->Release();
    Loomer::AggregatedReadWriteSync::Swap(a, b);
    EXPECT_EQ(lock, b->GetReadWriteSync());
    // Before the swap only one of the two objects had been asked for its lock; the other has to
    // supply a separate one here.
    EXPECT_NE(lock, a->GetReadWriteSync());
}

} // namespace
