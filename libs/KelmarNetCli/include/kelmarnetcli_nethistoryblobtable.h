// The client's view of one history table on the document server: the snapshots of
// the documents of one document table (the base table) lie in "<BASE>_HIST". The
// table knows whether that history table exists on the server, makes the records
// that the history answers are read into, finds a record by id or by document and
// date, rebuilds documents from them and clears its history.
//
// Create makes a table for a history service: the base table name in upper case, the
// history table name that name with "_HIST", one TableExists for the history table
// asked at once and kept as the exists flag; then the table joins its service's cache
// unless a table of that name is there already (the new one is then returned
// uncached). While the history table does not exist, no operation sends anything: the
// look-ups answer false with an empty record, the clears do nothing.
//
// The service pointer is a back pointer that the service empties when it is
// destroyed: every later use that needs the service (connection, session,
// definitions) raises "Attempt to dereference null pointer ...".
//
// A table made on its own (the constructor, without a service) is what the answers'
// readers are tried on: SetHistoryBaseTable gives it its names without asking the
// server, SetDefinitionSet the set whose language converts the dates.
#pragma once

#include <kelmardoc_interfaces.h>
#include <kelmardoc_persistentdocument.h>

#include <Chronel_DateTime.h>
#include <Holdwell_AutoPtr.h>
#include <Holdwell_CoPtr.h>
#include <Holdwell_MemPtr.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_Keys.h>
#include <Loomer_MTRefObject.h>
#include <Textura_String.h>
#include <Vexbind_COMID.h>

namespace KelmarNetCli {

class NetConnection;
class NetHistoryBlob;
class NetHistoryInfo;
class NetHistoryService;
class SessionBase;

class NetHistoryBlobTable : public virtual Loomer::MTRefObject
{
public:
    using String = Textura::StringT<char16_t>;

    // See above; a null service is the assertion error "pService != NULL".
    static Holdwell::AutoPtr<NetHistoryBlobTable> Create(NetHistoryService* pService,
                                                         const String& baseTableName);
    // An empty table without service. The count is thread-safe when asked; made with
    // `new` into an AutoPtr.
    explicit NetHistoryBlobTable(bool threadSafe);
    // Leaves its service's list of tables.
    ~NetHistoryBlobTable() override;

    // Moves the table to another service (nothing when it is this one): out of the old
    // service's cache and list, into the new one's list and, when no table of the name
    // is cached there, its cache. A null service leaves the table without one.
    void SetHistoryService(NetHistoryService* pService);
    // The names from `name` (see above) and, with a service, the exists flag from the
    // server.
    void SetHistoryBaseTable(const String& name);
    // The set of a table without service; a table of a service takes its service's.
    void SetDefinitionSet(const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& definitionSet);

    String GetBaseTableName() const { return m_strBaseTableName; }
    String GetName() const { return m_strBaseTableName; }
    String GetHistoryTableName() const { return m_strHistoryTableName; }
    // Whether the server has the history table; false until asked.
    bool GetHistoryTableExists() const { return m_bExists; }
    // The case-sensitive order of the base table name against the other's or a name.
    int CompareName(const Holdwell::AutoPtrC<NetHistoryBlobTable>& other) const;
    int CompareName(const String& name) const;
    // The name in upper case, as tables keep it.
    static String UpperName(const String& name);

    // A new, empty record or info of this table.
    Holdwell::AutoPtr<NetHistoryBlob> CreateHistoryBlob();
    Holdwell::AutoPtr<NetHistoryInfo> CreateHistoryInfo();

    // The clears name this table by its base table name, as the server reads it.
    void ClearHistory() const;
    void ClearHistoryBeforeDate(const Chronel::DateTime& date) const;
    // False and an empty record when the server has none (or no history table).
    bool FindHistoryBlobByID(const Vexbind::COMID& id, Holdwell::AutoPtr<NetHistoryBlob>& blob);
    bool GetHistoryBlob(const KelmarDef::DocKey& key, const Chronel::DateTime& date,
                        Holdwell::AutoPtr<KelmarDoc::HistoryBlob>& blob);
    // The document rebuilt from the record of that id; empty when there is none.
    KelmarDoc::PersistentDocumentPtr GetDocumentFromHistoryBlob(const Vexbind::COMID& id);

    // Forwarded to the service.
    Holdwell::AutoPtr<NetConnection> GetConnection();
    Holdwell::AutoPtrC<NetConnection> GetConnection() const;
    Holdwell::AutoPtr<SessionBase> GetSession();
    Holdwell::AutoPtrC<SessionBase> GetSession() const;
    // The set given by SetDefinitionSet, else the service's.
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> GetDefinitionSet() const;
    // The language dates of this table are read and written in: its definition set's,
    // the definition library's default without one.
    unsigned long GetLanguage() const;

    Holdwell::AutoPtr<NetHistoryBlobTable> Self();
    Holdwell::AutoPtrC<NetHistoryBlobTable> Self() const;

private:
    Holdwell::MemPtr<NetHistoryService> m_pService;
    String m_strBaseTableName;
    String m_strHistoryTableName;
    bool m_bExists = false;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> m_pDefinitionSet;
};

using NetHistoryBlobTablePtr = Holdwell::AutoPtr<NetHistoryBlobTable>;
using NetHistoryBlobTablePtrC = Holdwell::AutoPtrC<NetHistoryBlobTable>;

} // namespace KelmarNetCli
