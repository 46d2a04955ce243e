// The connection pool: the threads of one process share at most `maximum`
// connections to one database. Connections open lazily, one at a time; idle ones
// wait on a stack (the one returned last goes out first); a thread's reservation
// binds one connection to it until its last release, and GetConnection hands that
// connection to whatever code on the thread asks. All connections log into the
// pool's one log file ("SQL.log" unless renamed) through their OnLog handlers, carry
// the pool's owner and schema names and log settings, and run the session commands
// when they open.
//
// A connection whose statement failed because the connection broke (it no longer
// passes its validation query) is restored through its OnError handler on the
// failing thread: rolled back, closed and opened again, after which the statement
// runs again. Attempts pause 100 ms, doubling up to 5 s, and end after the restore
// time limit (60 s unless set) or at Logoff; then the error handler hears "Failed to
// restore connection to the database." and the statement's error reaches its caller.
// While it is restored a connection keeps its place under the maximum.
//
// Locks: the hand-out lock (one thread at a time obtains a connection) is always
// taken before the pool lock; nobody waits for a returned connection or opens one
// while holding the pool lock.
#pragma once

#include "Tablora_Errors.h"
#include "Tablora_Interfaces.h"

#include <Holdwell_ComObj.h>
#include <Holdwell_RefDataPtr.h>
#include <vosk_Arrays.h>
#include <vosk_Closures.h>

#include <platform/format.h>

#include <cstdint>

namespace Tablora {

// Told a message of the pool: restores for the log handler, failed restores for the
// error handler. Called on the restoring thread.
using PoolMessageHandler = vosk::ClosureT<void(const String&)>;

using SessionCommands = Holdwell::RefDataPtr<vosk::ArrayT<String>>;

struct IConnectionPool : public IUnknown
{
    // The calling thread's reserved connection and true; false and an empty pointer
    // without a reservation.
    virtual bool FindReservedConnection(Holdwell::CoPtr<IConnection>& connection) const = 0;
    virtual void FlushLogFile() = 0;
    // Raises NoReservedConnectionErrorInfo ("Cannot find reserved connection.") on a
    // thread without a reservation.
    virtual Holdwell::CoPtr<IConnection> GetConnection() const = 0;
    virtual int GetConnectionCount() const = 0;
    virtual String GetDBOwnerName() const = 0;
    virtual String GetDBSchemaName() const = 0;
    // Of any one connection; the pool must hold one.
    virtual DriverType GetDriverType() const = 0;
    virtual String GetEffectiveLogFileName() const = 0;
    virtual PoolMessageHandler GetOnError() const = 0;
    virtual PoolMessageHandler GetOnLog() const = 0;
    // In milliseconds.
    virtual std::uint32_t GetRestoreTimeLimit() const = 0;
    // While a restore runs or the pool holds a connection.
    virtual bool IsLoggedOn() const = 0;
    // Rolls back and closes every connection and forgets the logon, the reservations
    // and the owner and schema names; a running restore gives up.
    virtual void Logoff() = 0;
    // Every connection of the pool, and each one it opens later until the next Logon,
    // waits for no other session's lock (IConnection::SetLockWaitsCancelled): what a
    // stopping server runs still gives up at once.
    virtual void CancelLockWaits() = 0;
    // Logs off, then opens the first connection (free afterwards). An empty list of
    // session commands empties the pool's.
    virtual void Logon(const Lexmoor::ConnectionString& connectionString,
                       SessionCommands sessionCommands) = 0;
    // A free or new connection for the caller alone, until ReturnConnection. Waits up
    // to the wait time when the maximum is open and none is free (a connection given
    // back, or the place of one dropped, ends the wait), then raises
    // "Maximum number of opened connections reached. Cannot create a new connection.".
    virtual Holdwell::CoPtr<IConnection> ObtainConnection() = 0;
    // Ends one level of the thread's reservation; at the last, a connection the pool
    // obtained for it goes back to the pool. `connection`, when given, must be the
    // reserved one.
    virtual void ReleaseConnectionForThread(const Holdwell::CoPtr<IConnection>& connection) = 0;
    // Starts or deepens the thread's reservation; without a reservation and without
    // `connection`, the pool obtains one (which may wait and raise as ObtainConnection).
    virtual void ReserveConnectionForThread(const Holdwell::CoPtr<IConnection>& connection) = 0;
    // A closed connection leaves the pool; the thread's reserved one stays reserved.
    virtual void ReturnConnection(const Holdwell::CoPtr<IConnection>& connection) = 0;
    virtual void SetDBOwnerName(const String& name) = 0;
    virtual void SetDBSchemaName(const String& name) = 0;
    virtual void SetLogFileName(const String& name) = 0;
    virtual void SetLogFileTimeStampEnabled(bool enabled) = 0;
    virtual void SetLoggingEnabled(bool enabled) = 0;
    virtual void SetLogParamValues(bool enabled) = 0;
    virtual void SetOnError(const PoolMessageHandler& handler) = 0;
    virtual void SetOnLog(const PoolMessageHandler& handler) = 0;
    virtual void SetRestoreTimeLimit(std::uint32_t milliseconds) = 0;

protected:
    ~IConnectionPool() = default;
};

// A new pool, logged off, that opens at most `maximumConnections` and lets an
// obtaining thread wait `waitMilliseconds` for a returned one.
Holdwell::CoPtr<IConnectionPool> CreateConnectionPool(int maximumConnections, int waitMilliseconds);

// One thread's reservation: its connection, how often it was reserved, and whether
// the pool obtained the connection for it (else the caller brought it).
class ConnectionAdapter : public Holdwell::UnknownImplBase
{
public:
    ConnectionAdapter(const Holdwell::CoPtr<IConnection>& connection, bool owned)
        : m_connection(connection), m_owned(owned)
    {}

    const Holdwell::CoPtr<IConnection>& GetConnection() const { return m_connection; }
    int GetReservationCount() const { return m_reservations; }
    bool IsOwned() const { return m_owned; }
    // The count after the change.
    int AddReservation() { return ++m_reservations; }
    int RemoveReservation() { return --m_reservations; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    Holdwell::CoPtr<IConnection> m_connection;
    int m_reservations = 1;
    bool m_owned;
};

// Raised when a thread asks for its reserved connection and has none: an error of
// the database layer that names the thread. Writes ThreadID='<id>' Msg=<message>.
class NoReservedConnectionErrorInfo : public DBExceptionInfo
{
public:
    NoReservedConnectionErrorInfo(std::uint32_t threadId, const StringA& message)
        : DBExceptionInfo(message), m_threadId(threadId)
    {}

    void Write(Faulter::WriteStreamPtr stream) const override;

    std::uint32_t GetThreadID() const { return m_threadId; }
    StringA GetMessage_() const { return StringA(GetMessage(), GetMessageLength()); }

private:
    std::uint32_t m_threadId;
};

[[noreturn]] void ThrowException_NoReservedConnectionV(std::uint32_t threadId, const char* format,
                                                       platform::FormatArgs args);

template <class... A>
[[noreturn]] void ThrowException_NoReservedConnection(std::uint32_t threadId, const char* format,
                                                      const A&... args)
{
    ThrowException_NoReservedConnectionV(threadId, format, platform::PackedFormatArgs<A...>(args...).args());
}

// A reservation of the calling thread's connection for the life of the object.
class ReserveConnectionForThread
{
public:
    explicit ReserveConnectionForThread(const Holdwell::CoPtr<IConnectionProvider>& provider);
    // Releases; what the release raises goes to the error logger.
    ~ReserveConnectionForThread();
    ReserveConnectionForThread(const ReserveConnectionForThread&) = delete;
    ReserveConnectionForThread& operator=(const ReserveConnectionForThread&) = delete;

private:
    Holdwell::CoPtr<IConnectionProvider> m_provider;
};

} // namespace Tablora

PLATFORM_DEFINE_UUID(Tablora::IConnectionPool, 0xD410CDC7, 0x8770, 0x4320, 0xAE, 0xFA, 0xBA, 0x1F, 0x0F, 0x22,
                     0xB4, 0x1E);
PLATFORM_DEFINE_UUID(Tablora::ConnectionAdapter, 0x3B1E8F52, 0x6C0A, 0x4D7E, 0x9A, 0x41, 0x5E, 0x2B, 0x8C,
                     0x77, 0x10, 0xD3);
