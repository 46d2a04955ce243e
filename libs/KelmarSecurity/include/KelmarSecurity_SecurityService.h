// The security service: the one object through which a session reads and changes
// access control. It is a facade over a store (ISecurityServiceImpl) that adds three
// things of its own:
//
//  * caches of the lists it fetched (documents by key, tables by name ignoring case),
//    emptied by DiscardCache, BeforeLogoff, an outermost commit that wrote changes
//    and an outermost rollback; one document's list is forgotten by
//    DiscardCachedDocumentDACL (after a write that went to the store past this service);
//  * staging: every change (lists set, deleted or copied, owners set) waits for the
//    outermost commit, which hands all of it to the store's UpdateSecurity in one
//    call; a change made outside any transaction is written at once. A lookup never
//    sees staged lists;
//  * listeners (ISecurityServiceEvents, found through the environment's event
//    source) that answer owners of documents held in memory, are told of new owners
//    before they are staged, and of an outermost rollback that dropped staged owners.
#pragma once

#include "KelmarSecurity_ACL.h"

#include <Holdwell_CoPtr.h>
#include <KelmarDef_Keys.h>
#include <KelmarUser_IDs.h>
#include <vosk_Inserters.h>
#include <vosk_Iterators.h>
#include <vosk_Pairs.h>

#include <platform/com.h>

namespace vosk {
struct IServiceEnvironment;
}

namespace KelmarSecurity {

using DocKey = KelmarDef::KeyT<KelmarDef::DocKeyTraits>;
using StringW = Textura::StringT<char16_t>;
using DACLPtrC = Holdwell::CoPtrC<IDACL>;

// The store of a session's access control (SQL store, file store or the transport
// to the document server); the operation names are also the request names.
struct ISecurityServiceImpl : public IUnknown
{
    // Appends to `invalidTables` every given table whose stored form is outdated.
    virtual void CheckDACLTablesFormat(vosk::IteratorT_<StringW> tableNames,
                                       vosk::InserterT_<const StringW&> invalidTables) = 0;
    virtual bool FindDocumentDACL(const DocKey& key, DACLPtrC& dacl) = 0;
    virtual DACLPtrC GetDocumentDACL(const DocKey& key) = 0;
    virtual KelmarUser::UserID GetDocumentOwner(const DocKey& key) = 0;
    virtual DACLPtrC GetTableDACL(const StringW& tableName) = 0;
    virtual void RebuildDocumentPermissionsForUser(const KelmarUser::UserID& user) = 0;
    virtual void RebuildDocumentPermissionsForUser(const KelmarUser::UserID& user,
                                                   vosk::IteratorT_<StringW> groups) = 0;
    // An empty key: every document.
    virtual void UpdateEffectiveUserDocumentPermissions(const KelmarUser::UserID& user,
                                                        const DocKey& key) = 0;
    // One batch of changes, written as one unit.
    virtual void UpdateSecurity(vosk::IteratorT_<vosk::PairT<DocKey, KelmarUser::UserID>> changedOwners,
                                vosk::IteratorT_<StringW> deletedDocumentDACLs,
                                vosk::IteratorT_<StringW> deletedTableDACLs,
                                vosk::IteratorT_<vosk::PairT<DocKey, DACLPtrC>> dirtyDocumentDACLs,
                                vosk::IteratorT_<vosk::PairT<StringW, DACLPtrC>> dirtyTableDACLs,
                                vosk::IteratorT_<vosk::PairT<StringW, StringW>> copiedDocumentDACLs) = 0;

protected:
    ~ISecurityServiceImpl() = default;
};

struct ISecurityService : public IUnknown
{
    // Raises the outdated-format message when the store reports either table.
    virtual void CheckDACLTablesFormat() = 0;
    virtual void CopyDocumentDACL(const DocKey& source, const DocKey& destination) = 0;
    virtual void DeleteDocumentDACL(const DocKey& key) = 0;
    virtual void DeleteTableDACL(const StringW& tableName) = 0;
    virtual void DiscardCache() = 0;
    // The next read of the document's list asks the store again.
    virtual void DiscardCachedDocumentDACL(const DocKey& key) = 0;
    virtual DACLPtrC GetDocumentDACL(const DocKey& key) = 0;
    virtual KelmarUser::UserID GetDocumentOwner(const DocKey& key) = 0;
    virtual DACLPtrC GetTableDACL(const StringW& tableName) = 0;
    virtual bool IsModified() = 0;
    virtual void RebuildDocumentPermissionsForUser(const KelmarUser::UserID& user) = 0;
    virtual void RebuildDocumentPermissionsForUser(const KelmarUser::UserID& user,
                                                   vosk::IteratorT_<StringW> groups) = 0;
    virtual void SetDocumentDACL(const DocKey& key, const DACLPtrC& dacl) = 0;
    virtual void SetTableDACL(const StringW& tableName, const DACLPtrC& dacl) = 0;
    virtual void SetDocumentOwner(const DocKey& key, const KelmarUser::UserID& user) = 0;
    virtual void UpdateEffectiveUserDocumentPermissions(const KelmarUser::UserID& user) = 0;
    virtual void UpdateEffectiveUserDocumentPermissions(const KelmarUser::UserID& user,
                                                        const DocKey& key) = 0;

protected:
    ~ISecurityService() = default;
};

// Implemented by whatever holds documents in memory (the document layer's pool).
struct ISecurityServiceEvents : public IUnknown
{
    // Sets `found` and `owner` when the listener knows the document.
    virtual void GetDocumentOwner(const DocKey& key, KelmarUser::UserID& owner, bool& found) = 0;
    // An outermost rollback dropped staged owners.
    virtual void OnRollback() = 0;
    // Told before a new owner is staged.
    virtual void OnSetDocumentOwner(const DocKey& key, const KelmarUser::UserID& owner) = 0;

protected:
    ~ISecurityServiceEvents() = default;
};

// A document's owner as the caller has just read it from the store itself on this
// thread: the owner column of the document's row, loaded in the same request. While
// the scope stands, the service's owner lookup of that key takes it in place of the
// store's query; the listeners and the staged owners still answer before it, as they
// do before the store. Scopes nest; each thread sees only its own.
class StoredOwnerScope
{
public:
    StoredOwnerScope(const DocKey& key, const KelmarUser::UserID& owner);
    ~StoredOwnerScope();
    StoredOwnerScope(const StoredOwnerScope&) = delete;
    StoredOwnerScope& operator=(const StoredOwnerScope&) = delete;

    // The owner read for `key` by the innermost scope of this thread that names it.
    static bool Find(const DocKey& key, KelmarUser::UserID& owner);

private:
    const DocKey& m_Key;
    const KelmarUser::UserID& m_Owner;
    const StoredOwnerScope* m_pOuter;
};

// The security service of an environment (held without a reference: the environment
// owns the service) over its store.
Holdwell::CoPtr<ISecurityService> Create_SecurityService(vosk::IServiceEnvironment* environment,
                                                         Holdwell::CoPtr<ISecurityServiceImpl> store);

} // namespace KelmarSecurity

PLATFORM_DEFINE_UUID(KelmarSecurity::ISecurityServiceImpl, 0xE4BC14C2, 0x5FBC, 0x4B6D, 0x80, 0xA2, 0x16, 0x4A,
                     0x8A, 0x44, 0x02, 0xE6);
PLATFORM_DEFINE_UUID(KelmarSecurity::ISecurityService, 0x2F6A9C13, 0x7E41, 0x4B2D, 0xA8, 0x5C, 0x93, 0x1E,
                     0x06, 0xB7, 0x4D, 0x82);
PLATFORM_DEFINE_UUID(KelmarSecurity::ISecurityServiceEvents, 0x71C3E5A9, 0x2B84, 0x4F6E, 0x9D, 0x17, 0x5A,
                     0xE2, 0xC0, 0x38, 0x6B, 0x94);
