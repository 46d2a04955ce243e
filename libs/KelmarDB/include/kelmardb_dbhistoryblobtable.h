// The history table beside one master table of the SQL store, and every statement
// that touches it. Each row of the history table is a snapshot: a copy of a master
// row as it stood before the document was changed or deleted, with an id, the time
// the snapshot was taken and the user who caused it.
//
//   | column                     | in a snapshot row                               |
//   |----------------------------|-------------------------------------------------|
//   | ID                         | a new Vexbind::COMID's text (36 characters,     |
//   |                            | upper-case hexadecimal and hyphens)             |
//   | SNAPSHOTDATE               | when the snapshot was taken, to the millisecond |
//   | USERID                     | the client user of the session that took it     |
//   | DOCKEY, DOCTITLE, CRDATE,  | copied from the master row by the database      |
//   | CREATORID, CHDATE, BLOB,   |                                                 |
//   | BLOBLEN, BLOBENCODING      |                                                 |
//   | CHANGERID, OWNERID, STATUS | copied where both tables have them (OBJMODEL    |
//   |                            | and OBJMODEL_HIST have none of the three)       |
//   | LOCKDATE                   | not written                                     |
//
// The master table's name comes from definitions or from a client and passes
// Lexmoor's check of SQL names when the object is made; every statement names the
// two tables in braces, so that the connection writes them quoted in its dialect,
// and binds every value. Whether the history table exists is asked once, when the
// object is made; without it snapshots are silently not taken and reads find
// nothing.
//
// Objects are made by Create and registered in their history service's cache; they
// take no lock of their own. Their statements run on the connection the history
// service gives at each call.
#pragma once

#include <kelmardb_dbhistoryblob.h>
#include <kelmardb_dbhistoryinfo.h>

#include <kelmardoc_interfaces.h>
#include <kelmardoc_persistentdocument.h>

#include <Chronel_DateTime.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_MemPtr.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_Keys.h>
#include <Loomer_MTRefObject.h>
#include <Tablora_Interfaces.h>
#include <Tablora_TableDefs.h>
#include <Textura_String.h>
#include <Vexbind_COMID.h>
#include <vosk_Arrays.h>
#include <vosk_Inserters.h>

#include <memory>
#include <mutex>
#include <optional>

namespace KelmarDB {

class DBHistoryService;
class DBSessionBase;
class MasterCommandCache;

class DBHistoryBlobTable : public virtual Loomer::MTRefObject
{
public:
    using String = Textura::StringT<char16_t>;
    using DocKey = KelmarDef::DocKey;
    using HistoryBlobPtr = Holdwell::AutoPtr<KelmarDoc::HistoryBlob>;
    using HistoryInfoPtr = Holdwell::AutoPtr<KelmarDoc::HistoryInfo>;
    using RecordsetPtr = Holdwell::CoPtr<Tablora::IRecordset>;

    // The object for the master table `name`, named in upper case, its history table
    // that name followed by "_HIST"; registered in the service's cache. A null
    // service is the assertion error "pService != NULL"; a name that fails the check
    // of SQL names raises before anything is asked of the database.
    static Holdwell::AutoPtr<DBHistoryBlobTable> Create(DBHistoryService* service, const String& name);
    ~DBHistoryBlobTable() override;

    // ---- snapshots
    // Copies the master row of `key` into the history table in one INSERT ... SELECT
    // inside a transaction of its own (nested in the caller's), so that the content
    // never passes through the program. No snapshot, and no error, without a history
    // table, without a master row, or for a row whose BLOBLEN is 0.
    void CreateHistoryBlob(const DocKey& key);
    // The same for a caller whose own transaction holds the snapshot with the rest of
    // its write and rolls all of it back when any step fails (the save and the delete
    // of a stored document): the copy is one statement, so a nested transaction would
    // add only its savepoint's two round trips.
    void CreateHistoryBlob_(const DocKey& key);
    // The same for a caller that has just read the master row in that transaction and
    // knows whether its BLOBLEN is other than 0 (`stored`), which the snapshot then
    // does not read again; without the answer it reads it as CreateHistoryBlob_ does.
    // The copy runs on `connection`, the one that transaction runs on.
    void CreateHistoryBlobOfReadRow_(const DocKey& key, std::optional<bool> stored,
                                     const Holdwell::CoPtr<Tablora::IConnection>& connection);
    // Every snapshot, and those taken before `date` (one taken exactly then stays).
    void ClearHistory() const;
    void ClearHistoryBeforeDate(const Chronel::DateTime& date) const;
    // The same for the snapshots of one document; nothing for an empty key.
    void ClearHistory(const DocKey& key) const;
    void ClearHistoryBeforeDate(const DocKey& key, const Chronel::DateTime& date) const;

    // ---- reads by key: nothing found for an empty key or without a history table
    // 0 without a statement for an empty key.
    int GetDocumentHistoryCount(const DocKey& key) const;
    // The snapshots of the key in the order of their dates (the newest first with
    // `descending`); `out` is emptied first. False when there is none.
    bool GetHistory(vosk::InserterT<const HistoryBlobPtr&>& out, const DocKey& key, bool descending);
    bool GetHistory(vosk::InserterT<const HistoryInfoPtr&>& out, const DocKey& key, bool descending);
    // The snapshot taken at exactly `date`; `out` is emptied first.
    bool GetHistoryBlob(const DocKey& key, const Chronel::DateTime& date, HistoryBlobPtr& out);
    bool GetLastHistoryDate(const DocKey& key, Chronel::DateTime& out);
    bool GetLastHistoryBlob(const DocKey& key, HistoryBlobPtr& out);

    // ---- reads by id
    bool FindHistoryBlobByID(const Vexbind::COMID& id, Holdwell::AutoPtr<DBHistoryBlob>& out);
    // The stored content; the bytes are emptied and the answer is false without the
    // row. Neither the history table nor the logon is tested first.
    bool GetHistoryBlobBytes(const Vexbind::COMID& id, vosk::ArrayT<unsigned char>& bytes) const;
    bool HistoryBlobExists(const Vexbind::COMID& id) const;
    // The key is emptied when the id is unknown.
    bool HistoryBlobIDToDocKey(const Vexbind::COMID& id, DocKey& key) const;
    // The rebuilt document of the snapshot (DBHistoryBlob::GetDocument); empty for an
    // unknown id.
    Holdwell::AutoPtr<KelmarDoc::PersistentDocument> GetDocumentFromHistoryBlob(const Vexbind::COMID& id);

    // ---- rolling back
    // Writes the snapshot's version back as the document of `key`, in one
    // transaction: the snapshot's document, marked changed, is saved through the
    // session (its rights and lock checks apply) as the stored document when the
    // master row exists (the save snapshots the version rolled away) and as a new
    // document when it was deleted. A clean pooled document of the key is reloaded
    // afterwards. Nothing without a history table. An id that is not in the table
    // raises "Cannot rollback document because document historyBlob with ID=...
    // does not exist", one of another document's snapshot "Cannot rollback document
    // with Key=... to historyBlob with ID=... of document with Key=..."; a failure
    // leaves the rows and the history as they were.
    void RollbackDocument(const DocKey& key, const Vexbind::COMID& id);

    // ---- entries from rows of the history table
    Holdwell::AutoPtr<DBHistoryBlob>
    GetHistoryBlobFromFields(const Holdwell::CoPtrC<Tablora::IFields>& fields);
    Holdwell::AutoPtr<DBHistoryInfo>
    GetHistoryInfoFromFields(const Holdwell::CoPtrC<Tablora::IFields>& fields);

    // ---- the object itself
    // Moves the object from its service's cache to that of `service` (which may be
    // null); the new cache keeps an entry of the same name that it already holds.
    void SetHistoryService(DBHistoryService* service);
    const String& GetName() const { return m_strName; }
    const String& GetHistTableName() const { return m_strHistTableName; }
    bool HistoryTableExists() const { return m_bExists; }
    // The names compared case-sensitively, code unit by code unit.
    int CompareName(const Holdwell::AutoPtrC<DBHistoryBlobTable>& other) const;
    int CompareName(const String& name) const;

    // ---- forwarded to the history service; a table without one raises the
    // null-pointer error
    Holdwell::AutoPtr<DBSessionBase> GetSession();
    Holdwell::AutoPtrC<DBSessionBase> GetSession() const;
    Holdwell::CoPtr<Tablora::IConnection> GetConnection();
    Holdwell::CoPtrC<Tablora::IConnection> GetConnection() const;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetDefinitionSet() const;
    // Raises the document layer's missing-definition error for a type the session's
    // definitions lack.
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> GetDocumentDefFromKey(const DocKey& key) const;

    Holdwell::AutoPtr<DBHistoryBlobTable> Self();
    Holdwell::AutoPtrC<DBHistoryBlobTable> Self() const;

private:
    friend class DBHistoryService;

    explicit DBHistoryBlobTable(bool threadSafe);

    // Whether the history table has the column.
    bool HasColumn_(const char16_t* column) const;
    // "SELECT ID, CRDATE, ..." of the columns an entry reads, BLOB never among them.
    String EntryList_() const;
    // The rows of `select` + " FROM {H} WHERE DOCKEY=?" + `tail` (with SNAPSHOTDATE
    // bound after the key when `date` is given), after the logon test; none for an
    // empty key, without a history table or without a row.
    RecordsetPtr ReadByKey_(const String& select, const DocKey& key, const String& tail,
                            const Chronel::DateTime* date) const;
    // The rows of `select` + " FROM {H} WHERE ID=?"; none without a row.
    RecordsetPtr ReadByID_(const String& select, const Vexbind::COMID& id) const;
    // Deletes the rows the condition (" WHERE ...", or empty) selects; the values
    // are bound in the order of the markers.
    void Delete_(const String& condition, const DocKey* key, const Chronel::DateTime* before) const;
    // The snapshot, in a transaction of its own when `ownTransaction`, of a row whose
    // BLOBLEN is other than 0: `stored` when the caller knows it, else read here; on
    // `connection` when given, else on the service's.
    void Snapshot_(const DocKey& key, bool ownTransaction, std::optional<bool> stored = std::nullopt,
                   const Holdwell::CoPtr<Tablora::IConnection>* connection = nullptr);
    // The snapshot's INSERT ... SELECT for the tables as the connection's catalogue
    // has them now.
    String CopyText_(const Holdwell::CoPtr<Tablora::IConnection>& connection);

    Holdwell::MemPtr<DBHistoryService> m_pService;
    String m_strName;
    String m_strHistTableName;
    bool m_bExists = false;
    // The snapshot's commands, kept from one save to the next.
    std::unique_ptr<MasterCommandCache> m_pKeptCommands;
    // The snapshot's statements: the probe of the master row, and the copy made for
    // the two table definitions it holds (made again when either is another object).
    String m_strProbeText;
    std::mutex m_CopyLock;
    Holdwell::CoPtrC<Tablora::ITableDef> m_pCopyHistory, m_pCopyMaster;
    String m_strCopyText;
};

} // namespace KelmarDB
