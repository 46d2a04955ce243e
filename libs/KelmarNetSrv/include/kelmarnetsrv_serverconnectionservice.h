// The connection service of the server session: a pool of database connections
// shared by every request, task and timer thread of the server. A thread that works
// on the database reserves a connection for itself (Tablora::ReserveConnectionForThread
// over the session's connection provider, or the reservation operations here), works
// on it and gives the reservation back on the same thread.
//
// Logging on opens the pool with the definition's connection string (and the
// session parameters as commands each new connection runs), hands it the owner and
// schema names, checks the permission tables and writes the session's row of
// USERSESSIONS; logging off removes the row and closes the pool. The pool's limits are
// the server's ServerLimits at the time of the logon. An error the pool reports goes
// to the server log and stops the server on another thread; its log messages go to
// the server log.
//
// The pool guards itself; the service adds no lock.
#pragma once

#include <kelmarnetsrv_serverlimits.h>

#include <kelmardb_connectionservice.h>

#include <Holdwell_CoPtr.h>
#include <Loomer_MTRefObject.h>
#include <Tablora_ConnectionPool.h>

namespace KelmarNetSrv {

class ServerSession;

class ServerConnectionService : public Loomer::ThreadSafeRefObject, public KelmarDB::DBConnectionServiceBase
{
public:
    // The pool is made closed; the session owns the service.
    explicit ServerConnectionService(ServerSession* session);
    ~ServerConnectionService() override;

    KelmarDoc::ConnectionDef GetConnDef() const override { return m_ConnDef; }
    void SetConnDef(const KelmarDoc::ConnectionDef& connectionDef) override { m_ConnDef = connectionDef; }
    // The pool is open.
    bool IsLoggedOn() const override;

    // The calling thread's reserved connection; without a reservation the pool's
    // "Cannot find reserved connection." error.
    Holdwell::CoPtr<Tablora::IConnection> GetConnection() override;
    Holdwell::CoPtrC<Tablora::IConnection> GetConnection() const override;
    Holdwell::CoPtr<Tablora::IConnectionPool> GetConnectionPool() const { return m_pConnectionPool; }

    // A connection of the pool reserved for no thread, kept by the caller until
    // ReturnConnection (a client's transaction connection).
    Holdwell::CoPtr<Tablora::IConnection> ObtainConnection() const;
    void ReturnConnection(Holdwell::CoPtr<Tablora::IConnection> connection) const;
    // Any free connection of the pool for the calling thread, and its release.
    void ReserveConnectionForThread() const;
    void ReleaseConnectionForThread() const;
    // The given connection for the calling thread, and its release.
    void ReserveConnectionForThread(Holdwell::CoPtr<Tablora::IConnection> connection) const;
    void ReleaseConnectionForThread(Holdwell::CoPtr<Tablora::IConnection> connection) const;

    String GetEffectiveLogFileName() const override;
    // The database's name of its current user, on a connection reserved meanwhile.
    String SelectCurrentUserName() const override;
    void DoLogFileNameChanged() override;
    void DoLogFileTimeStampEnabledChanged() override;
    void DoLoggingEnabledChanged() override;
    String DoGetDBOwnerName() const override { return m_ConnDef.m_strDBOwner; }
    String DoGetDBSchemaName() const override { return m_ConnDef.m_strDBSchema; }
    Tablora::DriverType DoGetDriverType() const override;
    // Row removed, caches discarded, pool closed, AfterLogoff raised.
    void DoLogoff() override;
    void DoLogParamValuesChanged() override;
    // A failure after BeforeLogon logs off again and passes on; AfterLogon is raised
    // only for a complete logon.
    void PerformLogon(const KelmarDoc::ConnectionDef& connectionDef, bool adminLogon) override;

    // The pool's handlers.
    void ConnectionPool_OnError(const String& text);
    void ConnectionPool_OnLogMessage(const String& text);

private:
    void CheckPool_() const;
    ServerSession* Session_() const;

    Holdwell::CoPtr<Tablora::IConnectionPool> m_pConnectionPool;
    KelmarDoc::ConnectionDef m_ConnDef;
    // The limits the pool was made with.
    ServerLimits m_PoolLimits;
};

} // namespace KelmarNetSrv
