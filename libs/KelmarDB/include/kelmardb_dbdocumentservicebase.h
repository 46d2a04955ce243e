// The document service of the SQL back end: the document layer's DocumentService
// over one relational database, one master table per document type (named by the
// document definition), plus the detail tables of the definitions' SQL destinations.
//
// DBDocumentServiceBase answers everything that only needs the database: creation
// and existence of documents, the lock state kept in the master row, the lock-based
// rights, the event scripts of documents, saving, selection, positions and counts,
// the refresh of SQL destinations and bulk updates. What keeps state in the client process (the document
// pool, the cache of lock records, the before-save hook) is left to the derived service: the two-tier
// session's DBDocumentService, or the document server's own.
//
// A master row holds the whole document as "BLOB" (document XML, deflated where
// that paid) next to the standard columns below; the lock lives in "LOCKSTATE",
// "LOCKSESSIONID" (the holder's user id, " " when free) and, where the table has
// it, "LOCKDATE".
//
//   | column                         | holds                                      |
//   |--------------------------------|--------------------------------------------|
//   | DOCKEY                         | the document key (required)                |
//   | LOCKSTATE, LOCKSESSIONID       | the lock (required)                        |
//   | LOCKDATE                       | when the lock was set                      |
//   | BLOB, BLOBLEN, BLOBENCODING    | content, its bytes, 0 UTF-16 / 1 UTF-8     |
//   | DOCTITLE, BLOCKCOUNT           | display label, number of blocks            |
//   | MINBLOCKKEY, MAXBLOCKKEY       | smallest and largest block key             |
//   | CRDATE, CHDATE                 | creation and change date                   |
//   | CREATORID, CHANGERID, OWNERID  | user ids                                   |
//   | STATUS                         | KelmarDoc::DocumentStatusEnum              |
//   | SYNC                           | 1 when the blob matches the detail tables  |
//
// Statements name the store's own columns bare and table names in braces, which the
// connection rewrites for its dialect; every value is a bound parameter.
#pragma once

#include <kelmardoc_documentqueries.h>
#include <kelmardoc_documentservice.h>

#include <Holdwell_MemPtr.h>
#include <Holdwell_MultiThreading.h>
#include <Loomer_MTRefObject.h>
#include <Tablora_Interfaces.h>
#include <Textura_LightString.h>
#include <Vexbind_ComVariant.h>

#include <memory>
#include <optional>

namespace Tablora {
class DBCommand;
struct IColumnDef;
class Transaction;
} // namespace Tablora

namespace KelmarDB {

class DBSessionBase;
class MasterCommandCache;
class MasterTableSaveStatement;
namespace Private {
struct DocumentRow;
}

// What a selection of proxies fills once and hands to GetDocument_ for every row.
struct ReadDocumentProxy_Params
{
    KelmarDoc::DocumentProxyInserter& inserter;
    KelmarDoc::DocumentProxyFactory& factory;
    Holdwell::AutoPtr<KelmarDoc::XMLDocReader> reader; // made on first need, kept for the rows after
    Holdwell::AutoPtrC<KelmarDoc::Session> session;
    Holdwell::CoPtr<Tablora::IRecordset> rows; // on the current row
    KelmarDoc::DocAdditionCriterionEnum criterion;
    bool withBlob; // the command added BLOB for the synchronisation only
};

class DBDocumentServiceBase : public virtual Loomer::MTRefObject, public KelmarDoc::DocumentService
{
public:
    using DocumentLockInfo = KelmarDoc::DocumentLockInfo;
    using EnumLockState = KelmarDoc::EnumLockState;
    using PersistentDocumentPtr = KelmarDoc::PersistentDocumentPtr;
    using PersistentDocumentPtrC = KelmarDoc::PersistentDocumentPtrC;
    using AccessInfo = KelmarSecurity::AccessInfo;

    // The session owns the service and is kept without a reference. The count and
    // the mutex are thread-safe exactly when the session is; a null session (no
    // back pointer) makes a service that is not.
    explicit DBDocumentServiceBase(DBSessionBase* session);
    ~DBDocumentServiceBase() override;

    // ---- the frame
    // The session, as the document layer's and as the back end's; both raise the
    // assertion "m_pSession != NULL" without a back pointer.
    Holdwell::AutoPtr<KelmarDoc::Session> GetSession() override;
    Holdwell::AutoPtrC<KelmarDoc::Session> GetSession() const override;
    Holdwell::AutoPtr<DBSessionBase> GetSession_();
    Holdwell::AutoPtrC<DBSessionBase> GetSession_() const;
    // The connection of the session's connection service, asked afresh on each call;
    // every statement of the service runs on it.
    Holdwell::CoPtr<Tablora::IConnection> GetConnection();
    Holdwell::CoPtrC<Tablora::IConnection> GetConnection() const;
    Holdwell::AutoPtr<DBDocumentServiceBase> Self();
    Holdwell::AutoPtrC<DBDocumentServiceBase> Self() const;

    // A text made to fit a column before it is written: a column that is no text
    // column takes it unchanged; otherwise it is cut to the column's size (on Oracle
    // counted in UTF-8 bytes, elsewhere in UTF-16 code units), never inside a
    // character, and an empty result becomes a single blank " ".
    static String FitStringToColumn(const String& text, const Holdwell::CoPtrC<Tablora::IColumnDef>& column,
                                    Tablora::DriverType driver);
    static String FitStringToColumn(const String& text, const Holdwell::CoPtrC<Tablora::IColumnDef>& column,
                                    const Holdwell::CoPtrC<Tablora::IConnection>& connection);
    // Whether a master-table column is one of the standard columns that a save
    // sets itself (any case): DOCKEY, STATUS, LOCKSTATE, BLOBLEN, BLOBENCODING,
    // BLOB, DOCTITLE, BLOCKCOUNT, MINBLOCKKEY, MAXBLOCKKEY, CRDATE, CHDATE,
    // CREATORID, OWNERID, SYNC, SIGN_CONFLICT and CHILDDOCCOUNT. LOCKSESSIONID,
    // LOCKDATE and CHANGERID are not: the master statement presets them like any
    // other column.
    static bool IsStandardColumn(const LightString& column);

    // ---- lock rows
    // Fills `info` from the master row of the key; false, with `info` emptied, when
    // there is no row. A free lock reads with the zero date and no holder, whatever
    // the row holds.
    bool FindDocumentLockInfoInDatabase(const String& table, const DocKey& key, DocumentLockInfo& info) const;
    // The same from the current row of an open record set; false at its end.
    bool FindDocumentLockInfoInDatabase(const Holdwell::CoPtr<Tablora::IRecordset>& rows,
                                        DocumentLockInfo& info) const;
    // A document's load by its key reads its master row into `row` on `connection`
    // with one kept statement and no record set, the lock columns with it, and fills
    // `info` from them (emptied without a row). kUnread where the catalogue lacks the
    // table: the columns to read are not known, and the load opens a record set.
    enum class DocumentRowRead
    {
        kRead,
        kNoRow,
        kUnread
    };
    DocumentRowRead ReadDocumentRow_(const Holdwell::CoPtrC<Tablora::IConnection>& connection,
                                     const String& table, const DocKey& key, Private::DocumentRow& row,
                                     DocumentLockInfo& info) const;
    // Writes the new lock state with the change date and the changer (the user the
    // client user represents). Raises, writing nothing, when the row is missing or
    // another user holds the lock and the client user does not own it. A pooled
    // document of the key takes the same change date and changer.
    void SetDocumentLockToDatabase(const String& table, const DocKey& key, EnumLockState state);

    // ---- rights: the lock only (the session adds the access-control checks)
    bool CanChangeDocumentLock(const DocKey& key, bool isNew, const UserID& userID,
                               AccessInfo* info) const override;
    bool CanDeleteDocument(const DocKey& key, bool isNew, const UserID& userID,
                           AccessInfo* info) const override;
    bool CanReadDocument(const DocKey& key, bool isNew, const UserID& userID,
                         AccessInfo* info) const override;
    bool CanSaveDocument(const DocKey& key, bool isNew, const UserID& userID,
                         AccessInfo* info) const override;
    bool CanChangeDocumentLock(const DocumentLockInfo& lock, const UserID& userID, AccessInfo* info) const;
    bool CanDeleteDocument(const DocumentLockInfo& lock, const UserID& userID, AccessInfo* info) const;
    bool CanReadDocument(const DocumentLockInfo& lock, const UserID& userID, AccessInfo* info) const;
    bool CanSaveDocument(const DocumentLockInfo& lock, const UserID& userID, AccessInfo* info) const;
    // Accept every request: this store checks nothing here.
    void CheckCanDeleteDocument(const DocKey& key, bool isNew) const override;
    void CheckCanReadDocument(const DocKey& key, bool isNew) const override;

    // ---- creation and existence
    // A DBDocument of this service, thread-safe when the service is, in no pool.
    PersistentDocumentPtr CreateDocument() const override;
    // With a key from the environment's key generator for the root block's segment.
    PersistentDocumentPtr CreateDocument(const DocumentDefPtrC& documentDef) const override;
    // A root block holding exactly one field, the key tag's, with the key's code;
    // the document is not dirty. Without definition or key the document stays empty.
    PersistentDocumentPtr CreateDocument(const DocumentDefPtrC& documentDef,
                                         const DocKey& key) const override;
    // A reader of document XML for this service's session.
    Holdwell::AutoPtr<KelmarDoc::XMLDocReader> CreateXMLDocReader() override;
    // The batch status processor over the session's environment: `forced` makes
    // the changes the transition rules forbid, `flag` reports the documents it
    // changes as well.
    Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor>
    CreateDocumentStatusProcessor(KelmarDoc::DocumentStatusEnum status, bool forced, bool flag) override;
    // With `ignoreSuffix` every suffix of the key's type and number matches.
    bool DocumentExists(const DocumentDefPtrC& documentDef, const DocKey& key,
                        bool ignoreSuffix) const override;
    // Through the pool of the derived service (_FindDocumentByKey).
    bool FindDocumentByKey(const DocumentDefPtrC& documentDef, const DocKey& key, PersistentDocumentPtr& out,
                           StringArrayPtr messages, bool checkRead) override;
    bool FindDocumentByKey(const DocumentDefPtrC& documentDef, const DocKey& key, PersistentDocumentPtrC& out,
                           StringArrayPtr messages, bool checkRead) const override;

    // ---- event scripts
    // Runs the document definition's script for the event ("<definition>_<event>")
    // with the objects "Document" and "Session"; the value the procedure returned,
    // or empty when the session has no script processor, the definition no script
    // for the event, or the script failed (the failure is shown through the message
    // hook).
    Vexbind::ComVariant ExecuteDocumentEventScript(const PersistentDocumentPtr& document,
                                                   const String& event);

    // ---- saving
    // The document layer's save. For a stored document the lock is read from its
    // master row inside the save's transaction: a lock the client user does not own
    // refuses the save ("Document with key=... is locked by user ..."), and the row
    // keeps the lock it holds.
    void SaveDocument(PersistentDocumentPtr document, Markwell::XMLEncoding encoding) override;
    // The save that writes the lock record given (the document server's own). The
    // row's lock of a stored document is weighed as above first.
    void SaveDocument_(PersistentDocumentPtr document, Markwell::XMLEncoding encoding,
                       const DocumentLockInfo& lock);

protected:
    // The two entries above in one: the row's lock is read and weighed; `lock` null
    // writes it back, else `lock` is written.
    // The document's own lock is held throughout. A failure before the commit rolls
    // the transaction back, restores the new-document flag, gives the error the
    // session as its context and runs the session's SaveDocumentError hook; a
    // failure after the commit (key bookkeeping, after-save hooks) leaves the flag
    // as the stored row says. Every error but an abort is raised again.
    void SaveDocument_(const PersistentDocumentPtr& document, Markwell::XMLEncoding encoding,
                       const DocumentLockInfo* lock);
    // The body. Nothing for a document neither new nor dirty; otherwise, under a
    // write request on the connection's reader/writer lock until the after-save
    // hooks are done: the save right, the "OnAllowSave" gate, the before-save hook,
    // then in one transaction the snapshot, the old detail rows' deletes, the master
    // row and the new detail rows (a new document without detail rows and with full
    // default access: the single INSERT alone). `committed` turns true once the rows
    // are in the database.
    void SaveDocument__(const Holdwell::AutoPtr<class DBDocument>& document, Markwell::XMLEncoding encoding,
                        const DocumentLockInfo* lock, bool& committed);
    // The deletes of the key's rows in the detail tables of its type.
    void AppendDetailDeletes_(Tablora::QuerySets& deletes, const DocumentDefPtrC& documentDef,
                              const DocKey& key);
    // The same kept as the values to bind.
    void AppendDetailDeletes_(class DetailRows& deletes, const DocumentDefPtrC& documentDef,
                              const DocKey& key);
    // The INSERT of a new document's master row; a key that is stored already raises
    // "Document with key='...' already exists in database.\r\nPlease check your
    // selected KeyRange" (the save's own transaction rolled back), any other failure
    // the database's error.
    void InsertMasterRow_(const MasterTableSaveStatement& statement, Tablora::Transaction& transaction,
                          const DocumentDefPtrC& documentDef, const DocKey& key);
    // The display label written to DOCTITLE (length budget 60).
    String DocumentTitle_(const class DBDocument& document) const;
    // "Could not retrieve document lock state:\r\nDocument with Key='...' is not
    // found in database table '...'".
    [[noreturn]] static void ErrLockRowMissing(const DocKey& key, const String& table);
    // FindDocumentLockInfoInDatabase, which with `stored` reads the row's BLOBLEN
    // as well, where the table has the column, and tells whether it is other than 0
    // (left unknown otherwise).
    bool ReadLockRow_(const String& table, const DocKey& key, DocumentLockInfo& info,
                      std::optional<bool>* stored) const;

public:
    // ---- positions, status and selections (the query-command units below)
    int GetDocumentIndex(const DocumentDefPtrC& documentDef, const DocKey& docKey, const BlockKey& blockKey,
                         const FilterPtrC& filter, const String& order,
                         KelmarDoc::AccessRight right) const override;
    int GetDocumentIndex(const LightString& documentType, const DocKey& docKey, const BlockKey& blockKey,
                         const FilterPtrC& filter, const String& order,
                         KelmarDoc::AccessRight right) const override;
    int GetDocumentIndexByPartialCompareIC(const LightString& documentType, const String& column,
                                           const String& value, const FilterPtrC& filter, const String& text1,
                                           KelmarDoc::AccessRight right, const String& text2,
                                           bool flag) const override;
    void GetDocumentClients(const DocKey& key, vosk::InserterT<const UserID&>& out,
                            KelmarDoc::DocumentClientType type) override;
    KelmarDoc::DocumentStatusEnum GetDocumentStatus(const DocKey& key) const override;
    bool GetReverse(const KelmarDoc::DocumentRangeQuery& query) const override;
    void SelectDocuments(KelmarDoc::DocumentInserter& inserter, const KelmarDoc::DocumentQuery& query,
                         const OnError& onError) override;
    void SelectDocuments(KelmarDoc::DocumentProxyInserter& inserter, KelmarDoc::DocumentProxyFactory& factory,
                         const KelmarDoc::DocumentQuery& query, const OnError& onError) override;
    Holdwell::CoPtr<KelmarDoc::IDocumentProxy>
    TranslateDocumentAnchor(const KelmarDoc::DocumentRangeQuery& query) const override;

    // ---- what the derived service adds, in this order
    virtual int GetPooledObjectCount() const = 0;
    // The pooled document of the key, else the stored one loaded, its "OnOpen"
    // script run and pooled; false when it is not there or does not load.
    virtual bool _FindDocumentByKey(const DocumentDefPtrC& documentDef, const DocKey& key,
                                    PersistentDocumentPtr& out, StringArrayPtr messages, bool checkRead) = 0;
    virtual bool _FindDocumentByKey(const DocumentDefPtrC& documentDef, const DocKey& key,
                                    PersistentDocumentPtrC& out, StringArrayPtr messages,
                                    bool checkRead) const = 0;
    // The save gate: false only when the "OnAllowSave" script returned the Boolean
    // False.
    virtual bool AllowSaveDocument_DependOnScriptResult(const PersistentDocumentPtr& document);
    // Key bookkeeping after a save; derived services call it first.
    virtual void DoAfterSaveDocument(PersistentDocumentPtr document);
    virtual void DoBeforeSaveDocument(const PersistentDocumentPtr& document) = 0;
    virtual void InvalidateDocumentLockInfo(const DocKey& key) const = 0;
    // The standard columns of a full save, in the order of the table above (LOCKDATE
    // and LOCKSESSIONID only for a lock that is set; the optional columns where the
    // table has them), and those that change without one (DOCTITLE, unless the
    // statement holds it already). A table the
    // catalogue lacks fails the assertion "!tableDef.IsEmpty()"; a required column
    // it lacks raises the catalogue's "Table ... does not support column ...".
    virtual void PrepareSqlDestSave(MasterTableSaveStatement& statement,
                                    const Holdwell::AutoPtrC<class DBDocument>& document,
                                    Markwell::XMLEncoding encoding, const DocumentLockInfo& lock);
    virtual void PrepareSqlDestUpdate(MasterTableSaveStatement& statement,
                                      const Holdwell::AutoPtrC<class DBDocument>& document);

protected:
    // The const forms of the look-ups: `find` fills a pointer of its own, handed out
    // as a pointer to const.
    template <class Find>
    static bool FindConst_(PersistentDocumentPtrC& out, const Find& find)
    {
        PersistentDocumentPtr found;
        const bool result = find(found);
        out = found;
        return result;
    }

    // Taken by the writing of lock rows, from the ownership check to the update of
    // a pooled document.
    mutable Holdwell::ThreadMutex m_Mutex;

private:
    Holdwell::MemPtr<DBSessionBase> m_pSession;
    // The master rows' INSERT and UPDATE commands, kept across saves.
    std::unique_ptr<MasterCommandCache> m_pMasterCommands;

    // ---- query commands
public:
    // The filter over the table narrowed to the documents the logged-on client's
    // represented user may access with the right; Any, or a database without the
    // table EFFECTIVE_USER_PERMISSION, leaves it as it is. On the document server the
    // stored document rights of the client the thread serves narrow it as well
    // (kelmardb_clientrowrights.h).
    Holdwell::CoPtrC<Askwell::IFilter>
    GetEffectiveUserRightsFilter(const Textura::LightStringT<char16_t>& table,
                                 const Holdwell::CoPtrC<Askwell::IFilter>& filter,
                                 KelmarDoc::AccessRight right) const;
    // Whether the expression (a column, perhaps qualified) names an integer column of
    // the table; an unknown table raises its error.
    bool ExprIsInteger(const Textura::LightStringT<char16_t>& table,
                       const Textura::LightStringT<char16_t>& expression) const;

    // One command for a document query: its template text (table names in braces,
    // "?" markers) and its parameters, set on `command` only after every check of the
    // query has passed. The dispatcher takes the range form before the select form
    // (a range query is a select query). The range and select forms only ever raise
    // `blobAdded` (set when they added BLOB to an explicit column list); the SQL form
    // sets it.
    //
    //   select  SELECT cols|* FROM {T}[ WHERE filter][ ORDER BY order]
    //   range   a page of RangeCommandText over "{T} tbl1", the conditions the
    //           filter (its table name replaced by tbl1) and, for Prev and Next, the
    //           anchor filter, ordered by BuildOrderByClause with tbl1
    //   SQL     the statement with the synchronisation columns added
    //
    // Every filter carries the user-rights filter of the query's access right. Texts
    // from the query (filter, columns, order, key column) are refused when they could
    // change the statement.
    void GenerateCommand(const KelmarDoc::DocumentQuery& query, Tablora::DBCommand& command,
                         bool& blobAdded) const;
    void GenerateCommand(const KelmarDoc::DocumentRangeQuery& query, Tablora::DBCommand& command,
                         bool& blobAdded) const;
    void GenerateCommand(const KelmarDoc::DocumentSelectQuery& query, Tablora::DBCommand& command,
                         bool& blobAdded) const;
    void GenerateCommand(const KelmarDoc::DocumentSQLQuery& query, Tablora::DBCommand& command,
                         bool& blobAdded) const;
    // The columns and direction of an order text (a trailing ASC or DESC applies to
    // the whole list; an empty text orders by the key column); the range form reads
    // the query's order with its primary key column and inverts the direction of
    // backward pages.
    void ParseOrderBy(const Textura::StringT<char16_t>& orderBy,
                      vosk::ArrayT<Textura::StringT<char16_t>>& columns, bool& ascending,
                      const Textura::StringT<char16_t>& keyColumn) const;
    void ParseOrderBy(const KelmarDoc::DocumentRangeQuery& query,
                      vosk::ArrayT<Textura::StringT<char16_t>>& columns, bool& ascending) const;
    // "ORDER BY " the order columns with the alias, then the tie-break on the key
    // expression (the primary key column when empty) unless the order is that column.
    Textura::StringT<char16_t> BuildOrderByClause(const KelmarDoc::DocumentRangeQuery& query,
                                                  const Textura::LightStringT<char16_t>& alias, bool reverse,
                                                  const Textura::LightStringT<char16_t>& keyExpression) const;
    // The keyset condition of the page after or before the query's anchor (never
    // empty); `alias` empty means the query's table name.
    Holdwell::CoPtrC<Askwell::IFilter> BuildAnchorFilter(const KelmarDoc::DocumentRangeQuery& query,
                                                         const Textura::LightStringT<char16_t>& alias) const;

    // ---- positions and counts
    // The rows of the table that pass the filter (no rights added here).
    int _GetDocumentCount(const Textura::LightStringT<char16_t>& table,
                          const Holdwell::CoPtrC<Askwell::IFilter>& filter) const;

    // ---- selections: the steps of SelectDocuments
    // The query's command opened (static when reading backwards or asked for a
    // client-side cursor, forward-only otherwise); a failure goes to the handler,
    // which leaves no record set, or is raised.
    Holdwell::CoPtr<Tablora::IRecordset> OpenSelection_(const KelmarDoc::DocumentQuery& query,
                                                        bool& blobAdded, bool& reverse,
                                                        const OnError& onError);
    // Every row to the inserter, each under the error guard; an empty selection
    // allocates nothing.
    // A row whose key `admitted` (sorted, when given) lacks is skipped.
    void SelectDocuments__(KelmarDoc::DocumentInserter& inserter,
                           const Holdwell::CoPtr<Tablora::IRecordset>& rows,
                           KelmarDoc::DocAdditionCriterionEnum criterion, bool reverse, bool allowAddToPool,
                           const vosk::ArrayT<Textura::StringT<char16_t>>* admitted, const OnError& onError);
    // An SQL query writes its own statement, so its right is applied to the rows it
    // reads: false when every row may be read, else true with the keys of the
    // query's table that the represented user holds the right on, sorted.
    bool AdmittedKeys_(const KelmarDoc::DocumentQuery& query,
                       vosk::ArrayT<Textura::StringT<char16_t>>& keys) const;
    // The same for the rows of `table` and the right.
    bool AdmittedKeys_(const Textura::LightStringT<char16_t>& table, KelmarDoc::AccessRight right,
                       vosk::ArrayT<Textura::StringT<char16_t>>& keys) const;
    // What a selection's rows share, found once: their columns and the definition
    // of the document type last read.
    struct SelectionRows_;
    // One row as a document: locked by another user (under dacConsiderLockState)
    // skipped, by the client user delivered with the warning 1017; a pooled document
    // that is dirty or held elsewhere delivered as it is; otherwise the row, brought
    // in step with its SQL sources first, read into the pooled or a new document.
    void ReadDocument_(KelmarDoc::DocumentInserter& inserter, Tablora::IRecordset& rows,
                       SelectionRows_& selection, KelmarDoc::DocAdditionCriterionEnum criterion,
                       const UserID& client, bool allowAddToPool,
                       const Holdwell::AutoPtr<KelmarDoc::XMLDocReader>& reader,
                       Holdwell::AutoPtr<KelmarDoc::XMLDocReader>& syncReader);
    // One row as a proxy of its columns, by the same rules; "BLOB" is dropped when
    // the command added it.
    void GetDocument_(ReadDocumentProxy_Params* params);

    // ---- key bounds and counts
public:
    // The greatest (least) DOCKEY of the definition's master table under the filter
    // as given (no rights filter of the session's user), in the database's order of
    // that column; false, the key left empty, for an empty table or a filter that
    // matches nothing. On the document server only the documents that the client the
    // thread serves may read count (kelmardb_clientrowrights.h). An empty definition
    // raises "!pDocDef.IsEmpty()".
    bool FindMaxDocKey(const DocumentDefPtrC& documentDef, const FilterPtrC& filter,
                       DocKey& out) const override;
    bool FindMinDocKey(const DocumentDefPtrC& documentDef, const FilterPtrC& filter,
                       DocKey& out) const override;
    // Counts under the user-rights filter of the right. The definition form counts
    // through the table form, the set form through the range form, both through the
    // virtual table, so a derived service that overrides those two sees every count.
    //
    //   range   SELECT COUNT(*) FROM {T} WHERE DOCKEY BETWEEN ? AND ?[ AND (filter)]
    //           "MinKey" the minimum key, "MaxKey" the maximum key with its suffix
    //           replaced by 32 "z", so that every suffix of the highest number counts
    //
    // An empty table name, range or set raises "!tableName.IsEmpty()",
    // "!keyRange.IsEmpty()", "!keyRangeSet.IsEmpty()"; a range whose type names no
    // definition "!pDocumentDef.IsEmpty()".
    int GetDocumentCount(const DocumentDefPtrC& documentDef, const FilterPtrC& filter,
                         KelmarDoc::AccessRight right) const override;
    int GetDocumentCount(const LightString& tableName, const FilterPtrC& filter,
                         KelmarDoc::AccessRight right) const override;
    int GetDocumentCount(const KelmarDoc::KeyRange& keyRange, const FilterPtrC& filter,
                         KelmarDoc::AccessRight right) const override;
    int GetDocumentCount(const KelmarDoc::KeyRangeSet& keyRangeSet, const FilterPtrC& filter,
                         KelmarDoc::AccessRight right) const override;
    // A select query (a range query among them: anchor, direction and size play no
    // part) counts with "COUNT(*)" as its columns; an SQL query's statement is run as
    // it is and its first column read. Any other kind raises "DBDocumentServiceBase::
    // GetDocumentCount - could not generate ADO command for query of type ...".
    int GetDocumentCount(const KelmarDoc::DocumentQuery& query) const override;

    // ---- SQL destination refresh
    // Derives the destination columns and detail rows of every stored document of the
    // type afresh from its stored content, each document in a transaction of its own;
    // content, history, dates, users and locks stay as they are. The progress
    // receiver (may be empty) runs from 0 to the count of the type's documents. The
    // first failure ends the run; the documents refreshed before it stay refreshed.
    // On the document server only the documents that the client the thread serves
    // may write are refreshed and counted.
    void UpdateSqlDests(const DocumentDefPtrC& documentDef,
                        Holdwell::CoPtr<vosk::IProgress> progress) override;
    // One stored document (a new one is ignored), under a write request: its detail
    // rows deleted, DOCTITLE and the destination columns updated, its detail rows
    // inserted, then its reference links stored. The document object stays as it is.
    void UpdateSqlDests_(const Holdwell::AutoPtrC<KelmarDoc::PersistentDocument>& document);

    // ---- bulk updates
    // Runs the updater's SQL (its own job: requests that carry SQL from clients are
    // checked before they get here) and hands each row's document to its DoUpdate: a
    // pooled document that is dirty or held elsewhere as it is, else the row read into
    // the pooled or a new document; a row that does not read is counted but not
    // handed on. On the document server a row of a document that the client the
    // thread serves may not write is skipped and not counted. DoProgress after each
    // row with the rows handled; TerminateRequested before each row. An empty updater
    // raises "!pUpdater.IsEmpty()", an empty definition "!pDocDef.IsEmpty()".
    void UpdateDocuments(const DocumentDefPtrC& documentDef,
                         Holdwell::AutoPtr<KelmarDoc::DocumentUpdaterBase> updater) override;

protected:
    struct UpdateSqlDestsContext;
    // The per-document steps of UpdateSqlDests: by proxy (its key loaded) or by the
    // document read from the selection's row.
    void UpdateSqlDests_OnProxy(UpdateSqlDestsContext& context,
                                const Holdwell::CoPtr<KelmarDoc::IDocumentProxy>& proxy);
    void UpdateSqlDests_OnDocument(UpdateSqlDestsContext& context, const KelmarDoc::DocumentPtr& document);
};

} // namespace KelmarDB
