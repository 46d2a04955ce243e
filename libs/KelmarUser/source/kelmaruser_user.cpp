#include "kelmaruser_model.h"

#include "KelmarUser_Digest.h"
#include <vosk_SnapshotIterator.h>

#include <Faulter_Errors.h>

namespace KelmarUser {
namespace Private {

namespace {

constexpr const char* kFile = "kelmaruser_user";

#define USER_LOCK Loomtrace::DbgThreadMutexLock lock(Mutex(), kFile, __LINE__)

User* ConcreteUser(const Holdwell::CoPtr<IUser>& user)
{
    if (!user)
        return nullptr;
    // The class id answers the concrete object; anything else raises the cast error.
    return static_cast<User*>(Holdwell::CoPtr<User>(user).Get());
}

} // namespace

HRESULT User::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IUser>(iid, this, object) ||
        Holdwell::AnswerInterface<User>(iid, this, object) ||
        Holdwell::AnswerInterface<vosk::ILockDirty>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

bool User::BelongsToGroup(const GroupID& id) const
{
    USER_LOCK;
    Service();
    return m_Groups.count(IDView(id.Get())) != 0;
}

void User::ChangePassword(const StringW& oldPassword, const StringW& newPassword)
{
    USER_LOCK;
    UserService& service = Service();
    // The old password is digested as logon digests it: a password stored before
    // such characters were refused must still be accepted here.
    CheckDigestible(m_Name, newPassword);
    UserService::Transaction transaction(service.Transactions_());
    SetPasswordDigests_(EncryptUserNamePassword(m_Name, oldPassword),
                        EncryptUserNamePassword(m_Name, newPassword));
    service.MarkModified_(this);
    transaction.Commit();
}

StringW User::GetDescr() const
{
    USER_LOCK;
    return m_Descr;
}

int User::GetGroupCount() const
{
    USER_LOCK;
    Service();
    return static_cast<int>(m_Groups.size());
}

vosk::IteratorT_<Holdwell::CoPtr<IGroup>> User::GetGroups() const
{
    auto lock = Loomtrace::SharedThreadMutexLock::Create(Mutex(), kFile, __LINE__);
    Service();
    std::vector<Holdwell::CoPtr<IGroup>> groups;
    for (const auto& entry : m_Groups)
        groups.emplace_back(entry.second, true);
    return Loomtrace::MTIteratorT_<Holdwell::CoPtr<IGroup>>(lock,
                                                            vosk::MakeSnapshotIterator(std::move(groups)))
        .AsIterator();
}

StringW User::GetName() const
{
    USER_LOCK;
    return m_Name;
}

Holdwell::CoPtr<IUser> User::GetRepresentedUser() const
{
    USER_LOCK;
    Service();
    User* user = m_pRepresentedUser ? m_pRepresentedUser : const_cast<User*>(this);
    return Holdwell::CoPtr<IUser>(user, true);
}

Holdwell::CoPtr<IUser> User::GetRepresentingUser() const
{
    USER_LOCK;
    Service();
    User* user = m_pRepresentingUser ? m_pRepresentingUser : const_cast<User*>(this);
    return Holdwell::CoPtr<IUser>(user, true);
}

vosk::IteratorT_<UserID> User::GetTrustedUserIDs() const
{
    USER_LOCK;
    return Service().GetTrustedUserIDs(UserID(m_ID));
}

vosk::IteratorT_<UserID> User::GetTrustingUserIDs() const
{
    USER_LOCK;
    return Service().GetTrustingUserIDs(UserID(m_ID));
}

UserID User::GetUserID() const
{
    USER_LOCK;
    return UserID(m_ID);
}

bool User::HasTrustedUsers() const
{
    USER_LOCK;
    return Service().HasTrustedUsers(UserID(m_ID));
}

bool User::HasTrustingUsers() const
{
    USER_LOCK;
    return Service().HasTrustingUsers(UserID(m_ID));
}

bool User::IsAdmin() const
{
    USER_LOCK;
    Service();
    return m_bIsAdmin;
}

bool User::IsModified() const
{
    USER_LOCK;
    return Service().IsChanged_(this);
}

bool User::IsNew() const
{
    USER_LOCK;
    Service();
    return m_bIsNew;
}

bool User::IsRepresenting() const
{
    USER_LOCK;
    Service();
    return m_pRepresentedUser != nullptr;
}

void User::SetDescr(const StringW& descr)
{
    SetText_(this, m_Descr, descr, kFile);
}

void User::SetName(const StringW& name)
{
    SetText_(this, m_Name, name, kFile);
}

void User::SetGroups(vosk::IteratorT_<GroupID> ids)
{
    USER_LOCK;
    UserService& service = Service();
    IDMap<Group*> wanted;
    for (; !ids.AtEnd(); ids.Next())
        if (Group* group = service.FindGroup_(ids.c_At().Get()))
            wanted.emplace(IDKey(group->GetIDText_()), group);
    if (wanted == m_Groups)
        return;
    UserService::Transaction transaction(service.Transactions_());
    const auto current = m_Groups;
    for (const auto& entry : current)
        entry.second->RemoveMember_(this);
    if (!m_Groups.empty())
        Faulter::ThrowAssertException("m_Groups.IsEmpty()", kFile, __LINE__);
    for (const auto& entry : wanted)
        entry.second->AddMember_(this);
    transaction.Commit();
}

void User::SetPassword(const StringW& newPassword)
{
    USER_LOCK;
    UserService& service = Service();
    CheckDigestible(m_Name, newPassword);
    UserService::Transaction transaction(service.Transactions_());
    const StringW newDigest = EncryptUserNamePassword(m_Name, newPassword);
    SetPasswordDigests_(EncryptUserNamePassword(service.ClientSessionID_(), newDigest), newDigest);
    service.MarkModified_(this);
    transaction.Commit();
}

void User::SetRepresentedUser(Holdwell::CoPtr<IUser> user)
{
    USER_LOCK;
    UserService& service = Service();
    UserService::Transaction transaction(service.Transactions_());
    User* represented = ConcreteUser(user);
    if (represented && represented->m_pService != m_pService)
        Faulter::ThrowException(u"The user or group '%s' is no longer held by its user service.",
                                IDKey(represented->m_ID));
    SetRepresentedUser_(represented);
    transaction.Commit();
}

void User::SetRepresentedUser_(User* user)
{
    if (user == m_pRepresentedUser)
        return;
    const bool record = !m_pService->IsLoading_();
    if (User* old = m_pRepresentedUser) {
        if (record)
            m_pService->RecordRepresentation_({m_ID, old->m_ID}, false);
        old->m_pRepresentingUser = nullptr;
        m_pRepresentedUser = nullptr;
    }
    if (user) {
        // Representation stays one to one: whoever represented `user` so far stops.
        if (User* third = user->m_pRepresentingUser; third && third != this)
            third->SetRepresentedUser_(nullptr);
        if (record)
            m_pService->RecordRepresentation_({m_ID, user->m_ID}, true);
        user->m_pRepresentingUser = this;
    }
    m_pRepresentedUser = user;
}

void User::SetRepresentedUserID(const UserID& id)
{
    USER_LOCK;
    UserService& service = Service();
    Holdwell::CoPtr<IUser> user;
    service.FindUserByID(id, user);
    SetRepresentedUser(user);
}

void User::SetTrustedUserIDs(vosk::IteratorT_<UserID> ids)
{
    USER_LOCK;
    UserService& service = Service();
    IDSet wanted;
    for (; !ids.AtEnd(); ids.Next())
        if (User* user = service.FindUser_(ids.c_At().Get()))
            wanted.insert(IDKey(user->m_ID));
    const IDSet* current = service.TrustedIDs_(m_ID);
    const IDSet old = current ? *current : IDSet();
    if (wanted == old)
        return;
    UserService::Transaction transaction(service.Transactions_());
    if (!service.IsLoading_()) {
        for (const std::u16string& id : old)
            service.RecordTrust_({m_ID, FromKey(id)}, false);
        for (const std::u16string& id : wanted)
            service.RecordTrust_({m_ID, FromKey(id)}, true);
    }
    transaction.Commit();
}

void User::LockDirty()
{
    USER_LOCK;
    ++m_nLockDirtyCount;
}

void User::UnlockDirty()
{
    USER_LOCK;
    --m_nLockDirtyCount;
}

void User::RecomputeAdmin_()
{
    m_bIsAdmin = false;
    for (const auto& entry : m_Groups)
        if (entry.second->IsAdministratorGroup_())
            m_bIsAdmin = true;
}

void User::SetPasswordDigests_(const StringW& oldDigest, const StringW& newDigest)
{
    m_bPasswordChanged = true;
    m_OldPassword = oldDigest;
    m_NewPassword = newDigest;
}

void User::ClearPasswordState_()
{
    m_bPasswordChanged = false;
    m_OldPassword = StringW();
    m_NewPassword = StringW();
}

void User::Detach_()
{
    m_Groups.clear();
    m_pRepresentedUser = nullptr;
    m_pRepresentingUser = nullptr;
    m_pService = nullptr;
}

} // namespace Private
} // namespace KelmarUser
