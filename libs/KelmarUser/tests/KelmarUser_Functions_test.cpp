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
    EXPECT_TRUE(UserNameToID(service_, u"ANNA", user));
    EXPECT_EQ(U8(user.Get()), "u1");
    EXPECT_FALSE(UserIDToName(service_, U(u"U1"), name)); // ids are exact
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_TRUE(GroupNameToID(service_, u"readers", group));
    EXPECT_EQ(U8(group.Get()), "g1");
    EXPECT_TRUE(GroupIDToName(service_, G(u"g2"), name));
    EXPECT_EQ(U8(name), "Administrator");
    EXPECT_FALSE(GroupNameToID(service_, u"nobody", group));
    EXPECT_TRUE(group.Get().IsEmpty());
    EXPECT_TRUE(UserExists(service_, U(u"u2")));
    EXPECT_FALSE(GroupExists(service_, G(u"g9")));
    EXPECT_EQ(U8(GetCurrentUserID(service_).Get()), "u1");
    EXPECT_TRUE(UserBelongsToGroup(service_, U(u"u1"), G(u"g1")));
    EXPECT_FALSE(UserBelongsToGroup(service_, U(u"zz"), G(u"g1")));
}

TEST_F(UserFunctionsTest, DescriptionsAndRepresentation)
{
    store_->users.push_back(MakeRow({{u"ID", u"u3"}, {u"NAME", u""}}));
    EXPECT_EQ(U8(GetUserDescr(service_, UserID())), "Current user");
    EXPECT_EQ(U8(GetUserDescr(service_, U(u"u1"))), "anna");
    EXPECT_EQ(U8(GetUserDescr(service_, U(u"u3"))), "u3");
    EXPECT_EQ(U8(GetUserDescr(service_, U(u"  ghost "))), "ghost");
    EXPECT_EQ(U8(GetRepresentedUser(service_, U(u"ghost")).Get()), "ghost");
    EXPECT_EQ(U8(GetRepresentedUser(service_, U(u"u1")).Get()), "u1");

    KelmarTest::SetResourceLanguage(u"DEU");
    EXPECT_EQ(KelmarTest::Wide(GetUserDescr(service_, UserID())), u"Aktueller Benutzer");
}

TEST_F(UserFunctionsTest, EnumerationsAndGroupAssignment)
{
    EXPECT_EQ(IDs(GetUserIDs(service_)), (Strings{"u1", "u2"}));
    EXPECT_EQ(Names(GetGroupNames(service_)), (Strings{"Administrator", "Readers"}));
    EXPECT_EQ(IDs(GetUserIDsForGroup(service_, G(u"g1"))), (Strings{"u1"}));
    EXPECT_TRUE(GetUserNamesForGroup(service_, G(u"none")).AtEnd());
    EXPECT_TRUE(GetGroupIDsForUser(service_, U(u"none")).AtEnd());

    // Inside a transaction: a standalone change is saved to the fake store, which
    // keeps nothing, and the model is loaded afresh.
    const Holdwell::CoPtr<vosk::ISupportTransactions> tx(service_);
    tx->BeginTransaction();
    SetGroupsForUser(service_, U(u"u2"),
                     vosk::MakeSnapshotIterator(std::vector<StringW>{u"administrator", u"nothing"}));
    EXPECT_EQ(IDs(GetGroupIDsForUser(service_, U(u"u2"))), (Strings{"g2"}));
    EXPECT_TRUE(UserIsAdmin(service_, U(u"u2")));
    EXPECT_FALSE(CurrentUserIsAdmin(service_));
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
    env_->SetUserService(nullptr);
    EXPECT_EQ(KelmarTest::RaisedText([&] { GetClientUser(env_.Get()); }),
              "Service 'Holdwell::CoPtr<KelmarUser::IUserService>' is not supported.");
    env_->RemoveAgent();
    EXPECT_EQ(KelmarTest::RaisedText([&] { GetClientUser(env_.Get()); }),
              "Service 'Holdwell::CoPtr<KelmarUser::IClientAgent>' is not supported.");
}

TEST_F(UserFunctionsTest, AnEmptyServiceIsANullPointer)
{
    const std::string text = KelmarTest::RaisedText([] { UserExists(UserServicePtrC(), U(u"u1")); });
    EXPECT_EQ(text.rfind("Attempt to dereference null pointer", 0), 0u) << text;
}

TEST_F(UserFunctionsTest, ConcurrencyOfAnIDIteratorThatKeepsTheServiceLocked)
{
    auto ids = GetUserIDs(service_);
    auto other = std::async(std::launch::async, [this] { return UserExists(service_, U(u"u1")); });
    EXPECT_EQ(other.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    ids = vosk::IteratorT_<UserID>();
    EXPECT_TRUE(other.get());
}

} // namespace
} // namespace KelmarUserTest
