// The client key generator and the network key service. Against the real document
// server on loopback: the ranges it reserves (read back from its KEY_RANGES) and takes
// back, and the stored documents that the service refuses keys of. Against the
// scripted peer: answers the real server never gives, and the exact requests the
// service sends for the keys it gives back, at logoff and for its maintenance.
#include "kelmarnetcli_SessionTestSupport.h"

#include <kelmarnetcli_clientkeygenerator.h>
#include <kelmarnetcli_netkeyservice.h>

#include <kelmardoc_block.h>
#include <kelmardoc_document.h>
#include <kelmardoc_keyrange.h>
#include <kelmardoc_persistentdocument.h>

#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_DocumentDef.h>
#include <KelmarDef_LogonEvents.h>
#include <KelmarDef_XMLDefReader.h>
#include <Tablora_Connection.h>
#include <Tablora_FieldValues.h>
#include <kelmar/testing/Files.h>
#include <kelmar/testing/LoopbackKelmarServer.h>
#include <kelmar/testing/ResourceLanguage.h>
#include <platform/registry_testing.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace KelmarNetCliTest;
using namespace KelmarNetCli;
using KelmarTest::AssertionHead;
using KelmarTest::LoopbackKelmarServer;
using KelmarTest::RaisedCode;
using KelmarTest::RaisedText;
using BlockKey = KelmarDef::BlockKey;
using Strings = std::vector<std::string>;
using Generator = Holdwell::CoPtr<KelmarDoc::IClientKeyGenerator>;

// Deeds (type DOC, whose root blocks hold parts, and parts leaves, all of one key type)
// and files (AKTE).
constexpr const char* kDefinitions =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<kx:DefinitionSet xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" Name=\"Keys\">\n"
    "  <kx:Tags><kx:Tag ID=\"NUM\"/><kx:Tag ID=\"TITLE\" Size=\"100\"/></kx:Tags>\n"
    "  <kx:Segments>\n"
    "    <kx:Segment ID=\"DOC\" KeyTag=\"NUM\" TitleTag1=\"TITLE\">\n"
    "      <kx:FieldDefs><kx:FieldDef Tag=\"NUM\"/><kx:FieldDef Tag=\"TITLE\"/></kx:FieldDefs>\n"
    "    </kx:Segment>\n"
    "    <kx:Segment ID=\"AKTE\" KeyTag=\"NUM\" TitleTag1=\"TITLE\">\n"
    "      <kx:FieldDefs><kx:FieldDef Tag=\"NUM\"/><kx:FieldDef Tag=\"TITLE\"/></kx:FieldDefs>\n"
    "    </kx:Segment>\n"
    "  </kx:Segments>\n"
    "  <kx:DocumentDefs>\n"
    "    <kx:DocumentDef SqlDest=\"KNS_DEEDS\">\n"
    "      <kx:BlockDef ID=\"DOC\" Segment=\"DOC\">\n"
    "        <kx:BlockDef ID=\"PART\" Segment=\"DOC\"><kx:BlockDef ID=\"LEAF\" "
    "Segment=\"DOC\"/></kx:BlockDef>\n"
    "      </kx:BlockDef>\n"
    "    </kx:DocumentDef>\n"
    "    <kx:DocumentDef SqlDest=\"KNS_FILES\"><kx:BlockDef ID=\"AKTE\" Segment=\"AKTE\"/></kx:DocumentDef>\n"
    "  </kx:DocumentDefs>\n"
    "</kx:DefinitionSet>\n";

std::string KeyText(const char* type, int number)
{
    char text[32];
    std::snprintf(text, sizeof text, "%-8s%08d", type, number);
    return text;
}

BlockKey Key(const char* type, int number)
{
    return BlockKey(Wide(KeyText(type, number)));
}

std::string Narrow(const WStr& text)
{
    std::string narrow;
    for (int i = 0; i < text.Length(); ++i)
        narrow += static_cast<char>(text[i]);
    return narrow;
}

std::string Of(const BlockKey& key)
{
    return Narrow(key.GetText());
}

KelmarDoc::KeyRange Range(const char* type, int first, int last)
{
    return KelmarDoc::KeyRange(Key(type, first), Key(type, last));
}

// "<first>-<last>" of what is left, "none" when nothing is.
std::string Remaining(const Generator& generator)
{
    const KelmarDoc::KeyRangePtr range = generator->GetRemainingKeyRange();
    return range.IsNull() ? "none" : Of(range->GetMinKey()) + "-" + Of(range->GetMaxKey());
}

// The values of attribute `name` in `text`, in order.
Strings Attributes(const std::string& text, const std::string& name)
{
    Strings values;
    const std::string marker = " " + name + "=\"";
    for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
        const std::size_t begin = at + marker.size();
        values.push_back(text.substr(begin, text.find('"', begin) - begin));
    }
    return values;
}

// ---- against the real server ---------------------------------------------------------------

class KeysAtTheServer : public SessionTestBase
{
protected:
    KeysAtTheServer()
    {
        for (const char* type : {"DOC", "AKTE"})
            server.Execute(
                std::string("INSERT INTO KEY_RANGES (USERID, BLOCKTYPE, MINKEY, MAXKEY, CURRENTKEY, "
                            "ACTIVE, SUFFIX) VALUES ('U-KIM', '") +
                type + "', '" + KeyText(type, 1) + "', '" + KeyText(type, 999) + "', ' ', 1, ' ')");
        server.Start();
        definitions = server.ReadDefinitions();
        session = Session::CreateSession();
        session->SetDefinitionSet(definitions);
        KelmarDoc::ConnectionDef logon;
        logon.m_strName = u"kim";
        logon.m_ConnString = server.ConnectionString("kim", "secret");
        logon.m_strAuthenticationMethod = u"UserLogon";
        session->Logon(logon);
        EXPECT_TRUE(session->IsLoggedOn());
        store->Open(server.StoreConnectionString());
    }
    ~KeysAtTheServer() override { store->Close(); }

    // The last key the server has reserved of kim's range of the type.
    std::string ReservedUpTo(const char* type) const
    {
        const Holdwell::CoPtr<Tablora::IRecordset> rows = store->OpenRecordset(
            Wide(std::string("SELECT CURRENTKEY FROM KEY_RANGES WHERE USERID='U-KIM' AND BLOCKTYPE='") +
                 type + "'"),
            adOpenStatic, adLockReadOnly, adUseClient);
        return rows->GetEOF() ? "<no row>"
                              : Narrow(Tablora::GetStringValue(Tablora::FieldsC(rows->GetFields()), 0));
    }
    // "<min>-<max>" of kim's rows of RETURNED_KEY_RANGES, by min key.
    Strings ReturnedRanges() const
    {
        const Holdwell::CoPtr<Tablora::IRecordset> rows = store->OpenRecordset(
            Wide("SELECT MINKEY, MAXKEY FROM RETURNED_KEY_RANGES WHERE USERID='U-KIM' ORDER BY MINKEY"),
            adOpenStatic, adLockReadOnly, adUseClient);
        Strings ranges;
        for (; !rows->GetEOF(); rows->MoveNext()) {
            const Tablora::FieldsC fields(rows->GetFields());
            ranges.push_back(Narrow(Tablora::GetStringValue(fields, 0)) + "-" +
                             Narrow(Tablora::GetStringValue(fields, 1)));
        }
        return ranges;
    }
    // The requests the server has read since the last call.
    int Requests()
    {
        const int count = server.RequestCount();
        const int since = count - m_nCounted;
        m_nCounted = count;
        return since;
    }

    LoopbackKelmarServer server{{{"U-KIM", "kim", "secret"}}, false, kDefinitions};
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions;
    SessionPtr session;
    Holdwell::CoPtr<Tablora::DBConnection> store = Tablora::DBConnection::Create(false);

private:
    int m_nCounted = 0;
};

// The server's key service reserves one key a request, whatever the count; what comes
// back to it it hands out again before new keys.
TEST_F(KeysAtTheServer, AGeneratorWorksOnWhatTheServerReservesAndGivesBack)
{
    const Generator generator = CreateClientKeyGenerator(session->GetServices().Get(), u"DOC");
    Requests();
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(Of(generator->GenerateKey()), KeyText("DOC", i));
        EXPECT_EQ(Requests(), 1);
        EXPECT_EQ(ReservedUpTo("DOC"), KeyText("DOC", i));
    }
    EXPECT_EQ(Remaining(generator), "none");

    // Without a held range the key goes to the server, which hands it out next.
    generator->ReturnKeyRange(Range("DOC", 3, 3));
    EXPECT_EQ(Requests(), 1);
    EXPECT_EQ(Of(generator->GenerateKey()), KeyText("DOC", 3));
    EXPECT_EQ(Requests(), 1);
    EXPECT_EQ(ReservedUpTo("DOC"), KeyText("DOC", 3));

    // A returned range comes back whole, and is handed out key by key.
    generator->ReturnKeyRange(Range("DOC", 500, 502));
    EXPECT_EQ(Of(generator->GenerateKey()), KeyText("DOC", 500));
    EXPECT_EQ(Requests(), 2);
    EXPECT_EQ(Remaining(generator), KeyText("DOC", 501) + "-" + KeyText("DOC", 502));
    // Renewed: the rest goes back and is what the server answers with.
    generator->RenewKeyRange();
    EXPECT_EQ(Requests(), 2);
    EXPECT_EQ(Remaining(generator), KeyText("DOC", 501) + "-" + KeyText("DOC", 502));
    // Cleared keys stay unreturned: the next request reserves a new key.
    generator->Clear();
    EXPECT_EQ(Of(generator->GenerateKey()), KeyText("DOC", 4));
    EXPECT_EQ(Requests(), 1);

    // Keys outside the user's ranges are refused by the server.
    EXPECT_EQ(RaisedCode([&] { generator->ReturnKeyRange(Range("DOC", 5000, 5000)); }), 18);
    EXPECT_TRUE(session->IsLoggedOn());
}

TEST_F(KeysAtTheServer, TheServiceKeepsOneGeneratorPerTypeAndRefusesKeysOfStoredDocuments)
{
    const Holdwell::CoPtr<KelmarDoc::IKeyGenerator> keys =
        session->GetServices()->GetService<KelmarDoc::IKeyGenerator>();
    Requests();
    // Each key is reserved and checked against the stored documents of its type.
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(Of(keys->GenerateKey(u"DOC")), KeyText("DOC", i));
        EXPECT_EQ(Of(keys->GenerateKey(u"AKTE")), KeyText("AKTE", i));
    }
    EXPECT_EQ(Requests(), 6 * 2);
    EXPECT_EQ(ReservedUpTo("DOC"), KeyText("DOC", 3));
    EXPECT_EQ(ReservedUpTo("AKTE"), KeyText("AKTE", 3));

    // A stored deed's key given back: the server hands it out again, the service
    // refuses it and gives it back, again and again.
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> deeds;
    ASSERT_TRUE(definitions->FindDocumentDef(u"DOC", deeds));
    const KelmarDoc::PersistentDocumentPtr stored =
        session->GetDocumentService()->CreateDocument(deeds, KelmarDef::DocKey(Wide(KeyText("DOC", 500))));
    stored->GetRootBlock()->CreateChildField(u"TITLE", WStr(u"Charter"));
    session->GetDocumentService()->SaveDocument(stored, Markwell::XMLUTF8);
    session->GetDocumentService()->DiscardCache();
    keys->ReturnKey(Key("DOC", 500));
    Requests();
    for (int time = 0; time < 2; ++time)
        EXPECT_EQ(RaisedText([&] { keys->GenerateKey(u"DOC"); }),
                  "Document with key='DOC     00000500' already exists in database.\r\n"
                  "Please check your selected KeyRange");
    // Each time: the range, the check, the key given back.
    EXPECT_EQ(Requests(), 2 * 3);
    EXPECT_EQ(Of(keys->GenerateKey(u"AKTE")), KeyText("AKTE", 4));
    EXPECT_EQ(Requests(), 2);

    // Two keys given back come back as one range (the lowest returned first); what is
    // left of it goes back at logoff, and the server keeps it among its returned ranges.
    keys->ReturnKey(Key("DOC", 300));
    keys->ReturnKey(Key("DOC", 301));
    EXPECT_EQ(Of(keys->GenerateKey(u"DOC")), KeyText("DOC", 300));
    Requests();
    session->Logoff();
    EXPECT_GE(Requests(), 1);
    // The server writes the ranges given back to it when it lets its generators go.
    server.Stop();
    const Strings returned = ReturnedRanges();
    EXPECT_NE(std::find(returned.begin(), returned.end(), KeyText("DOC", 301) + "-" + KeyText("DOC", 301)),
              returned.end());
}

// ---- against the scripted peer ------------------------------------------------------------

// The environment of a session with another connection in its provider.
class OtherConnection : public Holdwell::UnknownImplBase,
                        public vosk::IServiceEnvironment,
                        public IConnectionProvider
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    OtherConnection(Holdwell::CoPtr<vosk::IServiceEnvironment> services, NetConnectionPtr connection)
        : m_pServices(std::move(services)), m_pConnection(std::move(connection))
    {}
    HRESULT GetService(REFIID iid, void** service) override
    {
        if (Holdwell::AnswerInterface<IConnectionProvider>(iid, this, service))
            return S_OK;
        return m_pServices->GetService(iid, service);
    }
    NetConnectionPtr GetConnection() override { return m_pConnection; }

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<vosk::IServiceEnvironment>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    Holdwell::CoPtr<vosk::IServiceEnvironment> m_pServices;
    NetConnectionPtr m_pConnection;
};

// A session logged on at the scripted peer, which reserves keys 1 to 10 of the type
// asked for unless the test answers otherwise, and answers a merge with `merged`.
class KeysAtThePeer : public SessionTestBase
{
protected:
    KeysAtThePeer()
    {
        server.SetScript([state = m_pState](const Wirely::HttpRequest& request,
                                            Wirely::HttpResponse& response) {
            const std::string type = Type(request);
            const Textura::StringT<char> body = request.GetBody();
            const std::string text = Text(body);
            std::lock_guard<std::mutex> lock(state->mutex);
            state->types.push_back(type);

            if (type == "Logon") {
                response = ScriptedKelmarServer::Success(request, "<Session ID=\"" + kSession + "\"/>");
            } else if (type == "GetKeyRange") {
                const Strings asked = Attributes(text, "Type");
                const char* const asking = asked.size() > 1 ? asked[1].c_str() : "";
                response = ScriptedKelmarServer::Success(
                    request, state->range.empty() ? "<KeyRange Value=\"" + KeyText(asking, 1) +
                                                        "\" Value2=\"" + KeyText(asking, 10) + "\"/>"
                                                  : state->range);
            } else if (type == "GetDocumentInfo") {
                const Strings key = Attributes(text, "Key");
                const bool stored = !key.empty() && state->stored.count(key[0]) != 0;
                response = ScriptedKelmarServer::Success(request, std::string("<DocumentInfo Value=\"") +
                                                                      (stored ? "true" : "false") + "\"/>");
            } else if (type == "MergeUserKeyRanges") {
                response = ScriptedKelmarServer::Success(request, state->merged);
            } else {
                response = ScriptedKelmarServer::Success(request);
            }
        });
        session = Session::CreateSession();
        session->GetConnectionService_()->SetNetConnection(OpenAt(server));
        EXPECT_TRUE(session->IsLoggedOn());
        services = session->GetServices();
        keys = services->GetService<KelmarDoc::IKeyGenerator>();
        Sent();
    }

    // What was sent since the last call, a request a line: the type, and the type and
    // count of a range asked for, or the ranges given back (sorted within a request).
    Strings Sent()
    {
        const std::vector<std::string> received = server.Received();
        Strings sent;
        for (std::size_t i = m_nSeen; i < received.size(); ++i) {
            const std::string body = BodyOf(received[i]);
            const Strings envelope = Attributes(body.substr(0, body.find('>')), "Type");
            std::string line = envelope.empty() ? "?" : envelope.front();
            if (line == "GetKeyRange") {
                const Strings type = Attributes(body, "Type");
                const Strings count = Attributes(body, "Count");
                line += " " + (type.size() > 1 ? type[1] : "") + " " + (count.empty() ? "" : count[0]);
            } else if (line == "ReturnKeyRanges" || line == "MergeUserKeyRanges") {
                const bool merge = line == "MergeUserKeyRanges";
                const Strings first = Attributes(body, merge ? "MinKey" : "Value");
                const Strings last = Attributes(body, merge ? "MaxKey" : "Value2");
                Strings ranges;
                for (std::size_t r = 0; r < first.size() && r < last.size(); ++r)
                    ranges.push_back(first[r] + "-" + last[r]);
                std::sort(ranges.begin(), ranges.end());
                for (const std::string& range : ranges)
                    line += " " + range;
            }
            sent.push_back(line);
        }
        m_nSeen = received.size();
        return sent;
    }
    void Store(std::set<std::string> keys)
    {
        std::lock_guard<std::mutex> lock(m_pState->mutex);
        m_pState->stored = std::move(keys);
    }
    void Answer(const std::string& range, const std::string& merged = "")
    {
        std::lock_guard<std::mutex> lock(m_pState->mutex);
        m_pState->range = range;
        m_pState->merged = merged;
    }
    Holdwell::CoPtr<KelmarDef::ILogonEvents> Events() const
    {
        return Holdwell::CoPtr<KelmarDef::ILogonEvents>(Holdwell::CoPtr<IUnknown>(keys));
    }
    Holdwell::CoPtr<KelmarDoc::IRemoteKeyService> Remote() const
    {
        return services->GetService<KelmarDoc::IRemoteKeyService>();
    }
    // A root block of a deed with the key, of the definitions read anew.
    KelmarDoc::BlockPtr Deed(int number)
    {
        Holdwell::CoPtrC<KelmarDef::IDocumentDef> deeds;
        EXPECT_TRUE(Definitions()->FindDocumentDef(u"DOC", deeds));
        const Holdwell::AutoPtr<KelmarDoc::Document> document(new KelmarDoc::Document(false));
        documents.push_back(document);
        const KelmarDoc::BlockPtr root = document->CreateRootBlock(deeds->GetRootBlockDef());
        root->SetKey(Key("DOC", number));
        return root;
    }
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& Definitions()
    {
        if (definitions.IsNull()) {
            const KelmarDef::DefinitionSetPtr set = KelmarDef::CreateDefinitionSet(false);
            const std::filesystem::path file = folder.Path("defs.xml");
            KelmarTest::WriteFile(file, kDefinitions);
            KelmarDef::XMLDefReader(false).ReadFromURL(Wide(file.string()), set);
            definitions = Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(set);
        }
        return definitions;
    }
    std::string Range_(const char* type, int first, int last) const
    {
        return KeyText(type, first) + "-" + KeyText(type, last);
    }

    struct State
    {
        std::mutex mutex;
        std::string range; // empty: 1 to 10 of the type asked for
        std::string merged;
        std::set<std::string> stored; // the document keys the peer has
        Strings types;
    };
    std::shared_ptr<State> m_pState = std::make_shared<State>();
    ScriptedKelmarServer server;
    SessionPtr session;
    Holdwell::CoPtr<vosk::IServiceEnvironment> services;
    Holdwell::CoPtr<KelmarDoc::IKeyGenerator> keys;
    KelmarTest::TemporaryFolder folder{"kelmarnetcli-keys"};
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions;
    std::vector<Holdwell::AutoPtr<KelmarDoc::Document>> documents;

private:
    std::size_t m_nSeen = 0;
};

// Each object answers its own faces, all of one identity, and nothing else.
TEST_F(KeysAtThePeer, TheGeneratorAndTheServiceAnswerTheirInterfacesOnly)
{
    const Generator generator = CreateClientKeyGenerator(services.Get(), u"DOC");
    IUnknown* const service = Identity(keys.Get());
    const struct
    {
        const char* name;
        IUnknown* object;
        GUID id;
        IUnknown* expected; // null: refused
    } rows[] = {
        {"generator", generator.Get(), uuidT<KelmarDoc::IClientKeyGenerator>::uuid(),
         Identity(generator.Get())},
        {"generator as key generator", generator.Get(), uuidT<KelmarDoc::IKeyGenerator>::uuid(), nullptr},
        {"generator as logon events", generator.Get(), uuidT<KelmarDef::ILogonEvents>::uuid(), nullptr},
        {"service as key generator", keys.Get(), uuidT<KelmarDoc::IKeyGenerator>::uuid(), service},
        {"service as remote keys", keys.Get(), uuidT<KelmarDoc::IRemoteKeyService>::uuid(), service},
        {"service as logon events", keys.Get(), uuidT<KelmarDef::ILogonEvents>::uuid(), service},
        {"service as generator", keys.Get(), uuidT<KelmarDoc::IClientKeyGenerator>::uuid(), nullptr},
    };
    for (const auto& row : rows) {
        void* answer = reinterpret_cast<void*>(1);
        const HRESULT result = row.object->QueryInterface(row.id, &answer);
        EXPECT_EQ(result, row.expected ? S_OK : E_NOINTERFACE) << row.name;
        EXPECT_EQ(answer ? Identity(static_cast<IUnknown*>(answer)) : nullptr, row.expected) << row.name;
        if (answer)
            static_cast<IUnknown*>(answer)->Release();
    }
    EXPECT_EQ(service, Identity(Remote().Get()));
}

TEST_F(KeysAtThePeer, AGeneratorHandsOutTenKeysARangeAndTakesKeysBack)
{
    const Generator generator = CreateClientKeyGenerator(services.Get(), u"DOC");
    Strings handed;
    Strings expected;
    for (int i = 1; i <= 10; ++i) {
        handed.push_back(Of(generator->GenerateKey()));
        expected.push_back(KeyText("DOC", i));
    }
    EXPECT_EQ(handed, expected);
    EXPECT_EQ(Sent(), Strings{"GetKeyRange DOC 10"});
    EXPECT_EQ(Remaining(generator), "none");
    Answer("<KeyRange Value=\"DOC     00000011\" Value2=\"DOC     00000020\"/>");
    EXPECT_EQ(Of(generator->GenerateKey()), KeyText("DOC", 11));
    EXPECT_EQ(Sent(), Strings{"GetKeyRange DOC 10"});

    generator->GenerateKey();
    generator->GenerateKey();
    for (int time = 0; time < 2; ++time)
        EXPECT_EQ(Remaining(generator), Range_("DOC", 14, 20));
    Answer("<KeyRange Value=\"DOC     00000021\" Value2=\"DOC     00000030\"/>");
    generator->RenewKeyRange();
    EXPECT_EQ(Sent(), (Strings{"ReturnKeyRanges " + Range_("DOC", 14, 20), "GetKeyRange DOC 10"}));
    EXPECT_EQ(Remaining(generator), Range_("DOC", 21, 30));

    // The key just handed out rejoins the range; the last of the range goes back.
    const BlockKey key = generator->GenerateKey();
    generator->ReturnKeyRange(KelmarDoc::KeyRange(key, key));
    EXPECT_EQ(Of(generator->GenerateKey()), KeyText("DOC", 21));
    EXPECT_EQ(Sent(), Strings{});
    BlockKey last;
    for (int i = 22; i <= 30; ++i)
        last = generator->GenerateKey();
    generator->ReturnKeyRange(KelmarDoc::KeyRange(last, last));
    EXPECT_EQ(Sent(), Strings{"ReturnKeyRanges " + Range_("DOC", 30, 30)});

    // Ranges the held one cannot absorb go out one request each; with the connection
    // broken they are dropped.
    Answer("<KeyRange Value=\"DOC     00000031\" Value2=\"DOC     00000040\"/>");
    generator->GenerateKey();
    Sent();
    generator->ReturnKeyRange(Range("DOC", 500, 501));
    generator->ReturnKeyRange(Range("AKTE", 33, 33));
    generator->ReturnKeyRange(Range("DOC", 30, 31));
    EXPECT_EQ(Sent(), (Strings{"ReturnKeyRanges " + Range_("DOC", 500, 501),
                               "ReturnKeyRanges " + Range_("AKTE", 33, 33)}));
    EXPECT_EQ(Remaining(generator), Range_("DOC", 30, 40));
    session->GetConnection()->SetConnectionBroken(true);
    generator->ReturnKeyRange(Range("DOC", 600, 600));
    session->GetConnection()->SetConnectionBroken(false);
    EXPECT_EQ(Sent(), Strings{});

    // Cleared keys are not sent back.
    generator->Clear();
    EXPECT_EQ(Remaining(generator), "none");
    EXPECT_EQ(Of(generator->GenerateKey()), KeyText("DOC", 31));
    EXPECT_EQ(Sent(), Strings{"GetKeyRange DOC 10"});

    // Renewing without a range only asks for one.
    const Generator fresh = CreateClientKeyGenerator(services.Get(), u"DOC");
    fresh->RenewKeyRange();
    EXPECT_EQ(Sent(), Strings{"GetKeyRange DOC 10"});
    EXPECT_EQ(Remaining(fresh), Range_("DOC", 31, 40));
}

TEST_F(KeysAtThePeer, AGeneratorRefusesRangesItCannotHandOut)
{
    const struct
    {
        const char* name;
        std::string answer;
    } invalid[] = {
        {"first key after the last", "<KeyRange Value=\"DOC     00000005\" Value2=\"DOC     00000001\"/>"},
        {"no range in the answer", " "},
    };
    for (const auto& c : invalid) {
        SCOPED_TRACE(c.name);
        Answer(c.answer);
        const Generator generator = CreateClientKeyGenerator(services.Get(), u"DOC");
        EXPECT_EQ(RaisedText([&] { generator->GenerateKey(); }),
                  "The key range received from server is not valid.");
        EXPECT_EQ(Sent(), Strings{"GetKeyRange DOC 10"});
    }

    // The last key of the number part is handed out; counting past it raises and
    // leaves the current key where it was.
    Answer("<KeyRange Value=\"DOC     99999998\" Value2=\"DOC     99999999\"/>");
    const Generator generator = CreateClientKeyGenerator(services.Get(), u"DOC");
    EXPECT_EQ(Of(generator->GenerateKey()), "DOC     99999998");
    for (int time = 0; time < 2; ++time) {
        EXPECT_EQ(RaisedText([&] { generator->GenerateKey(); }),
                  "The number '1' cannot be added to the key 'DOC     99999999'");
        EXPECT_EQ(Remaining(generator), "DOC     99999999-DOC     99999999");
    }
    EXPECT_EQ(Sent(), Strings{"GetKeyRange DOC 10"});

    // A connection that is not open: the request's own error, and no key.
    const Holdwell::CoPtr<vosk::IServiceEnvironment> unopened(
        new Holdwell::UnknownImplT<OtherConnection>(services, CreateNetConnection()));
    const Generator offline = CreateClientKeyGenerator(unopened.Get(), u"DOC");
    EXPECT_EQ(RaisedText([&] { offline->GenerateKey(); }), "Client is not connected.");
    EXPECT_EQ(RaisedCode([&] { offline->GenerateKey(); }), 22);
    EXPECT_EQ(Remaining(offline), "none");
    EXPECT_EQ(Sent(), Strings{});

    // Logged off: a program error.
    const Generator loggedOff = CreateClientKeyGenerator(services.Get(), u"DOC");
    session->GetConnection()->Close(crNormal);
    EXPECT_EQ(RaisedText([&] { loggedOff->GenerateKey(); }).rfind(AssertionHead("pSession->IsLoggedOn()"), 0),
              0u);
}

TEST_F(KeysAtThePeer, TheServiceGivesBackKeysThatAreNeitherEmptyNorLocked)
{
    EXPECT_EQ(Of(keys->GenerateKey(u"DOC")), KeyText("DOC", 1));
    EXPECT_EQ(Sent(), Strings{"GetKeyRange DOC 10"});

    // Back into the range, or nothing at all.
    keys->ReturnKey(Key("DOC", 1));
    keys->ReturnKey(BlockKey());
    keys->MarkKeyUsed(Key("DOC", 2));
    EXPECT_EQ(Sent(), Strings{});
    EXPECT_EQ(Of(keys->GenerateKey(u"DOC")), KeyText("DOC", 1));

    const BlockKey locked = Key("DOC", 500);
    keys->LockReturnKey(locked);
    keys->LockReturnKey(locked);
    const KelmarDoc::BlockPtr block = Deed(500);
    keys->ReturnKey(locked);
    keys->ReturnBlockKeys(Holdwell::AutoPtrC<KelmarDoc::Block>(block), true);
    EXPECT_EQ(Sent(), Strings{});
    keys->UnlockReturnKey(locked);
    keys->ReturnKey(locked);
    EXPECT_EQ(Sent(), Strings{"ReturnKeyRanges " + Range_("DOC", 500, 500)});

    // A type without generator gets one, which sends the key on at once.
    keys->ReturnKey(Key("AKTE", 7));
    EXPECT_EQ(Sent(), Strings{"ReturnKeyRanges " + Range_("AKTE", 7, 7)});
    EXPECT_EQ(Of(keys->GenerateKey(u"AKTE")), KeyText("AKTE", 1));
    EXPECT_EQ(Sent(), Strings{"GetKeyRange AKTE 10"});

    EXPECT_EQ(RaisedText([&] {
                  keys->ReturnBlockKeys(Holdwell::AutoPtrC<KelmarDoc::Block>(), true);
              }).rfind(AssertionHead("!pBlock.IsEmpty()"), 0),
              0u);
}

// Only the deeds take keys of type DOC, so only they are asked after; a refused key
// rejoins the range and is offered again, in the language set.
TEST_F(KeysAtThePeer, AKeyOfAStoredDocumentIsRefusedAndOfferedAgain)
{
    session->SetDefinitionSet(Definitions());
    Store({KeyText("DOC", 2)});
    EXPECT_EQ(Of(keys->GenerateKey(u"DOC")), KeyText("DOC", 1));
    EXPECT_EQ(Sent(), (Strings{"GetKeyRange DOC 10", "GetDocumentInfo"}));
    platform::TemporaryRegistry registry;
    const struct
    {
        const char16_t* language;
        std::string raised;
    } languages[] = {
        {u"ENU", "Document with key='DOC     00000002' already exists in database.\r\n"
                 "Please check your selected KeyRange"},
        {u"DEU", "Das Dokument mit Schl\xFCssel='DOC     00000002' existiert bereits in der Datenbank.\r\n"
                 "Bitte pr\xFC"
                 "fen Sie den gew\xE4hlten Schl\xFCsselbereich"},
    };
    for (const auto& c : languages) {
        KelmarTest::SetResourceLanguage(c.language);
        EXPECT_EQ(RaisedText([&] { keys->GenerateKey(u"DOC"); }), c.raised);
        EXPECT_EQ(Sent(), Strings{"GetDocumentInfo"});
    }
    Store({});
    EXPECT_EQ(Of(keys->GenerateKey(u"DOC")), KeyText("DOC", 2));
    EXPECT_EQ(Sent(), Strings{"GetDocumentInfo"});
}

TEST_F(KeysAtThePeer, ABlocksKeyGoesBackFirstThenItsDescendantsInTheOrderCollected)
{
    const KelmarDoc::BlockPtr root = Deed(500);
    Holdwell::CoPtrC<KelmarDef::IBlockDef> part;
    Holdwell::CoPtrC<KelmarDef::IBlockDef> leaf;
    ASSERT_TRUE(Definitions()->FindBlockDef(u"DOC.PART", part));
    ASSERT_TRUE(Definitions()->FindBlockDef(u"DOC.LEAF", leaf));
    for (const int number : {509, 506}) {
        const KelmarDoc::BlockPtr child = root->CreateChildBlock(part);
        child->SetKey(Key("DOC", number));
        child->CreateChildBlock(leaf)->SetKey(Key("DOC", number + 100));
    }
    KelmarDoc::BlockKeyArray collected;
    root->CollectDescendantBlockKeys(collected);
    ASSERT_EQ(collected.Count(), 4);
    Sent();

    const Holdwell::AutoPtrC<KelmarDoc::Block> block(root);
    keys->ReturnBlockKeys(block, false);
    EXPECT_EQ(Sent(), Strings{"ReturnKeyRanges " + Range_("DOC", 500, 500)});
    keys->ReturnBlockKeys(block, true);
    Strings expected{"ReturnKeyRanges " + Range_("DOC", 500, 500)};
    for (int i = 0; i < collected.Count(); ++i)
        expected.push_back("ReturnKeyRanges " + Of(collected[i]) + "-" + Of(collected[i]));
    EXPECT_EQ(Sent(), expected);
}

TEST_F(KeysAtThePeer, TheRangesGoBackAtLogoffAndOnReset)
{
    keys->GenerateKey(u"DOC");
    keys->GenerateKey(u"AKTE");
    keys->GenerateKey(u"AKTE");
    Sent();
    Events()->BeforeLogoff();
    EXPECT_EQ(Sent(), Strings{"ReturnKeyRanges " + Range_("AKTE", 3, 10) + " " + Range_("DOC", 2, 10)});
    // The generators are gone: a new one asks for its range.
    keys->GenerateKey(u"DOC");
    EXPECT_EQ(Sent(), Strings{"GetKeyRange DOC 10"});

    // Used up: nothing to send.
    for (int i = 2; i <= 10; ++i)
        keys->GenerateKey(u"DOC");
    Events()->BeforeLogoff();
    for (const auto& event : {&KelmarDef::ILogonEvents::AfterLogon, &KelmarDef::ILogonEvents::AfterLogoff,
                              &KelmarDef::ILogonEvents::BeforeLogon})
        (Events().Get()->*event)();
    EXPECT_EQ(Sent(), Strings{});

    // Renewed while logged on: each gives its rest back and asks anew.
    keys->GenerateKey(u"DOC");
    Sent();
    Remote()->RenewKeyRanges();
    EXPECT_EQ(Sent(), (Strings{"ReturnKeyRanges " + Range_("DOC", 2, 10), "GetKeyRange DOC 10"}));

    // Logged off the ranges stay unreturned: a reset drops them, renewing is a program
    // error.
    keys->GenerateKey(u"AKTE");
    session->GetConnection()->Close(crNormal);
    Sent();
    Remote()->ResetKeyGenerators();
    for (const auto& call : {std::function<void()>([&] { Remote()->RenewKeyRanges(); }),
                             std::function<void()>([&] { Events()->BeforeLogoff(); })})
        EXPECT_EQ(RaisedText(call).rfind(AssertionHead("pSession->IsLoggedOn()"), 0), 0u);
    EXPECT_EQ(Sent(), Strings{});
    session->GetConnectionService_()->SetNetConnection(OpenAt(server));
    Sent();
    keys->GenerateKey(u"DOC");
    keys->GenerateKey(u"AKTE");
    EXPECT_EQ(Sent(), (Strings{"GetKeyRange DOC 10", "GetKeyRange AKTE 10"}));

    // Reset while logged on gives them back first.
    Remote()->ResetKeyGenerators();
    EXPECT_EQ(Sent(), Strings{"ReturnKeyRanges " + Range_("AKTE", 2, 10) + " " + Range_("DOC", 2, 10)});
}

TEST_F(KeysAtThePeer, MergedUserRangesAreTheServersWhenItMergedThem)
{
    KelmarDoc::UserKeyRangePtrArray ranges;
    ranges.Add(KelmarDoc::UserKeyRangePtr(new KelmarDoc::UserKeyRange(
        KelmarUser::UserID(u"U-KIM"), Key("DOC", 1), Key("DOC", 99), BlockKey(), true)));
    const std::string range =
        "<Range MinKey=\"DOC     00000001\" MaxKey=\"DOC     00000199\" Active=\"true\"/>";
    const struct
    {
        std::string answer;
        bool result;
        Strings merged;
    } cases[] = {
        {"<MergeUserKeyRanges Result=\"false\">" + range + "</MergeUserKeyRanges>", false, {}},
        {"<MergeUserKeyRanges Result=\"true\">" + range + "</MergeUserKeyRanges>",
         true,
         {"U-KIM " + Range_("DOC", 1, 199)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        Answer("", c.answer);
        KelmarDoc::UserKeyRangePtrArray merged;
        merged.Add(ranges[0]);
        EXPECT_EQ(Remote()->MergeUserKeyRanges(u"U-KIM", ranges, merged), c.result);
        Strings read;
        for (int i = 0; i < merged.Count(); ++i)
            read.push_back(Narrow(merged[i]->GetUserID().Get()) + " " + Of(merged[i]->GetMinKey()) + "-" +
                           Of(merged[i]->GetMaxKey()));
        EXPECT_EQ(read, c.merged);
        EXPECT_EQ(Sent(), Strings{"MergeUserKeyRanges " + Range_("DOC", 1, 99)});
    }
}

// The real service in the session's orders: its requests journalled beside the
// stand-ins' events.
TEST_F(KeysAtThePeer, TheSessionsLogoffAndDiscardReachTheServiceAtTheirPlaces)
{
    Record();
    CurrentMakers().remoteKeys = Makers::Defaults().remoteKeys;
    const SessionPtr recorded = Session::CreateSession();
    recorded->GetConnectionService_()->SetNetConnection(OpenAt(server));
    const Holdwell::CoPtr<vosk::IServiceEnvironment> environment = recorded->GetServices();
    const Holdwell::CoPtr<KelmarDoc::IKeyGenerator> generator =
        environment->GetService<KelmarDoc::IKeyGenerator>();
    EXPECT_EQ(Identity(generator.Get()),
              Identity(environment->GetService<KelmarDoc::IRemoteKeyService>().Get()));
    const Holdwell::CoPtr<KelmarDef::ILogonEvents> events{Holdwell::CoPtr<IUnknown>(environment)};
    const Holdwell::CoPtr<KelmarDoc::ISession> face = environment->GetService<KelmarDoc::ISession>();
    // The peer's key requests, in the journal where they arrive.
    server.SetScript([this](const Wirely::HttpRequest& request, Wirely::HttpResponse& response) {
        const std::string type = Type(request);
        if (type == "GetKeyRange" || type == "ReturnKeyRanges")
            journal.push_back("server " + type);
        response = ScriptedKelmarServer::Success(
            request, type == "GetKeyRange"
                         ? "<KeyRange Value=\"DOC     00000001\" Value2=\"DOC     00000010\"/>"
                         : "");
    });
    const struct
    {
        const char* name;
        std::function<void()> act;
        Journal expected;
    } rows[] = {
        {"BeforeLogoff",
         [&] { events->BeforeLogoff(); },
         {"thesaurus DiscardCache", "index BeforeLogoff", "documents DiscardCache", "security DiscardCache",
          "server ReturnKeyRanges", "users BeforeLogoff", "datalog BeforeLogoff"}},
        {"DiscardCache",
         [&] { face->DiscardCache(); },
         {"thesaurus DiscardCache", "documents DiscardCache", "security DiscardCache",
          "access control BeforeLogoff", "server ReturnKeyRanges", "users DiscardCache"}},
    };
    for (const auto& row : rows) {
        generator->GenerateKey(u"DOC");
        Take();
        row.act();
        EXPECT_EQ(Take(), row.expected) << row.name;
    }
}

} // namespace
