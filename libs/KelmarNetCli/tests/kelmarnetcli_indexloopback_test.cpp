// The descriptor-cursor and look-up requests against the real document server on
// loopback, over a live index "Main" of 50 stored documents; what they answer is
// compared with the same index opened in the server's own process.
#include "kelmarnetcli_SessionTestSupport.h"
#include "kelmarnetcli_storecases.h"

#include <kelmarnetcli_netdocumentservicebase.h>
#include <kelmarnetcli_netindex.h>
#include <kelmarnetcli_netindexsection.h>
#include <kelmarnetcli_request_indexdescriptorcursor_clone.h>
#include <kelmarnetcli_request_indexdescriptorcursor_close.h>
#include <kelmarnetcli_request_indexdescriptorcursor_fetchelements.h>
#include <kelmarnetcli_request_indexdescriptorcursor_findbytermunit.h>
#include <kelmarnetcli_request_indexdescriptorcursor_move.h>
#include <kelmarnetcli_request_indexdescriptorcursor_open.h>
#include <kelmarnetcli_request_indexquerycursor_close.h>
#include <kelmarnetcli_request_indexquerycursor_fetchelements.h>
#include <kelmarnetcli_request_indexquerycursor_fetchelements2.h>
#include <kelmarnetcli_request_indexquerycursor_getedgestatus.h>
#include <kelmarnetcli_request_indexquerycursor_open.h>
#include <kelmarnetcli_request_indexquerycursor_open2.h>
#include <kelmarnetcli_request_indexsectioncursor_close.h>
#include <kelmarnetcli_request_indexsectioncursor_fetchelements.h>
#include <kelmarnetcli_request_indexsectioncursor_open.h>
#include <kelmarnetcli_request_indextermhitcursor_close.h>
#include <kelmarnetcli_request_indextermhitcursor_fetchelements.h>
#include <kelmarnetcli_request_indextermhitcursor_open.h>
#include <kelmarnetcli_request_taskstatus.h>
#include <kelmarnetcli_request_taskterminate.h>

#include <kelmardoc_block.h>
#include <kelmardoc_field.h>

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarIdx_IndexProxies.h>
#include <KelmarNetSrv_IndexServiceInterfaces.h>
#include <Tablora_ConnectionPool.h>
#include <kelmar/testing/LoopbackKelmarServer.h>
#include <vosk_Arrays.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace KelmarNetCliTest;
using KelmarNetCli::NetIndex;
namespace R = KelmarNetCli::Requests;
using Descriptors = vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::IDescriptor>>;
using Inserter = vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDescriptor>>;

// Converts by way of Str to the narrow text that the expectations compare and print. The keys,
// terms and ids of these tests are plain ASCII, so the conversion loses nothing a comparison
// needs.
std::string Narrow(const WStr& text)
{
    return Text(Str(text));
}

// "id term hits nested" of each descriptor.
std::vector<std::string> Shown(const Descriptors& descriptors)
{
    // One string per descriptor in the array's order, so that comparing two results checks count,
    // order and the four values at once, and a mismatch prints readably. The term "odd" with id
    // 12, 25 hits and no nested descriptors gives "12 odd 25 0".
    std::vector<std::string> out;
    for (int i = 0; i < descriptors.Count(); ++i)
        out.push_back(std::to_string(descriptors[i]->GetID()) + " " +
                      Narrow(descriptors[i]->GetTermUnitText()) + " " +
                      std::to_string(descriptors[i]->GetTermHitCount()) + " " +
                      std::to_string(descriptors[i]->GetNestedDescriptorCount()));
    return out;
}

// The arguments go unchanged to the constructor of Kind, and the returned pointer holds the
// request. Used as Make<...>(...)->Execute(true), the request is gone at the end of that
// statement; a test that reads an answer from it has to keep the pointer.
template <class Kind, class... A>
Holdwell::AutoPtr<Kind> Make(A&&... args)
{
    return Holdwell::AutoPtr<Kind>(
        new Holdwell::AutoObject<Kind, Holdwell::RefObject>(std::forward<A>(args)...));
}

// A test gets its own server, its own 50 documents and two views of one index: twin, opened
// through the server's services in this process, and index, opened by the client session over
// loopback. What twin holds is the expectation for what index and the requests bring back.
class IndexLoopback : public ::testing::Test
{
protected:
    // The order matters: the index is registered before the loop that fills it, and twin and index
    // are opened after the last document has been indexed, so both see the same finished content.
    IndexLoopback()
        : server({{"U-KIM", "kim", "secret"}}, false, StoreCases::TitledDeedDefinitions(100).c_str())
    {
        server.Start();
        definitions = server.ReadDefinitions();
        session = KelmarNetCli::Session::CreateSession();
        session->SetDefinitionSet(definitions);
        KelmarDoc::ConnectionDef logon;
        logon.m_strName = u"kim";
        logon.m_ConnString = server.ConnectionString("kim", "secret");
        logon.m_strAuthenticationMethod = u"UserLogon";
        session->Logon(logon);

        StoreCases::RegisterLiveIndex(server, u"Main", u"Main");
        const Holdwell::CoPtr<vosk::IServiceEnvironment> services =
            server.Server().GetSession()->GetServices();
        // The reservation lasts to the end of the constructor and so covers the indexing in the
        // loop as well as the opening of the twin.
        const Tablora::ReserveConnectionForThread reservation(
            services->GetService<Tablora::IConnectionProvider>());
        const Holdwell::CoPtr<KelmarNetSrv::IServerIndexService> indexes =
            services->GetService<KelmarNetSrv::IServerIndexService>();

        Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
        EXPECT_TRUE(definitions->FindDocumentDef(u"DOC", def));
        // The cast is to a reference, so a service of another class throws std::bad_cast here
        // instead of leaving a null pointer for the loop.
        auto& documents = dynamic_cast<KelmarNetCli::NetDocumentServiceBase&>(*session->GetDocumentService());
        for (int i = 1; i <= 50; ++i) {
            // The number is padded with zeros to eight digits behind an eight-character type part:
            // 7 becomes "DOC     00000007". Up to 50 has at most two digits, so the count of zeros
            // stays positive.
            std::string key = std::to_string(i);
            key = "DOC     " + std::string(8 - key.size(), '0') + key;
            const KelmarDoc::PersistentDocumentPtr document =
                documents.CreateDocument(def, KelmarDef::DocKey(Wide(key)));
            // The terms are spread on purpose: 37 different t terms, 11 u terms, 50 v terms and
            // the words odd and even make 100. Document 38 has 38 % 37 = 1 and 38 % 11 = 5, so its
            // title is "t101 u205 v338 even". The words odd and even come in 25 titles each, a u
            // term in at most five and a t term in at most two.
            const std::string title = "t" + std::to_string(100 + i % 37) + " u" +
                                      std::to_string(200 + i % 11) + " v" + std::to_string(300 + i) +
                                      (i % 2 ? " odd" : " even");
            document->GetRootBlock()->CreateChildField(u"TITLE", Wide(title));
            // IndexDocument is handed nothing but the key, so the document has to be stored on the
            // server before it can be indexed.
            documents.SaveDocument(document, Markwell::XMLUTF8);
            indexes->IndexDocument(document->GetKey());
        }
        twin = services->GetService<KelmarDoc::IIndexService>()->OpenRemoteIndex(u"Main");
        index = NetIndex::Create();
        index->ConnectToRemoteIndex(session->GetServices(), u"Main");
    }

    // Every descriptor of the twin's section, from its start.
    Descriptors TwinSection() const
    {
        // A section that is not found fails the expectation and gives an empty array, so the
        // callers' own size assertions stop the test instead of a null pointer being used. The
        // count of -1 reads on to the end of the section.
        Holdwell::CoPtr<KelmarIdx::ISection> section;
        EXPECT_TRUE(twin->FindSection(kSection.GetSectionSpec(), section));
        Descriptors all;
        if (section) {
            Inserter inserter(&all);
            section->GetDescriptorsBegin()->GetNextElements(inserter, -1);
        }
        return all;
    }
    std::string Open() const
    {
        // A call opens a new cursor at the start of the section, so tests can hold several of them
        // whose positions do not disturb each other.
        const auto open =
            Make<R::IndexDescriptorCursorOpen::Request>(index.Get(), kSection, KelmarNet::ocmBegin);
        open->Execute(true);
        EXPECT_TRUE(open->IsCursorOpened());
        return Narrow(open->GetCursorID());
    }
    Descriptors Fetch(const std::string& cursor, int count,
                      KelmarNet::CursorEdgeStatusEnum* edge = nullptr) const
    {
        // Reads up to count descriptors from the cursor's position with cfmGet, which moves the
        // cursor past what it returned; the next call goes on from there. The edge status is
        // handed out only to callers that pass a pointer for it.
        Descriptors batch;
        Inserter inserter(&batch);
        const auto fetch = Make<R::IndexDescriptorCursorFetchElements::Request>(
            index.Get(), Wide(cursor), &inserter, count, KelmarNet::cfmGet, KelmarNet::cdiForward, false);
        fetch->Execute(true);
        // The server's answers are in its own form, which is taken without the parser.
        EXPECT_TRUE(fetch->WasReadWithoutParser());
        if (edge)
            *edge = fetch->GetEdgeStatus();
        return batch;
    }

    // The display label comes first and the section id second, the same pair that the query text
    // "Title[TI]" names. The 0 is the parent descriptor's id and stands for the top level.
    inline static const KelmarIdx::DescriptorLocation kSection{KelmarIdx::SectionSpec(u"Title", u"TI"), 0};
    // Declared ahead of the session and both indexes, so it is destroyed after them: they still
    // have a running server while they are released.
    KelmarTest::LoopbackKelmarServer server;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions;
    SessionPtr session;
    Holdwell::CoPtr<KelmarIdx::IIndex> twin;
    Holdwell::CoPtr<NetIndex> index;
};

TEST_F(IndexLoopback, TheCursorWalksTheSectionAsTheIndexHoldsIt)
{
    EXPECT_EQ("Main", Narrow(index->GetIndexDefID()));
    EXPECT_EQ(definitions->GetLanguage(), index->GetLanguage());
    EXPECT_EQ(twin->GetSectionCount(), index->GetSectionCount());

    const Descriptors expected = TwinSection();
    // With more than 60 descriptors, batches of 20 need at least four fetches, so the walk really
    // has to continue a cursor across requests.
    ASSERT_GT(expected.Count(), 60);
    const std::string cursor = Open();
    Descriptors walked;
    // The walk ends at a batch of fewer than 20. Should the total be a multiple of 20, one more
    // fetch brings an empty batch and ends it. The loop's own condition stops a cursor that starts
    // over or has no end, soon after it has given more than the twin holds.
    for (KelmarNet::CursorEdgeStatusEnum edge = KelmarNet::cesUnknown; walked.Count() <= expected.Count();) {
        const Descriptors batch = Fetch(cursor, 20, &edge);
        for (int i = 0; i < batch.Count(); ++i)
            walked.Add(batch[i]);
        if (batch.Count() < 20)
            break;
    }
    EXPECT_EQ(Shown(expected), Shown(walked));

    // Find by term, a move of 5, a clone that moves on its own, a look-up by id.
    const std::string again = Open();
    // Both searches run on one cursor and compare whole terms without regard to case. The term
    // u205 is in the titles of documents 5, 16, 27, 38 and 49.
    const auto find = [&](const char16_t* term) {
        const auto request = Make<R::IndexDescriptorCursorFindByTermUnit::Request>(
            index.Get(), Wide(again), KelmarIdx::TermUnit(term, KelmarDef::ttText),
            KelmarIdx::ccCaseInsensitive, false, KelmarNet::cdiForward);
        request->Execute(true);
        return request->GetFound();
    };
    EXPECT_TRUE(find(u"u205"));
    EXPECT_FALSE(find(u"nowhere"));

    const std::string start = Open();
    // Five steps from the first descriptor leave the cursor before expected[5], which the fetches
    // below confirm.
    const auto move =
        Make<R::IndexDescriptorCursorMove::Request>(index.Get(), Wide(start), KelmarNet::cmvNext, 5);
    move->Execute(true);
    EXPECT_EQ(5, move->GetActualMoveCount());
    // The clone starts at the position of its original and then moves alone: two fetches of one
    // give it expected[5] and expected[6], after which the original still gives expected[5].
    const auto clone = Make<R::IndexDescriptorCursorClone::Request>(index.Get(), Wide(start));
    clone->Execute(true);
    const std::string cloned = Narrow(clone->GetCloneCursorID());
    EXPECT_EQ(Shown(expected)[5], Shown(Fetch(cloned, 1)).at(0));
    EXPECT_EQ(Shown(expected)[6], Shown(Fetch(cloned, 1)).at(0));
    EXPECT_EQ(Shown(expected)[5], Shown(Fetch(start, 1)).at(0));

    Holdwell::CoPtr<KelmarIdx::IDescriptor> found;
    ASSERT_TRUE(index->FindDescriptorByID(expected[3]->GetID(), found));
    EXPECT_EQ(Narrow(expected[3]->GetTermUnitText()), Narrow(found->GetTermUnitText()));
    EXPECT_EQ("TI", Narrow(found->GetLocation().GetSectionSpec().GetID()));
    EXPECT_EQ(0, found->GetParentDescriptorID());

    // Closing ends the cursor on the server; a later fetch with its id has to raise instead of
    // answering with an empty batch.
    Make<R::IndexDescriptorCursorClose::Request>(index.Get(), Wide(start))->Execute(true);
    EXPECT_FALSE(KelmarTest::RaisedText([&] { Fetch(start, 1); }).empty());
}

// ---- query, section and term-hit cursors ----

using DocumentHits = vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::IDocumentHit>>;
using TermHits = vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::ITermHit>>;
using Sections = vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::ISection>>;

Holdwell::CoPtrC<KelmarIdx::IIndexQuery> Query(const std::string& text)
{
    // The query is only put together here. Its text is not parsed on the client, which is why the
    // unfinished literal further down can be sent and is refused by the server.
    return Holdwell::CoPtrC<KelmarIdx::IIndexQuery>(
        KelmarIdx::IndexQuery::Create(Wide(text), Holdwell::CoPtr<IUnknown>(), KelmarIdx::ccCaseInsensitive,
                                      Holdwell::CoPtr<vosk::IQueryTerminateStatus>(), false));
}

// Polls the task as the remote index does, between waits, until its current progress
// reaches its maximum; a failed task raises its error.
void Follow(const KelmarNetCli::NetConnection* connection, const Vexbind::COMID& task)
{
    // The same request object is executed again for each poll. At 100 milliseconds a round, 300
    // rounds wait about 30 seconds before the helper gives up. That records a failure without
    // leaving the test, so the caller goes on to its next step.
    const auto status = Make<R::TaskStatus::Request>(connection, task);
    for (int round = 0; round < 300; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        status->Execute(true);
        int min = 0, max = 0, current = 0;
        status->GetProgress(min, max, current);
        if (current == max)
            return;
    }
    ADD_FAILURE() << "the task did not finish";
}

// Two tasks in a row: the first runs the query and is turned into a cursor by Open2, the second
// fetches from that cursor and is emptied in batches by FetchElements2. Both second steps come
// after Follow has seen their task finish.
TEST_F(IndexLoopback, AQueryRunsAsTasksAndItsHitsComeInBatches)
{
    // The 25 documents of odd numbers.
    const Holdwell::CoPtrC<KelmarIdx::IIndexQuery> query = Query("Title[TI] = 'odd'");
    DocumentHits expected;
    {
        Holdwell::CoPtr<KelmarIdx::IQueryCursor> local;
        ASSERT_TRUE(twin->Query(query, local));
        vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDocumentHit>> inserter(&expected);
        // The limit of 1000 is far above the 25 hits, so the local cursor gives the complete
        // result in one call.
        local->GetElements(inserter, 1000, Holdwell::CoPtr<vosk::IQueryTerminateStatus>());
    }
    ASSERT_EQ(25, expected.Count());

    const KelmarNetCli::NetConnectionPtr connection = index->GetConnection();
    const auto open = Make<R::IndexQueryCursorOpen::Request>(index.Get(), query);
    EXPECT_TRUE(open->Execute(true));
    // 36 characters are the text form of an id: 32 hexadecimal digits and four hyphens.
    ASSERT_EQ(36, open->GetTaskID().GetString().Length());
    Follow(connection.Get(), open->GetTaskID());
    const auto open2 = Make<R::IndexQueryCursorOpen2::Request>(connection.Get(), open->GetTaskID());
    EXPECT_TRUE(open2->Execute(true));
    ASSERT_TRUE(open2->GetResult());
    const WStr cursor = open2->GetCursorID();
    ASSERT_FALSE(cursor.IsEmpty());

    // The 25 is what the task fetches from the cursor; the 10 given to FetchElements2 is how much
    // of it one answer carries. That makes batches of 10, 10 and 5, with the end reported together
    // with the last.
    const auto fetch = Make<R::IndexQueryCursorFetchElements::Request>(index.Get(), cursor, 25);
    EXPECT_TRUE(fetch->Execute(true));
    Follow(connection.Get(), fetch->GetTaskID());
    DocumentHits all;
    std::vector<int> batches;
    std::vector<bool> ends;
    // Three rounds are expected. The limit of four keeps a missing end flag from looping forever
    // and lets it show up in the compared vectors.
    for (int round = 0; round < 4 && (ends.empty() || !ends.back()); ++round) {
        DocumentHits batch;
        vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDocumentHit>> inserter(&batch);
        const auto collect = Make<R::IndexQueryCursorFetchElements2::Request>(
            connection.Get(), fetch->GetTaskID(), 10, &inserter);
        EXPECT_TRUE(collect->Execute(true));
        batches.push_back(batch.Count());
        ends.push_back(collect->IsAtEnd());
        for (int n = 0; n < batch.Count(); ++n)
            all.Add(batch[n]);
    }
    EXPECT_EQ((std::vector<int>{10, 10, 5}), batches);
    EXPECT_EQ((std::vector<bool>{false, false, true}), ends);
    std::vector<std::string> keys, expectedKeys;
    for (int n = 0; n < all.Count(); ++n)
        keys.push_back(Narrow(all[n]->GetDocKey()));
    for (int n = 0; n < expected.Count(); ++n)
        expectedKeys.push_back(Narrow(expected[n]->GetDocKey()));
    EXPECT_EQ(expectedKeys, keys);

    // Ended, the tasks are no longer known; the cursor stays, at its end.
    for (const Vexbind::COMID& task : {open->GetTaskID(), fetch->GetTaskID()}) {
        // A terminated task may still be known for a while, so its status is polled until the
        // current progress turns negative. Asking about a task the server has forgotten gives -1
        // and no error.
        EXPECT_TRUE(Make<R::TaskTerminate::Request>(connection.Get(), task)->Execute(true));
        const auto status = Make<R::TaskStatus::Request>(connection.Get(), task);
        for (int round = 0; round < 300; ++round) {
            status->Execute(true);
            int min = 0, max = 0, current = 0;
            status->GetProgress(min, max, current);
            if (current < 0)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        int min = 0, max = 0, current = 0;
        status->GetProgress(min, max, current);
        EXPECT_EQ(-1, current);
    }
    const auto edge = Make<R::IndexQueryCursorGetEdgeStatus::Request>(connection.Get(), cursor);
    EXPECT_TRUE(edge->Execute(true));
    EXPECT_TRUE(edge->IsAtEnd());
    EXPECT_TRUE(Make<R::IndexQueryCursorClose::Request>(index.Get(), cursor)->Execute(true));
    EXPECT_FALSE(KelmarTest::RaisedText([&] {
                     Make<R::IndexQueryCursorGetEdgeStatus::Request>(connection.Get(), cursor)->Execute(true);
                 }).empty());

    // A text the server's parser refuses ends its task with an error.
    const auto refused = Make<R::IndexQueryCursorOpen::Request>(index.Get(), Query("Title[TI] = 'v301"));
    EXPECT_TRUE(refused->Execute(true));
    // The request that starts the task succeeds, since the text is parsed inside the task; the
    // error comes out of the status poll.
    const std::string raised =
        KelmarTest::RaisedText([&] { Follow(connection.Get(), refused->GetTaskID()); });
    EXPECT_NE(std::string::npos, raised.find("Invalid literal string")) << raised;
}

TEST_F(IndexLoopback, TheSectionsComeAsTheIndexHoldsThem)
{
    Sections expected;
    {
        vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::ISection>> inserter(&expected);
        twin->GetSectionsBegin()->GetNextElements(inserter, 100);
    }
    ASSERT_GT(expected.Count(), 0);
    const auto open = Make<R::IndexSectionCursorOpen::Request>(index.Get(), KelmarNet::ocmBegin);
    EXPECT_TRUE(open->Execute(true));
    const WStr cursor = open->GetCursorID();
    Sections fetched;
    // Sections are fetched one at a time so that the cursor has to be continued. Three things end
    // the loop: the edge status after the last section, an empty batch, or more sections than the
    // index holds.
    for (KelmarNet::CursorEdgeStatusEnum edge = KelmarNet::cesUnknown;
         edge != KelmarNet::cesAfterEdge && fetched.Count() <= expected.Count();) {
        Sections batch;
        vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::ISection>> inserter(&batch);
        const auto fetch = Make<R::IndexSectionCursorFetchElements::Request>(
            index.Get(), cursor, &inserter, 1, KelmarNet::cfmGet, KelmarNet::cdiForward);
        EXPECT_TRUE(fetch->Execute(true));
        edge = fetch->GetEdgeStatus();
        for (int n = 0; n < batch.Count(); ++n)
            fetched.Add(batch[n]);
        if (batch.Count() == 0)
            break;
    }
    const auto shown = [](const Sections& sections) {
        std::vector<std::string> out;
        for (int n = 0; n < sections.Count(); ++n)
            out.push_back(Narrow(sections[n]->GetID()) + "|" +
                          Narrow(sections[n]->GetSectionSpec().GetDisplayLabel()) + "|" +
                          std::to_string(sections[n]->GetDescriptorCount()));
        return out;
    };
    EXPECT_EQ(shown(expected), shown(fetched));
    for (int n = 0; n < fetched.Count(); ++n) {
        // The sections must be the client's own proxies and must answer with the very index they
        // were fetched through. The cast to IIndex gives both sides of the comparison the same
        // pointer type.
        EXPECT_NE(nullptr, dynamic_cast<KelmarNetCli::NetIndexSection*>(fetched[n].Get()));
        EXPECT_EQ(static_cast<KelmarIdx::IIndex*>(index.Get()), fetched[n]->GetIndex().Get());
    }
    EXPECT_TRUE(Make<R::IndexSectionCursorClose::Request>(index.Get(), cursor)->Execute(true));
}

TEST_F(IndexLoopback, TheTermHitsOfADescriptorComeInBatches)
{
    // The descriptor with the most hits ("odd" or "even", 25 each), so that the
    // batches of 7 page.
    const Descriptors descriptors = TwinSection();
    ASSERT_GT(descriptors.Count(), 0);
    // A strict comparison keeps the first of several equals, so of "odd" and "even" the one that
    // comes first in the section is taken.
    Holdwell::CoPtr<KelmarIdx::IDescriptor> local = descriptors[0];
    for (int n = 1; n < descriptors.Count(); ++n)
        if (descriptors[n]->GetTermHitCount() > local->GetTermHitCount())
            local = descriptors[n];
    TermHits expected;
    {
        vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::ITermHit>> inserter(&expected);
        local->GetTermHitsBegin()->GetNextElements(inserter, -1);
    }
    ASSERT_GT(expected.Count(), 1);

    Holdwell::CoPtr<KelmarIdx::IDescriptor> remote;
    // The descriptor is looked up again through the client by its id, so the location and the term
    // sent below come from the remote proxy and not from the twin.
    ASSERT_TRUE(index->FindDescriptorByID(local->GetID(), remote));
    const auto open = Make<R::IndexTermHitCursorOpen::Request>(index.Get(), remote->GetLocation(),
                                                               remote->GetTermUnit(), KelmarNet::ocmBegin);
    EXPECT_TRUE(open->Execute(true));
    ASSERT_TRUE(open->IsCursorOpened());
    TermHits fetched;
    std::vector<int> batches;
    for (KelmarNet::CursorEdgeStatusEnum edge = KelmarNet::cesUnknown;
         edge != KelmarNet::cesAfterEdge && fetched.Count() <= expected.Count();) {
        TermHits batch;
        vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::ITermHit>> inserter(&batch);
        const auto fetch = Make<R::IndexTermHitCursorFetchElements::Request>(
            index.Get(), open->GetCursorID(), &inserter, 7, KelmarNet::cfmGet, KelmarNet::cdiForward, false);
        EXPECT_TRUE(fetch->Execute(true));
        edge = fetch->GetEdgeStatus();
        // The size is noted before the test for an empty batch. A cursor that did not report its
        // end with the last hits would therefore add a 0 to the vector and fail the comparison
        // with 7, 7, 7 and 4.
        batches.push_back(batch.Count());
        for (int n = 0; n < batch.Count(); ++n)
            fetched.Add(batch[n]);
        if (batch.Count() == 0)
            break;
    }
    const auto shown = [](const TermHits& hits) {
        std::vector<std::string> out;
        for (int n = 0; n < hits.Count(); ++n)
            out.push_back(std::to_string(hits[n]->GetDocInfoID()) + " " +
                          std::to_string(hits[n]->GetBlockInfoID()) + " " +
                          std::to_string(hits[n]->GetZoneID()) + " " + Narrow(hits[n]->GetDocKey()));
        return out;
    };
    EXPECT_EQ(shown(expected), shown(fetched));
    EXPECT_EQ((std::vector<int>{7, 7, 7, 4}), batches);
    EXPECT_TRUE(Make<R::IndexTermHitCursorClose::Request>(index.Get(), open->GetCursorID())->Execute(true));

    // A term the index does not hold opens no cursor.
    const auto none = Make<R::IndexTermHitCursorOpen::Request>(
        index.Get(), remote->GetLocation(), KelmarIdx::TermUnit(u"nowhere", KelmarDef::ttText),
        KelmarNet::ocmBegin);
    // A term without hits is a successful answer, so Execute returns true and the missing cursor
    // shows only in IsCursorOpened.
    EXPECT_TRUE(none->Execute(true));
    EXPECT_FALSE(none->IsCursorOpened());
}

} // namespace
