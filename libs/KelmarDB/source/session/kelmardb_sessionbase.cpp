#include <kelmardb_connectionservice.h>
#include <kelmardb_databaseservice.h>
#include <kelmardb_dbhistoryservice.h>
#include <kelmardb_queryservice.h>
#include <kelmardb_sessionbase.h>

#include <typeinfo>

namespace KelmarDB {

DBSessionBase::DBSessionBase() = default;

DBSessionBase::~DBSessionBase()
{
    m_pQueryService = nullptr;
    m_pHistoryService = nullptr;
    m_pDatabaseService = nullptr;
}

Holdwell::AutoPtr<KelmarDoc::DatabaseService> DBSessionBase::GetDatabaseService() const
{
    return m_pDatabaseService;
}

Holdwell::AutoPtr<KelmarDoc::HistoryService> DBSessionBase::GetHistoryService() const
{
    return m_pHistoryService;
}

Holdwell::AutoPtr<KelmarDoc::QueryService> DBSessionBase::GetQueryService() const
{
    return m_pQueryService;
}

void DBSessionBase::AfterConstruction()
{
    m_pDatabaseService = Holdwell::AutoPtr<KelmarDoc::DatabaseService>(new DBDatabaseService(this));
    m_pHistoryService = Holdwell::AutoPtr<KelmarDoc::HistoryService>(new DBHistoryService(this));
    m_pQueryService = Holdwell::AutoPtr<KelmarDoc::QueryService>(new DBQueryService(this));
}

void DBSessionBase::DoAfterDeleteDocument(DocumentDefPtrC documentDef, DocKey key)
{
    KelmarDoc::Session::DoAfterDeleteDocument(std::move(documentDef), std::move(key));
}

// The checked conversion walks the service's whole class tree, and every statement
// of a save asks for the connection service again. A thread remembers the last class
// the check accepted: a service of that class converts statically, which is sound
// because DBConnectionServiceBase derives from ConnectionService without a virtual
// base. A service of any other class, a replaced one included, is checked again.
Holdwell::AutoPtr<DBConnectionServiceBase> DBSessionBase::GetConnectionService_() const
{
    thread_local const std::type_info* t_pAccepted = nullptr;
    const Holdwell::AutoPtr<KelmarDoc::ConnectionService> service = GetConnectionService();
    KelmarDoc::ConnectionService* const untyped = service.Get();
    Holdwell::AutoPtr<DBConnectionServiceBase> typed;
    if (untyped && &typeid(*untyped) == t_pAccepted) {
        typed.Attach(static_cast<DBConnectionServiceBase*>(untyped), true);
    } else {
        typed = service;
        if (untyped)
            t_pAccepted = &typeid(*untyped);
    }
    return typed;
}

Holdwell::AutoPtr<DBSessionBase> DBSessionBase::Self()
{
    Holdwell::AutoPtr<DBSessionBase> self;
    self.Attach(this, true);
    return self;
}

Holdwell::AutoPtrC<DBSessionBase> DBSessionBase::Self() const
{
    Holdwell::AutoPtrC<DBSessionBase> self;
    self.Attach(this, true);
    return self;
}

} // namespace KelmarDB
