#include "KelmarSecurity_Functions.h"

#include "KelmarSecurity_Resources.h"

#include <Faulter_Errors.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarUser_Functions.h>
#include <vosk_ServiceEnvironment.h>

#include <string>

namespace KelmarSecurity {

namespace {

constexpr const char* kFile = "source\\kelmarsecurity_functions";

std::u16string Quoted(const StringW& text)
{
    return u"'" + Textura::ToStdString(text) + u"'";
}

// The document type of a key: its first 8 characters without trailing blanks.
StringW DocumentType(const DocKey& key)
{
    return key.GetType();
}

Holdwell::CoPtrC<KelmarDef::IDefinitionSet> Definitions(vosk::IServiceEnvironment* environment)
{
    return Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(environment->GetService<KelmarDef::IDefinitionSet>());
}

// The label of a document type for the texts: the definition's display label in the
// set's language, or the type itself where the label is empty.
StringW Label(const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& set,
              const Holdwell::CoPtrC<KelmarDef::IDocumentDef>& docDef, const StringW& type)
{
    const StringW label = docDef->GetDisplayLabel(set->GetLanguage());
    return label.IsEmpty() ? type : label;
}

void Explain(AccessInfo* info, unsigned id, const char* idText)
{
    if (info)
        info->SetReason(Private::LoadStringW(id, idText));
}

template <class... A>
void Explain(AccessInfo* info, unsigned id, const char* idText, const A&... args)
{
    if (!info)
        return;
    const StringW format = Private::LoadStringW(id, idText);
    StringW reason;
    reason.Format(format.c_str(), args...);
    info->SetReason(reason);
}

OperationEnum OperationFor(AccessTypeEnum access)
{
    switch (access) {
    case atRead:
        return opRead;
    case atWrite:
    case atDelete:
    case atChangePermissions:
        return opWrite;
    }
    Faulter::ThrowAssertException("accessType == atDelete", kFile, __LINE__);
}

// True when the environment's client agent names no user and counts the client as
// an administrator: the client of a store that keeps no users. An environment
// without a client agent has no such client.
bool IsClientOfStoreWithoutUsers(vosk::IServiceEnvironment* environment)
{
    const Holdwell::CoPtr<KelmarUser::IClientAgent> agent =
        environment->FindService<KelmarUser::IClientAgent>();
    return !agent.IsNull() && agent->GetClientUserID().Get().IsEmpty() && agent->IsClientAdmin();
}

} // namespace

bool HasAccess(vosk::IServiceEnvironment* environment, AccessTypeEnum access, const DocKey& key, bool isNew,
               const KelmarUser::UserID& user, AccessInfo* info)
{
    // The client of a store without users (a file store) has no id and counts as an
    // administrator; an empty id is refused for everybody else.
    const bool storeAdmin = user.Get().IsEmpty() && IsClientOfStoreWithoutUsers(environment);
    if (user.Get().IsEmpty() && !storeAdmin) {
        Explain(info, Private::IDS_NO_USER_ID, "IDS_NO_USER_ID");
        return false;
    }
    if (key.IsEmpty()) {
        Explain(info, Private::IDS_NO_DOC_KEY, "IDS_NO_DOC_KEY");
        return false;
    }
    if (storeAdmin)
        return true;
    // The type is looked up in place; its own copy is made only for a text or the
    // table's default.
    const Textura::LightStringT<char16_t> type = key.GetType_();
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> set = Definitions(environment);
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> docDef;
    if (!set->FindDocumentDef(type, docDef))
        return true;
    // Every request's check: the services are used as the environment lends them.
    const vosk::UsedService<ISecurityService> security = environment->UseService<ISecurityService>();
    KelmarUser::UserID owner;
    if (!isNew) {
        owner = security->GetDocumentOwner(key);
        if (owner.Get().IsEmpty()) {
            Explain(info, Private::IDS_DOC_IS_NOT_FOUND, "IDS_DOC_IS_NOT_FOUND",
                    Textura::ToStdString(Label(set, docDef, StringW(type))), Quoted(key.GetText()));
            return false;
        }
    }
    const vosk::UsedService<KelmarUser::IUserService> users =
        environment->UseService<KelmarUser::IUserService>();
    // The user is looked up once for what UserIsAdmin and UserIDToName would ask of it,
    // and its administrator's flag with it.
    Holdwell::CoPtr<KelmarUser::IUser> found;
    bool admin = false;
    users->FindUserByIDWithAdmin(user, found, &admin);
    if (admin)
        return true;
    if (!found) {
        Explain(info, Private::IDS_USER_NOT_FOUND, "IDS_USER_NOT_FOUND", Quoted(user.Get()));
        return false;
    }
    if (isNew)
        return access != atChangePermissions;
    if (KelmarUser::CompareIDs(user, owner) == 0)
        return true;
    const OperationEnum op = OperationFor(access);
    switch (DACL_QueryOperation(security->GetDocumentDACL(key),
                                KelmarUser::UserServicePtrC(users.Get(), true), user, op)) {
    case 1:
        return true;
    case 0: {
        const StringW name = found->GetName();
        const std::u16string label = Textura::ToStdString(Label(set, docDef, StringW(type)));
        if (access == atRead)
            Explain(info, Private::IDS_USER_CANNOT_READ_DOC, "IDS_USER_CANNOT_READ_DOC", Quoted(name), label,
                    Quoted(key.GetText()));
        else if (access == atDelete)
            Explain(info, Private::IDS_USER_CANNOT_DELETE_DOC, "IDS_USER_CANNOT_DELETE_DOC", Quoted(name),
                    label, Quoted(key.GetText()));
        else
            Explain(info, Private::IDS_USER_CANNOT_WRITE_DOC, "IDS_USER_CANNOT_WRITE_DOC", Quoted(name),
                    label, Quoted(key.GetText()));
        return false;
    }
    default:
        return GetAllowTableAccessByDefault(environment, StringW(type), access);
    }
}

bool CanReadDocument(vosk::IServiceEnvironment* environment, const DocKey& key, bool isNew,
                     const KelmarUser::UserID& user, AccessInfo* info)
{
    return HasAccess(environment, atRead, key, isNew, user, info);
}

bool CanSaveDocument(vosk::IServiceEnvironment* environment, const DocKey& key, bool isNew,
                     const KelmarUser::UserID& user, AccessInfo* info)
{
    return HasAccess(environment, atWrite, key, isNew, user, info);
}

bool CanDeleteDocument(vosk::IServiceEnvironment* environment, const DocKey& key, bool isNew,
                       const KelmarUser::UserID& user, AccessInfo* info)
{
    return HasAccess(environment, atDelete, key, isNew, user, info);
}

bool CanChangeDocumentPermissions(vosk::IServiceEnvironment* environment, const DocKey& key, bool isNew,
                                  const KelmarUser::UserID& user, AccessInfo* info)
{
    return HasAccess(environment, atChangePermissions, key, isNew, user, info);
}

namespace {

bool CanEveryone(vosk::IServiceEnvironment* environment, const DocKey& key, OperationEnum op,
                 AccessTypeEnum access)
{
    const Holdwell::CoPtr<ISecurityService> security = environment->GetService<ISecurityService>();
    switch (DACL_QueryEveryoneOperation(security->GetDocumentDACL(key), op)) {
    case 1:
        return true;
    case 0:
        return false;
    default:
        return GetAllowTableAccessByDefault(environment, DocumentType(key), access);
    }
}

} // namespace

bool CanEveryoneReadDocument(vosk::IServiceEnvironment* environment, const DocKey& key)
{
    return CanEveryone(environment, key, opRead, atRead);
}

bool CanEveryoneSaveDocument(vosk::IServiceEnvironment* environment, const DocKey& key)
{
    return CanEveryone(environment, key, opWrite, atWrite);
}

bool GetAllowTableAccessByDefault(vosk::IServiceEnvironment* environment, const StringW& documentType,
                                  AccessTypeEnum access)
{
    const KelmarDef::AccessType type = GetDefaultTableAccessType(environment, documentType);
    switch (access) {
    case atRead:
        return type != KelmarDef::None;
    case atWrite:
    case atDelete:
        return type == KelmarDef::Write || type == KelmarDef::Full;
    case atChangePermissions:
        return type == KelmarDef::Full;
    }
    Faulter::ThrowAssertException("access == KelmarSecurity::atChangePermissions", kFile, __LINE__);
}

KelmarDef::AccessType GetDefaultTableAccessType(vosk::IServiceEnvironment* environment,
                                                const StringW& documentType)
{
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> docDef;
    if (!Definitions(environment)->FindDocumentDef(documentType, docDef))
        return KelmarDef::Full;
    return GetDefaultAccessTypeForTable(docDef->GetSqlDest());
}

KelmarDef::AccessType GetDefaultAccessTypeForTable(const StringW&)
{
    return KelmarDef::Full;
}

} // namespace KelmarSecurity
