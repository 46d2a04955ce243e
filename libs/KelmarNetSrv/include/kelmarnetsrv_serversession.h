// The session through which the document server answers every request: a session of
// the SQL store (KelmarDB::DBSessionBase, session type 2) whose connection service is
// a pool with one connection reserved per thread (ServerConnectionService), and whose
// service environment answers for the client that the calling thread serves.
//
// The environment makes the session's request-based services, binds the request
// handlers of the named services, tells the back-end libraries who the current user
// is (the client of the thread, or the server's own logon on the server's own
// threads) and which connection the thread works on (the client's transaction
// connection, else the one reserved for the thread) and where its request came from.
// It offers ten interfaces of its own, in this order:
//
//   vosk::IServiceEnvironment, Tablora::IConnectionProvider,
//   Tablora::IDynamicRequestConnectionProvider, KelmarUser::IClientAgent,
//   KelmarUser::IClientAddress, KelmarDoc::IBackendAgent, KelmarDoc::ISession,
//   KelmarDef::ILogonEvents, KelmarNetSrv::IServerSession, KelmarNetSrv::IServerLog
//
// The session also carries the server's maintenance (the daily data-log file), the
// notification of the index service after saves, deletions and client changes, and
// the stop of the whole server from inside: 300 ms later, on a timer thread of its own.
//
// Shared by every request thread, the timer threads and the indexer; it has no lock
// of its own, each service guards itself.
#pragma once

#include <KelmarNetSrv_ServerSessionInterfaces.h>
#include <kelmarnetsrv_serverconnectionservice.h>
#include <kelmarnetsrv_serversecurityservice.h>

#include <kelmardb_sessionbase.h>

#include <Chronel_DateTime.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_MemPtr.h>
#include <Holdwell_MultiThreading.h>
#include <Loomer_MTRefObject.h>
#include <Loomer_Timer.h>
#include <Tablora_ConnectionPool.h>
#include <Textura_String.h>
#include <vosk_ServiceEnvironment.h>

#include <platform/com.h>

namespace KelmarNetSrv {

class Server;

// The server log as the session's environment offers it.
struct IServerLog : public IUnknown
{
    // Whether detail lines are wanted (the server's m_bDetailLogEnabled).
    virtual bool IsDetailLogEnabled() const = 0;
    virtual void WriteToServerLog(const Textura::StringT<char16_t>& text) const = 0;
    // Whether the server log has a receiver (the server's IsServerLogEnabled).
    virtual bool IsServerLogEnabled() const = 0;

protected:
    ~IServerLog() = default;
};

class ServerSession : public Loomer::ThreadSafeRefObject, public virtual KelmarDB::DBSessionBase
{
public:
    using String = Textura::StringT<char16_t>;

    // A complete session on the server's definition set, not logged on.
    static Holdwell::AutoPtr<ServerSession> CreateSession(Server* server);

    explicit ServerSession(Server* server);
    // Discards the caches and logs off; what fails there is dropped.
    ~ServerSession() override;

    Holdwell::AutoPtr<ServerSession> Self();
    Holdwell::AutoPtrC<ServerSession> Self() const;

    // 2: the document server's own session.
    int GetSessionType() const override;
    Holdwell::CoPtr<vosk::IServiceEnvironment> GetServices() const override;
    Holdwell::AutoPtr<KelmarDoc::ConnectionService> GetConnectionService() const override;
    Holdwell::AutoPtr<KelmarDoc::DocumentService> GetDocumentService() const override;
    Holdwell::AutoPtr<KelmarDoc::SecurityService> GetSecurityService() const override;
    Holdwell::AutoPtr<ServerConnectionService> GetConnectionService_() const { return m_pConnectionService; }
    // The security service as the server's, with its authentication methods.
    Holdwell::AutoPtr<ServerSecurityService> GetSecurityService_() const;

    // The null-data error without a server.
    Holdwell::CoPtr<Server> GetServer() const;
    // The same two without a reference, for the path of every reservation, which
    // eight threads at once would otherwise run through the same counters: the
    // session holds the connection service for its life, the server the session.
    Server& Server_() const;
    ServerConnectionService& ConnectionService_() const { return *m_pConnectionService.Get(); }
    void WriteToServerLog(const String& text) const;

    // The base's services, the connection service, the document service, the
    // security service; then the time-range checks go off.
    void AfterConstruction() override;
    virtual Holdwell::AutoPtr<KelmarDoc::DocumentService> CreateDocumentService();
    void DoAfterDeleteDocument(DocumentDefPtrC documentDef, DocKey key) override;
    void DoAfterSaveDocument(KelmarDoc::PersistentDocumentPtr document) override;

    // Tells the index service how the number of clients changed.
    void DoClientTokensChanged(int oldCount, int newCount);
    // The routine check's work: a data-log file of a day before today or after
    // tomorrow is closed and today's started; the indexer's failures are handled.
    void PerformMaintenanceTasks();
    // The journal entries a replica has not seen, merged into one new data-log file
    // (connection definition "$DBMS$") in the temporary folder: from the data-log
    // files of the journal's folder last written at or after `since` (every one when
    // it is zero), read in the order of their names, the deletions and the saves
    // newer than `since` (every one when it is zero; saves of unlocked or read-only
    // documents only otherwise) of documents the calling client may read, a lock
    // change as a save of the stored document with the new lock, no status changes.
    // The journal being written stays closed, under its lock, for the whole run.
    // `lastTime` becomes the time stamp of the last entry read, `fileName` the file,
    // which the caller deletes. False, and no file left, when the folder is missing,
    // no file qualifies or nothing was written; a failure leaves no file either.
    bool GetConsolidatedDataLog(const Chronel::DateTime& since, String& fileName,
                                Chronel::DateTime& lastTime) const;
    // Stops the indexer thread, waiting up to `timeout` ms.
    void StopAllThreads(unsigned long timeout);
    // Stops the server 300 ms later on the stop timer's thread; calls before the
    // stop ran make one stop.
    void StopServerAsyncronously();
    void AsyncStopServerTimer_OnTimer(Loomer::ITimer* timer);
    // A stop asked for and not yet run is dropped (a new start begins with none).
    void CancelStopServerAsyncronously_();
    // The server goes: no stop runs after this returns, and none later.
    void DetachServer_();

private:
    // Released in the reverse order.
    Holdwell::MemPtr<Server> m_pServer;
    Holdwell::CoPtr<vosk::IServiceEnvironment> m_pServices;
    Holdwell::AutoPtr<ServerConnectionService> m_pConnectionService;
    Holdwell::AutoPtr<KelmarDoc::DocumentService> m_pDocumentService;
    Holdwell::AutoPtr<KelmarDoc::SecurityService> m_pSecurityService;
    Holdwell::CoPtr<Loomer::IThreadTimer> m_pStopTimer;
    Holdwell::ThreadMutex m_StopTimerLock;
    bool m_bDetaching = false;
};

} // namespace KelmarNetSrv

PLATFORM_DEFINE_UUID(KelmarNetSrv::IServerLog, 0x44A910F0, 0x9CF8, 0x4690, 0xAA, 0x4E, 0x37, 0x48, 0xCE, 0xAC,
                     0x2F, 0xF1);
