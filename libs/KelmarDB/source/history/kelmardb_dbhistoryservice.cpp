/*
 * Finds the table object for a history request and passes the work on to it. A document key leads
 * through its type to a definition, a definition to its SQL destination, and that name to Table_,
 * which looks it up in m_Tables under m_Mutex and creates the object on a miss. New tables enter
 * the cache through Register_ and leave it through Unregister_. The clearing or reading itself
 * runs in the table, after Table_ has given up its lock.
 */
#include "session/kelmardb_serviceowner.h"

#include <kelmardb_dbhistoryservice.h>
#include <kelmardb_sessionbase.h>

#include <kelmardoc_session.h>

#include <Faulter_Errors.h>
#include <Loomtrace_ThreadDebugger.h>
#include <Textura_Compare.h>

namespace KelmarDB {
namespace {

constexpr const char* kFile = "source\\kelmardb_dbhistoryservice";

} // namespace

DBHistoryService::DBHistoryService(DBSessionBase* session)
    : Loomer::MTRefObject(Private::OwnerIsThreadSafe(session, kFile, __LINE__)), m_pSession(session),
      m_Mutex(session->IsThreadSafe())
{}

DBHistoryService::~DBHistoryService()
{
    // A table object that outlives the service then raises the null-pointer error
    // where it would forward to a service that is gone.
    for (auto it = m_Tables.GetFirst(); !it.AtEnd(); it.Next())
        it.cref_At()->m_pService.Reset();
    m_Tables.RemoveAll();
}

// ---- the cache ---------------------------------------------------------------------------

DBHistoryService::TablePtr DBHistoryService::Table_(const String& tableName) const
{
    // Held across the look-up and Create. Registering the new table takes m_Mutex again on the
    // same thread, so the mutex has to allow re-entry.
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    const int length = tableName.Length();
    // Remembers the upper-case form of the last name asked for, so a repeated name is not
    // converted again. The cheap tests come first: length, then the same buffer, then the
    // characters. After "Orders", another "Orders" reuses "ORDERS", while "orders" has the same
    // length but other characters and is converted anew.
    if (length != m_LastGivenName.Length() ||
        (tableName.c_str() != m_LastGivenName.c_str() &&
         Textura::StrCompareBinary(tableName.c_str(), length, m_LastGivenName.c_str(), length) != 0)) {
        // Converted before the given name is stored: if UpperCase throws, the old pair still
        // matches. The other order would leave the new spelling beside the old upper-case name.
        m_LastUpperName = tableName.UpperCase();
        m_LastGivenName = tableName;
    }
    const String name = m_LastUpperName;
    TablePtr table;
    if (m_Tables.Lookup(name, table))
        return table;
    // Create registers the object; under the lock, no other thread can have put one
    // of the same name there meanwhile.
    return DBHistoryBlobTable::Create(const_cast<DBHistoryService*>(this), name);
}

void DBHistoryService::Register_(const TablePtr& table)
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    m_Tables.Add(table);
}

void DBHistoryService::Unregister_(const DBHistoryBlobTable& table)
{
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
    // Say A and B are both named "ORDERS" and the cache holds B. Unregistering A finds B, the
    // addresses differ, and B stays.
    TablePtr cached;
    // Only the entry that is this object: another object of the same name may be
    // the one the cache holds.
    if (m_Tables.Lookup(table.GetName(), cached) && cached.Get() == &table)
        m_Tables.RemoveByKey(table.GetName());
}

DBHistoryService::TablePtr DBHistoryService::GetHistoryBlobTable(const String& tableName)
{
    return Table_(tableName);
}

DBHistoryService::TablePtrC DBHistoryService::GetHistoryBlobTable(const String& tableName) const
{
    // The const overloads share the cache with the others and only narrow the result to a const
    // pointer.
    return TablePtrC(Table_(tableName));
}

DBHistoryService::TablePtr DBHistoryService::GetHistoryBlobTable(const DocumentDefPtrC& documentDef)
{
    // The cache key is the SQL destination, not the definition's ID, so two definitions that name
    // the same destination get the same table object.
    return Table_(documentDef->GetSqlDest());
}

DBHistoryService::TablePtrC DBHistoryService::GetHistoryBlobTable(const DocumentDefPtrC& documentDef) const
{
    return TablePtrC(Table_(documentDef->GetSqlDest()));
}

DBHistoryService::TablePtr DBHistoryService::GetHistoryBlobTableFromKey(const DocKey& key)
{
    return Table_(GetDocumentDefFromKey(key)->GetSqlDest());
}

DBHistoryService::TablePtrC DBHistoryService::GetHistoryBlobTableFromKey(const DocKey& key) const
{
    return TablePtrC(Table_(GetDocumentDefFromKey(key)->GetSqlDest()));
}

DBHistoryService::DocumentDefPtrC DBHistoryService::GetDocumentDefFromKey(const DocKey& key) const
{
    // Uses only the type part of the key, so keys of the same type lead to the same definition and
    // table.
    return KelmarDoc::GetDocumentDef(KelmarDoc::SessionPtrC(GetSession()), key.GetType());
}

DBHistoryService::TablePtr DBHistoryService::TableForName_(const String& name) const
{
    DocumentDefPtrC documentDef;
    // The name is tried as a document definition ID first and taken as a table name only if that
    // fails. If "Invoice" is defined with the destination "InvoiceData", both "Invoice" and an
    // undefined "InvoiceData" end at "INVOICEDATA". An unknown ID therefore raises no error here.
    if (KelmarDoc::FindDocumentDef(KelmarDoc::SessionPtrC(GetSession()), name, documentDef))
        return Table_(documentDef->GetSqlDest());
    return Table_(name);
}

void DBHistoryService::ForEachDocumentTable_(
    const std::function<void(const DBHistoryBlobTable&)>& action) const
{
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions = GetDefinitionSet();
    // Goes by definition, not by table: a destination shared by two definitions is visited twice,
    // so the action must bear repetition. An exception from the action ends the walk, with the
    // earlier tables already done.
    for (auto it = definitions->GetDocumentDefsIterator(); !it.AtEnd(); it.Next())
        action(*Table_(it.c_At()->GetSqlDest()));
}

// ---- the document layer's history service --------------------------------------------------

void DBHistoryService::ClearHistory(const String& documentDefID) const
{
    // An empty ID stands for every document table, not for none, so a caller has to be sure that
    // an ID left empty is meant that way.
    if (documentDefID.IsEmpty())
        ForEachDocumentTable_([](const DBHistoryBlobTable& table) { table.ClearHistory(); });
    else
        TableForName_(documentDefID)->ClearHistory();
}

void DBHistoryService::ClearHistory(const DocKey& key) const
{
    GetHistoryBlobTableFromKey(key)->ClearHistory(key);
}

void DBHistoryService::ClearHistoryBeforeDate(const Chronel::DateTime& date,
                                              const String& documentDefID) const
{
    // Empty means every document table here too. The lambda may capture the date by reference
    // because the walk finishes before this method returns.
    if (documentDefID.IsEmpty())
        ForEachDocumentTable_([&](const DBHistoryBlobTable& table) { table.ClearHistoryBeforeDate(date); });
    else
        TableForName_(documentDefID)->ClearHistoryBeforeDate(date);
}

void DBHistoryService::ClearHistoryBeforeDate(const DocKey& key, const Chronel::DateTime& date) const
{
    GetHistoryBlobTableFromKey(key)->ClearHistoryBeforeDate(key, date);
}

int DBHistoryService::GetDocumentHistoryCount(const DocKey& key) const
{
    return GetHistoryBlobTableFromKey(key)->GetDocumentHistoryCount(key);
}

Holdwell::AutoPtr<KelmarDoc::PersistentDocument>
DBHistoryService::GetDocumentFromHistoryBlob(Holdwell::AutoPtr<KelmarDoc::HistoryBlob> snapshot)
{
    // No table look-up is needed, since the snapshot itself yields the document. It has to be a
    // DBHistoryBlob, the type it is converted to.
    return Holdwell::AutoPtr<DBHistoryBlob>(snapshot)->GetDocument();
}

Holdwell::AutoPtr<KelmarDoc::PersistentDocument>
DBHistoryService::GetDocumentFromHistoryBlob(DocumentDefPtrC documentDef, const Vexbind::COMID& snapshotID)
{
    // The snapshot ID does not say which table holds it, so the definition has to come along to
    // choose one.
    return GetHistoryBlobTable(documentDef)->GetDocumentFromHistoryBlob(snapshotID);
}

bool DBHistoryService::GetHistory(vosk::InserterT<const Holdwell::AutoPtr<KelmarDoc::HistoryBlob>&>& out,
                                  const DocKey& key, bool newestFirst)
{
    // The element type of the inserter picks the overload: this one delivers whole blobs, the next
    // one only the info objects.
    return GetHistoryBlobTableFromKey(key)->GetHistory(out, key, newestFirst);
}

bool DBHistoryService::GetHistory(vosk::InserterT<const Holdwell::AutoPtr<KelmarDoc::HistoryInfo>&>& out,
                                  const DocKey& key, bool newestFirst)
{
    return GetHistoryBlobTableFromKey(key)->GetHistory(out, key, newestFirst);
}

bool DBHistoryService::GetHistoryBlob(const DocKey& key, const Chronel::DateTime& date,
                                      Holdwell::AutoPtr<KelmarDoc::HistoryBlob>& out)
{
    return GetHistoryBlobTableFromKey(key)->GetHistoryBlob(key, date, out);
}

// ---- the session -------------------------------------------------------------------------

Holdwell::AutoPtr<DBSessionBase> DBHistoryService::GetSession()
{
    if (!m_pSession)
        Faulter::ThrowAssertException("m_pSession != NULL", kFile, __LINE__);
    return m_pSession->Self();
}

Holdwell::AutoPtrC<DBSessionBase> DBHistoryService::GetSession() const
{
    if (!m_pSession)
        Faulter::ThrowAssertException("m_pSession != NULL", kFile, __LINE__);
    // Constness of this method reaches the pointer member but not the session behind it; the cast
    // picks the const overload of Self.
    return static_cast<const DBSessionBase*>(m_pSession)->Self();
}

Holdwell::CoPtr<Tablora::IConnection> DBHistoryService::GetConnection()
{
    return Private::OwnerConnection(*m_pSession);
}

Holdwell::CoPtrC<Tablora::IConnection> DBHistoryService::GetConnection() const
{
    return Private::OwnerConnection(*m_pSession);
}

Holdwell::CoPtrC<KelmarDef::IDefinitionSet> DBHistoryService::GetDefinitionSet() const
{
    return m_pSession->GetDefinitionSet();
}

// ---- the session's typed access ----------------------------------------------------

Holdwell::AutoPtr<DBHistoryService> DBSessionBase::GetHistoryService_()
{
    // The session stores the service as the document layer's type; narrowing it needs the full
    // DBHistoryService class, which is known here.
    return Holdwell::AutoPtr<DBHistoryService>(m_pHistoryService);
}

Holdwell::AutoPtrC<DBHistoryService> DBSessionBase::GetHistoryService_() const
{
    // Two steps: first to a const pointer of the stored base type, then down to the derived class.
    return Holdwell::AutoPtrC<DBHistoryService>(
        Holdwell::AutoPtrC<KelmarDoc::HistoryService>(m_pHistoryService));
}

} // namespace KelmarDB
