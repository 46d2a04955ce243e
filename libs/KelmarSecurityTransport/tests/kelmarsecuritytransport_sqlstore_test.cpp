// The client store through the handler to the SQL store on an SQLite file, in process
// and over HTTP on loopback: what the client reads is what the tables hold, and a batch
// changes them only when the client may change the list. The store's fixture is the SQL
// store's own.
#include <KelmarSecurityTransport_SecurityService.h>

#include "kelmarsecuritytransport_overhttp.h"
#include "kelmarsecuritytransport_testing.h"

#include <Tablora_DynamicRequests.h>
#include <kelmar/testing/Files.h>
#include <kelmar/testing/Raised.h>

#include <optional>
#include <ostream>

namespace KelmarSecurityBackendTest {
namespace {

Holdwell::CoPtr<Tablora::DBConnection> OpenFile(const std::filesystem::path& file)
{
    KelmarTest::WriteFile(file, ""); // the provider opens existing files only
    const Holdwell::CoPtr<Tablora::DBConnection> connection = Tablora::DBConnection::Create(false);
    connection->Open(W("Provider=SQLite;Data Source=" + file.string()));
    return connection;
}

enum class Wire
{
    InProcess,
    Http
};
const char* WireName(Wire wire)
{
    return wire == Wire::Http ? "OverHttp" : "InProcess";
}
void PrintTo(Wire wire, std::ostream* out)
{
    *out << WireName(wire);
}

// The server's environment of the fixture with the handler bound over its SQL store,
// and a client environment whose store is the transport, reaching that request service
// directly or through Wirely's over HTTP.
class OverSQLite : public ::testing::TestWithParam<Wire>
{
protected:
    OverSQLite()
    {
        server.Create();
        server.GroupList(); // DOC 1 owned by O: {G1 Read, G2 Write, everyone None}
        service = Tablora::CreateDynamicRequestService(server.environment.Get());
        Holdwell::CoPtr<Askwell::IDynamicRequestHandlerBinder>(service)->BindHandler(
            KelmarSecurityTransport::kSecurityServiceURI,
            KelmarSecurityTransport::CreateDynamicRequestHandler_SecurityService(server.environment.Get(),
                                                                                 server.store));
        if (GetParam() == Wire::Http)
            http.emplace(service, *client);
        else
            client->Offer(uuidT<Askwell::IDynamicRequestService>::uuid(), service.Get());
        transport = KelmarSecurityTransport::Create_SecurityServiceImpl(client.Get());
    }
    ~OverSQLite() override
    {
        transport = nullptr;
        http.reset();
        client->ClearOffers();
        service = nullptr;
        server.connection->Close();
    }

    void ListOfDocument1(const char16_t* user, DACL list)
    {
        server.environment->Agent().userID = user;
        transport->UpdateSecurity({}, {}, {},
                                  Seq<vosk::PairT<DocKey, KelmarSecurity::DACLPtrC>>(
                                      {{Key("DOC", "1"), KelmarSecurity::DACLPtrC(list)}}),
                                  {}, {});
    }

    KelmarTest::TemporaryFolder folder{"kelmarsecuritytransport"};
    StoreFixture server{OpenFile(folder.Path("security.db"))};
    Holdwell::CoPtr<Askwell::IDynamicRequestService> service;
    Holdwell::CoPtr<KelmarTest::Environment> client{new Holdwell::UnknownImplT<KelmarTest::Environment>};
    std::optional<KelmarSecurityTransportTest::OverHttp> http;
    Holdwell::CoPtr<KelmarSecurity::ISecurityServiceImpl> transport;
};

TEST_P(OverSQLite, TheClientReadsWhatTheTablesHoldAndChangesThemOnlyWithTheRight)
{
    server.environment->Agent().userID = u"U2";
    EXPECT_EQ(U8(transport->GetDocumentOwner(Key("DOC", "1")).Get()), "O");
    // The owner reads the whole list; U2, who may not change it, the entries that bear
    // on it: its group's and everyone's.
    server.environment->Agent().userID = u"O";
    const KelmarSecurity::DACLPtrC read = transport->GetDocumentDACL(Key("DOC", "1"));
    EXPECT_EQ(Describe(read), Describe(server.store->GetDocumentDACL(Key("DOC", "1"))));
    EXPECT_EQ(Describe(read), "1:G1=1 1:G2=2 2: =0 old");
    server.environment->Agent().userID = u"U2";
    EXPECT_EQ(Describe(transport->GetDocumentDACL(Key("DOC", "1"))), "1:G1=1 2: =0 old");

    // U2 is in G1 only, which may read.
    const Strings before =
        server.Select("SELECT SID_TYPE, SID_VALUE, ACCESS_TYPE FROM DOCUMENT_PERMISSIONS2");
    EXPECT_EQ(KelmarTest::RaisedCode([&] {
                  ListOfDocument1(u"U2", List({{User(u"U2"), KelmarDef::Full}}, false));
              }),
              18);
    EXPECT_EQ(server.Select("SELECT SID_TYPE, SID_VALUE, ACCESS_TYPE FROM DOCUMENT_PERMISSIONS2"), before);

    ListOfDocument1(u"O", List({{User(u"U1"), KelmarDef::Full}}, false));
    EXPECT_EQ(server.Select("SELECT DOCKEY, SID_TYPE, SID_VALUE, ACCESS_TYPE FROM DOCUMENT_PERMISSIONS2"),
              Strings{K("DOC", "1") + "|0|U1|3"});
    EXPECT_EQ(Describe(transport->GetDocumentDACL(Key("DOC", "1"))),
              Describe(server.store->GetDocumentDACL(Key("DOC", "1"))));
}

INSTANTIATE_TEST_SUITE_P(Wires, OverSQLite, ::testing::Values(Wire::InProcess, Wire::Http),
                         [](const ::testing::TestParamInfo<Wire>& info) { return WireName(info.param); });

} // namespace
} // namespace KelmarSecurityBackendTest
