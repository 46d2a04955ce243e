/*
 * Decides what the client behind a request may read, save or write, and raises the refusal where
 * it may not. The constructor settles once who asks and whether limits apply; the checks rely on
 * that stored answer and skip their lookups for unrestricted work. Document rights come from
 * KelmarSecurity, table rights from entries read over the caller's connection. A refusal leaves
 * either with the reason the security check gave or through Refuse with its code.
 */
#include "kelmardb_clientrights.h"
#include "kelmardb_requeststatements.h"

#include "session/kelmardb_resources.h"

#include <kelmardb_requesthandlers.h>

#include <Faulter_Errors.h>
#include <KelmarSecurity_ACL.h>
#include <KelmarSecurity_Functions.h>
#include <KelmarSecurity_SecurityService.h>
#include <KelmarUser_Functions.h>
#include <KelmarUser_Interfaces.h>
#include <Tablora_TableDefs.h>

namespace KelmarDB {

namespace {

using String = Textura::StringT<char16_t>;

// The reason comes from the check that was handed this AccessInfo, so this may be called only
// after that check has refused.
[[noreturn]] void RaiseReason(const KelmarSecurity::AccessInfo& access)
{
    const String& reason = access.GetReason();
    Faulter::ThrowException_(reason.c_str(), reason.Length());
}

} // namespace

ClientRights::ClientRights(vosk::IServiceEnvironment* environment) : m_pEnvironment(environment)
{
    const Holdwell::CoPtr<IClientRequestOrigin> origin = environment->FindService<IClientRequestOrigin>();
    // Both members keep their defaults here: unrestricted, with a default user ID. A missing
    // origin service counts as no client request.
    if (origin.IsNull() || !origin->IsClientRequest())
        return;
    const Holdwell::CoPtr<KelmarUser::IClientAgent> agent =
        environment->GetService<KelmarUser::IClientAgent>();
    m_UserID = agent->GetClientUserID();
    m_bUnrestricted = agent->IsClientAdmin();
}

bool ClientRights::MayRead(const KelmarDef::DocKey& key) const
{
    return m_bUnrestricted || KelmarSecurity::CanReadDocument(m_pEnvironment, key, false, m_UserID, nullptr);
}

void ClientRights::CheckMayRead(const KelmarDef::DocKey& key) const
{
    KelmarSecurity::AccessInfo access;
    if (!m_bUnrestricted && !KelmarSecurity::CanReadDocument(m_pEnvironment, key, false, m_UserID, &access))
        RaiseReason(access);
}

void ClientRights::CheckMaySave(const KelmarDef::DocKey& key) const
{
    if (m_bUnrestricted)
        return;
    // An empty owner makes stored false, so the save check gets true as its third argument and
    // judges the key as a new document; with an owner it gets false.
    const bool stored = !m_pEnvironment->GetService<KelmarSecurity::ISecurityService>()
                             ->GetDocumentOwner(key)
                             .Get()
                             .IsEmpty();
    KelmarSecurity::AccessInfo access;
    if (!KelmarSecurity::CanSaveDocument(m_pEnvironment, key, !stored, m_UserID, &access))
        RaiseReason(access);
}

void ClientRights::CheckAdministrator(const Askwell::IDynamicRequest& request) const
{
    if (m_bUnrestricted)
        return;
    String text;
    text.Format(Private::LoadStringW(Private::IDS_REQUEST_NEEDS_ADMIN, "IDS_REQUEST_NEEDS_ADMIN").c_str(),
                request.GetName().SQuote(), request.GetURI().SQuote());
    Refuse(text);
}

bool ClientRights::MayWriteTable(const Holdwell::CoPtr<Tablora::IConnection>& connection,
                                 const String& table) const
{
    if (m_bUnrestricted)
        return true;
    static constexpr char16_t kTablePermissions[] = u"TABLE_PERMISSIONS2";
    // Without TABLE_PERMISSIONS2 no entries are read into the new list, and the query below still
    // decides on it, so a missing table is no error.
    const Holdwell::CoPtr<KelmarSecurity::IDACL> list = KelmarSecurity::CreateDACL();
    if (connection->GetTableDefs()->TableExists(String(kTablePermissions))) {
        using namespace RequestStatements;
        const CommandPtr read =
            Statement(connection, String(u"SELECT SID_TYPE, SID_VALUE, ACCESS_TYPE FROM {") +
                                      kTablePermissions + u"} WHERE TABLE_NAME=?");
        Bind(read, u"TABLE_NAME", Tablora::IParameters::Value(table));
        KelmarSecurity::DACL_ReadEntriesFromDataset(list, Holdwell::CoPtr<Askwell::IDataset>(Open(read)));
    }
    // Only a result of exactly 1 grants the right; any other result of the query counts as a
    // refusal.
    return KelmarSecurity::DACL_QueryOperation(
               KelmarSecurity::DACLPtrC(list),
               KelmarUser::UserServicePtrC(m_pEnvironment->GetService<KelmarUser::IUserService>()), m_UserID,
               KelmarSecurity::opWrite) == 1;
}

String ClientRights::GetUserName() const
{
    String name;
    if (!KelmarUser::UserIDToName(
            KelmarUser::UserServicePtrC(m_pEnvironment->GetService<KelmarUser::IUserService>()), m_UserID,
            name))
        name = m_UserID.Get();
    return name;
}

void ClientRights::Refuse(const String& text)
{
    Faulter::ThrowExceptionWithCode_(kCodeAccessDenied, text.c_str(), text.Length());
}

} // namespace KelmarDB
