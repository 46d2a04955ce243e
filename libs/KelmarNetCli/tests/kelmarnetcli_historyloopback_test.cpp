// The history requests against the real document server on loopback (KelmarNetSrv
// over an SQLite store): one deed stored and saved again, its snapshots dated by the
// test, every answer compared with what the store's own two-tier history service
// gives for the same rows; the clears as the administrator bauer, refused for the
// ordinary user kranz. And the dates of a German definition set on both sides while
// the library's default language is English.
#include "kelmarnetcli_TestSupport.h"

#include <kelmarnetcli_clienterrorinfo.h>
#include <kelmarnetcli_netconnectionservice.h>
#include <kelmarnetcli_nethistoryblobtable.h>
#include <kelmarnetcli_request_clearhistory.h>
#include <kelmarnetcli_request_clearhistorybeforedate.h>
#include <kelmarnetcli_request_findhistoryblobbyid.h>
#include <kelmarnetcli_request_getdocumenthistorycount.h>
#include <kelmarnetcli_request_gethistoryblob.h>
#include <kelmarnetcli_request_gethistoryblobbytes.h>
#include <kelmarnetcli_request_gethistoryblobs.h>
#include <kelmarnetcli_request_gethistoryinfos.h>
#include <kelmarnetcli_session.h>

#include <kelmardb_dbhistoryblob.h>
#include <kelmardoc_block.h>
#include <kelmardoc_session.h>

#include <Chronel_DateTime.h>
#include <KelmarDef_DefinitionSet.h>
#include <Tablora_ConnectionPool.h>
#include <kelmar/testing/LoopbackKelmarServer.h>
#include <vosk_Arrays.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace KelmarNetCliTest;
using namespace KelmarNetCli;
namespace R = KelmarNetCli::Requests;
using KelmarTest::LoopbackKelmarServer;
using DocKey = KelmarDef::DocKey;
using BlobPtr = Holdwell::AutoPtr<KelmarDoc::HistoryBlob>;
using InfoPtr = Holdwell::AutoPtr<KelmarDoc::HistoryInfo>;

// Windows language identifiers, the form in which both SetLanguage and the library's default
// language take a language.
constexpr unsigned long kEnglish = 1033;
constexpr unsigned long kGerman = 1031;
const DocKey kDeed(u"DOC     00000001");

// Forwards its arguments as they are given, so a variable reaches the constructor as a reference.
// The download request depends on this: it fills the caller's own byte array.
template <class Kind, class... A>
Holdwell::AutoPtr<Kind> MakeKind(A&&... args)
{
    return Holdwell::AutoPtr<Kind>(
        new Holdwell::AutoObject<Kind, Holdwell::RefObject>(std::forward<A>(args)...));
}

// Minutes, seconds and the rest are zero, so At(2026, 6, 4, 10) equals the snapshot dated
// "2026-06-04 10:00:00.000".
Chronel::DateTime At(int year, int month, int day, int hour = 0)
{
    Chronel::DateTime date;
    date.Combine(year, month, day, hour, 0, 0, 0);
    return date;
}

std::string Narrow(const WStr& text)
{
    return Text(Str(text));
}

// Every property of a record, as one line.
std::string Describe(const KelmarDoc::HistoryBlob& b)
{
    // The dates are written in a fixed language, so the line does not change with the library's
    // default. The content appears just by encoding and length; the bytes themselves are compared
    // separately.
    return Narrow(b.GetID().GetString()) + " " + Narrow(b.GetDocKey().GetText()) + " '" +
           Narrow(b.GetDocumentTitle()) + "' " + Narrow(b.GetCreationDate().ToStringW(kEnglish)) + " " +
           Narrow(b.GetCreatorID().Get()) + " " + Narrow(b.GetChangeDate().ToStringW(kEnglish)) + " " +
           Narrow(b.GetChangerID().Get()) + " " + Narrow(b.GetOwnerID().Get()) + " " +
           std::to_string(b.GetBlobEncoding()) + " " + std::to_string(b.GetBlobLength()) + " " +
           Narrow(b.GetDate().ToStringW(kEnglish)) + " " + Narrow(b.GetUserID().Get()) + " " +
           Narrow(b.GetUserName()) + " " + std::to_string(static_cast<int>(b.GetDocumentStatus()));
}

std::string Hex(const vosk::ArrayT<unsigned char>& bytes)
{
    // Writes decimal values, each followed by a blank: the bytes 10 and 255 give "10 255 ". The
    // blank keeps 1, 23 apart from 12, 3.
    std::string digits;
    for (int i = 0; i < bytes.Count(); ++i)
        digits += std::to_string(bytes[i]) + " ";
    return digits;
}

// The library's default language for a test's span.
class DefaultLanguage
{
public:
    // Changes a global of the whole process. The destructor puts the old value back even when an
    // ASSERT leaves the test early. The object needs a name, since a temporary would restore the
    // language at the end of its own statement.
    explicit DefaultLanguage(unsigned long language) : m_nSaved(::LCID_KELMAR_DEFAULT)
    {
        ::LCID_KELMAR_DEFAULT = language;
    }
    ~DefaultLanguage() { ::LCID_KELMAR_DEFAULT = m_nSaved; }

private:
    unsigned long m_nSaved;
};

class HistoryLoopback : public ::testing::Test
{
protected:
    // The group row is what sets bauer apart from kranz, and it is written before the server
    // starts and before either user logs on.
    HistoryLoopback() : server({{"U-KRANZ", "kranz", "kranz"}, {"U-BAUER", "bauer", "bauer"}})
    {
        server.Execute("INSERT INTO USERS_GROUPS (USERID, GROUPID) VALUES ('U-BAUER', 'G-ADMIN')");
        server.Start();
        definitions = server.ReadDefinitions();
        kranz = Open("kranz");
        bauer = Open("bauer");
    }
    // Closes what a test has left open, while the server member still exists.
    ~HistoryLoopback() override
    {
        for (const NetConnectionPtr& connection : {kranz, bauer})
            if (connection->IsOpen())
                connection->Close(crNormal);
    }

    NetConnectionPtr Open(const std::string& user)
    {
        const NetConnectionPtr connection = CreateNetConnection();
        // The name serves as the password too, as the users were given to the server in the
        // constructor.
        connection->Open(server.ConnectionString(user, user), u"UserLogon");
        return connection;
    }
    // The deed stored by the server's own logon and saved again once per date, each
    // snapshot then given its date in order.
    void StoreWithSnapshots(const std::vector<std::string>& dates)
    {
        const Holdwell::AutoPtr<KelmarDoc::Session> own = server.Server().GetSession();
        const Tablora::ReserveConnectionForThread reservation(
            own->GetServices()->GetService<Tablora::IConnectionProvider>());
        const KelmarDoc::PersistentDocumentPtr document =
            own->CreateDocument(server.Server().GetDocumentDef(u"DOC"), kDeed);
        document->GetRootBlock()->CreateChildField(u"TITLE", WStr(u"Deed, first form"));
        // The first save stores the deed and leaves no history row; each later save adds one.
        // Three dates therefore mean four saves and three snapshots.
        document->Save(Markwell::XMLUTF8);
        for (std::size_t i = 0; i < dates.size(); ++i) {
            // Counts from 2 because the first form is already stored: the snapshot loop's first
            // round writes "Deed, form 2".
            document->GetRootBlock()->SetChildFieldValue(u"TITLE",
                                                         Wide("Deed, form " + std::to_string(i + 2)));
            document->Save(Markwell::XMLUTF8);
        }
        // The rows are dated after all saves, straight in the table, so the dates do not depend on
        // the clock. Ordering by rowid gives the order of insertion, and the update leaves it
        // unchanged, so offset i keeps pointing at the snapshot of round i.
        for (std::size_t i = 0; i < dates.size(); ++i)
            server.Execute(
                "UPDATE KNS_DEEDS_HIST SET SNAPSHOTDATE = '" + dates[i] +
                "' WHERE rowid = (SELECT rowid FROM KNS_DEEDS_HIST ORDER BY rowid LIMIT 1 OFFSET " +
                std::to_string(i) + ")");
    }
    NetHistoryBlobTablePtr Table(const Holdwell::CoPtrC<KelmarDef::IDefinitionSet>& set) const
    {
        NetHistoryBlobTablePtr table(new NetHistoryBlobTable(false));
        // Lower case here and KNS_DEEDS in the clear requests reach the same history.
        table->SetHistoryBaseTable(u"kns_deeds");
        table->SetDefinitionSet(set);
        return table;
    }
    std::vector<InfoPtr> Infos(const NetConnectionPtr& connection, bool reverse)
    {
        vosk::ArrayT<InfoPtr> infos;
        vosk::ArrayInserterT<InfoPtr> inserter(&infos);
        const auto request = MakeKind<R::GetHistoryInfos::Request>(connection.Get(), inserter,
                                                                   Table(definitions), kDeed, reverse);
        // Succeeds for an empty history too: after everything is cleared the list is empty and
        // Execute still returns true.
        EXPECT_TRUE(request->Execute(true));
        std::vector<InfoPtr> listed;
        for (int i = 0; i < infos.Count(); ++i)
            listed.push_back(infos[i]);
        return listed;
    }

    // Declared before the connections and therefore destroyed after them.
    LoopbackKelmarServer server;
    Holdwell::CoPtrC<KelmarDef::IDefinitionSet> definitions;
    NetConnectionPtr kranz;
    NetConnectionPtr bauer;
};

TEST_F(HistoryLoopback, TheAnswersAreTheStoresOwnHistory)
{
    StoreWithSnapshots({"2026-06-01 10:00:00.000", "2026-06-04 10:00:00.000", "2026-06-06 10:00:00.000"});
    const auto count = MakeKind<R::GetDocumentHistoryCount::Request>(kranz.Get(), kDeed);
    EXPECT_TRUE(count->Execute(true));
    EXPECT_EQ(3, count->GetCount());

    // The two-tier history service of the same store.
    const Holdwell::AutoPtr<KelmarDoc::Session> store = server.StoreSession(definitions, u"bauer", u"bauer");
    // Read from the store without the network, these records are the measure for each answer
    // below.
    vosk::ArrayT<BlobPtr> expected;
    vosk::ArrayInserterT<BlobPtr> expectedInserter(&expected);
    ASSERT_TRUE(store->GetHistoryService()->GetHistory(expectedInserter, kDeed, false));
    ASSERT_EQ(3, expected.Count());

    const std::vector<InfoPtr> infos = Infos(kranz, false);
    const std::vector<InfoPtr> reversed = Infos(kranz, true);
    ASSERT_EQ(3u, infos.size());
    ASSERT_EQ(3u, reversed.size());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Narrow(expected[i]->GetID().GetString()), Narrow(infos[i]->GetID().GetString()));
        EXPECT_TRUE(expected[i]->GetDate() == infos[i]->GetDate());
        // The reversed list holds the same snapshots from the other end: entry 0 of one is entry 2
        // of the other.
        EXPECT_EQ(Narrow(infos[i]->GetID().GetString()), Narrow(reversed[2 - i]->GetID().GetString()));
    }
    // Checked against a written date as well, since the comparison with the store alone would not
    // notice a date that is wrong on both sides.
    EXPECT_TRUE(infos[1]->GetDate() == At(2026, 6, 4, 10));

    vosk::ArrayT<BlobPtr> blobs;
    vosk::ArrayInserterT<BlobPtr> inserter(&blobs);
    const NetHistoryBlobTablePtr table = Table(definitions);
    const auto list = MakeKind<R::GetHistoryBlobs::Request>(kranz.Get(), inserter, table, kDeed, false);
    EXPECT_TRUE(list->Execute(true));
    EXPECT_TRUE(list->GetResult());
    ASSERT_EQ(3, blobs.Count());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Describe(*expected[i]), Describe(*blobs[i]));

    const auto second =
        MakeKind<R::GetHistoryBlob::Request>(kranz.Get(), table, kDeed, expected[1]->GetDate());
    second->Execute(true);
    ASSERT_TRUE(second->GetResult());
    EXPECT_EQ(Describe(*expected[1]), Describe(*second->GetBlob()));
    // No snapshot has this date. That is not an error: even with true nothing is raised, Execute
    // returns false and the blob is null.
    const auto other = MakeKind<R::GetHistoryBlob::Request>(kranz.Get(), table, kDeed, At(2025, 1, 1));
    EXPECT_FALSE(other->Execute(true));
    EXPECT_FALSE(other->GetResult());
    EXPECT_TRUE(other->GetBlob().IsNull());

    const auto third = MakeKind<R::FindHistoryBlobByID::Request>(kranz.Get(), table, expected[2]->GetID());
    EXPECT_TRUE(third->Execute(true));
    ASSERT_TRUE(third->GetResult());
    EXPECT_EQ(Describe(*expected[2]), Describe(*third->GetBlob()));

    vosk::ArrayT<unsigned char> bytes;
    const auto download = MakeKind<R::GetHistoryBlobBytes::Request>(
        kranz.Get(), NetHistoryBlobTablePtrC(table), expected[2]->GetID(), bytes);
    EXPECT_TRUE(download->Execute(true));
    vosk::ArrayT<unsigned char> stored;
    // The bytes come from the store's own kind of record; the cast to a reference would throw for
    // any other.
    dynamic_cast<const KelmarDB::DBHistoryBlob&>(*expected[2]).GetBytes(stored);
    // Without this, two empty arrays would compare as equal and prove nothing.
    ASSERT_GT(stored.Count(), 0);
    EXPECT_EQ(Hex(stored), Hex(bytes));

    // Only administrators clear: kranz's clear is refused and changes nothing.
    const auto refused =
        MakeKind<R::ClearHistoryBeforeDate::Request>(kranz.Get(), expected[2]->GetDate(), WStr(u"KNS_DEEDS"));
    Faulter::ExceptionInfoPtr error;
    // Catches what Execute raises and keeps it in the variable, so the test can look at the
    // error's type and code.
    Faulter::SafeExecuteCall([&] { refused->Execute(true); }, error);
    const auto* client = dynamic_cast<const ClientErrorInfo*>(error.Get());
    // Null when nothing was raised and also when the error is of another type, so both end the
    // test here.
    ASSERT_NE(nullptr, client);
    EXPECT_EQ(18, client->GetErrorCode());
    EXPECT_TRUE(kranz->IsOpen());
    // Asked over the connection that was just refused, which shows that it still works as well as
    // that all three rows are there.
    EXPECT_EQ(3u, Infos(kranz, false).size());

    EXPECT_TRUE(
        MakeKind<R::ClearHistoryBeforeDate::Request>(bauer.Get(), expected[2]->GetDate(), WStr(u"KNS_DEEDS"))
            ->Execute(true));
    const std::vector<InfoPtr> left = Infos(kranz, false);
    // The date itself is not included: clearing before 6 June 10:00 removes the snapshots of 1 and
    // 4 June and keeps the one dated exactly then.
    ASSERT_EQ(1u, left.size());
    EXPECT_EQ(Narrow(expected[2]->GetID().GetString()), Narrow(left[0]->GetID().GetString()));
    EXPECT_TRUE(MakeKind<R::ClearHistory::Request>(bauer.Get(), WStr(u"KNS_DEEDS"))->Execute(true));
    EXPECT_EQ(0u, Infos(kranz, false).size());
    store->Logoff();
}

// The dates go out in the language the server reads them in: with German definitions
// on both sides, 5 June is not written as "6/5/2026" (6 May to the server).
TEST_F(HistoryLoopback, DatesTravelInTheLanguageOfTheDefinitions)
{
    const DefaultLanguage english(kEnglish);
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> served =
        server.Server().GetSession()->GetDefinitionSet();
    // The set is handed out as const, but the change has to reach the very object the running
    // server reads dates with. It is set back at the end of the test.
    const_cast<KelmarDef::IDefinitionSet*>(served.Get())->SetLanguage(kGerman);
    const KelmarDef::DefinitionSetPtr german = KelmarDef::CreateDefinitionSet(false);
    german->SetLanguage(kGerman);
    const Holdwell::CoPtrC<KelmarDef::IDefinitionSet> client(german);
    StoreWithSnapshots({"2026-06-01 00:00:00.000", "2026-06-04 00:00:00.000", "2026-06-06 00:00:00.000",
                        "2026-07-01 00:00:00.000"});
    const Holdwell::AutoPtr<Session> session = Session::CreateSession();
    session->SetDefinitionSet(client);
    // The clear request below is given no definitions, just a connection. Attaching the connection
    // to a session is what ties it to the German set.
    session->GetConnectionService_()->SetNetConnection(bauer);

    // Month first, 4 June would be "6/4/2026", which a German reader takes as 6 April. No snapshot
    // has that date, so a wrong language shows as a missing result.
    const auto found =
        MakeKind<R::GetHistoryBlob::Request>(bauer.Get(), Table(client), kDeed, At(2026, 6, 4));
    found->Execute(true);
    ASSERT_TRUE(found->GetResult());
    EXPECT_TRUE(found->GetBlob()->GetDate() == At(2026, 6, 4));

    // Read correctly, 5 June removes the snapshots of 1 and 4 June and leaves two. Read as 6 May
    // it would remove none, and the list below would hold four.
    EXPECT_TRUE(MakeKind<R::ClearHistoryBeforeDate::Request>(bauer.Get(), At(2026, 6, 5), WStr(u"KNS_DEEDS"))
                    ->Execute(true));
    vosk::ArrayT<InfoPtr> infos;
    vosk::ArrayInserterT<InfoPtr> inserter(&infos);
    EXPECT_TRUE(MakeKind<R::GetHistoryInfos::Request>(bauer.Get(), inserter, Table(client), kDeed, false)
                    ->Execute(true));
    ASSERT_EQ(2, infos.Count());
    EXPECT_TRUE(infos[0]->GetDate() == At(2026, 6, 6));
    EXPECT_TRUE(infos[1]->GetDate() == At(2026, 7, 1));
    // Takes the connection back from the session; the fixture still holds it and closes it in its
    // destructor.
    session->GetConnectionService_()->SetNetConnection(NetConnectionPtr());
    const_cast<KelmarDef::IDefinitionSet*>(served.Get())->SetLanguage(kEnglish);
}

} // namespace
