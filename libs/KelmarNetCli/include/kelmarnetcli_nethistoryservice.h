// The history service of a client session (KelmarDoc::HistoryService): the snapshots
// stay on the document server, and every operation becomes requests to it. The
// service keeps one history table object per document table (NetHistoryBlobTable) in
// a cache by table name; the records that come back belong to those tables.
//
// Tables register in the cache under their upper-case name, and a look-up folds the
// name it is given in the same way: a definition whose table name is in lower or
// mixed case finds its table, and the server is asked once per service whether the
// history table exists. The service also keeps the addresses of every table it made,
// cached or not; when it is destroyed it takes itself out of each of them, so that a
// table someone still holds raises the null-pointer error on its next use rather than
// follow a pointer to a service that is gone.
//
// The service takes no lock: one thread at a time uses a session's history.
#pragma once

#include <kelmarnetcli_nethistoryblobtable.h>

#include <kelmardoc_interfaces.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_MemPtr.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <Loomer_MTRefObject.h>
#include <vosk_HashTables.h>
#include <vosk_NameAttribute.h>

#include <vector>

namespace KelmarNetCli {

class NetConnection;
class SessionBase;

class NetHistoryService : public virtual Loomer::MTRefObject, public KelmarDoc::HistoryService
{
public:
    using DocKey = KelmarDef::DocKey;
    using TablePtr = NetHistoryBlobTablePtr;
    using DocumentDefPtrC = Holdwell::CoPtrC<KelmarDef::IDocumentDef>;

    // The session owns the service and outlives it; a null session is the assertion
    // error "m_pSession != NULL". Thread-safe exactly when the session is.
    explicit NetHistoryService(SessionBase* session);
    // Takes itself out of every table it made, then lets go of the cache.
    ~NetHistoryService() override;

    // ---- the document layer's history service
    // The table name goes out unchanged; an empty one clears every table's history.
    void ClearHistory(const String& tableName) const override;
    // The server knows no clear of one document: "Function NetHistoryService::
    // ClearHistory is not implemented".
    void ClearHistory(const DocKey& key) const override;
    void ClearHistoryBeforeDate(const Chronel::DateTime& date, const String& tableName) const override;
    // "Function NetHistoryService::ClearHistoryBeforeDate is not implemented".
    void ClearHistoryBeforeDate(const DocKey& key, const Chronel::DateTime& date) const override;
    // 0 when the request came back without a count.
    int GetDocumentHistoryCount(const DocKey& key) const override;
    // A record of another class raises the smart pointer's invalid-cast error, an
    // empty one the null-pointer error.
    Holdwell::AutoPtr<KelmarDoc::PersistentDocument>
    GetDocumentFromHistoryBlob(Holdwell::AutoPtr<KelmarDoc::HistoryBlob> snapshot) override;
    // Empty when the server knows no snapshot of that id.
    Holdwell::AutoPtr<KelmarDoc::PersistentDocument>
    GetDocumentFromHistoryBlob(DocumentDefPtrC documentDef, const Vexbind::COMID& snapshotID) override;
    // The caller's collection is emptied, then filled in the server's order (the
    // flag goes to the server; the client does not sort). True when a record came.
    bool GetHistory(vosk::InserterT<const Holdwell::AutoPtr<KelmarDoc::HistoryBlob>&>& out, const DocKey& key,
                    bool reverseOrder) override;
    bool GetHistory(vosk::InserterT<const Holdwell::AutoPtr<KelmarDoc::HistoryInfo>&>& out, const DocKey& key,
                    bool reverseOrder) override;
    bool GetHistoryBlob(const DocKey& key, const Chronel::DateTime& date,
                        Holdwell::AutoPtr<KelmarDoc::HistoryBlob>& out) override;

    // ---- the session and its connection
    // Called by the session as it ends: a holder of the service that outlives it gets
    // the assertion error "m_pSession != NULL" rather than a pointer to a freed session.
    void DetachSession() { m_pSession.Reset(); }
    Holdwell::AutoPtr<SessionBase> GetSession() const;
    Holdwell::AutoPtr<NetConnection> GetConnection();
    Holdwell::AutoPtrC<NetConnection> GetConnection() const;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetDefinitionSet() const;

    // ---- the tables
    // The definition of the key's type (its first eight characters without trailing
    // blanks); a type the definitions lack raises the document layer's error.
    DocumentDefPtrC GetDocumentDefFromKey(const DocKey& key) const;
    // The cached table of the name (folded to upper case), made and cached on a miss.
    TablePtr GetHistoryBlobTable(String name);
    TablePtr GetHistoryBlobTable(DocumentDefPtrC documentDef);
    TablePtr GetHistoryBlobTableFromKey(const DocKey& key);

private:
    friend class NetHistoryBlobTable;
    using Cache = vosk::HashTableT<TablePtr, vosk::HashTableTraits_ByAttr<TablePtr, vosk::Attribute_Name<0>>>;

    // Called by the tables: the cache (an entry of the same name already there stays)
    // and the list of the tables whose service this is.
    void Register_(const TablePtr& table);
    void Unregister_(const NetHistoryBlobTable& table);
    void Adopt_(NetHistoryBlobTable* table);
    void Forget_(const NetHistoryBlobTable* table);

    Holdwell::MemPtr<SessionBase> m_pSession;
    Cache m_Tables;
    std::vector<NetHistoryBlobTable*> m_Made;
};

using NetHistoryServicePtr = Holdwell::AutoPtr<NetHistoryService>;

} // namespace KelmarNetCli
