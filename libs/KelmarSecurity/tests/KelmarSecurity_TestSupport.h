// A user service over the shared fake store with a small model for the
// access-control tests:
//   users  u1 "anna", u2 "bert" (in g1 and g2), u3 "cleo" (administrator, g9),
//          u4 "dora" (in g1), u5 "emil" (represents u4), u6 "fritz" (no groups)
//   groups g1 "Readers", g2 "Writers", g9 "Administrator"
#pragma once

#include <KelmarSecurity_ACL.h>
#include <kelmar/testing/UserStore.h>

#include <platform/registry_testing.h>

#include <gtest/gtest.h>

namespace KelmarSecurityTest {

using namespace KelmarTest;
using KelmarUser::SIDSpec;
using StringW = Textura::StringT<char16_t>;

inline SIDSpec UserSID(const char16_t* id)
{
    return SIDSpec::UID(KelmarUser::UserID(StringW(id)));
}
inline SIDSpec GroupSID(const char16_t* id)
{
    return SIDSpec::GID(KelmarUser::GroupID(StringW(id)));
}

class UsersFixture : public ::testing::Test
{
protected:
    UsersFixture()
        : env_(new Holdwell::UnknownImplT<Environment>), store_(new Holdwell::UnknownImplT<FakeBackEnd>)
    {
        store_->users = {
            MakeRow({{u"ID", u"u1"}, {u"NAME", u"anna"}}), MakeRow({{u"ID", u"u2"}, {u"NAME", u"bert"}}),
            MakeRow({{u"ID", u"u3"}, {u"NAME", u"cleo"}}), MakeRow({{u"ID", u"u4"}, {u"NAME", u"dora"}}),
            MakeRow({{u"ID", u"u5"}, {u"NAME", u"emil"}}), MakeRow({{u"ID", u"u6"}, {u"NAME", u"fritz"}})};
        store_->groups = {MakeRow({{u"ID", u"g1"}, {u"NAME", u"Readers"}}),
                          MakeRow({{u"ID", u"g2"}, {u"NAME", u"Writers"}}),
                          MakeRow({{u"ID", u"g9"}, {u"NAME", u"Administrator"}})};
        store_->memberships = {MakeRow({{u"USERID", u"u2"}, {u"GROUPID", u"g1"}}),
                               MakeRow({{u"USERID", u"u2"}, {u"GROUPID", u"g2"}}),
                               MakeRow({{u"USERID", u"u3"}, {u"GROUPID", u"g9"}}),
                               MakeRow({{u"USERID", u"u4"}, {u"GROUPID", u"g1"}})};
        store_->representations = {
            MakeRow({{u"REPRESENTING_USERID", u"u5"}, {u"REPRESENTED_USERID", u"u4"}})};
        users_ = KelmarUser::CreateUserService(
            env_.Get(), Holdwell::CoPtr<KelmarUser::IUserServiceImpl>(store_.Get(), true));
    }

    platform::TemporaryRegistry registry_;
    Holdwell::CoPtr<Environment> env_;
    Holdwell::CoPtr<FakeBackEnd> store_;
    Holdwell::CoPtr<KelmarUser::IUserService> users_;
};

} // namespace KelmarSecurityTest
