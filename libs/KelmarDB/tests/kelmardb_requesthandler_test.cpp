// The frame of the request handlers, through a handler of the test's own: one table
// from the exact name to a callback, the two result rules, the connection of the
// context, the interface query and the factory's reference.
#include "kelmardb_requesttesting.h"

#include "requests/kelmardb_requesthandler.h"

#include <Faulter_Errors.h>
#include <Tablora_Connection.h>

#include <kelmar/testing/Eventually.h>

#include <atomic>
#include <string>
#include <thread>

namespace KelmarDBTest {
namespace {

using Results = KelmarDB::DynamicRequestHandlerBase::Results;
using HandlerPtr = Holdwell::CoPtr<Askwell::IDynamicRequestHandler>;

// The error "Fail" raises, to be recognised where it arrives.
Faulter::ExceptionInfoPtr g_failure;

// Each callback shows one way of treating the result slot or the context: fill, replace, leave
// alone, raise, use the connection, or wait for a second call. The tests reach them by name
// through HandleRequest, so a callback counts as working only if the registration led to it.
class TestHandler : public KelmarDB::DynamicRequestHandlerBase
{
public:
    explicit TestHandler(vosk::IServiceEnvironment* environment) : DynamicRequestHandlerBase(environment)
    {
        RegisterRequest(u"GetThesauriNames", Callback<&TestHandler::Filling_>(this));
        // Were this first registration to win, "Replace" would answer with its own name, as
        // Filling_ does, instead of "new".
        RegisterRequest(u"Replace", Callback<&TestHandler::Filling_>(this));
        // A second registration under one name replaces the first.
        RegisterRequest(u"Replace", Callback<&TestHandler::Replacing_>(this));
        RegisterRequest(u"Nothing", Callback<&TestHandler::Nothing_>(this));
        RegisterRequest(u"Fail", Callback<&TestHandler::Fail_>(this));
        RegisterRequest(u"UseConnection", Callback<&TestHandler::UseConnection_>(this));
        RegisterRequest(u"Meet", Callback<&TestHandler::Meet_>(this));
    }

    // How many "Meet" callbacks are running, and whether each saw the other inside.
    std::atomic<int> meeting{0};
    // Both counters are atomic because two threads enter Meet_ on one handler. Neither is ever
    // reset, so a handler serves for a single meeting.
    std::atomic<int> met{0};

private:
    // Answers with the request's name, so a test can tell which request arrived.
    void Filling_(Results& results, Request request, Context)
    {
        GetFillingResults(results).SetProperty(u"Result", ZEPT::VariantValue(request->GetName()));
    }
    void Replacing_(Results& results, Request, Context)
    {
        GetReplacingResults(results).SetProperty(u"Result",
                                                 ZEPT::VariantValue(Textura::StringT<char16_t>(u"new")));
    }
    void Nothing_(Results&, Request, Context) {}
    // Raises whatever g_failure holds at the time of the call; a test sets it before it sends
    // "Fail".
    void Fail_(Results&, Request, Context) { Faulter::ThrowInformativeException(g_failure); }
    void UseConnection_(Results& results, Request, Context context)
    {
        // The connection is fetched before the results are touched, so a context that is null or
        // no connection raises while the slot is still empty.
        const bool inTransaction = GetRequestConnection(context)->InTransaction();
        GetFillingResults(results).SetProperty(u"Result", ZEPT::VariantValue(inTransaction));
    }
    void Meet_(Results&, Request, Context)
    {
        // Counts itself in before it waits; if it waited first, neither call would ever see 2. In
        // a handler that ran its requests one after the other, the first call would see only 1 and
        // the second 2, and met would end at 1.
        ++meeting;
        if (KelmarTest::Eventually([this] { return meeting.load() == 2; }))
            ++met;
    }
};

// GoogleTest builds a new fixture for each test, so every test starts with a fresh handler and
// with counters at zero.
class RequestHandlerFrame : public ::testing::Test
{
protected:
    RequestPtr Make(const char16_t* name, const char16_t* uri = u"Kelmar/ThesService") const
    {
        const RequestPtr request = m_service->CreateRequest();
        request->SetURI(uri);
        request->SetName(name);
        return request;
    }
    void Handle(const char16_t* name, Results& results, const Holdwell::CoPtr<IUnknown>& context = {}) const
    {
        handler->HandleRequest(results, Make(name), context);
    }
    static std::string Result(const Results& results)
    {
        Textura::StringT<char16_t> text;
        ZEPT::Convert(text, ZEPT::GetProperty(ZEPT::IPropertiesPtrC(results), u"Result"));
        return KelmarTest::Narrow(Textura::StringT<char>(text));
    }
    // The cast holds because the handler below is created as a TestHandler; it gives access to the
    // counters and the reference count, which the interface pointer does not offer.
    TestHandler& Own() const { return static_cast<TestHandler&>(*handler); }

    HandlerPtr handler = KelmarDB::CreateRequestHandlerT<TestHandler>(nullptr);

private:
    Holdwell::CoPtr<Askwell::IDynamicRequestService> m_service =
        Tablora::CreateDynamicRequestService(nullptr);
};

TEST_F(RequestHandlerFrame, OnlyTheExactNameIsFoundAndAMissOnlyRaises)
{
    // The first three names miss a registered one by case, by a trailing blank and by a missing
    // end. The "a'b" case shows that a quote inside a name or URI is doubled in the message.
    struct Case
    {
        const char16_t* name;
        const char16_t* uri;
        // The last expected text is split after \xDF because a hex escape takes in every hex digit
        // that follows, and the "e" of the name would be one.
        const char* message;
    } cases[] = {
        {u"getthesaurinames", u"Kelmar/ThesService",
         "Could not handle request 'getthesaurinames' in the context of URI='Kelmar/ThesService'"},
        {u"GetThesauriNames ", u"Kelmar/ThesService",
         "Could not handle request 'GetThesauriNames ' in the context of URI='Kelmar/ThesService'"},
        {u"GetThesauri", u"Kelmar/ThesService",
         "Could not handle request 'GetThesauri' in the context of URI='Kelmar/ThesService'"},
        {u"", u"Kelmar/ThesService",
         "Could not handle request '' in the context of URI='Kelmar/ThesService'"},
        {u"a'b", u"Kelmar/It's", "Could not handle request 'a''b' in the context of URI='Kelmar/It''s'"},
        // The message is narrow Windows-1252 text.
        {u"Gr\u00F6\u00DFe", u"Kelmar/ThesService",
         "Could not handle request 'Gr\xF6\xDF"
         "e' in the context of URI='Kelmar/ThesService'"},
    };
    for (const Case& c : cases) {
        // A new slot for each case, so that the check for an empty one below speaks for this miss
        // alone.
        Results results;
        EXPECT_EQ(KelmarTest::RaisedText([&] { handler->HandleRequest(results, Make(c.name, c.uri), {}); }),
                  c.message);
        EXPECT_FALSE(results);
    }
    // The handler answers as before.
    Results results;
    Handle(u"GetThesauriNames", results);
    EXPECT_EQ(Result(results), "GetThesauriNames");
}

TEST_F(RequestHandlerFrame, ACallbacksErrorArrivesUnchangedAndTheHandlerStaysUsable)
{
    // Catches a real error once, to have an object that "Fail" can raise again.
    g_failure = KelmarTest::Raised([] { Faulter::ThrowException("the callback failed"); });
    ASSERT_TRUE(g_failure);
    Results results;
    // Compares the pointers, not the texts: the caller must receive the very object the callback
    // raised, not a copy or a wrapper.
    EXPECT_EQ(KelmarTest::Raised([&] { Handle(u"Fail", results); }).Get(), g_failure.Get());
    // The global would otherwise keep the error alive beyond this test.
    g_failure = nullptr;
    Handle(u"GetThesauriNames", results);
    EXPECT_EQ(Result(results), "GetThesauriNames");
}

TEST_F(RequestHandlerFrame, FillingKeepsTheGivenSetReplacingMakesANewOneAndNoResultLeavesTheSlot)
{
    // Filling, into an empty slot: a new set.
    Results results;
    Handle(u"GetThesauriNames", results);
    ASSERT_TRUE(results);
    EXPECT_EQ(Result(results), "GetThesauriNames");

    // Filling, into a given set: that set, with its earlier values.
    const Results given = ZEPT::CreateEditProperties();
    given->SetProperty(u"Earlier", ZEPT::VariantValue(7));
    results = given;
    Handle(u"GetThesauriNames", results);
    EXPECT_EQ(results.Get(), given.Get());
    EXPECT_EQ(Result(results), "GetThesauriNames");
    int earlier = 0;
    ZEPT::Convert(earlier, ZEPT::GetProperty(ZEPT::IPropertiesPtrC(given), u"Earlier"));
    EXPECT_EQ(earlier, 7);

    // Replacing: a new set in place of the given one, which stays as it was.
    Handle(u"Replace", results);
    ASSERT_TRUE(results);
    EXPECT_NE(results.Get(), given.Get());
    EXPECT_EQ(Result(results), "new");
    // The given set still has the value that filling wrote, so replacing did not write through to
    // it.
    EXPECT_EQ(Result(given), "GetThesauriNames");
    Results empty;
    Handle(u"Replace", empty);
    EXPECT_EQ(Result(empty), "new");

    // No result: the slot as it was, empty or not.
    Results none;
    Handle(u"Nothing", none);
    EXPECT_FALSE(none);
    // The slot held the set made by "Replace"; it gets the given one back so that the next check
    // has a known pointer.
    results = given;
    Handle(u"Nothing", results);
    EXPECT_EQ(results.Get(), given.Get());
}

TEST_F(RequestHandlerFrame, TheContextIsTheRequestsConnection)
{
    Results results;
    EXPECT_EQ(
        KelmarTest::RaisedText([&] { Handle(u"UseConnection", results); }),
        "Attempt to dereference null pointer Tablora::IConnection*.\r\n\r\nFILE=Holdwell_CoPtr\r\nLINE=505");

    // An object that is no connection: the request service itself.
    const Holdwell::CoPtr<IUnknown> stranger(Tablora::CreateDynamicRequestService(nullptr));
    EXPECT_EQ(KelmarTest::RaisedText([&] { Handle(u"UseConnection", results, stranger); }),
              "Could not cast from Holdwell::CoPtr<IUnknown> to Holdwell::CoPtr<Tablora::IConnection>"
              "\r\n\r\nFILE=Holdwell_CoPtr\r\nLINE=512");
    // Both failing calls used this one slot, and neither left a set in it.
    EXPECT_FALSE(results);

    const Holdwell::CoPtr<Tablora::DBConnection> connection = Tablora::DBConnection::Create(true);
    connection->Open(Textura::StringT<char16_t>(u"Provider=SQLite;Data Source=:memory:"));
    // The open transaction is the mark of this connection: the callback can answer true only if it
    // was handed the connection that began it.
    connection->BeginTransaction();
    Handle(u"UseConnection", results, Holdwell::CoPtr<IUnknown>(connection));
    bool inTransaction = false;
    ZEPT::Convert(inTransaction, ZEPT::GetProperty(ZEPT::IPropertiesPtrC(results), u"Result"));
    EXPECT_TRUE(inTransaction);
    connection->RollbackTransaction();
    connection->Close();
}

TEST_F(RequestHandlerFrame, TheHandlerAnswersItsOwnInterfaceAndItsCallerHoldsTheOnlyReference)
{
    // One reference in all: the factory passes its own on to the caller and keeps none.
    EXPECT_EQ(Own().GetRefCount(), 1);
    // Starts as a non-null dummy, so that the pointer compared below must have been written by
    // QueryInterface.
    void* object = &object;
    EXPECT_EQ(handler->QueryInterface(uuidT<Askwell::IDynamicRequestHandler>::uuid(), &object), S_OK);
    EXPECT_EQ(object, static_cast<void*>(handler.Get()));
    EXPECT_EQ(Own().GetRefCount(), 2);
    // Gives back the reference that the successful query added; the count of 1 expected at the end
    // depends on it.
    static_cast<Askwell::IDynamicRequestHandler*>(object)->Release();

    // Non-null again, because a refused query has to clear the pointer and not just leave it. The
    // expected code is E_NOINTERFACE.
    object = &object;
    EXPECT_EQ(handler->QueryInterface(uuidT<Askwell::IDynamicRequestHandlerBinder>::uuid(), &object),
              static_cast<HRESULT>(0x80004002));
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(Own().GetRefCount(), 1);

    const HandlerPtr transactions = KelmarDB::CreateDynamicRequestHandler_TransactionService(nullptr);
    // The count is read from what AddRef and Release return, as this handler's class is not at
    // hand: 2 after adding one means the caller held the only reference.
    EXPECT_EQ(transactions->AddRef(), 2u);
    EXPECT_EQ(transactions->Release(), 1u);
}

TEST_F(RequestHandlerFrame, ConcurrencyTwoRequestsRunInOneHandlerAtOnce)
{
    // Both requests are made before the thread starts, so the request service is used by one
    // thread only.
    const RequestPtr first = Make(u"Meet"), second = Make(u"Meet");
    std::thread other([&] {
        // Each thread has a slot of its own; only the handler is shared.
        Results results;
        handler->HandleRequest(results, second, {});
    });
    Results results;
    handler->HandleRequest(results, first, {});
    // After the join both callbacks have returned, so met is final when it is read.
    other.join();
    EXPECT_EQ(Own().met.load(), 2);
}

} // namespace
} // namespace KelmarDBTest
