// The consolidated data log of the server session and the two downloads, against a
// started server whose connection definition journals into a folder of the test.
// Journal files of fixed time stamps are written beside the server's own with the
// document layer's clock pinned; the downloads' answers are decoded and inflated here
// and compared with what the consolidation writes.
#include "kelmarnetsrv_documenttesting.h"

#include "downloads/kelmarnetsrv_downloads.h"

#include <kelmardoc_clock.h>
#include <kelmardoc_datalogs.h>
#include <kelmardoc_keyrange.h>

#include <Faulter_Errors.h>
#include <Holdwell_ComObj.h>
#include <Loomtrace_ThreadDebugger.h>
#include <Pathwise_Files.h>
#include <Squeezel_Compressor.h>
#include <ZEPT_TextUtils.h>
#include <kelmar/testing/Raised.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace KelmarNetSrvTest {

namespace {

namespace fs = std::filesystem;
using KelmarDoc::IDataLogWriter;

Chronel::DateTime ValueOf(long long value)
{
    const auto bits = static_cast<unsigned long long>(value);
    Chronel::DateTime time;
    time.Copy(FILETIME{static_cast<std::uint32_t>(bits), static_cast<std::uint32_t>(bits >> 32)});
    return time;
}

Chronel::DateTime Local(int day, int hour, int minute)
{
    Chronel::DateTime time;
    time.Combine(2026, 3, day, hour, minute, 0, 0);
    return time;
}

// The document layer's clock stands at the value given last while the pin lives.
std::atomic<long long> g_Pinned{0};
Chronel::DateTime PinnedNow()
{
    return ValueOf(g_Pinned.load());
}

class PinnedClock
{
public:
    explicit PinnedClock(const Chronel::DateTime& time) { Set(time); }
    ~PinnedClock() { KelmarDoc::SetCurrentDateTimeFunction(nullptr); }
    void Set(const Chronel::DateTime& time)
    {
        g_Pinned = time.GetValue();
        KelmarDoc::SetCurrentDateTimeFunction(&PinnedNow);
    }
};

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The value of an attribute in the answer's text (the first one of that name).
std::string Attribute(const std::string& text, const std::string& name)
{
    const std::string opening = " " + name + "=\"";
    const std::size_t at = text.find(opening);
    if (at == std::string::npos)
        return std::string();
    const std::size_t begin = at + opening.size();
    return text.substr(begin, text.find('"', begin) - begin);
}

// "Bytes" decoded and inflated.
std::string Inflated(const std::string& hex)
{
    vosk::ArrayT<unsigned char> bytes;
    ZEPT::DecodeHex(W(hex), bytes);
    EXPECT_TRUE(Squeezel::Compressor().Decompress(bytes));
    return std::string(reinterpret_cast<const char*>(bytes.GetData()),
                       static_cast<std::size_t>(bytes.Count()));
}

// What a journal holds, one line an entry: "Save <key> <lock>", "Delete <key>",
// "Lock <key> <lock>", "Status <status>".
class Recorder : public Holdwell::UnknownImplBase, public KelmarDoc::IDataLogReaderEvents
{
public:
    using Holdwell::UnknownImplBase::AddRef;
    using Holdwell::UnknownImplBase::QueryInterface;
    using Holdwell::UnknownImplBase::Release;

    explicit Recorder(Holdwell::AutoPtr<KelmarDoc::Session> session) : m_pSession(std::move(session)) {}

    void ChangeDocumentStatus(const KelmarDoc::KeyRange&, KelmarDoc::DocumentStatusEnum status, bool,
                              const Holdwell::CoPtrC<Askwell::IFilter>&) override
    {
        lines.push_back("Status " + std::to_string(status));
    }
    void DeleteDocument(const KelmarDef::DocKey& key) override
    {
        lines.push_back("Delete " + U8(key.GetText()));
    }
    void Error(int line, int, const String& message) override
    {
        lines.push_back("Error " + std::to_string(line) + " " + U8(message));
    }
    Holdwell::AutoPtr<KelmarDoc::Session> GetSession() override { return m_pSession; }
    void Progress(std::uint64_t, std::uint64_t, std::uint64_t) override {}
    void SaveDocument(Holdwell::AutoPtr<KelmarDoc::PersistentDocument> document,
                      KelmarDoc::EnumLockState state, const String&) override
    {
        lines.push_back("Save " + U8(document->GetKey().GetText()) + " " + std::to_string(state));
    }
    void SetDocumentLock(const KelmarDef::DocKey& key, KelmarDoc::EnumLockState state, const String&) override
    {
        lines.push_back("Lock " + U8(key.GetText()) + " " + std::to_string(state));
    }
    void SetTimestamp(const Chronel::DateTime& time) override { last = time.GetValue(); }
    void VerifyConnectionDef(const String& name) override { connection = U8(name); }
    void Warning(int, int, const String&) override {}

    Lines lines;
    long long last = 0;
    std::string connection;

protected:
    HRESULT QueryInterface_(REFIID iid, void** object) override
    {
        if (Holdwell::AnswerInterface<KelmarDoc::IDataLogReaderEvents>(iid, this, object))
            return S_OK;
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    Holdwell::AutoPtr<KelmarDoc::Session> m_pSession;
};

struct Consolidation
{
    bool made = false;
    fs::path file;
    long long last = 0;
};

// The server with its journal in "logs" of the test's folder, and the temporary
// folder of the process moved into the test's folder, so that what a consolidation
// leaves there is seen.
class DownloadServer : public DocumentServer
{
public:
    DownloadServer()
    {
        fs::create_directories(temp);
        const char* before = std::getenv("TMPDIR");
        if (before)
            m_TempBefore = before;
        m_bHadTemp = before != nullptr;
        ::setenv("TMPDIR", temp.c_str(), 1);
    }
    ~DownloadServer()
    {
        if (m_bHadTemp)
            ::setenv("TMPDIR", m_TempBefore.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

    // With `journal` the server writes its own journal into the log file's folder.
    void StartWith(bool journal, const fs::path& logFile)
    {
        KelmarDoc::ConnectionDef def = LogonDef();
        def.m_bDataLogEnabled = journal;
        def.m_strDataLogFileName = W(logFile.string());
        server->Start(0, def);
        port = server->_GetPortNumber();
        kim = LogOn(*server, u"U-KIM");
        admin = LogOn(*server, u"U-ADMIN");
    }
    void StartWith(bool journal) { StartWith(journal, logs / "server.xml"); }

    Lines TempFiles() const
    {
        Lines names;
        for (const auto& entry : fs::directory_iterator(temp))
            names.push_back(entry.path().filename().string());
        return names;
    }
    // A journal of the test's own in the log folder.
    Holdwell::CoPtr<IDataLogWriter> Journal(const std::string& name) const
    {
        fs::create_directories(logs);
        return KelmarDoc::CreateDataLogWriter(W((logs / name).string()), String(u"server"), false);
    }
    // A deed of the server session, not stored.
    KelmarDoc::PersistentDocumentPtr Deed(int number, const String& title) const
    {
        const KelmarDoc::PersistentDocumentPtr document =
            server->GetSession()->CreateDocument(Def(), KelmarDef::DocKey(u"DOC", W(std::to_string(number))));
        document->GetRootBlock()->CreateChildField(u"TITLE", String());
        document->GetRootBlock()->SetChildFieldValue(u"TITLE", title);
        return document;
    }
    static std::string KeyOf(int number)
    {
        return U8(KelmarDef::DocKey(u"DOC", W(std::to_string(number))).GetText());
    }

    // The consolidation as the server's own logon asks for it.
    Consolidation Consolidate(long long since) const
    {
        const Tablora::ReserveConnectionForThread reservation(Provider());
        String name;
        Chronel::DateTime last;
        Consolidation result;
        result.made = server->GetSession_()->GetConsolidatedDataLog(ValueOf(since), name, last);
        result.file = U8(name);
        result.last = last.GetValue();
        return result;
    }
    Recorder& Read(const fs::path& file) const
    {
        const Tablora::ReserveConnectionForThread reservation(Provider());
        m_pRecorder = Holdwell::CoPtr<Recorder>(new Holdwell::UnknownImplT<Recorder>(
            Holdwell::AutoPtr<KelmarDoc::Session>(server->GetSession())));
        const Holdwell::CoPtr<KelmarDoc::IDataLogReader> reader = KelmarDoc::CreateDataLogReader();
        reader->SetEvents(Holdwell::CoPtr<KelmarDoc::IDataLogReaderEvents>(m_pRecorder), true);
        reader->Read(W(file.string()));
        return *m_pRecorder.Get();
    }
    Lines Entries(const fs::path& file) const { return Read(file).lines; }

    Answer DownloadDataLog(const LoggedOnClient& client, const std::string& attributes = std::string()) const
    {
        return Send(client, "DownloadDataLog", "<DownloadDataLog" + attributes + "/>");
    }

    fs::path logs = folder.Path("logs");
    fs::path temp = folder.Path("tmp");

private:
    std::string m_TempBefore;
    bool m_bHadTemp = false;
    mutable Holdwell::CoPtr<Recorder> m_pRecorder;
};

// Two day files: a save and a deletion on the 1st, a lock change and a status change
// on the 2nd; deed 3 is stored, so that its lock change can become its save.
void WriteTwoDays(DownloadServer& s)
{
    s.Store(3, u"Stored");
    PinnedClock clock(Local(1, 10, 0));
    {
        const Holdwell::CoPtr<IDataLogWriter> day = s.Journal("server_2026-03-01.xml");
        day->SaveDocument(KelmarDoc::PersistentDocumentPtrC(s.Deed(1, u"First")), KelmarDoc::lsFree,
                          String());
        clock.Set(Local(1, 11, 0));
        day->DeleteDocument(KelmarDef::DocKey(u"DOC", u"2"));
    }
    clock.Set(Local(2, 9, 0));
    const Holdwell::CoPtr<IDataLogWriter> day = s.Journal("server_2026-03-02.xml");
    day->SetDocumentLock(KelmarDef::DocKey(u"DOC", u"3"), KelmarDoc::lsReadOnly, String(u"U-ADMIN"));
    clock.Set(Local(2, 9, 30));
    const KelmarDoc::KeyRange range(KelmarDef::BlockKey(W(DownloadServer::KeyOf(1))),
                                    KelmarDef::BlockKey(W(DownloadServer::KeyOf(3))));
    day->ChangeDocumentStatus(range, KelmarDoc::dsReviewed, false, Holdwell::CoPtrC<Askwell::IFilter>());
}

} // namespace

// ---- the consolidation ----------------------------------------------------------------------

TEST(ConsolidatedDataLog, NothingToTakeAnswersFalseAndLeavesNoFile)
{
    struct Case
    {
        const char* what;
        long long since;
        std::function<void(DownloadServer&)> prepare;
        bool inMissingFolder;
    };
    const Case cases[] = {
        {"a missing folder", 0, [](DownloadServer&) {}, true},
        {"a folder of no journal", 0,
         [](DownloadServer& s) {
             fs::create_directories(s.logs);
             KelmarTest::WriteFile(s.logs / "notes.xml", "<Notes/>");
             KelmarTest::WriteFile(s.logs / "server.txt", "text");
         },
         false},
        {"entries all older than the lower date", Local(3, 0, 0).GetValue(), &WriteTwoDays, false},
        {"only a status change after the lower date", Local(2, 9, 15).GetValue(), &WriteTwoDays, false},
    };
    for (const Case& c : cases) {
        DownloadServer s;
        s.StartWith(false, c.inMissingFolder ? s.folder.Path("none") / "server.xml" : s.logs / "server.xml");
        c.prepare(s);
        const Consolidation result = s.Consolidate(c.since);
        EXPECT_FALSE(result.made) << c.what;
        EXPECT_EQ(s.TempFiles(), Lines()) << c.what;
    }
}

TEST(ConsolidatedDataLog, EverythingSinceZeroHoldsSavesDeletionsAndLockChangesInOrder)
{
    DownloadServer s;
    s.StartWith(false);
    WriteTwoDays(s);
    const Consolidation result = s.Consolidate(0);
    ASSERT_TRUE(result.made);
    EXPECT_EQ(result.file.parent_path(), s.temp);
    EXPECT_EQ(result.last, Local(2, 9, 30).GetValue());
    EXPECT_EQ(fs::status(result.file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    Recorder& read = s.Read(result.file);
    EXPECT_EQ(read.lines,
              (Lines{"Save " + s.KeyOf(1) + " 0", "Delete " + s.KeyOf(2), "Save " + s.KeyOf(3) + " 1"}));
    EXPECT_EQ(read.connection, "$DBMS$");
    // The lock change carries the stored deed.
    EXPECT_NE(ReadAll(result.file).find("Stored"), std::string::npos);

    // A lower date between the days takes the second day's lock change alone.
    fs::remove(result.file);
    const Consolidation later = s.Consolidate(Local(1, 12, 0).GetValue());
    ASSERT_TRUE(later.made);
    EXPECT_EQ(s.Entries(later.file), (Lines{"Save " + s.KeyOf(3) + " 1"}));
    fs::remove(later.file);
    EXPECT_EQ(s.TempFiles(), Lines());
}

TEST(ConsolidatedDataLog, ASaveThatLocksOthersOutIsTakenOnlyWithEverything)
{
    DownloadServer s;
    s.StartWith(false);
    {
        PinnedClock clock(Local(1, 10, 0));
        const Holdwell::CoPtr<IDataLogWriter> day = s.Journal("server_2026-03-01.xml");
        day->SaveDocument(KelmarDoc::PersistentDocumentPtrC(s.Deed(1, u"Closed")), KelmarDoc::lsNoReadWrite,
                          String(u"U-ADMIN"));
        day->SaveDocument(KelmarDoc::PersistentDocumentPtrC(s.Deed(2, u"Open")), KelmarDoc::lsReadOnly,
                          String(u"U-ADMIN"));
    }
    const struct
    {
        long long since;
        Lines entries;
    } cases[] = {
        {0, {"Save " + s.KeyOf(1) + " 2", "Save " + s.KeyOf(2) + " 1"}},
        {Local(1, 9, 0).GetValue(), {"Save " + s.KeyOf(2) + " 1"}},
    };
    for (const auto& c : cases) {
        const Consolidation result = s.Consolidate(c.since);
        ASSERT_TRUE(result.made) << c.since;
        EXPECT_EQ(s.Entries(result.file), c.entries) << c.since;
        fs::remove(result.file);
    }
}

TEST(ConsolidatedDataLog, AJournalInErrorFailsNamingItsFileAndLeavesNoFile)
{
    DownloadServer s;
    fs::create_directories(s.logs);
    KelmarTest::WriteFile(s.logs / "server_2026-03-01.xml",
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DataLog ConnectionDef=\"server\">\n"
                          "<DeleteDocument DocKey=\"DOC     00000001\"/>\n</DataLog>");
    s.StartWith(true);
    const std::string text = KelmarTest::RaisedText([&] { s.Consolidate(0); });
    EXPECT_NE(text.find("server_2026-03-01.xml, line 3"), std::string::npos) << text;
    EXPECT_EQ(s.TempFiles(), Lines());
    EXPECT_TRUE(s.server->GetSession()
                    ->GetServices()
                    ->GetService<KelmarDoc::IDataLogService>()
                    ->CanInitDataLogFile());
}

// Entries journalled while consolidations run wait for the journal to be reopened:
// none is lost, and each consolidation holds a whole first part of them in order.
TEST(ConsolidatedDataLog, ConcurrencyEntriesWrittenDuringAConsolidationLandAfterIt)
{
    DownloadServer s;
    s.StartWith(true);
    const Holdwell::CoPtr<KelmarDoc::IDataLogService> service =
        s.server->GetSession()->GetServices()->GetService<KelmarDoc::IDataLogService>();
    constexpr int kEntries = 200;
    std::atomic<bool> started{false};
    std::thread writer([&] {
        for (int n = 1; n <= kEntries; ++n) {
            const Holdwell::CoPtr<KelmarDoc::IDataLogWriteFile> file = service->GetDataLogWriteFile();
            const Loomtrace::DbgThreadMutexLock lock(file.Get(), __FILE__, __LINE__);
            const Holdwell::CoPtr<IDataLogWriter> entry = file->GetWriter();
            if (entry)
                entry->DeleteDocument(KelmarDef::DocKey(u"DOC", W(std::to_string(n))));
            started = true;
        }
    });
    while (!started)
        std::this_thread::yield();
    Lines seen;
    for (int round = 0; round < 5; ++round) {
        const Consolidation result = s.Consolidate(0);
        if (!result.made)
            continue;
        const Lines entries = s.Entries(result.file);
        fs::remove(result.file);
        ASSERT_GE(entries.size(), seen.size());
        for (std::size_t i = 0; i < entries.size(); ++i)
            ASSERT_EQ(entries[i], "Delete " + s.KeyOf(static_cast<int>(i) + 1)) << round;
        seen = entries;
    }
    writer.join();
    EXPECT_TRUE(service->CanInitDataLogFile());
    const Consolidation all = s.Consolidate(0);
    ASSERT_TRUE(all.made);
    EXPECT_EQ(s.Entries(all.file).size(), static_cast<std::size_t>(kEntries));
    fs::remove(all.file);
}

// ---- "DownloadDataLog" ------------------------------------------------------------------------

TEST(DownloadDataLog, AnswersTheConsolidatedJournalAndItsSyncTime)
{
    DownloadServer s;
    s.StartWith(false);
    WriteTwoDays(s);
    const PinnedClock clock(Local(5, 8, 0));
    const Answer answer = s.DownloadDataLog(s.admin);
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(s.TempFiles(), Lines());
    const Consolidation expected = s.Consolidate(0);
    ASSERT_TRUE(expected.made);
    EXPECT_EQ(Inflated(Attribute(answer.body, "Bytes")), ReadAll(expected.file));
    fs::remove(expected.file);
    const std::string syncTime = Attribute(answer.body, "SyncTime");
    EXPECT_EQ(syncTime, std::to_string(Local(2, 9, 30).GetValue()));
    EXPECT_LT(answer.body.find("<DataLog SyncTime="), answer.body.find(" Bytes="));

    // Asked again from that time, nothing is newer; text that is no number counts as 0.
    const struct
    {
        std::string attributes;
        bool upToDate;
    } cases[] = {
        {" SyncTime=\"" + syncTime + "\"", true},
        {" SyncTime=\"abc\"", false},
        {" SyncTime=\"\"", false},
        {" SyncTime=\"0\"", false},
    };
    for (const auto& c : cases) {
        const Answer again = s.DownloadDataLog(s.admin, c.attributes);
        ASSERT_EQ(again.status, 200) << c.attributes << again.body;
        EXPECT_EQ(again.body.find("<UpToDate/>") != std::string::npos, c.upToDate) << c.attributes;
        if (!c.upToDate) {
            EXPECT_EQ(Inflated(Attribute(again.body, "Bytes")), Inflated(Attribute(answer.body, "Bytes")));
        }
        EXPECT_EQ(s.TempFiles(), Lines()) << c.attributes;
    }
}

TEST(DownloadDataLog, RefusesWhatTheBodyMayNotHold)
{
    DownloadServer s;
    s.StartWith(true);
    const struct
    {
        std::string inside;
        std::string message;
    } cases[] = {
        {"<DownloadDataLog synctime=\"1\"/>",
         "Unrecognized attribute 'synctime' of 'DownloadDataLog' element."},
        {"<DataLog/>", "Unrecognized element 'DataLog'."},
        {"<DownloadDataLog><DownloadDataLog/></DownloadDataLog>",
         "Element 'DownloadDataLog' must be a root element."},
    };
    for (const auto& c : cases) {
        const Answer answer = s.Send(s.admin, "DownloadDataLog", c.inside);
        EXPECT_EQ(answer.status, 500) << c.inside;
        EXPECT_NE(answer.body.find(c.message), std::string::npos) << c.inside << " " << answer.body;
    }
    EXPECT_EQ(s.TempFiles(), Lines());
}

// A replica receives only the deeds its user may read; deletions reach every one. A
// deed deleted since is read by no one: its saves stay out, its deletion goes.
TEST(DownloadDataLog, SavesOfDeedsTheClientMayNotReadStayOut)
{
    DownloadServer s;
    s.StartWith(true);
    const std::string closed = s.Store(1, u"Closed");
    const std::string open = s.Store(2, u"Open");
    const std::string gone = s.Store(3, u"Gone");
    s.Permit(closed, u"U-KIM", KelmarDef::None);
    s.Lock(closed);
    ASSERT_EQ(s.Send(s.admin, "DeleteDocument", "<Document Key=\"" + gone + "\"/>").status, 200);

    const struct
    {
        const LoggedOnClient* client;
        Lines saves;
    } cases[] = {
        {&s.kim, {"Save " + open + " 0"}},
        {&s.admin, {"Save " + closed + " 0", "Save " + open + " 0", "Save " + closed + " 1"}},
    };
    for (const auto& c : cases) {
        const Answer answer = s.DownloadDataLog(*c.client);
        ASSERT_EQ(answer.status, 200) << answer.body;
        KelmarTest::WriteFile(s.folder.Path("answer.xml"), Inflated(Attribute(answer.body, "Bytes")));
        Lines saves;
        Lines deletions;
        for (const std::string& line : s.Entries(s.folder.Path("answer.xml")))
            (line.rfind("Save ", 0) == 0 ? saves : deletions).push_back(line);
        EXPECT_EQ(saves, c.saves) << c.client->sessionID;
        EXPECT_EQ(deletions, (Lines{"Delete " + gone}));
    }
}

// A failed compression is an error answer with the compressor's text, and the
// consolidated file goes.
TEST(DownloadDataLog, AFailedCompressionAnswersItsErrorAndLeavesNoFile)
{
    DownloadServer s;
    s.StartWith(true);
    s.Store(1, u"First");
    const auto failing = [](const Streams::IReadStreamPtr&, const Streams::IWriteStreamPtr&, const String&) {
        Faulter::ThrowException(u"the deflater refused its level");
    };
    const KelmarNetSrv::Downloads_::Compression before = KelmarNetSrv::Downloads_::SetCompression_(failing);
    const Answer data = s.DownloadDataLog(s.admin);
    const Answer definitions =
        s.Send(s.admin, "DownloadDefinitionSet",
               "<DownloadDefinitionSet LocalFileName=\"defs.xml\" LocalFileLastWriteTime=\"1\"/>");
    KelmarNetSrv::Downloads_::SetCompression_(before);
    for (const Answer* answer : {&data, &definitions}) {
        EXPECT_EQ(answer->status, 500);
        EXPECT_EQ(answer->Header("X-Exception-Code"), "4");
        EXPECT_NE(answer->body.find("the deflater refused its level"), std::string::npos) << answer->body;
    }
    EXPECT_EQ(s.TempFiles(), Lines());
}

TEST(DownloadDataLog, AJournalTooLargeForOneAnswerIsRefusedWithCode3)
{
    DownloadServer s;
    Wirely::HttpServerLimits limits = s.server->GetHttpServerLimits();
    limits.MaxBodySize = std::int64_t(1) << 20;
    s.server->SetHttpServerLimits(limits);
    // A title long enough for a text that deflates to more than half the limit.
    std::string definitions = ReadAll(s.definitions);
    definitions.replace(definitions.find("Size=\"100\""), 10, "Size=\"1000000\"");
    KelmarTest::WriteFile(s.definitions, definitions);
    s.StartWith(false);
    {
        std::mt19937 random(7);
        const char16_t digits[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        String title;
        for (int i = 0; i < 900000; ++i)
            title += digits[random() % 64];
        const PinnedClock clock(Local(1, 10, 0));
        s.Journal("server_2026-03-01.xml")
            ->SaveDocument(KelmarDoc::PersistentDocumentPtrC(s.Deed(1, title)), KelmarDoc::lsFree, String());
    }
    const Answer answer = s.DownloadDataLog(s.admin, " SyncTime=\"12\"");
    EXPECT_EQ(answer.status, 500);
    EXPECT_EQ(answer.Header("X-Exception-Code"), "3");
    EXPECT_EQ(answer.body.rfind("The data log since 12 is too large for one answer (", 0), 0u) << answer.body;
    EXPECT_NE(answer.body.find(" bytes); synchronise more often or raise the server's body limit."),
              std::string::npos)
        << answer.body;
    EXPECT_EQ(s.TempFiles(), Lines());
}

// ---- "DownloadDefinitionSet" ------------------------------------------------------------------

TEST(DownloadDefinitionSet, SendsTheFileOnlyWhenTheNameMatchesAndTheTimeDiffers)
{
    DownloadServer s;
    s.StartWith(false);
    const std::string written =
        std::to_string(Pathwise::GetFileLastWriteTime(W(s.definitions.string())).GetValue());
    const auto download = [&](const std::string& name, const std::string& time) {
        return s.Send(s.admin, "DownloadDefinitionSet",
                      "<DownloadDefinitionSet LocalFileName=\"" + name + "\" LocalFileLastWriteTime=\"" +
                          time + "\"/>");
    };
    const struct
    {
        std::string name;
        std::string time;
        bool sent;
    } cases[] = {
        {"defs.xml", written, false}, {"DEFS.XML", "1", true},   {"defs.xml", "0", true},
        {"defs.xml", "x", true},      {"other.xml", "1", false}, {"other.xml", written, false},
    };
    for (const auto& c : cases) {
        const Answer answer = download(c.name, c.time);
        ASSERT_EQ(answer.status, 200) << answer.body;
        EXPECT_EQ(answer.body.find("<UpToDate/>") == std::string::npos, c.sent) << c.name << " " << c.time;
        if (!c.sent)
            continue;
        EXPECT_EQ(Inflated(Attribute(answer.body, "Bytes")), ReadAll(s.definitions)) << c.name;
        const std::string remote = Attribute(answer.body, "RemoteFileLastWriteTime");
        EXPECT_EQ(remote, written);
        EXPECT_EQ(Attribute(answer.body, "RemoteFileCreationTime"),
                  std::to_string(Pathwise::GetFileCreationTime(W(s.definitions.string())).GetValue()));
        // The time sent back is up to date.
        EXPECT_NE(download(c.name, remote).body.find("<UpToDate/>"), std::string::npos);
    }

    // Without the server's file its time is 0: a copy of time 0 is up to date, any other
    // asks for a file that cannot be opened.
    fs::remove(s.definitions);
    EXPECT_NE(download("defs.xml", "x").body.find("<UpToDate/>"), std::string::npos);
    const Answer missing = download("defs.xml", "1");
    EXPECT_EQ(missing.status, 500);
    EXPECT_EQ(missing.Header("X-Exception-Code"), "4");
}

TEST(DownloadDefinitionSet, RefusesWhatTheBodyMayNotHold)
{
    DownloadServer s;
    s.StartWith(false);
    const struct
    {
        std::string inside;
        std::string message;
    } cases[] = {
        {"<DownloadDefinitionSet LocalFileName=\"\" LocalFileLastWriteTime=\"1\"/>",
         "Missing attribute 'LocalFileName' for element 'DownloadDefinitionSet'."},
        {"<DownloadDefinitionSet LocalFileLastWriteTime=\"\"/>",
         "Missing attribute 'LocalFileName' for element 'DownloadDefinitionSet'."},
        {"<DownloadDefinitionSet LocalFileName=\"defs.xml\"/>",
         "Missing attribute 'LocalFileLastWriteTime' for element 'DownloadDefinitionSet'."},
        {"<DownloadDefinitionSet localFileName=\"defs.xml\" LocalFileLastWriteTime=\"1\"/>",
         "Unrecognized attribute 'localFileName' of 'DownloadDefinitionSet' element."},
        {"<DefinitionSet/>", "Unrecognized element 'DefinitionSet'."},
    };
    for (const auto& c : cases) {
        const Answer answer = s.Send(s.admin, "DownloadDefinitionSet", c.inside);
        EXPECT_EQ(answer.status, 500) << c.inside;
        EXPECT_NE(answer.body.find(c.message), std::string::npos) << c.inside << " " << answer.body;
    }
}

} // namespace KelmarNetSrvTest
