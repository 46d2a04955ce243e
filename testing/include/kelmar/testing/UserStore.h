// A fake user store and a session environment, for tests of the user service and of
// what stands on it: the store records its calls and the rows it is given, delivers
// rows, and fails on demand; the environment offers a client agent, an event source
// and, once set, a user service. Tests that include it link KelmarUser and Askwell.
#pragma once

#include <KelmarUser_Functions.h>
#include <KelmarUser_Interfaces.h>

#include <Askwell_Sets.h>
#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <ZEPT_Properties.h>
#include <ZEPT_Value.h>
#include <kelmar/testing/Text.h>
#include <vosk_EventSource.h>
#include <vosk_ServiceEnvironment.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace KelmarTest {

using KelmarUser::GroupID;
using KelmarUser::StringW;
using KelmarUser::UserID;
using Row = Holdwell::CoPtrC<ZEPT::IProperties>;

// Stands in for the storage behind the user service. A test fills public row vectors, LoadData
// pushes them into the caller's inserter, and SaveChanges flattens the sets it receives into
// sorted strings that can be compared directly. Calls are logged before a demanded failure is
// raised, so failed attempts show in the log too. The environment answers service requests by
// interface id, from its own members first and then from a list of offers. Iterators point into
// the fake's vectors, so these must stay alive and unchanged while a load reads them.
inline std::string U8(const StringW& text)
{
    // Each char16_t of 0x80 or above becomes one '?', so two texts that differ only in such
    // characters come out equal here.
    std::string out;
    for (char16_t c : KelmarTest::Wide(text))
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// A row of text properties, in the order given.
inline Row MakeRow(std::initializer_list<std::pair<const char16_t*, const char16_t*>> properties)
{
    const ZEPT::IEditPropertiesPtr row = ZEPT::CreateEditProperties();
    for (const auto& property : properties)
        row->SetProperty(property.first, ZEPT::VariantValue(StringW(property.second)));
    return Row(row);
}

// "Name=value" pairs of a row in its order; booleans as "true"/"false".
inline std::string RowText(const Row& row)
{
    // The name comes from the iterator but the value is fetched as text by index, so `it` and `i`
    // must advance together. A row with ID 7 and Name Ann gives "ID=7,Name=Ann"; a row without
    // properties gives an empty string.
    std::string text;
    int i = 0;
    for (ZEPT::Iterator_Pair_Prop it = row->PropertiesBegin(); !it.AtEnd(); it.Next(), ++i) {
        if (i)
            text += ",";
        text += U8(it.c_At().first) + "=" + U8(ZEPT::GetStringPropertyByIndex(row, i, StringW()));
    }
    return text;
}

// The data, the switches and the logs are public, so a test can change them between calls. The
// using-declarations make the reference counting of UnknownImplBase the one that callers reach.
class FakeBackEnd : public Holdwell::UnknownImplBase, public KelmarUser::IUserServiceImpl
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    // What LoadData delivers.
    std::vector<Row> users, groups, memberships, trusts, representations;
    // Handed over last by LoadData, after all the rows.
    StringW currentUserID;
    // Failures on demand.
    bool refuseLock = false;
    // Takes effect after the call is logged but before any getter is read: a failed save adds
    // nothing to `saves` and leaves `nullGetters` as the previous save set it.
    bool failSave = false;
    int failLoadAfterUsers = -1; // raise after delivering the users
    // What happened: the calls in order, and per save the rows of each getter.
    std::vector<std::string> calls;
    // Keyed by the names used in SaveChanges. A getter that returned null has no key at all, while
    // an empty set has a key with an empty vector.
    std::vector<std::map<std::string, std::vector<std::string>>> saves;
    std::vector<std::string> nullGetters; // of the last save

    bool CheckCredentials(const StringW& name, const StringW& password) override
    {
        // The entry holds both arguments, as in "CheckCredentials ann right". The name plays no
        // part in the result; only the password "right" is accepted.
        calls.push_back("CheckCredentials " + U8(name) + " " + U8(password));
        return U8(password) == "right";
    }
    void LoadData(KelmarUser::IUserServiceDataInserter* inserter) override
    {
        calls.push_back("LoadData");
        // With failLoadAfterUsers at 0 or more the load stops right after this step, so the
        // inserter has the users but no groups, links or current user.
        inserter->InsertUsers(Iterate(users));
        if (failLoadAfterUsers >= 0)
            Faulter::ThrowException("load failed");
        inserter->InsertGroups(Iterate(groups));
        inserter->InsertUsersGroups(Iterate(memberships));
        inserter->InsertTrustedUserMappings(Iterate(trusts));
        inserter->InsertRepresentedUserMappings(Iterate(representations));
        inserter->SetCurrentUserID(UserID(currentUserID));
    }
    void LockEdit() override
    {
        // Logged ahead of the refusal, so Count("LockEdit") includes the refused attempts.
        calls.push_back("LockEdit");
        if (refuseLock)
            Faulter::ThrowException("locked by someone else");
    }
    void SaveChanges(KelmarUser::IUserServiceDataIterator* changes) override;
    bool SessionIDToUserName(const StringW& sessionID, StringW& userName) override
    {
        calls.push_back("SessionIDToUserName");
        // The session id doubles as the user name: "session-1" yields a user named "session-1".
        userName = sessionID;
        return true;
    }
    void UnLockEdit() override { calls.push_back("UnLockEdit"); }

    int Count(const std::string& call) const
    {
        // Entries must match in full, so Count("CheckCredentials") is 0 even after such calls,
        // because their entries also carry the name and password.
        int n = 0;
        for (const std::string& c : calls)
            n += c == call;
        return n;
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarUser::IUserServiceImpl>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    static KelmarUser::RowIterator Iterate(const std::vector<Row>& rows);
};

// The getters read the public fields on each call, so a test can switch the user or the admin flag
// midway without replacing the agent.
class ClientAgent : public Holdwell::UnknownImplBase, public KelmarUser::IClientAgent
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    StringW sessionID = u"session-1";
    StringW userID;
    bool admin = false;
    bool IsClientAdmin() const override { return admin; }
    StringW GetClientSessionID() const override { return sessionID; }
    UserID GetClientUserID() const override { return UserID(userID); }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarUser::IClientAgent>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// Offers the client agent (unless taken away), the event source, the user service
// once one is set, and whatever else a test offers by interface id.
class Environment : public Holdwell::UnknownImplBase, public vosk::IServiceEnvironment
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    Environment()
        : m_pAgent(new Holdwell::UnknownImplT<ClientAgent>), m_pEvents(vosk::CreateEventSource(nullptr))
    {}
    // The cast holds because m_pAgent is only ever set to a ClientAgent by the constructor. Call
    // this before RemoveAgent, which leaves nothing to refer to.
    ClientAgent& Agent() { return static_cast<ClientAgent&>(*m_pAgent); }
    void RemoveAgent() { m_pAgent = nullptr; }
    void SetUserService(const Holdwell::CoPtr<KelmarUser::IUserService>& service) { m_pUsers = service; }
    void Offer(const GUID& iid, IUnknown* service)
    {
        m_Offers.emplace_back(iid, Holdwell::CoPtr<IUnknown>(service, true));
    }
    // Services that hold the environment themselves must be let go before it ends.
    void ClearOffers() { m_Offers.clear(); }
    Holdwell::CoPtr<vosk::IEventSource> Events() const
    {
        return Holdwell::CoPtr<vosk::IEventSource>(m_pEvents);
    }

    HRESULT GetService(REFIID iid, void** service) override
    {
        *service = nullptr;
        // Without an agent this test fails and the search goes on, so an agent registered through
        // Offer can then take its place. The user service below works the same way while none is
        // set.
        if (IsEqualGUID(iid, uuidT<KelmarUser::IClientAgent>::uuid()) && m_pAgent)
            return m_pAgent->QueryInterface(iid, service);
        if (IsEqualGUID(iid, uuidT<vosk::IEventSource>::uuid()))
            return m_pEvents->QueryInterface(iid, service);
        if (IsEqualGUID(iid, uuidT<KelmarUser::IUserService>::uuid()) && m_pUsers)
            return m_pUsers->QueryInterface(iid, service);
        // The first entry with the id wins, so a later offer of the same id has no effect. An
        // offer of the event source's id is not reached, since the member answers before it.
        for (const auto& offer : m_Offers)
            if (IsEqualGUID(iid, offer.first))
                return offer.second->QueryInterface(iid, service);
        return E_NOINTERFACE;
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<vosk::IServiceEnvironment>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    Holdwell::CoPtr<KelmarUser::IClientAgent> m_pAgent;
    Holdwell::CoPtr<IUnknown> m_pEvents;
    Holdwell::CoPtr<KelmarUser::IUserService> m_pUsers;
    std::vector<std::pair<GUID, Holdwell::CoPtr<IUnknown>>> m_Offers;
};

// Rows of a vector that outlives the walk.
class RowVectorIterator : public vosk::Private::IteratorImplT<RowVectorIterator, Row>
{
public:
    explicit RowVectorIterator(const std::vector<Row>& rows) : m_pRows(&rows) {}
    // With three rows AtLast holds at index 2 and AtEnd at index 3. An empty vector is at its end
    // at once and never at its last row.
    bool AtEnd() const override { return m_nIndex >= m_pRows->size(); }
    bool AtLast() const override { return m_nIndex + 1 == m_pRows->size(); }
    // Valid only while AtEnd is false; the index is not checked here.
    Row c_At() const override { return (*m_pRows)[m_nIndex]; }
    void Next() override { ++m_nIndex; }
    void Reset() override { m_nIndex = 0; }

private:
    const std::vector<Row>* m_pRows;
    std::size_t m_nIndex = 0;
};

// Defined down here because it needs the complete RowVectorIterator, which is declared after
// FakeBackEnd.
inline KelmarUser::RowIterator FakeBackEnd::Iterate(const std::vector<Row>& rows)
{
    return KelmarUser::RowIterator(RowVectorIterator(rows));
}

namespace Private {

inline std::vector<std::string> DatasetRows(const Holdwell::CoPtr<Askwell::IDataset>& set)
{
    std::vector<std::string> rows;
    // Reads from the set's current position and moves the set itself, so it stands at its end
    // afterwards and a second walk without a reset would find no rows.
    for (; !set->AtEnd(); set->Next())
        rows.push_back(RowText(set->Peek()));
    // Sorting lets tests compare without depending on the set's order; duplicate rows stay in the
    // result.
    std::sort(rows.begin(), rows.end());
    return rows;
}

inline std::vector<std::string> StringsetRows(const Holdwell::CoPtr<Askwell::IStringset>& set)
{
    std::vector<std::string> rows;
    for (; !set->AtEnd(); set->Next())
        rows.push_back(U8(set->Peek()));
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace Private

inline void FakeBackEnd::SaveChanges(KelmarUser::IUserServiceDataIterator* changes)
{
    calls.push_back("SaveChanges");
    if (failSave)
        Faulter::ThrowException("save failed");
    std::map<std::string, std::vector<std::string>> save;
    // `nullGetters` describes the latest save only, whereas `saves` grows with each one.
    nullGetters.clear();
    auto data = [&](const char* name, const Holdwell::CoPtr<Askwell::IDataset>& set) {
        if (set)
            save[name] = Private::DatasetRows(set);
        else
            nullGetters.push_back(name);
    };
    auto strings = [&](const char* name, const Holdwell::CoPtr<Askwell::IStringset>& set) {
        if (set)
            save[name] = Private::StringsetRows(set);
        else
            nullGetters.push_back(name);
    };
    // Names missing from the save collect in `nullGetters` in the order of these calls: null
    // trusts and null dirty users give "DeletedTrusts", "DirtyUsers".
    data("DeletedRepresentations", changes->GetDeletedRepresentedUserLinks());
    data("DeletedTrusts", changes->GetDeletedTrustedUserLinks());
    data("DeletedMemberships", changes->GetDeletedUserGroupLinks());
    strings("DeletedUsers", changes->GetDeletedUsers());
    strings("DeletedGroups", changes->GetDeletedGroups());
    data("DirtyGroups", changes->GetDirtyGroups());
    data("DirtyUsers", changes->GetDirtyUsers());
    data("InsertedRepresentations", changes->GetInsertedRepresentedUserLinks());
    data("InsertedTrusts", changes->GetInsertedTrustedUserLinks());
    data("InsertedMemberships", changes->GetInsertedUserGroupLinks());
    // Appended only once all the getters have been read, so an exception from one of them leaves
    // no half-filled entry.
    saves.push_back(save);
}

} // namespace KelmarTest
