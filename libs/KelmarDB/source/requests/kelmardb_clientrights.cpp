#include "kelmardb_clientrights.h"

#include "session/kelmardb_resources.h"

#include <kelmardb_requesthandlers.h>

#include <Faulter_Errors.h>
#include <KelmarSecurity_Functions.h>
#include <KelmarSecurity_SecurityService.h>
#include <KelmarUser_Interfaces.h>

namespace KelmarDB {

namespace {

using String = Textura::StringT<char16_t>;

[[noreturn]] void RaiseReason(const KelmarSecurity::AccessInfo& access)
{
    const String& reason = access.GetReason();
    Faulter::ThrowException_(reason.c_str(), reason.Length());
}

} // namespace

ClientRights::ClientRights(vosk::IServiceEnvironment* environment) : m_pEnvironment(environment)
{
    const Holdwell::CoPtr<IClientRequestOrigin> origin = environment->FindService<IClientRequestOrigin>();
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

void ClientRights::Refuse(const String& text)
{
    Faulter::ThrowExceptionWithCode_(kCodeAccessDenied, text.c_str(), text.Length());
}

} // namespace KelmarDB
