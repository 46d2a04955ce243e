// The term-hit cursor and query cursor requests over loopback on a live index of
// 100,000 deeds whose titles ("common" and a word of their own) go into one section,
// one logged-on client, a new connection per request:
//
//  * the 100,000 hits of "common" fetched forward from a newly opened term-hit cursor
//    in answers of "Count" 1,000 until the cursor stands after its edge;
//  * the 100,000 document hits of the query "common": the open task and its result,
//    one fetch task of 100,000, then "IndexQueryCursorFetchElements2" of "Count" 1,000
//    until "AtEnd"; the tasks are followed with "TaskStatus" every millisecond;
//
// against PostgreSQL (a server of scripts/pg-fixture listening on loopback TCP, reached
// through libpq) walking a server-side cursor over a table of the same 100,000 hits in
// the same ten columns: DECLARE ... CURSOR, FETCH 1000 until no row comes, every value
// read. Prints the three times and the two ratios (target: each at most 2.5), and for
// comparison the query's collection alone (the tasks run outside the timing).
#include "kelmarnetsrv_documenttesting.h"
#include "kelmarnetsrv_indexservicetesting.h"

#include <KelmarIdx_Hits.h>
#include <KelmarIdx_TermUnit.h>

#include <kelmar/bench/RatioReporter.h>

#include <vosk_Arrays.h>
#include <vosk_Inserters.h>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <kelmar/testing/TreePaths.h>

namespace {

using namespace KelmarNetSrvTest;

// This is both the size of the data and the check on each walk: the three loopback benchmarks and
// the PostgreSQL walk report an error unless they count exactly this many.
constexpr int kDeeds = 100'000;
constexpr int kBatch = 1'000;

// The search resumes one character after each match. Callers pass an element's opening with its
// trailing space, so that a longer element name beginning the same way is not counted.
int Occurrences(const std::string& text, const std::string& what)
{
    int count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

// Each UTF-16 unit is cut to one char, so the text comes through unchanged only while it is ASCII.
std::string Narrow(const Textura::StringT<char16_t>& text)
{
    std::string out;
    for (int i = 0; i < text.Length(); ++i)
        out += static_cast<char>(text.c_str()[i]);
    return out;
}

// A throw-away PostgreSQL server listening on 127.0.0.1 at a free port.
class PostgresFixture
{
public:
    // Any step that fails returns early and leaves m_pConnection null. That null is how Fixture
    // learns that there is no peer; nothing is thrown.
    PostgresFixture()
    {
        // mkdtemp writes the final name over the six X's, so this has to be a writable array and
        // not a pointer to a literal.
        char folder[] = "/tmp/kelmar_termhits_pg.XXXXXX";
        if (!mkdtemp(folder))
            return;
        // Set only once the folder exists, because the destructor takes a non-empty name as the
        // sign that "stop" has to run, even after a failed "start".
        m_Folder = folder;
        m_Port = FreePort();
        // The port has to be known before this call, since Run hands m_Port to the script.
        if (m_Port <= 0 || Run("start") != 0)
            return;
        std::ifstream file(m_Folder + "/connection");
        std::stringstream text;
        text << file.rdbuf();
        const std::string connection = text.str();
        const std::size_t at = connection.find("PWD=");
        if (at == std::string::npos)
            return;
        // The value runs from behind "PWD=" to the next semicolon. In "UID=a;PWD=xy;" at is 6 and
        // the semicolon is at 12, so 12 - 6 - 4 = 2 characters are taken: "xy".
        const std::string password = connection.substr(at + 4, connection.find(';', at) - at - 4);
        const std::string port = std::to_string(m_Port);
        // Keys and values are parallel arrays, each ended by a null pointer. The values point into
        // port and password, which therefore have to outlive the connect call.
        const char* keys[] = {"host", "port", "dbname", "user", "password", nullptr};
        const char* values[] = {"127.0.0.1", port.c_str(), "postgres", "kelmar", password.c_str(), nullptr};
        m_pConnection = PQconnectdbParams(keys, values, 0);
        // libpq returns a connection object even when connecting failed. It has to be finished
        // too, and its message read before that, as the text belongs to the object.
        if (PQstatus(m_pConnection) != CONNECTION_OK) {
            std::fprintf(stderr, "PostgreSQL: %s", PQerrorMessage(m_pConnection));
            PQfinish(m_pConnection);
            m_pConnection = nullptr;
        }
    }
    // The connection is closed first, so that this client's session is over by the time the server
    // is told to stop.
    ~PostgresFixture()
    {
        if (m_pConnection)
            PQfinish(m_pConnection);
        if (!m_Folder.empty())
            Run("stop");
    }
    // A copy would finish the same connection and stop the same server a second time.
    PostgresFixture(const PostgresFixture&) = delete;
    PostgresFixture& operator=(const PostgresFixture&) = delete;

    PGconn* Connection() const { return m_pConnection; }
    // True when the statement ran (or, for COPY ... FROM STDIN, waits for its rows).
    bool Execute(const char* sql) const
    {
        PGresult* result = PQexec(m_pConnection, sql);
        const ExecStatusType status = PQresultStatus(result);
        const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_COPY_IN;
        if (!ok)
            std::fprintf(stderr, "PostgreSQL: %s", PQerrorMessage(m_pConnection));
        // Clearing the result does not end a COPY: after "COPY ... FROM STDIN" the connection
        // stays in copy mode until the rows have been sent and ended.
        PQclear(result);
        return ok;
    }

private:
    // The address is bound with port 0, which makes the kernel choose a free port; getsockname
    // then tells which one. The result is -1 when either call fails.
    static int FreePort()
    {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = -1;
        if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        // The socket is given up before the number is returned, because the PostgreSQL server has
        // to bind the port itself.
        close(s);
        return port;
    }
    // scripts/pg-fixture <command> <folder>, the port in its environment.
    int Run(const char* command) const
    {
        // Returns the script's exit status, or -1 when the fork or the wait failed or a signal
        // ended the child. A script that could not be executed shows as 127.
        const std::string script = KelmarTest::TreePath("scripts/pg-fixture");
        const std::string port = std::to_string(m_Port);
        const pid_t child = fork();
        if (child == 0) {
            // Set in the child only, so this process's own environment stays as it was.
            setenv("KELMAR_PG_TCP_PORT", port.c_str(), 1);
            execl(script.c_str(), script.c_str(), command, m_Folder.c_str(), static_cast<char*>(nullptr));
            // _exit and not exit: the child must not run the parent's exit handlers or flush its
            // copy of the parent's output buffers.
            _exit(127);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }

    std::string m_Folder;
    int m_Port = -1;
    PGconn* m_pConnection = nullptr;
};

// What the benchmarks share: the store with its server, one client's session and the PostgreSQL
// peer. It is filled once, and each benchmark closes the cursors and ends the tasks it opened, so
// that the next one meets the same state.
struct Fixture
{
    Fixture() : store(std::string(), "", "Title")
    {
        // Set before the deeds are saved, so that their commits append to SQLite's write-ahead log
        // instead of keeping a rollback journal.
        store.database->ExecuteCommand(String(u"PRAGMA journal_mode=WAL"));
        store.Start();
        store.AsClient(u"U-OTTO", [&] {
            for (int number = 1; number <= kDeeds; ++number) {
                // Adding 1,000,000 keeps the second word seven digits wide and different in each
                // deed: number 1 gives "common w1000001", number 100,000 gives "common w1100000".
                // The first word is the one that hits them all.
                const PersistentDocumentPtr document =
                    store.Make(number, W("common w" + std::to_string(1000000 + number)).c_str());
                document->SetMayAddToDocumentPool(false);
                document->Save(Markwell::XMLUTF8);
            }
        });
        // The index is registered after the deeds are stored, so recovery has to run before the
        // logon and the peer's filling, which already reads hits from it.
        store.Register("Main");
        store.Indexes()->RecoverIndexes();
        store.log.Take();
        port = store.server->_GetPortNumber();
        kim = LogOn(*store.server, u"U-KIM");
        // Without a connection peerRows stays 0: only the PostgreSQL benchmark is skipped, and the
        // others still run. FillPeer uses kim's token, so the logon has to come first.
        if (postgres.Connection())
            FillPeer();
    }
    // The body element is named for the request.
    std::string Send(const std::string& type, const std::string& inside) const
    {
        return SendBody(type, "<" + type + " " + inside + "/>");
    }
    // For requests whose body element has another name than the request, such as "TaskStatus" with
    // its Task element. Only the answer's body is returned, so callers recognise a refusal by the
    // attributes it lacks.
    std::string SendBody(const std::string& type, const std::string& body) const
    {
        Headers headers = Framework();
        headers.emplace_back("X-Kelmar-Session-ID", kim.sessionID);
        return Post(port, "", headers, Envelope(type, body, std::string())).body;
    }
    static std::string Attribute(const std::string& text, const std::string& name)
    {
        // The space before the name keeps "ID" from matching the end of "IndexID". The first match
        // in the text counts, and a missing attribute gives an empty string.
        const std::size_t at = text.find(" " + name + "=\"");
        if (at == std::string::npos)
            return std::string();
        // Skips the space, the name, the equals sign and the quote: for "ID" found at 10 the value
        // begins at 10 + 2 + 3 = 15.
        const std::size_t begin = at + name.size() + 3;
        return text.substr(begin, text.find('"', begin) - begin);
    }
    void AwaitTask(const std::string& id) const
    {
        // Only an answer with Current="2" ends the wait, so the id must name a task that gets
        // there. Where the wait is timed, the polling and its pauses count in the result.
        while (SendBody("TaskStatus", "<Task ID=\"" + id + "\"/>").find("Current=\"2\"") == std::string::npos)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The peer's table holds the hits of "common" as the index's own cursor gives them.
    void FillPeer()
    {
        // The hits are read through the session's token and not over loopback. Each early return
        // below leaves peerRows at 0.
        Holdwell::CoPtr<KelmarIdx::ITermHitCursor> cursor;
        const KelmarIdx::DescriptorLocation location(KelmarIdx::SectionSpec(u"Title", u"TI"), 0);
        if (!kim.token->OpenIndexTermHitCursor(u"Main", location,
                                               KelmarIdx::TermUnit(u"common", KelmarDef::ttText),
                                               KelmarNet::ocmBegin, cursor))
            return;
        vosk::ArrayT<KelmarIdx::TermHitPtr> hits;
        vosk::ArrayInserterT<KelmarIdx::TermHitPtr> inserter(&hits);
        // One call with -1 as its count is meant to bring the whole list; the later comparison of
        // peerRows with kDeeds shows whether it did.
        cursor->GetNextElements(inserter, -1);
        kim.token->CloseIndexTermHitCursor(Holdwell::CoPtrC<vosk::IObjectWithID>(cursor)->GetID());
        // The primary key covers the three columns the benchmark orders by, so PostgreSQL has an
        // index in the order of the walk.
        if (!postgres.Execute("CREATE TABLE term_hits (doc_info_id integer, block_info_id integer, "
                              "zone_id integer, term_adjacency integer, doc_key text, block_key text, "
                              "doc_type_descr text, display_label text, term_path text, reliable boolean, "
                              "PRIMARY KEY (doc_info_id, block_info_id, zone_id))") ||
            !postgres.Execute("COPY term_hits FROM STDIN"))
            return;
        // The values are numbers and keys, labels and paths without tabs, line ends or
        // backslashes: COPY's text form takes them as they are.
        std::string rows;
        for (int i = 0; i < hits.Count(); ++i) {
            const KelmarIdx::TermHitPtr& hit = hits[i];
            const Holdwell::CoPtrC<KelmarIdx::IReliableIndexItem> reliable(hit);
            // One line of COPY's text form: the fields in the order of the table's columns, tabs
            // between them, a line end after the last, and "t" or "f" for the boolean.
            rows += std::to_string(hit->GetDocInfoID()) + '\t' + std::to_string(hit->GetBlockInfoID()) +
                    '\t' + std::to_string(hit->GetZoneID()) + '\t' + std::to_string(hit->GetTermAdjacency()) +
                    '\t' + Narrow(hit->GetDocKey()) + '\t' + Narrow(hit->GetBlockKey()) + '\t' +
                    Narrow(hit->GetDocTypeDescr()) + '\t' + Narrow(hit->GetDisplayLabel()) + '\t' +
                    Narrow(hit->GetTermPath()) + '\t' + (reliable->IsReliable() ? "t" : "f") + '\n';
        }
        PGconn* connection = postgres.Connection();
        // A result of 1 means only that the data was accepted for sending. The null message ends
        // the copy normally; a text there would make the server fail it.
        if (PQputCopyData(connection, rows.data(), static_cast<int>(rows.size())) != 1 ||
            PQputCopyEnd(connection, nullptr) != 1)
            return;
        PGresult* result = PQgetResult(connection);
        const bool copied = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        // libpq takes no further command until PQgetResult has returned null, so the results are
        // drained before ANALYZE is sent.
        while ((result = PQgetResult(connection)) != nullptr)
            PQclear(result);
        // ANALYZE gives the planner statistics of the fresh table. The row count is published only
        // when both the copy and this step succeeded.
        peerRows = copied && postgres.Execute("ANALYZE term_hits") ? hits.Count() : 0;
    }

    // Declared first and so destroyed last: the peer is stopped and the client released while the
    // store still exists.
    IndexServiceStore store;
    int port = -1;
    LoggedOnClient kim;
    PostgresFixture postgres;
    int peerRows = 0;
};

// Made by the first benchmark, ended after the last (the peer's server with it).
Fixture* g_pFixture = nullptr;

// The benchmarks call this ahead of their timed loop, so building the deeds and the index does not
// count in the first one's time.
Fixture& Shared()
{
    if (!g_pFixture)
        g_pFixture = new Fixture;
    return *g_pFixture;
}

void BM_TermHitsOverLoopback(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state) {
        const std::string id =
            Fixture::Attribute(f.Send("IndexTermHitCursorOpen",
                                      "IndexID=\"Main\" SectionID=\"TI\" SectionDisplayLabel=\"Title\" "
                                      "TermType=\"ttText\" TermValue=\"common\" Mode=\"ocmBegin\""),
                               "ID");
        int hits = 0;
        // The answer starts empty, so at least one fetch is made. At 1,000 hits an answer, the
        // 100,000 hits take at least 100 requests.
        for (std::string answer; answer.find("EdgeStatus=\"cesAfterEdge\"") == std::string::npos;) {
            answer = f.Send("IndexTermHitCursorFetchElements",
                            "ID=\"" + id + "\" Direction=\"cdiForward\" FetchMode=\"cfmGet\" Count=\"1000\"");
            const int got = Occurrences(answer, "<TermHit ");
            // An answer with neither a hit nor an edge status can only be a refusal. Without this
            // test the loop would repeat the same request for ever.
            if (got == 0 && answer.find("EdgeStatus=") == std::string::npos) {
                state.SkipWithError("fetch refused");
                break;
            }
            hits += got;
        }
        // Closing the cursor and checking the count stay out of the time. The check keeps a walk
        // that lost or repeated hits from passing as a fast one.
        state.PauseTiming();
        f.Send("IndexTermHitCursorClose", "ID=\"" + id + "\"");
        if (hits != kDeeds)
            state.SkipWithError("not every hit");
        state.ResumeTiming();
    }
}
// The iteration count and the real-time setting become part of the benchmark's reported name,
// which main looks up; changing either here means changing the suffix there. Real time is needed
// because much of the work is done outside the benchmark's own thread.
BENCHMARK(BM_TermHitsOverLoopback)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QueryHitsOverLoopback(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state) {
        const std::string open = Fixture::Attribute(f.Send("IndexQueryCursorOpen",
                                                           "IndexID=\"Main\" QueryText=\"Title[TI] = "
                                                           "'common'\" ComparisonCase=\"ccCaseInsensitive\""),
                                                    "ID");
        // The cursor's ID can be asked for only when the open task is through, so this wait is
        // part of the measured time.
        f.AwaitTask(open);
        const std::string opened = f.Send("IndexQueryCursorOpen2", "TaskID=\"" + open + "\"");
        // Attribute takes the first ID it meets, so the answer is cut at the cursor's element
        // first; an ID further ahead would otherwise be taken.
        const std::string cursor = Fixture::Attribute(opened.substr(opened.find("<IndexQueryCursor ")), "ID");
        // A single task fetches all the hits on the server; the loop below only collects its
        // result in portions of 1,000.
        const std::string fetch =
            Fixture::Attribute(f.Send("IndexQueryCursorFetchElements",
                                      "ID=\"" + cursor + "\" Count=\"" + std::to_string(kDeeds) + "\""),
                               "ID");
        f.AwaitTask(fetch);
        int hits = 0;
        for (std::string answer; answer.find("AtEnd=\"true\"") == std::string::npos;) {
            answer = f.Send("IndexQueryCursorFetchElements2", "TaskID=\"" + fetch + "\" Count=\"1000\"");
            // A good answer carries AtEnd whether or not the end is reached, so its absence means
            // a refusal, which would otherwise keep the loop going.
            if (answer.find("AtEnd=") == std::string::npos) {
                state.SkipWithError("collection refused");
                break;
            }
            hits += Occurrences(answer, "<DocumentHit ");
        }
        state.PauseTiming();
        for (const std::string& task : {open, fetch})
            f.SendBody("TaskTerminate", "<Task ID=\"" + task + "\"/>");
        f.Send("IndexQueryCursorClose", "ID=\"" + cursor + "\"");
        if (hits != kDeeds)
            state.SkipWithError("not every hit");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_QueryHitsOverLoopback)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// The collection alone: the tasks are run and waited for outside the timing.
void BM_QueryHitsCollected(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state) {
        state.PauseTiming();
        const std::string open = Fixture::Attribute(f.Send("IndexQueryCursorOpen",
                                                           "IndexID=\"Main\" QueryText=\"Title[TI] = "
                                                           "'common'\" ComparisonCase=\"ccCaseInsensitive\""),
                                                    "ID");
        f.AwaitTask(open);
        const std::string opened = f.Send("IndexQueryCursorOpen2", "TaskID=\"" + open + "\"");
        const std::string cursor = Fixture::Attribute(opened.substr(opened.find("<IndexQueryCursor ")), "ID");
        const std::string fetch =
            Fixture::Attribute(f.Send("IndexQueryCursorFetchElements",
                                      "ID=\"" + cursor + "\" Count=\"" + std::to_string(kDeeds) + "\""),
                               "ID");
        f.AwaitTask(fetch);
        // The clock runs from here to the last portion only. The gap between this time and that of
        // BM_QueryHitsOverLoopback is roughly the cost of opening the cursor and running the two
        // tasks.
        state.ResumeTiming();
        int hits = 0;
        for (std::string answer; answer.find("AtEnd=\"true\"") == std::string::npos;) {
            answer = f.Send("IndexQueryCursorFetchElements2", "TaskID=\"" + fetch + "\" Count=\"1000\"");
            if (answer.find("AtEnd=") == std::string::npos) {
                state.SkipWithError("collection refused");
                break;
            }
            hits += Occurrences(answer, "<DocumentHit ");
        }
        state.PauseTiming();
        for (const std::string& task : {open, fetch})
            f.SendBody("TaskTerminate", "<Task ID=\"" + task + "\"/>");
        f.Send("IndexQueryCursorClose", "ID=\"" + cursor + "\"");
        if (hits != kDeeds)
            state.SkipWithError("not every hit");
        // The clock has to run again when the iteration ends, since the next one, like the
        // library's own finish, begins by stopping it.
        state.ResumeTiming();
    }
}
BENCHMARK(BM_QueryHitsCollected)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PostgresCursorWalk(benchmark::State& state)
{
    Fixture& f = Shared();
    // Covers a server that did not start as well as a table filled only in part: a ratio against
    // fewer rows would mean nothing.
    if (f.peerRows != kDeeds) {
        state.SkipWithError("no PostgreSQL peer (packages postgresql and libpq-dev)");
        return;
    }
    PGconn* connection = f.postgres.Connection();
    for (auto _ : state) {
        // A cursor declared without WITH HOLD lives only inside a transaction, so the walk is
        // wrapped in one.
        f.postgres.Execute("BEGIN");
        f.postgres.Execute("DECLARE hits CURSOR FOR SELECT * FROM term_hits ORDER BY doc_info_id, "
                           "block_info_id, zone_id");
        int rows = 0;
        std::size_t bytes = 0;
        // The walk ends with the first empty batch: 100,000 rows take 100 full fetches and one
        // more that brings none.
        for (;;) {
            PGresult* result = PQexec(connection, "FETCH 1000 FROM hits");
            if (PQresultStatus(result) != PGRES_TUPLES_OK) {
                PQclear(result);
                state.SkipWithError("fetch failed");
                break;
            }
            const int count = PQntuples(result);
            const int columns = PQnfields(result);
            for (int row = 0; row < count; ++row)
                for (int column = 0; column < columns; ++column)
                    bytes += std::string(PQgetvalue(result, row, column),
                                         static_cast<std::size_t>(PQgetlength(result, row, column)))
                                 .size();
            PQclear(result);
            if (count == 0)
                break;
            rows += count;
        }
        f.postgres.Execute("CLOSE hits");
        f.postgres.Execute("COMMIT");
        benchmark::DoNotOptimize(bytes);
        if (rows != kDeeds)
            state.SkipWithError("not every row");
    }
}
BENCHMARK(BM_PostgresCursorWalk)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// Runs the benchmarks with a reporter that keeps their real times in seconds, then prints the
// summary from those. The exit status is 0 whether or not the targets are met.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    KelmarBench::RealTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto time = [&](const char* name) {
        // The key has to match the library's full name, for example
        // "BM_PostgresCursorWalk/iterations:5/real_time". A benchmark without a recorded time,
        // such as one filtered out on the command line, counts as 0.0.
        const auto found = reporter.seconds.find(std::string(name) + "/iterations:5/real_time");
        return found == reporter.seconds.end() ? 0.0 : found->second;
    };
    const double termHits = time("BM_TermHitsOverLoopback");
    const double queryHits = time("BM_QueryHitsOverLoopback");
    const double collected = time("BM_QueryHitsCollected");
    const double postgres = time("BM_PostgresCursorWalk");
    std::printf(
        "term hits %.1f ms, query hits %.1f ms (collection alone %.1f ms), PostgreSQL cursor %.1f ms\n",
        termHits * 1e3, queryHits * 1e3, collected * 1e3, postgres * 1e3);
    // Without a PostgreSQL time there is nothing to divide by, and the ratios are left out. With
    // 0.5 s for the term hits and 0.25 s for PostgreSQL the first line shows 2.00, within the
    // target.
    if (postgres > 0) {
        std::printf("term hits / PostgreSQL = %.2f (target <= 2.5)\n", termHits / postgres);
        std::printf("query hits / PostgreSQL = %.2f (target <= 2.5)\n", queryHits / postgres);
        std::printf("query collection alone / PostgreSQL = %.2f\n", collected / postgres);
    }
    // The plain pointer has no destructor of its own, so this delete is what stops the PostgreSQL
    // server. It does nothing when no benchmark built the fixture.
    delete g_pFixture;
    benchmark::Shutdown();
    return 0;
}
