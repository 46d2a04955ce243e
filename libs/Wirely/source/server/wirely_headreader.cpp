#include "wirely_headreader.h"

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>

#include <platform/syserror.h>
#include <platform/thread.h>

#include <algorithm>
#include <cerrno>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Wirely {

namespace {

// Most heads come in one segment; a larger one comes in reads of at most this much.
constexpr int kReceiveStep = 4096;
constexpr int kEventsAtOnce = 64;

[[noreturn]] void RaiseErrno(int lastErrno)
{
    Faulter::ThrowSysError(static_cast<std::uint32_t>(platform::WinErrorFromErrno(lastErrno)));
}

} // namespace

HeadStateEnum ReadPendingHead(PendingHead& head)
{
    // Received on the stack and kept at the length that came: a head of a few hundred
    // bytes costs a small allocation, not a buffer of the whole step for each
    // connection (whose large allocations made the allocator sort its free lists).
    char chunk[kReceiveStep];
    for (;;) {
        const std::size_t had = head.received.size();
        const int room = std::min(kReceiveStep, kMaxHeadBytes - static_cast<int>(had));
        if (room <= 0)
            return hsComplete;
        // On the descriptor itself, without waiting: the socket stays in the blocking
        // mode its response thread uses, and sees the end of stream itself when its
        // reads come to it.
        ssize_t count = 0;
        do {
            count = ::recv(head.handle, chunk, static_cast<std::size_t>(room), MSG_DONTWAIT);
        } while (count < 0 && errno == EINTR);
        if (count < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK ? hsWaiting : hsGone;
        if (count == 0)
            return had == 0 ? hsGone : hsComplete;
        head.received.append(chunk, static_cast<std::size_t>(count));
        int scanned = static_cast<int>(count);
        if (head.scanner.Scan(chunk, scanned))
            return hsComplete;
    }
}

// The reader's thread: its body is the reader's loop; a request to end it wakes the loop.
class HeadReader::ReaderThread : public Loomer::Thread
{
public:
    explicit ReaderThread(HeadReader& reader) : Thread(true), m_Reader(reader) {}

    bool Terminate() override
    {
        const bool running = Thread::Terminate();
        {
            const std::lock_guard<std::mutex> lock(m_Reader.m_Mutex);
            m_Reader.m_bStop = true;
        }
        m_Reader.Wake_();
        return running;
    }

protected:
    void Execute() override { m_Reader.Run_(); }

private:
    HeadReader& m_Reader; // outlives the thread: Stop waits for it
};

HeadReader::HeadReader(Sink sink) : m_Sink(std::move(sink)) {}

HeadReader::~HeadReader()
{
    Stop();
    if (m_nWake >= 0)
        ::close(m_nWake);
    if (m_nEpoll >= 0)
        ::close(m_nEpoll);
}

void HeadReader::Start()
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_pThread && !m_pThread->IsTerminated())
        return;
    if (m_nEpoll < 0) {
        m_nEpoll = ::epoll_create1(EPOLL_CLOEXEC);
        if (m_nEpoll < 0)
            RaiseErrno(errno);
        m_nWake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        epoll_event wake{};
        wake.events = EPOLLIN;
        wake.data.ptr = nullptr;
        if (m_nWake < 0 || ::epoll_ctl(m_nEpoll, EPOLL_CTL_ADD, m_nWake, &wake) != 0) {
            const int lastErrno = errno;
            if (m_nWake >= 0)
                ::close(m_nWake);
            ::close(m_nEpoll);
            m_nWake = m_nEpoll = -1;
            RaiseErrno(lastErrno);
        }
    }
    m_bStop = false;
    m_pThread = Holdwell::CoPtr<Loomer::Thread>(new Holdwell::UnknownImplT<ReaderThread>(*this));
    m_pThread->Resume();
}

void HeadReader::Stop()
{
    Holdwell::CoPtr<Loomer::Thread> thread;
    std::list<Entry> closing;
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        thread = std::move(m_pThread);
        m_bStop = true;
        for (Entry& entry : m_Entries)
            ::epoll_ctl(m_nEpoll, EPOLL_CTL_DEL, entry.head.handle, nullptr);
        closing.swap(m_Entries);
        m_Deadlines.clear();
    }
    if (thread) {
        Wake_();
        thread->WaitFor(platform::INFINITE);
    }
    // The connections close here, outside the lock.
}

bool HeadReader::Add(PendingHead head, int maxHeads)
{
    bool earliest = false;
    {
        const std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_pThread || m_bStop)
            Faulter::ThrowException("The HTTP server's head reader is not running");
        if (maxHeads > 0 && static_cast<int>(m_Entries.size()) >= maxHeads)
            return false; // closed with `head`, outside the lock
        m_Entries.emplace_back();
        Entry& entry = m_Entries.back();
        entry.self = std::prev(m_Entries.end());
        entry.head = std::move(head);
        entry.byDeadline = m_Deadlines.emplace(entry.head.deadline, &entry);
        earliest = entry.byDeadline == m_Deadlines.begin();
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP;
        event.data.ptr = &entry;
        if (::epoll_ctl(m_nEpoll, EPOLL_CTL_ADD, entry.head.handle, &event) != 0) {
            const int lastErrno = errno;
            m_Deadlines.erase(entry.byDeadline);
            m_Entries.erase(entry.self);
            RaiseErrno(lastErrno);
        }
    }
    // The loop sleeps until the earliest deadline it knew of.
    if (earliest)
        Wake_();
    return true;
}

int HeadReader::Count()
{
    const std::lock_guard<std::mutex> lock(m_Mutex);
    return static_cast<int>(m_Entries.size());
}

void HeadReader::Wake_()
{
    const std::uint64_t one = 1;
    if (m_nWake >= 0 && ::write(m_nWake, &one, sizeof one) < 0) {
        // The counter is full: the loop has a wake-up pending already.
    }
}

void HeadReader::Drop_(Entry* entry, bool complete, std::list<PendingHead>& done)
{
    ::epoll_ctl(m_nEpoll, EPOLL_CTL_DEL, entry->head.handle, nullptr);
    m_Deadlines.erase(entry->byDeadline);
    if (complete)
        done.push_back(std::move(entry->head));
    m_Entries.erase(entry->self);
}

void HeadReader::Run_()
{
    using Clock = std::chrono::steady_clock;
    epoll_event events[kEventsAtOnce];
    for (;;) {
        int timeout = -1;
        {
            const std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_bStop)
                return;
            if (!m_Deadlines.empty()) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      m_Deadlines.begin()->first - Clock::now())
                                      .count();
                // A millisecond more, so that the deadline has passed when the wait ends.
                timeout = static_cast<int>(std::clamp<long long>(left + 1, 0, 60000));
            }
        }
        const int ready = ::epoll_wait(m_nEpoll, events, kEventsAtOnce, timeout);
        if (ready < 0 && errno != EINTR)
            RaiseErrno(errno);       // the thread ends; the server stops reading heads
        std::list<PendingHead> done; // complete heads, handed over outside the lock
        {
            const std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_bStop)
                return;
            for (int i = 0; i < ready; ++i) {
                auto* entry = static_cast<Entry*>(events[i].data.ptr);
                if (!entry) {
                    std::uint64_t count = 0;
                    if (::read(m_nWake, &count, sizeof count) < 0) {
                        // Nothing pending: another wake-up took it.
                    }
                    continue;
                }
                const HeadStateEnum state = ReadPendingHead(entry->head);
                if (state != hsWaiting)
                    Drop_(entry, state == hsComplete, done);
            }
            const Clock::time_point now = Clock::now();
            while (!m_Deadlines.empty() && m_Deadlines.begin()->first <= now)
                Drop_(m_Deadlines.begin()->second, true, done);
        }
        for (PendingHead& head : done)
            m_Sink(std::move(head));
    }
}

} // namespace Wirely
