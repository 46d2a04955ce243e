// The server's live index "Main" read by clients while another client saves documents
// and the server's background indexer writes them into the index: every read answers
// what the index held after some whole document (the term's hits, a query's hits, the
// section's descriptors), never a failure, and in the end every saved document.
// Users: kim saves, otto reads.
#include "kelmarnetcli_storecases.h"

#include <kelmardoc_block.h>
#include <kelmardoc_document.h>
#include <kelmardoc_documentservice.h>
#include <kelmardoc_field.h>
#include <kelmardoc_indexservice.h>

#include <KelmarDef_DocumentDef.h>
#include <KelmarIdx_Hits.h>
#include <KelmarIdx_IndexInterfaces.h>
#include <KelmarIdx_IndexProxies.h>
#include <KelmarIdx_SectionSpec.h>
#include <KelmarIdx_TermUnit.h>
#include <KelmarNetSrv_IndexServiceInterfaces.h>
#include <Tablora_ConnectionPool.h>
#include <kelmar/testing/LoopbackKelmarServer.h>
#include <vosk_Arrays.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace KelmarNetCliTest;
using KelmarTest::LoopbackKelmarServer;
using StoreCases::LogOn;
using StoreCases::Narrow;
using StoreCases::SessionPtr;
using Clock = std::chrono::steady_clock;

// How long the readers look for what the indexer must write by itself; far beyond any
// loaded machine.
constexpr auto kGuard = std::chrono::minutes(4);

// Titles long enough for the words of one deed.
constexpr int kTitleSize = 4000;

// The word every saved title holds.
constexpr const char16_t* kWord = u"beispiel";

std::string DeedKey(int number)
{
    std::string digits = std::to_string(number);
    digits.insert(0, 8 - digits.size(), '0');
    return "DOC     " + digits;
}

class LiveIndexLoopback : public ::testing::Test
{
protected:
    LiveIndexLoopback()
        : server({{"U-KIM", "kim", "secret"}, {"U-OTTO", "otto", "geheim"}}, true,
                 StoreCases::TitledDeedDefinitions(kTitleSize).c_str())
    {
        server.Start();
        definitions = server.ReadDefinitions();
        // "Main" registered live, and the indexer restarted for it, as the host program
        // does on a fresh data folder.
        StoreCases::RegisterLiveIndex(server, u"Main", u"");
        const Holdwell::CoPtr<vosk::IServiceEnvironment> services =
            server.Server().GetSession()->GetServices();
        const Tablora::ReserveConnectionForThread reservation(
            services->GetService<Tablora::IConnectionProvider>());
        services->GetService<KelmarNetSrv::IIndexerThreadService>()->RestartIndexerThread();
    }
    ~LiveIndexLoopback() override
    {
        for (const SessionPtr& session : sessions)
            if (session->IsLoggedOn())
                session->Logoff();
        sessions.clear();
        server.Stop();
    }

    SessionPtr Session(const std::string& user, const std::string& password)
    {
        sessions.push_back(LogOn(server, user, password, definitions));
        return sessions.back();
    }

    // A deed whose title holds kWord and `words` words of its own, which make the
    // indexer's work on it long.
    static void Save(const SessionPtr& session, int number, int words)
    {
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
        ASSERT_TRUE(session->GetDefinitionSet()->FindDocumentDef(u"DOC", def));
        const KelmarDoc::PersistentDocumentPtr document =
            session->GetDocumentService()->CreateDocument(def, KelmarDef::DocKey(Wide(DeedKey(number))));
        std::string title = Narrow(WStr(kWord));
        for (int w = 0; w < words; ++w)
            title += " d" + std::to_string(number) + "w" + std::to_string(w);
        document->GetRootBlock()->CreateChildField(u"TITLE", Wide(title));
        session->GetDocumentService()->SaveDocument(document, Markwell::XMLUTF8);
    }

    static Holdwell::CoPtr<KelmarIdx::IIndex> OpenMain(const SessionPtr& session)
    {
        const Holdwell::CoPtr<KelmarIdx::IIndex> index =
            session->GetServices()->GetService<KelmarDoc::IIndexService>()->OpenRemoteIndex(u"Main");
        EXPECT_FALSE(index.IsNull());
        return index;
    }
    static Holdwell::CoPtr<KelmarIdx::ISection> Titles(const Holdwell::CoPtr<KelmarIdx::IIndex>& index)
    {
        Holdwell::CoPtr<KelmarIdx::ISection> section;
        index->FindSection(KelmarIdx::SectionSpec(u"Title", u"TI"), section);
        return section;
    }

    // The keys of the term hits of kWord, as the example client looks for them: the
    // section, the term, its hits from the first in batches.
    static std::vector<std::string> TermHitKeys(const SessionPtr& session)
    {
        std::vector<std::string> keys;
        const Holdwell::CoPtr<KelmarIdx::ISection> section = Titles(OpenMain(session));
        Holdwell::CoPtr<KelmarIdx::IDescriptor> term;
        if (section.IsNull() || !section->FindDescriptor(KelmarIdx::TermUnit(kWord, KelmarDef::ttText),
                                                         KelmarIdx::ccCaseInsensitive, false, term, false))
            return keys;
        const Holdwell::CoPtr<KelmarIdx::ITermHitCursor> hits = term->GetTermHitsBegin();
        while (!hits->AtEnd()) {
            vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::ITermHit>> some;
            vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::ITermHit>> into(&some);
            hits->GetNextElements(into, 7);
            if (some.Count() == 0)
                break;
            for (int i = 0; i < some.Count(); ++i)
                keys.push_back(Narrow(some[i]->GetDocKey()));
        }
        return keys;
    }
    // The keys of the query's hits.
    static std::vector<std::string> QueryKeys(const SessionPtr& session)
    {
        std::vector<std::string> keys;
        Holdwell::CoPtr<KelmarIdx::IQueryCursor> cursor;
        if (!OpenMain(session)->Query(
                Holdwell::CoPtrC<KelmarIdx::IIndexQuery>(KelmarIdx::IndexQuery::Create(
                    WStr(u"Title[TI] = '") + kWord + u"'", Holdwell::CoPtr<IUnknown>(),
                    KelmarIdx::ccCaseInsensitive, Holdwell::CoPtr<vosk::IQueryTerminateStatus>(), false)),
                cursor))
            return keys;
        vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::IDocumentHit>> hits;
        vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDocumentHit>> into(&hits);
        cursor->GetElements(into, 0, Holdwell::CoPtr<vosk::IQueryTerminateStatus>());
        for (int i = 0; i < hits.Count(); ++i)
            keys.push_back(Narrow(hits[i]->GetDocKey()));
        return keys;
    }
    // The documents ("d<n>") whose own words the section's descriptors hold, each
    // with the number of them it holds ("d<n>w0" to "d<n>w<words-1>" when whole).
    static std::map<std::string, int> DescriptorWords(const SessionPtr& session)
    {
        std::map<std::string, int> words;
        const Holdwell::CoPtr<KelmarIdx::ISection> section = Titles(OpenMain(session));
        if (section.IsNull())
            return words;
        vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::IDescriptor>> all;
        vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDescriptor>> into(&all);
        section->GetDescriptorsBegin()->GetNextElements(into, -1);
        for (int i = 0; i < all.Count(); ++i) {
            const std::string term = Narrow(all[i]->GetTermUnitText());
            const std::size_t w = term.find('w');
            if (term.size() > 1 && term[0] == 'd' && w != std::string::npos)
                ++words[term.substr(0, w)];
        }
        return words;
    }

    LoopbackKelmarServer server;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions;
    std::vector<SessionPtr> sessions;
};

// Each look of a reader is a run of requests (a section cursor, a descriptor found, a
// term-hit cursor fetched in batches; a query's tasks; a walk of the section's
// descriptors) that the indexer's writing of a document meets at any point. A look
// that spans requests may see documents added between them, but every request sees
// whole documents.
TEST_F(LiveIndexLoopback, ConcurrencyReadersSeeWholeDocumentsWhileTheIndexerWritesThem)
{
    constexpr int kDocuments = 32;
    constexpr int kWords = 120;
    const SessionPtr kim = Session("kim", "secret");
    std::set<std::string> saved;
    for (int n = 1; n <= kDocuments; ++n)
        saved.insert(DeedKey(n));
    // The documents a look found, and what it found that no whole document gives.
    struct Look
    {
        std::set<std::string> documents;
        std::vector<std::string> wrong;
    };
    const auto keys = [&](const std::vector<std::string>& found) {
        Look look;
        for (const std::string& key : found)
            if (saved.count(key) == 0)
                look.wrong.push_back("a hit of '" + key + "'");
            else
                look.documents.insert(key);
        return look;
    };
    struct Reader
    {
        const char* name;
        std::function<Look(const SessionPtr&)> look;
    };
    const std::vector<Reader> readers = {
        {"term hits", [&](const SessionPtr& session) { return keys(TermHitKeys(session)); }},
        {"query", [&](const SessionPtr& session) { return keys(QueryKeys(session)); }},
        {"descriptors",
         [&](const SessionPtr& session) {
             Look look;
             for (const auto& [document, count] : DescriptorWords(session))
                 if (count == kWords)
                     look.documents.insert(document);
                 else
                     look.wrong.push_back(document + " with " + std::to_string(count) + " of its words");
             return look;
         }},
    };
    std::vector<SessionPtr> readerSessions;
    for (std::size_t r = 0; r < readers.size(); ++r)
        readerSessions.push_back(Session("otto", "geheim"));

    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::vector<std::string> failures;
    const auto fail = [&](const std::string& what) {
        const std::lock_guard<std::mutex> lock(mutex);
        failures.push_back(what);
        failed = true;
    };
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
        for (int n = 1; n <= kDocuments && !failed; ++n) {
            const std::string failure = KelmarTest::RaisedTextOr([&] { Save(kim, n, kWords); }, "");
            if (!failure.empty())
                fail("save " + std::to_string(n) + ": " + failure);
        }
    });
    std::vector<std::size_t> lastFound(readers.size());
    for (std::size_t r = 0; r < readers.size(); ++r)
        threads.emplace_back([&, r] {
            const Clock::time_point guard = Clock::now() + kGuard;
            while (lastFound[r] < saved.size() && !failed && Clock::now() < guard) {
                Look look;
                const std::string failure =
                    KelmarTest::RaisedTextOr([&] { look = readers[r].look(readerSessions[r]); }, "");
                if (!failure.empty())
                    look.wrong.push_back(failure);
                for (const std::string& wrong : look.wrong)
                    fail(std::string(readers[r].name) + ": " + wrong);
                lastFound[r] = look.documents.size();
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_TRUE(failures.empty()) << failures.size() << " failures, the first: " << failures.front();
    for (std::size_t r = 0; r < readers.size(); ++r)
        EXPECT_EQ(saved.size(), lastFound[r]) << readers[r].name;
}

} // namespace
