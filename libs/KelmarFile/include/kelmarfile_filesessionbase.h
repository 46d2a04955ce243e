// What every file session shares: the history service of the file back end, made by
// AfterConstruction with this session base as its owner and kept for the session's
// life, the typed access to the session's services, and the two services a file
// store does not have (a database and a query service), which raise when asked for.
#pragma once

#include <kelmardoc_interfaces.h>
#include <kelmardoc_session.h>

#include <Holdwell_AutoPtr.h>

namespace KelmarFile {

class FileConnectionService;
class FileDocumentServiceBase;
class FileHistoryService;
class FileSecurityServiceBase;

class FileSessionBase : public virtual KelmarDoc::Session
{
public:
    FileSessionBase();
    // Lets go of the history service.
    ~FileSessionBase() override;

    // Raise "FileSessionBase::GetDatabaseService is not implemented" and
    // "FileSessionBase::GetQueryService is not implemented", every time.
    Holdwell::AutoPtr<KelmarDoc::DatabaseService> GetDatabaseService() const override;
    Holdwell::AutoPtr<KelmarDoc::QueryService> GetQueryService() const override;
    // Never empty once AfterConstruction has run.
    Holdwell::AutoPtr<KelmarDoc::HistoryService> GetHistoryService() const override;
    // Makes the history service; the creator of a session runs it once, right after
    // constructing it (the services read the session's thread safety, which a base
    // cannot answer while it is being built). A derived session makes its own
    // services after it.
    virtual void AfterConstruction();
    // Exactly the document layer's hook.
    void DoAfterDeleteDocument(DocumentDefPtrC documentDef, DocKey key) override;

    // The session's services as the file back end's classes. Empty when the session
    // has none; a service of another class raises the smart pointer's invalid-cast
    // error ("Could not cast from <type> to <type>").
    Holdwell::AutoPtr<FileConnectionService> GetConnectionService_() const;
    Holdwell::AutoPtr<FileHistoryService> GetHistoryService_() const;
    Holdwell::AutoPtr<FileDocumentServiceBase> GetDocumentService_() const;
    Holdwell::AutoPtr<FileSecurityServiceBase> GetSecurityService_() const;

    Holdwell::AutoPtr<FileSessionBase> Self();
    Holdwell::AutoPtrC<FileSessionBase> Self() const;

protected:
    Holdwell::AutoPtr<KelmarDoc::HistoryService> m_pHistoryService;
};

} // namespace KelmarFile
