// The client's index service against the real document server on loopback (an SQLite
// store, "bauer" an administrator, a server index "Main" over four stored documents):
// the service as the session's environment hands it out, the local registry written
// through the settings storage, local and remote indexes opened and shared, the
// server's index list, the remote creation of an index whose files come to the
// client, and single file transfers.
#include "kelmarnetcli_SessionTestSupport.h"

#include <kelmarnetcli_netdocumentservicebase.h>
#include <kelmarnetcli_netindex.h>
#include <kelmarnetcli_netindexservice.h>

#include <kelmardoc_block.h>
#include <kelmardoc_field.h>
#include <kelmardoc_keyrange.h>
#include <kelmarstorage_singularstorage.h>

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_XMLDefReader.h>
#include <KelmarIdxStream_Index.h>
#include <KelmarIdx_IndexProxies.h>
#include <KelmarIdx_Synonyms.h>
#include <KelmarNetSrv_IndexServiceInterfaces.h>
#include <Tablora_Connection.h>
#include <Tablora_ConnectionPool.h>
#include <kelmar/testing/Files.h>
#include <kelmar/testing/LoopbackKelmarServer.h>
#include <kelmar/testing/Progress.h>
#include <vosk_Arrays.h>

#include <Askwell_Sets.h>
#include <Tablora_DynamicRequests.h>
#include <ZEPT_Properties.h>
#include <wirely_dynamicrequestredirector.h>

#include <Chronel_TimeSpan.h>
#include <Ledgerly_LogFile.h>
#include <algorithm>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace KelmarNetCliTest;
using KelmarNetCli::NetIndexService;
using Storage = KelmarStorage::SingularStorage;
using IndexPtr = Holdwell::CoPtr<KelmarIdx::IIndex>;

// The server and the client both read this one text, so each side knows both sections. Tests that
// expect a section count of 2 count "TI" and "PL" here.
const char* const kDefinitions = R"(<?xml version="1.0" encoding="UTF-8"?>
<kx:DefinitionSet xmlns:kx="http://kelmar.org/Kelmar/DefService/XMLSchema" Name="Loopback">
  <kx:Tags><kx:Tag ID="NUM"/><kx:Tag ID="TITLE" Size="400"/><kx:Tag ID="PLACE" Size="100"/></kx:Tags>
  <kx:IndexDefs><kx:IndexDef ID="Main" MaxTermLength="40">
    <kx:IndexSections>
      <kx:IndexSection ID="TI" Delimiters=" "/><kx:IndexSection ID="PL" Delimiters=" "/>
    </kx:IndexSections></kx:IndexDef></kx:IndexDefs>
  <kx:Segments>
    <kx:Segment ID="DOC" KeyTag="NUM" TitleTag1="TITLE">
      <kx:FieldDefs><kx:FieldDef Tag="NUM"/>
        <kx:FieldDef Tag="TITLE"><kx:IndexEntry Section="TI"/></kx:FieldDef>
        <kx:FieldDef Tag="PLACE"><kx:IndexEntry Section="PL"/></kx:FieldDef></kx:FieldDefs>
    </kx:Segment>
  </kx:Segments>
  <kx:DocumentDefs><kx:DocumentDef SqlDest="KNS_DEEDS"><kx:BlockDef ID="DOC" Segment="DOC"/></kx:DocumentDef></kx:DocumentDefs>
</kx:DefinitionSet>
)";

// Makes `std::string` values of the library's wide strings, for comparison and for readable
// failures.
std::string Narrow(const WStr& text)
{
    return Text(Str(text));
}

// Binary, so that transferred files can be compared byte for byte. A file that cannot be opened
// reads as empty.
std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Counts matches that do not overlap. `what` must not be empty, since the search advances by its
// length.
int Occurrences(const std::string& text, const std::string& what)
{
    int count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// One entry of the local registry as `Register` writes it. The path is an owned string because it
// is put together at run time; the other members point to literals.
struct Registration
{
    const char16_t* id;
    std::u16string path;
    const char16_t* indexDefID;
    const char16_t* description; // nullptr: no property at all
};

// Each test runs with a fresh server, store and session, so what one test registers, opens or logs
// off does not reach another.
class NetIndexServiceLoopback : public ::testing::Test
{
protected:
    // Rights first, then the server's start, the client's definitions, the logon, the server index
    // and the documents in it. The service is fetched last, from a session already logged on.
    NetIndexServiceLoopback()
        : server({{"U-BAUER", "bauer", "secret"}}, false, kDefinitions),
          folder("kelmarnetcli-netindexservice")
    {
        // Written into the store directly and closed again before the server starts, so the
        // membership is in place when "bauer" logs on.
        const Holdwell::CoPtr<Tablora::DBConnection> store = Tablora::DBConnection::Create(false);
        store->Open(server.StoreConnectionString());
        store->ExecuteCommand(
            WStr(u"INSERT INTO USERS_GROUPS (USERID, GROUPID) VALUES ('U-BAUER', 'G-ADMIN')"));
        store->Close();
        server.Start();

        // Written to a file first because the definition reader takes a URL.
        KelmarTest::WriteFile(folder.Path("client.xml"), kDefinitions);
        const KelmarDef::DefinitionSetPtr set = KelmarDef::CreateDefinitionSet(false);
        KelmarDef::XMLDefReader(false).ReadFromURL(Wide(folder.Path("client.xml").string()), set);
        session = KelmarNetCli::Session::CreateSession();
        session->SetDefinitionSet(Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(set));
        KelmarDoc::ConnectionDef logon;
        logon.m_strName = u"bauer";
        logon.m_ConnString = server.ConnectionString("bauer", "secret");
        logon.m_strAuthenticationMethod = u"UserLogon";
        session->Logon(logon);

        const Holdwell::CoPtr<vosk::IServiceEnvironment> services =
            server.Server().GetSession()->GetServices();
        // Holds a store connection for this thread up to the end of the constructor, for the index
        // service that the test calls directly and not over the network.
        const Tablora::ReserveConnectionForThread reservation(
            services->GetService<Tablora::IConnectionProvider>());
        const Holdwell::CoPtr<KelmarNetSrv::IServerIndexService> indexes =
            services->GetService<KelmarNetSrv::IServerIndexService>();
        // Registers "Main" and names its file in the server's folder. `IndexDocument` in the loop
        // needs this index to be there.
        indexes->SyncRemoteIndexDefinition(
            Holdwell::CoPtr<KelmarIdx::IRemoteIndexProxy>(
                KelmarIdx::RemoteIndexProxy::Create(u"Main", u"Main", u"The main index", true)),
            Wide(server.FolderPath("Main.kix").string()));
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
        // The definition is held by its set, which the test keeps.
        const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> serverDefinitions = server.ReadDefinitions();
        EXPECT_TRUE(serverDefinitions->FindDocumentDef(u"DOC", def));
        // Cast to a reference, so a document service of another class ends the setup with
        // `std::bad_cast`.
        auto& documents = dynamic_cast<KelmarNetCli::NetDocumentServiceBase&>(*session->GetDocumentService());
        const char* titles[] = {"alpha beta", "gamma", "beta delta", "epsilon"};
        for (int i = 0; i < 4; ++i) {
            // Seven zeros and one digit make the eight places of the number, which holds up to
            // nine documents; `CreateR` relies on the keys 00000001 to 00000004.
            const KelmarDoc::PersistentDocumentPtr document = documents.CreateDocument(
                def, KelmarDef::DocKey(Wide("DOC     0000000" + std::to_string(i + 1))));
            document->GetRootBlock()->CreateChildField(u"TITLE", Wide(titles[i]));
            document->GetRootBlock()->CreateChildField(u"PLACE", u"Bern");
            documents.SaveDocument(document, Markwell::XMLUTF8);
            indexes->IndexDocument(document->GetKey());
        }
        // The service is the session's own, asked for by its interface and then turned into the
        // class, whose further methods the tests call. The first test checks that the result is
        // not null.
        service = Holdwell::CoPtr<NetIndexService>(
            Holdwell::CoPtr<IUnknown>(session->GetServices()->GetService<KelmarDoc::IIndexService>()));
    }

    // A borrowed pointer, to be used while `session` lives.
    vosk::IServiceEnvironment* Env() const { return session->GetServices().Get(); }

    // The settings document "LocalIndexes" of the logged-on user, saved.
    void Register(const std::vector<Registration>& registrations) const
    {
        // The document is loaded under the ID of the logged-on user. Writing it does not refresh a
        // list the service has already read: that takes a logoff, as the registry test shows.
        const KelmarStorage::SingularStoragePtr storage =
            Storage::Load(Storage::EnvironmentPtrC(Env(), true), WStr(u"LocalIndexes"),
                          Env()->GetService<KelmarUser::IClientAgent>()->GetClientUserID(), false);
        storage->CreateBlock(WStr(u"IndexFiles"));
        for (const Registration& r : registrations) {
            // A block per index, named by its ID, under the common block "IndexFiles", which
            // therefore has to be made first.
            const Storage::BlockPtr block = storage->CreateBlock(WStr(u"IndexFiles"), WStr(r.id));
            storage->SetProperty(WStr(u"Path"), WStr(r.path.c_str()), block);
            storage->SetProperty(WStr(u"IndexDefID"), WStr(r.indexDefID), block);
            // A null description leaves the property out altogether, which is not the same as an
            // empty one: the listing then shows a substitute.
            if (r.description)
                storage->SetProperty(WStr(u"Description"), WStr(r.description), block);
        }
        // Saved once, after all blocks and properties are in.
        storage->Save(Markwell::XMLUTF16);
    }

    // Lets the server build "R" (or `id`) over the four documents and copies its files under `base`.
    void CreateR(const std::filesystem::path& base, Holdwell::CoPtr<vosk::IProgress> progress = {},
                 const char16_t* id = u"R") const
    {
        // One range from the first key to the fourth takes in the four stored documents.
        const Holdwell::AutoPtr<KelmarDoc::KeyRangeSet> all(new KelmarDoc::KeyRangeSet());
        all->SetRange(KelmarDoc::KeyRange(KelmarDoc::BlockKey(WStr(u"DOC     00000001")),
                                          KelmarDoc::BlockKey(WStr(u"DOC     00000004"))));
        vosk::ArrayT<Holdwell::AutoPtrC<KelmarDoc::KeyRangeSet>> sets;
        sets.Add(Holdwell::AutoPtrC<KelmarDoc::KeyRangeSet>(all));
        // The iterator works on `sets` by its address, so the array must live until the creation
        // is over.
        NetIndexService::KeyRangeSets it{
            vosk::ArrayIteratorT<Holdwell::AutoPtrC<KelmarDoc::KeyRangeSet>>(&sets)};
        NetIndexService::CreateIndexRemotely(Env(), Wide(base.string()), id, u"Main", u"", false, false,
                                             false, it, Holdwell::CoPtrC<Askwell::IFilter>(), false,
                                             progress);
    }

    // What `run` sends, as the client's packet log has it.
    template <class Run>
    std::string Logged(const Run& run)
    {
        // A log file of its own for each call, so requests of an earlier call are not counted
        // again.
        const std::filesystem::path path = folder.Path("packets" + std::to_string(++m_nLogs) + ".log");
        const KelmarNetCli::NetConnectionPtr connection =
            Env()->GetService<KelmarNetCli::IConnectionProvider>()->GetConnection();
        connection->_SetLogFileName(Wide(path.string()));
        connection->_SetLoggingEnabled(true);
        // `run` should catch the errors it provokes; one that got out would leave the logging
        // switched on.
        run();
        connection->_SetLoggingEnabled(false);
        return ReadAll(path);
    }

    // Destroyed from the bottom up: the service and the session go before the server they are
    // connected to.
    KelmarTest::LoopbackKelmarServer server;
    KelmarTest::TemporaryFolder folder;
    SessionPtr session;
    Holdwell::CoPtr<NetIndexService> service;

private:
    int m_nLogs = 0;
};

TEST_F(NetIndexServiceLoopback, TheSessionHandsOutOneObjectOfBothFaces)
{
    ASSERT_FALSE(service.IsNull());
    const Holdwell::CoPtr<KelmarDoc::IIndexService> indexes = KelmarNetCli::CreateIndexService(Env());
    // Goes from one interface to the other and back by way of `IUnknown`. The same pointer at the
    // end shows that both belong to one object and that each can be reached from the other.
    const Holdwell::CoPtr<KelmarDef::ILogonEvents> events{Holdwell::CoPtr<IUnknown>(indexes)};
    const Holdwell::CoPtr<KelmarDoc::IIndexService> back{Holdwell::CoPtr<IUnknown>(events)};
    EXPECT_EQ(indexes.Get(), back.Get());
    // Set to a value that is not null beforehand, so the check below proves that the refusal
    // itself clears the pointer.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, indexes->QueryInterface(uuidT<vosk::IProgress>::uuid(), &other));
    EXPECT_EQ(nullptr, other);
}

TEST_F(NetIndexServiceLoopback, RemoteIndexesAreListedOncePerLogonAndSharedUntilTheyClose)
{
    KelmarDoc::IIndexService::IndexProxies listed;
    service->DiscoverRemoteIndexes(listed);
    ASSERT_EQ(1, listed.Count());
    EXPECT_EQ("Main Main", Narrow(listed[0]->GetID()) + " " + Narrow(listed[0]->GetIndexDefID()));

    const IndexPtr first = service->OpenRemoteIndex(u"Main");
    // While the index is open, a second call hands out the same object.
    EXPECT_EQ(first.Get(), service->OpenRemoteIndex(u"Main").Get());
    EXPECT_EQ(2, first->GetSectionCount());
    first->Close();
    const IndexPtr second = service->OpenRemoteIndex(u"Main");
    // `first` still holds its closed object, so the new one cannot have got the same address by
    // chance and the comparison is sound.
    EXPECT_NE(first.Get(), second.Get());
    // An index the server does not know raises its error, and a second try asks again.
    EXPECT_NE("", KelmarTest::RaisedText([&] { service->OpenRemoteIndex(u"Nope"); }));
    // The failed open must leave nothing behind that a second call would hand out as if it were an
    // index.
    EXPECT_NE("", KelmarTest::RaisedText([&] { service->OpenRemoteIndex(u"Nope"); }));

    // `second` is still open here, so a new object afterwards can come from nothing but the
    // logoff.
    service->AfterLogoff();
    EXPECT_NE(second.Get(), service->OpenRemoteIndex(u"Main").Get());
}

TEST_F(NetIndexServiceLoopback, ARemotelyCreatedIndexComesAsLocalFilesOfTheServersIndex)
{
    const Holdwell::CoPtr<KelmarTest::RecordingProgress> progress(
        new Holdwell::UnknownImplT<KelmarTest::RecordingProgress>());
    CreateR(folder.Path("R.kix"), Holdwell::CoPtr<vosk::IProgress>(progress));
    // Opened with the file engine itself and not through the service, which shows that the copied
    // files make a complete index.
    const Holdwell::CoPtr<KelmarIdxStream::Index> local = KelmarIdxStream::Index::Create(false);
    local->OpenExistingFile(Wide(folder.Path("R.kix").string()), session->GetDefinitionSet());
    // Both have the two sections of the definition "Main".
    EXPECT_EQ(service->OpenRemoteIndex(u"Main")->GetSectionCount(), local->GetSectionCount());
    local->Close();
    // Every poll's range, then the copying with the files' whole size.
    ASSERT_FALSE(progress->log.empty());
    // The entries read "range min..max@position"; the first one comes from a poll of the task.
    EXPECT_EQ(0u, progress->log[0].find("range ")) << progress->log[0];
    bool copying = false;
    // How many polls come before the copying depends on how long the server takes, so the message
    // is searched for and not expected at a fixed place.
    for (std::size_t i = 0; i < progress->log.size(); ++i)
        if (progress->log[i] == "message Candidates-Index copying") {
            copying = true;
            // The entry after the message is read next, so there has to be one: the range from 0
            // to the size of the files, with the position at 0.
            ASSERT_LT(i + 1, progress->log.size());
            EXPECT_EQ(0u, progress->log[i + 1].find("range 0..")) << progress->log[i + 1];
            EXPECT_EQ("@0", progress->log[i + 1].substr(progress->log[i + 1].size() - 2));
        }
    EXPECT_TRUE(copying);
}

TEST_F(NetIndexServiceLoopback, AnInterruptedCreationEndsItsTask)
{
    const Holdwell::CoPtr<KelmarTest::RecordingProgress> progress(
        new Holdwell::UnknownImplT<KelmarTest::RecordingProgress>());
    // Stops at the first report, while the server is still building; copying has not begun, so no
    // local file may exist.
    progress->interruptAt = 0;
    EXPECT_EQ("Index remote creation has been interrupted.", KelmarTest::RaisedText([&] {
                  CreateR(folder.Path("X.kix"), Holdwell::CoPtr<vosk::IProgress>(progress));
              }));
    EXPECT_FALSE(std::filesystem::exists(folder.Path("X.kix")));
}

TEST_F(NetIndexServiceLoopback, AFileComesByteForByte)
{
    // The pattern repeats after 251 bytes, a prime, so chunks of a power of two in size that were
    // lost or swapped would show. It runs 0, 138, 25 and on through all values from 0 to 250,
    // among them zero bytes, line ends and values above 127, which handling as text would spoil.
    std::string bytes(300000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 7919) % 251);
    KelmarTest::WriteFile(server.FolderPath("big.bin"), bytes);
    KelmarTest::WriteFile(server.FolderPath("empty.bin"), "");
    struct Case
    {
        const char* name;
        std::int64_t size;
        const std::string* content;
    };
    const std::string none;
    for (const Case& c : {Case{"big.bin", 300000, &bytes}, Case{"empty.bin", 0, &none}}) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path local = folder.Path(std::string("copy-") + c.name);
        EXPECT_EQ(c.size, NetIndexService::TransferFile(Env(), Wide(server.FolderPath(c.name).string()),
                                                        Wide(local.string()), {}));
        // Compared inside EXPECT_TRUE so that a failure does not print 300,000 bytes.
        EXPECT_TRUE(ReadAll(local) == *c.content);
    }

    // Interrupted after the first chunk: what came stays, and the call says why.
    const Holdwell::CoPtr<KelmarTest::RecordingProgress> progress(
        new Holdwell::UnknownImplT<KelmarTest::RecordingProgress>());
    progress->interruptAt = 0;
    const std::filesystem::path partial = folder.Path("partial.bin");
    EXPECT_EQ("File transfer has been interrupted.", KelmarTest::RaisedText([&] {
                  NetIndexService::TransferFile(Env(), Wide(server.FolderPath("big.bin").string()),
                                                Wide(partial.string()),
                                                Holdwell::CoPtr<vosk::IProgress>(progress));
              }));
    const std::string received = ReadAll(partial);
    EXPECT_GT(received.size(), 0u);
    // The size of a chunk is left open: the file may hold any part from one byte up to the whole,
    // as long as it is a true beginning of the original.
    EXPECT_LE(received.size(), bytes.size());
    EXPECT_TRUE(received == bytes.substr(0, received.size()));
}

TEST_F(NetIndexServiceLoopback, TheServersDefaultListsAreAddedToTheCallersOwn)
{
    const std::string ns = " xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\"";
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    KelmarTest::WriteFile(server.FolderPath("stop.xml"),
                          head + "<kx:StopWordSet" + ns +
                              "><kx:StopWords><kx:StopWord Value=\"der\"/><kx:StopWord Value=\"das\"/>"
                              "</kx:StopWords></kx:StopWordSet>");
    KelmarTest::WriteFile(server.FolderPath("positive.xml"),
                          head + "<kx:PositiveWordSet" + ns +
                              "><kx:PositiveWords><kx:PositiveWord Value=\"IBM\"/></kx:PositiveWords>"
                              "</kx:PositiveWordSet>");
    KelmarTest::WriteFile(server.FolderPath("synonyms.xml"),
                          head + "<kx:SynonymSet" + ns +
                              " Name=\"Orte\"><kx:SynonymRing ID=\"R1\"><kx:SynonymWord Value=\"Paris\"/>"
                              "<kx:SynonymWord Value=\"Lutetia\"/></kx:SynonymRing></kx:SynonymSet>");
    // Set on the running server; the client is not told and learns the lists by asking.
    server.Server().SetStopWordsFileName(Wide(server.FolderPath("stop.xml").string()));
    server.Server().SetPositiveWordsFileName(Wide(server.FolderPath("positive.xml").string()));
    server.Server().SetSynonymSetFileName(Wide(server.FolderPath("synonyms.xml").string()));

    KelmarDoc::WordSet stop;
    // A word of the caller's own: 1 + 2 gives 3, so the server's words are added and do not
    // replace what was there.
    stop.Add(WStr(u"mine"));
    service->LoadDefaultStopWords(stop);
    EXPECT_EQ(3, stop.GetCount());
    EXPECT_TRUE(stop.Contains(WStr(u"mine")) && stop.Contains(WStr(u"der")) && stop.Contains(WStr(u"das")));
    KelmarDoc::WordSet positive;
    service->LoadDefaultPositiveWords(positive);
    EXPECT_EQ(1, positive.GetCount());
    EXPECT_TRUE(positive.Contains(WStr(u"IBM")));

    const KelmarIdx::SynonymSetPtr own(new KelmarIdx::SynonymSet(false));
    // The parameter is a pointer the call could exchange. That it still points to `own` shows that
    // the caller's set was filled in place.
    Holdwell::AutoPtr<KelmarIdx::SynonymSet> synonyms = own;
    service->LoadDefaultSynonymSet(synonyms);
    EXPECT_EQ(own.Get(), synonyms.Get());
    // The two words for the one place form a single ring.
    EXPECT_EQ(1, own->GetRingCount());
}

TEST_F(NetIndexServiceLoopback, LocalIndexesComeFromTheRegistryOncePerLogon)
{
    KelmarDoc::IIndexService::LocalIndexProxies listed;
    // Read before anything is registered, so the service now holds an empty list for this logon;
    // the checks after `Register` depend on that.
    service->DiscoverLocalIndexes(listed);
    EXPECT_EQ(0, listed.Count());
    EXPECT_EQ("Could not open local index 'A' because it is not registered in Kelmar database",
              KelmarTest::RaisedText([&] { service->OpenLocalIndex(u"A", KelmarDoc::liomOpen); }));

    CreateR(folder.Path("A.kix"), {}, u"A");
    // Copies the characters at once, because the wide string they come from ends with this
    // statement.
    const std::u16string path = Wide(folder.Path("A.kix").string()).c_str();
    Register(
        {{u"A", path, u"Main", u"Akten"}, {u"B", path, u"Main", nullptr}, {u"C", u"", u"Unknown", nullptr}});
    // Still the list of this logon, read without a request; after the logoff, read anew.
    EXPECT_EQ(0, Occurrences(Logged([&] { service->DiscoverLocalIndexes(listed); }), " Type=\""));
    // The registrations are already saved, yet the list is still the empty one read first.
    EXPECT_EQ(0, listed.Count());
    service->AfterLogoff();
    // After the logoff at least one request goes out; how many is left open.
    EXPECT_LT(0, Occurrences(Logged([&] { service->DiscoverLocalIndexes(listed); }), " Type=\""));
    std::vector<std::string> shown;
    for (int i = 0; i < listed.Count(); ++i)
        shown.push_back(Narrow(listed[i]->GetID()) + " '" + Narrow(listed[i]->GetDescription()) + "'");
    // Without a description, the listing shows "Main" for B, whose index definition exists, and
    // nothing for C, whose "Unknown" names no definition.
    EXPECT_EQ((std::vector<std::string>{"A 'Akten'", "B 'Main'", "C ''"}), shown);
    Holdwell::CoPtr<KelmarIdx::ILocalIndexProxy> b;
    ASSERT_TRUE(service->FindLocalIndexInfo(u"B", b));
    // The entry found by its ID has the registry's own value: B was saved without a description,
    // and the "Main" of the listing is not carried over.
    EXPECT_EQ("", Narrow(b->GetDescription()));

    // A's files (and a copy of them: the engine refuses files open already) opened
    // directly: a new object each time, the table keeps the first.
    std::filesystem::create_directories(folder.Path("copy"));
    // Takes the files whose names begin with "A.". The folder "copy" lies in the same place but is
    // no regular file, and the iterator does not go down into it.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Root()))
        if (entry.is_regular_file() && entry.path().filename().string().rfind("A.", 0) == 0)
            std::filesystem::copy_file(entry.path(), folder.Path("copy") / entry.path().filename());
    const IndexPtr e1 = service->OpenExistingLocalIndex(WStr(path.c_str()));
    const IndexPtr e2 = service->OpenExistingLocalIndex(Wide((folder.Path("copy") / "A.kix").string()));
    EXPECT_NE(e1.Get(), e2.Get());
    // An index opened by its path is also found under its ID: `e1` is handed out, and the later
    // `e2` has not taken its place.
    EXPECT_EQ(e1.Get(), service->OpenLocalIndex(u"A", KelmarDoc::liomOpen).Get());
    e2->Close();
    // Closing `e2` must not remove the entry that belongs to `e1`.
    EXPECT_EQ(e1.Get(), service->OpenLocalIndex(u"A", KelmarDoc::liomOpen).Get());
    // Has to be closed before A is opened anew below, as the engine refuses files that are open.
    e1->Close();

    // One ID, one object until it closes.
    const IndexPtr a = service->OpenLocalIndex(u"A", KelmarDoc::liomOpen);
    EXPECT_EQ(a.Get(), service->OpenLocalIndex(u"A", KelmarDoc::liomOpen).Get());
    // C names no files: its open fails, and it is not kept.
    EXPECT_NE("", KelmarTest::RaisedText([&] { service->OpenLocalIndex(u"C", KelmarDoc::liomOpen); }));
    // Fails again, where a kept object would have been handed out without an error.
    EXPECT_NE("", KelmarTest::RaisedText([&] { service->OpenLocalIndex(u"C", KelmarDoc::liomOpen); }));
    a->Close();
    const IndexPtr again = service->OpenLocalIndex(u"A", KelmarDoc::liomOpen);
    // `a` is still held, so a new object cannot have its address.
    EXPECT_NE(a.Get(), again.Get());
    // After the logoff the index is forgotten, not closed.
    service->AfterLogoff();
    // Still answers after the logoff, so the service let go of the index without closing it.
    EXPECT_EQ(2, again->GetSectionCount());
    // The service no longer knows this object, so the test closes it itself.
    again->Close();
}

} // namespace

// ---- against the scripted peer: answers the real server never gives -----------------------

namespace {

using Props = Holdwell::CoPtr<ZEPT::IEditProperties>;
using RequestC = Holdwell::CoPtrC<Askwell::IDynamicRequest>;
using Answer = std::function<void(Props&, const RequestC&)>;

// Offers nothing: the in-process request service of the peer needs no connection.
class EmptyEnvironment : public Holdwell::UnknownImplBase, public vosk::IServiceEnvironment
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;
    // Follows the COM rule that a failing call sets its out parameter to null.
    HRESULT GetService(REFIID, void** service) override
    {
        *service = nullptr;
        return E_NOINTERFACE;
    }

protected:
    // Answers the one interface of its own here and refuses others with a null pointer.
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<vosk::IServiceEnvironment>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

// Answers the dynamic requests of "Kelmar/IndexService" by name from a table and writes
// down each one's name, URI, namespace and parameter names.
class ScriptedIndexService : public Holdwell::UnknownImplBase, public Askwell::IDynamicRequestHandler
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    void HandleRequest(Props& results, RequestC request, Holdwell::CoPtr<IUnknown>) override
    {
        // Held for the whole call, the scripted answer included, so an answer must not lock
        // `mutex` itself.
        const std::lock_guard<std::mutex> lock(mutex);
        const std::string name = Narrow(request->GetName());
        // Written down before the answer is looked up, so a request without a scripted answer is
        // seen as well.
        seen.push_back(name);
        uris.push_back(Narrow(request->GetURI()));
        requests.push_back(request);
        // A fresh set of results for each request. A name missing from the table is answered with
        // this empty set and not with an error.
        results = ZEPT::CreateEditProperties();
        const auto found = answers.find(name);
        if (found != answers.end())
            found->second(results, request);
    }

    std::mutex mutex;
    std::map<std::string, Answer> answers;
    // `seen`, `uris` and `requests` grow together: the same position in all three is the same
    // request. Keeping the requests lets a test look at the parameters after the call.
    std::vector<std::string> seen, uris;
    std::vector<RequestC> requests;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<Askwell::IDynamicRequestHandler>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }
};

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    // Taken as unsigned, so bytes from 0x80 on give a valid position among the digits. The high
    // half comes first: "ab" becomes "6162".
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

// A request of the client reaches the scripted server over HTTP. One for the index service passes
// through the redirector and the request service to `handler`; others are noted by type in
// `envelopeTypes` and answered with success. So the tests count index requests in `handler->seen`
// and task requests with `Count`.
class NetIndexServiceScripted : public ::testing::Test
{
protected:
    NetIndexServiceScripted()
        : environment(new Holdwell::UnknownImplT<EmptyEnvironment>()),
          handler(new Holdwell::UnknownImplT<ScriptedIndexService>()),
          folder("kelmarnetcli-netindexservice-s")
    {
        service = Tablora::CreateDynamicRequestService(environment.Get());
        // The name bound here is the URI the script compares with; requests under it find the
        // handler.
        Holdwell::CoPtr<Askwell::IDynamicRequestHandlerBinder>(service)->BindHandler(
            u"Kelmar/IndexService", Holdwell::CoPtr<Askwell::IDynamicRequestHandler>(handler));
        redirector = Wirely::CreateDynamicRequestRedirector(service);
        const Holdwell::CoPtr<Wirely::IHttpServerRequestHandler> forward = redirector;
        // The script gets pointers to these members, which are declared before `server` and thus
        // outlive it.
        std::vector<std::string>* types = &envelopeTypes;
        std::mutex* lock = &typesMutex;
        std::vector<std::string>* statuses = &taskStatuses;
        server.SetScript(AfterLogon([forward, types, lock, statuses](const Wirely::HttpRequest& request,
                                                                     Wirely::HttpResponse& response) {
            const Textura::StringT<char> uri = request.GetURI();
            // The URI's pointer can be null, and a `std::string` must not be made from that.
            if (uri.c_str() && std::string(uri.c_str()) == "Kelmar/IndexService") {
                Wirely::HttpRequest copy = request;
                forward->HandleRequest(copy, response);
                // The server's version, as every answer of the document server has
                // it, and the redirector's kind, which the scripted server would
                // replace by its own.
                response.SetHeader("X-ServerVersion", ScriptedKelmarServer::ProgramVersion().c_str());
                // An answer that already has a kind keeps it. Otherwise the status decides: 200 is
                // a response, anything else an exception.
                Textura::StringT<char> kind;
                if (!response.FindHeader("X-Content-Kind", kind))
                    kind =
                        response.GetStatusCode() == 200 ? "Dynamic-Response" : "Dynamic-Response-Exception";
                ScriptedKelmarServer::WithKind(response, kind);
                // Index requests leave here, so `Count` does not see them.
                return;
            }
            std::string inner;
            {
                const std::lock_guard<std::mutex> guard(*lock);
                types->push_back(Type(request));
                // The answers are used up from the front, but the last one stays: with 1/4 and 4/4
                // scripted, the first poll gets 1/4 and all later ones 4/4.
                if (Type(request) == "TaskStatus" && !statuses->empty()) {
                    inner = statuses->front();
                    if (statuses->size() > 1)
                        statuses->erase(statuses->begin());
                }
            }
            response = ScriptedKelmarServer::Success(request, inner);
        }));
        session = KelmarNetCli::Session::CreateSession();
        // The connection is given to the session directly, with no call of `Logon`, so no
        // definitions or account are needed here.
        session->GetConnectionService_()->SetNetConnection(OpenAt(server));
    }
    ~NetIndexServiceScripted() override
    {
        // Stopped first, so that no request is being handled while the kept ones are cleared.
        server.Stop();
        // The kept requests hold the service that holds the handler.
        handler->requests.clear();
        // Takes the handler out of the service again, undoing the binding made in the constructor.
        Holdwell::CoPtr<Askwell::IDynamicRequestHandlerBinder>(service)->UnbindHandler(
            u"Kelmar/IndexService");
    }

    vosk::IServiceEnvironment* Env() const { return session->GetServices().Get(); }
    int Count(const std::string& type)
    {
        // Locked because the script adds to the list while it answers.
        const std::lock_guard<std::mutex> guard(typesMutex);
        int count = 0;
        for (const std::string& t : envelopeTypes)
            count += t == type ? 1 : 0;
        return count;
    }
    // A transfer that announces `size` and sends `chunks`, the last with "EndOfFile".
    void Transfer(const std::string& size, std::vector<std::string> chunks)
    {
        // Replaces the answers of an earlier call, so a test can set up one transfer after
        // another. The size is passed on as text, which lets a test announce negative numbers or
        // ones beyond 32 bits.
        handler->answers["InitiateFileTransfer"] = [size](Props& results, const RequestC&) {
            results->SetProperty(u"TaskID",
                                 Askwell::QueryValue(WStr(u"{6B29FC40-CA47-1067-B31D-00DD010662DA}")));
            results->SetProperty(u"FileSize", Askwell::QueryValue(Wide(size)));
        };
        // Shared by all copies of the answer, so they use up one list; it also lets the answer,
        // whose own captures are constant, remove chunks.
        auto left = std::make_shared<std::vector<std::string>>(std::move(chunks));
        handler->answers["ContinueFileTransfer"] = [left](Props& results, const RequestC&) {
            // With no chunks left, an empty one is sent.
            const std::string chunk = left->empty() ? std::string() : left->front();
            if (!left->empty())
                left->erase(left->begin());
            results->SetProperty(u"ReadBytes", Askwell::QueryValue(Wide(Hex(chunk))));
            // Asked after the removal: for "ab" and "cd" the first answer says false and the
            // second true.
            results->SetProperty(u"EndOfFile", Askwell::QueryValue(left->empty()));
        };
    }
    std::string TransferRaised(const std::filesystem::path& local)
    {
        // For transfers expected to fail; returns the text of the error.
        return KelmarTest::RaisedText([&] {
            KelmarNetCli::NetIndexService::TransferFile(Env(), u"S:\\data\\f.bin", Wide(local.string()), {});
        });
    }

    Holdwell::CoPtr<EmptyEnvironment> environment;
    Holdwell::CoPtr<ScriptedIndexService> handler;
    Holdwell::CoPtr<Askwell::IDynamicRequestService> service;
    Holdwell::CoPtr<Wirely::IHttpServerRequestHandler> redirector;
    std::mutex typesMutex;
    std::vector<std::string> envelopeTypes;
    // The answers to "TaskStatus" in turn, the last again (none: done at once).
    std::vector<std::string> taskStatuses;
    // Declared after the handler and the lists its script uses, and before the session, which is
    // therefore gone first.
    ScriptedKelmarServer server;
    KelmarTest::TemporaryFolder folder;
    SessionPtr session;
};

TEST_F(NetIndexServiceScripted, RequestsGoToTheIndexServiceInItsNamespace)
{
    const Holdwell::CoPtr<Askwell::IDynamicRequest> request =
        KelmarNetCli::NetIndexService::CreateRequest(Env());
    request->SetName(WStr(u"Ping"));
    request->Execute();
    ASSERT_EQ(1u, handler->seen.size());
    EXPECT_EQ("Kelmar/IndexService", handler->uris[0]);
    // The namespace is the request's own (the wire form names the service by its URI).
    EXPECT_EQ(Narrow(WStr(Askwell::g_ServiceNamespaceBase)) + "/Kelmar/IndexService/XMLSchema",
              Narrow(request->GetNamespace()));
    // The check before follows the library's constant; this one fixes the text itself, so a
    // changed constant is noticed.
    EXPECT_EQ("http://www.kelmar.org/Kelmar/IndexService/XMLSchema", Narrow(request->GetNamespace()));
}

TEST_F(NetIndexServiceScripted, ATransferKeepsToItsAnnouncedSize)
{
    // What the peer announces and sends, the error expected, and what must be on the disk
    // afterwards.
    struct Case
    {
        const char* name;
        std::string size;
        std::vector<std::string> chunks;
        std::string raised; // "" for none
        bool fileMade;
        std::string kept; // what the local file holds afterwards
    };
    // Two of these make 20 bytes, more than the 10 that would remain of 4294967306 if it were cut
    // to 32 bits.
    const std::string ten(10, 'x');
    // The first case has 6 bytes written; 6 more would make 12, so the second chunk is refused
    // whole. A negative size is refused before a file is made. 3000000000 would be negative in 32
    // signed bits and 4294967306 is 2^32 + 10, so both show that the size is kept in 64 bits: what
    // comes is written, and the end is reported as too short.
    const Case cases[] = {
        {"past the size",
         "10",
         {"abcdef", "ghijkl"},
         "The document server sent more than the 10 bytes it announced for 'S:\\data\\f.bin'.",
         true,
         "abcdef"},
        {"negative size",
         "-5",
         {"ab"},
         "The document server announced -5 bytes for 'S:\\data\\f.bin'.",
         false,
         ""},
        {"above 2^31", "3000000000", {"ab"}, "ASSERTION FAILED", true, "ab"},
        {"above 2^32", "4294967306", {ten, ten}, "ASSERTION FAILED", true, ten + ten},
        {"exact", "4", {"ab", "cd"}, "", true, "abcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is named by the position of the case, taken from its address in the array,
        // because the case names hold characters that do not suit a file name.
        const std::filesystem::path local =
            folder.Path(std::string("f-") + std::to_string(&c - cases) + ".bin");
        Transfer(c.size, c.chunks);
        // The list of types grows over all cases, so each one is measured from its own start.
        const int before = Count("TaskTerminate");
        // Runs the transfer here when an error is expected, and otherwise in the branch below, so
        // it happens once for each case.
        const std::string raised = c.raised.empty() ? "" : TransferRaised(local);
        if (c.raised.empty())
            EXPECT_EQ(4, KelmarNetCli::NetIndexService::TransferFile(Env(), u"S:\\data\\f.bin",
                                                                     Wide(local.string()), {}));
        else
            EXPECT_NE(std::string::npos, raised.find(c.raised)) << raised;
        if (c.raised == "ASSERTION FAILED") {
            // The text must name the bytes still outstanding, so that no other assertion passes
            // for this one.
            EXPECT_NE(std::string::npos, raised.find("nBytesLeft == 0")) << raised;
        }
        EXPECT_EQ(c.fileMade, std::filesystem::exists(local));
        if (c.fileMade) {
            EXPECT_TRUE(ReadAll(local) == c.kept) << ReadAll(local);
        }
        // One termination whatever the outcome, also where the size was refused before any data
        // came.
        EXPECT_EQ(before + 1, Count("TaskTerminate"));
    }
}

// A chunk the server writes otherwise than its plain form (a space between the digit
// pairs) reads as before, beside plain ones in the same transfer.
TEST_F(NetIndexServiceScripted, ChunksOfEveryFormMakeOneFile)
{
    // Sets the announcement of 8 bytes; the answer for the chunks is replaced below by one that
    // sends its texts as they stand, without `Hex`.
    Transfer("8", {});
    auto texts =
        std::make_shared<std::vector<std::string>>(std::vector<std::string>{"6162 6364", "6566", "6768"});
    handler->answers["ContinueFileTransfer"] = [texts](Props& results, const RequestC&) {
        // Needs a text to be left. The third answer carries "EndOfFile", after which the client
        // must not ask again.
        results->SetProperty(u"ReadBytes", Askwell::QueryValue(Wide(texts->front())));
        texts->erase(texts->begin());
        results->SetProperty(u"EndOfFile", Askwell::QueryValue(texts->empty()));
    };
    const std::filesystem::path local = folder.Path("mixed.bin");
    EXPECT_EQ(
        8, KelmarNetCli::NetIndexService::TransferFile(Env(), u"S:\\data\\f.bin", Wide(local.string()), {}));
    // "6162 6364" gives abcd, "6566" ef and "6768" gh, which makes the 8 bytes.
    EXPECT_EQ("abcdefgh", ReadAll(local));
}

// The chunks are written while the next ones travel: a write that fails still ends
// the transfer with its own error, and the task is terminated once.
TEST_F(NetIndexServiceScripted, AFailedWriteEndsTheTransfer)
{
    // The three chunks make up the announced 6 bytes exactly, so no error about the size can come
    // in between.
    Transfer("6", {"ab", "cd", "ef"});
    const int before = Count("TaskTerminate");
    // /dev/full is a Linux device that can be opened but refuses what is written to it for lack of
    // space.
    const std::string raised = KelmarTest::RaisedText(
        [&] { KelmarNetCli::NetIndexService::TransferFile(Env(), u"S:\\data\\f.bin", u"/dev/full", {}); });
    EXPECT_EQ("There is not enough space on the disk.", raised);
    EXPECT_EQ(before + 1, Count("TaskTerminate"));
}

TEST_F(NetIndexServiceScripted, RemoteCreationStopsAtWhatItCannotTrust)
{
    handler->answers["CreateIndexRemotely"] = [](Props& results, const RequestC&) {
        results->SetProperty(u"TaskID", Askwell::QueryValue(WStr(u"{6B29FC40-CA47-1067-B31D-00DD010662DB}")));
    };
    // Two files with the same extension. The local names are made from "L" and the extension, so
    // both would become "L.ix".
    handler->answers["GetIndexFileNamesOnServer"] = [](Props& results, const RequestC&) {
        const Holdwell::CoPtr<Askwell::IStringset> set = Askwell::CreateMemoryStringset();
        Holdwell::CoPtr<Askwell::IEditStringset> edit;
        Holdwell::TryQueryInterface(edit, set);
        edit->Add(WStr(u"S:\\idx\\R1.ix"));
        edit->Add(WStr(u"S:\\idx\\R2.ix"));
        results->SetProperty(u"FileNames", Askwell::QueryValue(set));
        results->SetProperty(u"AllFilesSize", Askwell::QueryValue(WStr(u"4")));
    };
    // Enough for one file: 2 bytes, while the list of names announces 4 for both.
    Transfer("2", {"ab"});
    const auto create = [&] {
        vosk::ArrayT<Holdwell::AutoPtrC<KelmarDoc::KeyRangeSet>> none;
        KelmarNetCli::NetIndexService::KeyRangeSets it{
            vosk::ArrayIteratorT<Holdwell::AutoPtrC<KelmarDoc::KeyRangeSet>>(&none)};
        KelmarNetCli::NetIndexService::CreateIndexRemotely(Env(), Wide(folder.Path("L.kix").string()), u"R",
                                                           u"Main", u"", false, false, false, it,
                                                           Holdwell::CoPtrC<Askwell::IFilter>(), false, {});
    };
    // The scripted peer answers "TaskStatus" with success and nothing in it: (0, 0, 0), done.
    EXPECT_EQ("The document server lists two index files with the extension 'ix'.",
              KelmarTest::RaisedText(create));
    EXPECT_TRUE(ReadAll(folder.Path("L.ix")) == "ab");
    // The first file was fetched, and the second was refused before its transfer began.
    EXPECT_EQ(1, std::count(handler->seen.begin(), handler->seen.end(), std::string("InitiateFileTransfer")));
    // Two terminates: the transfer's and the creation's.
    EXPECT_EQ(2, Count("TaskTerminate"));
    // No filter, no key-range sets: no "Filter", and an empty set.
    const RequestC sent = handler->requests[0];
    // The parameter is left out for a null filter, while the empty key ranges below are sent as a
    // set with nothing in it.
    EXPECT_FALSE(sent->ContainsParam(u"Filter"));
    Holdwell::CoPtr<Askwell::IStringset> sets;
    ZEPT::Convert(sets, sent->GetParam(u"KeyRangeSets"));
    // Must stop the test if null, because the count is read through it next.
    ASSERT_FALSE(sets.IsNull());
    EXPECT_EQ(0, sets->GetCount());
}

// Builds the inner text of a "TaskStatus" answer for `taskStatuses`. `Progress(-1, 0)` stands for
// a task the server no longer knows.
std::string Progress(int current, int max)
{
    return "<Progress Min=\"0\" Max=\"" + std::to_string(max) + "\" Current=\"" + std::to_string(current) +
           "\"/>";
}

// Scripts a creation that succeeds from end to end, with one file of 2 bytes, so a test varies
// just the polls and the progress.
class NetIndexServiceCreation : public NetIndexServiceScripted
{
protected:
    NetIndexServiceCreation()
    {
        handler->answers["CreateIndexRemotely"] = [](Props& results, const RequestC&) {
            results->SetProperty(u"TaskID",
                                 Askwell::QueryValue(WStr(u"{6B29FC40-CA47-1067-B31D-00DD010662DC}")));
        };
        handler->answers["GetIndexFileNamesOnServer"] = [](Props& results, const RequestC&) {
            const Holdwell::CoPtr<Askwell::IStringset> set = Askwell::CreateMemoryStringset();
            Holdwell::CoPtr<Askwell::IEditStringset> edit;
            Holdwell::TryQueryInterface(edit, set);
            // One file on the server, "R.ix", which comes to the client as "L.ix".
            edit->Add(WStr(u"S:\\idx\\R.ix"));
            results->SetProperty(u"FileNames", Askwell::QueryValue(set));
            results->SetProperty(u"AllFilesSize", Askwell::QueryValue(WStr(u"2")));
        };
        Transfer("2", {"ab"});
    }
    std::string Create(Holdwell::CoPtr<vosk::IProgress> progress,
                       const vosk::ArrayT<Holdwell::AutoPtrC<KelmarDoc::KeyRangeSet>>& sets = {})
    {
        // Gives "" when nothing is raised, so success and failure can both be compared as text and
        // no exception leaves this method.
        return KelmarTest::RaisedTextOr(
            [&] {
                KelmarNetCli::NetIndexService::KeyRangeSets it{
                    vosk::ArrayIteratorT<Holdwell::AutoPtrC<KelmarDoc::KeyRangeSet>>(&sets)};
                KelmarNetCli::NetIndexService::CreateIndexRemotely(
                    Env(), Wide(folder.Path("L.kix").string()), u"R", u"Main", u"", false, false, false, it,
                    Holdwell::CoPtrC<Askwell::IFilter>(), false, progress);
            },
            "");
    }
    // Reads the list without the lock, so it is to be called when no request is under way.
    int Seen(const std::string& name) const
    {
        return static_cast<int>(std::count(handler->seen.begin(), handler->seen.end(), name));
    }
};

TEST_F(NetIndexServiceCreation, PollsReportAndTheFilesComeWithTheirLogLines)
{
    // Two polls: the second has reached the maximum and ends the waiting.
    taskStatuses = {Progress(1, 4), Progress(4, 4)};
    const Holdwell::CoPtr<KelmarTest::RecordingProgress> progress(
        new Holdwell::UnknownImplT<KelmarTest::RecordingProgress>());
    vosk::ArrayT<Holdwell::AutoPtrC<KelmarDoc::KeyRangeSet>> sets;
    std::vector<std::string> texts;
    for (const char16_t* key : {u"DOC     00000001", u"DOC     00000007"}) {
        const Holdwell::AutoPtr<KelmarDoc::KeyRangeSet> set(new KelmarDoc::KeyRangeSet());
        set->SetKey(KelmarDoc::BlockKey(WStr(key)));
        sets.Add(Holdwell::AutoPtrC<KelmarDoc::KeyRangeSet>(set));
        // The text form of each set is noted here, as it is what the request must carry, in the
        // same order.
        texts.push_back(Narrow(set->ToStringW(true)));
    }
    const std::filesystem::path log = folder.Path("program.log");
    Ledgerly::OpenLogFile(Wide(log.string()), 0, Chronel::TimeSpan());
    // The result is kept and checked after the log file is closed, so the log is complete when
    // read and is closed even if the creation fails.
    const std::string raised = Create(Holdwell::CoPtr<vosk::IProgress>(progress), sets);
    Ledgerly::CloseLogFile();
    EXPECT_EQ("", raised);
    // Two polls of the task, then the copying with the 2 bytes of all files as its range, moved on
    // to 2 by the one chunk.
    EXPECT_EQ((std::vector<std::string>{"range 0..4@1", "range 0..4@4", "message Candidates-Index copying",
                                        "range 0..2@0", "position 2"}),
              progress->log);
    EXPECT_TRUE(ReadAll(folder.Path("L.ix")) == "ab");
    // One for the file transfer and one for the creation.
    EXPECT_EQ(2, Count("TaskTerminate"));

    // The creation request is the first one the handler gets.
    const RequestC sent = handler->requests[0];
    EXPECT_FALSE(sent->ContainsParam(u"Filter"));
    std::vector<std::string> got;
    Holdwell::CoPtr<Askwell::IStringset> keyRanges;
    ZEPT::Convert(keyRanges, sent->GetParam(u"KeyRangeSets"));
    ASSERT_FALSE(keyRanges.IsNull());
    for (; !keyRanges->AtEnd(); keyRanges->Next())
        got.push_back(Narrow(keyRanges->Peek()));
    EXPECT_EQ(texts, got);

    // The five lines in order, each naming the operation first.
    const std::string text = ReadAll(log);
    std::size_t at = 0;
    for (const char* line : {"NetIndexService::CreateIndexRemotely: CreateIndexRemotely task initiated in ",
                             "NetIndexService::CreateIndexRemotely: task progress completed in ",
                             "NetIndexService::CreateIndexRemotely: GetIndexFileNamesOnServer completed in ",
                             "NetIndexService::CreateIndexRemotely: transfer of file 'L.ix' completed in ",
                             "NetIndexService::CreateIndexRemotely: index transfer completed in "}) {
        // The search starts at the line found before, which checks the order. A missing line
        // leaves `at` unchanged, so the lines after it are still checked.
        const std::size_t found = text.find(line, at);
        EXPECT_NE(std::string::npos, found) << line << "\n" << text;
        if (found != std::string::npos)
            at = found;
    }
}

TEST_F(NetIndexServiceCreation, AnInterruptionOrALostTaskEndsThePollWithOneTerminate)
{
    taskStatuses = {Progress(1, 4), Progress(2, 4), Progress(3, 4)};
    const Holdwell::CoPtr<KelmarTest::RecordingProgress> progress(
        new Holdwell::UnknownImplT<KelmarTest::RecordingProgress>());
    // Counted from zero: the first report passes and the second interrupts, so the third scripted
    // status is not asked for.
    progress->interruptAt = 1;
    EXPECT_EQ("Index remote creation has been interrupted.",
              Create(Holdwell::CoPtr<vosk::IProgress>(progress)));
    EXPECT_EQ(2, Count("TaskStatus"));
    EXPECT_EQ(1, Count("TaskTerminate"));
    // The interruption ends the work before the files are asked for.
    EXPECT_EQ(0, Seen("GetIndexFileNamesOnServer"));

    // A server that no longer knows the task answers position -1 with maximum 0.
    taskStatuses = {Progress(-1, 0)};
    // Runs without a progress object, so the lost task has to be noticed from the answer itself.
    const std::string raised = Create({});
    // The server's ID comes with its braces: they are not doubled.
    EXPECT_NE(std::string::npos,
              raised.find("The document server no longer knows task {6B29FC40-CA47-1067-B31D-00DD010662DC}."))
        << raised;
    // The counts go on from the first half: 2 polls and 1 more, 1 termination and 1 more. The lost
    // task is asked for once and still terminated.
    EXPECT_EQ(3, Count("TaskStatus"));
    EXPECT_EQ(2, Count("TaskTerminate"));
    EXPECT_EQ(0, Seen("GetIndexFileNamesOnServer"));
}

} // namespace
