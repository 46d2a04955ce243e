// Logon and logoff over real HTTP on loopback against a started server on an SQLite
// store (the raw client reads the answers' bytes), and the server's security service
// with its authentication methods.
#include "kelmarnetsrv_logontesting.h"

#include <kelmarnetsrv_serversecurityservice.h>
#include <kelmarnetsrv_serversession.h>

#include <kelmardoc_lockownership.h>

#include <Faulter_Errors.h>
#include <kelmar/testing/Raised.h>

#include <platform/user.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace KelmarNetSrvTest {
namespace {

using KelmarNetSrv::ServerSecurityService;

// Compared byte for byte with the answers to KeepAlive and Logoff, so the line break in it has to
// be CRLF and none follows the closing tag.
const std::string kEmptyEnvelope = "<Response Result=\"Success\">\r\n</Response>";

// The iterator is built on the address of the list, not on a copy, so the list has to outlive
// every use of the iterator.
vosk::IteratorT_<String> Methods(const vosk::ArrayT<String>& names)
{
    return vosk::IteratorT_<String>(vosk::ArrayIteratorT<String>(&names));
}

// The set drops order, and names that are equal to the letter appear once. A test for duplicates
// therefore has to look at Count() of the array instead.
std::set<std::string> Names(const vosk::ArrayT<String>& names)
{
    std::set<std::string> out;
    for (int i = 0; i < names.Count(); ++i)
        out.insert(U8(names[i]));
    return out;
}

// Construction does not start the server. Each test calls Start() itself, which lets it add users
// or set methods beforehand.
class LogonTest : public ::testing::Test, public LogonServer
{
protected:
    explicit LogonTest(bool allowMultipleLogons = false) : LogonServer(allowMultipleLogons) {}

    // Can be called before Start(). A service obtained once keeps showing later SetMethods calls,
    // which the tests below rely on.
    Holdwell::AutoPtr<ServerSecurityService> Security()
    {
        return server->GetSession_()->GetSecurityService_();
    }
    // Replaces the whole list rather than adding to it. An empty list leaves UserLogon as the one
    // allowed method. The local array lives until the server's call has returned, as the iterator
    // points into it.
    void SetMethods(std::initializer_list<const char16_t*> names)
    {
        vosk::ArrayT<String> list;
        for (const char16_t* name : names)
            list.Add(String(name));
        server->SetAuthenticationMethods(Methods(list));
    }
};

// TEST_F builds its fixture without arguments, so the flag for several sessions per user needs a
// fixture class of its own.
class MultipleLogonTest : public LogonTest
{
protected:
    MultipleLogonTest() : LogonTest(true) {}
};

// ---- the session of a client -----------------------------------------------------------

TEST_F(LogonTest, ALogonGivesASessionThatKeepsAliveUntilItsLogoff)
{
    Start();
    const Answer logon = Logon(LogonAttributes("kim", Credential("kim", "secret")), "LOGON");
    const std::optional<std::string> session = SessionOf(logon);
    // An assertion that ends the test, because the session is dereferenced from here on.
    ASSERT_TRUE(session) << logon.status << " " << logon.body;
    EXPECT_EQ(logon.Header("X-Kelmar-Protocol-Version"), "1.0");
    // A logon shows in two places, a client row in the store and a token in the server. Both are
    // checked here and again after the logoff, which has to clear both.
    EXPECT_EQ(ClientRows(), (Lines{"U-KIM"}));
    EXPECT_EQ(server->GetClientTokenCount(), 1);

    const Answer alive = Send("KeepAlive", *session);
    EXPECT_EQ(alive.status, 200);
    EXPECT_EQ(alive.body, kEmptyEnvelope);

    const Answer logoff = Send("Logoff", *session);
    EXPECT_EQ(logoff.status, 200);
    EXPECT_EQ(logoff.body, kEmptyEnvelope);
    EXPECT_TRUE(ClientRows().empty());
    EXPECT_EQ(server->GetClientTokenCount(), 0);
    // The ended session is refused by its identifier: HTTP status 500 with code 17 in the header,
    // and the request's name in the text.
    const Answer gone = Send("KeepAlive", *session);
    EXPECT_EQ(gone.status, 500);
    EXPECT_EQ(gone.Header("X-Exception-Code"), "17");
    EXPECT_EQ(gone.body, "Request is not authorized: 'KeepAlive'.");

    // The interval is changed on the running server, and the next logon already has to carry it:
    // the 30 seconds set here are the "30" given to SessionOf.
    Chronel::TimeSpan interval;
    interval.SetAsSeconds(30);
    server->SetKeepAliveInterval(interval);
    const Answer again = LogonKim();
    const std::optional<std::string> second = SessionOf(again, "30");
    ASSERT_TRUE(second) << again.body;
    EXPECT_NE(*second, *session);
}

// ---- refusals ----------------------------------------------------------------------------

TEST_F(LogonTest, RefusalsAnswerTheirCodesAndTexts)
{
    Start();
    // This logon makes the server read its users before lee is added. Without it lee would be
    // known and the case expecting code 19 would not arise. The logoff after it leaves no session
    // behind for the checks at the end.
    const std::optional<std::string> read = SessionOf(LogonKim());
    ASSERT_TRUE(read) << "the user service has read its users";
    ASSERT_EQ(Send("Logoff", *read).status, 200);
    // A user the database gained after the server read its users: the credential
    // passes, the name is not known.
    AddUser(*database, "U-LEE", "lee", "pw");
    struct Case
    {
        std::string attributes;
        const char* code; // nullptr: none
        std::string body;
    };
    // A valid credential, so the cases that send it whole are refused for their method or their
    // attributes and not for the password.
    const std::string kim = Credential("kim", "secret");
    // Code 25 stands for a failed credential and has the same text for a known and an unknown
    // name; 19 needs a credential that passed, 26 is for the method, 4 for malformed attributes.
    // An empty User counts as a missing one. The trailing space in 'userlogon ' matters: names
    // match without regard to case but are not trimmed.
    const Case cases[] = {
        {LogonAttributes("kim", Credential("kim", "wrong")), "25",
         "Check entered user name and type password again."},
        {LogonAttributes("lee", Credential("lee", "pw")), "19",
         "User name lee is not registered in database."},
        {LogonAttributes("nobody", Credential("nobody", "pw")), "25",
         "Check entered user name and type password again."},
        // No password, and a password without the coder's header: the empty credential.
        {"User=\"kim\" AuthenticationMethod=\"UserLogon\"", "25",
         "Check entered user name and type password again."},
        {LogonAttributes("kim", kim.substr(Squeezel::Mime64Coder::kHeaderLength)), "25",
         "Check entered user name and type password again."},
        {"User=\"kim\" Password=\"" + kim + "\"", "26", "Authentication method '' unknown or not allowed."},
        {LogonAttributes("kim", kim, "WindowsLogon"), "26",
         "Authentication method 'WindowsLogon' unknown or not allowed."},
        {LogonAttributes("kim", kim, "userlogon "), "26",
         "Authentication method 'userlogon ' unknown or not allowed."},
        {LogonAttributes("kim", kim) + " Pwd=\"x\"", "4", "Unrecognized attribute 'Pwd' of 'Logon' element."},
        {"Password=\"" + kim + "\" AuthenticationMethod=\"UserLogon\"", "4",
         "Missing attribute 'User' for element 'Logon'."},
        {"User=\"\" AuthenticationMethod=\"UserLogon\"", "4",
         "Missing attribute 'User' for element 'Logon'."},
    };
    // Every refusal has the same status and content kind, so only the code and the text tell the
    // cases apart.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        const Answer answer = Logon(c.attributes);
        EXPECT_EQ(answer.status, 500);
        EXPECT_EQ(answer.Header("X-Content-Kind"), "Http-Response-Exception");
        EXPECT_EQ(answer.Header("X-Exception-Code"), c.code);
        EXPECT_EQ(answer.body, c.body);
    }
    // The request's type says Logon but its element is Logoff. The body is written out here
    // because the mismatch lies in the element, not in the attributes that the other cases vary.
    const Answer element =
        Post(port, "", Framework(), "<Request ID=\"1\" Type=\"Logon\"><Logoff/></Request>");
    EXPECT_EQ(element.body, "Unrecognized element 'Logoff'.");
    // No refusal above may leave a client row or a token behind, since no client would hold a
    // session to log it off with.
    EXPECT_TRUE(ClientRows().empty());
    EXPECT_EQ(server->GetClientTokenCount(), 0);
}

// The throttle counts a name's failures per client address: an outsider's guesses lock
// the name out for the outsider's address only.
TEST_F(LogonTest, FiveWrongPasswordsFromOneAddressRefuseTheRightOneThereButNotFromAnother)
{
    Start();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(LogonKim("wrong", "127.0.0.3").Header("X-Exception-Code"), "25") << i;
    // The sixth attempt has the right password and gets the same code and text as a wrong one, so
    // the answer does not reveal the lockout.
    const Answer there = LogonKim("secret", "127.0.0.3");
    EXPECT_EQ(there.Header("X-Exception-Code"), "25");
    EXPECT_EQ(there.body, "Check entered user name and type password again.");
    EXPECT_TRUE(ClientRows().empty());
    EXPECT_TRUE(SessionOf(LogonKim("secret", "127.0.0.2")));
    EXPECT_EQ(ClientRows(), (Lines{"U-KIM"}));
}

TEST_F(LogonTest, AShuttingDownServerAnswers21BeforeTheCredentialIsLookedAt)
{
    Start();
    server->SetShuttingDown_(true);
    // The wrong password is the telling case: were the credential checked first, it would answer
    // 25 instead of 21.
    for (const char* password : {"secret", "wrong"}) {
        const Answer answer = LogonKim(password);
        EXPECT_EQ(answer.Header("X-Exception-Code"), "21");
        EXPECT_EQ(answer.body, "Kelmar-Server is shutting down.\r\nPlease save your data and close Kelmar");
    }
    EXPECT_TRUE(ClientRows().empty());
}

// ---- the allowed methods -------------------------------------------------------------------

TEST_F(LogonTest, TheHostsMethodsDecideWhichGuardChecksTheLogon)
{
    // The Windows method would pass the user the operating system identified, without
    // looking at the password; but every client of the server comes over the network,
    // which identifies nobody: the server's own account, in the store too, is refused
    // as a wrong password is, with the password or without it.
    const std::string osUser = U8(String(platform::UserName().c_str()));
    // An empty name would be answered with code 4 as a missing User attribute, and the checks for
    // 25 below would fail for an unrelated reason.
    ASSERT_FALSE(osUser.empty());
    // Added before the first logon, so that the server knows the name when it reads its users. The
    // refusals below then cannot come from an unregistered name.
    AddUser(*database, "U-OS", osUser, "unknown");
    Start();
    SetMethods({u"WindowsLogon"});
    EXPECT_EQ(LogonKim().body, "Authentication method 'UserLogon' unknown or not allowed.");
    // Code 25 rather than 26 shows that the method was allowed, in lower case too, and that its
    // guard then refused. The right password for kim does not help, as this guard does not look at
    // it.
    for (const std::string& attributes :
         {LogonAttributes(osUser, Credential(osUser, "anything"), "windowslogon"),
          "User=\"" + osUser + "\" AuthenticationMethod=\"WindowsLogon\"",
          LogonAttributes(osUser, Credential(osUser, "unknown"), "WindowsLogon"),
          LogonAttributes("kim", Credential("kim", "secret"), "WindowsLogon")}) {
        const Answer windows = Logon(attributes);
        EXPECT_EQ(windows.Header("X-Exception-Code"), "25") << attributes;
        EXPECT_EQ(windows.body, "Check entered user name and type password again.") << attributes;
    }
    EXPECT_TRUE(ClientRows().empty());

    // A listed name that names no method: the store's own text, which carries no code
    // of its own (not 26), so the handler answers it with 4 like every such failure.
    SetMethods({u"UserLogon", u"Kerberos", u"ForbiddenLogon"});
    // The name passes the check against the list although its case differs from the listed
    // 'Kerberos', and the text repeats the client's spelling, not the list's.
    const Answer unknown = Logon(LogonAttributes("kim", Credential("kim", "secret"), "KERBEROS"));
    EXPECT_EQ(unknown.status, 500);
    EXPECT_EQ(unknown.Header("X-Exception-Code"), "4");
    EXPECT_EQ(unknown.body, "Unknown authentication method: 'KERBEROS'");
    // Unlike Kerberos, this name does lead to a guard, which refuses even the right password with
    // the ordinary code 25.
    EXPECT_EQ(Logon(LogonAttributes("kim", Credential("kim", "secret"), "ForbiddenLogon"))
                  .Header("X-Exception-Code"),
              "25");
    // A listed name without a guard does not disturb the other methods of the list.
    EXPECT_TRUE(SessionOf(LogonKim()));

    SetMethods({});
    EXPECT_EQ(Names(Security()->GetAuthenticationMethods()), (std::set<std::string>{"UserLogon"}));
}

TEST_F(LogonTest, TheSecurityServiceHoldsEachNameOnceAndHandsOutANewGuardPerCall)
{
    const Holdwell::AutoPtr<ServerSecurityService> security = Security();
    ASSERT_FALSE(security.IsNull());
    EXPECT_EQ(Names(security->GetAuthenticationMethods()), (std::set<std::string>{"UserLogon"}));
    // Three spellings of one name collapse to a single entry. The count is checked rather than the
    // spelling that remains.
    SetMethods({u"userlogon", u"UserLogon", u"USERLOGON"});
    EXPECT_EQ(security->GetAuthenticationMethods().Count(), 1);
    EXPECT_TRUE(security->IsAuthenticationMethodAllowed(String(u"UserLogon")));
    // An empty name is kept as an entry like any other; only an empty list brings UserLogon back.
    SetMethods({u"WindowsLogon", u""});
    EXPECT_EQ(Names(security->GetAuthenticationMethods()), (std::set<std::string>{"WindowsLogon", ""}));
    EXPECT_FALSE(security->IsAuthenticationMethodAllowed(String(u"UserLogon")));
    SetMethods({});
    EXPECT_EQ(Names(security->GetAuthenticationMethods()), (std::set<std::string>{"UserLogon"}));

    Start();
    const Holdwell::CoPtr<Tablora::IConnectionProvider> provider =
        server->GetSession()->GetServices()->GetService<Tablora::IConnectionProvider>();
    // Reserves a connection for this thread until the end of the test, so the guards below are
    // created and used within the reservation.
    const Tablora::ReserveConnectionForThread reservation(provider);
    // Both guards stay alive until they are compared. If the first were released earlier, the
    // second could be given the same address and the comparison would prove nothing.
    const auto first = security->GetAuthGuardByName(String(u"userLOGON"));
    const auto second = security->GetAuthGuardByName(String(u"UserLogon"));
    ASSERT_FALSE(first.IsNull());
    EXPECT_NE(first.Get(), second.Get());
    // The guard for UserLogon refuses a specification that carries only an address, even though no
    // password is wrong.
    EXPECT_FALSE(first->CheckCredential(KelmarDoc::AuthIDSpec::IP(String(u"127.0.0.1"))));
    // The digest is made from the name and the password together, so it has to be computed for the
    // same name that the specification carries.
    const String digest = KelmarUser::EncryptUserNamePassword(String(u"kim"), String(u"secret"));
    EXPECT_TRUE(first->CheckCredential(KelmarDoc::AuthIDSpec::Username(String(u"kim"), digest)));
    // ForbiddenLogon is not in the current list, so the service itself throws code 26 here. In the
    // test above it was listed and gave a guard.
    const Faulter::ExceptionInfoPtr refused =
        KelmarTest::Raised([&] { security->GetAuthGuardByName(String(u"ForbiddenLogon")); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(KelmarTest::CodeOf(refused), 26);
    EXPECT_EQ(std::string(refused->GetMessage()),
              "Authentication method 'ForbiddenLogon' unknown or not allowed.");
}

// ---- one or several sessions per user ---------------------------------------------------------

TEST_F(LogonTest, WithOneSessionPerUserASecondLogonOfAConnectedUserIsRefused)
{
    Start();
    const std::optional<std::string> first = SessionOf(LogonKim());
    ASSERT_TRUE(first);
    // The password is right, yet the logon is refused because the user is connected. The single
    // row checked next shows that the first session was neither replaced nor ended.
    const Answer second = LogonKim();
    EXPECT_EQ(second.Header("X-Exception-Code"), "1");
    EXPECT_EQ(second.body, "User is already logged on.");
    EXPECT_EQ(ClientRows(), (Lines{"U-KIM"}));
    ASSERT_EQ(Send("Logoff", *first).status, 200);
    EXPECT_TRUE(SessionOf(LogonKim())) << "free again after the logoff";
}

TEST_F(MultipleLogonTest, WithSeveralSessionsPerUserEachLogonGetsItsOwn)
{
    Start();
    const std::optional<std::string> first = SessionOf(LogonKim());
    const std::optional<std::string> second = SessionOf(LogonKim());
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    // Rows stand for sessions, not users, so the same user appears twice.
    EXPECT_EQ(ClientRows(), (Lines{"U-KIM", "U-KIM"}));
    // A logoff ends only the session it names: the second stays alive while the first is refused
    // with 17.
    ASSERT_EQ(Send("Logoff", *first).status, 200);
    EXPECT_EQ(Send("KeepAlive", *second).status, 200);
    EXPECT_EQ(Send("KeepAlive", *first).Header("X-Exception-Code"), "17");
    EXPECT_EQ(ClientRows(), (Lines{"U-KIM"}));
}

// ---- threads --------------------------------------------------------------------------------

TEST_F(LogonTest, ConcurrencySimultaneousLogonsOfOneUserGiveOneSession)
{
    Start();
    constexpr int kThreads = 16;
    // Sized before the threads start, so each thread writes to its own element without a lock, and
    // the results are read only after the joins.
    std::vector<Answer> answers(kThreads);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            // Each thread waits until all 16 have arrived, so that the logons overlap. Without
            // this the first could be finished before the last thread exists, and the race would
            // not be exercised.
            ready.fetch_add(1);
            while (ready.load() < kThreads)
                std::this_thread::yield();
            answers[static_cast<std::size_t>(i)] = LogonKim();
        });
    for (std::thread& thread : threads)
        thread.join();
    int sessions = 0;
    int refused = 0;
    // Each answer has to be a session or the exact refusal for a connected user; anything else is
    // reported with its status and body. Of 16 answers, 1 must be a session and 15 refusals.
    for (const Answer& answer : answers) {
        if (SessionOf(answer))
            ++sessions;
        else if (answer.Header("X-Exception-Code") == "1" && answer.body == "User is already logged on.")
            ++refused;
        else
            ADD_FAILURE() << answer.status << " " << answer.body;
    }
    EXPECT_EQ(sessions, 1);
    EXPECT_EQ(refused, kThreads - 1);
    EXPECT_EQ(ClientRows(), (Lines{"U-KIM"}));
}

TEST_F(LogonTest, ConcurrencyTheMethodsChangeWhileGuardsAreHandedOut)
{
    Start();
    const Holdwell::AutoPtr<ServerSecurityService> security = Security();
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            // The reservation belongs to a thread, so each reader makes its own and holds it for
            // its whole loop.
            const Tablora::ReserveConnectionForThread reservation(
                server->GetSession()->GetServices()->GetService<Tablora::IConnectionProvider>());
            while (!done.load()) {
                try {
                    // "UserLogon" is in either set.
                    if (security->GetAuthGuardByName(String(u"UserLogon")).IsNull())
                        failures.fetch_add(1);
                } catch (...) {
                    // An exception leaving a thread's function would terminate the whole test
                    // program, so it is counted as a failure instead.
                    failures.fetch_add(1);
                }
            }
        });
    // Even rounds set ten names, odd rounds an empty list that falls back to UserLogon. A reader
    // that met a half-replaced list could miss the name, and the refusal would be counted.
    for (int i = 0; i < 2000; ++i) {
        if (i % 2 == 0)
            SetMethods({u"UserLogon", u"WindowsLogon", u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H"});
        else
            SetMethods({});
    }
    // Has to be set before the joins, as the readers loop until they see it.
    done = true;
    for (std::thread& thread : readers)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
} // namespace KelmarNetSrvTest
