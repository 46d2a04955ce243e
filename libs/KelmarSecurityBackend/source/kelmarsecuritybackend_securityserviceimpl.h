// The store's class, shared by its three source files: the read side, the effective
// user permissions and the security updates.
#pragma once

#include "KelmarSecurityBackend_SecurityServiceImpl.h"

#include <KelmarSecurity_ACL.h>
#include <KelmarUser_Functions.h>

#include <Askwell_RequestInterfaces.h>
#include <Holdwell_ComObj.h>
#include <Tablora_Command.h>
#include <Tablora_Interfaces.h>
#include <ZEPT_Properties.h>

#include <vector>

namespace KelmarSecurityBackend {

using String = Textura::StringT<char16_t>;
using Connection = Holdwell::CoPtr<Tablora::IConnection>;
using DocKey = KelmarSecurity::DocKey;
using DACLPtr = Holdwell::CoPtr<KelmarSecurity::IDACL>;
using DACLPtrC = KelmarSecurity::DACLPtrC;
using Value = Tablora::IParameters::Value;
using Rows = Holdwell::CoPtr<Askwell::IDataset>;
using KelmarUser::UserID;

extern const String kDocumentPermissions;
extern const String kTablePermissions;
extern const String kEffectivePermissions;

// A named parameter and its value; parameters bind to the "?" markers in order.
struct Param
{
    String name;
    Value value;
};

Holdwell::CoPtr<Tablora::ICommand> MakeCommand(const Connection& connection, const String& text,
                                               const std::vector<Param>& params);
void Execute(const Connection& connection, const String& text, const std::vector<Param>& params);
Rows Query(const Connection& connection, const String& text, const std::vector<Param>& params,
           CursorLocationEnum location = adUseClient);
String Text(const Holdwell::CoPtrC<ZEPT::IProperties>& row, const Textura::LightStringT<char16_t>& name);
bool EffectiveTableExists(const Connection& connection);

class SecurityServiceImpl : public Holdwell::UnknownImplBase, public KelmarSecurity::ISecurityServiceImpl
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    using StringW = KelmarSecurity::StringW;

    explicit SecurityServiceImpl(vosk::IServiceEnvironment* environment) : m_pEnvironment(environment) {}

    void CheckDACLTablesFormat(vosk::IteratorT_<StringW> tableNames,
                               vosk::InserterT_<const StringW&> invalidTables) override;
    bool FindDocumentDACL(const DocKey& key, DACLPtrC& dacl) override;
    DACLPtrC GetDocumentDACL(const DocKey& key) override;
    UserID GetDocumentOwner(const DocKey& key) override;
    DACLPtrC GetTableDACL(const StringW& tableName) override;
    void RebuildDocumentPermissionsForUser(const UserID& user) override;
    void RebuildDocumentPermissionsForUser(const UserID& user, vosk::IteratorT_<StringW> groups) override;
    void UpdateEffectiveUserDocumentPermissions(const UserID& user, const DocKey& key) override;
    void UpdateSecurity(vosk::IteratorT_<vosk::PairT<DocKey, UserID>> changedOwners,
                        vosk::IteratorT_<StringW> deletedDocumentDACLs,
                        vosk::IteratorT_<StringW> deletedTableDACLs,
                        vosk::IteratorT_<vosk::PairT<DocKey, DACLPtrC>> dirtyDocumentDACLs,
                        vosk::IteratorT_<vosk::PairT<StringW, DACLPtrC>> dirtyTableDACLs,
                        vosk::IteratorT_<vosk::PairT<StringW, StringW>> copiedDocumentDACLs) override;

    // ---- used by the three parts of the store ----

    Connection GetConnection() const;
    KelmarUser::UserServicePtrC Users() const;
    Holdwell::CoPtr<KelmarSecurity::ISecurityService> Facade() const;
    // The table of the key's document type; empty when the type has no definition.
    String FindDocumentTableName(const DocKey& key) const;
    bool FindDocumentDACL(const Connection& connection, const DocKey& key, DACLPtrC& dacl);
    // The owner column the document's table has ("OWNERID", else "USERID"); empty
    // when it has neither.
    static String OwnerColumn(const Connection& connection, const String& table);
    UserID GetDocumentOwner(const Connection& connection, const DocKey& key);

    // One document, all users; `deleteFirst` removes the document's rows first.
    void UpdateEffectiveUserDocumentPermissions(const Connection& connection, const DocKey& key,
                                                const DACLPtrC& dacl, bool deleteFirst);
    // One user, one document.
    void UpdateEffectiveUserDocumentPermissions(const Connection& connection, const UserID& user,
                                                const DocKey& key, const DACLPtrC& dacl);
    // The row rule: adds the properties of the user's row (numbered with the counter
    // after counting it up) and answers true, or answers false (owner, whoever
    // represents the owner, or no access found).
    bool AddEffectivePermission(int& counter, const ZEPT::IEditPropertiesPtr& properties, const UserID& user,
                                const DocKey& key, const UserID& owner, const DACLPtrC& dacl) const;
    static void SetCommandParams(const Holdwell::CoPtr<Tablora::ICommand>& command,
                                 const Holdwell::CoPtrC<ZEPT::IProperties>& properties);

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    vosk::IServiceEnvironment* m_pEnvironment; // not owned: it outlives the store
};

// The steps of the rebuilds of one user's rows, on one connection.
class EffectivePermissionsProcessor
{
public:
    EffectivePermissionsProcessor(SecurityServiceImpl* store, Connection connection)
        : m_pStore(store), m_pConnection(std::move(connection))
    {}

    void DeleteAllPermissionsOfUser(const UserID& user);
    void DeletePermissionsOfUserAndGroups(const UserID& user, const std::vector<String>& groupNames);
    void RebuildPermissionsOfUser(const UserID& user);
    void InsertPermissionsOfUser(const UserID& user, const std::vector<String>& groupNames);

    // The query of the documents whose own list names the user or one of the groups
    // `groupNames` names; `params` gets its parameters in order. A name that names no
    // group is skipped, and the groups after it are numbered on without a gap.
    static String DocumentsOfUserQuery(const KelmarUser::UserServicePtrC& users, const UserID& user,
                                       const std::vector<String>& groupNames, std::vector<Param>& params);

private:
    SecurityServiceImpl* m_pStore; // not owned
    Connection m_pConnection;
};

} // namespace KelmarSecurityBackend
