// The security service of an SQL session. The SQL back end keeps no permission data
// in memory: the access-control subsystem fills EFFECTIVE_USER_PERMISSION, and this
// service only removes its rows, by document, by document and user, or by user, for
// callers that change documents or users. Its cache operations only synchronise.
//
// DBSecurityServiceBase is shared with the document server's security service;
// DBSecurityService is the one an SQL session creates.
#pragma once

#include <kelmardoc_interfaces.h>

#include <Holdwell_MemPtr.h>
#include <Holdwell_MultiThreading.h>
#include <KelmarUser_IDs.h>
#include <Loomer_MTRefObject.h>
#include <Tablora_Interfaces.h>

namespace KelmarDB {

class DBSessionBase;

// Each user's effective permission on each document, by DOCKEY and USERID; the SQL
// document store names it in its rights filters.
extern const Textura::StringT<char16_t> EFFECTIVE_USER_PERMISSION_TABLE;

class DBSecurityServiceBase : public KelmarDoc::SecurityService
{
public:
    // A null session is an assertion error; the mutex is enabled exactly when the
    // session is thread-safe.
    explicit DBSecurityServiceBase(DBSessionBase* session);
    virtual ~DBSecurityServiceBase();

    // There is no cache: nothing to discard.
    void DiscardCache() const override;
    Holdwell::AutoPtr<KelmarDoc::Session> GetSession() override;
    Holdwell::AutoPtrC<KelmarDoc::Session> GetSession() const override;
    // Waits while another thread holds the service's mutex; changes nothing.
    void InvalidateCachedSecurityInfo(const KelmarDef::DocKey& key) const override;

    Holdwell::AutoPtr<DBSessionBase> GetSession_();
    Holdwell::AutoPtrC<DBSessionBase> GetSession_() const;
    Holdwell::CoPtr<Tablora::IConnection> GetConnection();
    Holdwell::CoPtrC<Tablora::IConnection> GetConnection() const;

    // The id itself; an empty id is an assertion error.
    KelmarUser::UserID ResolveUserID(const KelmarUser::UserID& userID) const;

    // Each deletes the rows in the connection's current transaction, if any, and
    // does nothing on a database without the table. The document-and-user form
    // asserts a document key.
    void RemoveEffectiveUserDocumentPermission(const KelmarDef::DocKey& key) const;
    void RemoveEffectiveUserDocumentPermission(const KelmarDef::DocKey& key,
                                               const KelmarUser::UserID& userID) const;
    void RemoveEffectiveUserDocumentPermission(const KelmarUser::UserID& userID) const;

private:
    struct Param
    {
        const char16_t* name;
        Textura::StringT<char16_t> value;
    };
    void Remove_(const char16_t* condition, std::initializer_list<Param> params) const;

    mutable Holdwell::ThreadMutex m_Mutex;
    Holdwell::MemPtr<DBSessionBase> m_pSession;
};

class DBSecurityService : public virtual Loomer::MTRefObject, public DBSecurityServiceBase
{
public:
    explicit DBSecurityService(DBSessionBase* session);
    ~DBSecurityService() override;
};

} // namespace KelmarDB
