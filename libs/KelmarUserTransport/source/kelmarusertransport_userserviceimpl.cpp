// The client half: every operation of the user service's back end becomes one request
// of "Kelmar/UserService", executed through the environment's request service.
#include <KelmarUserTransport_UserService.h>

#include "kelmarusertransport_requests.h"

#include <Askwell_Sets.h>
#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <ZEPT_Value.h>
#include <vosk_ServiceEnvironment.h>

namespace KelmarUserTransport {

using namespace Private;

namespace {

constexpr const char* kSource = "source\\kelmarusertransport_userserviceimpl";

using KelmarUser::StringW;
using Request = Holdwell::CoPtr<Askwell::IDynamicRequest>;

template <class T>
T ResultAs(const Request& request, const char16_t* name)
{
    // A result the reply lacks comes back as a null value, and ValueOf raises on it. A
    // "CheckCredentials" reply without "Result" therefore fails with "Could not convert null
    // variant to type bool" and is not taken for a refusal.
    return ValueOf<T>(request->GetResult(name));
}

// A data-set result as the rows the inserter takes; no set gives the empty iterator.
KelmarUser::RowIterator RowsOf(const Request& request, const char16_t* name)
{
    // SetOf raises for a slot the reply lacks or that holds another kind of value. It gives null
    // only for a slot sent without a set, and that case becomes the empty iterator.
    const Holdwell::CoPtr<Askwell::IDataset> set = SetOf<Askwell::IDataset>(request->GetResult(name));
    return set ? Askwell::WrapDatasetAsIterator(set) : KelmarUser::RowIterator();
}

// Leaves the parameter out when there is no set; the serving half's ContainsParam then says no and
// its getter gives null. Only the pointer is tested, so a set without rows would still be sent.
template <class I>
void AddSet(const Request& request, const char16_t* name, const Holdwell::CoPtr<I>& set)
{
    if (set)
        request->SetParam(StringW(name), Askwell::QueryValue(set));
}

// Each call works on a request of its own and only reads the environment pointer, so several
// threads may use one object at once.
class UserServiceImpl : public Holdwell::AggregatableUnknownImplBase, public KelmarUser::IUserServiceImpl
{
public:
    explicit UserServiceImpl(vosk::IServiceEnvironment* environment)
        : Holdwell::AggregatableUnknownImplBase(nullptr), m_pEnvironment(environment)
    {}

    using Holdwell::AggregatableUnknownImplBase::AddRef;
    using Holdwell::AggregatableUnknownImplBase::QueryInterface;
    using Holdwell::AggregatableUnknownImplBase::Release;

    bool CheckCredentials(const StringW& userName, const StringW& password) override
    {
        const Request request = NewRequest_(kCheckCredentials);
        request->SetParam(StringW(kUserName), Askwell::QueryValue(userName));
        request->SetParam(StringW(kPassword), Askwell::QueryValue(password));
        request->Execute();
        return ResultAs<bool>(request, kResult);
    }

    void LoadData(KelmarUser::IUserServiceDataInserter* inserter) override
    {
        const Request request = NewRequest_(kLoadData);
        // One request brings all six results. Each is converted just before it is handed over, so
        // a reply that lacks "Groups" raises after InsertUsers has already been called; the
        // inserter must bear a load that breaks off.
        request->Execute();
        inserter->InsertUsers(RowsOf(request, kUsers));
        inserter->InsertGroups(RowsOf(request, kGroups));
        inserter->InsertUsersGroups(RowsOf(request, kUsersGroups));
        inserter->InsertTrustedUserMappings(RowsOf(request, kTrustedUserMappings));
        inserter->InsertRepresentedUserMappings(RowsOf(request, kRepresentedUserMappings));
        // Always told, also with the empty id of a client without a session row.
        inserter->SetCurrentUserID(KelmarUser::UserID(ResultAs<StringW>(request, kCurrentUserID)));
    }

    void LockEdit() override { NewRequest_(kLockEdit)->Execute(); }

    void SaveChanges(KelmarUser::IUserServiceDataIterator* changes) override
    {
        const Request request = NewRequest_(kSaveChanges);
        // Each getter once, in this order: a getter may build its set afresh.
        AddSet(request, kDeletedRepresentedUserLinks, changes->GetDeletedRepresentedUserLinks());
        AddSet(request, kDeletedTrustedUserLinks, changes->GetDeletedTrustedUserLinks());
        AddSet(request, kDeletedUserGroupLinks, changes->GetDeletedUserGroupLinks());
        AddSet(request, kDeletedUsers, changes->GetDeletedUsers());
        AddSet(request, kDeletedGroups, changes->GetDeletedGroups());
        AddSet(request, kDirtyUsers, changes->GetDirtyUsers());
        AddSet(request, kDirtyGroups, changes->GetDirtyGroups());
        AddSet(request, kInsertedUserGroupLinks, changes->GetInsertedUserGroupLinks());
        AddSet(request, kInsertedTrustedUserLinks, changes->GetInsertedTrustedUserLinks());
        AddSet(request, kInsertedRepresentedUserLinks, changes->GetInsertedRepresentedUserLinks());
        // Nothing has been sent up to here: a getter that raises leaves the server unasked.
        request->Execute();
    }

    bool SessionIDToUserName(const StringW& sessionID, StringW& userName) override
    {
        const Request request = NewRequest_(kSessionIDToUserName);
        request->SetParam(StringW(kSessionID), Askwell::QueryValue(sessionID));
        request->Execute();
        const bool found = ResultAs<bool>(request, kResult);
        // The caller's old text is replaced in both cases, so no earlier name survives a failed
        // lookup. "UserName" is read only when found, because reading the absent value would
        // raise.
        userName = found ? ResultAs<StringW>(request, kUserName) : StringW();
        return found;
    }

    void UnLockEdit() override { NewRequest_(kUnLockEdit)->Execute(); }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarUser::IUserServiceImpl>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    // A new request for every call: a request is never reused.
    Request NewRequest_(const char16_t* name) const
    {
        // The constructor takes the environment unchecked, so a null one is noticed at the first
        // request and not at creation.
        FAULTER_ASSERT(m_pEnvironment != nullptr, kSource, __LINE__);
        const Request request =
            m_pEnvironment->GetService<Askwell::IDynamicRequestService>()->CreateRequest();
        // The URI leads to the handler bound for it; the name then picks the operation inside that
        // handler.
        request->SetURI(StringW(g_UserServiceURI));
        request->SetNamespace(GetUserServiceNamespace());
        request->SetName(StringW(name));
        return request;
    }

    vosk::IServiceEnvironment* m_pEnvironment; // not counted
};

} // namespace

Textura::StringT<char16_t> GetUserServiceNamespace()
{
    // The base carries no slash at its end, so the added part begins with one.
    return Textura::StringT<char16_t>(Askwell::g_ServiceNamespaceBase) +
           Textura::StringT<char16_t>(u"/Kelmar/UserService/XMLSchema");
}

Holdwell::CoPtr<KelmarUser::IUserServiceImpl> Create_UserServiceImpl(vosk::IServiceEnvironment* environment)
{
    return Holdwell::CoPtr<KelmarUser::IUserServiceImpl>(
        static_cast<KelmarUser::IUserServiceImpl*>(new Holdwell::UnknownImplT<UserServiceImpl>(environment)));
}

} // namespace KelmarUserTransport
