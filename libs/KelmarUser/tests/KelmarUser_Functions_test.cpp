/*
 * Runs the free functions over a user service against the fake store: look-ups by name and id,
 * descriptions, enumerations, group assignment, the client's user and the visit of the acting
 * user. The fixture seeds anna (u1) in Readers (g1), bert (u2) in no group, and an empty group
 * Administrator (g2). The service loads its model at the first question, so a test that needs
 * other rows adds them to the store before it asks anything. Two helpers turn answers into sorted
 * texts, and a forwarding service repeats the visit through the bare interface.
 */
#include "KelmarUser_TestSupport.h"

#include <vosk_SnapshotIterator.h>

#include <KelmarUser_Functions.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/ResourceLanguage.h>

#include <gtest/gtest.h>

namespace KelmarUserTest {
namespace {

using namespace KelmarUser;

UserID U(const char16_t* id)
{
    return UserID(StringW(id));
}
GroupID G(const char16_t* id)
{
    return GroupID(StringW(id));
}

// Drains the iterator and sorts the texts, so that an expectation does not rest on the order of
// enumeration. The iterator is taken by value and is gone when the calling statement ends; an id
// iterator kept alive would keep the service locked against other threads, as the last test shows.
template <class T, class F>
Strings Collect(vosk::IteratorT_<T> it, F text)
{
    Strings out;
    for (; !it.AtEnd(); it.Next())
        out.push_back(text(it.c_At()));
    std::sort(out.begin(), out.end());
    return out;
}

Strings IDs(vosk::IteratorT_<UserID> it)
{
    return Collect(std::move(it), [](const UserID& id) { return U8(id.Get()); });
}
Strings IDs(vosk::IteratorT_<GroupID> it)
{
    return Collect(std::move(it), [](const GroupID& id) { return U8(id.Get()); });
}
Strings Names(vosk::IteratorT_<StringW> it)
{
    return Collect(std::move(it), [](const StringW& name) { return U8(name); });
}

using UserFunctionsTest = UserServiceTest;

TEST_F(UserFunctionsTest, NamesAndIDs)
{
    StringW name;
    UserID user;
    GroupID group;
    // Names are matched without regard to case: "ANNA" finds the row "anna". Ids are compared
    // exactly, so "U1" below finds nothing.
    EXPECT_TRUE(UserNameToID(service_, u"ANNA", user));
    EXPECT_EQ(U8(user.Get()), "u1");
    EXPECT_FALSE(UserIDToName(service_, U(u"U1"), name)); // ids are exact
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_TRUE(GroupNameToID(service_, u"readers", group));
    EXPECT_EQ(U8(group.Get()), "g1");
    EXPECT_TRUE(GroupIDToName(service_, G(u"g2"), name));
    EXPECT_EQ(U8(name), "Administrator");
    // `group` still holds "g1" from the look-up above, so the empty id afterwards proves that a
    // failed look-up clears its result instead of leaving the old one.
    EXPECT_FALSE(GroupNameToID(service_, u"nobody", group));
    EXPECT_TRUE(group.Get().IsEmpty());
    EXPECT_TRUE(UserExists(service_, U(u"u2")));
    EXPECT_FALSE(GroupExists(service_, G(u"g9")));
    EXPECT_EQ(U8(GetCurrentUserID(service_).Get()), "u1");
    EXPECT_TRUE(UserBelongsToGroup(service_, U(u"u1"), G(u"g1")));
    // An unknown user belongs to no group; the question is answered with false and raises nothing.
    EXPECT_FALSE(UserBelongsToGroup(service_, U(u"zz"), G(u"g1")));
}

TEST_F(UserFunctionsTest, DescriptionsAndRepresentation)
{
    // A user with an empty name, added before the first question because later rows would not
    // reach a model that is already loaded.
    store_->users.push_back(MakeRow({{u"ID", u"u3"}, {u"NAME", u""}}));
    // The answer falls back step by step: an empty id gives the current user's text, a known user
    // its name, a user with an empty name its id, and an unknown id that id itself with the blanks
    // around it trimmed.
    EXPECT_EQ(U8(GetUserDescr(service_, UserID())), "Current user");
    EXPECT_EQ(U8(GetUserDescr(service_, U(u"u1"))), "anna");
    EXPECT_EQ(U8(GetUserDescr(service_, U(u"u3"))), "u3");
    EXPECT_EQ(U8(GetUserDescr(service_, U(u"  ghost "))), "ghost");
    // Both answers are the id asked for, for different reasons: "ghost" is unknown, while u1
    // exists but represents no one.
    EXPECT_EQ(U8(GetRepresentedUser(service_, U(u"ghost")).Get()), "ghost");
    EXPECT_EQ(U8(GetRepresentedUser(service_, U(u"u1")).Get()), "u1");

    KelmarTest::SetResourceLanguage(u"DEU");
    EXPECT_EQ(KelmarTest::Wide(GetUserDescr(service_, UserID())), u"Aktueller Benutzer");
}

TEST_F(UserFunctionsTest, EnumerationsAndGroupAssignment)
{
    EXPECT_EQ(IDs(GetUserIDs(service_)), (Strings{"u1", "u2"}));
    EXPECT_EQ(Names(GetGroupNames(service_)), (Strings{"Administrator", "Readers"}));
    // The fixture also puts an id "nobody" into g1. No such user exists, so loading drops that row
    // and u1 is the only member.
    EXPECT_EQ(IDs(GetUserIDsForGroup(service_, G(u"g1"))), (Strings{"u1"}));
    EXPECT_TRUE(GetUserNamesForGroup(service_, G(u"none")).AtEnd());
    EXPECT_TRUE(GetGroupIDsForUser(service_, U(u"none")).AtEnd());

    // Inside a transaction: a standalone change is saved to the fake store, which
    // keeps nothing, and the model is loaded afresh.
    const Holdwell::CoPtr<vosk::ISupportTransactions> tx(service_);
    tx->BeginTransaction();
    // The groups are given by name, in any case: "administrator" finds g2, and "nothing" names no
    // group and is passed over. Bert ends up in g2 alone.
    SetGroupsForUser(service_, U(u"u2"),
                     vosk::MakeSnapshotIterator(std::vector<StringW>{u"administrator", u"nothing"}));
    EXPECT_EQ(IDs(GetGroupIDsForUser(service_, U(u"u2"))), (Strings{"g2"}));
    EXPECT_TRUE(UserIsAdmin(service_, U(u"u2")));
    // The current user is anna, who is only in Readers, so bert's new rights do not touch this
    // answer.
    EXPECT_FALSE(CurrentUserIsAdmin(service_));
    // For an unknown user the assignment must end without a call to the store; the count taken
    // here would grow otherwise.
    const std::size_t calls = store_->calls.size();
    SetGroupsForUser(service_, U(u"nobody"), vosk::MakeSnapshotIterator(std::vector<StringW>{u"Readers"}));
    EXPECT_EQ(store_->calls.size(), calls);
    RemoveUserFromGroup(service_, U(u"u1"), G(u"g1"));
    EXPECT_FALSE(UserBelongsToGroup(service_, U(u"u1"), G(u"g1")));
    tx->RollbackTransaction();
}

TEST_F(UserFunctionsTest, TheClientUser)
{
    env_->Agent().userID = u"u2";
    EXPECT_EQ(U8(GetClientUser(env_.Get())->GetName()), "bert");
    env_->Agent().userID = StringW(); // a file store's client has no user
    EXPECT_TRUE(GetClientUser(env_.Get()).IsNull());
    // The agent is still there, so the message names the user service.
    env_->SetUserService(nullptr);
    EXPECT_EQ(KelmarTest::RaisedText([&] { GetClientUser(env_.Get()); }),
              "Service 'Holdwell::CoPtr<KelmarUser::IUserService>' is not supported.");
    // Now agent and service are both missing and the message names the agent: the agent is asked
    // for first.
    env_->RemoveAgent();
    EXPECT_EQ(KelmarTest::RaisedText([&] { GetClientUser(env_.Get()); }),
              "Service 'Holdwell::CoPtr<KelmarUser::IClientAgent>' is not supported.");
}

// Hands every call on to a service, but not the service's class id: the functions
// answer through the interface alone.
class ForwardingService : public Holdwell::UnknownImplBase, public IUserService
{
public:
    explicit ForwardingService(Holdwell::CoPtr<IUserService> inner) : m_Inner(std::move(inner)) {}
    bool CheckCredentials(const StringW& name, const StringW& password) const override
    {
        return m_Inner->CheckCredentials(name, password);
    }
    Holdwell::CoPtr<IGroup> CreateGroup(const StringW& name, const StringW& descr) override
    {
        return m_Inner->CreateGroup(name, descr);
    }
    Holdwell::CoPtr<IUser> CreateUser(const StringW& name, const StringW& descr,
                                      const StringW& password) override
    {
        return m_Inner->CreateUser(name, descr, password);
    }
    void DeleteGroup(const GroupID& id) override { m_Inner->DeleteGroup(id); }
    void DeleteUser(const UserID& id) override { m_Inner->DeleteUser(id); }
    void DiscardCache() override { m_Inner->DiscardCache(); }
    bool FindGroupByID(const GroupID& id, Holdwell::CoPtr<IGroup>& group) const override
    {
        return m_Inner->FindGroupByID(id, group);
    }
    bool FindGroupByName(const StringW& name, Holdwell::CoPtr<IGroup>& group) const override
    {
        return m_Inner->FindGroupByName(name, group);
    }
    bool FindUserByID(const UserID& id, Holdwell::CoPtr<IUser>& user) const override
    {
        return m_Inner->FindUserByID(id, user);
    }
    bool FindUserByIDWithAdmin(const UserID& id, Holdwell::CoPtr<IUser>& user, bool* isAdmin) const override
    {
        return m_Inner->FindUserByIDWithAdmin(id, user, isAdmin);
    }
    bool FindUserByName(const StringW& name, Holdwell::CoPtr<IUser>& user) const override
    {
        return m_Inner->FindUserByName(name, user);
    }
    Holdwell::CoPtr<IUser> GetCurrentUser() const override { return m_Inner->GetCurrentUser(); }
    vosk::IteratorT_<Holdwell::CoPtr<IGroup>> GetGroups() const override { return m_Inner->GetGroups(); }
    vosk::IteratorT_<UserID> GetTrustedUserIDs(const UserID& id) const override
    {
        return m_Inner->GetTrustedUserIDs(id);
    }
    vosk::IteratorT_<UserID> GetTrustingUserIDs(const UserID& id) const override
    {
        return m_Inner->GetTrustingUserIDs(id);
    }
    vosk::IteratorT_<Holdwell::CoPtr<IUser>> GetUsers() const override { return m_Inner->GetUsers(); }
    bool HasChanges() const override { return m_Inner->HasChanges(); }
    bool SessionIDToUserName(const StringW& sessionID, StringW& userName) const override
    {
        return m_Inner->SessionIDToUserName(sessionID, userName);
    }
    bool HasTrustedUsers(const UserID& id) const override { return m_Inner->HasTrustedUsers(id); }
    bool HasTrustingUsers(const UserID& id) const override { return m_Inner->HasTrustingUsers(id); }

protected:
    // Answers for IUserService alone, so a query for the transactions or the mutex of the inner
    // service fails here. The result is set to null on failure, as COM requires.
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<IUserService>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    // Each forwarded call goes through this pointer, but QueryInterface_ does not: a query handed
    // on would reveal the inner object and defeat the purpose of the class.
    Holdwell::CoPtr<IUserService> m_Inner;
};

// What a visit saw, as one text: "user admin | groups..." or "none"; `groups` is how
// many groups it takes before it stops (-1: none, the user's answer stops it).
std::string Visit(const UserServicePtrC& service, const char16_t* id, int groups = 100)
{
    struct Recorder : IActingUserVisitor
    {
        // Groups still to be taken. At -1, User answers false and no group follows. At 1, the
        // first group lowers it to 0 and Group answers false. At 100, two groups bring it to 98
        // and the visit runs to its end. A start of 0 acts like 1, since the first group is
        // recorded before the count is looked at.
        int left;
        std::string user;
        Strings seen;
        bool User(const StringW& userID, bool isAdmin) override
        {
            user = U8(userID) + (isAdmin ? " admin" : "");
            return left >= 0;
        }
        bool Group(const StringW& groupID) override
        {
            seen.push_back(U8(groupID));
            return --left > 0;
        }
    } recorder;
    recorder.left = groups;
    // A false answer means there is no such user, and then the visitor must not have been called.
    // The other text makes a visit that happened all the same show up as a mismatch.
    if (!VisitActingUser(service, U(id), recorder))
        return recorder.user.empty() && recorder.seen.empty() ? "none" : "visited though absent";
    // The order of the groups is left open by the visit, so they are sorted before they are
    // joined.
    std::sort(recorder.seen.begin(), recorder.seen.end());
    for (const std::string& group : recorder.seen)
        recorder.user += " " + group;
    return recorder.user;
}

TEST_F(UserFunctionsTest, VisitingTheActingUserAnswersAsTheSingleQuestionsDo)
{
    // These rows replace the fixture's links before anything is loaded. Anna is in both groups and
    // so an administrator, bert represents anna, and carl represents an id that does not exist.
    store_->users.push_back(MakeRow({{u"ID", u"u3"}, {u"NAME", u"carl"}}));
    store_->memberships = {MakeRow({{u"USERID", u"u1"}, {u"GROUPID", u"g1"}}),
                           MakeRow({{u"USERID", u"u1"}, {u"GROUPID", u"g2"}}),
                           MakeRow({{u"USERID", u"u3"}, {u"GROUPID", u"g1"}})};
    store_->representations = {MakeRow({{u"REPRESENTING_USERID", u"u2"}, {u"REPRESENTED_USERID", u"u1"}}),
                               MakeRow({{u"REPRESENTING_USERID", u"u3"}, {u"REPRESENTED_USERID", u"ghost"}})};
    const UserServicePtrC own(service_);
    // The same service behind an object that offers the interface only. Both pointers must give
    // the same text for every case, so a shortcut for the service's own class may not change an
    // answer.
    const UserServicePtrC forwarded(new Holdwell::UnknownImplT<ForwardingService>(service_));
    struct Case
    {
        const char16_t* id;
        int groups;
        const char* seen;
    };
    const Case cases[] = {
        {u"u1", 100, "u1 admin g1 g2"}, // its own groups
        {u"u2", 100, "u1 admin g1 g2"}, // acting as the user it represents
        {u"u3", 100, "u3 g1"},          // a represented user that does not exist is no one
        {u"u1", -1, "u1 admin"},        // the user's answer stops the visit
        {u"ghost", 100, "none"},        {u"U1", 100, "none"}, // ids are exact
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Visit(own, c.id, c.groups), c.seen) << U8(StringW(c.id));
        EXPECT_EQ(Visit(forwarded, c.id, c.groups), c.seen) << U8(StringW(c.id));
    }
    // A group's answer stops the visit after one group, whichever comes first.
    EXPECT_EQ(Visit(own, u"u1", 1).size(), std::string("u1 admin g1").size());
    // Only the length is compared, because either group may come first: "u1 admin g1" and "u1
    // admin g2" both have 11 characters.
    EXPECT_EQ(Visit(forwarded, u"u1", 1).size(), std::string("u1 admin g1").size());
}

TEST_F(UserFunctionsTest, AnEmptyServiceIsANullPointer)
{
    const std::string text = KelmarTest::RaisedText([] { UserExists(UserServicePtrC(), U(u"u1")); });
    // rfind with position 0 tests for a prefix; the rest of the message is left open, and is
    // printed when the test fails.
    EXPECT_EQ(text.rfind("Attempt to dereference null pointer", 0), 0u) << text;
}

TEST_F(UserFunctionsTest, ConcurrencyOfAnIDIteratorThatKeepsTheServiceLocked)
{
    auto ids = GetUserIDs(service_);
    // The launch policy matters: a deferred call would report `deferred` instead of `timeout`, and
    // would run on this thread.
    auto other = std::async(std::launch::async, [this] { return UserExists(service_, U(u"u1")); });
    // A non-fatal check on purpose of order: leaving the test here would destroy `other` first,
    // whose destructor waits for its thread, while `ids` still held the lock that thread needs.
    EXPECT_EQ(other.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    // Assigning an empty iterator gives up the lock. It has to come before other.get(), which
    // would otherwise wait without end.
    ids = vosk::IteratorT_<UserID>();
    EXPECT_TRUE(other.get());
}

} // namespace
} // namespace KelmarUserTest
