/*
 * Checks which guard CreateAuthGuardByName returns for a method name and how that guard decides on
 * a credential. The tests share the Guards fixture, whose user service runs over a recording back
 * end that holds kim and the process's own user. Check leads from a method name through a new
 * guard to a yes or no, and the journal and call list show whether the back end was asked on the
 * way. The environment is given the same service, because CheckLogonCredential receives no service
 * and has to find it there.
 */
#include "kelmardb_TestSession.h"

#include <kelmardb_authguards.h>

#include <kelmar/testing/ResourceLanguage.h>

#include <platform/registry_testing.h>

namespace KelmarDBTest {
namespace {

using KelmarDoc::AuthIDSpec;

// The user service over the recording store, in an environment of its own.
class Guards : public ::testing::Test
{
protected:
    Guards() : users(new Holdwell::UnknownImplT<DigestBackEnd>)
    {
        // The journal and both rows are in place before the service is created over the back end,
        // so it finds them whenever it first reads.
        users->journal = &journal;
        // The process's own user must stay last, because a later test removes it with pop_back.
        for (const auto& [id, name] :
             {std::pair<const char16_t*, String>{u"U-KIM", u"kim"}, {u"U-OS", OSUser()}})
            users->users.push_back(KelmarTest::MakeRow({{u"ID", id}, {u"NAME", name.c_str()}}));
        service = KelmarUser::CreateUserService(&*environment,
                                                Holdwell::CoPtr<KelmarUser::IUserServiceImpl>(users));
        environment->SetUserService(service);
    }
    // Runs while all members are still alive. One test has already withdrawn the service by then,
    // so this may be the second time.
    ~Guards() override { environment->SetUserService({}); }

    // Each call makes a new guard, so no answer can depend on an earlier credential.
    bool Check(const char16_t* method, const AuthIDSpec& credential)
    {
        return KelmarDB::CreateAuthGuardByName(method, service)->CheckCredential(credential);
    }
    // UserLogon expects this value as the password. The plain text "right" is refused for kim in
    // the CheckLogonCredential test.
    static String Digest(const String& user, const char16_t* password)
    {
        return KelmarUser::EncryptUserNamePassword(user, password);
    }

    // Declared first and so destroyed last, because the back end keeps a plain pointer to it.
    Journal journal;
    Holdwell::CoPtr<KelmarTest::Environment> environment{new Holdwell::UnknownImplT<KelmarTest::Environment>};
    Holdwell::CoPtr<DigestBackEnd> users;
    Holdwell::CoPtr<KelmarUser::IUserService> service;
};

TEST_F(Guards, MethodNamesIgnoreLetterCaseButNotBlanks)
{
    const struct
    {
        const char16_t* method;
        const char* guard; // nullptr: unknown
    } cases[] = {
        {u"ForbiddenLogon", "AGForbidLogon"},
        {u"forbiddenlogon", "AGForbidLogon"},
        {u"UserLogon", "AGUserLogon"},
        {u"USERLOGON", "AGUserLogon"},
        {u"WindowsLogon", "AGWindowsLogon"},
        {u"windowsLOGON", "AGWindowsLogon"},
        {u" UserLogon", nullptr},
        {u"UserLogon ", nullptr},
        {u"", nullptr},
        {u"Password", nullptr},
    };
    for (const auto& c : cases) {
        const String method(c.method);
        if (!c.guard) {
            // SQuote puts the name in single quotes, which keeps a leading or trailing blank
            // visible and turns the empty name into ''.
            EXPECT_EQ(RaisedText([&] { KelmarDB::CreateAuthGuardByName(method, service); }),
                      "Unknown authentication method: " + Text(method.SQuote()))
                << Text(method);
            continue;
        }
        const KelmarDB::AuthGuardPtr guard = KelmarDB::CreateAuthGuardByName(method, service);
        KelmarDoc::IAuthenticationGuard* raw = guard.Get();
        // The last branch takes every name that is not one of the first two, so a further guard in
        // the table needs a branch of its own.
        const bool matches =
            std::string(c.guard) == "AGForbidLogon" ? !!dynamic_cast<KelmarDB::AGForbidLogon*>(raw)
            : std::string(c.guard) == "AGUserLogon" ? !!dynamic_cast<KelmarDB::AGUserLogon*>(raw)
                                                    : !!dynamic_cast<KelmarDB::AGWindowsLogon*>(raw);
        EXPECT_TRUE(matches) << Text(method) << " gives " << c.guard;
    }
}

TEST_F(Guards, UnknownMethodMessageFollowsTheLanguageSetting)
{
    platform::TemporaryRegistry registry;
    KelmarTest::SetResourceLanguage(u"DEU");
    EXPECT_EQ(RaisedText([&] { KelmarDB::CreateAuthGuardByName(u"Kerberos", service); }),
              "Unbekannte Authentifizierungsmethode: 'Kerberos'");
}

// Kim's right digest, which UserLogon accepts, is also given to the other two methods, so their
// refusal comes from the method and not from a bad credential.
TEST_F(Guards, DecideAsTheirMethodSays)
{
    const String os = OSUser();
    const struct
    {
        const char16_t* method;
        AuthIDSpec credential;
        bool accepted;
    } cases[] = {
        {u"ForbiddenLogon", AuthIDSpec::Username(u"kim", Digest(u"kim", u"right")), false},
        {u"UserLogon", AuthIDSpec::Username(u"kim", Digest(u"kim", u"right")), true},
        {u"UserLogon", AuthIDSpec::Username(u"kim", Digest(u"kim", u"wrong")), false},
        {u"UserLogon", AuthIDSpec::Username(u"nobody", Digest(u"nobody", u"right")), false},
        // Only the process's own user, in any letter case, and only when the user
        // service knows it; the password plays no part.
        {u"WindowsLogon", AuthIDSpec::Username(os, u""), true},
        {u"WindowsLogon", AuthIDSpec::Username(os.UpperCase(), u"anything"), true},
        {u"WindowsLogon", AuthIDSpec::Username(u"kim", Digest(u"kim", u"right")), false},
        {u"WindowsLogon", AuthIDSpec::Username(u"", u""), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Check(c.method, c.credential), c.accepted)
            << Text(c.method) << " " << Text(c.credential.GetUsername());
}

TEST_F(Guards, AnAddressIsRefusedByEveryGuardWithoutAskingTheUserService)
{
    for (const char16_t* method : {u"ForbiddenLogon", u"UserLogon", u"WindowsLogon"})
        EXPECT_FALSE(Check(method, AuthIDSpec::IP(u"10.0.0.1"))) << Text(method);
    // Three guards were created over the service by now, so the empty journal covers their
    // creation as well as their checks.
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(users->calls.empty()); // not even loaded
}

TEST_F(Guards, WindowsLogonRefusesTheSystemUserWhomTheUserServiceDoesNotKnow)
{
    // The service already exists here, so the test relies on it reading the users later than its
    // creation.
    users->users.pop_back();
    EXPECT_FALSE(Check(u"WindowsLogon", AuthIDSpec::Username(OSUser(), u"")));
}

TEST_F(Guards, ForbiddenLogonNeedsNoUserServiceTheOthersDo)
{
    const KelmarDB::AuthGuardPtr forbid = KelmarDB::CreateAuthGuardByName(u"ForbiddenLogon", {});
    EXPECT_FALSE(forbid->CheckCredential(AuthIDSpec::Username(u"kim", Digest(u"kim", u"right"))));
    // The assertion is raised while the guard is created, before there is a credential to check.
    for (const char16_t* method : {u"UserLogon", u"WindowsLogon"})
        EXPECT_EQ(
            KelmarTest::AssertedCondition(RaisedText([&] { KelmarDB::CreateAuthGuardByName(method, {}); })),
            "!m_pUserService.IsEmpty()")
            << Text(method);
}

TEST_F(Guards, CheckLogonCredentialAsksTheEnvironmentsUserService)
{
    EXPECT_TRUE(
        KelmarDB::CheckLogonCredential(&*environment, u"userlogon", u"kim", Digest(u"kim", u"right")));
    EXPECT_FALSE(KelmarDB::CheckLogonCredential(&*environment, u"UserLogon", u"kim", u"right"));
    // The refused call is recorded like the accepted one, so both reached the back end.
    EXPECT_EQ(journal, (Journal{"CheckCredentials kim", "CheckCredentials kim"}));
    EXPECT_EQ(RaisedText([&] { KelmarDB::CheckLogonCredential(&*environment, u"", u"kim", u"x"); }),
              "Unknown authentication method: ''");

    // ForbiddenLogon works without a service when created directly, but CheckLogonCredential wants
    // one from the environment whatever the method.
    environment->SetUserService({});
    EXPECT_NE(RaisedText([&] {
                  KelmarDB::CheckLogonCredential(&*environment, u"ForbiddenLogon", u"kim", u"x");
              }).find("KelmarUser::IUserService"),
              std::string::npos);
}

} // namespace
} // namespace KelmarDBTest
