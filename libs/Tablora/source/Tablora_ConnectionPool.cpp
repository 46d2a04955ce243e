#include "Tablora_ConnectionPool.h"

#include "Tablora_Connection.h"
#include "Tablora_LogFile.h"
#include "Tablora_Resources.h"

#include <Faulter_Errors.h>
#include <Ledgerly_EventLogFile.h>
#include <Loomer_Sync.h>
#include <Loomer_Threads.h>
#include <Loomtrace_ThreadDebugger.h>
#include <Textura_Resources.h>
#include <vosk_HashMaps.h>
#include <vosk_HashTables.h>
#include <vosk_Stacks.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace Tablora {

namespace {

constexpr const char kFile[] = "Tablora_ConnectionPool.cpp";

constexpr int kLogBufferLimit = 500;
constexpr std::int64_t kLogFlushSeconds = 15;

// The pauses between the attempts of a restore.
constexpr auto kFirstRestorePause = std::chrono::milliseconds(100);
constexpr auto kLongestRestorePause = std::chrono::milliseconds(5000);
constexpr std::uint32_t kDefaultRestoreTimeLimit = 60000;

using ConnectionPtr = Holdwell::CoPtr<IConnection>;
using AdapterPtr = Holdwell::CoPtr<ConnectionAdapter>;

// The calling thread's reservation as a pool last made or used it, so that the
// thread's look-ups, nested reservations and inner releases take no pool lock: a
// pool's entry for a thread is only ever added and removed by that thread, and the
// adapter's count only changed by it. A Logoff, which drops every entry, gives the
// pool a new stamp; stamps are never given twice, so the copy of another pool, or of
// this one before its Logoff, never matches. The copy holds its adapter, which stays
// alive until the thread's next reservation even if a Logoff dropped it meanwhile.
std::atomic<std::uint64_t> g_nextPoolStamp{1};

struct ThreadReservation
{
    const void* pool = nullptr; // compared, never followed: the pool may be gone
    std::uint64_t stamp = 0;    // the pool's stamp when the copy was made; 0 for none
    AdapterPtr adapter;
};
thread_local ThreadReservation t_reservation;

// Runs `step`; what it raises goes to the error logger. For the steps that must not
// stop a close (rolling back, closing).
template <class F>
bool LogFailure(const F& step)
{
    Faulter::ExceptionInfoPtr error;
    Faulter::SafeExecuteCall(step, error);
    if (error.IsNull())
        return true;
    Faulter::LogException(error);
    return false;
}

// Rolls back every level of the connection's transaction; a step that fails is
// logged, and one that leaves the level where it was ends the attempts.
void RollbackAll(const ConnectionPtr& connection)
{
    while (connection->InTransaction()) {
        if (!LogFailure([&] { connection->RollbackTransaction(); }) && connection->InTransaction())
            return;
    }
}

} // namespace

HRESULT ConnectionAdapter::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<ConnectionAdapter>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

// ---- the pool ---------------------------------------------------------------------

class ConnectionPool : public Holdwell::UnknownImplBase, public IConnectionPool, public IConnectionProvider
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    ConnectionPool(int maximum, int waitMilliseconds);
    ~ConnectionPool() override;

    Holdwell::ThreadMutex* GetThreadMutex() const { return &m_lock; }

    // ---- IConnectionPool ----

    bool FindReservedConnection(ConnectionPtr& connection) const override;
    void FlushLogFile() override { m_logFile->Flush(); }
    ConnectionPtr GetConnection() const override;
    int GetConnectionCount() const override;
    String GetDBOwnerName() const override;
    String GetDBSchemaName() const override;
    DriverType GetDriverType() const override;
    String GetEffectiveLogFileName() const override;
    PoolMessageHandler GetOnError() const override;
    PoolMessageHandler GetOnLog() const override;
    std::uint32_t GetRestoreTimeLimit() const override { return m_restoreTimeLimit.load(); }
    bool IsLoggedOn() const override;
    void CancelLockWaits() override;
    void Logoff() override;
    void Logon(const Lexmoor::ConnectionString& connectionString, SessionCommands sessionCommands) override;
    ConnectionPtr ObtainConnection() override;
    void ReleaseConnectionForThread(const ConnectionPtr& connection) override;
    void ReserveConnectionForThread(const ConnectionPtr& connection) override;
    void ReturnConnection(const ConnectionPtr& connection) override;
    void SetDBOwnerName(const String& name) override;
    void SetDBSchemaName(const String& name) override;
    void SetLogFileName(const String& name) override;
    void SetLogFileTimeStampEnabled(bool enabled) override;
    void SetLoggingEnabled(bool enabled) override;
    void SetLogParamValues(bool enabled) override;
    void SetOnError(const PoolMessageHandler& handler) override;
    void SetOnLog(const PoolMessageHandler& handler) override;
    void SetRestoreTimeLimit(std::uint32_t milliseconds) override { m_restoreTimeLimit.store(milliseconds); }

    // ---- IConnectionProvider ----

    void ReleaseConnectionForThread() override { ReleaseConnectionForThread(ConnectionPtr()); }
    void ReserveConnectionForThread() override { ReserveConnectionForThread(ConnectionPtr()); }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    using Lock = Loomtrace::DbgMTLock<ConnectionPool>;

    // Opens the connection with the pool's string and settings; what fails raises.
    void Prepare_(const ConnectionPtr& connection);
    ConnectionPtr OpenConnection_();
    // The top of the free stack for a thread that may take it (none waits in line, or
    // it is one of those waiting), or empty; under the pool lock.
    ConnectionPtr TakeFree_(bool waiting);
    // A connection went back to the free stack or a place came free; under the pool
    // lock. Wakes the obtainers waiting in line, if any.
    void Freed_();
    bool Contains_(const ConnectionPtr& connection) const;
    // Removes a connection from the set; under the pool lock.
    void Dropped_(const ConnectionPtr& connection);
    void ForEachConnection_(const std::function<void(const ConnectionPtr&)>& f) const;
    void Tell_(const PoolMessageHandler& handler, const String& message) const;

    // The connections' handlers.
    void OnConnectionError_(const IConnection* connection, Faulter::ExceptionInfoPtr& error, bool& retry);
    void OnConnectionLog_(const IEventLog* log, const StringA& entry);
    // Opens the connection again until it works, the time limit passes or the pool is
    // logged off.
    bool Restore_(const ConnectionPtr& connection);
    // Waits the pause or until a Logoff after `logoffs`; false after such a Logoff.
    bool Pause_(std::chrono::milliseconds pause, unsigned logoffs);

    mutable Holdwell::ThreadMutex m_lock{true};
    const int m_maximum;
    vosk::HashTableT<ConnectionPtr> m_connections;
    vosk::StackT<ConnectionPtr> m_free;
    vosk::HashMapT<std::uint32_t, AdapterPtr> m_reservations;
    Lexmoor::ConnectionString m_connectionString;
    String m_schemaName;
    String m_ownerName;
    String m_logFileName{u"SQL.log"};
    bool m_logFileTimeStampEnabled = false;
    bool m_loggingEnabled = false;
    bool m_logParamValues = false;
    String m_effectiveLogFileName;
    // Obtainers that found neither a free connection nor room wait in line: a thread
    // coming meanwhile queues behind them, so that none waits out its time while others
    // come and go. Each freeing moves m_freed; a waiter sleeps only while the count it
    // read in line has not moved. The counts of the line are under the pool lock, the
    // sleep under m_freeMutex (always taken after the pool lock, never before it).
    int m_queued = 0;
    int m_opening = 0; // connections being opened for obtainers, outside the lock
    std::atomic<std::uint64_t> m_freed{0};
    std::mutex m_freeMutex;
    std::condition_variable m_freeCame;
    const std::uint32_t m_waitMilliseconds;
    vosk::ArrayT<String> m_sessionCommands;
    Holdwell::CoPtr<Ledgerly::IEventLogFile> m_logFile;
    PoolMessageHandler m_onError;
    PoolMessageHandler m_onLog;
    int m_restoring = 0;
    bool m_lockWaitsCancelled = false; // until the next Logon
    std::atomic<std::uint32_t> m_restoreTimeLimit{kDefaultRestoreTimeLimit};
    // Names the pool's reservations until its next Logoff (see ThreadReservation).
    std::atomic<std::uint64_t> m_stamp{g_nextPoolStamp.fetch_add(1)};
    // The calling thread's adapter where its copy is this pool's; null otherwise.
    ConnectionAdapter* Reserved_() const
    {
        ThreadReservation& kept = t_reservation;
        if (kept.pool != this)
            return nullptr;
        if (kept.stamp == m_stamp.load(std::memory_order_acquire))
            return kept.adapter.Get();
        kept = ThreadReservation(); // of this pool before a Logoff, or of one gone from here
        return nullptr;
    }
    // The thread's copy of its entry, under the pool lock.
    void Remember_(const AdapterPtr& adapter) const
    {
        t_reservation.pool = this;
        t_reservation.stamp = m_stamp.load(std::memory_order_relaxed);
        t_reservation.adapter = adapter;
    }
    void Forget_() const
    {
        if (t_reservation.pool == this)
            t_reservation = ThreadReservation();
    }
    // Counts the Logoffs, so that a restore's pause ends at one.
    unsigned m_logoffs = 0;
    std::mutex m_pauseMutex;
    std::condition_variable m_pauseEnd;
};

ConnectionPool::ConnectionPool(int maximum, int waitMilliseconds)
    : m_maximum(maximum), m_waitMilliseconds(static_cast<std::uint32_t>(std::max(waitMilliseconds, 0)))
{
    m_logFile = Ledgerly::CreateEventLogFile(
        kLogBufferLimit, Chronel::TimeSpan(kLogFlushSeconds * Chronel::TimeSpan::kTicksPerSecond));
}

ConnectionPool::~ConnectionPool()
{
    Faulter::ExceptionInfoPtr ignored;
    Faulter::SafeExecuteCall([this] { Logoff(); }, ignored);
    // A restore running on another thread gives up at the Logoff; it still uses the
    // pool until it has said so.
    for (;;) {
        {
            const Lock lock(this, kFile, __LINE__);
            if (m_restoring == 0)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (m_logFile)
        m_logFile->Close();
}

HRESULT ConnectionPool::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IConnectionPool>(iid, this, object) ||
        Holdwell::AnswerInterface<IConnectionProvider>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

Holdwell::CoPtr<IConnectionPool> CreateConnectionPool(int maximumConnections, int waitMilliseconds)
{
    const Holdwell::CoPtr<IUnknown> pool(static_cast<IConnectionPool*>(
        new Holdwell::UnknownImplT<ConnectionPool>(maximumConnections, waitMilliseconds)));
    return Holdwell::CoPtr<IConnectionPool>(pool);
}

// ---- state -------------------------------------------------------------------------

bool ConnectionPool::Contains_(const ConnectionPtr& connection) const
{
    return m_connections.Contains(connection);
}

void ConnectionPool::ForEachConnection_(const std::function<void(const ConnectionPtr&)>& f) const
{
    for (auto it = m_connections.GetFirst(); !it.AtEnd(); it.Next())
        f(it.cref_At());
}

int ConnectionPool::GetConnectionCount() const
{
    const Lock lock(this, kFile, __LINE__);
    return m_connections.GetCount();
}

String ConnectionPool::GetDBOwnerName() const
{
    const Lock lock(this, kFile, __LINE__);
    return m_ownerName;
}

String ConnectionPool::GetDBSchemaName() const
{
    const Lock lock(this, kFile, __LINE__);
    return m_schemaName;
}

DriverType ConnectionPool::GetDriverType() const
{
    const Lock lock(this, kFile, __LINE__);
    if (m_connections.IsEmpty())
        Faulter::ThrowAssertException("m_Connections.GetCount() > 0", kFile, __LINE__);
    return m_connections.GetFirst().cref_At()->GetDriverType();
}

String ConnectionPool::GetEffectiveLogFileName() const
{
    const Lock lock(this, kFile, __LINE__);
    return m_effectiveLogFileName;
}

PoolMessageHandler ConnectionPool::GetOnError() const
{
    const Lock lock(this, kFile, __LINE__);
    return m_onError;
}

PoolMessageHandler ConnectionPool::GetOnLog() const
{
    const Lock lock(this, kFile, __LINE__);
    return m_onLog;
}

void ConnectionPool::SetOnError(const PoolMessageHandler& handler)
{
    const Lock lock(this, kFile, __LINE__);
    m_onError = handler;
}

void ConnectionPool::SetOnLog(const PoolMessageHandler& handler)
{
    const Lock lock(this, kFile, __LINE__);
    m_onLog = handler;
}

bool ConnectionPool::IsLoggedOn() const
{
    const Lock lock(this, kFile, __LINE__);
    return m_restoring > 0 || !m_connections.IsEmpty();
}

void ConnectionPool::SetDBOwnerName(const String& name)
{
    const Lock lock(this, kFile, __LINE__);
    m_ownerName = name;
    ForEachConnection_([&](const ConnectionPtr& c) { c->SetDBOwnerName(name); });
}

void ConnectionPool::SetDBSchemaName(const String& name)
{
    const Lock lock(this, kFile, __LINE__);
    m_schemaName = name;
    ForEachConnection_([&](const ConnectionPtr& c) { c->SetDBSchemaName(name); });
}

// ---- the log -----------------------------------------------------------------------

void ConnectionPool::OnConnectionLog_(const IEventLog*, const StringA& entry)
{
    // The log file serialises its writers.
    m_logFile->Write(entry);
}

void ConnectionPool::SetLoggingEnabled(bool enabled)
{
    const Lock lock(this, kFile, __LINE__);
    if (enabled == m_loggingEnabled)
        return;
    m_loggingEnabled = enabled;
    if (enabled) {
        m_effectiveLogFileName = Private::OpenLogFile(*m_logFile, m_logFileName, m_logFileTimeStampEnabled);
        ForEachConnection_(
            [](const ConnectionPtr& c) { Holdwell::CoPtr<IEventLog>(c)->SetLoggingEnabled(true); });
    } else {
        ForEachConnection_(
            [](const ConnectionPtr& c) { Holdwell::CoPtr<IEventLog>(c)->SetLoggingEnabled(false); });
        m_logFile->Close();
        m_effectiveLogFileName.Empty();
    }
}

void ConnectionPool::SetLogFileName(const String& name)
{
    const Lock lock(this, kFile, __LINE__);
    if (name == m_logFileName)
        return;
    const bool logging = m_loggingEnabled;
    SetLoggingEnabled(false);
    m_logFileName = name;
    SetLoggingEnabled(logging);
}

void ConnectionPool::SetLogFileTimeStampEnabled(bool enabled)
{
    const Lock lock(this, kFile, __LINE__);
    if (enabled == m_logFileTimeStampEnabled)
        return;
    const bool logging = m_loggingEnabled;
    SetLoggingEnabled(false);
    m_logFileTimeStampEnabled = enabled;
    SetLoggingEnabled(logging);
}

void ConnectionPool::SetLogParamValues(bool enabled)
{
    const Lock lock(this, kFile, __LINE__);
    if (enabled == m_logParamValues)
        return;
    m_logParamValues = enabled;
    ForEachConnection_(
        [&](const ConnectionPtr& c) { Holdwell::CoPtr<IEventLog>(c)->SetLogParamValues(enabled); });
}

// ---- opening -----------------------------------------------------------------------

void ConnectionPool::Prepare_(const ConnectionPtr& connection)
{
    Lexmoor::ConnectionString text;
    vosk::ArrayT<String> commands;
    String schema;
    String owner;
    bool logging = false;
    bool values = false;
    {
        const Lock lock(this, kFile, __LINE__);
        text = m_connectionString;
        commands = m_sessionCommands;
        schema = m_schemaName;
        owner = m_ownerName;
        logging = m_loggingEnabled;
        values = m_logParamValues;
    }
    connection->Open(text);
    {
        const Lock lock(this, kFile, __LINE__);
        connection->SetLockWaitsCancelled(m_lockWaitsCancelled);
    }
    OnErrorHandler onError;
    onError.Bind<ConnectionPool, &ConnectionPool::OnConnectionError_>(this);
    connection->SetOnError(onError);
    const Holdwell::CoPtr<IEventLog> log(connection);
    OnLogHandler onLog;
    onLog.Bind<ConnectionPool, &ConnectionPool::OnConnectionLog_>(this);
    log->SetOnLog(onLog);
    log->SetLogParamValues(values);
    log->SetLoggingEnabled(logging);
    connection->SetDBSchemaName(schema);
    connection->SetDBOwnerName(owner);
    for (int i = 0; i < commands.Count(); ++i)
        connection->ExecuteCommand(commands[i]);
    connection->QueryDBSchema();
}

ConnectionPtr ConnectionPool::OpenConnection_()
{
    const ConnectionPtr connection(DBConnection::Create(true));
    Faulter::ExceptionInfoPtr error;
    Faulter::SafeExecuteCall([&] { Prepare_(connection); }, error);
    if (!error.IsNull()) {
        // A connection that never joined the pool must not call it later.
        connection->SetOnError(OnErrorHandler());
        Holdwell::CoPtr<IEventLog>(connection)->SetOnLog(OnLogHandler());
        Faulter::ThrowInformativeException(error);
    }
    return connection;
}

void ConnectionPool::CancelLockWaits()
{
    const Lock lock(this, kFile, __LINE__);
    m_lockWaitsCancelled = true;
    ForEachConnection_([](const ConnectionPtr& c) { c->SetLockWaitsCancelled(true); });
}

void ConnectionPool::Logon(const Lexmoor::ConnectionString& connectionString, SessionCommands sessionCommands)
{
    Logoff();
    const Lock lock(this, kFile, __LINE__);
    m_lockWaitsCancelled = false;
    m_connectionString = connectionString;
    m_sessionCommands = sessionCommands.IsNull() ? vosk::ArrayT<String>() : *sessionCommands;
    const ConnectionPtr connection = OpenConnection_();
    m_connections.Add(connection);
    ReturnConnection(connection);
}

void ConnectionPool::Logoff()
{
    vosk::ArrayT<ConnectionPtr> closing;
    {
        const Lock lock(this, kFile, __LINE__);
        ForEachConnection_([&](const ConnectionPtr& c) { closing.Add(c); });
        m_free.Empty();
        m_reservations.RemoveAll();
        m_stamp.store(g_nextPoolStamp.fetch_add(1), std::memory_order_release);
        m_connections.RemoveAll();
        m_connectionString = Lexmoor::ConnectionString();
        m_ownerName.Empty();
        m_schemaName.Empty();
    }
    {
        const std::lock_guard<std::mutex> guard(m_pauseMutex);
        ++m_logoffs;
    }
    m_pauseEnd.notify_all();
    for (int i = 0; i < closing.Count(); ++i) {
        const ConnectionPtr& connection = closing[i];
        RollbackAll(connection);
        LogFailure([&] { connection->Close(); });
        // A connection kept beyond the pool must not call it.
        connection->SetOnError(OnErrorHandler());
        Holdwell::CoPtr<IEventLog>(connection)->SetOnLog(OnLogHandler());
    }
}

// ---- handing out -------------------------------------------------------------------

ConnectionPtr ConnectionPool::TakeFree_(bool waiting)
{
    if (m_free.IsEmpty() || (m_queued > 0 && !waiting))
        return ConnectionPtr();
    const ConnectionPtr connection = m_free.Pop();
    if (connection->InTransaction())
        Faulter::ThrowAssertException("!pConnection->InTransaction()", kFile, __LINE__);
    return connection;
}

void ConnectionPool::Freed_()
{
    m_freed.fetch_add(1, std::memory_order_release);
    if (m_queued == 0)
        return;
    // One connection or place for one waiter: the one woken takes it (a waiter in line
    // takes what is free before it looks at the time), and each freeing wakes another.
    const std::lock_guard<std::mutex> guard(m_freeMutex);
    m_freeCame.notify_one();
}

ConnectionPtr ConnectionPool::ObtainConnection()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_waitMilliseconds);
    bool waiting = false;
    for (;;) {
        std::uint64_t seen = 0;
        {
            const Lock lock(this, kFile, __LINE__);
            ConnectionPtr connection = TakeFree_(waiting);
            // A connection being restored or opened keeps its place, or it would come
            // back beyond the maximum.
            const bool room = !connection && (m_queued == 0 || waiting) &&
                              m_connections.GetCount() + m_restoring + m_opening < m_maximum;
            if (connection || room) {
                if (waiting)
                    --m_queued;
                if (connection)
                    return connection;
                ++m_opening;
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                if (waiting)
                    --m_queued;
                Faulter::ThrowInformativeException(
                    Faulter::ExceptionInfoPtr(new DBExceptionInfo(Private::LoadStringA(
                        Private::IDS_MAX_CONNECTIONS_REACHED, "IDS_MAX_CONNECTIONS_REACHED"))));
            }
            if (!waiting)
                ++m_queued;
            waiting = true;
            seen = m_freed.load(std::memory_order_acquire);
        }
        // A freeing after the look above moved the count (it happened under the pool
        // lock, after the look), so the wait ends at once or is woken.
        std::unique_lock<std::mutex> guard(m_freeMutex);
        m_freeCame.wait_until(guard, deadline,
                              [&] { return m_freed.load(std::memory_order_acquire) != seen; });
    }
    // Opened without the lock: opening may take long. Its place is held by m_opening
    // until it is in the set, and comes free again if opening fails.
    ConnectionPtr connection;
    try {
        connection = OpenConnection_();
    } catch (...) {
        const Lock lock(this, kFile, __LINE__);
        --m_opening;
        Freed_();
        throw;
    }
    const Lock lock(this, kFile, __LINE__);
    --m_opening;
    m_connections.Add(connection);
    return connection;
}

// A connection left the set: a thread waiting for one may open another in its place.
void ConnectionPool::Dropped_(const ConnectionPtr& connection)
{
    if (m_connections.Remove(connection))
        Freed_();
}

void ConnectionPool::ReturnConnection(const ConnectionPtr& connection)
{
    const Lock lock(this, kFile, __LINE__);
    if (!connection)
        Faulter::ThrowAssertException("pConnection != NULL", kFile, __LINE__);
    if (!Contains_(connection))
        Faulter::ThrowAssertException("m_Connections.Contains(pConnection)", kFile, __LINE__);
    AdapterPtr adapter;
    if (m_reservations.Lookup(Loomer::_GetCurrentThreadId(), adapter) &&
        adapter->GetConnection() == connection)
        return;
    if (!connection->IsOpen()) {
        Dropped_(connection);
        return;
    }
    if (connection->InTransaction())
        Faulter::ThrowAssertException("!pConnection->InTransaction()", kFile, __LINE__);
    m_free.Push(connection);
    Freed_();
}

bool ConnectionPool::FindReservedConnection(ConnectionPtr& connection) const
{
    const Lock lock(this, kFile, __LINE__);
    AdapterPtr adapter;
    if (!m_reservations.Lookup(Loomer::_GetCurrentThreadId(), adapter)) {
        connection = nullptr;
        return false;
    }
    connection = adapter->GetConnection();
    return true;
}

ConnectionPtr ConnectionPool::GetConnection() const
{
    if (const ConnectionAdapter* reserved = Reserved_())
        return reserved->GetConnection();
    const std::uint32_t thread = Loomer::_GetCurrentThreadId();
    {
        const Lock lock(this, kFile, __LINE__);
        AdapterPtr adapter;
        if (m_reservations.Lookup(thread, adapter)) {
            Remember_(adapter);
            return adapter->GetConnection();
        }
    }
    ThrowException_NoReservedConnection(thread, "Cannot find reserved connection.");
}

void ConnectionPool::ReserveConnectionForThread(const ConnectionPtr& connection)
{
    const auto deepen = [&connection](ConnectionAdapter& adapter) {
        if (!adapter.GetConnection())
            Faulter::ThrowAssertException("pAdapter->m_pConnection != NULL", kFile, __LINE__);
        if (connection && connection != adapter.GetConnection())
            Faulter::ThrowAssertException("pConnection == pAdapter->m_pConnection", kFile, __LINE__);
        adapter.AddReservation();
    };
    if (ConnectionAdapter* reserved = Reserved_()) {
        deepen(*reserved);
        return;
    }
    const std::uint32_t thread = Loomer::_GetCurrentThreadId();
    {
        const Lock lock(this, kFile, __LINE__);
        AdapterPtr adapter;
        if (m_reservations.Lookup(thread, adapter)) {
            Remember_(adapter);
            deepen(*adapter);
            return;
        }
        // Most reservations find a free connection: taken in the same step.
        if (!connection) {
            const ConnectionPtr reserved = TakeFree_(false);
            if (reserved && reserved->IsOpen()) {
                const AdapterPtr adapter(new Holdwell::UnknownImplT<ConnectionAdapter>(reserved, true));
                m_reservations.Set(thread, adapter);
                Remember_(adapter);
                return;
            }
            if (reserved)
                Faulter::ThrowAssertException("pConnection->IsOpen() && !pConnection->InTransaction()", kFile,
                                              __LINE__);
        }
    }
    // Obtained without the pool lock, so that others may return connections meanwhile.
    ConnectionPtr reserved = connection;
    const bool owned = !connection;
    if (owned) {
        reserved = ObtainConnection();
        if (!reserved->IsOpen() || reserved->InTransaction())
            Faulter::ThrowAssertException("pConnection->IsOpen() && !pConnection->InTransaction()", kFile,
                                          __LINE__);
    }
    const Lock lock(this, kFile, __LINE__);
    const AdapterPtr adapter(new Holdwell::UnknownImplT<ConnectionAdapter>(reserved, owned));
    m_reservations.Set(thread, adapter);
    Remember_(adapter);
}

void ConnectionPool::ReleaseConnectionForThread(const ConnectionPtr& connection)
{
    // An inner level ends without the lock; the last one goes the locked way.
    if (ConnectionAdapter* reserved = Reserved_(); reserved && reserved->GetReservationCount() > 1) {
        reserved->RemoveReservation();
        return;
    }
    const Lock lock(this, kFile, __LINE__);
    const std::uint32_t thread = Loomer::_GetCurrentThreadId();
    AdapterPtr adapter;
    if (!m_reservations.Lookup(thread, adapter)) {
        Forget_();
        return;
    }
    if (adapter->RemoveReservation() > 0)
        return;
    m_reservations.Remove(thread);
    Forget_();
    const ConnectionPtr reserved = adapter->GetConnection();
    if (!connection) {
        if (reserved->InTransaction())
            Faulter::ThrowAssertException("!pConnection->InTransaction()", kFile, __LINE__);
    } else if (connection != reserved) {
        Faulter::ThrowAssertException("pConnection == pAdapter->m_pConnection", kFile, __LINE__);
    }
    if (!adapter->IsOwned())
        return;
    if (reserved->IsOpen())
        ReturnConnection(reserved);
    else
        Dropped_(reserved); // a closed connection would hold its place for ever
}

// ---- restoring ---------------------------------------------------------------------

void ConnectionPool::Tell_(const PoolMessageHandler& handler, const String& message) const
{
    if (!handler.IsEmpty())
        handler(message);
}

bool ConnectionPool::Pause_(std::chrono::milliseconds pause, unsigned logoffs)
{
    std::unique_lock<std::mutex> guard(m_pauseMutex);
    return !m_pauseEnd.wait_for(guard, pause, [&] { return m_logoffs != logoffs; });
}

void ConnectionPool::OnConnectionError_(const IConnection* failed, Faulter::ExceptionInfoPtr& error,
                                        bool& retry)
{
    const ConnectionPtr connection(const_cast<IConnection*>(failed), true);
    if (connection->IsValid())
        return; // an ordinary SQL error
    RollbackAll(connection);
    LogFailure([&] { connection->Close(); });
    if (connection->IsOpen())
        Faulter::ThrowAssertException("!pConnection->IsOpen()", kFile, __LINE__);
    PoolMessageHandler onLog;
    PoolMessageHandler onError;
    {
        const Lock lock(this, kFile, __LINE__);
        m_connections.Remove(connection);
        ++m_restoring;
        onLog = m_onLog;
        onError = m_onError;
    }
    Tell_(onLog, String::_Format(u"Connection to database was closed with error: \"%s\".",
                                 String(Textura::GetMessage(error))));
    Tell_(onLog, u"Trying to restore a connection to the database...");
    // The attempts' own failures must not restore again.
    connection->SetOnError(OnErrorHandler());
    const bool restored = Restore_(connection);
    if (restored) {
        Tell_(onLog, u"Connection successfully restored.");
        retry = true;
    } else {
        Holdwell::CoPtr<IEventLog>(connection)->SetOnLog(OnLogHandler());
        Tell_(onError, u"Failed to restore connection to the database.");
    }
    // The last use of the pool by this thread: its destructor waits for it.
    const Lock lock(this, kFile, __LINE__);
    --m_restoring;
    if (!restored)
        Freed_(); // its place is free again
}

bool ConnectionPool::Restore_(const ConnectionPtr& connection)
{
    unsigned logoffs = 0;
    {
        const std::lock_guard<std::mutex> guard(m_pauseMutex);
        logoffs = m_logoffs;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(GetRestoreTimeLimit());
    auto pause = std::chrono::duration_cast<std::chrono::milliseconds>(kFirstRestorePause);
    for (;;) {
        {
            const Lock lock(this, kFile, __LINE__);
            if (m_connectionString.IsEmpty())
                return false;
        }
        Faulter::ExceptionInfoPtr failure;
        Faulter::SafeExecuteCall([&] { Prepare_(connection); }, failure);
        if (failure.IsNull()) {
            if (!connection->IsOpen())
                Faulter::ThrowAssertException("pConnection->IsOpen()", kFile, __LINE__);
            const Lock lock(this, kFile, __LINE__);
            if (m_connectionString.IsEmpty())
                return false; // logged off meanwhile: the pool no longer knows it
            m_connections.Add(connection);
            return true;
        }
        connection->SetOnError(OnErrorHandler());
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        if (!Pause_(std::min(pause, left), logoffs))
            return false;
        pause =
            std::min(pause * 2, std::chrono::duration_cast<std::chrono::milliseconds>(kLongestRestorePause));
    }
}

// ---- the error of a thread without a reservation -----------------------------------

void NoReservedConnectionErrorInfo::Write(Faulter::WriteStreamPtr stream) const
{
    StringA id;
    id.Format("%u", static_cast<unsigned>(m_threadId));
    const StringA text = "ThreadID=" + id.SQuote() + " Msg=" + GetMessage_();
    stream->Write(text.c_str(), text.Length());
}

void ThrowException_NoReservedConnectionV(std::uint32_t threadId, const char* format,
                                          platform::FormatArgs args)
{
    Faulter::ThrowInformativeException(Faulter::ExceptionInfoPtr(
        new NoReservedConnectionErrorInfo(threadId, StringA::_FormatV(format, args))));
}

// ---- the scoped reservation --------------------------------------------------------

ReserveConnectionForThread::ReserveConnectionForThread(const Holdwell::CoPtr<IConnectionProvider>& provider)
    : m_provider(provider)
{
    m_provider->ReserveConnectionForThread();
}

ReserveConnectionForThread::~ReserveConnectionForThread()
{
    LogFailure([this] { m_provider->ReleaseConnectionForThread(); });
}

} // namespace Tablora
