// The access checks: whether a user may read, save, delete or change the permissions
// of one document, whether everybody may read or save it, and what a document type's
// table allows when no entry decides. The definition set, the user service and the
// security service come from the caller's environment; a missing one raises the
// unsupported-service error.
//
// Who may do what on a stored document, for an existing user who is no
// administrator: the owner everything; anybody else as the document's list says
// (own entry, then groups, then everybody), and where the list is silent, as the
// table default says (which grants everything). A new document may be read, saved
// and deleted by every existing user; only administrators change its permissions.
// Refusals are results: the optional AccessInfo receives the reason.
//
// An empty user id is refused, except for the client of a store without users: when
// the environment's client agent names no user either and counts its client as an
// administrator (a file session), the empty id may do everything with any document
// that has a key, and nothing is looked up for it.
#pragma once

#include "KelmarSecurity_SecurityService.h"

#include <KelmarDef_Enums.h>

namespace vosk {
struct IServiceEnvironment;
}

namespace KelmarSecurity {

enum AccessTypeEnum
{
    atRead = 0,
    atWrite = 1,
    atDelete = 2,
    atChangePermissions = 3,
};

// The reason of a refused check.
class AccessInfo
{
public:
    const StringW& GetReason() const { return m_Reason; }
    void SetReason(const StringW& reason) { m_Reason = reason; }

private:
    StringW m_Reason;
};

bool HasAccess(vosk::IServiceEnvironment* environment, AccessTypeEnum access, const DocKey& key, bool isNew,
               const KelmarUser::UserID& user, AccessInfo* info);
bool CanReadDocument(vosk::IServiceEnvironment* environment, const DocKey& key, bool isNew,
                     const KelmarUser::UserID& user, AccessInfo* info);
bool CanSaveDocument(vosk::IServiceEnvironment* environment, const DocKey& key, bool isNew,
                     const KelmarUser::UserID& user, AccessInfo* info);
bool CanDeleteDocument(vosk::IServiceEnvironment* environment, const DocKey& key, bool isNew,
                       const KelmarUser::UserID& user, AccessInfo* info);
bool CanChangeDocumentPermissions(vosk::IServiceEnvironment* environment, const DocKey& key, bool isNew,
                                  const KelmarUser::UserID& user, AccessInfo* info);
bool CanEveryoneReadDocument(vosk::IServiceEnvironment* environment, const DocKey& key);
bool CanEveryoneSaveDocument(vosk::IServiceEnvironment* environment, const DocKey& key);
bool GetAllowTableAccessByDefault(vosk::IServiceEnvironment* environment, const StringW& documentType,
                                  AccessTypeEnum access);
KelmarDef::AccessType GetDefaultTableAccessType(vosk::IServiceEnvironment* environment,
                                                const StringW& documentType);
// Full for every table.
KelmarDef::AccessType GetDefaultAccessTypeForTable(const StringW& tableName);

} // namespace KelmarSecurity
