// The history service of an SQL session (KelmarDoc::HistoryService): it finds the
// history table object of a document definition, a document key or a master table
// name, keeps those objects for the life of the session, and answers the document
// layer by forwarding to them. The document service takes its snapshots through the
// object of a definition; the document server reads snapshots by id through the
// object of the table name a request names.
//
// The cache holds one object per master table, under its name in upper case; a name
// in any case finds it. The document server's response threads share one service,
// so the cache is guarded by a mutex (enabled exactly when the session is
// thread-safe), which is held while a missing object is made: two threads asking
// for one new name get one object, and the catalogue is asked once. The table
// objects and entries take no lock of their own.
#pragma once

#include <kelmardb_dbhistoryblobtable.h>

#include <kelmardoc_interfaces.h>

#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_MemPtr.h>
#include <Holdwell_MultiThreading.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <Loomer_MTRefObject.h>
#include <Tablora_Interfaces.h>
#include <vosk_HashTables.h>
#include <vosk_NameAttribute.h>

#include <functional>

namespace KelmarDB {

class DBSessionBase;

class DBHistoryService : public virtual Loomer::MTRefObject, public KelmarDoc::HistoryService
{
public:
    using DocKey = KelmarDef::DocKey;
    using TablePtr = Holdwell::AutoPtr<DBHistoryBlobTable>;
    using TablePtrC = Holdwell::AutoPtrC<DBHistoryBlobTable>;
    using DocumentDefPtrC = Holdwell::CoPtrC<KelmarDef::IDocumentDef>;

    // The session owns the service and outlives it; a null session is the assertion
    // error "m_pSession != NULL". The count and the mutex are thread-safe exactly
    // when the session is.
    explicit DBHistoryService(DBSessionBase* session);
    // Lets go of the cached objects; one that a caller still holds must no longer
    // be used.
    ~DBHistoryService() override;

    // ---- the document layer's history service
    // An empty name: every document type of the session's definition set, in the
    // set's order (types without a history table are passed over). Otherwise a
    // document definition's ID (standing for its master table) or a master table
    // name.
    void ClearHistory(const String& documentDefID) const override;
    // The snapshots of that one document.
    void ClearHistory(const DocKey& key) const override;
    void ClearHistoryBeforeDate(const Chronel::DateTime& date, const String& documentDefID) const override;
    void ClearHistoryBeforeDate(const DocKey& key, const Chronel::DateTime& date) const override;
    // The key forms look up the table of the key's document type, which raises the
    // document layer's missing-definition error for a type the definitions lack.
    int GetDocumentHistoryCount(const DocKey& key) const override;
    // An entry of another back end raises the smart pointer's invalid-cast error.
    Holdwell::AutoPtr<KelmarDoc::PersistentDocument>
    GetDocumentFromHistoryBlob(Holdwell::AutoPtr<KelmarDoc::HistoryBlob> snapshot) override;
    // Empty for an id without a snapshot.
    Holdwell::AutoPtr<KelmarDoc::PersistentDocument>
    GetDocumentFromHistoryBlob(DocumentDefPtrC documentDef, const Vexbind::COMID& snapshotID) override;
    bool GetHistory(vosk::InserterT<const Holdwell::AutoPtr<KelmarDoc::HistoryBlob>&>& out, const DocKey& key,
                    bool newestFirst) override;
    bool GetHistory(vosk::InserterT<const Holdwell::AutoPtr<KelmarDoc::HistoryInfo>&>& out, const DocKey& key,
                    bool newestFirst) override;
    bool GetHistoryBlob(const DocKey& key, const Chronel::DateTime& date,
                        Holdwell::AutoPtr<KelmarDoc::HistoryBlob>& out) override;

    // ---- the table objects
    // The cached object of the master table, made and cached on first use.
    TablePtr GetHistoryBlobTable(const String& tableName);
    TablePtrC GetHistoryBlobTable(const String& tableName) const;
    TablePtr GetHistoryBlobTable(const DocumentDefPtrC& documentDef);
    TablePtrC GetHistoryBlobTable(const DocumentDefPtrC& documentDef) const;
    TablePtr GetHistoryBlobTableFromKey(const DocKey& key);
    TablePtrC GetHistoryBlobTableFromKey(const DocKey& key) const;
    // The definition of the key's type, through the document layer's look-up.
    DocumentDefPtrC GetDocumentDefFromKey(const DocKey& key) const;

    // ---- the session
    Holdwell::AutoPtr<DBSessionBase> GetSession();
    Holdwell::AutoPtrC<DBSessionBase> GetSession() const;
    Holdwell::CoPtr<Tablora::IConnection> GetConnection();
    Holdwell::CoPtrC<Tablora::IConnection> GetConnection() const;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetDefinitionSet() const;

private:
    friend class DBHistoryBlobTable;
    using Cache = vosk::HashTableT<TablePtr, vosk::HashTableTraits_ByAttr<TablePtr, vosk::Attribute_Name<0>>>;

    // The cached object of the upper-case name, made on a miss.
    TablePtr Table_(const String& tableName) const;
    // The table object for a name that the clear operations take: a document
    // definition's ID stands for its master table.
    TablePtr TableForName_(const String& name) const;
    // Every table object of the definition set's document types, in its order.
    void ForEachDocumentTable_(const std::function<void(const DBHistoryBlobTable&)>& action) const;
    // Called by the table objects as they join and leave the cache; an entry of
    // the same name already there stays.
    void Register_(const TablePtr& table);
    void Unregister_(const DBHistoryBlobTable& table);

    DBSessionBase* m_pSession;
    mutable Holdwell::ThreadMutex m_Mutex;
    mutable Cache m_Tables;
    // The name Table_ was last given and its upper-case form: a session's saves ask
    // for the tables of a few types over and over. Guarded by m_Mutex.
    mutable String m_LastGivenName;
    mutable String m_LastUpperName;
};

} // namespace KelmarDB
