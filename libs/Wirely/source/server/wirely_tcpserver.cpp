#include "wirely_tcpserver.h"

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <Loomer_Sync.h>
#include <Loomer_Threads.h>
#include <Loomtrace_ThreadDebugger.h>
#include <vosk_HashLists.h>

#include <platform/thread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace Wirely_TcpServer_Impl {

using namespace Wirely;

constexpr const char* kUnit = "wirely_tcpserver";
constexpr int kStartPollMs = 50;

class TcpServer;

// The accept thread: listens, waits for the start event of the Start call that made
// it, then accepts until it is terminated; or, for StartListening, only holds the
// listening socket until then.
class TcpServerThread : public Loomer::Thread
{
public:
    TcpServerThread(TcpServer* server, int port, const Textura::StringT<char>& address,
                    const Loomer::Event& started, bool accepts, int sendTimeout)
        : Thread(true), m_pServer(server), m_nPort(port), m_sAddress(address), m_TcpServerStarted(started),
          m_bAccepts(accepts), m_nSendTimeout(sendTimeout)
    {}

    bool Accepts() const { return m_bAccepts; }

    Holdwell::CoPtr<INetServerSocket> GetSocket()
    {
        Loomtrace::DbgMTLock<Loomer::Thread> lock(this, kUnit, __LINE__);
        return m_pSocket;
    }

    bool IsListening()
    {
        Loomtrace::DbgMTLock<Loomer::Thread> lock(this, kUnit, __LINE__);
        return m_bStarted;
    }

    int GetBoundPort()
    {
        Loomtrace::DbgMTLock<Loomer::Thread> lock(this, kUnit, __LINE__);
        return m_bStarted && m_pSocket ? m_pSocket->GetBoundPort() : -1;
    }

    // Closing the listening socket ends the Accept the body waits in.
    bool Terminate() override
    {
        {
            Loomtrace::DbgMTLock<Loomer::Thread> lock(this, kUnit, __LINE__);
            if (m_pSocket)
                m_pSocket->Close();
        }
        const bool running = Thread::Terminate();
        {
            const std::lock_guard<std::mutex> lock(m_EndMutex);
            m_bEnd = true;
        }
        m_End.notify_all();
        return running;
    }

protected:
    void Execute() override;

private:
    TcpServer* m_pServer; // outlives the thread: Stop and the destructor wait for it
    const int m_nPort;
    const Textura::StringT<char> m_sAddress;
    // The event of the Start call; this copy shares it, so it stays valid however soon
    // Start returns after signalling it.
    Loomer::Event m_TcpServerStarted;
    const bool m_bAccepts;
    const int m_nSendTimeout;                    // ms, 0: none
    bool m_bStarted = false;                     // under the thread's own lock
    Holdwell::CoPtr<INetServerSocket> m_pSocket; // set under the thread's own lock
    // A thread that does not accept waits here for its end.
    std::mutex m_EndMutex;
    std::condition_variable m_End;
    bool m_bEnd = false; // under m_EndMutex
};

class TcpServer : public Holdwell::UnknownImplBase, public INetServer
{
public:
    TcpServer(int port, const Textura::StringT<char>& address) : m_nPort(port), m_sAddress(address) {}

    void AttachEvents(Holdwell::CoPtr<INetServerEvents> events, bool attach) override
    {
        Loomtrace::DbgThreadMutexLock lock(&m_Lock, kUnit, __LINE__);
        if (attach)
            m_Sinks.AddTail(events.Get());
        else
            m_Sinks.Remove(events.Get());
    }

    int GetPort() override { return m_nPort; }

    bool IsStarted() override
    {
        Loomtrace::DbgThreadMutexLock lock(&m_Lock, kUnit, __LINE__);
        return m_pThread && !m_pThread->IsTerminated();
    }

    int GetBoundPort() override
    {
        Loomtrace::DbgThreadMutexLock lock(&m_Lock, kUnit, __LINE__);
        return m_pThread && !m_pThread->IsTerminated() ? m_pThread->GetBoundPort() : -1;
    }

    void Start() override { Start_(true, 0); }

    Holdwell::CoPtr<INetServerSocket> StartListening(int sendTimeout) override
    {
        Loomtrace::DbgThreadMutexLock lock(&m_Lock, kUnit, __LINE__);
        Start_(false, sendTimeout);
        return m_pThread && !m_pThread->Accepts() ? m_pThread->GetSocket()
                                                  : Holdwell::CoPtr<INetServerSocket>();
    }

    void Start_(bool accepts, int sendTimeout)
    {
        Loomtrace::DbgThreadMutexLock lock(&m_Lock, kUnit, __LINE__);
        if (m_pThread && !m_pThread->IsTerminated())
            return;
        m_pThread = nullptr; // an accept thread that ended by itself
        Loomer::Event started(false, true);
        const Holdwell::CoPtr<TcpServerThread> thread(new Holdwell::UnknownImplT<TcpServerThread>(
            this, m_nPort, m_sAddress, started, accepts, sendTimeout));
        thread->Resume();
        // The thread needs only its own lock to report that it listens.
        while (!thread->IsListening() && !thread->IsTerminated())
            std::this_thread::sleep_for(std::chrono::milliseconds(kStartPollMs));
        if (const Faulter::ExceptionInfoPtr failure = thread->GetExceptionInfo(); failure) {
            thread->WaitFor(platform::INFINITE);
            Faulter::ThrowInformativeException(failure);
        }
        m_pThread = thread;
        started.Set();
    }

    void Stop() override
    {
        Holdwell::CoPtr<TcpServerThread> thread;
        {
            Loomtrace::DbgThreadMutexLock lock(&m_Lock, kUnit, __LINE__);
            if (!m_pThread || m_pThread->IsTerminated())
                return;
            thread = m_pThread;
            m_pThread = nullptr;
            // Marked terminated under the lock: a hand-over that waits for the lock
            // sees it and calls no sink.
            thread->Terminate();
        }
        // Waited for without the lock, which a hand-over in progress holds.
        thread->WaitFor(platform::INFINITE);
    }

    // On the accept thread.
    void NotifyAccept(const TcpServerThread& thread, const Holdwell::CoPtr<INetSocket>& socket)
    {
        Loomtrace::DbgThreadMutexLock lock(&m_Lock, kUnit, __LINE__);
        if (thread.TerminateRequested())
            return;
        std::vector<INetServerEvents*> sinks;
        for (auto it = m_Sinks.GetFirst(); !it.AtEnd(); it.Next())
            sinks.push_back(it.At());
        for (INetServerEvents* sink : sinks)
            sink->OnAccept(socket);
    }

protected:
    ~TcpServer() override
    {
        Stop();
        if (m_pThread) // ended by itself
            m_pThread->WaitFor(platform::INFINITE);
    }

    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<INetServer>(iid, this, object))
            return S_OK;
        return E_NOINTERFACE;
    }

private:
    Holdwell::ThreadMutex m_Lock;
    Holdwell::CoPtr<TcpServerThread> m_pThread;
    const int m_nPort;
    const Textura::StringT<char> m_sAddress;
    vosk::HashListT<INetServerEvents*> m_Sinks; // not counted: owners detach before they go
};

void TcpServerThread::Execute()
{
    {
        Holdwell::CoPtr<INetServerSocket> socket = CreateServerSocket();
        if (m_nSendTimeout > 0)
            Holdwell::CoPtr<INetSocket>(socket)->SetSendTimeout(m_nSendTimeout);
        if (m_sAddress.IsEmpty())
            socket->Listen(m_nPort);
        else
            socket->ListenOn(m_sAddress, m_nPort);
        Loomtrace::DbgMTLock<Loomer::Thread> lock(this, kUnit, __LINE__);
        m_pSocket = socket;
        m_bStarted = true;
    }
    m_TcpServerStarted.WaitFor(platform::INFINITE);
    m_TcpServerStarted.CloseHandle();
    if (!m_bAccepts) {
        std::unique_lock<std::mutex> lock(m_EndMutex);
        m_End.wait(lock, [this] { return m_bEnd; });
        return;
    }
    while (!TerminateRequested()) {
        const Holdwell::CoPtr<INetSocket> socket = m_pSocket->Accept();
        if (TerminateRequested() || !socket)
            break;
        m_pServer->NotifyAccept(*this, socket);
    }
}

} // namespace Wirely_TcpServer_Impl

namespace Wirely {

Holdwell::CoPtr<INetServer> CreateNetServer(int port, const Textura::StringT<char>& bindAddress)
{
    return Holdwell::CoPtr<INetServer>(
        new Holdwell::UnknownImplT<Wirely_TcpServer_Impl::TcpServer>(port, bindAddress));
}

} // namespace Wirely
