#include <kelmarfile_userserviceimpl.h>

#include <KelmarUser_EditLock.h>

#include <Askwell_RequestInterfaces.h>
#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <vosk_ServiceEnvironment.h>

namespace KelmarFile {

namespace {

using String = KelmarUser::StringW;

// Whether the changes carry any set at all: the facade hands over a set only for a
// kind of change it has.
bool HoldsChanges(KelmarUser::IUserServiceDataIterator& changes)
{
    return changes.GetDeletedRepresentedUserLinks() || changes.GetDeletedTrustedUserLinks() ||
           changes.GetDeletedUserGroupLinks() || changes.GetDeletedUsers() || changes.GetDeletedGroups() ||
           changes.GetDirtyGroups() || changes.GetDirtyUsers() || changes.GetInsertedRepresentedUserLinks() ||
           changes.GetInsertedTrustedUserLinks() || changes.GetInsertedUserGroupLinks();
}

class UserServiceImpl : public Holdwell::UnknownImplBase, public KelmarUser::IUserServiceImpl
{
public:
    explicit UserServiceImpl(vosk::IServiceEnvironment* environment) : m_pEnvironment(environment) {}

    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    // No stored user and digest: nothing can be confirmed.
    bool CheckCredentials(const String&, const String&) override { return false; }
    // The model stays without users, groups, links and current user.
    void LoadData(KelmarUser::IUserServiceDataInserter*) override {}
    void LockEdit() override { m_Lock.LockEdit(ClientUserID()); }
    void SaveChanges(KelmarUser::IUserServiceDataIterator* changes) override
    {
        if (changes && HoldsChanges(*changes))
            Faulter::ThrowException("UserServiceImpl::SaveChanges is not implemented");
    }
    // No sessions are known; the name stays as it was.
    bool SessionIDToUserName(const String&, String&) override { return false; }
    void UnLockEdit() override { m_Lock.UnLockEdit(ClientUserID()); }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarUser::IUserServiceImpl>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    // Asked afresh each time: the client of the call.
    KelmarUser::UserID ClientUserID() const
    {
        return m_pEnvironment->GetService<KelmarUser::IClientAgent>()->GetClientUserID();
    }

    vosk::IServiceEnvironment* const m_pEnvironment;
    KelmarUser::UserServiceEditLock m_Lock;
};

} // namespace

Holdwell::CoPtr<KelmarUser::IUserServiceImpl> Create_UserServiceImpl(vosk::IServiceEnvironment* environment)
{
    return Holdwell::CoPtr<KelmarUser::IUserServiceImpl>(
        static_cast<KelmarUser::IUserServiceImpl*>(new Holdwell::UnknownImplT<UserServiceImpl>(environment)));
}

} // namespace KelmarFile
