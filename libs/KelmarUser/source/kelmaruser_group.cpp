#include "kelmaruser_model.h"

#include <vosk_SnapshotIterator.h>

#include <Faulter_Errors.h>

namespace KelmarUser {
namespace Private {

namespace {

constexpr const char* kFile = "kelmaruser_group";

#define GROUP_LOCK Loomtrace::DbgThreadMutexLock lock(Mutex(), kFile, __LINE__)

User* ConcreteUser(const Holdwell::CoPtr<IUser>& user)
{
    if (!user)
        Faulter::ThrowAssertException("p != NULL", kFile, __LINE__);
    return static_cast<User*>(Holdwell::CoPtr<User>(user).Get());
}

} // namespace

HRESULT Group::QueryInterface_(REFIID iid, void** object)
{
    if (Holdwell::AnswerInterface<IGroup>(iid, this, object) ||
        Holdwell::AnswerInterface<vosk::ILockDirty>(iid, this, object))
        return S_OK;
    *object = nullptr;
    return E_NOINTERFACE;
}

void Group::AddUser(Holdwell::CoPtr<IUser> user)
{
    GROUP_LOCK;
    UserService::Transaction transaction(Service().Transactions_());
    AddMember_(ConcreteUser(user));
    transaction.Commit();
}

void Group::RemoveUser(Holdwell::CoPtr<IUser> user)
{
    GROUP_LOCK;
    UserService::Transaction transaction(Service().Transactions_());
    RemoveMember_(ConcreteUser(user));
    transaction.Commit();
}

StringW Group::GetDescr() const
{
    GROUP_LOCK;
    return m_Descr;
}

StringW Group::GetName() const
{
    GROUP_LOCK;
    return m_Name;
}

GroupID Group::GetGroupID() const
{
    GROUP_LOCK;
    return GroupID(m_ID);
}

vosk::IteratorT_<Holdwell::CoPtr<IUser>> Group::GetUsers() const
{
    auto lock = Loomtrace::SharedThreadMutexLock::Create(Mutex(), kFile, __LINE__);
    Service();
    std::vector<Holdwell::CoPtr<IUser>> users;
    for (const auto& entry : m_Users)
        users.emplace_back(entry.second, true);
    return Loomtrace::MTIteratorT_<Holdwell::CoPtr<IUser>>(lock, vosk::MakeSnapshotIterator(std::move(users)))
        .AsIterator();
}

bool Group::IsModified() const
{
    GROUP_LOCK;
    return Service().IsChanged_(this);
}

bool Group::IsNew() const
{
    GROUP_LOCK;
    Service();
    return m_bIsNew;
}

void Group::SetDescr(const StringW& descr)
{
    SetText_(this, m_Descr, descr, kFile);
}

void Group::SetName(const StringW& name)
{
    SetText_(this, m_Name, name, kFile);
    // The administrator flag follows the group's name.
    GROUP_LOCK;
    for (const auto& entry : m_Users)
        entry.second->RecomputeAdmin_();
}

void Group::LockDirty()
{
    GROUP_LOCK;
    ++m_nLockDirtyCount;
}

void Group::UnlockDirty()
{
    GROUP_LOCK;
    --m_nLockDirtyCount;
}

bool Group::IsAdministratorGroup_() const
{
    return NameKey(m_Name) == NameKey(u"ADMINISTRATOR");
}

void Group::AddMember_(User* user)
{
    if (!user)
        Faulter::ThrowAssertException("p != NULL", kFile, __LINE__);
    const std::u16string userKey = IDKey(user->GetIDText_());
    user->Groups_().emplace(IDKey(m_ID), this);
    if (!m_Users.emplace(userKey, user).second)
        return;
    if (IsAdministratorGroup_())
        user->SetAdmin_(true);
    if (!m_pService->IsLoading_())
        m_pService->RecordMembership_({user->GetIDText_(), m_ID}, true);
}

void Group::RemoveMember_(User* user)
{
    if (!user)
        Faulter::ThrowAssertException("p != NULL", kFile, __LINE__);
    user->Groups_().erase(IDKey(m_ID));
    m_Users.erase(IDKey(user->GetIDText_()));
    // The administrator flag follows memberships.
    if (IsAdministratorGroup_())
        user->RecomputeAdmin_();
    if (!m_pService->IsLoading_())
        m_pService->RecordMembership_({user->GetIDText_(), m_ID}, false);
}

void Group::Detach_()
{
    m_Users.clear();
    m_pService = nullptr;
}

} // namespace Private
} // namespace KelmarUser
