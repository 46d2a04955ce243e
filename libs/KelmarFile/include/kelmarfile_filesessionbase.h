// What every file session shares: the connection service and the history service
// of the file back end, made by AfterConstruction with this session base as their
// owner and kept for the session's life, and the typed access to them.
#pragma once

#include <kelmardoc_interfaces.h>
#include <kelmardoc_session.h>

#include <Holdwell_AutoPtr.h>

namespace KelmarFile {

class FileConnectionService;
class FileHistoryService;

class FileSessionBase : public virtual KelmarDoc::Session
{
public:
    FileSessionBase();
    ~FileSessionBase() override;

    // Makes the connection and history services; the creator of a session runs it
    // once, right after constructing it (the services read the session's thread
    // safety, which a base cannot answer while it is being built).
    virtual void AfterConstruction();

    Holdwell::AutoPtr<KelmarDoc::ConnectionService> GetConnectionService() const override;
    Holdwell::AutoPtr<KelmarDoc::HistoryService> GetHistoryService() const override;
    Holdwell::AutoPtr<KelmarDoc::DatabaseService> GetDatabaseService() const override { return {}; }
    Holdwell::AutoPtr<KelmarDoc::QueryService> GetQueryService() const override { return {}; }
    // Exactly the document layer's hook.
    void DoAfterDeleteDocument(DocumentDefPtrC documentDef, DocKey key) override;

    // Empty when the session has none; a service of another class raises the
    // smart pointer's invalid-cast error.
    Holdwell::AutoPtr<FileConnectionService> GetConnectionService_() const;
    Holdwell::AutoPtr<FileHistoryService> GetHistoryService_() const;

    Holdwell::AutoPtr<FileSessionBase> Self();
    Holdwell::AutoPtrC<FileSessionBase> Self() const;

protected:
    // Released in the reverse order of their making: history, connection.
    Holdwell::AutoPtr<KelmarDoc::ConnectionService> m_pConnectionService;
    Holdwell::AutoPtr<KelmarDoc::HistoryService> m_pHistoryService;
};

} // namespace KelmarFile
