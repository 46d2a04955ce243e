// The user service over the fake store of the shared test helpers, with a small
// model of users and groups.
#pragma once

#include <kelmar/testing/UserStore.h>

#include <Holdwell_MultiThreading.h>
#include <vosk_Transactions.h>

#include <platform/registry_testing.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace KelmarUserTest {

using namespace KelmarTest;

using Strings = std::vector<std::string>;

// Counts the notices of changes and can check, at the moment of a notice, whether the service's
// mutex is free, or raise to play a failing listener.
class Listener : public Holdwell::UnknownImplBase, public KelmarUser::IUserServiceEvents
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    int told = 0;
    bool raise = false;
    // Optional: while it is null the check is left out and `mutexFree` stays false.
    Holdwell::ThreadMutex* mutex = nullptr;
    bool mutexFree = false;
    void UserServiceChanged() override
    {
        // Counted before anything can raise, so a failing listener still shows that it was told.
        ++told;
        if (mutex) {
            // Another thread can take the service mutex: it is free.
            mutexFree = std::async(std::launch::async, [this] {
                            mutex->Acquire();
                            mutex->Release();
                            return true;
                        }).wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        }
        if (raise)
            Faulter::ThrowException("listener failed");
    }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarUser::IUserServiceEvents>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

class UserServiceTest : public ::testing::Test
{
protected:
    UserServiceTest()
        : env_(new Holdwell::UnknownImplT<Environment>), store_(new Holdwell::UnknownImplT<FakeBackEnd>)
    {
        store_->users = {MakeRow({{u"ID", u"u1"}, {u"NAME", u"anna"}, {u"DESCR", u"Anna A."}}),
                         MakeRow({{u"ID", u"u2"}, {u"NAME", u"bert"}})};
        store_->groups = {MakeRow({{u"ID", u"g1"}, {u"NAME", u"Readers"}, {u"DESCR", u""}}),
                          MakeRow({{u"ID", u"g2"}, {u"NAME", u"Administrator"}})};
        // The second row names a user who does not exist; loading has to pass over it.
        store_->memberships = {MakeRow({{u"USERID", u"u1"}, {u"GROUPID", u"g1"}}),
                               MakeRow({{u"USERID", u"nobody"}, {u"GROUPID", u"g1"}})};
        store_->currentUserID = u"u1";
        service_ = KelmarUser::CreateUserService(
            env_.Get(), Holdwell::CoPtr<KelmarUser::IUserServiceImpl>(store_.Get(), true));
        // Makes the service available to code that looks it up through the environment.
        env_->SetUserService(service_);
    }
    // Takes the service out of the environment again before the members go, since the service was
    // itself created with that environment.
    ~UserServiceTest() override { env_->SetUserService(nullptr); }

    Holdwell::CoPtr<KelmarUser::IUser> User(const char16_t* id)
    {
        Holdwell::CoPtr<KelmarUser::IUser> user;
        // An unknown id fails the test but does not end it, and the result is then null. The
        // look-up loads the model if it is not loaded, which counts where a test compares the
        // store's calls.
        EXPECT_TRUE(service_->FindUserByID(UserID(StringW(id)), user)) << U8(StringW(id));
        return user;
    }
    Holdwell::CoPtr<KelmarUser::IGroup> Group(const char16_t* id)
    {
        Holdwell::CoPtr<KelmarUser::IGroup> group;
        EXPECT_TRUE(service_->FindGroupByID(GroupID(StringW(id)), group));
        return group;
    }
    Holdwell::CoPtr<vosk::ISupportTransactions> TransactionsPtr()
    {
        return Holdwell::CoPtr<vosk::ISupportTransactions>(service_);
    }
    // Needs at least one save before it; the rows are those of the latest save only.
    const std::map<std::string, Strings>& LastSave() const { return store_->saves.back(); }

    // Declared first, so that it is in place before the environment and the service are made and
    // goes after them.
    platform::TemporaryRegistry registry_; // the digest setting: MD4
    Holdwell::CoPtr<Environment> env_;
    Holdwell::CoPtr<FakeBackEnd> store_;
    Holdwell::CoPtr<KelmarUser::IUserService> service_;
};

} // namespace KelmarUserTest
