/*
 * Deletes rows of the effective permission table by document key, by user or by both, and gives
 * the security service checked access to its session and the current connection. The three public
 * removals differ only in the end of their WHERE clause and in their parameters; Remove_ builds
 * and runs the statement. The session and the connection are fetched through accessors on every
 * use, so no connection is kept between calls.
 */
#include "kelmardb_serviceowner.h"

#include <kelmardb_connectionservice.h>
#include <kelmardb_securityservice.h>
#include <kelmardb_sessionbase.h>

#include <Faulter_Errors.h>
#include <Loomtrace_ThreadDebugger.h>
#include <Tablora_Command.h>
#include <Tablora_TableDefs.h>

namespace KelmarDB {

const Textura::StringT<char16_t> EFFECTIVE_USER_PERMISSION_TABLE(u"EFFECTIVE_USER_PERMISSION");

namespace {

constexpr const char* kFile = "source\\kelmardb_securityservice";

using Value = Tablora::IParameters::Value;

} // namespace

// The null check sits inside the mutex's initialiser, so a null session raises the assertion error
// instead of being asked for its thread safety.
DBSecurityServiceBase::DBSecurityServiceBase(DBSessionBase* session)
    : m_Mutex(Private::OwnerIsThreadSafe(session, kFile, __LINE__)), m_pSession(session)
{}

DBSecurityServiceBase::~DBSecurityServiceBase() = default;

void DBSecurityServiceBase::DiscardCache() const {}

Holdwell::AutoPtr<KelmarDoc::Session> DBSecurityServiceBase::GetSession()
{
    // The qualified name is needed: DBSessionBase declares a Self of its own, which hides the
    // base's and returns the derived pointer type.
    return GetSession_()->KelmarDoc::Session::Self();
}

Holdwell::AutoPtrC<KelmarDoc::Session> DBSecurityServiceBase::GetSession() const
{
    const Holdwell::AutoPtrC<DBSessionBase> session = GetSession_();
    return session->KelmarDoc::Session::Self();
}

// The key plays no part: the call waits for the service's one mutex, whichever document is named.
void DBSecurityServiceBase::InvalidateCachedSecurityInfo(const KelmarDef::DocKey&) const
{
    // Only a barrier: whoever holds the mutex has finished when this returns.
    const Loomtrace::DbgThreadMutexLock lock(&m_Mutex, kFile, __LINE__);
}

Holdwell::AutoPtr<DBSessionBase> DBSecurityServiceBase::GetSession_()
{
    if (m_pSession.IsNull())
        Faulter::ThrowAssertException("m_pSession != NULL", kFile, __LINE__);
    return m_pSession->Self();
}

Holdwell::AutoPtrC<DBSessionBase> DBSecurityServiceBase::GetSession_() const
{
    if (m_pSession.IsNull())
        Faulter::ThrowAssertException("m_pSession != NULL", kFile, __LINE__);
    // Going through a pointer to const selects the const overload of Self, which returns the
    // read-only pointer type.
    const DBSessionBase* session = m_pSession.Get();
    return session->Self();
}

Holdwell::CoPtr<Tablora::IConnection> DBSecurityServiceBase::GetConnection()
{
    return Private::OwnerConnection(*GetSession_());
}

Holdwell::CoPtrC<Tablora::IConnection> DBSecurityServiceBase::GetConnection() const
{
    return Private::OwnerConnection(*GetSession_());
}

KelmarUser::UserID DBSecurityServiceBase::ResolveUserID(const KelmarUser::UserID& userID) const
{
    // An ID is passed through unchanged, but an empty one is an assertion error.
    if (userID.Get().IsEmpty())
        Faulter::ThrowAssertException("!userID.IsEmpty()", kFile, __LINE__);
    return userID;
}

void DBSecurityServiceBase::RemoveEffectiveUserDocumentPermission(const KelmarDef::DocKey& key) const
{
    Remove_(u"} WHERE DOCKEY=?", {{u"DOCKEY", key.GetText()}});
}

void DBSecurityServiceBase::RemoveEffectiveUserDocumentPermission(const KelmarDef::DocKey& key,
                                                                  const KelmarUser::UserID& userID) const
{
    if (key.IsEmpty())
        Faulter::ThrowAssertException("!key.IsEmpty()", kFile, __LINE__);
    Remove_(u"} WHERE DOCKEY=? AND USERID=?", {{u"DOCKEY", key.GetText()}, {u"USERID", userID.Get()}});
}

void DBSecurityServiceBase::RemoveEffectiveUserDocumentPermission(const KelmarUser::UserID& userID) const
{
    Remove_(u"} WHERE USERID=?", {{u"USERID", userID.Get()}});
}

void DBSecurityServiceBase::Remove_(const char16_t* condition, std::initializer_list<Param> params) const
{
    const Holdwell::CoPtrC<Tablora::IConnection> connection = GetConnection();
    // A store without the table has nothing to remove, so the call ends without an error.
    if (!connection->GetTableDefs()->TableExists(EFFECTIVE_USER_PERMISSION_TABLE))
        return;
    const Holdwell::CoPtr<Tablora::DBCommand> command = Tablora::DBCommand::Create(connection);
    // The template opens a brace that the condition must close, which is why each condition starts
    // with one. Removal by user gives DELETE FROM {EFFECTIVE_USER_PERMISSION} WHERE USERID=?.
    command->SetTemplateCommandText(u"DELETE FROM {" + EFFECTIVE_USER_PERMISSION_TABLE + condition);
    // Parameters are created in list order, which each caller keeps equal to the order of the
    // question marks: DOCKEY before USERID.
    for (const Param& param : params)
        command->GetParams_()->CreateParam_(param.name, Value(param.value));
    command->Execute();
}

DBSecurityService::DBSecurityService(DBSessionBase* session)
    : Loomer::MTRefObject(Private::OwnerIsThreadSafe(session, kFile, __LINE__)),
      DBSecurityServiceBase(session)
{}

DBSecurityService::~DBSecurityService() = default;

// ---- the session's typed access ----------------------------------------------------

Holdwell::AutoPtr<DBSecurityServiceBase> DBSessionBase::GetSecurityService_()
{
    return Holdwell::AutoPtr<DBSecurityServiceBase>(GetSecurityService());
}

Holdwell::AutoPtrC<DBSecurityServiceBase> DBSessionBase::GetSecurityService_() const
{
    // The conversion takes two steps, first to the read-only pointer of the general service, then
    // to the typed one.
    return Holdwell::AutoPtrC<DBSecurityServiceBase>(
        Holdwell::AutoPtrC<KelmarDoc::SecurityService>(GetSecurityService()));
}

} // namespace KelmarDB
