// The history service of a client session against the real document server on
// loopback (KelmarNetSrv over an SQLite store): the history of a deed saved three
// times, listed, found, rebuilt and cleared through the session's own service; the
// table cache and the tables without a history table; the rebuild from stored bytes
// that do not inflate or would inflate past the document limit; and the tables,
// records and infos that outlive their service or their table.
#include "kelmarnetcli_storecases.h"

#include <kelmarnetcli_clienterrorinfo.h>
#include <kelmarnetcli_netdocument.h>
#include <kelmarnetcli_nethistoryblob.h>
#include <kelmarnetcli_nethistoryblobtable.h>
#include <kelmarnetcli_nethistoryinfo.h>
#include <kelmarnetcli_nethistoryservice.h>
#include <kelmarnetcli_request_gethistoryblobbytes.h>
#include <kelmarnetcli_session.h>

#include <kelmardoc_block.h>
#include <kelmardoc_documentservice.h>
#include <kelmardoc_field.h>
#include <kelmardoc_session.h>

#include <Chronel_DateTime.h>
#include <KelmarDef_DefinitionSet.h>
#include <KelmarDef_XMLDefReader.h>
#include <Squeezel_Compressor.h>
#include <Tablora_ConnectionPool.h>
#include <kelmar/testing/LoopbackKelmarServer.h>
#include <vosk_Arrays.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace KelmarNetCliTest;
using namespace KelmarNetCli;
using namespace KelmarNetCliTest::StoreCases;

// The client's definitions: the server's type, its table name in lower case.
Holdwell::CoPtrC<KelmarDef::IDefinitionSet> LowerCaseTableDefinitions(const LoopbackKelmarServer& server)
{
    std::string text = KelmarTest::ReadFile(server.DefinitionFile());
    const std::string upper = "SqlDest=\"KNS_DEEDS\"";
    text.replace(text.find(upper), upper.size(), "SqlDest=\"kns_deeds\"");
    const KelmarDef::DefinitionSetPtr set = KelmarDef::CreateDefinitionSet(false);
    KelmarDef::XMLDefReader reader(false);
    EXPECT_TRUE(
        reader.ReadFromString(Textura::LightStringT<char>(text.c_str(), static_cast<int>(text.size())), set));
    return Holdwell::CoPtrC<KelmarDef::IDefinitionSet>(set);
}

class HistoryService : public ::testing::Test
{
protected:
    HistoryService()
    {
        server.Start();
        definitions = server.ReadDefinitions();
        kim = LogOn(server, "kim", "secret", definitions);
    }

    LoopbackKelmarServer server{{{"U-KIM", "kim", "secret"}}};
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions;
    SessionPtr kim;
};

TEST_F(HistoryService, TheHistoryOfADeedIsListedFoundRebuiltAndCleared)
{
    StoreCases::TheHistoryOfADeedIsListedFoundRebuiltAndCleared(server, kim);
}

TEST_F(HistoryService, TheCacheFoldsNamesAndTablesWithoutHistoryAskNothing)
{
    kim = nullptr; // one logon of a user at a time
    const SessionPtr lower = LogOn(server, "kim", "secret", LowerCaseTableDefinitions(server));
    NetHistoryService& history = History(lower);
    Holdwell::CoPtrC<KelmarDef::IDocumentDef> def;
    ASSERT_TRUE(lower->GetDefinitionSet()->FindDocumentDef(u"DOC", def));

    const int before = server.RequestCount();
    const NetHistoryBlobTablePtr table = history.GetHistoryBlobTable(def);
    EXPECT_EQ(table.Get(), history.GetHistoryBlobTableFromKey(kDeed).Get());
    EXPECT_EQ(1, server.RequestCount() - before); // one TableExists in all
    EXPECT_EQ("KNS_DEEDS", Narrow(table->GetName()));
    EXPECT_EQ("KNS_DEEDS_HIST", Narrow(table->GetHistoryTableName()));
    EXPECT_TRUE(table->GetHistoryTableExists());

    // A second table of a cached name is new and stays out of the cache.
    const NetHistoryBlobTablePtr second = NetHistoryBlobTable::Create(&history, u"Kns_Deeds");
    EXPECT_NE(second.Get(), table.Get());
    EXPECT_EQ(0, second->CompareName(NetHistoryBlobTablePtrC(table)));
    EXPECT_EQ(table.Get(), history.GetHistoryBlobTable(WStr(u"kns_deeds")).Get());

    // No history table: the look-ups answer false with an empty record, the clears do
    // nothing, and nothing is sent.
    const NetHistoryBlobTablePtr nope = NetHistoryBlobTable::Create(&history, u"nope");
    EXPECT_FALSE(nope->GetHistoryTableExists());
    const int asked = server.RequestCount();
    Holdwell::AutoPtr<NetHistoryBlob> blob(nope->CreateHistoryBlob());
    EXPECT_FALSE(nope->FindHistoryBlobByID(Vexbind::COMID(u"6F9619FF-8B86-D011-B42D-00C04FC96401"), blob));
    EXPECT_TRUE(blob.IsNull());
    BlobPtr dated(nope->CreateHistoryBlob());
    EXPECT_FALSE(nope->GetHistoryBlob(kDeed, Chronel::DateTime(), dated));
    EXPECT_TRUE(dated.IsNull());
    nope->ClearHistory();
    nope->ClearHistoryBeforeDate(Chronel::DateTime());
    EXPECT_EQ(asked, server.RequestCount());

    EXPECT_EQ(KelmarTest::RaisedText([&] { lower->GetHistoryService()->ClearHistory(kDeed); }),
              "Function NetHistoryService::ClearHistory is not implemented");
    EXPECT_EQ(KelmarTest::RaisedText(
                  [&] { lower->GetHistoryService()->ClearHistoryBeforeDate(kDeed, Chronel::DateTime()); }),
              "Function NetHistoryService::ClearHistoryBeforeDate is not implemented");
    // The document layer's text, in the fixture's resource language (English).
    BlobPtr unknown;
    EXPECT_EQ(KelmarTest::RaisedText([&] {
                  lower->GetHistoryService()->GetHistoryBlob(DocKey(u"XYZ     00000001"), {}, unknown);
              }),
              "The document definition 'XYZ' was not found in the definition file.");

    // Without an open connection the count request returns without a count: 0.
    lower->GetConnection()->Close(crNormal);
    EXPECT_EQ(0, lower->GetHistoryService()->GetDocumentHistoryCount(kDeed));

    // The encoding and the status do not count.
    Holdwell::AutoPtr<NetHistoryBlob> record(table->CreateHistoryBlob());
    record->SetBlobEncoding(Markwell::XMLUTF8);
    record->SetDocumentStatus(KelmarDoc::DocumentStatusEnum(2));
    EXPECT_TRUE(record->IsEmpty());
    record->SetDocumentTitle(u"t");
    EXPECT_FALSE(record->IsEmpty());
}

// A holder of the service itself finds it without its session once that is gone.
TEST_F(HistoryService, AServiceHeldPastItsSessionHasNone)
{
    const Holdwell::AutoPtr<KelmarDoc::HistoryService> held = kim->GetHistoryService();
    kim = nullptr;
    const std::string detached = KelmarTest::RaisedText([&] { held->GetDocumentHistoryCount(kDeed); });
    EXPECT_NE(detached.find("m_pSession != NULL"), std::string::npos) << detached;
}

// The stored bytes of the one snapshot, replaced by the test's.
class HistoryBytes : public HistoryService
{
protected:
    HistoryBytes()
    {
        StoreDeed(server, {"first", "second"}, {});
        const std::vector<BlobPtr> blobs = Blobs(kim, kDeed, false);
        EXPECT_EQ(1u, blobs.size());
        snapshot = Holdwell::AutoPtr<NetHistoryBlob>(blobs.at(0));
    }
    void StoreBytes(const std::string& hex)
    {
        server.Execute("UPDATE KNS_DEEDS_HIST SET BLOB = X'" + hex + "'");
    }
    // The snapshot's document XML as the server stores it, inflated.
    std::string SnapshotXML()
    {
        vosk::ArrayT<unsigned char> bytes;
        const auto download = Holdwell::AutoPtr<Requests::GetHistoryBlobBytes::Request>(
            new Holdwell::AutoObject<Requests::GetHistoryBlobBytes::Request, Holdwell::RefObject>(
                kim->GetConnection().Get(), NetHistoryBlobTablePtrC(snapshot->GetHistoryBlobTable()),
                snapshot->GetID(), bytes));
        EXPECT_TRUE(download->Execute(true));
        EXPECT_TRUE(Squeezel::Compressor().Decompress(bytes));
        return std::string(reinterpret_cast<const char*>(&bytes[0]), static_cast<std::size_t>(bytes.Count()));
    }
    static std::string Hex(const vosk::ArrayT<unsigned char>& bytes)
    {
        static const char digits[] = "0123456789ABCDEF";
        std::string hex;
        for (int i = 0; i < bytes.Count(); ++i) {
            hex += digits[bytes[i] >> 4];
            hex += digits[bytes[i] & 15];
        }
        return hex;
    }

    Holdwell::AutoPtr<NetHistoryBlob> snapshot;
};

TEST_F(HistoryBytes, BytesThatDoNotInflateAreReadAsTheyCame)
{
    // The snapshot's XML, its title changed, stored as plain bytes.
    std::string xml = SnapshotXML();
    const std::string title = "Value=\"first\"";
    ASSERT_NE(xml.find(title), std::string::npos) << xml;
    xml.replace(xml.find(title), title.size(), "Value=\"plain\"");
    vosk::ArrayT<unsigned char> bytes;
    for (char c : xml)
        bytes.Add(static_cast<unsigned char>(c));
    StoreBytes(Hex(bytes));
    const KelmarDoc::PersistentDocumentPtr rebuilt = snapshot->GetDocument();
    EXPECT_EQ("plain", Title(rebuilt));

    Holdwell::AutoPtr<NetHistoryBlob> stranger(snapshot->GetHistoryBlobTable()->CreateHistoryBlob());
    stranger->SetID(Vexbind::COMID(u"6F9619FF-8B86-D011-B42D-00C04FC96401"));
    EXPECT_EQ(KelmarTest::RaisedText([&] { stranger->GetDocument(); }),
              "Cannot find document history record with ID='6F9619FF-8B86-D011-B42D-00C04FC96401'");
}

// A few hundred kilobytes that would inflate past the limit of document XML are not
// inflated: the raw bytes reach the XML reader, which refuses them. Inflated, they
// would be the snapshot's document followed by blanks, which reads.
TEST_F(HistoryBytes, BytesThatWouldInflatePastTheLimitAreNotInflated)
{
    const std::string xml = SnapshotXML();
    vosk::ArrayT<unsigned char> bytes;
    bytes.SetCount(static_cast<int>(KelmarDoc::kMaxDocumentXMLBytes + 1024));
    std::memcpy(&bytes[0], xml.data(), xml.size());
    std::memset(&bytes[static_cast<int>(xml.size())], ' ',
                static_cast<std::size_t>(bytes.Count()) - xml.size());
    ASSERT_TRUE(Squeezel::Compressor().Compress(bytes, 9));
    ASSERT_LT(bytes.Count(), 1 << 20);
    StoreBytes(Hex(bytes));
    EXPECT_EQ(KelmarTest::RaisedText([&] { snapshot->GetDocument(); }), "Start tag expected, '<' not found");
}

TEST_F(HistoryBytes, TablesAndRecordsThatOutliveTheirServiceRaiseInsteadOfReadingFreedMemory)
{
    NetHistoryService& history = History(kim);
    // A table no cache holds, a record of it and an info of it.
    NetHistoryBlobTablePtr kept = NetHistoryBlobTable::Create(&history, u"KNS_DEEDS");
    Holdwell::AutoPtr<NetHistoryBlob> record;
    ASSERT_TRUE(kept->FindHistoryBlobByID(snapshot->GetID(), record));
    Holdwell::AutoPtr<NetHistoryInfo> info(kept->CreateHistoryInfo());
    info->SetID(snapshot->GetID());
    info->SetDate(snapshot->GetDate());
    NetHistoryBlobTablePtr orphan = NetHistoryBlobTable::Create(&history, u"KNS_DEEDS");
    Holdwell::AutoPtr<NetHistoryBlob> orphaned;
    ASSERT_TRUE(orphan->FindHistoryBlobByID(snapshot->GetID(), orphaned));
    orphan = nullptr;
    // The record keeps its table: it rebuilds while the session lives.
    EXPECT_EQ("first", Title(orphaned->GetDocument()));
    const NetHistoryBlobTable* infoTable = info->GetHistoryBlobTable();
    EXPECT_EQ(infoTable, kept.Get());

    snapshot = nullptr;
    kim = nullptr;
    const std::string gone = "Attempt to dereference null pointer ";
    EXPECT_EQ(
        KelmarTest::RaisedText([&] { kept->FindHistoryBlobByID(record->GetID(), record); }).rfind(gone, 0),
        0u);
    EXPECT_EQ(KelmarTest::RaisedText([&] { orphaned->GetDocument(); }).rfind(gone, 0), 0u);
    kept = nullptr;
    EXPECT_FALSE(info->GetID().IsEmpty());
    EXPECT_TRUE(info->GetDate() == orphaned->GetDate());
}

} // namespace
