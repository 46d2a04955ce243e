#include "kelmaruser_model.h"

#include "KelmarUser_Digest.h"
#include "KelmarUser_Functions.h"
#include "KelmarUser_Resources.h"
#include <vosk_SnapshotIterator.h>

#include <Askwell_Sets.h>
#include <Faulter_Errors.h>
#include <Textura_Format.h>
#include <ZEPT_Properties.h>
#include <ZEPT_Value.h>
#include <vosk_EventSource.h>

#include <zunt_TempAssignment.h>

namespace KelmarUser {
namespace Private {

namespace {

constexpr const char* kFile = "kelmaruser_userservice";

#define SERVICE_LOCK Loomtrace::DbgThreadMutexLock lock(m_pMutex.get(), kFile, __LINE__)

// Raises the loading counter for the life of a scope.
class LoadingScope
{
public:
    explicit LoadingScope(int& counter) : m_nCounter(counter) { ++m_nCounter; }
    ~LoadingScope() { --m_nCounter; }
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;

private:
    int& m_nCounter;
};

using Row = Holdwell::CoPtrC<ZEPT::IProperties>;

StringW Text(const Row& row, const char16_t* name)
{
    return ZEPT::GetStringProperty(row, name, StringW());
}

ZEPT::IEditPropertiesPtr NewRow()
{
    return ZEPT::CreateEditProperties();
}

void Put(const ZEPT::IEditPropertiesPtr& row, const char16_t* name, const StringW& value)
{
    row->SetProperty(name, ZEPT::VariantValue(value));
}

// A data set over rows made now; null when there are none.
Holdwell::CoPtr<Askwell::IDataset> RowsAsDataset(std::vector<Row> rows)
{
    if (rows.empty())
        return Holdwell::CoPtr<Askwell::IDataset>();
    const vosk::IteratorT_<Row> it = vosk::MakeSnapshotIterator(std::move(rows));
    return Askwell::WrapAsDataset(it);
}

template <class Link>
Holdwell::CoPtr<Askwell::IDataset> LinksAsDataset(const std::unordered_set<Link, HashOf<Link>>& links,
                                                  const char16_t* first, const char16_t* second)
{
    std::vector<Row> rows;
    for (const Link& link : links) {
        const ZEPT::IEditPropertiesPtr row = NewRow();
        Put(row, first, link.first);
        Put(row, second, link.second);
        rows.emplace_back(row);
    }
    return RowsAsDataset(std::move(rows));
}

Holdwell::CoPtr<Askwell::IStringset> IDsAsStringset(const IDSet& ids)
{
    if (ids.empty())
        return Holdwell::CoPtr<Askwell::IStringset>();
    const Holdwell::CoPtr<Askwell::IStringset> set = Askwell::CreateMemoryStringset();
    const Holdwell::CoPtr<Askwell::IEditStringset> edit(set);
    for (const std::u16string& id : ids)
        edit->Add(FromKey(id));
    return set;
}

template <class Link>
void Record(std::unordered_set<Link, HashOf<Link>>& inserted, std::unordered_set<Link, HashOf<Link>>& deleted,
            const Link& link, bool insert)
{
    if (insert) {
        inserted.insert(link);
    } else {
        inserted.erase(link);
        deleted.insert(link);
    }
}

} // namespace

UserService::UserService(vosk::IServiceEnvironment* environment, Holdwell::CoPtr<IUserServiceImpl> impl)
    : m_pEnvironment(environment), m_pImpl(std::move(impl)),
      m_pMutex(std::make_shared<Holdwell::ThreadMutex>(true))
{}

UserService::~UserService()
{
    // Nothing is saved, unlocked or told; the objects callers still hold are detached.
    DiscardCache_();
}

HRESULT UserService::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IUserService>(iid, this, object) ||
        Holdwell::AnswerInterface<UserService>(iid, this, object) ||
        Holdwell::AnswerInterface<IUserServiceDataIterator>(iid, this, object) ||
        Holdwell::AnswerInterface<IUserServiceDataInserter>(iid, this, object) ||
        Holdwell::AnswerInterface<vosk::ISupportTransactions>(iid, this, object) ||
        Holdwell::AnswerInterface<KelmarDef::ILogonEvents>(iid, this, object) ||
        Holdwell::AnswerInterface<Holdwell::IGetThreadMutex>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

// ---- the model ----

void UserService::Load_()
{
    if (m_bLoaded)
        return;
    LoadingScope loading(m_nLoadingCounter);
    try {
        m_pImpl->LoadData(this);
    } catch (...) {
        // A load that fails half way keeps nothing of what it delivered.
        DiscardCache_();
        throw;
    }
    m_bLoaded = true;
}

void UserService::DiscardCache_()
{
    // Every object leaves the model with its links cleared. The pending changes keep
    // their objects alive: a save reads only their own fields.
    for (auto& entry : m_UsersByID)
        entry.second->Detach_();
    for (const auto& user : m_UsersByName.Items())
        user->Detach_();
    for (auto& entry : m_GroupsByID)
        entry.second->Detach_();
    for (const auto& group : m_GroupsByName.Items())
        group->Detach_();
    m_UsersByID.clear();
    m_UsersByName.Clear();
    m_GroupsByID.clear();
    m_GroupsByName.Clear();
    m_pCurrentUser = nullptr;
    m_Trusted.clear();
    m_Trusting.clear();
    m_bLoaded = false;
}

void UserService::DropPendingChanges_()
{
    for (auto& entry : m_ChangedUsers)
        entry.second->ClearPasswordState_();
    m_ChangedUsers.clear();
    m_ChangedGroups.clear();
    m_DeletedUsers.clear();
    m_DeletedGroups.clear();
    m_Memberships = {};
    m_Trusts = {};
    m_Representations = {};
}

User* UserService::FindUser_(const StringW& id) const
{
    auto found = m_UsersByID.find(IDView(id));
    return found == m_UsersByID.end() ? nullptr : found->second.Get();
}

Group* UserService::FindGroup_(const StringW& id) const
{
    auto found = m_GroupsByID.find(IDView(id));
    return found == m_GroupsByID.end() ? nullptr : found->second.Get();
}

void UserService::MarkModified_(User* user)
{
    if (IsLoading_() || user->IsLockedDirty_() || FindUser_(user->GetIDText_()) != user)
        return;
    m_ChangedUsers.emplace(IDKey(user->GetIDText_()), Holdwell::CoPtr<User>(user, true));
}

void UserService::MarkModified_(Group* group)
{
    if (IsLoading_() || group->IsLockedDirty_() || FindGroup_(group->GetIDText_()) != group)
        return;
    m_ChangedGroups.emplace(IDKey(group->GetIDText_()), Holdwell::CoPtr<Group>(group, true));
}

bool UserService::IsChanged_(const User* user) const
{
    return m_ChangedUsers.count(IDView(user->GetIDText_())) != 0;
}

bool UserService::IsChanged_(const Group* group) const
{
    return m_ChangedGroups.count(IDView(group->GetIDText_())) != 0;
}

void UserService::RecordMembership_(const UserGroupLink& link, bool inserted)
{
    Record(m_Memberships.inserted, m_Memberships.deleted, link, inserted);
}

void UserService::RecordTrust_(const TrustedUserLink& link, bool inserted)
{
    Record(m_Trusts.inserted, m_Trusts.deleted, link, inserted);
}

void UserService::RecordRepresentation_(const RepresentedUserLink& link, bool inserted)
{
    Record(m_Representations.inserted, m_Representations.deleted, link, inserted);
}

const IDSet* UserService::TrustedIDs_(const StringW& id) const
{
    auto found = m_Trusted.find(IDView(id));
    return found == m_Trusted.end() ? nullptr : &found->second;
}

void UserService::Renamed_(User* user, const StringW& oldName)
{
    if (FindUser_(user->GetIDText_()) != user)
        return;
    m_UsersByName.Remove(user, oldName);
    m_UsersByName.Add(Holdwell::CoPtr<User>(user, true));
}

void UserService::Renamed_(Group* group, const StringW& oldName)
{
    if (FindGroup_(group->GetIDText_()) != group)
        return;
    m_GroupsByName.Remove(group, oldName);
    m_GroupsByName.Add(Holdwell::CoPtr<Group>(group, true));
}

StringW UserService::ClientSessionID_() const
{
    return m_pEnvironment->GetService<IClientAgent>()->GetClientSessionID();
}

// ---- IUserService ----

bool UserService::CheckCredentials(const StringW& userName, const StringW& password) const
{
    return m_pImpl->CheckCredentials(userName, password);
}

Holdwell::CoPtr<IGroup> UserService::CreateGroup(const StringW& name, const StringW& descr)
{
    SERVICE_LOCK;
    Transaction transaction(this);
    Load_();
    Holdwell::CoPtr<Group> found;
    if (FindGroup_(name))
        ErrNamed(IDS_DUPLICATE_GROUP_ID, "IDS_DUPLICATE_GROUP_ID", name);
    if (m_GroupsByName.Find(name, found))
        ErrNamed(IDS_DUPLICATE_GROUP_NAME, "IDS_DUPLICATE_GROUP_NAME", name);
    Holdwell::CoPtr<Group> group(new Holdwell::UnknownImplT<Group>(this, m_pMutex));
    group->m_ID = name;
    group->m_Name = name;
    group->m_Descr = descr;
    m_GroupsByID.emplace(IDKey(name), group);
    m_GroupsByName.Add(group);
    MarkModified_(group.Get());
    transaction.Commit();
    return Holdwell::CoPtr<IGroup>(group.Get(), true);
}

Holdwell::CoPtr<IUser> UserService::CreateUser(const StringW& name, const StringW& descr,
                                               const StringW& password)
{
    SERVICE_LOCK;
    CheckDigestible(name, password);
    Transaction transaction(this);
    Load_();
    Holdwell::CoPtr<User> found;
    if (FindUser_(name))
        ErrNamed(IDS_DUPLICATE_USER_ID, "IDS_DUPLICATE_USER_ID", name);
    if (m_UsersByName.Find(name, found))
        ErrNamed(IDS_DUPLICATE_USER_NAME, "IDS_DUPLICATE_USER_NAME", name);
    const StringW newDigest = EncryptUserNamePassword(name, password);
    const StringW oldDigest = EncryptUserNamePassword(ClientSessionID_(), newDigest);
    Holdwell::CoPtr<User> user(new Holdwell::UnknownImplT<User>(this, m_pMutex));
    user->m_ID = name;
    user->m_Name = name;
    user->m_Descr = descr;
    user->SetPasswordDigests_(oldDigest, newDigest);
    m_UsersByID.emplace(IDKey(name), user);
    m_UsersByName.Add(user);
    MarkModified_(user.Get());
    transaction.Commit();
    return Holdwell::CoPtr<IUser>(user.Get(), true);
}

void UserService::DeleteGroup(const GroupID& id)
{
    SERVICE_LOCK;
    Transaction transaction(this);
    Holdwell::CoPtr<Group> group(FindGroup_(id.Get()), true);
    if (group) {
        const auto members = group->Users_();
        for (const auto& entry : members)
            group->RemoveMember_(entry.second);
        const std::u16string key = IDKey(id.Get());
        m_GroupsByID.erase(key);
        m_GroupsByName.Remove(group.Get(), group->GetNameText_());
        if (!IsLoading_()) {
            m_DeletedGroups.insert(key);
            m_ChangedGroups.erase(key);
        }
        group->Detach_();
    }
    transaction.Commit();
}

void UserService::DeleteUser(const UserID& id)
{
    SERVICE_LOCK;
    Transaction transaction(this);
    Holdwell::CoPtr<User> user(FindUser_(id.Get()), true);
    if (user) {
        const StringW& userID = user->GetIDText_();
        const auto groups = user->Groups_();
        for (const auto& entry : groups)
            entry.second->RemoveMember_(user.Get());
        const std::u16string key = IDKey(userID);
        if (!IsLoading_()) {
            // Trust and representation links leave with the user, so that a later
            // user of the same id inherits none of them.
            if (auto trusted = m_Trusted.find(key); trusted != m_Trusted.end())
                for (const std::u16string& other : trusted->second)
                    RecordTrust_({userID, FromKey(other)}, false);
            if (auto trusting = m_Trusting.find(key); trusting != m_Trusting.end())
                for (const std::u16string& other : trusting->second)
                    RecordTrust_({FromKey(other), userID}, false);
        }
        user->SetRepresentedUser_(nullptr);
        if (User* representing = user->RepresentingUser_())
            representing->SetRepresentedUser_(nullptr);
        m_UsersByID.erase(key);
        m_UsersByName.Remove(user.Get(), user->GetNameText_());
        if (m_pCurrentUser == user)
            m_pCurrentUser = nullptr;
        if (!IsLoading_()) {
            m_DeletedUsers.insert(key);
            m_ChangedUsers.erase(key);
        }
        user->Detach_();
    }
    transaction.Commit();
}

void UserService::DiscardCache()
{
    SERVICE_LOCK;
    DiscardCache_();
}

bool UserService::FindGroupByID(const GroupID& id, Holdwell::CoPtr<IGroup>& group) const
{
    SERVICE_LOCK;
    Self()->Load_();
    Group* found = FindGroup_(id.Get());
    group = Holdwell::CoPtr<IGroup>(found, true);
    return found != nullptr;
}

bool UserService::FindGroupByName(const StringW& name, Holdwell::CoPtr<IGroup>& group) const
{
    SERVICE_LOCK;
    Self()->Load_();
    Holdwell::CoPtr<Group> found;
    const bool ok = m_GroupsByName.Find(name, found);
    group = Holdwell::CoPtr<IGroup>(found.Get(), true);
    return ok;
}

bool UserService::FindUserByID(const UserID& id, Holdwell::CoPtr<IUser>& user) const
{
    SERVICE_LOCK;
    Self()->Load_();
    User* found = FindUser_(id.Get());
    user = Holdwell::CoPtr<IUser>(found, true);
    return found != nullptr;
}

// Under the one lock the user's own IsAdmin would take again.
bool UserService::FindUserByIDWithAdmin(const UserID& id, Holdwell::CoPtr<IUser>& user, bool* isAdmin) const
{
    SERVICE_LOCK;
    Self()->Load_();
    User* found = FindUser_(id.Get());
    user = Holdwell::CoPtr<IUser>(found, true);
    *isAdmin = found && found->IsAdmin_();
    return found != nullptr;
}

bool UserService::VisitActingUser_(const UserID& id, IActingUserVisitor& visitor) const
{
    // The same look-ups as GetRepresentedUser, UserExists, UserIsAdmin and
    // GetGroupIDsForUser one after another, under one lock.
    SERVICE_LOCK;
    Self()->Load_();
    const User* user = FindUser_(id.Get());
    if (user) {
        const User* represented = user->RepresentedUser_();
        user = FindUser_(represented ? represented->GetIDText_() : user->GetIDText_());
    }
    if (!user)
        return false;
    if (!visitor.User(user->GetIDText_(), user->IsAdmin_()))
        return true;
    for (const auto& entry : user->Groups_())
        if (!visitor.Group(entry.second->GetIDText_()))
            break;
    return true;
}

bool UserService::FindUserByName(const StringW& name, Holdwell::CoPtr<IUser>& user) const
{
    SERVICE_LOCK;
    Self()->Load_();
    Holdwell::CoPtr<User> found;
    const bool ok = m_UsersByName.Find(name, found);
    user = Holdwell::CoPtr<IUser>(found.Get(), true);
    return ok;
}

Holdwell::CoPtr<IUser> UserService::GetCurrentUser() const
{
    SERVICE_LOCK;
    Self()->Load_();
    return Holdwell::CoPtr<IUser>(m_pCurrentUser.Get(), true);
}

vosk::IteratorT_<Holdwell::CoPtr<IGroup>> UserService::GetGroups() const
{
    auto lock = Loomtrace::SharedThreadMutexLock::Create(m_pMutex.get(), kFile, __LINE__);
    Self()->Load_();
    std::vector<Holdwell::CoPtr<IGroup>> groups;
    for (const auto& group : m_GroupsByName.Items())
        groups.emplace_back(group.Get(), true);
    return Loomtrace::MTIteratorT_<Holdwell::CoPtr<IGroup>>(lock,
                                                            vosk::MakeSnapshotIterator(std::move(groups)))
        .AsIterator();
}

vosk::IteratorT_<Holdwell::CoPtr<IUser>> UserService::GetUsers() const
{
    auto lock = Loomtrace::SharedThreadMutexLock::Create(m_pMutex.get(), kFile, __LINE__);
    Self()->Load_();
    std::vector<Holdwell::CoPtr<IUser>> users;
    for (const auto& user : m_UsersByName.Items())
        users.emplace_back(user.Get(), true);
    return Loomtrace::MTIteratorT_<Holdwell::CoPtr<IUser>>(lock, vosk::MakeSnapshotIterator(std::move(users)))
        .AsIterator();
}

vosk::IteratorT_<UserID> UserService::TrustIterator_(const IDMap<IDSet>& map, const UserID& id) const
{
    auto lock = Loomtrace::SharedThreadMutexLock::Create(m_pMutex.get(), kFile, __LINE__);
    Self()->Load_();
    auto found = map.find(IDView(id.Get()));
    if (found == map.end() || found->second.empty())
        return vosk::IteratorT_<UserID>(); // the lock goes with `lock` at once
    std::vector<UserID> ids;
    for (const std::u16string& other : found->second)
        ids.emplace_back(FromKey(other));
    return Loomtrace::MTIteratorT_<UserID>(lock, vosk::MakeSnapshotIterator(std::move(ids))).AsIterator();
}

vosk::IteratorT_<UserID> UserService::GetTrustedUserIDs(const UserID& id) const
{
    return TrustIterator_(m_Trusted, id);
}

vosk::IteratorT_<UserID> UserService::GetTrustingUserIDs(const UserID& id) const
{
    return TrustIterator_(m_Trusting, id);
}

bool UserService::HasChanges() const
{
    SERVICE_LOCK;
    return !m_ChangedUsers.empty() || !m_DeletedUsers.empty() || !m_ChangedGroups.empty() ||
           !m_DeletedGroups.empty() || !m_Memberships.inserted.empty() || !m_Memberships.deleted.empty() ||
           !m_Trusts.inserted.empty() || !m_Trusts.deleted.empty() || !m_Representations.inserted.empty() ||
           !m_Representations.deleted.empty();
}

bool UserService::SessionIDToUserName(const StringW& sessionID, StringW& userName) const
{
    SERVICE_LOCK;
    return m_pImpl->SessionIDToUserName(sessionID, userName);
}

bool UserService::HasTrustedUsers(const UserID& id) const
{
    SERVICE_LOCK;
    Self()->Load_();
    auto found = m_Trusted.find(IDView(id.Get()));
    return found != m_Trusted.end() && !found->second.empty();
}

bool UserService::HasTrustingUsers(const UserID& id) const
{
    SERVICE_LOCK;
    Self()->Load_();
    auto found = m_Trusting.find(IDView(id.Get()));
    return found != m_Trusting.end() && !found->second.empty();
}

// ---- IUserServiceDataIterator (read by the back end's save, the mutex held) ----

Holdwell::CoPtr<Askwell::IDataset> UserService::GetDeletedRepresentedUserLinks()
{
    return LinksAsDataset(m_Representations.deleted, u"RepresentingUserID", u"RepresentedUserID");
}

Holdwell::CoPtr<Askwell::IDataset> UserService::GetDeletedTrustedUserLinks()
{
    return LinksAsDataset(m_Trusts.deleted, u"TrustingUserID", u"TrustedUserID");
}

Holdwell::CoPtr<Askwell::IDataset> UserService::GetDeletedUserGroupLinks()
{
    return LinksAsDataset(m_Memberships.deleted, u"UserID", u"GroupID");
}

Holdwell::CoPtr<Askwell::IStringset> UserService::GetDeletedUsers()
{
    return IDsAsStringset(m_DeletedUsers);
}

Holdwell::CoPtr<Askwell::IStringset> UserService::GetDeletedGroups()
{
    return IDsAsStringset(m_DeletedGroups);
}

Holdwell::CoPtr<Askwell::IDataset> UserService::GetDirtyGroups()
{
    std::vector<Row> rows;
    for (const auto& entry : m_ChangedGroups) {
        const Group& group = *entry.second;
        const ZEPT::IEditPropertiesPtr row = NewRow();
        Put(row, u"GroupID", group.GetIDText_());
        Put(row, u"Name", group.GetNameText_());
        Put(row, u"Descr", group.m_Descr);
        row->SetProperty(u"IsNew", ZEPT::VariantValue(group.IsNew_()));
        rows.emplace_back(row);
    }
    return RowsAsDataset(std::move(rows));
}

Holdwell::CoPtr<Askwell::IDataset> UserService::GetDirtyUsers()
{
    std::vector<Row> rows;
    for (const auto& entry : m_ChangedUsers) {
        const User& user = *entry.second;
        const ZEPT::IEditPropertiesPtr row = NewRow();
        Put(row, u"UserID", user.GetIDText_());
        Put(row, u"Name", user.GetNameText_());
        Put(row, u"Descr", user.m_Descr);
        if (user.PasswordChanged_()) {
            Put(row, u"OldPassword", user.OldPassword_());
            Put(row, u"NewPassword", user.NewPassword_());
        }
        row->SetProperty(u"IsNew", ZEPT::VariantValue(user.IsNew_()));
        rows.emplace_back(row);
    }
    return RowsAsDataset(std::move(rows));
}

Holdwell::CoPtr<Askwell::IDataset> UserService::GetInsertedRepresentedUserLinks()
{
    return LinksAsDataset(m_Representations.inserted, u"RepresentingUserID", u"RepresentedUserID");
}

Holdwell::CoPtr<Askwell::IDataset> UserService::GetInsertedTrustedUserLinks()
{
    return LinksAsDataset(m_Trusts.inserted, u"TrustingUserID", u"TrustedUserID");
}

Holdwell::CoPtr<Askwell::IDataset> UserService::GetInsertedUserGroupLinks()
{
    return LinksAsDataset(m_Memberships.inserted, u"UserID", u"GroupID");
}

// ---- IUserServiceDataInserter (called by the back end's load, the mutex held) ----

void UserService::InsertGroups(RowIterator rows)
{
    for (; !rows.AtEnd(); rows.Next()) {
        Holdwell::CoPtr<Group> group(new Holdwell::UnknownImplT<Group>(this, m_pMutex, rows.c_At()));
        group->SetIsNew_(false);
        const std::u16string key = IDKey(group->GetIDText_());
        if (m_GroupsByID.count(key)) {
            group->Detach_();
            continue;
        }
        m_GroupsByID.emplace(key, group);
        m_GroupsByName.Add(group);
    }
}

void UserService::InsertUsers(RowIterator rows)
{
    for (; !rows.AtEnd(); rows.Next()) {
        Holdwell::CoPtr<User> user(new Holdwell::UnknownImplT<User>(this, m_pMutex, rows.c_At()));
        user->SetIsNew_(false);
        const std::u16string key = IDKey(user->GetIDText_());
        if (m_UsersByID.count(key)) {
            user->Detach_();
            continue;
        }
        m_UsersByID.emplace(key, user);
        m_UsersByName.Add(user);
    }
}

void UserService::InsertUsersGroups(RowIterator rows)
{
    for (; !rows.AtEnd(); rows.Next()) {
        const Row row = rows.c_At();
        User* user = FindUser_(Text(row, u"USERID"));
        Group* group = FindGroup_(Text(row, u"GROUPID"));
        if (user && group)
            group->AddMember_(user);
    }
}

void UserService::InsertTrustedUserMappings(RowIterator rows)
{
    for (; !rows.AtEnd(); rows.Next()) {
        const Row row = rows.c_At();
        const std::u16string trusting = IDKey(Text(row, u"USERID"));
        const std::u16string trusted = IDKey(Text(row, u"TRUSTED_USERID"));
        m_Trusted[trusting].insert(trusted);
        m_Trusting[trusted].insert(trusting);
    }
}

void UserService::InsertRepresentedUserMappings(RowIterator rows)
{
    for (; !rows.AtEnd(); rows.Next()) {
        const Row row = rows.c_At();
        User* representing = FindUser_(Text(row, u"REPRESENTING_USERID"));
        User* represented = FindUser_(Text(row, u"REPRESENTED_USERID"));
        if (representing && represented)
            representing->SetRepresentedUser_(represented);
    }
}

void UserService::SetCurrentUserID(const UserID& id)
{
    m_pCurrentUser = Holdwell::CoPtr<User>(FindUser_(id.Get()), true);
}

// ---- ISupportTransactions ----

// The edit lock keeps every other session out of user administration: an
// administrator's transaction takes it (so does that of a client whose user the store
// does not name, the client of a store without users). Anybody else may change only
// his own password, which the store decides alone; a document server refuses him the
// lock.
void UserService::BeginTransaction()
{
    SERVICE_LOCK;
    if (m_nTransactionLevel == 0) {
        Load_();
        const bool lock = !m_pCurrentUser || m_pCurrentUser->IsAdmin_();
        if (lock)
            m_pImpl->LockEdit();
        m_bEditLocked = lock;
    }
    ++m_nTransactionLevel;
}

void UserService::CommitTransaction()
{
    bool tell = false;
    {
        SERVICE_LOCK;
        if (m_nTransactionLevel <= 0)
            Faulter::ThrowAssertException("m_nTransactionLevel > 0", kFile, __LINE__);
        if (m_nTransactionLevel == 1) {
            if (HasChanges()) {
                m_pImpl->SaveChanges(this);
                DropPendingChanges_();
                tell = true;
                DiscardCache_();
            }
            UnLockEdit_();
        }
        --m_nTransactionLevel;
    }
    if (!tell)
        return;
    // Listeners are told with the mutex free; each one is told even when another
    // raised, and an error of theirs is logged instead of leaving the commit.
    const Holdwell::CoPtr<vosk::IEventSource> source = m_pEnvironment->FindService<vosk::IEventSource>();
    if (!source)
        return;
    vosk::ForEachListener<IUserServiceEvents>(source.Get(), [](IUserServiceEvents& listener) {
        try {
            listener.UserServiceChanged();
        } catch (const Faulter::InformativeException& e) {
            Faulter::LogException(e.GetExceptionInfo());
        } catch (...) {
        }
    });
}

void UserService::UnLockEdit_()
{
    if (!m_bEditLocked)
        return;
    m_bEditLocked = false;
    m_pImpl->UnLockEdit();
}

bool UserService::InTransaction()
{
    SERVICE_LOCK;
    return m_nTransactionLevel != 0;
}

void UserService::RollbackTransaction()
{
    SERVICE_LOCK;
    if (m_nTransactionLevel <= 0)
        Faulter::ThrowAssertException("m_nTransactionLevel > 0", kFile, __LINE__);
    if (m_nTransactionLevel == 1) {
        DropPendingChanges_();
        DiscardCache_();
        --m_nTransactionLevel;
        UnLockEdit_();
        return;
    }
    --m_nTransactionLevel;
}

} // namespace Private
} // namespace KelmarUser
