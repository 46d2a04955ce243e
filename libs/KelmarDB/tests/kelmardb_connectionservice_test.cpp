/*
 * Takes a connection service through logon, logoff, registration and the handing over of an open
 * connection, against a SQLite store. What happened is read from three places: the journal that
 * the fakes write to in order, the rows of the session table, and the state the service reports.
 * Take hands out the journal and empties it, so each expectation covers the steps since the last
 * Take and a stray call shifts the next one. The later fixture starts from a connection opened
 * outside the service, where a refusal returns false instead of raising.
 */
#include "kelmardb_TestSession.h"

#include <kelmardb_clienttoken.h>

namespace KelmarDBTest {
namespace {

using KelmarDB::DBConnectionServiceBase;

// One text stands for several refusals: a wrong password, an empty one and a forbidden method all
// raise it, so the message does not tell them apart.
const char* const kWrongPassword = "Check entered user name and type password again.";

// ---- logon by the service itself ---------------------------------------------------

TEST_F(SessionTest, LogonRegistersTheSessionBetweenItsEventsAndLogoffRemovesIt)
{
    // 99 is no count the table could give here, so the 0 expected in the first round also proves
    // that the hook ran.
    std::size_t rowsWhenPrepared = 99;
    // Counts the rows while the permission tables are being checked. A result of 0 shows that the
    // session row is written after that check, so a logon that fails there has no row to take
    // back.
    session->permissions->onCheck = [&] { rowsWhenPrepared = SessionRows().size(); };
    for (const bool admin : {false, true}) {
        if (admin)
            Service().AdminLogon(Definition(u"kim", u"right"));
        else
            Service().Logon(Definition(u"kim", u"right"));
        // AdminLogon goes through the same steps as Logon, credential check included; the two
        // differ in the flag of the row below.
        EXPECT_EQ(Take(),
                  (Journal{"BeforeLogon", "CheckDACLTablesFormat", "CheckCredentials kim", "AfterLogon"}));
        EXPECT_EQ(rowsWhenPrepared, 0u);
        const String id = Service().GetBackendSessionID().GetString();
        // The length is fixed, and a later test relies on it when it cuts the id off a row at
        // position 36.
        EXPECT_EQ(id.Length(), 36);
        // A row reads id, user id, administrator flag. The logon name kim has become the key
        // U-KIM, and the flag is 0 in the first round and 1 in the second.
        EXPECT_EQ(SessionRows(), (std::vector<std::string>{Text(id) + "|U-KIM|" + (admin ? "1" : "0")}));
        EXPECT_TRUE(Service().IsLoggedOn());

        // Ends the session before the next round; otherwise the next logon would end it itself and
        // its journal would begin with the logoff events.
        Service().Logoff();
        EXPECT_EQ(Take(), (Journal{"BeforeLogoff", "AfterLogoff"}));
        EXPECT_TRUE(SessionRows().empty());
        EXPECT_TRUE(Service().GetBackendSessionID().IsEmpty());
        EXPECT_FALSE(Service().IsLoggedOn());
    }
    Service().Logoff(); // not logged on: nothing
    EXPECT_TRUE(Take().empty());
}

// The old session is logged off completely before the new BeforeLogon, so the two never have a row
// at the same time.
TEST_F(SessionTest, ASecondLogonEndsTheFirst)
{
    Service().Logon(Definition(u"kim", u"right"));
    const String first = Service().GetBackendSessionID().GetString();
    Service().Logon(Definition(u"admin", u"right"));
    EXPECT_EQ(Take(), (Journal{"BeforeLogon", "CheckDACLTablesFormat", "CheckCredentials kim", "AfterLogon",
                               "BeforeLogoff", "AfterLogoff", "BeforeLogon", "CheckDACLTablesFormat",
                               "CheckCredentials admin", "AfterLogon"}));
    const String second = Service().GetBackendSessionID().GetString();
    EXPECT_NE(Text(first), Text(second));
    // The user admin came in through Logon, so the flag is 0: it follows the method called, not
    // the user.
    EXPECT_EQ(SessionRows(), (std::vector<std::string>{Text(second) + "|U-ADMIN|0"}));
}

TEST_F(SessionTest, AFailedLogonEndsLoggedOffAndWritesNothing)
{
    // The journals show how far each logon got. The missing user row is noticed after the
    // credential check, while a forbidden or unknown method is turned down before it. The
    // connection was already open in these cases, so each journal ends with the two logoff events.
    const struct
    {
        const char* what;
        KelmarDoc::ConnectionDef def;
        std::string message;
        Journal journal;
    } cases[] = {
        {"a user without a row",
         Definition(u"nobody", u"right"),
         "Could not create database session for user 'nobody' since this user is not registered within "
         "database",
         {"BeforeLogon", "CheckDACLTablesFormat", "CheckCredentials nobody", "BeforeLogoff", "AfterLogoff"}},
        // The definition names the user; only the right password lets it in.
        {"a wrong password",
         Definition(u"kim", u"wrong"),
         kWrongPassword,
         {"BeforeLogon", "CheckDACLTablesFormat", "CheckCredentials kim", "BeforeLogoff", "AfterLogoff"}},
        {"an administrator without a password",
         Definition(u"admin", u""),
         kWrongPassword,
         {"BeforeLogon", "CheckDACLTablesFormat", "CheckCredentials admin", "BeforeLogoff", "AfterLogoff"}},
        {"a forbidden method",
         Definition(u"kim", u"right", u"ForbiddenLogon"),
         kWrongPassword,
         {"BeforeLogon", "CheckDACLTablesFormat", "BeforeLogoff", "AfterLogoff"}},
        {"an unknown method",
         Definition(u"kim", u"right", u"Kerberos"),
         "Unknown authentication method: 'Kerberos'",
         {"BeforeLogon", "CheckDACLTablesFormat", "BeforeLogoff", "AfterLogoff"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RaisedText([&] { Service().Logon(c.def); }), c.message) << c.what;
        EXPECT_EQ(Take(), c.journal) << c.what;
        EXPECT_FALSE(Service().IsLoggedOn()) << c.what;
        // A failed logon must leave no half state: no registration, no session id and no row,
        // whatever step it failed at.
        EXPECT_FALSE(Service().IsSessionRegistered()) << c.what;
        EXPECT_TRUE(Service().GetBackendSessionID().IsEmpty()) << c.what;
        EXPECT_TRUE(SessionRows().empty()) << c.what;
    }
}

TEST_F(SessionTest, AFailureBeforeTheCredentialCheckAlsoLogsOff)
{
    // Session parameters are dealt with before the permission tables, so a refused one leaves no
    // CheckDACLTablesFormat in the journal. The connection is open by then and has to be logged
    // off.
    KelmarDoc::ConnectionDef refusedParameter = Definition(u"kim", u"right");
    refusedParameter.m_SessionParams.Set(u"NLS_SORT", u"GERMAN; DROP TABLE USERS");
    EXPECT_EQ(
        RaisedText([&] { Service().Logon(refusedParameter); }),
        "Session parameter with name \"NLS_SORT\" is not allowed.\r\nPlease contact Kelmar Administrator.");
    EXPECT_EQ(Take(), (Journal{"BeforeLogon", "BeforeLogoff", "AfterLogoff"}));

    // Here the permission check itself fails: it stands in the journal, but no credential is
    // looked at after it.
    session->permissions->outdated = {u"TABLE_PERMISSIONS2"};
    EXPECT_NE(RaisedText([&] { Service().Logon(Definition(u"kim", u"right")); }).find("TABLE_PERMISSIONS2"),
              std::string::npos);
    EXPECT_EQ(Take(), (Journal{"BeforeLogon", "CheckDACLTablesFormat", "BeforeLogoff", "AfterLogoff"}));

    // An allowed parameter whose command the database refuses (SQLite knows no
    // ALTER SESSION): the database's error, after the logoff.
    KelmarDoc::ConnectionDef oracleOnly = Definition(u"kim", u"right");
    oracleOnly.m_SessionParams.Set(u"NLS_COMP", u"BINARY");
    EXPECT_FALSE(RaisedText([&] { Service().Logon(oracleOnly); }).empty());
    EXPECT_EQ(Take(), (Journal{"BeforeLogon", "BeforeLogoff", "AfterLogoff"}));

    KelmarDoc::ConnectionDef missingFile = Definition(u"kim", u"right");
    // SQLite can create a missing database file but not a missing directory, hence the directory
    // in the path: it makes the opening itself fail.
    missingFile.m_ConnString = Lexmoor::ConnectionString(u"Provider=SQLite;Data Source=" +
                                                         String(folder.Path("none/x.db").string().c_str()));
    EXPECT_FALSE(RaisedText([&] { Service().Logon(missingFile); }).empty());
    EXPECT_EQ(Take(), (Journal{"BeforeLogon"})); // never open, so nothing to log off
    EXPECT_FALSE(Service().IsLoggedOn());
    EXPECT_TRUE(SessionRows().empty());
}

TEST_F(SessionTest, OwnerSchemaAndLoggingSettingsReachTheConnection)
{
    // The switches are set before the logon and read from the connection after it, so they must
    // survive the opening.
    Service().EnableLogging(true);
    Service().SetLogParamValues(true);
    KelmarDoc::ConnectionDef def = Definition(u"kim", u"right");
    def.m_strDBOwner = u"ARCHIVE";
    def.m_strDBSchema = u"main";
    Service().Logon(def);
    EXPECT_EQ(Text(Service().GetConnection()->GetDBOwnerName()), "ARCHIVE");
    EXPECT_EQ(Text(Service().GetDBSchemaName()), "main");
    // Reads the switches from the connection and not from the service, to prove that they were
    // passed on. The same pointer serves below, where changes made during the session must show at
    // once.
    const Holdwell::CoPtr<Tablora::IEventLog> log(Service().GetConnection());
    EXPECT_TRUE(log->GetLoggingEnabled());
    EXPECT_TRUE(log->GetLogParamValues());
    EXPECT_FALSE(log->GetLogFileTimeStampEnabled());
    Service().EnableLogging(false);
    Service().SetLogFileTimeStampEnabled(true);
    EXPECT_FALSE(log->GetLoggingEnabled());
    EXPECT_TRUE(log->GetLogFileTimeStampEnabled());
}

// ---- registration ------------------------------------------------------------------

TEST_F(SessionTest, RegistrationIsOnceAndNeedsALogon)
{
    // Without a logon there is no database to write the row to, and the caller gets a readable
    // message rather than a failed assertion.
    EXPECT_EQ(RaisedText([&] { Service().RegisterSession(u"kim", false); }),
              "Session is not connected to the database.");
    Service().Logon(Definition(u"kim", u"right"));
    // Logon has already registered the session, so a second registration breaks a precondition and
    // fails as an assertion. Unregistering twice fails in the same way on the opposite condition.
    EXPECT_EQ(KelmarTest::AssertedCondition(RaisedText([&] { Service().RegisterSession(u"kim", false); })),
              "!m_bSessionRegistered");
    Service().UnregisterSession();
    EXPECT_EQ(KelmarTest::AssertedCondition(RaisedText([&] { Service().UnregisterSession(); })),
              "m_bSessionRegistered");
    EXPECT_TRUE(SessionRows().empty());
}

TEST_F(SessionTest, UnregisteringRollsBackWhatTheTransactionServiceHasOpen)
{
    const Holdwell::CoPtr<FakeTransactions> transactions(new Holdwell::UnknownImplT<FakeTransactions>);
    // Writing to the shared journal places the rollbacks among the logoff events, so their order
    // can be checked.
    transactions->journal = &journal;
    session->environment->Offer(uuidT<KelmarDoc::ITransactionService>::uuid(),
                                static_cast<KelmarDoc::ITransactionService*>(transactions.Get()));
    Service().Logon(Definition(u"kim", u"right"));
    const Holdwell::CoPtr<Tablora::IConnection> connection = Service().GetConnection();
    // Passes each rollback on to the real connection, so that the fake service and the connection
    // count the same open levels.
    transactions->onRollback = [&] { connection->RollbackTransaction(); };
    // Two nested levels are opened on both sides, so the logoff has to roll back twice; a single
    // rollback would leave the outer transaction open.
    for (int level = 0; level < 2; ++level) {
        connection->BeginTransaction();
        transactions->BeginTransaction();
    }
    Take();
    Service().Logoff();
    EXPECT_EQ(Take(), (Journal{"BeforeLogoff", "RollbackTransaction", "RollbackTransaction", "AfterLogoff"}));
    // The row is deleted after the rollbacks. Deleted inside the open transaction, it would come
    // back with them.
    EXPECT_TRUE(SessionRows().empty());

    // A service out of step with the connection ends the loop instead of spinning.
    Service().Logon(Definition(u"kim", u"right"));
    // The connection has one level open, which the first rollback uses up, while the stuck service
    // goes on reporting a transaction. Hence the count of 1 in the message.
    Service().GetConnection()->BeginTransaction();
    transactions->stuck = true;
    Take();
    EXPECT_EQ(RaisedText([&] { Service().Logoff(); }),
              "The session could not be unregistered: the transaction service still reports an open "
              "transaction after 1 rollback(s).");
    EXPECT_EQ(Take(), (Journal{"BeforeLogoff", "RollbackTransaction"}));
    // The logoff stopped before the row was deleted, so the session still counts as registered and
    // AfterLogoff is missing above.
    EXPECT_TRUE(Service().IsSessionRegistered());
    // Left on, it would make any later logoff of this session fail in the same way.
    transactions->stuck = false;
}

TEST_F(SessionTest, ForceLogoffEndsTheLogonEvenWhenTheRowCannotBeDeleted)
{
    Service().Logon(Definition(u"kim", u"right"));
    // Takes the table away under the open session, so that deleting its row must fail.
    database->ExecuteCommand(String(u"DROP TABLE USERSESSIONS"));
    EXPECT_FALSE(RaisedText([&] { Service().Logoff(); }).empty());
    // An ordinary logoff that fails leaves the user logged on, so the caller can try again or
    // force it.
    EXPECT_TRUE(Service().IsLoggedOn());
    Take();
    // The empty fallback stands for nothing raised: the forced logoff swallows the database error
    // that the ordinary one passed on.
    EXPECT_EQ(KelmarTest::RaisedTextOr([&] { Service().ForceLogoff(); }, ""), "");
    // AfterLogoff is not raised when the row could not be deleted, so a listener cannot count on
    // the pair being complete.
    EXPECT_EQ(Take(), (Journal{"BeforeLogoff"}));
    EXPECT_FALSE(Service().IsLoggedOn());
    EXPECT_FALSE(Service().IsSessionRegistered());
    EXPECT_TRUE(Service().GetBackendSessionID().IsEmpty());
}

// ---- session parameters ------------------------------------------------------------

TEST(SessionParameters, BecomeCommandsOnlyWhenAllowedAndPlain)
{
    const struct
    {
        std::vector<std::pair<const char16_t*, const char16_t*>> parameters;
        // Commands made before a refusal stay in the list: NLS_COMP followed by nls_sort leaves
        // one command and then raises. That case also shows that names are compared with their
        // case.
        std::vector<std::string> commands;
        // A quote inside the name comes out with a backslash before it, so the name stays readable
        // between the quotes of the message.
        const char* refused; // the name in the message, or nullptr
    } cases[] = {
        {{}, {}, nullptr},
        {{{u"NLS_COMP", u"BINARY"}, {u"NLS_SORT", u"GERMAN"}},
         {"ALTER SESSION SET NLS_COMP=BINARY", "ALTER SESSION SET NLS_SORT=GERMAN"},
         nullptr},
        {{{u"QUERY_REWRITE_ENABLED", u"TRUE"}}, {"ALTER SESSION SET QUERY_REWRITE_ENABLED=TRUE"}, nullptr},
        {{{u"NLS_COMP", u"BINARY"}, {u"nls_sort", u"GERMAN"}},
         {"ALTER SESSION SET NLS_COMP=BINARY"},
         "nls_sort"},
        {{{u"NLS_LANGUAGE", u"GERMAN"}}, {}, "NLS_LANGUAGE"},
        {{{u"NLS_SORT", u"GERMAN; DROP"}}, {}, "NLS_SORT"},
        {{{u"NLS_SORT", u"GER MAN"}}, {}, "NLS_SORT"},
        {{{u"NLS_SORT", u"'GERMAN'"}}, {}, "NLS_SORT"},
        {{{u"NLS_SORT", u""}}, {}, "NLS_SORT"},
        {{{u"NLS\"SORT", u"X"}}, {}, "NLS\\\"SORT"},
    };
    for (const auto& c : cases) {
        DBConnectionServiceBase::SessionParams parameters;
        for (const auto& [name, value] : c.parameters)
            parameters.Set(name, value);
        DBConnectionServiceBase::Commands commands;
        // No case expects this entry, so the list must be emptied first, even when there are no
        // parameters at all.
        commands.Add(u"left over");
        const std::string raised = KelmarTest::RaisedTextOr(
            [&] { DBConnectionServiceBase::SessionParamsToCommands(commands, parameters); }, "");
        std::vector<std::string> made;
        for (int i = 0; i < commands.Count(); ++i)
            made.push_back(Text(commands[i]));
        EXPECT_EQ(made, c.commands);
        EXPECT_EQ(raised, c.refused ? "Session parameter with name \"" + std::string(c.refused) +
                                          "\" is not allowed.\r\nPlease contact Kelmar Administrator."
                                    : "");
    }
}

// ---- a connection that the user interface opened -----------------------------------

class HandedConnection : public SessionTest
{
protected:
    // The members below are initialised before this body runs, so the connection and the fake
    // interface already exist here.
    HandedConnection()
    {
        opened->Open(ConnString());
        ui->journal = &journal;
    }
    ~HandedConnection() override { opened->Close(); }

    bool Hand(const char16_t* user, const char16_t* password, const char16_t* method, bool withUI)
    {
        // The definition has to be set first: SetConnection receives just the connection and the
        // interface, and takes user, password and method from it.
        Service().SetConnDef(Definition(user, password, method));
        return Service().SetConnection(Holdwell::CoPtr<Tablora::IConnection>(opened),
                                       withUI ? Holdwell::CoPtr<KelmarDoc::ILoginUI>(ui) : nullptr);
    }
    // An answer of the prompt that enters the password (and confirms).
    std::function<bool()> Enter(const char16_t* password)
    {
        return [this, password] {
            // Reads the definition when the prompt appears, not when the answer is queued, and
            // changes the password alone, so the user and method handed over stay in force.
            KelmarDoc::ConnectionDef def = Service().GetConnDef();
            def.SetPassword(password);
            Service().SetConnDef(def);
            return true;
        };
    }
    bool Holds(const Holdwell::CoPtr<Tablora::DBConnection>& connection)
    {
        // Both sides are compared as the same interface, since an object with several bases can
        // have a different address for each of them.
        return Service().GetConnection().Get() == static_cast<Tablora::IConnection*>(connection.Get());
    }

    Holdwell::CoPtr<Tablora::DBConnection> opened = Tablora::DBConnection::Create(true);
    Holdwell::CoPtr<FakeLoginUI> ui{new Holdwell::UnknownImplT<FakeLoginUI>};
};

// On this path the permission tables are not checked, and a refusal with an interface leads to
// another prompt, until a password fits or the user gives up.
TEST_F(HandedConnection, LogsOnOverItAskingUntilTheCredentialIsAccepted)
{
    const std::string error = std::string("ShowLoginError ") + kWrongPassword;
    const struct
    {
        const char* what;
        const char16_t* password;
        const char16_t* method;
        bool withUI;
        // Each prompt uses up one answer, and a prompt without one counts as cancelled. With two
        // wrong passwords the third ShowLogin finds none, so no third check follows. The
        // windowslogon case leaves its second answer unused.
        std::vector<const char16_t*> entered; // the passwords the prompt enters
        bool loggedOn;
        Journal journal;
    } cases[] = {
        {"no interface, right",
         u"right",
         u"",
         false,
         {},
         true,
         {"BeforeLogon", "CheckCredentials kim", "AfterLogon"}},
        {"no interface, wrong: one check",
         u"wrong",
         u"",
         false,
         {},
         false,
         {"BeforeLogon", "CheckCredentials kim"}},
        {"asked again after a refusal",
         u"",
         u"UserLogon",
         true,
         {u"wrong", u"right"},
         true,
         {"BeforeLogon", "ShowLogin", "CheckCredentials kim", error, "ShowLogin after failure",
          "CheckCredentials kim", "AfterLogon"}},
        {"the user gives up",
         u"",
         u"",
         true,
         {u"wrong", u"wrong"},
         false,
         {"BeforeLogon", "ShowLogin", "CheckCredentials kim", error, "ShowLogin after failure",
          "CheckCredentials kim", error, "ShowLogin after failure"}},
        {"windows logon is not asked again",
         u"",
         u"windowslogon",
         true,
         {u"right", u"right"},
         false,
         {"BeforeLogon", "ShowLogin", error}},
    };
    for (const auto& c : cases) {
        // An unused answer would otherwise reply to a prompt of the next case.
        ui->answers.clear();
        for (const char16_t* password : c.entered)
            ui->answers.push_back(Enter(password));
        EXPECT_EQ(Hand(u"kim", c.password, c.method, c.withUI), c.loggedOn) << c.what;
        EXPECT_EQ(Take(), c.journal) << c.what;
        EXPECT_EQ(SessionRows().size(), c.loggedOn ? 1u : 0u) << c.what;
        if (c.loggedOn) {
            EXPECT_TRUE(Holds(opened)) << c.what;
            EXPECT_EQ(SessionRows()[0], Text(Service().GetBackendSessionID().GetString()) + "|U-KIM|0");
            // Handing over nothing logs off and closes the connection, so it is opened again for
            // the next case. After a refusal it is still open and can be handed over as it is.
            Service().SetConnection(nullptr, nullptr);
            opened->Open(ConnString());
        } else {
            // A refusal lets the connection go and raises no logoff event.
            EXPECT_FALSE(Service().IsLoggedOn()) << c.what;
            EXPECT_EQ(KelmarTest::AssertedCondition(RaisedText([&] { Service().GetConnection(); })),
                      "!m_pConnection.IsEmpty()")
                << c.what;
        }
        // Drops the logoff events of the cleanup above, which would otherwise head the journal of
        // the next case.
        Take();
    }
}

TEST_F(HandedConnection, WindowsLogonTakesTheSystemsUser)
{
    // The definition has to name the system's own user. No password is needed and CheckCredentials
    // is not called, but the user still needs a row, here U-OS.
    EXPECT_TRUE(Hand(OSUser().c_str(), u"", u"WindowsLogon", false));
    EXPECT_EQ(Take(), (Journal{"BeforeLogon", "AfterLogon"}));
    // The session id differs from run to run, so its 36 characters are cut off and the rest of the
    // row is compared.
    EXPECT_EQ(SessionRows()[0].substr(36), "|U-OS|0");
}

TEST_F(HandedConnection, TheSameEmptyOrClosedConnectionLogsNobodyOn)
{
    ASSERT_TRUE(Hand(u"kim", u"right", u"", false));
    Take();
    // False means that nobody was newly logged on, not that nobody is logged on: the running
    // session keeps its row and raises no events.
    EXPECT_FALSE(Service().SetConnection(Holdwell::CoPtr<Tablora::IConnection>(opened), nullptr));
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(SessionRows().size(), 1u);

    // An empty pointer logs the open connection off and keeps nothing.
    EXPECT_FALSE(Service().SetConnection(nullptr, nullptr));
    EXPECT_EQ(Take(), (Journal{"BeforeLogoff", "AfterLogoff"}));
    EXPECT_TRUE(SessionRows().empty());
    // The service closes the connection it lets go here, although the caller had opened it.
    EXPECT_FALSE(opened->IsOpen());
    EXPECT_EQ(Service().GetEffectiveLogFileName(), String());
    EXPECT_EQ(Service().SelectCurrentUserName(), String());

    // A closed one is kept, without events.
    EXPECT_FALSE(Service().SetConnection(Holdwell::CoPtr<Tablora::IConnection>(opened), nullptr));
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(Holds(opened));
    EXPECT_FALSE(Service().IsLoggedOn());
}

TEST_F(HandedConnection, AFailureWhilePreparingLetsTheConnectionGo)
{
    KelmarDoc::ConnectionDef def = Definition(u"kim", u"right");
    def.m_SessionParams.Set(u"NLS_SORT", u"x;y");
    Service().SetConnDef(def);
    EXPECT_NE(RaisedText([&] {
                  Service().SetConnection(Holdwell::CoPtr<Tablora::IConnection>(opened), nullptr);
              }).find("NLS_SORT"),
              std::string::npos);
    // Unlike a failed Logon, a failure over a handed connection raises no logoff events. It does
    // raise an error, where a refused password would return false.
    EXPECT_EQ(Take(), (Journal{"BeforeLogon"}));
    EXPECT_FALSE(Service().IsLoggedOn());
    EXPECT_TRUE(opened->IsOpen()); // the caller's to close
}

// ---- the rest of the service and the session base ----------------------------------

TEST_F(SessionTest, WithoutALogonTheServiceAnswersEmptyOrRaises)
{
    EXPECT_EQ(RaisedText([&] { Service().CheckIsLoggedOn(); }), "Session is not connected to the database.");
    EXPECT_EQ(RaisedText([&] { session->CheckIsLoggedOn(); }), "Session is not connected to the database.");
    // Removes the connection object altogether. The two text questions then answer empty, while
    // the driver type and the logging switch need an object and fail as assertions.
    Service().EmptyConnection();
    EXPECT_EQ(Service().GetEffectiveLogFileName(), String());
    EXPECT_EQ(Service().SelectCurrentUserName(), String());
    EXPECT_EQ(KelmarTest::AssertedCondition(RaisedText([&] { Service().GetDriverType(); })),
              "!m_pConnection.IsEmpty()");
    EXPECT_EQ(KelmarTest::AssertedCondition(RaisedText([&] { Service().EnableLogging(true); })),
              "!m_pConnection.IsEmpty()");
    // A logoff without a connection object leaves a new, closed one.
    Service().DoLogoff();
    EXPECT_FALSE(Service().GetConnection()->IsOpen());
}

TEST_F(SessionTest, MSAccessIsAskedOfTheConnectionOfATwoTierSessionOnly)
{
    KelmarDoc::ConnectionDef threeTier = Definition(u"kim", u"right");
    // A host and port instead of a provider make this a three-tier definition, for which the
    // answer is no without asking a connection.
    threeTier.m_ConnString = Lexmoor::ConnectionString(u"Host=server;Port=80");
    Service().SetConnDef(threeTier);
    Service().EmptyConnection(); // a question to the connection would be an assertion error
    // The qualified call picks the Self of the base class, which the more specific Self of the
    // database session hides.
    EXPECT_FALSE(KelmarDB::IsMSAccessConnection(session->KelmarDoc::Session::Self()));

    Service().Logon(Definition(u"kim", u"right"));
    // Now the driver is really asked; the answer is still no, because it is SQLite.
    EXPECT_EQ(Service().GetDriverType(), Tablora::dtSQLITE);
    EXPECT_FALSE(KelmarDB::IsMSAccessConnection(session->KelmarDoc::Session::Self()));
    EXPECT_EQ(KelmarTest::AssertedCondition(RaisedText([] { KelmarDB::IsMSAccessConnection(nullptr); })),
              "!session.IsEmpty()");
}

TEST_F(SessionTest, TheSessionBaseGivesItsServicesTyped)
{
    EXPECT_EQ(session->GetConnectionService_().Get(), static_cast<DBConnectionServiceBase*>(&Service()));
    // A service that the session does not have comes back as null instead of raising, so callers
    // have to test for it.
    EXPECT_TRUE(session->GetDatabaseService().IsNull());
    EXPECT_TRUE(session->GetHistoryService().IsNull());
    EXPECT_TRUE(session->GetQueryService().IsNull());
    EXPECT_EQ(session->Self().Get(), static_cast<KelmarDB::DBSessionBase*>(session.Get()));
}

TEST_F(SessionTest, AClientTokenReachesItsSession)
{
    const Holdwell::AutoPtr<KelmarDB::DBClientToken> token(
        new KelmarDB::DBClientToken(session.Get(), KelmarUser::UserID(String(u"U-KIM")), false));
    EXPECT_EQ(token->GetSession().Get(), static_cast<KelmarDoc::Session*>(session.Get()));
    EXPECT_EQ(Text(token->GetUserID().Get()), "U-KIM");
    // Access through a pointer to const picks the const overload of GetSession, which has its own
    // null check and is therefore tested separately.
    const Holdwell::AutoPtrC<KelmarDB::DBClientToken> constant(token);
    EXPECT_EQ(constant->GetSession().Get(), static_cast<const KelmarDoc::Session*>(session.Get()));

    // A token can be made without a session; the assertion fails when the session is asked for,
    // not on construction.
    const Holdwell::AutoPtr<KelmarDB::DBClientToken> orphan(new KelmarDB::DBClientToken(nullptr, false));
    EXPECT_EQ(KelmarTest::AssertedCondition(RaisedText([&] { orphan->GetSession(); })), "m_pSession != NULL");
    const Holdwell::AutoPtrC<KelmarDB::DBClientToken> constantOrphan(orphan);
    EXPECT_EQ(KelmarTest::AssertedCondition(RaisedText([&] { constantOrphan->GetSession(); })),
              "m_pSession != NULL");
}

} // namespace
} // namespace KelmarDBTest
