// The heads of new connections, read by one thread over epoll, so that a connection
// takes a response thread only once its head has come: a client that sends its head
// slowly holds a descriptor and a buffer, and no thread.
//
// A head is complete at the empty line that ends it, at the end of the stream after a
// byte of it, when its bytes reach kMaxHeadBytes (more than any head the message
// reader takes: the reader then raises the limit the head broke), or at its deadline
// (the connection's next read beyond the bytes taken raises the time-out). The reader
// then hands the connection and the bytes it took to its sink, on its own thread and
// outside its lock. A connection that ends or fails before a byte of its head is
// closed.
//
// The reader alone owns the connections it watches and hands each on exactly once, so
// that what takes the hand-overs (one response thread a connection now) may change
// without the reader changing.
#pragma once

#include "wirely_httpserver.h"
#include "wirely_serverconnection.h"

#include <Holdwell_CoPtr.h>
#include <Loomer_Threads.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Wirely {

// More than a request line, 100 header lines of 65,536 bytes in all and their line
// ends, as HttpMessageLimits bounds them.
inline constexpr int kMaxHeadBytes = 80 * 1024;

// A connection whose head is being read.
struct PendingHead
{
    Holdwell::CoPtr<INetSocket> socket;
    int handle = -1;           // its descriptor, read without waiting and watched by epoll
    std::uint32_t address = 0; // the peer's IPv4 address in host byte order; 0: unknown
    std::string received;      // the head so far (and what came after it)
    HeadScanner scanner;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
    AddressSlot slot;
    std::shared_ptr<const HttpServerLimits> limits; // of the listener that accepted it
};

enum HeadStateEnum
{
    hsWaiting,  // more is to come
    hsComplete, // hand it over
    hsGone,     // ended or failed before a byte of the head: close it
};

// Takes what has come on the socket of `head`, without waiting.
HeadStateEnum ReadPendingHead(PendingHead& head);

class HeadReader
{
public:
    using Sink = std::function<void(PendingHead&&)>;

    explicit HeadReader(Sink sink);
    ~HeadReader();
    HeadReader(const HeadReader&) = delete;
    HeadReader& operator=(const HeadReader&) = delete;

    // Starts the reader's thread unless it runs; raises when it cannot be made.
    void Start();
    // Ends the thread and closes the connections it still watches; waits for a
    // hand-over in progress.
    void Stop();
    // Watches `head` until it is complete; false (and `head` closed) when `maxHeads`
    // (> 0) are watched already: the bound holds however many threads add at once.
    // Raises when the head cannot be watched.
    bool Add(PendingHead head, int maxHeads = 0);
    // The connections watched now.
    int Count();

private:
    class ReaderThread;
    struct Entry
    {
        PendingHead head;
        std::list<Entry>::iterator self;
        std::multimap<std::chrono::steady_clock::time_point, Entry*>::iterator byDeadline;
    };

    void Run_();
    void Wake_();
    // Under the lock: ends the watch of `entry`; its head goes to `done` when it is
    // complete, else it closes.
    void Drop_(Entry* entry, bool complete, std::list<PendingHead>& done);

    const Sink m_Sink;
    std::mutex m_Mutex;
    int m_nEpoll = -1;
    int m_nWake = -1; // an eventfd: new work, an earlier deadline, or the stop
    bool m_bStop = false;
    std::list<Entry> m_Entries;
    std::multimap<std::chrono::steady_clock::time_point, Entry*> m_Deadlines;
    Holdwell::CoPtr<Loomer::Thread> m_pThread;
};

} // namespace Wirely
