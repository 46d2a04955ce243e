// The client session: a document-layer session whose services send requests to a
// document server. CreateSession makes it complete; the caller gives it a connection
// definition and a definition set and logs it on (KelmarDoc::Session::Logon), or hands
// its connection service an opened connection (SetNetConnection) and announces the
// logon to the environment's KelmarDef::ILogonEvents itself.
//
// AfterConstruction makes, in this order: the services of the session base (see
// kelmarnetcli_sessionbase.h), the service environment with its members, and the
// document service (a NetDocumentService).
//
// The environment answers, in this order of interface ids (the first match wins):
// the environment itself (vosk::IServiceEnvironment, Wirely::IHttpClientProvider,
// KelmarUser::IClientAgent, KelmarDoc::ISession, KelmarNetCli::IConnectionProvider),
// the event source, the definition set (none before one is set), the data-log,
// dynamic-request, dynamic-services, user, transaction, remote key, key, key
// generator (the remote key service), index, thesaurus, document lookup, document
// reference, access-control and template services; any other id E_NOINTERFACE.
//
// Used by one thread at a time; no locks, single-thread counts.
#pragma once

#include <kelmarnetcli_netconnection.h>
#include <kelmarnetcli_sessionbase.h>

#include <kelmardoc_document.h>

#include <Chronel_DateTime.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_RefObject.h>
#include <Streams_Interfaces.h>
#include <Textura_String.h>
#include <vosk_ServiceEnvironment.h>

#include <platform/com.h>

namespace KelmarNetCli {

// The current connection of a client session, as its environment offers it.
struct IConnectionProvider : public IUnknown
{
    // Possibly empty.
    virtual NetConnectionPtr GetConnection() = 0;

protected:
    ~IConnectionProvider() = default;
};

class Session : public Holdwell::RefObject,
                public virtual Holdwell::RefObjectBase,
                public virtual KelmarDoc::Session,
                public virtual SessionBase
{
public:
    // A new session with all its services, logged off; an error of a factory releases
    // what was made and passes on.
    static Holdwell::AutoPtr<Session> CreateSession();

    Session();
    // Discards the session data and logs off in one guard, then lets go of the document
    // service and the environment (its members in the reverse order of making); the
    // session base logs off once more in its own guard. Errors go to the error logger.
    ~Session() override;

    Holdwell::CoPtr<vosk::IServiceEnvironment> GetServices() const override;
    Holdwell::AutoPtr<KelmarDoc::DocumentService> GetDocumentService() const override;
    Holdwell::AutoPtr<SessionBase> Self();
    void AfterConstruction() override;

    // The data log of the changes since `lastSync` into `target`: true with the
    // server's new synchronisation time in `newSync`; false, and the zero time, when
    // the server had nothing new. Request errors are raised.
    bool DownloadDataLog(const Chronel::DateTime& lastSync,
                         Holdwell::CoPtr<Streams::WriteStreamT<Streams::null_t>> target,
                         Chronel::DateTime& newSync) const;
    // True when the server sent a newer definition file and `fileName` was replaced.
    bool DownloadDefinitionSet(const Textura::StringT<char16_t>& fileName) const;
    // Sends a clone of `document` whose creator and owner are the current user, as its
    // compressed XML blob; the document itself is not changed. Request errors are
    // raised.
    void UploadDocument(Holdwell::AutoPtrC<KelmarDoc::Document> document) const;

private:
    Holdwell::CoPtr<vosk::IServiceEnvironment> m_pEnvironment;
    Holdwell::AutoPtr<KelmarDoc::DocumentService> m_pDocumentService;
};

// Whether a service that has only an environment may send the logon request: false
// for no environment, no connection or a broken one. An environment without
// IConnectionProvider raises the unsupported-service error.
bool CanSendLogonRequest(vosk::IServiceEnvironment* environment);
// The same, and false when the environment's session is logged off.
bool CanSendUserRequests(vosk::IServiceEnvironment* environment);

} // namespace KelmarNetCli

PLATFORM_DEFINE_UUID(KelmarNetCli::IConnectionProvider, 0x3C7E2A91, 0x5B04, 0x4F6D, 0x9E, 0x21, 0x7A, 0xC4,
                     0x58, 0x0B, 0xD3, 0x6F);
