// The request service on SQLite with the real catalogue: handlers by URI, the
// metadata and SQL answers, and the connection a request obtains and gives back.
#include "Tablora_TestConnection.h"
#include "Tablora_TestEnvironment.h"

#include <Tablora_ConnectionPool.h>
#include <Tablora_DynamicRequests.h>
#include <Tablora_FieldValues.h>

#include <kelmar/testing/Raised.h>

#include <functional>

using namespace TabloraTest;
using Tablora::String;
using ConnectionPtr = Holdwell::CoPtr<Tablora::IConnection>;
using Request = Holdwell::CoPtr<Askwell::IDynamicRequest>;

namespace {

// Gives one connection per request and records what it was asked.
class RequestProvider : public Holdwell::UnknownImplBase, public Tablora::IDynamicRequestConnectionProvider
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    // Notes the request before answering, so even a call that hands out a null connection is
    // counted.
    ConnectionPtr GetConnection(Holdwell::CoPtrC<Askwell::IDynamicRequest> request) override
    {
        given.push_back(request.Get());
        return connection;
    }
    void ReleaseConnection(Holdwell::CoPtr<Askwell::IDynamicRequest> request) override
    {
        released.push_back(request.Get());
    }

    ConnectionPtr connection;
    // Plain addresses, compared but never dereferenced. A counted pointer here would keep the
    // request alive, and the release that comes with its end would not happen.
    std::vector<const void*> given;
    std::vector<const void*> released;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<Tablora::IDynamicRequestConnectionProvider>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// Records the requests it answers under its name.
class Handler : public Holdwell::UnknownImplBase, public Askwell::IDynamicRequestHandler
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    // Holds the caller's vector by reference, so the vector must outlive the handler; the tests
    // declare it before the service that keeps the handler.
    Handler(std::vector<std::string>& calls, std::string name) : m_calls(calls), m_name(std::move(name)) {}

    // Replaces the results with a new property set holding the handler's name under "Result", the
    // property ResultText reads. A test can thus tell from the answer which binding was used.
    void HandleRequest(Holdwell::CoPtr<ZEPT::IEditProperties>& results,
                       Holdwell::CoPtrC<Askwell::IDynamicRequest>,
                       Holdwell::CoPtr<IUnknown> connection) override
    {
        m_calls.push_back(m_name + (connection ? " with a connection" : " without a connection"));
        results = ZEPT::CreateEditProperties();
        results->SetProperty(u"Result", ZEPT::VariantValue(String(m_name.c_str())));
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
    std::vector<std::string>& m_calls;
    std::string m_name;
};

// Sets up one in-memory SQLite database per test, holding a single DOCS row, and an environment
// from which the service takes its connections.
class Requests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        connection = Tablora::DBConnection::Create(true);
        connection->Open(String(u"Provider=SQLite;Data Source=:memory:"));
        connection->ExecuteCommand(String(u"CREATE TABLE DOCS (DOCKEY INTEGER, DOCTITLE VARCHAR(50))"));
        connection->ExecuteCommand(String(u"INSERT INTO DOCS VALUES (7, 'Seven')"));
        // Runs after CREATE TABLE, so that the schema is read when DOCS is already there for the
        // metadata requests to find.
        connection->QueryDBSchema();
        environment =
            Holdwell::CoPtr<TabloraTest::Environment>(new Holdwell::UnknownImplT<TabloraTest::Environment>);
        // The connection serves as its own provider by default. Tests that need a pool, a request
        // provider or no provider change the environment before they create the service.
        environment->threadProvider = Holdwell::CoPtr<Tablora::IConnectionProvider>(connection);
    }
    // The SQL answer is off unless a test asks for it, so the refusal of a service without it can
    // be checked too.
    Holdwell::CoPtr<Askwell::IDynamicRequestService> Service(bool sql = false)
    {
        return Tablora::CreateDynamicRequestService(environment.Get(), sql);
    }
    // For the SQL URI the name carries the statement itself; for other URIs it names the
    // operation. Nothing runs until the caller executes the request.
    static Request Make(const Holdwell::CoPtr<Askwell::IDynamicRequestService>& service, const char16_t* uri,
                        const char16_t* name)
    {
        Request request = service->CreateRequest();
        request->SetURI(uri);
        request->SetName(name);
        return request;
    }
    static std::string ResultText(const Request& request)
    {
        String text;
        ZEPT::Convert(text, request->GetResult(u"Result"));
        return Narrow(text);
    }
    // Gives a null recordset when the result holds no object, so that callers can assert on it
    // before reading rows.
    static Holdwell::CoPtr<Tablora::IRecordset> ResultRows(const Request& request)
    {
        Holdwell::CoPtr<IUnknown> object;
        ZEPT::Convert(object, request->GetResult(u"Result"));
        return object ? Holdwell::CoPtr<Tablora::IRecordset>(object) : Holdwell::CoPtr<Tablora::IRecordset>();
    }
    int Rows() { return Column(connection, u"SELECT DOCKEY FROM DOCS").size(); }

    // Fixes the language of the messages compared below, whatever the machine's setting. As the
    // first member it is in place before the connection is created and restored after that is
    // gone.
    KelmarTest::PinnedLocale locale{1031};
    Holdwell::CoPtr<Tablora::DBConnection> connection;
    Holdwell::CoPtr<TabloraTest::Environment> environment;
};

} // namespace

TEST_F(Requests, ABindingReplacesTheOneBeforeAndURIsKeepTheirCase)
{
    std::vector<std::string> calls;
    const auto service = Service();
    const Holdwell::CoPtr<Askwell::IDynamicRequestHandlerBinder> binder(service);
    const auto handler = [&](const char* name) {
        return Holdwell::CoPtr<Askwell::IDynamicRequestHandler>(
            new Holdwell::UnknownImplT<Handler>(calls, name));
    };
    binder->BindHandler(u"Kelmar/A", handler("first"));
    binder->BindHandler(u"Kelmar/A", handler("second"));
    binder->BindHandler(u"kelmar/a", handler("lower"));
    // Returning to the first URI after the lower-case one shows that the two bindings stand side
    // by side and that "first" is never called again.
    for (const auto& [uri, answer] : {std::pair{u"Kelmar/A", "second"}, std::pair{u"kelmar/a", "lower"},
                                      std::pair{u"Kelmar/A", "second"}}) {
        const Request request = Make(service, uri, u"Get");
        request->Execute();
        EXPECT_EQ(ResultText(request), answer);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"second with a connection", "lower with a connection",
                                               "second with a connection"}));
    // After unbinding, the handler bound earlier under the same URI does not come back: the
    // request fails. Unbinding a URI that was never bound passes quietly.
    binder->UnbindHandler(u"Kelmar/A");
    binder->UnbindHandler(u"Kelmar/Never");
    EXPECT_ANY_THROW(Make(service, u"Kelmar/A", u"Get")->Execute());
}

TEST_F(Requests, AnUnknownURIIsRefusedInNarrowText)
{
    // \xFC is the single-byte u umlaut. The escape ends there because the following h is not a
    // hexadecimal digit.
    EXPECT_EQ(KelmarTest::RaisedText([&] { Make(Service(), u"Kelmar/Unknown", u"Get")->Execute(); }),
              "Nicht ausf\xFChrbar: URI=='Kelmar/Unknown', RequestName='Get'");
    // A known URI with an unknown request name is refused with the same message as an unknown URI.
    EXPECT_EQ(KelmarTest::RaisedText([&] { Make(Service(), u"SQLMetaData", u"Drop")->Execute(); }),
              "Nicht ausf\xFChrbar: URI=='SQLMetaData', RequestName='Drop'");
}

TEST_F(Requests, TheMetadataAnswerIgnoresCaseAndMissingParametersAreEmpty)
{
    struct Case
    {
        const char16_t* uri;
        const char16_t* name;
        const char16_t* table; // null: no parameter
        const char16_t* column;
        bool exists;
    } const cases[] = {
        {u"sqlmetadata", u"tableexists", u"docs", nullptr, true},
        {u"SQLMetaData", u"TableExists", u"NOPE", nullptr, false},
        {u"SQLMetaData", u"ColumnExists", u"DOCS", u"doctitle", true},
        {u"SQLMetaData", u"ColumnExists", u"DOCS", u"NOPE", false},
        {u"SQLMetaData", u"ColumnExists", nullptr, u"DOCTITLE", false},
    };
    const auto service = Service();
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(String(c.name)));
        const Request request = Make(service, c.uri, c.name);
        // A null entry sets no parameter at all, which is a different input from setting an empty
        // one.
        if (c.table)
            request->SetParam(u"TableName", ZEPT::VariantValue(String(c.table)));
        if (c.column)
            request->SetParam(u"ColumnName", ZEPT::VariantValue(String(c.column)));
        request->Execute();
        // Starts as the opposite of the expected value, so a conversion that leaves the variable
        // untouched fails the test.
        bool exists = !c.exists;
        ZEPT::Convert(exists, request->GetResult(u"Result"));
        EXPECT_EQ(exists, c.exists);
    }
}

TEST_F(Requests, TheSQLAnswerRunsOnePlainSelectWithBoundValues)
{
    const auto service = Service(true);
    // The value for the question mark comes from the request's parameter, so 7 is bound and does
    // not become part of the SQL text.
    const Request found = Make(service, u"sql", u"SELECT DOCTITLE FROM {DOCS} WHERE DOCKEY=?");
    found->SetParam(u"DOCKEY", ZEPT::VariantValue(7));
    found->Execute();
    const auto rows = ResultRows(found);
    // These assertions guard the reads below, which need a recordset that stands on a row.
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->GetCount(), 1);
    EXPECT_EQ(Narrow(Tablora::GetStringValue(rows->GetFields(), u"DOCTITLE")), "Seven");

    // No row has key -1. The answer is still a recordset, with its one column described, so a
    // caller need not treat "nothing found" as a missing result.
    const Request none = Make(service, u"SQL", u"SELECT DOCTITLE FROM {DOCS} WHERE DOCKEY = -1");
    none->Execute();
    const auto empty = ResultRows(none);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->GetCount(), 0);
    EXPECT_EQ(empty->GetFields()->GetCount(), 1);

    // The connection is writable again afterwards.
    connection->ExecuteCommand(String(u"INSERT INTO DOCS VALUES (8, 'Eight')"));
    EXPECT_EQ(Rows(), 2);
}

TEST_F(Requests, TheSQLAnswerRefusesAnythingElseAndRunsNothing)
{
    // The switch is checked on a harmless select, so the refusal can only come from the service's
    // setting and not from the text.
    EXPECT_EQ(KelmarTest::RaisedText([&] { Make(Service(), u"SQL", u"SELECT 1")->Execute(); }),
              "The SQL request is not enabled for this service");
    const struct
    {
        const char16_t* text;
        // The reason expected after the common prefix; null leaves the message uncompared, and
        // only the row count is checked.
        const char* why;
    } cases[] = {
        {u"UPDATE {DOCS} SET DOCTITLE = 'x'", "it is not one statement that begins with SELECT"},
        {u"SELECT 1; DELETE FROM {DOCS}", "it holds a \";\" outside literals and quoted names"},
        {u"SELECT 1 -- DELETE FROM {DOCS}", "it holds a comment outside literals and quoted names"},
        {u"SELECT /* x */ DOCTITLE FROM {DOCS}", "it holds a comment outside literals and quoted names"},
        {u"SELECT * INTO COPY FROM {DOCS}", "SELECT ... INTO creates a table"},
        // A brace's content becomes the table name: it must not carry a second statement.
        {u"SELECT 1 FROM {DOCS; DELETE FROM DOCS}", nullptr},
    };
    const auto service = Service(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(String(c.text)));
        const std::string raised = KelmarTest::RaisedText([&] { Make(service, u"SQL", c.text)->Execute(); });
        if (c.why) {
            EXPECT_EQ(raised, std::string("The SQL request to URI 'SQL' was refused: ") + c.why);
        }
        // Counted after every text: the single row from SetUp must remain, so a DELETE that got
        // through would show at the case that caused it.
        EXPECT_EQ(Rows(), 1);
    }
}

TEST_F(Requests, AThreadProvidersConnectionIsReservedOnceAndReleasedWithTheRequest)
{
    const auto pool = Tablora::CreateConnectionPool(2, 1000);
    // Logs on to a separate in-memory database, not the fixture's. The answer to TableExists does
    // not matter here, only the reservation does.
    pool->Logon(Lexmoor::ConnectionString(String(u"Provider=SQLite;Data Source=:memory:")), {});
    environment->threadProvider = Holdwell::CoPtr<Tablora::IConnectionProvider>(pool);
    ConnectionPtr reserved;
    {
        const Request request = Make(Service(), u"SQLMetaData", u"TableExists");
        // Creating a request reserves nothing; the connection is obtained by the first Execute.
        EXPECT_FALSE(pool->FindReservedConnection(reserved));
        request->Execute();
        EXPECT_TRUE(pool->FindReservedConnection(reserved));
        request->Execute(); // reuses the connection, reserves nothing more
    }
    // The request was destroyed at the end of the block, and that gave the reservation back. Two
    // executions used one connection, so the pool's count stays at 1.
    EXPECT_FALSE(pool->FindReservedConnection(reserved));
    EXPECT_EQ(pool->GetConnectionCount(), 1);
    // A request never executed gives nothing back: an outer reservation of the thread stays.
    pool->ReserveConnectionForThread(ConnectionPtr());
    {
        const Request idle = Make(Service(), u"SQLMetaData", u"TableExists");
    }
    // Had the idle request released on its end, it would have taken away the reservation made just
    // before the block. The release below pairs with that reservation.
    EXPECT_TRUE(pool->FindReservedConnection(reserved));
    pool->ReleaseConnectionForThread(ConnectionPtr());
}

TEST_F(Requests, ARequestProviderDecidesTheConnectionAndHearsTheRelease)
{
    const Holdwell::CoPtr<RequestProvider> provider(new Holdwell::UnknownImplT<RequestProvider>);
    provider->connection = ConnectionPtr(connection);
    // The thread provider from SetUp is still in place, so this also shows that a request provider
    // is asked when both exist.
    environment->requestProvider = Holdwell::CoPtr<Tablora::IDynamicRequestConnectionProvider>(provider);
    const void* identity = nullptr;
    {
        const Request request = Make(Service(), u"SQLMetaData", u"TableExists");
        request->SetParam(u"TableName", ZEPT::VariantValue(String(u"DOCS")));
        request->Execute();
        bool exists = false;
        ZEPT::Convert(exists, request->GetResult(u"Result"));
        EXPECT_TRUE(exists);
        // Taken while the request lives, because the comparison below happens after its end and
        // needs only the address.
        identity = request.Get();
        EXPECT_TRUE(provider->released.empty());
    }
    // One entry in each list, both with the same address: the connection was asked for once and
    // released once, for the same request.
    EXPECT_EQ(provider->given, (std::vector<const void*>{identity}));
    EXPECT_EQ(provider->released, (std::vector<const void*>{identity}));
}

TEST_F(Requests, WithoutAConnectionProviderHandlersGetNoneAndTheAnswersFail)
{
    // With no request provider set either, the service has nowhere to get a connection from.
    environment->threadProvider = nullptr;
    std::vector<std::string> calls;
    const auto service = Service(true);
    Holdwell::CoPtr<Askwell::IDynamicRequestHandlerBinder>(service)->BindHandler(
        u"Kelmar/A",
        Holdwell::CoPtr<Askwell::IDynamicRequestHandler>(new Holdwell::UnknownImplT<Handler>(calls, "h")));
    // A bound handler still runs and receives a null connection, since it may not need one. The
    // built-in metadata answer cannot work without one and raises.
    Make(service, u"Kelmar/A", u"Get")->Execute();
    EXPECT_EQ(calls, (std::vector<std::string>{"h without a connection"}));
    EXPECT_ANY_THROW(Make(service, u"SQLMetaData", u"TableExists")->Execute());
}
