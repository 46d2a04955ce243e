// The table-exists and SQL-data requests against the real document server on loopback
// (KelmarNetSrv over an SQLite store): the history table of the deeds' table exists
// and no other; the server's SQL switch refuses the SQL data while it is off and keeps
// the connection; on, a select over the deeds ordered by key gives its rows.
#include "kelmarnetcli_TestSupport.h"

#include <kelmarnetcli_clienterrorinfo.h>
#include <kelmarnetcli_request_sqldata.h>
#include <kelmarnetcli_request_tableexists.h>

#include <kelmardoc_block.h>
#include <kelmardoc_session.h>

#include <Askwell_Query.h>
#include <Tablora_ConnectionPool.h>
#include <kelmar/testing/LoopbackKelmarServer.h>
#include <vosk_Arrays.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace KelmarNetCliTest;
using namespace KelmarNetCli;
namespace R = KelmarNetCli::Requests;
using KelmarTest::LoopbackKelmarServer;
using StringArray = vosk::ArrayT<WStr>;

template <class Kind, class... A>
Holdwell::AutoPtr<Kind> MakeKind(A&&... args)
{
    return Holdwell::AutoPtr<Kind>(
        new Holdwell::AutoObject<Kind, Holdwell::RefObject>(std::forward<A>(args)...));
}

class QueryLoopback : public ::testing::Test
{
protected:
    // The server started with its SQL switch as given, and kim logged on.
    void Begin(bool sqlRequests)
    {
        server.Server().SetSqlRequestsEnabled(sqlRequests);
        server.Start();
        // Three deeds, stored by the server's own session in the reverse order of their keys.
        const Holdwell::AutoPtr<KelmarDoc::Session> own = server.Server().GetSession();
        const Tablora::ReserveConnectionForThread reservation(
            own->GetServices()->GetService<Tablora::IConnectionProvider>());
        for (const char16_t* key : {u"DOC     00000003", u"DOC     00000001", u"DOC     00000002"}) {
            const KelmarDoc::PersistentDocumentPtr document =
                own->CreateDocument(server.Server().GetDocumentDef(u"DOC"), KelmarDef::DocKey(key));
            document->GetRootBlock()->CreateChildField(u"TITLE", WStr(u"Deed"));
            document->Save(Markwell::XMLUTF8);
        }
        kim = CreateNetConnection();
        kim->Open(server.ConnectionString("kim", "secret"), u"UserLogon");
    }
    ~QueryLoopback() override
    {
        if (kim && kim->IsOpen())
            kim->Close(crNormal);
    }

    bool Exists(const char16_t* table)
    {
        const auto request = MakeKind<R::TableExists::Request>(kim.Get(), WStr(table));
        EXPECT_TRUE(request->Execute(true));
        return request->GetResult();
    }
    R::SQLData::RequestPtr Keys(int rows)
    {
        return MakeKind<R::SQLData::Request>(
            kim.Get(),
            Holdwell::CoPtrC<Askwell::IQuery>(Askwell::SelectQuery::Create(
                u"DOCKEY", u"KNS_DEEDS", Holdwell::CoPtrC<Askwell::IFilter>(), u"DOCKEY", false)),
            rows);
    }

    LoopbackKelmarServer server;
    NetConnectionPtr kim;
};

TEST_F(QueryLoopback, TheHistoryTableOfTheDeedsExists)
{
    Begin(false);
    EXPECT_TRUE(Exists(u"KNS_DEEDS_HIST"));
    EXPECT_FALSE(Exists(u"NOPE_HIST"));
}

TEST_F(QueryLoopback, SqlDataIsRefusedWhileTheSwitchIsOff)
{
    Begin(false);
    Faulter::ExceptionInfoPtr error;
    Faulter::SafeExecuteCall([&] { Keys(0)->Execute(true); }, error);
    const auto* client = dynamic_cast<const ClientErrorInfo*>(error.Get());
    ASSERT_NE(nullptr, client) << Message(error);
    EXPECT_EQ(18, client->GetErrorCode());
    EXPECT_NE(Message(error).find(
                  "SQL statements of clients are not enabled on this server: request 'GetSQLData'."),
              std::string::npos)
        << Message(error);
    EXPECT_TRUE(kim->IsOpen());
}

TEST_F(QueryLoopback, ASelectOverTheDeedsGivesItsRows)
{
    Begin(true);
    const R::SQLData::RequestPtr first = Keys(1);
    ASSERT_TRUE(first->Execute(true));
    R::SQLData::Request::Table table;
    StringArray names;
    first->GetData(table, names);
    ASSERT_EQ(1, table.GetRowCount());
    WStr value;
    first->GetFirstValue(value);
    EXPECT_EQ("DOC     00000001", Text(Str(value)));

    const R::SQLData::RequestPtr all = Keys(0);
    ASSERT_TRUE(all->Execute(true));
    StringArray keys;
    all->GetFirstColumn(keys);
    ASSERT_EQ(3, keys.Count());
    EXPECT_EQ("DOC     00000003", Text(Str(keys[2])));
}

} // namespace
