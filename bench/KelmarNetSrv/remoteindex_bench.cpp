// Seconds to give a client an index over 10,000 stored deeds (titles indexed by the
// definition "Main") on loopback: "CreateIndexRemotely" over one key range of all of
// them, "GetIndexFileNamesOnServer" (which waits for the build), and each listed file
// copied through "InitiateFileTransfer" and "ContinueFileTransfer" into a folder of the
// client, against the same creation task built in the server's process and its files
// copied with std::filesystem::copy_file. The same ordinary client's token, access
// right and chain on both sides. Best of three runs each; prints both times and the
// ratio (target: at most 1.5 times).
#include "kelmarnetsrv_documenttesting.h"
#include "kelmarnetsrv_indexservicetesting.h"
#include "kelmarnetsrv_servicetesting.h"

#include <kelmarnetsrv_clienttaskmanager.h>
#include <kelmarnetsrv_createindexremotelytaskthread.h>

#include <kelmardoc_keyrangecollector.h>

#include <Askwell_QueryParam.h>
#include <Askwell_Sets.h>
#include <ZEPT_TextUtils.h>
#include <kelmarnetcli_filetransferchunkreader.h>
#include <wirely_dynamicrequests.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace KelmarNetSrvTest;
using Clock = std::chrono::steady_clock;

constexpr int kStored = 10'000;
constexpr int kRuns = 3;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

KelmarDoc::KeyRangeSet AllStored()
{
    KelmarDoc::KeyRangeSet set;
    set.SetRange(KelmarDoc::KeyRange(KelmarDef::BlockKey(Key(1).GetText()),
                                     KelmarDef::BlockKey(Key(kStored).GetText())));
    return set;
}

std::string Text(const Request& request, const char16_t* name)
{
    String value;
    ZEPT::Convert(value, request->GetResult(name));
    return U8(value);
}

void Check(const Faulter::ExceptionInfoPtr& error, const char* what)
{
    if (error.IsNull())
        return;
    std::fprintf(stderr, "%s failed: %s\n", what, error->GetMessage());
    std::exit(1);
}

// The bytes copied into `into`.
std::uintmax_t Copied(const std::filesystem::path& into)
{
    std::uintmax_t total = 0;
    for (const auto& entry : std::filesystem::directory_iterator(into))
        total += entry.file_size();
    return total;
}

struct Bench
{
    Bench()
    {
        std::filesystem::create_directory(temp);
        ::setenv("TMPDIR", temp.c_str(), 1);
        store.database->ExecuteCommand(String(u"PRAGMA journal_mode=WAL"));
        store.Start();
        store.AsClient(u"U-OTTO", [&] {
            for (int number = 1; number <= kStored; ++number) {
                const PersistentDocumentPtr document = store.Make(
                    number, W("Deed " + std::to_string(number) + " of the river valley archive").c_str());
                document->SetMayAddToDocumentPool(false);
                document->Save(Markwell::XMLUTF8);
            }
        });
        store.Register("Main", false);
        kim = LogOn(*store.server, u"U-KIM");
    }

    Holdwell::CoPtr<Authenticators::IClientTaskManager> Manager()
    {
        return KelmarNetSrv::GetClientTaskManager(store.server.Get());
    }

    // Stops the run when the creation task failed, with its text.
    void Failed(const Vexbind::COMID& id, const char* what)
    {
        Textura::StringT<char> message;
        if (!Manager()->FindTaskErrorMessage(id, message))
            return;
        std::fprintf(stderr, "%s failed: %s\n", what, message.c_str());
        std::exit(1);
    }

    // Ends the task of the id and waits until it has left the manager (its files go).
    void End(const std::string& id)
    {
        KelmarNetSrv::ClientTaskThreadPtr task;
        if (Manager()->FindTask(Vexbind::COMID(W(id)), task)) {
            task->Terminate();
            task->WaitFor(60000);
        }
        task = nullptr;
        KelmarTest::Eventually([&] { return !Manager()->FindTask(Vexbind::COMID(W(id)), task); });
    }

    std::filesystem::path Fresh(const char* name)
    {
        const std::filesystem::path into = store.folder.Path(name);
        std::filesystem::remove_all(into);
        std::filesystem::create_directory(into);
        return into;
    }

    // Over loopback; the task id.
    std::string Remote(ServiceClient& client, const std::filesystem::path& into)
    {
        const Holdwell::CoPtr<Askwell::IStringset> ranges = Askwell::CreateMemoryStringset();
        Holdwell::CoPtr<Askwell::IEditStringset> edit;
        Holdwell::TryQueryInterface(edit, ranges);
        edit->Add(AllStored().ToStringW(true));
        const Request create = client.Make(u"CreateIndexRemotely");
        create->SetParam(u"IndexID", ZEPT::VariantValue(String(u"Copy")));
        create->SetParam(u"IndexDefID", ZEPT::VariantValue(String(u"Main")));
        for (const char16_t* flag : {u"CheckupAllowedIndexSectionsOnly", u"CheckupReliableDescriptorsOnly",
                                     u"IndexHierarchicalFields", u"FastIndexing"})
            create->SetParam(flag, ZEPT::VariantValue(false));
        create->SetParam(u"KeyRangeSets", Askwell::QueryValue(ranges));
        Check(client.Send(create), "CreateIndexRemotely");
        const std::string id = Text(create, u"TaskID");

        const Request names = client.Make(u"GetIndexFileNamesOnServer");
        names->SetParam(u"TaskID", ZEPT::VariantValue(W(id)));
        Check(client.Send(names), "GetIndexFileNamesOnServer");
        Failed(Vexbind::COMID(W(id)), "the remote creation");
        const Holdwell::CoPtr<Askwell::IStringset> files =
            Askwell::ValueInterface<Askwell::IStringset>(names->GetResult(u"FileNames"));
        for (; files && !files->AtEnd(); files->Next()) {
            const std::filesystem::path file(U8(files->Peek()));
            const Request initiate = client.Make(u"InitiateFileTransfer");
            initiate->SetParam(u"FileNameOnServer", ZEPT::VariantValue(files->Peek()));
            Check(client.Send(initiate), "InitiateFileTransfer");
            const std::string transfer = Text(initiate, u"TaskID");
            std::ofstream out(into / file.filename(), std::ios::binary);
            KelmarNetCli::FileTransferChunkReader reader;
            for (bool end = false; !end;) {
                const Request next = client.Make(u"ContinueFileTransfer");
                next->SetParam(u"FileTransferTaskID", ZEPT::VariantValue(W(transfer)));
                // The server's plain answers as the client's TransferFile reads them.
                if (Wirely::ExecuteWithResultsReader(next, reader)) {
                    const vosk::ArrayT<unsigned char>& bytes = reader.GetBytes();
                    out.write(reinterpret_cast<const char*>(bytes.GetData()), bytes.Count());
                    end = reader.IsEndOfFile();
                    continue;
                }
                String hex;
                ZEPT::Convert(hex, next->GetResult(u"ReadBytes"));
                vosk::ArrayT<unsigned char> bytes;
                ZEPT::DecodeHex(hex, bytes);
                out.write(reinterpret_cast<const char*>(bytes.GetData()), bytes.Count());
                ZEPT::Convert(end, next->GetResult(u"EndOfFile"));
            }
        }
        return id;
    }

    // In the server's process; the task id.
    std::string Local(const std::filesystem::path& into)
    {
        KelmarNetSrv::CreateIndexRemotelyTaskThread::KeyRangeSets sets;
        const Holdwell::AutoPtr<KelmarDoc::KeyRangeSet> set(new KelmarDoc::KeyRangeSet());
        set->LoadFromString(AllStored().ToStringW(true), true);
        sets.Add(Holdwell::AutoPtrC<KelmarDoc::KeyRangeSet>(set));
        const Holdwell::CoPtr<KelmarNetSrv::CreateIndexRemotelyTaskThread> task(
            new Holdwell::UnknownImplT<KelmarNetSrv::CreateIndexRemotelyTaskThread>(
                kim.token, Holdwell::CoPtr<KelmarIdx::IIndex>(), String(u"Copy"), String(u"Main"), false,
                false, false, std::move(sets), Holdwell::CoPtrC<Askwell::IFilter>(), false));
        task->Resume();
        while (!task->IsFinished())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        const vosk::ArrayT<String> names = task->GetFileNames();
        if (names.Count() == 0)
            Failed(task->GetTaskID(), "the creation in the server's process");
        for (int i = 0; i < names.Count(); ++i) {
            const std::filesystem::path file(U8(names[i]));
            std::filesystem::copy_file(file, into / file.filename());
        }
        return U8(task->GetTaskID().GetString());
    }

    IndexServiceStore store;
    std::filesystem::path temp = store.folder.Path("temp");
    LoggedOnClient kim;
};

} // namespace

int main()
{
    Bench bench;
    ServiceClient client(bench.store.server->_GetPortNumber(), bench.kim.sessionID);
    double remote = 1e9, local = 1e9;
    std::uintmax_t remoteBytes = 0, localBytes = 0;
    for (int run = 0; run < kRuns; ++run) {
        {
            const std::filesystem::path into = bench.Fresh("local");
            const auto start = Clock::now();
            const std::string id = bench.Local(into);
            local = std::min(local, Seconds(start));
            localBytes = Copied(into);
            bench.End(id);
        }
        {
            const std::filesystem::path into = bench.Fresh("remote");
            const auto start = Clock::now();
            const std::string id = bench.Remote(client, into);
            remote = std::min(remote, Seconds(start));
            remoteBytes = Copied(into);
            bench.End(id);
        }
    }
    if (remoteBytes == 0 || remoteBytes != localBytes) {
        std::fprintf(stderr, "the two indexes differ in size: %ju and %ju bytes\n", remoteBytes, localBytes);
        return 1;
    }
    std::printf("index over %d deeds (%ju bytes of files) to a client: remote creation and transfer %.3f s, "
                "built in the server's process and copied %.3f s, ratio %.2f (target <= 1.5)\n",
                kStored, remoteBytes, remote, local, remote / local);
    return 0;
}
