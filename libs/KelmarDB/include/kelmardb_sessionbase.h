// What every session on an SQL store shares, the two-tier session and the document
// server's session alike: the database, history and query services of the SQL back
// end and the typed access to the SQL implementations of the session's services.
//
// The three service members are empty until AfterConstruction, which the creator of
// a session runs once, right after constructing it; each service that the back end
// offers is made there with this session base as its owner, in the order database,
// history, query.
#pragma once

#include <kelmardoc_interfaces.h>
#include <kelmardoc_session.h>

#include <Holdwell_AutoPtr.h>

namespace KelmarDB {

class DBConnectionServiceBase;
class DBDatabaseService;
class DBDocumentServiceBase;
class DBHistoryService;
class DBQueryService;
class DBSecurityServiceBase;

class DBSessionBase : public virtual KelmarDoc::Session
{
public:
    DBSessionBase();
    ~DBSessionBase() override;

    Holdwell::AutoPtr<KelmarDoc::DatabaseService> GetDatabaseService() const override;
    Holdwell::AutoPtr<KelmarDoc::HistoryService> GetHistoryService() const override;
    Holdwell::AutoPtr<KelmarDoc::QueryService> GetQueryService() const override;
    // Makes the back end's services; a derived session calls it first in its own.
    virtual void AfterConstruction();
    // Exactly the document layer's hook.
    void DoAfterDeleteDocument(DocumentDefPtrC documentDef, DocKey key) override;

    // The session's services as the SQL classes behind them. Every conversion is
    // checked: a service of another class raises the smart pointer's invalid-cast
    // error naming both types. Those of the services made by AfterConstruction
    // and of the document and security services are defined beside their classes.
    Holdwell::AutoPtr<DBConnectionServiceBase> GetConnectionService_() const;
    Holdwell::AutoPtr<DBDatabaseService> GetDatabaseService_();
    Holdwell::AutoPtrC<DBDatabaseService> GetDatabaseService_() const;
    Holdwell::AutoPtr<DBHistoryService> GetHistoryService_();
    Holdwell::AutoPtrC<DBHistoryService> GetHistoryService_() const;
    Holdwell::AutoPtr<DBDocumentServiceBase> GetDocumentService_();
    Holdwell::AutoPtrC<DBDocumentServiceBase> GetDocumentService_() const;
    Holdwell::AutoPtr<DBQueryService> GetQueryService_();
    Holdwell::AutoPtrC<DBQueryService> GetQueryService_() const;
    Holdwell::AutoPtr<DBSecurityServiceBase> GetSecurityService_();
    Holdwell::AutoPtrC<DBSecurityServiceBase> GetSecurityService_() const;

    Holdwell::AutoPtr<DBSessionBase> Self();
    Holdwell::AutoPtrC<DBSessionBase> Self() const;

protected:
    // Released in the reverse order: query, history, database.
    Holdwell::AutoPtr<KelmarDoc::DatabaseService> m_pDatabaseService;
    Holdwell::AutoPtr<KelmarDoc::HistoryService> m_pHistoryService;
    Holdwell::AutoPtr<KelmarDoc::QueryService> m_pQueryService;
};

} // namespace KelmarDB
