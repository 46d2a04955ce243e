// The security service of a file session (the session's own KelmarDoc::SecurityService,
// not the access-control facade of its environment). A file store keeps no permission
// data, neither tables nor files nor a cache: the service resolves a user id to itself,
// has nothing to discard or invalidate, and refuses to remove stored effective
// permissions with "FileSecurityServiceBase::RemoveEffectiveUserDocumentPermission is
// not implemented".
#pragma once

#include <kelmardoc_interfaces.h>

#include <Holdwell_MemPtr.h>
#include <Holdwell_MultiThreading.h>
#include <KelmarDef_Keys.h>
#include <KelmarUser_IDs.h>
#include <Loomer_MTRefObject.h>

namespace KelmarFile {

class FileSessionBase;

class FileSecurityServiceBase : public KelmarDoc::SecurityService
{
public:
    // The session owns the service and is kept without a reference; null is the
    // assertion error "pSession != NULL". The lock is enabled exactly when the
    // session is thread-safe.
    explicit FileSecurityServiceBase(FileSessionBase* session);
    virtual ~FileSecurityServiceBase();

    // Nothing is cached: nothing to discard.
    void DiscardCache() const override;
    // The owning session; an empty back pointer is the assertion error
    // "m_pSession != NULL".
    Holdwell::AutoPtr<KelmarDoc::Session> GetSession() override;
    Holdwell::AutoPtrC<KelmarDoc::Session> GetSession() const override;
    // Waits while another thread holds the service's lock; changes nothing.
    void InvalidateCachedSecurityInfo(const KelmarDef::DocKey& key) const override;

    Holdwell::AutoPtr<FileSessionBase> GetSession_();
    Holdwell::AutoPtrC<FileSessionBase> GetSession_() const;

    // The id itself, whether or not a user has it; an empty id is the assertion
    // error "!::IsEmpty(userID)".
    KelmarUser::UserID ResolveUserID(const KelmarUser::UserID& userID) const;

    // Each raises "FileSecurityServiceBase::RemoveEffectiveUserDocumentPermission is
    // not implemented", whatever it is given.
    [[noreturn]] void RemoveEffectiveUserDocumentPermission(const KelmarDef::DocKey& key) const;
    [[noreturn]] void RemoveEffectiveUserDocumentPermission(const KelmarDef::DocKey& key,
                                                            const KelmarUser::UserID& userID) const;
    [[noreturn]] void RemoveEffectiveUserDocumentPermission(const KelmarUser::UserID& userID) const;

private:
    mutable Holdwell::ThreadMutex m_Mutex;
    Holdwell::MemPtr<FileSessionBase> m_pSession;
};

// The class a file session creates; its count is interlocked when the session's is.
class FileSecurityService : public virtual Loomer::MTRefObject, public FileSecurityServiceBase
{
public:
    explicit FileSecurityService(FileSessionBase* session);
    ~FileSecurityService() override;
};

} // namespace KelmarFile
