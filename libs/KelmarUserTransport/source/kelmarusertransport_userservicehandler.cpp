// The serving half: answers the requests of "Kelmar/UserService" by calling the
// implementation it was made over (on the document server the SQL store).
#include <KelmarUserTransport_UserService.h>

#include "kelmarusertransport_requests.h"
#include "kelmarusertransport_resources.h"

#include <Askwell_RequestParams.h>
#include <Askwell_Sets.h>
#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <ZEPT_Properties.h>
#include <ZEPT_Value.h>
#include <vosk_HashMaps.h>
#include <vosk_ServiceEnvironment.h>

#include <utility>

namespace KelmarUserTransport {

using namespace Private;

namespace {

using KelmarUser::StringW;
using Dataset = Holdwell::CoPtr<Askwell::IDataset>;
using Stringset = Holdwell::CoPtr<Askwell::IStringset>;
using Results = Holdwell::CoPtr<ZEPT::IEditProperties>;
using RequestC = Holdwell::CoPtrC<Askwell::IDynamicRequest>;
using Context = Holdwell::CoPtr<IUnknown>;

// A parameter the request needs: a missing one is refused naming it.
template <class T>
T ParamAs(const RequestC& request, const char16_t* name)
{
    // Two checks follow each other: RequiredParam refuses a parameter that is missing, and ValueOf
    // refuses one that is present but null, so the caller does not get a default-made T by
    // mistake.
    return ValueOf<T>(Askwell::RequiredParam(*request, name));
}

// Collects what one "LoadData" of the implementation hands over; each slot holds a
// copy of the last set given to it, or nothing.
class UserServiceDataInserter : public Holdwell::UnknownImplBase, public KelmarUser::IUserServiceDataInserter
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    void InsertGroups(KelmarUser::RowIterator rows) override { m_pGroups = Copy_(std::move(rows)); }
    void InsertRepresentedUserMappings(KelmarUser::RowIterator rows) override
    {
        m_pRepresentations = Copy_(std::move(rows));
    }
    void InsertTrustedUserMappings(KelmarUser::RowIterator rows) override
    {
        m_pTrusts = Copy_(std::move(rows));
    }
    void InsertUsers(KelmarUser::RowIterator rows) override { m_pUsers = Copy_(std::move(rows)); }
    void InsertUsersGroups(KelmarUser::RowIterator rows) override { m_pMemberships = Copy_(std::move(rows)); }
    void SetCurrentUserID(const KelmarUser::UserID& id) override { m_CurrentUserID = id; }

    // Every slot is set, in the order of the wire; an empty slot as a value without a set.
    void SetResults(ZEPT::IEditProperties& results) const
    {
        // The client half reads each of these six names and raises the null-value conversion error
        // for a missing one. Leaving out an empty slot would therefore fail the whole load instead
        // of showing "nothing here".
        results.SetProperty(kUsers, Askwell::QueryValue(m_pUsers));
        results.SetProperty(kGroups, Askwell::QueryValue(m_pGroups));
        results.SetProperty(kUsersGroups, Askwell::QueryValue(m_pMemberships));
        results.SetProperty(kCurrentUserID, Askwell::QueryValue(m_CurrentUserID.Get()));
        results.SetProperty(kTrustedUserMappings, Askwell::QueryValue(m_pTrusts));
        results.SetProperty(kRepresentedUserMappings, Askwell::QueryValue(m_pRepresentations));
    }

protected:
    // COM wants the out pointer to be null when an interface is not supported, hence the reset
    // before E_NOINTERFACE.
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarUser::IUserServiceDataInserter>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    // The rows may read a source that ends with the implementation's call.
    static Dataset Copy_(KelmarUser::RowIterator rows)
    {
        // An empty iterator gives a null set, for which no memory data set is made; SetResults
        // then writes the slot as a value without a set.
        if (rows.IsEmpty())
            return Dataset();
        const Dataset set = Askwell::CreateMemoryDataset();
        // The rows are added through the edit interface of the same data set, so `set` holds them
        // when it is returned for reading.
        Askwell::Copy(Holdwell::CoPtr<Askwell::IEditDataset>(set), std::move(rows));
        return set;
    }

    Dataset m_pUsers, m_pGroups, m_pMemberships, m_pRepresentations, m_pTrusts;
    // Keeps its default when the implementation names no user. It then travels as an empty string,
    // which the client half accepts, and not as an absent value, which it would refuse.
    KelmarUser::UserID m_CurrentUserID;
};

// The change sets of one "SaveChanges", read from the request's parameters afresh on
// every call; a parameter the request lacks is no set.
class UserServiceDataIterator : public Holdwell::UnknownImplBase, public KelmarUser::IUserServiceDataIterator
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    explicit UserServiceDataIterator(RequestC request) : m_pRequest(std::move(request)) {}

    Dataset GetDeletedRepresentedUserLinks() override
    {
        return Set_<Askwell::IDataset>(kDeletedRepresentedUserLinks);
    }
    Dataset GetDeletedTrustedUserLinks() override
    {
        return Set_<Askwell::IDataset>(kDeletedTrustedUserLinks);
    }
    Dataset GetDeletedUserGroupLinks() override { return Set_<Askwell::IDataset>(kDeletedUserGroupLinks); }
    Stringset GetDeletedUsers() override { return Set_<Askwell::IStringset>(kDeletedUsers); }
    Stringset GetDeletedGroups() override { return Set_<Askwell::IStringset>(kDeletedGroups); }
    Dataset GetDirtyGroups() override { return Set_<Askwell::IDataset>(kDirtyGroups); }
    Dataset GetDirtyUsers() override { return Set_<Askwell::IDataset>(kDirtyUsers); }
    Dataset GetInsertedRepresentedUserLinks() override
    {
        return Set_<Askwell::IDataset>(kInsertedRepresentedUserLinks);
    }
    Dataset GetInsertedTrustedUserLinks() override
    {
        return Set_<Askwell::IDataset>(kInsertedTrustedUserLinks);
    }
    Dataset GetInsertedUserGroupLinks() override { return Set_<Askwell::IDataset>(kInsertedUserGroupLinks); }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarUser::IUserServiceDataIterator>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    // ContainsParam tells a change set the client left out, which means no change of that kind,
    // from one that is present but unusable. In a save that carries "DirtyUsers" alone, the other
    // nine getters give null. If "DirtyUsers" holds a string, SetOf raises the conversion error
    // out of the getter, that is, in the middle of the implementation's SaveChanges.
    template <class I>
    Holdwell::CoPtr<I> Set_(const char16_t* name) const
    {
        if (!m_pRequest->ContainsParam(name))
            return Holdwell::CoPtr<I>();
        return SetOf<I>(m_pRequest->GetParam(name));
    }

    // A counted reference: the parameters stay readable for as long as the iterator lives.
    RequestC m_pRequest;
};

// Picks a member function by the request's name and calls it with the results, the request and the
// context. CheckCredentials_, LoadData_ and SessionIDToUserName_ create the result set themselves;
// LockEdit_, SaveChanges_ and UnLockEdit_ have nothing to return and leave `results` as it came.
class UserServiceHandler : public Holdwell::UnknownImplBase, public Askwell::IDynamicRequestHandler
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    UserServiceHandler(vosk::IServiceEnvironment* environment,
                       Holdwell::CoPtr<KelmarUser::IUserServiceImpl> implementation)
        : m_pEnvironment(environment), m_pImplementation(std::move(implementation))
    {
        // A request added to this table is for logged-on clients without further code, because
        // HandleRequest exempts CheckCredentials_ alone from the logon check. A function that
        // needs an administrator must ask for that itself, as LockEdit_ does.
        m_Requests.Set(StringW(kCheckCredentials), &UserServiceHandler::CheckCredentials_);
        m_Requests.Set(StringW(kLoadData), &UserServiceHandler::LoadData_);
        m_Requests.Set(StringW(kLockEdit), &UserServiceHandler::LockEdit_);
        m_Requests.Set(StringW(kSaveChanges), &UserServiceHandler::SaveChanges_);
        m_Requests.Set(StringW(kSessionIDToUserName), &UserServiceHandler::SessionIDToUserName_);
        m_Requests.Set(StringW(kUnLockEdit), &UserServiceHandler::UnLockEdit_);
    }

    void HandleRequest(Results& results, RequestC request, Context context) override
    {
        const StringW name = request->GetName();
        // Read without a lock: the table does not change after construction.
        RequestFunction function = nullptr;
        // The lookup has to come before the logon check, since the check depends on the function
        // found. Names match exactly: "checkcredentials" finds nothing and is refused here with
        // the name and the URI in the text.
        if (!m_Requests.Lookup(name, function))
            Faulter::ThrowException("Could not handle request %s in the context of URI=%s",
                                    Textura::StringT<char>(name).SQuote(),
                                    Textura::StringT<char>(request->GetURI()).SQuote());
        // Anybody may prove a password; all else is for a logged-on client only.
        if (function != &UserServiceHandler::CheckCredentials_)
            RequireLoggedOnClient_(name);
        (this->*function)(results, request, context);
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<Askwell::IDynamicRequestHandler>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    using RequestFunction = void (UserServiceHandler::*)(Results&, const RequestC&, const Context&);

    // No environment, no client agent and an agent with an empty user id all count as not logged
    // on. FindService is used because it gives null for a missing service; GetService would raise
    // its own error, and the client would not see code 17.
    void RequireLoggedOnClient_(const StringW& name) const
    {
        const Holdwell::CoPtr<KelmarUser::IClientAgent> agent =
            m_pEnvironment ? m_pEnvironment->FindService<KelmarUser::IClientAgent>()
                           : Holdwell::CoPtr<KelmarUser::IClientAgent>();
        if (agent && !agent->GetClientUserID().Get().IsEmpty())
            return;
        const StringW format = LoadStringW(IDS_REQUEST_NEEDS_LOGON, "IDS_REQUEST_NEEDS_LOGON");
        Faulter::ThrowExceptionWithCode(ERROR_CODE_UNAUTHORIZED_REQUEST, format.c_str(), name.SQuote());
    }

    void CheckCredentials_(Results& results, const RequestC& request, const Context&)
    {
        results = ZEPT::CreateEditProperties();
        // The password is read first, so a request that lacks both parameters is refused for
        // "Password".
        const StringW password = ParamAs<StringW>(request, kPassword);
        const StringW userName = ParamAs<StringW>(request, kUserName);
        // Wrong credentials are an ordinary answer with "Result" false; an error is raised only
        // when the check itself could not be made.
        results->SetProperty(kResult,
                             Askwell::QueryValue(m_pImplementation->CheckCredentials(userName, password)));
    }

    void LoadData_(Results& results, const RequestC&, const Context&)
    {
        const Holdwell::CoPtr<UserServiceDataInserter> inserter(
            new Holdwell::UnknownImplT<UserServiceDataInserter>);
        // The implementation calls back into the inserter during this call. The result set is made
        // afterwards, so a load that raises leaves `results` without a half-filled set.
        m_pImplementation->LoadData(inserter.Get());
        results = ZEPT::CreateEditProperties();
        inserter->SetResults(*results);
    }

    // The lock keeps every other session out of user administration, which is an
    // administrator's work; the client's own password needs no lock.
    void LockEdit_(Results&, const RequestC& request, const Context&)
    {
        // HandleRequest has already run RequireLoggedOnClient_, so the environment and its agent
        // were found a moment ago and need no null test. The refusal comes before the
        // implementation is called, which leaves the store's lock as it was.
        if (!m_pEnvironment->GetService<KelmarUser::IClientAgent>()->IsClientAdmin()) {
            const StringW format =
                LoadStringW(IDS_REQUEST_NEEDS_ADMINISTRATOR, "IDS_REQUEST_NEEDS_ADMINISTRATOR");
            Faulter::ThrowExceptionWithCode(ERROR_CODE_ACCESS_DENIED, format.c_str(),
                                            request->GetName().SQuote());
        }
        m_pImplementation->LockEdit();
    }

    void SaveChanges_(Results&, const RequestC& request, const Context&)
    {
        // Asked before the save: once the changes are committed, a missing service
        // must not report them to the client as failed.
        const Holdwell::CoPtr<KelmarUser::IUserService> users =
            m_pEnvironment->GetService<KelmarUser::IUserService>();
        // The iterator reads a parameter only when its getter is called. A change set of the wrong
        // kind is thus refused during the save, and one the implementation does not ask for is not
        // looked at.
        const Holdwell::CoPtr<UserServiceDataIterator> changes(
            new Holdwell::UnknownImplT<UserServiceDataIterator>(request));
        // If this raises, DiscardCache is skipped and the error goes to the client.
        m_pImplementation->SaveChanges(changes.Get());
        // The server's own model reloads the saved rows at its next use.
        users->DiscardCache();
    }

    void SessionIDToUserName_(Results& results, const RequestC& request, const Context&)
    {
        results = ZEPT::CreateEditProperties();
        const StringW sessionID = ParamAs<StringW>(request, kSessionID);
        StringW userName;
        const bool found = m_pImplementation->SessionIDToUserName(sessionID, userName);
        results->SetProperty(kResult, Askwell::QueryValue(found));
        // An unknown session is an answer, not an error. "UserName" is left out then, and the
        // client half does not read it unless "Result" is true.
        if (found)
            results->SetProperty(kUserName, Askwell::QueryValue(userName));
    }

    void UnLockEdit_(Results&, const RequestC&, const Context&) { m_pImplementation->UnLockEdit(); }

    vosk::IServiceEnvironment* m_pEnvironment; // not counted
    // One implementation serves the requests of all clients. The handler takes no lock around its
    // calls, so the implementation must cope with several at once.
    const Holdwell::CoPtr<KelmarUser::IUserServiceImpl> m_pImplementation;
    vosk::HashMapT<StringW, RequestFunction, vosk::HashTableTraits_Default<char16_t>> m_Requests;
};

} // namespace

Holdwell::CoPtr<Askwell::IDynamicRequestHandler>
CreateDynamicRequestHandler_UserService(vosk::IServiceEnvironment* environment,
                                        Holdwell::CoPtr<KelmarUser::IUserServiceImpl> implementation)
{
    return Holdwell::CoPtr<Askwell::IDynamicRequestHandler>(static_cast<Askwell::IDynamicRequestHandler*>(
        new Holdwell::UnknownImplT<UserServiceHandler>(environment, std::move(implementation))));
}

} // namespace KelmarUserTransport
