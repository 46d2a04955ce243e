// The document, lock and status, data-transfer, index and word-list requests against
// the real document server on loopback (KelmarNetSrv over an SQLite store with a dozen
// deeds, a field with a table list source, a second type without documents, a journal
// and word-list files of the test's own), each answer compared with what the store or
// the list's own reader gives; the refusals with the server's codes and texts, the
// connection staying open. The users: kim and otto, ordinary users, and the
// administrator bauer. The loading and deletion of documents run end to end in
// kelmarnetcli_loopback_test.cpp.
#include "kelmarnetcli_TestSupport.h"

#include <Askwell_Filter.h>
#include <Askwell_Query.h>
#include <Chronel_DateTime.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_FieldDef.h>
#include <KelmarIdx_IndexProxies.h>
#include <KelmarIdx_Synonyms.h>
#include <KelmarIdx_SynonymsXML.h>
#include <KelmarIdx_WordListsXML.h>
#include <KelmarNetSrv_IndexServiceInterfaces.h>
#include <Pathwise_Files.h>
#include <Streams_DynamicMemStreams.h>
#include <Tablora_ConnectionPool.h>
#include <kelmar/testing/Files.h>
#include <kelmar/testing/LoopbackKelmarServer.h>
#include <kelmardoc_connectiondefs.h>
#include <kelmardoc_datalogs.h>
#include <kelmardoc_documentqueries.h>
#include <kelmardoc_documentservice.h>
#include <kelmardoc_session.h>
#include <kelmarnetcli_request_changedocumentlockstate.h>
#include <kelmarnetcli_request_changedocumentstatus.h>
#include <kelmarnetcli_request_closeindex.h>
#include <kelmarnetcli_request_discoverindexes.h>
#include <kelmarnetcli_request_documentexists.h>
#include <kelmarnetcli_request_downloaddatalog.h>
#include <kelmarnetcli_request_downloaddefinitionset.h>
#include <kelmarnetcli_request_fieldvalues.h>
#include <kelmarnetcli_request_getdefaultpositivewords.h>
#include <kelmarnetcli_request_getdefaultstopwords.h>
#include <kelmarnetcli_request_getdefaultsynonymset.h>
#include <kelmarnetcli_request_getdocumentaccessinfo.h>
#include <kelmarnetcli_request_getdocumentcount.h>
#include <kelmarnetcli_request_getdocumentcountex.h>
#include <kelmarnetcli_request_getdocumentindex.h>
#include <kelmarnetcli_request_getdocumentindexbypartialcompare.h>
#include <kelmarnetcli_request_getdocumentkey.h>
#include <kelmarnetcli_request_getdocumentstatus.h>
#include <kelmarnetcli_request_getdocumentusers.h>
#include <kelmarnetcli_request_keepalive.h>
#include <kelmarnetcli_session.h>
#include <markwell_xmlwritestream.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace KelmarNetCliTest;
using namespace KelmarNetCli;
namespace R = KelmarNetCli::Requests;
namespace fs = std::filesystem;
using KelmarTest::LoopbackKelmarServer;
using DocKey = KelmarDef::KeyT<KelmarDef::DocKeyTraits>;
using BlockKey = KelmarDef::KeyT<KelmarDef::BlockKeyTraits>;
using FilterPtrC = Holdwell::CoPtrC<Askwell::IFilter>;

// Builds the concrete, reference-counted form of a request class, AutoObject over RefObject, and
// puts the new object straight into an AutoPtr, so the tests hold no raw owner. The arguments are
// forwarded to the constructor of Kind in the order given, so their number and order must match
// one of its constructors.
template <class Kind, class... A>
Holdwell::AutoPtr<Kind> MakeKind(A&&... args)
{
    return Holdwell::AutoPtr<Kind>(
        new Holdwell::AutoObject<Kind, Holdwell::RefObject>(std::forward<A>(args)...));
}

// The deeds "DOC" with a field KIND whose English list is the table KNS_KINDS, notes
// "NOTE", of which none is stored, and the labels of the lock states and statuses that
// the batch changes name in their log.
constexpr const char* kDefinitions =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<kx:DefinitionSet xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" Name=\"EndToEnd\">\n"
    "  <kx:EnumTypeDefs>\n"
    "    <kx:EnumTypeDef ID=\"LockState\">"
    "<kx:EnumItem Value=\"0\"><kx:DisplayLabel Language=\"0x409\" Value=\"Free\"/></kx:EnumItem>"
    "<kx:EnumItem Value=\"1\"><kx:DisplayLabel Language=\"0x409\" Value=\"Read only\"/></kx:EnumItem>"
    "<kx:EnumItem Value=\"2\"><kx:DisplayLabel Language=\"0x409\" Value=\"Locked\"/></kx:EnumItem>"
    "</kx:EnumTypeDef>\n"
    "    <kx:EnumTypeDef ID=\"DocumentStatus\">"
    "<kx:EnumItem Value=\"0\"><kx:DisplayLabel Language=\"0x409\" Value=\"New\"/></kx:EnumItem>"
    "<kx:EnumItem Value=\"1\"><kx:DisplayLabel Language=\"0x409\" Value=\"Updated\"/></kx:EnumItem>"
    "<kx:EnumItem Value=\"2\"><kx:DisplayLabel Language=\"0x409\" Value=\"Reviewed\"/></kx:EnumItem>"
    "<kx:EnumItem Value=\"3\"><kx:DisplayLabel Language=\"0x409\" Value=\"Published\"/></kx:EnumItem>"
    "</kx:EnumTypeDef>\n"
    "  </kx:EnumTypeDefs>\n"
    "  <kx:Tags>\n"
    "    <kx:Tag ID=\"NUM\"/><kx:Tag ID=\"TITLE\" Size=\"100\"/>\n"
    "    <kx:Tag ID=\"KIND\"><kx:ListSource Language=\"0x409\" Type=\"SQL\" Table=\"KNS_KINDS\" "
    "PrimaryKey=\"ID\" DisplayColumns=\"NAME\" SortColumns=\"RANK\"/></kx:Tag>\n"
    "  </kx:Tags>\n"
    "  <kx:Segments>\n"
    "    <kx:Segment ID=\"DOC\" KeyTag=\"NUM\" TitleTag1=\"TITLE\"><kx:FieldDefs><kx:FieldDef Tag=\"NUM\"/>"
    "<kx:FieldDef Tag=\"TITLE\"/><kx:FieldDef Tag=\"KIND\"/></kx:FieldDefs></kx:Segment>\n"
    "    <kx:Segment ID=\"NOTE\" KeyTag=\"NUM\" TitleTag1=\"TITLE\"><kx:FieldDefs><kx:FieldDef Tag=\"NUM\"/>"
    "<kx:FieldDef Tag=\"TITLE\"/></kx:FieldDefs></kx:Segment>\n"
    "  </kx:Segments>\n"
    "  <kx:DocumentDefs>\n"
    "    <kx:DocumentDef SqlDest=\"KNS_DEEDS\"><kx:BlockDef ID=\"DOC\" Segment=\"DOC\"/></kx:DocumentDef>\n"
    "    <kx:DocumentDef SqlDest=\"KNS_NOTES\"><kx:BlockDef ID=\"NOTE\" Segment=\"NOTE\"/></kx:DocumentDef>\n"
    "  </kx:DocumentDefs>\n"
    "</kx:DefinitionSet>\n";

// The number goes in without padding, yet the key's text has the type filled to eight characters
// and the number to eight digits: Deed(3) reads "DOC     00000003". The literal keys in ranges,
// SQL rows and expected texts are written in that padded form and must keep it to match.
DocKey Deed(int number)
{
    return DocKey(u"DOC", Wide(std::to_string(number)));
}

// Goes from the wide text over Str to std::string, so that expectations can compare with plain
// literals and a failure prints readable text.
std::string Narrow(const WStr& text)
{
    return Text(Str(text));
}

// The text is an SQL condition on the columns of the document table, such as DOCTITLE. The server
// is asked to run it as it stands, which is why the fixture switches SQL requests on.
FilterPtrC FilterOf(const char16_t* sql)
{
    return FilterPtrC(Askwell::Filter::Create(sql));
}

// Both ends belong to the range, so an unfiltered batch over it counts 12. Deed 20, which the data
// log test adds, lies outside it.
const KelmarDoc::KeyRange kAll(BlockKey(u"DOC     00000001"), BlockKey(u"DOC     00000012"));

using Attributes = std::vector<std::pair<const char16_t*, WStr>>;

// A request of the test's own: a body element of attributes alone, no answer read
// but the envelope. A second client locks and registers documents with it (the
// client's own requests for these belong to its document service).
// Made as Holdwell::AutoObject<PlainRequest, Holdwell::RefObject>.
class PlainRequest : public ClientRequest
{
public:
    // Type and element are kept as pointers and not copied, so they must outlive the request; the
    // callers pass literals. The attributes are moved in and belong to the request.
    PlainRequest(const NetConnection* pConnection, const char* type, const char16_t* element,
                 Attributes attributes)
        : ClientRequest(pConnection), m_Type(type), m_Element(element), m_Attributes(std::move(attributes))
    {}
    Str GetRequestType() const override { return Str(m_Type); }
    // Writes one element holding the attributes in the order of the vector. For the lock of deed 4
    // that is a SetDocumentLock element with Key "DOC     00000004" and then LockState
    // "lsReadOnly". The names are the caller's, so a misspelt one shows only in the server's
    // answer.
    void _DoWriteRequest(Markwell::XMLWriteStream& stream) override
    {
        stream.BeginWriteElement(m_Element, false);
        for (const auto& [name, value] : m_Attributes)
            stream.WriteAttribute(name, value);
        stream.EndWriteElement();
    }

private:
    const char* m_Type;
    const char16_t* m_Element;
    Attributes m_Attributes;
};

// Twelve deeds "Deed <n> of the mill" stored by the server, connections of kim and
// bauer, and a two-tier session of kim's on the same store.
class EndToEnd : public ::testing::Test
{
protected:
    // The steps build on one another: the table rows and settings come before the start, the deeds
    // are stored by the running server, and only then do the clients log on. Each test gets a
    // server and store of its own, so a lock, status or permission set in one test does not reach
    // the next.
    EndToEnd()
        : server({{"U-KIM", "kim", "secret"}, {"U-OTTO", "otto", "otto"}, {"U-BAUER", "bauer", "bauer"}},
                 false, kDefinitions)
    {
        // The list table is dropped and made anew, so a table of that name must be there already.
        // The ranks give the order charter, map, letter, which is neither the order of insertion
        // nor that of the alphabet, so a list that ignored RANK would be noticed. The group row is
        // what makes bauer an administrator.
        for (const char* row : {
                 "INSERT INTO USERS_GROUPS (USERID, GROUPID) VALUES ('U-BAUER', 'G-ADMIN')",
                 "DROP TABLE KNS_KINDS",
                 "CREATE TABLE KNS_KINDS (ID VARCHAR(10), NAME VARCHAR(20), RANK INTEGER, IS_DEFAULT "
                 "INTEGER)",
                 "INSERT INTO KNS_KINDS VALUES ('K1', 'letter', 3, 0), ('K2', 'charter', 1, 1), "
                 "('K3', 'map', 2, 1)",
             })
            server.Execute(row);
        // Switched on before the first deed is stored, since a journal can hold only the saves
        // made while it is kept.
        server.EnableDataLog();
        // The filters and the list's condition are client SQL.
        server.Server().SetSqlRequestsEnabled(true);
        server.Start();
        // The numbers in the titles have no leading zeros, so the order by title differs from the
        // order by key. The position tests live on that difference, and the filter 'Deed 1%'
        // catches deeds 1, 10, 11 and 12.
        for (int i = 1; i <= 12; ++i)
            Store(Deed(i), "Deed " + std::to_string(i) + " of the mill");
        // Only kim and bauer log on here. The connection of otto stays null until a test opens it,
        // so a test that needs him must call Open first.
        kim = Open("kim", "secret");
        bauer = Open("bauer", "bauer");
        // The definitions must be read before the session is made, because the session is created
        // with them. The tests use the same set to look up document and field definitions.
        definitions = server.ReadDefinitions();
        session = server.StoreSession(definitions, u"kim", u"secret");
    }
    // Runs for every test, whatever it left behind: otto may be null and a test may have closed
    // bauer already, hence both checks before Close. The server is still alive here, as members
    // are destroyed only after this body, so the connections and the session can end in an orderly
    // way.
    ~EndToEnd() override
    {
        for (const NetConnectionPtr& connection : {kim, bauer, otto})
            if (connection && connection->IsOpen())
                connection->Close(crNormal);
        if (session && session->IsLoggedOn())
            session->Logoff();
    }

    NetConnectionPtr Open(const std::string& user, const std::string& password)
    {
        // A new connection for every call, logged on with name and password. The caller keeps it;
        // the destructor closes only the three that are stored in the fixture's members.
        const NetConnectionPtr connection = CreateNetConnection();
        connection->Open(server.ConnectionString(user, password), u"UserLogon");
        return connection;
    }
    // A deed saved by the server's own logon.
    void Store(const DocKey& key, const std::string& title) const
    {
        // The session is declared before the reservation, so the thread gives its database
        // connection back before the session that provides it goes away.
        const Holdwell::AutoPtr<KelmarDoc::Session> own = server.Server().GetSession();
        const Tablora::ReserveConnectionForThread reservation(
            own->GetServices()->GetService<Tablora::IConnectionProvider>());
        const KelmarDoc::PersistentDocumentPtr document =
            own->CreateDocument(server.Server().GetDocumentDef(u"DOC"), key);
        // The title field is first created empty and then given its value, as the second call sets
        // a child that must exist. Nothing reaches the store before Save.
        document->GetRootBlock()->CreateChildField(u"TITLE", WStr());
        document->GetRootBlock()->SetChildFieldValue(u"TITLE", Wide(title));
        document->Save(Markwell::XMLUTF8);
    }
    // The overload without arguments writes nothing: it gives the document service of kim's
    // two-tier session, which reads the store without the network client. Its answers are the
    // yardstick for those of the requests.
    Holdwell::AutoPtr<KelmarDoc::DocumentService> Store() const { return session->GetDocumentService(); }
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> Def(const char16_t* id) const
    {
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns one. An unknown ID therefore records a failure and
        // still hands back whatever the lookup left in the pointer.
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
        EXPECT_TRUE(definitions->FindDocumentDef(id, def));
        return def;
    }

    // Declared first and so destroyed last: the connections, the definitions and the session are
    // released while the server object still exists. Keep it ahead of the others.
    LoopbackKelmarServer server;
    NetConnectionPtr kim;
    NetConnectionPtr bauer;
    NetConnectionPtr otto;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions;
    KelmarDoc::SessionPtr session;
};

// ---- the document information, counts and keys ----------------------------------------

TEST_F(EndToEnd, TheInformationCountsAndKeysAreTheStoresOwn)
{
    // Nine keys, both ends included. Together with the filter on 'Deed 1%' only deed 1 remains,
    // since 10 to 12 lie beyond the range; hence the expected count of 1.
    const KelmarDoc::KeyRange nine(BlockKey(u"DOC     00000001"), BlockKey(u"DOC     00000009"));
    const FilterPtrC none;
    // Matches the titles of deeds 1, 10, 11 and 12, so a filtered count over the whole type is 4.
    const FilterPtrC tens = FilterOf(u"DOCTITLE LIKE 'Deed 1%'");
    const WStr order(u"DOCTITLE");
    const Holdwell::AutoPtr<KelmarDoc::DocumentService> store = Store();
    const NetConnection* c = kim.Get();
    using Info = Holdwell::AutoPtr<R::DocumentInfoBase::Request>;
    // Each row holds the request, the number worked out by hand and the number the store gives.
    // The store is asked while the table is built, the server only in the loop, which is sound
    // because nothing here changes a document. The partial title "deed 3" in small letters finds
    // "Deed 3 of the mill" at position 5, so the comparison must ignore case.
    const struct
    {
        const char* name;
        Info request;
        bool boolean;
        int value;
        int storeValue;
    } cases[] = {
        {"a stored deed exists", Info(MakeKind<R::DocumentExists::Request>(c, WStr(u"DOC"), Deed(3))), true,
         1, store->DocumentExists(Def(u"DOC"), Deed(3), false)},
        {"another key does not", Info(MakeKind<R::DocumentExists::Request>(c, WStr(u"DOC"), Deed(99))), true,
         0, store->DocumentExists(Def(u"DOC"), Deed(99), false)},
        {"count of the type",
         Info(MakeKind<R::GetDocumentCount::Request>(c, WStr(u"DOC"), none, KelmarDoc::arRead)), false, 12,
         store->GetDocumentCount(Def(u"DOC"), none, KelmarDoc::arRead)},
        {"count of the type, filtered",
         Info(MakeKind<R::GetDocumentCount::Request>(c, WStr(u"DOC"), tens, KelmarDoc::arRead)), false, 4,
         store->GetDocumentCount(Def(u"DOC"), tens, KelmarDoc::arRead)},
        {"count of the table",
         Info(MakeKind<R::GetDocumentCount::Request>(c, Textura::LightStringT<char16_t>(u"KNS_DEEDS"), none,
                                                     KelmarDoc::arRead)),
         false, 12,
         store->GetDocumentCount(Textura::LightStringT<char16_t>(u"KNS_DEEDS"), none, KelmarDoc::arRead)},
        {"count of a key range",
         Info(MakeKind<R::GetDocumentCount::Request>(c, nine, none, KelmarDoc::arRead)), false, 9,
         store->GetDocumentCount(nine, none, KelmarDoc::arRead)},
        {"count of a key range, filtered",
         Info(MakeKind<R::GetDocumentCount::Request>(c, nine, tens, KelmarDoc::arRead)), false, 1,
         store->GetDocumentCount(nine, tens, KelmarDoc::arRead)},
        {"count of a type without documents",
         Info(MakeKind<R::GetDocumentCount::Request>(c, WStr(u"NOTE"), none, KelmarDoc::arRead)), false, 0,
         store->GetDocumentCount(Def(u"NOTE"), none, KelmarDoc::arRead)},
        // By title "Deed 2 ..." follows "Deed 1", "Deed 10" to "Deed 12"; positions count
        // from 0.
        {"position by title in the type",
         Info(MakeKind<R::GetDocumentIndex::Request>(c, WStr(u"DOC"), Deed(2), BlockKey(), order, none,
                                                     KelmarDoc::arRead)),
         false, 4, store->GetDocumentIndex(Def(u"DOC"), Deed(2), BlockKey(), none, order, KelmarDoc::arRead)},
        {"position by title in the table",
         Info(MakeKind<R::GetDocumentIndex::Request>(c, Textura::LightStringT<char16_t>(u"KNS_DEEDS"),
                                                     Deed(2), BlockKey(), order, none, KelmarDoc::arRead)),
         false, 4,
         store->GetDocumentIndex(Textura::LightStringT<char16_t>(u"KNS_DEEDS"), Deed(2), BlockKey(), none,
                                 order, KelmarDoc::arRead)},
        {"position of a partial title",
         Info(MakeKind<R::GetDocumentIndexByPartialCompare::Request>(
             c, WStr(u"KNS_DEEDS"), WStr(u"DOCTITLE"), WStr(u"deed 3"), order, none, KelmarDoc::arRead,
             WStr(u"DOCKEY"), false)),
         false, 5,
         store->GetDocumentIndexByPartialCompareIC(Textura::LightStringT<char16_t>(u"KNS_DEEDS"),
                                                   WStr(u"DOCTITLE"), WStr(u"deed 3"), none, order,
                                                   KelmarDoc::arRead, WStr(u"DOCKEY"), false)},
    };
    // The loop variable hides the connection pointer of the same name; outside the loop that name
    // means the connection again, as the requests further down need it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.request->Execute(true));
        // The existence answers as a boolean, the others as numbers.
        const int read = c.boolean ? c.request->GetValueAsBool() : c.request->GetValueAsInt();
        EXPECT_EQ(c.value, read) << Narrow(c.request->GetValue());
        // Compared with both numbers: the fixed one catches an error that client and store share,
        // the store's one catches a difference between the two ways of asking.
        EXPECT_EQ(c.storeValue, read);
    }

    Holdwell::CoPtrC<KelmarDef::IDocumentDef> deeds;
    // Fatal on failure, because the query below is built on this definition and would otherwise
    // get a null one.
    ASSERT_TRUE(definitions->FindDocumentDef(u"DOC", deeds));
    const Holdwell::AutoPtrC<KelmarDoc::DocumentQuery> query(new KelmarDoc::DocumentSelectQuery(
        deeds, tens, order, KelmarDoc::arRead, KelmarDoc::DocAdditionCriterionEnum(0)));
    // Here the condition, order and access right travel inside one query object instead of as
    // separate arguments. The same object is then put to the store, so both counts answer the same
    // question, and the filter again leaves 4.
    const auto countEx = MakeKind<R::GetDocumentCountEx::Request>(c, query);
    EXPECT_TRUE(countEx->Execute(true));
    EXPECT_EQ(4, countEx->GetDocumentCount());
    EXPECT_EQ(store->GetDocumentCount(*query), countEx->GetDocumentCount());

    // The key numbers are padded with zeros, so their text order is their number order. The filter
    // leaves 1, 10, 11 and 12, and the largest is still 12. A type without documents yields a key
    // with empty text and a successful request, not an error.
    const struct
    {
        const char* name;
        Holdwell::AutoPtr<R::GetDocumentKey::RequestBase> request;
        std::string key;
    } keys[] = {
        {"smallest", MakeKind<R::GetDocumentKey::RequestMin>(c, WStr(u"DOC"), none), "DOC     00000001"},
        {"largest", MakeKind<R::GetDocumentKey::RequestMax>(c, WStr(u"DOC"), none), "DOC     00000012"},
        {"largest, filtered", MakeKind<R::GetDocumentKey::RequestMax>(c, WStr(u"DOC"), tens),
         "DOC     00000012"},
        {"smallest of no documents", MakeKind<R::GetDocumentKey::RequestMin>(c, WStr(u"NOTE"), none), ""},
        {"largest of no documents", MakeKind<R::GetDocumentKey::RequestMax>(c, WStr(u"NOTE"), none), ""},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        EXPECT_TRUE(k.request->Execute(true));
        EXPECT_EQ(k.key, Narrow(k.request->GetDocKey().GetText()));
    }
    EXPECT_TRUE(kim->IsOpen());
}

// What the server refuses reaches the caller with the server's code and text, and the
// connection stays open for the next request.
TEST_F(EndToEnd, RefusalsCarryTheServersCodeAndTextAndLeaveTheConnectionOpen)
{
    const FilterPtrC none;
    const NetConnection* c = kim.Get();
    // Three requests of different kinds name the same unknown type and are expected to bring back
    // this one text, so the refusal does not depend on the kind of request.
    const std::string noType = "The document definition 'NOTA' was not found in the definition file.";
    // The requests are held by their common base, so one loop serves them all. The batch row goes
    // over bauer's connection and the others over kim's, which is why the loop asks each request
    // for its own connection.
    const struct
    {
        const char* name;
        Holdwell::AutoPtr<ClientRequest> request;
        int code;
        std::string message;
    } cases[] = {
        {"existence in an unknown type", MakeKind<R::DocumentExists::Request>(c, WStr(u"NOTA"), Deed(3)), 4,
         noType},
        {"count of an unknown type",
         MakeKind<R::GetDocumentCount::Request>(c, WStr(u"NOTA"), none, KelmarDoc::arRead), 4, noType},
        {"smallest key of an unknown type", MakeKind<R::GetDocumentKey::RequestMin>(c, WStr(u"NOTA"), none),
         4, noType},
        // The store's batch takes no read-only lock: its assertion comes back as the
        // server's failure.
        {"read-only lock of a batch",
         MakeKind<R::ChangeDocumentLockState::Request>(bauer.Get(), KelmarDoc::lsReadOnly, false, kAll, none),
         4,
         KelmarTest::AssertionHead("m_LockState == KelmarDoc::lsNoReadWrite") +
             "source\\kelmardb_documentlockstateprocessor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Executes the request and takes the exception information out of whatever it raises. A
        // request that raises nothing gives a null result, and the fatal check after it stops
        // before that is read.
        const Faulter::ExceptionInfoPtr raised = KelmarTest::Raised([&] { c.request->Execute(true); });
        ASSERT_TRUE(raised);
        EXPECT_EQ(c.code, KelmarTest::CodeOf(raised));
        // An assertion's text goes on with a LINE= part that changes with the source, so the
        // comparison ends before it. Where the mark is absent, find returns npos and substr keeps
        // the whole text: the messages about the unknown type are compared in full.
        EXPECT_EQ(c.message, Message(raised).substr(0, Message(raised).find("\r\nLINE=")));
        // The code is kept in the request as well as in the exception, and both must agree.
        EXPECT_EQ(c.code, c.request->_GetErrorCode());
        EXPECT_TRUE(c.request->GetConnection()->IsOpen());
    }
    // An open connection alone would not show that it is still usable. This request goes over the
    // same connection that has just carried three refusals, and its right answer shows that no
    // remainder of them is left to be read.
    const auto exists = MakeKind<R::DocumentExists::Request>(kim.Get(), WStr(u"DOC"), Deed(3));
    EXPECT_TRUE(exists->Execute(true));
    EXPECT_TRUE(exists->GetValueAsBool());
}

// ---- access information, lock state, status and clients -------------------------------

TEST_F(EndToEnd, AccessInformationReadsTheLockOfAnotherClient)
{
    otto = Open("otto", "otto");
    // The lock state is sent by the name of the enumerator and not by its number. The lock must
    // belong to a user other than kim, so that her request reports somebody else's lock.
    const auto lock =
        MakeKind<PlainRequest>(otto.Get(), "SetDocumentLock", u"SetDocumentLock",
                               Attributes{{u"Key", Deed(4).GetText()}, {u"LockState", WStr(u"lsReadOnly")}});
    ASSERT_TRUE(lock->Execute(true));
    // The lock is read back from the store first. This proves that it was really set, and it gives
    // the creation date for the table below, which could not be written down in advance.
    KelmarDoc::DocumentLockInfo stored;
    Store()->GetDocumentLockInfo(Def(u"DOC"), Deed(4), stored);
    ASSERT_EQ(KelmarDoc::lsReadOnly, stored.GetLockState());

    // A free deed has no holder: its user is empty and its date 0. Both rows are read over kim's
    // connection, so a value left over from the locked deed would show in the second.
    const struct
    {
        const char* name;
        DocKey key;
        KelmarDoc::EnumLockState state;
        std::string user;
        long long date;
    } cases[] = {
        {"locked by otto", Deed(4), KelmarDoc::lsReadOnly, "U-OTTO", stored.GetCreationDate().GetValue()},
        {"free", Deed(5), KelmarDoc::lsFree, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto info = MakeKind<R::GetDocumentAccessInfo::Request>(kim.Get(), c.key);
        EXPECT_TRUE(info->Execute(true));
        KelmarDoc::DocumentLockInfo read;
        info->GetLockInfo(read);
        EXPECT_EQ(c.state, read.GetLockState());
        EXPECT_EQ(c.user, Narrow(read.GetUserID().Get()));
        EXPECT_EQ(c.date, read.GetCreationDate().GetValue());
        // Fatal on failure, as the following lines go through this pointer.
        ASSERT_FALSE(info->GetPermissions().IsNull());
        // The permissions name the document they are for; the check makes sure that they belong to
        // the key asked about.
        EXPECT_EQ(Narrow(c.key.GetText()), Narrow(info->GetPermissions()->GetKey().GetText()));
        EXPECT_TRUE(info->GetPermissions()->CanRead());
    }
    // Without this the date comparison above could pass with 0 on both sides and show nothing.
    EXPECT_NE(0, cases[0].date) << "the lock has its date";
}

TEST_F(EndToEnd, TheAdministratorsBatchChangesShowInTheLockAndStatusOfEveryDeed)
{
    // The three requests are only built here and run later in the order of the table. They belong
    // to bauer, while the results are read over kim's connection and from the store.
    const auto lockAll = MakeKind<R::ChangeDocumentLockState::Request>(bauer.Get(), KelmarDoc::lsNoReadWrite,
                                                                       false, kAll, FilterPtrC());
    const auto reviewAll = MakeKind<R::ChangeDocumentStatus::Request>(bauer.Get(), KelmarDoc::dsReviewed,
                                                                      false, false, kAll, FilterPtrC());
    // Deeds 1 and 10 to 12.
    const auto publishTens = MakeKind<R::ChangeDocumentStatus::Request>(
        bauer.Get(), KelmarDoc::dsPublished, false, false, kAll, FilterOf(u"DOCTITLE LIKE 'Deed 1%'"));
    // The order of the rows matters: the first batch sets all twelve deeds to reviewed and the
    // second sets four of them to published. The other way round, the later check of deeds 1 and
    // 10 to 12 would fail. The counters come as functions because they can be read only after
    // Execute, and the two request classes are used here through a base without them.
    const struct
    {
        const char* name;
        ClientRequest* request;
        std::function<int()> processed;
        std::function<int()> problematic;
        int count;
    } batches[] = {
        {"status", reviewAll.Get(), [&] { return reviewAll->GetProcessedCount(); },
         [&] { return reviewAll->GetProblematicCount(); }, 12},
        {"status, filtered", publishTens.Get(), [&] { return publishTens->GetProcessedCount(); },
         [&] { return publishTens->GetProblematicCount(); }, 4},
        {"lock state", lockAll.Get(), [&] { return lockAll->GetProcessedCount(); },
         [&] { return lockAll->GetProblematicCount(); }, 12},
    };
    for (const auto& b : batches) {
        SCOPED_TRACE(b.name);
        EXPECT_TRUE(b.request->Execute(true));
        EXPECT_EQ(b.count, b.processed());
        EXPECT_EQ(0, b.problematic());
    }
    // A key without document is answered as a new one.
    const auto unstored = MakeKind<R::GetDocumentStatus::Request>(kim.Get(), Deed(99));
    EXPECT_TRUE(unstored->Execute(true));
    EXPECT_TRUE(unstored->IsStatusReceived());
    EXPECT_EQ(KelmarDoc::dsNew, unstored->GetStatus());
    // Each deed is asked for singly, because the counts of a batch do not tell which deeds it
    // changed. The lock that bauer's batch set keeps kim from neither the access information nor
    // the status.
    for (int i = 1; i <= 12; ++i) {
        SCOPED_TRACE(i);
        const auto info = MakeKind<R::GetDocumentAccessInfo::Request>(kim.Get(), Deed(i));
        EXPECT_TRUE(info->Execute(true));
        KelmarDoc::DocumentLockInfo read;
        info->GetLockInfo(read);
        EXPECT_EQ(KelmarDoc::lsNoReadWrite, read.GetLockState());
        const auto status = MakeKind<R::GetDocumentStatus::Request>(kim.Get(), Deed(i));
        EXPECT_TRUE(status->Execute(true));
        EXPECT_TRUE(status->IsStatusReceived());
        // The titles of deeds 1, 10, 11 and 12 begin with "Deed 1", so these were published by the
        // filtered batch. Deeds 2 to 9 keep the status of the first one.
        const KelmarDoc::DocumentStatusEnum expected =
            i == 1 || i >= 10 ? KelmarDoc::dsPublished : KelmarDoc::dsReviewed;
        EXPECT_EQ(expected, status->GetStatus());
        EXPECT_EQ(expected, Store()->GetDocumentStatus(Deed(i)));
    }
}

// A user who is no administrator changes only the deeds he may write: kim may only
// read deed 5, which both batches leave as it was and name in their logs; her
// connection stays open.
TEST_F(EndToEnd, AnOrdinaryUsersBatchChangeLeavesADeedItMayNotWriteAndTheConnectionStaysOpen)
{
    // Written straight into the table while the server is running, and before either batch, so
    // that both meet the restriction. The key must be spelt in its padded form.
    server.Execute("INSERT INTO DOCUMENT_PERMISSIONS2 VALUES ('DOC     00000005', 0, 'U-KIM', 1)");
    const auto lockAll = MakeKind<R::ChangeDocumentLockState::Request>(kim.Get(), KelmarDoc::lsNoReadWrite,
                                                                       false, kAll, FilterPtrC());
    const auto reviewAll = MakeKind<R::ChangeDocumentStatus::Request>(kim.Get(), KelmarDoc::dsReviewed, false,
                                                                      false, kAll, FilterPtrC());
    // The whole log of a batch: one line for the refused deed, with two tabs after the key and a
    // line end. It is compared for equality, so an entry for any of the eleven changed deeds would
    // fail the test. Both batches need the right to write and give the same text.
    const std::string refused =
        "'DOC     00000005'\t\t[ERROR]: User 'kim' has no permissions to write into DOC-document with key "
        "'DOC     00000005'.\r\n";
    // The log is fetched through a function like the counters, since it is filled only by the
    // execution. Both requests run over kim's connection, one after the other.
    const struct
    {
        const char* name;
        ClientRequest* request;
        std::function<int()> processed;
        std::function<int()> problematic;
        std::function<WStr()> log;
    } batches[] = {
        {"status", reviewAll.Get(), [&] { return reviewAll->GetProcessedCount(); },
         [&] { return reviewAll->GetProblematicCount(); }, [&] { return reviewAll->GetLogMessage(); }},
        {"lock state", lockAll.Get(), [&] { return lockAll->GetProcessedCount(); },
         [&] { return lockAll->GetProblematicCount(); }, [&] { return lockAll->GetLogMessage(); }},
    };
    for (const auto& b : batches) {
        SCOPED_TRACE(b.name);
        EXPECT_TRUE(b.request->Execute(true));
        // Processed counts the deeds the batch went through, not those it changed: 12 with the
        // refused one among them, of which 1 is problematic, so 11 were changed.
        EXPECT_EQ(12, b.processed());
        EXPECT_EQ(1, b.problematic());
        EXPECT_EQ(refused, Narrow(b.log()));
        EXPECT_TRUE(kim->IsOpen());
    }
    // Deed 5 still has the status it was stored with. The deeds after it are reviewed, so the
    // refusal did not end the batch halfway.
    for (int i = 1; i <= 12; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(i == 5 ? KelmarDoc::dsNew : KelmarDoc::dsReviewed, Store()->GetDocumentStatus(Deed(i)));
    }
    // The lock column is read with plain SQL, where 0 is the value labelled "Free" in the
    // definitions. Exactly one row may be left: a further one would be a deed the batch missed,
    // none would mean that deed 5 was locked after all.
    EXPECT_EQ(server.Rows("SELECT DOCKEY FROM KNS_DEEDS WHERE LOCKSTATE = 0"),
              std::vector<std::string>{"DOC     00000005"});
}

TEST_F(EndToEnd, TheClientsOfADocumentAreTheUsersRegisteredForIt)
{
    otto = Open("otto", "otto");
    // The registrations come from two users with different client types on the same deed, so that
    // the type in the later question has something to separate. They are fatal on failure, because
    // the table would make no sense without them.
    ASSERT_TRUE(
        MakeKind<PlainRequest>(otto.Get(), "RegisterDocumentClient", u"Document",
                               Attributes{{u"Key", Deed(5).GetText()}, {u"ClientType", WStr(u"dctEdit")}})
            ->Execute(true));
    ASSERT_TRUE(
        MakeKind<PlainRequest>(bauer.Get(), "RegisterDocumentClient", u"Document",
                               Attributes{{u"Key", Deed(5).GetText()}, {u"ClientType", WStr(u"dctReadOnly")}})
            ->Execute(true));
    // Asking for a single type gives only its own user, dctAny gives both, and a deed nobody
    // registered for gives an empty list with the request still succeeding. The expected users are
    // written in sorted order, since the answer is sorted before the comparison.
    const struct
    {
        DocKey key;
        KelmarDoc::DocumentClientType type;
        std::vector<std::string> users;
    } cases[] = {
        {Deed(5), KelmarDoc::dctEdit, {"U-OTTO"}},
        {Deed(5), KelmarDoc::dctReadOnly, {"U-BAUER"}},
        {Deed(5), KelmarDoc::dctAny, {"U-BAUER", "U-OTTO"}},
        {Deed(6), KelmarDoc::dctEdit, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.key.GetText()) + " " + std::to_string(c.type));
        const auto clients = MakeKind<R::GetDocumentClients::Request>(kim.Get(), c.key, c.type);
        EXPECT_TRUE(clients->Execute(true));
        std::vector<std::string> users;
        // Walks the iterator to its end; for a deed without clients it is at the end from the
        // start and the list stays empty.
        for (auto it = clients->GetUserIDs(); !it.AtEnd(); it.Next())
            users.push_back(Narrow(it.c_At().Get()));
        // The server lists the clients in no particular order.
        std::sort(users.begin(), users.end());
        EXPECT_EQ(c.users, users);
    }
}

// ---- the downloads ------------------------------------------------------------------------

// A journal's entries, "Save <key>" a save.
class Recorder : public Holdwell::UnknownImplBase, public KelmarDoc::IDataLogReaderEvents
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    // The session is taken over here and handed out again by GetSession when the reader asks for
    // it.
    explicit Recorder(Holdwell::AutoPtr<KelmarDoc::Session> session) : m_pSession(std::move(session)) {}

    // The arguments are dropped: a status entry is for a key range and has no single document to
    // name.
    void ChangeDocumentStatus(const KelmarDoc::KeyRange&, KelmarDoc::DocumentStatusEnum, bool,
                              const Holdwell::CoPtrC<Askwell::IFilter>&) override
    {
        lines.push_back("Status");
    }
    void DeleteDocument(const KelmarDef::DocKey& key) override
    {
        lines.push_back("Delete " + Narrow(key.GetText()));
    }
    // Errors go into the same list as the entries. They do not stop the reading from here, but
    // they appear in the text the test prints when it misses its save.
    void Error(int line, int, const WStr& message) override
    {
        lines.push_back("Error " + std::to_string(line) + " " + Narrow(message));
    }
    Holdwell::AutoPtr<KelmarDoc::Session> GetSession() override { return m_pSession; }
    // Like the timestamps, connection definitions and warnings below, progress is passed over, so
    // the list holds only document entries and errors.
    void Progress(std::uint64_t, std::uint64_t, std::uint64_t) override {}
    // Only the key is noted. The document is not saved again, so reading the journal through this
    // class leaves the store as it was.
    void SaveDocument(Holdwell::AutoPtr<KelmarDoc::PersistentDocument> document, KelmarDoc::EnumLockState,
                      const WStr&) override
    {
        lines.push_back("Save " + Narrow(document->GetKey().GetText()));
    }
    void SetDocumentLock(const KelmarDef::DocKey& key, KelmarDoc::EnumLockState, const WStr&) override
    {
        lines.push_back("Lock " + Narrow(key.GetText()));
    }
    void SetTimestamp(const Chronel::DateTime&) override {}
    void VerifyConnectionDef(const WStr&) override {}
    void Warning(int, int, const WStr&) override {}

    // In the order in which the reader reports the entries.
    std::vector<std::string> lines;

protected:
    // Answers for the events interface and, for any other one, sets the result to null before
    // returning E_NOINTERFACE, as COM demands; a caller must not find an old pointer there.
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarDoc::IDataLogReaderEvents>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    Holdwell::AutoPtr<KelmarDoc::Session> m_pSession;
};

TEST_F(EndToEnd, TheDataLogHoldsTheServersSaveAndAnAtOnceSecondDownloadIsUpToDate)
{
    // One more save after those of the fixture, under a key that no other step uses, so that its
    // entry can be recognised.
    Store(Deed(20), "Deed 20 of the mill");
    const auto target = Streams::DynamicMemWriteStream::Create();
    // A default time means that there was no download before. The answer brings the time of the
    // server's state, which must be passed back in the next request for the server to see what the
    // client already has.
    const auto download = MakeKind<R::DownloadDataLog::Request>(kim.Get(), Chronel::DateTime(),
                                                                Streams::IWriteStreamPtr(target));
    ASSERT_TRUE(download->Execute(true));
    EXPECT_TRUE(download->IsReceived());
    EXPECT_GT(download->GetNewSyncTime().GetValue(), 0);
    ASSERT_GT(target->GetByteSize(), 0);

    // The journal arrives in a memory stream, but the reader takes the name of a file, so the
    // bytes are written out first. The length is given explicitly, because the data need not end
    // with a zero.
    const fs::path file = server.FolderPath("downloaded.xml");
    KelmarTest::WriteFile(file,
                          std::string(target->GetData(), static_cast<std::size_t>(target->GetByteSize())));
    const Holdwell::CoPtr<Recorder> recorder(new Holdwell::UnknownImplT<Recorder>(session));
    {
        // The reader works with the session handed out by the recorder, so the thread needs a
        // database connection of that session while it reads. The block gives it back before the
        // second download.
        const Tablora::ReserveConnectionForThread reservation(
            session->GetServices()->GetService<Tablora::IConnectionProvider>());
        const Holdwell::CoPtr<KelmarDoc::IDataLogReader> reader = KelmarDoc::CreateDataLogReader();
        // The events must be set before Read, which reports to them while it goes through the
        // file.
        reader->SetEvents(Holdwell::CoPtr<KelmarDoc::IDataLogReaderEvents>(recorder), true);
        reader->Read(Wide(file.string()));
    }
    const std::vector<std::string>& lines = recorder->lines;
    // Searched for and not compared as a whole, since other entries, such as those of the
    // fixture's twelve deeds, may stand beside it.
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "Save DOC     00000020"))
        << ::testing::PrintToString(lines);

    // Same stream, but with the time the first answer gave. With nothing saved in between, the
    // request succeeds without receiving anything, and the unchanged size shows that no byte was
    // added to the stream.
    const auto again = MakeKind<R::DownloadDataLog::Request>(kim.Get(), download->GetNewSyncTime(),
                                                             Streams::IWriteStreamPtr(target));
    const int size = target->GetByteSize();
    EXPECT_TRUE(again->Execute(true));
    EXPECT_FALSE(again->IsReceived());
    EXPECT_EQ(size, target->GetByteSize());
}

TEST_F(EndToEnd, TheDefinitionSetReplacesAnOutdatedCopyOfItsNameOnly)
{
    // The content is read from the server's own file, so the test compares bytes and does not
    // depend on how the definitions are formatted.
    const std::string served = KelmarTest::ReadFile(server.DefinitionFile());
    const WStr servedName = Wide(server.DefinitionFile().string());
    fs::create_directories(server.FolderPath("client"));
    // The copy bears the file name of the server's definitions, the other file in the same folder
    // does not. The folder "fresh" is created without a file in it.
    const fs::path copy = server.FolderPath("client") / server.DefinitionFile().filename();
    const fs::path other = server.FolderPath("client/other.xml");
    fs::create_directories(server.FolderPath("fresh"));
    const fs::path fresh = server.FolderPath("fresh") / server.DefinitionFile().filename();
    for (const fs::path& path : {copy, other}) {
        KelmarTest::WriteFile(path, "<old/>");
        // A file just written would be newer than the server's and would not count as outdated.
        // Setting both a day before the server's file makes them old, so the file of another name
        // is spared for its name and not for its age.
        fs::last_write_time(path, fs::last_write_time(server.DefinitionFile()) - std::chrono::hours(24));
    }
    // The rows depend on each other: the second finds the copy as the first has just replaced it,
    // and expects it to be left alone. Do not reorder them.
    const struct
    {
        const char* name;
        fs::path local;
        bool replaced;
        std::string content;
    } cases[] = {
        {"an outdated copy", copy, true, served},
        {"at once again", copy, false, served},
        {"a file of another name", other, false, "<old/>"},
        {"no copy yet", fresh, true, served},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto download = MakeKind<R::DownloadDefinitionSet::Request>(kim.Get(), Wide(c.local.string()));
        EXPECT_TRUE(download->Execute(true));
        EXPECT_EQ(c.replaced, download->IsReplaced());
        // Read in every case, so a file reported as not replaced must also have kept its content.
        EXPECT_EQ(c.content, KelmarTest::ReadFile(c.local));
        if (c.replaced) {
            // The new local file carries the time of the server's file and not that of the
            // download. A copy dated otherwise could not be compared with the server's file by
            // time later on.
            EXPECT_EQ(Pathwise::GetFileLastWriteTime(servedName).GetValue(),
                      Pathwise::GetFileLastWriteTime(Wide(c.local.string())).GetValue());
        }
    }
    // The folder must hold the two files it began with and nothing else, whatever names a download
    // uses on the way. The names are sorted because a directory is listed in no fixed order.
    EXPECT_EQ((std::vector<std::string>{"defs.xml", "other.xml"}), [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(server.FolderPath("client")))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }()) << "no temporary file left";
}

// ---- field values and indexes ----------------------------------------------------------

TEST_F(EndToEnd, FieldValuesAreTheListsTheStoreGivesForTheFieldAndLanguage)
{
    // Looked up by the path of segment and field. The fatal check follows because each row of the
    // table passes this definition on.
    const Holdwell::AutoPtrC<KelmarDef::FieldDef> kind = KelmarDef::GetFieldDef(definitions, u"DOC/KIND");
    ASSERT_FALSE(kind.IsNull());
    const auto texts = [](const vosk::ArrayT<WStr>& list) {
        std::vector<std::string> out;
        for (int i = 0; i < list.Count(); ++i)
            out.push_back(Narrow(list[i]));
        return out;
    };
    // The values follow RANK: charter 1, map 2, letter 3. The condition RANK > 1 takes away the
    // first and keeps the order of the rest. KIND has a list source for 0x409 only, so 0x407 has
    // nothing to give: the result is false and the lists are empty, but the request itself
    // succeeds.
    const struct
    {
        const char* name;
        int lcid;
        Holdwell::CoPtrC<Askwell::IQuery> query;
        std::vector<std::string> values;
    } cases[] = {
        {"English", 0x409, {}, {"charter", "map", "letter"}},
        {"English, above the first rank",
         0x409,
         Holdwell::CoPtrC<Askwell::IQuery>(Askwell::SQLQuery::Create(u"RANK > 1")),
         {"map", "letter"}},
        {"a language without list", 0x407, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vosk::ArrayT<WStr> values, defaults, keys;
        // The store fills three lists in one call. Of these only the values are also written out
        // in the table; the defaults and primary keys are checked by comparing the client's answer
        // with the store's.
        const bool stored = session->GetFieldValues(kind, static_cast<unsigned long>(c.lcid), values,
                                                    defaults, keys, c.query);
        const auto request = MakeKind<R::FieldValues::Request>(kim.Get(), kind, c.lcid, c.query);
        EXPECT_TRUE(request->Execute(true));
        EXPECT_EQ(stored, request->GetResult());
        EXPECT_EQ(!c.values.empty(), request->GetResult());
        EXPECT_EQ(c.values, texts(request->GetValues()));
        EXPECT_EQ(texts(values), texts(request->GetValues()));
        EXPECT_EQ(texts(defaults), texts(request->GetDefaultValues()));
        EXPECT_EQ(texts(keys), texts(request->GetPrimaryKeys()));
    }
}

TEST_F(EndToEnd, DiscoverIndexesGivesTheServersIndexesAndClosingOneSucceeds)
{
    const Holdwell::CoPtr<KelmarNetSrv::IServerIndexService> indexes(
        server.Server().GetSession()->GetServices()->GetService<KelmarNetSrv::IServerIndexService>());
    ASSERT_FALSE(indexes.IsNull());
    // Both entries use the index definition "Main", so the ID alone tells them apart. The second
    // has an empty description, to see that it comes back empty and does not disturb the fields
    // beside it. Each gets a file name of its own in the server's folder.
    for (const auto& [id, description] : {std::pair{u"Main", u"Main index"}, std::pair{u"Second", u""}})
        indexes->SyncRemoteIndexDefinition(
            Holdwell::CoPtr<KelmarIdx::IRemoteIndexProxy>(
                KelmarIdx::RemoteIndexProxy::Create(WStr(id), WStr(u"Main"), WStr(description), true)),
            Wide(server.FolderPath(Narrow(WStr(id)) + ".kix").string()));

    // The request is given the address of this array and fills it while executing. It is declared
    // before the request and so outlives it.
    R::DiscoverIndexes::Request::Proxies proxies;
    const auto discover = MakeKind<R::DiscoverIndexes::Request>(kim.Get(), &proxies);
    ASSERT_TRUE(discover->Execute(true));
    std::vector<std::string> read;
    // The quotation marks keep an empty description visible: the second entry reads "Second Main
    // ''".
    for (int i = 0; i < proxies.Count(); ++i)
        read.push_back(Narrow(proxies[i]->GetID()) + " " + Narrow(proxies[i]->GetIndexDefID()) + " '" +
                       Narrow(proxies[i]->GetDescription()) + "'");
    EXPECT_EQ((std::vector<std::string>{"Main Main 'Main index'", "Second Main ''"}), read);

    // The index is closed by its ID. This test has not opened it through the client beforehand,
    // and the server still answers without an error.
    const auto close = MakeKind<R::CloseIndex::Request>(kim.Get(), WStr(u"Main"));
    EXPECT_TRUE(close->Execute(true));
    EXPECT_EQ(0, close->_GetErrorCode());
    EXPECT_TRUE(kim->IsOpen());
}

// ---- the default word lists ---------------------------------------------------------------

using Words = std::vector<std::u16string>;

// Works for any word table with this kind of iterator. The words are taken with their length and
// sorted by UTF-16 units, as the table's own order cannot be relied on: "das", "der", then the
// word with U+00FC, which comes after all plain letters.
template <class Table>
Words SortedWords(const Table& table)
{
    Words out;
    for (auto it = table.GetFirst(); !it.AtEnd(); it.Next())
        out.emplace_back(it.cref_At().c_str(), static_cast<std::size_t>(it.cref_At().Length()));
    std::sort(out.begin(), out.end());
    return out;
}

// One text a ring, "R1: Lutetia Paris", rings and words sorted: a set keeps them hashed.
Words SortedRings(const KelmarIdx::SynonymSetPtr& set)
{
    vosk::ArrayT<KelmarIdx::SynonymRingPtr> rings;
    set->GetRings(rings);
    Words out;
    for (int i = 0; i < rings.Count(); ++i) {
        vosk::ArrayT<WStr> synonyms;
        rings[i]->GetSynonyms(synonyms);
        // The words are sorted within the ring before they are joined, so the file's "Paris",
        // "Lutetia" becomes "R1: Lutetia Paris". A ring without words would give just its ID and
        // the colon.
        Words words;
        for (int j = 0; j < synonyms.Count(); ++j)
            words.emplace_back(synonyms[j].c_str(), static_cast<std::size_t>(synonyms[j].Length()));
        std::sort(words.begin(), words.end());
        std::u16string ring(rings[i]->GetID().c_str(), static_cast<std::size_t>(rings[i]->GetID().Length()));
        ring += u":";
        for (const std::u16string& word : words)
            ring += u" " + word;
        out.push_back(ring);
    }
    // Each text begins with the ring's ID, so this orders the rings by ID.
    std::sort(out.begin(), out.end());
    return out;
}

// The server reads its three lists from files of the fixture's folder; each list the
// server has reaches the client as its file holds it, no file is an empty list, and a
// file the server's list reader refuses fails the client's request with that reader's
// own text under code 4, the connection staying usable.
TEST_F(EndToEnd, TheDefaultWordListsAreTheServersFilesAsItsListReadersReadThem)
{
    // One value picks the file name, the request and the reader, so the three lambdas below must
    // treat each list alike.
    enum class List
    {
        stop,
        positive,
        synonyms
    };
    const fs::path folder = server.FolderPath("lists");
    fs::create_directories(folder);
    // The single source of the names: the server, the writing of a case's file and the local
    // reader all use it. The texts compared later may contain the file name, so the spelling must
    // be the same everywhere.
    const auto path = [&](List list) {
        return folder / (list == List::stop       ? "stop.xml"
                         : list == List::positive ? "positive.xml"
                                                  : "synonyms.xml");
    };
    // The names are set once, while the files behind them change from case to case. Each request
    // must therefore see the file as it is at that moment, also when there is none.
    server.Server().SetStopWordsFileName(Wide(path(List::stop).string()));
    server.Server().SetPositiveWordsFileName(Wide(path(List::positive).string()));
    server.Server().SetSynonymSetFileName(Wide(path(List::synonyms).string()));

    // The list as the client reads it from the server, or the text and code it raises.
    const auto fetch = [&](List list, std::string& raised, int& code) {
        Words read;
        raised.clear();
        code = 0;
        // The words are taken only after the request has succeeded and inside the same try block;
        // after a refusal the list stays empty, which is what the refused cases expect. Only the
        // client's informative exceptions are caught, so one of another kind still fails the test.
        const auto run = [&](ClientRequest& request, const std::function<void()>& take) {
            try {
                EXPECT_TRUE(request.Execute(true));
                take();
            } catch (const Faulter::InformativeException& e) {
                raised = Message(e.GetExceptionInfo());
                code = KelmarTest::CodeOf(e.GetExceptionInfo());
                EXPECT_EQ(code, request._GetErrorCode());
            }
        };
        if (list == List::synonyms) {
            // The synonym request fills a set that the caller supplies, whereas the two word
            // requests bring their own table.
            const KelmarIdx::SynonymSetPtr set(new KelmarIdx::SynonymSet(false));
            const auto request = MakeKind<R::GetDefaultSynonymSet::Request>(kim.Get(), set);
            run(*request, [&] { read = SortedRings(request->GetSynonymSet()); });
        } else if (list == List::stop) {
            const auto request = MakeKind<R::GetDefaultStopWords::Request>(kim.Get());
            run(*request, [&] { read = SortedWords(request->GetWords()); });
        } else {
            const auto request = MakeKind<R::GetDefaultPositiveWords::Request>(kim.Get());
            run(*request, [&] { read = SortedWords(request->GetWords()); });
        }
        return read;
    };
    // The text the list's own reader raises for the file.
    const auto readerText = [&](List list) {
        // Reads the same file here in the test, without the server. That gives the expected text
        // of a refusal without writing the reader's wording into the test.
        const WStr name = Wide(path(list).string());
        return KelmarTest::RaisedText([&] {
            if (list == List::synonyms) {
                KelmarIdx::XMLSynonymSetReader(false).ReadFromURL(
                    name, KelmarIdx::SynonymSetPtr(new KelmarIdx::SynonymSet(false)));
            } else {
                vosk::ArrayT<WStr> words;
                // The readers hand over each word through an inserter. The words collected here
                // are thrown away; only the exception counts.
                const KelmarIdx::WordInserter into{vosk::ArrayInserterT<WStr>(&words)};
                if (list == List::stop)
                    KelmarIdx::XMLStopWordsReader(false).ReadFromURL(name, into);
                else
                    KelmarIdx::XMLPositiveWordsReader(false).ReadFromURL(name, into);
            }
        });
    };

    const std::string ns = " xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\"";
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // The bytes C3 BC are U+00FC in UTF-8. The literal is broken after them because a hexadecimal
    // escape runs on as long as hex digits follow and would swallow the "be" of "ber". In the last
    // row "Paris" and "paris" stand in two rings and are refused, so the reader takes words that
    // differ only in case as the same word.
    const struct
    {
        const char* name;
        List list;
        std::optional<std::string> file; // none: no file of that name
        // In the sorted form that SortedWords and SortedRings produce, not in the order of the
        // file. It stays empty for a refused file.
        Words read;
        bool refused;
    } cases[] = {
        {"stop words",
         List::stop,
         head + "<kx:StopWordSet" + ns +
             "><kx:StopWords><kx:StopWord Value=\"der\"/><kx:StopWord Value=\"\xC3\xBC"
             "ber\"/>"
             "<kx:StopWord Value=\"das\"/></kx:StopWords></kx:StopWordSet>",
         {u"das", u"der", u"\u00FCber"},
         false},
        {"positive words",
         List::positive,
         head + "<kx:PositiveWordSet" + ns +
             "><kx:PositiveWords><kx:PositiveWord Value=\"C++\"/><kx:PositiveWord Value=\"IBM\"/>"
             "</kx:PositiveWords></kx:PositiveWordSet>",
         {u"C++", u"IBM"},
         false},
        {"synonym set",
         List::synonyms,
         head + "<kx:SynonymSet" + ns +
             " Name=\"Orte\"><kx:SynonymRing ID=\"R1\"><kx:SynonymWord Value=\"Paris\"/>"
             "<kx:SynonymWord Value=\"Lutetia\"/></kx:SynonymRing><kx:SynonymRing ID=\"R2\">"
             "<kx:SynonymWord Value=\"Wien\"/><kx:SynonymWord Value=\"Vindobona\"/></kx:SynonymRing>"
             "</kx:SynonymSet>",
         {u"R1: Lutetia Paris", u"R2: Vindobona Wien"},
         false},
        {"an empty stop-word list",
         List::stop,
         "<kx:StopWordSet" + ns + "><kx:StopWords/></kx:StopWordSet>",
         {},
         false},
        {"no stop-word file", List::stop, std::nullopt, {}, false},
        {"no positive-word file", List::positive, std::nullopt, {}, false},
        {"no synonym file", List::synonyms, std::nullopt, {}, false},
        // The server loads its list into a set, which keeps a repeated word once: the
        // client's duplicate error is for an answer that repeats one, which this server
        // never sends.
        {"a stop word twice in the file",
         List::stop,
         "<kx:StopWordSet" + ns +
             "><kx:StopWords><kx:StopWord Value=\"der\"/><kx:StopWord Value=\"die\"/>"
             "<kx:StopWord Value=\"der\"/></kx:StopWords></kx:StopWordSet>",
         {u"der", u"die"},
         false},
        {"a stop word without a value",
         List::stop,
         "<kx:StopWordSet" + ns + "><kx:StopWords><kx:StopWord/></kx:StopWords></kx:StopWordSet>",
         {},
         true},
        {"a positive-word file cut short",
         List::positive,
         "<kx:PositiveWordSet" + ns + "><kx:PositiveWords></kx:Positive",
         {},
         true},
        {"a word in two synonym rings",
         List::synonyms,
         "<kx:SynonymSet" + ns +
             "><kx:SynonymRing ID=\"R1\"><kx:SynonymWord Value=\"Paris\"/></kx:SynonymRing>"
             "<kx:SynonymRing ID=\"R2\"><kx:SynonymWord Value=\"paris\"/></kx:SynonymRing></kx:SynonymSet>",
         {},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what an earlier case left for this list. Removing a file that is not there is no
        // error, so the first case needs no exception, and the cases without a file really start
        // without one.
        fs::remove(path(c.list));
        if (c.file)
            KelmarTest::WriteFile(path(c.list), *c.file);
        std::string raised;
        int code = 0;
        const Words read = fetch(c.list, raised, code);
        EXPECT_EQ(c.read, read);
        if (c.refused) {
            // Must be asked while the faulty file still exists, that is, before it is removed
            // below.
            const std::string text = readerText(c.list);
            // Makes sure that the file is faulty for the reader itself. Otherwise the next line
            // would compare the server's answer with the mark for "nothing raised" and give a
            // misleading message.
            ASSERT_NE("<nothing raised>", text);
            EXPECT_EQ(text, raised);
            EXPECT_EQ(4, code);
            EXPECT_TRUE(kim->IsOpen());
            // The same connection goes on: with the file gone the list is empty.
            fs::remove(path(c.list));
            // The second attempt goes over the connection that has just carried the refusal. Its
            // empty list and empty error text show that neither the connection nor the server kept
            // anything of the faulty file.
            EXPECT_EQ(Words{}, fetch(c.list, raised, code));
            EXPECT_EQ("", raised);
        } else {
            EXPECT_EQ("", raised);
        }
    }
}

// ---- the batch processors of a client session ----------------------------------------------

// A client session of the user's on the server.
Holdwell::AutoPtr<KelmarNetCli::Session> ClientSession(const LoopbackKelmarServer& server,
                                                       const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& set,
                                                       const std::string& user, const std::string& password)
{
    const Holdwell::AutoPtr<KelmarNetCli::Session> client = KelmarNetCli::Session::CreateSession();
    // The definitions are given before the logon, so the session has them from its first request
    // on. It shares the set with the fixture's own session.
    client->SetDefinitionSet(set);
    KelmarDoc::ConnectionDef logon;
    logon.m_strName = Wide(user);
    logon.m_ConnString = server.ConnectionString(user, password);
    logon.m_strAuthenticationMethod = u"UserLogon";
    client->Logon(logon);
    // Not fatal, because the function has to return the session; the user's name in the message
    // tells which of the logons failed. Ending the session is left to the caller.
    EXPECT_TRUE(client->IsLoggedOn()) << user;
    return client;
}

// An administrator's processor changes every stored status of the range, an ordinary
// user's those he may write (otto may only read deed 3); both leave the connection open.
TEST_F(EndToEnd, AProcessorChangesTheStoredStatusesAnOrdinaryUsersOnlyThoseItMayWrite)
{
    // Asks over kim's own connection, so what is read comes from the server and not from anything
    // the sessions under test may have kept.
    const auto status = [&](int number) {
        const auto request = MakeKind<R::GetDocumentStatus::Request>(kim.Get(), Deed(number));
        EXPECT_TRUE(request->Execute(true));
        return request->GetStatus();
    };
    // Deed 6 lies just outside the range and must still be new afterwards, which shows that the
    // upper end is kept.
    const KelmarDoc::KeyRange five(BlockKey(u"DOC     00000001"), BlockKey(u"DOC     00000005"));
    bauer->Close(crNormal); // one logon a user
    const auto administrator = ClientSession(server, definitions, "bauer", "bauer");
    const Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor> processor =
        administrator->GetDocumentService()->CreateDocumentStatusProcessor(KelmarDoc::dsPublished, true,
                                                                           false);
    // The empty second argument means no filter, so all five deeds of the range are processed.
    processor->ProcessKeyRange(five, {});
    EXPECT_EQ(5, processor->GetProcessedCount());
    EXPECT_EQ(KelmarDoc::dsPublished, status(3));
    EXPECT_EQ(KelmarDoc::dsNew, status(6));

    // Added after the administrator's run and before otto's, whose run it restricts. The later
    // checks build on this order: deed 3 is published first and then refused to otto.
    server.Execute("INSERT INTO DOCUMENT_PERMISSIONS2 VALUES ('DOC     00000003', 0, 'U-OTTO', 1)");
    const auto user = ClientSession(server, definitions, "otto", "otto");
    const Holdwell::CoPtr<KelmarDoc::IKeyRangeProcessor> ordinary =
        user->GetDocumentService()->CreateDocumentStatusProcessor(KelmarDoc::dsUpdated, false, false);
    EXPECT_EQ(KelmarTest::RaisedTextOr([&] { ordinary->ProcessKeyRange(five, {}); }, "<none>"), "<none>");
    // All five deeds were gone through and one was refused, which leaves four changed.
    EXPECT_EQ(5, ordinary->GetProcessedCount());
    EXPECT_EQ(1, ordinary->GetProblematicCount());
    // Deed 3 keeps the status of the administrator's run, while deed 2 was changed again from
    // published to updated.
    EXPECT_EQ(KelmarDoc::dsPublished, status(3));
    EXPECT_EQ(KelmarDoc::dsUpdated, status(2));
    // Fatal on failure, because the next request is sent over this very connection.
    ASSERT_TRUE(user->GetConnection()->IsOpen());
    EXPECT_TRUE(MakeKind<R::KeepAlive::Request>(user->GetConnection().Get())->Execute(false));
    // The fixture's destructor knows nothing of these two sessions, so they are logged off here,
    // while the server is still running.
    user->Logoff();
    administrator->Logoff();
}

} // namespace
