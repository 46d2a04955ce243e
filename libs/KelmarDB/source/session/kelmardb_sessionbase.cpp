#include <kelmardb_connectionservice.h>
#include <kelmardb_databaseservice.h>
#include <kelmardb_dbhistoryservice.h>
#include <kelmardb_queryservice.h>
#include <kelmardb_sessionbase.h>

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

Holdwell::AutoPtr<DBConnectionServiceBase> DBSessionBase::GetConnectionService_() const
{
    return Holdwell::AutoPtr<DBConnectionServiceBase>(GetConnectionService());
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
