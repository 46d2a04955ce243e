// Seconds to copy a 64-MiB server file to a client on loopback: through
// "InitiateFileTransfer" and "ContinueFileTransfer" of "Kelmar/IndexService" (1-MiB
// chunks as hexadecimal text, read by the client's transfer reader as TransferFile reads them) for an
// administrator, against lighttpd serving the same file as a static file to curl. Best of three runs each;
// prints both times and the ratio.
#include "kelmarnetsrv_documenttesting.h"
#include "kelmarnetsrv_indexservicetesting.h"
#include "kelmarnetsrv_servicetesting.h"
#include "wirely_httpload.h"

#include <ZEPT_TextUtils.h>
#include <kelmarnetcli_filetransferchunkreader.h>
#include <wirely_dynamicrequests.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

using namespace KelmarNetSrvTest;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kFileSize = 64u * 1024 * 1024;
constexpr int kRuns = 3;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The file's bytes through the transfer requests; the count of bytes received.
std::size_t Transfer(ServiceClient& client, const std::string& file)
{
    const Request initiate = client.Make(u"InitiateFileTransfer");
    initiate->SetParam(u"FileNameOnServer", ZEPT::VariantValue(W(file)));
    initiate->Execute();
    String id;
    ZEPT::Convert(id, initiate->GetResult(u"TaskID"));
    std::size_t received = 0;
    KelmarNetCli::FileTransferChunkReader reader;
    for (bool end = false; !end;) {
        const Request next = client.Make(u"ContinueFileTransfer");
        next->SetParam(u"FileTransferTaskID", ZEPT::VariantValue(id));
        if (Wirely::ExecuteWithResultsReader(next, reader)) {
            received += static_cast<std::size_t>(reader.GetBytes().Count());
            end = reader.IsEndOfFile();
            continue;
        }
        String hex;
        ZEPT::Convert(hex, next->GetResult(u"ReadBytes"));
        vosk::ArrayT<unsigned char> bytes;
        ZEPT::DecodeHex(hex, bytes);
        received += static_cast<std::size_t>(bytes.Count());
        ZEPT::Convert(end, next->GetResult(u"EndOfFile"));
    }
    return received;
}

} // namespace

int main()
{
    std::string bytes(kFileSize, 'a');
    std::mt19937 random(5);
    for (char& byte : bytes)
        byte = static_cast<char>('a' + random() % 26); // no NUL: lighttpd's copy is written as text
    double ours = 1e9;
    {
        IndexServiceStore store;
        store.Start();
        const LoggedOnClient admin = LogOn(*store.server, u"U-ADMIN");
        const std::filesystem::path file = store.folder.Path("transfer.bin");
        KelmarTest::WriteFile(file, bytes);
        ServiceClient client(store.server->_GetPortNumber(), admin.sessionID);
        for (int run = 0; run < kRuns; ++run) {
            const auto start = Clock::now();
            if (Transfer(client, file.string()) != kFileSize) {
                std::fprintf(stderr, "the transfer did not deliver the whole file\n");
                return 1;
            }
            ours = std::min(ours, Seconds(start));
        }
    }
    double peer = 1e9;
    {
        const WirelyBench::Lighttpd lighttpd("kelmarnetsrv_filetransfer_bench", "transfer.bin", bytes.c_str(),
                                             "application/octet-stream");
        if (!lighttpd.IsRunning()) {
            std::fprintf(stderr, "lighttpd did not start (is the Debian package lighttpd installed?)\n");
            return 1;
        }
        const std::string command =
            "curl -s -f -o /dev/null http://127.0.0.1:" + std::to_string(lighttpd.GetPort()) +
            "/transfer.bin";
        for (int run = 0; run < kRuns; ++run) {
            const auto start = Clock::now();
            if (std::system(command.c_str()) != 0) {
                std::fprintf(stderr, "curl failed (is the Debian package curl installed?)\n");
                return 1;
            }
            peer = std::min(peer, Seconds(start));
        }
    }
    std::printf("64-MiB file transfer: Kelmar/IndexService %.3f s, lighttpd + curl %.3f s, ratio %.2f "
                "(target <= 4)\n",
                ours, peer, ours / peer);
    return 0;
}
