// The in-memory model of the user service: the service, its users and its groups,
// declared together because each reaches into the others.
//
// Ownership: the service's tables and its change sets hold counted references; the
// pointers between users and groups (memberships, representation) and the objects'
// pointer to their service never own. When the service discards its model, or
// ends, it detaches every object it held: their links and their service pointer are
// cleared, so a kept object can never reach a destroyed one. A detached object still
// answers its id, name and description and refuses everything else.
//
// Locking: one recursive mutex serves the service and all its objects. It is shared
// (counted) by them, so a kept object can still lock it after its service ended.
#pragma once

#include "KelmarUser_IDs.h"
#include "KelmarUser_Interfaces.h"
#include "KelmarUser_Links.h"

#include <Holdwell_CoPtr.h>
#include <Holdwell_ComObj.h>
#include <Holdwell_MultiThreading.h>
#include <KelmarDef_LogonEvents.h>
#include <Loomtrace_MTIterator.h>
#include <vosk_LockDirty.h>
#include <vosk_ServiceEnvironment.h>
#include <vosk_Transactions.h>

#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ZEPT {
struct IProperties;
}

namespace KelmarUser {

struct IActingUserVisitor;

namespace Private {

class UserService;
class User;
class Group;

using SharedMutex = std::shared_ptr<Holdwell::ThreadMutex>;

// Keys of the standard containers: ids exactly, names after simple case folding.
// Look-ups go by view, without making a key.
struct KeyHash
{
    using is_transparent = void;
    std::size_t operator()(std::u16string_view key) const { return std::hash<std::u16string_view>()(key); }
};
template <class V>
using IDMap = std::unordered_map<std::u16string, V, KeyHash, std::equal_to<>>;
using IDSet = std::unordered_set<std::u16string, KeyHash, std::equal_to<>>;

inline std::u16string_view IDView(const StringW& id)
{
    return std::u16string_view(id.c_str(), static_cast<std::size_t>(id.Length()));
}
std::u16string IDKey(const StringW& id);
std::u16string NameKey(const StringW& name);
StringW FromKey(const std::u16string& key);

// Raises the message `id` of the string table with the name in single quotes.
[[noreturn]] void ErrNamed(unsigned id, const char* idText, const StringW& name);

// The password digest narrows user name and password to Windows-1252 with '?' for
// every other character, so texts that differ only there would share one digest.
// Raises, naming the user, when the name or the (new) password holds such a
// character; called before anything changes.
void CheckDigestible(const StringW& name, const StringW& password);

template <class Link>
struct HashOf
{
    std::size_t operator()(const Link& link) const { return static_cast<std::size_t>(link.GetHashValue()); }
};

// A user or a group, as far as both are alike.
class MemberBase
{
public:
    const StringW& GetIDText_() const { return m_ID; }
    const StringW& GetNameText_() const { return m_Name; }
    bool IsNew_() const { return m_bIsNew; }
    void SetIsNew_(bool isNew) { m_bIsNew = isNew; }
    UserService* GetService_() const { return m_pService; }

protected:
    friend class UserService;

    MemberBase(UserService* service, SharedMutex mutex);
    MemberBase(UserService* service, SharedMutex mutex, const Holdwell::CoPtrC<ZEPT::IProperties>& row);

    // Raises the detached-object error when the service no longer holds this object.
    UserService& Service() const;
    // Replaces the name or the description: nothing when the text is the same to the
    // code unit, else in a service transaction, marking the object modified.
    template <class T>
    void SetText_(T* self, StringW& field, const StringW& value, const char* file);
    Holdwell::ThreadMutex* Mutex() const { return m_pMutex.get(); }

    UserService* m_pService;
    SharedMutex m_pMutex;
    bool m_bIsNew = true;
    int m_nLockDirtyCount = 0;
    StringW m_ID;
    StringW m_Name;
    StringW m_Descr;
};

class User : public Holdwell::UnknownImplBase, public IUser, public vosk::ILockDirty, public MemberBase
{
public:
    // One IUnknown for the object, whichever interface a caller holds it by.
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    User(UserService* service, SharedMutex mutex) : MemberBase(service, std::move(mutex)) {}
    User(UserService* service, SharedMutex mutex, const Holdwell::CoPtrC<ZEPT::IProperties>& row)
        : MemberBase(service, std::move(mutex), row)
    {}

    // IUser
    bool BelongsToGroup(const GroupID& id) const override;
    void ChangePassword(const StringW& oldPassword, const StringW& newPassword) override;
    StringW GetDescr() const override;
    int GetGroupCount() const override;
    vosk::IteratorT_<Holdwell::CoPtr<IGroup>> GetGroups() const override;
    StringW GetName() const override;
    Holdwell::CoPtr<IUser> GetRepresentedUser() const override;
    Holdwell::CoPtr<IUser> GetRepresentingUser() const override;
    vosk::IteratorT_<UserID> GetTrustedUserIDs() const override;
    vosk::IteratorT_<UserID> GetTrustingUserIDs() const override;
    UserID GetUserID() const override;
    bool HasTrustedUsers() const override;
    bool HasTrustingUsers() const override;
    bool IsAdmin() const override;
    bool IsModified() const override;
    bool IsNew() const override;
    bool IsRepresenting() const override;
    void SetDescr(const StringW& descr) override;
    void SetGroups(vosk::IteratorT_<GroupID> ids) override;
    void SetName(const StringW& name) override;
    void SetPassword(const StringW& newPassword) override;
    void SetRepresentedUser(Holdwell::CoPtr<IUser> user) override;
    void SetRepresentedUserID(const UserID& id) override;
    void SetTrustedUserIDs(vosk::IteratorT_<UserID> ids) override;

    // ILockDirty
    void LockDirty() override;
    void UnlockDirty() override;

    // For the service and the groups (the service mutex held).
    bool IsLockedDirty_() const { return m_nLockDirtyCount != 0; }
    IDMap<Group*>& Groups_() { return m_Groups; }
    const IDMap<Group*>& Groups_() const { return m_Groups; }
    void SetAdmin_(bool admin) { m_bIsAdmin = admin; }
    bool IsAdmin_() const { return m_bIsAdmin; }
    void RecomputeAdmin_();
    void SetPasswordDigests_(const StringW& oldDigest, const StringW& newDigest);
    void ClearPasswordState_();
    bool PasswordChanged_() const { return m_bPasswordChanged; }
    const StringW& OldPassword_() const { return m_OldPassword; }
    const StringW& NewPassword_() const { return m_NewPassword; }
    void SetRepresentedUser_(User* user);
    User* RepresentedUser_() const { return m_pRepresentedUser; }
    User* RepresentingUser_() const { return m_pRepresentingUser; }
    // Clears every link of this object and its service pointer.
    void Detach_();

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    IDMap<Group*> m_Groups;
    bool m_bPasswordChanged = false;
    StringW m_OldPassword;
    StringW m_NewPassword;
    User* m_pRepresentedUser = nullptr;
    User* m_pRepresentingUser = nullptr;
    bool m_bIsAdmin = false;
};

class Group : public Holdwell::UnknownImplBase, public IGroup, public vosk::ILockDirty, public MemberBase
{
public:
    // One IUnknown for the object, whichever interface a caller holds it by.
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    Group(UserService* service, SharedMutex mutex) : MemberBase(service, std::move(mutex)) {}
    Group(UserService* service, SharedMutex mutex, const Holdwell::CoPtrC<ZEPT::IProperties>& row)
        : MemberBase(service, std::move(mutex), row)
    {}

    // IGroup
    void AddUser(Holdwell::CoPtr<IUser> user) override;
    StringW GetDescr() const override;
    StringW GetName() const override;
    GroupID GetGroupID() const override;
    vosk::IteratorT_<Holdwell::CoPtr<IUser>> GetUsers() const override;
    bool IsModified() const override;
    bool IsNew() const override;
    void RemoveUser(Holdwell::CoPtr<IUser> user) override;
    void SetDescr(const StringW& descr) override;
    void SetName(const StringW& name) override;

    // ILockDirty
    void LockDirty() override;
    void UnlockDirty() override;

    // For the service and the users (the service mutex held).
    bool IsLockedDirty_() const { return m_nLockDirtyCount != 0; }
    bool IsAdministratorGroup_() const;
    void AddMember_(User* user);
    void RemoveMember_(User* user);
    IDMap<User*>& Users_() { return m_Users; }
    void Detach_();

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    IDMap<User*> m_Users;
};

// A list in insertion order with an index by name ignoring case. Adding a name that
// is present keeps the present object and moves it to the end; removing or renaming
// touches the index only where it holds that very object.
template <class T>
class NameListT
{
public:
    void Add(const Holdwell::CoPtr<T>& object);
    void Remove(T* object, const StringW& name);
    bool Find(const StringW& name, Holdwell::CoPtr<T>& object) const;
    std::vector<Holdwell::CoPtr<T>> Items() const { return {m_List.begin(), m_List.end()}; }
    void Clear()
    {
        m_Index.clear();
        m_List.clear();
    }

private:
    std::list<Holdwell::CoPtr<T>> m_List;
    IDMap<typename std::list<Holdwell::CoPtr<T>>::iterator> m_Index;
};

class UserService : public Holdwell::UnknownImplBase,
                    public IUserService,
                    public IUserServiceDataIterator,
                    public IUserServiceDataInserter,
                    public vosk::ISupportTransactions,
                    public KelmarDef::ILogonEvents,
                    public Holdwell::IGetThreadMutex
{
public:
    // One IUnknown for the object, whichever interface a caller holds it by.
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    UserService(vosk::IServiceEnvironment* environment, Holdwell::CoPtr<IUserServiceImpl> impl);
    ~UserService() override;

    // IUserService
    bool CheckCredentials(const StringW& userName, const StringW& password) const override;
    Holdwell::CoPtr<IGroup> CreateGroup(const StringW& name, const StringW& descr) override;
    Holdwell::CoPtr<IUser> CreateUser(const StringW& name, const StringW& descr,
                                      const StringW& password) override;
    void DeleteGroup(const GroupID& id) override;
    void DeleteUser(const UserID& id) override;
    void DiscardCache() override;
    bool FindGroupByID(const GroupID& id, Holdwell::CoPtr<IGroup>& group) const override;
    bool FindGroupByName(const StringW& name, Holdwell::CoPtr<IGroup>& group) const override;
    bool FindUserByID(const UserID& id, Holdwell::CoPtr<IUser>& user) const override;
    bool FindUserByIDWithAdmin(const UserID& id, Holdwell::CoPtr<IUser>& user, bool* isAdmin) const override;
    bool FindUserByName(const StringW& name, Holdwell::CoPtr<IUser>& user) const override;
    Holdwell::CoPtr<IUser> GetCurrentUser() const override;
    vosk::IteratorT_<Holdwell::CoPtr<IGroup>> GetGroups() const override;
    vosk::IteratorT_<UserID> GetTrustedUserIDs(const UserID& id) const override;
    vosk::IteratorT_<UserID> GetTrustingUserIDs(const UserID& id) const override;
    vosk::IteratorT_<Holdwell::CoPtr<IUser>> GetUsers() const override;
    bool HasChanges() const override;
    bool SessionIDToUserName(const StringW& sessionID, StringW& userName) const override;
    bool HasTrustedUsers(const UserID& id) const override;
    bool HasTrustingUsers(const UserID& id) const override;

    // IUserServiceDataIterator
    Holdwell::CoPtr<Askwell::IDataset> GetDeletedRepresentedUserLinks() override;
    Holdwell::CoPtr<Askwell::IDataset> GetDeletedTrustedUserLinks() override;
    Holdwell::CoPtr<Askwell::IDataset> GetDeletedUserGroupLinks() override;
    Holdwell::CoPtr<Askwell::IStringset> GetDeletedUsers() override;
    Holdwell::CoPtr<Askwell::IStringset> GetDeletedGroups() override;
    Holdwell::CoPtr<Askwell::IDataset> GetDirtyGroups() override;
    Holdwell::CoPtr<Askwell::IDataset> GetDirtyUsers() override;
    Holdwell::CoPtr<Askwell::IDataset> GetInsertedRepresentedUserLinks() override;
    Holdwell::CoPtr<Askwell::IDataset> GetInsertedTrustedUserLinks() override;
    Holdwell::CoPtr<Askwell::IDataset> GetInsertedUserGroupLinks() override;

    // IUserServiceDataInserter
    void InsertGroups(RowIterator rows) override;
    void InsertRepresentedUserMappings(RowIterator rows) override;
    void InsertTrustedUserMappings(RowIterator rows) override;
    void InsertUsers(RowIterator rows) override;
    void InsertUsersGroups(RowIterator rows) override;
    void SetCurrentUserID(const UserID& id) override;

    // ISupportTransactions
    void BeginTransaction() override;
    void CommitTransaction() override;
    bool InTransaction() override;
    void RollbackTransaction() override;

    // ILogonEvents
    void AfterLogon() override {}
    void AfterLogoff() override {}
    void BeforeLogon() override {}
    void BeforeLogoff() override { DiscardCache(); }

    // IGetThreadMutex
    Holdwell::ThreadMutex* GetThreadMutex() const override { return m_pMutex.get(); }

    // For users and groups (the mutex held).
    bool IsLoading_() const { return m_nLoadingCounter > 0; }
    void MarkModified_(User* user);
    void MarkModified_(Group* group);
    bool IsChanged_(const User* user) const;
    bool IsChanged_(const Group* group) const;
    User* FindUser_(const StringW& id) const;
    Group* FindGroup_(const StringW& id) const;
    void RecordMembership_(const UserGroupLink& link, bool inserted);
    void RecordTrust_(const TrustedUserLink& link, bool inserted);
    void RecordRepresentation_(const RepresentedUserLink& link, bool inserted);
    const IDSet* TrustedIDs_(const StringW& id) const;
    void Renamed_(User* user, const StringW& oldName);
    void Renamed_(Group* group, const StringW& oldName);
    StringW ClientSessionID_() const;
    bool VisitActingUser_(const UserID& id, IActingUserVisitor& visitor) const;
    // A scoped transaction over this service.
    using Transaction = vosk::TransactionT<vosk::ISupportTransactions*>;
    vosk::ISupportTransactions* Transactions_() { return this; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override;

private:
    // Const operations load and lock like the others; the model is their cache.
    UserService* Self() const { return const_cast<UserService*>(this); }
    void Load_();
    void DiscardCache_();
    void DropPendingChanges_();
    // Gives the store's edit lock back when the outermost transaction took it.
    void UnLockEdit_();
    vosk::IteratorT_<UserID> TrustIterator_(const IDMap<IDSet>& map, const UserID& id) const;

    template <class Link>
    struct LinkSets
    {
        std::unordered_set<Link, HashOf<Link>> inserted, deleted;
    };

    vosk::IServiceEnvironment* m_pEnvironment;
    Holdwell::CoPtr<IUserServiceImpl> m_pImpl;
    SharedMutex m_pMutex;

    // The model. Loading fills it through the inserter; the loading counter is above
    // zero meanwhile so that nothing is recorded as a change.
    bool m_bLoaded = false;
    int m_nLoadingCounter = 0;
    IDMap<Holdwell::CoPtr<User>> m_UsersByID;
    NameListT<User> m_UsersByName;
    IDMap<Holdwell::CoPtr<Group>> m_GroupsByID;
    NameListT<Group> m_GroupsByName;
    Holdwell::CoPtr<User> m_pCurrentUser;
    IDMap<IDSet> m_Trusted;
    IDMap<IDSet> m_Trusting;

    // The pending changes; they hold references so that no discard or deletion
    // leaves them pointing at freed objects.
    IDMap<Holdwell::CoPtr<User>> m_ChangedUsers;
    IDSet m_DeletedUsers;
    IDMap<Holdwell::CoPtr<Group>> m_ChangedGroups;
    IDSet m_DeletedGroups;
    LinkSets<UserGroupLink> m_Memberships;
    LinkSets<TrustedUserLink> m_Trusts;
    LinkSets<RepresentedUserLink> m_Representations;

    int m_nTransactionLevel = 0;
    // Whether the outermost transaction holds the store's edit lock.
    bool m_bEditLocked = false;
};

} // namespace Private
} // namespace KelmarUser

// The class ids of the concrete user and service: the library's way from an IUser to
// its user and from an IUserService to its service.
PLATFORM_DEFINE_UUID(KelmarUser::Private::User, 0xB9711F10, 0x8F5D, 0x4B32, 0x98, 0xA9, 0xD2, 0xE5, 0xDB,
                     0x28, 0x4B, 0x7F);
PLATFORM_DEFINE_UUID(KelmarUser::Private::UserService, 0xF942E6DD, 0x7A3E, 0x4495, 0x9C, 0xCD, 0x9A, 0xEB,
                     0x3D, 0x70, 0x31, 0x46);
