// The body reader of the selection requests, fed request envelopes directly through a
// test response derived from its response base, for a logged-on client of a started
// server on an SQLite store: the query each body gives (shown in the query's own XML
// form), the rejections with their texts, and the checks of what a client may hand
// the server (access rights, SQL statements, table names).
#include "kelmarnetsrv_documenttesting.h"

#include <kelmarnetsrv_response_selectdocumentsbase.h>

#include <Streams_DynamicMemTypedStreams.h>
#include <ZEPT_PropertyMap.h>
#include <kelmar/testing/Raised.h>
#include <markwell_xmlwritestream.h>

namespace KelmarNetSrvTest {
namespace {

namespace Select = KelmarNetSrv::Responses::SelectDocumentsBase;

class TestSelectResponse : public Select::Response
{
public:
    TestSelectResponse(KelmarNetSrv::Server* server, KelmarNetSrv::NetClientTokenPtr token)
        : Select::Response(server, token, u"SelectDocumentProxies")
    {}
    void Execute() override {}
};

// "TestSelect" is read into a TestSelectResponse for `caller`.
class SelectReader : public KelmarNetSrv::XMLRequestReader
{
public:
    SelectReader(KelmarNetSrv::Server* server, KelmarNetSrv::NetClientTokenPtr caller)
        : XMLRequestReader(server), m_Caller(caller)
    {}
    void BeginReadRequest(KelmarNetSrv::NetClientTokenPtr token, const Vexbind::COMID& id,
                          const Textura::LightStringT<char16_t>& type) override
    {
        if (U8(type) == "TestSelect")
            BeginRead2<TestSelectResponse, Select::RequestReaderImpl>(id, token);
        else
            XMLRequestReader::BeginReadRequest(token, id, type);
    }

protected:
    bool FindCallerToken_(KelmarNetSrv::NetClientTokenPtr& token) override
    {
        token = m_Caller;
        return true;
    }

private:
    KelmarNetSrv::NetClientTokenPtr m_Caller;
};

// The query's XML, lines joined by "|" and indents dropped; "<none>" without a query.
std::string XML(const Holdwell::AutoPtr<KelmarDoc::DocumentQuery>& query)
{
    if (!query)
        return "<none>";
    const auto memory = Streams::DynamicMemTextWriteStreamT<char16_t>::Create();
    {
        Markwell::XMLWriteStream stream(Holdwell::CoPtr<Streams::TextWriteStreamT<char16_t>>(memory), false);
        query->WriteToXML(stream, ZEPT::PropertyMap());
    }
    std::string text;
    for (const char c : U8(memory->GetString())) {
        if (c == '\r' || (c == ' ' && (text.empty() || text.back() == '|')))
            continue;
        text += c == '\n' ? '|' : c;
    }
    return text;
}

class SelectionReaderTest : public ::testing::Test, public DocumentServer
{
protected:
    SelectionReaderTest() { Start(); }

    Holdwell::AutoPtr<TestSelectResponse> Read(const LoggedOnClient& client, const std::string& inside)
    {
        const std::string body = Envelope("TestSelect", inside);
        const Holdwell::AutoPtr<KelmarNetSrv::XMLRequestReader> reader(new SelectReader(server.Get(), client.token));
        const Holdwell::AutoPtr<KelmarNetSrv::Response> response =
            reader->GetResponse(body.data(), static_cast<int>(body.size()), Markwell::XMLUTF8);
        return Holdwell::AutoPtr<TestSelectResponse>(response);
    }
    // The query read for the client, in its XML form.
    std::string Query(const LoggedOnClient& client, const std::string& inside)
    {
        return XML(Read(client, inside)->GetDocumentQuery());
    }
    // The code (-1 without one) and the text of the failure of the body; -2 without one.
    std::pair<int, std::string> Failure(const LoggedOnClient& client, const std::string& inside)
    {
        const Faulter::ExceptionInfoPtr info = KelmarTest::Raised([&] { Read(client, inside); });
        if (!info)
            return {-2, std::string()};
        return {KelmarTest::CodeOf(info), info->GetMessage()};
    }
    void EnableSql()
    {
        server->Stop();
        server->SetSqlRequestsEnabled(true);
        Start();
    }
};

const std::string kQuery = "<Query DocAdditionCriterion=\"dacIgnoreLockState\" ConsiderDocumentClients=\"false\">";

// One table of bodies and the queries they give an administrator, whose rights stay
// as sent.
TEST_F(SelectionReaderTest, BodiesGiveTheirQueries)
{
    EnableSql();
    const struct
    {
        std::string body;
        std::string query;
    } cases[] = {
        // The plain select query: "Any", no client-side cursor.
        {kQuery + "<DocumentSelectQuery DocumentDefID=\"DOC\"/></Query>",
         "<Query Type=\"DocumentSelectQuery\" TableName=\"KNS_DEEDS\" AccessRight=\"Any\""
         " DocAdditionCriterion=\"dacIgnoreLockState\" ConsiderDocumentClients=\"false\""
         " ClientSideCursor=\"false\">|<DocumentSelectQuery DocumentDefID=\"DOC\""
         " TableName=\"KNS_DEEDS\"/>|</Query>"},
        {"<Query AccessRight=\"Write\" DocAdditionCriterion=\"dacConsiderLockState\" ConsiderDocumentClients=\"yes\" "
         "ClientSideCursor=\"t\" Other=\"ignored\"><DocumentSelectQuery DocumentDefID=\"DOC\" Columns=\"TITLE\" "
         "OrderBy=\"TITLE DESC\" TableName=\"kns_deeds\" X=\"ignored\"><Filter SQL=\"TITLE=?\"><Param Name=\"T\" "
         "Type=\"String\" Value=\"Mill\"/></Filter></DocumentSelectQuery></Query>",
         "<Query Type=\"DocumentSelectQuery\" TableName=\"kns_deeds\" AccessRight=\"Write\""
         " DocAdditionCriterion=\"dacConsiderLockState\" ConsiderDocumentClients=\"true\""
         " ClientSideCursor=\"true\">|<DocumentSelectQuery DocumentDefID=\"DOC\" TableName=\"kns_deeds\""
         " Columns=\"TITLE\" OrderBy=\"TITLE DESC\">|<Filter SQL=\"TITLE=?\">|<Param Name=\"T\""
         " Type=\"String\" Value=\"Mill\"/>|</Filter>|</DocumentSelectQuery>|</Query>"},
        {"<Query AccessRight=\"read\" DocAdditionCriterion=\"dacIgnoreLockState\" ConsiderDocumentClients=\"0\" "
         "ClientSideCursor=\"\"><DocumentSelectQuery DocumentDefID=\"DOC\"><Param Name=\"P\" Type=\"String\" "
         "Value=\"x\"/></DocumentSelectQuery></Query>",
         "<Query Type=\"DocumentSelectQuery\" TableName=\"KNS_DEEDS\" AccessRight=\"Any\""
         " DocAdditionCriterion=\"dacIgnoreLockState\" ConsiderDocumentClients=\"false\""
         " ClientSideCursor=\"false\">|<DocumentSelectQuery DocumentDefID=\"DOC\""
         " TableName=\"KNS_DEEDS\"/>|</Query>"},
        {"<Query DocAdditionCriterion=\"dacIgnoreLockState\" ConsiderDocumentClients=\" 2\"><DocumentSQLQuery "
         "DocumentDefID=\"DOC\" Statement=\"SELECT * FROM {KNS_DEEDS} WHERE DOCKEY=?\"><Param Name=\"DOCKEY\" "
         "Type=\"String\" Value=\"DOC     00000001\"/><Filter SQL=\"X=1\"/></DocumentSQLQuery></Query>",
         "<Query Type=\"DocumentSQLQuery\" TableName=\"KNS_DEEDS\" AccessRight=\"Any\""
         " DocAdditionCriterion=\"dacIgnoreLockState\" ConsiderDocumentClients=\"true\""
         " ClientSideCursor=\"false\">|<DocumentSQLQuery DocumentDefID=\"DOC\" TableName=\"KNS_DEEDS\""
         " Statement=\"SELECT * FROM {KNS_DEEDS} WHERE DOCKEY=?\">|<Param Name=\"DOCKEY\" Type=\"String\""
         " Value=\"DOC     00000001\"/>|</DocumentSQLQuery>|</Query>"},
        {kQuery + "<DocumentRangeQuery DocumentDefID=\"DOC\" Count=\"abc\" Direction=\"next\"/></Query>", "<Query Type=\"DocumentRangeQuery\" TableName=\"KNS_DEEDS\" AccessRight=\"Any\""
         " DocAdditionCriterion=\"dacIgnoreLockState\" ConsiderDocumentClients=\"false\""
         " ClientSideCursor=\"false\">|<DocumentRangeQuery DocumentDefID=\"DOC\" TableName=\"KNS_DEEDS\""
         " Direction=\"First\" Count=\"0\" PrimaryKeyColumn=\"\">|<Anchor"
         " Type=\"Undefined\"/>|</DocumentRangeQuery>|</Query>"},
        {kQuery + "<DocumentRangeQuery DocumentDefID=\"DOC\" Count=\"25 rows\" Direction=\"Last\" "
                  "PrimaryKeyColumn=\"DOCKEY\"><Filter SQL=\"TITLE LIKE ?\"><Param Name=\"T\" Type=\"String\" "
                  "Value=\"M%\"/></Filter><Anchor Type=\"ByKeys\"><Proxy><Property Name=\"DOCKEY\" "
                  "Value=\"DOC     00000003\"/><Property Name=\"BLOCKKEY\" Value=\"DOC     00000003\"/></Proxy>"
                  "</Anchor></DocumentRangeQuery></Query>",
         "<Query Type=\"DocumentRangeQuery\" TableName=\"KNS_DEEDS\" AccessRight=\"Any\""
         " DocAdditionCriterion=\"dacIgnoreLockState\" ConsiderDocumentClients=\"false\""
         " ClientSideCursor=\"false\">|<DocumentRangeQuery DocumentDefID=\"DOC\" TableName=\"KNS_DEEDS\""
         " Direction=\"Last\" Count=\"25\" PrimaryKeyColumn=\"DOCKEY\">|<Filter SQL=\"TITLE LIKE ?\">|<Param"
         " Name=\"T\" Type=\"String\" Value=\"M%\"/>|</Filter>|<Anchor Type=\"ByKeys\">|<Proxy>|<Property"
         " Name=\"BLOCKKEY\" Value=\"DOC     00000003\"/>|<Property Name=\"DOCKEY\" Value=\"DOC    "
         " 00000003\"/>|</Proxy>|</Anchor>|</DocumentRangeQuery>|</Query>"},
        {kQuery + "<DocumentRangeQuery DocumentDefID=\"DOC\" Count=\"5\"><Anchor Type=\"Sideways\"/>"
                  "</DocumentRangeQuery></Query>",
         "<Query Type=\"DocumentRangeQuery\" TableName=\"KNS_DEEDS\" AccessRight=\"Any\""
         " DocAdditionCriterion=\"dacIgnoreLockState\" ConsiderDocumentClients=\"false\""
         " ClientSideCursor=\"false\">|<DocumentRangeQuery DocumentDefID=\"DOC\" TableName=\"KNS_DEEDS\""
         " Direction=\"First\" Count=\"5\" PrimaryKeyColumn=\"\">|<Anchor"
         " Type=\"Undefined\">|<Proxy/>|</Anchor>|</DocumentRangeQuery>|</Query>"},
        // An anchor outside a range query has no effect, nor has a proxy outside an anchor.
        {kQuery + "<DocumentSelectQuery DocumentDefID=\"DOC\"><Anchor Type=\"ByAnchorRow\"><Proxy><Property "
                  "Name=\"AnchorRow\" Value=\"4\"/></Proxy></Anchor><Proxy/></DocumentSelectQuery></Query>",
         "<Query Type=\"DocumentSelectQuery\" TableName=\"KNS_DEEDS\" AccessRight=\"Any\""
         " DocAdditionCriterion=\"dacIgnoreLockState\" ConsiderDocumentClients=\"false\""
         " ClientSideCursor=\"false\">|<DocumentSelectQuery DocumentDefID=\"DOC\""
         " TableName=\"KNS_DEEDS\"/>|</Query>"},
        // Two query elements: the one closed last.
        {kQuery + "<DocumentSelectQuery DocumentDefID=\"DOC\"/><DocumentRangeQuery DocumentDefID=\"DOC\" "
                  "Count=\"3\"/></Query>",
         "<Query Type=\"DocumentRangeQuery\" TableName=\"KNS_DEEDS\" AccessRight=\"Any\""
         " DocAdditionCriterion=\"dacIgnoreLockState\" ConsiderDocumentClients=\"false\""
         " ClientSideCursor=\"false\">|<DocumentRangeQuery DocumentDefID=\"DOC\" TableName=\"KNS_DEEDS\""
         " Direction=\"First\" Count=\"3\" PrimaryKeyColumn=\"\">|<Anchor"
         " Type=\"Undefined\"/>|</DocumentRangeQuery>|</Query>"},
        // No query element: no query.
        {kQuery + "</Query>", "<none>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Query(admin, c.body), c.query) << c.body;
}

} // namespace
} // namespace KelmarNetSrvTest
