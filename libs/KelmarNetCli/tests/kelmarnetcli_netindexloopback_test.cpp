// The remote index against the real document server on loopback (an SQLite store,
// "bauer" an administrator and "kranz" not), over a server index "Main" built from
// ten stored documents, answering at most 1,000 elements a fetch: its sections with their labels and counts,
// a section of 2,500 descriptors taken whole in answers of a bounded size, the filter the server applies, and
// the export task with the server's check of the right to it.
#include "kelmarnetcli_SessionTestSupport.h"

#include <kelmarnetcli_netdocumentservicebase.h>
#include <kelmarnetcli_netindex.h>

#include <kelmardoc_block.h>
#include <kelmardoc_field.h>

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_XMLDefReader.h>
#include <KelmarIdx_IndexProxies.h>
#include <KelmarNetSrv_IndexServiceInterfaces.h>
#include <Tablora_Connection.h>
#include <Tablora_ConnectionPool.h>
#include <kelmar/testing/Files.h>
#include <kelmar/testing/LoopbackKelmarServer.h>
#include <kelmar/testing/Progress.h>
#include <vosk_Arrays.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace KelmarNetCliTest;
using KelmarNetCli::NetIndex;
using Descriptors = vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::IDescriptor>>;
using DescriptorInserter = vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDescriptor>>;
using Sections = vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::ISection>>;
using SectionInserter = vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::ISection>>;

// The server's definitions; the client's lack the section "XS".
std::string Definitions(bool withXS)
{
    // `withXS` acts at two places that have to agree: the section "XS" in the index definition and
    // the entry that sends NOTE there. Without it, NOTE stays a plain field with no index entry.
    // TITLE gets 4,000 characters because a test title holds 250 words of 6 characters and 249
    // spaces, 1,749 in all.
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<kx:DefinitionSet xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" "
                       "Name=\"Loopback\">\n"
                       "  <kx:Tags><kx:Tag ID=\"NUM\"/><kx:Tag ID=\"TITLE\" Size=\"4000\"/>"
                       "<kx:Tag ID=\"PLACE\" Size=\"100\"/><kx:Tag ID=\"NOTE\" Size=\"100\"/></kx:Tags>\n"
                       "  <kx:IndexDefs><kx:IndexDef ID=\"Main\" MaxTermLength=\"40\"><kx:IndexSections>"
                       "<kx:IndexSection ID=\"TI\" Delimiters=\" \"><kx:DisplayLabel Language=\"0x409\" "
                       "Value=\"Title\"/></kx:IndexSection>"
                       "<kx:IndexSection ID=\"PL\" Delimiters=\" \"/>") +
           (withXS ? "<kx:IndexSection ID=\"XS\" Delimiters=\" \"/>" : "") +
           "</kx:IndexSections></kx:IndexDef></kx:IndexDefs>\n"
           "  <kx:Segments>\n"
           "    <kx:Segment ID=\"DOC\" KeyTag=\"NUM\" TitleTag1=\"TITLE\">\n"
           "      <kx:FieldDefs><kx:FieldDef Tag=\"NUM\"/>"
           "<kx:FieldDef Tag=\"TITLE\"><kx:IndexEntry Section=\"TI\"/></kx:FieldDef>"
           "<kx:FieldDef Tag=\"PLACE\"><kx:IndexEntry Section=\"PL\"/></kx:FieldDef>" +
           (withXS ? "<kx:FieldDef Tag=\"NOTE\"><kx:IndexEntry Section=\"XS\"/></kx:FieldDef>"
                   : "<kx:FieldDef Tag=\"NOTE\"/>") +
           "</kx:FieldDefs>\n"
           "    </kx:Segment>\n"
           "  </kx:Segments>\n"
           "  <kx:DocumentDefs>\n"
           "    <kx:DocumentDef SqlDest=\"KNS_DEEDS\"><kx:BlockDef ID=\"DOC\" "
           "Segment=\"DOC\"/></kx:DocumentDef>\n"
           "  </kx:DocumentDefs>\n"
           "</kx:DefinitionSet>\n";
}

// Goes through the narrow `Str`, so that the expectations compare `std::string` values, which the
// test library prints readably when they differ.
std::string Narrow(const WStr& text)
{
    return Text(Str(text));
}

// Read in binary mode, so line ends are not translated. A file that cannot be opened gives an
// empty string and no error, which is why the tests ask `std::filesystem::exists` where the
// presence of a file matters.
std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Counts without overlap: the search goes on behind each match, so "aa" is found once in "aaa".
// `what` must not be empty, or the position would not advance.
int Occurrences(const std::string& text, const std::string& what)
{
    int count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// Held at namespace scope, so the `c_str()` handed to the server in the constructor stays valid
// for the whole run.
const std::string kServerDefinitions = Definitions(true);

// The test library builds a new fixture for each test, so each one has its own server, store and
// ten documents, and nothing carries over. The constructor checks with EXPECT because the ASSERT
// macros return from the function, which a constructor does not allow.
class NetIndexLoopback : public ::testing::Test
{
protected:
    // The steps depend on each other: rights and limits before the start, the client's definitions
    // before the logon, the server index before the documents that fill it, and the remote index
    // connected last.
    NetIndexLoopback()
        : server({{"U-BAUER", "bauer", "secret"}, {"U-KRANZ", "kranz", "geheim"}}, false,
                 kServerDefinitions.c_str()),
          folder("kelmarnetcli-netindexloopback")
    {
        // The group row is written straight into the store before the server runs, so it is there
        // at the first logon. "U-BAUER" must match the user ID in the account list above.
        // "U-KRANZ" gets no row, on which the refusal in the export test rests.
        const Holdwell::CoPtr<Tablora::DBConnection> store = Tablora::DBConnection::Create(false);
        store->Open(server.StoreConnectionString());
        store->ExecuteCommand(
            WStr(u"INSERT INTO USERS_GROUPS (USERID, GROUPID) VALUES ('U-BAUER', 'G-ADMIN')"));
        store->Close();
        // Fetch answers of at most 1,000 elements (the limits hold from the start on).
        KelmarNetSrv::ServerLimits limits = server.Server().GetServerLimits();
        // The current limits are read, changed in this one value and set again, so the others keep
        // what they had. With 1,000 a fetch, 2,500 descriptors come as 1,000, 1,000 and 500.
        limits.MaxElementsPerFetch = 1000;
        server.Server().SetServerLimits(limits);
        server.Start();

        // The client gets its own definitions, without "XS", by way of a file, since the reader is
        // given a URL.
        KelmarTest::WriteFile(folder.Path("client.xml"), Definitions(false));
        const KelmarDef::DefinitionSetPtr set = KelmarDef::CreateDefinitionSet(false);
        KelmarDef::XMLDefReader(false).ReadFromURL(Wide(folder.Path("client.xml").string()), set);
        clientDefinitions = Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(set);
        // Needs `clientDefinitions`, which `LogOn` gives to the session.
        bauer = LogOn("bauer", "secret");

        const Holdwell::CoPtr<vosk::IServiceEnvironment> services =
            server.Server().GetSession()->GetServices();
        // Reserves a store connection for this thread until the constructor ends, which covers the
        // direct calls to the server's index service below.
        const Tablora::ReserveConnectionForThread reservation(
            services->GetService<Tablora::IConnectionProvider>());
        const Holdwell::CoPtr<KelmarNetSrv::IServerIndexService> indexes =
            services->GetService<KelmarNetSrv::IServerIndexService>();
        indexes->SyncRemoteIndexDefinition(
            Holdwell::CoPtr<KelmarIdx::IRemoteIndexProxy>(
                KelmarIdx::RemoteIndexProxy::Create(u"Main", u"Main", u"Main", true)),
            Wide(server.FolderPath("Main.kix").string()));
        // Kept in a variable of its own for as long as `def` is used, because the set holds the
        // definition. The documents follow the server's definitions, in which NOTE is indexed.
        const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> serverDefinitions = server.ReadDefinitions();
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
        EXPECT_TRUE(serverDefinitions->FindDocumentDef(u"DOC", def));
        // A cast to a reference: a service of another class raises `std::bad_cast` here instead of
        // giving a null pointer to the loop.
        auto& documents = dynamic_cast<KelmarNetCli::NetDocumentServiceBase&>(*bauer->GetDocumentService());
        // Ten documents of 250 distinct title words each: 2,500 descriptors in "TI".
        const char* places[] = {"Bern", "Oberland", "Basel"};
        for (int i = 0; i < 10; ++i) {
            std::string key = std::to_string(i + 1);
            // "DOC" filled up to eight characters, then the number with leading zeros to eight
            // digits: 1 gives "DOC     00000001", 10 gives "DOC     00000010".
            key = "DOC     " + std::string(8 - key.size(), '0') + key;
            const KelmarDoc::PersistentDocumentPtr document =
                documents.CreateDocument(def, KelmarDef::DocKey(Wide(key)));
            std::string title;
            // Document `i` takes the numbers from 10000 + 250 * i on: the first has w10000 to
            // w10249, the second w10250 to w10499, the last w12250 to w12499. All have five
            // digits, so the order of the texts is that of the numbers.
            for (int w = 0; w < 250; ++w)
                title += (w ? " w" : "w") + std::to_string(10000 + i * 250 + w);
            document->GetRootBlock()->CreateChildField(u"TITLE", Wide(title));
            // The places go round, Bern four times and the others three times each, which leaves
            // three distinct terms in "PL". The one word of NOTE, the same in all ten documents,
            // leaves one in "XS".
            document->GetRootBlock()->CreateChildField(u"PLACE", Wide(places[i % 3]));
            document->GetRootBlock()->CreateChildField(u"NOTE", u"note");
            documents.SaveDocument(document, Markwell::XMLUTF8);
            // Is handed just the key, hence the save before it.
            indexes->IndexDocument(document->GetKey());
        }
        index = NetIndex::Create();
        index->ConnectToRemoteIndex(bauer->GetServices(), u"Main");
    }

    // Each call makes a separate session, so "bauer" and "kranz" can be logged on side by side.
    // The definition set is in place before the logon.
    SessionPtr LogOn(const std::string& user, const std::string& password) const
    {
        SessionPtr session = KelmarNetCli::Session::CreateSession();
        session->SetDefinitionSet(clientDefinitions);
        KelmarDoc::ConnectionDef logon;
        logon.m_strName = Wide(user);
        logon.m_ConnString = server.ConnectionString(user, password);
        logon.m_strAuthenticationMethod = u"UserLogon";
        session->Logon(logon);
        return session;
    }

    // What `run` sends, as the client's packet log has it.
    template <class Run>
    std::string Logged(const Run& run)
    {
        // A new number for each call, so the packets of two calls in one test do not mix.
        const std::filesystem::path path = folder.Path("packets" + std::to_string(++m_nLogs) + ".log");
        const KelmarNetCli::NetConnectionPtr connection = index->GetConnection();
        connection->_SetLogFileName(Wide(path.string()));
        connection->_SetLoggingEnabled(true);
        run();
        // Switched off before the file is read. `run` has to catch what it expects to be raised,
        // as the export test does, since an exception leaving it would skip this line.
        connection->_SetLoggingEnabled(false);
        return ReadAll(path);
    }

    // A section not found fails the test but still returns, with a null pointer, so callers that
    // go on check for it.
    Holdwell::CoPtr<KelmarIdx::ISection> Section(const char16_t* label, const char16_t* id) const
    {
        Holdwell::CoPtr<KelmarIdx::ISection> section;
        EXPECT_TRUE(index->FindSection(KelmarIdx::SectionSpec(label, id), section)) << Narrow(WStr(id));
        return section;
    }

    // Members are destroyed in reverse order: the index and the session go while the server they
    // talk to still exists.
    KelmarTest::LoopbackKelmarServer server;
    KelmarTest::TemporaryFolder folder;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> clientDefinitions;
    SessionPtr bauer;
    Holdwell::CoPtr<NetIndex> index;

private:
    int m_nLogs = 0;
};

TEST_F(NetIndexLoopback, TheSectionsComeAsTheServerHoldsThem)
{
    EXPECT_EQ(3, index->GetSectionCount());
    Sections all;
    SectionInserter inserter(&all);
    // A count of -1 asks for all elements that remain.
    index->GetSectionsBegin()->GetNextElements(inserter, -1);
    std::vector<std::string> shown;
    for (int i = 0; i < all.Count(); ++i)
        shown.push_back(Narrow(all[i]->GetID()) + " " + std::to_string(all[i]->GetDescriptorCount()) + " '" +
                        Narrow(all[i]->GetDisplayLabel()) + "'");
    // In the server's order of section specs (labels first); "PL" has no label in the
    // index's language, "XS" is unknown to the client.
    EXPECT_EQ((std::vector<std::string>{"PL 3 ''", "XS 1 'XS (Unknown section)'", "TI 2500 'Title'"}), shown);
    // `all[1]` is "XS". Its ID, label and count could be shown above, but its type needs the
    // section's definition, which the client lacks.
    EXPECT_NE(std::string::npos,
              KelmarTest::RaisedText([&] { all[1]->GetType(); }).find("!pIndexSection.IsEmpty()"));

    // Starts out with a valid section, so the check below proves that a failed search empties the
    // pointer and does not leave the old value.
    Holdwell::CoPtr<KelmarIdx::ISection> none = all[0];
    EXPECT_FALSE(index->FindSection(KelmarIdx::SectionSpec(u"", u"NOPE"), none));
    EXPECT_TRUE(none.IsNull());
}

TEST_F(NetIndexLoopback, EveryRemainingDescriptorComesInAnswersOfTheServersSize)
{
    const Holdwell::CoPtr<KelmarIdx::ISection> titles = Section(u"Title", u"TI");
    ASSERT_FALSE(titles.IsNull());
    Descriptors all;
    DescriptorInserter inserter(&all);
    const Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> cursor = titles->GetDescriptorsBegin();
    // The cursor is made outside, so the log holds just the fetches.
    const std::string log = Logged([&] { cursor->GetNextElements(inserter, -1); });
    EXPECT_EQ(3, Occurrences(log, "Type=\"IndexDescriptorCursorFetchElements\""));
    // No count is sent for "all", so the server's limit alone sets the size of an answer. The
    // blank in the pattern keeps longer attribute names ending in "Count" from matching.
    EXPECT_EQ(0, Occurrences(log, " Count=\""));
    ASSERT_EQ(2500, all.Count());
    EXPECT_EQ("w10000", Narrow(all[0]->GetTermUnitText()));
    EXPECT_EQ("w12499", Narrow(all[2499]->GetTermUnitText()));
    EXPECT_TRUE(cursor->AtEnd());
}

TEST_F(NetIndexLoopback, AClonedCursorMovesOnItsOwn)
{
    const Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> cursor =
        Section(u"Title", u"TI")->GetDescriptorsBegin();
    const Holdwell::CoPtr<KelmarIdx::IDescriptorCursor> clone = cursor->CreateClone();
    // The clone goes from w10000 to w10005, while the cursor it came from stays where it was.
    EXPECT_EQ(5, clone->MoveNext(5));
    EXPECT_EQ("w10005", Narrow(clone->PeekDescriptor()->GetTermUnitText()));
    EXPECT_EQ("w10000", Narrow(cursor->PeekDescriptor()->GetTermUnitText()));
    // With two steps left before the end, a move of 5 answers the 2 the server went.
    cursor->MoveLast();
    // Counted from zero, `MoveLast` stands at 2,500, behind the last descriptor. Two back is
    // 2,498, and from there two steps are left.
    EXPECT_EQ(2, cursor->MovePrev(2));
    EXPECT_EQ(2, cursor->MoveNext(5));
    EXPECT_TRUE(cursor->AtEnd());
}

TEST_F(NetIndexLoopback, TheServerKeepsOnlyTermsContainingTheFilter)
{
    const Holdwell::CoPtr<KelmarIdx::ISection> places = Section(u"", u"PL");
    ASSERT_FALSE(places.IsNull());
    Descriptors found;
    DescriptorInserter inserter(&found);
    const std::string log = Logged([&] {
        // The matcher is null, so the selection has to come from the filter text sent along. The
        // limit of 10 lies above the three places and cuts nothing off.
        places->GetDescriptorsBegin()->GetNextElements(inserter, Holdwell::CoPtrC<vosk::_IMatch>(), 10,
                                                       u"ber");
    });
    EXPECT_NE(std::string::npos, log.find("Filter=\"ber\""));
    std::vector<std::string> terms;
    for (int i = 0; i < found.Count(); ++i)
        terms.push_back(Narrow(found[i]->GetTermUnitText()));
    // "ber" finds "Bern" despite the capital and "Oberland" in the middle of the word; "Basel"
    // falls out.
    EXPECT_EQ((std::vector<std::string>{"Bern", "Oberland"}), terms);
}

TEST_F(NetIndexLoopback, AQueryAndATermHitAsTheServerHoldsThem)
{
    Holdwell::CoPtr<KelmarIdx::IQueryCursor> cursor;
    ASSERT_TRUE(
        index->Query(Holdwell::CoPtrC<KelmarIdx::IIndexQuery>(KelmarIdx::IndexQuery::Create(
                         u"Title[TI] = 'w10260'", Holdwell::CoPtr<IUnknown>(), KelmarIdx::ccCaseInsensitive,
                         Holdwell::CoPtr<vosk::IQueryTerminateStatus>(), false)),
                     cursor));
    vosk::ArrayT<Holdwell::CoPtr<KelmarIdx::IDocumentHit>> hits;
    vosk::ArrayInserterT<Holdwell::CoPtr<KelmarIdx::IDocumentHit>> inserter(&hits);
    std::string log = Logged([&] {
        EXPECT_TRUE(cursor->GetElements(inserter, 0, Holdwell::CoPtr<vosk::IQueryTerminateStatus>()));
        EXPECT_TRUE(cursor->AtEnd());
        // Dropping the cursor inside the logged part puts its close request into the log, where it
        // is counted below.
        cursor = Holdwell::CoPtr<KelmarIdx::IQueryCursor>();
    });
    ASSERT_EQ(1, hits.Count());
    // w10260 is 10000 + 250 + 10, the eleventh word of the second document.
    EXPECT_EQ("DOC     00000002", Narrow(hits[0]->GetDocKey()));
    EXPECT_EQ(1, Occurrences(log, "Type=\"IndexQueryCursorFetchElements2\""));
    EXPECT_EQ(1, Occurrences(log, "Type=\"TaskTerminate\""));
    // `AtEnd` was answered without a request of its own.
    EXPECT_EQ(0, Occurrences(log, "Type=\"IndexQueryCursorGetEdgeStatus\""));
    EXPECT_EQ(1, Occurrences(log, "Type=\"IndexQueryCursorClose\""));

    // The hit at a term-hit cursor, through the server's index service.
    Holdwell::CoPtr<KelmarIdx::IDescriptor> term;
    ASSERT_TRUE(Section(u"Title", u"TI")
                    ->FindDescriptor(KelmarIdx::TermUnit(u"w10260", KelmarDef::ttText),
                                     KelmarIdx::ccCaseInsensitive, false, term, false));
    const Holdwell::CoPtr<KelmarIdx::ITermHitCursor> termHits = term->GetTermHitsBegin();
    log = Logged([&] {
        const Holdwell::CoPtr<KelmarIdx::ITermHit> hit = termHits->PeekTermHit();
        // In a lambda, ASSERT leaves just the lambda; the log is still read and checked.
        ASSERT_FALSE(hit.IsNull());
        EXPECT_EQ("DOC     00000002", Narrow(hit->GetDocKey()));
        // The statuses, asked once, are the server's before and after the peek.
        EXPECT_FALSE(termHits->AtEnd());
        EXPECT_FALSE(termHits->AtStart());
    });
    // `AtEnd` and `AtStart` together cost one request.
    EXPECT_EQ(1, Occurrences(log, "Type=\"IndexTermHitCursorGetEdgeStatus\""));
    // Past the only hit, the service has none to give.
    EXPECT_EQ(1, termHits->MoveNext(1));
    EXPECT_TRUE(termHits->PeekTermHit().IsNull());
}

TEST_F(NetIndexLoopback, OnlyAnAdministratorExportsAnIndex)
{
    const std::filesystem::path file = server.FolderPath("export.xml");
    // The path is one of the server's folder, as the server writes the file; the test can look at
    // it because both run on one machine.
    index->ExportContent(KelmarIdx::etXML, Wide(file.string()), nullptr, vosk::ArrayT<WStr>(),
                         Holdwell::CoPtr<vosk::IProgress>(), false);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_NE(std::string::npos, ReadAll(file).find("w10000"));

    // Interrupted after the first poll: the task still ends on the server.
    const Holdwell::CoPtr<KelmarTest::RecordingProgress> progress(
        new Holdwell::UnknownImplT<KelmarTest::RecordingProgress>);
    progress->interruptAt = 0;
    const std::string log = Logged([&] {
        EXPECT_NE(std::string::npos,
                  KelmarTest::RaisedText([&] {
                      index->ExportContent(KelmarIdx::etXML, Wide(server.FolderPath("cut.xml").string()),
                                           nullptr, vosk::ArrayT<WStr>(),
                                           Holdwell::CoPtr<vosk::IProgress>(progress), false);
                  }).find("Index export has been interrupted."));
    });
    EXPECT_EQ(1, Occurrences(log, "Type=\"TaskTerminate\""));

    const SessionPtr kranz = LogOn("kranz", "geheim");
    const Holdwell::CoPtr<NetIndex> theirs = NetIndex::Create();
    theirs->ConnectToRemoteIndex(kranz->GetServices(), u"Main");
    // Keeps the whole exception, so that both its code and its message can be checked.
    const Faulter::ExceptionInfoPtr refused = KelmarTest::Raised([&] {
        theirs->ExportContent(KelmarIdx::etXML, Wide(server.FolderPath("kranz.xml").string()), nullptr,
                              vosk::ArrayT<WStr>(), Holdwell::CoPtr<vosk::IProgress>(), false);
    });
    EXPECT_EQ(18, KelmarTest::CodeOf(refused));
    EXPECT_NE(std::string::npos, Message(refused).find("needs an administrator"));
    // The refusal came before a file was made.
    EXPECT_FALSE(std::filesystem::exists(server.FolderPath("kranz.xml")));
    // The refused request has not cost "kranz" the session: requests still go out, and the index
    // still answers.
    EXPECT_TRUE(KelmarNetCli::CanSendUserRequests(kranz->GetServices().Get()));
    EXPECT_EQ(3, theirs->GetSectionCount());
}

} // namespace
