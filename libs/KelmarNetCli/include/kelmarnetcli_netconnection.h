// The client's link to one document server for one logged-on session: it logs on
// from a connection string, owns the HTTP client every request of the session
// travels through, adds the session and version headers to each request and checks
// the server's version on each answer, writes the packet log, keeps the server
// session alive, decides what a failed response means for the connection, and logs
// off.
//
// Connection string keys (compared as Lexmoor::ConnectionString compares them):
//
//   "User ID"         the user; required, taken out before the HTTP client sees the string
//   "Password"        the logon's password text; taken out as well
//   "Host"            the server (URL or host name, optional port); required
//   "ConnTimeout"     ms; "1800000" (30 minutes) when absent
//   "ReceiveTimeout"  ms; the connection's "ConnTimeout" when absent, so that a long
//                     request is not taken for a server that does not respond
//   "ProxyServer"     a web proxy, with "ProxyPort" (read with automatic radix; the
//                     HTTP default 80 when missing or no number)
//   anything else     passed to the HTTP client
//
// Packet log: each request and answer as the HTTP layer writes it, after a line
//   [ <date time>, sending http request ]      or   [ <date time>, received http response ]
// The logon's "Password" and, in a dynamic request, the values of the parameters
// "Password", "OldPassword" and "NewPassword" are masked as "********"; a new log file
// is readable by its owner alone. Without a time stamp one file grows over the
// sessions; with it every switch-on starts a file whose name carries the time.
//
// A connection belongs to the thread that creates it: its keep-alive timer ticks on
// that thread's message queue, between other work (KeepAlive lets a long operation
// pass pending ticks). Nothing is locked.
#pragma once

#include <Chronel_TimeSpan.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_DPtr.h>
#include <Holdwell_RefObject.h>
#include <Lexmoor_ConnectionString.h>
#include <Loomer_Timer.h>
#include <Streams_FileTypedStreams.h>
#include <Textura_String.h>
#include <Vexbind_COMID.h>
#include <wirely_httpclient.h>

#include <cstdint>

namespace KelmarDoc {
class ConnectionDef;
}

namespace KelmarNetCli {

class HttpClientEvents;
class NetConnectionService;
class SessionBase;

void Delete_HttpClientEvents(const HttpClientEvents* events);

enum CloseConnectionReason : std::int32_t
{
    crNormal = 0,                    // the client closes the connection itself
    crNotLoggedOn = 1,               // the server does not know the session (code 17)
    crServerDoesNotRespond = 2,      // a network failure on a direct connection
    crProxyServerDoesNotRespond = 3, // a network failure through a proxy
};

// Made as Holdwell::AutoObject<NetConnection, Holdwell::RefObject>.
class NetConnection : public virtual Holdwell::RefObjectBase
{
public:
    // The service may be null. The connection starts closed.
    explicit NetConnection(NetConnectionService* pService);
    virtual ~NetConnection();

    void Open(Lexmoor::ConnectionString connectionString,
              const Textura::StringT<char16_t>& authenticationMethod);
    void Open(const Lexmoor::ConnectionString& connectionString, const Textura::StringT<char16_t>& user,
              const Textura::StringT<char16_t>& password,
              const Textura::StringT<char16_t>& authenticationMethod);
    void Open(KelmarDoc::ConnectionDef definition);
    // With a connection service the closure is reported to it; without one a reason
    // other than crNormal raises the matching client error (12, 27 or 17) once the
    // connection is closed.
    void Close(CloseConnectionReason reason);

    bool IsOpen() const { return m_bOpen; }
    // Open with the session of a finished logon and not closing: a network failure of its
    // requests ends a logged-on session. A logon still under way, or the logoff request of
    // a closing connection, is not.
    bool IsEstablished() const { return m_bOpen && !m_bClosing && !m_SessionID.IsEmpty(); }
    Vexbind::COMID GetSessionID() const { return m_SessionID; }
    Vexbind::COMID GenerateRequestID() const;
    // The service that owns the connection, and its session; empty without a service.
    Holdwell::AutoPtr<NetConnectionService> GetConnectionService() const;
    Holdwell::AutoPtr<SessionBase> GetSession();
    Holdwell::AutoPtrC<SessionBase> GetSession() const;
    void SetNetConnectionService(NetConnectionService* pService) { m_pConnectionService = pService; }
    Holdwell::CoPtr<Wirely::IHttpClient> GetHttpClient() const { return m_pHttpClient; }
    Textura::StringT<char16_t> GetDefaultAuthenticationMethod() const;
    int GetDefaultPortNumber() const { return 100; }

    void SetKeepAliveInterval(const Chronel::TimeSpan& interval);
    Chronel::TimeSpan GetKeepAliveInterval() const;
    // Off and on again, which restarts the interval (nothing while it is off).
    void ResetKeepAliveTimer();
    void KeepAliveTimer_Timer(Loomer::ITimer* timer);
    void SendKeepAliveRequest();
    // Lets pending ticks of the keep-alive timer run now.
    void KeepAlive() const;
    void _ClientRequestExecutionBegin() const;
    void _ClientRequestExecutionEnd() const;

    // What a failure of reading a response means for the connection: may close it and
    // may raise; `code` and `message` come back as the request keeps them. The
    // session's own handling runs first when this is the connection its service holds.
    void HandleReadResponseException(Faulter::ExceptionInfoPtr pXInfo, bool raise, int& code,
                                     Textura::StringT<char>& message) const;

    bool GetConnectionBroken() const { return m_bConnectionBroken; }
    void SetConnectionBroken(bool value);

    // Name and time-stamp flag change only while the log file is closed.
    void _SetLogFileName(const Textura::StringT<char16_t>& name);
    void _SetLogFileTimeStamp(bool value);
    void _SetLoggingEnabled(bool value);
    bool _GetLoggingEnabled() const { return m_bLoggingEnabled; }
    const Textura::StringT<char16_t>& _GetLogFileName() const { return m_strLogFileName; }
    bool _GetLogFileTimeStamp() const { return m_bLogFileTimeStamp; }

private:
    friend class HttpClientEvents;
    // The packet log's file while logging is on; else empty.
    Streams::FileTextWriteStreamT<char>* LogStream_() const;
    void Close_(CloseConnectionReason reason) const;

    Holdwell::DPtr<HttpClientEvents, Holdwell::DeleteFunc<HttpClientEvents, &Delete_HttpClientEvents>>
        m_pEvents;
    Holdwell::CoPtr<Wirely::IHttpClient> m_pHttpClient;
    bool m_bOpen = false;
    // While Close sends the logoff request: a closure that request's failure asks for is
    // the one already under way.
    bool m_bClosing = false;
    Vexbind::COMID m_SessionID;
    bool m_bLoggingEnabled = false;
    bool m_bLogFileTimeStamp = false;
    bool m_bCode24Reported = false;
    Textura::StringT<char16_t> m_strLogFileName;
    Holdwell::CoPtr<Streams::FileTextWriteStreamT<char>> m_PacketLogStream;
    Holdwell::CoPtr<Loomer::ITimer> m_pKeepAliveTimer;
    mutable bool m_bRequestExecuting = false;
    NetConnectionService* m_pConnectionService;
    Textura::StringT<char> m_strLastKeepAliveError;
    bool m_bConnectionBroken = false;
};

using NetConnectionPtr = Holdwell::AutoPtr<NetConnection>;

// Made on a connection that needs no service (tests, tools).
NetConnectionPtr CreateNetConnection(NetConnectionService* pService = nullptr);

} // namespace KelmarNetCli
