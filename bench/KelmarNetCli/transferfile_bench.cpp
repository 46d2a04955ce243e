// The copy of a 20 MiB file from the document server with the index service's
// TransferFile: one "InitiateFileTransfer", one "ContinueFileTransfer" per chunk of the
// server's size (each chunk as hexadecimal text), written to a local file. Beside it
// the same "ContinueFileTransfer" exchanges, their bodies prepared as bytes, sent
// through Wirely's HTTP client (the session's own) to the same server and read as
// bytes: the transport alone. The server is the real document server in this process
// on loopback over an SQLite store. Prints both times and the ratio (target: at most
// 1.3).
#include "loopbackclient.h"

#include <kelmar/testing/LoopbackKelmarServer.h>
#include <kelmarnetcli_netindexservice.h>
#include <kelmarnetcli_session.h>

#include <Askwell_MoskXML.h>
#include <Streams_DynamicMemStreams.h>
#include <Tablora_Connection.h>
#include <Textura_String.h>
#include <vosk_XMLWriteStream.h>
#include <wirely_httpclient.h>

#include <benchmark/benchmark.h>
#include <kelmar/bench/RatioReporter.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using KelmarTest::LoopbackKelmarServer;
using String = Textura::StringT<char16_t>;

constexpr int kRuns = 5;
// 20 * 1,048,576 = 20,971,520 bytes, a whole number of the 64 KiB blocks that Setup writes.
constexpr std::size_t kSize = 20u << 20;

// The smallest set of definitions for the server to start with: one document type with a key
// field. No deed is stored, as only a plain file is copied.
const char* const kDefinitions =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<kx:DefinitionSet xmlns:kx=\"http://kelmar.org/Kelmar/DefService/XMLSchema\" Name=\"Loopback\">\n"
    "  <kx:Tags><kx:Tag ID=\"NUM\"/></kx:Tags>\n"
    "  <kx:Segments><kx:Segment ID=\"DOC\" KeyTag=\"NUM\"><kx:FieldDefs><kx:FieldDef Tag=\"NUM\"/>"
    "</kx:FieldDefs></kx:Segment></kx:Segments>\n"
    "  <kx:DocumentDefs><kx:DocumentDef SqlDest=\"KNS_DEEDS\"><kx:BlockDef ID=\"DOC\" Segment=\"DOC\"/>"
    "</kx:DocumentDef></kx:DocumentDefs>\n"
    "</kx:DefinitionSet>\n";

using KelmarNetCliBench::Narrow;
using KelmarNetCliBench::Wide;

// The server with the file in its folder and an administrator logged on (who may read
// any file of the server).
struct Setup
{
    Setup() : server({{"U-KIM", "kim", "secret"}}, true, kDefinitions)
    {
        // The group row is written through a store connection of its own, which is closed before
        // the server starts, so kim is already in the group at logon.
        const Holdwell::CoPtr<Tablora::DBConnection> store = Tablora::DBConnection::Create(false);
        store->Open(server.StoreConnectionString());
        store->ExecuteCommand(
            String(u"INSERT INTO USERS_GROUPS (USERID, GROUPID) VALUES ('U-KIM', 'G-ADMIN')"));
        store->Close();
        server.Start();
        serverFile = server.FolderPath("big.bin");
        localFile = server.FolderPath("copy.bin");
        {
            // The inner block closes the stream, which flushes the whole file to disk before any
            // transfer reads it.
            std::ofstream out(serverFile, std::ios::binary);
            std::string block(1 << 16, '\0');
            // The bytes run through the values 0 to 250 in a scattered order (0, 138, 25, ...) and
            // repeat every 251 positions, so the file holds zero bytes and bytes above 127 as
            // well.
            for (std::size_t i = 0; i < block.size(); ++i)
                block[i] = static_cast<char>((i * 7919) % 251);
            // 320 blocks of 65,536 bytes give exactly kSize. A size that is no multiple of the
            // block would be rounded up here and fail the size check after the copy.
            for (std::size_t written = 0; written < kSize; written += block.size())
                out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
        session = KelmarNetCliBench::LogOnKim(server, server.ReadDefinitions());
    }
    // The caller does not own the returned pointer; it is used only while the session lives.
    vosk::IServiceEnvironment* Env() const { return session->GetServices().Get(); }

    // The session is declared after the server and is therefore destroyed before it.
    LoopbackKelmarServer server;
    std::filesystem::path serverFile;
    std::filesystem::path localFile;
    Holdwell::AutoPtr<KelmarNetCli::Session> session;
};

Setup* g_pSetup = nullptr;

void BM_TransferFile(benchmark::State& state)
{
    for (auto _ : state) {
        // The measured time covers the whole call: starting the task, every chunk, turning the
        // text back into bytes and writing the local file. Each run writes to the same local path.
        const std::int64_t size = KelmarNetCli::NetIndexService::TransferFile(
            g_pSetup->Env(), Wide(g_pSetup->serverFile.string()), Wide(g_pSetup->localFile.string()), {});
        // The look at the file's size is the benchmark's own work and stays out of the time.
        state.PauseTiming();
        if (size != static_cast<std::int64_t>(kSize) ||
            std::filesystem::file_size(g_pSetup->localFile) != kSize)
            state.SkipWithError("the copy is not the file");
        state.ResumeTiming();
    }
    // The rate counts the file's bytes, not the longer hexadecimal text on the wire. The other
    // benchmark does the same, so their rates can be compared.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kSize));
}
BENCHMARK(BM_TransferFile)->Iterations(kRuns)->UseRealTime()->Unit(benchmark::kMillisecond);

// Whether a MoskXML answer says "EndOfFile" is true.
bool EndOfFile(const Textura::StringT<char>& body)
{
    // The body's pointer may be null, which std::string must not be given, so an empty text takes
    // its place.
    const std::string text(body.c_str() ? body.c_str() : "", static_cast<std::size_t>(body.Length()));
    // The quotes are part of the search, so a longer name that merely contains these letters does
    // not match.
    const std::size_t at = text.find("\"EndOfFile\"");
    if (at == std::string::npos)
        return false;
    const std::size_t value = text.find("Value=\"", at);
    // 7 is the length of Value=" and leads to the first letter of the value: "true" gives true,
    // "false" gives false. If the text ends right there, the index equals its size, where
    // std::string yields a null character, so the result is false.
    return value != std::string::npos && (text[value + 7] == 't' || text[value + 7] == 'T');
}

void BM_TransferFile__WirelyBytes(benchmark::State& state)
{
    // The connection is the session's own, so both benchmarks use the same HTTP client and the
    // same logon.
    const KelmarNetCli::NetConnectionPtr connection =
        g_pSetup->Env()->GetService<KelmarNetCli::IConnectionProvider>()->GetConnection();
    const Holdwell::CoPtr<Wirely::IHttpClient> client = connection->GetHttpClient();
    const std::string session = Narrow(connection->GetSessionID().GetString());
    const std::string version = g_pSetup->server.ServerVersion();
    for (auto _ : state) {
        // A task is used up once its file has been read to the end, so each run starts a new one.
        // Starting it and building the request are not timed, whereas the time of BM_TransferFile
        // includes its start.
        state.PauseTiming();
        // The task is started as the client starts it; its follow-ups are prepared bytes.
        const Holdwell::CoPtr<Askwell::IDynamicRequest> initiate =
            KelmarNetCli::NetIndexService::CreateRequest(g_pSetup->Env());
        initiate->SetName(String(u"InitiateFileTransfer"));
        initiate->SetParam(String(u"FileNameOnServer"),
                           Askwell::QueryValue(Wide(g_pSetup->serverFile.string())));
        initiate->Execute();
        String taskID;
        ZEPT::Convert(taskID, initiate->GetResult(u"TaskID"));
        const Holdwell::CoPtr<Askwell::IDynamicRequest> next =
            KelmarNetCli::NetIndexService::CreateRequest(g_pSetup->Env());
        next->SetName(String(u"ContinueFileTransfer"));
        next->SetParam(String(u"FileTransferTaskID"), Askwell::QueryValue(taskID));
        const auto memory = Streams::DynamicMemTextWriteStreamT<char>::Create();
        // 65001 is the code page number of UTF-8, in agreement with the charset in the
        // Content-Type header below.
        Askwell::MoskXML::WriteDynamicRequestToXML(
            vosk::CreateXMLWriteStream(Holdwell::CoPtr<Streams::TextWriteStreamT<char>>(memory), 65001),
            Holdwell::CoPtrC<Askwell::IDynamicRequest>(next));
        Wirely::HttpRequest request;
        request.SetMethod("POST");
        request.SetURI("Kelmar/IndexService");
        request.SetHeader("X-Content-Kind", "Dynamic-Request");
        request.SetHeader("Content-Type", "text/xml; charset=\"utf-8\"");
        request.SetHeader("X-Content-Format", "MoskXML");
        request.SetHeader("X-Kelmar-Session-ID", session.c_str());
        request.SetHeader("X-ClientVersion", version.c_str());
        // The body names only the task and no position, so the same bytes can be sent for every
        // chunk: the server keeps track of how far the task has come.
        request.SetBody(memory->GetString());
        std::size_t bytes = 0;
        state.ResumeTiming();
        for (;;) {
            Wirely::HttpResponse answer;
            client->SendRequest(request, answer);
            // The length is added before the test for the end, so the last chunk counts too.
            bytes += static_cast<std::size_t>(answer.GetBody().Length());
            // Any status other than 200 also ends the loop; an error answer without "EndOfFile"
            // would otherwise keep it going for ever.
            if (EndOfFile(answer.GetBody()) || answer.GetStatusCode() != 200)
                break;
        }
        state.PauseTiming();
        // Hexadecimal text takes two characters per byte, so a complete file needs at least
        // 41,943,040 characters. Exchanges that broke off early fall short of that.
        if (bytes < kSize * 2)
            state.SkipWithError("the exchanges did not bring the file");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kSize));
}
BENCHMARK(BM_TransferFile__WirelyBytes)->Iterations(kRuns)->UseRealTime()->Unit(benchmark::kMillisecond);

using RatioReporter = KelmarBench::RealTimeReporter;

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The setup lives until main returns, so the server is still running while the results are
    // printed.
    Setup setup;
    g_pSetup = &setup;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.SecondsOf("BM_TransferFile");
    const double peer = reporter.SecondsOf("BM_TransferFile__WirelyBytes");
    // Both times must be above zero, which keeps the division below defined.
    if (ours > 0 && peer > 0) {
        std::printf("TransferFile of 20 MiB: %.2f ms, the same exchanges as bytes: %.2f ms\n", ours * 1e3,
                    peer * 1e3);
        std::printf("ratio TransferFile/bare exchanges: %.2f (target: at most 1.3)\n", ours / peer);
    }
    // Cleared before the setup is destroyed at the return, so the pointer never outlives its
    // object.
    g_pSetup = nullptr;
    benchmark::Shutdown();
    return 0;
}
