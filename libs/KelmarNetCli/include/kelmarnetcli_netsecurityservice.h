// The security service of a client session. The server evaluates the access-control
// lists; the client keeps what the server reported for each document it asked about
// (the user's and everybody's access, and whether the user may change permissions):
// at most one record per document key, filled by FindDocumentSecurityData and by the
// document service's look-up of a document's lock information, and dropped when the
// document is saved, when the session logs off or when its caches are discarded.
//
// A record in the cache answers without a request; the first record of a key stays
// until it is dropped, a later one for the same key is not kept.
#pragma once

#include <kelmardoc_interfaces.h>
#include <kelmardoc_persistentdocument.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_MemPtr.h>
#include <Holdwell_RefObject.h>
#include <KelmarDef_Keys.h>
#include <KelmarNetBase_NetDocumentAccessPermissions.h>
#include <vosk_HashTables.h>
#include <vosk_HashTraits.h>

namespace KelmarNetCli {

class NetConnection;
class SessionBase;

// Made as Holdwell::AutoObjectBase<NetSecurityService>; owned by its session.
class NetSecurityService : public Holdwell::RefObject, public KelmarDoc::SecurityService
{
public:
    using DocKey = KelmarDef::KeyT<KelmarDef::DocKeyTraits>;
    using PermissionsPtr = Holdwell::AutoPtr<KelmarNet::NetDocumentAccessPermissions>;

    // The session owns the service and is kept without a reference; an empty one is
    // the assertion "pSession != NULL".
    explicit NetSecurityService(SessionBase* session);
    virtual ~NetSecurityService();

    // Empties the cache.
    void DiscardCache() const override;
    // Drops the key's record (InvalidateCachedSecurityInfo_ without its answer).
    void InvalidateCachedSecurityInfo(const DocKey& key) const override;
    // The owning session; an empty back pointer is the assertion "m_pSession != NULL".
    Holdwell::AutoPtr<KelmarDoc::Session> GetSession() override;
    Holdwell::AutoPtrC<KelmarDoc::Session> GetSession() const override;

    // Drops the key's record: true when there was one.
    bool InvalidateCachedSecurityInfo_(const DocKey& key) const;
    // The cached record of the key, without a request. Otherwise, on the session's
    // connection (none: false, `permissions` empty), "GetDocumentAccessInfo" with its
    // errors raised (a failure reported without raising: false); its lock record goes
    // to the session's document service, its permissions into the cache and to the
    // caller. A raised error leaves the cache as it was.
    bool FindDocumentSecurityData(const DocKey& key, PermissionsPtr& permissions) const;
    // Keeps the record unless the cache holds one of its key already (that one stays).
    // An empty record is the assertion "!pPermissions.IsEmpty()".
    void AddDocumentPermissions(const PermissionsPtr& permissions) const;
    // The session's work after a save: the saved document's record dropped; nothing
    // for an empty pointer.
    void DoAfterSaveDocument(KelmarDoc::PersistentDocumentPtr document);
    // The session's logoff: the cache emptied.
    void DoAfterLogoff();
    // The session's current connection, possibly empty.
    Holdwell::AutoPtr<NetConnection> GetConnection() const;

private:
    using Cache = vosk::HashTableT<PermissionsPtr, vosk::HashTableTraits_ByKey<PermissionsPtr>>;

    mutable Cache m_Permissions;
    Holdwell::MemPtr<SessionBase> m_pSession;
};

} // namespace KelmarNetCli
