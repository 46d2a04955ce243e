// The two halves of the user-service transport: the client's requests as a recording
// service sees them, and both halves back to back through the in-process request
// service (or over HTTP on loopback), with the SQL user store on SQLite (or a fake
// store) behind the server.
#include <KelmarUserTransport_UserService.h>

#include "../../KelmarUser/tests/KelmarUser_TestSupport.h"
#include "../../KelmarUserBackend/tests/kelmaruserbackend_storetesting.h"

#include <KelmarUser_Functions.h>

#include <Askwell_QueryParam.h>
#include <Askwell_Sets.h>
#include <Tablora_DynamicRequests.h>
#include <kelmar/testing/FakeRequestService.h>
#include <kelmar/testing/Raised.h>
#include <kelmar/testing/ResourceLanguage.h>
#include <kelmar/testing/UserStore.h>
#include <vosk_Transactions.h>
#include <wirely_dynamicrequestredirector.h>
#include <wirely_dynamicrequests.h>
#include <wirely_httpclient.h>
#include <wirely_httpserver.h>

#include <platform/registry_testing.h>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace KelmarUserTransportTest {
namespace {

using KelmarTest::Environment;
using KelmarTest::FakeBackEnd;
using KelmarTest::MakeRow;
using KelmarTest::Row;
using KelmarTest::U8;
using KelmarUser::StringW;
using KelmarUser::UserID;
using KelmarUserBackendTest::Changes;
using Strings = std::vector<std::string>;
using Request = Holdwell::CoPtr<Askwell::IDynamicRequest>;
using Results = Holdwell::CoPtr<ZEPT::IEditProperties>;

const std::u16string kURI = u"Kelmar/UserService";

// T must be default-constructible, since no arguments are passed on. UnknownImplT completes the
// class, and the returned pointer owns the new object.
template <class T>
Holdwell::CoPtr<T> Make()
{
    return Holdwell::CoPtr<T>(new Holdwell::UnknownImplT<T>);
}

// The text of the error an absent value raises when read as the named type.
std::string NullValueError(const std::string& type)
{
    return "Could not convert null variant to type " + type;
}

// Gives the names in the order the set iterates them, so comparing with a list checks the order as
// well as the contents. A null set gives an empty list.
Strings NamesOf(const Holdwell::CoPtrC<ZEPT::IProperties>& set)
{
    Strings names;
    if (set)
        for (ZEPT::Iterator_Pair_Prop it = set->PropertiesBegin(); !it.AtEnd(); it.Next())
            names.push_back(U8(StringW(it.c_At().first)));
    return names;
}

// The rows go in through the edit interface in the order given. An empty vector gives a data set
// without rows, which is not the same as no data set.
Holdwell::CoPtr<Askwell::IDataset> Dataset(const std::vector<Row>& rows)
{
    const Holdwell::CoPtr<Askwell::IDataset> set = Askwell::CreateMemoryDataset();
    for (const Row& row : rows)
        Holdwell::CoPtr<Askwell::IEditDataset>(set)->Add(row);
    return set;
}

// What the client half hands to its inserter: per call the rows' ids, or "no set".
class RecordingInserter : public Holdwell::UnknownImplBase, public KelmarUser::IUserServiceDataInserter
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    // One entry per call, in the order of the calls, such as "Users=[ID=u1,NAME=anna]" or
    // "Groups=no set". Comparing the whole list checks both the contents and the sequence.
    Strings calls;

    void InsertGroups(KelmarUser::RowIterator rows) override { Record("Groups", rows); }
    void InsertRepresentedUserMappings(KelmarUser::RowIterator rows) override { Record("Represented", rows); }
    void InsertTrustedUserMappings(KelmarUser::RowIterator rows) override { Record("Trusted", rows); }
    void InsertUsers(KelmarUser::RowIterator rows) override { Record("Users", rows); }
    void InsertUsersGroups(KelmarUser::RowIterator rows) override { Record("UsersGroups", rows); }
    void SetCurrentUserID(const UserID& id) override { calls.push_back("CurrentUserID=" + U8(id.Get())); }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarUser::IUserServiceDataInserter>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    // Reading moves the iterator forward, so it can be recorded once. An empty iterator is at its
    // end from the start; the loop adds nothing to it and the entry stays "no set".
    void Record(const char* slot, KelmarUser::RowIterator& rows)
    {
        std::string text = std::string(slot) + "=";
        if (rows.IsEmpty())
            text += "no set";
        for (; !rows.AtEnd(); rows.Next())
            text += "[" + KelmarTest::RowText(rows.c_At()) + "]";
        calls.push_back(text);
    }
};

// The server's handler, with the names of the requests that reached it.
class RecordingHandler : public Holdwell::UnknownImplBase, public Askwell::IDynamicRequestHandler
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    // The handler under test. Setting it to null releases the server half and its hold on the
    // store, even while this recording handler is still bound in a request service.
    Holdwell::CoPtr<Askwell::IDynamicRequestHandler> inner;
    Strings names;

    void HandleRequest(Results& results, Holdwell::CoPtrC<Askwell::IDynamicRequest> request,
                       Holdwell::CoPtr<IUnknown> connection) override
    {
        {
            // Guards the list alone and is released before the inner handler runs, so requests on
            // several threads are not made to wait for each other. The name is noted first, so a
            // request the inner handler refuses is listed too.
            const std::lock_guard<std::mutex> guard(m_Mutex);
            names.push_back(U8(request->GetName()));
        }
        inner->HandleRequest(results, request, connection);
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
    std::mutex m_Mutex;
};

// ---- the client's requests ------------------------------------------------------------------

// The client half over a recording request service, with a facade on it.
class ClientRequests : public ::testing::Test
{
protected:
    ClientRequests() : env(Make<Environment>()), service(KelmarTest::FakeRequestService::Create())
    {
        // The cast gives the pointer of exactly the interface whose uuid is offered; the lookup by
        // that uuid must get back this interface.
        env->Offer(uuidT<Askwell::IDynamicRequestService>::uuid(),
                   static_cast<Askwell::IDynamicRequestService*>(service.Get()));
        impl = KelmarUserTransport::Create_UserServiceImpl(env.Get());
        // One user, an administrator who administers the users, and one group besides,
        // as a server's LoadData answers them.
        const Results loaded = ZEPT::CreateEditProperties();
        loaded->SetProperty(
            u"Users",
            Askwell::QueryValue(Dataset({MakeRow({{u"ID", u"u1"}, {u"NAME", u"alice"}, {u"DESCR", u"A"}})})));
        loaded->SetProperty(u"Groups", Askwell::QueryValue(Dataset(
                                           {MakeRow({{u"ID", u"g1"}, {u"NAME", u"G1"}}),
                                            MakeRow({{u"ID", u"g9"}, {u"NAME", u"ADMINISTRATOR"}})})));
        // Only the link to g9 exists. G1 starts without a member, so a test that adds alice to it
        // gets one inserted link.
        loaded->SetProperty(u"UsersGroups", Askwell::QueryValue(Dataset(
                                                {MakeRow({{u"USERID", u"u1"}, {u"GROUPID", u"g9"}})})));
        loaded->SetProperty(u"CurrentUserID", Askwell::QueryValue(StringW(u"u1")));
        // The two mapping slots are present but hold no set. If the properties were left out,
        // LoadData would fail with the null-value conversion error.
        loaded->SetProperty(u"TrustedUserMappings",
                            Askwell::QueryValue(Holdwell::CoPtr<Askwell::IDataset>()));
        loaded->SetProperty(u"RepresentedUserMappings",
                            Askwell::QueryValue(Holdwell::CoPtr<Askwell::IDataset>()));
        // Each answer gets its own copy of the property set, so one reply's set is not shared with
        // the next.
        service->SetAnswer(kURI, u"LoadData", [loaded](const Askwell::IDynamicRequest&, Results& results) {
            results = ZEPT::CopyProperties(Holdwell::CoPtrC<ZEPT::IProperties>(loaded));
        });
    }
    ~ClientRequests() override { env->ClearOffers(); }

    platform::TemporaryRegistry registry;
    Holdwell::CoPtr<Environment> env;
    Holdwell::CoPtr<KelmarTest::FakeRequestService> service;
    Holdwell::CoPtr<KelmarUser::IUserServiceImpl> impl;
};

TEST_F(ClientRequests, EachOperationIsOneRequestOfTheServiceURIAndNamespace)
{
    service->SetResult(kURI, u"CheckCredentials", Askwell::QueryValue(true));
    service->SetResult(kURI, u"SessionIDToUserName", Askwell::QueryValue(false));
    const Holdwell::CoPtr<RecordingInserter> inserter = Make<RecordingInserter>();
    StringW name;
    // Each case pairs one operation with the text Describe gives for the request it must cause,
    // parameters included. The save uses change sets that are all null.
    const struct
    {
        std::function<void()> call;
        std::string request;
    } cases[] = {
        {[&] { EXPECT_TRUE(impl->CheckCredentials(u"alice", u"d1")); },
         "CheckCredentials(UserName=alice, Password=d1)"},
        {[&] { impl->LoadData(inserter.Get()); }, "LoadData()"},
        {[&] { impl->LockEdit(); }, "LockEdit()"},
        {[&] { impl->SaveChanges(Make<Changes>().Get()); }, "SaveChanges()"},
        {[&] { EXPECT_FALSE(impl->SessionIDToUserName(u"S1", name)); }, "SessionIDToUserName(SessionID=S1)"},
        {[&] { impl->UnLockEdit(); }, "UnLockEdit()"},
    };
    for (const auto& c : cases) {
        // The record is emptied before each call, so the size of 1 below proves that this
        // operation made one request and no other.
        service->ClearExecuted();
        c.call();
        ASSERT_EQ(service->GetExecuted().size(), 1u) << c.request;
        const auto& executed = service->GetExecuted()[0];
        EXPECT_EQ(executed.uri, kURI);
        EXPECT_EQ(executed.ns, u"http://www.kelmar.org/Kelmar/UserService/XMLSchema");
        EXPECT_EQ(KelmarTest::FakeRequestService::Describe(executed), c.request);
    }
    // A save without sets sends no parameter set at all.
    service->ClearExecuted();
    impl->SaveChanges(Make<Changes>().Get());
    // AddSet skips each of the ten null sets, so SetParam is not called and the request's
    // parameter set is not even created.
    EXPECT_TRUE(service->GetExecuted()[0].params.IsNull());
    EXPECT_EQ(StringW(KelmarUserTransport::GetUserServiceNamespace()),
              StringW(Askwell::g_ServiceNamespaceBase) + StringW(u"/Kelmar/UserService/XMLSchema"));
}

TEST_F(ClientRequests, ASaveSendsOnlyTheSetsThatHoldChangesInTheWireOrder)
{
    const Holdwell::CoPtr<KelmarUser::IUserService> users = KelmarUser::CreateUserService(env.Get(), impl);
    const Holdwell::CoPtr<vosk::ISupportTransactions> tx(users);
    // The facade collects the changes made from here to the commit and sends them as one save.
    tx->BeginTransaction();
    Holdwell::CoPtr<KelmarUser::IUser> alice;
    ASSERT_TRUE(users->FindUserByName(u"alice", alice));
    Holdwell::CoPtr<KelmarUser::IGroup> group;
    ASSERT_TRUE(users->FindGroupByName(u"G1", group));
    alice->SetDescr(u"Alice");
    group->AddUser(alice);
    tx->CommitTransaction();

    const auto& executed = service->GetExecuted();
    // The two lookups share one LoadData, as the second finds the model already loaded. The
    // changes then take three requests: lock, save and unlock.
    ASSERT_EQ(executed.size(), 4u);
    EXPECT_EQ(executed[0].name, u"LoadData");
    EXPECT_EQ(executed[1].name, u"LockEdit");
    EXPECT_EQ(executed[2].name, u"SaveChanges");
    // The new description puts alice's row into "DirtyUsers", and joining G1 puts a link into
    // "InsertedUserGroupLinks". The other eight sets are null and stay out. The order is that of
    // the AddSet calls, where dirty rows come before inserted links.
    EXPECT_EQ(NamesOf(Holdwell::CoPtrC<ZEPT::IProperties>(executed[2].params)),
              (Strings{"DirtyUsers", "InsertedUserGroupLinks"}));
    EXPECT_EQ(executed[3].name, u"UnLockEdit");
}

TEST_F(ClientRequests, ResultsAreReadAsTheTableSays)
{
    // Both answers are tried, so an implementation that gave a fixed value would fail one of them.
    for (const bool answer : {true, false}) {
        service->SetResult(kURI, u"CheckCredentials", Askwell::QueryValue(answer));
        EXPECT_EQ(impl->CheckCredentials(u"alice", u"d1"), answer);
    }
    // "Result" false: "UserName" is not read, and the name comes back empty.
    const Results refused = ZEPT::CreateEditProperties();
    refused->SetProperty(u"Result", Askwell::QueryValue(false));
    // A reply that says false and still carries a name shows that the name is ignored.
    refused->SetProperty(u"UserName", Askwell::QueryValue(StringW(u"mallory")));
    service->SetResults(kURI, u"SessionIDToUserName", refused);
    // Starts with a text of its own, so the check for "" below proves that the call overwrote it.
    StringW name = u"before";
    EXPECT_FALSE(impl->SessionIDToUserName(u"S-unknown", name));
    EXPECT_EQ(U8(name), "");

    const Results found = ZEPT::CreateEditProperties();
    found->SetProperty(u"Result", Askwell::QueryValue(true));
    found->SetProperty(u"UserName", Askwell::QueryValue(StringW(u"bob")));
    service->SetResults(kURI, u"SessionIDToUserName", found);
    EXPECT_TRUE(impl->SessionIDToUserName(u"S-bob", name));
    EXPECT_EQ(U8(name), "bob");

    // Result true without "UserName", and a reply without "Result", fail in the
    // conversion of the absent value.
    const Results nameless = ZEPT::CreateEditProperties();
    nameless->SetProperty(u"Result", Askwell::QueryValue(true));
    service->SetResults(kURI, u"SessionIDToUserName", nameless);
    // The error names the type the result was to be read as, not the missing result.
    // "Textura::StringT<wchar_t>" is the name registered for StringW.
    EXPECT_EQ(KelmarTest::RaisedText([&] { impl->SessionIDToUserName(u"S-bob", name); }),
              NullValueError("Textura::StringT<wchar_t>"));
    service->SetResults(kURI, u"CheckCredentials", ZEPT::CreateEditProperties());
    EXPECT_EQ(KelmarTest::RaisedText([&] { impl->CheckCredentials(u"alice", u"d1"); }),
              NullValueError("bool"));
    // So does a LoadData reply that lacks a slot.
    service->SetResults(kURI, u"LoadData", ZEPT::CreateEditProperties());
    // "Users" is read first, so the empty reply fails there, before the inserter is called even
    // once.
    EXPECT_EQ(KelmarTest::RaisedText([&] { impl->LoadData(Make<RecordingInserter>().Get()); }),
              NullValueError("Holdwell::CoPtr<Askwell::IDataset>"));
}

// ---- both halves back to back ---------------------------------------------------------------

// How the client's requests reach the server half.
enum class Transport
{
    InProcess, // Tablora's request service of the client, the handler bound in it
    Http,      // Wirely's client service, to its redirector on loopback in front of a
               // Tablora service of the server with the handler bound
};

const char* NameOf(Transport transport)
{
    return transport == Transport::InProcess ? "in process" : "over HTTP";
}

// A client environment whose request service reaches the server half, bound to
// "Kelmar/UserService" over `implementation` in `server`, by `transport`.
struct Wire
{
    // The handler keeps `server` as an uncounted pointer, so the server's environment must outlive
    // the wire's handler. With both transports the requests pass through the recording handler, so
    // tests can compare what arrived.
    Wire(Environment& server, Holdwell::CoPtr<KelmarUser::IUserServiceImpl> implementation,
         Transport transport = Transport::InProcess)
        : client(Make<Environment>()), handler(Make<RecordingHandler>())
    {
        handler->inner =
            KelmarUserTransport::CreateDynamicRequestHandler_UserService(&server, implementation);
        // The object already belongs to `handler`. The second argument asks for a reference of its
        // own, where a pointer fresh from `new` is simply taken over.
        const Holdwell::CoPtr<Askwell::IDynamicRequestHandler> bound(handler.Get(), true);
        if (transport == Transport::InProcess) {
            // One service does both jobs here: it creates the client's requests and calls the
            // handler bound in it.
            requests = Tablora::CreateDynamicRequestService(client.Get());
            Holdwell::CoPtr<Askwell::IDynamicRequestHandlerBinder>(requests)->BindHandler(
                u"Kelmar/UserService", bound);
        } else {
            // The handler is bound in a second service that belongs to the server. The redirector
            // takes what the HTTP server receives and hands it to that service.
            serverRequests = Tablora::CreateDynamicRequestService(&server);
            Holdwell::CoPtr<Askwell::IDynamicRequestHandlerBinder>(serverRequests)
                ->BindHandler(u"Kelmar/UserService", bound);
            redirector = Wirely::CreateDynamicRequestRedirector(serverRequests);
            http = Wirely::CreateHttpServer();
            http->AttachRequestHandler(redirector, true);
            // Port 0 lets the system choose a free port, so test runs side by side do not collide.
            // The port is known only after the start, which is why the client's settings are made
            // below this line.
            http->Start(0, "127.0.0.1");
            const Holdwell::CoPtr<Wirely::IHttpClient> httpClient = Wirely::CreateHttpClient();
            Lexmoor::ConnectionString settings;
            settings.SetValue(u"Host",
                              KelmarUserBackendTest::W("127.0.0.1:" + std::to_string(http->GetBoundPort())));
            settings.SetValue(u"ReceiveTimeout", u"5000");
            httpClient->SetConnectionString(settings);
            // The Wirely request service is given nothing but the environment, so the HTTP client
            // has to be found there.
            client->Offer(uuidT<Wirely::IHttpClientProvider>::uuid(),
                          Holdwell::CoPtr<Wirely::IHttpClientProvider>(httpClient).Get());
            requests = Wirely::CreateDynamicRequestService(client.Get());
        }
        // The client half asks the environment for its request service at each call, so the offer
        // has to stand for as long as requests are made.
        client->Offer(uuidT<Askwell::IDynamicRequestService>::uuid(), requests.Get());
        impl = KelmarUserTransport::Create_UserServiceImpl(client.Get());
    }
    ~Wire()
    {
        // The client half goes first: it holds an uncounted pointer to the client environment and
        // must not outlast it.
        impl = nullptr;
        client->ClearOffers();
        requests = nullptr;
        if (http) {
            // The order matters: stop taking requests, wait for threads that are still answering,
            // and only then detach the redirector they may be using.
            http->Stop();
            http->WaitForResponseThreads(5000);
            http->AttachRequestHandler(redirector, false);
        }
    }

    // A request of the service made by hand.
    Request Raw(const char16_t* name) const
    {
        // Lets a test send what the client half does not build, such as a name in the wrong case,
        // a missing parameter or a value of the wrong kind.
        const Request request = requests->CreateRequest();
        request->SetURI(u"Kelmar/UserService");
        request->SetNamespace(KelmarUserTransport::GetUserServiceNamespace());
        request->SetName(name);
        return request;
    }

    // Members are destroyed from the last to the first, so the environment declared here outlives
    // the services and the client half made over it.
    Holdwell::CoPtr<Environment> client;
    Holdwell::CoPtr<RecordingHandler> handler;
    Holdwell::CoPtr<Askwell::IDynamicRequestService> requests;
    Holdwell::CoPtr<KelmarUser::IUserServiceImpl> impl;
    // Over HTTP only: the server's service, its redirector and the HTTP server.
    Holdwell::CoPtr<Askwell::IDynamicRequestService> serverRequests;
    Holdwell::CoPtr<Wirely::IHttpServerRequestHandler> redirector;
    Holdwell::CoPtr<Wirely::IHttpServer> http;
};

// The SQL user store of the fixture rows (admin, bob, carol, dave; groups
// Administrator and G1) behind the server half, with the server's own facade.
class EndToEnd : public ::testing::Test
{
protected:
    EndToEnd()
        : store(KelmarUserBackendTest::OpenSQLite(folder.Path("users.db"))),
          wire(*store.environment, store.store)
    {
        // The tables are made and filled after the wire, which is possible because building a wire
        // sends no request.
        store.Create();
        store.Fill();
        // Two facades look at one store: this one directly, as the document server's own model,
        // and `users` through the wire, as a client's. Tests compare them to see whether a save
        // reached both.
        serverUsers = KelmarUser::CreateUserService(store.environment.Get(), store.store);
        // SaveChanges_ asks the server's environment for this service before it saves; without it
        // each save over the wire would be refused.
        store.environment->SetUserService(serverUsers);
        users = KelmarUser::CreateUserService(wire.client.Get(), wire.impl);
        // Comes last because LogOn asks serverUsers whether the user is an administrator.
        LogOn("admin", "S-admin");
    }
    ~EndToEnd() override
    {
        // What reaches the store is dropped before its connection is closed. The wire itself is
        // destroyed only after this body, so its handler is emptied by hand.
        users = nullptr;
        store.environment->SetUserService(nullptr);
        serverUsers = nullptr;
        wire.handler->inner = nullptr;
        store.connection->Close();
    }

    // The client as both sides know it; the server's agent counts an administrator
    // as the document server does.
    void LogOn(const char* user, const char* session)
    {
        // Tells the server's side who the client is. The handler's logon check and the store's own
        // decisions depend on it.
        store.Client(user, session);
        // The flag that LockEdit_ checks is worked out from the stored groups: true for admin,
        // false for bob, who is only in G1.
        store.environment->Agent().admin = KelmarUser::UserIsAdmin(KelmarUser::UserServicePtrC(serverUsers),
                                                                   UserID(KelmarUserBackendTest::W(user)));
        // The client's agent gets the same user and session, so both sides agree on who is acting.
        wire.client->Agent().userID = KelmarUserBackendTest::W(user);
        wire.client->Agent().sessionID = KelmarUserBackendTest::W(session);
    }

    // The members build on each other in this order: the database file lies in the folder, and the
    // wire is made over the store's environment.
    platform::TemporaryRegistry registry;
    KelmarTest::TemporaryFolder folder{"kelmarusertransport"};
    KelmarUserBackendTest::StoreFixture store;
    Wire wire;
    Holdwell::CoPtr<KelmarUser::IUserService> serverUsers;
    Holdwell::CoPtr<KelmarUser::IUserService> users;
};

TEST_F(EndToEnd, LoadDataSetsEverySlotInOrderAndTheFacadeListsTheStore)
{
    // Made by hand, because the client half keeps its request to itself and the result names could
    // not be seen.
    const Request request = wire.Raw(u"LoadData");
    request->Execute();
    EXPECT_EQ(NamesOf(request->GetResults()), (Strings{"Users", "Groups", "UsersGroups", "CurrentUserID",
                                                       "TrustedUserMappings", "RepresentedUserMappings"}));

    // The order in which the facade lists names is not what is tested, so both lists are sorted
    // before they are compared.
    auto sorted = [](vosk::IteratorT_<StringW> it) {
        Strings out;
        for (; !it.AtEnd(); it.Next())
            out.push_back(U8(it.c_At()));
        std::sort(out.begin(), out.end());
        return out;
    };
    // From here on the same data is read through the facade, which covers the client half's
    // conversion and the model built from it.
    const KelmarUser::UserServicePtrC service(users);
    EXPECT_EQ(sorted(KelmarUser::GetUserNames(service)), (Strings{"admin", "bob", "carol", "dave"}));
    EXPECT_EQ(sorted(KelmarUser::GetGroupNames(service)), (Strings{"Administrator", "G1"}));
    EXPECT_EQ(sorted(KelmarUser::GetGroupNamesForUser(service, UserID(StringW(u"bob")))), (Strings{"G1"}));
    // The name follows from "CurrentUserID": the store turns the session into a user id, and the
    // client's model looks up that id.
    EXPECT_EQ(U8(KelmarUser::GetCurrentUserName(service)), "admin");
    EXPECT_TRUE(KelmarUser::CurrentUserIsAdmin(service));
}

TEST_F(EndToEnd, AClientWithoutASessionRowIsToldTheEmptyCurrentUser)
{
    // The server's agent names bob, so the logon check passes, but no session row exists for
    // "S-none" and the store hands over the empty id.
    LogOn("bob", "S-none");
    const Holdwell::CoPtr<RecordingInserter> inserter = Make<RecordingInserter>();
    wire.impl->LoadData(inserter.Get());
    ASSERT_EQ(inserter->calls.size(), 6u);
    // rfind with start position 0 can match only at the beginning, so this tests for a prefix. It
    // is enough to show that rows arrived, whatever their other columns hold.
    EXPECT_EQ(inserter->calls[0].rfind("Users=[ID=", 0), 0u) << inserter->calls[0];
    EXPECT_EQ(inserter->calls[3].rfind("Trusted=[USERID=", 0), 0u) << inserter->calls[3];
    EXPECT_EQ(inserter->calls[5], "CurrentUserID=");
}

TEST_F(EndToEnd, APasswordIsSetInOneTransactionOfThreeRequests)
{
    const auto listener = Make<KelmarUserTest::Listener>();
    // The listener counts how often the client's side is told about the change.
    wire.client->Events()->RegisterListener(listener->GetUnknown_());
    // The server's own model is loaded, so that only a discarded cache shows the save.
    Holdwell::CoPtr<KelmarUser::IUser> serverBob;
    ASSERT_TRUE(serverUsers->FindUserByName(u"bob", serverBob));
    EXPECT_EQ(U8(serverBob->GetDescr()), "Bob");

    const Holdwell::CoPtr<vosk::ISupportTransactions> tx(users);
    // Both changes to bob fall into one transaction and must go out as one save.
    tx->BeginTransaction();
    Holdwell::CoPtr<KelmarUser::IUser> bob;
    ASSERT_TRUE(users->FindUserByName(u"bob", bob));
    bob->SetPassword(u"new");
    bob->SetDescr(u"Robert");
    tx->CommitTransaction();

    // LoadData stems from the lookup of bob; the lock, the save and the unlock are the three
    // requests of the transaction itself.
    EXPECT_EQ(wire.handler->names, (Strings{"LoadData", "LockEdit", "SaveChanges", "UnLockEdit"}));
    // The stored password is a digest of name and password, not the text "new" that was set. The
    // description is saved in the same row.
    EXPECT_EQ(store.Select("SELECT NAME, PASSWD, DESCR FROM USERS WHERE ID='bob'"),
              (Strings{"bob|" + KelmarUserBackendTest::Digest("bob", "new") + "|Robert"}));
    ASSERT_TRUE(serverUsers->FindUserByName(u"bob", serverBob));
    // A model that still used its cache would answer "Bob", as it did above. "Robert" proves that
    // the handler told it to discard the cache after the save.
    EXPECT_EQ(U8(serverBob->GetDescr()), "Robert");
    // One commit tells the listener once, although two fields changed.
    EXPECT_EQ(listener->told, 1);
    wire.client->Events()->UnregisterListener(listener->GetUnknown_());
}

TEST_F(EndToEnd, ErrorsCrossTheWireWithTheirTexts)
{
    // The second wire shares the store and the server's environment with the fixture's, so only
    // the transport differs between the two rounds.
    Wire overHttp(*store.environment, store.store, Transport::Http);
    // Another client, logged on, holds the edit lock.
    store.Run("INSERT INTO USERS (ID, NAME) VALUES ('alice', 'alice')");
    store.Run("INSERT INTO USERSESSIONS (ID, USERID, LASTUPDATE) VALUES ('S-alice', 'alice', '2026-12-01')");
    // Alice takes the lock directly on the store, past the handler and its administrator check;
    // she is in no group.
    store.Client("alice", "S-alice");
    store.store->LockEdit();
    // The client must be somebody other than the holder of the lock, and an administrator, or the
    // handler would refuse with code 18 before the store could name alice.
    LogOn("admin", "S-admin");
    for (const auto& [transport, w] : {std::pair<Transport, Wire*>{Transport::InProcess, &wire},
                                       std::pair<Transport, Wire*>{Transport::Http, &overHttp}}) {
        SCOPED_TRACE(NameOf(transport));
        // In C++17 a lambda cannot capture a structured binding by itself, hence the explicit `&w
        // = w`. The text comes from the store and has to arrive unchanged.
        EXPECT_EQ(KelmarTest::RaisedText([&, &w = w] { w->impl->LockEdit(); }),
                  "User service could not be locked, because it is already locked by user 'alice'");

        // Names are exact.
        EXPECT_EQ(KelmarTest::RaisedText([&, &w = w] { w->Raw(u"checkcredentials")->Execute(); }),
                  "Could not handle request 'checkcredentials' in the context of URI='Kelmar/UserService'");

        // A parameter the request lacks is named in the refusal.
        const Request request = w->Raw(u"CheckCredentials");
        // Only the user name is given. The handler reads "Password" first and refuses the request
        // before the store is asked.
        request->SetParam(u"UserName", Askwell::QueryValue(StringW(u"admin")));
        EXPECT_EQ(KelmarTest::RaisedText([&] { request->Execute(); }),
                  "Request 'CheckCredentials' of 'Kelmar/UserService' needs the parameter 'Password'.");
    }
    // The requests of both wires reached their handlers.
    EXPECT_EQ(overHttp.handler->names, wire.handler->names);
    // Three requests per wire: "LockEdit", "checkcredentials" and "CheckCredentials". All three
    // were refused and are still counted, as the recording handler notes a name before passing the
    // request on.
    EXPECT_EQ(overHttp.handler->names.size(), 3u);
    // The fixture's destructor empties only its own wire, so this one is emptied here.
    overHttp.handler->inner = nullptr;
}

// The edit lock holds off every other session's user administration: a client that
// is no administrator is refused it (code 18) and the store's lock stays free; his own
// password he changes in a transaction that asks for no lock.
TEST_F(EndToEnd, TheEditLockIsAnAdministratorsAndAnOwnPasswordNeedsNone)
{
    LogOn("bob", "S-bob");
    const Faulter::ExceptionInfoPtr refused = KelmarTest::Raised([&] { wire.impl->LockEdit(); });
    // Code 18 shows that the transport's administrator check refused the request, not the logon
    // check, which gives 17.
    EXPECT_EQ(KelmarTest::CodeOf(refused), 18);
    EXPECT_EQ(std::string(refused.IsNull() ? "<none>" : refused->GetMessage()),
              "Request 'LockEdit' of Kelmar/UserService needs an administrator.");
    store.Client("admin", "S-admin");
    // If bob's refused request had left him holding the lock, this call would raise, as it does
    // for a lock held by somebody else.
    store.store->LockEdit();
    store.store->UnLockEdit();

    LogOn("bob", "S-bob");
    // Drops the refused LockEdit from the list, so that only the password change is compared
    // below.
    wire.handler->names.clear();
    Holdwell::CoPtr<KelmarUser::IUser> bob;
    ASSERT_TRUE(users->FindUserByName(u"bob", bob));
    bob->ChangePassword(u"pw", u"new");
    // LoadData comes from the lookup. The save follows without a LockEdit, which would have been
    // refused to bob.
    EXPECT_EQ(wire.handler->names, (Strings{"LoadData", "SaveChanges"}));
    EXPECT_EQ(store.Select("SELECT PASSWD FROM USERS WHERE ID='bob'"),
              (Strings{KelmarUserBackendTest::Digest("bob", "new")}));
}

TEST_F(EndToEnd, TheStoreRefusesANonAdministratorsRowsFromTheWire)
{
    LogOn("bob", "S-bob");
    // Taken before the attempt, so the comparison at the end does not depend on what the fixture
    // filled in.
    const Strings before = store.Select("SELECT USERID, GROUPID FROM USERS_GROUPS");
    const Holdwell::CoPtr<Changes> changes = Make<Changes>();
    // Bob tries to make himself a member of the administrators' group. The change set goes
    // straight to the client half, without the facade and without a LockEdit. The handler lets a
    // logged-on client's save through, so the refusal is the store's.
    changes->insertedMemberships = {KelmarUserBackendTest::Membership("bob", "GA")};
    EXPECT_EQ(KelmarTest::RaisedText([&] { wire.impl->SaveChanges(changes.Get()); }),
              "User 'bob' may not change users and groups: only members of the group ADMINISTRATOR may.");
    // The refused save must not leave a part of its rows behind.
    EXPECT_EQ(store.Select("SELECT USERID, GROUPID FROM USERS_GROUPS"), before);
}

// ---- the serving side's own rules -----------------------------------------------------------

// The server half over the fake store, its environment with a logged-on client.
class Serving : public ::testing::Test
{
protected:
    Serving()
        : server(Make<Environment>()), backEnd(Make<FakeBackEnd>()),
          wire(*server, Holdwell::CoPtr<KelmarUser::IUserServiceImpl>(backEnd.Get(), true))
    {
        // A user id that is not empty is enough for RequireLoggedOnClient_. The test for clients
        // without a logon clears it or removes the agent.
        server->Agent().userID = u"u1";
    }
    ~Serving() override
    {
        server->SetUserService(nullptr);
        wire.handler->inner = nullptr;
    }

    // The server's own user service, over the same store.
    void OfferServerUsers()
    {
        // A separate step and not part of the constructor, because one test needs a server that
        // lacks this service.
        server->SetUserService(KelmarUser::CreateUserService(
            server.Get(), Holdwell::CoPtr<KelmarUser::IUserServiceImpl>(backEnd.Get(), true)));
    }

    platform::TemporaryRegistry registry;
    Holdwell::CoPtr<Environment> server;
    Holdwell::CoPtr<FakeBackEnd> backEnd;
    Wire wire;
};

TEST_F(Serving, OnlyCheckCredentialsServesAClientThatIsNotLoggedOn)
{
    const char16_t* const refused[] = {u"LoadData", u"LockEdit", u"SaveChanges", u"SessionIDToUserName",
                                       u"UnLockEdit"};
    // Two ways of not being logged on: an agent with an empty user id, and no agent at all. Both
    // must give code 17 and the same text.
    for (const bool withAgent : {true, false}) {
        if (withAgent)
            server->Agent().userID = u"";
        else
            server->RemoveAgent();
        for (const char16_t* name : refused) {
            const Request request = wire.Raw(name);
            // "SessionIDToUserName" needs this parameter. It is set on each request, so that a
            // refusal cannot be due to a missing one; the other requests do not read it.
            request->SetParam(u"SessionID", Askwell::QueryValue(StringW(u"S1")));
            const Faulter::ExceptionInfoPtr error = KelmarTest::Raised([&] { request->Execute(); });
            EXPECT_EQ(KelmarTest::CodeOf(error), 17);
            // The same request is executed a second time, first for the code and now for the text.
            EXPECT_EQ(std::string(KelmarTest::RaisedText([&] { request->Execute(); })),
                      "Request '" + U8(StringW(name)) + "' of Kelmar/UserService needs a logged-on client.");
        }
        // Not one call reached the store, so the refusals were made before any operation began.
        EXPECT_TRUE(backEnd->calls.empty());
    }
    // Proving a password needs no logon.
    const Request check = wire.Raw(u"CheckCredentials");
    // The loop has ended with the agent removed, so this request is served to a client of which
    // the server knows nothing.
    check->SetParam(u"UserName", Askwell::QueryValue(StringW(u"anna")));
    check->SetParam(u"Password", Askwell::QueryValue(StringW(u"right")));
    check->Execute();
    bool result = false;
    ZEPT::Convert(result, check->GetResult(u"Result"));
    EXPECT_TRUE(result);
    EXPECT_EQ(backEnd->calls, (Strings{"CheckCredentials anna right"}));

    // The handler loads the text anew for each refusal, so the change of language shows at the
    // next request.
    KelmarTest::SetResourceLanguage(u"DEU");
    EXPECT_EQ(KelmarTest::RaisedText([&] { wire.Raw(u"LockEdit")->Execute(); }),
              "Die Anfrage 'LockEdit' an Kelmar/UserService braucht einen angemeldeten Client.");
}

// The serving side over each transport.
class ServingOver : public Serving, public ::testing::WithParamInterface<Transport>
{};

TEST_P(ServingOver, ASlotWithoutASetTravelsAsAValueWithoutASet)
{
    // The server half writes the slot as a data-set value without a set, which comes
    // back as such over either transport.
    // A store that fills users only and never names a current user.
    struct UsersOnly : FakeBackEnd
    {
        void LoadData(KelmarUser::IUserServiceDataInserter* inserter) override
        {
            // Even the users come as an empty iterator, and the other inserter methods are not
            // called. All five set slots end up null, and the current user keeps its empty
            // default.
            inserter->InsertUsers(KelmarUser::RowIterator());
        }
    };
    const Holdwell::CoPtr<UsersOnly> usersOnly(new Holdwell::UnknownImplT<UsersOnly>);
    // A wire of its own over this store and the transport under test; the fixture's wire plays no
    // part here.
    Wire other(*server, Holdwell::CoPtr<KelmarUser::IUserServiceImpl>(usersOnly.Get(), true), GetParam());
    const Request request = other.Raw(u"LoadData");
    request->Execute();
    const Askwell::QueryValue trusted = request->GetResult(u"TrustedUserMappings");
    // The value must be present and yet hold no data set. An absent value would look similar to a
    // reader in a hurry, but the client half raises on it.
    EXPECT_FALSE(trusted.IsNull());
    EXPECT_TRUE(Askwell::ValueInterface<Askwell::IDataset>(trusted).IsNull());

    const Holdwell::CoPtr<RecordingInserter> inserter = Make<RecordingInserter>();
    other.impl->LoadData(inserter.Get());
    // The order is that of the client half's calls, with the current user last. In the reply
    // itself "CurrentUserID" stands fourth.
    EXPECT_EQ(inserter->calls, (Strings{"Users=no set", "Groups=no set", "UsersGroups=no set",
                                        "Trusted=no set", "Represented=no set", "CurrentUserID="}));
    other.handler->inner = nullptr;
}

// Runs the test once per transport. Suffixes of test names may hold only letters, digits and
// underscores, so the texts of NameOf, which contain spaces, would not do.
INSTANTIATE_TEST_SUITE_P(Transports, ServingOver, ::testing::Values(Transport::InProcess, Transport::Http),
                         [](const ::testing::TestParamInfo<Transport>& info) {
                             return info.param == Transport::InProcess ? "InProcess" : "Http";
                         });

TEST_F(Serving, AChangeSetOfAnotherKindIsRefusedByItsGetter)
{
    // The handler asks for this service before it looks at the change sets; without it the test
    // would see that error instead of the conversion's.
    OfferServerUsers();
    const Request request = wire.Raw(u"SaveChanges");
    // The parameter exists, so Set_ goes on to SetOf, which cannot read a string as an object and
    // raises with both type names.
    request->SetParam(u"DirtyUsers", Askwell::QueryValue(StringW(u"not a set")));
    EXPECT_EQ(KelmarTest::RaisedText([&] { request->Execute(); }),
              "Could not convert value of type Textura::StringT<wchar_t> to type "
              "Holdwell::CoPtr<Askwell::IDataset>");
    // The getter raised during the store's save, so the fake store recorded none.
    EXPECT_TRUE(backEnd->saves.empty());
}

TEST_F(Serving, ASaveWithoutTheServersUserServiceChangesNothing)
{
    EXPECT_EQ(KelmarTest::RaisedText([&] { wire.impl->SaveChanges(Make<Changes>().Get()); }),
              KelmarTest::RaisedText([&] {
                  // The expected text comes from making the same GetService call on the server's
                  // environment, so the test does not repeat its wording.
                  static_cast<vosk::IServiceEnvironment&>(*server).GetService<KelmarUser::IUserService>();
              }));
    // The service is asked for before the save, so the store was not called at all.
    EXPECT_TRUE(backEnd->calls.empty());
}

TEST_F(Serving, ASaveHandsEachSetToTheStoreUnderItsOwnGetter)
{
    OfferServerUsers();
    const Holdwell::CoPtr<Changes> changes = Make<Changes>();
    // Four of the ten sets are filled, among them one string set of ids. The trust and the
    // representation use the same two users but different column names, so an exchange of the two
    // would show.
    changes->deletedRepresentations = {
        MakeRow({{u"RepresentingUserID", u"u1"}, {u"RepresentedUserID", u"u2"}})};
    changes->deletedUsers = {u"u9"};
    changes->dirtyGroups = {MakeRow({{u"GroupID", u"g1"}})};
    changes->insertedTrusts = {MakeRow({{u"TrustingUserID", u"u1"}, {u"TrustedUserID", u"u2"}})};
    wire.impl->SaveChanges(changes.Get());
    ASSERT_EQ(backEnd->saves.size(), 1u);
    // The map is keyed by the getter that delivered each set, so a set sent under a neighbour's
    // name would turn up under the wrong key.
    EXPECT_EQ(backEnd->saves[0],
              (std::map<std::string, Strings>{
                  {"DeletedRepresentations", {"RepresentingUserID=u1,RepresentedUserID=u2"}},
                  {"DeletedUsers", {"u9"}},
                  {"DirtyGroups", {"GroupID=g1"}},
                  {"InsertedTrusts", {"TrustingUserID=u1,TrustedUserID=u2"}},
              }));
    // The six sets the client did not send. Their getters gave null on the server, and with the
    // four above they account for all ten.
    EXPECT_EQ(backEnd->nullGetters,
              (Strings{"DeletedTrusts", "DeletedMemberships", "DeletedGroups", "DirtyUsers",
                       "InsertedRepresentations", "InsertedMemberships"}));
}

// ---- concurrency ----------------------------------------------------------------------------

// A stateless store: a password is right when it is the name followed by "!"; every
// load delivers one user named after the client's current user id.
class EchoStore : public Holdwell::UnknownImplBase, public KelmarUser::IUserServiceImpl
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    bool CheckCredentials(const StringW& name, const StringW& password) override
    {
        // "user4!" is right for "user4", while "user4" alone is wrong. The answer depends on the
        // arguments only, so the store needs no lock.
        return password == name + StringW(u"!");
    }
    void LoadData(KelmarUser::IUserServiceDataInserter* inserter) override
    {
        // The rows are built anew for each call, so two loads share nothing.
        const std::vector<Row> users = {MakeRow({{u"ID", u"u1"}, {u"NAME", u"anna"}})};
        inserter->InsertUsers(Askwell::WrapDatasetAsIterator(Dataset(users)));
        inserter->SetCurrentUserID(UserID(StringW(u"u1")));
    }
    void LockEdit() override {}
    void SaveChanges(KelmarUser::IUserServiceDataIterator*) override {}
    bool SessionIDToUserName(const StringW&, StringW&) override { return false; }
    void UnLockEdit() override {}

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarUser::IUserServiceImpl>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

TEST(UserServiceTransport, ConcurrencyTwoClientThreadsGetTheirOwnAnswers)
{
    const Holdwell::CoPtr<Environment> server = Make<Environment>();
    server->Agent().userID = u"u1";
    // Both threads use one client half, one request service and one handler; an answer that went
    // to the wrong caller would be counted below.
    Wire wire(*server, Make<EchoStore>());
    // Each counter is written by one thread and read after both are joined, so neither needs to be
    // atomic.
    int wrongChecks = 0;
    int wrongLoads = 0;
    std::thread checker([&] {
        for (int i = 0; i < 1000; ++i) {
            const StringW name = StringW(u"user") + KelmarUserBackendTest::W(std::to_string(i));
            // Even numbers send the right password and odd ones a wrong one: "user4" with "user4!"
            // must give true, "user5" with "user5" false. The answers alternate, so a swapped or
            // stale one is noticed.
            const bool right = i % 2 == 0;
            if (wire.impl->CheckCredentials(name, right ? name + StringW(u"!") : name) != right)
                ++wrongChecks;
        }
    });
    std::thread loader([&] {
        for (int i = 0; i < 1000; ++i) {
            // A new inserter for each round, so the list compared below holds the calls of one
            // load only.
            const Holdwell::CoPtr<RecordingInserter> inserter = Make<RecordingInserter>();
            wire.impl->LoadData(inserter.Get());
            if (inserter->calls != Strings{"Users=[ID=u1,NAME=anna]", "Groups=no set", "UsersGroups=no set",
                                           "Trusted=no set", "Represented=no set", "CurrentUserID=u1"})
                ++wrongLoads;
        }
    });
    // The threads use the locals above by reference, so both must have ended before the counters
    // are read or the wire goes away.
    checker.join();
    loader.join();
    EXPECT_EQ(wrongChecks, 0);
    EXPECT_EQ(wrongLoads, 0);
    wire.handler->inner = nullptr;
}

} // namespace
} // namespace KelmarUserTransportTest
