// Tasks, proxy selections, the start of a document selection and anchor translation
// against the real document server on loopback, over deeds the server's own logon
// stores.
#include "kelmarnetcli_TestSupport.h"

#include <Askwell_Filter.h>
#include <KelmarDef_DefinitionSet.h>
#include <Tablora_ConnectionPool.h>
#include <ZEPT_Value.h>
#include <kelmar/testing/LoopbackKelmarServer.h>
#include <kelmardoc_documentproxy.h>
#include <kelmardoc_documentqueries.h>
#include <kelmardoc_session.h>
#include <kelmarnetcli_request_selectdocumentproxies.h>
#include <kelmarnetcli_request_selectdocumentsphase1.h>
#include <kelmarnetcli_request_taskstatus.h>
#include <kelmarnetcli_request_taskterminate.h>
#include <kelmarnetcli_request_translatedocumentanchor.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace KelmarNetCliTest;
using namespace KelmarNetCli;
namespace R = KelmarNetCli::Requests;
using KelmarTest::LoopbackKelmarServer;
using DocKey = KelmarDef::KeyT<KelmarDef::DocKeyTraits>;
using ProxyPtr = Holdwell::CoPtr<KelmarDoc::IDocumentProxy>;

// The new object goes into its AutoPtr at once, so a request can be built and run in one
// expression, as in Make<...>(...)->Execute(true), without a named variable.
template <class Kind, class... A>
Holdwell::AutoPtr<Kind> Make(A&&... args)
{
    return Holdwell::AutoPtr<Kind>(
        new Holdwell::AutoObject<Kind, Holdwell::RefObject>(std::forward<A>(args)...));
}

DocKey Key(int number)
{
    // Sixteen characters and the terminator: "DOC", five spaces and eight digits, so Key(3) is
    // "DOC     00000003". The zero padding makes the text order of the keys equal their number
    // order. A number of more than eight digits would be cut off by snprintf.
    char text[17];
    std::snprintf(text, sizeof text, "DOC     %08d", number);
    return DocKey(Wide(text));
}

std::string PropertyText(const ProxyPtr& proxy, const char16_t* name)
{
    // A string value whatever the column's type.
    const auto* value = dynamic_cast<const ZEPT::StringWValue*>(proxy->GetProperty(name).GetValue().Get());
    // The marker keeps a value that is missing or of another type apart from an empty string, so a
    // comparison fails with a readable text instead of a null access.
    return value ? Text(Str(value->GetValue())) : "<no string>";
}

// Keeps the proxies and the skipped keys; asks to stop once it holds `stopAfter`.
class Proxies : public KelmarDoc::DocumentProxyInserter
{
public:
    // Both events are bound to this very object, so it has to outlive the requests that report to
    // it.
    Proxies()
    {
        OnDocumentSkipped.Bind<Proxies, &Proxies::Skipped>(this);
        OnQueryTerminateStatus.Bind<Proxies, &Proxies::Terminate>(this);
    }
    void Add(ProxyPtr proxy, DocumentInfoPtr info) override
    {
        // A proxy selection is expected to bring no document info with its rows. The check is not
        // fatal, so the proxy is still kept and counted.
        EXPECT_TRUE(info.IsNull());
        proxies.push_back(proxy);
    }
    void Alloc(int) override {}
    void Reset() override {}
    void Skipped(const KelmarDoc::DocumentProxyInserter*, const String& key)
    {
        skipped.push_back(Text(Str(key)));
    }
    void Terminate(const KelmarDoc::DocumentProxyInserter*, bool& stop)
    {
        // With stopAfter 2 the answer is false while zero or one proxy is held and true from the
        // second on. Only proxies that Add has already stored count.
        stop = stopAfter >= 0 && static_cast<int>(proxies.size()) >= stopAfter;
    }

    // Negative means no limit; 0 would ask to stop before the first proxy.
    int stopAfter = -1;
    std::vector<ProxyPtr> proxies;
    std::vector<std::string> skipped;
};

class SelectionLoopback : public ::testing::Test
{
protected:
    SelectionLoopback()
    {
        server.Start();
        connection = CreateNetConnection();
        connection->Open(server.ConnectionString("kim", "secret"), u"UserLogon");
        // EXPECT and not ASSERT, because GoogleTest's fatal assertions cannot be used in a
        // constructor.
        EXPECT_TRUE(server.ReadDefinitions()->FindDocumentDef(u"DOC", def));
    }
    ~SelectionLoopback() override
    {
        if (connection->IsOpen())
            connection->Close(crNormal);
    }

    // Deeds 1..count, titled "t1".., saved by the server's own logon.
    void Store(int count) const
    {
        // The deeds are written through a session of the server itself, not through the client
        // connection under test. The session is declared before the reservation, so the
        // reservation ends first.
        const Holdwell::AutoPtr<KelmarDoc::Session> own = server.Server().GetSession();
        const Tablora::ReserveConnectionForThread reservation(
            own->GetServices()->GetService<Tablora::IConnectionProvider>());
        for (int i = 1; i <= count; ++i) {
            const KelmarDoc::PersistentDocumentPtr document =
                own->CreateDocument(server.Server().GetDocumentDef(u"DOC"), Key(i));
            document->GetRootBlock()->CreateChildField(u"TITLE", WStr());
            document->GetRootBlock()->SetChildFieldValue(u"TITLE", Wide("t" + std::to_string(i)));
            document->Save(Markwell::XMLUTF8);
        }
    }
    Holdwell::CoPtrC<Askwell::IFilter> NoFilter() const
    {
        return Holdwell::CoPtrC<Askwell::IFilter>(Askwell::Filter::Create(u""));
    }
    Holdwell::AutoPtrC<KelmarDoc::DocumentQuery> AllDeeds(const char16_t* columns) const
    {
        return Holdwell::AutoPtrC<KelmarDoc::DocumentQuery>(
            new KelmarDoc::DocumentSelectQuery(WStr(columns), def, NoFilter(), WStr(u"DOCKEY"),
                                               KelmarDoc::arRead, KelmarDoc::dacIgnoreLockState, false));
    }

    // Declared first and so destroyed last: the connection and the definition are released while
    // the server object still exists.
    LoopbackKelmarServer server;
    NetConnectionPtr connection;
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
};

TEST_F(SelectionLoopback, ASelectionTaskIsPolledToItsEndAndAnUnknownTaskAnswersMinusOne)
{
    Store(3);
    const auto phase1 = Make<R::SelectDocumentsPhase1::Request>(connection.Get(), AllDeeds(u""));
    ASSERT_TRUE(phase1->Execute(true));
    const Vexbind::COMID task = phase1->GetTaskID();
    EXPECT_EQ(36, task.GetString().Length());

    // Current starts at 0, so the check after the loop fails unless a poll really reported a
    // negative value, the sign that the task has ended. The loop sleeps at most 200 times 20 ms,
    // four seconds in all, plus the time of the requests.
    int min = 0, max = 0, current = 0;
    for (int poll = 0; poll < 200; ++poll) {
        const auto status = Make<R::TaskStatus::Request>(connection.Get(), task);
        ASSERT_TRUE(status->Execute(true));
        status->GetProgress(min, max, current);
        if (current < 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_LT(current, 0);

    // Well formed, with the same 36 characters as a real task ID, but not the ID of the task
    // started above. The status request still succeeds, and its current of -1 would end a polling
    // loop like the one above.
    const Vexbind::COMID unknown(WStr(u"0A1B2C3D-0000-1111-2222-333344445555"));
    const auto status = Make<R::TaskStatus::Request>(connection.Get(), unknown);
    ASSERT_TRUE(status->Execute(true));
    status->GetProgress(min, max, current);
    EXPECT_EQ(0, min);
    EXPECT_EQ(0, max);
    EXPECT_EQ(-1, current);
    // Terminating a task the server does not know counts as success too.
    EXPECT_TRUE(Make<R::TaskTerminate::Request>(connection.Get(), unknown)->Execute(true));
}

TEST_F(SelectionLoopback, AProxySelectionHandsOnEveryRowUntilTheInserterStops)
{
    Store(3);
    KelmarDoc::DocumentProxyFactory factory;
    Proxies all;
    EXPECT_TRUE(
        Make<R::SelectDocumentProxies::Request>(connection.Get(), all, factory, AllDeeds(u"DOCKEY, DOCTITLE"))
            ->Execute(true));
    // Fatal, because the loop below indexes three proxies.
    ASSERT_EQ(3u, all.proxies.size());
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Row i must be deed i + 1, so this checks the key order of the rows as well as their
        // contents.
        EXPECT_EQ(Text(Str(Key(i + 1).GetText())), PropertyText(all.proxies[i], u"DOCKEY"));
        EXPECT_EQ("t" + std::to_string(i + 1), PropertyText(all.proxies[i], u"DOCTITLE"));
    }
    EXPECT_TRUE(all.skipped.empty());

    Proxies two;
    two.stopAfter = 2;
    const auto stopped = Make<R::SelectDocumentProxies::Request>(connection.Get(), two, factory,
                                                                 AllDeeds(u"DOCKEY, DOCTITLE"));
    // Stopping after two of the three rows surfaces as an abort exception out of Execute, not as a
    // false result. The two proxies already handed over stay with the inserter, and the connection
    // remains open.
    const Faulter::ExceptionInfoPtr raised = KelmarTest::Raised([&] { stopped->Execute(true); });
    ASSERT_TRUE(raised);
    EXPECT_TRUE(raised->IsAbortException());
    EXPECT_EQ(2u, two.proxies.size());
    EXPECT_TRUE(connection->IsOpen());
}

TEST_F(SelectionLoopback, AnAnchorByKeysIsTranslatedToItsDocument)
{
    // Deed 3 has neighbours on both sides, so a translation that landed on the first, the last or
    // the next deed would show.
    Store(5);
    // This proxy is built by hand rather than selected: it carries just the document key and a
    // block key made from the same text, which is what the atByKeys anchor is given to find the
    // deed.
    ProxyPtr third = KelmarDoc::DocumentProxyFactory().CreateDocumentProxy();
    third->SetDocKey(Key(3));
    third->SetBlockKey(KelmarDef::BlockKey(Key(3).GetText()));
    const Holdwell::AutoPtrC<KelmarDoc::DocumentRangeQuery> query(new KelmarDoc::DocumentRangeQuery(
        WStr(u"DOCKEY, DOCTITLE"), def, NoFilter(), WStr(u"DOCKEY"), KelmarDoc::DocumentRangeQuery::dirNext,
        1, KelmarDoc::DocumentAnchor(KelmarDoc::DocumentAnchor::atByKeys, third), KelmarDoc::arRead,
        WStr(u"DOCKEY"), KelmarDoc::dacIgnoreLockState, false));
    KelmarDoc::DocumentProxyFactory factory;
    const auto request = Make<R::TranslateDocumentAnchor::Request>(connection.Get(), factory, query);
    EXPECT_TRUE(request->Execute(true));
    // Fatal, since the next line reads the key through the proxy.
    ASSERT_FALSE(request->GetProxy().IsNull());
    EXPECT_EQ(Text(Str(Key(3).GetText())), Text(Str(request->GetProxy()->GetDocKey().GetText())));
}

} // namespace
