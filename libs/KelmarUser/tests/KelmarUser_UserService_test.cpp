/*
 * Drives the service over a fake store that records its calls and the rows of each save but keeps
 * no change, so after a commit the original rows are loaded again. A change made inside a
 * transaction waits for the outermost commit; a change outside one opens, saves and ends its own.
 * Commit and rollback both drop the model, and the next question loads it afresh. In the plain
 * fixture the client is anna, who takes no edit lock; the administering fixture makes the client
 * root, who does. Expectations compare call sequences and saved rows.
 */
#include "KelmarUser_TestSupport.h"

#include <vosk_SnapshotIterator.h>

#include <Holdwell_MultiThreading.h>
#include <KelmarDef_LogonEvents.h>
#include <KelmarUser_Digest.h>
#include <kelmar/testing/Raised.h>
#include <vosk_LockDirty.h>
#include <vosk_Transactions.h>

#include <platform/registry_testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace KelmarUserTest {

namespace {

using namespace KelmarUser;
using Strings = std::vector<std::string>;

// Builds expected password values with the function the library itself offers. The second argument
// can be a digest too: the tests chain two calls for the old password of a new user.
StringW Digest(const StringW& a, const StringW& b)
{
    return EncryptUserNamePassword(a, b);
}

// The client is "root", an administrator beside the fixture's users: its
// transactions take the store's edit lock.
class AdministeringUserServiceTest : public UserServiceTest
{
protected:
    // The base class has already created the service, but nothing is loaded yet, so rows and
    // client set here still reach the first load. Root is in g2, "Administrator", which is what
    // makes an administrator.
    AdministeringUserServiceTest()
    {
        store_->users.push_back(MakeRow({{u"ID", u"u9"}, {u"NAME", u"root"}}));
        store_->memberships.push_back(MakeRow({{u"USERID", u"u9"}, {u"GROUPID", u"g2"}}));
        store_->currentUserID = u"u9";
    }
};

TEST_F(UserServiceTest, LoadsOnceAndOnlyWhenAsked)
{
    // Asking for changes or for a transaction must not load the model, as the empty list of calls
    // shows.
    EXPECT_FALSE(service_->HasChanges());
    EXPECT_FALSE(TransactionsPtr()->InTransaction());
    EXPECT_TRUE(store_->calls.empty());
    User(u"u1");
    User(u"u2");
    EXPECT_EQ(store_->Count("LoadData"), 1);
    EXPECT_EQ(U8(GetCurrentUserName(service_)), "anna");
}

TEST_F(AdministeringUserServiceTest, OneTransactionSavesEverythingOnceUnderOneLock)
{
    const auto listener = Holdwell::CoPtr<Listener>(new Holdwell::UnknownImplT<Listener>);
    // Handed over so that the listener can try the mutex from another thread during the notice.
    listener->mutex = Holdwell::CoPtr<Holdwell::IGetThreadMutex>(service_)->GetThreadMutex();
    env_->Events()->RegisterListener(listener->GetUnknown_());

    auto tx = TransactionsPtr();
    tx->BeginTransaction();
    service_->CreateUser(u"carl", u"C", u"secret");
    service_->CreateUser(u"dora", u"D", u"pw");
    tx->CommitTransaction();

    // The load comes before the lock: only a user whose groups make him an administrator takes the
    // lock. Two new users lead to one save, and the lock is given back after it.
    EXPECT_EQ(store_->calls, (Strings{"LoadData", "LockEdit", "SaveChanges", "UnLockEdit"}));
    const StringW carlNew = Digest(u"carl", u"secret");
    const StringW doraNew = Digest(u"dora", u"pw");
    // A new user has no earlier password. The old one is therefore the digest of "session-1" with
    // the new digest, while the new one is the digest of name and password.
    EXPECT_EQ(LastSave().at("DirtyUsers"),
              (Strings{"UserID=carl,Name=carl,Descr=C,OldPassword=" + U8(Digest(u"session-1", carlNew)) +
                           ",NewPassword=" + U8(carlNew) + ",IsNew=true",
                       "UserID=dora,Name=dora,Descr=D,OldPassword=" + U8(Digest(u"session-1", doraNew)) +
                           ",NewPassword=" + U8(doraNew) + ",IsNew=true"}));
    EXPECT_EQ(store_->nullGetters.size(), 9u);
    // One notice for the whole transaction, not one for each user, and sent when the service mutex
    // is already free.
    EXPECT_EQ(listener->told, 1);
    EXPECT_TRUE(listener->mutexFree);
    EXPECT_FALSE(service_->HasChanges());
    env_->Events()->UnregisterListener(listener->GetUnknown_());
}

TEST_F(AdministeringUserServiceTest, RollbackSavesNothingAndNestedTransactionsSaveAtTheOutermostCommit)
{
    auto tx = TransactionsPtr();
    tx->BeginTransaction();
    service_->CreateUser(u"carl", u"", u"x");
    tx->RollbackTransaction();
    EXPECT_EQ(store_->Count("SaveChanges"), 0);
    Holdwell::CoPtr<IUser> none;
    // Also the question that makes the service load again, hence the second LoadData below.
    EXPECT_FALSE(service_->FindUserByName(u"carl", none));
    EXPECT_EQ(store_->Count("LoadData"), 2); // the rollback discarded the model

    store_->calls.clear();
    // The level goes 1, 2, then 1 at the inner commit, which saves nothing, and 0 at the outer
    // one, which saves. The lock is taken and given back once for both.
    tx->BeginTransaction();
    tx->BeginTransaction();
    User(u"u2")->SetDescr(u"Bert B.");
    tx->CommitTransaction();
    EXPECT_EQ(store_->Count("SaveChanges"), 0);
    tx->CommitTransaction();
    EXPECT_EQ(store_->calls, (Strings{"LockEdit", "SaveChanges", "UnLockEdit"}));
    // No password fields appear, because only the description was changed.
    EXPECT_EQ(LastSave().at("DirtyUsers"), (Strings{"UserID=u2,Name=bert,Descr=Bert B.,IsNew=false"}));

    // At level 0 both ways of ending a transaction fail the same check, and the level does not
    // drop below zero.
    for (auto end :
         {&vosk::ISupportTransactions::CommitTransaction, &vosk::ISupportTransactions::RollbackTransaction})
        EXPECT_EQ(KelmarTest::AssertedCondition(KelmarTest::RaisedText([&] { (tx.Get()->*end)(); })),
                  "m_nTransactionLevel > 0");
    EXPECT_FALSE(tx->InTransaction());
}

TEST_F(AdministeringUserServiceTest, ARefusedLockLeavesTheLevelAndAFailedSaveLeavesEverything)
{
    auto tx = TransactionsPtr();
    store_->refuseLock = true;
    // The store's refusal reaches the caller, and the level is not raised, so there is nothing to
    // roll back.
    EXPECT_EQ(KelmarTest::RaisedText([&] { tx->BeginTransaction(); }), "locked by someone else");
    EXPECT_FALSE(tx->InTransaction());
    store_->refuseLock = false;

    store_->failSave = true;
    tx->BeginTransaction();
    User(u"u1")->SetDescr(u"new");
    // A failed save leaves the transaction open with its changes and its lock. The caller decides:
    // here it rolls back, which drops the changes and gives back the lock.
    EXPECT_EQ(KelmarTest::RaisedText([&] { tx->CommitTransaction(); }), "save failed");
    EXPECT_TRUE(tx->InTransaction());
    EXPECT_TRUE(service_->HasChanges());
    tx->RollbackTransaction();
    EXPECT_FALSE(service_->HasChanges());
    // One return for one lock: the refused attempt held none, and the failed commit did not give
    // the lock back itself.
    EXPECT_EQ(store_->Count("UnLockEdit"), 1);
}

TEST_F(AdministeringUserServiceTest, DuplicatesAreRefusedAndAStandaloneFailureRollsBack)
{
    struct Case
    {
        bool user;
        const char16_t* name;
        const char* message;
    };
    // A new user or group takes its name as its id, so "u2" collides with bert's id. "ANNA"
    // collides by name only, because names ignore case and ids do not.
    const Case cases[] = {
        {true, u"u2", "Could not create user with duplicate id 'u2'"},
        {true, u"ANNA", "Could not create user with duplicate name 'ANNA'"},
        {false, u"g1", "Could not create user group with duplicate id 'g1'"},
        {false, u"READERS", "Could not create user group with duplicate name 'READERS'"},
    };
    for (const Case& c : cases) {
        store_->calls.clear();
        EXPECT_EQ(KelmarTest::RaisedText([&] {
                      if (c.user)
                          service_->CreateUser(c.name, u"", u"pw");
                      else
                          service_->CreateGroup(c.name, u"");
                  }),
                  c.message);
        // The standalone creation opened its own transaction: lock, refusal, unlock, and no save.
        EXPECT_EQ(store_->Count("LockEdit"), 1);
        EXPECT_EQ(store_->Count("UnLockEdit"), 1);
        EXPECT_EQ(store_->Count("SaveChanges"), 0);
        // The refused creation also dropped the model. The look-up that follows has to load it,
        // which raises the count by exactly one.
        const int loads = store_->Count("LoadData");
        User(u"u1");
        EXPECT_EQ(store_->Count("LoadData"), loads + 1) << "the model was discarded";
    }
}

// The digest narrows name and password to Windows-1252 with '?' for every other
// character, so two Cyrillic passwords of one length and the same number of '?'
// would be one password: a name or new password holding such a character is refused
// before the store is asked for anything. An old password is digested as logon
// digests it.
TEST_F(UserServiceTest, NamesAndPasswordsOutsideWindows1252AreRefusedBeforeAnythingIsStored)
{
    enum Operation
    {
        Create,
        Set,
        Change
    };
    struct Case
    {
        Operation operation;
        const char16_t* name; // of the new user, or the id of the user
        const char16_t* password;
        std::string message; // empty: accepted
    };
    const std::string outside =
        " holds a character outside the Western European character set (Windows-1252); "
        "user names and passwords can hold only its characters";
    const Case cases[] = {
        {Create, u"\u0438\u0432\u0430\u043D", u"pw",
         "The user name '" + std::string(4, '?') + "'" + outside}, // messages are narrow
        {Create, u"carl", u"\u043F\u0430\u0440\u043E\u043B\u044C1", "The password for user 'carl'" + outside},
        {Create, u"carl", u"pw\U0001F600", "The password for user 'carl'" + outside},
        {Create, u"carl", u"pw\xD800", "The password for user 'carl'" + outside}, // a lone surrogate
        {Set, u"u1", u"\u043F\u0430\u0440\u043E\u043B\u044C1", "The password for user 'anna'" + outside},
        {Change, u"u1", u"\u0430\u0431\u0432\u0433\u0434\u04351", "The password for user 'anna'" + outside},
        {Create, u"J\u00FCrgen", u"Gr\u00FC\u00DFe \u20AC?", ""},
        {Set, u"u1", u"\u0152uvre \u00BD", ""},
    };
    for (const Case& c : cases) {
        store_->calls.clear();
        // One closure for all three operations, so that accepted and refused cases take the same
        // path.
        const auto run = [&] {
            if (c.operation == Create)
                service_->CreateUser(c.name, u"", c.password);
            else if (c.operation == Set)
                User(c.name)->SetPassword(c.password);
            else
                User(c.name)->ChangePassword(u"old", c.password);
        };
        // An accepted case is a standalone change and saves once. The remaining checks are for
        // refusals only.
        if (c.message.empty()) {
            run();
            EXPECT_EQ(store_->Count("SaveChanges"), 1) << U8(StringW(c.name));
            continue;
        }
        EXPECT_EQ(KelmarTest::RaisedText(run), c.message);
        EXPECT_EQ(store_->Count("LockEdit"), 0) << c.message;
        EXPECT_EQ(store_->Count("SaveChanges"), 0) << c.message;
        EXPECT_FALSE(service_->HasChanges()) << c.message;
    }
    // None of the refused attempts to create carl may have left a user behind.
    Holdwell::CoPtr<IUser> none;
    EXPECT_FALSE(service_->FindUserByName(u"carl", none));

    // A password stored before such characters were refused still counts as the old one.
    User(u"u1")->ChangePassword(u"\u043F\u0430\u0440\u043E\u043B\u044C1", u"new");
    EXPECT_EQ(LastSave().at("DirtyUsers"),
              (Strings{"UserID=u1,Name=anna,Descr=Anna A.,OldPassword=" + U8(Digest(u"anna", u"??????1")) +
                       ",NewPassword=" + U8(Digest(u"anna", u"new")) + ",IsNew=false"}));
}

// anna is no administrator: she may change her own password only, which the store
// decides; her transaction asks for no edit lock, which a document server refuses
// her, and gives none back.
TEST_F(UserServiceTest, ATransactionOfAUserWhoIsNoAdministratorTakesNoEditLock)
{
    User(u"u1")->ChangePassword(u"old", u"new");
    auto tx = TransactionsPtr();
    tx->BeginTransaction();
    User(u"u1")->SetDescr(u"Anna B.");
    tx->RollbackTransaction();
    // The first pair belongs to the password change, the last load to the transaction, since the
    // save had dropped the model. The rollback adds no call, and no lock is asked for or given
    // back.
    EXPECT_EQ(store_->calls, (Strings{"LoadData", "SaveChanges", "LoadData"}));
}

TEST_F(UserServiceTest, RowsOfChangedLinksAndDeletions)
{
    auto tx = TransactionsPtr();
    tx->BeginTransaction();
    Group(u"g1")->RemoveUser(User(u"u1"));
    tx->CommitTransaction();
    EXPECT_EQ(LastSave().at("DeletedMemberships"), (Strings{"UserID=u1,GroupID=g1"}));
    EXPECT_EQ(store_->nullGetters.size(), 9u);

    // The removal above was saved, but the fake store keeps its rows, so this transaction starts
    // from the fixture's model again.
    tx->BeginTransaction();
    Group(u"g2")->AddUser(User(u"u2"));
    User(u"u1")->ChangePassword(u"old", u"new");
    // Created and deleted within one transaction: the save lists carl among the deleted users but
    // not among the changed ones.
    const auto carl = service_->CreateUser(u"carl", u"", u"pw");
    service_->DeleteUser(UserID(StringW(u"carl")));
    tx->CommitTransaction();
    EXPECT_EQ(LastSave().at("InsertedMemberships"), (Strings{"UserID=u2,GroupID=g2"}));
    EXPECT_EQ(LastSave().at("DeletedUsers"), (Strings{"carl"}));
    EXPECT_EQ(LastSave().at("DirtyUsers"),
              (Strings{"UserID=u1,Name=anna,Descr=Anna A.,OldPassword=" + U8(Digest(u"anna", u"old")) +
                       ",NewPassword=" + U8(Digest(u"anna", u"new")) + ",IsNew=false"}));
    // The deleted user is detached: it names itself and refuses the rest.
    EXPECT_EQ(U8(carl->GetName()), "carl");
    // The pointer keeps the object alive after the deletion. Its name is stored in it, but a
    // setter needs the service and raises.
    EXPECT_EQ(KelmarTest::RaisedText([&] { carl->SetDescr(u"x"); }),
              "The user or group 'carl' is no longer held by its user service.");
}

TEST_F(AdministeringUserServiceTest, SettersRecordOnlyRealChanges)
{
    // Looked up before the calls are cleared, so that the first load is not counted.
    const auto anna = User(u"u1");
    store_->calls.clear();
    anna->SetName(u"anna");
    // The unknown id is dropped, which leaves g1, the group anna is already in. Nothing differs,
    // and no transaction is opened.
    anna->SetGroups(vosk::MakeSnapshotIterator(
        std::vector<GroupID>{GroupID(StringW(u"g1")), GroupID(StringW(u"unknown"))}));
    Group(u"g1")->AddUser(anna); // already a member
    // Setters compare first and return; AddUser opens its transaction before it finds that nothing
    // changes, and then saves nothing.
    EXPECT_EQ(store_->Count("LockEdit"), 1) << "only the AddUser opened a transaction";
    EXPECT_EQ(store_->Count("SaveChanges"), 0);

    auto tx = TransactionsPtr();
    tx->BeginTransaction();
    // A change of case alone is a real change of the name, although look-ups treat both spellings
    // as one.
    User(u"u1")->SetName(u"ANNA");
    EXPECT_TRUE(User(u"u1")->IsModified());
    tx->RollbackTransaction();

    // Joining a group called "administrator" in any case makes an administrator,
    // leaving it takes that back; "Admin" is not that group.
    const auto bert = User(u"u2");
    tx->BeginTransaction();
    Group(u"g2")->AddUser(bert);
    EXPECT_TRUE(bert->IsAdmin());
    Group(u"g2")->RemoveUser(bert);
    EXPECT_FALSE(bert->IsAdmin());
    // Bert has just left g2, so the answer below depends on this group alone.
    const auto admin = service_->CreateGroup(u"ADMIN", u"");
    admin->AddUser(bert);
    EXPECT_FALSE(bert->IsAdmin());
    tx->RollbackTransaction();
}

// The look-up with the administrator's flag answers as FindUserByID and the user's
// IsAdmin would, a change of groups included.
TEST_F(AdministeringUserServiceTest, FindUserWithAdminAgreesWithTheUser)
{
    const auto lookUp = [&](const char16_t* id) {
        Holdwell::CoPtr<IUser> user;
        // Starts as true, so a look-up that leaves the flag unwritten would show as "admin", also
        // for a user who is not found.
        bool admin = true;
        const bool found = service_->FindUserByIDWithAdmin(UserID(StringW(id)), user, &admin);
        EXPECT_EQ(found, !user.IsNull());
        if (user) {
            EXPECT_EQ(admin, user->IsAdmin());
        }
        return std::string(found ? "found" : "none") + (admin ? " admin" : "");
    };
    EXPECT_EQ(lookUp(u"u2"), "found");
    EXPECT_EQ(lookUp(u"nobody"), "none");
    auto tx = TransactionsPtr();
    tx->BeginTransaction();
    // Not committed: the flag must follow the model as it stands within the transaction.
    Group(u"g2")->AddUser(User(u"u2"));
    EXPECT_EQ(lookUp(u"u2"), "found admin");
    Group(u"g2")->RemoveUser(User(u"u2"));
    EXPECT_EQ(lookUp(u"u2"), "found");
    tx->RollbackTransaction();
}

TEST_F(UserServiceTest, TrustsAndTheDirtyLock)
{
    store_->trusts = {MakeRow({{u"USERID", u"u1"}, {u"TRUSTED_USERID", u"u2"}})};
    store_->users.push_back(MakeRow({{u"ID", u"u3"}, {u"NAME", u"cleo"}}));
    auto tx = TransactionsPtr();
    tx->BeginTransaction();
    const auto anna = User(u"u1");
    // The new list replaces the old one as a whole: u2 was trusted before and still is, yet it is
    // saved as one deletion and one insertion. The unknown "zz" is dropped.
    anna->SetTrustedUserIDs(vosk::MakeSnapshotIterator(
        std::vector<UserID>{UserID(StringW(u"u2")), UserID(StringW(u"u3")), UserID(StringW(u"zz"))}));
    {
        // While the guard lives, changes to u2 do not mark it as changed, so its description is
        // not saved. The membership is a row of its own and is saved all the same.
        vosk::LockDirty guard(Holdwell::CoPtr<vosk::ILockDirty>(User(u"u2")));
        User(u"u2")->SetDescr(u"quiet");
        Group(u"g1")->AddUser(User(u"u2"));
    }
    tx->CommitTransaction();
    EXPECT_EQ(LastSave().at("DeletedTrusts"), (Strings{"TrustingUserID=u1,TrustedUserID=u2"}));
    EXPECT_EQ(LastSave().at("InsertedTrusts"),
              (Strings{"TrustingUserID=u1,TrustedUserID=u2", "TrustingUserID=u1,TrustedUserID=u3"}));
    EXPECT_EQ(LastSave().at("InsertedMemberships"), (Strings{"UserID=u2,GroupID=g1"}));
    EXPECT_EQ(LastSave().count("DirtyUsers"), 0u) << "the dirty lock kept u2 out";
}

TEST_F(UserServiceTest, RepresentationStaysOneToOneAndDeletionTakesEveryLink)
{
    store_->users.push_back(MakeRow({{u"ID", u"u3"}, {u"NAME", u"cleo"}}));
    store_->representations = {MakeRow({{u"REPRESENTING_USERID", u"u2"}, {u"REPRESENTED_USERID", u"u1"}})};
    store_->trusts = {MakeRow({{u"USERID", u"u1"}, {u"TRUSTED_USERID", u"u3"}}),
                      MakeRow({{u"USERID", u"u3"}, {u"TRUSTED_USERID", u"u1"}})};
    auto tx = TransactionsPtr();
    tx->BeginTransaction();
    // A user is represented by one user at most. Giving u1 to u3 takes it from u2, and the save
    // holds both the deletion and the insertion.
    User(u"u3")->SetRepresentedUserID(UserID(StringW(u"u1")));
    EXPECT_FALSE(User(u"u2")->IsRepresenting());
    EXPECT_EQ(U8(User(u"u1")->GetRepresentingUser()->GetUserID().Get()), "u3");
    tx->CommitTransaction();
    EXPECT_EQ(LastSave().at("DeletedRepresentations"),
              (Strings{"RepresentingUserID=u2,RepresentedUserID=u1"}));
    EXPECT_EQ(LastSave().at("InsertedRepresentations"),
              (Strings{"RepresentingUserID=u3,RepresentedUserID=u1"}));

    // A standalone deletion on a freshly loaded model: the store still delivers u2 as representing
    // u1, so that link is deleted here again. The trusts go in both directions, those u1 gave and
    // those it received.
    service_->DeleteUser(UserID(StringW(u"u1")));
    EXPECT_EQ(LastSave().at("DeletedUsers"), (Strings{"u1"}));
    EXPECT_EQ(LastSave().at("DeletedTrusts"),
              (Strings{"TrustingUserID=u1,TrustedUserID=u3", "TrustingUserID=u3,TrustedUserID=u1"}));
    EXPECT_EQ(LastSave().at("DeletedRepresentations"),
              (Strings{"RepresentingUserID=u2,RepresentedUserID=u1"}));

    // The trust maps are rebuilt from what the store delivers, never added to.
    store_->trusts = {MakeRow({{u"USERID", u"u2"}, {u"TRUSTED_USERID", u"u3"}})};
    // The deletion dropped the model, so this question loads the new rows. Entries left from the
    // last load would still say that u1 trusts u3.
    EXPECT_FALSE(service_->HasTrustedUsers(UserID(StringW(u"u1"))));
    EXPECT_TRUE(service_->HasTrustingUsers(UserID(StringW(u"u3"))));
}

TEST_F(UserServiceTest, SetPasswordNeedsTheClientAgent)
{
    env_->RemoveAgent();
    // The raise reaches the caller and names the missing interface, with the text GetClientUser
    // gives.
    EXPECT_EQ(KelmarTest::RaisedText([&] { User(u"u1")->SetPassword(u"pw"); }),
              "Service 'Holdwell::CoPtr<KelmarUser::IClientAgent>' is not supported.");
}

TEST_F(UserServiceTest, LoadingSkipsWhatItCannotPlaceAndKeepsNothingOfAFailedLoad)
{
    store_->users.push_back(MakeRow({{u"ID", u"u9"}, {u"NAME", u"ANNA"}})); // a name twin of u1
    store_->representations = {MakeRow({{u"REPRESENTING_USERID", u"u1"}, {u"REPRESENTED_USERID", u"ghost"}}),
                               MakeRow({{u"REPRESENTING_USERID", u"u2"}, {u"REPRESENTED_USERID", u"u1"}})};
    User(u"u9");
    Holdwell::CoPtr<IUser> byName;
    // Both u1 and u9 answer to this name; the row loaded first keeps it.
    ASSERT_TRUE(service_->FindUserByName(u"Anna", byName));
    EXPECT_EQ(U8(byName->GetUserID().Get()), "u1");
    Strings ids;
    for (auto it = GetUserIDs(service_); !it.AtEnd(); it.Next())
        ids.push_back(U8(it.c_At().Get()));
    // Compared unsorted, so the order counts here. u9 is missing although it can be found by id:
    // the enumeration leaves out the user whose name was already taken.
    EXPECT_EQ(ids, (Strings{"u2", "u1"}));
    // The row that names "ghost" is passed over and leaves no half link on u1, while the next row
    // is still applied.
    EXPECT_EQ(U8(GetRepresentedUser(service_, UserID(StringW(u"u2"))).Get()), "u1");
    EXPECT_EQ(U8(User(u"u1")->GetRepresentingUser()->GetUserID().Get()), "u2");
    EXPECT_FALSE(User(u"u1")->IsRepresenting());

    // Without this the look-up below would be answered from the loaded model and the failure would
    // not be met.
    service_->DiscardCache();
    store_->failLoadAfterUsers = 1;
    Holdwell::CoPtr<IUser> user;
    EXPECT_EQ(KelmarTest::RaisedText([&] { service_->FindUserByID(UserID(StringW(u"u1")), user); }),
              "load failed");
    store_->failLoadAfterUsers = -1;
    // The failed load had already read a user. If that row had been kept, the old name "anna"
    // would answer here instead of the new one.
    store_->users = {MakeRow({{u"ID", u"u1"}, {u"NAME", u"renamed"}})};
    EXPECT_EQ(U8(User(u"u1")->GetName()), "renamed");
}

TEST_F(UserServiceTest, ConcurrencyOfEnumerationsThatKeepTheServiceLocked)
{
    auto users = service_->GetUsers();
    auto other = std::async(std::launch::async, [this] {
        Holdwell::CoPtr<IUser> user;
        return service_->FindUserByID(UserID(StringW(u"u2")), user);
    });
    // The enumeration holds the service mutex as long as it lives, so the other thread's look-up
    // cannot finish.
    EXPECT_EQ(other.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    // Replacing the iterator frees the mutex; only then can the waiting thread be collected.
    users = vosk::IteratorT_<Holdwell::CoPtr<IUser>>();
    EXPECT_TRUE(other.get());

    // Without trusts the iterator is empty and the mutex free at once.
    EXPECT_TRUE(service_->GetTrustedUserIDs(UserID(StringW(u"u1"))).AtEnd());
    EXPECT_TRUE(std::async(std::launch::async, [this] {
                    return UserExists(service_, UserID(StringW(u"u1")));
                }).get());
}

TEST_F(UserServiceTest, AnswersExactlyItsSixInterfaces)
{
    const GUID answered[] = {uuidT<IUserService>::uuid(),
                             uuidT<IUserServiceDataIterator>::uuid(),
                             uuidT<IUserServiceDataInserter>::uuid(),
                             uuidT<vosk::ISupportTransactions>::uuid(),
                             uuidT<KelmarDef::ILogonEvents>::uuid(),
                             uuidT<Holdwell::IGetThreadMutex>::uuid()};
    for (const GUID& iid : answered) {
        void* object = nullptr;
        EXPECT_EQ(service_->QueryInterface(iid, &object), S_OK);
        // A successful query adds a reference, which has to be given back or the service would
        // outlive the test.
        static_cast<IUnknown*>(object)->Release();
    }
    // Starts as a value other than null, so the check below proves that a refused query clears it.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(service_->QueryInterface(uuidT<IUser>::uuid(), &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
}

TEST_F(UserServiceTest, ObjectsKeptPastTheServiceStayHarmless)
{
    const auto anna = User(u"u1");
    const auto readers = Group(u"g1");
    // Environment and fixture each hold the service. Both references have to go before the kept
    // objects stand alone.
    env_->SetUserService(nullptr);
    service_ = nullptr;
    EXPECT_EQ(U8(anna->GetName()), "anna");
    EXPECT_EQ(U8(readers->GetName()), "Readers");
    // The name is held in the object, but groups and members are the service's knowledge. The
    // message gives the id, "u1", not the name.
    EXPECT_EQ(KelmarTest::RaisedText([&] { anna->GetGroupCount(); }),
              "The user or group 'u1' is no longer held by its user service.");
    EXPECT_EQ(KelmarTest::RaisedText([&] { readers->GetUsers(); }),
              "The user or group 'g1' is no longer held by its user service.");
}

TEST_F(UserServiceTest, AListenerThatRaisesDisturbsNoOneElse)
{
    const auto first = Holdwell::CoPtr<Listener>(new Holdwell::UnknownImplT<Listener>);
    const auto second = Holdwell::CoPtr<Listener>(new Holdwell::UnknownImplT<Listener>);
    // The raising listener is registered first, so the second is told only if the raise is caught
    // for each listener on its own.
    first->raise = true;
    env_->Events()->RegisterListener(first->GetUnknown_());
    env_->Events()->RegisterListener(second->GetUnknown_());
    User(u"u1")->SetDescr(u"changed"); // a standalone change: saved and told at once
    EXPECT_EQ(first->told, 1);
    EXPECT_EQ(second->told, 1);
    // The raise must not reach the caller or leave the standalone change's transaction open.
    EXPECT_FALSE(TransactionsPtr()->InTransaction());
    env_->Events()->UnregisterListener(first->GetUnknown_());
    env_->Events()->UnregisterListener(second->GetUnknown_());
}

} // namespace
} // namespace KelmarUserTest
